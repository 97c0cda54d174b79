#pragma once
// A decoded picture kept by reference beside the copy a frame source makes
// of it: the decoder's buffers stay alive (no pixel is copied) until the
// holder is released or takes the next picture. One AVFrame is made on the
// first Hold and reused for every later picture, so holding allocates
// nothing per picture.

#include <cstdint>

#include "media/frames/DecodedPicture.h"

struct AVFrame;
class TFFVideoFormatConvertor;

class TFFPictureRef : public TDecodedPicture {
public:
  // Holds Source (a decoded picture of FFmpeg pixel format AFormat) in
  // place of the picture held so far; false, holding nothing, when Source
  // is nil or cannot be referenced.
  bool Hold(const AVFrame* Source, int32_t AFormat);
  // Lets go of the held picture.
  void Release() override;
  // The held picture, nil when none.
  const AVFrame* Picture() const { return FHeld ? FFrame : nullptr; }
  int32_t Format() const { return FFormat; }
  bool Holds() const override { return FHeld; }
  // Through `DecodedFrameToYUV`, with convertors of its own.
  bool CopyTo(TYUVImage* Image) override;

protected:
  void Dispose() override;

private:
  AVFrame* FFrame = nullptr;
  int32_t FFormat = -1;
  bool FHeld = false;
  TFFVideoFormatConvertor* FYUVConvertor = nullptr;   // owned, made on first need
  TFFVideoFormatConvertor* FBGRAConvertor = nullptr;  // owned, made on first need
};
