/*
 * Turns one paragraph's text into lines on screen and answers where its characters are. A text
 * change runs DoUpdateRuns, which splits the text and measures one element per run, then
 * DoAlignText, which cuts the runs into LineInfo for the current width; a new width needs only the
 * second step. Painting, CharRect and GetCharAtMouseEx read those tables through LineRuns,
 * LinePart and VisualOrder, so what is drawn, the caret and the mouse agree on every x position.
 * Runs, Elements and LineInfo refer to each other by index and must be rebuilt together, in that
 * order.
 */
#include "toolkit/memo/FrameMultiline.h"

#include <algorithm>
#include <utility>

#include "base/UnicodeData.h"
#include "toolkit/memo/MemoTextCache.h"
#include "graphics/text/TextElement.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/core/PaintRgn.h"

TFrameMultiline::TFrameMultiline(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  if (TControlStyles* S = GetControlStyles()) Font = S->TxtFont;
}

TFrameMultiline* AllocFrameMultiline(TDrawFrame* AFrame, const String& AName) {
  auto* M = new TFrameMultiline(AFrame);
  M->SetName(AName);
  return M;
}

void TFrameMultiline::Dispose() {
  // Elements holds plain pointers, so clearing the vector alone would leave the elements unfreed.
  DoElementsDelete(0, RunCount() - 1);
  Elements.clear();
  LineInfo.clear();
  TFrameControl::Dispose();
}

// ---- Text and selection ----------------------------------------------------------------

String TFrameMultiline::InDel(const String& S) {
  // The old length and line starts are taken before the text changes, because RefreshEdit compares
  // them with the new layout.
  const int32_t Len = GetCount();
  // The selection ends may come in either order or lie outside the text. In "hello" with SelStart
  // 2 and SelLast 4, Lo is 2 and Cnt 2, so "el" goes; inserting "a" gives "halo" and SelLast 2 + 1
  // + 1 = 4. An empty selection at 6 appends.
  const int32_t Lo = std::clamp(std::min(SelStart, SelLast), 1, Len + 1);
  const int32_t Cnt = std::clamp(std::abs(SelLast - SelStart), 0, Len + 1 - Lo);
  String Removed = Text.substr(size_t(Lo - 1), size_t(Cnt));
  std::vector<int32_t> OldStarts;
  for (const TMemoLine& L : LineInfo) OldStarts.push_back(L.StartChar);
  Text.erase(size_t(Lo - 1), size_t(Cnt));
  Text.insert(size_t(Lo - 1), S);
  DoUpdateRuns();
  DoAlignText();
  SelLast = SelStart + int32_t(S.size()) + 1;
  RefreshEdit(OldStarts, Len, Lo, Cnt, int32_t(S.size()));
  EditSelectionUnpainted = true;
  return Removed;
}

void TFrameMultiline::RefreshEdit(const std::vector<int32_t>& OldStarts, int32_t OldLength, int32_t At,
                                  int32_t Removed, int32_t Inserted) {
  if (LineCount() == 0 || OldStarts.empty() || !Frame || !Frame->Device || !Frame->IsLaidOut() || !GetVisible()) {
    Refresh();
    return;
  }
  // A line is painted again unless it holds the same characters as the
  // line of its index before: wholly before the edit at the same place, or
  // wholly after it, moved by the edit's length. Typing usually changes the
  // edited line and, when a word moves over a break, the next one or two.
  const int32_t Delta = Inserted - Removed;
  // With old lines starting at 1, 7 and 13 in 15 characters and one character inserted at 8, Delta
  // is 1. The first line ends by 8 and must be unmoved, the second holds the edit and counts as
  // changed, the third must now run from 14 to the new end 17. Everything from the first to the
  // last changed line is repainted as one band.
  const int32_t N = LineCount(), OldN = int32_t(OldStarts.size());
  const int32_t NewEnd = GetCount() + 1, OldEnd = OldLength + 1;
  int32_t First = -1, Last = -1;
  for (int32_t L = 0; L < std::max(N, OldN); ++L) {
    bool Same = L < N && L < OldN;
    if (Same) {
      const int32_t OS = OldStarts[size_t(L)], OE = L + 1 < OldN ? OldStarts[size_t(L + 1)] : OldEnd;
      const int32_t NS = LineInfo[size_t(L)].StartChar, NE = L + 1 < N ? LineInfo[size_t(L + 1)].StartChar : NewEnd;
      if (OE <= At)
        Same = NS == OS && NE == OE;
      else if (OS >= At + Removed)
        Same = NS == OS + Delta && NE == OE + Delta;
      else
        Same = false;
    }
    if (Same) continue;
    if (First < 0) First = L;
    Last = L;
  }
  if (First >= 0) RefreshLines(First, Last, N != OldN);  // a changed count moves the lines below
}

