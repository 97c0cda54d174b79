// Image controls: setting and owning images, transforms and their inverse,
// scaling by the device scale, the disabled look and hit testing by alpha,
// checked against direct computations on a 4 x 4 picture.
#include "toolkit/core/FrameImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RecordingSurface.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/StylesStore.h"

namespace {

using toolkittest::TRecordingFrameDevice;
using toolkittest::TRecordingSurface;

// Supplies the styles from a borrowed pointer, so the scaling test can change ScaleX in place; the
// fixture frees them.
class TImageTestRoot : public TGroupControl {
public:
  using TGroupControl::TGroupControl;
  TControlStyles* Styles = nullptr;
  TControlStyles* GetControlStyles() override { return Styles; }
};

// Pixel (x, y) of the 4 x 4 test picture: alpha (x + 4y) x 17, colour from
// the position.
TFColorA ImageTestPixel(int32_t X, int32_t Y) {
  // Alpha grows by 17 per pixel in reading order, from 0 at (0, 0) to 15 x 17 = 255 at (3, 3).
  // Every pixel therefore has its own alpha, and a mix-up of x and y shows.
  return FColorA(uint8_t(40 * X), uint8_t(50 * Y), 200, uint8_t((X + 4 * Y) * 17));
}

// The caller holds the one reference and either passes it on with SetImage's owning flag or
// releases it.
TImage* MakeAlphaPicture() {
  auto* B = new TDirectBitmap(4, 4, PF_BGRA8);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) B->Row32(Y)[X] = ImageTestPixel(X, Y);
  return AllocImageWrapper(B, true, u"alpha picture");
}

struct FrameImageFixture : testing::Test {
  TRecordingFrameDevice* Device = nullptr;
  TDrawFrame* RootFrame = nullptr;
  TImageTestRoot* Root = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;

  void SetUp() override {
    Device = new TRecordingFrameDevice;
    RootFrame = Device->AllocRootFrame();
    Root = new TImageTestRoot(RootFrame);
    Root->SetSize(400, 300);
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.0, 1.0);
    Root->Styles = Styles;
  }
  // The root goes first, and with it the image controls and the images they own; styles go before
  // their store.
  void TearDown() override {
    Root->Free();
    RootFrame->Free();
    Styles->Free();
    Store->Free();
    Device->Free();
  }
  TFrameImage* MakeImage(int32_t X, int32_t Y) {
    TFrameImage* I = AllocFrameImage(Root->AddFrame(), u"ignored");
    I->SetOrigin(X, Y);
    return I;
  }
  // Updates the frames first, then paints onto a fresh surface, so the result holds the operations
  // of this one paint only.
  std::vector<toolkittest::TDrawOp> PaintAll() {
    Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300});
    TRecordingSurface S;
    Device->Paint(&S, RootFrame, {0, 0}, {0, 0, 400, 300});
    return S.Ops;
  }
  // Hit tests through a real mouse move, in root coordinates, and returns the control that ends up
  // hovered. The result is null if nothing is hovered or the handler is not a control.
  TFrameControl* HitAt(int32_t X, int32_t Y) {
    Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300});
    Device->PerformMouse(RootFrame, {X, Y}, {X, Y}, {}, mMove, 0, true);
    return Device->Hover ? dynamic_cast<TFrameControl*>(Device->Hover->Handler) : nullptr;
  }
};

TEST_F(FrameImageFixture, SettingAnImageSizesTheControlAndOwnsWhatItIsGiven) {
  TFrameImage* I = MakeImage(10, 20);
  EXPECT_TRUE(I->GetName().empty()) << "the image control's name stays empty";
  TImage* Pic = MakeAlphaPicture();
  // SetImage returns the control itself. Without the owning flag the reference count stays at 1.
  EXPECT_EQ(I->SetImage(Pic, false, ism_ResetTransformAndAutoSize), I);
  EXPECT_EQ(I->Width, 4);
  EXPECT_EQ(I->Height, 4);
  EXPECT_FALSE(I->OwnsImage);
  EXPECT_EQ(Pic->RefCount(), 1);
  auto Ops = PaintAll();
  ASSERT_EQ(Ops.size(), 1u);
  EXPECT_EQ(Ops[0].Kind, "image");
  EXPECT_EQ(Ops[0].Rect.Left, 10);
  EXPECT_EQ(Ops[0].Rect.Top, 20);
  // Owned: freed with the control (the test's reference is handed over).
  TRefObject::AddRef(Pic);
  // The reference added above now belongs to the control, so the count stays at 2 instead of
  // rising to 3.
  I->SetImage(Pic, true, ism_NoReset);
  EXPECT_TRUE(I->OwnsImage);
  EXPECT_EQ(Pic->RefCount(), 2);
  I->SetImage(nullptr, false, ism_ResetTransformAndAutoSize);
  // Removing the image releases the control's reference and leaves the test's own, which the last
  // call below gives away.
  EXPECT_EQ(Pic->RefCount(), 1);
  EXPECT_EQ(I->Width, 0);
  EXPECT_FALSE(I->OwnsImage);
  // A nil control frees an owned image at once.
  EXPECT_EQ(SetFrameImage(nullptr, Pic, true, ism_NoReset), nullptr);
}

