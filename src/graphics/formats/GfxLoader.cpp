#include "graphics/formats/GfxLoader.h"

#include <zlib.h>

#include <cstring>

#include "base/CaseFolding.h"
#include "base/HashList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/StreamAdapters.h"
#include "graphics/formats/BmpLoader.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/ImageLoaders.h"

namespace {
const uint8_t Magic[4] = {'Q', 'Z', 'G', 'F'};

// One length-prefixed string: false when fewer than 2 bytes remain for the
// length; a text cut by the stream's end reads as empty.
bool ReadStr(TStream* S, String& Out) {
  Out.clear();
  if (S->GetCount() < 2) return false;
  const uint16_t L = S->ReadWord();
  if (L == 0) return true;
  std::vector<uint8_t> B(L);
  const int32_t Got = S->ReadBuffer(B.data(), L);
  if (Got < L) return true;
  Out = UTF8ToWideStringB(B, 0, L);
  return true;
}

// The largest BMP file a picture of W x H can be: headers, a full colour
// table or masks, and 64-bit rows.
int64_t MaxBmpSize(int64_t W, int64_t H) { return 14 + 124 + 1024 + 12 + ((64 * W + 31) / 32) * 4 * H; }
// The smallest uncompressed BMP of W x H: one bit a pixel, without a
// colour table (the writers of containers never compress the BMP).
int64_t MinBmpSize(int64_t W, int64_t H) { return 14 + 40 + ((W + 31) / 32) * 4 * H; }

// Raw inflate of Src into Dst; raises when the data is corrupt or would grow
// past Limit bytes.
void BoundedInflate(TStream* Src, TStream* Dst, int64_t Limit) {
  z_stream Z{};
  if (inflateInit2(&Z, -15) != Z_OK) throw EStreamError(u"Cannot start inflating the picture");
  std::vector<uint8_t> In(32768), Out(32768);
  int Ret = Z_OK;
  int64_t Total = 0;
  try {
    while (Ret != Z_STREAM_END) {
      if (Z.avail_in == 0) {
        const int32_t N = Src->ReadBuffer(In.data(), int32_t(In.size()));
        if (N <= 0) throw EStreamReadError(u"The picture data ends inside its deflate stream");
        Z.next_in = In.data();
        Z.avail_in = uInt(N);
      }
      Z.next_out = Out.data();
      Z.avail_out = uInt(Out.size());
      Ret = inflate(&Z, Z_NO_FLUSH);
      if (Ret != Z_OK && Ret != Z_STREAM_END) throw EStreamReadError(u"The picture data does not inflate");
      const int64_t Made = int64_t(Out.size()) - Z.avail_out;
      Total += Made;
      if (Total > Limit) throw EStreamReadError(u"The picture inflates past its declared size");
      Dst->WriteBuffer(Out.data(), int32_t(Made));
    }
  } catch (...) {
    inflateEnd(&Z);
    throw;
  }
  inflateEnd(&Z);
}
}  // namespace

bool ParseDecimalInt32(const String& Text, int32_t& Value) {
  size_t I = 0;
  bool Neg = false;
  if (I < Text.size() && (Text[I] == u'-' || Text[I] == u'+')) Neg = Text[I++] == u'-';
  if (I == Text.size()) return false;
  int64_t V = 0;
  for (; I < Text.size(); ++I) {
    if (Text[I] < u'0' || Text[I] > u'9') return false;
    V = V * 10 + (Text[I] - u'0');
    if (V > int64_t(INT32_MAX) + 1) return false;
  }
  if (Neg) V = -V;
  if (V < INT32_MIN || V > INT32_MAX) return false;
  Value = int32_t(V);
  return true;
}

TGfxImage::TGfxImage() : Fields(new THashList(251)) {}

void TGfxImage::Dispose() {
  if (Fields) {
    Fields->Clear(true);
    TRefObject::Free(std::exchange(Fields, nullptr));
  }
  TRefObject::Free(std::exchange(Data, nullptr));
  TRefObject::Free(std::exchange(Bitmap, nullptr));
  TRefObject::Dispose();
}

TFieldValue* TGfxImage::ReadField(const String& Key) {
  TKeyItem* K = nullptr;
  if (!Fields->GetExistingKeyItem(Key, K) || !K || K->GetCount() == 0) return nullptr;
  return static_cast<TFieldValue*>(K->GetItems(0));
}

bool TGfxImage::ReadString(const String& Key, String& Value) {
  TFieldValue* F = ReadField(Key);
  if (!F) return false;
  Value = F->Value;
  return true;
}

bool TGfxImage::ReadInteger(const String& Key, int32_t& Value) {
  TFieldValue* F = ReadField(Key);
  return F && ParseDecimalInt32(F->Value, Value);
}

