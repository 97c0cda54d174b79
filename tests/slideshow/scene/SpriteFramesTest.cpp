#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "SceneTestUtil.h"
#include "slideshow/scene/SpriteFrames.h"

namespace {

// A picture large enough for every grid below.
const TSize SpritePicture{64, 64};

TImageAnimationParams Grid(int32_t Columns, int32_t Rows, int32_t Count, const char* Delays, int32_t Repeat) {
  TImageAnimationParams P;
  P.Enabled = true;
  P.Columns = Columns;
  P.Rows = Rows;
  P.Count = Count;
  P.RepCount = Repeat;
  // As the object's keys are read: the list only as far as it is written.
  P.Count = std::min(Count, 64);
  StringToDelays(Data2ByteString(Delays), P);
  P.Count = Count;
  return P;
}

struct TFrameCase {
  int32_t Repeat;
  double Time;
  int32_t Frame;
};

class SpriteFrames : public testing::TestWithParam<TFrameCase> {};

TEST_P(SpriteFrames, TwoByTwoGridOfHundredMsCells) {
  const TFrameCase& C = GetParam();
  EXPECT_EQ(GetSpriteFrame(Grid(2, 2, 4, "100", C.Repeat), C.Time, SpritePicture), C.Frame) << C.Time;
}

INSTANTIATE_TEST_SUITE_P(Times, SpriteFrames,
                         testing::Values(TFrameCase{0, -50, 0}, TFrameCase{0, 0, 0}, TFrameCase{0, 100, 0},
                                         TFrameCase{0, 100.5, 1}, TFrameCase{0, 399, 3}, TFrameCase{0, 400, 3},
                                         TFrameCase{0, 401, 0}, TFrameCase{0, 801, 0}, TFrameCase{0, 1000250, 2},
                                         TFrameCase{2, 401, 0}, TFrameCase{2, 799, 3}, TFrameCase{2, 801, 3},
                                         TFrameCase{2, 1e9, 3}, TFrameCase{1, 350, 3}, TFrameCase{1, 450, 3}));

TEST(SpriteFrames, NoAnimationGivesTheFirstCell) {
  TImageAnimationParams P = Grid(1, 1, 4, "100", 0);
  EXPECT_EQ(GetSpriteFrame(P, 250, SpritePicture), 0);
  P = Grid(2, 2, 4, "0", 0);  // no time at all
  EXPECT_EQ(GetSpriteFrame(P, 250, SpritePicture), 0);
  P = Grid(2, 2, 4, "100", 0);
  P.Enabled = false;
  EXPECT_EQ(GetSpriteFrame(P, 250, SpritePicture), 0);
}

TEST(SpriteFrames, ZeroDelaysStillEndAndOffsetShiftsTheStart) {
  // Frame count 3 on a 2 x 1 grid, two zero delays: each counts as 1 ms.
  const TImageAnimationParams P = Grid(2, 1, 3, "0,0,100", 0);
  EXPECT_EQ(GetSpriteFrame(P, 0.5, SpritePicture), 0);
  EXPECT_EQ(GetSpriteFrame(P, 1.5, SpritePicture), 1);
  EXPECT_EQ(GetSpriteFrame(P, 2.5, SpritePicture), 0);
  EXPECT_EQ(GetSpriteFrame(P, 3600000.5, SpritePicture), 0);
  TImageAnimationParams Q = Grid(2, 2, 4, "100", 0);
  Q.Offset = 1000;
  EXPECT_EQ(GetSpriteFrame(Q, 1150, SpritePicture), 1);
  EXPECT_EQ(GetSpriteFrame(Q, 500, SpritePicture), 0);
}

TEST(SpriteFrames, HugeCountKeysSizeNoList) {
  TTestScene S(Obj("O", "Image", "AnimEnable=1\nAnimColumns=65536\nAnimRows=65536\nAnimCount=2147483647\n"));
  const TImageAnimationParams P = ReadAnimationParams(S.Obj("O")->Props);
  EXPECT_EQ(P.Count, INT32_MAX);
  EXPECT_EQ(P.Delays, (std::vector<int32_t>{100}));
  EXPECT_EQ(GetSpriteFrame(P, 250, TSize{4, 2}), 2);
}

TEST(SpriteFrames, HugeCountsAndGridsAreBoundByThePictureCells) {
  // 65536 x 65536 overflows 32 bits; the count alone would walk 2^31 cells.
  TImageAnimationParams P = Grid(65536, 65536, INT32_MAX, "100", 0);
  const TSize Picture{4, 2};  // at most 4 x 2 cells
  EXPECT_EQ(GetSpriteFrame(P, 250, Picture), 2);
  EXPECT_EQ(GetSpriteFrame(P, 799, Picture), 7);
  EXPECT_EQ(GetSpriteFrame(P, 850, Picture), 0);
  P = Grid(2, 2, INT32_MAX, "10,20", 0);
  EXPECT_EQ(GetSpriteFrame(P, 29, SpritePicture), 1);
  EXPECT_EQ(GetSpriteFrame(P, 69, SpritePicture), 3);
  EXPECT_EQ(GetSpriteFrame(P, 71, SpritePicture), 0);
  // Repeated last delays past the list, counted at once.
  P = Grid(1000, 1000, 1000000, "1,2", 0);
  EXPECT_EQ(GetSpriteFrame(P, 3 + 2 * 500000 - 1, TSize{1000, 1000}), 500001);
  EXPECT_EQ(GetSpriteFrame(P, 250, TSize{}), 0);  // no picture: the first cell
}

TEST(SpriteFrames, KeysOfAnObject) {
  TTestScene S(Obj("O", "Image",
                   "AnimEnable=1\nAnimColumns=2\nAnimRows=3\nAnimRepCount=2\nAnimOffset=12.5\nAnimCount=4\n"
                   "AnimInterval=50,80\n") +
               Obj("D", "Image", ""));
  const TImageAnimationParams P = ReadAnimationParams(S.Obj("O")->Props);
  EXPECT_TRUE(P.Enabled);
  EXPECT_EQ(P.Columns, 2);
  EXPECT_EQ(P.Rows, 3);
  EXPECT_EQ(P.RepCount, 2);
  EXPECT_EQ(P.Offset, 12.5);
  // The list as far as it is written; the later cells repeat its last delay.
  EXPECT_EQ(P.Delays, (std::vector<int32_t>{50, 80}));
  EXPECT_EQ(P.Count, 4);
  const TImageAnimationParams D = ReadAnimationParams(S.Obj("D")->Props);
  EXPECT_FALSE(D.Enabled);
  EXPECT_EQ(D.Columns, 1);
  EXPECT_EQ(D.Count, 0);
  EXPECT_TRUE(D.Delays.empty());
}

}  // namespace
