// The text element base (substring widths, line breaks, caret search,
// invalidation), the image text element over installed font utilities, the
// text shadow and the font list holder.
#include <gtest/gtest.h>

#include <cmath>

#include "base/StringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/text/FontUtils.h"
#include "graphics/text/ImageTextElement.h"

namespace {

// Every character is 10 pixels wide; metrics fixed; renders counted.
class TFixedFontUtils : public TFontUtils {
public:
  // Counts RenderText calls, which is how the tests tell a cached image from a newly rendered one.
  int Renders = 0;
  TFontSize GetFontSize(const TFontParams&) override { return {14, 2, 16, 0, 0, 0}; }
  void GetUnderlineInfo(const TFontParams&, int32_t& Position, int32_t& Thickness) override {
    Position = -3;
    Thickness = 2;
  }
  // L and R are the side bearings. They reach GetTextSize of the element, where 40 pixels of
  // advance leave 40 - 1 - 2 = 37 for the glyphs.
  int32_t GetTextWidthEx(const TFontParams&, const String& Text, int32_t Start, int32_t Count, int32_t& L,
                         int32_t& R) override {
    L = 1;
    R = 2;
    return 10 * int32_t(TextSubstring(Text, Start, Count).size());
  }
  TImage* RenderText(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count,
                     TPoint& Offset) override {
    ++Renders;
    Offset = {0, 0};
    // Empty text would give a width of 0, so the bitmap is kept at least one pixel wide.
    const int32_t W = std::max<int32_t>(1, 10 * int32_t(TextSubstring(Text, Start, Count).size()));
    auto* B = new TDirectBitmap(W, 16, PF_BGRA8);
    B->FillRect(Rect(0, 0, W, 16), FColorToFColorA(Font.Colors.Color, 255));
    return ALLOCIMAGEFROMBITMAP(B, true, u"");
  }
};

// One instance serves the whole process, so its render counter carries over from test to test
// until it is reset.
TFixedFontUtils* FixedFontUtils() {
  static TFixedFontUtils* U = static_cast<TFixedFontUtils*>(KeepForProcessLife(new TFixedFontUtils()));
  return U;
}

// Installs the fixed metrics for each test and removes them afterwards, because the installed font
// utilities are global and other tests expect none.
class TextElementFixture : public testing::Test {
protected:
  void SetUp() override {
    InstallFontUtils(FixedFontUtils());
    FixedFontUtils()->Renders = 0;
  }
  void TearDown() override { InstallFontUtils(nullptr); }
  static TFontParams TestFont() { return FontParams(u"Test", 10, 0, FontColors(CL_BLACK, CL_WHITE, true)); }
  TRef<TImageTextElement> Make(const String& S) {
    // The cast relies on AllocImageTextElement creating a TImageTextElement. Start is 1-based, and
    // the count covers the whole string.
    return TRef<TImageTextElement>::Adopt(
        static_cast<TImageTextElement*>(AllocImageTextElement(S, 1, int32_t(S.size()), TestFont(), rdoNone)));
  }
};

// An element measuring widths by a table, counting measurements.
class TCountingElement : public TTextElement {
public:
  explicit TCountingElement(int32_t Len) : TTextElement(TFontParams{}, rdoNone) { Length = Len; }
  int Measured = 0;
  TFontSize GetFontSize() override { return {10, 3, 13, 0, 0, 0}; }
  // The edges before and after a character: {0, 10} for index 1. Neighbours share an edge, which
  // creates the ties the caret search has to settle.
  TCaretPos GetCaretPos(int32_t Index) override { return {Index * 10 - 10, Index * 10}; }
  bool GetLigature(int32_t) override { return false; }
  int32_t GetUnderlineWidth() override { return 2; }
  int32_t GetUnderlinePos() override { return -4; }
  // The start is ignored, since all characters are equally wide. Measured goes up with each call,
  // so an unchanged counter proves that a width came from a cache or from the text size.
  int32_t GetWidthEx(int32_t, int32_t Count) override {
    ++Measured;
    return Count * 10;
  }
  // The glyphs overhang the origin by 2 on the left. For length 3 the parts are -2 + 31 + 1 = 30,
  // the advance.
  TTextSize GetTextSize() override { return {-2, Length * 10 + 1, 1, Length * 10}; }
  TTextElement* Copy(int32_t, int32_t) override { return nullptr; }
};

}  // namespace

