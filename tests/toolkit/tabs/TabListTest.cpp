// The tab list on a recording device: measures in both orientations, the
// active tab's overlap and clipping, the bold caption of a selected tab,
// deleting, locking, dividers, the orientation event, mouse activation, the
// painted layers, and the built-in pictures with their dark recolouring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/tabs/FrameTabList.h"
#include "toolkit/tabs/TabPanelRes.h"

namespace {

using toolkittest::TControlBench;
using toolkittest::TRecordingSurface;

struct TabListFixture : testing::Test {
  TControlBench Bench;
  TFrameTabList* List = nullptr;

  void SetUp() override {
    List = new TFrameTabList(Bench.Root->AddFrame());
    List->SetName(u"list");
    List->SetOrigin(10, 10);
  }
  TPoint TabCentre(TFrameTab* T) {
    const TRect B = T->GetBounds();
    return {10 + (B.Left + B.Right) / 2, 10 + (B.Top + B.Bottom) / 2};
  }
  int32_t CaptionWidth(const String& S) {
    TFrameTab* T = List->InsertTab(List->GetCount(), S);
    const int32_t W = T->Caption->GetRequiredWidth();
    List->DeleteTab(List->GetCount() - 1);
    return W;
  }
};

TEST_F(TabListFixture, AHorizontalListIs29HighAndTabsAtLeast110Wide) {
  List->SetSize(600, 80);
  EXPECT_EQ(List->Height, 29);
  EXPECT_FALSE(List->GetTabStop());
  TFrameTab* A = List->InsertTab(0, u"One");
  TFrameTab* B = List->InsertTab(1, u"Two");
  EXPECT_EQ(A->GetBounds(), (TRect{0, 0, 110, 29}));
  EXPECT_EQ(B->GetBounds(), (TRect{110, 0, 220, 29}));
  EXPECT_EQ(List->GetRequiredWidth(), 110);
  EXPECT_EQ(List->GetRequiredHeight(0), 29);
  // The caption sits inside the margins (16, 8) and is as wide as the tab
  // less 24.
  EXPECT_EQ(A->Caption->GetOrigin(), (TPoint{16, 8}));
  EXPECT_EQ(A->Caption->Width, 110 - 24);
  // Without the least size a tab is as wide as its caption plus 24.
  List->NoMinTabSize = true;
  const int32_t W = CaptionWidth(u"Pressed");
  TFrameTab* C = List->InsertTab(2, u"Pressed");
  EXPECT_EQ(C->Width, W + 24);
  EXPECT_LT(C->Width, 110);
  EXPECT_EQ(C->GetBounds().Left, 220 - 2 * (110 - A->Width) / 2 - (110 - B->Width));
  // A long caption widens its tab past the least width.
  TFrameTab* D = List->InsertTab(3, u"A caption of forty characters and more..");
  EXPECT_EQ(D->Width, D->Caption->GetRequiredWidth() + 24);
}

TEST_F(TabListFixture, TheActiveTabOfAColumnOverlapsItsLowerNeighbour) {
  List->SetOrientation(orVertical);
  List->SetSize(200, 300);
  std::vector<TFrameTab*> T;
  for (const char16_t* S : {u"One", u"Two", u"Three"}) T.push_back(List->InsertTab(List->GetCount(), S));
  for (TFrameTab* X : T) {
    EXPECT_EQ(X->Width, 200);
    EXPECT_EQ(X->Height, 29);
  }
  Bench.Log->Watch(List, {CTRL_EVENT_AFTER_ACTIVE_CHILD, CTRL_EVENT_BEFORE_ACTIVE_CHILD});
  List->SetActiveChild(T[1]);
  EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"list:19", "list:18"}));
  EXPECT_EQ(List->GetActiveTab(), T[1]);
  EXPECT_EQ(T[1]->GetIndex(), 1);
  EXPECT_EQ(T[1]->Height, 30);
  EXPECT_EQ(T[1]->GetBounds().Top, 29);
  EXPECT_EQ(T[2]->GetBounds().Top, T[1]->GetBounds().Bottom - 1);
  EXPECT_TRUE(T[2]->Frame->GetClipped());
  EXPECT_EQ(T[2]->Frame->ClipRect, (TRect{0, 2, 200, 29}));
  EXPECT_EQ(T[1]->State, isSelected);
  EXPECT_EQ(T[0]->State, 0);
  // The shadow layer covers the active tab, above all tabs.
  ASSERT_NE(List->Shadow, nullptr);
  EXPECT_EQ(List->Shadow->GetBounds(), T[1]->GetBounds());
  EXPECT_EQ(List->Shadow->Frame, List->Frame->LastChild());
  EXPECT_EQ(List->Shadow->HitTest(5, 5), 0);
  // Moving on: the old tab shrinks back and its neighbour stops clipping.
  List->SetActiveChild(T[0]);
  EXPECT_EQ(T[1]->Height, 29);
  EXPECT_FALSE(T[2]->Frame->GetClipped());
  EXPECT_EQ(T[0]->GetBounds(), (TRect{0, 0, 200, 30}));
  EXPECT_EQ(T[1]->GetBounds().Top, 29);
  EXPECT_EQ(List->GetRequiredHeight(200), 30 + 29 + 29);
}

