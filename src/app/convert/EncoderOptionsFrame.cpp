/*
 * Runs the modal dialog in which the user picks size, quality, rates and output for a video
 * encode, and turns the choices into the encoder's parameter string. CreateEncoderOptions makes
 * the form, lets Init build and fill the controls, and shows it. From then on EventProc receives
 * presses and changes; OK goes through DoOk, whose checks can keep the dialog open. FCustom and
 * the selected list items decide what UpdateVisibility shows, while FEcho mutes the changes the
 * code makes itself. Finish stores the choices and releases the trees, so GetParamString has to
 * run before it.
 */
#include "app/convert/EncoderOptionsFrame.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "app/convert/EncoderOutputCheck.h"
#include "app/convert/JXButtonRes.h"
#include "app/core/EncoderValues.h"
#include "app/core/FileTypes.h"
#include "app/core/NumberText.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/tasks/ConverterCore.h"
#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "base/TraceMark.h"
#include "base/Localization.h"
#include "base/ProcessStart.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/SystemFolders.h"
#include "files/TempFolders.h"
#include "graphics/images/ImageLoaders.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"
#include "platform/formservices/FormServices.h"
#include "project/model/MediaQueries.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/StdControl.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameBorder.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/HyperlinkHelper.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/editors/SpinEditHelper.h"
#include "toolkit/services/ButtonsPanel.h"
#include "toolkit/services/FrameFormFolderDialog.h"
#include "toolkit/services/FrameFormSaveDialog.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/PopupHintHelper.h"

namespace {

constexpr const char16_t* SecVideoOutput = u"VideoOutput";
constexpr const char16_t* SecCommon = u"Common";
constexpr const char16_t* SecMessages = u"Messages";

String VO(const char16_t* Key, const char16_t* Default) { return Lang(SecVideoOutput, Key, Default); }
String Common(const char16_t* Key, const char16_t* Default) { return Lang(SecCommon, Key, Default); }

// A label's text as a list item: a trailing colon (and blanks before it) left out.
String WithoutColon(String S) {
  while (!S.empty() && (S.back() == u':' || S.back() == u' ')) S.pop_back();
  // "Bit rate :" loses the colon and then the blank, giving "Bit rate". A text of nothing but
  // colons and blanks comes out empty.
  return S;
}

// '&' marks removed from a caption.
String NoAmpersands(const String& S) {
  String R;
  for (char16_t C : S)
    if (C != u'&') R += C;
  // A doubled mark disappears entirely too: "A && B" keeps its two blanks but neither mark.
  return R;
}

bool IntText(const String& S, int32_t& V) { return TextToInt32(S, V); }

// Design metrics of the dialog.
constexpr int32_t DlgWidth = 600;
// In trim mode the rows below the two info texts move down by this much, which makes room for the
// trim button and its text. Init makes the container taller by the same amount; if the two
// differed, the output row would sit wrongly against the button row.
constexpr int32_t TrimShift = 50;
constexpr int32_t Margin = 12;
constexpr int32_t ComboW = 170;
constexpr int32_t ComboH = 25;
constexpr int32_t SmallComboW = 70;
// The rate mode's drop-down: room for its longest word ("Qualität").
constexpr int32_t RateModeComboW = 90;
constexpr int32_t SmallComboH = 23;
// A group heading is 20 high and starts 10 above its value, so the value is the heading's middle:
// GroupVideoY 217 gives 207 to 227. The rows under a heading have their own numbers in
// LayoutControls, so moving a group means changing both places.
constexpr int32_t GroupPresetY = 70;
constexpr int32_t GroupVideoY = 217;
constexpr int32_t GroupAudioY = 352;
constexpr int32_t GroupOutputY = 417;
// The output row starts at 432 and is 25 high, so it ends at 457 and leaves 20 free before the
// button row.
constexpr int32_t SettingsEndY = 477;
constexpr int32_t BrowseSize = 25;
constexpr int32_t LockSize = 10;
// The quality edit's range.
constexpr int32_t QualityMin = 0;
// The slider and QualityText both take their limits from this pair, so a typed value is held to
// the same range as a dragged one.
constexpr int32_t QualityMax = 150;
// The lock picture while the lock is off.
constexpr float LockOffOpacity = 0.35f;

// A button picture embedded in the program (a BMP file); nil when it does
// not decode.
TImage* EncOptPicture(std::string_view Bytes) { return LoadImageFromStrRes(std::string(Bytes), u".bmp"); }

}  // namespace

// The arguments are kept as the dialog's own copy, so TrimVideo can change the project file name
// and Finish can clear the pointers without altering the caller's struct. The trees behind those
// pointers are still the caller's. No control is made here; Init has to follow.
TKivEncoderOptionsFrame::TKivEncoderOptionsFrame(TFrameControl* AParent, const TEncoderOptionsArgs& Args)
    : TFrameDialogForm(AParent, true, true, true), FArgs(Args) {
  SetName(u"EncoderOptions");
}

TKivEncoderOptionsFrame* AllocFrameEncoderOptions(TFrameControl* Parent, const TEncoderOptionsArgs& Args) {
  return new TKivEncoderOptionsFrame(Parent, Args);
}

// ---- controls ------------------------------------------------------------------------

TStringList* TKivEncoderOptionsFrame::Items(TFrameButton* Combo) {
  // The list belongs to the combo's helper, so the result is null for a null button or one without
  // a helper. CreateControls and the fill methods use it unchecked because MakeCombo has set the
  // helper up first.
  TComboHelper* H = Combo ? FindComboHelper(Combo) : nullptr;
  return H ? H->Items : nullptr;
}

// A combo keeps no index: the shown caption is compared with the items, and the first equal text
// wins. So two items with the same text cannot be told apart, and a caption that is not in the
// list, such as a stored rate the setting file lacks, gives -1.
int32_t TKivEncoderOptionsFrame::ItemIndex(TFrameButton* Combo) {
  TStringList* L = Items(Combo);
  if (!L) return -1;
  const String& Shown = Combo->GetCaption()->GetText();
  for (int32_t I = 0; I < L->GetCount(); ++I)
    if (L->GetString(I) == Shown) return I;
  return -1;
}

void TKivEncoderOptionsFrame::SetItemIndex(TFrameButton* Combo, int32_t Index) {
  TStringList* L = Items(Combo);
  if (!L || L->GetCount() == 0) return;
  // An index outside the list falls back to the first item, so a stored choice from a longer list,
  // say 7 where there are 4 items, selects item 0. An empty list leaves the caption as it was.
  if (Index < 0 || Index >= L->GetCount()) Index = 0;
  Combo->GetCaption()->SetText(L->GetString(Index));
}

// Makes a drop-down that reports its changes to EventProc. Both size modes are set to user so that
// the size given here and the one from LayoutControls hold.
TFrameButton* TKivEncoderOptionsFrame::MakeCombo(const char16_t* Name, int32_t Width) {
  TFrameButton* B = ALLOCFRAMEBUTTON(GetContainer()->AddFrame(), Name);
  B->SetName(Name);
  GetComboButtonEx(this, B, true);
  B->SetHSizeMode(CSM_USER);
  B->SetVSizeMode(CSM_USER);
  // The height follows from the width: the rate mode's 90 is below ComboW and gets 23, a full 170
  // gets 25.
  B->SetSize(IScaleX(Width), IScaleY(Width < ComboW ? SmallComboH : ComboH));
  B->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  return B;
}

// Makes a whole-number spin edit. Without a Parent it goes into the dialog's container; the
// preview length passes the button row instead, and is then placed in that row's coordinates.
TFrameEdit* TKivEncoderOptionsFrame::MakeSpin(const char16_t* Name, double Min, double Max, TFrameControl* Parent) {
  TFrameEdit* E = AllocFrameEdit((Parent ? Parent : GetContainer())->AddFrame(), Name);
  E->SetName(Name);
  TSpinEditHelper* Spin = GetSpinEditHelper(E);
  Spin->SetMode(semInt);
  Spin->SetMinMax(Min, Max);
  E->SetSize(IScaleX(SmallComboW + 10), IScaleY(SmallComboH));
  E->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  return E;
}

TFrameCaption* TKivEncoderOptionsFrame::MakeCaption(TFrameControl* For, const String& Text) {
  TFrameCaption* C = AllocFrameCaption(GetContainer()->AddFrame(), u"");
  C->SetText(Text);
  // This entry ties the caption to its control: UpdateVisibility hides and disables the two
  // together and LayoutControls places the caption to the left. With a null For nothing is
  // recorded, which is how the unit texts are made before they go into Units.
  if (For) Captions[For] = C;
  return C;
}

