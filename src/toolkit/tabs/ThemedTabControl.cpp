/*
 * Runs a tab control whose pages each pair a content frame with a tab button, while the control
 * holds the order, the selection and the scroll offset. Changes to captions, tab visibility, mode
 * or size lead to UpdateTabsLayout, which places the tabs and decides which are hidden or cut.
 * UpdatingLayout is set meanwhile, because resizing a tab would otherwise start the layout again.
 * Images are built from the theme when first needed and dropped when their state changes. The
 * control paints the tabs itself, so the selected one can lie on top. Clicks and keys select
 * through SwitchSelectedPage; the arrows move the scroll offset.
 */
#include "toolkit/tabs/ThemedTabControl.h"

#include <cmath>
#include <utility>

#include "base/List.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/tabs/SimpleTabControlTheme.h"

namespace {

// Sets UpdatingLayout for a scope, cleared again on every exit.
class TLayoutScope {
public:
  // Keeps the value it found, so the end of an inner scope leaves the flag set for the outer one.
  explicit TLayoutScope(bool& AFlag) : Flag(AFlag), Old(AFlag) { Flag = true; }
  ~TLayoutScope() { Flag = Old; }
  TLayoutScope(const TLayoutScope&) = delete;
  TLayoutScope& operator=(const TLayoutScope&) = delete;

private:
  bool& Flag;
  bool Old;
};

TSize SizeOf(const TFrameControl* C) { return {C->Width, C->Height}; }

// The union of the non-empty bounds of Owner's child controls.
TRect ChildrenContentRect(TFrameControl* Owner) {
  TRect R = EmptyRect;
  for (int32_t I = 0; I < Owner->Children.Count(); ++I) {
    const TRect B = Owner->Children.GetControl(I)->GetBounds();
    if (!IsRectEmpty(B)) UnionRect(R, R, B);
  }
  // EmptyRect is just the start for the unions; an owner without any child of non-empty bounds
  // gives NullRect.
  return IsRectEmpty(R) ? NullRect : R;
}

}  // namespace

// ---- Push controls ----------------------------------------------------------------------

void TPushControl::Dispose() {
  FreeImage(Image);
  TFrameControl::Dispose();
}

// The image may reach outside the control, as a selected tab's does, so the clip is the part of it
// within the control's own bounds. False means that nothing is left.
bool TPushControl::GetClipRect(TRect& R) {
  if (!IntersectRect(R, GetImageRect(), {0, 0, Width, Height})) {
    R = EmptyRect;
    return false;
  }
  return true;
}

void TPushControl::SetMousePressed(bool Value) {
  MousePressed = Value;
  InvalidateImage(true);
}

void TPushControl::PrepareImage(bool DoRefresh) {
  // Builds at most once until InvalidateImage drops the picture. When GetControlImage gives null,
  // the next call tries again.
  if (Image) return;
  ImageOffset = NullPoint;
  Image = GetControlImage(ImageOffset);
  if (DoRefresh) Refresh();
}

void TPushControl::InvalidateImage(bool DoRefresh) {
  // Refresh comes before the free: DoRefresh adds the rectangle of the old image, which can lie
  // outside the control. Once the image is gone, GetImageRect gives just the bounds and the
  // overhang would stay on screen.
  if (DoRefresh) Refresh();
  FreeImage(Image);
  ImageOffset = NullPoint;
}

void TPushControl::InvalidateForImage() {
  PrepareImage(false);
  Refresh();
}

TRect TPushControl::GetImageRect() {
  if (!Image) return {0, 0, Width, Height};
  return Bounds(ImageOffset.X, ImageOffset.Y, Image->Width(), Image->Height());
}

void TPushControl::SetShown(bool Value) {
  if (Shown == Value) return;
  Shown = Value;
  InvalidateImage(true);
  // The invalidation above dropped the picture, so a control that appears gets a new one at once
  // and is refreshed again with its real extent.
  if (Shown) InvalidateForImage();
}

void TPushControl::SetHot(bool Value) {
  if (Hot == Value) return;
  Hot = Value;
  InvalidateImage(true);
}

void TPushControl::DoRefresh(TPaintRgn& Rgn) {
  Rgn.AddRect({0, 0, Width, Height});
  if (Image) Rgn.AddRect(GetImageRect());
}

void TPushControl::DoPaint(TDrawSurface* Surface) {
  if (!Shown) return;
  PrepareImage(false);
  if (Image) Surface->DrawImage(Image, GetImageRect(), ImageOffset.X, ImageOffset.Y);
}

void TPushControl::DoMouse(TMouseData* M) {
  // Holds the control for the whole call, since a click may run code that lets go of it while
  // members are still needed below.
  auto Self = HoldControl(this);
  switch (M->Action) {
    case mMove: SetHot(HitTest(M->Pos.X, M->Pos.Y) != 0); break;
    case mDown:
      if (M->Button == MOUSE_LEFT) SetMousePressed(true);
      break;
    case mUp:
      if (M->Button == MOUSE_LEFT && MousePressed) {
        // The pressed state is cleared before the click runs, so the handler sees the button up. A
        // release away from the control finds Hot false and does not click.
        SetMousePressed(false);
        if (Hot) DoClick();
      }
      break;
    default: break;
  }
  TFrameControl::DoMouse(M);
}

void TPushControl::DoMouseLeave() {
  SetHot(false);
  TFrameControl::DoMouseLeave();
}

int32_t TPushControl::HitTest(int32_t X, int32_t Y) { return Shown ? TFrameControl::HitTest(X, Y) : 0; }

