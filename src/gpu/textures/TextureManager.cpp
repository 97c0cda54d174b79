/*
 * Pools texture tiles of fixed sizes, fills them from their owner's source image and draws them as
 * quads. GetBestTileMan picks the pool for a size, and its AllocTile reuses a rested tile or makes
 * one. The upload tries WriteRowsDirect first and falls back to DoUpdateTexture; Stage can prepare
 * the pixels beforehand. Return gives the tile back. Each tile holds a reference to its pool's
 * lock, so that Return can still find out under that lock whether the pool is gone.
 */
#include "gpu/textures/TextureManager.h"

#include <algorithm>
#include <mutex>

#include "base/Threads.h"
#include "files/Log.h"
#include "gpu/Texture3D.h"
#include "gpu/VertexBuffer.h"
#include "gpu/textures/MultiTexture.h"
#include "gpu/textures/TileLayout.h"

namespace {

// Adds the reference that TTextureTile::Dispose gives back, which lets the lock outlive the pool
// that made it.
TCriticalSection* ShareLock(TCriticalSection* Lock) {
  TRefObject::AddRef(Lock);
  return Lock;
}

T3DScreen* ScreenOf(TTileManager* Manager) { return Manager && Manager->Owner ? Manager->Owner->Screen : nullptr; }

}  // namespace

// Repeats the edge pixels of R over the rest of B. R must be non-empty and lie inside B. The sides
// go first, then whole rows are copied, so the corners take R's corner pixels. With R = (2, 1, 6,
// 5) in an 8 x 8 bitmap, columns 0 and 1 copy column 2, columns 6 and 7 copy column 5, row 0
// copies row 1 and rows 5 to 7 copy row 4.
void ExtendBorders(TSysBitmap* B, const TRect& R) {
  const int32_t PS = B->PixelSize();
  int32_t Done = 0;
  // The three loops take one step per row, so the progress runs from 0 to (Height - 1) / Height. A
  // false result ends the work with the remaining rows unfilled.
  auto Step = [&] { return B->DoProgress(float(Done++) / float(std::max(B->Height, 1))); };
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
    if (!Step()) return;
    uint8_t* Row = B->Pixels8(Y);
    for (int32_t X = 0; X < R.Left; ++X) std::copy_n(Row + R.Left * PS, PS, Row + X * PS);
    for (int32_t X = R.Right; X < B->Width; ++X) std::copy_n(Row + (R.Right - 1) * PS, PS, Row + X * PS);
  }
  for (int32_t Y = 0; Y < R.Top; ++Y) {
    if (!Step()) return;
    std::copy_n(B->Pixels8(R.Top), size_t(B->Width) * size_t(PS), B->Pixels8(Y));
  }
  for (int32_t Y = R.Bottom; Y < B->Height; ++Y) {
    if (!Step()) return;
    std::copy_n(B->Pixels8(R.Bottom - 1), size_t(B->Width) * size_t(PS), B->Pixels8(Y));
  }
}

// --- TTextureTile ---

TTextureTile::TTextureTile(TTileManager* AManager, const TSize& Size)
    : TCustomTexture(ScreenOf(AManager)), Manager(AManager), ManagerLock(ShareLock(AManager->Lock)) {
  SetSize(Size);
  NeedsUpdate = true;
}

void TTextureTile::Dispose() {
  TRefObject::Free(std::exchange(FStaged, nullptr));
  TCustomTexture::Dispose();
  TRefObject::Free(std::exchange(ManagerLock, nullptr));
}

