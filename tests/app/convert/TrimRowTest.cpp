// The trim row on a recording device: the coupled trim times and the
// picture's time label as tables, the trim control's clamping, and the
// controller driven by mouse events through the device: a dragged start
// handle writes the three time rows once per step (told to the panel after
// its updates are held off), the picture shows while the drag lasts, and
// the property's children and missing edits are taken as they come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../base/FakeApplication.h"
#include "ControlTestBench.h"
#include "app/convert/FrameTracker.h"
#include "app/convert/FrameTrimControl.h"
#include "app/convert/TrimHelper.h"
#include "app/convert/TrimTimes.h"
#include "app/convert/TrimVideoFrame.h"
#include "app/presets/VideoPreset.h"
#include "toolkit/controls/FrameSegmentEditor.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/options/FrameTimeEdit.h"

namespace {

using toolkittest::TControlBench;

// One row of the coupling table. Before already holds the new value in the field named by Edited,
// while the other two fields are still the old ones and need not add up: {2000, 4000, 5000} is a
// start of 2000 and an end of 5000 whose length was just changed from 3000 to 4000.
struct CoupleCase {
  // Becomes part of the gtest test name, so it has to be unique within the table and made of
  // letters, digits and underscores.
  const char* Name;
  TTrimTimes Before;
  TTrimTimeField Edited;
  // The file's length in milliseconds; -1 stands for an unknown length and lifts the upper limit.
  int64_t Total;
  TTrimTimes After;
};

class CoupledTrimTimes : public testing::TestWithParam<CoupleCase> {};

TEST_P(CoupledTrimTimes, KeepStartPlusLengthEqualToEnd) {
  const CoupleCase& C = GetParam();
  TTrimTimes T = C.Before;
  CoupleTrimTimes(T, C.Edited, C.Total);
  EXPECT_EQ(T.Start, C.After.Start);
  EXPECT_EQ(T.Length, C.After.Length);
  EXPECT_EQ(T.End, C.After.End);
  // Checked apart from the table, so a row whose expected values do not add up fails as well.
  EXPECT_EQ(T.Start + T.Length, T.End);
}

// An edited length moves the end first; once the end reaches the total, the start gives way (10000
// - 9000 = 1000), and a length of 12000 is itself cut to 10000. A start or end moved past its
// partner pushes that partner to leave 100 ms, so 6000 gives 6100 and 1500 gives 1400. Near a
// limit less remains: a start of 9950 leaves 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoupledTrimTimes,
    testing::Values(
        // Start 2000, end 5000 of 10000 ms.
        CoupleCase{"LengthMovesTheEnd", {2000, 4000, 5000}, ttfLength, 10000, {2000, 4000, 6000}},
        CoupleCase{"LengthPastTheTotalMovesTheStart", {2000, 9000, 5000}, ttfLength, 10000, {1000, 9000, 10000}},
        CoupleCase{"LengthLongerThanTheTotalStopsAtZero", {2000, 12000, 5000}, ttfLength, 10000, {0, 10000, 10000}},
        CoupleCase{"StartBeforeTheEndSetsTheLength", {1000, 3000, 5000}, ttfStart, 10000, {1000, 4000, 5000}},
        CoupleCase{"StartPastTheEndPushesIt", {6000, 3000, 5000}, ttfStart, 10000, {6000, 100, 6100}},
        CoupleCase{"PushedEndStopsAtTheTotal", {9950, 3000, 5000}, ttfStart, 10000, {9950, 50, 10000}},
        CoupleCase{"EndAfterTheStartSetsTheLength", {2000, 3000, 7000}, ttfEnd, 10000, {2000, 5000, 7000}},
        CoupleCase{"EndBeforeTheStartPushesIt", {2000, 3000, 1500}, ttfEnd, 10000, {1400, 100, 1500}},
        CoupleCase{"PushedStartStopsAtZero", {2000, 3000, 50}, ttfEnd, 10000, {0, 50, 50}},
        CoupleCase{"UnknownTotalSetsNoLimit", {2000, 30000, 5000}, ttfLength, -1, {2000, 30000, 32000}}),
    [](const testing::TestParamInfo<CoupleCase>& I) { return std::string(I.param.Name); });

