// The colour dialog's panel on a window-less bench: its size rules, the
// recent colours it shows, and one colour kept by all parts when a preset,
// a recent colour, the old sample or a tab switch brings a new one.
#include <gtest/gtest.h>

#include "ControlTestBench.h"
#include "base/List.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/colors/ColorCache.h"
#include "toolkit/colors/ColorSamplePanel.h"
#include "toolkit/colors/FrameColorDlgPanel.h"
#include "toolkit/colors/FrameColorLineEx.h"
#include "toolkit/colors/FrameColorList.h"
#include "toolkit/colors/FrameColorPage.h"
#include "toolkit/colors/FrameColorPalette.h"
#include "toolkit/colors/FrameColorPanel.h"
#include "toolkit/colors/FrameColorSamplePanel.h"
#include "toolkit/colors/PaletteColors.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/tabs/FrameTabControl.h"

namespace {

using toolkittest::TControlBench;

// The pages read their colour back from caret positions: within a pixel
// step of the box and the strip (a hue step of the strip moves a byte by up
// to 8).
void ExpectPageColor(TFrameColorPage* Page, const TFColorA& Want) {
  const TFColorA C = Page->GetRGB();
  EXPECT_NEAR(C.R, Want.R, 8);
  EXPECT_NEAR(C.G, Want.G, 8);
  EXPECT_NEAR(C.B, Want.B, 8);
}

void ExpectNearColor(const TFColorA& C, const TFColorA& Want) {
  EXPECT_NEAR(C.R, Want.R, 8);
  EXPECT_NEAR(C.G, Want.G, 8);
  EXPECT_NEAR(C.B, Want.B, 8);
  EXPECT_EQ(C.A, Want.A);
}

struct DlgPanelFixture : testing::Test {
  TControlBench Bench;
  TFrameColorDlgPanel* Panel = nullptr;
  int32_t Changes = 0;
  void Changed(TRefObject*) { ++Changes; }
  void SetUp() override {
    ColorCache()->AddColor(CLA_GREEN, 16);
    ColorCache()->AddColor({10, 20, 30, 128}, 16);
    ColorCache()->AddColor(CLA_RED, 16);
    Panel = new TFrameColorDlgPanel(Bench.Root->AddFrame());
    const TSize S = Panel->DoRealign();
    Panel->SetSize(S.cx, S.cy);
    Panel->SetColor(CLA_BLUE);
    Panel->SetShowAlpha(false);
    Panel->OnChange = MakeMethod<&DlgPanelFixture::Changed>(this);
  }
  void TearDown() override {
    Panel->Free();
    SetColorCache(nullptr);
  }
};

TEST_F(DlgPanelFixture, PagesTextsAndSizeRules) {
  ASSERT_NE(Panel->TabControl, nullptr);
  ASSERT_EQ(Panel->TabControl->GetPagesCount(), 3);
  const char16_t* Ids[] = {u"colorid_rgb", u"colorid_hsl", u"colorid_preset"};
  const char16_t* Captions[] = {u"RGB", u"HSL", u"Presets"};
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Panel->TabControl->GetPage(I)->GetName(), Ids[I]);
    EXPECT_EQ(Panel->TabControl->GetPage(I)->GetCaption()->Text, Captions[I]);
  }
  EXPECT_EQ(Panel->TabControl->GetSelected(), Panel->TabControl->GetPage(0));
  EXPECT_EQ(Panel->PageRGB->GetName(), u"style1");
  EXPECT_EQ(Panel->PageHSL->GetName(), u"style2");
  EXPECT_EQ(Panel->PagePresets->GetName(), u"style3");
  EXPECT_EQ(Panel->SamplePanel->GetName(), u"colorsample");
  EXPECT_EQ(Panel->SamplePanel->NewCaption->Text, u"New color:");
  EXPECT_EQ(Panel->SamplePanel->OldCaption->Text, u"Old color:");
  EXPECT_EQ(Panel->DoGetLocalValue(u"caption", u"Color Dialog"), u"Color Dialog");
  // sRGB display: no colour management check box.
  EXPECT_EQ(Panel->CMCheckBox, nullptr);
  EXPECT_EQ(Panel->GetRequiredWidth(), 256 + 25 + 8 * 10 + 208);
  EXPECT_EQ(Panel->GetRequiredHeight(0), 6 * 10 + 256 + 2 * 25);
  int32_t W = 100, H = 5;
  Panel->DoAdjustSize(W, H);
  EXPECT_EQ(W, 569);
  EXPECT_EQ(H, 366);
  // The presets: CCOLORLIST row by row.
  EXPECT_EQ(Panel->PagePresets->GetColors(5, 1), IntToFColor(CCOLORLIST[13]));
  EXPECT_EQ(Panel->PagePresets->GetColors(5, 1), (TFColor{0xC0, 0x80, 0x00}));  // #0080C0
}

