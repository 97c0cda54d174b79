/*
 * Spreads one bitmap over several texture tiles and draws them as a single quad. SetSource only
 * stores the source; the first update, preload or visible draw allocates the tiles. The draw calls
 * all end in DrawQuad3DEx, which cuts the wanted rectangle to each tile. Lock guards Source and
 * Tiles and is taken again by nested calls, so it must be re-entrant. ManagerLock guards the
 * manager's list of these objects, in which Index is this one's position.
 */
#include "gpu/textures/MultiTexture.h"

#include <mutex>

#include "base/Threads.h"
#include "files/Log.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/core/TileBitmap.h"
#include "gpu/textures/TextureManager.h"
#include "gpu/textures/TileLayout.h"

// R is in the tile's own pixels, and a side is set when it ends within the tile's inner area. With
// a used size of 256 x 256, R = (-100, 1, 200, 300) sets top and right; left and bottom run on
// past the tile, where smoothing would soften the joint with a neighbour.
uint8_t TileEdgeSides(const TFloatRect& R, const TSize& UsedSize) {
  TAASides Sides = 0;
  if (R.Left >= 1) Sides |= as_Left;
  if (R.Top >= 1) Sides |= as_Top;
  if (R.Right <= float(UsedSize.cx - 1)) Sides |= as_Right;
  if (R.Bottom <= float(UsedSize.cy - 1)) Sides |= as_Bottom;
  return Sides;
}

TMultiTexture6::TMultiTexture6(TTextureManager6* Manager)
    : TextureManager(Manager), Lock(new TCriticalSection) {
  if (!Manager) return;
  // A reference of its own keeps the lock usable in Dispose even when TextureManager has become
  // nil by then.
  ManagerLock = Manager->Lock;
  AddRef(ManagerLock);
  std::lock_guard Guard(*ManagerLock);
  Index = int32_t(Manager->MultiTextures.size());
  Manager->MultiTextures.push_back(this);
}

void TMultiTexture6::Dispose() {
  Clear();
  TRefObject::Free(std::exchange(Source, nullptr));
  if (ManagerLock) {
    std::lock_guard Guard(*ManagerLock);
    if (TextureManager) {
      auto& L = TextureManager->MultiTextures;
      if (Index >= 0 && size_t(Index) < L.size() && L[size_t(Index)] == this) {
        // The last entry takes the freed place, so nothing has to be shifted: with five entries
        // and Index 1, entry 4 moves to 1 and its Index must follow.
        L[size_t(Index)] = L.back();
        L[size_t(Index)]->Index = Index;
        L.pop_back();
      }
    }
  }
  TRefObject::Free(std::exchange(ManagerLock, nullptr));
  TRefObject::Free(std::exchange(Lock, nullptr));
  TRefObject::Dispose();
}

void TMultiTexture6::SetSource(TSysBitmap* Bitmap, bool AViewFlag, const TRect& Rect, int32_t Columns, int32_t Rows,
                               bool APremultiplied, bool Tiled) {
  std::lock_guard Guard(*Lock);
  TRefObject::Free(std::exchange(Source, nullptr));
  Clear();
  ViewFlag = AViewFlag;
  SourceRect = Rect;
  Premultiplied = APremultiplied;
  if (!Bitmap) return;
  if (Tiled)
    Source = new TTileBitmap(Bitmap, Columns, Rows, AViewFlag);
  else
    Source = new TCropBitmap(Rect, Bitmap, AViewFlag);
}

void TMultiTexture6::Clear() {
  std::lock_guard Guard(*Lock);
  std::vector<TTextureTile*> Old;
  Old.swap(Tiles);
  for (TTextureTile* T : Old) T->Return();
}

TCustomTexture* TMultiTexture6::GetTile(int32_t I) const {
  return I >= 0 && size_t(I) < Tiles.size() ? Tiles[size_t(I)] : nullptr;
}

void TMultiTexture6::AllocTilesRec(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  LayoutTiles(
      X, Y, Width, Height,
      [&](int32_t W, int32_t H) -> std::optional<TSize> {
        if (!TextureManager) return std::nullopt;
        TTileManager* M = TextureManager->GetBestTileMan(W, H);
        if (!M || !M->Owner) return std::nullopt;
        TTextureTile* T = M->AllocTile(W, H);
        if (!T) return std::nullopt;
        T->SetAnisotropic(MipMaps);
        T->SetPremultipled(Premultiplied);
        T->Owner = this;
        // The second callback sets Offset on Tiles.back(), so the tile has to be appended here,
        // before its size goes back to LayoutTiles.
        Tiles.push_back(T);
        return T->UsedSize;
      },
      [&](const TTilePlace& P) { Tiles.back()->Offset = P.Offset; });
}

void TMultiTexture6::AllocTiles() {
  TTextureManager6* M = TextureManager;
  if (!M || !Source) return;
  // The count is raised on the manager seen at entry. At the end the member is tested again, and
  // the count is lowered only when it is still set, since a manager that has gone must not be
  // touched through M.
  ++M->AllocatingCount;
  {
    std::lock_guard Guard(*Lock);
    if (Tiles.empty()) {
      AllocTilesRec(0, 0, Source->Width, Source->Height);
      // Make the device textures without uploading (on the screen's thread;
      // GetTexture makes them later otherwise).
      if (M->OnRenderThread())
        for (TTextureTile* T : Tiles) try {
          T->Uploaded = true;
          T->GetTexture();
          T->Uploaded = false;
        } catch (const Exception&) {
        }
    }
  }
  if (!TextureManager)
    StdDebugOut(u"!!!!!!!!!! fTexMan removed due AllocTiles");
  else
    --M->AllocatingCount;
}

