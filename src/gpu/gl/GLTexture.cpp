#include "gpu/gl/GLTexture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "gpu/gl/GLContext.h"
#include "gpu/gl/GLRenderer.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/FastDIB.h"

TGLTextureFormat GLTextureFormat(TTextureType Type) {
  TGLTextureFormat F{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, PF_BGRA8, PF_PREMULBGRA8, false};
  switch (Type) {
    case tt_Picture:
      // Unsized for the same reason: uploads of BGRA rows are copied as
      // they are instead of swizzled pixel by pixel.
      F.Internal = GL_RGBA;
      break;
    case tt_RenderTarget:
      // Unsized: the driver picks the byte order of the data (BGRA), the
      // order of windows' pictures, so the copy of a window's back buffer to
      // the window and readbacks move bytes as they are; software
      // rasterizers swizzled every pixel of a sized RGBA8 target.
      F.Internal = GL_RGBA;
      F.RenderTarget = true;
      F.ReadbackFormat = PF_BGRA8;
      break;
    case tt_AlphaRenderTarget:
    case tt_AlphaRenderTargetTransparent: F.RenderTarget = true; break;
    case tt_RT64bit:
      F = {GL_RGBA16, GL_BGRA, GL_UNSIGNED_SHORT, 8, PF_BGRA16, PF_BGRA16, true};
      break;
    case tt_RTFloat: F = {GL_RGBA16F, GL_BGRA, GL_UNSIGNED_BYTE, 4, PF_BGRA8, PF_BGRA8, true}; break;
    case tt_8bit: F = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, PF_ALPHA8, PF_ALPHA8, false}; break;
    case tt_16bitAlpha: F = {GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, PF_GRAY16, PF_GRAY16, false}; break;
    default: break;
  }
  return F;
}

namespace {

struct TIdleGLTexture {
  uint32_t Name, Internal;
  TSize AllocSize;
  int32_t Levels;
  size_t Bytes;
};
std::mutex IdleGLTexturesLock;
std::vector<TIdleGLTexture>& IdleGLTextures() {
  static auto* Idle = new std::vector<TIdleGLTexture>;
  return *Idle;
}
size_t IdleGLTextureBytes = 0;
constexpr size_t MaxIdleGLTextureBytes = size_t(16) << 20;

}  // namespace

uint32_t TakeIdleGLTexture(uint32_t Internal, const TSize& AllocSize, int32_t Levels) {
  std::lock_guard Guard(IdleGLTexturesLock);
  auto& Idle = IdleGLTextures();
  for (size_t I = Idle.size(); I-- > 0;) {
    const TIdleGLTexture& T = Idle[I];
    if (T.Internal != Internal || T.AllocSize.cx != AllocSize.cx || T.AllocSize.cy != AllocSize.cy ||
        T.Levels != Levels)
      continue;
    const uint32_t Name = T.Name;
    IdleGLTextureBytes -= T.Bytes;
    Idle.erase(Idle.begin() + ptrdiff_t(I));
    return Name;
  }
  return 0;
}

bool KeepIdleGLTexture(uint32_t Name, uint32_t Internal, const TSize& AllocSize, int32_t Levels,
                       int32_t BytesPerPixel) {
  if (!Name) return false;
  size_t Bytes = size_t(std::max(AllocSize.cx, 1)) * size_t(std::max(AllocSize.cy, 1)) * size_t(BytesPerPixel);
  if (Levels > 1) Bytes += Bytes / 3;
  std::lock_guard Guard(IdleGLTexturesLock);
  if (IdleGLTextureBytes + Bytes > MaxIdleGLTextureBytes) return false;
  IdleGLTextures().push_back({Name, Internal, AllocSize, Levels, Bytes});
  IdleGLTextureBytes += Bytes;
  return true;
}

TGLTex::TGLTex(TGLRenderer* ARenderer, TTextureType Type, const TSize& ASize, const TSize& AAllocSize, uint32_t AName,
               int32_t Levels, bool AVolume, int32_t ADepth)
    : Renderer(ARenderer), Name(AName), Size(ASize), AllocSize(AAllocSize), Depth(ADepth), Volume(AVolume),
      Surfaces(new TList), FLevels(Levels) {
  TextureType = Type;
}