TEST_F(FrameImageFixture, TransformsPlaceThePivotOnTheOffsetAndMapBack) {
  TFrameImage* I = MakeImage(0, 0);
  I->SetImage(MakeAlphaPicture(), true, ism_ResetTransformAndAutoSize);
  // Identity: the pivot lands on the offset.
  I->SetTransformation({10, 10}, {2, 1}, UnitVectorX, UnitVectorY);
  EXPECT_TRUE(I->Shifted);
  // The origin is the offset minus the pivot: 10 - 2 = 8 and 10 - 1 = 9. The 4 x 4 picture then
  // covers (8, 9) to (12, 13), and control point (9, 11) maps back to image point (1, 2).
  EXPECT_EQ(I->Transform.Origin.X, 8);
  EXPECT_EQ(I->Transform.Origin.Y, 9);
  EXPECT_EQ(I->GetAroundBox(), Rect(8, 9, 12, 13));
  const TFloatPoint Back = I->ClientToImagePos(9, 11);
  EXPECT_EQ(Back.X, 1);
  EXPECT_EQ(Back.Y, 2);
  // A quarter turn: image x runs down, image y runs left.
  I->SetTransformation({20, 20}, {0, 0}, {0, 1}, {-1, 0});
  EXPECT_TRUE(I->BasisValid);
  EXPECT_EQ(I->Transform.Mode, tm_Affine);
  for (int32_t U = 0; U < 4; ++U)
    for (int32_t V = 0; V < 4; ++V) {
      // With this turn image point (u, v) lies at (20 - v, 20 + u); for example (1, 3) lies at
      // (17, 21) and must map back to (1, 3).
      const TFloatPoint P = I->ClientToImagePos(20 - V, 20 + U);
      EXPECT_NEAR(P.X, U, 1e-4);
      EXPECT_NEAR(P.Y, V, 1e-4);
    }
  // Image y runs left from 20 to 16, and image x runs down from 20 to 24.
  EXPECT_EQ(I->GetAroundBox(), Rect(16, 20, 20, 24));
  // A matrix without inverse draws nothing and hits nothing.
  I->SetTransformation({5, 5}, {0, 0}, {1, 1}, {2, 2});
  // The two axes are parallel, so the determinant is 1 x 2 - 1 x 2 = 0.
  EXPECT_FALSE(I->BasisValid);
  EXPECT_FALSE(I->CanImageDraw());
  EXPECT_TRUE(IsRectEmpty(I->GetAroundBox()));
  EXPECT_TRUE(PaintAll().empty());
  I->ResetTransformation();
  EXPECT_FALSE(I->Shifted);
  EXPECT_EQ(I->Transform.Mode, tm_Shift);
  EXPECT_EQ(I->GetAroundBox(), Rect(0, 0, 4, 4));
}

TEST_F(FrameImageFixture, ScaleByDeviceScaleSizesAndCentres) {
  TFrameImage* I = MakeImage(0, 0);
  I->SetImage(MakeAlphaPicture(), true, ism_ResetTransformAndAutoSize);
  // A size that is neither the picture's nor a scaled one, so it shows whether ScaleByDPI touched
  // the control.
  I->SetSize(7, 7);
  I->ScaleByDPI(false);  // scale 1: nothing
  EXPECT_EQ(I->Width, 7);
  EXPECT_EQ(I->Transform.Mode, tm_Shift);
  Styles->ScaleX = 2;
  I->ScaleByDPI(false);
  // The new size comes from the picture, 4 x 2 = 8, and not from the control's previous 7.
  EXPECT_EQ(I->Width, 8);
  EXPECT_EQ(I->Height, 8);
  EXPECT_EQ(I->Transform.Mode, tm_Scale);
  EXPECT_EQ(I->GetAroundBox(), Rect(0, 0, 8, 8)) << "the image fills the control, centred";
  Styles->ScaleX = 1.25;
  I->ScaleByDPI(false);
  EXPECT_EQ(I->Width, 5) << "4 x 1.25 rounded up";
  const TFloatPoint C = I->ClientToImagePos(2, 2);  // near the centre
  // The control's centre, 2.5, corresponds to the image's centre, 2. Position 2 lies half a pixel
  // before it, which is 0.5 / 1.25 = 0.4 image pixels, so the result is 1.6.
  EXPECT_NEAR(C.X, 2 + (2 - 2.5f) / 1.25f, 1e-4);
  I->SetImage(nullptr, false, ism_NoReset);
  I->ScaleByDPI(false);
  EXPECT_EQ(I->Width, 0);
}

