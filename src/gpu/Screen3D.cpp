/*
 * Keeps one renderer matched to the assigned device and runs frames, render targets and view
 * matrices on it. AssignDevice and ReInit notice a changed device or rectangle and go through
 * ReassignDevice, which drops the old renderer by Clear3DObjects and asks the engine for another.
 * BeginScene calls ReInit, so a released renderer is replaced at the next outermost frame. RTStack
 * remembers the targets to return to. ObjectsLock guards the registry of dependent objects,
 * RendererLock each change of Renderer.
 */
#include "gpu/Screen3D.h"

#include <cmath>
#include <mutex>

#include "base/Threads.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Shader.h"
#include "gpu/Texture3D.h"
#include "gpu/VertexBuffer.h"
#include "platform/forms/Screen.h"

const double DEPTHCOEFF = 0.5773502691896258;  // tan (30 degrees)

namespace {
// Untextured quads of FillRects go to the device this many triangles at a
// time.
constexpr int32_t QuadBatchTriangles = 256;
}  // namespace

T3DEngine* D3D() { return _3DEngine(); }

TVendorType VendorID() {
  T3DEngine* E = D3D();
  if (!E) return vt_Other;
  switch (E->GetInfoValue(Data2ByteString("Vendor"), 0)) {
    case 4098:
    case 4130: return vt_Amd;
    case 4318: return vt_Nvidia;
    case 5692:
    case 32902:
    case 32903: return vt_Intel;
    default: return vt_Other;
  }
}

// ---- Events --------------------------------------------------------------------------

TScreenEvent::TScreenEvent(T3DScreen* AScreen) : Screen(AScreen) {
  if (!Screen) return;
  // New events go to the front of the chain, so PerformEvent from the head runs the newest first.
  Next = Screen->Events;
  Screen->Events = this;
}

void TScreenEvent::DoEvent(int32_t EventID, TRefObject* Data) {
  if (OnEvent) OnEvent(Screen, EventID, Data);
}

void TScreenEvent::PerformEvent(int32_t EventID, TRefObject* Data) {
  for (TScreenEvent* E = this; E && E->Screen; E = E->Next) E->DoEvent(EventID, Data);
}

void TScreenEvent::Dispose() {
  if (Screen) {
    TScreenEvent** Link = &Screen->Events;
    while (*Link && *Link != this) Link = &(*Link)->Next;
    if (*Link) *Link = Next;
  }
  Screen = nullptr;
  Next = nullptr;
  TRefObject::Dispose();
}

// ---- Device loss ---------------------------------------------------------------------

// Registered in the device's listeners: the device frees it with itself,
// which tells the screen that its device is gone.
class T3DScreen::TDeviceKilledMessenger : public TRefObject {
public:
  explicit TDeviceKilledMessenger(T3DScreen* S) : Screen(S) {}
  T3DScreen* Screen;

protected:
  void Dispose() override {
    if (Screen) Screen->DeviceKilledEvent();
    TRefObject::Dispose();
  }
};

// ---- Screen ----------------------------------------------------------------------------

T3DScreen::T3DScreen() : RTStack(new TList), Objects(new TList), ObjectsLock(new TCriticalSection) {
  FringeBuffer = new TVertexBuffer(this);
  QuadBuffer = new TVertexBuffer(this);
  TScreen* S = Screen();
  FrameInterval = FrameIntervalFor(S ? S->GetVRate() : 0);
}

// Milliseconds to keep between presents, one less than the whole-number frame time: 144 Hz gives
// 1000 / 144 = 6, then 5. An unknown rate counts as 60, rates up to 60 give 15, and fast rates
// stop at 1.
uint32_t T3DScreen::FrameIntervalFor(int32_t Rate) {
  if (Rate < 1) Rate = 60;
  if (Rate < 61) return 15;
  const int32_t I = 1000 / Rate - 1;
  return I < 2 ? 1 : uint32_t(I);
}

