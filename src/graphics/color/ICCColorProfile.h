#pragma once
// ICC colour management over Little CMS (bound at run time, LcmsLibrary.h).
//
// InstallICCColorManagement puts the ICC factory link into
// COLORTRANSFORMFUNC: it asks the previous function first and otherwise makes
// a TICCColorTransform. Transforms open their profiles and the engine
// transform anew on every call, so any thread may apply them at once. A
// missing library, unsupported pixel formats, empty or rejected profiles all
// leave the pixels unchanged; nothing raises to the caller.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/color/ColorProfile.h"

enum class TICCSpeed { iccsStandard, iccsNoOptimize, iccsMoreMemory, iccsPreview };

class TICCColorTransform : public TColorTransform {
public:
  using TColorTransform::TColorTransform;
  void ApplyProfile(TSysBitmap* Bitmap) override;
  void ApplyProfileEx(TSysBitmap* Output, TSysBitmap* Input) override;
  // The description of the destination (UseDst) or source profile.
  String GetInfo(bool UseDst) override;
};

// The engine's pixel type for a bitmap format: 24-bit formats BGR_8, 32-bit
// formats BGRA_8 (the fourth byte passed through), anything else -1. The
// 64-bit PF_BGRA16 holds 16-bit integers, so it is not handed over at all.
int64_t ICCPixelType(TPixelFormat* PF);
// Transform flags: 0, NOOPTIMIZE, HIGHRESPRECALC, LOWRESPRECALC.
uint32_t ICCFlags(TICCSpeed Speed, bool BlackPointCompensation = false, bool NullTransform = false);

// Transforms Input (from InPos) into OutRect of Output, both clipped; true
// when a transform was made and run.
bool ApplyICC(TSysBitmap* Output, TSysBitmap* Input, const TRect& OutRect, const TPoint& InPos,
              const TByteArray& DstProfile, const TByteArray& SrcProfile, TICCSpeed Speed);
// The profile's description ("eng"/"us"), empty when unavailable.
String GetProfileName(const TByteArray& Data);
// True when the library is loaded (loading it on first call).
bool IsICCActive();
String GetICCDllPath();

// Would name the display's profile; nothing installs it here.
extern String (*GETSYSTEMICC)();
String GetSystemICCProfile();

// Files named by project data are read only when they are regular files
// below this size, through a non-blocking open (no FIFO or device can stall
// the render thread).
inline constexpr int64_t MAX_PROFILE_FILE_SIZE = 8388608;
// The profile of file FN when the engine accepts it as a source towards sRGB
// (new reference, or the shared SRGB), else nil.
TColorProfile* LoadProfileCheck(const String& FN);

// Links the ICC factory into COLORTRANSFORMFUNC; idempotent.
void InstallICCColorManagement();
