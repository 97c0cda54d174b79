/*
 * Saves a project's sound as an MP3 or WAV file on a worker thread. ExportAudio asks for format,
 * bit rate and path on the main thread, and ExtractInThread stores the answers in the single job
 * slot. ThreadProc takes the job out, converts it and posts the result back, while
 * DoProgressFromThread posts percentages on the way. PostCallback receives both kinds of message,
 * updates the progress panel and ends the job through OnFinished. The job fields and the progress
 * fields are shared by both threads and are exchanged under the monitor.
 */
#include "app/windows/KivAudioExport.h"

#include <cmath>

#include "app/windows/FrameAudioExport.h"
#include "app/windows/ProgressPanel.h"
#include "base/Exception.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/services/FrameFormSaveDialog.h"
#include "toolkit/services/FrameMessageBox.h"

const char16_t* const AUDIOEXPORTBITRATES = u"64|96|128|160|192|256|320";
const char16_t* const AUDIOEXPORTDEFBITRATE = u"256";

namespace {

enum : int32_t { MsgJobDone = 0, MsgProgress = 1 };

// One job as the worker took it, sent back to the main thread when done.
class TCreateInfo : public TRefObject {
public:
  // Owned by the job once taken from the slot; ThreadProc frees it after the conversion, before
  // the job is posted.
  TIniFile* Project = nullptr;
  String Path;
  TAudioOutput Output = aoMP3;
  int32_t BitRate = 0;
  int32_t Result = 0;  // the written duration in ms, 0 on failure
};

// Holds the monitor for a scope.
class TExportHold {
public:
  // Locking in the constructor and unlocking in the destructor also covers early exits, such as
  // the return on abort inside ThreadProc's wait.
  explicit TExportHold(TMonitor* M) : FM(M) { FM->Lock(); }
  ~TExportHold() { FM->Unlock(); }
  TExportHold(const TExportHold&) = delete;
  TExportHold& operator=(const TExportHold&) = delete;

private:
  TMonitor* FM;
};

}  // namespace

// Clears the owner's pointer when the progress panel is destroyed from elsewhere, for instance
// with its parent, so that later progress messages don't reach a dead panel. Comparing the sender
// keeps the end of an older panel from clearing the pointer to a newer one.
class TAudioExportPanelWatch : public TEventHandler {
public:
  explicit TAudioExportPanelWatch(TKivAudioExport* AOwner) : Owner(AOwner) {}
  TKivAudioExport* Owner;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) override {
    if (EventID == CTRL_EVENT_DESTROY && Owner && Sender == Owner->FProgressPanel) Owner->FProgressPanel = nullptr;
  }
};

TKivAudioExport::TKivAudioExport() : FPanelWatch(new TAudioExportPanelWatch(this)) { StartThread(); }

void TKivAudioExport::Dispose() {
  // Goes before the watch is freed, because the panel still holds the watch as a listener for its
  // destroy event.
  FreeProgressPanel();
  TRefObject::Free(std::exchange(FPanelWatch, nullptr));
  TRefObject::Free(std::exchange(FJobProject, nullptr));
  TAppPostMonitor::Dispose();
}

