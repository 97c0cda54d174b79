#pragma once
// ZIP archives: what the reader and the writer share, and the reader.
//
// Archives follow PKWARE's application note, with the zip64 records for
// sizes, offsets and counts beyond 32 and 16 bits. Entries are stored
// (method 0) or deflated (method 8); encrypted entries, patch data and
// directories split over several disks are refused. All I/O goes through
// TZipIOStream. Names inside archives are raw byte strings (std::string),
// UTF-8 in practice.
//
// `TUnZipper` reads the central directory and extracts entries to files under
// `OutputPath` or to streams supplied by `OnCreateEntryStream`. Extraction
// treats the archive as untrusted input: names are decoded first (UTF-8, else
// code page 437), and streams get the decoded name as DiskFileName (a handler
// that makes paths of it checks it with IsSafeEntryName); files whose decoded
// names are absolute or climb out of the output folder are refused, nothing
// is written through a symbolic link and no link is ever created, Unix modes
// are reduced to plain permissions, every entry is checked against its CRC (a failing file is
// removed), no entry may inflate beyond its declared size or `MaxEntrySize`,
// one run writes at most `MaxTotalSize` and never more than the disk has
// free, and entries whose data overlap are refused.
//
// Every object here is used by one thread at a time; events run synchronously
// on that thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "files/ZipIOStream.h"

// Derives from the system-wide base, not from TCommonException.
VC_DECLARE_EXCEPTION(EZipError, Exception);

enum class TCompressionLevel : uint8_t { clnone, clfastest, cldefault, clmax };

// Host systems of the version-made-by field.
inline constexpr uint8_t OS_FAT = 0;
inline constexpr uint8_t OS_UNIX = 3;
inline constexpr uint8_t OS_OS2 = 6;
inline constexpr uint8_t OS_NTFS = 10;
inline constexpr uint8_t OS_VFAT = 14;
inline constexpr uint8_t OS_OSX = 19;

// File modes of TCreateFileStream and of the module's own file stream.
inline constexpr uint16_t fmOpenRead = 0;
inline constexpr uint16_t fmOpenReadShareDenyWrite = 32;
inline constexpr uint16_t fmCreate = 0xFF00;

// Senders are the reader or writer raising the event.
using TProgressEvent = std::function<void(void* Sender, int64_t APos, int64_t ASize)>;
using TProgressEventEx = std::function<void(void* Sender, const std::string& AFileName, double Pct)>;
using TOnEndOfFileEvent = std::function<void(void* Sender, double Ratio)>;
using TOnStartFileEvent = std::function<void(void* Sender, const std::string& AFileName)>;
class TFullZipFileEntry;
using TOnCustomStreamEvent = std::function<void(void* Sender, TZipIOStream*& AStream, TFullZipFileEntry* AItem)>;
using TCustomInputStreamEvent = std::function<void(void* Sender, TZipIOStream*& AStream)>;
// A new stream for the module to own, or nil to let it open the file itself.
using TCreateFileStream = std::function<TZipIOStream*(void* Sender, const std::string& FileName, uint16_t AMode)>;

class TZipFileEntry {
public:
  TZipFileEntry();
  virtual ~TZipFileEntry() = default;

  // DiskFileName when no archive name was set.
  const std::string& GetArchiveFileName() const;
  void SetArchiveFileName(const std::string& Value);
  // Copies everything but CompressionLevel.
  void Assign(const TZipFileEntry& Source);
  // With Attributes set, FAT and Unix hosts decide by their type bits; else a
  // name ending in "/".
  bool IsDirectory() const;
  bool IsLink() const;

  std::string DiskFileName;
  int64_t Size = 0;
  double DateTime = 0;  // day count since 1899-12-30, local time
  uint8_t OS = OS_UNIX;
  uint32_t Attributes = 0;
  TCompressionLevel CompressionLevel = TCompressionLevel::cldefault;
  TZipIOStream* Stream = nullptr;  // source data instead of DiskFileName; not owned
  int64_t HeaderPosition = 0;

private:
  std::string FArchiveFileName;
};

// An entry read from a central directory.
class TFullZipFileEntry : public TZipFileEntry {
public:
  uint16_t BitFlags = 0;
  int64_t CompressedSize = 0;
  uint32_t CRC32 = 0;
};

// Ordered collections that own their entries.
template <class T>
class TZipEntryCollection {
public:
  int32_t GetCount() const { return int32_t(FItems.size()); }
  // Nil outside the range.
  T* GetItem(int32_t Index) const {
    return Index >= 0 && Index < GetCount() ? FItems[size_t(Index)].get() : nullptr;
  }
  T* operator[](int32_t Index) const { return GetItem(Index); }
  T* Add() { return FItems.emplace_back(std::make_unique<T>()).get(); }
  void Delete(int32_t Index) {
    if (Index >= 0 && Index < GetCount()) FItems.erase(FItems.begin() + Index);
  }
  void Clear() { FItems.clear(); }
  // Copies every entry of Source.
  void Assign(const TZipEntryCollection& Source) {
    if (&Source == this) return;
    FItems.clear();
    for (auto& E : Source.FItems) {
      T* N = Add();
      *N = *E;
    }
  }

private:
  std::vector<std::unique_ptr<T>> FItems;
};