TEST(TextElementBase, SubstringWidthsUseBothCaches) {
  TRef<TCountingElement> E = MakeRef<TCountingElement>(5);
  // The whole run is answered from GetTextSize without measuring, and a start of 0 counts as 1.
  EXPECT_EQ(E->GetSubstringWidth(1, 5), 50);  // the whole run
  EXPECT_EQ(E->GetSubstringWidth(0, 5), 50);
  EXPECT_EQ(E->Measured, 0);
  EXPECT_EQ(E->GetSubstringWidth(2, 5), 40);  // clamped to 4, suffix
  EXPECT_EQ(E->GetSubstringWidth(2, 4), 40);
  EXPECT_EQ(E->Measured, 1);
  // Widths from the first character have their own cache, so the second call measures nothing.
  EXPECT_EQ(E->GetSubstringWidth(1, 2), 20);
  EXPECT_EQ(E->GetSubstringWidth(1, 2), 20);
  EXPECT_EQ(E->Measured, 2);
  // Characters 2 to 4 of 5 are neither a beginning nor an end of the run, so no cache holds them
  // and each call measures again.
  EXPECT_EQ(E->GetSubstringWidth(2, 3), 30);  // ends before the end: measured
  EXPECT_EQ(E->GetSubstringWidth(2, 3), 30);
  EXPECT_EQ(E->Measured, 4);
  EXPECT_EQ(E->GetSubstringWidth(3, 0), 0);
}

TEST(TextElementBase, LineBreakCount) {
  TRef<TCountingElement> E = MakeRef<TCountingElement>(6);
  int Calls = 0;
  // Stands in for the search for an earlier break position. It steps back two characters at a time
  // and counts how often it is asked.
  TNextPos Back = [&](TTextElement*, int32_t Index, bool) {
    ++Calls;
    return Index - 2;
  };
  // All six characters fit into 60 pixels, so the callback is not needed.
  EXPECT_EQ(E->GetLineBreakCount(1, 60, Back), 6);
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(E->GetLineBreakCount(0, 35, Back), 2);  // 6 -> 4 -> 2
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(E->GetLineBreakCount(9, 5, Back), -1);  // from the last character: 1 -> -1, given up
  // A callback that finds no earlier break and answers 0 ends the search with 0.
  EXPECT_EQ(E->GetLineBreakCount(1, 5, [](TTextElement*, int32_t, bool) { return 0; }), 0);
}

TEST(TextElementBase, CaretSearchPrefersTheLowerIndex) {
  TRef<TCountingElement> E = MakeRef<TCountingElement>(3);
  int32_t Index = -1;
  EXPECT_TRUE(E->GetCharAtPos(14, Index));
  EXPECT_EQ(Index, 1);  // caret 1 after at 10, caret 2 before at 10: 1 wins
  EXPECT_TRUE(E->GetCharAtPos(15, Index));
  EXPECT_EQ(Index, 1);  // 10 and 20 both 5 away
  // Position 29 is nearest to the edge at 30, so the caret of the third character is returned with
  // both of its edges.
  EXPECT_EQ(E->GetCaretAtPos(29), (TCaretPos{20, 30}));
}

TEST(TextElementBase, InvalidateRectReachesTheUnderline) {
  TRef<TCountingElement> E = MakeRef<TCountingElement>(3);
  E->Font.Colors.BkTransparent = true;
  // The left side starts at 100 - 2 because of the overhang, and the bottom is 50 plus the font
  // height of 13.
  EXPECT_EQ(E->GetInvalidateRect({100, 50}), Rect(98, 50, 130, 63));
  E->Font.Style = FontStyleBit(fs_Underline);
  // Union of box and advance, and down to 50 + 10 + 4 + 2.
  EXPECT_EQ(E->GetInvalidateRect({100, 50}), Rect(98, 50, 131, 66));
  // The background covers the advance and the font height, without the overhang on the left and
  // without the underline below.
  EXPECT_EQ(E->GetBackgroundRect({100, 50}), Rect(100, 50, 130, 63));
}

