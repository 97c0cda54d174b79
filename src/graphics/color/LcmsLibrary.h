#pragma once
// Run-time binding of Little CMS 2.
//
// The library is opened by dlopen of exactly LCMS_LIBRARY_NAME on first use,
// under a lock, and its entry points are bound by name into a table of
// function pointers. Required entry points missing make the whole binding
// unusable; optional ones stay nil and their features quietly do nothing.
// Every missing symbol is reported (Errors, and the log) with the file tried.
// Without the library every colour operation changes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Types.h"

// The Debian runtime package's soname; never a bare or relative name.
inline constexpr char LCMS_LIBRARY_NAME[] = "liblcms2.so.2";

// The pixel types and flags this system hands to Little CMS.
inline constexpr uint32_t LCMS_TYPE_BGR_8 = 263193;
inline constexpr uint32_t LCMS_TYPE_BGRA_8 = 279705;
inline constexpr uint32_t LCMS_TYPE_BGRA_HALF_FLT = 4474010;
inline constexpr uint32_t LCMS_TYPE_BGRA_FLT = 4474012;
inline constexpr uint32_t LCMS_FLAGS_NOOPTIMIZE = 256;
inline constexpr uint32_t LCMS_FLAGS_NULLTRANSFORM = 512;
inline constexpr uint32_t LCMS_FLAGS_HIGHRESPRECALC = 1024;
inline constexpr uint32_t LCMS_FLAGS_LOWRESPRECALC = 2048;
inline constexpr uint32_t LCMS_FLAGS_BLACKPOINTCOMPENSATION = 8192;

struct TLcmsDll {
  using HProfile = void*;
  using HTransform = void*;

  // Required.
  HProfile (*cmsOpenProfileFromMem)(const void* MemPtr, uint32_t Size) = nullptr;
  int (*cmsCloseProfile)(HProfile Profile) = nullptr;
  HTransform (*cmsCreateTransform)(HProfile Input, uint32_t InputFormat, HProfile Output, uint32_t OutputFormat,
                                   uint32_t Intent, uint32_t Flags) = nullptr;
  void (*cmsDoTransform)(HTransform Transform, const void* InputBuffer, void* OutputBuffer, uint32_t Size) = nullptr;
  void (*cmsDeleteTransform)(HTransform Transform) = nullptr;
  // Optional.
  double (*cmsSetAdaptationState)(double D) = nullptr;
  uint32_t (*cmsGetProfileInfoASCII)(HProfile Profile, int Info, const char LanguageCode[3],
                                     const char CountryCode[3], char* Buffer, uint32_t BufferSize) = nullptr;
  uint32_t (*cmsGetProfileInfo)(HProfile Profile, int Info, const char LanguageCode[3], const char CountryCode[3],
                                wchar_t* Buffer, uint32_t BufferSize) = nullptr;
  uint32_t (*cmsGetColorSpace)(HProfile Profile) = nullptr;
  uint32_t (*cmsGetDeviceClass)(HProfile Profile) = nullptr;
  HProfile (*cmsCreate_sRGBProfile)() = nullptr;

  bool Loaded = false;          // the library opened and every required symbol bound
  std::string FileName;         // the file tried
  std::vector<String> Errors;   // what went wrong, one line each

  // Opens FileName and binds it; the result tells by Loaded.
  static TLcmsDll* Load(const std::string& FileName);
  ~TLcmsDll();

private:
  void* FHandle = nullptr;
};

// The process-wide binding, loaded on first call; never nil.
TLcmsDll* GetLcmsDll();
// Test seam: replaces the process-wide binding (the caller keeps the old one
// and gives it back later). Not for use while transforms run.
TLcmsDll* SetLcmsDll(TLcmsDll* Dll);
