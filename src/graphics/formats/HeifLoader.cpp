#include "graphics/formats/HeifLoader.h"

#include <dlfcn.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/HeifBoxCheck.h"
#include "graphics/formats/PictureLimits.h"

namespace {

// libheif's entry points, bound when the first HEIF-looking file is met:
// libheif and the decoders it links are loaded only by a process that reads
// such a picture (every other process starts without them). The soname is
// Debian's libheif1 (1.x keeps it).
constexpr const char* HeifLibraryName = "libheif.so.1";

#define VC_HEIF_ENTRIES(X)                                                                                      \
  X(heif_context_alloc) X(heif_context_free) X(heif_context_get_primary_image_handle)                           \
  X(heif_context_read_from_reader) X(heif_context_set_maximum_image_size_limit) X(heif_decode_image)            \
  X(heif_decoding_options_alloc) X(heif_decoding_options_free) X(heif_image_get_height)                         \
  X(heif_image_get_plane_readonly) X(heif_image_get_width) X(heif_image_handle_get_ispe_height)                 \
  X(heif_image_handle_get_ispe_width) X(heif_image_handle_get_raw_color_profile)                                \
  X(heif_image_handle_get_raw_color_profile_size) X(heif_image_handle_has_alpha_channel)                        \
  X(heif_image_handle_release) X(heif_image_release)

struct THeifApi {
#define VC_HEIF_SLOT(Name) decltype(&::Name) Name = nullptr;
  VC_HEIF_ENTRIES(VC_HEIF_SLOT)
#undef VC_HEIF_SLOT
  bool Loaded = false;
};

// The bound entry points; Loaded is false (the reason logged once) when
// libheif cannot be loaded or lacks one of them.
const THeifApi& Heif() {
  static const THeifApi Api = [] {
    THeifApi A;
    void* Handle = dlopen(HeifLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
      const char* Why = dlerror();
      LogOut(u"HEIF pictures cannot be read: " + UTF8ToWideString(std::string(HeifLibraryName) + ": " +
                                                                   (Why ? Why : "cannot be loaded")));
      return A;
    }
    std::string Missing;
#define VC_HEIF_BIND(Name)                                              \
  A.Name = reinterpret_cast<decltype(&::Name)>(dlsym(Handle, #Name)); \
  if (!A.Name) Missing += std::string(Missing.empty() ? "" : ", ") + #Name;
    VC_HEIF_ENTRIES(VC_HEIF_BIND)
#undef VC_HEIF_BIND
    if (!Missing.empty()) {
      LogOut(u"HEIF pictures cannot be read: " + UTF8ToWideString(std::string(HeifLibraryName) + " lacks " + Missing));
      return A;
    }
    A.Loaded = true;
    return A;
  }();
  return Api;
}

}  // namespace

// The open file: libheif's context over the caller's stream, whose
// position P0 is the file's first byte.
struct THeifFile {
  TStream* Stream = nullptr;  // one reference
  int64_t Start = 0;
  int64_t Size = 0;
  heif_context* Ctx = nullptr;
  heif_image_handle* Handle = nullptr;
  bool HasAlpha = false;
  TSize Picture{};  // the coded picture's size

  ~THeifFile() {
    if (Handle) Heif().heif_image_handle_release(Handle);
    if (Ctx) Heif().heif_context_free(Ctx);
    TRefObject::Free(Stream);
  }
};

namespace {

int64_t HeifReaderPosition(void* User) {
  auto* F = static_cast<THeifFile*>(User);
  return F->Stream->GetPosition() - F->Start;
}

int HeifReaderRead(void* Data, size_t Size, void* User) {
  auto* F = static_cast<THeifFile*>(User);
  auto* D = static_cast<uint8_t*>(Data);
  while (Size > 0) {
    const int32_t Chunk = int32_t(std::min<size_t>(Size, 1 << 30));
    if (F->Stream->ReadBuffer(D, Chunk) != Chunk) return 1;
    D += Chunk;
    Size -= size_t(Chunk);
  }
  return 0;
}

int HeifReaderSeek(int64_t Position, void* User) {
  auto* F = static_cast<THeifFile*>(User);
  if (Position < 0 || Position > F->Size) return 1;
  F->Stream->SetPosition(F->Start + Position);
  return 0;
}

heif_reader_grow_status HeifReaderWait(int64_t Target, void* User) {
  auto* F = static_cast<THeifFile*>(User);
  return Target > F->Size ? heif_reader_grow_status_size_beyond_eof : heif_reader_grow_status_size_reached;
}

const heif_reader HeifStreamReader = {1, &HeifReaderPosition, &HeifReaderRead, &HeifReaderSeek, &HeifReaderWait};

// The box type at bytes 4..7 of an ISO media file.
bool LooksLikeHeif(TStream* Src) {
  uint8_t Head[12] = {};
  const int64_t P0 = Src->GetPosition();
  const int32_t N = Src->ReadBuffer(Head, 12);
  Src->SetPosition(P0);
  return N == 12 && std::memcmp(Head + 4, "ftyp", 4) == 0;
}

}  // namespace

THeifBitmapStore::THeifBitmapStore(const String& FileName, THeifFile* AFile, const TSize& Size, bool HasAlpha,
                                   const TLoadFilter& AFilter)
    : TSysBitmapStore(FileName, Size, HasAlpha ? PF_BGRA8 : PF_BGR8, AFilter), File(AFile) {}

void THeifBitmapStore::CloseFile() { delete std::exchange(File, nullptr); }

void THeifBitmapStore::Dispose() {
  CloseFile();
  TRefObject::Free(std::exchange(Decoded, nullptr));
  TSysBitmapStore::Dispose();
}

namespace {

// The picture of File decoded by libheif, its colour and alpha composed;
// nil with libheif's reason in Why when it fails.
TSysBitmap* DecodeHeifPicture(THeifFile* File, std::string& Why) {
  TSysBitmap* Bitmap = nullptr;
  heif_decoding_options* Options = Heif().heif_decoding_options_alloc();
  Options->ignore_transformations = 1;
  heif_image* Image = nullptr;
  const bool Alpha = File->HasAlpha;
  const heif_error E = Heif().heif_decode_image(File->Handle, &Image, heif_colorspace_RGB,
                                                Alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                                Options);
  Heif().heif_decoding_options_free(Options);
  if (E.code != heif_error_Ok || !Image) {
    Why = E.message && *E.message ? E.message : "the decoder gave no picture";
  } else {
    const int32_t W = Heif().heif_image_get_width(Image, heif_channel_interleaved);
    const int32_t H = Heif().heif_image_get_height(Image, heif_channel_interleaved);
    int Stride = 0;
    const uint8_t* Src = Heif().heif_image_get_plane_readonly(Image, heif_channel_interleaved, &Stride);
    const TSize Want = File->Picture;
    if (!Src || W != Want.cx || H != Want.cy)
      Why = "the decoder gave a picture of " + std::to_string(W) + " x " + std::to_string(H) + " for " +
            std::to_string(Want.cx) + " x " + std::to_string(Want.cy);
    else if (IsPictureSizeAllowed(W, H))
      Bitmap = AllocSysBitmap(W, H, Alpha ? PF_BGRA8 : PF_BGR8);
    if (Bitmap) {
      const int32_t Bpp = Alpha ? 4 : 3;
      for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* S = Src + int64_t(Y) * Stride;
        uint8_t* D = Bitmap->Pixels8(Y);
        if (Alpha) {
          for (int32_t X = 0; X < W; ++X, S += 4, D += 4) {
            D[0] = S[2];
            D[1] = S[1];
            D[2] = S[0];
            D[3] = S[3];
          }
        } else {
          for (int32_t X = 0; X < W; ++X, S += Bpp, D += Bpp) {
            D[0] = S[2];
            D[1] = S[1];
            D[2] = S[0];
          }
        }
      }
    }
  }
  if (Image) Heif().heif_image_release(Image);
  return Bitmap;
}

}  // namespace

TMipLevelResult THeifBitmapStore::GetOriginal(int32_t Level) {
  if (Level > 0) return {};
  if (Decoded) return {std::exchange(Decoded, nullptr), true, 0};
  if (!File) return {};
  // libheif allocates the whole picture before it hands it over: a picture
  // past this thread's budget is not decoded at all.
  TSysBitmap* Bitmap = nullptr;
  if (IsPictureSizeAllowed(File->Picture.cx, File->Picture.cy)) {
    std::string Why;
    Bitmap = DecodeHeifPicture(File, Why);
  }
  // Decoded at most once: the file goes whatever the outcome.
  CloseFile();
  if (!Bitmap) return {};
  if (OnProgress) OnProgress(1.0f);
  return {Bitmap, true, 0};
}

TBitmapStore* LoadHeifStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  if (!Src || !LooksLikeHeif(Src) || !Heif().Loaded) return nullptr;
  const int64_t P0 = Src->GetPosition();
  auto* File = new THeifFile();
  File->Stream = Src;
  TRefObject::AddRef(Src);
  File->Start = P0;
  File->Size = Src->GetSize() - P0;
  TSize Size{};
  bool Ok = File->Size > 12;
  // libheif trusts parts of a file's structure while decoding (it read past
  // its own buffers on crafted files): a file whose boxes do not hold
  // together never reaches it.
  if (Ok && IsRefusedHeif(Src, FN, false)) Ok = false;
  if (Ok) {
    File->Ctx = Heif().heif_context_alloc();
    Heif().heif_context_set_maximum_image_size_limit(File->Ctx, int(MaxPictureSide));
    Ok = Heif().heif_context_read_from_reader(File->Ctx, &HeifStreamReader, File, nullptr).code == heif_error_Ok &&
         Heif().heif_context_get_primary_image_handle(File->Ctx, &File->Handle).code == heif_error_Ok;
  }
  if (Ok) {
    // The coded size: the decode ignores the crop and the turns.
    const THeifApi& H = Heif();
    Size = {H.heif_image_handle_get_ispe_width(File->Handle), H.heif_image_handle_get_ispe_height(File->Handle)};
    Ok = IsPictureSizeWithinCap(Size.cx, Size.cy);
    File->Picture = Size;
  }
  if (!Ok) {
    delete File;
    Src->SetPosition(P0);
    return nullptr;
  }
  File->HasAlpha = Heif().heif_image_handle_has_alpha_channel(File->Handle) != 0;
  TByteArray Icc;
  const size_t IccSize = Heif().heif_image_handle_get_raw_color_profile_size(File->Handle);
  if (IccSize > 0 && IccSize < (size_t(1) << 26)) {
    Icc.resize(IccSize);
    if (Heif().heif_image_handle_get_raw_color_profile(File->Handle, Icc.data()).code != heif_error_Ok) Icc.clear();
  }
  // A picture within this thread's budget is decoded now: a file libheif
  // cannot decode is then refused with libheif's reason (its placeholder
  // says why), not a picture that never comes.
  TSysBitmap* Decoded = nullptr;
  if (IsPictureSizeAllowed(Size.cx, Size.cy)) {
    std::string Why;
    Decoded = DecodeHeifPicture(File, Why);
    if (!Decoded) {
      delete File;
      Src->SetPosition(P0);
      if (!Why.empty()) RefusedPictureReason = "libheif cannot decode it: " + Why;
      return nullptr;
    }
  }
  auto* Store = new THeifBitmapStore(FN, File, Size, File->HasAlpha, AFilter);
  Store->ColorProfile = ColorProfileData2ColorProfile(Icc, FN);
  if (Decoded) {
    Store->Decoded = Decoded;
    Store->CloseFile();
  }
  Src->SetPosition(P0);
  // The file keeps its own reference until the picture is decoded.
  if (TakeOwnership) TRefObject::Free(Src);
  return Store;
}

