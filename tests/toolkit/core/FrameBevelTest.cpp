// Bevels around one control, line borders and group panels.
#include "toolkit/core/FrameBevel.h"

#include <gtest/gtest.h>

#include <vector>

#include "ControlTestHost.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DefFrameBevel.h"
#include "toolkit/core/FrameBorder.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameGroupPanel.h"

namespace {

using toolkittest::TDrawOp;

// Host is declared before Root because Root is initialised from it.
struct FrameBevelFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  TFrameControl* Root = Host.Root;

  TFrameControl* MakeBevelBox(TFrameControl* Parent, const TRect& R) {
    auto* C = new TGroupControl(Parent->AddFrame());
    C->SetBoundsRect(R);
    return C;
  }
  // Paints the whole window and keeps the fills that lie completely inside Area, in the order they
  // were drawn, so tests can address them by index. Fills that reach beyond Area, such as a larger
  // background, are left out.
  std::vector<TDrawOp> FillsIn(const TRect& Area) {
    std::vector<TDrawOp> Out;
    for (const TDrawOp& Op : Host.PaintAll())
      if (Op.Kind == "fill" && Op.Rect.Left >= Area.Left && Op.Rect.Right <= Area.Right &&
          Op.Rect.Top >= Area.Top && Op.Rect.Bottom <= Area.Bottom)
        Out.push_back(Op);
    return Out;
  }
};

TEST_F(FrameBevelFixture, ABevelAndItsControlKeepOneSizeAndMovingTheControlMovesTheBevel) {
  TFrameControl* Holder = MakeBevelBox(Root, {20, 20, 300, 200});
  // SetBevel returns the frame in which the control has to be created. Making Edit there is what
  // ties it to the bevel, and GetBevel then finds the bevel from the control.
  TDrawFrame* F = SetBevel(Holder->AddFrame(), ALLBEVELSIDES);
  auto* Edit = new TGroupControl(F);
  TFrameBevel* B = GetBevel(Edit);
  ASSERT_NE(B, nullptr);
  EXPECT_NE(dynamic_cast<TDefFrameBevel*>(B), nullptr);
  EXPECT_EQ(B->GetSides(), ALLBEVELSIDES);
  Edit->SetSize(120, 24);
  EXPECT_EQ(B->Width, 120);
  EXPECT_EQ(B->Height, 24);
  Edit->SetSize(140, 24);
  EXPECT_EQ(B->Width, 140);
  // Size changes pass in both directions: here the bevel is resized and the control inside
  // follows, still at its origin (0, 0).
  B->SetSize(100, 30);
  EXPECT_EQ(Edit->GetBounds(), (TRect{0, 0, 100, 30}));
  Edit->SetOrigin(10, 5);
  // A move of the control is handed over to the bevel, and the control itself goes back to (0, 0),
  // so it stays inside its bevel.
  EXPECT_EQ(B->GetOrigin(), (TPoint{10, 5}));
  EXPECT_EQ(Edit->GetOrigin(), (TPoint{0, 0}));
  // The helpers act on the bevel; a control without one is set itself.
  SetBevelBounds(Edit, {1, 2, 51, 22});
  EXPECT_EQ(B->GetBounds(), (TRect{1, 2, 51, 22}));
  // The rectangle {1, 2, 51, 22} places the bevel in its parent; the control gets just the size of
  // it, 50 x 20.
  EXPECT_EQ(Edit->GetBounds(), (TRect{0, 0, 50, 20}));
  SetBevelOrigin(Edit, 7, 8);
  SetBevelSize(Edit, 60, 20);
  EXPECT_EQ(B->GetBounds(), (TRect{7, 8, 67, 28}));
  SetBevelSize(Holder, 10, 10);
  EXPECT_EQ(GetBevel(Holder), nullptr);
  EXPECT_EQ(Holder->Width, 10);
  // The bevel lets the mouse through to what lies under it.
  EXPECT_EQ(B->HitTest(1, 1), 0);
  // The control growing to a size the bevel already has leaves nothing
  // pending: a later move of the control is still followed.
  B->AutoSize = false;
  B->SetSize(80, 20);
  B->AutoSize = true;
  Edit->SetSize(80, 20);
  EXPECT_FALSE(B->Busy);
  Edit->SetOrigin(3, 3);
  EXPECT_EQ(B->GetOrigin(), (TPoint{3, 3}));
  EXPECT_EQ(Edit->GetOrigin(), (TPoint{0, 0}));
  // A destroyed child is forgotten; later children are not adopted.
  Edit->Free();
  EXPECT_EQ(B->Child, nullptr);
}

