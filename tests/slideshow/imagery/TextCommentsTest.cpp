// Text comment blocks: finding, copying, reading, writing and drawing.
#include <gtest/gtest.h>

#include "base/ByteString.h"
#include "base/UTF8.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vectortext/Vectorizer.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "slideshow/imagery/TextComments.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

TRef<TIniFile> Tree(const std::string& Text) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(Text));
  return Ini;
}

// A missing key reads as a marker text, so an equality check can tell it from a key that is there
// but empty.
std::string Value(TIniList* L, const char16_t* Key) { return StringToSysPath(L->GetString(Key, u"<none>")); }

TEST(TextCommentBlocks, FoundInsideObjectsButNotInsideKeyPoints) {
  TRef<TIniFile> Ini = Tree(
      "[A]\nobject i:Image\n  object c:text\n    IsComment=1\n  end\nend\n"
      "[B]\nobject k:KeyPoint\n  object c:Text\n    IsComment=1\n  end\nend\nobject t:Text\n  IsComment=0\nend\n"
      "[C]\nobject i:Image\n  object deep:Text\n    IsComment=1\n  end\nend\nobject top:Text\n  IsComment=1\nend\n");
  TIniObject* A = FindTextCommentObject(Ini->FindSection(u"A"));
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(StringToSysPath(A->GetName()), "c");
  // Both candidates in B fall out, for different reasons: c has IsComment=1 but sits in a key
  // point, while t is on the top level but has IsComment=0.
  EXPECT_EQ(FindTextCommentObject(Ini->FindSection(u"B")), nullptr);
  // A later match on the same level replaces one found deeper before it.
  EXPECT_EQ(StringToSysPath(FindTextCommentObject(Ini->FindSection(u"C"))->GetName()), "top");
  EXPECT_EQ(FindTextCommentObject(nullptr), nullptr);
}

TEST(TextCommentBlocks, CopyAndReadLines) {
  TRef<TIniFile> Ini = Tree(
      "[S]\nobject c:Text\n  IsComment=1\n  GUID=old\n  Text=\"One\\nTwo\"\n  FontName=Arial\nend\n"
      "[D]\nobject d:Text\n  IsComment=1\n  GUID=mine\n  Text=x\nend\n[E]\nx=1\n");
  std::vector<String> Lines;
  GetTextFromTextComment(Ini->FindSection(u"S"), Lines);
  EXPECT_EQ(Lines, (std::vector<String>{u"One", u"Two"}));
  // Lines still holds One and Two from the call before, so the empty result shows that the output
  // is cleared even when a section has no block.
  GetTextFromTextComment(Ini->FindSection(u"E"), Lines);
  EXPECT_TRUE(Lines.empty());

  // The destination block has no FontName of its own, so the Arial read below must have come from
  // c. The GUID is treated apart: afterwards it is neither the source's nor the one the
  // destination had, so the two blocks don't end up sharing an identity.
  CopyComment(Ini->FindSection(u"S"), Ini->FindSection(u"D"));
  TIniObject* D = FindTextCommentObject(Ini->FindSection(u"D"));
  EXPECT_EQ(Value(D, u"FontName"), "Arial");
  EXPECT_NE(Value(D, u"GUID"), "old");
  EXPECT_NE(Value(D, u"GUID"), "mine");
  GetTextFromTextComment(Ini->FindSection(u"D"), Lines);
  EXPECT_EQ(Lines, (std::vector<String>{u"One", u"Two"}));
  // No block in the destination: nothing to copy into.
  CopyComment(Ini->FindSection(u"S"), Ini->FindSection(u"E"));
  EXPECT_EQ(FindTextCommentObject(Ini->FindSection(u"E")), nullptr);
}

