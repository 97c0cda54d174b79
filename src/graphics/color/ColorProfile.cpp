/*
 * Holds the built-in profiles and the default profile, and gets transforms between profiles from
 * an installable factory. For single colours, SRGB2ProfileColor has a transform convert a cube of
 * 32 levels per channel once per profile, and MapColor interpolates in it. Whether a transform is
 * needed is decided by comparing profile addresses, not their bytes. InitColorProfiles has to run
 * before SRGB can stand in for a missing source profile. Loaders registered by extension turn
 * files or streams into further profiles.
 */
#include "graphics/color/ColorProfile.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "base/CaseFolding.h"
#include "base/Threads.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

namespace {
#include "graphics/color/ColorProfilesData.inc"

TSysLock ProfileLock;  // guards cube building and the globals below
TColorProfile* DefProfile = nullptr;
TEmptyColorTransform* EmptyTransform = nullptr;

struct TProfileLoader {
  TColorProfileLoadFunc Load;
  std::vector<String> Extensions;
};
std::vector<TProfileLoader>& ProfileLoaders() {
  static std::vector<TProfileLoader> L;
  return L;
}

template <size_t N>
TByteArray Bytes(const uint8_t (&A)[N]) {
  return TByteArray(A, A + N);
}

// Level i of a cube channel: 0, 8, 16, ... 255.
uint8_t CubeLevel(int32_t I) { return uint8_t(8 * I + I / 4); }

void ReleaseGlobal(TColorProfile*& P) { TRefObject::Free(std::exchange(P, nullptr)); }
}  // namespace

TGetColorTransformFunc COLORTRANSFORMFUNC = nullptr;
bool DisableColorManagement = false;
TColorProfile* SRGB = nullptr;
TColorProfile* YUVSRGB = nullptr;
TColorProfile* ADOBERGB = nullptr;
TColorProfile* BT2020 = nullptr;
TColorProfile* BT2020_G24 = nullptr;
TColorProfile* FUNKYRGB = nullptr;

TByteArray BuiltinProfileData(TBuiltinProfile Which) {
  switch (Which) {
    case TBuiltinProfile::SRGB: return Bytes(SRGB_ICM);
    case TBuiltinProfile::AdobeRGB: return Bytes(ADOBERGB1998_ICC);
    case TBuiltinProfile::BT2020: return Bytes(REC2020_V4_ICC);
    case TBuiltinProfile::BT2020_G24: return Bytes(REC2020_G24_V4_ICC);
    case TBuiltinProfile::BT2020_REC1886: return Bytes(REC2020_REC1886_ICC);
    case TBuiltinProfile::Funky: return Bytes(FUNKY_ICC);
  }
  return {};
}

// ---- TColorProfile -------------------------------------------------------------------------

TColorProfile::TColorProfile(const String& Name, TByteArray Data) : ProfileName(Name), ProfileData(std::move(Data)) {}

void TColorProfile::Dispose() {
  TRefObject::Free(std::exchange(FLut, nullptr));
  TRefObject::Dispose();
}

TFColor TColorProfile::SRGB2ProfileColor(TColorProfile* Profile, const TFColor& Color) {
  if (!Profile) Profile = DefProfile;
  if (!Profile) return Color;
  // The flag is first read without the lock; its acquire pairs with the release store below, so a
  // thread that sees true also sees FLut. The second test, under the lock, keeps a thread that
  // waited from building the cube again.
  if (!Profile->FLutReady.load(std::memory_order_acquire)) {
    std::lock_guard G(ProfileLock);
    if (!Profile->FLutReady.load(std::memory_order_relaxed)) {
      TColorTransform* T = GetColorTransform(SRGB, Profile);
      if (T) {
        // A plain memory bitmap: the cube is only ever read here.
        TSysBitmap* Lut = AllocDirectSysBitmap(32, 1024, PF_BGR8);
        if (Lut) {
          for (int32_t B = 0; B < 32; ++B)
            for (int32_t G = 0; G < 32; ++G) {
              TFColor* Row = Lut->Pixels24(B * 32 + G);
              // Blue picks a block of 32 rows, green the row in it and red the column: levels B 2,
              // G 5, R 7 sit at row 69, column 7. MapColor relies on this order.
              for (int32_t R = 0; R < 32; ++R) Row[R] = {CubeLevel(B), CubeLevel(G), CubeLevel(R)};
            }
          T->ApplyProfile(Lut);
          // The cube is a cache that lives and goes with its profile (for the
          // built-in ones, the whole run): the profile alone counts as live,
          // not the wrapper nor the memory bitmap it owns.
          KeepForProcessLife(Lut);
          KeepForProcessLife(static_cast<TSysDirectWrapper*>(Lut)->Direct);
          Profile->FLut = Lut;
        }
        TRefObject::Free(T);
      }
      // Set even when no cube came out, as for SRGB itself, so later calls return Color unchanged
      // without trying again.
      Profile->FLutReady.store(true, std::memory_order_release);
    }
  }
  return Profile->FLut ? Profile->MapColor(Color) : Color;
}

