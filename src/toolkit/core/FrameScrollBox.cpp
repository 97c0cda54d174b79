/*
 * Lays out a view, a content panel, up to two bars and an optional top panel, and keeps bar
 * positions and the content origin in agreement. Size and origin events of the content reach
 * EventProc, which runs UpdateScrollBars; that picks the bars, places everything and has
 * UpdateAxis clamp the origin and set each bar's fractions. A bar's change event runs the other
 * way, through FollowBar to the content origin. These paths call into each other, and they end
 * because each side acts only when its value differs.
 */
#include "toolkit/core/FrameScrollBox.h"

#include <algorithm>
#include <cmath>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/TopPanel.h"

namespace {

void MakeTransparentPanel(TFramePanel* P, bool Clip) {
  P->SetClip(Clip);
  P->SetColor(CLA_TRANSPARENT);
  P->SetMouseMode(cmm_Transparent);
}

}  // namespace

TFrameScrollBox* AllocFrameScrollBox(TDrawFrame* AFrame, const String& AName) {
  auto* B = new TFrameScrollBox(AFrame);
  B->SetName(AName);
  return B;
}

void SetScrollBarSteps(TFrameScrollBar* Bar, int32_t Range, const TScrollParams& Params) {
  if (!Bar || Range < 1) return;
  // With 400 pixels to travel, a small change of 8 becomes 0.02 and a large one of 64 becomes
  // 0.16.
  Bar->SetSmallChange(float(double(Params.SmallChange) / Range));
  Bar->SetLargeChange(float(double(Params.LargeChange) / Range));
}

// ---- Life -----------------------------------------------------------------------------

TFrameScrollBox::TFrameScrollBox(TDrawFrame* AFrame) : TFrameControl(AFrame), AllocScrollBar(ALLOCFRAMESCROLLBAR) {
  // The base AddFrame is named outright because the box's own one puts frames into ContentPanel,
  // which doesn't exist yet.
  ViewPanel = AllocFramePanel(TFrameControl::AddFrame(), String());
  MakeTransparentPanel(ViewPanel, true);
  ContentPanel = AllocFramePanel(ViewPanel->AddFrame(), String());
  MakeTransparentPanel(ContentPanel, false);
  ContentPanel->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_AFTER_ORIGIN}, this);
}

void TFrameScrollBox::Dispose() {
  // The panels and bars are children: they go with the tree, after the box
  // stopped following them.
  ViewPanel = ContentPanel = nullptr;
  // With the panels nil, EventProc and UpdateScrollBars return early if the base teardown still
  // leads to them.
  TopPanel = nullptr;
  HScrollBar = VScrollBar = nullptr;
  TFrameControl::Dispose();
}

TDrawFrame* TFrameScrollBox::AddFrame() { return ContentPanel ? ContentPanel->AddFrame() : nullptr; }

TTopPanel* TFrameScrollBox::GetTopPanel() {
  if (!TopPanel) {
    TopPanel = new TTopPanel(TFrameControl::AddFrame(), this);
    MakeTransparentPanel(TopPanel, true);
    UpdateScrollBars();
  }
  return TopPanel;
}

// ---- Settings -------------------------------------------------------------------------

void TFrameScrollBox::SetAutoBars(bool Value) {
  if (Value == AutoBars) return;
  AutoBars = Value;
  UpdateScrollBars();
}

void TFrameScrollBox::SetScrollBars(TScrollBars Value) {
  if (AutoBars || Value == ScrollBars) return;
  ScrollBars = Value;
  TRef<TFrameControl> Hold = HoldControl(this);
  UpdateScrollBars();
  DoChange(nullptr);
}

void TFrameScrollBox::SetHParams(const TScrollParams& Value) {
  if (Value == HParams) return;
  HParams = Value;
  SetScrollBarSteps(HScrollBar, ContentPanel->Width - ViewPanel->Width, HParams);
}

void TFrameScrollBox::SetVParams(const TScrollParams& Value) {
  if (Value == VParams) return;
  VParams = Value;
  SetScrollBarSteps(VScrollBar, ContentPanel->Height - ViewPanel->Height, VParams);
}

// ---- Layout ---------------------------------------------------------------------------

