/*
 * Implements a one-line text editor as a control: TextStore holds and measures the text, while
 * SelCaret and SelAnchor describe the selection as character positions. Typing, deleting, pasting
 * and SetText all end in InDel, which asks the undo store first, changes the text, collapses the
 * selection and then reports the change. Anything that moves the caret or alters widths must be
 * followed by UpdateCaret, which recomputes scrolling, restarts the blink, informs the input
 * method and repaints. Focus drives the rest: gaining it registers the input client, starts the
 * blink pulses and selects the whole text, and losing it undoes the first two.
 */
#include "toolkit/editors/FrameEditText.h"

#include <algorithm>

#include "base/UnicodeData.h"
#include "graphics/text/TextElement.h"
#include "platform/forms/Clipbrd.h"
#include "platform/forms/DrawSurface.h"
#include "platform/formservices/FormServices.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/EditInputClient.h"
#include "toolkit/editors/EditTextUndo.h"
#include "toolkit/editors/TextStore.h"

int32_t CARETBLINKTIME = 500;
int32_t DELTASCROLLEDIT = 64;
int32_t REPEATDELAY = 500;
int32_t REPEATSPEED = 100;

namespace {

// Platform key codes the edit handles.
enum : uint16_t {
  EditKeyBack = 8,
  EditKeyInsert = 45,
  EditKeyDelete = 46,
  EditKeyMenu = 93,
  EditKeyA = 65,
  EditKeyC = 67,
  EditKeyV = 86,
  EditKeyY = 89,
  EditKeyZ = 90
};

TShiftState EditKeyShift(TShiftState S) { return GetKeyboardShift(S); }

// Answers an all-zero rectangle when A and B do not meet, so callers need only test IsRectEmpty
// and never depend on what IntersectRect leaves in R.
TRect EditClipRect(const TRect& A, const TRect& B) {
  TRect R{};
  if (!IntersectRect(R, A, B)) return TRect{};
  return R;
}

TFColorA EditOpaque(const TFColor& C) { return {C.B, C.G, C.R, 255}; }

}  // namespace

// One menu serves every edit and is built by the static initializer on the first call. Treat it as
// a template: ShowContextMenu copies it before enabling items, since the enabled state belongs to
// a single edit.
TMenuDesc* EditContextMenu() {
  static TMenuDesc* Menu = [] {
    auto* M = new TMenuDesc(u"EditContextMenu");
    M->AddItemValue(u"Undo", EDITMENU_UNDO);
    M->AddItemValue(u"Redo", EDITMENU_REDO);
    M->AddDiv();
    M->AddItemValue(u"Cut", EDITMENU_CUT);
    M->AddItemValue(u"Copy", EDITMENU_COPY);
    M->AddItemValue(u"Paste", EDITMENU_PASTE);
    M->AddItemValue(u"Delete", EDITMENU_DELETE);
    M->AddDiv();
    M->AddItemValue(u"Select All", EDITMENU_SELECTALL);
    KeepForProcessLife(M);
    return M;
  }();
  return Menu;
}

// In the ASCII range only digits and letters are left as word characters, so the underscore (95)
// is a delimiter and "foo_bar" counts as two words.
bool IsEditWordDelimiter(char16_t C) {
  if (C >= 256) return false;
  if (C <= 47 || (C >= 58 && C <= 64) || (C >= 91 && C <= 96) || (C >= 123 && C <= 127)) return true;
  if (C < 128) return false;
  const uint8_t Cat = WideCharsInfo[C].Category;
  return Cat != UC_Letter && Cat != UC_Number && Cat != UC_Mark;
}

// Works in two passes, back over delimiters and then back over the word. In "ab, cd", position 6
// gives 4, and position 4 skips the blank and the comma and gives 0. An out-of-range Pos is
// clamped, and 0 stays 0.
int32_t PrevWordStart(const String& Text, int32_t Pos) {
  int32_t I = std::clamp(Pos, 0, int32_t(Text.size()));
  while (I > 0 && IsEditWordDelimiter(Text[size_t(I - 1)])) --I;
  while (I > 0 && !IsEditWordDelimiter(Text[size_t(I - 1)])) --I;
  return I;
}

