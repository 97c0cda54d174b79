/*
 * Reads, writes, seeks and sizes files with direct system calls on one descriptor. FPosition
 * mirrors the descriptor's offset: SetPosition, Read and Write update it after their call, so
 * GetPosition asks the system nothing. Opening passes through OpenRegularFile, may take a lock and
 * sets FFileName last; CloseFile undoes all of this. The functions at the end run the class inside
 * try blocks and turn exceptions into nullptr or false, and InstallFileStreams puts two of them
 * into the ReadFile and WriteFile hooks.
 */
#include "files/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/UTF8.h"

namespace {
constexpr int32_t kZeroChunk = 32768;

// Keeps a transfer inside the caller's buffer whatever Offset and Count say.
int32_t ClipToBuffer(size_t BufLen, int32_t& Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  if (size_t(Offset) >= BufLen) return 0;
  // Computed in 64 bits: a buffer of 10 with Offset 8 and Count 5 gives 2. A negative Count comes
  // through unchanged, and Read and Write turn it away with their Count <= 0 test.
  return int32_t(std::min<int64_t>(Count, int64_t(BufLen) - Offset));
}
}  // namespace

int OpenRegularFile(const std::string& SysPath, int Flags, int Mode) {
  int Fd;
  do {
    Fd = open(SysPath.c_str(), Flags | O_NONBLOCK | O_CLOEXEC, Mode);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) return -1;
  struct stat St;
  if (fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    close(Fd);
    // Set after close, which may change errno itself; OpenFile reads it for its exception.
    errno = EINVAL;
    return -1;
  }
  if ((Flags & O_NONBLOCK) == 0) (void)fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  return Fd;
}

TFileStream::TFileStream() = default;

TFileStream::TFileStream(const String& FileName) { OpenFile(FileName); }

TFileStream::TFileStream(const String& FileName, TFileAccessMode Access, TFileDenyMode Deny,
                         TFileOpenMode OpenMode) {
  OpenFile(FileName, Access, Deny, OpenMode);
}

void TFileStream::Dispose() {
  CloseFile();
  TStream::Dispose();
}

String SysErrorText(int Err) { return UTF8ToWideString(std::error_code(Err, std::generic_category()).message()); }

void TFileStream::OpenFile(const String& FileName) { OpenFile(FileName, am_ReadWrite, dm_DenyWrite, om_OpenAlways); }

void TFileStream::OpenFile(const String& FileName, TFileAccessMode Access, TFileDenyMode Deny,
                           TFileOpenMode OpenMode) {
  CloseFile();
  int Flags = (Access == am_Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  switch (OpenMode) {
    case om_OpenAlways:
      Flags |= O_CREAT;
      break;
    case om_CreateAlways:
      Flags |= O_CREAT | O_TRUNC;
      break;
    case om_OpenExisting:
      break;
    case om_CreateNew:
      // O_EXCL makes the open fail when the name exists, even as a dangling link.
      Flags |= O_CREAT | O_TRUNC | O_EXCL | O_NOFOLLOW;
      break;
  }
  const int Fd = OpenRegularFile(StringToSysPath(FileName), Flags, 0666);
  FLocked = false;
  if (Fd < 0) {
    // Saved before the message is built, because string work may change errno.
    const int SysError = errno;
    FHandle = -1;
    throw EFileOpenError(u"Error Open File: " + FileName, SysError);
  }
  FHandle = Fd;
  if (Deny == dm_DenyReadWrite) {
    // LOCK_NB fails at once instead of waiting for the holder. The descriptor is closed by hand
    // here, since FHandle -1 makes a later CloseFile do nothing.
    if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
      close(Fd);
      FHandle = -1;
      throw EFileOpenError(u"Error DenyReadWrite mode : " + FileName);
    }
    FLocked = true;
  }
  FFileName = FileName;
}

void TFileStream::CloseFile() {
  if (FHandle < 0) return;
  // A flock lock belongs to the open file, shared with descriptors inherited through fork, so
  // closing this one alone might not release it.
  if (FLocked) flock(FHandle, LOCK_UN);
  close(FHandle);
  FHandle = -1;
  FLocked = false;
  FPosition = 0;
  FFileName.clear();
}

int64_t TFileStream::GetPosition() { return FHandle >= 0 ? FPosition : 0; }

void TFileStream::SetPosition(int64_t P) {
  if (FHandle < 0) return;
  // lseek accepts a position beyond the end, so FPosition can exceed GetSize.
  off_t R = lseek(FHandle, P, SEEK_SET);
  if (R < 0) R = lseek(FHandle, 0, SEEK_END);
  if (R < 0) R = lseek(FHandle, 0, SEEK_CUR);
  if (R < 0) throw EFileSeekError(u"Error Seek File: " + FFileName);
  FPosition = R;
}

