/*
 * Pulls a fixed set of EXIF values out of a JPEG stream and turns the coded ones into display
 * text. ReadFromStream wraps the source in a read cache, clears the fields and hands over to a
 * short-lived TExifReader. Its Run finds the APP1 marker, settles the byte order and the base
 * offset, then walks the first directory and the Exif directory it points to. Each entry is
 * decoded into a TIfdTag and given to a handler that switches on the tag and stores into the TExif
 * fields. Walk and value readers share one stream position, so a reader that jumps away must come
 * back. The static text functions need no reader state.
 */
#include "graphics/formats/Exif.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/StrUtils.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/StreamAdapters.h"

namespace {

// Texts longer than this are not read at all.
constexpr uint32_t ExifMaxTextCount = 10000;
// How far the byte search for the APP1 marker reaches behind offset 68.
constexpr int32_t ExifMarkerSearchBytes = 2000;

// One 12-byte directory entry. Value is decoded in the file's byte order
// (for BYTE and SHORT the first one or two bytes only); Raw keeps the four
// bytes of the value field as they stand, for values that fit in it.
struct TIfdTag {
  uint16_t Tag = 0;
  uint16_t DataType = 0;
  // Counts values, not bytes. ReadAsci uses it as a byte length, since a text character takes one
  // byte.
  uint32_t Count = 0;
  // For data too long for the four bytes this is an offset from the TIFF header, which At turns
  // into a stream position.
  uint32_t Value = 0;
  uint8_t Raw[4] = {};
};

// Widens char by char, which is right only for plain ASCII such as the name tables below.
String AsciiText(const char* S) { return String(S, S + std::char_traits<char>::length(S)); }

// Trims units up to and including the blank at both ends.
String TrimControls(const String& S) { return TrimLeft(TrimRight(S)); }

// The reading state of one ReadFromStream: the cache stream, the byte order
// and the start of the TIFF header. Every value reader keeps the position of
// the directory walk.
class TExifReader {
public:
  TExifReader(TExif& E, TStream* S) : Exif(E), Stream(S) {}

  void Run();

private:
  // Word and DWord look at Exif.BigEndian on each call, so their results mean something only after
  // Run has set it.
  uint16_t Word(const uint8_t* P) const {
    return Exif.BigEndian ? uint16_t(P[0] << 8 | P[1]) : uint16_t(P[1] << 8 | P[0]);
  }
  uint32_t DWord(const uint8_t* P) const {
    return Exif.BigEndian ? uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]
                          : uint32_t(P[3]) << 24 | uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
  }
  // A 16-bit number at the position in the file's byte order; raises at the
  // end of the data.
  uint16_t ReadWord() {
    uint8_t B[2];
    if (Stream->ReadBuffer(B, 2) != 2) throw EStreamReadError(u"EXIF data ends early");
    return Word(B);
  }
  bool ReadTag(TIfdTag& T);
  // The directory at the position: Count entries (0 means up to 100 when
  // ZeroMeans100), handled by Handle, up to an entry with tag 0.
  template <class F>
  void ReadDirectory(bool ZeroMeans100, F&& Handle);
  void FirstDirectoryTag(const TIfdTag& T);
  void ExifDirectoryTag(const TIfdTag& T);

  // The value readers read at Base + Value and restore the position.
  int64_t At(const TIfdTag& T) const { return Base + int64_t(T.Value); }
  String ReadAsci(const TIfdTag& T);
  String ReadAsci2(const TIfdTag& T);
  uint32_t ReadLongIntValue(int64_t Offset);
  // False when the eight bytes cannot be read.
  bool ReadRational(int64_t Offset, uint32_t& Num, uint32_t& Den);
  String ReadRatio(int64_t Offset, bool AsDecimal);

  TExif& Exif;
  TStream* Stream;
  // Start of the TIFF header. It is 64-bit so that adding a 32-bit offset from the file cannot
  // wrap.
  int64_t Base = 0;
};

