#pragma once
// A probe over the FFmpeg decoder for the builder tests: the picture size,
// rotation, pixel aspect, rate and frame count of the first video stream.

#include <cmath>

#include "base/RefObject.h"
#include "files/FileStream.h"
#include "media/ffmpeg/FFMpegVideo.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/frames/VideoSource.h"

inline TVideoParams FFProbeVideoFile(const String& FileName) {
  TVideoParams P = DefVideoParams;
  if (!FFmpegInit(FFLibrariesWithFilters)) return P;
  TRef<TStream> S = TRef<TStream>::Adopt(FileStreamReadFile(FileName));
  if (!S) return P;
  TRef<TFFMpegVideo> V = MakeRef<TFFMpegVideo>();
  if (!V->Open(S.Get(), FileName)) return P;
  const TVideoStreamInfo& I = V->VideoInfo;
  if (I.Width <= 0 || I.Height <= 0 || I.FrameRate.Num <= 0 || I.FrameRate.Den <= 0) return P;
  P.Size = TSize{I.Width, I.Height};
  P.Rotation = I.Rotation;
  P.PixelAspect = I.PixelAspect > 0 ? I.PixelAspect : 1.0;
  P.FPSNum = I.FrameRate.Num;
  P.FPSDen = I.FrameRate.Den;
  P.FPS = double(P.FPSNum) / P.FPSDen;
  P.FrameCount = int32_t(std::llround(double(V->Duration) * P.FPS / 1e6));
  return P;
}
