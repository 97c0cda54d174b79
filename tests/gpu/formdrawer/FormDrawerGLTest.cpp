// The GPU drawer of drawn forms on the GL back end: a headless form's
// drawer renders into its device's retained back buffer, probed pixel by
// pixel (+-1/255), through the form's surface exactly as a window paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

#include "../gl/GLTestDevice.h"
#include "base/RefObject.h"
#include "gpu/Screen3D.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "gpu/Renderer3D.h"
#include "gpu/formdrawer/ImageTexStore.h"
#include "gpu/formdrawer/PictureAtlas.h"
#include "gpu/textures/PictureTexture.h"
#include "gpu/textures/ReductionKernels.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/FastDIB.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/DrawForm.h"
#include "platform/forms/HeadlessFormController.h"

namespace {

constexpr int32_t FormW = 64, FormH = 48;

class TSmallHeadlessController : public THeadlessFormController {
public:
  using THeadlessFormController::THeadlessFormController;
  TRect GetDefaultBoundsRect() override { return {100, 50, 100 + FormW, 50 + FormH}; }
};

TFormController* AllocSmallHeadlessController(TQzForm* F) { return new TSmallHeadlessController(F); }

// A drawn form whose paint is given by the test.
class TProbeForm : public TDrawForm {
public:
  using TDrawForm::TDrawForm;
  std::function<void(TDevDrawSurface*)> Paint;
  void DoPaint(TDevDrawSurface* S) override {
    if (Paint) Paint(S);
  }
  TDev3DDrawer* Drawer() { return dynamic_cast<TDev3DDrawer*>(Surface->Drawer); }
  TRef<TSysBitmap> Pixels() {
    T3DSurface* BB = nullptr;
    EXPECT_TRUE(Drawer()->Screen->Renderer->GetBackBuffer(BB));
    return ReadBack(BB, FormW, FormH);
  }
};

// A 4 x 2 opaque picture with a distinct colour per pixel, so a flip or a
// mirror shows.
TFColorA ProbePictureAt(int32_t X, int32_t Y) { return {uint8_t(60 * X), uint8_t(200 * Y), 90, 255}; }

TRef<TImage> MakeProbePicture() {
  TSysBitmap* B = AllocSysBitmap(4, 2, PF_BGRA8);
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 4; ++X) B->Pixels32(Y)[X] = ProbePictureAt(X, Y);
  return TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"probe"));
}

const TFColorA Grey{100, 100, 100, 255}, Red{0, 0, 255, 255}, HalfBlue{255, 0, 0, 128}, Green{0, 255, 0, 255};

class FormDrawerGL : public testing::Test {
protected:
  static void SetUpTestSuite() { InstallHardwareFormDrawer(); }
  TRef<TProbeForm> NewForm() {
    auto F = TRef<TProbeForm>::Adopt(new TProbeForm(ddm_Hardware, &AllocSmallHeadlessController));
    EXPECT_NE(F->Surface, nullptr);
    return F;
  }
};

}  // namespace

TEST_F(FormDrawerGL, FillsAndImagesLandOnTheirPixels) {
  auto Picture = MakeProbePicture();
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);  // the whole drawer: a clear
    S->FillRect(Rect(10, 10, 20, 20), Red);
    S->FillRect(Rect(30, 10, 40, 20), HalfBlue);  // blended over the grey
    S->DrawImage(Picture.Get(), Rect(0, 0, FormW, FormH), 40, 30);
  };
  F->Show();
  EXPECT_EQ(F->Drawer()->Size, (TSize{FormW, FormH}));
  auto B = F->Pixels();
  ExpectPixel(B->Pixels32(0)[0], Grey, 1, "cleared corner");
  ExpectPixel(B->Pixels32(47)[63], Grey, 1, "far corner");
  ExpectPixel(B->Pixels32(10)[10], Red, 1, "fill top-left");
  ExpectPixel(B->Pixels32(19)[19], Red, 1, "fill bottom-right");
  ExpectPixel(B->Pixels32(20)[20], Grey, 1, "just outside the fill");
  ExpectPixel(B->Pixels32(15)[35], TFColorA{178, 50, 50, 255}, 1, "half blue over grey");
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 4; ++X) ExpectPixel(B->Pixels32(30 + Y)[40 + X], ProbePictureAt(X, Y), 1, "picture");
  ExpectPixel(B->Pixels32(32)[40], Grey, 1, "below the picture");
}

TEST_F(FormDrawerGL, APartialUpdateKeepsTheRest) {
  auto F = NewForm();
  F->Paint = [](TDevDrawSurface* S) { S->FillRect(Rect(0, 0, FormW, FormH), Grey); };
  F->Show();
  F->Paint = [](TDevDrawSurface* S) { S->FillRect(Rect(0, 0, FormW, FormH), Green); };
  F->Surface->Refresh(Rect(8, 4, 16, 12));
  auto B = F->Pixels();
  ExpectPixel(B->Pixels32(4)[8], Green, 1, "updated top-left");
  ExpectPixel(B->Pixels32(11)[15], Green, 1, "updated bottom-right");
  ExpectPixel(B->Pixels32(12)[15], Grey, 1, "kept below");
  ExpectPixel(B->Pixels32(4)[16], Grey, 1, "kept right");
  ExpectPixel(B->Pixels32(40)[60], Grey, 1, "kept far");
}

TEST_F(FormDrawerGL, TransformedImagesFollowTheirVectors) {
  auto Picture = MakeProbePicture();
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    TDrawTransform T;
    T.Reset();
    T.Flag = true;  // nearest-pixel sampling: whole texels
    T.Origin = {4, 4};
    T.SetVectors({2, 0}, {0, 3});
    S->DrawImageEx(Picture.Get(), Rect(0, 0, FormW, FormH), T);
    // Mirrored: image x runs leftwards from x = 60.
    T.Origin = {60, 20};
    T.SetVectors({-1, 0}, {0, 1});
    S->DrawImageEx(Picture.Get(), Rect(0, 0, FormW, FormH), T);
    // Reduced to half: from the mip levels, each pixel between the mean of
    // its 2 x 2 block (level 1) and the mean of the picture (level 2); the
    // sampler's level choice varies with the driver.
    T.Origin = {4, 40};
    T.SetVectors({0.5f, 0}, {0, 0.5f});
    T.Flag = false;
    S->DrawImageEx(Picture.Get(), Rect(0, 0, FormW, FormH), T);
    T.Flag = true;
    // Half transparent.
    T.Origin = {20, 40};
    T.SetVectors({1, 0}, {0, 1});
    T.Opacity = 0.5f;
    S->DrawImageEx(Picture.Get(), Rect(0, 0, FormW, FormH), T);
  };
  F->Show();
  auto B = F->Pixels();
  for (int32_t Y = 0; Y < 6; ++Y)
    for (int32_t X = 0; X < 8; ++X)
      ExpectPixel(B->Pixels32(4 + Y)[4 + X], ProbePictureAt(X / 2, Y / 3), 1, "scaled picture");
  ExpectPixel(B->Pixels32(10)[4], Grey, 1, "below the scaled picture");
  for (int32_t X = 0; X < 4; ++X) ExpectPixel(B->Pixels32(20)[59 - X], ProbePictureAt(X, 0), 1, "mirrored picture");
  for (int32_t X = 0; X < 2; ++X) {
    const int32_t Block = (ProbePictureAt(2 * X, 0).B + ProbePictureAt(2 * X + 1, 0).B) / 2, Whole = 90;
    const TFColorA Got = B->Pixels32(40)[4 + X];
    EXPECT_GE(Got.B, std::min(Block, Whole) - 2) << X;
    EXPECT_LE(Got.B, std::max(Block, Whole) + 2) << X;
    ExpectPixel(Got, TFColorA{Got.B, 100, 90, 255}, 2, "reduced picture");
  }
  const TFColorA P = ProbePictureAt(1, 0);
  const auto Mix = [](int32_t A, int32_t Bk) { return uint8_t((A * 128 + Bk * 127 + 127) / 255); };
  ExpectPixel(B->Pixels32(40)[21], TFColorA{Mix(P.B, 100), Mix(P.G, 100), Mix(P.R, 100), 255}, 2, "half opacity");
}

