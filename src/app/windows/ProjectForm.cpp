/*
 * Takes a reference to the project on construction and gives it up in Dispose, after which
 * GetProject returns null, as it does when none was passed.
 */
#include "app/windows/ProjectForm.h"

#include <utility>

#include "project/edit/KivProject.h"

TProjectForm::TProjectForm(TFrameControl* AParent, TKivProject* AProject, bool AParentAlign, bool CallOnCreate,
                           bool MakeActive)
    : TFormComponent(AParent, AParentAlign, CallOnCreate, MakeActive), FProject(AProject) {
  TRefObject::AddRef(FProject);
}

void TProjectForm::Dispose() {
  TRefObject::Free(std::exchange(FProject, nullptr));
  TFormComponent::Dispose();
}

TKivProject* TProjectForm::GetProject() { return FProject; }
