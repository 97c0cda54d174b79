/*
 * Writes small project texts to a temporary folder, or hands them over as a stream, opens them
 * through the project converter, and checks what comes back. An open has three results to check:
 * the resulting tree, the two flags Newer and Converted, and, for a refused file, the exception
 * with its message. The fixture installs the converter before its tests run, and its Open helper
 * does the writing and opening. The two tests that mount effect stores change the process-wide
 * virtual file system, so they save the path modifiers first and put them back at the end.
 */
#include "project/convert/OpenKivProject.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ConvertTestUtil.h"
#include "ResourceTreeTools.h"
#include "TempFolder.h"
#include "base/ByteStringList.h"
#include "files/FileStream.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniText.h"
#include "project/format/IniQueries.h"

namespace {

// Narrows a message so that it can be joined with and compared to plain literals, and so that a
// failed comparison prints readably.
std::string OpenedProjectText(const String& T) { return StringToSysPath(T); }

class OpenKivProject : public ::testing::Test {
protected:
  TTempFolder Tmp;
  // The converter has to be installed before a project is opened; the test further down that does
  // without this fixture makes the same call itself.
  void SetUp() override { InstallKivConverter1(); }

  // Writes Text over the same p.kivx on each call, so a test can open several projects in turn.
  // Adopt takes over the returned pointer; a null result becomes an empty reference, which callers
  // check with EXPECT_FALSE or ASSERT_TRUE. Newer and Converted are filled by the open and mean
  // something only after it.
  TRef<TIniFile> Open(const std::string& Text, const String& Version, bool& Newer, bool& Converted,
                      bool Repair = false) {
    PutFile(Tmp / u"p.kivx", Text);
    return TRef<TIniFile>::Adopt(
        OpenKivProjectFile(Tmp / u"p.kivx", u"/b/All/Buttons/", Version, false, Newer, Converted, Repair));
  }
};

TEST_F(OpenKivProject, FlagsFollowTheFormat) {
  struct {
    int MV;
    bool Newer, Converted;
  } const Cases[] = {{34, false, false}, {33, false, true}, {35, true, false}, {40, true, false}};
  // 34 is the current format: 33 is converted up to it, while 35 and 40 open flagged as newer and
  // are not converted.
  for (const auto& C : Cases) {
    // Both flags start as the opposite of what is expected, so a flag that the open forgets to
    // write fails the check. For 34 both start true and must come back false.
    bool Newer = !C.Newer, Converted = !C.Converted;
    TRef<TIniFile> Ini = Open("[main]\nMinorVersion=" + std::to_string(C.MV) + "\n", u"12.0" u"0", Newer, Converted);
    ASSERT_TRUE(Ini) << C.MV;
    EXPECT_EQ(Newer, C.Newer) << C.MV;
    EXPECT_EQ(Converted, C.Converted) << C.MV;
    // Only the converted project has its number rewritten, 33 to 34; a newer project keeps the
    // number it came with.
    EXPECT_EQ(Read(Ini.Get(), u"main", u"MinorVersion"), C.MV == 33 ? "34" : std::to_string(C.MV));
  }
}

TEST_F(OpenKivProject, ConvertedTextClaimingANewerFormatOpensAsNewer) {
  // The starting values are again the opposite of the expected ones.
  bool Newer = false, Converted = true;
  // The first header has a space before its bracket, so the text holds two differing claims, 99
  // and 20. The expected outcome is that of 99: 20 alone would lie below 34 and call for
  // conversion.
  TRef<TIniFile> Ini = Open("[main ]\nMinorVersion=99\n[main]\nMinorVersion=20\n", u"12.00", Newer, Converted);
  ASSERT_TRUE(Ini);
  EXPECT_TRUE(Newer);
  EXPECT_FALSE(Converted);
}

TEST_F(OpenKivProject, VersionTextLosesOnlyItsFirstDot) {
  // Only the first dot is dropped before the version is read as a number: "12.00" becomes 1200 and
  // "1.2.3" becomes 12.3. The lowest version accepted here is 1100, and "9.0" gives just 90. A
  // refused version yields a null project, not an exception.
  bool Newer, Converted;
  // "1100" is the converter's own version: the project opens.
  EXPECT_TRUE(Open("[main]\nMinorVersion=34\n", u"1100", Newer, Converted));
  // "1.2.3" reads 12.3, not a whole number: no project.
  EXPECT_FALSE(Open("[main]\nMinorVersion=34\n", u"1.2.3", Newer, Converted));
  // Below the converter's version: no project.
  EXPECT_FALSE(Open("[main]\nMinorVersion=34\n", u"9.0", Newer, Converted));
}

TEST_F(OpenKivProject, UnreadableFormatsAreNamedApartFromAMissingFile) {
  struct {
    const char* Text;
    const char* Message;  // after "<file>: "
  } const Cases[] = {
      {"[main]\nMinorVersion=0\n", "project format 0 is older than this program reads"},
      {"[main]\nMinorVersion=-3\n", "project format -3 is older than this program reads"},
      {"[main]\nopt_slidescount=1\n", "the project names no format"},
      {"[main]\nMinorVersion=two\n", "project format \"two\" is not one this program reads"},
  };
  const String File = Tmp / u"p.kivx";
  for (const auto& C : Cases) {
    // Both flags start true and are checked after the exception, so the open has to clear them
    // before it throws.
    bool Newer = true, Converted = true;
    PutFile(File, C.Text);
    try {
      TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(
          OpenKivProjectFile(File, u"/b/All/Buttons/", u"12.00", false, Newer, Converted, false));
      // Reached only when nothing was thrown; without it a project that opened by mistake would
      // pass unnoticed.
      ADD_FAILURE() << "opened: " << C.Text;
    } catch (const EProjectFormatError& E) {
      // The message starts with the path as it was given, then a colon and the reason.
      EXPECT_EQ(OpenedProjectText(E.Message()), OpenedProjectText(File) + ": " + C.Message);
    }
    EXPECT_FALSE(Newer);
    EXPECT_FALSE(Converted);
  }
  bool Newer = false, Converted = false;
  // A missing file raises a different exception type, so a caller can tell "not there" from "there
  // but unreadable".
  EXPECT_THROW(OpenKivProjectFile(Tmp / u"missing.kivx", u"", u"12.00", false, Newer, Converted, false),
               EFileOpenError);
  // A newer project opens flagged; its refusal is the caller's and gets the
  // text of the same rule.
  EXPECT_EQ(OpenedProjectText(ProjectFormatProblem(u"/p/n.kivx", u"35")), "/p/n.kivx: project format 35 is newer than this program reads");
  // An empty string means no objection. 17 is older than the current format but still convertible,
  // so it passes just as 34 does.
  EXPECT_EQ(ProjectFormatProblem(u"/p/n.kivx", u"17"), String());
  EXPECT_EQ(ProjectFormatProblem(u"/p/n.kivx", u"34"), String());
  // Numbers past 32 bits are named as written, not as what they wrap to.
  EXPECT_EQ(ProjectFormatProblem(u"/p/n.kivx", u"99999999999"),
            u"/p/n.kivx: project format 99999999999 is newer than this program reads");
  // Cut to 32 bits this would read as -1215752191, still negative but not what the file says; the
  // message has to show the digits as written.
  EXPECT_EQ(ProjectFormatProblem(u"/p/n.kivx", u"-99999999999"),
            u"/p/n.kivx: project format -99999999999 is older than this program reads");
  // Leading zeros make this longer than any 32-bit number, yet its value is 34, so the count of
  // digits alone must not decide.
  EXPECT_EQ(ProjectFormatProblem(u"/p/n.kivx", u"0000000000034"), String());
}

TEST_F(OpenKivProject, MusicItemsGetMissingGUIDs) {
  bool Newer, Converted;
  TRef<TIniFile> Ini = Open(
      "[main]\nMinorVersion=34\nobject Music:Music\n  object t:TMusicTrack\n    object a:TMusicItem\n"
      "      GUID=\n    end\n    object b:TMusicItem\n      GUID={KEEP}\n    end\n  end\nend\n",
      u"12.00", Newer, Converted);
  ASSERT_TRUE(Ini);
  // Objects are reached by path from here, with a colon between the levels: "t:b" is object b
  // inside t.
  TIniObject* Music = FindIniObjectByType(Ini->FindSection(u"main"), u"Music", nullptr);
  // A GUID that is present is kept even though {KEEP} does not have the form of one; what gets
  // filled is an empty or absent value.
  EXPECT_EQ(StringToSysPath(FindIniObject(Music, u"t:b")->GetString(u"GUID", u"")), "{KEEP}");
  // 38 characters are a GUID in braces: 32 hex digits, 4 hyphens and 2 braces. Item a has an empty
  // GUID and the track t has none at all, and both receive one.
  EXPECT_EQ(FindIniObject(Music, u"t:a")->GetString(u"GUID", u"").size(), 38u);
  EXPECT_EQ(FindIniObject(Music, u"t")->GetString(u"GUID", u"").size(), 38u);
}

TEST_F(OpenKivProject, ExtraParamsAnswerTheOpenInProgress) {
  bool Newer, Converted;
  TRef<TIniFile> Ini = Open("[main]\nMinorVersion=33\n", u"12.00", Newer, Converted);
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Read(Ini.Get(), u"main", u"PathToButtons"), "/b/All/Buttons/");
  // This is asked on the class, without an object, so the answer comes from state set by the open
  // above. It must match the buttons path handed to that open, which also went into [main] as
  // PathToButtons.
  EXPECT_EQ(TOpenKivProjectFile::SendExtraParams(path_buttons), u"/b/All/Buttons/");
  EXPECT_EQ(TOpenKivProjectFile::SendExtraParams(is_effect), u"0");
}

