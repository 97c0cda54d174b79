/*
 * Renders a slide into a cell texture and draws a filter's triangles as vertices sampling it. Init
 * sizes the pool and the one-cell grid, GetEffectController fills the cell and returns the
 * controller, and a tile then collects vertices between BeginDraw and EndDraw. Transparency
 * triangles pass through TransTriangles, which may cut them to the frame, while colour and mapped
 * ones keep their corners. Tiles share the executor's two vertex buffers, and texture regions are
 * repeated by way of a small copy buffer.
 */
#include "slideshow/transitions/D3DEffecter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "gpu/VertexBuffer.h"
#include "gpu/textures/RenderTargetPool.h"
#include "graphics/core/ColorTypes.h"

namespace {

constexpr int32_t CopySide = 256;
constexpr int32_t CopyBatch = 20;

bool ExecEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

TRect ExecIntersect(const TRect& A, const TRect& B) {
  const TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom)};
  return ExecEmpty(R) ? TRect{} : R;
}

}  // namespace

TD3DEffecter::TD3DEffecter(T3DScreen* AScreen, TRenderTargetManager* ATargetPool)
    : TCustomD3DEffecter(AScreen, ATargetPool),
      CellPool(new TRenderTargetManager(false, false, false, true)),
      TexturedBuffer(new TVertexBuffer(AScreen)),
      PlainBuffer(new TVertexBuffer(AScreen)),
      Controller(new TD3DTriController(this)) {
  // Cells have the screen's size until Init sets the frame's.
  const TRect& S = AScreen->ScreenRect;
  CellPool->SetSize({S.Right - S.Left, S.Bottom - S.Top});
}

void TD3DEffecter::Init(const TRect& R) {
  CellPool->SetSize({R.Right - R.Left, R.Bottom - R.Top});
  Rect = R;
  Controller->Init({float(R.Left), float(R.Right)}, {float(R.Top), float(R.Bottom)});
}

// Fills only empty slots, so calling it again keeps the cells already held. With Two false a held
// cell 0 stays, whichever pool lent it; ClearCells has to come first to get one of a new size or
// from the other pool.
void TD3DEffecter::InitCells(bool Two) {
  if (Two) {
    for (TRenderTargetTexture*& C : Cells)
      if (!C) C = Pool->GetTarget(Screen);
  } else if (!Cells[0]) {
    Cells[0] = CellPool->GetTarget(Screen);
  }
}

void TD3DEffecter::ClearCells() {
  // A lent target goes back to the pool that lent it on its last release.
  for (TRenderTargetTexture*& C : Cells) TRefObject::Free(std::exchange(C, nullptr));
}

TEffController* TD3DEffecter::GetEffectController(const TOnDrawScreen& OnDraw, bool Expand) {
  InitCells(false);
  TRenderTargetTexture* Cell = Cells[0];
  T3DTexture* T = Cell ? Cell->GetTexture() : nullptr;
  if (!T) return nullptr;
  // The cell's area in the coordinates of Rect and Viewport, so that Clip is the part of the cell
  // in view.
  const TRect R{Rect.Left, Rect.Top, Rect.Left + Cell->Size.cx, Rect.Top + Cell->Size.cy};
  const TRect Clip = ExecIntersect(Viewport, R);
  Screen->SetRenderTarget(T, Rect.Left, Rect.Top, false);
  Screen->Clear(CLA_BLACK, true);
  try {
    OnDraw(Clip);
  } catch (...) {
    // The target is put back before the exception goes on, or later drawing would still land in
    // the cell.
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    throw;
  }
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  if (Expand)
    ExpandIfNeed(Cell, {Clip.Left - Rect.Left, Clip.Top - Rect.Top, Clip.Right - Rect.Left, Clip.Bottom - Rect.Top});
  return Controller;
}

TCustomTexture* TD3DEffecter::GetBuffer(int32_t I) { return I == 0 || I == 1 ? Cells[I] : nullptr; }

void TD3DEffecter::DrawToBuffer(const TOnDrawScreen& OnDraw) {
  TRenderTargetTexture* Cell = Cells[Swapped ? 1 : 0];
  T3DTexture* T = Cell ? Cell->GetTexture() : nullptr;
  if (!T) return;
  const TRect R{Rect.Left, Rect.Top, Rect.Left + Cell->Size.cx, Rect.Top + Cell->Size.cy};
  const TRect Clip = ExecIntersect(Viewport, R);
  Screen->SetRenderTarget(T, Clip.Left, Clip.Top, false);
  Screen->Clear(TFColorA{0, 0, 0, 0}, true);
  try {
    OnDraw(Clip);
  } catch (...) {
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    throw;
  }
  Screen->SetRenderTarget(nullptr, 0, 0, false);
}