void TGLTex::Dispose() {
  for (int32_t I = 0; I < Surfaces->GetCount(); ++I) {
    TRefObject* S = Surfaces->GetItems(I);
    if (auto* Surf = dynamic_cast<TGLSurface*>(S)) Surf->Tex = nullptr;
    if (auto* Vol = dynamic_cast<TGLVolumeSurface*>(S)) Vol->Tex = nullptr;
  }
  Surfaces->FreeItems();
  TRefObject::Free(std::exchange(Surfaces, nullptr));
  ReleaseGLObject(TGLObjectKind::Sampler, std::exchange(Sampler, 0));
  const uint32_t N = std::exchange(Name, 0);
  const TGLTextureFormat F = GLTextureFormat(TextureType);
  // Kept only from a thread that draws (with a context of the share group);
  // names freed elsewhere go through the deletion queue as before.
  if (!Reusable || !TGLContext::SharedContext() ||
      !KeepIdleGLTexture(N, F.Internal, AllocSize, FLevels, F.BytesPerPixel))
    ReleaseGLObject(TGLObjectKind::Texture, N);
  ReleaseGLSync(std::exchange(UploadFence, nullptr));
  T3DTexture::Dispose();
}

T3DSurface* TGLTex::GetSurface(int32_t Level) {
  if (Level < 0) return nullptr;
  if (auto* S = static_cast<T3DSurface*>(Surfaces->GetItems(Level))) return S;
  T3DSurface* S = Volume ? static_cast<T3DSurface*>(new TGLVolumeSurface(this)) : new TGLSurface(this, Level);
  // Levels further out than the cached ones are kept too, at their own index.
  Surfaces->Put(Level, S);
  return S;
}

TSize TGLTex::LevelSize(int32_t Level) const {
  return {std::max(1, AllocSize.cx >> Level), std::max(1, AllocSize.cy >> Level)};
}

void TGLTex::SetAddressMode(TTextureAddressMode U, TTextureAddressMode V) {
  if (U != AddressU || V != AddressV) SamplerDirty = true;
  AddressU = U;
  AddressV = V;
}

void TGLTex::GetAddressMode(TTextureAddressMode& U, TTextureAddressMode& V) {
  U = AddressU;
  V = AddressV;
}

void TGLTex::SetFiltering(TTextureFiltering F) {
  if (F != Filtering) SamplerDirty = true;
  Filtering = F;
}

void TGLTex::SetMipLevelsUsage(bool Use) {
  if (Use != MipMaps) SamplerDirty = true;
  MipMaps = Use;
}

