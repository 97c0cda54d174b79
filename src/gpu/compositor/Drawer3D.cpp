/*
 * Draws an item into a 3D screen directly, or by way of a blur pass, an unsharp pass or an
 * off-screen group target when its blur, opacity or colour grade asks for one. DrawItem sets the
 * given state on the screen and in CurState, DrawItemWithoutScreenState chooses the road,
 * DrawGroup composes into a pooled target and draws that as one quad, and DrawItemInt opens and
 * closes the scene around the outermost item. Target and shader changes nest, so each push needs
 * its pop. Init has to run before the first draw, because a group takes its target from the pool
 * before a scene is begun.
 */
#include "gpu/compositor/Drawer3D.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/List.h"
#include "base/Threads.h"
#include "gpu/BoxAntialiaser.h"
#include "gpu/CustomTexture.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/Texture3D.h"
#include "gpu/compositor/TransitionFilters.h"
#include "gpu/filters/BlurFilter.h"
#include "gpu/filters/DirectionBlurFilter.h"
#include "gpu/filters/DrawItem.h"
#include "gpu/filters/NormalMapEnlargeFilter.h"
#include "gpu/filters/PostFilter.h"
#include "gpu/textures/RenderTargetPool.h"
#include "gpu/textures/TextureSource.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "media/gpu/YUV3D.h"

namespace {

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int32_t RoundEven(double X) { return int32_t(std::nearbyint(X)); }

bool IsEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Makes the shader only when the field is still nil, so that Init can run again without leaking or
// replacing what exists.
void MakeShader(TShader*& Field, T3DScreen* Screen, const char* Program, TSrcBlendFactor Blend, int32_t Param) {
  if (!Field) Field = new TShader(Screen, Data2ByteString(Program), Blend, Param);
}

template <class F>
void MakeFilter(F*& Field, T3DScreen* Screen) {
  if (!Field) Field = new F(Screen);
}

}  // namespace

uint8_t OpacityToByte(double Opacity) {
  // In single precision, as the opacity is kept: 100 gives 255, 50 gives 127.
  const float V = float(Opacity) * 2.55f;
  if (!(V > 0)) return 0;  // NaN and negatives
  return V >= 255 ? 255 : uint8_t(V);
}

// Scales alpha alone and leaves red, green and blue as they are. The product is cut, not rounded:
// alpha 255 at opacity 50 is 127.5 and gives 127. A negative or NaN opacity gives alpha 0, since
// the test for A > 0 fails.
TFColorA ColorAtOpacity(TFColorA C, float Opacity) {
  if (Opacity >= 100) return C;
  const double A = C.A * double(Opacity) * 0.01;
  C.A = A > 0 ? uint8_t(std::min(A, 255.0)) : 0;
  return C;
}

// The largest size of Size's proportions inside Box. A box narrower in proportion than Size sets
// the width, else its height counts: 1920 x 1080 in 1000 x 1000 gives 1000 x 562 (562.5 rounded to
// even). The sides of both sizes must not be zero, as they are divided by.
TSize FitSizeKeepAspect(const TSize& Size, const TSize& Box) {
  const double A = double(Size.cx) / Size.cy, B = double(Box.cx) / Box.cy;
  if (B < A) return {Box.cx, RoundEven(double(Box.cx) * Size.cy / Size.cx)};
  return {RoundEven(double(Box.cy) * Size.cx / Size.cy), Box.cy};
}

// The opposite choice to FitSizeKeepAspect: the smallest size that leaves no part of Box bare, so
// one side may stick out. 1920 x 1080 over 1000 x 1000 gives 1778 x 1000.
TSize CoverSizeKeepAspect(const TSize& Size, const TSize& Box) {
  const double A = double(Size.cx) / Size.cy, B = double(Box.cx) / Box.cy;
  if (B < A) return {RoundEven(double(Box.cy) * Size.cx / Size.cy), Box.cy};
  return {Box.cx, RoundEven(double(Box.cx) * Size.cy / Size.cx)};
}

// Fits like FitSizeKeepAspect but never enlarges, because the leading side is capped at Size's
// own: 640 x 480 in 1920 x 1080 stays 640 x 480.
TSize MinSizeKeepAspect(const TSize& Size, const TSize& Box) {
  const double A = double(Size.cx) / Size.cy, B = double(Box.cx) / Box.cy;
  if (B < A) {
    const int32_t W = std::min(Size.cx, Box.cx);
    return {W, RoundEven(double(W) * Size.cy / Size.cx)};
  }
  const int32_t H = std::min(Size.cy, Box.cy);
  return {RoundEven(double(H) * Size.cx / Size.cy), H};
}