// A window's background, a panel and a black preview area under an opaque
// picture drawn reduced with letterbox bars: only what shows is filled, and
// the pixels are those of drawing every layer.
TEST_F(FormDrawerGL, FillsHiddenByLaterOpaqueDrawingAreNotDrawn) {
  constexpr TFColorA Panel{180, 180, 180, 255}, Black{0, 0, 0, 255}, HalfRed{0, 0, 255, 128};
  TSysBitmap* PB = AllocSysBitmap(40, 20, PF_BGRA8);
  PB->FillRect(Rect(0, 0, 40, 20), Green);
  auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(PB, true, u"opaque"));
  TSysBitmap* HB = AllocSysBitmap(8, 8, PF_BGRA8);
  HB->FillRect(Rect(0, 0, 8, 8), TFColorA{0, 0, 0, 0});  // wholly transparent
  auto Clear = TRef<TImage>::Adopt(AllocImageWrapper(HB, true, u"transparent"));
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    S->FillRect(Rect(0, 0, FormW, 40), Panel);
    S->FillRect(Rect(0, 0, FormW, 30), Black);
    TDrawTransform T;
    T.Reset();
    T.Origin = {2, 5};
    T.SetVectors({1.5f, 0}, {0, 1});  // 60 x 20 at (2, 5): bars above, below and at the sides
    S->DrawImageEx(Picture.Get(), Rect(0, 0, FormW, FormH), T);
    S->FillRect(Rect(10, 10, 20, 20), HalfRed);  // blended over the picture
    S->DrawImage(Clear.Get(), Rect(0, 0, FormW, FormH), 50, 40);  // hides nothing
  };
  F->Show();
  auto B = F->Pixels();
  const struct {
    int32_t X, Y;
    TFColorA Want;
    const char* What;
  } Probes[] = {{30, 2, Black, "bar above"},
                {30, 27, Black, "bar below"},
                {0, 15, Black, "bar left"},
                {63, 15, Black, "bar right"},
                {2, 5, Green, "picture top-left"},
                {61, 24, Green, "picture bottom-right"},
                {15, 15, TFColorA{0, 127, 128, 255}, "half red over the picture"},
                {30, 35, Panel, "panel"},
                {52, 44, Grey, "background under the transparent picture"}};
  for (const auto& P : Probes) ExpectPixel(B->Pixels32(P.Y)[P.X], P.Want, 2, P.What);
  // Each pixel filled once (the half red fill on top of that), not once per
  // layer: 64 x 48 visible fill pixels less the picture's 60 x 20.
  EXPECT_EQ(F->Drawer()->FilledPixels, FormW * FormH - 60 * 20 + 10 * 10);
}

// Thumbnails as an item view draws them: over the window's background, per
// cell a translucent shadow, an opaque picture inside it and a translucent
// caption below. Held until the paint ends, the shadows go together and
// around their pictures, the background only where it shows, and a picture
// whose image goes before the paint ends is still drawn; the pixels are those
// of drawing every layer in order.
TEST_F(FormDrawerGL, HeldThumbnailLayersDrawOnlyWhatShows) {
  const auto Solid = [](int32_t W, int32_t H, TFColorA C, TPixelFormat* PF, const char16_t* Name) {
    TSysBitmap* B = AllocSysBitmap(W, H, PF);
    B->FillRect(Rect(0, 0, W, H), C);
    return TRef<TImage>::Adopt(AllocImageWrapper(B, true, Name));
  };
  constexpr TFColorA ShadowPremul{0, 0, 0, 64}, CaptionColor{255, 255, 255, 128};
  auto Shadow = Solid(16, 14, ShadowPremul, PF_PREMULBGRA8, u"shadow");
  auto Caption = Solid(14, 4, CaptionColor, PF_BGRA8, u"caption");
  const TFColorA PictureColors[] = {Red, Green, TFColorA{200, 40, 10, 255}};
  constexpr int32_t Cells[] = {4, 24, 44};
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    const TRect All = Rect(0, 0, FormW, FormH);
    for (int32_t I = 0; I < 3; ++I) {
      const int32_t X = Cells[I];
      S->DrawImage(Shadow.Get(), All, X, 8);
      auto Picture = Solid(10, 8, PictureColors[I], PF_BGRA8, u"picture");
      S->DrawImage(Picture.Get(), All, X + 3, 10);  // the image goes right after
      S->DrawImage(Caption.Get(), All, X + 1, 30);
    }
  };
  F->Show();
  const int64_t Filled = F->Drawer()->FilledPixels, Pictures = F->Drawer()->PicturePixels;
  F->Invalidate();
  // The background less the pictures; the shadows less the pictures, the
  // pictures and the captions: each pixel once where nothing translucent
  // lies over it.
  EXPECT_EQ(F->Drawer()->FilledPixels - Filled, FormW * FormH - 3 * 10 * 8);
  EXPECT_EQ(F->Drawer()->PicturePixels - Pictures, 3 * (16 * 14 - 10 * 8) + 3 * 10 * 8 + 3 * 14 * 4);
  auto B = F->Pixels();
  const auto Over = [](const TFColorA& Top, uint8_t Alpha, bool Premultiplied, const TFColorA& Under) {
    const auto Mix = [&](uint8_t T, uint8_t U) {
      const double Src = Premultiplied ? T : T * Alpha / 255.0;
      return uint8_t(std::lround(Src + U * (255 - Alpha) / 255.0));
    };
    return TFColorA{Mix(Top.B, Under.B), Mix(Top.G, Under.G), Mix(Top.R, Under.R), 255};
  };
  const TFColorA ShadowOverGrey = Over(ShadowPremul, 64, true, Grey);
  const TFColorA CaptionOverGrey = Over(CaptionColor, 128, false, Grey);
  for (int32_t Y = 0; Y < FormH; ++Y)
    for (int32_t X = 0; X < FormW; ++X) {
      TFColorA Want = Grey;
      for (int32_t I = 0; I < 3; ++I) {
        const int32_t L = Cells[I];
        if (X >= L && X < L + 16 && Y >= 8 && Y < 22) Want = ShadowOverGrey;
        if (X >= L + 3 && X < L + 13 && Y >= 10 && Y < 18) Want = PictureColors[I];
        if (X >= L + 1 && X < L + 15 && Y >= 30 && Y < 34) Want = CaptionOverGrey;
      }
      ExpectPixel(B->Pixels32(Y)[X], Want, 2, "layered thumbnails");
      if (HasFailure()) return;
    }
}

TEST_F(FormDrawerGL, OpaquePicturesAreKnownAndMipLevelsServeOnlyReducedDrawing) {
  TSysBitmap* A = AllocSysBitmap(3, 2, PF_BGRA8);
  A->FillRect(Rect(0, 0, 3, 2), Green);
  EXPECT_TRUE(IsBitmapOpaque(A));
  A->Pixels32(1)[2].A = 254;  // the odd pixel at a row's end
  EXPECT_FALSE(IsBitmapOpaque(A));
  A->Pixels32(1)[2].A = 255;
  A->Pixels32(0)[1].A = 0;  // within the row's pairs
  EXPECT_FALSE(IsBitmapOpaque(A));
  TSysBitmap* P = AllocSysBitmap(3, 2, PF_PREMULBGRA8);
  P->FillRect(Rect(0, 0, 3, 2), Green);
  EXPECT_TRUE(IsBitmapOpaque(P));
  TSysBitmap* C = AllocSysBitmap(3, 2, PF_BGR8);
  EXPECT_TRUE(IsBitmapOpaque(C));
  EXPECT_FALSE(IsBitmapOpaque(nullptr));
  TRefObject::Free(A);
  TRefObject::Free(P);
  TRefObject::Free(C);

  auto Picture = MakeProbePicture();
  float Scale = 1;
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    TDrawTransform T;
    T.Reset();
    T.SetVectors({Scale, 0}, {0, Scale});
    S->DrawImageEx(Picture.Get(), Rect(0, 0, FormW, FormH), T);
  };
  F->Show();
  TImageTexStore* Store = GetImageTexStore(Picture.Get());
  ASSERT_NE(Store, nullptr);
  ASSERT_EQ(Store->GetCount(), 1);
  auto* Tex = static_cast<TImageTex*>(Store->GetItems(0));
  EXPECT_TRUE(Tex->Opaque);
  for (const auto& [S, Mips] : {std::pair{1.0f, false}, {0.6f, false}, {0.5f, false}, {0.3f, true}}) {
    Scale = S;
    F->Invalidate();
    EXPECT_EQ(Tex->MipMaps, Mips) << S;
  }
}