// Staged pixels are used up first; otherwise the source is read. A stop by the load callback
// returns with NeedsUpdate still true, which is how Stage and Preload learn that the pixels are
// not complete.
void TTextureTile::DoUpdateTexture(TSysBitmap* Bitmap) {
  if (TSysBitmap* S = std::exchange(FStaged, nullptr)) {
    Bitmap->AssignPixels(Rect(0, 0, Bitmap->Width, Bitmap->Height), S, {0, 0}, 0);
    S->Free();
    NeedsUpdate = false;
    Preloaded = false;
    return;
  }
  if (!LoadCallBack(this)) return;
  TBitmap* Src = Owner ? Owner->Source : nullptr;
  if (Src) Bitmap->AssignPixels(Rect(0, 0, UsedSize.cx, UsedSize.cy), Src, Offset, 0);
  if (!LoadCallBack(this)) return;
  // With Offset.X = -1, a used width of 256 and a source 200 wide, the image covers columns 1 to
  // 200. Column 0 then repeats column 1, and the columns from 201 on repeat column 200.
  if (Src) {
    // The part of the used area whose image pixels exist.
    TRect R{std::max(0, -Offset.X), std::max(0, -Offset.Y), std::min(UsedSize.cx, Src->Width - Offset.X),
            std::min(UsedSize.cy, Src->Height - Offset.Y)};
    R.Right = std::min(R.Right, Bitmap->Width);
    R.Bottom = std::min(R.Bottom, Bitmap->Height);
    if (R.Left < R.Right && R.Top < R.Bottom) ExtendBorders(Bitmap, R);
  }
  NeedsUpdate = false;
  Preloaded = false;
}

void TTextureTile::PerformUpdateTexture() {
  if (Uploaded || !Texture) return;
  Uploaded = true;
  // True also covers a load stopped by the callback: Uploaded then stays true while NeedsUpdate
  // stays true, and Preload starts the upload again. On false, Uploaded is taken back so that the
  // base class does the upload through a bitmap.
  if (!WriteRowsDirect()) {
    Uploaded = false;
    TCustomTexture::PerformUpdateTexture();
  }
}

// Writes the texels straight from staged or source memory, without a bitmap in between. False
// sends the caller to the bitmap route; a staged bitmap is then still in FStaged, where
// DoUpdateTexture finds it.
bool TTextureTile::WriteRowsDirect() {
  // Just level 0 is written below, so a texture with more levels is left to the base class.
  if (TextureType != tt_Managed || Texture->GetLevelsCount() != 1) return false;
  T3DSurface* S = Texture->GetSurface(0);
  if (!S || S->GetPixelFormat() != PF_BGRA8) return false;
  // The bytes DoUpdateTexture would write: premultiplied texels are
  // premultiplied BGRA in the same layout.
  TPixelFormat* Wanted = Premultiplied ? PF_PREMULBGRA8 : PF_BGRA8;
  const int32_t W = std::min(Size.cx, TexWidth), H = std::min(Size.cy, TexHeight);
  if (FStaged) {
    if (FStaged->PixelFormat != Wanted || FStaged->Width < W || FStaged->Height < H) return false;
    const int32_t Step = FStaged->DownStride(0, H);
    if (!Step || !S->WriteRows(Rect(0, 0, W, H), FStaged->Pixels8(0), Step)) return false;
    TRefObject::Free(std::exchange(FStaged, nullptr));
    NeedsUpdate = false;
    Preloaded = false;
    return true;
  }
  // Null when there is no source as well as when it is another kind of bitmap.
  auto* Src = dynamic_cast<TSysBitmap*>(Owner ? Owner->Source : nullptr);
  if (!Src || Src->PixelFormat != Wanted) return false;
  // The part of the used area whose image pixels exist; the rest of the
  // texture repeats its edge pixels.
  const TRect R{std::max(0, -Offset.X), std::max(0, -Offset.Y), std::min({UsedSize.cx, Src->Width - Offset.X, W}),
                std::min({UsedSize.cy, Src->Height - Offset.Y, H})};
  if (R.Left >= R.Right || R.Top >= R.Bottom) return false;
  const int32_t Step = Src->DownStride(R.Top + Offset.Y, R.Bottom + Offset.Y);
  if (!Step) return false;
  if (!LoadCallBack(this)) return true;
  const int32_t PS = Src->PixelSize();
  auto Pixel = [&](int32_t X, int32_t Y) {
    return Src->Pixels8(Y + Offset.Y) + size_t(X + Offset.X) * size_t(PS);
  };
  if (!S->WriteRows(R, Pixel(R.Left, R.Top), Step)) return false;
  if (!LoadCallBack(this)) return true;
  std::vector<uint8_t> Strip;
  // Clamping each position into R gives the same border as ExtendBorders: a corner texel takes R's
  // corner pixel. Empty strips are skipped.
  auto WriteBorder = [&](const TRect& D) {
    if (D.Left >= D.Right || D.Top >= D.Bottom) return;
    const int32_t DW = D.Right - D.Left;
    Strip.resize(size_t(DW) * size_t(D.Bottom - D.Top) * size_t(PS));
    uint8_t* Out = Strip.data();
    for (int32_t Y = D.Top; Y < D.Bottom; ++Y)
      for (int32_t X = D.Left; X < D.Right; ++X, Out += PS)
        std::copy_n(Pixel(std::clamp(X, R.Left, R.Right - 1), std::clamp(Y, R.Top, R.Bottom - 1)), PS, Out);
    S->WriteRows(D, Strip.data(), DW * PS);
  };
  // The side strips span just the rows of R, and the top and bottom ones the full width, so the
  // four and R cover W x H without overlap. For 256 x 256 and R = (1, 1, 201, 256), the left strip
  // is 1 wide, the right one 55, the top one 1 high and the bottom one empty.
  WriteBorder({0, R.Top, R.Left, R.Bottom});
  WriteBorder({R.Right, R.Top, W, R.Bottom});
  WriteBorder({0, 0, W, R.Top});
  WriteBorder({0, R.Bottom, W, H});
  NeedsUpdate = false;
  Preloaded = false;
  return true;
}

