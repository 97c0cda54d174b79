#pragma once
// The encoder options dialog: picture size, frame rate, quality or bit
// rate, format (H.264 or AV1), pan and scan, motion blur, lossless, fast
// decode, audio bit rate and sample rate, and the output file or folder of
// one conversion. OK gives the encoder parameter string (GetParamStr).
//
// Two modes: the simple one offers choices (size, quality, frame rate,
// motion blur); the custom one, behind the link under the choices, edits
// the values (width and height with a size lock, frame rate, rate mode
// with quality or bit rate, lossless, motion blur frequency and decay, fast
// decode, audio bit rate and sample rate). A drop-down keeps no index of
// its own: its item is the one whose text equals its caption.
//
// The starting values come from the user's "EncoderSettings.ini" tree with
// the output type's setting file ("encoder-*.ini") as the defaults; the
// choices are written back into that tree when the dialog goes (whether
// the tree reaches its file is the caller's business).
//
// Hosted (the converter window): the size, pan-and-scan and motion-blur
// choices, the preview and the width, height and lock controls are hidden,
// the frame-rate choices start with "Auto", the automatic resolution is the
// source video's, and OK only closes the dialog. Otherwise Preview and OK
// start the program again with "-encoder" and the string as two arguments.
// The hardware-encoding box stays hidden until the format changes; the
// lossless and hardware boxes each have an information icon beside them
// that follows the box's visibility and shows its help text when clicked.
// The quality is a slider edit (0 to 150); the browse button shows the
// save picture and the size lock is a toggle button with the lock picture,
// dimmed while the lock is off. Main thread only.

#include <cstdint>
#include <functional>
#include <map>

#include "app/core/EncoderParamStr.h"
#include "app/core/EncoderSettings.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "toolkit/services/FrameDialogForm.h"

class TFormServices;
class TFrameButton;
class TFrameCaption;
class TFrameCheckBox;
class TFrameControl;
class TFrameEdit;
class TFrameImage;
class TFramePanel;
class TIniFile;
class TIniObject;
class TStringList;

// Called by the trim action with the dialog's form and the project's first
// video object.
using TEncoderTrimFunc = std::function<void(TFormServices* Form, TIniObject* VideoObject)>;

// What the dialog is given.
struct TEncoderOptionsArgs {
  TFormServices* Owner = nullptr;  // centred over it; nil: the screen
  TVideoOutputType OutputType = vot_HD;
  String ProjectFile;
  String SourceFolder;   // default output folder; vot_Trim: the trim source file
  String SettingFolder;  // where "encoder-*.ini" lie
  String WorkPath;       // outputs must not go into its folder
  String Caption;        // of the message boxes
  bool MotionBlurAllowed = false;
  TIniFile* Project = nullptr;   // the loaded project (not owned)
  TIniFile* Settings = nullptr;  // "EncoderSettings.ini" (not owned)
  TEncoderTrimFunc Trim;
  bool Hosted = false;
  bool SingleFile = true;         // one output file, else a folder
  TStringList* Sources = nullptr;  // the source files (folder mode)
  // Hosted: the outputs queued tasks will write (not owned); the proposed
  // output is free of them as of the files on disk.
  TStringList* HeldOutputs = nullptr;
};

class TKivEncoderOptionsFrame : public TFrameDialogForm {
public:
  TKivEncoderOptionsFrame(TFrameControl* AParent, const TEncoderOptionsArgs& Args);

  // Builds the controls, reads the settings and lays the dialog out.
  void Init();

  // Queries of the rules.
  bool IsAV1();
  bool GetShowCustom() const { return FCustom; }
  bool CanUseFastDecode();
  bool IsAutoResolution();
  void GetAutoResolution(int32_t& Width, int32_t& Height);
  // The output edit's text; in folder mode with a trailing '/'.
  String ReadOutputFile();
  // The choices as the parameter string needs them.
  TEncoderParamChoices GetChoices(bool Preview);
  // The parameter string of the current choices.
  String GetParamString(bool Preview);

  // Switches between the simple and the custom mode.
  void ShowCustLinkChange(bool Show);
  // Applies the visibility rules to every control.
  void UpdateVisibility();
  // The OK steps: questions, checks, the encoder start when not hosted.
  // True when the dialog closes with OK.
  bool DoOk();
  // Writes the choices into the settings tree and the output name into the
  // project, and deletes a temporary project unless OK kept it; then lets
  // go of the caller's trees. Dispose does it when not done before.
  void Finish();
  void DoPreview();
  void DoBrowse();
  bool TrimVideo();

  // The item index of a drop-down (-1 when its caption is no item).
  static int32_t ItemIndex(TFrameButton* Combo);
  static void SetItemIndex(TFrameButton* Combo, int32_t Index);
  static TStringList* Items(TFrameButton* Combo);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;

