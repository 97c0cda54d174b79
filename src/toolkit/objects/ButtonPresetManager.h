#pragma once
// The preset pop-up of the button style editor. A click of the editor's
// manage button drops down a list of the shipped presets, headed (when the
// user has presets of their own) by a "Saved presets?" row that opens them
// in a second list beside the first. A click on a preset row applies the
// preset to the editor; rows of the user's presets carry a delete button.
// The editor's "add" link saves the current style as a user preset (asking
// its name; an existing name may be replaced). Every change of a user list
// is saved to its file at once. Main thread only.

#include <cstdint>

#include "base/Events.h"
#include "base/Types.h"
#include "toolkit/lists/FrameList.h"

class TButtonGenerationDialog;
class TButtonPresetList;
class TFrameButton;
class TFrameImage;
class TFrameListBox;
class TFramePanel;
class TFrameSpeedButton;
class TImage;
class TJSONItem;
class TPopupForm;

// A preset row asks for its preset to be deleted (no data).
inline constexpr int32_t BTNLIST_EVENT_DELETE = 101;
// A click closing the pop-up does not open it again within this time.
inline constexpr uint32_t CPOPUPDELAY = 500;

// One preset: its caption (the name through the language), a preview of
// its normal state and, for a writable list, a delete button.
class TButtonListItem : public TFrameListItem {
public:
  TButtonListItem(TFrameList* AList, int32_t AIndex, bool AReadOnly);

  bool ReadOnly = false;
  TFrameSpeedButton* DeleteButton = nullptr;  // nil for a read-only list
  TFrameImage* Preview = nullptr;
  TFrameCaption* Sample = nullptr;  // hidden

  // Keeps Preset (a reference added) in the row's tags and shows it.
  void SetData(TJSONItem* Preset);
  // The preset held; nil before SetData.
  TJSONItem* GetPreset();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredHeight(int32_t W) override;
};

// The row that opens the user's presets: after a 500 ms hover or at once on
// a click.
class TButtonSubListItem : public TFrameListItem {
public:
  TButtonSubListItem(TFrameList* AList, int32_t AIndex, const String& ACaption, const TNotifyEvent& AOnShow);

  bool Hover = false;
  uint32_t HoverStart = 0;
  TFrameImage* Arrow = nullptr;
  TNotifyEvent OnShowSubList;

  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAnimate() override;
  void DoClick() override;
  void DoAfterSetSize() override;
  int32_t GetRequiredHeight(int32_t W) override;
};

class TButtonPresetManager : public TEventHandler {
public:
  TButtonPresetManager(TFrameButton* AManageButton, TButtonGenerationDialog* ADialog);

  TFrameButton* ManageButton = nullptr;
  TButtonGenerationDialog* Dialog = nullptr;
  TPopupForm* Popup = nullptr;  // made on first use; lives with its window
  TFrameListBox* MainList = nullptr;
  TFrameListBox* SubList = nullptr;
  TFramePanel* Separator = nullptr;
  TButtonPresetList* SubListPresets = nullptr;  // the list shown in SubList (one reference)
  uint32_t LastCloseTime = 0;
  uint32_t ClosePress = 0;  // the press that closed the pop-up last (PopupClosingPress); 0: none
  bool PendingHide = false;
  uint32_t PendingHideStart = 0;

  void DoShowPresetList();
  void DoInitPresetList();
  void DoShowSubList(TRefObject* Sender);
  void DoAddPreset();
  void DoDeletePreset(TButtonListItem* Item);
  void OnItemClick(TButtonListItem* Item);
  void DoAlignControls();
  void DoClose(TRefObject* Sender);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void HideSubList();
};
