// The slide's backgrounds: reading and setting them, texture tiles with
// their cache and colour lookup, and the drawing of backgrounds under the
// slide's children.
#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "base/SysString.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/RenderTargetPool.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/BilinearResize.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/ColorGradeWrapper.h"
#include "slideshow/scene/KivImage.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/SceneHost.h"

// ---- Reading and setting ---------------------------------------------------------

void TKivSlide::LoadFoneParamsNew(TIniList* Main, TIniList* Slide) {
  // The host's colour profile goes into the derived draw colours, which is why the setters below
  // pass it again whenever a fill mode or colour changes.
  Background1 = ReadBackgroundParams(Main, Slide, HostColorProfile(Host));
}

void TKivSlide::SetFillMode(TFillMode Mode) {
  if (Background1.FillMode == Mode) return;
  Background1.FillMode = Mode;
  UpdateDrawColors(Background1, HostColorProfile(Host));
  Changed = true;
}

void TKivSlide::SetColor1(const TFColor& Color) {
  if (Background1.Color1 == Color) return;
  Background1.Color1 = Color;
  UpdateDrawColors(Background1, HostColorProfile(Host));
  Changed = true;
}

void TKivSlide::SetColor2(const TFColor& Color) {
  if (Background1.Color2 == Color) return;
  Background1.Color2 = Color;
  UpdateDrawColors(Background1, HostColorProfile(Host));
  Changed = true;
}

void TKivSlide::SetTextureName(const String& AName) {
  if (WideLowerCase(Background1.TextureName) == WideLowerCase(AName)) return;
  Background1.TextureName = AName;
  Changed = true;
}

void TKivSlide::SetTextureSize(float ASize) {
  if (Background1.TextureSize == ASize) return;
  Background1.TextureSize = ASize;
  Changed = true;
}

// Unlike the setters of background 1 this writes every field without comparing and leaves Changed
// alone. Opacity isn't clamped here, and DrawTo turns it into a byte, so it has to lie within 0 to
// 1.
void TKivSlide::SetAlphaFone2(float Opacity, TFillMode Mode, const TFColor& Color1, const TFColor& Color2,
                              const String& TextureName, float TextureSize) {
  Background2.FillMode = Mode;
  Background2.Color1 = Color1;
  Background2.Color2 = Color2;
  Background2.TextureName = TextureName;
  Background2.TextureSize = TextureSize;
  UpdateDrawColors(Background2, HostColorProfile(Host));
  Background2Opacity = Opacity;
}

namespace {

// The children before Slide's first splitter; none without a splitter.
std::vector<TKivObject*> ItemsBeforeSplitter(TKivObject* Slide) {
  std::vector<TKivObject*> Items;
  for (int32_t I = 0; I < Slide->GetCount(); ++I) {
    TKivObject* C = Slide->GetItem(I);
    if (C->Splitter) return Items;
    Items.push_back(C);
  }
  // Running out of children means there was no splitter, so what was collected is dropped: A, B,
  // splitter, C gives A and B, while A, B, C gives nothing.
  return {};
}

}  // namespace

// Passing a slide without a splitter is the way to empty a list, because nil leaves it untouched.
void TKivSlide::SetAdditionalBgItems(TKivObject* SlideA, TKivObject* SlideB) {
  if (SlideA) AdditionalBgItems1 = ItemsBeforeSplitter(SlideA);
  if (SlideB) AdditionalBgItems2 = ItemsBeforeSplitter(SlideB);
}

// ---- Textures --------------------------------------------------------------------

void TKivSlide::FreeBackgroundTextures() {
  for (TCachedTexture& C : FTextureCache) TRefObject::Free(C.Image);
  FTextureCache.clear();
  TRefObject::Free(std::exchange(TextureLookup, nullptr));
}

