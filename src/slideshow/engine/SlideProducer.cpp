#include "slideshow/engine/SlideProducer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "app/core/ProgDummy.h"
#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "base/SysString.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/KivDialog.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/SlideRandom.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

// Keyframe fields of the horizontal and vertical zoom in percent.
constexpr int32_t ZoomXField = 4, ZoomYField = 5;
// Narrowest width slides are loaded at.
constexpr float MinLoadWidth = 32;

int32_t RoundHalfEven(double X) { return int32_t(std::nearbyint(X)); }

float UsableScale(float Scale) { return Scale > 0 ? Scale : 100; }

// Slide of Slide's size centred in a view of View.
TRect CentredRect(const TSize& View, const TSize& Slide) {
  const int32_t L = RoundHalfEven(View.cx * 0.5 - Slide.cx * 0.5);
  const int32_t T = RoundHalfEven(View.cy * 0.5 - Slide.cy * 0.5);
  return {L, T, L + Slide.cx, T + Slide.cy};
}

// R clipped to the view; the null rectangle when nothing is left.
TRect ClipToView(const TRect& R, const TSize& View) {
  const TRect C{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, View.cx), std::min(R.Bottom, View.cy)};
  return C.Right > C.Left && C.Bottom > C.Top ? C : NullRect;
}

}  // namespace

TSlideProducer::TSlideProducer(TKivSource* ASource, bool AOwnsSource, bool AForEncoding, TKivSlideHost* AHost,
                               TOnHostCallback AOnHostCallback, TOnGetFactory AOnGetFactory)
    : Source(ASource),
      OwnsSource(AOwnsSource),
      Host(AHost),
      ForEncoding(AForEncoding),
      OnHostCallback(std::move(AOnHostCallback)),
      OnGetFactory(std::move(AOnGetFactory)) {
  TIniFile* Ini = Source->Ini;
  ButtonsPath = Ini->ReadString(u"Main", u"PathToButtons", u"");
  if (!Host) {
    Host = new TKivSlideHost(
        Source->FileAccessor, false, ButtonsPath, [this] { return OnGetSize(); }, OnGetFactory,
        [this](const String& Name) { return OnGetProjSect(Name); }, OnHostCallback);
    OwnsHost = true;
  }
  Host->ForEncoding = ForEncoding;
  // The shipped styles, for a project whose own buttons folder lacks its style.
  if (const String Own = GetProg()->ButtonsRoot(); Host->ProgramButtonsPath.empty() && !Own.empty())
    Host->ProgramButtonsPath = AddPathDelimiter(Own);
  VirtSize = {Ini->ReadInteger(u"Main", u"opt_scr_width", 1920), Ini->ReadInteger(u"Main", u"opt_scr_height", 1080)};
  Host->SlidesCount = Source->SlidesCount;
  Host->ProjectScreenSize = VirtSize;
  Host->OwnerSwitch1 = true;
  Host->OwnerSwitch2 = true;
}

void TSlideProducer::Dispose() {
  SetTiming(nullptr);
  if (OwnsHost) TRefObject::Free(Host);
  Host = nullptr;
  if (OwnsSource) TRefObject::Free(Source);
  Source = nullptr;
  TRefObject::Dispose();
}

void TSlideProducer::SetTiming(ITiming* AClock) {
  if (AClock) TRefObject::AddRef(AClock);
  TRefObject::Free(std::exchange(Timing, AClock));
}

double TSlideProducer::VirtRatio(const TSize& Size) const {
  if (Size.cy < 1 || VirtSize.cy < 1) return DefaultSlideRatio;
  return double(VirtSize.cx) / VirtSize.cy;
}

void TSlideProducer::SetSize(const TSize& Size, float AScaleX, float AScaleY, bool AOverdrive) {
  ScaleX = AScaleX;
  ScaleY = AScaleY;
  TIniFile* Ini = Source->Ini;
  if (Ini->ReadInteger(u"Main", u"MinorVersion", 13) < 13)
    Ratio = Ini->ReadFloat(u"Main", u"opt_scr_ratio", Size.cy < 1 ? DefaultSlideRatio : double(Size.cx) / Size.cy);
  else
    Ratio = VirtRatio(Size);
  Overdrive = AOverdrive;
  SetViewSize(Size);
}