int64_t TFileStream::GetSize() {
  struct stat St;
  if (FHandle < 0 || fstat(FHandle, &St) != 0) return 0;
  return St.st_size;
}

void TFileStream::SetSize(int64_t S) {
  if (FHandle < 0) return;
  const int64_t Size = GetSize();
  const int64_t Pos = FPosition;
  // Growth stores real zeros, so a full disk raises here. From size 10 to 40010 it writes 32768
  // and then 7232 bytes. Pos was saved first because these writes move FPosition.
  if (S > Size) {
    SetPosition(Size);
    const uint8_t Zeros[kZeroChunk] = {};
    for (int64_t Left = S - Size; Left > 0;) {
      const int32_t N = int32_t(std::min<int64_t>(Left, kZeroChunk));
      Write(std::span<const uint8_t>(Zeros, kZeroChunk), 0, N);  // raises when it cannot store them
      Left -= N;
    }
  }
  // With size 100, position 80 and S 50 the position becomes 50. After growth the file already has
  // size S, and the ftruncate below changes nothing.
  SetPosition(std::min(S, Pos));
  // A failed cut leaves the file as it was, which GetSize then reports.
  if (ftruncate(FHandle, S) != 0) return;
}

int32_t TFileStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (FHandle < 0) return 0;
  Count = ClipToBuffer(Buffer.size(), Offset, Count);
  if (Count <= 0) return 0;
  ssize_t N;
  do {
    N = read(FHandle, Buffer.data() + Offset, size_t(Count));
  } while (N < 0 && errno == EINTR);
  if (N < 0) throw EFileReadError(u"Error Read File: " + FFileName);
  FPosition += N;
  return int32_t(N);
}

int32_t TFileStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (FHandle < 0) return 0;
  Count = ClipToBuffer(Buffer.size(), Offset, Count);
  if (Count <= 0) return 0;
  // The kernel may store fewer bytes than asked (a signal, a nearly full
  // disk); the rest is written until everything is stored, and a write that
  // stores nothing is a failure, so a short write never passes for success.
  int32_t Done = 0;
  while (Done < Count) {
    const ssize_t N = write(FHandle, Buffer.data() + Offset + Done, size_t(Count - Done));
    // An interrupted call stored nothing, so the same range is tried again.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      FPosition += Done;  // keeps the position equal to the descriptor's offset
      throw EFileWriteError(u"Error Write File: " + FFileName);
    }
    Done += int32_t(N);
  }
  FPosition += Done;
  return Done;
}

// ---- module functions ----

TStream* FileStreamReadFile(const String& FileName) {
  if (!FileExists(FileName)) return nullptr;
  TFileStream* S = new TFileStream;
  try {
    S->OpenFile(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (...) {
    S->Free();
    return nullptr;
  }
  return S;
}

TStream* FileStreamWriteFile(const String& FileName, bool Replace) {
  TFileStream* S = new TFileStream;
  try {
    S->OpenFile(FileName, am_ReadWrite, dm_DenyWrite, Replace ? om_CreateAlways : om_OpenAlways);
  } catch (...) {
    S->Free();
    return nullptr;
  }
  return S;
}

void InstallFileStreams() {
  ReadFile = FileStreamReadFile;
  WriteFile = FileStreamWriteFile;
}

namespace {

// Runs Use on the file opened with the given modes; false when the open or
// Use raises. The file stream is released in every case.
template <class TUse>
bool WithFileStream(const String& FileName, TFileAccessMode Access, TFileOpenMode OpenMode, TUse Use) {
  // Declared outside the try so that it can be released after it. If the constructor raises, F
  // stays null and OpenFile has left no descriptor open.
  TFileStream* F = nullptr;
  bool Ok = false;
  try {
    F = new TFileStream(FileName, Access, dm_DenyWrite, OpenMode);
    Use(F);
    Ok = true;
  } catch (...) {
    Ok = false;
  }
  TRefObject::Free(F);
  return Ok;
}

}  // namespace

bool SaveStreamToFile(TStream* Stream, const String& FileName) {
  // om_CreateAlways empties an existing file before the copy starts, so after false the former
  // content may be gone.
  return WithFileStream(FileName, am_Write, om_CreateAlways, [&](TFileStream* F) { F->Assign(Stream); });
}

bool LoadStreamFromFile(const String& FileName, TStream* Stream) {
  return WithFileStream(FileName, am_Read, om_OpenExisting, [&](TFileStream* F) { Stream->Assign(F); });
}
