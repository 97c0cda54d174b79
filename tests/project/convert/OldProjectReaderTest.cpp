// Pre-5.0 projects (formats 1 to 9) rewritten into the layout of format 10.
#include "project/convert/OldProjectReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "ConvertTestUtil.h"
#include "TestPaths.h"
#include "graphics/fonts/FontServices.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"

namespace {

// The trailing slash is part of the result, because ProjectFile() and the fixtures test append
// file names to it directly.
std::string ReaderDir() { return std::string(TestDataDir()) + "/project/convert/old/"; }
// The tests pass this path on without opening it themselves. What matters is its directory, where
// the converter looks for pictures such as btn100.png.
String ProjectFile() { return SysPathToString(ReaderDir() + "show.kivx"); }

class OldProjectReader : public ::testing::Test {
protected:
  // The conversion builds text blocks and has to measure their text, so the font services must be
  // in place before a test calls Read().
  void SetUp() override { InstallFontServices(); }

  // Parses Text, converts the tree in place and returns it. The percentages expected below rest on
  // the default show size of 800 x 600. The load is checked with EXPECT_TRUE because the ASSERT
  // macros return without a value and do not compile in a function that returns one.
  TRef<TIniFile> Read(const std::string& Text, TSize Size = {800, 600}) {
    TRef<TIniFile> Ini = MakeRef<TIniFile>();
    TRef<TMemoryStream> S = TextStream(Text);
    EXPECT_TRUE(Ini->LoadFromStream(S.Get()));
    Convert448To500Objects(Ini.Get(), ProjectFile(), Size);
    return Ini;
  }
};

std::string Val(TIniFile* Ini, const char16_t* Section, const char16_t* Key) {
  return StringToSysPath(Ini->ReadString(Section, Key, u"<none>"));
}

// The reader leaves the lines of a comment as one value with its line
// breaks (the ladder escapes them later); they are shown as "\r\n" here.
void ShowLineBreaks(TIniList* L) {
  // Changes the tree itself and goes down into nested lists, so values inside object blocks are
  // covered too. A second pass changes nothing, because the first one has already turned the raw
  // breaks into backslash and letter.
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    TIniItem* Item = L->GetItem(I);
    if (!Item->IsIdent()) {
      if (Item->IsA(ic_List)) ShowLineBreaks(static_cast<TIniList*>(Item));
      continue;
    }
    std::string V(Item->Data.View());
    // Values without a line break keep their stored data untouched.
    if (V.find_first_of("\r\n") == std::string::npos) continue;
    std::string Out;
    for (char C : V) Out += C == '\r' ? std::string("\\r") : C == '\n' ? std::string("\\n") : std::string(1, C);
    Item->Data = Data2ByteString(Out);
  }
}

// Returns the tree as text with plain "\n" line ends, and leaves it altered by ShowLineBreaks().
// That call has to come first: the loop below drops every raw carriage return, so those inside
// values survive only once they are written out as characters.
std::string Saved(TIniFile* Ini) {
  ShowLineBreaks(Ini);
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  EXPECT_TRUE(Ini->SaveToStream(S.Get(), false));
  std::string Out;
  for (char C : StreamText(S.Get()))
    if (C != '\r') Out += C;
  return Out;
}

// New blocks get new GUIDs.
std::string WithoutGUIDs(const std::string& Text) {
  // Matches upper-case hexadecimal digits only. A GUID written in lower case would stay in the
  // text and make the comparison fail.
  return std::regex_replace(Text, std::regex("GUID=\\{[0-9A-F-]{36}\\}"), "GUID={new}");
}

TEST_F(OldProjectReader, FormatTenAndLaterAreLeftAlone) {
  // The text holds keys that the other tests see rewritten in older formats, such as the comment
  // lines. Only the version number 10 protects them, and the saved text must equal the input
  // exactly.
  const std::string Text = "[main]\nMinorVersion=10\nopt_synch=0\n[Slide1]\nCommentsCount=1\nComment1=x\n";
  TRef<TIniFile> Ini = Read(Text);
  EXPECT_EQ(Saved(Ini.Get()), Text);
}