// ---- Tab buttons ------------------------------------------------------------------------

TThemedTabButton::TThemedTabButton(TDrawFrame* AFrame, TThemedPage* APage) : TPushControl(AFrame), Page(APage) {
  Theme = APage->TabControl->Theme;
  Caption = AllocFrameCaption(AddFrame(), String());
  UpdateCaption();
}

TThemedTabControl* TThemedTabButton::TabControl() const { return Page ? Page->TabControl : nullptr; }

void TThemedTabButton::SetTabPosition(TTabPosition Value) {
  if (TabPosition == Value) return;
  TabPosition = Value;
  InvalidateImage(true);
}

void TThemedTabButton::SetCut(TTabCutOff Value) {
  if (Cut == Value) return;
  Cut = Value;
  InvalidateImage(true);
}

// Puts the caption in the theme's client rectangle, moved by the selected offset. The clip is set
// to the full tab first, so a caption hidden while the tab was too narrow comes back when it
// grows. With insets of 7 a tab 10 wide leaves a width of -4 and the caption is hidden; a width of
// exactly 0 skips the formatting.
void TThemedTabButton::UpdateCaption() {
  if (!Caption || !Theme || !Page) return;
  const TRect R = Theme->GetTabClientRect({Width, Height});
  int32_t DX = 0, DY = 0;
  Page->GetCaptionOrigin(DX, DY);
  Caption->SetOrigin(R.Left + DX, R.Top + DY);
  if (Caption->Frame) Caption->Frame->SetClip({0, 0, Width, Height}, true);
  const int32_t CW = RectWidth(R);
  if (CW > 0)
    Caption->Format(CW);
  else if (CW < 0 && Caption->Frame)
    Caption->Frame->SetClip(HIDDENRECT, false);
}

void TThemedTabButton::DoPaint(TDrawSurface* Surface) {
  (void)Surface;
  // The tab control draws the tab's image; only make it ready here.
  if (Shown && Page && !Page->Hidden) PrepareImage(false);
}

void TThemedTabButton::DoAdjustSize(int32_t& W, int32_t& H) {
  TPushControl::DoAdjustSize(W, H);
  // The control has the last word on the size. That is why the layout can ask for a width of 0 and
  // still get the natural, fixed or squeezed one.
  if (TThemedTabControl* T = TabControl()) T->AdjustTabSize(this, W, H);
}

void TThemedTabButton::DoAfterSetSize() {
  TPushControl::DoAfterSetSize();
  UpdateCaption();
  TThemedTabControl* T = TabControl();
  // During a layout the resize comes from the layout itself, and starting another from here would
  // recurse. A resize from elsewhere has to move the neighbouring tabs too.
  if (T && !T->UpdatingLayout) {
    InvalidateImage(true);
    T->UpdateTabsLayout();
  }
}

int32_t TThemedTabButton::HitTest(int32_t X, int32_t Y) {
  if (Page && Page->Hidden) return 0;
  return TPushControl::HitTest(X, Y);
}

int32_t TThemedTabButton::GetRequiredWidth() {
  const int32_t Text = Caption ? Caption->GetRequiredWidth() : 0;
  return Theme ? Theme->GetTabWidth(Text) : Text;
}

TImage* TThemedTabButton::GetControlImage(TPoint& Offset) {
  TThemedTabControl* T = TabControl();
  if (Width < 1 || Height < 1 || !T || !Theme) return nullptr;
  TTabPartState State = Page->Selected ? tbs_Selected : 0;
  if (Hot) State |= tbs_Hot;
  std::string Tag;
  Theme->GetDrawImageTag(Tag, State, T->Location);
  TImage* I = Theme->GetDrawTabImage(Tag, TabPosition, Cut, {Width, Height}, Offset);
  // A cut tab is clipped to its image rather than to the tab's bounds, in the tab's own
  // coordinates; UpdateCaptionClip sets the same rectangle.
  if (I && Cut && Frame) Frame->SetClip(Bounds(Offset.X, Offset.Y, I->Width(), I->Height()), true);
  return I;
}

// A tab selects on the press, not on the release. The value is not stored, so the release branch
// of TPushControl::DoMouse gets no pressed state from here. Tabs that are hidden or already
// selected ignore the press.
void TThemedTabButton::SetMousePressed(bool Value) {
  (void)Value;
  TThemedTabControl* T = TabControl();
  if (T && Page && !Page->Hidden && !Page->Selected) T->SwitchSelectedPage(Page);
}

// ---- Scroll arrows ----------------------------------------------------------------------

void TThemedTabArrow::DoMouse(TMouseData* M) {
  auto Self = HoldControl(this);
  if (M->Action == mDown) {
    Armed = true;
    PulseAnimate();
    // Counting starts at the press, so the first repeated step comes one full interval later.
    LastTick = ToolkitTime();
  } else if (M->Action == mUp) {
    Armed = false;
  }
  TPushControl::DoMouse(M);
}

void TThemedTabArrow::DoMouseLeave() {
  Armed = false;
  TPushControl::DoMouseLeave();
}