void TFrameMultiline::RefreshLines(int32_t First, int32_t Last, bool ToBottom) {
  if (LineCount() == 0 || !Frame || !Frame->Device || !Frame->ClipRef || !Frame->IsLaidOut() || !GetVisible()) {
    Refresh();
    return;
  }
  const int32_t H = GetLineHeight();
  const TPoint O = Frame->AbsPos;
  // Last may be a line that no longer exists. When three lines of height 16 become two, Last is
  // still 2, so the band reaches at least 48 and the old third line is wiped even if Height has
  // already shrunk.
  const int32_t Bottom = ToBottom ? std::max(Height, std::max(LineCount(), Last + 1) * H) : (Last + 1) * H;
  const TRect Band{O.X, O.Y + First * H, O.X + Width, O.Y + Bottom};
  TRect Visible;
  if (IntersectRect(Visible, Band, Frame->ClipRef->Rect)) Frame->Device->InvalidateRgn({Visible});
}

int32_t TFrameMultiline::LineOfChar(int32_t P) const {
  int32_t L = 0;
  while (L + 1 < LineCount() && LineInfo[size_t(L + 1)].StartChar <= P) ++L;
  return L;
}

void TFrameMultiline::RefreshSelection(int32_t OldStart, int32_t OldLast) {
  const int32_t N = GetCount();
  // Ends past the text show the whole paragraph selected.
  if (OldStart > N + 1 || OldLast > N + 1 || SelStart > N + 1 || SelLast > N + 1) {
    Refresh();
    return;
  }
  // When one end stays put, only the stretch the other end crossed needs painting: going from 3 ..
  // 8 to 3 .. 12 repaints 8 .. 12. When both ends move, the span covering both selections is
  // taken, and an unchanged selection gives A equal to B and paints nothing.
  const bool WasShown = OldStart < OldLast, Shown = SelStart < SelLast;
  int32_t A = 0, B = 0;  // the characters whose look changes: A .. B
  if (!WasShown && !Shown) return;
  if (!WasShown) {
    A = SelStart, B = SelLast;
  } else if (!Shown) {
    A = OldStart, B = OldLast;
  } else if (OldStart == SelStart) {
    A = std::min(OldLast, SelLast), B = std::max(OldLast, SelLast);
  } else if (OldLast == SelLast) {
    A = std::min(OldStart, SelStart), B = std::max(OldStart, SelStart);
  } else {
    A = std::min(OldStart, SelStart), B = std::max(OldLast, SelLast);
  }
  if (A < B) RefreshLines(LineOfChar(A), LineOfChar(B), false);
}

void TFrameMultiline::SetSelected(int32_t Start, int32_t Len) {
  const int32_t N = GetCount();
  // The end is counted from S before S is raised to 1. In a text of 5, Start 2 with Len 3 gives 2
  // .. 5, the characters 2 to 4; Start 9 gives 6 .. 6, an empty selection at the end.
  const int32_t S = Start > N ? N + 1 : Start;
  // The selection an edit left was never shown: its lines are already
  // marked, so it counts as none.
  const bool Unpainted = std::exchange(EditSelectionUnpainted, false);
  const int32_t OldStart = Unpainted ? 1 : SelStart, OldLast = Unpainted ? 1 : SelLast;
  SelStart = std::max(S, 1);
  SelLast = std::min(S + Len, N + 1);
  RefreshSelection(OldStart, OldLast);
}

void TFrameMultiline::SetSelStart(int32_t I) {
  SelStart = std::clamp(I, 0, GetCount());
  Refresh();
}

void TFrameMultiline::SetSelLast(int32_t I) { SelLast = std::min(I, GetCount()); }

String TFrameMultiline::GetSelected() const {
  const int32_t N = GetCount();
  // Ends past the text are cut to it. A reversed selection gives an empty string here, whereas
  // InDel accepts the ends in either order.
  const int32_t A = std::clamp(SelStart, 1, N + 1);
  const int32_t B = std::clamp(SelLast, A, N + 1);
  return Text.substr(size_t(A - 1), size_t(B - A));
}

void TFrameMultiline::SetFont(const TFontParams& F) {
  Font = F;
  // The runs depend on the text alone and stay, but each element is made for one font.
  // DoUpdateRuns files the present elements under the present Font, so they must never outlast a
  // font change. New widths also move the line breaks, hence the realignment.
  DoElementsDelete(0, RunCount() - 1);
  DoElementsInsert(0, RunCount() - 1, TextCache);
  DoAlignText();
  Refresh();
}