// The last loop also passes the delimiters behind the word, so the result is where the next word
// begins. In "ab, cd", position 0 gives 4; position 2, on the comma, skips to 4, passes "cd" and
// gives 6, the end.
int32_t NextWordStart(const String& Text, int32_t Pos) {
  const int32_t N = int32_t(Text.size());
  int32_t I = std::clamp(Pos, 0, N);
  while (I < N && IsEditWordDelimiter(Text[size_t(I)])) ++I;
  while (I < N && !IsEditWordDelimiter(Text[size_t(I)])) ++I;
  while (I < N && IsEditWordDelimiter(Text[size_t(I)])) ++I;
  return I;
}

TFrameEditText* AllocFrameEditText(TDrawFrame* Frame, const String& Name) {
  auto* E = new TFrameEditText(Frame);
  E->SetName(Name);
  return E;
}

TFrameEditText::TFrameEditText(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  TextStore = new TTextStore(Frame, GetControlFont());
  Baseline = TextStore->FontSize.Ascent;
  if (TControlStyles* S = GetControlStyles()) {
    BkColor = S->TxtFone;
  }
  // Zero alpha makes DoPaint skip the background fill, yet the colour parts stay meaningful: the
  // caret is drawn in their inverse.
  BkColor.A = 0;
  TabStop = true;
  InputClient = new TEditInputClient(this);
}

// The order matters. The client must be withdrawn while InputClient is still set, because
// SetInputClientActive does nothing without it, and its Owner is cleared before the release so
// that a client still referenced elsewhere does not point back here. Each pointer becomes null
// before its object is freed, which the null tests in the other methods rely on.
void TFrameEditText::Dispose() {
  AnimateCount = 0;
  SetInputClientActive(false);
  if (InputClient) {
    InputClient->Owner = nullptr;
    TRefObject::Free(std::exchange(InputClient, nullptr));
  }
  TRefObject::Free(std::exchange(TextStore, nullptr));
  TRefObject::Free(std::exchange(Undo, nullptr));
  TFrameControl::Dispose();
}

// Answers a reference to a shared empty string when there is no text store, so callers may take
// the size or a substring at any time during teardown.
const String& TFrameEditText::GetText() const {
  static const String Empty;
  return TextStore ? TextStore->Text : Empty;
}

void TFrameEditText::Repaint() {
  if (Frame) Frame->Refresh();
}

// ---- Text and selection -----------------------------------------------------------------

void TFrameEditText::SetText(const String& S) {
  ScrollX = 0;
  // The caret update below is needed even though InDel does one, because InDel returns early when
  // the undo store refuses the change, and the reset ScrollX would then not be shown.
  InDelEx(0, int32_t(GetText().size()), S);
  UpdateCaret();
}

// The undo store is asked before the text changes, while the old text and selection are still in
// place; if it answers false, nothing is changed and no event is sent. The length given to
// TextStore is negative when the anchor lies before the caret. Hold is there because change
// handlers may release this edit.
void TFrameEditText::InDel(const String& S) {
  if (!TextStore) return;
  TRef<TFrameControl> Hold = HoldControl(this);
  // A masked edit keeps no text in its undo store.
  if (!PassChar && !GetUndo()->InDel(S)) return;
  const int32_t P = TextStore->InDel(SelCaret, SelAnchor - SelCaret, S);
  SelCaret = SelAnchor = P;
  if (InputClient) InputClient->TTextInputClient::SetSelection(TextSelection(P, P));
  UpdateCaret();
  DoChange(nullptr);
}

String TFrameEditText::InDelEx(int32_t Start, int32_t Len, const String& S) {
  SetSelInt(Start, Start + Len, true);
  // Read before InDel, which collapses the selection and takes the text away.
  const String Taken = GetSelText();
  InDel(S);
  return Taken;
}

