// Tiled textures, render-target pools, shared image textures and colour-grade
// textures on the GL back end.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "ScreenFixture.h"
#include "gpu/gl/GLTexture.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/ColorGradeTexture.h"
#include "gpu/textures/MultiTexture.h"
#include "gpu/textures/RenderTargetPool.h"
#include "gpu/textures/TextureManager.h"
#include "gpu/textures/TextureSource.h"
#include "gpu/textures/TileLayout.h"
#include "graphics/images/BitmapStore.h"

namespace {

// A picture whose every pixel differs from its neighbours.
TRef<TSysBitmap> Picture(int32_t W, int32_t H) {
  auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF_BGRA8));
  // Each component grows by an odd step modulo 256, so the picture repeats every 256 columns and
  // rows: column 256 holds the same colours as column 0.
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) B->Pixels32(Y)[X] = {uint8_t(X * 7), uint8_t(Y * 5), uint8_t((X + Y) * 3), 255};
  return B;
}

using RenderTargets = ScreenTest;

TEST_F(RenderTargets, PoolSizesArePowersOfTwoAndASizeChangeEmptiesThePool) {
  auto Pool = MakeRef<TRenderTargetManager>(true, false, true);
  // Each side is rounded up on its own: 300 becomes 512 and 200 becomes 256.
  Pool->SetSize({300, 200});
  EXPECT_EQ(Pool->Size, (TSize{512, 256}));
  TRenderTargetTexture* A = Pool->GetTarget(Screen);
  ASSERT_NE(A->GetTexture(), nullptr);
  EXPECT_EQ(A->TextureType, tt_AlphaRenderTargetTransparent);
  EXPECT_TRUE(A->Premultiplied);
  EXPECT_EQ(A->Pool, Pool.Get());
  // Releasing the borrower's reference returns it; the next request gets it back.
  A->Free();
  EXPECT_EQ(Pool->RestingCount(), 1);
  TRenderTargetTexture* B = Pool->GetTarget(Screen);
  EXPECT_EQ(B, A);
  EXPECT_NE(B->GetTexture(), nullptr);
  // A direct ReturnTarget puts the target to rest just as Free did above.
  Pool->ReturnTarget(B);
  // 500 x 250 rounds to the 512 x 256 already set, so the resting target stays. 513 is the first
  // width that needs 1024, and that change drops it.
  Pool->SetSize({500, 250});
  EXPECT_EQ(Pool->RestingCount(), 1);
  Pool->SetSize({513, 250});
  EXPECT_EQ(Pool->Size, (TSize{1024, 256}));
  EXPECT_EQ(Pool->RestingCount(), 0);
}

TEST_F(RenderTargets, AnExactPoolLendsTargetsOfTheSizeSet) {
  auto Pool = MakeRef<TRenderTargetManager>(false, false, false, true);
  Pool->SetSize({300, 200});
  EXPECT_EQ(Pool->Size, (TSize{300, 200}));
  TRenderTargetTexture* A = Pool->GetTarget(Screen);
  ASSERT_NE(A->GetTexture(), nullptr);
  EXPECT_EQ(A->Size, (TSize{300, 200}));
  EXPECT_EQ(A->TexWidth, 300);
  EXPECT_EQ(A->TexHeight, 200);
  Pool->ReturnTarget(A);
  // Any other size is another size: the resting target goes.
  Pool->SetSize({301, 200});
  EXPECT_EQ(Pool->RestingCount(), 0);
}

TEST_F(RenderTargets, LentTargetsOutliveAResizeAndTheirPool) {
  auto Pool = MakeRef<TRenderTargetManager>(false, false, false);
  Pool->SetSize({64, 64});
  TRenderTargetTexture* Old = Pool->GetTarget(Screen);
  EXPECT_EQ(Old->TextureType, tt_RenderTarget);
  Pool->SetSize({128, 128});
  // A target of the old size is freed instead of joining the new pool.
  Old->Free();
  EXPECT_EQ(Pool->RestingCount(), 0);
  // This target has the new size and is still on loan when the pool's only reference goes, so the
  // pool must clear the target's Pool pointer before Free runs on it.
  TRenderTargetTexture* Kept = Pool->GetTarget(Screen);
  Pool.Reset();
  // The pool went first: the target is a plain texture now.
  EXPECT_EQ(Kept->Pool, nullptr);
  EXPECT_NE(Kept->GetTexture(), nullptr);
  Kept->Free();
}