void TThemedTabArrow::DoAnimate() {
  // Without Armed no further pulse is asked for, and the animation runs out after a release or
  // when the mouse leaves.
  if (!Armed) return;
  auto Self = HoldControl(this);
  PulseAnimate();
  TPushControl::DoAnimate();
  // The Max guards the cast: a negative time from a theme would turn into a huge unsigned interval
  // and stop the repeating.
  const uint32_t Repeat = uint32_t(Max(Theme ? Theme->MouseRepeatTime() : 120, 0));
  if (MousePressed && ToolkitTime() - LastTick >= Repeat) {
    DoClick();
    // Read again after the click, so time spent on scrolling does not shorten the wait for the
    // next step.
    LastTick = ToolkitTime();
  }
}

void TThemedTabArrow::DoClick() {
  auto Self = HoldControl(this);
  if (TabControl) {
    if (Arrow == tbr_NextArrow)
      TabControl->ScrollRight();
    else
      TabControl->ScrollLeft();
  }
  TPushControl::DoClick();
}

TImage* TThemedTabArrow::GetControlImage(TPoint& Offset) {
  if (Width < 1 || Height < 1 || !Theme || !TabControl) return nullptr;
  // The theme has no separate pressed state; a pressed arrow is passed as selected and gets the
  // letter s.
  TTabPartState State = MousePressed ? tbs_Selected : 0;
  if (Hot) State |= tbs_Hot;
  std::string Tag;
  Theme->GetDrawImageTag(Tag, State, TabControl->GetLocation());
  return Theme->GetArrowImage(Tag, Arrow, {Width, Height}, Offset);
}

// ---- Pages ------------------------------------------------------------------------------

TThemedPage::TThemedPage(TDrawFrame* PageFrame, TDrawFrame* TabFrame, TThemedTabControl* ATabControl)
    : TFramePage(PageFrame), TabControl(ATabControl) {
  // The button's constructor reads the theme and the caption offset through this page, so
  // TabControl has to be set before, as the initializer list does.
  TabButton = new TThemedTabButton(TabFrame, this);
  if (TabButton->Caption) TabButton->Caption->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

TFrameControl* TThemedPage::GetCaptionControl() { return TabButton; }
TFrameCaption* TThemedPage::GetCaption() { return TabButton ? TabButton->Caption : nullptr; }

void TThemedPage::SetTabVisible(bool Value) {
  if (Visible == Value) return;
  Visible = Value;
  TabControl->UpdateTabsLayout();
}

// Changes the page's own flag, caption position and enabled state. The control's Selected pointer,
// the visibility of the content and the tab's picture are left to SwitchSelectedPage and
// UpdateContentClip.
void TThemedPage::SetSelected(bool Value) {
  if (Selected == Value) return;
  Selected = Value;
  if (TabButton && TabButton->Caption) {
    const TRect R = TabControl->Theme->GetTabClientRect(SizeOf(TabButton));
    int32_t DX = 0, DY = 0;
    GetCaptionOrigin(DX, DY);
    TabButton->Caption->SetOrigin(R.Left + DX, R.Top + DY);
  }
  SetEnabled(Selected);
}

void TThemedPage::GetCaptionOrigin(int32_t& DX, int32_t& DY) {
  TabControl->Theme->GetTabClientRectOffset(Selected ? tbs_Selected : 0, DX, DY);
}

void TThemedPage::UpdateCaptionClip() {
  if (!TabButton || !TabButton->Frame) return;
  if (!Visible || Hidden) {
    TabButton->Frame->SetClip(HIDDENRECT, true);
  } else if (TabButton->Cut) {
    // The image must exist before GetImageRect is asked; without one it would answer with the
    // plain bounds.
    TabButton->PrepareImage(false);
    TabButton->Frame->SetClip(TabButton->GetImageRect(), true);
  } else {
    TabButton->Frame->SetClip({0, 0, TabButton->Width, TabButton->Height}, true);
  }
}

void TThemedPage::UpdateContentClip() {
  // The content shows while the page is selected. This is separate from Visible, which
  // SetTabVisible uses to take the tab out of the row.
  TFrameControl::SetVisible(Selected);
  if (TabButton) TabButton->InvalidateImage(true);
}

void TThemedPage::CountContentRect() { ContentRect = ChildrenContentRect(this); }

void TThemedPage::EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  TFramePage::EventProc(Sender, ID, Data);
  // A caption change can alter the tab's natural width, so the whole row is laid out. The return
  // keeps the caption's own size and origin events from counting as page content.
  if (TabButton && Sender == TabButton->Caption) {
    if (ID == CTRL_EVENT_CHANGE) TabControl->UpdateTabsLayout();
    return;
  }
  if (ID == CTRL_EVENT_AFTER_SIZE || ID == CTRL_EVENT_AFTER_ORIGIN) {
    CountContentRect();
    TabControl->UpdateSizeToContent();
  }
}

// Ignores the size asked for: a page fills the theme's client area. The Max turns the negative
// width or height of a very small control into 0.
void TThemedPage::DoAdjustSize(int32_t& W, int32_t& H) {
  const TRect R = TabControl->Theme->GetClientRect(SizeOf(TabControl), TabControl->Location);
  W = Max(RectWidth(R), 0);
  H = Max(RectHeight(R), 0);
}

void TThemedPage::DoAddChildNotify(TFrameControl* Child) {
  TFramePage::DoAddChildNotify(Child);
  // Children report moves and resizes to the page, whose EventProc then measures the content again
  // and lets the control fit itself to it.
  Child->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_AFTER_ORIGIN}, this);
}

TCommonThemedPage::TCommonThemedPage(TDrawFrame* AFrame, TThemedTabControl* ATabControl)
    : TFramePage(AFrame), TabControl(ATabControl) {}

void TCommonThemedPage::CountContentRect() { ContentRect = ChildrenContentRect(this); }