void TFrameMultiline::SetWordWrap(bool B) {
  if (B == WordWrap) return;
  WordWrap = B;
  DoAlignText();
  Refresh();
}

void TFrameMultiline::SetIsRightToLeft(bool B) {
  IsRightToLeft = B;
  Refresh();
}

void TFrameMultiline::SetHAlign(THAlign A) {
  if (A == HAlign) return;
  HAlign = A;
  // The lines need no new layout, since LineLeft works out the offset from the stored widths at
  // each use.
  Refresh();
}

int32_t TFrameMultiline::GetLineHeight() { return Frame ? Frame->GetFontSize(Font).Height : 0; }

int32_t TFrameMultiline::LineLeft(int32_t L) const {
  if (L < 0 || L >= LineCount()) return 0;
  // With Width 200 and a line of 150, centring gives 25 and right alignment 50. A line broken at a
  // space run reports its width without those spaces, so they do not shift it. A line wider than
  // the control gets a negative offset.
  switch (HAlign) {
    case ha_Center: return (Width - LineInfo[size_t(L)].Width) / 2;
    case ha_Right: return Width - LineInfo[size_t(L)].Width;
    default: return 0;
  }
}

// ---- Measures ----------------------------------------------------------------------------

int32_t TFrameMultiline::GetRequiredWidth() {
  int32_t W = 0;
  // This is the width of the whole text on one line, whether or not it wraps.
  for (const TMemoRun& R : Runs) W += R.Width;
  return W;
}

int32_t TFrameMultiline::GetRequiredHeight(int32_t W) {
  const int32_t H = GetLineHeight();
  if (!WordWrap) return H;
  // LineInfo already holds the count for the current width. Another width is tried line by line
  // without touching LineInfo, so asking for a height never disturbs what is on screen.
  if (W == Width) return std::max(LineCount(), 1) * H;
  int32_t Lines = 0;
  for (int32_t I = 1; I <= GetCount();) {
    int32_t N = 0;
    // Counting at least one character per line keeps the loop moving when no line can be made, as
    // for a width below 1.
    if (!GetNextLine(I, W, N) || N < 1) N = 1;
    I += N;
    ++Lines;
  }
  return std::max(Lines, 1) * H;
}

void TFrameMultiline::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  // Breaks depend on the width only, so a change of height keeps the lines.
  if (Width != LastWidth) {
    LastWidth = Width;
    DoAlignText();
  }
}

// ---- Runs ---------------------------------------------------------------------------------

void TFrameMultiline::DoUpdateRuns() {
  // Without a shared cache the old runs' elements serve the new runs of the
  // same text.
  TRef<TMemoTextCache> Own;
  TMemoTextCache* Cache = TextCache;
  if (!Cache && !Runs.empty()) {
    Own = MakeRef<TMemoTextCache>();
    Cache = Own.Get();
    // Text already holds the new characters while Runs still index the old ones, so the keys are
    // cut from RunsText. This has to come before DoElementsDelete below, which gives up the
    // paragraph's own hold on the elements.
    for (size_t I = 0; I < Runs.size() && I < Elements.size(); ++I)
      Cache->Put(RunsText.substr(size_t(Runs[I].Start - 1), size_t(Runs[I].Length)), Font,
                 GetRunDirectionOverride(Runs[I].Run), Elements[I]);
  }
  DoElementsDelete(0, RunCount() - 1);
  Runs.clear();
  Elements.clear();
  RunsText.clear();
  // An empty paragraph has no runs and, after DoAlignText, no lines either; the queries check for
  // that.
  if (Text.empty()) return;
  Text2Run(Text, 1, int32_t(Text.size()), [this](int32_t Start, int32_t Count, const TRun& Run) {
    TMemoRun R;
    R.Run = Run;
    R.Start = Start;
    R.Length = Count;
    R.CharGroup = WideCharsInfo[Text[size_t(Start - 1)]].Category;
    Runs.push_back(R);
  });
  // ResolveRuns takes a bare run array, so the runs are copied out and back. It must precede
  // DoElementsInsert, which picks each element's direction from the resolved run.
  TDynRunArray Resolved(Runs.size());
  for (size_t I = 0; I < Runs.size(); ++I) Resolved[I] = Runs[I].Run;
  ResolveRuns(Resolved, 0, RunCount(), IsRightToLeft ? rdeR2L : rdeL2R);
  for (size_t I = 0; I < Runs.size(); ++I) Runs[I].Run = Resolved[I];
  Elements.assign(Runs.size(), nullptr);
  DoElementsInsert(0, RunCount() - 1, Cache);
  RunsText = Text;
}

