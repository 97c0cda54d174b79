#pragma once
// The button style editor: a modal dialog in which the user designs a
// generated button style state by state. The top of the window holds the
// editing panel (TBtnWizardPanel: the state tabs over a live preview on the
// left, an option list with the selected state's settings on the right),
// the bottom a bar (TBTNWizardModalHelper) with OK, Cancel, the preset
// manager's button and a link that saves the current style as a preset.
//
// The style lives in the panel's generator. The hot and pressed states
// show and draw their effective description: a field whose override box
// is unchecked takes the normal state's value. The caller builds the
// dialog, may give it a style (SetData, SetJSON), runs it (ShowDialog) and
// reads the style back (GetData, GetJSON, GetButton, GetMargins). Nothing
// in the program's windows opens it; slide rendering never depends on it.
// Main thread only.

#include <cstdint>
#include <vector>

#include "base/Events.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "slideshow/imagery/ButtonDescription.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/services/ModalFormHelper.h"

class TButtonGenerator;
class TButtonPresetList;
class TButtonPresetManager;
class TFormServices;
class TFrameButton;
class TFrameCaption;
class TFrameCheckBox;
class TFrameImage;
class TFrameOptionsList;
class TFramePanel;
class TFrameTabList;
class TImage;
class TIniList;
class TJSONItem;
class TOptionsLine;

// The language section of the editor's texts.
extern const char16_t* const BUTTONWIZARD_LNG;  // "ButtonWizzardDialog"

// The style of a new dialog: every state a three-part vertical red gradient
// with an amber border.
extern const char* const DEFAULT_BUTTON_STYLE;

// The size the preview shows in an area: 3 : 1, as large as fits.
TSize ButtonPreviewSize(const TSize& Area);

class TBtnWizardPanel : public TFrameControl {
public:
  explicit TBtnWizardPanel(TDrawFrame* AFrame);

  TFrameImage* PreviewImage = nullptr;
  TFrameCaption* PreviewCaption = nullptr;
  TFrameTabList* StateTabs = nullptr;
  TFrameOptionsList* OptionsList = nullptr;
  TFramePanel* LeftPanel = nullptr;
  TFramePanel* RightPanel = nullptr;
  TFramePanel* PreviewPanel = nullptr;
  TFramePanel* LowerPanel = nullptr;
  TButtonGenerator* Generator = nullptr;  // owned
  // While above 0 the option controls' change events are ignored.
  int32_t ChangeLock = 0;

  // The active tab's state; bsNone without one.
  TBTNState GetBtnState();
  TButtonDescription BtnDataEx(TBTNState State);
  TButtonDescription BtnData() { return BtnDataEx(GetBtnState()); }
  // The selected state's stored description (changes go there).
  TButtonDescription& StoredData();
  TImage* GenerateButtonBitmap(const TButtonDescription& Desc);
  String GetLocalValue(const String& Key, const String& Default);

  // Rebuilds the option lines for Desc (the selected state's effective
  // description).
  void DoAllocProps(const TButtonDescription& Desc);
  void DoInitPropFormats();
  // The fill colour line for FillType, rebuilt in its place.
  void DoAllocColorLineProp(TBTNFillColorType FillType);
  // The fill type from the drop-down's caption; the colour line follows.
  void DoAfterChangeColorType();
  // An override box changed: the flag stored, the value controls enabled
  // and showing the effective value.
  void DoAfterChangeCheckBoxProp(int32_t Index, TFrameCheckBox* CheckBox);
  void DoAfterChangeButtonState();
  // Redraws the preview of the selected state.
  void DoAfterChangeSettings(TRefObject* Sender);
  void DoAfterBorderEnable(bool Enabled);
  void InitControls();
  void DoAlignLeftPanel();
  void DoAlignRightPanel();
  void DoAlignTopPanel();
  void DoAlignBottomPanel();

  // The line of that id; nil when none.
  TOptionsLine* FindLine(const String& ID);
  // The control of that id in the option list; nil when none.
  TFrameControl* FindOptionCtrl(const String& ID);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;

private:
  void LinkChange(TFrameControl* C);
  void ShowEffectiveValue(int32_t Index);
  String FillTypeCaption(int32_t Index);
};

class TButtonGenerationDialog;

class TBTNWizardModalHelper : public TModalFormHelper {
public:
  TBTNWizardModalHelper(TFrameControl* AParent, TButtonGenerationDialog* ADialog);

  TButtonGenerationDialog* Dialog = nullptr;
  TFrameButton* ManageButton = nullptr;    // "BTNList_PresetManage"
  TFrameCaption* AddLink = nullptr;        // "Caption_AddNewButton"
  TButtonPresetManager* PresetManager = nullptr;  // owned

  void DoLocalization() override;
  void RealignControls() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoClickAddBtn();

protected:
  void Dispose() override;
};

class TButtonGenerationDialog : public TEventHandler {
public:
  // Builds the form over Owner (may be nil), loads the default style, the
  // preset lists and, when the first list has presets, its first one.
  explicit TButtonGenerationDialog(TFormServices* AOwner);

  TFormServices* Owner = nullptr;
  TFormServices* Form = nullptr;  // owned
  TFramePanel* BottomPanel = nullptr;
  TFramePanel* TopPanel = nullptr;
  TBTNWizardModalHelper* ButtonBar = nullptr;  // owned
  int32_t ModalResult = 0;
  TBtnWizardPanel* Panel = nullptr;
  TJSONItem* StyleJSON = nullptr;  // one reference
  std::vector<TButtonPresetList*> PresetLists;  // owned, read-only list first

  // Runs the dialog modally; true after OK.
  bool ShowDialog();
  // The style text given to the generator (override flags recomputed).
  void SetData(const String& Text);
  // Item kept (a reference added) and given to the generator; the flags
  // stay as they are.
  void SetJSON(TJSONItem* Item);
  String GetData();
  // A new tree the caller owns.
  TJSONItem* GetJSON();
  void SetButtonName(const String& Name);
  // The effective description of State drawn (1202 x 402; the caller owns
  // it).
  TImage* GetButton(TBTNState State);
  TRect GetMargins(TBTNState State);
  TFColorA GetButtonBkgnd();
  void SetButtonBkgnd(const TFColorA& Color);
  // Key of the editor's section, else of "Common" with Default.
  String GetLocalValue(const String& Key, const String& Default);
  void DoGetLocalValue(const String& Key, const String& Default, String* Result);

  void AddPresetList(const String& Folder, bool ReadOnly);
  void AddPresetListIni(TIniList* Ini, bool ReadOnly, const String& FileName);
  void DoInitPresetList();
  // Saves List (nil: every writable list); a list that cannot be written
  // is reported in a message box. False when any save failed.
  bool DoSavePresetList(TButtonPresetList* List);
  bool FindPreset(const String& Name, int32_t& ListIndex, int32_t& ItemIndex);
  TButtonPresetList* GetUserPresets();
  void OnModalResult(TRefObject* Sender, int32_t Result);
  void DoAfterChangeSize();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

  // The questions of the presets; the toolkit's boxes here.
  virtual bool AskPresetName(String& Name);
  // 0: replace, anything else: cancel.
  virtual int32_t AskReplacePreset(const String& Name);
  virtual bool ConfirmDeletePreset();
  virtual void ReportSaveError(const String& FileName);

protected:
  void Dispose() override;
};