void T3DScreen::Dispose() {
  for (TScreenEvent* E = Events; E;) {
    TScreenEvent* N = E->Next;
    E->Screen = nullptr;
    E->Next = nullptr;
    E = N;
  }
  Events = nullptr;
  // The messenger leaves the device's list and forgets the screen before it is freed; otherwise
  // the device would keep a dead pointer and the free would call DeviceKilledEvent.
  if (Device && FKilledMessenger) Device->Listeners->Remove(FKilledMessenger);
  if (FKilledMessenger) FKilledMessenger->Screen = nullptr;
  TRefObject::Free(std::exchange(FKilledMessenger, nullptr));
  // Shaders are registered objects, so they go while Objects and ObjectsLock still exist.
  for (TShader*& S : FShaders) TRefObject::Free(std::exchange(S, nullptr));
  // Objects may outlive the screen: they keep nothing of its renderer.
  // The renderer leaves the screen first, once no loader thread is making a
  // texture on it: a loader that comes later finds no renderer and makes
  // nothing, where it would make a texture on a renderer about to go.
  T3DRenderer* Old;
  {
    std::unique_lock Guard(RendererLock);
    Old = std::exchange(Renderer, nullptr);
  }
  if (Old) MarkObjectsInvalid();
  TRefObject::Free(Old);
  TRefObject::Free(std::exchange(QuadBuffer, nullptr));
  TRefObject::Free(std::exchange(FringeBuffer, nullptr));
  RTStack->FreeItems();
  TRefObject::Free(std::exchange(RTStack, nullptr));
  {
    std::lock_guard Guard(*ObjectsLock);
    // Each object holds its own reference to the lock, so Unregister can still take it later, and
    // the nil Screen keeps it off the freed list.
    for (int32_t I = 0; I < Objects->GetCount(); ++I) static_cast<T3DObject*>(Objects->GetItems(I))->Screen = nullptr;
    TRefObject::Free(std::exchange(Objects, nullptr));
  }
  TRefObject::Free(std::exchange(ObjectsLock, nullptr));
  TRefObject::Dispose();
}

TRect T3DScreen::DeviceRect(const TDrawDevice* D) {
  if (!D->AbsoluteCoords) return D->Bounds;
  const TRect Abs = D->GetAbsoluteRect();
  TScreen* S = Screen();
  if (!S || S->GetMonitorsCount() == 0) return Abs;
  return S->GetMonitor(FindSuperiorMonitorIndex(Abs))->GetBoundsRect();
}

void T3DScreen::AssignDevice(TDrawDevice* ADevice) {
  if (!ADevice) return;
  const TRect R = DeviceRect(ADevice);
  if (ADevice == Device && ADevice->AbsoluteCoords == AbsoluteCoords && SameDeviceBounds(R, ScreenRect)) return;
  if (ADevice != Device) {
    // One messenger serves whichever device the screen has: it is made on first need and moves
    // from the old device's listeners to the new one's. This must come before Device is
    // overwritten below.
    if (!FKilledMessenger)
      FKilledMessenger = new TDeviceKilledMessenger(this);
    else if (Device)
      Device->Listeners->Remove(FKilledMessenger);
    ADevice->Listeners->Add(FKilledMessenger);
  }
  // A change within the same device, absolute neither before nor after, skips this pass;
  // Clear3DObjects still clears the objects if a renderer is replaced.
  if (!(ADevice == Device && !AbsoluteCoords && !ADevice->AbsoluteCoords)) MarkObjectsInvalid();
  ScreenRect = R;
  Device = ADevice;
  AbsoluteCoords = ADevice->AbsoluteCoords;
  DeviceHandle = ADevice->Handle;
  ReassignDevice();
}