// The last part is the plain count of milliseconds, not a padded fraction: 65005 is 1 minute, 5
// seconds and 5 ms, written "1:05:5". Minutes and seconds are padded to two digits only behind a
// larger unit, hours appear from 3600000 on, and a negative time reads as zero.
TEST(TrimFrameTimeText, WritesTheMillisecondsAfterTheSeconds) {
  const struct {
    int32_t Ms;
    const char16_t* Text;
  } Cases[] = {{65005, u"1:05:5"},        {3723004, u"1:02:03:4"}, {250, u"0:250"},
               {9000, u"9:0"},            {3600000, u"1:00:00:0"}, {600000, u"10:00:0"},
               {-5, u"0:0"}};
  for (const auto& C : Cases) EXPECT_EQ(TrimFrameTimeText(C.Ms), String(C.Text)) << C.Ms;
}

class TrimControlFixture : public testing::Test {
protected:
  TControlBench Bench;
  TFrameControl* Host = nullptr;
  TFrameTrimControl* Trim = nullptr;
  void SetUp() override {
    Host = new TFrameControl(Bench.Root->AddFrame());
    // 500 wide but only 12 high, less than the 25 the trim control asks for, so the tests can tell
    // the width taken from the host from the height the control sets itself.
    Host->SetBoundsRect({10, 300, 510, 312});
    Trim = new TFrameTrimControl(Host);
  }
};

TEST_F(TrimControlFixture, FollowsItsHostAndKeepsItsTimesWithinTheTotal) {
  EXPECT_EQ(Trim->Width, 500);
  EXPECT_EQ(Trim->GetRequiredHeight(500), 25);
  EXPECT_EQ(Trim->Editor->Height, 25);
  EXPECT_FALSE(Trim->Editor->AcceptWheel);
  // Only the host is resized; the trim control and the segment editor inside it have to follow
  // without a call of their own.
  Host->SetSize(420, 30);
  EXPECT_EQ(Trim->Width, 420);
  EXPECT_EQ(Trim->Editor->Width, 420);

  // The total comes first because start and duration are both clamped against it.
  Trim->SetTotalTime(10000);
  Trim->SetStartTime(2000);
  Trim->SetDuration(5000);
  EXPECT_EQ(Trim->GetStartTime(), 2000);
  EXPECT_EQ(Trim->GetDuration(), 5000);
  // A duration past the total is cut at it.
  Trim->SetDuration(20000);
  // 10000 - 2000, what is left behind the start.
  EXPECT_EQ(Trim->GetDuration(), 8000);
  // A start past the total stops at it; the end then is the total.
  Trim->SetStartTime(30000);
  EXPECT_EQ(Trim->GetStartTime(), 10000);
  EXPECT_EQ(Trim->GetDuration(), 0);
  // A shorter total pulls both in.
  Trim->SetStartTime(0);
  // The start had to go back to 0 before this: at a start of 10000 every duration would be cut to
  // 0.
  Trim->SetDuration(9000);
  Trim->SetTotalTime(4000);
  EXPECT_EQ(Trim->GetTotalTime(), 4000);
  EXPECT_EQ(Trim->GetStartTime(), 0);
  EXPECT_EQ(Trim->GetDuration(), 4000);
}

// What the panel does with the rows: counts its update brackets and notes
// the change events it hears while not updating.
class TFakeTrimPanel : public TEventHandler, public TTrimRowOwner {
public:
  // Depth of open brackets, back at 0 when each BeginUpdate has met its EndUpdate. Brackets only
  // counts upwards, so a test can still see that brackets took place after they are closed.
  int32_t Updating = 0;
  int32_t Brackets = 0;
  std::vector<std::string> Heard;
  void BeginUpdate() override {
    ++Updating;
    ++Brackets;
  }
  void EndUpdate() override { --Updating; }
  void EventProc(TRefObject* Sender, int32_t ID, TRefObject*) override {
    // A change sent inside a bracket is dropped, so a name in Heard proves that the event came
    // while no bracket was open.
    if (ID != CTRL_EVENT_CHANGE || Updating > 0) return;
    // The cast is unchecked: the panel may be registered only with senders that are frame
    // controls, here the three time edits. Copying the name char by char holds for plain ASCII
    // names such as "start".
    const String N = static_cast<TFrameControl*>(Sender)->GetName();
    Heard.push_back(std::string(N.begin(), N.end()));
  }
};

