// The column header: sections, widths and split positions, the split
// zones, its fixed height, the click and resize rules driven through the
// device's mouse dispatch, and the pixels of its picture against the
// colours of the control styles.
#include <gtest/gtest.h>

#include <vector>

#include "ControlTestHost.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/FrameHeader.h"

namespace {

using toolkittest::TControlTestHost;

class THeaderEventLog : public TEventHandler {
public:
  TFrameHeader* Header = nullptr;
  std::vector<int32_t> Clicks;  // PressedIndex during each click
  int32_t Changes = 0;
  void EventProc(TRefObject*, int32_t ID, TRefObject*) override {
    if (ID == CTRL_EVENT_CLICK) Clicks.push_back(Header->PressedIndex);
    if (ID == CTRL_EVENT_CHANGE) ++Changes;
  }
};

// A header at (10, 20) of the host's root, 400 wide, sections of 100, 80
// and 120 pixels.
struct THeaderRig {
  TControlTestHost H;
  TFrameHeader* Hd;
  TRef<THeaderEventLog> Log = MakeRef<THeaderEventLog>();
  THeaderRig() {
    Hd = ALLOCFRAMEHEADER(H.Root->AddFrame());
    Hd->SetBoundsRect({10, 20, 390, 60});
    for (int32_t W : {100, 80, 120}) Hd->AddSection(W);
    Log->Header = Hd;
    Hd->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_CHANGE}, Log.Get());
  }
  // A mouse event at header point (X, Y).
  // The left button counts as held from a press to its release.
  bool Held = false;
  void At(int32_t X, int32_t Y, TMouseAction A = mMove, int32_t Button = 0) {
    if (A == mDown) Held = true;
    if (A == mUp) Held = false;
    H.Mouse(10 + X, 20 + Y, A, Button, Held ? TShiftState{ssLeft} : TShiftState{});
  }
};

TEST(FrameHeader, KeepsItsHeightAndTheme) {
  THeaderRig T;
  EXPECT_EQ(T.Hd->Height, 20) << "the 40 asked for is ignored";
  EXPECT_EQ(T.Hd->Width, 380);
  EXPECT_EQ(T.Hd->SplitCursor, 1);
  // One theme per store, in the tags of "HeaderTheme".
  TFrameHeader* Other = ALLOCFRAMEHEADER(T.H.Root->AddFrame());
  EXPECT_EQ(Other->Theme, T.Hd->Theme);
  EXPECT_EQ(T.Hd->Theme->StyleItem, T.H.Styles->GetItem(u"HeaderTheme"));
  // At 144 pixels per inch the height is 30 and sections default to 150.
  T.H.Device->ScaleX = T.H.Device->ScaleY = 144;
  EXPECT_EQ(T.Hd->Theme->GetDefHeaderSize(T.Hd->Frame).cx, 150);
  T.Hd->SetSize(380, 5);
  EXPECT_EQ(T.Hd->Height, 30);
  EXPECT_EQ(T.Hd->Theme->GetDefHeaderSize(nullptr).cy, 20);
}

TEST(FrameHeader, SectionsShiftOnInsertAndDelete) {
  THeaderRig T;
  TFrameCaption* C1 = T.Hd->GetCaption(1);
  TFrameCaption* New = T.Hd->InsertSection(1, 50);
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(T.Hd->Count, 4);
  EXPECT_EQ(T.Hd->GetCaption(2), C1);
  std::vector<int32_t> W(5, -1);
  T.Hd->GetWidths(W);
  EXPECT_EQ(W, (std::vector<int32_t>{100, 50, 80, 120, 0}));
  EXPECT_EQ(T.Hd->GetSplitPos(2), 150);
  EXPECT_EQ(T.Hd->GetSplitPos(9), 350);
  // Captions follow the sections: 8 pixels in from each edge.
  EXPECT_EQ(T.Hd->GetCaption(2)->GetBounds(), (TRect{158, 1, 222, 18}));
  EXPECT_EQ(T.Hd->InsertSection(T.Hd->Count + 1, 10), nullptr);
  EXPECT_EQ(T.Hd->InsertSection(-1, 10), nullptr);
  // Growing past the first four slots keeps the order.
  T.Hd->AddSection(7);
  T.Hd->AddSection(9);
  EXPECT_EQ(T.Hd->Count, 6);
  EXPECT_EQ(T.Hd->GetWidth(5), 9);
  const int32_t Children = T.Hd->Children.Count();
  EXPECT_TRUE(T.Hd->DeleteSection(5));
  EXPECT_EQ(T.Hd->Children.Count(), Children - 1) << "the caption is freed";
  EXPECT_EQ(T.Hd->Count, 5);
  EXPECT_FALSE(T.Hd->DeleteSection(5));
  EXPECT_EQ(T.Hd->GetCaption(5), nullptr);
  EXPECT_EQ(T.Hd->GetWidth(5), 0);
  EXPECT_EQ(T.Hd->GetWidth(-1), 0);
  // Widths: negative ones become 0; the same width changes nothing.
  const int32_t Before = T.Log->Changes;
  T.Hd->SetWidth(0, 100);
  EXPECT_EQ(T.Log->Changes, Before);
  T.Hd->SetWidth(0, -5);
  EXPECT_EQ(T.Hd->GetWidth(0), 0);
  EXPECT_EQ(T.Log->Changes, Before + 1);
  T.Hd->SetWidths({60, 61});
  EXPECT_EQ(T.Hd->GetWidth(1), 61);
  EXPECT_EQ(T.Hd->GetWidth(2), 80);
}