void T3DScreen::ReInit() {
  if (!Device) return;
  const TRect R = DeviceRect(Device);
  if (Renderer && SameDeviceBounds(R, ScreenRect) && DeviceHandle == Device->Handle &&
      AbsoluteCoords == Device->AbsoluteCoords)
    return;
  if (AbsoluteCoords || Device->AbsoluteCoords) MarkObjectsInvalid();
  AbsoluteCoords = Device->AbsoluteCoords;
  ScreenRect = R;
  DeviceHandle = Device->Handle;
  ReassignDevice();
}

void T3DScreen::ReassignDevice() {
  // An empty rectangle returns before Clear3DObjects, so the present renderer and its resources
  // stay.
  if (IsRectEmpty(ScreenRect)) return;
  const int32_t W = ScreenRect.Right - ScreenRect.Left, H = ScreenRect.Bottom - ScreenRect.Top;
  ViewRect = Rect(0, 0, W, H);
  SceneRect = RectToFloatRect(ScreenRect);
  SceneSize = {float(W), float(H)};
  Clear3DObjects();
  T3DEngine* E = D3D();
  if (!Device || !E || !E->CanInit()) return;
  MonitorIndex = E->GetMonitorIndex(Device->GetAbsoluteRect());
  TRendererParams Params;
  if (!E->GetDisplayMode(Params.Mode, MonitorIndex)) return;
  Params.Monitor = MonitorIndex;
  T3DRenderer* Made = E->CreateRenderer(Device, Params);
  // The callback releases this very renderer, and the next ReInit makes another.
  if (Made) Made->OnDestroyRequest = [this] { Clear3DObjects(); };
  std::unique_lock Guard(RendererLock);
  Renderer = Made;
}

bool T3DScreen::GetInited() const { return Renderer && Renderer->RenderState != rs_WaitInit; }

void T3DScreen::MarkObjectsInvalid() {
  std::lock_guard Guard(*ObjectsLock);
  for (int32_t I = 0; I < Objects->GetCount(); ++I) static_cast<T3DObject*>(Objects->GetItems(I))->Clear3DObjects();
}

void T3DScreen::Clear3DObjects() {
  // What the objects made on the renderer goes with it (they make it again
  // on the next renderer when next used): a texture kept past its renderer
  // would upload through a renderer that is gone, as after every resize.
  // The renderer leaves the screen first, once no loader thread is making a
  // texture on it: a loader that comes later finds no renderer and makes
  // nothing, where it would make a texture on a renderer about to go.
  T3DRenderer* Old;
  {
    std::unique_lock Guard(RendererLock);
    Old = std::exchange(Renderer, nullptr);
  }
  if (Old) MarkObjectsInvalid();
  TRefObject::Free(Old);
  SceneReady = false;
  RTStack->FreeItems();
  // Handlers of event 1 run after the release, when Renderer is already nil.
  if (Events) Events->PerformEvent(1, nullptr);
}

// Called from the messenger's Dispose while the device frees its listeners, so both pointers are
// only forgotten here, not freed.
void T3DScreen::DeviceKilledEvent() {
  Device = nullptr;
  FKilledMessenger = nullptr;
}

// Scales each colour channel by alpha and cuts the fraction off: 200 at alpha 128 gives 200 * 128
// / 255 = 100.39, stored as 100.
TFColorA T3DScreen::PremultColor(const TFColorA& C) {
  const auto P = [&](uint8_t V) { return uint8_t(std::trunc(V * C.A / 255.0)); };
  return {P(C.B), P(C.G), P(C.R), C.A};
}

void T3DScreen::PushCurrentTarget() { RTStack->Add(new TRenderTargetWrapper({0, 0}, Renderer->GetRenderTarget())); }

