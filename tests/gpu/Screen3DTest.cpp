// Scene screen logic over the recording back end: binding, scenes, pacing,
// target stack, screen-state matrices, base programs, objects and batches.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "FakeDevice3D.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/VectorMath.h"
#include "gpu/VertexBuffer.h"

namespace {

// A texture whose pixels encode their own position, so tests can work out any averaged value by
// hand. With Order set it also logs its Id when its device texture is released.
class TPlainTexture : public TCustomTexture {
public:
  using TCustomTexture::TCustomTexture;
  int Cleared = 0;
  std::vector<int>* Order = nullptr;
  int Id = 0;
  void DoUpdateTexture(TSysBitmap* B) override {
    // Pixel (x, y) = (x, y, 7, 255).
    for (int32_t Y = 0; Y < B->Height; ++Y)
      for (int32_t X = 0; X < B->Width; ++X) B->Pixels32(Y)[X] = {uint8_t(X), uint8_t(Y), 7, 255};
  }
  void Clear3DObjects() override {
    // Tested before the base call, which lets the texture go. An object with nothing on the device
    // leaves no entry.
    if (Texture && Order) Order->push_back(Id);
    TCustomTexture::Clear3DObjects();
  }
};

// Binds a screen to a fake device of 200 x 100, the size behind most numbers below. Teardown
// releases the screen, then the device, and restores the engine last.
class Screen3D : public testing::Test {
protected:
  void SetUp() override {
    FSaved = InstallFakeEngine();
    Device = TRef<TFakeDevice>::Adopt(new TFakeDevice);
    Device->SetSize(200, 100);
    Screen = MakeRef<T3DScreen>();
    Screen->AssignDevice(Device.Get());
  }
  void TearDown() override {
    Screen.Reset();
    Device.Reset();
    RestoreEngine(FSaved);
  }
  // Looked up on each call, because rebinding replaces the renderer and a kept pointer would go
  // stale.
  TFakeRenderer* R() { return static_cast<TFakeRenderer*>(Screen->Renderer); }

  // Clip position (Metal conventions) of a point under the matrices last set,
  // as the renderer multiplies them, in target pixels.
  TFloatPoint Project(const T3DPoint& P, int32_t W, int32_t H) {
    TMat4 M;
    for (auto& [Kind, T] : R()->Matrices) {
      TMat4 X;
      std::copy(std::begin(T.M), std::end(T.M), X.M);
      // A world matrix starts the product afresh, and each other kind is applied after what has
      // been gathered so far.
      M = Kind == mt_World ? X : X * M;
    }
    const TVec4 C = M * Vec4(P.X, P.Y, P.Z, 1);
    // Clip -1 to 1 maps to 0 to W, so clip x 0 is pixel 100 of 200. Y is flipped because clip
    // space points up and pixels run down.
    return {float((C.X / C.W + 1) / 2 * W), float((1 - C.Y / C.W) / 2 * H)};
  }

  TAllocEngine FSaved = nullptr;
  TRef<TFakeDevice> Device;
  TRef<T3DScreen> Screen;
};

}  // namespace

TEST(Screen3DUnit, FrameIntervalsAndVendors) {
  // The expected values equal 1000 / Rate in whole milliseconds less one, but at least 1: 75 gives
  // 13 - 1 = 12, and 1000 gives 1 instead of 0. A rate of 0 is treated like 60.
  for (auto [Rate, Interval] : {std::pair{120, 7u}, {0, 15u}, {60, 15u}, {61, 15u}, {75, 12u}, {500, 1u}, {1000, 1u}})
    EXPECT_EQ(T3DScreen::FrameIntervalFor(Rate), Interval) << Rate;
  const TAllocEngine Saved = InstallFakeEngine();
  for (auto [Vendor, Type] : {std::pair{32902u, vt_Intel}, {4318u, vt_Nvidia}, {4098u, vt_Amd}, {4130u, vt_Amd},
                              {5692u, vt_Intel}, {0u, vt_Other}, {0xFFFFFFFFu, vt_Other}}) {
    FakeEngine()->Vendor = Vendor;
    EXPECT_EQ(VendorID(), Type) << Vendor;
  }
  RestoreEngine(Saved);
  // Each colour byte is scaled by alpha / 255: 100 x 128 / 255 is about 50.2, stored as 50. Alpha
  // itself stays.
  const TFColorA P = T3DScreen::PremultColor({200, 100, 255, 128});
  EXPECT_EQ(P.B, 100);
  EXPECT_EQ(P.G, 50);
  EXPECT_EQ(P.R, 128);
  EXPECT_EQ(P.A, 128);
}

