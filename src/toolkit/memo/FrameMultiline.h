#pragma once
// One paragraph of text as a control: the memo stacks one per paragraph,
// the option list's long-text cell uses one alone as a wrapped label.
//
// The text is split into runs of one bidirectional class, each laid out as
// one text element; the runs are broken into visual lines for the control's
// width (greedily at space runs with word wrap, one line without) and every
// line is painted in visual order with the selected part in the selection
// colours. The geometry queries (caret slot, character under a point, line
// of a character, runs around a character) share one horizontal alignment
// offset per line with painting. A paragraph never holds a line break.
//
// Character indexes are 1-based (character i is Text[i - 1]); a caret index
// c (0 .. length) stands before character c + 1. Never hit by the mouse.
// Main thread only.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "graphics/text/BiDiUtils.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FramePanel.h"

class TMemoTextCache;
class TTextElement;

// The general-category group of a run's first character (UC_ values);
// MEMO_GROUP_SEPARATOR marks a run after which a line may break.
inline constexpr uint8_t MEMO_GROUP_SEPARATOR = 4;

struct TMemoRun {
  TRun Run;
  int32_t Width = 0;   // the whole element's width
  int32_t Start = 0;   // first character, from 1
  int32_t Length = 0;
  uint8_t CharGroup = 0;
};

struct TMemoLine {
  int32_t StartChar = 0;    // first character, from 1
  int32_t StartRun = 0;     // the run holding it
  int32_t StartOffset = 0;  // characters of that run on earlier lines
  int32_t Width = 0;        // as the line breaker reported it
  std::vector<int32_t> RunWidths;  // per run from StartRun on, logical order
};

class TFrameMultiline : public TFrameControl {
public:
  explicit TFrameMultiline(TDrawFrame* AFrame);

  String Text;
  TFontParams Font;
  int32_t LastWidth = 0;
  int32_t SelStart = 1;  // selected: SelStart .. SelLast - 1
  int32_t SelLast = 1;
  std::vector<TMemoRun> Runs;
  std::vector<TTextElement*> Elements;  // one per run, owned, nil allowed
  std::vector<TMemoLine> LineInfo;
  bool WordWrap = false;
  bool IsRightToLeft = false;
  THAlign HAlign = ha_Left;
  // Elements shared with the other paragraphs of a memo; not owned, nil for
  // a paragraph alone (its edits then reuse only its own runs' elements).
  TMemoTextCache* TextCache = nullptr;
  String RunsText;  // the text the runs were made from
  // An edit moved the selection (see InDel) after its lines were marked for
  // repainting, and no paint showed that selection yet.
  bool EditSelectionUnpainted = false;

  int32_t RunCount() const { return int32_t(Runs.size()); }
  int32_t LineCount() const { return int32_t(LineInfo.size()); }

  // Replaces the selected characters by S and answers them; afterwards
  // SelLast = SelStart + length(S) + 1 until the owner selects again.
  String InDel(const String& S);
  // Start beyond the text selects nothing at its end; Start 0 selects one
  // character less than Start 1.
  void SetSelected(int32_t Start, int32_t Len);
  void SetSelStart(int32_t I);
  void SetSelLast(int32_t I);
  String GetSelected() const;
  int32_t GetCount() const { return int32_t(Text.size()); }
  void SetFont(const TFontParams& F);
  void SetWordWrap(bool B);
  // Takes effect with the next text change.
  void SetIsRightToLeft(bool B);
  void SetHAlign(THAlign A);
  int32_t GetLineHeight();
  // The left edge of visual line L for the current width and alignment.
  int32_t LineLeft(int32_t L) const;

  TFontParams GetControlFont() override { return Font; }
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
  void DoAfterSetSize() override;
  void DoPaint(TDrawSurface* Surface) override;

  // Characters of the line starting at character I for width W.
  bool GetNextLine(int32_t I, int32_t W, int32_t& N);
  // The line from StartOffset characters into StartRun; see the class
  // comment. EndOffset 0 ends with run EndRun - 1 complete.
  bool GetNextLineEx(int32_t StartRun, int32_t StartOffset, int32_t MaxWidth, int32_t& EndRun, int32_t& EndOffset,
                     int32_t& Width);
  // The caret slot before character I, in control coordinates.
  TRect CharRect(int32_t I);
  bool GetCharAtMouse(const TPoint& WindowPoint, int32_t& C);
  bool GetCharAtMouseEx(const TPoint& WindowPoint, int32_t& C, bool& AtLineEnd);
  // The visual line of the 0-based character index C (C = length gives
  // LineCount).
  bool FindLine(int32_t C, int32_t& L) const;
  bool FindRun(int32_t I, int32_t& R) const;
  bool GetNextRun(int32_t R, int32_t& N) const;
  bool GetPrevRun(int32_t R, int32_t& P) const;
  bool GetNextRunEx(int32_t I, int32_t& N) const;
  bool GetPrevRunEx(int32_t I, int32_t& P) const;
  bool IsArabic(int32_t R) const;

  void DoUpdateRuns();
  void DoAlignText();

protected:
  void Dispose() override;

private:
  void DoElementsInsert(int32_t A, int32_t B, TMemoTextCache* Cache);
  void DoElementsDelete(int32_t A, int32_t B);
  // Repaints the lines an edit changed: Removed characters at At (from 1)
  // replaced by Inserted ones; OldStarts are the lines' first characters
  // before the edit, OldLength the text's length then.
  void RefreshEdit(const std::vector<int32_t>& OldStarts, int32_t OldLength, int32_t At, int32_t Removed,
                   int32_t Inserted);
  // Repaints the lines whose selection differs from OldStart .. OldLast - 1.
  void RefreshSelection(int32_t OldStart, int32_t OldLast);
  // Repaints lines First .. Last (a band of the paragraph's width); Bottom
  // on: down to the paragraph's bottom.
  void RefreshLines(int32_t First, int32_t Last, bool ToBottom);
  // The line holding character P (from 1; past the end: the last line).
  int32_t LineOfChar(int32_t P) const;
  // Width of Count characters of run R from offset From (0-based).
  int32_t PartWidth(int32_t R, int32_t From, int32_t Count);
  // The runs of line L in logical order: first and last index.
  void LineRuns(int32_t L, int32_t& First, int32_t& Last) const;
  // The part of run R on line L: offset and count.
  void LinePart(int32_t L, int32_t R, int32_t& From, int32_t& Count) const;
  std::vector<int32_t> VisualOrder(int32_t First, int32_t Last) const;
  void DrawElement(TDrawSurface* Surface, TTextElement* Element, const TPoint& TopLeft, const TPoint& BottomRight,
                   int32_t FirstChar);
};

TFrameMultiline* AllocFrameMultiline(TDrawFrame* AFrame, const String& AName);