TFrameCheckBox* TKivEncoderOptionsFrame::MakeCheck(const char16_t* Name, const String& Text) {
  TFrameCheckBox* B = ALLOCFRAMECHECKBOX(GetContainer()->AddFrame(), Name);
  B->SetName(Name);
  B->GetCaption()->SetText(Text);
  // The box takes its width from its text, so LayoutControls reads the real bounds back before it
  // puts an information icon beside it.
  B->SetAutoWidth(true);
  B->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  return B;
}

TFramePanel* TKivEncoderOptionsFrame::MakeInfoIcon(TFrameCheckBox* Box, const String& Hint) {
  TFramePanel* P = AllocFramePanel(GetContainer()->AddFrame(), u"");
  P->SetName(Box->GetName() + u"Info");
  // A press on the icon clicks the panel, which shows the help text.
  P->SetMouseMode(cmm_Click);
  TPopupHintHelper* Help = GetHintPopupHelper(P);
  Help->GetText()->Add(Hint);
  if (Help->IconImage) P->SetSize(Help->IconImage->Width, Help->IconImage->Height);
  // Recorded under its box, so that the icon is shown, hidden and placed along with it.
  Infos[Box] = P;
  return P;
}

TFrameEdit* TKivEncoderOptionsFrame::MakeSliderEdit(const char16_t* Name, double Min, double Max) {
  TFrameEdit* E = AllocFrameEdit(GetContainer()->AddFrame(), Name);
  E->SetName(Name);
  TSliderPopupHelper* Slider = GetScrollEditButtonEx(nullptr, E);
  Slider->Min = Min;
  Slider->Max = Max;
  Slider->LiveUpdate = true;
  // Whole numbers: a typed fraction loses its digits when the edit is left.
  Slider->CheckInput = true;
  E->SetSize(IScaleX(SmallComboW + 10), IScaleY(SmallComboH));
  // Focus events are asked for besides changes, because EventProc brings a typed value into range
  // when the edit loses the focus and not while digits are still being typed.
  E->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_FOCUS}, this);
  return E;
}

// Brings the button and its picture in line with FSizeLock. Call it after any change of that flag;
// the flag itself is what the size edits and WriteSettings go by.
void TKivEncoderOptionsFrame::ShowLockState() {
  if (BtnLock) BtnLock->SetPressed(FSizeLock);
  if (LockPicture) LockPicture->SetOpacity(FSizeLock ? 1.0f : LockOffOpacity);
}

// Gives the quality as it is stored and encoded: "200" becomes "150" and "-5" becomes "0". Text
// that is not a number, the empty text included, is returned unchanged, so callers can still
// receive something that does not parse.
String TKivEncoderOptionsFrame::QualityText() {
  const String Text = EditQuality ? EditQuality->GetText() : String();
  int32_t V = 0;
  if (!IntText(Text, V)) return Text;
  return IntToStr(std::clamp(V, QualityMin, QualityMax));
}

// Makes the controls and their fixed list items, leaving positions to LayoutControls and values to
// ReadDefaults. The order of items matters: other methods test indexes, such as 0 for filling the
// frame, 1 for low compression and the last format for AV1. The lists for size, frame rate, audio
// rate and sample rate stay empty until the setting file has been read.
void TKivEncoderOptionsFrame::CreateControls() {
  const TVideoOutputType T = FArgs.OutputType;
  TFramePanel* C = GetContainer();
  auto Group = [&](const String& Text) {
    TFrameCaption* G = AllocFrameCaption(C->AddFrame(), u"");
    G->SetText(Text);
    return G;
  };
  TextInfo1 = AllocFrameCaption(C->AddFrame(), u"TextInfo1");
  TextInfo2 = AllocFrameCaption(C->AddFrame(), u"TextInfo2");
  if (T == vot_HD || T == vot_Trim)
    TextInfo1->SetText(VO(u"HDText1", u"Choose how the video is encoded."));
  else if (T == vot_Avi)
    TextInfo1->SetText(VO(u"AVIText1", u"Choose how the AVI video is encoded."));
  else if (T == vot_Mobile)
    TextInfo1->SetText(VO(u"MobileText1", u"Choose how the video for mobile devices is encoded."));
  TextInfo2->SetText(T == vot_Mobile ? VO(u"MobileText2", u"")
                                     : VO(u"HDText2", u"The custom settings give full control."));

  GroupPreset = Group(VO(u"GroupPreset", u"Preset"));
  GroupVideo = Group(VO(u"GroupVideo", u"Video"));
  GroupAudio = Group(VO(u"GroupAudio", u"Audio"));
  GroupOutput = Group(FArgs.SingleFile ? VO(u"GroupFN", u"Output file") : VO(u"GroupDir", u"Output folder"));

  // Both controls stay null outside trim mode, which is why the layout and the visibility code
  // test for null.
  if (T == vot_Trim) {
    BtnTrim = ALLOCFRAMEBUTTON(C->AddFrame(), u"BtnTrim");
    BtnTrim->SetName(u"BtnTrim");
    BtnTrim->GetCaption()->SetText(Lang(u"VidConv_list", u"Crop_Video", u"Trim video"));
    BtnTrim->GetEvents()->Add(CTRL_EVENT_CLICK, this);
    TrimInfo = AllocFrameCaption(C->AddFrame(), u"TrimInfo");
  }

  EditOutput = AllocFrameEdit(C->AddFrame(), u"EditOutput");
  EditOutput->SetName(u"EditOutput");
  BtnBrowse = ALLOCFRAMEBUTTON(C->AddFrame(), u"BtnBrowse");
  BtnBrowse->SetName(u"BtnBrowse");
  BtnBrowse->SetHSizeMode(CSM_USER);
  BtnBrowse->SetVSizeMode(CSM_USER);
  BtnBrowse->SetTabStop(false);
  if (TImage* Save = EncOptPicture(BTNSAVE_BMP)) BtnBrowse->GetCaption()->InsertImage(Save, true, true);
  BtnBrowse->GetEvents()->Add(CTRL_EVENT_CLICK, this);

  ComboSize = MakeCombo(u"ComboSize", ComboW);
  MakeCaption(ComboSize, VO(u"Size", u"Size"));
  ComboQuality = MakeCombo(u"ComboQuality", ComboW);
  MakeCaption(ComboQuality, VO(u"Quality", u"Quality"));
  Items(ComboQuality)->Add(VO(u"QualityHigh", u"High"));
  Items(ComboQuality)->Add(VO(u"QualityNormal", u"Normal"));
  Items(ComboQuality)->Add(VO(u"QualityLow", u"Low"));
  ComboFPS = MakeCombo(u"ComboFPS", ComboW);
  MakeCaption(ComboFPS, VO(u"FPS", u"FPS"));
  ComboPanScan = MakeCombo(u"ComboPanScan", ComboW);
  MakeCaption(ComboPanScan, VO(u"PanScan", u"Pan and scan"));
  Items(ComboPanScan)->Add(NoAmpersands(VO(u"PanScanYes", u"Fill the frame")));
  Items(ComboPanScan)->Add(NoAmpersands(VO(u"PanScanNo", u"Keep the whole picture")));
  ComboCodecMode = MakeCombo(u"ComboCodecMode", ComboW);
  Items(ComboCodecMode)->Add(VO(u"NormalCodec", u"Normal"));
  Items(ComboCodecMode)->Add(VO(u"LowCompressionCodec", u"Low compression"));
  ComboMotionBlur = MakeCombo(u"ComboMotionBlur", ComboW);
  MakeCaption(ComboMotionBlur, VO(u"MotionBlur", u"Motion blur"));
  Items(ComboMotionBlur)->Add(VO(u"NoBlur", u"None"));
  Items(ComboMotionBlur)->Add(VO(u"NormalBlur", u"Normal"));
  Items(ComboMotionBlur)->Add(VO(u"HighBlur", u"High"));
  ComboFormat = MakeCombo(u"ComboFormat", ComboW);
  MakeCaption(ComboFormat, VO(u"Format", u"Format"));
  Items(ComboFormat)->Add(u"H.264 " + Common(u"Recommended", u"(recommended)"));
  Items(ComboFormat)->Add(u"AV1");

  LinkCustom = AllocFrameCaption(C->AddFrame(), u"LinkCustom");
  LinkCustom->SetName(u"LinkCustom");
  if (THyperlinkHelper* H = GetHyperlinkHelper(LinkCustom)) H->SetDisableHyperlink(true);
  // A press on this caption switches between the simple and the custom settings in EventProc.
  LinkCustom->GetEvents()->Add(CTRL_EVENT_CLICK, this);

  EditWidth = MakeSpin(u"EditWidth", 320, 99999);
  MakeCaption(EditWidth, VO(u"Width", u"Width"));
  EditHeight = MakeSpin(u"EditHeight", 240, 99999);
  MakeCaption(EditHeight, VO(u"Height", u"Height"));
  BtnLock = ALLOCFRAMEBUTTON(C->AddFrame(), u"BtnLock");
  BtnLock->SetName(u"BtnLock");
  BtnLock->SetHSizeMode(CSM_USER);
  BtnLock->SetVSizeMode(CSM_USER);
  BtnLock->SetTabStop(false);
  BtnLock->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  // The picture covers the whole button, scaled to it in the layout; the
  // mouse goes through it to the button.
  LockPicture = AllocFrameImage(BtnLock->AddFrame());
  LockPicture->SetImage(EncOptPicture(LOCK_BMP), true, ism_ResetTransformAndAutoSize);
  ComboFPSCust = MakeCombo(u"ComboFPSCust", SmallComboW);
  MakeCaption(ComboFPSCust, VO(u"FPS", u"FPS"));
  ComboRateMode = MakeCombo(u"ComboRateMode", RateModeComboW);
  MakeCaption(ComboRateMode, VO(u"Mode", u"Mode"));
  Items(ComboRateMode)->Add(VO(u"Quality", u"Quality"));
  // The shared text is a label ("Bit rate:"): a list item reads without the colon.
  Items(ComboRateMode)->Add(WithoutColon(Common(u"Bitrate", u"Bitrate")));
  EditQuality = MakeSliderEdit(u"EditQuality", QualityMin, QualityMax);
  MakeCaption(EditQuality, VO(u"Quality", u"Quality"));
  EditVidRate = MakeSpin(u"EditVidRate", 100, 99999);
  MakeCaption(EditVidRate, Common(u"Bitrate", u"Bitrate"));
  // Made without an owner so that it lands in Units and not in Captions, where it would replace
  // the edit's own label.
  Units[EditVidRate] = MakeCaption(nullptr, VO(u"BitrateUnit", u"kb/s"));
  CheckLossless = MakeCheck(u"CheckLossless", VO(u"LossLessCheck", u"Lossless"));
  InfoLossless = MakeInfoIcon(CheckLossless, VO(u"LossLessEncHint", u"Lossless encoding keeps every detail of the "
                                                                  u"picture. The files become very large."));
  CheckMotionBlur = MakeCheck(u"CheckMotionBlur", VO(u"CheckBoxMotionBlur", u"Motion blur"));
  EditMBFreq = MakeSpin(u"EditMBFreq", 2, 40);
  MakeCaption(EditMBFreq, VO(u"MotionFreq", u"Frames"));
  EditMBDecay = MakeSpin(u"EditMBDecay", 5, 100);
  MakeCaption(EditMBDecay, VO(u"MotionDecay", u"Decay"));
  Units[EditMBDecay] = MakeCaption(nullptr, Common(u"Milliseconds1", u"ms"));
  CheckHW = MakeCheck(u"CheckHW", VO(u"CheckBoxHWEnc", u"Hardware encoding"));
  InfoHW = MakeInfoIcon(CheckHW, VO(u"CheckBoxHWEncHint", u"Hardware encoding lets the graphics card encode, "
                                                         u"which is faster where the card supports it."));
  CheckFastDec = MakeCheck(u"CheckFastDec", VO(u"CheckBoxFastDec", u"Fast decoding"));
  ComboAudRate = MakeCombo(u"ComboAudRate", SmallComboW);
  MakeCaption(ComboAudRate, Common(u"Bitrate", u"Bitrate"));
  ComboSampleRate = MakeCombo(u"ComboSampleRate", SmallComboW);
  MakeCaption(ComboSampleRate, VO(u"Samplerate", u"Sample rate"));

  BtnOk = AddOkBtn(Common(u"BtnOk", u"OK"));
  if (BtnOk) BtnOk->SetDefaulted(true);
  BtnCancel = AddCancelBtn(Common(u"BtnCancel", u"Cancel"));
  if (BtnCancel) BtnCancel->SetCancel(true);
  // Preview and its length at the left of the button row.
  TFrameControl* Row = GetButtons();
  BtnPreview = ALLOCFRAMEBUTTON(Row->AddFrame(), u"BtnPreview");
  BtnPreview->SetName(u"BtnPreview");
  BtnPreview->GetCaption()->SetText(VO(u"Preview", u"Preview"));
  BtnPreview->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  EditPreviewLen = MakeSpin(u"EditPreviewLen", 1, 99, Row);
  TFrameCaption* Seconds = AllocFrameCaption(Row->AddFrame(), u"");
  Seconds->SetText(Common(u"Seconds1", u"seconds"));
  Units[EditPreviewLen] = Seconds;

  if (FormServices) FormServices->SetCaption(VO(OutputTypeNames(T).CaptionKey, u"Encoder options"));
}

