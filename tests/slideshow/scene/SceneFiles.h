#pragma once
// The show's files for scene tests: a file source over in-memory files and
// pictures that records every name the file accessor asks its load
// callbacks for (the recorder is the first callback, so it also sees the
// names the slide host answers).

#include <map>
#include <vector>

#include "files/MemoryStream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "slideshow/files/FileAccessor.h"

class TFakeSource : public TFileSource {
public:
  std::map<String, std::vector<uint8_t>> Files;
  std::map<String, TRef<TSysBitmap>> Pictures;  // answered as images of a copy
  std::map<String, TRef<TColorProfile>> Profiles;  // given to the pictures' stores
  std::vector<String> Requests;

  TFakeSource() {
    Recorder = RegisterLoadCallback([this](TRefObject*, const String& Name) -> TImage* {
      Requests.push_back(Name);
      auto It = Pictures.find(Name);
      if (It == Pictures.end()) return nullptr;
      TBitmap* Copy = It->second->Duplicate();
      TImage* Img = ALLOCIMAGEFROMBITMAP(Copy, true, Name);
      auto P = Profiles.find(Name);
      if (Img && P != Profiles.end()) {
        TRefObject::AddRef(P->second.Get());
        Img->Store->ColorProfile = P->second.Get();
      }
      return Img;
    });
  }

protected:
  TStream* GetStreamInt(const String& Name) override {
    auto It = Files.find(Name);
    if (It == Files.end()) return nullptr;
    auto* M = new TMemoryStream();
    if (!It->second.empty()) M->WriteBuffer(It->second.data(), int32_t(It->second.size()));
    M->SetPosition(0);
    return M;
  }
  void Dispose() override {
    TRefObject::Free(std::exchange(Recorder, nullptr));
    TFileSource::Dispose();
  }

private:
  TCallbackHandle* Recorder = nullptr;
};

// A W x H picture of one colour.
inline TRef<TSysBitmap> PlainPicture(int32_t W, int32_t H, TPixelFormat* PF, TFColorA Color) {
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF));
  B->FillRect({0, 0, W, H}, Color);
  return B;
}