TEST_F(FormDrawerGL, ClipsMapScenePointsToDrawerPixels) {
  auto F = NewForm();
  F->Show();
  TDev3DDrawer* D = F->Drawer();
  D->SetDevParams(D->Handle, Rect(0, 0, 640, 480));
  EXPECT_TRUE(D->SetClip(Rect(-50, -50, 100, 80)));
  EXPECT_EQ(D->Clip, Rect(0, 0, 100, 80));
  TScreenState S;
  D->Screen->StoreState(S);
  EXPECT_EQ(S.ViewRect, Rect(0, 0, 100, 80));
  EXPECT_FLOAT_EQ(S.SceneSize.cx, 100);
  EXPECT_FLOAT_EQ(S.SceneSize.cy, 80);
  EXPECT_FLOAT_EQ(S.SceneRect.Right, 100);
  EXPECT_FALSE(D->SetClip(Rect(700, 0, 800, 10)));
  EXPECT_EQ(D->Clip, EmptyRect);
  TScreenState After;
  D->Screen->StoreState(After);
  EXPECT_EQ(After.ViewRect, Rect(0, 0, 100, 80));
  // The device follows the form: client rectangle and its screen position.
  D->SetDevParams(D->Handle, Rect(0, 0, FormW, FormH));
  EXPECT_EQ(D->Device->Bounds, Rect(0, 0, FormW, FormH));
  EXPECT_EQ(D->Device->Origin, (TPoint{100, 50}));
}

TEST_F(FormDrawerGL, OneTextureStorePerImageAndOneEntryPerDrawer) {
  auto Picture = MakeProbePicture();
  auto Draw = [&](TDevDrawSurface* S) { S->DrawImage(Picture.Get(), Rect(0, 0, FormW, FormH), 0, 0); };
  auto A = NewForm(), B = NewForm();
  A->Paint = Draw;
  B->Paint = Draw;
  A->Show();
  B->Show();
  TImageTexStore* Store = GetImageTexStore(Picture.Get());
  ASSERT_NE(Store, nullptr);
  EXPECT_EQ(GetImageTexStore(Picture.Get()), Store);
  ASSERT_EQ(Store->GetCount(), 2);
  auto* TexA = static_cast<TImageTex*>(Store->GetItems(0));
  EXPECT_EQ(TexA->TextureManager, A->Drawer()->TextureManager);
  const int32_t LiveWithA = LiveObjectCount();
  A.Reset();  // the first drawer goes, and its entry with it, tiles and all
  ASSERT_EQ(Store->GetCount(), 1);
  auto* TexB = static_cast<TImageTex*>(Store->GetItems(0));
  EXPECT_EQ(TexB->Index, 0);
  EXPECT_EQ(TexB->TextureManager, B->Drawer()->TextureManager);
  B->Invalidate();
  ASSERT_EQ(Store->GetCount(), 1);
  EXPECT_EQ(Store->GetItems(0), TexB);
  // Drawing the picture on a third form and closing it leaves nothing of
  // that form behind.
  const int32_t LiveWithoutA = LiveObjectCount();
  EXPECT_LT(LiveWithoutA, LiveWithA);
  {
    auto C = NewForm();
    C->Paint = Draw;
    C->Show();
    EXPECT_EQ(Store->GetCount(), 2);
  }
  EXPECT_EQ(Store->GetCount(), 1);
  EXPECT_EQ(LiveObjectCount(), LiveWithoutA);
  EXPECT_EQ(GetImageTexStore(nullptr), nullptr);
}

TEST_F(FormDrawerGL, SoftwareRequestsGetTheGPUDrawer) {
  auto F = TRef<TProbeForm>::Adopt(new TProbeForm(ddm_Software, &AllocSmallHeadlessController));
  EXPECT_EQ(F->GetDrawMode(), ddm_Hardware);
  EXPECT_NE(F->Drawer(), nullptr);
}

// A picture wider than the largest tile. R runs left to right and G top to
// bottom; B changes from pixel to pixel, so a shift, flip or mirror shows.
constexpr int32_t WidePW = 600, WidePH = 40;

// A paint of Back over the drawer and Picture placed at Origin, scaled by
// SX x SY, drawn within Clip.
void PaintScaled(TDevDrawSurface* Surface, TImage* Picture, TFloatPoint Origin, float SX, float SY, const TRect& Clip,
                 const TFColorA& Back = Grey) {
  Surface->FillRect(Rect(0, 0, FormW, FormH), Back);
  TDrawTransform T;
  T.Reset();
  T.Origin = Origin;
  T.SetVectors({SX, 0}, {0, SY});
  Surface->DrawImageEx(Picture, Clip, T);
}
TFColorA WidePictureAt(int32_t X, int32_t Y) {
  return {uint8_t((X * 7 + Y * 13) & 255), uint8_t(Y * 6), uint8_t(X * 255 / (WidePW - 1)), 255};
}

// An opaque picture that tiles would cut goes whole into one texture,
// whatever its rows' order and pixel size, and lands on the pixels the tiles
// gave: 1:1, reduced (bilinear, and from mip levels), mirrored and half
// transparent. One with transparent pixels keeps its tiles.
TEST_F(FormDrawerGL, LargeOpaquePicturesAreDrawnWholeFromOneTexture) {
  auto Src = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(WidePW, WidePH, PF_BGRA8));
  for (int32_t Y = 0; Y < WidePH; ++Y)
    for (int32_t X = 0; X < WidePW; ++X) Src->Pixels32(Y)[X] = WidePictureAt(X, Y);
  struct TCase {
    TSysBitmap* (*Alloc)(int32_t, int32_t, TPixelFormat*);
    TPixelFormat* Format;
    const char* What;
  } Cases[] = {{&AllocDirectSysBitmap, PF_BGRA8, "top-down 32-bit"},
               {&AllocDIBBitmap, PF_BGRA8, "bottom-up 32-bit"},
               {&AllocDIBBitmap, PF_BGR8, "bottom-up 24-bit"},
               {&AllocDirectSysBitmap, PF_PREMULBGRA8, "top-down premultiplied"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TSysBitmap* B = C.Alloc(WidePW, WidePH, C.Format);
    ASSERT_NE(B, nullptr);
    B->Assign(Src.Get());
    auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"wide"));
    auto F = NewForm();
    F->Paint = [&](TDevDrawSurface* S) {
      S->FillRect(Rect(0, 0, FormW, FormH), Grey);
      TDrawTransform T;
      T.Reset();
      T.Origin = {-300, 0};  // columns 300..363, rows 0..19 at the top
      T.SetVectors({1, 0}, {0, 1});
      S->DrawImageEx(Picture.Get(), Rect(0, 0, FormW, 20), T);
      T.Origin = {0, 20};  // reduced to three quarters: 450 x 30 from y = 20
      T.SetVectors({0.75f, 0}, {0, 0.75f});
      S->DrawImageEx(Picture.Get(), Rect(0, 20, 32, 48), T);
      T.Origin = {-30, 20};  // a fifth: from the mip levels
      T.SetVectors({0.2f, 0}, {0, 0.2f});
      S->DrawImageEx(Picture.Get(), Rect(32, 20, 48, 28), T);
      T.Origin = {64 + 300, 40};  // mirrored at half opacity
      T.SetVectors({-1, 0}, {0, 1});
      T.Opacity = 0.5f;
      S->DrawImageEx(Picture.Get(), Rect(48, 40, 64, 48), T);
    };
    F->Show();
    TImageTexStore* Store = GetImageTexStore(Picture.Get());
    ASSERT_NE(Store, nullptr);
    ASSERT_EQ(Store->GetCount(), 1);
    auto* Tex = static_cast<TImageTex*>(Store->GetItems(0));
    EXPECT_NE(Tex->Whole, nullptr);
    EXPECT_EQ(Tex->GetCount(), 0) << "no tiles";
    auto P = F->Pixels();
    for (int32_t Y = 0; Y < 20; ++Y)
      for (int32_t X = 0; X < FormW; ++X) ExpectPixel(P->Pixels32(Y)[X], WidePictureAt(300 + X, Y), 1, "1:1");
    // Reduced: the picture point under each pixel's centre; R and G run
    // linearly, so bilinear sampling keeps their values there.
    for (const auto& [X, Y] : {std::pair{2, 21}, {15, 30}, {31, 45}}) {
      const double SX = (X + 0.5) / 0.75 - 0.5, SY = (Y - 20 + 0.5) / 0.75 - 0.5;
      EXPECT_NEAR(P->Pixels32(Y)[X].R, SX * 255 / (WidePW - 1), 2) << X << "," << Y;
      EXPECT_NEAR(P->Pixels32(Y)[X].G, SY * 6, 2) << X << "," << Y;
    }
    for (const auto& [X, Y] : {std::pair{36, 22}, {44, 25}}) {
      const double SX = (X + 30 + 0.5) / 0.2 - 0.5, SY = (Y - 20 + 0.5) / 0.2 - 0.5;
      EXPECT_NEAR(P->Pixels32(Y)[X].R, SX * 255 / (WidePW - 1), 3) << X << "," << Y;
      EXPECT_NEAR(P->Pixels32(Y)[X].G, SY * 6, 4) << X << "," << Y;
    }
    const auto Mix = [](int32_t A, int32_t Bk) { return uint8_t((A * 128 + Bk * 127 + 127) / 255); };
    for (int32_t X = 48; X < FormW; ++X) {
      const TFColorA W = WidePictureAt(363 - X, 2);
      ExpectPixel(P->Pixels32(42)[X], TFColorA{Mix(W.B, 100), Mix(W.G, 100), Mix(W.R, 100), 255}, 2, "mirrored, half");
    }
  }
  // Transparent pixels: tiles, as before, sampled by the device. Reduced,
  // they give the pixels of the opaque picture's copy reduced on the CPU
  // (the hole is far from the part compared).
  TSysBitmap* B = AllocDirectSysBitmap(WidePW, WidePH, PF_BGRA8);
  B->Assign(Src.Get());
  B->Pixels32(0)[0].A = 0;
  auto Holed = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"wide, with a hole"));
  TSysBitmap* OB = AllocDirectSysBitmap(WidePW, WidePH, PF_BGRA8);
  OB->Assign(Src.Get());
  auto Opaque = TRef<TImage>::Adopt(AllocImageWrapper(OB, true, u"wide"));
  const auto Reduced = [&](TImage* Picture) {
    auto F = NewForm();
    F->Paint = [&](TDevDrawSurface* S) {
      S->FillRect(Rect(0, 0, FormW, FormH), Grey);
      TDrawTransform T;
      T.Reset();
      T.Origin = {-380.5f, 3.5f};  // edges on pixel centres: the right one (x = 39.5), the top
      T.SetVectors({0.7f, 0}, {0, 0.9f});
      S->DrawImageEx(Picture, Rect(0, 0, FormW, FormH), T);
    };
    F->Show();
    auto* Tex = static_cast<TImageTex*>(GetImageTexStore(Picture)->GetItems(0));
    EXPECT_EQ(Tex->Whole != nullptr, Picture == Opaque.Get());
    return F->Pixels();
  };
  auto ByDevice = Reduced(Holed.Get()), ByCPU = Reduced(Opaque.Get());
  for (int32_t Y = 0; Y < FormH; ++Y)
    for (int32_t X = 0; X < FormW; ++X) ExpectPixel(ByCPU->Pixels32(Y)[X], ByDevice->Pixels32(Y)[X], 2, "reduced");
  ExpectPixel(ByCPU->Pixels32(3)[10], Grey, 0, "above the picture");
  ExpectPixel(ByCPU->Pixels32(20)[39], Grey, 0, "right of the picture");
}