TEST(Screen3DUnit, NearestTexSizes) {
  // Sizes go up to the next power of two, with 32 as the least. Sizes of zero or below give 0, and
  // their inverse is 0 too, which avoids a division by zero.
  for (auto [Size, Want] : {std::pair{1, 32}, {33, 64}, {1024, 1024}, {0, 0}, {-5, 0}, {32, 32}, {100, 128}}) {
    // Starts at a value that no case expects, so a call that leaves it unset fails.
    double Inv = -1;
    EXPECT_EQ(NearestTexSize(Size, Inv), Want) << Size;
    EXPECT_EQ(Inv, Want ? 1.0 / Want : 0.0);
  }
}

TEST_F(Screen3D, NestedScenesTouchTheRendererOnce) {
  ASSERT_TRUE(Screen->GetInited());
  EXPECT_TRUE(Screen->BeginScene());
  EXPECT_TRUE(Screen->BeginScene());
  EXPECT_TRUE(Screen->EndScene(true));
  // The inner EndScene only closes its own level; ending and presenting wait for the outermost
  // one.
  EXPECT_EQ(R()->EndScenes, 0);
  EXPECT_TRUE(Screen->EndScene(true));
  EXPECT_EQ(R()->Scenes, 1);
  EXPECT_EQ(R()->EndScenes, 1);
  EXPECT_EQ(R()->Presents, 1);
  EXPECT_EQ(Screen->FrameCount, 1);
}

TEST_F(Screen3D, PresentsArePacedByTheInjectedClock) {
  // Static, so the lambdas below can use them without capturing anything. They outlive the test
  // body, which is why both are reset first.
  static uint32_t Now;
  static std::vector<int32_t> Sleeps;
  Sleeps.clear();
  Now = 1000;
  Screen->Clock = [] { return Now; };
  Screen->SleepFor = [](int32_t Ms) { Sleeps.push_back(Ms); };
  Screen->FrameInterval = 15;
  EXPECT_TRUE(Screen->Present({}, 1));
  EXPECT_TRUE(Sleeps.empty());
  // Five milliseconds after the last present, which is too early for an interval of 15.
  Now = 1005;
  Screen->Present({}, 1);
  ASSERT_EQ(Sleeps.size(), 1u);
  EXPECT_EQ(Sleeps[0], 9);  // 15 - 5 - 1
  // A full interval has passed, so no second sleep is recorded.
  Now = 1005 + 15;
  Screen->Present({}, 1);
  EXPECT_EQ(Sleeps.size(), 1u);
  // The clock wraps: elapsed time is taken modulo 2^32.
  Screen->LastPresent = 0xFFFFFFF0u;
  Now = 0x10;
  // From 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms, once wrapped. That exceeds 15, so there is no wait;
  // a signed or widened difference would go wrong here.
  Screen->Present({}, 1);
  EXPECT_EQ(Sleeps.size(), 1u);
}

TEST_F(Screen3D, RebindingOnlyWhenTheDeviceChanged) {
  T3DRenderer* First = Screen->Renderer;
  int Events = 0;
  auto E = MakeRef<TScreenEvent>(Screen.Get());
  // Adds up the ids and not just the calls, so a total of 1 checks both that the event came and
  // which id it carried.
  E->OnEvent = [&](TRefObject*, int32_t Id, TRefObject*) { Events += Id; };
  auto Tex = MakeRef<TPlainTexture>(Screen.Get());
  Tex->SetSize({8, 8});
  T3DTexture* FirstTexture = Tex->GetTexture();
  ASSERT_NE(FirstTexture, nullptr);
  // Assigning the same unchanged device again must be free of effect: same renderer, no event,
  // texture kept.
  Screen->AssignDevice(Device.Get());
  Screen->BeginScene();
  Screen->EndScene(false);
  EXPECT_EQ(Screen->Renderer, First);
  EXPECT_EQ(Events, 0);
  EXPECT_EQ(Tex->Texture, FirstTexture) << "kept with its renderer";
  // The new size makes the binding stale, but the screen acts on it only at the next BeginScene.
  Device->SetSize(300, 100);
  Screen->BeginScene();
  Screen->EndScene(false);
  EXPECT_NE(Screen->Renderer, nullptr);
  // One was made in SetUp and one by the rebinding just now.
  EXPECT_EQ(FakeEngine()->RenderersMade, 2);
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(Screen->ScreenRect, Rect(0, 0, 300, 100));
  // What was made on the first renderer went with it, and comes again from
  // the new one on next use.
  EXPECT_EQ(Tex->Texture, nullptr);
  EXPECT_FALSE(Tex->Uploaded);
  EXPECT_NE(Tex->GetTexture(), nullptr);
  EXPECT_TRUE(Tex->Uploaded);
}