TEST(TextElementBase, FontEqualityIgnoresTransparency) {
  TFontParams A = FontParams(u"A", 10, 1, FontColors(CL_RED, CL_WHITE, true));
  TFontParams B = A;
  B.Colors.BkTransparent = false;
  EXPECT_TRUE(IsFontEqual(A, B));
  // Names are compared with case, so "a" and "A" are different fonts.
  B.Name = u"a";
  EXPECT_FALSE(IsFontEqual(A, B));
}

TEST(ImageTextElementNoUtils, NothingWithoutFontUtilities) {
  InstallFontUtils(nullptr);
  EXPECT_EQ(AllocImageTextElement(u"abc", 1, 3, TFontParams{}, rdoNone), nullptr);
  EXPECT_EQ(GetFontSize(TFontParams{}), NULLFONTSIZE);
  // A start value other than zero shows that RenderText clears the offset even when it has nothing
  // to render.
  TPoint Offset{5, 5};
  EXPECT_EQ(RenderText(TFontParams{}, u"abc", 1, 3, Offset), nullptr);
  EXPECT_EQ(Offset, (TPoint{0, 0}));
}

TEST_F(TextElementFixture, SizesCaretsAndSubstrings) {
  // Start 2 skips the "h", and the count of 70000 is cut to the four characters left.
  TRef<TTextElement> Part = TRef<TTextElement>::Adopt(AllocImageTextElement(u"hello", 2, 70000, TestFont(), rdeR2L));
  auto* E = static_cast<TImageTextElement*>(Part.Get());
  EXPECT_EQ(E->Text, u"ello");
  EXPECT_EQ(E->Length, 4);
  EXPECT_EQ(E->Direction, rdeR2L);
  EXPECT_EQ(E->GetTextSize(), (TTextSize{1, 37, 2, 40}));
  EXPECT_EQ(E->GetFontSize(), (TFontSize{14, 2, 16, 0, 0, 0}));
  // Indexes outside the text are brought to the nearest valid one: below 0 to 0, above the length
  // to 4.
  EXPECT_EQ(E->GetCaretPos(-5), E->GetCaretPos(0));
  EXPECT_EQ(E->GetCaretPos(0), (TCaretPos{0, 0}));
  EXPECT_EQ(E->GetCaretPos(2), (TCaretPos{10, 20}));
  EXPECT_EQ(E->GetCaretPos(99), E->GetCaretPos(4));
  EXPECT_EQ(E->GetUnderlinePos(), -3);
  EXPECT_EQ(E->GetUnderlineWidth(), 2);
  // Copy counts from the element's own text: 2, 2 of "ello" is "ll", where "hello" would give
  // "el".
  TRef<TTextElement> C = TRef<TTextElement>::Adopt(E->Copy(2, 2));
  EXPECT_EQ(static_cast<TImageTextElement*>(C.Get())->Text, u"ll");
}

TEST_F(TextElementFixture, LongTextsKeepTheirWholeLength) {
  // 70000 is above 65535, so a length or index held in 16 bits would come back wrong.
  const String Long(70000, u'x');
  TRef<TImageTextElement> E = Make(Long);
  EXPECT_EQ(E->Length, 70000);
  EXPECT_EQ(E->GetTextWidth(), 700000);
}

TEST_F(TextElementFixture, EmptyTextHasNoRuns) {
  TRef<TImageTextElement> E = Make(u"");
  TPoint Offset;
  EXPECT_EQ(E->GetRunsCount(), 0);
  EXPECT_EQ(E->GetRunImage(0, Offset), nullptr);
  EXPECT_EQ(E->GetCaretPos(0), (TCaretPos{0, 0}));
}