TImage* TKivSlide::NeedTexture(const TBackgroundParams& Params, double& TexW, double& TexH) {
  // Zero sizes are what a caller sees whenever no image is returned before the tile is measured;
  // DrawTexture refuses to draw with them.
  TexW = 0;
  TexH = 0;
  if (Params.TextureName.empty()) return nullptr;
  const String Key = BackgroundTextureKey(Params);
  // Looked up by the request, so a texture that needed no reduction (and
  // keeps its file name) is found again as well.
  for (const TCachedTexture& C : FTextureCache)
    if (C.Key == Key) {
      // The tile is measured again on a hit, because the slide's size may have changed since the
      // image was loaded.
      GetTextureTileSize(Params.TextureSize, {C.Image->Width(), C.Image->Height()}, Size.cx, Size.cy, TexW, TexH);
      return C.Image;
    }
  TImage* Image = LoadTexture(Params, Key, TexW, TexH);
  if (!Image) return nullptr;
  // Room is made only after a successful load, so a failed one costs no cached image. The entry
  // loaded first goes, whatever was used last: with A and B cached, loading C drops A even if A
  // was drawn a moment ago.
  if (FTextureCache.size() >= 2) {
    TRefObject::Free(FTextureCache.front().Image);
    FTextureCache.erase(FTextureCache.begin());
  }
  FTextureCache.push_back({Key, Image});
  return Image;
}

TImage* TKivSlide::LoadTexture(const TBackgroundParams& Params, const String& Key, double& TexW, double& TexH) {
  TFileAccessor* Accessor = HostFileAccessor(Host);
  if (!Accessor) return nullptr;
  TRef<TImage> Loaded = TRef<TImage>::Adopt(Accessor->GetImage(Params.TextureName));
  if (!Loaded || !Loaded->Store) return nullptr;
  TBitmap* Bitmap = Loaded->Store->GetBitmap(0, PF_BGR8, TSysBitmap::Class());
  if (!Bitmap) return nullptr;

  // The old lookup is dropped only once the new bitmap is there, so the failures above leave it in
  // place. It stays nil if colour management is off or no transform is needed, and DrawTexture
  // then draws without a colour grade.
  TRefObject::Free(std::exchange(TextureLookup, nullptr));
  if (!DisableColorManagement) {
    TRef<TColorTransform> Transform =
        TRef<TColorTransform>::Adopt(GetColorTransform(Loaded->Store->ColorProfile, HostColorProfile(Host)));
    if (Transform) {
      // The bitmap is a colour cube laid out flat, EDGE wide and EDGE squared high. Filled with
      // the identity and then run through the transform, each entry holds the converted form of
      // the colour it stands for, so the conversion can be done by lookup while drawing.
      TextureLookup = AllocSysBitmap(EDGE, EDGE * EDGE, PF_BGR8);
      GetIdentityVol24(TextureLookup);
      Transform->ApplyProfile(TextureLookup);
    }
  }
  // The grade texture is refilled from the new lookup at the next drawing.
  if (!ColorGradeWrappers.empty() && ColorGradeWrappers[0]) ColorGradeWrappers[0]->Dirty = true;

  const TSize Full{Bitmap->Width, Bitmap->Height};
  GetTextureTileSize(Params.TextureSize, Full, Size.cx, Size.cy, TexW, TexH);
  const TSize Reduced = ReduceTextureSize(Full, TexW, TexH);
  // Detach hands the loaded reference to the caller, who puts it in the cache. On the other paths
  // Loaded gives its reference up by itself when the method ends.
  if (Reduced == Full) return Loaded.Detach();
  TSysBitmap* Small = AllocSysBitmap(Reduced, PF_BGR8);
  // Bitmap comes from Loaded's store, so Loaded has to live until the resize is done. If the
  // resize fails, the full-size image serves instead; the texture is then larger than needed but
  // still drawn.
  if (!BilinearResizeAuto(Small, Bitmap)) {
    TRefObject::Free(Small);
    return Loaded.Detach();
  }
  return ALLOCIMAGEFROMBITMAP(Small, true, Key);
}

// ---- Drawing ---------------------------------------------------------------------

void TKivSlide::Draw1Fone(T3DDrawer* Drawer, const TFloatPoint (&Corners)[4], const TBackgroundParams& Params,
                          uint8_t Alpha) {
  // DrawTo arrives here with alpha 0 whenever background 2 is fully transparent; leaving at once
  // also spares the loading of its texture.
  if (Alpha == 0) return;
  // Widened by 2 pixels so that no edge of the slide shows through.
  const TFloatPoint P0{Corners[0].X - 2, Corners[0].Y - 2};
  const TFloatPoint P1{Corners[1].X + 2, Corners[1].Y - 2};
  const TFloatPoint P3{Corners[3].X - 2, Corners[3].Y + 2};
  const TFColor C1 = Params.Color1;
  // A solid fill takes Color1 as it is, while the gradients take the derived DrawColor1 and
  // DrawColor2, so these must be kept up to date by UpdateDrawColors. Three corners are enough for
  // the box; the fourth follows from the parallelogram.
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
      DrawTexture(Drawer, Corners, Params, Alpha);
      break;
  }
}

