#pragma once
// Shared pieces of the item view tests: a fake toolkit clock, a content
// control of a fixed size, and a bench that hosts a TFrameListView filled
// with N cells on a recording device.

#include <cstdint>
#include <memory>

#include "ControlTestBench.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/ListViewItem.h"

namespace toolkittest {

inline uint32_t ItemViewFakeNow = 1000;
inline uint32_t ItemViewFakeClock() { return ItemViewFakeNow; }

// Installs the fake clock for the scope.
class TItemViewClockScope {
public:
  TItemViewClockScope() : FSaved(TOOLKITCLOCK) { TOOLKITCLOCK = &ItemViewFakeClock; }
  ~TItemViewClockScope() { TOOLKITCLOCK = FSaved; }
  void Advance(uint32_t Ms) { ItemViewFakeNow += Ms; }

private:
  uint32_t (*FSaved)();
};

// A plain content control that takes the mouse inside its size.
class TItemViewTestContent : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
};

class TItemViewBench : public TControlBench {
public:
  TFrameListView* View = nullptr;

  // A view at (10, 20) of W x H with N cells whose content is CW x CH.
  TItemViewBench(int32_t N, bool Multiline, int32_t W = 400, int32_t H = 300, int32_t CW = 100, int32_t CH = 60) {
    View = new TFrameListView(Root->AddFrame());
    View->SetName(u"view");
    View->SetOrigin(10, 20);
    View->SetMultiline(Multiline);
    View->SetMultiselect(true);
    View->SetSize(W, H);
    View->BeginUpdate();
    for (int32_t I = 0; I < N; ++I) AddCell(View->GetCount(), CW, CH);
    View->EndUpdate();
  }
  TFrameControl* AddCell(int32_t At, int32_t CW = 100, int32_t CH = 60) {
    TDrawFrame* F = View->InsertItem(At);
    auto* C = new TItemViewTestContent(F);
    C->SetSize(CW, CH);
    static_cast<TListViewItem*>(C->Parent)->SetControl(C);
    return C;
  }
  // The centre of cell I in root coordinates.
  TPoint CellCenter(int32_t I) {
    const TRect R = View->GetItemRect(I);
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }
  std::string Selected() {
    std::string S;
    for (int32_t I = 0; I < View->GetCount(); ++I) S += View->GetSelected(I) ? '1' : '0';
    return S;
  }
  void Pulse() { Device->PerformAnimate(); }
  void Update() { Device->Update(RootFrame, {0, 0}, {0, 0, 100000, 100000}); }
  int32_t MouseWith(TMouseAction A, int32_t X, int32_t Y, int32_t Button, TShiftState S) {
    return Device->PerformMouse(RootFrame, {X, Y}, {X, Y}, S, A, Button, true);
  }
  void ClickWith(const TPoint& P, TShiftState K) {
    MouseWith(mMove, P.X, P.Y, 0, K);
    MouseWith(mDown, P.X, P.Y, MOUSE_LEFT, K | TShiftState{ssLeft});
    MouseWith(mUp, P.X, P.Y, MOUSE_LEFT, K);
  }
};

}  // namespace toolkittest
