#include "media/ffmpeg/FieldDeinterlacer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegUtils.h"

namespace {

// The limits of the video programs' field reader in sample levels squared
// (their limits are products of differences of samples scaled to 0..1): a
// row combs where the product of its differences to the rows either side
// is above the limit.
constexpr int32_t LumaCombLimit = 390;     // 0.006 x 255^2: about 20 levels each side
constexpr int32_t ChromaCombLimit = 6502;  // 0.1 x 255^2: about 80 levels each side
constexpr int32_t ColourCombLimit = 266;   // 0.0041 x 255^2: about 16 levels of colour

inline int32_t Comb(int32_t A, int32_t C, int32_t B) { return (C - A) * (C - B); }

inline int32_t Median3(int32_t A, int32_t B, int32_t C) { return std::max(std::min(A, B), std::min(std::max(A, B), C)); }

// Luma: the field's rows, and each row of the other field kept where it
// continues the picture or the mean of the rows around it where it combs.
void FieldLuma(const TFieldPlanes& In, const TFieldPlanes& Out, int32_t Parity) {
  const int32_t W = In.Width, H = In.Height;
  auto Row = [&](int32_t Y) { return In.Plane[0] + ptrdiff_t(Y) * In.Stride[0]; };
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* D = Out.Plane[0] + ptrdiff_t(Y) * Out.Stride[0];
    if ((Y & 1) == Parity) {
      std::memcpy(D, Row(Y), size_t(W));
    } else if (Y == 0 || Y == H - 1) {
      // No field row on one side: measured against the field's row on the
      // other, twice, and that row where it combs.
      const uint8_t *N = Row(Y == 0 ? std::min(1, H - 1) : Y - 1), *C = Row(Y);
      for (int32_t X = 0; X < W; ++X) {
        const int32_t n = N[X], c = C[X];
        D[X] = uint8_t(Comb(n, c, n) > LumaCombLimit ? n : c);
      }
    } else {
      const uint8_t *A = Row(Y - 1), *C = Row(Y), *B = Row(Y + 1);
      for (int32_t X = 0; X < W; ++X) {
        const int32_t a = A[X], c = C[X], b = B[X];
        D[X] = uint8_t(Comb(a, c, b) > LumaCombLimit ? (a + b + 1) >> 1 : c);
      }
    }
  }
}

// How far row R of a plane of H rows combs at X against the rows beside it
// (at an edge against the one row beside it, twice).
inline int32_t EdgeRowComb(const uint8_t* Plane, int32_t Stride, int32_t X, int32_t R, int32_t H) {
  const int32_t A = R < 1 ? std::min(R + 1, H - 1) : R - 1, B = R > H - 2 ? std::max(R - 1, 0) : R + 1;
  return Comb(Plane[ptrdiff_t(A) * Stride + X], Plane[ptrdiff_t(R) * Stride + X], Plane[ptrdiff_t(B) * Stride + X]);
}

}  // namespace

