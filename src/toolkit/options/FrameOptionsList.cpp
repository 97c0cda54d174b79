/*
 * Keeps the row array, the scrolling container and the scroll bar in step. New rows go through
 * InsertLine, which files them and calls Realign; Realign places the rows, sizes the container and
 * decides whether the bar shows. The scroll position is stored nowhere but in the container's
 * origin, as a negative Y: the wheel, the bar and focus changes move it, and UpdateScrollBar
 * carries it back into the bar. Lines is usually longer than LineCount, so loops must run to
 * LineCount and not to the vector's size.
 */
#include "toolkit/options/FrameOptionsList.h"

#include <algorithm>
#include <cmath>

#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/HyperlinkHelper.h"
#include "toolkit/core/ToolkitClock.h"

// Read by AllocPropHeader whenever it makes a header, so a change shows on headers made
// afterwards.
TFColorA HEADERLINEDEFCOLOR = FColorA(213, 223, 229, 255);

TFrameOptionsList::TFrameOptionsList(TFrameControl* AParent) : TFormComponent(AParent, false, false, false) {
  OnCreate();
  AParent->SetActiveChild(this);
}

TFrameOptionsList* AllocFrameOptionsList(TFrameControl* AParent) { return new TFrameOptionsList(AParent); }

void TFrameOptionsList::OnCreate() {
  TFormComponent::OnCreate();
  LineColor = CLA_TRANSPARENT;
  FocusOnClick = true;
  // The base AddFrame is called by name because the override hands out frames inside Container,
  // while the panel itself has to sit directly on the list.
  Container = new TFramePanel(TFrameControl::AddFrame());
  Container->SetMouseMode(cmm_Transparent);
  Container->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  Container->GetEvents()->Add(CTRL_EVENT_AFTER_ACTIVE_CHILD, this);
  GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  // Format 0 is also the one CurLine uses when it has to make a row, so it gets its position here
  // and is never left empty.
  TOptionsLineFormat* F = GetFormat(0);
  F->Add(IScaleX(12));
  F->KeepOrder = true;
}

void TFrameOptionsList::Dispose() {
  // The controls go first (the frames), then the layouts.
  TFormComponent::Dispose();
  // GetFormat grows the vector in blocks, so slots that were never asked for are still null.
  for (TOptionsLineFormat* F : Formats)
    if (F) F->Free();
  Formats.clear();
}

// Frames added to the list land in the container and scroll with the rows. The fallback serves
// calls that come before OnCreate has made the container.
TDrawFrame* TFrameOptionsList::AddFrame() {
  return Container ? Container->AddFrame() : TFrameControl::AddFrame();
}

// The list's own hook wins over the global one. With neither set the result is null, and
// SetScrollBarVisible then leaves the list without a bar.
TFrameScrollBar* TFrameOptionsList::AllocScrollbar(TDrawFrame* AFrame) {
  TAllocFrameScrollBar A = OnAllocScrollBar ? OnAllocScrollBar : ALLOCFRAMESCROLLBAR;
  return A ? A(AFrame, sRight, String()) : nullptr;
}

TOptionsLineFormat* TFrameOptionsList::GetFormat(int32_t AIndex) {
  if (AIndex < 0) return nullptr;
  if (AIndex >= int32_t(Formats.size())) {
    // Doubles until the index fits: asking for format 9 with 4 slots goes through 8 to 16. The
    // reference below is taken only after this, since resize moves the slots.
    size_t N = Formats.empty() ? 4 : Formats.size();
    while (N <= size_t(AIndex)) N *= 2;
    Formats.resize(N, nullptr);
  }
  TOptionsLineFormat*& F = Formats[size_t(AIndex)];
  if (!F) F = new TOptionsLineFormat;
  return F;
}

// ---- Rows ------------------------------------------------------------------------------

