/*
 * Draws the memo's blinking caret bar and turns the memo's keyboard and mouse events into caret
 * moves, selections and edits. EventProc receives what the memo and its Content report and passes
 * it to the matching handler. The Move methods work out a target position from the text, its runs
 * or its pixel layout without moving the caret; the handlers then apply the result as a selection,
 * through the input client in string positions when there is one. Edits go through the client's
 * ReplaceSelectedText. When the memo reports a caret change, or Content a new size,
 * DoAfterCaretChange places the bar again, scrolls it into view and updates the platform's input
 * parameters.
 */
#include "toolkit/memo/FrameMemoCaret.h"

#include <algorithm>

#include "platform/forms/Clipbrd.h"
#include "platform/forms/DrawSurface.h"
#include "platform/forms/InputTypes.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/FrameScrollBox.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/memo/FrameMemo.h"
#include "toolkit/memo/FrameMultiline.h"
#include "toolkit/memo/MemoUndo.h"
#include "toolkit/memo/TextMemoInputClient.h"

namespace {

// The length of one blink phase: the bar is on for this long, then off for as long.
constexpr uint32_t MEMO_BLINK_MS = 500;
constexpr uint32_t MEMO_MULTI_CLICK_MS = 500;

// The caret's frame is a sibling placed after Content's, not a child of it. This runs in the base
// class initializer, so the memo must have its Content, with a parent frame, before the caret is
// made.
TDrawFrame* CaretFrameOf(TFrameMemo* Memo) {
  TDrawFrame* C = Memo->Content->Frame;
  return C->Parent->InsertAfter(C);
}

// Characters I and I + 1 (from 1) of S form a surrogate pair.
bool IsSurrogatePairAt(const String& S, int32_t I) {
  if (I < 1 || I + 1 > int32_t(S.size())) return false;
  const char16_t A = S[size_t(I - 1)], B = S[size_t(I)];
  return A >= 0xD800 && A <= 0xDBFF && B >= 0xDC00 && B <= 0xDFFF;
}

// Compares the whole modifier set, so an extra key held makes it false: {ssCtrl} does not match
// Ctrl with Shift. An empty Want matches no modifiers.
bool ExactShift(TShiftState S, std::initializer_list<TShifts> Want) {
  uint8_t Bits = 0;
  for (TShifts W : Want) Bits = uint8_t(Bits | (1u << W));
  return GetKeyboardShift(S).Bits == Bits;
}

// The string positions a text takes in a memo: each break form counts one.
int32_t MemoPositionsOf(const String& S) {
  int32_t N = 0, I = 1, K = 0;
  const int32_t Len = int32_t(S.size());
  while (I <= Len) {
    const int32_t L = DoScanLine(S, I, Len - I + 1, K);
    N += L + (K > 0 ? 1 : 0);
    I += L + K;
  }
  return N;
}

}  // namespace

// The last call already places the bar, which reads the memo's Lines, SelLast and ScrollBox, so
// these must be set up first. The height stays 0 until there is a paragraph to take it from.
TFrameMemoCaret::TFrameMemoCaret(TFrameMemo* AMemo) : TFrameControl(CaretFrameOf(AMemo)), Memo(AMemo) {
  Memo->GetEvents()->AddEx({MEMO_EVENT_FONT, CTRL_EVENT_KEY, MEMO_EVENT_CARET, CTRL_EVENT_MOUSE, CTRL_EVENT_FOCUS},
                           this);
  Memo->Content->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  SetSize(IScale(3), 0);
  DoAfterFontChange();
}

void TFrameMemoCaret::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  // A layout change can move the character at the caret while the caret position stays the same,
  // so the bar is placed again when Content changes size.
  if (Sender == Memo->Content && EventID == CTRL_EVENT_AFTER_SIZE) {
    DoAfterCaretChange();
    return;
  }
  if (Sender != Memo) return;
  switch (EventID) {
    case CTRL_EVENT_FOCUS: DoUpdateCaretIme(); break;
    case MEMO_EVENT_CARET: DoAfterCaretChange(); break;
    case CTRL_EVENT_MOUSE: OnMemoMouse(static_cast<TMouseData*>(Data)); break;
    case CTRL_EVENT_KEY: OnMemoKeyboard(static_cast<TKeyboardData*>(Data)); break;
    case MEMO_EVENT_FONT: DoAfterFontChange(); break;
    default: break;
  }
}

