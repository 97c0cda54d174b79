#pragma once
// What a tab control asks of its theme: measures of tabs, bar, arrows and
// page area, and the cached images of the bar background, the tabs and the
// scroll arrows. The control caches and frees the images it gets.

#include <cstdint>
#include <string>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/tabs/ControlTheme.h"
#include "toolkit/tabs/TabTypes.h"

class TDrawFrame;
class TImage;

class TFrameTabControlTheme : public TFrameControlTheme {
public:
  virtual TTabAlign GetDefaultTabAlign() = 0;
  virtual TTabAlign GetDefaultTabTextAlign() = 0;
  virtual void GetTabFont(TFontParams& Font, bool Flag) = 0;
  // Milliseconds between the steps of a held scroll arrow.
  virtual int32_t MouseRepeatTime() { return 120; }
  // True when Tab touches either end of Bar.
  virtual bool IsEdgedTab(const TRect& Tab, const TRect& Bar, bool ArrowsVisible);
  virtual int32_t GetTabHeight(TDrawFrame* Frame) = 0;
  // Where the caption goes inside a tab of TabSize.
  virtual TRect GetTabClientRect(const TSize& TabSize) = 0;
  // Extra shift of the caption.
  virtual void GetTabClientRectOffset(TTabPartState State, int32_t& DX, int32_t& DY) = 0;
  // The page area.
  virtual TRect GetClientRect(const TSize& Size, TTabsLocation Location) = 0;
  virtual TRect GetArrowBounds(TDrawFrame* Frame, const TSize& Size, TTabArrow Arrow, TTabsLocation Location) = 0;
  virtual TRect GetTabBarRect(TDrawFrame* Frame, const TSize& Size, bool ArrowsVisible, TTabsLocation Location) = 0;
  virtual int32_t GetTabWidth(int32_t TextWidth) = 0;
  virtual void GetTabHorzOffset(int32_t& LeftInset, int32_t& RightInset) {
    LeftInset = 0;
    RightInset = 0;
  }
  virtual void GetDrawImageTag(std::string& Tag, TTabPartState State, TTabsLocation Location) = 0;
  // The images below are new references for the caller; nil for an empty
  // size.
  virtual TImage* GetDrawImage(const std::string& Tag, int32_t BarHeight, const TSize& Size, TPoint& Offset) = 0;
  virtual TImage* GetArrowImage(const std::string& Tag, TTabArrow Arrow, const TSize& Size, TPoint& Offset) = 0;
  virtual TImage* GetDrawTabImage(const std::string& Tag, TTabPosition Position, TTabCutOff Cut, const TSize& Size,
                                  TPoint& Offset) = 0;
  virtual TImage* GetHittestTabImage() = 0;
  virtual TTabPosition GetSingleTabPosition(TTabAlign Align) {
    (void)Align;
    return tbp_Single;
  }
};

// The theme class every themed tab control asks for (item "tabctrl"); empty
// until InstallToolkitTabs sets the simple theme.
extern TThemeClass TABCONTROLTHEME;