bool TGfxImage::LoadFromStream(TStream* Stream, const String& AFileName, bool OnlyHeader) {
  const int64_t P0 = Stream->GetPosition();
  bool Result = false;
  try {
    uint8_t M[4] = {};
    if (Stream->ReadBuffer(M, 4) == 4 && std::memcmp(M, Magic, 4) == 0) {
      const uint16_t N = Stream->ReadWord();
      bool Ok = true;
      for (uint32_t I = 0; I < N && Ok; ++I) {
        String Key, Value;
        Ok = ReadStr(Stream, Key) && ReadStr(Stream, Value);
        if (Ok) Fields->GetKeyItem(Key)->Add(new TFieldValue(std::move(Value)));
      }
      // An empty picture, or one past the size any loader accepts, is
      // refused here: the green fallback is never larger than this allows.
      Ok = Ok && ReadString(u"File", File) && ReadInteger(u"Width", Width) && ReadInteger(u"Height", Height) &&
           ReadInteger(u"OriginalSize", OriginalSize) && IsPictureSizeAllowed(Width, Height);
      if (Ok && !OnlyHeader) {
        auto* Mem = new TMemoryStream();
        const int64_t Want = std::max<int64_t>(Stream->GetCount(), 0);
        int64_t Got = 0;
        try {
          Got = Mem->Copy(Stream, Want);
        } catch (...) {
          TRefObject::Free(Mem);
          throw;
        }
        if (Got < Want) {
          TRefObject::Free(Mem);
          Ok = false;
        } else if (dynamic_cast<TPartialStream*>(Stream)) {
          // Keeps the source's kind so that progress reporting can follow it.
          Data = new TPartialStream(Mem, 0, Mem->GetSize(), true);
        } else {
          Mem->SetPosition(0);
          Data = Mem;
        }
      }
      if (Ok) {
        PixelFormat = PF_BGRA8;
        FileName = AFileName;
        Result = true;
      }
    }
  } catch (...) {
    Stream->SetPosition(P0);
    throw;
  }
  if (!Result) Stream->SetPosition(P0);
  return Result;
}

TBitmap* TGfxImage::GetBitmap() {
  if (Data && !Bitmap) {
    // Blocks of 1 MiB: the picture grows without being moved as it inflates.
    auto* Out = new TMemBlockStream(1048576);
    try {
      Data->SetPosition(0);
      BoundedInflate(Data, Out, MaxBmpSize(Width, Height));
      Out->SetPosition(0);
      Bitmap = LoadBitmap(Out, FixAlpha);
    } catch (...) {
      TRefObject::Free(std::exchange(Bitmap, nullptr));
    }
    // A picture that does not inflate, or that the BMP reader refuses,
    // shows as opaque green of the declared size.
    if (!Bitmap && IsPictureSizeAllowed(Width, Height)) {
      auto* G = new TDirectBitmap(Width, Height, PixelFormat ? PixelFormat : PF_BGRA8);
      G->FillRect(Rect(0, 0, Width, Height), TFColorA{0, 255, 0, 255});
      Bitmap = G;
    }
    TRefObject::Free(Out);
    TRefObject::Free(std::exchange(Data, nullptr));
  }
  return Bitmap;
}

TGfxBitmapStore::TGfxBitmapStore(const String& FileName, TGfxImage* AImage, const TLoadFilter& AFilter)
    : TSysBitmapStore(FileName, {AImage->Width, AImage->Height}, AImage->PixelFormat, AFilter), Image(AImage) {}

TMipLevelResult TGfxBitmapStore::GetOriginal(int32_t Level) {
  if (Level != 0) return {};
  return {Image->GetBitmap(), false, 0};
}

void TGfxBitmapStore::Dispose() {
  TSysBitmapStore::Dispose();
  TRefObject::Free(std::exchange(Image, nullptr));
}

TBitmapStore* LoadGfxStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  if (!Src) return nullptr;
  const int64_t P0 = Src->GetPosition();
  uint8_t M[4] = {};
  const int32_t N = Src->ReadBuffer(M, 4);
  Src->SetPosition(P0);
  if (N != 4 || std::memcmp(M, Magic, 4) != 0) return nullptr;
  auto* Img = new TGfxImage();
  if (CompareFold(ExtractFileExt(FN), u".png")) Img->FixAlpha = false;
  bool Ok = false;
  try {
    Ok = Img->LoadFromStream(Src, FN, false);
  } catch (...) {
    TRefObject::Free(Img);
    throw;
  }
  if (!Ok) {
    TRefObject::Free(Img);
    return nullptr;
  }
  // Picture data that cannot inflate to the smallest BMP of the declared
  // size is damaged: the picture is refused before anything of that size
  // is made (its green stand-in would be as large).
  const int64_t Packed = Img->Data ? Img->Data->GetSize() : 0;
  if (!CanExpandTo(Packed, MaxDeflateRatio, MinBmpSize(Img->Width, Img->Height))) {
    const String Why = u"its " + Int64ToStr(Packed) + u" bytes of picture data cannot hold the declared " +
                       IntToStr(Img->Width) + u" x " + IntToStr(Img->Height) + u" pixels";
    TRefObject::Free(Img);
    Src->SetPosition(P0);
    throw EStreamReadError(Why);
  }
  auto* S = new TGfxBitmapStore(FN, Img, AFilter);
  if (!S->ColorProfile) S->ColorProfile = new TDumpColorProfile(FN);
  if (TakeOwnership) TRefObject::Free(Src);
  return S;
}
