#pragma once
// The light theme's list look: active and checked items get a soft blue
// vertical gradient with a rounded frame; a run of checked items forms one
// box with lines between its members. Unfocused lists show the same in
// grey at half the opacity. The gradient is drawn once per (active,
// focused) state into a 64 pixel wide image of the item height and tiled.

#include "toolkit/lists/ListTheme.h"

class TImage;

class TMyListTheme : public TListTheme {
public:
  using TListTheme::TListTheme;

  // Indexed by [item active][list focused]; owned, made on demand.
  TImage* Images[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};

  bool GetFont(bool Focused, bool Enabled, TListItemFlagSet Flags, TFontParams& Font) override;
  void DrawBkground(bool Focused, bool Enabled, TListItemFlagSet Flags, TListItemFlagSet PrevFlags,
                    TListItemFlagSet NextFlags, TDrawSurface* Surface, const TRect& Rect) override;
  // The theme colour of (R, G, B) for an item in that state.
  TFColorA ItemColor(bool Focused, TListItemFlagSet Flags, uint8_t R, uint8_t G, uint8_t B) const;
  // The gradient image of that state at height H (kept by the theme).
  TImage* GetGradient(bool Selected, bool Focused, int32_t H);

protected:
  void Dispose() override;
};

// The light theme's allocator: dark styles get what the allocator chained
// behind gives, light ones a TMyListTheme.
TListTheme* AllocLightListTheme(TControlStyles* Styles);
// Puts AllocLightListTheme in front of the current ALLOCLISTTHEME (once).
void InstallLightListTheme();
