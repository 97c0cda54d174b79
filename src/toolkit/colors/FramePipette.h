#pragma once
// A square button with a pipette icon: a left press on it, and every move
// while the button is held (the pointer may travel anywhere on the screen),
// reads the screen pixel under the pointer and performs event 1 with the
// picked colour in Color. The registered carets are hidden while picking and
// shown again at the release. Where the screen cannot be read the colour
// stays as it was and no event is performed.
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TColorTransform;
class TFrameBevel;
class TImage;
class TMouseData;
class TSysBitmap;

class TFramePipette : public TFrameControl {
public:
  explicit TFramePipette(TDrawFrame* AFrame);

  TImage* Image = nullptr;  // the icon, owned
  TFrameBevel* Bevel = nullptr;
  TFColor Color;  // the last picked colour
  TList* Carets = nullptr;  // controls hidden while picking (not owned); owned list
  TColorTransform* Transform = nullptr;  // display profile to sRGB; owned
  TSysBitmap* PixelBitmap = nullptr;     // 1 x 1 BGR for the conversion; owned
  bool UseColorManagement = false;

  void AddCaret(TFrameControl* Control);
  void RemoveCaret(TFrameControl* Control);
  void ShowCarets(bool Visible);
  // Samples the screen under the pointer when Apply.
  void DoChangeMPos(TMouseData* Mouse, bool Apply);
  void DoRealign();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;
};
