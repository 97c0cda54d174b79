#include "app/presets/VideoConvertBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <map>

#include "app/core/ProgramData.h"
#include "app/presets/VideoPreset.h"
#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "base/CaseFolding.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "ini/IniFile.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/AudioSource.h"
#include "media/frames/ClipTrackParams.h"
#include "media/ffmpeg/FFMpegAudioSource.h"
#include "media/frames/VideoSource.h"
#include "project/format/IniQueries.h"
#include "project/model/SlideConverter.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"

namespace {

// Written at start-up, read afterwards from the main thread and the preview
// builder without a lock.
std::map<String, TSyncFunction>& SyncFunctions() {
  static std::map<String, TSyncFunction> Table;
  return Table;
}

String NewGUIDText() { return GUID2Str(CreateGUID()); }

// A probe that found neither a picture size nor a duration.
bool HasPicture(const TVideoParams& P) { return GetDuration(P) > 0 || P.Size.cx != 0 || P.Size.cy != 0; }

bool IsMainVideoObject(TIniList* O) {
  if (!O || !O->IsA(ic_Object) || !(IsIniObjectType(O, u"Image") || IsIniObjectType(O, u"Video"))) return false;
  TIniItem* Index = O->FindIdent(u"ImageIndex");
  return Index && Index->GetData().ToIntDef(-1) == 1;
}

// The first main video object of L's subtree (L itself not counted), depth
// first in list order.
TIniList* FindMainVideo(TIniList* L) {
  for (int32_t I = 0; I < TObjectList::GetCount(L->Objects); ++I) {
    TIniList* O = L->Objects->GetItem(I);
    if (IsMainVideoObject(O)) return O;
    if (TIniList* R = FindMainVideo(O)) return R;
  }
  return nullptr;
}

void SetNewGUIDs(TIniList* L) {
  L->SetString(u"GUID", NewGUIDText());
  for (int32_t I = 0; I < TObjectList::GetCount(L->Objects); ++I) SetNewGUIDs(L->Objects->GetItem(I));
}

void ApplyKey(TIniList* C, TJXKeyItem* K, TKIVVideoPreset* Q) {
  const TByteString Guid = K->PropID();
  TJXPropItem* B = Guid.IsEmpty() ? nullptr : Q->FindProp(Guid);
  if (B) {
    const TByteString Type = B->PropType();
    if (Type.CompareFoldCase(Data2ByteString("enum")) == 0 || Type.CompareFoldCase(Data2ByteString("checkbox")) == 0) {
      const TByteString E = K->KeyParam(u"enum");
      if (E.IsEmpty() || E.CompareFoldCase(B->PropValue()) != 0) return;
    }
  }
  const String N = K->DstName().ToString();
  TIniItem* Target = N.empty() ? nullptr : N == u":" ? C : FindIniItem(C, N, true);
  if (Target) {
    if (B) {
      const TByteString V = B->PropValue();
      if (!V.IsEmpty()) Target->SetData(V);
    } else if (!K->Value().IsEmpty()) {
      Target->SetData(K->Value());
    } else if (const TByteString Path = K->KeyParam(u"sourcepath"); !Path.IsEmpty()) {
      TRef<TIniItem> S = TRef<TIniItem>::Adopt(Q->FindSrc(Path.ToString()));
      auto* SL = dynamic_cast<TIniList*>(S.Get());
      auto* TL = dynamic_cast<TIniList*>(Target);
      if (SL && SL->IsA(ic_Object)) {
        if (TL) {
          TIniList* Block = TL->FindObject(SL->GetName());
          if (!Block) Block = new TIniObject(TL, SL->GetName(), SL->GetValue());
          const TByteString OwnType = Block->GetData();
          Block->Assign(SL);
          Block->SetData(OwnType);
          if (TIniItem* Id = Block->FindIdent(u"id")) Id->SetValue(NewGUIDText());
          if (TIniItem* G = Block->FindIdent(u"GUID")) G->SetValue(NewGUIDText());
        }
      } else if (S) {
        if (TL)
          TL->GetIdent(S->GetName())->SetData(S->GetData());
        else
          Target->SetData(S->GetData());
      }
    }
  }
  for (TJXKeyItem* Child : K->Items) ApplyKey(C, Child, Q);
}

int32_t ApplySync(TIniList* C, TJXSyncItem* Y) {
  int32_t Changes = 0;
  const TByteString Fields = Y->GetField();
  if (!Fields.IsEmpty()) {
    const String SrcPath = Y->GetSource().ToString(), DstPath = Y->GetDest().ToString();
    TIniObject* S = SrcPath.empty() ? nullptr : FindIniObject(C, SrcPath);
    TIniObject* T = DstPath.empty() ? nullptr : FindIniObject(C, DstPath);
    if (S && T) {
      const TCommaList Names = CommaList(Fields, '|');
      for (int32_t I = 0; I < Names.GetCount(); ++I) {
        const String Name = Names.GetItem(I);
        if (TSyncFunction F = FindSyncFunction(Name)) {
          if (F(T, S)) ++Changes;
          continue;
        }
        TIniItem* D = FindIniIdent(T, Name, true);
        if (!D) continue;
        if (!Y->GetValue().IsEmpty())
          D->SetData(Y->GetValue());
        else
          D->SetData(TIniItem::GetData(FindIniIdent(S, Name, true)));
        ++Changes;
      }
    }
  }
  for (TJXSyncItem* Child : Y->Items) Changes += ApplySync(C, Child);
  return Changes;
}

void FillSlide(TIniList* C, const String& F, TKIVVideoPreset* Q, int32_t D) {
  ReplaceMainVideo(C, F, D);
  for (int32_t I = 0; I < Q->GetKeyCount(); ++I) ApplyKey(C, Q->GetKeys(I), Q);
  ReplaceMainVideo(C, F, -1);
  for (int32_t I = 0; I < Q->GetSyncCount(); ++I) ApplySync(C, Q->GetSyncItems(I));
  SetNewGUIDs(C);
}

// The largest automatic output: a side and the area in pixels (H.264's
// largest level, 8192 x 4320).
constexpr int64_t MaxOutputSide = 8192;
constexpr int64_t MaxOutputArea = 8192 * 4320;

// The size a source's picture is shown at before any turn: the coded
// width stretched by the pixel aspect, to the nearest pixel, made smaller
// (its shape kept) to stay within the largest output. A pixel aspect
// outside 1/8 to 8 (no player shows one; a damaged or hostile stream) is
// taken as square, with a log line.
TSize DisplayedSize(const String& File, const TVideoParams& P) {
  double A = P.PixelAspect > 0 ? P.PixelAspect : 1.0;
  if (!std::isfinite(A) || A < 1.0 / 8 || A > 8) {
    LogOut(File + u": pixel aspect " + FloatToStr(A, 4) + u" is outside 1/8 to 8 and taken as square");
    A = 1;
  }
  double W = std::max(1.0, std::round(P.Size.cx * A)), H = std::max(1, P.Size.cy);
  const double Fit = std::min({1.0, MaxOutputSide / W, MaxOutputSide / H, std::sqrt(MaxOutputArea / (W * H))});
  if (Fit < 1) {
    W = std::max(2.0, std::floor(W * Fit / 2) * 2);
    H = std::max(2.0, std::floor(H * Fit / 2) * 2);
  }
  return {int32_t(W), int32_t(H)};
}

// One side of a size text such as "1280x720": a whole number, or a number
// with decimals as the converter's size boxes once wrote them ("640.00",
// "640,00"), read to the nearest pixel; Default when it is neither (or a
// fraction below one pixel).
int32_t OutputSide(const TCommaList& R, int32_t Index, int32_t Default) {
  const int32_t N = R.ToInt(Index, INT32_MIN);
  if (N != INT32_MIN) return N;
  double X = 0;
  const String Text = Trim(R.GetItem(Index));
  if (Text.empty() || !StrToFloatEx(Text, X) || !std::isfinite(X) || X < 0.5 || X >= double(INT32_MAX)) return Default;
  return int32_t(std::lround(X));
}

// The size list of the first source: the preset's "Resolution", or the
// size the source is displayed at: its pixels widened by their aspect (the
// output has square pixels), turned for a quarter rotation.
TCommaList OutputSize(TKIVVideoPreset* Q, const String& File, const TVideoParams& P, TCommaList R) {
  if (TJXPropItem* Res = Q->FindProp(Data2ByteString("Resolution"))) {
    const TByteString V = Res->PropValue();
    if (!V.IsEmpty()) R = CommaList(V, 'x');
  }
  if (!R.Str.IsEmpty() && R.Str.CompareFoldCase(Data2ByteString("Auto")) != 0) return R;
  int32_t Rotation = P.Rotation;
  if (TJXPropItem* Rotate = Q->FindProp(Data2ByteString("Rotate")))
    if (TJXPropItem* Chosen = Rotate->FindItem(Rotate->PropValue()))
      Rotation += Chosen->PropParam(u"value").ToIntDef(0);
  const bool Quarter = Rotation % 180 == 90;
  const TSize Shown = DisplayedSize(File, P);
  const int32_t W = Quarter ? Shown.cy : Shown.cx, H = Quarter ? Shown.cx : Shown.cy;
  return CommaList(Data2ByteString(std::to_string(W) + "x" + std::to_string(H)), 'x');
}

}  // namespace

