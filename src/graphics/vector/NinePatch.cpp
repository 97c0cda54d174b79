/*
 * Cuts both a small source picture and a target rectangle into 3 x 3 cells by one grid rule and
 * draws each source cell into its counterpart. Init9PatchEx makes a private copy of the source
 * pixels and notes whether the centre is one colour. Drawing then picks a way for each cell: a
 * plain colour, a one-to-one blend or a bilinear stretch. The list functions manage patches by
 * index, and the image functions stack patches over one another in a new bitmap.
 */
#include "graphics/vector/NinePatch.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"

void Get9PatchGrid(int32_t A0, int32_t A1, int32_t B0, int32_t B1, int32_t Lines[4]) {
  // Hi is never below Lo, even for a reversed axis, because std::clamp needs ordered limits. The
  // sums are 64-bit so that extreme coordinates do not overflow.
  const int64_t Lo = A0, Hi = std::max<int64_t>(A0, A1);
  // From 0 to 100 with borders 10 and 20, M is 45 and the lines are 0, 10, 80, 100. From 0 to 20
  // with the same borders, M is 5 and the lines are 0, 5, 5, 20, which leaves no centre band.
  int64_t M = (int64_t(A0) + B0 + A1 - B1) / 2;
  M = std::clamp(M, Lo, Hi);
  // Negative borders would put the inner lines outside the rectangle.
  Lines[0] = A0;
  Lines[1] = int32_t(std::clamp(std::min<int64_t>(M, int64_t(A0) + B0), Lo, Hi));
  Lines[2] = int32_t(std::clamp(std::max<int64_t>(M, int64_t(A1) - B1), Lo, Hi));
  Lines[3] = A1;
}