void TFrameMemoCaret::DoAfterFontChange() {
  if (!Memo->Lines.empty()) SetSize(Width, Memo->Lines[0]->GetLineHeight());
  DoAfterCaretChange();
}

void TFrameMemoCaret::DoAfterCaretChange() {
  // A new memo has no paragraph when its caret is made: the bar takes the
  // line height once the first paragraph exists.
  if (!Memo->Lines.empty() && Height != Memo->Lines[0]->GetLineHeight())
    SetSize(Width, Memo->Lines[0]->GetLineHeight());
  const TPoint C = Memo->SelLast;
  TPoint Pt;
  if (C.Y >= 0 && C.Y < Memo->GetCount()) {
    TFrameMultiline* L = Memo->Lines[size_t(C.Y)];
    // Characters count from 1, so C.X + 1 is the one after the caret. The caret stands at that
    // character's left edge, or at its right edge in an Arabic run, which reads from right to
    // left.
    const TRect R = L->CharRect(C.X + 1);
    int32_t Run = 0;
    const bool Arabic = L->FindRun(C.X + 1, Run) && L->IsArabic(Run);
    Pt = AbsoluteToClient(Parent, L->ClientToAbsolute(Arabic ? R.Right : R.Left, R.Top));
  }
  // Centres the control on the character's edge; DoPaint centres the thinner bar within it in
  // turn.
  SetOrigin(Pt.X - Width / 2, Pt.Y);
  // Must follow SetOrigin, since the rectangle to scroll to is taken from the control's new place.
  const TPoint TL = ClientToAbsolute(0, 0);
  TFrameMemo::ScrollRectIntoView(Memo->ScrollBox, {TL.X, TL.Y, TL.X + Width, TL.Y + Height}, Memo->Spaces);
  // Anchor is the position whose horizontal place MoveVertical aims at. KeepAnchor holds it
  // through a single caret change and is cleared here; otherwise the anchor follows the caret.
  if (KeepAnchor)
    KeepAnchor = false;
  else
    Anchor = Memo->SelLast;
  DoUpdateCaretIme();
}

void TFrameMemoCaret::DoAfterSetOrigin() {
  TFrameControl::DoAfterSetOrigin();
  ForceRefresh();
}

// Restarts the blink at its "on" phase, so a caret that has just moved shows for a full phase
// before it goes dark.
void TFrameMemoCaret::ForceRefresh() {
  BlinkStart = ToolkitTime();
  CaretOn = true;
  Refresh();
}

// DoAnimate asks for the next pulse only while the control is visible, so the chain ends when it
// is hidden and has to be started again here.
void TFrameMemoCaret::DoVisibleChange() {
  TFrameControl::DoVisibleChange();
  PulseAnimate();
}

void TFrameMemoCaret::DoAnimate() {
  TFrameControl::DoAnimate();
  // Even phases show the bar: 1200 ms after BlinkStart is phase 2, so on; 700 ms is phase 1, so
  // off.
  ChangeState(((ToolkitTime() - BlinkStart) / MEMO_BLINK_MS) % 2 == 0);
  if (GetVisible()) PulseAnimate();
}

void TFrameMemoCaret::ChangeState(bool On) {
  // Without focus the blink state is left as it stands and nothing is sent to the input services.
  if (!Memo->Focused) return;
  if (On != CaretOn) {
    CaretOn = On;
    Refresh();
  }
  DoUpdateCaretIme();
}

void TFrameMemoCaret::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  if (!CaretOn) return;
  TControlStyles* S = GetControlStyles();
  const int32_t W = IScaleX(CURSORW);
  const int32_t X0 = (Width - W) / 2;
  TFColorA C = InvertFColorA(S ? S->TxtFone : CLA_TRANSPARENT);
  // Sets full opacity, so the bar does not depend on the alpha of the style's colour or of the
  // transparent fallback.
  C.A = 255;
  Surface->FillRect({X0, 0, X0 + W, Height}, C);
}