TVideoParams (*ProbeVideoFile)(const String& FileName) = &GetVideoFileParams;

bool SyncColorCorrection(TIniList* Dst, TIniList* Src) {
  if (!Dst || !Src) return false;
  int32_t At = 0;
  for (int32_t I = 0; I < TObjectList::GetCount(Src->Objects); ++I) {
    TIniList* F = Src->Objects->GetItem(I);
    if (!IsIniObjectType(F, u"Filter")) continue;
    auto* Copy = new TIniObject(nullptr, F->GetName(), F->GetValue());
    Copy->Assign(F);
    Copy->ParsePath(u"id")->SetValue(NewGUIDText());
    Dst->Insert(At++, Copy);
  }
  return At > 0;
}

bool RegisterSyncFunction(const String& Name, TSyncFunction Func) {
  try {
    SyncFunctions()[Name] = Func;
    return true;
  } catch (...) {
    return false;
  }
}

TSyncFunction FindSyncFunction(const String& Name) {
  auto It = SyncFunctions().find(Name);
  return It == SyncFunctions().end() ? nullptr : It->second;
}

void InstallSyncFunctions() {
  RegisterSyncFunction(CJX_SYNCID_VIDEOTRACK, &CopyVideoParams);
  RegisterSyncFunction(CJX_SYNCID_COLORCORRECTION, &SyncColorCorrection);
}

