/*
 * Lets the user design a button's look for its normal, hot and pressed states with a live preview,
 * starting from a built-in style or a saved preset. A change made in a control reaches the panel's
 * EventProc, which writes the value into the selected state's description in the generator and
 * renders the preview again. Loading a style runs the other way: the generator parses it, then the
 * option rows are rebuilt from its data. While code fills the controls, ChangeLock must be above
 * zero, or their change events would be stored as if the user had edited them. The dialog around
 * the panel owns the form, the preset lists and the bottom bar, and finds, saves and asks about
 * presets.
 */
#include "toolkit/objects/ButtonGenerationDialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/Localization.h"
#include "base/UTF8.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "ini/JSON.h"
#include "platform/formservices/FormServices.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/HyperlinkHelper.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/effects/EffectProps.h"
#include "toolkit/objects/ButtonPresetList.h"
#include "toolkit/objects/ButtonPresetManager.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/options/OptionsPropColor.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/InputBoxFrame.h"
#include "toolkit/tabs/FrameTabList.h"

const char16_t* const BUTTONWIZARD_LNG = u"ButtonWizzardDialog";

// The style the dialog starts from, so that the three states have data even when no preset list
// has an entry. The constructor replaces it with the first preset when there is one.
const char* const DEFAULT_BUTTON_STYLE =
    "{\"None\":{\"FillColor\":{\"FillType\":2,\"Color1\":\"FF0000FF\",\"Color2\":\"FF000067\",\"Color3\":\"FFA1A1FF\"},"
    "\"Border\":{\"Radius\":0.2,\"Width\":0.1,\"Color\":\"FF01BAFF\"}},"
    "\"Hot\":{\"FillColor\":{\"FillType\":2,\"Color1\":\"FF0000FF\",\"Color2\":\"FF000067\",\"Color3\":\"FFA1A1FF\"},"
    "\"Border\":{\"Radius\":0.2,\"Width\":0.1,\"Color\":\"FF01BAFF\"}},"
    "\"Pressed\":{\"FillColor\":{\"FillType\":2,\"Color1\":\"FF0000FF\",\"Color2\":\"FF000067\",\"Color3\":\"FFA1A1FF\"},"
    "\"Border\":{\"Radius\":0.2,\"Width\":0.1,\"Color\":\"FF01BAFF\"}}}";

namespace {

// Design pixels of the editor's layout.
constexpr int32_t BTNWIZ_SAMPLEPANEL = 240;  // the left column and the preview's height
constexpr int32_t BTNWIZ_DEFBTNHEIGHT = 25;  // the state tabs
constexpr int32_t BTNWIZ_TOOLPANELHEIGHT = 40;
constexpr int32_t BTNWIZ_MAXBTNWIDTH = 200;
constexpr int32_t BTNWIZ_CLIENTW = 560, BTNWIZ_CLIENTH = 280;
constexpr int32_t BTNWIZ_SLIDERDECIMALS = 2;

// The override boxes and the value controls of the lines, by flag index.
const char16_t* const BtnWizCheckIDs[4] = {u"CheckBox_Radius", u"CheckBox_BorderWidth", u"CheckBox_BorderColor",
                                            u"CheckBox_FillType"};

// A text key and the caption used when the language data has no entry for it.
struct TBtnWizFillItem {
  const char16_t* Key;
  const char16_t* Default;
};
// The order must follow TBTNFillColorType: an index into this table is cast to that type when the
// user picks a caption, and a stored fill type is used as an index to show one.
const TBtnWizFillItem BtnWizFillItems[BTNFillTypeCount] = {
    {u"BTNSettings_ColorType_Mono", u"Single color?"},
    {u"BTNSettings_ColorType_YGradient", u"Vertical gradient?"},
    {u"BTNSettings_ColorType_Y3Gradient", u"Vertiacal 3 part gradient?"},
    {u"BTNSettings_ColorType_HGradient", u"Horizontal gradient?"},
    {u"BTNSettings_ColorType_H3Gradient", u"Horizontal 3 part gradient?"},
};

// Ids are compared without regard to case.
bool BtnWizSameID(const String& A, const String& B) { return FoldCase(A) == FoldCase(B); }

// The id a change event speaks for: a colour button's helper and a
// drop-down button's caption report for their named owner.
String BtnWizSenderID(TRefObject* Sender) {
  if (auto* H = dynamic_cast<TColorDlgHelper*>(Sender)) return H->Owner ? H->Owner->GetName() : String();
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  // Looks at the control itself and then at its parent. A nameless caption inside a named button
  // therefore yields the button's name, and nothing further up can answer for it by mistake.
  for (int32_t Depth = 0; C && Depth < 2; ++Depth, C = C->Parent)
    if (!C->GetName().empty()) return C->GetName();
  return {};
}

// Trailing zeros and a bare point dropped.
String BtnWizNumber(double V, int32_t Decimals) {
  String S = FloatToStr(V, Decimals);
  // Zeros are cut only behind a decimal point, so "12.50" becomes "12.5" and "20.00" becomes "20",
  // while a plain "100" keeps its zeros.
  if (S.find(u'.') != String::npos) {
    while (!S.empty() && S.back() == u'0') S.pop_back();
    if (!S.empty() && S.back() == u'.') S.pop_back();
  }
  return S;
}

TSliderPopupHelper* BtnWizSlider(TFrameControl* C) { return C ? FindScrollHelper(C) : nullptr; }

// Yields 0 when the control is missing or has no slider attached, so a lookup that fails reads as
// zero and not as an error.
double BtnWizSliderValue(TFrameControl* C) {
  TSliderPopupHelper* H = BtnWizSlider(C);
  return H ? H->GetValue() : 0.0;
}

// Sets both halves of a slider edit: the visible text and the helper's value, which
// BtnWizSliderValue reads back. Callers hold ChangeLock, because either step may raise a change
// event.
void BtnWizSetSliderText(TFrameControl* C, double V) {
  if (auto* E = dynamic_cast<TFrameEdit*>(C)) E->SetText(BtnWizNumber(V, BTNWIZ_SLIDERDECIMALS));
  if (TSliderPopupHelper* H = BtnWizSlider(C)) H->SetValue(V);
}

TColorDlgHelper* BtnWizColorHelper(TFrameControl* C) { return C ? GetBtnColorHelper(C) : nullptr; }

}  // namespace

