/*
 * Pins down the basic helpers: numbers and GUIDs as text, field splitting, integer arithmetic,
 * rectangles, ranges, array growth, byte order, character sets and bound methods. The tests are
 * independent of each other, and many run a small table of inputs through one function. Their
 * weight lies on the edges: ties in rounding, empty or inverted rectangles, crossed bounds, values
 * at the limits of their type, and results written over an argument. Text results are converted to
 * narrow strings first, so they can be compared with plain literals.
 */
#include "base/BasicTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/UTF8.h"

namespace {

std::string U8(const String& S) { return StringToSysPath(S); }

std::string RectText(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

// ---- Number to text ---------------------------------------------------------

TEST(IntToTextTest, DecimalHexAndPadding) {
  EXPECT_EQ(U8(IntToStr(0)), "0");
  // The smallest value has no positive counterpart in its type, so a conversion that merely
  // negates it would overflow.
  EXPECT_EQ(U8(IntToStr(std::numeric_limits<int32_t>::min())), "-2147483648");
  EXPECT_EQ(U8(Int64ToStr(std::numeric_limits<int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(U8(Int64ToStr(3000000000LL)), "3000000000");

  EXPECT_EQ(U8(IntToHex(0, 0)), "0");
  EXPECT_EQ(U8(IntToHex(255, 4)), "00FF");
  // The number is widened to 64 bits with its sign, which gives 16 digits. The digit count is a
  // minimum and cuts nothing off.
  EXPECT_EQ(U8(IntToHex(-1, 2)), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(U8(IntToHex(0xABCDEF, 2)), "ABCDEF");
  EXPECT_EQ(U8(IntToHex(0x1F, 8)), "0000001F");

  EXPECT_EQ(U8(IntToStrLen(7, 3, u'0')), "007");
  // Here too the length is a minimum: a longer number stays whole.
  EXPECT_EQ(U8(IntToStrLen(12345, 3, u'0')), "12345");
  EXPECT_EQ(U8(IntToStrLen(-5, 4, u'0')), "00-5");  // the sign is part of the padded text
  EXPECT_EQ(U8(IntToStrLen(5, 3, u' ')), "  5");
}

// Digits is the largest number of decimals, not a fixed one, because trailing zeros are trimmed.
struct TFloatCase {
  double Value;
  int Digits;
  const char* Text;
};

class FloatToStrTest : public testing::TestWithParam<TFloatCase> {};

TEST_P(FloatToStrTest, FixedTextTrimmed) {
  const TFloatCase& C = GetParam();
  EXPECT_EQ(U8(FloatToStr(C.Value, C.Digits)), C.Text) << C.Value << " with " << C.Digits;
}

// Rounding follows the number as it is written in decimal, not its exact binary value. A negative
// value that rounds to zero loses its sign, so -0.001 with 2 digits gives "0", and a negative
// digit count acts as 0, so 1.5 with -1 gives "2".
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatToStrTest,
    testing::Values(TFloatCase{2.5, 2, "2.5"}, TFloatCase{3, 2, "3"}, TFloatCase{0, 3, "0"},
                    TFloatCase{2.5, 0, "3"},         // half away from zero
                    TFloatCase{-2.5, 0, "-3"},       //
                    TFloatCase{0.125, 2, "0.13"},    // exact tie in binary
                    TFloatCase{2.675, 2, "2.68"},    // the tie as written, though below it in binary
                    TFloatCase{9.996, 2, "10"},      // carry into a new digit
                    TFloatCase{99.5, 0, "100"},      //
                    TFloatCase{0.5, 0, "1"}, TFloatCase{0.04, 0, "0"}, TFloatCase{-0.001, 2, "0"},
                    TFloatCase{-1.25, 1, "-1.3"}, TFloatCase{1234.5678, 2, "1234.57"},
                    TFloatCase{100, 2, "100"},       // zeros before the point stay
                    TFloatCase{0.1, 16, "0.1"},      // stored values read back unchanged
                    TFloatCase{123456.789, 16, "123456.789"}, TFloatCase{1.0 / 3, 16, "0.3333333333333333"},
                    TFloatCase{1e20, 2, "100000000000000000000"}, TFloatCase{1e-7, 6, "0"},
                    TFloatCase{1.5, 3, "1.5"}, TFloatCase{1.5, -1, "2"}));

TEST(FloatToStrSpecialTest, NonFiniteValues) {
  EXPECT_EQ(U8(FloatToStr(std::numeric_limits<double>::quiet_NaN(), 2)), "NAN");
  EXPECT_EQ(U8(FloatToStr(std::numeric_limits<double>::infinity(), 2)), "INF");
  EXPECT_EQ(U8(FloatToStr(-std::numeric_limits<double>::infinity(), 2)), "-INF");
}

// A delimiter at either end yields an empty field, so "," has two fields, but an empty text has
// none.
TEST(GetStrPartTest, YieldsEveryField) {
  struct TCase {
    String Text;
    std::vector<std::string> Fields;
  };
  const TCase Cases[] = {
      {u"a,,b", {"a", "", "b"}}, {u"a,", {"a", ""}}, {u",a", {"", "a"}}, {u"abc", {"abc"}},
      {u"", {}},                 {u",", {"", ""}},
  };
  for (const TCase& C : Cases) {
    std::vector<std::string> Got;
    int32_t Pos = 0;
    String Part;
    while (GetStrPart(C.Text, Pos, Part, u',')) {
      Got.push_back(U8(Part));
      // Ends the loop if GetStrPart stops advancing; the longest case has 3 fields.
      ASSERT_LT(Got.size(), 10u) << "no progress on " << U8(C.Text);
    }
    EXPECT_EQ(Got, C.Fields) << U8(C.Text);
  }
}

TEST(GetStrPartTest, PosIsLeftOnTheDelimiter) {
  // A start below zero is treated as the beginning of the text.
  int32_t Pos = -3;
  String Part;
  ASSERT_TRUE(GetStrPart(u"ab;cd", Pos, Part, u';'));
  EXPECT_EQ(U8(Part), "ab");
  // Pos counts from 1: the semicolon is the third character, and the next call starts just behind
  // it.
  EXPECT_EQ(Pos, 3);
  ASSERT_TRUE(GetStrPart(u"ab;cd", Pos, Part, u';'));
  EXPECT_EQ(U8(Part), "cd");
  // The last field has no delimiter, so Pos ends one past the 5 characters, which makes the next
  // call return false.
  EXPECT_EQ(Pos, 6);
  EXPECT_FALSE(GetStrPart(u"ab;cd", Pos, Part, u';'));
}

TEST(Words2WideStringTest, CopiesTheSlice) {
  // The emoji takes two UTF-16 units. Start and length count units, so 1 and 3 cover the letter
  // and both halves.
  const uint16_t W[] = {u'x', u'a', 0xD83D, 0xDE00, u'y'};
  EXPECT_EQ(Words2WideString(W, 1, 3), (String{u'a', char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(Words2WideString(W, 1, 0), String());
}

// ---- GUIDs --------------------------------------------------------------------

TEST(GUIDTest, TextForm) {
  EXPECT_EQ(U8(GUID2Str(TGUID{})), "{00000000-0000-0000-0000-000000000000}");
  TGUID G;
  G.D1 = 0x6B29FC40;
  G.D2 = 0xCA47;
  G.D3 = 0x1067;
  // The last eight bytes appear in memory order, two in the fourth group and six in the fifth,
  // whereas the first three fields are printed as numbers.
  const uint8_t D4[8] = {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
  std::memcpy(G.D4, D4, 8);
  EXPECT_EQ(U8(GUID2Str(G)), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
}

TEST(GUIDTest, CreatedGuidsDiffer) {
  const TGUID A = CreateGUID(), B = CreateGUID();
  EXPECT_FALSE(IsEqualGUIDs(A, B));
  EXPECT_TRUE(IsEqualGUIDs(A, A));
  EXPECT_FALSE(IsEqualGUIDs(A, TGUID{}));
}

// ---- Arithmetic ---------------------------------------------------------------

TEST(ArithmeticTest, MinMaxLessMulDivCeil) {
  EXPECT_EQ(MinMax(5, 10, 3), 10);  // crossed bounds: the minimum wins
  EXPECT_EQ(MinMax(5, 0, 3), 3);
  EXPECT_EQ(MinMax(2, 0, 3), 2);
  EXPECT_TRUE(Less(1, -1));  // -1 is the largest unsigned value
  EXPECT_FALSE(Less(-1, 1));

  // The product is 10,000,000,000, and dividing it by 200000 gives 50000, so the intermediate
  // needs 64 bits.
  EXPECT_EQ(MulDiv(100000, 100000, 200000), 50000);  // product beyond 32 bits
  EXPECT_EQ(MulDiv(7, 1, 2), 3);                     // truncation, no rounding
  // Truncation goes toward zero: -3.5 becomes -3, not -4.
  EXPECT_EQ(MulDiv(-7, 1, 2), -3);
  EXPECT_THROW(MulDiv(1, 2, 0), EDivByZero);

  const std::pair<float, int32_t> CeilCases[] = {{1.0f, 1}, {1.2f, 2}, {-1.5f, -1}, {0.0f, 0}, {-0.2f, 0}};
  for (const auto& [V, Want] : CeilCases) EXPECT_EQ(Ceil(V), Want) << V;

  const uint8_t A[] = {1, 2, 3}, B[] = {1, 2, 4};
  // True means equal, the opposite sense of memcmp; the arrays differ in the third byte alone.
  EXPECT_TRUE(CompareMemory(A, B, 2));
  EXPECT_FALSE(CompareMemory(A, B, 3));
}

// ---- Rectangles -------------------------------------------------------------------

TEST(RectTest, PointsAndContainment) {
  // Bounds takes a position and a size, while Rect takes edges: 10 + 5 gives 15 and 20 + 5 gives
  // 25.
  const TRect R = Bounds(10, 20, 5, 5);
  EXPECT_EQ(RectText(R), "10,20,15,25");
  EXPECT_TRUE(PtInRect(R, 10, 20));
  EXPECT_FALSE(PtInRect(R, 15, 20));  // right edge excluded
  EXPECT_FALSE(PtInRect(R, Point(10, 25)));
  EXPECT_TRUE(RectInRect(R, R));
  EXPECT_FALSE(RectInRect(R, Rect(9, 20, 15, 25)));
  // Half the width is added to the left edge, -3 + 1 = -2; halving the sum of the edges with
  // truncation would give -1.
  EXPECT_EQ(CenterPoint(Rect(-3, 0, 0, 3)), Point(-2, 1));  // (0 - -3) div 2 = 1
  EXPECT_EQ(RectSize(R), Size(5, 5));
  EXPECT_EQ(SizeToRect(Size(3, 4)), Rect(0, 0, 3, 4));
  // The amounts apply to both sides: left and right move out by 1, top and bottom by 2.
  EXPECT_EQ(ExpandRect(R, 1, 2), Rect(9, 18, 16, 27));
  // Width and height are compared separately, so the result can differ from both arguments.
  EXPECT_EQ(MinSize(Size(1, 9), Size(5, 2)), Size(1, 2));
  EXPECT_EQ(MaxSize(Size(1, 9), Size(5, 2)), Size(5, 9));
}

// Every pixel of Whole lies in exactly one piece unless it lies in Hole.
TEST(RectTest, CutRectLeavesEachPixelOutsideTheHoleInOnePiece) {
  const TRect Whole = Rect(0, 0, 12, 9);
  // The holes lie inside, over two opposite corners, fully outside, around the whole, across it as
  // a band, and one is empty.
  for (const TRect& Hole : {Rect(3, 2, 7, 5), Rect(-4, -4, 5, 3), Rect(8, 4, 30, 30), Rect(20, 20, 30, 30),
                            Rect(-1, -1, 13, 10), Rect(0, 3, 12, 4), EmptyRect}) {
    // All four pieces are examined below, so CutRect must also fill the ones it does not need,
    // with rectangles that hold no pixel.
    TRect Pieces[4];
    CutRect(Whole, Hole, Pieces);
    // The scan goes past Whole on all sides, so a piece that sticks out is caught too.
    for (int32_t Y = -1; Y <= 10; ++Y)
      for (int32_t X = -1; X <= 13; ++X) {
        int Count = 0;
        for (const TRect& P : Pieces) Count += PtInRect(P, {X, Y}) ? 1 : 0;
        const bool Wanted = PtInRect(Whole, {X, Y}) && !PtInRect(Hole, {X, Y});
        ASSERT_EQ(Count, Wanted ? 1 : 0) << X << "," << Y << " hole " << Hole.Left << "," << Hole.Top;
      }
  }
}

TEST(RectTest, IntersectAndUnion) {
  TRect R;
  EXPECT_FALSE(IntersectRect(R, Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));  // touching only
  // Without an overlap the result is set to EmptyRect rather than left as it was.
  EXPECT_EQ(R, EmptyRect);
  EXPECT_FALSE(IsIntersectRect(Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));
  EXPECT_TRUE(IntersectRect(R, Rect(0, 0, 10, 10), Rect(5, -5, 20, 6)));
  // The larger left and top, 5 and 0, meet the smaller right and bottom, 10 and 6.
  EXPECT_EQ(R, Rect(5, 0, 10, 6));

  EXPECT_TRUE(UnionRect(R, EmptyRect, Rect(1, 1, 2, 2)));
  EXPECT_EQ(R, Rect(1, 1, 2, 2));
  EXPECT_TRUE(UnionRect(R, Rect(1, 1, 2, 2), Rect(5, 5, 5, 9)));  // the second is empty
  EXPECT_EQ(R, Rect(1, 1, 2, 2));
  // An inverted rectangle counts as empty, so two empty inputs give false and EmptyRect.
  EXPECT_FALSE(UnionRect(R, EmptyRect, Rect(3, 3, 1, 1)));
  EXPECT_EQ(R, EmptyRect);
  EXPECT_TRUE(UnionRect(R, Rect(0, 0, 1, 1), Rect(5, -2, 6, 0)));
  // The union is the box around both, including the gap between them.
  EXPECT_EQ(R, Rect(0, -2, 6, 1));

  // The result may be one of the arguments.
  R = Rect(0, 0, 10, 10);
  // R is input and output at once, so its edges must be read before they are overwritten.
  EXPECT_TRUE(IntersectRect(R, R, Rect(2, 2, 20, 20)));
  EXPECT_EQ(R, Rect(2, 2, 10, 10));
  EXPECT_TRUE(UnionRect(R, Rect(-1, -1, 0, 0), R));
  EXPECT_EQ(R, Rect(-1, -1, 10, 10));
}

TEST(RectTest, EmptinessAndEquality) {
  EXPECT_TRUE(IsRectEmpty(EmptyRect));
  EXPECT_TRUE(IsRectEmpty(Rect(0, 0, 0, 5)));
  EXPECT_FALSE(IsRectEmpty(Rect(0, 0, 1, 1)));
  EXPECT_TRUE(IsEqualRects(Rect(0, 0, 0, 5), Rect(3, 3, 1, 1)));  // both empty
  EXPECT_FALSE(IsEqualRects(Rect(0, 0, 1, 5), Rect(0, 0, 1, 4)));
  EXPECT_TRUE(IsNullPoint(NullPoint));
  // Both components must be zero for a null size; one is not enough.
  EXPECT_FALSE(IsNullSize(Size(0, 1)));
  EXPECT_TRUE(IsEqualSmallPoints(SmallPoint(-1, 2), SmallPoint(-1, 2)));
  // Measuring and moving the inverted empty rectangle wraps instead of faulting.
  EXPECT_EQ(RectWidth(EmptyRect), 1);
  TRect E = EmptyRect;
  EXPECT_TRUE(OffsetRect(E, 1, 1));
  EXPECT_TRUE(InflateRect(E, -1, -1));
}

// ---- TRange -----------------------------------------------------------------------

TEST(RangeTest, Operations) {
  TRange R;
  R.Init(5, 0);
  // An empty range has no position worth keeping: its start of 5 is dropped and the range becomes
  // just 9.
  R.AddPoint(9);
  EXPECT_EQ(R.Start, 9);
  EXPECT_EQ(R.Count, 1);
  R.Init(5, 3);
  // The range 5 to 7 stretches down to 2 and then covers 2 to 7, which is 6 values.
  R.AddPoint(2);
  EXPECT_EQ(R.Start, 2);
  EXPECT_EQ(R.Count, 6);
  R.AddPoint(10);
  EXPECT_EQ(R.Last(), 10);
  EXPECT_EQ(U8(R.ToString()), "2:10");
  EXPECT_TRUE(R.IsInRange(10));
  EXPECT_FALSE(R.IsInRange(11));

  // SetRange takes both ends inclusive, so 3 to 7 holds 5 values.
  R.SetRange(3, 7);
  EXPECT_EQ(R.Count, 5);
  TRange O;
  O.Init(6, 10);
  // Intersect narrows R itself and returns the new count: 3 to 7 with 6 to 15 leaves 6 and 7.
  EXPECT_EQ(R.Intersect(O), 2);
  EXPECT_EQ(R.Start, 6);
  O.Init(100, 1);
  EXPECT_LE(R.Intersect(O), 0);
  EXPECT_TRUE(R.IsEmpty());
  EXPECT_EQ(U8(R.ToString()), "Empty");

  TRange A, B;
  A.Init(1, 0);
  B.Init(7, -2);
  EXPECT_TRUE(A.IsEqual(B));  // any two empty ranges
  B.Init(7, 2);
  EXPECT_FALSE(A.IsEqual(B));
  // Assign reports whether anything changed, so repeating it with the same range returns false.
  EXPECT_TRUE(A.Assign(B));
  EXPECT_FALSE(A.Assign(B));
  A.Clear();
  EXPECT_EQ(A.Start, 0);
  EXPECT_EQ(A.Count, 0);
}

// ---- Growth rule ----------------------------------------------------------------

TEST(NeedGrowTest, CapacitySteps) {
  // Need is the index about to be used, so an array of 16 grows at 16 but not at 5. Capacity
  // doubles until it exceeds Need: for 100 it goes 16, 32, 64, 128. Near the top of the type,
  // doubling would overflow, so it stops at the largest int32_t.
  struct TCase {
    int32_t Need, Capacity, ItemSize;
    bool Grows;
    int32_t After;
  };
  const TCase Cases[] = {
      {0, 0, 8, true, 16},   // pointer arrays start at 16 places
      {0, 0, 12, true, 8},   // 4 doubled
      {0, 0, 32, true, 4},   // 2 doubled
      {5, 16, 8, false, 16},
      {16, 16, 8, true, 32},
      {100, 16, 8, true, 128},
      {0, -3, 1, true, 16},
      {std::numeric_limits<int32_t>::max() - 1, 16, 8, true, std::numeric_limits<int32_t>::max()},
  };
  for (const TCase& C : Cases) {
    int32_t Cap = C.Capacity;
    EXPECT_EQ(NeedGrow(C.Need, Cap, C.ItemSize), C.Grows) << C.Need << "/" << C.Capacity;
    EXPECT_EQ(Cap, C.After) << C.Need << "/" << C.Capacity;
  }
  int32_t Cap = 0;
  EXPECT_TRUE(NeedGrowInt(0, Cap));
  EXPECT_EQ(Cap, 16);
  Cap = 0;
  EXPECT_TRUE(NeedGrowPtr(20, Cap));
  EXPECT_EQ(Cap, 32);
}

// ---- Byte conversions ---------------------------------------------------------------

TEST(ByteConversionTest, OrdersAndRoundTrips) {
  // The first byte lies before the offset and must not show up in any result. In little-endian
  // order the final 0x88 becomes the top byte, so a negative 64-bit value is covered as well.
  const TByteArray B = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(BytesToCardinal(B, 1), 0x04030201u);
  EXPECT_EQ(BytesToCardinalBE(B, 1), 0x01020304u);
  EXPECT_EQ(BytesToInt64(B, 1), int64_t(0x8807060504030201ULL));
  EXPECT_EQ(BytesToInt64BE(B, 1), int64_t(0x0102030405060788ULL));

  // Eleven bytes just fit 8 bytes at offset 3. The offsets are odd on purpose for the value sizes,
  // as nothing guarantees alignment in a byte array.
  TByteArray W(11, 0);
  Int64ToBytes(-2, W, 3);
  EXPECT_EQ(W[3], 0xFE);
  EXPECT_EQ(W[10], 0xFF);
  EXPECT_EQ(BytesToInt64(W, 3), -2);
  CardinalToBytes(0xDEADBEEF, W, 1);
  EXPECT_EQ(W[1], 0xEF);
  EXPECT_EQ(W[4], 0xDE);
  SingleToBytes(1.0f, W, 2);
  EXPECT_EQ(BytesToCardinal(W, 2), 0x3F800000u);
  EXPECT_EQ(BytesToSingle(W, 2), 1.0f);
  DoubleToBytes(-0.1, W, 3);
  EXPECT_EQ(BytesToDouble(W, 3), -0.1);
  // Compares the bit pattern too, since a round trip alone would also pass if both directions
  // shared a wrong byte order.
  EXPECT_EQ(uint64_t(BytesToInt64(W, 3)), 0xBFB999999999999AULL);
}

// ---- Character sets and methods -----------------------------------------------------

TEST(CharSetTest, Membership) {
  const TCharSet Digits = TCharSet::Range('0', '9');
  // On character sets + is union, - is difference and * is intersection.
  const TCharSet Hex = Digits + TCharSet("abcdefABCDEF");
  EXPECT_TRUE(Hex.Contains(u'f'));
  EXPECT_FALSE(Hex.Contains(u'g'));
  EXPECT_TRUE((Hex - Digits).Contains(u'A'));
  EXPECT_FALSE((Hex - Digits).Contains(u'5'));
  EXPECT_EQ(Hex * Digits, Digits);
  TCharSet High;
  High.Include(0xFF);
  EXPECT_TRUE(High.Contains(0xFF));
  // The low byte of 0x1FF is 0xFF, so cutting the unit down to a byte would report a false match.
  EXPECT_FALSE(High.Contains(0x1FF));  // a UTF-16 unit above 255 is never a member
  EXPECT_FALSE(TCharSet::Range(0, 255).Contains(0x100));
}

// Tick adds 1 and Tock adds 10, so a total of 11 shows that each ran once.
struct TCounterObj {
  int Calls = 0;
  int Last = 0;
  void Tick() { ++Calls; }
  void Tock() { Calls += 10; }
  void Take(TRefObject*) { Last = 7; }
};

TEST(ObjectMethodTest, BindsObjectAndCode) {
  TCounterObj A, B;
  const TProcedure P1 = MakeMethod<&TCounterObj::Tick>(&A);
  const TProcedure P2 = MakeMethod<&TCounterObj::Tick>(&A);
  const TProcedure OtherObject = MakeMethod<&TCounterObj::Tick>(&B);
  const TProcedure OtherCode = MakeMethod<&TCounterObj::Tock>(&A);
  // Equality needs the same object and the same code; two separately made values with both in
  // common are equal.
  EXPECT_TRUE(IsEqualObjectProc(P1, P2));
  EXPECT_FALSE(IsEqualObjectProc(P1, OtherObject));
  EXPECT_FALSE(IsEqualObjectProc(P1, OtherCode));
  P1();
  OtherCode();
  EXPECT_EQ(A.Calls, 11);
  EXPECT_EQ(B.Calls, 0);
  const TNotifyEvent N = MakeMethod<&TCounterObj::Take>(&B);
  N(nullptr);
  EXPECT_EQ(B.Last, 7);
  EXPECT_FALSE(TProcedure{}.IsAssigned());
}

TEST(CodePageTest, SystemCodePageIsKnown) {
  // The test environment runs with a C or UTF-8 character set.
  const uint32_t CP = GetSystemCodePage();
  // 65001 is the code page number of UTF-8 and 20127 that of US-ASCII, which matches the C
  // character set.
  EXPECT_TRUE(CP == 65001 || CP == 20127) << CP;
  EXPECT_EQ(DefaultSystemCodePage, 65001u);
}

}  // namespace
