#pragma once
// What the controls library's logic tests share: a frame tree on a
// recording device whose text elements are real (the font services lay
// them out), a root control with control styles at a chosen scale, a
// surface that also records the limits and text colours of each call, and
// an event log. ControlsEnvironment.cpp installs the image units and the
// font services before the first test.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "RecordingSurface.h"
#include "graphics/text/ImageTextElement.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

namespace controlstest {

class TTextRecordingDevice : public toolkittest::TRecordingFrameDevice {
public:
  TTextElement* AllocText(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                          TRunDirectionOverride Direction) override {
    return AllocImageTextElement(Text, Start, Count, Font, Direction);
  }
  TFontSize GetFontSize(const TFontParams& Font) override { return ::GetFontSize(Font); }
};

// Each call with the limit it was given and, for text, the element's
// colour at the call.
struct TLimitOp {
  std::string Kind;
  TRect Limit;  // device coordinates
  TPoint At;    // device coordinates
  const void* Object = nullptr;
  TFColor TextColor;
  TDrawTransform Transform;
};

class TLimitSurface : public toolkittest::TRecordingSurface {
public:
  std::vector<TLimitOp> Calls;
  TPoint Dev(int32_t X, int32_t Y) const { return {X + Origin.X, Y + Origin.Y}; }
  void DrawImage(TImage* Image, const TRect& R, int32_t X, int32_t Y) override {
    TRecordingSurface::DrawImage(Image, R, X, Y);
    Calls.push_back({"image", ToDevice(R), Dev(X, Y), Image, {}, {}});
  }
  void DrawImageEx(TImage* Image, const TRect& R, TDrawTransform& T) override {
    TRecordingSurface::DrawImageEx(Image, R, T);
    Calls.push_back({"imageex", ToDevice(R), Dev(0, 0), Image, {}, T});
  }
  void TextElementOut(TTextElement* Text, const TPoint& P, const TRect& Clip) override {
    TRecordingSurface::TextElementOut(Text, P, Clip);
    Calls.push_back({"text", ToDevice(Clip), Dev(P.X, P.Y), Text, Text->Font.Colors.Color, {}});
  }
  void FillRect(const TRect& R, const TFColorA& Color) override {
    TRecordingSurface::FillRect(R, Color);
    Calls.push_back({"fill", ToDevice(R), Dev(R.Left, R.Top), nullptr, FColorAToFColor(Color), {}});
  }
};

class TControlsRoot : public TGroupControl {
public:
  using TGroupControl::TGroupControl;
  TControlStyles* Styles = nullptr;  // not owned
  TControlStyles* GetControlStyles() override { return Styles; }
};

// "name:id" (plus what Extra adds) for every event of the watched controls.
class TControlsEventLog : public TEventHandler {
public:
  std::vector<std::string> Lines;
  std::function<std::string(TRefObject* Sender, int32_t ID)> Extra;
  void EventProc(TRefObject* Sender, int32_t ID, TRefObject*) override {
    const String N = static_cast<TFrameControl*>(Sender)->GetName();
    Lines.push_back(std::string(N.begin(), N.end()) + ":" + std::to_string(ID) + (Extra ? Extra(Sender, ID) : ""));
  }
  void Watch(TFrameControl* C, std::initializer_list<int32_t> IDs) { C->GetEvents()->AddEx(IDs, this); }
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }
};

// A root of 400 x 300 on a recording device with the light store's styles
// at Scale; everything is freed in TearDown.
struct TControlsFixture {
  TTextRecordingDevice* Device = nullptr;
  TDrawFrame* RootFrame = nullptr;
  TControlsRoot* Root = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TControlsEventLog* Log = nullptr;

  void Open(double Scale) {
    Device = new TTextRecordingDevice;
    RootFrame = Device->AllocRootFrame();
    Root = new TControlsRoot(RootFrame);
    Root->SetName(u"root");
    Root->SetSize(400, 300);
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, Scale, Scale);
    Root->Styles = Styles;
    Log = new TControlsEventLog;
  }
  void Close() {
    TRefObject::Free(std::exchange(Root, nullptr));
    TRefObject::Free(std::exchange(RootFrame, nullptr));
    TRefObject::Free(std::exchange(Device, nullptr));
    TRefObject::Free(std::exchange(Log, nullptr));
    TRefObject::Free(std::exchange(Styles, nullptr));
    TRefObject::Free(std::exchange(Store, nullptr));
  }
  // A mouse event at a root point through the device's dispatch.
  void Mouse(TMouseAction A, int32_t X, int32_t Y, int32_t Button = 0, TShiftState Shift = {}) {
    Device->PerformMouse(RootFrame, {X, Y}, {X, Y}, Shift, A, Button, true);
  }
  void Paint(TLimitSurface& S) {
    Device->Update(RootFrame, {0, 0}, Rect(0, 0, 400, 300));
    Device->Paint(&S, RootFrame, {0, 0}, Rect(0, 0, 400, 300));
  }
};

}  // namespace controlstest