void DeinterlaceField(const TFieldPlanes& In, const TFieldPlanes& Out, int32_t Parity) {
  const int32_t W = In.Width, H = In.Height;
  if (W < 1 || H < 1) return;
  Parity &= 1;
  FieldLuma(In, Out, Parity);
  // Chroma samples of Step luma columns and, in 4:2:0, of two luma rows (a
  // block); in 4:2:2 and 4:4:4 each chroma row lies on its luma row.
  const int32_t Step = In.ChromaHalfWidth ? 2 : 1;
  const bool Halved = In.ChromaHalfHeight;
  const int32_t CW = (W + Step - 1) / Step, CH = Halved ? (H + 1) / 2 : H;
  const uint8_t* const U = In.Plane[1];
  const uint8_t* const V = In.Plane[2];
  const int32_t SU = In.Stride[1], SV = In.Stride[2];
  auto At = [](const uint8_t* P, int32_t S, int32_t R, int32_t X) { return int32_t(P[ptrdiff_t(R) * S + X]); };
  auto Column = [CW](int32_t X) { return std::clamp(X, 0, CW - 1); };
  // Twice the mean luma of chroma block (Row, X): in 4:2:0 on the field's
  // own row of the block, else on the block's row as the field made whole
  // shows it.
  auto FieldLuma2 = [&](int32_t Row, int32_t X) {
    const uint8_t* L = Halved ? In.Plane[0] + ptrdiff_t(std::min(2 * Row + Parity, H - 1)) * In.Stride[0]
                              : Out.Plane[0] + ptrdiff_t(Row) * Out.Stride[0];
    return Step == 2 ? int32_t(L[2 * X]) + int32_t(L[std::min(2 * X + 1, W - 1)]) : 2 * int32_t(L[X]);
  };
  // Per column of a row of the other field: its colour comb against the
  // rows next to it and against the rows two away.
  std::vector<int32_t> Across(static_cast<size_t>(CW)), Along(static_cast<size_t>(CW));
  for (int32_t J = 0; J < CH; ++J) {
    uint8_t* DU = Out.Plane[1] + ptrdiff_t(J) * Out.Stride[1];
    uint8_t* DV = Out.Plane[2] + ptrdiff_t(J) * Out.Stride[2];
    if ((J & 1) == Parity) {
      std::memcpy(DU, U + ptrdiff_t(J) * SU, size_t(CW));
      std::memcpy(DV, V + ptrdiff_t(J) * SV, size_t(CW));
      continue;
    }
    // The field's own rows around the row: both where it has them, else
    // the one beside it.
    const int32_t R0 = J - 1, R1 = J + 1;
    const bool Between = R0 >= 0 && R1 < CH;
    const int32_t Near = R0 >= 0 ? R0 : R1 < CH ? R1 : J;
    for (int32_t S = 1; S <= 2; ++S) {
      const int32_t A = std::clamp(J < S ? J + S : J - S, 0, CH - 1), B = std::clamp(J > CH - 1 - S ? J - S : J + S, 0, CH - 1);
      std::vector<int32_t>& Into = S == 1 ? Across : Along;
      for (int32_t X = 0; X < CW; ++X) {
        const int32_t u = At(U, SU, J, X), v = At(V, SV, J, X);
        Into[size_t(X)] = (u - At(U, SU, A, X)) * (u - At(U, SU, B, X)) + (v - At(V, SV, A, X)) * (v - At(V, SV, B, X));
      }
    }
    // The other field's luma row of the block (in 4:2:0 of its two).
    const int32_t LumaRow = Halved ? std::min(2 * J + 1 - Parity, H - 1) : J;
    for (int32_t X = 0; X < CW; ++X) {
      const bool LumaMoves = EdgeRowComb(In.Plane[0], In.Stride[0], Step * X, LumaRow, H) > LumaCombLimit;
      const int32_t L = Column(X - 1), R = Column(X + 1);
      const bool ColourMoves =
          Median3(Across[size_t(L)], Across[size_t(X)], Across[size_t(R)]) > ColourCombLimit &&
          Median3(Along[size_t(L)], Along[size_t(X)], Along[size_t(R)]) <= ColourCombLimit;
      for (int32_t P = 0; P < 2; ++P) {
        const uint8_t* T = P == 0 ? U : V;
        const int32_t ST = P == 0 ? SU : SV;
        uint8_t* D = P == 0 ? DU : DV;
        const bool Moves = LumaMoves || ColourMoves || EdgeRowComb(T, ST, X, J, CH) > ChromaCombLimit;
        if (!Moves) {
          D[X] = uint8_t(At(T, ST, J, X));
        } else if (!Between) {
          D[X] = uint8_t(At(T, ST, Near, X));
        } else {
          // Between the field's rows along the direction in which three
          // samples of each match best (the straight one on a tie), so that
          // a slanted colour edge stays one edge.
          const uint8_t* A = T + ptrdiff_t(R0) * ST;
          const uint8_t* B = T + ptrdiff_t(R1) * ST;
          auto Cost = [&](int32_t Dir) {
            int32_t Sum = 0;
            for (int32_t K = -1; K <= 1; ++K) Sum += std::abs(A[Column(X + K + Dir)] - B[Column(X + K - Dir)]);
            return Sum;
          };
          int32_t Best = Cost(0), Dir = 0;
          for (const int32_t Try : {1, -1, 2, -2}) {
            const int32_t C = Cost(Try);
            if (C < Best) {
              Best = C;
              Dir = Try;
            }
          }
          // The field's luma row in each block shows where a moving edge
          // lies between the field's chroma rows, which the chroma alone
          // cannot: the chroma of the blocks around it (the rows above and
          // below, two columns either side) taken as a line of their luma
          // (least squares) corrects the interpolation by as much as this
          // block's luma differs from the luma interpolated along the same
          // direction, within the range of those chroma samples. Where the
          // luma is flat or does not follow the colour the line is level
          // and the interpolation stays as it is.
          int64_t SL = 0, SC = 0, SLL = 0, SLC = 0;
          int32_t Lo = 255, Hi = 0;
          for (const int32_t Row : {R0, R1})
            for (int32_t K = -2; K <= 2; ++K) {
              const int32_t Cx = Column(X + K), l = FieldLuma2(Row, Cx), c = At(T, ST, Row, Cx);
              SL += l;
              SC += c;
              SLL += l * l;
              SLC += l * c;
              Lo = std::min(Lo, c);
              Hi = std::max(Hi, c);
            }
          constexpr int64_t N = 10;
          const double Slope = double(N * SLC - SL * SC) / (double(N * SLL - SL * SL) + 4.0 * N * N);
          const double Along = 0.5 * (FieldLuma2(R0, Column(X + Dir)) + FieldLuma2(R1, Column(X - Dir)));
          const double Fit = 0.5 * (A[Column(X + Dir)] + B[Column(X - Dir)]) + Slope * (FieldLuma2(J, X) - Along);
          D[X] = uint8_t(std::clamp(int32_t(std::lround(Fit)), Lo, Hi));
        }
      }
    }
  }
}

