#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "TempFolder.h"

namespace {

void PutFile(const String& Name, const std::string& Content) {
  std::ofstream(StringToSysPath(Name), std::ios::binary) << Content;
}

std::string GetFileText(const String& Name) {
  std::ifstream In(StringToSysPath(Name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

class FileStreamTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(Dir.SysPath().empty());
    FSavedRead = ReadFile;
    FSavedWrite = WriteFile;
    InstallFileStreams();
  }
  void TearDown() override {
    ReadFile = FSavedRead;
    WriteFile = FSavedWrite;
  }

  // The message of the exception `Fn` raises, checked to be of class E.
  template <class E, class F>
  static String MessageOf(F Fn) {
    try {
      Fn();
    } catch (const E& X) {
      return X.Message();
    } catch (const std::exception& X) {
      return u"wrong class: " + SysPathToString(X.what());
    }
    return u"nothing raised";
  }

  TTempFolder Dir;
  TReadFileFunc FSavedRead = nullptr;
  TWriteFileFunc FSavedWrite = nullptr;
};

}  // namespace

TEST_F(FileStreamTest, OpenFailuresCarryTheExactTexts) {
  const String Missing = Dir / u"missing.bin";
  const String Existing = Dir / u"here.bin";
  PutFile(Existing, "x");

  EXPECT_EQ(MessageOf<EFileOpenError>([&] { TFileStream S(Missing, am_Read, dm_DenyNone, om_OpenExisting); }),
            u"Error Open File: " + Missing);
  EXPECT_EQ(MessageOf<EFileOpenError>([&] { TFileStream S(Existing, am_ReadWrite, dm_DenyNone, om_CreateNew); }),
            u"Error Open File: " + Existing);
  // A folder cannot be opened for writing.
  EXPECT_EQ(MessageOf<EFileOpenError>([&] { TFileStream S(Dir.Path(), am_Write, dm_DenyNone, om_OpenAlways); }),
            u"Error Open File: " + Dir.Path());
  // The file family derives from the system-wide base, not from TCommonException.
  try {
    TFileStream S(Missing, am_Read, dm_DenyNone, om_OpenExisting);
  } catch (const TCommonException&) {
    ADD_FAILURE() << "EFileError must not be a TCommonException";
  } catch (const EFileError&) {
  }
  // A failed open leaves nothing behind and a stream that still works closed.
  auto S = MakeRef<TFileStream>();
  EXPECT_THROW(S->OpenFile(Missing, am_Read, dm_DenyNone, om_OpenExisting), EFileOpenError);
  EXPECT_FALSE(S->IsOpen());
  EXPECT_TRUE(S->GetFileName().empty());
  EXPECT_FALSE(std::filesystem::exists(StringToSysPath(Missing)));
}

TEST_F(FileStreamTest, ReadWriteAndSeekFailuresCarryTheExactTexts) {
  // Only regular files open; the read and seek failures are those of a
  // stream whose descriptor was swapped for a folder's and a pipe's.
  const String Name = Dir / u"ro.txt";
  PutFile(Name, "abc");
  EXPECT_EQ(MessageOf<EFileReadError>([&] {
              auto S = MakeRef<TFileStream>(Name, am_Read, dm_DenyNone, om_OpenExisting);
              const int Folder = open(Dir.SysPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
              ASSERT_GE(Folder, 0);
              dup2(Folder, S->GetHandle());
              close(Folder);
              TByteArray B(4);
              S->Read(B, 0, 4);
            }),
            u"Error Read File: " + Name);

  EXPECT_EQ(MessageOf<EFileWriteError>([&] {
              auto S = MakeRef<TFileStream>(Name, am_Read, dm_DenyNone, om_OpenExisting);
              S->WriteByte(1);
            }),
            u"Error Write File: " + Name);

  // A pipe cannot seek at all.
  EXPECT_EQ(MessageOf<EFileSeekError>([&] {
              auto S = MakeRef<TFileStream>(Name, am_ReadWrite, dm_DenyNone, om_OpenExisting);
              int Pipe[2];
              ASSERT_EQ(pipe2(Pipe, O_CLOEXEC), 0);
              dup2(Pipe[0], S->GetHandle());
              close(Pipe[0]);
              close(Pipe[1]);
              S->SetPosition(0);
            }),
            u"Error Seek File: " + Name);
}

TEST_F(FileStreamTest, MessagesAndDiskNamesUseStandardUtf8) {
  const String Name = Dir / u"f\u00FCr-\U0001F600.bin";
  EXPECT_EQ(MessageOf<EFileOpenError>([&] { TFileStream S(Name, am_Read, dm_DenyNone, om_OpenExisting); }),
            u"Error Open File: " + Name);
  try {
    TFileStream S(Name, am_Read, dm_DenyNone, om_OpenExisting);
  } catch (const EFileError& E) {
    EXPECT_EQ(std::string(E.what()), "Error Open File: " + Dir.SysPath() + "/f\xC3\xBCr-\xF0\x9F\x98\x80.bin");
  }
  {
    auto S = MakeRef<TFileStream>(Name, am_ReadWrite, dm_DenyNone, om_CreateNew);
    S->WriteAnsiString("ok");
  }
  EXPECT_TRUE(std::filesystem::exists(Dir.SysPath() + "/f\xC3\xBCr-\xF0\x9F\x98\x80.bin"));
}

TEST_F(FileStreamTest, ExclusiveLockExcludesOnlyOtherExclusiveOpens) {
  const String Lock = Dir / u"task.run";
  auto First = MakeRef<TFileStream>(Lock, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
  EXPECT_TRUE(First->IsLocked());
  EXPECT_EQ(MessageOf<EFileOpenError>([&] { TFileStream S(Lock, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways); }),
            u"Error DenyReadWrite mode : " + Lock);
  // Other deny modes are not restricted.
  auto Reader = MakeRef<TFileStream>(Lock, am_Read, dm_DenyWrite, om_OpenExisting);
  EXPECT_TRUE(Reader->IsOpen());
  EXPECT_FALSE(Reader->IsLocked());

  // Reopening the locked stream on another file releases the first lock.
  First->WriteInteger(7);
  First->OpenFile(Dir / u"other", am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
  EXPECT_EQ(First->GetPosition(), 0);
  auto Second = MakeRef<TFileStream>(Lock, am_ReadWrite, dm_DenyReadWrite, om_OpenAlways);
  EXPECT_TRUE(Second->IsLocked());
  First.Reset();
  Second.Reset();
  // Releasing the last stream releases the lock.
  auto Third = MakeRef<TFileStream>(Dir / u"other", am_ReadWrite, dm_DenyReadWrite, om_OpenAlways);
  EXPECT_TRUE(Third->IsLocked());
}

TEST_F(FileStreamTest, PositionAndSize) {
  const String Name = Dir / u"data.bin";
  PutFile(Name, "ABCD");
  auto S = MakeRef<TFileStream>(Name);  // am_ReadWrite, om_OpenAlways keeps content
  EXPECT_EQ(S->GetSize(), 4);
  S->SetPosition(-1);
  EXPECT_EQ(S->GetPosition(), 4);
  TByteArray B(8);
  EXPECT_EQ(S->Read(B, 0, 8), 0);  // at the end: a normal short read

  S->SetPosition(2);
  S->SetSize(10);
  EXPECT_EQ(S->GetPosition(), 2);
  EXPECT_EQ(S->GetSize(), 10);
  EXPECT_EQ(GetFileText(Name), std::string("ABCD\0\0\0\0\0\0", 10));
  S->SetPosition(5);
  S->SetSize(1);
  EXPECT_EQ(S->GetPosition(), 1);
  EXPECT_EQ(GetFileText(Name), "A");

  // Beyond the end a write fills the gap with zeros.
  S->SetPosition(3);
  S->WriteAnsiChar('Z');
  EXPECT_EQ(GetFileText(Name), std::string("A\0\0Z", 4));
}

TEST_F(FileStreamTest, ClosedStreamAndWriteModeReads) {
  auto Closed = MakeRef<TFileStream>();
  TByteArray B(4, 1);
  EXPECT_EQ(Closed->Read(B, 0, 4), 0);
  EXPECT_EQ(Closed->Write(B, 0, 4), 0);
  EXPECT_EQ(Closed->GetSize(), 0);
  EXPECT_EQ(Closed->GetPosition(), 0);
  Closed->SetPosition(3);  // nothing happens
  Closed->SetSize(3);
  Closed->CloseFile();

  const String Name = Dir / u"rw.bin";
  PutFile(Name, "hello");
  auto S = MakeRef<TFileStream>(Name, am_Write, dm_DenyNone, om_OpenExisting);
  EXPECT_EQ(S->ReadAnsiChar(), 'h');
  S->CloseFile();
  EXPECT_FALSE(S->IsOpen());
  EXPECT_EQ(S->GetPosition(), 0);
  EXPECT_TRUE(S->GetFileName().empty());
}

TEST_F(FileStreamTest, TypedValuesRoundTripThroughAFile) {
  const String Name = Dir / u"typed.bin";
  {
    auto S = MakeRef<TFileStream>(Name, am_ReadWrite, dm_DenyWrite, om_CreateAlways);
    S->WriteInt64(-5);
    S->WriteDouble(0.1);
    S->WriteWideString(u"\u00E9t\u00E9");
    S->WriteAnsiString(std::string(5000, 'k'));
  }
  auto S = MakeRef<TFileStream>(Name, am_Read, dm_DenyWrite, om_OpenExisting);
  EXPECT_EQ(S->GetSize(), 8 + 8 + 6 + 5000);
  EXPECT_EQ(S->ReadInt64(), -5);
  EXPECT_EQ(S->ReadDouble(), 0.1);
  String W(3, u' ');
  EXPECT_EQ(S->ReadWideChars(W, 1, 3), 3);
  EXPECT_EQ(W, u"\u00E9t\u00E9");
  std::string A(5000, ' ');
  EXPECT_EQ(S->ReadAnsiChars(A, 1, 5000), 5000);
  EXPECT_EQ(A, std::string(5000, 'k'));
  EXPECT_THROW(S->ReadByte(), EStreamReadError);
}

TEST_F(FileStreamTest, ShortWriteIsAnErrorNeverSuccess) {
  // Limit the file size so the kernel stores only part of a write.
  struct rlimit Old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
  auto OldSig = signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Old;
  Small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);

  const String Name = Dir / u"full.bin";
  auto S = MakeRef<TFileStream>(Name, am_ReadWrite, dm_DenyNone, om_CreateAlways);
  TByteArray Data(300, 0x55);
  bool Raised = false;
  try {
    S->Write(Data, 0, 300);
  } catch (const EFileWriteError& E) {
    Raised = true;
    EXPECT_EQ(E.Message(), u"Error Write File: " + Name);
  }
  const int64_t Pos = S->GetPosition();
  // Growing with zeros cannot pass for success either.
  bool SizeRaised = false;
  try {
    S->SetSize(1000);
  } catch (const EFileWriteError&) {
    SizeRaised = true;
  }
  setrlimit(RLIMIT_FSIZE, &Old);
  signal(SIGXFSZ, OldSig);

  EXPECT_TRUE(Raised);
  EXPECT_EQ(Pos, 100);  // the bytes that did reach the file are accounted for
  EXPECT_TRUE(SizeRaised);
}

TEST_F(FileStreamTest, ReadFileAndWriteFile) {
  EXPECT_EQ(ReadFile(Dir / u"none"), nullptr);
  EXPECT_EQ(ReadFile(Dir.Path()), nullptr);  // a folder is not a file
  EXPECT_EQ(WriteFile(Dir / u"no/such/folder.txt", true), nullptr);

  const String Name = Dir / u"keep.txt";
  PutFile(Name, "content");
  {
    TRef<TStream> S = TRef<TStream>::Adopt(WriteFile(Name, false));
    ASSERT_TRUE(S);
    EXPECT_EQ(S->GetPosition(), 0);
    EXPECT_EQ(S->GetSize(), 7);
    S->WriteAnsiString("C");
  }
  EXPECT_EQ(GetFileText(Name), "Content");
  {
    TRef<TStream> S = TRef<TStream>::Adopt(WriteFile(Name, true));
    ASSERT_TRUE(S);
    EXPECT_EQ(S->GetSize(), 0);
  }
  TByteArray Bytes{1, 2, 3, 0, 255};
  EXPECT_TRUE(WriteBytesToFile(Name, Bytes));
  TByteArray Back;
  EXPECT_TRUE(ReadBytesFromFile(Name, Back));
  EXPECT_EQ(Back, Bytes);
  EXPECT_FALSE(ReadBytesFromFile(Dir / u"none", Back));
}

TEST_F(FileStreamTest, SaveAndLoadStreams) {
  auto Mem = MakeRef<TMemoryStream>();
  Mem->WriteAnsiString("stream body");
  Mem->SetPosition(4);
  const String Name = Dir / u"saved.txt";
  EXPECT_TRUE(SaveStreamToFile(Mem.Get(), Name));
  EXPECT_EQ(Mem->GetPosition(), 4);
  EXPECT_EQ(GetFileText(Name), "stream body");

  auto Back = MakeRef<TStringStream>("old");
  EXPECT_TRUE(LoadStreamFromFile(Name, Back.Get()));
  EXPECT_EQ(Back->GetDataString(), "stream body");
  EXPECT_EQ(Back->GetPosition(), 0);

  EXPECT_FALSE(SaveStreamToFile(Mem.Get(), Dir / u"missing/x.txt"));
  EXPECT_FALSE(LoadStreamFromFile(Dir / u"missing.txt", Back.Get()));
}

// The start-up shared by the program and the test entry opens files through
// the file stream and knows where the program lives.
TEST(FileStreamStartUp, PlatformStartUpInstallsFileStreams) {
  EXPECT_EQ(ReadFile, &FileStreamReadFile);
  EXPECT_EQ(WriteFile, &FileStreamWriteFile);
  EXPECT_FALSE(ProgramFile.empty());
  EXPECT_EQ(ProgramResourcesPath, AddPathDelimiter(ProgramFile));
}

namespace {

// Runs Open on a worker and answers whether it came back within a generous
// ceiling; an open held in a FIFO is released by opening the FIFO's other
// end, so a failing case ends instead of hanging.
template <class F>
bool FileStreamOpenReturns(const std::string& Fifo, F Open) {
  auto Done = std::async(std::launch::async, Open);
  if (Done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return true;
  const int Other = open(Fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (Other >= 0) {
    (void)write(Other, "x", 1);
    Done.wait();
    close(Other);
  }
  return false;
}

}  // namespace

// A FIFO named like a video, and a device, are refused at once by every
// open of the module; a regular file opens blocking as before.
TEST_F(FileStreamTest, OnlyRegularFilesOpenAndAFifoNeverHoldsTheCaller) {
  const std::string Fifo = Dir.SysPath() + "/x.mp4";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  const String Name = SysPathToString(Fifo);
  bool Refused = false;
  EXPECT_TRUE(FileStreamOpenReturns(Fifo, [&] {
    TStream* S = ReadFile(Name);
    Refused = S == nullptr;
    TRefObject::Free(S);
  })) << "ReadFile waited in open";
  EXPECT_TRUE(Refused);
  const struct {
    TFileAccessMode Access;
    TFileOpenMode Mode;
  } Modes[] = {{am_Read, om_OpenExisting}, {am_ReadWrite, om_OpenAlways}, {am_Write, om_CreateAlways}};
  for (const auto& M : Modes) {
    String Message;
    EXPECT_TRUE(FileStreamOpenReturns(Fifo, [&] {
      Message = MessageOf<EFileOpenError>([&] { TFileStream S(Name, M.Access, dm_DenyWrite, M.Mode); });
    }));
    EXPECT_EQ(Message, u"Error Open File: " + Name);
  }
  EXPECT_EQ(ReadFile(u"/dev/zero"), nullptr);
  EXPECT_EQ(OpenRegularFile("/dev/null", O_RDONLY), -1);
  EXPECT_EQ(errno, EINVAL);
  // The FIFO is still a FIFO: nothing was created or replaced over it.
  struct stat St;
  ASSERT_EQ(lstat(Fifo.c_str(), &St), 0);
  EXPECT_TRUE(S_ISFIFO(St.st_mode));

  const String Plain = Dir / u"plain.bin";
  PutFile(Plain, "abc");
  TRef<TFileStream> S = MakeRef<TFileStream>(Plain, am_Read, dm_DenyWrite, om_OpenExisting);
  EXPECT_EQ(fcntl(S->GetHandle(), F_GETFL) & O_NONBLOCK, 0) << "the flag is cleared once the file is known";
  EXPECT_NE(fcntl(S->GetHandle(), F_GETFD) & FD_CLOEXEC, 0);
}
