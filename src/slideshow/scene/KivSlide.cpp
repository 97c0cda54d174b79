/*
 * Loads one slide's times, background and object tree from ini lists, then moves it through time
 * and draws it. LoadNew has to come first: it sets the begin times and effect durations from which
 * GetTimes and InternalSetTime work. SetTime then brings the tree to a moment of the show,
 * skipping the work when nothing has changed, and DrawTo paints the background and passes the
 * children to the drawer, all with one saved screen state. The background setters edit Background1
 * in place and raise Changed, so a loaded slide can be altered between frames.
 */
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

// Ties go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundTime(double T) { return int32_t(std::nearbyint(T)); }

int32_t ReadInt(TIniList* L, const String& Key, int32_t Default) {
  return TIniItem::ToInt(TIniList::FindIdent(L, Key), Default);
}

}  // namespace

// LastTime starts as NaN, which equals no number, so the first SetTime can't be mistaken for a
// repeat.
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
  // The node is held aside and released only after the base's Dispose, so that it still exists
  // while the base is torn down.
  TKivObjectProps* Node = Props;
  TKivObject::Dispose();
  Props = nullptr;
  TRefObject::Free(Node);
  FreeCopies();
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
    // Slides count from 1 in the keys. With 3 slides, opt_synchpos2=5000 and opt_synchpos3=9000,
    // index 2 begins at 5000 and its next effect at 9000. The last slide has no following key, so
    // its NextEffectBegin equals its BeginTime.
    BeginTime = AIndex >= 1 && AIndex <= Count ? ReadInt(Times, Key + IntToStr(AIndex), 0) : 0;
    NextEffectBegin = AIndex < 0 || AIndex >= Count
                          ? BeginTime
                          : ReadInt(Times, Key + IntToStr(AIndex + 1), int32_t(std::trunc(BeginTime)));
  }
  PrevEffectDuration = PrevEffectTime;
  NextEffectDuration = NextEffectTime;
  // The full length includes the effect out of the slide: from 5000 to 9000 with a next effect of
  // 1500 it is 5500.
  const int32_t Full = RoundTime(NextEffectBegin - BeginTime) + RoundTime(NextEffectTime);
  const int32_t Prev = RoundTime(PrevEffectTime);
  const int32_t Next = RoundTime(NextEffectTime);

  // Scaled slides keep their keyframes where the template times put them.
  const int32_t Mode = ReadInt(Slide, u"ScaleMode", 0);
  // Zero stands for "don't scale": it remains when the mode is neither 1 nor 2 or the divisor is
  // zero.
  double Factor = 0;
  int32_t A = 0, B = 0, C = 0;
  if (Mode == 1 || Mode == 2) {
    const TCommaList L = TIniItem::GetCommaList(TIniList::FindIdent(Slide, u"ScaleTimes"));
    A = L.ToInt(0, 0);
    B = L.ToInt(1, 0);
    C = L.ToInt(2, 0);
    // Mode 1 stretches the whole length, mode 2 only the part before the next effect. For template
    // times 4000, 0, 1000 and a slide of 5500 with Next 1500, mode 1 gives 5500 / 5000 = 1.1 and
    // mode 2 gives 4000 / 4000 = 1.
    const double Divisor = Mode == 1 ? double(A) + C : double(A);
    if (Divisor != 0) Factor = (Mode == 1 ? double(Full) : double(Full) - Next) / Divisor;
  }

  LoadFoneParamsNew(Main, Slide);
  Name = Slide ? Slide->ID : TByteString();
  TIniObject* Root = Slide ? GetRootObjectInSlideSection(Slide) : nullptr;
  if (Factor != 0) {
    // The node is loaded with the template's own times first; only then does SetSlideTimes take it
    // to the real ones.
    Props->Load(Root, {A + C, B, C});
    Props->SetSlideTimes({Full, Prev, Next}, float(Factor), false);
  } else {
    Props->Load(Root, {Full, Prev, Next});
  }
  LoadSubObjects();
}

void TKivSlide::LoadFoneParamsNew(TIniList* Main, TIniList* Slide) {
  Background1 = ReadBackgroundParams(Main, Slide);
}

