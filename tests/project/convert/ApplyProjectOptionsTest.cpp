// Project options copied onto the main picture of a slide.
#include <gtest/gtest.h>

#include "base/ByteString.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "project/convert/ApplyProjectOptions.h"

namespace {

// Parses the text anew on each call, so a test may edit its tree without touching another's.
// Slide1 lists p2 before p1 on purpose: taking the first Image in file order would pick the wrong
// picture. Slide4 has no picture at all.
TRef<TIniFile> Slides() {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(
      "[main]\nopt_global_ShadowSize=7\n"
      // One key point; a second picture with a higher index is not the main one.
      "[Slide1]\nobject p2:Image\n  ImageIndex=2\n  object k:KeyPoint\n    ScaleX=50\n  end\nend\n"
      "object p1:Image\n  ImageIndex=1\n  object k:KeyPoint\n    ScaleX=100\n    ScaleY=100\n  end\nend\n"
      // A pan: two key points.
      "[Slide2]\nobject p:Image\n  ImageIndex=1\n  object a:KeyPoint\n    ScaleX=100\n  end\n"
      "  object b:KeyPoint\n    ScaleX=120\n  end\nend\n"
      // Key points nested in a child block.
      "[Slide3]\nobject p:Image\n  ImageIndex=1\n  FitMode=PlaceInto\n  object a:KeyPoint\n  end\n"
      "  object m:Mask\n    object deep:KeyPoint\n    end\n  end\n  object b:keypoint\n  end\nend\n"
      "[Slide4]\nx=1\n"));
  return Ini;
}

std::string OptValue(TIniList* L, const char16_t* Key) { return StringToSysPath(L->GetString(Key, u"<none>")); }

// Writes keys as name=value and child objects as name:type without going into the children.
// Comparing the whole string therefore also checks order, and that no extra key was added.
std::string OptItems(TIniList* L) {
  std::string S;
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    TIniItem* It = L->GetItem(I);
    S += StringToSysPath(It->GetName()) + (It->IsIdent() ? "=" + StringToSysPath(It->GetValue()) : ":" +
                                                                StringToSysPath(It->GetValue())) + ";";
  }
  return S;
}

TEST(ApplyProjectOptions, ScreenPercentOnlyOnStillPictures) {
  TRef<TIniFile> Ini = Slides();
  // Slide3 and Slide4 are included to show that nested key points and a slide without a picture
  // are tolerated.
  for (int32_t N = 1; N <= 4; ++N) SetMainImagePercents(Ini->FindSectionNum(u"Slide", N), 80);
  SetMainImagePercents(nullptr, 80);
  TIniObject* P1 = Ini->FindSection(u"Slide1")->FindObject(u"p1");
  EXPECT_EQ(OptValue(P1->FindObject(u"k"), u"ScaleX"), "80");
  EXPECT_EQ(OptValue(P1->FindObject(u"k"), u"ScaleY"), "80");
  // Either setting 80 or scaling by 80 percent (50 to 40) would show here if p2 were touched.
  EXPECT_EQ(OptValue(Ini->FindSection(u"Slide1")->FindObject(u"p2")->FindObject(u"k"), u"ScaleX"), "50");
  TIniObject* Pan = Ini->FindSection(u"Slide2")->FindObject(u"p");
  EXPECT_EQ(OptValue(Pan->FindObject(u"a"), u"ScaleX"), "100");
  EXPECT_EQ(OptValue(Pan->FindObject(u"b"), u"ScaleX"), "120");
  // A key missing from a pan's key point is not added either.
  EXPECT_EQ(OptValue(Pan->FindObject(u"a"), u"ScaleY"), "<none>");
}

TEST(ApplyProjectOptions, ShadowKeysCopiedAsStored) {
  TRef<TIniFile> Ini = Slides();
  TIniSection* S = Ini->FindSection(u"Slide1");
  SetMainImageShadow(S, Ini->FindSection(u"main"));
  TIniObject* P1 = S->FindObject(u"p1");
  // A shadow option missing from [main] is still written, with an empty value; ShadowSize has the
  // 7 of opt_global_ShadowSize. The new keys land before the child object k.
  EXPECT_EQ(OptItems(P1),
            "ImageIndex=1;ShadowEnable=;ShadowSize=7;ShadowColor=;ShadowOpacity=;ShadowDistance=;ShadowAngle=;"
            "ShadowSpreadIndex=;k:KeyPoint;");
  TIniObject* Pan = Ini->FindSection(u"Slide2")->FindObject(u"p");
  SetMainImageShadow(Ini->FindSection(u"Slide2"), Ini->FindSection(u"main"));
  EXPECT_EQ(OptValue(Pan, u"ShadowSize"), "<none>");
}

TEST(ApplyProjectOptions, FitModes) {
  TRef<TIniFile> Ini = Slides();
  TIniSection* S = Ini->FindSection(u"Slide1");
  SetMainImageMode(S, 1);
  EXPECT_EQ(OptValue(S->FindObject(u"p1"), u"FitMode"), "Cover");
  // Going back to PlaceInto makes the Cover check after SetMainImageCoverMode prove something.
  SetMainImageMode(S, 0);
  EXPECT_EQ(OptValue(S->FindObject(u"p1"), u"FitMode"), "PlaceInto");
  SetMainImageCoverMode(S);
  EXPECT_EQ(OptValue(S->FindObject(u"p1"), u"FitMode"), "Cover");
  SetMainImageCoverMode(Ini->FindSection(u"Slide2"));
  EXPECT_EQ(OptValue(Ini->FindSection(u"Slide2")->FindObject(u"p"), u"FitMode"), "<none>");
}

TEST(ApplyProjectOptions, ZoomReplacesEveryKeyPoint) {
  TRef<TIniFile> Ini = Slides();
  // Key points are found by type at any depth: the one inside m and the lower-case "keypoint" b
  // have to go too, while m itself stays.
  SetMainImageZoomEffect(Ini->FindSection(u"Slide3"), 100, 100, 150, 140);
  SetMainImageZoomEffect(Ini->FindSection(u"Slide4"), 100, 100, 150, 140);
  TIniObject* P = Ini->FindSection(u"Slide3")->FindObject(u"p");
  EXPECT_EQ(OptItems(P), "ImageIndex=1;FitMode=PlaceInto;m:Mask;KeyPoint1:KeyPoint;KeyPoint2:KeyPoint;");
  EXPECT_EQ(P->FindObject(u"m")->FindFirstObject(), nullptr);
  // Both new key points have Time=0 and differ in Origin and scale: 100/100 at SlideBegin, 150/140
  // at SlideEnd.
  EXPECT_EQ(OptItems(P->FindObject(u"KeyPoint1")),
            "Time=0;Origin=SlideBegin;Opacity=100;Angle=0;ScaleX=100;ScaleY=100;Position=0,0;CenterPos=0,0;"
            "AngleX=0;AngleY=0;ZPos=0;");
  EXPECT_EQ(OptItems(P->FindObject(u"KeyPoint2")),
            "Time=0;Origin=SlideEnd;Opacity=100;Angle=0;ScaleX=150;ScaleY=140;Position=0,0;CenterPos=0,0;"
            "AngleX=0;AngleY=0;ZPos=0;");
  EXPECT_EQ(OptItems(Ini->FindSection(u"Slide4")), "x=1;");
}

}  // namespace
