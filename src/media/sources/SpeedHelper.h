#pragma once
// The speed curve of a clip: a two-way mapping between presentation time (on
// the slide, from the start of the clip's play) and source time (in the
// file), and the clip's start, duration and frame-rate answers with or
// without speeds.
//
// The stored curve (key "Speeds") is "src,speed,src,speed,..." with '.' as
// decimal point. Between two points the speed changes linearly in
// presentation time; before the first point the first speed applies, after
// the last point the last one. Inside a stretch frozen at both ends (speed 0)
// the stored distance is the length of the freeze in presentation time.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "ini/Forward.h"

struct TSpeedPoint {
  double SrcTime = 0;
  double PresTime = 0;
  double Speed = 0;
};

struct TSpeeds {
  std::vector<TSpeedPoint> Points;

  int32_t GetCount() const { return int32_t(Points.size()); }
  // Pairs of (source time, speed); an odd number of items fails and keeps
  // the points. Items that are no number count as 0.
  bool ParseStr(const TByteString& Text, char Separator);
  // Computes the presentation times and takes frozen stretches out of the
  // source axis.
  void IntegrateSpeed();
};

class TSpeedHelper : public TRefObject {
public:
  explicit TSpeedHelper(TIniList* AIni);

  TIniList* Ini = nullptr;  // the clip object, not owned
  TSpeeds Speeds;
  TByteString SpeedsText;
  bool UseSpeeds = false;

  // Reads "UseSpeeds" and "Speeds"; an unchanged curve only takes the new
  // list. Always false.
  bool Load(TIniList* AIni);
  // "UseSpeeds" set and at least one point.
  bool IsUsingSpeeds() const;

  double PresTime2SrcTime(double T) const;
  double SrcTime2PresTime(double T) const;

  double GetStartVideoTime() const;
  double GetDuration() const;
  double GetFPSMult() const;
  double GetStartKivTime() const;

private:
  double ReadFloat(const char16_t* Key, double Default) const;
  // "FPSMultiplier", 1 when it is not reversible.
  double Multiplier() const;
};
