#pragma once
// Small value types and free functions used everywhere: rectangles, points,
// sizes, index ranges, character sets, bound methods, number-to-text
// conversions in the system's fixed formats, byte-order conversions, the growth
// rule of growable arrays and the process code page.
//
// Rectangles exclude their right and bottom edges. Coordinate arithmetic wraps
// in 32 bits, so the inverted `EmptyRect` can be measured and moved without
// overflow faults.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/CharSet.h"
#include "base/Exception.h"
#include "base/Types.h"

class TRefObject;

using TDynObjectArray = std::vector<TRefObject*>;

// Integer division by zero raised by MulDiv.
VC_DECLARE_EXCEPTION(EDivByZero, Exception);

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSmallPoint {
  int16_t X = 0;
  int16_t Y = 0;
  bool operator==(const TSmallPoint&) const = default;
};

struct TSize {
  int32_t cx = 0;  // width
  int32_t cy = 0;  // height
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;   // exclusive
  int32_t Bottom = 0;  // exclusive
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
  // Exact comparison of the four coordinates; IsEqualRects also counts any two
  // empty rectangles as equal.
  bool operator==(const TRect&) const = default;
};

// Inverted: empty, and united with any rectangle it leaves that rectangle.
inline constexpr TRect EmptyRect{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
inline constexpr TRect NullRect{};
inline constexpr TPoint NullPoint{};
inline constexpr TSize NullSize{};
inline constexpr TSmallPoint NullSmallPoint{};

// Index range Start .. Start + Count - 1; empty when Count < 1.
struct TRange {
  int32_t Start = 0;
  int32_t Count = 0;

  void Init(int32_t AStart, int32_t ACount) {
    Start = AStart;
    Count = ACount;
  }
  void SetRange(int32_t First, int32_t LastIndex);
  void Clear() { Start = Count = 0; }
  int32_t Last() const { return int32_t(int64_t(Start) + Count - 1); }
  bool IsEmpty() const { return Count < 1; }
  bool IsInRange(int32_t I) const { return Start <= I && int64_t(I) < int64_t(Start) + Count; }
  // Any two empty ranges are equal.
  bool IsEqual(const TRange& Other) const;
  // Copies Other; true when the value changed.
  bool Assign(const TRange& Other);
  // Narrows to the overlap and returns the new Count (0 or less when disjoint).
  int32_t Intersect(const TRange& Other);
  void AddPoint(int32_t I);
  // "Start:Last", or "Empty".
  String ToString() const;
};

// A method bound to its object: object and code, compared by both. Build one
// with MakeMethod<&TClass::Proc>(Obj).
template <class... Args>
struct TObjectMethod {
  using TCode = void (*)(void* Data, Args... A);
  void* Data = nullptr;
  TCode Code = nullptr;

  void operator()(Args... A) const { Code(Data, A...); }
  bool IsAssigned() const { return Code != nullptr; }
  explicit operator bool() const { return Code != nullptr; }
  bool operator==(const TObjectMethod&) const = default;
};

using TProcedure = TObjectMethod<>;
using TNotifyEvent = TObjectMethod<TRefObject*>;

namespace VcMethodDetail {
template <auto M>
struct TThunk;
template <class C, class... Args, void (C::*M)(Args...)>
struct TThunk<M> {
  using TClass = C;
  using TMethod = TObjectMethod<Args...>;
  static void Call(void* Data, Args... A) { (static_cast<C*>(Data)->*M)(A...); }
};
}  // namespace VcMethodDetail

template <auto M, class T>
auto MakeMethod(T* Obj) {
  using Th = VcMethodDetail::TThunk<M>;
  return typename Th::TMethod{static_cast<void*>(static_cast<typename Th::TClass*>(Obj)), &Th::Call};
}

// Same code and same object.
template <class... Args>
bool IsEqualObjectProc(const TObjectMethod<Args...>& A, const TObjectMethod<Args...>& B) {
  return A.Code == B.Code && A.Data == B.Data;
}

// ---- Text conversions ------------------------------------------------------

String IntToStr(int32_t Value);
String Int64ToStr(int64_t Value);
// Pads the decimal text (sign included) on the left up to Len units.
String IntToStrLen(int32_t Value, int32_t Len, char16_t FillChar);
// Upper-case hex of Value as unsigned 64 bits, at least Digits digits.
String IntToHex(int64_t Value, int32_t Digits);
// The one text of a double every writer uses (FloatToStr, byte strings, INI
// and JSON values): fixed notation with '.' whatever the locale, the shortest
// digits that read back to the same double, rounded to at most Decimals places
// (half away from zero on those digits; 0 and below mean whole numbers),
// trailing fraction zeros and a bare point removed, never "-0". With the 16
// decimals the system stores, every double up to 16 decimals reads back
// exactly. Non-finite values are "NAN", "INF" and "-INF".
std::string FloatToText(double Value, int32_t Decimals);
// FloatToText as a string.
String FloatToStr(double Value, int32_t Digits);
String Words2WideString(const uint16_t* Words, int32_t Start, int32_t Count);
// Field tokenizer: start with Pos = 0 and call until false; Pos counts from 1
// and is left on the delimiter that ended Part.
bool GetStrPart(const String& S, int32_t& Pos, String& Part, char16_t Delimiter);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
String GUID2Str(const TGUID& Guid);
// A new platform GUID; 16 pseudo-random bytes when the platform fails.
TGUID CreateGUID();
bool IsEqualGUIDs(const TGUID& A, const TGUID& B);

// The code page the platform gave 8-bit text before the process switched its
// default to UTF-8 (65001), derived from the environment's character set.
uint32_t GetSystemCodePage();
// The process default for 8-bit text; always UTF-8.
inline constexpr uint32_t DefaultSystemCodePage = 65001;

// ---- Comparisons and arithmetic -------------------------------------------

inline int32_t Min(int32_t A, int32_t B) { return A < B ? A : B; }
inline int32_t Max(int32_t A, int32_t B) { return A > B ? A : B; }
inline int64_t Min(int64_t A, int64_t B) { return A < B ? A : B; }
inline int64_t Max(int64_t A, int64_t B) { return A > B ? A : B; }
inline float Min(float A, float B) { return A < B ? A : B; }
inline float Max(float A, float B) { return A > B ? A : B; }
inline double Min(double A, double B) { return A < B ? A : B; }
inline double Max(double A, double B) { return A > B ? A : B; }
// MinValue wins when the bounds are crossed.
inline int32_t MinMax(int32_t Value, int32_t MinValue, int32_t MaxValue) {
  if (MinValue > Value) return MinValue;
  if (MaxValue < Value) return MaxValue;
  return Value;
}
inline double MinMax(double Value, double MinValue, double MaxValue) {
  if (MinValue > Value) return MinValue;
  if (MaxValue < Value) return MaxValue;
  return Value;
}
// A < B as unsigned 32-bit numbers.
inline bool Less(int32_t A, int32_t B) { return uint32_t(A) < uint32_t(B); }
// A * B in 64 bits divided by C, truncated toward zero; raises EDivByZero.
int32_t MulDiv(int32_t A, int32_t B, int32_t C);
// Smallest whole number not below Value.
int32_t Ceil(float Value);
inline bool CompareMemory(const void* A, const void* B, std::size_t Len) {
  return Len == 0 || std::memcmp(A, B, Len) == 0;
}

// ---- Rectangles, points, sizes ---------------------------------------------

namespace VcWrap {
inline int32_t Add(int32_t A, int32_t B) { return int32_t(uint32_t(A) + uint32_t(B)); }
inline int32_t Sub(int32_t A, int32_t B) { return int32_t(uint32_t(A) - uint32_t(B)); }
}  // namespace VcWrap

inline TRect Rect(int32_t L, int32_t T, int32_t R, int32_t B) { return {L, T, R, B}; }
inline TRect Rect(const TPoint& TopLeft, const TPoint& BottomRight) {
  return {TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y};
}
inline TRect Bounds(int32_t L, int32_t T, int32_t W, int32_t H) {
  return {L, T, VcWrap::Add(L, W), VcWrap::Add(T, H)};
}
inline TRect Bounds(const TPoint& Origin, const TSize& S) { return Bounds(Origin.X, Origin.Y, S.cx, S.cy); }
inline TPoint Point(int32_t X, int32_t Y) { return {X, Y}; }
inline TSmallPoint SmallPoint(int16_t X, int16_t Y) { return {X, Y}; }
inline TSize Size(int32_t Width, int32_t Height) { return {Width, Height}; }

inline bool PtInRect(const TRect& R, int32_t X, int32_t Y) {
  return R.Left <= X && X < R.Right && R.Top <= Y && Y < R.Bottom;
}
inline bool PtInRect(const TRect& R, const TPoint& P) { return PtInRect(R, P.X, P.Y); }
// Inner lies within Outer; edges may touch.
inline bool RectInRect(const TRect& Outer, const TRect& Inner) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}
inline bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
// R may be A or B. False with R = EmptyRect when they do not overlap.
bool IntersectRect(TRect& R, const TRect& A, const TRect& B);
bool IsIntersectRect(const TRect& A, const TRect& B);
// R may be A or B. False with R = EmptyRect when both are empty.
bool UnionRect(TRect& R, const TRect& A, const TRect& B);
// Whole without Hole, as up to four rectangles (the bands above and below
// Hole, then the pieces left and right of it; the others empty): Whole
// alone when they do not overlap.
void CutRect(const TRect& Whole, const TRect& Hole, TRect (&Pieces)[4]);
bool IsEqualRects(const TRect& A, const TRect& B);
inline bool OffsetRect(TRect& R, int32_t DX, int32_t DY) {
  R = {VcWrap::Add(R.Left, DX), VcWrap::Add(R.Top, DY), VcWrap::Add(R.Right, DX), VcWrap::Add(R.Bottom, DY)};
  return true;
}
inline bool OffsetPoint(TPoint& P, int32_t DX, int32_t DY) {
  P = {VcWrap::Add(P.X, DX), VcWrap::Add(P.Y, DY)};
  return true;
}
inline bool OffsetPoint(TPoint& P, const TPoint& D) { return OffsetPoint(P, D.X, D.Y); }
inline bool InflateRect(TRect& R, int32_t DX, int32_t DY) {
  R = {VcWrap::Sub(R.Left, DX), VcWrap::Sub(R.Top, DY), VcWrap::Add(R.Right, DX), VcWrap::Add(R.Bottom, DY)};
  return true;
}
inline TRect ExpandRect(TRect R, int32_t DX, int32_t DY) {
  InflateRect(R, DX, DY);
  return R;
}
inline TPoint CenterPoint(const TRect& R) {
  return {VcWrap::Add(R.Left, VcWrap::Sub(R.Right, R.Left) / 2), VcWrap::Add(R.Top, VcWrap::Sub(R.Bottom, R.Top) / 2)};
}
inline int32_t RectWidth(const TRect& R) { return VcWrap::Sub(R.Right, R.Left); }
inline int32_t RectHeight(const TRect& R) { return VcWrap::Sub(R.Bottom, R.Top); }
inline int32_t RectW(const TRect& R) { return RectWidth(R); }
inline int32_t RectH(const TRect& R) { return RectHeight(R); }
inline TSize RectSize(const TRect& R) { return {RectWidth(R), RectHeight(R)}; }
inline TRect SizeToRect(const TSize& S) { return {0, 0, S.cx, S.cy}; }
inline TSize MinSize(const TSize& A, const TSize& B) { return {Min(A.cx, B.cx), Min(A.cy, B.cy)}; }
inline TSize MaxSize(const TSize& A, const TSize& B) { return {Max(A.cx, B.cx), Max(A.cy, B.cy)}; }
inline bool IsEqualPoints(const TPoint& A, const TPoint& B) { return A == B; }
inline bool IsEqualSmallPoints(const TSmallPoint& A, const TSmallPoint& B) { return A == B; }
inline bool IsEqualSizes(const TSize& A, const TSize& B) { return A == B; }
inline bool IsNullPoint(const TPoint& P) { return P.X == 0 && P.Y == 0; }
inline bool IsNullSmallPoint(const TSmallPoint& P) { return P.X == 0 && P.Y == 0; }
inline bool IsNullSize(const TSize& S) { return S.cx == 0 && S.cy == 0; }

