/*
 * Implements a slide as an option store over an INI section, plus the duration and start that
 * place it on the time line. Reads and writes by path pass through GetDataInt and SetDataInt,
 * which translate a few keys between stored and user form and compute the "virt" section.
 * Durations change through SetTimeEx, which drops the cached starts of the slides behind it;
 * GetPosition fills them again on demand. Index and Owner are kept up to date by the list, and
 * neighbours, transitions and sound comments are reached through them, so a slide in no list
 * mostly answers with zero or empty values.
 */
#include "project/edit/Slide.h"

#include "app/core/KivProgram.h"
#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slides.h"
#include "project/edit/TrackList.h"
#include "project/format/IniQueries.h"
#include "project/format/ValueCodecs.h"
#include "project/model/MainObjects.h"
#include "project/model/MediaQueries.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectProp.h"

namespace {

bool SlideSetting(const char16_t* Path) { return Prog(TResumeProc())->GetBool(Path); }

// The picture's file name without folder and extension.
String SlidePictureName(TSlide* Slide) { return ChangeFileExt(ExtractFileName(Slide->GetPicture()), u""); }

}  // namespace

TSlide::TSlide(TKivProject*, TSlideCreateMode Mode) {
  IniItem = new TIniSection();
  FOwnsStore = true;
  for (const char16_t* P : {u"::SlideID:", u"::TemplateGuid:", u"::KFSD:0", u"::Pers_RunApp:0", u"::RunAppFN:",
                            u"::Pers_EndAction:0", u"::DialogPause:1"})
    InitDef(P);
  SetBool(u"::ScaleMode:0", Mode == SlideCreateNormal && SlideSetting(u":Main:sav_slide_scalekeyframes:1"));
  for (const char16_t* P : {u"::LinkedAudio:", u"::StyleOptions:", u"::ScaleTimes:", u"::bstyle:1", u"::bstyle=0:1",
                            u"::bstyle=1", u"::bstyle=3", u"::bstyle=2", u"::bcolor1:16711680", u"::bcolor2:0",
                            u"::bcolorStyle:0", u"::bsize:100", u"::meta_FullTime:0", u"::CoverMode:0", u"::bstyle=4",
                            u"::CustomEffBg:3", u"::TransparentBg:0"})
    InitDef(P);
  if (SlideSetting(u":Main:sav_slide_scalekeyframes:1")) SetScaleMode(1);
  if (SlideSetting(u":Main:sav_keepslideduration:0")) SetKFSD(true);
}

void TSlide::Dispose() {
  // A section installed by SetStore belongs to someone else and is left alone. The pointer is
  // cleared before the base class is disposed, so nothing there can reach a freed section.
  if (FOwnsStore) TRefObject::Free(IniItem);
  IniItem = nullptr;
  FOwnsStore = false;
  TItemOptionsStore::Dispose();
}

void TSlide::SetStore(TIniList* Store) {
  // Without this test, passing the owned section again would free the very store being installed.
  if (Store == IniItem) return;
  if (FOwnsStore) TRefObject::Free(IniItem);
  IniItem = Store;
  FOwnsStore = false;
}

