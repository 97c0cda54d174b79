#pragma once
// The text producer over vector text: glyph outlines filled on the processor
// by the vector rasterizer, either as one bitmap of the whole block or as one
// small bitmap per visible glyph. Each glyph's coverage comes from the
// process's glyph mask cache when the same outline was drawn before at the
// same scale and pixel fraction. Line i's baseline lies at 1 + shift y +
// i x pitch + the block's ascent, the block's left edge at 1 + shift x + the
// left overhang; lines are aligned inside the block's width. A background
// other than the text colour at alpha 0 is put under every pixel that is not
// opaque. The rasterizer is made once and kept for later renderings.

#include "base/BasicTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/imagery/TextProducer.h"

class TDirectBitmap;
struct TPath;
class TRasterHelper;

// A new vector text (the caller's) laid out from Font and Lines with the
// installed vectorizer.
TVectorText* AllocVectorText(const TFontParams& Font, TStringList* Lines);

class TVectorTextProducer : public TTextProducer {
public:
  void SetText(TVectorText* AText, bool Owns) override;
  TVectorText* GetText() const { return Text; }

  TImage* GetBitmap(const TFColorA& TextColor, const TFColorA& BgColor, double Scale);
  TImage* GetBitmapEx(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                      const String& Name, double Scale, const TFloatPoint& OriginShift) override;
  // The block drawn as GetBitmapEx draws it, handed over without a copy.
  TBitmap* GetBlockBitmap(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                          double Scale, const TFloatPoint& OriginShift) override;
  // Underline and StrikeOut are not drawn on single glyphs.
  void GetBitmapList(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                     TTxtBmpList& List, double Scale, const TFloatPoint& OriginShift) override;
  // Puts BgColor under every pixel that is not opaque; false (nothing done)
  // when BgColor is TextColor at alpha 0. Stops early when cancelled.
  bool CorrectFone(TDirectBitmap* Bitmap, const TFColorA& TextColor, const TFColorA& BgColor);

protected:
  void Dispose() override;

private:
  struct TLineStart;
  TLineStart StartLine(int32_t Line, double Scale, const TFloatPoint& OriginShift);
  // The block's new bitmap (the caller's), or nil without a text.
  TDirectBitmap* DrawBlock(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                           double Scale, const TFloatPoint& OriginShift);
  void BeginCanvas(const TFColorA& TextColor, double Scale);
  TFloatPoint Map(float X, float Y) const { return {X * CurScale + CurOffset.X, Y * CurScale + CurOffset.Y}; }
  void Widen(const TFloatPoint& P);
  // Widens the glyph bounds by the path's points as the fill transforms them.
  void WidenByPath(const TPath& Path);
  bool Progress();

  TVectorText* Text = nullptr;
  bool OwnsText = false;
  TRasterHelper* Raster = nullptr;  // owned
  TFloatPoint CurOffset;
  float CurScale = 0;
  TRect GlyphBounds = EmptyRect;
  // The block's measures at the current scale.
  float BW = 0, BH = 0, T = 0, B = 0, L = 0, R = 0;
};

// Fills ALLOCTEXTPRODUCER with the vector text producer and PLACEHOLDERTEXT
// (slideshow/files/FileAccessor.h) with its drawing of a placeholder's
// lines, and registers the audio preview loader.
void InstallGeneratedImagery();
