/*
 * Turns streams into bitmap stores and images by trying registered load functions in turn.
 * LoadStore filters the registry by extension, and the first loader to return a store ends the
 * search. The image functions wrap that store; the file and string variants turn exceptions into
 * nil. LoadStore walks the live list without a lock, so registration has to be finished before
 * loading starts.
 */
#include "graphics/images/ImageLoaders.h"

#include <algorithm>
#include <cstring>

#include "base/CaseFolding.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"

TLoadFilter DEFLOADFILTER;

namespace {
thread_local int64_t ThreadPixelBudget = MAX_IMAGE_PIXELS;
}  // namespace

int64_t ImagePixelBudget() { return ThreadPixelBudget; }

TImagePixelBudget::TImagePixelBudget(int64_t Pixels) : FSaved(ThreadPixelBudget) {
  // Budgets only narrow: asking for 5000 while 1000 is in force keeps 1000, and a negative request
  // counts as 0.
  ThreadPixelBudget = std::min(ThreadPixelBudget, std::max<int64_t>(Pixels, 0));
}

// Puts back the value seen at construction, so nested budgets must end in reverse order, on the
// thread that made them.
TImagePixelBudget::~TImagePixelBudget() { ThreadPixelBudget = FSaved; }

namespace {
std::vector<TImageLoaderEntry>& Registry() {
  static std::vector<TImageLoaderEntry> R = [] {
    std::vector<TImageLoaderEntry> V;
    V.reserve(8);
    return V;
  }();
  return R;
}

bool IsPNGData(TStream* Src) {
  static const uint8_t Sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  uint8_t Buf[8] = {};
  const int32_t N = Src->ReadBuffer(Buf, 8);
  // Steps back by the count actually read, so a stream shorter than the signature also keeps its
  // position for the loaders.
  if (N > 0) Src->SetPosition(Src->GetPosition() - N);
  return N == 8 && std::memcmp(Buf, Sig, 8) == 0;
}
}  // namespace

String NormalizeImageExt(const String& Ext) {
  size_t I = 0;
  while (I < Ext.size() && Ext[I] < 33) ++I;
  if (I < Ext.size() && Ext[I] == u'*') ++I;
  String R = Ext.substr(I);
  // Testing for empty first keeps R[0] valid; an empty text becomes ".".
  if (R.empty() || R[0] != u'.') R.insert(R.begin(), u'.');
  return R;
}

void RegisterImageLoader(TImageLoadFunc LoadFunc, const std::vector<String>& Extensions) {
  TImageLoaderEntry E{LoadFunc, {}};
  for (const String& X : Extensions) E.Extensions.push_back(NormalizeImageExt(X));
  Registry().push_back(std::move(E));
}

void RegisterImageLoaderBefore(TImageLoadFunc Before, TImageLoadFunc LoadFunc, const std::vector<String>& Extensions) {
  TImageLoaderEntry E{LoadFunc, {}};
  for (const String& X : Extensions) E.Extensions.push_back(NormalizeImageExt(X));
  auto& R = Registry();
  auto At = R.begin();
  while (At != R.end() && At->Load != Before) ++At;
  R.insert(At, std::move(E));
}

void RegisterImageLoader(TImageLoadFunc LoadFunc, std::initializer_list<String> Extensions) {
  RegisterImageLoader(LoadFunc, std::vector<String>(Extensions));
}

const std::vector<TImageLoaderEntry>& ImageLoaders() { return Registry(); }

TBitmapStore* LoadStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  if (!Src) return nullptr;
  String Ext = FN.empty() ? String() : ExtractFileExt(FN);
  // Only the extension used for matching changes; the loaders still receive the original FN.
  if (Ext == u".bmp" && IsPNGData(Src)) Ext = u".png";
  // This extra reference keeps Src alive through the loop and the handler, even once a loader has
  // taken over the caller's.
  TRef<TStream> Hold = TRef<TStream>::Share(Src);
  try {
    for (const TImageLoaderEntry& E : Registry()) {
      if (!Ext.empty()) {
        bool Listed = false;
        for (const String& X : E.Extensions) Listed = Listed || CompareFold(X, Ext);
        if (!Listed) continue;
      }
      if (TBitmapStore* S = E.Load(Src, FN, TakeOwnership, AFilter)) return S;
    }
  } catch (...) {
    // A stream handed over is consumed also when a loader raises.
    if (TakeOwnership) TRefObject::Free(Src);
    throw;
  }
  if (TakeOwnership) TRefObject::Free(Src);
  return nullptr;
}

TImage* LoadImageEx(TStream* Src, const String& FN, bool TakeOwnership) {
  TBitmapStore* S = LoadStore(Src, FN, TakeOwnership, DEFLOADFILTER);
  if (!S) return nullptr;
  auto* I = new TImage(S);
  // The image holds its own reference to the store, so the one LoadStore returned is given up
  // here.
  TRefObject::Free(S);
  return I;
}

TImage* LoadImage(TStream* Src, const String& FN) { return LoadImageEx(Src, FN, false); }

TImage* LoadImageFromFile(const String& FN) {
  try {
    TStream* S = ReadFile(FN);
    return S ? LoadImageEx(S, FN, true) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

TImage* LoadImageFromStrRes(const std::string& Data, const String& FN) {
  try {
    return LoadImageEx(new TStringStream(Data), FN, true);
  } catch (...) {
    return nullptr;
  }
}