void TFrameMemoCaret::DoUpdateCaretIme() {
  TFormServices* FS = FindFormServices(this);
  // InputParams.Active still holds the last state sent, so losing focus lets one more call through
  // to report the inactive state. After that both are false and calls end here until focus
  // returns.
  if (!FS || !(Memo->Focused || InputParams.Active)) return;
  InputParams.Active = Memo->Focused;
  if (Memo->Focused) {
    // The position is sent in the root control's coordinates. It is renewed only with focus; the
    // final inactive report carries the last one.
    InputParams.Pos = AbsoluteToClient(GetRootControl(this), ClientToAbsolute(0, 0));
    InputParams.CaretHeight = Height;
  }
  FS->SetInputParams(InputParams);
}

TPoint TFrameMemoCaret::GetCaret() const { return Memo->SelLast; }
void TFrameMemoCaret::SetCaret(const TPoint& P) { Memo->SetSelected(P, P); }

// ---- Caret moves ------------------------------------------------------------------------------

bool TFrameMemoCaret::MoveLeft(const TPoint& From, TPoint& P) {
  // From may be the same object as P, as in the calls MoveLeft(P, P) and MoveLeft(C, C), so the
  // code below reads P alone. On failure P is left equal to From.
  P = From;
  if (P.Y < 0 || P.Y >= Memo->GetCount() || (P.X <= 0 && P.Y == 0)) return false;
  const String& T = Memo->Lines[size_t(P.Y)]->Text;
  if (P.X > 0) {
    P.X = std::min<int32_t>(P.X, int32_t(T.size()));
    // Steps over a surrogate pair as a whole: with X = 3 and a pair in characters 2 and 3, X
    // becomes 1, never 2, which would split the pair.
    P.X -= P.X > 1 && IsSurrogatePairAt(T, P.X - 1) ? 2 : 1;
  } else {
    P = {Memo->Lines[size_t(P.Y - 1)]->GetCount(), P.Y - 1};
  }
  return true;
}

bool TFrameMemoCaret::MoveLeft(TPoint& P) { return MoveLeft(GetCaret(), P); }

bool TFrameMemoCaret::MoveRight(const TPoint& From, TPoint& P) {
  P = From;
  if (P.Y < 0 || P.Y >= Memo->GetCount()) return false;
  const String& T = Memo->Lines[size_t(P.Y)]->Text;
  if (P.X < int32_t(T.size())) {
    // The character after the caret is X + 1, so a pair there moves X by 2. At the paragraph's end
    // the code below goes on to the start of the next one.
    P.X += IsSurrogatePairAt(T, P.X + 1) ? 2 : 1;
    return true;
  }
  if (P.Y + 1 >= Memo->GetCount()) return false;
  P = {0, P.Y + 1};
  return true;
}

bool TFrameMemoCaret::MoveRight(TPoint& P) { return MoveRight(GetCaret(), P); }

// Moves by pixels rather than by characters: it takes the caret's place in the window, shifts it
// by DY and asks the layout which position is there. This lets the caret step through the wrapped
// lines of one paragraph as well as between paragraphs.
bool TFrameMemoCaret::MoveVertical(int32_t DY, TPoint& P) {
  const TPoint C = GetCaret();
  P = C;
  if (C.Y < 0 || C.Y >= Memo->GetCount()) return false;
  TFrameMultiline* Line = Memo->Lines[size_t(C.Y)];
  const TRect R = Line->CharRect(C.X + 1);
  TPoint Pt = Line->ClientToAbsolute(R.Left, R.Top);
  Pt.Y += DY;
  // The horizontal aim comes from Anchor and not from the caret. An anchor whose paragraph no
  // longer exists is ignored, and the caret's own place is used.
  if (Anchor.Y >= 0 && Anchor.Y < Memo->GetCount()) {
    TFrameMultiline* A = Memo->Lines[size_t(Anchor.Y)];
    Pt.X = A->ClientToAbsolute(A->CharRect(Anchor.X + 1).Left, 0).X;
  }
  int32_t L = 0;
  Memo->LineAtMouse(Pt, L);
  if (L < 0 || L >= Memo->GetCount()) return false;
  int32_t X = 0;
  bool AtLineEnd = false;
  const bool Ok = Memo->Lines[size_t(L)]->GetCharAtMouseEx(Pt, X, AtLineEnd);
  P = {X, L};
  // A hit at a wrapped line's end gives a position that can also mean the start of the next line;
  // one step back keeps the caret on the line aimed at.
  if (AtLineEnd) MoveLeft(P, P);
  return Ok;
}

