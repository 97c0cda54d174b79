// The drawn form's surface over a recording drawer: update rectangles,
// clipping of fills and images, the paint cycle and the draw-mode hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/images/BitmapStore.h"
#include "platform/forms/DevDrawSurface.h"
#include "platform/forms/DrawForm.h"
#include "platform/forms/HeadlessFormController.h"

namespace {

// Records every call in order as text.
class TRecordingDrawer : public TDevDrawer {
public:
  std::vector<std::string> Log;
  TDevDrawMode Mode = ddm_Hardware;
  static std::string Text(const TRect& R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
  }
  TDevDrawMode GetDrawMode() override { return Mode; }
  void SetDevParams(uint64_t H, const TRect& R) override {
    TDevDrawer::SetDevParams(H, R);
    Log.push_back("params " + Text(R));
  }
  void BeginUpdate(const TRect& R) override { Log.push_back("begin " + Text(R)); }
  void FillRect(const TRect& R, const TFColorA&) override { Log.push_back("fill " + Text(R)); }
  void DrawImage(TImage*, const TRect& R, const TDrawTransform& T) override {
    Log.push_back("image " + Text(R) + " at " + std::to_string(int(T.Origin.X)) + "," +
                  std::to_string(int(T.Origin.Y)));
  }
  bool Present(TRefreshParams* P) override {
    Log.push_back("present " + Text(P->Rect));
    return true;
  }
};

class DevDrawSurfaceCycle : public testing::Test {
protected:
  void SetUp() override {
    Drawer = new TRecordingDrawer;
    Surface = TRef<TDevDrawSurface>::Adopt(new TDevDrawSurface(Drawer));
    Surface->SetDevParams(7, Rect(0, 0, 100, 80));
    Drawer->Log.clear();
  }
  // Paints with Paint during one refresh of R.
  template <class F>
  void RefreshWith(const TRect& R, F Paint) {
    PaintProc = Paint;
    Surface->OnPaint = MakeMethod<&DevDrawSurfaceCycle::DoPaint>(this);
    Surface->Refresh(R);
  }
  void DoPaint(TDevDrawSurface* S) { PaintProc(S); }

  std::function<void(TDevDrawSurface*)> PaintProc;
  TRecordingDrawer* Drawer = nullptr;  // owned by the surface
  TRef<TDevDrawSurface> Surface;
};

// A picture that has a size and no pixels: only its size is read here.
class TBoxOnlyStore : public TBitmapStore {
protected:
  TMipLevelResult GetMipLevel(int32_t, TPixelFormat*, TBitmapClass) override { return {}; }
};

TRef<TImage> MakeBoxImage(int32_t W, int32_t H) {
  auto Store = MakeRef<TBoxOnlyStore>();
  Store->Params.Size = {W, H};
  return TRef<TImage>::Adopt(new TImage(Store.Get()));
}

const TFColorA Blue{255, 0, 0, 255};

}  // namespace

TEST(DevDrawer, UpdateRectanglesUnite) {
  auto D = MakeRef<TRecordingDrawer>();
  D->AddUpdateRect(Rect(10, 10, 20, 20));
  D->AddUpdateRect(Rect(15, 5, 30, 12));
  EXPECT_EQ(D->UpdateRect, Rect(10, 5, 30, 20));
  D->AddUpdateRect(Rect(50, 50, 50, 60));  // empty: no change
  EXPECT_EQ(D->UpdateRect, Rect(10, 5, 30, 20));
  EXPECT_EQ(D->EndUpdate(), Rect(10, 5, 30, 20));
  EXPECT_EQ(D->UpdateRect, NullRect);
  D->AddUpdateRect(Rect(3, 3, 3, 3));
  EXPECT_EQ(D->UpdateRect, EmptyRect);
  D->SetDevParams(9, Rect(5, 6, 25, 36));
  EXPECT_EQ(D->GetViewport(), Rect(5, 6, 25, 36));
  EXPECT_EQ(D->Size, (TSize{20, 30}));
  EXPECT_EQ(D->Handle, 9u);
}

TEST_F(DevDrawSurfaceCycle, InvalidationIsClippedToTheDrawer) {
  Surface->AddUpdateRect(Rect(-10, -10, 5, 5));
  EXPECT_EQ(Drawer->UpdateRect, Rect(0, 0, 5, 5));
  Surface->AddUpdateRect(Rect(200, 200, 300, 300));
  EXPECT_EQ(Drawer->UpdateRect, Rect(0, 0, 5, 5));
}

TEST_F(DevDrawSurfaceCycle, RefreshPresentsWhatWasInvalidatedWithIt) {
  Surface->AddUpdateRect(Rect(0, 0, 10, 10));
  RefreshWith(Rect(20, 20, 30, 30), [](TDevDrawSurface* S) { S->FillRect(Rect(-5, -5, 200, 200), Blue); });
  EXPECT_EQ(Drawer->Log, (std::vector<std::string>{"begin 20,20,30,30", "fill 0,0,30,30", "present 0,0,30,30"}));
  // Outside a paint cycle nothing is drawn.
  Drawer->Log.clear();
  Surface->FillRect(Rect(0, 0, 10, 10), Blue);
  EXPECT_TRUE(Drawer->Log.empty());
  // An empty refresh with nothing invalidated paints nothing and presents
  // nothing.
  RefreshWith(NullRect, [](TDevDrawSurface* S) {
    EXPECT_FALSE(S->IsRectVisible(Rect(0, 0, 100, 80)));
    S->FillRect(Rect(0, 0, 100, 80), Blue);
  });
  EXPECT_EQ(Drawer->Log, (std::vector<std::string>{"begin 0,0,0,0"}));
}