void TFrameMultiline::DoElementsInsert(int32_t A, int32_t B, TMemoTextCache* Cache) {
  if (Runs.empty()) return;
  Elements.resize(Runs.size(), nullptr);
  // Slots are overwritten without freeing what they held, so callers delete the range first.
  // Without a frame or a cached element the slot stays nil and the run counts as 0 wide.
  for (int32_t I = std::max(A, 0); I <= B && I < RunCount(); ++I) {
    TMemoRun& R = Runs[size_t(I)];
    const TRunDirectionOverride D = GetRunDirectionOverride(R.Run);
    const String Part = Text.substr(size_t(R.Start - 1), size_t(R.Length));
    TTextElement* E = Cache ? Cache->Find(Part, Font, D) : nullptr;
    if (!E && Frame) {
      E = Frame->AllocText(Text, R.Start, R.Length, Font, D);
      if (Cache) Cache->Put(Part, Font, D, E);
    }
    Elements[size_t(I)] = E;
    R.Width = E ? E->GetTextWidth() : 0;
  }
}

void TFrameMultiline::DoElementsDelete(int32_t A, int32_t B) {
  // Setting each slot to nil keeps a second call from freeing an element twice. With no runs B is
  // -1 and nothing happens.
  for (int32_t I = std::max(A, 0); I <= B && I < int32_t(Elements.size()); ++I) {
    TRefObject::Free(Elements[size_t(I)]);
    Elements[size_t(I)] = nullptr;
  }
}

int32_t TFrameMultiline::PartWidth(int32_t R, int32_t From, int32_t Count) {
  if (R < 0 || R >= RunCount() || Count <= 0) return 0;
  TTextElement* E = Elements[size_t(R)];
  if (!E) return 0;
  // A whole run answers from its stored width; only a part has to be measured, with the offset
  // turned into a position from 1.
  if (From == 0 && Count >= Runs[size_t(R)].Length) return Runs[size_t(R)].Width;
  return E->GetSubstringWidth(From + 1, Count);
}

bool TFrameMultiline::FindRun(int32_t I, int32_t& R) const {
  if (Runs.empty() || I < 1) return false;
  // Positions at or past the last character belong to the last run, so the caret slot after the
  // text, length + 1, is found as well. The runs lie in text order without gaps, which the binary
  // search below relies on.
  if (I >= GetCount()) {
    R = RunCount() - 1;
    return true;
  }
  int32_t Lo = 0, Hi = RunCount() - 1;
  while (Lo <= Hi) {
    const int32_t Mid = (Lo + Hi) / 2;
    const TMemoRun& M = Runs[size_t(Mid)];
    if (I < M.Start)
      Hi = Mid - 1;
    else if (I > M.Start + M.Length - 1)
      Lo = Mid + 1;
    else {
      R = Mid;
      return true;
    }
  }
  return false;
}

bool TFrameMultiline::GetNextRun(int32_t R, int32_t& N) const {
  // R may be -1, which leads to the first run. At the end N repeats R and the answer is false.
  if (R + 1 >= 0 && R + 1 < RunCount()) {
    N = R + 1;
    return true;
  }
  N = R;
  return false;
}

bool TFrameMultiline::GetPrevRun(int32_t R, int32_t& P) const {
  if (R >= 1 && R < RunCount()) {
    P = R - 1;
    return true;
  }
  P = R;
  return false;
}

bool TFrameMultiline::GetNextRunEx(int32_t I, int32_t& N) const {
  int32_t R = 0;
  if (!FindRun(I, R)) return false;
  return GetNextRun(R, N);
}

bool TFrameMultiline::GetPrevRunEx(int32_t I, int32_t& P) const {
  int32_t R = 0;
  if (!FindRun(I, R)) return false;
  // Inside a run the answer is that run itself, so a move left first reaches its start. With runs
  // starting at 1, 6 and 7, character 9 gives run 2, character 7 gives run 1, and character 1
  // gives false.
  if (I != Runs[size_t(R)].Start) {
    P = R;
    return true;
  }
  return GetPrevRun(R, P);
}

bool TFrameMultiline::IsArabic(int32_t R) const {
  if (R < 0 || R >= RunCount()) return false;
  const TRun& Run = Runs[size_t(R)].Run;
  // Both the run's own class and its resolved direction must be right-to-left. Class bdR takes in
  // Hebrew letters too, so this is not limited to Arabic.
  return (Run.TextBiDiType == bdR || Run.TextBiDiType == bdAL) && Run.BiDiType == bdR;
}

