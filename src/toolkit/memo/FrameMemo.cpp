/*
 * Multi-line text editor that keeps its text as a list of paragraph controls in Lines, with the
 * breaks between them implied. Typing, menu edits and AddText go through InDel, which replaces the
 * selection, tells Undo and calls DoChange; that lays the paragraphs out again, or just marks the
 * change while a BeginUpdate batch is open. A caret position is X characters into paragraph Y,
 * both from 0; a string position is one flat number, used with the input client. SelStart is the
 * anchor and SelLast the caret, so either may come first. The paragraphs' own SetSelected takes a
 * start from 1 and a length.
 */
#include "toolkit/memo/FrameMemo.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/List.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "toolkit/editors/FrameEditText.h"
#include "ini/TextBuffer.h"
#include "platform/forms/Clipbrd.h"
#include "platform/forms/InputTypes.h"
#include "platform/formservices/FormServices.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameBorder.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/FrameScrollBox.h"
#include "toolkit/memo/FrameMemoCaret.h"
#include "toolkit/memo/FrameMultiline.h"
#include "toolkit/memo/MemoTextCache.h"
#include "toolkit/memo/MemoUndo.h"
#include "toolkit/memo/TextMemoInputClient.h"

// Read in the constructor, so a change affects memos made afterwards.
bool USEINPUTCLIENT = true;
int32_t CURSORW = 1;

namespace {

// Frees the default menu when the process ends.
bool PosAfter(const TPoint& A, const TPoint& B) { return A.Y > B.Y || (A.Y == B.Y && B.X < A.X); }

// UTF-8 of a paragraph: a surrogate pair is one four-byte character; a lone
// surrogate becomes U+FFFD.
void AppendMemoUTF8(std::string& Out, const String& S) {
  // Encodes one code point. U+20AC takes the three-byte branch and gives E2 82 AC.
  auto Put = [&Out](uint32_t C) {
    if (C < 0x80) {
      Out += char(C);
    } else if (C < 0x800) {
      Out += char(0xC0 | (C >> 6));
      Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      Out += char(0xE0 | (C >> 12));
      Out += char(0x80 | ((C >> 6) & 0x3F));
      Out += char(0x80 | (C & 0x3F));
    } else {
      Out += char(0xF0 | (C >> 18));
      Out += char(0x80 | ((C >> 12) & 0x3F));
      Out += char(0x80 | ((C >> 6) & 0x3F));
      Out += char(0x80 | (C & 0x3F));
    }
  };
  for (size_t I = 0; I < S.size(); ++I) {
    const uint32_t C = S[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
      Put(0x10000 + ((C - 0xD800) << 10) + (uint32_t(S[I + 1]) - 0xDC00));
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      Put(0xFFFD);
    } else {
      Put(C);
    }
  }
}

constexpr int32_t MEMO_CURSOR_IBEAM = 3;
constexpr int32_t MEMO_KEY_MENU = 93;

}  // namespace

TMenuDesc* DefMemoPopupMenu() { return EditContextMenu(); }

// Finds the end of the line that starts at I, which counts from 1, looking at no more than Count
// characters. It returns the length without the break and puts the break's length in K, 0 if there
// is none. In "ab\r\ncd" from 1 it returns 2 with K = 2, so the caller goes on at 1 + 2 + 2 = 5.
// Either order of \r and \n makes one break, but two equal characters make two.
int32_t DoScanLine(const String& S, int32_t I, int32_t Count, int32_t& K) {
  const int32_t End = std::min<int32_t>(int32_t(S.size()), I - 1 + Count);
  for (int32_t J = I - 1; J < End; ++J) {
    const char16_t C = S[size_t(J)];
    if (C != u'\r' && C != u'\n') continue;
    const char16_t Other = C == u'\r' ? u'\n' : u'\r';
    K = J + 1 < End && S[size_t(J + 1)] == Other ? 2 : 1;
    return J - (I - 1);
  }
  K = 0;
  return End - (I - 1);
}

TFrameMemo* AllocFrameMemo(TDrawFrame* AFrame, const String& AName) {
  auto* M = new TFrameMemo(AFrame);
  M->SetName(AName);
  return M;
}

TFrameMemo::TFrameMemo(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  TControlStyles* Styles = GetControlStyles();
  // Set directly, because SetFont needs TextCache, which is made further down.
  if (Styles) Font = Styles->TxtFont;
  SetTabStop(true);
  ScrollBox = AllocFrameScrollBox(AddFrame(), String());
  Content = new TTrasparent(ScrollBox->AddFrame());
  // The view panel's size sets the wrap width, so the memo listens to it and lays the text out
  // again in EventProc.
  ScrollBox->ViewPanel->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  ScrollBox->ContentPanel->SetColor(CLA_TRANSPARENT);
  Border = new TFrameBorder(AddFrame());
  Border->SetBorderStyle(TBorderStyle::bs_Lowered);
  Border->SetBorderSides(15);
  Border->SetBorderWidth(1);
  CaretCtrl = new TFrameMemoCaret(this);
  CaretCtrl->SetVisible(Focused);
  Undo = new TMemoUndo(this);
  TextCache = new TMemoTextCache;
  // Has to follow the creation of ScrollBox, since the colour is kept in its view panel.
  if (Styles) SetColor(Styles->TxtFone);
  if (USEINPUTCLIENT) GetTags()->Add(new TTextMemoInputClient(this));
}