// Returns quietly when the start marker is wrong, no APP1 marker turns up or the headers are cut
// short. The first directory has to be walked before ExifOffset is tested, because that walk is
// what sets it.
void TExifReader::Run() {
  Stream->SetPosition(0);
  uint8_t Soi[2];
  if (Stream->ReadBuffer(Soi, 2) != 2 || Soi[0] != 0xFF || Soi[1] != 0xD8) return;
  // The word scan: offsets 2 to 66 in steps of two, lengths not followed.
  int64_t Marker = -1;
  for (int I = 0; I < 33; ++I) {
    uint8_t W[2];
    if (Stream->ReadBuffer(W, 2) != 2) return;
    if (W[0] == 0xFF && W[1] == 0xE1) {
      // The two marker bytes are already consumed, so the marker starts two bytes back.
      Marker = Stream->GetPosition() - 2;
      break;
    }
  }
  if (Marker < 0) {
    const int64_t From = Stream->GetPosition();
    std::vector<uint8_t> Buf(ExifMarkerSearchBytes);
    // Near the end of the data Got is smaller than the buffer and bounds the search to bytes
    // really read.
    const int32_t Got = Stream->ReadBuffer(Buf.data(), ExifMarkerSearchBytes);
    Stream->SetPosition(From);
    for (int32_t I = 0; I < Got - 2; ++I)
      if (Buf[size_t(I)] == 0xFF && Buf[size_t(I) + 1] == 0xE1) {
        Marker = From + I;
        break;
      }
    if (Marker < 0) return;
  }
  // Marker, length and signature: not examined.
  Stream->SetPosition(Marker);
  uint8_t Header[9];
  if (Stream->ReadBuffer(Header, 9) != 9) return;
  // Set before the TIFF header is read, so it can be true while the value fields are still empty.
  Exif.ExifFound = true;
  // A marker at offset 2 gives Base 12; a directory offset of 8 then means stream position 20.
  Base = Marker + 10;
  Stream->SetPosition(Base);
  uint8_t Tiff[8];
  if (Stream->ReadBuffer(Tiff, 8) != 8) return;
  // Anything other than "MM" counts as little-endian. The flag must be set before the DWord call
  // below decodes the directory offset.
  Exif.BigEndian = Tiff[0] == 'M' && Tiff[1] == 'M';
  Stream->SetPosition(Base + int64_t(DWord(Tiff + 4)));
  ReadDirectory(true, [this](const TIfdTag& T) { FirstDirectoryTag(T); });
  // Zero means the first directory gave no usable pointer, so there is no second walk.
  if (Exif.ExifOffset != 0) {
    Stream->SetPosition(Base + int64_t(Exif.ExifOffset));
    ReadDirectory(false, [this](const TIfdTag& T) { ExifDirectoryTag(T); });
  }
}

// Consumes exactly one entry: tag (2 bytes), type (2), count (4), value field (4). False when
// fewer than 12 bytes are left.
bool TExifReader::ReadTag(TIfdTag& T) {
  uint8_t E[12];
  if (Stream->ReadBuffer(E, 12) != 12) return false;
  T.Tag = Word(E);
  T.DataType = Word(E + 2);
  T.Count = DWord(E + 4);
  std::copy(E + 8, E + 12, T.Raw);
  // Short values sit at the front of the field, so the width matters in big-endian files: a SHORT
  // stored as 00 06 00 00 is 6, but read as four bytes it would be 393216.
  if (T.DataType == 1)
    T.Value = E[8];
  else if (T.DataType == 3)
    T.Value = Word(E + 8);
  else
    T.Value = DWord(E + 8);
  return true;
}

template <class F>
void TExifReader::ReadDirectory(bool ZeroMeans100, F&& Handle) {
  int32_t Count = ReadWord();
  if (Count == 0 && ZeroMeans100) Count = 100;
  for (int32_t I = 0; I < Count; ++I) {
    TIfdTag T;
    // A cut-off entry ends the walk without raising, unlike a missing entry count, which raises in
    // ReadWord.
    if (!ReadTag(T) || T.Tag == 0) return;
    Handle(T);
  }
}

String TExifReader::ReadAsci(const TIfdTag& T) {
  // Checked before the allocation, so a damaged count cannot ask for a huge buffer.
  if (T.Count > ExifMaxTextCount) return {};
  // Zero-filled on purpose: after a short read the missing tail stays zero and is stripped below
  // with the text's own terminators.
  std::vector<uint8_t> Bytes(T.Count, 0);
  // Up to four bytes are stored in the entry itself, so Value is no offset here.
  if (T.Count <= 4) {
    std::copy(T.Raw, T.Raw + T.Count, Bytes.begin());
  } else {
    const int64_t Keep = Stream->GetPosition();
    Stream->SetPosition(At(T));
    (void)Stream->ReadBuffer(Bytes.data(), int32_t(T.Count));
    Stream->SetPosition(Keep);
  }
  while (!Bytes.empty() && Bytes.back() == 0) Bytes.pop_back();
  if (Bytes.empty()) return {};
  String S;
  // UTF-8 is tried first; DecodeString takes over only when the bytes are rejected as UTF-8.
  if (!UTF8ToWideStringBErr(Bytes, 0, int(Bytes.size()), S)) S = DecodeString(Bytes, 0, int(Bytes.size()), 0);
  return TrimRight(S);
}

