/*
 * Picks a colour from the screen while the left button is held. DoMouse turns the press and the
 * captured moves into calls of DoChangeMPos, which takes a one-pixel screen shot, converts it to
 * sRGB if asked, stores it in Color and only then performs the change event. Registered carets are
 * hidden from the press to the release; the pipette listens for their destruction, so its list
 * does not keep controls that are gone.
 */
#include "toolkit/colors/FramePipette.h"

#include <utility>

#include "base/List.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "platform/forms/Screen.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameBevel.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/ColorDlgPicturesRes.h"

namespace {

// The cross-hair cursor asked for while picking.
constexpr int32_t PIPETTE_CURSOR = 5;

}  // namespace

TFramePipette::TFramePipette(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  Image = LoadColorPicture(ColorControlScale(this), PIPETTE100_PNG, PIPETTE125_PNG, PIPETTE150_PNG, PIPETTE200_PNG);
}

void TFramePipette::Dispose() {
  TRefObject::Free(std::exchange(PixelBitmap, nullptr));
  TRefObject::Free(std::exchange(Transform, nullptr));
  // Disposal in the middle of a pick would otherwise leave the carets hidden. It has to come
  // before the list is freed, as does the loop that takes this pipette out of the carets' events.
  ShowCarets(true);
  if (Carets)
    for (int32_t I = 0; I < Carets->GetCount(); ++I)
      if (auto* C = dynamic_cast<TFrameControl*>(Carets->GetItems(I)))
        if (C->Events) C->Events->RemoveAll(this);
  TRefObject::Free(std::exchange(Image, nullptr));
  TRefObject::Free(std::exchange(Carets, nullptr));
  TFrameControl::Dispose();
}

void TFramePipette::AddCaret(TFrameControl* Control) {
  if (!Control) return;
  if (!Carets) Carets = new TList;
  // A second registration is ignored, so one RemoveCaret is enough to drop the control and its
  // event.
  if (Carets->IndexOf(Control) >= 0) return;
  Carets->Add(Control);
  Control->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
}

void TFramePipette::RemoveCaret(TFrameControl* Control) {
  // A negative result means the control was not registered; its events are then left alone.
  if (!Carets || !Control || Carets->Remove(Control) < 0) return;
  if (Control->Events) Control->Events->RemoveAll(this);
}

void TFramePipette::ShowCarets(bool Visible) {
  if (!Carets) return;
  for (int32_t I = 0; I < Carets->GetCount(); ++I)
    if (auto* C = dynamic_cast<TFrameControl*>(Carets->GetItems(I))) C->SetVisible(Visible);
}

void TFramePipette::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_DESTROY && Sender != this)
    if (auto* C = dynamic_cast<TFrameControl*>(Sender)) RemoveCaret(C);
}

void TFramePipette::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  if (Image && Surface)
    Surface->DrawImage(Image, {0, 0, Width, Height}, (Width - Image->Width()) / 2, (Height - Image->Height()) / 2);
}

void TFramePipette::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  if (!M) return;
  switch (M->Action) {
    case mDown:
      // A left press while the mouse is already captured does not start another pick.
      if (!M->Captured && M->Button == MOUSE_LEFT) {
        DoChangeMPos(M, true);
        ShowCarets(false);
      }
      break;
    case mMove:
      if (M->Captured && M->CaptureButton == MOUSE_LEFT) DoChangeMPos(M, true);
      break;
    case mUp:
      // With Apply false this returns at once: the release takes no new sample, and the colour of
      // the last press or move stands.
      DoChangeMPos(M, false);
      ShowCarets(true);
      break;
    default:
      break;
  }
}

void TFramePipette::DoChangeMPos(TMouseData* Mouse, bool Apply) {
  // Without the icon no sample is taken either.
  if (!Image || !Apply || !Mouse) return;
  Mouse->Result = PIPETTE_CURSOR;
  const TPoint P = Mouse->AbsPos;
  TImage* Shot = GetScreenShot({P.X, P.Y, P.X + 1, P.Y + 1});
  TBitmap* B = Shot ? Shot->GetOriginalBitmap() : nullptr;
  // Without a readable screen the colour stays: turning it black on every
  // move would lose the user's colour.
  if (!B || B->PixelFormat != PF_BGR8 || B->Width < 1 || B->Height < 1) {
    TRefObject::Free(Shot);
    return;
  }
  TFColor C;
  B->GetPixels24({&C, 1}, 0, 0, 0, 1);
  if (UseColorManagement && DefColorProfile() != SRGB) {
    // Made at the first conversion and kept for later ones, since a pick runs on every captured
    // move. If either is missing, the colour is used unconverted.
    if (!PixelBitmap) {
      PixelBitmap = AllocDirectSysBitmap(1, 1, PF_BGR8);
      Transform = GetColorTransform(DefColorProfile(), SRGB);
    }
    if (Transform && PixelBitmap) {
      PixelBitmap->Pixels24(0)[0] = C;
      Transform->ApplyProfile(PixelBitmap);
      C = PixelBitmap->Pixels24(0)[0];
    }
  }
  Color = C;
  // C already holds a copy of the pixel, so the shot can go before the listeners run.
  TRefObject::Free(Shot);
  DoChange(nullptr);
}

void TFramePipette::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoRealign();
}

void TFramePipette::DoRealign() {
  if (!Bevel) {
    Bevel = AllocFrameBevel(AddFrame(), ALLBEVELSIDES);
    Bevel->SetTransparent(true);
  }
  Bevel->SetSize(Width, Height);
}
