#pragma once
// Copying files and folder trees through the system's file streams, with
// overwrite confirmation, progress with cancellation, a per-entry filter,
// and the copying of dates and permissions.
//
// A file is written under a temporary name beside the destination and
// renamed over it only when the copy succeeded, so a failed or cancelled copy
// never damages or removes an existing destination and never leaves a
// partial file. Dates are copied exactly (to the nanosecond), not through
// local-time records. Only regular files are copied: a device or pipe is a
// source that cannot be opened.
//
// Folder copies copy all subfolders of a folder (depth first) before its
// files; a failed entry does not stop the others. Symbolic links are never
// followed into: a link to a folder is recreated as a link, a link to a file
// is copied as the file. A destination inside the source is refused.
//
// A copier is used by one thread at a time; callbacks run on that thread.
// Exceptions of OnProgress are swallowed, those of the other callbacks reach
// the caller.

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TList;

enum TFileCopyResult : uint8_t {
  fcr_Ok,              // copied (or counted)
  fcr_Cancel,          // cancelled by the progress callback, or overwriting declined
  fcr_SrcOpenError,    // the source is missing, not a regular file, or cannot be opened or measured
  fcr_DstCreateError,  // the destination is a folder, may not be overwritten, or cannot be created
  fcr_SrcReadError,    // a read failed or ended early
  fcr_DstWriteError,   // a write was short, or closing the destination failed
};

class TFileCopier : public TRefObject {
public:
  using TOverwriteQuery = std::function<bool(TFileCopier* Copier, const String& Source, const String& Dest)>;
  using TProgressEvent = std::function<void(TFileCopier* Copier, const String& Source, const String& Dest,
                                            int64_t Done, int64_t Total, bool& Cancel)>;
  using TCopyQuery = std::function<bool(TFileCopier* Copier, const String& Folder, TFileInfo* Info)>;

  TFileCopier();

  // After a successful copy: the source's permissions / dates on the copy.
  bool CopyAttributes = true;
  bool CopyTimes = true;
  // An existing destination file may be replaced without asking.
  bool Overwrite = false;
  // Nothing is written; sizes and counts are accumulated as if copying.
  bool CountOnly = false;
  // Files copied by the last CopyFolder; bytes copied (or counted) since it
  // started.
  int32_t FilesCopied = 0;
  int64_t BytesCopied = 0;

  // True allows replacing an existing destination when Overwrite is off.
  TOverwriteQuery OnOverwriteQuery;
  // Before each block and once at the end; setting Cancel stops the copy.
  TProgressEvent OnProgress;
  // False leaves an entry of a folder copy out.
  TCopyQuery OnCopyQuery;

  // Copy buffer size, limited to 16 KiB..16 MiB when used (default 64 KiB).
  void SetBufSize(int32_t Size);
  int32_t GetBlockSize() const;

  virtual TFileCopyResult CopyFile(const String& Source, const String& Dest);
  // Copies the content of Source into Dest (created with its parents).
  bool CopyFolder(const String& Source, const String& Dest);
  // Copies one folder's content recursively; both paths end with '/'.
  virtual bool RecCopyFolder(const String& Source, const String& Dest, TList* List);
  bool DoCopyQuery(const String& Folder, TFileInfo* Info);

protected:
  void Dispose() override;

private:
  TByteArray FBuffer;
  int32_t FBufSize = 65536;
  TList* FList = nullptr;  // of TFileInfo, owned
};

TFileCopyResult CopyFile(const String& Source, const String& Dest, bool CopyAttributes, bool CopyTimes,
                         bool Overwrite);
bool CopyFolder(const String& Source, const String& Dest, bool CopyAttributes, bool CopyTimes, bool Overwrite);