void ReplaceMainVideo(TIniList* List, const String& FileName, int32_t Duration) {
  if (!List) return;
  if (IsMainVideoObject(List)) {
    if (IsIniObjectType(List, u"Image")) ReplacePictureByVideo(static_cast<TIniObject*>(List), String(), 0);
    List->SetString(u"FileName", FileName);
    if (Duration > 0) List->SetString(u"Duration", IntToStr(Duration));
  }
  for (int32_t I = 0; I < TObjectList::GetCount(List->Objects); ++I)
    ReplaceMainVideo(List->Objects->GetItem(I), FileName, Duration);
}

TReasonText SourceRefusalReason(const String& FileName) {
  if (FolderExists(FileName)) return {u"SourceIsFolder", u"is a folder"};
  if (!FileExists(FileName)) {
    struct stat St;
    if (stat(StringToSysPath(FileName).c_str(), &St) != 0 && errno == ELOOP)
      return {u"SourceLinkLoop", u"is a link that leads back to itself (a loop of links)"};
    return {u"SourceMissing", u"does not exist"};
  }
  if (HasPicture(ProbeVideoFile(FileName))) return {};
  // A file that only holds sound opens as sound: it is said so.
  TRef<TAudioSource> Sound = TRef<TAudioSource>::Adopt(LoadAudioFromFile(FileName, 0));
  return Sound ? TReasonText(u"SourceNoPicture", u"the file has no picture")
               : TReasonText(u"SourceUnreadable", u"the video file cannot be read");
}

