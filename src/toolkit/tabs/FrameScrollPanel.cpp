/*
 * Scrolls a column of controls inside a panel of fixed height. AddFrame puts callers' controls
 * into a container that sizes itself to them, and the container's size events make the panel
 * create or update its bar. The bar holds a position from 0 to 1 and the visible share of the
 * content. Thumb, wheel and Scroll2Rect change it through SetParams, whose change event makes
 * DoChangeScroll move the container and renew its clip. The panel drops that subscription while it
 * sets the bar itself.
 */
#include "toolkit/tabs/FrameScrollPanel.h"

#include <cmath>
#include <utility>

#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/lists/DialogTheme.h"

uint32_t SCROLLTHUMBFADETIME = 300;

namespace {

// The provisional margin the container leaves at the right until the
// panel's next size change, in design pixels.
constexpr double CCONTAINERMARGIN = 5;
// The thumb's resting alpha.
constexpr uint8_t CTHUMBRESTALPHA = 0x40;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int32_t RoundEven(double V) { return int32_t(std::nearbyint(V)); }

double Clamp01(double V) { return V < 0 ? 0 : (V > 1 ? 1 : V); }

}  // namespace

// ---- The bar ------------------------------------------------------------------------------

void TFrameVTabScrollBar::SetParams(double APosition, double APageSize) {
  // A page size outside 0 to 1 counts as a full page at the top, that is, nothing to scroll.
  if (APageSize < 0 || APageSize > 1) {
    APageSize = 1;
    APosition = 0;
  }
  Position = Clamp01(APosition);
  PageSize = APageSize;
  DoChange(nullptr);
}

void TFrameVTabScrollBar::SetLargeChange(double Value) { LargeChange = Clamp01(Value); }
void TFrameVTabScrollBar::SetSmallChange(double Value) { SmallChange = Clamp01(Value); }

// ---- The thumb ----------------------------------------------------------------------------

TVerticalScroll::TVerticalScroll(TFrameVTabScrollBar* Bar) : TFrameControl(Bar->AddFrame()), ScrollBar(Bar) {
  Bar->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_CHANGE}, this);
  SetSize(Bar->Width, Bar->Height);
}

// With Height 200, PageSize 0.25 and Position 0.5 the thumb is 50 high and starts at (200 - 50) *
// 0.5 = 75.
TRect TVerticalScroll::GetBarRect() {
  const int32_t BH = RoundEven(Height * ScrollBar->PageSize);
  const int32_t T = RoundEven((Height - BH) * ScrollBar->Position);
  return {0, T, Width, T + BH};
}

// The inverse of GetBarRect: 30 pixels of drag on a free track of 150 are a position change of
// 0.2. A thumb that fills the bar leaves no track and gives 0 instead of a division by zero.
double TVerticalScroll::GetScrollValue(int32_t DY) {
  const int32_t Track = Height - RoundEven(Height * ScrollBar->PageSize);
  return Track > 0 ? double(DY) / Track : 0.0;
}

void TVerticalScroll::SetHot(bool Value) {
  // DoMouse calls this on each move; without the test the fade would start over each time.
  if (Hot == Value) return;
  Hot = Value;
  Refresh();
  const uint32_t Now = ToolkitTime();
  // A reversal during a fade keeps the shown colour: 100 ms into 300, AnimStart becomes Now - 200,
  // so the way back starts two thirds done.
  if (!Animating) {
    AnimStart = Now;
    Animating = true;
    PulseAnimate();
  } else {
    // The new fade starts where the running one has got to.
    AnimStart = Now + (Now - AnimStart - SCROLLTHUMBFADETIME);
  }
}

TFColorA TVerticalScroll::GetThumbColor() {
  const uint32_t E = ToolkitTime() - AnimStart;
  // The fade ends here, while painting; DoAnimate then stops asking for further pulses.
  if (Animating && E >= SCROLLTHUMBFADETIME) Animating = false;
  if (!Animating) return Hot ? HotColor : NormalColor;
  const double T = SCROLLTHUMBFADETIME ? Clamp01(double(E) / SCROLLTHUMBFADETIME) : 1.0;
  const TFColorA& From = Hot ? NormalColor : HotColor;
  const TFColorA& To = Hot ? HotColor : NormalColor;
  TFColorA C;
  // Alpha fades along with the colours. A channel going from 64 to 255 stands at 64 + 96 = 160
  // halfway.
  for (int I = 0; I < 4; ++I)
    C.Bytes()[I] = uint8_t(From.Bytes()[I] + RoundEven((int32_t(To.Bytes()[I]) - From.Bytes()[I]) * T));
  return C;
}