// Returns true once the job is handed over, not when the file is written. AProject passes to the
// exporter only then; after a false return it is still the caller's.
bool TKivAudioExport::ExportAudio(TFormServices* AParent, int32_t ADuration, TFrameControl* AProgressParent,
                                  const String& ADefaultPath, TIniFile* AProject) {
  FParent = AParent;
  if (ADuration == 0) {
    ShowFrameMessageBox(AParent, Lang(u"SynchWindow", u"ExportSndToFileErr1", u"The file has no sound to save."),
                        Lang(u"Messages", u"Caption_Info", u"Information"), {Lang(u"Common", u"BtnOK", u"OK")}, 0,
                        GetDlgIcon(dit_Information), 0);
    return false;
  }
  // One job slot: an export asked for while one runs is refused.
  if (FBusy) return false;
  // Output and Rate go into the dialog as its starting choice, MP3 at 256, and hold the user's
  // choice when it returns.
  Output = aoMP3;
  String Rate = AUDIOEXPORTDEFBITRATE;
  if (!ShowFrameAudioExport(AParent, Output, Rate, AUDIOEXPORTBITRATES, Lang(u"Common", u"Bitrate", u"Bit rate:"),
                            Lang(u"SynchWindow", u"ExportSndToFile", u"Save sound to file"),
                            Lang(u"Common", u"BtnOk", u"OK"), Lang(u"Common", u"BtnCancel", u"Cancel")))
    return false;
  // A text that is not a whole number ends the export quietly.
  const int32_t Kbps = StrToIntDef(Rate, -1);
  // Two different defaults expose a failed conversion: "abc" gives -1 and -2, which differ, while
  // "256" gives 256 both times.
  if (Kbps != StrToIntDef(Rate, -2)) return false;
  if (!ALLOCSAVEDIALOG) return false;
  TRef<TFrameFormSaveDialog> Dlg = TRef<TFrameFormSaveDialog>::Adopt(ALLOCSAVEDIALOG(AParent));
  if (!Dlg) return false;
  if (Output == aoWAV) {
    Dlg->Filter = Lang(u"Messages", u"SaveDialogWAV", u"WAV files ") + u"(*.wav)" + u"|*.wav";
    Dlg->DefaultExt = u"wav";
  } else {
    Dlg->Filter = Lang(u"Messages", u"SaveDialogMP3", u"MP3 files ") + u"(*.mp3)" + u"|*.mp3";
    Dlg->DefaultExt = u"mp3";
  }
  // The name proposed carries the chosen format's extension: a WAV export
  // offered as "<clip>.mp3" would write WAV data under an MP3 name (and ask
  // to replace an MP3 that has nothing to do with it).
  Dlg->FileName = ADefaultPath.empty() ? ADefaultPath : ChangeFileExt(ADefaultPath, u"." + Dlg->DefaultExt);
  // An empty name must not go further, since an empty FJobPath is how the worker recognises that
  // there is no job.
  if (!Dlg->Execute() || Dlg->FileName.empty()) return false;
  const String Path = Dlg->FileName;
  try {
    if (FileExists(Path)) FileDelete(Path);
  } catch (const Exception&) {
    // The writer replaces the file or fails; the job reports nothing either way.
  }
  // The dialog's rate is in thousands of bits per second, so 256 is passed on as 256000.
  ExtractInThread(Path, AProject, Output, Kbps * 1000);
  FreeProgressPanel();
  FProgressPanel = AllocProgressPanel(AProgressParent);
  if (FProgressPanel) {
    FProgressPanel->GetEvents()->Add(CTRL_EVENT_DESTROY, FPanelWatch);
    FProgressPanel->SetProgress(String(), 0);
  }
  return true;
}

void TKivAudioExport::ExtractInThread(const String& APath, TIniFile* AProject, TAudioOutput AOutput,
                                      int32_t ABitRate) {
  FBusy = true;
  TExportHold Hold(this);
  // Frees a project still in the slot before the new one takes its place. The path that marks the
  // slot as filled is set under the same hold, so the worker sees the job complete or not at all.
  TRefObject::Free(std::exchange(FJobProject, AProject));
  FJobOutput = AOutput;
  FJobBitRate = ABitRate;
  FJobPath = APath;
}

