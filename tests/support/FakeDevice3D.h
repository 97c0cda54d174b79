/*
 * Stands in for every class the scene layer obtains from a GPU engine, from device to shader.
 * InstallFakeEngine swaps the global engine allocator, after which TFakeEngine makes the renderers
 * and shaders, and each TFakeRenderer makes textures and vertex lists of the matching fake types.
 * Calls flow down that chain and leave their arguments in public vectors and counters, which a
 * test reads directly. Because objects are cast back to their fake types without a check, fake and
 * real ones must not be mixed. RestoreEngine ends the arrangement with the allocator that
 * InstallFakeEngine returned.
 */
#pragma once
// A recording back end for the portable GPU layer: no pixels, only a log of
// what the scene layer asked of the renderer. Tests that need pixels use the
// real GL back end.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gpu/DevShader.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Texture3D.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

// Reports its own disposal through a caller's bool. The flag is held by reference, so it must
// outlive the probe.
class TFreeProbe : public TRefObject {
public:
  explicit TFreeProbe(bool& Flag) : FFlag(Flag) {}

protected:
  void Dispose() override {
    FFlag = true;
    TRefObject::Dispose();
  }

private:
  bool& FFlag;
};

class TFakeDevice : public TRendererDevice {
public:
  TFakeDevice() : TRendererDevice(0) {}
  void SetSize(int32_t W, int32_t H) override { SetParams(Rect(0, 0, W, H), {0, 0}, false); }
};

class TFakeShader : public TDevShader {
public:
  using TDevShader::TDevShader;
  // When set, vertex sources are refused while other code types still succeed, which lets a test
  // reach the caller's failure path.
  bool FailVertex = false;
  std::vector<std::pair<TShaderCodeType, TByteString>> Calls;
  bool SetSource(TShaderCodeType CodeType, const TByteString& Source) override {
    // Logged before the result is decided, so a refused source also appears in Calls.
    Calls.emplace_back(CodeType, Source);
    return !(FailVertex && CodeType == sct_VS);
  }
  TDrawOperator* GetOperator(T3DRenderer* Renderer) override {
    return Renderer ? new TDrawOperator(this, Renderer) : nullptr;
  }
  // The last source given, whatever its code type, or an empty string before the first SetSource.
  TByteString Source() const { return Calls.empty() ? TByteString() : Calls.back().second; }
};

// Lock hands out a bitmap over a buffer of the surface; Unlock keeps a copy
// of what was written, by lock, for the test to inspect.
class TFakeSurface : public T3DSurface {
public:
  explicit TFakeSurface(TSize S) : Size(S) {}
  TSize Size;
  std::vector<TRect> LockRects;
  // One full pixel copy per Unlock. While locks and unlocks are paired, entry N belongs to
  // LockRects[N].
  std::vector<std::vector<TFColorA>> Written;
  bool GetData(TSysBitmap*) override { return false; }
  TSize GetSize() override { return Size; }
  TPixelFormat* GetPixelFormat() override { return PF_BGRA8; }
  TSysBitmap* Lock(const TRect& R, bool) override {
    LockRects.push_back(R);
    const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
    // Each lock starts from fresh pixels, not from what was written before. The single buffer also
    // means one lock at a time: a second assign would overwrite or move the storage that the first
    // bitmap's rows point into.
    FBuffer.assign(size_t(W) * size_t(H), TFColorA{});
    TScanLines Rows;
    // Rows are packed without padding: for a rectangle 8 wide, row 2 starts at pixel 16 and the
    // stride passed below is 32 bytes.
    for (int32_t Y = 0; Y < H; ++Y) Rows.push_back(reinterpret_cast<uint8_t*>(FBuffer.data() + size_t(Y) * size_t(W)));
    _AddRef();
    return new TRefBitmap({W, H}, PF_BGRA8, std::move(Rows), W * 4, this, true);
  }
  bool Unlock(TSysBitmap*& B) override {
    // The copy is taken before the bitmap goes, since the next Lock reuses FBuffer.
    Written.push_back(FBuffer);
    TRefObject::Free(std::exchange(B, nullptr));
    return true;
  }

private:
  std::vector<TFColorA> FBuffer;
};