// Opening for encoding takes newer effects from the stores into the project
// but never writes a store.
TEST_F(OpenKivProject, RepairNeverWritesTheStores) {
  // The modifiers list is shared by the whole process, so it is saved before the virtual file
  // system is set up on the temporary folder.
  TPathModifiersList Saved;
  ReadPathModifiersList(Saved);
  InitVirtFileSystem(StringToCommaList(Tmp / u"C", '|'), 0);
  const String UserStore = Tmp / u"C/Transitions/effectuser.ini";
  // Revisions decide which copy wins. For fade the store has 5 against the project's 1, so the
  // store's caption is taken; for old it has 1 against 9, so the project's stays.
  const std::string Store =
      "[Main]\nobject TheEffect:AnEffect\n  object fade:dissolve\n    caption=Store\n    revision=5\n  end\n"
      "  object old:dissolve\n    caption=StoreOld\n    revision=1\n  end\nend\n";
  PutFile(UserStore, Store);
  bool Newer, Converted;
  TRef<TIniFile> Ini = Open(
      "[main]\nMinorVersion=34\nobject TheEffect:AnEffect\n  object fade:dissolve\n    caption=Project\n"
      "    revision=1\n  end\n  object old:dissolve\n    caption=ProjectNew\n    revision=9\n  end\nend\n",
      u"12.00", Newer, Converted, true);
  ASSERT_TRUE(Ini);
  // The section was written as [main] and is found as Main: the lookup ignores case.
  TIniObject* Effects = FindIniObject(Ini->FindSection(u"Main"), u"TheEffect");
  EXPECT_EQ(StringToSysPath(FindIniObject(Effects, u"fade")->GetString(u"caption", u"")), "Store");
  EXPECT_EQ(StringToSysPath(FindIniObject(Effects, u"old")->GetString(u"caption", u"")), "ProjectNew");
  // The store is compared byte for byte, so even a rewrite with equal meaning but other formatting
  // would fail.
  EXPECT_EQ(GetFile(UserStore), Store);
  // GetFile answers "<missing>" for an absent file. This second store was never created, and the
  // open must not create it either.
  EXPECT_EQ(GetFile(Tmp / u"C/Transitions/effectstore.ini"), "<missing>");
  SetPathModifiersList(Saved);
  ClearVirtFileSystem();
}