// Below half the size a picture is sampled as halved: each pair of pixels
// averaged, then bilinear between the pairs. Pairs of one of three levels,
// their second pixel 30 above the first, make the pairs' means known (a pair
// taken one pixel off mixes two levels); every pixel drawn matches a
// reference computed here (+-2/255).
TEST_F(FormDrawerGL, PicturesReducedBelowHalfSampleThePictureHalved) {
  const auto Level = [](int32_t Pair) { return (Pair % 3) * 100; };
  TSysBitmap* B = AllocDIBBitmap(WidePW, WidePH, PF_BGR8);
  for (int32_t Y = 0; Y < WidePH; ++Y)
    for (int32_t X = 0; X < WidePW; ++X)
      B->Pixels24(Y)[X] = TFColor{90, uint8_t(Level(Y / 2) + Y % 2 * 30), uint8_t(Level(X / 2) + X % 2 * 30)};
  auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"blocks"));
  constexpr float OX = -100.3f, OY = 2.2f, S = 0.4f;
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* Surface) {
    PaintScaled(Surface, Picture.Get(), {OX, OY}, S, S, Rect(0, 0, FormW, FormH));
  };
  F->Show();
  auto* Tex = static_cast<TImageTex*>(GetImageTexStore(Picture.Get())->GetItems(0));
  ASSERT_NE(Tex->Whole, nullptr);
  EXPECT_TRUE(Tex->Whole->GetReduced());
  // Bilinear between the pairs' levels at a drawer pixel's centre.
  const auto Want = [&](double Centre, float Origin, int32_t Pairs) {
    const double P = ((Centre - Origin) / S) / 2 - 0.5;
    const double F0 = std::floor(P);
    const auto At = [&](double I) { return Level(std::clamp(int32_t(I), 0, Pairs - 1)) + 15; };
    return At(F0) + (At(F0 + 1) - At(F0)) * (P - F0);
  };
  auto P = F->Pixels();
  for (int32_t Y = 2; Y < 18; ++Y)
    for (int32_t X = 0; X < FormW; ++X) {
      ASSERT_NEAR(P->Pixels32(Y)[X].R, Want(X + 0.5, OX, WidePW / 2), 2) << X << "," << Y;
      ASSERT_NEAR(P->Pixels32(Y)[X].G, Want(Y + 0.5, OY, WidePH / 2), 2) << X << "," << Y;
      ASSERT_EQ(P->Pixels32(Y)[X].B, 90) << X << "," << Y;
    }
  ExpectPixel(P->Pixels32(18)[5], Grey, 0, "below the picture");
}

namespace {

TRef<TImage> AtlasSolidPicture(int32_t W, int32_t H, TFColorA C, TPixelFormat* PF, const char16_t* Name) {
  TSysBitmap* B = AllocSysBitmap(W, H, PF);
  B->FillRect(Rect(0, 0, W, H), C);
  return TRef<TImage>::Adopt(AllocImageWrapper(B, true, Name));
}

// A picture whose every pixel differs: R across, G down, B mixed.
TRef<TImage> AtlasGradientPicture(int32_t W, int32_t H, uint8_t Alpha) {
  TSysBitmap* B = AllocSysBitmap(W, H, PF_BGRA8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      B->Pixels32(Y)[X] = {uint8_t((X * 37 + Y * 11) & 255), uint8_t(Y * 255 / std::max(H - 1, 1)),
                           uint8_t(X * 255 / std::max(W - 1, 1)), Alpha};
  return TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"gradient"));
}

TImageTex* AtlasTexOf(TImage* Picture) {
  TImageTexStore* S = GetImageTexStore(Picture);
  return S && S->GetCount() == 1 ? static_cast<TImageTex*>(S->GetItems(0)) : nullptr;
}

// Bytes with no pattern a reduction could average away.
uint8_t NoiseByte(int32_t X, int32_t Y, int32_t C) {
  uint32_t H = uint32_t(X) * 73856093u ^ uint32_t(Y) * 19349663u ^ uint32_t(C) * 83492791u;
  H ^= H >> 13;
  H *= 0x5bd1e995u;
  return uint8_t(H >> 24);
}

// What a picture reduced on the CPU shows at drawer pixel (X, Y): from the
// picture halved along an axis reduced below half (pairs averaged, rounded
// up), the two rows under the pixel's centre mixed with 8-bit weights and
// rounded, then the two columns the same way.
uint8_t ReducedReference(TSysBitmap* B, int32_t C, float OX, float OY, float SX, float SY, int32_t X, int32_t Y) {
  const bool HX = SX < 0.5f, HY = SY < 0.5f;
  const auto Tap = [](double Centre, float Origin, float Scale, int32_t Count, int32_t Levels) {
    const double P = (Centre - Origin) / Scale * Levels / Count - 0.5;
    double F = std::floor(P);
    int32_t W = int32_t(std::lround((P - F) * 256));
    if (W == 256) {
      W = 0;
      F += 1;
    }
    return std::tuple{std::clamp(int32_t(F), 0, Levels - 1), std::clamp(int32_t(F) + 1, 0, Levels - 1), W};
  };
  const auto Byte = [&](int32_t PX, int32_t PY) { return int32_t(B->Pixels8(PY)[PX * B->PixelSize() + C]); };
  const auto Level = [&](int32_t PX, int32_t R) {
    return HY ? (Byte(PX, 2 * R) + Byte(PX, 2 * R + 1) + 1) / 2 : Byte(PX, R);
  };
  const auto [RA, RB, WY] = Tap(Y + 0.5, OY, SY, B->Height, HY ? B->Height / 2 : B->Height);
  const auto Row = [&](int32_t PX) { return (Level(PX, RA) * (256 - WY) + Level(PX, RB) * WY + 128) >> 8; };
  const auto Column = [&](int32_t I) { return HX ? (Row(2 * I) + Row(2 * I + 1) + 1) / 2 : Row(I); };
  const auto [CA, CB, WX] = Tap(X + 0.5, OX, SX, B->Width, HX ? B->Width / 2 : B->Width);
  return uint8_t((Column(CA) * (256 - WX) + Column(CB) * WX + 128) >> 8);
}

