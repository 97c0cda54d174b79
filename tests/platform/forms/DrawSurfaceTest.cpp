// The drawing surface's own operations over a recording surface: fractional
// fills, tiled brushes, transforms and the frame utilities.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "platform/forms/DrawSurfaceUtils.h"

namespace {

struct TSurfaceFill {
  TRect R;
  TFColorA C;
  bool operator==(const TSurfaceFill&) const = default;
};

class TRecordingSurface : public TDrawSurface {
public:
  std::vector<TSurfaceFill> Fills;
  std::vector<TPoint> Images;
  void FillRect(const TRect& R, const TFColorA& C) override { Fills.push_back({R, C}); }
  void TextElementOut(TTextElement*, const TPoint&, const TRect&) override {}
  void DrawImage(TImage*, const TRect&, int32_t X, int32_t Y) override { Images.push_back({X, Y}); }
  void DrawImageEx(TImage*, const TRect&, TDrawTransform&) override {}
  // The pixels covered, each as often as it was filled.
  std::vector<int32_t> Coverage(int32_t W, int32_t H) const {
    std::vector<int32_t> P(size_t(W * H), 0);
    for (const auto& F : Fills)
      for (int32_t Y = F.R.Top; Y < F.R.Bottom; ++Y)
        for (int32_t X = F.R.Left; X < F.R.Right; ++X)
          if (X >= 0 && Y >= 0 && X < W && Y < H) ++P[size_t(Y * W + X)];
    return P;
  }
};

// A picture that has a size and no pixels: only its size is read here.
class TSizeOnlyStore : public TBitmapStore {
protected:
  TMipLevelResult GetMipLevel(int32_t, TPixelFormat*, TBitmapClass) override { return {}; }
};

TRef<TImage> MakeSizedImage(int32_t W, int32_t H) {
  auto Store = MakeRef<TSizeOnlyStore>();
  Store->Params.Size = {W, H};
  return TRef<TImage>::Adopt(new TImage(Store.Get()));
}

const TFColorA Opaque{10, 20, 30, 255};

}  // namespace

TEST(DrawSurface, FloatFillCoversEdgePixelsPartly) {
  auto S = MakeRef<TRecordingSurface>();
  S->FillFloatRect({0.5f, 0, 2.5f, 1}, Opaque);
  ASSERT_EQ(S->Fills.size(), 3u);
  EXPECT_EQ(S->Fills[0], (TSurfaceFill{Rect(0, 0, 1, 1), {10, 20, 30, 127}}));
  EXPECT_EQ(S->Fills[1], (TSurfaceFill{Rect(1, 0, 2, 1), Opaque}));
  EXPECT_EQ(S->Fills[2], (TSurfaceFill{Rect(2, 0, 3, 1), {10, 20, 30, 127}}));
  // Inside one pixel: the alpha is scaled by 128 per axis.
  S->Fills.clear();
  S->FillFloatRect({0.25f, 0.25f, 0.75f, 0.75f}, Opaque);
  ASSERT_EQ(S->Fills.size(), 1u);
  EXPECT_EQ(S->Fills[0].R, Rect(0, 0, 1, 1));
  EXPECT_EQ(S->Fills[0].C.A, 255 * 128 / 256 * 128 / 256);
  // Whole edges join the middle band; an empty rectangle draws nothing.
  S->Fills.clear();
  S->FillFloatRect({1, 1, 4, 3.5f}, Opaque);
  ASSERT_EQ(S->Fills.size(), 2u);
  EXPECT_EQ(S->Fills[0], (TSurfaceFill{Rect(1, 1, 4, 3), Opaque}));
  EXPECT_EQ(S->Fills[1].R, Rect(1, 3, 4, 4));
  S->Fills.clear();
  S->FillFloatRect({2, 2, 2, 5}, Opaque);
  EXPECT_TRUE(S->Fills.empty());
}

TEST(DrawSurface, BrushTilesFromItsOriginAndAnEmptyImageDrawsNothing) {
  auto S = MakeRef<TRecordingSurface>();
  auto Tile = MakeSizedImage(10, 8);
  S->FillBrush(Rect(15, 3, 32, 12), Tile.Get(), {0, 0});
  const std::vector<TPoint> Want = {{10, 0}, {20, 0}, {30, 0}, {10, 8}, {20, 8}, {30, 8}};
  EXPECT_EQ(S->Images, Want);
  S->Images.clear();
  auto Empty = MakeSizedImage(0, 8);
  S->FillBrush(Rect(0, 0, 100, 100), Empty.Get(), {0, 0});
  S->FillBrush(Rect(0, 0, 100, 100), nullptr, {0, 0});
  EXPECT_TRUE(S->Images.empty());
}