namespace {

TRect NinePatchCell(const TRect& R, const TRect& Borders, int32_t Col, int32_t Row) {
  int32_t X[4], Y[4];
  Get9PatchGrid(R.Left, R.Right, Borders.Left, Borders.Right, X);
  Get9PatchGrid(R.Top, R.Bottom, Borders.Top, Borders.Bottom, Y);
  return {X[Col], Y[Row], X[Col + 1], Y[Row + 1]};
}

bool SameColor(const TFColorA& A, const TFColorA& B) { return A.B == B.B && A.G == B.G && A.R == B.R && A.A == B.A; }

TFColorA NinePatchLerp(const TFColorA& P, const TFColorA& Q, int32_t F) {
  // F stays below 65536, so the product fits in 32 bits and Q is approached but not quite reached:
  // from 0 to 255 with F = 65535 the result is 254.
  return {uint8_t(P.B + (Q.B - P.B) * F / 65536), uint8_t(P.G + (Q.G - P.G) * F / 65536),
          uint8_t(P.R + (Q.R - P.R) * F / 65536), uint8_t(P.A + (Q.A - P.A) * F / 65536)};
}

// Source indexes and fractions for destination positions From..To-1 of a cell
// starting at DStart with DLen positions, over source positions SStart..SEnd-1
// of a patch Size wide. Positions count from the cell's own start, so a
// clipped cell shows the same pixels as an unclipped one.
std::vector<T9PatchMap> NinePatchMaps(int32_t DStart, int32_t DLen, int32_t From, int32_t To, int32_t SStart,
                                      int32_t SEnd, int32_t Size) {
  std::vector<T9PatchMap> Maps;
  Maps.reserve(size_t(To - From));
  // Maps the first target pixel to the first source pixel and the last to the last. Stretching 3
  // source pixels over 5 gives T = 0, 0.5, 1, 1.5, 2. A cell one pixel long has no span to divide
  // by, so K is 0 and it shows the first source pixel.
  const double K = DLen - 1 > 0 ? 1.0 / double(DLen - 1) : 0.0;
  const int32_t Limit = std::min(SEnd, Size) - 1;
  for (int32_t P = From; P < To; ++P) {
    const double T = double(P - DStart) * K * double(SEnd - SStart - 1);
    const double Whole = std::trunc(T);
    T9PatchMap M;
    M.S0 = std::clamp(int32_t(Whole) + SStart, 0, Limit);
    // The second sample stops at the cell's last pixel, so a stretched edge or centre does not
    // pick up colour from the neighbouring cell.
    M.S1 = std::min(M.S0 + 1, Limit);
    // T = 0.5 gives 32767.5, which rounds to the even 32768. A whole T gives -0.5 before rounding
    // and ends as 0.
    M.Frac = std::clamp(int32_t(std::nearbyint((T - Whole) * 65536.0 - 0.5)), 0, 65535);
    Maps.push_back(M);
  }
  return Maps;
}

void DrawNinePatchCell(TDirectBitmap* Dst, const TRect& D, const TRect& SCell, const TRect& K, const T9Patch& Patch,
                       bool Centre) {
  TRect S;
  if (!IntersectRect(S, SCell, Patch.Rect)) return;
  if (RectWidth(D) <= 0 || RectHeight(D) <= 0 || RectWidth(SCell) < 1 || RectHeight(SCell) < 1) return;
  TRect V;
  if (!IntersectRect(V, D, K)) return;
  TDirectBitmap* P = Patch.Bitmap;
  if (Centre && (Patch.Flags & pf_monocenter)) {
    // With the flag set any centre pixel stands for all of them. Opaque colour can overwrite the
    // target directly, while a translucent one has to be blended pixel by pixel.
    const TFColorA C = P->Row32(S.Top)[S.Left];
    if (C.A == 0) return;
    if (C.A == 255) {
      Dst->FillRect(V, C);
      return;
    }
    for (int32_t Y = V.Top; Y < V.Bottom; ++Y)
      for (int32_t X = V.Left; X < V.Right; ++X) DrawFColorAToFColorA(Dst->Row32(Y)[X], C);
    return;
  }
  // Corners usually take this path, as both grids give them the border sizes. When the target is
  // too small for its borders, the corners shrink and are resampled below.
  if (RectWidth(D) == RectWidth(SCell) && RectHeight(D) == RectHeight(SCell)) {
    for (int32_t Y = V.Top; Y < V.Bottom; ++Y) {
      const int32_t SY = Y - D.Top + SCell.Top;
      if (SY < 0 || SY >= P->Height) continue;
      for (int32_t X = V.Left; X < V.Right; ++X) {
        const int32_t SX = X - D.Left + SCell.Left;
        if (SX < 0 || SX >= P->Width) continue;
        DrawFColorAToFColorA(Dst->Row32(Y)[X], P->Row32(SY)[SX]);
      }
    }
    return;
  }
  const std::vector<T9PatchMap> Cols =
      NinePatchMaps(D.Left, RectWidth(D), V.Left, V.Right, SCell.Left, SCell.Right, P->Width);
  const std::vector<T9PatchMap> Rows =
      NinePatchMaps(D.Top, RectHeight(D), V.Top, V.Bottom, SCell.Top, SCell.Bottom, P->Height);
  for (int32_t Y = V.Top; Y < V.Bottom; ++Y) {
    // The maps start at the clipped area V, not at the cell D, hence the offsets by V.Top and
    // V.Left.
    const T9PatchMap& RM = Rows[size_t(Y - V.Top)];
    const TFColorA* R0 = P->Row32(RM.S0);
    const TFColorA* R1 = P->Row32(RM.S1);
    TFColorA* Out = Dst->Row32(Y);
    for (int32_t X = V.Left; X < V.Right; ++X) {
      const T9PatchMap& CM = Cols[size_t(X - V.Left)];
      const TFColorA A = NinePatchLerp(R0[CM.S0], R0[CM.S1], CM.Frac);
      const TFColorA B = NinePatchLerp(R1[CM.S0], R1[CM.S1], CM.Frac);
      DrawFColorAToFColorA(Out[X], NinePatchLerp(A, B, RM.Frac));
    }
  }
}

}  // namespace

void Init9PatchEx(T9Patch& Patch, TBitmap* Src, const TRect& SrcRect, int32_t Left, int32_t Top, int32_t Right,
                  int32_t Bottom) {
  // The old bitmap is released before Src is read, so Src must not depend on this patch's
  // reference to stay alive. Patch.Bitmap has to be null or owned on entry.
  TRefObject::Free(Patch.Bitmap);
  Patch.Bitmap = nullptr;
  Patch.Flags = 0;
  if (!Src) {
    Patch.Rect = NullRect;
    Patch.Borders = NullRect;
    return;
  }
  const int32_t W = std::max(RectWidth(SrcRect), 0), H = std::max(RectHeight(SrcRect), 0);
  Patch.Rect = Rect(0, 0, W, H);
  Patch.Bitmap = new TDirectBitmap(W, H, PF_BGRA8);
  Patch.Bitmap->AssignPixels(Patch.Rect, Src, SrcRect.TopLeft());
  Patch.Borders = Rect(Left, Top, Right, Bottom);
  const TRect C = NinePatchCell(Patch.Rect, Patch.Borders, 1, 1);
  if (IsRectEmpty(C)) return;
  const TFColorA First = Patch.Bitmap->Row32(C.Top)[C.Left];
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
    for (int32_t X = C.Left; X < C.Right; ++X)
      if (!SameColor(Patch.Bitmap->Row32(Y)[X], First)) return;
  // Reached only when no centre pixel differs from the first, alpha included; until then Flags
  // stays 0 and the centre is stretched like any other cell.
  Patch.Flags = pf_monocenter;
}

