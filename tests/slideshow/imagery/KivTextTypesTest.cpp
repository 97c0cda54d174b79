/*
 * Checks how a text box is placed on screen in two steps. AlignOffsetToPosition turns an alignment
 * and a margin into a position and an anchor on a scale from -100 to 100. PositionToScreenRect
 * then takes the position as a point of the area and lays the anchor point of the box on it, in
 * whole pixels.
 */
#include "slideshow/imagery/KivTextTypes.h"

#include <gtest/gtest.h>

namespace {

struct TAlignCase {
  TTextCommentAlign Align;
  TFloatPoint Pos, Anchor;
};

// Margin 5 everywhere: the position moves inwards, the anchor never.
const TAlignCase AlignCases[] = {
    {tca_LeftTop, {-95, -95}, {-100, -100}},  {tca_Top, {0, -95}, {0, -100}},
    {tca_RightTop, {95, -95}, {100, -100}},   {tca_Right, {95, 0}, {100, 0}},
    {tca_RightBottom, {95, 95}, {100, 100}},  {tca_Bottom, {0, 95}, {0, 100}},
    {tca_LeftBottom, {-95, 95}, {-100, 100}}, {tca_Left, {-95, 0}, {-100, 0}},
    {tca_Center, {0, 0}, {0, 0}},             {TTextCommentAlign(9), {0, 0}, {0, 0}},
    {TTextCommentAlign(-1), {0, 0}, {0, 0}},
};

TEST(KivTextTypes, AlignmentsWithMargin) {
  for (const TAlignCase& C : AlignCases) {
    // Both start at 7 so that a member left unwritten shows up, also for the alignments 9 and -1,
    // which must act like the centre.
    TFloatPoint Pos{7, 7}, Anchor{7, 7};
    AlignOffsetToPosition(C.Align, 5, Pos, Anchor);
    EXPECT_EQ(Pos.X, C.Pos.X) << C.Align;
    EXPECT_EQ(Pos.Y, C.Pos.Y) << C.Align;
    EXPECT_EQ(Anchor.X, C.Anchor.X) << C.Align;
    EXPECT_EQ(Anchor.Y, C.Anchor.Y) << C.Align;
  }
}

TEST(KivTextTypes, ScreenRectangles) {
  TFloatPoint Pos, Anchor;
  AlignOffsetToPosition(tca_RightBottom, 5, Pos, Anchor);
  TRect R = PositionToScreenRect(Pos, Anchor, {0, 0, 1920, 1080}, 200, 50);
  // (95 + 100) / 200 of 1920 is 1872; the anchor 100 takes off the whole width 200, which leaves
  // 1672.
  EXPECT_EQ(R.Left, 1672);
  EXPECT_EQ(R.Top, 1003);
  EXPECT_EQ(R.Right, 1872);
  EXPECT_EQ(R.Bottom, 1053);

  AlignOffsetToPosition(tca_Center, 30, Pos, Anchor);
  R = PositionToScreenRect(Pos, Anchor, {0, 0, 1920, 1080}, 200, 50);
  // Centred text ignores the margin 30: 960 - 100 and 540 - 25.
  EXPECT_EQ(R.Left, 860);
  EXPECT_EQ(R.Top, 515);

  // An area that does not start at the origin shifts the result.
  R = PositionToScreenRect(Pos, Anchor, {100, 40, 2020, 1120}, 200, 50);
  EXPECT_EQ(R.Left, 960);
  EXPECT_EQ(R.Top, 555);

  // Halves round to even: 101 x 0.5 = 50.5 -> 50, 3 x 0.5 = 1.5 -> 2.
  R = PositionToScreenRect({0, 0}, {0, 0}, {0, 0, 101, 3}, 1, 1);
  EXPECT_EQ(R.Left, 50 - 0);
  EXPECT_EQ(R.Top, 2 - 0);

  // A negative margin places the box past the edge; nothing clamps it.
  AlignOffsetToPosition(tca_LeftTop, -10, Pos, Anchor);
  // The position is now -110, so the box starts at -5 percent of 200 and of 100.
  R = PositionToScreenRect(Pos, Anchor, {0, 0, 200, 100}, 20, 10);
  EXPECT_EQ(R.Left, -10);
  EXPECT_EQ(R.Top, -5);
  EXPECT_EQ(R.Right - R.Left, 20);
  EXPECT_EQ(R.Bottom - R.Top, 10);
}

}  // namespace
