#pragma once
// A drawing surface that records what is drawn, where, in which order and
// under which clip, and a frame device that records invalidations: the
// toolkit's logic tests paint frame trees onto these instead of a window.
//
// Every recorded rectangle is in device coordinates (the surface origin
// added); Clip is the surface clip at the call. IsRectVisible answers like
// a window's surface: the rectangle (moved by the origin) must meet the
// clip and, when UpdateRect is set, the update rectangle.

#include <cstdint>
#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameDevice.h"

namespace toolkittest {

struct TDrawOp {
  std::string Kind;  // "fill", "image", "brush", "text", "floatfill"
  TRect Rect;        // device coordinates: the fill, or the image's box
  TRect Clip;        // the surface clip at the call
  TFColorA Color;
  const void* Object = nullptr;  // the image or text element
};

class TRecordingSurface : public TDrawSurfaceEx {
public:
  std::vector<TDrawOp> Ops;
  TRect UpdateRect = EmptyRect;  // empty: no update limit

  TRecordingSurface() { ClipRect = {0, 0, 100000, 100000}; }

  TRect ToDevice(const TRect& R) const {
    TRect D = R;
    OffsetRect(D, Origin.X, Origin.Y);
    return D;
  }
  bool IsRectVisible(const TRect& R) override {
    TRect V;
    if (!IntersectRect(V, ToDevice(R), ClipRect)) return false;
    return IsRectEmpty(UpdateRect) || IsIntersectRect(V, UpdateRect);
  }
  void FillRect(const TRect& R, const TFColorA& Color) override { Ops.push_back({"fill", ToDevice(R), ClipRect, Color}); }
  void FillBrush(const TRect& R, TImage* Image, const TPoint&) override {
    Ops.push_back({"brush", ToDevice(R), ClipRect, {}, Image});
  }
  void FillFloatRect(const TFloatRect&, const TFColorA& Color) override {
    Ops.push_back({"floatfill", NullRect, ClipRect, Color});
  }
  void TextElementOut(TTextElement* Text, const TPoint& P, const TRect&) override {
    Ops.push_back({"text", ToDevice({P.X, P.Y, P.X, P.Y}), ClipRect, {}, Text});
  }
  void DrawImage(TImage* Image, const TRect&, int32_t X, int32_t Y) override {
    Ops.push_back({"image", ToDevice({X, Y, X, Y}), ClipRect, {}, Image});
  }
  void DrawImageEx(TImage* Image, const TRect&, TDrawTransform& T) override {
    const int32_t X = int32_t(T.Origin.X), Y = int32_t(T.Origin.Y);
    Ops.push_back({"image", ToDevice({X, Y, X, Y}), ClipRect, {}, Image});
  }
};

// A frame device of 96 pixels per inch that records what it is told.
class TRecordingFrameDevice : public TFrameDevice {
public:
  TRecordingFrameDevice() : TFrameDevice(96, 96) {}
  std::vector<TRect> Invalidated;  // non-empty invalidations, in order
  int32_t UpdateRequests = 0;      // empty invalidations
  std::vector<bool> AnimateCalls;  // SetAnimate values
  TPoint ScreenOrigin;

  void SetAnimate(bool Value) override { AnimateCalls.push_back(Value); }
  TPoint GetAbsolutePos(TDrawFrame*) override { return ScreenOrigin; }
  void InvalidateRgn(const TPaintRgn& Rgn) override {
    if (IsPaintRgnEmpty(Rgn))
      ++UpdateRequests;
    else
      Invalidated.push_back(Rgn.Rect);
  }
  TTextElement* AllocText(const String&, int32_t, int32_t, const TFontParams&, TRunDirectionOverride) override {
    return nullptr;
  }
  TFontSize GetFontSize(const TFontParams&) override { return NULLFONTSIZE; }
  // The bounding box of everything invalidated so far, then forgotten.
  TRect TakeInvalidated() {
    TRect U = EmptyRect;
    for (const TRect& R : Invalidated) UnionRect(U, U, R);
    Invalidated.clear();
    return U;
  }
};

}  // namespace toolkittest
