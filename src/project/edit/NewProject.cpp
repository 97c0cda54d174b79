/*
 * Fills a project with the keys, button lists and transitions an empty one starts with, and
 * changes or searches slide times. InitKivProject runs the whole sequence; its order of writes is
 * the stored order of the keys, so a step moved there changes the layout of new projects. The
 * transitions are copied from the program's and the user's effect stores, which are open only
 * while the copying lasts. The time helpers work on the slide list alone and count in
 * milliseconds.
 */
#include "project/edit/NewProject.h"

#include <algorithm>

#include "app/core/KivProgram.h"
#include "app/core/LangTypes.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"
#include "slideshow/effects/EffectStores.h"

namespace {

// The defaults of an empty project, in their stored order. A "key=value"
// entry is a choice: with the default 1 it selects that value, without a
// default it changes nothing.
constexpr const char16_t* NewProjectDefaults[] = {
    // Duration and playback.
    u"::DefDuration:5000", u"::opt_repeat:Close", u"::opt_manualshow:0", u"::opt_synchpermitcontrol:1",
    u"::opt_exitonmove:0", u"::opt_lockwheel:1", u"::opt_leftmouse:None", u"::opt_rightmouse:Next slide",
    u"::opt_hidecursor:2", u"::opt_hc2_hideinterval:3", u"::opt_fcp:1",
    // Navigation bar.
    u"::opt_nav_schema:Video style", u"::opt_hidenavbar:1", u"::opt_nav_hideinterval:3", u"::opt_nav_fadein:200",
    u"::opt_nav_hidefadeout:300", u"::opt_nav_viewscale:9", u"::opt_nav_usevideoscale:0", u"::opt_nav_offset:1.5",
    u"::opt_cp:Bottom", u"::opt_nav_hue:0", u"::opt_nav_wndbottom:1", u"::opt_nav_showbg:1",
    u"::opt_nav_videoexit:1",
    // Screen.
    u"::AspectRatio:", u"::opt_scr_full:1", u"::opt_scr_width:1920", u"::opt_scr_height:1080",
    u"::opt_scr_hidercolor:0", u"::opt_withoutborder:0", u"::opt_scr_caption:", u"::opt_scr_unsharpamount:0",
    // Background.
    u"::opt_bstyle:1", u"::opt_bstyle=1:1", u"::opt_bstyle=3", u"::opt_bstyle=2", u"::opt_bfn:", u"::opt_bcolor:0",
    u"::opt_bcolor1:16711680", u"::opt_bcolor2:0", u"::opt_bcolorStyle:0", u"::opt_bsize:100",
    u"::opt_scrpercent:100", u"::opt_slidemode:0",
    // Comments.
    u"::Comment_DefText:", u"::Comment_FontName:Arial", u"::Comment_FontStyle:", u"::Comment_FontColor:16777215",
    u"::Comment_LineHeight:4", u"::Comment_Align:Center", u"::Comment_LinesSpacing:0", u"::Comment_Offset:3",
    u"::Comment_Position:Top",
    // Icon, synchronisation, logo.
    u"::opt_useicon:0", u"::opt_iconfn1:", u"::opt_syncmode:1", u"::opt_pausewheninactive:1", u"::opt_logo:0",
    u"::opt_logo_fn:", u"::opt_logo_pos:7", u"::opt_logo_opacity:100", u"::opt_logo_offset:20",
    u"::opt_logo_size:30",
    // Viewer lock and exit.
    u"::opt_usepass:0", u"::opt_Pass:", u"::opt_runapponexit:0", u"::opt_runapponexitfn:",
    u"::opt_runapponexitiflastslide:1", u"::opt_runapponexitiflastslide=1:1", u"::opt_runapponexitiflastslide=0:",
    u"::opt_lockf1:0",
    // Project kind, export and style.
    u"::IsTemplate:0", u"::opt_exportaudiotracks:0", u"::opt_exportaudiotracksbitrate:256",
    u"::style_name:My style", u"::style_category:User styles", u"::style_author:", u"::style_useaspect:0",
    u"::style_guid:", u"::opt_prog_voicefolder:", u"::opt_locktrackofslides:0", u"::opt_exefn:", u"::opt_exezipfn:",
    u"::opt_scrfn:", u"::opt_macfolder:"};

// The comment and project shadows, written after the navigation buttons.
constexpr const char16_t* NewProjectShadows[] = {
    u"::Comment_ShadowEnable:1",       u"::Comment_ShadowColor:0",      u"::Comment_ShadowAngle:45",
    u"::Comment_ShadowDistance:1.5",   u"::Comment_ShadowSize:16",      u"::Comment_ShadowOpacity:59",
    u"::Comment_ShadowSpreadIndex:0",  u"::opt_global_ShadowEnable:0",  u"::opt_global_ShadowColor:0",
    u"::opt_global_ShadowAngle:45",    u"::opt_global_ShadowDistance:1.5", u"::opt_global_ShadowSize:16",
    u"::opt_global_ShadowOpacity:59",  u"::opt_global_ShadowSpreadIndex:0"};

// The caller owns the list; InitKivProject adopts it into a TRef at once.
TStringList* NewProjectList(std::initializer_list<const char16_t*> Items) {
  auto* L = new TStringList();
  for (const char16_t* S : Items) L->Add(S);
  return L;
}

// An effect store file loaded into a tree of its own (empty when missing)
// with a manager over it; both go with this holder.
class TNewProjectStore {
public:
  explicit TNewProjectStore(const String& FileName) : Ini(MakeRef<TIniFile>()) {
    // A load that fails may leave part of a tree behind, so it is cleared: the manager sees either
    // the whole store or an empty one.
    if (FileExists(FileName) && !Ini->LoadFromFile(FileName)) Ini->Clear();
    auto* Data = new TIniEffectManagerData(Ini.Get());
    // The GetUserEffManager hook, when set, supplies the manager; otherwise a plain one is made
    // over the same data.
    Manager = TRef<TKIVEffectManager>::Adopt(GetUserEffManager ? GetUserEffManager(Data)
                                                               : new TKIVEffectManager(Data));
  }
  // The manager goes before the tree, because its data reads from Ini.
  ~TNewProjectStore() { Manager = TRef<TKIVEffectManager>(); }
  TNewProjectStore(const TNewProjectStore&) = delete;
  TNewProjectStore& operator=(const TNewProjectStore&) = delete;