namespace {
GLint WrapOf(TTextureAddressMode M) {
  switch (M) {
    case tam_Clamp: return GL_CLAMP_TO_EDGE;
    case tam_Mirror: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}
}  // namespace

namespace {
// Anisotropic filtering refines linear sampling between mip levels; a
// nearest sampler stays nearest (drivers that filter anisotropically whatever
// the filter would blend texels and levels). Mesa's software rasterizers
// place the level too far down where the footprint is not stretched at all
// (about 0.6 of a level at one texel per pixel), which blurs every picture
// drawn one to one: they sample without it. Asked once, on the first
// sampler's context; every context of the process is on one driver.
bool GLAnisotropyUsable() {
  static const bool Usable = [] {
    return epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") && !GLDrawsOnCPU();
  }();
  return Usable;
}
}  // namespace

uint32_t MakeGLSampler(const TGLSamplerKey& Key) {
  GLuint S = 0;
  glGenSamplers(1, &S);
  glSamplerParameteri(S, GL_TEXTURE_MAG_FILTER, Key.Linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(S, GL_TEXTURE_MIN_FILTER,
                      Key.Mips ? (Key.Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                               : (Key.Linear ? GL_LINEAR : GL_NEAREST));
  glSamplerParameteri(S, GL_TEXTURE_WRAP_S, WrapOf(Key.U));
  glSamplerParameteri(S, GL_TEXTURE_WRAP_T, WrapOf(Key.V));
  // Volume tables sampled through this state clamp in depth too.
  glSamplerParameteri(S, GL_TEXTURE_WRAP_R, WrapOf(Key.V));
  if (Key.Mips && Key.Linear && GLAnisotropyUsable()) glSamplerParameterf(S, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f);
  return S;
}

TGLSamplerKey TGLTex::SamplerKey() const {
  return {Filtering == tf_Bilinear, MipMaps && FLevels > 1, AddressU, AddressV};
}

uint32_t TGLTex::GetSamplerState() {
  if (!SamplerDirty && Sampler) return Sampler;
  ReleaseGLObject(TGLObjectKind::Sampler, std::exchange(Sampler, 0));
  Sampler = MakeGLSampler(SamplerKey());
  SamplerDirty = false;
  ++FSamplerBuilds;
  return Sampler;
}

// ---- 2-D surfaces -------------------------------------------------------------------

TSize TGLSurface::GetSize() { return Tex ? Tex->AllocSize : TSize{0, 0}; }

TPixelFormat* TGLSurface::GetPixelFormat() {
  return GLTextureFormat(Tex ? Tex->TextureType : tt_Managed).SurfaceFormat;
}

bool TGLSurface::GetData(TSysBitmap* Bitmap) {
  if (!Tex || !Tex->Name || !Tex->Renderer || !Bitmap) return false;
  const int32_t W = Bitmap->Width, H = Bitmap->Height;
  if (W <= 0 || H <= 0) return false;
  const TGLTextureFormat F = GLTextureFormat(Tex->TextureType);
  // A bitmap in the texel layout with evenly spaced top-down rows takes the
  // pixels directly; any other is filled through a converting copy.
  const int32_t Step = Bitmap->PixelFormat == F.ReadbackFormat ? Bitmap->DownStride(0, H) : 0;
  if (Step > 0 && Step % F.BytesPerPixel == 0 && W <= Tex->AllocSize.cx && H <= Tex->AllocSize.cy) {
    if (!Tex->Renderer->ReadTexture(Tex, W, H, Bitmap->Pixels8(0), Step / F.BytesPerPixel)) return false;
    Tex->Rendered = false;
    return true;
  }
  std::vector<uint8_t> Pixels(size_t(W) * size_t(H) * size_t(F.BytesPerPixel));
  if (!Tex->Renderer->ReadTexture(Tex, W, H, Pixels.data())) return false;
  Tex->Rendered = false;
  TScanLines Rows(static_cast<size_t>(H));
  for (int32_t Y = 0; Y < H; ++Y) Rows[size_t(Y)] = Pixels.data() + size_t(Y) * size_t(W) * size_t(F.BytesPerPixel);
  auto Temp = MakeRef<TSysBitmap>(TSize{W, H}, F.ReadbackFormat, std::move(Rows), W * F.BytesPerPixel);
  Bitmap->Assign(Temp.Get());
  return true;
}

bool TGLSurface::ReadBytes(uint8_t* Dst, size_t Count) {
  if (!Tex || !Tex->Name || !Tex->Renderer || !Dst || Tex->Volume || Level != 0) return false;
  if (!Tex->Renderer->ReadTextureBytes(Tex, Dst, Count)) return false;
  Tex->Rendered = false;
  return true;
}

int32_t TGLSurface::QueueReadBytes(size_t Count) {
  if (!Tex || !Tex->Name || !Tex->Renderer || Tex->Volume || Level != 0) return -1;
  const int32_t Read = Tex->Renderer->QueueTextureBytes(Tex, Count);
  if (Read >= 0) Tex->Rendered = false;
  return Read;
}

bool TGLSurface::TakeReadBytes(int32_t Read, uint8_t* Dst, size_t Count) {
  return Tex && Tex->Renderer && Tex->Renderer->TakeTextureBytes(Read, Dst, Count);
}

bool TGLSurface::ReadRectFloats(const TRect& Rect, float* Dst) {
  if (!Tex || !Tex->Name || !Tex->Renderer || !Dst || Tex->Volume || Level != 0) return false;
  return Tex->Renderer->ReadTextureRectFloats(Tex, Rect, Dst);
}

TSysBitmap* TGLSurface::Lock(const TRect& Rect, bool) {
  if (!Tex || IsRectEmpty(Rect)) return nullptr;
  LockRect = Rect;
  ++LockCount;
  const TGLTextureFormat F = GLTextureFormat(Tex->TextureType);
  const int32_t W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  const int32_t Stride = W * F.BytesPerPixel;
  // The caller writes every pixel it wants uploaded; no need to clear.
  LockBuffer.resize(size_t(Stride) * size_t(H));
  TScanLines Rows(static_cast<size_t>(H));
  for (int32_t Y = 0; Y < H; ++Y) Rows[size_t(Y)] = LockBuffer.data() + size_t(Y) * size_t(Stride);
  _AddRef();
  return new TRefBitmap({W, H}, F.SurfaceFormat, std::move(Rows), Stride, this, true);
}

bool TGLSurface::Unlock(TSysBitmap*& Bitmap) {
  if (!Tex || !Bitmap) return false;
  const int32_t W = LockRect.Right - LockRect.Left, H = LockRect.Bottom - LockRect.Top;
  if (Bitmap->Width != W || Bitmap->Height != H) return false;
  const TGLTextureFormat F = GLTextureFormat(Tex->TextureType);
  if (Tex->Renderer) Tex->Renderer->UploadTexture(Tex, Level, LockRect, F, LockBuffer.data());
  TRefObject::Free(std::exchange(Bitmap, nullptr));
  // The upload has copied the pixels: a surface written once keeps no
  // second copy of its texture (a slide of thousands of small objects held
  // one for each); one written again (a clip's frames) keeps its rows for
  // the next lock.
  if (LockCount == 1) std::vector<uint8_t>().swap(LockBuffer);
  return true;
}

bool TGLSurface::WriteRows(const TRect& Rect, const uint8_t* Rows, int32_t Stride) {
  if (!Tex || !Tex->Renderer || Tex->Volume || !Rows || IsRectEmpty(Rect)) return false;
  const TGLTextureFormat F = GLTextureFormat(Tex->TextureType);
  const TSize L = Tex->LevelSize(Level);
  const int32_t W = Rect.Right - Rect.Left;
  if (Rect.Left < 0 || Rect.Top < 0 || Rect.Right > L.cx || Rect.Bottom > L.cy) return false;
  if (Stride <= 0 || Stride % F.BytesPerPixel != 0 || Stride / F.BytesPerPixel < W) return false;
  Tex->Renderer->UploadTexture(Tex, Level, Rect, F, Rows, Stride / F.BytesPerPixel);
  return true;
}

uint8_t* TGLSurface::WindowRows(const TRect& Rect, int32_t& Stride) {
  if (!Tex || !Tex->Renderer || Level != 0 || Tex != Tex->Renderer->BackBuffer) return nullptr;
  return Tex->Renderer->WindowRows(Rect, Stride);
}

bool TGLSurface::ReadWindowRows(const TRect& Rect) {
  if (!Tex || !Tex->Renderer || Level != 0 || Tex != Tex->Renderer->BackBuffer) return false;
  return Tex->Renderer->ReadWindowRows(Rect);
}

// ---- Volume surfaces ---------------------------------------------------------------

TPixelFormat* TGLVolumeSurface::GetPixelFormat() { return PF_BGRA8; }

TSysBitmap* TGLVolumeSurface::LockBox(int32_t, int32_t Left, int32_t Top, int32_t Front, int32_t Right,
                                      int32_t Bottom, int32_t Back) {
  if (!Tex) return nullptr;
  const int32_t V[6] = {Left, Top, Front, Right, Bottom, Back};
  std::memcpy(Box, V, sizeof(Box));
  return AllocDIBBitmap(Right - Left, (Bottom - Top) * (Back - Front), 32);
}

bool TGLVolumeSurface::UnlockBox(int32_t, TSysBitmap* Bitmap) {
  if (!Bitmap || !Bitmap->InheritsFrom(TDibBitmap::Class()) || !Tex) return false;
  const int32_t W = Box[3] - Box[0], H = Box[4] - Box[1], D = Box[5] - Box[2];
  if (Bitmap->Width != W || Bitmap->Height != H * D) return false;
  // Rows in bitmap order: the first H rows fill slice Front, and so on.
  std::vector<uint8_t> Packed(size_t(W) * 4 * size_t(H) * size_t(D));
  for (int32_t Y = 0; Y < H * D; ++Y)
    std::memcpy(Packed.data() + size_t(Y) * size_t(W) * 4, Bitmap->Pixels8(Y), size_t(W) * 4);
  if (Tex->Renderer) Tex->Renderer->UploadVolume(Tex, Box, Packed.data());
  TRefObject::Free(Bitmap);
  return true;
}