class TFakeTexture : public T3DTexture {
public:
  TFakeTexture(TTextureType T, TSize S, int32_t ALevels = 1) : Surface(new TFakeSurface(S)), Levels(ALevels) {
    TextureType = T;
    // Each level halves both sides by a shift: a 64 x 16 texture has a level 2 of 16 x 4. Too many
    // levels would shift the shorter side down to 0; CreateTexture picks a count that avoids this.
    for (int32_t L = 1; L < Levels; ++L) More.push_back(new TFakeSurface({S.cx >> L, S.cy >> L}));
  }
  TFakeSurface* Surface;
  std::vector<TFakeSurface*> More;  // levels 1 and up
  int32_t Levels;
  TTextureAddressMode U = tam_Wrap, V = tam_Wrap;
  TTextureFiltering Filter = tf_Nearest;
  bool Mips = false;
  // More begins at level 1, hence the index L - 1. L must be below Levels, as there is no range
  // check.
  T3DSurface* GetSurface(int32_t L) override { return L <= 0 ? Surface : More[size_t(L - 1)]; }
  void Preload() override {}
  int32_t GetLevelsCount() override { return Levels; }
  void SetAddressMode(TTextureAddressMode AU, TTextureAddressMode AV) override { U = AU, V = AV; }
  void GetAddressMode(TTextureAddressMode& AU, TTextureAddressMode& AV) override { AU = U, AV = V; }
  void SetFiltering(TTextureFiltering F) override { Filter = F; }
  void GetFiltering(TTextureFiltering& F) override { F = Filter; }
  void SetMipLevelsUsage(bool Use) override { Mips = Use; }
  void SetMipLODBias(float) override {}

protected:
  void Dispose() override {
    TRefObject::Free(std::exchange(Surface, nullptr));
    for (TFakeSurface* S : More) TRefObject::Free(S);
    More.clear();
    T3DTexture::Dispose();
  }
};

class TFakeVertexList : public T3DVertexList {
public:
  std::vector<TVertexParams> Items;
  T3DPrimitiveType Type = pt_TriangleList;
  bool SetRenderUsage(int32_t, int32_t, T3DPrimitiveType T) override {
    Type = T;
    return true;
  }
  bool SetItems(int32_t, std::span<const TVertexParams> A, int32_t Start, int32_t Count) override {
    // Replaces the earlier items with a slice of A: Start 4 and Count 6 keep elements 4 to 9. A
    // must hold at least Start + Count elements.
    Items.assign(A.begin() + Start, A.begin() + Start + Count);
    return true;
  }
};

// A snapshot of one DrawPrimitive call. Vertices and program text are copies, so later changes to
// the list or shader don't alter it; the textures are plain pointers that keep nothing alive.
struct TFakeDraw {
  int32_t TextureCount = 0;
  std::vector<T3DTexture*> Textures;
  std::vector<TVertexParams> Vertices;
  TByteString Program;  // the source text of the operator's shader
  TSrcBlendFactor Blend = bf_Alpha;
};

class TFakeRenderer : public T3DRenderer {
public:
  using T3DRenderer::T3DRenderer;

  int ReInits = 0, Scenes = 0, EndScenes = 0, Presents = 0;
  // Holds only scene begins and ends, presents and multi-target binds, in call order. Draws,
  // clears and single-target changes go to their own vectors, so their order relative to these
  // entries is not kept.
  std::vector<std::string> Log;
  std::vector<TFakeDraw> Draws;
  std::vector<std::pair<TMatrixType, TTransformMatrix>> Matrices;
  std::vector<TRect> ClipRects;
  std::vector<std::pair<T3DSurface*, bool>> Targets;
  std::vector<TRect> Clears;
  std::vector<TFColorA> ClearColors;
  T3DSurface* Current = nullptr;
  TFakeSurface* BackBuffer = new TFakeSurface({64, 64});
  bool FailTextures = false;