void TKivSlide::DrawTexture(T3DDrawer* Drawer, const TFloatPoint (&Corners)[4], const TBackgroundParams& Params,
                            uint8_t Alpha) {
  double TexW = 0, TexH = 0;
  TImage* Image = NeedTexture(Params, TexW, TexH);
  // Written as negated comparisons so that a NaN tile size is refused along with zero and negative
  // ones.
  if (!Image || !(TexW > 0) || !(TexH > 0) || Image->Width() <= 0 || Image->Height() <= 0) return;
  const double PW = std::nearbyint(Corners[1].X - Corners[0].X);
  const double PH = std::nearbyint(Corners[3].Y - Corners[0].Y);
  const double IW = Image->Width(), IH = Image->Height();
  // Tile sizes are in slide units and are scaled to the projected rectangle: a tile of 480 on a
  // slide 1920 wide that is drawn 960 pixels wide repeats every 960 * 480 / 1920 = 240 pixels.
  const double StepX = PW * TexW / Size.cx, StepY = PH * TexH / Size.cy;
  TBitmapExtParams Options = DEFBITMAPEXTPARAMS;
  Options.Opacity = float(Alpha / 255.0 * 100);
  if (TextureLookup) {
    // Slot 0 must exist before W is bound to it. The wrapper is made at the first texture that
    // needs a lookup and is then reused by later draws.
    if (ColorGradeWrappers.empty()) ColorGradeWrappers.resize(1, nullptr);
    TColorGradeWrapper*& W = ColorGradeWrappers[0];
    if (!W) W = new TColorGradeWrapper(nullptr);
    W->SetType(Drawer->Screen, ft_Cube, TextureLookup);
    Options.ColorGrade = {0, W->Texture, W->Texture, cgt_Cube};
  }
  const TFloatPoint C{(Corners[0].X + Corners[2].X) * 0.5f, (Corners[0].Y + Corners[2].Y) * 0.5f};
  const TFloatPoint Centre{float(IW * 0.5), float(IH * 0.5)};
  const T3DVector XAxis{float(StepX / IW), 0, 0}, YAxis{0, float(StepY / IH), 0};
  const int32_t NX = TextureTileCount(Size.cx, TexW), NY = TextureTileCount(Size.cy, TexH);
  // The middle tile is centred on the slide and the others spread evenly to both sides, so NX = 2
  // and NY = 1 make 5 * 3 = 15 draws. Each position is worked out from the centre, not from its
  // neighbour, so rounding errors don't add up.
  for (int32_t I = -NX; I <= NX; ++I)
    for (int32_t J = -NY; J <= NY; ++J)
      Drawer->DrawImage(Image, {float(C.X + I * StepX), float(C.Y + J * StepY), 0}, Centre, XAxis, YAxis, Options);
}

