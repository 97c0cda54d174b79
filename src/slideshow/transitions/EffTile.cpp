/*
 * Keeps a grid of tiles made on request and spreads the triangles given to the grid-wide tile over
 * its cells. TMultiTile only collects pieces in its separator until EndDraw, which opens each
 * cell's tile, feeds it those pieces as triangles and closes it. Init has to come before tiles are
 * asked for, and a tile obtained before an Init or Clear must not be used after it.
 */
#include "slideshow/transitions/EffTile.h"

#include <algorithm>
#include <utility>

#include "slideshow/transitions/Separator.h"

void TEffController::Init(const std::vector<float>& X, const std::vector<float>& Y) {
  // Clear comes first because it walks the old Tiles; it also drops the grid-wide tile, whose
  // separator was built on the old lines.
  Clear();
  // Three lines make two columns; one line or none makes no column.
  CountX = std::max<int32_t>(int32_t(X.size()) - 1, 0);
  CountY = std::max<int32_t>(int32_t(Y.size()) - 1, 0);
  XCoords = X;
  YCoords = Y;
  Tiles.assign(size_t(CountX), std::vector<TEffTile*>(size_t(CountY), nullptr));
}

void TEffController::Clear() {
  for (auto& Column : Tiles)
    for (TEffTile*& T : Column) TRefObject::Free(std::exchange(T, nullptr));
  TRefObject::Free(std::exchange(MultiTile, nullptr));
}

TEffTile* TEffController::GetTile(int32_t X, int32_t Y) {
  TEffTile*& T = Tiles[size_t(X)][size_t(Y)];
  // Grid lines become whole pixels truncated toward zero.
  if (!T)
    T = AllocTile({int32_t(XCoords[size_t(X)]), int32_t(YCoords[size_t(Y)]), int32_t(XCoords[size_t(X + 1)]),
                   int32_t(YCoords[size_t(Y + 1)])},
                  {X, Y});
  return T;
}

TRect TEffController::GetBounds() const {
  if (CountX == 0 || CountY == 0) return NullRect;
  return {int32_t(XCoords[0]), int32_t(YCoords[0]), int32_t(XCoords[size_t(CountX)]), int32_t(YCoords[size_t(CountY)])};
}

TEffTile* TEffController::GetMultiTile() {
  if (!MultiTile) MultiTile = new TMultiTile(this);
  return MultiTile;
}

void TEffController::Dispose() {
  Clear();
  TRefObject::Dispose();
}

TMultiTile::TMultiTile(TEffController* AController)
    : TEffTile(AController, AController->GetBounds(), {0, 0}),
      Owner(AController),
      Separator(new T2DSeparator(AController->XCoords, AController->YCoords)) {}

void TMultiTile::BeginDraw(bool, bool) { Separator->Clear(); }

void TMultiTile::AddTransTriangle(const TPointInfo* Pts) { Separator->Separate(Pts, 0, 2); }

void TMultiTile::EndDraw() {
  for (int32_t R = 0; R < Controller->CountY; ++R)
    for (int32_t C = 0; C < Controller->CountX; ++C) {
      const TCell& Cell = Separator->GetCell(C, R);
      TEffTile* Tile = Controller->GetTile(C, R);
      Tile->BeginDraw(true, false);
      int32_t P = 0;
      // Ends holds running end positions: with Ends 4, 7 the first piece is points 0..3, handed on
      // as (0, 1, 2) and (0, 2, 3), and the second is points 4..6. A piece of fewer than three
      // points gives no triangle.
      for (int32_t K = 0; K < Cell.EndCount; ++K) {
        const int32_t End = Cell.Ends[size_t(K)];
        const int32_t First = P;
        for (int32_t I = First + 2; I < End; ++I) {
          const TPointInfo Tri[3] = {Cell.Points[size_t(First)], Cell.Points[size_t(I - 1)], Cell.Points[size_t(I)]};
          Tile->AddTransTriangle(Tri);
        }
        P = End;
      }
      Tile->EndDraw();
    }
  Separator->Clear();
}

void TMultiTile::Dispose() {
  TRefObject::Free(std::exchange(Separator, nullptr));
  TEffTile::Dispose();
}
