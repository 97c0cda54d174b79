/*
 * Checks the conversions between floating-point, integer and 16-bit rectangles, points and
 * colours, and those for character codes, style bits and UTF-8 text. Each case feeds literal
 * values straight to the functions and compares exact results, so no window or application is
 * opened and the cases share no state.
 */
#include "platform/sdl/SDLConversions.h"

#include <gtest/gtest.h>

#include "graphics/core/ColorTypes.h"

namespace {

bool SameEdges(const TRect& A, const TRect& B) { return A == B; }

TEST(SDLConversions, RectanglesRoundAsSpecified) {
  // The origin is cut toward zero, the far edges go to the nearest integer.
  EXPECT_TRUE(SameEdges(NSRectToRect({10.7, 20.7, 5.6, 5.6}), Rect(10, 20, 16, 26)));
  // Far edges are rounded from origin plus size, not from the cut origin: -1.5 + 3.0 = 1.5 gives
  // 2, and -0.5 + 1.0 = 0.5 gives 0.
  EXPECT_TRUE(SameEdges(NSRectToRect({-1.5, -0.5, 3.0, 1.0}), Rect(-1, 0, 2, 0)));
  // Halves go to the even neighbour.
  EXPECT_TRUE(SameEdges(NSRectToRect({0, 0, 2.5, 3.5}), Rect(0, 0, 2, 4)));
  TRect T;
  // Unlike NSRectToRect, the origin is rounded too: 1.5 becomes 2, where cutting would give 1.
  CGRectToRect({0.5, 1.5, 2.0, 2.0}, T);
  EXPECT_TRUE(SameEdges(T, Rect(0, 2, 2, 4)));
  const TNSRect N = RectToNSRect(Rect(3, 4, 10, 20));
  EXPECT_EQ(N.X, 3);
  EXPECT_EQ(N.Y, 4);
  EXPECT_EQ(N.Width, 7);
  EXPECT_EQ(N.Height, 16);
  const TPoint P = CGPointToPoint({1.5, 2.5}, 1.0f, 0.0f);
  EXPECT_EQ(P.X, 2);
  EXPECT_EQ(P.Y, 2);
  TRect M = Rect(1, 2, 3, 4);
  MoveRect(M, 10, -2);
  EXPECT_TRUE(SameEdges(M, Rect(11, 0, 13, 2)));
  EXPECT_FALSE(SameEdges(M, Rect(11, 0, 13, 3)));
}

TEST(SDLConversions, FourCharCodesAndSixteenBitRecords) {
  EXPECT_EQ(FourCharToStr(int32_t(0x54455854)), "TEXT");  // most significant byte first
  EXPECT_EQ(FourCharToStr(0x01020304), "____");
  // Bytes 0x00 and 0x1F are control characters, so each becomes an underscore and the length stays
  // four.
  EXPECT_EQ(FourCharToStr(int32_t(0x41001F42)), "A__B");
  const TMacRect R = GetMacRect(10, 20, 30, 40);
  EXPECT_TRUE(SameEdges(MacRectToRect(R), Rect(10, 20, 40, 60)));
  const TMacRect Cut = RectToMacRect(Rect(70000, 1, 2, 3));
  // The low 16 bits are kept without clamping: 70000 becomes 4464.
  EXPECT_EQ(Cut.Left, int16_t(70000 & 0xFFFF));
  // The vertical coordinate comes first in the 16-bit point.
  const TPoint P = MacToPoint({7, 9});
  EXPECT_EQ(P.X, 9);
  EXPECT_EQ(P.Y, 7);
  TRGBColor16 C;
  ColorToMacColor(TFColor{0, 128, 255}, C);
  EXPECT_EQ(C.Red, 65535);
  // Multiplying by 257 repeats the byte in both halves, so 255 reaches exactly 65535.
  EXPECT_EQ(C.Green, 128 * 257);
  EXPECT_EQ(C.Blue, 0);
}

TEST(SDLConversions, StyleBitsBecomeFontStyles) {
  EXPECT_EQ(QDToQzFontStyle(0), 0);
  EXPECT_EQ(QDToQzFontStyle(1), FontStyleBit(fs_Bold));
  EXPECT_EQ(QDToQzFontStyle(2), FontStyleBit(fs_Italic));
  EXPECT_EQ(QDToQzFontStyle(4), FontStyleBit(fs_Underline));
  // Higher bits (outline, shadow, ...) have no font style; strike-out never comes from here.
  EXPECT_EQ(QDToQzFontStyle(int8_t(0xFF)), FontStyleBit(fs_Bold) | FontStyleBit(fs_Italic) | FontStyleBit(fs_Underline));
  EXPECT_EQ(QDToQzFontStyle(8), 0);
}

TEST(SDLConversions, TextKeepsCharactersBeyondThePlane) {
  EXPECT_EQ(SDLStringToStr(nullptr), u"");
  const String S = SDLStringToStr("a\xF0\x9F\x98\x80z");  // U+1F600 between two letters
  // Four UTF-16 units: two letters around a surrogate pair.
  ASSERT_EQ(S.size(), 4u);
  EXPECT_EQ(S[1], 0xD83D);
  EXPECT_EQ(S[2], 0xDE00);
  EXPECT_EQ(StrToSDLString(S), "a\xF0\x9F\x98\x80z");
  EXPECT_EQ(SDLStringToStr("\xC3\xA9t\xC3\xA9"), u"\u00e9t\u00e9");
}

}  // namespace
