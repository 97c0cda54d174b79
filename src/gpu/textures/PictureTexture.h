#pragma once
// A whole picture in one device texture of the picture's own size: for large
// opaque pictures that are replaced often (a video's frames, the encoder's
// preview), drawn without tiles, border texels or a copy per tile.
//
// The rows go to the device as they lie in memory, in one upload. A top-down
// bitmap's texture holds the picture upright; a bottom-up one's holds it
// upside down (texture row 0 is the picture's bottom row, the lowest in
// memory), and TexPos flips the vertical texture position to match, so a
// draw samples the same texels either way. 24-bit rows are widened into one
// block first (kept for the next picture). With mip levels every level goes
// through the locked levels instead (same orientation).
//
// Drawn with edge clamping, which repeats the picture's edge pixels as the
// tiles' borders do.
//
// A picture drawn reduced to between a quarter and its full size, upright,
// is reduced on the CPU instead (DrawReduced): the texture then holds the
// bilinear samples the device would take at the centres of the drawer
// pixels the picture covers (below half the size, from the picture halved
// by averaging pairs of pixels, as from a first mip level), made once per
// picture and placement, and is drawn 1:1. A software rasterizer filters every pixel of every repaint
// several times slower than this one pass over the picture's rows, and the
// smaller texture is a smaller upload. The pass goes row by row: the rows
// of the sampled level (halved rows made once each), the two under an
// output row mixed, that row's pixels in use as 4-byte pixels (halved or
// widened) and each output pixel mixed from a pixel and the next one
// (ReductionKernels.h). Painting thread only.

#include <cstdint>
#include <vector>

#include "gpu/CustomTexture.h"

class TPictureTexture : public TCustomTexture {
public:
  explicit TPictureTexture(T3DScreen* Screen);

  // Whether Bitmap can be shown this way on Screen: 32-bit BGRA (straight or
  // premultiplied) or 24-bit BGR rows, evenly spaced in memory, no side
  // larger than the device's textures.
  static bool Suits(TSysBitmap* Bitmap, T3DScreen* Screen);

  // Shows Bitmap (a reference is taken; nil shows nothing); the texture is
  // written before its next use.
  void SetPicture(TSysBitmap* Bitmap);
  TSysBitmap* GetPicture() const { return FPicture; }
  // The texture holds the picture upside down.
  bool GetFlipped() const { return FFlipped; }
  // The texture position of picture point (X, Y), in picture pixels.
  TFloatPoint TexPos(float X, float Y) const;

  // Draws the picture with its pixel (0, 0) at Origin and its axes along VX
  // and VY (drawer pixels per picture pixel) at the texture's Opacity; Plain
  // (an opaque picture at full opacity) samples the texture alone, which a
  // software rasterizer runs on its fast path.
  void DrawQuad(const TFloatPoint& Origin, const TFlatVector& VX, const TFlatVector& VY, bool Plain);
  // Whether a draw along VX and VY reduces upright to between a quarter and
  // the full size (and is drawn with DrawReduced).
  static bool ReducesOnCPU(const TFlatVector& VX, const TFlatVector& VY);
  // Draws the picture reduced by SX x SY with its pixel (0, 0) at Origin,
  // as the drawer pixels Covered (those whose centres it covers, within the
  // drawer) from the reduced copy; the copy is made again when the picture
  // or its placement changed.
  void DrawReduced(const TFloatPoint& Origin, float SX, float SY, const TRect& Covered);
  // The last draw showed the reduced copy (DrawReduced or WriteReduced).
  bool GetReduced() const { return FShownReduced; }
  // The same pixels DrawReduced draws, for those of Covered within Part,
  // written straight into Target (a BGRA surface of drawer pixels, the
  // drawer's own back buffer) in place of a texture drawn 1:1: a software
  // rasterizer then copies rows instead of sampling every pixel. The rows
  // are reduced a band at a time on their way, each repaint from the
  // picture. False when Target cannot take the rows (the rows of earlier
  // bands may be written).
  bool WriteReduced(T3DSurface* Target, const TFloatPoint& Origin, float SX, float SY, const TRect& Covered,
                    const TRect& Part);

  // Rows in the texture's orientation, converted into the locked level.
  void DoUpdateTexture(TSysBitmap* Bitmap) override;
  void PerformUpdateTexture() override;

protected:
  void Dispose() override;

private:
  TSysBitmap* FPicture = nullptr;  // one reference
  bool FFlipped = false;
  // The reduced copy's placement.
  bool FReduced = false;
  TFloatPoint FReducedOrigin;
  float FReducedSX = 0, FReducedSY = 0;
  TRect FCovered;
  // Reduce's rows: one mixed from two level rows, the level's pixels in
  // use as 4-byte pixels, and the last two rows of a halved level.
  std::vector<uint8_t> FMixed, FSampled;
  struct TLevelRow {
    int32_t Row = -1;
    std::vector<uint8_t> Bytes;
  };
  TLevelRow FLevelRows[2];
  // Each output pixel's first level pixel and its weight (four times).
  std::vector<int32_t> FTaps;
  std::vector<uint16_t> FWeights;
  bool FShownReduced = false;

  // Takes a new placement; false when it is the one held.
  bool Place(const TFloatPoint& Origin, float SX, float SY, const TRect& Covered);

  // Writes rows From to From + H - 1 of the reduced copy (W pixels from
  // FCovered's left), top row first, rows Stride bytes apart. With Band set
  // they go Rows at a time into Out, each group from Out's top (or, with
  // BandsInPlace, each row where it lies from Out, as without Band), and
  // Band takes each group (its first and end row) before the next; false
  // from Band stops the reduction and is answered.
  using TBandSink = bool (*)(void* Arg, int32_t FirstRow, int32_t EndRow);
  bool Reduce(uint8_t* Out, int64_t Stride, int32_t W, int32_t From, int32_t H, int32_t Rows = 0,
              TBandSink Band = nullptr, void* BandArg = nullptr, bool BandsInPlace = false);

  // Sends the rows straight to level 0; false when they cannot go so.
  bool WriteRowsDirect();
};
