// Rung 22 and the conversion of old transition settings; a format-17 project
// through the whole ladder.
#include <gtest/gtest.h>

#include "ConvertTestUtil.h"
#include "TestPaths.h"
#include "project/convert/KivConverterSteps.h"
#include "project/format/IniQueries.h"

namespace {

// Parses the text into a tree and runs no conversion, so the effect tests can call a single step
// on raw old keys. The ladder tests below use Convert instead.
TRef<TIniFile> Load(const std::string& Text) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(Text));
  return Ini;
}

// Reads a key with "-" as the fallback, so an expected "-" means the key is absent, while an empty
// string means it is there without a value.
std::string Get(TIniList* L, const char16_t* Key) { return StringToSysPath(L->GetString(Key, u"-")); }

// With opt_fx_enable=0 the flags come out as zeros even where the old keys name directions, as
// opt_fx_eff15=1234 does for curling. Settings that are not flags survive: the mosaic size 4, the
// custom file names and their count.
TEST(ReplaceEffectsMain, DisabledEffectsGiveZeros) {
  auto Ini = Load(
      "[main]\nopt_fx_enable=0\nopt_fx_eff15=1234\nopt_fx_eff12=1a\nopt_fx_eff3=1\nopt_fx_eff2=1\n"
      "opt_fx_mosaic_dx=4\nopt_fx_custom_count=2\nopt_fx_eff19=1,1\nopt_fx_custom0=a.kivx\nopt_fx_custom1=b.kivx\n");
  TIniSection* M = Ini->FindSection(u"main");
  ReplaceEffectsMain(M);
  TIniObject* E = M->FindObject(u"TheEffect");
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(Get(E, u"curling"), "00,00000000,,0.4,,,,");
  EXPECT_EQ(Get(E, u"hourhand"), "00,000000000,0.2");
  EXPECT_EQ(Get(E, u"dissolve"), "0");
  EXPECT_EQ(Get(E, u"mosaic"), "0,4,,");
  EXPECT_EQ(Get(E, u"custom0"), "0,a.kivx");
  EXPECT_EQ(Get(E, u"custom1"), "0,b.kivx");
  EXPECT_EQ(Get(E, u"custom_count"), "2");
  // The input has no opt_fx_smoothline, so this is the value the step fills in by itself.
  EXPECT_EQ(Get(E, u"smoothline"), "0.35");
  // Every old key is gone.
  for (const char16_t* K : {u"opt_fx_enable", u"opt_fx_eff15", u"opt_fx_eff12", u"opt_fx_custom0", u"opt_fx_eff19",
                            u"opt_fx_custom_count", u"opt_fx_mosaic_dx"})
    EXPECT_EQ(Get(M, K), "-") << StringToSysPath(K);
}

// There is no opt_fx_enable here, and the effects still count as enabled. The project keys are
// numbered one above the slides' Effect_Class: opt_fx_eff8 and Effect_Class=7 both feed gates,
// opt_fx_eff12 and class 11 both feed hourhand. Several old keys can merge into one value, as
// opt_fx_eff8=13 and opt_fx_eff9=4 do in the gates flags.
TEST(ReplaceEffectsMain, DirectionSets) {
  auto Ini = Load(
      "[main]\nopt_fx_eff12=1a\nopt_fx_eff5=12\nopt_fx_eff6=2\nopt_fx_eff8=13\nopt_fx_eff9=4\n"
      "opt_fx_eff13=2\nopt_fx_eff15=18\nopt_fx_eff16=5\nopt_fx_eff3=1\nopt_fx_eff2=1\nopt_fx_time=900\n");
  TIniSection* M = Ini->FindSection(u"main");
  ReplaceEffectsMain(M);
  TIniObject* E = M->FindObject(u"TheEffect");
  EXPECT_EQ(Get(E, u"hourhand"), "11,010000000,0.2");
  EXPECT_EQ(Get(E, u"shapes"), "11,110,,");
  EXPECT_EQ(Get(E, u"gates"), "11000001");
  EXPECT_EQ(Get(E, u"push"), "0100");
  // F0, F7 and F12: action both, direction by the table.
  EXPECT_EQ(Get(E, u"curling").substr(0, 11), "11,10010010");
  EXPECT_EQ(Get(E, u"dissolve"), "1");
  // Enabled, but with no size keys in the input the parameter fields stay empty; their commas are
  // still written.
  EXPECT_EQ(Get(E, u"mosaic"), "1,,,");
  EXPECT_EQ(Get(E, u"time"), "900");
}

