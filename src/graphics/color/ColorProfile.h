#pragma once
// Colour profiles and colour transforms, independent of any colour engine.
//
// A TColorProfile is a name and the bytes of an ICC profile. Transforms
// between two profiles come from the replaceable factory COLORTRANSFORMFUNC,
// a chain: each installing unit keeps the previous function and asks it
// first (the ICC engine, then the show engine on top). A factory answering
// with a TEmptyColorTransform means "nothing to change"; GetColorTransform
// turns that into nil.
//
// The built-in profiles and the shared empty transform are made by
// InitColorProfiles (run by the image install routine) and live until
// DoneColorProfiles.

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TSysBitmap;
class TStream;
class TPixelFormat;

class TColorProfile : public TRefObject {
public:
  TColorProfile(const String& Name, TByteArray Data);

  String ProfileName;
  TByteArray ProfileData;  // a complete ICC profile, or empty

  // Color (sRGB) in this profile through a 32x32x32 cube transformed once per
  // profile. On a nil profile the default profile is used when one is set,
  // else Color comes back unchanged. Any thread.
  static TFColor SRGB2ProfileColor(TColorProfile* Profile, const TFColor& Color);
  TFColor SRGB2ProfileColor(const TFColor& Color) { return SRGB2ProfileColor(this, Color); }
  // Trilinear lookup in the transformed cube; Color unchanged without a cube.
  TFColor MapColor(const TFColor& Color) const;
  bool HasLut() const { return FLut != nullptr; }

protected:
  void Dispose() override;

private:
  std::atomic<bool> FLutReady{false};
  TSysBitmap* FLut = nullptr;
};

class TColorTransform : public TRefObject {
public:
  // Keeps a reference to each profile (nil allowed).
  TColorTransform(TColorProfile* Src, TColorProfile* Dst);

  TColorProfile* SrcProfile = nullptr;
  TColorProfile* DstProfile = nullptr;

  // Transforms Bitmap's pixels in place.
  virtual void ApplyProfile(TSysBitmap* Bitmap) = 0;
  // Transforms Input's pixels into Output.
  virtual void ApplyProfileEx(TSysBitmap* Output, TSysBitmap* Input) = 0;
  // A description of one side; empty here.
  virtual String GetInfo(bool UseDst);

protected:
  void Dispose() override;
};

// Changes nothing; the shared instance stands for "no transform needed".
class TEmptyColorTransform : public TColorTransform {
public:
  TEmptyColorTransform() : TColorTransform(nullptr, nullptr) {}
  void ApplyProfile(TSysBitmap*) override {}
  void ApplyProfileEx(TSysBitmap*, TSysBitmap*) override {}
};

// Returns a new reference or nil.
using TGetColorTransformFunc = TColorTransform* (*)(TColorProfile* Src, TColorProfile* Dst);
// Returns a new reference or nil; reads from Src's position.
using TColorProfileLoadFunc = TColorProfile* (*)(TStream* Src, const String& FN);

extern TGetColorTransformFunc COLORTRANSFORMFUNC;
// Set by the show engine when the opened project names no colour space.
extern bool DisableColorManagement;

// The built-in profiles (nil before InitColorProfiles).
extern TColorProfile* SRGB;
extern TColorProfile* YUVSRGB;
extern TColorProfile* ADOBERGB;
extern TColorProfile* BT2020;
extern TColorProfile* BT2020_G24;
extern TColorProfile* FUNKYRGB;

// The description every embedded sRGB profile carries in its first 512 bytes.
inline constexpr char SRGB_DESCRIPTION[] = "sRGB IEC61966-2.1";

// The compiled-in profile bytes.
enum class TBuiltinProfile { SRGB, AdobeRGB, BT2020, BT2020_G24, BT2020_REC1886, Funky };
TByteArray BuiltinProfileData(TBuiltinProfile Which);

// Makes the built-in profiles, the shared empty transform; idempotent.
void InitColorProfiles();
// Releases them and clears the default profile and the loader registry.
void DoneColorProfiles();

// The default profile when set, else SRGB; no reference added.
TColorProfile* DefColorProfile();
// Adds a reference to Profile unless TakeOver, releases the previous default.
void SetDefColorProfile(TColorProfile* Profile, bool TakeOver);
// The shared empty transform with one more reference.
TEmptyColorTransform* GetEmptyColorTransform();
// nil for empty data; SRGB (one more reference) when the data carries the
// sRGB description in its first 512 bytes; else a new profile over a copy.
TColorProfile* ColorProfileData2ColorProfile(const TByteArray& Data, const String& Name);
// Src nil means SRGB, Dst nil the default profile; true for two different objects.
bool IsNeedTransform(TColorProfile* Src, TColorProfile* Dst);
// The factory's transform (new reference), or nil when none is needed.
TColorTransform* GetColorTransform(TColorProfile* Src, TColorProfile* Dst);

// Profile loaders by file extension (stored as given, with their dot).
void RegisterColorProfileLoader(TColorProfileLoadFunc LoadFunc, std::initializer_list<String> Extensions);
// The first profile a matching loader reads (new reference), or nil. A
// stream passed in is rewound between loaders and never freed; without one
// FN is opened through ReadFile.
TColorProfile* LoadColorProfileFromStream(TStream* Src, const String& FN);
TColorProfile* LoadColorProfile(const String& FN);