// The screen is borrowed: Dispose only forgets it. Shaders, filters and target pools are left to
// Init.
T3DDrawer::T3DDrawer(T3DScreen* AScreen) : Screen(AScreen) {
  FLock = new TCriticalSection;
  TexSource = new TTextureSource(Screen);
  YUVList = new TList;
  ShaderStack = new TList;
  BlurItems = new TList;
}

void T3DDrawer::Init() {
  std::lock_guard<TCriticalSection> G(*FLock);
  MakeShader(UnsharpShader, Screen, "UNSHARPSHADER", bf_One, 2);
  MakeShader(ColorGradingShader, Screen, "COLORGRADING", bf_Alpha, 1);
  MakeShader(ColorGradePremShader, Screen, "COLORGRADEPREM", bf_One, 1);
  MakeFilter(BlurFilter, Screen);
  MakeFilter(DirBlurFilter, Screen);
  MakeFilter(EnlargeFilter, Screen);
  MakeShader(VideoMaskShader, Screen, "VIDEOMASK", bf_Alpha, 1);
  MakeShader(ColorGradeLinearShader, Screen, "COLORGRADELINEAR", bf_Alpha, 1);
  MakeShader(ColorGradeLinearPremShader, Screen, "COLORGRADELINEARPREM", bf_One, 1);
  MakeShader(MotionBlurShader, Screen, "MOTIONBLUR", bf_Alpha, 1);
  MakeShader(Premul4Shader, Screen, "PREMUL4", bf_One, 1);
  MakeShader(BlendModesShader, Screen, "SIXBLENDS", bf_Alpha, 1);
  MakeShader(Premul3Shader, Screen, "PREMUL3", bf_Alpha, 1);
  MakeShader(GradMaskShader, Screen, "GRADMASK", bf_Alpha, 1);
  MakeShader(HeightMapShader, Screen, "HEIGHTMAP", bf_Alpha, 1);
  MakeShader(ChromaMapShader, Screen, "CHROMAMAP", bf_Alpha, 2);
  MakeShader(NormalMapShader, Screen, "NORMALMAP", bf_Alpha, 1);
  // Comes after the filters are made, since it also runs their Init.
  CreateBuffersIfNeeded();
}

bool T3DDrawer::GetInited() const { return Screen && Screen->GetInited(); }

TShaderAwaliability T3DDrawer::CanUseShader() const {
  T3DEngine* E = _3DEngine();
  return E && Screen ? E->CanUseShader(Screen->MonitorIndex) : sha_None;
}

void T3DDrawer::Lock() { FLock->Enter(); }
void T3DDrawer::Unlock() { FLock->Leave(); }

// YUVList lets Dispose reach the images still alive. An image takes itself off through OnDispose,
// which holds a bare pointer to this drawer, so the drawer must detach every listed image before
// it goes.
TYUVImage* T3DDrawer::AllocYUV(int32_t Width, int32_t Height, bool IsRGBA, bool Is16Bit) {
  auto* Image = new T3DYUV(Screen, Width, Height, IsRGBA, Is16Bit);
  Image->OnDispose = [this](T3DYUV* Sender) { RemoveYUV(Sender); };
  Lock();
  YUVList->Add(Image);
  Unlock();
  return Image;
}

void T3DDrawer::RemoveYUV(TRefObject* Sender) {
  Lock();
  // Dispose sets the field to nil while the lock still exists, so the list may be gone here.
  if (YUVList) YUVList->Remove(Sender);
  Unlock();
}

