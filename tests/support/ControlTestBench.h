#pragma once
// A window-less bench for the controls' logic tests: a recording frame
// device with a root control that supplies the control styles of a store
// at a chosen scale, an event log, and key and mouse records fed through
// the same entries the window uses (the root's key entry, the device's
// mouse dispatch), so focus, capture and hit testing run as in the program.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "FixedTextElement.h"
#include "RecordingSurface.h"
#include "StyledTestControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

namespace toolkittest {

// Writes "name:id" for every event of the controls it watches.
class TControlBenchLog : public TEventHandler {
public:
  std::vector<std::string> Lines;
  void EventProc(TRefObject* Sender, int32_t ID, TRefObject*) override {
    const auto* C = dynamic_cast<TFrameControl*>(Sender);
    const String N = C ? C->GetName() : String(u"?");
    Lines.push_back(std::string(N.begin(), N.end()) + ":" + std::to_string(ID));
  }
  void Watch(TFrameControl* C, std::initializer_list<int32_t> IDs) { C->GetEvents()->AddEx(IDs, this); }
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }
};

// Fixed-width text in the metrics of a 9-point face, grown with the bench's
// scale as a window's device measures fonts at its pixels per inch: ascent
// 9 x scale (truncated), descent a quarter of that. Sizes that depend on
// the font are then the same whatever face the machine has.
class TScaledTextDevice : public TFixedTextDevice {
public:
  double FontScale = 1;
  TFontSize GetFontSize(const TFontParams&) override {
    const int32_t A = int32_t(9 * FontScale), D = A / 4;
    return {A, D, A + D};
  }
};

class TControlBench {
public:
  TScaledTextDevice* Device = nullptr;
  TDrawFrame* RootFrame = nullptr;
  TStyledTestRoot* Root = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TControlBenchLog* Log = nullptr;

  explicit TControlBench(double Scale = 1.0, bool Dark = false) {
    Device = new TScaledTextDevice;
    Device->FontScale = Scale;
    RootFrame = Device->AllocRootFrame();
    Store = new TStylesStore(BuiltinStylesText(), Dark ? u"darkcolors" : u"lightcolors");
    Styles = new TControlStyles(Store, Scale, Scale);
    Root = new TStyledTestRoot(RootFrame);
    Root->Styles = Styles;
    Root->SetName(u"root");
    Root->SetSize(800, 600);
    Log = new TControlBenchLog;
  }
  ~TControlBench() {
    Log->Free();
    Root->Free();
    RootFrame->Free();
    Styles->Free();
    Store->Free();
    Device->Free();
  }
  TControlBench(const TControlBench&) = delete;
  TControlBench& operator=(const TControlBench&) = delete;

  // A key through the window's key entry; returns whether it was handled.
  bool Key(uint16_t K, TKeyAction A, TShiftState S = {}) {
    auto D = MakeRef<TKeyboardData>();
    D->Key = K;
    D->Action = A;
    D->Shift = S;
    Root->HandleKey(D.Get());
    return D->Handled;
  }
  // A mouse event at a root point; a press or release of the left button
  // sets or clears ssLeft as the platform does.
  int32_t Mouse(TMouseAction A, int32_t X, int32_t Y, int32_t Button = 0) {
    if (A == mDown && Button == MOUSE_LEFT) Held.Include(ssLeft);
    if (A == mUp && Button == MOUSE_LEFT) Held.Exclude(ssLeft);
    return Device->PerformMouse(RootFrame, {X, Y}, {X + 1000, Y + 500}, Held, A, Button, true);
  }
  void Click(int32_t X, int32_t Y) {
    Mouse(mMove, X, Y);
    Mouse(mDown, X, Y, MOUSE_LEFT);
    Mouse(mUp, X, Y, MOUSE_LEFT);
  }
  // The update pass, then a paint of the whole tree onto S.
  void Paint(TRecordingSurface& S) {
    Device->Update(RootFrame, {0, 0}, {0, 0, 100000, 100000});
    Device->Paint(&S, RootFrame, {0, 0}, {0, 0, 100000, 100000});
  }
  std::string FocusedName() {
    TFrameControl* C = Root;
    while (C->ActiveChild) C = C->ActiveChild;
    const String N = C->GetName();
    return std::string(N.begin(), N.end());
  }

private:
  TShiftState Held;
};

}  // namespace toolkittest