// User comments begin with an eight-byte character code, "ASCII" and three zero bytes. Five units
// are cut off here and TrimControls removes the zeros, so "ASCII", three zeros and "Hello" become
// "Hello".
String TExifReader::ReadAsci2(const TIfdTag& T) {
  String S = ReadAsci(T);
  if (S.size() > 5 && S.compare(0, 5, u"ASCII") == 0) S = TrimControls(S.substr(5));
  return S;
}

// Gives 0 when the four bytes cannot be read. For the resolution tags, which are rationals, this
// picks up the numerator alone.
uint32_t TExifReader::ReadLongIntValue(int64_t Offset) {
  const int64_t Keep = Stream->GetPosition();
  Stream->SetPosition(Offset);
  uint8_t B[4];
  const bool Ok = Stream->ReadBuffer(B, 4) == 4;
  Stream->SetPosition(Keep);
  return Ok ? DWord(B) : 0;
}

// The position is restored before the result is checked, so the directory walk goes on correctly
// after a failure too. Num and Den are left untouched then.
bool TExifReader::ReadRational(int64_t Offset, uint32_t& Num, uint32_t& Den) {
  const int64_t Keep = Stream->GetPosition();
  Stream->SetPosition(Offset);
  uint8_t B[8];
  const bool Ok = Stream->ReadBuffer(B, 8) == 8;
  Stream->SetPosition(Keep);
  if (!Ok) return false;
  Num = DWord(B);
  Den = DWord(B + 4);
  return true;
}

String TExifReader::ReadRatio(int64_t Offset, bool AsDecimal) {
  uint32_t Num = 0, Den = 0;
  if (!ReadRational(Offset, Num, Den)) return {};
  return AsDecimal ? TExif::DecimalRatioText(Num, Den) : TExif::FractionRatioText(Num, Den);
}

void TExifReader::FirstDirectoryTag(const TIfdTag& T) {
  switch (T.Tag) {
    case 0x010E: Exif.ImageDescription = ReadAsci(T); break;
    case 0x010F: Exif.Make = ReadAsci(T); break;
    case 0x0110: Exif.Model = ReadAsci(T); break;
    case 0x0112:
      // The name is looked up from the stored low byte, so number and text agree.
      Exif.Orientation = uint8_t(T.Value);
      Exif.OrientationText = TExif::OrientationName(Exif.Orientation);
      break;
    case 0x011A: Exif.XResolution = ReadLongIntValue(At(T)); break;
    case 0x011B: Exif.YResolution = ReadLongIntValue(At(T)); break;
    case 0x0131: Exif.Software = ReadAsci(T); break;
    case 0x0132: Exif.DateTime = ReadAsci(T); break;
    case 0x013B: Exif.Artist = ReadAsci(T); break;
    case 0x8298: Exif.Copyright = ReadAsci(T); break;
    // Only noted here; Run follows it once this directory is finished.
    case 0x8769: Exif.ExifOffset = T.Value; break;
    case 0x9286:
      // Within this directory the first non-empty comment wins. One in the Exif directory is read
      // later and replaces it.
      if (Exif.UserComment.empty()) Exif.UserComment = ReadAsci2(T);
      break;
    default: break;
  }
}