TEST_F(Screen3D, DeviceLossKeepsTheRendererUntilRebinding) {
  T3DRenderer* Ren = Screen->Renderer;
  // The screen does not keep the device alive: this destroys it, and the screen's pointer is
  // cleared.
  Device.Reset();
  EXPECT_EQ(Screen->Device, nullptr);
  // The renderer survives without its device until another device is assigned.
  EXPECT_EQ(Screen->Renderer, Ren);
  EXPECT_EQ(Ren->Device, nullptr);
  auto Other = TRef<TFakeDevice>::Adopt(new TFakeDevice);
  Other->SetSize(10, 10);
  Screen->AssignDevice(Other.Get());
  EXPECT_EQ(Screen->Device, Other.Get());
  EXPECT_EQ(Screen->ScreenRect, Rect(0, 0, 10, 10));
  Screen.Reset();  // leaves the device's listeners
  // A listener left behind would make the device call into a freed screen.
  EXPECT_EQ(Other->Listeners->GetCount(), 0);
}

TEST_F(Screen3D, RenderTargetStack) {
  Screen->BeginScene();
  auto Tex = TRef<T3DTexture>::Adopt(R()->CreateTexture(tt_AlphaRenderTarget, {256, 256}, {256, 256}, false));
  Screen->SetRenderTarget(Tex.Get(), 100, 50, false);
  EXPECT_EQ(Screen->ViewRect, Rect(0, 0, 256, 256));
  // The target's offset is added to its size: 100 + 256 = 356 and 50 + 256 = 306. ViewRect stays
  // relative to the target itself.
  EXPECT_EQ(Screen->GetRTRect(), Rect(100, 50, 356, 306));
  // The back buffer forms the bottom entry and the texture lies on top of it.
  EXPECT_EQ(Screen->GetRTCount(), 2);
  EXPECT_FALSE(R()->Targets.back().second);
  // A null texture pops the top entry, which brings the back buffer back.
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  EXPECT_EQ(Screen->GetRTCount(), 1);
  EXPECT_EQ(R()->Targets.back().first, R()->BackBuffer);
  EXPECT_TRUE(R()->Targets.back().second);
  // The bottom entry stays.
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  EXPECT_EQ(Screen->GetRTCount(), 1);
  EXPECT_EQ(Screen->ViewRect, Rect(0, 0, 64, 64));
  Screen->EndScene(false);
}

TEST_F(Screen3D, EmptyViewRectChangesNothing) {
  Screen->BeginScene();
  const size_t Clips = R()->ClipRects.size(), Mats = R()->Matrices.size();
  TScreenState S;
  Screen->StoreState(S);
  // Left equals right, so the width is 0 and a projection would have to divide by it. The whole
  // state is refused and the previous view stays in force.
  S.ViewRect = Rect(10, 10, 10, 50);
  Screen->SetScreenState(S);
  EXPECT_EQ(R()->ClipRects.size(), Clips);
  EXPECT_EQ(R()->Matrices.size(), Mats);
  EXPECT_EQ(Screen->ViewRect, Rect(0, 0, 200, 100));
  Screen->EndScene(false);
}

