// Panels: background colour and brush, the aligned caption, the control
// font while disabled, clipping and the mouse modes.
#include "toolkit/core/FramePanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixedTextElement.h"
#include "RecordingSurface.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/StylesStore.h"

namespace {

using toolkittest::TFixedTextDevice;
using toolkittest::TRecordingSurface;

// The tests change a panel through its setters, run the device's update pass, and then compare
// what was painted, invalidated or hovered with exact values. The fixture builds a fresh device,
// root frame, root control and styles for each test, and the panels hang below that root. The root
// control hands out whatever styles object it was given, so a test can alter the styles directly
// and see the effect on the controls beneath it. Layout results such as the caption position are
// read straight from the panel after a setter, without a pass in between.
class TPanelTestRoot : public TGroupControl {
public:
  using TGroupControl::TGroupControl;
  TControlStyles* Styles = nullptr;
  TControlStyles* GetControlStyles() override { return Styles; }
};

class TPanelClickCounter : public TEventHandler {
public:
  int32_t Clicks = 0;
  // The counter hears other events of the panel too, so it counts by the event's ID.
  void EventProc(TRefObject*, int32_t ID, TRefObject*) override {
    if (ID == CTRL_EVENT_CLICK) ++Clicks;
  }
};

struct FramePanelFixture : testing::Test {
  TFixedTextDevice* Device = nullptr;
  TDrawFrame* RootFrame = nullptr;
  TPanelTestRoot* Root = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;

  // The store comes before the styles built from it. The root's size matches the 400 x 300 area
  // that the helpers update and paint.
  void SetUp() override {
    Device = new TFixedTextDevice;
    RootFrame = Device->AllocRootFrame();
    Root = new TPanelTestRoot(RootFrame);
    Root->SetSize(400, 300);
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.0, 1.0);
    Root->Styles = Styles;
  }
  // The controls go before the styles and the device they work with. The root only borrows the
  // styles, so they are released here.
  void TearDown() override {
    Root->Free();
    RootFrame->Free();
    Styles->Free();
    Store->Free();
    Device->Free();
  }
  // R holds edges, not a size: {10, 10, 60, 40} gives a panel 50 wide and 30 high at (10, 10).
  TFramePanel* MakePanel(const TRect& R) {
    TFramePanel* P = AllocFramePanel(Root->AddFrame(), u"panel");
    P->SetBoundsRect(R);
    return P;
  }
  // The update pass comes first, so the paint pass works on the current state of the frames. The
  // surface is local, and its operations are returned by value.
  std::vector<toolkittest::TDrawOp> PaintAll() {
    Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300});
    TRecordingSurface S;
    Device->Paint(&S, RootFrame, {0, 0}, {0, 0, 400, 300});
    return S.Ops;
  }
  // The invalidations an update pass makes after a change.
  TRect Repainted() {
    // Taking the invalidated area also empties it, so a second call reports only what changed
    // after the first. Tests call it once and drop the result to get a clean start.
    Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300});
    return Device->TakeInvalidated();
  }
  // Sends a move with no button held and reads who is hovered afterwards. The result is null when
  // nothing is hovered or the handler is not a control.
  TFrameControl* HitAt(int32_t X, int32_t Y) {
    Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300});
    Device->PerformMouse(RootFrame, {X, Y}, {X, Y}, {}, mMove, 0, true);
    return Device->Hover ? dynamic_cast<TFrameControl*>(Device->Hover->Handler) : nullptr;
  }
  // The caller gets the image with one reference and has to release it or hand it over.
  static TImage* MakeBrushImage() {
    auto* B = new TDirectBitmap(2, 2, PF_BGRA8);
    B->FillRect({0, 0, 2, 2}, CLA_RED);
    return AllocImageWrapper(B, true, u"brush");
  }
};

TEST_F(FramePanelFixture, ABrushHidesTheColourUntilItIsReleased) {
  TFramePanel* P = MakePanel({10, 10, 60, 40});
  EXPECT_TRUE(PaintAll().empty()) << "alpha 0: no background";
  P->SetColor(CLA_BLUE);
  auto Ops = PaintAll();
  // A wrong count has to stop the test here, since the next lines index the list.
  ASSERT_EQ(Ops.size(), 1u);
  EXPECT_EQ(Ops[0].Kind, "fill");
  EXPECT_EQ(Ops[0].Rect, Rect(10, 10, 60, 40));
  EXPECT_EQ(Ops[0].Color, CLA_BLUE);

  TImage* Brush = MakeBrushImage();
  P->SetBrush(Brush, false);  // the panel adds its own reference
  EXPECT_EQ(Brush->RefCount(), 2);
  P->SetColor(CLA_GREEN);  // ignored while the brush is set
  Ops = PaintAll();
  ASSERT_EQ(Ops.size(), 1u);
  EXPECT_EQ(Ops[0].Kind, "brush");
  EXPECT_EQ(Ops[0].Object, Brush);
  // Dropping the brush gives back only the panel's reference, 2 to 1, so the image is still alive
  // and can be set again below.
  P->SetBrush(nullptr, false);
  EXPECT_EQ(Brush->RefCount(), 1);
  Ops = PaintAll();
  ASSERT_EQ(Ops.size(), 1u);
  // Green was discarded rather than kept for later, so blue returns.
  EXPECT_EQ(Ops[0].Color, CLA_BLUE) << "the colour set before the brush";
  P->SetBrush(Brush, true);  // takes over the caller's reference
  // The count stays 1, but the reference is now the panel's, and the test must not release the
  // brush itself.
  EXPECT_EQ(Brush->RefCount(), 1);
}

