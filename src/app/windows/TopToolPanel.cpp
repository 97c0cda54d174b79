#include "app/windows/TopToolPanel.h"

#include <algorithm>

#include "app/windows/AspectList.h"
#include "base/BasicTypes.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameBorder.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SpinEditHelper.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/services/ModalFormHelper.h"

namespace {

TFrameEdit* MakeSizeEdit(TTopToolPanel* Bar, const String& Name) {
  TFrameEdit* E = AllocFrameEdit(Bar->AddFrame(), Name);
  E->SetName(Name);
  // Whole pixels, stepped by the box's spin buttons two at a time: the
  // encoder makes even sizes only (an odd one left in the box becomes even
  // when the box is left, see EvenCustomSize).
  TSpinEditHelper* Spin = GetSpinEditHelper(E);
  Spin->SetMinMax(2, 16384);
  Spin->Step = 2;
  Spin->SetMode(semInt);
  // Left by the focus or Return: the bar evens the size (the spin helper,
  // listening first, has clamped and laid out the number by then).
  E->GetEvents()->AddEx({CTRL_EVENT_FOCUS, CTRL_EVENT_KEY_AFTER}, Bar);
  return E;
}

}  // namespace

TTopToolPanel::TTopToolPanel(TDrawFrame* AFrame) : TFramePanel(AFrame) {
  SetName(u"TopToolPanel");
  CheckBoxUnit = ALLOCFRAMECHECKBOX(AddFrame(), u"CheckBoxUnit");
  CheckBoxUnit->SetName(u"CheckBoxUnit");
  CheckBoxUnit->SetAutoWidth(true);
  ResolutionCaption = AllocFrameCaption(AddFrame(), u"ResolutionCaption");
  GlobalAspect = ALLOCFRAMEBUTTON(AddFrame(), u"GlobalAspect");
  GlobalAspect->SetName(u"GlobalAspect");
  GetComboButtonEx(this, GlobalAspect, true);
  GlobalAspect->GetCaption()->SetTextSpace(IScale(CCTRLSPACE));
  BtnShowTasks = ALLOCFRAMEBUTTON(AddFrame(), u"BtnShowTasks");
  BtnShowTasks->SetName(u"BtnShowTasks");
  auto* Border = new TFrameBorder(AddFrame());
  Border->SetAutoSize(true);
  Border->SetBorderStyle(TBorderStyle::bs_Frame);
  Border->SetBorderSides(TBorderSides(BevelSideBit(bsdTop) | BevelSideBit(bsdBottom)));
  GlobalWidth = MakeSizeEdit(this, u"GlobalWidth");
  XCaption = AllocFrameCaption(AddFrame(), u"XCaption");
  XCaption->SetText(u"x");
  GlobalHeight = MakeSizeEdit(this, u"GlobalHeight");
  GlobalAspect->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  SetCustomAspect(false);
}

TStringList* TTopToolPanel::GetAspectItems() {
  TComboHelper* H = FindComboHelper(GlobalAspect);
  return H ? H->Items : nullptr;
}

void TTopToolPanel::LoadAspects() {
  TStringList* Items = GetAspectItems();
  if (!Items || !AspectLoader) return;
  const int32_t Keep = FAspectIndex;
  Items->Clear();
  AspectLoader(Items);
  SetAspectIndex(Keep >= 0 && Keep < Items->GetCount() ? Keep : 0);
}

int32_t TTopToolPanel::GetAspectIndex() {
  TStringList* Items = GetAspectItems();
  if (!Items) return -1;
  const String& Shown = GlobalAspect->GetCaption()->GetText();
  for (int32_t I = 0; I < Items->GetCount(); ++I)
    if (Items->GetString(I) == Shown) return I;
  return -1;
}

