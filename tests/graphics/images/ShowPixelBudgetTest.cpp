#include "graphics/images/ShowPixelBudget.h"

#include <gtest/gtest.h>

#include "base/RefObject.h"

// Objects take what they ask for while it fits beside the others' charges;
// past that each gets the largest halving that fits, never less than the
// floor (a sixteenth of a megapixel); asking again replaces an object's own charge (it is not counted
// against itself), and a released charge makes room again.
TEST(ShowPixelBudget, LevelsAndScalesFitBesideTheOthers) {
  auto B = TRef<TShowPixelBudget>::Adopt(new TShowPixelBudget(1000000));
  int A = 0, C = 0, D = 0, E = 0;
  EXPECT_EQ(B->FitLevel(&A, 1000, 600, 0), 0);  // 600,000 pixels
  EXPECT_EQ(B->Used(), 600000);
  // 400,000 left: 1000 x 600 halved once is 150,000.
  EXPECT_EQ(B->FitLevel(&C, 1000, 600, 0), 1);
  EXPECT_EQ(B->Used(), 750000);
  // Asked again, A's own charge is room for it: the same level.
  EXPECT_EQ(B->FitLevel(&A, 1000, 600, 0), 0);
  EXPECT_EQ(B->Used(), 750000);
  // A level asked deeper than needed stays.
  EXPECT_EQ(B->FitLevel(&D, 100, 100, 2), 2);
  EXPECT_EQ(B->Used(), 750000 + 625);
  // A text of 2000 x 1000 at scale 1 (2,000,000 pixels): 249,375 left, so
  // a quarter each way (125,000).
  EXPECT_DOUBLE_EQ(B->FitScale(&E, 2000, 1000, 1.0), 0.25);
  EXPECT_EQ(B->Used(), 750000 + 625 + 125000);
  // 124,375 left: the largest level within them (256 x 256).
  int F = 0, G = 0;
  EXPECT_EQ(B->FitLevel(&F, 65535, 65535, 0), 8);
  // With less room than the floor left, an object keeps the floor: 3750 x
  // 37.5 (140,625 pixels), not a quarter of it.
  EXPECT_DOUBLE_EQ(B->FitScale(&G, 30000, 300, 1.0), 0.125);
  EXPECT_GT(B->Used(), B->Limit);
  B->Release(&F);
  B->Release(&G);
  B->Release(&A);
  EXPECT_EQ(B->Used(), 150000 + 625 + 125000);
  // A's room is back for the next.
  int H = 0;
  EXPECT_EQ(B->FitLevel(&H, 1000, 600, 0), 0);
  B->Release(&H);
  B->Release(&C);
  B->Release(&D);
  B->Release(&E);
  B->Release(&E);  // twice: nothing
  EXPECT_EQ(B->Used(), 0);
}
