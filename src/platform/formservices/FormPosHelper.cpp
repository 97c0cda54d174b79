/*
 * Tracks the bounds a form has while it is not maximised and converts them to text and back. The
 * form's events drive EventProc, which keeps NormalRect and LastState current; CurrentRect picks
 * the live bounds or the remembered ones. After the destroy event Form is null and NormalRect goes
 * on answering.
 */
#include "platform/formservices/FormPosHelper.h"

#include "base/List.h"
#include "platform/formservices/FormPlacement.h"
#include "platform/formservices/FormServices.h"

namespace {

bool IsMaximized(TQzFormState S) { return (S & wsMaximized) != 0; }

}  // namespace

TFormPosHelper::TFormPosHelper(TQzForm* AForm) : Form(AForm) {
  if (!Form) return;
  NormalRect = Form->BoundsRect;
  LastState = Form->FormState;
  Form->Events->AddEx({FORM_EVENT_DESTROY, int32_t(fnePosChanged) + 1, int32_t(fneSizeChanged) + 1,
                       int32_t(fneStateChanged) + 1},
                      this);
}

void TFormPosHelper::EventProc(TRefObject*, int32_t EventID, TRefObject*) {
  if (EventID == FORM_EVENT_DESTROY) Form = nullptr;
  if (!Form) return;
  const TQzFormState St = Form->FormState;
  // LastState changes only on the state event, so it still holds the earlier state here and shows
  // that the form has just left the maximised state.
  if (IsMaximized(LastState) && !IsMaximized(St)) Form->SetBoundsRect(NormalRect);
  if (EventID == int32_t(fneStateChanged) + 1) LastState = St;
  if (!IsMaximized(St)) NormalRect = Form->BoundsRect;
}

TRect TFormPosHelper::CurrentRect() {
  return Form && !IsMaximized(Form->FormState) ? Form->BoundsRect : NormalRect;
}

TByteString TFormPosHelper::GetFormPosStr() {
  return StringToByteString(FormatFormPos(CurrentRect(), IsMaximized(LastState)));
}

void TFormPosHelper::SetFormPosStr(const TByteString& S) {
  const TRect R = CurrentRect();
  const TPlacementItems It = ParsePlacementItems(S.ToString());
  const int32_t H = It.Get(3, RectHeight(R)), W = It.Get(2, RectWidth(R));
  const int32_t T = It.Get(1, R.Top), L = It.Get(0, R.Left);
  // Fitted to a work area, as every restored placement is.
  const TRect NR = FitRectToWorkArea(Bounds(L, T, W, H), WorkAreaOf(Bounds(L, T, W, H)));
  if (Form) {
    if (It.Flag(4)) {
      const TRect WA = MainWorkArea();
      if (!IsRectEmpty(WA)) Form->SetBoundsRect(WA);
      Form->SetFormState(TQzFormState(Form->FormState | wsMaximized));
    } else {
      Form->SetFormState(TQzFormState(Form->FormState & ~wsMaximized));
      Form->SetBoundsRect(NR);
    }
  }
  // Written last because the changes above can run EventProc, which may store other bounds. For
  // "100,50,800,600,1" the form takes the main work area, but NormalRect ends as {100, 50, 900,
  // 650} if that size fits its monitor.
  NormalRect = NR;
}

TFormPosHelper* GetFormPosHelper(TQzForm* Form) {
  if (!Form) return nullptr;
  TList* L = Form->Attachments;
  for (int32_t I = 0; I < L->GetCount(); ++I)
    if (auto* H = dynamic_cast<TFormPosHelper*>(L->GetItems(I))) return H;
  auto* H = new TFormPosHelper(Form);
  L->Add(H);
  return H;
}