void TTopToolPanel::SetAspectIndex(int32_t Index) {
  TStringList* Items = GetAspectItems();
  if (!Items || Index < 0 || Index >= Items->GetCount()) return;
  FAspectIndex = Index;
  GlobalAspect->GetCaption()->SetText(Items->GetString(Index));
  PlaceDropDown(GlobalAspect->GetCaption());
}

void TTopToolPanel::ShowResolution(const String& Resolution) {
  const int32_t Count = BuiltinAspectCount();
  int32_t Custom = -1;
  for (int32_t I = 0; I < Count; ++I) {
    const String V = BuiltinAspectValue(I);
    if (V == u"Custom") Custom = I;
    if (V == Resolution && V != u"Custom") {
      SetAspectIndex(I);
      SetCustomAspect(false);
      return;
    }
  }
  const size_t X = Resolution.find(u'x');
  if (Custom < 0 || X == String::npos) return;
  SetAspectIndex(Custom);
  // The first layout must not put its default size over these.
  FEditsSet = true;
  SettingEdits = true;
  GlobalWidth->SetText(Resolution.substr(0, X));
  GlobalHeight->SetText(Resolution.substr(X + 1));
  SettingEdits = false;
  SetCustomAspect(true);
}

void TTopToolPanel::Localize() {
  CheckBoxUnit->GetCaption()->SetText(Lang(u"Menu", u"Menu_UnitAllFiles", u"?UnitAllFiles?"));
  ResolutionCaption->SetText(Lang(u"Common", u"Resolution", u"?Resolution?"));
  BtnShowTasks->GetCaption()->SetText(Lang(u"Common", u"BtnShowTasks", u"?Show Tasks?"));
  LoadAspects();
  DoReAlign();
}

void TTopToolPanel::SetCustomAspect(bool Visible) {
  GlobalWidth->SetVisible(Visible);
  XCaption->SetVisible(Visible);
  GlobalHeight->SetVisible(Visible);
}

int32_t TTopToolPanel::ResolutionGroupWidth() {
  const int32_t S = IScale(CCTRLSPACE);
  const int32_t BtnW = std::max(GlobalAspect->GetRequiredWidth(), IScale(CMIDBTNWIDTH));
  const int32_t EW = IScale(CEDITWIDTH);
  // The caption, the drop-down and the custom size's boxes (counted also
  // while hidden: choosing Custom needs no wider window).
  return ResolutionCaption->GetRequiredWidth() + S + BtnW + 3 * S + EW + S + XCaption->GetRequiredWidth() + S + EW;
}

int32_t TTopToolPanel::ShowTasksWidth() {
  return std::max(IScale(CSPEEDBTNWIDTH), BtnShowTasks->GetRequiredWidth());
}

int32_t TTopToolPanel::GetLeastWidth() {
  const int32_t S = IScale(CCTRLSPACE);
  return 2 * S + CheckBoxUnit->GetRequiredWidth() + 3 * S + ResolutionGroupWidth() + 3 * S + ShowTasksWidth() + 2 * S;
}