TEST_F(OldProjectReader, ManualAdvanceSlidesPauseAndGetTheirOwnButtonSize) {
  // There is no opt_usetimer here, which makes this a show advanced by hand. Slide1 names its
  // button by a full path from another machine, yet the picture is found by its file name beside
  // the project.
  TRef<TIniFile> Ini = Read(
      "[main]\nMinorVersion=9\nopt_bname=btn20.png\nopt_slidescount=2\n"
      "[Slide1]\nbname=C:\\Show\\btn100.png\n[Slide2]\nbname=missing.png\n");
  EXPECT_EQ(Val(Ini.Get(), u"main", u"MinorVersion"), "10");
  // 20 x 20 on 800 x 600 is 2.5 %, raised to 5; 100 x 100 (found next to
  // the project) the smaller share 100 / 800.
  EXPECT_EQ(Val(Ini.Get(), u"main", u"opt_bsize"), "5");
  EXPECT_EQ(Val(Ini.Get(), u"Slide1", u"bsize"), "12.5");
  // A button picture that cannot be found gives 10, not the project's own 5.
  EXPECT_EQ(Val(Ini.Get(), u"Slide2", u"bsize"), "10");
  for (const char16_t* S : {u"Slide1", u"Slide2"}) {
    EXPECT_EQ(Val(Ini.Get(), S, u"UsePersonal"), "1");
    EXPECT_EQ(Val(Ini.Get(), S, u"Pers_EndAction"), "pause");
  }
  EXPECT_EQ(Val(Ini.Get(), u"main", u"opt_synchpermitcontrol"), "1");
  // A show without a size writes the plain default.
  Ini = Read("[main]\nMinorVersion=9\nopt_bname=btn20.png\n", {0, 0});
  EXPECT_EQ(Val(Ini.Get(), u"main", u"opt_bsize"), "10");
}

TEST_F(OldProjectReader, DefaultCommentsReplaceTheLinesOfSlidesWithComments) {
  // Style 1 selects the macro for the file name with its extension. The two lines of Slide1 and
  // the single line of Slide3 both give way to that one macro.
  TRef<TIniFile> Ini = Read(
      "[main]\nMinorVersion=9\nopt_setcomment=1\nopt_setcommentstyle=1\nopt_usetimer=1\n"
      "[Slide1]\nCommentsCount=2\nComment1=a\nComment2=b\n[Slide2]\nCommentsCount=0\n"
      "[Slide3]\nCommentsCount=1\nComment1=c\n");
  for (const char16_t* S : {u"Slide1", u"Slide3"}) {
    TIniObject* C = Ini->FindSection(S)->FindObjectEx(u"TextComment", u"TextComment");
    ASSERT_NE(C, nullptr);
    // The quotes belong to the stored value, as block texts are written inside quotation marks.
    EXPECT_EQ(StringToSysPath(C->GetString(u"Text", u"")), "\"<%MainImg.FileNameExt%>\"");
  }
  // A comment count of 0 means no block at all, even with the default comment switched on.
  EXPECT_EQ(Ini->FindSection(u"Slide2")->FindFirstObject(), nullptr);
  // A timer show: slides stay without settings of their own.
  EXPECT_EQ(Val(Ini.Get(), u"Slide1", u"UsePersonal"), "<none>");
}

TEST_F(OldProjectReader, SlideObjectsFollowTheMainPictureAndTheComment) {
  // Four objects follow the main picture and the comment, and the third has a style the reader
  // does not know. Group1_Left has a comma as its decimal separator.
  TRef<TIniFile> Ini = Read(
      "[main]\nMinorVersion=9\nopt_usetimer=1\n"
      "[Slide1]\nPicture=C:\\Pics\\pic400x200.png\nCommentsCount=1\nComment1=Hello\n"
      "GroupsCount=1\nGroup1_Left=50,5\nGroup1_Top=0\nGroup1_Width=100\nGroup1_Height=100\n"
      "ObjectsCount=4\nObject1_Style=Button\nObject2_Style=Picture\nObject3_Style=Odd\nObject4_Style=Hyperlink\n");
  TIniSection* S = Ini->FindSection(u"Slide1");
  std::vector<std::string> Names;
  // Collects name and type in tree order, so the comparison checks the order of the blocks as well
  // as their presence.
  for (TIniObject* O = S->FindFirstObject(); O; O = TIniList::FindNextObject(O))
    Names.push_back(StringToSysPath(O->GetName() + u":" + O->GetValue()));
  // Button, Picture and Hyperlink are objects 1, 2 and 4 but each gets the number 0, so the number
  // is not the object's position. A hyperlink becomes a Text block, and the style "Odd" leaves no
  // block behind.
  EXPECT_EQ(Names, (std::vector<std::string>{"Image1:Image", "TextComment:TextComment", "Button0:Button",
                                             "Image0:Image", "Text0:Text"}));
  // A fixed-size show: the main picture keeps its pixel size.
  EXPECT_EQ(StringToSysPath(S->FindObject(u"Image1")->GetString(u"FitMode", u"")), "None");
}