void TFrameMemo::Dispose() {
  // The input client is switched off and loses its pointer to the memo first, so it can't call
  // into a memo that is being taken apart.
  SetInputClientActive(false);
  if (InputClient) InputClient->Memo = nullptr;
  // This drops just the pointers; the paragraphs were made in frames under Content. With Closing
  // set, GetMemoLine and InsertNewLine make no new ones and DoAlignText does nothing during the
  // teardown.
  Lines.clear();
  Closing = true;
  TRefObject::Free(Undo);
  Undo = nullptr;
  TFrameControl::Dispose();
  // Freed after the base class has run, because the paragraphs hold a pointer to this cache.
  TRefObject::Free(TextCache);
  TextCache = nullptr;
}

// ---- Appearance --------------------------------------------------------------------------

void TFrameMemo::SetColor(const TFColorA& C) { ScrollBox->ViewPanel->SetColor(C); }
TFColorA TFrameMemo::GetColor() const { return ScrollBox->ViewPanel->Color; }

void TFrameMemo::SetFont(const TFontParams& F) {
  Font = F;
  TextCache->Clear();
  for (TFrameMultiline* L : Lines) L->SetFont(F);
  // DoChange scrolls to the caret after the layout, when the new line heights are known. The flag
  // outlasts an open batch, so the scroll then happens at its end.
  CaretScrollPending = true;
  DoChange(nullptr);
  PerformEvent(MEMO_EVENT_FONT, nullptr);
}

void TFrameMemo::SetWordWrap(bool B) {
  if (B == WordWrap) return;
  WordWrap = B;
  for (TFrameMultiline* L : Lines) L->SetWordWrap(B);
}

void TFrameMemo::SetHAlign(THAlign A) {
  if (A == HAlign) return;
  for (TFrameMultiline* L : Lines) L->SetHAlign(A);
  HAlign = A;
}

void TFrameMemo::SetSpaces(const TPoint& P) {
  Spaces = P;
  DoAlignText();
}

void TFrameMemo::SetBorder(int32_t W) { Border->SetBorderWidth(W); }
int32_t TFrameMemo::GetBorder() const { return Border->BorderWidth; }

int32_t TFrameMemo::ScaledSpace(int32_t V) {
  TControlStyles* S = GetControlStyles();
  // Fractions are cut towards zero: 3 at a scale of 1.5 gives 4. Without styles the value stays as
  // it is.
  return int32_t(std::trunc(V * (S ? S->ScaleX : 1.0)));
}

// ---- Text ---------------------------------------------------------------------------------

TFrameMultiline* TFrameMemo::GetMemoLine(int32_t Index) {
  // An empty memo gets its first paragraph on demand. This is why editing methods call
  // GetMemoLine(0) before they index Lines.
  if (Lines.empty() && !Closing) InsertNewLine(0);
  return Index >= 0 && Index < GetCount() ? Lines[size_t(Index)] : nullptr;
}

String TFrameMemo::GetLines(int32_t Index) {
  TFrameMultiline* L = GetMemoLine(Index);
  return L ? L->Text : String();
}

void TFrameMemo::SetLines(int32_t Index, const String& S) {
  TFrameMultiline* L = GetMemoLine(Index);
  // An index outside the list adds a paragraph at the end, and Index is moved to it so that the
  // caret lands there.
  if (!L) {
    L = InsertNewLine(GetCount());
    Index = GetCount() - 1;
  }
  // Selecting the whole paragraph makes the InDel below replace its text instead of adding to it.
  L->SetSelected(1, L->GetCount());
  L->InDel(S);
  // The history's positions may now lie elsewhere: it starts anew.
  if (Undo) Undo->Clear();
  SetSelected({int32_t(S.size()), Index}, {int32_t(S.size()), Index});
  DoChange(nullptr);
}

String TFrameMemo::GetText() const {
  String R;
  // Breaks go between paragraphs, not after the last. They take two characters here but one in
  // string positions, so offsets into this result don't match those of CaretPosToStringPos.
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) R += u"\r\n";
    R += Lines[I]->Text;
  }
  return R;
}

String TFrameMemo::GetRangeText(const TPoint& From, const TPoint& To) const {
  TPoint A = From, B = To;
  // The ends may come in either order. With "abc" and "de", the range from (2, 0) to (1, 1) gives
  // "c", a break and "d".
  if (PosAfter(A, B)) std::swap(A, B);
  String R;
  for (int32_t Y = std::max(A.Y, 0); Y <= B.Y && Y < GetCount(); ++Y) {
    const String& T = Lines[size_t(Y)]->Text;
    const int32_t S = Y == A.Y ? std::clamp(A.X, 0, int32_t(T.size())) : 0;
    // S as the lower bound keeps the length from going negative when both ends lie in one
    // paragraph.
    const int32_t E = Y == B.Y ? std::clamp(B.X, S, int32_t(T.size())) : int32_t(T.size());
    if (Y > A.Y) R += u"\r\n";
    R.append(T, size_t(S), size_t(E - S));
  }
  return R;
}

String TFrameMemo::GetSelectedText() const { return GetRangeText(SelStart, SelLast); }