TEST_F(TabListFixture, ASelectedTabTurnsBoldAndKeepsItsWidth) {
  List->SetSize(600, 29);
  List->NoMinTabSize = true;
  TFrameTab* A = List->InsertTab(0, u"Sample");
  const int32_t W = A->Width;
  List->SetActiveChild(A);
  EXPECT_TRUE(A->Caption->Font.Style & (1u << fs_Bold));
  EXPECT_EQ(A->Width, W);
  List->SetActiveChild(nullptr);
  EXPECT_FALSE(A->Caption->Font.Style & (1u << fs_Bold));
  A->BoldSelected = false;
  List->SetActiveChild(A);
  EXPECT_FALSE(A->Caption->Font.Style & (1u << fs_Bold));
}

TEST_F(TabListFixture, DeletingPassesTheActivityOnAndRefusesDividers) {
  List->SetSize(600, 29);
  List->InsertTab(0, u"A");
  List->InsertDiv(1);
  List->InsertTab(2, u"B");
  TFrameTab* C = List->InsertTab(3, u"C");
  ASSERT_EQ(List->GetCount(), 4);
  EXPECT_EQ(List->GetTabs(1), nullptr);
  EXPECT_FALSE(List->DeleteTab(1)) << "a divider is no tab";
  EXPECT_FALSE(List->DeleteTab(7));
  List->SetActiveChild(C);
  EXPECT_TRUE(List->DeleteTab(3));
  ASSERT_NE(List->GetActiveTab(), nullptr);
  EXPECT_EQ(List->GetActiveTab()->GetCaption(), u"B") << "the one before the deleted last";
  EXPECT_TRUE(List->DeleteTab(2));
  EXPECT_EQ(List->GetActiveTab()->GetCaption(), u"A") << "over the divider";
  EXPECT_TRUE(List->DeleteTab(0));
  EXPECT_EQ(List->GetActiveTab(), nullptr);
  EXPECT_EQ(List->GetCount(), 1);
}

TEST_F(TabListFixture, NextAndPrevSkipDividersAndWrapWhenAsked) {
  List->SetSize(600, 29);
  for (const char16_t* S : {u"A", u"B"}) List->InsertTab(List->GetCount(), S);
  List->InsertDiv(1);
  ASSERT_TRUE(List->NextTab(false));
  EXPECT_EQ(List->GetActiveTab()->GetCaption(), u"A");
  ASSERT_TRUE(List->NextTab(false));
  EXPECT_EQ(List->GetActiveTab()->GetCaption(), u"B");
  EXPECT_FALSE(List->NextTab(false));
  ASSERT_TRUE(List->NextTab(true));
  EXPECT_EQ(List->GetActiveTab()->GetCaption(), u"A");
  EXPECT_FALSE(List->PrevTab(false));
  ASSERT_TRUE(List->PrevTab(true));
  EXPECT_EQ(List->GetActiveTab()->GetCaption(), u"B");
}