// Does not scroll or repaint, so callers follow it with UpdateCaret or with InDel. The undo store
// hears of the new selection before the fields change. The qualified SetSelection call runs the
// base class version even if TEditInputClient overrides it.
bool TFrameEditText::SetSelInt(int32_t Caret, int32_t Anchor, bool Notify) {
  const int32_t N = int32_t(GetText().size());
  Caret = std::clamp(Caret, 0, N);
  Anchor = std::clamp(Anchor, 0, N);
  if (Caret == SelCaret && Anchor == SelAnchor) return false;
  if (Undo) Undo->SetSel(Caret, Anchor);
  SelCaret = Caret;
  SelAnchor = Anchor;
  if (Notify && InputClient) InputClient->TTextInputClient::SetSelection(TextSelection(Anchor, Caret));
  return true;
}

void TFrameEditText::SetSel(int32_t Caret, int32_t Anchor) {
  const bool Changed = SetSelInt(Caret, Anchor, true);
  UpdateCaret();
  if (Changed) DoChange(nullptr);
}

// Puts the caret at the end and the anchor at 0, so a long text is shown scrolled to its end.
void TFrameEditText::SelectAll() { SetSel(int32_t(GetText().size()), 0); }

void TFrameEditText::SetSelLen(int32_t Pos, int32_t Len) {
  SetSelInt(Pos, Pos + Len, true);
  UpdateCaret();
}

// Len is measured from the new caret position, so the anchor stays where it was: with the anchor
// at 2 and Pos 5, SetSelLen gets 5 and -3 and sets the anchor to 2 again.
void TFrameEditText::MoveSel(TShiftState Shift, int32_t Pos) {
  const int32_t P = std::clamp(Pos, 0, int32_t(GetText().size()));
  if (Shift.Has(ssShift))
    SetSelLen(P, SelAnchor - P);
  else
    SetSelLen(P, 0);
}

String TFrameEditText::GetSelText() const {
  const int32_t L = std::min(SelAnchor, SelCaret), R = std::max(SelAnchor, SelCaret);
  return GetText().substr(size_t(L), size_t(R - L));
}

String TFrameEditText::GetClipboardText() const { return PassChar ? String() : GetSelText(); }

void TFrameEditText::SetPassChar(char16_t C) {
  if (C < 32) C = 0;
  if (C == PassChar) return;
  PassChar = C;
  if (TextStore) TextStore->SetPassChar(C);
  // What was recorded before masking would keep the hidden text.
  if (C) TRefObject::Free(std::exchange(Undo, nullptr));
  UpdateCaret();
}

void TFrameEditText::SetBkColor(const TFColorA& C) {
  if (C == BkColor) return;
  BkColor = C;
  Repaint();
}

TEditTextUndo* TFrameEditText::GetUndo() {
  // The new object is not assigned here; the code relies on the TStdUndo constructor to install
  // itself in Undo.
  if (!Undo) new TStdUndo(this);
  return Undo;
}

void TFrameEditText::SetUndo(TEditTextUndo* U) { TRefObject::Free(ReplaceUndo(U)); }

TEditTextUndo* TFrameEditText::ReplaceUndo(TEditTextUndo* U) {
  // Installing the store already in use must answer null, or SetUndo would free the store that
  // stays installed.
  if (U == Undo) return nullptr;
  TEditTextUndo* Old = std::exchange(Undo, U);
  if (U) U->Edit = this;
  return Old;
}

// ---- Layout and caret ----------------------------------------------------------------------

TRect TFrameEditText::GetPaintRect() {
  const int32_t C = IScale(1.0);
  // The odd pixel goes to the right: a caret width of 3 gives -1 to Width + 2. Without the margin,
  // a caret centred on the first or last position would be cut in half.
  return {-(C / 2), 0, Width + C - C / 2, Height};
}

