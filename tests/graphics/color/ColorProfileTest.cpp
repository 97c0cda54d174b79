// Colour profiles, the transform factory chain and single-colour conversion.
#include "graphics/color/ColorProfile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "files/MemoryStream.h"
#include "graphics/color/ICCColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "TempFolder.h"

namespace {

// Restores the factory and the default profile a test changes.
// The built-in profiles and the colour cube of FunkyRGB are caches kept for
// the process's life: made before the first test, so no test counts them.
class TBuiltInProfiles : public testing::Environment {
  void SetUp() override {
    InitColorProfiles();
    InstallICCColorManagement();
    TColorProfile::SRGB2ProfileColor(FUNKYRGB, TFColor{0, 0, 0});
  }
};
testing::Environment* const BuiltInProfiles = testing::AddGlobalTestEnvironment(new TBuiltInProfiles);

class ColorProfileTest : public testing::Test {
protected:
  void SetUp() override {
    InitColorProfiles();
    InstallICCColorManagement();
    FSaved = COLORTRANSFORMFUNC;
  }
  void TearDown() override {
    COLORTRANSFORMFUNC = FSaved;
    SetDefColorProfile(nullptr, true);
  }
  TGetColorTransformFunc FSaved = nullptr;
};

int FactoryCalls = 0;
TColorTransform* CountingEmptyFactory(TColorProfile*, TColorProfile*) {
  ++FactoryCalls;
  return GetEmptyColorTransform();
}

TEST_F(ColorProfileTest, BuiltinProfilesCarryTheirNamesAndData) {
  struct {
    TColorProfile* P;
    const char16_t* Name;
  } Table[] = {{SRGB, u"sRGB"},         {YUVSRGB, u"YUVsRGB"},       {ADOBERGB, u"AdobeRGB"},
               {BT2020, u"BT2020"},     {BT2020_G24, u"BT2020_G24"}, {FUNKYRGB, u"FunkyRGB"}};
  for (auto& E : Table) {
    ASSERT_NE(E.P, nullptr);
    EXPECT_EQ(E.P->ProfileName, E.Name);
    ASSERT_GE(E.P->ProfileData.size(), 128u);
    // Monitor-class RGB profiles with an XYZ connection space.
    EXPECT_EQ(std::memcmp(E.P->ProfileData.data() + 12, "mntrRGB XYZ ", 12), 0) << std::string(E.Name, E.Name + 3);
    EXPECT_EQ(std::memcmp(E.P->ProfileData.data() + 36, "acsp", 4), 0);
  }
  EXPECT_EQ(SRGB->ProfileData, YUVSRGB->ProfileData);
  const auto& D = SRGB->ProfileData;
  EXPECT_NE(std::search(D.begin(), D.begin() + 512, SRGB_DESCRIPTION, SRGB_DESCRIPTION + 17), D.begin() + 512);
}

TEST_F(ColorProfileTest, EmbeddedSRGBIsTheSharedProfile) {
  const int32_t Before = SRGB->RefCount();
  TColorProfile* P = ColorProfileData2ColorProfile(SRGB->ProfileData, u"embedded");
  EXPECT_EQ(P, SRGB);
  EXPECT_EQ(SRGB->RefCount(), Before + 1);
  TRefObject::Free(P);
  // The description past byte 512 does not count.
  TByteArray Late(600, 0);
  std::memcpy(Late.data() + 500, SRGB_DESCRIPTION, 17);
  P = ColorProfileData2ColorProfile(Late, u"late");
  ASSERT_NE(P, nullptr);
  EXPECT_NE(P, SRGB);
  EXPECT_EQ(P->ProfileName, u"late");
  EXPECT_EQ(P->ProfileData, Late);
  TRefObject::Free(P);
  EXPECT_EQ(ColorProfileData2ColorProfile({}, u"none"), nullptr);
}

TEST_F(ColorProfileTest, TransformsAreAskedForByIdentity) {
  EXPECT_FALSE(IsNeedTransform(nullptr, nullptr));
  EXPECT_EQ(GetColorTransform(nullptr, nullptr), nullptr);
  EXPECT_TRUE(IsNeedTransform(YUVSRGB, SRGB));
  TColorTransform* T = GetColorTransform(YUVSRGB, SRGB);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->SrcProfile, YUVSRGB);
  EXPECT_EQ(T->DstProfile, SRGB);
  TRefObject::Free(T);
  // With a default set, a nil destination means the default.
  SetDefColorProfile(ADOBERGB, false);
  EXPECT_TRUE(IsNeedTransform(nullptr, nullptr));
  EXPECT_EQ(DefColorProfile(), ADOBERGB);
  COLORTRANSFORMFUNC = nullptr;
  EXPECT_EQ(GetColorTransform(SRGB, ADOBERGB), nullptr);
}