TEST_F(Screen3D, DefaultStateMapsScenePointsToPixels) {
  Screen->BeginScene();
  struct TCase {
    T3DPoint P;
    TFloatPoint Want;
  };
  // Depth z = SceneSize.cy recedes to 1 / (1 + tan 30) of the way from the
  // viewport's centre.
  const double K = 1 / (1 + DEPTHCOEFF);
  const TCase Cases[] = {{{0, 0, 0}, {0, 0}},
                         {{150, 20, 0}, {150, 20}},
                         {{200, 100, 0}, {200, 100}},
                         {{200, 100, 100}, {float(100 + 100 * K), float(50 + 50 * K)}},
                         {{0, 0, 100}, {float(100 - 100 * K), float(50 - 50 * K)}}};
  for (const TCase& C : Cases) {
    // Points at depth 0 must land on their own coordinates, so flat drawing can use pixel
    // positions directly.
    const TFloatPoint Got = Project(C.P, 200, 100);
    EXPECT_NEAR(Got.X, C.Want.X, 1e-3) << C.P.X << "," << C.P.Y << "," << C.P.Z;
    EXPECT_NEAR(Got.Y, C.Want.Y, 1e-3) << C.P.X << "," << C.P.Y << "," << C.P.Z;
  }
  // Origin, zoom and shift.
  TScreenState S;
  Screen->StoreState(S);
  S.Origin = {10, 5};
  S.SceneRect = {50, 25, 150, 75};  // half size about the centre
  S.ShiftX = 0.5;
  Screen->SetScreenState(S);
  const TFloatPoint Got = Project({0, 0, 0}, 200, 100);
  // (10, 5) zoomed by 0.5 about (100, 50) is (55, 27.5); ShiftX 0.5 moves it
  // by 0.5 x 0.5 x 200 / 2 = 25 pixels.
  EXPECT_NEAR(Got.X, 55 + 25, 1e-3);
  EXPECT_NEAR(Got.Y, 27.5, 1e-3);
  // The point lies straight ahead of the eye, so it projects onto the scene's centre whatever zoom
  // and shift are set.
  EXPECT_NEAR(Screen->ProjectPoint({0, 0, 0}, {0, 0, -500}).X, Screen->CenterX, 1e-6);
  Screen->EndScene(false);
}

TEST_F(Screen3D, ClearCoversTheTargetAndClearExItsRectangle) {
  Screen->BeginScene();
  Screen->Clear({1, 2, 3, 4}, true);
  Screen->ClearEx({5, 6, 7, 8}, Rect(1, 2, 3, 4));
  ASSERT_EQ(R()->Clears.size(), 2u);
  // A full clear reaches one pixel beyond the 200 x 100 target on each side, while ClearEx passes
  // its rectangle on as given.
  EXPECT_EQ(R()->Clears[0], Rect(-1, -1, 201, 101));
  EXPECT_EQ(R()->Clears[1], Rect(1, 2, 3, 4));
  Screen->EndScene(false);
}

TEST_F(Screen3D, BaseProgramsByFlagsAndPremultiplication) {
  auto Plain = TRef<T3DTexture>::Adopt(R()->CreateTexture(tt_Managed, {32, 32}, {32, 32}, false));
  auto Prem = TRef<T3DTexture>::Adopt(R()->CreateTexture(tt_Managed, {32, 32}, {32, 32}, false));
  Prem->Premultiplied = true;
  struct TCase {
    TDrawFlags Flags;
    bool Premul;
    const char* Name;
    TSrcBlendFactor Blend;
  };
  // Premultiplied textures take the PREM program and blend with bf_One, because their colour
  // already contains alpha and must not be scaled again. The last case has no df_Textures, so the
  // texture passed in is ignored and the usual alpha blending stays.
  const TCase Cases[] = {{df_Textures | df_Color | df_Alpha, false, "BASE1", bf_Alpha},
                         {df_Textures | df_Color | df_Alpha, true, "BASEPREM1", bf_One},
                         {df_Textures | df_Alpha, false, "BASE2", bf_Alpha},
                         {df_Textures | df_Alpha, true, "BASEPREM2", bf_One},
                         {df_Textures, false, "BASE3", bf_Alpha},
                         {df_Textures, true, "BASEPREM3", bf_One},
                         {df_Color | df_Alpha, true, "BASE4", bf_Alpha}};
  for (const TCase& C : Cases) {
    T3DTexture* Tex[] = {C.Premul ? Prem.Get() : Plain.Get()};
    TShader* S = Screen->GetShader(C.Flags, Tex, 1);
    ASSERT_NE(S, nullptr) << C.Name;
    EXPECT_EQ(static_cast<TFakeShader*>(S->DevShader)->Source().View(), C.Name);
    EXPECT_EQ(S->DevShader->Blend, C.Blend) << C.Name;
    // The same pointer on the second request proves that the program was not built again.
    EXPECT_EQ(Screen->GetShader(C.Flags, Tex, 1), S) << "cached";
  }
  // Colour alone, or lighting with textures, matches no base program and gives null.
  EXPECT_EQ(Screen->GetShader(df_Color, {}, 0), nullptr);
  EXPECT_EQ(Screen->GetShader(df_Textures | df_Lighting, {}, 0), nullptr);
}