using TiledTextures = ScreenTest;

TEST_F(TiledTextures, ATwoTileImageDrawsSeamlessly) {
  // SetUp has already opened a 32 x 32 screen. OpenScreen overwrites the fixture's pointers
  // without freeing what they held, so the first screen has to be closed before a larger one is
  // opened.
  CloseScreen();
  OpenScreen(600, 20);
  auto Pic = Picture(600, 20);
  auto Man = MakeRef<TTextureManager6>(Screen);
  auto MT = MakeRef<TMultiTexture6>(Man.Get());
  MT->SetSource(Pic.Get(), false, Rect(0, 0, 600, 20), 0, 0, false, false);
  MT->NearestFilter = true;
  // The position is half the target's size, as in the other draws of these tests. With it and the
  // unit axes, picture pixel (x, y) lands on target pixel (x, y), which the comparison below
  // relies on. The tiles are made by this draw, so the count is read only afterwards.
  MT->DrawQuad({0, 0}, {0, 0}, {300, 10, -1000}, {1, 0}, {0, 1});
  ASSERT_EQ(MT->GetCount(), int32_t(PlanTiles(600, 20).size()));
  ASSERT_GE(MT->GetCount(), 2);
  auto B = Pixels();
  int Bad = 0;
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 600; ++X) {
      const TFColorA G = B->Pixels32(Y)[X], Want = Pic->Pixels32(Y)[X];
      // Bad goes up only when a channel is off by more than 1, because the && skips the increment
      // otherwise. The first five such pixels are reported one by one, the rest only counted.
      if ((std::abs(G.R - Want.R) > 1 || std::abs(G.G - Want.G) > 1 || std::abs(G.B - Want.B) > 1) && Bad++ < 5)
        ADD_FAILURE() << "pixel " << X << "," << Y;
    }
  EXPECT_EQ(Bad, 0);
  // With antialiased edges the fringe tiles draw through the screen's
  // antialiased quads; the inside keeps the picture.
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  Screen->SetRenderTarget(Target, 0, 0, false);
  MT->NearestFilter = false;
  MT->AntialiasEdges = true;
  MT->DrawQuad({0, 0}, {0, 0}, {300, 10, -1000}, {1, 0}, {0, 1});
  auto A = Pixels();
  // These points lie at least five pixels inside the picture, away from the fringe. The tolerance
  // is 2 here instead of 1, since nearest filtering is now off.
  for (const TPoint P : {TPoint{5, 10}, TPoint{300, 10}, TPoint{590, 10}})
    ExpectPixel(A->Pixels32(P.Y)[P.X], Pic->Pixels32(P.Y)[P.X], 2, "inside the antialiased picture");
}

TEST_F(TiledTextures, OnlyTheImageEdgesInsideATileGetAFringe) {
  // 600 x 20 in two tiles: the left one holds the image's left edge, the
  // right one its right edge; both hold top and bottom.
  auto Plan = PlanTiles(600, 20);
  ASSERT_EQ(Plan.size(), 2u);
  // Moves the image's rectangle into the tile's own coordinates. A tile at offset 500, for
  // instance, would see the image reach from -500 to 100: its left edge lies outside the tile and
  // gets no fringe, its right edge lies inside and does.
  auto InTile = [](const TTilePlace& T) {
    return TFloatRect{0.0f - float(T.Offset.X), 0.0f - float(T.Offset.Y), 600.0f - float(T.Offset.X),
                      20.0f - float(T.Offset.Y)};
  };
  EXPECT_EQ(TileEdgeSides(InTile(Plan[0]), Plan[0].UsedSize), as_Left | as_Top | as_Bottom);
  EXPECT_EQ(TileEdgeSides(InTile(Plan[1]), Plan[1].UsedSize), as_Right | as_Top | as_Bottom);
}