void TKivSlide::SetFillMode(TFillMode Mode) {
  if (Background1.FillMode == Mode) return;
  Background1.FillMode = Mode;
  UpdateDrawColors(Background1);
  Changed = true;
}

void TKivSlide::SetColor1(const TFColor& Color) {
  if (Background1.Color1 == Color) return;
  Background1.Color1 = Color;
  UpdateDrawColors(Background1);
  Changed = true;
}

void TKivSlide::SetColor2(const TFColor& Color) {
  if (Background1.Color2 == Color) return;
  Background1.Color2 = Color;
  UpdateDrawColors(Background1);
  Changed = true;
}

void TKivSlide::SetTextureName(const String& AName) {
  // Names are compared without regard to case, so a change of case alone keeps the old spelling
  // and doesn't mark the slide.
  if (WideLowerCase(Background1.TextureName) == WideLowerCase(AName)) return;
  Background1.TextureName = AName;
  Changed = true;
}

void TKivSlide::SetTextureSize(float ASize) {
  if (Background1.TextureSize == ASize) return;
  Background1.TextureSize = ASize;
  Changed = true;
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

// FCentreSize starts at -1 by -1, so the first call with a real size fills the basis; 1920 by 1080
// puts its origin at (960, 540, 0).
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
  // A repeated time still goes through in the editor or when something was modified, since the
  // objects may differ although the time doesn't.
  if (T == LastTime && !InEditor && !GetModified()) return;
  TKivObject::SetTime(T, AFlag, Recursive);
  LastTime = T;
}

void TKivSlide::InternalSetTime(double T, bool AFlag, bool Recursive) {
  // Set before the base call, so LocalTime already fits T while the base works: T 6200 in a slide
  // beginning at 5000 gives 1200.
  LocalTime = T - BeginTime;
  TKivObject::InternalSetTime(T, AFlag, Recursive);
}

void TKivSlide::Draw1Fone(T3DDrawer* Drawer, const TFloatPoint (&Corners)[4], const TBackgroundParams& Params,
                          uint8_t Alpha) {
  if (Alpha == 0) return;
  // Widened by 2 pixels so that no edge of the slide shows through.
  const TFloatPoint P0{Corners[0].X - 2, Corners[0].Y - 2};
  const TFloatPoint P1{Corners[1].X + 2, Corners[1].Y - 2};
  const TFloatPoint P3{Corners[3].X - 2, Corners[3].Y + 2};
  const TFColor C1 = Params.Color1;
  switch (Params.FillMode) {
    case fm_Solid:
      Drawer->DrawParallBox(P0, P1, P3, {C1.B, C1.G, C1.R, Alpha});
      break;
    case fm_HGradient:
    case fm_VGradient: {
      TBoxExtParams B = DEFBOXEXTPARAMS;
      B.Direction = Params.FillMode == fm_HGradient ? d_Left : d_Top;
      const TFColor D1 = Params.DrawColor1, D2 = Params.DrawColor2;
      B.Color1 = {D1.B, D1.G, D1.R, Alpha};
      B.Color2 = {D2.B, D2.G, D2.R, Alpha};
      Drawer->DrawBox({P0.X, P0.Y, 0}, ZerroPoint, {P1.X - P0.X, P1.Y - P0.Y, 0}, {P3.X - P0.X, P3.Y - P0.Y, 0}, B);
      break;
    }
    case fm_Texture:
      // Textures come through the show's file accessor, which belongs to
      // the slide host; without one nothing is drawn.
      break;
  }
}

void TKivSlide::DrawTo(T3DDrawer* Drawer) {
  if (!Drawer) {
    TKivObject::DrawTo(nullptr);
    return;
  }
  TFloatPoint Corners[4];
  GetARoundBoxFlat(0, Corners, 3);
  TScreenState Saved;
  Drawer->Screen->StoreState(Saved);
  Draw1Fone(Drawer, Corners, Background1, 255);
  // Cleared before the children are drawn, so this call can't wipe a change flagged during their
  // drawing.
  ResetModifiedFlags(false);
  for (int32_t I = 0; I < GetCount(); ++I) Drawer->DrawItem(GetItem(I), Saved);
}
