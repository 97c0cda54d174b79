// The glyph mask cache: what a mask is found under, its bound and order of
// forgetting, fills from it on several threads, and the fills that bypass it.
#include "graphics/vector/GlyphMaskCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "graphics/vector/RasterHelper.h"

namespace {

// A star about (R, R) whose points alternate between radius R and 0.45 R, so the outline's points
// fit a box of side 2 R. It starts at angle 0, the point (2 R, R), which is also where the closing
// line ends.
TPath MaskStar(float R, int32_t Points) {
  TPath P;
  for (int32_t I = 0; I < 2 * Points; ++I) {
    const double A = 3.14159265358979 * I / Points;
    const float Rad = I % 2 ? R * 0.45f : R;
    AddPathItem(P, float(R + Rad * std::cos(A)), float(R + Rad * std::sin(A)), I == 0 ? pk_Move : pk_Quad);
  }
  // Quads need an even number of points after the move: end on a line.
  AddPathItem(P, 2 * R, R, pk_Line);
  AddPathItem(P, 0, 0, pk_Close);
  return P;
}

// Makes a mask of a single run with the given number of 16-bit coverage values. Its size thus
// grows with Values, and AddRun takes the last index inclusively.
std::shared_ptr<TCoverageMask> MaskOfBytes(size_t Values) {
  auto M = std::make_shared<TCoverageMask>();
  const std::vector<uint16_t> V(Values, 200);
  M->AddRun(0, 0, int32_t(Values) - 1, V.data());
  return M;
}

TEST(GlyphMaskCacheKeys, AMaskIsFoundOnlyUnderItsWholeKey) {
  const TPath P = MaskStar(10, 5);
  // The key points at the path's items, so P has to outlive its use here.
  const TGlyphMaskKey Base{P.Items.data(), P.Count, 1.5f, 0.25f, 40.5f, 8, GlyphMaskExactPlace, false};
  TRef<TGlyphMaskCache> C = MakeRef<TGlyphMaskCache>(1 << 20);
  std::shared_ptr<TCoverageMask> M = MaskOfBytes(16);
  C->Add(Base, M);
  std::shared_ptr<const TCoverageMask> Found = C->Find(Base);
  EXPECT_EQ(Found.get(), M.get());

  TPath Moved = P;
  // The smallest possible change of one coordinate; a comparison with a tolerance would wrongly
  // find the mask.
  Moved.Items[3].Pt.X = std::nextafter(Moved.Items[3].Pt.X, 100.0f);
  TPath Rekinded = P;
  Rekinded.Items[2].Kind = pk_Line;
  // Each entry alters one part of the key. The first two swap in paths of equal length, so that
  // the items' contents have to be compared and not just their number.
  const std::vector<std::function<void(TGlyphMaskKey&)>> Changes = {
      [&](TGlyphMaskKey& K) { K.Items = Moved.Items.data(); },
      [&](TGlyphMaskKey& K) { K.Items = Rekinded.Items.data(); },
      [](TGlyphMaskKey& K) { --K.Count; },
      [](TGlyphMaskKey& K) { K.Scale = std::nextafter(K.Scale, 2.0f); },
      [](TGlyphMaskKey& K) { K.PlaceX = 0.5f; },
      [](TGlyphMaskKey& K) { K.PlaceY = 41.5f; },
      [](TGlyphMaskKey& K) { K.RangeX = 9; },
      [](TGlyphMaskKey& K) { K.RangeY = 6; },
      [](TGlyphMaskKey& K) { K.EvenOdd = true; },
  };
  for (size_t I = 0; I < Changes.size(); ++I) {
    // Starting from Base each time keeps the changes from adding up.
    TGlyphMaskKey K = Base;
    Changes[I](K);
    std::shared_ptr<const TCoverageMask> None = C->Find(K);
    EXPECT_EQ(None.get(), nullptr) << "change " << I;
  }
  EXPECT_EQ(C->GetHits(), 1);
  // Each failed Find counts as one miss, and Add counts as neither hit nor miss.
  EXPECT_EQ(C->GetMisses(), int64_t(Changes.size()));
}

TEST(GlyphMaskCacheBound, StaysWithinItsBytesAndForgetsTheLeastRecentlyUsed) {
  std::vector<TPath> Paths;
  // The radii differ, so the 40 outlines give 40 distinct keys. All paths are made before KeyOf
  // takes pointers into them.
  for (int32_t I = 0; I < 40; ++I) Paths.push_back(MaskStar(float(5 + I), 5));
  auto KeyOf = [&](int32_t I) { return TGlyphMaskKey{Paths[size_t(I)].Items.data(), Paths[size_t(I)].Count, 1, 0, 0, 1, 1, false}; };
  const size_t One = MaskOfBytes(1000)->ByteSize();
  // Room for ten masks plus some spare for what the cache stores besides them, so 40 additions
  // must push others out. The mask size is measured rather than assumed.
  TRef<TGlyphMaskCache> C = MakeRef<TGlyphMaskCache>(10 * One + 2048);
  for (int32_t I = 0; I < 40; ++I) {
    std::shared_ptr<TCoverageMask> M = MaskOfBytes(1000);
    C->Add(KeyOf(I), M);
    EXPECT_LE(C->GetBytes(), C->GetMaxBytes());
    // The first mask is used between additions: it stays.
    std::shared_ptr<const TCoverageMask> First = C->Find(KeyOf(0));
    EXPECT_NE(First.get(), nullptr) << I;
  }
  // The lower bound is loose because the cache's own cost per entry is not fixed by the test; the
  // next line gives the upper one.
  EXPECT_GE(C->GetCount(), 5);
  EXPECT_LE(size_t(C->GetCount()) * One, C->GetMaxBytes());
  // The newest stay, the oldest of the others went.
  std::shared_ptr<const TCoverageMask> Newest = C->Find(KeyOf(39));
  // Key 1 was added right after key 0 but never looked up since, which made it the first candidate
  // to go.
  std::shared_ptr<const TCoverageMask> Old = C->Find(KeyOf(1));
  EXPECT_NE(Newest.get(), nullptr);
  EXPECT_EQ(Old.get(), nullptr);

  // A mask larger than the whole bound is not kept, and pushes nothing out.
  const int32_t Count = C->GetCount();
  // Twenty times the values of an ordinary mask, against a bound of about ten masks. Making room
  // for it would empty the cache in vain, so the count must not change.
  std::shared_ptr<TCoverageMask> Huge = MaskOfBytes(20 * 1000);
  C->Add(KeyOf(1), Huge);
  EXPECT_EQ(C->GetCount(), Count);
  std::shared_ptr<const TCoverageMask> NotKept = C->Find(KeyOf(1));
  EXPECT_EQ(NotKept.get(), nullptr);

  // A mask found stays usable while the cache forgets it.
  std::shared_ptr<const TCoverageMask> Held = C->Find(KeyOf(39));
  C->Clear();
  EXPECT_EQ(C->GetBytes(), 0u);
  ASSERT_EQ(Held->Runs.size(), 1u);
  EXPECT_EQ(Held->Coverage[999], 200);
}

// A fill through the matrix on a fresh target, the reference for FillPathAt.
TRef<TDirectBitmap> MaskReference(const TPath& P, float Scale, const TFloatPoint& At, int32_t W, int32_t H,
                                  int32_t StrokeMode = 0) {
  TRef<TRasterHelper> R = MakeRef<TRasterHelper>();
  // The same colour is set in the tests that compare with this reference; the pixels would differ
  // otherwise.
  R->Color = TFColorA{250, 20, 90, 200};
  R->BeginPaint(W, H);
  R->SetMatrixTransform(Matrix(Scale, 0, 0, Scale, At.X, At.Y));
  // The contour width 2.5 has to equal the LineWidth of the stroke test.
  if (StrokeMode)
    R->AddContour(P, 2.5f, true);
  else
    R->AddPath(P, false);
  return TRef<TDirectBitmap>::Adopt(R->EndPaint());
}

bool SamePixels(TDirectBitmap* A, TDirectBitmap* B) {
  if (A->Width != B->Width || A->Height != B->Height) return false;
  // Compared row by row through Row32, so the test does not depend on how rows are laid out in
  // memory.
  for (int32_t Y = 0; Y < A->Height; ++Y)
    if (std::memcmp(A->Row32(Y), B->Row32(Y), size_t(A->Width) * 4) != 0) return false;
  return true;
}

// Shapes at places spread over the target (partly outside it too), drawn
// by four threads at once through one small cache that keeps forgetting.
TEST(GlyphMaskCacheThreads, FillsFromASharedCacheMatchTheReference) {
  std::vector<TPath> Shapes;
  for (int32_t I = 0; I < 6; ++I) Shapes.push_back(MaskStar(float(6 + 3 * I), 4 + I));
  // The fractions vary so that shapes fall differently on the pixel grid. The fourth place hangs
  // over the left edge, and the last over the right and bottom edges of the 200 x 110 target.
  const TFloatPoint Places[] = {{3.5f, 2.25f}, {70.5f, 2.25f}, {130.125f, 40.7f}, {-12.3f, 60.5f}, {188.9f, 95.1f}};
  constexpr int32_t W = 200, H = 110;
  std::vector<TRef<TDirectBitmap>> Refs;
  // Places vary fastest, so shape S at place P is reference S x 5 + P; shape 2 at place 3 is
  // number 13.
  for (const TPath& S : Shapes)
    for (const TFloatPoint& At : Places) Refs.push_back(MaskReference(S, 1.25f, At, W, H));
  TRef<TGlyphMaskCache> Cache = MakeRef<TGlyphMaskCache>(12 * 1024);
  // One counter for each thread, so none of them needs a lock. They are read after all threads
  // have been joined.
  std::vector<int32_t> Wrong(4, 0);
  std::vector<std::thread> Threads;
  // T is captured by value because the loop goes on changing it while threads start. The rest is
  // captured by reference and outlives the joins.
  for (int32_t T = 0; T < 4; ++T)
    Threads.emplace_back([&, T] {
      // Each thread paints with its own helper; the cache is the one object they all modify.
      TRef<TRasterHelper> R = MakeRef<TRasterHelper>();
      R->Color = TFColorA{250, 20, 90, 200};
      for (int32_t Round = 0; Round < 20; ++Round)
        for (size_t S = 0; S < Shapes.size(); ++S)
          for (size_t P = 0; P < std::size(Places); ++P) {
            // EndPaint hands the bitmap over, so each fill begins a fresh target.
            R->BeginPaint(W, H);
            R->FillPathAt(Shapes[S], 1.25f, Places[P], Cache.Get());
            TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(R->EndPaint());
            if (!SamePixels(B.Get(), Refs[S * std::size(Places) + P].Get())) ++Wrong[size_t(T)];
          }
    });
  for (std::thread& T : Threads) T.join();
  EXPECT_EQ(Wrong, std::vector<int32_t>(4, 0));
  EXPECT_LE(Cache->GetBytes(), Cache->GetMaxBytes());
  // Without a hit the pixel comparison would say nothing about masks taken from the cache.
  EXPECT_GT(Cache->GetHits(), 0);
}

TEST(GlyphMaskCacheBypass, StrokesHugeAndBrokenOutlinesAreNotCached) {
  TRef<TGlyphMaskCache> Cache = MakeRef<TGlyphMaskCache>(1 << 20);
  TRef<TRasterHelper> R = MakeRef<TRasterHelper>();
  R->Color = TFColorA{250, 20, 90, 200};
  const TPath Star = MaskStar(20, 5);

  R->BeginPaint(60, 60);
  R->StrokeMode = 1;
  R->LineWidth = 2.5f;
  EXPECT_TRUE(R->FillPathAt(Star, 1, {5.5f, 5.5f}, Cache.Get()));
  // The helper keeps its stroke mode between paints, so it is reset before the filled shapes that
  // follow.
  R->StrokeMode = 0;
  TRef<TDirectBitmap> Stroked = TRef<TDirectBitmap>::Adopt(R->EndPaint());
  EXPECT_TRUE(SamePixels(Stroked.Get(), MaskReference(Star, 1, {5.5f, 5.5f}, 60, 60, 1).Get()));

  // 600 pixels across: filled through the matrix.
  R->BeginPaint(60, 60);
  // The star is 40 units wide, times 15 gives 600. The offset puts its centre at about (19.5,
  // 29.75), so its inside covers part of the small target and there is something to compare.
  EXPECT_TRUE(R->FillPathAt(Star, 15, {-280.5f, -270.25f}, Cache.Get()));
  TRef<TDirectBitmap> Huge = TRef<TDirectBitmap>::Adopt(R->EndPaint());
  EXPECT_TRUE(SamePixels(Huge.Get(), MaskReference(Star, 15, {-280.5f, -270.25f}, 60, 60).Get()));

  TPath Broken;
  // The outline starts with a line and has no move before it, which FillPathAt must refuse.
  AddPathItem(Broken, 1, 1, pk_Line);
  AddPathItem(Broken, 9, 9, pk_Line);
  R->BeginPaint(20, 20);
  EXPECT_FALSE(R->FillPathAt(Broken, 1, {1.5f, 1.5f}, Cache.Get()));
  TRef<TDirectBitmap> Nothing = TRef<TDirectBitmap>::Adopt(R->EndPaint());
  // An empty path gives the blank target that a refused fill must leave behind.
  EXPECT_TRUE(SamePixels(Nothing.Get(), MaskReference(TPath{}, 1, {0, 0}, 20, 20).Get()));
  // Checked after the stroke, the huge fill and the broken path, so none of the three may have
  // added a mask.
  EXPECT_EQ(Cache->GetCount(), 0);
  EXPECT_FALSE(R->FillPathAt(Star, 1, {0, 0}, Cache.Get()));  // no target
}

}  // namespace