TFrameMultiline* TFrameMemo::InsertNewLine(int32_t Index) {
  // Index may equal GetCount(), which appends. Callers must expect null for other indexes out of
  // range or while closing.
  if (Index < 0 || Index > GetCount() || Closing) return nullptr;
  auto* L = new TFrameMultiline(Content->AddFrame());
  // The shared cache is attached before the font and layout settings. No change is announced here:
  // callers do that once the text is in place.
  L->TextCache = TextCache;
  L->SetFont(Font);
  L->SetHAlign(HAlign);
  L->SetWordWrap(WordWrap);
  Lines.insert(Lines.begin() + Index, L);
  return L;
}

String TFrameMemo::InDel(const String& S) {
  GetMemoLine(0);
  TPoint A = SelStart, B = SelLast;
  if (PosAfter(A, B)) std::swap(A, B);
  // Undo is told before the text changes, while the selection still marks what will be replaced;
  // AfterInDel closes the step once the caret has its new place.
  if (Undo) Undo->InDel(S);
  String Removed;
  if (!(A == B)) Removed = DoDeleteText(A, B);
  const int32_t N = S.empty() ? 0 : DoInsertText(A, S);
  // The caret goes behind the inserted text. Putting "x\r\ny" at (1, 0) in "abc" leaves "ax" and
  // "ybc"; DoInsertText returns 3, counting the break as one, so Q is 1 + 3 = 4 and the caret is
  // (1, 1).
  const int32_t Q = CaretPosToStringPos(A) + N;
  const TPoint P = StringPosToCaretPos(Q);
  if (InputClient) SetClientSelection(Q, Q);
  // The client may already have moved the selection. The single setters are used because
  // SetSelected would also report this move to Undo as a selection of its own.
  if (!(SelStart == P) || !(SelLast == P)) {
    SetSelStart(P);
    SetSelLast(P);
  }
  if (Undo) Undo->AfterInDel();
  DoChange(nullptr);
  return Removed;
}

String TFrameMemo::DoDeleteText(const TPoint& A, const TPoint& B) {
  // A must not come after B; InDel sorts them first.
  if (Lines.empty() || A.Y < 0 || B.Y >= GetCount()) return String();
  TFrameMultiline* First = Lines[size_t(A.Y)];
  if (A.Y == B.Y) {
    First->SetSelected(A.X + 1, B.X - A.X);
    return First->InDel(String());
  }
  TFrameMultiline* LastLine = Lines[size_t(B.Y)];
  // Head is the part of the last paragraph that goes, Tail the part that joins the first. For
  // "abc", "de", "fgh" from (1, 0) to (2, 2), Head is "fg" and Tail "h": "ah" stays and
  // "bc\rde\rfg" is returned. The single \r is a full break to DoScanLine, so the text splits the
  // same way if it is inserted again.
  const String Head = LastLine->Text.substr(0, size_t(std::min<int32_t>(B.X, LastLine->GetCount())));
  const String Tail = LastLine->Text.substr(Head.size());
  First->SetSelected(A.X + 1, First->GetCount() - A.X);
  String Removed = First->InDel(Tail);
  for (int32_t Y = A.Y + 1; Y < B.Y; ++Y) {
    Removed += u'\r';
    Removed += Lines[size_t(Y)]->Text;
    Lines[size_t(Y)]->Free();
  }
  LastLine->Free();
  // Removes paragraphs A.Y + 1 up to and including B.Y, the ones freed above.
  Lines.erase(Lines.begin() + A.Y + 1, Lines.begin() + B.Y + 1);
  Removed += u'\r';
  Removed += Head;
  return Removed;
}

int32_t TFrameMemo::DoInsertText(const TPoint& P, const String& S) {
  int32_t I = 1, Y = P.Y, X = P.X, Count = 0;
  const int32_t Len = int32_t(S.size());
  while (I <= Len && Y < GetCount()) {
    int32_t K = 0;
    // One pass handles one line of S: it goes in at X, and if a break follows, the rest of the
    // paragraph is cut off and becomes a new paragraph below. The next line is then inserted at
    // the start of that one.
    const int32_t L = DoScanLine(S, I, Len - I + 1, K);
    TFrameMultiline* Line = Lines[size_t(Y)];
    X = std::clamp(X, 0, Line->GetCount());
    Line->SetSelected(X + 1, 0);
    Line->InDel(S.substr(size_t(I - 1), size_t(L)));
    if (K > 0) {
      Line->SetSelected(X + L + 1, Line->GetCount() - (X + L));
      const String Rest = Line->InDel(String());
      TFrameMultiline* Next = InsertNewLine(Y + 1);
      Next->SetSelected(1, 0);
      Next->InDel(Rest);
      ++Count;
    }
    ++Y;
    X = 0;
    Count += L;
    I += L + K;
  }
  // Counts a break as one whatever its length in S, to match string positions.
  return Count;
}

