/*
 * Reads, copies, converts and fills pixels through a table of row pointers, so rows may lie in one
 * block, in reverse order or apart. The crop view and the TDirectBitmap wrapper only build such a
 * table; the shared code does the rest. AssignPixels chooses between copying rows, converting
 * straight from the source rows and converting through a row buffer, then may premultiply the
 * result. New bitmaps come through ALLOCBITMAP, whose link makes a TSysDirectWrapper or passes the
 * request on.
 */
#include "graphics/core/SysBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/core/SysPixelFormat.h"

// ---- TSysBitmap ------------------------------------------------------------------

TSysBitmap::TSysBitmap(const TSize& Size, TPixelFormat* PF, TScanLines Scanlines, int32_t AStride) {
  SetParams(Size, PF, std::move(Scanlines), AStride);
}

void TSysBitmap::SetParams(const TSize& Size, TPixelFormat* PF, TScanLines Scanlines, int32_t AStride) {
  Width = std::max(Size.cx, 0);
  // Height is capped by the row table: 8 rows with a height of 10 give 8, so each Y below Height
  // has an entry. The table's size must be read before the move below.
  Height = std::min(std::max(Size.cy, 0), int32_t(Scanlines.size()));
  PixelFormat = PF;
  FScanlines = std::move(Scanlines);
  Stride = AStride;
}

// A positive Stride is taken as it stands; otherwise the step is measured from the row addresses.
// With 3 pixels of 4 bytes and rows at 1000, 1016 and 1032, RowBytes is 12 and the result 16.
// Bottom-up or overlapping rows give a step below RowBytes and so end in 0.
int32_t TSysBitmap::DownStride(int32_t Top, int32_t Bottom) const {
  if (Stride > 0) return Stride;
  const int64_t RowBytes = int64_t(Width) * PixelSize();
  if (Bottom - Top < 2) return int32_t(RowBytes);
  auto At = [&](int32_t Y) { return int64_t(reinterpret_cast<uintptr_t>(Pixels8(Y))); };
  const int64_t Step = At(Top + 1) - At(Top);
  if (Step < RowBytes || Step > INT32_MAX) return 0;
  for (int32_t Y = Top + 2; Y < Bottom; ++Y)
    if (At(Y) - At(Y - 1) != Step) return 0;
  return int32_t(Step);
}

int32_t TSysBitmap::GetPixels(std::span<uint8_t> Dst, int32_t DstOffset, int32_t X, int32_t Y, int32_t Count) {
  const int32_t Bpp = PixelSize();
  if (DstOffset < 0 || size_t(DstOffset) >= Dst.size() || !ClipRun(X, Y, Count)) return 0;
  // Only whole pixels are copied: 10 bytes of room and 4-byte pixels give 2 pixels and a result of
  // 8.
  Count = int32_t(std::min<size_t>(size_t(Count), (Dst.size() - size_t(DstOffset)) / size_t(Bpp)));
  if (Count < 1) return 0;
  const size_t Bytes = size_t(Count) * size_t(Bpp);
  std::memmove(Dst.data() + DstOffset, Pixels8(Y) + size_t(X) * size_t(Bpp), Bytes);
  return int32_t(Bytes);
}

namespace {
template <class T>
std::span<uint8_t> AsBytes(std::span<T> S) {
  return {reinterpret_cast<uint8_t*>(S.data()), S.size() * sizeof(T)};
}
}  // namespace

void TSysBitmap::GetPixels8(std::span<uint8_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  GetPixels(Dst, DstIndex, X, Y, Count);
}
void TSysBitmap::GetPixels16(std::span<uint16_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  if (DstIndex >= 0) GetPixels(AsBytes(Dst), DstIndex * PixelSize(), X, Y, Count);
}
void TSysBitmap::GetPixels24(std::span<TFColor> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  if (DstIndex >= 0) GetPixels(AsBytes(Dst), DstIndex * PixelSize(), X, Y, Count);
}
void TSysBitmap::GetPixels32(std::span<TFColorA> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  if (DstIndex >= 0) GetPixels(AsBytes(Dst), DstIndex * PixelSize(), X, Y, Count);
}
void TSysBitmap::GetPixels64(std::span<TFColor16> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  if (DstIndex >= 0) GetPixels(AsBytes(Dst), DstIndex * PixelSize(), X, Y, Count);
}