// Runs at Init and at every BeginDraw, so the pools follow a view that has changed size; objects
// that exist already are kept and only resized.
void T3DDrawer::CreateBuffersIfNeeded() {
  const TRect V = Screen->ViewRect;
  BufRect = TRect{0, 0, V.Right - V.Left, V.Bottom - V.Top};
  // The camera looks at the middle of the view from one view height away: a 1920 x 1080 view at
  // (0, 0) gives (960, 540, -1080).
  Camera = {float((V.Left + V.Right) * 0.5), float((V.Top + V.Bottom) * 0.5), float(-(V.Bottom - V.Top))};
  const TSize S{BufRect.Right, BufRect.Bottom};
  if (!Targets) Targets = new TRenderTargetManager(true, false, true);
  Targets->SetSize(S);
  if (!AccumTargets) AccumTargets = new TRenderTargetManager(true, true, true);
  AccumTargets->SetSize(S);
  // These targets keep a fixed size whatever the view, so it is set once, when the pool is made.
  if (!SmallTargets) {
    SmallTargets = new TRenderTargetManager(true, false, true);
    SmallTargets->SetSize({256, 256});
  }
  if (BlurFilter) BlurFilter->Init();
  if (DirBlurFilter) DirBlurFilter->Init();
  if (EnlargeFilter) EnlargeFilter->Init();
  if (!Effecter) Effecter = AllocD3DEffecter(Screen, Targets);
  if (Effecter) {
    const TRect& R = Effecter->Rect;
    // The effecter is set up again only for a changed rectangle. Two empty rectangles count as
    // equal even when their numbers differ.
    const bool Differs = R.Left != BufRect.Left || R.Top != BufRect.Top || R.Right != BufRect.Right ||
                         R.Bottom != BufRect.Bottom;
    if (Differs && !(IsEmpty(R) && IsEmpty(BufRect))) Effecter->Init(BufRect);
    // Set on every call, because the viewport comes from CurState, which can change while BufRect
    // stays the same.
    Effecter->SetViewport(GetViewport());
  }
}

bool T3DDrawer::BeginDraw() {
  CreateBuffersIfNeeded();
  return Screen->BeginScene();
}

bool T3DDrawer::EndDraw() { return Screen->EndScene(RenderMode == rm_Screen); }

// Same rule as for the view, in scene units: centred, one scene height away from the plane.
void T3DDrawer::SetCamera(const TScreenState& State) {
  Camera = {State.SceneSize.cx * 0.5f, State.SceneSize.cy * 0.5f, -State.SceneSize.cy};
}

// Draws Item under State and puts the screen's earlier state back, also when drawing throws.
// CurState is reset from that same saved state, so that it agrees with the screen afterwards.
bool T3DDrawer::DrawItem(TDrawItem* Item, const TScreenState& State) {
  TScreenState Saved;
  Screen->StoreState(Saved);
  CurState = State;
  // Sharpening measures an item in the editor by the buffer's pixels, any other by the scene's
  // size.
  if (FrameUnsharpTarget || Item->UnsharpTarget)
    SharpenSceneSize = Item->IsInEditor() ? TFloatSize{float(BufRect.Right - BufRect.Left),
                                                       float(BufRect.Bottom - BufRect.Top)}
                                          : State.SceneSize;
  bool Result;
  try {
    Screen->SetScreenState(State);
    SetCamera(State);
    Result = DrawItemWithoutScreenState(Item);
  } catch (...) {
    CurState = Saved;
    Screen->SetScreenState(Saved);
    throw;
  }
  CurState = Saved;
  Screen->SetScreenState(Saved);
  return Result;
}

bool T3DDrawer::DrawItemWithoutScreenState(TDrawItem* Item) {
  // InPass marks an item whose blur or unsharp pass is running. If that pass draws the item again,
  // it skips this block and goes on to the group or direct road instead of starting the pass once
  // more without end.
  if (!Item->InPass) {
    const float Blur = Item->GetBlur();
    // Positive is blur, negative is sharpening; a positive value under 0.00001 counts as none.
    if (Blur >= 0.00001f || Blur < 0) {
      Item->InPass = true;
      try {
        if (Blur > 0) {
          BlurItems->Add(Item);
          Item->BlurRect = EmptyBlurRect;
          try {
            // Blur is in thousandths and sharpening in hundredths, both scaled by GetWidthForBlur.
            // At a scale of 0.5, blur 20 passes 0.01 and -50 passes 0.25.
            Make_Blur_Levels(Item, float(Blur / 1000.0 * GetWidthForBlur()));
          } catch (...) {
            BlurItems->Remove(Item);
            throw;
          }
          BlurItems->Remove(Item);
        } else {
          MakeUnsharp(Item, float(-Blur / 100.0 * GetWidthForBlur()));
        }
      } catch (...) {
        Item->InPass = false;
        throw;
      }
      Item->InPass = false;
      return true;
    }
  }
  const float Opacity = Item->GetOpacity();
  const bool A = Item->IsOpacityInheritable() && Opacity < 100;
  const bool C = Item->IsColorisationInheritable();
  // A group is needed for a colour grade or for an inherited opacity between 0 and 100. At opacity
  // 0 without a grade the item is drawn directly, which saves the target.
  if (!(C || (A && Opacity > 0))) return DrawItemInt(Item);
  bool Result = false;
  DrawGroup(Item, A, C, Result);
  return Result;
}