TEST_F(TiledTextures, OpacityZeroUploadsAndDrawsNothing) {
  auto Pic = Picture(20, 20);
  auto Man = MakeRef<TTextureManager6>(Screen);
  auto MT = MakeRef<TMultiTexture6>(Man.Get());
  MT->SetSource(Pic.Get(), false, Rect(0, 0, 20, 20), 0, 0, false, false);
  // With no opacity the draw ends before any tile is made, so the count stays 0 and the target
  // keeps its transparent pixels, even at (5, 5), which the picture would cover.
  MT->Opacity = 0;
  MT->DrawQuad({0, 0}, {0, 0}, {16, 16, -1000}, {1, 0}, {0, 1});
  EXPECT_EQ(MT->GetCount(), 0);
  EXPECT_EQ(Pixels()->Pixels32(5)[5].A, 0);
}

TEST_F(TiledTextures, ReturnedTilesRestThreeFrames) {
  // MINRETURNDELAY is shared by the whole program, so its value is put back at the end for the
  // tests that follow.
  const uint32_t Saved = MINRETURNDELAY;
  MINRETURNDELAY = 3;
  auto Man = MakeRef<TTextureManager6>(Screen);
  TTileManager* M = Man->GetBestTileMan(64, 64);
  ASSERT_EQ(M->TileWidth, 64);
  // The frame number is set by hand, as no real frames pass. The tile is returned in frame 100 and
  // the delay is 3, so requests in frames 100, 101 and 102 get other tiles and frame 103 gets it
  // back.
  Screen->FrameCount = 100;
  TTextureTile* T = M->AllocTile(64, 64);
  T->Return();
  // The tiles handed out are kept until the loop is over, so the one returned in frame 100 stays
  // the only tile at rest.
  std::vector<TTextureTile*> Held;
  for (int32_t Frame = 100; Frame <= 103; ++Frame) {
    Screen->FrameCount = Frame;
    TTextureTile* Again = M->AllocTile(10, 10);
    EXPECT_EQ(Again == T, Frame >= 103) << Frame;
    // The used size follows the latest request, also for the tile that was first lent for 64 x 64.
    EXPECT_EQ(Again->UsedSize, (TSize{10, 10}));
    Held.push_back(Again);
  }
  for (TTextureTile* Tile : Held) Tile->Return();
  MINRETURNDELAY = Saved;
}

TEST_F(TiledTextures, DisposingTheManagerDetachesItsTextures) {
  auto Pic = Picture(100, 100);
  auto Man = MakeRef<TTextureManager6>(Screen);
  auto MT = MakeRef<TMultiTexture6>(Man.Get());
  MT->SetSource(Pic.Get(), false, Rect(0, 0, 100, 100), 0, 0, false, false);
  MT->UpdateFast();
  ASSERT_EQ(MT->GetCount(), 1);
  // This drops the test's reference to the manager while the texture still has a tile. The
  // texture's pointer is cleared, so later updates find no manager instead of a freed one.
  Man.Reset();
  EXPECT_EQ(MT->TextureManager, nullptr);
  // The tile in use frees itself on return; a new source gets no tiles.
  MT->SetSource(Pic.Get(), false, Rect(0, 0, 100, 100), 0, 0, false, false);
  MT->UpdateFast();
  EXPECT_EQ(MT->GetCount(), 0);
}