void TVerticalScroll::EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, ID, Data);
  if (Sender != ScrollBar) return;
  if (ID == CTRL_EVENT_CHANGE)
    Refresh();
  else if (ID == CTRL_EVENT_AFTER_SIZE)
    SetSize(ScrollBar->Width, ScrollBar->Height);
}

void TVerticalScroll::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  const TFColorA C = GetThumbColor();
  Surface->FillRect(GetBarRect(), C);
}

void TVerticalScroll::DoMouse(TMouseData* M) {
  // SetParams raises change events whose handlers may remove this control; the hold keeps it valid
  // through SetHot.
  auto Self = HoldControl(this);
  TFrameControl::DoMouse(M);
  TFrameVTabScrollBar* B = ScrollBar;
  switch (M->Action) {
    case mMove:
      if (Dragging) {
        const TPoint P = ClientToAbsolute(M->Pos.X, M->Pos.Y);
        // Counted from the drag's start in absolute coordinates, not from the last move, so
        // rounding errors don't add up.
        B->SetParams(DragStartPos + GetScrollValue(P.Y - DragPoint.Y), B->PageSize);
      }
      break;
    case mDown:
      if (M->Button != MOUSE_LEFT) {
        // Another button cancels a drag: the content goes back where it
        // began. Without a drag nothing moves.
        if (Dragging) {
          Dragging = false;
          B->SetParams(DragStartPos, B->PageSize);
        }
        return;
      } else {
        const TRect G = GetBarRect();
        if (M->Pos.Y < G.Top) {
          // A press beside the thumb moves by one page; SetParams clamps the result at both ends.
          B->SetParams(B->Position - B->LargeChange, B->PageSize);
        } else if (M->Pos.Y <= G.Bottom) {
          DragPoint = ClientToAbsolute(M->Pos.X, M->Pos.Y);
          DragStartPos = B->Position;
          Dragging = true;
        } else {
          B->SetParams(B->Position + B->LargeChange, B->PageSize);
        }
      }
      break;
    case mUp: Dragging = false; break;
    default: break;
  }
  SetHot(true);
}

void TVerticalScroll::DoMouseLeave() {
  TFrameControl::DoMouseLeave();
  SetHot(false);
}

void TVerticalScroll::DoAnimate() {
  if (Animating) {
    PulseAnimate();
    Refresh();
  }
  TFrameControl::DoAnimate();
}

// ---- The panel ----------------------------------------------------------------------------

TFrameScrollPanel::TFrameScrollPanel(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  BkgndColor = CLA_TRANSPARENT;
  ReserveScrollWidth = true;
}

void TFrameScrollPanel::Dispose() {
  if (OwnsBkgnd) FreeImage(Bkgnd);
  Bkgnd = nullptr;
  TFrameControl::Dispose();
}

// Gives a frame on the panel itself, for the container and the bar. AddFrame is overridden to lead
// into the container, so using it for these would put them among the scrolled content.
TDrawFrame* TFrameScrollPanel::AddFrameEx() { return TFrameControl::AddFrame(); }

TDrawFrame* TFrameScrollPanel::AddFrame() {
  if (!Container) {
    Container = new TFrameContainer(AddFrameEx());
    Container->SetOrigin(0, 0);
    Container->SetSize(Width - IScale(CCONTAINERMARGIN), 0);
    // Subscribed last, so the provisional origin and size set above don't call back into the
    // panel.
    Container->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_AFTER_ORIGIN}, this);
  }
  return Container->AddFrame();
}

bool TFrameScrollPanel::ScrollEnable() { return Container && Height < Container->Height; }

int32_t TFrameScrollPanel::GetScrollWidth() { return ReserveScrollWidth ? IScale(CSCROLLWIDTH) : 0; }

TRect TFrameScrollPanel::GetClientRect() { return {0, 0, Width - IScale(CSCROLLWIDTH), Height}; }

void TFrameScrollPanel::SetBkgnd(TImage* Image, bool Owns) {
  // Passing the current image again changes only its ownership and frees nothing.
  if (Image != Bkgnd) {
    if (OwnsBkgnd) FreeImage(Bkgnd);
    Bkgnd = Image;
  }
  OwnsBkgnd = Owns;
  Refresh();
}

void TFrameScrollPanel::SetBkgndColor(const TFColorA& Color) {
  BkgndColor = Color;
  Refresh();
}