void TMultiTexture6::UpdateFast() {
  std::lock_guard Guard(*Lock);
  if (Tiles.empty()) AllocTiles();
  // Only tiles marked NeedsUpdate are uploaded here, and one that throws is passed over so that
  // the others still get their turn.
  for (TTextureTile* T : Tiles) try {
      T->SetAnisotropic(MipMaps);
      T->MipLODBias = MipLODBias;
      T->SetPremultipled(Premultiplied);
      if (T->NeedsUpdate) {
        T->Uploaded = false;
        T->GetTexture();
      }
    } catch (const Exception&) {
    }
}

void TMultiTexture6::UploadNow() {
  UpdateFast();
  std::lock_guard Guard(*Lock);
  for (TTextureTile* T : Tiles) try {
      T->GetTexture();
    } catch (const Exception&) {
    }
}

void TMultiTexture6::Preload() {
  std::lock_guard Guard(*Lock);
  if (Tiles.empty()) AllocTiles();
  const bool Device = TextureManager && TextureManager->OnRenderThread();
  for (TTextureTile* T : Tiles) try {
      T->SetAnisotropic(MipMaps);
      T->SetPremultipled(Premultiplied);
      if (Device)
        T->Preload();
      else
        T->Stage();
    } catch (const Exception&) {
    }
}

void TMultiTexture6::UpdateTilesAlpha() {
  UpdateFast();
  std::lock_guard Guard(*Lock);
  for (TTextureTile* T : Tiles) T->Opacity = uint8_t(Opacity);
}

void TMultiTexture6::DrawQuad(const TFloatPoint& Origin, const TFloatPoint& Center, const T3DPoint& Eye,
                              const TFlatVector& XAxis, const TFlatVector& YAxis) {
  DrawQuadPart(Origin, Center, Eye, XAxis, YAxis,
               TFloatRect{0, 0, float(SourceRect.Right - SourceRect.Left), float(SourceRect.Bottom - SourceRect.Top)});
}

void TMultiTexture6::DrawQuadPart(const TFloatPoint& Origin, const TFloatPoint& Center, const T3DPoint& Eye,
                                  const TFlatVector& XAxis, const TFlatVector& YAxis, const TFloatRect& Part) {
  T3DBasis B;
  // The third axis is the cross product of the other two: XAxis (2, 0) and YAxis (0, 3) give z =
  // 6, and a mirrored pair gives a negative z.
  _3DInitBasis(B, {Origin.X, Origin.Y, 0}, {XAxis.X, XAxis.Y, 0}, {YAxis.X, YAxis.Y, 0},
               {0, 0, XAxis.X * YAxis.Y - XAxis.Y * YAxis.X});
  const auto L = float(SourceRect.Left), T = float(SourceRect.Top);
  DrawQuad3DEx(B, Center, Eye, TFloatRect{L + Part.Left, T + Part.Top, L + Part.Right, T + Part.Bottom});
}

void TMultiTexture6::DrawQuad3D(const T3DBasis& Basis, const TFloatPoint& Center, const T3DPoint& Eye) {
  DrawQuad3DEx(Basis, Center, Eye, TFloatRect{float(SourceRect.Left), float(SourceRect.Top),
                                               float(SourceRect.Right), float(SourceRect.Bottom)});
}

void TMultiTexture6::DrawQuad3DEx(const T3DBasis& Basis, const TFloatPoint& Center, const T3DPoint& Eye,
                                  const TFloatRect& Rect) {
  if (Opacity == 0) return;
  UpdateFast();
  std::lock_guard Guard(*Lock);
  for (TTextureTile* T : Tiles) {
    T->Opacity = uint8_t(Opacity);
    const float OX = float(T->Offset.X), OY = float(T->Offset.Y);
    const TFloatRect R{Rect.Left - OX, Rect.Top - OY, Rect.Right - OX, Rect.Bottom - OY};
    // The outermost texel on each side stays out of the drawn area. With Offset.X 254, a used
    // width of 256 and Rect from 0 to 400, R runs from -254 to 146 and Clip from 1 to 146.
    const TFloatRect V{1, 1, float(T->UsedSize.cx - 1), float(T->UsedSize.cy - 1)};
    TFloatRect Clip;
    if (!IntersectFloatRect(Clip, R, V)) continue;
    const TAASides Sides = AntialiasEdges && !NearestFilter ? TileEdgeSides(R, T->UsedSize) : 0;
    // The centre moves by the same offset as the rectangle, so all tiles line up under the one
    // Basis.
    const TFloatPoint C{Center.X - OX, Center.Y - OY};
    if (Sides == 0)
      T->DrawQuad2Ex(Basis, C, Clip);
    else
      T->DrawAntialiasedQuad(Basis, C, Eye, Clip, Sides);
  }
}
