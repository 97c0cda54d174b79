#pragma once
// The tab control drawn by a tab control theme (TabControlTheme.h).
//
// The control owns its pages (TThemedPage, in tab order), one tab button per
// page (TThemedTabButton), two scroll arrows (TThemedTabArrow) and the
// common page shown under all pages. Frame order inside the control, first
// painted first: the common page, the page frames (each new one right after
// the common page), the tab buttons in tab order, the two arrows. The bar
// background and every tab are rendered once by the theme into cached
// images; the control paints the bar and the tab images itself, the tab
// buttons contribute only their captions, the arrows paint themselves.
//
// Layout runs on every change that can move a tab (pages added, shown or
// hidden, captions, size, mode, fixed width); UpdatingLayout keeps a tab
// button's own size change from starting a nested layout. Only the
// selected page's frame is visible and only it is enabled; every page keeps
// its origin at the top-left of the theme's client rectangle. A held arrow
// repeats on the device's animation pulses, timed with the toolkit clock.
// Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/tabs/FrameTabControl.h"
#include "toolkit/tabs/TabControlTheme.h"

class TFrameCaption;
class TImage;
class TList;
class TThemedTabControl;
class TThemedTabButton;
class TThemedPage;

// A one-pixel rectangle far outside any window: the clip of a frame that
// must not show.
inline constexpr TRect HIDDENRECT{2147483646, 2147483646, 2147483647, 2147483647};
// The smallest size the control gives itself when it sizes to its content.
inline constexpr int32_t TABMINXSIZE = 50;
inline constexpr int32_t TABMINYSIZE = 50;

// A small control drawn from one cached image, which may reach outside it.
class TPushControl : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  TImage* Image = nullptr;  // owned; nil when invalid
  TPoint ImageOffset;       // where Image is drawn relative to the control
  bool Shown = true;        // an unshown push control neither paints nor takes the mouse
  bool Hot = false;
  bool MousePressed = false;
  TFrameTabControlTheme* Theme = nullptr;  // shared

  // A new image for the control's state (the caller owns it); nil for an
  // empty size.
  virtual TImage* GetControlImage(TPoint& Offset) = 0;
  // The image rectangle within the control; false with EmptyRect when they
  // do not overlap.
  virtual bool GetClipRect(TRect& R);
  virtual void SetMousePressed(bool Value);

  void PrepareImage(bool DoRefresh);
  void InvalidateImage(bool DoRefresh);
  void InvalidateForImage();
  // The image's rectangle at ImageOffset; (0, 0, Width, Height) without one.
  TRect GetImageRect();
  void SetShown(bool Value);
  void SetHot(bool Value);

  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  int32_t HitTest(int32_t X, int32_t Y) override;

protected:
  void Dispose() override;
};

// The tab of one page. A left press selects its page at once; a tab never
// clicks on release.
class TThemedTabButton : public TPushControl {
public:
  TThemedTabButton(TDrawFrame* AFrame, TThemedPage* APage);
  TThemedPage* Page = nullptr;
  TTabPosition TabPosition = tbp_Left;
  TFrameCaption* Caption = nullptr;  // child control
  TTabCutOff Cut = 0;
  int32_t AllTabsWidth = 0;  // the width the all-tabs layout gave

  TThemedTabControl* TabControl() const;
  void SetTabPosition(TTabPosition Value);
  void SetCut(TTabCutOff Value);
  // Places and formats the caption inside the tab's client rectangle.
  void UpdateCaption();

  void DoPaint(TDrawSurface* Surface) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  int32_t GetRequiredWidth() override;
  TImage* GetControlImage(TPoint& Offset) override;
  void SetMousePressed(bool Value) override;
};

// One scroll arrow: a click scrolls one step on release; held, it scrolls a
// step every MouseRepeatTime from the press on.
class TThemedTabArrow : public TPushControl {
public:
  using TPushControl::TPushControl;
  TThemedTabControl* TabControl = nullptr;
  TTabArrow Arrow = tbr_NextArrow;
  uint32_t LastTick = 0;  // toolkit clock
  bool Armed = false;     // the mouse went down on the arrow and has not come up

  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAnimate() override;
  void DoClick() override;
  TImage* GetControlImage(TPoint& Offset) override;
};

class TThemedPage : public TFramePage {
public:
  // The page on PageFrame and its tab button on TabFrame (a child frame of
  // the tab control's).
  TThemedPage(TDrawFrame* PageFrame, TDrawFrame* TabFrame, TThemedTabControl* ATabControl);
  TThemedTabControl* TabControl = nullptr;
  TThemedTabButton* TabButton = nullptr;  // a child control of the tab control
  bool Visible = true;   // the page has a tab
  bool Hidden = false;   // its tab is scrolled out of the bar
  bool Selected = false;
  TRect ContentRect;     // union of the child controls' bounds

