/*
 * Lays a media slider over a row of ticks and ties its free position to a whole Index. The arrow
 * keys move only the tracker; its change event comes back to EventProc, which sets Index and puts
 * the thumb on the matching place. Count stays at least 2, so the divisions by Count - 1 never
 * meet a zero.
 */
#include "toolkit/controls/FrameTrackBar.h"

#include <algorithm>
#include <cmath>

#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "platform/forms/DrawSurface.h"
#include "platform/forms/DrawSurfaceUtils.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/MediaControlsRes.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"

TFrameTrackBar::TFrameTrackBar(TDrawFrame* AFrame, int32_t ACount) : TFrameControl(AFrame) {
  NormImage = LoadImageFromStrRes(PictureBytes(TRACKBAR_NORM_BMP), u"trackbar_norm.bmp");
  HotImage = LoadImageFromStrRes(PictureBytes(TRACKBAR_HOT_BMP), u"trackbar_hot.bmp");
  Count = std::max(ACount, 2);
  Tracker = new TFrameMediaTracker(AddFrame());
  Tracker->SetImage(NormImage, false);
  Tracker->SetOrigin(2, 2);
  Tracker->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  // The size handlers below read Tracker, so it has to exist before the size is set.
  SetSize(Tracker->Width + 4, Tracker->Height + 8);
  SetTabStop(true);
}

void TFrameTrackBar::Dispose() {
  // Unsubscribed first, so no tracker event reaches a bar that is being taken apart.
  if (Tracker) Tracker->GetEvents()->RemoveAll(this);
  FreeImage(NormImage);
  FreeImage(HotImage);
  TFrameControl::Dispose();
  Tracker = nullptr;
}

void TFrameTrackBar::EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, ID, Data);
  if (ID != CTRL_EVENT_CHANGE || Sender != Tracker || !Tracker) return;
  // A change handler may let go of the bar; this reference keeps it alive for the snap at the end.
  TRef<TFrameControl> Self = TRef<TFrameControl>::Share(this);
  if (!ReadOnly) {
    // With 5 positions, Pos 0.6 gives 2.4, so Index becomes 2 and the thumb snaps to 0.5.
    const int32_t I = int32_t(std::nearbyint(float(Count - 1) * Tracker->Pos));
    if (I != Index) {
      Index = I;
      DoChange(nullptr);
    }
  }
  // Runs for ReadOnly too, which puts a moved thumb back. The snapped position rounds to the same
  // Index, so a repeated event brings no second DoChange.
  Tracker->SetPosProp(float(Index) / float(Count - 1));
}

void TFrameTrackBar::DoKeyboard(TKeyboardData* Data) {
  TFrameControl::DoKeyboard(Data);
  if (Data->Handled || Data->Action != kDown) return;
  const float Step = 1.0f / float(Count - 1);
  if (Data->Key == 37) {
    Tracker->SetPosProp(Tracker->Pos - Step);
    Data->Handled = true;
  } else if (Data->Key == 39) {
    Tracker->SetPosProp(Tracker->Pos + Step);
    Data->Handled = true;
  }
}

void TFrameTrackBar::SetCount(int32_t N) {
  N = std::max(N, 2);
  if (N == Count) return;
  Count = N;
  // Limited before the thumb moves, so EventProc finds Index already right: going from 5 to 3
  // positions, Index 4 becomes 2 at Pos 1.
  Index = std::min(Index, Count - 1);
  Tracker->SetPosProp(float(Index) / float(Count - 1));
  Refresh();
}

void TFrameTrackBar::DoFocusChange() {
  Tracker->SetImage(Focused ? HotImage : NormImage, false);
  Refresh();
  TFrameControl::DoFocusChange();
}

void TFrameTrackBar::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  // The asked height is overridden: 2 pixels above the tracker, 4 for the ticks and 2 below them.
  H = Tracker->Height + 8;
}

void TFrameTrackBar::DoAfterSetSize() {
  Tracker->SetSize(Width - 4, Tracker->Height);
  TFrameControl::DoAfterSetSize();
}

void TFrameTrackBar::DoPaint(TDrawSurface* Surface) {
  TControlStyles* S = GetControlStyles();
  if (Focused && S) DrawFrameBrush(Surface, Rect(0, 0, Width, Height), Rect(0, 0, Width, Height), S->FocusBrush());
  const int32_t TW = Tracker->ThumbWidth();
  const TFColorA C = S ? S->Shadow3D : CLA_BLACK;
  for (int32_t I = 0; I < Count; ++I) {
    const float T = float(I) / float(Count - 1);
    // Ticks mark the middle of the thumb at each position: a tracker width of 111, a thumb of 11
    // and an origin of 2 put tick 1 of 5 at 2 + 25 + 5 = 32.
    const int32_t X =
        Tracker->GetOrigin().X + int32_t(std::nearbyint(float(Tracker->Width - TW) * T)) + TW / 2;
    Surface->FillRect(Rect(X, Tracker->Height + 2, X + 1, Height - 2), C);
  }
}

TFrameTrackBar* AllocFrameTrackBar(TDrawFrame* Frame, const String& Name) {
  auto* B = new TFrameTrackBar(Frame, 5);
  B->SetName(Name);
  return B;
}
