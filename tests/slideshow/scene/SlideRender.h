#pragma once
// A slide loaded from INI text and drawn through the compositor and the
// output-frame wrapper into a small bitmap on the GL back end, with probes
// against CPU references.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../../gpu/gl/GLTestDevice.h"
#include "../../gpu/compositor/OffscreenOutput.h"
#include "../SlideIniUtil.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "slideshow/scene/KivSlide.h"

class TSlideRender : public TOffscreenOutput {
public:
  int32_t W = 0, H = 0;
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;

  // Opens a W x H output and loads the slide of Project's sections [Main],
  // [Slide] and [Times] for Host (nil allowed), sized before loading as the
  // slide producer does.
  void Open(int32_t AW, int32_t AH, const std::string& Project, TKivSlideHost* Host = nullptr) {
    W = AW;
    H = AH;
    ASSERT_TRUE(OpenOutput(W, H));
    Ini = IniFromText(Project);
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Host, 0, nullptr));
    Slide->SetSize({float(W), float(H)});
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->VisSizeUpdate({float(W), float(H)});
  }
  void Close() {
    Slide.Reset();
    CloseOutput();
  }
  void DrawAt(double T) {
    Slide->SetTime(T, false, true);
    ASSERT_TRUE(Wrapper->Draw(Slide.Get()));
  }
  TFColorA At(int32_t X, int32_t Y) const { return Frame->Pixels32(Y)[X]; }
};

inline void ExpectRGB(const TFColorA& Got, int R, int G, int B, const std::string& What, int Tolerance = 2) {
  EXPECT_NEAR(Got.R, R, Tolerance) << What;
  EXPECT_NEAR(Got.G, G, Tolerance) << What;
  EXPECT_NEAR(Got.B, B, Tolerance) << What;
}
