// Image objects: the names they ask the show's file accessor for, their
// keys, crop and border, sprite cells, mip levels, profile lookups and the
// main-image lookups.
#include <gtest/gtest.h>

#include "../SlideIniUtil.h"
#include "SceneFiles.h"
#include "gpu/textures/ColorGradeTables.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/imagery/BorderGenerator.h"
#include "slideshow/scene/KivImage.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

void ExpectSize(const TFloatSize& Got, float W, float H) {
  EXPECT_FLOAT_EQ(Got.cx, W);
  EXPECT_FLOAT_EQ(Got.cy, H);
}

// A slide of image objects over a host whose file source holds the
// pictures the test adds.
struct TImageScene {
  TRef<TFakeSource> Source = MakeRef<TFakeSource>();
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TKivSlideHost> Host;
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;
  std::vector<int32_t> ResourceAsks;

  TImageScene() {
    // The visible size and ProjectScreenSize differ, so a request that carries both shows which is
    // which. The resource callback notes each index it is asked for and answers with a picture of
    // only 4 x 4, a size that no check expects.
    Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
        Accessor.Get(), false, u"", [] { return TSize{1280, 720}; }, nullptr, nullptr, [this](int32_t Index) {
          ResourceAsks.push_back(Index);
          return ALLOCIMAGEFROMBITMAP(PlainPicture(4, 4, PF_BGR8, {1, 2, 3, 255})->Duplicate(), true, u"r");
        }));
    Host->ProjectScreenSize = {1920, 1080};
  }
  // The slide is built on a plain pointer to the host, so it goes first. Both go before the
  // members do, while ResourceAsks, which the host's callback writes to, still exists.
  ~TImageScene() {
    Slide.Reset();
    Host.Reset();
  }
  void AddPicture(const String& Name, int32_t W, int32_t H) {
    Source->Pictures[Name] = PlainPicture(W, H, PF_BGRA8, {0, 0, 255, 255});
  }
  // Body: objects inside the root container; the slide lasts one second.
  void Load(const std::string& Body, TFloatSize Size = {200, 200}) {
    Ini = IniFromText("[Main]\n[Slide]\nobject Container:Root\n" + Body +
                      "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n");
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Host.Get(), 0, nullptr));
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    // The slide takes its size after the objects are read, once as its own size and once as the
    // visible one. Tests that look at pictures or sizes still call At afterwards.
    Slide->SetSize(Size);
    Slide->VisSizeUpdate(Size);
  }
  // Counts only the root's direct children, in INI order, so a nested image is out of reach here.
  // An item of another type comes back as null.
  TKivImage* Image(int32_t I = 0) { return dynamic_cast<TKivImage*>(Slide->GetItem(I)); }
  void At(double T) { Slide->SetTime(T, false, true); }
};

// Keys, KeyFrame and Children are pasted in as they are, so each one that is not empty must end
// with a newline or it would run into the next line. Children come before the closing end, which
// nests them in this object.
std::string ImageObj(const std::string& Name, const std::string& Keys, const std::string& KeyFrame = "",
                     const std::string& Children = "") {
  return "object " + Name + ":Image\n" + Keys + "object KeyPoint1:KeyPoint\nTime=0\n" + KeyFrame + "end\n" +
         Children + "end\n";
}

struct TRequestCase {
  const char* Keys;
  const char16_t* Request;
  const char16_t* ImageName;  // after the fetch
};

class ImageRequests : public testing::TestWithParam<TRequestCase> {};

TEST_P(ImageRequests, AskTheAccessorForTheName) {
  TImageScene S;
  S.Load(ImageObj("I", GetParam().Keys));
  S.At(0);
  ASSERT_TRUE(S.Image());
  ASSERT_FALSE(S.Source->Requests.empty());
  // Only the first request is compared: a name such as "Mask: a.png" makes the host ask the source
  // for the inner name as well, which adds another entry.
  EXPECT_EQ(S.Source->Requests.front(), String(GetParam().Request));
  EXPECT_EQ(S.Image()->ImageName, String(GetParam().ImageName));
}

