#pragma once
// Turns a control (normally a button) into a colour button: a child control
// that paints a swatch of the current colour over the button, lets clicks
// through to it, and opens the colour dialog when the button is clicked.
// After the dialog closes with OK the button performs event 1 with the
// helper as data, then the helper performs event 1; with TraceColor set every
// change while the dialog is open is reported the same way (State
// csShowing) and a cancel restores the colour the button had (State
// csCancel). Listeners tell a final change from a live one by State.
#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TFormServices;
class TImage;

enum TColorDlgState : uint8_t { csNone, csShowing, csOk, csCancel };

// (Sender, Result): the form to show the dialog over, or nil.
using TGetFormServicesProc = TObjectMethod<TRefObject*, TRefObject**>;

class TColorDlgHelper : public TFrameControl {
public:
  // A child control of Control, placed inside it.
  explicit TColorDlgHelper(TFrameControl* Control);

  TFormServices* FormServices = nullptr;  // set while the dialog is open
  TFrameControl* Owner = nullptr;
  TFColorA Color = CLA_TRANSPARENT;
  TImage* Image = nullptr;  // the swatch, owned
  TColorDlgState State = csNone;
  bool NotDefine = false;
  TGetFormServicesProc OnGetFormServices;
  TFColorA DefColor = CLA_WHITE;  // reported while NotDefine
  bool ShowAlpha = false;
  bool TraceColor = false;

  // DefColor while NotDefine; else Color, opaque unless ShowAlpha.
  TFColorA GetColor() const;
  // Stores the colour (opaque unless ShowAlpha), clears NotDefine and
  // repaints; performs no event.
  void SetColorProp(const TFColorA& C);
  void SetNotDefine(bool Value);
  void DoShowColorDlg();
  void DoTraceColor(TRefObject* Sender);
  void OnSetSize(TRefObject* Sender);
  void UpdateImage();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoAfterSetSize() override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }

protected:
  void Dispose() override;
};

// The colour button helper of Control: its first child that is one, else a
// new one.
TColorDlgHelper* GetBtnColorHelper(TFrameControl* Control);