TEST_F(TiledTextures, AWorkerPreloadsWhileTheRenderThreadDraws) {
  CloseScreen();
  OpenScreen(300, 200);
  auto Drawn = Picture(300, 200), Loaded = Picture(280, 190);
  // Both pictures come from the same formula, so B is replaced by a falling ramp to tell them
  // apart. It wraps past column 255: column 279 gets 232.
  for (int32_t Y = 0; Y < 190; ++Y)
    for (int32_t X = 0; X < 280; ++X) Loaded->Pixels32(Y)[X].B = uint8_t(255 - X);
  auto Man = MakeRef<TTextureManager6>(Screen);
  auto A = MakeRef<TMultiTexture6>(Man.Get());
  auto B = MakeRef<TMultiTexture6>(Man.Get());
  A->SetSource(Drawn.Get(), false, Rect(0, 0, 300, 200), 0, 0, false, false);
  B->SetSource(Loaded.Get(), false, Rect(0, 0, 280, 190), 0, 0, false, false);
  A->NearestFilter = B->NearestFilter = true;
  // The worker writes this flag while the render thread polls it, so it has to be atomic.
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    B->Preload();
    Done = true;
  });
  int32_t Frames = 0;
  // At least two frames are drawn even if the worker finishes first, and drawing goes on for as
  // long as it is still loading.
  while (!Done || Frames < 2) {
    A->DrawQuad({0, 0}, {0, 0}, {150, 100, -1000}, {1, 0}, {0, 1});
    ++Frames;
  }
  Worker.join();
  ASSERT_GT(B->GetCount(), 0);
  // The worker only stages the pixels. The upload to the textures waits for the draw on the render
  // thread below, after which no tile is staged any more.
  for (int32_t I = 0; I < B->GetCount(); ++I) EXPECT_TRUE(static_cast<TTextureTile*>(B->GetTile(I))->IsStaged());
  // Wipes the frames of the other picture, so that the pixels read back can only come from the
  // preloaded one.
  Screen->Clear({0, 0, 0, 0}, false);
  B->DrawQuad({0, 0}, {0, 0}, {150, 100, -1000}, {1, 0}, {0, 1});
  auto P = Pixels();
  for (const TPoint Pt : {TPoint{0, 0}, TPoint{279, 189}, TPoint{140, 95}, TPoint{255, 60}})
    ExpectPixel(P->Pixels32(Pt.Y)[Pt.X], Loaded->Pixels32(Pt.Y)[Pt.X], 1, "preloaded picture");
  for (int32_t I = 0; I < B->GetCount(); ++I) EXPECT_FALSE(static_cast<TTextureTile*>(B->GetTile(I))->IsStaged());
}

// Rows of W x H pixels in one block, each Pad pixels longer than the picture,
// top-down (Stride left undeclared, as a row table leaves it) or bottom-up.
struct TRowBlock {
  // Owns the pixels. The bitmap is given only row pointers into this block, so Bytes must not be
  // resized once they are set, and a copy of the struct would still refer to the first one's rows.
  std::vector<uint8_t> Bytes;
  TRef<TSysBitmap> Bitmap;
  TRowBlock(int32_t W, int32_t H, TPixelFormat* PF, int32_t Pad, bool BottomUp) {
    // A row of 700 pixels with a padding of 3 takes 703 * 4 = 2812 bytes.
    const size_t Step = size_t(W + Pad) * 4;
    // The filler stays in the padding, so code that steps by the picture's width instead of the
    // row's spacing picks up wrong pixels.
    Bytes.assign(Step * size_t(H), 0xEE);
    TScanLines Rows(size_t(H), nullptr);
    // Bottom-up, row 0 lies last in the block and addresses fall as Y grows: with three rows, row
    // 0 starts at 2 * Step and row 2 at 0.
    for (int32_t Y = 0; Y < H; ++Y) Rows[size_t(Y)] = Bytes.data() + Step * size_t(BottomUp ? H - 1 - Y : Y);
    Bitmap = MakeRef<TSysBitmap>(TSize{W, H}, PF, std::move(Rows), 0);
  }
};

// One way the pixels of a tiled picture reach the tiles' textures.
struct TTileUploadCase {
  const char* Name;
  TPixelFormat* Format;  // of the source picture
  bool Premultiplied, MipMaps, BottomUp, Crop, Staged;
  // An expected result, not a setting: it decides whether the surface must show no lock or exactly
  // one.
  bool Direct;  // written without locking the texture
};

// ScreenTest already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class TileUploads : public ScreenTest, public testing::WithParamInterface<TTileUploadCase> {};

