#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "../../slideshow/SlideIniUtil.h"
#include "gpu/textures/ColorGradeTables.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "slideshow/filters/ColorFilters.h"

namespace {

// Runs a test with a given EDGE and puts the start-up value back.
class GradeTables : public testing::Test {
protected:
  int32_t SavedEdge = EDGE;
  void TearDown() override {
    EDGE = SavedEdge;
    ReleaseColorGradeTables();
  }
  static TRef<TSysBitmap> Table(int32_t PixelSize) {
    return TRef<TSysBitmap>::Adopt(AllocSysBitmap(EDGE, EDGE * EDGE, PixelSize == 3 ? PF_BGR8 : PF_BGRA8));
  }
  static const uint8_t* Px(TSysBitmap* B, int32_t X, int32_t Y) { return B->Pixels8(Y) + X * B->PixelSize(); }
};

TEST_F(GradeTables, IdentityValuesFollowTheEdge) {
  // Independent forms: 4i + i div 16 for 64, 8i + i div 4 for 32.
  EDGE = 64;
  for (int32_t I = 0; I < 64; ++I) ASSERT_EQ(IdentityValue(I), 4 * I + I / 16) << I;
  EDGE = 32;
  for (int32_t I = 0; I < 32; ++I) ASSERT_EQ(IdentityValue(I), 8 * I + I / 4) << I;
}

TEST_F(GradeTables, IdentityVolumeLayoutWithEdge64) {
  EDGE = 64;
  for (int32_t Bytes : {3, 4}) {
    auto B = Table(Bytes);
    ASSERT_EQ(B->Width, 64);
    ASSERT_EQ(B->Height, 4096);
    Bytes == 3 ? GetIdentityVol24(B.Get()) : GetIdentityVol32(B.Get());
    const uint8_t* Last = Px(B.Get(), 63, 4095);
    EXPECT_EQ((std::vector<int>{Last[0], Last[1], Last[2]}), (std::vector<int>{255, 255, 255}));
    const uint8_t* First = Px(B.Get(), 0, 0);
    EXPECT_EQ((std::vector<int>{First[0], First[1], First[2]}), (std::vector<int>{0, 0, 0}));
    // Slice 2 (blue), row 7 (green), column 5 (red).
    const uint8_t* P = Px(B.Get(), 5, 2 * 64 + 7);
    EXPECT_EQ((std::vector<int>{P[0], P[1], P[2]}), (std::vector<int>{8, 28, 20}));
    if (Bytes == 4) {
      EXPECT_EQ(P[3], 255);
    }
  }
  // A new table from AllocIdentityVol32 is the same, whatever the mode.
  auto A = TRef<TSysBitmap>::Adopt(AllocIdentityVol32(2, nullptr));
  auto R = Table(4);
  GetIdentityVol32(R.Get());
  for (int32_t Y = 0; Y < A->Height; ++Y) ASSERT_EQ(std::memcmp(A->Pixels8(Y), R->Pixels8(Y), 64 * 4), 0) << Y;
}

TEST_F(GradeTables, DifferenceTablesRoundTrip) {
  EDGE = 32;
  auto B = Table(3);
  GetIdentityVol24(B.Get());
  SubstractIdentity(B.Get());
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < 32 * 3; ++X) ASSERT_EQ(B->Pixels8(Y)[X], 0) << X << "," << Y;
  std::mt19937 Rng(7);
  std::vector<std::vector<uint8_t>> Orig;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    for (int32_t X = 0; X < 32 * 3; ++X) B->Pixels8(Y)[X] = uint8_t(Rng());
    Orig.emplace_back(B->Pixels8(Y), B->Pixels8(Y) + 32 * 3);
  }
  SubstractIdentity(B.Get());
  AddIdentity(B.Get());
  for (int32_t Y = 0; Y < B->Height; ++Y)
    ASSERT_EQ(std::vector<uint8_t>(B->Pixels8(Y), B->Pixels8(Y) + 32 * 3), Orig[size_t(Y)]) << Y;
}

// A keyframe's filters as a chain, as the keyframe builds it.
TObjectFilter* LoadChain(TRef<TIniFile>& Ini, const std::string& Children) {
  Ini = IniFromText("[Slide]\nobject KeyPoint1:KeyPoint\n" + Children + "end\n");
  TIniObject* Kf = Ini->FindSection(u"Slide")->FindObject(u"KeyPoint1");
  TObjectFilter* Chain = nullptr;
  for (int32_t I = 0; I < Kf->GetCount(); ++I)
    if (Kf->GetItem(I)->IsA(ic_Object))
      Chain = TObjectFilter::BindTo(GetObjectFilter(static_cast<TIniObject*>(Kf->GetItem(I))), Chain);
  return Chain;
}

TEST_F(GradeTables, FlatTablesAreFilteredInRowZeroAndCopiedDown) {
  struct TCase {
    std::string Children;
    bool Inverted;
  };
  for (const TCase& C : {TCase{"", false}, TCase{"object Invert:Filter\n  Disable=1\nend\n", false},
                         TCase{"object Invert:Filter\nend\n", true}}) {
    TRef<TIniFile> Ini;
    TObjectFilter* Chain = LoadChain(Ini, C.Children);
    auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(FlatLUTWidth, FlatLUTHeight, PF_BGRA8));
    FillColorGradeTable(B.Get(), nullptr, Chain, true);
    for (int32_t Y = 0; Y < FlatLUTHeight; ++Y)
      for (int32_t V = 0; V < 256; ++V) {
        const uint8_t* P = Px(B.Get(), V, Y);
        const int Want = C.Inverted ? 255 - V : V;
        ASSERT_EQ((std::vector<int>{P[0], P[1], P[2], P[3]}), (std::vector<int>{Want, Want, Want, 255}))
            << C.Children << " row " << Y << " entry " << V;
      }
    FreeFilters(Chain);
  }
}