TEST_F(ColorProfileTest, EmptyTransformFromTheFactoryMeansNone) {
  COLORTRANSFORMFUNC = &CountingEmptyFactory;
  FactoryCalls = 0;
  EXPECT_EQ(GetColorTransform(SRGB, ADOBERGB), nullptr);
  EXPECT_EQ(FactoryCalls, 1);
}

TEST_F(ColorProfileTest, SingleColoursThroughTheCube) {
  const TFColor Red{0, 0, 255};
  // No transform into sRGB itself.
  EXPECT_EQ(SRGB->SRGB2ProfileColor(Red), Red);
  EXPECT_FALSE(SRGB->HasLut());
  if (!IsICCActive()) GTEST_SKIP() << "Little CMS is not installed";
  // FunkyRGB's blue colorant is sRGB red.
  TFColor C = FUNKYRGB->SRGB2ProfileColor(Red);
  EXPECT_LE(C.R, 8);
  EXPECT_LE(C.G, 8);
  EXPECT_GE(C.B, 247);
  EXPECT_EQ(FUNKYRGB->SRGB2ProfileColor({0, 0, 0}), (TFColor{0, 0, 0}));
  TFColor W = FUNKYRGB->SRGB2ProfileColor({255, 255, 255});
  EXPECT_GE(std::min({W.B, W.G, W.R}), 250);
  // A nil profile converts into the default one.
  SetDefColorProfile(FUNKYRGB, false);
  EXPECT_EQ(TColorProfile::SRGB2ProfileColor(nullptr, Red), C);
  SetDefColorProfile(nullptr, true);
  EXPECT_EQ(TColorProfile::SRGB2ProfileColor(nullptr, Red), Red);
}

TEST_F(ColorProfileTest, CubeInterpolatesBetweenItsLevels) {
  if (!IsICCActive()) GTEST_SKIP() << "Little CMS is not installed";
  // Interpolated colours lie close to the full transform of the same colour.
  auto* P = new TColorProfile(u"Adobe", ADOBERGB->ProfileData);
  TRef<TSysBitmap> One = TRef<TSysBitmap>::Adopt(AllocSysBitmap(1, 1, PF_BGR8));
  for (TFColor C : {TFColor{10, 200, 77}, TFColor{255, 3, 128}, TFColor{90, 90, 90}}) {
    One->Pixels24(0)[0] = C;
    ASSERT_TRUE(ApplyICC(One.Get(), One.Get(), Rect(0, 0, 1, 1), {0, 0}, P->ProfileData, SRGB->ProfileData,
                         TICCSpeed::iccsNoOptimize));
    const TFColor Want = One->Pixels24(0)[0], Got = P->SRGB2ProfileColor(C);
    for (int K = 0; K < 3; ++K) EXPECT_NEAR(Got.Bytes()[K], Want.Bytes()[K], 6);  // the cube's interpolation error
  }
  TRefObject::Free(P);
}

TColorProfile* LoadDummyProfile(TStream* Src, const String&) {
  uint8_t B[4] = {};
  if (Src->ReadBuffer(B, 4) != 4 || std::memcmp(B, "prof", 4) != 0) return nullptr;
  return new TColorProfile(u"", TByteArray(B, B + 4));
}

TEST_F(ColorProfileTest, ProfileLoadersByExtension) {
  RegisterColorProfileLoader(&LoadDummyProfile, {u".icm"});
  TTempFolder T;
  EXPECT_EQ(LoadColorProfile(T / u"missing.icm"), nullptr);
  TMemoryStream* S = new TMemoryStream();
  S->WriteBuffer("xxprof", 6);
  S->SetPosition(2);
  TColorProfile* P = LoadColorProfileFromStream(S, u"given.ICM");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->ProfileName, u"given.ICM");  // an empty name becomes the file's
  TRefObject::Free(P);
  // An extension no loader lists is not tried; the stream stays where it was.
  S->SetPosition(2);
  EXPECT_EQ(LoadColorProfileFromStream(S, u"given.png"), nullptr);
  EXPECT_EQ(S->GetPosition(), 2);
  TRefObject::Free(S);
}

}  // namespace