void TExifReader::ExifDirectoryTag(const TIfdTag& T) {
  switch (T.Tag) {
    // A stored 10/1250 becomes "1/125 seconds".
    case 0x829A: Exif.ExposureTime = ReadRatio(At(T), false) + u" seconds"; break;
    case 0x829D: Exif.FNumber = ReadRatio(At(T), true); break;
    case 0x8822:
      // The field keeps the low byte, while the name is chosen from the whole value; the other
      // coded tags below do the same.
      Exif.ExposureProgram = uint8_t(T.Value);
      Exif.ExposureProgramText = TExif::ExposureProgramName(T.Value);
      break;
    case 0x8827: Exif.ISOSpeed = uint16_t(T.Value); break;
    case 0x9003: Exif.DateTimeOriginal = ReadAsci(T); break;
    case 0x9004: Exif.DateTimeDigitized = ReadAsci(T); break;
    case 0x9102: Exif.CompressedBitsPerPixel = ReadRatio(At(T), true); break;
    case 0x9201: {
      uint32_t Num = 0, Den = 0;
      // An unreadable rational counts as APEX 0 and gives "1/1 seconds", whereas a zero
      // denominator gives an empty text.
      if (!ReadRational(At(T), Num, Den))
        Exif.ShutterSpeed = TExif::ShutterSpeedText(0);
      else
        Exif.ShutterSpeed = Den == 0 ? String() : TExif::ShutterSpeedText(float(double(Num) / double(Den)));
      break;
    }
    case 0x9202: Exif.Aperture = ReadRatio(At(T), true); break;
    case 0x9205: Exif.MaxAperture = ReadRatio(At(T), true); break;
    case 0x9207:
      Exif.MeteringMode = uint8_t(T.Value);
      Exif.MeteringModeText = TExif::MeteringModeName(T.Value);
      break;
    case 0x9208:
      Exif.LightSource = uint8_t(T.Value);
      Exif.LightSourceText = TExif::LightSourceName(T.Value);
      break;
    case 0x9209:
      Exif.Flash = uint8_t(T.Value);
      Exif.FlashText = TExif::FlashName(T.Value);
      break;
    case 0x920A: Exif.FocalLength = ReadRatio(At(T), false) + u" mm"; break;
    case 0x9286: Exif.UserComment = ReadAsci2(T); break;
    case 0xA002: Exif.ExifImageWidth = T.Value; break;
    case 0xA003: Exif.ExifImageHeight = T.Value; break;
    default: break;
  }
}

}  // namespace

// The numeric fields have no initializers of their own, so the constructor relies on this, and so
// does a reader used for a second stream. A new field must be cleared here as well.
void TExif::Init() {
  ImageDescription.clear();
  Make.clear();
  Model.clear();
  Orientation = 0;
  OrientationText.clear();
  Copyright.clear();
  ExifFound = false;
  DateTime.clear();
  DateTimeOriginal.clear();
  DateTimeDigitized.clear();
  UserComment.clear();
  ExposureTime.clear();
  FocalLength.clear();
  FNumber.clear();
  ShutterSpeed.clear();
  Aperture.clear();
  MaxAperture.clear();
  ExposureProgram = 0;
  ExposureProgramText.clear();
  ExifImageWidth = 0;
  ExifImageHeight = 0;
  XResolution = 0;
  YResolution = 0;
  MeteringMode = 0;
  MeteringModeText.clear();
  LightSource = 0;
  LightSourceText.clear();
  Flash = 0;
  FlashText.clear();
  ISOSpeed = 0;
  Software.clear();
  Artist.clear();
  CompressedBitsPerPixel.clear();
  ExifOffset = 0;
  BigEndian = false;
}