// Every texel of every tile (borders and the unused part included) holds
// the picture pixel nearest to it within the tile's share of the picture,
// byte for byte, whichever way it was written.
TEST_P(TileUploads, EveryTexelHoldsItsPicturePixel) {
  const TTileUploadCase& C = GetParam();
  constexpr int32_t PW = 700, PH = 530, CX = 3, CY = 5;
  // A cropped case puts the 700 x 530 view at (3, 5) in a 706 x 540 bitmap, so an upload that
  // ignores the view's origin reads the wrong pixels.
  const int32_t BW = PW + (C.Crop ? 2 * CX : 0), BH = PH + (C.Crop ? 2 * CY : 0);
  TRowBlock Block(BW, BH, C.Format, 3, C.BottomUp);
  TSysBitmap* Pic = Block.Bitmap.Get();
  const TPoint At = C.Crop ? TPoint{CX, CY} : TPoint{0, 0};
  // Alpha runs from 159 to 255 and the colours do not depend on it, so multiplying or dividing by
  // alpha on the way would change bytes and be noticed.
  for (int32_t Y = 0; Y < BH; ++Y)
    for (int32_t X = 0; X < BW; ++X)
      Pic->Pixels32(Y)[X] = {uint8_t(X * 7 + Y), uint8_t(Y * 5), uint8_t(X ^ Y), uint8_t(255 - (X + 3 * Y) % 97)};
  auto Man = MakeRef<TTextureManager6>(Screen);
  auto MT = MakeRef<TMultiTexture6>(Man.Get());
  MT->SetSource(Pic, false, Rect(At.X, At.Y, At.X + PW, At.Y + PH), 0, 0, C.Premultiplied, false);
  MT->MipMaps = C.MipMaps;
  if (C.Staged) {
    // The join makes the staging complete before the tiles are looked at. The thread is there only
    // so that Preload runs off the render thread.
    std::thread Worker([&] { MT->Preload(); });
    Worker.join();
    for (int32_t I = 0; I < MT->GetCount(); ++I)
      ASSERT_TRUE(static_cast<TTextureTile*>(MT->GetTile(I))->IsStaged());
  }
  MT->UpdateFast();
  ASSERT_EQ(MT->GetCount(), int32_t(PlanTiles(PW, PH).size()));
  ASSERT_GE(MT->GetCount(), 4);
  for (int32_t I = 0; I < MT->GetCount(); ++I) {
    auto* T = static_cast<TTextureTile*>(MT->GetTile(I));
    ASSERT_NE(T->Texture, nullptr);
    EXPECT_FALSE(T->NeedsUpdate);
    EXPECT_FALSE(T->IsStaged());
    T3DSurface* S = T->Texture->GetSurface(0);
    // The direct road writes the rows without a lock; the copy of a tile
    // locked once is gone once uploaded.
    EXPECT_EQ(static_cast<TGLSurface*>(S)->LockCount, C.Direct ? 0 : 1) << "tile " << I;
    EXPECT_TRUE(static_cast<TGLSurface*>(S)->LockBuffer.empty()) << "tile " << I;
    const int32_t W = T->Size.cx, H = T->Size.cy;
    // Read into padded rows too: the readback keeps their spacing.
    TRowBlock Read(W, H, PF_PREMULBGRA8, 5, false);
    ASSERT_TRUE(S->GetData(Read.Bitmap.Get()));
    const TPoint O = T->Offset;
    // First and last picture column in the tile's share. An offset of -1 with 256 used columns
    // gives 0 to 254; an offset of 600 with 101 used gives 600 to 699, cut at the picture's end.
    const int32_t X0 = std::max(0, O.X), X1 = std::min(PW, O.X + T->UsedSize.cx) - 1;
    const int32_t Y0 = std::max(0, O.Y), Y1 = std::min(PH, O.Y + T->UsedSize.cy) - 1;
    int Bad = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const TFColorA G = Read.Bitmap->Pixels32(Y)[X];
        // Texels outside the share repeat its nearest edge pixel: at offset -1, texel 0 wants
        // column 0. The view's origin is added after clamping, so a cropped picture's border
        // repeats the view's own edge and not the bitmap pixels around it.
        const TFColorA Want = Pic->Pixels32(At.Y + std::clamp(Y + O.Y, Y0, Y1))[At.X + std::clamp(X + O.X, X0, X1)];
        if ((G.B != Want.B || G.G != Want.G || G.R != Want.R || G.A != Want.A) && Bad++ < 3)
          ADD_FAILURE() << "tile " << I << " at " << O.X << "," << O.Y << ": texel " << X << "," << Y;
      }
    EXPECT_EQ(Bad, 0) << "tile " << I;
  }
}