bool TFrameMemoCaret::MoveUp(TPoint& P) {
  TFrameMultiline* L = Memo->GetMemoLine(0);
  return MoveVertical(-(L ? L->GetLineHeight() : 0), P);
}

bool TFrameMemoCaret::MoveDown(TPoint& P) {
  TFrameMultiline* L = Memo->GetMemoLine(0);
  return MoveVertical(L ? L->GetLineHeight() : 0, P);
}

bool TFrameMemoCaret::MovePageUp(TPoint& P) {
  TFrameMultiline* L = Memo->GetMemoLine(0);
  // Pages by the view's height but by at least one line, so the caret can still move in a view
  // lower than a line.
  return MoveVertical(-std::max(Memo->ScrollBox->ViewPanel->Height, L ? L->GetLineHeight() : 0), P);
}

bool TFrameMemoCaret::MovePageDown(TPoint& P) {
  TFrameMultiline* L = Memo->GetMemoLine(0);
  return MoveVertical(std::max(Memo->ScrollBox->ViewPanel->Height, L ? L->GetLineHeight() : 0), P);
}

bool TFrameMemoCaret::MoveHome(TPoint& P) {
  P = GetCaret();
  if (P.Y < 0 || P.Y >= Memo->GetCount()) return false;
  TFrameMultiline* Line = Memo->Lines[size_t(P.Y)];
  int32_t L = 0;
  if (!Line->FindLine(P.X - 1, L) || L >= Line->LineCount()) return false;
  // StartChar counts from 1 and caret positions from 0, hence the 1 taken off.
  P.X = Line->LineInfo[size_t(L)].StartChar - 1;
  return true;
}

bool TFrameMemoCaret::MoveEnd(TPoint& P) {
  P = GetCaret();
  if (P.Y < 0 || P.Y >= Memo->GetCount()) return false;
  TFrameMultiline* Line = Memo->Lines[size_t(P.Y)];
  int32_t L = 0;
  if (!Line->FindLine(P.X + 1, L)) return false;
  // With wrapped lines starting at characters 1 and 11, End on the first gives X = 9. X = 10 would
  // be the start of the second line, so the caret stops before the line's last character. The last
  // line has no such clash and ends at the paragraph's length.
  if (L + 1 < Line->LineCount())
    P.X = Line->LineInfo[size_t(L + 1)].StartChar - 2;
  else
    P.X = Line->GetCount();
  return true;
}

bool TFrameMemoCaret::MoveBegining(TPoint& P) {
  P = {0, 0};
  return true;
}

bool TFrameMemoCaret::MoveEnding(TPoint& P) {
  if (Memo->GetCount() == 0) return false;
  P = {Memo->Lines.back()->GetCount(), Memo->GetCount() - 1};
  return true;
}

bool TFrameMemoCaret::MoveBlockLeft(TPoint& P, TPoint& Q) { return MoveBlockLeft(GetCaret(), P, Q); }

