#include "app/windows/FormDump.h"

#include <cxxabi.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Timers.h"
#include "base/TraceMark.h"
#include "base/UTF8.h"
#include "platform/forms/QzForm.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/lists/AnimationHelper.h"
#include "toolkit/lists/FrameList.h"

namespace {

// How often the dump is compared with the windows: short, so a driver sees a
// window, a dialog or a change of the keyboard focus within a frame or two.
constexpr int32_t FormDumpPeriodMs = 15;

struct TFormDumpState {
  std::string Path;
  std::string Last;
  uint64_t (*WindowId)(TFormServices*) = nullptr;
  TTimerEvent* Timer = nullptr;
  bool ExitHooked = false;
  // The file exists (with the text Last).
  bool Written = false;
  // The timer's next look at the windows, no sooner.
  std::chrono::steady_clock::time_point NextDue{};
};
TFormDumpState* DumpState = nullptr;

std::string ClassName(const TFrameControl* C) {
  const char* Raw = typeid(*C).name();
  int Status = 0;
  std::unique_ptr<char, void (*)(void*)> D(abi::__cxa_demangle(Raw, nullptr, nullptr, &Status), std::free);
  return Status == 0 && D ? std::string(D.get()) : std::string(Raw);
}

std::string Quoted(const String& S) {
  std::string R = "\"";
  for (char C : StringToSysPath(S)) {
    if (C == '"' || C == '\\') R += '\\';
    if (C == '\n' || C == '\r') C = ' ';
    R += C;
  }
  return R + "\"";
}

std::string RectText(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

String ControlCaption(TFrameControl* C) {
  if (auto* Cap = dynamic_cast<TFrameCaption*>(C)) return Cap->GetText();
  if (auto* B = dynamic_cast<TFrameButton*>(C)) return B->Caption ? B->Caption->GetText() : String();
  if (auto* Cb = dynamic_cast<TFrameCheckBox*>(C)) return Cb->GetCaption() ? Cb->GetCaption()->GetText() : String();
  if (auto* E = dynamic_cast<TFrameEdit*>(C)) return E->GetText();
  if (auto* P = dynamic_cast<TFrameSmallProgress*>(C)) return P->GetDisplayText();
  // A panel's own line of text (a menu bar's cells).
  if (auto* Pn = dynamic_cast<TFramePanel*>(C)) return Pn->Caption;
  return String();
}

// A ticked box, a speed button shown pressed in, the highlighted row of a list.
bool ControlChecked(TFrameControl* C) {
  if (auto* Cb = dynamic_cast<TFrameCheckBox*>(C)) return Cb->GetChecked();
  if (auto* Sb = dynamic_cast<TFrameSpeedButton*>(C)) return Sb->Checked;
  if (auto* It = dynamic_cast<TFrameListItem*>(C)) return It->IsActiveItem();
  return false;
}

// A control on its way to a new place: it, or a control it lies in, glides.
bool ControlMoving(TFrameControl* C) {
  for (; C; C = C->Parent)
    if (TMoveHelper* H = FindMoveHelper(C); H && H->IsAnimating()) return true;
  return false;
}

void DumpControl(std::string& Out, TFrameControl* C) {
  if (!C || !C->GetVisible()) return;
  const TPoint P = C->ClientToAbsolute(0, 0);
  Out += "control " + ClassName(C) + " " + Quoted(C->GetName()) + " " +
         RectText({P.X, P.Y, P.X + C->Width, P.Y + C->Height}) + " " + Quoted(ControlCaption(C)) +
         " enabled=" + (C->GetEnabled() ? "1" : "0") + " checked=" + (ControlChecked(C) ? "1" : "0") +
         " focused=" + (C->Focused ? "1" : "0");
  // A caption cut short to fit shows an ellipsis in place of its end.
  if (auto* Cap = dynamic_cast<TFrameCaption*>(C); Cap && Cap->Mode == 2) Out += " shortened=1";
  if (ControlMoving(C)) Out += " moving=1";
  Out += "\n";
  for (int32_t I = 0; I < C->Children.Count(); ++I) DumpControl(Out, C->Children.GetControl(I));
}

void OnDumpTimer(void*, TTimerEvent*) {
  if (!DumpState) return;
  const auto Start = std::chrono::steady_clock::now();
  if (Start < DumpState->NextDue) return;
  UpdateFormDump();
  // Describing a window of many controls (a list of hundreds of files) takes
  // longer than the period on a loaded machine: the next look waits three
  // times as long as this one took, so the windows' own work keeps most of
  // the thread instead of the dump taking all of it.
  const auto End = std::chrono::steady_clock::now();
  DumpState->NextDue = End + 3 * (End - Start);
}

void RemoveDumpAtExit() {
  if (DumpState) std::remove(DumpState->Path.c_str());
}

// Removes the dumps (and their temporary files) of processes that are gone,
// killed before they could remove their own: "forms-<pid>.txt" and
// "forms-<pid>.txt.tmp" whose process does not exist.
void RemoveStaleDumps(const std::string& Folder) {
  DIR* D = opendir(Folder.c_str());
  if (!D) return;
  std::vector<std::string> Stale;
  while (const dirent* E = readdir(D)) {
    const std::string Name = E->d_name;
    constexpr std::string_view Head = "forms-";
    if (Name.size() <= Head.size() || Name.compare(0, Head.size(), Head) != 0) continue;
    size_t End = Head.size();
    while (End < Name.size() && std::isdigit(uint8_t(Name[End]))) ++End;
    const std::string Tail = Name.substr(End);
    if (End == Head.size() || End - Head.size() > 9 || (Tail != ".txt" && Tail != ".txt.tmp")) continue;
    const pid_t Pid = pid_t(std::stol(Name.substr(Head.size(), End - Head.size())));
    if (Pid > 0 && Pid != getpid() && kill(Pid, 0) != 0 && errno == ESRCH) Stale.push_back(Name);
  }
  closedir(D);
  for (const std::string& Name : Stale) unlink((Folder + "/" + Name).c_str());
}

}  // namespace

std::string FormDumpText() {
  std::string Out;
  for (TQzForm* F = GetFirstForm(); F; F = GetNextForm(F)) {
    auto* SF = dynamic_cast<TServiceForm*>(F);
    TDrawFormServices* S = SF ? SF->Services : nullptr;
    if (!S || !S->GetVisible()) continue;
    const uint64_t Id = DumpState && DumpState->WindowId ? DumpState->WindowId(S) : 0;
    Out += "form " + std::to_string(Id) + " " + Quoted(S->GetCaption()) + " " + RectText(S->GetBoundsRect()) +
           " active=" + (S->GetActive() && S->ModalLockCount == 0 ? "1" : "0") + "\n";
    DumpControl(Out, S->Root);
  }
  return Out;
}

void UpdateFormDump() {
  if (!DumpState) return;
  std::string Text = FormDumpText();
  if (DumpState->Written && Text == DumpState->Last) return;
  const std::string Tmp = DumpState->Path + ".tmp";
  // The temporary file is made anew, private to the user, never through a
  // link: whatever stands at its name (a leftover, a planted link) is
  // removed first, and a file that appears meanwhile fails the open.
  unlink(Tmp.c_str());
  const int Fd = open(Tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd >= 0) {
    bool Ok = true;
    for (size_t Done = 0; Ok && Done < Text.size();) {
      const ssize_t N = write(Fd, Text.data() + Done, Text.size() - Done);
      if (N > 0)
        Done += size_t(N);
      else if (N == 0 || errno != EINTR)
        Ok = false;
    }
    if (close(Fd) == 0 && Ok && std::rename(Tmp.c_str(), DumpState->Path.c_str()) == 0) {
      DumpState->Last = std::move(Text);
      DumpState->Written = true;
      TraceMark("form dump written");
      return;
    }
  }
  unlink(Tmp.c_str());
}

void StartFormDump(uint64_t (*WindowId)(TFormServices* Form)) {
  const char* Folder = std::getenv("VC_FORM_DUMP");
  if (!Folder || !*Folder || DumpState) return;
  RemoveStaleDumps(Folder);
  DumpState = new TFormDumpState;
  DumpState->Path = std::string(Folder) + "/forms-" + std::to_string(getpid()) + ".txt";
  DumpState->WindowId = WindowId;
  TTimerProc Proc;
  Proc.Code = &OnDumpTimer;
  DumpState->Timer = CreateTimerEvent(Proc, FormDumpPeriodMs, 0);
  std::atexit(&RemoveDumpAtExit);
  // The windows shown so far are described at once, not a period later.
  UpdateFormDump();
}

void StopFormDump() {
  if (!DumpState) return;
  if (DumpState->Timer) ReleaseTimerEvent(DumpState->Timer);
  std::remove(DumpState->Path.c_str());
  delete std::exchange(DumpState, nullptr);
}
