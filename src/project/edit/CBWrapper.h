#pragma once
// The sections of a project object as the INI-level project routines ask
// for them (TGetProjSectionCallback of project_model): the slides are the
// project's slide stores, which may be kept apart from its tree, and every
// other name is a section of the project's tree.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"

class TStringList;
#include "project/edit/Forward.h"
#include "project/model/ClipMasters.h"

class TIniList;

class TCBWrapper : public TRefObject {
public:
  explicit TCBWrapper(TKivProject* AProject) : Project(AProject) {}

  TKivProject* Project;  // not owned

  // "Slide" (case ignored) followed only by decimal digits k: the store of
  // slide k (counted from 1), nil for 0 or past the last slide. Any other
  // name: the project tree's section of that name, made when missing.
  TIniList* GetSection(const String& Name);
  // GetSection as a callback; the wrapper must outlive it.
  TGetProjSectionCallback AsCallback() {
    return [this](const String& Name) { return GetSection(Name); };
  }
};

// CorrectMasterVideoIniData over Project's slides and sections; when it
// reports a change, the project's undo is told that [Tracks] changed.
// Answers that report.
bool CorrectMasterVideoIniData_(TKivProject* Project);

class TIniFile;

// GetCustomEffectRefs: project/model/ObjectUtilities.h.
