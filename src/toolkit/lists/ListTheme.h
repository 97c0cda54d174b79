#pragma once
// The look of list items: which font an item shows and how its background
// is painted, by the item's state (active, checked, enabled, list focused)
// and the states of its neighbours, so that adjacent highlighted items join
// into one block. One theme object exists per style store, kept in the tags
// of the store's "list" style item (GetListTheme) and shared by every list
// of that store; ALLOCLISTTHEME makes it (the light theme's allocator is
// chained in front by InstallToolkitLists). Main thread only.

#include <cstdint>

#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TControlStyles;
class TDrawFrame;
class TFrameDevice;
class TDrawSurface;

enum TListItemFlag : uint8_t { lif_Selected, lif_Checked };
// Bit 1 lif_Selected (the active item of its list), bit 2 lif_Checked.
using TListItemFlagSet = uint8_t;
inline constexpr TListItemFlagSet LIF_SELECTED = 1;
inline constexpr TListItemFlagSet LIF_CHECKED = 2;

class TListTheme : public TRefObject {
public:
  // Holds a reference to AStyles.
  explicit TListTheme(TControlStyles* AStyles);

  TControlStyles* Styles = nullptr;
  TMargins Margins{6, 3, 6, 3};  // design pixels
  TFColorA FrameColor;           // the frame colour of "txt"/"def"

  // Adjusts Font for an item in that state; the result tells whether the
  // item has a background of its own.
  virtual bool GetFont(bool Focused, bool Enabled, TListItemFlagSet Flags, TFontParams& Font);
  // Paints one item's background into Rect.
  virtual void DrawBkground(bool Focused, bool Enabled, TListItemFlagSet Flags, TListItemFlagSet PrevFlags,
                            TListItemFlagSet NextFlags, TDrawSurface* Surface, const TRect& Rect);
  // The font and the edge colour of an item in that state; false when the
  // item paints no background.
  bool GetItemParams(bool Focused, bool Enabled, TListItemFlagSet Flags, TFontParams& Font, TFColorA& AFrameColor);
  // The height of one plain text item measured on Frame: the line height
  // plus the unscaled top and bottom margins; 0 for a nil frame. Lists ask
  // once per item and layout pass: the line height of the last device and
  // font is kept.
  int32_t GetDefauleItemHeight(TDrawFrame* Frame);

protected:
  void Dispose() override;

private:
  TFrameDevice* FLineDevice = nullptr;  // not counted: compared only
  TFontParams FLineFont;
  int32_t FLineHeight = -1;
};

using TAllocListTheme = TListTheme* (*)(TControlStyles* Styles);
// Makes the theme of a style store (a new reference). The plain theme until
// InstallToolkitLists chains the light theme in front.
extern TAllocListTheme ALLOCLISTTHEME;
TListTheme* AllocPlainListTheme(TControlStyles* Styles);

// The theme of the styles' store, made through ALLOCLISTTHEME on first use
// and kept in the tags of the "list" style item; not a new reference (the
// caller adds its own when it keeps it). Nil for nil styles.
TListTheme* GetListTheme(TControlStyles* Styles);
