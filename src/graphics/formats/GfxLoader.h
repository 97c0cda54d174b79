#pragma once
// The system's own image container ".qzgfx".
//
// Layout (little-endian): "QZGF", a 16-bit field count, that many key/value
// pairs of 16-bit-length UTF-8 strings, then a BMP file as a raw deflate
// stream to the end. "File", "Width", "Height" and "OriginalSize" must be
// present; integers are whole decimal text. The picture is inflated once, on
// first use, never past the size its declared width and height allow; a
// picture that cannot be inflated, or that the BMP reader refuses, becomes
// opaque green of the declared size. Both sides must lie from 1 to 65535,
// and the load function refuses (raising, with the reason) a container whose
// picture data cannot inflate to the smallest BMP of the declared size (one
// bit a pixel, uncompressed), so that no stand-in is larger than its data
// allows.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/images/SysImage.h"

class TStream;
class THashList;
class TBitmap;

class TFieldValue : public TRefObject {
public:
  explicit TFieldValue(String AValue) : Value(std::move(AValue)) {}
  String Value;
};

class TGfxImage : public TRefObject {
public:
  TGfxImage();

  THashList* Fields = nullptr;  // each key: its TFieldValue objects in file order
  int32_t Width = 0;
  int32_t Height = 0;
  String File;
  int32_t OriginalSize = 0;
  TStream* Data = nullptr;  // the compressed picture until the first decode
  TBitmap* Bitmap = nullptr;
  TPixelFormat* PixelFormat = nullptr;
  String FileName;
  bool FixAlpha = true;

  // Reads the container from the stream's position; false (position back at
  // its start) for a wrong magic, a cut length, a missing field or a bad
  // integer. A stream too short for the field count raises.
  [[nodiscard]] bool LoadFromStream(TStream* Stream, const String& AFileName, bool OnlyHeader);
  TFieldValue* ReadField(const String& Key);
  bool ReadString(const String& Key, String& Value);
  bool ReadInteger(const String& Key, int32_t& Value);
  // The decoded picture (kept by the image); decoded on the first call.
  TBitmap* GetBitmap();

protected:
  void Dispose() override;
};

class TGfxBitmapStore : public TSysBitmapStore {
public:
  // Takes Image over.
  TGfxBitmapStore(const String& FileName, TGfxImage* AImage, const TLoadFilter& AFilter);
  TGfxImage* Image = nullptr;

protected:
  TMipLevelResult GetOriginal(int32_t Level) override;
  void Dispose() override;
};

// A profile with a name and no data.
class TDumpColorProfile : public TColorProfile {
public:
  explicit TDumpColorProfile(const String& Name) : TColorProfile(Name, {}) {}
};

// Whole decimal text (optional sign) of a signed 32-bit integer.
[[nodiscard]] bool ParseDecimalInt32(const String& Text, int32_t& Value);

// The registered load function (".qzgfx", ".bmp", ".dib", ".png", ".gif|framesatlas").
TBitmapStore* LoadGfxStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