TFrameScrollBar* TFrameScrollBox::MakeBar(TSide Side) {
  // Bars belong to the box itself, not to the content, or they would scroll away with it.
  TFrameScrollBar* Bar = AllocScrollBar(TFrameControl::AddFrame(), Side, String());
  Bar->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  if (Side == sRight)
    Bar->SetSize(0, Height);
  else
    Bar->SetSize(Width, 0);
  return Bar;
}

void TFrameScrollBox::DropBar(TFrameScrollBar*& Bar) {
  // The member is cleared before the bar is freed, so calls made during the freeing find no bar.
  if (TFrameScrollBar* B = std::exchange(Bar, nullptr)) {
    if (B->Events) B->Events->Remove(CTRL_EVENT_CHANGE, this);
    B->Free();
  }
}

void TFrameScrollBox::UpdateScrollBars() {
  if (!ViewPanel || !ContentPanel) return;
  TRef<TFrameControl> Hold = HoldControl(this);
  const int32_t CW = ContentPanel->Width, CH = ContentPanel->Height;
  // 1. Which bars (a vertical bar can make a horizontal one necessary).
  if (AutoBars) {
    int32_t W = Width, H = Height;
    if (TopPanel) H -= TopPanel->Height;
    ScrollBars = 0;
    if (AllocScrollBar) {
      // Each bar takes room from the other direction, so the test repeats after a vertical one is
      // added. Box 200 x 100, content 195 x 150, bars 16 thick: the width fits at first, the
      // height doesn't; the vertical bar leaves 184, less than 195, so the second round adds the
      // horizontal bar too. Each bit is set once at most, so the loop ends.
      for (;;) {
        if (W < CW && !HasScrollBar(ScrollBars, orHorizontal)) {
          ScrollBars |= ScrollBarBit(orHorizontal);
          if (!HScrollBar) HScrollBar = MakeBar(sBottom);
          H -= HScrollBar->Height;
        }
        if (H < CH && !HasScrollBar(ScrollBars, orVertical)) {
          ScrollBars |= ScrollBarBit(orVertical);
          if (!VScrollBar) VScrollBar = MakeBar(sRight);
          W -= VScrollBar->Width;
          continue;
        }
        break;
      }
    }
  }
  // 2. Make and drop.
  const bool HasH = HasScrollBar(ScrollBars, orHorizontal) && AllocScrollBar;
  const bool HasV = HasScrollBar(ScrollBars, orVertical) && AllocScrollBar;
  if (HasH && !HScrollBar) HScrollBar = MakeBar(sBottom);
  if (HasV && !VScrollBar) VScrollBar = MakeBar(sRight);
  if (!HasH) DropBar(HScrollBar);
  if (!HasV) DropBar(VScrollBar);
  // 3. and 4. Lengths and places.
  if (HScrollBar && VScrollBar) {
    // Each bar stops short of the other so the corner stays free, but neither is asked to be
    // shorter than 48.
    VScrollBar->SetSize(VScrollBar->Width, std::max(48, Height - HScrollBar->Height));
    HScrollBar->SetSize(std::max(48, Width - VScrollBar->Width), HScrollBar->Height);
  } else if (VScrollBar) {
    VScrollBar->SetSize(VScrollBar->Width, std::max(48, Height));
  } else if (HScrollBar) {
    HScrollBar->SetSize(std::max(48, Width), HScrollBar->Height);
  }
  int32_t VW = Width, VH = Height;
  if (VScrollBar) {
    VScrollBar->SetOrigin(Width - VScrollBar->Width, 0);
    VW = Width - VScrollBar->Width;
  }
  if (HScrollBar) {
    HScrollBar->SetOrigin(0, Height - HScrollBar->Height);
    VH = Height - HScrollBar->Height;
  }
  // 5. The view, below the top panel.
  if (TopPanel) VH -= TopPanel->Height;
  ViewPanel->SetSize(VW, VH);
  if (TopPanel) {
    ViewPanel->SetOrigin(0, TopPanel->Height);
    // The panel's own size is passed back so that TTopPanel::DoAdjustSize can swap in the new view
    // width.
    TopPanel->SetSize(TopPanel->Width, TopPanel->Height);
  }
  // 6. and 7. Ranges and positions (the view size is read again: the top
  // panel's layout may have run a nested update).
  UpdateAxis(VScrollBar, true, ViewPanel->Height, VParams);
  UpdateAxis(HScrollBar, false, ViewPanel->Width, HParams);
}

