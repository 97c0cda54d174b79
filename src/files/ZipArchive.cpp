/*
 * Reads zip archives and unpacks their entries, with the pieces this needs: CRC-32, DOS dates,
 * attribute conversion, deflate and shrink coders, memory and file streams. A run opens the
 * archive, finds its end records, loads the central directory into FEntries, then handles each
 * wanted entry: its local header is read, its byte range claimed, the size limits checked, and the
 * data inflated or copied to an output stream. FZipStream lives only between OpenInput and
 * CloseInput, and its position is shared state: the data copy starts where the local header read
 * stopped. Claimed ranges and the running output total last for one run.
 */
#include "files/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "base/CaseFolding.h"
#include "base/DateTime.h"
#include "base/StrUtils.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/ZLib.h"

namespace {

// Record signatures as Get32 returns them from little-endian data: the bytes 50 4B 01 02 give
// 0x02014B50.
constexpr uint32_t CentralSig = 0x02014B50;
constexpr uint32_t EndSig = 0x06054B50;
constexpr uint32_t End64Sig = 0x06064B50;
constexpr uint32_t Locator64Sig = 0x07064B50;
// Stream positions are int64_t, while zip64 offsets are unsigned 64-bit. They are compared with
// this before the cast, which would otherwise turn a large one negative.
constexpr uint64_t MaxPosition = 9223372036854775807ull;
constexpr int32_t MaxEntries = 2147483647;
constexpr size_t InputBlock = 1 << 16;

// Built byte by byte, so the result does not depend on the host's byte order and P needs no
// alignment. The caller must have 2, 4 or 8 readable bytes at P.
uint16_t Get16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint32_t Get32(const uint8_t* P) { return uint32_t(Get16(P)) | (uint32_t(Get16(P + 2)) << 16); }
uint64_t Get64(const uint8_t* P) { return uint64_t(Get32(P)) | (uint64_t(Get32(P + 4)) << 32); }

// Callers pass entry and file names as %s arguments and keep Format a literal, because a percent
// sign inside a name would otherwise be taken as a conversion. Text beyond 1023 bytes is cut;
// vsnprintf still ends it with a zero, which strlen relies on.
[[noreturn]] void Fail(const char* Format, ...) {
  char Buf[1024];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Buf, sizeof Buf, Format, Args);
  va_end(Args);
  // Lenient: a name cut by the buffer's end must not empty the whole message.
  throw EZipError(DecodeString(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Buf), std::strlen(Buf))));
}

[[noreturn]] void FailPosition(uint64_t Offset) {
  Fail("Position/offset %llu is larger than maximum supported %lld.", static_cast<unsigned long long>(Offset),
       static_cast<long long>(MaxPosition));
}

String SysName(const std::string& Name) { return UTF8ToWideString(Name); }

// Code page 437, the format's character set for names without the UTF-8 flag:
// the units of bytes 80-FF.
const char16_t CP437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

// The bytes themselves decide the character set; the entry's UTF-8 flag is not consulted. A lone
// byte 82 is not valid UTF-8, so it becomes CP437High[2], U+00E9, and comes back as the two bytes
// C3 A9.
std::string ZipEntryNameText(const std::string& Raw) {
  const std::span<const uint8_t> Bytes(reinterpret_cast<const uint8_t*>(Raw.data()), Raw.size());
  String W;
  if (!UTF8ToWideStringBErr(Bytes, 0, int(Raw.size()), W)) {
    // Not UTF-8: an older archive in code page 437.
    W.clear();
    for (uint8_t B : Bytes) W += B < 0x80 ? char16_t(B) : CP437High[B - 0x80];
  }
  // Names that are already UTF-8 in either form stay byte for byte.
  const std::string Stored = WideStringToUTF8(W);
  if (Stored == Raw || StringToSysPath(W) == Raw) return Raw;
  return Stored;
}