// A project whose transitions are up to date with both stores (the same
// revisions, or entries the stores do not hold) opens to the very same tree
// with the repair as without it, whatever else the stores' copies say.
TEST_F(OpenKivProject, AnUpToDateProjectOpensTheSameWithTheRepair) {
  TPathModifiersList Saved;
  ReadPathModifiersList(Saved);
  // Two roots are mounted, separated by a bar: the user's folder first, then the program's.
  InitVirtFileSystem(StringToCommaList(Tmp / u"user|" + Tmp / u"program", '|'), 0);
  // Revisions 5 and 7 equal those in the project, while captions and slide references differ. A
  // repair that looked at anything but the revision would therefore change the tree.
  PutFile(Tmp / u"user/Transitions/effectuser.ini",
          "[Main]\nobject TheEffect:AnEffect\n  object fade:dissolve\n    caption=UserFade\n    revision=5\n  end\n"
          "  object mine:custom\n    caption=UserMine\n    revision=7\n    slide_1={U}\n  end\nend\n"
          "[effect_{U}]\nMarker=user\n");
  PutFile(Tmp / u"program/Transitions/effectstore.ini",
          "[Main]\nobject TheEffect:AnEffect\n  time=1500\n  object page:page\n    direction=11111111\n  end\n"
          "  object fade:dissolve\n    caption=ProgramFade\n    revision=5\n  end\nend\n");
  // The project covers the ways of being up to date: fade and mine have equal revisions, page has
  // no revision on either side, and own is unknown to both stores. The slides refer to fade, mine
  // and page, so a change made through a reference would show as well.
  const std::string Project =
      "[main]\nMinorVersion=34\nobject TheEffect:AnEffect\n  time=2000\n  object fade:dissolve\n"
      "    caption=Fade\n    revision=5\n  end\n  object mine:custom\n    caption=Mine\n    revision=7\n"
      "    slide_1={P}\n  end\n  object page:page\n    direction=00010000\n  end\n  object own:custom\n"
      "    slide_1={O}\n  end\nend\n[effect_{P}]\nMarker=project\n[effect_{O}]\nMarker=own\n"
      "[Times]\nopt_slidescount=3\nopt_synchpos1=3000\nopt_synchpos2=6000\nopt_synchpos3=9000\n"
      "[Slide1]\nobject TheEffect:AnEffect\n  ref=fade\n  time=1000\nend\n"
      "[Slide2]\nobject TheEffect:AnEffect\n  ref=mine\n  revision=7\n  time=2000\nend\n"
      "[Slide3]\nobject TheEffect:AnEffect\n  ref=page\n  time=1500\nend\n";
  // Saves a tree to memory as text, so that one comparison covers all sections, keys and their
  // order.
  auto Text = [](TIniFile* Ini) {
    TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
    EXPECT_TRUE(Ini->SaveToStream(S.Get(), false));
    return StreamText(S.Get());
  };
  bool Newer, Converted;
  // Both opens have to happen while the stores are still mounted; the comparisons below work on
  // the trees in memory and no longer need them.
  TRef<TIniFile> Plain = Open(Project, u"12.00", Newer, Converted, false);
  TRef<TIniFile> Repaired = Open(Project, u"12.00", Newer, Converted, true);
  SetPathModifiersList(Saved);
  ClearVirtFileSystem();
  ASSERT_TRUE(Plain);
  ASSERT_TRUE(Repaired);
  EXPECT_EQ(Text(Repaired.Get()), Text(Plain.Get()));
  // Equality alone would also hold if both opens had lost or replaced the section of transition
  // mine, so its project copy is looked for by its marker.
  EXPECT_NE(Text(Repaired.Get()).find("Marker=project"), std::string::npos);
}

}  // namespace

