/*
 * Turns a picture into a cached container stream. Convert strips any "|" part to find the file,
 * decodes it and passes the pixels to BmpToStream, which writes the header fields and appends the
 * compressed BMP. The methods keep no state between calls; the constructor only sets limits and
 * naming fields.
 */
#include "slideshow/files/CacheConvertor.h"

#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "base/StrUtils.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/ZLibStreams.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/formats/BmpSaver.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/CorrectInvisiblePixels.h"

namespace {

// Raw deflate at zlib level 5, window 2^15, memory level 8.
class TCacheDeflater : public TZCompressionStream {
public:
  // The negative window size makes zlib omit its header and checksum, so a reader must inflate in
  // raw mode too.
  explicit TCacheDeflater(TStream* Dest) : TZCompressionStream(Dest, 5, -15, 8) {}
};

}  // namespace

TCacheConvertor::TCacheConvertor(const String& Folder) : TFilesCache(Folder) {
  FSoftLimit = 12000000;
  FHardLimit = 190000000;
  FCacheExt = u".qzgfx";
  FNameSuffix = u"_kivconv_";
}

void TCacheConvertor::WriteHeaderItem(TStream* Stream, const String& Key, const String& Value) {
  for (const String* S : {&Key, &Value}) {
    const TUTF8String U = WideStringToUTF8(*S);
    // The limit counts UTF-8 bytes, not characters: 65535 still fits, while 65536 would be written
    // as length 0 and misalign everything after it.
    if (U.size() > 0xFFFF) throw EConvertError(u"Header field too long: " + Key);
    Stream->WriteWord(uint16_t(U.size()));
    Stream->WriteBuffer(U.data(), int32_t(U.size()));
  }
}

TMemoryStream* TCacheConvertor::BmpToStream(TDirectBitmap* Bitmap, const String& Name) {
  if (Bitmap->PixelFormat && Bitmap->PixelFormat->HasAlpha) CorrectInvisiblePixels32(Bitmap);
  TRef<TMemoryStream> Bmp = MakeRef<TMemoryStream>();
  if (!WriteBmpToStream(Bitmap, Bmp.Get())) return nullptr;
  Bmp->SetPosition(0);

  TRef<TMemoryStream> Result = MakeRef<TMemoryStream>();
  Result->WriteBuffer("QZGF", 4);
  // Must equal the number of WriteHeaderItem calls below.
  Result->WriteWord(4);
  WriteHeaderItem(Result.Get(), u"File", Name);
  WriteHeaderItem(Result.Get(), u"Width", IntToStr(Bitmap->Width));
  WriteHeaderItem(Result.Get(), u"Height", IntToStr(Bitmap->Height));
  WriteHeaderItem(Result.Get(), u"OriginalSize", IntToStr(int32_t(Bmp->GetSize())));

  TRef<TMemoryStream> Packed = MakeRef<TMemoryStream>();
  {
    TRef<TCacheDeflater> Deflater = MakeRef<TCacheDeflater>(Packed.Get());
    Deflater->Copy(Bmp.Get(), Bmp->GetSize());
    // Flushes what the deflater still buffers; Packed's size is read next and would otherwise be
    // short.
    Deflater->Finish();
  }
  Result->SetSize(Result->GetPosition() + Packed->GetSize());
  Packed->SetPosition(0);
  Result->Copy(Packed.Get(), Packed->GetSize());
  return Result.Detach();
}

TMemoryStream* TCacheConvertor::Convert(const String& Name) {
  const auto Bar = Name.find(u'|');
  const String Source = Bar == String::npos ? Name : Name.substr(0, Bar);
  try {
    TStream* Src = ReadFile(Source);
    if (!Src) return nullptr;
    // The extension comes from the whole name: "anim.gif|framesatlas" opens "anim.gif" but picks
    // its loader by ".gif|framesatlas".
    TRef<TImage> Image = TRef<TImage>::Adopt(LoadImageEx(Src, ExtractFileExt(Name), true));
    if (!Image) return nullptr;
    TDirectBitmap* Bitmap = GetDirectBitmap(Image.Get());
    if (!Bitmap) return nullptr;  // a picture without pixels is left unconverted
    return BmpToStream(Bitmap, Name);
  } catch (const std::exception&) {
    return nullptr;
  }
}