namespace {

// Calls OnProgress at every ProgressStep percent of Size.
class TProgressTicker {
public:
  TProgressTicker(const TProgressEvent& Event, void* Sender, int32_t Step, int64_t Size)
      : FEvent(Event), FSender(Sender), FSize(Size) {
    // With Size 1000 and Step 10, FStep is 100 and FNext starts at 100. Advance(250) then reports
    // once and moves FNext to 300, so a large piece gives one event, not one for each mark it
    // passed.
    if (Step <= 0) Step = 1;
    FStep = int64_t(std::llround(double(Size) * Step / 100.0));
    FNext = FStep;
    if (FEvent) FEvent(FSender, 0, FSize);
  }
  void Advance(int64_t Count) {
    // A Size of 0 gives only the opening and closing events.
    if (FEvent && FSize > 0 && Count >= FNext) {
      FEvent(FSender, Count, FSize);
      while (FNext <= Count) FNext += std::max<int64_t>(FStep, 1);
    }
  }
  void Done() {
    if (FEvent) FEvent(FSender, FSize, FSize);
  }

private:
  // Held by reference, so the event passed in must outlive the ticker; the users here are locals
  // of methods whose object owns the event.
  const TProgressEvent& FEvent;
  void* FSender;
  int64_t FSize;
  int64_t FStep;
  int64_t FNext;
};

// Internal failure of the inflater when its output passes the limit.
[[noreturn]] void FailLimit(int64_t Limit) {
  Fail("Decompressed data exceed the limit of %lld bytes.", static_cast<long long>(Limit));
}

// The data of the zip64 extended information field (header ID 1) among the
// extra fields X[0, Len), clipped to Len; false when there is none.
bool FindZip64Field(const uint8_t* X, size_t Len, size_t& Start, size_t& End) {
  // Each field is an ID, a data size and the data. P + 4 <= Len guarantees a readable field
  // header, and so Start never passes Len and End is never below Start; callers may subtract the
  // two. A size that runs past Len ends the walk.
  for (size_t P = 0; P + 4 <= Len;) {
    const uint16_t ID = Get16(X + P), DataSize = Get16(X + P + 2);
    Start = P + 4;
    End = std::min<size_t>(Start + DataSize, Len);
    if (ID == 1) return true;
    P = Start + DataSize;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- CRC-32

namespace {
// The table for the bit-reflected CRC-32 polynomial, worked out at compile time: entry N is N
// after eight shift steps, each one folding in the polynomial when the bit shifted out is 1.
constexpr std::array<uint32_t, 256> MakeCRCTable() {
  std::array<uint32_t, 256> T{};
  for (uint32_t N = 0; N < 256; ++N) {
    uint32_t C = N;
    for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
    T[N] = C;
  }
  return T;
}
constexpr std::array<uint32_t, 256> CRCTable = MakeCRCTable();
}  // namespace

// The same 256 values as a plain array with external linkage; the macros expand one index into 64
// consecutive elements, four times.
const uint32_t CRC_32_TAB[256] = {
#define X(i) CRCTable[i]
#define X8(i) X(i), X(i + 1), X(i + 2), X(i + 3), X(i + 4), X(i + 5), X(i + 6), X(i + 7)
#define X64(i) X8(i), X8(i + 8), X8(i + 16), X8(i + 24), X8(i + 32), X8(i + 40), X8(i + 48), X8(i + 56)
    X64(0), X64(64), X64(128), X64(192)
#undef X64
#undef X8
#undef X
};

// zlib's crc32 computes the same register values as the byte-wise table walk
// (it keeps the complement internally), only several bytes at a time.
uint32_t UpdateZipCRC32(uint32_t CRC, const void* Data, size_t Count) {
  // The value passed in and returned is the raw register: callers start with 0xFFFFFFFF and
  // complement the final result themselves. zlib's crc32 complements on entry and exit, hence the
  // two inversions here; 0xFFFFFFFF becomes 0, zlib's own starting value. Calls can be chained
  // over successive pieces of the data.
  const auto* P = static_cast<const Bytef*>(Data);
  uLong C = ~CRC & 0xFFFFFFFFu;
  while (Count > 0) {
    // zlib takes the length as a uInt, so larger counts are fed in pieces of at most 1 GiB.
    const uInt N = uInt(std::min<size_t>(Count, 1u << 30));
    C = crc32(C, P, N);
    P += N;
    Count -= N;
  }
  return ~uint32_t(C);
}

// ---------------------------------------------------------------- dates and attributes

double DecodeDosDateTime(uint16_t Date, uint16_t Time) {
  // Hours take 5 bits, minutes 6, and seconds 5 in units of two: 0x6C32 splits into 13, 33 and 18,
  // which is 13:33:36. The bit fields can hold values no clock shows, such as minute 63, so the
  // ranges are checked.
  const int Hour = Time >> 11, Minute = (Time >> 5) & 63, Second = 2 * (Time & 31);
  if (Hour > 23 || Minute > 59 || Second > 59) {
    char Buf[96];
    std::snprintf(Buf, sizeof Buf, "%d:%d:%d.%d is not a valid time", Hour, Minute, Second, 0);
    throw EConvertError(UTF8ToWideString(Buf));
  }
  // Years count from 1980 in 7 bits, then come 4 bits of month and 5 of day: 0x5A21 gives 45, 1
  // and 1, which is 2025-01-01. A month or day of 0 is read as 1, so an all-zero date means
  // 1980-01-01 and is no error.
  int Year = (Date >> 9) + 1980, Month = (Date >> 5) & 15, Day = Date & 31;
  if (Month == 0) Month = 1;
  if (Day == 0) Day = 1;
  static const int DaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month test must come first, since it keeps DaysIn[Month - 1] inside the table for months
  // 13 to 15.
  if (Month > 12 || Day > DaysIn[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0)) {
    char Buf[96];
    std::snprintf(Buf, sizeof Buf, "%d-%d-%d is not a valid date", Year, Month, Day);
    throw EConvertError(UTF8ToWideString(Buf));
  }
  TDateTime DT;
  DT.Year = uint16_t(Year);
  DT.Month = uint16_t(Month);
  DT.Day = uint16_t(Day);
  DT.Hour = uint16_t(Hour);
  DT.Minute = uint16_t(Minute);
  DT.Second = uint16_t(Second);
  return DateTimeToDayCount(DT);
}

// Times before 1980 cannot be stored and become 1980-01-01 00:00. Seconds lose their lowest bit:
// 59 is stored as 29 and decodes as 58.
void EncodeDosDateTime(double DateTime, uint16_t& Date, uint16_t& Time) {
  const TDateTime DT = DayCountToDateTime(DateTime);
  if (DT.Year < 1980) {
    Date = (1 << 5) | 1;
    Time = 0;
    return;
  }
  Date = uint16_t(((DT.Year - 1980) << 9) + (DT.Month << 5) + DT.Day);
  Time = uint16_t((DT.Hour << 11) + (DT.Minute << 5) + (DT.Second >> 1));
}

// Starts from rwxr--r--; the read-only bit removes the owner's write permission, giving 0544. Bit
// 0x400 is tested before the folder bit, so an entry with both becomes a link.
uint32_t FatAttributesToUnixMode(uint32_t A) {
  uint32_t Mode = 0744;
  if (A & 0x01) Mode &= ~0200u;
  if (A & 0x400)
    Mode |= 0120000;
  else if (A & 0x10)
    Mode |= 0040000;
  else
    Mode |= 0100000;
  return Mode;
}

// The archive bit 0x20 is set in every result. Devices, pipes and sockets become system files, and
// a missing owner write permission becomes read-only.
uint32_t UnixModeToFatAttributes(const std::string& Name, uint32_t Mode) {
  uint32_t A = 0x20;
  // The part after the last slash decides whether the name is hidden. For a name that ends in a
  // slash this part is empty, so the hidden bit stays clear.
  const std::string Base = Name.substr(Name.find_last_of('/') == std::string::npos ? 0 : Name.find_last_of('/') + 1);
  if (!Base.empty() && Base[0] == '.' && Base != "." && Base != "..") A |= 0x02;
  switch (Mode & 0170000) {
    case 0020000:
    case 0060000:
    case 0010000:
    case 0140000: A |= 0x04; break;
    case 0040000: A |= 0x10; break;
    case 0120000: A |= 0x400; break;
    default: break;
  }
  if (!(Mode & 0200)) A |= 0x01;
  return A;
}

// ---------------------------------------------------------------- entries

namespace {
double NowDayCount() {
  std::time_t T = std::time(nullptr);
  std::tm L{};
  localtime_r(&T, &L);
  TDateTime DT;
  DT.Year = uint16_t(L.tm_year + 1900);
  DT.Month = uint16_t(L.tm_mon + 1);
  DT.Day = uint16_t(L.tm_mday);
  DT.Hour = uint16_t(L.tm_hour);
  DT.Minute = uint16_t(L.tm_min);
  // localtime_r may report second 60 for a leap second; it is held at 59 to stay an ordinary time
  // of day.
  DT.Second = uint16_t(std::min(L.tm_sec, 59));
  return DateTimeToDayCount(DT);
}
}  // namespace

TZipFileEntry::TZipFileEntry() : DateTime(NowDayCount()) {}

// An entry without its own archive name is known by its disk name. The result is a reference into
// the entry, so a caller that needs the name after the entry is renamed must copy it, as
// UnZipOneFile does.
const std::string& TZipFileEntry::GetArchiveFileName() const {
  return FArchiveFileName.empty() ? DiskFileName : FArchiveFileName;
}

void TZipFileEntry::SetArchiveFileName(const std::string& Value) {
  if (FArchiveFileName != Value) FArchiveFileName = Value;
}

// The Stream pointer is copied, not the stream, so both entries then refer to the same object.
void TZipFileEntry::Assign(const TZipFileEntry& Source) {
  FArchiveFileName = Source.FArchiveFileName;
  DiskFileName = Source.DiskFileName;
  Size = Source.Size;
  DateTime = Source.DateTime;
  Stream = Source.Stream;
  OS = Source.OS;
  Attributes = Source.Attributes;
}

// Attributes decide when they are set and the system is FAT or Unix; 0x4000 is the folder type in
// the upper four bits of a Unix mode. Otherwise a trailing slash in DiskFileName decides, so that
// name must be filled in before the question is asked.
bool TZipFileEntry::IsDirectory() const {
  if (Attributes != 0) {
    if (OS == OS_FAT) return (Attributes & 0x10) != 0;
    if (OS == OS_UNIX) return (Attributes & 0xF000) == 0x4000;
  }
  return !DiskFileName.empty() && DiskFileName.back() == '/';
}

bool TZipFileEntry::IsLink() const {
  if (Attributes == 0) return false;
  if (OS == OS_FAT) return (Attributes & 0x400) != 0;
  if (OS == OS_UNIX) return (Attributes & 0xF000) == 0xA000;
  return false;
}

TZipFileEntry* TZipFileEntries::AddFileEntry(const std::string& DiskFileName) {
  TZipFileEntry* E = Add();
  E->DiskFileName = DiskFileName;
  return E;
}

TZipFileEntry* TZipFileEntries::AddFileEntry(const std::string& DiskFileName, const std::string& ArchiveFileName) {
  TZipFileEntry* E = AddFileEntry(DiskFileName);
  E->SetArchiveFileName(ArchiveFileName);
  return E;
}

TZipFileEntry* TZipFileEntries::AddFileEntry(TZipIOStream* Stream, const std::string& ArchiveFileName) {
  TZipFileEntry* E = Add();
  E->Stream = Stream;
  E->SetArchiveFileName(ArchiveFileName);
  return E;
}

void TZipFileEntries::AddFileEntries(const std::vector<std::string>& Names) {
  for (const auto& N : Names) AddFileEntry(N);
}

// ---------------------------------------------------------------- compressors

TZipCoder::TZipCoder(TZipIOStream* InFile, TZipIOStream* OutFile, uint32_t BufSize)
    : FInFile(InFile), FOutFile(OutFile), FBufferSize(std::max<uint32_t>(BufSize, 1024)) {}

// Bits 1 and 2 record the deflate level for information; inflating does not depend on them. Bit
// 11, 0x800, marks the entry's name as UTF-8.
uint16_t TDeflater::ZipBitFlag() {
  uint16_t F = 0;
  switch (CompressionLevel) {
    case TCompressionLevel::clnone: F = 6; break;
    case TCompressionLevel::clfastest: F = 4; break;
    case TCompressionLevel::cldefault: F = 0; break;
    case TCompressionLevel::clmax: F = 2; break;
  }
  return FUTF8Names ? uint16_t(F | 0x800) : F;
}

namespace {
// Frees zlib's state on every way out, exceptions included. The value-initialized z_stream selects
// zlib's default allocators and makes the end call harmless when initialization failed. It must
// not be copied, as zlib's state refers back to its own z_stream.
struct TZStream {
  z_stream S{};
  bool Deflating;
  explicit TZStream(bool Deflate) : Deflating(Deflate) {}
  ~TZStream() {
    if (Deflating)
      deflateEnd(&S);
    else
      inflateEnd(&S);
  }
};

// Prefers zlib's specific message; S.msg is null when zlib left none, and then the general text
// for Code is used.
[[noreturn]] void FailZ(const z_stream& S, int Code, bool Compressing) {
  const char* Msg = S.msg ? S.msg : zError(Code);
  if (Compressing) throw EZCompressionError(UTF8ToWideString(Msg));
  throw EZDecompressionError(UTF8ToWideString(Msg));
}
}  // namespace

// Compresses from the input's current position to its end. The CRC is taken over the uncompressed
// bytes and complemented only after the last one, so FCRC32 is not a usable checksum before this
// returns.
void TDeflater::Compress() {
  FCRC32 = 0xFFFFFFFF;
  const int64_t InSize = FInFile->GetSize() - FInFile->GetPosition();
  TProgressTicker Ticker(OnProgress, this, ProgressStep, InSize);
  int Level = Z_DEFAULT_COMPRESSION;
  switch (CompressionLevel) {
    case TCompressionLevel::clnone: Level = 0; break;
    case TCompressionLevel::clfastest: Level = 1; break;
    case TCompressionLevel::cldefault: Level = Z_DEFAULT_COMPRESSION; break;
    case TCompressionLevel::clmax: Level = 9; break;
  }
  TZStream Z(true);
  // Negative window bits select raw deflate, with no zlib header or trailer, as zip entries
  // require; 15 means a 32 KiB window.
  int Rc = deflateInit2(&Z.S, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (Rc != Z_OK) FailZ(Z.S, Rc, true);
  std::vector<uint8_t> In(FBufferSize), Out(FBufferSize);
  int64_t Count = 0;
  bool Finished = false;
  while (!Finished) {
    const int32_t N = FInFile->Read(In.data(), int32_t(In.size()));
    // Only a read of 0 bytes or less shows the end, so the final pass carries no new input and
    // only flushes what zlib still holds. Empty input takes this path at once and still yields a
    // valid, empty deflate stream.
    const int Flush = N > 0 ? Z_NO_FLUSH : Z_FINISH;
    if (N > 0) FCRC32 = UpdateZipCRC32(FCRC32, In.data(), size_t(N));
    Z.S.next_in = In.data();
    Z.S.avail_in = uInt(std::max(N, 0));
    // A full output buffer may mean that zlib has more waiting, so it is called again until it
    // leaves room. Only then has it taken all of the input, and In may be refilled.
    do {
      Z.S.next_out = Out.data();
      Z.S.avail_out = uInt(Out.size());
      Rc = deflate(&Z.S, Flush);
      if (Rc == Z_STREAM_ERROR) FailZ(Z.S, Rc, true);
      FOutFile->WriteBuffer(Out.data(), int32_t(Out.size() - Z.S.avail_out));
    } while (Z.S.avail_out == 0);
    if (Flush == Z_FINISH) Finished = Rc == Z_STREAM_END;
    Count += std::max(N, 0);
    Ticker.Advance(Count);
    // At the end of the input zlib must have reported the end of its stream; without this check
    // the loop would try to finish forever.
    if (N <= 0 && !Finished) FailZ(Z.S, Rc, true);
  }
  Ticker.Done();
  FCRC32 = ~FCRC32;
}

// Inflates raw deflate data from the input's current position. InputLimit and OutputLimit are
// ignored when negative. Reading goes in blocks, so the input may be left beyond the end of the
// compressed data, and callers seek before they use it again.
void TInflater::DeCompress() {
  FCRC32 = 0xFFFFFFFF;
  FOutCount = 0;
  TProgressTicker Ticker(OnProgress, this, ProgressStep, FInFile->GetSize());
  TZStream Z(false);
  int Rc = inflateInit2(&Z.S, -15);
  if (Rc != Z_OK) FailZ(Z.S, Rc, false);
  std::vector<uint8_t> In(std::max<size_t>(FBufferSize, InputBlock)), Out(std::max<size_t>(FBufferSize, InputBlock));
  int64_t InLeft = InputLimit;
  bool InputEnd = false;
  for (;;) {
    if (Z.S.avail_in == 0 && !InputEnd) {
      int32_t Want = int32_t(In.size());
      // Inside an archive other records follow the entry's data; the limit keeps the inflater from
      // taking them as input.
      if (InLeft >= 0) Want = int32_t(std::min<int64_t>(Want, InLeft));
      const int32_t N = Want > 0 ? FInFile->Read(In.data(), Want) : 0;
      if (N <= 0) InputEnd = true;
      if (N > 0 && InLeft >= 0) InLeft -= N;
      Z.S.next_in = In.data();
      Z.S.avail_in = uInt(std::max(N, 0));
    }
    Z.S.next_out = Out.data();
    Z.S.avail_out = uInt(Out.size());
    Rc = inflate(&Z.S, Z_NO_FLUSH);
    const size_t Produced = Out.size() - Z.S.avail_out;
    // Z_BUF_ERROR only means that no progress was possible, so it is tolerated while more input
    // can come. Once the input has ended it means truncated data and is raised as an error.
    if (Rc != Z_OK && Rc != Z_STREAM_END && !(Rc == Z_BUF_ERROR && !InputEnd)) {
      if (Rc == Z_NEED_DICT) Rc = Z_DATA_ERROR;
      FailZ(Z.S, Rc, false);
    }
    if (Produced > 0) {
      FOutCount += int64_t(Produced);
      // Checked before the write, so the piece that crosses the limit is not written at all and
      // the output never exceeds it.
      if (OutputLimit >= 0 && FOutCount > OutputLimit) FailLimit(OutputLimit);
      FCRC32 = UpdateZipCRC32(FCRC32, Out.data(), Produced);
      FOutFile->WriteBuffer(Out.data(), int32_t(Produced));
      Ticker.Advance(FOutCount);
    }
    if (Rc == Z_STREAM_END) break;
    // Input exhausted and nothing more came out: the data are truncated.
    if (InputEnd && Z.S.avail_in == 0 && Produced == 0) FailZ(Z.S, Z_BUF_ERROR, false);
  }
  Ticker.Done();
  FCRC32 = ~FCRC32;
}

void TShrinker::DoOnProgress(int64_t Pos, int64_t Size) {
  if (OnProgress) OnProgress(this, Pos, Size);
}

// Codes go out least significant bit first, 9 bits wide at the start. When
// the table is full a partial clearing frees the codes that are no prefix,
// and new codes take the lowest free ones, as the decoder assigns them. The
// clearing comes right after a code that survives it (a byte or a prefix),
// since the decoder's next new code extends the code sent last.
void TShrinker::Compress() {
  // LZW with a partial clearing: codes 0 to 255 are bytes, 256 introduces a control code, and
  // strings take 257 to 8191, in at most 13 bits. For the input ABAB the codes sent are 65, 66 and
  // 257: sending 65 enters AB as 257, sending 66 enters BA as 258, and the second AB is then found
  // in the table.
  constexpr int32_t MaxCodes = 8192, FirstFree = 257, MaxBits = 13;
  FCRC32 = 0xFFFFFFFF;
  const int64_t InSize = FInFile->GetSize() - FInFile->GetPosition();
  const int64_t Step = std::max<int64_t>(std::llround(double(InSize) * std::max(ProgressStep, 1) / 100.0), 1);
  DoOnProgress(0, InSize);
  // Parent and Suffix describe each code, and Table finds the code for a prefix and a byte. All
  // three must change together. The key fits in 32 bits, since a prefix needs at most 13 and the
  // byte 8.
  std::unordered_map<uint32_t, uint16_t> Table;  // prefix << 8 | byte -> code
  std::vector<int32_t> Parent(MaxCodes, -1);     // -1: free
  std::vector<uint8_t> Suffix(MaxCodes, 0);
  int32_t FreeCode = FirstFree, Width = 9, Prefix = -1;
  uint32_t BitBuf = 0;
  int32_t BitCount = 0;
  std::vector<uint8_t> Out;
  // Fewer than 8 bits remain from the call before, so adding at most 13 keeps BitBuf well within
  // its 32 bits.
  auto Put = [&](uint32_t Code) {
    BitBuf |= Code << BitCount;
    BitCount += Width;
    while (BitCount >= 8) {
      Out.push_back(uint8_t(BitBuf));
      BitBuf >>= 8;
      BitCount -= 8;
    }
  };
  auto Emit = [&](uint32_t Code) {
    // Control code 256 followed by 1 tells the decoder to widen its codes, and both are still sent
    // at the old width. The first code to need this is 512: 256 and 1 go out in 9 bits, then 512
    // in 10. The width never shrinks again, not even after a clearing.
    while (Code >= (1u << Width) && Width < MaxBits) {
      Put(256);
      Put(1);
      ++Width;
    }
    Put(Code);
    if (Out.size() >= FBufferSize) {
      FOutFile->WriteBuffer(Out.data(), int32_t(Out.size()));
      Out.clear();
    }
  };
  // Returns MaxCodes when no code is free; FreeCode at that value is the sign of a full table.
  auto NextFree = [&](int32_t From) {
    while (From < MaxCodes && Parent[size_t(From)] >= 0) ++From;
    return From;
  };
  auto Add = [&](int32_t P, uint8_t C) {
    Parent[size_t(FreeCode)] = P;
    Suffix[size_t(FreeCode)] = C;
    Table.emplace(uint32_t(P) << 8 | C, uint16_t(FreeCode));
    FreeCode = NextFree(FreeCode + 1);
  };
  auto IsPrefix = [&](int32_t Code) {
    for (int32_t C = FirstFree; C < MaxCodes; ++C)
      if (Parent[size_t(C)] == Code) return true;
    return false;
  };
  // Control code 256 followed by 2. HasChild is settled before anything is freed, so a code whose
  // only children go now survives until the next clearing; freeing and testing in one scan would
  // depend on the order and part from the decoder. A full table always has codes without children,
  // so at least one becomes free.
  auto PartialClear = [&] {
    Put(256);
    Put(2);
    std::vector<bool> HasChild(MaxCodes, false);
    for (int32_t C = FirstFree; C < MaxCodes; ++C)
      if (Parent[size_t(C)] >= 0) HasChild[size_t(Parent[size_t(C)])] = true;
    for (int32_t C = FirstFree; C < MaxCodes; ++C)
      if (Parent[size_t(C)] >= 0 && !HasChild[size_t(C)]) {
        Table.erase(uint32_t(Parent[size_t(C)]) << 8 | Suffix[size_t(C)]);
        Parent[size_t(C)] = -1;
      }
    FreeCode = NextFree(FirstFree);
  };
  // Prefix followed by C is not in the table: send Prefix and start anew at C.
  auto SendPrefix = [&](uint8_t C) {
    // Runs at most twice: the fallback at the bottom leaves a single byte in Prefix, and for a
    // byte one of the first two branches returns.
    for (;;) {
      if (FreeCode < MaxCodes) {
        Emit(uint32_t(Prefix));
        Add(Prefix, C);
        Prefix = C;
        return;
      }
      // The clearing must not remove Prefix, because the new entry is attached to it. Bytes are
      // never cleared, and a code that is some other code's prefix stays.
      if (Prefix < FirstFree || IsPrefix(Prefix)) {
        Emit(uint32_t(Prefix));
        PartialClear();
        Add(Prefix, C);
        Prefix = C;
        return;
      }
      // Prefix would be cleared: send its own prefix instead, then go on
      // from its last byte.
      const int32_t P = Parent[size_t(Prefix)];
      const uint8_t Last = Suffix[size_t(Prefix)];
      Emit(uint32_t(P));
      PartialClear();
      // P survived the clearing because Prefix was still its child when the children were counted.
      // The string P plus Last, just freed, is entered again under the lowest free code, which is
      // the entry the decoder makes when it sees the next code.
      Add(P, Last);
      Prefix = Last;
      if (auto It = Table.find(uint32_t(Prefix) << 8 | C); It != Table.end()) {
        Prefix = It->second;
        return;
      }
    }
  };
  uint8_t Piece[255];
  int64_t Count = 0, NextMark = Step;
  for (;;) {
    const int32_t N = FInFile->Read(Piece, int32_t(sizeof Piece));
    if (N <= 0) break;
    FCRC32 = UpdateZipCRC32(FCRC32, Piece, size_t(N));
    for (int32_t I = 0; I < N; ++I) {
      const uint8_t C = Piece[I];
      // Negative only before the first byte, which has nothing to extend yet.
      if (Prefix < 0) {
        Prefix = C;
        continue;
      }
      if (auto It = Table.find(uint32_t(Prefix) << 8 | C); It != Table.end())
        Prefix = It->second;
      else
        SendPrefix(C);
    }
    Count += N;
    if (Count >= NextMark) {
      DoOnProgress(Count, InSize);
      while (NextMark <= Count) NextMark += Step;
    }
  }
  // The longest match still pending is sent here. Empty input leaves Prefix at -1 and sends no
  // code.
  if (Prefix >= 0) Emit(uint32_t(Prefix));
  // The last incomplete byte goes out with zeros in its upper bits.
  if (BitCount > 0) Out.push_back(uint8_t(BitBuf));
  FOutFile->WriteBuffer(Out.data(), int32_t(Out.size()));
  DoOnProgress(InSize, InSize);
  FCRC32 = ~FCRC32;
}

// ---------------------------------------------------------------- module streams

int32_t TZipMemoryStream::Read(void* Buffer, int32_t Count) {
  // A position beyond the end is allowed and reads as 0 bytes.
  if (Count <= 0 || FPosition >= int64_t(FData.size())) return 0;
  const int32_t N = int32_t(std::min<int64_t>(Count, int64_t(FData.size()) - FPosition));
  std::memcpy(Buffer, FData.data() + FPosition, size_t(N));
  FPosition += N;
  return N;
}

int32_t TZipMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  // Writing past the end grows the data; a gap left by an earlier seek is filled with zeros by
  // resize.
  if (FPosition + Count > int64_t(FData.size())) FData.resize(size_t(FPosition + Count));
  std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
  FPosition += Count;
  return Count;
}

int64_t TZipMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t P = FPosition;
  switch (Origin) {
    case TSeekOrigin::soBeginning: P = Offset; break;
    case TSeekOrigin::soCurrent: P += Offset; break;
    case TSeekOrigin::soEnd: P = int64_t(FData.size()) + Offset; break;
  }
  FPosition = std::max<int64_t>(P, 0);
  return FPosition;
}

void TZipMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(size_t(std::max<int64_t>(NewSize, 0)));
  FPosition = std::min<int64_t>(FPosition, int64_t(FData.size()));
}

TZipStringStream::TZipStringStream(const std::string& Data) { FData.assign(Data.begin(), Data.end()); }

// Only fmCreate opens for writing, and it empties an existing file; every other mode opens an
// existing file read-only.
TZipFileStream::TZipFileStream(const std::string& FileName, uint16_t Mode) {
  const std::string Path = StringToSysPath(SysName(FileName));
  if (Mode == fmCreate)
    FHandle = OpenRegularFile(Path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  else
    FHandle = OpenRegularFile(Path, O_RDONLY);
  if (FHandle < 0) throw EFileOpenError(u"Error Open File: " + SysName(FileName));
}

TZipFileStream::~TZipFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int32_t TZipFileStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  ssize_t N;
  // A call interrupted by a signal before it read anything is repeated. Other errors come back as
  // 0, the same as the end of the file.
  do N = ::read(FHandle, Buffer, size_t(Count));
  while (N < 0 && errno == EINTR);
  return N < 0 ? 0 : int32_t(N);
}

int32_t TZipFileStream::Write(const void* Buffer, int32_t Count) {
  int32_t Done = 0;
  const auto* P = static_cast<const uint8_t*>(Buffer);
  // The system may take only part of the bytes, so the rest is offered again. A result below Count
  // tells the caller that the destination stopped accepting data.
  while (Done < Count) {
    const ssize_t N = ::write(FHandle, P + Done, size_t(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += int32_t(N);
  }
  return Done;
}

int64_t TZipFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET : Origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  const off_t R = ::lseek(FHandle, off_t(Offset), Whence);
  // A failed seek leaves the file position alone; the unchanged position is returned, so a caller
  // can see that it did not move.
  return R < 0 ? int64_t(::lseek(FHandle, 0, SEEK_CUR)) : int64_t(R);
}

void TZipFileStream::SetSize(int64_t NewSize) {
  if (::ftruncate(FHandle, off_t(NewSize)) != 0) throw EFileWriteError(u"Error Write File");
}

// ---------------------------------------------------------------- reader

struct TEndRecords {
  // The values of the end record and, when Zip64 is set, those of the zip64 end record beside
  // them. ReadZipDirectoryRecords chooses between the two.
  bool Found = false;
  int64_t Position = 0;
  uint16_t EntriesThisDisk = 0, TotalEntries = 0;
  uint32_t DirOffset = 0;
  bool Zip64 = false;
  uint64_t Entries64ThisDisk = 0, TotalEntries64 = 0, DirOffset64 = 0;
};

// What UnZipOneEntry settled from the local header, its zip64 field and the central directory; the
// later steps use these sizes and not the raw header fields.
struct TUnZipper::TLocalInfo {
  uint16_t Method = 0;
  uint64_t USize = 0;  // what the entry declares uncompressed
  uint64_t CSize = 0;  // bytes of data in the archive
};

void TZipOperation::CheckNotRunning(bool Name) const {
  if (!FRunning) return;
  if (Name) throw EZipError(u"Changing output file name is not allowed while (un)zipping.");
  throw EZipError(u"Changing buffer size is not allowed while (un)zipping.");
}

void TZipOperation::SetFileName(const std::string& Value) {
  CheckNotRunning(true);
  FFileName = Value;
}

void TZipOperation::SetBufSize(uint32_t Value) {
  CheckNotRunning(false);
  // Smaller values are ignored without an error, and the size in force stays.
  if (Value >= 16384) FBufSize = Value;
}

TUnZipper::TUnZipper() = default;

TUnZipper::~TUnZipper() { Clear(); }

void TUnZipper::SetOutputPath(const std::string& Value) {
  CheckNotRunning(true);
  FOutputPath = Value;
}

void TUnZipper::Clear() {
  FFiles.clear();
  FEntries.Clear();
}

// A handler may supply the archive, from memory for instance; when there is none or it returns
// null, FFileName is opened instead.
void TUnZipper::OpenInput() {
  FZipStream = nullptr;
  if (OnOpenArchiveFile) FZipStream = OnOpenArchiveFile(this, FFileName, fmOpenReadShareDenyWrite);
  if (!FZipStream) FZipStream = new TZipFileStream(FFileName, fmOpenReadShareDenyWrite);
}

// The handler is told first, while the stream still exists. What FZipStream holds after that is
// deleted here, a stream supplied by OnOpenArchiveFile included.
void TUnZipper::CloseInput() {
  if (OnCloseArchiveStream) OnCloseArchiveStream(this, FZipStream);
  delete FZipStream;
  FZipStream = nullptr;
}

void TUnZipper::FindEndHeaders(TEndRecords& E) {
  E = TEndRecords();
  FArchiveComment.clear();
  const int64_t Size = FZipStream->GetSize();
  if (Size < 22) return;
  uint8_t R[22];
  FZipStream->SetPosition(Size - 22);
  FZipStream->ReadBuffer(R, 22);
  int64_t Pos = -1;
  const uint8_t* Rec = nullptr;
  std::vector<uint8_t> Buf;
  // The common case, an archive without a comment, needs just the last 22 bytes. Otherwise the
  // tail is searched backwards for the record.
  if (Get32(R) == EndSig && Get16(R + 20) == 0) {
    Pos = Size - 22;
    Rec = R;
  } else {
    const int64_t Len = std::min<int64_t>(Size, 65535 + 22 + 129);
    Buf.resize(size_t(Len));
    FZipStream->SetPosition(Size - Len);
    FZipStream->ReadBuffer(Buf.data(), int32_t(Len));
    for (int64_t I = Len - 22; I >= 0; --I) {
      const uint8_t* P = Buf.data() + I;
      // The signature bytes may also occur inside the comment or the data, so the record counts
      // only when its comment length reaches exactly to the end of the archive.
      if (Get32(P) == EndSig && I + 22 + Get16(P + 20) == Len) {
        Pos = Size - Len + I;
        Rec = P;
        FArchiveComment.assign(reinterpret_cast<const char*>(P + 22), Get16(P + 20));
        break;
      }
    }
  }
  if (Pos <= 0) {
    FArchiveComment.clear();
    return;
  }
  E.Found = true;
  E.Position = Pos;
  E.EntriesThisDisk = Get16(Rec + 8);
  E.TotalEntries = Get16(Rec + 10);
  E.DirOffset = Get32(Rec + 16);
  if (Pos < 20) return;
  uint8_t L[20];
  // A zip64 locator, when there is one, stands directly before the end record and holds the offset
  // of the zip64 end record at byte 8.
  FZipStream->SetPosition(Pos - 20);
  FZipStream->ReadBuffer(L, 20);
  if (Get32(L) != Locator64Sig) return;
  const uint64_t Offset = Get64(L + 8);
  if (Offset > MaxPosition) FailPosition(Offset);
  uint8_t Z[56];
  FZipStream->SetPosition(int64_t(Offset));
  FZipStream->ReadBuffer(Z, 56);
  if (Get32(Z) != End64Sig) {
    // A locator that leads to something else makes the whole search a failure; the caller sees
    // Found as false and does not fall back on the 32-bit values.
    E = TEndRecords();
    return;
  }
  E.Zip64 = true;
  E.Entries64ThisDisk = Get64(Z + 24);
  E.TotalEntries64 = Get64(Z + 32);
  E.DirOffset64 = Get64(Z + 48);
}

std::string TUnZipper::ArchiveText() const { return FFileName.empty() ? std::string("archive stream") : FFileName; }

void TUnZipper::ReadZipDirectory() {
  try {
    ReadZipDirectoryRecords();
  } catch (const EStreamReadError&) {
    // Records or offsets that point past the end of the data.
    Fail("Corrupt ZIP file %s.", ArchiveText().c_str());
  }
}

void TUnZipper::ReadZipDirectoryRecords() {
  TEndRecords E;
  FindEndHeaders(E);
  if (!E.Found) Fail("Corrupt ZIP file %s.", ArchiveText().c_str());
  uint64_t DirOffset = E.DirOffset;
  // A zero in the zip64 record counts as absent here, and the 32-bit value stands; the entry
  // counts below follow the same rule.
  if (E.Zip64 && E.DirOffset64 != 0) {
    if (E.DirOffset64 > MaxPosition) FailPosition(E.DirOffset64);
    DirOffset = E.DirOffset64;
  }
  FZipStream->SetPosition(int64_t(DirOffset));
  FEntries.Clear();
  uint64_t Count;
  if (E.Zip64 && E.Entries64ThisDisk != 0) {
    if (E.Entries64ThisDisk != E.TotalEntries64) Fail("A central directory split over multiple disks is unsupported.");
    Count = E.Entries64ThisDisk;
  } else {
    if (E.EntriesThisDisk != E.TotalEntries) Fail("A central directory split over multiple disks is unsupported.");
    Count = E.EntriesThisDisk;
  }
  if (Count > uint64_t(MaxEntries))
    Fail("Encountered %llu file entries; maximum supported is %d.", static_cast<unsigned long long>(Count), MaxEntries);
  std::vector<uint8_t> Var;
  // Entries are added as their headers are read and nothing is reserved from Count, so a count
  // larger than the directory ends in a read or signature error and not in a huge allocation.
  for (uint64_t I = 0; I < Count; ++I) {
    uint8_t H[46];
    FZipStream->ReadBuffer(H, 46);
    if (Get32(H) != CentralSig) Fail("Corrupt ZIP file %s.", ArchiveText().c_str());
    TFullZipFileEntry* Item = FEntries.Add();
    const uint16_t NameLen = Get16(H + 28), ExtraLen = Get16(H + 30), CommentLen = Get16(H + 32);
    const uint32_t CSize32 = Get32(H + 20), USize32 = Get32(H + 24), Offset32 = Get32(H + 42);
    Item->HeaderPosition = Offset32;
    Item->BitFlags = Get16(H + 8);
    Var.resize(size_t(NameLen) + ExtraLen);
    FZipStream->ReadBuffer(Var.data(), int32_t(Var.size()));
    Item->SetArchiveFileName(ZipEntryNameText(std::string(reinterpret_cast<const char*>(Var.data()), NameLen)));
    Item->Size = USize32;
    Item->CompressedSize = CSize32;
    Item->CRC32 = Get32(H + 16);
    // The upper byte of this field names the system that made the entry: 0x0314 gives 3.
    Item->OS = uint8_t(Get16(H + 4) >> 8);
    const uint32_t Ext = Get32(H + 38);
    // Unix systems keep the file mode in the upper half of the field: 0x81A40000 gives 0x81A4,
    // octal 100644, a regular file with rw-r--r--.
    Item->Attributes = (Item->OS == OS_UNIX || Item->OS == OS_OSX) ? Ext >> 16 : Ext;
    Item->DateTime = DecodeDosDateTime(Get16(H + 14), Get16(H + 12));
    // Extra fields: only the zip64 one matters.
    const uint8_t* X = Var.data() + NameLen;
    size_t Q, End;
    if (FindZip64Field(X, ExtraLen, Q, End)) {
      // The zip64 field holds values only for the 32-bit fields that are saturated, in the fixed
      // order size, compressed size, offset. With just the offset at 0xFFFFFFFF, the first 8 bytes
      // are the offset. So the three tests below must keep their order, and each takes a value
      // only when its own field is saturated.
      auto Next = [&](uint64_t& V) {
        if (Q + 8 > End) return false;
        V = Get64(X + Q);
        Q += 8;
        return true;
      };
      // A value present for a saturated field stands even when it is 0
      // (an empty entry of a zip64 writer).
      uint64_t V = 0;
      if (USize32 == 0xFFFFFFFF && Next(V)) Item->Size = int64_t(V);
      if (CSize32 == 0xFFFFFFFF && Next(V)) Item->CompressedSize = int64_t(V);
      if (Offset32 == 0xFFFFFFFF && Next(V)) {
        if (V > MaxPosition) FailPosition(V);
        Item->HeaderPosition = int64_t(V);
      }
    }
    if (CommentLen) FZipStream->Seek(CommentLen, TSeekOrigin::soCurrent);
  }
}

// Fills FEntries and closes the archive again, also on failure; the entries stay available
// afterwards, but no entry data can be read without opening it anew.
void TUnZipper::Examine() {
  if (!OnOpenArchiveFile && FFileName.empty()) Fail("No archive filename for examine operation.");
  OpenInput();
  if (!FZipStream) Fail("No stream is opened.");
  try {
    ReadZipDirectory();
  } catch (...) {
    CloseInput();
    throw;
  }
  CloseInput();
}

// Ranges holds disjoint half-open ranges keyed by their start, so only the neighbours on either
// side can collide. With 0 to 100 claimed, a claim of 100 to 150 is recorded, while 40 to 60
// returns the name of the first. A null result means the range is now taken.
const std::string* TUnZipper::TExtents::Claim(int64_t Start, int64_t End, const std::string& Name) {
  auto Next = Ranges.lower_bound(Start);
  // Start + 1 makes an empty range occupy its first byte, so two entries with the same start
  // collide even without data.
  if (Next != Ranges.end() && Next->first < std::max(End, Start + 1)) return &Next->second.second;
  if (Next != Ranges.begin() && std::prev(Next)->second.first > Start) return &std::prev(Next)->second.second;
  Ranges.emplace(Start, std::make_pair(End, Name));
  return nullptr;
}

void TUnZipper::UnZipAllFiles() {
  // Blocks changes of file name, output path and buffer size through their setters until the run
  // ends; both ways out must reset it, or the object would refuse them from then on.
  FRunning = true;
  FExtents.Ranges.clear();
  FTotalWritten = 0;
  try {
    std::unordered_set<std::u16string> Wanted;
    // Names are compared after case folding. An empty list selects every entry, and a wanted name
    // that the archive lacks raises nothing.
    for (const auto& F : FFiles) Wanted.insert(FoldCase(SysName(F)));
    OpenInput();
    try {
      ReadZipDirectory();
      for (int32_t I = 0; I < FEntries.GetCount(); ++I) {
        TFullZipFileEntry* Item = FEntries[I];
        if (Wanted.empty() || Wanted.count(FoldCase(SysName(Item->GetArchiveFileName())))) UnZipOneFile(Item);
      }
    } catch (...) {
      CloseInput();
      throw;
    }
    CloseInput();
  } catch (...) {
    FRunning = false;
    throw;
  }
  FRunning = false;
}

void TUnZipper::UnZipAllFiles(const std::string& AFileName) {
  FFileName = AFileName;
  UnZipAllFiles();
}

// The list stays in FFiles, so a later UnZipAllFiles is limited to it as well until Clear or
// another list replaces it.
void TUnZipper::UnZipFiles(const std::vector<std::string>& Names) {
  FFiles = Names;
  UnZipAllFiles();
}

void TUnZipper::UnZipFiles(const std::string& AFileName, const std::vector<std::string>& Names) {
  SetFileName(AFileName);
  UnZipFiles(Names);
}

// Accepts relative names that stay below the folder they are joined to. Both slash kinds separate
// components, and only a whole component of two dots is refused: a/../b fails, a..b passes.
bool IsSafeEntryName(const std::string& Name) {
  if (Name.empty() || Name[0] == '/' || Name[0] == '\\') return false;
  if (Name.size() >= 2 && Name[1] == ':' && std::isalpha(static_cast<unsigned char>(Name[0]))) return false;
  // System calls end a path at a zero byte, so the path opened would be shorter than the one
  // checked.
  if (Name.find('\0') != std::string::npos) return false;
  size_t Start = 0;
  while (Start <= Name.size()) {
    size_t End = Name.find_first_of("/\\", Start);
    if (End == std::string::npos) End = Name.size();
    if (Name.compare(Start, End - Start, "..") == 0 && End - Start == 2) return false;
    Start = End + 1;
  }
  return true;
}

namespace {

bool IsSymLink(const std::string& Path) {
  struct stat St;
  // lstat looks at the link itself and not at its target. A path that does not exist yet gives
  // false, which lets folders still to be created pass.
  return ::lstat(StringToSysPath(SysName(Path)).c_str(), &St) == 0 && S_ISLNK(St.st_mode);
}

// Creates Base + the folders of Rel, one component at a time.
void MakeFolders(const std::string& Full) {
  // Makes each folder that ends before a slash, so out/a/b.txt gives out and out/a but not the
  // last part. Results are ignored because the folder often exists; a real failure shows when the
  // file is opened.
  for (size_t P = Full.find('/', 1); P != std::string::npos; P = Full.find('/', P + 1)) {
    const std::string Part = Full.substr(0, P);
    if (!Part.empty()) ::mkdir(StringToSysPath(SysName(Part)).c_str(), 0777);
  }
}

// Permissions only, without set-id, sticky and world-write bits.
mode_t SafeMode(uint32_t Mode, bool Folder) {
  mode_t M = mode_t(Mode & 0775);
  // The owner keeps full access to folders, since later entries may have to be created inside
  // them.
  if (Folder) M |= 0700;
  return M;
}

}  // namespace

void TUnZipper::UnZipOneFile(TFullZipFileEntry* Item) {
  // The directory's name: the one the caller chose the entry by.
  const std::string Entry = Item->GetArchiveFileName();
  try {
    UnZipOneEntry(Item, Entry);
  } catch (const EStreamReadError&) {
    Fail("Cannot unzip item \"%s\" : its data run past the end of %s.", Entry.c_str(), ArchiveText().c_str());
  }
}

void TUnZipper::UnZipOneEntry(TFullZipFileEntry* Item, const std::string& Entry) {
  // The local header repeats most of the directory's data and may differ from it; from here on its
  // name, flags and date replace those in Item.
  FZipStream->SetPosition(Item->HeaderPosition);
  uint8_t H[30];
  FZipStream->ReadBuffer(H, 30);
  const uint16_t NameLen = Get16(H + 26), ExtraLen = Get16(H + 28);
  std::vector<uint8_t> Var(size_t(NameLen) + ExtraLen);
  FZipStream->ReadBuffer(Var.data(), int32_t(Var.size()));
  // Decoded before any check, so the checks see the very path that is made.
  const std::string Name = ZipEntryNameText(std::string(reinterpret_cast<const char*>(Var.data()), NameLen));
  TLocalInfo L;
  const uint16_t Flags = Get16(H + 6);
  L.Method = Get16(H + 8);
  const uint32_t CRC = Get32(H + 14), CSize32 = Get32(H + 18), USize32 = Get32(H + 22);
  uint64_t USize64 = 0, CSize64 = 0;
  bool Has64U = false, Has64C = false;
  const uint8_t* X = Var.data() + NameLen;
  size_t Q, End;
  if (FindZip64Field(X, ExtraLen, Q, End)) {
    // A local zip64 field holds both sizes; a short one only those flagged.
    if (End - Q >= 16) {
      USize64 = Get64(X + Q);
      CSize64 = Get64(X + Q + 8);
      Has64U = Has64C = true;
    } else {
      // When only one size is saturated, the short field holds just that one, so Q moves on only
      // after a size was taken.
      if (USize32 == 0xFFFFFFFF && Q + 8 <= End) USize64 = Get64(X + Q), Q += 8, Has64U = true;
      if (CSize32 == 0xFFFFFFFF && Q + 8 <= End) CSize64 = Get64(X + Q), Has64C = true;
    }
  }
  Item->BitFlags = Flags;
  Item->SetArchiveFileName(Name);
  // Set before IsDirectory is asked below, because that falls back on this name's trailing slash
  // when the attributes do not decide.
  Item->DiskFileName = Name;
  Item->DateTime = DecodeDosDateTime(Get16(H + 12), Get16(H + 10));
  if (Flags & 8) {
    // Sizes and CRC follow the data in a descriptor; the local fields are
    // placeholders, so the central directory's values stand.
    L.USize = uint64_t(Item->Size);
    L.CSize = uint64_t(Item->CompressedSize);
  } else {
    // The zip64 value when it is set, and always when the 32-bit field is saturated.
    L.USize = Has64U && (USize64 != 0 || USize32 == 0xFFFFFFFF) ? USize64 : USize32;
    L.CSize = Has64C && (CSize64 != 0 || CSize32 == 0xFFFFFFFF) ? CSize64 : CSize32;
    Item->Size = int64_t(L.USize);
    Item->CompressedSize = int64_t(L.CSize);
    // A CRC of 0 leaves the central directory's value in place for the check after unpacking.
    if (CRC != 0) Item->CRC32 = CRC;
  }
  if (Flags & 1) Fail("Cannot unzip item \"%s\" : encryption is not supported.", Item->GetArchiveFileName().c_str());
  if (Flags & 32) Fail("Cannot unzip item \"%s\" : Patch sets are not supported.", Item->GetArchiveFileName().c_str());
  // Entries sharing their data multiply a small archive into any amount of
  // output; no sound archive has them.
  const int64_t DataStart = Item->HeaderPosition + 30 + NameLen + ExtraLen;
  // Limiting the declared size to half the range keeps the sum from overflowing int64_t when a
  // header claims a size near 2^64.
  const int64_t DataEnd = DataStart + int64_t(std::min<uint64_t>(L.CSize, uint64_t(MaxPosition) / 2));
  if (const std::string* Other = FExtents.Claim(Item->HeaderPosition, std::max(DataEnd, DataStart), Entry))
    Fail("Cannot unzip item \"%s\" : its data overlap those of \"%s\" in %s.", Entry.c_str(), Other->c_str(),
         ArchiveText().c_str());
  // Folders and links write no data and need no room, but their range in the archive has been
  // claimed like any other.
  const bool HasData = !Item->IsLink() && !Item->IsDirectory();
  // What the entry may write: its declared size (the inflater stops there) or,
  // stored, its data.
  const int64_t Need =
      !HasData ? 0
               : L.Method == 0 ? int64_t(std::min<uint64_t>(L.CSize, uint64_t(MaxPosition)))
                               : std::min<int64_t>(std::max<int64_t>(Item->Size, 0), MaxEntrySize);
  // Written as a subtraction because Need plus the total could overflow. With a limit of 1000 and
  // 700 written, an entry of 300 passes and one of 301 is refused. A negative limit means none.
  if (MaxTotalSize >= 0 && Need > MaxTotalSize - FTotalWritten)
    Fail("Cannot unzip item \"%s\" : the archive %s unpacks to more than %lld bytes, the limit for all entries.", Entry.c_str(),
         ArchiveText().c_str(), static_cast<long long>(MaxTotalSize));

  if (OnCreateEntryStream) {
    TZipIOStream* Out = nullptr;
    OnCreateEntryStream(this, Out, Item);
    // A handler that leaves Out null passes the entry on to the file path below.
    if (Out) {
      if (OnStartFile) OnStartFile(this, Item->DiskFileName);
      try {
        if (HasData) WriteData(Item, L, Out);
      } catch (...) {
        CloseOutput(Item, Out, L);
        throw;
      }
      CloseOutput(Item, Out, L);
      FTotalWritten += Need;
      return;
    }
  }
  ExtractToFile(Item, L, Entry, Need);
  FTotalWritten += Need;
}

void TUnZipper::ExtractToFile(TFullZipFileEntry* Item, const TLocalInfo& L, const std::string& Entry,
                              int64_t Need) {
  const std::string& Name = Item->DiskFileName;
  if (!IsSafeEntryName(Name)) Fail("Cannot unzip item \"%s\" : its name leaves the output folder.", Name.c_str());
  // Links from archives are never created: they could point anywhere.
  if (Item->IsLink()) return;
  std::string Base = FOutputPath;
  if (!Base.empty() && Base.back() != '/' && Base.back() != '\\') Base += '/';
  const std::string Full = Base + Name;
  // Nothing may be written through a link already present below the output folder.
  for (size_t P = Name.find('/'); ; P = Name.find('/', P + 1)) {
    // For a/b.txt this tests a and then a/b.txt itself: the last round has P at npos, where substr
    // yields the whole name. The final part matters too, since opening it for writing would follow
    // a link. The output folder itself is not tested.
    const std::string Part = Base + Name.substr(0, P);
    if (IsSymLink(Part))
      Fail("Cannot unzip item \"%s\" : its path leads through a symbolic link.", Name.c_str());
    if (P == std::string::npos) break;
  }
  const bool Folder = Item->IsDirectory();
  const std::string SysFull = StringToSysPath(SysName(Full));
  if (Folder) {
    MakeFolders(Full);
    ::mkdir(SysFull.c_str(), 0777);
  } else {
    if (Item->Size > MaxEntrySize)
      Fail("Cannot unzip item \"%s\" : it unpacks to %lld bytes, more than the limit of %lld bytes for one entry, in "
           "%s.",
           Entry.c_str(), static_cast<long long>(Item->Size), static_cast<long long>(MaxEntrySize),
           ArchiveText().c_str());
    // Comes before the disk check because statvfs needs an existing folder to ask about.
    MakeFolders(Full);
    // Refused before a byte is written when the disk cannot take it.
    struct statvfs Fs;
    const std::string SysBase = StringToSysPath(SysName(Base.empty() ? std::string(".") : Base));
    // When the file system cannot be queried the check is passed over, and a full disk shows up as
    // a write error instead.
    if (Need > 0 && ::statvfs(SysBase.c_str(), &Fs) == 0 &&
        uint64_t(Need) > uint64_t(Fs.f_bavail) * uint64_t(Fs.f_frsize))
      Fail("Cannot unzip item \"%s\" of %s : %lld bytes do not fit on the disk.", Entry.c_str(),
           ArchiveText().c_str(), static_cast<long long>(Need));
    TZipIOStream* Out = nullptr;
    try {
      Out = OnCreateOutputFile ? OnCreateOutputFile(this, Full, fmCreate) : nullptr;
      if (!Out) Out = new TZipFileStream(Full, fmCreate);
    } catch (const EZipError&) {
      throw;
    } catch (const Exception& E) {
      Fail("Cannot unzip item \"%s\" of %s : %s", Entry.c_str(), ArchiveText().c_str(), E.what());
    }
    if (OnStartFile) OnStartFile(this, Full);
    // The output must be closed exactly once on either path, and before the unlink on the failing
    // one. CloseOutput also sets Out to null.
    try {
      WriteData(Item, L, Out);
    } catch (...) {
      CloseOutput(Item, Out, L);
      // A file whose data failed is not left behind half written.
      ::unlink(SysFull.c_str());
      throw;
    }
    CloseOutput(Item, Out, L);
  }
  // The entry's time, taken as local time, for access and modification.
  const TDateTime DT = DayCountToDateTime(Item->DateTime);
  std::tm T{};
  T.tm_year = DT.Year - 1900;
  T.tm_mon = DT.Month - 1;
  T.tm_mday = DT.Day;
  T.tm_hour = DT.Hour;
  T.tm_min = DT.Minute;
  T.tm_sec = DT.Second;
  // Lets the C library work out whether daylight saving time applied on that date.
  T.tm_isdst = -1;
  const std::time_t Secs = std::mktime(&T);
  // A date that mktime cannot express leaves the file with the time of its writing.
  if (Secs != std::time_t(-1)) {
    struct timespec Times[2];
    Times[0].tv_sec = Times[1].tv_sec = Secs;
    Times[0].tv_nsec = Times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, SysFull.c_str(), Times, AT_SYMLINK_NOFOLLOW);
  }
  // Stays 0 for entries without attributes or from other systems, and the permissions given at
  // creation then remain. A read-only FAT file ends as 0544.
  uint32_t Mode = 0;
  if (Item->Attributes != 0) {
    switch (Item->OS) {
      case OS_UNIX:
      case OS_OSX: Mode = Item->Attributes; break;
      case OS_FAT:
      case OS_OS2:
      case OS_NTFS:
      case OS_VFAT: Mode = FatAttributesToUnixMode(Item->Attributes); break;
      default: break;
    }
  }
  if (Mode != 0) ::chmod(SysFull.c_str(), SafeMode(Mode, Folder));
}

// Expects FZipStream at the first data byte, where UnZipOneEntry left it after the local header.
void TUnZipper::WriteData(TFullZipFileEntry* Item, const TLocalInfo& L, TZipIOStream* Out) {
  if (L.Method != 0) {
    CreateDecompressor(Item, L.Method, FZipStream, Out);
    return;
  }
  if (L.CSize > uint64_t(MaxEntrySize)) FailLimit(MaxEntrySize);
  int64_t Left = int64_t(L.CSize);
  if (Left == 0) return;
  // No larger than the entry itself. With a 65536-byte buffer, 100000 stored bytes go over in
  // pieces of 65536 and 34464.
  std::vector<uint8_t> Buf(size_t(std::min<int64_t>(Left, std::max<uint32_t>(FBufSize, InputBlock))));
  uint32_t CRC = 0xFFFFFFFF;
  TProgressTicker Ticker(OnProgress, this, ProgressStep, Left);
  int64_t Done = 0;
  while (Left > 0) {
    const int32_t N = int32_t(std::min<int64_t>(Left, int64_t(Buf.size())));
    FZipStream->ReadBuffer(Buf.data(), N);
    CRC = UpdateZipCRC32(CRC, Buf.data(), size_t(N));
    Out->WriteBuffer(Buf.data(), N);
    Left -= N;
    Done += N;
    Ticker.Advance(Done);
  }
  Ticker.Done();
  // The bytes are already written when this can fail. ExtractToFile then removes its file, while a
  // stream from OnCreateEntryStream has received them all.
  if (~CRC != Item->CRC32) Fail("Invalid CRC checksum while unzipping %s.", Item->GetArchiveFileName().c_str());
}

void TUnZipper::CreateDecompressor(TFullZipFileEntry* Item, uint16_t Method, TZipIOStream* ZipStream,
                                   TZipIOStream* OutStream) {
  // Stored entries were handled in WriteData, so deflate, method 8, is the one method left that
  // can be unpacked.
  if (Method != 8) Fail("Unsupported compression format %d", int(Method));
  TInflater Inflater(ZipStream, OutStream, FBufSize);
  Inflater.OnProgress = OnProgress;
  Inflater.ProgressStep = ProgressStep;
  // Never more than the entry declares, and never more than the cap.
  Inflater.OutputLimit = std::min<int64_t>(std::max<int64_t>(Item->Size, 0), MaxEntrySize);
  // UnZipOneEntry has made this equal to the settled compressed size, so the inflater cannot read
  // on into the next entry.
  Inflater.InputLimit = std::max<int64_t>(Item->CompressedSize, 0);
  Inflater.DeCompress();
  if (Inflater.GetCRC32() != Item->CRC32)
    Fail("Invalid CRC checksum while unzipping %s.", Item->GetArchiveFileName().c_str());
}

// With OnDoneEntryStream set the stream is left to the handler, the file streams made in
// ExtractToFile included; otherwise it is deleted here. OnEndOfFile is reported on failure as
// well.
void TUnZipper::CloseOutput(TFullZipFileEntry* Item, TZipIOStream*& Out, const TLocalInfo& L) {
  if (OnDoneEntryStream)
    OnDoneEntryStream(this, Out, Item);
  else
    delete Out;
  Out = nullptr;
  DoEndOfFile(L);
}

void TUnZipper::DoEndOfFile(const TLocalInfo& L) {
  if (!OnEndOfFile) return;
  // Percent saved: 200 bytes packed into 50 give 75, and 10 bytes that grew to 12 give -20. A size
  // of 0 on either side reports 0, which also avoids the division by zero.
  const double U = double(L.USize), C = double(L.CSize);
  OnEndOfFile(this, (U == 0 || C == 0) ? 0.0 : 100.0 * (U - C) / U);
}
