// The converter window's presets, property panel and preview: the preset
// list of the resources' "PresetList" folder behind the hidden line
// "PresetComboList", the master, current and per-file presets (kept by the
// converter core), the merged values of the selected files, the global
// resolution of the top bar, the builder mode, and the preview project built
// in the background 501 ms after the last change and shown in the preview
// panel.
#include <algorithm>

#include "app/convert/JXPropHelper.h"
#include "app/convert/TrimHelper.h"
#include "app/presets/PresetValueMerge.h"
#include "app/presets/ThreadJXBuilder.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "app/tasks/ConverterCore.h"
#include "app/windows/JXViewerPanel.h"
#include "app/windows/MainFrame.h"
#include "app/windows/TopToolPanel.h"
#include "base/Clock.h"
#include "base/Exception.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"
#include "project/format/IniQueries.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/viewer/FrameShowViewer.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameHandler.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionCellKinds.h"

namespace {

constexpr const char16_t* PresetComboName = u"PresetComboList";
// Line formats of the property list: the header's, the caption-and-value
// line's and the three-column line's; the header of the fixed lines takes
// the format the property panel gives its top-level groups.
constexpr int32_t PresetHeaderFormat = 6;

String PresetSettingsText() { return Lang(u"Common", u"PresetSettings", u"?Preset Settings?"); }
String PresetNameText() { return Lang(u"Common", u"PresetName", u"?PresetName?"); }

}  // namespace

TKIVVideoPreset* TMainFrame::GetCurrentPreset() const { return FCore ? FCore->CurrentPreset.Get() : nullptr; }

TFrameButton* TMainFrame::GetPresetCombo() const {
  return FPropList ? dynamic_cast<TFrameButton*>(FPropList->FindCtrl(PresetComboName)) : nullptr;
}

void TMainFrame::InitFormats() {
  if (!FPropList) return;
  const int32_t S = IScale(CCTRLSPACE), C = IScale(CCAPTIONWIDTH), E = IScale(CEDITWIDTH);
  const int32_t W = FPropList->Width;
  TOptionsLineFormat* F0 = FPropList->GetFormat(0);
  F0->Clear();
  F0->Add(S);
  TOptionsLineFormat* F1 = FPropList->GetFormat(1);
  F1->Clear();
  for (int32_t P : {2 * S, 2 * S + C, W - 2 * S}) F1->Add(P);
  TOptionsLineFormat* F2 = FPropList->GetFormat(2);
  F2->Clear();
  for (int32_t P : {2 * S, 2 * S + C, 2 * S + C + E, 3 * S + C + E, 3 * S + C + 2 * E, 4 * S + C + 2 * E, W - 2 * S})
    F2->Add(P);
  // The header's own layout until the property panel lays out its groups.
  TOptionsLineFormat* H = FPropList->GetFormat(PresetHeaderFormat);
  if (H->Count == 0) H->Add(S);
}

void TMainFrame::InitPropList() {
  if (!FPropList) return;
  InitFormats();
  FPropList->ClearLines(0, FPropList->LineCount - 1);
  FPropList->NewGroup(PresetSettingsText(), PresetHeaderFormat);
  TOptionsLine* Line = FPropList->NewLine(1);
  Line->Add(AllocPropCaption, PresetNameText(), String());
  TOptionsProp* Cell = Line->Add(AllocPropButton, String(), String());
  auto* Button = Cell ? dynamic_cast<TFrameButton*>(Cell->Ctrl) : nullptr;
  if (!Button) return;
  Button->SetName(PresetComboName);
  Button->SetHSizeMode(TControlSizeModes{cs_MinDefault});
  TComboHelper* Combo = GetComboButtonEx(FPropList, Button, true);
  TStringList* Items = Combo->Items;
  Combo->OwnsObjects = false;  // the sections belong to the core's preset list file
  DoInitPresetList(Items);
  Items->SetIgnoreCase(true);
  int32_t Chosen = Items->IndexOf(u"Main");
  for (int32_t I = 0; Chosen < 0 && I < Items->GetCount(); ++I)
    if (auto* S = dynamic_cast<TIniSection*>(Items->GetObject(I)); S && S->GetName() == u"Main") Chosen = I;
  if (Chosen < 0 && Items->GetCount() > 0) Chosen = 0;
  if (Chosen >= 0) {
    Button->GetCaption()->SetText(Items->GetString(Chosen));
    PlaceDropDown(Button->GetCaption());
  }
  Button->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  // The preset in effect is the one chosen here: its line stays hidden.
  FPropList->SetLinesVisible(1, 1, false);
  FPropList->Realign(0);
  Button->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
}