// Composes the whole item off-screen and then applies opacity and grade once to the result.
// Applied to each part instead, opacity would let overlapping parts show through one another.
// Result stays false when the target cannot be set.
void T3DDrawer::DrawGroup(TDrawItem* Item, bool A, bool C, bool& Result) {
  TScreenState S0;
  Screen->StoreState(S0);
  TRenderTargetTexture* T = Targets->GetTarget(Screen);
  // The group's target goes back to the pool whatever happens inside.
  struct TReturn {
    TRenderTargetManager* Pool;
    TRenderTargetTexture* T;
    ~TReturn() { Pool->ReturnTarget(T); }
  } Return{Targets, T};
  if (!PushTarget(T)) return;
  const TScreenState S1 = GetStateForRT(S0);
  TScreenState S2;
  // S2 is the state as the target change left it. It is put back before PopTarget, and the
  // caller's S0 only at the very end, so the states unwind in the reverse order of their setting.
  Screen->StoreState(S2);
  CurState = S1;
  try {
    Screen->SetScreenState(S1);
    SetCamera(S1);
    Result = DrawItemInt(Item);
  } catch (...) {
    CurState = S2;
    Screen->SetScreenState(S2);
    PopTarget();
    Screen->SetScreenState(S0);
    throw;
  }
  CurState = S2;
  Screen->SetScreenState(S2);
  PopTarget();
  // Places the target's top left corner on that of the caller's view, one unit to a pixel, so the
  // quad lands where the item would have been drawn.
  SetIdentityState({float(S0.ViewRect.Left), float(S0.ViewRect.Top)});
  // White leaves the colours alone, so only alpha acts: opacity 50 draws with alpha 127.
  const TFColorA Color = A ? TFColorA{255, 255, 255, OpacityToByte(Item->GetOpacity())} : CLA_WHITE;
  bool Graded = false;
  if (C) Graded = ApplyGrade(Item->GetColorGrade(this), true);
  TCustomTexture* const Tex[] = {T};
  const TFloatRect R[] = {SizeToFloatRect(T->Size)};
  Screen->DrawColoredQuad(Tex, 1, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, R, Color, Color, Color,
                          Color);
  if (Graded) ClearGrade();
  Screen->SetScreenState(S0);
}

// Items may draw others through this drawer. DrawDepth lets only the outermost call begin and end
// the scene, and its result is that of EndDraw; a nested call answers whether the device was
// ready. The depth is lowered on a throw too, or the next frame would count as nested and get no
// scene.
bool T3DDrawer::DrawItemInt(TDrawItem* Item) {
  ++DrawDepth;
  bool Result = false;
  try {
    if (DrawDepth == 1) {
      BeginDraw();
      if (GetInited()) Item->DrawTo(this);
      Result = EndDraw();
    } else if (GetInited()) {
      Item->DrawTo(this);
      Result = true;
    }
  } catch (...) {
    --DrawDepth;
    throw;
  }
  --DrawDepth;
  return Result;
}

void T3DDrawer::Clear(const TFColorA& Color, bool ClearDepth) { Screen->Clear(Color, ClearDepth); }
void T3DDrawer::ClearEx(const TFColorA& Color, const TRect& R) { Screen->ClearEx(Color, R); }

// A shader is pushed, nil pops the last one and sets the one below again, so a grade inside
// another pass gives the outer shader back. Each non-nil call needs one nil call. The stack only
// borrows shaders; the fields own them.
void T3DDrawer::SetShader(TShader* Shader) {
  T3DRenderer* R = Screen->Renderer;
  if (Shader) {
    ShaderStack->Add(Shader);
    if (R) R->SetShader(Shader->GetOperator());
    return;
  }
  if (ShaderStack->GetCount() > 0) ShaderStack->Delete(ShaderStack->GetCount() - 1);
  auto* Top = static_cast<TShader*>(ShaderStack->Last());
  if (R) R->SetShader(Top ? Top->GetOperator() : nullptr);
}