TEST(TextCommentBlocks, WrittenInFullThenRescaledToNewLines) {
  InstallFontServices();
  TRef<TIniFile> Ini = Tree("[S]\nx=1\n");
  TIniSection* S = Ini->FindSection(u"S");
  TTextCommentParams P;
  P.Lines = {u"Hello"};
  P.Text.Align = ta_Right;
  // Colours here are given blue first, then green, red and alpha, while the ini text puts red
  // first: 0, 0, 255, 255 is written as 255,0,0.
  P.Text.Color = {0, 0, 255, 255};
  P.ShadowEnabled = true;
  // S has no block yet, so the call creates one and fills in the settings, with the same two false
  // flags that only update an existing block further down. The gap of 1.25 is taken off the bottom
  // edge at 100, which gives the 98.75 in Position.
  CommentToIniFile(S, tca_Bottom, P, false, false, u"Comment", 1.25f, 5);
  TIniObject* B = FindTextCommentObject(S);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(StringToSysPath(B->GetName()), "Comment");
  EXPECT_EQ(Value(B, u"IsComment"), "1");
  EXPECT_EQ(Value(B, u"TextAlign"), "Right");
  EXPECT_EQ(Value(B, u"TextColor"), "255,0,0");
  EXPECT_EQ(Value(B, u"ShadowEnable"), "1");
  EXPECT_EQ(StringToSysPath(B->GetValue()), "Text");
  // K is read again after the second CommentToIniFile, which works only while that call changes
  // the key point in place and does not build a new one.
  TIniObject* K = B->FindObject(u"KeyPoint1");
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(Value(K, u"Position"), "0,98.75");
  EXPECT_EQ(Value(K, u"CenterPos"), "0,100");
  const double OneLine = std::stod(Value(K, u"ScaleY"));
  EXPECT_GT(OneLine, 5);  // the line height of 5 plus the bitmap's margins
  EXPECT_LT(OneLine, 8);

  // Not full on an existing block: only the key point scale follows the
  // text's new height.
  P.Lines = {u"Hello", u"World", u"Three"};
  // Top and a gap of 0 would move the block if the position were written again, so the unchanged
  // 98.75 shows that it was not.
  CommentToIniFile(S, tca_Top, P, false, false, u"Comment", 0, 5);
  EXPECT_EQ(Value(K, u"Position"), "0,98.75");
  const double ThreeLines = std::stod(Value(K, u"ScaleY"));
  // The scale follows bitmap heights, margins included, so three lines need not be exactly three
  // times one line and the check takes a band from 2.5 to 3.2.
  EXPECT_GT(ThreeLines, 2.5 * OneLine);
  EXPECT_LT(ThreeLines, 3.2 * OneLine);
  std::vector<String> Lines;
  GetTextFromTextComment(S, Lines);
  EXPECT_EQ(Lines, P.Lines);
}

TEST(TextCommentBlocks, UnmeasurableOldTextLeavesTheScale) {
  // Nothing measures without a vectorizer: no ratio, the scale stays.
  const TAllocVectorizerFunc Saved = ALLOCVECTORIZER;
  // The hook is global to the process, so it is put back before the check below; left empty, it
  // would keep later tests from measuring text.
  ALLOCVECTORIZER = nullptr;
  TRef<TIniFile> Ini = Tree("[S]\nobject c:Text\n  IsComment=1\n  object k:KeyPoint\n    ScaleX=40\n  end\nend\n");
  TIniObject* C = FindTextCommentObject(Ini->FindSection(u"S"));
  ScaleTextComment(C, {u"New text"});
  ALLOCVECTORIZER = Saved;
  EXPECT_EQ(Value(C->FindObject(u"k"), u"ScaleX"), "40");
}

// A producer that renders every text as a solid block of its colour.
class TBlockProducer : public TTextProducer {
public:
  int32_t Calls = 0;
  // The text is ignored, but with Owns set its reference is handed over and has to be dropped
  // here. The cast does not adjust the pointer, so it relies on TRefObject lying at the start of
  // TVectorText.
  void SetText(TVectorText* T, bool Owns) override {
    if (Owns) TRefObject::Free(reinterpret_cast<TRefObject*>(T));
  }
  TImage* GetBitmapEx(const TFColorA& TextColor, const TFColorA&, bool, bool, const String&, double,
                      const TFloatPoint&) override {
    ++Calls;
    TSysBitmap* B = AllocSysBitmap(20, 10, PF_BGRA8);
    B->FillRect({0, 0, 20, 10}, TextColor);
    return ALLOCIMAGEFROMBITMAP(B, true, u"block");
  }
  void GetBitmapList(const TFColorA&, const TFColorA&, bool, bool, TTxtBmpList&, double, const TFloatPoint&) override {}
};