TEST_F(Screen3D, BatchesFlushAtTheirSizeAndPickTheirProgram) {
  Screen->BeginScene();
  auto Buf = MakeRef<TVertexBuffer>(Screen.Get());
  auto Tex = MakeRef<TPlainTexture>(Screen.Get());
  Tex->SetSize({40, 20});
  TCustomTexture* const Stage[] = {Tex.Get()};
  Buf->BeginPaint(Stage, 1);
  const TFloatPoint T[] = {{0, 0}};
  // One triangle more than a batch holds: the first 1024 are drawn when the batch is full, the
  // last one by EndPaint.
  for (int I = 0; I < 1025; ++I)
    Buf->AddSlicedTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, T, T, T, {}, {}, {}, 1);
  Buf->EndPaint();
  ASSERT_EQ(R()->Draws.size(), 2u);
  EXPECT_EQ(R()->Draws[0].Vertices.size(), 3u * 1024);
  EXPECT_EQ(R()->Draws[1].Vertices.size(), 3u);
  // One non-premultiplied texture, not coloured: vertex alpha only.
  EXPECT_EQ(R()->Draws[0].Program.View(), "BASE2");
  // Texture points are image pixels over the allocation size (64 x 32).
  const TFloatPoint P[] = {{32, 16}};
  Buf->BeginPaint(Stage, 1);
  Buf->Colored = true;
  Buf->AddSlicedTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, P, P, P, {}, {}, {}, 1);
  Buf->EndPaint();
  // The buffer is used again below, so the flag must not carry over into those batches.
  Buf->Colored = false;
  EXPECT_EQ(R()->Draws.back().Program.View(), "BASE1");
  EXPECT_FLOAT_EQ(R()->Draws.back().Vertices[0].Tex[0].X, 0.5f);
  EXPECT_FLOAT_EQ(R()->Draws.back().Vertices[0].Tex[0].Y, 0.5f);
  auto* Dev = static_cast<TFakeTexture*>(Tex->GetTexture());
  EXPECT_EQ(Dev->U, tam_Clamp);
  EXPECT_EQ(Dev->Filter, tf_Bilinear);
  // Premultiplied textures use the premultiplied program.
  Tex->SetPremultipled(true);
  // Colored is off again, and yet BASEPREM1 is expected instead of BASEPREM2: a premultiplied
  // texture takes the coloured program either way.
  Buf->BeginPaint(Stage, 1);
  Buf->AddSlicedTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, P, P, P, {}, {}, {}, 1);
  Buf->EndPaint();
  EXPECT_EQ(R()->Draws.back().Program.View(), "BASEPREM1");
  // A plain batch samples its one texture alone, whatever its alpha.
  Buf->BeginPaint(Stage, 1);
  // The texture is still premultiplied, which shows that Plain takes precedence over the choice by
  // alpha.
  Buf->Plain = true;
  Buf->AddSlicedTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, P, P, P, {}, {}, {}, 1);
  Buf->EndPaint();
  Buf->Plain = false;
  EXPECT_EQ(R()->Draws.back().Program.View(), "BASEPLAIN");
  EXPECT_EQ(Screen->GetPlainShader(), Screen->GetPlainShader()) << "cached";
  Screen->EndScene(false);
}

