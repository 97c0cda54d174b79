#pragma once
// The scene screen: the scene layer over one renderer.
//
// A screen binds itself to a draw device and owns the renderer made for it,
// re-creating that renderer when the device changes or goes away. It brackets
// drawing in nested scenes, paces presents to the display's refresh rate,
// turns a screen state into the renderer's world, view and projection
// matrices, keeps a stack of render targets, clears, draws quads and
// antialiased quads through two vertex buffers, and keeps the registry of
// device-bound objects (T3DObject) that drop their device resources whenever
// the renderer goes away.
//
// Every drawing, scene and present call comes from the thread that owns the
// renderer; only the object registry is locked (ObjectsLock). Loader threads
// make and fill textures on the renderer too: they hold RendererLock shared
// while they do, and the screen holds it alone while it takes its renderer
// away, so a renderer replaced on a resize never goes under a loader's hands.

#include <cstdint>
#include <shared_mutex>
#include <span>

#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Forward.h"

class TCriticalSection;

// tan 30 degrees: how fast points recede with depth.
extern const double DEPTHCOEFF;

enum TVendorType : uint8_t { vt_Intel, vt_Nvidia, vt_Amd, vt_Other };

enum TASide : uint8_t { as_Left = 1, as_Top = 2, as_Right = 4, as_Bottom = 8 };
using TAASides = uint8_t;
constexpr TAASides ALLSIDES = as_Left | as_Top | as_Right | as_Bottom;

// A 4 x 4 grid around a quad, indexed row * 4 + column: rows top fringe, top
// edge, bottom edge, bottom fringe; columns left fringe, left edge, right
// edge, right fringe. The quad's corners are 5, 6, 9 and 10.
struct TAntialiaseCoords {
  T3DPoint Points[16];
  TFloatPoint TexPoints[16];
};

// The process-wide engine (not a new reference).
T3DEngine* D3D();
TVendorType VendorID();

// Where the line from Eye through P (P's depth scaled by Coef) meets z = 0.
TFloatPoint Dev_ProjectPoint(const T3DPoint& P, const T3DPoint& Eye, double Coef);
// Whether the plane of Basis faces the eye.
bool FrontSide(const T3DBasis& Basis, const T3DPoint& Eye);
// The point of the plane of Basis seen at screen point Pt.
T3DPoint Dev_ProjectScreenPointToObjectPlane(const TFloatPoint& Pt, const T3DBasis& Basis, const T3DPoint& Eye,
                                             double Coef);

// Screen events; the only event raised is 1: the renderer and everything
// made on it were released.
using TScreenEventProc = std::function<void(TRefObject* Sender, int32_t EventID, TRefObject* Data)>;

class TScreenEvent : public TRefObject {
public:
  // Links the event at the head of the screen's chain.
  explicit TScreenEvent(T3DScreen* Screen);

  T3DScreen* Screen = nullptr;
  TScreenEvent* Next = nullptr;
  TScreenEventProc OnEvent;

  virtual void DoEvent(int32_t EventID, TRefObject* Data);
  // Walks the chain from this event on, stopping at an event without screen.
  void PerformEvent(int32_t EventID, TRefObject* Data);

protected:
  void Dispose() override;
};

class TRenderTargetWrapper : public TRefObject {
public:
  TRenderTargetWrapper(const TPoint& Offset, T3DSurface* Surface) : Offset(Offset), Surface(Surface) {}
  TPoint Offset;
  T3DSurface* Surface;  // not owned
};

class T3DScreen : public TRefObject {
public:
  T3DScreen();

  T3DRenderer* Renderer = nullptr;  // owned
  TDrawDevice* Device = nullptr;    // not owned
  TRect ScreenRect;
  double InvWidth = 0, InvHeight = 0;
  bool AbsoluteCoords = false;
  int32_t MonitorIndex = 0;
  uint32_t DeviceHandle = 0;
  TPoint RTOffset;
  TVertexBuffer* FringeBuffer = nullptr;
  TVertexBuffer* QuadBuffer = nullptr;
  TList* RTStack = nullptr;  // TRenderTargetWrapper, owned
  // The current state and what is derived from it.
  TRect ViewRect;
  TFloatRect SceneRect;
  TFloatSize SceneSize;
  TFloatPoint Origin;
  double CenterX = 0, CenterY = 0, ScaleX = 1, ScaleY = 1, InvScaleX = 1, InvScaleY = 1;
  double ShiftX = 0, ShiftY = 0;
  bool SceneReady = false;
  TScreenEvent* Events = nullptr;  // chain head, not owned
  int32_t SceneDepth = 0;
  uint32_t FrameInterval = 15;
  uint32_t LastPresent = 0;
  int32_t FrameCount = 0;
  TList* Objects = nullptr;  // T3DObject, not owned
  TCriticalSection* ObjectsLock = nullptr;
  std::shared_mutex RendererLock;

