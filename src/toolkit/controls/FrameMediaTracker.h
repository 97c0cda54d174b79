#pragma once
// A horizontal position slider: Pos runs from 0 to 1, a rounded groove
// crosses the control and a thumb image moves along it, optionally in
// fractions of a pixel (SubPixelSteps). Change events (1) are tied to the
// drawn thumb offset: a move that does not change it is stored without an
// event or repaint. While a left-button drag runs, Tracking is set; every
// press sends at least one event with Tracking set and every release ends
// with one where it is clear. Listeners read Pos and Tracking.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/core/FrameControl.h"

class TImage;

class TFrameMediaTracker : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  TImage* Image = nullptr;  // the thumb, one reference held
  bool OwnsImage = false;
  float Pos = 0;
  bool Tracking = false;
  int32_t SubPixelSteps = 0;  // 0 and 1: whole pixels
  TImage* TrackImage = nullptr;  // the groove, owned, rebuilt for a new size
  bool HideTrack = false;
  bool InsetTrack = false;  // the groove runs between the thumb centres at 0 and 1

  // HandOver: the caller's reference goes to the slider (else one is
  // added); repaints.
  void SetImage(TImage* AImage, bool HandOver);
  // Limited to 0..1 (no number: 0). Emulate (outside a drag) reports the change as a short drag would: the
  // change with Tracking set, then an event with it clear. True when the
  // thumb moved.
  bool SetPos(float Value, bool Emulate);
  void SetPosProp(float Value) { SetPos(Value, false); }
  void SetSubPixelSteps(int32_t Value);
  float X2Pos(float X) const;
  float Pos2X(float P) const;
  // The thumb offset in sub-pixel units.
  int32_t GetOffs() const;
  // The rectangle the thumb covers at that offset; empty without a frame,
  // a thumb, or while disabled.
  TRect GetInvImageRect(int32_t Offs) const;
  int32_t ThumbWidth() const;
  int32_t ThumbHeight() const;

  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoEnableChange() override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  int32_t GetRequiredWidth() override { return ThumbWidth(); }
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  bool UpdateFromMouse(int32_t X);
};

// A slider with the thumb drawn for the window's scale (100, 125 or 150 %
// pictures, stretched as a nine-patch where the scale or the factors ask
// for it), tinted toward the selection colour.
TFrameMediaTracker* AllocFrameMediaTracker(TDrawFrame* Frame, float ScaleW, float ScaleH);
// The thumb size AllocFrameMediaTracker makes from a picture of W x H drawn
// for Base % at P % (P = round(100 x scale)).
TSize MediaThumbSize(int32_t W, int32_t H, int32_t P, int32_t Base, float ScaleW, float ScaleH);
// A new image of W x H holding a filled rounded rectangle, anti-aliased.
TImage* GetRoundedRect(int32_t W, int32_t H, const TFColorA& Color, float Radius);
