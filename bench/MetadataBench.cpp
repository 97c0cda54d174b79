// Picture metadata of a 12-megapixel camera JPEG (4000 x 3000, APP1 and
// APP13 as exiv2 writes them, 25 EXIF and 12 IPTC values), read in process
// from memory:
// - TExif and TIPTCData reading the values the file information dialog
//   shows, beside libexiv2 reading the same file's metadata and looking up
//   the same keys (goal: at most 1.5 x; the peer is skipped without
//   libexiv2-dev).
// Compare the medians of the pair.

#include <benchmark/benchmark.h>
#ifdef VC_HAVE_EXIV2
#include <exiv2/exiv2.hpp>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/MemoryStream.h"
#include "graphics/formats/Exif.h"
#include "graphics/formats/IPTCData.h"

namespace {

// Makes the test picture on the first call and returns its path from then on: the lambda runs
// once, to initialise the static, so both benchmarks read the same file. An empty string means
// that the folder could not be made or the command failed, and callers have to check for it. The
// name template is a local array because mkdtemp writes the final name over the X characters.
const std::string& MetadataBenchJpeg() {
  static const std::string Path = [] {
    char T[] = "/tmp/vcbench-metadata-XXXXXX";
    if (!mkdtemp(T)) return std::string();
    const std::string P = std::string(T) + "/camera.jpg";
    // One frame of a test pattern goes as PPM through a pipe into cjpeg, and exiv2 then writes the
    // tags into the finished JPEG. The shell takes the pipe's status from cjpeg, and exiv2 runs
    // only if that is zero. The exposure tags agree with each other: shutter speed value 7.97 is
    // 2^7.97, about 1/250 s, and aperture value 4.97 is 2^(4.97/2), about f/5.6.
    const std::string Cmd =
        "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=4000x3000 -frames:v 1 -f image2pipe -c:v ppm - "
        "| cjpeg -quality 90 -outfile '" + P + "' && exiv2"
        " -M'set Exif.Image.Make Acme Optics' -M'set Exif.Image.Model AX-12' -M'set Exif.Image.Orientation 1'"
        " -M'set Exif.Image.XResolution 300/1' -M'set Exif.Image.YResolution 300/1'"
        " -M'set Exif.Image.Software Firmware 1.02' -M'set Exif.Image.DateTime 2021:05:06 07:08:09'"
        " -M'set Exif.Image.Artist Ann Example' -M'set Exif.Image.Copyright (c) 2021 Ann Example'"
        " -M'set Exif.Image.ImageDescription Lake at dawn'"
        " -M'set Exif.Photo.ExposureTime 1/250' -M'set Exif.Photo.FNumber 56/10' -M'set Exif.Photo.ExposureProgram 3'"
        " -M'set Exif.Photo.ISOSpeedRatings 400' -M'set Exif.Photo.DateTimeOriginal 2021:05:06 07:08:09'"
        " -M'set Exif.Photo.DateTimeDigitized 2021:05:06 07:08:09' -M'set Exif.Photo.ShutterSpeedValue 797/100'"
        " -M'set Exif.Photo.ApertureValue 497/100' -M'set Exif.Photo.MaxApertureValue 297/100'"
        " -M'set Exif.Photo.MeteringMode 5' -M'set Exif.Photo.LightSource 0' -M'set Exif.Photo.Flash 0'"
        " -M'set Exif.Photo.FocalLength 35/1' -M'set Exif.Photo.PixelXDimension 4000'"
        " -M'set Exif.Photo.PixelYDimension 3000' -M'set Exif.Photo.UserComment charset=Ascii Morning walk'"
        " -M'set Iptc.Application2.ObjectName Lake' -M'set Iptc.Application2.City Geneva'"
        " -M'set Iptc.Application2.SubLocation Quay' -M'set Iptc.Application2.ProvinceState GE'"
        " -M'set Iptc.Application2.CountryName Switzerland' -M'set Iptc.Application2.Headline Morning light'"
        " -M'set Iptc.Application2.Credit Ann Example' -M'set Iptc.Application2.Source Acme'"
        " -M'set Iptc.Application2.Copyright (c) 2021' -M'set Iptc.Application2.Caption A calm lake'"
        " -M'set Iptc.Application2.Byline Ann Example' -M'set Iptc.Application2.Keywords lake' '" + P + "'";
    return std::system((Cmd + " >/dev/null 2>&1").c_str()) == 0 ? P : std::string();
  }();
  return Path;
}

// Reads the picture into memory once, so neither benchmark times the disk. An empty path fails to
// open, the iterators then meet at once and the vector stays empty, which the benchmarks take as
// the sign to skip.
const std::vector<uint8_t>& MetadataBenchBytes() {
  static const std::vector<uint8_t> B = [] {
    std::ifstream F(MetadataBenchJpeg(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
  }();
  return B;
}

// Parses both kinds of metadata anew in each iteration, with fresh reader objects, so nothing kept
// from an earlier round shortens the work. Making the picture and filling the stream happen before
// the loop and are not timed.
void BM_ExifIptcRead(benchmark::State& State) {
  const std::vector<uint8_t>& Bytes = MetadataBenchBytes();
  if (Bytes.empty()) return State.SkipWithError("no ffmpeg, cjpeg or exiv2");
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  S->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  for (auto _ : State) {
    TExif E;
    E.ReadFromStream(S.Get());
    TRef<TIPTCData> I = MakeRef<TIPTCData>();
    // Both readers share one stream, so it goes back to the start before the second one looks for
    // its segment.
    S->SetPosition(0);
    I->LoadFromJpeg(S.Get());
    // Eight EXIF and four IPTC values, the same ones that BM_Exiv2Read looks up; a value added
    // here needs its key there, or the pair no longer compares equal work.
    String Sum = E.Make + E.Model + E.ExposureTime + E.FNumber + E.ShutterSpeed + E.GetIsoSpeedRating() +
                 E.DateTimeOriginal + E.UserComment + I->GetCity() + I->GetHeadline() +
                 GetIPTCMultiString(I->GetKeywords()) + I->GetCaptionOrAbstract();
    benchmark::DoNotOptimize(Sum);
  }
  // Counts the whole JPEG per iteration, however little of it the readers touch, so the rate is
  // comparable only with the other benchmark's.
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}
BENCHMARK(BM_ExifIptcRead)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

#ifdef VC_HAVE_EXIV2
void BM_Exiv2Read(benchmark::State& State) {
  const std::vector<uint8_t>& Bytes = MetadataBenchBytes();
  if (Bytes.empty()) return State.SkipWithError("no ffmpeg, cjpeg or exiv2");
  static const char* const ExifKeys[] = {"Exif.Image.Make", "Exif.Photo.ExposureTime", "Exif.Photo.FNumber",
                                         "Exif.Photo.ShutterSpeedValue", "Exif.Photo.ISOSpeedRatings",
                                         "Exif.Photo.DateTimeOriginal", "Exif.Photo.UserComment",
                                         "Exif.Image.Model"};
  static const char* const IptcKeys[] = {"Iptc.Application2.City", "Iptc.Application2.Headline",
                                         "Iptc.Application2.Keywords", "Iptc.Application2.Caption"};
  for (auto _ : State) {
    // A new image object each time, as its parsed metadata would otherwise outlive the iteration;
    // the lookups below find nothing until readMetadata has run.
    auto Image = Exiv2::ImageFactory::open(Bytes.data(), long(Bytes.size()));
    Image->readMetadata();
    std::string Sum;
    for (const char* K : ExifKeys) {
      // The key object is built from its text inside the loop, so that cost is part of the
      // measured lookup.
      auto It = Image->exifData().findKey(Exiv2::ExifKey(K));
      // A missing key gives the end iterator, which must not be dereferenced; such a key adds
      // nothing to the sum.
      if (It != Image->exifData().end()) Sum += It->toString();
    }
    for (const char* K : IptcKeys) {
      auto It = Image->iptcData().findKey(Exiv2::IptcKey(K));
      if (It != Image->iptcData().end()) Sum += It->toString();
    }
    benchmark::DoNotOptimize(Sum);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}
BENCHMARK(BM_Exiv2Read)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);
#endif

}  // namespace