namespace {

// An old effect project becomes a custom effect of its own.
TEST(OpenKivProjectEffect, Format23EffectProjectBecomesACustomEffect) {
  InstallKivConverter1();
  auto S = TextStream(
      "[main]\nMinorVersion=23\nCustomEffectName=Swirl\nopt_scr_width=640\nopt_bstyle=2\nopt_bfn=bg.png\n"
      "opt_synchpos1=1500\nobject TheEffect:AnEffect\nend\n"
      "[Slide1]\nCustomEffBg=0\nTransparentBg=1\n");
  bool Newer, Converted;
  // The project comes from a stream here, with its path passed separately. The fourth argument is
  // true, unlike in the other opens.
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(
      OpenKivProjectStream(S.Get(), u"/fx/swirl.kivx", u"/b/All/Buttons/", u"12.05", true, Newer, Converted, false));
  ASSERT_TRUE(Ini);
  EXPECT_TRUE(Converted);
  // The slide does not stay under its old name: its content moves to a section named after the new
  // effect, checked below.
  EXPECT_EQ(Ini->FindSection(u"Slide1"), nullptr);
  TIniObject* E = FindIniObject(Ini->FindSection(u"main"), u"TheEffect");
  ASSERT_NE(E, nullptr);
  TIniObject* Custom = FindIniObjectByType(E, u"custom", nullptr);
  ASSERT_NE(Custom, nullptr);
  // The custom effect is named by a new GUID. The same text is the value of slide_1 and the tail
  // of the section name "effect_" + G, which is how the effect finds its slide.
  const String G = Custom->GetName();
  EXPECT_EQ(G.size(), 38u);
  EXPECT_EQ(StringToSysPath(Custom->GetString(u"caption", u"")), "Swirl");
  // Settings of the old project become properties of the effect, opt_bstyle as bstyle and opt_bfn
  // as bfn, while TransparentBg comes over from [Slide1].
  EXPECT_EQ(StringToSysPath(Custom->GetString(u"bstyle", u"")), "2");
  EXPECT_EQ(StringToSysPath(Custom->GetString(u"bfn", u"")), "bg.png");
  EXPECT_EQ(StringToSysPath(Custom->GetString(u"TransparentBg", u"")), "1");
  EXPECT_EQ(Custom->GetString(u"slide_1", u""), G);
  TIniSection* Slide = Ini->FindSection(u"effect_" + G);
  ASSERT_NE(Slide, nullptr);
  // With a single slide, its end at opt_synchpos1=1500 is also the length of the effect.
  EXPECT_EQ(StringToSysPath(Slide->GetString(u"CustomEffTime", u"")), "1500");
  EXPECT_EQ(StringToSysPath(Slide->GetString(u"opt_scr_width", u"")), "640");
}

}  // namespace