// Only bottom-up rows and mip levels are expected to lock the texture. The names become part of
// the test names, where GoogleTest allows only letters, digits and underscores, each name once.
INSTANTIATE_TEST_SUITE_P(
    TiledTextures, TileUploads,
    testing::Values(
        TTileUploadCase{"RowsInTheTextureLayout", PF_BGRA8, false, false, false, false, false, true},
        TTileUploadCase{"PremultipliedRows", PF_PREMULBGRA8, true, false, false, false, false, true},
        TTileUploadCase{"ACroppedView", PF_BGRA8, false, false, false, true, false, true},
        TTileUploadCase{"StagedOnAWorker", PF_BGRA8, false, false, false, true, true, true},
        TTileUploadCase{"BottomUpRowsAreLocked", PF_BGRA8, false, false, true, false, false, false},
        TTileUploadCase{"MipLevelsAreLocked", PF_BGRA8, false, true, false, true, false, false}),
    [](const testing::TestParamInfo<TTileUploadCase>& I) { return std::string(I.param.Name); });

// A bitmap store over one fixed picture.
class TPictureStore : public TBitmapStore {
public:
  // Keeps a plain pointer and takes no reference, so the picture has to outlive the store.
  explicit TPictureStore(TSysBitmap* B) : FB(B) {
    Params.Size = B->GetSize();
    Params.PixelFormat = PF_BGRA8;
  }

protected:
  // Gives the same full-size picture for every level and ignores the requested format. The added
  // reference is for the caller, so that its release does not take away the picture the test still
  // holds.
  TMipLevelResult GetMipLevel(int32_t Level, TPixelFormat*, TBitmapClass) override {
    TRefObject::AddRef(FB);
    return {FB, true, Level};
  }

private:
  TSysBitmap* FB;
};

using SharedTextures = ScreenTest;

TEST_F(SharedTextures, OneTexturePerManagerAndParameters) {
  auto Pic = Picture(40, 30);
  auto Store = MakeRef<TPictureStore>(Pic.Get());
  auto S1 = MakeRef<TTextureSource>(Screen), S2 = MakeRef<TTextureSource>(Screen);
  // Releasing from a store without a texture store makes none.
  S1->ReleaseTextures(Store.Get());
  EXPECT_EQ(GetTexStore(Store.Get(), false), nullptr);
  TTextureParams P;
  // The pointer is borrowed: the item belongs to the store's texture store, and the test never
  // frees it.
  TMultiTexture6* A = S1->GetTexture(Store.Get(), P);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(S1->GetTexture(Store.Get(), P), A);
  EXPECT_NE(S2->GetTexture(Store.Get(), P), A);  // the manager is part of the key
  TTextureParams Cols = P;
  Cols.Columns = 3;  // not tiled: columns do not count
  EXPECT_EQ(S1->GetTexture(Store.Get(), Cols), A);
  TTextureParams Prem = P;
  Prem.Premultiplied = true;
  TMultiTexture6* B = S1->GetTexture(Store.Get(), Prem);
  EXPECT_NE(B, A);
  EXPECT_EQ(A->Source->Width, 40);
  // Only this source's items go.
  S1->ReleaseTextures(Store.Get());
  TTexStore* TS = GetTexStore(Store.Get(), false);
  ASSERT_NE(TS, nullptr);
  EXPECT_EQ(TS->FindTexture(S1->TextureManager, P), nullptr);
  EXPECT_NE(TS->FindTexture(S2->TextureManager, P), nullptr);
}

TEST_F(SharedTextures, TwoThreadsAskingAtOnceKeepOneItem) {
  auto Pic = Picture(40, 30);
  auto Store = MakeRef<TPictureStore>(Pic.Get());
  auto S = MakeRef<TTextureSource>(Screen);
  // Each thread writes only its own element and both are joined before the comparison, so the
  // array needs no lock.
  TMultiTexture6* Got[2] = {};
  std::thread T1([&] { Got[0] = S->GetTexture(Store.Get(), {}); });
  std::thread T2([&] { Got[1] = S->GetTexture(Store.Get(), {}); });
  T1.join();
  T2.join();
  EXPECT_EQ(Got[0], Got[1]);
}

using GradeTextures = ScreenTest;

