#include "slideshow/scene/KivSlide.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/BasicTypes.h"
#include "base/SysString.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "gpu/compositor/TransitionFilters.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "slideshow/animation/ObjectProps.h"

namespace {

int32_t RoundTime(double T) { return int32_t(std::nearbyint(T)); }

int32_t ReadInt(TIniList* L, const String& Key, int32_t Default) {
  return TIniItem::ToInt(TIniList::FindIdent(L, Key), Default);
}

}  // namespace

TKivSlide::TKivSlide(TKivSlideHost* AHost, int32_t AIndex, TRefObject* AOwner)
    : TKivObject(nullptr, new TKivObjectProps()),
      Host(AHost),
      Owner(AOwner),
      LastTime(std::numeric_limits<double>::quiet_NaN()),
      OwnerIndex(AIndex) {
  PosMode = pm_Absolute;
}

void TKivSlide::FreeCopies() {
  TRefObject::Free(std::exchange(FMainCopy, nullptr));
  TRefObject::Free(std::exchange(FSlideCopy, nullptr));
  TRefObject::Free(std::exchange(FTimesCopy, nullptr));
}

void TKivSlide::Dispose() {
  TKivObjectProps* Node = Props;
  TKivObject::Dispose();
  Props = nullptr;
  TRefObject::Free(Node);
  FreeCopies();
  FreeBackgroundTextures();
  TRefObject::Free(std::exchange(Filter, nullptr));
}

void TKivSlide::LoadNew(TIniList* Main, TIniList* Slide, TIniList* Times, bool ACopy, int32_t AIndex,
                        bool AKeepTimes, double PrevEffectTime, double NextEffectTime) {
  VisibleSizesComputed = false;
  if (ACopy) {
    FreeCopies();
    auto Copy = [](TIniList* Src) -> TIniList* {
      if (!Src) return nullptr;
      TIniList* C = Src->Alloc();
      C->Assign(Src);
      return C;
    };
    FMainCopy = Copy(Main);
    FSlideCopy = Copy(Slide);
    FTimesCopy = Copy(Times);
    Main = FMainCopy;
    Slide = FSlideCopy;
    Times = FTimesCopy;
  }
  SlideIndex = AIndex;
  const int32_t Count = ReadInt(Times, u"opt_slidescount", 0);
  if (!AKeepTimes) {
    const String Key = u"opt_synchpos";
    BeginTime = AIndex >= 1 && AIndex <= Count ? ReadInt(Times, Key + IntToStr(AIndex), 0) : 0;
    NextEffectBegin = AIndex < 0 || AIndex >= Count
                          ? BeginTime
                          : ReadInt(Times, Key + IntToStr(AIndex + 1), int32_t(std::trunc(BeginTime)));
  }
  PrevEffectDuration = PrevEffectTime;
  NextEffectDuration = NextEffectTime;
  const int32_t Full = RoundTime(NextEffectBegin - BeginTime) + RoundTime(NextEffectTime);
  const int32_t Prev = RoundTime(PrevEffectTime);
  const int32_t Next = RoundTime(NextEffectTime);

  // Scaled slides keep their keyframes where the template times put them.
  const int32_t Mode = ReadInt(Slide, u"ScaleMode", 0);
  double Factor = 0;
  int32_t A = 0, B = 0, C = 0;
  if (Mode == 1 || Mode == 2) {
    const TCommaList L = TIniItem::GetCommaList(TIniList::FindIdent(Slide, u"ScaleTimes"));
    A = L.ToInt(0, 0);
    B = L.ToInt(1, 0);
    C = L.ToInt(2, 0);
    const double Divisor = Mode == 1 ? double(A) + C : double(A);
    if (Divisor != 0) Factor = (Mode == 1 ? double(Full) : double(Full) - Next) / Divisor;
  }

  LoadFoneParamsNew(Main, Slide);
  Name = Slide ? Slide->ID : TByteString();
  TIniObject* Root = Slide ? GetRootObjectInSlideSection(Slide) : nullptr;
  if (Factor != 0) {
    Props->Load(Root, {A + C, B, C});
    Props->SetSlideTimes({Full, Prev, Next}, float(Factor), false);
  } else {
    Props->Load(Root, {Full, Prev, Next});
  }
  LoadSubObjects();
}

double TKivSlide::GetTimes(TKeyFrameOrigin Origin) {
  switch (Origin) {
    case kfo_SlideBegin: return BeginTime;
    case kfo_PrevEffectEnd: return BeginTime + PrevEffectDuration;
    case kfo_NextEffectBegin: return NextEffectBegin;
    case kfo_SlideEnd: return NextEffectBegin + NextEffectDuration;
  }
  return 0;
}

T3DBasis TKivSlide::GetParentCoord() {
  // Asked by every child at every placement; it changes only with the size.
  if (Size.cx != FCentreSize.cx || Size.cy != FCentreSize.cy) {
    _3DInitBasis(FCentreBasis, {Size.cx * 0.5f, Size.cy * 0.5f, 0}, Unit3DVectorX, Unit3DVectorY, Unit3DVectorZ);
    FCentreSize = Size;
  }
  return FCentreBasis;
}

bool TKivSlide::SelfHitTest(const TFloatPoint&, float& LocalX, float& LocalY) {
  LocalX = 0;
  LocalY = 0;
  return false;
}

void TKivSlide::SetTime(double T, bool AFlag, bool Recursive) {
  if (T == LastTime && !InEditor && !GetModified()) return;
  TKivObject::SetTime(T, AFlag, Recursive);
  LastTime = T;
}

void TKivSlide::InternalSetTime(double T, bool AFlag, bool Recursive) {
  LocalTime = T - BeginTime;
  TKivObject::InternalSetTime(T, AFlag, Recursive);
}