  // The pacing clock and sleep (TimeGetTime and Sleep unless replaced).
  uint32_t (*Clock)() = nullptr;
  void (*SleepFor)(int32_t Ms) = nullptr;

  void AssignDevice(TDrawDevice* ADevice);
  void ReInit();
  bool GetInited() const;
  bool BeginScene();
  bool EndScene(bool DoPresent);
  bool Present(std::span<const TRect> Rects, int32_t Param);
  void Clear(const TFColorA& Color, bool ClearDepth);
  void ClearEx(const TFColorA& Color, const TRect& R);
  void SetScreenState(const TScreenState& State);
  void StoreState(TScreenState& State) const;
  // Pushes level 0 of Texture as the target placed at (X, Y); nil pops.
  void SetRenderTarget(T3DTexture* Texture, int32_t X, int32_t Y, bool Keep);
  void SetRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count);
  int32_t GetRTCount() const { return RTStack->GetCount(); }
  TRect GetRTRect();
  void MarkObjectsInvalid();
  // Has every object drop what it made on the renderer (when there is one),
  // frees the renderer and the target stack and raises event 1.
  void Clear3DObjects();
  void DeviceKilledEvent();
  static TFColorA PremultColor(const TFColorA& C);
  // The pause between presents for a display rate (rates below 1 count as 60).
  static uint32_t FrameIntervalFor(int32_t Rate);

  // The base program for a draw (cached; not a new reference), nil for other
  // flag sets.
  TShader* GetShader(TDrawFlags Flags, std::span<T3DTexture* const> Textures, int32_t Count);
  // The base program that draws stage 0 as it is (cached; not a new
  // reference).
  TShader* GetPlainShader();

  // Drawing (nothing while the screen is not inited).
  TFloatPoint ProjectPoint(const T3DPoint& P, const T3DPoint& Eye);
  void Draw2Triangles(const TFColorA& C1, const TFColorA& C2, const TFColorA& C3, const TFColorA& C4,
                      const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, const T3DPoint& P4);
  // Fills Rects[i] (scene points, z 0) with Colors[i], in their order, in as
  // few draws as the quad buffer allows.
  void FillRects(std::span<const TRect> Rects, std::span<const TFColorA> Colors);
  void DrawColoredQuad(std::span<TCustomTexture* const> Textures, int32_t Count, const T3DPoint& AOrigin,
                       const TFloatPoint& Center, const T3DVector& XAxis, const T3DVector& YAxis,
                       std::span<const TFloatRect> Rects, const TFColorA& CLB, const TFColorA& CLT,
                       const TFColorA& CRB, const TFColorA& CRT);
  void DrawQuad(TCustomTexture* Texture, const T3DPoint& AOrigin, const TFloatPoint& Center, const T3DVector& XAxis,
                const T3DVector& YAxis, const TFloatRect& R);
  void CalcAntialiaseCoords(TAntialiaseCoords& Coords, const T3DBasis& Basis, const TFloatPoint& Center,
                            const T3DPoint& Eye, const TFloatRect& R, TAASides Sides);
  void DrawAntialiaseCoords(std::span<TCustomTexture* const> Textures, int32_t Count, const TAntialiaseCoords& Coords,
                            const TFColorA& CLT, const TFColorA& CRT, const TFColorA& CLB, const TFColorA& CRB,
                            TAASides Sides);

protected:
  void Dispose() override;

private:
  class TDeviceKilledMessenger;
  TDeviceKilledMessenger* FKilledMessenger = nullptr;
  TShader* FShaders[8] = {};
  static TRect DeviceRect(const TDrawDevice* D);
  void ReassignDevice();
  void PushCurrentTarget();
  void ApplyStateAfterTargetChange();
};