// "opt_scrpercent" and "opt_Shadow" reach the main picture the reader made.
// A project without "opt_global_Shadow" keys gets the picture's default
// shadow switched on; one that holds them has them copied as stored.
TEST_F(OldProjectReader, MainPictureOptionsReachTheConvertedPicture) {
  // Main holds extra lines for the [main] section, and each must end with a line break because
  // [Slide1] follows directly. ScaleX is the expected value for both axes. A percentage of 100
  // writes no scale key, just like a missing option.
  struct TCase {
    const char* Main;
    const char* ScaleX;
    const char* ShadowEnable;
    const char* ShadowSize;
  } Cases[] = {
      {"", "<none>", "<none>", "<none>"},
      {"opt_scrpercent=60\n", "60", "<none>", "<none>"},
      {"opt_scrpercent=100\nopt_Shadow=1\n", "<none>", "1", "<none>"},
      {"opt_Shadow=1\nopt_global_ShadowEnable=1\nopt_global_ShadowSize=9\n", "<none>", "1", "9"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Main);
    TRef<TIniFile> Ini =
        Read(std::string("[main]\nMinorVersion=1\nopt_slidescount=1\n") + C.Main + "[Slide1]\nPicture=pic.png\n");
    TIniObject* P = Ini->FindSection(u"Slide1")->FindObject(u"Image1");
    ASSERT_TRUE(P);
    TIniObject* K = P->FindObject(u"KeyPoint1");
    ASSERT_TRUE(K);
    auto Get = [](TIniList* L, const char16_t* Key) {
      TIniItem* I = L->FindIdent(Key);
      return I ? StringToSysPath(I->GetValue()) : std::string("<none>");
    };
    EXPECT_EQ(Get(K, u"ScaleX"), C.ScaleX);
    EXPECT_EQ(Get(K, u"ScaleY"), C.ScaleX);
    EXPECT_EQ(Get(P, u"ShadowEnable"), C.ShadowEnable);
    EXPECT_EQ(Get(P, u"ShadowSize"), C.ShadowSize);
    // Without stored settings no shadow key is left empty.
    if (std::string(C.ShadowSize) == "<none>") {
      for (const char16_t* Key : {u"ShadowColor", u"ShadowOpacity", u"ShadowDistance", u"ShadowAngle"}) {
        EXPECT_NE(Get(P, Key), "");
      }
    }
  }
}