// A missing file returns before Init runs, so values from an earlier read stay in place.
void TExif::ReadFromFile(const String& FileName) {
  if (!FileExists(FileName)) return;
  TRef<TFileStream> F = MakeRef<TFileStream>(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  ReadFromStream(F.Get());
}

// The cache reads ahead in blocks, so the source may stand beyond the last byte used. That is why
// it is moved to the cache's own position at the end, provided it reports a size.
void TExif::ReadFromStream(TStream* Stream) {
  // The cache reads the source in 1024-byte blocks and leaves it to the caller.
  TRef<TCachedReadStream> Cache = MakeRef<TCachedReadStream>(Stream, false, 1024);
  Init();
  try {
    TExifReader(*this, Cache.Get()).Run();
  } catch (const std::exception&) {
    // Damaged data: the values read so far stay.
  }
  // The caller's stream stands where reading ended.
  if (Stream->GetSize() >= 0) Stream->SetPosition(Cache->GetPosition());
}

// A missing ISO tag and a stored 0 look the same here; both give "Auto".
String TExif::GetIsoSpeedRating() const {
  if (!ExifFound) return {};
  return ISOSpeed == 0 ? String(u"Auto") : IntToStr(ISOSpeed);
}

// Codes start at 1, hence the shift: 6 picks Names[5], "Rotated 90 right".
String TExif::OrientationName(uint8_t Value) {
  static const char* const Names[8] = {"Normal", "Mirrored", "Rotated 180", "Rotated 180, mirrored",
                                       "Rotated 90 left, mirrored", "Rotated 90 right",
                                       "Rotated 90 right, mirrored", "Rotated 90 left"};
  return Value >= 1 && Value <= 8 ? AsciiText(Names[Value - 1]) : String(u"Unknown");
}

String TExif::ExposureProgramName(uint32_t Value) {
  static const char* const Names[8] = {"Manual Control",  "Normal Program", "Aperture Priority", "Shutter Priority",
                                       "Creative Program", "Action Program", "Portrait Mode",     "Landscape Mode"};
  return Value >= 1 && Value <= 8 ? AsciiText(Names[Value - 1]) : String(u"Unknown");
}

// Codes start at 0 here, so the value is the index itself.
String TExif::MeteringModeName(uint32_t Value) {
  static const char* const Names[8] = {"Unknown", "Average", "Center Weighted Average", "Spot",
                                       "Multi Spot", "Pattern", "Partial", "Other"};
  return Value <= 7 ? AsciiText(Names[Value]) : String(u"Unknown");
}

String TExif::LightSourceName(uint32_t Value) {
  switch (Value) {
    case 0: return u"Unknown";
    case 1: return u"Daylight";
    case 2: return u"Flourescent";
    case 3: return u"Tungsten";
    case 10: return u"Flash";
    case 17: return u"Standard Light A";
    case 18: return u"Standard Light B";
    case 19: return u"Standard Light C";
    case 20: return u"D55";
    case 21: return u"D65";
    case 22: return u"D75";
    case 255: return u"Other";
    default: return u"Unknown";
  }
}

// Compares whole values, not single flag bits; 0 ends up at "No Flash".
String TExif::FlashName(uint32_t Value) {
  switch (Value) {
    case 1: return u"Flash";
    case 5: return u"Flash No Strobe";
    case 7: return u"Flash Strobe";
    case 25: return u"Flash (Auto)";
    default: return u"No Flash";
  }
}

String TExif::ShutterSpeedText(float Apex) {
  if (Apex >= 65535.0f) return u"1 seconds";
  // Written as a negation so that NaN, for which each comparison is false, also returns empty.
  if (!(Apex <= 16000.0f)) return {};
  // 2^16000 still fits the x86-64 extended format, so every value here is
  // finite; written in full without decimals.
  const long double Speed = std::pow(2.0L, static_cast<long double>(Apex));
  // The first call only measures. At the limit of 16000 the number has 4817 digits, so no small
  // fixed buffer would do. The extra byte holds the terminator and is cut off again afterwards.
  const int Len = std::snprintf(nullptr, 0, "%.0Lf", Speed);
  if (Len <= 0) return {};
  std::string Digits(size_t(Len) + 1, '\0');
  std::snprintf(Digits.data(), Digits.size(), "%.0Lf", Speed);
  Digits.resize(size_t(Len));
  return u"1/" + String(Digits.begin(), Digits.end()) + u" seconds";
}

String TExif::DecimalRatioText(uint32_t Num, uint32_t Den) {
  if (Den == 0) return {};
  char Buf[64];
  // The longest result, "4294967295.00", takes 13 characters, so the buffer cannot run out.
  // to_chars ignores the locale and always writes a point.
  const auto R = std::to_chars(Buf, Buf + sizeof(Buf), double(Num) / double(Den), std::chars_format::fixed, 2);
  std::string S(Buf, R.ptr);
  // Drops one zero at most: 28/10 gives "2.80" and then "2.8", while 4/1 gives "4.00" and keeps
  // "4.0".
  if (!S.empty() && S.back() == '0') S.pop_back();
  return String(S.begin(), S.end());
}

String TExif::FractionRatioText(uint32_t Num, uint32_t Den) {
  if (Den == 1000000) return u"0";
  // Testing Num first avoids a division by zero. Only a whole quotient is reduced: 2/250 becomes
  // 1/125, but 4/6 and 50/1 stay as they are.
  if (Num != 0 && Den % Num == 0) {
    Den /= Num;
    Num = 1;
  }
  return IntToStr(int32_t(Num)) + u"/" + IntToStr(int32_t(Den));
}

// On false, DateTime is left as the caller passed it. A missing file needs no check of its own,
// because the new reader's fields are then still empty.
bool ReadExifDateTimeOriginal(const String& FileName, TByteString& DateTime) {
  TExif E;
  E.ReadFromFile(FileName);
  if (E.DateTimeOriginal.empty()) return false;
  DateTime = Data2ByteString(WideStringToUTF8(E.DateTimeOriginal));
  return true;
}