TEST_F(FrameImageFixture, TheDisabledLookHalvesEveryAlpha) {
  TFrameImage* I = MakeImage(0, 0);
  TImage* Pic = MakeAlphaPicture();
  I->SetImage(Pic, true, ism_ResetTransformAndAutoSize);
  EXPECT_EQ(I->DisImage, nullptr) << "made only when needed";
  I->SetEnabled(false);
  auto Ops = PaintAll();
  ASSERT_EQ(Ops.size(), 1u);
  ASSERT_NE(I->DisImage, nullptr);
  // The paint must use the cached disabled image and not the original.
  EXPECT_EQ(Ops[0].Object, I->DisImage);
  TBitmap* B = I->DisImage->GetOriginalBitmap();
  ASSERT_NE(B, nullptr);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) {
      TFColorA P[1];
      B->GetPixels32(P, 0, X, Y, 1);
      const TFColorA Want = ImageTestPixel(X, Y);
      // The halving drops the remainder: 255 becomes 127 and 17 becomes 8. The colour channels
      // stay as they were.
      EXPECT_EQ(P[0].A, Want.A >> 1) << X << "," << Y;
      EXPECT_EQ(P[0].Color(), Want.Color()) << X << "," << Y;
    }
  I->SetDisableMode(dim_None);
  Ops = PaintAll();
  ASSERT_EQ(Ops.size(), 1u);
  EXPECT_EQ(Ops[0].Object, Pic) << "dim_None draws the image unchanged";
  // A new image drops the cached look; set while disabled, the look is
  // made at once.
  I->SetDisableMode(dim_Semitransparent);
  // The control owned Pic and gives up its reference here, so Pic must not be used after this
  // call.
  I->SetImage(MakeAlphaPicture(), true, ism_NoReset);
  // No paint has happened since the new image was set, so the look must come from SetImage itself.
  EXPECT_NE(I->DisImage, nullptr);
}

TEST_F(FrameImageFixture, AlphaDecidesHitsAboveTheLevel) {
  TFrameImage* I = MakeImage(10, 10);
  TImage* Pic = MakeAlphaPicture();
  I->SetImage(Pic, true, ism_ResetTransformAndAutoSize);
  EXPECT_EQ(HitAt(13, 13), Root) << "a fresh image control lets the mouse through";
  I->SetAlphaHitLevel(128);
  // Alpha 7 x 17 = 119 misses and 8 x 17 = 136 hits, so the upper two rows let the mouse through
  // and the lower two catch it.
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X)
      EXPECT_EQ(HitAt(10 + X, 10 + Y) == I, ImageTestPixel(X, Y).A >= 128) << X << "," << Y;
  // Opacity scales the alpha: 0.5 leaves only 255 x 0.5 = 127.5 -> 128.
  I->SetOpacity(0.5f);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X)
      EXPECT_EQ(I->HitTest(X, Y) != 0, std::nearbyint(ImageTestPixel(X, Y).A * 0.5) >= 128) << X << "," << Y;
  I->SetOpacity(1);
  // A visible background at the level hits the whole rectangle.
  I->SetBkColor(FColorA(1, 2, 3, 200));
  // The picture's alpha at this corner is 0, so the hit comes from the background's alpha, 200.
  EXPECT_EQ(HitAt(10, 10), I);
  I->SetBkColor(CLA_TRANSPARENT);
  I->SetAlphaHitLevel(0);
  EXPECT_EQ(HitAt(10, 10), I) << "level 0: the rectangle";
  // Shifted: the point is taken back into the image.
  I->SetAlphaHitLevel(128);
  // Larger than the picture, so there are points inside the control but outside the image.
  I->SetSize(20, 20);
  I->SetOffset({8, 8});
  // (11, 11) less the offset 8 is image pixel (3, 3) with alpha 255; (8, 8) below is pixel (0, 0)
  // with alpha 0.
  EXPECT_EQ(I->HitTest(8 + 3, 8 + 3), 1);
  EXPECT_EQ(I->HitTest(8, 8), 0);
  EXPECT_EQ(I->HitTest(2, 2), 0) << "outside the picture";
  // A point outside the picture, or no picture at all, counts as transparent.
  EXPECT_EQ(GetImageAlpha(Pic, -1, 0), 0);
  EXPECT_EQ(GetImageAlpha(Pic, 3, 3), 255);
  EXPECT_EQ(GetImageAlpha(nullptr, 0, 0), 0);
}

TEST_F(FrameImageFixture, APictureWithoutAlphaIsOpaqueEverywhere) {
  // The pixels are left unset, since the format has no alpha channel and the answer must not
  // depend on their contents.
  auto* B = new TDirectBitmap(2, 2, PF_BGR8);
  TImage* Pic = AllocImageWrapper(B, true, u"opaque");
  EXPECT_EQ(GetImageAlpha(Pic, 1, 1), 255);
  // x = 2 is one past the last column, so the bounds count even for an opaque picture.
  EXPECT_EQ(GetImageAlpha(Pic, 2, 1), 0);
  Pic->Free();
}

}  // namespace
