// The object steps of the rungs below format 17, run through the ladder on
// small projects: pixel geometry to percentages, button sizes, shadows, crop
// margins, GIF tags and blur flags.
#include "project/convert/OldGeometrySteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ConvertTestUtil.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vectortext/Vectorizer.h"
#include "ini/IniFile.h"
#include "project/convert/OldTextComments.h"
#include "project/format/IniQueries.h"

namespace {

std::string OldDir() { return std::string(TestDataDir()) + "/project/convert/old/"; }

// The project text converted as if it were a file in the fixture folder,
// with the fixture's button themes.
TRef<TIniFile> ConvertOld(const std::string& Text) {
  return Convert(Text, SysPathToString(OldDir() + "Buttons/"), SysPathToString(OldDir() + "x.kivx"));
}

std::string Key(TIniFile* Ini, const char16_t* Section, const char16_t* Path, const char16_t* Name) {
  TIniList* L = Ini->FindSection(Section);
  if (Path[0]) L = FindIniObject(L, Path);
  return L ? StringToSysPath(L->GetString(Name, u"<none>")) : "<no object>";
}

double Num(TIniFile* Ini, const char16_t* Section, const char16_t* Path, const char16_t* Name) {
  return std::stod(Key(Ini, Section, Path, Name));
}

std::string SavedText(TIniFile* Ini) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  EXPECT_TRUE(Ini->SaveToStream(S.Get(), false));
  return StreamText(S.Get());
}

void ExpectFinite(TIniFile* Ini) {
  const std::string T = SavedText(Ini);
  for (const char* Bad : {"inf", "nan", "INF", "NAN"}) EXPECT_EQ(T.find(Bad), std::string::npos) << Bad << "\n" << T;
}

// Format 10 on an 800 x 600 output: a top-level fixed-size box is fitted
// into the slide and its key-point scales follow; positions of absolute
// objects become percent of the parent doubled.
TEST(OldGeometry, FixedSizeTopLevelObjectsAreFittedAndPositionsBecomePercent) {
  TRef<TIniFile> Ini = ConvertOld(
      "[main]\nMinorVersion=10\nopt_scr_width=800\nopt_scr_height=600\n"
      "[Slide1]\n"
      "object B:Box\n  FitMode=None\n  PosMode=Absolute\n  Size=400,200\n"
      "  object k:KeyPoint\n    ScaleX=50\n    Position=200,150\n  end\n"
      "  object Inner:Box\n    Size=100,100\n    PosMode=Absolute\n"
      "    object k:KeyPoint\n      Position=50,25\n    end\n  end\n"
      "end\n"
      "object Keep:Box\n  Size=10,10\n  object k:KeyPoint\n    Position=7,8\n  end\nend\n");
  ASSERT_TRUE(Ini);
  // Slide 1 is wider than the parent (2 > 4/3): scaled against the widths.
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:k", u"ScaleX"), "25");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:k", u"ScaleY"), "50");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B", u"FitMode"), "PlaceInto");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B", u"PosMode"), "Percent");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:k", u"Position"), "50,50");
  // The inner object is placed in its parent's 400 x 200.
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:Inner:k", u"Position"), "25,25");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:Inner:k", u"ScaleX"), "<none>");
  // "PosMode" absent counts as percent: untouched, yet written.
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Keep", u"PosMode"), "Percent");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Keep:k", u"Position"), "7,8");
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"opt_scr_width"), "800");
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"opt_scr_fullfixedsize"), "<none>");
}

TEST(OldGeometry, FullScreenProjectsWorkOnTheFittedScreenAndNoteFixedSizes) {
  // 1920 x 1080 (the headless screen) at 1.6 gives 1728 x 1080.
  TRef<TIniFile> Ini = ConvertOld(
      "[main]\nMinorVersion=10\nopt_scr_full=1\nopt_scr_ratio=1.6\n"
      "[Slide1]\nobject B:Box\n  FitMode=None\n  PosMode=Absolute\n  Size=10,10\n"
      "  object k:KeyPoint\n    Position=864,540\n  end\nend\n");
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:k", u"Position"), "100,100");
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"opt_scr_fullfixedsize"), "1");
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"opt_scr_width"), "1728");
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"opt_scr_height"), "1080");
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"opt_scr_ratio"), "<none>");

  // A fixed-size object inside another one leaves the flag alone.
  Ini = ConvertOld(
      "[main]\nMinorVersion=10\nopt_scr_full=1\n"
      "[Slide1]\nobject B:Box\n  Size=10,10\n  object C:Box\n    FitMode=None\n  end\nend\n");
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"opt_scr_fullfixedsize"), "<none>");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:C", u"FitMode"), "PlaceInto");
}

