/*
 * Tests looking up one INI value in a byte stream or a file, reading bytes as characters through
 * TAsciiTextReader, and deleting objects of one type from a loaded section. The lookup table runs
 * through Version, which wraps a text in a memory stream and asks for one fixed section and key
 * with the default "0". The delete tests watch the OnDelete callback and then compare the saved
 * text.
 */
#include "ini/ReadIniValue.h"

#include <gtest/gtest.h>

#include "IniTestUtil.h"
#include "ini/IniObjectDelete.h"

namespace {

String Version(const std::string& Text) {
  TRef<TMemoryStream> S = StreamOf(Text);
  // "unset" is neither the default nor an expected result, so a lookup that left V untouched would
  // fail in each case.
  String V = u"unset";
  ReadIniValue(V, S.Get(), u"main", u"MinorVersion", u"0");
  return V;
}

TEST(ReadIniValue, FindsTheKeyOfTheFirstMatchingSection) {
  // A key that is present but has no value, or not even a "=", gives an empty string; the default
  // is for a key not found. The search ends at the next header, even when that header is a second
  // [main].
  struct {
    std::string Text;
    String Expect;
  } Cases[] = {
      {"[main]\r\nMinorVersion=12\r\n", u"12"},
      {Bom + "[main]\r\nMinorVersion=12\r\n", u"12"},
      {"[main]\nMinorVersion=12", u"12"},
      {"[main]\r\nMinorVersion = 12  \r\nx=1", u"12"},
      {"[Main]\r\n  minorversion=12\r\n", u"12"},
      {"[other]\r\nMinorVersion=5\r\n[main]\r\nMajor=1\r\nMinorVersion=7\r\n", u"7"},
      {"[main]\r\nMinorVersion\r\nx=1\r\n", u""},
      {"[main]\r\nMinorVersion=", u""},
      {"[main]\r\nMinorVersion=caf\xE9\r\n", u"caf\u00E9"},  // bytes are characters, no decoding
      {"[ main ]\r\nMinorVersion=12\r\n", u"0"},
      {"[other]\r\nMinorVersion=12\r\n", u"0"},
      {"[main]\r\nMajor=1\r\n", u"0"},
      {"[main]\r\nMajor=1\r\n[next]\r\nMinorVersion=3\r\n", u"0"},
      {"[main]\r\nMajor=1\r\n[main]\r\nMinorVersion=3\r\n", u"0"},
      {"[main]\r\n; MinorVersion=3\r\n", u"0"},
      {"", u"0"},
      {"[main", u"0"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Version(C.Text), C.Expect) << C.Text;
}

TEST(ReadIniValue, FromFile) {
  EnsureFileStreams();
  String V;
  ReadIniValueFromFile(V, SysPathToString(DataFile("project.ini")), u"MAIN", u"version", u"none");
  EXPECT_EQ(V, u"5");
  // V still holds "5" here, so "none" shows that the default is written over an old value.
  ReadIniValueFromFile(V, u"/nonexistent/x.ini", u"Main", u"Version", u"none");
  EXPECT_EQ(V, u"none");
  ReadIniValue(V, nullptr, u"Main", u"Version", u"d");
  EXPECT_EQ(V, u"d");
}

TEST(TAsciiTextReader, BytesAreCharactersAndPositionsRoundTrip) {
  TRef<TMemoryStream> S = StreamOf("xxab\xE9\xFF" "cdef");
  S->SetPosition(2);
  auto R = MakeRef<TAsciiTextReader>(S.Get(), false, 3);
  String T(4, u'.');
  // Start counts from 1: from place 2 a string of four has room for three characters, and T[0]
  // keeps its dot.
  EXPECT_EQ(R->ReadEx(T, 2, 10), 3);  // never past the text's length
  EXPECT_EQ(T, u".ab\u00E9");
  int64_t Id = 0;
  R->StorePosition(Id);
  EXPECT_EQ(R->PosID2Position(Id), 3);
  // The reader stands at FF, so this passes FF and "c" and leaves "def".
  R->Skip(2);
  EXPECT_EQ(R->Read(T, 4), 3);
  EXPECT_EQ(T.substr(0, 3), u"def");
  EXPECT_EQ(R->Read(T, 4), 0);
  EXPECT_TRUE(R->RestorePosition(Id));
  EXPECT_EQ(R->Read(T, 1), 1);
  EXPECT_EQ(T[0], u'\u00FF');
  EXPECT_TRUE(R->Reset());
  EXPECT_EQ(R->Read(T, 2), 2);
  EXPECT_EQ(T.substr(0, 2), u"ab");
  EXPECT_FALSE(R->RestorePosition(10));
}

TEST(IniObjectDelete, RemovesEveryObjectOfTheTypeAtAnyDepth) {
  auto F = LoadIni(
      "[Slide]\r\nobject A:KeyPoint\r\n  object In:keypoint\r\n  end\r\nend\r\n"
      "object B:Image\r\n  k=1\r\n  object C:KeyPoint\r\n    object D:Frame\r\n    end\r\n  end\r\n"
      "  object E:Frame\r\n    object F:KEYPOINT\r\n    end\r\n  end\r\nend\r\nobject G:Text\r\nend\r\n");
  TIniObjectDelete Del;
  std::vector<std::string> Order;
  Del.OnDelete = [&](TIniObject* O, bool&) { Order.push_back(Str(O->ID)); };
  Del.DeleteIniObject(F->FindSection(u"Slide"), u"KeyPoint");
  // In comes before A: nested matches are reported before the object that holds them. D, a Frame
  // inside C, disappears with C and gets no callback.
  EXPECT_EQ(Order, (std::vector<std::string>{"In", "A", "C", "F"}));
  EXPECT_EQ(SaveIni(F.Get(), false),
            "[Slide]\r\nobject B:Image\r\n  k=1\r\n  object E:Frame\r\n  end\r\nend\r\nobject G:Text\r\nend\r\n");
}

TEST(IniObjectDelete, StopKeepsTheObjectAndEndsTheWalk) {
  auto F = LoadIni("[S]\r\nobject A:K\r\nend\r\nobject B:K\r\nend\r\nobject C:K\r\nend\r\n");
  TIniObjectDelete Del;
  // A leaves Stop false and is deleted; B sets it, stays in the section, and C is not reached.
  Del.OnDelete = [](TIniObject* O, bool& Stop) { Stop = Str(O->ID) == "B"; };
  Del.DeleteIniObject(F->FindSection(u"S"), u"K");
  EXPECT_EQ(SaveIni(F.Get(), false), "[S]\r\nobject B:K\r\nend\r\nobject C:K\r\nend\r\n");
  Del.DeleteIniObject(nullptr, u"K");
  Del.DeleteIniObject(F.Get(), u"K");  // file level has no objects
}

}  // namespace