TEST(TextCommentBitmap, DrawsTheTextAndItsShadow) {
  InstallFontServices();
  TRef<TBlockProducer> Producer = MakeRef<TBlockProducer>();
  TTextCommentParams P;
  P.Producer = Producer.Get();
  P.Text.Color = {0, 0, 200, 255};
  P.Lines = {u"", u""};
  TRef<TSysBitmap> Bmp = TRef<TSysBitmap>::Adopt(AllocSysBitmap(64, 48, PF_BGR8));
  Bmp->FillRect({0, 0, 64, 48}, TFColorA{0, 0, 0, 255});
  GetCommentBitmap(P, 10, {64, 48}, Bmp.Get());
  EXPECT_EQ(Producer->Calls, 0);  // no line has text

  P.Lines = {u"Hi"};
  GetCommentBitmap(P, 10, {64, 48}, Bmp.Get());
  EXPECT_EQ(Producer->Calls, 1);
  // Straight alpha blending truncates: 255 x 200 / 256.
  EXPECT_EQ(Bmp->Pixels24(0)[0].R, 199);
  EXPECT_EQ(Bmp->Pixels24(9)[19].R, 199);
  EXPECT_EQ(Bmp->Pixels24(20)[40].R, 0);

  // The shadow lands outside the text block, in the shadow colour.
  P.ShadowEnabled = true;
  P.ShadowColor = {0, 255, 0};
  P.ShadowOpacity = 100;
  // The distance is a percentage of the line height: 10 % of 48 rows is 4.8 pixels, and 300 % of
  // that is 14.4.
  P.ShadowDistance = 300;
  // GetCommentBitmap draws over what the bitmap holds, so the text of the previous call is wiped
  // first.
  Bmp->FillRect({0, 0, 64, 48}, TFColorA{0, 0, 0, 255});
  GetCommentBitmap(P, 10, {64, 48}, Bmp.Get());
  int32_t Green = 0;
  for (int32_t Y = 0; Y < 48; ++Y)
    for (int32_t X = 0; X < 64; ++X)
      if ((X >= 20 || Y >= 10) && Bmp->Pixels24(Y)[X].G > 0) ++Green;
  EXPECT_GT(Green, 0);
  // Down and right at 45 degrees, by 3 line heights of 4.8 pixels.
  EXPECT_GT(Bmp->Pixels24(20)[20].G, 0);
  EXPECT_EQ(Bmp->Pixels24(2)[40].G, 0);
  EXPECT_EQ(Bmp->Pixels24(0)[0].R, 199);  // the text goes over its shadow
}

TEST(TextCommentBitmap, NothingWithoutAProducer) {
  InstallFontServices();
  const TAllocTextProducerFunc Saved = ALLOCTEXTPRODUCER;
  ALLOCTEXTPRODUCER = nullptr;
  TTextCommentParams P;
  P.Lines = {u"Hi"};
  TRef<TSysBitmap> Bmp = TRef<TSysBitmap>::Adopt(AllocSysBitmap(16, 16, PF_BGR8));
  Bmp->FillRect({0, 0, 16, 16}, TFColorA{1, 2, 3, 255});
  GetCommentBitmap(P, 10, {16, 16}, Bmp.Get());
  // The second call uses the same P, to show that a first attempt without a producer leaves
  // nothing behind that changes the next.
  GetCommentBitmap(P, 10, {16, 16}, Bmp.Get());
  ALLOCTEXTPRODUCER = Saved;
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 16; ++X) ASSERT_EQ(Bmp->Pixels24(Y)[X].B, 1);
}

TEST(TextCommentBitmap, TheInstalledProducerDrawsRealText) {
  InstallFontServices();
  InstallGeneratedImagery();
  TTextCommentParams P;
  P.Lines = {u"Wg"};
  P.Text.Color = {255, 255, 255, 255};
  TRef<TSysBitmap> Bmp = TRef<TSysBitmap>::Adopt(AllocSysBitmap(200, 100, PF_BGR8));
  Bmp->FillRect({0, 0, 200, 100}, TFColorA{0, 0, 0, 255});
  GetCommentBitmap(P, 40, {200, 100}, Bmp.Get());
  int32_t Lit = 0, LowestRow = 0;
  for (int32_t Y = 0; Y < 100; ++Y)
    for (int32_t X = 0; X < 200; ++X)
      if (Bmp->Pixels24(Y)[X].R > 128) ++Lit, LowestRow = std::max(LowestRow, Y);
  // This check has to accompany the next one: with nothing drawn, LowestRow stays 0 and would pass
  // its bound.
  EXPECT_GT(Lit, 100);
  // A line height of 40 % of 100 pixels: the glyphs stay within about that.
  EXPECT_LT(LowestRow, 50);
}

}  // namespace