TEST_F(TabListFixture, ALockedListReAlignsOnceAtTheLastUnlock) {
  List->SetSize(600, 29);
  Bench.Log->Watch(List, {CTRL_EVENT_CHANGE});
  List->Lock();
  List->Lock();
  std::vector<TFrameTab*> T;
  for (const char16_t* S : {u"A", u"B", u"C"}) T.push_back(List->InsertTab(List->GetCount(), S));
  EXPECT_EQ(Bench.Log->Take().size(), 3u) << "each insert announces itself";
  for (TFrameTab* X : T) EXPECT_EQ(X->GetOrigin().X, 0);
  List->Unlock();
  EXPECT_EQ(T[2]->GetOrigin().X, 0);
  List->Unlock();
  EXPECT_EQ(T[1]->GetOrigin().X, 110);
  EXPECT_EQ(T[2]->GetOrigin().X, 220);
}

TEST_F(TabListFixture, DividersAndTheirLine) {
  List->SetOrientation(orVertical);
  List->SetSize(200, 300);
  List->InsertTab(0, u"A");
  TFrameTabDivider* Gap = List->InsertDiv(1);
  EXPECT_EQ(Gap->Height, 5);
  Gap->SetHeight(1);
  EXPECT_EQ(Gap->Height, 1);
  Gap->SetHeight(8);
  EXPECT_EQ(Gap->Height, 8);
  TFrameTabDivider* Line = List->InsertDiv(2);
  Line->SetCaption(u"-");
  const int32_t H = Line->Caption->GetRequiredHeight(Line->Caption->GetRequiredWidth()) + 10;
  EXPECT_EQ(Line->Height, H);
  EXPECT_EQ(Line->Caption->GetOrigin().X, 26) << "the caption moves 10 further right";
  List->SetActiveChild(Line);
  EXPECT_EQ(Line->State, 0) << "a divider is never selected";
  TRecordingSurface S;
  Bench.Paint(S);
  const TPoint O = Line->ClientToAbsolute(0, 0);
  bool Found = false;
  for (const auto& Op : S.Ops)
    if (Op.Kind == "fill" && Op.Color.Value() == CCOLOR_GROUP_LINE.Value()) {
      EXPECT_EQ(Op.Rect, (TRect{O.X + 10, O.Y + (H + 1) / 2, O.X + 190, O.Y + (H + 1) / 2 + 1}));
      Found = true;
    }
  EXPECT_TRUE(Found);
  // In a row a divider is DivHeight wide.
  List->SetOrientation(orHorizontal);
  EXPECT_EQ(Gap->Width, 8);
}

TEST_F(TabListFixture, OrientationChangesAnnounceThemselvesOnce) {
  Bench.Log->Watch(List, {TABLIST_EVENT_ORIENTATION});
  List->SetOrientation(orHorizontal);
  EXPECT_TRUE(Bench.Log->Take().empty());
  List->SetOrientation(orVertical);
  EXPECT_EQ(Bench.Log->Take(), std::vector<std::string>{"list:116"});
}

TEST_F(TabListFixture, PressesActivateAndTheLeftButtonForcesTheSelectedLook) {
  List->SetSize(600, 29);
  TFrameTab* A = List->InsertTab(0, u"A");
  TFrameTab* B = List->InsertTab(1, u"B");
  const TPoint PA = TabCentre(A), PB = TabCentre(B);
  Bench.Mouse(mMove, PB.X, PB.Y);
  EXPECT_EQ(B->State, isHot);
  Bench.Mouse(mDown, PB.X, PB.Y, MOUSE_RIGHT);
  EXPECT_EQ(List->GetActiveTab(), B);
  EXPECT_EQ(B->State, isSelected | isHot);
  Bench.Mouse(mUp, PB.X, PB.Y, MOUSE_RIGHT);
  Bench.Mouse(mMove, PA.X, PA.Y);
  EXPECT_EQ(B->State, isSelected) << "leaving clears the hot look";
  Bench.Mouse(mDown, PA.X, PA.Y, MOUSE_LEFT);
  EXPECT_EQ(List->GetActiveTab(), A);
  EXPECT_EQ(A->State, isSelected) << "no hot look while the left button is held";
  Bench.Mouse(mUp, PA.X, PA.Y, MOUSE_LEFT);
  EXPECT_EQ(A->State, isSelected | isHot);
}