bool IsRefusedHeif(TStream* Src, const String& FN, bool Quiet) {
  if (!Src || !LooksLikeHeif(Src)) return false;
  const int64_t P0 = Src->GetPosition();
  std::string Why;
  const bool Ok = CheckHeifBoxes(Src, P0, Src->GetSize() - P0, Why);
  Src->SetPosition(P0);
  if (Ok) return false;
  if (!Quiet) LogOut(u"HEIF picture refused: " + FN + u": " + UTF8ToWideString(Why));
  RefusedPictureReason = "the HEIF file is refused: " + Why;
  return true;
}

bool IsRefusedHeifMedia(TStream* Src, const String& FN, std::string& Why) {
  if (!Src || !LooksLikeHeif(Src)) return false;
  const int64_t P0 = Src->GetPosition();
  // The "ftyp" box's brands (major, version, compatible ones), up to 64.
  uint8_t Head[8 + 4 + 4 + 64 * 4] = {};
  const int32_t N = Src->ReadBuffer(Head, int32_t(sizeof(Head)));
  Src->SetPosition(P0);
  const uint32_t BoxSize = (uint32_t(Head[0]) << 24) | (uint32_t(Head[1]) << 16) | (uint32_t(Head[2]) << 8) | Head[3];
  const int32_t End = std::min<int32_t>(N, int32_t(std::min<uint32_t>(BoxSize, sizeof(Head))));
  bool Heif = false;
  for (int32_t At = 8; At + 4 <= End && !Heif; At += 4) {
    if (At == 12) continue;  // the minor version
    for (const char* Brand : {"mif1", "heic", "heix", "heim", "heis", "avif"})
      Heif = Heif || std::memcmp(Head + At, Brand, 4) == 0;
  }
  const String Ext = WideLowerCase(ExtractFileExt(FN));
  if (!Heif && Ext != u".heic" && Ext != u".heif" && Ext != u".avif") return false;
  if (!IsRefusedHeif(Src, FN, true)) return false;
  Why = RefusedPictureReason;
  return true;
}
