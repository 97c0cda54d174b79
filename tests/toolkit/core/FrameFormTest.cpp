// The frame form without a window: a headless controller and a surface over
// a recording drawer, so the guarded entries, the settle step, the pulse on
// a fake clock and the key and mouse routing can be checked exactly.
#include "toolkit/core/FrameForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StyledTestControls.h"
#include "base/Application.h"
#include "base/Timers.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/HeadlessFormController.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/ToolkitClock.h"

namespace {

using toolkittest::TStyledTestBox;
using toolkittest::TStyledTestRoot;

class TRecordingDrawer : public TDevDrawer {
public:
  std::vector<TRect> Presented;
  std::vector<TRect> Fills;
  int32_t Images = 0;
  void FillRect(const TRect& R, const TFColorA&) override { Fills.push_back(R); }
  void DrawImage(TImage*, const TRect&, const TDrawTransform&) override { ++Images; }
  bool Present(TRefreshParams* P) override {
    Presented.push_back(P->Rect);
    return true;
  }
};

uint32_t GFormNow = 0;
uint32_t FormTestClock() { return GFormNow; }

struct FrameFormFixture : testing::Test {
  TDrawFrameForm* Form = nullptr;
  TRecordingDrawer* Drawer = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TStyledTestRoot* Root = nullptr;
  TStyledTestBox* A = nullptr;
  TStyledTestBox* B = nullptr;
  std::vector<std::string> Log;

  void SetUp() override {
    // The pulse timer posts to the application; the mouse watch's timer
    // multiplexer is made and freed within each test.
    TRefObject::Free(App);
    CreateQzApplication();
    FinalizeTimers();
    GFormNow = 50000;
    TOOLKITCLOCK = &FormTestClock;
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.0, 1.0);
    Form = new TDrawFrameForm(ddm_Software, &AllocHeadlessFormController);
    Drawer = new TRecordingDrawer;
    Form->SetSurface(new TDevDrawSurface(Drawer));
    Root = new TStyledTestRoot(Form->Root);
    Root->Styles = Styles;
    Root->SetSize(300, 200);
    A = new TStyledTestBox(Root->AddFrame(), u"btn");
    A->SetName(u"a");
    A->SetBoundsRect({10, 10, 60, 40});
    A->Log = &Log;
    B = new TStyledTestBox(Root->AddFrame(), u"btn");
    B->SetName(u"b");
    B->SetBoundsRect({100, 10, 150, 40});
    B->Log = &Log;
    Form->SetBoundsRect({0, 0, 300, 200});
    Form->Show();
    Drawer->Presented.clear();
  }
  void TearDown() override {
    TOOLKITCLOCK = nullptr;
    TRefObject::Free(Root);
    TRefObject::Free(Form);
    Styles->Free();
    Store->Free();
    FinalizeTimers();
    TRefObject::Free(App);
  }
};

TEST(PulseIntervalTest, FollowsTheRefreshRateWithinItsLimits) {
  EXPECT_EQ(PulseIntervalForRate(0), 16u);
  EXPECT_EQ(PulseIntervalForRate(30), 16u);
  EXPECT_EQ(PulseIntervalForRate(60), 16u);
  EXPECT_EQ(PulseIntervalForRate(120), 8u);
  EXPECT_EQ(PulseIntervalForRate(1000), 1u);
  EXPECT_EQ(PulseIntervalForRate(2000), 1u);
}

TEST_F(FrameFormFixture, NestedEntriesSettleOnceAtTheOutermostLeave) {
  // Showing painted the whole window once.
  Form->EventEnter(1);
  A->StateName = u"x";
  A->UpdateState();
  Form->EventEnter(1);
  B->Refresh();
  Form->EventLeave();
  EXPECT_TRUE(Drawer->Presented.empty());
  Form->EventLeave();
  ASSERT_EQ(Drawer->Presented.size(), 1u);
  EXPECT_EQ(Drawer->Presented[0], Rect(10, 10, 150, 40));  // the bounding box of both boxes
  // Nothing marked: nothing presented.
  Form->EventEnter(1);
  Form->EventLeave();
  EXPECT_EQ(Drawer->Presented.size(), 1u);
}

