// ICC colour management over the run-time bound Little CMS.
#include "graphics/color/ICCColorProfile.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>

#include <fstream>

#include "graphics/color/LcmsLibrary.h"
#include "graphics/core/SysBitmap.h"
#include "TempFolder.h"

namespace {

// The byte values wrap at 256, for example X = 7, Y = 0 gives 264, stored as 8. The same arguments
// give the same bytes, so a second call serves as the "before" picture.
TRef<TSysBitmap> Pattern(int32_t W, int32_t H, TPixelFormat* PF) {
  auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W * PF->BytesPerPixel; ++X) B->Pixels8(Y)[X] = uint8_t(X * 37 + Y * 91 + 5);
  return B;
}

// The reference: the same transform run by Little CMS linked directly.
std::vector<uint8_t> Reference(const TByteArray& Src, const TByteArray& Dst, uint32_t Type,
                               const std::vector<uint8_t>& In, uint32_t Pixels) {
  cmsHPROFILE S = cmsOpenProfileFromMem(Src.data(), uint32_t(Src.size()));
  cmsHPROFILE D = cmsOpenProfileFromMem(Dst.data(), uint32_t(Dst.size()));
  // This is library-wide state that a transform takes in when it is created, so it has to be set
  // before the next call.
  cmsSetAdaptationState(0.0);
  cmsHTRANSFORM T = cmsCreateTransform(S, Type, D, Type, INTENT_PERCEPTUAL, 0);
  std::vector<uint8_t> Out = In;  // the fourth byte stays as it was
  cmsDoTransform(T, In.data(), Out.data(), Pixels);
  cmsDeleteTransform(T);
  cmsCloseProfile(S);
  cmsCloseProfile(D);
  return Out;
}

// Takes over the handle and closes it. The first save has no buffer and only reports the size in
// N; the second fills the buffer of that size.
TByteArray SaveProfile(cmsHPROFILE H) {
  cmsUInt32Number N = 0;
  cmsSaveProfileToMem(H, nullptr, &N);
  TByteArray B(N);
  cmsSaveProfileToMem(H, B.data(), &N);
  cmsCloseProfile(H);
  return B;
}

void WriteFile(const std::string& Path, const TByteArray& B) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before a test loads it.
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

class ICCTest : public testing::Test {
protected:
  // A skip raised in SetUp also keeps the test body from running, so the tests of this fixture may
  // use the library without checking again.
  void SetUp() override {
    InitColorProfiles();
    if (!IsICCActive()) GTEST_SKIP() << "Little CMS is not installed";
  }
};

TEST(ICCConstants, MatchTheLibraryHeader) {
  EXPECT_EQ(LCMS_TYPE_BGR_8, uint32_t(TYPE_BGR_8));
  EXPECT_EQ(LCMS_TYPE_BGRA_8, uint32_t(TYPE_BGRA_8));
  EXPECT_EQ(LCMS_TYPE_BGRA_HALF_FLT, uint32_t(TYPE_BGRA_HALF_FLT));
  EXPECT_EQ(LCMS_TYPE_BGRA_FLT, uint32_t(TYPE_BGRA_FLT));
  EXPECT_EQ(LCMS_FLAGS_NOOPTIMIZE, uint32_t(cmsFLAGS_NOOPTIMIZE));
  EXPECT_EQ(LCMS_FLAGS_HIGHRESPRECALC, uint32_t(cmsFLAGS_HIGHRESPRECALC));
  EXPECT_EQ(LCMS_FLAGS_LOWRESPRECALC, uint32_t(cmsFLAGS_LOWRESPRECALC));
  EXPECT_EQ(LCMS_FLAGS_NULLTRANSFORM, uint32_t(cmsFLAGS_NULLTRANSFORM));
  EXPECT_EQ(LCMS_FLAGS_BLACKPOINTCOMPENSATION, uint32_t(cmsFLAGS_BLACKPOINTCOMPENSATION));
  EXPECT_EQ(ICCFlags(TICCSpeed::iccsStandard), 0u);
  EXPECT_EQ(ICCFlags(TICCSpeed::iccsNoOptimize), 256u);
  EXPECT_EQ(ICCFlags(TICCSpeed::iccsMoreMemory), 1024u);
  EXPECT_EQ(ICCFlags(TICCSpeed::iccsPreview), 2048u);
  // This is TYPE_BGR_8 worked out: 4 << 16 for RGB, 1 << 10 for the swapped order, 3 << 3 for the
  // channels and 1 byte each add up to 263193.
  EXPECT_EQ(ICCPixelType(PF_BGR8), 263193);
  EXPECT_EQ(ICCPixelType(PF_RGBA8), 279705);  // by bit count only
  // Formats without a matching library type give -1, even the 64-bit one, whose size alone could
  // suggest half floats.
  EXPECT_EQ(ICCPixelType(PF_BGRA16), -1);
  EXPECT_EQ(ICCPixelType(PF_GRAY8), -1);
  EXPECT_EQ(LCMS_LIBRARY_NAME, std::string("liblcms2.so.2"));
}