namespace {
struct TLevelPos {
  int32_t I;
  uint32_t F;
};
// Scales 0..255 to a cube level and a 16-bit fraction. 128 gives 1019776, plus 15 is 1019791:
// level 15, fraction 36751. 255 gives level 30 with fraction 65535, which Lerp takes as the upper
// neighbour, level 31; so I + 1 never passes 31.
TLevelPos LevelOf(uint8_t V) {
  uint32_t P = uint32_t(V) * 7967;
  P += P >> 16;  // the fraction grows by the integer part, so 255 lands on 31
  return {int32_t(P >> 16), P & 0xFFFF};
}
TFColor Lerp(const TFColor& Lo, const TFColor& Hi, uint32_t F) {
  if (F == 0) return Lo;
  if (F >= 65535) return Hi;
  TFColor R;
  for (int K = 0; K < 3; ++K) {
    // Signed, because Hi may be below Lo. From 123 to 132 at fraction 36751, (9 * 36751 + 32767) /
    // 65536 is 5, giving 128.
    int32_t L = Lo.Bytes()[K], H = Hi.Bytes()[K];
    R.Bytes()[K] = uint8_t(L + ((H - L) * int32_t(F) + 32767) / 65536);
  }
  return R;
}
}  // namespace

TFColor TColorProfile::MapColor(const TFColor& Color) const {
  if (!FLut) return Color;
  TLevelPos R = LevelOf(Color.R), G = LevelOf(Color.G), B = LevelOf(Color.B);
  auto At = [&](int32_t Bi, int32_t Gi, int32_t Ri) {
    return FLut->Pixels24(std::min(Bi, 31) * 32 + std::min(Gi, 31))[std::min(Ri, 31)];
  };
  // Blends four cube entries of one blue level, along red first and then green; the last step
  // blends two such planes along blue.
  auto Plane = [&](int32_t Bi) {
    TFColor G0 = Lerp(At(Bi, G.I, R.I), At(Bi, G.I, R.I + 1), R.F);
    TFColor G1 = Lerp(At(Bi, G.I + 1, R.I), At(Bi, G.I + 1, R.I + 1), R.F);
    return Lerp(G0, G1, G.F);
  };
  return Lerp(Plane(B.I), Plane(B.I + 1), B.F);
}

// ---- Transforms ------------------------------------------------------------------------------

TColorTransform::TColorTransform(TColorProfile* Src, TColorProfile* Dst) : SrcProfile(Src), DstProfile(Dst) {
  TRefObject::AddRef(Src);
  TRefObject::AddRef(Dst);
}

String TColorTransform::GetInfo(bool) { return {}; }

void TColorTransform::Dispose() {
  TRefObject::Free(std::exchange(SrcProfile, nullptr));
  TRefObject::Free(std::exchange(DstProfile, nullptr));
  TRefObject::Dispose();
}

// ---- Globals -----------------------------------------------------------------------------------

void InitColorProfiles() {
  std::lock_guard G(ProfileLock);
  // SRGB doubles as the mark that the set exists; DoneColorProfiles sets it back to nil, so the
  // profiles can be made again.
  if (SRGB) return;
  SRGB = new TColorProfile(u"sRGB", Bytes(SRGB_ICM));
  // The same bytes as SRGB but a separate object, so IsNeedTransform answers true between the two.
  YUVSRGB = new TColorProfile(u"YUVsRGB", Bytes(SRGB_ICM));
  ADOBERGB = new TColorProfile(u"AdobeRGB", Bytes(ADOBERGB1998_ICC));
  BT2020 = new TColorProfile(u"BT2020", Bytes(REC2020_V4_ICC));
  BT2020_G24 = new TColorProfile(u"BT2020_G24", Bytes(REC2020_G24_V4_ICC));
  FUNKYRGB = new TColorProfile(u"FunkyRGB", Bytes(FUNKY_ICC));
  if (!EmptyTransform) EmptyTransform = new TEmptyColorTransform();
  for (TRefObject* P : {SRGB, YUVSRGB, ADOBERGB, BT2020, BT2020_G24, FUNKYRGB}) KeepForProcessLife(P);
}

