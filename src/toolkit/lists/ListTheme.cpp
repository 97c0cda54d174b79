/*
 * Supplies the fonts, colours and item blocks of lists from a set of control styles. GetListTheme
 * keeps one theme among the tags of the styles' "list" item, so controls with the same styles
 * share it. GetItemParams decides the look of an item from its state; GetFont, DrawBkground and
 * the default height build on it.
 */
#include "toolkit/lists/ListTheme.h"

#include "base/List.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/StylesStore.h"

TListTheme* AllocPlainListTheme(TControlStyles* Styles) { return new TListTheme(Styles); }

// Replaceable hook for making themes; it affects only themes made afterwards, as those already
// tagged are found first.
TAllocListTheme ALLOCLISTTHEME = AllocPlainListTheme;

// Returns nil without styles, without a "list" item or when the hook makes nothing. No reference
// is added for the caller, so a holder such as TListBoxFrame adds its own.
TListTheme* GetListTheme(TControlStyles* Styles) {
  if (!Styles) return nullptr;
  TStyleItem* Item = Styles->GetItem(u"list");
  if (!Item) return nullptr;
  TList* Tags = Item->GetTags();
  int32_t I = 0;
  if (Tags->FindFirstClass<TListTheme>(I)) return static_cast<TListTheme*>(Tags->GetItems(I));
  TListTheme* Theme = ALLOCLISTTHEME ? ALLOCLISTTHEME(Styles) : nullptr;
  if (!Theme) return nullptr;
  Tags->Add(Theme);
  // A shared store keeps its themes for the process's life, and with them
  // the item's tag list and the styles a theme holds.
  if (Styles->Store && Styles->Store->KeepObjects) {
    KeepForProcessLife(Tags);
    KeepForProcessLife(Theme);
    KeepForProcessLife(Theme->Styles);
  }
  return Theme;
}

TListTheme::TListTheme(TControlStyles* AStyles) : Styles(AStyles) {
  // The theme outlives the styles object it was made for when other
  // windows of the store keep using it, so it holds a reference.
  TRefObject::AddRef(Styles);
  if (Styles) FrameColor = Styles->TxtColor;
}

void TListTheme::Dispose() {
  TRefObject::Free(Styles);
  Styles = nullptr;
  TRefObject::Dispose();
}

bool TListTheme::GetFont(bool Focused, bool Enabled, TListItemFlagSet Flags, TFontParams& Font) {
  TFColorA Unused;
  return GetItemParams(Focused, Enabled, Flags, Font, Unused);
}

// The result tells whether the item has a block to draw. On false with styles present, Font is
// still set to the normal text font, but AFrameColor is left as it was.
bool TListTheme::GetItemParams(bool Focused, bool Enabled, TListItemFlagSet Flags, TFontParams& Font,
                               TFColorA& AFrameColor) {
  if (!Styles) return false;
  if (!Enabled) {
    Font = Styles->TxtFont;
    Font.Colors.Color = Styles->Light3D.Color();
    // The edge equals the background here, so DrawBkground fills a disabled item without outlining
    // it.
    AFrameColor = FColorToFColorA(Font.Colors.BkColor, 255);
    return true;
  }
  if ((Flags & (LIF_SELECTED | LIF_CHECKED)) == 0) {
    Font = Styles->TxtFont;
    return false;
  }
  if (Focused) {
    Font = Styles->SelFont;
  } else {
    Font = Styles->TxtFont;
    // Without the focus the block is toned with the shadow colour instead of using the selection
    // font.
    Font.Colors.BkColor = MixFColors(Font.Colors.BkColor, Styles->Shadow3D.Color());
  }
  // A checked item that is not the active one shows a paler block.
  if (!(Flags & LIF_SELECTED)) Font.Colors.BkColor = MixFColors(Font.Colors.BkColor, Styles->TxtFone.Color());
  AFrameColor = FColorToFColorA(MixFColorsEx(Font.Colors.BkColor, Font.Colors.Color, 64), 255);
  return true;
}

void TListTheme::DrawBkground(bool Focused, bool Enabled, TListItemFlagSet Flags, TListItemFlagSet PrevFlags,
                              TListItemFlagSet NextFlags, TDrawSurface* Surface, const TRect& Rect) {
  (void)NextFlags;
  TFontParams Font;
  TFColorA Edge;
  if (!Surface || !GetItemParams(Focused, Enabled, Flags, Font, Edge)) return;
  const TFColorA Bk = FColorToFColorA(Font.Colors.BkColor, 255);
  Surface->FillRect(Rect, Bk);
  // An edge in the background's colour would not show, so the strips are skipped.
  if (IsEqualColors(Edge, Bk)) return;
  const int32_t L = Rect.Left, T = Rect.Top, W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  // A selected or checked item above has already drawn its bottom line, which serves as the
  // divider; the sides then start at the very top. For a lone item in (0, 0) to (100, 20) the top
  // line is row 0, the sides are rows 1 to 18 and the bottom line is row 19.
  if ((PrevFlags & (LIF_SELECTED | LIF_CHECKED)) == 0) {
    Surface->FillRect({L, T, L + W, T + 1}, Edge);
    Surface->FillRect({L, T + 1, L + 1, T + H - 1}, Edge);
    Surface->FillRect({L + W - 1, T + 1, L + W, T + H - 1}, Edge);
  } else {
    Surface->FillRect({L, T, L + 1, T + H - 1}, Edge);
    Surface->FillRect({L + W - 1, T, L + W, T + H - 1}, Edge);
  }
  Surface->FillRect({L, T + H - 1, L + W, T + H}, Edge);
}

int32_t TListTheme::GetDefauleItemHeight(TDrawFrame* Frame) {
  if (!Frame || !Styles) return 0;
  TFontParams Font = Styles->TxtFont;
  // The false result for flags of 0 does not matter, since Font is filled in anyway.
  GetFont(true, true, 0, Font);
  // Measuring text is repeated only when nothing has been measured yet, or when the device or the
  // font has changed. The margins are added outside the cache, so changing them takes effect at
  // once: a line of 16 with margins of 2 and 2 gives 20.
  if (FLineHeight < 0 || FLineDevice != Frame->Device || !IsEqualFonts(FLineFont, Font)) {
    FLineHeight = Frame->GetFontSize(Font).Height;
    FLineDevice = Frame->Device;
    FLineFont = Font;
  }
  return FLineHeight + Margins.Top + Margins.Bottom;
}
