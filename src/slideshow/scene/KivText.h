#pragma once
// Text objects: the titles and captions of a slide.
//
// A text holds lines with a font, style, alignment, line spacing and three
// state colours (normal, hover, click). It does not draw glyphs itself: it
// expands its macros (slide number and count, facts of the slide's main
// pictures), packs the lines and parameters into a text identifier and asks
// the show's file accessor for that pseudo name; the slide host has the text
// producer render it. The bitmap is white and takes the state colour when it
// is drawn, so colour changes never rebuild it.
//
// The bitmap is made at the largest size the text reaches on screen (the
// largest Scale of its keyframes over its parent's visible height), halved
// while a side passes 30000 pixels or the area 10 000 000. Its height on the
// slide is always its Scale.Y percent of the parent's height. A text whose
// natural height changes (new wording, font, macro value) has its keyframe
// scales corrected once so that it keeps its height on screen.
//
// A text beyond the layout limits (TextLayoutMaxLines lines,
// TextLayoutMaxChars characters) draws its first lines and characters; what
// is left out is said once on standard error and in the log. A text whose
// picture is refused is not built again until it changes.
//
// A "rasterized" text shows its stored picture ("ImageName") instead. A
// text with "TextTransform" is made as one picture per glyph and animated
// glyph by glyph, each with its own shadow, by a text transformer over its
// keyframe range.

#include <cstdint>

#include "base/Types.h"
#include "slideshow/imagery/ButtonDescription.h"
#include "slideshow/imagery/TextBitmapStore.h"
#include "slideshow/imagery/TextProducer.h"
#include "slideshow/scene/KivImage.h"

class TMTParser;
class TTextTransformer;
class TStringList;

class TKivText : public TKivImage {
public:
  TKivText(TKivObject* AParent, TKivObjectProps* AProps);

  // ---- Content ----
  int32_t GetLinesCount() const;
  void SetLinesCount(int32_t N);
  String GetLine(int32_t I) const;
  void SetLine(int32_t I, const String& S);
  bool IsEmptyText() const { return FEmptyText; }
  // The lines with their macros expanded, as of the last build.
  TStringList* GetDisplayedLines() const { return FDisplayedLines; }

  // ---- Parameters ----
  TFColor TextColor() const;
  TFColor ProfiledColor() const;
  bool IsEqualStateColors() const;
  void SetColorNormal(const TFColor& C);
  void SetColorHover(const TFColor& C);
  void SetColorClick(const TFColor& C);
  void SetFontName(const String& Name);
  void SetFontStyleSet(TFontStyleSet Style);
  void SetTextAlign(TTextAlign Align);
  void SetLineSpacing(int32_t V);
  void SetState(TButtonState S);
  void SetRasterize(bool B);
  void SetMainText(bool B);
  const String& GetFontName() const { return FFontName; }
  TFontStyleSet GetFontStyle() const { return FFontStyle; }
  TTextAlign GetTextAlign() const { return FAlign; }
  int32_t GetLineSpacing() const { return FLineSpacing; }
  TButtonState GetState() const { return FState; }
  bool GetRasterize() const { return FRasterize; }
  bool IsMainText() const { return FMainText; }
  bool IsTextChanged() const { return FTextChanged; }

  // Forces a rebuild at the next NeedBitmap.
  void Update();
  // The next rebuild leaves the keyframe scales as they are.
  void ClearAdjustScale() { FSkipScaleAdjust = true; }
  // The first child of a button: its caption.
  bool InButton() const;

  // ---- Building ----
  void CreateModifiedLines();
  void MacroConvert(String& Line);
  void MacroCallback(const String& Macro, int32_t Index, String& Value);
  // The EXIF date-time, comment or description, or an IPTC field, of the
  // picture file FileName (a macro suffix names it); empty when the file
  // cannot be read.
  String PictureMetadata(const String& FileName, const String& Macro);
  // The natural size (ink box at scale 1) of the displayed lines.
  TFloatSize GetDefaultSize();
  TFloatPoint CalcOriginShift();
  // The raster scale for a natural size: the largest keyframe Scale over
  // the parent's visible height, halved until the bitmap limits hold; 0
  // when it cannot be found (no ink, no visible parent).
  double CalcRasterScale(const TFloatSize& Natural);
  void InternalUpdateCoord();