void TKivEncoderOptionsFrame::LoadSettingFile() {
  // The file depends on the output type and on the chosen format, so the format combo must already
  // show the right item when this is called.
  FSettingFile = LoadEncoderSettingFile(FArgs.SettingFolder, FArgs.OutputType, IsAV1());
}

// Rebuilds the size list with the automatic resolution first, which IsAutoResolution relies on.
// After it come the objects of the file's main section whose data is "Preset", in file order. An
// object with Sz "1280x720" and the label "HD" gives "1280x720 HD"; without a label the size
// stands alone. The project or the video has to be known, since the first item shows its size.
void TKivEncoderOptionsFrame::FillSizeItems() {
  TStringList* L = Items(ComboSize);
  L->Clear();
  int32_t W = 1920, H = 1080;
  GetAutoResolution(W, H);
  L->Add(u"Auto (" + IntToStr(W) + u"x" + IntToStr(H) + u")");
  TIniSection* Main = FSettingFile ? FSettingFile->FindSection(u"main") : nullptr;
  for (TIniObject* O = Main ? Main->FindFirstObject() : nullptr; O; O = TIniList::FindNextObject(O)) {
    if (O->GetData().CompareStringFoldCase(u"Preset") != 0) continue;
    String Item = O->GetString(u"Sz", u"");
    const String Label = Lang(SecVideoOutput, u"Preset_" + O->GetName(), u"");
    if (!Label.empty()) Item += u" " + Label;
    L->Add(Item);
  }
}

// Fills the dialog once, between construction and showing. The format is selected before the
// setting file is loaded, and the file is loaded before ReadDefaults, because each step reads what
// the one before it set. Changes raised meanwhile are ignored through FEcho; the visibility is
// then worked out once from the final state.
void TKivEncoderOptionsFrame::Init() {
  FLoading = true;
  ++FEcho;
  // The stored format picks the setting file before anything is read.
  if (FArgs.OutputType == vot_HD && FArgs.Settings)
    FFormatIndexAtStart = FArgs.Settings->ReadInteger(OutputTypeNames(vot_HD).Section, u"FormatIdx", 0);
  CreateControls();
  SetItemIndex(ComboFormat, FFormatIndexAtStart == 1 ? 1 : 0);
  LoadSettingFile();
  const String Project = FArgs.ProjectFile;
  // The project's folder followed by its name, from which a default output name is formed outside
  // trim mode. Without a project tree it is the folder alone.
  FDefaultBase = ExtractFilePath(Project, true) +
                 (FArgs.Project ? FArgs.Project->ReadString(u"Main", u"projectname", u"") : String());
  ReadDefaults();
  --FEcho;
  FLoading = false;
  UpdateVisibility();
  // The settings end at SettingsEndY; the button row follows.
  SetContainerSize(IScaleX(DlgWidth), IScaleY(SettingsEndY + (FArgs.OutputType == vot_Trim ? TrimShift : 0)));
  // The layout runs after the visibility and the final size are set. It is called outright, so the
  // placing does not depend on whether setting the container size reached DoAfterSetSize.
  LayoutControls();
}

