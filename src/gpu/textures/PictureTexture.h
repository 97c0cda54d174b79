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
// block kept for the next picture of the same size. With mip levels every
// level goes through the locked levels instead (same orientation).
//
// Drawn with edge clamping, which repeats the picture's edge pixels as the
// tiles' borders do. Painting thread only.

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

  // Rows in the texture's orientation, converted into the locked level.
  void DoUpdateTexture(TSysBitmap* Bitmap) override;
  void PerformUpdateTexture() override;

protected:
  void Dispose() override;

private:
  TSysBitmap* FPicture = nullptr;  // one reference
  bool FFlipped = false;
  std::vector<uint8_t> FWide;  // 24-bit rows widened to 32 bits

  // Sends the rows straight to level 0; false when they cannot go so.
  bool WriteRowsDirect();
};