// Moves the view to (0, 0) for a target of its own and shifts the origin equally, leaving the
// scene's scale alone: view (100, 50, 740, 410) with origin (420, 230) becomes (0, 0, 640, 360)
// with origin (320, 180).
TScreenState T3DDrawer::GetStateForRT(const TScreenState& State) const {
  TScreenState S = State;
  const int32_t W = State.ViewRect.Right - State.ViewRect.Left, H = State.ViewRect.Bottom - State.ViewRect.Top;
  S.ViewRect = TRect{0, 0, W, H};
  S.Origin = {State.Origin.X - State.ViewRect.Left, State.Origin.Y - State.ViewRect.Top};
  return S;
}

// Makes one scene unit one pixel and centres the scene rectangle in the view: a 1440 x 1080 scene
// in a 1920 x 1080 view gets the rectangle (240, 0, 1680, 1080).
TScreenState T3DDrawer::GetStateForFilter(const TScreenState& State) const {
  TScreenState S = State;
  S.Origin = {float(State.ViewRect.Left), float(State.ViewRect.Top)};
  const float W = State.SceneRect.GetW(), H = State.SceneRect.GetH();
  S.SceneSize = {W, H};
  const float L = float((State.ViewRect.Right - State.ViewRect.Left - W) * 0.5);
  const float T = float((State.ViewRect.Bottom - State.ViewRect.Top - H) * 0.5);
  S.SceneRect = {L, T, L + W, T + H};
  return S;
}

void T3DDrawer::SetIdentityState(const TFloatPoint& Offset) {
  const int32_t W = BufRect.Right - BufRect.Left, H = BufRect.Bottom - BufRect.Top;
  const int32_t X = RoundEven(Offset.X), Y = RoundEven(Offset.Y);
  TScreenState S;
  S.ViewRect = TRect{X, Y, X + W, Y + H};
  S.SceneRect = {0, 0, float(W), float(H)};
  S.SceneSize = {float(W), float(H)};
  S.Origin = Offset;
  Screen->SetScreenState(S);
}

// The size is rounded by itself, not as the difference of rounded edges, so it does not change
// with the position: left 0.4 and width 20.2 give 0 to 20, though the right edge of 20.6 would
// round to 21.
void T3DDrawer::SetStateForRect(const TFloatRect& R, const TFloatPoint& Offset) {
  const int32_t L = RoundEven(R.Left + Offset.X), T = RoundEven(R.Top + Offset.Y);
  const float W = R.GetW(), H = R.GetH();
  TScreenState S;
  S.ViewRect = TRect{L, T, L + RoundEven(W), T + RoundEven(H)};
  S.SceneRect = {0, 0, W, H};
  S.SceneSize = {W, H};
  S.Origin = Offset;
  Screen->SetScreenState(S);
}

TRect T3DDrawer::GetViewport() const {
  const TFloatRect& R = CurState.SceneRect;
  return TRect{RoundEven(R.Left), RoundEven(R.Top), RoundEven(R.Right), RoundEven(R.Bottom)};
}

// Pixels per scene unit, which keeps a blur's look the same at any output size: a scene 1920 wide
// shown 960 pixels wide gives 0.5. Without a scene size the scale is 1, which avoids a division by
// zero.
double T3DDrawer::GetWidthForBlur() const {
  if (CurState.SceneSize.cx > 0) return double(CurState.SceneRect.GetW()) / CurState.SceneSize.cx;
  return 1.0;
}

// When drawing to the screen nothing is read: the answer is true and Bitmap stays as it was.
bool T3DDrawer::GetBuffer(TSysBitmap* Bitmap) {
  if (RenderMode == rm_Screen) return true;
  T3DRenderer* R = Screen->Renderer;
  T3DSurface* S = nullptr;
  if (!R || !R->GetBackBuffer(S) || !S) return false;
  return S->GetData(Bitmap);
}

TImage* T3DDrawer::GetImage() {
  const TRect& SR = Screen->ScreenRect;
  TSysBitmap* B = AllocSysBitmap(SR.Right - SR.Left, SR.Bottom - SR.Top, PF_BGR8);
  // The image hook may be unset. The bitmap is freed here only when it was not handed on to the
  // hook.
  if (GetBuffer(B) && ALLOCIMAGEFROMBITMAP) return ALLOCIMAGEFROMBITMAP(B, true, String());
  TRefObject::Free(B);
  return nullptr;
}

