#pragma once
// The text of a one-line edit and its layout: the UTF-16 text, the font and
// its metrics, and the laid-out text element, built on first use through
// the control's frame and kept until text, font or mask change. With a mask
// character the element shows that character once per text character, so
// carets, widths and hit tests follow what is drawn. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TDrawFrame;
class TDrawSurface;
class TTextElement;

class TTextStore : public TRefObject {
public:
  TTextStore(TDrawFrame* AFrame, const TFontParams& AFont);

  TDrawFrame* Frame = nullptr;  // the control's, not owned
  TFontParams Font;
  String Text;
  TFontSize FontSize;
  char16_t PassChar = 0;  // 0: no masking

  // The layout (owned; nil when the frame has no device).
  TTextElement* GetTextElem();
  void Draw(TDrawSurface* Surface, const TPoint& P, const TRect& Clip);
  // The x of the caret after Index - 1 characters; 0 for an empty text or a
  // negative Index.
  int32_t GetCaretPos(int32_t Index);
  int32_t GetWidth();
  // Drops the layout.
  void Reset();
  // The colours, also into the cached layout (no new layout).
  void SetColors(const TFontColors& C);
  // Only colours differing keeps the layout; else it is dropped and the
  // font measured again.
  void SetFont(const TFontParams& F);
  void SetText(const String& S);
  void SetPassChar(char16_t C);
  // Deletes Len characters at Pos (a negative Len: the Len characters
  // before Pos), inserts S at the start of that range; answers the position
  // after S.
  int32_t InDel(int32_t Pos, int32_t Len, const String& S);

protected:
  void Dispose() override;

private:
  TTextElement* TextElem = nullptr;
};
