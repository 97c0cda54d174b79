/*
 * Measures push buttons from the "btn" style item. GetButtonStyle finds or makes the style object
 * in the item's tags, Init reads its numbers once, and the measuring methods multiply them by the
 * control's scales at each call. A nil control, or one without control styles, is measured at
 * scale 1.
 */
#include "toolkit/controls/ButtonStyle.h"

#include <cmath>

#include "base/ByteStringList.h"
#include "base/List.h"
#include "ini/IniFile.h"
#include "toolkit/controls/CustomStyle.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/StylesStore.h"

namespace {


void ControlScales(TFrameControl* C, double& SX, double& SY) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  SX = S ? S->ScaleX : 1.0;
  SY = S ? S->ScaleY : 1.0;
}

double ScaleX(TFrameControl* C) {
  double SX, SY;
  ControlScales(C, SX, SY);
  return SX;
}

double ScaleY(TFrameControl* C) {
  double SX, SY;
  ControlScales(C, SX, SY);
  return SY;
}

}  // namespace

void TButtonStyle::Init(TStyleItem* AItem) {
  Item = AItem;
  Item->GetTags()->Add(this);
  TIniSection* S = Item->Section;
  DefW = TIniItem::ToInt(S ? S->FindIdent(u"def_w") : nullptr, 85);
  const TCommaList L = CommaList(TIniItem::GetData(S ? S->FindIdent(u"content_marg") : nullptr));
  for (int32_t I = 0; I < 4; ++I) Margins[I] = float(L.ToFloat(I, 5));
}

TStyleState* TButtonStyle::GetState(TFrameControl* Control, const String& Name) {
  return Item->GetState(Name, float(ScaleX(Control)));
}

TStageView* TButtonStyle::GetHitView(TFrameControl* Control, const TSize& Size) {
  return GetState(Control, u"hittest")->GetView(Size.cx, Size.cy);
}

int32_t TButtonStyle::MarginH(TFrameControl* Control) {
  return RoundEven((double(Margins[0]) + Margins[2]) * ScaleX(Control));
}

int32_t TButtonStyle::MarginV(TFrameControl* Control) {
  return RoundEven((double(Margins[1]) + Margins[3]) * ScaleY(Control));
}

TSize TButtonStyle::GetDefaultSize(TFrameControl* Control) {
  double SX, SY;
  ControlScales(Control, SX, SY);
  // 0 means not measured yet. The height measured at SY is divided by SY, so the shared object
  // holds design pixels that serve any scale; with no frame to measure in, it stays 0 and the
  // result is the margins alone.
  if (FontHeight == 0 && Control && Control->Frame) {
    TStyleState* Def = Item->GetState(u"def", float(SY));
    FontHeight = Control->Frame->GetFontSize(Def->Font).Height / SY;
  }
  return {RoundEven(DefW * SX), GetButtonH(Control, RoundEven(SY * FontHeight))};
}

TRect TButtonStyle::GetContentRect(TFrameControl* Control, const TSize& Size, bool) {
  double SX, SY;
  ControlScales(Control, SX, SY);
  const int32_t L = RoundEven(Margins[0] * SX), T = RoundEven(Margins[1] * SY);
  return {L, T, L + Size.cx - MarginH(Control), T + Size.cy - MarginV(Control)};
}

TButtonStyle* GetButtonStyle(TFrameControl* Control) {
  float Scale = 1;
  TStyleItem* Item = ControlStyleItem(Control, u"btn", Scale);
  if (!Item) return nullptr;
  // Lengths are kept unscaled, so Scale plays no part in the search and one object serves windows
  // of different scales.
  if (Item->Tags)
    for (int32_t I = 0; I < Item->Tags->GetCount(); ++I)
      if (auto* S = dynamic_cast<TButtonStyle*>(Item->Tags->GetItems(I))) return S;
  auto* S = new TButtonStyle;
  S->Init(Item);
  return S;
}