TEST_F(FramePanelFixture, SettersRepaintOnlyOnChange) {
  TFramePanel* P = MakePanel({10, 10, 60, 40});
  P->SetColor(CLA_BLUE);
  P->SetCaption(u"abc");
  // Clears the invalidations of the setup, so that the next check sees only the repeated setters.
  Repainted();
  P->SetColor(CLA_BLUE);
  P->SetCaption(u"abc");
  // Centred is the alignment a new panel starts with, so this is also no change.
  P->SetCaptionHAlign(ha_Center);
  EXPECT_TRUE(IsRectEmpty(Repainted()));
  P->SetColor(CLA_GREEN);
  EXPECT_EQ(Repainted(), Rect(10, 10, 60, 40));
}

// WantX is the caption's left edge in a panel 100 wide. For 28 pixels of text, centred gives (100
// - 28) / 2 = 36 and right gives 100 - 28 = 72. For 140 pixels they would give -20 and -40, and
// both are held at 0 so that the start of the text stays visible.
struct PanelAlignCase {
  THAlign Align;
  const char16_t* Text;
  int32_t WantX;
};

class PanelCaptionAlignTest : public FramePanelFixture, public testing::WithParamInterface<PanelAlignCase> {};

TEST_P(PanelCaptionAlignTest, TheCaptionIsPlacedByItsAlignmentNeverLeftOfZero) {
  TFramePanel* P = MakePanel({0, 0, 100, 30});
  P->SetCaptionHAlign(GetParam().Align);
  P->SetCaption(GetParam().Text);
  ASSERT_NE(P->Text, nullptr);
  const TFontSize FS = P->Text->GetFontSize();
  EXPECT_EQ(P->TextPos.X, GetParam().WantX);
  // The caption is centred vertically whatever its horizontal alignment.
  EXPECT_EQ(P->TextPos.Y, (30 - FS.Height) / 2);
  EXPECT_EQ(P->Baseline, FS.Ascent + (30 - FS.Height) / 2);
  EXPECT_EQ(P->GetRequiredWidth(), P->Text->GetTextWidth());
  EXPECT_EQ(P->GetRequiredHeight(0), FS.Height);
  const auto Ops = PaintAll();
  ASSERT_EQ(Ops.size(), 1u);
  EXPECT_EQ(Ops[0].Kind, "text");
  // The panel sits at the root's origin, so the painted position equals TextPos.
  EXPECT_EQ(Ops[0].Rect.Left, GetParam().WantX);
}

// "abcd" is 28 pixels wide; 20 letters are 140.
INSTANTIATE_TEST_SUITE_P(Aligns, PanelCaptionAlignTest,
                         testing::Values(PanelAlignCase{ha_Center, u"abcd", 36}, PanelAlignCase{ha_Left, u"abcd", 0},
                                         PanelAlignCase{ha_Right, u"abcd", 72},
                                         PanelAlignCase{ha_Center, u"abcdefghijklmnopqrst", 0},
                                         PanelAlignCase{ha_Right, u"abcdefghijklmnopqrst", 0}));

TEST_F(FramePanelFixture, ACaptionFollowsResizesAndTheAlignment) {
  TFramePanel* P = MakePanel({0, 0, 100, 30});
  P->SetCaption(u"abcd");
  EXPECT_EQ(P->TextPos.X, 36);
  P->SetSize(200, 40);
  // (200 - 28) / 2 = 86; the resize alone moves the text, with no new caption.
  EXPECT_EQ(P->TextPos.X, 86);
  P->SetCaptionHAlign(ha_Right);
  // 200 - 28 = 172.
  EXPECT_EQ(P->TextPos.X, 172);
  P->SetCaption(u"");
  // An empty caption leaves no text object at all, so code that uses Text has to allow for null.
  EXPECT_EQ(P->Text, nullptr);
  EXPECT_TRUE(PaintAll().empty());
}