void TKivAudioExport::ThreadProc() {
  for (;;) {
    TRef<TCreateInfo> Info = MakeRef<TCreateInfo>();
    {
      // Bare Lock/Unlock through the guard: Await must release the monitor.
      TExportHold Hold(this);
      while (!GetAborted() && FJobPath.empty()) Await();
      if (GetAborted()) return;
      // Moving the project and the path out empties the slot and makes the next pass wait. The
      // output format stays behind because PostCallback reads it for the progress text.
      Info->Project = std::exchange(FJobProject, nullptr);
      Info->Path = std::exchange(FJobPath, String());
      Info->Output = FJobOutput;
      Info->BitRate = FJobBitRate;
    }
    try {
      Info->Result = ConvertTracksToFile(Info->Project, Info->Path, Info->Output, Info->BitRate,
                                         [this](TRefObject* Sender, int32_t Pos, int32_t Total, bool& Cancel) {
                                           DoProgressFromThread(Sender, Pos, Total, Cancel);
                                         });
    } catch (const std::exception&) {
      // A failed conversion becomes a duration of 0, which OnFinished reports as not saved; an
      // exception leaving the thread would end the program.
      Info->Result = 0;
    }
    TRefObject::Free(std::exchange(Info->Project, nullptr));
    // Detach gives the job's reference to the message; without a post box the job stays with Info
    // and is released at the end of the pass.
    if (TAppPostBox* Box = PostBox()) Box->PostMessage(MsgJobDone, Info.Detach());
  }
}

void TKivAudioExport::DoProgressFromThread(TRefObject*, int32_t Position, int32_t Total, bool& Cancel) {
  if (GetAborted()) {
    Cancel = true;
    return;
  }
  bool Post = false;
  {
    TExportHold Hold(this);
    // At most one progress message is under way. Reports arriving before PostCallback clears the
    // flag are dropped, so a fast conversion can't flood the main thread. Total must be positive
    // as it is the divisor: 1500 of 6000 gives 25.
    if (!FProgressPending && Total > 0) {
      FProgressPending = true;
      FPercent = int32_t(std::lround(double(Position) / double(Total) * 100.0));
      Post = true;
    }
  }
  if (Post)
    if (TAppPostBox* Box = PostBox()) Box->PostMessage(MsgProgress, nullptr);
}

void TKivAudioExport::PostCallback(int32_t EventID, TRefObject*& Data) {
  if (EventID == MsgJobDone) {
    OnFinished(Data);
    return;
  }
  if (EventID != MsgProgress) return;
  int32_t Percent = 0;
  TAudioOutput Out = aoMP3;
  {
    // Clears the flag and copies the values in one hold, then updates the panel outside it, so the
    // worker isn't kept waiting by the drawing.
    TExportHold Hold(this);
    FProgressPending = false;
    Percent = FPercent;
    Out = FJobOutput;
  }
  if (FProgressPanel)
    FProgressPanel->SetProgress(Out == aoMP3 ? Lang(u"Messages", u"CreatingEncodingMP3", u"Creating MP3 file...")
                                             : Lang(u"Messages", u"CreatingEncodingWAV", u"Creating WAV file..."),
                                Percent);
}

void TKivAudioExport::OnFinished(TRefObject* Info) {
  auto* I = dynamic_cast<TCreateInfo*>(Info);
  if (I) FLastResult = I->Result;
  // The slot is released and the panel removed before the message box opens, and also when Info is
  // not a job, so neither depends on the user's answer.
  FBusy = false;
  FreeProgressPanel();
  // The user learns where the sound went, or that it did not.
  if (!I || !FParent) return;
  const bool Saved = I->Result > 0;
  const String Text = (Saved ? Lang(u"Messages", u"AudioSaved", u"The sound was saved to the file:")
                             : Lang(u"Messages", u"AudioNotSaved", u"The sound could not be saved to the file:")) +
                      u"\r" + I->Path;
  ShowFrameMessageBox(FParent, Text,
                      Saved ? Lang(u"Messages", u"Caption_Info", u"Information")
                            : Lang(u"Messages", u"Caption_Error", u"Error"),
                      {Lang(u"Common", u"BtnOK", u"OK")}, 0, GetDlgIcon(Saved ? dit_Information : dit_Error), 0);
}

void TKivAudioExport::FreeProgressPanel() {
  // The field is emptied before the panel is freed, so the watch finds no match when the destroy
  // event arrives, and a second call does nothing.
  if (TProgressPanel* P = std::exchange(FProgressPanel, nullptr)) P->Free();
}
