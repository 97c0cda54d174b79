#pragma once
// The tab control theme in use: the classic raised 3-D look (light top-left
// edges, dark bottom-right edges, face-coloured tabs and page area) drawn
// from the palette tones of the control styles, so it follows the light and
// dark style sheets. It reads no keys of its style item; the tab font is the
// styles' default font.

#include "base/BasicTypes.h"
#include "toolkit/tabs/TabControlTheme.h"

// Inset of the caption inside a tab: left and right (X), top (Y).
extern TPoint TABBUTTONFRAMESIZE;
// How far the selected tab stands out beyond its rectangle; also the gap
// added to the tab height for the bar.
extern int32_t TABSELECTFRAMESIZE;
// Tab height when no frame is given to measure text.
extern int32_t TABDEFAULTHEIGHT;
// A scroll arrow is this much less than the bar height.
extern int32_t TABARROWVOFFSET;

class TSimpleTabControlTheme : public TFrameTabControlTheme {
public:
  void Init(TControlStyles* AStyles, TStyleItem* AItem) override;
  TTabAlign GetDefaultTabAlign() override { return tba_Left; }
  TTabAlign GetDefaultTabTextAlign() override { return tba_Center; }
  void GetTabFont(TFontParams& Font, bool Flag) override;
  int32_t MouseRepeatTime() override { return 120; }
  // 2 x the top inset + the line height of "Wg" in the default font laid
  // out through Frame; TABDEFAULTHEIGHT without a frame.
  int32_t GetTabHeight(TDrawFrame* Frame) override;
  TRect GetTabClientRect(const TSize& TabSize) override;
  void GetTabClientRectOffset(TTabPartState State, int32_t& DX, int32_t& DY) override;
  // A fixed 22 off the tab side, then 4 more off the top and 6 off the
  // other sides: (6, 26, W - 6, H - 6) for tabs on top.
  TRect GetClientRect(const TSize& Size, TTabsLocation Location) override;
  // Squares at the right end of the bar, the previous arrow left of the
  // next one.
  TRect GetArrowBounds(TDrawFrame* Frame, const TSize& Size, TTabArrow Arrow, TTabsLocation Location) override;
  TRect GetTabBarRect(TDrawFrame* Frame, const TSize& Size, bool ArrowsVisible, TTabsLocation Location) override;
  int32_t GetTabWidth(int32_t TextWidth) override;
  // "" then "b" for the bottom, "s" for selected, "h" for hot, in that order.
  void GetDrawImageTag(std::string& Tag, TTabPartState State, TTabsLocation Location) override;
  // The page area below the bar in two nested 3-D frames, filled with the
  // face colour; the tag is not looked at.
  TImage* GetDrawImage(const std::string& Tag, int32_t BarHeight, const TSize& Size, TPoint& Offset) override;
  TImage* GetArrowImage(const std::string& Tag, TTabArrow Arrow, const TSize& Size, TPoint& Offset) override;
  // A selected tab ("s") stands out by TABSELECTFRAMESIZE above, left and
  // right (not left of a left-edge tab) and below; cut ends have no edge.
  TImage* GetDrawTabImage(const std::string& Tag, TTabPosition Position, TTabCutOff Cut, const TSize& Size,
                          TPoint& Offset) override;
  TImage* GetHittestTabImage() override { return nullptr; }
};