void TFrameScrollPanel::EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, ID, Data);
  auto Self = HoldControl(this);
  switch (ID) {
    case CTRL_EVENT_CHANGE:
      if (ScrollBar && Sender == ScrollBar) DoChangeScroll();
      break;
    case CTRL_EVENT_AFTER_SIZE:
      if (Container && Sender == Container) {
        // The bar comes first, then the container. If the content shrinks from 500 to 300 in a
        // panel of 200 while scrolled to -300, the position 300 / 100 is clamped to 1 and
        // DoChangeScroll moves the container to -100.
        DoUpdateScroll();
        DoChangeScroll();
        DoUpdateClipRect();
      }
      break;
    case CTRL_EVENT_AFTER_ORIGIN: DoUpdateClipRect(); break;
    case CTRL_EVENT_MOUSE:
      if (auto* M = dynamic_cast<TMouseData*>(Data); M && M->Action == mWheel)
        DoMouseWheel(M, dynamic_cast<TFrameControl*>(Sender));
      break;
    default: break;
  }
}

void TFrameScrollPanel::DoAfterSetSize() {
  auto Self = HoldControl(this);
  TFrameControl::DoAfterSetSize();
  UpdateSize();
}

void TFrameScrollPanel::UpdateSize() {
  if (!Container) return;
  Container->SetSize(Width - GetScrollWidth(), Container->Height);
  if (ScrollEnable()) {
    const TPoint O = Container->GetOrigin();
    const int32_t D = Height - (O.Y + Container->Height);
    // Closes a gap below the content after the panel grew: with Height 300, origin -150 and a
    // container of 400 the bottom is at 250, so the container moves down 50 to -100.
    if (D > 0) Container->SetOrigin(O.X, O.Y + D);
  } else {
    Container->SetOrigin(0, 0);
  }
  DoUpdateScroll();
  DoUpdateClipRect();
}

