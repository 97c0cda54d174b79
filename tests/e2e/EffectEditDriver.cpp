// The effect editor's road without its window: a user transition of an
// effect store wrapped in its one-slide editing project at 3000 ms, a key
// point moved, undone, redone and undone again, and the projects written
// for the encoder.
//
//   effect_edit_driver <effect store> <output folder>
//
// Writes, in the output folder: "plain.kiv" (the project as made, never
// edited), "moved.kiv" (with the key point moved, after undo and redo) and
// "undone.kiv" (after the last undo). Each is 64 x 48. Exit code 0 when all
// went as the undo promises, 1 with the reason on standard error otherwise.

#include <cstdio>
#include <string>

#include "app/core/KivProgram.h"
#include "base/ByteString.h"
#include "base/RefObject.h"
#include "ini/IniFile.h"
#include "platform/linux/LinuxPlatform.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/EffectEditProject.h"
#include "project/edit/KivLoadSave.h"
#include "project/edit/KivProject.h"
#include "project/edit/ProgReal.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "project/format/IniQueries.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"

namespace {

int Fail(const std::string& Text) {
  std::fprintf(stderr, "effect edit driver: %s\n", Text.c_str());
  return 1;
}

std::string KeyPointTime(TKivProject* P) {
  TIniItem* I = FindIniItem(P->Slides->GetItem(0)->GetStore(), u"Container:Box1:KeyPoint2:Time", false);
  return I ? std::string(StringToByteString(I->GetValue()).View()) : "<none>";
}

// A fresh editing project over a copy of the store's section (the editor
// rescales the section it is given).
TKivProject* EditingProject(TIniList* Section) {
  TRef<TIniSection> Copy = MakeRef<TIniSection>();
  Copy->AssignIniList(Section);
  TKivProject* P = GetProjectForEditor(Copy.Get(), 3000);
  P->Ini()->WriteInteger(u"Main", u"opt_scr_width", 64);
  P->Ini()->WriteInteger(u"Main", u"opt_scr_height", 48);
  return P;
}

bool Save(TKivProject* P, const std::string& Folder, const char* Name) {
  return SaveProjectToFile(Data2ByteString(Folder + "/" + Name).ToString(), u"Save", etSave, P, u"");
}

int Run(const std::string& StoreFile, const std::string& Folder) {
  TRef<TIniFile> Store = MakeRef<TIniFile>();
  if (!Store->LoadFromFile(Data2ByteString(StoreFile).ToString()))
    return Fail("the store " + StoreFile + " cannot be read");
  TRef<TKIVEffectManager> Manager = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Store.Get()));
  TIniList* Section = nullptr;
  for (int32_t I = 0; I < Manager->GetCountEx(false) && !Section; ++I)
    if (TEffectProp* E = Manager->GetEffect(I); E && E->GetEffType() == u"custom") Section = E->GetResource(0, false);
  if (!Section) return Fail("the store holds no user transition");

  TRef<TKivProject> Plain = TRef<TKivProject>::Adopt(EditingProject(Section));
  if (!Save(Plain.Get(), Folder, "plain.kiv")) return Fail("plain.kiv was not written");

  TRef<TKivProject> P = TRef<TKivProject>::Adopt(EditingProject(Section));
  // Made for 2000 ms, edited at 3000: the key point at 1000 is at 1500.
  const std::string Made = KeyPointTime(P.Get());
  if (Made != "1500") return Fail("the key point is at " + Made + ", want 1500");
  FindIniItem(P->Slides->GetItem(0)->GetStore(), u"Container:Box1:KeyPoint2:Time", false)->SetValue(u"2800");
  P->Undo->AddSlide(0);
  P->Undo->CreateUndoPoint();
  if (P->Undo->GetSnapshootsCount() != 2 || !P->Undo->CanUndo()) return Fail("the move made no undo point");
  P->Undo->Undo();
  if (KeyPointTime(P.Get()) != "1500") return Fail("undo left the key point at " + KeyPointTime(P.Get()));
  P->Undo->Redo();
  if (KeyPointTime(P.Get()) != "2800") return Fail("redo left the key point at " + KeyPointTime(P.Get()));
  if (P->Slides->GetCount() != 1 || P->Slides->GetItem(0)->Time != 3000)
    return Fail("the slide changed its duration");
  if (!Save(P.Get(), Folder, "moved.kiv")) return Fail("moved.kiv was not written");
  P->Undo->Undo();
  if (KeyPointTime(P.Get()) != "1500") return Fail("the second undo left the key point at " + KeyPointTime(P.Get()));
  if (P->Undo->CanUndo() || !P->Undo->CanRedo()) return Fail("the undo is not back at its first point");
  if (!Save(P.Get(), Folder, "undone.kiv")) return Fail("undone.kiv was not written");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: effect_edit_driver <effect store> <output folder>\n");
    return 2;
  }
  InstallLinuxPlatform();
  InstallProjectEdit();
  const int Code = Run(argv[1], argv[2]);
  FreeKivProgram();
  return Code;
}