void TMainFrame::DoInitPresetList(TStringList* List) {
  List->Clear();
  if (!FCore) return;
  // The core reads the folder and "presetlist.data": one list of presets
  // serves the window and the conversion.
  FCore->DoInitPresetList();
  for (int32_t I = 0; I < FCore->PresetList->GetCount(); ++I)
    List->AddEx(FCore->PresetList->GetString(I), FCore->PresetList->GetObject(I));
}

void TMainFrame::OnPresetComboChange() {
  TFrameButton* Button = GetPresetCombo();
  TComboHelper* Combo = Button ? FindComboHelper(Button) : nullptr;
  if (!Combo) return;
  const int32_t I = Combo->Items->IndexOf(Button->GetCaption()->GetText());
  if (I < 0) return;
  if (auto* Section = dynamic_cast<TIniSection*>(Combo->Items->GetObject(I))) DoAfterChangePreset(Section->GetName());
}

void TMainFrame::DoAfterChangePreset(const String& Name) {
  if (!FCore) return;
  try {
    FCore->DoAfterChangePreset(Name);
  } catch (const Exception&) {
    // An archive that cannot be unpacked leaves the window without preset.
    FCore->CurrentPreset.Reset();
  }
  if (!GetCurrentPreset()) return;
  UpdatePresetList();
  DoAfterChangeGlobalResolution();
  DoLoadProperties();
  RestartPreview();
  DoAfterChange(GetCurrentPreset(), false);
}

bool TMainFrame::SetPreset(const String& Caption) {
  TFrameButton* Button = GetPresetCombo();
  TComboHelper* Combo = Button ? FindComboHelper(Button) : nullptr;
  if (!Combo) return false;
  const int32_t I = Combo->Items->IndexOf(Caption);
  if (I < 0) return false;
  BeginUpdate();
  Button->GetCaption()->SetText(Combo->Items->GetString(I));
  PlaceDropDown(Button->GetCaption());
  EndUpdate();
  return true;
}

void TMainFrame::UpdatePresetList() {
  if (FCore) FCore->UpdatePresetList();
}

void TMainFrame::DoLoadProperties() {
  if (!FPropList || !FCore || (FPropHelper && FPropHelper->IsUpdating())) return;
  if (FPropHelper) FPropHelper->BeginUpdate();
  FPropList->ClearLines(2, FPropList->LineCount - 1);
  if (FPropHelper) FPropHelper->EndUpdate();
  // The values of the selected files, merged: a property on which they
  // differ holds NoDefineValue.
  auto Merged = MakeRef<TIniSection>();
  TStringList* L = GetFiles();
  bool First = true;
  int32_t Selected = 0;
  for (int32_t I = 0; I < L->GetCount() && I < FListView->GetCount(); ++I) {
    if (!FListView->GetSelected(I)) continue;
    ++Selected;
    auto* P = dynamic_cast<TKIVVideoPreset*>(L->GetObject(I));
    if (!P) continue;
    if (First) {
      SaveValues(P, Merged.Get());
      First = false;
    } else {
      auto Values = MakeRef<TIniSection>();
      SaveValues(P, Values.Get());
      MergePresetValues(Merged.Get(), Values.Get());
    }
  }
  TKIVVideoPreset* Current = GetCurrentPreset();
  if (!Current) return;
  LoadValues(Current, Merged.Get(), false);
  if (!FPropHelper) {
    FPropHelper = new TJXPropHelper(FPropList);
    FPropHelper->OnAfterChange = MakeMethod<&TMainFrame::DoAfterChange>(this);
    FPropHelper->OnGetTimeData = MakeMethod<&TMainFrame::GetTimeData>(this);
    FPropHelper->OnGetCurrentFile = MakeMethod<&TMainFrame::GetFocusedFile>(this);
  }
  FPropHelper->SetAspect(StringToByteString(GetGlobalResolution()));
  FPropHelper->SetVideoPreset(Current, Selected);
  FPropList->SetEnabled(Selected > 0);
  // The trim row shows the focused file's frames.
  if (TTrimHelper* Trim = FPropHelper->GetTrimHelper(); Trim && Trim->GetEnabled())
    Trim->SetFilename(GetCurrentFile(this));
  FPropList->Realign(0);
}