// P becomes the start of the word before From, and Q the end of the run that starts at P. On
// failure both are {0, 0}, whereas MoveBlockRight leaves its outputs as they were.
bool TFrameMemoCaret::MoveBlockLeft(const TPoint& From, TPoint& P, TPoint& Q) {
  P = Q = {0, 0};
  TPoint C = From;
  if (C.Y < 0 || C.Y >= Memo->GetCount()) return false;
  TFrameMultiline* Line = Memo->Lines[size_t(C.Y)];
  if (C.X > 0) {
    int32_t I = C.X;
    bool Seen = false;
    // Walks back run by run, passing separators until a word run has been seen, then stops at the
    // next separator. Adjoining runs that are not separators count as one word. Run 0 ends the
    // walk at X = 0, whatever its group.
    for (;;) {
      int32_t R = 0;
      if (!Line->GetPrevRunEx(I + 1, R)) break;
      if (R == 0) {
        C.X = 0;
        break;
      }
      const TMemoRun& Run = Line->Runs[size_t(R)];
      if (Run.CharGroup != MEMO_GROUP_SEPARATOR) {
        C.X = Run.Start - 1;
        Seen = true;
      } else if (Seen)
        break;
      I = Run.Start - 1;
    }
  } else if (!MoveLeft(C, C))
    return false;
  P = Q = C;
  if (C.Y >= 0 && C.Y < Memo->GetCount()) {
    int32_t R = 0;
    if (Memo->Lines[size_t(C.Y)]->FindRun(P.X + 1, R)) Q.X += Memo->Lines[size_t(C.Y)]->Runs[size_t(R)].Length;
  }
  return true;
}

bool TFrameMemoCaret::MoveBlockRight(TPoint& P, TPoint& Q) { return MoveBlockRight(GetCaret(), P, Q); }

// P becomes the start of the next word and Q that word's end. From the end of a paragraph P is the
// start of the next one, and at the end of the text it stays put.
bool TFrameMemoCaret::MoveBlockRight(const TPoint& From, TPoint& P, TPoint& Q) {
  TPoint C = From;
  if (C.Y < 0 || C.Y >= Memo->GetCount()) return false;
  TFrameMultiline* Line = Memo->Lines[size_t(C.Y)];
  bool AtSep = false;
  int32_t LastLen = 0;
  if (C.X < Line->GetCount()) {
    int32_t I = C.X;
    // In "one two" from X = 1, the separator run sets AtSep and X = 4; the run "two" then sets
    // LastLen = 3 and ends the loop, giving P.X = 4 and Q.X = 7.
    for (;;) {
      int32_t R = 0;
      if (Line->FindRun(I + 1, R)) LastLen = Line->Runs[size_t(R)].Length;
      int32_t N = 0;
      if (!Line->GetNextRunEx(I + 1, N)) break;
      const TMemoRun& Run = Line->Runs[size_t(N)];
      LastLen = Run.Length;
      if (Run.CharGroup == MEMO_GROUP_SEPARATOR)
        AtSep = true;
      else if (AtSep)
        break;
      C.X = Run.Start + Run.Length - 1;
      I = Run.Start - 1;
    }
  } else {
    MoveRight(C, C);
    // The paragraph break counts as the separator, so P stays at the start of the paragraph
    // reached and is not replaced by Q.
    AtSep = true;
  }
  P = C;
  Q = {C.X + LastLen, C.Y};
  // No separator followed, so there is no next word and P goes to the end instead. From X = 5 in
  // "one two" this gives 5 + 3 = 8, which the clamp below brings back to 7.
  if (!AtSep) P = Q;
  // Past the paragraph's end means its end.
  if (P.Y >= 0 && P.Y < Memo->GetCount()) P.X = std::min(P.X, Memo->Lines[size_t(P.Y)]->GetCount());
  return true;
}

bool TFrameMemoCaret::CaretAtAbsPoint(const TPoint& WindowPoint, TPoint& P) {
  int32_t L = 0;
  Memo->LineAtMouse(WindowPoint, L);
  if (L < 0 || L >= Memo->GetCount()) return false;
  int32_t X = 0;
  const bool Ok = Memo->Lines[size_t(L)]->GetCharAtMouse(WindowPoint, X);
  P = {X, L};
  return Ok;
}

// ---- Keyboard -----------------------------------------------------------------------------------