void TCommonThemedPage::EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  TFramePage::EventProc(Sender, ID, Data);
  if (ID == CTRL_EVENT_AFTER_SIZE || ID == CTRL_EVENT_AFTER_ORIGIN) {
    CountContentRect();
    TabControl->UpdateSizeToContent();
  }
}

void TCommonThemedPage::DoAdjustSize(int32_t& W, int32_t& H) {
  const TRect R = TabControl->Theme->GetClientRect(SizeOf(TabControl), TabControl->Location);
  W = Max(RectWidth(R), 0);
  H = Max(RectHeight(R), 0);
  if (Frame) Frame->SetClip(W < 1 || H < 1 ? HIDDENRECT : TRect{0, 0, W, H}, true);
}

void TCommonThemedPage::DoAddChildNotify(TFrameControl* Child) {
  TFramePage::DoAddChildNotify(Child);
  Child->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_AFTER_ORIGIN}, this);
}

// ---- The control ------------------------------------------------------------------------

TThemedTabControl::TThemedTabControl(TDrawFrame* AFrame) : TFrameTabControl(AFrame) {
  Theme = dynamic_cast<TFrameTabControlTheme*>(GetTheme(GetControlStyles(), u"tabctrl", TABCONTROLTHEME));
  if (!Theme) {
    // Outside a window with styles (or before the theme is installed) the
    // measures still hold; the images are left empty.
    OwnTheme = new TSimpleTabControlTheme;
    Theme = OwnTheme;
  }
  Pages = new TList;
  Aligment = Theme->GetDefaultTabAlign();
  // The common page takes the first place among the child frames; AddPage later uses its frame as
  // the mark after which page frames go.
  CommonPage = new TCommonThemedPage(Frame->Insert(0), this);
  for (TTabArrow A : {tbr_NextArrow, tbr_PrevArrow}) {
    auto* Arrow = new TThemedTabArrow(AddFrame());
    Arrow->TabControl = this;
    Arrow->Theme = Theme;
    Arrow->Arrow = A;
    Arrow->Shown = false;
    Arrows[A] = Arrow;
  }
  Mode = tlm_Standard;
  UpdateTabsLayout();
}

void TThemedTabControl::Dispose() {
  // Set before anything is freed: UpdateTabsLayout and UpdateSizeToContent return at once when
  // they see it, so events during the teardown do not touch pages that are going away.
  Disposing = true;
  Selected = nullptr;
  TRefObject::Free(std::exchange(Pages, nullptr));
  FreeImage(BarImage);
  TFrameTabControl::Dispose();
  // Freed after the base class has disposed of the children, since buttons and arrows hold plain
  // pointers to this theme.
  TRefObject::Free(std::exchange(OwnTheme, nullptr));
}

int32_t TThemedTabControl::PageIndex(TThemedPage* Page) const { return Pages ? Pages->IndexOf(Page) : -1; }

TThemedPage* TThemedTabControl::PageAt(int32_t Index) const {
  return Pages ? static_cast<TThemedPage*>(Pages->GetItems(Index)) : nullptr;
}

// Both layouts show or hide the two arrows together, so the next arrow speaks for both.
bool TThemedTabControl::ArrowsShown() const { return Arrows[tbr_NextArrow] && Arrows[tbr_NextArrow]->Shown; }

TFramePage* TThemedTabControl::GetPage(int32_t Index) { return PageAt(Index); }
int32_t TThemedTabControl::GetPagesCount() { return Pages ? Pages->GetCount() : 0; }
TFramePage* TThemedTabControl::GetSelected() { return Selected; }
TFramePage* TThemedTabControl::GetCommonPage() { return CommonPage; }

void TThemedTabControl::SetSelected(TFramePage* Page) {
  auto* P = dynamic_cast<TThemedPage*>(Page);
  if (P && P->TabControl == this) SwitchSelectedPage(P);
}

void TThemedTabControl::SetLocation(TTabsLocation Value) {
  // The tabs always stay on top; a request only drops the cached images.
  if (Value != Location) InvalidateImages(true);
}

void TThemedTabControl::SetMode(TTabLayoutMode Value) {
  if (Mode == Value) return;
  Mode = Value;
  UpdateTabsLayout();
}

void TThemedTabControl::SetFixedWidth(int32_t Value) {
  if (FixedWidth == Value) return;
  FixedWidth = Value;
  UpdateTabsLayout();
}

void TThemedTabControl::SetContentAlign(TTabContentAlign Value) {
  if (ContentAlign == Value) return;
  ContentAlign = Value;
  UpdateSizeToContent();
}

TFramePage* TThemedTabControl::AddPage() {
  auto Self = HoldControl(this);
  // Tab frames go in front of the first arrow's frame in the order of adding, while each page
  // frame goes directly after the common page's. The arrows therefore stay after all tabs in the
  // frame order.
  TDrawFrame* TabFrame = Frame->InsertBefore(Arrows[tbr_NextArrow]->Frame);
  TDrawFrame* PageFrame = Frame->InsertAfter(CommonPage->Frame);
  auto* Page = new TThemedPage(PageFrame, TabFrame, this);
  const TRect R = Theme->GetClientRect(SizeOf(this), Location);
  Page->SetOrigin(R.Left, R.Top);
  Page->SetSize(RectWidth(R), RectHeight(R));
  Page->UpdateContentClip();
  Page->SetEnabled(false);
  Pages->Add(Page);
  {
    // With the flag set, sizing the new button does not start a layout of its own; the single
    // UpdateTabsLayout after the block does the work. The block must end first, so that the flag
    // is back to its old value.
    TLayoutScope Scope(UpdatingLayout);
    Page->TabButton->SetOrigin(0, 0);
    Page->TabButton->SetSize(0, Theme->GetTabHeight(Frame));
  }
  Refresh();
  UpdateTabsLayout();
  return Page;
}