// Proposes the output and refills the sample rates, both of which depend on the setting file; that
// is why a change of format calls it again. The name kept in the project is used if ValidateOutFN
// accepts it, otherwise a default is formed. The work folder is passed along as excluded in both
// cases.
void TKivEncoderOptionsFrame::ReadDefaultName() {
  const TOutputTypeNames& Names = OutputTypeNames(FArgs.OutputType);
  String Name = FArgs.Project && Names.ProjectKey[0] ? FArgs.Project->ReadString(u"Main", Names.ProjectKey, u"")
                                                     : String();
  const String Excluded = FArgs.WorkPath.empty() ? String() : ExtractFilePath(FArgs.WorkPath, true);
  if (Name.empty() || !ValidateOutFN(FSettingFile.Get(), Excluded, Name)) {
    const bool Trim = FArgs.OutputType == vot_Trim;
    // In trim mode SourceFolder holds the path of the video file, so its folder is cut out; in the
    // other modes it is a folder already and just gets its delimiter.
    const String Folder = Trim ? ExtractFilePath(FArgs.SourceFolder, true) : AddPathDelimiter(FArgs.SourceFolder);
    Name = GetDefaultOutFN(Folder, Trim ? FArgs.ProjectFile : FDefaultBase, Excluded, FSettingFile.Get(), Trim);
  }
  // The converter proposes a name nothing has yet, by the rule its
  // window-less road follows, rather than one it then asks to replace.
  if (FArgs.Hosted && FArgs.SingleFile && !Name.empty()) Name = FreeSingleOutputName(Name, FArgs.HeldOutputs);
  // For several outputs the edit shows a folder, so the file part of the proposed name is dropped.
  EditOutput->SetText(FArgs.SingleFile ? Name : ExtractFilePath(Name, true));
  TStringList* Rates = Items(ComboSampleRate);
  Rates->Clear();
  for (const String& R : EncoderMainList(FSettingFile.Get(), u"SampleRate")) Rates->Add(R);
  // AV1 takes its file's rate; H.264 the remembered one.
  const String Default = FSettingFile ? FSettingFile->ReadString(u"Defaults", u"SampleRate", u"") : String();
  const String Section = Names.Section;
  ComboSampleRate->GetCaption()->SetText(IsAV1() || !FArgs.Settings || Section.empty()
                                             ? Default
                                             : FArgs.Settings->ReadString(Section, u"SampleRate", Default));
}

// Fills the lists first and selects afterwards: the stored choices are read with the lists'
// lengths, and SetItemIndex can do nothing with an empty list. It runs within Init, where FEcho is
// raised; otherwise selecting a quality would write over the stored custom values.
void TKivEncoderOptionsFrame::ReadDefaults() {
  ReadDefaultName();
  const bool AV1 = IsAV1();
  FillSizeItems();
  const TDynStringArray Rates = FrameRateItems(FSettingFile.Get(), FArgs.Hosted, u"Auto");
  for (TFrameButton* B : {ComboFPS, ComboFPSCust}) {
    Items(B)->Clear();
    for (const String& R : Rates) Items(B)->Add(R);
  }
  Items(ComboAudRate)->Clear();
  for (const String& R : EncoderMainList(FSettingFile.Get(), u"AudRate")) Items(ComboAudRate)->Add(R);

  const TEncoderStoredChoices S =
      ReadEncoderChoices(FArgs.Settings, FSettingFile.Get(), FArgs.OutputType, AV1, Items(ComboSize)->GetCount(),
                         int32_t(Rates.size()), int32_t(Rates.size()), FArgs.Hosted);
  EditPreviewLen->SetText(S.PreviewLen);
  SetItemIndex(ComboSize, S.PresetIndex);
  SetItemIndex(ComboQuality, S.QualityIdx);
  SetItemIndex(ComboFPS, S.FPSIdx);
  SetItemIndex(ComboCodecMode, S.LowCompIdx);
  SetItemIndex(ComboMotionBlur, S.MotionBlurIdx);
  CheckMotionBlur->SetChecked(S.MotionBlur);
  // Hardware encoding starts switched off whatever was stored, although WriteSettings records its
  // state.
  CheckHW->SetChecked(false);
  FPanScan = S.PanScan;
  SetItemIndex(ComboPanScan, FPanScan ? 0 : 1);
  FSizeLock = S.SizeLock;
  ShowLockState();
  SetItemIndex(ComboFPSCust, S.FPSCustIdx);
  SetItemIndex(ComboRateMode, S.ModeIdx);
  EditQuality->SetText(S.Quality);
  EditVidRate->SetText(S.VidRate);
  CheckLossless->SetChecked(S.LossLess);
  CheckFastDec->SetChecked(S.FastDec);
  EditMBFreq->SetText(S.MotionBlurFreq);
  EditMBDecay->SetText(S.MotionBlurDecay);
  ComboAudRate->GetCaption()->SetText(S.AudRate);
  ComboSampleRate->GetCaption()->SetText(S.SampleRate);
  // This comes before the stored width and height are set, because in custom mode it copies the
  // selected size into the two edits. In the other order the copy would replace what the user had
  // stored.
  ShowCustLinkChange(S.ShowCustom);
  EditWidth->SetText(S.Width);
  EditHeight->SetText(S.Height);
  int32_t W = 0, H = 0;
  // The ratio is taken from the stored size, so 1280 by 720 gives about 1.778. If a text is not a
  // number or the height is not positive, the ratio from the copied size, if there is one, stays.
  if (FSizeLock && IntText(S.Width, W) && IntText(S.Height, H) && H > 0) FRatio = double(W) / H;
  if (FArgs.OutputType == vot_Trim) {
    // The source's frame rate is passed on later as the trim rate, as a numerator and a
    // denominator. The size is then set to automatic, because the size combo is not offered as a
    // free choice for a trimmed video's own resolution.
    const TVideoParams P = ProbeVideoFile ? ProbeVideoFile(FArgs.SourceFolder) : GetVideoFileParams(FArgs.SourceFolder);
    FTrimNum = P.FPSNum;
    FTrimDen = P.FPSDen;
    SetItemIndex(ComboSize, 0);
  }
}

// Collects the state of the controls and hands it on for storing. Finish calls it after Cancel as
// well as after OK, so a cancelled dialog also leaves its choices behind for the next time.
void TKivEncoderOptionsFrame::WriteSettings() {
  TEncoderStoredChoices S;
  S.SizeLock = FSizeLock;
  S.PresetIndex = ItemIndex(ComboSize);
  S.QualityIdx = ItemIndex(ComboQuality);
  S.LowCompIdx = ItemIndex(ComboCodecMode);
  S.MotionBlurIdx = ItemIndex(ComboMotionBlur);
  S.FPSIdx = ItemIndex(ComboFPS);
  S.ModeIdx = ItemIndex(ComboRateMode);
  S.FPSCustIdx = ItemIndex(ComboFPSCust);
  S.ShowCustom = FCustom;
  S.Width = EditWidth->GetText();
  S.Height = EditHeight->GetText();
  S.Quality = QualityText();
  S.VidRate = EditVidRate->GetText();
  S.AudRate = ComboAudRate->GetCaption()->GetText();
  S.SampleRate = ComboSampleRate->GetCaption()->GetText();
  S.PanScan = FPanScan;
  S.PreviewLen = EditPreviewLen->GetText();
  S.LossLess = CheckLossless->GetChecked();
  S.HWAcc = CheckHW->GetChecked();
  S.FastDec = CheckFastDec->GetChecked();
  S.MotionBlur = CheckMotionBlur->GetChecked();
  S.MotionBlurFreq = EditMBFreq->GetText();
  S.MotionBlurDecay = EditMBDecay->GetText();
  S.FormatIdx = ItemIndex(ComboFormat);
  WriteEncoderChoices(FArgs.Settings, FArgs.OutputType, IsAV1(), S);
  const TOutputTypeNames& Names = OutputTypeNames(FArgs.OutputType);
  // The output goes into the project tree in memory under the type's own key, and nothing is saved
  // to disk here. ReadDefaultName reads the same key when the dialog is next opened.
  if (FArgs.Project && Names.ProjectKey[0]) FArgs.Project->WriteString(u"Main", Names.ProjectKey, ReadOutputFile());
}

// ---- queries -------------------------------------------------------------------------

bool TKivEncoderOptionsFrame::IsAV1() {
  // AV1 is the last item of the format list, and just the HD output offers the choice. The test
  // for the combo lets this be called before the controls exist.
  if (FArgs.OutputType != vot_HD || !ComboFormat) return false;
  TStringList* L = Items(ComboFormat);
  return L && L->GetCount() > 0 && ItemIndex(ComboFormat) == L->GetCount() - 1;
}