// Fits the largest 3:1 box into Area. For 240 x 100, 300 exceeds 240, so the width rules and the
// result is 240 x 80; for 400 x 100 the height rules and it is 300 x 100. The product is taken in
// 64 bits so that a large height can't overflow, and negative sizes end as 0.
TSize ButtonPreviewSize(const TSize& Area) {
  TSize S = Area;
  if (int64_t(S.cy) * 3 > S.cx)
    S.cy = S.cx / 3;
  else
    S.cx = S.cy * 3;
  return {std::max(S.cx, 0), std::max(S.cy, 0)};
}

// ---- The editing panel ------------------------------------------------------------------

TBtnWizardPanel::TBtnWizardPanel(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  // The generator has to exist before InitControls, which already reads the button data to build
  // the option rows.
  Generator = new TButtonGenerator;
  InitControls();
  DoAfterChangeSettings(nullptr);
}

void TBtnWizardPanel::Dispose() {
  // Unhooked first, so that the tab list, which is destroyed with the child controls, no longer
  // calls into a panel that is being torn down.
  if (StateTabs && StateTabs->Events) StateTabs->Events->RemoveAll(this);
  TRefObject::Free(std::exchange(Generator, nullptr));
  TFrameControl::Dispose();
}

// The index of the active tab is the state's number. Without tabs, without an active tab or with
// an index out of range the normal state is used, so the result can index the descriptions
// directly.
TBTNState TBtnWizardPanel::GetBtnState() {
  TFrameTab* T = StateTabs ? StateTabs->GetActiveTab() : nullptr;
  const int32_t I = T ? T->GetIndex() : 0;
  return I >= 0 && I < BTNStateCount ? TBTNState(I) : bsNone;
}

TButtonDescription TBtnWizardPanel::BtnDataEx(TBTNState State) { return Generator->BtnDataEx(State); }

// The selected state's own description, by reference: edits are written through it. BtnDataEx
// returns a copy, so changing its result stores nothing.
TButtonDescription& TBtnWizardPanel::StoredData() { return Generator->Descriptions[GetBtnState()]; }

TImage* TBtnWizardPanel::GenerateButtonBitmap(const TButtonDescription& Desc) {
  return Generator->GenerateButtonBitmap(Desc);
}

// Looks in the wizard's own section and has no fallback to the common texts, unlike the dialog's
// method of the same name.
String TBtnWizardPanel::GetLocalValue(const String& Key, const String& Default) {
  return Lang(BUTTONWIZARD_LNG, Key, Default);
}

void TBtnWizardPanel::LinkChange(TFrameControl* C) {
  if (C) C->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

void TBtnWizardPanel::InitControls() {
  LeftPanel = AllocFramePanel(AddFrame(), u"LeftPanel");
  RightPanel = AllocFramePanel(AddFrame(), u"RightPanel");
  PreviewPanel = AllocFramePanel(LeftPanel->AddFrame(), u"PreviewPanel");
  PreviewPanel->SetClip(true);
  LowerPanel = AllocFramePanel(LeftPanel->AddFrame(), u"LowerPanel");
  for (TFramePanel* P : {LeftPanel, RightPanel, PreviewPanel, LowerPanel}) {
    // The size events of these panels drive the layout: resizing LeftPanel places the preview and
    // the lower panel, and resizing the preview renders the button again.
    P->SetColor(CLA_TRANSPARENT);
    P->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  }

  PreviewImage = AllocFrameImage(PreviewPanel->AddFrame());
  PreviewCaption = new TFrameCaption(PreviewImage->AddFrame());
  PreviewCaption->SetText(u"Caption");
  if (TControlStyles* St = GetControlStyles()) {
    TFontParams F = St->DefFont;
    F.Size = 16;
    PreviewCaption->SetFont(F, 0);
  }
  PreviewCaption->SetTransparentMouse(true);

  StateTabs = new TFrameTabList(PreviewPanel->AddFrame());
  StateTabs->SetName(u"StateTabs");
  StateTabs->NoMinTabSize = true;
  // The insertion order must match the values of TBTNState, since GetBtnState casts the tab index
  // to it.
  StateTabs->InsertTab(0, GetLocalValue(u"State_None", u"None?"));
  StateTabs->InsertTab(1, GetLocalValue(u"State_Hot", u"Hot?"));
  StateTabs->InsertTab(2, GetLocalValue(u"State_Pressed", u"Pressed?"));
  StateTabs->SetActiveChild(StateTabs->GetTabs(0));
  // Hooked up after the first tab was made active, so that this activation doesn't run
  // DoAfterChangeButtonState before the option rows exist.
  StateTabs->GetEvents()->AddEx({CTRL_EVENT_AFTER_ACTIVE_CHILD, CTRL_EVENT_BEFORE_ACTIVE_CHILD, CTRL_EVENT_DESTROY},
                                this);

  OptionsList = AllocFrameOptionsList(RightPanel);
  OptionsList->SetClip(true);
  DoInitPropFormats();
  DoAllocProps(BtnData());
}

void TBtnWizardPanel::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoAlignLeftPanel();
  DoAlignRightPanel();
}

void TBtnWizardPanel::DoAlignLeftPanel() {
  if (!LeftPanel) return;
  // Half of the width, but no less than the sample width and no more than the panel itself. At
  // scale 1 a width of 560 gives 280, 400 gives 240 and 200 gives 200.
  const int32_t W = std::min(Width, std::max(IScaleX(BTNWIZ_SAMPLEPANEL), Width / 2));
  LeftPanel->SetBoundsRect({0, 0, W, Height});
}

void TBtnWizardPanel::DoAlignRightPanel() {
  if (!RightPanel || !LeftPanel) return;
  RightPanel->SetBoundsRect({LeftPanel->Width, 0, Width, Height});
  if (OptionsList) {
    OptionsList->SetBoundsRect({0, 0, RightPanel->Width, RightPanel->Height});
    // The formats are computed from the list's width, so they have to follow its new bounds and
    // come before the lines are aligned.
    DoInitPropFormats();
    OptionsList->Realign(0);
  }
}

