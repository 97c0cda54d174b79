// The form component that carries an editable project, on a headless form.
#include "app/windows/ProjectForm.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "platform/forms/HeadlessFormController.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slides.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameForm.h"

namespace {

TEST(ProjectForm, CarriesItsProjectForItsLife) {
  TTempFolder Tmp;
  setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
  auto* Form = new TDrawFrameForm(ddm_Software, &AllocHeadlessFormController);
  auto* Group = new TGroupControl(Form->Root);
  TRef<TKivProject> P = MakeRef<TKivProject>();
  auto* C = new TProjectForm(Group, P.Get(), true, false, false);
  EXPECT_EQ(C->GetProject(), P.Get());
  // The component keeps the project alive after the caller let it go.
  TKivProject* Raw = P.Get();
  P = TRef<TKivProject>();
  EXPECT_EQ(C->GetProject(), Raw);
  EXPECT_EQ(Raw->Slides->GetCount(), 0);
  auto* Empty = new TProjectForm(Group, nullptr, false, false, false);
  EXPECT_EQ(Empty->GetProject(), nullptr);
  Group->Free();
  Form->Free();
  FreeKivProgram();
}

}  // namespace