// Shares out the room the text leaves free. With a paint width of 101 and a text width of 60,
// right alignment gives 40 and centring gives 20; text that is too wide gives 0. Mouse hits,
// painting and the input method position must all use this same offset.
int32_t TFrameEditText::GetAlignOffs() {
  if (Align == hta_Left || ScrollX != 0 || !TextStore) return 0;
  const TRect P = GetPaintRect();
  const int32_t A = std::max((P.Right - P.Left) - TextStore->GetWidth() - 1, 0);
  return Align == hta_Right ? A : A / 2;
}

int32_t TFrameEditText::GetCharAtPos(int32_t X, int32_t Y) {
  (void)Y;
  if (!TextStore) return 0;
  // Turns the control's coordinate into one within the unscrolled text, undoing the shift that
  // DoPaint applies.
  const int32_t XX = ScrollX + X - GetAlignOffs();
  const int32_t N = int32_t(GetText().size());
  int32_t I = 0;
  for (;; ++I) {
    if (I > N) break;
    const int32_t D = TextStore->GetCaretPos(I + 1) - XX;
    if (D >= 0) {
      if (D >= XX - TextStore->GetCaretPos(I)) --I;
      break;
    }
  }
  return std::clamp(I, 0, N);
}

// Without focus, scrolling and caret position are left as they are and only the caret is switched
// off.
void TFrameEditText::UpdateCaret() {
  if (!TextStore) return;
  if (Focused) {
    const int32_t X = std::max(TextStore->GetCaretPos(SelCaret + 1), 0);
    int32_t V = Width - 1;
    // A control without usable width is treated as immensely wide, so the text counts as fitting
    // and no scrolling takes place.
    if (V < 1) V = 134217727;
    const int32_t M = TextStore->GetWidth() - V;
    if (M >= 1) {
      // M is the furthest useful scroll. After text was deleted or the box widened, the old offset
      // may exceed it and leave a gap at the right.
      ScrollX = std::min(ScrollX, M);
      // At least 1 so that the loops below make progress, and at most the visible width so that a
      // step cannot jump past the caret. With V = 100, a text width of 300 and the caret at 150,
      // ScrollX goes from 0 to 64 and CaretX becomes 86.
      const int32_t Step = std::max(std::min(DELTASCROLLEDIT, V), 1);
      while (std::min(M, X) < ScrollX) ScrollX = std::max(ScrollX - Step, 0);
      while (std::min(M, X - V) > ScrollX) ScrollX = std::min(M, ScrollX + Step);
    } else {
      ScrollX = 0;
    }
    CaretX = X - ScrollX;
    // Restarting the blink period keeps the caret visible right after each move or keystroke.
    BlinkStart = ToolkitTime();
    CaretOn = true;
  } else {
    CaretOn = false;
  }
  // InputParams.Active still holds the previous state here, so losing focus sends one last update
  // with Active false, and an edit that stays unfocused sends nothing.
  if (TFormServices* S = FindFormServices(this); S && (Focused || InputParams.Active)) {
    InputParams.Active = Focused;
    if (Focused) {
      InputParams.Pos = ClientToAbsolute(CaretX + GetAlignOffs(), 0);
      InputParams.CaretHeight = TextStore->FontSize.Ascent > 0 ? TextStore->FontSize.Ascent : Height;
    }
    S->SetInputParams(InputParams);
  }
  Repaint();
}

void TFrameEditText::DoRefresh(TPaintRgn& Rgn) { Rgn.AddRect(GetPaintRect()); }