// ---- Lines ---------------------------------------------------------------------------------

bool TFrameMultiline::GetNextLine(int32_t I, int32_t W, int32_t& N) {
  int32_t R = 0;
  if (W < 1 || !FindRun(I, R)) return false;
  const int32_t Offset = std::clamp(I - Runs[size_t(R)].Start, 0, Runs[size_t(R)].Length);
  int32_t EndRun = 0, EndOffset = 0, LineW = 0;
  if (!GetNextLineEx(R, Offset, W, EndRun, EndOffset, LineW)) return false;
  const int32_t EndChar = EndRun < RunCount() ? Runs[size_t(EndRun)].Start + EndOffset : GetCount() + 1;
  N = EndChar - I;
  return true;
}

bool TFrameMultiline::GetNextLineEx(int32_t StartRun, int32_t StartOffset, int32_t MaxWidth, int32_t& EndRun,
                                    int32_t& EndOffset, int32_t& LineWidth) {
  if (MaxWidth < 1 || Runs.empty()) return false;
  const int32_t Last = RunCount() - 1;
  // Without wrapping the rest of the paragraph is one line, however wide.
  if (!WordWrap) {
    EndRun = Last;
    EndOffset = Runs[size_t(Last)].Length;
    LineWidth = 0;
    for (int32_t R = StartRun; R <= Last; ++R) {
      const int32_t From = R == StartRun ? StartOffset : 0;
      LineWidth += PartWidth(R, From, Runs[size_t(R)].Length - From);
    }
    return true;
  }
  // Sum is the width placed so far, and each space run records a possible break after itself that
  // replaces the one before. With MaxWidth 100 and runs of 40, 5, 40, 5 and 30, the breaks are
  // noted at widths 40 and 85; the last run would make 120, so the line ends before it with
  // LineWidth 85.
  int32_t Sum = 0;
  bool Found = false;
  int32_t R = StartRun;
  for (; R <= Last; ++R) {
    const int32_t From = R == StartRun ? StartOffset : 0;
    const TMemoRun& Run = Runs[size_t(R)];
    const int32_t W = PartWidth(R, From, Run.Length - From);
    // The break is noted before the overflow test, so spaces that do not fit still end this line
    // and hang past its edge instead of starting the next one.
    if (Run.CharGroup == MEMO_GROUP_SEPARATOR) {
      Found = true;
      LineWidth = Sum;
      if (R == Last) {
        EndRun = R;
        EndOffset = Run.Length;
      } else {
        EndRun = R + 1;
        EndOffset = 0;
      }
    }
    if (Sum + W > MaxWidth) break;
    Sum += W;
  }
  // Everything fitted, so the end of the paragraph replaces any break noted on the way.
  if (R > Last) {
    EndRun = Last;
    EndOffset = Runs[size_t(Last)].Length;
    LineWidth = Sum;
    return true;
  }
  if (Found) return true;
  // The overflowing run is cut at the last character that still fits.
  const int32_t From = R == StartRun ? StartOffset : 0;
  const int32_t Len = Runs[size_t(R)].Length;
  // Lo is a cut known to fit, and Hi stops at Len - 1 because the whole run does not. With
  // characters 10 wide, MaxWidth 35 and a run of 8, Mid goes 4 (too wide), 2, 3 and the cut is
  // after 3. Mid rounds up, as otherwise Lo = Mid could repeat forever.
  int32_t Lo = From, Hi = Len - 1;
  while (Lo < Hi) {
    const int32_t Mid = (Lo + Hi + 1) / 2;
    if (Sum + PartWidth(R, From, Mid - From) <= MaxWidth)
      Lo = Mid;
    else
      Hi = Mid - 1;
  }
  EndRun = R;
  EndOffset = std::max(Lo, From);
  if (EndRun > StartRun || EndOffset > StartOffset) {
    // A cut line counts as full, so centring or right alignment does not shift it.
    LineWidth = MaxWidth;
    return true;
  }
  // Not one character fits: one is placed anyway.
  LineWidth = 0;
  // Placing one character guarantees progress, without which DoAlignText would loop forever. If
  // that uses up the run, the end becomes offset 0 of the next run, the form LineRuns expects.
  ++EndOffset;
  if (EndOffset >= Len) {
    if (R == Last)
      EndOffset = Len;
    else {
      EndRun = R + 1;
      EndOffset = 0;
    }
  }
  return true;
}