void TBtnWizardPanel::DoAlignTopPanel() {
  if (!PreviewPanel || !LeftPanel || !LowerPanel) return;
  // The lower panel is empty: it takes what the preview leaves.
  const int32_t H = std::max(0, std::min(IScaleY(BTNWIZ_SAMPLEPANEL), LeftPanel->Height));
  PreviewPanel->SetBoundsRect({0, 0, LeftPanel->Width, H});
  if (StateTabs) StateTabs->SetBoundsRect({0, 0, PreviewPanel->Width, IScaleY(BTNWIZ_DEFBTNHEIGHT)});
  DoAfterChangeSettings(nullptr);
}

void TBtnWizardPanel::DoAlignBottomPanel() {
  if (!PreviewPanel || !LeftPanel || !LowerPanel) return;
  // The rectangle holds edges, not sizes: the panel runs from the preview's bottom to the bottom
  // of LeftPanel.
  LowerPanel->SetBoundsRect({0, PreviewPanel->Height, LeftPanel->Width, LeftPanel->Height});
}

// Recomputes the columns of the four line formats for the list's current width. Formats 1 and 3
// have a single column; formats 2 and 4 have two and three equal columns with a gap of S between
// them. The entries must match the cells the lines are given, where an empty caption fills a gap.
void TBtnWizardPanel::DoInitPropFormats() {
  if (!OptionsList) return;
  const int32_t S = IScaleX(CCTRLSPACE);
  const int32_t W = OptionsList->Width;
  TOptionsLineFormat* F1 = OptionsList->GetFormat(1);
  F1->Clear();
  F1->Add(2 * S);
  // With W = 280 and S = 4, C is (280 - 16) / 2 = 132 and the positions are 8, 140 and 144: the
  // first column, the gap and the second column, which ends at 276 and leaves S at the right.
  const int32_t C = std::max(0, (W - 4 * S) / 2);
  TOptionsLineFormat* F2 = OptionsList->GetFormat(2);
  F2->Clear();
  F2->Add(2 * S);
  F2->Add(2 * S + C);
  F2->Add(3 * S + C);
  TOptionsLineFormat* F3 = OptionsList->GetFormat(3);
  F3->Clear();
  F3->Add(2 * S);
  // With W = 280 and S = 4, D is 260 / 3 = 86 and the positions are 8, 94, 98, 184 and 188. The
  // last column ends at 274; the division's remainder adds to the right margin.
  const int32_t D = std::max(0, (W - 5 * S) / 3);
  TOptionsLineFormat* F4 = OptionsList->GetFormat(4);
  F4->Clear();
  F4->Add(2 * S);
  F4->Add(2 * S + D);
  F4->Add(3 * S + D);
  F4->Add(3 * S + 2 * D);
  F4->Add(4 * S + 2 * D);
}

String TBtnWizardPanel::FillTypeCaption(int32_t Index) {
  if (Index < 0 || Index >= BTNFillTypeCount) return {};
  return GetLocalValue(BtnWizFillItems[Index].Key, BtnWizFillItems[Index].Default);
}

TOptionsLine* TBtnWizardPanel::FindLine(const String& ID) {
  if (!OptionsList) return nullptr;
  for (int32_t I = 0; I < OptionsList->LineCount; ++I)
    if (TOptionsLine* L = OptionsList->GetLine(I); L && BtnWizSameID(L->GetName(), ID)) return L;
  return nullptr;
}

TFrameControl* TBtnWizardPanel::FindOptionCtrl(const String& ID) {
  return OptionsList ? FindCtrlByID(OptionsList, ID, true) : nullptr;
}

// Rebuilds the option rows for the selected state from Desc. The normal state gets plain captions;
// the other states get a check box per setting that tells whether the state uses a value of its
// own. It is run again after a tab change and after a style is loaded, since the kind of rows
// depends on the state.
void TBtnWizardPanel::DoAllocProps(const TButtonDescription& Desc) {
  if (!OptionsList) return;
  // Held until the rows are complete, so that filling them doesn't store values through EventProc.
  ++ChangeLock;
  OptionsList->ClearLines(0, OptionsList->LineCount - 1);
  OptionsList->LineCount = 0;
  const bool Base = GetBtnState() == bsNone;

  // The header of the fill, or its override box.
  TOptionsLine* L = OptionsList->NewLine(Base ? 1 : 3);
  if (Base) {
    L->Add(AllocPropCaption, GetLocalValue(u"BTNSettings_ColorHeader", u"Button color settings?"), u"");
  } else {
    TOptionsProp* P = L->Add(AllocPropCheckBox, GetLocalValue(u"CheckBox_FillType", u"Use self fill colors?"), u"");
    P->SetCtrlID(u"CheckBox_FillType");
    P->SetBoolValue(Desc.Enables[bdf_FillType]);
    LinkChange(P->Ctrl);
  }

  // The fill type.
  L = OptionsList->NewLine(3);
  L->SetName(u"LineID_FillType");
  String Items;
  // The entries are listed in the order of the fill types, so the stored type can be set as the
  // selected index in the line that shows it.
  for (int32_t I = 0; I < BTNFillTypeCount; ++I) Items += (I ? u"|" : u"") + FillTypeCaption(I);
  TOptionsProp* Fill = L->Add(AllocPropComboBox, Items, u"");
  Fill->SetCtrlID(u"BTNSettings_ColorFillType");
  // A fill type outside the table is shown as the first entry.
  Fill->SetIntValue(Desc.FillType < BTNFillTypeCount ? Desc.FillType : 0);
  // A choice in the list shows up as a new text in the button's caption, so the caption is what is
  // listened to. BtnWizSenderID leads from there back to the named button.
  if (auto* Combo = dynamic_cast<TComboProp*>(Fill); Combo && Combo->Button) LinkChange(Combo->Button->GetCaption());

  // Radius, border size, border colour: box or caption, a gap, the value.
  auto Setting = [&](const char16_t* LineID, int32_t Flag, const char16_t* LabelKey, const char16_t* LabelDefault) {
    TOptionsLine* Line = OptionsList->NewLine(2);
    Line->SetName(LineID);
    if (Base) {
      Line->Add(AllocPropCaption, GetLocalValue(LabelKey, LabelDefault), u"");
    } else {
      TOptionsProp* Box = Line->Add(AllocPropCheckBox, GetLocalValue(LabelKey, LabelDefault), u"");
      Box->SetCtrlID(BtnWizCheckIDs[Flag]);
      Box->SetBoolValue(Desc.Enables[Flag]);
      LinkChange(Box->Ctrl);
    }
    // The empty caption fills the gap column of format 2. It also makes the value the third cell,
    // which DoAfterChangeCheckBoxProp relies on when it asks for control 2.
    Line->Add(AllocPropCaption, u"", u"");
    return Line;
  };
  auto Slider = [&](TOptionsLine* Line, const char16_t* ID, double Value, bool CheckInput) {
    TOptionsProp* P = Line->Add(AllocPropSliderEdit, u"", u"");
    P->SetCtrlID(ID);
    if (TSliderPopupHelper* H = BtnWizSlider(P->Ctrl)) {
      H->Min = 0;
      H->Max = 100;
      H->SetDecimal(BTNWIZ_SLIDERDECIMALS);
      H->CheckInput = CheckInput;
    }
    // Descriptions hold fractions and the sliders show percent: a stored 0.2 is passed in as 20
    // and shown as "20", and EventProc multiplies by 0.01 on the way back.
    BtnWizSetSliderText(P->Ctrl, Value);
    LinkChange(P->Ctrl);
  };
  L = Setting(u"LineID_Radius", bdf_Radius, u"BTNSettings_BorderRadius", u"Border radius?");
  Slider(L, u"BTNSettings_BorderRadius", Desc.Radius * 100, true);
  L = Setting(u"LineID_BorderWidth", bdf_BorderWidth, u"BTNSettings_BorderSize", u"Border size?");
  Slider(L, u"BTNSettings_BorderSize", Desc.BorderWidth * 100, false);
  L = Setting(u"LineID_BorderColor", bdf_BorderColor, u"BTNSettings_ColorBorder", u"Border color?");
  TOptionsProp* Border = L->Add(AllocPropColorDlg, u"Color_HEX,usealpha", u"");
  Border->SetCtrlID(u"BTNSettings_ColorBorder");
  if (TColorDlgHelper* H = BtnWizColorHelper(Border->Ctrl)) {
    H->ShowAlpha = true;
    H->TraceColor = true;
    H->SetColorProp(Desc.BorderColor);
    LinkChange(H);
  }

  // The enabled state follows the flags at once.
  if (!Base)
    for (int32_t I = 0; I < 4; ++I)
      DoAfterChangeCheckBoxProp(I, dynamic_cast<TFrameCheckBox*>(FindOptionCtrl(BtnWizCheckIDs[I])));
  // The lock is still held, so the type is shown here and not stored. The line goes right after
  // the fill type's line, which must already exist.
  DoAllocColorLineProp(Desc.FillType);
  if (!Base) {
    // The fill lines follow their box once the colour line exists.
    auto* Box = dynamic_cast<TFrameCheckBox*>(FindOptionCtrl(u"CheckBox_FillType"));
    const bool On = Box && Box->GetChecked();
    if (TOptionsLine* F = FindLine(u"LineID_FillType")) F->SetEnabled(On);
    if (TOptionsLine* F = FindLine(u"LineID_FillColor")) F->SetEnabled(On);
  }
  --ChangeLock;
  DoInitPropFormats();
  OptionsList->Realign(0);
}