// An element keeps the rendered images of up to three colour groups. A fourth colour takes over
// the last slot, so blue is lost while the older red and green stay, and coming back to blue costs
// a new render.
TEST_F(TextElementFixture, ColourGroupsKeepTheThreeLatest) {
  TRef<TImageTextElement> E = Make(u"ab");
  const TFColor Colours[4] = {CL_RED, CL_GREEN, CL_BLUE, CL_YELLOW};
  TPoint Offset;
  TImage* First = nullptr;
  for (int I = 0; I < 4; ++I) {
    E->Font.Colors.Color = Colours[I];
    TImage* Img = E->GetRunImage(0, Offset);
    ASSERT_NE(Img, nullptr);
    // Kept to prove by pointer that the later request for red returns the same image.
    if (I == 0) First = Img;
  }
  EXPECT_EQ(FixedFontUtils()->Renders, 4);
  EXPECT_EQ(E->GroupCount, 3);
  // The fourth replaced the third; red is still held and moves to the front.
  EXPECT_TRUE(IsEqualColors(E->Groups[2].Colors.Color, CL_YELLOW));
  E->Font.Colors.Color = CL_RED;
  EXPECT_EQ(E->GetRunImage(0, Offset), First);
  EXPECT_EQ(FixedFontUtils()->Renders, 4);
  EXPECT_TRUE(IsEqualColors(E->Groups[0].Colors.Color, CL_RED));
  EXPECT_TRUE(IsEqualColors(E->Groups[1].Colors.Color, CL_GREEN));
  E->Font.Colors.Color = CL_BLUE;  // displaced earlier: rendered again
  E->GetRunImage(0, Offset);
  EXPECT_EQ(FixedFontUtils()->Renders, 5);
}

TEST_F(TextElementFixture, ShadowRendersOnlyOnChange) {
  TTextShadow S;
  S.SetFont(TestFont());
  EXPECT_EQ(S.FontSize.Height, 16);
  S.SetText(u"abc");
  ASSERT_NE(S.Image, nullptr);
  EXPECT_EQ(S.Width, 30);
  // The image is 8 pixels larger than the 30 x 16 text in both directions, which leaves room for
  // the shadow around it.
  EXPECT_EQ(S.Image->Width(), 38);
  EXPECT_EQ(S.Image->Height(), 24);
  EXPECT_EQ(S.Offset, (TPoint{-3, -5}));
  const int Before = FixedFontUtils()->Renders;
  // Setting a value that is already set must not render. SetFont is different: the same font given
  // again renders once more.
  S.SetColor(S.Color);
  S.SetDouble(false);
  EXPECT_EQ(FixedFontUtils()->Renders, Before);
  S.SetFont(TestFont());
  EXPECT_EQ(FixedFontUtils()->Renders, Before + 1);
  S.SetDouble(true);
  EXPECT_EQ(S.Offset, (TPoint{-2, -6}));
  // Narrower than the text: (20 - 30) div 2 truncates to -5.
  EXPECT_EQ(S.GetCenterOffs(Rect(0, 0, 20, 16)), (TPoint{-5 - 2, 0 - 6}));
  // Free drops the image and also resets the font size, so old metrics do not outlive the font.
  S.Free();
  EXPECT_EQ(S.Image, nullptr);
  EXPECT_EQ(S.FontSize, NULLFONTSIZE);
}

TEST(FontListHolder, FiltersAndAbort) {
  TRef<TFontThread> T = MakeRef<TFontThread>();
  TRef<TStringList> L = MakeRef<TStringList>();
  // This entry has no TFontInfo behind it and must still pass the filter.
  L->AddEx(u"Plain", nullptr);
  auto* Listed = new TFontInfo();
  Listed->Listed = true;
  L->AddEx(u"Listed", Listed);
  auto* Excluded = new TFontInfo();
  Excluded->Excluded = true;
  L->AddEx(u"Excluded", Excluded);
  T->SetFontList(L.Get());
  TRef<TStringList> Dest = MakeRef<TStringList>();
  // With these flags the entry marked Excluded is left out. The stored list itself keeps its three
  // entries, as the last check on it shows.
  EXPECT_EQ(T->GetFontListEx(Dest.Get(), true, false), 2);  // Plain, Listed
  EXPECT_EQ(Dest->GetString(1), u"Listed");
  EXPECT_EQ(T->GetFontListEx(Dest.Get(), false, true), 3);
  ASSERT_NE(T->GetFontList(), nullptr);
  EXPECT_EQ(T->GetFontList()->GetCount(), 3);

  TRef<TFontThread> Empty = MakeRef<TFontThread>();
  // Closed without ever getting a list, the holder answers null.
  Empty->Close();
  EXPECT_EQ(Empty->GetFontList(), nullptr);
}
