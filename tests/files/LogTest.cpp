#include "files/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/Stream.h"

namespace {

std::string LogPathU8(const String& S) { return StringToSysPath(S); }

// A log whose lines are collected.
TRef<TLog> Collecting(std::vector<std::string>& Lines) {
  auto L = MakeRef<TLog>();
  L->OutProc = [&Lines](const String& Line) { Lines.push_back(LogPathU8(Line)); };
  return L;
}

std::string ReadLogFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

uint32_t FixedThreadId() { return 0xAB; }

}  // namespace

TEST(Log, TypedLines) {
  std::vector<std::string> Lines;
  auto L = Collecting(Lines);
  L->Int(u"n=", 4294967297LL, u";");
  L->Int(u"n=", 0xFFFFFFFFLL);
  L->Num(u"x=", 0.25);
  L->Nums(u"v=", {1.5, 2});
  L->Bool(u"b=", true, u".");
  L->Bool(u"b=", false);
  L->Hex(u"h=", 255, 4);
  L->Ints(u"i=", {1, -2, 4294967296LL + 3});
  L->Size(u"s=", TSize{640, 480});
  L->Rect(u"r=", TRect{1, 2, 3, 4});
  L->Ln();
  EXPECT_EQ(Lines, (std::vector<std::string>{"n=1;", "n=-1", "x=0.25", "v=1.5, 2", "b=True.", "b=False", "h=00FF",
                                             "i=1, -2, 3", "s=640, 480", "r=1, 2, 3, 4", ""}));
}

TEST(Log, PrefixSectionsAndMarks) {
  std::vector<std::string> Lines;
  auto L = Collecting(Lines);
  L->SectionStart(u"head");
  L->Str(u"in");
  L->SectionStart();
  L->Str(u"deeper");
  L->SectionEnd();
  L->SectionEnd(u"tail");
  L->SectionEnd();  // nothing to remove
  L->Str(u"out");
  EXPECT_EQ(Lines, (std::vector<std::string>{"head", "  in", "    deeper", "tail", "out"}));

  Lines.clear();
  L->Prefix = u"  ";
  L->ShowTime = true;
  L->Str(u"abc");
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(Lines[0], std::regex(R"(  \[\d+\] abc)"))) << Lines[0];
  L->ShowTime = false;
  L->ShowThreadId = true;
  L->Str(u"t");  // no thread-number function: no mark
  GetCurrentThreadId = FixedThreadId;
  L->Str(u"t");
  GetCurrentThreadId = nullptr;
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[1], "  t");
  EXPECT_EQ(Lines[2], "  #00AB t");
}

TEST(Log, TimesAndBanners) {
  std::vector<std::string> Lines;
  auto L = Collecting(Lines);
  L->LogTime("never");
  L->RegTime("mark");
  L->LogTime("mark", u"took ", u" ms");
  uint32_t Tick = 0;
  L->TimeStart(Tick, u"go");
  L->TimeEnd(u"end ", Tick, u"!");
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], "never: 0 ms.");
  EXPECT_TRUE(std::regex_match(Lines[1], std::regex(R"(took \d+ ms)"))) << Lines[1];
  EXPECT_EQ(Lines[2], "go");
  EXPECT_TRUE(std::regex_match(Lines[3], std::regex(R"(end \d+!)"))) << Lines[3];

  Lines.clear();
  L->ShowTime = true;
  L->ShowThreadId = true;
  L->StdProlog();
  EXPECT_TRUE(L->ShowTime);
  EXPECT_TRUE(L->ShowThreadId);
  ASSERT_EQ(Lines.size(), 5u);
  EXPECT_EQ(Lines[0], "");
  EXPECT_EQ(Lines[1], std::string(64, '='));
  EXPECT_EQ(Lines[2].rfind("Program : /", 0), 0u) << Lines[2];
  EXPECT_TRUE(std::regex_match(Lines[3], std::regex(R"(started : \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3})")))
      << Lines[3];
  EXPECT_EQ(Lines[4], std::string(64, '='));
  Lines.clear();
  L->StdEpilog();
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[1], std::string(64, '-'));
  EXPECT_TRUE(std::regex_match(Lines[2], std::regex(R"(Program stoped : \d\d\.\d\d\.\d{4} [0-9:.]+ \(work time : \d+ ms\))")))
      << Lines[2];
}