// False means that no target was set, and the caller must then not call PopTarget.
bool T3DDrawer::PushTarget(TCustomTexture* Target, bool Keep) {
  T3DTexture* T = Target ? Target->GetTexture() : nullptr;
  if (!T) return false;
  Screen->SetRenderTarget(T, 0, 0, Keep);
  return true;
}

void T3DDrawer::PopTarget() { Screen->SetRenderTarget(nullptr, 0, 0, false); }

void T3DDrawer::FragmentConstant(int32_t Index, float X, float Y, float Z, float W) {
  SetFilterUniform(Screen, Index, X, Y, Z, W);
}

// True obliges the caller to call ClearGrade after drawing; false means nothing was changed. Every
// type other than cgt_Cube and cgt_None uses the linear programs. The tables go to stages 1 and 2,
// and a missing one leaves its stage untouched.
bool T3DDrawer::ApplyGrade(const TColorGradeParams& Grade, bool Prem) {
  if (Grade.Type == cgt_None) return false;
  if (Grade.Type == cgt_Cube)
    SetShader(Prem ? ColorGradePremShader : ColorGradingShader);
  else
    SetShader(Prem ? ColorGradeLinearPremShader : ColorGradeLinearShader);
  if (T3DRenderer* R = Screen->Renderer) {
    if (Grade.Table1) R->SetTextureOnStage(1, Grade.Table1->GetTexture());
    if (Grade.Table2) R->SetTextureOnStage(2, Grade.Table2->GetTexture());
  }
  FragmentConstant(0, Grade.Factor);
  return true;
}

// Pops one shader, so it may only follow an ApplyGrade that answered true; otherwise it would take
// an outer pass's shader off the stack.
void T3DDrawer::ClearGrade() {
  SetShader(nullptr);
  if (T3DRenderer* R = Screen->Renderer) {
    R->SetTextureOnStage(1, nullptr);
    R->SetTextureOnStage(2, nullptr);
  }
}

// The images come first, while the list and the lock that RemoveYUV needs still exist. The loop
// runs backwards so that an image leaving the list does not shift those still to come. Each field
// is set to nil before its object is freed, so code called during the freeing finds nil and not a
// dying object.
void T3DDrawer::Dispose() {
  // The images outlive the drawer: they lose their textures (and with them
  // the notification back to this drawer), not their lives.
  for (int32_t I = YUVList->GetCount() - 1; I >= 0; --I)
    if (auto* Image = dynamic_cast<T3DYUV*>(YUVList->GetItems(I))) Image->ReleaseTextures();
  TRefObject::Free(std::exchange(YUVList, nullptr));
  TRefObject::Free(std::exchange(BlurItems, nullptr));
  TRefObject::Free(std::exchange(ShaderStack, nullptr));
  // Must name every shader that Init makes: one added there and not here would leak.
  for (TShader** S : {&UnsharpShader, &VideoMaskShader, &ColorGradingShader, &ColorGradeLinearShader,
                      &ColorGradePremShader, &ColorGradeLinearPremShader, &MotionBlurShader, &NormalMapShader,
                      &ChromaMapShader, &HeightMapShader, &Premul4Shader, &Premul3Shader, &BlendModesShader,
                      &GradMaskShader})
    TRefObject::Free(std::exchange(*S, nullptr));
  TRefObject::Free(std::exchange(BlurFilter, nullptr));
  TRefObject::Free(std::exchange(DirBlurFilter, nullptr));
  TRefObject::Free(std::exchange(EnlargeFilter, nullptr));
  // Freed before Targets, the pool it was given when it was made.
  TRefObject::Free(std::exchange(Effecter, nullptr));
  TRefObject::Free(std::exchange(Targets, nullptr));
  TRefObject::Free(std::exchange(AccumTargets, nullptr));
  TRefObject::Free(std::exchange(SmallTargets, nullptr));
  TRefObject::Free(std::exchange(BoxAntialiaser, nullptr));
  TRefObject::Free(std::exchange(TexSource, nullptr));
  Screen = nullptr;
  TRefObject::Free(std::exchange(FLock, nullptr));
  TRefObject::Dispose();
}
