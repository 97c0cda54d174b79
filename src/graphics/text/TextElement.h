#pragma once
// Text elements: one run of text laid out in one font.
//
// TTextElement is what the widget toolkit measures, hit-tests, breaks into
// lines and draws, and what the glyph vectorizer turns into outlines. The
// base keeps the shared machinery: substring widths with a prefix and a
// suffix cache, caret search by x position, greedy line breaking with a
// caller-supplied break finder and the rectangles a caller invalidates or
// fills. Implementations (the image text element, the glyph-bearing element
// of the font layer) answer metrics, carets and widths. Character positions
// count from 1 unless an operation says otherwise. An element belongs to the
// thread that made it; whoever asked for one frees it.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Monitor.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/text/BiDiTypes.h"

class TStringList;

// Left + Width + Right = Advance: the run's advance split into the part
// before its box, the box and the part after it (negative when the box
// reaches beyond the advance).
struct TTextSize {
  int32_t Left = 0;
  int32_t Width = 0;
  int32_t Right = 0;
  int32_t Advance = 0;
  bool operator==(const TTextSize&) const = default;
};

// The caret's x before and after a character, relative to the run's origin.
struct TCaretPos {
  int32_t Before = 0;
  int32_t After = 0;
  bool operator==(const TCaretPos&) const = default;
};

class TTextElement;
// Given the current candidate character count (GoForward false), the next
// smaller candidate (say, up to the previous word boundary); below 1 gives up.
using TNextPos = std::function<int32_t(TTextElement* Sender, int32_t Index, bool GoForward)>;

class TTextElement : public TRefObject {
public:
  TTextElement(const TFontParams& AFont, TRunDirectionOverride ADirection);

  std::vector<int32_t> PrefixWidths;  // entry n - 1: width of the first n characters, -1 unmeasured
  std::vector<int32_t> SuffixWidths;  // entry n - 1: width of the last n characters, -1 unmeasured
  TRunDirectionOverride Direction = rdoNone;  // kept for the owner
  int32_t Length = 0;                         // characters of the run
  TFontParams Font;

  virtual TFontSize GetFontSize() = 0;
  virtual TCaretPos GetCaretPos(int32_t Index) = 0;
  virtual bool GetLigature(int32_t Index) = 0;
  virtual int32_t GetUnderlineWidth() = 0;
  virtual int32_t GetUnderlinePos() = 0;
  virtual int32_t GetWidthEx(int32_t Start, int32_t Count) = 0;
  virtual TTextSize GetTextSize() = 0;
  // How many characters from Start fit into MaxWidth.
  virtual int32_t GetLineBreakCount(int32_t Start, int32_t MaxWidth, const TNextPos& NextPos);
  // A new element over part of the text in the same font and direction; the
  // caller owns it.
  virtual TTextElement* Copy(int32_t Start, int32_t Count) = 0;
  virtual TRect GetInvalidateRect(const TPoint& Origin);
  virtual TRect GetBackgroundRect(const TPoint& Origin);

  int32_t GetTextWidth() { return GetTextSize().Advance; }
  // Width of characters Start .. Start + Count - 1, cached at either end.
  int32_t GetSubstringWidth(int32_t Start, int32_t Count);
  TCaretPos GetCaretAtPos(int32_t X);
  // The index 0 .. Length whose caret is nearest to X.
  bool GetCharAtPos(int32_t X, int32_t& Index);

protected:
  void Dispose() override;
};

// Names (exact), sizes, styles, text and background colours equal; the
// transparent flags are not compared.
bool IsFontEqual(const TFontParams& A, const TFontParams& B);

// Filters of a font list entry.
class TFontInfo : public TRefObject {
public:
  bool Listed = false;
  bool Excluded = false;
};

// Holder of the installed font list, filled by a loader activity that a
// platform would install through ALLOCFONTTHREAD (none does). Readers block
// until the list is set or the activity was aborted.
class TFontThread : public TActiveMonitor {
public:
  TStringList* FontList = nullptr;  // owned; entries may carry a TFontInfo

  // The list, or nil when aborted without one; the list stays the holder's.
  TStringList* GetFontList();
  // Appends the names passing the filter to Dest; answers how many.
  int32_t GetFontListEx(TStringList* Dest, bool OnlyListed, bool WithExcluded);
  // Replaces the own list (freeing its objects) by List's entries; the
  // objects pass to this holder.
  void SetFontList(TStringList* List);
  void Close();

protected:
  void Dispose() override;

private:
  void WaitForList();
  void ClearList();
};

using TAllocFontThread = TFontThread* (*)();
extern TAllocFontThread ALLOCFONTTHREAD;
