/*
 * Holds one button style, reads and writes it as JSON, and draws any of its states. Text enters
 * through SetData, which parses it, fills the three descriptions and then derives the override
 * flags. GetButton merges a state with the normal one through BtnDataEx and passes the result to
 * GenerateButtonBitmap, which depends on nothing but the description it is given.
 */
#include "slideshow/imagery/ButtonGenerator.h"

#include <algorithm>
#include <cmath>

#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/LinearGradient.h"
#include "graphics/vector/Path.h"
#include "graphics/vector/RasterHelper.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"

namespace {

// Indexed by TBTNState, so the order must follow that enum.
constexpr const char* BtnStateMembers[BTNStateCount] = {"None", "Hot", "Pressed"};

// The enum's base type is unsigned, so the upper bound is the only one to test.
bool BtnValidState(TBTNState S) { return S < BTNStateCount; }

}  // namespace

TButtonGenerator::TButtonGenerator() {
  for (TButtonDescription& D : Descriptions) {
    D.Radius = 0.1;
    D.BorderWidth = 0.05;
    D.BorderColor = CLA_GRAY;
    D.FillType = fctSingle;
    D.Color1 = D.Color2 = D.Color3 = CLA_GRAY;
  }
}

TJSONItem* TButtonGenerator::GetJSON() const {
  TJSONObject* R = JSONObject();
  R->SetValue("Name", JSONString(ID));
  for (int32_t S = 0; S < BTNStateCount; ++S) R->SetValue(BtnStateMembers[S], Descriptions[S].GetJSON());
  return R;
}

void TButtonGenerator::SetJSON(TJSONItem* Item) {
  if (!Item || !Item->GetItems()) return;
  if (TJSONItem* N = Item->Find("Name")) ID = N->ToString();
  for (int32_t S = 0; S < BTNStateCount; ++S) Descriptions[S].SetJSON(Item->GetObject(BtnStateMembers[S]));
}

String TButtonGenerator::GetData() const {
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(GetJSON());
  return UTF8ToWideString(JSONItemToCompactStr(J.Get()));
}

void TButtonGenerator::SetData(const String& Text) {
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(ParseJSONStr(WideStringToUTF8(Text)));
  if (J) SetJSON(J.Get());
  // Must follow SetJSON, which leaves the flags as they were; the comparison needs the normal
  // state already loaded.
  Descriptions[bsHot].UpdateEnables(Descriptions[bsNone]);
  Descriptions[bsPressed].UpdateEnables(Descriptions[bsNone]);
}

TButtonDescription TButtonGenerator::BtnDataEx(TBTNState State) const {
  // Has to come before the array access below, which would otherwise run past the three
  // descriptions.
  if (!BtnValidState(State)) State = bsNone;
  return EffectiveButtonDescription(Descriptions[bsNone], Descriptions[State], State);
}

TImage* TButtonGenerator::GetButton(TBTNState State) const {
  if (!BtnValidState(State)) return nullptr;
  return GenerateButtonBitmap(BtnDataEx(State));
}

TRect TButtonGenerator::GetMargins(TBTNState State) const {
  const TButtonDescription& D = Descriptions[BtnValidState(State) ? State : bsNone];
  const TSize Sz = TButtonDescription::Size();
  // Corner radius plus border width in pixels. The constructor's values give 400 x 0.1 x 0.5 + 400
  // x 0.05 x 0.25 = 25, hence the rectangle {25, 25, 1175, 375}.
  const double M = Sz.cy * D.Radius * 0.5 + Sz.cy * D.BorderWidth * 0.25;
  // Descriptions from outside may be huge or not finite: keep the integer
  // conversion defined.
  const int32_t I = std::isfinite(M) ? int32_t(std::nearbyint(std::clamp(M, -1048576.0, 1048576.0))) : 0;
  return {I, I, Sz.cx - I, Sz.cy - I};
}

TImage* TButtonGenerator::GenerateButtonBitmap(const TButtonDescription& Desc) {
  const TSize Sz = TButtonDescription::Size();
  const float W = float(Sz.cx), H = float(Sz.cy);
  const double R = Sz.cy * Desc.Radius * 0.5;
  const float B = float(Sz.cy * Desc.BorderWidth * 0.25);
  TRef<TRasterHelper> Raster = MakeRef<TRasterHelper>();
  Raster->BeginPaintEx(Sz.cx + 2, Sz.cy + 2, Transparent(Desc.BorderColor));
  TPath Path;
  const bool Square = R == 0;
  if (Square) {
    Raster->Color = Desc.BorderColor;
    // With square corners the frame and the fill are separate shapes: the fill starts B pixels in
    // and is 2 x B smaller each way, so it does not cover the frame.
    AddFrame(Path, 0, 0, W, H, B);
    Raster->AddPath(Path, false);
    Path = TPath();
    AddRect(Path, B, B, W - 2 * B, H - 2 * B);
  } else {
    // Lies half a border width inside the design area, which leaves room for a contour of width B
    // centred on this path. With B = 5 the box starts at 2.5 and is 1195 wide.
    AddRoundedBox(Path, B / 2, B / 2, W - B, H - B, float(R));
  }
  TRef<TLinearGradient> Gradient;
  auto Stops = [&](bool Three, const TFloatPoint& P2) {
    Gradient = MakeRef<TLinearGradient>();
    Gradient->AddColor(0.0f, Desc.Color1);
    Gradient->AddColor(1.0f, Desc.Color2);
    if (Three) Gradient->AddColor(0.5f, Desc.Color3);
    Gradient->SetPoints({0, 0}, P2);
    Gradient->UpdateColors(1.0f);
    Raster->Gradient = Gradient.Get();
  };
  switch (Desc.FillType) {
    case fctSingle: Raster->Color = Desc.Color1; break;
    case fctYGradient: Stops(false, {0, H}); break;
    case fctY3Gradient: Stops(true, {0, H}); break;
    case fctHGradient: Stops(false, {W, 0}); break;
    case fctH3Gradient: Stops(true, {W, 0}); break;
    default: break;  // the paint set before: the border colour, or the helper's white
  }
  Raster->AddPath(Path, false);
  // Detached before the local reference goes, and so that the contour below is painted with the
  // border colour.
  Raster->Gradient = nullptr;
  Gradient.Reset();
  Raster->Color = Desc.BorderColor;
  // Drawn after the fill so that the border lies on top of it.
  if (!Square) Raster->AddContour(Path, B, true);
  return ALLOCIMAGEFROMBITMAP(Raster->EndPaint(), true, String());
}
