#pragma once
// The floating picture of the trim row: the frame under a dragged handle,
// fitted into the control less one pixel on each side, with its time
// written under it ("1:05:5" for 65005 ms). Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

class TImage;
class TTextElement;

// The box the picture is fitted into, design pixels.
inline constexpr int32_t CVIDEOFRAMEWIDTH = 250;
inline constexpr int32_t CVIDEOFRAMEHEIGHT = 200;

// The picture's time label: milliseconds without leading zeros after
// ":" and the seconds; minutes and hours before them when present, each
// lower field then padded to 2 digits ("1:05:5", "1:02:03:4", "0:250").
String TrimFrameTimeText(int32_t Ms);

class TTrimVideoFrame : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  TImage* FittedImage = nullptr;  // owned
  TImage* Image = nullptr;        // one reference
  TTextElement* TimeLabel = nullptr;  // owned
  int32_t Time = 0;               // ms
  String LabelText;

  void SetImage(TImage* AImage);
  void SetTime(int32_t Ms);
  void UpdateFrameImage();

  void DoPaint(TDrawSurface* Surface) override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;
};