TVertexBuffer* TD3DEffecter::LockVertex(int32_t, int32_t, bool Textured) {
  if (Textured) {
    TCustomTexture* const Tex[] = {Cells[0]};
    TexturedBuffer->BeginPaint(Tex, 1);
    return TexturedBuffer;
  }
  PlainBuffer->BeginPaint({}, 0);
  return PlainBuffer;
}

void TD3DEffecter::UnlockVertex(TVertexBuffer* Buffer) {
  if (Buffer) Buffer->EndPaint();
}

void TD3DEffecter::ExpandIfNeed(TCustomTexture* Tex, const TRect& R) {
  if (!Tex || ExecEmpty(R)) return;
  int32_t W = R.Right - R.Left;
  if (Tex->Size.cx > R.Right) {
    CopyRect(Tex, R.Right - 1, R.Top, 1, R.Bottom - R.Top, R.Right, R.Top);
    // The added column counts in the row copy, so the corner is filled too. With R 0, 0, 100, 50
    // in a 128 x 64 texture, column 99 is copied to column 100, then 101 pixels of row 49 go to
    // row 50, including (100, 50).
    ++W;
  }
  if (Tex->Size.cy > R.Bottom) CopyRect(Tex, R.Left, R.Bottom - 1, W, 1, R.Left, R.Bottom);
}

std::vector<std::vector<TCopyPiece>> TD3DEffecter::PlanCopy(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t DstX,
                                                           int32_t DstY) {
  std::vector<std::vector<TCopyPiece>> Batches(1);
  // FW and FH are the free width and height left at the buffer's bottom right. A piece at least as
  // wide as tall uses up a strip of the height, a taller one a strip of the width, so the pieces
  // of a batch don't overlap. A 600 x 100 region gives pieces 256, 256 and 88 wide: the first two
  // stack at BY 0 and 100, leaving FH 56, and the third needs a second batch.
  int32_t FW = CopySide, FH = CopySide;
  const auto Flush = [&] {
    if (!Batches.back().empty()) Batches.emplace_back();
    FW = FH = CopySide;
  };
  for (int32_t PY = Y; PY < Y + H; PY += CopySide) {
    const int32_t PH = std::min(CopySide, Y + H - PY);
    for (int32_t PX = X; PX < X + W; PX += CopySide) {
      const int32_t PW = std::min(CopySide, X + W - PX);
      if (PW > FW || PH > FH) Flush();
      const int32_t BX = CopySide - FW, BY = CopySide - FH;
      if (PH <= PW)
        FH -= PH;
      else
        FW -= PW;
      const int32_t DX = DstX + PX - X, DY = DstY + PY - Y;
      Batches.back().push_back({{PX, PY, PX + PW, PY + PH}, {BX, BY, BX + PW, BY + PH}, {DX, DY, DX + PW, DY + PH}});
      if (int32_t(Batches.back().size()) >= CopyBatch) Flush();
    }
  }
  // An empty region, or a flush after the very last piece, leaves an empty batch at the end.
  if (Batches.back().empty()) Batches.pop_back();
  return Batches;
}

void TD3DEffecter::CopyRect(TCustomTexture* Tex, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t DstX,
                            int32_t DstY) {
  if (!CopyBuffer) CopyBuffer = new TRenderTargetTexture(Screen, {CopySide, CopySide}, false, false, false, true);
  T3DTexture* T = Tex ? Tex->GetTexture() : nullptr;
  T3DTexture* B = CopyBuffer->GetTexture();
  if (!T || !B || !Screen->Renderer) return;
  T3DSurface* TS = T->GetSurface(0);
  T3DSurface* BS = B->GetSurface(0);
  // Each batch is read whole into the buffer before any of it is written back. A later batch reads
  // the texture after earlier ones have written to it; the strips of ExpandIfNeed don't overlap
  // their destinations, so this doesn't affect them.
  for (const std::vector<TCopyPiece>& Batch : PlanCopy(X, Y, W, H, DstX, DstY)) {
    std::vector<TRect> Src, Buf, Dst;
    for (const TCopyPiece& P : Batch) {
      Src.push_back(P.Src);
      Buf.push_back(P.Buf);
      Dst.push_back(P.Dst);
    }
    const int32_t N = int32_t(Batch.size());
    Screen->Renderer->CopyRects(TS, BS, Src, Buf, N);
    Screen->Renderer->CopyRects(BS, TS, Buf, Dst, N);
  }
}

