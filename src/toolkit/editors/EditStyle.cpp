/*
 * Works out where the parts of an edit box lie and paints each part into a picture that the caller
 * keeps. GetEditThemeInfo yields the rectangles, GetEditBoxSize runs that layout backwards, and
 * UpdatePartImage turns a part's size and state into a key, keeps the present picture when the key
 * matches, and otherwise reads tones from the style sheet and draws anew. Image and Key travel as
 * a pair, so a caller must not change one without the other.
 */
#include "toolkit/editors/EditStyle.h"

#include <algorithm>
#include <cmath>

#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/BitmapUtils.h"
#include "toolkit/core/StylesStore.h"

namespace {

String EditIntText(int32_t V) { return UTF8ToWideString(std::to_string(V)); }

struct TEditTones {
  TFColorA Frame, Fill, Text, Face, Light, Shadow, Hot;
  bool HasHot = false;
};

// Reads the tones afresh from the sheet; a missing "txt" or "default" state falls back to the
// store's default colours.
TEditTones EditTonesOf(TStylesStore* Store, float Scale) {
  TEditTones T;
  TStyleState* Txt = Store->GetState(u"txt", u"def", Scale);
  TStyleState* Def = Store->GetState(u"default", u"def", Scale);
  T.Frame = Txt ? Txt->Color : Store->DefColor;
  T.Fill = Txt ? Txt->Fone : Store->DefFone;
  T.Text = Txt ? TFColorA{Txt->Font.Colors.Color.B, Txt->Font.Colors.Color.G, Txt->Font.Colors.Color.R, 255}
               : Store->DefColor;
  T.Face = Def ? Def->Fone : Store->DefFone;
  T.Light = Store->GetColor(u"3DLight", Store->DefColor);
  T.Shadow = Store->GetColor(u"3DShadow", Store->DefColor);
  // A marker used as the default: getting it back means that the sheet has no "selfone", and
  // EditHotMix then leaves colours unmixed.
  const TFColorA Missing{1, 2, 3, 4};
  T.Hot = Store->GetColor(u"selfone", Missing);
  T.HasHot = !(T.Hot == Missing);
  return T;
}

TFColorA EditHotMix(const TEditTones& T, const TFColorA& C, int32_t P) {
  return T.HasHot && P > 0 ? MixFColorsExA(C, T.Hot, P) : C;
}

TRect EditInset(const TRect& R, int32_t D) { return {R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

}  // namespace

void GetEditThemeInfo(TEditThemeInfo& Info, int32_t W, int32_t H, int32_t Mode) {
  if (Mode < 0 || Mode > 2) Mode = 0;
  Info = TEditThemeInfo();
  Info.Count = Mode + 1;
  Info.Parts[0].Rect = {0, 0, W, H};
  Info.ContentRect = {5, 4, W - 5, H - 4};
  if (Mode == 0) return;
  const int32_t D = H - 6;
  const TRect Area{std::max(2, W - H + 4), 2, W - 2, H - 2};
  // The button column is H - 6 wide. For 100 x 20 the area is 84..98 and the text ends at 81,
  // leaving 3 pixels between them.
  Info.ContentRect.Right -= D;
  if (Mode == 1) {
    Info.Parts[1].Rect = Area;
    return;
  }
  // With an odd area height the middle row belongs to neither half: for H = 21 the upper button is
  // rows 2..9 and the lower 11..18.
  const int32_t Half = (Area.Bottom - Area.Top) / 2;
  Info.Parts[1].Rect = {Area.Left, Area.Bottom - Half, Area.Right, Area.Bottom};
  Info.Parts[2].Rect = {Area.Left, Area.Top, Area.Right, Area.Top + Half};
}

TSize GetEditBoxSize(int32_t W, int32_t H, int32_t Mode) {
  TEditThemeInfo I;
  // Lays out a trial box and adds what its content lacks. For 80 x 12 in mode 1 the trial is 90 x
  // 20 with 66 of content width, so the result is 104 x 20. This holds because the button width
  // depends on the height alone.
  const int32_t BW = W + 10, BH = H + 8;
  GetEditThemeInfo(I, BW, BH, Mode);
  const int32_t CW = I.ContentRect.Right - I.ContentRect.Left, CH = I.ContentRect.Bottom - I.ContentRect.Top;
  return {BW + (W - CW), BH + (H - CH)};
}

String EditPartKey(int32_t W, int32_t H, int32_t Phase256, bool Pressed, bool Enabled) {
  return u"DefEditTh:" + EditIntText(W) + u"," + EditIntText(H) + u"," + EditIntText(Phase256) + u"," +
         (Pressed ? u"T" : u"F") + (Enabled ? u"T" : u"F");
}

bool TEditStyle::UpdatePartImage(TImage*& Image, String& Key, int32_t Part, int32_t W, int32_t H, int32_t BtnMode,
                                 float Phase, bool Pressed, bool Enabled) {
  const int32_t P = std::clamp(int32_t(std::lround(Phase * 256.0f)), 0, 256);
  const String NewKey = EditPartKey(W, H, P, Pressed, Enabled);
  // The key holds neither Part nor BtnMode, so an Image and Key pair must stay with one part and
  // mode.
  if (Image && Key == NewKey) return false;
  const bool Had = Image != nullptr;
  TRefObject::Free(std::exchange(Image, nullptr));
  Key.clear();
  // Nothing can be drawn here; the result is true only if an old picture was freed above.
  if (W <= 0 || H <= 0 || !Store) return Had;
  const TEditTones T = EditTonesOf(Store, Scale);
  auto* B = new TDirectBitmap(W, H, PF_BGR8);
  const TRect All{0, 0, W, H};
  if (Part == 0) {
    TFColorA C = Enabled ? T.Frame : T.Shadow;
    if (Enabled) C = EditHotMix(T, C, P);
    DrawFrame(B, All, C, C, All);
    B->FillRect(EditInset(All, 1), T.Fill);
  } else {
    const int32_t D = BtnMode == 1 ? 2 : 1;
    if (!Enabled)
      DrawFrame(B, All, T.Light, T.Light, All);
    else if (!Pressed)
      DrawFrame(B, All, EditHotMix(T, T.Light, P), EditHotMix(T, T.Shadow, P), All);
    else
      DrawFrame(B, All, T.Shadow, T.Light, All);
    TRect R = EditInset(All, D);
    B->FillRect(R, T.Face);
    R = EditInset(R, D);
    const int32_t Off = Pressed ? 1 : 0;
    const int32_t RH = R.Bottom - R.Top;
    // The arrow has N + 1 rows. RH = 12 gives N = 3 and widths 7, 5, 3, 1 for part 1, reversed for
    // part 2. RH below 2 makes N negative and draws no arrow.
    const int32_t N = std::min(std::max(RH / 4, 2), RH - 2);
    const TFColorA Arrow = Enabled ? T.Text : MixFColorsA(T.Text, T.Face);
    for (int32_t I = 0; I <= N; ++I) {
      const int32_t Y = Off + (R.Top + R.Bottom - N) / 2 + I - (Part == 2 ? 1 : 0);
      const int32_t RW = Part == 1 ? 2 * (N - I) + 1 : 2 * I + 1;
      const int32_t X = Off + (R.Left + R.Right - RW) / 2;
      B->FillRect({X, Y, X + RW, Y + 1}, Arrow);
    }
  }
  Image = ALLOCIMAGEFROMBITMAP ? ALLOCIMAGEFROMBITMAP(B, true, NewKey) : AllocImageWrapper(B, true, NewKey);
  Key = NewKey;
  return true;
}

TEditStyle* GetEditTheme(TFrameControl* Control) { return GetCustomStyle<TEditStyle>(Control, u"edit"); }