// Does the pixel work ahead of the upload. Past this check FStaged is null, so DoUpdateTexture
// reads the source and not an earlier staged bitmap.
void TTextureTile::Stage() {
  if (!NeedsUpdate || FStaged) return;
  // The pixels as the upload will want them: the allocation size, in the
  // texture's pixel format, rows top-down in one block (written straight).
  TSysBitmap* B = AllocDirectSysBitmap(TexWidth, TexHeight, Premultiplied ? PF_PREMULBGRA8 : PF_BGRA8);
  if (!B) return;
  DoUpdateTexture(B);
  if (NeedsUpdate) {
    B->Free();  // stopped by the load callback
    return;
  }
  FStaged = B;
  NeedsUpdate = true;  // still to be written into the texture
}

void TTextureTile::Preload() {
  // A reused tile may already have a texture marked uploaded that holds its former pixels.
  // Clearing Uploaded makes the second GetTexture write the new ones.
  if (GetTexture() && NeedsUpdate) {
    Uploaded = false;
    GetTexture();
  }
  if (!Preloaded) {
    TCustomTexture::Preload();
    Preloaded = true;
    (void)LoadCallBack(this);
  }
}

void TTextureTile::Return() {
  bool FreeSelf = false;
  {
    // The pool's Dispose clears Manager under this same lock, so the pool cannot go between the
    // test and the call. ReturnTile enters the lock again on the same thread, so the lock must
    // allow that.
    std::lock_guard Guard(*ManagerLock);
    if (Manager) {
      // Set before the tile is handed over, since ReturnTile may free it or make it available to
      // another borrower.
      Preloaded = false;
      NeedsUpdate = true;
      Manager->ReturnTile(this);
    } else {
      FreeSelf = true;
    }
  }
  // Done after the guard has ended: Dispose drops the tile's reference to the lock, which may be
  // the last one.
  if (FreeSelf) Free();
}

TFColorA TTextureTile::QuadColor() const {
  if (Owner && Owner->Colored) return TFColorA{Owner->Tint.B, Owner->Tint.G, Owner->Tint.R, Opacity};
  return TFColorA{255, 255, 255, Opacity};
}