TEST_F(Screen3D, UploadWritesEveryLevelAtItsOwnTopLeft) {
  auto Tex = MakeRef<TPlainTexture>(Screen.Get());
  Tex->SetSize({100, 60});
  // Set before the first GetTexture, as the texture needs its smaller levels when it is created
  // and filled.
  Tex->SetAnisotropic(true);
  EXPECT_EQ(Tex->TexWidth, 128);
  EXPECT_EQ(Tex->TexHeight, 64);
  auto* Dev = static_cast<TFakeTexture*>(Tex->GetTexture());
  ASSERT_NE(Dev, nullptr);
  EXPECT_TRUE(Tex->Uploaded);
  ASSERT_EQ(Dev->Surface->LockRects.size(), 1u);
  // Only the image area is locked, not the 128 x 64 allocation. Each smaller level halves it: 50 x
  // 30, then 25 x 15.
  EXPECT_EQ(Dev->Surface->LockRects[0], Rect(0, 0, 100, 60));
  EXPECT_EQ(Dev->More[0]->LockRects[0], Rect(0, 0, 50, 30));
  EXPECT_EQ(Dev->More[1]->LockRects[0], Rect(0, 0, 25, 15));
  // Level 1 is the 2 x 2 average of level 0: pixel (x, y) averages
  // x = 2x, 2x + 1 and y = 2y, 2y + 1.
  const std::vector<TFColorA>& L1 = Dev->More[0]->Written[0];
  // Row 3, column 4 of a level 50 pixels wide. It averages columns 8 and 9 of rows 6 and 7, giving
  // 34 >> 2 = 8 for B and 26 >> 2 = 6 for G.
  const TFColorA P = L1[size_t(3 * 50 + 4)];
  EXPECT_EQ(P.B, (8 + 9 + 8 + 9) >> 2);
  EXPECT_EQ(P.G, (6 + 6 + 7 + 7) >> 2);
  EXPECT_EQ(P.R, 7);
  // Level 2 (25 x 15 from 50 x 30) is exactly halved too.
  EXPECT_EQ(Dev->More[1]->Written[0][0].B, ((0 + 1 + 0 + 1) / 4 + (2 + 3 + 2 + 3) / 4 + (0 + 1 + 0 + 1) / 4 + (2 + 3 + 2 + 3) / 4) >> 2);
}