TEST_F(TabListFixture, PaintsBackgroundsAndTheSelectedLayers) {
  List->SetSize(600, 29);
  TFrameTab* A = List->InsertTab(0, u"A");
  TFrameTab* B = List->InsertTab(1, u"B");
  List->SetActiveChild(B);
  ASSERT_NE(A->BkgndImage, nullptr);
  EXPECT_EQ(A->BkgndImage->Width(), 110);
  EXPECT_EQ(A->BkgndImage->Height(), 30);
  EXPECT_EQ(B->TabSelectedImage->Height(), 32);
  EXPECT_EQ(B->TabHotImage->Height(), 31);
  EXPECT_EQ(B->Color.Value(), Bench.Styles->TxtFone.Value());
  TRecordingSurface S;
  Bench.Paint(S);
  std::vector<std::string> Seen;
  for (const auto& Op : S.Ops) {
    if (Op.Object == A->BkgndImage) Seen.push_back("A");
    if (Op.Kind == "fill" && Op.Color.Value() == B->Color.Value() && Op.Rect.Left == 10 + 110) Seen.push_back("Bfill");
    if (Op.Object == B->TabSelectedImage) Seen.push_back("Bsel");
  }
  // The shadow layer draws the selected frame once more, below the tab.
  EXPECT_EQ(Seen, (std::vector<std::string>{"A", "Bfill", "Bsel", "Bsel"}));
}

TEST(TabListPictures, FourPicturesOfTheListedSizesAndDarkRecolouring) {
  struct TCase {
    std::string_view Data;
    int32_t W, H;
    bool Clear;  // a transparent middle
  } Cases[] = {{TABBKGND1_PNG, 40, 23, false}, {TABBKGND2_PNG, 40, 23, false},
               {SELECTEDTAB1_PNG, 14, 30, true}, {SELECTEDTAB2_PNG, 14, 30, false}};
  for (const TCase& C : Cases) {
    TImage* I = LoadImageFromStrRes(std::string(C.Data), u".png");
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Width(), C.W);
    EXPECT_EQ(I->Height(), C.H);
    I->Free();
  }
  TControlBench LightBench(1.0, false), DarkBench(1.0, true);
  TStylesStore* Light = LightBench.Store;
  TStylesStore* Dark = DarkBench.Store;
  const T9Patch& L = GetTabPatch(Light, BKGND_Patch);
  const T9Patch& D = GetTabPatch(Dark, BKGND_Patch);
  ASSERT_TRUE(L.Bitmap && D.Bitmap);
  EXPECT_EQ(L.Borders, (TRect{16, 1, 8, 1}));
  EXPECT_EQ(GetTabPatch(Light, TabSelected_Patch).Borders, (TRect{4, 2, 1, 4}));
  EXPECT_NE(L.Bitmap->Row32(10)[20].Value(), D.Bitmap->Row32(10)[20].Value()) << "the dark set is recoloured";
  const T9Patch& Sel = GetTabPatch(Light, TabSelected_Patch);
  EXPECT_EQ(Sel.Bitmap->Row32(10)[8].A, 0) << "the selected frame leaves its middle clear";
  TImage* I = nullptr;
  EXPECT_TRUE(UpdateTabPatchImage(Light, I, BKGND_Patch, 50, 20));
  ASSERT_NE(I, nullptr);
  EXPECT_FALSE(UpdateTabPatchImage(Light, I, BKGND_Patch, 50, 20));
  EXPECT_TRUE(UpdateTabPatchImage(Light, I, BKGND_Patch, 0, 20));
  EXPECT_EQ(I, nullptr);
}

}  // namespace
