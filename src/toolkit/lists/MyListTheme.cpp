/*
 * Paints list item backgrounds and frames for light styles and chains its allocator in front of
 * the one in ALLOCLISTTHEME. DrawBkground takes its colours from ItemColor and its fill from
 * GetGradient, which keeps one image per state pair in Images until Dispose frees them.
 * InstallLightListTheme has to run before the allocator can hand dark styles on, because it saves
 * the earlier allocator in ChainedListTheme.
 */
#include "toolkit/lists/MyListTheme.h"

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/BitmapUtils.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/StylesStore.h"

namespace {

TAllocListTheme ChainedListTheme = nullptr;
bool LightListThemeInstalled = false;

}  // namespace

TListTheme* AllocLightListTheme(TControlStyles* Styles) {
  if (Styles && Styles->GetDark() && ChainedListTheme) {
    // If the chained allocator returns nil, control falls through and even a dark style gets a
    // TMyListTheme.
    if (TListTheme* T = ChainedListTheme(Styles)) return T;
  }
  return new TMyListTheme(Styles);
}

void InstallLightListTheme() {
  // A second run would save AllocLightListTheme as its own predecessor, and a dark style would
  // then recurse without end.
  if (LightListThemeInstalled) return;
  LightListThemeInstalled = true;
  ChainedListTheme = ALLOCLISTTHEME;
  ALLOCLISTTHEME = AllocLightListTheme;
}

void TMyListTheme::Dispose() {
  for (auto& Row : Images)
    for (TImage*& I : Row) {
      TRefObject::Free(I);
      I = nullptr;
    }
  TListTheme::Dispose();
}

bool TMyListTheme::GetFont(bool Focused, bool Enabled, TListItemFlagSet Flags, TFontParams& Font) {
  (void)Focused;
  (void)Flags;
  // False leaves Font untouched; only disabled items get the shadow colour.
  if (Enabled || !Styles) return false;
  Font.Colors.Color = Styles->Shadow3D.Color();
  return true;
}

TFColorA TMyListTheme::ItemColor(bool Focused, TListItemFlagSet Flags, uint8_t R, uint8_t G, uint8_t B) const {
  // Alpha is 255 for selected and 128 for other items; without focus it is halved to 127 and 64.
  // The unfocused grey is the plain mean of the channels: (220, 235, 252) gives 707 / 3 = 235.
  const uint8_t A = (Flags & LIF_SELECTED) ? 255 : 128;
  TFColorA C;
  if (Focused) {
    C = FColorA(R, G, B, A);
  } else {
    const uint8_t Grey = uint8_t((int32_t(R) + G + B) / 3);
    C = FColorA(Grey, Grey, Grey, uint8_t(A / 2));
  }
  return Styles && Styles->Store ? AdaptColor(C, Styles->Store->Palette) : C;
}

TImage* TMyListTheme::GetGradient(bool Selected, bool Focused, int32_t H) {
  TImage*& Slot = Images[Selected ? 1 : 0][Focused ? 1 : 0];
  // Each slot holds one height only, so a request for another height rebuilds the image and frees
  // the old one. Callers borrow the result and must not keep it across calls.
  if (Slot && Slot->Height() == H) return Slot;
  const TListItemFlagSet F = Selected ? LIF_SELECTED : 0;
  auto* B = new TDirectBitmap(64, H, PF_BGRA8);
  const TRect All{0, 0, 64, H};
  // The upper half ends in the colour the lower half starts with, so no seam shows at H / 2.
  FillVGradient(B, {0, 0, 64, H / 2}, All, ItemColor(Focused, F, 220, 235, 252), ItemColor(Focused, F, 209, 229, 252));
  FillVGradient(B, {0, H / 2, 64, H}, All, ItemColor(Focused, F, 209, 229, 252), ItemColor(Focused, F, 194, 220, 252));
  TRefObject::Free(Slot);
  Slot = ALLOCIMAGEFROMBITMAP ? ALLOCIMAGEFROMBITMAP(B, true, String()) : AllocImageWrapper(B, true, String());
  return Slot;
}

void TMyListTheme::DrawBkground(bool Focused, bool Enabled, TListItemFlagSet Flags, TListItemFlagSet PrevFlags,
                                TListItemFlagSet NextFlags, TDrawSurface* Surface, const TRect& Rect) {
  const int32_t L = Rect.Left, T = Rect.Top, W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  const int32_t Bottom = Rect.Bottom;
  if (!Surface || W <= 0 || H <= 0 || !Enabled) return;
  const bool Selected = (Flags & LIF_SELECTED) != 0;
  // The fill depends on the checked flag alone; an item that is only selected gets just the frame.
  if (Flags & LIF_CHECKED) {
    if (TImage* G = GetGradient(Selected, Focused, H)) Surface->FillBrush({L + 1, T, L + W - 1, Bottom}, G, {L + 1, T});
  }
  if ((Flags & (LIF_SELECTED | LIF_CHECKED)) == 0) return;
  const TFColorA Outer = ItemColor(Focused, Flags, 125, 162, 206);
  const TFColorA Inner = ItemColor(Focused, Flags, 175, 199, 227);
  int32_t SideTop = T, SideBottom = Bottom;
  // In a run of checked items each draws its top edge, which becomes the dividing line, and the
  // last one closes the box at the bottom. Below a selected item the top edge is left out, since
  // that item has drawn its own bottom edge.
  if (PrevFlags == 0 || PrevFlags == LIF_CHECKED || Selected) {
    Surface->FillRect({L + 1, T, L + W - 1, T + 1}, Outer);
    Surface->FillRect({L + 1, T + 1, L + 2, T + 2}, Inner);
    Surface->FillRect({L + W - 2, T + 1, L + W - 1, T + 2}, Inner);
    SideTop = T + 1;
  }
  if (NextFlags == 0 || Selected) {
    Surface->FillRect({L + 1, Bottom - 1, L + W - 1, Bottom}, Outer);
    Surface->FillRect({L + 1, Bottom - 2, L + 2, Bottom - 1}, Inner);
    Surface->FillRect({L + W - 2, Bottom - 2, L + W - 1, Bottom - 1}, Inner);
    SideBottom = Bottom - 1;
  }
  // The sides leave out the rows taken by the edges: with T = 10, Bottom = 30 and both edges drawn
  // they run from 11 to 29. An item one pixel high has no sides left.
  if (SideBottom > SideTop) {
    Surface->FillRect({L, SideTop, L + 1, SideBottom}, Outer);
    Surface->FillRect({L + W - 1, SideTop, L + W, SideBottom}, Outer);
  }
}
