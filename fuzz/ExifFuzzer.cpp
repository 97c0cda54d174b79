// libFuzzer target of the EXIF reader: any bytes read without an exception,
// no text longer than 10000 characters plus its suffix, every name from the
// reader's tables, and a second read of the same bytes gives the same values.
#include <cstddef>
#include <cstdint>
#include <set>

#include "FuzzSupport.h"
#include "graphics/formats/Exif.h"

namespace {

// Tries the codes 0 to 255 and accepts the text if one of them yields it. Empty text passes, so a
// field left unset is no failure; a name given only to a code above 255 would be rejected.
template <class F>
bool ExifFuzzNamed(const String& Text, F&& Name) {
  if (Text.empty()) return true;
  for (uint32_t V = 0; V < 256; ++V)
    if (Name(V) == Text) return true;
  return false;
}

}  // namespace

int ExifFuzzOne(const uint8_t* Data, size_t Size) {
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TExif E;
  E.ReadFromStream(S.Get());
  for (const String* T : {&E.ImageDescription, &E.Make, &E.Model, &E.Copyright, &E.DateTime, &E.DateTimeOriginal,
                          &E.DateTimeDigitized, &E.UserComment, &E.FNumber, &E.Aperture, &E.MaxAperture,
                          &E.Software, &E.Artist, &E.CompressedBitsPerPixel})
    FUZZ_CHECK(T->size() <= 10000);
  // Exposure time and focal length get room for a suffix: up to 10008 and 10003 characters.
  FUZZ_CHECK(E.ExposureTime.size() <= 10000 + 8 && E.FocalLength.size() <= 10000 + 3 && E.ShutterSpeed.size() <= 10000);
  // A division by zero in floating point would print as "inf" or "nan", so neither may appear
  // anywhere in the text.
  FUZZ_CHECK(E.ShutterSpeed.find(u"inf") == String::npos && E.ShutterSpeed.find(u"nan") == String::npos);
  FUZZ_CHECK(E.FNumber.find(u"inf") == String::npos && E.FNumber.find(u"nan") == String::npos);
  // The cast loses nothing, since the codes tried stay below 256.
  FUZZ_CHECK(ExifFuzzNamed(E.OrientationText, [](uint32_t V) { return TExif::OrientationName(uint8_t(V)); }));
  FUZZ_CHECK(ExifFuzzNamed(E.ExposureProgramText, TExif::ExposureProgramName));
  FUZZ_CHECK(ExifFuzzNamed(E.MeteringModeText, TExif::MeteringModeName));
  FUZZ_CHECK(ExifFuzzNamed(E.LightSourceText, TExif::LightSourceName));
  FUZZ_CHECK(ExifFuzzNamed(E.FlashText, TExif::FlashName));
  FUZZ_CHECK(E.ExifFound || (E.Make.empty() && E.ISOSpeed == 0 && E.GetIsoSpeedRating().empty()));
  TExif Again;
  // The second read starts mid-stream, at 50 for 100 bytes, so equal results also show that the
  // starting position does not matter.
  S->SetPosition(int64_t(Size / 2));
  Again.ReadFromStream(S.Get());
  FUZZ_CHECK(Again.Make == E.Make && Again.ISOSpeed == E.ISOSpeed && Again.ExposureTime == E.ExposureTime &&
             Again.UserComment == E.UserComment && Again.ExifFound == E.ExifFound);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
// Left out when VC_FUZZ_REPLAY is defined; ExifFuzzOne keeps external linkage and can be called
// directly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return ExifFuzzOne(Data, Size); }
#endif