void TFrameMemoCaret::OnMemoKeyboard(TKeyboardData* Data) {
  TTextMemoInputClient* Client = Memo->InputClient;
  if (!Data || Data->Action != kDown || Data->Handled || !Client) return;
  // Caret moves return with this value; the editing branches replace it at the end with their own
  // result.
  Data->Handled = true;
  const int32_t Key = Data->Key;
  const TShiftState KShift = GetKeyboardShift(Data->Shift);
  const TPoint Caret = GetCaret();
  TPoint P = Caret, Q;
  bool Moved = true;
  // The answers of the Move methods are not needed: a move that cannot be made leaves P at a
  // usable position, and a negative paragraph is replaced by the old caret below.
  switch (Key2CaretMove(Key, Data->Shift)) {
    case cm_Left: MoveLeft(P); break;
    case cm_Right: MoveRight(P); break;
    case cm_Up: MoveUp(P); break;
    case cm_Down: MoveDown(P); break;
    case cm_PrevWord: MoveBlockLeft(P, Q); break;
    case cm_NextWord: MoveBlockRight(P, Q); break;
    case cm_LineBegin: MoveHome(P); break;
    case cm_LineEnd: MoveEnd(P); break;
    case cm_PageUp: MovePageUp(P); break;
    case cm_PageDown: MovePageDown(P); break;
    case cm_TextBegin: MoveBegining(P); break;
    case cm_TextEnd: MoveEnding(P); break;
    default: Moved = false; break;
  }
  if (Moved) {
    if (P.Y < 0) P = Caret;
    Memo->MoveCaretTo(Memo->CaretPosToStringPos(P), Data->Shift.Has(ssShift));
    Client->SetSelection(
        TextSelection(Memo->CaretPosToStringPos(Memo->SelStart), Memo->CaretPosToStringPos(Memo->SelLast)));
    return;
  }
  bool Handled = true;
  if (Key < 8) {
    Handled = false;
  } else if (Key == 46 && ExactShift(KShift, {ssShift}) && !Client->Selection.IsEmpty()) {
    // This is the cut shortcut and needs a selection. With none, the same keys fall to the next
    // branch and delete one character.
    Handled = ShortCut_InputClient(Key, KShift);
  } else if (Key == 8 || Key == 46) {
    if (Client->Selection.IsEmpty()) {
      // With nothing selected, the selection is first stretched to the neighbouring position, or
      // over a word with Alt, and then replaced by nothing. Using the Move methods removes a
      // surrogate pair or a paragraph break whole. At either end of the text To equals C and the
      // selection stays empty.
      const TPoint C = Memo->StringPosToCaretPos(Client->Selection.Caret);
      TPoint To = C;
      const bool Alt = KShift.Has(ssAlt);
      if (Key == 46)
        Alt ? MoveBlockRight(C, To, Q) : MoveRight(C, To);
      else
        Alt ? MoveBlockLeft(C, To, Q) : MoveLeft(C, To);
      Memo->MoveCaretTo(Memo->CaretPosToStringPos(To), true);
    }
    Client->ReplaceSelectedText(String());
  } else if (Key == 9) {
    if (!Memo->WantTabs)
      Handled = false;
    else if (KShift.Bits == 0)
      Client->ReplaceSelectedText(u"    ");
  } else if (Key == 13) {
    if (KShift.Bits == 0) {
      // Read before the replacement changes the selection. The break takes one string position
      // although two characters are passed, so a selection starting at 5 leaves the caret at 6.
      const int32_t L = Client->Selection.GetLeft();
      Client->ReplaceSelectedText(u"\r\n");
      Client->SetSelection(TextSelection(L + 1, L + 1));
    }
  } else if (Key == 45 || Key == 65 || Key == 67 || Key == 86 || Key == 88 || Key == 89 || Key == 90) {
    Handled = ShortCut_InputClient(Key, KShift);
  } else {
    Handled = false;
  }
  // Keys not used above are offered to the client, and its answer decides whether the event counts
  // as handled.
  if (!Handled) Handled = Client->TranslateKeyboard(Key, Data->Shift);
  Data->Handled = Handled;
}

