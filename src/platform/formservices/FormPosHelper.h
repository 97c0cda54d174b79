#pragma once
// The normal-position tracker of a form: remembers the bounds the form had
// when last not maximised, puts them back when it leaves the maximised
// state, and reads and writes them as "left,top,width,height,0|1" in screen
// pixels (the last item 1 for a maximised form).

#include "base/ByteString.h"
#include "base/Events.h"
#include "platform/forms/QzForm.h"

class TFormPosHelper : public TEventHandler {
public:
  // Listens to Form's destroy, position, size and state events.
  explicit TFormPosHelper(TQzForm* AForm);

  TQzForm* Form = nullptr;  // nil once the form is destroyed
  TRect NormalRect;
  TQzFormState LastState = 0;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  TByteString GetFormPosStr();
  // Items missing or not numbers keep the current value; a fifth item "1"
  // maximises the form over the main work area.
  void SetFormPosStr(const TByteString& S);

private:
  TRect CurrentRect();
};

// The tracker in Form's attachments, made and attached when there is none.
TFormPosHelper* GetFormPosHelper(TQzForm* Form);
