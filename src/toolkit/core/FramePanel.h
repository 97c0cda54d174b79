#pragma once
// A panel: the plain container most tool panels, button rows and dialog
// areas derive from. It fills its client rectangle with a colour (alpha 0:
// no background) or a tiled brush image (the brush wins over the colour),
// can show one line of text aligned left, centred or right and centred
// vertically, can clip its children to its rectangle, and chooses how it
// takes the mouse (TControlMouseMode).
//
// The panel's text is laid out in the control font: its own when SetFont
// gave one, else the parent's with the text in the styles' Shadow3D while
// disabled. A transparent-background font gets the panel colour as its
// background, so text drawn with a backdrop blends with the panel. Every
// setter repaints only when the value changed. Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TImage;
class TTextElement;

enum TControlMouseMode : uint8_t {
  cmm_Transparent,  // never hit: clicks fall through to what lies below
  cmm_Custom,       // ordinary hit testing
  cmm_Click,        // as custom, and a left press fires DoClick (event 13)
};

enum THAlign : uint8_t { ha_Center, ha_Left, ha_Right };

class TFramePanel : public TFrameControl {
public:
  explicit TFramePanel(TDrawFrame* AFrame) : TFrameControl(AFrame) {}

  TImage* Brush = nullptr;  // one reference, owned
  TFColorA Color = CLA_TRANSPARENT;
  String Caption;
  TFontParams Font;  // valid when OwnFont
  bool OwnFont = false;
  TTextElement* Text = nullptr;  // the laid-out caption, owned
  TPoint TextPos;
  bool Clip = false;
  THAlign CaptionHAlign = ha_Center;
  TControlMouseMode MouseMode = cmm_Custom;

  // Nothing while a brush is set (the colour comes back when the brush is
  // released).
  void SetColor(const TFColorA& C);
  // TakeOwnership: the panel takes over the caller's reference; otherwise
  // it adds its own. Nil removes the brush.
  void SetBrush(TImage* Image, bool TakeOwnership);
  void SetCaption(const String& S);
  void SetCaptionHAlign(THAlign A);
  void SetClip(bool B);
  // The panel's own font from now on.
  void SetFont(const TFontParams& F);
  void SetMouseMode(TControlMouseMode M) { MouseMode = M; }
  // True in cmm_Transparent.
  virtual bool GetTransClick() { return MouseMode == cmm_Transparent; }

  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  TFontParams GetControlFont() override;
  void DoMouse(TMouseData* M) override;
  void DoEnableChange() override;
  void DoAfterSetSize() override;
  void DoParentFontChange(bool& Propagate) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;

protected:
  void Dispose() override;

private:
  void UpdateText();
  void AlignText();
};

// A new panel on Frame with the given name.
TFramePanel* AllocFramePanel(TDrawFrame* Frame, const String& Name);