void TThemedTabControl::SwapPages(TThemedPage* A, TThemedPage* B) {
  if (!A || !B || A == B) return;
  const int32_t IA = PageIndex(A), IB = PageIndex(B);
  if (IA < 0 || IB < 0) return;
  // Only the list order changes here; the tabs take their new places at the next UpdateTabsLayout.
  Pages->Exchange(IA, IB);
}

void TThemedTabControl::InvalidateImages(bool AllButtons) {
  FreeImage(BarImage);
  if (!AllButtons) return;
  for (int32_t I = 0; I < GetPagesCount(); ++I) PageAt(I)->TabButton->InvalidateImage(true);
}

// Picks the width by mode: the squeezed one from LayoutAllTabs, else a fixed one above 0, else
// caption plus margins. StandardLayout and AllTabsWidth must therefore be set before a button's
// SetSize.
void TThemedTabControl::AdjustTabSize(TThemedTabButton* Button, int32_t& W, int32_t& H) {
  H = Theme->GetTabHeight(Frame);
  if (!StandardLayout)
    W = Button->AllTabsWidth;
  else if (FixedWidth > 0)
    W = FixedWidth;
  else
    W = Button->GetRequiredWidth();
}

TRect TThemedTabControl::TabBarRect(bool ArrowsVisible) {
  TRect R = Theme->GetTabBarRect(Frame, SizeOf(this), ArrowsVisible, Location);
  // The arrows can need more than the control has: 30 wide with 40 for arrows gives a right end of
  // -10, which becomes an empty bar at Left.
  if (R.Right < R.Left) R.Right = R.Left;
  return R;
}

void TThemedTabControl::UpdateTabsLayout() {
  if (Disposing || !Pages) return;
  auto Self = HoldControl(this);
  TLayoutScope Scope(UpdatingLayout);
  if (Mode == tlm_AllTabs)
    LayoutAllTabs();
  else
    LayoutStandard();
}

// Places tabs at their natural width in row coordinates, where the first visible tab starts at 0,
// and shows the window from ScrollOffset to ScrollOffset + BarWidth of that row. If the row is too
// wide, the bar is measured again without the arrows' room. Five tabs of 64 make 320; in a bar of
// 200 with arrows taking 40, the window is 160 wide.
void TThemedTabControl::LayoutStandard() {
  StandardLayout = true;
  TRect R = TabBarRect(false);
  int32_t BarWidth = RectWidth(R);
  const int32_t TabHeight = Theme->GetTabHeight(Frame);
  const int32_t TabTop = Location == tbl_Top ? R.Bottom - TabHeight : R.Top;
  // Tabs take their natural size first, so a caption that changed counts
  // with its new width.
  int32_t Total = 0;
  for (int32_t I = 0; I < GetPagesCount(); ++I) {
    TThemedPage* P = PageAt(I);
    if (!P->Visible) continue;
    P->TabButton->SetSize(0, TabHeight);
    Total += P->TabButton->Width;
  }
  TTabAlign A = Aligment;
  if (BarWidth < Total) {
    // A centred row that does not fit would start left of the bar, so it is scrolled from the left
    // instead.
    if (A == tba_Center) A = tba_Left;
    R = TabBarRect(true);
    BarWidth = RectWidth(R);
  } else if (A != tba_Center) {
    ScrollOffset = 0;
  }
  const bool Overflow = BarWidth < Total;
  for (TThemedTabArrow* Arrow : Arrows) Arrow->SetShown(Overflow);
  int32_t StartX = R.Left;
  if (A == tba_Center) {
    StartX = R.Left + (BarWidth - Total) / 2;
    ScrollOffset = 0;
  }
  int32_t X = 0;
  bool AnyCut = false;
  int32_t VisibleRight = ScrollOffset + BarWidth;
  int32_t LeftInset = 0, RightInset = 0;
  Theme->GetTabHorzOffset(LeftInset, RightInset);
  // Pulls the window back when it reaches past the row's end, as after a tab was removed from view
  // or the control grew. With a row of 320, a window of 160 and an offset of 200, the right end is
  // 360; 40 too much, so the offset becomes 160.
  if (ScrollOffset > 0 && Total < VisibleRight) {
    ScrollOffset -= VisibleRight - Total;
    if (ScrollOffset < 0) ScrollOffset = 0;
    VisibleRight = ScrollOffset + BarWidth;
  }
  for (int32_t I = 0; I < GetPagesCount(); ++I) {
    TThemedPage* P = PageAt(I);
    if (!P->Visible) {
      P->UpdateCaptionClip();
      continue;
    }
    TThemedTabButton* B = P->TabButton;
    // With an offset of 100, a window of 160 and five tabs of 64, the first tab (0 to 64) is
    // hidden, the second (64 to 128) is cut on the left, the next two are whole and the last (256
    // to 320) is cut at 260 on the right.
    P->Hidden = !(X < VisibleRight && ScrollOffset <= X + B->Width + LeftInset);
    if (!P->Hidden) {
      TTabCutOff Cut = 0;
      if (X < ScrollOffset) Cut |= tbc_CutPrev;
      if (VisibleRight < X + B->Width) Cut |= tbc_CutNext;
      B->SetCut(Cut);
    }
    B->SetOrigin(X - ScrollOffset + StartX + LeftInset, TabTop);
    B->SetSize(0, TabHeight);
    AnyCut = AnyCut || P->Hidden || B->Cut != 0;
    P->UpdateCaptionClip();
    X += B->Width;
  }
  // Comes after the loop because the edge test needs the final tab bounds and the arrows' state.
  UpdateTabsStyle();
  if (AnyCut) {
    for (TTabArrow Kind : {tbr_NextArrow, tbr_PrevArrow}) {
      const TRect AR = Theme->GetArrowBounds(Frame, SizeOf(this), Kind, Location);
      Arrows[Kind]->SetOrigin(AR.Left, AR.Top);
      Arrows[Kind]->SetSize(RectWidth(AR), RectHeight(AR));
      Arrows[Kind]->SetShown(true);
    }
  }
}