void TD3DEffecter::Dispose() {
  // The cells are released before CellPool, since cell 0 may have been lent by it.
  ClearCells();
  TRefObject::Free(std::exchange(TexturedBuffer, nullptr));
  TRefObject::Free(std::exchange(PlainBuffer, nullptr));
  TRefObject::Free(std::exchange(CopyBuffer, nullptr));
  TRefObject::Free(std::exchange(Controller, nullptr));
  TRefObject::Free(std::exchange(CellPool, nullptr));
  TCustomD3DEffecter::Dispose();
}

TEffTile* TD3DTriController::AllocTile(const TRect& R, TPoint Index) { return new TD3DTriTile(this, R, Index); }

TRect TD3DTriController::GetViewport() { return Effecter->Viewport; }

// The comparison is exact: with Left 0 a point at x = 0 moves to -2, while one at 0.5 stays.
TFloatPoint TD3DTriTile::EdgePoint(const TFloatPoint& P, const TRect& Effect) {
  return {P.X == float(Effect.Left) ? P.X - 2 : P.X, P.Y == float(Effect.Top) ? P.Y - 2 : P.Y};
}

// The range is tested before the conversion, since casting a float outside the byte's range is
// undefined. Fractions are cut off, so 127.9 gives 127, and positive infinity gives 255.
uint8_t TD3DTriTile::ValueByte(float V) {
  if (!(V > 0)) return 0;  // NaN too
  return V >= 255 ? 255 : uint8_t(V);
}

int32_t TD3DTriTile::TransTriangles(const TPointInfo* Pts, const TRect& Effect, bool Cut, TTransCorner (&Out)[5][3]) {
  for (int I = 0; I < 3; ++I) Out[0][I] = {EdgePoint(Pts[I].Point, Effect), ValueByte(Pts[I].Value)};
  if (!Cut) return 1;
  const double L = Effect.Left + 0.25, T = Effect.Top + 0.25, R = Effect.Right - 0.25, B = Effect.Bottom - 0.25;
  const auto Inside = [&](const TFloatPoint& P) { return P.X >= L && P.X <= R && P.Y >= T && P.Y <= B; };
  // Corners pulled out by EdgePoint count as outside, so a triangle with a corner on the left or
  // top edge goes on to be cut.
  if (Inside(Out[0][0].P) && Inside(Out[0][1].P) && Inside(Out[0][2].P)) return 1;
  // The polygon cut by each of the four lines in turn (at most 7 corners),
  // in double; a corner kept is kept exactly.
  struct TCorner {
    double X, Y, A;
  };
  TCorner Poly[8], Next[8];
  int32_t N = 3;
  for (int I = 0; I < 3; ++I) Poly[I] = {Out[0][I].P.X, Out[0][I].P.Y, double(Out[0][I].Alpha)};
  for (int32_t Side = 0; Side < 4 && N > 0; ++Side) {
    // Distance inside the line, >= 0 inside.
    const auto In = [&](const TCorner& C) {
      switch (Side) {
        case 0: return C.X - L;
        case 1: return R - C.X;
        case 2: return C.Y - T;
        default: return B - C.Y;
      }
    };
    int32_t M = 0;
    for (int32_t I = 0; I < N; ++I) {
      const TCorner& P = Poly[I];
      const TCorner& Q = Poly[(I + 1) % N];
      const double DP = In(P), DQ = In(Q);
      if (DP >= 0) Next[M++] = P;
      if ((DP >= 0) != (DQ >= 0)) {
        // DP and DQ lie on different sides of the line, so the divisor is not zero. From X = -2 to
        // X = 7 with L = 0.25, DP is -2.25 and DQ is 6.75: K is 0.25, X becomes 0.25, and an alpha
        // going from 0 to 200 becomes 50.
        const double K = DP / (DP - DQ);
        TCorner C{P.X + (Q.X - P.X) * K, P.Y + (Q.Y - P.Y) * K, P.A + (Q.A - P.A) * K};
        // Exactly on the line, whatever the rounding.
        if (Side == 0) C.X = L;
        if (Side == 1) C.X = R;
        if (Side == 2) C.Y = T;
        if (Side == 3) C.Y = B;
        Next[M++] = C;
      }
    }
    // Each line adds at most one corner to a convex polygon, so 3 corners grow to 7 at most, and
    // their fan fills the five triangles Out can hold.
    N = std::min<int32_t>(M, 7);
    std::copy(Next, Next + N, Poly);
  }
  if (N < 3) return 0;
  TTransCorner C[7];
  for (int32_t I = 0; I < N; ++I) {
    C[I].P = {float(Poly[I].X), float(Poly[I].Y)};
    C[I].Alpha = uint8_t(std::clamp(std::lround(Poly[I].A), 0L, 255L));
  }
  // Wound as the triangle was.
  for (int32_t I = 1; I + 1 < N; ++I) {
    Out[I - 1][0] = C[0];
    Out[I - 1][1] = C[I];
    Out[I - 1][2] = C[I + 1];
  }
  return N - 2;
}

