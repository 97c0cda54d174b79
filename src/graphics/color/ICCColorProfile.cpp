/*
 * Converts bitmap pixels from one ICC profile to another through the run-time bound Little CMS
 * library. The factory link makes TICCColorTransform objects, whose apply methods hand whole
 * bitmaps to ApplyICC; that clips, opens both profiles from memory, creates an engine transform
 * and runs it row by row. LoadProfileCheck reads a profile file and tries it against sRGB before
 * wrapping it. Engine calls go through the process-wide binding and come after a test of its
 * Loaded flag.
 */
#include "graphics/color/ICCColorProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/UTF8.h"
#include "graphics/color/LcmsLibrary.h"
#include "graphics/core/SysBitmap.h"

String (*GETSYSTEMICC)() = nullptr;

namespace {
TGetColorTransformFunc PrevTransformFunc = nullptr;
bool Installed = false;

TColorTransform* ICCTransformLink(TColorProfile* Src, TColorProfile* Dst) {
  if (PrevTransformFunc)
    if (TColorTransform* T = PrevTransformFunc(Src, Dst)) return T;
  return new TICCColorTransform(Src, Dst);
}

// A null profile becomes an empty array, which ApplyICC refuses, so the callers need no test of
// their own. Empty is static because a reference to it is returned.
const TByteArray& BytesOf(TColorProfile* P) {
  static const TByteArray Empty;
  return P ? P->ProfileData : Empty;
}

TLcmsDll* LoadedDll() {
  TLcmsDll* D = GetLcmsDll();
  return D->Loaded ? D : nullptr;
}

// Closes what was opened on every way out.
struct TProfilePair {
  TLcmsDll* D;
  void* Src = nullptr;
  void* Dst = nullptr;
  ~TProfilePair() {
    if (Src) D->cmsCloseProfile(Src);
    if (Dst) D->cmsCloseProfile(Dst);
  }
};
}  // namespace

// The 64-bit result keeps -1 outside the range of the engine's unsigned 32-bit types, so callers
// test for a negative value before casting down.
int64_t ICCPixelType(TPixelFormat* PF) {
  if (!PF) return -1;
  if (PF->BitsPerPixel == 24) return LCMS_TYPE_BGR_8;
  if (PF->BitsPerPixel == 32) return LCMS_TYPE_BGRA_8;
  return -1;
}

// Speed picks at most one flag and the two switches are added on top: iccsPreview with black point
// compensation gives 2048 | 8192 = 10240.
uint32_t ICCFlags(TICCSpeed Speed, bool BlackPointCompensation, bool NullTransform) {
  uint32_t F = 0;
  switch (Speed) {
    case TICCSpeed::iccsStandard: break;
    case TICCSpeed::iccsNoOptimize: F = LCMS_FLAGS_NOOPTIMIZE; break;
    case TICCSpeed::iccsMoreMemory: F = LCMS_FLAGS_HIGHRESPRECALC; break;
    case TICCSpeed::iccsPreview: F = LCMS_FLAGS_LOWRESPRECALC; break;
  }
  if (BlackPointCompensation) F |= LCMS_FLAGS_BLACKPOINTCOMPENSATION;
  if (NullTransform) F |= LCMS_FLAGS_NULLTRANSFORM;
  return F;
}

bool ApplyICC(TSysBitmap* Output, TSysBitmap* Input, const TRect& OutRect, const TPoint& InPos,
              const TByteArray& DstProfile, const TByteArray& SrcProfile, TICCSpeed Speed) {
  TLcmsDll* D = LoadedDll();
  if (!D || !Output || !Input) return false;
  const int64_t InType = ICCPixelType(Input->PixelFormat), OutType = ICCPixelType(Output->PixelFormat);
  if (InType < 0 || OutType < 0) return false;
  int32_t X1 = OutRect.Left, Y1 = OutRect.Top, W = OutRect.Right - OutRect.Left, H = OutRect.Bottom - OutRect.Top;
  int32_t X2 = InPos.X, Y2 = InPos.Y;
  if (!GetCommonRect(X1, Y1, W, H, X2, Y2, Output->GetSize(), Input->GetSize())) return false;
  if (D->cmsSetAdaptationState) D->cmsSetAdaptationState(0.0);
  if (DstProfile.empty() || SrcProfile.empty()) return false;
  TProfilePair P{D};
  P.Src = D->cmsOpenProfileFromMem(SrcProfile.data(), uint32_t(SrcProfile.size()));
  P.Dst = D->cmsOpenProfileFromMem(DstProfile.data(), uint32_t(DstProfile.size()));
  if (!P.Src || !P.Dst) return false;
  void* T = D->cmsCreateTransform(P.Src, uint32_t(InType), P.Dst, uint32_t(OutType), 0, ICCFlags(Speed));
  if (!T) return false;
  const int32_t InBpp = Input->PixelSize(), OutBpp = Output->PixelSize();
  // Rows go one at a time because each has its own address and need not follow the one before.
  // With X2 = 2 and 3-byte pixels, reading starts at byte 6. ApplyProfile passes one bitmap for
  // both sides, so a row can be converted onto itself.
  for (int32_t I = 0; I < H; ++I)
    D->cmsDoTransform(T, Input->Pixels8(Y2 + I) + size_t(X2) * InBpp, Output->Pixels8(Y1 + I) + size_t(X1) * OutBpp,
                      uint32_t(W));
  D->cmsDeleteTransform(T);
  return true;
}