// Keys holds complete lines, each with its line break, for the slide's section. Class and Params
// are the expected results, where "-" means that the key must not be written.
struct TSlideCase {
  const char* Keys;
  const char* Class;
  const char* Params;
};

// The suite shares its name with the function under test and hides it inside this namespace, so
// the calls need the leading "::" to reach the function.
class ReplaceEffectsSlide : public ::testing::TestWithParam<TSlideCase> {};

TEST_P(ReplaceEffectsSlide, ClassesAndParameters) {
  // [S] comes last so that the case's keys, appended to the text, land in it. Pers_Effect=1 marks
  // the slide as having its own effect; without it the old keys would not be converted.
  auto Ini = Load(std::string("[main]\nopt_fx_custom2=mine.kivx\nopt_fx_smoothline=500\n[S]\nPers_Effect=1\n") +
                  GetParam().Keys);
  TIniSection* S = Ini->FindSection(u"S");
  ::ReplaceEffectsSlide(S, Ini->FindSection(u"main"));
  TIniObject* E = S->FindObject(u"TheEffect");
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(Get(E, u"EffectClass"), GetParam().Class);
  EXPECT_EQ(Get(E, u"EffectParams"), GetParam().Params);
  // The old keys must go in every case, even for class 99, which yields no new class.
  EXPECT_EQ(Get(S, u"Effect_Class"), "-");
  EXPECT_EQ(Get(S, u"Pers_Effect"), "-");
}

// Effect_Type is read as a digit or letter: b sets the sixth of the nine hourhand flags. For class
// 18 it picks the project's file, so type 2 takes opt_fx_custom2. EffectBroomOffset=50 becomes the
// fraction 0.5. An unknown class such as 99 still gets a TheEffect object, but with neither class
// nor parameters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceEffectsSlide,
    ::testing::Values(TSlideCase{"Effect_Class=7\nEffect_Type=3\n", "gates", "01000000"},
                      TSlideCase{"Effect_Class=8\nEffect_Type=1\n", "gates", "00100000"},
                      TSlideCase{"Effect_Class=18\nEffect_Type=2\nCoverMode=1\n", "custom", "mine.kivx"},
                      TSlideCase{"Effect_Class=11\nEffect_Type=b\nEffectBroomOffset=50\n", "hourhand", "01,000001000,0.5"},
                      TSlideCase{"Effect_Class=5\nEffect_Type=2\nEffectCenterX=0.1\n", "shapes", "01,010,0.1,"},
                      TSlideCase{"Effect_Class=1\nEffectMosaicDX=3\nEffectMosaicDY=4\n", "mosaic", "1,3,4,"},
                      TSlideCase{"Effect_Class=0\n", "quick", "-"},
                      TSlideCase{"Effect_Class=-1\n", "defowntime", "-"},
                      TSlideCase{"Effect_Class=99\n", "-", "-"}));

// Without Pers_Effect the slide gets the class "default", and its old keys stay where they are.
TEST(ReplaceEffectsSlideOwn, WithoutOwnEffectOnlyTheDefault) {
  auto Ini = Load("[main]\nx=1\n[S]\nEffect_Class=7\nEffectTime=100\n");
  TIniSection* S = Ini->FindSection(u"S");
  ::ReplaceEffectsSlide(S, Ini->FindSection(u"main"));
  EXPECT_EQ(Get(S->FindObject(u"TheEffect"), u"EffectClass"), "default");
  EXPECT_EQ(Get(S, u"Effect_Class"), "7");
  EXPECT_EQ(Get(S, u"EffectTime"), "100");
}

TEST(KivLadder, Format21MainKeys) {
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=21\nopt_defcomment_count=2\nopt_defcomment1=Hello\nopt_defcomment2=World\n"
      "opt_TimerMs=250\nopt_scr_unsharpthreshold=3\nopt_bstyle=2\nopt_bname=/b/bg.jpg\n");
  ASSERT_TRUE(Ini);
  TIniSection* M = Ini->FindSection(u"main");
  // The numbered lines are joined with a backslash and the letter n, not with a real line break.
  EXPECT_EQ(Get(M, u"Comment_DefText"), "Hello\\nWorld");
  EXPECT_EQ(Get(M, u"opt_defcomment1"), "-");
  EXPECT_EQ(Get(M, u"opt_defcomment2"), "-");
  EXPECT_EQ(Get(M, u"opt_defcomment_count"), "-");
  // The 250 of opt_TimerMs is contained in the new duration: 5000 + 250, where the 5000 does not
  // come from the project text.
  EXPECT_EQ(Get(M, u"DefDuration"), "5250");
  EXPECT_EQ(Get(M, u"opt_TimerMs"), "-");
  EXPECT_EQ(Get(M, u"opt_scr_unsharpthreshold"), "-");
  EXPECT_EQ(Get(M, u"opt_bfn"), "/b/bg.jpg");
}