// Squeezes all visible tabs to equal shares of the bar, but only when their natural widths do not
// fit. Otherwise the standard layout does the work and sets StandardLayout back.
void TThemedTabControl::LayoutAllTabs() {
  if (GetPagesCount() == 0) return;
  int32_t N = 0, Total = 0;
  for (int32_t I = 0; I < GetPagesCount(); ++I)
    if (TThemedPage* P = PageAt(I); P->Visible) {
      ++N;
      Total += P->TabButton->GetRequiredWidth();
    }
  const TRect R = Theme->GetTabBarRect(Frame, SizeOf(this), false, Location);
  int32_t LeftInset = 0, RightInset = 0;
  Theme->GetTabHorzOffset(LeftInset, RightInset);
  const int32_t Left = R.Left + LeftInset, Right = R.Right - RightInset;
  if (N == 0 || Total <= Right - Left) {
    LayoutStandard();
    return;
  }
  const int32_t TabHeight = Theme->GetTabHeight(Frame);
  const int32_t TabTop = Location == tbl_Top ? R.Bottom - TabHeight : R.Top;
  for (int32_t I = 0; I < GetPagesCount(); ++I) PageAt(I)->TabButton->SetCut(0);
  for (TThemedTabArrow* Arrow : Arrows) Arrow->SetShown(false);
  StandardLayout = false;
  // Shares are fractional and rounded per tab, so neighbours can miss by a pixel. A bar of 200
  // with three tabs has a step of 66.67: the first two take 0 to 67 and 67 to 134. The third would
  // start at 133, so it is moved to 134 and its width drops from 67 to 66.
  const float Step = float(double(Right - Left) / N);
  TThemedTabButton* Prev = nullptr;
  int32_t Index = 0;
  for (int32_t I = 0; I < GetPagesCount(); ++I) {
    TThemedPage* P = PageAt(I);
    if (!P->Visible) {
      P->UpdateCaptionClip();
      continue;
    }
    TThemedTabButton* B = P->TabButton;
    P->Hidden = false;
    const float FI = float(Index);
    int32_t W = int32_t(std::nearbyint(float((FI + 1) * Step) - float(FI * Step)));
    int32_t X = int32_t(std::nearbyint(float(float(Left) + FI * Step)));
    if (Prev) {
      const int32_t Edge = Prev->GetOrigin().X + Prev->Width;
      if (X != Edge) {
        W -= Edge - X;
        X = Edge;
      }
    }
    // Has to come before SetSize, because AdjustTabSize replaces the requested width with this
    // one.
    B->AllTabsWidth = W;
    B->SetOrigin(X, TabTop);
    if (B->Width != W) {
      B->SetSize(W, B->Height);
      // DoAfterSetSize skips its own invalidation while UpdatingLayout is set, so the picture of
      // the old width is dropped here.
      B->InvalidateImage(true);
    }
    P->UpdateCaptionClip();
    Prev = B;
    ++Index;
  }
  if (Prev) {
    // The last tab takes what is left, so the row ends exactly at Right whatever the rounding did.
    Prev->AllTabsWidth = Right - Prev->GetOrigin().X;
    if (Prev->Width != Prev->AllTabsWidth) {
      Prev->SetSize(Prev->AllTabsWidth, Prev->Height);
      Prev->InvalidateImage(true);
    }
    Prev->Page->UpdateCaptionClip();
  }
  UpdateTabsStyle();
}

// Tells each tab its place in the row by looking at visible pages alone. A lone tab gets its place
// from the theme; first and last count as edge tabs when they touch an end of the bar, which
// changes how far a selected tab stands out.
void TThemedTabControl::UpdateTabsStyle() {
  int32_t First = -1, Last = -1;
  for (int32_t I = 0; I < GetPagesCount(); ++I)
    if (PageAt(I)->Visible) {
      if (First < 0) First = I;
      Last = I;
    }
  if (First < 0) return;
  if (First == Last) {
    PageAt(First)->TabButton->SetTabPosition(Theme->GetSingleTabPosition(Aligment));
    return;
  }
  for (int32_t I = First + 1; I < Last; ++I) PageAt(I)->TabButton->SetTabPosition(tbp_Middle);
  const bool ArrowsVisible = ArrowsShown();
  const TRect Bar = TabBarRect(ArrowsVisible);
  TThemedTabButton* F = PageAt(First)->TabButton;
  TThemedTabButton* L = PageAt(Last)->TabButton;
  F->SetTabPosition(Theme->IsEdgedTab(F->GetBounds(), Bar, ArrowsVisible) ? tbp_LeftEdge : tbp_Left);
  L->SetTabPosition(Theme->IsEdgedTab(L->GetBounds(), Bar, ArrowsVisible) ? tbp_RightEdge : tbp_Right);
}