  void ReInit() override { ++ReInits; }
  bool BeginScene() override {
    ++Scenes;
    Log.push_back("BeginScene");
    return true;
  }
  bool EndScene() override {
    ++EndScenes;
    Log.push_back("EndScene");
    return true;
  }
  bool Present(std::span<const TRect>, std::span<const TRect>, int32_t) override {
    ++Presents;
    Log.push_back("Present");
    return true;
  }
  bool Clear(std::span<const TRect> Rects, int32_t Count, const TFColorA& C, float, TClearFlags) override {
    // One entry per rectangle in both vectors, keeping Clears and ClearColors parallel. A Count of
    // 0 records nothing.
    for (int32_t I = 0; I < Count; ++I) {
      Clears.push_back(Rects[size_t(I)]);
      ClearColors.push_back(C);
    }
    return true;
  }
  bool BugFixNvidiaInvisibleTriangle() override { return false; }
  bool SetRenderTarget(T3DSurface* S, bool Keep) override {
    Targets.emplace_back(S, Keep);
    Current = S;
    return true;
  }
  bool BindRenderTargets(std::span<T3DSurface* const> S, int32_t Count) override {
    // Only the first target is remembered, and Targets is left alone; the log entry carries the
    // count, such as "Bind2".
    Current = Count > 0 ? S[0] : nullptr;
    Log.push_back("Bind" + std::to_string(Count));
    return true;
  }
  // With no target set, or after a null one, the back buffer answers.
  T3DSurface* GetRenderTarget() override { return Current ? Current : BackBuffer; }
  bool GetBackBuffer(T3DSurface*& S) override {
    S = BackBuffer;
    return true;
  }
  bool SetClipCube(const TRect& R, float, float) override {
    ClipRects.push_back(R);
    return true;
  }
  bool DrawPrimitive(std::span<T3DTexture* const> Tex, int32_t Count, T3DVertexList* V, TDrawOperator* Op) override {
    TFakeDraw D;
    D.TextureCount = Count;
    D.Textures.assign(Tex.begin(), Tex.begin() + Count);
    // The list must be non-null and come from this renderer's CreateVertexList, since the cast is
    // unchecked.
    D.Vertices = static_cast<TFakeVertexList*>(V)->Items;
    // Without an operator or shader the draw keeps an empty Program and bf_Alpha.
    if (Op && Op->Shader) {
      D.Program = static_cast<TFakeShader*>(Op->Shader)->Source();
      D.Blend = Op->Shader->Blend;
    }
    Draws.push_back(std::move(D));
    return true;
  }
  bool SetTextureOnStage(int32_t, T3DTexture*) override { return true; }
  T3DTexture* CreateTexture(TTextureType T, const TSize&, const TSize& Alloc, bool MipMaps) override {
    // Counted before the failure check, so refused attempts show up too.
    ++TextureAttempts;
    if (FailTextures) {
      LastError = re_OutOfMemory;
      return nullptr;
    }
    // Counts halvings of the shorter side, capped at 9 levels: 64 gives 7 levels, the last with a
    // shorter side of 1, while 1024 stops at 9.
    int32_t Levels = 1;
    if (MipMaps)
      for (int32_t M = std::min(Alloc.cx, Alloc.cy); M > 1 && Levels < 9; M >>= 1) ++Levels;
    return new TFakeTexture(T, Alloc, Levels);
  }
  int TextureAttempts = 0;
  T3DTexture* CreateVolumeTexture(int32_t W, int32_t H, int32_t D) override {
    // The depth slices share one surface, stacked in height: 16 x 16 x 4 becomes 16 x 64.
    return new TFakeTexture(tt_Volume, {W, H * D});
  }
  T3DVertexList* CreateVertexList(int32_t, TVertexFormat, int32_t) override { return new TFakeVertexList; }
  bool CopyRects(TRefObject*, TRefObject*, std::span<const TRect>, std::span<const TRect>, int32_t) override {
    return false;
  }
  bool SetMatrix(TMatrixType K, const TTransformMatrix& M) override {
    Matrices.emplace_back(K, M);
    return true;
  }
  bool ReverseTrianglesSwitch(bool) override { return true; }
  TFloatPoint GetScreenPixelCenter() override { return {0, 0}; }
  bool SetShader(TDrawOperator*) override { return true; }
  bool SetShaderConstantF(int32_t, std::span<const float>, int32_t, bool) override { return true; }

protected:
  void Dispose() override {
    TRefObject::Free(std::exchange(BackBuffer, nullptr));
    T3DRenderer::Dispose();
  }
};

class TFakeEngine : public T3DEngine {
public:
  int32_t RefreshRate = 60;
  TRendererDevice* AllocOffscreenDevice(int32_t W, int32_t H) override {
    auto* D = new TFakeDevice;
    D->SetSize(W, H);
    return D;
  }
  int32_t GetMonitorIndex(const TRect&) override { return 0; }
  // Every key gets the same answer, so a test sets Vendor to steer whatever the caller asks for.
  uint32_t GetInfoValue(const TByteString&, int32_t) override { return Vendor; }
  String GetInfoChar(const TByteString&, int32_t) override { return {}; }
  bool GetDisplayMode(TDisplayMode& Mode, int32_t) override {
    // Only the refresh rate is written; the other fields of Mode keep the caller's values.
    Mode.RefreshRate = RefreshRate;
    return true;
  }
  T3DRenderer* CreateRenderer(TDrawDevice* Device, const TRendererParams&) override {
    ++RenderersMade;
    return new TFakeRenderer(Device);
  }
  TDevShader* CreateDevShader(TSrcBlendFactor Blend, int32_t Param) override { return new TFakeShader(Blend, Param); }
  TShaderAwaliability CanUseShader(int32_t) override { return sha_Ok; }
  bool HasLuminance(int32_t) override { return true; }

  uint32_t Vendor = 0xFFFFFFFF;
  int RenderersMade = 0;
};

inline T3DEngine* AllocFakeEngine() { return new TFakeEngine; }

// Replaces the engine by a fake one; answers the allocator to restore.
inline TAllocEngine InstallFakeEngine() {
  // The allocator is saved first, then the existing engine is freed before the new allocator goes
  // in.
  TAllocEngine Saved = ALLOCENGINE;
  Free3DEngine();
  ALLOCENGINE = AllocFakeEngine;
  return Saved;
}

inline void RestoreEngine(TAllocEngine Saved) {
  // Frees the fake engine along with its counters, so read those before calling this.
  Free3DEngine();
  ALLOCENGINE = Saved;
}

// Valid only between InstallFakeEngine and RestoreEngine, as the cast does not check the engine's
// type.
inline TFakeEngine* FakeEngine() { return static_cast<TFakeEngine*>(_3DEngine()); }
