// The media button, the position slider and the track bar: sizes at the
// window's scale, pressing and dragging through the device's mouse
// dispatch, change events tied to the drawn thumb offset, and snapping.
#include "toolkit/controls/FrameMediaButton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ControlsTestSupport.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/FrameTrackBar.h"
#include "toolkit/controls/MediaControlsRes.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"

namespace {

using controlstest::TLimitOp;
using controlstest::TLimitSurface;

struct MediaControlsFixture : testing::Test, controlstest::TControlsFixture {
  void TearDown() override { Close(); }
  std::vector<TLimitOp> PaintOf(TFrameControl* C) {
    TLimitSurface S;
    Paint(S);
    std::vector<TLimitOp> Ops;
    for (auto& Op : S.Calls)
      if (Op.Kind != "fill" || C->Width > 0) Ops.push_back(Op);
    return Ops;
  }
};

TEST_F(MediaControlsFixture, PicturesHaveTheirSizesAndCellLayouts) {
  struct Pic {
    const uint8_t* Data;
    int32_t W, H;
  } Pics[] = {{MEDIABUTTONS_BMP, 114, 17},   {MEDIABUTTONS3_BMP, 308, 20}, {MEDIATRACK_BMP, 10, 16},
              {MEDIATRACK125_BMP, 12, 20}, {MEDIATRACK150_BMP, 14, 24},  {TRACKBAR_NORM_BMP, 11, 19},
              {TRACKBAR_HOT_BMP, 11, 19}};
  for (const Pic& P : Pics) {
    EXPECT_EQ(P.Data[18] | P.Data[19] << 8, P.W);
    EXPECT_EQ(P.Data[22] | P.Data[23] << 8, P.H);
    EXPECT_EQ(P.Data[14], 40);  // information header
    EXPECT_EQ(P.Data[28], 32);  // bits per pixel
  }
}

TEST_F(MediaControlsFixture, ButtonsTakeOneCellOfTheirStripAtTheWindowScale) {
  struct Case {
    double Scale;
    int32_t Kind, W, H, Count;
  } Cases[] = {{1.0, 1, 22, 20, 14}, {1.5, 1, 33, 30, 14}, {1.0, 0, 19, 17, 6},
               {1.25, 0, 24, 21, 6},  // 23.75 and 21.25 to the nearest
               {2.0, 1, 44, 40, 14}};
  for (const Case& C : Cases) {
    Open(C.Scale);
    TFrameMediaButton* B = AllocFrameMediaButton(Root->AddFrame(), C.Kind);
    B->SetSize(100, 100);
    EXPECT_EQ(B->Width, C.W) << C.Scale;
    EXPECT_EQ(B->Height, C.H) << C.Scale;
    EXPECT_EQ(B->BtnCount, C.Count);
    EXPECT_EQ(B->GetBtnCount(), C.Count - 2);
    EXPECT_EQ(B->Image->Width(), C.W * C.Count);
    Close();
  }
  Open(1.0);
  TFrameMediaButton* B = AllocFrameMediaButton(Root->AddFrame(), 1);
  const std::pair<int32_t, int32_t> Cells[] = {{0, 2}, {11, 13}, {12, 13}, {40, 13}, {-1, 1}, {-2, 0}, {-7, 0}};
  for (auto [Index, Cell] : Cells) {
    B->SetBtnIndex(Index);
    EXPECT_EQ(B->GetGlyphCell(), Cell) << Index;
  }
}

TEST_F(MediaControlsFixture, PressingDraggingOutAndBackClicksOnlyOnAReleaseInside) {
  Open(1.0);
  TFrameMediaButton* B = AllocFrameMediaButton(Root->AddFrame(), 1);
  B->SetName(u"play");
  B->SetOrigin(10, 10);
  B->SetSize(0, 0);
  Log->Watch(B, {CTRL_EVENT_CLICK});
  const TShiftState L{ssLeft};
  // Out and released outside: no click.
  Mouse(mMove, 15, 15);
  Mouse(mDown, 15, 15, 1, L);
  EXPECT_TRUE(B->Pressed);
  Mouse(mMove, 60, 15, 0, L);
  EXPECT_FALSE(B->Pressed);
  EXPECT_FALSE(B->Hover);
  Mouse(mUp, 60, 15, 1);
  EXPECT_TRUE(Log->Take().empty());
  // Out and back in: pressed again, and the release clicks.
  Mouse(mMove, 15, 15);
  Mouse(mDown, 15, 15, 1, L);
  Mouse(mMove, 60, 15, 0, L);
  Mouse(mMove, 20, 20, 0, L);
  EXPECT_TRUE(B->Pressed);
  Mouse(mUp, 20, 20, 1);
  EXPECT_FALSE(B->Pressed);
  EXPECT_EQ(Log->Take(), std::vector<std::string>{"play:13"});
  // The right button does not press.
  Mouse(mDown, 15, 15, 4, TShiftState{ssRight});
  EXPECT_FALSE(B->Pressed);
  Mouse(mUp, 15, 15, 4);
  // Disabled: nothing.
  B->SetEnabled(false);
  Mouse(mDown, 15, 15, 1, L);
  Mouse(mUp, 15, 15, 1);
  EXPECT_TRUE(Log->Take().empty());
}

TEST_F(MediaControlsFixture, ButtonPaintsFacesAndGlyphsByState) {
  Open(1.0);
  TFrameMediaButton* B = AllocFrameMediaButton(Root->AddFrame(), 1);
  B->SetOrigin(10, 10);
  B->SetBtnIndex(1);  // play: cell 3
  auto Images = [&] {
    std::vector<std::pair<TPoint, TRect>> L;
    for (auto& Op : PaintOf(B))
      if (Op.Kind == "image") L.push_back({Op.At, Op.Limit});
    return L;
  };
  using V = std::vector<std::pair<TPoint, TRect>>;
  const TRect R = Rect(10, 10, 32, 30);
  EXPECT_EQ(Images(), (V{{{10, 10}, R}, {{10 - 3 * 22, 10}, R}}));
  // Pressed: the pressed face, the glyph one pixel right and down.
  B->Pressed = true;
  EXPECT_EQ(Images(), (V{{{10 - 22, 10}, R}, {{11 - 3 * 22, 11}, Rect(11, 11, 32, 30)}}));
  B->NoPressShift = true;
  EXPECT_EQ(Images(), (V{{{10 - 22, 10}, R}, {{10 - 3 * 22, 10}, R}}));
  B->Pressed = false;
  // Flat: the face only while hovered.
  B->SetFlat(true);
  EXPECT_EQ(Images(), (V{{{10 - 3 * 22, 10}, R}}));
  B->Hover = true;
  EXPECT_EQ(Images().size(), 2u);
  B->Hover = false;
  B->SetFlat(false);
  // Disabled: the normal face and the glyph cell at half opacity.
  B->SetEnabled(false);
  const auto D = Images();
  ASSERT_EQ(D.size(), 2u);
  EXPECT_EQ(D[1].first, (TPoint{10, 10}));
  // A pressed button repaints one pixel more to the right and below.
  B->SetEnabled(true);
  B->Pressed = true;
  TPaintRgn Rgn;
  B->DoRefresh(Rgn);
  EXPECT_EQ(Rgn.Rect, Rect(0, 0, 23, 21));
}

TEST_F(MediaControlsFixture, SliderThumbsFollowTheScaleAndTheFactors) {
  struct Case {
    double Scale;
    float FW, FH;
    int32_t W, H;
  } Cases[] = {{1.0, 1, 1, 10, 16},     {1.1, 1, 1, 11, 17},  {1.25, 1, 1, 12, 20}, {1.5, 1, 1, 14, 24},
               {1.0, 1, 0.85f, 10, 13},  // round(16 x 100 x 0.85) div 100
               {2.0, 1, 1, 18, 32},      // the 150 % thumb stretched: 14 x 200 / 150
               {1.4, 1, 1, 13, 22}};     // 12 x 140 / 125 = 13.44, 20 x 140 / 125 = 22.4
  for (const Case& C : Cases) {
    Open(C.Scale);
    TFrameMediaTracker* T = AllocFrameMediaTracker(Root->AddFrame(), C.FW, C.FH);
    ASSERT_NE(T->Image, nullptr);
    EXPECT_EQ(T->ThumbWidth(), C.W) << C.Scale;
    EXPECT_EQ(T->ThumbHeight(), C.H) << C.Scale;
    T->SetSize(2, 2);
    EXPECT_EQ(T->Width, C.W);
    EXPECT_EQ(T->Height, C.H);
    EXPECT_EQ(T->GetRequiredWidth(), C.W);
    Close();
  }
  EXPECT_EQ(MediaThumbSize(10, 16, 110, 100, 1, 1), (TSize{11, 17}));
}

TEST_F(MediaControlsFixture, SliderEventsFollowTheDrawnOffsetInSubPixels) {
  Open(1.0);
  TFrameMediaTracker* T = AllocFrameMediaTracker(Root->AddFrame(), 1, 1);
  T->SetName(u"pos");
  T->SetSize(106, 16);
  T->SetSubPixelSteps(6);
  Log->Watch(T, {CTRL_EVENT_CHANGE});
  // Clamping and repeats.
  T->SetPosProp(1.5f);
  EXPECT_EQ(T->Pos, 1.0f);
  EXPECT_FALSE(T->SetPos(1, false));
  T->SetPosProp(-1);
  EXPECT_EQ(T->Pos, 0.0f);
  EXPECT_EQ(Log->Take().size(), 2u);
  T->SetPosProp(0.5f);
  T->SetPosProp(std::nanf(""));
  EXPECT_EQ(T->Pos, 0.0f);
  EXPECT_EQ(Log->Take().size(), 2u);
  // A change is reported exactly when round(576 x Pos) changes.
  int32_t Last = T->GetOffs();
  for (int32_t I = 1; I <= 400; ++I) {
    const float P = float(I) * 0.0007f;
    const bool Moved = T->SetPos(P, false);
    const int32_t Now = int32_t(std::nearbyint(576.0f * P));
    EXPECT_EQ(T->GetOffs(), Now);
    EXPECT_EQ(Moved, Now != Last) << P;
    EXPECT_EQ(T->Pos, P);
    Last = Now;
  }
  const size_t Events = Log->Take().size();
  EXPECT_GT(Events, 100u);
  EXPECT_LT(Events, 400u);
  // The thumb rectangle at a fractional offset.
  EXPECT_EQ(T->GetInvImageRect(7), Rect(1, 0, 12, 16));
  T->SetSubPixelSteps(-3);
  EXPECT_EQ(T->SubPixelSteps, 0);
  EXPECT_EQ(T->GetInvImageRect(7), Rect(7, 0, 17, 16));
  EXPECT_FLOAT_EQ(T->X2Pos(53), 0.5f);
  EXPECT_FLOAT_EQ(T->Pos2X(0.5f), 53);
}

TEST_F(MediaControlsFixture, PressDragAndReleaseAnnounceTrackingAndEndWithItClear) {
  Open(1.0);
  TFrameMediaTracker* T = AllocFrameMediaTracker(Root->AddFrame(), 1, 1);
  T->SetName(u"pos");
  T->SetOrigin(20, 20);
  T->SetSize(110, 16);
  Log->Watch(T, {CTRL_EVENT_CHANGE});
  Log->Extra = [](TRefObject* S, int32_t) {
    auto* M = static_cast<TFrameMediaTracker*>(S);
    return std::string(M->Tracking ? " T" : " -") + std::to_string(int(std::lround(M->Pos * 100)));
  };
  const TShiftState L{ssLeft};
  // A press at the very left edge: no move, still an event while tracking.
  Mouse(mMove, 20, 25);
  Mouse(mDown, 20, 25, 1, L);
  Mouse(mMove, 75, 25, 0, L);    // centre at 55: (55 - 5) / 100
  Mouse(mMove, 500, 25, 0, L);   // far outside: 1
  Mouse(mUp, 500, 25, 1);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"pos:1 T0", "pos:1 T50", "pos:1 T100", "pos:1 -100"}));
  // Emulated drags outside the mouse.
  T->SetPos(0.25f, true);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"pos:1 T25", "pos:1 -25"}));
  // Disabling in the middle of a drag ends it with an event and hides the
  // thumb.
  Mouse(mMove, 40, 25);
  Mouse(mDown, 40, 25, 1, L);
  EXPECT_TRUE(T->Tracking);
  Log->Take();
  T->SetEnabled(false);
  EXPECT_FALSE(T->Tracking);
  EXPECT_EQ(Log->Take(), (std::vector<std::string>{"pos:1 -15"}));
  EXPECT_TRUE(IsRectEmpty(T->GetInvImageRect(T->GetOffs())));
  Mouse(mUp, 40, 25, 1);
  for (auto& Op : PaintOf(T)) EXPECT_NE(Op.Object, T->Image);
}