bool TFrameMemo::InsertString(int32_t Index, const String& S) {
  if (Index < 0 || Index > GetCount()) return false;
  const TPoint OldStart = SelStart, OldLast = SelLast;
  // The batch joins the change from InDel or from the DoChange below into one, sent by EndUpdate.
  BeginUpdate();
  if (Lines.empty()) {
    InDel(S);
  } else {
    TFrameMultiline* L = InsertNewLine(Index);
    L->SetSelected(1, 0);
    L->InDel(S);
  }
  // Positions in the history no longer match the paragraphs.
  if (Undo) Undo->Clear();
  DoChange(nullptr);
  // The caret should stay with its text, so ends at or below the new paragraph move down by one:
  // after an insert at 1, a caret in paragraph 1 is in paragraph 2. Ends above Index keep their
  // place.
  if (Index <= OldStart.Y || Index <= OldLast.Y) {
    TPoint A = OldStart, B = OldLast;
    if (A.Y >= Index) ++A.Y;
    if (B.Y >= Index) ++B.Y;
    if (InputClient)
      SetClientSelection(CaretPosToStringPos(A), CaretPosToStringPos(B));
    else
      SetSelected(A, B);
  }
  EndUpdate();
  return true;
}

bool TFrameMemo::AddText(const String& S) {
  GetMemoLine(0);
  const int32_t Last = GetCount() - 1;
  // The caret is moved to the very end first, since InDel writes at the selection and would
  // otherwise replace it.
  SetCaretPos({Lines[size_t(Last)]->GetCount(), Last});
  InDel(S);
  CaretPosToScreen(SelLast);
  return true;
}

bool TFrameMemo::AddNewLine(const String& S) {
  // The new paragraph is empty and last, so AddText fills exactly this one.
  InsertNewLine(GetCount());
  return AddText(S);
}

void TFrameMemo::Clear() {
  // InDel with an empty text deletes what is selected, so everything is selected first.
  SelectAll();
  InDel(String());
}

// ---- Selection -----------------------------------------------------------------------------

TPoint TFrameMemo::ClampPos(const TPoint& P) {
  TPoint R;
  // Y is fixed first because the limit of X is the length of that paragraph. In an empty memo the
  // result is (0, 0).
  R.Y = std::clamp(P.Y, 0, std::max(GetCount() - 1, 0));
  const int32_t Len = R.Y < GetCount() ? Lines[size_t(R.Y)]->GetCount() : 0;
  R.X = std::clamp(P.X, 0, Len);
  return R;
}

void TFrameMemo::SetSelStart(const TPoint& P) {
  SelStart = ClampPos(P);
  AfterSelectionChanged();
}

void TFrameMemo::SetSelLast(const TPoint& P) {
  SelLast = ClampPos(P);
  AfterSelectionChanged();
  if (Focused) PerformEvent(MEMO_EVENT_CARET, nullptr);
}

void TFrameMemo::SetSelected(const TPoint& Start, const TPoint& Caret) {
  // The setters run even for an unchanged selection, which reapplies the highlight to the
  // paragraphs; DoFocusChange uses this. Undo and the input client hear of real changes only.
  const bool Same = Start == SelStart && Caret == SelLast;
  SetSelStart(Start);
  SetSelLast(Caret);
  if (Same) return;
  if (Undo) Undo->SetSelected(SelStart, SelLast);
  if (InputClient) SetClientSelection(CaretPosToStringPos(SelStart), CaretPosToStringPos(SelLast));
}

void TFrameMemo::SetClientSelection(int32_t Start, int32_t Caret) {
  if (InputClient) InputClient->SetSelection(TextSelection(Start, Caret));
}

void TFrameMemo::AfterSelectionChanged() {
  TPoint A = SelStart, B = SelLast;
  if (PosAfter(A, B)) std::swap(A, B);
  for (int32_t Y = 0; Y < GetCount(); ++Y) {
    TFrameMultiline* L = Lines[size_t(Y)];
    if (Y < A.Y || Y > B.Y) {
      // The test spares untouched paragraphs a needless call.
      if (L->SelStart != 1 || L->SelLast != 1) L->SetSelected(1, 0);
      continue;
    }
    const int32_t AX = Y == A.Y ? A.X : 0;
    if (Y == B.Y)
      L->SetSelected(AX + 1, B.X - AX);
    else
      L->SetSelected(AX + 1, L->GetCount() - AX + 1);
  }
}

bool TFrameMemo::GotoBegining() {
  SetSelected({0, 0}, {0, 0});
  return true;
}

void TFrameMemo::SelectAll() {
  GetMemoLine(0);
  if (InputClient) {
    SetClientSelection(0, GetTextLength());
    return;
  }
  const int32_t Last = std::max(GetCount() - 1, 0);
  SetSelected({0, 0}, {Lines[size_t(Last)]->GetCount(), Last});
}

void TFrameMemo::MoveCaretTo(int32_t S, bool Extend) {
  const TPoint P = StringPosToCaretPos(S);
  // A plain move brings the anchor along; with Extend it stays and the selection grows or shrinks
  // from there.
  if (!Extend) SetSelStart(P);
  if (InputClient)
    SetClientSelection(CaretPosToStringPos(SelStart), CaretPosToStringPos(P));
  else
    SetSelected(SelStart, P);
}

