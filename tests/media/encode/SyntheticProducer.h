#pragma once
// A frame producer without a renderer, and a project file for it: opens the project INI, takes the
// show's length from it like the render thread and fills the pool on its own
// thread with frame i as flat Y = 16 + (i * 7) mod 200, Cb 100, Cr 150. It
// can stall after a frame (until aborted), wait before a frame while a gate
// is shut, or fail at one.

#include <atomic>
#include <chrono>
#include <cstdint>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../audio/AudioTestSupport.h"
#include "TempFolder.h"
#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "files/Stream.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "ini/IniFile.h"
#include "media/encode/FrameProducer.h"
#include "media/encode/RenderPool.h"

inline uint8_t SyntheticLuma(int32_t Frame) { return uint8_t(16 + (Frame * 7) % 200); }

class TSyntheticProducer : public TFrameProducer {
public:
  int32_t StallAfter = -1;  // frame after which it waits for the abort
  int32_t FailAt = -1;      // frame it cannot produce
  // Before frame GateAt it waits while *Gate is true (or until aborted).
  int32_t GateAt = -1;
  const std::atomic<bool>* Gate = nullptr;
  bool RefuseOpen = false;
  std::atomic<int32_t> Produced{0};
  TFrameProducerParams Params;

  bool Open(const TFrameProducerParams& P) override {
    Params = P;
    if (RefuseOpen) return false;
    FIni = new TIniFile;
    if (!FIni->LoadFromFile(P.ProjectFile)) return false;
    FDuration = ShowDuration(FIni, P.PreviewSeconds);
    FPool = new TThreadRenderPool(P.FrameSize, 3);
    return StartActivity(MakeMethod<&TSyntheticProducer::Loop>(this), false);
  }

  void Loop() {
    TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Params.FrameSize, PF_BGR8));
    const int32_t Last = int32_t(0.001 * FDuration * Params.FrameRate);
    for (int32_t I = 0; I <= Last && !GetAborted(); ++I) {
      while (I == GateAt && Gate && Gate->load() && !GetAborted())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (I == FailAt) {
        Fail();
        return;
      }
      B->FillRect(Rect(0, 0, B->Width, B->Height), TFColorA{150, 100, SyntheticLuma(I), 255});
      if (!FPool->Put(B.Get(), Rect(0, 0, B->Width, B->Height))) return;
      Produced = I + 1;
      if (I == StallAfter) {
        Lock();
        while (!GetAborted()) Await();
        Unlock();
        return;
      }
    }
  }
};

// A show of DurationMs in one slide, with a music track over a WAV when
// Music is set.
inline String WriteSyntheticProject(const TTempFolder& T, int32_t DurationMs, bool Music,
                                    const String& Name = u"show.kiv") {
  std::string Text = "[Times]\nopt_slidescount=1\nopt_synchpos1=" + std::to_string(DurationMs) + "\n";
  if (Music) {
    std::vector<int16_t> S;
    for (int32_t I = 0; I < 44100; ++I) S.push_back(int16_t((I % 100) * 200 - 10000)), S.push_back(S.back());
    TWavSpec W;
    W.Data = SamplesToBytes(S);
    const std::vector<uint8_t> Wav = MakeWav(W);
    EXPECT_TRUE(WriteBytesToFile(T / u"m.wav", TByteArray(Wav.begin(), Wav.end())));
    Text += "[Main]\nobject Music:Music\n  object T:TMusicTrack\n    object I0:TMusicItem\n      FileName=" +
            StringToSysPath(T / u"m.wav") + "\n      Duration=1000\n    end\n  end\nend\n";
  }
  Text += "[Slide1]\n";
  const String Path = T / Name;
  EXPECT_TRUE(WriteBytesToFile(Path, TByteArray(Text.begin(), Text.end())));
  return Path;
}
