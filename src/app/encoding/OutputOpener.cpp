/*
 * Starts openers for output files and ties each later exit report to its file. A started opener
 * gets a fresh number, which serves both as the message id of its report and as its key in
 * FPending, so OnEnd can find the path and caption again. Closing shuts the box and empties the
 * map, so a late report matches no entry.
 */
#include "app/encoding/OutputOpener.h"

#include <utility>

#include "base/Localization.h"
#include "base/PostBox.h"
#include "files/Log.h"

TOutputOpener::TOutputOpener(TTellFunc Tell)
    : FTell(std::move(Tell)), FBox(AppPostman()->AllocPostBox(MakeMethod<&TOutputOpener::OnEnd>(this))) {}

String TOutputOpener::NoOpenerText(const String& Path, TWhat What) {
  return (What == owFolder ? Lang(u"Messages", u"OutputNoFolderOpener",
                                  u"No program could be started to show the folder of the file.")
                           : Lang(u"Messages", u"OutputNoOpener", u"No program could be started to open the file.")) +
         u"\r" + Path;
}

bool TOutputOpener::Open(TOpenFileFunc Open, const String& Path, const String& Caption, TWhat What) {
  const int32_t ID = FNextID++;
  // An entry is kept only when the hook reports a start, so OnEnd has nothing to say about a file
  // whose start already failed here.
  if (Open && !FBox->GetClosed() && Open(Path, TProcessEndReport{FBox, ID})) {
    FPending[ID] = TPending{Path, Caption, What};
    return true;
  }
  if (Log) Log->Str(u"no opener could be started for " + Path);
  if (FTell && !FBox->GetClosed()) FTell(Caption, NoOpenerText(Path, What));
  return false;
}

void TOutputOpener::OnEnd(int32_t MessageID, TRefObject*& Data) {
  const auto* D = dynamic_cast<TProcessEndData*>(Data);
  const auto It = FPending.find(MessageID);
  if (!D || It == FPending.end()) return;
  const TPending P = std::move(It->second);
  FPending.erase(It);
  // Ended by a signal, the opener (or the application it became) was stopped
  // from outside: that is no failure to open.
  if (D->End.Signal != 0 || D->End.ExitCode == 0) return;
  if (Log) Log->Str(u"the opener of " + P.Path + u" " + ProcessEndText(D->End));
  if (!FTell) return;
  // The message runs a modal loop, in which the owner may close this.
  const TRef<TOutputOpener> Hold = TRef<TOutputOpener>::Share(this);
  // Close empties FTell, which would destroy the function while it runs; this copy outlives the
  // call.
  const TTellFunc Tell = FTell;
  Tell(P.Caption, NoOpenerText(P.Path, P.What));
}

void TOutputOpener::Close() {
  if (FBox) FBox->Close();
  FTell = {};
  FPending.clear();
}

void TOutputOpener::Dispose() {
  Close();
  TRefObject::Free(std::exchange(FBox, nullptr));
  TRefObject::Dispose();
}