TSize TSlideProducer::CalcSlideSize(const TSize& View, double ARatio, float AScaleX, float AScaleY, bool AOverdrive) {
  const double SX = UsableScale(AScaleX), SY = UsableScale(AScaleY);
  const double Vw = View.cx / SX * 100, Vh = View.cy / SY * 100;
  double Bw = Vh * ARatio, Bh = Vh;
  // A box without area has no zoom (it stays without area).
  double K = 0;
  if (Bw > 0 && Bh > 0) {
    // A shape that differs from the view's only by the rounding of a side
    // (an odd size made even) fills the view exactly, fitted or overdriven:
    // the slide would otherwise leave, or crop, at most a pixel, and sit
    // off the view's pixel grid.
    const double Fit = std::min(Vw / Bw, Vh / Bh);
    if (std::fabs(Bw * Fit * SX / 100 - View.cx) <= 1 && std::fabs(Bh * Fit * SY / 100 - View.cy) <= 1) return View;
    K = AOverdrive ? std::max(Vw / Bw, Vh / Bh) : Fit;
  }
  if (std::fabs(K - 1) > 0.00001) {
    Bw *= K;
    Bh *= K;
  }
  TSize S{RoundHalfEven(Bw * SX / 100), RoundHalfEven(Bh * SY / 100)};
  // Odd sides inside the view are made even, so the slide sits on whole
  // pixels when centred.
  if ((S.cx & 1) && S.cx < View.cx) ++S.cx;
  if ((S.cy & 1) && S.cy < View.cy) ++S.cy;
  return S;
}

void TSlideProducer::SetViewSize(const TSize& Size) {
  ViewSize = Size;
  CenterX = Size.cx * 0.5f;
  CenterY = Size.cy * 0.5f;
  const TSize S = CalcSlideSize(Size, Ratio, ScaleX, ScaleY, Overdrive);
  SlideWidth = S.cx;
  SlideHeight = S.cy;
}

void TSlideProducer::SetVirtSize(const TSize& Size) {
  VirtSize = Size;
  Host->ProjectScreenSize = Size;
}

TRect TSlideProducer::GetViewPortRect() const {
  return ClipToView(CentredRect(ViewSize, {SlideWidth, SlideHeight}), ViewSize);
}

TRect TSlideProducer::GetViewPortEx(const TSize& Size) const {
  const TRect R = CentredRect(Size, CalcSlideSize(Size, VirtRatio(Size), ScaleX, ScaleY, Overdrive));
  const TRect C = ClipToView(R, Size);
  if (C == NullRect) return NullRect;
  return Overdrive ? R : C;
}

bool TSlideProducer::GetLoadSlideSize(TFloatSize& Size) const {
  Size = {float(SlideWidth * 100.0 / UsableScale(ScaleX)), float(SlideHeight * 100.0 / UsableScale(ScaleY))};
  if (Size.cx >= MinLoadWidth) return true;
  if (SlideWidth >= 1 && SlideHeight >= 1)
    Size = {MinLoadWidth, float(double(SlideHeight) * MinLoadWidth / SlideWidth)};
  else
    Size = {MinLoadWidth, 18};
  return false;
}

void TSlideProducer::SizeSlide(TKivSlide* Slide) const {
  TFloatSize S;
  GetLoadSlideSize(S);
  Slide->SetSize(S);
}

void TSlideProducer::ZoomSlide(TKivSlide* Slide) const {
  // The slide's zoom is the output scale alone (100 % for slides loaded at
  // their view size). The screen already maps the slide's whole scene, the
  // size it was loaded at, onto the view: a slide narrower than
  // MinLoadWidth, loaded wider than it shows, zoomed down again would show
  // its picture shrunk twice, inside a border of the background.
  Slide->Props->SetKf(ZoomXField, UsableScale(ScaleX));
  Slide->Props->SetKf(ZoomYField, UsableScale(ScaleY));
}

TKivSlide* TSlideProducer::GetKivSlide(int32_t Index, int32_t Pass) {
  const int32_t Count = Source->SlidesCount;
  TIniFile* Ini = Source->Ini;
  TKivSlide* Slide = nullptr;
  try {
    if (Index >= 0) {
      if (Count <= 0) return nullptr;
      if (Index >= Count) Index %= Count;
      TIniSection* Section = GetSlideSection(Ini, Index);
      if (!Section) return nullptr;
      Slide = new TKivSlide(Host, Pass, this);
      Slide->SlideIndex = Index;
      SizeSlide(Slide);
      const TSlideTimes& T = Source->Slides[std::size_t(Index)].Times;
      Slide->LoadNew(Source->MainSection, Section, Source->TimesSection, false, Index, false, T.EffectTime,
                     T.NextEffectTime);
      ZoomSlide(Slide);
      Slide->Filter = new TKivFilter;
      double Time = 0;
      float Smooth = 0;
      Slide->Filter->SetEffect(Source->GetEffParams(Index, Time, Smooth));
      Slide->Filter->Time = Time;
      Slide->Filter->Smooth = Smooth;
    } else {
      // The lead-in: slide 0's background until slide 0 begins.
      Slide = new TKivSlide(Host, 0, this);
      Slide->SlideIndex = Index;
      SizeSlide(Slide);
      ZoomSlide(Slide);
      Slide->BeginTime = LeadInStartTime;
      Slide->NextEffectBegin = 0;
      Slide->PrevEffectDuration = 0;
      Slide->NextEffectDuration = Count > 0 ? Source->Slides[0].Times.EffectTime : 0;
      if (TIniSection* First = Count > 0 ? GetSlideSection(Ini, 0) : nullptr)
        Slide->LoadFoneParamsNew(Source->MainSection, First);
    }
  } catch (...) {
    // A slide that cannot be loaded is left out of the show.
    TRefObject::Free(Slide);
    return nullptr;
  }
  return Slide;
}