TOptionsLine* TFrameOptionsList::InsertLine(int32_t AIndex, TDrawFrame* AFrame, int32_t Format) {
  // An index outside the list means append.
  if (AIndex < 0 || AIndex > LineCount) AIndex = LineCount;
  // Starting another row closes the last one: if it still has no cells it gets a divider, so that
  // it shows as a gap. The last row is the one checked, even when the new row goes in further up.
  if (LineCount > 0 && Lines[size_t(LineCount - 1)]->Count == 0)
    Lines[size_t(LineCount - 1)]->Add(AllocPropDiv, String(), String());
  if (!AFrame) {
    // The new frame goes in front of the frame of the row now at AIndex, which keeps the order of
    // the frames equal to the order of the rows.
    if (AIndex < LineCount && Lines[size_t(AIndex)]->Frame && Lines[size_t(AIndex)]->Frame->Parent)
      AFrame = Lines[size_t(AIndex)]->Frame->Parent->InsertBefore(Lines[size_t(AIndex)]->Frame);
    else
      AFrame = Container->AddFrame();
  }
  auto* Row = new TOptionsLine(AFrame);
  Row->SetColor(LineColor);
  Row->AcceptWheel = false;
  Row->FormatIndex = Format;
  Row->Group = GroupIndex;
  if (LineCount >= int32_t(Lines.size())) Lines.resize(Lines.empty() ? 16 : Lines.size() * 2);
  // Runs from the end downwards so that no pointer is overwritten before it has been moved. Each
  // moved row learns its new Index.
  for (int32_t I = LineCount; I > AIndex; --I) {
    Lines[size_t(I)] = Lines[size_t(I - 1)];
    Lines[size_t(I)]->Index = I;
  }
  Lines[size_t(AIndex)] = Row;
  ++LineCount;
  Row->Index = AIndex;
  Row->Owner = this;
  // Rows above AIndex keep their places, so the layout starts at the new row.
  Realign(AIndex);
  return Row;
}

TOptionsLine* TFrameOptionsList::NewLine(int32_t Format) { return InsertLine(LineCount, nullptr, Format); }

TOptionsLine* TFrameOptionsList::NewLineEx(TDrawFrame* AFrame, int32_t Format) {
  return InsertLine(LineCount, AFrame, Format);
}

TOptionsLine* TFrameOptionsList::InsertNewLine(int32_t AIndex, int32_t Format) {
  return InsertLine(AIndex, nullptr, Format);
}

TOptionsLine* TFrameOptionsList::NewGroup(const String& Caption, int32_t Format) {
  // Raised before the row is made, so the header row already carries the new number and
  // GetGroupBegin stops at it.
  ++GroupIndex;
  TOptionsLine* Row = NewLine(Format);
  Row->Add(AllocPropHeader, Caption, String());
  return Row;
}

TOptionsLine* TFrameOptionsList::NewGroupEx(const String& Caption, const TFColorA& Color, int32_t Format) {
  TOptionsLine* Row = NewGroup(Caption, Format);
  // The cell just added is the last one, and AllocPropHeader keeps its separator panel in Extra.
  // The cast skips the colouring if Extra holds something else.
  if (TOptionsProp* P = Row->GetProp(Row->Count - 1))
    if (auto* Line = dynamic_cast<TFramePanel*>(P->Extra)) Line->SetColor(Color);
  return Row;
}

TOptionsLine* TFrameOptionsList::CurLine() { return LineCount > 0 ? Lines[size_t(LineCount - 1)] : NewLine(0); }

// Works in three steps: free the rows, close the gap, clear the slots left over at the end. With 6
// rows, clearing 2..3 moves rows 4 and 5 to 2 and 3, empties slots 4 and 5 and leaves LineCount at
// 4.
void TFrameOptionsList::ClearLines(int32_t First, int32_t Last) {
  First = std::max(First, 0);
  if (First >= LineCount || First > Last) return;
  Last = std::min(Last, LineCount - 1);
  TRef<TFrameControl> Hold = HoldControl(this);
  for (int32_t I = First; I <= Last; ++I) {
    TOptionsLine* Row = Lines[size_t(I)];
    // Together with the loop below, this leaves GroupIndex at the group of the row that was last
    // before the call, so rows added next continue that group.
    GroupIndex = Row->Group;
    // Must come before Free, or the container would keep a pointer to a freed row.
    if (Container->ActiveChild == Row) Container->SetActiveChild(nullptr);
    // Cut before Free, so that the row cannot reach the list through Owner while the array still
    // holds rows already freed.
    Row->Owner = nullptr;
    Row->Free();
  }
  const int32_t N = Last - First + 1;
  for (int32_t I = Last + 1; I < LineCount; ++I) {
    Lines[size_t(I - N)] = Lines[size_t(I)];
    Lines[size_t(I - N)]->Index = I - N;
    GroupIndex = Lines[size_t(I - N)]->Group;
  }
  for (int32_t I = LineCount - N; I < LineCount; ++I) Lines[size_t(I)] = nullptr;
  LineCount -= N;
}

void TFrameOptionsList::SetLinesVisible(int32_t First, int32_t Last, bool Visible) {
  First = std::max(First, 0);
  Last = std::min(Last, LineCount - 1);
  for (int32_t I = First; I <= Last; ++I) Lines[size_t(I)]->SetVisible(Visible);
}