TEST_F(DevDrawSurfaceCycle, APaintThatRaisesIsNotPresentedButResets) {
  EXPECT_THROW(RefreshWith(Rect(0, 0, 10, 10), [](TDevDrawSurface*) { throw Exception(u"paint failed"); }),
               Exception);
  EXPECT_EQ(Drawer->Log, (std::vector<std::string>{"begin 0,0,10,10"}));
  EXPECT_EQ(Drawer->UpdateRect, NullRect);
  EXPECT_EQ(Surface->ClipRect, NullRect);
}

TEST_F(DevDrawSurfaceCycle, FillsAndImagesFollowOriginClipAndUpdateArea) {
  auto Img = MakeBoxImage(10, 10);
  RefreshWith(Rect(0, 0, 50, 50), [&](TDevDrawSurface* S) {
    S->Origin = {5, 5};
    S->ClipRect = Rect(5, 5, 40, 40);
    EXPECT_TRUE(S->IsRectVisible(Rect(30, 30, 60, 60)));
    EXPECT_FALSE(S->IsRectVisible(Rect(35, 0, 60, 10)));
    S->FillRect(Rect(0, 0, 10, 10), Blue);  // moved by the origin
    // Wholly inside R: limited only by the update area.
    S->DrawImage(Img.Get(), Rect(0, 0, 20, 20), 2, 3);
    // Straddling R: limited to R as well.
    S->DrawImage(Img.Get(), Rect(0, 0, 6, 6), 2, 3);
    // Outside the update area: skipped before the drawer is asked.
    S->DrawImage(Img.Get(), Rect(0, 0, 100, 100), 60, 60);
    S->DrawImage(nullptr, Rect(0, 0, 100, 100), 0, 0);
  });
  EXPECT_EQ(Drawer->Log, (std::vector<std::string>{"begin 0,0,50,50", "fill 5,5,15,15", "image 5,5,40,40 at 7,8",
                                                   "image 5,5,11,11 at 7,8", "present 0,0,50,50"}));
  // The surface's transform is back in surface coordinates.
  EXPECT_FLOAT_EQ(Surface->Transform.Origin.X, 60);
}

namespace {

// A headless controller with a small window.
class TDrawnFormController : public THeadlessFormController {
public:
  using THeadlessFormController::THeadlessFormController;
  TRect GetDefaultBoundsRect() override { return {0, 0, 64, 48}; }
};

TFormController* AllocDrawnFormController(TQzForm* F) { return new TDrawnFormController(F); }

class TFilledForm : public TDrawForm {
public:
  using TDrawForm::TDrawForm;
  int32_t Paints = 0;
  void DoPaint(TDevDrawSurface* S) override {
    ++Paints;
    S->FillRect(Rect(0, 0, 1000, 1000), Blue);
  }
};

std::vector<TDevDrawMode> DrawerRequests;

bool AllocRecordingFormDrawer(TDrawForm* Form, TDevDrawMode Mode) {
  DrawerRequests.push_back(Mode);
  auto* D = new TRecordingDrawer;
  D->Mode = Mode;
  Form->SetSurface(new TDevDrawSurface(D));
  return true;
}

}  // namespace

TEST(DrawForm, SurfaceFollowsTheFormAndItsDrawMode) {
  const TAllocFormDrawer Prev = ALLOCFORMDRAWER;
  ALLOCFORMDRAWER = &AllocRecordingFormDrawer;
  DrawerRequests.clear();
  {
    auto F = TRef<TFilledForm>::Adopt(new TFilledForm(ddm_Hardware, &AllocDrawnFormController));
    ASSERT_NE(F->Surface, nullptr);
    EXPECT_EQ(F->GetDrawMode(), ddm_Hardware);
    F->Show();  // sized and painted whole
    auto* D = static_cast<TRecordingDrawer*>(F->Surface->Drawer);
    EXPECT_EQ(D->Log, (std::vector<std::string>{"params 0,0,64,48", "begin 0,0,64,48", "fill 0,0,64,48",
                                                "present 0,0,64,48"}));
    EXPECT_EQ(D->Handle, F->Controller->GetHandle());
    F->SetDrawMode(ddm_Hardware);  // the same mode: nothing
    EXPECT_EQ(DrawerRequests.size(), 1u);
    F->SetDrawMode(ddm_Software);
    EXPECT_EQ(DrawerRequests, (std::vector<TDevDrawMode>{ddm_Hardware, ddm_Software}));
    EXPECT_EQ(F->GetDrawMode(), ddm_Software);
    EXPECT_EQ(F->Paints, 2);  // the new surface was sized and painted
    // A refresh request of the platform repaints the whole window.
    F->Controller->PerformRefresh(Rect(1, 1, 2, 2));
    EXPECT_EQ(static_cast<TRecordingDrawer*>(F->Surface->Drawer)->Log.back(), "present 0,0,64,48");
    TQzCloseAction A = caNone;
    F->CloseQuery(A);
    EXPECT_EQ(A, caFree);
    EXPECT_FALSE(F->Visible);
  }
  // Without a drawer hook a drawn form has no surface and never paints.
  ALLOCFORMDRAWER = nullptr;
  {
    auto F = TRef<TFilledForm>::Adopt(new TFilledForm(ddm_Hardware, &AllocDrawnFormController));
    EXPECT_EQ(F->Surface, nullptr);
    EXPECT_EQ(F->GetDrawMode(), ddm_Software);
    F->Show();
    F->SetDrawMode(ddm_Hardware);
    EXPECT_EQ(F->Paints, 0);
  }
  ALLOCFORMDRAWER = Prev;
}