TEST_F(GradeTables, VolumeTablesStartFromTheProfileAndRunTheChain) {
  EDGE = 32;
  auto Profile = Table(4);
  GetIdentityVol32(Profile.Get());
  Profile->Pixels8(40)[4 * 3] = 17;  // one changed entry survives the copy
  TRef<TIniFile> Ini;
  TObjectFilter* Chain = LoadChain(Ini, "object Invert:Filter\nend\n");
  auto B = Table(4);
  FillColorGradeTable(B.Get(), Profile.Get(), Chain, false);
  EXPECT_EQ(B->Pixels8(40)[4 * 3], 255 - 17);
  EXPECT_EQ(Px(B.Get(), 31, 1023)[2], 0);  // the last row is filtered too
  FreeFilters(Chain);
}

TEST_F(GradeTables, CachedTablesAreReusedPerProfileName) {
  EDGE = 16;
  TSysBitmap* Img = GetIdentityImgProfile();
  ASSERT_NE(Img, nullptr);
  EXPECT_EQ(Img, GetIdentityImgProfile());
  EXPECT_EQ(Img->Width, 16);
  EXPECT_EQ(Px(Img, 15, 255)[0], 255);

  ASSERT_FALSE(DisableColorManagement);
  TSysBitmap* A = GetIdentityVideoProfile(false, SRGB, vcs_BT2020);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(GetIdentityVideoProfile(false, SRGB, vcs_BT2020), A);
  // BT.2020 gamma 2.4 into sRGB: the saturated corners move, greys keep
  // their order.
  const uint8_t* Red = Px(A, 15, 0);
  EXPECT_EQ(Red[3], 255);
  EXPECT_GT(int(Red[2]), 200);
  // Another slot is another table; the BT.709 slot is the plain identity.
  TSysBitmap* V709 = GetIdentityVideoProfile(false, SRGB, vcs_BT709);
  EXPECT_NE(V709, A);
  const uint8_t* P = Px(V709, 5, 2 * 16 + 7);
  EXPECT_EQ(P[0], IdentityValue(2));
  EXPECT_EQ(P[1], IdentityValue(7));
  EXPECT_EQ(P[2], IdentityValue(5));
  // A profile of another name rebuilds the slot.
  TSysBitmap* Adobe = GetIdentityVideoProfile(false, ADOBERGB, vcs_BT709);
  EXPECT_NE(Adobe, nullptr);
  EXPECT_EQ(GetIdentityVideoProfile(false, ADOBERGB, vcs_BT709), Adobe);
  EXPECT_LT(int(Px(Adobe, 15, 0)[2]), 240);  // sRGB red lies inside AdobeRGB
}

// Only a table no profile transform went into counts as the identity, which
// lets a draw skip its lookups; the same table rebuilt for another profile
// no longer does.
TEST_F(GradeTables, OnlyUntransformedVideoTablesCountAsTheIdentity) {
  EDGE = 16;
  ASSERT_FALSE(DisableColorManagement);
  EXPECT_TRUE(IsIdentityVideoTable(GetIdentityVideoProfile(false, SRGB, vcs_BT709)));
  EXPECT_TRUE(IsIdentityVideoTable(GetIdentityVideoProfile(true, SRGB, vcs_BT709)));
  EXPECT_FALSE(IsIdentityVideoTable(GetIdentityVideoProfile(false, SRGB, vcs_BT2020)));
  EXPECT_FALSE(IsIdentityVideoTable(GetIdentityVideoProfile(false, ADOBERGB, vcs_BT709)));
  // Not a table of the cache at all.
  EXPECT_FALSE(IsIdentityVideoTable(GetIdentityImgProfile()));
  EXPECT_FALSE(IsIdentityVideoTable(nullptr));
  // Colour management off: every video table is the plain identity.
  DisableColorManagement = true;
  EXPECT_TRUE(IsIdentityVideoTable(GetIdentityVideoProfile(false, ADOBERGB, vcs_BT709)));
  DisableColorManagement = false;
}

TEST_F(GradeTables, DisabledColourManagementGivesTheIdentityAndKeepsIt) {
  EDGE = 16;
  DisableColorManagement = true;
  TSysBitmap* A = GetIdentityVideoProfile(false, ADOBERGB, vcs_BT709);
  TSysBitmap* B = GetIdentityVideoProfile(true, nullptr, vcs_BT2020);
  DisableColorManagement = false;
  for (int32_t Y = 0; Y < 256; ++Y)
    for (int32_t X = 0; X < 16; ++X) {
      const uint8_t* P = Px(A, X, Y);
      ASSERT_EQ(P[2], IdentityValue(X));
      ASSERT_EQ(P[1], IdentityValue(Y % 16));
      ASSERT_EQ(P[0], IdentityValue(Y / 16));
    }
  EXPECT_NE(B, nullptr);
  DisableColorManagement = true;
  EXPECT_EQ(GetIdentityVideoProfile(true, nullptr, vcs_BT2020), B);
  DisableColorManagement = false;
}

}  // namespace