void TFrameMultiline::DoAlignText() {
  LineInfo.clear();
  // Without a width there are no lines yet; DoAfterSetSize calls again once the width changes.
  if (Width < 1 || Runs.empty()) return;
  const int32_t Last = RunCount() - 1;
  int32_t Run = 0, Offset = 0;
  for (;;) {
    TMemoLine L;
    L.StartChar = Runs[size_t(Run)].Start + Offset;
    L.StartRun = Run;
    L.StartOffset = Offset;
    int32_t EndRun = 0, EndOffset = 0;
    GetNextLineEx(Run, Offset, Width, EndRun, EndOffset, L.Width);
    // Offset 0 means that EndRun itself is not on this line. An end at run 2, offset 0 stores
    // widths for runs up to 1; at offset 3 it adds the first three characters of run 2.
    const int32_t LastOnLine = EndOffset == 0 ? EndRun - 1 : EndRun;
    for (int32_t R = Run; R <= LastOnLine; ++R) {
      const int32_t From = R == Run ? Offset : 0;
      const int32_t To = R == EndRun ? EndOffset : Runs[size_t(R)].Length;
      L.RunWidths.push_back(PartWidth(R, From, To - From));
    }
    LineInfo.push_back(std::move(L));
    if (EndRun >= Last && EndOffset >= Runs[size_t(Last)].Length) break;
    if (EndOffset >= Runs[size_t(EndRun)].Length) {
      Run = EndRun + 1;
      Offset = 0;
    } else {
      Run = EndRun;
      Offset = EndOffset;
    }
    if (Run > Last) break;
  }
}

bool TFrameMultiline::FindLine(int32_t C, int32_t& L) const {
  if (C < 0 || C > GetCount()) return false;
  // The answer here is one past the last line, so callers must not index LineInfo with it
  // unchecked.
  if (C == GetCount()) {
    L = LineCount();
    return true;
  }
  bool Found = false;
  for (int32_t I = 0; I < LineCount(); ++I) {
    if (LineInfo[size_t(I)].StartChar - 1 <= C) {
      L = I;
      Found = true;
    } else
      break;
  }
  return Found;
}

void TFrameMultiline::LineRuns(int32_t L, int32_t& First, int32_t& Last) const {
  const TMemoLine& Line = LineInfo[size_t(L)];
  First = Line.StartRun;
  if (L + 1 < LineCount()) {
    const TMemoLine& Next = LineInfo[size_t(L + 1)];
    // A run cut by the break belongs to both lines; when the next line starts at offset 0, the run
    // before it is the last one here. L must be a valid line.
    Last = Next.StartOffset == 0 ? Next.StartRun - 1 : Next.StartRun;
  } else
    Last = RunCount() - 1;
  Last = std::clamp(Last, First, RunCount() - 1);
}

void TFrameMultiline::LinePart(int32_t L, int32_t R, int32_t& From, int32_t& Count) const {
  const TMemoLine& Line = LineInfo[size_t(L)];
  From = R == Line.StartRun ? Line.StartOffset : 0;
  int32_t To = Runs[size_t(R)].Length;
  // A run of 8 cut after 3 gives offset 0 and count 3 on the first line, offset 3 and count 5 on
  // the next. A run over three lines works the same way, as each line looks only at its
  // successor's start.
  if (L + 1 < LineCount() && LineInfo[size_t(L + 1)].StartRun == R) To = LineInfo[size_t(L + 1)].StartOffset;
  Count = std::max(To - From, 0);
}

std::vector<int32_t> TFrameMultiline::VisualOrder(int32_t First, int32_t Last) const {
  TDynRunArray Levels(Runs.size());
  for (size_t I = 0; I < Runs.size(); ++I) Levels[I] = Runs[I].Run;
  std::vector<int32_t> Order(size_t(Last - First + 1));
  // The order holds run indexes of the whole paragraph, left to right. Callers subtract First to
  // look up RunWidths, which is in logical order.
  Reorder(Levels, First, Last - First + 1, Order);
  return Order;
}

// ---- Painting -----------------------------------------------------------------------------

