#pragma once
// The frame form behind a window's services (DrawFormServices.h): its frame
// tree is rooted in a TRootControl, and it closes the popups its services
// show when it is clicked, activated, deactivated or hidden.

#include "toolkit/core/FrameForm.h"

class TDrawFormServices;
class TRootControl;

class TServiceForm : public TDrawFrameForm {
public:
  explicit TServiceForm(TDevDrawMode Mode);

  TRootControl* RootControl = nullptr;  // owned
  TDrawFormServices* Services = nullptr;
  TQzForm* Shadow = nullptr;  // the shadow window of a popup, owned

  // The popups shown over this window now.
  int32_t GetPopupsCount();
  // Closes them, the newest first; true when there was any.
  bool ClosePopups();

  // Keeps the services' minimum size, moving back the edge being dragged.
  void AdjustBoundsRect(TRect& R) override;
  // Refused by the services' OnCloseQuery, else hidden or freed by their
  // close mode.
  void CloseQuery(TQzCloseAction& Action) override;
  // A button press counts (MousePressCount) and closes the popups first,
  // unless the services' OnPopupsPress keeps them for it.
  bool Mouse(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action) override;
  void Notify(TFormNotifyEvent E) override;

protected:
  // Frees the services with the form.
  void Dispose() override;

private:
  // Whether the services' OnPopupsPress keeps the popups open for a press
  // at the client point (X, Y).
  bool PressKeepsPopups(int32_t X, int32_t Y);
};

// How many mouse button presses the program's windows have taken; a press
// counts before it closes any popup or reaches a control.
uint32_t MousePressCount();
// While a press closes the popups of the window it came to: that press's
// number (MousePressCount then); 0 at any other time. A popup closed by a
// press keeps it to tell the click that ends that press from a later one.
uint32_t PopupClosingPress();

// Where the minimum size Min puts proposed bounds R of a window whose left
// and top are now at (CurLeft, CurTop); no change for a minimum of 0.
TRect ConstrainBounds(const TRect& R, const TSize& Min, int32_t CurLeft, int32_t CurTop);