// Noise of one seed in every colour byte; 32-bit pictures opaque.
TSysBitmap* NoiseBitmap(int32_t W, int32_t H, TPixelFormat* Format, int32_t Seed) {
  TSysBitmap* B = AllocDirectSysBitmap(W, H, Format);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W * B->PixelSize(); ++X)
      B->Pixels8(Y)[X] = Format == PF_BGRA8 && X % 4 == 3 ? 255 : NoiseByte(X, Y, Seed);
  return B;
}

// The opaque pixel a picture reduced on the CPU shows at (X, Y).
TFColorA ReducedPixel(TSysBitmap* B, float OX, float OY, float SX, float SY, int32_t X, int32_t Y) {
  return {ReducedReference(B, 0, OX, OY, SX, SY, X, Y), ReducedReference(B, 1, OX, OY, SX, SY, X, Y),
          ReducedReference(B, 2, OX, OY, SX, SY, X, Y), 255};
}

// How many of the W x H pixels of P differ from Want's colour or are not
// opaque; the first few are reported.
int32_t WrongOpaquePixels(TSysBitmap* P, int32_t W, int32_t H, const std::function<TFColorA(int32_t, int32_t)>& Want) {
  int32_t Wrong = 0;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const TFColorA Got = P->Pixels32(Y)[X], C = Want(X, Y);
      if ((Got.B != C.B || Got.G != C.G || Got.R != C.R || Got.A != 255) && ++Wrong <= 5)
        ADD_FAILURE() << "at " << X << "," << Y << ": " << int(Got.B) << " " << int(Got.G) << " " << int(Got.R) << " "
                      << int(Got.A) << ", want " << int(C.B) << " " << int(C.G) << " " << int(C.R);
    }
  return Wrong;
}

}  // namespace

// Small pictures, opaque and translucent, 1:1, enlarged, reduced (above
// half), mirrored, half transparent and holed by a later opaque picture, are
// drawn from the drawer's atlas with the pixels their own textures give,
// and a view of such pictures costs a few draws, not one per picture.
TEST_F(FormDrawerGL, SmallPicturesComeFromTheAtlasWithTheirOwnPixels) {
  auto Opaque = AtlasGradientPicture(9, 7, 255);
  auto Translucent = AtlasGradientPicture(11, 5, 140);
  auto Premul = AtlasSolidPicture(8, 8, TFColorA{0, 0, 0, 64}, PF_PREMULBGRA8, u"shadow");
  const auto Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    const TRect All = Rect(0, 0, FormW, FormH);
    S->DrawImage(Premul.Get(), All, 1, 1);
    S->DrawImage(Opaque.Get(), All, 3, 3);  // holes the shadow
    S->DrawImage(Translucent.Get(), All, 14, 2);
    TDrawTransform T;
    T.Reset();
    const struct {
      TFloatPoint Origin;
      TFlatVector VX, VY;
      float Opacity;
    } Placements[] = {{{2.3f, 14.6f}, {1.7f, 0}, {0, 2.2f}, 1},
                      {{22.5f, 13.25f}, {0.6f, 0}, {0, 0.8f}, 1},
                      {{50, 14}, {-1, 0}, {0, 1}, 1},
                      {{30, 30}, {1.3f, 0}, {0, 1.3f}, 0.5f}};
    for (const auto& P : Placements) {
      T.Origin = P.Origin;
      T.SetVectors(P.VX, P.VY);
      T.Opacity = P.Opacity;
      S->DrawImageEx(Opaque.Get(), All, T);
      T.Origin = {P.Origin.X + 2, P.Origin.Y + 12};
      S->DrawImageEx(Translucent.Get(), All, T);
    }
  };
  auto WithAtlas = NewForm(), Own = NewForm();
  Own->Drawer()->UseAtlas = false;
  WithAtlas->Paint = Own->Paint = Paint;
  WithAtlas->Show();
  Own->Show();
  ASSERT_NE(WithAtlas->Drawer()->Atlas, nullptr);
  EXPECT_EQ(WithAtlas->Drawer()->Atlas->CellsInUse(), 3);
  EXPECT_EQ(WithAtlas->Drawer()->Atlas->PageCount(), 2) << "a straight and a premultiplied page";
  EXPECT_EQ(Own->Drawer()->Atlas, nullptr);
  auto A = WithAtlas->Pixels(), O = Own->Pixels();
  for (int32_t Y = 0; Y < FormH; ++Y)
    for (int32_t X = 0; X < FormW; ++X) {
      ExpectPixel(A->Pixels32(Y)[X], O->Pixels32(Y)[X], 1, "atlas against own texture");
      if (HasFailure()) return;
    }
  for (int32_t Y = 0; Y < 7; ++Y)
    for (int32_t X = 0; X < 9; ++X)
      ExpectPixel(A->Pixels32(3 + Y)[3 + X], TFColorA{uint8_t((X * 37 + Y * 11) & 255), uint8_t(Y * 255 / 6),
                                                       uint8_t(X * 255 / 8), 255},
                  1, "1:1");

  // A view's worth of thumbnails, each a picture of its own with a shadow
  // and a caption: one draw for the background, one per atlas page.
  std::vector<TRef<TImage>> Pictures, Captions;
  for (int32_t I = 0; I < 24; ++I) {
    Pictures.push_back(AtlasSolidPicture(6, 4, TFColorA{uint8_t(I * 10), 80, 200, 255}, PF_BGR8, u"thumbnail"));
    Captions.push_back(AtlasSolidPicture(6, 2, TFColorA{255, 255, uint8_t(I * 10), 128}, PF_BGRA8, u"caption"));
  }
  auto View = NewForm();
  View->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    const TRect All = Rect(0, 0, FormW, FormH);
    for (int32_t I = 0; I < 24; ++I) {
      const int32_t X = I % 6 * 10, Y = I / 6 * 12;
      S->DrawImage(Premul.Get(), All, X, Y);
      S->DrawImage(Pictures[size_t(I)].Get(), All, X + 1, Y + 1);
      S->DrawImage(Captions[size_t(I)].Get(), All, X + 1, Y + 9);
    }
  };
  View->Show();
  TDrawCapture Capture;
  View->Drawer()->Screen->Renderer->Capture = &Capture;
  View->Invalidate();
  View->Drawer()->Screen->Renderer->Capture = nullptr;
  EXPECT_LE(Capture.Draws, 3);
  auto V = View->Pixels();
  for (int32_t I = 0; I < 24; ++I) {
    const int32_t X = I % 6 * 10, Y = I / 6 * 12;
    ExpectPixel(V->Pixels32(Y + 2)[X + 2], TFColorA{uint8_t(I * 10), 80, 200, 255}, 1, "thumbnail");
  }
}

