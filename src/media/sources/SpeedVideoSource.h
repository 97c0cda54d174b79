#pragma once
// A frame source on presentation time: wraps any frame source and maps its
// times through the clip's speed curve. The frame rate is adjusted so that
// the source's frames fill the curve's presentation length.

#include "ini/Forward.h"
#include "media/frames/VideoSource.h"
#include "media/sources/Forward.h"

class TSpeedVideoSource : public TFrameSource {
public:
  // Takes over the source's reference.
  explicit TSpeedVideoSource(TFrameSource* ASource);

  TSpeedHelper* SpeedMap = nullptr;  // owned
  TFrameSource* Source = nullptr;    // owned

  // Loads the curve (creating the map on first use) and adjusts the frame
  // rate. Always false.
  bool SetIni(TIniList* Ini);

  bool Seek(double Time, TFrameInfo& Info) override;
  bool Decode(TFrameInfo& Info) override;
  double GetFrameTimeLerp(double T0, double T1, double T) override;
  bool DecodeFrame(int32_t Index) override;
  bool GetFrameYUV(TYUVImage* Image) override;
  bool GetFrameRGB(TSysBitmap* Bitmap) override;

protected:
  void Dispose() override;

private:
  void MapTimes(TFrameInfo& Info) const;
};