void TICCColorTransform::ApplyProfile(TSysBitmap* Bitmap) {
  if (!Bitmap) return;
  try {
    (void)ApplyICC(Bitmap, Bitmap, Rect(0, 0, Bitmap->Width, Bitmap->Height), {0, 0}, BytesOf(DstProfile),
                   BytesOf(SrcProfile), TICCSpeed::iccsStandard);
  } catch (...) {
  }
}

// When ApplyICC returns false nothing is copied: Output keeps its old pixels instead of receiving
// Input's, and the caller is not told.
void TICCColorTransform::ApplyProfileEx(TSysBitmap* Output, TSysBitmap* Input) {
  if (!Output) return;
  try {
    (void)ApplyICC(Output, Input, Rect(0, 0, Output->Width, Output->Height), {0, 0}, BytesOf(DstProfile),
                   BytesOf(SrcProfile), TICCSpeed::iccsStandard);
  } catch (...) {
  }
}

String TICCColorTransform::GetInfo(bool UseDst) {
  TColorProfile* P = UseDst ? DstProfile : SrcProfile;
  return P ? GetProfileName(P->ProfileData) : String();
}

String GetProfileName(const TByteArray& Data) {
  TLcmsDll* D = LoadedDll();
  if (!D || !D->cmsGetProfileInfoASCII || Data.empty()) return {};
  void* H = D->cmsOpenProfileFromMem(Data.data(), uint32_t(Data.size()));
  if (!H) return {};
  char Buf[1000] = {};
  D->cmsGetProfileInfoASCII(H, 0, "eng", "us", Buf, sizeof(Buf));
  D->cmsCloseProfile(H);
  Buf[sizeof(Buf) - 1] = 0;
  std::string S(Buf);
  while (!S.empty() && uint8_t(S.back()) < 32) S.pop_back();
  String R;
  // The cast to uint8_t keeps bytes from 128 up from being sign-extended, so byte 0xE9 becomes
  // character 0x00E9.
  for (char C : S) R.push_back(char16_t(uint8_t(C)));
  return R;
}

bool IsICCActive() { return GetLcmsDll()->Loaded; }

String GetICCDllPath() { return UTF8ToWideString(GetLcmsDll()->FileName); }

String GetSystemICCProfile() { return GETSYSTEMICC ? GETSYSTEMICC() : String(); }

namespace {
// The whole file when it is a regular file below the limit, read without
// blocking on special files; false otherwise.
bool ReadRegularFile(const String& FN, TByteArray& Bytes) {
  const std::string Path = StringToSysPath(FN);
  struct stat St {};
  if (Path.empty() || stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return false;
  const int Fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) return false;
  // The path may name another file by now, so type and size are taken again from the open
  // descriptor. The limit itself is refused: 8388607 bytes pass, 8388608 do not.
  bool Ok = fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_size < MAX_PROFILE_FILE_SIZE;
  if (Ok) {
    Bytes.resize(size_t(St.st_size));
    size_t Done = 0;
    while (Ok && Done < Bytes.size()) {
      const ssize_t N = read(Fd, Bytes.data() + Done, Bytes.size() - Done);
      // Zero means the file ended before St.st_size bytes came; that fails like a read error, so a
      // partial profile is not accepted.
      if (N <= 0) Ok = false;
      else Done += size_t(N);
    }
  }
  close(Fd);
  return Ok;
}
}  // namespace

TColorProfile* LoadProfileCheck(const String& FN) {
  TLcmsDll* D = LoadedDll();
  if (!D || !SRGB) return nullptr;
  TByteArray Bytes;
  if (!ReadRegularFile(FN, Bytes) || Bytes.empty()) return nullptr;
  bool Accepted = false;
  {
    TProfilePair P{D};
    P.Src = D->cmsOpenProfileFromMem(Bytes.data(), uint32_t(Bytes.size()));
    P.Dst = D->cmsOpenProfileFromMem(SRGB->ProfileData.data(), uint32_t(SRGB->ProfileData.size()));
    if (P.Src && P.Dst) {
      // No pixels are run through this transform; being able to create it with BGR_8 on both sides
      // is the whole test.
      void* T = D->cmsCreateTransform(P.Src, LCMS_TYPE_BGR_8, P.Dst, LCMS_TYPE_BGR_8, 0, 0);
      if (T) {
        Accepted = true;
        D->cmsDeleteTransform(T);
      }
    }
  }
  return Accepted ? ColorProfileData2ColorProfile(Bytes, FN) : nullptr;
}

void InstallICCColorManagement() {
  // A second pass would store ICCTransformLink as its own predecessor, and the link would then
  // call itself without end.
  if (Installed) return;
  Installed = true;
  PrevTransformFunc = COLORTRANSFORMFUNC;
  COLORTRANSFORMFUNC = &ICCTransformLink;
}