// Among these cases just the animated GIFs get the suffix, and it stays out of ImageName. The
// effect request carries the index 3, the visible size 1280 x 720 and ProjectScreenSize 1920 x
// 1080. It takes the place of a.png, and after the fetch ImageName holds just the last two
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Names, ImageRequests,
    testing::Values(
        TRequestCase{"ImageName=pics/a.png\n", u"pics/a.png", u"pics/a.png"},
        TRequestCase{"ImageName=a.png\nRestoreAlpha=1\n", u"Mask: a.png", u"a.png"},
        TRequestCase{"ImageName=a.gif\nAnimEnable=1\nAnimColumns=4\nAnimCount=4\n", u"a.gif|framesatlas", u"a.gif"},
        // Upper case too, the file named as it is.
        TRequestCase{"ImageName=a.GIF\nAnimEnable=1\nAnimColumns=4\nAnimCount=4\n", u"a.GIF|framesatlas", u"a.GIF"},
        TRequestCase{"ImageName=a.gif\n", u"a.gif", u"a.gif"},
        TRequestCase{"ImageName=a.png\nReplaceWithEffectBuffer=3\n", u"EffectResource:3, 1280, 720, 1920, 1080",
                     u"1920, 1080"}));

// The resource itself is 4 x 4, yet both sizes must come out as the slide's 320 x 180, not as the
// host's visible 1280 x 720. ResourceAsks also shows that index 3 was fetched once.
TEST(KivImage, EffectBufferTakesTheSlidesSize) {
  TImageScene S;
  S.Load(ImageObj("I", "ReplaceWithEffectBuffer=3\n"), {320, 180});
  S.At(0);
  EXPECT_EQ(S.ResourceAsks, std::vector<int32_t>{3});
  EXPECT_EQ(S.Image()->GetOrigSize(), (TSize{320, 180}));
  ExpectSize(S.Image()->Size, 320, 180);
  EXPECT_EQ(S.Image()->GetEmbeddedProfile(), nullptr);
}

TEST(KivImage, KeysAndDefaults) {
  // Built without a host or properties, so these values come from construction alone. Loading can
  // overwrite them: MipLodBias starts at -0.5 but is 0 after a load that finds no key.
  TRef<TKivImage> Fresh = TRef<TKivImage>::Adopt(new TKivImage(nullptr, nullptr));
  EXPECT_FLOAT_EQ(Fresh->MipLodBias, -0.5f);
  EXPECT_EQ(Fresh->ImageIndex, NOIMAGEINDEX);
  EXPECT_EQ(Fresh->PreloadedMipIndex, -1);
  EXPECT_EQ(Fresh->Filtering, fm_Default);
  EXPECT_TRUE(Fresh->AntialiasedBorder);

  TImageScene S;
  S.Load(ImageObj("A", "ImageName=a.png\n") +
         ImageObj("B", "ImageName=b.png\nMipLodBias=1.5\nFiltering=bilinear\nAntialiased=0\nImageIndex=2\n"));
  EXPECT_FLOAT_EQ(S.Image(0)->MipLodBias, 0);  // a missing key reads as 0
  EXPECT_EQ(S.Image(0)->ImageIndex, NOIMAGEINDEX);
  EXPECT_FLOAT_EQ(S.Image(1)->MipLodBias, 1.5f);
  EXPECT_EQ(S.Image(1)->Filtering, fm_Bilinear);
  EXPECT_FALSE(S.Image(1)->AntialiasedBorder);
  EXPECT_EQ(S.Image(1)->ImageIndex, 2);
}

