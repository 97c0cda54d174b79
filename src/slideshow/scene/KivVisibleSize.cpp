// The visible size pass: bitmaps of scene objects are made at the largest
// size they reach on screen during the slide, so the slide is placed once at
// every distinct keyframe time and each object keeps its largest rectangle
// and nearest depth.

#include <algorithm>
#include <cmath>

#include "gpu/Screen3D.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivObject.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivText.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

// Start value for the minimum search, meant to lie behind any real depth.
constexpr double FarDepth = 1000000;

double Distance(const T3DPoint& A, const T3DPoint& B) {
  const double X = double(A.X) - B.X, Y = double(A.Y) - B.Y, Z = double(A.Z) - B.Z;
  return std::sqrt(X * X + Y * Y + Z * Z);
}

}  // namespace

void TKivObject::RecGetTimes(std::vector<double>& Times) {
  if (Props)
    for (int32_t I = 0; I < Props->KeyFrames.Count; ++I) {
      const double T = Props->KeyFrames.GetItem(I)->Time;
      // Times are compared exactly and kept in the order met, not sorted; each one costs a full
      // placement of the slide, so duplicates are dropped.
      if (std::find(Times.begin(), Times.end(), T) == Times.end()) Times.push_back(T);
    }
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->RecGetTimes(Times);
}

// Must run before each measuring pass: the sizes only ever grow in RecUpdVisSize, and
// RecImplementVisSize leaves a factor in NearestDepth instead of a depth.
void TKivObject::RecResetKxKyMinZ() {
  LargestWidth = 0;
  LargestHeight = 0;
  NearestDepth = FarDepth;
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->RecResetKxKyMinZ();
}

void TKivObject::RecUpdVisSize() {
  T3DPoint C[4];
  GetARoundBox3D(0, C);
  const double Frame = GetFrameZoom() * 0.01;
  // Opposite edges can differ in length once the box is turned in space, so the longer one counts.
  // Edges of 400 and 380 at a frame zoom of 110 give 440.
  const double W = std::max(Distance(C[2], C[3]), Distance(C[0], C[1])) * Frame;
  const double H = std::max(Distance(C[1], C[2]), Distance(C[0], C[3])) * Frame;
  if (W > LargestWidth) {
    LargestWidth = W;
    // Keeps the corner's fraction of a pixel at the moment of greatest width: 12.75 gives 0.75,
    // and so does -3.25, since floor rounds down. On a tie the earlier measured time stays.
    VisiblePixelCorner.X = C[0].X - std::floor(C[0].X);
  }
  if (H > LargestHeight) {
    LargestHeight = H;
    VisiblePixelCorner.Y = C[0].Y - std::floor(C[0].Y);
  }
  for (const T3DPoint& P : C) NearestDepth = std::min(NearestDepth, double(P.Z));
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->RecUpdVisSize();
}

void TKivObject::RecImplementVisSize(bool Force, bool Changed) {
  TKivSlide* S = GetSlide();
  // The depth at which the projection doubles sizes: the camera's distance
  // scaled by the depth coefficient.
  const double D = S ? S->GetCamera().Z / DEPTHCOEFF : 0;
  // From here on NearestDepth holds a magnification. With D = -1000, a nearest depth of 0 gives 1
  // and -500 gives 1 / (1 - 0.5) = 2; a depth at or before D, where the formula has no usable
  // result, takes 10.
  NearestDepth = D < NearestDepth ? 1 / (1 - NearestDepth / D) : 10;
  const TFloatSize New{float(LargestWidth * NearestDepth), float(LargestHeight * NearestDepth)};
  // The comparison is needed only while no ancestor has changed; otherwise Changed is already
  // settled and the new size is simply stored.
  if (!Force || Changed) {
    VisiblePixelSize = New;
  } else {
    Changed = std::fabs(double(New.cx) - VisiblePixelSize.cx) > 0.000001 ||
              std::fabs(double(New.cy) - VisiblePixelSize.cy) > 0.000001;
    VisiblePixelSize = New;
  }
  // A text's bitmap is made for the visible size of its parent.
  if (Changed && typeid(*this) == typeid(TKivText)) static_cast<TKivText*>(this)->Update();
  // Changed is handed down, so below a changed object each text is updated even if its own size
  // stayed the same.
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->RecImplementVisSize(Force, Changed);
}

void TKivObject::SetVisTimes(double TimeIn, double TimeOut) {
  if (!Props) return;
  // Both deltas are distances inward from the slide's ends, and times outside the slide count as
  // 0. With a slide beginning at 1000, a TimeIn of 1500 gives 500 and 800 gives 0.
  const float In = float(TimeIn - GetTimes(kfo_SlideBegin));
  const float Out = float(GetTimes(kfo_SlideEnd) - TimeOut);
  Props->SetVisDelta(0, std::max(0.0f, In));
  Props->SetVisDelta(1, std::max(0.0f, Out));
}

void TKivSlide::CalcVisSize(bool /*Force*/) {
  if (VisibleSizesComputed) return;
  // Set before the work starts, so a nested call returns at once.
  VisibleSizesComputed = true;
  RestoreTime = Props->Time + BeginTime;
  std::vector<double> Times;
  RecGetTimes(Times);
  RecResetKxKyMinZ();
  for (double T : Times) {
    Calculating = true;
    // Keyframe times count from the slide's start, hence BeginTime is added. Calculating keeps
    // UpdateCoord and VisSizeUpdate from starting the pass again during the placement.
    SetTime(T + BeginTime, false, true);
    Calculating = false;
    bool Abort = false;
    if (Host) Host->OnProgress(this, Abort);
    // Stopping skips only the remaining times: the slide is still put back to RestoreTime and the
    // sizes found so far are applied.
    if (Abort) break;
    for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->RecUpdVisSize();
  }
  Calculating = true;
  SetTime(RestoreTime, false, true);
  Calculating = false;
  // The slide itself is not measured; its size comes from its scale in percent, so a scale of 50
  // on a width of 1920 gives 960.
  VisiblePixelSize = {float(0.01 * GetScaleX() * VisibleSize.cx), float(0.01 * GetScaleY() * VisibleSize.cy)};
  VisiblePixelCorner = {0, 0};
  for (int32_t I = 0; I < GetCount(); ++I) GetItem(I)->RecImplementVisSize(true, false);
}

void TKivSlide::VisSizeUpdate(const TFloatSize& ASize) {
  VisibleSize = ASize;
  if (!Calculating) CalcVisSize(true);
}

void TKivSlide::UpdateCoord(bool Recursive) {
  if (!Calculating) {
    // The pass multiplies VisibleSize into the slide's own size, so it needs a positive value
    // first; the negated test also catches NaN.
    if (!(VisibleSize.cx > 0) || !(VisibleSize.cy > 0)) VisibleSize = Size;
    CalcVisSize(true);
  }
  TKivObject::UpdateCoord(Recursive);
}