// A working size with a zero side, objects without a size and a button
// whose text has no height switch the scaling off: nothing infinite is
// written.
TEST(OldGeometry, ZeroSizesWriteNoInfinities) {
  TRef<TIniFile> Ini = ConvertOld(
      "[main]\nMinorVersion=10\nopt_scr_width=0\nopt_scr_height=600\n"
      "[Slide1]\n"
      "object B:Box\n  FitMode=None\n  PosMode=Absolute\n  Size=400,200\n"
      "  object k:KeyPoint\n    Position=200,150\n  end\n"
      "  object Z:Box\n    FitMode=None\n    PosMode=Absolute\n    Size=0,0\n"
      "    object k:KeyPoint\n      Position=1,1\n    end\n  end\n"
      "end\n"
      "object Btn:Button\n  ShadowEnable=1\n  FitMode=Cover\n"
      "  object T:Text\n    BitmapSize=200,0\n  end\n  object k:KeyPoint\n  end\nend\n"
      "object Txt:Text\n  Text=\"\"\n  BitmapSize=0,0\nend\n"
      "object Pic:Image\n  ImageName=/no/such/file.png\n  CropRect=1,2,3,4\nend\n");
  ASSERT_TRUE(Ini);
  ExpectFinite(Ini.Get());
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:k", u"Position"), "200,150");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"BorderWidth"), "3.4");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"CropRect"), "0,0,0,0");
}

// The fixture theme's button is 40 high: a 200 x 50 text at the default
// text scale gives 40 x 100 / 100, 40 x 100 / 100 + 20 x 200 / 50 = 120.
TEST(OldGeometry, ButtonsGetTheirSizeFromTheThemeAndTheirText) {
  TRef<TMemoryStream> Empty = TextStream("");
  TRef<TKivConverter1> C = MakeRef<TKivConverter1>(Empty.Get(), SysPathToString(OldDir() + "x.kivx"), 500);
  C->ButtonsPath = SysPathToString(OldDir() + "Buttons/");
  TOldGeometrySteps Steps(C.Get());
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  TIniSection* S = Ini->GetSection(u"Slide1");
  auto* Btn = new TIniObject(S, u"Btn", u"Button");
  auto* T = new TIniObject(Btn, u"T", u"Text");
  T->SetString(u"BitmapSize", u"200,50");
  EXPECT_EQ(Steps.GetBtnSize(Btn).cx, 120);
  EXPECT_EQ(Steps.GetBtnSize(Btn).cy, 40);
  // A wide minimum wins; a missing theme measures only the width terms.
  Btn->SetString(u"BtnMinWidth", u"500");
  EXPECT_EQ(Steps.GetBtnSize(Btn).cx, 200);
  Btn->SetString(u"Theme", u"missing");
  EXPECT_EQ(Steps.GetBtnSize(Btn).cx, 0);
  EXPECT_EQ(Steps.GetBtnSize(Btn).cy, 0);
  // A theme that is not installed is drawn as "Aqua", and measured so.
  TTempFolder Tmp;
  std::filesystem::create_directories(Tmp.SysPath() + "/Aqua");
  std::filesystem::copy_file(OldDir() + "Buttons/aqua/btn.ini", Tmp.SysPath() + "/Aqua/btn.ini");
  C->ButtonsPath = SysPathToString(Tmp.SysPath() + "/");
  Btn->SetString(u"Theme", u"Silver");
  EXPECT_EQ(Steps.GetBtnSize(Btn).cx, 200);
  EXPECT_EQ(Steps.GetBtnSize(Btn).cy, 40);
  C->ButtonsPath = SysPathToString(OldDir() + "Buttons/");
  // Picture objects measure their file's header, found next to the project.
  auto* Pic = new TIniObject(S, u"Pic", u"Image");
  Pic->SetString(u"ImageName", u"D:\\Shows\\pic400x200.png");
  EXPECT_EQ(Steps.GetAnyObjectSize(Pic).cx, 400);
  EXPECT_EQ(Steps.GetAnyObjectSize(Pic).cy, 200);
}