// Fast decoding is for HD output without lossless or motion blur. A checked hardware box rules it
// out for H.264 but not for AV1. UpdateVisibility and GetChoices share this test, so what is shown
// and what is encoded agree.
bool TKivEncoderOptionsFrame::CanUseFastDecode() {
  return FArgs.OutputType == vot_HD && !(CheckHW->GetChecked() && !IsAV1()) && !CheckLossless->GetChecked() &&
         !CheckMotionBlur->GetChecked();
}

// Item 0 is the "Auto (...)" entry that FillSizeItems puts first.
bool TKivEncoderOptionsFrame::IsAutoResolution() { return ItemIndex(ComboSize) == 0; }

void TKivEncoderOptionsFrame::GetAutoResolution(int32_t& Width, int32_t& Height) {
  Width = 1920;
  Height = 1080;
  // An ordinary project is encoded at its own screen size. The converter and the trim mode follow
  // the source video instead, which the rest of the method looks up in the project's first slide.
  if (!FArgs.Hosted && FArgs.OutputType != vot_Trim) {
    if (FArgs.Project) {
      Width = FArgs.Project->ReadInteger(u"Main", u"opt_scr_width", 1920);
      Height = FArgs.Project->ReadInteger(u"Main", u"opt_scr_height", 1080);
    }
    return;
  }
  TIniSection* Slide = FArgs.Project ? FArgs.Project->FindSection(u"Slide1") : nullptr;
  TIniObject* Video = Slide ? FindFirstVideoRec(Slide) : nullptr;
  const String File = Video ? Video->GetString(u"FileName", u"") : String();
  // With no video in the first slide, or none whose size can be read, 1920 by 1080 stays in force.
  if (File.empty()) return;
  const TVideoParams P = ProbeVideoFile ? ProbeVideoFile(File) : GetVideoFileParams(File);
  if (P.Size.cx <= 0 || P.Size.cy <= 0) return;
  Width = P.Size.cx;
  Height = P.Size.cy;
  // A clip turned by 90 or 270 degrees is shown upright, so 1920 by 1080 becomes 1080 by 1920. At
  // 0 and 180 the remainder is 0 and the size stays as it is.
  if (P.Rotation % 180 == 90) std::swap(Width, Height);
}

String TKivEncoderOptionsFrame::ReadOutputFile() {
  String S = EditOutput ? EditOutput->GetText() : String();
  // A folder gets its trailing delimiter, but an empty text stays empty, so that DoOk can refuse
  // it as no folder at all.
  if (!FArgs.SingleFile && !S.empty()) S = AddPathDelimiter(S);
  return S;
}

// Takes a snapshot of the controls for GetParamStr, with texts as well as indexes, since a combo's
// caption may not be one of its items. It changes nothing, except that a preview also creates a
// temporary folder; DoOk therefore makes its trial run without preview.
TEncoderParamChoices TKivEncoderOptionsFrame::GetChoices(bool Preview) {
  TEncoderParamChoices C;
  C.OutputType = FArgs.OutputType;
  C.AV1 = IsAV1();
  C.Hosted = FArgs.Hosted;
  C.Custom = FCustom;
  C.HWAcc = CheckHW->GetChecked();
  C.PanScan = FPanScan;
  C.LossLess = CheckLossless->GetChecked();
  C.LossLessCaption = CheckLossless->GetCaption()->GetText();
  C.FastDec = CheckFastDec->GetChecked();
  C.FastDecPossible = CanUseFastDecode();
  C.LowCompression = ItemIndex(ComboCodecMode) == 1;
  C.SizeIndex = ItemIndex(ComboSize);
  C.SizeText = ComboSize->GetCaption()->GetText();
  GetAutoResolution(C.AutoWidth, C.AutoHeight);
  C.QualityIndex = ItemIndex(ComboQuality);
  C.QualityText = ComboQuality->GetCaption()->GetText();
  C.FPSIndex = ItemIndex(ComboFPS);
  C.FPSText = ComboFPS->GetCaption()->GetText();
  if (FArgs.Hosted) {
    // Hosted, the width and height are the automatic resolution's.
    C.WidthText = IntToStr(C.AutoWidth);
    C.HeightText = IntToStr(C.AutoHeight);
  } else {
    C.WidthText = EditWidth->GetText();
    C.HeightText = EditHeight->GetText();
  }
  C.CustomFPSText = ComboFPSCust->GetCaption()->GetText();
  // In custom mode the custom frame rate is the one in force.
  if (FCustom) C.FPSIndex = ItemIndex(ComboFPSCust);
  // The bit rate is the last of the two modes. A caption that matches neither gives -1 and counts
  // as quality.
  C.RateModeBitrate = ItemIndex(ComboRateMode) == Items(ComboRateMode)->GetCount() - 1;
  C.RateModeText = ComboRateMode->GetCaption()->GetText();
  C.VidRateText = EditVidRate->GetText();
  C.QualityEditText = QualityText();
  C.AudRateText = ComboAudRate->GetCaption()->GetText();
  C.SampleRateText = ComboSampleRate->GetCaption()->GetText();
  C.TrimNum = FTrimNum;
  C.TrimDen = FTrimDen;
  C.ProjectFile = FArgs.ProjectFile;
  C.OutputFile = ReadOutputFile();
  C.Preview = Preview;
  if (Preview) {
    C.PreviewLenText = EditPreviewLen->GetText();
    C.PreviewFolder = AllocTempDir(true, false);
  }
  return C;
}

// Returns the parameter string, and on the way writes the motion blur into the project and saves
// it. The save comes first because the encoder reads the project from its file; if it fails, that
// is logged and the string is still returned. DoOk calls GetParamStr directly for its trial, so a
// refused choice does not alter the project.
String TKivEncoderOptionsFrame::GetParamString(bool Preview) {
  const TEncoderParamChoices C = GetChoices(Preview);
  // Motion blur reaches the project the encoder reads.
  if (FArgs.Project) {
    int32_t Frames = 0, Fade = 0;
    MotionBlurValues(C, FSettingFile.Get(), FArgs.MotionBlurAllowed && !FArgs.Hosted, ItemIndex(ComboMotionBlur),
                     CheckMotionBlur->GetChecked(), EditMBFreq->GetText(), EditMBDecay->GetText(), Frames, Fade);
    FArgs.Project->WriteInteger(u"Main", u"opt_motion_blur_frames", Frames);
    FArgs.Project->WriteInteger(u"Main", u"opt_motion_blur_fade", Fade);
    if (!FArgs.ProjectFile.empty() && !FArgs.Project->SaveToFile(FArgs.ProjectFile) && Log)
      Log->Str(u"the project could not be written: " + FArgs.ProjectFile);
  }
  return GetParamStr(C, FSettingFile.Get());
}

// ---- visibility ------------------------------------------------------------------------

void TKivEncoderOptionsFrame::ShowCustLinkChange(bool Show) {
  FCustom = Show;
  LinkCustom->SetText(Show ? VO(u"HideCustom", u"Hide custom settings") : VO(u"ShowCustom", u"Custom settings"));
  if (Show && !FArgs.Hosted) CopySizeToEdits();
  UpdateVisibility();
}

// Puts the selected size into the width and height edits. The automatic size comes from the
// project or video, any other from the combo's text, split at the "x". With the lock on, the ratio
// is renewed too, or the next edit would still follow the former size.
void TKivEncoderOptionsFrame::CopySizeToEdits() {
  int32_t W = 1920, H = 1080;
  if (IsAutoResolution()) {
    GetAutoResolution(W, H);
  } else {
    String WT, HT;
    DivStringByX(ComboSize->GetCaption()->GetText(), WT, HT);
    Strings2Wh(WT, HT, W, H);
  }
  SetEditQuiet(EditWidth, IntToStr(W));
  SetEditQuiet(EditHeight, IntToStr(H));
  if (FSizeLock && H > 0) FRatio = double(W) / H;
}

void TKivEncoderOptionsFrame::SetEditQuiet(TFrameEdit* Edit, const String& Text) {
  // FEcho is a counter and not a flag, so calls can nest: inside Init it goes from 1 to 2 and back
  // to 1, and changes stay muted. Without it, setting the height from the width would raise a
  // change that sets the width again.
  ++FEcho;
  Edit->SetText(Text);
  --FEcho;
}