void TMainFrame::GetTimeData(TRefObject*, int32_t& Position, int32_t& Duration) {
  Position = Duration = 0;
  const String Path = GetCurrentFile(this);
  if (Path.empty()) return;
  Position = FViewerPanel ? FViewerPanel->CurrentPos : 0;
  try {
    Duration = int32_t(GetDuration(GetVideoFileParams(Path)));
  } catch (const Exception&) {
    // A file that cannot be probed has no length to trim.
    Duration = 0;
  }
}

void TMainFrame::GetFocusedFile(TRefObject*, String& FileName) { FileName = GetCurrentFile(this); }

void TMainFrame::DoAfterChange(TRefObject*, bool Apply) {
  if (IsUpdating() || FDisposed || !FCore) return;
  TJXViewerPanel* Panel = FViewerPanel;
  TStringList* L = GetFiles();
  if (L->GetCount() == 0) {
    DoLoadEmptyProject();
    if (Panel) Panel->SetEnabled(false);
    return;
  }
  // A file that cannot be read shows nothing; the picture of the file before
  // stays no longer than that file is focused.
  const bool Refused = PreviewsRefusedFile();
  if (Panel && !Refused) {
    Panel->SetEnabled(true);
    if (TFrameShowViewer* V = Panel->GetViewer()) V->SetVisible(true);
  }
  TKIVVideoPreset* Current = GetCurrentPreset();
  if (Apply && Current) {
    // Into every selected file and the focused one; a property the files
    // differ on keeps each file's own value.
    auto Values = MakeRef<TIniSection>();
    SaveValues(Current, Values.Get());
    const int32_t Focus = FListView->GetItemIndex();
    for (int32_t I = 0; I < L->GetCount() && I < FListView->GetCount(); ++I) {
      if (!FListView->GetSelected(I) && I != Focus) continue;
      if (auto* P = dynamic_cast<TKIVVideoPreset*>(L->GetObject(I))) LoadValues(P, Values.Get(), true);
    }
  }
  if (Refused) {
    ShowNoPreview();
    return;
  }
  FRebuildTick = std::max<uint32_t>(1, TimeGetTime());
  if (Frame && Frame->Handler) Frame->Handler->PulseAnimate();
}

bool TMainFrame::PreviewsRefusedFile() {
  if (GetCurrentPreset() && (!FCore || FCore->BuilderMode != bmOne2One)) return false;
  const String Path = GetCurrentFile(this);
  return !Path.empty() && !SourceRefusal(Path).empty();
}

void TMainFrame::ShowNoPreview() {
  FRebuildTick = 0;
  FLastBuildID.clear();
  DoLoadEmptyProject();
  if (FViewerPanel) FViewerPanel->SetEnabled(false);
}

void TMainFrame::UpdateFixedProperties() {
  if (!FPropList || FPropList->LineCount == 0) return;
  if (TOptionsLine* Header = FPropList->GetLine(0))
    if (TOptionsProp* P = Header->GetProp(0)) P->SetText(PresetSettingsText());
  if (TOptionsLine* Line = FPropList->GetLine(1))
    if (TOptionsProp* P = Line->GetProp(0)) P->SetText(PresetNameText());
  if (FPropHelper) FPropHelper->DoLocalize(GetCurrentPreset());
  FPropList->Realign(0);
}