TEST_F(OldProjectReader, OldOptionsAreTranslated) {
  // One format 5 project carries many unrelated old options, so each group of expectations below
  // looks at its own keys.
  TRef<TIniFile> Ini = Read(
      "[main]\nMinorVersion=5\nopt_usetimer=1\nopt_slidescount=3\nopt_music=C:\\a.mp3\n"
      "opt_runapponexitfn=C:\\x.exe\nopt_MainShadowLength=11\nopt_MainShadowOpacity=128\n"
      "opt_cpbuttons_count=3\nopt_cpbutton1=Next slide\nopt_cpbutton2=Pause\nopt_cpbutton3=Custom\n"
      "opt_fx_effectscount=4\nopt_fx_neweffectscount=2\n"
      "[Slide1]\nUsePersonal=1\nEffect=3\n[Slide2]\nUsePersonal=1\nEffect=15\n[Slide3]\nUsePersonal=1\n"
      "Effect_Class=4\nEffect_Type=2\nRunAppFN=\"q.exe\"\n");
  TIniFile* I = Ini.Get();
  // The single old effect number is split into a class and a type: 3 becomes class 7, type 2.
  EXPECT_EQ(Val(I, u"Slide1", u"Effect_Class"), "7");
  EXPECT_EQ(Val(I, u"Slide1", u"Effect_Type"), "2");
  // Effect 15 gives -1 for both class and type, and Pers_Effect is set to 0 along with them.
  EXPECT_EQ(Val(I, u"Slide2", u"Effect_Class"), "-1");
  EXPECT_EQ(Val(I, u"Slide2", u"Effect_Type"), "-1");
  EXPECT_EQ(Val(I, u"Slide2", u"Pers_Effect"), "0");
  // Slide3 already stores a class and has no old Effect number, so its class stays as it is.
  EXPECT_EQ(Val(I, u"Slide3", u"Effect_Class"), "4");
  // A value that already has quotes does not get a second pair, while the bare path of
  // opt_runapponexitfn below gains one.
  EXPECT_EQ(Val(I, u"Slide3", u"RunAppFN"), "\"q.exe\"");
  EXPECT_EQ(Val(I, u"main", u"opt_newnavbuttons_count"), "3");
  // The buttons are not translated entry by entry: "Next slide" stands first in the old list, but
  // the new one begins with backward and ends with forward.
  EXPECT_EQ(Val(I, u"main", u"opt_newnavbutton1"), "backward");
  EXPECT_EQ(Val(I, u"main", u"opt_newnavbutton2"), "pause");
  EXPECT_EQ(Val(I, u"main", u"opt_newnavbutton3"), "forward");
  // The single music file moves to the list in format 1 only.
  EXPECT_EQ(Val(I, u"main", u"opt_music1"), "<none>");
  EXPECT_EQ(Val(I, u"main", u"opt_runapponexitfn"), "\"C:\\x.exe\"");
  // 11 x 1.5555 = 17.1105 gives 17; the offset becomes 2.
  EXPECT_EQ(Val(I, u"main", u"opt_MainShadowLength"), "17");
  // 128 of 255 is 50.2 percent, written as 50.
  EXPECT_EQ(Val(I, u"main", u"Comment_ShadowOpacity"), "50");
  // 4.857143 is 17 / 3.5, so it follows from the translated length 17 and not from the stored 11.
  // The length has to be translated before the comment settings are derived.
  EXPECT_EQ(Val(I, u"main", u"Comment_ShadowSize"), "4.857143");
  EXPECT_EQ(Val(I, u"main", u"Comment_ShadowDistance"), "0.363636");
  // The result is the 4 of opt_fx_effectscount, not the 2 stored under the new name.
  EXPECT_EQ(Val(I, u"main", u"opt_fx_neweffectscount"), "4");
  // From here on the keys do not occur in the input. The reader fills in their defaults.
  EXPECT_EQ(Val(I, u"main", u"opt_nav_schema"), "Sky style");
  EXPECT_EQ(Val(I, u"main", u"opt_nav_offset"), "1.5");
  EXPECT_EQ(Val(I, u"main", u"opt_nav_viewscale"), "9");
  EXPECT_EQ(Val(I, u"main", u"opt_nav_fadein"), "400");
  EXPECT_EQ(Val(I, u"main", u"opt_nav_hidefadeout"), "800");
  EXPECT_EQ(Val(I, u"main", u"opt_fx_mosaic_dx"), "8");
  EXPECT_EQ(Val(I, u"main", u"opt_defcomment_count"), "1");

  // The same music key in format 1 moves to the numbered list and also switches music on.
  Ini = Read("[main]\nMinorVersion=1\nopt_music=C:\\a.mp3\n");
  EXPECT_EQ(Val(Ini.Get(), u"main", u"opt_music1"), "C:\\a.mp3");
  EXPECT_EQ(Val(Ini.Get(), u"main", u"opt_usemusic"), "1");
}

// Reads the end times the converter wrote, in milliseconds and numbered from 1. Their count is
// opt_synch_pointscount, a different key from the opt_synch_count of the input. A position missing
// within the count shows up as -1.
std::vector<int> SynchPoints(TIniFile* Ini) {
  std::vector<int> P;
  const int N = Ini->ReadInteger(u"main", u"opt_synch_pointscount", 0);
  for (int K = 1; K <= N; ++K) P.push_back(Ini->ReadInteger(u"main", u"opt_synchpos" + IntToStr(K), -1));
  return P;
}

