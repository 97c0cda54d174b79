/*
 * Draws the small preview picture with its time label. A new image or a new size leads to
 * UpdateFrameImage, which rebuilds the fitted copy, and SetTime rebuilds the label, so DoPaint
 * just draws what is ready.
 */
#include "app/convert/TrimVideoFrame.h"

#include "base/BasicTypes.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageResize.h"
#include "graphics/text/TextElement.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"

String TrimFrameTimeText(int32_t Ms) {
  if (Ms < 0) Ms = 0;
  // 5250 gives "5:250", 65250 gives "1:05:250" and 3725250 gives "1:02:05:250". Minutes counts
  // across hours, 62 in the last case, hence the remainder by 60 below.
  const int32_t Minutes = Ms / 60000, H = Ms / 3600000, S = (Ms / 1000) % 60;
  String R = (Minutes > 0 ? IntToStrLen(S, 2, u'0') : IntToStr(S)) + u":" + IntToStr(Ms % 1000);
  if (Minutes > 0) R = (H > 0 ? IntToStrLen(Minutes % 60, 2, u'0') : IntToStr(Minutes % 60)) + u":" + R;
  if (H > 0) R = IntToStr(H) + u":" + R;
  return R;
}

void TTrimVideoFrame::Dispose() {
  TRefObject::Free(std::exchange(FittedImage, nullptr));
  TRefObject::Free(std::exchange(Image, nullptr));
  TRefObject::Free(std::exchange(TimeLabel, nullptr));
  TFrameControl::Dispose();
}

void TTrimVideoFrame::SetImage(TImage* AImage) {
  TRefObject::Free(std::exchange(FittedImage, nullptr));
  // Taken before the old image is released, so setting the same image again keeps it alive.
  TRefObject::AddRef(AImage);
  TRefObject::Free(std::exchange(Image, AImage));
  UpdateFrameImage();
}

void TTrimVideoFrame::SetTime(int32_t Ms) {
  Time = Ms;
  LabelText = TrimFrameTimeText(Ms);
  TRefObject::Free(std::exchange(TimeLabel, nullptr));
  if (Frame) TimeLabel = Frame->AllocText(LabelText, 1, int32_t(LabelText.size()), GetControlFont(), rdoNone);
  Refresh();
}

void TTrimVideoFrame::UpdateFrameImage() {
  if (Image) {
    const int32_t P = IScale(1);
    TRefObject::Free(std::exchange(FittedImage, nullptr));
    // Leaves a border of one scaled pixel on every side, where the fill from DoPaint shows as a
    // frame.
    const int32_t W = Width - 2 * P, H = Height - 2 * P;
    if (W > 0 && H > 0) {
      TRefObject::AddRef(Image);
      FittedImage = ResizeImage(Image, W, H, true);
    }
  }
  Refresh();
}

void TTrimVideoFrame::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  UpdateFrameImage();
}

void TTrimVideoFrame::DoPaint(TDrawSurface* Surface) {
  const TRect All{0, 0, Width, Height};
  if (TControlStyles* S = GetControlStyles()) Surface->FillRect(All, S->HiLight3D);
  const int32_t P = IScale(1);
  if (FittedImage) Surface->DrawImage(FittedImage, All, P, P);
  if (TimeLabel) {
    TFontSize FS = TimeLabel->GetFontSize();
    const int32_t X = (Width - TimeLabel->GetTextWidth()) / 2;
    // Puts the bottom of the text 10 scaled units above the lower edge.
    const int32_t Y = Height - IScaleY(10) - (FS.Ascent + FS.Descent);
    Surface->TextElementOut(TimeLabel, {X, Y}, All);
  }
}