void DoneColorProfiles() {
  std::lock_guard G(ProfileLock);
  ReleaseGlobal(DefProfile);
  for (TColorProfile** P : {&SRGB, &YUVSRGB, &ADOBERGB, &BT2020, &BT2020_G24, &FUNKYRGB}) ReleaseGlobal(*P);
  TRefObject::Free(std::exchange(EmptyTransform, nullptr));
  ProfileLoaders().clear();
}

TColorProfile* DefColorProfile() { return DefProfile ? DefProfile : SRGB; }

void SetDefColorProfile(TColorProfile* Profile, bool TakeOver) {
  // The new reference is taken before the old one is released, so setting the current default
  // again cannot destroy it. With a nil Profile, DefColorProfile falls back to SRGB.
  if (!TakeOver) TRefObject::AddRef(Profile);
  TColorProfile* Old = std::exchange(DefProfile, Profile);
  TRefObject::Free(Old);
}

TEmptyColorTransform* GetEmptyColorTransform() {
  std::lock_guard G(ProfileLock);
  if (!EmptyTransform) EmptyTransform = new TEmptyColorTransform();
  TRefObject::AddRef(EmptyTransform);
  return EmptyTransform;
}

TColorProfile* ColorProfileData2ColorProfile(const TByteArray& Data, const String& Name) {
  if (Data.empty()) return nullptr;
  if (SRGB) {
    // Without its terminating zero the text has 17 bytes, so the last start tried is 495. Shorter
    // data skips the loop and gets a profile of its own.
    const size_t N = sizeof(SRGB_DESCRIPTION) - 1;
    const size_t Limit = std::min<size_t>(Data.size(), 512);
    for (size_t I = 0; I + N <= Limit; ++I)
      if (std::memcmp(Data.data() + I, SRGB_DESCRIPTION, N) == 0) {
        TRefObject::AddRef(SRGB);
        return SRGB;
      }
  }
  return new TColorProfile(Name, Data);
}

bool IsNeedTransform(TColorProfile* Src, TColorProfile* Dst) {
  if (!Src) Src = SRGB;
  if (!Dst) Dst = DefColorProfile();
  return Src && Dst && Src != Dst;
}

TColorTransform* GetColorTransform(TColorProfile* Src, TColorProfile* Dst) {
  if (!COLORTRANSFORMFUNC || !IsNeedTransform(Src, Dst)) return nullptr;
  if (!Src) Src = SRGB;
  if (!Dst) Dst = DefColorProfile();
  TColorTransform* T = COLORTRANSFORMFUNC(Src, Dst);
  // The empty transform's reference is given back here, so callers only have to test for nil.
  if (dynamic_cast<TEmptyColorTransform*>(T)) {
    TRefObject::Free(T);
    return nullptr;
  }
  return T;
}

// ---- Profile loaders -------------------------------------------------------------------------

void RegisterColorProfileLoader(TColorProfileLoadFunc LoadFunc, std::initializer_list<String> Extensions) {
  auto& L = ProfileLoaders();
  if (L.capacity() == 0) L.reserve(8);
  L.push_back({LoadFunc, std::vector<String>(Extensions)});
}

TColorProfile* LoadColorProfileFromStream(TStream* Src, const String& FN) {
  auto& Loaders = ProfileLoaders();
  if (Loaders.empty()) return nullptr;
  if (!Src && !FileExists(FN)) return nullptr;
  const int64_t Pos = Src ? Src->GetPosition() : 0;
  const String Ext = ExtractFileExt(FN);
  TStream* Opened = nullptr;
  TColorProfile* Result = nullptr;
  try {
    for (const TProfileLoader& E : Loaders) {
      // A name without an extension tries every loader, and a loader registered without extensions
      // is tried for every name.
      bool Match = Ext.empty() || E.Extensions.empty();
      for (const String& X : E.Extensions) Match = Match || CompareFold(X, Ext);
      if (!Match) continue;
      if (!Src) {
        // Opened at the first match only and kept for later loaders, which start again at Pos,
        // here 0.
        Opened = ReadFile(FN);
        if (!Opened) break;
        Src = Opened;
      }
      Result = E.Load(Src, FN);
      if (Result) {
        if (Result->ProfileName.empty()) Result->ProfileName = FN;
        break;
      }
      Src->SetPosition(Pos);
    }
  } catch (...) {
    // A throwing loader ends the search: the answer is nil and the exception does not reach the
    // caller.
    TRefObject::Free(Result);
    Result = nullptr;
  }
  TRefObject::Free(Opened);
  return Result;
}

TColorProfile* LoadColorProfile(const String& FN) { return LoadColorProfileFromStream(nullptr, FN); }