// Works out afresh what is shown from the output type, the host, FCustom and the selected items.
// It keeps no state of its own, so it can be called after any change that matters. A control that
// depends on a new condition needs its line here, and the event that alters the condition must
// lead here.
void TKivEncoderOptionsFrame::UpdateVisibility() {
  const TVideoOutputType T = FArgs.OutputType;
  const bool Hosted = FArgs.Hosted;
  const bool Custom = FCustom;
  const bool Trim = T == vot_Trim;
  const bool Normal = ItemIndex(ComboCodecMode) != 1;
  const bool AV1 = IsAV1();
  // A label, a unit and an information icon follow their control, so one call covers the whole
  // row. A control that was not made is skipped.
  auto Show = [&](TFrameControl* C, bool V) {
    if (!C) return;
    C->SetVisible(V);
    if (auto It = Captions.find(C); It != Captions.end()) It->second->SetVisible(V);
    if (auto It = Units.find(C); It != Units.end()) It->second->SetVisible(V);
    if (auto It = Infos.find(C); It != Infos.end()) It->second->SetVisible(V);
  };
  Show(BtnTrim, Trim);
  Show(TrimInfo, Trim);
  Show(BtnPreview, !Trim && !Hosted);
  Show(EditPreviewLen, !Trim && !Hosted);
  Show(ComboSize, !Custom && !Hosted);
  Show(ComboQuality, !Custom);
  Show(ComboFPS, !Custom && !Trim);
  Show(ComboPanScan, !Hosted);
  Show(ComboCodecMode, false);
  Show(ComboMotionBlur, !Custom && !Trim && FArgs.MotionBlurAllowed && !Hosted);
  Show(ComboFormat, T == vot_HD);
  Show(EditWidth, Custom && !Hosted);
  Show(EditHeight, Custom && !Hosted);
  Show(BtnLock, Custom && !Hosted);
  Show(ComboFPSCust, Custom && !Trim);
  const bool Mode = Custom && Normal;
  Show(ComboRateMode, Mode);
  // Quality and bit rate share one place in the layout, so these two conditions must exclude each
  // other.
  const bool Bitrate = ItemIndex(ComboRateMode) == 1;
  Show(EditQuality, Mode && !Bitrate);
  Show(EditVidRate, Mode && Bitrate);
  Show(CheckLossless, Mode && T == vot_HD && !AV1);
  const bool MotionBox = Custom && !Trim && FArgs.MotionBlurAllowed && !Hosted;
  Show(CheckMotionBlur, MotionBox);
  Show(EditMBFreq, MotionBox && CheckMotionBlur->GetChecked());
  Show(EditMBDecay, MotionBox && CheckMotionBlur->GetChecked());
  // Offered only where a hardware encoder is set up; this platform has none.
  Show(CheckHW, FFormatChanged && !AV1 && HardwareEncoderConfigured(FSettingFile.Get()));
  Show(CheckFastDec, Custom && CanUseFastDecode());
  Show(ComboAudRate, Custom);
  Show(ComboSampleRate, Custom);
  Show(GroupVideo, Custom);
  Show(GroupAudio, Custom);
  // Lossless leaves no rate to choose.
  const bool Rates = !CheckLossless->GetChecked();
  for (TFrameControl* C : {static_cast<TFrameControl*>(EditQuality), static_cast<TFrameControl*>(EditVidRate),
                           static_cast<TFrameControl*>(ComboRateMode)}) {
    C->SetEnabled(Rates);
    if (auto It = Captions.find(C); It != Captions.end()) It->second->SetEnabled(Rates);
  }
}

// ---- layout ----------------------------------------------------------------------------

void TKivEncoderOptionsFrame::DoAfterSetSize() {
  TFrameDialogForm::DoAfterSetSize();
  LayoutControls();
}

void TKivEncoderOptionsFrame::LayoutControls() {
  // A size change can arrive while the form is being built, before there are controls to place.
  // Init calls this again once they exist.
  if (!EditOutput) return;
  const int32_t Shift = FArgs.OutputType == vot_Trim ? TrimShift : 0;
  // Positions are design units, scaled on both edges rather than on the size, so controls that
  // meet in the design also meet after rounding.
  auto R = [&](TFrameControl* C, int32_t X, int32_t Y, int32_t W, int32_t H) {
    if (C) C->SetBoundsRect({IScaleX(X), IScaleY(Y), IScaleX(X + W), IScaleY(Y + H)});
  };
  // A labelled control: its caption left of it.
  auto L = [&](TFrameControl* C, int32_t X, int32_t Y, int32_t CapW, int32_t W, int32_t H) {
    if (auto It = Captions.find(C); It != Captions.end()) R(It->second, X, Y + 3, CapW - 4, 20);
    R(C, X + CapW, Y, W, H);
    if (auto It = Units.find(C); It != Units.end()) R(It->second, X + CapW + W + 4, Y + 3, 60, 20);
  };
  const int32_t Right = DlgWidth - Margin;
  R(TextInfo1, Margin, 10, DlgWidth - 2 * Margin, 22);
  R(TextInfo2, Margin, 36, DlgWidth - 2 * Margin, 22);
  if (BtnTrim) {
    R(TrimInfo, Margin, 70, DlgWidth - 2 * Margin - 130, 22);
    R(BtnTrim, Right - 120, 66, 120, 28);
  }
  const int32_t Top = Shift;
  R(GroupPreset, Margin, Top + GroupPresetY - 10, 200, 20);
  // Simple mode: two columns of choices.
  L(ComboSize, Margin, Top + 88, 110, ComboW, ComboH);
  L(ComboFormat, 310, Top + 88, 108, ComboW, ComboH);
  L(ComboQuality, Margin, Top + 120, 110, ComboW, ComboH);
  L(ComboFPS, 310, Top + 120, 108, ComboW, ComboH);
  L(ComboPanScan, Margin, Top + 152, 110, ComboW, ComboH);
  L(ComboMotionBlur, 310, Top + 152, 108, ComboW, ComboH);
  R(ComboCodecMode, 310, Top + 184, ComboW, ComboH);
  R(LinkCustom, Margin, Top + 188, 250, 20);
  R(CheckHW, 310, Top + 188, 230, 22);
  // Custom mode.
  R(GroupVideo, Margin, Top + GroupVideoY - 10, 200, 20);
  L(EditWidth, Margin, Top + 230, 60, 80, SmallComboH);
  L(EditHeight, 170, Top + 230, 60, 80, SmallComboH);
  // The lock fits between the two sizes: the width edit ends at 152 and the height's label starts
  // at 170.
  R(BtnLock, 155, Top + 236, LockSize, LockSize);
  // A picture that did not decode leaves no image to measure. Otherwise the scale is the button's
  // width over the picture's, so a 20 pixel wide picture on a 10 pixel button gets 0.5.
  if (LockPicture && LockPicture->Image) {
    LockPicture->SetBoundsRect({0, 0, BtnLock->Width, BtnLock->Height});
    LockPicture->ScaleImage(float(BtnLock->Width) / float(LockPicture->Image->Width()), 0.5f, 0.5f);
  }
  L(ComboFPSCust, 330, Top + 230, 60, SmallComboW, SmallComboH);
  L(ComboRateMode, Margin, Top + 262, 60, RateModeComboW, SmallComboH);
  L(EditQuality, 170, Top + 262, 60, 80, SmallComboH);
  // Same place as the quality edit, as just one of them is shown. The edit ends at 310 and its
  // unit runs from 314 to 374, which leaves the lossless box at 380 free.
  L(EditVidRate, 170, Top + 262, 60, 80, SmallComboH);
  // Right of the bit rate's unit.
  R(CheckLossless, 380, Top + 264, 200, 22);
  R(CheckMotionBlur, Margin, Top + 294, 150, 22);
  L(EditMBFreq, 170, Top + 294, 60, 80, SmallComboH);
  L(EditMBDecay, 330, Top + 294, 60, 80, SmallComboH);
  R(CheckFastDec, Margin, Top + 322, 250, 22);
  R(GroupAudio, Margin, Top + GroupAudioY - 10, 200, 20);
  L(ComboAudRate, Margin, Top + 365, 60, SmallComboW, SmallComboH);
  L(ComboSampleRate, 170, Top + 365, 90, SmallComboW, SmallComboH);
  // The output.
  R(GroupOutput, Margin, Top + GroupOutputY - 10, 200, 20);
  // The edit runs from 12 to 557 and the button from 563 to 588, so 6 stay free between them.
  R(EditOutput, Margin, Top + 432, DlgWidth - 2 * Margin - BrowseSize - 6, 25);
  R(BtnBrowse, Right - BrowseSize, Top + 432, BrowseSize, BrowseSize);
  // An information icon right of its box, centred on it.
  for (const auto& [Box, Icon] : Infos) {
    // The bounds are read after the boxes have been placed, and they are in pixels already, so
    // just the gap of 4 is scaled. An icon 16 high beside a box 22 high starts 3 below the box's
    // top.
    const TRect B = Box->GetBounds();
    Icon->SetOrigin(B.Right + IScaleX(4), B.Top + (B.Bottom - B.Top - Icon->Height) / 2);
  }
  // Preview at the left of the button row, centred in it.
  if (Buttons && BtnPreview) {
    // These places count from the button row, not from the container. A row 40 high at normal
    // scale puts the button at 7; in a row lower than the button it starts at 0 and not above the
    // edge.
    const int32_t RowY = std::max(0, (Buttons->Height - IScaleY(26)) / 2);
    BtnPreview->SetBoundsRect({IScaleX(Margin), RowY, IScaleX(Margin + 90), RowY + IScaleY(26)});
    EditPreviewLen->SetBoundsRect({IScaleX(Margin + 96), RowY + IScaleY(1), IScaleX(Margin + 146), RowY + IScaleY(24)});
    if (auto It = Units.find(EditPreviewLen); It != Units.end())
      It->second->SetBoundsRect({IScaleX(Margin + 150), RowY + IScaleY(4), IScaleX(Margin + 230), RowY + IScaleY(22)});
  }
}

