// Vector icons: the sizes of every glyph at the scales controls use, the
// coverage of the ring and its centre dot, the needle's margin, and the
// caches (same request, same image; another colour or scale, a new one;
// cached images are not leaks).
#include "toolkit/core/VectorIcons.h"

#include <gtest/gtest.h>

#include "base/RefObject.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"

namespace {

struct VectorIconsFixture : testing::Test {
  void TearDown() override { ReleaseVectorIcons(); }
};

uint8_t VectorIconAlpha(TImage* I, int32_t X, int32_t Y) {
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(new TDirectBitmap(I->Width(), I->Height(), PF_BGRA8));
  B->Assign(I->GetOriginalBitmap());
  return B->Row32(Y)[X].A;
}

struct TreeArrowCase {
  float Scale;
  bool Expanded;
  int32_t W, H;
};

class VectorTreeArrowSize : public VectorIconsFixture, public testing::WithParamInterface<TreeArrowCase> {};

TEST_P(VectorTreeArrowSize, CollapsedIsTallExpandedIsWide) {
  const TreeArrowCase& C = GetParam();
  for (bool Hot : {false, true}) {
    TImage* I = GetTreeArrowModern(nullptr, C.Scale, C.Expanded, Hot, false);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Width(), C.W);
    EXPECT_EQ(I->Height(), C.H);
    EXPECT_EQ(GetTreeArrow(nullptr, C.Scale, C.Expanded, Hot, false), I) << "the same slot";
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, VectorTreeArrowSize,
                         testing::Values(TreeArrowCase{1.0f, false, 6, 9}, TreeArrowCase{1.0f, true, 9, 6},
                                         TreeArrowCase{2.0f, false, 12, 19}, TreeArrowCase{2.0f, true, 19, 12},
                                         TreeArrowCase{1.5f, false, 10, 15}));

TEST_F(VectorIconsFixture, TreeArrowSlotsFollowTheScaleAndTheirColours) {
  TImage* A1 = GetTreeArrowModern(nullptr, 1.0f, false, false, true);
  TImage* A2 = GetTreeArrowModern(nullptr, 2.0f, false, false, false);
  EXPECT_EQ(A2->Width(), 12) << "a window at another scale gets arrows of its own size";
  EXPECT_EQ(A1->Width(), 6) << "the caller's reference keeps the earlier image";
  FreeImage(A1);
  // The collapsed arrow points right: its tip (the right edge's middle) is
  // drawn, the middle of its left edge is the notch.
  TImage* Hot = GetTreeArrowModern(nullptr, 2.0f, false, true, false);
  EXPECT_GT(VectorIconAlpha(Hot, 11, 9), 128);
  EXPECT_LT(VectorIconAlpha(Hot, 0, 9), 64);
  TImage* Sub = GetTreeArrowSubmenu(1.0f, CLA_BLACK);
  ASSERT_NE(Sub, nullptr);
  EXPECT_EQ(Sub->Width(), 6);
  EXPECT_EQ(Sub->Height(), 9);
  EXPECT_EQ(Sub->RefCount(), 1) << "new, not cached";
  FreeImage(Sub);
}

// The test main counts live objects around every test: what the caches make
// on first request must all be marked as kept, or the first test drawing a
// tree or a drop-down would be charged with a leak.
TEST_F(VectorIconsFixture, FirstMakingsAddNoCountedObject) {
  ReleaseVectorIcons();
  const int Before = LiveObjectCount();
  for (int Slot = 0; Slot < 4; ++Slot) ASSERT_NE(GetTreeArrowModern(nullptr, 1.0f, Slot & 1, Slot & 2, false), nullptr);
  ASSERT_NE(GetOptionsIcon(1.0f, CLA_BLACK, false), nullptr);
  ASSERT_NE(GetDirectionArrow(1.0f, dirRight, false), nullptr);
  TImage* Drop = GetDropDownArrow(nullptr, 1.0f, CLA_BLACK);
  ASSERT_NE(Drop, nullptr);
  FreeImage(Drop);
  EXPECT_EQ(LiveObjectCount(), Before);
}

TEST_F(VectorIconsFixture, CircleIsARingWithACentreDot) {
  const TFColorA Blue{200, 40, 10, 255};
  TImage* C = GetCircleIcon(1.0f, Blue);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Width(), 40);
  EXPECT_EQ(C->Height(), 40);
  // The ring spans radii 18.5 to 20 from the centre (20, 20): pixel 0 (19
  // to 20 away) lies wholly inside it, pixel 1 (18 to 19) half; the hole is
  // empty; the dot (radius 1.5) covers the centre pixels.
  EXPECT_GT(VectorIconAlpha(C, 0, 20), 200);
  EXPECT_GT(VectorIconAlpha(C, 1, 20), 60);
  EXPECT_LT(VectorIconAlpha(C, 1, 20), 200);
  EXPECT_EQ(VectorIconAlpha(C, 10, 20), 0);
  EXPECT_EQ(VectorIconAlpha(C, 20, 10), 0);
  EXPECT_GT(VectorIconAlpha(C, 19, 19), 200);
  EXPECT_GT(VectorIconAlpha(C, 20, 20), 200);
  TImage* Again = GetCircleIcon(1.00001f, Blue);
  EXPECT_EQ(Again, C) << "within 0.0001 of the slot's scale";
  EXPECT_EQ(C->RefCount(), 3) << "counted: each call adds the caller's reference";
  FreeImage(Again);
  FreeImage(C);
  TImage* Big = GetCircleIcon(2.0f, Blue);
  EXPECT_EQ(Big->Width(), 80);
  FreeImage(Big);
}