// Paints in layers: the text in its own colours, then the selection and the caret as filled
// rectangles, each with the whole text drawn again but clipped to that rectangle. Characters
// partly covered thus change colour exactly at the edge. The store's own colours are put back
// after each layer.
void TFrameEditText::DoPaint(TDrawSurface* Surface) {
  if (!TextStore) return;
  const TRect Paint = GetPaintRect();
  if (BkColor.A != 0) Surface->FillRect({0, 0, Width, Height}, BkColor);
  int32_t H = TextStore->FontSize.Ascent;
  if (H <= 0) H = Height;
  const int32_t Offs = GetAlignOffs();
  const TPoint Origin{Offs - ScrollX, 0};
  const TFontColors Own = GetControlFont().Colors;
  TextStore->SetColors(Own);
  TextStore->Draw(Surface, Origin, Paint);
  TControlStyles* Styles = GetControlStyles();
  if (Focused && !IsSelEmpty() && Styles) {
    const int32_t P0 = TextStore->GetCaretPos(SelAnchor + 1), P1 = TextStore->GetCaretPos(SelCaret + 1);
    const TRect Sel = EditClipRect({Origin.X + std::min(P0, P1), 0, Origin.X + std::max(P0, P1), H}, Paint);
    if (!IsRectEmpty(Sel)) {
      TFontColors C = Styles->SelFont.Colors;
      C.BkTransparent = false;
      Surface->FillRect(Sel, EditOpaque(C.BkColor));
      TextStore->SetColors(C);
      TextStore->Draw(Surface, Origin, Sel);
      TextStore->SetColors(Own);
    }
  }
  if (Focused && CaretOn) {
    const int32_t W = IScaleX(1);
    // CaretX already has ScrollX taken off by UpdateCaret, so only the alignment offset is added,
    // whereas Origin has to subtract the scroll itself.
    const int32_t X = Offs + CaretX - W / 2;
    const TRect Caret = EditClipRect({X, 0, X + W, H}, Paint);
    if (!IsRectEmpty(Caret)) {
      const TFColorA Inv{uint8_t(255 - BkColor.B), uint8_t(255 - BkColor.G), uint8_t(255 - BkColor.R), 255};
      Surface->FillRect(Caret, Inv);
      TextStore->SetColors(FontColors(BkColor.Color(), Inv.Color(), false));
      TextStore->Draw(Surface, Origin, Caret);
      TextStore->SetColors(Own);
    }
  }
}

// ---- Blinking ------------------------------------------------------------------------------

void TFrameEditText::StartAnimate() {
  // A pulse is requested only when none is pending. While DoAnimate runs, InAnimate is above 0 and
  // DoAnimate asks for the next pulse itself at its end, so a second request would double the
  // chain.
  if (AnimateCount == 0 && InAnimate == 0) AnimatePulse(this);
  ++AnimateCount;
}

void TFrameEditText::StopAnimate() {
  if (AnimateCount > 0) --AnimateCount;
}

void TFrameEditText::DoAnimate() {
  TFrameControl::DoAnimate();
  if (AnimateCount <= 0) return;
  ++InAnimate;
  // The state follows from the elapsed time instead of being toggled, so late pulses do no harm.
  // With 500 ms, 700 ms after the start is off and 1200 ms, 200 into the next period, is on.
  // Unsigned subtraction keeps this right when the clock wraps.
  const bool On = CARETBLINKTIME <= 0 ||
                  int64_t(uint32_t(ToolkitTime() - BlinkStart) % uint32_t(2 * CARETBLINKTIME)) < CARETBLINKTIME;
  if (On != CaretOn) {
    CaretOn = On;
    Repaint();
  }
  --InAnimate;
  // Once StopAnimate has brought the count to 0, no further pulse is requested and the chain ends.
  if (AnimateCount >= 1) AnimatePulse(this);
}

// ---- Focus ---------------------------------------------------------------------------------

void TFrameEditText::SetInputClientActive(bool B) {
  TFormServices* S = FindFormServices(this);
  if (!S || !InputClient) return;
  if (B)
    S->SetInputClient(InputClient);
  else if (S->GetInputCllient() == InputClient)
    S->SetInputClient(nullptr);
}

void TFrameEditText::DoFocusChange() {
  TFrameControl::DoFocusChange();
  SetInputClientActive(Focused);
  // Repeated notifications with the same focus state stop here. Otherwise StartAnimate would count
  // up without a matching StopAnimate, and SelectAll would discard the user's selection.
  if (Focused == FocusSeen) return;
  FocusSeen = Focused;
  if (Focused) {
    StartAnimate();
    SelectAll();
  } else {
    StopAnimate();
  }
  UpdateCaret();
}

