#pragma once
// A form component that carries an editable project: the editors placed on
// it ask it for the project they work on.

#include "platform/formservices/FormComponent.h"

class TKivProject;

class TProjectForm : public TFormComponent {
public:
  // Holds a reference to AProject (nil allowed) for the component's life.
  TProjectForm(TFrameControl* AParent, TKivProject* AProject, bool AParentAlign, bool CallOnCreate, bool MakeActive);

  virtual TKivProject* GetProject();

protected:
  // Drops the project's reference.
  void Dispose() override;

  TKivProject* FProject = nullptr;  // a reference held
};
