/*
 * Wraps the platform's file choice so that Files and FileName describe the latest run only.
 */
#include "toolkit/services/FrameFormOpenDialog.h"

#include "base/StringList.h"

TAllocOpenDialog ALLOCOPENDIALOG = nullptr;

TFrameFormOpenDialog::TFrameFormOpenDialog(TFormServices* AFormServices, TFrameControl* AOwner)
    : FormServices(AFormServices), Owner(AOwner), Files(new TStringList) {}

bool TFrameFormOpenDialog::Execute() {
  Files->Clear();
  // A confirmed run that left Files empty counts as not confirmed.
  const bool R = DoExecute(Owner) && Files->GetCount() > 0;
  FileName = R ? Files->GetString(0) : String();
  return R;
}

void TFrameFormOpenDialog::Dispose() {
  TRefObject::Free(std::exchange(Files, nullptr));
  TRefObject::Dispose();
}