TEST(Log, FileLogsWriteMarkOnceAndFallBackToMemory) {
  TTempFolder T;
  const String Name = T / u"a.log";
  {
    auto F = TRef<TFileLog>::Adopt(new TFileLog(Name, false));
    F->Str(u"first \u00e9");
  }
  EXPECT_EQ(ReadLogFile(T.SysPath() + "/a.log"), "\xEF\xBB\xBF" "first \xC3\xA9\r\n");
  {
    auto F = TRef<TFileLog>::Adopt(new TFileLog(Name, true));
    F->Str(u"second");
  }
  EXPECT_EQ(ReadLogFile(T.SysPath() + "/a.log"), "\xEF\xBB\xBF" "first \xC3\xA9\r\nsecond\r\n");
  {
    auto F = TRef<TFileLog>::Adopt(new TFileLog(Name, false));  // created anew
    F->Str(u"x");
  }
  EXPECT_EQ(ReadLogFile(T.SysPath() + "/a.log"), "\xEF\xBB\xBFx\r\n");

  auto Lost = TRef<TFileLog>::Adopt(new TFileLog(T / u"no/such/dir.log", false));
  Lost->Str(u"kept in memory");
  ASSERT_NE(Lost->GetStream(), nullptr);
  EXPECT_EQ(Lost->GetStream()->GetSize(), 3 + 14 + 2);
  Lost->Close();
  Lost->Str(u"dropped");
  EXPECT_EQ(Lost->GetStream(), nullptr);
}

TEST(Log, MemLogSavesOnClose) {
  TTempFolder T;
  {
    auto M = TRef<TMemLog>::Adopt(new TMemLog(true, T / u"m.log"));
    M->Str(u"one");
  }
  EXPECT_EQ(ReadLogFile(T.SysPath() + "/m.log"), "\xEF\xBB\xBFone\r\n");
  {
    auto M = TRef<TMemLog>::Adopt(new TMemLog(true, T / u"empty.log"));
  }
  EXPECT_FALSE(std::ifstream(T.SysPath() + "/empty.log").good());
}

TEST(Log, ExclusiveLogKeepsLinesWhole) {
  auto M = TRef<TMemLog>::Adopt(new TMemLog(false, String()));
  std::vector<std::thread> Threads;
  for (int I = 0; I < 4; ++I)
    Threads.emplace_back([&M, I] {
      for (int J = 0; J < 200; ++J) M->Str(String(20, char16_t(u'a' + I)));
    });
  for (auto& Th : Threads) Th.join();
  EXPECT_EQ(M->GetStream()->GetSize(), 3 + 800 * 22);
}

TEST(Log, ProcessLogReplacement) {
  TLog* Current = Log;
  SetLog(Current);
  EXPECT_EQ(Log, Current);
  std::vector<std::string> Lines;
  auto* Mine = new TLog;
  Mine->OutProc = [&Lines](const String& Line) { Lines.push_back(LogPathU8(Line)); };
  TRefObject::AddRef(Mine);  // our own reference, to see the log let go of it
  SetLog(Mine);
  LogOut(u"via LogOut");
  EXPECT_EQ(Lines, std::vector<std::string>{"via LogOut"});
  SetLog(nullptr);
  EXPECT_NE(Log, Mine);
  EXPECT_NE(dynamic_cast<TDumpLog*>(Log), nullptr);
  EXPECT_EQ(Mine->RefCount(), 1);
  Mine->Free();
  EXPECT_NE(LogOff::Log, nullptr);
}

// Several processes append to one program log: each line is written whole,
// with the time and the process id in front, whoever else writes.
TEST(Log, SharedFileLogsKeepEveryLineWhole) {
  TTempFolder T;
  const String Name = T / u"program.log";
  {
    auto A = TRef<TSharedFileLog>::Adopt(new TSharedFileLog(Name));
    auto B = TRef<TSharedFileLog>::Adopt(new TSharedFileLog(Name));
    ASSERT_TRUE(A->IsOpen());
    std::vector<std::thread> Writers;
    for (TSharedFileLog* L : {A.Get(), B.Get()})
      Writers.emplace_back([L] {
        for (int I = 0; I < 200; ++I) L->Str(u"line " + IntToStr(I) + u" " + String(100, u'x'));
      });
    for (auto& W : Writers) W.join();
  }
  std::istringstream In(ReadLogFile(T.SysPath() + "/program.log"));
  const std::regex Whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] line \d+ x{100})");
  int Count = 0;
  for (std::string L; std::getline(In, L); ++Count) ASSERT_TRUE(std::regex_match(L, Whole)) << L;
  EXPECT_EQ(Count, 400);
}