bool TFrameMemoCaret::ShortCut_InputClient(int32_t Key, TShiftState Shift) {
  TTextMemoInputClient* Client = Memo->InputClient;
  if (Key < 45 || !Client) return false;
  const bool Ctrl = ExactShift(Shift, {ssCtrl});
  const bool ShiftOnly = ExactShift(Shift, {ssShift});
  auto Copy = [this] {
    if (CLIPBOARD) CLIPBOARD->SetText(Memo->GetSelectedText());
  };
  auto Paste = [this, Client] {
    const String S = CLIPBOARD ? CLIPBOARD->GetAsWideText() : String();
    const int32_t L = Client->Selection.GetLeft();
    Client->ReplaceSelectedText(S);
    // The pasted text's size cannot be used here, since a CR LF pair is two characters but one
    // position; the caret would land too far on.
    const int32_t At = L + MemoPositionsOf(S);
    Client->SetSelection(TextSelection(At, At));
    Memo->CaretPosToScreen(Memo->SelLast);
  };
  auto Step = [this](bool Redo) {
    // Undo and redo need a history that is not locked and a memo that is not read-only. The caret
    // is scrolled into view even when nothing was done.
    const bool Done = Memo->Undo && !Memo->Undo->Locked && !Memo->ReadOnly && Memo->Undo->Undo(Redo);
    Memo->CaretPosToScreen(Memo->SelLast);
    return Done;
  };
  if (Key == 45 && Ctrl) {
    Copy();
    return true;
  }
  if (Key == 45 && ShiftOnly) {
    if (!Memo->ReadOnly) Paste();
    return true;
  }
  if (Key == 46 && ShiftOnly) {
    if (!Memo->ReadOnly) {
      Copy();
      Client->ReplaceSelectedText(String());
      Memo->CaretPosToScreen(Memo->SelLast);
    }
    return true;
  }
  if (Key == 65 && Ctrl) {
    Memo->SelectAll();
    return true;
  }
  if (Key == 67 && Ctrl) {
    Copy();
    return true;
  }
  if (Key == 86 && Ctrl) {
    if (Memo->ReadOnly) return false;
    Paste();
    return true;
  }
  if (Key == 88 && Ctrl) {
    Copy();
    // In a read-only memo the text is still copied but stays in place.
    if (!Memo->ReadOnly) {
      Client->ReplaceSelectedText(String());
      Memo->CaretPosToScreen(Memo->SelLast);
    }
    return true;
  }
  if (Key == 89 && Ctrl) return Step(true);
  if (Key == 90 && Ctrl) return Step(false);
  if (Key == 90 && ExactShift(Shift, {ssCtrl, ssShift})) return Step(true);
  return false;
}

// ---- Mouse --------------------------------------------------------------------------------------

void TFrameMemoCaret::OnMemoMouse(TMouseData* M) {
  if (!M) return;
  switch (M->Action) {
    case mMove: DoMouseMove(M); break;
    case mDown: DoMouseDown(M); break;
    case mUp: DoMouseUp(M); break;
    case mDblClick: DoDoubleClick(M); break;
    case mWheel:
      // The wheel scrolls vertically unless Alt alone is held, which makes it horizontal.
      if (M->Wheel.Delta() != 0) DoWheel(M->Wheel.Delta(), !ExactShift(M->Shift, {ssAlt}));
      break;
  }
}

bool TFrameMemoCaret::DoMouseDown(TMouseData* M) {
  const TPoint WP = Memo->ClientToAbsolute(M->Pos.X, M->Pos.Y);
  // Keeps the memo alive to the end of the method: changing the selection or opening the menu can
  // run handlers of the program, and Memo is used after them.
  TRef<TFrameControl> Self = HoldControl(Memo);
  if (M->Button == 1) {
    const uint32_t Now = ToolkitTime();
    // DoDoubleClick zeroes ClickCount and notes the time and point. A press at that point soon
    // after, say 300 ms later, is therefore a third click and selects everything. A press
    // elsewhere only counts up and goes on to place the caret.
    if (Now - LastClickTime < MEMO_MULTI_CLICK_MS) {
      if (ClickCount != 0) {
        DoDoubleClick(M);
      } else if (WP == LastClickPoint) {
        Memo->SelectAll();
        LastClickTime = Now;
        ++ClickCount;
        return true;
      } else {
        LastClickTime = Now;
        ++ClickCount;
      }
    }
    TPoint P;
    int32_t L = 0;
    if (Memo->LineAtMouse(WP, L)) {
      int32_t X = 0;
      bool AtLineEnd = false;
      if (!Memo->Lines[size_t(L)]->GetCharAtMouseEx(WP, X, AtLineEnd)) return false;
      P = {X, L};
    } else if (AbsoluteToClient(Memo->Content, WP).Y >= 0 && Memo->GetCount() > 0) {
      P = {Memo->Lines.back()->GetCount(), Memo->GetCount() - 1};
    }
    // With Shift the selection's start stays fixed and only its caret end goes to the point
    // clicked.
    const bool Extend = ExactShift(M->Shift, {ssShift});
    if (Memo->InputClient) {
      const int32_t S = Memo->CaretPosToStringPos(P);
      Memo->InputClient->SetSelection(
          TextSelection(Extend ? Memo->CaretPosToStringPos(Memo->SelStart) : S, S));
    } else {
      Memo->SetSelected(Extend ? Memo->SelStart : P, P);
    }
  } else if (M->Button == 4) {
    // The caret and the selection are not touched before the menu opens, so its commands find the
    // selection as it was.
    DoPopupMenu(M);
  }
  if (!Memo->Focused) Memo->SetFocus();
  return true;
}

