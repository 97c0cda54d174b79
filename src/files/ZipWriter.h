#pragma once
// TZipper: builds a ZIP archive from files on disk and from streams.
//
// Each entry is deflated, or stored where deflating does not pay (or its
// level is clnone). zip64 records are added where sizes, offsets or the
// entry count need them. Sources up to InMemoryLimit bytes are compressed in
// memory, larger ones through a temporary file next to the archive (the
// archive name with the extension ".tmp"), deleted after the entry.
//
// `Entries` and `Files` stay as the caller set them: the entries added for
// `Files` during a write are removed again afterwards. A writer with no
// entries writes nothing at all. Used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "files/ZipArchive.h"

class TZipper : public TZipOperation {
public:
  TZipper();
  virtual ~TZipper();

  std::vector<std::string>& GetFiles() { return FFiles; }
  TZipFileEntries& GetEntries() { return FEntries; }
  void SetEntries(const TZipFileEntries& Value) { FEntries.Assign(Value); }

  // Stream must be empty and at position 0. Sets OnProgress to the writer's
  // own overall-progress handler and leaves it there.
  void SaveToStream(TZipIOStream* Stream);
  void SaveToFile(const std::string& AFileName);
  virtual void ZipAllFiles();
  void ZipFiles(const std::vector<std::string>& Names);
  void ZipFiles(const std::string& AFileName, const std::vector<std::string>& Names);
  void ZipFiles(const TZipFileEntries& EntryList);
  void ZipFiles(const std::string& AFileName, const TZipFileEntries& EntryList);
  void Clear();

  std::string ArchiveComment;
  int64_t InMemoryLimit = 262144;
  int32_t ProgressStep = 1;
  bool UTF8Names = false;

  TCreateFileStream OnCreateFileStream;
  TCreateFileStream OnCreateArchiveFile;
  TOnStartFileEvent OnStartFile;
  TOnEndOfFileEvent OnEndOfFile;
  TProgressEvent OnProgress;
  TProgressEventEx OnProgressEx;

protected:
  virtual void ZipOneFile(TZipFileEntry* Item);
  // A new TDeflater with the item's level; the caller deletes it.
  virtual TCompressor* CreateCompressor(TZipFileEntry* Item, TZipIOStream* InFile, TZipIOStream* ZipStream);

public:
  // What the central directory needs of one written entry.
  struct TWritten;

private:
  void GetFileInfo();
  void BuildZipDirectory();
  void OnEntryPackProgress(void* Sender, int64_t APos, int64_t ASize);

  std::vector<std::string> FFiles;
  TZipFileEntries FEntries;
  TZipIOStream* FOutStream = nullptr;
  bool FZip64 = false;
  struct {
    int32_t Index = 0, Count = 0;
    int64_t Position = 0, Size = 0;
    std::string FileName;
  } FProgress;
  int64_t FLastTick = 0;
  std::vector<TWritten> FWritten;
};