void TMainFrame::DoAfterChangeGlobalResolution() {
  FTopBar->SetCustomAspect(GetGlobalAspectValue() == u"Custom");
  UpdateLeastSize();
  if (!FCore) return;
  // Every listed file takes it, not only the selected ones.
  FCore->SetGlobalResolution(GetGlobalResolution());
  DoLoadProperties();
  DoAfterChange(nullptr, true);
}

void TMainFrame::DoSetBuilderMode(TBuilderMode Mode) {
  if (!FCore || FCore->BuilderMode == Mode) return;
  FCore->BuilderMode = Mode;
  RestartPreview();
  if (GetFiles()->GetCount() > 0) DoAfterChange(this, false);
}

void TMainFrame::RestartPreview() {
  FRebuildPreview = true;
  FPlayStartsAtRestart = FViewerPanel ? FViewerPanel->GetPlayStarts() : 0;
}

void TMainFrame::StartPreviewBuild() {
  FRebuildTick = 0;
  TKIVVideoPreset* Current = GetCurrentPreset();
  if (!Current || !FCore) return;
  auto Files = MakeRef<TStringList>();
  if (FCore->BuilderMode == bmOne2One) {
    TStringList* L = GetFiles();
    int32_t I = FListView->GetItemIndex();
    for (int32_t J = 0; I < 0 && J < FListView->GetCount(); ++J)
      if (FListView->GetSelected(J)) I = J;
    if (I >= 0 && I < L->GetCount()) Files->AddEx(L->GetString(I), L->GetObject(I));
  } else {
    GetFileList(Files.Get());
  }
  if (Files->GetCount() == 0) return;
  if (!FBuilder) FBuilder = new TThreadJXBuilder(CEVENT_BUILDERDATA, MakeMethod<&TMainFrame::OnBuildIniFile>(this));
  FLastBuildID = FBuilder->AddTask(Current, Files.Get());
  ++FPreviewRequests;
}

void TMainFrame::OnBuildIniFile(int32_t EventID, TRefObject*& Data) {
  auto* Ini = dynamic_cast<TIniFile*>(Data);
  if (EventID == CEVENT_BUILDERDATA && Ini && !FDisposed && Ini->GetName() == FLastBuildID &&
      !FLastBuildID.empty()) {
    TJXViewerPanel* Panel = FViewerPanel;
    if (Panel) {
      int32_t Start = Panel->CurrentPos;
      if (FRebuildPreview) {
        Start = 0;
        if (FCore && FCore->BuilderMode == bmAll2One) {
          // The preview starts in the focused file's slide.
          const int32_t Focus = std::max(FListView->GetItemIndex(), 0);
          Start = GetSlideStartTime(Ini->FindSection(u"Times"), Focus) + 1;
        }
      }
      // A new show opens paused, unless the user pressed Play while it was
      // being made: that Play plays the new show from its start (the old
      // one played on until it came).
      const bool PlayedSince = Panel->GetPlayStarts() != FPlayStartsAtRestart;
      const bool Paused = Panel->GetPaused() || !Panel->GetEnabled() || (FRebuildPreview && !PlayedSince);
      TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
      Panel->Open(Accessor.Get(), Ini, Start, false);
      Panel->SetPaused(Paused);
      FRebuildPreview = false;
      FShownBuildID = FLastBuildID;
      ++FPreviewsShown;
    }
  }
  // Results of older requests are dropped.
  TRefObject::Free(Data);
  Data = nullptr;
}

void TMainFrame::DoLoadEmptyProject() {
  // What played stops; the viewer hides until the next project.
  if (FViewerPanel) FViewerPanel->OpenEmptyProject();
}

void TMainFrame::FreePresetHelpers() {
  // The panel goes before its option list.
  if (FPropHelper) {
    FPropHelper->OnAfterChange = {};
    FPropHelper->OnGetTimeData = {};
    FPropHelper->OnGetCurrentFile = {};
  }
  TRefObject::Free(std::exchange(FPropHelper, nullptr));
  if (FBuilder) {
    FBuilder->Abort();
    FBuilder->WaitCloseActivity();
  }
  TRefObject::Free(std::exchange(FBuilder, nullptr));
}
