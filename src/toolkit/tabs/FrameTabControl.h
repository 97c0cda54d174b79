#pragma once
// The look-independent tab control: one of several pages shown in the
// client area under a row of tabs; a click on a tab or Ctrl+Tab switches the
// page. Callers never name the themed classes: they make tab controls
// through ALLOCTABCONTROL, add pages with AddPage, set each tab's text
// through the page's GetCaption, build their controls on the pages (the
// page's AddFrame) and select a page with SetSelected. Main thread only.

#include <cstdint>

#include "toolkit/core/FrameControl.h"
#include "toolkit/tabs/TabTypes.h"

class TFrameCaption;

// A page of a tab control. The page itself never takes the mouse, only the
// controls on it.
class TFramePage : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  // The control that shows the page's tab.
  virtual TFrameControl* GetCaptionControl() = 0;
  // The caption holding the tab text; nil for a page without a tab.
  virtual TFrameCaption* GetCaption() = 0;
  // Whether the page has a tab at all (not the frame's visibility).
  virtual bool GetTabVisible() = 0;
  virtual void SetTabVisible(bool Value) = 0;
  int32_t HitTest(int32_t X, int32_t Y) override;
};

class TFrameTabControl : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  // Every page switch makes the new page the control's active child.
  bool ActivateSelectedPage = false;

  // Nil for an index outside the page list.
  virtual TFramePage* GetPage(int32_t Index) = 0;
  virtual int32_t GetPagesCount() = 0;
  virtual void SetLocation(TTabsLocation Value) = 0;
  virtual TTabsLocation GetLocation() = 0;
  virtual void SetAligment(TTabAlign Value) = 0;
  virtual TTabAlign GetAligment() = 0;
  virtual TFramePage* GetSelected() = 0;
  virtual void SetSelected(TFramePage* Page) = 0;
  virtual TTabLayoutMode GetMode() = 0;
  virtual void SetMode(TTabLayoutMode Value) = 0;
  virtual int32_t GetFixedWidth() = 0;
  virtual void SetFixedWidth(int32_t Value) = 0;
  virtual TTabContentAlign GetContentAlign() = 0;
  virtual void SetContentAlign(TTabContentAlign Value) = 0;
  // The page shown under every other page, for controls common to all.
  virtual TFramePage* GetCommonPage() = 0;
  // A new page at the end, not selected; owned by the control.
  virtual TFramePage* AddPage() = 0;
};

// Makes a tab control on Frame; nil until InstallToolkitTabs sets the themed
// one.
using TAllocTabControl = TFrameTabControl* (*)(TDrawFrame* Frame);
extern TAllocTabControl ALLOCTABCONTROL;