// Maps tile pixels to space as Origin + XAxis * (X - Center.X) + YAxis * (Y - Center.Y); with
// Center.X = 128, the edge X = 0 lies 128 XAxis steps before Origin. The two triangles share the
// diagonal from LT to RB.
void TTextureTile::DrawQuad2Ex(const T3DBasis& Basis, const TFloatPoint& Center, const TFloatRect& Rect) {
  if (Opacity == 0 || !Owner || !Screen || !Screen->GetInited()) return;
  const TFColorA K = QuadColor();
  TVertexBuffer* Q = Screen->QuadBuffer;
  Q->Colored = Owner->Colored;
  NearestFilter = Owner->NearestFilter;
  auto Corner = [&](float X, float Y) {
    const double DX = X - Center.X, DY = Y - Center.Y;
    return T3DPoint{float(Basis.Origin.X + Basis.XAxis.X * DX + Basis.YAxis.X * DY),
                    float(Basis.Origin.Y + Basis.XAxis.Y * DX + Basis.YAxis.Y * DY),
                    float(Basis.Origin.Z + Basis.XAxis.Z * DX + Basis.YAxis.Z * DY)};
  };
  const TFloatPoint TLB{Rect.Left, Rect.Bottom}, TLT{Rect.Left, Rect.Top}, TRB{Rect.Right, Rect.Bottom},
      TRT{Rect.Right, Rect.Top};
  const T3DPoint LB = Corner(TLB.X, TLB.Y), LT = Corner(TLT.X, TLT.Y), RB = Corner(TRB.X, TRB.Y),
                 RT = Corner(TRT.X, TRT.Y);
  TCustomTexture* Self = this;
  try {
    Q->BeginPaint({&Self, 1}, 1);
    Q->AddSlicedTriangle(LB, LT, RB, {&TLB, 1}, {&TLT, 1}, {&TRB, 1}, K, K, K, 1);
    Q->AddSlicedTriangle(RB, LT, RT, {&TRB, 1}, {&TLT, 1}, {&TRT, 1}, K, K, K, 1);
    Q->EndPaint();
  } catch (...) {
    // The quad buffer belongs to the screen and is shared, so Colored is reset on failure too, or
    // the next user would inherit it.
    Q->Colored = false;
    throw;
  }
  Q->Colored = false;
  Preloaded = true;
}

void TTextureTile::DrawAntialiasedQuad(const T3DBasis& Basis, const TFloatPoint& Center, const T3DPoint& Eye,
                                       const TFloatRect& Rect, TAASides Sides) {
  if (Opacity == 0 || !Owner || !Screen || !Screen->GetInited()) return;
  const TFColorA K = QuadColor();
  TAntialiaseCoords Coords;
  Screen->CalcAntialiaseCoords(Coords, Basis, Center, Eye, Rect, Sides);
  // The fringe samples stay inside the tile and its border.
  for (TFloatPoint& P : Coords.TexPoints) {
    // A used width of 256 limits X to 1 through 255. UsedSize must be at least 2 each way, as
    // std::clamp needs its lower bound not above the upper one.
    P.X = std::clamp(P.X, 1.0f, float(UsedSize.cx - 1));
    P.Y = std::clamp(P.Y, 1.0f, float(UsedSize.cy - 1));
  }
  NearestFilter = Owner->NearestFilter;
  TCustomTexture* Self = this;
  Screen->DrawAntialiaseCoords({&Self, 1}, 1, Coords, K, K, K, K, Sides);
  Preloaded = true;
}

// --- TTextureManager6 ---

TTextureManager6::TTextureManager6(T3DScreen* AScreen)
    : Lock(new TCriticalSection), Screen(AScreen), FRenderThread(std::this_thread::get_id()) {
  // One pool per entry of TileSizes. GetBestTileMan relies on the order of TileManagers to turn an
  // index back into a pool.
  for (const TSize& S : TileSizes) TileManagers.push_back(new TTileManager(this, S.cx, S.cy));
}

bool TTextureManager6::OnRenderThread() const { return FRenderThread.load() == std::this_thread::get_id(); }

// Makes the calling thread the render thread; until then it is the thread that constructed the
// manager.
void TTextureManager6::SetRenderThread() { FRenderThread.store(std::this_thread::get_id()); }