void TKivSlide::DrawTo(T3DDrawer* Drawer) {
  if (!Drawer) {
    TKivObject::DrawTo(nullptr);
    return;
  }
  TScreenState Saved;
  Drawer->Screen->StoreState(Saved);
  // Additional items lie between the backgrounds and the children, so the shortcut holds only when
  // neither list has any.
  if (BackgroundHidden && AdditionalBgItems1.empty() && AdditionalBgItems2.empty()) {
    DrawChildren(Drawer, Saved);
    return;
  }
  TFloatPoint Corners[4];
  GetARoundBoxFlat(0, Corners, 3);
  // K is the share left to background 1, and background 2 is drawn with 255 - K: opacity 0.25
  // gives trunc(191.25) = 191 and so an alpha of 64. Background 1 itself is drawn at full alpha,
  // with background 2 blended over it.
  const uint8_t K = uint8_t(int32_t(std::trunc((1 - Background2Opacity) * 255)) & 0xFF);
  TCustomTexture* Target = nullptr;
  // Background 2 and its items are first drawn at full strength into a target of their own, so
  // that they fade in as one picture. Fading each separately would let background 2 show through
  // its own items.
  if (!AdditionalBgItems2.empty()) {
    Target = Drawer->StartCustEffBg();
    try {
      const TScreenState RT = Drawer->GetStateForRT(Saved);
      Drawer->Screen->SetScreenState(RT);
      Draw1Fone(Drawer, Corners, Background2, 255);
      for (TKivObject* Item : AdditionalBgItems2) Drawer->DrawItem(Item, RT);
    } catch (...) {
      // A failed draw must not leave the drawer redirected: the redirection ends, the target goes
      // back to the pool and the slide's state is restored before the exception travels on.
      Drawer->EndCustEffBg();
      Drawer->Targets->ReturnTarget(static_cast<TRenderTargetTexture*>(Target));
      Drawer->Screen->SetScreenState(Saved);
      throw;
    }
    Drawer->EndCustEffBg();
  }
  Drawer->Screen->SetScreenState(Saved);
  // Without a target or additional items, only the two plain backgrounds could lie under the
  // picture, and it covers both. The test on Target also ensures that this early return leaves no
  // target behind.
  if (!Target && AdditionalBgItems1.empty() && FirstChildHidesBackground(Saved)) {
    DrawChildren(Drawer, Saved);
    return;
  }
  Draw1Fone(Drawer, Corners, Background1, 255);
  for (TKivObject* Item : AdditionalBgItems1) {
    TKivSlide* S = Item->GetSlide();
    TScreenState State = Saved;
    // The items belong to another slide, whose size may differ, so they are laid out in that size
    // and centred in the view: a 1440 by 1080 slide in a 1920 by 1080 view gets its origin at
    // (240, 0).
    if (S) State.SceneSize = S->Size;
    const TRect& V = Saved.ViewRect;
    State.Origin = {float(V.Left + ((V.Right - V.Left) - State.SceneSize.cx) / 2),
                    float(V.Top + ((V.Bottom - V.Top) - State.SceneSize.cy) / 2)};
    Drawer->DrawItem(Item, State);
  }
  if (Target)
    Drawer->DrawTargetWithAlpha(Target, uint8_t(255 - K), Saved);
  else
    Draw1Fone(Drawer, Corners, Background2, uint8_t(255 - K));
  DrawChildren(Drawer, Saved);
}

bool TKivSlide::FirstChildHidesBackground(const TScreenState& State) {
  // A picture object itself, drawn as one opaque quad: no sprite, shadow,
  // border, mask, effect buffer, blur, group or opacity below full.
  TKivObject* First = GetItem(0);
  // The type has to match exactly, because a derived class may draw something else. Answering
  // false is the cautious result throughout: it only costs drawing backgrounds that can't be seen.
  if (!First || typeid(*First) != typeid(TKivImage)) return false;
  auto* I = static_cast<TKivImage*>(First);
  TImage* Image = I->GetImage();
  if (!Image || !Image->Params.PixelFormat || Image->Params.PixelFormat->HasAlpha) return false;
  if (I->IsAnimated() || I->ShadowEnabled || I->ReadBorderParams.EnableBorder || I->MaskType != 0 ||
      I->EffectBufferIndex != 0 || I->Splitter)
    return false;
  if (!I->InVisibleInterval || I->HiddenByAncestor || !I->IsVisibleSide()) return false;
  if (I->GetBlur() != 0 || I->GetOpacity() < 100 || I->GetObjectOpacity() < 100) return false;
  if (I->IsOpacityInheritable() || I->IsColorisationInheritable()) return false;
  if (!IsReversible(I->CropSizeWithBorder.cx) || !IsReversible(I->CropSizeWithBorder.cy)) return false;
  // The slide's extent covers the viewport, so every pixel drawn lies in the
  // slide (the backgrounds' margin outside it is out of sight).
  const TRect& V = State.ViewRect;
  const TFloatRect& R = State.SceneRect;
  if (!(R.Left <= V.Left && R.Top <= V.Top && R.Right >= V.Right && R.Bottom >= V.Bottom)) return false;
  // The corners compared below are in this slide's own coordinates, so the state must use the same
  // scene size and no shift.
  if (State.SceneSize.cx != Size.cx || State.SceneSize.cy != Size.cy || State.ShiftX != 0 || State.ShiftY != 0)
    return false;
  // The picture lies flat and square over the whole slide: every pixel's
  // centre inside its quad, so none gets the quad's fringe.
  TFloatPoint P[4];
  I->GetARoundBoxFlat(0, P, 3);
  TFloatPoint S[4];
  GetARoundBoxFlat(0, S, 3);
  // Exact equality is meant: the slightest rotation or tilt makes an edge slanting and rules the
  // picture out.
  if (P[0].Y != P[1].Y || P[2].Y != P[3].Y || P[0].X != P[3].X || P[1].X != P[2].X) return false;
  // The picture must reach past both the projected slide and its nominal rectangle, whichever goes
  // further. On a slide projected to exactly 0 to 1920, a picture from -5 to 1925 passes and one
  // from 1 to 1920 fails.
  const float L = std::min({S[0].X, S[3].X, 0.0f}), T = std::min({S[0].Y, S[1].Y, 0.0f});
  const float Rt = std::max({S[1].X, S[2].X, float(Size.cx)}), B = std::max({S[2].Y, S[3].Y, float(Size.cy)});
  return P[0].X <= L && P[0].Y <= T && P[2].X >= Rt && P[2].Y >= B;
}

