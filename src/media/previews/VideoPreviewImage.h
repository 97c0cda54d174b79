#pragma once
// Still previews of video files: any image request for a video file name
// yields one frame from the middle of the video (at most 10 seconds in),
// turned into colour by the video's coding, stretched to its display aspect,
// turned by its rotation and, when DrawPerforation is set, framed with a
// film-strip perforation along its left and right edges (top and bottom for
// turned videos). The load function is registered in the image loader
// registry for the video extensions (InstallVideoPreviews); decoding goes
// through the frame sources.

#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "media/frames/VideoSource.h"

class TDirectYUVImage;

class TVideoPreviewImage : public TSysBitmapStore {
public:
  // The store's size is the display size of the source's video, turned; its
  // format PF_BGRA8. Every level is made from the decoded frame straight at
  // its own size. With AOwnsSource the store releases Source's reference.
  TVideoPreviewImage(const String& FN, TFrameSource* ASource, bool AOwnsSource, const TLoadFilter& AFilter);

  TFrameSource* Source = nullptr;  // nil once the frame is taken
  TVideoColorSpace ColorSpace = vcs_BT709;
  bool OwnsSource = false;
  TDirectYUVImage* YUV = nullptr;  // the decoded frame, made on first need

  // Decodes the preview's frame once and lets the source go; a frame that
  // cannot be decoded leaves zero-filled planes, a video of which not even
  // the first frame decodes leaves YUV nil (no picture).
  void NeedYUV();

protected:
  TMipLevelResult GetOriginal(int32_t Level) override;
  void Dispose() override;
};

// The time of the preview's frame: half the duration, at most 10 s.
double VideoPreviewTime(double DurationMs);

// The registered load function: a new TVideoPreviewImage, or nil with the
// stream's position restored when no frame source opens the stream (or,
// without TakeOwnership, when no frame of it decodes). Without
// TakeOwnership the frame is taken at once, as the stream stays the caller's.
TBitmapStore* LoadVideoPreviewStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);

// Registers the load function for the video extensions (VideoExtList) in its place in the
// registry (after the BMP loader, before the GIF loaders). After
// InstallImageUnits; once.
void InstallVideoPreviews();
