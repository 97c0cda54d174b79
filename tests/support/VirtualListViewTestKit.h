#pragma once
// Shared pieces of the tests of the item view over caller controls: a
// caller control of a fixed size and a bench hosting a TVirtualListView on
// a recording device (scale 1: gap 4, the styled scroll bars 16 wide), with mouse
// helpers that report the held button as the platform does.

#include <cstdint>
#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "ItemViewTestKit.h"
#include "toolkit/lists/VirtualListView.h"
#include "toolkit/services/DragDropManager.h"

namespace toolkittest {

// The process's drag manager and its mouse records live for the process:
// a test environment makes them before the first test counts objects.
inline void MakeDragManagerForProcess() {
  DragManager()->StartDragDropEx(nullptr, nullptr, nullptr, nullptr, nullptr);
  DragManager()->EndDragDrop(nullptr, true);
}

// A caller control: takes the mouse inside its size.
class TVirtualTestItem : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  int32_t Number = 0;
};

class TVirtualViewBench : public TControlBench {
public:
  TVirtualListView* View = nullptr;

  // A view at (10, 20) of W x H holding N items of IW x IH.
  TVirtualViewBench(int32_t N, bool MultiLine, int32_t W = 400, int32_t H = 300, int32_t IW = 100, int32_t IH = 60) {
    View = new TVirtualListView(Root->AddFrame());
    View->SetName(u"view");
    View->SetOrigin(10, 20);
    View->SetMultiLine(MultiLine);
    View->SetMultiSelect(true);
    View->SetSize(W, H);
    View->BeginUpdate();
    for (int32_t I = 0; I < N; ++I) Add(View->GetCount(), IW, IH);
    View->EndUpdate(0);
  }
  // A caller control of CW x CH made an item at At.
  TVirtualTestItem* Add(int32_t At, int32_t CW = 100, int32_t CH = 60) {
    auto* C = new TVirtualTestItem(View->AddFrame());
    C->Number = Made++;
    C->SetSize(CW, CH);
    View->Insert(At, C);
    return C;
  }
  // The centre of item I's control in root (window) coordinates.
  TPoint ItemCenter(int32_t I) {
    TFrameControl* C = View->GetItems(I);
    const TPoint P = C->ClientToAbsolute(0, 0);
    return {P.X + C->Width / 2, P.Y + C->Height / 2};
  }
  // Content point to root point.
  TPoint FromContent(int32_t X, int32_t Y) { return View->Content->ClientToAbsolute(X, Y); }
  std::string Selected() {
    std::string S;
    for (int32_t I = 0; I < View->GetCount(); ++I) S += View->GetSelected(I) ? '1' : '0';
    return S;
  }
  void SetSelection(const std::string& S) {
    for (int32_t I = 0; I < View->GetCount() && size_t(I) < S.size(); ++I) View->SetSelected(I, S[size_t(I)] == '1');
  }
  void Pulse() { Device->PerformAnimate(); }
  void Update() { Device->Update(RootFrame, {0, 0}, {0, 0, 100000, 100000}); }
  int32_t MouseAt(TMouseAction A, const TPoint& P, int32_t Button, TShiftState S) {
    return Device->PerformMouse(RootFrame, P, P, S, A, Button, true);
  }
  void ClickAt(const TPoint& P, TShiftState K = {}) {
    MouseAt(mMove, P, 0, K);
    MouseAt(mDown, P, MOUSE_LEFT, K | TShiftState{ssLeft});
    MouseAt(mUp, P, MOUSE_LEFT, K);
  }
  // A press at From, moves to To in Steps, no release.
  void PressAndDrag(const TPoint& From, const TPoint& To, TShiftState K = {}, int32_t Steps = 4) {
    MouseAt(mMove, From, 0, K);
    MouseAt(mDown, From, MOUSE_LEFT, K | TShiftState{ssLeft});
    for (int32_t S = 1; S <= Steps; ++S)
      MouseAt(mMove, {From.X + (To.X - From.X) * S / Steps, From.Y + (To.Y - From.Y) * S / Steps}, 0,
              K | TShiftState{ssLeft});
  }
  void Release(const TPoint& P, TShiftState K = {}) { MouseAt(mUp, P, MOUSE_LEFT, K); }

private:
  int32_t Made = 0;
};

}  // namespace toolkittest