TKivSlide* TSlideProducer::GetEffectSlide(TIniList* Section) {
  static std::atomic<int32_t> Counter{0};
  TKivSlide* Slide = new TKivSlide(Host, ++Counter, this);
  try {
    SizeSlide(Slide);
    Slide->BeginTime = 0;
    Slide->NextEffectBegin = TIniItem::ToFloat(TIniList::FindIdent(Section, u"CustomEffTime"), 2000);
    Slide->LoadNew(Source->MainSection, Section, Source->TimesSection, false, -1, true, 0, 0);
    ZoomSlide(Slide);
  } catch (...) {
    TRefObject::Free(Slide);
    return nullptr;
  }
  return Slide;
}

TKivDialog* TSlideProducer::GetKivDialog(const String& Name) {
  TIniFile* Ini = Source->Ini;
  TIniSection* Section = nullptr;
  if (Name == u"help") {
    for (int32_t N = 1;; ++N) {
      const String SectionName = u"dialog_" + IntToStr(N) + u"_";
      TIniSection* S = Ini->FindSection(SectionName);
      if (!S) break;
      if (Ini->ReadBool(SectionName, u"help", false)) {
        Section = S;
        break;
      }
    }
  } else {
    String Key = Name;
    const String Lower = WideLowerCase(Name);
    // No more dialogs than [Main] has keys to name them.
    TIniSection* Main = Ini->FindSection(u"Main");
    const int32_t Count =
        std::min(Ini->ReadInteger(u"Main", u"opt_customdialogscount", 0), Main ? Main->GetCount() : 0);
    for (int32_t I = 1; I <= Count; ++I)
      if (WideLowerCase(Ini->ReadString(u"Main", u"custom_dialog" + IntToStr(I), u"")) == Lower) {
        Key = IntToStr(I) + u"_";
        break;
      }
    Section = Ini->FindSection(u"dialog_" + Key);
  }
  if (!Section) return nullptr;
  TKivDialog* Dialog = new TKivDialog(Host, 1, this);
  try {
    Dialog->DialogPause = TIniItem::ToBool(TIniList::FindIdent(Section, u"DialogPause"), true);
    SizeSlide(Dialog);
    Dialog->Width = Dialog->Size.cx;
    Dialog->Height = Dialog->Size.cy;
    Dialog->Name = Name;
    Dialog->SlideIndex = -1;
    Dialog->LoadNew(Source->MainSection, Section, Source->TimesSection, false, -1, true, 0, 0);
    Dialog->BeginTime = Dialog->NextEffectBegin = Dialog->PrevEffectDuration = Dialog->NextEffectDuration = 0;
    ZoomSlide(Dialog);
    Dialog->SetTime(0, false, true);
  } catch (...) {
    TRefObject::Free(Dialog);
    return nullptr;
  }
  return Dialog;
}

TSlideTimes TSlideProducer::GetTimesWithOffs(int32_t Index) const {
  TSlideTimes Times;
  Source->GetSlideTimesWithRep(Index, Times);
  return Times;
}

TDrawContainer* TSlideProducer::GetDrawContainer(int32_t Index) {
  TDrawContainer* C = new TDrawContainer;
  C->Index = Index;
  C->SetTiming(Timing);
  C->Times = GetTimesWithOffs(Index);
  LogOut(u"....................................... " + IntToStr(Index));
  const int32_t Count = Source->SlidesCount;
  int32_t Pass = 0;
  if (Count > 0 && Index >= Count) {
    Pass = Index / Count;
    Index -= Pass * Count;
    C->ItemTimeOffset = Pass * Source->PassDuration;
  }
  C->Item = GetKivSlide(Index, Pass);
  if (C->Item) {
    C->SlideSize = C->Item->Size;
    C->Filter = C->Item->Filter;
  }
  return C;
}

void TSlideProducer::GetVisibleInterval(double T, int32_t& First, int32_t& Last) {
  Source->GetVisibleInterval(T, Cursor, First, Last);
}

TIniList* TSlideProducer::OnGetProjSect(const String& Name) const { return Source->Ini->FindSection(Name); }

TSize TSlideProducer::OnGetSize() const {
  const TRect R = GetViewPortRect();
  return {R.Right - R.Left, R.Bottom - R.Top};
}
