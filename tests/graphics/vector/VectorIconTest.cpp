// Vector icons: reading icon objects, sizes, quarter turns and colours, and
// one icon file rendered end to end.
#include "graphics/vector/VectorIcon.h"

#include <gtest/gtest.h>

#include "base/ByteString.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"

namespace {

// The style sheet's arrow: points right, 5 x 9 design units.
constexpr const char* IconArrowText =
    "[icons]\r\n"
    "object arrow:vi\r\n"
    "  size=5,9\r\n"
    "  object l1:vl\r\n"
    "    path=m 0,0 l 5,4.5 l -5,4.5 l 0,-9\r\n"
    "    pen=\r\n"
    "  end\r\n"
    "end\r\n";

TRef<TIniFile> IconIni(const char* Text) {
  TRef<TIniFile> F = MakeRef<TIniFile>();
  F->LoadFromText(Data2ByteString(Text));
  return F;
}

TIniObject* IconObject(TIniFile* F, const char16_t* Name) {
  TIniList* S = F->FindSection(u"icons");
  return S ? S->FindObject(Name) : nullptr;
}

int32_t IconAlpha(TImage* I, int32_t X, int32_t Y) { return GetDirectBitmap(I)->Row32(Y)[X].A; }

TEST(VectorIconRead, ArrowSizesAndTurns) {
  TRef<TIniFile> F = IconIni(IconArrowText);
  TRef<TVectorIcon> V = MakeRef<TVectorIcon>();
  ASSERT_TRUE(V->ParseIconObj(IconObject(F.Get(), u"arrow")));
  EXPECT_EQ(V->LayerCount, 1);
  EXPECT_FLOAT_EQ(V->Size.X, 5);
  EXPECT_FLOAT_EQ(V->Size.Y, 9);
  TImage* I = V->GetImage(10, 10, CLA_BLACK, 0);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), 6);
  EXPECT_EQ(I->Height(), 10);
  // Points right: the left column is covered at the top, the tip on the right.
  EXPECT_GT(IconAlpha(I, 0, 1), 200);
  EXPECT_GT(IconAlpha(I, 4, 5), 200);
  EXPECT_EQ(IconAlpha(I, 5, 0), 0);
  FreeImage(I);
  I = V->GetImage(10, 10, CLA_BLACK, 90);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), 10);
  EXPECT_EQ(I->Height(), 6);
  // Points down: the top row is covered across, the bottom only in the middle.
  EXPECT_GT(IconAlpha(I, 1, 0), 200);
  EXPECT_GT(IconAlpha(I, 8, 0), 200);
  EXPECT_GT(IconAlpha(I, 5, 4), 200);
  EXPECT_EQ(IconAlpha(I, 0, 5), 0);
  FreeImage(I);
}

TEST(VectorIconRead, QuarterTurnsOfAnyAngle) {
  TRef<TIniFile> F = IconIni(IconArrowText);
  TRef<TVectorIcon> V = MakeRef<TVectorIcon>();
  ASSERT_TRUE(V->ParseIconObj(IconObject(F.Get(), u"arrow")));
  auto Shape = [&](int32_t Angle) {
    TImage* I = V->GetImage(10, 10, CLA_BLACK, Angle);
    std::vector<int32_t> A;
    if (!I) return A;
    A.push_back(I->Width());
    for (int32_t Y = 0; Y < I->Height(); ++Y)
      for (int32_t X = 0; X < I->Width(); ++X) A.push_back(IconAlpha(I, X, Y));
    FreeImage(I);
    return A;
  };
  EXPECT_EQ(Shape(-90), Shape(270));
  EXPECT_EQ(Shape(450), Shape(90));
  // Angles below -360 still name a quarter turn (the remainder is normalised).
  EXPECT_EQ(Shape(-450), Shape(270));
  EXPECT_EQ(Shape(-720), Shape(0));
  EXPECT_FALSE(Shape(-450).empty());
  EXPECT_NE(Shape(90), Shape(270));
  EXPECT_NE(Shape(0), Shape(180));
  // A half turn points left: the tip column is on the left.
  const std::vector<int32_t> H = Shape(180);
  ASSERT_FALSE(H.empty());
  EXPECT_EQ(H[0], 6);
  EXPECT_GT(H[1 + 5 * 6 + 1], 200);  // (1, 5): near the tip
  EXPECT_EQ(H[1 + 0 * 6 + 0], 0);    // (0, 0)
}