void TFrameMultiline::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  // From here on the selection is on screen, so SetSelected must again compare against it.
  EditSelectionUnpainted = false;
  TControlStyles* Styles = GetControlStyles();
  const int32_t N = GetCount();
  if (Styles && (SelStart > N + 1 || SelLast > N + 1)) Surface->FillRect({0, 0, Width, Height}, Styles->SelFone);
  const int32_t H = GetLineHeight();
  const bool Lined = (FontStyles2Int(Font.Style) & 12) != 0;  // underline, strike-out
  for (int32_t L = 0; L < LineCount(); ++L) {
    // Only the lines the update touches are drawn (a keystroke repaints one).
    if (!Surface->IsRectVisible({0, L * H, Width, (L + 1) * H})) continue;
    const TMemoLine& Line = LineInfo[size_t(L)];
    int32_t First = 0, Last = 0;
    LineRuns(L, First, Last);
    int32_t X = LineLeft(L);
    for (int32_t R : VisualOrder(First, Last)) {
      int32_t From = 0, Count = 0;
      LinePart(L, R, From, Count);
      const int32_t W = R - First < int32_t(Line.RunWidths.size()) ? Line.RunWidths[size_t(R - First)] : 0;
      TTextElement* E = Elements[size_t(R)];
      const int32_t FirstChar = Runs[size_t(R)].Start + From;
      // Spaces show nothing unless selected or lined.
      const bool Blank = Runs[size_t(R)].CharGroup == MEMO_GROUP_SEPARATOR && !Lined &&
                         !(SelStart < SelLast && SelStart < FirstChar + Count && SelLast > FirstChar);
      if (E && Count > 0 && !Blank) {
        const bool Whole = From == 0 && Count == Runs[size_t(R)].Length;
        // A run cut by a line break is drawn from a temporary copy of its part, freed right after;
        // the whole element stays owned by Elements.
        TTextElement* Part = Whole ? E : E->Copy(From + 1, Count);
        DrawElement(Surface, Part, {X, L * H}, {X + W, (L + 1) * H}, FirstChar);
        if (!Whole) TRefObject::Free(Part);
      }
      // The position advances for skipped blanks and nil elements too, or the following runs would
      // slide left.
      X += W;
    }
  }
}

void TFrameMultiline::DrawElement(TDrawSurface* Surface, TTextElement* Element, const TPoint& TopLeft,
                                  const TPoint& BottomRight, int32_t FirstChar) {
  if (!Element) return;
  const int32_t N = Element->Length;
  const TRect Box{TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y};
  TControlStyles* Styles = GetControlStyles();
  const bool Selected = SelStart != SelLast &&
                        ((SelStart >= FirstChar && SelStart <= FirstChar + N - 1) ||
                         (SelStart < FirstChar && FirstChar < SelLast));
  if (!Selected || !Styles) {
    Surface->TextElementOut(Element, TopLeft, Box);
    return;
  }
  // Selection ends become caret edges within the element. For an element starting at character 7
  // with 5 characters and the selection 9 .. 11, the edges are before its 3rd and before its 5th
  // character. A selection running beyond the element ends after its last one. In right-to-left
  // text the edges come out reversed, hence the swap.
  int32_t X1 = TopLeft.X + Element->GetCaretPos(std::max(SelStart - FirstChar + 1, 1)).Before;
  const int32_t K = SelLast - FirstChar + 1;
  int32_t X2 = TopLeft.X + (K > N ? Element->GetCaretPos(N).After : Element->GetCaretPos(K).Before);
  if (X1 > X2) std::swap(X1, X2);
  // The same element is drawn three times under different clips: left of the selection, right of
  // it, and inside it in selection colours. Glyph positions therefore do not move when the
  // selection changes.
  Surface->TextElementOut(Element, TopLeft, {Box.Left, Box.Top, std::min(X1, Box.Right), Box.Bottom});
  Surface->TextElementOut(Element, TopLeft, {std::max(X2, Box.Left), Box.Top, Box.Right, Box.Bottom});
  const TRect Sel{X1, Box.Top, X2, Box.Bottom};
  Surface->FillRect(Sel, Styles->SelFone);
  // The element may be shared with other paragraphs through the cache, so its colours must be put
  // back after the draw.
  const TFontColors Saved = Element->Font.Colors;
  Element->Font.Colors.Color = {Styles->SelColor.B, Styles->SelColor.G, Styles->SelColor.R};
  Element->Font.Colors.BkColor = {Styles->SelFone.B, Styles->SelFone.G, Styles->SelFone.R};
  Element->Font.Colors.BkTransparent = true;
  Surface->TextElementOut(Element, TopLeft, Sel);
  Element->Font.Colors = Saved;
}

// ---- Geometry queries ---------------------------------------------------------------------

