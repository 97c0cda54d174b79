#pragma once
// The toolkit's text label: one line of text in a font that follows the
// parent's font field by field unless set, aligned left, centred or right
// (by default left, or right for right-to-left text), shortened with "…"
// when it does not fit, with embedded child controls (icons, images, small
// buttons) laid out before or after the text.
//
// Layout (ReAlign) runs on every change of text, font, alignment or size and
// when an embedded control is added, removed or resized. The embedded
// controls are the visible children in child order; a child with a
// baseline (TFrameControl::Baseline 0 or more) is placed so that its
// baseline lines up with the caption's, one without is centred vertically.
// Text and controls are aligned as one block unless the controls stand at
// the left or right edge. The caption's own Baseline is the text's.
//
// Mode tells what is drawn: 0 nothing, 1 the whole text, 2 the longest head
// that fits followed by "…" (for right-to-left text the ellipsis stands to
// the left of the head). With MiddleEllipsis a left-to-right text is cut in
// the middle instead: head, "…", and a tail that keeps the text from its
// last '.' on (a file name's extension) and what else fits into half the
// room, so that names that differ only near their end still differ. A caption is transparent to the mouse unless told
// otherwise (hyperlinks turn that off). Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameImage;
class TImage;
class TTextElement;

enum TCaptionTextAlign : uint8_t {
  cta_TextDefault,  // left, or right for right-to-left text
  cta_Center,
  cta_Left,
  cta_Right,
};

enum TCaptionControlsAlign : uint8_t {
  cca_BeforeText,  // before the text in reading order, as one block with it
  cca_Left,        // at the left edge, the text aligned in the rest
  cca_Right,       // at the right edge, the text aligned in the rest
  cca_AfterText,   // after the text in reading order, as one block with it
};

// Applied to every text a caption is given.
using TTextFilterFunc = String (*)(const String& S);

// Removes the "&" marks of a menu or button text; "&&" stands for one "&".
String RemoveAmpTextFilter(const String& S);

class TFrameCaption : public TFrameControl {
public:
  // Font: the parent's control font, following all its fields; the end
  // ellipsis and the transparent mouse on.
  explicit TFrameCaption(TDrawFrame* AFrame);

  bool Destroying = false;
  TFontParams Font;
  TFontParamSet ParentFont = AllFontParams;  // fields that follow the parent's font
  String Text;                               // after the text filter
  bool RightToLeft = false;                  // the text's base direction
  TTextElement* TextElem = nullptr;          // the whole text, owned
  TTextElement* HeadElem = nullptr;          // the kept head while shortened, owned
  TTextElement* EllipsisElem = nullptr;      // "…", owned
  TTextElement* TailElem = nullptr;          // the kept tail while cut in the middle, owned
  TPoint TextPos;                            // the text, or the first shortened piece
  int32_t Mode = 0;                          // 0 nothing, 1 whole text, 2 shortened
  TCaptionTextAlign TextAlign = cta_TextDefault;
  TCaptionControlsAlign ControlsAlign = cca_BeforeText;
  int32_t TextSpace = 0;  // pixels between the embedded controls and the text
  bool EndEllipsis = true;
  bool MiddleEllipsis = false;
  bool TransparentMouse = true;
  TTextFilterFunc TextFilter = nullptr;

  // Through TextFilter; an unchanged result does nothing, a change lays out
  // again and performs event 1.
  void SetText(const String& S);
  const String& GetText() const { return Text; }
  // Font := F except the fields in Keep, which keep their values and from
  // now on follow the parent's font.
  void SetFont(const TFontParams& F, TFontParamSet Keep);
  // The given fields of F become the caption's own; the others follow the
  // parent.
  void SetNewFont(const TFontParams& F, TFontParamSet Fields);
  void ResetParentFont();
  void SetTextColor(const TFColor& C);
  void SetTextBkColor(const TFColor& C);
  void SetTextAlign(TCaptionTextAlign A);
  void SetControlsAlign(TCaptionControlsAlign A);
  void SetTextSpace(int32_t S);
  void SetEndEllipsis(bool B);
  void SetMiddleEllipsis(bool B);
  void SetTransparentMouse(bool B);
  void SetTextFilter(TTextFilterFunc F) { TextFilter = F; }
  // A new embedded image control on a child frame showing Image (sized to
  // it; 0 x 0 without one), owning it when Owns; with ScaleByDPI the image
  // is scaled by the device scale.
  TFrameImage* InsertImage(TImage* Image, bool Owns, bool ScaleByDPI = false);

  // The caption's font: its children use it.
  TFontParams GetControlFont() override;
  // The parent's control font.
  TFontParams GetParentFont();
  // The metrics of the laid-out text, else of Font on the frame, else empty.
  TFontSize GetFontSize();
  // The embedded controls (plus TextSpace when any) and the text.
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  // The embedded controls' total width and block height; Ascent is their
  // largest baseline (-1 when none has one), Descent the largest part below
  // a baseline.
  TSize GetControlsSize(int32_t& Ascent, int32_t& Descent);
  // The text's width as laid out (0 in Mode 0).
  int32_t GetTextWidth() const { return FTextWidth; }

  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoMouse(TMouseData* M) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoAfterSetSize() override;
  void DoAddChildNotify(TFrameControl* Child) override;
  void DoRemoveChildNotify(TFrameControl* Child) override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoDevThemeChange() override;
  // Reports (clearing Propagate) when the caption took the parent's fields
  // and passed the change on itself.
  void DoParentFontChange(bool& Propagate) override;
  virtual void ReAlign();
  // Lays the text out again (Full: the ellipsis too, and the children hear
  // of the font change); Changed performs event 1.
  void UpdateText(bool Changed, bool Full);

protected:
  void Dispose() override;

private:
  int32_t FTextWidth = 0;
  bool TakeParentFont();
};

// The file-name part of a path caption: a child caption named "fn" that
// keeps its parent's height.
class TCaption2 : public TFrameCaption {
public:
  using TFrameCaption::TFrameCaption;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

// A new caption on Frame with the given name.
TFrameCaption* AllocFrameCaption(TDrawFrame* Frame, const String& Name);
// Shows a path as its folder part, shortened with "…" when needed, followed
// by the file name in full (a child caption). Answers that child; nil when
// the path has no folder part (the caption then shows the whole text).
TFrameCaption* SetFileNameToCaption(TFrameCaption* Caption, const String& FileName);
// The caption's text followed by its file-name child's.
String GetFileNameFromCaption(TFrameCaption* Caption);