// Replaces the line of colour buttons with the ones the fill type needs. With the lock free the
// call comes from the user's choice and FillType is stored first; with the lock held the type in
// the data stays and the line is merely built anew.
void TBtnWizardPanel::DoAllocColorLineProp(TBTNFillColorType FillType) {
  if (!OptionsList) return;
  if (ChangeLock == 0) StoredData().FillType = FillType;
  // Read after the store above, because the buttons below follow the type and the colours in this
  // copy.
  const TButtonDescription Desc = BtnData();
  int32_t At = -1;
  bool Enabled = true;
  if (TOptionsLine* Old = FindLine(u"LineID_FillColor")) {
    // The new line takes over the old one's place and enabled state, so a rebuild neither moves
    // the row nor unlocks it while its override box is off.
    At = Old->Index;
    Enabled = Old->GetEnabled();
    OptionsList->ClearLines(At, At);
  } else if (TOptionsLine* F = FindLine(u"LineID_FillType")) {
    At = F->Index + 1;
  } else {
    At = OptionsList->LineCount;
  }
  std::vector<std::pair<const char16_t*, TFColorA>> Buttons;
  switch (Desc.FillType) {
    case fctSingle: Buttons = {{u"BTNSettings_Color1", Desc.Color1}}; break;
    case fctYGradient:
    case fctHGradient: Buttons = {{u"BTNSettings_Color1", Desc.Color1}, {u"BTNSettings_Color2", Desc.Color2}}; break;
    case fctY3Gradient:
    case fctH3Gradient:
      // The third colour stands in the middle, so the buttons run Color1, Color3, Color2.
      Buttons = {{u"BTNSettings_Color1", Desc.Color1},
                 {u"BTNSettings_Color3", Desc.Color3},
                 {u"BTNSettings_Color2", Desc.Color2}};
      break;
  }
  if (!Buttons.empty()) {
    // Three buttons with two gaps need the five positions of format 4. Two buttons with a gap fit
    // the three of format 2, and a single button takes its first column.
    TOptionsLine* L = OptionsList->InsertNewLine(At, Buttons.size() == 3 ? 4 : 2);
    L->SetName(u"LineID_FillColor");
    ++ChangeLock;
    for (size_t I = 0; I < Buttons.size(); ++I) {
      if (I > 0) L->Add(AllocPropCaption, u"", u"");
      TOptionsProp* P = L->Add(AllocPropColorDlg, u"Color_HEX,usealpha", u"");
      P->SetCtrlID(Buttons[I].first);
      if (TColorDlgHelper* H = BtnWizColorHelper(P->Ctrl)) {
        H->ShowAlpha = true;
        H->TraceColor = true;
        H->SetColorProp(Buttons[I].second);
        LinkChange(H);
      }
    }
    --ChangeLock;
    L->SetEnabled(Enabled);
  }
  DoInitPropFormats();
  OptionsList->Realign(0);
}

// Finds the chosen type by comparing the button's text with the localized captions, so the
// captions of the types have to differ: of two equal ones the first would win. An unknown text
// counts as type 0.
void TBtnWizardPanel::DoAfterChangeColorType() {
  auto* B = dynamic_cast<TFrameButton*>(FindOptionCtrl(u"BTNSettings_ColorFillType"));
  const String Caption = B ? B->GetCaption()->GetText() : String();
  int32_t T = 0;
  for (int32_t I = 0; I < BTNFillTypeCount; ++I)
    if (FillTypeCaption(I) == Caption) {
      T = I;
      break;
    }
  DoAllocColorLineProp(TBTNFillColorType(T));
}