TEST_F(ICCTest, TransformsMatchTheLibraryRowByRow) {
  for (TPixelFormat* PF : {PF_BGR8, PF_BGRA8, PF_RGBA8}) {
    auto B = Pattern(7, 3, PF);
    std::vector<uint8_t> In;
    // Rows are gathered one by one without any padding, so the reference can run over 7 * 3 = 21
    // pixels in one go.
    for (int32_t Y = 0; Y < 3; ++Y) In.insert(In.end(), B->Pixels8(Y), B->Pixels8(Y) + 7 * PF->BytesPerPixel);
    auto* T = new TICCColorTransform(SRGB, FUNKYRGB);
    T->ApplyProfile(B.Get());
    TRefObject::Free(T);
    // The type follows the bit count here too, so PF_RGBA8 is run as BGRA on both sides and the
    // bytes can be compared.
    const uint32_t Type = PF->BitsPerPixel == 24 ? TYPE_BGR_8 : TYPE_BGRA_8;
    auto Want = Reference(SRGB->ProfileData, FUNKYRGB->ProfileData, Type, In, 21);
    std::vector<uint8_t> Got;
    for (int32_t Y = 0; Y < 3; ++Y) Got.insert(Got.end(), B->Pixels8(Y), B->Pixels8(Y) + 7 * PF->BytesPerPixel);
    EXPECT_EQ(Got, Want) << PF->BitsPerPixel;
    // Without this check, a transform that did nothing would go unnoticed if the reference did
    // nothing as well.
    EXPECT_NE(Got, In);
  }
}

TEST_F(ICCTest, NothingChangesWithoutBytesOrForOtherFormats) {
  auto* Empty1 = new TColorProfile(u"a", {});
  auto* Empty2 = new TColorProfile(u"b", {});
  auto B = Pattern(4, 4, PF_BGR8);
  auto Before = Pattern(4, 4, PF_BGR8);
  auto* T = new TICCColorTransform(Empty1, Empty2);
  T->ApplyProfile(B.Get());
  // 12 bytes are the first row: 4 pixels of 3 bytes.
  EXPECT_EQ(std::memcmp(B->Pixels8(0), Before->Pixels8(0), 12), 0);
  TRefObject::Free(T);
  // 64-bit pixels are 16-bit integers: never read as 24-bit colour.
  auto W = Pattern(3, 2, PF_BGRA16);
  auto WBefore = Pattern(3, 2, PF_BGRA16);
  EXPECT_FALSE(ApplyICC(W.Get(), W.Get(), Rect(0, 0, 3, 2), {0, 0}, FUNKYRGB->ProfileData, SRGB->ProfileData,
                        TICCSpeed::iccsStandard));
  // 24 bytes are the second row: 3 pixels of 8 bytes.
  EXPECT_EQ(std::memcmp(W->Pixels8(1), WBefore->Pixels8(1), 24), 0);
  // Garbage profiles are refused quietly.
  TByteArray Junk(200, 7);
  EXPECT_FALSE(ApplyICC(B.Get(), B.Get(), Rect(0, 0, 4, 4), {0, 0}, Junk, SRGB->ProfileData, TICCSpeed::iccsStandard));
  TRefObject::Free(Empty1);
  TRefObject::Free(Empty2);
}

TEST_F(ICCTest, ApplyProfileExConvertsTheCommonArea) {
  // The target is larger than the source in both directions, so the common area is 4 x 3 and the
  // rest must keep its fill colour.
  auto Out = TRef<TSysBitmap>::Adopt(AllocSysBitmap(6, 5, PF_BGR8));
  Out->FillRect(Rect(0, 0, 6, 5), TFColorA{1, 2, 3, 255});
  auto In = TRef<TSysBitmap>::Adopt(AllocSysBitmap(4, 3, PF_BGR8));
  In->FillRect(Rect(0, 0, 4, 3), TFColorA{0, 0, 255, 255});
  auto* T = new TICCColorTransform(SRGB, FUNKYRGB);
  T->ApplyProfileEx(Out.Get(), In.Get());
  TRefObject::Free(T);
  // Column 3 of row 2 is the last converted pixel; the next two checks look just past the right
  // and the bottom edge.
  EXPECT_GE(Out->Pixels24(2)[3].B, 247);  // red became Funky's blue
  EXPECT_EQ(Out->Pixels24(2)[4], (TFColor{1, 2, 3}));
  EXPECT_EQ(Out->Pixels24(3)[0], (TFColor{1, 2, 3}));
}