// A log grown beyond its bound is moved aside when the next process opens
// it; a log that cannot be opened writes nothing and harms nothing.
TEST(Log, SharedFileLogMovesALargeFileAsideAndSurvivesNoFolder) {
  TTempFolder T;
  const String Name = T / u"program.log";
  {
    auto L = TRef<TSharedFileLog>::Adopt(new TSharedFileLog(Name, 64));
    L->Str(String(100, u'a'));
  }
  {
    auto L = TRef<TSharedFileLog>::Adopt(new TSharedFileLog(Name, 64));
    L->Str(u"fresh");
  }
  EXPECT_NE(ReadLogFile(T.SysPath() + "/program.log.old").find(std::string(100, 'a')), std::string::npos);
  const std::string Now = ReadLogFile(T.SysPath() + "/program.log");
  EXPECT_EQ(Now.find('a'), std::string::npos) << Now;
  EXPECT_NE(Now.find("] fresh\n"), std::string::npos) << Now;

  auto Lost = TRef<TSharedFileLog>::Adopt(new TSharedFileLog(T / u"no/such/dir.log"));
  EXPECT_FALSE(Lost->IsOpen());
  Lost->Str(u"dropped");
}

// A line of the program log is one line whatever it holds: a name with a
// line feed cannot forge a line of its own, control characters (C1 too)
// are shown escaped, and a name of megabytes is cut in its middle, keeping
// the reason after it. The file logs of streams do the same.
TEST(Log, FileLogLinesAreOneLineAndBounded) {
  TTempFolder T;
  const String Huge = u"/v/" + String(3000000, u'n') + u".png";
  {
    auto L = TRef<TSharedFileLog>::Adopt(new TSharedFileLog(T / u"program.log"));
    L->Str(u"refused \"/v/a.mp4\n2030-01-01 00:00:00.000 [1] forged\"");
    L->Str(u"csi \u009B2J and esc \x1B[2J");
    L->Str(Huge + u": cannot be read");
    auto F = TRef<TFileLog>::Adopt(new TFileLog(T / u"stream.log", false));
    F->Str(u"a\rb\u0085c");
  }
  std::istringstream In(ReadLogFile(T.SysPath() + "/program.log"));
  std::vector<std::string> Lines;
  for (std::string L; std::getline(In, L);) Lines.push_back(L.substr(L.find("] ") + 2));
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0], "refused \"/v/a.mp4\\n2030-01-01 00:00:00.000 [1] forged\"");
  EXPECT_EQ(Lines[1], "csi \\u009B2J and esc \\x1B[2J");
  EXPECT_LE(Lines[2].size(), MaxLogLineChars + 64);
  EXPECT_EQ(Lines[2].substr(0, 10), "/v/nnnnnnn");
  EXPECT_NE(Lines[2].find("characters]"), std::string::npos);
  EXPECT_EQ(Lines[2].substr(Lines[2].size() - 24), "nnnn.png: cannot be read");
  EXPECT_EQ(ReadLogFile(T.SysPath() + "/stream.log"), "\xEF\xBB\xBF" "a\\rb\\u0085c\r\n");
}

// Diagnostics reach the installed log always and the console unless it is
// kept quiet.
// Diagnostics shown on the console go to standard error: standard output
// keeps what the program answers.
TEST(Log, StdDebugOutGoesToTheLogAndToStandardErrorUnlessQuiet) {
  std::vector<std::string> Lines;
  auto* Mine = new TLog;
  Mine->OutProc = [&Lines](const String& Line) { Lines.push_back(LogPathU8(Line)); };
  SetLog(Mine);
  StdDebugToLog = true;
  for (bool Quiet : {true, false}) {
    StdDebugQuiet = Quiet;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    StdDebugOut(u"LoadLib x ", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Quiet ? "" : "LoadLib x 1\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  StdDebugQuiet = false;
  StdDebugToLog = false;
  EXPECT_EQ(Lines, (std::vector<std::string>{"LoadLib x 1", "LoadLib x 1"}));
  SetLog(nullptr);
}
