/*
 * Paints a colour swatch on top of a button and runs the colour dialog when that button is
 * clicked. The helper listens to its Owner's events: a resize lays the swatch out again, a click
 * starts DoShowColorDlg, and the Owner's destruction cuts the link. Changes of colour, size or
 * NotDefine rebuild Image, which DoPaint only draws. State is set before the change events go out
 * and falls back to csNone at the end, so a listener has to read it during the event.
 */
#include "toolkit/colors/ColorDlgHelper.h"

#include <utility>

#include "graphics/color/ColorProfile.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DrawSurface.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/colors/FrameColorDlgPanel.h"
#include "toolkit/core/ControlEvents.h"

namespace {

constexpr int32_t SWATCH_CHECKER = 6;
constexpr TFColorA SWATCH_GREY{204, 204, 204, 255};
constexpr TFColorA SWATCH_OUTLINE{0, 0, 0, 64};

}  // namespace

TColorDlgHelper::TColorDlgHelper(TFrameControl* Control) : TFrameControl(Control->AddFrame()), Owner(Control) {
  Control->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_DESTROY}, this);
  DefColor = CLA_WHITE;
  OnSetSize(Control);
}

void TColorDlgHelper::Dispose() {
  // Owner is nil here if the button was destroyed first, and then there is nothing to unsubscribe
  // from.
  if (Owner && Owner->Events) Owner->Events->RemoveAll(this);
  TRefObject::Free(std::exchange(Image, nullptr));
  TFrameControl::Dispose();
}

TFColorA TColorDlgHelper::GetColor() const {
  // While NotDefine is set the stored Color is kept but not reported; the swatch shows only its
  // outline, not DefColor.
  if (NotDefine) return DefColor;
  TFColorA C = Color;
  if (!ShowAlpha) C.A = 255;
  return C;
}

void TColorDlgHelper::SetColorProp(const TFColorA& C) {
  Color = C;
  if (!ShowAlpha) Color.A = 255;
  NotDefine = false;
  UpdateImage();
  if (Owner) Owner->Refresh();
}

void TColorDlgHelper::SetNotDefine(bool Value) {
  NotDefine = Value;
  // Clearing the flag does not redraw the swatch; SetColorProp clears it and rebuilds the image
  // itself.
  if (Value) UpdateImage();
}

void TColorDlgHelper::OnSetSize(TRefObject*) {
  if (!Owner) return;
  // The margin is split over both sides: at scale 1 a 100 x 30 button gets a 90 x 20 swatch at (5,
  // 5). A button smaller than the margin gives size 0, for which UpdateImage makes no image.
  const int32_t M = ColorScaleTrunc(Owner, 10);
  SetSize(std::max(Owner->Width - M, 0), std::max(Owner->Height - M, 0));
  SetOrigin((Owner->Width - Width) / 2, (Owner->Height - Height) / 2);
}

void TColorDlgHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (Sender != Owner || !Owner) return;
  if (EventID == CTRL_EVENT_DESTROY) {
    // The button goes first; a free of the helper deferred past it must
    // not reach back.
    Owner = nullptr;
  } else if (EventID == CTRL_EVENT_AFTER_SIZE)
    OnSetSize(Sender);
  else if (EventID == CTRL_EVENT_CLICK)
    DoShowColorDlg();
}

void TColorDlgHelper::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  UpdateImage();
}

void TColorDlgHelper::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  if (Image && Surface) Surface->DrawImage(Image, {0, 0, Width, Height}, 0, 0);
}