void Init9Patch(T9Patch& Patch, TBitmap* Src, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  Init9PatchEx(Patch, Src, Src ? Rect(0, 0, Src->Width, Src->Height) : NullRect, Left, Top, Right, Bottom);
}

void Free9Patch(T9Patch& Patch) { Init9Patch(Patch, nullptr, 0, 0, 0, 0); }

int32_t Alloc9PatchListItem(T9PatchList& List) {
  // Resizing may move the items, so references to earlier patches do not survive this call; keep
  // the index instead.
  if (size_t(List.Count) >= List.Items.size()) List.Items.resize(List.Items.empty() ? 4 : List.Items.size() * 2);
  return List.Count++;
}

void Free9PatchList(T9PatchList& List) {
  for (int32_t I = List.Count - 1; I >= 0; --I) Free9Patch(List.Items[size_t(I)]);
  // The items stay allocated but hold no bitmap, so a slot handed out again can go straight to
  // Init9Patch.
  List.Count = 0;
}

void Replace9PatchColors(T9Patch& Patch, const TFColor* OldColors, int32_t OldCount, const TFColor* NewColors,
                         int32_t NewCount, int32_t Count) {
  if (!Patch.Bitmap || !OldColors || !NewColors) return;
  int32_t N = std::min(OldCount, NewCount);
  // A negative Count makes N negative and so replaces nothing.
  if (Count != 0) N = std::min(N, Count);
  if (N <= 0) return;
  for (int32_t Y = 0; Y < Patch.Bitmap->Height; ++Y) {
    TFColorA* Row = Patch.Bitmap->Row32(Y);
    for (int32_t X = 0; X < Patch.Bitmap->Width; ++X)
      for (int32_t I = 0; I < N; ++I)
        if (Row[X].B == OldColors[I].B && Row[X].G == OldColors[I].G && Row[X].R == OldColors[I].R) {
          Row[X].B = NewColors[I].B;
          Row[X].G = NewColors[I].G;
          Row[X].R = NewColors[I].R;
          // Stopping at the first match keeps replacements from chaining: with pairs red to green
          // and green to blue, a red pixel ends green. Equal pixels change alike, so pf_monocenter
          // remains valid.
          break;
        }
  }
}

void Draw9PatchBitmapEx(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const T9Patch& Patch) {
  if (!Dst || !Dst->PixelFormat || Dst->PixelFormat->BytesPerPixel != 4 || !Patch.Bitmap) return;
  TRect K;
  if (!IntersectRect(K, Clip, Rect(0, 0, Dst->Width, Dst->Height))) return;
  if (!IsIntersectRect(R, K)) return;
  for (int32_t Row = 0; Row < 3; ++Row)
    for (int32_t Col = 0; Col < 3; ++Col)
      DrawNinePatchCell(Dst, NinePatchCell(R, Patch.Borders, Col, Row), NinePatchCell(Patch.Rect, Patch.Borders, Col, Row),
                        K, Patch, Row == 1 && Col == 1);
}

void Draw9PatchBitmap(TDirectBitmap* Dst, const TRect& R, const T9Patch& Patch) {
  if (Dst) Draw9PatchBitmapEx(Dst, R, Rect(0, 0, Dst->Width, Dst->Height), Patch);
}

TImage* Get9PatchImage(int32_t W, int32_t H, const T9Patch* Patches, int32_t PatchCount, int32_t Count,
                       const String& Name) {
  if (W < 1 || H < 1) return nullptr;
  // A Count above PatchCount also means all patches, which keeps the loop inside the array.
  if (Count <= 0 || Count > PatchCount) Count = PatchCount;
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  for (int32_t I = 0; I < Count && Patches; ++I) Draw9PatchBitmap(B, Rect(0, 0, W, H), Patches[I]);
  return ALLOCIMAGEFROMBITMAP(B, true, Name);
}

TImage* Get9PatchListImage(int32_t W, int32_t H, const T9PatchList& List) {
  // Passes List.Count, as the vector's length includes spare items that were not handed out.
  return Get9PatchImage(W, H, List.Items.data(), List.Count, List.Count, String());
}