TEST_F(MediaControlsFixture, TheGrooveIsARoundedBarAcrossTheMiddle) {
  Open(1.0);
  TFrameMediaTracker* T = AllocFrameMediaTracker(Root->AddFrame(), 1, 1);
  T->SetSize(100, 16);
  T->SetPosProp(0.5f);
  auto Ops = PaintOf(T);
  ASSERT_EQ(Ops.size(), 2u);
  EXPECT_EQ(Ops[0].Limit, Rect(1, 5, 99, 11));
  ASSERT_NE(T->TrackImage, nullptr);
  EXPECT_EQ(T->TrackImage->Width(), 98);
  EXPECT_EQ(T->TrackImage->Height(), 6);
  EXPECT_EQ(Ops[1].Object, T->Image);
  EXPECT_EQ(Ops[1].At, (TPoint{45, 0}));
  T->InsetTrack = true;
  Ops = PaintOf(T);
  EXPECT_EQ(Ops[0].Limit, Rect(1 + 3, 5, 99 - 3, 11));
  T->HideTrack = true;
  EXPECT_EQ(PaintOf(T).size(), 1u);
}

TEST_F(MediaControlsFixture, TrackBarSnapsToTheNearestPositionHalvesToEven) {
  Open(1.0);
  TFrameTrackBar* B = AllocFrameTrackBar(Root->AddFrame(), u"bar");
  EXPECT_EQ(B->GetName(), u"bar");
  EXPECT_EQ(B->Width, 4);
  EXPECT_EQ(B->Height, 8);
  EXPECT_EQ(B->Tracker->Width, 11);
  EXPECT_EQ(B->Tracker->Height, 19);
  EXPECT_TRUE(B->TabStop);
  B->SetSize(204, 10);
  EXPECT_EQ(B->Height, 27);
  EXPECT_EQ(B->Tracker->Width, 200);
  Log->Watch(B, {CTRL_EVENT_CHANGE});
  struct Case {
    float Pos;
    int32_t Index;
    float Snapped;
  } Cases[] = {{0.12f, 0, 0}, {0.13f, 1, 0.25f}, {0.125f, 0, 0}, {0.375f, 2, 0.5f}, {0.9f, 4, 1}};
  for (const Case& C : Cases) {
    B->Tracker->SetPosProp(C.Pos);
    EXPECT_EQ(B->Index, C.Index) << C.Pos;
    EXPECT_FLOAT_EQ(B->Tracker->Pos, C.Snapped) << C.Pos;
  }
  // Index changes 0 -> 1 -> 0 -> 2 -> 4: four events.
  EXPECT_EQ(Log->Take().size(), 4u);
  // Keys: the arrows step, and the left arrow at 0 stays.
  auto Key = [&](uint16_t K) {
    TKeyboardData D;
    D.Key = K;
    D.Action = kDown;
    B->DoKeyboard(&D);
    return D.Handled;
  };
  EXPECT_TRUE(Key(37));
  EXPECT_EQ(B->Index, 3);
  B->Tracker->SetPosProp(0);
  EXPECT_TRUE(Key(37));
  EXPECT_EQ(B->Index, 0);
  EXPECT_TRUE(Key(39));
  EXPECT_EQ(B->Index, 1);
  EXPECT_FALSE(Key(38));
  // Read-only: the slider snaps back.
  B->ReadOnly = true;
  B->Tracker->SetPosProp(0.9f);
  EXPECT_EQ(B->Index, 1);
  EXPECT_FLOAT_EQ(B->Tracker->Pos, 0.25f);
  B->ReadOnly = false;
  // Fewer positions: the index follows, the thumb goes to the right end.
  B->Tracker->SetPosProp(1);
  ASSERT_EQ(B->Index, 4);
  B->SetCount(3);
  EXPECT_EQ(B->Index, 2);
  EXPECT_FLOAT_EQ(B->Tracker->Pos, 1);
  B->SetCount(1);
  EXPECT_EQ(B->Count, 2);
}

