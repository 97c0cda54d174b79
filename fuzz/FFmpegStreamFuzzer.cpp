// libFuzzer target of the FFmpeg stream input: the bytes, read through the
// program's own stream I/O, are opened by the video decoder, which decodes a
// few frames, seeks and converts the picture, and by the audio decoder, which
// decodes and resamples a few blocks and seeks. The input is bounded so each
// run stays short.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/ffmpeg/FFMpegAudio.h"
#include "media/ffmpeg/FFMpegVideo.h"
#include "media/ffmpeg/FFmpegInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Loaded = FFmpegInit(0);
  FUZZ_CHECK(Loaded);
  if (Size > (1 << 20)) return 0;
  TMemoryStream* S = fuzz::StreamOf(fuzz::Bytes(Data, Size));
  auto* V = new TFFMpegVideo();
  if (V->Open(S, u"")) {
    for (int I = 0; I < 8 && V->DecodeFrame(0); ++I) {
      const auto& F = V->FrameInfo;
      if (F.Valid && F.Width > 0 && F.Height > 0 && F.Width <= 1024 && F.Height <= 1024) {
        TSysBitmap* B = AllocSysBitmap(F.Width, F.Height, PF_BGRA8);
        (void)V->GetBitmap(B);
        TRefObject::Free(B);
      }
    }
    (void)V->Seek(0, 0);
  }
  V->CloseFile();
  TRefObject::Free(V);
  S->SetPosition(0);
  auto* A = new TFFMpegAudio();
  if (A->Open(S, u"", false)) {
    for (int I = 0; I < 8 && A->DecodeAudio(0, -1); ++I) FUZZ_CHECK(A->WaveInfo.DataSize >= 0);
    (void)A->Seek(0, 0);
  }
  A->CloseFile();
  TRefObject::Free(A);
  TRefObject::Free(S);
  return 0;
}
