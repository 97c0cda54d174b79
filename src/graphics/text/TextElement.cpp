/*
 * Turns the widths, carets and metrics answered by a concrete text element into substring widths,
 * line breaks, hit tests and rectangles, and holds a font list shared between threads. Line
 * breaking shrinks a candidate count until GetSubstringWidth says it fits; hit testing compares
 * the carets of the run. In the font list holder, readers wait under the lock until SetFontList
 * has supplied a list or the activity is aborted.
 */
#include "graphics/text/TextElement.h"

#include <algorithm>
#include <cstdlib>

#include "base/StringList.h"

TAllocFontThread ALLOCFONTTHREAD = nullptr;

TTextElement::TTextElement(const TFontParams& AFont, TRunDirectionOverride ADirection)
    : Direction(ADirection), Font(AFont) {}

void TTextElement::Dispose() {
  PrefixWidths = {};
  SuffixWidths = {};
  TRefObject::Dispose();
}

int32_t TTextElement::GetSubstringWidth(int32_t Start, int32_t Count) {
  if (Count == 0) return 0;
  if (Start < 2 && Count == Length) return GetTextWidth();
  // Counts reaching past the end are cut: with Length 10, Start 8 and Count 5 leave N at 3, which
  // is a suffix.
  const int32_t N = std::min(Count, Length - Start + 1);
  if (N < 1 || Start < 1) return 0;
  if (PrefixWidths.empty()) PrefixWidths.assign(size_t(Length), -1);
  if (SuffixWidths.empty()) SuffixWidths.assign(size_t(Length), -1);
  const bool Prefix = Start == 1;
  const bool Suffix = Start + N - 1 == Length;
  // Only positive entries count as hits, so a zero width is measured again each time.
  if (Prefix && PrefixWidths[size_t(N - 1)] > 0) return PrefixWidths[size_t(N - 1)];
  if (Suffix && SuffixWidths[size_t(N - 1)] > 0) return SuffixWidths[size_t(N - 1)];
  const int32_t W = GetWidthEx(Start, N);
  if (Prefix) PrefixWidths[size_t(N - 1)] = W;
  if (Suffix) SuffixWidths[size_t(N - 1)] = W;
  return W;
}

int32_t TTextElement::GetLineBreakCount(int32_t Start, int32_t MaxWidth, const TNextPos& NextPos) {
  const int32_t S = std::clamp(Start, 1, std::max(Length, 1));
  int32_t Count = Length - S + 1;
  if (Length <= 0 || Count <= 0) return 0;
  if (S == 1 && GetTextWidth() <= MaxWidth) return Count;
  // NextPos must return a smaller count on every call, or the loop may not end. If 12 characters
  // are too wide and it offers 7, which fit, the result is 7; an offer below 1 is returned as it
  // stands.
  for (;;) {
    if (Count < 1 || GetSubstringWidth(S, Count) <= MaxWidth) return Count;
    if (!NextPos) return 0;
    Count = NextPos(this, Count, false);
  }
}

TCaretPos TTextElement::GetCaretAtPos(int32_t X) {
  int32_t Index = 0;
  if (Length < 0) return GetCaretPos(0);
  GetCharAtPos(X, Index);
  return GetCaretPos(Index);
}

bool TTextElement::GetCharAtPos(int32_t X, int32_t& Index) {
  Index = 0;
  int64_t Best = 2147483647;
  bool Any = false;
  for (int32_t I = 0; I <= Length; ++I) {
    Any = true;
    const TCaretPos C = GetCaretPos(I);
    const int64_t DB = std::llabs(int64_t(C.Before) - X);
    const int64_t DA = std::llabs(int64_t(C.After) - X);
    // The strict comparison keeps the lowest index on a tie: with carets at 0 and 8, X = 4 stays
    // at index 0 and X = 5 moves to 1.
    if (DB < Best) {
      Best = DB;
      Index = I;
    }
    if (DA < Best) {
      Best = DA;
      Index = I;
    }
  }
  return Any;
}