  TRef<TIniFile> Ini;
  TRef<TKIVEffectManager> Manager;
};

}  // namespace

// The values are set outright, not as defaults, so a second call on a loaded project replaces what
// the file held with the running program's values.
void InitGlobalKivParams(TKivProject* Project) {
  if (!Project) return;
  TKivProgram* P = Prog(TResumeProc());
  Project->SetString(u"::filetype", KivProjectFileType);
  // The product with the version and minor version ("KIV Vistrel 12.05"),
  // and that version followed by a blank and the beta text ("12.05 ").
  Project->SetString(u"::CreationTool", P->NameWithVersion);
  Project->SetString(u"::KivVersion", P->Version + P->MinorVersion + u" " + P->BetaText);
  Project->SetString(u"::globalversion", u"1");
  Project->SetInt(u"::minorversion", 34);
  Project->SetString(u"::type", u"save");
  Project->SetString(u"::PathToButtons", P->ButtonsRoot);
}

void SetupDefaultTransitions(TKIVEffectManager* Manager, bool WithDissolve) {
  if (!Manager) return;
  TNewProjectStore Main(GetEffectFilename());
  TNewProjectStore User(GetUserEffectFilename());
  // The program's store decides and the user's is asked only when it gives no time. If both are
  // empty, the empty string is still passed to SetEffectTime at the end.
  String Time = Main.Manager->GetEffectTime();
  if (Time.empty()) Time = User.Manager->GetEffectTime();
  const char16_t* const Names[] = {u"dissolve", u"default"};
  for (const char16_t* Name : Names) {
    // Comparing pointers is enough here, as Name is itself an element of Names.
    if (!WithDissolve && Name == Names[0]) continue;
    if (TEffectProp* Have = Manager->FindEffect(Name)) {
      // A transition Manager already has keeps its settings and is only checked.
      Have->SetChecked(cbs_Checked);
      continue;
    }
    TEffectProp* From = Main.Manager->FindEffect(Name);
    if (!From) From = User.Manager->FindEffect(Name);
    if (!From) continue;
    if (TEffectProp* New = Manager->AllocEffect()) {
      // Copied into an effect of Manager's own, since From goes away with Main and User when this
      // function returns.
      New->Assign(From, true);
      New->SetChecked(cbs_Checked);
    }
  }
  Manager->SetEffectTime(Time);
}