TEST(KivImage, CropAndBorderSetTheSize) {
  TImageScene S;
  S.AddPicture(u"a.png", 200, 100);
  S.Load(ImageObj("A", "ImageName=a.png\n") +
         ImageObj("B", "ImageName=a.png\nEnableBorder=1\nBorderWidth=10\nEnableCrop=1\nCropRect=10,0,10,0\n"));
  S.At(0);
  TKivImage* A = S.Image(0);
  ExpectSize(A->Size, 200, 100);
  EXPECT_EQ(A->LoadedImageSize, (TSize{200, 100}));
  TKivImage* B = S.Image(1);
  TBorderParams P = DEF_BORDERPARAMS;
  P.EnableBorder = P.EnableCrop = true;
  P.BorderWidth = 10;
  P.CropRect = {10, 0, 10, 0};
  float BW = 0;
  // The expected crop and border width come from the same function the border code offers, so the
  // test pins how the image applies them and not the crop arithmetic. BW is an output; were it 0,
  // the size checks below would pass without any border.
  const TFloatRect R = GetFoolproofRect(P, {200, 100}, 1.0f, BW);
  ASSERT_GT(BW, 0);
  EXPECT_EQ(B->CropRect.Left, R.Left);
  EXPECT_EQ(B->CropRect.Right, R.Right);
  EXPECT_LT(R.GetW(), 200);
  // The border lies outside the cropped picture, once on each side, hence twice BW.
  EXPECT_FLOAT_EQ(B->Size.cx, R.GetW() + 2 * BW);
  EXPECT_FLOAT_EQ(B->Size.cy, R.GetH() + 2 * BW);
  EXPECT_EQ(B->BorderOffset.X, BW);
  EXPECT_TRUE(B->ReadBorderParams.EnableBorder);
  EXPECT_EQ(B->BorderDrawColor, CLA_WHITE);
}

TEST(KivImage, SpriteCellsFollowTheSlidesTime) {
  TImageScene S;
  S.AddPicture(u"s.png", 200, 100);
  S.Load(ImageObj("S", "ImageName=s.png\nAnimEnable=1\nAnimColumns=2\nAnimRows=2\nAnimCount=4\nAnimInterval=100\n"));
  S.At(0);
  TKivImage* I = S.Image();
  ExpectSize(I->Size, 100, 50);  // one cell
  EXPECT_EQ(I->MipIndex, 0);
  // Four cells of 100 ms make a cycle of 400. A boundary still belongs to the earlier cell: 100
  // gives part 0 and 100.5 gives part 1. At 401 the cycle has started over.
  const struct {
    double T;
    int32_t Part;
  } Cases[] = {{50, 0}, {100, 0}, {100.5, 1}, {399, 3}, {401, 0}};
  for (const auto& C : Cases) {
    S.At(C.T);
    EXPECT_EQ(I->GetCurPartNumber(), C.Part) << C.T;
  }
  S.At(50);
  I->ResetModifiedFlags(true);
  EXPECT_FALSE(I->GetModified());
  S.At(150);  // another cell, nothing else changes
  EXPECT_TRUE(I->GetModified());
}

// The 400 px picture is fitted into the 200 px slide and then scaled by the keyframe. The wanted
// size is 4/3 of the shown one, and the cases agree with taking the smallest level that still
// reaches it: for 40 px, 53 is wanted, level 2 has 100 and level 3 would have only 50.
TEST(KivImage, MipLevelFollowsTheVisibleSize) {
  const struct {
    const char* Keys;
    int32_t Mip;
  } Cases[] = {
      {"", 0},                                              // 200 px shown: 267 wanted of 400
      {"ScaleX=50\nScaleY=50\n", 1},                        // 100 px shown: 133 wanted, level 1 is 200
      {"ScaleX=20\nScaleY=20\n", 2},                        // 40 px: 53 wanted, level 2 is 100
  };
  for (const auto& C : Cases) {
    TImageScene S;
    S.AddPicture(u"m.png", 400, 400);
    S.Load(ImageObj("M", "ImageName=m.png\n", C.Keys));
    S.At(0);
    EXPECT_EQ(S.Image()->MipIndex, C.Mip) << C.Keys;
  }
}