TRect TTextElement::GetInvalidateRect(const TPoint& Origin) {
  const TFontSize FS = GetFontSize();
  const TTextSize TS = GetTextSize();
  TRect R;
  R.Top = Origin.Y;
  R.Bottom = Origin.Y + FS.Height;
  const bool Lines = (Font.Style & (FontStyleBit(fs_Underline) | FontStyleBit(fs_StrikeOut))) != 0;
  if (Font.Colors.BkTransparent && !Lines) {
    R.Left = Origin.X + TS.Left;
    R.Right = R.Left + TS.Width;
  } else {
    // An opaque background or a line covers the whole advance as well as the box. Left -2, Width
    // 30 and Right -1 make an advance of 27, so the rectangle runs from -2 to 28 before the extra
    // pixel is added.
    R.Left = std::min(Origin.X + TS.Left, Origin.X);
    R.Right = std::max(Origin.X + TS.Left + TS.Width + TS.Right, Origin.X + TS.Left + TS.Width);
  }
  R.Right += 1;
  // The underline position counts upwards from the baseline: Ascent 12, position -2 and width 1
  // need a bottom of at least 15.
  if (Font.Style & FontStyleBit(fs_Underline))
    R.Bottom = std::max(R.Bottom, Origin.Y + FS.Ascent - GetUnderlinePos() + GetUnderlineWidth());
  return R;
}

TRect TTextElement::GetBackgroundRect(const TPoint& Origin) {
  const TFontSize FS = GetFontSize();
  return {Origin.X, Origin.Y, Origin.X + GetTextWidth(), Origin.Y + FS.Height};
}

bool IsFontEqual(const TFontParams& A, const TFontParams& B) {
  return A.Name == B.Name && A.Size == B.Size && A.Style == B.Style && A.Colors.Color == B.Colors.Color &&
         A.Colors.BkColor == B.Colors.BkColor;
}

// ---- Font list holder ---------------------------------------------------------

void TFontThread::WaitForList() {
  // The lock spans the wait: a writer sets the list under it and wakes us.
  while (!FontList && !GetAborted()) Await();
}

TStringList* TFontThread::GetFontList() {
  Lock();
  try {
    WaitForList();
  } catch (...) {
    Unlock();
    throw;
  }
  TStringList* L = FontList;
  Unlock();
  return L;
}

int32_t TFontThread::GetFontListEx(TStringList* Dest, bool OnlyListed, bool WithExcluded) {
  int32_t Added = 0;
  Lock();
  try {
    WaitForList();
    if (FontList && Dest) {
      for (int32_t I = 0; I < FontList->GetCount(); ++I) {
        auto* Info = dynamic_cast<TFontInfo*>(FontList->GetObject(I));
        // An entry without a TFontInfo passes whatever the filter flags say.
        if (Info && !((!OnlyListed || Info->Listed) && (WithExcluded || !Info->Excluded))) continue;
        Dest->Add(FontList->GetString(I));
        ++Added;
      }
    }
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
  return Added;
}

void TFontThread::ClearList() {
  if (!FontList) return;
  for (int32_t I = 0; I < FontList->GetCount(); ++I) TRefObject::Free(FontList->GetObject(I));
  FontList->Clear();
}

void TFontThread::SetFontList(TStringList* List) {
  Lock();
  try {
    // Clearing comes before reading, so List must not be the holder's own list. A null List still
    // leaves an empty list behind, which is enough to end the wait in WaitForList.
    if (FontList) ClearList();
    else FontList = new TStringList();
    if (List)
      for (int32_t I = 0; I < List->GetCount(); ++I) FontList->AddEx(List->GetString(I), List->GetObject(I));
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TFontThread::Close() {
  // Aborting first lets readers blocked in WaitForList leave their loop before the closing wait.
  Abort();
  WaitCloseActivity();
}

void TFontThread::Dispose() {
  ClearList();
  TRefObject::Free(std::exchange(FontList, nullptr));
  TActiveMonitor::Dispose();
}