// A picture changed in place and announced (TBitmapStore::PixelsChanged) is
// drawn with its new pixels, from a new cell; its bitmaps stay the same.
TEST_F(FormDrawerGL, PicturesChangedInPlaceAreDrawnWithTheirNewPixels) {
  TSysBitmap* B = AllocSysBitmap(6, 6, PF_BGRA8);
  B->FillRect(Rect(0, 0, 6, 6), TFColorA{0, 0, 255, 200});  // translucent: premultiplied conversion cached
  auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"changing"));
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    S->DrawImage(Picture.Get(), Rect(0, 0, FormW, FormH), 10, 10);
  };
  F->Show();
  TImageTex* First = AtlasTexOf(Picture.Get());
  ASSERT_NE(First, nullptr);
  EXPECT_NE(First->Atlas, nullptr);
  const uint32_t Version = Picture->Store->GetVersion();
  ExpectPixel(F->Pixels()->Pixels32(12)[12], TFColorA{22, 22, 222, 255}, 2, "red, mostly");
  B->FillRect(Rect(0, 0, 6, 6), TFColorA{255, 0, 0, 255});
  Picture->Store->PixelsChanged();
  EXPECT_EQ(Picture->Store->GetVersion(), Version + 1);
  F->Invalidate();
  TImageTex* Second = AtlasTexOf(Picture.Get());
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->Version, Version + 1);
  EXPECT_NE(Second->Atlas, nullptr);
  auto P = F->Pixels();
  ExpectPixel(P->Pixels32(12)[12], TFColorA{255, 0, 0, 255}, 1, "blue now");
  ExpectPixel(P->Pixels32(15)[15], TFColorA{255, 0, 0, 255}, 1, "blue now, far corner");
  EXPECT_EQ(F->Drawer()->Atlas->CellsInUse(), 1) << "the old cell went with the old texture";
}

// A picture changed in place with its size, opacity and kind kept (a
// control's buffer) keeps its texture: an atlas picture its cell, written
// again, a wide one its tiles, written again. Pixels are read when the
// held draws are drawn: changed between two draws of one paint, both show
// the last pixels.
TEST_F(FormDrawerGL, PicturesChangedInPlaceKeepTheirTextures) {
  TSysBitmap* SmallB = AllocSysBitmap(6, 6, PF_BGR8);
  TSysBitmap* WideB = AllocSysBitmap(TPictureAtlas::MaxPictureSide + 20, 4, PF_BGR8);
  SmallB->FillRect(Rect(0, 0, 6, 6), Red);
  WideB->FillRect(Rect(0, 0, WideB->Width, 4), Red);
  auto Small = TRef<TImage>::Adopt(AllocImageWrapper(SmallB, true, u"small"));
  auto Wide = TRef<TImage>::Adopt(AllocImageWrapper(WideB, true, u"wide"));
  bool ChangeBetween = false;
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    const TRect All = Rect(0, 0, FormW, FormH);
    S->FillRect(All, Grey);
    S->DrawImage(Small.Get(), All, 2, 2);
    S->DrawImage(Wide.Get(), All, -200, 20);
    if (!ChangeBetween) return;
    SmallB->FillRect(Rect(0, 0, 6, 6), Red);
    Small->Store->PixelsChanged();
    S->DrawImage(Small.Get(), All, 12, 2);
  };
  F->Show();
  TImageTex* SmallTex = AtlasTexOf(Small.Get());
  TImageTex* WideTex = AtlasTexOf(Wide.Get());
  ASSERT_TRUE(SmallTex && WideTex);
  ASSERT_NE(SmallTex->Atlas, nullptr);
  EXPECT_EQ(WideTex->Atlas, nullptr);
  const uint64_t Uploads = F->Drawer()->Atlas->Uploads;
  SmallB->FillRect(Rect(0, 0, 6, 6), Green);
  WideB->FillRect(Rect(0, 0, WideB->Width, 4), Green);
  Small->Store->PixelsChanged();
  Wide->Store->PixelsChanged();
  F->Invalidate();
  EXPECT_EQ(AtlasTexOf(Small.Get()), SmallTex);
  EXPECT_EQ(AtlasTexOf(Wide.Get()), WideTex);
  EXPECT_EQ(SmallTex->Version, Small->Store->GetVersion());
  EXPECT_EQ(F->Drawer()->Atlas->Uploads, Uploads + 1) << "the cell written again";
  auto P = F->Pixels();
  ExpectPixel(P->Pixels32(4)[4], Green, 0, "small, changed");
  ExpectPixel(P->Pixels32(21)[30], Green, 0, "wide, changed");
  // Green, then red between the two draws of one paint.
  SmallB->FillRect(Rect(0, 0, 6, 6), Green);
  Small->Store->PixelsChanged();
  ChangeBetween = true;
  F->Invalidate();
  EXPECT_EQ(AtlasTexOf(Small.Get()), SmallTex);
  P = F->Pixels();
  ExpectPixel(P->Pixels32(4)[4], Red, 0, "drawn before the change");
  ExpectPixel(P->Pixels32(4)[14], Red, 0, "drawn after the change");
}

// A full atlas takes back the cell drawn longest ago, never one a held draw
// still reads (that picture takes its own texture instead); the pictures
// drawn land on their pixels either way.
TEST_F(FormDrawerGL, AFullAtlasTakesBackTheCellDrawnLongestAgo) {
  std::vector<TRef<TImage>> Pictures;
  std::vector<TFColorA> Colors;
  for (int32_t I = 0; I < 6; ++I) {
    Colors.push_back(TFColorA{uint8_t(40 * I), uint8_t(255 - 40 * I), 128, 255});
    Pictures.push_back(AtlasSolidPicture(12, 12, Colors.back(), PF_BGRA8, u"cell"));
  }
  std::vector<int32_t> Drawn;
  auto F = NewForm();
  TDev3DDrawer* D = F->Drawer();
  // One straight page of 32 x 32: four 16 x 16 cells.
  D->Atlas = new TPictureAtlas(D->Screen, 32, 32, 1);
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    for (int32_t I : Drawn) S->DrawImage(Pictures[size_t(I)].Get(), Rect(0, 0, FormW, FormH), I * 10, 20);
  };
  const auto Check = [&](const char* What) {
    SCOPED_TRACE(What);
    auto P = F->Pixels();
    for (int32_t I : Drawn) ExpectPixel(P->Pixels32(25)[I * 10 + 5], Colors[size_t(I)], 1, "picture");
  };
  Drawn = {0, 1, 2, 3};
  F->Show();
  Check("filled");
  EXPECT_EQ(D->Atlas->CellsInUse(), 4);
  EXPECT_EQ(D->Atlas->Evictions, 0u);
  // All four are read by this paint's held draws: the fifth draws apart.
  Drawn = {0, 1, 2, 3, 4};
  F->Invalidate();
  Check("one more in the same paint");
  EXPECT_EQ(AtlasTexOf(Pictures[4].Get())->Atlas, nullptr);
  EXPECT_GT(AtlasTexOf(Pictures[4].Get())->GetCount(), 0) << "its own tiles";
  // Next paint: 1 and 3 again, then 5 takes the cell of 0 or 2 (drawn
  // longest ago), 4 the other.
  Drawn = {1, 3};
  F->Invalidate();
  Drawn = {1, 3, 5, 4};
  F->Invalidate();
  Check("taken back");
  EXPECT_EQ(D->Atlas->Evictions, 2u);
  EXPECT_EQ(AtlasTexOf(Pictures[0].Get())->Atlas, nullptr);
  EXPECT_EQ(AtlasTexOf(Pictures[2].Get())->Atlas, nullptr);
  for (int32_t I : {1, 3, 4, 5}) EXPECT_EQ(AtlasTexOf(Pictures[size_t(I)].Get())->Atlas, D->Atlas) << I;
  // A picture of another cell size takes a whole shelf drawn longest ago.
  auto Wide = AtlasSolidPicture(28, 6, Red, PF_BGRA8, u"wide");
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    S->DrawImage(Wide.Get(), Rect(0, 0, FormW, FormH), 2, 2);
  };
  F->Invalidate();
  EXPECT_EQ(AtlasTexOf(Wide.Get())->Atlas, D->Atlas);
  ExpectPixel(F->Pixels()->Pixels32(4)[20], Red, 1, "wide picture");
}

// A page whose device texture went (the device's memory ran short) loses its
// cells: the pictures on it are written again when next drawn.
TEST_F(FormDrawerGL, PicturesOfALostAtlasPageAreWrittenAgain) {
  auto RedPicture = AtlasSolidPicture(5, 5, Red, PF_BGRA8, u"red");
  auto GreenPicture = AtlasSolidPicture(5, 5, Green, PF_BGRA8, u"green");
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    S->DrawImage(RedPicture.Get(), Rect(0, 0, FormW, FormH), 4, 4);
    S->DrawImage(GreenPicture.Get(), Rect(0, 0, FormW, FormH), 20, 4);
  };
  F->Show();
  TPictureAtlas* A = F->Drawer()->Atlas;
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Uploads, 2u);
  F->Invalidate();
  EXPECT_EQ(A->Uploads, 2u) << "kept while the page lives";
  A->GetPage(0)->Clear3DObjects();
  F->Invalidate();
  EXPECT_EQ(A->Uploads, 4u);
  EXPECT_EQ(A->CellsInUse(), 2);
  auto P = F->Pixels();
  ExpectPixel(P->Pixels32(6)[6], Red, 1, "red again");
  ExpectPixel(P->Pixels32(6)[22], Green, 1, "green again");
}