namespace {
void PremulRow(uint8_t* P, int32_t W, int32_t Mode) {
  for (int32_t X = 0; X < W; ++X, P += 4) {
    const uint32_t A = P[3];
    // Alpha 255 must be skipped for the shift form, where 255 * 255 >> 8 would darken 255 to 254.
    // With colour 255 and alpha 128, mode 255 gives 128 and the shift gives 127.
    if (A >= 255) continue;
    for (int I = 0; I < 3; ++I) P[I] = uint8_t(Mode == 255 ? P[I] * A / 255 : (P[I] * A) >> 8);
  }
}
}  // namespace

void TSysBitmap::AssignPixels(const TRect& DstRect, TBitmap* Src, const TPoint& SrcPos, int32_t PremulMode) {
  if (!Src || !Src->PixelFormat || !PixelFormat) return;
  int32_t X1 = DstRect.Left, Y1 = DstRect.Top, W = RectWidth(DstRect), H = RectHeight(DstRect);
  int32_t X2 = SrcPos.X, Y2 = SrcPos.Y;
  if (!GetCommonRect(X1, Y1, W, H, X2, Y2, GetSize(), Src->GetSize())) return;
  if (!PixelFormat->HasAlpha || PixelSize() != 4 || (PremulMode != 255 && PremulMode != 256)) PremulMode = 0;
  const int32_t Bpp = PixelSize();
  const int32_t SrcBpp = Src->PixelFormat->BytesPerPixel;
  const bool Same = Src->PixelFormat == PixelFormat;
  TConvertOperator* C = Same ? nullptr : GetConvertOperator(PixelFormat, Src->PixelFormat);
  auto* SrcSys = dynamic_cast<TSysBitmap*>(Src);
  std::vector<uint8_t> Buf;
  // Only a source that must be converted and has no row pointers needs the buffer.
  if (!Same && !SrcSys) Buf.resize(size_t(W) * size_t(SrcBpp));
  const size_t RowBytes = size_t(W) * size_t(Bpp);
  const float Step = 1.0f / float(H);
  float Progress = 0;
  for (int32_t I = 0; I < H; ++I, Progress += Step) {
    if (!DoProgress(Progress)) break;
    uint8_t* D = Pixels8(Y1 + I) + size_t(X1) * size_t(Bpp);
    if (SrcSys) {
      const uint8_t* S = SrcSys->Pixels8(Y2 + I) + size_t(X2) * size_t(SrcBpp);
      if (Same)
        std::memmove(D, S, RowBytes);
      else
        C->CopyPixels(D, S, W);
    } else if (Same) {
      Src->GetPixels({D, RowBytes}, 0, X2, Y2 + I, W);
    } else {
      // After a short read the buffer could still hold bytes of an earlier row, so the row is
      // converted only when all its bytes arrived.
      if (Src->GetPixels(Buf, 0, X2, Y2 + I, W) == int32_t(Buf.size())) C->CopyPixels(D, Buf.data(), W);
    }
    if (PremulMode) PremulRow(D, W, PremulMode);
  }
  DoProgress(1.0f);
}

void TSysBitmap::FillRect(const TRect& R, const TFColorA& Color) {
  TRect C;
  if (!IntersectRect(C, R, Rect(0, 0, Width, Height))) return;
  const int32_t Bpp = PixelSize();
  const int32_t W = RectWidth(C);
  // Rows are filled from a prepared run of about 3072 bytes: with 4-byte pixels that is 768, so a
  // row of 800 takes 768 and then 32. The minimum of 1 keeps the row loop from standing still when
  // a single pixel exceeds 3072 bytes.
  const int32_t RunPixels = std::max(1, std::min(W, 3072 / Bpp));
  std::vector<uint8_t> Run(size_t(RunPixels) * size_t(Bpp));
  const uint8_t In[4] = {Color.B, Color.G, Color.R, Color.A};
  // Pixels wider than 8 bytes skip the conversion and keep the zeros the vector starts with.
  if (Bpp <= 8) GetConvertOperator(PixelFormat, PF_BGRA8)->CopyPixels(Run.data(), In, 1);
  // Doubles the filled part until the run is complete.
  for (size_t Filled = size_t(Bpp); Filled < Run.size(); Filled *= 2)
    std::memcpy(Run.data() + Filled, Run.data(), std::min(Filled, Run.size() - Filled));
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
    uint8_t* D = Pixels8(Y) + size_t(C.Left) * size_t(Bpp);
    for (int32_t Left = W; Left > 0; Left -= RunPixels) {
      const int32_t N = std::min(Left, RunPixels);
      std::memcpy(D, Run.data(), size_t(N) * size_t(Bpp));
      D += size_t(N) * size_t(Bpp);
    }
  }
  DoProgress(1.0f);
}

// ---- Views ----------------------------------------------------------------------------

