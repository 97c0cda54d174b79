#pragma once
// The publish button of the top tool bars: a button painted from nine-patch
// skins, one per mouse state (normal, hot, pressed, disabled), with a white
// centred caption over a blurred grey shadow of its text. Each state's nine-patch list is built the first time
// that state is painted and one composed skin image per state is kept
// until the size changes or the button goes. Left press shows the pressed
// skin, the left release over the button clicks it (event 13). Main thread
// only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/text/FontUtils.h"
#include "graphics/vector/NinePatch.h"
#include "toolkit/core/FrameControl.h"

class TFrameCaption;
class TImage;

enum TControlMouseState : uint8_t { cmsNone, cmsHot, cmsPressed, cmsDisabled };

// Fills the nine-patch list of one state.
using TPublishSkinProc = void (*)(T9PatchList& List, TControlMouseState State);

class TFramePublishButton : public TFrameControl {
public:
  explicit TFramePublishButton(TDrawFrame* AFrame);

  TFrameCaption* Caption = nullptr;
  TTextShadow Shadow;  // grey, doubled, the caption's font; follows its text
  bool AutoSize = false;
  TRect Margins{0, 0, 0, 0};
  TControlMouseState MouseState = cmsNone;
  int32_t UpdateCount = 0;
  T9PatchList Lists[4];
  TImage* Skins[4] = {};           // owned, one per state
  TPublishSkinProc SkinProc = nullptr;
  int32_t ComposeCount = 0;        // skin images composed so far

  void SetIconSpace(int32_t Value);
  int32_t GetIconSpace();
  void SetMargins(const TRect& R);
  void SetAutoSize(bool B);
  void SetControlMouseState(TControlMouseState S);
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount >= 1) --UpdateCount;
  }
  bool IsUpdating() const { return UpdateCount > 0; }
  void DoReAlign();
  // The skin of State at Size (new reference); nil without a skin.
  TImage* GetBtnSkin(TControlMouseState State, const TSize& Size);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoEnableChange() override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;
};

// The built-in skins: each state's background stretched plainly and its
// frame layer with borders 3, 3, 1, 1.
void DefaultPublishSkin(T9PatchList& List, TControlMouseState State);
