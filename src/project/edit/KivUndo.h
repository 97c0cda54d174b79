#pragma once
// The undo of an edited project: the project's whole INI tree under the
// snapshot undo of ini (TIniUndo), its store a temporary file deleted with
// the undo.
//
// Making a point first writes what the project objects hold apart from the
// tree into it: the slide order (the slide sections take the numbers of
// their slides' places, keeping their objects and undo identities), slide
// stores kept apart from the tree (copied into their slide's section) and
// the slide times ([Times]); clip masters are put right and slides that keep
// their end ("KFSD") follow a changed next transition. Then the sections the
// model reported since the last point (AddSlide, AddSection, AddProject) and
// [Times] are recorded as changed. Loading a point restores the tree and
// binds the project's slides to the restored sections again.
//
// Main thread only. Errors of the tree and of the store reach the caller; a
// point that could not be written leaves the reported changes in place for
// the next one.

#include <cstdint>
#include <functional>

#include "base/Types.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/Forward.h"

class TIniFile;
class TIniSection;
class TIniUndo;
class TStringList;
struct TIniSectionList;

class TKivUndo : public TAbstractKivUndo {
public:
  using TOnUpdateForms = std::function<void(TKivUndo* Sender, int32_t Position)>;

  // A snapshot undo over Project's tree (Project is not owned and must
  // outlive the undo), its store a temporary file.
  explicit TKivUndo(TKivProject* AProject);
  // The same over the snapshot undo given (taken over).
  TKivUndo(TKivProject* AProject, TIniUndo* AIniUndo);

  TKivProject* const Project;
  // After a point was loaded, with the new current index.
  TOnUpdateForms OnUpdateForms;

  void AddSlide(int32_t Index) override;
  void AddAllSlides() override;
  // Remembers the section (case folded) for the next point.
  void AddSection(const String& Name) override;
  void Undo() override { UndoRedo(false); }
  void Redo() override { UndoRedo(true); }
  // Loads the point before (after) the current one; false when there is none.
  bool UndoRedo(bool Redo);

  // Ini's [Main]; nil without one.
  TIniSection* IniFileToMain(TIniFile* Ini);
  // Brings slide Index (from 1; slides are appended up to it) in line with
  // Ini's section "Slide"+Index: a slide whose "UndoID" differs from the
  // section's "undoid", or that is marked changed, is made anew with a copy
  // of the section.
  void IniFileToSlide(TIniFile* Ini, int32_t Index);

  // The snapshot undo (owned by this object).
  TIniUndo* GetIniUndo() const { return FIniUndo; }
  // False until the first point bound the slides to their sections.
  bool GetSlidesLinked() const { return FSlidesLinked; }

protected:
  void Dispose() override;
  void CreateUndoPointInt() override;
  void LoadUndoSnapshotInt(int32_t Index) override;

private:
  TIniUndo* FIniUndo = nullptr;
  TStringList* FAddedSections = nullptr;  // sorted, case folded
  bool FSlidesLinked = false;

  // Slides keeping their end follow their next transition; the slides whose
  // time changed are marked changed.
  void AddChangesForKFSD();
  void UpdateIniFile();
  void CreateIniUndo();
  void BuildChangeList(TIniSectionList& List);
  void ResetAddUndoFlags();
  void UpdateSlideLinks();
  void FinishLoadUndoPoint();
};
