#pragma once
// The frame factory of a 3-D screen: extractors made by it fill GPU frames
// (TVideoFrame3D), and it holds the video programs those frames draw with,
// made once per factory.

#include "media/sources/VideoFrameExtractor.h"

class T3DScreen;
class TCustomColorGradeTexture;
struct TDeferredVideo;
class TShader;

class TVideoFrameFactory3D : public TVideoFrameFactory {
public:
  // Without FullSet only progressive, ungraded planar frames can be drawn
  // (through DrawEx with the identity tables, or Draw).
  TVideoFrameFactory3D(T3DScreen* AScreen, bool FullSet);

  T3DScreen* Screen = nullptr;  // not owned
  TShader* ShVideo = nullptr;   // all owned; nil when not made
  TShader* ShVideoPlain = nullptr;  // no grade: no lookups
  TShader* ShVideoOpaque = nullptr;  // the same without blending
  TShader* ShDeinter = nullptr;
  TShader* ShChromaKey = nullptr;
  TShader* ShVideo2 = nullptr;       // two frames blended
  TShader* ShGrading = nullptr;      // pictures with alpha, cube grade
  TShader* ShGradeLinear = nullptr;  // pictures with alpha, per-channel grade
  // BT.2020 video to sRGB, for Draw; their table is given to them by
  // PrepareDefaultGrades.
  TCustomColorGradeTexture* DefGrade1 = nullptr;
  TCustomColorGradeTexture* DefGrade2 = nullptr;
  // The identity table, standing in for a grade that brings no tables.
  TCustomColorGradeTexture* IdentityGrade = nullptr;
  // Where a covering frame may leave its drawing to the output pass (not
  // owned; set by the owner of the output wrapper, nil: every frame draws).
  TDeferredVideo* Deferred = nullptr;

  // A TVideoFrame3D on the factory's screen.
  TVideoFrame* AllocVideoFrame(TVideoSource* Source) override;
  // Gives DefGrade1 and DefGrade2 their BT.2020 table, once (the first
  // Draw of a frame; on the screen's thread).
  void PrepareDefaultGrades();

protected:
  void Dispose() override;

private:
  bool FDefaultGradesSet = false;
};