int32_t TFrameMemo::ShiftCaret(bool Right, bool Word) {
  // With an input client its caret is the starting point. The result is a string position; the
  // caret itself doesn't move here.
  const TPoint C = InputClient ? StringPosToCaretPos(InputClient->Selection.Caret) : SelLast;
  TPoint P = C, Q;
  if (Right)
    Word ? CaretCtrl->MoveBlockRight(C, P, Q) : CaretCtrl->MoveRight(C, P);
  else
    Word ? CaretCtrl->MoveBlockLeft(C, P, Q) : CaretCtrl->MoveLeft(C, P);
  return CaretPosToStringPos(P);
}

int32_t TFrameMemo::CaretPosToStringPos(const TPoint& P) const {
  int32_t S = 0;
  // A paragraph takes its length plus one for the break. With "ab" and "cde", (1, 1) is 3 + 1 = 4.
  for (int32_t Y = 0; Y < P.Y && Y < GetCount(); ++Y) S += Lines[size_t(Y)]->GetCount() + 1;
  if (P.Y >= 0 && P.Y < GetCount()) S += std::clamp(P.X, 0, Lines[size_t(P.Y)]->GetCount() + 1);
  return S;
}

TPoint TFrameMemo::StringPosToCaretPos(int32_t S) const {
  if (S < 0) return {0, 0};
  for (int32_t Y = 0; Y < GetCount(); ++Y) {
    const int32_t Len = Lines[size_t(Y)]->GetCount();
    // Takes off whole paragraphs until S falls inside one. With "ab" and "cde", 2 is the end of
    // the first, (2, 0), and 3 is already the start of the second, (0, 1).
    if (S > Len + 1) {
      S -= Len + 1;
      continue;
    }
    if (S == Len + 1 && Y + 1 < GetCount()) return {0, Y + 1};
    return {std::min(Len, S), Y};
  }
  return {0, 0};
}

int32_t TFrameMemo::GetTextLength() const {
  if (Lines.empty()) return 0;
  // Starts with the number of breaks, one fewer than the paragraphs.
  int32_t N = GetCount() - 1;
  for (TFrameMultiline* L : Lines) N += L->GetCount();
  return N;
}

bool TFrameMemo::IsBackSel(const TPoint& A, const TPoint& B) const {
  // True if B is one step before A. Crossing a break is also one step: from the start of a
  // paragraph to the end of the one above.
  if (A.Y == B.Y) return B.X + 1 == A.X;
  return B.Y == A.Y - 1 && A.X == 0 && B.Y >= 0 && B.Y < GetCount() && B.X == Lines[size_t(B.Y)]->GetCount();
}

bool TFrameMemo::IsDelSel(const TPoint& A, const TPoint& B) const {
  // The mirror case: B is one step after A, or at the start of the next paragraph when A is at the
  // end of its own.
  if (A.Y == B.Y) return B.X == A.X + 1;
  return B.Y == A.Y + 1 && B.X == 0 && A.Y >= 0 && A.Y < GetCount() && A.X == Lines[size_t(A.Y)]->GetCount();
}

bool TFrameMemo::LineAtMouse(const TPoint& WindowPoint, int32_t& Index) {
  const TPoint P = AbsoluteToClient(Content, WindowPoint);
  Index = 0;
  if (P.Y < 0) return false;
  int32_t Bottom = 0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    // Adds up heights from the top: with heights 20 and 30, y = 25 is below 50 but not below 20,
    // so Index is 1. True is returned just for a point level with a paragraph.
    Bottom += Lines[size_t(I)]->Height;
    if (P.Y < Bottom) {
      Index = I;
      return true;
    }
  }
  Index = P.Y == Bottom ? GetCount() : GetCount() - 1;
  return false;
}

void TFrameMemo::CaretPosToScreen(const TPoint& P) {
  if (P.Y < 0 || P.Y >= GetCount()) return;
  TFrameMultiline* L = Lines[size_t(P.Y)];
  const TRect R = L->CharRect(P.X + 1);
  const TPoint TL = L->ClientToAbsolute(R.Left, R.Top);
  ScrollRectIntoView(ScrollBox, {TL.X, TL.Y, TL.X + R.Right - R.Left, TL.Y + R.Bottom - R.Top}, Spaces);
}

