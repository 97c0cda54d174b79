/*
 * Serves a wrapped source's frames on a curved clock: requested times are mapped back to source
 * time, returned frame times forward, and pixels pass through unchanged. Seek and Decode fail
 * until SetIni has created the map.
 */
#include "media/sources/SpeedVideoSource.h"

#include "graphics/geometry/FloatTypes.h"
#include "media/sources/SpeedHelper.h"

TSpeedVideoSource::TSpeedVideoSource(TFrameSource* ASource) : Source(ASource) {
  if (Source) Params = Source->Params;
}

void TSpeedVideoSource::Dispose() {
  if (SpeedMap) SpeedMap->Free();
  SpeedMap = nullptr;
  if (Source) Source->Free();
  Source = nullptr;
  TFrameSource::Dispose();
}

bool TSpeedVideoSource::SetIni(TIniList* Ini) {
  if (SpeedMap)
    SpeedMap->Load(Ini);
  else
    SpeedMap = new TSpeedHelper(Ini);
  if (Source) {
    double SrcDur = Source->GetDurationInMs();
    double PresDur = SpeedMap->SrcTime2PresTime(SrcDur);
    if (IsReversible(PresDur) && PresDur > -3.4e38 && PresDur < 3.4e38) {
      // Scales from the source's own rate, not the current Params.FPS, so reloading a curve never
      // compounds. 10000 ms at 25 fps shown in 5000 ms gives 50 fps.
      Params.FPS = Source->Params.FPS * SrcDur / PresDur;
      FrameDuration = 0;
    }
  }
  return false;
}

// Overwrites Info in place, so run it once per fill; a second pass would map mapped times. Needs
// SpeedMap set.
void TSpeedVideoSource::MapTimes(TFrameInfo& Info) const {
  Info.StartTime = SpeedMap->SrcTime2PresTime(Info.StartTime);
  Info.EndTime = SpeedMap->SrcTime2PresTime(Info.EndTime);
}

bool TSpeedVideoSource::Seek(double Time, TFrameInfo& Info) {
  if (!Source || !SpeedMap) return false;
  bool R = Source->Seek(SpeedMap->PresTime2SrcTime(Time), Info);
  MapTimes(Info);
  return R;
}

bool TSpeedVideoSource::Decode(TFrameInfo& Info) {
  if (!Source || !SpeedMap) return false;
  bool R = Source->Decode(Info);
  MapTimes(Info);
  return R;
}

double TSpeedVideoSource::GetFrameTimeLerp(double T0, double T1, double T) {
  if (!SpeedMap) return TFrameSource::GetFrameTimeLerp(T0, T1, T);
  // All three times return to source time first, so the blend follows the curve within a frame.
  return TFrameSource::GetFrameTimeLerp(SpeedMap->PresTime2SrcTime(T0), SpeedMap->PresTime2SrcTime(T1),
                                        SpeedMap->PresTime2SrcTime(T));
}

bool TSpeedVideoSource::DecodeFrame(int32_t Index) {
  if (!Source) return false;
  TFrameInfo Scratch;
  // Index counts source frames and is not mapped.
  return Source->DecodeFrameEx(Index, Scratch);
}

bool TSpeedVideoSource::GetFrameYUV(TYUVImage* Image) { return Source && Source->GetFrameYUV(Image); }

bool TSpeedVideoSource::GetFrameRGB(TSysBitmap* Bitmap) { return Source && Source->GetFrameRGB(Bitmap); }
