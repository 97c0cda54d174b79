#pragma once
// The per-file property panel: turns the property tree of an output preset
// into rows of the converter window's option list, one row per property
// according to its kind ("subtype"), shows the values of the selected source
// files, writes what the user edits back into the properties and tells the
// window after each committed change (OnAfterChange) so that it can copy the
// values to the other selected files.
//
// Rows: the rows above FirstLine belong to the window; SetVideoPreset frees
// every row from FirstLine on and builds new ones, global properties first.
// Each row keeps its property as a tag (with a reference) on its value
// control, or on its line for the resolution row. A choice or check box
// shows the rows of its chosen option directly below itself and keeps their
// number in a TDataInteger of its line. Time rows of a group are tied (the
// group's "calc" names the length, whose "a" and "b" name start and end)
// and drive the trim row.
//
// Change events of the cells are ignored while the update count is above 0
// (BeginUpdate/EndUpdate): during rebuilds, around the window's own edits
// and while the trim row moves the time rows. The text "NoDefine" (a value
// that differs among the selected files) shows as no value and is never
// written back. Texts are translated through the language file's section
// "Property" with the untranslated text as key and default.
//
// Main thread only. The window creates the panel once on its option list;
// the panel may go before the list or after it (a trim row's controller that
// outlives the panel is let go of it).

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/CheckBoxState.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "app/convert/TrimHelper.h"
#include "media/frames/VideoSource.h"
#include "toolkit/core/FrameHandler.h"
#include "toolkit/options/OptionsProp.h"

class TFrameControl;
class TFrameOptionsList;
class TFrameTimeEdit;
class THashList;
class TJXPropItem;
class TKIVVideoPreset;
class TOptionsLine;

// A control with the untranslated text it shows, kept in the control's
// tags so that DoLocalize can translate it again. For a drop-down button the
// key is the item keys joined by "|".
class TLocalizeControl : public TRefObject {
public:
  TLocalizeControl(TFrameControl* AControl, const String& AKey) : Control(AControl), Key(AKey) {}
  TFrameControl* Control;  // not owned: the tags holding this belong to it or its parent
  String Key;
};

// The number of dependent rows a choice or check-box row has inserted
// directly below itself; in the tags of that row's line.
class TDataInteger : public TRefObject {
public:
  explicit TDataInteger(int32_t AValue) : Value(AValue) {}
  int32_t Value;
};

// The single cell of the trim row; its control is a transparent panel that
// hosts the trim bar.
class TJXOptionsPropProxy : public TOptionsPropProxy {
public:
  using TOptionsPropProxy::TOptionsPropProxy;
};

// (Sender: the option cell edited, Commit)
using TJXAfterChangeEvent = TObjectMethod<TRefObject*, bool>;
// (Sender, Position, Duration): the preview's position and the current
// file's duration, in milliseconds.
using TJXGetTimeDataEvent = TObjectMethod<TRefObject*, int32_t&, int32_t&>;
// (Sender, FileName): the path of the focused source file.
using TJXGetCurrentFileEvent = TObjectMethod<TRefObject*, String&>;

// The kinds of rows, from a property's "subtype" (compared without regard to
// case); jxk_None makes no row.
enum TJXPropKind : uint8_t {
  jxk_None,
  jxk_Function,
  jxk_Edit,
  jxk_Enum,
  jxk_OpenDialog,
  jxk_Color,
  jxk_CheckBox,
  jxk_Time,
  jxk_Trim,
  jxk_Resolution
};
TJXPropKind GetJXPropKind(TJXPropItem* Prop);

// The value text of a property whose value differs among the selected files.
inline constexpr const char* JXNoDefineText = "NoDefine";
// The resolution that follows the current file's own size.
inline constexpr const char* JXAutoResolution = "Auto";

class TJXPropHelper;

// The panel as the trim row sees it: the row brackets its own writes into
// the time edits with the panel's update pair.
class TJXTrimRowOwner final : public TTrimRowOwner {
public:
  explicit TJXTrimRowOwner(TJXPropHelper* APanel) : Panel(APanel) {}
  void BeginUpdate() override;
  void EndUpdate() override;

private:
  TJXPropHelper* Panel;
};

class TJXPropHelper : public TFrameHandler {
public:
  // Remembers the list (not owned), listens to its size changes, takes its
  // current row count as FirstLine and builds the seven line formats at
  // FormatBase.
  explicit TJXPropHelper(TFrameOptionsList* AList);

  TByteString Aspect;  // the window's global resolution; "Auto" after creation
  TFrameOptionsList* List = nullptr;
  TVideoParams FileParams;  // the current file's, probed by the resolution row
  int32_t FormatBase = 3;
  int32_t FirstLine = 0;
  int32_t UpdateCount = 0;
  TTrimHelper* TrimHelper = nullptr;  // owned by the trim row's line
  THashList* RowIndex = nullptr;      // owned, made on first use
  int32_t SelectedCount = 0;
  TJXAfterChangeEvent OnAfterChange;
  TJXGetTimeDataEvent OnGetTimeData;
  TJXGetCurrentFileEvent OnGetCurrentFile;
  TJXTrimRowOwner TrimRowOwner{this};