bool T3DScreen::BeginScene() {
  // The depth rises before anything can fail, so a call that answers false still needs its
  // EndScene. Nested calls answer true without setting anything up.
  if (++SceneDepth != 1) return true;
  ReInit();
  const bool Inited = GetInited();
  // On the first frame after a release the operators are requested up front, instead of during the
  // first draws.
  if (Inited && !SceneReady && Renderer) {
    std::lock_guard Guard(*ObjectsLock);
    for (int32_t I = 0; I < Objects->GetCount(); ++I)
      if (auto* S = dynamic_cast<TShader*>(static_cast<TRefObject*>(Objects->GetItems(I)))) S->GetOperator();
  }
  SceneReady = Inited;
  if (!SceneReady) return false;
  Renderer->ReverseTrianglesSwitch(true);
  QuadBuffer->SetCount(QuadBatchTriangles, 2);
  FringeBuffer->SetCount(18, 2);
  const bool Ok = Renderer->BeginScene();
  if (RTStack->GetCount() == 0) PushCurrentTarget();
  TScreenState S;
  StoreState(S);
  S.ShiftX = S.ShiftY = 0;
  SetScreenState(S);
  return Ok;
}

bool T3DScreen::EndScene(bool DoPresent) {
  if (--SceneDepth > 0) return true;
  if (!GetInited()) return false;
  ++FrameCount;
  const bool R = Renderer->EndScene();
  if (!DoPresent) return R;
  const TRect All[] = {Rect(0, 0, ScreenRect.Right - ScreenRect.Left, ScreenRect.Bottom - ScreenRect.Top)};
  return Present(All, 1);
}

bool T3DScreen::Present(std::span<const TRect> Rects, int32_t Param) {
  const auto Now = [&] { return Clock ? Clock() : TimeGetTime(); };
  // Unsigned subtraction stays right when the millisecond counter wraps: now 5 and last 4294967291
  // give 10.
  const uint32_t Elapsed = Now() - LastPresent;
  if (Elapsed < FrameInterval) {
    // One millisecond less than the rest is slept: interval 15 and elapsed 4 give 10, and elapsed
    // 14 gives no sleep.
    const int32_t Wait = int32_t(FrameInterval - Elapsed) - 1;
    if (Wait > 0) (SleepFor ? SleepFor : Sleep)(Wait);
  }
  bool Ok = false;
  if (Renderer) Ok = Renderer->Present(Rects, Rects, Param);
  LastPresent = Now();
  return Ok;
}

TRect T3DScreen::GetRTRect() {
  if (GetInited()) {
    if (T3DSurface* T = Renderer->GetRenderTarget()) {
      const TSize S = T->GetSize();
      return Rect(RTOffset.X, RTOffset.Y, RTOffset.X + S.cx, RTOffset.Y + S.cy);
    }
  }
  return Rect(0, 0, ScreenRect.Right - ScreenRect.Left, ScreenRect.Bottom - ScreenRect.Top);
}

void T3DScreen::Clear(const TFColorA& Color, bool ClearDepth) {
  if (!GetInited()) return;
  const TRect R = GetRTRect();
  // Covers the larger of target and screen with one pixel to spare on each side: a 100 by 50
  // target on an 800 by 600 screen clears (-1, -1, 801, 601).
  const int32_t W = std::max(R.Right - R.Left, ScreenRect.Right - ScreenRect.Left);
  const int32_t H = std::max(R.Bottom - R.Top, ScreenRect.Bottom - ScreenRect.Top);
  const TRect All[] = {Rect(-1, -1, W + 1, H + 1)};
  Renderer->Clear(All, 1, Color, 1.0f, ClearDepth ? cf_BackBuffer | cf_ZBuffer : cf_BackBuffer);
}

void T3DScreen::ClearEx(const TFColorA& Color, const TRect& R) {
  if (!GetInited()) return;
  const TRect One[] = {R};
  Renderer->Clear(One, 1, Color, 0.0f, cf_BackBuffer);
}

void T3DScreen::StoreState(TScreenState& State) const {
  State.ViewRect = ViewRect;
  State.SceneRect = SceneRect;
  State.SceneSize = SceneSize;
  State.Origin = Origin;
  State.ShiftX = ShiftX;
  State.ShiftY = ShiftY;
}

