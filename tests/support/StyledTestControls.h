#pragma once
// Small styled controls for the toolkit's window tests and benchmarks: a
// box that paints the view of its style state (def, hot, down, focused,
// disabled) and clicks like a button, and a root control that supplies the
// control styles and takes the window's keys. The real controls come with
// the controls library; these exercise the core the same way.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StageGenerator.h"
#include "toolkit/core/StylesStore.h"

namespace toolkittest {

class TStyledTestBox : public TFrameControl {
public:
  TStyledTestBox(TDrawFrame* F, const String& AStyle) : TFrameControl(F), Style(AStyle) { SetTabStop(true); }

  String Style;
  String StateName = u"def";
  TStageView* View = nullptr;  // one reference
  bool Hot = false;
  bool Pressed = false;
  int32_t Clicks = 0;
  int32_t Wheels = 0;
  std::vector<std::string>* Log = nullptr;

  void UpdateState() {
    const char16_t* S = !GetEnabled()           ? u"disabled"
                        : (Pressed && Hot)      ? u"down"
                        : Hot                   ? u"hot"
                        : Focused               ? u"focused"
                                                : u"def";
    if (StateName == S) return;
    StateName = S;
    Refresh();
  }
  void DoPaint(TDrawSurface* Surface) override {
    TControlStyles* St = GetControlStyles();
    if (!St) return;
    TStyleState::UpdateView(St->GetState(Style, StateName), View, Width, Height);
    if (View) View->DrawTo(Surface, 0, 0, {0, 0, Width, Height});
  }
  void DoMouse(TMouseData* M) override {
    TFrameControl::DoMouse(M);
    if (Log) {
      static const char* Names[] = {"move", "down", "up", "dbl", "wheel"};
      Log->push_back(GetNameText() + ":" + Names[M->Action] + " " + std::to_string(M->Pos.X) + "," +
                     std::to_string(M->Pos.Y));
    }
    if (!GetEnabled()) return;
    Hot = HitTest(M->Pos.X, M->Pos.Y) != 0;
    if (M->Action == mDown && M->Button == 1) {
      Pressed = true;
      SetFocus();
    } else if (M->Action == mUp && M->Button == 1) {
      const bool Click = Pressed && Hot;
      Pressed = false;
      UpdateState();
      if (Click) Click_();
      return;
    } else if (M->Action == mWheel) {
      ++Wheels;
      M->Wheel.CheckTarget(this);
    }
    UpdateState();
  }
  void DoMouseLeave() override {
    TFrameControl::DoMouseLeave();
    Hot = false;
    UpdateState();
  }
  void DoFocusChange() override {
    TFrameControl::DoFocusChange();
    UpdateState();
  }
  void DoEnableChange() override {
    TFrameControl::DoEnableChange();
    UpdateState();
  }
  void DoKeyboard(TKeyboardData* D) override {
    TFrameControl::DoKeyboard(D);
    if (D->Action == kPress && D->Key == 32) {
      D->Handled = true;
      Click_();
    }
  }
  std::string GetNameText() const {
    const String N = GetName();
    return std::string(N.begin(), N.end());
  }

protected:
  void Dispose() override {
    TStyleState::FreeView(View);
    TFrameControl::Dispose();
  }

private:
  void Click_() {
    TRef<TFrameControl> Self = TRef<TFrameControl>::Share(this);
    ++Clicks;
    DoClick();
  }
};

class TStyledTestRoot : public TGroupControl {
public:
  using TGroupControl::TGroupControl;
  TControlStyles* Styles = nullptr;  // not owned
  TControlStyles* GetControlStyles() override { return Styles; }
  // The window's key entry (TDrawFrameForm::OnKeyboard).
  void HandleKey(TKeyboardData* D) { PerformKeyboard(D); }
};

}  // namespace toolkittest