// A format-17 project against the expected current-format text.
TEST(KivLadder, Format17ProjectReachesTheCurrentFormat) {
  const std::string Dir = std::string(TestDataDir()) + "/project/convert/";
  std::string Source, Expected;
  {
    TRef<TIniFile> In = MakeRef<TIniFile>();
    ASSERT_TRUE(In->LoadFromFile(SysPathToString(Dir + "format17.kivx")));
    TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
    ASSERT_TRUE(In->SaveToStream(M.Get(), false));
    Source = StreamText(M.Get());
  }
  TRef<TIniFile> Ini = Convert(Source);
  ASSERT_TRUE(Ini);
  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  ASSERT_TRUE(Ini->SaveToStream(Out.Get(), false));
  // The expected file is loaded and saved the same way as the result, so the comparison is between
  // two texts written by the same code and not against the file's own layout.
  TRef<TIniFile> Want = MakeRef<TIniFile>();
  ASSERT_TRUE(Want->LoadFromFile(SysPathToString(Dir + "format17.expected.kivx")));
  TRef<TMemoryStream> W = MakeRef<TMemoryStream>();
  ASSERT_TRUE(Want->SaveToStream(W.Get(), false));
  EXPECT_EQ(StreamText(Out.Get()), StreamText(W.Get()));
}

}  // namespace

namespace {

// Format 19: sound comments of slides move to a comments track, timed by the
// slide's synchronisation points unless they play fully.
TEST(KivLadder, Format19SoundCommentsMoveToACommentsTrack) {
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=19\nopt_synchpos1=3000\nopt_synchpos2=7000\n"
      "object Music:Music\n  GUID={M}\nend\n"
      "[Slide1]\nobject m:Music\n  object c:TSoundComment\n    FileName=a.wav\n    Duration=900\n  end\nend\n"
      "[Slide2]\nobject m:Music\nend\n"
      "[Slide3]\nLinkedAudio={X}\nobject m:Music\n  object c:TSoundComment\n    FileName=b.wav\n  end\nend\n");
  ASSERT_TRUE(Ini);
  TIniObject* Track = FindIniObject(FindIniObjectByType(Ini->FindSection(u"main"), u"Music", nullptr), u"Comments");
  ASSERT_NE(Track, nullptr);
  EXPECT_EQ(Get(Track->FindObject(u"Item1"), u"FileName"), "a.wav");
  // Slide 1 runs from 0 to its point at 3000, and that span replaces the stored 900.
  EXPECT_EQ(Get(Track->FindObject(u"Item1"), u"Duration"), "3000");
  // Items are numbered by the comments found, not by slide: slide 2 has none, so slide 3's comment
  // is Item2.
  EXPECT_EQ(Get(Track->FindObject(u"Item2"), u"FileName"), "b.wav");
  // Slide 3 has no synchronisation points of its own: 0 - 7000.
  EXPECT_EQ(Get(Track->FindObject(u"Item2"), u"Duration"), "-7000");
  // The new item's GUID is appended to the links the slide already had. It is read back from the
  // item because the source gives the comment none.
  EXPECT_EQ(Get(Ini->FindSection(u"Slide3"), u"LinkedAudio"), "{X}" + Get(Track->FindObject(u"Item2"), u"GUID"));
  // The slides lose their Music objects, including slide 2's, which held no comment.
  for (const char16_t* S : {u"Slide1", u"Slide2", u"Slide3"})
    EXPECT_EQ(FindIniObjectByType(Ini->FindSection(S), u"Music", nullptr), nullptr);

  // With opt_fullyplaysound=1 the comment keeps its own 900 although slide 1 has a point at 3000.
  TRef<TIniFile> Fully = Convert(
      "[main]\nMinorVersion=19\nopt_fullyplaysound=1\nopt_synchpos1=3000\nobject Music:Music\nend\n"
      "[Slide1]\nobject m:Music\n  object c:TSoundComment\n    Duration=900\n  end\nend\n");
  ASSERT_TRUE(Fully);
  TIniObject* T2 = FindIniObject(FindIniObjectByType(Fully->FindSection(u"main"), u"Music", nullptr), u"Comments");
  ASSERT_NE(T2, nullptr);
  EXPECT_EQ(Get(T2->FindObject(u"Item1"), u"Duration"), "900");
}

}  // namespace