// Format 13: button key points are refitted against their real size; its
// shadow (enabled) follows the button's shape, a text's shadow is rescaled
// even without "ShadowEnable", a button's only with it.
TEST(OldGeometry, ButtonKeyPointsAndShadows) {
  TRef<TIniFile> Ini = ConvertOld(
      "[main]\nMinorVersion=11\nopt_scr_width=800\nopt_scr_height=600\n"
      "[Slide1]\n"
      "object Btn:Button\n  ShadowEnable=1\n  ShadowSize=10\n"
      "  object T:Text\n    BitmapSize=200,50\n  end\n"
      "  object k:KeyPoint\n    ScaleX=100\n    ScaleY=100\n  end\nend\n"
      "object Plain:Button\n  ShadowSize=10\n  object T:Text\n    BitmapSize=200,50\n  end\nend\n");
  ASSERT_TRUE(Ini);
  // 120 x 40 in 800 x 600: h = 100 x (800 x 40 / 120) / 100; scale 100 h / 600.
  const double H = float(100.0 * (800.0 * 40 / 120) / 100);
  EXPECT_NEAR(Num(Ini.Get(), u"Slide1", u"Container:Btn:k", u"ScaleY"), 100 * H / 600, 1e-6);
  EXPECT_NEAR(Num(Ini.Get(), u"Slide1", u"Container:Btn:k", u"ScaleX"), 100 * H / 600, 1e-6);
  EXPECT_NEAR(Num(Ini.Get(), u"Slide1", u"Container:Btn", u"ShadowSize"), std::sqrt(120.0 / 40) * 10, 1e-6);
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Plain", u"ShadowSize"), "10");
}

// Format 11: a text's shadow is rescaled by the square root of its bitmap
// area over half the measured line height; without measures it stays.
TEST(OldGeometry, TextShadowsFollowTheMeasuredLineHeight) {
  InstallFontServices();
  const std::string Project =
      "[main]\nMinorVersion=11\n"
      "[Slide1]\nobject T:Text\n  Text=\"Wide^&line\"\n  FontSize=36\n  BitmapSize=300,100\n  ShadowSize=8\nend\n";
  TInParams In;
  In.Font.Name = u"Arial";
  In.Font.Size = 36;
  In.Lines = {u"Wide", u"line"};
  In.Align = ta_Center;
  const TOutParams Out = GetTextSize(In);
  ASSERT_GT(Out.HalfHeight, 0);
  TRef<TIniFile> Ini = ConvertOld(Project);
  ASSERT_TRUE(Ini);
  EXPECT_NEAR(Num(Ini.Get(), u"Slide1", u"Container:T", u"ShadowSize"), std::sqrt(30000.0) * 8 / Out.HalfHeight, 1e-9);
  const TAllocVectorizerFunc Saved = ALLOCVECTORIZER;
  ALLOCVECTORIZER = nullptr;
  Ini = ConvertOld(Project);
  ALLOCVECTORIZER = Saved;
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:T", u"ShadowSize"), "8");
}

// Format 14: a 400 x 200 picture's crop rectangle 10, 20, 390, 180 becomes
// the margins 2.5, 10, 2.5, 10 (percent of the side each is cut from, as
// the crop is drawn) with the crop on, its border 20 px 10 %; a picture
// without a rectangle gets no crop.
TEST(OldGeometry, CropRectanglesBecomeMarginsOfTheirSides) {
  TRef<TIniFile> Ini = ConvertOld(
      "[main]\nMinorVersion=14\n"
      "[Slide1]\n"
      "object Pic:Image\n  ImageName=C:\\Shows\\pic400x200.png\n  CropRect=10,20,390,180\nend\n"
      "object Whole:Image\n  ImageName=pic400x200.png\n  BorderWidth=40\nend\n");
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"CropRect"), "2.5,10,2.5,10");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"EnableCrop"), "1");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"BorderWidth"), "10");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Whole", u"CropRect"), "<none>");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Whole", u"EnableCrop"), "<none>");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Whole", u"BorderWidth"), "20");
}