void TThemedTabControl::SwitchSelectedPage(TThemedPage* Page) {
  if (!Page || Page == Selected) return;
  auto Self = HoldControl(this);
  TThemedPage* Old = Selected;
  // Read before the old page is disabled, since that could move the active child. It decides at
  // the end whether the new page becomes active in its place.
  const bool WasActive = Old && ActiveChild == Old;
  if (Old) Old->SetSelected(false);
  // A tab that is not fully shown is scrolled into view first. Both selected flags are set before
  // the layout, so it works with the new selection.
  if (Page->Hidden || Page->TabButton->Cut) {
    DragToVisible(Page);
    Page->SetSelected(true);
    Selected = Page;
    UpdateTabsLayout();
  } else {
    Page->SetSelected(true);
    Selected = Page;
  }
  DoChange(nullptr);
  if (Old) Old->UpdateContentClip();
  Page->UpdateContentClip();
  Refresh();
  const TRect R = Theme->GetClientRect(SizeOf(this), Location);
  // DoAfterSetSize resizes just the selected page, so a page chosen later may still have an old
  // size and is fitted now.
  Page->SetSize(RectWidth(R), RectHeight(R));
  if (WasActive || ActivateSelectedPage) SetActiveChild(Page);
}

void TThemedTabControl::DragToVisible(TThemedPage* Page) {
  if (!Page->Hidden && !Page->TabButton->Cut) return;
  // Works on the same row coordinates as LayoutStandard and changes ScrollOffset alone; the caller
  // must run UpdateTabsLayout. With an offset of 0 and a window of 160, a tab from 128 to 192
  // needs 32 more, plus 12 so that a strip of the next tab shows: the offset becomes 44.
  const int32_t VisibleRight = RectWidth(TabBarRect(ArrowsShown())) + ScrollOffset;
  int32_t X = 0;
  for (int32_t I = 0; I < GetPagesCount() && PageAt(I) != Page; ++I)
    if (PageAt(I)->Visible) X += PageAt(I)->TabButton->Width;
  const int32_t W = Page->TabButton->Width;
  const int32_t Index = PageIndex(Page);
  if (X >= ScrollOffset) {
    if (X + W > VisibleRight && VisibleRight >= 1)
      ScrollOffset += X + W - VisibleRight + (Index == GetPagesCount() - 1 ? 0 : 12);
  } else {
    // Never scrolled past the row's start.
    ScrollOffset = Index == 0 ? X : Max(X - 12, 0);
  }
}

void TThemedTabControl::ScrollLeft() { ScrollToward(false); }
void TThemedTabControl::ScrollRight() { ScrollToward(true); }

void TThemedTabControl::ScrollToward(bool Next) {
  // Walk from the row's far end toward the shown tabs: the first shown tab
  // is the target when it is cut on that side, else the nearest hidden tab
  // passed on the way.
  TThemedPage* Target = nullptr;
  TThemedPage* HiddenSeen = nullptr;
  const int32_t N = GetPagesCount();
  for (int32_t K = 0; K < N; ++K) {
    TThemedPage* P = PageAt(Next ? N - 1 - K : K);
    if (!P->Visible) continue;
    if (P->Hidden) {
      HiddenSeen = P;
      continue;
    }
    // For the next arrow, a tab cut on the right is completed first. If the last shown tab is
    // whole, HiddenSeen is the hidden tab directly after it, and at the row's end it is null and
    // nothing scrolls.
    Target = (P->TabButton->Cut & (Next ? tbc_CutNext : tbc_CutPrev)) ? P : HiddenSeen;
    break;
  }
  if (!Target) return;
  auto Self = HoldControl(this);
  DragToVisible(Target);
  UpdateTabsLayout();
  Refresh();
}

TThemedPage* TThemedTabControl::GetNextPage(bool Forward, TThemedPage* From) {
  const int32_t N = GetPagesCount();
  if (N == 0) return nullptr;
  if (!From) From = Selected;
  const int32_t I = PageIndex(From);
  // With nothing selected, or a page not in the list, both directions start at the first visible
  // tab.
  if (I < 0) {
    for (int32_t J = 0; J < N; ++J)
      if (PageAt(J)->Visible) return PageAt(J);
    return nullptr;
  }
  const int32_t S = Forward ? 1 : -1;
  int32_t J = I + S;
  while (J != I) {
    if (J < 0)
      J = N - 1;
    else if (J >= N)
      J = 0;
    else if (PageAt(J)->Visible)
      return PageAt(J);
    else
      J += S;
  }
  return From->Visible ? From : nullptr;
}

bool TThemedTabControl::IsSwitchKeys(const TKeyboardData& Key, bool& Forward) {
  const TShiftState KS = GetKeyboardShift(Key.Shift);
  // The shift state is compared as a whole set: Ctrl alone goes forward, Ctrl with Shift goes
  // back, and other combinations do not match. Forward has a meaning only when the result is true.
  Forward = KS == TShiftState{ssCtrl};
  return Key.Key == 9 && (Forward || KS == TShiftState{ssCtrl, ssShift});
}