TRect TFrameMultiline::CharRect(int32_t I) {
  int32_t Target = 0;
  if (LineInfo.empty() || !FindRun(I, Target)) return {};
  int32_t L = 0;
  while (L + 1 < LineCount() && LineInfo[size_t(L + 1)].StartChar <= I) ++L;
  const int32_t H = GetLineHeight();
  const TMemoLine& Line = LineInfo[size_t(L)];
  int32_t First = 0, Last = 0;
  LineRuns(L, First, Last);
  int32_t X = 0, Left = 0, Right = 0;
  bool Found = false;
  for (int32_t R : VisualOrder(First, Last)) {
    if (R != Target) {
      // Runs standing to the left of the target on screen add their widths, whatever their order
      // in the text.
      X += R - First < int32_t(Line.RunWidths.size()) ? Line.RunWidths[size_t(R - First)] : 0;
      continue;
    }
    int32_t From = 0, Count = 0;
    LinePart(L, R, From, Count);
    TTextElement* E = Elements[size_t(R)];
    if (E && Count > 0) {
      const bool Whole = From == 0 && Count == Runs[size_t(R)].Length;
      TTextElement* Part = Whole ? E : E->Copy(From + 1, Count);
      // K is the character's position, from 1, in the part on this line: for a run starting at 7
      // with 3 characters on earlier lines, character 11 gives 2. Past the last character K
      // exceeds Count, and the slot is an empty one at the trailing edge.
      const int32_t K = I - Runs[size_t(R)].Start - From + 1;
      if (K > Count) {
        Left = Right = X + Part->GetCaretPos(Count).After;
      } else {
        const TCaretPos C = Part->GetCaretPos(std::max(K, 1));
        Left = X + std::min(C.Before, C.After);
        Right = X + std::max(C.Before, C.After);
      }
      if (!Whole) TRefObject::Free(Part);
    } else
      Left = Right = X;
    Found = true;
    break;
  }
  if (!Found) Left = Right = X;
  const int32_t X0 = LineLeft(L);
  Left += X0;
  Right += X0;
  // Spaces hanging past a wrapped line's edge would put the caret outside the control, so it is
  // held within the width.
  if (WordWrap) {
    Left = std::clamp(Left, 0, std::max(Width, 0));
    Right = std::clamp(Right, 0, std::max(Width, 0));
  }
  return {Left, L * H, Right, L * H + H};
}

bool TFrameMultiline::GetCharAtMouse(const TPoint& WindowPoint, int32_t& C) {
  bool AtLineEnd = false;
  return GetCharAtMouseEx(WindowPoint, C, AtLineEnd);
}

bool TFrameMultiline::GetCharAtMouseEx(const TPoint& WindowPoint, int32_t& C, bool& AtLineEnd) {
  AtLineEnd = false;
  // An empty paragraph answers true but leaves C untouched, so the caller has to set it
  // beforehand.
  if (LineInfo.empty()) return true;
  const TPoint P = AbsoluteToClient(this, WindowPoint);
  const int32_t H = std::max(GetLineHeight(), 1);
  // Points above or below the paragraph are pulled onto its first or last line.
  const int32_t Y = std::clamp(P.Y, 0, std::max(Height - 1, 0));
  const int32_t L = std::clamp(Y / H, 0, LineCount() - 1);
  const TMemoLine& Line = LineInfo[size_t(L)];
  int32_t First = 0, Last = 0;
  LineRuns(L, First, Last);
  int32_t X = LineLeft(L);
  // The run under the point wins; otherwise, beside the text, the horizontally nearest one does.
  int32_t Best = -1, BestLeft = 0, BestDist = 0;
  for (int32_t R : VisualOrder(First, Last)) {
    const int32_t W = R - First < int32_t(Line.RunWidths.size()) ? Line.RunWidths[size_t(R - First)] : 0;
    if (P.X >= X && P.X < X + W) {
      Best = R;
      BestLeft = X;
      break;
    }
    const int32_t D = P.X < X ? X - P.X : P.X - (X + W);
    if (Best < 0 || D < BestDist) {
      Best = R;
      BestLeft = X;
      BestDist = D;
    }
    X += W;
  }
  if (Best < 0) return true;
  int32_t From = 0, Count = 0;
  LinePart(L, Best, From, Count);
  int32_t J = 0;
  TTextElement* E = Elements[size_t(Best)];
  if (E && Count > 0) {
    const bool Whole = From == 0 && Count == Runs[size_t(Best)].Length;
    TTextElement* Part = Whole ? E : E->Copy(From + 1, Count);
    if (!Part->GetCharAtPos(P.X - BestLeft, J)) J = 0;
    if (!Whole) TRefObject::Free(Part);
  }
  // C is a caret index: with a run starting at 7, no offset and J 2, it is 8, the place after
  // character 8.
  C = Runs[size_t(Best)].Start + From + J - 1;
  // The end of a wrapped line and the start of the next share one caret index, and this flag tells
  // them apart. If the first line holds characters 1 to 6, a click at its end gives C 6, which
  // also stands before character 7 below. At the end of the text there is no such doubt and it
  // stays false.
  AtLineEnd = Best == Last && J == Count && C < GetCount();
  return true;
}
