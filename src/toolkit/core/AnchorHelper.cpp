/*
 * Moves and sizes a control when its parent's size changes. Each new place is worked out from a
 * recorded starting point, not from the previous step, so rounding errors do not add up over many
 * resizes. For this the helper unlinks itself from the control's events around its own changes,
 * while a change by others makes EventProc record a new starting point.
 */
#include "toolkit/core/AnchorHelper.h"

#include <algorithm>
#include <cmath>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameControl.h"

TAnchorHelper* GetAnchorHelper(TFrameControl* AControl, TControlAnchors AAnchors, double ARatio) {
  if (!AControl) return nullptr;
  // A helper found in the tags keeps its starting point, limits and margins; the anchors and the
  // ratio are replaced.
  TAnchorHelper* H = AControl->FindTag<TAnchorHelper>();
  if (!H) {
    H = new TAnchorHelper(AControl);
    AControl->GetTags()->Add(H);
  }
  H->Anchors = AAnchors;
  H->Ratio = ARatio;
  return H;
}

TAnchorHelper::TAnchorHelper(TFrameControl* AControl) : Control(AControl), Parent(AControl->Parent) { StartAlign(); }

void TAnchorHelper::Dispose() {
  StopAlign();
  // Control is cleared before the tag is removed, so a call that comes back in meanwhile finds no
  // control to work on.
  if (TFrameControl* C = std::exchange(Control, nullptr))
    if (C->Events && C->Events->Tags) C->Events->Tags->Remove(this);
  TEventHandler::Dispose();
}

void TAnchorHelper::TakeStart() {
  StartParentSize = Parent ? TSize{Parent->Width, Parent->Height} : TSize{0, 0};
  Bounds = Control ? Control->GetBounds() : TRect{};
}

void TAnchorHelper::StartAlign() {
  // Unlinking first lets StartAlign be called again without linking twice.
  StopAlign();
  TakeStart();
  if (Control) Control->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_AFTER_SIZE}, this);
  if (Parent) Parent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
}

void TAnchorHelper::StopAlign() {
  if (Control && Control->Events) Control->Events->RemoveAll(this);
  if (Parent && Parent->Events) Parent->Events->RemoveAll(this);
}

TRect TAnchorHelper::ResizedBounds(int32_t DW, int32_t DH) const {
  // For a position of 10, a size of 100 and D = 20: both anchors give 10 and 120, far alone 30 and
  // 100, neither 20 and 100, near alone no change.
  auto Axis = [](int32_t Pos, int32_t Size, bool Near, bool Far, int32_t D, int32_t& NewPos, int32_t& NewSize) {
    NewPos = Pos;
    NewSize = Size;
    if (Near && Far)
      NewSize = Size + D;
    else if (Far)
      NewPos = Pos + D;
    else if (!Near)
      NewPos = Pos + D / 2;
  };
  int32_t X, Y, W, H;
  Axis(Bounds.Left, RectWidth(Bounds), HasAnchor(Anchors, akLeft), HasAnchor(Anchors, akRight), DW, X, W);
  Axis(Bounds.Top, RectHeight(Bounds), HasAnchor(Anchors, akTop), HasAnchor(Anchors, akBottom), DH, Y, H);
  W = std::max(MinSize.cx, std::min(W, MaxSize.cx));
  H = std::max(MinSize.cy, std::min(H, MaxSize.cy));
  const int32_t PW = Parent ? Parent->Width : 0, PH = Parent ? Parent->Height : 0;
  // The near margin wins when the control does not fit: a parent of 100, a width of 120 and
  // margins of 5 give X = 5.
  X = std::max(Margins.Left, std::min(X, std::max(Margins.Left, PW - W - Margins.Right)));
  Y = std::max(Margins.Top, std::min(Y, std::max(Margins.Top, PH - H - Margins.Bottom)));
  return {X, Y, X + W, Y + H};
}

void TAnchorHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) {
  if (!Control) return;
  if (Sender == Control) {
    if (EventID == CTRL_EVENT_DESTROY) {
      StopAlign();
      Control = nullptr;
    } else if (EventID == CTRL_EVENT_AFTER_ORIGIN || EventID == CTRL_EVENT_AFTER_SIZE) {
      TakeStart();
    }
    return;
  }
  if (Sender != Parent || EventID != CTRL_EVENT_AFTER_SIZE) return;
  int32_t DW = int32_t(std::nearbyint((Parent->Width - StartParentSize.cx) * Ratio));
  int32_t DH = int32_t(std::nearbyint((Parent->Height - StartParentSize.cy) * Ratio));
  // Caps growth at the room between the margins: 100 to 300 at ratio 2 gives 400, cut to 280 with
  // margins of 10. Shrinking is not limited here.
  DW = std::min(DW, Parent->Width - (Margins.Left + Margins.Right));
  DH = std::min(DH, Parent->Height - (Margins.Top + Margins.Bottom));
  const TRect R = ResizedBounds(DW, DH);
  TRef<TFrameControl> Hold = HoldControl(Control);
  TEvents* E = Control->GetEvents();
  E->Remove(CTRL_EVENT_AFTER_ORIGIN, this);
  Control->SetOrigin(R.Left, R.Top);
  // Handlers run by SetOrigin may destroy the control, and the destroy event then clears Control.
  if (Control) {
    E->Add(CTRL_EVENT_AFTER_ORIGIN, this);
    E->Remove(CTRL_EVENT_AFTER_SIZE, this);
    Control->SetSize(RectWidth(R), RectHeight(R));
    E->Add(CTRL_EVENT_AFTER_SIZE, this);
  }
}
