/*
 * Parses a clip's speed curve and maps times both ways along it. Load fills the points and
 * IntegrateSpeed adds their presentation times, which both mappings rely on. Each mapping lets
 * MapEnds settle the simple cases or find the segment, then solves within that segment. The start
 * and duration answers go through the curve when one is in use and otherwise divide by the
 * multiplier.
 */
#include "media/sources/SpeedHelper.h"

#include <cmath>
#include <string>

#include "base/StrUtils.h"
#include "graphics/geometry/FloatTypes.h"
#include "ini/IniFile.h"

namespace {

double ParseNumber(const std::string& S) {
  try {
    return StrToFloatA(S);
  } catch (const Exception&) {
    return 0;
  }
}

}  // namespace

bool TSpeeds::ParseStr(const TByteString& Text, char Separator) {
  std::string S(Text.View());
  std::vector<std::string> Items;
  size_t Start = 0;
  for (;;) {
    size_t P = S.find(Separator, Start);
    // Empty items are kept: "0,1,1000,2" gives two points, while an empty text or a trailing
    // separator after whole pairs gives an odd count and fails below.
    Items.push_back(S.substr(Start, P == std::string::npos ? std::string::npos : P - Start));
    if (P == std::string::npos) break;
    Start = P + 1;
  }
  if (Items.size() % 2 != 0) return false;
  Points.assign(Items.size() / 2, TSpeedPoint{});
  for (size_t I = 0; I < Points.size(); ++I) {
    Points[I].SrcTime = ParseNumber(Items[2 * I]);
    Points[I].Speed = ParseNumber(Items[2 * I + 1]);
  }
  return true;
}

void TSpeeds::IntegrateSpeed() {
  if (Points.empty()) return;
  double Shift = 0;
  double S = Points[0].Speed;
  double P = 0, B = 0;
  // A moving start is integrated from source time 0, so a first point at 1000 with speed 2 is
  // reached at 500. A frozen start has no such run-up and begins at the point itself.
  if (!IsReversible(S)) P = B = Points[0].SrcTime;
  for (TSpeedPoint& Pt : Points) {
    Pt.SrcTime -= Shift;
    // Frozen at both ends: the stored distance passes as time only and is taken off all later
    // source times. Points (0,1), (1000,0), (1500,0), (2500,1) get source times 0, 1000, 1000,
    // 2000 and presentation times 0, 2000, 2500, 4500.
    if (!IsReversible(S + Pt.Speed)) {
      Shift += Pt.SrcTime - B;
      P += Pt.SrcTime - B;
      Pt.SrcTime = B;
    } else {
      // Distance divided by the mean of the two speeds, as speed is linear in time.
      P += (Pt.SrcTime - B) * 2 / (S + Pt.Speed);
      B = Pt.SrcTime;
    }
    Pt.PresTime = P;
    S = Pt.Speed;
  }
}

TSpeedHelper::TSpeedHelper(TIniList* AIni) { Load(AIni); }

bool TSpeedHelper::Load(TIniList* AIni) {
  bool U = AIni ? TIniItem::ToBool(AIni->Find(u"UseSpeeds"), false) : false;
  TByteString D = AIni ? TIniItem::GetData(AIni->Find(u"Speeds")) : TByteString();
  // The first load with a list always parses. Later ones skip it for equal text but still take the
  // list, from which the other keys are read.
  if (Ini && U == UseSpeeds && D == SpeedsText) {
    Ini = AIni;
    return false;
  }
  SpeedsText = D;
  UseSpeeds = U;
  Ini = AIni;
  if (!U) {
    Speeds.Points.clear();
  } else if (Speeds.ParseStr(D, ',')) {
    Speeds.IntegrateSpeed();
  }
  return false;
}

bool TSpeedHelper::IsUsingSpeeds() const { return UseSpeeds && !Speeds.Points.empty(); }

