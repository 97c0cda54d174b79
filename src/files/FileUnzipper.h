#pragma once
// TFileUnzipper: unpacks every entry of a ZIP archive, given as a file or as
// a stream, into a destination folder, through the system's own file streams.
//
// Archives come from outside (output presets, effect packages), so the
// reader's safe extraction applies: entries naming places outside the
// destination fail the run with EZipError, link entries are skipped, nothing
// is written through an existing link, modes are reduced to plain
// permissions, CRC failures remove the file, no entry may inflate beyond
// its declared size or MaxEntrySize, all entries together stop at
// MaxTotalSize and at the free space of the disk, and entries may not share
// their data. Names that are not UTF-8 are read as code page 437. Errors name
// the entry and the archive (the stream's file, or "archive stream").
// Files extracted before a failure stay.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TZipIOStream;

class TFileUnzipper : public TRefObject {
public:
  TFileUnzipper() = default;

  // Raises what the archive file, the reader or the output files raise.
  void Unpack(const String& ZipFile, const String& DestFolder);
  // The caller keeps Stream.
  void UnpackStream(TStream* Stream, const String& DestFolder);

  // The archive stream as a new reference: SourceStream when set, else the
  // file opened for reading (EFileOpenError when it cannot be).
  virtual TStream* ReadStream(const String& FileName);

  // Handlers for the reader; each returns a new stream for the reader to own.
  TZipIOStream* CreateInputStream(void* Sender, const std::string& FileName, uint16_t Mode);
  TZipIOStream* CreateOutputStream(void* Sender, const std::string& FileName, uint16_t Mode);
  // Extract-stream handler for an archive callback (TDefaultCallBack): writes
  // Stream as ExtractFolder + the callback's current item path.
  void OnExtractStream(TRefObject* Sender, TStream* Stream);

  TStream* SourceStream = nullptr;  // not owned; set only during UnpackStream
  String ExtractFolder;
  // Largest entry extracted, and all that one unpack may write. Presets and
  // effect packages are small: callers that unpack them set limits that fit.
  int64_t MaxEntrySize = int64_t(4) << 30;
  int64_t MaxTotalSize = int64_t(16) << 30;
};