void TFrameMemo::ScrollRectIntoView(TFrameScrollBox* Box, const TRect& R, const TPoint& M) {
  if (!Box) return;
  TFramePanel* CP = Box->ContentPanel;
  TFramePanel* VP = Box->ViewPanel;
  // The rectangle and the visible area are both brought into the content panel's coordinates,
  // where they can be compared directly.
  const TPoint RT = AbsoluteToClient(CP, R.TopLeft());
  const TRect RC{RT.X, RT.Y, RT.X + R.Right - R.Left, RT.Y + R.Bottom - R.Top};
  const TPoint VT = AbsoluteToClient(CP, VP->ClientToAbsolute(0, 0));
  const TRect V{VT.X, VT.Y, VT.X + VP->Width, VT.Y + VP->Height};
  if (RC.Left >= V.Left && RC.Top >= V.Top && RC.Right <= V.Right && RC.Bottom <= V.Bottom) return;
  const TPoint O = CP->GetOrigin();
  int32_t Ox = O.X, Oy = O.Y;
  const int32_t VW = V.Right - V.Left, VH = V.Bottom - V.Top;
  // The origin is the negative scroll offset. With a view 100 high, a rectangle from 150 to 170
  // and M.Y = 2, Oy is 100 - 170 - 4 = -74, which shows 74 to 174. The test for the top comes
  // later and wins when the rectangle is out on both sides; left and right work alike.
  if (RC.Bottom > V.Bottom) Oy = VH - RC.Bottom - 2 * M.Y;
  if (RC.Top < V.Top) Oy = M.Y - RC.Top;
  if (RC.Right > V.Right) Ox = VW - RC.Right - 2 * M.X;
  if (RC.Left < V.Left) Ox = M.X - RC.Left;
  const int32_t Dw = CP->Width - VP->Width, Dh = CP->Height - VP->Height;
  if (Ox == -M.X) Ox = 0;
  if (Oy == -2 * M.Y) Oy = 0;
  if (Ox + Dw - 1 == M.X) Ox = -Dw;
  // An origin closer to the start than the margin snaps to 0, which shows the margin too.
  if (Ox > -M.X) Ox = 0;
  if (Oy > -M.Y) Oy = 0;
  // Content smaller than the view stays at 0, and so does a direction without a scroll bar.
  if (Dw < 0) Ox = 0;
  if (Dh < 0) Oy = 0;
  if (!HasScrollBar(Box->ScrollBars, orHorizontal)) Ox = 0;
  if (!HasScrollBar(Box->ScrollBars, orVertical)) Oy = 0;
  CP->SetOrigin(Ox, Oy);
}

// ---- Batching and layout -------------------------------------------------------------------

void TFrameMemo::BeginUpdate() {
  // The size of UpdateCount is the nesting depth and its sign tells whether a change is waiting:
  // positive is a clean batch, negative a changed one. Nested calls must move it away from zero on
  // its own side.
  if (UpdateCount >= 0)
    ++UpdateCount;
  else
    --UpdateCount;
}

void TFrameMemo::EndUpdate() {
  if (UpdateCount == 0) return;
  const bool Changed = UpdateCount < 0;
  // Moves one level towards zero. Two levels with a change run -2, -1, 0, and DoChange sends the
  // joined change at 0. The sign is kept in between, so an inner EndUpdate doesn't lose it.
  UpdateCount += Changed ? 1 : -1;
  if (Changed) {
    if (UpdateCount == 0)
      DoChange(nullptr);
    else
      UpdateCount = -std::abs(UpdateCount);
  }
}

void TFrameMemo::DoChange(TRefObject* Sender) {
  // Inside a batch the first change flips the sign and later ones return at once.
  if (UpdateCount > 0) {
    UpdateCount = -UpdateCount;
    return;
  }
  if (UpdateCount < 0) return;
  DoAlignText();
  if (CaretScrollPending) {
    CaretPosToScreen(SelLast);
    CaretScrollPending = false;
  }
  TFrameControl::DoChange(Sender);
}

bool TFrameMemo::GetUndoLock() const { return Undo && Undo->Locked; }
void TFrameMemo::SetUndoLock(bool B) {
  if (Undo) Undo->Locked = B;
}

void TFrameMemo::DoAlignText() {
  // Sizing the panels below can raise the size event that leads back here through EventProc;
  // Aligning stops that round.
  if (Aligning || Closing) return;
  Aligning = true;
  ++AlignCount;
  const int32_t SX = ScaledSpace(Spaces.X), SY = ScaledSpace(Spaces.Y);
  // The wrap width is the view less both margins: a view of 200 with a scaled margin of 4 leaves
  // 192.
  const int32_t W = ScrollBox->ViewPanel->Width - 2 * SX;
  Content->SetOrigin(SX, SY);
  int32_t SW = 0, SH = 0;
  for (TFrameMultiline* L : Lines) {
    L->SetOrigin(0, SH);
    // The height is known only after Format, so SH, the top of the next paragraph, is advanced
    // after it.
    L->Format(WordWrap ? W : int32_t(0x80000001));
    SW = std::max(SW, L->Width);
    SH += L->Height;
  }
  Content->SetSize(SW, SH);
  TFramePanel* CP = ScrollBox->ContentPanel;
  CP->SetSize(SW + 2 * SX, SH + 2 * SY);
  // The memo grows with its text: the view takes the content's full height, the vertical scroll
  // returns to 0 and the border is added on both sides.
  if (AutoHeight) {
    ScrollBox->ViewPanel->SetSize(CP->Width, CP->Height);
    CP->SetOrigin(CP->GetOrigin().X, 0);
    SetSize(Width, CP->Height + 2 * GetBorder());
  }
  if (!Lines.empty()) ScrollBox->SetVParams({Lines[0]->GetLineHeight(), ScrollBox->VParams.LargeChange});
  Aligning = false;
  // The caret is placed last, since its position depends on the finished layout.
  CaretCtrl->DoAfterCaretChange();
}

void TFrameMemo::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  Border->SetSize(Width, Height);
  ScrollBox->SetSize(Width, Height);
}

int32_t TFrameMemo::GetRequiredHeight(int32_t W) {
  if (!AutoHeight) return TFrameControl::GetRequiredHeight(W);
  const int32_t SX = ScaledSpace(Spaces.X), SY = ScaledSpace(Spaces.Y);
  int32_t H = 2 * SY;
  for (TFrameMultiline* L : Lines) H += L->GetRequiredHeight(W - 2 * SX);
  return H;
}