  // Rebuilds the rows from FirstLine on for Preset (not kept) and Count
  // selected files.
  void SetVideoPreset(TKIVVideoPreset* Preset, int32_t Count);
  // Translates every row of the list carrying a TLocalizeControl again and
  // realigns the list; Preset is not used.
  void DoLocalize(TKIVVideoPreset* Preset);
  bool BeginUpdate() {
    ++UpdateCount;
    return true;
  }
  // Whether the count was above 0.
  bool EndUpdate() {
    if (UpdateCount <= 0) return false;
    --UpdateCount;
    return true;
  }
  bool IsUpdating() const { return UpdateCount > 0; }
  // The global resolution text used by resolution rows built afterwards.
  void SetAspect(const TByteString& AAspect) { Aspect = AAspect; }
  TTrimHelper* GetTrimHelper() const { return TrimHelper; }

  // The first row registered under Name (time and trim rows, by their full
  // identifier), or nil.
  TOptionsLine* FindLine(const String& Name);
  // The nearest line enclosing Control (Control itself when it is one).
  static TOptionsLine* GetPropLine(TFrameControl* Control);
  // "Auto" when the two edits of a resolution row hold the current file's
  // size (after its rotation), else their texts joined by "x".
  TByteString GetResolution(TOptionsLine* Line);
  // Lang of the section "Property".
  static String GetLocalValue(const String& Key, const String& Default);
  // Each of the keys joined by "|" translated, joined the same way.
  static String GetLocalItems(const String& Keys);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void InitFormats(int32_t Base);
  int32_t FormatF1();
  // Builds Prop (and, for a group, its children) at row Index (negative: the
  // end); the index of the property's own row, or -1.
  int32_t AllocItemControls(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropFunction(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropEdit(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropEnum(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropOpenDialog(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropColorLine(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropCheckBox(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropTime(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropTrim(TJXPropItem* Prop, int32_t Index);
  TOptionsLine* AllocJXPropResolution(TJXPropItem* Prop, int32_t Index);
  // The caption (a restore link when the property has a default) and the
  // spacer that open most rows.
  void AddCaptionCells(TOptionsLine* Line, TJXPropItem* Prop);
  // Subscribes to the value control's changes, tags and names it.
  void BindValueControl(TFrameControl* Ctrl, TJXPropItem* Prop, bool Name);
  void AfterChangeValue(TFrameControl* Ctrl);
  void OnChangeEnum(TFrameControl* Ctrl, TJXPropItem* Prop);
  void OnChangeCheckBox(TFrameControl* Ctrl, TJXPropItem* Prop);
  void RebuildDependentRows(TFrameControl* Ctrl, TJXPropItem* Child, bool HasChoice);
  void OnChangeTime(TFrameControl* Ctrl, TJXPropItem* Prop);
  // The milliseconds of a time row's edit as text; empty when it shows none.
  static TByteString TimeRowValue(TFrameControl* Ctrl);
  static bool IsTimeRowControl(TFrameControl* Ctrl);
  // The time edit of the row registered under Prop's full identifier.
  TFrameTimeEdit* TimeEditOf(TJXPropItem* Prop);
  // Sets Edit (when it differs or shows nothing) without the panel hearing
  // it and stores what it shows as Prop's value.
  void SetTimeSilently(TFrameTimeEdit* Edit, TJXPropItem* Prop, int64_t Ms);
  void DoOpenDialog(TFrameControl* Button);
  void RestoreDefItemValue(TFrameControl* Ctrl);
  void DoLocalizeControl(TFrameControl* Ctrl, const String& Key);
  void DoAddHashLine(TOptionsLine* Line);
  void DoRemoveHashLine(TOptionsLine* Line);
  void OnDestroyTrimHelper(TRefObject* Sender);
};

// A check box property writes and reads one meaning. Ticked: the identifier
// of its second child, or of its only child (the value its keys ask for).
// Unticked: the identifier of its first of two children; with one child the
// preset's default when that is not the child's identifier, else "0" (else
// "No"). Nothing for a property without children.
TByteString JXCheckValue(TJXPropItem* Prop, bool Checked);
// The check-box state a property value stands for: "Yes" checked, "No"
// unchecked, "NoDefine" neutral, what JXCheckValue writes the state it was
// written for, else the state of that ordinal (0 unchecked, 1 neutral, 2
// checked; not a number: unchecked).
TCheckBoxState JXCheckState(TJXPropItem* Prop, const TByteString& Value);
// The property a control or its line carries as a tag, or nil.
TJXPropItem* FindJXPropTag(TFrameControl* Control);
