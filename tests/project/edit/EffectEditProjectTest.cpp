/*
 * Covers the editing of a custom transition as a one-slide project and the retiming that this
 * needs. A section is scaled from its own length to the requested one, copied into a new project,
 * and given the usual keys and a first undo point. The scaling and re-anchoring of key points are
 * also tested on their own, followed by the list of text identifiers and the start-up hook that
 * supplies the main section of a new effect file. Fixture and tests touch process-wide state
 * (environment, temporary root, virtual file system, hooks), which has to be in place before a
 * project is made.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "base/ByteStringList.h"
#include "base/StringList.h"
#include "files/TempFolders.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "ini/IniUndo.h"
#include "project/edit/EffectEditProject.h"
#include "project/edit/ProgReal.h"
#include "slideshow/effectfiles/UserEffects.h"
#include "project/edit/KeyPointRetiming.h"
#include "project/edit/KivProject.h"
#include "project/edit/KivUndo.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "project/edit/TextToExeHelper.h"
#include "project/format/IniQueries.h"
#include "slideshow/scene/KivSlideHost.h"
#include "project/format/ValueCodecs.h"

namespace {

// A custom transition made for 2000 ms: key points at "SlideBegin" 500 and
// "PrevEffectEnd" 100, one at "NextEffectBegin", a video at normal speed.
constexpr const char* CEffectEditSection =
    "[effect_x]\n"
    "CustomEffTime=2000\n"
    "object Root:Root\n"
    "  object K1:KeyPoint\n"
    "    Origin=SlideBegin\n"
    "    Time=500\n"
    "  end\n"
    "  object Pic:Image\n"
    "    object K2:KeyPoint\n"
    "      Origin=PrevEffectEnd\n"
    "      Time=100\n"
    "    end\n"
    "    object K3:KeyPoint\n"
    "      Origin=NextEffectBegin\n"
    "      Time=-300\n"
    "    end\n"
    "  end\n"
    "  object V:Video\n"
    "    FPSMultiplier=1\n"
    "    object K4:keypoint\n"
    "      Origin=SlideBegin\n"
    "    end\n"
    "  end\n"
    "end\n";

// Gives each test its own data, cache and temporary folders below Tmp, with a resource root that
// holds an empty Transitions folder.
class EffectEditTest : public testing::Test {
protected:
  void SetUp() override {
    // The XDG variables are redirected before any project is made, so that nothing is read from or
    // written to the real user's folders.
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    SetTempRootBase(Tmp.Path() + u"/tmproot");
    std::filesystem::create_directories(Tmp.SysPath() + "/res/Transitions");
    InitVirtFileSystem(CommaList(StringToByteString(Tmp.Path() + u"/res/"), '|'), 0);
  }
  void TearDown() override {
    // The temporary directories are released while their root is still set; the root and the file
    // system mounts are reset after that.
    ReleaseAllTempDirs();
    SetTempRootBase(u"");
    ClearVirtFileSystem();
    SetPathModifiersList(TPathModifiersList());
    FreeKivProgram();
  }
  TTempFolder Tmp;
};

std::string EffectEditValue(TIniList* List, const char16_t* Path) {
  TIniItem* I = FindIniItem(List, Path, false);
  return I ? U8(I->GetValue()) : std::string("<none>");
}

TEST_F(EffectEditTest, AnEffectMadeForTwoSecondsEditedAtFour) {
  TRef<TIniFile> Src = IniFromText(CEffectEditSection);
  TIniSection* Section = Src->FindSection(u"effect_x");
  // The factor is 4000 / 2000 = 2. The caller owns the returned project, hence Adopt.
  TRef<TKivProject> P = TRef<TKivProject>::Adopt(GetProjectForEditor(Section, 4000));
  ASSERT_TRUE(P);
  // The section itself was rescaled in place before it was copied.
  EXPECT_EQ(EffectEditValue(Section, u"Root:K1:Time"), "1000");
  ASSERT_EQ(P->Slides->GetCount(), 1);
  TSlide* S = P->Slides->GetItem(0);
  TIniList* Store = S->GetStore();
  EXPECT_EQ(S->Time, 4000);
  EXPECT_EQ(EffectEditValue(Store, u"CustomEffTime"), "4000");
  EXPECT_EQ(EffectEditValue(Store, u"Root:K1:Time"), "1000");
  EXPECT_EQ(EffectEditValue(Store, u"Root:K1:Origin"), "SlideBegin");
  // A point measured from PrevEffectEnd is turned into one measured from the slide's start. No
  // transition comes before this slide, so 100 counts from zero and becomes 200.
  EXPECT_EQ(EffectEditValue(Store, u"Root:Pic:K2:Origin"), "SlideBegin");
  EXPECT_EQ(EffectEditValue(Store, u"Root:Pic:K2:Time"), "200");
  EXPECT_EQ(EffectEditValue(Store, u"Root:Pic:K3:Time"), "-300") << "other origins stay";
  // Playback speed runs against length: twice the time needs half the rate, 1 / 2 = 0.5.
  EXPECT_EQ(EffectEditValue(Store, u"Root:V:FPSMultiplier"), "0.5");
  EXPECT_EQ(EffectEditValue(Store, u"Root:V:K4:Time"), "0") << "a missing time is made";
  // The project carries the new-project keys and a snapshot undo with its
  // first point; the slide is bound to the tree's [Slide1].
  EXPECT_FALSE(P->Ini()->ReadString(u"Main", u"globalversion", u"").empty());
  auto* U = dynamic_cast<TKivUndo*>(P->Undo);
  ASSERT_NE(U, nullptr);
  EXPECT_EQ(U->GetSnapshootsCount(), 1);
  // The first point is the starting state itself, so there is nothing before it to go back to.
  EXPECT_FALSE(U->CanUndo());
  // The pointers are equal: the slide edits the section of the tree directly, not a copy of it.
  EXPECT_EQ(Store, P->Ini()->FindSection(u"Slide1"));
  // The end of the only slide equals its length.
  EXPECT_EQ(P->Ini()->ReadInteger(u"Times", u"opt_synchpos1", 0), 4000);
}

TEST_F(EffectEditTest, SectionsWithoutATimeAndNoSection) {
  TRef<TIniFile> Src = IniFromText("[e]\nobject K:KeyPoint\n  Origin=SlideBegin\n  Time=500\nend\n");
  // Without CustomEffTime the original length is unknown and no factor can be formed, so the times
  // are copied as they are and the requested length is added.
  TRef<TKivProject> P = TRef<TKivProject>::Adopt(GetProjectForEditor(Src->FindSection(u"e"), 3000));
  TIniList* Store = P->Slides->GetItem(0)->GetStore();
  EXPECT_EQ(EffectEditValue(Store, u"K:Time"), "500") << "no CustomEffTime: copied unscaled";
  EXPECT_EQ(EffectEditValue(Store, u"CustomEffTime"), "3000");

  // A null section is allowed and stands for a new effect.
  TRef<TKivProject> Empty = TRef<TKivProject>::Adopt(GetProjectForEditor(nullptr, 2500));
  ASSERT_EQ(Empty->Slides->GetCount(), 1);
  TSlide* S = Empty->Slides->GetItem(0);
  EXPECT_EQ(S->Time, 2500);
  EXPECT_EQ(EffectEditValue(S->GetStore(), u"CustomEffTime"), "2500");
  TIniObject* Root = S->GetStore()->FindFirstObject();
  ASSERT_NE(Root, nullptr) << "an empty custom-transition slide";
  EXPECT_NE(Root->FindFirstObject(), nullptr);
}

TEST_F(EffectEditTest, ScalingFactorsAndRounding) {
  struct TCase {
    double Factor;
    int32_t Offset;
    const char* Time;
    const char* Origin;
    const char* Want;
    const char* WantOrigin;
  };
  // Results are rounded to whole milliseconds, with halves going to the even neighbour: 5 x 0.5 =
  // 2.5 gives 2, and 7 x 0.5 = 3.5 gives 4. The offset is added before multiplying, and for
  // PrevEffectEnd: (100 + 500) x 2 = 1200.
  const TCase Cases[] = {
      {0.5, 0, "5", "SlideBegin", "2", "SlideBegin"},           // 2.5: to even
      {0.5, 0, "7", "SlideBegin", "4", "SlideBegin"},           // 3.5: to even
      {0.0, 0, "900", "SlideBegin", "0", "SlideBegin"},         // factor 0
      {2.0, 500, "100", "PrevEffectEnd", "1200", "SlideBegin"}, // offset counts
      {2.0, 0, "100", "SlideEnd", "100", "SlideEnd"},           // left alone
      {2.0, 0, "", "SlideBegin", "0", "SlideBegin"},            // missing time
  };
  for (const TCase& C : Cases) {
    std::string Text = "[s]\nobject K:KeyPoint\n  Origin=" + std::string(C.Origin) + "\n";
    // An empty Time leaves the line out altogether, which tests a missing value and not an empty
    // one.
    if (*C.Time) Text += "  Time=" + std::string(C.Time) + "\n";
    Text += "end\nobject V:Video\n  FPSMultiplier=2\nend\n";
    TRef<TIniFile> Ini = IniFromText(Text);
    TIniSection* S = Ini->FindSection(u"s");
    ScaleCustomEffectTimes(S, C.Offset, C.Factor);
    EXPECT_EQ(EffectEditValue(S, u"K:Time"), C.Want) << C.Time << " x " << C.Factor;
    EXPECT_EQ(EffectEditValue(S, u"K:Origin"), C.WantOrigin);
    // The rate 2 is divided by the factor: 2 / 0.5 = 4 and 2 / 2 = 1. A factor of 0 cannot divide,
    // so the rate stays at 2.
    EXPECT_EQ(EffectEditValue(S, u"V:FPSMultiplier"), C.Factor == 0 ? "2" : C.Factor == 0.5 ? "4" : "1")
        << "factor " << C.Factor;
  }
}

TEST_F(EffectEditTest, AOneSlideEffectProjectRescaled) {
  const char* Text =
      "[Main]\nobject E:AnEffect\n  time=500\nend\n"
      "[Times]\nopt_synchpos1=2000\n"
      "[Slide1]\nobject K:KeyPoint\n  Origin=PrevEffectEnd\n  Time=100\nend\n";
  TRef<TIniFile> Ini = IniFromText(Text);
  // Here the length comes from opt_synchpos1 and the offset from the transition's time: (100 +
  // 500) x 4000 / 2000 = 1200.
  ScaleCustomEffectProject(Ini.Get(), 4000);
  EXPECT_EQ(Ini->ReadInteger(u"Times", u"opt_synchpos1", 0), 4000);
  EXPECT_EQ(EffectEditValue(Ini->FindSection(u"Slide1"), u"K:Time"), "1200");
  EXPECT_EQ(EffectEditValue(Ini->FindSection(u"Slide1"), u"K:Origin"), "SlideBegin");

  TRef<TIniFile> Zero = IniFromText(
      "[Times]\nopt_synchpos1=0\n[Slide1]\nobject K:KeyPoint\n  Origin=SlideBegin\n  Time=100\nend\n");
  // A length of 0 allows no factor, so the whole tree has to come out byte for byte as it went in.
  const std::string Before = IniBytes(Zero.Get());
  ScaleCustomEffectProject(Zero.Get(), 4000);
  EXPECT_EQ(IniBytes(Zero.Get()), Before) << "opt_synchpos1 = 0 changes nothing";
}

TEST_F(EffectEditTest, KeyPointsReanchoredOnTheSlideTimes) {
  const char* Text =
      "[s]\n"
      "object O:Image\n"
      "  DeltaTime1=1.25\n"
      "  object A:KeyPoint\n    Origin=SlideBegin\n    Time=1000\n  end\n"
      "  object B:KeyPoint\n    Origin=SlideBegin\n    Time=1234.5\n  end\n"
      "  object C:KeyPoint\n    Origin=Sideways\n    Time=1000\n  end\n"
      "  object D:KeyPoint\n    Origin=slideend\n  end\n"
      "  object E:KeyPoint\n    Origin=PrevEffectEnd\n    Time=4000\n  end\n"
      "end\n";
  TBaseSlideTimes T;
  // These times set the marks that points are tied to: the previous transition ends at 1000 and
  // the next one begins at 5000.
  T.SlideTime = 5000;
  T.EffectTime = 1000;
  T.NextEffectTime = 2000;
  TRef<TIniFile> Ini = IniFromText(Text);
  TIniSection* S = Ini->FindSection(u"s");
  // Old and new times are the same and the factor is 1, so nothing moves and only the anchors are
  // chosen anew.
  RecCorrectKPOnChangeMode(S, T, T, 1.0);
  struct TWant {
    const char16_t* Key;
    const char* Origin;
    const char* Time;
  };
  // A sits at 1000, exactly the end of the previous transition, and gets that origin with time 0.
  // E sits at 1000 + 4000 = 5000, where the next transition begins. B hits no mark and keeps its
  // origin, rounded from 1234.5 to 1234. C has an unknown origin and is treated as if counted from
  // the slide's start. D gets the standard spelling and a time of 0.
  const TWant Wants[] = {{u"O:A", "PrevEffectEnd", "0"},    {u"O:B", "SlideBegin", "1234"},
                         {u"O:C", "PrevEffectEnd", "0"},    {u"O:D", "SlideEnd", "0"},
                         {u"O:E", "NextEffectBegin", "0"}};
  for (const TWant& W : Wants) {
    EXPECT_EQ(EffectEditValue(S, (String(W.Key) + u":Origin").c_str()), W.Origin) << U8(W.Key);
    EXPECT_EQ(EffectEditValue(S, (String(W.Key) + u":Time").c_str()), W.Time) << U8(W.Key);
  }
  // Delta times become whole numbers as well, 1.25 to 1, and a missing one is written as 0.
  EXPECT_EQ(EffectEditValue(S, u"O:DeltaTime1"), "1");
  EXPECT_EQ(EffectEditValue(S, u"O:DeltaTime2"), "0");

  // Doubled times: a point at 1000 lands at 2000, which is nothing special.
  TRef<TIniFile> Twice = IniFromText("[s]\nobject A:KeyPoint\n  Time=1000\nend\nobject O:Image\n  DeltaTime2=3\nend\n");
  TBaseSlideTimes N = T;
  N.SlideTime = 10000;
  // One more than the 2000 at which the point lands, to show that a near miss does not tie it to
  // the mark.
  N.EffectTime = 2001;
  RecCorrectKPOnChangeMode(Twice->FindSection(u"s"), T, N, 2.0);
  EXPECT_EQ(EffectEditValue(Twice->FindSection(u"s"), u"A:Origin"), "SlideBegin");
  EXPECT_EQ(EffectEditValue(Twice->FindSection(u"s"), u"A:Time"), "2000");
  // Delta times take the factor too: 3 x 2 = 6.
  EXPECT_EQ(EffectEditValue(Twice->FindSection(u"s"), u"O:DeltaTime2"), "6");
}

TEST_F(EffectEditTest, LinkingKeyPointsOfASlide) {
  TRef<TKivProject> P = MakeRef<TKivProject>();
  // Mode 1 comes first, so item 0 is the scaled slide and item 1 the plain one. Both get a point
  // at 3000, their full length, and differ only in scale mode.
  for (const int32_t Mode : {1, 0}) {
    TSlide* S = P->Slides->Add();
    S->SetTime(3000);
    S->SetScaleMode(Mode);
    auto* K = new TIniObject(S->NewObjects(), u"K", u"KeyPoint");
    K->SetString(u"Origin", u"SlideBegin");
    K->SetString(u"Time", u"3000");
  }
  TSlide* Scaled = P->Slides->GetItem(0);
  TSlide* Plain = P->Slides->GetItem(1);
  RecLinkKeypoints(Scaled);
  RecLinkKeypoints(Plain);
  EXPECT_EQ(EffectEditValue(Scaled->NewObjects(), u"K:Origin"), "SlideBegin") << "scale mode 1 is left alone";
  EXPECT_EQ(EffectEditValue(Scaled->NewObjects(), u"K:Time"), "3000");
  // The last slide without a following transition: its start of the next
  // transition is its end.
  EXPECT_EQ(EffectEditValue(Plain->NewObjects(), u"K:Origin"), "NextEffectBegin");
  EXPECT_EQ(EffectEditValue(Plain->NewObjects(), u"K:Time"), "0");
}

TEST_F(EffectEditTest, TextIdentifiersOfAShowWithoutTexts) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nopt_customdialogscount=1\n[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
      "[Slide1]\nobject Root:Root\n  object P:Image\n    ImageName=/none.png\n  end\nend\n"
      "[Slide2]\n[dialog_1_]\nobject Root:Root\nend\n");
  TRef<TStringList> L = TRef<TStringList>::Adopt(ScanForTextObjects(Ini.Get()));
  ASSERT_TRUE(L);
  // A show without texts gives an empty list, not a null one.
  EXPECT_EQ(L->GetCount(), 0);
  TRef<TTextToExeHelper> H = MakeRef<TTextToExeHelper>(3);
  // The number passed to the constructor becomes the slide count of the helper's host.
  EXPECT_EQ(H->Host->SlidesCount, 3);
  TRef<TStringList> One = TRef<TStringList>::Adopt(
      H->GetIdentListOfSlide(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide1"), Ini->FindSection(u"Times")));
  EXPECT_EQ(One->GetCount(), 0);
}

TEST_F(EffectEditTest, TextIdentifiersOfVectorTexts) {
  // Slide 2 holds a vector title with a macro and a rasterized text; the
  // dialog page holds a second vector text.
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nopt_customdialogscount=1\n[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
      "[Slide1]\nobject Root:Root\nend\n"
      "[Slide2]\nobject Root:Root\n"
      "  object T:Text\n    Text=Hello <%SlideIndex%>\n    FontName=Arial\n    FontStyle=Bold\n  end\n"
      "  object R:Text\n    Text=Flat\n    Rasterize=1\n  end\nend\n"
      "[dialog_1_]\nobject Root:Root\n  object D:Text\n    Text=ok\n  end\nend\n");
  TRef<TStringList> L = TRef<TStringList>::Adopt(ScanForTextObjects(Ini.Get()));
  ASSERT_TRUE(L);
  // T and D are counted; R is left out because Rasterize=1 makes it a picture and not a vector
  // text.
  ASSERT_EQ(L->GetCount(), 2);
  const std::string Title = U8(L->GetString(0));
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(Title.rfind("VectTxt2: ", 0), 0u) << Title;
  EXPECT_NE(Title.find("Arial"), std::string::npos) << Title;
  EXPECT_NE(Title.find("Bold"), std::string::npos) << Title;
  // The macro gives 2 because the text is on the second slide.
  EXPECT_NE(Title.find("<H>ello 2"), std::string::npos) << Title;  // upper case marked, macro expanded
  EXPECT_EQ(Title.find("Flat"), std::string::npos);
  EXPECT_NE(U8(L->GetString(1)).find("ok"), std::string::npos);
}

// The hook filled at start-up seeds a new effect file's [Main] with that of
// a new editing project of the effect's length.
TEST_F(EffectEditTest, TheNewEffectFileSeedIsTheEditingProjectsMain) {
  // The installer fills global hooks, so both are saved first. AllocProgData is put back at once,
  // while the editor hook stays for the test and is restored at its end.
  const auto SavedAlloc = AllocProgData;
  const auto SavedEditor = GetProjectForEditorHook;
  InstallProjectEdit();
  AllocProgData = SavedAlloc;
  ASSERT_NE(GetProjectForEditorHook, nullptr);
  // The hook takes only the length and hands over a tree that the caller owns.
  TRef<TIniFile> Seed = TRef<TIniFile>::Adopt(GetProjectForEditorHook(2500));
  TRef<TKivProject> Editing = TRef<TKivProject>::Adopt(GetProjectForEditor(nullptr, 2500));
  ASSERT_TRUE(Seed);
  ASSERT_NE(Seed->FindSection(u"Main"), nullptr);
  // Joins names and values in the order stored, so the comparison also notices a changed order.
  auto Keys = [](TIniSection* S) {
    std::string R;
    for (int32_t I = 0; I < S->GetCount(); ++I) R += U8(S->GetItem(I)->GetName() + u"=" + S->GetItem(I)->GetValue()) + "\n";
    return R;
  };
  const std::string Want = Keys(Editing->Ini()->FindSection(u"Main"));
  EXPECT_EQ(Keys(Seed->FindSection(u"Main")), Want);
  // Two empty sections would compare equal, so the expected text must hold something.
  EXPECT_FALSE(Want.empty());
  GetProjectForEditorHook = SavedEditor;
}

}  // namespace