bool TKivSlide::IsOneOpaqueDraw(const TScreenState& State, bool Inside) {
  // The count is tested first because the child is used right after it.
  if (GetCount() != 1 || GetItem(0)->GetCount() != 0 || OnAfterBackground) return false;
  if (!AdditionalBgItems1.empty() || !AdditionalBgItems2.empty()) return false;
  // The slide's own opacity matters only if the child inherits it; blur or inherited colorisation
  // would change the picture in any case.
  if (GetBlur() != 0 || IsColorisationInheritable() || (IsOpacityInheritable() && GetOpacity() < 100)) return false;
  if (!FirstChildHidesBackground(State)) return false;
  if (!Inside) return true;
  const TRect& V = State.ViewRect;
  const TFloatRect& R = State.SceneRect;
  // For Inside the float comparisons are exact on purpose, since even a fraction of a pixel of
  // offset or scale breaks the one-to-one mapping.
  if (R.Left != float(V.Left) || R.Top != float(V.Top) || R.Right != float(V.Right) || R.Bottom != float(V.Bottom))
    return false;
  if (Size.cx != float(V.Right - V.Left) || Size.cy != float(V.Bottom - V.Top) || State.Origin.X != float(V.Left) ||
      State.Origin.Y != float(V.Top))
    return false;
  TFloatPoint P[4];
  GetItem(0)->GetARoundBoxFlat(0, P, 3);
  return P[0].X == 0 && P[0].Y == 0 && P[2].X == Size.cx && P[2].Y == Size.cy;
}

bool TKivSlide::PictureOnPixels() {
  TKivObject* First = GetCount() == 1 ? GetItem(0) : nullptr;
  if (!First || typeid(*First) != typeid(TKivImage)) return false;
  auto* I = static_cast<TKivImage*>(First);
  const TImage* Image = I->GetImage();
  if (!Image || Image->Width() <= 0 || Image->Height() <= 0) return false;
  const float W = float(Image->Width()), H = float(Image->Height());
  const TFloatRect& C = I->CropRect;
  // Only sizes and crop are compared, not where the picture lies. An uncropped 1920 by 1080 image
  // on a slide of that size passes; a 3840 by 2160 image, or a crop starting at 10, fails.
  return W == Size.cx && H == Size.cy && C.Left == 0 && C.Top == 0 && C.Right == W && C.Bottom == H;
}

// Every DrawTo with a drawer ends here, so OnAfterBackground is called even when the backgrounds
// were left out.
void TKivSlide::DrawChildren(T3DDrawer* Drawer, const TScreenState& State) {
  if (OnAfterBackground) OnAfterBackground(Drawer);
  ResetModifiedFlags(false);
  for (int32_t I = 0; I < GetCount(); ++I) Drawer->DrawItem(GetItem(I), State);
}