TEST_F(FrameFormFixture, MouseEventsHoverAndCaptureThroughTheForm) {
  Form->Mouse({}, 20, 20, 0, mMove);
  EXPECT_EQ(A->StateName, u"hot");
  ASSERT_FALSE(Drawer->Presented.empty());
  EXPECT_EQ(Drawer->Presented.back(), Rect(10, 10, 60, 40));
  // A press inside, a move outside the window: still delivered.
  Form->Mouse({ssLeft}, 20, 20, 1, mDown);
  Form->Mouse({ssLeft}, 400, -20, 0, mMove);
  Form->Mouse({}, 400, -20, 1, mUp);
  EXPECT_EQ(Log, (std::vector<std::string>{"a:move 10,10", "a:down 10,10", "a:move 390,-30", "a:up 390,-30"}));
  EXPECT_EQ(A->Clicks, 0);
  // Outside without a press: nothing reaches the tree.
  Log.clear();
  Form->Mouse({}, 400, 20, 0, mMove);
  EXPECT_TRUE(Log.empty());
  // Disabled input is ignored.
  Form->InputDisabled = true;
  Form->Mouse({}, 110, 20, 0, mMove);
  EXPECT_TRUE(Log.empty());
}

TEST_F(FrameFormFixture, KeysAreOnlyConsumedThroughOnKeyboardAndModifiersReachTheMouseRecord) {
  uint16_t K = 65;
  Form->KeyPress({}, K, kDown);
  EXPECT_EQ(K, 65);  // no OnKeyboard: not consumed
  Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(Root);
  A->SetFocus();
  K = 32;
  Form->KeyPress({}, K, kPress);
  EXPECT_EQ(K, 0);
  EXPECT_EQ(A->Clicks, 1);
  K = 16;
  Form->KeyPress({ssShift}, K, kDown);
  EXPECT_TRUE(Form->Device->MouseData->Shift.Has(ssShift));
  K = 16;
  Form->KeyPress({}, K, kUp);
  EXPECT_FALSE(Form->Device->MouseData->Shift.Has(ssShift));
  Form->OnKeyboard = {};
}

class TPulseCounter : public TEventHandler {
public:
  int Pulses = 0;
  void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
    ++Pulses;
    if (Again) static_cast<TFrameControl*>(Sender)->PulseAnimate();
  }
  bool Again = true;
};

TEST_F(FrameFormFixture, TheTimerTickPulsesAtMostOncePerIntervalOnTheToolkitClock) {
  auto Counter = MakeRef<TPulseCounter>();
  A->GetEvents()->Add(2, Counter.Get());
  Form->EventEnter(1);
  A->PulseAnimate();
  Form->EventLeave();  // nothing marked: the pulse waits for the timer
  EXPECT_TRUE(Form->Device->Animating);
  EXPECT_TRUE(Form->PulseTimer->GetEnabled());
  const int Before = Counter->Pulses;
  Form->LastPulse = GFormNow;
  GFormNow += 5;  // 10 is not more than the 16 ms interval
  Form->OnPulseAniTimer(nullptr);
  EXPECT_EQ(Counter->Pulses, Before);
  GFormNow += 4;  // 18 is
  Form->OnPulseAniTimer(nullptr);
  EXPECT_EQ(Counter->Pulses, Before + 1);
  EXPECT_EQ(Form->LastPulse, GFormNow);
  // Nobody registers again: the timer stops after the next pulse.
  Counter->Again = false;
  GFormNow += 20;
  Form->OnPulseAniTimer(nullptr);
  EXPECT_FALSE(Form->Device->Animating);
  EXPECT_FALSE(Form->PulseTimer->GetEnabled());
}

TEST_F(FrameFormFixture, ExtraDrawCallbacksWidenTheRepaintOldestFirst) {
  struct TWiden : TRefObject {
    std::vector<int>* Order;
    int Id;
    void Run(TRect* R, bool* Widened) {
      Order->push_back(Id);
      if (Id == 1) {
        R->Right += 30;
        *Widened = true;
      }
    }
  };
  std::vector<int> Order;
  auto* First = new TExtraDrawCallback(Form);
  auto* Second = new TExtraDrawCallback(Form);
  auto W1 = MakeRef<TWiden>();
  W1->Order = &Order;
  W1->Id = 1;
  auto W2 = MakeRef<TWiden>();
  W2->Order = &Order;
  W2->Id = 2;
  First->OnDraw = MakeMethod<&TWiden::Run>(W1.Get());
  Second->OnDraw = MakeMethod<&TWiden::Run>(W2.Get());
  Form->EventEnter(1);
  A->Refresh();
  Form->EventLeave();
  EXPECT_EQ(Order, (std::vector<int>{1, 2}));
  EXPECT_EQ(Drawer->Presented.back(), Rect(10, 10, 90, 40));
  First->Free();
  EXPECT_EQ(Form->ExtraDraw, Second);
  EXPECT_EQ(Second->Next, nullptr);
  Second->Free();
}

}  // namespace