TEST(DrawSurface, TransformModesAndBoxes) {
  TDrawTransform T;
  T.Reset();
  T.SetVectors({1, 0}, {0, 1});
  EXPECT_EQ(T.Mode, tm_Shift);
  T.SetVectors({2, 0}, {0, 0.5f});
  EXPECT_EQ(T.Mode, tm_Scale);
  T.SetVectors({0, 1}, {-1, 0});
  EXPECT_EQ(T.Mode, tm_Affine);
  T.ResetVectors();
  T.Origin = {0.5f, 0.5f};
  EXPECT_EQ(T.GetAroundBox(10, 10), Rect(0, 0, 11, 11));
  T.SetVectors({-2, 0}, {0, 0.5f});
  T.Origin = {20, 0};
  EXPECT_EQ(T.GetAroundBox(5, 4), Rect(10, 0, 20, 2));
  // A quarter turn: image x runs down, image y runs left.
  T.SetVectors({0, 1}, {-1, 0});
  T.Origin = {10, 0};
  EXPECT_EQ(T.GetAroundBox(4, 3), Rect(7, 0, 10, 4));
  const TFloatPoint P = T.Pos2Point(1, 2);
  EXPECT_FLOAT_EQ(P.X, 8);
  EXPECT_FLOAT_EQ(P.Y, 1);
}

TEST(DrawSurface, FrameUtilities) {
  auto A = MakeRef<TRecordingSurface>(), B = MakeRef<TRecordingSurface>();
  const TRect R = Rect(1, 1, 6, 5), Clip = Rect(0, 0, 8, 8);
  DrawFrame(A.Get(), R, Clip, Opaque);
  DrawFrame3D(B.Get(), R, Clip, Opaque, Opaque, Opaque, Opaque);
  EXPECT_EQ(A->Fills, B->Fills);
  // Every outline pixel once, the inside none.
  const auto Cov = A->Coverage(8, 8);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      const bool Edge = PtInRect(R, X, Y) && (X == 1 || X == 5 || Y == 1 || Y == 4);
      EXPECT_EQ(Cov[size_t(Y * 8 + X)], Edge ? 1 : 0) << X << "," << Y;
    }
  // Corner colours of a raised bevel land on their corner pixels.
  const TFColorA Light{255, 255, 255, 255}, Dark{0, 0, 0, 255}, Mid{128, 128, 128, 255};
  auto C = MakeRef<TRecordingSurface>();
  DrawFrame3D(C.Get(), R, Clip, Light, Mid, Mid, Dark);
  auto ColourAt = [&](int32_t X, int32_t Y) {
    TFColorA Got{};
    for (const auto& F : C->Fills)
      if (PtInRect(F.R, X, Y)) Got = F.C;
    return Got;
  };
  EXPECT_EQ(ColourAt(5, 1), Mid);
  EXPECT_EQ(ColourAt(1, 4), Mid);
  EXPECT_EQ(ColourAt(1, 1), Light);
  EXPECT_EQ(ColourAt(5, 4), Dark);
  // Transparent colours and clipped-away pieces draw nothing.
  auto D = MakeRef<TRecordingSurface>();
  DrawFrame(D.Get(), R, Clip, TFColorA{1, 2, 3, 0});
  DrawFrame(D.Get(), R, Rect(20, 20, 30, 30), Opaque);
  EXPECT_TRUE(D->Fills.empty());
  // Exclusion fills the ring around the hole exactly once.
  auto E = MakeRef<TRecordingSurface>();
  FillRectExlude(E.Get(), Rect(0, 0, 6, 6), Rect(2, 2, 4, 4), Clip, Opaque);
  const auto Ring = E->Coverage(8, 8);
  for (int32_t Y = 0; Y < 6; ++Y)
    for (int32_t X = 0; X < 6; ++X)
      EXPECT_EQ(Ring[size_t(Y * 8 + X)], PtInRect(Rect(2, 2, 4, 4), X, Y) ? 0 : 1) << X << "," << Y;
  EXPECT_EQ(FillRectClip(E.Get(), Rect(0, 0, 2, 2), Rect(5, 5, 6, 6), Opaque), EmptyRect);
}