// ---- Files ----------------------------------------------------------------------------------

void TFrameMemo::ResetUndo() {
  // A new history replaces the old one but takes over its lock.
  const bool Lock = GetUndoLock();
  TRefObject::Free(Undo);
  Undo = new TMemoUndo(this);
  Undo->Locked = Lock;
}

void TFrameMemo::LoadText(const String& Text) {
  GetMemoLine(0);
  const int32_t Len = int32_t(Text.size());
  int32_t I = 1, Y = 0, K = 0;
  while (I <= Len) {
    const int32_t L = DoScanLine(Text, I, Len - I + 1, K);
    // The first line goes into the existing paragraph and the others are appended, so the memo
    // should hold a single paragraph beforehand. The text bypasses the memo's InDel and so its
    // history.
    TFrameMultiline* Line = Y == 0 ? Lines[0] : InsertNewLine(GetCount());
    Line->SetSelected(1, Line->GetCount());
    Line->InDel(Text.substr(size_t(I - 1), size_t(L)));
    ++Y;
    I += L + K;
  }
  // A text that ends with a break has an empty last paragraph: "a\n" gives "a" and "". K starts at
  // 0, so an empty text adds none.
  if (K > 0) InsertNewLine(GetCount());
}

bool TFrameMemo::LoadFromStream(TStream* Stream, uint32_t CodePage) {
  TByteArray Data;
  // Read before the memo is touched. After a read error the old text is still cleared, and the
  // result is false.
  const bool Ok = ReadTextData(Data, Stream, CodePage) != rtr_ReadError;
  BeginUpdate();
  const bool Lock = GetUndoLock();
  // The history is locked while the text is exchanged and then replaced, so Undo can't lead back
  // to the former text.
  SetUndoLock(true);
  try {
    Clear();
    if (Ok) {
      LoadText(UTF8ToWideStringB(Data, 0, int32_t(Data.size())));
      SetCaretPos({0, 0});
    }
  } catch (...) {
    ResetUndo();
    SetUndoLock(Lock);
    EndUpdate();
    throw;
  }
  ResetUndo();
  // Must come after ResetUndo, which copies the lock set for loading into the new history.
  SetUndoLock(Lock);
  EndUpdate();
  return Ok;
}

bool TFrameMemo::LoadFromFile(const String& Name, uint32_t CodePage) {
  TStream* S = ReadFile(Name);
  if (!S) {
    LoadFromStream(nullptr, CodePage);
    return false;
  }
  bool Ok = false;
  try {
    Ok = LoadFromStream(S, CodePage);
  } catch (...) {
    S->Free();
    throw;
  }
  S->Free();
  return Ok;
}

bool TFrameMemo::SaveToStream(TStream* Stream, bool WithBOM) {
  if (!Stream) return false;
  std::string Bytes;
  if (WithBOM) Bytes = "\xEF\xBB\xBF";
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) Bytes += "\r\n";
    AppendMemoUTF8(Bytes, Lines[I]->Text);
  }
  // An empty memo without a BOM writes nothing and still counts as saved.
  if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  return true;
}

bool TFrameMemo::SaveToFile(const String& Name, bool WithBOM) {
  // The old file stays whole until the new text is complete.
  const String Temp = Name + u".saving";
  TStream* S = WriteFile(Temp, true);
  if (!S) return false;
  try {
    SaveToStream(S, WithBOM);
  } catch (...) {
    S->Free();
    // An error while deleting is swallowed so that the caller gets the one that stopped the save.
    try {
      FileDelete(Temp);
    } catch (...) {
    }
    throw;
  }
  // The stream is released before the rename takes over its file.
  S->Free();
  if (RenameFile(Temp, Name)) return true;
  // The failed rename is reported by the result; an error from this clean-up must not replace it.
  try {
    FileDelete(Temp);
  } catch (...) {
  }
  return false;
}

// ---- Input, focus, menus ---------------------------------------------------------------------

void TFrameMemo::DoKeyboard(TKeyboardData* Data) {
  // The hold keeps the memo alive to the end of the call, as its members are used after the base
  // handler has run.
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::DoKeyboard(Data);
  // Codes below 32, such as 13 for Enter, are not typed as text. A key the base handler has dealt
  // with is left alone.
  if (Data->Handled || Data->Action != kPress || Data->Key < 32 || ReadOnly) return;
  InDel(String(1, char16_t(Data->Key)));
  Data->Handled = true;
}

void TFrameMemo::DoKeyboardAfter(TKeyboardData* Data) {
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::DoKeyboardAfter(Data);
  if (Data->Handled || !InputClient) return;
  if (Data->Key == MEMO_KEY_MENU && Data->Action == kDown) {
    // The menu opens at the lower left corner of the caret, given in window coordinates.
    const TPoint P = CaretCtrl->ClientToAbsolute(0, CaretCtrl->Height);
    DoPopupMenu(P);
    Data->Handled = true;
  }
}

void TFrameMemo::DoMouse(TMouseData* M) {
  if (!GetEnabled()) return;
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::DoMouse(M);
  // Set after the base handler, so this cursor replaces whatever that one chose.
  M->Result = MEMO_CURSOR_IBEAM;
  if (M->Action == mUp && M->Button == 4 && M->Captured) DoPopupMenu(ClientToAbsolute(M->Pos.X, M->Pos.Y));
}