void TThemedTabControl::DoKeyboardAfter(TKeyboardData* Data) {
  auto Self = HoldControl(this);
  TFrameTabControl::DoKeyboardAfter(Data);
  bool Forward = true;
  // The window's key entry gives a press only for a key down nobody took,
  // and this platform gives none with Ctrl held: the down switches as well.
  if (!Data->Handled && IsSwitchKeys(*Data, Forward) && (Data->Action == kPress || Data->Action == kDown)) {
    // GetNextPage may give null or the page already selected; SwitchSelectedPage ignores both, and
    // the key still counts as handled.
    SwitchSelectedPage(GetNextPage(Forward, nullptr));
    Data->Handled = true;
  }
}

// Fits the control to the furthest right and bottom edge of the content of all pages, selected or
// not, and the common page. A control 200 wide with a client width of 188 and content reaching to
// 150 has 38 to spare and becomes 162 wide. A negative difference makes it grow.
void TThemedTabControl::UpdateSizeToContent() {
  if (!ContentAlign || Disposing || !Pages) return;
  TRect R = EmptyRect;
  for (int32_t I = 0; I < GetPagesCount(); ++I) {
    TThemedPage* P = PageAt(I);
    P->CountContentRect();
    if (!IsRectEmpty(P->ContentRect)) UnionRect(R, R, P->ContentRect);
  }
  CommonPage->CountContentRect();
  if (IsRectEmpty(R)) R = NullRect;
  R.Right = Max(R.Right, CommonPage->ContentRect.Right);
  R.Bottom = Max(R.Bottom, CommonPage->ContentRect.Bottom);
  const TRect C = Theme->GetClientRect(SizeOf(this), Location);
  const int32_t DX = (ContentAlign & tca_Horz) ? RectWidth(C) - R.Right : 0;
  const int32_t DY = (ContentAlign & tca_Vert) ? RectHeight(C) - R.Bottom : 0;
  if (DX != 0 || DY != 0) SetSize(Max(TABMINXSIZE, Width - DX), Max(TABMINYSIZE, Height - DY));
}

void TThemedTabControl::PrepareImage() {
  // Built once for the whole control, not just the bar, and kept until InvalidateImages drops it.
  if (BarImage || Width < 1 || Height < 1) return;
  std::string Tag;
  Theme->GetDrawImageTag(Tag, 0, Location);
  const TRect Bar = Theme->GetTabBarRect(Frame, SizeOf(this), ArrowsShown(), Location);
  BarImageOffset = NullPoint;
  BarImage = Theme->GetDrawImage(Tag, RectHeight(Bar), SizeOf(this), BarImageOffset);
}

void TThemedTabControl::DoRefresh(TPaintRgn& Rgn) {
  Rgn.AddRect({0, 0, Width, Height});
  Rgn.AddRect(Theme->GetTabBarRect(Frame, SizeOf(this), ArrowsShown(), Location));
}

void TThemedTabControl::DoPaint(TDrawSurface* Surface) {
  PrepareImage();
  if (BarImage) Surface->DrawImage(BarImage, {0, 0, Width, Height}, BarImageOffset.X, BarImageOffset.Y);
  const TRect Bar = Theme->GetTabBarRect(Frame, SizeOf(this), ArrowsShown(), Location);
  TThemedTabButton* SelectedTab = nullptr;
  for (int32_t I = 0; I < GetPagesCount(); ++I) {
    TThemedPage* P = PageAt(I);
    if (!P->Visible || P->Hidden) continue;
    TThemedTabButton* B = P->TabButton;
    B->PrepareImage(false);
    if (!B->Image) continue;
    // The selected tab waits until the others are drawn, because its image overlaps its neighbours
    // on both sides.
    if (P->Selected) {
      SelectedTab = B;
      continue;
    }
    const TPoint O = B->GetOrigin();
    Surface->DrawImage(B->Image, Bar, O.X + B->ImageOffset.X, O.Y + B->ImageOffset.Y);
  }
  if (SelectedTab) {
    const TPoint O = SelectedTab->GetOrigin();
    TRect Clip = SelectedTab->GetImageRect();
    OffsetRect(Clip, O.X, O.Y);
    // Limited to the bar at left and right, so a scrolled tab does not run under the arrows, but
    // not below: the rows under the bar must cover the frame of the page area. Other tabs are
    // clipped to the whole bar.
    Clip.Left = Max(Clip.Left, Bar.Left);
    Clip.Right = Min(Clip.Right, Bar.Right);
    if (!IsRectEmpty(Clip))
      Surface->DrawImage(SelectedTab->Image, Clip, O.X + SelectedTab->ImageOffset.X,
                         O.Y + SelectedTab->ImageOffset.Y);
  }
}

void TThemedTabControl::DoAfterSetSize() {
  auto Self = HoldControl(this);
  // The new width can change which tabs fit and whether arrows show, so the row is laid out before
  // the pictures, which depend on both, are dropped.
  UpdateTabsLayout();
  InvalidateImages(true);
  const TRect R = Theme->GetClientRect(SizeOf(this), Location);
  CommonPage->SetOrigin(R.Left, R.Top);
  CommonPage->SetSize(RectWidth(R), RectHeight(R));
  // The other pages keep their old size until SwitchSelectedPage fits them.
  if (Selected) Selected->SetSize(RectWidth(R), RectHeight(R));
  TFrameTabControl::DoAfterSetSize();
  if (Frame) Frame->SetClip({0, 0, Width, Height}, true);
}

TFrameTabControl* AllocThemedTabControl(TDrawFrame* Frame) { return new TThemedTabControl(Frame); }