// Puts the value that now applies back into the row's control. The flag has to be stored before
// the call, as the data is read afresh here. Fill type and colours are handled by the caller.
void TBtnWizardPanel::ShowEffectiveValue(int32_t Index) {
  const TButtonDescription D = BtnData();
  if (Index == bdf_Radius) BtnWizSetSliderText(FindOptionCtrl(u"BTNSettings_BorderRadius"), D.Radius * 100);
  if (Index == bdf_BorderWidth) BtnWizSetSliderText(FindOptionCtrl(u"BTNSettings_BorderSize"), D.BorderWidth * 100);
  if (Index == bdf_BorderColor)
    if (TColorDlgHelper* H = BtnWizColorHelper(FindOptionCtrl(u"BTNSettings_ColorBorder"))) H->SetColorProp(D.BorderColor);
}

// Index 0 to 2 are radius, border width and border colour, whose value sits in the same line as
// the box; index 3 is the fill, which spans the two lines below. Stores the flag, enables or
// disables the value and shows the one in effect. DoAllocProps also uses it to bring fresh rows in
// step with their flags.
void TBtnWizardPanel::DoAfterChangeCheckBoxProp(int32_t Index, TFrameCheckBox* CheckBox) {
  if (!CheckBox || Index < 0 || Index > 3) return;
  const bool On = CheckBox->GetChecked();
  StoredData().Enables[Index] = On;
  TOptionsLine* Line = nullptr;
  for (TFrameControl* C = CheckBox; C && !Line; C = C->Parent) Line = dynamic_cast<TOptionsLine*>(C);
  if (!Line) return;
  // Showing the value in effect changes controls, and without the lock those changes would be
  // written into the description as the user's own.
  ++ChangeLock;
  if (Index < 3) {
    if (TFrameControl* Value = Line->GetCtrl(2)) Value->SetEnabled(On);
    ShowEffectiveValue(Index);
  } else {
    // One box governs the fill type and its colours together, so their flags are switched as a
    // group.
    for (int32_t I = bdf_FillType; I <= bdf_Color3; ++I) StoredData().Enables[I] = On;
    const TButtonDescription D = BtnData();
    if (auto* B = dynamic_cast<TFrameButton*>(FindOptionCtrl(u"BTNSettings_ColorFillType")))
      B->GetCaption()->SetText(FillTypeCaption(D.FillType < BTNFillTypeCount ? D.FillType : 0));
    // Skipped while DoAllocProps is still building the rows, since the colour line doesn't exist
    // yet; DoAllocProps adds it and sets its state afterwards.
    if (FindLine(u"LineID_FillColor")) DoAllocColorLineProp(D.FillType);
    // The fill type and the colours follow the box's line directly. The names are checked so that
    // a missing colour line doesn't get the radius line switched in its place.
    for (int32_t K = 1; K <= 2; ++K)
      if (TOptionsLine* Next = OptionsList->GetLine(Line->Index + K);
          Next && (BtnWizSameID(Next->GetName(), u"LineID_FillType") || BtnWizSameID(Next->GetName(), u"LineID_FillColor")))
        Next->SetEnabled(On);
  }
  --ChangeLock;
  DoAfterChangeSettings(nullptr);
}

void TBtnWizardPanel::DoAfterChangeButtonState() {
  const TBTNState S = GetBtnState();
  // An override switched on later starts from the normal state's value.
  if (S != bsNone) Generator->Descriptions[S] = Generator->BtnDataEx(S);
  // The rows are built after the state's data was completed above, so they show the values that
  // start it off.
  DoAllocProps(BtnData());
  DoAfterChangeSettings(nullptr);
}

// Renders the selected state's button and centres it below the tabs as a 3:1 box. Without an image
// the preview is left as it was.
void TBtnWizardPanel::DoAfterChangeSettings(TRefObject*) {
  if (!PreviewImage || !PreviewPanel) return;
  TImage* Img = GenerateButtonBitmap(BtnData());
  if (!Img) return;
  // The size is read before the image is handed to PreviewImage.
  const float IW = float(Img->Width()), IH = float(Img->Height());
  PreviewImage->SetImage(Img, true, ism_ResetTransformAndAutoSize);
  const int32_t Sp = IScaleX(CCTRLSPACE);
  const int32_t Top = StateTabs ? StateTabs->Height : 0;
  const TRect Area{Sp, Top + Sp, PreviewPanel->Width - Sp, PreviewPanel->Height - Sp};
  // With a 280 x 240 panel, tabs 25 high and a spacing of 4, the area is 272 x 207. The box
  // becomes 272 x 90 and stands at left 4 and top 29 + 117 / 2 = 87.
  const TSize S = ButtonPreviewSize({std::max(0, Area.Right - Area.Left), std::max(0, Area.Bottom - Area.Top)});
  PreviewImage->SetBoundsRect({Area.Left + (Area.Right - Area.Left - S.cx) / 2,
                               Area.Top + (Area.Bottom - Area.Top - S.cy) / 2,
                               Area.Left + (Area.Right - Area.Left - S.cx) / 2 + S.cx,
                               Area.Top + (Area.Bottom - Area.Top - S.cy) / 2 + S.cy});
  if (IW > 0 && IH > 0)
    PreviewImage->SetTransformation({0, 0}, {0, 0}, {float(S.cx) / IW, 0}, {0, float(S.cy) / IH});
  if (PreviewCaption) {
    // The caption is a child of the image, so it is centred in the image's own box S and not in
    // the area. A text wider than S hangs over both sides evenly.
    const int32_t CW = PreviewCaption->GetRequiredWidth();
    const int32_t CH = PreviewCaption->GetRequiredHeight(CW);
    PreviewCaption->SetBoundsRect({(S.cx - CW) / 2, (S.cy - CH) / 2, (S.cx - CW) / 2 + CW, (S.cy - CH) / 2 + CH});
  }
}