// A property with optional "StartTime" and "Duration" children.
class TTrimTestProp : public TJXPropItem {
public:
  TTrimTestProp(TJXPropItem* AParent, const char* AID) : TJXPropItem(AParent, nullptr), FID(AID) {}
  // Answers "guid" only, which is how a child is told from its siblings; any other parameter reads
  // as empty.
  TByteString PropParam(const String& Name) override {
    if (Name == u"guid") return Data2ByteString(FID);
    return TByteString();
  }
  // Hands the child back so that a test can change its Value later and have the helper read it
  // again.
  TTrimTestProp* AddChild(const char* AID, const char* AValue) {
    auto* C = new TTrimTestProp(this, AID);
    C->Value = Data2ByteString(std::string_view(AValue));
    Items.push_back(C);
    return C;
  }

private:
  std::string FID;
};

class TrimHelperFixture : public testing::Test {
protected:
  // Members are built in the order they stand, so the fake application exists before the bench and
  // the controls made on it.
  TFakeApp* App = new TFakeApp;
  TControlBench Bench;
  TFrameControl* Host = nullptr;
  TFrameTimeEdit* Edits[3] = {};
  TFakeTrimPanel* Panel = new TFakeTrimPanel;
  TTrimHelper* Helper = nullptr;

  void SetUp() override {
    const char16_t* Names[3] = {u"start", u"length", u"end"};
    for (int I = 0; I < 3; ++I) {
      Edits[I] = AllocFrameTimeEdit(Bench.Root->AddFrame(), Names[I]);
      Edits[I]->SetBoundsRect({10, 20 + 30 * I, 130, 44 + 30 * I});
      // Lets the panel hear each row's change, whoever causes it.
      Edits[I]->GetEvents()->Add(CTRL_EVENT_CHANGE, Panel);
    }
    Host = new TFrameControl(Bench.Root->AddFrame());
    Host->SetBoundsRect({10, 300, 510, 310});
  }
  void TearDown() override {
    // The helper goes first, since it was built on the panel and the edits. A test that has
    // disposed of it already must leave Helper null.
    TRefObject::Free(Helper);
    Panel->Free();
    App->Deliver();
    App->Free();
  }
  // Left out of SetUp so that each test picks its property and times. Call it once per test,
  // before Editor(): a second call would drop the first helper without freeing it.
  void Make(TJXPropItem* Prop, int32_t Start, int32_t Length, int32_t Total) {
    Helper = new TTrimHelper(Panel, Host, Prop, Edits[0], Edits[1], Edits[2], Start, Length, Total);
  }
  TFrameSegmentEditor* Editor() { return Helper->TrimControl->Editor; }
  // Root coordinates of a point of the segment editor.
  TPoint EditorPoint(int32_t X, int32_t Y) { return Editor()->ClientToAbsolute(X, Y); }
  // Start, length, end, read from the edits and not from the trim control. All three edits must
  // still exist.
  std::vector<int64_t> Rows() { return {Edits[0]->GetMsTime(), Edits[1]->GetMsTime(), Edits[2]->GetMsTime()}; }
};

