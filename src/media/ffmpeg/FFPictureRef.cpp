/*
 * Keeps a decoded picture alive through an FFmpeg reference, so its conversion to YUV can wait
 * until after the source frame is reused.
 */
#include "media/ffmpeg/FFPictureRef.h"

#include <utility>

#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FrameConversion.h"

bool TFFPictureRef::Hold(const AVFrame* Source, int32_t AFormat) {
  // av_frame_ref needs an empty destination; Source must not be this object's own Picture(), which
  // is emptied here.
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

bool TFFPictureRef::CopyTo(TYUVImage* Image) {
  return FHeld && DecodedFrameToYUV(Image, FFrame, FFormat, FYUVConvertor, FBGRAConvertor);
}

void TFFPictureRef::Dispose() {
  Release();
  // Each field is nil before its convertor is freed, so a repeated Dispose cannot free it twice.
  TRefObject::Free(std::exchange(FYUVConvertor, nullptr));
  TRefObject::Free(std::exchange(FBGRAConvertor, nullptr));
  if (FFrame) FF.av_frame_free(&FFrame);
  FFrame = nullptr;
  TRefObject::Dispose();
}
