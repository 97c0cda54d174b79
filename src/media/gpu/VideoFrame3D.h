#pragma once
// A decoded frame that lives on the GPU: the extractor's thread writes each
// picture into the frame's T3DYUV, and the drawing thread draws it with the
// video programs of its factory, converting Y'CbCr to colour, grading it
// through two lookup tables, and optionally blending with the next frame,
// deinterlacing by field or keying out a colour, all in one pass.
//
// DrawEx and Draw run on the thread that owns the screen's renderer and leave
// the renderer with no program override and the lookup stages they used
// cleared.

#include "media/gpu/VideoFrameUtils.h"
#include "media/sources/VideoFrameExtractor.h"

class T3DScreen;
class TSysBitmap;
class T3DYUV;
class TVideoFrameFactory3D;

class TVideoFrame3D : public TVideoFrame {
public:
  // With DeferTextures the device textures are made at the first upload
  // (frames that keep their decoded picture upload on the drawing thread).
  TVideoFrame3D(TVideoSource* Source, T3DScreen* AScreen, bool DeferTextures = false);

  TVideoFrameFactory3D* Factory = nullptr;  // not owned
  T3DScreen* Screen = nullptr;              // not owned
  T3DYUV* YUV = nullptr;                    // owned

  // The source's current picture into the frame's textures; a frame that
  // keeps its decoded picture copies it only when first drawn
  // (`EnsureUploaded`), so pictures the encoder takes straight from the
  // decoder never reach the GPU.
  void UpdateImage(TVideoSource* Source) override;
  // The kept picture into the textures, once; drawing calls it.
  void EnsureUploaded();

  // Draws the frame (blended towards Next by Params.Interp when Next is
  // given) on the plane (Origin, X, Y), Centre being the point of the source
  // rectangle placed at Origin.
  void DrawEx(TVideoFrame3D* Next, const T3DPoint& Origin, const TFloatPoint& Centre, const T3DVector& X,
              const T3DVector& Y, const VideoFrameUtils::TVideoExtParams& Params);
  // A plain draw of a planar frame through the BT.2020 tables; Opacity
  // 0..1. Nothing for a picture with alpha.
  void Draw(const T3DPoint& Origin, const TFloatPoint& Centre, const T3DVector& X, const T3DVector& Y,
            float Opacity, const TFloatRect& SrcRect);

protected:
  void Dispose() override;

private:
  bool FUploadPending = false;
  // A four-channel picture (an animated GIF's) waiting for the drawing
  // thread: its textures are made and filled there, never on the
  // extractor's thread, which has no device context.
  TSysBitmap* FStaged = nullptr;  // owned

  // A plain, opaque frame covering the whole target, coded with the output's
  // matrix, is handed to the factory's deferred record instead of drawn when
  // the record wants one; true when it was.
  bool Defer(const T3DPoint& Origin, const TFloatPoint& Centre, const T3DVector& X, const T3DVector& Y,
             const TFloatRect& Rect, const TFColorA& Colour);  // the kept picture is not in the textures yet
};
