/*
 * Reads a view port's mask settings and, at each draw, picks its stencil and content out of its
 * children and hands both to the drawer in one call. DrawTo fills the Stencil, Content and
 * DefaultContent fields that InternalDraw then uses, so InternalDraw depends on DrawTo having run
 * first. Stencil and content size themselves from their parent while reading their parameters. The
 * stencil wraps its work in a scoped profile change on the host, which ends with each scope.
 */
#include "slideshow/scene/KivViewPort.h"

#include "gpu/compositor/Drawer3D.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/SceneHost.h"

namespace {

// Stencils and contents cover their view port, and neither is in the way of
// clicks unless it says so.
void CoverParent(TKivObject* Obj, TKivObjectProps* Props) {
  // Callers run this after the base ReadParams, so the parent's size replaces any size set there.
  Obj->SetSize(Obj->GetParentSize());
  Obj->TransparentForClick = TIniItem::ToBool(Props ? Props->FindIdent(u"TranspForClick") : nullptr, true);
}

}  // namespace

TKivViewPort::TKivViewPort(TKivObject* AParent, TKivObjectProps* AProps) : TKivObject(AParent, AProps) {
  // A virtual call made during the base constructor would not reach this class's override, so the
  // 1 x 1 start size is set from here.
  InitParams();
}

void TKivViewPort::ReadParams(TKivObjectProps* AProps, bool AReload) {
  if (!AProps) return;
  auto Key = [&](const char16_t* K) { return AProps->FindIdent(K); };
  MaskMode = TIniItem::ToInt(Key(u"MaskMode"), 0);
  BlendMode = TIniItem::ToInt(Key(u"BlendMode"), 0);
  const float D = float(TIniItem::ToFloat(Key(u"DispStrength"), 100));
  switch (MaskMode) {
    case 2: MaskStrength = {100, 100}; break;
    case 3: {
      const float G = float(TIniItem::ToFloat(Key(u"MaskGradW"), 100));
      MaskStrength = {G, G};
      break;
    }
    default: MaskStrength = {D, D}; break;
  }
  ChannelDisplacement = {float(TIniItem::ToFloat(Key(u"DispStrengthr"), 100) * 0.01),
                         float(TIniItem::ToFloat(Key(u"DispStrengthg"), 100) * 0.01),
                         float(TIniItem::ToFloat(Key(u"DispStrengthb"), 100) * 0.01)};
  const TCommaList Size = TIniItem::GetCommaList(Key(u"Size"), ',');
  const TSize S{Size.ToInt(0, 0), Size.ToInt(1, 0)};
  TKivSlide* Slide = GetSlide();
  // A view port as large as the project screen follows the slide's actual size instead. With a
  // 1920 x 1080 project, "1920,1080" takes Slide->Size, while "800,600" stays as read.
  if (Slide && IsProjectScreenSize(GetHost(), S))
    SetSize(Slide->Size);
  else
    SetSize({float(S.cx), float(S.cy)});
  TKivObject::ReadParams(AProps, AReload);
}

void TKivViewPort::DrawTo(T3DDrawer* Drawer) {
  // Cleared first so that no pointer outlives a removed child; if several children match, the last
  // one wins.
  Stencil = nullptr;
  Content = nullptr;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TKivObject* C = GetItem(I);
    if (auto* S = dynamic_cast<TKivMaskStencil*>(C)) Stencil = S;
    if (auto* M = dynamic_cast<TKivMaskContent*>(C)) Content = M;
  }
  if (!Stencil || !Content) return;
  DefaultContent = Content->GetCount() == 0 ? HostDefaultMaskContent(GetHost()) : nullptr;
  if (InVisibleInterval && IsVisibleSide() && !HiddenByAncestor) {
    InternalDraw(Drawer);
    ResetModifiedFlags(false);
  } else {
    ResetModifiedFlags(true);
  }
}

TFlatVector TKivViewPort::GetDisplacement() {
  if (MaskMode == 3) return {MaskStrength.X, MaskStrength.Y};
  TKivSlide* Slide = GetSlide();
  const float H = Slide ? Slide->Size.cy : 0;
  // A strength of 100 on a slide 1080 high gives 100 * 0.001 * 1080 = 108 on both axes; without a
  // slide it is 0.
  return {float(MaskStrength.X * 0.001 * H), float(MaskStrength.Y * 0.001 * H)};
}

void TKivViewPort::InternalDraw(T3DDrawer* Drawer) {
  if (!Drawer) return;
  Drawer->DrawViewport(Stencil, Content, DefaultContent, MaskMode, BlendMode, GetOpacity(), GetDisplacement(),
                       ChannelDisplacement);
}

// ---- Stencil ---------------------------------------------------------------------

TKivSlideHost* TKivMaskStencil::GetHost() {
  // Only a host that was found is kept, so a call made before the parent chain leads to one is
  // tried again later.
  if (!FHostKnown) {
    FHost = TKivObject::GetHost();
    FHostKnown = FHost != nullptr;
  }
  return FHost;
}

void TKivMaskStencil::ReadParams(TKivObjectProps* AProps, bool AReload) {
  {
    // The inner block restores the host's own profile before CoverParent runs.
    TSRGBHostProfile Scope(GetHost());
    TKivObject::ReadParams(AProps, AReload);
  }
  CoverParent(this, AProps);
}

void TKivMaskStencil::DrawTo(T3DDrawer* Drawer) {
  TSRGBHostProfile Scope(GetHost());
  TKivObject::DrawTo(Drawer);
}

void TKivMaskStencil::UpdateCoord(bool Recursive) {
  TSRGBHostProfile Scope(GetHost());
  TKivObject::UpdateCoord(Recursive);
}

void TKivMaskStencil::Preload(T3DDrawer* Drawer) {
  TSRGBHostProfile Scope(GetHost());
  TKivObject::Preload(Drawer);
}

// ---- Content ---------------------------------------------------------------------

void TKivMaskContent::ReadParams(TKivObjectProps* AProps, bool AReload) {
  TKivObject::ReadParams(AProps, AReload);
  CoverParent(this, AProps);
}
