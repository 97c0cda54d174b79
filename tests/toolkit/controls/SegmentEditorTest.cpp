// The trim segment editor: its time-to-pixel maps (also for a line without
// length and a row no wider than its handles), the clamping setters, drags
// of the handles, the marker and the whole segment through the device's
// mouse dispatch, and the composed buffer's rows against the artwork.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ControlTestHost.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/ops/BitmapResize.h"
#include "toolkit/controls/FrameSegmentEditor.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"

namespace {

struct TSegmentEditorProbe {
  std::vector<std::string> Calls;
  TRefObject* StartSender = nullptr;
  void Start(TRefObject* S) {
    StartSender = S;
    Calls.push_back("start");
  }
  void Change(TRefObject*) { Calls.push_back("change"); }
  void End(TRefObject*) { Calls.push_back("end"); }
};

// The buffer against the parts stretched onto the background in order (a
// disabled editor shows only the track).
bool MatchesStretchedParts(TFrameSegmentEditor* E) {
  const int32_t W = E->Buffer->Width, Ht = E->Buffer->Height;
  TSysBitmap* Ref = AllocSysBitmap(W, Ht, PF_BGR8);
  Ref->FillRect({0, 0, W, Ht}, E->Color);
  for (int32_t N : {3, 4, 0, 1, 2}) {
    if (N != 3 && !E->GetEnabled()) break;
    const TRect R = E->GetRect(N);
    if (R.Right > R.Left) Draw32To24Bilinear(Ref, E->Parts[N], R, {0, 0, E->Parts[N]->Width, E->Parts[N]->Height});
  }
  int32_t Same = 0;
  for (int32_t Y = 0; Y < Ht; ++Y) Same += std::memcmp(Ref->Pixels8(Y), E->Buffer->Pixels8(Y), size_t(W) * 3) == 0;
  Ref->Free();
  return Same == Ht;
}

struct SegmentEditorFixture : testing::Test {
  toolkittest::TControlTestHost H;
  TFrameSegmentEditor* E = nullptr;
  TSegmentEditorProbe Probe;
  void SetUp() override {
    E = AllocSegmentEditor(H.Root->AddFrame(), {200, 24}, u"trim");
    E->OnStartDrag = MakeMethod<&TSegmentEditorProbe::Start>(&Probe);
    E->OnChange = MakeMethod<&TSegmentEditorProbe::Change>(&Probe);
    E->OnEndDrag = MakeMethod<&TSegmentEditorProbe::End>(&Probe);
  }
  // A left drag from (X0, Y) to each x of Xs, then the release.
  void Drag(int32_t X0, int32_t Y, std::initializer_list<int32_t> Xs) {
    H.Mouse(X0, Y);
    H.Mouse(X0, Y, mDown, 1, {ssLeft});
    int32_t Last = X0;
    for (int32_t X : Xs) H.Mouse(Last = X, Y, mMove, 0, {ssLeft});
    H.Mouse(Last, Y, mUp, 1);
  }
  int32_t HandleY() const { return E->GetRect(TFrameSegmentEditor::PartStart).Top + 3; }
};

TEST_F(SegmentEditorFixture, ANewEditorAndItsPartsAtScaleOne) {
  EXPECT_EQ(E->Duration, 10000);
  EXPECT_EQ(E->StartTime, 1000);
  EXPECT_EQ(E->EndTime, 5000);
  EXPECT_EQ(E->Position, 0);
  EXPECT_EQ(E->DragPart, -1);
  EXPECT_EQ(E->Color, H.Styles->DefFone);
  const int32_t Sizes[5][2] = {{12, 7}, {8, 8}, {8, 8}, {9, 9}, {9, 9}};
  for (int32_t N = 0; N < 5; ++N) {
    EXPECT_EQ(E->Parts[N]->Width, Sizes[N][0]) << N;
    EXPECT_EQ(E->Parts[N]->Height, Sizes[N][1]) << N;
  }
  EXPECT_EQ(E->GetRect(3), (TRect{8, 7, 192, 16}));
  EXPECT_EQ(E->GetRect(1), (TRect{E->GetX(1000) - 8, 16, E->GetX(1000), 24}));
  EXPECT_EQ(E->GetRect(2), (TRect{E->GetX(5000), 16, E->GetX(5000) + 8, 24}));
  EXPECT_EQ(E->GetRect(0), (TRect{8 - 6, 0, 8 + 6, 7}));
}

TEST_F(SegmentEditorFixture, TimeAndPixelMaps) {
  EXPECT_EQ(E->GetX(2500), 54);
  EXPECT_EQ(E->GetX(0), 8);
  EXPECT_EQ(E->GetX(10000), 192);
  EXPECT_EQ(E->GetX(-100000), 0);  // negative results give 0
  EXPECT_EQ(E->GetTime(100), 5000);
  EXPECT_EQ(E->GetTime(8), 0);
  EXPECT_EQ(E->GetTime(3), 0);
  EXPECT_EQ(E->GetTime(192), 10000);
  EXPECT_EQ(E->GetTime(300), 15870);  // no upper clamp: the setters clamp
  // Ties go to the even neighbour: at duration 368 one unit is half a
  // pixel of the 184-wide span.
  E->SetDuration(368);
  EXPECT_EQ(E->GetX(1), 8 + 0);   // 8.5 -> 8
  EXPECT_EQ(E->GetX(3), 10);      // 9.5 -> 10
}

TEST_F(SegmentEditorFixture, ALineWithoutLengthOrRoomMapsToTheStart) {
  E->SetDuration(0);
  EXPECT_EQ(E->GetX(2500), 8);
  EXPECT_EQ(E->GetTime(100), 0);
  E->SetDuration(-50);
  EXPECT_EQ(E->GetX(10), 8);
  EXPECT_EQ(E->GetTime(150), 0);
  E->SetDuration(10000);
  E->SetSize(16, 24);  // exactly the two handles
  EXPECT_EQ(E->GetX(5000), 8);
  EXPECT_EQ(E->GetTime(12), 0);
  E->SetSize(10, 24);  // narrower still
  EXPECT_EQ(E->GetTime(9), 0);
  EXPECT_EQ(E->GetRect(3).Right, 2);
  // Painting such rows composes without fault.
  H.PaintAll();
  E->SetDuration(0);
  H.PaintAll();
  Drag(5, 20, {1, 9});
  EXPECT_GE(E->StartTime, 0);
}

struct TSegmentSetterCase {
  const char* What;
  int32_t Start, End, Value;
  char Which;  // 's' start, 'e' end, 'p' position
  int32_t WantStart, WantEnd, WantPos;
};

class SegmentEditorSetters : public testing::TestWithParam<TSegmentSetterCase> {};

TEST_P(SegmentEditorSetters, ClampToTheLineAndTheOtherEnd) {
  const auto& C = GetParam();
  toolkittest::TControlTestHost H;
  auto* E = AllocSegmentEditor(H.Root->AddFrame(), {200, 24}, u"s");
  E->SetParams(C.Start, C.End, 10000);
  if (C.Which == 's') E->SetStartTime(C.Value);
  if (C.Which == 'e') E->SetEndTime(C.Value);
  if (C.Which == 'p') E->SetPosition(C.Value);
  EXPECT_EQ(E->StartTime, C.WantStart) << C.What;
  EXPECT_EQ(E->EndTime, C.WantEnd) << C.What;
  EXPECT_EQ(E->Position, C.WantPos) << C.What;
}

INSTANTIATE_TEST_SUITE_P(Table, SegmentEditorSetters,
                         testing::Values(TSegmentSetterCase{"start past end", 1000, 5000, 6000, 's', 5000, 5000, 0},
                                         TSegmentSetterCase{"end before start", 1000, 5000, 500, 'e', 1000, 1000, 0},
                                         TSegmentSetterCase{"negative start", 1000, 5000, -5, 's', 0, 5000, 0},
                                         TSegmentSetterCase{"end past line", 1000, 5000, 20000, 'e', 1000, 10000, 0},
                                         TSegmentSetterCase{"position past line", 1000, 5000, 12000, 'p', 1000, 5000,
                                                            10000},
                                         TSegmentSetterCase{"negative position", 1000, 5000, -1, 'p', 1000, 5000, 0}));

TEST(SegmentEditorParams, NegativeTimesAndAShrunkLine) {
  toolkittest::TControlTestHost H;
  auto* E = AllocSegmentEditor(H.Root->AddFrame(), {200, 24}, u"p");
  E->SetParams(-10, -20, 500);
  EXPECT_EQ(E->StartTime, 0);
  EXPECT_EQ(E->EndTime, 0);
  EXPECT_EQ(E->Duration, 500);
  E->SetParams(1000, 5000, 10000);
  E->SetDuration(3000);  // not re-clamped; the owner does that
  EXPECT_EQ(E->EndTime, 5000);
  E->SetEndTime(E->EndTime);
  E->SetStartTime(E->StartTime);
  EXPECT_EQ(E->EndTime, 3000);
  EXPECT_EQ(E->StartTime, 1000);
}

TEST_F(SegmentEditorFixture, HandleDragsClampAndTheMarkerFollows) {
  // The end handle dragged far right stops at the line's end.
  const int32_t EX = E->GetX(5000) + 2;
  Drag(EX, HandleY(), {150, 260, 400});
  EXPECT_EQ(E->EndTime, 10000);
  EXPECT_EQ(E->Position, 10000);
  EXPECT_EQ(E->DragPart, -1);
  ASSERT_EQ(Probe.Calls, (std::vector<std::string>{"start", "change", "change", "change", "end"}));
  EXPECT_NE(dynamic_cast<TMouseData*>(Probe.StartSender), nullptr);
  // The start handle dragged far left stops at 0; the grab offset is added.
  Probe.Calls.clear();
  const int32_t SX = E->GetX(1000) - 3;  // 5 pixels into the 8-wide handle
  Drag(SX, HandleY(), {SX - 20, -50});
  EXPECT_EQ(E->StartTime, 0);
  EXPECT_EQ(E->Position, 0);
  Drag(SX, HandleY(), {});
  // Dragged to x = 100 with the offset 5 the start lands at GetTime(105).
  H.Mouse(E->GetX(0) - 3, HandleY());
  H.Mouse(E->GetX(0) - 3, HandleY(), mDown, 1, {ssLeft});
  EXPECT_EQ(E->DragPart, 1);
  EXPECT_EQ(E->GrabOffset, 5);
  H.Mouse(100, HandleY(), mMove, 0, {ssLeft});
  EXPECT_EQ(E->StartTime, E->GetTime(105));
  // Past the end handle the start stops at the end.
  H.Mouse(199, HandleY(), mMove, 0, {ssLeft});
  EXPECT_EQ(E->StartTime, E->EndTime);
  H.Mouse(199, HandleY(), mUp, 1);
}

TEST_F(SegmentEditorFixture, TheWholeSegmentKeepsItsLength) {
  const int32_t Mid = (E->GetX(1000) + E->GetX(5000)) / 2;
  Drag(Mid, 11, {Mid + 40, Mid + 300});
  EXPECT_EQ(E->StartTime, 6000);
  EXPECT_EQ(E->EndTime, 10000);
  EXPECT_EQ(E->Position, 6000);
  Drag((E->GetX(6000) + E->GetX(10000)) / 2, 11, {-400});
  EXPECT_EQ(E->StartTime, 0);
  EXPECT_EQ(E->EndTime, 4000);
}

TEST_F(SegmentEditorFixture, ALineShrunkDuringASegmentDragNeverGivesANegativeStart) {
  const int32_t Mid = (E->GetX(1000) + E->GetX(5000)) / 2;
  H.Mouse(Mid, 11);
  H.Mouse(Mid, 11, mDown, 1, {ssLeft});
  ASSERT_EQ(E->DragPart, 4);
  EXPECT_EQ(E->DragLength, 4000);
  E->SetDuration(3000);
  H.Mouse(Mid + 200, 11, mMove, 0, {ssLeft});
  EXPECT_EQ(E->StartTime, 0);
  EXPECT_EQ(E->EndTime, 3000);
  H.Mouse(Mid + 200, 11, mUp, 1);
}

TEST_F(SegmentEditorFixture, PressesThatStartNothing) {
  int32_t MouseEvents = 0;
  struct TCount : TEventHandler {
    int32_t* N;
    explicit TCount(int32_t* AN) : N(AN) {}
    void EventProc(TRefObject*, int32_t, TRefObject*) override { ++*N; }
  };
  auto L = MakeRef<TCount>(&MouseEvents);
  E->GetEvents()->Add(CTRL_EVENT_MOUSE, L.Get());
  // The track right of the selection, the right button on a handle, moves
  // without a press.
  H.Mouse(150, 11, mDown, 1, {ssLeft});
  H.Mouse(160, 11, mMove, 0, {ssLeft});
  H.Mouse(160, 11, mUp, 1);
  H.Mouse(E->GetX(5000) + 2, HandleY(), mDown, 4, {ssRight});
  H.Mouse(E->GetX(5000) + 30, HandleY(), mMove, 0, {ssRight});
  H.Mouse(E->GetX(5000) + 30, HandleY(), mUp, 4);
  EXPECT_TRUE(Probe.Calls.empty());
  EXPECT_EQ(E->EndTime, 5000);
  EXPECT_GT(MouseEvents, 4);
  // A disabled editor ignores the mouse but listeners still hear it.
  E->SetEnabled(false);
  const int32_t Before = MouseEvents;
  Drag(E->GetX(5000) + 2, HandleY(), {190});
  EXPECT_EQ(E->EndTime, 5000);
  EXPECT_TRUE(Probe.Calls.empty());
  EXPECT_GT(MouseEvents, Before);
}

TEST_F(SegmentEditorFixture, TheBufferShowsTrackAndSelectionRows) {
  const uint32_t Track[9] = {0x808080, 0x8A8A8A, 0x919191, 0x999999, 0xA1A1A1, 0xAAAAAA, 0xB2B2B2, 0xB9B9B9, 0xAEAEAE};
  const uint32_t Sel[9] = {0x758C96, 0xFFFFFF, 0xA0B0C7, 0x8A9EBB, 0x778EAF, 0x6681A6, 0x5A779F, 0x728A95, 0xAEAEAE};
  auto Rgb = [](const TFColor& C) { return uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; };
  H.PaintAll();
  ASSERT_NE(E->Buffer, nullptr);
  EXPECT_EQ(E->ComposeCount, 1);
  const int32_t TrackX = 170, SelX = (E->GetX(1000) + E->GetX(5000)) / 2;
  for (int32_t R = 0; R < 9; ++R) {
    EXPECT_EQ(Rgb(E->Buffer->Pixels24(7 + R)[TrackX]), Track[R]) << "track row " << R;
    EXPECT_EQ(Rgb(E->Buffer->Pixels24(7 + R)[SelX]), Sel[R]) << "selection row " << R;
  }
  // Outside the parts the background colour.
  EXPECT_EQ(Rgb(E->Buffer->Pixels24(2)[150]), Rgb({H.Styles->DefFone.B, H.Styles->DefFone.G, H.Styles->DefFone.R}));
  // Unchanged values repaint from the same buffer.
  H.PaintAll();
  EXPECT_EQ(E->ComposeCount, 1);
  // Disabled: the selection is gone, the track stays.
  E->SetEnabled(false);
  H.PaintAll();
  EXPECT_EQ(E->ComposeCount, 2);
  EXPECT_EQ(Rgb(E->Buffer->Pixels24(8)[SelX]), Track[1]);
}

// Each move recomposes and repaints only the columns the moved parts
// covered before or cover now; the buffer then holds what a whole
// composition of the same values gives.
TEST_F(SegmentEditorFixture, MovesRecomposeOnlyTheirColumnsWithTheWholeCompositionsPixels) {
  H.PaintAll();
  H.Repainted();
  auto Pixels = [&] {
    std::vector<uint8_t> P;
    for (int32_t Y = 0; Y < E->Buffer->Height; ++Y)
      P.insert(P.end(), E->Buffer->Pixels8(Y), E->Buffer->Pixels8(Y) + E->Buffer->Width * 3);
    return P;
  };
  struct TStep {
    const char* What;
    int32_t Part;  // the part pressed
    int32_t DX;    // the move after the press
  };
  const TStep Steps[] = {{"end handle right", TFrameSegmentEditor::PartEnd, 30},
                         {"end handle left past the old place", TFrameSegmentEditor::PartEnd, -50},
                         {"start handle left", TFrameSegmentEditor::PartStart, -12},
                         {"whole segment", TFrameSegmentEditor::PartSegment, 25},
                         {"marker", TFrameSegmentEditor::PartMarker, 40},
                         {"start handle onto the end", TFrameSegmentEditor::PartStart, 150}};
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.What);
    const TRect R = E->GetRect(S.Part);
    const int32_t X = S.Part == TFrameSegmentEditor::PartSegment ? (R.Left + R.Right) / 2 : R.Left + 3;
    const int32_t Y = (R.Top + R.Bottom) / 2;
    H.Mouse(X, Y);
    H.Mouse(X, Y, mDown, 1, {ssLeft});
    ASSERT_EQ(E->DragPart, S.Part);
    const int32_t Before = E->ComposeCount;
    H.Mouse(X + S.DX, Y, mMove, 0, {ssLeft});
    H.Mouse(X + S.DX, Y, mUp, 1);
    const TRect Invalidated = H.Repainted();
    H.PaintAll();
    EXPECT_EQ(E->ComposeCount, Before + 1);
    // The repainted area is the recomposed one, both narrower than the row
    // (the whole segment moves both ends: the columns between them stay).
    EXPECT_EQ(Invalidated, E->LastComposed);
    EXPECT_LT(RectWidth(E->LastComposed), 200);
    const std::vector<uint8_t> Partial = Pixels();
    E->Dirty = true;
    H.PaintAll();
    EXPECT_EQ(E->LastComposed, (TRect{0, 0, 200, 24}));
    EXPECT_TRUE(Pixels() == Partial);
  }
  // A setter's move between paints joins the area still to be composed.
  E->SetStartTime(500);
  E->SetEndTime(9000);
  H.PaintAll();
  const std::vector<uint8_t> Partial = Pixels();
  E->Dirty = true;
  H.PaintAll();
  EXPECT_TRUE(Pixels() == Partial);
  EXPECT_TRUE(MatchesStretchedParts(E)) << "the parts stretched onto the background in order";
}