TEST_F(TrimHelperFixture, MakesTheTrimControlGrowsTheHostAndTakesTheTimes) {
  Make(nullptr, 2000, 3000, 10000);
  ASSERT_NE(Helper->TrimControl, nullptr);
  EXPECT_EQ(Helper->TrimControl->Parent, Host);
  // Grown from the 10 pixels of SetUp to the height the trim control needs.
  EXPECT_EQ(Host->Height, 25);
  EXPECT_FALSE(Helper->TrimControl->AcceptWheel);
  EXPECT_EQ(Helper->TrimControl->GetTotalTime(), 10000);
  EXPECT_EQ(Helper->TrimControl->GetStartTime(), 2000);
  EXPECT_EQ(Helper->TrimControl->GetDuration(), 3000);
  // Start and length beyond the total are pulled in, in order.
  Helper->UpdateTimes(8000, 5000, 10000);
  EXPECT_EQ(Helper->TrimControl->GetStartTime(), 8000);
  // The start of 8000 is taken first and leaves 2000 of the 5000 asked for.
  EXPECT_EQ(Helper->TrimControl->GetDuration(), 2000);
  Helper->SetTotalTime(6000);
  // The shorter total pulls the start from 8000 to 6000, which leaves no duration.
  EXPECT_EQ(Helper->TrimControl->GetStartTime(), 6000);
  EXPECT_EQ(Helper->TrimControl->GetDuration(), 0);
  EXPECT_EQ(FindTrimHelper(Host), nullptr);
  // Brackets nest: after two begins and one end the helper still counts as updating. The third
  // EndUpdate below has no partner and must do no harm.
  Helper->BeginUpdate();
  Helper->BeginUpdate();
  Helper->EndUpdate();
  EXPECT_TRUE(Helper->IsUpdating());
  Helper->EndUpdate();
  Helper->EndUpdate();
  EXPECT_FALSE(Helper->IsUpdating());
}

TEST_F(TrimHelperFixture, ThePropertysChildrenGiveStartAndDurationUntilTheTimesWin) {
  TRef<TTrimTestProp> Prop = TRef<TTrimTestProp>::Adopt(new TTrimTestProp(nullptr, "trim"));
  Prop->AddChild("StartTime", "1500");
  TTrimTestProp* Duration = Prop->AddChild("Duration", "");
  Make(nullptr, 0, 10000, 10000);
  Helper->SetPropItem(Prop.Get());
  EXPECT_EQ(Helper->Prop, Prop.Get());
  EXPECT_EQ(Helper->TrimControl->GetStartTime(), 1500);
  // An empty "Duration" leaves the duration alone.
  EXPECT_EQ(Helper->TrimControl->GetDuration(), 8500);
  Duration->Value = Data2ByteString("2500");
  // The changed value is read when the property is set again, even though it is the same object.
  Helper->SetPropItem(Prop.Get());
  EXPECT_EQ(Helper->TrimControl->GetDuration(), 2500);
}

TEST_F(TrimHelperFixture, DraggingTheStartHandleWritesTheRowsAndShowsThePictureUntilTheEnd) {
  Make(nullptr, 0, 10000, 10000);
  // A path with no file behind it: the picture object is still made, but has no size.
  Helper->SetFilename(u"/nonexistent/clip.mp4");
  const TRect R = Editor()->GetRect(TFrameSegmentEditor::PartStart);
  const TPoint Press = EditorPoint(R.Left, (R.Top + R.Bottom) / 2);
  Bench.Mouse(mMove, Press.X, Press.Y);
  Bench.Mouse(mDown, Press.X, Press.Y, MOUSE_LEFT);
  std::vector<std::vector<std::string>> Steps;
  // Heard is emptied before each move and copied after it, so every step is judged alone: one
  // event per row, in the order start, length, end.
  for (int32_t T : {500, 1000, 1500, 2000}) {
    const TPoint P = EditorPoint(Editor()->GetX(T), (R.Top + R.Bottom) / 2);
    Panel->Heard.clear();
    Bench.Mouse(mMove, P.X, P.Y);
    Steps.push_back(Panel->Heard);
    // The rows follow the bar at every step.
    const int32_t A = Helper->TrimControl->GetStartTime();
    // About 500 pixels stand for 10000 ms, some 20 ms each, so the start lands near T rather than
    // on it. The rows are therefore compared with A, the time the bar really took.
    EXPECT_NEAR(A, T, 25);
    EXPECT_EQ(Rows(), (std::vector<int64_t>{A, 10000 - A, 10000}));
    ASSERT_NE(Helper->FramePicture, nullptr);
  }
  for (const auto& S : Steps) EXPECT_EQ(S, (std::vector<std::string>{"start", "length", "end"}));
  EXPECT_EQ(Panel->Updating, 0);
  // At least one bracket for each of the four moves.
  EXPECT_GE(Panel->Brackets, 4);
  EXPECT_FALSE(Helper->IsUpdating());
  // A file that probes to no picture gives the picture no size.
  EXPECT_EQ(Helper->FramePicture->Width, 0);
  const TPoint Last = EditorPoint(Editor()->GetX(2000), (R.Top + R.Bottom) / 2);
  Bench.Mouse(mUp, Last.X, Last.Y, MOUSE_LEFT);
  EXPECT_EQ(Helper->FramePicture, nullptr);
  EXPECT_EQ(Helper->LastFrame, -1);
  // A step that changes nothing tells nobody.
  Panel->Heard.clear();
  // Raised directly, without the mouse, while the rows already hold the control's times.
  Helper->TrimControl->PerformEvent(TRIM_EVENT_DRAG, nullptr);
  EXPECT_TRUE(Panel->Heard.empty());
  Helper->TrimControl->PerformEvent(TRIM_EVENT_DRAG_END, nullptr);
}