TRefBitmap::TRefBitmap(const TSize& Size, TPixelFormat* PF, TScanLines Scanlines, int32_t AStride,
                       TRefObject* AOwner, bool AOwnsOwner)
    : TSysBitmap(Size, PF, std::move(Scanlines), AStride), Owner(AOwner), OwnsOwner(AOwnsOwner) {}

void TRefBitmap::Dispose() {
  if (OwnsOwner) TRefObject::Free(Owner);
  Owner = nullptr;
  TSysBitmap::Dispose();
}

namespace {
// Cropping 4-byte pixels to columns 2 to 5 and rows 1 to 3 yields the pointers of rows 1 and 2,
// each moved by 8 bytes. The distance between rows does not change, so Src's stride still holds
// for the crop.
TScanLines CropRows(const TRect& R, TSysBitmap* Src, TRect& C) {
  TScanLines Rows;
  if (!Src || !IntersectRect(C, R, Rect(0, 0, Src->Width, Src->Height))) {
    C = NullRect;
    return Rows;
  }
  const size_t Offset = size_t(C.Left) * size_t(Src->PixelSize());
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) Rows.push_back(Src->Pixels8(Y) + Offset);
  return Rows;
}
}  // namespace

TCropBitmap::TCropBitmap(const TRect& R, TSysBitmap* Src, bool OwnsSrc)
    : TRefBitmap(NullSize, Src ? Src->PixelFormat : nullptr, {}, Src ? Src->Stride : 0, Src, OwnsSrc) {
  TRect C;
  TScanLines Rows = CropRows(R, Src, C);
  // The base was built empty because the clipped size is known only after CropRows.
  SetParams(RectSize(C), PixelFormat, std::move(Rows), Stride);
}

// ADirect must not be nil. Its row table is copied, so later changes to that table do not reach
// the view; stride 0 leaves DownStride to measure the spacing.
TSysDirectWrapper::TSysDirectWrapper(TDirectBitmap* ADirect, bool AOwnsDirect)
    : TSysBitmap(ADirect->GetSize(), ADirect->PixelFormat,
                 TScanLines(ADirect->RowTable(), ADirect->RowTable() + ADirect->Height), 0),
      Direct(ADirect),
      OwnsDirect(AOwnsDirect) {}

void TSysDirectWrapper::Dispose() {
  if (OwnsDirect) TRefObject::Free(Direct);
  Direct = nullptr;
  TSysBitmap::Dispose();
}

// ---- Allocation link ------------------------------------------------------------------------

namespace {
TAllocBitmapFunc PrevAllocBitmap = &AllocDirectBitmapLink;

TBitmap* SysAllocBitmapLink(int32_t W, int32_t H, TPixelFormat* APixelFormat, TBitmapClass AClass, TBitmap* ASrc,
                            const TOnBitmapProgress& AOnProgress) {
  // A request without a class, or for one that TSysDirectWrapper descends from, such as
  // TSysBitmap, is met here; one for TRefBitmap goes to the previous link.
  if (AClass && !ClassInheritsFrom(TSysDirectWrapper::Class(), AClass))
    return PrevAllocBitmap ? PrevAllocBitmap(W, H, APixelFormat, AClass, ASrc, AOnProgress) : nullptr;
  TSysBitmap* B = AllocDirectSysBitmap(W, H, APixelFormat);
  // Set before Assign so that the copy already reports its progress.
  B->OnProgress = AOnProgress;
  if (ASrc) B->Assign(ASrc);
  return B;
}
}  // namespace

TAllocBitmapFunc ALLOCBITMAP = &SysAllocBitmapLink;

TSysBitmap* AllocSysBitmap(int32_t W, int32_t H, TPixelFormat* PF) {
  TBitmap* B = ALLOCBITMAP(W, H, PF, TSysBitmap::Class(), nullptr, nullptr);
  // A different link in ALLOCBITMAP may answer with another kind of bitmap, which is released here
  // because the caller would never see it.
  if (auto* S = dynamic_cast<TSysBitmap*>(B)) return S;
  TRefObject::Free(B);
  return nullptr;
}

TSysBitmap* AllocSysBitmap(const TSize& Size, TPixelFormat* PF) { return AllocSysBitmap(Size.cx, Size.cy, PF); }

// Does not go through ALLOCBITMAP, so SysAllocBitmapLink can call it without ending up in itself.
TSysBitmap* AllocDirectSysBitmap(int32_t W, int32_t H, TPixelFormat* PF) {
  return new TSysDirectWrapper(new TDirectBitmap(W, H, PF), true);
}

TSysBitmap* AllocDirectSysBitmapSize(const TSize& Size, TPixelFormat* PF) {
  return AllocDirectSysBitmap(Size.cx, Size.cy, PF);
}
