/*
 * Checks the colour filters of a keyframe by running them over a small pixel table and comparing
 * the resulting bytes with worked values. Most tests write filter objects as INI text, which the
 * fixture turns into a linked chain; Transform then applies the chain to the table in place. Other
 * tests follow the link back to the INI objects: identity, revision, parameters and expansion
 * state. Filters keep a pointer into the parsed INI, so a chain has to be freed before another
 * text is loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../SlideIniUtil.h"
#include "base/Localization.h"
#include "graphics/core/SysBitmap.h"
#include "slideshow/filters/ColorFilters.h"
#include "slideshow/filters/HSLInt.h"

namespace {

// A 256 x 3 table: row 0 the grey ramp, rows 1 and 2 zero (flat filters copy
// row 0 down).
struct TRamp {
  // Bmp owns the bitmap and Table is a plain alias for calls that take a raw pointer. Members are
  // initialised in declaration order, so Bmp has to stay above Table.
  TRef<TSysBitmap> Bmp = TRef<TSysBitmap>::Adopt(AllocSysBitmap(256, 3, PF_BGRA8));
  TSysBitmap* Table = Bmp.Get();
  TRamp() {
    for (int32_t Y = 0; Y < 3; ++Y) std::memset(Bmp->Pixels8(Y), 0, 256 * 4);
    for (int32_t V = 0; V < 256; ++V) Set(V, uint8_t(V), uint8_t(V), uint8_t(V));
  }
  // Writes row 0 only, in BGRA byte order. Alpha is stored as 0, so an alpha of 255 found later
  // was written by Transform.
  void Set(int32_t X, uint8_t R, uint8_t G, uint8_t B) {
    uint8_t* P = Bmp->Pixels8(0) + X * 4;
    P[0] = B;
    P[1] = G;
    P[2] = R;
    P[3] = 0;
  }
  // C is the byte offset within the pixel, not an RGB index: 0 is blue, 1 green, 2 red and 3
  // alpha.
  uint8_t Ch(int32_t X, int32_t C, int32_t Y = 0) const { return Bmp->Pixels8(Y)[X * 4 + C]; }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> R;
    for (int32_t Y = 0; Y < 3; ++Y) R.insert(R.end(), Bmp->Pixels8(Y), Bmp->Pixels8(Y) + 256 * 4);
    return R;
  }
};

// A keyframe's filter children, and the chain a keyframe builds from them
// (each child prepended in file order).
class FilterChain : public testing::Test {
protected:
  TRef<TIniFile> Ini;
  TObjectFilter* Chain = nullptr;

  // Wraps the given objects in one keyframe and prepends a filter for each, so Chain ends up
  // pointing at the last object in the text. It adds to whatever Chain already holds: a test that
  // loads twice must call FreeFilters first, or the old filters act as well and point into the INI
  // that is replaced here.
  void Load(const std::string& Children) {
    Ini = IniFromText("[Slide]\nobject KeyPoint1:KeyPoint\n" + Children + "end\n");
    TIniObject* Kf = Ini->FindSection(u"Slide")->FindObject(u"KeyPoint1");
    for (int32_t I = 0; I < Kf->GetCount(); ++I)
      if (Kf->GetItem(I)->IsA(ic_Object))
        Chain = TObjectFilter::BindTo(GetObjectFilter(static_cast<TIniObject*>(Kf->GetItem(I))), Chain);
  }
  TIniObject* Obj(const String& Name) {
    return Ini->FindSection(u"Slide")->FindObject(u"KeyPoint1")->FindObject(Name);
  }
  // Runs before the fixture's members are destroyed, so the filters go while the INI objects they
  // point to still exist.
  void TearDown() override { FreeFilters(Chain); }
};

TEST_F(FilterChain, InvertMapsToComplementAndCopiesRowDown) {
  Load("object Invert:Filter\nend\n");
  ASSERT_NE(Chain, nullptr);
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  for (int32_t V = 0; V < 256; ++V) {
    ASSERT_EQ(T.Ch(V, 0), 255 - V);
    ASSERT_EQ(T.Ch(V, 3), 255);
    // Only one row was passed to Transform and row 2 started as zeros, so this value can only have
    // come from row 0.
    ASSERT_EQ(T.Ch(V, 2, 2), 255 - V);
  }
  EXPECT_EQ(TObjectFilter::GetFilterType(Chain), ft_Linear);
}

TEST_F(FilterChain, OnlyFourBytePixelsAreTransformed) {
  Load("object Invert:Filter\nend\n");
  // Three bytes a pixel, so a row of four pixels is 12 bytes and index 11 is the last byte of the
  // last pixel. The null bitmap in the second call must be ignored too.
  auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(4, 2, PF_BGR8));
  std::memset(B->Pixels8(0), 7, 12);
  std::memset(B->Pixels8(1), 7, 12);
  TObjectFilter::Transform(Chain, B.Get(), 4, 2);
  TObjectFilter::Transform(Chain, nullptr, 4, 2);
  EXPECT_EQ(B->Pixels8(1)[11], 7);
  // A size beyond the bitmap is clipped to it.
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 999, 999);
  EXPECT_EQ(T.Ch(255, 0, 0), 0);
  // Had row 0 been copied down as in the one-row case, this would be 0. With the height clipped to
  // 3, each row is transformed from its own content, and 0 inverts to 255.
  EXPECT_EQ(T.Ch(255, 0, 2), 255);  // the zero rows inverted too
}

TEST_F(FilterChain, BrightContrastNeutralLowersUpperHalfByOne) {
  Load("object BrightContrast:Filter\n  Bright=0\n  Contrast=0\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  // Neutral settings are not an exact identity: 128 and 129 both give 128, and 255 gives 254.
  for (int32_t V = 0; V < 256; ++V) ASSERT_EQ(T.Ch(V, 1), V <= 128 ? V : V - 1) << V;
}

TEST_F(FilterChain, BrightContrastFullContrastThresholds) {
  Load("object BrightContrast:Filter\n  Contrast=100\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  // Full contrast leaves two values, with the step between 127, which gives 0, and 128, which
  // gives 255.
  for (int32_t V = 0; V < 256; ++V) ASSERT_EQ(T.Ch(V, 2), V < 128 ? 0 : 255) << V;
}

TEST_F(FilterChain, BrightnessShiftsAndClamps) {
  Load("object BrightContrast:Filter\n  Bright=100\n  Contrast=-100\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  // Contrast -100 gives k = 0: everything becomes 127.5 * 1 + 0 -> 127.
  for (int32_t V = 0; V < 256; ++V) ASSERT_EQ(T.Ch(V, 0), 127) << V;
}

TEST_F(FilterChain, LevelsIdentityAndCollapsedRange) {
  Load("object Levels:Filter\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  EXPECT_EQ(T.Ch(0, 0), 0);
  EXPECT_EQ(T.Ch(255, 0), 255);
  // The product can land just below V and lose one when truncated, so the expected value repeats
  // the floating-point steps in the same order instead of using V itself.
  for (int32_t V = 0; V < 256; ++V) ASSERT_EQ(T.Ch(V, 0), int32_t(double(V) * (1.0 / 255) * 255)) << V;

  FreeFilters(Chain);
  Load("object Levels:Filter\n  Min=100\n  Max=100\nend\n");
  TRamp T2;
  TObjectFilter::Transform(Chain, T2.Table, 256, 1);
  // An empty input range acts as a threshold: 100 itself still gives 0, and 101 gives 255.
  for (int32_t V = 0; V < 256; ++V) ASSERT_EQ(T2.Ch(V, 1), V > 100 ? 255 : 0) << V;
}

TEST_F(FilterChain, LevelsGammaAndInvertedRange) {
  Load("object Levels:Filter\n  Min=0\n  Med=50\n  Max=255\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  // Med=50 becomes an exponent of 50 / 150, about 0.333, rounded to float before it is widened;
  // the last digits matter because results are truncated. As an example, 64 gives (64 / 255) ^
  // 0.333 * 255 = 160.8, so 160.
  const double G = double(float(50.0 / 150.0));
  for (int32_t V = 0; V < 256; ++V)
    ASSERT_EQ(T.Ch(V, 0), int32_t(std::pow(V * (1.0 / 255), G) * 255)) << V;

  FreeFilters(Chain);
  Load("object Levels:Filter\n  Min=200\n  Max=100\nend\n");
  TRamp T2;
  TObjectFilter::Transform(Chain, T2.Table, 256, 1);
  for (int32_t V = 0; V < 256; ++V) ASSERT_EQ(T2.Ch(V, 0), 0) << V;  // negative base gives the minimum
}

TEST_F(FilterChain, HSLWithZeroShiftsStillRoundTrips) {
  Load("object HSL:Filter\n  Hue=0\n  Saturation=0\n  Lightness=0\nend\n");
  TRamp T;
  T.Set(0, 255, 0, 0);
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  EXPECT_EQ(T.Ch(0, 2), 255);
  // Pure red comes back as 255, 1, 1: zero shifts still go through the integer HSL conversion,
  // whose rounding shows here.
  EXPECT_EQ(T.Ch(0, 1), 1);
  EXPECT_EQ(T.Ch(0, 0), 1);
  EXPECT_EQ(T.Ch(5, 2, 1), 0);  // cube filters leave the rows below alone
  EXPECT_EQ(TObjectFilter::GetFilterType(Chain), ft_Cube);
}

TEST_F(FilterChain, HSLShiftsHue) {
  Load("object HSL:Filter\n  Hue=180\nend\n");
  auto* H = static_cast<THSLGenerator*>(Chain);
  // Hue is given in degrees but held in steps of 256 to the full turn: 180 * 256 / 360 = 128.
  EXPECT_EQ(H->HueShift, 128);
  TRamp T;
  T.Set(0, 255, 0, 0);
  TObjectFilter::Transform(Chain, T.Table, 1, 1);
  // Pure red has hue 0, so the shift alone gives the hue 128. HSLToRGBInt works in place:
  // afterwards Hh, S and L hold red, green and blue.
  int32_t Hh = 128, S = 255, L = 128;
  HSLToRGBInt(Hh, S, L);
  EXPECT_EQ(T.Ch(0, 2), Hh);
  EXPECT_EQ(T.Ch(0, 1), S);
  EXPECT_EQ(T.Ch(0, 0), L);
}

TEST_F(FilterChain, ColorizationMakesGreyTheColour) {
  Load("object Colorization:Filter\n  Color=155,130,99\n  Amount=100\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  // Grey 128 counts as one, so each channel becomes v * colour / 128, limited to 255. For an input
  // of 255, red would be 155 * 255 / 128 = 308 and is limited, while blue gives 197.
  EXPECT_EQ(T.Ch(128, 2), 155);
  EXPECT_EQ(T.Ch(128, 1), 130);
  EXPECT_EQ(T.Ch(128, 0), 99);
  EXPECT_EQ(T.Ch(255, 2), 255);  // 2 x 155 limited
  EXPECT_EQ(T.Ch(255, 0), 99 * 255 / 128);
  EXPECT_EQ(T.Ch(0, 2), 0);
}

TEST_F(FilterChain, ColorizationBlendsByAmount) {
  Load("object Colorisation2:Filter\n  Color=#FF0000\n  Amount=50\nend\n"
       "object Colorisation3:Filter\n  Color=#FF0000\n  Amount=50\n  Disable=1\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  // Multiply by red at half strength: red keeps (255 * v / 256 - v) / 2 more or
  // less, the others lose half.
  for (int32_t V = 0; V < 256; ++V) {
    // Amount=50 is a weight of 128 out of 256. The floor matters for negative differences, where a
    // plain cast would round towards zero: for V = 5, Other is 5 + floor(-2.5) = 2, not 3. For V =
    // 200, Red is 199 and Other 100. The disabled second filter must add nothing.
    const int32_t Red = V + int32_t(std::floor((255 * V / 256 - V) * 128 / 256.0));
    const int32_t Other = V + int32_t(std::floor((0 - V) * 128 / 256.0));
    ASSERT_EQ(T.Ch(V, 2), Red) << V;
    ASSERT_EQ(T.Ch(V, 1), Other) << V;
  }
}

TEST_F(FilterChain, DoubleMultiplyDoublesAndLimits) {
  Load("object Colorisation3:Filter\n  Color=128,128,128\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  for (int32_t V = 0; V < 256; ++V) ASSERT_EQ(T.Ch(V, 0), V) << V;  // 128 doubles to 1
}

TEST_F(FilterChain, ActsInFileOrder) {
  Load("object Invert:Filter\nend\nobject BrightContrast:Filter\n  Contrast=100\nend\n");
  TRamp T;
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  // Inverted first, then thresholded: low inputs end up white.
  EXPECT_EQ(T.Ch(10, 0), 255);
  // 200 inverts to 55, which is below the threshold of 128.
  EXPECT_EQ(T.Ch(200, 0), 0);
}

TEST_F(FilterChain, DisabledChainChangesNothing) {
  Load("object Invert:Filter\n  Disable=1\nend\nobject HSL:Filter\n  Disable=1\nend\n");
  TRamp T;
  const auto Before = T.Bytes();
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  // The comparison includes alpha, so a wholly disabled chain must not even raise the zero alpha
  // bytes to 255.
  EXPECT_EQ(T.Bytes(), Before);
  EXPECT_EQ(TObjectFilter::GetFilterType(Chain), ft_None);
  EXPECT_EQ(Chain->GetTypeInt(), ft_None);  // a disabled HSL reports its chain
}

TEST_F(FilterChain, UnknownNamesGiveNoFilterAndNamesFoldCase) {
  Load("object Sharpen:Filter\nend\nobject lEvElS:Filter\nend\n");
  ASSERT_NE(Chain, nullptr);
  // The unknown Sharpen gives a null filter, which BindTo skips without losing the chain; only the
  // Levels filter is linked.
  EXPECT_EQ(Chain->Next, nullptr);
  EXPECT_NE(dynamic_cast<TLevelsGenerator*>(Chain), nullptr);
  EXPECT_EQ(GetObjectFilter(nullptr), nullptr);
  EXPECT_EQ(GetRegisteredFilterNames().front(), u"Invert");
}

TEST_F(FilterChain, BindingWritesIdentityAndChecksRevision) {
  Load("object Invert:Filter\nend\n");
  TIniObject* O = Obj(u"Invert");
  // The text has no id, so binding created this one and wrote it back to the INI object: 36
  // characters and two braces.
  const std::string Id = Value(O, u"id");
  ASSERT_EQ(Id.size(), 38u);
  EXPECT_EQ(Id.front(), '{');
  EXPECT_EQ(Id.back(), '}');
  EXPECT_EQ(Chain->Caption, u"Invert");
  EXPECT_TRUE(Chain->UpdateSrc(O));

  // Another object with another id is refused; the binding stays.
  auto Other = IniFromText("[S]\nobject Invert:Filter\n  id={X}\nend\n");
  TIniObject* OO = Other->FindSection(u"S")->FindObject(u"Invert");
  EXPECT_FALSE(Chain->UpdateSrc(OO));
  EXPECT_EQ(Chain->Src, O);
  // The same id with another revision is refused too.
  O->GetIdent(u"$rev")->SetInt(5);
  EXPECT_FALSE(Chain->UpdateSrc(O));
}

TEST_F(FilterChain, ParametersReadWriteAndRevision) {
  Load("object Levels:Filter\n  Min=10\n  Max=300\nend\n");
  TIniObject* O = Obj(u"Levels");
  auto* L = static_cast<TLevelsGenerator*>(Chain);
  EXPECT_EQ(L->InMin, 10);
  EXPECT_EQ(Chain->GetParamsCount(), 3);
  EXPECT_EQ(Chain->GetParamsInfo()[1].Caption, u"Med");
  EXPECT_EQ(Chain->GetParam(0), u"10");
  EXPECT_EQ(Chain->GetParam(7), u"");
  // SetParam returns 0 when the value is the same or the index is out of range, and then leaves
  // the revision alone. A real change returns 1 and raises both $rev and the filter's own Rev,
  // which keeps the two in step for the UpdateSrc below.
  EXPECT_EQ(Chain->SetParam(0, u"10"), 0);
  EXPECT_EQ(Value(O, u"$rev"), "<none>");
  EXPECT_EQ(Chain->SetParam(0, u"20"), 1);
  EXPECT_EQ(Value(O, u"$rev"), "1");
  EXPECT_EQ(Chain->Rev, 1);
  EXPECT_EQ(TObjectFilter::GetFilterListRevision(Chain), Data2ByteString("1"));
  // Rebinding after the revision change reads the parameters again.
  EXPECT_TRUE(Chain->UpdateSrc(O));
  EXPECT_EQ(L->InMin, 20);
  EXPECT_EQ(Chain->SetParam(9, u"1"), 0);
}

TEST_F(FilterChain, ColorizationCaptionsAndPresetDrop) {
  Load("object Colorization:Filter\n  Preset=Sepia\n  Amount=40\nend\n");
  TIniObject* O = Obj(u"Colorization");
  EXPECT_EQ(Chain->GetCaption(), u"Colorization: Sepia");
  EXPECT_EQ(Chain->SetParam(1, u"40"), 0);
  // Changing the amount also drops the preset name, and the result is 2 instead of the 1 of a
  // plain change. The return value is therefore not a revision number.
  EXPECT_EQ(Chain->SetParam(1, u"60"), 2);
  EXPECT_EQ(Value(O, u"Preset"), "<none>");
  EXPECT_EQ(Chain->GetCaption(), u"Colorization");
}

TEST_F(FilterChain, ExpansionStateAndUid) {
  Load("object HSL:Filter\nend\n");
  EXPECT_TRUE(Chain->GetExpanded());
  Chain->SetExpanded(false);
  EXPECT_EQ(Value(Obj(u"HSL"), u"state"), "0");
  EXPECT_FALSE(Chain->GetExpanded());

  TByteString Uid;
  // Uid is both input and output: UpdUID compares it with the chain's present identity, stores the
  // new one and returns true only if it differed. A null chain has an empty identity, so passing
  // it after a real one counts as a change once.
  EXPECT_TRUE(TObjectFilter::UpdUID(Chain, Uid));
  EXPECT_EQ(std::string(Uid.View()), std::string(Chain->ID.View()) + "0");
  EXPECT_FALSE(TObjectFilter::UpdUID(Chain, Uid));
  EXPECT_TRUE(TObjectFilter::UpdUID(nullptr, Uid));
  EXPECT_TRUE(Uid.IsEmpty());
  EXPECT_FALSE(TObjectFilter::UpdUID(nullptr, Uid));
}

TEST(FilterChainOps, CutInvertAndLongChains) {
  TObjectFilter* Chain = nullptr;
  for (int32_t I = 0; I < 100000; ++I) Chain = TObjectFilter::BindTo(new TInvertColor, Chain);
  // An even number of inversions is the identity; the walk does not recurse.
  TRamp T;
  const auto Before = T.Bytes();
  // These filters are made directly and not through GetObjectFilter, so the test has to call Init_
  // on each before Transform.
  for (TObjectFilter* F = Chain; F; F = F->Next) F->Init_();
  TObjectFilter::Transform(Chain, T.Table, 256, 1);
  for (int32_t V = 0; V < 256; ++V) ASSERT_EQ(T.Ch(V, 0), V);
  Chain = InvertFiltersList(Chain);
  // CutTail unlinks everything after the head and hands it back, so the two parts need separate
  // FreeFilters calls. FreeFilters also sets the caller's pointer to null.
  TObjectFilter* Rest = CutTail(Chain);
  EXPECT_EQ(Chain->Next, nullptr);
  FreeFilters(Rest);
  FreeFilters(Chain);
  EXPECT_EQ(Chain, nullptr);
  EXPECT_EQ(CutTail(nullptr), nullptr);
}

}  // namespace
