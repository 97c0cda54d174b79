// libFuzzer target: vector-icon files.
//
// The input is an INI text as a style sheet's "icons" section would hold it.
// Every object of the file (at any depth, up to a bound) is read as an icon
// and rendered at a few small sizes and turns. An icon that reads must render
// into an image no larger than asked (width and height exchanged for odd
// quarter turns), whatever sizes, offsets, scales and paths the file holds,
// and drawing must never leave the image's rows.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/vector/VectorIcon.h"
#include "ini/IniFile.h"

namespace {

struct TIconFuzzSize {
  int32_t W, H, Angle;
};
constexpr TIconFuzzSize IconFuzzSizes[] = {{16, 16, 0}, {7, 12, 90}, {5, 3, -90}, {1, 9, 180}};

void IconFuzzRender(TVectorIcon* V, TIniObject* Obj) {
  if (!V->ParseIconObj(Obj)) return;
  FUZZ_CHECK(V->LayerCount > 0 && size_t(V->LayerCount) <= V->Layers.size());
  for (const TIconFuzzSize& S : IconFuzzSizes) {
    TImage* I = V->GetImage(S.W, S.H, CLA_WHITE, S.Angle);
    if (!I) continue;
    const bool Swap = S.Angle == 90 || S.Angle == -90;
    FUZZ_CHECK(I->Width() >= 1 && I->Height() >= 1);
    FUZZ_CHECK(I->Width() <= (Swap ? S.H : S.W) && I->Height() <= (Swap ? S.W : S.H));
    TImage* Tmp = I;
    FreeImage(Tmp);
  }
}

void IconFuzzWalk(TVectorIcon* V, TIniList* L, int32_t Depth, int32_t& Budget) {
  const int32_t N = TObjectList::GetCount(L->Objects);
  for (int32_t I = 0; I < N && Budget > 0; ++I) {
    TIniList* Child = L->Objects->GetItem(I);
    if (!Child) continue;
    if (Child->IsA(ic_Object)) {
      --Budget;
      IconFuzzRender(V, static_cast<TIniObject*>(Child));
    }
    if (Depth < 4) IconFuzzWalk(V, Child, Depth + 1, Budget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TRef<TIniFile> F = MakeRef<TIniFile>();
  F->LoadFromText(Data2ByteString(fuzz::Bytes(Data, Size)));
  TRef<TVectorIcon> V = MakeRef<TVectorIcon>();
  int32_t Budget = 32;
  IconFuzzWalk(V.Get(), F.Get(), 0, Budget);
  const int32_t Sections = TObjectList::GetCount(F->Sections);
  for (int32_t I = 0; I < Sections && Budget > 0; ++I) IconFuzzWalk(V.Get(), F->Sections->GetItem(I), 0, Budget);
  return 0;
}