// Hiding starts with the first row and showing with the last. Ms of 0 changes all rows at once.
void TFrameOptionsList::SetLinesVisibleEx(int32_t First, int32_t Last, bool Visible, uint32_t Ms) {
  if (Ms == 0) {
    SetLinesVisible(First, Last, Visible);
    return;
  }
  First = std::max(First, 0);
  Last = std::min(Last, LineCount - 1);
  if (First > Last) return;
  const int32_t N = Last - First + 1;
  const uint32_t Now = ToolkitTime();
  for (int32_t K = 1; K <= N; ++K) {
    TOptionsLine* Row = Lines[size_t(Visible ? Last - (K - 1) : First + (K - 1))];
    Row->AnimStart = Now;
    // Spreads the rows evenly, the last one at exactly Ms: 4 rows in 200 ms get delays of 50, 100,
    // 150 and 200.
    Row->AnimDelay = uint32_t(K) * Ms / uint32_t(N);
    Row->AnimVisible = Visible;
    Row->AnimPending = true;
    AnimatePulse(Row);
  }
}

// Walks up while the neighbour has the same group number, so it finds the start of an unbroken
// run. An index outside the list comes back unchanged.
int32_t TFrameOptionsList::GetGroupBegin(int32_t Row) {
  if (Row < 0 || Row >= LineCount) return Row;
  const int32_t G = Lines[size_t(Row)]->Group;
  while (Row > 0 && Lines[size_t(Row - 1)]->Group == G) --Row;
  return Row;
}

int32_t TFrameOptionsList::GetGroupEnd(int32_t Row) {
  if (Row < 0 || Row >= LineCount) return Row;
  const int32_t G = Lines[size_t(Row)]->Group;
  while (Row + 1 < LineCount && Lines[size_t(Row + 1)]->Group == G) ++Row;
  return Row;
}

TFrameControl* TFrameOptionsList::FindCtrl(const String& ID) { return FindCtrlByID(this, ID, false); }

bool TFrameOptionsList::EnumProps(const TOnValue& Callback, bool OnlyValues) {
  if (!Callback) return false;
  // The callback is outside code and may release the list, so the list is held for the whole walk.
  TRef<TFrameControl> Hold = HoldControl(this);
  for (int32_t L = 0; L < LineCount; ++L) {
    TOptionsLine* Row = Lines[size_t(L)];
    for (int32_t I = 0; I < Row->Count; ++I) {
      TOptionsProp* P = Row->Values[size_t(I)];
      if (OnlyValues && !P->HasValue()) continue;
      bool Cancel = false;
      Callback(P, Cancel);
      if (Cancel) return false;
    }
  }
  return true;
}

bool TFrameOptionsList::EnumValueCells(const TCellProc& Proc) {
  if (!Proc) return false;
  // Wraps the cell procedure as the object method EnumProps expects. The wrapper lives on the
  // stack, which is enough because EnumProps calls it only before returning.
  struct TCellWalk {
    const TCellProc* Proc;
    void Call(TOptionsProp* P, bool& Cancel) { (*Proc)(P, Cancel); }
  } Walk{&Proc};
  return EnumProps(MakeMethod<&TCellWalk::Call>(&Walk), true);
}

void TFrameOptionsList::SetClip(bool On) {
  Clip = On;
  if (Frame) Frame->SetClip({0, 0, Width, Height}, On);
}

// ---- Layout ----------------------------------------------------------------------------

bool TFrameOptionsList::ScrollBarVisible() const { return ScrollBar && ScrollBar->GetVisible(); }

int32_t TFrameOptionsList::ScrollBarWidth() const { return ScrollBarVisible() ? ScrollBar->Width : 0; }

// Starts below row From - 1 and trusts that row's place, so everything above From must already be
// laid out; Realign(0) relies on nothing.
int32_t TFrameOptionsList::Realign(int32_t From) {
  if (!Container) return 0;
  TRef<TFrameControl> Hold = HoldControl(this);
  From = std::min(From, LineCount);
  int32_t Y = Margins.Top;
  if (From < 1) {
    From = 0;
  } else {
    TOptionsLine* Prev = Lines[size_t(From - 1)];
    // Hidden rows are given an origin too, so a hidden predecessor still yields a valid Y and
    // merely adds no height.
    Y = Prev->GetOrigin().Y + (Prev->GetVisible() ? Prev->Height : 0);
  }
  for (int32_t I = From; I < LineCount; ++I) {
    TOptionsLine* Row = Lines[size_t(I)];
    Row->Realign();
    // The container stands at Margins.Left, so the negative X brings the row back to the list's
    // left edge.
    Row->SetOrigin(-Margins.Left, Y);
    if (Row->GetVisible()) Y += Row->Height;
  }
  const int32_t Content = Y + Margins.Bottom;
  // Without a bar nothing may stay scrolled, so the container returns to the top.
  if (!ScrollBarVisible()) Container->SetOrigin(Margins.Left, 0);
  // The container is never made shorter than the list, which gives a scroll range of 0 when the
  // content fits.
  Container->SetSize(Width - ScrollBarWidth() - Margins.Left - Margins.Right, std::max(Content, Height));
  const bool Want = Content > Height && !NoScroll;
  // Toggling the bar changes the usable width and so calls Realign again. Toggling stops that
  // inner call from switching the bar back if the new width changes the row heights, which could
  // otherwise go on without end.
  if (Want != ScrollBarVisible() && !Toggling)
    SetScrollBarVisible(Want);
  else if (ScrollBarVisible())
    UpdateScrollBar();
  return Content;
}

