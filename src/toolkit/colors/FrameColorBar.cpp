/*
 * Draws a caret over a parent control and turns left presses and drags into a Value from 0 to 1
 * along that parent. The parent's size event sets the bar's size, and a size change drops the
 * caret image, which DoPaint builds again when it next needs it. DoMouse and GetCaretBounds map
 * between pointer and Value in opposite directions with the same Borders offset, so they must
 * change together. DoMouse stores through SetValue, which notifies the listeners.
 */
#include "toolkit/colors/FrameColorBar.h"

#include <algorithm>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"

TFrameColorBar::TFrameColorBar(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  if (Parent) {
    SetSize(Parent->Width, Parent->Height);
    Parent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  }
}

void TFrameColorBar::Dispose() {
  FreeImage(CaretImage);
  TFrameControl::Dispose();
}

void TFrameColorBar::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_AFTER_SIZE && Parent && Sender == Parent) DoChangeSize(Parent);
}

void TFrameColorBar::DoChangeSize(TFrameControl* Sender) {
  if (!Sender) return;
  SetSize(Sender->Width + 2 * Borders.cx, Sender->Height + 2 * Borders.cy);
  Refresh();
}

void TFrameColorBar::SetBorders(const TSize& S) {
  const TSize B{std::max(S.cx, 0), std::max(S.cy, 0)};
  if (B.cx == Borders.cx && B.cy == Borders.cy) return;
  Borders = B;
  // The origin moves out by one border while DoChangeSize adds two to the size, which keeps the
  // parent centred: with a border of 4, a parent 200 wide gets a bar from -4 to 204.
  SetOrigin(-B.cx, -B.cy);
  DoChangeSize(Parent);
  Refresh();
}

void TFrameColorBar::SetOrientation(TOrientation O) {
  Orientation = O;
  FreeImage(CaretImage);
  Refresh();
}

void TFrameColorBar::SetValue(double V) {
  Value = V;
  DoChange(nullptr);
  Refresh();
}

TSize TFrameColorBar::GetCaretSize() const {
  const int32_t C = Orientation == orVertical ? Width : Height;
  return {C, C};
}

TRect TFrameColorBar::GetCaretBounds() const {
  const int32_t C = GetCaretSize().cx;
  const int32_t PW = Parent ? Parent->Width : 0, PH = Parent ? Parent->Height : 0;
  if (Orientation == orHorizontal) {
    // With a parent 200 wide, a border of 4, Value 0.25 and a caret side of 10, the centre is 4 +
    // 50 = 54 and the left edge 49.
    const int32_t L = Borders.cx + int32_t(double(PW) * Value) - C / 2;
    return Rect(L, 0, L + C, C);
  }
  const int32_t T = Borders.cy + int32_t(double(PH) * Value) - C / 2;
  return Rect(0, T, C, T + C);
}

TImage* TFrameColorBar::AllocCaret(const TSize& Size) {
  if (Size.cx < 1 || Size.cy < 1) return nullptr;
  auto* B = new TDirectBitmap(Size.cx, Size.cy, PF_BGRA8);
  TFColorA* Row = B->Row32(Size.cy / 2);
  std::fill(Row, Row + Size.cx, CLA_BLACK);
  return ALLOCIMAGEFROMBITMAP(B, true, String());
}

void TFrameColorBar::DoPaint(TDrawSurface* Surface) {
  if (!CaretImage) CaretImage = AllocCaret(GetCaretSize());
  if (!CaretImage) return;
  const TRect R = GetCaretBounds();
  Surface->DrawImage(CaretImage, R, R.Left, R.Top);
}

void TFrameColorBar::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  const bool Press = M->Action == mDown && M->Button == 1;
  const bool Drag = M->Action == mMove && M->Captured && M->CaptureButton == 1;
  if ((!Press && !Drag) || !Parent) return;
  // SetValue sends a change event whose handlers may let go of this bar, so a reference is held
  // until the method ends.
  TRef<TFrameControl> Self = HoldControl(this);
  if (Orientation == orHorizontal) {
    const int32_t L = Parent->Width;
    // Takes the border off again: X 54 with a border of 4 gives P 50, which is Value 0.25 on a
    // parent 200 long. A parent of length 0 gives Value 0 and avoids the division.
    const int32_t P = std::clamp(M->Pos.X - Borders.cx, 0, std::max(L, 0));
    SetValue(L > 0 ? double(P) / L : 0);
  } else {
    const int32_t L = Parent->Height;
    const int32_t P = std::clamp(M->Pos.Y - Borders.cy, 0, std::max(L, 0));
    SetValue(L > 0 ? double(P) / L : 0);
  }
}

void TFrameColorBar::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  W = std::max(W, 1);
  H = std::max(H, 1);
}

void TFrameColorBar::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  FreeImage(CaretImage);
  Refresh();
}

namespace {

TFrameColorBar* AllocColorBar(TDrawFrame* Frame, const String& Name, TOrientation O) {
  auto* B = new TFrameColorBar(Frame);
  B->SetName(Name);
  B->SetOrientation(O);
  return B;
}

}  // namespace

TFrameColorBar* AllocFrameHColorBar(TDrawFrame* Frame, const String& Name) {
  return AllocColorBar(Frame, Name, orHorizontal);
}

TFrameColorBar* AllocFrameVColorBar(TDrawFrame* Frame, const String& Name) {
  return AllocColorBar(Frame, Name, orVertical);
}