TEST_F(OldProjectReader, StoredSynchronisationPointsAreCutToTheSlides) {
  // Twelve stored points, one second apart, meet ten slides.
  std::string Text = "[main]\nMinorVersion=9\nopt_synch=1\nopt_advsynch=1\nopt_timerint=3\nopt_slidescount=10\n"
                     "opt_synch_count=12\n";
  for (int K = 1; K <= 12; ++K) Text += "opt_synchpos" + std::to_string(K) + "=" + std::to_string(K * 1000) + "\n";
  for (int K = 1; K <= 10; ++K) Text += "[Slide" + std::to_string(K) + "]\n";
  TRef<TIniFile> Ini = Read(Text);
  // The first nine points are kept and the tenth slide ends at 12000. That is 9000 plus the 3
  // seconds of opt_timerint and also the value of the last stored point, so changing either input
  // number needs a new look at this expectation.
  EXPECT_EQ(SynchPoints(Ini.Get()), (std::vector<int>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 12000}));
  // One less than the ten end times, since the end of the last slide is not counted here.
  EXPECT_EQ(Val(Ini.Get(), u"main", u"opt_synch_count"), "9");
  EXPECT_EQ(Val(Ini.Get(), u"main", u"opt_syncmode"), "1");

  // Mode 2 keeps every point, but those beyond the slides give no duration.
  Text.replace(Text.find("opt_synch=1"), 11, "opt_synch=2");
  // Read() starts from a new tree, so nothing of the first conversion carries over into this one.
  Ini = Read(Text);
  EXPECT_EQ(SynchPoints(Ini.Get()), (std::vector<int>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 12000}));
}

TEST_F(OldProjectReader, TransitionTimesLengthenSlidesOnlyWithALaterEffect) {
  const std::string Base =
      "[main]\nMinorVersion=9\nopt_usetimer=1\nopt_advsynch=1\nopt_timerint=2\nopt_slidescount=2\n"
      "opt_fx_time=1500\nopt_fx_effectscount=2\nopt_fx_eff1=1\n";
  // With effect 12 in the list, Slide1 lasts 2000 + 1500 = 3500 ms. Slide2 has its own effect time
  // and lasts 2000 + 700 = 2700 ms, which puts its end at 6200.
  TRef<TIniFile> Ini = Read(Base + "opt_fx_eff2=12\n[Slide1]\n[Slide2]\nUsePersonal=1\nPers_Effect=1\n"
                                   "Effect_Class=3\nEffectTime=700\n");
  EXPECT_EQ(SynchPoints(Ini.Get()), (std::vector<int>{3500, 6200}));
  // Without effect 12 and without the personal effect, opt_fx_time is left out and both slides
  // last the plain 2000 ms.
  Ini = Read(Base + "[Slide1]\n[Slide2]\n");
  EXPECT_EQ(SynchPoints(Ini.Get()), (std::vector<int>{2000, 4000}));
}

