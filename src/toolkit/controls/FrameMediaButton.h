#pragma once
// A push button whose whole look is one picture strip: the normal and the
// pressed face, then glyph cells (stop, play, pause, ...). The button is
// one cell large; glyph k is cell k + 2. It clicks when the left button is
// released over it after a press on it; leaving it while pressed shows it
// released, coming back shows it pressed again. A flat button draws its
// face only while hovered; a disabled one draws its glyph at half opacity.

#include <cstdint>

#include "toolkit/core/FrameControl.h"

class TImage;

class TFrameMediaButton : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  TImage* Image = nullptr;  // the strip, one reference held
  int32_t BtnCount = 1;     // cells of the strip
  bool OwnsImage = false;
  bool Pressed = false;
  int32_t BtnIndex = 0;  // the glyph shown
  bool Flat = false;
  bool Hover = false;
  bool NoPressShift = false;  // the glyph stays in place while pressed

  // HandOver: the caller's reference goes to the button (else one is
  // added). The strip passes through the dark theme's adaptation; the size
  // is applied again.
  void SetImage(TImage* AImage, bool HandOver, int32_t Count);
  void SetBtnIndex(int32_t Value);
  void SetFlat(bool Value);
  // The number of glyphs.
  int32_t GetBtnCount() const { return BtnCount - 2; }
  // The strip cell shown as the glyph (BtnIndex + 2 within the strip).
  int32_t GetGlyphCell() const;

  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoEnableChange() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;

protected:
  void Dispose() override;
};

// Kind 1: the 22 x 20 strip of 14 cells; any other kind the 19 x 17 strip
// of 6. Away from scale 1 every cell is stretched as a nine-patch (borders
// 3) to round(cell x scale), both ways by the horizontal scale.
TFrameMediaButton* AllocFrameMediaButton(TDrawFrame* Frame, int32_t Kind);
