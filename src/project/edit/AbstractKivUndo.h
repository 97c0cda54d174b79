#pragma once
// The undo of an editable project as the project model sees it. The model
// reports what it changed between undo points (a slide, every slide, a named
// section, the project's own options); the undo object decides what to keep.
// A project starts with TDumbUndo, which keeps nothing; an edited project
// gets an undo that keeps snapshots of its INI tree.
//
// Events performed on GetEvents() (sender: the undo object, no data):
// KivUndoDisposing, KivUndoPointCreated, KivUndoPointLoaded. Main thread only.

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "base/Types.h"
#include "project/edit/Forward.h"

class TEvents;

enum : int32_t { KivUndoDisposing = 0, KivUndoPointCreated = 1, KivUndoPointLoaded = 2 };

// What the project undo asks of the snapshot store that keeps its INI tree.
class TIniUndoState : public TRefObject {
public:
  virtual int32_t GetCount() const = 0;
  virtual int32_t GetIndex() const = 0;
  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
};

class TAbstractKivUndo : public TRefObject {
public:
  using TOnChange = std::function<void(TAbstractKivUndo* Sender, bool ProjectChanged)>;

  bool ProjectChanged = false;  // set by AddProject, cleared by a created or loaded point
  TOnChange OnChange;

  // Made on first request; owned by the undo object.
  TEvents* GetEvents();
  // The snapshot store's current index; -1 without one.
  int32_t GetPosition() const;
  // False when no events object exists.
  bool PerformEvent(int32_t ID);
  void PerformChange(bool AProjectChanged);
  bool CanUndo() const;
  bool CanRedo() const;
  void AddProject() { ProjectChanged = true; }
  // Makes a point and answers the current index.
  int32_t CreateUndoPoint();
  void LoadUndoPoint(int32_t Index);

  virtual int32_t GetSnapshootsCount() const;
  virtual void Undo() {}
  virtual void Redo() {}
  virtual void AddSection(const String& Name) = 0;
  virtual void AddSlide(int32_t Index) = 0;
  virtual void AddAllSlides() = 0;

protected:
  // Performs KivUndoDisposing before the events object goes.
  void Dispose() override;
  virtual void CreateUndoPointInt() = 0;
  virtual void LoadUndoSnapshotInt(int32_t Index) = 0;

  TIniUndoState* FSnapshots = nullptr;  // owned by the descendant that makes it

private:
  TEvents* FEvents = nullptr;
};

// The undo of a project nobody edits: keeps nothing, undoes nothing.
class TDumbUndo : public TAbstractKivUndo {
public:
  int32_t GetSnapshootsCount() const override { return 0; }
  void AddSection(const String&) override {}
  void AddSlide(int32_t) override {}
  void AddAllSlides() override {}

protected:
  void CreateUndoPointInt() override {}
  void LoadUndoSnapshotInt(int32_t) override {}
};