class TZipFileEntries : public TZipEntryCollection<TZipFileEntry> {
public:
  TZipFileEntry* AddFileEntry(const std::string& DiskFileName);
  TZipFileEntry* AddFileEntry(const std::string& DiskFileName, const std::string& ArchiveFileName);
  TZipFileEntry* AddFileEntry(TZipIOStream* Stream, const std::string& ArchiveFileName);
  void AddFileEntries(const std::vector<std::string>& Names);
};

class TFullZipFileEntries : public TZipEntryCollection<TFullZipFileEntry> {};

// CRC-32 of the ZIP format (reflected 0xEDB88320, preset and result
// complemented by the caller: start from 0xFFFFFFFF and complement at the end).
extern const uint32_t CRC_32_TAB[256];
uint32_t UpdateZipCRC32(uint32_t CRC, const void* Data, size_t Count);

// MS-DOS date and time <-> day count. Decoding takes a month or day of 0 as
// 1 and raises EConvertError for other invalid values; encoding maps dates
// before 1980 to 1980-01-01 00:00:00 and rounds odd seconds down.
double DecodeDosDateTime(uint16_t Date, uint16_t Time);
void EncodeDosDateTime(double DateTime, uint16_t& Date, uint16_t& Time);

uint32_t FatAttributesToUnixMode(uint32_t Attributes);

// An entry name as text in the stored UTF-8 form. Names that are UTF-8 (with
// or without general purpose bit 11) stay as they are, but overlong forms and
// values beyond Unicode become U+FFFD; names that are not UTF-8 are read as
// code page 437, the format's default.
std::string ZipEntryNameText(const std::string& Raw);
// Entry names are untrusted: false for empty and absolute names, drive
// letters, NUL bytes and ".." components, with either slash counting as a
// separator so that a name meant for another system cannot climb out either.
// Takes the decoded text (ZipEntryNameText), the very name that becomes a path.
bool IsSafeEntryName(const std::string& Name);
uint32_t UnixModeToFatAttributes(const std::string& Name, uint32_t Mode);

// What compressors and decompressors share: the two streams (not owned), the
// running CRC and the progress settings.
class TZipCoder {
public:
  virtual ~TZipCoder() = default;
  uint32_t GetCRC32() const { return FCRC32; }
  int32_t ProgressStep = 1;
  TProgressEvent OnProgress;

protected:
  TZipCoder(TZipIOStream* InFile, TZipIOStream* OutFile, uint32_t BufSize);
  TZipIOStream* FInFile;
  TZipIOStream* FOutFile;
  uint32_t FCRC32 = 0xFFFFFFFF;
  uint32_t FBufferSize;
};

class TCompressor : public TZipCoder {
public:
  TCompressor(TZipIOStream* InFile, TZipIOStream* OutFile, uint32_t BufSize, bool UTF8Names)
      : TZipCoder(InFile, OutFile, BufSize), FUTF8Names(UTF8Names) {}
  virtual void Compress() = 0;
  virtual uint16_t ZipID() = 0;
  virtual uint16_t ZipVersionReqd() = 0;
  virtual uint16_t ZipBitFlag() = 0;

protected:
  bool FUTF8Names;
};

class TDeCompressor : public TZipCoder {
public:
  TDeCompressor(TZipIOStream* InFile, TZipIOStream* OutFile, uint32_t BufSize)
      : TZipCoder(InFile, OutFile, BufSize) {}
  virtual void DeCompress() = 0;
  virtual uint16_t ZipID() = 0;
};

// Raw deflate (no zlib header) of the whole input from its current position.
class TDeflater : public TCompressor {
public:
  using TCompressor::TCompressor;
  void Compress() override;
  uint16_t ZipID() override { return 8; }
  uint16_t ZipVersionReqd() override { return 20; }
  uint16_t ZipBitFlag() override;

  TCompressionLevel CompressionLevel = TCompressionLevel::cldefault;
};

// The Shrink method (1): dynamic LZW with 9- to 13-bit codes. Kept for
// completeness of the format; the writer always deflates.
class TShrinker : public TCompressor {
public:
  using TCompressor::TCompressor;
  void Compress() override;
  uint16_t ZipID() override { return 1; }
  uint16_t ZipVersionReqd() override { return 10; }
  uint16_t ZipBitFlag() override { return FUTF8Names ? 0x800 : 0; }
  virtual void DoOnProgress(int64_t Pos, int64_t Size);
};

// Raw inflate from the input's position to the end of the deflate data.
class TInflater : public TDeCompressor {
public:
  using TDeCompressor::TDeCompressor;
  void DeCompress() override;
  uint16_t ZipID() override { return 8; }