void T3DScreen::SetScreenState(const TScreenState& S) {
  // The empty check also keeps 1 / W and 1 / H below from dividing by zero.
  if (!GetInited() || IsRectEmpty(S.ViewRect)) return;
  Renderer->SetClipCube(S.ViewRect, 0.0f, 1.0f);
  ViewRect = S.ViewRect;
  const double W = ViewRect.Right - ViewRect.Left, H = ViewRect.Bottom - ViewRect.Top;
  InvWidth = 1 / W;
  InvHeight = 1 / H;
  SceneRect = S.SceneRect;
  SceneSize = S.SceneSize;
  Origin = S.Origin;
  ShiftX = S.ShiftX;
  ShiftY = S.ShiftY;
  const double FW = double(SceneRect.Right) - SceneRect.Left, FH = double(SceneRect.Bottom) - SceneRect.Top;
  ScaleX = FW / SceneSize.cx;
  ScaleY = FH / SceneSize.cy;
  InvScaleX = 1 / ScaleX;
  InvScaleY = 1 / ScaleY;
  // H cancels against InvHeight in the World matrix, so one unit of z adds DEPTHCOEFF /
  // SceneSize.cy to the depth: z 600 in a scene 600 high lands at about 1.577.
  const double D = DEPTHCOEFF * H / SceneSize.cy;
  CenterX = SceneRect.Left - W * ScaleX * 0.5 + 0.5 * FW;
  CenterY = SceneRect.Top - H * ScaleY * 0.5 + 0.5 * FH;
  const TFloatPoint P = Renderer->GetScreenPixelCenter();
  const double A = -2 * P.X * InvWidth, B = 2 * P.Y * InvHeight;
  // Row-vector matrices (a point is the row (x, y, z, 1) times the matrix),
  // stored row after row: the layout the renderer multiplies as columns.
  const auto Set = [](TTransformMatrix& M, int Row, double A0, double A1, double A2, double A3) {
    M.M[4 * Row] = float(A0);
    M.M[4 * Row + 1] = float(A1);
    M.M[4 * Row + 2] = float(A2);
    M.M[4 * Row + 3] = float(A3);
  };
  const float DX = (float(ViewRect.Left) - Origin.X) * 2.0f, DY = (float(ViewRect.Top) - Origin.Y) * 2.0f;
  TTransformMatrix World, View, Proj;
  // World maps pixels to -1..1 with y turned upwards: with no offsets in a view 800 wide, x 0
  // gives -1, 400 gives 0 and 800 gives 1. Flat points (z 0) get depth 1.
  Set(World, 0, 2 * InvWidth, 0, 0, 0);
  Set(World, 1, 0, -2 * InvHeight, 0, 0);
  Set(World, 2, A * InvHeight, B * InvHeight, InvHeight * D, 0);
  Set(World, 3, A - DX * InvWidth - 1, DY * InvHeight + B + 1, 1, 1);
  Set(View, 0, 1, 0, 0, 0);
  Set(View, 1, 0, 1, 0, 0);
  // Row 2 multiplies z, so its effect survives the later division by depth as a fixed move. The
  // InvScale terms hold the left and top edges in place under scaling: at ScaleX 2 the left edge
  // gives (-1 + 0.5) * 2 = -1.
  Set(View, 2, CenterX * 2 * InvWidth * InvScaleX + (1 - InvScaleX), (InvScaleY - 1) - CenterY * 2 * InvHeight * InvScaleY,
      1, 0);
  // The shift is not multiplied by z, so after the division it weakens with depth and moves near
  // points more than far ones.
  Set(View, 3, ShiftX, -ShiftY, 0, 1);
  // Near plane 0.01 and far plane 1000000 map to depths 0 and 1; the 1 in row 2 copies z into w
  // for the perspective division.
  const double Q = 1000000.0 / (1000000.0 - 0.01);
  Set(Proj, 0, ScaleX, 0, 0, 0);
  Set(Proj, 1, 0, ScaleY, 0, 0);
  Set(Proj, 2, 0, 0, Q, 1);
  Set(Proj, 3, 0, 0, -Q * 0.01, 0);
  Renderer->SetMatrix(mt_World, World);
  Renderer->SetMatrix(mt_View, View);
  Renderer->SetMatrix(mt_Projection, Proj);
}