void TFrameScrollPanel::DoUpdateScroll() {
  if (Height < 1 || !Container) return;
  const int32_t H = Height, CH = Container->Height;
  // The bar is made when the content first overflows and then kept; later it is only hidden and
  // disabled.
  if (!ScrollBar && ScrollEnable()) {
    ScrollBar = new TFrameVTabScrollBar(AddFrameEx());
    Thumb = new TVerticalScroll(ScrollBar);
    TControlStyles* S = GetControlStyles();
    Thumb->HotColor = S ? S->Shadow3D : CLA_BLACK;
    Thumb->NormalColor = Thumb->HotColor;
    Thumb->NormalColor.A = CTHUMBRESTALPHA;
    ScrollBar->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
    DoChangeScroll();
  }
  if (!ScrollBar) return;
  // The panel's own parameter changes must not come back to it.
  ScrollBar->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
  const TRect CB = Container->GetBounds();
  ScrollBar->SetOrigin(CB.Right, 0);
  ScrollBar->SetSize(IScale(CSCROLLWIDTH), H);
  const bool Enable = ScrollEnable();
  ScrollBar->SetEnabled(Enable);
  ScrollBar->SetVisible(Enable);
  if (Enable) {
    // ScrollEnable holds here, so CH - H is above zero. With H 200, CH 500 and origin -150 the
    // position is 150 / 300 = 0.5 and the page size 0.4.
    ScrollBar->SetParams(-double(Container->GetOrigin().Y) / (CH - H), double(H) / CH);
    ScrollBar->SetSmallChange(0.0);
    const double P = ScrollBar->PageSize;
    // Turns one view height into position units: 0.4 / 0.6 is about 0.67, which is 200 of the 300
    // scrollable pixels.
    ScrollBar->SetLargeChange(P < 1 ? P / (1 - P) : 1.0);
  } else {
    ScrollBar->SetParams(0.0, 1.0);
  }
  // Must be reached on each path after the removal above, or the panel would no longer follow the
  // bar.
  ScrollBar->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

void TFrameScrollPanel::DoChangeScroll() {
  if (!ScrollBar || !Container) return;
  // Undoes the mapping of DoUpdateScroll: a container of 500 in a panel of 200 at position 0.5
  // goes to -150.
  Container->SetOrigin(0, -RoundEven((Container->Height - Height) * ScrollBar->Position));
  DoUpdateClipRect();
}

void TFrameScrollPanel::DoUpdateClipRect() {
  if (!Container || !Container->Frame) return;
  const TPoint O = Container->GetOrigin();
  // The clip is in the container's own coordinates, so it moves against the origin: at -150 with
  // Height 200 it covers 150 to 350.
  Container->Frame->SetClip({-O.X, -O.Y, -O.X + Container->Width, -O.Y + Height}, true);
}

// R is in absolute coordinates. The content moves just far enough: a bottom at 260 in a panel of
// 200 takes an origin of -150 to -210. If R sticks out at both ends, its top is brought into view.
void TFrameScrollPanel::Scroll2Rect(const TRect& R) {
  if (!ScrollEnable()) return;
  const TPoint P = AbsoluteToClient(this, R.Left, R.Top);
  const TRect C{P.X, P.Y, P.X + RectWidth(R), P.Y + RectHeight(R)};
  if (C.Left >= 0 && C.Top >= 0 && C.Right <= Container->Width && C.Bottom <= Height) return;
  int32_t Y = Container->GetOrigin().Y;
  if (C.Top < 0)
    Y -= C.Top;
  else if (C.Bottom > Height)
    Y -= C.Bottom - Height;
  if (ScrollBar) ScrollBar->SetParams(-double(Y) / (Container->Height - Height), ScrollBar->PageSize);
}

void TFrameScrollPanel::DoMouseWheel(TMouseData* M, TFrameControl* Source) {
  if (!ScrollBar || !ScrollBar->GetEnabled() || M->Wheel.Delta() == 0 || !Container) return;
  // The wheel event may come from another control, so its point is first converted to the panel's
  // coordinates for the hit test.
  const TPoint P =
      Source && Source != this ? AbsoluteToClient(this, Source->ClientToAbsolute(M->Pos.X, M->Pos.Y)) : M->Pos;
  if (HitTest(P.X, P.Y) == 0) return;
  const int32_t Range = Container->Height - Height;
  // WheelStep is in pixels: 30 over a range of 300 is 0.1. Below 1 the step is a tenth of a page.
  const double Step = WheelStep >= 1 && Range > 0 ? double(WheelStep) / Range : ScrollBar->LargeChange * 0.1;
  if (M->Wheel.Delta() < 1)
    ScrollBar->SetParams(ScrollBar->Position + Step, ScrollBar->PageSize);
  else
    ScrollBar->SetParams(ScrollBar->Position - Step, ScrollBar->PageSize);
}

void TFrameScrollPanel::DoPaint(TDrawSurface* Surface) {
  Surface->FillRect({0, 0, Width, Height}, BkgndColor);
  if (Bkgnd) Surface->DrawImage(Bkgnd, {0, 0, Min(Width, Bkgnd->Width()), Height}, 0, 0);
  TFrameControl::DoPaint(Surface);
}

// ---- The container ------------------------------------------------------------------------

void TFrameContainer::Dispose() {
  // Set before the base class disposes, so that children leaving during it no longer resize the
  // container.
  Disposing = true;
  TFrameControl::Dispose();
}

void TFrameContainer::DoUpdateSize() {
  if (Disposing) return;
  TRect R = EmptyRect;
  for (int32_t I = 0; I < Children.Count(); ++I) {
    const TRect B = Children.GetControl(I)->GetBounds();
    if (!IsRectEmpty(B)) UnionRect(R, R, B);
  }
  // Children with empty bounds only: nothing to show.
  if (IsRectEmpty(R)) {
    SetSize(0, 0);
    return;
  }
  // The size reaches from the container's origin to the far edges, not just across the children:
  // one child at (10, 20) of 30 x 40 gives 40 x 60. Parts at negative coordinates add nothing.
  SetSize(Max(R.Right, 0), Max(R.Bottom, 0));
}

void TFrameContainer::EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, ID, Data);
  if (ID == CTRL_EVENT_DESTROY || ID == CTRL_EVENT_AFTER_SIZE || ID == CTRL_EVENT_AFTER_ORIGIN) DoUpdateSize();
}

void TFrameContainer::DoAddChildNotify(TFrameControl* Child) {
  TFrameControl::DoAddChildNotify(Child);
  // These events bring a child's later moves and size changes to EventProc, which measures the
  // children again.
  Child->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_DESTROY}, this);
}

void TFrameContainer::DoRemoveChildNotify(TFrameControl* Child) {
  TFrameControl::DoRemoveChildNotify(Child);
  if (Child->Events) Child->Events->RemoveAll(this);
  // The size no longer counts the child that left.
  DoUpdateSize();
}

TFrameScrollPanel* AllocFrameScrollPanel(TDrawFrame* Frame, const String& Name) {
  auto* P = new TFrameScrollPanel(Frame);
  P->SetName(Name);
  return P;
}
