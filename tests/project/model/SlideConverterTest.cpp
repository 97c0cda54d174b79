/*
 * Checks the conversion of a slide's old picture keys into an image object, and the exchange of
 * picture and video objects. The conversion reads ShowPic and Picture from the section, leaves
 * them there and adds an object beneath it. The exchanges instead rewrite an existing object, so
 * its place, name and key points survive while keys that belong to the former type go.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProjectTestUtil.h"
#include "project/format/IniQueries.h"
#include "project/model/SlideConverter.h"

namespace {

// Images is the number of objects expected in the section after one conversion, which starts from
// a text with none.
struct TConvertCase {
  const char* Name;
  const char* Slide;
  int32_t Images;
};

class ConvertSlide : public testing::TestWithParam<TConvertCase> {};

TEST_P(ConvertSlide, AddsAnImageObjectOnlyForAShownPicture) {
  TRef<TIniFile> Ini = IniFromText(std::string("[S]\n") + GetParam().Slide);
  TIniSection* S = Ini->FindSection(u"S");
  TRef<TKivSlideConverter> C = MakeRef<TKivSlideConverter>();
  C->ConvertSlide(S, false);
  EXPECT_EQ(TObjectList::GetCount(S->Objects), GetParam().Images);
}

// A picture is hidden by ShowPic=0; a missing key or another text such as "yes" counts as shown.
// An empty Picture adds nothing even with ShowPic=1.
INSTANTIATE_TEST_SUITE_P(Slides, ConvertSlide,
                         testing::Values(TConvertCase{"Hidden", "ShowPic=0\nPicture=/a.jpg\n", 0},
                                         TConvertCase{"NoPicture", "ShowPic=1\nPicture=\n", 0},
                                         TConvertCase{"ShowPicMissing", "Picture=/a.jpg\n", 1},
                                         TConvertCase{"ShowPicOther", "ShowPic=yes\nPicture=/a.jpg\n", 1}),
                         [](const testing::TestParamInfo<TConvertCase>& I) { return std::string(I.param.Name); });

TEST(ConvertSlide, ImageObjectKeysInOrder) {
  TRef<TIniFile> Ini = IniFromText("[S]\nShowPic=1\nPicture=C:\\Pics\\\xC3\xA9t\xC3\xA9.jpg\n");
  TIniSection* S = Ini->FindSection(u"S");
  TRef<TKivSlideConverter> C = MakeRef<TKivSlideConverter>();
  // Since the source keys remain, converting twice adds two objects. The first call's true gives
  // FitMode "None", the second call's false gives "PlaceInto".
  C->ConvertSlide(S, true);
  C->ConvertSlide(S, false);
  ASSERT_EQ(S->Objects->GetCount(), 2);
  TIniObject* I = FindIniObjectByType(S, u"Image", nullptr);
  EXPECT_EQ(I->GetName(), u"Image1");
  EXPECT_EQ(I->GetItem(0)->GetName(), u"GUID");
  EXPECT_TRUE(IsGUIDText(I->GetItem(0)->GetValue()));
  EXPECT_EQ(I->GetItem(1)->GetName(), u"ImageName");
  // The stored data is compared rather than the decoded value, so the name with its non-ASCII
  // letters must be carried over unchanged.
  EXPECT_EQ(I->GetItem(1)->Data, S->FindIdent(u"Picture")->Data);
  EXPECT_EQ(I->GetItem(2)->GetName(), u"FitMode");
  EXPECT_EQ(I->GetItem(2)->GetValue(), u"None");
  TIniObject* K = FindIniObject(I, u"KeyPoint1");
  ASSERT_TRUE(K);
  EXPECT_EQ(K->GetValue(), u"KeyPoint");
  EXPECT_EQ(K->GetCount(), 0);
  // Both objects are called Image1, so the second is reached by continuing the search by type
  // after the first; a search by name could not tell them apart.
  TIniObject* Second = FindIniObjectByType(S, u"Image", I);
  EXPECT_EQ(Second->GetName(), u"Image1");
  EXPECT_EQ(Second->GetString(u"FitMode", u""), u"PlaceInto");
  EXPECT_NE(Second->GetString(u"GUID", u""), I->GetString(u"GUID", u""));
  EXPECT_TRUE(S->FindIdent(u"ShowPic") && S->FindIdent(u"Picture"));
}

TEST(ReplaceObject, PictureToVideoAndBackKeepsPlaceNameAndKeyPoints) {
  TRef<TIniFile> Ini = IniFromText(
      "[S]\nobject Before:Box\nend\n"
      "object Pic:Image\n  GUID={OLD}\n  ImageName=/a.gif\n  Position=1,2\n  MipLodBias=1\n  AnimColumns=4\n  IsMask=1\n"
      "  object KeyPoint1:KeyPoint\n    Time=5\n  end\nend\nobject After:Box\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  TIniObject* O = FindIniObject(S, u"Pic");
  const int32_t Place = O->Index;
  // O stays in use after each exchange, so the object must be changed in place and not replaced by
  // a new one. Its index is noted beforehand to show that it stays between Before and After.
  ReplacePictureByVideo(O, u"/v.mp4", 4000);
  EXPECT_EQ(O->GetValue(), u"Video");
  EXPECT_EQ(O->Index, Place);
  EXPECT_EQ(O->GetString(u"FileName", u""), u"/v.mp4");
  EXPECT_EQ(O->GetString(u"Duration", u""), u"4000");
  EXPECT_EQ(O->GetString(u"AutoRotate", u""), u"1");
  const String VideoGUID = O->GetString(u"GUID", u"");
  EXPECT_TRUE(IsGUIDText(VideoGUID));
  for (const char16_t* Gone : {u"ImageName", u"MipLodBias", u"AnimColumns", u"IsMask"}) EXPECT_FALSE(O->FindIdent(Gone)) << U8(Gone);
  EXPECT_EQ(O->GetString(u"Position", u""), u"1,2");
  // Writing the project out confirms that the new type reaches the text while the name Pic
  // remains.
  EXPECT_NE(IniBytes(Ini.Get()).find("object Pic:Video\r\n"), std::string::npos);

  // These two video keys are added by hand so that the way back has something to remove.
  O->SetString(u"ClipGUID", u"{C}");
  O->SetString(u"Mute", u"1");
  // The final true marks the picture as a mask, which writes IsMask again after the change to
  // video removed it. AutoRotate, added on the way to video, is kept, and a new GUID is given.
  ReplaceVideoByPicture(O, u"/b.png", true);
  EXPECT_EQ(O->GetValue(), u"Image");
  EXPECT_EQ(O->GetString(u"ImageName", u""), u"/b.png");
  EXPECT_EQ(O->GetString(u"IsMask", u""), u"1");
  EXPECT_EQ(O->GetString(u"AutoRotate", u""), u"1");
  EXPECT_NE(O->GetString(u"GUID", u""), VideoGUID);
  for (const char16_t* Gone : {u"FileName", u"Duration", u"ClipGUID", u"Mute"}) EXPECT_FALSE(O->FindIdent(Gone)) << U8(Gone);
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(O, u"KeyPoint1:Time", false)), u"5");
  EXPECT_EQ(S->Objects->GetItem(1), O);
  // Both exchanges must accept a null object and do nothing.
  ReplaceVideoByPicture(nullptr, u"/x", false);
  ReplacePictureByVideo(nullptr, u"/x", 0);
}

}  // namespace
