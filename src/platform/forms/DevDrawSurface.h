#pragma once
// A form's drawing surface over a device drawer.
//
// The surface keeps the window's update rectangle in its drawer, clips
// every fill and image draw to it (and to the clip of the paint pass), and
// after the form has painted presents exactly that rectangle. Between paints
// the clip is NullRect, so drawing outside a paint cycle draws nothing.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/text/BiDiTypes.h"
#include "platform/forms/DevDrawer.h"
#include "platform/forms/DrawSurface.h"

class TDevDrawSurface;
using TDrawFunc = TObjectMethod<TDevDrawSurface*>;

class TDevDrawSurface : public TDrawSurfaceEx {
public:
  // Takes over Drawer. The default font is the font utilities' (when
  // installed) with its colours swapped when its text would not stand out
  // against the form background.
  explicit TDevDrawSurface(TDevDrawer* ADrawer);

  TDevDrawer* Drawer = nullptr;  // owned
  TDrawTransform Transform;      // used by DrawImage
  TFontParams DefFont;           // default font of text drawn here
  TDrawFunc OnPaint;

  bool IsRectVisible(const TRect& R) override;
  void FillRect(const TRect& R, const TFColorA& Color) override;
  // Draws the run images of an image text element with its origin at P; no
  // other kind of element draws anything.
  void TextElementOut(TTextElement* Text, const TPoint& P, const TRect& Clip) override;
  void DrawImage(TImage* Image, const TRect& R, int32_t X, int32_t Y) override;
  void DrawImageEx(TImage* Image, const TRect& R, TDrawTransform& T) override;

  // Shows R of the window through the drawer; nothing for an empty R.
  virtual void Present(const TRect& R);
  virtual void SetDevParams(uint64_t Handle, const TRect& R);
  // The image text element's metrics of Font (zero without font utilities).
  virtual TFontSize GetFontSize(const TFontParams& Font);
  // A new image text element (the caller owns it), nil without font
  // utilities.
  virtual TTextElement* AllocTextElement(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                                         TRunDirectionOverride Direction);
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