void TFrameOptionsList::SetScrollBarVisible(bool Visible) {
  if (Visible && !ScrollBar) {
    TDrawFrame* F = Frame ? Frame->InsertAfter(nullptr) : nullptr;
    ScrollBar = F ? AllocScrollbar(F) : nullptr;
    // No bar could be made: the frame is given back, and a later Realign that needs a bar tries
    // again.
    if (!ScrollBar) {
      if (F) F->Free();
      return;
    }
    ScrollBar->AcceptWheel = false;
    ScrollBar->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
  if (!ScrollBar) return;
  ScrollBar->SetVisible(Visible);
  if (!Visible) Container->SetOrigin(Margins.Left, 0);
  Toggling = true;
  // The bar is sized before Realign because its width is taken off the container. It is updated
  // again afterwards, when the container has its new height.
  UpdateScrollBar();
  Realign(0);
  Toggling = false;
  UpdateScrollBar();
}

int32_t TFrameOptionsList::ScrollRange() const { return std::max(Container->Height - Height, 0); }

void TFrameOptionsList::UpdateScrollBar() {
  if (!ScrollBar) return;
  ScrollBar->SetSize(0, Height);
  ScrollBar->SetOrigin(Width - ScrollBar->Width, 0);
  // Also keeps Range above zero for the divisions below.
  if (!ScrollBar->GetVisible() || Container->Height <= Height) return;
  const int32_t Range = Container->Height - Height;
  int32_t Offset = -Container->GetOrigin().Y;
  // After the content has shrunk the old offset can lie past the end, so the container is pulled
  // back to the last valid place.
  if (Offset > Range) {
    Offset = Range;
    Container->SetOrigin(Container->GetOrigin().X, -Range);
  }
  // The bar works in fractions. With a list of 200, a container of 800 and an offset of 150, Range
  // is 600, the position 0.25 and the visible share 0.25.
  ScrollBar->SetParams(float(double(Offset) / Range), float(double(Height) / Container->Height), false);
  ScrollBar->SetSmallChange(float(double(IScaleY(32)) / Range));
  ScrollBar->SetLargeChange(float(double(Height) / Range));
}

void TFrameOptionsList::ScrollTo(int32_t Offset) {
  Offset = std::clamp(Offset, 0, ScrollRange());
  Container->SetOrigin(Margins.Left, -Offset);
  UpdateScrollBar();
}

// Moves as little as needed. With a height of 200 and an offset of 100, the span 280..320 gives an
// offset of 120. A span already in view moves nothing.
void TFrameOptionsList::ToScreen(int32_t Top, int32_t Bottom) {
  if (Top >= Bottom || !Container) return;
  const int32_t Offset = -Container->GetOrigin().Y;
  if (Top < Offset)
    Container->SetOrigin(Container->GetOrigin().X, -Top);
  else if (Bottom > Offset + Height)
    Container->SetOrigin(Container->GetOrigin().X, -(Bottom - Height));
  UpdateScrollBar();
}

void TFrameOptionsList::ControlToScreen(TFrameControl* Control) {
  if (!Control || !Container) return;
  // Only the vertical place counts: the list scrolls up and down.
  int32_t Y = 0;
  TFrameControl* C = Control;
  // Stops at the container without adding its origin, so Y does not depend on the present scroll
  // position.
  for (; C && C != Container; C = C->Parent) Y += C->GetOrigin().Y;
  if (!C) return;  // not inside the container
  ToScreen(Y, Y + Control->Height);
}

void TFrameOptionsList::ActiveRowToScreen() {
  if (auto* Row = dynamic_cast<TOptionsLine*>(Container ? Container->ActiveChild : nullptr)) Row->ToScreen();
}

void TFrameOptionsList::DoAfterSetSize() {
  TFormComponent::DoAfterSetSize();
  // The clip rectangle is set from the size of the moment, so it has to be renewed after each
  // resize.
  if (Clip && Frame) Frame->SetClip({0, 0, Width, Height}, true);
  Realign(0);
}

void TFrameOptionsList::DoFocusChange() {
  TFormComponent::DoFocusChange();
  if (Focused) ActiveRowToScreen();
}

void TFrameOptionsList::HandleMouse(TMouseData* M) {
  if (!M) return;
  if (M->Action == mWheel) {
    // Checked before CheckTarget, so a list with nothing to scroll does not take up the wheel
    // message.
    if (!ScrollBarVisible() || Container->Height <= Height) return;
    if (!M->Wheel.CheckTarget(this)) return;
    int32_t Delta;
    if (M->Wheel.HiRes) {
      const TControlStyles* S = GetControlStyles();
      Delta = -int32_t(std::lround(M->Wheel.HiResDelta.Y * (S ? S->ScaleY : 1.0)));
    } else {
      // A positive wheel step lowers the offset, so the view moves up: at scale 1, one step from
      // offset 100 goes to 68.
      Delta = -(M->Wheel.WheelDelta * IScaleY(32));
    }
    ScrollTo(-Container->GetOrigin().Y + Delta);
    UpdateMouse();
  } else if (M->Action == mDown && M->Button == 1 && !M->Captured && FocusOnClick) {
    // The active row is dropped first, so none is left active when the container takes the focus.
    Container->SetActiveChild(nullptr);
    Container->SetFocus();
  }
}

void TFrameOptionsList::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFormComponent::EventProc(Sender, EventID, Data);
  if (!Container) return;
  TRef<TFrameControl> Hold = HoldControl(this);
  if (EventID == CTRL_EVENT_CHANGE && ScrollBar && Sender == ScrollBar) {
    const int32_t Range = ScrollRange();
    // The reverse of the fraction in UpdateScrollBar: position 0.25 of a range of 600 is offset
    // 150. The container is moved directly and not through ScrollTo, because the bar already
    // stands where it should.
    const int32_t Offset = Range > 0 ? int32_t(std::lround(double(ScrollBar->Pos) * Range)) : 0;
    Container->SetOrigin(Margins.Left, -Offset);
  } else if (EventID == CTRL_EVENT_MOUSE && (Sender == this || Sender == Container)) {
    HandleMouse(dynamic_cast<TMouseData*>(Data));
  } else if (EventID == CTRL_EVENT_AFTER_ACTIVE_CHILD && Sender == Container) {
    ActiveRowToScreen();
  }
}

