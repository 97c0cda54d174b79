#pragma once
// The converter window's top bar: the check box that puts every source into
// one output, the output resolution (a caption, the aspect drop-down and,
// for "Custom", a width and a height edit) and, at the right, the button
// that shows the task list.
//
// The bar lays itself out on every size change and on a new aspect choice,
// once the window has told it where the property panel's value column
// starts (ValueColumn); before that its controls keep their creation
// places. Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/core/FramePanel.h"

class TFrameButton;
class TFrameCaption;
class TFrameCheckBox;
class TFrameEdit;
class TStringList;

class TTopToolPanel : public TFramePanel {
public:
  using TAspectLoader = TObjectMethod<TStringList*>;

  explicit TTopToolPanel(TDrawFrame* AFrame);

  TFrameCheckBox* CheckBoxUnit = nullptr;
  TFrameCaption* ResolutionCaption = nullptr;
  TFrameButton* GlobalAspect = nullptr;
  TFrameEdit* GlobalWidth = nullptr;
  TFrameCaption* XCaption = nullptr;
  TFrameEdit* GlobalHeight = nullptr;
  TFrameButton* BtnShowTasks = nullptr;
  // Fills the aspect drop-down's list (captions; objects are the caller's).
  TAspectLoader AspectLoader;
  // The x of the property panel's value column in this bar's pixels; -1
  // until the window knows it (no layout until then).
  int32_t ValueColumn = -1;
  // True while the bar writes the edits' first texts: their change events
  // are no user's.
  bool SettingEdits = false;

  // Refills the aspect drop-down; the shown entry keeps its index (the
  // first entry when nothing was shown).
  void LoadAspects();
  // The aspect drop-down's entries (owned by its combo helper).
  TStringList* GetAspectItems();
  int32_t GetAspectIndex();
  void SetAspectIndex(int32_t Index);
  void Localize();
  void DoReAlign();
  // The least width that shows every control of the bar side by side, the
  // custom size's boxes included, in the current language and choice.
  int32_t GetLeastWidth();
  // Shows or hides the width edit, "x" and the height edit together.
  void SetCustomAspect(bool Visible);
  // Shows Resolution as the bar's choice without a change event: a listed
  // value ("Auto", "800x600") as its entry, any other "<width>x<height>" as
  // Custom with the two edits holding its parts.
  void ShowResolution(const String& Resolution);

  // An odd number in the width or height box becomes the even one above it
  // (the encoder makes even sizes only): done when the user leaves a box or
  // presses Return in it, and before a conversion takes the size. True when
  // a box changed.
  bool EvenCustomSize(TFrameEdit* Box);
  bool EvenCustomSizes();

  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

private:
  int32_t ResolutionGroupWidth();
  int32_t ShowTasksWidth();
  bool FEditsSet = false;
  int32_t FAspectIndex = -1;
};