TEST(VectorIconRead, LayersSizesAndRefusals) {
  TRef<TIniFile> F = IconIni(
      "[icons]\r\n"
      "object a:vi\r\n"
      "  size=0,9\r\n"
      "  object l:vl\r\n    path=M 0 0 L 1 1 L 0 1\r\n  end\r\n"
      "end\r\n"
      "object b:vi\r\n"
      "  size=4,4\r\n"
      "  object l:VL\r\n    path=M 0 0 L 1 1 L 0 1\r\n  end\r\n"
      "  object l:vl\r\n    path=M 0 0 S 1 1 2 2\r\n  end\r\n"
      "  object l:vl\r\n    path=\r\n  end\r\n"
      "  object l:vl\r\n    path=M 0 0 L 4 0 L 4 4\r\n    color=#00FF00\r\n    pos=1\r\n    scale=0.5,x\r\n  end\r\n"
      "end\r\n"
      "object c:vi\r\n"
      "  object l:vl\r\n    path=L 1 1\r\n  end\r\n"
      "end\r\n");
  TRef<TVectorIcon> V = MakeRef<TVectorIcon>();
  EXPECT_FALSE(V->ParseIconObj(IconObject(F.Get(), u"a")));
  EXPECT_EQ(V->LayerCount, 0);
  ASSERT_TRUE(V->ParseIconObj(IconObject(F.Get(), u"b")));
  ASSERT_EQ(V->LayerCount, 1);  // "VL" is no layer; the bad path is skipped
  const TIconLayer* L = V->Layers[0];
  EXPECT_EQ(L->Color, u"#00FF00");
  EXPECT_FLOAT_EQ(L->Pos.X, 1);
  EXPECT_FLOAT_EQ(L->Pos.Y, 0);
  EXPECT_FLOAT_EQ(L->Scale.X, 0.5f);
  EXPECT_FLOAT_EQ(L->Scale.Y, 1);
  EXPECT_EQ(L->Path.Count, 3);
  EXPECT_FALSE(V->ParseIconObj(IconObject(F.Get(), u"c")));
  EXPECT_FLOAT_EQ(V->Size.X, 1);
  // The layer object is reused by the next icon.
  const TIconLayer* Kept = V->Layers[0];
  ASSERT_TRUE(V->ParseIconObj(IconObject(F.Get(), u"b")));
  EXPECT_EQ(V->Layers[0], Kept);
  EXPECT_FALSE(V->ParseIconObj(nullptr));
  // No layers: only the background.
  TImage* I = V->GetImage(0, 5, CLA_WHITE, 0);
  EXPECT_EQ(I, nullptr);
}

// One icon file end to end: a white square frame layer with its own colour
// over a layer in the caller's colour, rendered at 16 and 32 pixels, turned,
// with the background tinted by the icon's colour.
TEST(VectorIconRender, IconFileAtTwoSizes) {
  TRef<TIniFile> F = IconIni(
      "[icons]\r\n"
      "object mark:vi\r\n"
      "  size=8,4\r\n"
      "  color=0,0,255\r\n"
      "  object l1:vl\r\n    path=M 0 0 h 4 v 4 h -4 z\r\n  end\r\n"
      "  object l2:vl\r\n    path=M 0 0 h 2 v 2 h -2 z\r\n    color=255,255,255\r\n    pos=6,2\r\n  end\r\n"
      "end\r\n");
  TRef<TVectorIcon> V = MakeRef<TVectorIcon>();
  ASSERT_TRUE(V->ParseIconObj(IconObject(F.Get(), u"mark")));
  ASSERT_EQ(V->LayerCount, 2);
  for (int32_t Px : {16, 32}) {
    const int32_t K = Px / 8;  // pixels per design unit
    TImage* I = V->GetImage(Px, Px, FColorA(255, 0, 0, 255), 0);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Width(), Px);
    EXPECT_EQ(I->Height(), Px / 2);
    TDirectBitmap* B = GetDirectBitmap(I);
    const TFColorA Red = B->Row32(1)[1];
    EXPECT_EQ(Red.R, 255);
    EXPECT_EQ(Red.B, 0);
    EXPECT_EQ(Red.A, 255);
    const TFColorA White = B->Row32(3 * K)[7 * K];
    EXPECT_EQ(White.G, 255);
    EXPECT_EQ(White.A, 255);
    const TFColorA Back = B->Row32(0)[5 * K];
    EXPECT_EQ(Back.A, 0);
    EXPECT_EQ(Back.B, 255);  // the icon's colour tints the background
    EXPECT_EQ(B->Row32(0)[7 * K].A, 0);
    FreeImage(I);

    // A quarter turn clockwise: design (x, y) lands at (height - y, x).
    I = V->GetImage(Px, Px, FColorA(255, 0, 0, 255), 90);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Width(), Px / 2);
    EXPECT_EQ(I->Height(), Px);
    B = GetDirectBitmap(I);
    EXPECT_EQ(B->Row32(1)[Px / 2 - 2].R, 255);             // design (1, 1)
    EXPECT_EQ(B->Row32(7 * K)[Px / 2 - 3 * K - 1].G, 255);  // design (7, 3)
    EXPECT_EQ(B->Row32(7 * K)[Px / 2 - 3 * K - 1].R, 255);
    EXPECT_EQ(B->Row32(7 * K)[Px / 2 - 3 * K - 1].A, 255);
    EXPECT_EQ(B->Row32(5 * K)[Px / 2 - 1].A, 0);
    FreeImage(I);
  }
  // A colour lookup installed by the caller serves the layer colours.
  V->OnGetColor = [](const String& Text, const TFColorA& Default) {
    return Text.empty() ? Default : FColorA(1, 2, 3, 255);
  };
  TImage* I = V->GetImage(16, 16, CLA_BLACK, 0);
  EXPECT_EQ(GetDirectBitmap(I)->Row32(6)[14].R, 1);
  FreeImage(I);
}

}  // namespace