TEST_F(TrimHelperFixture, DestroyedEditsAreLeftOutAndDisposalTellsThePanel) {
  Make(nullptr, 1000, 2000, 10000);
  Edits[1]->Free();
  Edits[1] = nullptr;
  // Freeing the edit clears the helper's own pointer to it; without that the drag below would
  // write to a dead object.
  EXPECT_EQ(Helper->LengthEdit, nullptr);
  Helper->TrimControl->SetStartTime(2500);
  Helper->TrimControl->PerformEvent(TRIM_EVENT_DRAG, nullptr);
  EXPECT_EQ(Edits[0]->GetMsTime(), 2500);
  // Moving the start keeps the end at 1000 + 2000 instead of carrying it along to 4500.
  EXPECT_EQ(Edits[2]->GetMsTime(), 3000);
  EXPECT_EQ(Panel->Heard, (std::vector<std::string>{"start", "end"}));
  Helper->TrimControl->PerformEvent(TRIM_EVENT_DRAG_END, nullptr);
  // Two files: the trim row and its time rows are disabled.
  Helper->SetEnabled(false);
  EXPECT_FALSE(Helper->TrimControl->GetEnabled());
  EXPECT_FALSE(Helper->GetEnabled());
  Helper->SetEnabled(true);
  EXPECT_TRUE(Helper->GetEnabled());
  struct TDestroyNote : TRefObject {
    int Calls = 0;
    void Note(TRefObject*) { ++Calls; }
  };
  TRef<TDestroyNote> Note = TRef<TDestroyNote>::Adopt(new TDestroyNote);
  Helper->OnDestroy = MakeMethod<&TDestroyNote::Note>(Note.Get());
  // The exchange clears the member before the helper is freed, so TearDown does not free it a
  // second time.
  TRefObject::Free(std::exchange(Helper, nullptr));
  EXPECT_EQ(Note->Calls, 1);
}

TEST(FrameTracker, ShowsByModeAndFollowsTheMouseWithinItsParent) {
  TControlBench Bench;
  auto* T = new TFrameTracker(Bench.Root->AddFrame());
  T->SetBoundsRect({100, 100, 110, 110});
  T->SetMode(tmHidden);
  EXPECT_FALSE(T->GetVisible());
  T->SetMode(tmLeft);
  EXPECT_TRUE(T->GetVisible());
  Bench.Mouse(mMove, 105, 105);
  Bench.Mouse(mDown, 105, 105, MOUSE_LEFT);
  Bench.Mouse(mMove, 135, 140);
  // The press was 5 pixels inside the tracker, and that offset is kept: 135 - 5 = 130. Y stays at
  // 100 although the pointer moved down to 140, as the tracker slides sideways only.
  EXPECT_EQ(T->GetOrigin().X, 130);
  EXPECT_EQ(T->GetOrigin().Y, 100);
  Bench.Mouse(mMove, 2000, 140);
  // Following the pointer would give 1995; the tracker stops at the limit set by its parent.
  EXPECT_EQ(T->GetOrigin().X, 810);
  Bench.Mouse(mUp, 2000, 140, MOUSE_LEFT);
  EXPECT_FALSE(T->Dragging);
}

}  // namespace