TEST_F(ICCTest, ProfileDescriptions) {
  EXPECT_EQ(GetProfileName(SRGB->ProfileData), u"sRGB IEC61966-2.1");
  EXPECT_EQ(GetProfileName({}), u"");
  auto* T = new TICCColorTransform(SRGB, ADOBERGB);
  // The flag picks the side: false describes the source profile, true the destination.
  EXPECT_EQ(T->GetInfo(false), u"sRGB IEC61966-2.1");
  EXPECT_EQ(T->GetInfo(true), GetProfileName(ADOBERGB->ProfileData));
  TRefObject::Free(T);
  EXPECT_EQ(GetSystemICCProfile(), u"");
  EXPECT_EQ(GetICCDllPath(), u"liblcms2.so.2");
}

TEST_F(ICCTest, ProfileFilesAreReadOnlyWhenRegularAndSmall) {
  TTempFolder F;
  // A profile made now by the library itself.
  TByteArray Lab = SaveProfile(cmsCreate_sRGBProfile());
  WriteFile(F.SysPath() + "/made.icc", Lab);
  TColorProfile* P = LoadProfileCheck(F / u"made.icc");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->ProfileName, F / u"made.icc");
  // The file's bytes are kept unchanged, and the full path serves as the profile's name.
  EXPECT_EQ(P->ProfileData, Lab);
  TRefObject::Free(P);
  // Our sRGB bytes come back as the shared profile.
  WriteFile(F.SysPath() + "/srgb.icc", SRGB->ProfileData);
  P = LoadProfileCheck(F / u"srgb.icc");
  // The loader hands out a counted reference even for the shared profile, so it is released like
  // one of its own.
  EXPECT_EQ(P, SRGB);
  TRefObject::Free(P);
  // Refused: garbage, a folder, a FIFO (without blocking), 8 MiB and more, a missing file.
  WriteFile(F.SysPath() + "/junk.icc", TByteArray(300, 1));
  EXPECT_EQ(LoadProfileCheck(F / u"junk.icc"), nullptr);
  EXPECT_EQ(LoadProfileCheck(F.Path()), nullptr);
  // Nothing opens the writing end, so an ordinary blocking open for reading would hang the test
  // here.
  ASSERT_EQ(mkfifo((F.SysPath() + "/fifo.icc").c_str(), 0600), 0);
  EXPECT_EQ(LoadProfileCheck(F / u"fifo.icc"), nullptr);
  TByteArray Big = Lab;
  // The valid profile stays at the front and zeros pad it to exactly the limit, which shows that
  // the limit itself is already refused.
  Big.resize(size_t(MAX_PROFILE_FILE_SIZE));
  WriteFile(F.SysPath() + "/big.icc", Big);
  EXPECT_EQ(LoadProfileCheck(F / u"big.icc"), nullptr);
  EXPECT_EQ(LoadProfileCheck(F / u"none.icc"), nullptr);
}

// Uses no fixture, since it must also run where the library is not installed.
TEST(ICCMissingLibrary, EveryOperationChangesNothing) {
  InitColorProfiles();
  TLcmsDll* Missing = TLcmsDll::Load("liblcms2-not-installed.so.2");
  EXPECT_FALSE(Missing->Loaded);
  ASSERT_FALSE(Missing->Errors.empty());
  EXPECT_NE(Missing->Errors[0].find(u"liblcms2-not-installed.so.2"), String::npos);
  // The swap returns the binding in use before, which is kept for restoring it below.
  TLcmsDll* Saved = SetLcmsDll(Missing);
  auto B = Pattern(5, 2, PF_BGR8);
  auto Before = Pattern(5, 2, PF_BGR8);
  auto* T = new TICCColorTransform(SRGB, FUNKYRGB);
  T->ApplyProfile(B.Get());
  TRefObject::Free(T);
  // 15 bytes are one row: 5 pixels of 3 bytes.
  EXPECT_EQ(std::memcmp(B->Pixels8(1), Before->Pixels8(1), 15), 0);
  EXPECT_FALSE(IsICCActive());
  EXPECT_EQ(GetProfileName(SRGB->ProfileData), u"");
  // The old binding goes back before the delete; otherwise the global would point to a freed
  // object in later tests.
  SetLcmsDll(Saved);
  delete Missing;
}

TEST(ICCBinding, ReportsEveryMissingSymbolWithTheFile) {
  // libz opens but has none of the entry points.
  TLcmsDll* D = TLcmsDll::Load("libz.so.1");
  EXPECT_FALSE(D->Loaded);
  // Binding goes on after the first symbol that is not found, so there is one error for each of
  // the 11 entry points.
  EXPECT_EQ(D->Errors.size(), 11u);
  for (const String& E : D->Errors) EXPECT_NE(E.find(u"libz.so.1"), String::npos);
  delete D;
}

}  // namespace
