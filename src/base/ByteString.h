#pragma once
// TByteString: the system's immutable UTF-8 byte string.
//
// Every INI name and value, and most data read from settings and projects, is
// held in a TByteString. The bytes live in one reference-counted buffer
// (an 8-byte header followed by the bytes); copying a TByteString shares that
// buffer, and no operation ever changes the bytes of an existing buffer, so a
// byte string may be read by several threads at once. The empty byte string
// has no buffer at all, and no buffer is ever empty.
//
// The text inside is UTF-8 in the stored form of UTF8.h (each UTF-16 unit
// encoded on its own); numbers are kept as their decimal text and read back
// with the To... functions, whose grammar is fixed and independent of the
// process locale. Positions in a byte string count from 0. A range
// (Start, Count) takes Start below 0 as 0 and clips Count to the bytes left;
// UTF-16 strings handed to these functions count from 1.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "base/CharSet.h"
#include "base/Types.h"

// The shared buffer of a byte string or a builder. Len is the number of bytes
// after the header (the capacity, while a builder owns it).
struct TByteStringBuf {
  std::atomic<int32_t> RefCount;
  int32_t Len;
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }

  // A buffer of Len bytes with one reference; the bytes are zero.
  static TByteStringBuf* Alloc(int32_t Len);
  // As Alloc, but the bytes are left unset: for a buffer the caller fills
  // completely at once (zeroing would cost a pass, and small zeroed blocks
  // miss the allocator's fast path).
  static TByteStringBuf* AllocUninit(int32_t Len);
  // Resizes a buffer that has a single owner; grown bytes are zero.
  static TByteStringBuf* Resize(TByteStringBuf* Buf, int32_t NewLen);
  static void Release(TByteStringBuf* Buf) noexcept {
    if (Buf && Buf->RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy(Buf);
  }
  static void Destroy(TByteStringBuf* Buf) noexcept;
};
static_assert(sizeof(TByteStringBuf) == 8);

// Largest count: "to the end" in every range argument.
inline constexpr int32_t ByteStrMaxCount = INT32_MAX;

class TByteString {
public:
  TByteString() noexcept = default;
  TByteString(const TByteString& O) noexcept : FBuf(O.FBuf) {
    if (FBuf) FBuf->RefCount.fetch_add(1, std::memory_order_relaxed);
  }
  TByteString(TByteString&& O) noexcept : FBuf(std::exchange(O.FBuf, nullptr)) {}
  ~TByteString() { TByteStringBuf::Release(FBuf); }
  TByteString& operator=(const TByteString& O) noexcept {
    TByteString(O).Swap(*this);
    return *this;
  }
  TByteString& operator=(TByteString&& O) noexcept {
    TByteString(std::move(O)).Swap(*this);
    return *this;
  }
  void Swap(TByteString& O) noexcept { std::swap(FBuf, O.FBuf); }

  // Takes over one reference of Buf (nil or a buffer of at least one byte).
  static TByteString AdoptBuf(TByteStringBuf* Buf) noexcept {
    TByteString R;
    R.FBuf = Buf;
    return R;
  }
  const TByteStringBuf* GetBuf() const { return FBuf; }

  int32_t GetLen() const { return FBuf ? FBuf->Len : 0; }
  // The bytes; nil for the empty string.
  const uint8_t* Data() const { return FBuf ? FBuf->Bytes() : nullptr; }
  std::string_view View() const {
    return FBuf ? std::string_view(reinterpret_cast<const char*>(FBuf->Bytes()), size_t(FBuf->Len))
                : std::string_view();
  }
  bool IsEmpty() const { return FBuf == nullptr; }
  // Length of the clipped range, never negative.
  int32_t GetSubLen(int32_t Start, int32_t Count) const;
  // The byte at Index; the caller keeps Index inside the string.
  uint8_t GetChar(int32_t Index) const { return FBuf->Bytes()[Index]; }