// ---- Mouse ---------------------------------------------------------------------------------

int32_t TFrameEditText::DoMouseHitTest(TMouseData* M) {
  if (M->Action == mWheel && !Focused) return 0;
  return TFrameControl::DoMouseHitTest(M);
}

void TFrameEditText::DoMouse(TMouseData* M) {
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameControl::DoMouse(M);
  if (!GetEnabled() || RefCount() <= 0) return;
  const TShiftState Keys = M->GetKShift();
  switch (M->Action) {
    case mMove:
      // Dragging extends the selection by acting as if Shift were held, so the anchor stays where
      // the button went down.
      if (M->Captured && M->CaptureHit == 1 && !DragSuppressed) MoveSel({ssShift}, GetCharAtPos(M->Pos.X, M->Pos.Y));
      break;
    case mDown:
      if (!Focused) {
        if (M->Button == 1 && !Keys.Has(ssShift) && !Keys.Has(ssCtrl)) {
          SetSelLen(GetCharAtPos(M->Pos.X, M->Pos.Y), 0);
          // Taking focus selects the whole text in DoFocusChange. Until the button is released,
          // moves are ignored, so a slight movement during this first click does not shrink that
          // selection.
          DragSuppressed = true;
        }
        SetFocus();
      } else if (M->Button == 1) {
        MoveSel(Keys, GetCharAtPos(M->Pos.X, M->Pos.Y));
      }
      break;
    case mUp:
      if (M->Captured && M->CaptureButton == M->Button) {
        DragSuppressed = false;
        if (M->Button == 4) ShowContextMenu(M->AbsPos);
      }
      break;
    case mDblClick:
      if (M->Button == 1) {
        // The word's start must be set first, as the second call measures from the new caret. In
        // "ab, cd" with the caret at 1, this goes to 0 and then extends to 4, so the delimiters
        // after the word are selected too.
        SetSelLen(GetPrevWordStart(SelCaret), 0);
        MoveSel({ssShift}, GetNextWordStart(SelCaret));
      }
      break;
    default: break;
  }
  M->Result = 3;
}

// ---- Keys ----------------------------------------------------------------------------------

void TFrameEditText::CopyToClipboard() {
  if (CLIPBOARD && !IsSelEmpty()) CLIPBOARD->SetText(GetClipboardText());
}

void TFrameEditText::PasteFromClipboard() {
  if (!CLIPBOARD) return;
  // One line: the breaks of pasted text are dropped, never taken into a
  // name or value that a file stores on one line.
  String Text = CLIPBOARD->GetAsWideText();
  // Only the two break characters go: "a", CR, LF, "b" becomes "ab", while a tab stays in the
  // text.
  std::erase_if(Text, [](char16_t C) { return C == u'\r' || C == u'\n'; });
  InDel(Text);
}

// The caller has already ruled out ReadOnly. It answers true even when nothing could be deleted,
// for example Backspace at position 0, so the key counts as handled.
bool TFrameEditText::HandleDeleteKey(TKeyboardData* D) {
  const bool Back = D->Key == EditKeyBack;
  const TShiftState S = EditKeyShift(D->Shift);
  if (S.Has(ssAlt)) {
    if (S.Has(ssShift)) return true;
    if (IsSelEmpty()) {
      if (Back)
        InDelEx(SelCaret, GetPrevWordStart(SelCaret) - SelCaret, String());
      else
        InDelEx(SelCaret, GetNextWordStart(SelCaret) - SelCaret, String());
    } else if (!Back) {
      InDel(String());
    }
    return true;
  }
  if (IsSelEmpty()) {
    // With nothing selected, Shift+Delete acts like Backspace.
    if (Back || S.Has(ssShift)) {
      if (SelCaret > 0) {
        // Widening by one to the left first lets the undo store join a run
        // of Backspaces into one step.
        SetSelInt(SelCaret, SelCaret - 1, true);
        InDel(String());
      }
    } else if (SelCaret < int32_t(GetText().size())) {
      InDelEx(SelCaret, 1, String());
    }
    return true;
  }
  // Deleting a selection leaves the clipboard alone; Cut is the command
  // that copies.
  InDel(String());
  return true;
}

