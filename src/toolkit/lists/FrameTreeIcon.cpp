/*
 * Draws a tree node's arrow and turns the mouse over it into hot state and events of the icon
 * itself. State, Level and IsHot are the inputs: DoInitIcon picks the matching picture and
 * DoRealignControls places it after the indentation. The arrow is a child with its own mouse
 * events, which EventProc converts to the icon's coordinates and feeds into DoMouse and
 * DoMouseLeave. Changing the hot flag through SetIsHot runs DoInitIcon again.
 */
#include "toolkit/lists/FrameTreeIcon.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/VectorIcons.h"

namespace {

double TreeIconScale(TFrameControl* Control) {
  TControlStyles* S = Control ? Control->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

}  // namespace

int32_t TreeScaled(TFrameControl* Control, int32_t V) { return int32_t(std::trunc(V * TreeIconScale(Control))); }

TFrameTreeIcon::TFrameTreeIcon(TDrawFrame* AFrame, const String& AName, TTreeItemState AState, int32_t ALevel)
    : TFrameControl(AFrame), Level(ALevel), State(AState) {
  SetName(AName);
  AcceptWheel = false;
  // Needs Level and State, which the initialiser list has already set.
  DoInitIcon();
}

void TFrameTreeIcon::Dispose() {
  TRefObject::Free(std::exchange(ArrowImage, nullptr));
  TFrameControl::Dispose();
}

void TFrameTreeIcon::DoInitIcon() {
  if (!ArrowControl) {
    ArrowControl = AllocFrameImage(AddFrame(), u"Arrow");
    ArrowControl->SetName(u"Arrow");
    ArrowControl->SetBkColor(CLA_TRANSPARENT);
    ArrowControl->AcceptWheel = false;
    ArrowControl->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE}, this);
  }
  TImage* New = nullptr;
  if (State == tisExpanded || State == tisCollapsed) {
    TControlStyles* S = GetControlStyles();
    New = GetTreeArrow(S ? S->Store : nullptr, float(TreeIconScale(this)), State == tisExpanded, IsHot, true);
  }
  // The control shows the image while this reference keeps it.
  ArrowControl->SetImage(New, false, ism_ResetTransformAndAutoSize);
  // Without a picture there is nothing to size the control by, so it is shrunk by hand; otherwise
  // a node that lost its children would keep the old arrow's area.
  if (!New) ArrowControl->SetSize(0, 0);
  // The old picture is released only now, after the control has been given the new one, so the
  // control is not left showing a freed picture.
  TRefObject::Free(std::exchange(ArrowImage, New));
  DoRealignControls();
}

void TFrameTreeIcon::SetIsHot(bool Value) {
  // DoMouse calls this for each mouse event, so the check saves fetching the same arrow again and
  // again.
  if (Value == IsHot) return;
  IsHot = Value;
  DoInitIcon();
}

// The step is truncated before it is multiplied, so all levels indent equally: at scale 1.2 a step
// is 9, and level 3 gives 27 rather than 28.
int32_t TFrameTreeIcon::GetLevelSpace() { return Level * TreeScaled(this, CTREELEVELSPACE); }

int32_t TFrameTreeIcon::GetArrowWidth(int32_t ALevel, TFrameControl* Control) {
  (void)ALevel;
  return TreeScaled(Control, CARROWSIZE.cx);
}

int32_t TFrameTreeIcon::GetRequiredWidth() { return GetLevelSpace() + GetArrowWidth(Level, this); }

int32_t TFrameTreeIcon::GetRequiredHeight(int32_t W) {
  (void)W;
  const int32_t P = Parent ? Parent->Height : 0;
  return std::max(P, ArrowControl ? ArrowControl->Height : 0);
}

void TFrameTreeIcon::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  // Only the width has a lower limit: at scale 1, level 2 needs 16 for the indentation and 16 for
  // the arrow cell, so 32.
  W = std::max(W, GetRequiredWidth());
}

void TFrameTreeIcon::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoRealignControls();
}

void TFrameTreeIcon::DoRealignControls() {
  if (!ArrowControl) return;
  // At scale 1 and level 2 the arrow starts at 16 + 4 = 20. An arrow taller than the icon stays at
  // the top instead of getting a negative origin.
  ArrowControl->SetOrigin(GetLevelSpace() + TreeScaled(this, CTREEARROWGAP),
                          std::max((Height - ArrowControl->Height) / 2, 0));
}

int32_t TFrameTreeIcon::HitTest(int32_t X, int32_t Y) {
  return TFrameControl::HitTest(X, Y) != 0 ? TREE_HIT_ARROW : 0;
}

void TFrameTreeIcon::DoMouse(TMouseData* M) {
  // Handlers run from here may free the icon, for instance when a click rebuilds the tree; the
  // hold keeps it valid until the method returns.
  TRef<TFrameControl> Self = HoldControl(this);
  SetIsHot(true);
  TFrameControl::DoMouse(M);
}

void TFrameTreeIcon::DoMouseLeave() {
  TRef<TFrameControl> Self = HoldControl(this);
  SetIsHot(false);
  TFrameControl::DoMouseLeave();
}

void TFrameTreeIcon::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender != ArrowControl || !ArrowControl) return;
  // The arrow's own mouse counts as the icon's.
  if (EventID == CTRL_EVENT_MOUSE) {
    if (auto* M = dynamic_cast<TMouseData*>(Data)) {
      const TPoint O = ArrowControl->GetOrigin();
      const TPoint Saved = M->Pos;
      // The position arrives relative to the arrow: (3, 5) with the arrow at (20, 4) becomes (23,
      // 9). It is restored afterwards because the same data object belongs to the arrow's event
      // and may have further readers.
      M->Pos = {Saved.X + O.X, Saved.Y + O.Y};
      DoMouse(M);
      M->Pos = Saved;
    }
  } else if (EventID == CTRL_EVENT_MOUSE_LEAVE) {
    DoMouseLeave();
  }
}