  TFrameControl* GetCaptionControl() override;
  TFrameCaption* GetCaption() override;
  bool GetTabVisible() override { return Visible; }
  void SetTabVisible(bool Value) override;
  // Called by the tab control only.
  void SetSelected(bool Value);
  void GetCaptionOrigin(int32_t& DX, int32_t& DY);
  void UpdateCaptionClip();
  void UpdateContentClip();
  void CountContentRect();

  void EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAddChildNotify(TFrameControl* Child) override;
};

// The page under all other pages, always shown, for controls common to
// every page; it has no tab.
class TCommonThemedPage : public TFramePage {
public:
  TCommonThemedPage(TDrawFrame* AFrame, TThemedTabControl* ATabControl);
  TThemedTabControl* TabControl = nullptr;
  TRect ContentRect;

  TFrameControl* GetCaptionControl() override { return nullptr; }
  TFrameCaption* GetCaption() override { return nullptr; }
  bool GetTabVisible() override { return true; }
  void SetTabVisible(bool) override {}
  void CountContentRect();

  void EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAddChildNotify(TFrameControl* Child) override;
};

class TThemedTabControl : public TFrameTabControl {
public:
  explicit TThemedTabControl(TDrawFrame* AFrame);

  TTabLayoutMode Mode = tlm_Standard;
  TFrameTabControlTheme* Theme = nullptr;  // shared, never nil
  TList* Pages = nullptr;                  // of TThemedPage, in tab order; owned list
  TTabsLocation Location = tbl_Top;
  TImage* BarImage = nullptr;  // owned; nil when invalid
  TPoint BarImageOffset;
  TThemedTabArrow* Arrows[2] = {nullptr, nullptr};  // by TTabArrow
  bool UpdatingLayout = false;
  TTabAlign Aligment = tba_Left;
  TTabContentAlign ContentAlign = 0;
  int32_t FixedWidth = 0;    // 0: tabs as wide as their text
  int32_t ScrollOffset = 0;  // pixels the tab row is scrolled to the left
  TThemedPage* Selected = nullptr;
  TCommonThemedPage* CommonPage = nullptr;
  bool StandardLayout = true;  // the last layout gave tabs their natural width

  // Key code 9 with exactly Ctrl (forward) or Ctrl+Shift (backward).
  bool IsSwitchKeys(const TKeyboardData& Key, bool& Forward);
  // Exchanges two pages in the tab order (no re-layout); ignores nil, equal
  // and foreign pages.
  void SwapPages(TThemedPage* A, TThemedPage* B);
  void InvalidateImages(bool AllButtons);
  void ScrollLeft();
  void ScrollRight();
  // The next visible page from From (nil: the selected page), wrapping.
  TThemedPage* GetNextPage(bool Forward, TThemedPage* From);
  void SwitchSelectedPage(TThemedPage* Page);
  // Scrolls the row so Page's whole tab shows.
  void DragToVisible(TThemedPage* Page);
  void UpdateTabsLayout();
  void UpdateTabsStyle();
  void UpdateSizeToContent();
  TRect TabBarRect(bool ArrowsVisible);
  void AdjustTabSize(TThemedTabButton* Button, int32_t& W, int32_t& H);
  void PrepareImage();
  bool ArrowsShown() const;
  int32_t PageIndex(TThemedPage* Page) const;
  TThemedPage* PageAt(int32_t Index) const;

  TFramePage* GetPage(int32_t Index) override;
  int32_t GetPagesCount() override;
  void SetLocation(TTabsLocation Value) override;
  TTabsLocation GetLocation() override { return Location; }
  void SetAligment(TTabAlign Value) override { Aligment = Value; }
  TTabAlign GetAligment() override { return Aligment; }
  TFramePage* GetSelected() override;
  void SetSelected(TFramePage* Page) override;
  TTabLayoutMode GetMode() override { return Mode; }
  void SetMode(TTabLayoutMode Value) override;
  int32_t GetFixedWidth() override { return FixedWidth; }
  void SetFixedWidth(int32_t Value) override;
  TTabContentAlign GetContentAlign() override { return ContentAlign; }
  void SetContentAlign(TTabContentAlign Value) override;
  TFramePage* GetCommonPage() override;
  TFramePage* AddPage() override;

  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoAfterSetSize() override;
  void DoKeyboardAfter(TKeyboardData* Data) override;

protected:
  void Dispose() override;

private:
  TFrameTabControlTheme* OwnTheme = nullptr;  // a stand-in when the styles offer none
  bool Disposing = false;
  void LayoutStandard();
  void LayoutAllTabs();
  // ScrollRight (Next) or ScrollLeft.
  void ScrollToward(bool Next);
};

// The allocator InstallToolkitTabs stores in ALLOCTABCONTROL.
TFrameTabControl* AllocThemedTabControl(TDrawFrame* Frame);