// Left at 0 and Right at the end step outside the text, and MoveSel clamps them. Without Shift, a
// selection is dropped and the move counts from the caret: with anchor 2 and caret 5, Left goes to
// 4. Keys that are no sideways move answer false and stay available to others.
bool TFrameEditText::HandleCaretKey(TKeyboardData* D) {
  const TCaretMove Move = Key2CaretMove(D->Key, D->Shift);
  const int32_t N = int32_t(GetText().size());
  int32_t To = 0;
  switch (Move) {
    case cm_Left: To = SelCaret - 1; break;
    case cm_Right: To = SelCaret + 1; break;
    case cm_PrevWord: To = GetPrevWordStart(SelCaret); break;
    case cm_NextWord: To = GetNextWordStart(SelCaret); break;
    case cm_LineBegin:
    case cm_TextBegin: To = 0; break;
    case cm_LineEnd:
    case cm_TextEnd: To = N; break;
    default: return false;
  }
  MoveSel(D->Shift, To);
  return true;
}

// Commands are acted on at key down and characters are inserted at key press. Key down tries the
// fixed shortcuts first, then caret movement, and offers what remains to the input client. Handled
// stays false when a shortcut finds nothing to do, such as undo with no store.
void TFrameEditText::DoKeyboard(TKeyboardData* D) {
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameControl::DoKeyboard(D);
  if (D->Handled || RefCount() <= 0) return;
  const TShiftState S = EditKeyShift(D->Shift);
  const uint16_t K = D->Key;
  if (D->Action == kUp) {
    if (K == EditKeyBack && S == TShiftState{ssAlt}) D->Handled = true;
    return;
  }
  if (D->Action == kPress) {
    if (S == TShiftState{ssAlt}) {
      D->Handled = true;
      if (K == EditKeyBack && Undo) Undo->Undo(false);
      return;
    }
    if (K == EditKeyBack && S == TShiftState{ssCtrl}) {
      D->Handled = true;
      if (!ReadOnly && IsSelEmpty() && SelCaret > 0) InDelEx(SelCaret - 1, 1, String());
      return;
    }
    // Codes below 32 are not inserted, which keeps out the character 8 that accompanies a
    // Backspace already dealt with at key down.
    if (!ReadOnly && K >= 32) {
      InDel(String(1, char16_t(K)));
      D->Handled = true;
    }
    return;
  }
  // Key down.
  if (K == EditKeyMenu) {
    if (Focused) D->Handled = ShowContextMenu(ClientToAbsolute(Width / 2, Height / 2));
    return;
  }
  if ((K == EditKeyBack || K == EditKeyDelete) && !ReadOnly) {
    D->Handled = HandleDeleteKey(D);
    return;
  }
  if (K == EditKeyA && S == TShiftState{ssCtrl}) {
    SelectAll();
    D->Handled = true;
    return;
  }
  if (K == EditKeyZ && S.Has(ssCtrl) && !S.Has(ssAlt) && !S.Has(ssCmd)) {
    D->Handled = Undo && Undo->Undo(S.Has(ssShift));
    return;
  }
  if (K == EditKeyY && S == TShiftState{ssCtrl}) {
    D->Handled = Undo && Undo->Undo(true);
    return;
  }
  if (CLIPBOARD) {
    if ((K == EditKeyC || K == EditKeyInsert) && S == TShiftState{ssCtrl}) {
      CopyToClipboard();
      D->Handled = true;
      return;
    }
    if (((K == EditKeyV && S == TShiftState{ssCtrl}) || (K == EditKeyInsert && S == TShiftState{ssShift})) &&
        !ReadOnly) {
      PasteFromClipboard();
      D->Handled = true;
      return;
    }
  }
  if (HandleCaretKey(D)) {
    D->Handled = true;
    return;
  }
  if (InputClient && InputClient->TranslateKeyboard(K, D->Shift)) D->Handled = true;
}