// An unknown "virt" key gives an empty value and never reaches the stored options. The key
// translations further down apply to the slide's own section, the one with an empty name; other
// sections are read unchanged.
TByteString TSlide::GetDataInt(const String& Section, const String& Key) {
  if (Section == u"virt") {
    if (Key == u"duration")
      return IntToByteString(SlideSetting(u":Main:sav_showfullslideduration:0") ? TimeAndNextEffect() : Time);
    if (Key == u"audiofn" && Owner) {
      String File;
      int32_t Duration = 0;
      if (!Owner->GetSlideSoundComment(Index, File, Duration)) return TByteString();
      // The duration is remembered because the "audiofn" path carries just a file name; SetDataInt
      // passes it on when the file is replaced.
      CommentDuration = Duration;
      return StringToByteString(File);
    }
    return TByteString();
  }
  const TByteString V = TItemOptionsStore::GetDataInt(Section, Key);
  if (!Section.empty()) return V;
  if (Key == u"Pers_EndAction") {
    const String S = V.ToString();
    // The stored name is turned into its index, so the third variant reads as 2. A name that
    // matches none of the four reads as empty.
    for (int32_t I = 0; I < 4; ++I)
      if (S == CSlideEndActionVariants[I]) return IntToByteString(I);
    return TByteString();
  }
  if (Key == u"SlideID") return V.IsEmpty() ? StringToByteString(SlidePictureName(this)) : V;
  // Stored 3 reads as 2, and an empty value stays empty, which keeps "not set" apart from style 0,
  // stored as 1.
  if (Key == u"bcolorStyle") return V.IsEmpty() ? V : IntToByteString(V.ToIntDef(0) - 1);
  return V;
}

void TSlide::SetDataInt(const String& Section, const String& Key, const TByteString& Value) {
  if (Section == u"virt") {
    if (Key == u"duration") {
      int32_t V = Value.ToIntDef(0);
      // The user's value includes the next transition when full durations are shown: 5000 with a
      // transition of 2000 stores 3000. A result of zero or less is ignored.
      if (SlideSetting(u":Main:sav_showfullslideduration:0") && Owner) V -= Owner->EffectDuration(Index + 1, false);
      if (V > 0) SetTimeEx(V);
    } else if (Key == u"audiofn" && Owner) {
      const String File = Value.ToString();
      String Cur;
      int32_t Duration = 0;
      Owner->GetSlideSoundComment(Index, Cur, Duration);
      // An unchanged file is not written again, so the volume and fades of the existing comment
      // survive. The last two arguments reset those settings for a new file and leave out the undo
      // record of the slide itself.
      if (File != Cur) Owner->SetSlideSoundComment(Index, File, CommentDuration, true, false);
    }
    return;
  }
  if (!Section.empty()) {
    TItemOptionsStore::SetDataInt(Section, Key, Value);
    return;
  }
  if (Key == u"Pers_EndAction") {
    const int32_t I = Value.ToIntDef(-1);
    // An index outside 0 to 3, or text that is no number, clears the key.
    TItemOptionsStore::SetDataInt(Section, Key,
                                  I >= 0 && I < 4 ? StringToByteString(CSlideEndActionVariants[I]) : TByteString());
    return;
  }
  if (Key == u"SlideID") {
    const String Name = SlidePictureName(this);
    const String V = Value.ToString();
    // For a picture named beach, entering "beach" stores an empty value and entering nothing
    // stores "beach"; both read back as "beach".
    TItemOptionsStore::SetDataInt(Section, Key, StringToByteString(V == Name ? String() : V.empty() ? Name : V));
    return;
  }
  if (Key == u"bcolorStyle") {
    TItemOptionsStore::SetDataInt(Section, Key, Value.IsEmpty() ? Value : IntToByteString(Value.ToIntDef(0) + 1));
    return;
  }
  TItemOptionsStore::SetDataInt(Section, Key, Value);
}

bool TSlide::GetKFSD() { return GetBool(u"::KFSD:0"); }
void TSlide::SetKFSD(bool V) { SetBool(u"::KFSD:0", V); }
int32_t TSlide::GetScaleMode() { return GetInt(u"::ScaleMode:0"); }
void TSlide::SetScaleMode(int32_t V) { SetInt(u"::ScaleMode:0", V); }
String TSlide::GetLinkedAudio() { return GetString(u"::LinkedAudio:"); }
void TSlide::SetLinkedAudio(const String& V) { SetString(u"::LinkedAudio:", V); }
TByteString TSlide::GetStyleOptions() { return GetData(u"::StyleOptions:"); }
void TSlide::SetStyleOptions(const TByteString& V) { SetData(u"::StyleOptions:", V); }
int32_t TSlide::GetFullTime() { return GetInt(u"::meta_FullTime:0"); }
void TSlide::SetFullTime(int32_t V) { SetInt(u"::meta_FullTime:0", V); }