TEST_F(FrameBevelFixture, ALoweredBorderDrawsShadowOnTheLeftAndTopAndLightOnTheRightAndBottom) {
  TFrameControl* P = MakeBevelBox(Root, {100, 100, 150, 120});
  auto* Border = new TFrameBorder(P->AddFrame());
  EXPECT_EQ(Border->Width, 50);
  EXPECT_EQ(Border->Color, Host.Styles->DefColor);
  Border->SetBorderStyle(TBorderStyle::bs_Lowered);
  Border->SetBorderSides(ALLBEVELSIDES);
  const auto Fills = FillsIn({100, 100, 150, 120});
  // One fill for each side, in the order left, top, right, bottom. Each strip runs the full length
  // of its edge, so neighbours overlap in the corners and the later fill wins there.
  ASSERT_EQ(Fills.size(), 4u);
  EXPECT_EQ(Fills[0].Rect, (TRect{100, 100, 101, 120}));
  EXPECT_EQ(Fills[1].Rect, (TRect{100, 100, 150, 101}));
  EXPECT_EQ(Fills[2].Rect, (TRect{149, 100, 150, 120}));
  EXPECT_EQ(Fills[3].Rect, (TRect{100, 119, 150, 120}));
  EXPECT_EQ(Fills[0].Color, Host.Styles->Shadow3D);
  EXPECT_EQ(Fills[1].Color, Host.Styles->Shadow3D);
  EXPECT_EQ(Fills[2].Color, Host.Styles->Light3D);
  EXPECT_EQ(Fills[3].Color, Host.Styles->Light3D);
  // Raised swaps the tones; a frame uses the colour; none draws nothing.
  Border->SetBorderStyle(TBorderStyle::bs_Raised);
  Border->SetBorderWidth(2);
  auto Raised = FillsIn({100, 100, 150, 120});
  ASSERT_EQ(Raised.size(), 4u);
  EXPECT_EQ(Raised[0].Color, Host.Styles->Light3D);
  // With a width of 2 the bottom strip starts at 120 - 2 = 118.
  EXPECT_EQ(Raised[3].Rect, (TRect{100, 118, 150, 120}));
  Border->SetBorderStyle(TBorderStyle::bs_Frame);
  Border->SetBorderSides(BevelSideBit(bsdRight));
  auto Framed = FillsIn({100, 100, 150, 120});
  // A single side is chosen, so a single fill is left.
  ASSERT_EQ(Framed.size(), 1u);
  EXPECT_EQ(Framed[0].Color, Border->Color);
  Border->SetBorderStyle(TBorderStyle::bs_None);
  EXPECT_TRUE(FillsIn({100, 100, 150, 120}).empty());
  EXPECT_EQ(Border->HitTest(1, 1), 0);
  // It follows the parent's size only with AutoSize.
  P->SetSize(70, 20);
  EXPECT_EQ(Border->Width, 50);
  // Switching AutoSize on adopts the parent's current width of 70 at once, without waiting for the
  // next resize.
  Border->SetAutoSize(true);
  EXPECT_EQ(Border->Width, 70);
  P->SetSize(80, 30);
  EXPECT_EQ(Border->Height, 30);
}

TEST_F(FrameBevelFixture, AGroupPanelInsetsItsCaptionByTheScaledOffsetTruncated) {
  struct TCase {
    double Scale;
    int32_t Inset;
  };
  // The unscaled offset is 13. At 1.5 the product is 19.5, which must give 19; rounding to the
  // nearest would give 20.
  for (const TCase K : {TCase{1.0, 13}, TCase{2.0, 26}, TCase{1.5, 19}}) {
    auto* Styles = new TControlStyles(Host.Store, K.Scale, K.Scale);
    // The panel takes its scale from the styles of the root, so these have to be swapped before it
    // is made. Afterwards the panel goes first, then the root gets its old styles back, and only
    // then are the temporary ones freed, so that no control is left pointing at them.
    Host.Root->Styles = Styles;
    TFrameGroupPanel* G = AllocFrameGroupPanel(Root->AddFrame());
    G->SetBoundsRect({0, 0, 300, 80});
    G->SetCaption(u"Options");
    EXPECT_EQ(G->Caption->GetOrigin().X, K.Inset) << K.Scale;
    // The caption is inset on both sides: 300 - 2 * 19 = 262 at a scale of 1.5.
    EXPECT_EQ(G->Caption->Width, 300 - 2 * K.Inset) << K.Scale;
    EXPECT_EQ(G->GetCaption(), u"Options");
    G->Free();
    Host.Root->Styles = Host.Styles;
    Styles->Free();
  }
}

TEST_F(FrameBevelFixture, TheSeparatorRunsBetweenTheInsetsAndStartsAfterTheCaptionText) {
  TFrameGroupPanel* G = AllocFrameGroupPanel(Root->AddFrame());
  G->SetBoundsRect({0, 0, 200, 60});
  G->SetColor({10, 20, 30, 255});
  // The line lies just below the middle of the caption's height; the division drops the half of an
  // odd height.
  const int32_t Y = G->GetCaptionHeight() / 2 + 1;
  auto Fills = FillsIn({0, 0, 200, 60});
  ASSERT_EQ(Fills.size(), 2u);
  EXPECT_EQ(Fills[0].Rect, (TRect{0, 0, 200, 60}));
  // Without a caption text the line is one pixel high and runs from 13 to 200 - 13 = 187.
  EXPECT_EQ(Fills[1].Rect, (TRect{13, Y, 187, Y + 1}));
  EXPECT_EQ(Fills[1].Color, (TFColorA{229, 223, 213, 255}));
  G->SetCaption(u"Sound");
  const int32_t TextEnd = 13 + G->Caption->GetRequiredWidth();
  Fills = FillsIn({0, 0, 200, 60});
  ASSERT_EQ(Fills.size(), 2u);
  // With a text the line starts one more inset of 13 after the end of the text, while its right
  // end stays where it was.
  EXPECT_EQ(Fills[1].Rect.Left, TextEnd + 13);
  EXPECT_EQ(Fills[1].Rect.Right, 187);
  // Transparent to the mouse unless made opaque.
  EXPECT_EQ(G->HitTest(5, 5), 0);
  EXPECT_TRUE(G->GetTransClick());
  G->MouseOpaque = true;
  EXPECT_EQ(G->HitTest(5, 5), 1);
  G->SetOffset(20);
  EXPECT_EQ(G->Caption->GetOrigin().X, 20);
}

}  // namespace
