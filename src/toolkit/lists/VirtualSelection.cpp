/*
 * Paints the marks that show an item as selected or focused, and supplies the factories that make
 * them. Setters store the state and ask for a repaint; DoPaint later turns that state and the
 * answers of the two callbacks into a fill and an outline. A mark follows another control's size
 * and origin through EventProc. MakeSelection places a new mark, and views reach a factory through
 * the ALLOCSELECTION pointer.
 */
#include "toolkit/lists/VirtualSelection.h"

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"

TAllocSelection ALLOCSELECTION = AllocDrawSelection;
bool SELECTIONTRANSPARENTFORCLICK = true;

TVirtualSelection::TVirtualSelection(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  if (Frame) Frame->SetClipRect({0, 0, 10, 10});
}

bool TVirtualSelection::GetIsActiveChild() {
  // Without a handler the answer is no, so a plain mark gets no outline; DoIsDrawing defaults to
  // yes instead.
  bool R = false;
  if (OnIsActiveChild) OnIsActiveChild(this, R);
  return R;
}

bool TVirtualSelection::DoIsDrawing() {
  bool R = true;
  if (OnIsDrawing) OnIsDrawing(this, R);
  return R;
}

void TVirtualSelection::SetActive(bool Value) { Active = Value; }

void TVirtualSelection::SetShown(bool Value) {
  if (Shown != Value) {
    Shown = Value;
    DoChange(this);
  }
  Refresh();
}

void TVirtualSelection::SetDrawSelect(bool Value) {
  MayDraw = Value;
  Refresh();
}

int32_t TVirtualSelection::HitTest(int32_t X, int32_t Y) {
  if (!Shown || SELECTIONTRANSPARENTFORCLICK) return 0;
  return TFrameControl::HitTest(X, Y);
}

void TVirtualSelection::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  // Events from another control make the mark copy its geometry. Its own events are left out, or
  // SetSize would answer itself.
  if (auto* C = dynamic_cast<TFrameControl*>(Sender); C && C != this) {
    if (EventID == CTRL_EVENT_AFTER_SIZE) SetSize(C->Width, C->Height);
    if (EventID == CTRL_EVENT_AFTER_ORIGIN) SetOriginProp(C->GetOrigin());
  }
  TFrameControl::EventProc(Sender, EventID, Data);
}

void TDrawSelection::SetActive(bool Value) {
  TVirtualSelection::SetActive(Value);
  Refresh();
}

void TDrawSelection::DoPaint(TDrawSurface* Surface) {
  if (!MayDraw || !DoIsDrawing()) return;
  TControlStyles* St = GetControlStyles();
  if (!St) return;
  const TFColorA C = Active ? St->SelFone : St->Shadow3D;
  if (Shown) {
    // The low alpha lets the item show through the fill, while the outline keeps the full tint.
    TFColorA Fill = C;
    Fill.A = 64;
    Surface->FillRect({0, 0, Width, Height}, Fill);
  }
  if (GetIsActiveChild() && Width > 0 && Height > 0) {
    // The edges don't overlap: at 10 by 5 the rows cover y 0 and 4 and the sides y 1 to 3. At
    // height 1 the top row is the whole outline.
    Surface->FillRect({0, 0, Width, 1}, C);
    if (Height > 1) Surface->FillRect({0, Height - 1, Width, Height}, C);
    if (Height > 2) {
      Surface->FillRect({0, 1, 1, Height - 1}, C);
      if (Width > 1) Surface->FillRect({Width - 1, 1, Width, Height - 1}, C);
    }
  }
}

namespace {

template <class T>
TVirtualSelection* MakeSelection(TDrawFrame* AFrame, const TPoint& Origin, const TSize& Size) {
  auto* S = new T(AFrame);
  S->SetOriginProp(Origin);
  S->SetSize(Size.cx, Size.cy);
  return S;
}

}  // namespace

TVirtualSelection* AllocDrawSelection(TDrawFrame* AFrame, const TPoint& Origin, const TSize& Size) {
  return MakeSelection<TDrawSelection>(AFrame, Origin, Size);
}

TVirtualSelection* AllocMouseDrawSelection(TDrawFrame* AFrame, const TPoint& Origin, const TSize& Size) {
  return MakeSelection<TMouseDrawSelection>(AFrame, Origin, Size);
}