// ---- Basic cells ----------------------------------------------------------------------

namespace {

TFontParams OptionsGroupFont(TFrameControl* Control) {
  TControlStyles* S = Control->GetControlStyles();
  if (!S) return Control->GetControlFont();
  TFontParams F = S->DefFont;
  // The group colour is a blend of the style's text and selection colours. Without styles the
  // control's own font is used as it is.
  const TFColorA C = MixFColorsExA(S->DefColor, S->SelFone, 96);
  F.Colors.Color = {C.B, C.G, C.R};
  return F;
}

}  // namespace

TOptionsProp* AllocPropHeader(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropProxy(AFrame);
  TFrameCaption* C = AllocFrameCaption(P->AddFrame(), String());
  C->SetFont(OptionsGroupFont(P), TFontParamSet(0));
  auto* Line = new TFramePanel(P->AddFrame());
  Line->SetColor(HEADERLINEDEFCOLOR);
  Line->SetMouseMode(cmm_Transparent);
  Line->SetSize(0, 1);
  // NewGroupEx finds the line here to recolour it.
  P->Extra = Line;
  P->ValueMargins.Top = P->ValueMargins.Bottom = P->IScaleY(13);
  P->SetCtrl(C, C);
  return P;
}

TOptionsProp* AllocPropDiv(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropProxy(AFrame);
  P->SetSize(0, 8);
  return P;
}

TOptionsProp* AllocPropCaption(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropProxy(AFrame);
  TFrameCaption* C = AllocFrameCaption(P->AddFrame(), String());
  // The label is plain text, so a link helper, where the caption has one, is switched off.
  if (THyperlinkHelper* H = GetHyperlinkHelper(C)) {
    H->SetDisableHyperlink(true);
    H->SetTransparentInactive(true);
  }
  if (TControlStyles* S = P->GetControlStyles()) C->SetFont(S->TxtFont, TFontParamSet(0));
  P->SetCtrl(C, C);
  return P;
}
