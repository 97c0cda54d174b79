// The draw proxy on the GL back end: when it asks for set-up, what a set-up
// stores, and drawing without a set-up or without a visible slide.
#include "slideshow/engine/DrawProxy.h"

#include <gtest/gtest.h>

#include "gpu/DrawDevice.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "slideshow/engine/RootItem.h"

namespace {

TScreenState StateOf(const TRect& R) {
  TScreenState S;
  S.ViewRect = R;
  S.SceneRect = {float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)};
  S.SceneSize = {float(RectWidth(R)), float(RectHeight(R))};
  return S;
}

TEST(DrawProxy, AllocatorMakesTheOutputFrameWrapper) {
  TRef<TDrawProxy> P = TRef<TDrawProxy>::Adopt(ALLOCPROXY());
  ASSERT_NE(P->RootItem, nullptr);
  EXPECT_TRUE(P->RootItem->ShowHider);
  EXPECT_NE(dynamic_cast<T3DWrapper*>(P->Wrapper), nullptr);
  EXPECT_EQ(P->Device, nullptr);
}

TEST(DrawProxy, NeedInit) {
  TRef<TDrawProxy> P = TRef<TDrawProxy>::Adopt(Alloc3DProxy());
  const TRect Full{0, 0, 48, 27}, Other{0, 0, 32, 18};
  EXPECT_TRUE(P->NeedInit(Full));
  EXPECT_TRUE(P->NeedInit({}));
  // An empty rectangle is refused and changes nothing.
  EXPECT_FALSE(P->Init({}, StateOf(Full)));
  EXPECT_EQ(P->Device, nullptr);
  EXPECT_TRUE(P->NeedInit(Full));

  ASSERT_TRUE(P->Init(Full, StateOf(Full)));
  ASSERT_NE(P->Device, nullptr);
  EXPECT_EQ(P->Rect, Full);
  EXPECT_EQ(P->Wrapper->ScreenState.ViewRect, Full);
  EXPECT_EQ(P->ScreenState.ViewRect, Full);
  const struct {
    TRect R;
    bool Expected;
  } Cases[] = {
      {Full, false}, {Other, true}, {{0, 0, 48, 28}, true}, {{1, 0, 49, 27}, true},
      {{}, false},   {{5, 5, 5, 10}, false},  // empty: keeps a proxy that has a rectangle
      {{10, 10, 0, 0}, false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(P->NeedInit(C.R), C.Expected) << C.R.Left << "," << C.R.Top << "," << C.R.Right << "," << C.R.Bottom;

  // A second set-up replaces the device.
  TDrawDevice* First = P->Device;
  ASSERT_TRUE(P->Init(Other, StateOf(Other)));
  EXPECT_NE(P->Device, First);
  EXPECT_FALSE(P->NeedInit(Other));
  EXPECT_TRUE(P->NeedInit(Full));
}

TEST(DrawProxy, DrawNeedsASetUpAndAVisibleSlide) {
  TRef<TDrawProxy> P = TRef<TDrawProxy>::Adopt(Alloc3DProxy());
  EXPECT_FALSE(P->Draw(nullptr, 0, nullptr));
  const TRect R{0, 0, 16, 9};
  ASSERT_TRUE(P->Init(R, StateOf(R)));
  P->RootItem->ScreenState = {};
  // Nothing to draw, but the state reaches the root item all the same.
  EXPECT_FALSE(P->Draw(nullptr, 0, nullptr));
  EXPECT_EQ(P->RootItem->ScreenState.ViewRect, R);
  EXPECT_FLOAT_EQ(P->RootItem->ScreenState.SceneSize.cx, 16);
}

}  // namespace
