/*
 * Reads a button's measures once, scaled to device pixels, and answers size questions from them.
 * GetCtrlSize and GetContentRect are inverses, so a change to how one counts margins or the drop
 * part belongs in the other too.
 */
#include "toolkit/controls/SpeedButtonStyle.h"

#include <cmath>

#include "base/ByteStringList.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "toolkit/controls/CustomStyle.h"
#include "toolkit/core/StylesStore.h"


void TSpeedButtonStyle::Init() {
  TIniSection* S = Item ? Item->Section : nullptr;
  auto Key = [&](const char16_t* Name, double Default) {
    TIniItem* I = S ? S->FindIdent(Name) : nullptr;
    // The default is scaled like a value that was read: at Scale 1.25 a width of 32 becomes 40.
    return RoundEven(TIniItem::ToFloat(I, Default) * Scale);
  };
  DefW = Key(u"def_w", 32);
  DefH = Key(u"def_h", 32);
  DropW = Key(u"drop_w", 16);
  const TCommaList L = CommaList(TIniItem::GetData(S ? S->FindIdent(u"content_marg") : nullptr));
  for (int32_t I = 0; I < 4; ++I) Margins[I] = float(RoundEven(Scale * L.ToFloat(I, 5)));
}

void TSpeedButtonStyle::Dispose() {
  FreeImage(DropIcons[0]);
  FreeImage(DropIcons[1]);
  TCustomStyle::Dispose();
}

TSize TSpeedButtonStyle::GetCtrlSize(const TSize& Content, bool DropDown) const {
  // Content of 20 x 16 with margins of 5 and a drop part of 16 needs 46 x 26.
  return {Content.cx + RoundEven(double(Margins[0]) + Margins[2]) + (DropDown ? DropW : 0),
          Content.cy + RoundEven(double(Margins[1]) + Margins[3])};
}

TRect TSpeedButtonStyle::GetContentRect(const TSize& Size, bool DropDown, bool) const {
  const int32_t L = RoundEven(Margins[0]), T = RoundEven(Margins[1]);
  // That 46 x 26 gives back 5, 5, 25, 21. Nothing is limited here: a size below the margins yields
  // a right edge left of L.
  return {L, T, L + Size.cx - RoundEven(double(Margins[0]) + Margins[2]) - (DropDown ? DropW : 0),
          T + Size.cy - RoundEven(double(Margins[1]) + Margins[3])};
}

TImage* TSpeedButtonStyle::GetDropDownIcon(bool Separator) {
  TImage*& I = DropIcons[Separator ? 1 : 0];
  // Loaded on first request and kept in its slot; without a store the slot stays null and a later
  // call tries again.
  if (!I && Store) I = Store->LoadIcon(Separator ? u"DropDownSep" : u"DropDown", DropW, DefH, Store->GetRangeColor(1.0f), 0);
  return I;
}

TSpeedButtonStyle* GetSpeedButtonStyle(TFrameControl* Control) {
  return GetCustomStyle<TSpeedButtonStyle>(Control, u"spdbtn");
}