TEST_F(GradeTextures, VolumeAndFlatTablesGradeThroughTheirPrograms) {
  // EDGE is shared as well. It is set before the first GetTexture builds a table and put back at
  // the end.
  const int32_t SavedEdge = EDGE;
  EDGE = 32;
  auto Cube = MakeRef<TCustomColorGradeTexture>(Screen, ctt_Volume);
  auto Flat = MakeRef<TCustomColorGradeTexture>(Screen, ctt_Flat);
  ASSERT_NE(Cube->GetTexture(), nullptr);
  ASSERT_NE(Flat->GetTexture(), nullptr);
  // A shared profile table stays valid while the texture uses it.
  Cube->SetProfile(GetIdentityImgProfile(), false);
  Cube->SetTransform(nullptr);
  ASSERT_NE(Cube->GetTexture(), nullptr);
  // Identity tables through COLORGRADING and COLORGRADELINEAR keep colours.
  auto Pic = Picture(16, 16);
  for (const char* Program : {"COLORGRADING", "COLORGRADELINEAR"}) {
    T3DTexture* Img = Screen->Renderer->CreateTexture(tt_Managed, {16, 16}, {16, 16}, false);
    TSysBitmap* L = Img->GetSurface(0)->Lock(Rect(0, 0, 16, 16), false);
    L->Assign(Pic.Get());
    Img->GetSurface(0)->Unlock(L);
    Img->SetFiltering(tf_Bilinear);  // stage 0's state samples the tables too
    // COLORGRADING reads the volume table and COLORGRADELINEAR the flat one. The table belongs to
    // its grade texture and is not freed here, unlike Img, which each round creates and frees.
    T3DTexture* Table = std::string(Program) == "COLORGRADING" ? Cube->GetTexture() : Flat->GetTexture();
    auto Op = TRef<TDrawOperator>::Adopt(
        T3DRenderer::CreateDrawOperator(Screen->Renderer, Data2ByteString(Program), bf_Bokeh, 1));
    T3DTexture* Stages[] = {Img, Table, Table};
    auto List = TRef<T3DVertexList>::Adopt(Screen->Renderer->CreateVertexList(6, vf_Color, 3));
    // Turns a unit corner into a vertex: positions span 16 scene units and texture coordinates 0
    // to 1, so each of the 16 texels covers one pixel. The white vertex colour leaves the
    // picture's colours as they are.
    auto V = [&](float X, float Y) {
      TVertexParams P;
      P.Pos = {X * 16, Y * 16, 0};
      P.Tex[0] = {X, Y};
      P.Color = {255, 255, 255, 255};
      return P;
    };
    // Two triangles that share the diagonal from (1, 0) to (0, 1), both wound the same way.
    const TVertexParams Q[6] = {V(0, 0), V(1, 0), V(0, 1), V(1, 0), V(1, 1), V(0, 1)};
    List->SetItems(0, Q, 0, 6);
    List->SetRenderUsage(0, 2, pt_TriangleList);
    // Scene and view have the target's size, so one scene unit is one pixel and the quad fills the
    // top left 16 x 16.
    TScreenState St;
    St.ViewRect = Rect(0, 0, W, H);
    St.SceneRect = {0, 0, float(W), float(H)};
    St.SceneSize = {float(W), float(H)};
    Screen->SetScreenState(St);
    const float Zero[4] = {0, 0, 0, 0};
    Screen->Renderer->SetShaderConstantF(0, Zero, 4, false);
    ASSERT_TRUE(Screen->Renderer->DrawPrimitive(Stages, 3, List.Get(), Op.Get()));
    auto P = Pixels();
    // Samples columns and rows 0, 5, 10 and 15, the picture's corners included.
    for (int32_t Y = 0; Y < 16; Y += 5)
      for (int32_t X = 0; X < 16; X += 5) ExpectPixel(P->Pixels32(Y)[X], Pic->Pixels32(Y)[X], 2, Program);
    Img->Free();
  }
  EDGE = SavedEdge;
}

TEST_F(GradeTextures, NoTextureBeforeTheScreenIsReady) {
  // This screen never gets a device, so GetTexture has to return null and leave Texture unset.
  auto Lone = MakeRef<T3DScreen>();
  auto T = MakeRef<TCustomColorGradeTexture>(Lone.Get(), ctt_Volume);
  EXPECT_EQ(T->GetTexture(), nullptr);
  EXPECT_EQ(T->Texture, nullptr);
}

}  // namespace
