#pragma once
// The column header of a list with columns: a row of sections, each with a
// width and a caption, painted as one cached image of the whole header that
// is rendered again only on size, hover, press and width changes.
// Sections highlight under the mouse and look pressed while pressed; a
// release over the pressed section clicks the header (event 13, PressedIndex
// tells the section). A press within HEADERSPLITTESTAREA pixels of a
// boundary resizes the section left of it: moves change its width live
// (never below 0) with a change event each (event 1). The widths feed the
// frame list's column layout (TFrameList::FormatEx).
//
// THeaderTheme draws the image and places the captions; one theme per style
// store lives in the tags of its style item "HeaderTheme". Main thread only.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

class TControlStyles;
class TDrawFrame;
class TFrameCaption;
class TImage;
class TStyleItem;

// Default section width and header height, design pixels.
inline constexpr TSize DEFHEADERSIZE = {100, 20};
// Half the width of the split zone around a section boundary, pixels.
inline constexpr int32_t HEADERSPLITTESTAREA = 6;

class THeaderTheme : public TRefObject {
public:
  // Holds a reference to AStyles and adds itself to AStyleItem's tags.
  THeaderTheme(TControlStyles* AStyles, TStyleItem* AStyleItem);

  TControlStyles* Styles = nullptr;
  TStyleItem* StyleItem = nullptr;

  // DEFHEADERSIZE at the pixel density of Frame's device (96 without one).
  virtual TSize GetDefHeaderSize(TDrawFrame* Frame);
  // The caption of a section spanning Left..Right, moved by (1, 1) when
  // pressed.
  virtual TRect GetCaptionRect(TDrawFrame* Frame, int32_t Left, int32_t Right, bool Hot, bool Pressed);
  // A new Width x Height image of the sections from Offset (Pressed and Hot
  // are section indexes or -1); returns a new reference.
  virtual TImage* GetHeaderImage(const int32_t* Widths, int32_t Count, int32_t Pressed, int32_t Hot, int32_t Offset,
                                 int32_t Width, int32_t Height);

protected:
  void Dispose() override;
};

class TFrameHeader : public TFrameControl {
public:
  TFrameHeader(TDrawFrame* AFrame, TControlStyles* AStyles, THeaderTheme* ATheme);

  TControlStyles* Styles = nullptr;  // not owned
  THeaderTheme* Theme = nullptr;     // not owned: the style item keeps it
  int32_t Count = 0;
  std::vector<int32_t> Widths;          // capacity may exceed Count
  std::vector<TFrameCaption*> Captions;  // child controls
  TImage* Image = nullptr;               // the header's picture, owned
  int32_t PressedIndex = -1;             // the pressed or resized section
  int32_t HotIndex = -1;
  bool Splitting = false;   // the press began in a split zone
  int32_t SplitOffset = 0;  // the pressed section's width minus the press x
  int32_t SplitCursor;      // asked for over split zones

  // A caption for a new section at Index (0..Count); nil otherwise.
  TFrameCaption* InsertSection(int32_t Index, int32_t Width);
  TFrameCaption* AddSection(int32_t Width) { return InsertSection(Count, Width); }
  bool DeleteSection(int32_t Index);
  TFrameCaption* GetCaption(int32_t Index) const;
  int32_t GetWidth(int32_t Index) const;
  void SetWidth(int32_t Index, int32_t Width);
  // Copies as many widths as AWidths holds.
  void GetWidths(std::vector<int32_t>& AWidths) const;
  // Takes as many widths as AWidths holds (at most Count).
  void SetWidths(const std::vector<int32_t>& AWidths);
  // The left edge of section Index (the total width from Count on).
  int32_t GetSplitPos(int32_t Index) const;
  // The section under (X, Y) and whether the point is in a split zone
  // (then the section is the one left of the boundary); -1 when none.
  int32_t GetButtonIndex(int32_t X, int32_t Y, bool& OnSplit) const;
  void UpdateImage();
  void ReAlign();

  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;

protected:
  void Dispose() override;
};

using TAllocFrameHeader = TFrameHeader* (*)(TDrawFrame* Frame);
// The header allocator; the theme comes from the style item "HeaderTheme"
// of the frame's styles.
extern TAllocFrameHeader ALLOCFRAMEHEADER;
TFrameHeader* AllocDefFrameHeader(TDrawFrame* Frame);
