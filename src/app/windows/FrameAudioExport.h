#pragma once
// The small options dialog of the soundtrack export: the output format
// (MP3 or WAV) and, for MP3, the bit rate in kilobits per second, each a
// drop-down row of an option list, over an OK and a Cancel button.
#include <cstdint>

#include "base/Types.h"
#include "media/soundtrack/SoundtrackExport.h"
#include "toolkit/services/FrameDialogForm.h"

class TComboProp;
class TFrameOptionsList;
class TOptionsLine;

class TFrameAudioExport : public TFrameDialogForm {
public:
  using TFrameDialogForm::TFrameDialogForm;

  TFrameOptionsList* Options = nullptr;
  TComboProp* FormatCell = nullptr;   // "MP3|WAV": its index is the TAudioOutput
  TOptionsLine* BitRateRow = nullptr;
  TComboProp* BitRateCell = nullptr;  // the items of the bit-rate list

  // The rows, starting on AOutput and showing ABitRate; the buttons.
  void CreateControls(TAudioOutput AOutput, const String& ABitRate, const String& ABitRateList,
                      const String& ABitRateLabel, const String& AOkText, const String& ACancelText);
  // The chosen format: WAV for the second item, else MP3.
  TAudioOutput GetOutput();
  // The text shown on the bit-rate drop-down.
  String GetBitRateText();
  // The bit-rate row is enabled only while MP3 is chosen.
  void UpdateModeStatus();
  // Width 300; height the rows' laid-out height over the button row.
  void LayoutBox();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

// The modal options dialog over AParent; true when closed with OK, and then
// AOutput and ABitRate hold the choice.
bool ShowFrameAudioExport(TFormServices* AParent, TAudioOutput& AOutput, String& ABitRate,
                          const String& ABitRateList, const String& ABitRateLabel, const String& ACaption,
                          const String& AOkText, const String& ACancelText);
