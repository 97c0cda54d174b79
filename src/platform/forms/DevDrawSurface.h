#pragma once
// A form's drawing surface over a device drawer.
//
// The surface keeps the window's update rectangle in its drawer, clips
// every fill and image draw to it (and to the clip of the paint pass), and
// after the form has painted presents exactly that rectangle. Between paints
// the clip is NullRect, so drawing outside a paint cycle draws nothing.

#include <cstdint>

#include "base/BasicTypes.h"
#include "platform/forms/DevDrawer.h"
#include "platform/forms/DrawSurface.h"

class TDevDrawSurface;
using TDrawFunc = TObjectMethod<TDevDrawSurface*>;

class TDevDrawSurface : public TDrawSurfaceEx {
public:
  // Takes over Drawer.
  explicit TDevDrawSurface(TDevDrawer* ADrawer);

  TDevDrawer* Drawer = nullptr;  // owned
  TDrawTransform Transform;      // used by DrawImage
  TDrawFunc OnPaint;

  bool IsRectVisible(const TRect& R) override;
  void FillRect(const TRect& R, const TFColorA& Color) override;
  // Text elements are drawn by the text layer's image runs; none exist yet,
  // so text draws nothing.
  void TextElementOut(TTextElement* Text, const TPoint& P, const TRect& Clip) override;
  void DrawImage(TImage* Image, const TRect& R, int32_t X, int32_t Y) override;
  void DrawImageEx(TImage* Image, const TRect& R, TDrawTransform& T) override;

  // Shows R of the window through the drawer; nothing for an empty R.
  virtual void Present(const TRect& R);
  virtual void SetDevParams(uint64_t Handle, const TRect& R);
  // The paint cycle: repaints R plus whatever was invalidated and presents
  // the union (not when the paint raised).
  virtual void Refresh(const TRect& R);

  // Clipped to the drawer; a non-empty rest joins the update rectangle.
  void AddUpdateRect(const TRect& R);
  // ClipRect with the update rectangle; false with EmptyRect when empty.
  bool GetUpdRect(TRect& U);
  // The same, further limited to Clip moved by Origin.
  bool GetUpdRectCliped(TRect& U, const TRect& Clip);

protected:
  void Dispose() override;

private:
  void DrawImageInt(TImage* Image, const TRect& R, TDrawTransform& T);
};