// Opening the dialog paints the shown page only: the hidden page's box and
// strip build no pictures until their page is painted.
TEST_F(DlgPanelFixture, FirstPaintBuildsPicturesOfTheShownPageOnly) {
  toolkittest::TRecordingSurface Surface;
  Bench.Paint(Surface);
  EXPECT_NE(Panel->PageRGB->Palette->PaletteImage, nullptr);
  EXPECT_NE(Panel->PageRGB->Line->LineImage, nullptr);
  EXPECT_EQ(Panel->PageHSL->Palette->PaletteImage, nullptr);
  EXPECT_EQ(Panel->PageHSL->Line->LineImage, nullptr);
  // Asked for, the hidden page's picture is there and at its size.
  TImage* Hidden = Panel->PageHSL->Palette->GetPaletteImage();
  ASSERT_NE(Hidden, nullptr);
  EXPECT_EQ(Hidden->Width(), Panel->PageHSL->Palette->Width);
}

TEST_F(DlgPanelFixture, RecentColoursShowOnlyOpaqueOnesWithoutAlpha) {
  ASSERT_EQ(Panel->ColorList->MaxCount, 16);
  ASSERT_EQ(Panel->ColorList->Items->GetCount(), 2);
  EXPECT_EQ(static_cast<TFrameColorPanel*>(Panel->ColorList->Items->GetItems(0))->GetColor(), CLA_RED);
  EXPECT_EQ(static_cast<TFrameColorPanel*>(Panel->ColorList->Items->GetItems(1))->GetColor(), CLA_GREEN);
}

TEST_F(DlgPanelFixture, EveryPartShowsTheNewColour) {
  EXPECT_EQ(Panel->Color, CLA_BLUE);
  EXPECT_EQ(Panel->SamplePanel->GetBaseColor(), CLA_BLUE);
  ExpectPageColor(Panel->PageRGB, CLA_BLUE);
  ExpectPageColor(Panel->PageHSL, CLA_BLUE);
  // A preset: the panel, the new sample; the pages when the tab changes.
  Panel->PagePresets->SetItemIndex(13);
  Panel->PagePresets->DoChange(nullptr);
  const TFColorA Preset{0xC0, 0x80, 0x00, 255};
  EXPECT_EQ(Panel->Color, Preset);
  EXPECT_EQ(Panel->SamplePanel->NewSample->GetColor(), Preset);
  EXPECT_EQ(Changes, 1);
  // A recent colour, alpha included.
  Panel->ColorList->SelIndex = 1;
  Panel->ColorList->DoChange(nullptr);
  EXPECT_EQ(Panel->Color, CLA_GREEN);
  ExpectPageColor(Panel->PageRGB, CLA_GREEN);
  ExpectPageColor(Panel->PageHSL, CLA_GREEN);
  // The old sample brings the start colour back everywhere.
  Panel->SamplePanel->OldSample->PerformEvent(13, nullptr);
  EXPECT_EQ(Panel->Color, CLA_BLUE);
  ExpectPageColor(Panel->PageHSL, CLA_BLUE);
  EXPECT_EQ(Changes, 3);
  // Leaving the RGB page hands its colour to the other page.
  Panel->PageRGB->SetRGB({0, 0, 255});  // red, quietly
  EXPECT_EQ(Panel->Color, CLA_BLUE);
  Panel->TabControl->SetSelected(Panel->TabControl->GetPage(1));
  ExpectNearColor(Panel->Color, CLA_RED);
  ExpectPageColor(Panel->PageHSL, CLA_RED);
  EXPECT_EQ(Panel->SamplePanel->NewSample->GetColor(), Panel->Color);
}

}  // namespace
