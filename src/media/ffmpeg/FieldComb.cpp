#include "media/ffmpeg/FieldComb.h"

#include <vector>

#include "media/ffmpeg/FFmpegImports.h"

namespace {

// The picture is measured in blocks 16 rows high and 64 samples wide (every
// other sample read), so that a small moving part among still detail counts.
constexpr int32_t BlockRows = 16, BlockWidth = 64;

template <typename TSample>
bool Combed(const uint8_t* Plane, int32_t Stride, int32_t Width, int32_t Height, int32_t Depth, int32_t Step) {
  // Beyond 12 levels (of 8 bits) on both sides.
  const int64_t Limit = int64_t(144) << (2 * (Depth - 8));
  auto Row = [&](int32_t Y) { return reinterpret_cast<const TSample*>(Plane + int64_t(Y) * Stride); };
  // Per block of the current band: samples that comb against the other
  // field only, and against their own field only.
  const size_t Blocks = size_t((Width + BlockWidth - 1) / BlockWidth);
  std::vector<int32_t> Across(Blocks), Within(Blocks);
  int64_t Woven = 0, Samples = 0;
  for (int32_t Y = 2; Y + 2 < Height; ++Y) {
    const TSample *A2 = Row(Y - 2), *A = Row(Y - 1), *C = Row(Y), *B = Row(Y + 1), *B2 = Row(Y + 2);
    for (int32_t X = 0; X < Width; X += 2) {
      const size_t I = size_t(X) * size_t(Step);
      const int64_t V = C[I];
      const bool Other = (V - A[I]) * (V - B[I]) > Limit, Own = (V - A2[I]) * (V - B2[I]) > Limit;
      Across[size_t(X / BlockWidth)] += Other && !Own;
      Within[size_t(X / BlockWidth)] += Own && !Other;
      ++Samples;
    }
    if (Y % BlockRows != BlockRows - 1 && Y + 3 < Height) continue;
    // A picture of one moment combs against its own field about as often
    // as against the other (noise) or more often (detail two rows high),
    // and a moving edge of it now and then against the other in a block; a
    // part woven of two moments combs against the other field far more
    // often, in every block it moves through.
    for (size_t I = 0; I < Blocks; ++I) {
      if (Across[I] > 3 * Within[I] + 16) Woven += Across[I];
      Across[I] = Within[I] = 0;
    }
  }
  // Woven parts comb on more than one sample in 4000.
  return Woven * 4000 > Samples;
}

// The samples of Frame's component C (0 luma, 1 and 2 chroma) comb, or
// cannot be read: they must be samples of their own, lowest bits first,
// luma one after another, chroma also every other (Cb and Cr interleaved).
bool ComponentCombed(const AVFrame* Frame, const AVPixFmtDescriptor* D, int32_t C) {
  const AVComponentDescriptor& P = D->comp[C];
  const int32_t Bytes = P.depth > 8 ? 2 : 1;
  const bool Chroma = C == 1 || C == 2;
  if (P.step < Bytes || P.step % Bytes || P.offset % Bytes || P.shift != 0 || (!Chroma && P.step != Bytes))
    return true;
  const int32_t Width = Chroma ? -((-Frame->width) >> D->log2_chroma_w) : Frame->width;
  const int32_t Height = Chroma ? -((-Frame->height) >> D->log2_chroma_h) : Frame->height;
  return PlaneFieldsCombed(Frame->data[P.plane] + P.offset, Frame->linesize[P.plane], Width, Height, Bytes, P.depth,
                           P.step / Bytes);
}

}  // namespace

bool PlaneFieldsCombed(const uint8_t* Plane, int32_t Stride, int32_t Width, int32_t Height, int32_t Bytes,
                       int32_t Depth, int32_t Step) {
  if (!Plane || Width <= 0 || Height < 5) return false;
  if (Step < 1) return true;
  if (Bytes == 1 && Depth == 8) return Combed<uint8_t>(Plane, Stride, Width, Height, 8, Step);
  if (Bytes == 2 && Depth > 8 && Depth <= 16) return Combed<uint16_t>(Plane, Stride, Width, Height, Depth, Step);
  return true;
}

bool PictureFieldsCombed(const AVFrame* Frame, int32_t Format) {
  if (!Frame || Format < 0) return true;
  const AVPixFmtDescriptor* D = FF.av_pix_fmt_desc_get(AVPixelFormat(Format));
  if (!D || (D->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                         AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_FLOAT)))
    return true;
  // Luma, then Cb and Cr where the picture has colour (not a grey one,
  // with or without alpha).
  const int32_t Components = D->nb_components >= 3 ? 3 : 1;
  for (int32_t C = 0; C < Components; ++C)
    if (ComponentCombed(Frame, D, C)) return true;
  return false;
}
