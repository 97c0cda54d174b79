#pragma once
// The file stream: a TStream over a POSIX file descriptor.
//
// Opened with an access mode, a deny mode and an open mode (FileUtils.h). The
// file is opened (and so created or truncated) before any lock is tried;
// dm_DenyReadWrite then takes an exclusive, non-blocking advisory lock on the
// whole file that excludes every other dm_DenyReadWrite open of that file, in
// this process and in others, for as long as the stream is open. Marker and
// lock files rely on this.
//
// No user-space buffering: each Read is one read call at the stream's
// position (a short read at the end is normal). Writes always complete: a
// write that cannot store every byte raises EFileWriteError.
//
// Only regular files open (see OpenRegularFile): a FIFO, a device or a
// socket is refused at once, whatever it is named.
//
// Failures raise EFileError descendants whose message is a fixed prefix and
// the file name, e.g. "Error Open File: /tmp/x"; a failed open also keeps the
// system's error number (EFileOpenError::SysError).

#include <string>

#include "base/Exception.h"
#include "files/FileUtils.h"
#include "files/Stream.h"

VC_DECLARE_EXCEPTION(EFileError, Exception);
class EFileOpenError : public EFileError {
public:
  EFileOpenError() : EFileError(u"EFileOpenError") {}
  explicit EFileOpenError(String Msg, int SysError = 0) : EFileError(std::move(Msg)), FSysError(SysError) {}
  // The errno of the failed open call; 0 when the file opened but could not
  // be locked.
  int SysError() const { return FSysError; }

private:
  int FSysError = 0;
};
VC_DECLARE_EXCEPTION(EFileSeekError, EFileError);
VC_DECLARE_EXCEPTION(EFileReadError, EFileError);
VC_DECLARE_EXCEPTION(EFileWriteError, EFileError);
// For users of the module; nothing here raises it.
VC_DECLARE_EXCEPTION(EFileAccessError, EFileError);

// The system's text of an errno value ("Permission denied").
String SysErrorText(int Err);

class TFileStream : public TStream {
public:
  // A stream with no file open.
  TFileStream();
  // Opens with am_ReadWrite, dm_DenyWrite, om_OpenAlways.
  explicit TFileStream(const String& FileName);
  TFileStream(const String& FileName, TFileAccessMode Access, TFileDenyMode Deny, TFileOpenMode OpenMode);

  using TStream::Read;
  using TStream::Write;

  // Closes any open file first; raises EFileOpenError and stays closed when
  // the file cannot be opened or locked.
  void OpenFile(const String& FileName);
  virtual void OpenFile(const String& FileName, TFileAccessMode Access, TFileDenyMode Deny,
                        TFileOpenMode OpenMode);
  // Releases the lock and closes; nothing on a closed stream.
  virtual void CloseFile();

  // 0 when closed.
  int64_t GetPosition() override;
  // A negative or failing position seeks to the end; raises EFileSeekError
  // when no seek succeeds. Nothing when closed.
  void SetPosition(int64_t P) override;
  // From fstat; 0 when closed or unknown.
  int64_t GetSize() override;
  // Growing appends zero bytes and keeps the position; shrinking pulls the
  // position back to the new end.
  void SetSize(int64_t S) override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

  const String& GetFileName() const { return FFileName; }
  int32_t GetHandle() const { return FHandle; }
  bool IsOpen() const { return FHandle >= 0; }
  bool IsLocked() const { return FLocked; }

protected:
  void Dispose() override;

private:
  String FFileName;
  int32_t FHandle = -1;
  int64_t FPosition = 0;
  bool FLocked = false;
};

// open(2) of a file the program was given or found in a folder: opened
// with O_NONBLOCK (so a FIFO or a device never holds the caller in open),
// refused (-1, errno EINVAL) unless it is a regular file, then switched back
// to blocking unless Flags asked for O_NONBLOCK. O_CLOEXEC is always added.
// Every stream of this module opens through it.
int OpenRegularFile(const std::string& SysPath, int Flags, int Mode = 0666);

// Installs the file-stream versions of ReadFile and WriteFile (Stream.h).
// Called once at start-up, before other threads exist (the platform start-up
// does it); until then ReadFile and WriteFile find no files.
void InstallFileStreams();

// ReadFile: nil for a missing name or a folder; else opened am_Read,
// dm_DenyWrite, om_OpenExisting. WriteFile: am_ReadWrite, dm_DenyWrite and
// om_CreateAlways (Replace) or om_OpenAlways. Both start at position 0, return
// a new reference and turn every failure into nil.
TStream* FileStreamReadFile(const String& FileName);
TStream* FileStreamWriteFile(const String& FileName, bool Replace);

// Makes the file a copy of the whole stream (its position is restored);
// false on any failure.
[[nodiscard]] bool SaveStreamToFile(TStream* Stream, const String& FileName);
// Makes the stream a copy of the file; false on any failure.
[[nodiscard]] bool LoadStreamFromFile(const String& FileName, TStream* Stream);
