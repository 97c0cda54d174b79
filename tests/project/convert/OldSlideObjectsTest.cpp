// Old slide objects: pictures, texts, hyperlinks and buttons of pre-5.0
// slides turned into object blocks.
#include <gtest/gtest.h>

#include "base/ByteString.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "ini/IniFile.h"
#include "project/convert/OldSlideObjects.h"
#include "project/convert/OldTextComments.h"

namespace {

class OldSlideObjects : public ::testing::Test {
protected:
  void SetUp() override { InstallFontServices(); }

  // Puts Keys into [Slide1] and creates an empty object block in that section. Each call replaces
  // Ini, and with it the tree that the previous object belongs to, so a test must finish with one
  // object before it makes the next.
  TIniObject* Make(const std::string& Keys, const char16_t* Name, const char16_t* Type) {
    Ini = MakeRef<TIniFile>();
    Ini->LoadFromText(Data2ByteString("[Slide1]\n" + Keys));
    return new TIniObject(Ini->FindSection(u"Slide1"), Name, Type);
  }

  TRef<TIniFile> Ini;
  // A single group, whose left and top of 10 and 20 are added to the position of objects with
  // Group=0.
  const TGroups Groups{{10, 20, 110, 120}};
  const TSize Show{800, 600};
};

std::string V(TIniList* L, const char16_t* Key) { return StringToSysPath(L->GetString(Key, u"<none>")); }

TEST_F(OldSlideObjects, Actions) {
  // Codes 0 and 13 stand just outside the known range and give an empty text. The parameter P is
  // put bare into GoToSlide but in single quotes into the website, mail and program actions.
  const std::pair<int, const char*> Cases[] = {
      {0, ""},     {1, "Exit"},  {2, "NextSlide"}, {3, "PrevSlide"}, {4, "Help"},
      {5, "GoToFirstSlide"}, {6, "GoToSlide(P)"}, {7, "Pause"}, {8, "OpenWebsite('P')"},
      {9, "WriteEmail('P')"}, {10, "RunApp('P')"}, {11, "Print"}, {12, "RunAppAndExit('P')"}, {13, ""}};
  for (auto [Code, Text] : Cases) EXPECT_EQ(StringToSysPath(OldActionText(Code, u"P")), Text) << Code;

  TIniObject* O = Make("object1_action=8\nobject1_action_dop=page.html\n", u"Image1", u"Image");
  ConvertOldPicture(Ini.Get(), u"Slide1", O, u"object1_", Groups, Show, false);
  EXPECT_EQ(V(O, u"Action"), "OpenWebsite('page.html')");
  // Code 0 ignores the extra parameter, yet the Action key is still written, with an empty value.
  TIniObject* Z = Make("object1_action=0\nobject1_action_dop=page.html\n", u"Image1", u"Image");
  ConvertOldPicture(Ini.Get(), u"Slide1", Z, u"object1_", Groups, Show, false);
  EXPECT_EQ(V(Z, u"Action"), "");
}

TEST_F(OldSlideObjects, PictureShadowAndKeys) {
  // The first key begins with a capital "Object1_" while the prefix passed is "object1_": key
  // lookup ignores case.
  TIniObject* O = Make("Object1_PictureShadow=1\nobject1_PictureShadowLength=10\nobject1_PictureFN=C:\\a.jpg\n",
                       u"Image1", u"Image");
  ConvertOldPicture(Ini.Get(), u"Slide1", O, u"object1_", Groups, Show, true);
  EXPECT_EQ(V(O, u"ShadowEnable"), "1");
  EXPECT_EQ(V(O, u"ShadowSize"), "4");
  EXPECT_EQ(V(O, u"ShadowDistance"), "2");
  // Without a stored opacity the shadow is fully opaque.
  EXPECT_EQ(V(O, u"ShadowOpacity"), "100");
  EXPECT_EQ(V(O, u"ImageName"), "C:\\a.jpg");
  EXPECT_EQ(V(O, u"Antialiased"), "0");
  std::string Keys;
  for (int32_t I = 0; I < O->GetCount(); ++I)
    if (O->GetItem(I)->IsIdent()) Keys += StringToSysPath(O->GetItem(I)->GetName()) + ",";
  // Pins the exact set and order of the keys, so adding, dropping or moving one in the converter
  // means changing this list. Child objects such as the key point are left out by the IsIdent()
  // test.
  EXPECT_EQ(Keys,
            "GUID,FitMode,PosMode,CenterMode,DeltaTime1,DeltaTime2,TranspForClick,PerspectiveCorrection,"
            "ShadowColor,ShadowDistance,ShadowAngle,Action,ShadowEnable,ShadowSize,ShadowOpacity,Antialiased,"
            "SimpleBlure,ImageName,");

  // A transparent picture gets no shadow even though PictureShadow is 1. The opacity is converted
  // all the same: 51 of 255 is 20 percent.
  TIniObject* T = Make("object1_PictureShadow=1\nobject1_Transparent=1\nobject1_PictureShadowOpacity=51\n",
                       u"Image1", u"Image");
  ConvertOldPicture(Ini.Get(), u"Slide1", T, u"object1_", Groups, Show, false);
  EXPECT_EQ(V(T, u"ShadowEnable"), "0");
  EXPECT_EQ(V(T, u"ShadowOpacity"), "20");
}

TEST_F(OldSlideObjects, PlacementOnTheShow) {
  for (bool Fixed : {false, true}) {
    // With the group's offset the centre lies at 10 + 100 + 100 = 210 and 20 + 50 + 50 = 120.
    // Positions run from -100 to 100 across the show, so 210 / 800 x 200 - 100 = -47.5 and 120 /
    // 600 x 200 - 100 = -60.
    TIniObject* O = Make("object1_Left=100\nobject1_Top=50\nobject1_Width=200\nobject1_Height=100\nobject1_Group=0\n",
                         u"Image1", u"Image");
    ConvertOldPicture(Ini.Get(), u"Slide1", O, u"object1_", Groups, Show, Fixed);
    TIniObject* K = O->FindObject(u"KeyPoint1");
    ASSERT_NE(K, nullptr);
    EXPECT_EQ(V(K, u"Position"), "-47.5,-60") << Fixed;
    // 200 of 800 is 25 percent. The height alone would give 16.7, but both axes get the same
    // scale.
    EXPECT_EQ(V(K, u"ScaleX"), "25");
    EXPECT_EQ(V(K, u"ScaleY"), "25");
    EXPECT_EQ(V(K, u"CenterPos"), "0,0");
    EXPECT_EQ(V(K, u"Origin"), "SlideBegin");
    EXPECT_EQ(V(O, u"FitMode"), "PlaceInto");
  }
  // A half pixel centre: rounded to the even pixel only with FixedSize.
  for (bool Fixed : {false, true}) {
    // Group 3 does not exist in Groups, so no offset is added and the centre stays at 2.5 pixels.
    TIniObject* O = Make("object1_Left=0\nobject1_Top=0\nobject1_Width=5\nobject1_Height=100\nobject1_Group=3\n",
                         u"Image1", u"Image");
    ConvertOldPicture(Ini.Get(), u"Slide1", O, u"object1_", Groups, Show, Fixed);
    const std::string P = V(O->FindObject(u"KeyPoint1"), u"Position");
    // 2.5 / 800 x 200 - 100 is -99.375. Rounded to pixel 2 first, it is -99.5; rounding up to 3
    // would have given -99.25.
    EXPECT_EQ(P.substr(0, P.find(',')), Fixed ? "-99.5" : "-99.375") << Fixed;
  }
}

TEST_F(OldSlideObjects, Texts) {
  // An object without any lines still gets a Text key, holding an empty pair of quotes, and the
  // old font name is replaced by its present one.
  TIniObject* Empty = Make("object1_Font_Name=MS Sans Serif\n", u"Text1", u"Text");
  ConvertOldText(Ini.Get(), u"Slide1", Empty, u"object1_", Groups, Show, false, false, false);
  EXPECT_EQ(V(Empty, u"Text"), "\"\"");
  EXPECT_EQ(V(Empty, u"FontName"), "Microsoft Sans Serif");
  EXPECT_EQ(V(Empty, u"TextAlign"), "center");

  TIniObject* T = Make(
      "object1_TextCount=2\nobject1_Text1=Hello\nobject1_Text2=World\nobject1_Comm_Align=left\n"
      "object1_Font_Size=18\nobject1_Comm_Height=10\nobject1_Font_Style_Bold=1\nobject1_Font_Style_StrikeOut=1\n"
      "object1_Font_Color=255\nobject1_HideShadow=0\nobject1_Shd_Color=16711680\n",
      u"Text1", u"Text");
  ConvertOldText(Ini.Get(), u"Slide1", T, u"object1_", Groups, Show, false, false, false);
  // "^&" separates the lines within the one stored value.
  EXPECT_EQ(V(T, u"Text"), "\"Hello^&World\"");
  EXPECT_EQ(V(T, u"TextAlign"), "left");
  // 1400 / 18 = 77.8, rounded to 78.
  EXPECT_EQ(V(T, u"LineSpacing"), "78");
  EXPECT_EQ(V(T, u"FontStyle"), "Bold,StrikeOut");
  EXPECT_EQ(V(T, u"FontSize"), "18");
  // Old colours are single numbers with red in the lowest byte: 255 is red, and 16711680
  // (0xFF0000) is blue.
  EXPECT_EQ(V(T, u"TextColor"), "255,0,0");
  EXPECT_EQ(V(T, u"ShadowColor"), "0,0,255");
  // The old key has the opposite sense, so HideShadow=0 switches the shadow on.
  EXPECT_EQ(V(T, u"ShadowEnable"), "1");
  // "left" measures as the left alignment, the bold face included.
  TSize Size;
  int32_t Half = 0;
  // Measures the same text again with the same font, style and alignment, so the sizes expected
  // below follow the fonts in use instead of being fixed numbers.
  MeasureOldText(Size, Half, 18, u"\"Hello^&World\"", u"Arial", FontStyleBit(fs_Bold) | FontStyleBit(fs_StrikeOut),
                 ta_Left);
  EXPECT_EQ(V(T, u"BitmapSize"), std::to_string(Size.cx) + "," + std::to_string(Size.cy));
  EXPECT_NEAR(std::stod(V(T, u"ShadowDistance")), 100.0 / 3 / Half, 1e-9);
  EXPECT_NEAR(std::stod(V(T, u"MaxVisibleWidth")), Size.cx * 100.0 / 800, 1e-9);
  // The block's height as a share of the show's 600 pixels.
  EXPECT_NEAR(std::stod(V(T->FindObject(u"KeyPoint1"), u"ScaleY")), Size.cy * 100.0 / 600, 1e-4);
}

TEST_F(OldSlideObjects, HyperlinksAndButtons) {
  // The text comes from Caption here, not from numbered lines. No colour is stored for the clicked
  // state, which therefore comes out black.
  TIniObject* L = Make("object1_Caption=Visit\nobject1_Lnk_Color=255\nobject1_Lnk_moved_Color=65280\n", u"Text1",
                       u"Text");
  ConvertOldText(Ini.Get(), u"Slide1", L, u"object1_", Groups, Show, true, false, false);
  EXPECT_EQ(V(L, u"Text"), "\"Visit\"");
  EXPECT_EQ(V(L, u"TextColor"), "255,0,0");
  EXPECT_EQ(V(L, u"TextColorHover"), "0,255,0");
  EXPECT_EQ(V(L, u"TextColorClick"), "0,0,0");
  EXPECT_EQ(V(L, u"TranspForClick"), "0");

  // The minimum width is a percentage of the height: 120 / 40 gives 300.
  TIniObject* B = Make(
      "object1_Width=120\nobject1_Height=40\nobject1_Caption=Go\nobject1_action=2\nobject1_Def_font_color=0\n"
      "object1_Font_color=65280\nobject1_Transparent=1\n",
      u"Button1", u"Button");
  ConvertOldButton(Ini.Get(), u"Slide1", B, u"object1_", Groups, Show, false);
  EXPECT_EQ(V(B, u"BtnMinWidth"), "300");
  EXPECT_EQ(V(B, u"Theme"), "Transparent");
  EXPECT_EQ(V(B, u"Action"), "NextSlide");
  TIniObject* C = B->FindObject(u"Text1");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(StringToSysPath(C->GetValue()), "Text");
  // Button and caption carry the same action, but the caption is transparent for clicks.
  EXPECT_EQ(V(C, u"Action"), "NextSlide");
  EXPECT_NE(V(C, u"GUID"), V(B, u"GUID"));
  EXPECT_EQ(V(C, u"TranspForClick"), "1");
  // With Def_font_color=0 the stored Font_color counts, and 65280 is green.
  EXPECT_EQ(V(C, u"TextColor"), "0,255,0");
  TIniObject* K = C->FindObject(u"KeyPoint1");
  // The caption sits in the middle of its button, in the button's own coordinates.
  EXPECT_EQ(V(K, u"Position"), "0,0");
  EXPECT_EQ(V(K, u"CenterPos"), "0,0");
  // The button's own key point is its only other child, before the caption.
  EXPECT_EQ(StringToSysPath(B->FindFirstObject()->GetName()), "KeyPoint1");
}

TEST_F(OldSlideObjects, ZeroSidesWriteNothingUndefined) {
  // Saves whatever tree Ini holds at the time of the call, so it works again after the next
  // Make(). The ASSERT inside leaves just the lambda, not the test.
  auto NothingUndefined = [&] {
    TByteString S;
    ASSERT_TRUE(Ini->SaveToValueString(S));
    const std::string Text = StringToSysPath(S.ToString());
    for (const char* Bad : {"nan", "inf", "NaN", "Inf"}) EXPECT_EQ(Text.find(Bad), std::string::npos) << Text;
  };
  TIniObject* B = Make("object1_Width=120\nobject1_Height=0\nobject1_Caption=Go\n", u"Button1", u"Button");
  // A height of 0 would make the ratio behind BtnMinWidth a division by zero, and a show of 0 x 0
  // does the same to position and scale. The key is left out, and the others fall back to 0,0 and
  // 100.
  ConvertOldButton(Ini.Get(), u"Slide1", B, u"object1_", Groups, {0, 0}, true);
  NothingUndefined();
  EXPECT_EQ(V(B, u"BtnMinWidth"), "<none>");
  EXPECT_EQ(V(B->FindObject(u"KeyPoint1"), u"Position"), "0,0");
  EXPECT_EQ(V(B->FindObject(u"KeyPoint1"), u"ScaleX"), "100");
  // The line spacing is divided by the font size, so a size of 0 has to be caught and gives 0.
  TIniObject* T = Make("object1_TextCount=1\nobject1_Text1=x\nobject1_Font_Size=0\n", u"Text1", u"Text");
  ConvertOldText(Ini.Get(), u"Slide1", T, u"object1_", Groups, {0, 0}, false, false, true);
  NothingUndefined();
  EXPECT_EQ(V(T, u"LineSpacing"), "0");
}

TEST_F(OldSlideObjects, AHugeLineCountReadsOnlyTheKeysThere) {
  // Lines without a key come out empty but still add their separator. Two thousand million of them
  // would make a text of several gigabytes.
  TIniObject* T = Make("object1_TextCount=2147483647\nobject1_Text1=only\n", u"Text1", u"Text");
  ConvertOldText(Ini.Get(), u"Slide1", T, u"object1_", Groups, Show, false, false, false);
  const std::string Text = V(T, u"Text");
  EXPECT_LT(Text.size(), 64u);
  // The quote, "only" and the separators of at least two empty lines.
  EXPECT_EQ(Text.substr(0, 9), "\"only^&^&");
}

}  // namespace