namespace {

// Where a time falls on the curve, measured on the axis From: the index of
// the first point not below it (n when none) and the start of its segment.
struct TSegment {
  size_t I = 0;
  // The zeros serve times before the first point, whose segment starts at the origin of both axes.
  double A0 = 0, B0 = 0, S0 = 0;  // presentation time, source time, speed
};

// The cases both mappings share: no point, one point, and times inside a
// freeze before the first or after the last point. False with the segment
// otherwise.
bool MapEnds(const std::vector<TSpeedPoint>& Pts, double T, double TSpeedPoint::*From, double TSpeedPoint::*To,
             bool Divide, double& Result, TSegment& Seg) {
  const size_t N = Pts.size();
  if (N == 0 || (N == 1 && !IsReversible(Pts[0].Speed))) {
    Result = T;
    return true;
  }
  if (N == 1) {
    // One point means one constant speed: at speed 2, presentation time 1000 is source time 2000,
    // and Divide goes the other way.
    Result = Divide ? T / Pts[0].Speed : T * Pts[0].Speed;
    return true;
  }
  while (Seg.I < N && Pts[Seg.I].*From < T) ++Seg.I;
  if (Seg.I == 0 && Pts[0].Speed == 0) {
    Result = T;
    return true;
  }
  if (Seg.I == N && Pts[N - 1].Speed == 0) {
    // Continues one to one from the last point's pair of times.
    Result = T - Pts[N - 1].*From + Pts[N - 1].*To;
    return true;
  }
  Seg.S0 = Pts[0].Speed;
  if (Seg.I > 0) {
    Seg.A0 = Pts[Seg.I - 1].PresTime;
    Seg.B0 = Pts[Seg.I - 1].SrcTime;
    Seg.S0 = Pts[Seg.I - 1].Speed;
  }
  return false;
}

}  // namespace

double TSpeedHelper::PresTime2SrcTime(double T) const {
  const std::vector<TSpeedPoint>& Pts = Speeds.Points;
  double R;
  TSegment G;
  if (MapEnds(Pts, T, &TSpeedPoint::PresTime, &TSpeedPoint::SrcTime, false, R, G)) return R;
  double S = G.S0;
  if (G.I < Pts.size()) {
    const double L = Pts[G.I].PresTime - G.A0;
    // Interpolates the speed at T. Past the last point this is skipped and the last speed holds.
    if (IsReversible(L)) S = G.S0 + (T - G.A0) * (Pts[G.I].Speed - G.S0) / L;
  }
  // The area under the speed line. From speed 1 at 0 to speed 3 at 1000, time 500 has speed 2 and
  // gives 1.5 x 500 = 750.
  return G.B0 + (G.S0 + S) * (T - G.A0) * 0.5;
}

double TSpeedHelper::SrcTime2PresTime(double T) const {
  const std::vector<TSpeedPoint>& Pts = Speeds.Points;
  double R;
  TSegment G;
  if (MapEnds(Pts, T, &TSpeedPoint::SrcTime, &TSpeedPoint::PresTime, true, R, G)) return R;
  double S = G.S0;
  if (G.I < Pts.size()) {
    const double L = Pts[G.I].PresTime - G.A0;
    if (IsReversible(L)) {
      // The squared speed at source time T, from the same linear change: for 750 on that segment
      // it is 2 x 2 x 750 / 1000 + 1 = 4, so the speed is 2 and the result 500.
      const double Q = 2 * (Pts[G.I].Speed - G.S0) * (T - G.B0) / L + G.S0 * G.S0;
      // Rounding can push the value just below zero, where sqrt would give NaN.
      S = Q < 0.00001 ? 0 : std::sqrt(Q);
    }
  }
  if (IsReversible(G.S0 + S)) return G.A0 + (T - G.B0) * 2 / (G.S0 + S);
  return G.A0 + (T - G.B0);
}

double TSpeedHelper::ReadFloat(const char16_t* Key, double Default) const {
  return Ini ? TIniItem::ToFloat(Ini->Find(Key), Default) : Default;
}

double TSpeedHelper::Multiplier() const {
  double M = ReadFloat(u"FPSMultiplier", 1);
  // The result is used as a divisor, so a multiplier of zero has to become 1.
  return IsReversible(M) ? M : 1;
}

double TSpeedHelper::GetStartVideoTime() const {
  double Start = ReadFloat(u"StartVideoTime", 0);
  if (IsUsingSpeeds()) return SrcTime2PresTime(Start);
  return Start / Multiplier();
}

double TSpeedHelper::GetDuration() const {
  double Duration = ReadFloat(u"Duration", 0);
  if (IsUsingSpeeds()) {
    double Start = ReadFloat(u"StartVideoTime", 0);
    // The length depends on where it lies on the curve, so both ends are mapped: on the segment
    // above, start 750 and duration 1250 give 1000 - 500 = 500.
    return SrcTime2PresTime(Start + Duration) - SrcTime2PresTime(Start);
  }
  return Duration / Multiplier();
}

// With a curve the speed is already in the time mapping, so 1 keeps it from being applied twice.
double TSpeedHelper::GetFPSMult() const { return IsUsingSpeeds() ? 1 : ReadFloat(u"FPSMultiplier", 1); }

double TSpeedHelper::GetStartKivTime() const { return ReadFloat(u"StartKIVTime", 0); }
