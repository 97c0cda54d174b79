#pragma once
// The device drawer of a form: what a form's surface (DevDrawSurface.h)
// hands its fills and image draws to.
//
// The surface calls, in this order: SetDevParams (window handle, client
// rectangle) whenever the form's visibility, size or state changes;
// AddUpdateRect with rectangles already clipped to the drawer as parts are
// invalidated; per repaint of R: BeginUpdate (R), AddUpdateRect (R) when R
// is not empty, the paint's FillRect and DrawImage calls (each limited to
// its Rect), EndUpdate, and Present of the rectangle EndUpdate answered
// when that is not empty. The GPU drawer (gpu/formdrawer) is the one
// implementation.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"

class TImage;
struct TDrawTransform;

enum TDevDrawMode : uint8_t { ddm_Software = 0, ddm_Hardware = 1 };

// What a present is asked for.
class TRefreshParams : public TRefObject {
public:
  TRefreshParams(uint64_t AHandle, const TRect& ARect) : Handle(AHandle), Rect(ARect) {}
  uint64_t Handle = 0;
  TRect Rect;  // drawer pixels
};

class TDevDrawer : public TRefObject {
public:
  TPoint Origin;             // top-left of the drawing area given to SetDevParams
  TSize Size;                // the drawing area
  uint64_t Handle = 0;       // the platform window handle
  TRect UpdateRect = NullRect;  // union of what was added since EndUpdate

  virtual TDevDrawMode GetDrawMode() { return ddm_Software; }
  virtual void SetDevParams(uint64_t AHandle, const TRect& Rect);
  // Unites Rect with UpdateRect; an empty Rect changes nothing, except
  // that an empty UpdateRect becomes EmptyRect.
  virtual void AddUpdateRect(const TRect& Rect);
  virtual void BeginUpdate(const TRect&) {}
  virtual void FillRect(const TRect& Rect, const TFColorA& Color) = 0;
  // Transform is in drawer pixels; drawing is limited to Rect.
  virtual void DrawImage(TImage* Image, const TRect& Rect, const TDrawTransform& Transform) = 0;
  // Answers UpdateRect and resets it to NullRect.
  virtual TRect EndUpdate();
  // Shows Params.Rect of the window; false here.
  virtual bool Present(TRefreshParams* Params);

  TRect GetViewport() const { return Bounds(Origin, Size); }
};
