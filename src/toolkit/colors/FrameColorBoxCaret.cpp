/*
 * Marks a point in a colour palette with a circle picture and moves it with the mouse. Mouse
 * events arrive through EventProc, OnOwnerMouse translates them into the palette's coordinates,
 * and SetPos clamps, repaints and notifies. Painting and refreshing both rely on GetPaintRect,
 * which depends on Pos and the image's size, not on the control's own size.
 */
#include "toolkit/colors/FrameColorBoxCaret.h"

#include <algorithm>

#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/colors/FrameColorPalette.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/ColorDlgPicturesRes.h"

TFrameColorBoxCaret::TFrameColorBoxCaret(TFrameColorPalette* Palette) : TFrameControl(Palette->AddFrame()) {
  Palette->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  Image = LoadColorPicture(ColorControlScale(this), COLORDLG_CIRCLE100_PNG, COLORDLG_CIRCLE125_PNG,
                           COLORDLG_CIRCLE150_PNG, COLORDLG_CIRCLE200_PNG);
  const int32_t S = ColorScaleTrunc(this, 10) + 1;
  SetSize(S, S);
}

void TFrameColorBoxCaret::Dispose() {
  FreeImage(Image);
  TFrameControl::Dispose();
}

void TFrameColorBoxCaret::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_MOUSE) return;
  auto* Source = dynamic_cast<TFrameControl*>(Sender);
  auto* M = dynamic_cast<TMouseData*>(Data);
  if (Source && M) OnOwnerMouse(Source, M);
}

void TFrameColorBoxCaret::OnOwnerMouse(TFrameControl* Source, TMouseData* M) {
  if (!Parent) return;
  // Source may be a control other than the palette, so the point goes through absolute coordinates
  // to reach the system that Pos uses.
  const TPoint P = AbsoluteToClient(Parent, Source->ClientToAbsolute(M->Pos.X, M->Pos.Y));
  switch (M->Action) {
    case mDown:
      Tracking = M->Button == MOUSE_LEFT && !M->Captured;
      if (Tracking) SetPos(P);
      break;
    case mMove:
      if (Tracking) SetPos(P);
      break;
    case mUp: Tracking = false; break;
    default: break;
  }
}

void TFrameColorBoxCaret::SetPos(const TPoint& P) {
  const int32_t W = Parent ? Parent->Width : 0, H = Parent ? Parent->Height : 0;
  const TPoint C{std::clamp(P.X, 0, std::max(W, 0)), std::clamp(P.Y, 0, std::max(H, 0))};
  if (C == Pos) return;
  TRef<TFrameControl> Self = HoldControl(this);
  // DoRefresh marks the rectangle around the current Pos, so one call before the assignment clears
  // the old circle and one after it draws the new one.
  Refresh();
  Pos = C;
  Refresh();
  DoChange(this);
}

TRect TFrameColorBoxCaret::GetPaintRect() const {
  if (!Image) return EmptyRect;
  const int32_t W = Image->Width(), H = Image->Height();
  // An image of 11 by 11 at Pos (100, 50) gets left 95 and top 45, so its middle pixel lies on
  // Pos.
  const int32_t L = Pos.X - W / 2, T = Pos.Y - H / 2;
  return Rect(L, T, L + W, T + H);
}

void TFrameColorBoxCaret::DoRefresh(TPaintRgn& Rgn) { Rgn.AddRect(GetPaintRect()); }

void TFrameColorBoxCaret::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  if (!Image) return;
  const TRect R = GetPaintRect();
  Surface->DrawImage(Image, R, R.Left, R.Top);
}