// Atlas neighbours in contrasting colours, enlarged with bilinear sampling:
// each picture's edge pixels show its own colour only.
TEST_F(FormDrawerGL, AtlasCellsDoNotBleedIntoTheirNeighbours) {
  auto RedPicture = AtlasSolidPicture(6, 6, Red, PF_BGRA8, u"red");
  auto GreenPicture = AtlasSolidPicture(6, 6, Green, PF_BGRA8, u"green");
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    TDrawTransform T;
    T.Reset();
    T.SetVectors({3.5f, 0}, {0, 3.5f});
    T.Origin = {1.25f, 1.25f};
    S->DrawImageEx(RedPicture.Get(), Rect(0, 0, FormW, FormH), T);
    T.Origin = {30.25f, 1.25f};
    S->DrawImageEx(GreenPicture.Get(), Rect(0, 0, FormW, FormH), T);
  };
  F->Show();
  TImageTex* R = AtlasTexOf(RedPicture.Get());
  TImageTex* G = AtlasTexOf(GreenPicture.Get());
  ASSERT_TRUE(R && G && R->Atlas && G->Atlas);
  auto P = F->Pixels();
  // The covered pixels: 1.25 .. 22.25 each way from each origin.
  for (int32_t Y = 1; Y < 22; ++Y)
    for (int32_t X = 1; X < 22; ++X) {
      ExpectPixel(P->Pixels32(Y)[X], Red, 0, "red picture");
      ExpectPixel(P->Pixels32(Y)[X + 29], Green, 0, "green picture");
      if (HasFailure()) return;
    }
}

// Pictures larger than a cell may be, and pictures reduced below half (mip
// levels), keep textures of their own.
TEST_F(FormDrawerGL, LargeAndMipmappedPicturesKeepTheirOwnTextures) {
  auto Large = AtlasSolidPicture(TPictureAtlas::MaxPictureSide + 1, 4, Green, PF_BGRA8, u"large");
  auto Reduced = AtlasGradientPicture(40, 40, 255);
  auto Small = AtlasSolidPicture(TPictureAtlas::MaxPictureSide, 4, Red, PF_BGRA8, u"largest in the atlas");
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* S) {
    S->FillRect(Rect(0, 0, FormW, FormH), Grey);
    S->DrawImage(Large.Get(), Rect(0, 0, FormW, FormH), -100, 2);
    S->DrawImage(Small.Get(), Rect(0, 0, FormW, FormH), -100, 8);
    TDrawTransform T;
    T.Reset();
    T.Origin = {4, 20};
    T.SetVectors({0.3f, 0}, {0, 0.3f});
    S->DrawImageEx(Reduced.Get(), Rect(0, 0, FormW, FormH), T);
  };
  F->Show();
  TImageTex* L = AtlasTexOf(Large.Get());
  TImageTex* M = AtlasTexOf(Reduced.Get());
  TImageTex* A = AtlasTexOf(Small.Get());
  ASSERT_TRUE(L && M && A);
  EXPECT_EQ(L->Atlas, nullptr);
  EXPECT_GT(L->GetCount(), 0);
  EXPECT_EQ(M->Atlas, nullptr);
  EXPECT_TRUE(M->MipMaps);
  EXPECT_NE(A->Atlas, nullptr);
  EXPECT_EQ(A->GetCount(), 0) << "no tiles";
  auto P = F->Pixels();
  ExpectPixel(P->Pixels32(3)[10], Green, 1, "large");
  ExpectPixel(P->Pixels32(9)[10], Red, 1, "largest in the atlas");
}

// The CPU reduction is exact to its definition at every pixel, whatever
// the row length and the number of pixels drawn (runs of several pixels at
// a time and the pixels left over), for 32-bit and 24-bit rows, reduced
// above half, below half and each along one axis.
TEST_F(FormDrawerGL, PicturesReducedOnTheCPUMatchTheirDefinitionExactly) {
  struct TScale {
    float SX, SY;
  } Scales[] = {{0.7f, 0.9f}, {0.3f, 0.45f}, {0.26f, 0.8f}, {0.62f, 0.33f}};
  for (TPixelFormat* Format : {PF_BGRA8, PF_BGR8})
    for (const TScale& S : Scales) {
      SCOPED_TRACE(testing::Message() << (Format == PF_BGR8 ? "24-bit " : "32-bit ") << S.SX << " x " << S.SY);
      // 603 x 161: odd sides, rows of no round length, more than one tile.
      TSysBitmap* B = NoiseBitmap(603, 161, Format, 0);
      auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"noise"));
      constexpr float OX = -13.3f, OY = -7.6f;
      constexpr int32_t DrawnW = 61, DrawnH = 43;  // 61 = 4 * 15 + 1
      auto F = NewForm();
      F->Paint = [&](TDevDrawSurface* Surface) {
        PaintScaled(Surface, Picture.Get(), {OX, OY}, S.SX, S.SY, Rect(0, 0, DrawnW, DrawnH));
      };
      F->Show();
      auto* Tex = static_cast<TImageTex*>(GetImageTexStore(Picture.Get())->GetItems(0));
      ASSERT_NE(Tex->Whole, nullptr);
      EXPECT_TRUE(Tex->Whole->GetReduced());
      auto P = F->Pixels();
      EXPECT_EQ(WrongOpaquePixels(P.Get(), DrawnW, DrawnH,
                                  [&](int32_t X, int32_t Y) { return ReducedPixel(B, OX, OY, S.SX, S.SY, X, Y); }),
                0);
      ExpectPixel(P->Pixels32(DrawnH)[5], Grey, 0, "below the drawn part");
      ExpectPixel(P->Pixels32(5)[DrawnW], Grey, 0, "right of the drawn part");
    }
}

// Every row path of the reduction the processor runs gives the same exact
// pixels, also at the picture's edges (taps clamped to its first and last
// pixels, the last one read where it lies) and for one drawn column at the
// right edge (a sampled level of one pixel).
TEST_F(FormDrawerGL, EveryReductionPathGivesTheExactPixelsUpToThePictureEdges) {
  struct TEdgeCase {
    float SX, SY, OX, OY;
  } Cases[] = {{0.55f, 0.6f, -240.3f, 2.7f}, {0.3f, 0.45f, -110.6f, 3.2f}, {0.8f, 0.27f, -390.2f, 1.1f}};
  constexpr int32_t PW = 520, PH = 70;  // wider than one tile: drawn whole
  const TReductionPath Was = CurrentReductionPath();
  for (TReductionPath Path : {TReductionPath::Plain, TReductionPath::SSE2, TReductionPath::AVX2}) {
    if (!ChooseReductionPath(Path)) continue;
    for (TPixelFormat* Format : {PF_BGRA8, PF_BGR8})
      for (const TEdgeCase& S : Cases) {
        // The last column whose centre the picture covers.
        const auto Last = int32_t(std::ceil(S.OX + PW * S.SX - 0.5f)) - 1;
        for (const TRect& Clip : {Rect(0, 0, FormW, FormH), Rect(Last, 0, Last + 1, FormH)}) {
          SCOPED_TRACE(testing::Message() << "path " << int(Path) << (Format == PF_BGR8 ? ", 24-bit " : ", 32-bit ")
                                          << S.SX << " x " << S.SY << ", columns from " << Clip.Left);
          TSysBitmap* B = NoiseBitmap(PW, PH, Format, 2);
          auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"noise"));
          auto F = NewForm();
          F->Paint = [&](TDevDrawSurface* Surface) {
            PaintScaled(Surface, Picture.Get(), {S.OX, S.OY}, S.SX, S.SY, Clip);
          };
          F->Show();
          auto* Tex = static_cast<TImageTex*>(GetImageTexStore(Picture.Get())->GetItems(0));
          ASSERT_NE(Tex->Whole, nullptr);
          EXPECT_TRUE(Tex->Whole->GetReduced());
          auto P = F->Pixels();
          EXPECT_EQ(WrongOpaquePixels(P.Get(), FormW, FormH,
                                      [&](int32_t X, int32_t Y) {
                                        const bool Covered = PtInRect(Clip, {X, Y}) && X + 0.5f < S.OX + PW * S.SX &&
                                                             Y + 0.5f > S.OY && Y + 0.5f < S.OY + PH * S.SY;
                                        return Covered ? ReducedPixel(B, S.OX, S.OY, S.SX, S.SY, X, Y) : Grey;
                                      }),
                    0);
        }
      }
  }
  EXPECT_TRUE(ChooseReductionPath(Was));
}