TEST_F(Screen3D, OutOfMemoryReleasesManagedTexturesByHalves) {
  std::vector<int> Order;
  std::vector<TRef<TPlainTexture>> Managed;
  for (int I = 0; I < 8; ++I) {
    auto T = MakeRef<TPlainTexture>(Screen.Get());
    T->SetSize({8, 8});
    T->Id = I;
    T->Order = &Order;
    ASSERT_NE(T->GetTexture(), nullptr);
    Managed.push_back(T);
  }
  auto Target = MakeRef<TPlainTexture>(Screen.Get());
  // The texture asked for is a render target, while the eight above keep the default type and can
  // be released to make room.
  Target->SetTextureType(tt_RenderTarget);
  Target->SetSize({8, 8});
  // Switched on only now, so the eight textures above could still be made.
  R()->FailTextures = true;
  const int Before = R()->TextureAttempts;
  EXPECT_EQ(Target->GetTexture(), nullptr);
  // Each pass releases half of what remains, from the end of the list: 7 to 4, then 3 and 2, then
  // 1. Texture 0 is never given up.
  EXPECT_EQ(Order, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(R()->TextureAttempts - Before, 4);  // first try and three passes
}

TEST_F(Screen3D, DisposedObjectsLeaveTheirSlotToTheLast) {
  const int32_t Base = Screen->Objects->GetCount();
  // Adopted, so that A has a single owner and the Reset below really disposes it.
  auto A = TRef<TPlainTexture>::Adopt(new TPlainTexture(Screen.Get()));
  auto B = MakeRef<TPlainTexture>(Screen.Get());
  auto C = MakeRef<TPlainTexture>(Screen.Get());
  EXPECT_EQ(A->Index, Base);
  A.Reset();
  // The last object moves into the freed slot and its Index follows, so removal needs no shifting
  // and B keeps its place.
  EXPECT_EQ(C->Index, Base);
  EXPECT_EQ(Screen->Objects->GetItems(Base), C.Get());
  EXPECT_EQ(Screen->Objects->GetCount(), Base + 2);
  B->SetSize({8, 8});
  ASSERT_NE(B->GetTexture(), nullptr);
  // Objects outliving the screen stop touching it and keep nothing of its
  // renderer.
  Screen.Reset();
  EXPECT_EQ(B->Screen, nullptr);
  EXPECT_EQ(B->Texture, nullptr);
  // Without a screen there is no renderer to create a texture on, so null comes back instead of a
  // crash.
  EXPECT_EQ(B->GetTexture(), nullptr);
}

// A device object whose construction fails after it registered (as a shader
// the renderer refuses) is taken out of the screen's list by its failed
// construction: the list keeps no freed object, and the next disposal that
// moves the last object into its slot finds a live one.
class TRefusedTexture : public TPlainTexture {
public:
  explicit TRefusedTexture(T3DScreen* S) : TPlainTexture(S) { throw std::runtime_error("refused"); }
};

TEST_F(Screen3D, AnObjectWhoseConstructionFailsLeavesTheList) {
  const int32_t Base = Screen->Objects->GetCount();
  auto A = MakeRef<TPlainTexture>(Screen.Get());
  // Tried both as a temporary and with new, since the two clean up after a failed constructor
  // differently: new must also give back its memory.
  EXPECT_THROW(TRefusedTexture{Screen.Get()}, std::runtime_error);
  EXPECT_THROW((void)new TRefusedTexture(Screen.Get()), std::runtime_error);
  EXPECT_EQ(Screen->Objects->GetCount(), Base + 1);
  auto B = MakeRef<TPlainTexture>(Screen.Get());
  EXPECT_EQ(B->Index, Base + 1);
  // Frees slot Base, so B, the last object, moves into it. A stale entry from the failed
  // constructions would be moved in its place.
  A.Reset();
  EXPECT_EQ(Screen->Objects->GetItems(Base), B.Get());
  EXPECT_EQ(B->Index, Base);
  EXPECT_EQ(Screen->Objects->GetCount(), Base + 1);
}

TEST_F(Screen3D, QuadsAndFringeGrids) {
  Screen->BeginScene();
  auto Tex = MakeRef<TPlainTexture>(Screen.Get());
  Tex->SetSize({32, 32});
  Tex->Opacity = 0;
  // Fully transparent, so nothing reaches the renderer.
  Screen->DrawQuad(Tex.Get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 32, 32});
  EXPECT_TRUE(R()->Draws.empty());
  Tex->Opacity = 200;
  Screen->DrawQuad(Tex.Get(), {10, 20, 0}, {16, 16}, {1, 0, 0}, {0, 1, 0}, {0, 0, 32, 32});
  ASSERT_EQ(R()->Draws.size(), 1u);
  const auto& V = R()->Draws[0].Vertices;
  ASSERT_EQ(V.size(), 6u);
  EXPECT_EQ(V[0].Pos.X, -6);  // left-bottom corner: Origin + (0 - 16)
  // Y is 20 + (32 - 16) = 36: the quad's lower edge lies 16 below the origin, as the pivot is the
  // middle of the 32 x 32 image.
  EXPECT_EQ(V[0].Pos.Y, 36);
  EXPECT_EQ(V[0].Color.A, 200);
  EXPECT_EQ(R()->Draws[0].Program.View(), "BASE1");
  // Drawn without a texture, so the vertex colours alone are used and BASE4 is picked.
  Screen->Draw2Triangles({}, {}, {}, {}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  EXPECT_EQ(R()->Draws.back().Program.View(), "BASE4");
  // The whole grid is 18 triangles; Count 2 draws nothing.
  T3DBasis B;
  _3DInitBasis(B, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  TAntialiaseCoords C;
  Screen->CalcAntialiaseCoords(C, B, {0, 0}, {100, 50, -1000}, {10, 10, 50, 40}, ALLSIDES);
  TCustomTexture* const Stage[] = {Tex.Get()};
  Screen->DrawAntialiaseCoords(Stage, 1, C, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                               {255, 255, 255, 255}, ALLSIDES);
  // The 16 points form a 4 x 4 grid with 3 x 3 cells of two triangles each.
  ASSERT_EQ(R()->Draws.back().Vertices.size(), 3u * 18);
  const size_t Draws = R()->Draws.size();
  Screen->DrawAntialiaseCoords(Stage, 2, C, {}, {}, {}, {}, ALLSIDES);
  EXPECT_EQ(R()->Draws.size(), Draws);
  // Fringe vertices keep their corner's colour bytes with alpha 0.
  for (const TVertexParams& P : R()->Draws.back().Vertices) {
    EXPECT_EQ(P.Color.R, 255);
    // Anything outside the quad from (10, 10) to (50, 40) belongs to the fringe. Fading alpha
    // while keeping the colour smooths the edge without a dark rim.
    if (P.Pos.X < 10 || P.Pos.X > 50 || P.Pos.Y < 10 || P.Pos.Y > 40) {
      EXPECT_EQ(P.Color.A, 0);
    }
  }
  // A one-pixel fringe: the point left of the top-left corner lies one pixel out.
  EXPECT_NEAR(C.Points[4].X, 9, 1e-3);
  EXPECT_NEAR(C.Points[1].Y, 9, 1e-3);
  EXPECT_NEAR(C.Points[15].X, 51, 1e-3);
  EXPECT_NEAR(C.Points[15].Y, 41, 1e-3);
  Screen->EndScene(false);
}

TEST_F(Screen3D, DegenerateQuadsGetNoFringe) {
  // A quad seen edge-on projects to a line: every fringe point stays on its
  // corner, so only the inner quad can show.
  T3DBasis B;
  // The quad's second axis runs along depth and the eye sits at height 0, in the quad's own plane,
  // so it is seen exactly edge-on.
  _3DInitBasis(B, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  TAntialiaseCoords C;
  Screen->CalcAntialiaseCoords(C, B, {0, 0}, {5, 0, -1000}, {0, 0, 10, 10}, ALLSIDES);
  // Each fringe point is paired with the inner corner it surrounds, three to a corner.
  const std::pair<int, int> FringeToCorner[] = {{0, 5}, {1, 5}, {4, 5}, {2, 6}, {3, 6}, {7, 6},
                                                {8, 9}, {12, 9}, {13, 9}, {11, 10}, {14, 10}, {15, 10}};
  for (auto [F, Corner] : FringeToCorner) {
    EXPECT_EQ(C.Points[F].X, C.Points[Corner].X) << F;
    EXPECT_EQ(C.Points[F].Y, C.Points[Corner].Y) << F;
    EXPECT_EQ(C.TexPoints[F].X, C.TexPoints[Corner].X) << F;
  }
}

TEST(Screen3DUnit, ProjectionRoutines) {
  const TFloatPoint A = Dev_ProjectPoint({10, 20, 0}, {0, 0, -500}, 1);
  EXPECT_NEAR(A.X, 10, 1e-4);
  EXPECT_NEAR(A.Y, 20, 1e-4);
  // With the eye 500 in front, depth 500 doubles the distance, so both coordinates halve to 5 and
  // 10.
  const TFloatPoint B = Dev_ProjectPoint({10, 20, 500}, {0, 0, -500}, 1);
  EXPECT_NEAR(B.X, 5, 1e-4);
  EXPECT_NEAR(B.Y, 10, 1e-4);
  // The point lies at the eye's own depth, where the distance to divide by is 0; the result must
  // still be finite.
  const TFloatPoint C = Dev_ProjectPoint({10, 20, -500}, {0, 0, -500}, 1);  // no division by zero
  EXPECT_TRUE(std::isfinite(C.X));
  T3DBasis Plane;
  _3DInitBasis(Plane, {0, 0, 100}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // The reverse way: the ray through screen point (10, 20) meets the plane at depth 100. The
  // distance grows from 500 to 600, so the hit is near (12, 24, 100), and projecting it must give
  // the start again.
  const T3DPoint P = Dev_ProjectScreenPointToObjectPlane({10, 20}, Plane, {0, 0, -500}, 1);
  EXPECT_NEAR(P.Z, 100, 1e-3);
  const TFloatPoint Back = Dev_ProjectPoint(P, {0, 0, -500}, 1);
  EXPECT_NEAR(Back.X, 10, 1e-3);
  EXPECT_NEAR(Back.Y, 20, 1e-3);
  EXPECT_TRUE(FrontSide(Plane, {0, 0, -500}));
  T3DBasis Flipped;
  // The same plane with its second axis and normal reversed, so the eye now looks at its back.
  _3DInitBasis(Flipped, {0, 0, 100}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1});
  EXPECT_FALSE(FrontSide(Flipped, {0, 0, -500}));
}