bool TFrameMemoCaret::DoMouseMove(TMouseData* M) {
  // Only a drag that began with button 1 selects; it stretches the selection from SelStart to the
  // position under the mouse.
  if (!M->Captured || M->CaptureButton != 1) return false;
  const TPoint WP = Memo->ClientToAbsolute(M->Pos.X, M->Pos.Y);
  int32_t L = 0;
  Memo->LineAtMouse(WP, L);
  if (L < 0 || L >= Memo->GetCount()) return false;
  int32_t X = 0;
  if (!Memo->Lines[size_t(L)]->GetCharAtMouse(WP, X)) return false;
  const TTextSelection Sel =
      TextSelection(Memo->CaretPosToStringPos(Memo->SelStart), Memo->CaretPosToStringPos({X, L}));
  if (Memo->InputClient)
    Memo->InputClient->SetSelection(Sel);
  else
    Memo->SetSelected(Memo->SelStart, {X, L});
  return true;
}

bool TFrameMemoCaret::DoMouseUp(TMouseData*) { return true; }

bool TFrameMemoCaret::DoDoubleClick(TMouseData* M) {
  const TPoint WP = Memo->ClientToAbsolute(M->Pos.X, M->Pos.Y);
  // Noted before the text is looked at, so DoMouseDown can recognise a third click even when no
  // run is found here.
  LastClickTime = ToolkitTime();
  ClickCount = 0;
  LastClickPoint = WP;
  int32_t L = 0;
  Memo->LineAtMouse(WP, L);
  if (L < 0 || L >= Memo->GetCount()) return false;
  TFrameMultiline* Line = Memo->Lines[size_t(L)];
  int32_t X = 0;
  bool AtLineEnd = false;
  Line->GetCharAtMouseEx(WP, X, AtLineEnd);
  int32_t R = 0;
  if (!Line->FindRun(X, R)) return false;
  const TMemoRun& Run = Line->Runs[size_t(R)];
  // Turns the run's characters into caret positions: a run with Start 5 and Length 3 covers
  // characters 5 to 7 and lies between X = 4 and X = 7.
  const TPoint A{Run.Start - 1, L}, B{Run.Start + Run.Length - 1, L};
  if (Memo->InputClient)
    Memo->InputClient->SetSelection(TextSelection(Memo->CaretPosToStringPos(A), Memo->CaretPosToStringPos(B)));
  else
    Memo->SetSelected(A, B);
  return true;
}

bool TFrameMemoCaret::DoWheel(int32_t Delta, bool Vertical) {
  TFrameScrollBox* Box = Memo->ScrollBox;
  const TScrollParams& Params = Vertical ? Box->VParams : Box->HParams;
  // One wheel event scrolls by LargeChange whatever the size of Delta; only its sign counts.
  const int32_t Step = Delta < 0 ? -Params.LargeChange : Params.LargeChange;
  TFramePanel* CP = Box->ContentPanel;
  TPoint O = CP->GetOrigin();
  if (Vertical)
    O.Y = std::clamp(O.Y + Step, std::min(Box->ViewPanel->Height - CP->Height, 0), 0);
  else
    O.X = std::clamp(O.X + Step, std::min(Box->ViewPanel->Width - CP->Width, 0), 0);
  CP->SetOrigin(O.X, O.Y);
  return true;
}