  // At most this many input bytes are read; -1 means up to the stream's end.
  int64_t InputLimit = -1;
  // More output than this raises EZipError; -1 means no limit.
  int64_t OutputLimit = -1;
  int64_t GetOutputCount() const { return FOutCount; }

private:
  int64_t FOutCount = 0;
};

// Memory buffer, byte-string buffer and plain file streams of the module.
class TZipMemoryStream : public TZipIOStream {
public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  const std::vector<uint8_t>& GetData() const { return FData; }

protected:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

class TZipStringStream : public TZipMemoryStream {
public:
  explicit TZipStringStream(const std::string& Data = {});
  std::string GetDataString() const { return std::string(FData.begin(), FData.end()); }
};

class TZipFileStream : public TZipIOStream {
public:
  // Mode: fmOpenRead, fmOpenReadShareDenyWrite or fmCreate; raises
  // EFileOpenError ("Error Open File: " and the name) on failure.
  TZipFileStream(const std::string& FileName, uint16_t Mode);
  ~TZipFileStream() override;
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

private:
  int FHandle = -1;
};

// What the reader and the writer share: the archive name and buffer size,
// which cannot change while an operation runs.
class TZipOperation {
public:
  virtual ~TZipOperation() = default;
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& Value);
  uint32_t GetBufSize() const { return FBufSize; }
  // Below 16384 is ignored.
  void SetBufSize(uint32_t Value);

protected:
  // EZipError while an operation runs; Name picks the file-name text.
  void CheckNotRunning(bool Name) const;
  std::string FFileName;
  uint32_t FBufSize = 16384;
  bool FRunning = false;
};

class TUnZipper : public TZipOperation {
public:
  TUnZipper();
  virtual ~TUnZipper();

  const std::string& GetOutputPath() const { return FOutputPath; }
  void SetOutputPath(const std::string& Value);

  // Reads the central directory into Entries; extracts nothing.
  void Examine();
  // Every entry, or those named in Files (letter case ignored).
  virtual void UnZipAllFiles();
  void UnZipAllFiles(const std::string& AFileName);
  void UnZipFiles(const std::vector<std::string>& Names);
  void UnZipFiles(const std::string& AFileName, const std::vector<std::string>& Names);
  void Clear();

  std::vector<std::string>& GetFiles() { return FFiles; }
  TFullZipFileEntries& GetEntries() { return FEntries; }
  const std::string& GetArchiveComment() const { return FArchiveComment; }

  int32_t ProgressStep = 1;
  // Largest entry extracted; a larger declared or inflated size is refused.
  int64_t MaxEntrySize = int64_t(4) << 30;
  // All that one run may write, over every entry (-1: no limit); an entry
  // that would pass it is refused before it is written.
  int64_t MaxTotalSize = int64_t(16) << 30;

  TOnCustomStreamEvent OnCreateEntryStream;
  TOnCustomStreamEvent OnDoneEntryStream;
  TCreateFileStream OnOpenArchiveFile;
  TCustomInputStreamEvent OnCloseArchiveStream;
  TCreateFileStream OnCreateOutputFile;
  TOnStartFileEvent OnStartFile;
  TOnEndOfFileEvent OnEndOfFile;
  TProgressEvent OnProgress;

protected:
  virtual void UnZipOneFile(TFullZipFileEntry* Item);
  virtual void CreateDecompressor(TFullZipFileEntry* Item, uint16_t Method, TZipIOStream* ZipStream,
                                  TZipIOStream* OutStream);

private:
  struct TLocalInfo;
  // The archive spans [start, end) of the entries extracted by one run.
  struct TExtents {
    // Start -> end and the entry's name.
    std::map<int64_t, std::pair<int64_t, std::string>> Ranges;
    // Nil when the span is free and now taken by Name; else the name of
    // the entry whose span it overlaps.
    const std::string* Claim(int64_t Start, int64_t End, const std::string& Name);
  };
  // The archive's name for messages.
  std::string ArchiveText() const;
  void OpenInput();
  void CloseInput();
  void FindEndHeaders(struct TEndRecords& Ends);
  void ReadZipDirectory();
  void ReadZipDirectoryRecords();
  void UnZipOneEntry(TFullZipFileEntry* Item, const std::string& Entry);
  // Need: the bytes the entry may write.
  void ExtractToFile(TFullZipFileEntry* Item, const TLocalInfo& Local, const std::string& Entry, int64_t Need);
  void WriteData(TFullZipFileEntry* Item, const TLocalInfo& Local, TZipIOStream* Out);
  // Hands Out to OnDoneEntryStream or frees it, then reports the end of the entry.
  void CloseOutput(TFullZipFileEntry* Item, TZipIOStream*& Out, const TLocalInfo& Local);
  void DoEndOfFile(const TLocalInfo& Local);

  std::string FOutputPath;
  std::vector<std::string> FFiles;
  TFullZipFileEntries FEntries;
  std::string FArchiveComment;
  TZipIOStream* FZipStream = nullptr;
  TExtents FExtents;
  int64_t FTotalWritten = 0;
};