void TTopToolPanel::DoReAlign() {
  if (ValueColumn < 0) return;
  const int32_t S = IScale(CCTRLSPACE);
  auto CenterY = [&](TFrameControl*, int32_t H) { return (Height - H) / 2; };
  const int32_t CbW = CheckBoxUnit->GetRequiredWidth();
  const int32_t CbH = CheckBoxUnit->GetRequiredHeight(CbW);
  CheckBoxUnit->SetBoundsRect({2 * S, CenterY(CheckBoxUnit, CbH), 2 * S + CbW, CenterY(CheckBoxUnit, CbH) + CbH});
  const int32_t CapW = ResolutionCaption->GetRequiredWidth();
  const int32_t CapH = ResolutionCaption->GetRequiredHeight(CapW);
  // The caption lines up with the panel's value column where the bar has
  // room for it; in a narrow window the group moves left of the column so
  // that it ends before "Show Tasks".
  const int32_t RoomRight = Width - 2 * S - ShowTasksWidth() - 3 * S - ResolutionGroupWidth();
  const int32_t CapX =
      std::max(CheckBoxUnit->GetBounds().Right + 3 * S, std::min(ValueColumn - CapW - S, RoomRight));
  ResolutionCaption->SetBoundsRect({CapX, (Height - CapH) / 2, CapX + CapW, (Height - CapH) / 2 + CapH});
  // Placing the drop-down is no choice of the user's.
  GlobalAspect->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
  const int32_t BtnW = std::max(GlobalAspect->GetRequiredWidth(), IScale(CMIDBTNWIDTH));
  const int32_t BtnH = IScale(CEDITHEIGHT);
  const int32_t BtnX = CapX + CapW + S;
  GlobalAspect->SetBoundsRect({BtnX, (Height - BtnH) / 2, BtnX + BtnW, (Height - BtnH) / 2 + BtnH});
  GlobalAspect->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  const int32_t EW = IScale(CEDITWIDTH), EH = IScale(CEDITHEIGHT);
  const int32_t WX = BtnX + BtnW + 3 * S;
  GlobalWidth->SetBoundsRect({WX, (Height - EH) / 2, WX + EW, (Height - EH) / 2 + EH});
  const int32_t XW = XCaption->GetRequiredWidth(), XH = XCaption->GetRequiredHeight(XW);
  const int32_t XX = WX + EW + S;
  XCaption->SetBoundsRect({XX, (Height - XH) / 2, XX + XW, (Height - XH) / 2 + XH});
  const int32_t HX = XX + XW + S;
  GlobalHeight->SetBoundsRect({HX, (Height - EH) / 2, HX + EW, (Height - EH) / 2 + EH});
  // The custom size starts at 1920 x 1080 once; later layouts only place
  // the edits, so a chosen size survives resizes and retranslations.
  if (!FEditsSet) {
    FEditsSet = true;
    SettingEdits = true;
    GlobalWidth->SetText(u"1920");
    GlobalHeight->SetText(u"1080");
    SettingEdits = false;
  }
  const int32_t TW = ShowTasksWidth();
  BtnShowTasks->SetBoundsRect({Width - 2 * S - TW, (Height - BtnH) / 2, Width - 2 * S, (Height - BtnH) / 2 + BtnH});
}

bool TTopToolPanel::EvenCustomSize(TFrameEdit* Box) {
  TSpinEditHelper* Spin = GetSpinEditHelper(Box);
  if (!Spin->CheckValue(Box->GetText()) || Box->GetText().empty()) return false;
  const int32_t V = Spin->GetIntValue();
  if (V % 2 == 0) return false;
  // The size the encoder makes of it: the even one above, within the range.
  Box->SetText(IntToStr(std::min(V + 1, int32_t(Spin->Max))));
  return true;
}

bool TTopToolPanel::EvenCustomSizes() {
  const bool W = EvenCustomSize(GlobalWidth);
  const bool H = EvenCustomSize(GlobalHeight);
  return W || H;
}

void TTopToolPanel::DoAfterSetSize() {
  TFramePanel::DoAfterSetSize();
  DoReAlign();
}

void TTopToolPanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFramePanel::EventProc(Sender, EventID, Data);
  if (Sender == GlobalAspect && EventID == CTRL_EVENT_CHANGE) {
    FAspectIndex = GetAspectIndex();
    DoReAlign();
    return;
  }
  auto* Box = Sender == GlobalWidth ? GlobalWidth : Sender == GlobalHeight ? GlobalHeight : nullptr;
  if (!Box) return;
  if (EventID == CTRL_EVENT_FOCUS && !Box->Focused) {
    EvenCustomSize(Box);
  } else if (EventID == CTRL_EVENT_KEY_AFTER) {
    auto* K = dynamic_cast<TKeyboardData*>(Data);
    if (K && K->Key == 13 && (K->Action == kDown || K->Action == kPress)) EvenCustomSize(Box);
  }
}