// Times that leave 32 bits of milliseconds (a damaged slide or effect time)
// never wrap into negative or tiny ones: such a time line gives the slides
// no time, which the encoder refuses as a show without length. Large times
// that fit are kept.
TEST_F(OldProjectReader, TimesPastThirtyTwoBitsGiveNoLength) {
  // The text ends inside [Slide2], so the keys of each case join that slide's section.
  const std::string Base =
      "[main]\nMinorVersion=9\nopt_usetimer=1\nopt_advsynch=1\nopt_timerint=2\nopt_slidescount=2\n"
      "opt_fx_time=1500\nopt_fx_effectscount=2\nopt_fx_eff1=1\nopt_fx_eff2=12\n[Slide1]\n[Slide2]\nUsePersonal=1\n"
      "Pers_Effect=1\nEffect_Class=3\n";
  // Slide1 ends at 3500 and Slide2 adds 2000 plus its effect time. With 2147000000 the end is
  // 2147005500, which still fits; with 2147483647 it does not, and both ends become 0. In the last
  // case the slide time alone is 2147483 x 1000 + 647, the largest 32-bit value, and the effect's
  // 1 ms goes past it.
  struct {
    const char* Keys;
    std::vector<int> Points;
  } const Cases[] = {
      {"EffectTime=2147483647\n", {0, 0}},
      {"EffectTime=2147000000\n", {3500, 2147005500}},
      {"EffectTime=-2147483648\n", {3500, -2147478148}},
      {"Pers_Timing=1\nTime=2147483\nTimeMs=647\nEffectTime=1\n", {0, 0}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Keys);
    TRef<TIniFile> Ini = Read(Base + C.Keys);
    EXPECT_EQ(SynchPoints(Ini.Get()), C.Points);
  }
  // Synchronisation points far apart give a step past 32 bits.
  TRef<TIniFile> Ini = Read(
      "[main]\nMinorVersion=9\nopt_synch=2\nopt_advsynch=1\nopt_slidescount=3\nopt_synch_count=3\n"
      "opt_synchpos1=-2147483648\nopt_synchpos2=2147483647\nopt_synchpos3=5\n[Slide1]\n[Slide2]\n[Slide3]\n");
  // The step between the first two points is 4294967295. One such step clears the times of all
  // three slides.
  EXPECT_EQ(SynchPoints(Ini.Get()), (std::vector<int>{0, 0, 0}));
}

// A small file claiming huge counts allocates and writes nothing large.
TEST_F(OldProjectReader, CountsAreBoundedByTheFile) {
  // The counts claim over two thousand million entries, but hardly any of the numbered keys exist.
  // Following a count blindly would run out of time or memory before any expectation is reached.
  TRef<TIniFile> Ini = Read(
      "[main]\nMinorVersion=9\nopt_slidescount=2147483647\nopt_synch_count=2147483647\nopt_synch=2\n"
      "opt_advsynch=1\nopt_cpbuttons_count=2147483647\nopt_synchpos1=5\n"
      "[Slide1]\nGroupsCount=2147483647\nObjectsCount=2147483647\nCommentsCount=2147483647\n");
  EXPECT_LT(Saved(Ini.Get()).size(), 20000u);
  const std::string T = Saved(Ini.Get());
  // Searches the whole saved text, key names included, so a future key containing these letters
  // would fail here as well.
  for (const char* Bad : {"inf", "nan"}) EXPECT_EQ(T.find(Bad), std::string::npos) << T;
}

// Hand-written projects of formats 1, 6, 8 and 9 read into their expected
// format-10 trees; the whole ladder then takes each to the current format.
TEST_F(OldProjectReader, FixturesReadIntoTheirExpectedTrees) {
  for (const char* Format : {"1", "6", "8", "9"}) {
    SCOPED_TRACE(Format);
    const std::string Base = ReaderDir() + "format" + Format;
    TRef<TIniFile> Ini = MakeRef<TIniFile>();
    ASSERT_TRUE(Ini->LoadFromFile(SysPathToString(Base + ".kivx")));
    // Taken before the conversion, which rewrites the tree in place. The full ladder below has to
    // start from the old format again.
    const std::string Source = Saved(Ini.Get());
    Convert448To500Objects(Ini.Get(), ProjectFile(), {800, 600});
    TRef<TIniFile> Want = MakeRef<TIniFile>();
    ASSERT_TRUE(Want->LoadFromFile(SysPathToString(Base + ".expected.kivx")));
    // Both sides pass through Saved() and lose their GUIDs, so the expected file may hold
    // arbitrary ones.
    EXPECT_EQ(WithoutGUIDs(Saved(Ini.Get())), WithoutGUIDs(Saved(Want.Get())));

    TRef<TIniFile> Current = Convert(Source, SysPathToString(ReaderDir() + "Buttons/"), ProjectFile());
    // A failure here ends the whole test, so the remaining formats are not tried.
    ASSERT_TRUE(Current);
    // The number of the current format, to be raised whenever the ladder gains a step.
    EXPECT_EQ(Current->ReadInteger(u"main", u"MinorVersion", 0), 34);
    const std::string T = Saved(Current.Get());
    for (const char* Bad : {"inf", "nan"}) EXPECT_EQ(T.find(Bad), std::string::npos) << T;
  }
}

}  // namespace