// ---- reactions -------------------------------------------------------------------------

void TKivEncoderOptionsFrame::OnFormatChange() {
  // From now on the hardware box may appear, if the setting file names such an encoder. The new
  // file must be loaded before the name is read, because the extension and the sample rates come
  // from it. The other lists and choices stay as they were.
  FFormatChanged = true;
  LoadSettingFile();
  ReadDefaultName();
  UpdateVisibility();
}

// The dialog's reactions to its controls. Events that arrive before the controls exist or after
// Finish go straight to the base class, since the trees may be gone by then. A change counts just
// while FEcho is 0, so a control the code sets does not set others in turn.
void TKivEncoderOptionsFrame::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (FDisposed || !EditOutput) {
    TFrameDialogForm::EventProc(Sender, EventID, Data);
    return;
  }
  if (EventID == CTRL_EVENT_CLICK) {
    if (Sender == BtnOk) {
      // The checks decide whether OK closes.
      if (DoOk() && FormServices) FormServices->CloseForm(true);
      // The press is not passed on to the base class, so the result of DoOk alone decides whether
      // the form closes.
      return;
    }
    if (Sender == LinkCustom) {
      ShowCustLinkChange(!FCustom);
    } else if (Sender == BtnLock) {
      FSizeLock = !FSizeLock;
      ShowLockState();
      // The ratio to keep is the one on screen at the time of the press: 1280 and 720 give about
      // 1.778. A width that is no number counts as 1920, and a height that is none or 0 counts as
      // 1080, which also avoids a division by zero.
      int32_t W = 1920, H = 1080;
      if (!IntText(EditWidth->GetText(), W)) W = 1920;
      if (!IntText(EditHeight->GetText(), H) || H == 0) H = 1080;
      FRatio = double(W) / H;
    } else if (Sender == BtnBrowse) {
      DoBrowse();
    } else if (Sender == BtnPreview) {
      DoPreview();
    } else if (Sender == BtnTrim) {
      TrimVideo();
    }
  } else if (EventID == CTRL_EVENT_FOCUS && Sender == EditQuality && !EditQuality->Focused) {
    // A typed quality outside the slider's range is brought into it.
    const String Kept = QualityText();
    if (Kept != EditQuality->GetText()) SetEditQuiet(EditQuality, Kept);
  } else if (EventID == CTRL_EVENT_CHANGE && FEcho == 0) {
    if (Sender == ComboCodecMode || Sender == ComboRateMode || Sender == CheckMotionBlur || Sender == CheckHW) {
      UpdateVisibility();
    } else if (Sender == ComboQuality) {
      // A simple quality level also sets the custom quality and the audio rate, so the custom
      // settings open with matching values. What was typed there before is replaced.
      const int32_t I = ItemIndex(ComboQuality);
      SetEditQuiet(EditQuality, IntToStr(Index2Quality(FSettingFile.Get(), I)));
      ComboAudRate->GetCaption()->SetText(IntToStr(Index2AudRate(FSettingFile.Get(), I)));
    } else if (Sender == ComboFPS) {
      // The simple and the custom frame rate mirror each other. Without the raised counter each
      // change would set the other combo again.
      ++FEcho;
      ComboFPSCust->GetCaption()->SetText(ComboFPS->GetCaption()->GetText());
      --FEcho;
    } else if (Sender == ComboFPSCust) {
      if (!FLoading) {
        ++FEcho;
        ComboFPS->GetCaption()->SetText(ComboFPSCust->GetCaption()->GetText());
        --FEcho;
      }
    } else if (Sender == ComboMotionBlur) {
      const int32_t I = ItemIndex(ComboMotionBlur);
      SetEditQuiet(EditMBFreq, IntToStr(Index2MotionBlurFreq(FSettingFile.Get(), I)));
      SetEditQuiet(EditMBDecay, IntToStr(Index2MotionBlurDecay(FSettingFile.Get(), I)));
      // Item 0 means no blur, so the box is checked from item 1 on. This change is not muted, but
      // all it causes is another run of UpdateVisibility.
      CheckMotionBlur->SetChecked(I >= 1);
      UpdateVisibility();
    } else if (Sender == ComboFormat) {
      OnFormatChange();
    } else if (Sender == ComboPanScan) {
      FPanScan = ItemIndex(ComboPanScan) == 0;
    } else if (Sender == CheckLossless) {
      UpdateVisibility();
    } else if (Sender == EditWidth || Sender == EditHeight) {
      int32_t V = 0;
      // With the lock on, the other side follows, rounded to the nearest whole number. At 16:9 a
      // width of 1366 gives 768 and a height of 1000 gives 1778. A text that is not a number, or a
      // ratio not yet known, leaves the other side alone.
      if (FSizeLock && FRatio > 0 && IntText(static_cast<TFrameEdit*>(Sender)->GetText(), V)) {
        if (Sender == EditWidth)
          SetEditQuiet(EditHeight, IntToStr(int32_t(std::lround(V / FRatio))));
        else
          SetEditQuiet(EditWidth, IntToStr(int32_t(std::lround(V * FRatio))));
      }
    }
  }
  TFrameDialogForm::EventProc(Sender, EventID, Data);
}

int32_t TKivEncoderOptionsFrame::Ask(const String& Text, const String& Caption, int32_t IconType,
                                     const std::vector<String>& Buttons) {
  // The last button stands for closing the box: index 1 for Yes and Cancel, index 0 when there is
  // just OK. DoOk goes on after a question just when the answer is 0, so the confirming button has
  // to come first.
  const int32_t Cancel = int32_t(Buttons.size()) - 1;
  return ShowFrameMessageBox(FormServices, Text, Caption, Buttons, 0, GetDlgIcon(TDlgIconType(IconType)), Cancel);
}