void TD3DTriTile::BeginDraw(bool Textured, bool Colored) {
  VertexBuffer = Effecter->LockVertex(Index.X, Index.Y, Textured);
  VertexBuffer->Colored = Colored;
}

void TD3DTriTile::AddTransTriangle(const TPointInfo* Pts) {
  if (!VertexBuffer) return;
  // Cut where the cell is the view port one to one: the triangles the
  // planes' masks are made of.
  TTransCorner Out[5][3];
  const int32_t Count = TransTriangles(Pts, Effecter->Rect, Effecter->Rect == Effecter->Viewport, Out);
  for (int32_t K = 0; K < Count; ++K) {
    T3DPoint P[3];
    TFloatPoint T[3];
    TFColorA C[3];
    for (int I = 0; I < 3; ++I) {
      P[I] = {Out[K][I].P.X, Out[K][I].P.Y, 0};
      // The image point is the vertex itself, also after EdgePoint or a cut, so the slide keeps
      // its place; white corners leave only alpha to vary.
      T[I] = Out[K][I].P;
      C[I] = {255, 255, 255, Out[K][I].Alpha};
    }
    VertexBuffer->AddSlicedTriangle(P[0], P[1], P[2], {&T[0], 1}, {&T[1], 1}, {&T[2], 1}, C[0], C[1], C[2], 1);
  }
}

void TD3DTriTile::AddColorTriangle(const TPointInfo* Pts, const TFColorA* Colors) {
  if (!VertexBuffer) return;
  const T3DPoint P[3] = {{Pts[0].Point.X, Pts[0].Point.Y, 0}, {Pts[1].Point.X, Pts[1].Point.Y, 0},
                         {Pts[2].Point.X, Pts[2].Point.Y, 0}};
  VertexBuffer->AddSlicedTriangle(P[0], P[1], P[2], {}, {}, {}, Colors[0], Colors[1], Colors[2], 0);
}

void TD3DTriTile::AddMapTriangle(const TPointInfo* Src, const TPointInfo* Dst) {
  const T3DPointInfo D[3] = {{{Dst[0].Point.X, Dst[0].Point.Y, 0}, Dst[0].Value},
                             {{Dst[1].Point.X, Dst[1].Point.Y, 0}, Dst[1].Value},
                             {{Dst[2].Point.X, Dst[2].Point.Y, 0}, Dst[2].Value}};
  AddMapTriangle3D(Src, D);
}

void TD3DTriTile::AddColorTriangle3D(const T3DPointInfo* Pts, const TFColorA* Colors) {
  if (!VertexBuffer) return;
  VertexBuffer->AddSlicedTriangle(Pts[0].Point, Pts[1].Point, Pts[2].Point, {}, {}, {}, Colors[0], Colors[1],
                                  Colors[2], 0);
}

void TD3DTriTile::AddMapTriangle3D(const TPointInfo* Src, const T3DPointInfo* Dst) {
  if (!VertexBuffer) return;
  TFloatPoint T[3];
  TFColorA C[3];
  for (int I = 0; I < 3; ++I) {
    T[I] = {Src[I].Point.X - Index.X, Src[I].Point.Y - Index.Y};
    const uint8_t V = ValueByte(Src[I].Value);
    C[I] = {V, V, V, 255};
  }
  VertexBuffer->AddSlicedTriangle(Dst[0].Point, Dst[1].Point, Dst[2].Point, {&T[0], 1}, {&T[1], 1}, {&T[2], 1}, C[0],
                                  C[1], C[2], 1);
}

void TD3DTriTile::EndDraw() {
  // VertexBuffer is cleared on the way, so triangles added later are ignored and a second EndDraw
  // does nothing.
  Effecter->UnlockVertex(std::exchange(VertexBuffer, nullptr));
}
