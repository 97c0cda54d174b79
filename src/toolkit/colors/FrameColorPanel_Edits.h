#pragma once
// The colour dialog's column of numbers: red, green and blue (0..255), hue
// (0..360), saturation and brightness (0..100), the colour as six
// hexadecimal digits and the alpha (0..255, shown only when alpha is
// edited). A change in any field updates the others and sends a change
// event (1) with no data; the fields the panel sets itself do not come back
// (it is updating meanwhile). A grey shows the hue -1 (no hue). The
// hexadecimal field keeps what the user typed while it is a valid colour
// text and is rewritten in full when it loses the focus otherwise. Main
// thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/colors/Forward.h"
#include "toolkit/core/FrameControl.h"

class TFrameCaption;
class TFrameEdit;

class TFrameColorPanel_Edits : public TFrameControl {
public:
  explicit TFrameColorPanel_Edits(TDrawFrame* AFrame);

  int32_t CtrlSpace = 0;  // between rows and groups
  TColorComponentEdit* EditR = nullptr;
  TColorComponentEdit* EditG = nullptr;
  TColorComponentEdit* EditB = nullptr;
  TColorComponentEdit* EditH = nullptr;  // named "edit_hue"
  TColorComponentEdit* EditS = nullptr;
  TColorComponentEdit* EditV = nullptr;
  TFrameEdit* EditHex = nullptr;
  TFrameCaption* CaptionHex = nullptr;
  TFrameEdit* EditAlpha = nullptr;  // with spin buttons; dragged over its caption
  TFrameCaption* CaptionAlpha = nullptr;
  // A transparent control over CaptionAlpha that the alpha field is dragged
  // over (a caption would lay the drag's mouse hook out as an embedded
  // control beside its text).
  TFrameControl* AlphaDragArea = nullptr;
  TFColorA Color = CLA_BLACK;  // red, green and blue are what the panel reports
  int32_t UpdateCount = 0;
  TSize RequiredSize{0, 0};  // found by the last layout

  // Color := C with the alpha field's alpha; the other fields follow and
  // the panel sends its change event.
  void SetRGBColor(const TFColor& C);
  TFColor GetRGBColor() const { return Color.Color(); }
  // Hue in degrees (kept exactly: a hue given for a grey is not lost),
  // saturation and brightness 0..1; the other fields follow and the panel
  // sends its change event.
  void SetHSBColor(double H, double S, double B);
  // The values the fields hold (unrounded; hue -1 for a grey).
  void GetHSBColor(double& H, double& S, double& B) const;
  void SetAlpha(int32_t A);
  // The alpha field's whole value, also while hidden.
  int32_t GetAlpha() const;
  void SetShowAlpha(bool Value);
  bool GetShowAlpha() const;
  void SetCtrlSpace(int32_t V);
  TSize DoRealign();
  // The captions are fixed texts.
  void DoLocalization() {}

  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
  }
  bool IsUpdating() const { return UpdateCount > 0; }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredWidth() override { return RequiredSize.cx; }
  int32_t GetRequiredHeight(int32_t) override { return RequiredSize.cy; }

private:
  TColorComponentEdit* AddComponentEdit(const String& Caption, double Max);
  TFrameCaption* AddFieldCaption(const String& Text);
  void CreateAlphaField();
  // Keeps the fields consistent after Sender changed (the panel updating).
  void OnChangeColor(TRefObject* Sender);
  void RefreshRGB();
  void RefreshHSB();
  void RefreshHex();
  void PlaceField(TFrameEdit* Field, TFrameCaption* Caption, int32_t X, int32_t Y);
};

// The six upper-case hexadecimal digits of C, red first.
String ColorHexDigits(const TFColor& C);