void InitKivProject(TKivProject* Project, bool WithDissolve) {
  if (!Project) return;
  Project->UnlockProject();
  InitGlobalKivParams(Project);
  // The same 5000 as "::DefDuration" in the defaults, so change the two together.
  Project->SetInt(u":virt:virtdefduration", 5000);
  for (const char16_t* Path : NewProjectDefaults) Project->InitDef(Path);
  // The fallback is empty: without a text in the language file the project name is empty.
  Project->SetString(u"::projectname", ReadLng(u"Messages", u"DefaultProjectName", String()));
  TRef<TStringList> Nav = TRef<TStringList>::Adopt(NewProjectList({u"home", u"pause", u"print"}));
  Project->WriteNavButtons(u"opt_newnavbutton", u"opt_newnavbuttons_count", Nav.Get());
  // The assignment releases the first list, so WriteNavButtons must be done with a list when it
  // returns.
  Nav = TRef<TStringList>::Adopt(NewProjectList({u"help", u"exit", u"backward", u"forward"}));
  Project->WriteNavButtons(u"opt_cpbutton_def", u"opt_cpbuttons_def_count", Nav.Get());
  for (const char16_t* Path : NewProjectShadows) Project->InitDef(Path);
  Project->SetSavedKivFn(String());
  SetupDefaultTransitions(Project->EffectManager, WithDissolve);
}

// Example: with Time 12000 and a total of 10000 the points go to 14000; with Time 0 they go to
// 12000, so the target is at least 2000 past the present end.
bool MoveAllPointsToRight(TKivProject* Project, int32_t Time) {
  if (!Project || Project->Slides->GetCount() < 2) return false;
  TSlides* Slides = Project->Slides;
  // ShiftPoints gets no slides as arguments; the selection tells it which to move.
  Slides->SelectAll(true);
  const bool Result = Slides->ShiftPoints(std::max(Time, Project->TotalTime()) + 2000);
  // Everything is deselected, also after a failed shift; the selection from before the call is not
  // restored.
  Slides->SelectAll(false);
  return Result;
}

bool SetLastSlideToMusicEnd(TKivProject* Project, int32_t MusicEnd) {
  if (!Project || Project->Slides->GetCount() == 0 || MusicEnd == 0) return false;
  TSlide* Last = Project->Slides->GetItem(Project->Slides->GetCount() - 1);
  const int32_t Start = Last->GetPosition();
  // With Start 10000, a MusicEnd of 10099 is refused and 10100 gives a slide of 100 ms. The sum is
  // taken in 64 bits so that a large Start can't overflow.
  if (int64_t(Start) + 100 > MusicEnd) return false;
  Last->SetTime(MusicEnd - Start);
  return true;
}

// A slide covers its start but not its end: with starts at 0, 5000 and 9000, Time 5000 gives 1 and
// 4999 gives 0. For the last slide the loop asks for the position one past the list, which has to
// be the end of the show; times from there on, or before the first slide, give -1. A slide of zero
// length is never found.
int32_t FindSlideAtTime(int32_t Time, TKivProject* Project) {
  if (!Project) return -1;
  TSlides* Slides = Project->Slides;
  for (int32_t I = 0; I < Slides->GetCount(); ++I)
    if (Slides->GetPosition(I) <= Time && Slides->GetPosition(I + 1) > Time) return I;
  return -1;
}