// Switching the border off stores a width of 0 but leaves the slider alone, so switching it on
// again restores the former width: a slider at 30 gives 0.3.
void TBtnWizardPanel::DoAfterBorderEnable(bool Enabled) {
  for (const char16_t* ID : {u"BTNSettings_BorderRadius", u"BTNSettings_BorderSize", u"BTNSettings_ColorBorder"}) {
    TFrameControl* C = FindOptionCtrl(ID);
    for (; C && !dynamic_cast<TOptionsLine*>(C); C = C->Parent) {
    }
    if (C) C->SetEnabled(Enabled);
  }
  StoredData().BorderWidth = Enabled ? BtnWizSliderValue(FindOptionCtrl(u"BTNSettings_BorderSize")) * 0.01 : 0.0;
  DoAfterChangeSettings(nullptr);
}

void TBtnWizardPanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (Sender == StateTabs) {
    if (EventID == CTRL_EVENT_AFTER_ACTIVE_CHILD) DoAfterChangeButtonState();
    if (EventID == CTRL_EVENT_DESTROY) {
      // The tab list is going away by itself, so the pointer is dropped here. GetBtnState and the
      // layout then run without tabs, and Dispose has nothing left to unhook.
      StateTabs->Events->RemoveAll(this);
      StateTabs = nullptr;
    }
    return;
  }
  if (EventID == CTRL_EVENT_AFTER_SIZE) {
    if (Sender == LeftPanel) {
      DoAlignTopPanel();
      DoAlignBottomPanel();
    } else if (Sender == RightPanel) {
      DoAlignRightPanel();
    } else if (Sender == PreviewPanel || Sender == LowerPanel) {
      DoAfterChangeSettings(nullptr);
    }
    return;
  }
  if (EventID != CTRL_EVENT_CHANGE || ChangeLock > 0) return;
  const String ID = BtnWizSenderID(Sender);
  TButtonDescription& D = StoredData();
  auto* Helper = dynamic_cast<TColorDlgHelper*>(Sender);
  if (Helper && BtnWizSameID(ID, u"BTNSettings_ColorBorder")) D.BorderColor = Helper->GetColor();
  else if (Helper && BtnWizSameID(ID, u"BTNSettings_Color1")) D.Color1 = Helper->GetColor();
  else if (Helper && BtnWizSameID(ID, u"BTNSettings_Color2")) D.Color2 = Helper->GetColor();
  else if (Helper && BtnWizSameID(ID, u"BTNSettings_Color3")) D.Color3 = Helper->GetColor();
  else if (BtnWizSameID(ID, u"BTNSettings_ColorFillType")) DoAfterChangeColorType();
  else if (BtnWizSameID(ID, u"BTNSettings_BorderRadius"))
    D.Radius = BtnWizSliderValue(FindOptionCtrl(ID)) * 0.01;
  else if (BtnWizSameID(ID, u"BTNSettings_BorderSize"))
    D.BorderWidth = BtnWizSliderValue(FindOptionCtrl(ID)) * 0.01;
  else {
    for (int32_t I = 0; I < 4; ++I)
      if (BtnWizSameID(ID, BtnWizCheckIDs[I])) {
        // Returns at once, because the method has already stored the flag and rendered the
        // preview.
        DoAfterChangeCheckBoxProp(I, dynamic_cast<TFrameCheckBox*>(Sender));
        return;
      }
    // An unknown sender changes nothing, so no new preview is needed.
    return;
  }
  DoAfterChangeSettings(nullptr);
}

// ---- The bottom bar ---------------------------------------------------------------------

TBTNWizardModalHelper::TBTNWizardModalHelper(TFrameControl* AParent, TButtonGenerationDialog* ADialog)
    : TModalFormHelper(AParent, BtnSet(true, true)), Dialog(ADialog) {
  // Without a button allocator there is no manage button and hence no preset manager; a click on
  // the add link then does nothing.
  if (ALLOCFRAMEBUTTON) {
    ManageButton = ALLOCFRAMEBUTTON(Control->AddFrame(), u"BTNList_PresetManage");
    // A fixed width: the pop-up's lists take it too.
    ManageButton->SetHSizeMode(CSM_USER);
    ManageButton->SetSize(Control->IScaleX(BTNWIZ_MAXBTNWIDTH), ManageButton->Height);
  }
  AddLink = new TFrameCaption(Control->AddFrame());
  AddLink->SetName(u"Caption_AddNewButton");
  if (THyperlinkHelper* H = GetHyperlinkHelper(AddLink)) {
    H->SetDisableHyperlink(false);
    H->SetAlwaysHotColor(true);
  }
  AddLink->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  // The manager needs the finished button. The texts come next, then the alignment, because the
  // link's size depends on its text.
  if (ManageButton) PresetManager = new TButtonPresetManager(ManageButton, Dialog);
  DoLocalization();
  RealignControls();
}

void TBTNWizardModalHelper::Dispose() {
  // The manager goes before the base class cleans up, as it was built on the bar's button.
  TRefObject::Free(std::exchange(PresetManager, nullptr));
  TModalFormHelper::Dispose();
}

void TBTNWizardModalHelper::DoLocalization() {
  TModalFormHelper::DoLocalization();
  if (ManageButton)
    ManageButton->GetCaption()->SetText(Dialog ? Dialog->GetLocalValue(u"BTNList_PresetManage", u"Manage Preset?")
                                               : String(u"Manage Preset?"));
  if (AddLink) {
    AddLink->SetText(Lang(BUTTONWIZARD_LNG, u"BTNList_AddPreset", u"BTNList_AddPreset"));
    const int32_t W = AddLink->GetRequiredWidth();
    AddLink->SetSize(W, AddLink->GetRequiredHeight(W));
  }
}

void TBTNWizardModalHelper::RealignControls() {
  TModalFormHelper::RealignControls();
  if (!Control) return;
  const int32_t Sp = Control->IScaleX(CCTRLSPACE);
  // Centred in the bar: a bar 42 high with a button of 24 puts it at 9. A button taller than the
  // bar starts at 0 and not above it.
  if (ManageButton) ManageButton->SetOrigin(Sp, std::max(0, (Control->Height - ManageButton->Height) / 2));
  if (AddLink) {
    const int32_t X = ManageButton ? ManageButton->GetOrigin().X + ManageButton->Width + Sp : Sp;
    const int32_t Y = ManageButton ? ManageButton->GetOrigin().Y + (ManageButton->Height - AddLink->Height) / 2
                                   : (Control->Height - AddLink->Height) / 2;
    AddLink->SetOrigin(X, Y);
  }
}

void TBTNWizardModalHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TModalFormHelper::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CLICK && AddLink && Sender == AddLink) DoClickAddBtn();
}