TBaseSlideTimes TSlide::GetScaleTimes() {
  TBaseSlideTimes T;
  const TCommaList L = TIniItem::GetCommaList(IniItem ? IniItem->FindIdent(u"ScaleTimes") : nullptr);
  int32_t* Fields[3] = {&T.SlideTime, &T.EffectTime, &T.NextEffectTime};
  // The three numbers are stored in the order of Fields; a missing one becomes 0.
  for (int32_t I = 0; I < 3; ++I) *Fields[I] = L.ToInt(I, 0);
  return T;
}

void TSlide::SetScaleTimes(const TBaseSlideTimes& V) { SetString(u"::ScaleTimes:", BaseSlideTimes2Str(V)); }

String TSlide::GetSlideName() { return TIniItem::GetValue(IniItem ? IniItem->FindIdent(u"SlideID") : nullptr); }

void TSlide::SetSlideName(const String& V) {
  if (IniItem) IniItem->SetString(u"SlideID", V);
}

TIniObject* TSlide::NewObjects() { return GetRootObjectInSlideSection(IniItem); }

TIniObject* TSlide::Effects() { return FindEffectObject(IniItem, true); }

TKivProject* TSlide::GetProject() const { return Owner ? Owner->Project : nullptr; }

String TSlide::GetPicture() {
  if (!IniItem) return String();
  TKivProject* P = GetProject();
  // The Tracks section is found through the owning list, so a slide in no list looks up its
  // picture without it.
  TIniList* Clips = P ? P->Ini()->FindSection(u"Tracks") : nullptr;
  return GetFNOfObjectWithMinIndex(IniItem, Clips);
}

void TSlide::DeleteIdent(const String& Path) {
  if (!IniItem) return;
  String Key = Path;
  const size_t A = Path.find(u':');
  const size_t B = A == String::npos ? A : Path.find(u':', A + 1);
  // In "::KFSD:0" the second colon is at 1 and the third at 6, so the key is the four characters
  // between them. Without a third colon the key runs to the end of the text.
  if (B != String::npos) Key = Path.substr(B + 1, Path.find(u':', B + 1) - (B + 1));
  if (TIniItem* I = IniItem->FindIdent(Key)) TRefObject::Free(IniItem->Delete(I->Index));
}

String TSlide::GetCaption(int32_t Number) {
  String R = Number >= 0 ? IntToStr(Number + 1) + u". " : String();
  const String Name = GetSlideName();
  return R + (Name.empty() ? SlidePictureName(this) : Name);
}

int32_t TSlide::GetPositionFromTimes() {
  if (!Owner || Index == 0) return 0;
  TSlide* Prev = Owner->GetItem(Index - 1);
  if (!Prev) return 0;
  // The sum is formed in 64 bits and capped, so a very long show cannot wrap to a negative start.
  return int32_t(std::min<int64_t>(int64_t(Prev->GetPosition()) + Prev->Time, INT32_MAX));
}

int32_t TSlide::GetPosition() {
  if (!Owner) return 0;
  if (FPosition == SlidePosNotComputed) {
    // Iterative from the last computed slide, so long lists need no deep recursion.
    int32_t I = Index;
    while (I > 0 && Owner->GetItem(I - 1)->FPosition == SlidePosNotComputed) --I;
    // If slide 2 is the last computed one and slide 5 is asked for, slides 3, 4 and 5 are filled
    // in turn. Each finds its predecessor ready, and the computed slides remain an unbroken run
    // from the start of the list, which Reset_FPositions relies on.
    for (; I <= Index; ++I) {
      TSlide* S = Owner->GetItem(I);
      S->FPosition = S->GetPositionFromTimes();
    }
  }
  return FPosition;
}