TEST(KivImage, ProfileLookupConvertsIntoTheOutputProfile) {
  TImageScene S;
  S.AddPicture(u"adobe.png", 8, 8);
  S.AddPicture(u"plain.png", 8, 8);
  S.Source->Profiles[u"adobe.png"] = TRef<TColorProfile>::Share(ADOBERGB);
  S.Load(ImageObj("A", "ImageName=adobe.png\n") + ImageObj("B", "ImageName=plain.png\n"));
  S.At(0);
  TSysBitmap* L = S.Image(0)->GetEmbeddedProfile();
  ASSERT_TRUE(L);
  EXPECT_EQ(L->Width, EDGE);
  EXPECT_EQ(L->Height, EDGE * EDGE);
  // The lookup is the identity pushed through the transform.
  TRef<TSysBitmap> Id = TRef<TSysBitmap>::Adopt(AllocSysBitmap(EDGE, EDGE * EDGE, PF_BGR8));
  GetIdentityVol24(Id.Get());
  int32_t Differ = 0;
  for (int32_t Y = 0; Y < L->Height; ++Y)
    for (int32_t X = 0; X < L->Width; ++X) Differ += !(L->Pixels24(Y)[X] == Id->Pixels24(Y)[X]);
  // Asking for more than a quarter of the entries to differ shows a real conversion without fixing
  // exact colours.
  EXPECT_GT(Differ, L->Width * L->Height / 4);
  EXPECT_EQ(S.Image(1)->GetEmbeddedProfile(), nullptr);

  // The flag is global, so it is put back with no ASSERT in between that could leave the test
  // early. The getter runs with the flag already false, so the null must have been settled while
  // loading or in At.
  DisableColorManagement = true;
  TImageScene Off;
  Off.AddPicture(u"adobe.png", 8, 8);
  Off.Source->Profiles[u"adobe.png"] = TRef<TColorProfile>::Share(ADOBERGB);
  Off.Load(ImageObj("A", "ImageName=adobe.png\n"));
  Off.At(0);
  DisableColorManagement = false;
  EXPECT_EQ(Off.Image()->GetEmbeddedProfile(), nullptr);
}

TEST(KivImage, ANewNameDropsThePicture) {
  TImageScene S;
  S.AddPicture(u"a.png", 20, 10);
  S.AddPicture(u"b.png", 30, 10);
  S.Load(ImageObj("I", "ImageName=a.png\n"));
  S.At(0);
  TKivImage* I = S.Image();
  ASSERT_TRUE(I->GetImage());
  // Clears Changed, so the checks below show what SetImageName alone does: the same name is
  // ignored, a new one marks the object and drops the picture at once. The new file is fetched
  // later, by UpdateCoord.
  I->ResetModifiedFlags(true);
  I->SetImageName(u"a.png");
  EXPECT_FALSE(I->Changed);
  I->SetImageName(u"b.png");
  EXPECT_TRUE(I->Changed);
  EXPECT_EQ(I->GetImage(), nullptr);
  I->UpdateCoord(false);
  ASSERT_TRUE(I->GetImage());
  EXPECT_EQ(I->LoadedImageSize, (TSize{30, 10}));
  EXPECT_EQ(S.Source->Requests, (std::vector<String>{u"a.png", u"b.png"}));
}

// A has no ImageIndex and is passed over, and its child C comes before A's sibling B. C wins
// although B has the lower index, so tree order decides and not the index value.
TEST(KivImage, MainImageIsTheFirstWithAnIndexDepthFirst) {
  TImageScene S;
  S.AddPicture(u"c.png", 30, 20);
  S.Load(ImageObj("A", "ImageName=a.png\n", "", ImageObj("C", "ImageName=c.png\nImageIndex=1\n")) +
         ImageObj("B", "ImageName=b.png\nImageIndex=0\n") + "object F:Frame\nSize=10,10\nend\n");
  S.At(0);
  String Name;
  // Starts at an impossible size, so a lookup that left it alone would fail the check.
  TSize Size{-1, -1};
  TKivObject* Main = FINDMAINOBJECT(S.Slide.Get(), Name, Size);
  ASSERT_TRUE(Main);
  EXPECT_EQ(Main->Name.View(), "C");
  EXPECT_EQ(Name, u"c.png");
  EXPECT_EQ(Size, (TSize{30, 20}));
  Name.clear();
  TKivObject* Zero = FINDMAINOBJECTWITHINDEX(S.Slide.Get(), 0, Name, Size);
  ASSERT_TRUE(Zero);
  EXPECT_EQ(Zero->Name.View(), "B");
  EXPECT_EQ(FINDMAINOBJECTWITHINDEX(S.Slide.Get(), 5, Name, Size), nullptr);
  TKivObject* Frame = S.Slide->GetItem(2);
  EXPECT_EQ(FINDMAINOBJECT(Frame, Name, Size), nullptr);
}

}  // namespace