void TBTNWizardModalHelper::DoClickAddBtn() {
  if (PresetManager) PresetManager->DoAddPreset();
}

// ---- The dialog -------------------------------------------------------------------------

TButtonGenerationDialog::TButtonGenerationDialog(TFormServices* AOwner) : Owner(AOwner) {
  Form = AllocFrameForm(ffs_Dialog, true);
  if (Form) {
    // Closing hides the form, so the dialog can still be read or shown again afterwards; the form
    // is freed in Dispose.
    Form->CloseMode = fcm_Hide;
    TControlStyles* St = Form->Root->GetControlStyles();
    const double SX = St ? St->ScaleX : 1.0, SY = St ? St->ScaleY : 1.0;
    // The layout is given in design pixels: at a scale of 1.5, 560 x 280 becomes 840 x 420.
    Form->SetClientSize(int32_t(std::lround(BTNWIZ_CLIENTW * SX)), int32_t(std::lround(BTNWIZ_CLIENTH * SY)));
    if (Owner) Form->ToCenterOf(Owner->GetBoundsRect());
    Form->ToNearestMonitor(false);
    Form->SetCaption(GetLocalValue(u"caption", u"Button Dialog?"));
    Form->Root->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);

    TopPanel = AllocFramePanel(Form->Root->AddFrame(), u"TopPanel");
    BottomPanel = AllocFramePanel(Form->Root->AddFrame(), u"BottomPanel");
    if (St) {
      TopPanel->SetColor(St->DlgFone);
      BottomPanel->SetColor(St->DefFone);
    }
    Panel = new TBtnWizardPanel(TopPanel->AddFrame());
    ButtonBar = new TBTNWizardModalHelper(BottomPanel, this);
    ButtonBar->OnGetLocalValue = MakeMethod<&TButtonGenerationDialog::DoGetLocalValue>(this);
    ButtonBar->OnModalClick = MakeMethod<&TButtonGenerationDialog::OnModalResult>(this);
    // The bar set its texts in its own constructor, before OnGetLocalValue was assigned. This
    // second pass lets the base class's texts come from the dialog's lookup.
    ButtonBar->DoLocalization();
    DoAfterChangeSize();
  }
  SetData(UTF8ToWideString(DEFAULT_BUTTON_STYLE));
  DoInitPresetList();
  // The first list is the read-only one when its folder is set, otherwise the user's. An empty
  // first list leaves the default style in place.
  if (!PresetLists.empty() && PresetLists.front()->GetCount() > 0)
    SetData(JSONItemToText(PresetLists.front()->GetItems(0), jwo_NoQuotesIdents).ToString());
}

void TButtonGenerationDialog::Dispose() {
  for (TButtonPresetList* L : PresetLists) L->Free();
  PresetLists.clear();
  TRefObject::Free(std::exchange(StyleJSON, nullptr));
  // The bar was built on BottomPanel, which belongs to the form, so it goes first.
  TRefObject::Free(std::exchange(ButtonBar, nullptr));
  if (Form) {
    if (Form->Root && Form->Root->Events) Form->Root->Events->RemoveAll(this);
    TRefObject::Free(std::exchange(Form, nullptr));
  }
  // The panel is a control inside the form and went with it; it must not be freed again.
  Panel = nullptr;
  TEventHandler::Dispose();
}

bool TButtonGenerationDialog::ShowDialog() {
  if (!Form) return false;
  Form->SetCaption(GetLocalValue(u"Caption", u"Button Wizard?"));
  // Reset for each showing, so that a window closed without a button doesn't keep the last result.
  ModalResult = 0;
  return Form->ShowModal(Owner);
}

void TButtonGenerationDialog::SetData(const String& Text) {
  if (!Panel) return;
  Panel->Generator->SetData(Text);
  // StyleJSON is one owned reference: the new item is put in place and the old one released. It
  // isn't updated by later edits in the rows, while GetJSON and GetData ask the generator.
  TRefObject::Free(std::exchange(StyleJSON, Panel->Generator->GetJSON()));
  Panel->DoAllocProps(Panel->BtnData());
  Panel->DoAfterChangeSettings(nullptr);
}

void TButtonGenerationDialog::SetJSON(TJSONItem* Item) {
  if (!Panel || !Item) return;
  // The reference is taken before the old item is released, so passing in the item that is already
  // held doesn't destroy it.
  Item->_AddRef();
  TRefObject::Free(std::exchange(StyleJSON, Item));
  Panel->Generator->SetJSON(Item);
  Panel->DoAllocProps(Panel->BtnData());
  Panel->DoAfterChangeSettings(nullptr);
}

String TButtonGenerationDialog::GetData() { return Panel ? Panel->Generator->GetData() : String(); }

TJSONItem* TButtonGenerationDialog::GetJSON() { return Panel ? Panel->Generator->GetJSON() : nullptr; }

void TButtonGenerationDialog::SetButtonName(const String& Name) {
  if (!Panel) return;
  Panel->Generator->SetID(Name);
  // The stored item is fetched again because it has to carry the new name.
  TRefObject::Free(std::exchange(StyleJSON, Panel->Generator->GetJSON()));
}

TImage* TButtonGenerationDialog::GetButton(TBTNState State) {
  return Panel ? Panel->Generator->GenerateButtonBitmap(Panel->Generator->BtnDataEx(State)) : nullptr;
}

TRect TButtonGenerationDialog::GetMargins(TBTNState State) {
  return Panel ? Panel->Generator->GetMargins(State) : TRect{};
}

TFColorA TButtonGenerationDialog::GetButtonBkgnd() {
  return Panel && Panel->PreviewPanel ? Panel->PreviewPanel->Color : CLA_TRANSPARENT;
}

void TButtonGenerationDialog::SetButtonBkgnd(const TFColorA& Color) {
  if (Panel && Panel->PreviewPanel) Panel->PreviewPanel->SetColor(Color);
}

String TButtonGenerationDialog::GetLocalValue(const String& Key, const String& Default) {
  // Asks the wizard's section with an empty default, so an empty result means that there is no
  // entry; the common section is asked next, with the real default.
  const String S = Lang(BUTTONWIZARD_LNG, Key, u"");
  return S.empty() ? Lang(u"Common", Key, Default) : S;
}

void TButtonGenerationDialog::DoGetLocalValue(const String& Key, const String& Default, String* Result) {
  if (Result) *Result = GetLocalValue(Key, Default);
}

