/*
 * Asks for the format and bit rate of a soundtrack export in a modal dialog. ShowFrameAudioExport
 * makes the form, has CreateControls fill it, runs it and reads the choice back from the cells.
 * While it is open, EventProc keeps the bit-rate row in step with the format and lays the rows out
 * again when the list is resized.
 */
#include "app/windows/FrameAudioExport.h"

#include "base/Localization.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameControlAnchor.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/services/ButtonsPanel.h"

void TFrameAudioExport::CreateControls(TAudioOutput AOutput, const String& ABitRate, const String& ABitRateList,
                                       const String& ABitRateLabel, const String& AOkText,
                                       const String& ACancelText) {
  TFramePanel* C = GetContainer();
  Options = AllocFrameOptionsList(C);
  Options->Margins = {IScaleX(15), IScaleY(15), IScaleX(15), IScaleY(15)};
  SetControlAlign(Options, alClient);
  Options->GetFormat(0);
  // Line format 1, used by both rows, starts its second column at a scaled 100, so the two
  // drop-downs line up.
  TOptionsLineFormat* F = Options->GetFormat(1);
  F->Add(0);
  F->Add(IScaleX(100));

  TOptionsLine* Row = Options->NewLine(1);
  Row->Add(AllocPropCaption, Lang(u"SoundRecForm", u"10", u"Format:"), u"");
  FormatCell = dynamic_cast<TComboProp*>(Row->Add(AllocPropComboBox, u"MP3|WAV", u""));
  BitRateRow = Options->NewLine(1);
  BitRateRow->Add(AllocPropCaption, ABitRateLabel, u"");
  BitRateCell = dynamic_cast<TComboProp*>(BitRateRow->Add(AllocPropComboBox, ABitRateList, u""));
  if (FormatCell) {
    // A cell's value is the item's index as text: in "MP3|WAV", "1" selects WAV.
    FormatCell->SetValue(AOutput == aoWAV ? u"1" : u"0");
    if (FormatCell->Button) FormatCell->Button->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
  if (BitRateCell && BitRateCell->Button) BitRateCell->Button->GetCaption()->SetText(ABitRate);
  Options->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);

  if (TFrameButton* Ok = AddOkBtn(AOkText)) Ok->SetDefaulted(true);
  if (TFrameButton* Cancel = AddCancelBtn(ACancelText)) Cancel->SetCancel(true);
  // Needs the cells made above, and sets the row's state for the starting format before any change
  // event arrives.
  UpdateModeStatus();
  LayoutBox();
}

TAudioOutput TFrameAudioExport::GetOutput() {
  return FormatCell && FormatCell->GetValue() == u"1" ? aoWAV : aoMP3;
}

// Unlike the format, the bit rate is read as the caption shown, not as an index, so it returns in
// the form the caller passed in.
String TFrameAudioExport::GetBitRateText() {
  return BitRateCell && BitRateCell->Button ? BitRateCell->Button->GetCaption()->GetText() : String();
}

void TFrameAudioExport::UpdateModeStatus() {
  if (BitRateRow) BitRateRow->SetEnabled(GetOutput() == aoMP3);
}

// The width is set first because Realign arranges the rows within it and returns the height they
// take, which then sizes the container.
void TFrameAudioExport::LayoutBox() {
  if (!Options) return;
  const int32_t W = IScaleX(300);
  GetContainer()->SetSize(W, GetContainer()->Height);
  Options->SetSize(W, Options->Height);
  const int32_t H = Options->Realign(0);
  SetContainerSize(W, H);
}

void TFrameAudioExport::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameDialogForm::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CHANGE && FormatCell && Sender == FormatCell->Button)
    UpdateModeStatus();
  else if (EventID == CTRL_EVENT_AFTER_SIZE && Sender == Options)
    Options->Realign(0);
}

bool ShowFrameAudioExport(TFormServices* AParent, TAudioOutput& AOutput, String& ABitRate,
                          const String& ABitRateList, const String& ABitRateLabel, const String& ACaption,
                          const String& AOkText, const String& ACancelText) {
  TFormServices* S = AllocFrameForm(ffs_Dialog, false);
  if (!S) return false;
  // Closing only hides the form, so the cells can still be read after ShowModal; Hold releases the
  // form on return.
  S->CloseMode = fcm_Hide;
  TRef<TFormServices> Hold = TRef<TFormServices>::Adopt(S);
  auto* Dlg = new TFrameAudioExport(S->Root, true, true, true);
  Dlg->CreateControls(AOutput, ABitRate, ABitRateList, ABitRateLabel, AOkText, ACancelText);
  S->ToCenterOf(GetFormBounds(AParent));
  S->SetCaption(ACaption);
  const bool R = S->ShowModal(AParent);
  // After a cancel both arguments keep their old values. After OK the bit rate is stored even when
  // WAV was chosen.
  if (R) {
    ABitRate = Dlg->GetBitRateText();
    AOutput = Dlg->GetOutput();
  }
  return R;
}