TEST_F(FramePanelFixture, TheControlFontGreysWhileDisabledAndTakesThePanelColourAsBackground) {
  TFramePanel* P = MakePanel({0, 0, 100, 30});
  // The child has no font of its own, so its control font shows what the panel passes down.
  TFrameControl* Child = new TFrameControl(P->AddFrame());
  TFontParams Base = Styles->DefFont;
  Base.Colors.BkTransparent = true;
  Base.Colors.BkColor = CL_WHITE;
  // Setting a font marks it as the panel's own, which is why the flag is cleared on the next line.
  P->SetFont(Base);
  P->OwnFont = false;  // follow the parent again, with the test's base in the styles
  Styles->DefFont = Base;
  EXPECT_EQ(Child->GetControlFont().Colors.BkColor, CL_WHITE) << "transparent panel: the font's own background";
  P->SetColor(FColorA(0, 0, 200, 128));
  // The font takes the panel's colour without its alpha, even though the panel is only half
  // opaque.
  EXPECT_EQ(Child->GetControlFont().Colors.BkColor, FColor(0, 0, 200));
  // The caption's backdrop is the font background mixed toward the panel
  // colour by the panel's alpha.
  P->SetCaption(u"x");
  ASSERT_NE(P->Text, nullptr);
  // Both colours are the same because the control font's background has already become the panel's
  // colour.
  EXPECT_EQ(P->Text->Font.Colors.BkColor, MixFColorsEx(FColor(0, 0, 200), FColor(0, 0, 200), 128));
  P->SetEnabled(false);
  // Only the panel was disabled, not the child; the grey reaches the child through the font it
  // inherits.
  EXPECT_EQ(Child->GetControlFont().Colors.Color, Styles->Shadow3D.Color());
  EXPECT_EQ(P->Text->Font.Colors.Color, Styles->Shadow3D.Color()) << "the caption is recoloured";
  P->SetEnabled(true);
  EXPECT_EQ(P->Text->Font.Colors.Color, Base.Colors.Color);
  // An own font is used as it is, disabled or not.
  TFontParams Own = Base;
  Own.Colors.Color = FColor(1, 2, 3);
  // This makes the font the panel's own again, so the styles' grey no longer applies.
  P->SetFont(Own);
  P->SetEnabled(false);
  EXPECT_EQ(P->GetControlFont().Colors.Color, FColor(1, 2, 3));
}

TEST_F(FramePanelFixture, ClippingFollowsTheClientRectangle) {
  TFramePanel* P = MakePanel({10, 10, 60, 40});
  P->SetClip(true);
  EXPECT_TRUE(P->Frame->GetClipped());
  // The clip is in the panel's own coordinates and starts at 0, 0: 60 - 10 = 50 wide and 40 - 10 =
  // 30 high.
  EXPECT_EQ(P->Frame->ClipRect, Rect(0, 0, 50, 30));
  P->SetSize(80, 20);
  // A resize while clipping is on must carry the clip along, or the old size would keep cutting
  // the content.
  EXPECT_EQ(P->Frame->ClipRect, Rect(0, 0, 80, 20));
  P->SetClip(false);
  EXPECT_FALSE(P->Frame->GetClipped());
}

TEST_F(FramePanelFixture, MouseModesDecideHitsAndClicks) {
  TFramePanel* P = MakePanel({10, 10, 60, 40});
  auto* Counter = new TPanelClickCounter;
  P->GetEvents()->Add(CTRL_EVENT_CLICK, Counter);
  EXPECT_EQ(HitAt(20, 20), P);
  P->SetMouseMode(cmm_Transparent);
  EXPECT_TRUE(P->GetTransClick());
  EXPECT_EQ(HitAt(20, 20), Root) << "clicks fall through";
  // HitTest takes a point relative to the panel, and 0 means no hit.
  EXPECT_EQ(P->HitTest(5, 5), 0);

  P->SetMouseMode(cmm_Click);
  EXPECT_FALSE(P->GetTransClick());
  // Only the move matters here: it brings the hover back from the root to the panel.
  HitAt(20, 20);
  const TShiftState Left{ssLeft};
  Device->PerformMouse(RootFrame, {20, 20}, {20, 20}, Left, mDown, 1, true);
  Device->PerformMouse(RootFrame, {25, 22}, {25, 22}, Left, mMove, 0, true);
  // The release is 5 pixels right of the press and 2 below it, still inside the panel, so it
  // completes the click. Its shift state is empty because the button is no longer held.
  Device->PerformMouse(RootFrame, {25, 22}, {25, 22}, {}, mUp, 1, true);
  EXPECT_EQ(Counter->Clicks, 1) << "one click per press";
  Device->PerformMouse(RootFrame, {20, 20}, {20, 20}, {ssRight}, mDown, 4, true);
  Device->PerformMouse(RootFrame, {20, 20}, {20, 20}, {}, mUp, 4, true);
  EXPECT_EQ(Counter->Clicks, 1) << "the right button does not click";
  Device->PerformMouse(RootFrame, {20, 20}, {20, 20}, Left, mDown, 1, true);
  Device->PerformMouse(RootFrame, {20, 20}, {20, 20}, {}, mUp, 1, true);
  EXPECT_EQ(Counter->Clicks, 2);
  P->Free();
  Counter->Free();
}

}  // namespace