int32_t TFrameMemo::DoMouseHitTest(TMouseData* M) {
  // Without the focus the memo reports no hit for the wheel and so doesn't take it.
  if (M->Action == mWheel && !Focused) return 0;
  return TFrameControl::DoMouseHitTest(M);
}

void TFrameMemo::DoFocusChange() {
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::DoFocusChange();
  CaretCtrl->SetVisible(Focused);
  CaretCtrl->ForceRefresh();
  // The selection is the same, but setting it again reapplies the highlight and, on gaining the
  // focus, raises the caret event.
  SetSelected(SelStart, SelLast);
  SetInputClientActive(Focused);
  Refresh();
}

void TFrameMemo::SetInputClientActive(bool Active) {
  TFormServices* FS = FindFormServices(this);
  if (!FS || !InputClient) return;
  if (Active)
    FS->SetInputClient(InputClient);
  else if (FS->GetInputCllient() == InputClient)
    FS->SetInputClient(nullptr);
}

TMenuDesc* TFrameMemo::GetPopupMenu() { return PopupMenu ? PopupMenu : DefMemoPopupMenu(); }

void TFrameMemo::DoPopupMenu(const TPoint& WindowPoint) {
  TFormServices* FS = FindFormServices(this);
  if (!FS) return;
  // The items are enabled on a copy, because the menu from GetPopupMenu may be the default one
  // that memos share.
  auto* Menu = new TMenuDesc(GetPopupMenu()->GetCaption());
  Menu->Assign(GetPopupMenu());
  // The choice comes back to EventProc under this event, which passes it to DoMenuCommand.
  Menu->AddCallback(this, true, MEMO_EVENT_MENU_CHOICE);
  const bool Empty = SelStart == SelLast;
  const bool NoText = Lines.empty() || (GetCount() == 1 && Lines[0]->GetCount() == 0);
  const bool UndoOff = ReadOnly || !Undo || Undo->Locked;
  const String Clip = CLIPBOARD ? CLIPBOARD->GetAsWideText() : String();
  for (int32_t I = 0; I < Menu->GetCount(); ++I) {
    bool Disabled = false;
    switch (Menu->GetItem(I).Value) {
      case MEMO_MENU_UNDO: Disabled = UndoOff || Undo->Count <= 1; break;
      case MEMO_MENU_REDO: Disabled = UndoOff || Undo->RedoCount == 0; break;
      case MEMO_MENU_CUT: Disabled = ReadOnly || Empty; break;
      case MEMO_MENU_COPY: Disabled = Empty; break;
      case MEMO_MENU_PASTE: Disabled = ReadOnly || Clip.empty(); break;
      case MEMO_MENU_DELETE: Disabled = ReadOnly || Empty; break;
      case MEMO_MENU_SELECT_ALL: Disabled = NoText; break;
      // Here continue goes on with the loop, so items the memo doesn't know keep their own enabled
      // state.
      default: continue;
    }
    Menu->SetEnabled(!Disabled, I);
  }
  FS->TrackPopupMenu(Menu, WindowPoint.X, WindowPoint.Y, true);
}

void TFrameMemo::DoMenuCommand(int32_t Value) {
  const bool Edits = Value == MEMO_MENU_UNDO || Value == MEMO_MENU_REDO || Value == MEMO_MENU_CUT ||
                     Value == MEMO_MENU_PASTE || Value == MEMO_MENU_DELETE;
  // Tested here as well as in the menu, so an editing command that arrives some other way is
  // refused too.
  if (Edits && ReadOnly) return;
  switch (Value) {
    case MEMO_MENU_UNDO:
      if (Undo) Undo->Undo(false);
      break;
    case MEMO_MENU_REDO:
      if (Undo) Undo->Undo(true);
      break;
    case MEMO_MENU_CUT:
      // The selection must be copied before InDel removes it.
      if (CLIPBOARD) CLIPBOARD->SetText(GetSelectedText());
      InDel(String());
      break;
    case MEMO_MENU_COPY:
      if (CLIPBOARD) CLIPBOARD->SetText(GetSelectedText());
      break;
    case MEMO_MENU_PASTE:
      if (CLIPBOARD) InDel(CLIPBOARD->GetAsWideText());
      break;
    case MEMO_MENU_DELETE: InDel(String()); break;
    case MEMO_MENU_SELECT_ALL: SelectAll(); break;
    default: return;
  }
  // Edits bring the caret into view; copying and selecting everything leave the scroll position
  // alone.
  if (Edits) CaretPosToScreen(SelLast);
}

void TFrameMemo::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == MEMO_EVENT_MENU_CHOICE) {
    if (auto* Menu = dynamic_cast<TMenuDesc*>(Sender)) DoMenuCommand(Menu->GetItemValue());
    return;
  }
  // A resize gets here from DoAfterSetSize by way of the scroll box and its view panel. The text
  // is wrapped to the new width first, then the caret is scrolled into view at its new place.
  if (EventID == CTRL_EVENT_AFTER_SIZE && ScrollBox && Sender == ScrollBox->ViewPanel) {
    DoAlignText();
    CaretPosToScreen(SelLast);
  }
}