  // The controls (children of the container).
  TFrameCaption* TextInfo1 = nullptr;
  TFrameCaption* TextInfo2 = nullptr;
  TFrameCaption* TrimInfo = nullptr;
  TFrameButton* BtnTrim = nullptr;
  TFrameEdit* EditOutput = nullptr;
  TFrameButton* BtnBrowse = nullptr;
  TFrameButton* BtnPreview = nullptr;
  TFrameEdit* EditPreviewLen = nullptr;
  TFrameButton* ComboSize = nullptr;
  TFrameButton* ComboQuality = nullptr;
  TFrameButton* ComboFPS = nullptr;
  TFrameButton* ComboPanScan = nullptr;
  TFrameButton* ComboCodecMode = nullptr;
  TFrameButton* ComboMotionBlur = nullptr;
  TFrameButton* ComboFormat = nullptr;
  TFrameCaption* LinkCustom = nullptr;
  TFrameEdit* EditWidth = nullptr;
  TFrameEdit* EditHeight = nullptr;
  TFrameButton* BtnLock = nullptr;
  TFrameButton* ComboFPSCust = nullptr;
  TFrameButton* ComboRateMode = nullptr;
  TFrameEdit* EditQuality = nullptr;
  TFrameEdit* EditVidRate = nullptr;
  TFrameCheckBox* CheckLossless = nullptr;
  TFrameCheckBox* CheckMotionBlur = nullptr;
  TFrameEdit* EditMBFreq = nullptr;
  TFrameEdit* EditMBDecay = nullptr;
  TFrameCheckBox* CheckHW = nullptr;
  TFrameCheckBox* CheckFastDec = nullptr;
  // The information icons of the lossless and hardware boxes.
  TFramePanel* InfoLossless = nullptr;
  TFramePanel* InfoHW = nullptr;
  TFrameImage* LockPicture = nullptr;  // the lock picture on BtnLock
  TFrameButton* ComboAudRate = nullptr;
  TFrameButton* ComboSampleRate = nullptr;
  TFrameButton* BtnOk = nullptr;
  TFrameButton* BtnCancel = nullptr;
  // The caption (and unit caption) of a labelled control.
  std::map<TFrameControl*, TFrameCaption*> Captions;
  std::map<TFrameControl*, TFrameCaption*> Units;
  // The information icon of a check box; it is shown exactly when its box is.
  std::map<TFrameControl*, TFrameControl*> Infos;
  TFrameCaption* GroupPreset = nullptr;
  TFrameCaption* GroupVideo = nullptr;
  TFrameCaption* GroupAudio = nullptr;
  TFrameCaption* GroupOutput = nullptr;

  bool SizeLock() const { return FSizeLock; }
  bool PanScan() const { return FPanScan; }
  bool KeepProject() const { return FKeepProject; }
  const String& ProjectFile() const { return FArgs.ProjectFile; }
  TIniFile* SettingFile() const { return FSettingFile.Get(); }

protected:
  void Dispose() override;

private:
  void CreateControls();
  void ReadDefaults();
  void ReadDefaultName();
  void WriteSettings();
  void LoadSettingFile();
  void FillSizeItems();
  void LayoutControls();
  void OnFormatChange();
  void SetEditQuiet(TFrameEdit* Edit, const String& Text);
  void CopySizeToEdits();
  void StartEncoder(bool Preview);
  int32_t Ask(const String& Text, const String& Caption, int32_t IconType, const std::vector<String>& Buttons);
  TFrameButton* MakeCombo(const char16_t* Name, int32_t Width);
  TFrameEdit* MakeSpin(const char16_t* Name, double Min, double Max, TFrameControl* Parent = nullptr);
  TFrameCaption* MakeCaption(TFrameControl* For, const String& Text);
  TFrameCheckBox* MakeCheck(const char16_t* Name, const String& Text);
  TFramePanel* MakeInfoIcon(TFrameCheckBox* Box, const String& Hint);
  TFrameEdit* MakeSliderEdit(const char16_t* Name, double Min, double Max);
  void ShowLockState();
  // The quality edit's number kept within 0..150; a text that is no number
  // is left for the parameter string's default.
  String QualityText();

  TEncoderOptionsArgs FArgs;
  TRef<TIniFile> FSettingFile;
  String FDefaultBase;  // the default output base name
  bool FCustom = false;
  bool FSizeLock = true;
  bool FPanScan = true;
  double FRatio = 16.0 / 9.0;
  bool FKeepProject = false;
  bool FFormatChanged = false;  // the hardware box shows only after a change
  int32_t FEcho = 0;            // raised while the dialog writes its own controls
  bool FLoading = false;
  int32_t FFormatIndexAtStart = 0;
  int32_t FTrimNum = 0, FTrimDen = 0;
  bool FDisposed = false;
};

TKivEncoderOptionsFrame* AllocFrameEncoderOptions(TFrameControl* Parent, const TEncoderOptionsArgs& Args);

// Shows the dialog modally; on OK ParamStr is the parameter string (with
// Preview false), otherwise empty. The result is true on OK.
bool CreateEncoderOptions(const TEncoderOptionsArgs& Args, String& ParamStr);