const AVFrame* TFieldDeinterlacer::Deinterlace(const AVFrame* Frame, int32_t Format, int32_t Parity) {
  const bool Half420 = Format == AV_PIX_FMT_YUV420P || Format == AV_PIX_FMT_YUVJ420P;
  const bool Half422 = Format == AV_PIX_FMT_YUV422P || Format == AV_PIX_FMT_YUVJ422P;
  const bool Full444 = Format == AV_PIX_FMT_YUV444P || Format == AV_PIX_FMT_YUVJ444P;
  if (!Frame || !(Half420 || Half422 || Full444) || Frame->width < 2 || Frame->height < 2) return nullptr;
  if (!FOut) FOut = FF.av_frame_alloc();
  if (!FOut) return nullptr;
  if (FOut->width != Frame->width || FOut->height != Frame->height || FOut->format != Format || !FOut->data[0]) {
    FF.av_frame_unref(FOut);
    FOut->format = Format;
    FOut->width = Frame->width;
    FOut->height = Frame->height;
    if (FF.av_frame_get_buffer(FOut, 0) < 0) {
      FF.av_frame_unref(FOut);
      return nullptr;
    }
  }
  CopyColorTags(FOut, Frame);
  FOut->chroma_location = Frame->chroma_location;
  FOut->sample_aspect_ratio = Frame->sample_aspect_ratio;
  TFieldPlanes In, Out;
  for (int32_t I = 0; I < 3; ++I) {
    In.Plane[I] = Frame->data[I];
    In.Stride[I] = Frame->linesize[I];
    Out.Plane[I] = FOut->data[I];
    Out.Stride[I] = FOut->linesize[I];
  }
  In.Width = Out.Width = Frame->width;
  In.Height = Out.Height = Frame->height;
  In.ChromaHalfWidth = Out.ChromaHalfWidth = !Full444;
  In.ChromaHalfHeight = Out.ChromaHalfHeight = Half420;
  DeinterlaceField(In, Out, Parity);
  return FOut;
}

void TFieldDeinterlacer::Dispose() {
  if (FOut) FF.av_frame_free(&FOut);
  FOut = nullptr;
  TRefObject::Dispose();
}