TEST_F(VectorIconsFixture, DotIconKeepsTheLastRequest) {
  const TFColorA Red{0, 0, 255, 255}, Green{0, 255, 0, 255};
  EXPECT_EQ(GetDotIcon(8, 8, TFColorA{0, 0, 255, 0}, 0), nullptr) << "transparent colour";
  EXPECT_EQ(GetDotIcon(0, 8, Red, 0), nullptr);
  TImage* A = GetDotIcon(8, 6, Red, 0);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Width(), 8);
  EXPECT_EQ(A->Height(), 6);
  TImage* B = GetDotIcon(8, 6, Red, 0);
  EXPECT_EQ(A, B);
  EXPECT_EQ(A->RefCount(), 3);
  // Radius 2 at the centre (4, 3): (1, 3) is outside, (4, 3) inside.
  TImage* Small = GetDotIcon(8, 6, Green, 2.0f);
  EXPECT_NE(Small, A) << "another request replaces the slot";
  EXPECT_EQ(A->RefCount(), 2) << "the slot let go of its reference";
  EXPECT_EQ(VectorIconAlpha(Small, 1, 3), 0);
  EXPECT_GT(VectorIconAlpha(Small, 4, 3), 200);
  FreeImage(Small);
  FreeImage(A);
  FreeImage(B);
}

TEST_F(VectorIconsFixture, SizesOfTheOtherGlyphs) {
  TImage* D = GetDropDownArrow(nullptr, 1.0f, CLA_BLACK);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Width(), 7);
  EXPECT_EQ(D->Height(), 4);
  TImage* D2 = GetDropDownArrow(nullptr, 1.0f, CLA_BLACK);
  EXPECT_EQ(D, D2);
  TImage* D3 = GetDropDownArrow(nullptr, 2.0f, CLA_BLACK);
  EXPECT_EQ(D3->Width(), 13);
  EXPECT_EQ(D3->Height(), 7);
  for (TImage* I : {D, D2, D3}) TRefObject::Free(I);

  TImage* O = GetOptionsIcon(1.0f, CLA_BLACK, false);
  ASSERT_NE(O, nullptr);
  EXPECT_EQ(O->Width(), 16);
  EXPECT_EQ(O->Height(), 10);
  EXPECT_EQ(GetOptionsIcon(1.0f, CLA_BLACK, false), O);
  EXPECT_EQ(VectorIconAlpha(O, 5, 5), 0) << "the cog's hole";
  EXPECT_GT(VectorIconAlpha(O, 5, 2), 128) << "the cog around it";
  EXPECT_EQ(GetOptionsIcon(1.5f, CLA_BLACK, false)->Width(), 24);

  TImage* L = GetDirectionArrow(1.0f, dirLeft, false);
  EXPECT_EQ(L->Width(), 5);
  EXPECT_EQ(L->Height(), 9);
  EXPECT_EQ(GetDirectionArrow(2.0f, dirRight, false)->Height(), 19);

  TImage* N = GetAngleLine(45, 1.0, CLA_WHITE);
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->Width(), 20);
  EXPECT_EQ(N->Height(), 4);
  EXPECT_EQ(VectorIconAlpha(N, 0, 1), 0) << "transparent margin";
  EXPECT_EQ(VectorIconAlpha(N, 1, 1), 255);
  EXPECT_EQ(VectorIconAlpha(N, 18, 2), 255);
  EXPECT_EQ(VectorIconAlpha(N, 19, 2), 0);
  FreeImage(N);

  EXPECT_EQ(GetRoundedRect(0, 5, 2, CLA_WHITE), nullptr);
  TImage* R = GetRoundedRect(20, 10, 4, CLA_WHITE);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(VectorIconAlpha(R, 10, 5), 255);
  EXPECT_LT(VectorIconAlpha(R, 0, 0), 64) << "rounded corner";
  FreeImage(R);
}

TEST(VectorImageLists, ListsGrowAndFreeTheirImages) {
  TImageList L;
  EXPECT_EQ(L.AllocItem(2), 0);
  EXPECT_EQ(L.AllocItem(2), 1);
  EXPECT_EQ(L.AllocItem(2), 2);
  EXPECT_EQ(L.Items.size(), 4u);
  L.Items[1] = GetRoundedRect(4, 4, 1, CLA_WHITE);
  EXPECT_NE(L.GetImage(1), nullptr);
  EXPECT_EQ(L.GetImage(7), nullptr);
  L.SetCount(1);
  EXPECT_EQ(L.GetImage(1), nullptr) << "freed from N on";
  L.SetCount(-3);
  EXPECT_EQ(L.Count, 0);
  TImageCollection C;
  EXPECT_EQ(C.FindFactorList(2), -1);
  const int32_t I = C.GetFactorList(2);
  EXPECT_EQ(C.GetFactorList(2), I);
  EXPECT_EQ(C.Items.size(), 4u);
  C.Items[size_t(I)].List.AllocItem(1);
  C.Items[size_t(I)].List.Items[0] = GetRoundedRect(4, 4, 1, CLA_WHITE);
  EXPECT_NE(C.GetImage(I, 0), nullptr);
  EXPECT_EQ(C.GetImage(I + 1, 0), nullptr);
  C.Clear();
  EXPECT_EQ(C.GetImage(I, 0), nullptr);
}

}  // namespace