void TColorDlgHelper::UpdateImage() {
  TRefObject::Free(std::exchange(Image, nullptr));
  if (Width <= 0 || Height <= 0 || !ALLOCIMAGEFROMBITMAP) return;
  TFColorA C = Color;
  // Only the picture is converted to the display profile; Color itself stays in sRGB.
  if (DefColorProfile() != SRGB) C = FColorToFColorA(TColorProfile::SRGB2ProfileColor(DefColorProfile(), C.Color()), C.A);
  auto* B = new TDirectBitmap(Width, Height, PF_BGRA8);
  for (int32_t Y = 0; Y < Height; ++Y) {
    TFColorA* Row = B->Row32(Y);
    for (int32_t X = 0; X < Width; ++X) {
      if (NotDefine) {
        Row[X] = {C.B, C.G, C.R, 0};
      } else if (!ShowAlpha || C.A == 255) {
        Row[X] = {C.B, C.G, C.R, 255};
      } else {
        // Cells whose column and row parity agree are white: at X = 7, Y = 0 the cells are 1 and
        // 0, so grey; at X = 7, Y = 7 both are 1, so white.
        const bool White = (X / SWATCH_CHECKER) % 2 == (Y / SWATCH_CHECKER) % 2;
        TFColorA Base = White ? CLA_WHITE : SWATCH_GREY;
        DrawFColorAToFColorA(Base, C);
        Row[X] = Base;
      }
    }
  }
  // The dark outline is written, not blended.
  for (int32_t X = 0; X < Width; ++X) B->Row32(0)[X] = B->Row32(Height - 1)[X] = SWATCH_OUTLINE;
  for (int32_t Y = 0; Y < Height; ++Y) B->Row32(Y)[0] = B->Row32(Y)[Width - 1] = SWATCH_OUTLINE;
  Image = ALLOCIMAGEFROMBITMAP(B, true, u"");
}

void TColorDlgHelper::DoShowColorDlg() {
  TFormServices* S = nullptr;
  if (OnGetFormServices) {
    TRefObject* R = nullptr;
    OnGetFormServices(this, &R);
    S = dynamic_cast<TFormServices*>(R);
  }
  // The form's own choice comes first; without a usable answer the form of the Owner is searched
  // for. If that fails too, nothing opens and no event is sent.
  if (!S) S = FindFormServices(Owner);
  FormServices = S;
  if (!S) return;
  // Listeners may free the helper while the dialog runs or during the final events. Owner can also
  // vanish meanwhile, which is why it is tested again before each use.
  TRef<TFrameControl> Hold = TRef<TFrameControl>::Share(this);
  const bool WasNotDefine = NotDefine;
  TFColorA C = GetColor();
  State = csShowing;
  const TNotifyEvent Trace = TraceColor ? MakeMethod<&TColorDlgHelper::DoTraceColor>(this) : TNotifyEvent{};
  if (ShowColorDlg(S, C, ShowAlpha, Trace)) {
    State = csOk;
    SetColorProp(C);
    if (Owner) Owner->PerformEvent(CTRL_EVENT_CHANGE, this);
    // Without TraceColor a cancel falls through both branches: the colour was never touched, so no
    // event is needed.
    PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  } else if (TraceColor) {
    // The colour from before the dialog undoes the live changes.
    SetColorProp(C);
    State = csCancel;
    // Has to follow SetColorProp, which clears NotDefine; the other way round an undefined colour
    // would come back as a defined one.
    SetNotDefine(WasNotDefine);
    if (Owner) Owner->PerformEvent(CTRL_EVENT_CHANGE, this);
    PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  }
  FormServices = nullptr;
  State = csNone;
}

void TColorDlgHelper::DoTraceColor(TRefObject* Sender) {
  auto* Panel = dynamic_cast<TFrameColorDlgPanel*>(Sender);
  if (!Panel) return;
  SetColorProp(Panel->Color);
  // Live changes are sent by the helper alone, while the final OK or cancel is performed on the
  // Owner as well.
  PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  if (FormServices) FormServices->Update();
}

TColorDlgHelper* GetBtnColorHelper(TFrameControl* Control) {
  if (!Control) return nullptr;
  // Looking for an existing helper first makes repeated calls return the same one instead of
  // stacking swatches on the button.
  for (int32_t I = 0; I < Control->Children.Count(); ++I)
    if (auto* H = dynamic_cast<TColorDlgHelper*>(Control->Children.GetControl(I))) return H;
  return new TColorDlgHelper(Control);
}
