#include "media/ffmpeg/FFPictureRef.h"

#include <utility>

#include "media/ffmpeg/FFmpegImports.h"

bool TFFPictureRef::Hold(const AVFrame* Source, int32_t AFormat) {
  Release();
  if (!Source || AFormat < 0) return false;
  if (!FFrame) FFrame = FF.av_frame_alloc();
  if (!FFrame || FF.av_frame_ref(FFrame, Source) < 0) return false;
  FFormat = AFormat;
  FHeld = true;
  return true;
}

void TFFPictureRef::Release() {
  if (FHeld && FFrame) FF.av_frame_unref(FFrame);
  FHeld = false;
  FFormat = -1;
}

void TFFPictureRef::Dispose() {
  Release();
  if (FFrame) FF.av_frame_free(&FFrame);
  FFrame = nullptr;
  TRefObject::Dispose();
}
