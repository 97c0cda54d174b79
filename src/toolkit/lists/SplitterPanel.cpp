/*
 * A coloured panel for a splitter that shows a one pixel line along one of its edges. The line is
 * a child panel which PlaceLine fits to the current size and side, at construction and after each
 * change of either. The mouse is tested against HitRect, not against the panel's size.
 */
#include "toolkit/lists/SplitterPanel.h"

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/SplitHelper_.h"
#include "toolkit/core/StylesStore.h"

namespace {

// The styles' separator tone: "separator" of the colour section, else the
// 3-D shadow.
TFColorA SeparatorColor(TControlStyles* S) {
  // Without a styles store there is no palette to ask, so a fixed grey is used.
  if (!S || !S->Store) return CLA_GRAY;
  return S->Store->GetColor(u"separator", S->Shadow3D);
}

}  // namespace

TSplitterPanel::TSplitterPanel(TDrawFrame* AFrame, TOrientation AOrientation)
    : TFrameControl(AFrame), Orientation(AOrientation) {
  SplitHelper = Orientation == orHorizontal ? GetHSplitter(this, nullptr, nullptr) : GetVSplitter(this, nullptr, nullptr);
  Line = AllocFramePanel(AddFrame(), String());
  Line->SetColor(SeparatorColor(GetControlStyles()));
  // Keeps the line from taking the mouse away from the panel beneath it.
  Line->SetMouseMode(cmm_Transparent);
  PlaceLine();
}

void TSplitterPanel::SetColor(const TFColorA& C) {
  Color = C;
  Refresh();
}

void TSplitterPanel::SetLineAtStart(bool B) {
  if (B == LineAtStart) return;
  LineAtStart = B;
  PlaceLine();
}

void TSplitterPanel::PlaceLine() {
  // A size change may arrive before the line has been made.
  if (!Line) return;
  if (Orientation == orHorizontal) {
    Line->SetSize(1, Height);
    // The size is set first because the far position depends on the line's width: a panel 5 wide
    // puts it at 4.
    Line->SetOrigin(LineAtStart ? 0 : Width - Line->Width, 0);
  } else {
    Line->SetSize(Width, 1);
    Line->SetOrigin(0, LineAtStart ? 0 : Height - Line->Height);
  }
}

void TSplitterPanel::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  PlaceLine();
}

void TSplitterPanel::DoPaint(TDrawSurface* Surface) { Surface->FillRect({0, 0, Width + 1, Height + 1}, Color); }

int32_t TSplitterPanel::HitTest(int32_t X, int32_t Y) {
  // Right and bottom are exclusive: a HitRect from 0 to 5 accepts 0 to 4.
  return X >= HitRect.Left && X < HitRect.Right && Y >= HitRect.Top && Y < HitRect.Bottom ? 1 : 0;
}