// ---- Context menu --------------------------------------------------------------------------

bool TFrameEditText::ShowContextMenu(const TPoint& ScreenPoint) {
  TFormServices* Services = FindFormServices(this);
  if (!Services) return false;
  TMenuDesc* Source = EditContextMenu();
  auto* M = new TMenuDesc(Source->GetCaption());
  // The item states are set on a copy, so the shared menu is never altered.
  M->Assign(Source);
  const int32_t N = int32_t(GetText().size());
  for (int32_t I = 0; I < M->GetCount(); ++I) {
    const int32_t V = M->GetItem(I).Value;
    bool On = false;
    switch (V) {
      case 0: On = true; break;
      case EDITMENU_UNDO: On = Undo && Undo->CanUndo(false); break;
      case EDITMENU_REDO: On = Undo && Undo->CanUndo(true); break;
      case EDITMENU_CUT:
      case EDITMENU_COPY:
      case EDITMENU_DELETE: On = !IsSelEmpty(); break;
      case EDITMENU_PASTE: On = CLIPBOARD && !CLIPBOARD->GetAsWideText().empty(); break;
      // Disabled when everything is already selected, which includes an empty text, where both
      // ends and N are 0.
      case EDITMENU_SELECTALL: On = std::min(SelAnchor, SelCaret) != 0 || std::max(SelAnchor, SelCaret) != N; break;
      default: On = false; break;
    }
    M->SetEnabled(On, I);
  }
  // The choice comes back through EventProc as EDIT_MENU_EVENT with this menu as sender, and from
  // there reaches RunMenuItem.
  M->AddCallback(this, true, EDIT_MENU_EVENT);
  return Services->TrackPopupMenu(M, ScreenPoint.X, ScreenPoint.Y, true);
}

void TFrameEditText::RunMenuItem(int32_t Value) {
  switch (Value) {
    case EDITMENU_UNDO:
    case EDITMENU_REDO:
      if (Undo) Undo->Undo(Value == EDITMENU_REDO);
      break;
    case EDITMENU_CUT:
      if (!IsSelEmpty()) {
        // Copying must come first, since InDel removes the very text it reads.
        CopyToClipboard();
        InDel(String());
      }
      break;
    case EDITMENU_COPY: CopyToClipboard(); break;
    case EDITMENU_PASTE: PasteFromClipboard(); break;
    case EDITMENU_DELETE: InDel(String()); break;
    case EDITMENU_SELECTALL: SelectAll(); break;
    default: break;
  }
}

void TFrameEditText::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == EDIT_MENU_EVENT)
    if (auto* M = dynamic_cast<TMenuDesc*>(Sender)) {
      TRef<TFrameControl> Hold = HoldControl(this);
      RunMenuItem(M->GetItemValue());
    }
  TFrameControl::EventProc(Sender, EventID, Data);
}

// ---- Sizes and fonts -----------------------------------------------------------------------

void TFrameEditText::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  W = std::max(W, 4);
}

void TFrameEditText::DoAfterSetSize() {
  // A new width changes how far the text may scroll, and a new height changes where the context
  // menu opens from the keyboard but not the caret's place.
  UpdateCaret();
  TFrameControl::DoAfterSetSize();
}

int32_t TFrameEditText::GetRequiredWidth() { return Frame && TextStore ? TextStore->GetWidth() : Width; }

int32_t TFrameEditText::GetRequiredHeight(int32_t W) {
  (void)W;
  return Frame && TextStore ? TextStore->FontSize.Height : 0;
}

void TFrameEditText::DoParentFontChange(bool& Propagate) {
  TFrameControl::DoParentFontChange(Propagate);
  if (!TextStore) return;
  // Character widths change with the font, so the store must have it before UpdateCaret measures
  // the caret position and scroll again.
  TextStore->SetFont(GetControlFont());
  Baseline = TextStore->FontSize.Ascent;
  UpdateCaret();
}