  const TFloatSize& GetDefaultSizeField() const { return FDefaultSize; }
  const TFloatRect& GetBlackBox() const { return FBlackBox; }
  double GetRasterScale() const { return FRasterScale; }
  float GetLineHeight() const { return FLineHeight; }
  const TFloatPoint& GetGlyphOffset() const { return FGlyphOffset; }
  const TFloatPoint& GetOriginShift() const { return FOriginShift; }
  TTextTransformer* GetAnimator() const { return FAnimator; }
  // The animation's progress at the slide's last time: 0..1 over the
  // keyframe range, -1 without a range.
  double AnimationProgress();
  // Whether the glyphs move at the slide's last time.
  bool GetTransAnimated();
  // How many bitmaps the object built (rebuild counting).
  int32_t GetBuildCount() const { return FBuildCount; }

  // ---- Overrides ----
  void LoadParams(TKivObjectProps* AProps, bool AReload) override;
  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
  void NeedBitmap() override;
  void UpdateCoord(bool Recursive) override;
  void InternalSetTime(double T, bool AFlag, bool Recursive) override;
  void InternalDraw(T3DDrawer* Drawer) override;
  float GetObjectOpacity() override;
  bool SelfHitTest(const TFloatPoint& ScreenPoint, float& LocalX, float& LocalY) override;
  TSysBitmap* GetEmbeddedProfile() override { return nullptr; }
  TBitmapExtParams GetImageParams(T3DDrawer* Drawer) override;
  void Preload(T3DDrawer* Drawer) override;
  void ResetModifiedFlags(bool Recursive) override;

protected:
  void Dispose() override;
  // A text charges the show's pixel budget with its drawing scale; a text
  // drawn as a picture, with its picture's level.
  bool ChargesMipLevel() const override { return FRasterize; }
  bool ShadowOnByDefault() const override;
  float ShadowScale() override;
  float ShadowDistScale() override;
  bool ShadowMulti() override { return FAnimator != nullptr; }

private:
  TTextTransformer* FAnimator = nullptr;   // owned; nil for a still text
  bool FTransformAnimated = false;
  TFloatPoint FDrawOrigin;
  TStringList* FLines = nullptr;           // owned
  TStringList* FDisplayedLines = nullptr;  // owned
  TMTParser* FParser = nullptr;            // owned
  TVectorTextStore FVectorText;
  TTextParams FTextParams;
  bool FTextChanged = false;
  bool FEmptyText = false;
  bool FMainText = false;
  double FTime = 0;
  TFColor FColors[3] = {CL_WHITE, CL_WHITE, CL_WHITE};
  TFColor FProfiled[3] = {CL_WHITE, CL_WHITE, CL_WHITE};
  String FFontName = u"Arial";
  TFontStyleSet FFontStyle = 0;
  TTextAlign FAlign = ta_Center;
  int32_t FLineSpacing = 0;
  TButtonState FState = bs_Normal;
  bool FRasterize = false;
  bool FSkipScaleAdjust = false;
  bool FPictureRefused = false;  // the last build gave no text picture
  TFloatSize FDefaultSize;
  TFloatRect FBlackBox;
  TFloatPoint FOriginShift;
  TFloatPoint FGlyphOffset;
  double FRasterScale = 1;
  float FLineHeight = 0;
  TByteString FRawText;
  int32_t FBuildCount = 0;

  void SetStateColor(int32_t Index, const TFColor& C);
  void MakeProfiledColors();
  bool IsEqualParams() const;
  void CopyParams();
  String BuildIdentifier();
  void CreateBitmap2();
  void SynchronizeParameters(TImage* Image, const String& Identifier);
  void AdjustKeyFrameScales(double Ratio);
  void MakeAnimator(TImage* Image);
  void DrawAnimated(T3DDrawer* Drawer, const TFloatPoint& O);
  // One glyph (or its shadow: Image with its offset, 3-D offset and scale)
  // with the animator's state of glyph Index.
  void DrawGlyphOrShadow(T3DDrawer* Drawer, TImage* Image, const TFlatVector& Offset, const T3DVector& Offset3D,
                         float Scale, int32_t Index, const TBitmapExtParams& Params);
  TKivObject* ScaleSource();
};

// The text of a "Text" value: escapes resolved, one pair of enclosing
// quotes removed, split into lines.
void TextValueToLines(const TByteString& Raw, TStringList* Lines);
