#pragma once
// Textures and surfaces of the OpenGL back end.
//
// Texture row 0 is the picture's top, for uploads (Lock/Unlock), drawing
// into a target and readback alike. The back end never generates mip
// levels: each level is written by its owner through its surface.

#include <cstdint>
#include <vector>

#include "base/List.h"
#include "gpu/Texture3D.h"

class TGLRenderer;

// The GL side of a texture type.
struct TGLTextureFormat {
  uint32_t Internal = 0, Format = 0, Type = 0;
  int32_t BytesPerPixel = 4;
  TPixelFormat* SurfaceFormat = nullptr;   // layout of Lock bitmaps
  TPixelFormat* ReadbackFormat = nullptr;  // layout GetData reads in
  bool RenderTarget = false;
};
TGLTextureFormat GLTextureFormat(TTextureType Type);

// The sampling settings of a texture, as a value: a stage keeps the settings
// of the texture bound on it after that texture is gone.
struct TGLSamplerKey {
  bool Linear = false, Mips = false;
  TTextureAddressMode U = tam_Wrap, V = tam_Wrap;
  auto operator<=>(const TGLSamplerKey&) const = default;
};
// A new GL sampler object for Key (owned by the caller).
uint32_t MakeGLSampler(const TGLSamplerKey& Key);

// Texture names of 2-D textures whose owner went, kept for the next texture
// of the same format, size and levels: allocating the storage of a new
// texture costs far more than its pixels' upload on software drivers (it is
// zeroed, page by page), and windows made one after another (dialogs, message
// boxes) ask for the same tiles. A texture's contents start undefined either
// way. A few megabytes are kept at most.
uint32_t TakeIdleGLTexture(uint32_t Internal, const TSize& AllocSize, int32_t Levels);
// Keeps Name for reuse; false (nothing kept) when the store is full.
bool KeepIdleGLTexture(uint32_t Name, uint32_t Internal, const TSize& AllocSize, int32_t Levels, int32_t BytesPerPixel);

class TGLTex : public T3DTexture {
public:
  TGLTex(TGLRenderer* Renderer, TTextureType Type, const TSize& Size, const TSize& AllocSize, uint32_t Name,
         int32_t Levels, bool Volume, int32_t Depth);

  TGLRenderer* Renderer = nullptr;  // not owned
  bool SamplerDirty = true;
  uint32_t Sampler = 0;
  uint32_t Name = 0;
  TSize Size, AllocSize;
  int32_t Depth = 1;
  bool Volume = false;
  // The name goes to the idle store when the texture goes (2-D textures of
  // CreateTexture).
  bool Reusable = false;
  TTextureAddressMode AddressU = tam_Wrap, AddressV = tam_Wrap;
  TTextureFiltering Filtering = tf_Nearest;
  TList* Surfaces = nullptr;
  bool MipMaps = false;
  float LODBias = 0;
  // Drawn into since its contents were last read back.
  bool Rendered = false;
  // Set after an upload on another thread's context: draws wait on it.
  void* UploadFence = nullptr;

  T3DSurface* GetSurface(int32_t Level) override;
  void Preload() override {}
  int32_t GetLevelsCount() override { return FLevels; }
  void SetAddressMode(TTextureAddressMode U, TTextureAddressMode V) override;
  void GetAddressMode(TTextureAddressMode& U, TTextureAddressMode& V) override;
  void SetFiltering(TTextureFiltering F) override;
  void GetFiltering(TTextureFiltering& F) override { F = Filtering; }
  void SetMipLevelsUsage(bool Use) override;
  void SetMipLODBias(float Bias) override { LODBias = Bias; }
  // The sampler object for the current settings, rebuilt when they changed.
  uint32_t GetSamplerState();
  TGLSamplerKey SamplerKey() const;
  TSize LevelSize(int32_t Level) const;
  // How many times the sampler was built (tests).
  int32_t SamplerBuilds() const { return FSamplerBuilds; }

protected:
  void Dispose() override;

private:
  int32_t FLevels = 1;
  int32_t FSamplerBuilds = 0;
};

class TGLSurface : public T3DSurface {
public:
  TGLSurface(TGLTex* Tex, int32_t Level) : Level(Level), Tex(Tex) {}

  int32_t Level;
  TGLTex* Tex;  // not owned; nil once the texture is gone
  TRect LockRect;
  std::vector<uint8_t> LockBuffer;  // the locked rows until Unlock uploads them
  int32_t LockCount = 0;            // locks so far

  bool GetData(TSysBitmap* Bitmap) override;
  TSize GetSize() override;
  TPixelFormat* GetPixelFormat() override;
  TSysBitmap* Lock(const TRect& Rect, bool Flag) override;
  bool Unlock(TSysBitmap*& Bitmap) override;
  // Rows whose stride is a whole number of texels are handed to GL as they
  // lie (the unpack row length spans the stride).
  bool WriteRows(const TRect& Rect, const uint8_t* Rows, int32_t Stride) override;
  uint8_t* WindowRows(const TRect& Rect, int32_t& Stride) override;
  bool ReadWindowRows(const TRect& Rect) override;
  // Through the renderer's pixel buffer object.
  bool ReadBytes(uint8_t* Dst, size_t Count) override;
  int32_t QueueReadBytes(size_t Count) override;
  bool TakeReadBytes(int32_t Read, uint8_t* Dst, size_t Count) override;
  bool ReadRectFloats(const TRect& Rect, float* Dst) override;
};

class TGLVolumeSurface : public TVolumeSurface {
public:
  explicit TGLVolumeSurface(TGLTex* Tex) : Tex(Tex) {}

  TGLTex* Tex;
  int32_t Box[6] = {};  // Left, Top, Front, Right, Bottom, Back

  bool GetData(TSysBitmap*) override { return false; }
  TSize GetSize() override { return {0, 0}; }
  TPixelFormat* GetPixelFormat() override;
  TSysBitmap* Lock(const TRect&, bool) override { return nullptr; }
  bool Unlock(TSysBitmap*&) override { return false; }
  TSysBitmap* LockBox(int32_t Level, int32_t Left, int32_t Top, int32_t Front, int32_t Right, int32_t Bottom,
                      int32_t Back) override;
  bool UnlockBox(int32_t Level, TSysBitmap* Bitmap) override;
};