// ---- Byte conversions -------------------------------------------------------
// At a byte offset; no bounds check: callers guarantee the bytes exist.

uint32_t BytesToCardinal(const uint8_t* Bytes, std::size_t Offset = 0);
uint32_t BytesToCardinalBE(const uint8_t* Bytes, std::size_t Offset = 0);
int64_t BytesToInt64(const uint8_t* Bytes, std::size_t Offset = 0);
int64_t BytesToInt64BE(const uint8_t* Bytes, std::size_t Offset = 0);
float BytesToSingle(const uint8_t* Bytes, std::size_t Offset = 0);
double BytesToDouble(const uint8_t* Bytes, std::size_t Offset = 0);
void CardinalToBytes(uint32_t Value, uint8_t* Bytes, std::size_t Offset = 0);
void Int64ToBytes(int64_t Value, uint8_t* Bytes, std::size_t Offset = 0);
void SingleToBytes(float Value, uint8_t* Bytes, std::size_t Offset = 0);
void DoubleToBytes(double Value, uint8_t* Bytes, std::size_t Offset = 0);

inline uint32_t BytesToCardinal(const TByteArray& B, std::size_t Offset) { return BytesToCardinal(B.data(), Offset); }
inline uint32_t BytesToCardinalBE(const TByteArray& B, std::size_t Offset) {
  return BytesToCardinalBE(B.data(), Offset);
}
inline int64_t BytesToInt64(const TByteArray& B, std::size_t Offset) { return BytesToInt64(B.data(), Offset); }
inline int64_t BytesToInt64BE(const TByteArray& B, std::size_t Offset) { return BytesToInt64BE(B.data(), Offset); }
inline float BytesToSingle(const TByteArray& B, std::size_t Offset) { return BytesToSingle(B.data(), Offset); }
inline double BytesToDouble(const TByteArray& B, std::size_t Offset) { return BytesToDouble(B.data(), Offset); }
inline void CardinalToBytes(uint32_t V, TByteArray& B, std::size_t Offset) { CardinalToBytes(V, B.data(), Offset); }
inline void Int64ToBytes(int64_t V, TByteArray& B, std::size_t Offset) { Int64ToBytes(V, B.data(), Offset); }
inline void SingleToBytes(float V, TByteArray& B, std::size_t Offset) { SingleToBytes(V, B.data(), Offset); }
inline void DoubleToBytes(double V, TByteArray& B, std::size_t Offset) { DoubleToBytes(V, B.data(), Offset); }

// ---- Growth rule of growable arrays ----------------------------------------

// False when NeedCount < Capacity. Otherwise an unset capacity starts at 8, 4
// or 2 by item size (up to 8, up to 16, larger), then doubles at least once
// until NeedCount < Capacity (capped at the largest 32-bit count); true.
bool NeedGrow(int32_t NeedCount, int32_t& Capacity, int32_t ItemSize);
bool NeedGrowInt(int32_t NeedCount, int32_t& Capacity);
inline bool NeedGrowPtr(int32_t NeedCount, int32_t& Capacity) { return NeedGrow(NeedCount, Capacity, 8); }

// Diagnostic aid, never called by the system: holds blocks allocated at or
// below 4 GiB (halving BlockSize whenever one lands above) and returns how
// many it holds. They are released at process exit.
int32_t FillLowMem(int32_t BlockSize);