void TFrameScrollBox::UpdateAxis(TFrameScrollBar* Bar, bool Vertical, int32_t ViewSize,
                                 const TScrollParams& Params) {
  const int32_t ContentSize = Vertical ? ContentPanel->Height : ContentPanel->Width;
  const TPoint O = ContentPanel->GetOrigin();
  const int32_t Origin = Vertical ? O.Y : O.X;
  auto MoveContent = [&](int32_t V) {
    if (Vertical)
      ContentPanel->SetOrigin(O.X, V);
    else
      ContentPanel->SetOrigin(V, O.Y);
  };
  if (!Bar) {
    // Without a bar this axis doesn't scroll, so the content goes back to the start.
    if (Origin != 0) MoveContent(0);
    return;
  }
  int32_t Range = ContentSize - ViewSize;
  if (Range > 0 && ContentSize > 0)
    Bar->SetEnabled(true);
  else
    Bar->SetEnableMode(em_Disable);
  Range = std::max(Range, 0);
  // Content 1000 in a view of 300 has a range of 700; an origin of -900 gives 900, is cut to 700,
  // and the content moves to -700. The bar then gets position 1 and page 0.3.
  int32_t Pos = -Origin;
  Pos = Pos < 0 ? 0 : std::min(Pos, Range);
  if (Origin != -Pos) MoveContent(-Pos);
  // A range of 0 has disabled the bar, and skipping it here also avoids dividing by zero.
  if (Bar->EnableMode != em_Disable) {
    Bar->SetParams(float(double(Pos) / Range), float(double(ViewSize) / ContentSize), true);
    SetScrollBarSteps(Bar, Range, Params);
  }
}

void TFrameScrollBox::DoAfterSetSize() {
  UpdateScrollBars();
  if (Frame) Frame->SetClip({0, 0, Width, Height}, true);
  TFrameControl::DoAfterSetSize();
}

// ---- Following --------------------------------------------------------------------------

void TFrameScrollBox::FollowBar(TFrameScrollBar* Bar, bool Vertical) {
  const int32_t Range =
      Vertical ? ContentPanel->Height - ViewPanel->Height : ContentPanel->Width - ViewPanel->Width;
  // Rounding, not truncating, gives back the pixel that UpdateAxis turned into a float fraction;
  // otherwise the content could creep by one.
  int32_t Pos = int32_t(std::nearbyint(float(Range) * Bar->Pos));
  if (Pos < 0) Pos = 0;
  const TPoint O = ContentPanel->GetOrigin();
  if (Vertical && O.Y != -Pos) ContentPanel->SetOrigin(O.X, -Pos);
  if (!Vertical && O.X != -Pos) ContentPanel->SetOrigin(-Pos, O.Y);
}

void TFrameScrollBox::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (!ContentPanel || !ViewPanel) return;
  TRef<TFrameControl> Hold = HoldControl(this);
  if (EventID == CTRL_EVENT_CHANGE) {
    // Step changes fire this event too, but they leave Pos alone, so the content normally stays
    // put.
    if (HScrollBar && Sender == HScrollBar) FollowBar(HScrollBar, false);
    if (VScrollBar && Sender == VScrollBar) FollowBar(VScrollBar, true);
  } else if (Sender == ContentPanel && (EventID == CTRL_EVENT_AFTER_SIZE || EventID == CTRL_EVENT_AFTER_ORIGIN)) {
    UpdateScrollBars();
    DoChange(nullptr);
  }
}

// ---- Top panel --------------------------------------------------------------------------

void TTopPanel::DoAdjustSize(int32_t& W, int32_t& H) {
  TFramePanel::DoAdjustSize(W, H);
  if (Owner && Owner->ViewPanel) W = Owner->ViewPanel->Width;
}

void TTopPanel::DoAfterSetSize() {
  // A new height moves the view's top edge, so the box lays out again.
  if (Owner) Owner->UpdateScrollBars();
  TFramePanel::DoAfterSetSize();
}