struct THeaderSplitCase {
  int32_t X;
  int32_t Index;
  bool OnSplit;
};
class HeaderSplitZones : public testing::TestWithParam<THeaderSplitCase> {};

// Sections 0..100, 100..180, 180..300; the last one's zone reaches 306.
TEST_P(HeaderSplitZones, MapPointsToSections) {
  const THeaderSplitCase C = GetParam();
  THeaderRig T;
  bool OnSplit = !C.OnSplit;
  EXPECT_EQ(T.Hd->GetButtonIndex(C.X, 5, OnSplit), C.Index);
  EXPECT_EQ(OnSplit, C.OnSplit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderSplitZones,
    testing::Values(THeaderSplitCase{0, 0, false},     // the first section's left edge has no zone
                    THeaderSplitCase{93, 0, false}, THeaderSplitCase{94, 0, true},    // 6 pixels left of 100
                    THeaderSplitCase{95, 0, true},  THeaderSplitCase{99, 0, true},
                    THeaderSplitCase{100, 0, true}, THeaderSplitCase{105, 0, true},   // 5 right: still section 0
                    THeaderSplitCase{106, 1, false}, THeaderSplitCase{173, 1, false},
                    THeaderSplitCase{175, 1, true}, THeaderSplitCase{185, 1, true},
                    THeaderSplitCase{186, 2, false}, THeaderSplitCase{299, 2, false}, THeaderSplitCase{300, 2, true},
                    THeaderSplitCase{305, 2, true},  // beyond the last edge
                    THeaderSplitCase{306, -1, false}, THeaderSplitCase{-1, -1, false}));

TEST(FrameHeader, PointsOffTheRowsHitNothing) {
  THeaderRig T;
  bool OnSplit = true;
  EXPECT_EQ(T.Hd->GetButtonIndex(50, -1, OnSplit), -1);
  EXPECT_FALSE(OnSplit);
  EXPECT_EQ(T.Hd->GetButtonIndex(50, 20, OnSplit), -1);
  EXPECT_EQ(T.Hd->GetButtonIndex(50, 19, OnSplit), 0);
}

TEST(FrameHeader, ClickFiresOnlyForAReleaseOverThePressedSection) {
  THeaderRig T;
  struct TCase {
    int32_t PressX, ReleaseX;
    std::vector<int32_t> Clicks;
  };
  const TCase Cases[] = {
      {50, 60, {0}},    // the same section
      {130, 140, {1}},  // the next one
      {50, 140, {}},    // released over another section
      {130, 180, {}},   // released in a split zone
      {50, 500, {}},    // released outside the header
  };
  for (const TCase& C : Cases) {
    T.Log->Clicks.clear();
    T.At(C.PressX, 10);
    T.At(C.PressX, 10, mDown, MOUSE_LEFT);
    EXPECT_GE(T.Hd->PressedIndex, 0);
    EXPECT_FALSE(T.Hd->Splitting);
    T.At(C.ReleaseX, 10);
    T.At(C.ReleaseX, 10, mUp, MOUSE_LEFT);
    EXPECT_EQ(T.Log->Clicks, C.Clicks) << C.PressX << " -> " << C.ReleaseX;
    EXPECT_EQ(T.Hd->PressedIndex, -1);
  }
}

TEST(FrameHeader, DraggingASplitResizesLiveAndNeverBelowZero) {
  THeaderRig T;
  T.At(178, 10);
  EXPECT_EQ(T.Hd->HotIndex, 1);
  T.At(178, 10, mDown, MOUSE_LEFT);
  EXPECT_TRUE(T.Hd->Splitting);
  EXPECT_EQ(T.Hd->PressedIndex, 1);
  EXPECT_EQ(T.Hd->SplitOffset, 80 - 178);
  const int32_t Before = T.Log->Changes;
  T.At(200, 10);
  EXPECT_EQ(T.Hd->GetWidth(1), 102);
  EXPECT_EQ(T.Log->Changes, Before + 1);
  EXPECT_EQ(T.Hd->GetSplitPos(2), 202);
  EXPECT_EQ(T.Hd->GetCaption(2)->GetOrigin().X, 210);
  // Far left of the section's start: width 0.
  T.At(20, 10);
  EXPECT_EQ(T.Hd->GetWidth(1), 0);
  T.At(-50, 10);
  EXPECT_EQ(T.Hd->GetWidth(1), 0);
  // Back over a section body and released: a resize never clicks.
  T.At(150, 10);
  EXPECT_EQ(T.Hd->GetWidth(1), 52);
  T.At(150, 10, mUp, MOUSE_LEFT);
  EXPECT_TRUE(T.Log->Clicks.empty());
  EXPECT_EQ(T.Hd->PressedIndex, -1);
  T.At(160, 10);
  EXPECT_EQ(T.Hd->GetWidth(1), 52) << "moves after the release resize nothing";
}

TEST(FrameHeader, AsksForTheResizeCursorOverSplitZones) {
  THeaderRig T;
  T.H.Update();
  auto Cursor = [&](int32_t X) {
    auto M = MakeRef<TMouseData>();
    M->Action = mMove;
    M->Pos = {X, 10};
    T.Hd->DoMouse(M.Get());
    return M->Result;
  };
  EXPECT_EQ(Cursor(50), 0);
  EXPECT_EQ(Cursor(98), 1);
  EXPECT_EQ(Cursor(104), 1);
  EXPECT_EQ(Cursor(303), 1);
  // Leaving cools the hot section.
  EXPECT_EQ(T.Hd->HotIndex, 2);
  T.Hd->DoMouseLeave();
  EXPECT_EQ(T.Hd->HotIndex, -1);
}

// The header's picture: a section's face, its bottom shade and groove, the
// hot and pressed faces and the plain area after the last section.
TEST(FrameHeader, PictureFollowsTheStylesColours) {
  THeaderRig T;
  TColorStyles* S = T.H.Styles;
  auto Pixel = [&](int32_t X, int32_t Y) {
    auto B = MakeRef<TDirectBitmap>(1, 1, PF_BGR8);
    B->AssignPixels({0, 0, 1, 1}, T.Hd->Image->GetOriginalBitmap(), {X, Y});
    const TFColor C = B->Row24(0)[0];
    return TFColorA{C.B, C.G, C.R, 255};
  };
  auto Opaque = [](TFColorA C) {
    C.A = 255;
    return C;
  };
  auto Shade = [&](int32_t Fifths) {
    auto Ch = [&](uint8_t A, uint8_t B) { return uint8_t(int32_t(A) + Fifths * (int32_t(B) - int32_t(A)) / 5); };
    return Opaque({Ch(S->Shadow3D.B, S->DefFone.B), Ch(S->Shadow3D.G, S->DefFone.G),
                   Ch(S->Shadow3D.R, S->DefFone.R), 255});
  };
  ASSERT_NE(T.Hd->Image, nullptr);
  EXPECT_EQ(T.Hd->Image->GetOriginalBitmap()->Width, 380);
  EXPECT_EQ(Pixel(50, 5), Opaque(S->DefFone));
  EXPECT_EQ(Pixel(50, 19), Shade(2));
  EXPECT_EQ(Pixel(50, 18), Shade(3));
  EXPECT_EQ(Pixel(50, 17), Shade(4));
  EXPECT_EQ(Pixel(98, 3), Opaque(MixFColorsA(S->Shadow3D, S->DefFone)));
  EXPECT_EQ(Pixel(99, 15), Opaque(S->HiLight3D));
  EXPECT_EQ(Pixel(99, 16), Opaque(S->DefFone)) << "the groove ends 4 rows above the bottom";
  EXPECT_EQ(Pixel(99, 2), Opaque(S->DefFone));
  // The plain area after the last section has no groove.
  EXPECT_EQ(Pixel(379, 10), Opaque(S->DefFone));
  // Hot: the mixed face and no groove.
  T.At(50, 10);
  EXPECT_EQ(Pixel(50, 5), Opaque(MixFColorsA(S->HiLight3D, S->DefFone)));
  EXPECT_EQ(Pixel(99, 10), Opaque(MixFColorsA(S->HiLight3D, S->DefFone)));
  // Pressed: the frame in the shadow colour around the mixed face.
  T.At(50, 10, mDown, MOUSE_LEFT);
  EXPECT_EQ(Pixel(50, 5), Opaque(MixFColorsA(S->Shadow3D, S->HiLight3D)));
  EXPECT_EQ(Pixel(0, 5), Opaque(S->Shadow3D));
  EXPECT_EQ(Pixel(50, 19), Opaque(S->Shadow3D));
  // The caption of a pressed section moves by one pixel.
  EXPECT_EQ(T.Hd->GetCaption(0)->GetOrigin(), (TPoint{9, 2}));
  T.At(50, 10, mUp, MOUSE_LEFT);
  EXPECT_EQ(T.Hd->GetCaption(0)->GetOrigin(), (TPoint{8, 1}));
  // One image draw paints the whole header.
  int32_t Images = 0;
  for (const auto& Op : T.H.PaintAll())
    if (Op.Kind == "image" && Op.Object == T.Hd->Image) ++Images;
  EXPECT_EQ(Images, 1);
}

}  // namespace