// Rows are looked at in runs of pixels and the pixels left over: one pixel
// short of opaque is found wherever it lies in a row of any length, and
// colour bytes of 0 do not count.
TEST(BitmapOpacity, OnePixelShortOfOpaqueIsFoundAnywhere) {
  for (int32_t W : {1, 3, 4, 15, 16, 17, 33, 37}) {
    auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, 3, PF_BGRA8));
    B->FillRect(Rect(0, 0, W, 3), TFColorA{0, 0, 0, 255});
    EXPECT_TRUE(IsBitmapOpaque(B.Get())) << W;
    for (int32_t Y = 0; Y < 3; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        B->Pixels32(Y)[X].A = 254;
        EXPECT_FALSE(IsBitmapOpaque(B.Get())) << W << ": " << X << "," << Y;
        B->Pixels32(Y)[X].A = 255;
      }
  }
}

// A picture reduced on the CPU lands only inside its clip, and a later
// partial repaint of the same picture and placement (rows from the middle
// of a band of the reduction on) redraws its part with the pixels the
// whole paint gave; the rest of the window is kept.
TEST_F(FormDrawerGL, ReducedPicturesKeepToTheirClipAndRepaintInPart) {
  TSysBitmap* B = NoiseBitmap(603, 161, PF_BGR8, 1);
  auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"noise"));
  const TRect Clip = Rect(5, 3, 50, 40);
  TFColorA Back = Grey;
  auto F = NewForm();
  F->Paint = [&](TDevDrawSurface* Surface) {
    PaintScaled(Surface, Picture.Get(), {-20.5f, -10.25f}, 0.6f, 0.6f, Clip, Back);
  };
  F->Show();
  auto Whole = F->Pixels();
  for (int32_t Y = 0; Y < FormH; ++Y)
    for (int32_t X = 0; X < FormW; ++X)
      if (!PtInRect(Clip, {X, Y})) ExpectPixel(Whole->Pixels32(Y)[X], Grey, 0, "outside the clip");
  ExpectPixel(Whole->Pixels32(3)[5], ReducedPixel(B, -20.5f, -10.25f, 0.6f, 0.6f, 5, 3), 0, "the clip's first pixel");
  // Repainted in part, over a new background: the picture's part again,
  // the background only around it.
  Back = Green;
  const TRect Part = Rect(20, 10, 60, 30);
  F->Surface->Refresh(Part);
  auto P = F->Pixels();
  for (int32_t Y = 0; Y < FormH; ++Y)
    for (int32_t X = 0; X < FormW; ++X) {
      const TFColorA Got = P->Pixels32(Y)[X];
      if (PtInRect(Clip, {X, Y}))
        ExpectPixel(Got, Whole->Pixels32(Y)[X], 0, "the picture");
      else
        ExpectPixel(Got, PtInRect(Part, {X, Y}) ? Green : Grey, 0, "around the picture");
    }
  auto* Tex = static_cast<TImageTex*>(GetImageTexStore(Picture.Get())->GetItems(0));
  ASSERT_NE(Tex->Whole, nullptr);
  EXPECT_TRUE(Tex->Whole->GetReduced());
}

// A picture reduced on the CPU is written before the draws held ahead of it
// when none of them touches its pixels (the device then has nothing queued
// for the back buffer), else in its place; either way what is drawn after
// it stays on top and what was under it is covered.
TEST_F(FormDrawerGL, PicturesReducedOnTheCPUGoFirstOnlyWhenNothingBeforeTouchesThem) {
  TSysBitmap* B = NoiseBitmap(603, 161, PF_BGR8, 2);
  auto Picture = TRef<TImage>::Adopt(AllocImageWrapper(B, true, u"noise"));
  auto Translucent = AtlasGradientPicture(11, 5, 128);
  const TRect Clip = Rect(5, 3, 50, 40), Over = Rect(30, 20, 40, 30);
  for (const bool Touching : {false, true}) {
    SCOPED_TRACE(Touching ? "a translucent picture under it" : "a translucent picture beside it");
    auto F = NewForm();
    F->Paint = [&](TDevDrawSurface* Surface) {
      Surface->FillRect(Rect(0, 0, FormW, FormH), Grey);
      TDrawTransform T;
      T.Reset();
      T.Origin = Touching ? TFloatPoint{8, 6} : TFloatPoint{52, 41};
      Surface->DrawImageEx(Translucent.Get(), Rect(0, 0, FormW, FormH), T);
      T.Origin = {-20.5f, -10.25f};
      T.SetVectors({0.6f, 0}, {0, 0.6f});
      Surface->DrawImageEx(Picture.Get(), Clip, T);
      Surface->FillRect(Over, Red);
    };
    F->Show();
    EXPECT_EQ(F->Drawer()->PicturesWrittenFirst, Touching ? 0 : 1);
    auto P = F->Pixels();
    for (int32_t Y = Clip.Top; Y < Clip.Bottom; ++Y)
      for (int32_t X = Clip.Left; X < Clip.Right; ++X)
        ExpectPixel(P->Pixels32(Y)[X],
                    PtInRect(Over, {X, Y}) ? Red : ReducedPixel(B, -20.5f, -10.25f, 0.6f, 0.6f, X, Y), 0,
                    "the picture, the fill over it");
    ExpectPixel(P->Pixels32(1)[1], Grey, 0, "the background");
  }
}

// Pictures placed pixel for pixel (scale 1 at a whole-pixel origin) show
// exactly their own texels, from the atlas and from textures of their own,
// opaque and blended; half a pixel off, neighbouring texels still mix.
TEST_F(FormDrawerGL, PicturesPlacedPixelForPixelShowTheirTexels) {
  auto Opaque = AtlasGradientPicture(9, 7, 255);
  auto Translucent = AtlasGradientPicture(11, 5, 128);
  const auto Texel = [](int32_t X, int32_t Y, int32_t W, int32_t H) {
    return TFColorA{uint8_t((X * 37 + Y * 11) & 255), uint8_t(Y * 255 / (H - 1)), uint8_t(X * 255 / (W - 1)), 255};
  };
  for (const bool UseAtlas : {true, false}) {
    SCOPED_TRACE(UseAtlas);
    auto F = NewForm();
    F->Drawer()->UseAtlas = UseAtlas;
    F->Paint = [&](TDevDrawSurface* S) {
      const TRect All = Rect(0, 0, FormW, FormH);
      S->FillRect(All, Grey);
      S->DrawImage(Opaque.Get(), All, 5, 3);
      S->DrawImage(Translucent.Get(), All, 20, 4);
      TDrawTransform T;
      T.Reset();
      T.Origin = {40.5f, 20};
      S->DrawImageEx(Opaque.Get(), All, T);
    };
    F->Show();
    auto B = F->Pixels();
    for (int32_t Y = 0; Y < 7; ++Y)
      for (int32_t X = 0; X < 9; ++X) ExpectPixel(B->Pixels32(3 + Y)[5 + X], Texel(X, Y, 9, 7), 0, "opaque texel");
    const auto Over = [](uint8_t C) { return uint8_t((C * 128 + 100 * 127 + 127) / 255); };
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 11; ++X) {
        const TFColorA T = Texel(X, Y, 11, 5);
        ExpectPixel(B->Pixels32(4 + Y)[20 + X], TFColorA{Over(T.B), Over(T.G), Over(T.R), 255}, 1, "blended texel");
      }
    // Pixel 41 + X samples between texels X and X + 1.
    for (int32_t Y = 0; Y < 7; ++Y)
      for (int32_t X = 0; X < 8; ++X) {
        const TFColorA L = Texel(X, Y, 9, 7), R = Texel(X + 1, Y, 9, 7);
        const auto Mid = [](uint8_t A, uint8_t C) { return uint8_t((A + C + 1) / 2); };
        ExpectPixel(B->Pixels32(20 + Y)[41 + X], TFColorA{Mid(L.B, R.B), Mid(L.G, R.G), Mid(L.R, R.R), 255}, 1,
                    "half a pixel off");
      }
    if (HasFailure()) return;
  }
}
