/*
 * Exercises the slide list and its slides through a live project: durations and start times,
 * transitions, selection, moving, splitting, and audio linked to slides. The fixture builds a new
 * project on a temporary folder for each test and takes it down in a fixed order. Tests build a
 * list from durations, act on it, and compare starts and names as short strings. Some tests write
 * straight into the ini store behind the slides and effects, so they clear the effect manager's
 * cache afterwards. What the model reports for undo is captured by swapping in a recording undo.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "base/Events.h"
#include "base/Random.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/KivProject.h"
#include "project/edit/PrjEffectManagerData.h"
#include "project/edit/Slides.h"
#include "project/edit/TrackListAuto.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/effects/EffectManager.h"

namespace {

// An undo that records what the model reported.
class SlidesRecordingUndo : public TDumbUndo {
public:
  // Each entry ends in a semicolon, so a search for "slide 1;" cannot match an entry for slide 12.
  std::string Log;
  void AddSection(const String& Name) override { Log += "section " + U8(Name) + ";"; }
  void AddSlide(int32_t Index) override { Log += "slide " + std::to_string(Index) + ";"; }
};

class SlidesTestHandler : public TEventHandler {
public:
  // Must be set before the handler is registered, because EventProc calls it without checking and
  // an empty std::function throws.
  std::function<void()> Proc;
  void EventProc(TRefObject*, int32_t, TRefObject*) override { Proc(); }
};

class SlidesTest : public testing::Test {
protected:
  void SetUp() override {
    // The final 1 makes setenv replace a value left by an earlier test, whose temporary folder is
    // no longer this one. The paths are set before the project is made.
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    SetTempRootBase(Tmp.Path() + u"/tmproot");
    P = MakeRef<TKivProject>();
  }
  void TearDown() override {
    // The project reference is dropped first, while the temporary folders and the program object
    // it may still use exist.
    P = TRef<TKivProject>();
    ReleaseAllTempDirs();
    SetTempRootBase(u"");
    FreeKivProgram();
  }
  // Count slides of the given durations.
  void MakeSlides(std::initializer_list<int32_t> Times) {
    for (const int32_t T : Times) P->Slides->Add()->SetTime(T);
  }
  // Lists the start of each slide and then the end of the last one, because the loop runs one
  // index past the last slide. Durations {1000, 1000} give "0 1000 2000 ", with a trailing space.
  std::string Starts() {
    std::string R;
    for (int32_t I = 0; I <= P->Slides->GetCount(); ++I) R += std::to_string(P->Slides->GetPosition(I)) + " ";
    return R;
  }
  // Joins the names without a separator, so the result shows the order clearly only for the
  // one-letter names that NameSlides gives.
  std::string Names() {
    std::string R;
    for (int32_t I = 0; I < P->Slides->GetCount(); ++I) R += U8(P->Slides->GetItem(I)->GetSlideName());
    return R;
  }
  void NameSlides() {
    for (int32_t I = 0; I < P->Slides->GetCount(); ++I) P->Slides->GetItem(I)->SetSlideName(String(1, char16_t(u'a' + I)));
  }
  // The template's checked transition, so the default transition lasts
  // the project's 2000 ms.
  void CheckDissolve() {
    TIniList* E = static_cast<TPrjEffectmanagerData*>(P->EffectManager->FData)->GetEffectsSource();
    auto* D = new TIniObject(E, u"dissolve", u"dissolve");
    D->SetString(u"caption", u"dissolve");
    D->SetString(u"key", u"checked");
    D->SetString(u"checked", u"1");
    D->SetString(u"group", u"GroupBasic");
    D->SetString(u"stdidx", u"2");
    // The object was added directly to the source list, so cached answers must go. The transition
    // test reads 0 for the duration before this helper and 2000 after it.
    P->EffectManager->ClearCache();
  }
  // Swaps in a new recorder and frees the undo that ReplaceUndo hands back. Reports made earlier
  // are not in its log, so call it right before the step under test. The caller must not free the
  // returned pointer, which the project goes on using.
  SlidesRecordingUndo* Record() {
    auto* U = new SlidesRecordingUndo();
    TRefObject::Free(P->ReplaceUndo(U));
    return U;
  }
  // Declared before P, so the folder is destroyed after the project reference.
  TTempFolder Tmp;
  TRef<TKivProject> P;
};

// Follows the store's own order, so comparing the text checks the order of the keys as well as
// their values.
std::string SlidesSectionText(TSlide* S) {
  std::string R;
  TIniList* L = S->GetStore();
  for (int32_t I = 0; I < L->GetCount(); ++I)
    R += U8(L->GetItem(I)->GetName()) + "=" + U8(L->GetItem(I)->GetValue()) + "\n";
  return R;
}

TEST_F(SlidesTest, ANewSlideStoresItsDefaultsInOrder) {
  TRef<TSlide> S = MakeRef<TSlide>(P.Get());
  EXPECT_EQ(SlidesSectionText(S.Get()),
            "SlideID=\nTemplateGuid=\nKFSD=0\nPers_RunApp=0\nRunAppFN=\nPers_EndAction=\nDialogPause=1\n"
            "ScaleMode=1\nLinkedAudio=\nStyleOptions=\nScaleTimes=\nbstyle=0\nbcolor1=16711680\nbcolor2=0\n"
            "bcolorStyle=1\nbsize=100\nmeta_FullTime=0\nCoverMode=0\nCustomEffBg=3\nTransparentBg=0\n");
  // The stored 1 is read back as 0, neither the raw number nor the fallback 5 after the last
  // colon.
  EXPECT_EQ(S->GetInt(u"::bcolorStyle:5"), 0);
  EXPECT_EQ(S->GetInt(u"::Pers_EndAction:0"), 0);
  // With "=0" after the name the query is a comparison: bstyle is stored as 0, so the answer is
  // "1".
  EXPECT_EQ(S->GetString(u"::bstyle=0:"), u"1");
  // The slide was never added to a list, so it has no start time yet.
  EXPECT_EQ(S->FPosition, SlidePosNotComputed);
  // Without the keyframe-scaling setting a plain slide keeps ScaleMode 0;
  // with the keep-duration setting KFSD is on.
  Prog(TResumeProc())->SetBool(u":Main:sav_slide_scalekeyframes:1", false);
  Prog(TResumeProc())->SetBool(u":Main:sav_keepslideduration:0", true);
  // Made after both settings were changed, since a slide's defaults are filled in when it is
  // constructed.
  TRef<TSlide> T = MakeRef<TSlide>(P.Get(), 1);
  EXPECT_EQ(T->GetScaleMode(), 0);
  EXPECT_TRUE(T->GetKFSD());
}

TEST_F(SlidesTest, SlideOptionCodes) {
  MakeSlides({1000});
  TSlide* S = P->Slides->GetItem(0);
  // The option is stored as a word, not as the number: 2 becomes "pause" and reads back as 2. A
  // code without a word, such as 9, is stored as empty text.
  S->SetInt(u"::Pers_EndAction:0", 2);
  EXPECT_EQ(S->GetStore()->GetString(u"Pers_EndAction", u"?"), u"pause");
  EXPECT_EQ(S->GetInt(u"::Pers_EndAction:0"), 2);
  S->SetInt(u"::Pers_EndAction:0", 9);
  EXPECT_EQ(S->GetStore()->GetString(u"Pers_EndAction", u"?"), u"");
  S->GetStore()->SetString(u"Pers_EndAction", u"bogus");
  // An unknown word gives the fallback written in the query, here 3.
  EXPECT_EQ(S->GetInt(u"::Pers_EndAction:3"), 3);
  // The picture's name stands in for an empty slide name.
  TIniObject* Root = S->NewObjects();
  auto* Pic = new TIniObject(Root, u"Pic", u"Image");
  Pic->SetString(u"ImageName", u"/p/holiday.jpg");
  Pic->SetString(u"ImageIndex", u"0");
  EXPECT_EQ(S->GetString(u"::SlideID:"), u"holiday");
  // The caption counts from one, so index 1 gives "2. ". An index of -1 leaves the number out, as
  // the "Beach" check shows.
  EXPECT_EQ(S->GetCaption(1), u"2. holiday");
  // Writing the same text that the picture already supplies leaves the slide's own name empty, so
  // a later picture could still supply the name.
  S->SetString(u"::SlideID:", u"holiday");
  EXPECT_EQ(S->GetSlideName(), u"");
  S->SetString(u"::SlideID:", u"Beach");
  EXPECT_EQ(S->GetCaption(-1), u"Beach");
  S->DeleteIdent(u"::Beach");
  S->DeleteIdent(u"::SlideID:");
  EXPECT_EQ(S->GetStore()->FindIdent(u"SlideID"), nullptr);
  S->SetScaleTimes(TBaseSlideTimes{1, 2, 3});
  EXPECT_EQ(S->GetStore()->GetString(u"ScaleTimes", u""), u"1,2,3");
  // Only two of the three numbers are given, and the missing last one reads as 0.
  S->GetStore()->SetString(u"ScaleTimes", u"4,5");
  EXPECT_EQ(S->GetScaleTimes(), (TBaseSlideTimes{4, 5, 0}));
}

TEST_F(SlidesTest, CutGivesTheTimeToThePreviousSlideRemoveDoesNot) {
  MakeSlides({1000, 1000, 1000});
  // The slide that is cut out belongs to the caller, who frees it. Its 1000 ms go to slide 0,
  // which then lasts 2000, so the last slide still starts at 2000 and the total stays 3000.
  TSlide* S = P->Slides->Cut(1);
  ASSERT_NE(S, nullptr);
  S->Free();
  EXPECT_EQ(P->Slides->GetItem(0)->Time, 2000);
  EXPECT_EQ(Starts(), "0 2000 3000 ");
  P->Slides->Clear(false, false);
  MakeSlides({1000, 1000, 1000});
  // Here the total shrinks from 3000 to 2000, because nobody takes over the removed slide's time.
  S = P->Slides->Remove(1);
  EXPECT_EQ(S->Owner, nullptr);
  S->Free();
  EXPECT_EQ(P->Slides->GetItem(0)->Time, 1000);
  EXPECT_EQ(Starts(), "0 1000 2000 ");
  // The former third slide has moved up, and its stored index was renumbered with it.
  EXPECT_EQ(P->Slides->GetItem(1)->Index, 1);
  // The last slide's time goes to nobody.
  S = P->Slides->Cut(1);
  S->Free();
  EXPECT_EQ(Starts(), "0 1000 ");
  // An index past the end removes nothing and returns null.
  EXPECT_EQ(P->Slides->Remove(5), nullptr);
  EXPECT_EQ(P->TotalTime(), 1000);
}

TEST_F(SlidesTest, SplittingASlide) {
  MakeSlides({4000});
  int32_t Inserted = -1;
  P->Slides->OnInserted = [&](TSlides*, int32_t I, bool) { Inserted = I; };
  TSlide* New = new TSlide(P.Get());
  // A working key on the new slide, used to show that it does not survive the insertion.
  New->GetStore()->SetString(u"$work", u"1");
  // The slide covers 0 to 4000. It keeps the first 1500, and the new slide gets the remaining 2500
  // and index 1. On success the list takes over the slide, so the test does not free it.
  EXPECT_EQ(P->Slides->SplitSlideAtPos(1500, New, true), 1);
  EXPECT_EQ(Inserted, 1);
  EXPECT_EQ(P->Slides->GetItem(0)->Time, 1500);
  EXPECT_EQ(P->Slides->GetItem(1)->Time, 2500);
  EXPECT_EQ(New->GetStore()->FindIdent(u"$work"), nullptr);
  // At a boundary (and at or past the end) nothing happens.
  TRef<TSlide> Other = MakeRef<TSlide>(P.Get());
  // Held by a reference because a refused split leaves the slide with the caller, and the three
  // calls can therefore share one slide.
  EXPECT_EQ(P->Slides->SplitSlideAtPos(1500, Other.Get(), true), -1);
  EXPECT_EQ(P->Slides->SplitSlideAtPos(4000, Other.Get(), true), -1);
  EXPECT_EQ(P->Slides->SplitSlideAtPos(0, Other.Get(), true), -1);
  EXPECT_EQ(Other->Owner, nullptr);
  EXPECT_EQ(Starts(), "0 1500 4000 ");
}

TEST_F(SlidesTest, TransitionTimesAndTheirLimits) {
  MakeSlides({3000, 3000});
  TSlides* L = P->Slides;
  EXPECT_EQ(L->EffectDuration(1, false), 0) << "no transition is checked";
  CheckDissolve();
  EXPECT_EQ(L->EffectDuration(1, false), 2000);
  EXPECT_EQ(L->EffectDuration(-1, false), 0);
  // Index 2 equals the slide count and stands for the transition from the last slide back to the
  // first. It lasts 0 until the show repeats, and passing true leaves it out even then.
  EXPECT_EQ(L->EffectDuration(2, false), 0);
  P->SetString(u"::opt_repeat:", u"Repeat");
  EXPECT_EQ(L->EffectDuration(2, false), 2000);
  EXPECT_EQ(L->EffectDuration(2, true), 0);
  TSlide* S = L->GetItem(1);
  EXPECT_FALSE(S->SetSmartEffectDuration(100001));
  // 2000 is already the length of this transition, so nothing changes and the result is false.
  EXPECT_FALSE(S->SetSmartEffectDuration(2000));
  SlidesRecordingUndo* U = Record();
  EXPECT_TRUE(S->SetEffectDuration(1500, true));
  EXPECT_EQ(S->GetEffectTime(), 1500);
  EXPECT_NE(U->Log.find("slide 1;"), std::string::npos);
  // The user's duration with the full-duration display on.
  Prog(TResumeProc())->SetBool(u":Main:sav_showfullslideduration:0", true);
  TSlide* First = L->GetItem(0);
  // The slide's own 3000 plus the 1500 transition into the next slide. Writing goes the other way:
  // 5500 less 1500 stores 4000.
  EXPECT_EQ(First->GetInt(u":virt:duration:"), 4500);
  First->SetInt(u":virt:duration:", 5500);
  EXPECT_EQ(First->Time, 4000);
  First->SetInt(u":virt:duration:", 0);
  EXPECT_EQ(First->Time, 4000);
  // 1500 less the 1500 transition would leave no time of its own, so the value is ignored, as 0
  // was before it.
  First->SetInt(u":virt:duration:", 1500);
  EXPECT_EQ(First->Time, 4000);
  // 1000 is shorter than the 1500 transition, so the time is held at the minimum of 1. Repeating
  // the call changes nothing and returns false.
  EXPECT_TRUE(First->SetSlideDuration(1000));
  EXPECT_EQ(First->Time, 1);
  EXPECT_FALSE(First->SetSlideDuration(1000));
}

TEST_F(SlidesTest, EffectDataOverTheLiveProject) {
  MakeSlides({1000, 1000});
  TPrjEffectmanagerData* D = static_cast<TPrjEffectmanagerData*>(P->EffectManager->FData);
  TIniList* E = D->GetEffectsSource();
  // The second call must return the same object. The loop below confirms that the Main section
  // holds just one "TheEffect".
  EXPECT_EQ(E, D->GetEffectsSource());
  EXPECT_EQ(E->GetValue(), u"AnEffect");
  EXPECT_EQ(E->GetString(u"time", u""), u"2000");
  int32_t Count = 0;
  for (TIniObject* O = P->Ini()->FindSection(u"Main")->FindFirstObject(); O; O = TIniList::FindNextObject(O))
    Count += O->GetName() == u"TheEffect";
  EXPECT_EQ(Count, 1);
  EXPECT_EQ(D->GetSlidesCount(0), 2);
  // The same pointer, not a copy: edits made through the effect data reach the slide itself.
  EXPECT_EQ(D->GetSlideSource(0, 1, false), P->Slides->GetItem(1)->GetStore());
  EXPECT_EQ(D->GetSlideSource(0, 2, false), nullptr);
  EXPECT_TRUE(D->HasNextEffect(0, 0));
  // Slide 1 is the last one, so whether a transition follows it depends on the repeat option.
  // "Close" means none, while "0" counts as repeating.
  P->SetString(u"::opt_repeat:", u"Close");
  EXPECT_FALSE(D->HasNextEffect(0, 1));
  P->SetString(u"::opt_repeat:", u"0");
  EXPECT_TRUE(D->HasNextEffect(0, 1));
  EXPECT_EQ(D->Width(), 1920);
  // The "?" default tells a missing key from an empty one. Asking for the height leaves an empty
  // key behind, so this getter also writes to the project.
  EXPECT_EQ(P->Ini()->ReadString(u"Main", u"opt_scr_height", u"?"), u"?");
  EXPECT_EQ(D->Height(), 1080);
  EXPECT_EQ(P->Ini()->ReadString(u"Main", u"opt_scr_height", u"?"), u"");
  P->ResourcePath = u"/r/show.resources";
  EXPECT_EQ(D->GetStoreFolder(), u"/r/show.resources/Transitions/");
  // With false an unknown id is only looked up and gives null; with true a source is supplied for
  // it.
  EXPECT_EQ(D->GetSourceByID(u"x", false), nullptr);
  EXPECT_NE(D->GetSourceByID(u"x", true), nullptr);
  SlidesRecordingUndo* U = Record();
  D->UpdateSlide(0, 1);
  D->UpdateEffectList();
  // Once the Effects section exists, the next UpdateEffectList reports it as well as Main. That is
  // why the expected log has "section Main;" twice but "section Effects;" once.
  P->Ini()->GetSection(u"Effects");
  D->UpdateEffectList();
  D->UpdateEffectSource(u"effect_{1}");
  EXPECT_EQ(U->Log, "slide 1;section Main;section Main;section Effects;section effect_{1};");
}

TEST_F(SlidesTest, SelectionAndCurrentSlide) {
  MakeSlides({1000, 1000, 1000, 1000});
  TSlides* L = P->Slides;
  std::string Selects;
  L->OnSelect = [&](int32_t I, bool S) { Selects += std::to_string(I) + (S ? "+" : "-"); };
  L->SetItemIndex(2, true);
  EXPECT_EQ(L->GetItemIndex(), 2);
  EXPECT_EQ(L->GetSelCount(), 1);
  // Selecting through the slide adds to the selection, while SetItemIndex with true leaves just
  // the one slide selected.
  L->GetItem(3)->SetSelected(true);
  EXPECT_EQ(Selects, "2+3+");
  std::vector<int32_t> Sel;
  // GetSelListEx fills in the selected indexes, whereas GetSelList fills in one flag per slide.
  // Both return the number selected.
  EXPECT_EQ(L->GetSelListEx(Sel), 2);
  EXPECT_EQ(Sel[0], 2);
  EXPECT_EQ(Sel[1], 3);
  std::vector<bool> Bits;
  EXPECT_EQ(L->GetSelList(Bits), 2);
  EXPECT_TRUE(Bits[3]);
  // The selected block {2, 3} already touches the end, so it cannot shift forward. Shifting it
  // back means moving it to index 1.
  EXPECT_EQ(L->CalcMoveIndToShiftSelected(true), -1);
  EXPECT_EQ(L->CalcMoveIndToShiftSelected(false), 1);
  // The index is limited to the last slide, so 9 becomes 3.
  L->SetItemIndex(9, true);
  EXPECT_EQ(L->GetItemIndex(), 3);
  EXPECT_EQ(L->GetSelCount(), 1);
  // The play position: event 4 only on a change.
  int32_t Events = 0;
  TRef<SlidesTestHandler> H = MakeRef<SlidesTestHandler>();
  H->Proc = [&] { ++Events; };
  ProjectEvents()->Add(ProjectEventPlayPosition, H.Get());
  L->SetCurPos(1500, true);
  L->SetCurPos(1500, true);
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(L->GetCurPos(), 1500);
  // The handler's lambda refers to the local Events, so it must leave the shared event list before
  // this test returns.
  ProjectEvents()->RemoveAll(H.Get());
  // A slide made again keeps its place; one taken out as a dialog is the caller's.
  L->GetItem(1)->SetSlideName(u"x");
  L->RecreateSlide(1);
  EXPECT_EQ(L->GetItem(1)->GetSlideName(), u"");
  EXPECT_EQ(L->GetItem(1)->Index, 1);
  TSlide* Dialog = L->DeleteDialog(0);
  ASSERT_NE(Dialog, nullptr);
  EXPECT_EQ(Dialog->Owner, nullptr);
  EXPECT_EQ(L->GetCount(), 3);
  Dialog->Free();
  L->SelectAll(false);
  EXPECT_EQ(L->GetSelCount(), 0);
  int32_t First = 0, Last = 0;
  EXPECT_FALSE(L->FindSelRange(First, Last));
  EXPECT_EQ(L->CalcMoveIndToShiftSelected(true), -1);
}

TEST_F(SlidesTest, MovingShufflingAndPositions) {
  MakeSlides({1000, 2000, 3000, 4000});
  NameSlides();
  TSlides* L = P->Slides;
  L->GetItem(0)->SetSelected(true);
  L->GetItem(1)->SetSelected(true);
  // The target is a gap between slides, so 4 means behind the last one. The call changes it to the
  // new index of the first moved slide, here 2.
  int32_t Target = 4;
  L->MoveSelected(Target);
  EXPECT_EQ(Target, 2);
  EXPECT_EQ(Names(), "cdab");
  // Durations move with the slides unless the editor restores positions.
  EXPECT_EQ(Starts(), "0 3000 7000 8000 10000 ");
  // Returning true keeps the start times in place. The slides go back to "abcd" but take the
  // durations of the places they land in, so a now lasts 3000.
  L->OnRestorePositions = [](TSlides*) { return true; };
  Target = 0;
  L->MoveSelected(Target);
  EXPECT_EQ(Names(), "abcd");
  EXPECT_EQ(Starts(), "0 3000 7000 8000 10000 ");
  L->OnRestorePositions = nullptr;

  // A fixed seed gives a fixed order; every slide stays once.
  Randomize32(7);
  L->SelectAll(false);
  EXPECT_TRUE(L->RandomizeSlides());
  const std::string First = Names();
  std::string Sorted = First;
  std::sort(Sorted.begin(), Sorted.end());
  EXPECT_EQ(Sorted, "abcd");
  // The same seed and an equal rebuilt list must give the same order again.
  Randomize32(7);
  L->Clear(false, false);
  MakeSlides({1000, 2000, 3000, 4000});
  NameSlides();
  L->RandomizeSlides();
  EXPECT_EQ(Names(), First);
  for (int32_t I = 0; I < L->GetCount(); ++I) EXPECT_EQ(L->GetItem(I)->Index, I);

  // A slide placed at a new time.
  L->Clear(false, false);
  MakeSlides({1000, 1000, 1000});
  NameSlides();
  // Slide c is taken off the end, which cuts the total to 2000, and then splits a at 500. So a and
  // c last 500 each, and b still starts at 1000.
  EXPECT_EQ(L->SetPosition(2, 500), 1);
  EXPECT_EQ(Names(), "acb");
  EXPECT_EQ(Starts(), "0 500 1000 2000 ");
  // 1000 is already the start of b, so the move is refused.
  EXPECT_EQ(L->SetPosition(1, 1000), -1);
  // The first slide moves behind the second one.
  // It is cut out behind the second slide and put in at 1500; the last slide
  // keeps the duration the last slide had.
  EXPECT_EQ(L->SetPosition(0, 1500), 2);
  EXPECT_EQ(Names(), "cba");
  EXPECT_EQ(Starts(), "0 1000 1500 2500 ");
}

TEST_F(SlidesTest, InsertingSlidesAndTimeLinePoints) {
  CheckDissolve();
  MakeSlides({1000, 1000});
  TSlides* L = P->Slides;
  std::vector<TSlide*> New = {new TSlide(P.Get()), new TSlide(P.Get())};
  // Its full time of 3000 less the 2000 transition gives the 1000 checked below. The stored full
  // time is then reset to 0. The other slide has no time set and receives 5000.
  New[0]->SetKFSD(true);
  New[0]->SetFullTime(3000);
  L->InsertSlides(New, 1, false, true);
  // The list has taken over the slides and emptied the vector, so there is nothing left to free.
  EXPECT_TRUE(New.empty());
  ASSERT_EQ(L->GetCount(), 4);
  // A KFSD slide keeps its full time less the transition into the next slide.
  EXPECT_EQ(L->GetItem(1)->Time, 1000);
  EXPECT_EQ(L->GetItem(1)->GetFullTime(), 0);
  EXPECT_EQ(L->GetItem(2)->Time, 5000);
  EXPECT_EQ(L->GetSelCount(), 2);

  L->Clear(false, false);
  MakeSlides({1000, 1000});
  std::vector<TSlide*> At = {new TSlide(P.Get())};
  At[0]->SetTime(700);
  EXPECT_TRUE(L->InsertSlidesAtPos(At, 1000));
  ASSERT_EQ(L->GetCount(), 3);
  // 1000 is taken: the new slide starts at a free time after it, selected.
  const int32_t Placed = L->FirstSelectedIndex();
  ASSERT_EQ(Placed, 2);
  // The generator is not seeded for this step, so the test checks a range instead of an exact
  // time.
  EXPECT_GE(L->GetPosition(Placed), 1500);
  EXPECT_LT(L->GetPosition(Placed), 2700);
  EXPECT_EQ(L->GetSelCount(), 1);

  L->Clear(false, false);
  MakeSlides({1000, 1000, 1000});
  EXPECT_EQ(L->FindPoint(2000), 2);
  EXPECT_EQ(L->InsertPoint(2000), -1);
  // 2500 lies inside the last slide, with no later start that could be moved there.
  EXPECT_EQ(L->InsertPoint(2500), -1);
  // No slide is added. Slide 1 now starts at 500, slide 2 takes over the start at 1000, and the
  // last slide keeps its 1000, so the end drops to 2000.
  EXPECT_EQ(L->InsertPoint(500), 1);
  EXPECT_EQ(Starts(), "0 500 1000 2000 ");
  L->SelectAll(true);
  // 2000 divided by three slides is rounded to 667 each, which moves the end to 2001.
  EXPECT_TRUE(L->ArrangePoints(true, 0));
  EXPECT_EQ(Starts(), "0 667 1334 2001 ");
  L->SelectAll(false);
  // With nothing selected, the time applies to all slides.
  L->SetTimes(400);
  EXPECT_EQ(Starts(), "0 400 800 1200 ");
  EXPECT_EQ(L->FindFreePos(300), 300);
  Randomize32(1);
  // 400 is the start of a slide, so a random later time is chosen; the free 300 above came back
  // unchanged.
  const int32_t Free = L->FindFreePos(400);
  EXPECT_GE(Free, 900);
  EXPECT_LT(Free, 2100);
}

TEST_F(SlidesTest, ShiftingAndDeletingPoints) {
  MakeSlides({1000, 1000, 1000});
  NameSlides();
  TSlides* L = P->Slides;
  L->GetItem(1)->SetSelected(true);
  EXPECT_TRUE(L->ShiftPoints(300));
  EXPECT_EQ(Names(), "abc");
  EXPECT_EQ(Starts(), "0 1300 2000 3000 ");
  EXPECT_TRUE(L->GetItem(1)->Selected);
  EXPECT_EQ(L->GetSelCount(), 1);
  // WorkPos is only in use during the shift and must be back at -1 afterwards.
  EXPECT_EQ(L->GetItem(1)->WorkPos, -1);
  // Past the next point the slide changes places.
  EXPECT_TRUE(L->ShiftPoints(1000));
  EXPECT_EQ(Names(), "acb");
  EXPECT_EQ(Starts(), "0 2000 2300 3000 ");
  EXPECT_FALSE(L->ShiftPoints(0));

  // The selected slides' starts disappear; the others keep theirs.
  L->Clear(false, false);
  MakeSlides({1000, 1000, 1000, 1000});
  L->OnRestorePositions = [](TSlides*) { return true; };
  L->GetItem(1)->SetSelected(true);
  EXPECT_TRUE(L->DeletePointsSelected());
  // The start at 1000 is gone, but there are still four slides. Each later start moves up one
  // slide, and the last slide keeps its 1000, so the end moves from 4000 to 5000.
  EXPECT_EQ(Starts(), "0 2000 3000 4000 5000 ");
  L->SelectAll(false);
  EXPECT_FALSE(L->DeletePointsSelected());
  // The first slide's start always stays at 0.
  L->GetItem(0)->SetSelected(true);
  EXPECT_TRUE(L->DeletePointsSelected());
  EXPECT_EQ(L->GetPosition(0), 0);
}

TEST_F(SlidesTest, QuickTransitionsAndSmoothLine) {
  MakeSlides({1000, 1000});
  TSlide* S = P->Slides->GetItem(1);
  // "default" with no transition checked for random use counts as quick.
  EXPECT_TRUE(S->GetQuickTransition());
  CheckDissolve();
  EXPECT_FALSE(S->GetQuickTransition());
  S->Effects()->SetString(u"ref", u"quick");
  // The ref was written straight into the store, so the manager would otherwise go on using what
  // it had cached.
  P->EffectManager->ClearCache();
  EXPECT_TRUE(S->GetQuickTransition());
  S->Effects()->SetString(u"ref", u"dissolve");
  S->Effects()->SetString(u"smoothline", u"0.25");
  P->EffectManager->ClearCache();
  EXPECT_FALSE(S->GetQuickTransition());
  EXPECT_DOUBLE_EQ(S->GetEffectSmoothLine(), 0.25);
  // This slide is not in the list, so it has no neighbours and its transition values are 0.
  TRef<TSlide> Loose = MakeRef<TSlide>(P.Get());
  EXPECT_FALSE(Loose->GetQuickTransition());
  EXPECT_EQ(Loose->GetEffectTime(), 0);
  EXPECT_EQ(Loose->TimeAndNextEffect(), 0);
}

TEST_F(SlidesTest, ImportedPositionsSetTheDurations) {
  MakeSlides({1000, 1000, 1000});
  const String File = Tmp.Path() + u"/times.kiv";
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before it is imported.
  std::ofstream(StringToSysPath(File)) << "[Times]\r\nopt_slidescount=2\r\nopt_synchpos1=1500\r\nopt_synchpos2=4000\r\n";
  EXPECT_TRUE(P->Slides->ImportPositions(File));
  // The two imported positions become the starts of slides 1 and 2. The last slide keeps its 1000
  // and ends at 5000.
  EXPECT_EQ(Starts(), "0 1500 4000 5000 ");
  EXPECT_FALSE(P->Slides->ImportPositions(Tmp.Path() + u"/missing.kiv"));
}

TEST_F(SlidesTest, DeletingSlidesDeletesTheirLinkedAudio) {
  MakeSlides({1000, 1000, 1000});
  TSlides* L = P->Slides;
  // A soundtrack item linked to slide 2 and a sound comment on slide 3.
  {
    // Adopt takes over the reference that GetTrackList returns. The changes are written back to
    // the slides by AssignTrackList.
    TRef<TTrackListAuto> T = TRef<TTrackListAuto>::Adopt(L->GetTrackList());
    T->AddTrack(0);
    TTrackFile F;
    F.FileName = u"/m/song.mp3";
    F.Duration = 5000;
    F.Volume = 100;
    T->AddLinkedFile(0, 1, F, true, true);
    L->AssignTrackList(T.Get());
  }
  EXPECT_FALSE(L->GetItem(1)->GetLinkedAudio().empty());
  // The result says whether a new comment was added, so replacing the file below returns false.
  EXPECT_TRUE(L->SetSlideSoundComment(2, u"/m/voice.wav", 800, true, true));
  String File;
  int32_t Duration = 0;
  ASSERT_TRUE(L->GetSlideSoundComment(2, File, Duration));
  EXPECT_EQ(File, u"/m/voice.wav");
  EXPECT_EQ(Duration, 800);
  EXPECT_EQ(L->GetItem(2)->GetString(u":virt:audiofn:"), u"/m/voice.wav");
  // Replacing keeps the item, deleting removes it.
  EXPECT_FALSE(L->SetSlideSoundComment(2, u"/m/voice2.wav", 900, false, true));
  ASSERT_TRUE(L->GetSlideSoundComment(2, File, Duration));
  EXPECT_EQ(File, u"/m/voice2.wav");
  // Writing an empty name through the virtual key deletes the comment and clears the slide's link.
  L->GetItem(2)->SetString(u":virt:audiofn:", u"");
  EXPECT_FALSE(L->GetSlideSoundComment(2, File, Duration));
  EXPECT_EQ(L->GetItem(2)->GetLinkedAudio(), u"");

  L->SelectAll(false);
  L->GetItem(1)->SetSelected(true);
  EXPECT_TRUE(L->DeleteSelected(false, true));
  EXPECT_EQ(L->GetCount(), 2);
  // Fetched again after the deletion, since the list used above shows the earlier state.
  TRef<TTrackListAuto> After = TRef<TTrackListAuto>::Adopt(L->GetTrackList());
  int32_t Items = 0;
  for (int32_t T = 0; T < After->GetCount(); ++T) Items += After->GetTrack(T)->Count;
  EXPECT_EQ(Items, 0);
  EXPECT_EQ(L->GetItemIndex(), 0);
  EXPECT_TRUE(L->GetItem(0)->Selected);
  EXPECT_FALSE(L->DeleteSelected(false, true) && L->GetCount() != 1);
}

TEST_F(SlidesTest, LinkedAudioFollowsCopiedSlidesAndCanBeUnlinked) {
  MakeSlides({1000, 1000, 1000, 1000});
  TSlides* L = P->Slides;
  TRef<TTrackListAuto> Source = TRef<TTrackListAuto>::Adopt(L->GetTrackList());
  Source->AddTrack(0);
  Source->AddTrack(1);
  TTrackFile F;
  F.FileName = u"/m/a.mp3";
  F.Duration = 500;
  F.Volume = 100;
  Source->AddLinkedFile(1, 0, F, true, true);
  // Slide 0 was copied to slide 2: its item follows on the same track.
  L->GetItem(2)->SetSelected(true);
  // Source is never assigned to the project; it only describes where the audio of the copied
  // slides was. {0} names the slide copied from, and the selected slide 2 receives the item.
  EXPECT_TRUE(L->AssignLinkedAudioFromPreviousSelected(Source.Get(), {0}, 1, false));
  EXPECT_FALSE(L->GetItem(2)->GetLinkedAudio().empty());
  TRef<TTrackListAuto> Now = TRef<TTrackListAuto>::Adopt(L->GetTrackList());
  ASSERT_EQ(Now->GetCount(), 2);
  ASSERT_EQ(Now->GetTrack(1)->Count, 1);
  EXPECT_EQ((*Now->GetTrack(1))[0].LinkIndex, 2);
  // Slide 2 starts at 2000, and the item has no pause or overlap.
  EXPECT_EQ((*Now->GetTrack(1))[0].Position, 2000);
  EXPECT_EQ((*Now->GetTrack(1))[0].FileName, u"/m/a.mp3");
  // Unlinking keeps the item on the time line and clears the link.
  SlidesRecordingUndo* U = Record();
  EXPECT_TRUE(L->UnlinkSelected());
  EXPECT_EQ(L->GetItem(2)->GetLinkedAudio(), u"");
  EXPECT_NE(U->Log.find("slide 2;"), std::string::npos);
  EXPECT_TRUE(U->ProjectChanged);
  Now = TRef<TTrackListAuto>::Adopt(L->GetTrackList());
  ASSERT_EQ(Now->GetTrack(1)->Count, 1);
  EXPECT_EQ((*Now->GetTrack(1))[0].LinkIndex, -1);
  EXPECT_EQ((*Now->GetTrack(1))[0].Position, 2000);
  // No selected slide has a link any more, so there is nothing to do.
  EXPECT_FALSE(L->UnlinkSelected());
}

}  // namespace