void T3DScreen::ApplyStateAfterTargetChange() {
  TScreenState S;
  StoreState(S);
  const TRect R = GetRTRect();
  // Taking the offset off again puts the viewport at the target's own (0, 0), while SceneRect and
  // SceneSize stay as they were.
  S.ViewRect = Rect(R.Left - RTOffset.X, R.Top - RTOffset.Y, R.Right - RTOffset.X, R.Bottom - RTOffset.Y);
  S.ShiftX = S.ShiftY = 0;
  SetScreenState(S);
}

void T3DScreen::SetRenderTarget(T3DTexture* Texture, int32_t X, int32_t Y, bool Keep) {
  if (!GetInited()) return;
  if (RTStack->GetCount() == 0) PushCurrentTarget();
  if (!Texture) {
    // The bottom entry is not popped, so surplus nil calls just bind it again.
    if (RTStack->GetCount() > 1) TRefObject::Free(RTStack->Extract(RTStack->GetCount() - 1));
    auto* Top = static_cast<TRenderTargetWrapper*>(RTStack->Last());
    Renderer->SetRenderTarget(Top->Surface, true);
    RTOffset = Top->Offset;
  } else {
    RTOffset = {X, Y};
    RTStack->Add(new TRenderTargetWrapper({X, Y}, Texture->GetSurface(0)));
    Renderer->SetRenderTarget(Texture->GetSurface(0), Keep);
  }
  // Must follow the binding above, since GetRTRect reads the size of the current target.
  ApplyStateAfterTargetChange();
}

void T3DScreen::SetRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count) {
  if (!GetInited()) return;
  // The entry lets a later SetRenderTarget with nil return to the target below it.
  RTStack->Add(new TRenderTargetWrapper({0, 0}, Count > 0 ? Surfaces[0] : nullptr));
  Renderer->BindRenderTargets(Surfaces, Count);
}

TShader* T3DScreen::GetShader(TDrawFlags Flags, std::span<T3DTexture* const> Textures, int32_t Count) {
  // Only the first texture decides; a premultiplied one already carries alpha in its colour, so
  // its shader blends with bf_One.
  const bool Prem = Count > 0 && !Textures.empty() && Textures[0] && Textures[0]->Premultiplied;
  struct TChoice {
    int Slot;
    const char* Name;
    TSrcBlendFactor Blend;
  };
  TChoice C;
  if (Flags == (df_Textures | df_Color | df_Alpha))
    C = Prem ? TChoice{0, BASEPREM1, bf_One} : TChoice{3, BASE1, bf_Alpha};
  else if (Flags == (df_Textures | df_Alpha))
    C = Prem ? TChoice{1, BASEPREM2, bf_One} : TChoice{4, BASE2, bf_Alpha};
  else if (Flags == df_Textures)
    C = Prem ? TChoice{2, BASEPREM3, bf_One} : TChoice{5, BASE3, bf_Alpha};
  else if (Flags == (df_Color | df_Alpha))
    C = {6, BASE4, bf_Alpha};
  else
    return nullptr;
  if (!FShaders[C.Slot]) FShaders[C.Slot] = new TShader(this, Data2ByteString(C.Name), C.Blend, 1);
  return FShaders[C.Slot];
}

TShader* T3DScreen::GetPlainShader() {
  if (!FShaders[7]) FShaders[7] = new TShader(this, Data2ByteString(BASEPLAIN), bf_Alpha, 1);
  return FShaders[7];
}