void TSlide::SetTimeEx(int32_t Ms) {
  if (Ms == Time) return;
  const int32_t Old = Time;
  Time = Ms;
  // A slide's own start does not depend on its duration, so the reset begins with the next slide.
  if (Owner) Owner->Reset_FPositions(Index + 1);
  // The first values are recorded when the old duration was 0. Neither transition wraps here, so
  // the last slide counts no following transition.
  if (Old == 0) {
    FirstTime = Ms;
    FirstFullTime = Ms + (Owner ? Owner->EffectDuration(Index + 1, true) : 0);
    FirstEffectTime = Owner ? Owner->EffectDuration(Index, true) : 0;
  }
}

int32_t TSlide::GetSlideDuration() {
  return SlideSetting(u":Main:sav_showfullslideduration:0") ? TimeAndNextEffect() : Time;
}

bool TSlide::SetSlideDuration(int32_t Ms) {
  int32_t D = Ms;
  if (SlideSetting(u":Main:sav_showfullslideduration:0") && Owner) D -= Owner->EffectDuration(Index + 1, false);
  // A full duration of 3000 with a next transition of 3000 would leave 0; it is raised to 1 so
  // that the slide keeps a place on the time line.
  if (D < 2) D = 1;
  if (D == Time) return false;
  SetTimeEx(D);
  return true;
}

int32_t TSlide::GetEffectTime() {
  TKivProject* P = GetProject();
  return P ? P->EffectManager->GetEffectTimeEx(0, Index) : 0;
}

int32_t TSlide::TimeAndNextEffect() {
  if (!Owner) return 0;
  return Time + Owner->EffectDuration(Index + 1, false);
}

bool TSlide::SetSmartEffectDuration(int32_t Ms) {
  TKivProject* P = GetProject();
  if (!P || Ms > 100000 || Ms == GetEffectTime()) return false;
  P->EffectManager->SetEffectTimeEx(0, Index, Ms);
  return true;
}

bool TSlide::SetEffectDuration(int32_t Ms, bool Notify) {
  const bool Changed = SetSmartEffectDuration(Ms);
  // GetProject cannot be nil here, because a change is reported only when there was a project.
  if (Changed && Notify) GetProject()->Undo->AddSlide(Index);
  return Changed;
}

double TSlide::GetEffectSmoothLine() {
  TKivProject* P = GetProject();
  TEffectProp* E = P ? P->EffectManager->GetSlideEffect(0, Index) : nullptr;
  if (!E) return 0.0;
  return StringToByteString(E->GetPropValue(u"smoothline")).ToFloatDef(0.0);
}

bool TSlide::GetQuickTransition() {
  TKivProject* P = GetProject();
  if (!P) return false;
  TEffectProp* E = P->EffectManager->GetSlideEffect(0, Index);
  const String T = E ? E->GetEffType() : String();
  if (T == u"quick") return true;
  // An effect without a type of its own follows the project's effects switch and counts as quick
  // when effects are off. Any other named type is not quick.
  if (T.empty() || T == u"default" || T == u"defowntime") return !P->OPT_FX_ENABLE();
  return false;
}

void TSlide::SetSelected(bool Value) {
  // In no list there is nobody to notify; InsertSlide adds the flag to the selection count later.
  if (!Owner) {
    Selected = Value;
    return;
  }
  if (Value == Selected) return;
  // The flag is set and the list told before any callback runs, so handlers see the new selection.
  Selected = Value;
  Owner->SelectedChanged(Value);
  if (Owner->OnSelect) Owner->OnSelect(Index, Value);
  TKivProject* P = Owner->Project;
  if (P && P->OnSlideSelect) P->OnSlideSelect(P, Index);
  PerformProjectEvent(P, ProjectEventSlideSelect, this);
}

bool TSlide::LinkedAudioFilter(TTrackFileList* Track, int32_t Item) {
  if (!Track || Item < 0 || Item >= Track->Count) return false;
  return (*Track)[Item].FileName.find(GetLinkedAudio()) != String::npos;
}
