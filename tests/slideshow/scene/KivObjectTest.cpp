/*
 * Builds small slides from INI text and checks how scene objects are created, placed, hidden, hit
 * and marked as changed. Most tests load a scene with TTestScene, move it to a time with At, which
 * works out placement and visibility, and then read the results off the objects. Tests of flags or
 * draw counts also call DrawTo, since drawing clears the change flags. Placement is checked in
 * pixels with y running down: on the 200 x 200 slide the centre is (100, 100), and a child's fit,
 * scale and position build on its parent's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SceneTestUtil.h"
#include "gpu/Screen3D.h"

namespace {

// A hundredth of a pixel leaves room for float rounding, while a wrong zoom or centre would be off
// by far more.
void ExpectPoint(const T3DPoint& P, float X, float Y, float Z) {
  EXPECT_NEAR(P.X, X, 0.01);
  EXPECT_NEAR(P.Y, Y, 0.01);
  EXPECT_NEAR(P.Z, Z, 0.01);
}

TEST(SceneTree, FactoryBuildsKnownTypesInIniOrderAndSkipsTheRest) {
  TTestScene S(Obj("A", "Frame", "W=10\nH=10\n") + Obj("T", "RichText", "") + Obj("B", "Image", "W=5\nH=5\n") +
               Obj("U", "Whatever", ""));
  // Nothing is built for RichText or Whatever, and skipped objects leave no gap: B is third in the
  // INI but has index 1.
  ASSERT_EQ(S.Slide->GetCount(), 2);
  EXPECT_EQ(S.Slide->GetItem(0), S.Obj("A"));
  EXPECT_EQ(S.Slide->GetItem(1), S.Obj("B"));
  EXPECT_EQ(S.Obj("B")->GetIndex(), 1);
  EXPECT_EQ(S.Slide->GetIndex(), -1);
  EXPECT_EQ(S.Obj("A")->GetSlide(), S.Slide.Get());
  EXPECT_EQ(S.Slide->FindObjByID(S.Obj("B")->Props->GUID), S.Obj("B"));
}

TEST(SceneTree, ReloadKeepsObjectsAndFollowsMovedNodes) {
  TTestScene S(Obj("A", "Frame", "GUID={A}\nW=10\nH=10\n") + Obj("B", "Frame", "GUID={B}\nW=10\nH=10\n"));
  TKivObject* A = S.Obj("A");
  TKivObject* B = S.Obj("B");
  // Pressed is set on the object and not in the INI, so it survives only if the reload keeps the
  // object instead of building a new one.
  A->Pressed = true;
  // Move B's INI object before A's and reload.
  TIniObject* Root = S.Slide->Props->Ini;
  TIniObject* BIni = B->Props->Ini;
  Root->Insert(A->Props->Ini->Index, BIni);
  // Two steps in this order: the property tree reads the changed INI again, then the objects are
  // brought in line with the property tree.
  S.Slide->Props->Load(Root, S.Slide->Props->SlideTimes);
  S.Slide->LoadParams(S.Slide->Props, true);
  ASSERT_EQ(S.Slide->GetCount(), 2);
  EXPECT_EQ(S.Slide->GetItem(0), B);
  EXPECT_EQ(S.Slide->GetItem(1), A);
  EXPECT_TRUE(A->Pressed);
}

TEST(SceneTree, FreeingTheSlideFreesTheTreeAndFreeingAChildDetachesIt) {
  TTestScene S(Obj("A", "Frame", "W=10\nH=10\n", "", Obj("C", "Frame", "W=1\nH=1\n")));
  TKivObject* A = S.Obj("A");
  ASSERT_EQ(A->GetCount(), 1);
  // The properties' pointer to the child is cleared before the child is freed, so they are not
  // left pointing at a dead object. The child takes itself out of A's list, which is why the count
  // drops to 0. The rest of the tree goes when S leaves scope.
  TRefObject::Free(std::exchange(A->GetItem(0)->Props->Obj, nullptr));
  EXPECT_EQ(A->GetCount(), 0);
}

TEST(CommonKeys, DefaultsAndStoredValues) {
  TTestScene S(Obj("D", "Frame", "") +
               Obj("K", "Frame",
                   "FitMode=cover\nPosMode=Absolute\nTranspForClick=1\nTreeNode=0\nNestedOpacity=1\nBlurMode=3\n"
                   "ShadowEnable=1\nShadowSize=8\nShadowColor=255,0,0\nShadowOpacity=40\nShadowDistance=2\n"
                   "ShadowAngle=90\nShadowSpreadIndex=2\n3DShadow=1\nHideMode=2\nChildInvis=1\n"
                   "Action=nextslide\n"));
  TKivObject* D = S.Obj("D");
  EXPECT_EQ(D->FitMode, fm_PlaceInto);
  EXPECT_EQ(D->PosMode, pm_Percent);
  EXPECT_FALSE(D->ShadowEnabled);
  EXPECT_TRUE(D->TreeNode);
  EXPECT_FALSE(D->HideFront || D->HideBack);
  EXPECT_EQ(D->ShadowParams.Size, 16);
  EXPECT_EQ(D->ShadowParams.Spread, 0);
  EXPECT_FALSE(D->ShadowParams.Is3D);
  TKivObject* K = S.Obj("K");
  // The key is in lower case here, while a placement case below writes "Cover"; both select the
  // covering fit.
  EXPECT_EQ(K->FitMode, fm_Cover);
  EXPECT_EQ(K->PosMode, pm_Absolute);
  EXPECT_TRUE(K->TransparentForClick);
  EXPECT_FALSE(K->TreeNode);
  EXPECT_TRUE(K->NestedOpacity);
  EXPECT_EQ(K->GetBlurType(), 3);
  EXPECT_TRUE(K->ShadowEnabled);
  EXPECT_EQ(K->ShadowParams.Size, 8);
  EXPECT_EQ(K->ShadowParams.Spread, 2);
  EXPECT_FALSE(K->ShadowParams.Multi);
  EXPECT_TRUE(K->ShadowParams.Is3D);
  EXPECT_EQ(K->ShadowColor.R, 255);
  EXPECT_EQ(K->ShadowOpacity, 40);
  EXPECT_EQ(K->ShadowDistance, 2);
  EXPECT_EQ(K->ShadowAngle, 90);
  // HideMode works as two bits: 1 hides the back and 2 the front, so 3 hides both and a missing
  // key neither.
  EXPECT_TRUE(K->HideFront);
  EXPECT_FALSE(K->HideBack);
  EXPECT_TRUE(K->ChildrenInvisible);
  EXPECT_EQ(K->Action, u"nextslide");
}

// The result is the smaller of the two side ratios, the zoom at which the second size fits inside
// the first: 100/50 = 2 against 300/50 = 6 gives 2. A zero side in the second size gives 0 instead
// of a division by zero.
TEST(Fit, ZoomOfOneSizeInsideAnother) {
  EXPECT_DOUBLE_EQ(GetFitInZoomF({100, 100}, {200, 100}), 0.5);
  EXPECT_DOUBLE_EQ(GetFitInZoomF({100, 100}, {0, 100}), 0);
  EXPECT_DOUBLE_EQ(GetFitInZoom(TSize{100, 300}, TSize{50, 50}), 2);
  EXPECT_DOUBLE_EQ(GetFitInZoom(TSize{100, 300}, TSize{50, 0}), 0);
}

// Corners run top left, top right, bottom right, bottom left as seen on the unturned object, so
// after a turn the first corner is no longer the top left one on screen.
struct TPlaceCase {
  const char* Keys;      // object keys
  const char* KeyFrame;  // keyframe values
  float Corners[4][3];   // world corners, slide 200 x 200
};

class Placement : public testing::TestWithParam<TPlaceCase> {};

TEST_P(Placement, CornersInWorldSpace) {
  const TPlaceCase& C = GetParam();
  TTestScene S(Obj("O", "Frame", C.Keys, C.KeyFrame));
  S.At(0);
  TKivObject* O = S.Obj("O");
  EXPECT_TRUE(O->BasisValid);
  T3DPoint P[4];
  O->GetARoundBox3D(0, P);
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    ExpectPoint(P[I], C.Corners[I][0], C.Corners[I][1], C.Corners[I][2]);
  }
}

// Covering takes the larger ratio, 200/100 = 2, so 400 x 100 becomes 800 x 200 and x runs from 100
// - 400 = -300 to 500. In the percent case, fit zoom 10 at scale 10 leaves 20 x 20 centred on x =
// 200, so 190 to 210. In the absolute case, 100 x 100 is centred on (110, 80). The quarter turn
// takes an offset (x, y) to (-y, x): the top left (-100, -50) becomes (50, -100), which is (150,
// 0) on the slide.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    testing::Values(
        // The parent's size at scale 100 covers it exactly.
        TPlaceCase{"W=200\nH=200\n", "", {{0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 0}}},
        // 400 x 100 placed into 200 x 200: zoom 0.5.
        TPlaceCase{"W=400\nH=100\n", "", {{0, 75, 0}, {200, 75, 0}, {200, 125, 0}, {0, 125, 0}}},
        // Covering: zoom 2; "None" behaves alike.
        TPlaceCase{"W=400\nH=100\nFitMode=Cover\n", "", {{-300, 0, 0}, {500, 0, 0}, {500, 200, 0}, {-300, 200, 0}}},
        TPlaceCase{"W=400\nH=100\nFitMode=None\n", "", {{-300, 0, 0}, {500, 0, 0}, {500, 200, 0}, {-300, 200, 0}}},
        // Percent position: 100 is the parent's right edge; Z 100 is half the
        // parent's height away.
        TPlaceCase{"W=20\nH=20\nFitMode=None\n", "Position=100,0\nZPos=100\nScaleX=10\nScaleY=10\n",
                   {{190, 90, 100}, {210, 90, 100}, {210, 110, 100}, {190, 110, 100}}},
        // Absolute position in pixels from the parent's centre, scale 50.
        TPlaceCase{"W=200\nH=200\nPosMode=Absolute\n", "Position=10,-20\nScaleX=50\nScaleY=50\n",
                   {{60, 30, 0}, {160, 30, 0}, {160, 130, 0}, {60, 130, 0}}},
        // Centre (-100, -100) puts the origin at the top-left corner.
        TPlaceCase{"W=200\nH=200\n", "CenterPos=-100,-100\nScaleX=50\nScaleY=50\n",
                   {{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}}},
        // A quarter turn about the view axis.
        TPlaceCase{"W=200\nH=100\n", "Angle=90\n", {{150, 0, 0}, {150, 200, 0}, {50, 200, 0}, {50, 0, 0}}}));

TEST(Placement, ChildrenSitInTheirParentsBasis) {
  // A child's percent position is measured in its parent's size: the parent is 100 px wide and
  // centred on 150, so 100 moves the child by 50 px to 200. Its own width is half the parent's, 50
  // px, hence 175 to 225.
  TTestScene S(Obj("P", "Frame", "W=200\nH=200\n", "ScaleX=50\nScaleY=50\nPosition=50,50\n",
                   Obj("C", "Frame", "W=200\nH=200\n", "ScaleX=50\nScaleY=50\nPosition=100,100\n")));
  S.At(0);
  T3DPoint P[4];
  S.Obj("C")->GetARoundBox3D(0, P);
  // The parent spans 100..200; the child is a quarter of it centred on the
  // parent's bottom-right corner.
  ExpectPoint(P[0], 175, 175, 0);
  ExpectPoint(P[2], 225, 225, 0);
}

// The world matrix as the full product of an object's own matrix with its
// parent's, summed in double from +0 as placement does.
TCoordMatrix FullProduct(const TKivObject* O) {
  // Valid only after At, because the scale factors and the parent's world matrix are read as the
  // last placement left them. O must have a parent.
  const TCoordMatrix S = O->CalcSelfMatrix(O->ScaleFactorX, O->ScaleFactorY);
  const TCoordMatrix& P = O->Parent->WorldMatrix;
  TCoordMatrix R;
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J) {
      double Sum = 0;
      // Starting the sum at +0 matters: adding products that are -0 to it still gives +0, and the
      // caller compares the sign of zeros too.
      for (int K = 0; K < 3; ++K) Sum += double(S.M[I][K]) * P.M[K][J];
      R.M[I][J] = float(Sum);
    }
  return R;
}

TEST(Placement, ChildOfAParentAtRestAndTurnedGetsTheFullProductBitForBit) {
  // The parent rests (its world matrix is the identity) at 0 and is turned a
  // quarter at 1000; the unturned child's own matrix holds zeros of both signs.
  TTestScene S("object P:Frame\nW=200\nH=200\nobject KeyPoint1:KeyPoint\nTime=0\nend\n"
               "object KeyPoint2:KeyPoint\nTime=1000\nAngle=90\nend\n" +
                   Obj("C", "Frame", "W=200\nH=100\n", "ScaleX=50\nScaleY=50\n") + "end\n",
               {200, 200}, "opt_slidescount=1\nopt_synchpos1=2000\n");
  TKivObject* P = S.Obj("P");
  TKivObject* C = S.Obj("C");
  // Going back to 0 after the turn checks that nothing of the turned parent stays behind in the
  // child's matrix.
  for (double T : {0.0, 1000.0, 0.0}) {
    SCOPED_TRACE(T);
    S.At(T);
    const TCoordMatrix Want = FullProduct(C);
    // Compares bytes, since == would treat +0 and -0 as equal.
    EXPECT_EQ(std::memcmp(&C->WorldMatrix, &Want, sizeof Want), 0);
    T3DPoint Corners[4];
    C->GetARoundBox3D(0, Corners);
    // 100 x 50 about the slide's centre, turned with the parent at 1000.
    if (T == 0) {
      // Makes sure the parent really is unturned here, so the resting case is the one being
      // tested.
      EXPECT_EQ(P->WorldMatrix.M[1][1], 1.0f);
      ExpectPoint(Corners[0], 50, 75, 0);
      ExpectPoint(Corners[2], 150, 125, 0);
    } else {
      ExpectPoint(Corners[0], 125, 50, 0);
      ExpectPoint(Corners[2], 75, 150, 0);
    }
  }
}

TEST(Placement, MarginMovesCornersOutwards) {
  // Fit zoom 2 at scale 50 shows the object at 100 px, from 50 to 150. A margin of 5 moves each
  // side out by 5, to 45 and 155.
  TTestScene S(Obj("O", "Frame", "W=100\nH=100\n", "ScaleX=50\nScaleY=50\n"));
  S.At(0);
  T3DPoint P[4];
  S.Obj("O")->GetARoundBox3D(5, P);
  ExpectPoint(P[0], 45, 45, 0);
  ExpectPoint(P[2], 155, 155, 0);
  TFloatPoint F[4];
  S.Obj("O")->GetARoundBoxFlat(0, F, 3);
  EXPECT_NEAR(F[1].X, 150, 0.01);
  EXPECT_NEAR(F[1].Y, 50, 0.01);
}

TEST(Visibility, HideModeHidesOneSideAndChildInvisHidesTheSubtree) {
  const std::string Child = Obj("C", "Frame", "W=10\nH=10\n");
  // AngleY=180 turns the back to the viewer, which HideMode=1 hides. Hiding a side affects the
  // object alone, so C and D are still drawn; ChildInvis=1 extends it to the subtree, so E is not.
  TTestScene S(Obj("Back", "Frame", "W=10\nH=10\nHideMode=1\n", "AngleY=180\n", Child) +
               Obj("Front", "Frame", "W=10\nH=10\nHideMode=2\n", "", Obj("D", "Frame", "W=10\nH=10\n")) +
               Obj("Inv", "Frame", "W=10\nH=10\nHideMode=1\nChildInvis=1\n", "AngleY=180\n",
                   Obj("E", "Frame", "W=10\nH=10\n")) +
               Obj("Both", "Frame", "W=10\nH=10\nHideMode=3\n"));
  S.At(0);
  EXPECT_FALSE(S.Obj("Back")->IsVisibleSide());
  EXPECT_FALSE(S.Obj("C")->HiddenByAncestor);
  EXPECT_FALSE(S.Obj("Front")->IsVisibleSide());
  EXPECT_TRUE(S.Obj("D")->IsVisibleSide());
  EXPECT_TRUE(S.Obj("E")->HiddenByAncestor);
  EXPECT_FALSE(S.Obj("Both")->IsVisibleSide());
  S.Slide->DrawTo(nullptr);
  EXPECT_EQ(S.Test("Back")->Draws, 0);
  EXPECT_EQ(S.Test("C")->Draws, 1);
  EXPECT_EQ(S.Test("Front")->Draws, 0);
  EXPECT_EQ(S.Test("D")->Draws, 1);
  EXPECT_EQ(S.Test("E")->Draws, 0);
  EXPECT_EQ(S.Test("Both")->Draws, 0);
}

TEST(Visibility, ZeroNestedOpacityDrawsNoSubtreeButResetsFlags) {
  // With NestedOpacity the parent's zero opacity covers its children as well, so neither is drawn.
  // The flags must be cleared all the same, or an invisible subtree would go on reporting a change
  // after every draw.
  TTestScene S(Obj("P", "Frame", "W=10\nH=10\nNestedOpacity=1\n", "Opacity=0\n", Obj("C", "Frame", "W=10\nH=10\n")));
  S.At(0);
  ASSERT_TRUE(S.Slide->GetModified());
  S.Slide->DrawTo(nullptr);
  EXPECT_EQ(S.Test("P")->Draws, 0);
  EXPECT_EQ(S.Test("C")->Draws, 0);
  EXPECT_FALSE(S.Obj("P")->GetModified());
}

TEST(Visibility, IntervalIncludesBothBoundsWithinATolerance) {
  // The slide lasts 4000 ms. DeltaTime1 counts from its start and DeltaTime2 back from its end,
  // which gives 1000 to 4000 - 500 = 3500. The tolerance is below 0.00002, as times that far
  // outside either bound are already rejected.
  TTestScene S(Obj("O", "Frame", "W=10\nH=10\nDeltaTime1=1000\nDeltaTime2=500\n"), {200, 200},
               "opt_slidescount=2\nopt_synchpos1=4000\n");
  TKivObject* O = S.Obj("O");
  const struct {
    double T;
    bool Inside;
  } Cases[] = {{999.99998, false}, {1000, true}, {1000.000005, true}, {3500, true}, {3500.00002, false}};
  for (const auto& C : Cases) {
    S.At(C.T);
    EXPECT_EQ(O->InVisibleInterval, C.Inside) << C.T;
  }
}

TEST(HitTest, EdgesHitAndTopmostFirst) {
  // Later objects lie on top, so Glass covers the whole slide. Without a filter it is hit even at
  // zero opacity; ExtHitTest passes over it to Over, which spans 50 to 150, and then to Under,
  // which spans 0 to 200. Local is measured from the centre of the object that was hit.
  TTestScene S(Obj("Under", "Frame", "W=200\nH=200\n") + Obj("Over", "Frame", "W=100\nH=100\n", "ScaleX=50\nScaleY=50\n") +
               Obj("Glass", "Frame", "W=200\nH=200\nTranspForClick=1\n", "Opacity=0\n"));
  S.At(0);
  TFloatPoint Local;
  EXPECT_EQ(S.Slide->HitTestEx(100, 100, Local, nullptr), S.Obj("Glass"));
  EXPECT_EQ(S.Slide->HitTestEx(100, 100, Local, TKivSlide::ExtHitTest), S.Obj("Over"));
  // Exactly on the right edge of Over (local x = +50).
  EXPECT_EQ(S.Slide->HitTestEx(150, 100, Local, TKivSlide::ExtHitTest), S.Obj("Over"));
  EXPECT_NEAR(Local.X, 50, 0.01);
  EXPECT_NEAR(Local.Y, 0, 0.01);
  EXPECT_EQ(S.Slide->HitTestEx(151, 100, Local, TKivSlide::ExtHitTest), S.Obj("Under"));
  EXPECT_EQ(S.Slide->HitTestEx(201, 100, Local, TKivSlide::ExtHitTest), nullptr);
  EXPECT_EQ(S.Obj("Under")->HitTest(100, 100, Local, false), S.Obj("Under"));
}

TEST(HitTest, DegenerateBasisIsNeverHit) {
  // Zero width leaves no plane to map a screen point onto, so even the object's centre must miss.
  TTestScene S(Obj("O", "Frame", "W=200\nH=200\n", "ScaleX=0\n"));
  S.At(0);
  EXPECT_FALSE(S.Obj("O")->BasisValid);
  TFloatPoint Local;
  EXPECT_EQ(S.Slide->HitTestEx(100, 100, Local, nullptr), nullptr);
}

TEST(HitTest, TurnedObjectMapsTheScreenPointOntoItsPlane) {
  TTestScene S(Obj("O", "Frame", "W=200\nH=200\n", "AngleY=60\n"));
  S.At(0);
  TFloatPoint Local;
  ASSERT_EQ(S.Slide->HitTestEx(100, 100, Local, nullptr), S.Obj("O"));
  EXPECT_NEAR(Local.X, 0, 0.01);
  // A screen point right of the centre lies further along the turned plane.
  ASSERT_EQ(S.Slide->HitTestEx(140, 100, Local, nullptr), S.Obj("O"));
  // The point is 40 px from the centre on screen. The cosine of 60 degrees is 0.5, so without
  // perspective that would be 80 along the plane; the check only asks for more than the flat 40.
  EXPECT_GT(Local.X, 40);
}

TEST(Positions, WorldPointsBackToPositionUnits) {
  TTestScene S(Obj("O", "Frame", "W=20\nH=20\n", "Position=50,-50\n"));
  S.At(0);
  TKivObject* O = S.Obj("O");
  // A round trip: Position=50,-50 puts the origin at (150, 50), and converting that point back
  // must give the same percentages.
  const TFloatPoint P = O->_3DPointToPos(O->Basis.Origin);
  EXPECT_NEAR(P.X, 50, 0.01);
  EXPECT_NEAR(P.Y, -50, 0.01);
  EXPECT_NEAR(O->MouseMoveToZPos(O->Basis.Origin, 100), 100, 0.01);
}

TEST(ChangeTracking, PlacementChangesUntilDrawnAndSettersMarkOnlyRealChanges) {
  TTestScene S(Obj("O", "Frame", "W=20\nH=20\n", "Position=0,0\n") + "");
  S.At(0);
  // Clears the flags left by loading and the first placement, so what follows is caused by the
  // setters alone. Setting the value already held must not mark the object, or it would be drawn
  // again for nothing.
  S.Slide->DrawTo(nullptr);
  TKivObject* O = S.Obj("O");
  EXPECT_FALSE(S.Slide->GetModified());
  O->SetShadowDistance(O->ShadowDistance);
  EXPECT_FALSE(O->Changed);
  O->SetShadowDistance(O->ShadowDistance + 1);
  EXPECT_TRUE(O->Changed);
  S.Slide->DrawTo(nullptr);
  // Placing the object again with the same values is no change. The position is then written
  // straight to the properties, past any setter, so UpdateCoord itself has to notice the
  // difference.
  O->UpdateCoord(false);
  EXPECT_FALSE(O->PlacementChanged);
  O->Props->Values[af_PosX] = 10;
  O->UpdateCoord(false);
  EXPECT_TRUE(O->PlacementChanged);
}

}  // namespace