String SourceRefusal(const String& FileName) { return SourceRefusalReason(FileName).English; }

TVideoConvertBuilder::TVideoConvertBuilder(TStringList* AFiles) : Files(new TStringList()) {
  if (AFiles) Files->Assign(AFiles);
}

void TVideoConvertBuilder::Dispose() {
  TRefObject::Free(Files);
  Files = nullptr;
  TRefObject::Dispose();
}

namespace {

// The sound's end in ms; the converter's measure serves the task list it
// starts.
double HeardLength(const String& FileName) {
  return GetFileSoundLength(FileName, [](const String& F) {
    TRef<TAudioSource> Sound = TRef<TAudioSource>::Adopt(LoadAudioFromFile(F, 0));
    return Sound ? Sound->GetDuration() : 0.0;
  });
}

// Where the sound's first sample lies after the first picture, in ms.
double SoundLeadMs(const String& FileName) {
  TRef<TAudioSource> Sound = TRef<TAudioSource>::Adopt(LoadAudioFromFile(FileName, 0));
  const auto* FF = dynamic_cast<TFFMpegAudioSource*>(Sound.Get());
  return FF ? std::max<double>(double(FF->SoundOffsetUs()) / 1000, 0) : 0;
}

String ClockText(double Ms) {
  const int64_t S = int64_t(std::max(Ms, 0.0) / 1000);
  auto Two = [](int64_t V) { return (V < 10 ? u"0" : u"") + Int64ToStr(V); };
  return Int64ToStr(S / 3600) + u":" + Two(S / 60 % 60) + u":" + Two(S % 60);
}

// The sound past the pictures as SourceLength weighs it.
TSoundPastPictures WeighSound(const String& FileName, const TVideoParams& Params, int32_t Pictures) {
  // A source cut short ends where its pictures do (its index promises more
  // sound than the file holds).
  if (Params.EndsEarly || Pictures <= 0) return {Pictures, {}};
  const double Heard = HeardLength(FileName);
  if (!(Heard > Pictures + SoundPaddingMs)) return {Pictures, {}};
  return SoundPastPictures(Pictures, Heard, SoundLeadMs(FileName));
}

}  // namespace

TSoundPastPictures SoundPastPictures(int32_t Pictures, double Heard, double LeadMs) {
  TSoundPastPictures R{Pictures, {}};
  if (!(Heard > Pictures + SoundPaddingMs)) return R;
  // The silence before a sound that starts after the last picture is no
  // sound: past the gap's bound the late sound is left out.
  if (LeadMs - Pictures > MaxSoundGapMs) {
    R.Note = {u"SoundLeftOut", u"the sound starts at ##, more than ## after the last picture (##): it is left out",
              {ClockText(LeadMs), ClockText(MaxSoundGapMs), ClockText(Pictures)}};
    return R;
  }
  const double Hold = std::min(Heard - Pictures, MaxSoundHoldMs);
  R.Length = int32_t(std::min(std::ceil(Pictures + Hold), double(INT32_MAX)));
  if (Heard - Pictures > MaxSoundHoldMs)
    R.Note = {u"SoundCut", u"the sound past the last picture is cut at ## (it runs to ##)",
              {ClockText(R.Length), ClockText(Heard)}};
  return R;
}

TReasonText SoundCutNote(const String& FileName) {
  const TVideoParams Params = ProbeVideoFile(FileName);
  return WeighSound(FileName, Params, GetDuration(Params)).Note;
}

int32_t TVideoConvertBuilder::SourceLength(const String& FileName, const TVideoParams& Params) {
  return WeighSound(FileName, Params, GetDuration(Params)).Length;
}

int32_t TVideoConvertBuilder::GetVideoTime(const TVideoParams& Params, TIniList* Slide) {
  return GetVideoTime(GetDuration(Params), Slide);
}