// Format 15: an animated GIF's frame atlas is copied into the picture.
TEST(OldGeometry, AnimatedGifTagsAreCopiedIntoTopLevelPictures) {
  TRef<TIniFile> Ini = ConvertOld(
      "[main]\nMinorVersion=15\n"
      "[Slide1]\nobject Pic:Image\n  ImageName=/elsewhere/anim.gif\nend\n"
      "object Still:Image\n  ImageName=pic400x200.png\nend\n");
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"AnimCount"), "2");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"AnimInterval"), "200,200");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"AnimRepCount"), "2");
  EXPECT_EQ(Num(Ini.Get(), u"Slide1", u"Container:Pic", u"AnimColumns") *
                Num(Ini.Get(), u"Slide1", u"Container:Pic", u"AnimRows"),
            2);
  // Rung 27 then switches the animation on.
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Pic", u"AnimEnable"), "1");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Still", u"AnimCount"), "<none>");
}

// Format 16: blur and mip flags become a level-of-detail bias; the project's
// comment blur too.
TEST(OldGeometry, BlurFlagsBecomeALevelOfDetailBias) {
  TRef<TIniFile> Ini = ConvertOld(
      "[main]\nMinorVersion=16\ncomment_blur=1\n"
      "[Slide1]\nZSort=1\n"
      "object Both:Image\n  MipLevels=1\n  SimpleBlure=1\nend\n"
      "object Neither:Text\nend\n"
      "object One:Image\n  MipLevels=1\n  SimpleBlure=0\nend\n"
      "object B:Box\n  MipLevels=1\n  object In:MainImage\n    SimpleBlure=1\n    MipLevels=1\n  end\nend\n");
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Both", u"MipLodBias"), "0.5");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:Neither", u"MipLodBias"), "-0.5");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:One", u"MipLodBias"), "<none>");
  EXPECT_EQ(Key(Ini.Get(), u"Slide1", u"Container:B:In", u"MipLodBias"), "0.5");
  const std::string T = SavedText(Ini.Get());
  EXPECT_EQ(T.find("MipLevels"), std::string::npos);
  EXPECT_EQ(T.find("SimpleBlure"), std::string::npos);
  EXPECT_EQ(T.find("ZSort"), std::string::npos);
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"Comment_LodBias"), "0.5");
  EXPECT_EQ(Key(Ini.Get(), u"main", u"", u"comment_blur"), "<none>");
}

// Each fixture of formats 10 to 16 converts to its expected tree.
TEST(OldGeometry, FixturesOfFormats10To16ConvertToTheirExpectedTrees) {
  for (int MV = 10; MV <= 16; ++MV) {
    SCOPED_TRACE(MV);
    const std::string Base = OldDir() + "format" + std::to_string(MV);
    TRef<TIniFile> In = MakeRef<TIniFile>();
    ASSERT_TRUE(In->LoadFromFile(SysPathToString(Base + ".kivx")));
    TRef<TIniFile> Ini = ConvertOld(SavedText(In.Get()));
    ASSERT_TRUE(Ini);
    TRef<TIniFile> Want = MakeRef<TIniFile>();
    ASSERT_TRUE(Want->LoadFromFile(SysPathToString(Base + ".expected.kivx")));
    // The buttons folder is this checkout's; the expected trees name it
    // "<fixtures>/".
    std::string Got = SavedText(Ini.Get());
    const std::string Here = OldDir();
    for (size_t P = Got.find(Here); P != std::string::npos; P = Got.find(Here)) Got.replace(P, Here.size(), "<fixtures>/");
    EXPECT_EQ(Got, SavedText(Want.Get()));
  }
}

}  // namespace
