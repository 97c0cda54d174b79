/*
 * Keeps a floating picture window that is made only when it is first to be shown. Show and
 * SetPosition both go through SetParams, which makes the window if needed, places it and only then
 * pops it up. The picture is in one place at a time, here until a window exists and in the window
 * afterwards, so later placing works from Size alone.
 */
#include "toolkit/services/DragForm.h"

#include <string>
#include <utility>

#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/services/FrameIconRes.h"

namespace {

// HWACCELERATED off while a window is made, restored on every path.
class THWAccelOff {
public:
  THWAccelOff() : FSaved(std::exchange(HWACCELERATED, false)) {}
  ~THWAccelOff() { HWACCELERATED = FSaved; }
  THWAccelOff(const THWAccelOff&) = delete;
  THWAccelOff& operator=(const THWAccelOff&) = delete;

private:
  bool FSaved;
};

}  // namespace

TRect DragFormRect(const TPoint& APos, const TSize& ASize) {
  TRect R;
  // Right and Bottom are built from Left and Top, so an odd size is kept whole: a width of 33 at X
  // 100 gives 84 to 117.
  R.Left = APos.X - ASize.cx / 2;
  R.Top = APos.Y - ASize.cy / 2;
  R.Right = R.Left + ASize.cx;
  R.Bottom = R.Top + ASize.cy;
  return R;
}

TDragForm::TDragForm(TImage* AImage) : Image(AImage) {}

void TDragForm::Dispose() {
  // Form is cleared before the close, so anything that runs during it already finds no window
  // here.
  if (TFormServices* F = std::exchange(Form, nullptr)) {
    // Closing with fcm_Free frees the window and, with it, its services.
    F->CloseMode = fcm_Free;
    F->CloseForm(true);
  }
  FreeImage(Image);
  TRefObject::Dispose();
}

bool TDragForm::GetVisible() { return Form && Form->GetVisible(); }

void TDragForm::SetImage(TImage* AImage) {
  FreeImage(Image);
  Image = AImage;
  UpdateImage();
}

// Needs a fresh picture on each call: after the handover Image is nil, and a second call would
// take that as no picture, zero Size and hide the window.
void TDragForm::UpdateImage() {
  if (!Image) {
    Size = {0, 0};
    Hide();
    return;
  }
  Size = {Image->Width(), Image->Height()};
  if (!Form) return;
  Form->SetFormImage(std::exchange(Image, nullptr), true, 1.0f);
  if (GetVisible()) UpdatePosition();
}

void TDragForm::UpdatePosition() {
  if (!Form) return;
  const TRect R = DragFormRect(Pos, Size);
  if (!IsEqualRects(Form->GetBoundsRect(), R)) Form->SetBoundsRect(R);
}

TFormServices* TDragForm::NeedForm() {
  if (!Form) {
    {
      THWAccelOff Off;
      Form = AllocFrameForm(ffs_DragObject, false);
    }
    if (!Form) return nullptr;
    // Hide keeps the window for the next Show, also when it is the only one.
    Form->CloseMode = fcm_Hide;
    // The constructor does not measure its picture, so Size is first set here, before SetParams
    // places the window.
    UpdateImage();
  }
  return Form;
}

void TDragForm::SetParams(const TPoint& APos, bool AVisible) {
  Pos = APos;
  if (!AVisible) {
    Hide();
    return;
  }
  if (!NeedForm()) return;
  UpdatePosition();
  // A picture that arrives while the window is hidden does not bring it up; that takes another
  // SetParams or Show.
  if (!Form->GetVisible() && Size.cx > 0 && Size.cy > 0) Form->ShowPopup(nullptr);
}

void TDragForm::SetPosition(int32_t X, int32_t Y) { SetParams({X, Y}, GetVisible()); }

void TDragForm::Hide() {
  if (Form && Form->GetVisible()) Form->CloseForm(true);
}

void TDragForm::Show() {
  if (!GetVisible()) SetParams(Pos, true);
}

bool FreeDragForm(TDragForm*& AForm) {
  if (!AForm) return false;
  TRefObject::Free(std::exchange(AForm, nullptr));
  return true;
}

TImage* GetRemoveImage() { return LoadImageFromStrRes(std::string(REMOVE_PNG), u".png"); }