// Checks the output and the choices and, outside the converter, starts the encoder. Returning
// false keeps the dialog open with its settings untouched. The questions about replacing come
// first, while the list still holds all existing outputs; the check for files in use then narrows
// that same list.
bool TKivEncoderOptionsFrame::DoOk() {
  const String Output = ReadOutputFile();
  const String Caption = FArgs.Caption;
  const String Yes = Lang(u"CommonDialogs", u"Yes", u"Yes");
  const String BtnCancelText = Common(u"BtnCancel", u"Cancel");
  const String BtnOkText = Common(u"BtnOK", u"OK");
  // The outputs the conversion writes that exist; an HTML5 job's pages
  // count with their videos.
  TRef<TStringList> Existing = MakeRef<TStringList>();
  const String Ext = FSettingFile ? FSettingFile->ReadString(u"main", u"Ext", u"mp4") : String(u"mp4");
  ExistingOutputs(Output, Ext, FArgs.SingleFile, FArgs.Sources, Existing.Get(), FArgs.OutputType == vot_Html);
  // 1. An existing file of that name (or its page).
  if (FArgs.SingleFile && Existing->GetCount() > 0) {
    String Names;
    for (int32_t I = 0; I < Existing->GetCount(); ++I) Names += u"\"" + Existing->GetString(I) + u"\"\r";
    const String Text = Names + VO(u"ConfirmReplace", u"The file exists already. Do you want to replace it?");
    if (Ask(Text, Caption, dit_Question, {Yes, BtnCancelText}) != 0) return false;
  }
  // 2. The outputs the conversion writes that exist.
  if (!FArgs.SingleFile && Existing->GetCount() > 0) {
    const String Text = Lang(SecMessages, u"OutputFileExists", u"These files exist already and will be replaced:") +
                        u"\r\r" + OutputNamesText(Existing.Get());
    if (Ask(Text, Caption, dit_Question, {Yes, BtnCancelText}) != 0) return false;
  }
  // 3. The folder must take new files.
  const String Folder = FArgs.SingleFile ? ExtractFilePath(Output, true) : Output;
  // An empty output ends here as well, with the same message as a folder that refuses files.
  if (Folder.empty() || !FolderTakesFiles(Folder)) {
    Ask(Lang(SecMessages, u"OutputFolder_AccessError", u"The output folder cannot be written to."), Caption,
        dit_Error, {BtnOkText});
    return false;
  }
  // 4. Existing outputs in use.
  KeepFilesInUse(Existing.Get());
  if (Existing->GetCount() > 0) {
    const String Text = Lang(SecMessages, u"CantCreatePreview1a", u"These files are in use:") + u"\r" +
                        OutputNamesText(Existing.Get()) + u"\r\r" +
                        Lang(SecMessages, u"CantCreatePreview1b", u"Close the programs that use them") + u"\r" +
                        Lang(SecMessages, u"CantCreatePreview1c", u"or choose another output.");
    Ask(Text, Lang(SecMessages, u"Caption_Error", u"Error"), dit_Error, {BtnOkText});
    return false;
  }
  // The string must name a video encoder: a choice that has none is told
  // here, and the dialog stays.
  try {
    (void)GetParamStr(GetChoices(false), FSettingFile.Get());
  } catch (const EEncoderParamError& E) {
    Ask(E.Message(), Lang(SecMessages, u"Caption_Error", u"Error"), dit_Error, {BtnOkText});
    return false;
  }
  // 5. and 6.
  if (BtnOk) BtnOk->SetEnabled(false);
  // The converter runs the job itself and takes the string from CreateEncoderOptions; otherwise
  // the encoder is started from here.
  if (!FArgs.Hosted) {
    if (Log) {
      Log->Str(u"qxFileUtils.ProgramFile: " + ProgramFile);
      Log->Str(u"qxFileUtils.ProgramFile EXISTS: " + String(FileExists(ProgramFile) ? u"1" : u"0"));
    }
    StartEncoder(false);
  }
  // The encoder still needs the project file after the dialog has gone. Without this, Finish would
  // delete a project that lies in the temporary folder.
  FKeepProject = true;
  return true;
}

// Starts the program itself again with "-encoder" and the parameter string. Both process functions
// are hooks, and without them nothing is started. A start that fails is written to the log and not
// shown to the user.
void TKivEncoderOptionsFrame::StartEncoder(bool Preview) {
  String Params;
  try {
    Params = GetParamString(Preview);
  } catch (const Exception& E) {
    // No preview folder: the dialog says why and stays.
    Ask(E.Message(), Lang(SecMessages, u"Caption_Error", u"Error"), dit_Error, {Common(u"BtnOK", u"OK")});
    return;
  }
  if (!StartProcess || !SelfExecutable) return;
  try {
    if (!StartProcess(SelfExecutable(), {u"-encoder", Params}) && Log) Log->Str(u"the encoder could not be started");
  } catch (const Exception& E) {
    if (Log) Log->Str(u"the encoder could not be started: " + E.Message());
  }
}

void TKivEncoderOptionsFrame::DoPreview() { StartEncoder(true); }

// Lets the user pick a file or a folder, depending on SingleFile, starting from the current
// output. Without the dialog hook, or when the dialog is cancelled, the edit keeps its text.
void TKivEncoderOptionsFrame::DoBrowse() {
  const String Ext = FSettingFile ? FSettingFile->ReadString(u"main", u"Ext", u"mp4") : String(u"mp4");
  if (FArgs.SingleFile) {
    if (!ALLOCSAVEDIALOG) return;
    TRef<TFrameFormSaveDialog> D = TRef<TFrameFormSaveDialog>::Adopt(ALLOCSAVEDIALOG(FormServices));
    if (!D) return;
    // The setting file's own type comes first: for "mp4" the filter begins "Video (*.mp4)|*.mp4|"
    // and the general video types follow.
    D->Filter = Lang(SecMessages, u"OpenDialogVideo", u"Video") + u" (*." + Ext + u")|*." + Ext + u"|" +
                GetDialogFilter(dff_Video);
    D->DefaultExt = Ext;
    D->FileName = ReadOutputFile();
    if (D->Execute()) EditOutput->SetText(D->FileName);
  } else {
    if (!ALLOCFOLDERDIALOG) return;
    TRef<TFrameFormFolderDialog> D = TRef<TFrameFormFolderDialog>::Adopt(ALLOCFOLDERDIALOG(FormServices));
    if (!D) return;
    D->Folder = ReadOutputFile();
    if (D->Execute()) EditOutput->SetText(AddPathDelimiter(D->Folder));
  }
}

// Lets the caller's trim function edit the first slide's video in a copy of the project loaded
// from disk. A duration of at least 1 becomes the slide's time and the copy is saved under a new
// name; anything less leaves the project file as it was.
bool TKivEncoderOptionsFrame::TrimVideo() {
  TRef<TIniFile> Project = MakeRef<TIniFile>();
  if (!Project->LoadFromFile(FArgs.ProjectFile)) return false;
  TIniSection* Slide = Project->FindSection(u"Slide1");
  TIniObject* Video = Slide ? FindFirstVideoRec(Slide) : nullptr;
  if (!Video) return false;
  if (FArgs.Trim) FArgs.Trim(FormServices, Video);
  int32_t Duration = 0;
  if (!IntText(Video->GetString(u"Duration", u"0"), Duration)) Duration = 0;
  if (Duration >= 1) {
    Project->WriteInteger(u"Times", u"opt_synchpos1", Duration);
    const String Old = FArgs.ProjectFile;
    if (!FKeepProject && ExtractFilePath(Old, true) == GetTempFolder(true, false)) FileDelete(Old);
    // "show.kiv" becomes "show_.kiv", and another trim adds a further underscore. FArgs takes the
    // new name just when the save succeeded.
    const String New = ChangeFileExt(Old, String()) + u"_.kiv";
    if (Project->SaveToFile(New)) FArgs.ProjectFile = New;
  }
  return Duration > 0;
}

// Ends the dialog's use of the caller's data; a second call does nothing. FDisposed is set first,
// so events raised meanwhile no longer reach the dialog's reactions. The choices are written
// before the pointers are cleared, and a temporary project is deleted unless OK handed it to an
// encoder.
void TKivEncoderOptionsFrame::Finish() {
  if (FDisposed || !EditOutput) return;
  FDisposed = true;
  WriteSettings();
  if (!FKeepProject && !FArgs.ProjectFile.empty() &&
      ExtractFilePath(FArgs.ProjectFile, true) == GetTempFolder(true, false))
    FileDelete(FArgs.ProjectFile);
  // The caller's trees are not the dialog's to touch any more.
  FArgs.Project = nullptr;
  FArgs.Settings = nullptr;
  FSettingFile.Reset();
}

void TKivEncoderOptionsFrame::Dispose() {
  // Does nothing if CreateEncoderOptions has finished the dialog already; it matters when the form
  // is disposed of by another road.
  Finish();
  FDisposed = true;
  TFrameDialogForm::Dispose();
}

// Shows the dialog and returns true with the parameter string after OK, or false with an empty
// string after Cancel or when no form could be made. The caller's trees need to live until this
// returns, and no longer.
bool CreateEncoderOptions(const TEncoderOptionsArgs& Args, String& ParamStr) {
  ParamStr.clear();
  TFormServices* S = AllocFrameForm(ffs_Dialog, false);
  if (!S) return false;
  // Closing just hides the form, so the controls are still there to be read after ShowModal
  // returns.
  S->CloseMode = fcm_Hide;
  TRef<TFormServices> Hold = TRef<TFormServices>::Adopt(S);
  auto* Dlg = AllocFrameEncoderOptions(S->Root, Args);
  Dlg->Init();
  if (Args.Owner)
    S->ToCenterOf(GetFormBounds(Args.Owner));
  else
    S->ToScreenCenter();
  TraceMark("options dialog made");
  const bool R = S->ShowModal(Args.Owner);
  TraceMark(R ? "options dialog OK" : "options dialog cancelled");
  // Read before Finish, which lets go of the setting file and the project that the string is made
  // from.
  if (R) ParamStr = Dlg->GetParamString(false);
  // The form itself may go only once the events under way have ended: the
  // choices are written now, while the caller's trees are there.
  Dlg->Finish();
  return R;
}
