#pragma once
// A row (horizontal) or column (vertical) of selectable tabs, with optional
// dividers between groups, one of which is the active one. It has no pages:
// the caller listens to events 18 and 19 (active child changed / about to
// change) and shows what belongs to the active tab.
//
// Tabs are drawn from four built-in nine-patches (TabPanelRes.h), loaded
// once per style store kind (light, dark: recoloured) for the process's
// life. The list's active child is the active tab; in a column the active
// tab grows by one pixel over its lower neighbour, whose top is clipped,
// and a shadow layer above all tabs draws the part of the selected tab's
// frame that hangs below it. Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/vector/NinePatch.h"
#include "toolkit/core/ControlSides.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameControl.h"

class TFrameTab;
class TFrameTabDivider;
class TImage;
class TList;
class TShadowLayer;
class TStylesStore;

// Performed by the list when its orientation changes (no data).
inline constexpr int32_t TABLIST_EVENT_ORIENTATION = 116;

// Visual state of a tab (a set).
using TItemStates = uint8_t;
inline constexpr TItemStates isHot = 1, isSelected = 2;

enum TTabPatchIndex : uint8_t { BKGND_Patch, BKGND_PatchHot, TabSelected_Patch, TabHot_Patch };

// The inner margins of a tab's caption (left, top, right, bottom), design
// pixels.
inline constexpr TRect CTABMARGIN{16, 8, 8, 8};

class TFrameTabList;
// Makes the tab on Frame for List; nil: a plain TFrameTab.
using TTabAllocator = TFrameTab* (*)(TDrawFrame* Frame, TFrameTabList* List);

class TFrameTabList : public TFrameControl {
public:
  explicit TFrameTabList(TDrawFrame* AFrame);
  TOrientation Orientation = orHorizontal;
  TList* Tabs = nullptr;  // tabs and dividers in order; made on the first insert
  TShadowLayer* Shadow = nullptr;  // child control, remade on every insert
  int32_t LockCount = 0;
  bool NoMinTabSize = false;  // True: tabs as wide as their caption
  TTabAllocator TabAllocator = nullptr;

  // Inserts at Index (clamped to the list), re-aligns and performs event 1.
  TFrameTab* InsertTab(int32_t Index, const String& Caption);
  // The same for a divider, without caption and event.
  TFrameTabDivider* InsertDiv(int32_t Index);
  // False unless the item at Index is a tab. An active tab passes the
  // activity to the next selectable visible tab after it, else the one
  // before it.
  bool DeleteTab(int32_t Index);
  // Nil without a list, outside it, or for a divider.
  TFrameTab* GetTabs(int32_t Index);
  TFrameTab* GetItem(int32_t Index);
  int32_t GetCount();
  int32_t IndexOfTab(TFrameTab* Tab);
  TFrameTab* GetActiveTab();
  // The first selectable visible tab at or after (before) From.
  TFrameTab* GetNextActiveTab(int32_t From);
  TFrameTab* GetPrevActiveTab(int32_t From);
  bool NextTab(bool Wrap);
  bool PrevTab(bool Wrap);
  void SetOrientation(TOrientation Value);
  void Lock();
  void Unlock();
  void ReAlign();
  // Design pixels times the styles' scale.
  double Scale();

  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  void DoBeforeActiveChildChange() override;
  void DoAfterActiveChildChange() override;
  void SetTabStop(bool Value) override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  void InsertItem(int32_t Index, TFrameTab* Tab);
  TFrameTab* TabAfter(TFrameTab* Tab);
};

class TFrameTab : public TFrameControl {
public:
  // Made by the list (InsertTab); List is the owner.
  TFrameTab(TDrawFrame* AFrame, TFrameTabList* AList);
  TItemStates State = 0;
  TFColorA Color;  // background of a selected tab
  TCaptionTextAlign HAlign = cta_TextDefault;
  TImage* BkgndImage = nullptr;  // owned, like the three below
  TImage* BkgndHotImage = nullptr;
  TImage* TabHotImage = nullptr;
  TImage* TabSelectedImage = nullptr;
  TFrameCaption* Caption = nullptr;  // child control, made on the first SetCaption
  TFrameTabList* TabList = nullptr;
  bool BoldSelected = true;

  void SetCaption(const String& Text);
  String GetCaption();
  void SetFont(const TFontParams& Font);
  TFontParams GetFont();
  void SetHAlign(TCaptionTextAlign Align);
  void SetBkgndColor(const TFColorA& AColor);
  void SetState(TItemStates NewState);
  int32_t GetIndex();
  double Scale();

  virtual void DoAlignCaption();
  virtual void InitBkgndImages();
  virtual bool CanSelect() { return true; }

  void EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;
  // The caption's required width or height (W >= 0) measured in bold
  // italics, so the size holds when the caption turns bold.
  int32_t MeasureCaption(int32_t W);
  void UpdateHot(TMouseData* M);
  void PaintBackground(TDrawSurface* Surface);
};

// A gap or a heading between groups of tabs; never selected. A caption of
// exactly "-" draws a line.
class TFrameTabDivider : public TFrameTab {
public:
  using TFrameTab::TFrameTab;
  int32_t DivHeight = 5;  // design pixels

  void SetHeight(int32_t Value);
  void DoPaint(TDrawSurface* Surface) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAlignCaption() override;
  bool CanSelect() override { return false; }
};

// Draws the part of the selected tab's frame that hangs below the tab, over
// the next tab; never takes the mouse.
class TShadowLayer : public TFrameControl {
public:
  explicit TShadowLayer(TDrawFrame* AFrame);
  void EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  int32_t HitTest(int32_t X, int32_t Y) override;
};

// The patch of the store's kind (loaded on first use); empty when its
// picture could not be loaded.
const T9Patch& GetTabPatch(TStylesStore* Store, TTabPatchIndex Index);
// False when Image already has W x H; otherwise the old image is freed and,
// for W and H of at least 1, Image := the patch rendered at that size.
bool UpdateTabPatchImage(TStylesStore* Store, TImage*& Image, TTabPatchIndex Index, int32_t W, int32_t H);