TEST_F(MediaControlsFixture, TrackBarDrawsTicksAndShowsItsFocus) {
  Open(1.0);
  TFrameTrackBar* B = AllocFrameTrackBar(Root->AddFrame(), u"bar");
  B->SetSize(104, 10);
  std::vector<TRect> Ticks;
  for (auto& Op : PaintOf(B))
    if (Op.Kind == "fill") Ticks.push_back(Op.Limit);
  // Thumb-centre x: 2 + round(89 x t) + 5 for t = 0, 0.25, ... (22.25 -> 22,
  // 44.5 -> 44, 66.75 -> 67).
  EXPECT_EQ(Ticks, (std::vector<TRect>{Rect(7, 21, 8, 25), Rect(29, 21, 30, 25), Rect(51, 21, 52, 25),
                                       Rect(74, 21, 75, 25), Rect(96, 21, 97, 25)}));
  TImage* Norm = B->Tracker->Image;
  B->SetFocus();
  EXPECT_EQ(B->Tracker->Image, B->HotImage);
  TLimitSurface S;
  Paint(S);
  int32_t Brushes = 0;
  for (auto& Op : S.Ops) Brushes += Op.Kind == "brush" && Op.Object == Styles->FocusImage;
  EXPECT_EQ(Brushes, 4);  // the focus frame's four edges
  TFrameTrackBar* Other = AllocFrameTrackBar(Root->AddFrame(), u"other");
  Other->SetFocus();
  EXPECT_EQ(B->Tracker->Image, Norm);
}

}  // namespace