// A folder without a readable file still gets a list, an empty one. The user's presets thus have a
// place to go before their file exists, and the name is kept for saving.
void TButtonGenerationDialog::AddPresetList(const String& Folder, bool ReadOnly) {
  if (Folder.empty()) return;
  const String FileName = ButtonPresetFileName(Folder);
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(FileName)) Ini->Clear();
  AddPresetListIni(Ini.Get(), ReadOnly, FileName);
}

void TButtonGenerationDialog::AddPresetListIni(TIniList* Ini, bool ReadOnly, const String& FileName) {
  auto* L = new TButtonPresetList(ReadOnly, FileName);
  L->LoadFromIni(Ini);
  // The dialog owns the list from here on and frees it in Dispose.
  PresetLists.push_back(L);
}

void TButtonGenerationDialog::DoInitPresetList() {
  // The hook is asked for the folders when neither is set, so paths given beforehand win.
  if (STOREPATH_READONLY.empty() && STOREPATH_USER.empty() && BUTTONSTOREFOLDERS) {
    String R, U;
    BUTTONSTOREFOLDERS(R, U);
    SetButtonStoreFolders(R, U);
  }
  // The order matters: the first list provides the starting style, and FindPreset meets a name
  // that is in both lists here first.
  AddPresetList(STOREPATH_READONLY, true);
  AddPresetList(STOREPATH_USER, false);
}

// With List set, that list alone is written; with nil, the writable ones are. A read-only list is
// skipped and doesn't count as a failure. A failed write is reported and the loop goes on, so the
// other lists are still saved and the result is false.
bool TButtonGenerationDialog::DoSavePresetList(TButtonPresetList* List) {
  bool Ok = true;
  for (TButtonPresetList* L : PresetLists) {
    if (L->ReadOnly || (List && L != List)) continue;
    if (!L->SaveToFile()) {
      Ok = false;
      ReportSaveError(L->FileName);
    }
  }
  return Ok;
}

// Lists are searched in the order they were added. ListIndex and ItemIndex are left untouched when
// the name isn't found.
bool TButtonGenerationDialog::FindPreset(const String& Name, int32_t& ListIndex, int32_t& ItemIndex) {
  for (size_t I = 0; I < PresetLists.size(); ++I) {
    const int32_t K = PresetLists[I]->IndexOf(Name);
    if (K >= 0) {
      ListIndex = int32_t(I);
      ItemIndex = K;
      return true;
    }
  }
  return false;
}

// The first writable list, or nil when there is none; callers have to check.
TButtonPresetList* TButtonGenerationDialog::GetUserPresets() {
  for (TButtonPresetList* L : PresetLists)
    if (!L->ReadOnly) return L;
  return nullptr;
}

void TButtonGenerationDialog::OnModalResult(TRefObject*, int32_t Result) {
  ModalResult = Result;
  // Result 1 closes the form as accepted and other results as not accepted, while ModalResult
  // keeps the exact number.
  if (Form) Form->CloseForm(Result == 1);
}

void TButtonGenerationDialog::DoAfterChangeSize() {
  if (!Form || !Form->Root || !TopPanel || !BottomPanel) return;
  TFrameControl* R = Form->Root;
  TControlStyles* St = R->GetControlStyles();
  const double SY = St ? St->ScaleY : 1.0;
  // The bar's height and the half spacing are rounded separately. At scale 1 with a spacing of 4
  // that makes 42, so a root 280 high is split at 238. A root lower than the bar leaves the top
  // panel a height of 0.
  const int32_t H = int32_t(std::lround(BTNWIZ_TOOLPANELHEIGHT * SY)) + int32_t(std::lround(CCTRLSPACE / 2.0 * SY));
  BottomPanel->SetBoundsRect({0, std::max(0, R->Height - H), R->Width, R->Height});
  TopPanel->SetBoundsRect({0, 0, R->Width, std::max(0, R->Height - H)});
  if (Panel) Panel->SetBoundsRect({0, 0, TopPanel->Width, TopPanel->Height});
}

void TButtonGenerationDialog::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_AFTER_SIZE && Form && Sender == Form->Root) DoAfterChangeSize();
}

bool TButtonGenerationDialog::AskPresetName(String& Name) {
  return ShowFrameInputBox(Form, Name, {}, GetLocalValue(u"BTNList_PresetName_Header", u"Save preset?"),
                           GetLocalValue(u"BTNList_PresetName_Caption", u"Preset name?"), u"", u"", false);
}

int32_t TButtonGenerationDialog::AskReplacePreset(const String& Name) {
  String Text = GetLocalValue(u"MSG_ButtonPreset_Replace", u"?Preset '##' already exists. What do you want to do?");
  // The first "##" is the place for the name. The text is inserted once and not searched again, so
  // a name that contains "##" stays as it is; a translation without the mark is shown without the
  // name.
  if (const size_t P = Text.find(u"##"); P != String::npos) Text.replace(P, 2, Name);
  return ShowFrameMessageBox(Form, Text, u"",
                             {GetLocalValue(u"BtnReplace", u"?Replace"), GetLocalValue(u"BtnCancel_nohotkey", u"?Cancel")},
                             0, GetDlgIcon(dit_Question), 1);
}

bool TButtonGenerationDialog::ConfirmDeletePreset() {
  // The message box answers with the index of the button, and OK is the first, so 0 means yes and
  // other answers keep the preset.
  return ShowFrameMessageBox(Form, GetLocalValue(u"MSG_ButtonPreset_Delete", u"?Do you really want to delete the preset?"),
                             GetLocalValue(u"MSG_ButtonPreset_DeleteCaption", u"Delete preset?"),
                             {GetLocalValue(u"BtnOK", u"Ok?"), GetLocalValue(u"BtnCancel", u"Cancel?")}, 0,
                             GetDlgIcon(dit_Question), 1) == 0;
}

void TButtonGenerationDialog::ReportSaveError(const String& FileName) {
  String Text = GetLocalValue(u"MSG_ButtonPreset_SaveError", u"The presets could not be saved to '##'.");
  if (const size_t P = Text.find(u"##"); P != String::npos) Text.replace(P, 2, FileName);
  ShowFrameMessageBox(Form, Text, u"", {GetLocalValue(u"BtnOK", u"Ok?")}, 0, GetDlgIcon(dit_Question), 0);
}
