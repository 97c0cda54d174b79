// The overlay's dialogs: opening, closing and their fades on a clock of the
// test's own, pausing dialogs, and mouse points mapped into a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slideshow/engine/KivDialog.h"
#include "slideshow/engine/ThirdSlide.h"

namespace {

// Milliseconds on the fade clock. The fixture's tests share it and nothing resets it between them,
// so they only add to it and depend on differences, not on the starting 5000.
uint32_t DialogFakeNow = 5000;
uint32_t DialogFakeTick() { return DialogFakeNow; }

TKivDialog* NewTestDialog(const std::u16string& Name, bool Pause = false, float W = 400, float H = 300) {
  auto* D = new TKivDialog(nullptr, 0, nullptr);
  D->Name = Name;
  D->DialogPause = Pause;
  D->Width = W;
  D->Height = H;
  return D;
}

class ThirdSlideDialogs : public testing::Test {
protected:
  void SetUp() override {
    S->GetTick = &DialogFakeTick;
    S->ScreenSize = {800, 600};
  }
  // Marks every dialog drawn (their fade may start), as DrawTo does.
  void MarkShown() {
    for (TKivDialog* D : S->Dialogs) D->Shown = true;
  }
  TRef<TThirdSlide> S = MakeRef<TThirdSlide>();
};

TEST(ThirdSlideFade, Progress) {
  // The result is a percentage of the way from Start to End, held at 0 before Start and at 100
  // after End. A fade of no length (7, 7, 7) counts as finished. The last case crosses the wrap of
  // the 32-bit tick: Start lies 100 ticks before zero and End 100 after, so Now = 0 is halfway and
  // gives 50.
  const struct {
    uint32_t Now, Start, End;
    float P;
  } Cases[] = {{100, 100, 300, 0},   {150, 100, 300, 25},  {300, 100, 300, 100}, {900, 100, 300, 100},
               {50, 100, 300, 0},    {7, 7, 7, 100},       {0, 0xFFFFFF9Cu, 100, 50}};
  for (const auto& C : Cases) EXPECT_FLOAT_EQ(FadeProgress(C.Now, C.Start, C.End), C.P) << C.Now;
}

TEST_F(ThirdSlideDialogs, OpeningFadesInOver200Ms) {
  S->AddDialog(NewTestDialog(u"help"));
  ASSERT_EQ(S->Dialogs.size(), 1u);
  EXPECT_EQ(S->DialogIndex, 0);
  EXPECT_TRUE(S->GetModified());
  TKivDialog* D = S->Dialogs[0];
  S->Timer(0);
  EXPECT_FLOAT_EQ(D->Opacity, 0) << "no fade before the dialog was drawn";
  MarkShown();
  const struct {
    uint32_t Step;
    float Opacity;
  } Steps[] = {{0, 0}, {50, 25}, {50, 50}, {100, 100}, {500, 100}};
  // The step of 0 starts the fade on the first tick after drawing. The next steps reach 50, 100
  // and 200 of 200 ms, hence 25, 50 and 100. Changed is cleared before each tick, so the check
  // after the loop sees only the last one, where 100 stays 100.
  for (const auto& St : Steps) {
    DialogFakeNow += St.Step;
    S->Changed = false;
    S->Timer(0);
    EXPECT_FLOAT_EQ(D->Opacity, St.Opacity);
    EXPECT_FLOAT_EQ(D->SlideOpacity(), St.Opacity);
  }
  EXPECT_FALSE(S->GetModified()) << "an unchanged opacity marks nothing";
}

TEST_F(ThirdSlideDialogs, ClosingFadesOutThenRemoves) {
  S->AddDialog(NewTestDialog(u"a"));
  MarkShown();
  S->Timer(0);
  DialogFakeNow += 300;
  S->Timer(0);
  S->DeleteDialog(7);  // out of range: the top one
  EXPECT_TRUE(S->DialogClosing);
  S->AddDialog(NewTestDialog(u"b"));
  EXPECT_EQ(S->Dialogs.size(), 1u) << "a dialog added while one closes is dropped";
  // No time has passed since DeleteDialog, so the opacity is still 100. After 150 of 200 ms 25 is
  // left, and the last 50 ms remove the dialog.
  S->Timer(0);
  EXPECT_FLOAT_EQ(S->Dialogs[0]->Opacity, 100);
  DialogFakeNow += 150;
  S->Timer(0);
  EXPECT_FLOAT_EQ(S->Dialogs[0]->Opacity, 25);
  DialogFakeNow += 50;
  S->Timer(0);
  EXPECT_TRUE(S->Dialogs.empty()) << "faded out: removed";
  EXPECT_FALSE(S->DialogClosing);
  EXPECT_TRUE(S->GetModified());
}

TEST_F(ThirdSlideDialogs, OpeningAnOpenDialogClosesIt) {
  S->AddDialog(NewTestDialog(u"x"));
  S->AddDialog(NewTestDialog(u"help"));
  // A second "x" is not added: its name matches the open dialog at index 0, which starts closing.
  // It stays in the list while it fades, so the size remains 2.
  S->AddDialog(NewTestDialog(u"x"));
  ASSERT_EQ(S->Dialogs.size(), 2u);
  EXPECT_TRUE(S->DialogClosing);
  EXPECT_EQ(S->DialogIndex, 0);
  int32_t Index = -1;
  EXPECT_EQ(S->FindDialog(u"help", Index), S->Dialogs[1]);
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(S->FindDialog(u"none", Index), nullptr);
  EXPECT_EQ(Index, -1);
}

TEST_F(ThirdSlideDialogs, PausingDialogsAndClosingAllModal) {
  S->AddDialog(NewTestDialog(u"m1", true));
  S->AddDialog(NewTestDialog(u"info", false));
  S->AddDialog(NewTestDialog(u"m2", true));
  S->AddDialog(NewTestDialog(u"note", false));
  EXPECT_TRUE(S->GetPaused());
  // Removing m1 at once shifts the rest down, so m2 moves from index 2 to 1 and DialogIndex has to
  // follow it.
  S->CloseAllModalDialogs();
  ASSERT_EQ(S->Dialogs.size(), 3u) << "the lower pausing dialog goes at once";
  EXPECT_EQ(S->Dialogs[0]->Name, u"info");
  EXPECT_EQ(S->Dialogs[1]->Name, u"m2");
  EXPECT_EQ(S->DialogIndex, 1) << "the topmost pausing dialog fades out";
  EXPECT_TRUE(S->DialogClosing);
  MarkShown();
  // The ticks fall at 0, 100 and 200 ms, and the third one ends the fade and removes m2.
  for (int I = 0; I < 3; ++I) {
    S->Timer(0);
    DialogFakeNow += 100;
  }
  ASSERT_EQ(S->Dialogs.size(), 2u);
  EXPECT_FALSE(S->GetPaused());
  EXPECT_EQ(S->GetLastDialog()->Name, u"note");
}

TEST_F(ThirdSlideDialogs, MouseOutsideDialogsLeavesNoAction) {
  S->AddDialog(NewTestDialog(u"d", false, 400, 300));
  // All three outputs start with values other than the expected ones, so the checks prove that
  // MouseProc resets them. The pointer value 1 is only compared, not followed.
  TKivActionInfo A = ActionInfo(tpa_Next, 1, u"x");
  TKivObject* Hit = reinterpret_cast<TKivObject*>(1);
  bool Handled = true;
  S->MouseProc(0, 10, 10, 1, mDown, A, Hit, Handled);
  EXPECT_EQ(A, DEFACTION);
  EXPECT_EQ(Hit, nullptr);
  EXPECT_FALSE(Handled);
  EXPECT_EQ(S->GetNavPanelStatus(), nps_Hiden);
  TKivObject* Obj = reinterpret_cast<TKivObject*>(1);
  EXPECT_EQ(S->GetDialogAction(5, 5, Obj), DEFACTION);
  EXPECT_EQ(Obj, nullptr);
}

}  // namespace
