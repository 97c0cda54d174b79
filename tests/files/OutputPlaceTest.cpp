#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/OutputPlace.h"
#include "files/PartialFile.h"
#include "TempFolder.h"

namespace {

std::string ReadAll(const String& Name) {
  std::ifstream In(StringToSysPath(Name));
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void WriteAll(const String& Name, const std::string& Text) { std::ofstream(StringToSysPath(Name)) << Text; }

// Names after a name: numbered before the extension, a converted name that
// carries its number going on from it (never "clip.converted32.mp4"), within
// a file name's 255 bytes.
TEST(OutputNameAfter, NumbersGoOnFromTheName) {
  const struct {
    const char16_t* Name;
    int32_t Step;
    const char16_t* After;
  } Cases[] = {
      {u"/o/clip.converted.mp4", 0, u"/o/clip.converted.mp4"},
      {u"/o/clip.converted.mp4", 1, u"/o/clip.converted2.mp4"},
      {u"/o/clip.converted.mp4", 3, u"/o/clip.converted4.mp4"},
      {u"/o/clip.converted3.mp4", 1, u"/o/clip.converted4.mp4"},
      {u"/o/clip.converted9.mp4", 2, u"/o/clip.converted11.mp4"},
      {u"/o/clip.converted2.webm", 1, u"/o/clip.converted3.webm"},
      // Not a number the naming gave: counted as a name of its own.
      {u"/o/clip.converted1.mp4", 1, u"/o/clip.converted12.mp4"},
      {u"/o/clip.converted02.mp4", 1, u"/o/clip.converted022.mp4"},
      {u"/o/take2.mp4", 1, u"/o/take22.mp4"},
      {u"/o/mine.mp4", 2, u"/o/mine3.mp4"},
  };
  for (const auto& C : Cases) EXPECT_EQ(OutputNameAfter(C.Name, C.Step), C.After) << StringToSysPath(C.Name);
  const String Long = u"/o/" + String(250, u'n') + u".converted.mp4";
  const String Cut = OutputNameAfter(Long, 1);
  EXPECT_EQ(Cut, u"/o/" + String(255 - 15, u'n') + u".converted2.mp4");
}

// A finished file goes in place without replacing what stands at its name:
// the next free name is taken (a name a live encode writes is passed); only
// a replace asked for replaces.
TEST(PlaceOutputFile, NeverReplacesUnlessAsked) {
  TTempFolder T;
  const String Out = T / u"clip.converted.mp4";
  WriteAll(Out, "theirs");
  // A live encode writes the second name; a stale partial of the third takes nothing.
  String LiveName;
  TRef<TFileStream> Live = TRef<TFileStream>::Adopt(CreatePartialFile(T / u"clip.converted2.mp4", LiveName));
  WriteAll(T / u"clip.converted3.mp4.partial", "left by a killed encode");
  WriteAll(T / u"mine.partial", "mine");
  String Placed;
  int Err = -1;
  ASSERT_TRUE(PlaceOutputFile(StringToSysPath(T / u"mine.partial"), Out, false, Placed, Err));
  EXPECT_EQ(Placed, T / u"clip.converted3.mp4");
  EXPECT_EQ(ReadAll(Out), "theirs");
  EXPECT_EQ(ReadAll(Placed), "mine");
  EXPECT_FALSE(std::filesystem::exists(StringToSysPath(T / u"mine.partial")));
  EXPECT_TRUE(IsPartialOutputLive(T / u"clip.converted2.mp4"));
  EXPECT_FALSE(IsPartialOutputLive(T / u"clip.converted3.mp4"));
  // Its own name when free.
  WriteAll(T / u"own.partial", "own");
  ASSERT_TRUE(PlaceOutputFile(StringToSysPath(T / u"own.partial"), T / u"own.mp4", false, Placed, Err));
  EXPECT_EQ(Placed, T / u"own.mp4");
  // Asked to replace: replaced.
  WriteAll(T / u"new.partial", "new");
  ASSERT_TRUE(PlaceOutputFile(StringToSysPath(T / u"new.partial"), Out, true, Placed, Err));
  EXPECT_EQ(Placed, Out);
  EXPECT_EQ(ReadAll(Out), "new");
  // A partial that is gone: the system's reason.
  EXPECT_FALSE(PlaceOutputFile(StringToSysPath(T / u"gone.partial"), T / u"gone.mp4", false, Placed, Err));
  EXPECT_EQ(Err, ENOENT);
}

}  // namespace