int32_t TVideoConvertBuilder::GetVideoTime(int32_t Length, TIniList* Slide) {
  int64_t T = Length;
  if (TIniList* M = Slide ? FindMainVideo(Slide) : nullptr) {
    T -= TIniItem::ToInt(M->FindIdent(u"StartVideoTime"), 0);
    if (TIniItem* D = M->FindIdent(u"Duration")) {
      const int32_t Limit = D->ToInt(-1);
      if (Limit >= 0 && Limit < T) T = Limit;
    }
    if (TIniItem* Mul = M->FindIdent(u"FPSMultiplier")) {
      const double X = Mul->ToFloat(0);
      const double Q = double(T) / X;
      T = std::isfinite(Q) ? int64_t(std::nearbyint(Q)) : 0;
    }
  }
  if (T < 1) T = 1;
  return T > INT32_MAX ? INT32_MAX : int32_t(T);
}

TIniFile* TVideoConvertBuilder::GetKivIni(TKIVVideoPreset* Preset, int32_t StartIndex, int32_t Count) {
  const int32_t Total = Files->GetCount();
  if (Total == 0) return nullptr;
  if (StartIndex < 0) StartIndex = 0;
  if (int64_t(StartIndex) + Count > Total) Count = Total - StartIndex;
  if (Count < 0) Count = 0;

  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->GetSection(u"Times")->SetString(u"opt_slidescount", IntToStr(Count));
  int64_t T = 0;
  TCommaList R;
  if (TJXPropItem* Res = Preset->FindProp(Data2ByteString("Resolution"))) R = CommaList(Res->PropValue(), 'x');

  TKIVVideoPreset* Q = Preset;
  {
    TRef<TKIVEffectManager> Effects = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini.Get()));
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t K = StartIndex + I;
      const String F = Files->GetString(K);
      const TVideoParams P = ProbeVideoFile(F);
      if (!HasPicture(P)) throw EVideoSourceError(TReasonText(u"SourceRefused", u"##: ##", {F, SourceRefusalReason(F)}));
      // Sound that runs on past the last picture is kept: the last picture
      // stays until it ends.
      const int32_t D = SourceLength(F, P);
      auto* Own = dynamic_cast<TKIVVideoPreset*>(Files->GetObject(K));
      Q = Own ? Own : Preset;
      if (I == 0) R = OutputSize(Q, F, P, R);

      TIniSection* Slide = Ini->GetSection(u"Slide" + IntToStr(I + 1));
      {
        TRef<TIniSection> Template = TRef<TIniSection>::Adopt(Q->GetSlideIni(0));
        if (Template) Slide->Assign(Template.Get());
      }
      Slide->SetString(u"SlideID", NewGUIDText());
      if (TIniObject* C = Slide->FindObject(u"container")) FillSlide(C, F, Q, D);
      Effects->SetSlideEffect(0, I, Effects->FindEffect(u"quick"), true);
      T += GetVideoTime(D, Slide);
      Ini->GetSection(u"Times")->SetString(u"opt_synchpos" + IntToStr(I + 1), IntToStr(int32_t(T)));
    }
  }

  if (TRef<TIniSection> Main = TRef<TIniSection>::Adopt(Q->GetSection(u"Main"))) {
    TIniSection* Own = Ini->GetSection(u"Main");
    Own->Assign(Main.Get());
    Own->SetString(u"CreationTool", Prog()->Prog_FullVersion());
    Own->SetString(u"ProgramID", u"Reelmill");
    Own->GetIdent(u"opt_scr_width")->SetInt(OutputSide(R, 0, 1920));
    Own->GetIdent(u"opt_scr_height")->SetInt(OutputSide(R, 1, 1080));
  }
  const String First = Files->GetString(0);
  Ini->GetSection(u"Main")->SetString(
      u"opt_vidmp4fn", ExtractFilePath(First, true) + ChangeFileExt(ExtractFileName(First), String()) +
                           u".converted" + ExtractFileExt(First));
  return Ini.Detach();
}