TTileManager* TTextureManager6::GetBestTileMan(int32_t Width, int32_t Height) {
  std::vector<TSize> Sizes;
  for (TTileManager* M : TileManagers) Sizes.push_back({M->TileWidth, M->TileHeight});
  const int32_t I = GetBestTileIndex(Sizes.data(), int32_t(Sizes.size()), Width, Height);
  return I < 0 ? nullptr : TileManagers[size_t(I)];
}

void TTextureManager6::Dispose() {
  // Allocations still under way are just logged, not waited for.
  if (AllocatingCount.load() > 0) StdDebugOut(u"!!!!!!!!!! TTextureManager6 Dispose due AllocTiles");
  std::vector<TTileManager*> Managers;
  {
    std::lock_guard Guard(*Lock);
    // Textures and pools may be held elsewhere and outlive this object, so their links back are
    // cleared under the lock. A pool without Owner reports frame 0 and gives its new tiles no
    // screen.
    for (TMultiTexture6* M : MultiTextures) M->TextureManager = nullptr;
    MultiTextures.clear();
    for (TTileManager* M : TileManagers) M->Owner = nullptr;
    Managers.swap(TileManagers);
  }
  for (TTileManager* M : Managers) M->Free();
  TRefObject::Free(std::exchange(Lock, nullptr));
  TRefObject::Dispose();
}

// --- TTileManager ---

TTileManager::TTileManager(TTextureManager6* AOwner, int32_t Width, int32_t Height)
    : Lock(new TCriticalSection), Owner(AOwner), TileWidth(Width), TileHeight(Height) {}

void TTileManager::GetSpaces(int32_t Width, int32_t Height, int32_t& Used, int32_t& Total) const {
  GetTileSpaces({TileWidth, TileHeight}, Width, Height, Used, Total);
}

uint32_t TTileManager::FrameCount() const {
  T3DScreen* S = Owner ? Owner->Screen : nullptr;
  return S ? uint32_t(S->FrameCount) : 0;
}

// Searches from the latest returned tile to the oldest for one that TileRested accepts. A reused
// tile is already in AllTiles; a new one is added there, and its first reference goes to the
// caller.
TTextureTile* TTileManager::AllocTile(int32_t Width, int32_t Height) {
  TTextureTile* Tile = nullptr;
  {
    std::lock_guard Guard(*Lock);
    const uint32_t Now = FrameCount();
    for (size_t I = FreeTiles.size(); I-- > 0;)
      if (TileRested(Now, FreeTiles[I]->ReturnFrame)) {
        Tile = FreeTiles[I];
        FreeTiles.erase(FreeTiles.begin() + ptrdiff_t(I));
        break;
      }
  }
  if (!Tile) {
    Tile = new TTextureTile(this, {TileWidth, TileHeight});
    std::lock_guard Guard(*Lock);
    AllTiles.push_back(Tile);
  }
  // A request of 300 x 100 from a 256 x 256 pool uses 256 x 100.
  Tile->UsedSize = {std::min(Width, TileWidth), std::min(Height, TileHeight)};
  return Tile;
}

void TTileManager::ReturnTile(TTextureTile* Tile) {
  if (!Tile) return;
  std::lock_guard Guard(*Lock);
  if (REUSETILES) {
    Tile->ReturnFrame = FrameCount();
    FreeTiles.push_back(Tile);
  } else {
    // Taken off the list before it is freed, as Dispose writes to every tile in AllTiles.
    std::erase(AllTiles, Tile);
    Tile->Free();
  }
}

// AllTiles lists lent and resting tiles alike, but the pool owns a reference just to the resting
// ones. Lent tiles lose their Manager here and free themselves in Return.
void TTileManager::Dispose() {
  std::vector<TTextureTile*> Pooled;
  {
    std::lock_guard Guard(*Lock);
    for (TTextureTile* T : AllTiles) T->Manager = nullptr;
    AllTiles.clear();
    Pooled.swap(FreeTiles);
  }
  for (TTextureTile* T : Pooled) T->Free();
  // Drops the pool's own reference; tiles still lent keep the lock alive through theirs.
  TRefObject::Free(std::exchange(Lock, nullptr));
  TRefObject::Dispose();
}