  // The range decoded from UTF-8; empty for malformed text.
  String ToString(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;

  // Number grammar: optional blanks (byte 32 or 8, not tab), an optional sign,
  // then decimal digits only. Unreadable text gives the default.
  int32_t ToInt(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const {
    return ToIntDef(0, Start, Count);
  }
  int32_t ToIntDef(int32_t Default, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  int64_t ToInt64(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const {
    return ToInt64Def(0, Start, Count);
  }
  int64_t ToInt64Def(int64_t Default, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  // Clips the range, then moves it past leading blanks and one sign; true for
  // a minus sign.
  bool ParseSign(int32_t& Start, int32_t& Count) const;
  // True exactly for the one byte '1'.
  bool ToBool(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  // '0' false, '1' true; any other text (or more than one byte) the default.
  bool ToBoolDef(bool Default, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  // Decimal digits with at most one '.' (at least one digit), optionally
  // followed by 'e' or 'E', an optional sign and the exponent's digits (no
  // blank). The point is always '.'. Correctly rounded: every Double's
  // shortest or full decimal text reads back to the same Double.
  double ToFloat(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const {
    return ToFloatDef(0.0, Start, Count);
  }
  double ToFloatDef(double Default, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  // Hexadecimal digits only (no sign, blank or prefix), wrapping in 32 bits;
  // an empty range gives 0, not the default.
  int32_t HexToInt(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const {
    return HexToIntDef(0, Start, Count);
  }
  int32_t HexToIntDef(int32_t Default, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;

  // The range as a byte string. The whole string shares this buffer unless
  // Unique asks for a new one.
  TByteString Copy(int32_t Start = 0, int32_t Count = ByteStrMaxCount, bool Unique = false) const;
  // Copies the range into Buf from BufPos on, as far as both have room;
  // returns the bytes copied.
  int32_t Move(int32_t Start, int32_t Count, TByteArray& Buf, int32_t BufPos) const;

  // True when Self equals the range of Other byte for byte.
  bool IsEqual(const TByteString& Other, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  bool IsEqualBytes(const TByteArray& Bytes, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  bool IsEqualBytes(const uint8_t* Bytes, int32_t BytesLen, int32_t Start = 0,
                    int32_t Count = ByteStrMaxCount) const;

  // First position from Pos whose byte is (ScanTo) or is not (ScanWhile) in
  // Set, or the length.
  int32_t ScanTo(int32_t Pos, const TCodeSet& Set) const;
  int32_t ScanWhile(int32_t Pos, const TCodeSet& Set) const;

  // Order by code point of Self (whole) against a range of the other text:
  // negative, zero or positive; only the sign has a meaning.
  int32_t Compare(const TByteString& Other, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  int32_t CompareFoldCase(const TByteString& Other, int32_t Start = 0,
                          int32_t Count = ByteStrMaxCount) const;
  int32_t CompareBytes(const TByteArray& Bytes, int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  int32_t CompareBytesFoldCase(const TByteArray& Bytes, int32_t Start = 0,
                               int32_t Count = ByteStrMaxCount) const;
  int32_t CompareString(const String& S, int32_t SStart = 1, int32_t SCount = ByteStrMaxCount) const;
  int32_t CompareStringFoldCase(const String& S, int32_t SStart = 1,
                                int32_t SCount = ByteStrMaxCount) const;
  // Order of a range of Self against a UTF-16 range.
  int32_t CompareSubstring(int32_t Start, int32_t Count, const String& S, int32_t SStart = 1,
                           int32_t SCount = ByteStrMaxCount) const;
  int32_t CompareSubstringFoldCase(int32_t Start, int32_t Count, const String& S,
                                   int32_t SStart = 1, int32_t SCount = ByteStrMaxCount) const;

  // Hash of the code points of the range; equal to the hash of the same text
  // held as UTF-16 (see ByteStrUtils.h).
  uint32_t GetUTF8Hash(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  uint32_t GetUTF8HashFoldCase(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;

  // Content equality (not identity; see IsEqualByteStringBytes).
  friend bool operator==(const TByteString& A, const TByteString& B) { return A.View() == B.View(); }

private:
  // Clips (Start, Count) to the string; returns false for an empty range.
  bool Clip(int32_t& Start, int32_t& Count) const;

  TByteStringBuf* FBuf = nullptr;
};

using TByteStringArray = std::vector<TByteString>;

// The empty byte string, returned wherever a result is empty.
extern const TByteString EmptyStr;

// The UTF-16 range (from 1) encoded as UTF-8.
TByteString StringToByteString(const String& S, int32_t Start = 1, int32_t Count = ByteStrMaxCount);
TByteString IntToByteString(int32_t N);
TByteString Int64ToByteString(int64_t N);
// The text TByteStringBuilder::InsertFloat writes.
TByteString FloatToByteString(double X, int32_t Decimals);
// The GUID's braced text form.
TByteString GUIDToByteString(const TGUID& G);
// Elements Start to Start+Count-1 (clipped) as decimal text, Sep between them.
TByteString IntListToByteString(const std::vector<int32_t>& Ints, int32_t Start, int32_t Count,
                                uint8_t Sep = ',');
TByteString FloatListToByteString(const std::vector<double>& Floats, int32_t Start, int32_t Count,
                                  int32_t Decimals, uint8_t Sep = ',');
// A byte string holding the bytes of the array. Byte arrays are plain vectors,
// which cannot share the byte string's buffer, so this copies.
TByteString ByteString(const TByteArray& Bytes);
// The bytes of S as a new array.
TByteArray GetBytes(const TByteString& S);
// A copy of a range of a byte array.
TByteString ByteStringCopy(const TByteArray& Bytes, int32_t Start = 0, int32_t Count = ByteStrMaxCount);
// A copy of Len bytes of memory.
TByteString Data2ByteString(const void* Data, int32_t Len);
inline TByteString Data2ByteString(std::string_view Text) {
  return Data2ByteString(Text.data(), int32_t(Text.size()));
}
// One new buffer with all parts in order; EmptyStr when the total is 0.
TByteString ByteStringConcat(const TByteString& A, const TByteString& B);
TByteString ByteStringConcatEx(std::initializer_list<TByteString> Parts);
TByteString ByteStringConcatEx(const TByteStringArray& Parts);
// True when both share one buffer (identity, not content).
inline bool IsEqualByteStringBytes(const TByteString& A, const TByteString& B) {
  return A.GetBuf() == B.GetBuf();
}