// Whatever the selection's width (none, one or two columns, the whole line,
// past the line's end) and whether the move recomposed a part or the whole,
// the buffer holds the parts stretched onto the background in order; a new
// colour and a new size give the same.
TEST_F(SegmentEditorFixture, EverySelectionShowsThePartsStretchedOntoTheBackground) {
  H.PaintAll();
  ASSERT_NE(E->BaseSelected, nullptr) << "the selection's rows are made once";
  struct TCase {
    int32_t Start, End;
  } const Cases[] = {{1000, 5000}, {3000, 3000}, {3000, 3060}, {3000, 3110}, {0, 10000},
                     {9990, 10000}, {0, 0},      {200, 9800},  {4000, 4500}};
  auto Check = [&](const char* How) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(testing::Message() << How << " " << C.Start << ".." << C.End);
      E->SetEndTime(10000);
      E->SetStartTime(C.Start);
      E->SetEndTime(C.End);
      H.PaintAll();
      EXPECT_TRUE(MatchesStretchedParts(E));
    }
    // Past the line's end (times are not clamped to the duration here).
    E->SetParams(8000, 14000, 10000);
    H.PaintAll();
    EXPECT_TRUE(MatchesStretchedParts(E)) << How << " past the end";
    E->SetParams(1000, 5000, 10000);
  };
  Check("moves");
  E->SetColor(TFColorA{10, 200, 30, 255});
  Check("new colour");
  E->SetSize(317, 24);
  Check("new size");
  E->SetEnabled(false);
  H.PaintAll();
  EXPECT_TRUE(MatchesStretchedParts(E)) << "disabled";
}

}  // namespace
