#pragma once
// The implementation behind GetPixelFormat and GetConverter: the parsed
// format class, the intern table, the converter cache and the converter
// classes.
//
// Lookups read lock-free lists whose entries are published with release
// stores after they are fully built; insertions happen under a lock (the
// table's for formats, the source format's for converters) after a second
// search of what was added since the unlocked one, so no format or pair is
// ever made twice.

#include <atomic>
#include <vector>

#include "base/Threads.h"
#include "graphics/core/PixelFormat.h"

enum TChannelKind : uint8_t { ck_Filler = 0, ck_Red = 1, ck_Green = 2, ck_Blue = 3, ck_Alpha = 4 };

struct TChannelDesc {
  uint8_t Kind = ck_Filler;  // TChannelKind; grey shares kind 4 with alpha
  int32_t Bits = 0;
  uint8_t Premul = 0;  // written in lower case
  uint8_t Letter = 0;  // as written
};

// Channels least significant first (the reverse of the layout string).
struct TConvertFormat {
  std::vector<TChannelDesc> Channels;
  int32_t Count() const { return int32_t(Channels.size()); }
};

class TConvertOperator;

class TCommonPixelFormat : public TPixelFormat {
public:
  // Parses the layout bytes; an invalid string leaves Channels empty.
  explicit TCommonPixelFormat(const TByteString& Str);

  TConvertFormat Channels;

private:
  friend TConvertOperator* GetConvertOperator(TPixelFormat* Dest, TPixelFormat* Src);
  friend void SetConvertOperator(TPixelFormat* Dest, TPixelFormat* Src, TConvertOperator* Operator);
  friend struct TFormatTable;
  void Dispose() override;

  TSysLock FLock;  // guards insertions into FConverters
  std::atomic<TConvertOperator*> FConverters{nullptr};
  TCommonPixelFormat* FNextInBucket = nullptr;
};

// A converter for one (destination, source) pair. The checked entry points of
// TPixelConverter end in CopyPixels, which trusts its caller: room for Count
// pixels on both sides, in the pair's formats.
class TConvertOperator : public TPixelConverter {
public:
  bool Convert(std::span<uint8_t> Dst, std::span<const uint8_t> Src, int32_t DstOffset, int32_t SrcOffset,
               int32_t Count) override;
  bool ConvertToWords(std::span<uint16_t> Dst, std::span<const uint8_t> Src, int32_t DstIndex, int32_t SrcOffset,
                      int32_t Count) override;
  bool ConvertToFColor(std::span<TFColor> Dst, std::span<const uint8_t> Src, int32_t DstIndex, int32_t SrcOffset,
                       int32_t Count) override;
  bool ConvertToFColorA(std::span<TFColorA> Dst, std::span<const uint8_t> Src, int32_t DstIndex,
                        int32_t SrcOffset, int32_t Count) override;
  bool ConvertToFColor16(std::span<TFColor16> Dst, std::span<const uint8_t> Src, int32_t DstIndex,
                         int32_t SrcOffset, int32_t Count) override;

  // Unchecked: Count pixels from Src to Dst.
  virtual void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const = 0;

  TPixelFormat* Dest() const { return FDest; }
  TPixelFormat* Source() const { return FSource; }
  // The next (older) converter of the source format's list.
  TConvertOperator* Next() const { return FNext; }

private:
  friend TConvertOperator* GetConvertOperator(TPixelFormat* Dest, TPixelFormat* Src);
  friend void SetConvertOperator(TPixelFormat* Dest, TPixelFormat* Src, TConvertOperator* Operator);
  friend class TCommonPixelFormat;
  bool CheckRun(std::size_t DstBytes, std::size_t DstOffset, std::size_t SrcBytes, int32_t SrcOffset,
                int32_t Count) const;

  TPixelFormat* FDest = nullptr;
  TPixelFormat* FSource = nullptr;
  TConvertOperator* FNext = nullptr;
};

// Same format: bytes copied unchanged (overlap allowed).
class TDirectConvertor : public TConvertOperator {
public:
  explicit TDirectConvertor(int32_t BytesPerPixel) : FBytes(BytesPerPixel) {}
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;

private:
  int32_t FBytes;
};

// Formats whose channels are all one byte wide: bytes moved by an index plan;
// channels the source lacks get 255 (alpha or grey) or 0.
class TByteConvertor : public TConvertOperator {
public:
  TByteConvertor(const TConvertFormat& Dst, const TConvertFormat& Src);
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;

private:
  struct TPair {
    int32_t Src, Dst;
  };
  struct TFill {
    int32_t Dst;
    uint8_t Value;
  };
  int32_t FSrcCount, FDstCount;
  std::vector<TPair> FPairs;
  std::vector<TFill> FFills;
};

// Any channel widths, pixels of up to 64 bits: channels extracted by bit
// position and widened (v shl d with the d low bits set, 0 staying 0) or
// narrowed (v shr d).
class TBitConvertor : public TConvertOperator {
public:
  TBitConvertor(const TConvertFormat& Dst, int32_t DstBytes, const TConvertFormat& Src, int32_t SrcBytes);
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;

private:
  struct TOut {
    int32_t Shift;     // position in the destination pixel
    int32_t SrcShift;  // position of the source channel, -1 for none
    uint32_t SrcMask;
    int32_t SrcBits;   // width of the source channel
    int32_t Delta;     // destination width - source width
    uint64_t Default;  // when the source lacks the kind
  };
  int32_t FSrcBytes, FDstBytes;
  std::vector<TOut> FOuts;
};

// One byte (alpha or grey) to three equal bytes.
class TAYtoRGBConvertor : public TConvertOperator {
public:
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;
};
// Three bytes to four, the fourth 255.
class TRGBToRGBA : public TConvertOperator {
public:
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;
};
// Four bytes to the first three.
class TRGBAToRGB : public TConvertOperator {
public:
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;
};
// Colour times alpha shr 8; alpha 0 gives four zero bytes.
class TBGRAToPremulBGRA : public TConvertOperator {
public:
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;
};
// Colour times (65280 div alpha) shr 8 for alpha 1 to 254.
class TPremulBGRAToBGRA : public TConvertOperator {
public:
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;
};
// "R5G6B5" words to B, G, R bytes.
class TR5G6B5ToBGR8 : public TConvertOperator {
public:
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;
};
// "X1R5G5B5" words to B, G, R bytes.
class TX1R5G5B5ToBGR8 : public TConvertOperator {
public:
  void CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const override;
};

// The converter for the pair (made and cached on first use); nil when either
// format is nil. A format that is not a TCommonPixelFormat stands for the
// interned format of its layout string.
TConvertOperator* GetConvertOperator(TPixelFormat* Dest, TPixelFormat* Src);
// Registers Operator for the pair, taking over its reference; being newest it
// wins over any converter made earlier for the pair.
void SetConvertOperator(TPixelFormat* Dest, TPixelFormat* Src, TConvertOperator* Operator);