namespace {

// A project of format MV whose slide nests Depth objects.
std::string NestedProject(int MV, int Depth) {
  std::string T = "[main]\nMinorVersion=" + std::to_string(MV) + "\n[Slide1]\n";
  // The openings are all written before the first end, so each object lies inside the previous
  // one. Depth 2 gives object, object, end, end.
  for (int I = 0; I < Depth; ++I) T += "object t:Text\nShadowEnable=1\nFontSize=999999999\n";
  for (int I = 0; I < Depth; ++I) T += "end\n";
  return T;
}

// Text as UTF-16 (ASCII only), with or without its byte-order mark.
std::string Utf16(const std::string& Text, bool Little, bool Mark) {
  std::string R = Mark ? (Little ? "\xFF\xFE" : "\xFE\xFF") : "";
  // The strings are built from a list of characters because one of them is zero, which would end a
  // C literal. 'A' becomes 41 00 in little-endian and 00 41 in big-endian.
  for (char C : Text) R += Little ? std::string{C, '\0'} : std::string{'\0', C};
  return R;
}

}  // namespace

// A damaged file is refused naming it, before any conversion step walks it:
// objects nested past the bound (tens of thousands overflowed the stack of
// the parser, and of the format-10 shadow step), or a file larger than any
// show. Nesting within the bound converts.
TEST_F(OpenKivProject, DamagedFilesAreRefusedNamingThem) {
  const String File = Tmp / u"p.kivx";
  // The first case lies one level past the bound, while the messages spell out 256. Changing
  // MaxIniObjectDepth means changing these texts too.
  struct {
    std::string Text;
    const char* Message;
  } const Cases[] = {
      {NestedProject(34, MaxIniObjectDepth + 1), "the file is damaged: its objects nest deeper than 256 levels"},
      {NestedProject(10, 40000), "the file is damaged: its objects nest deeper than 256 levels"},
      {NestedProject(33, 40000), "the file is damaged: its objects nest deeper than 256 levels"},
      // Saved as UTF-16: its encoding is said, not a missing format.
      {Utf16(NestedProject(34, 1), true, true),
       "the project is UTF-16 text (little-endian), which this program does not read: save it as UTF-8"},
      {Utf16(NestedProject(34, 1), false, false),
       "the project is UTF-16 text (big-endian), which this program does not read: save it as UTF-8"},
  };
  for (const auto& C : Cases) {
    // Only the start of the text goes into the trace, since the deepest cases run to tens of
    // thousands of lines.
    SCOPED_TRACE(C.Text.substr(0, 30));
    bool Newer = true, Converted = true;
    PutFile(File, C.Text);
    try {
      TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(
          OpenKivProjectFile(File, u"/b/All/Buttons/", u"12.00", false, Newer, Converted, false));
      ADD_FAILURE() << "opened";
    } catch (const EProjectFormatError& E) {
      EXPECT_EQ(OpenedProjectText(E.Message()), OpenedProjectText(File) + ": " + C.Message);
    }
  }
  // Larger than a project holds: refused by its size, unread.
  PutFile(File, "[main]\nMinorVersion=34\n");
  // Growing the file by one byte past the limit leaves the valid header in place, so only the size
  // can cause the refusal.
  std::filesystem::resize_file(StringToSysPath(File), uintmax_t(MaxProjectFileSize) + 1);
  bool Newer = false, Converted = false;
  try {
    TRef<TIniFile> Ini =
        TRef<TIniFile>::Adopt(OpenKivProjectFile(File, u"/b/All/Buttons/", u"12.00", false, Newer, Converted, false));
    ADD_FAILURE() << "opened";
  } catch (const EProjectFormatError& E) {
    // Both sizes round to 16 MB, so the message needs the exact byte counts to tell them apart.
    EXPECT_EQ(OpenedProjectText(E.Message()),
              OpenedProjectText(File) + ": the project is damaged: its 16777217 bytes (16 MB) are more than a "
                                        "project holds (at most 16777216 bytes, 16 MB)");
  }
  // Nesting within the bound converts from format 10 (its shadow step walks
  // every level; the font size of 999999999 is cut to one no text exceeds).
  TRef<TIniFile> Ini = Open(NestedProject(10, 200), u"12.00", Newer, Converted);
  // 200 levels lie within the bound of 256, so here the whole chain of conversions runs.
  ASSERT_TRUE(Ini);
  EXPECT_TRUE(Converted);
}

// The slide count is kept within the slides held, below as above: a count
// of 0, -1 or -2^31 names no slide.
TEST_F(OpenKivProject, SlideCountsBelowZeroNameNoSlide) {
  // The text holds one slide, so 5 is cut to 1 and the other counts become 0. -2147483648 is the
  // lowest 32-bit value, whose negation does not fit in 32 bits.
  for (const char* Count : {"0", "-1", "-2147483648", "5"}) {
    SCOPED_TRACE(Count);
    bool Newer, Converted;
    TRef<TIniFile> Ini = Open(std::string("[main]\nMinorVersion=34\n[Slide1]\n[Times]\nopt_slidescount=") + Count +
                                  "\nopt_synchpos1=1000\n",
                              u"12.00", Newer, Converted);
    ASSERT_TRUE(Ini);
    EXPECT_EQ(Read(Ini.Get(), u"Times", u"opt_slidescount"), std::string(Count) == "5" ? "1" : "0");
  }
}
