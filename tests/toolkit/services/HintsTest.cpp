// Hints without a window: the word wrap of hint texts against a fixed
// advance, attaching, replacing and removing a control's hint, and the
// question-mark icon's pictures by look, scale and theme.
#include "toolkit/services/FrameControlHint.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ControlTestHost.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/services/PopupHintHelper.h"

namespace {

// One wrapping case: UTF-8 text, the width limit in pixels and the lines expected from it.
struct HintWrapCase {
  const char* Text;
  int32_t MaxWidth;
  std::vector<std::string> Lines;
};

class HintWordWrap : public testing::TestWithParam<HintWrapCase> {};

// The wrapping gets its text measure as a function, so the widths here don't depend on a font or a
// window.
TEST_P(HintWordWrap, LinesOfAFixedAdvance) {
  // Ten pixels a character.
  auto Measure = [](const String& S) { return int32_t(S.size()) * 10; };
  std::vector<std::string> Got;
  for (const String& L : WrapHintText(UTF8ToWideString(GetParam().Text), GetParam().MaxWidth, Measure))
    Got.push_back(WideStringToUTF8(L));
  EXPECT_EQ(Got, GetParam().Lines);
}

// A line must stay below the limit: "aaa bbb" measures 70 and fits in 80, while "aaaa bbb"
// measures exactly 80 and is broken. Blanks at a break are dropped, and a newline counts as a
// blank. Blanks inside a line are kept, as are leading and trailing ones when the whole text fits.
// An empty text gives no line at all, not one empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, HintWordWrap,
    testing::Values(HintWrapCase{"aaa bbb ccc", 80, {"aaa bbb", "ccc"}},
                    // A line as wide as the limit breaks before its last word.
                    HintWrapCase{"aaaa bbb", 80, {"aaaa", "bbb"}},
                    // A word wider than the limit stands alone.
                    HintWrapCase{"aa bbbbbbbbbbbb cc", 50, {"aa", "bbbbbbbbbbbb", "cc"}},
                    HintWrapCase{"bbbbbbbbbbbb  ", 50, {"bbbbbbbbbbbb"}},
                    HintWrapCase{"   ", 50, {"   "}}, HintWrapCase{"  aa bb", 100, {"  aa bb"}},
                    HintWrapCase{"aa bb  ", 100, {"aa bb  "}}, HintWrapCase{"aa   bb cc", 80, {"aa   bb", "cc"}},
                    HintWrapCase{"aa\tbb\ncc", 60, {"aa\tbb", "cc"}}, HintWrapCase{"", 50, {}}));

// Converts the hint's lines to UTF-8 so that they can be compared with plain literals.
std::vector<std::string> HintLinesOf(TFrameControlHint* H) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < H->Lines->GetCount(); ++I) R.push_back(WideStringToUTF8(H->Lines->GetString(I)));
  return R;
}

// Gives each test a panel from (10, 10) to (110, 60) under the host's root, so the mouse position
// (20, 20) is inside it and (300, 250) outside. The panel belongs to the host; a test that frees
// it early clears the pointer.
struct HintHostFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  TFramePanel* Panel = nullptr;
  void SetUp() override {
    Panel = AllocFramePanel(Host.Root->AddFrame(), u"panel");
    Panel->SetBoundsRect(Rect(10, 10, 110, 60));
  }
};

TEST_F(HintHostFixture, SetFrameControlHintAttachesReplacesAndRemoves) {
  EXPECT_EQ(FindFrameControlHint(Panel), nullptr);
  EXPECT_EQ(FindFrameControlHint(nullptr), nullptr);
  EXPECT_EQ(GetFrameControlHint(nullptr), nullptr);
  // Seven pixels a character on the host.
  TFrameControlHint* H = SetFrameControlHint(Panel, u"aaa bbb ccc", 60);
  ASSERT_NE(H, nullptr);
  // At seven pixels a character "aaa bbb" takes 49 of the 60 allowed, while the whole text would
  // take 77.
  EXPECT_EQ(HintLinesOf(H), (std::vector<std::string>{"aaa bbb", "ccc"}));
  EXPECT_EQ(H->DelayTime, 1000u);
  EXPECT_EQ(H->State, 0);
  // The largest int32_t serves as "no limit". The existing hint is reused and its lines are built
  // anew.
  EXPECT_EQ(SetFrameControlHint(Panel, u"aaa bbb ccc", 2147483647), H) << "the same hint";
  EXPECT_EQ(HintLinesOf(H), (std::vector<std::string>{"aaa bbb ccc"})) << "no limit: one line";
  EXPECT_EQ(FindFrameControlHint(Panel), H);
  // A new attached hint replaces the old one.
  auto* Other = new TFrameControlHint(Panel, true);
  EXPECT_EQ(FindFrameControlHint(Panel), Other);
  // An empty text is the way to remove a hint: the call returns null and the control has none
  // afterwards.
  EXPECT_EQ(SetFrameControlHint(Panel, u"", 100), nullptr);
  EXPECT_EQ(FindFrameControlHint(Panel), nullptr);
  // A hint left on the control goes with it.
  SetFrameControlHint(Panel, u"kept", 2147483647);
  Panel->Free();
  Panel = nullptr;
}

TEST_F(HintHostFixture, WithoutAControlTheTextStaysAsItWas) {
  // Made without a control and not attached, so nothing else owns this hint and the test has to
  // free it.
  auto* H = new TFrameControlHint(nullptr, false);
  H->Lines->Add(u"before");
  // Without a control the call reports false before touching the lines, so the earlier text
  // survives.
  EXPECT_FALSE(H->SetTextEx(u"a b c", 5));
  EXPECT_EQ(HintLinesOf(H), (std::vector<std::string>{"before"}));
  H->Free();
}

TEST_F(HintHostFixture, MousePressesAndLeavingEndTheWait) {
  TFrameControlHint* H = SetFrameControlHint(Panel, u"tip", 2147483647);
  Host.Mouse(20, 20);
  EXPECT_EQ(H->State, 1) << "a plain move starts the wait";
  EXPECT_TRUE(H->Waiting);
  EXPECT_EQ(H->HintPos.X, 20);
  // 20 + 16 = 36; the horizontal position is taken over unchanged.
  EXPECT_EQ(H->HintPos.Y, 36) << "16 design pixels below the pointer";
  Host.Mouse(20, 20, mDown, 1, {ssLeft});
  EXPECT_EQ(H->State, 0) << "a press ends it";
  EXPECT_FALSE(H->Waiting);
  // The button is released first so that the next move is a plain one, which can start a new wait.
  Host.Mouse(20, 20, mUp, 1);
  Host.Mouse(25, 22);
  EXPECT_EQ(H->State, 1);
  Host.Mouse(300, 250);
  EXPECT_EQ(H->State, 0) << "leaving the control ends it";
  // With the focus on the panel, the same move that started a wait before must leave the state at
  // 0.
  Panel->SetFocus();
  Host.Mouse(25, 22);
  EXPECT_EQ(H->State, 0) << "no hint for the focused control";
}

// ---- question-mark icon

TImage* HintLookOf(TPopupHintHelper* P) { return P->IconImage ? P->IconImage->Image : nullptr; }

// Finds the first fully opaque pixel, row by row from the top. Partly transparent edge pixels are
// passed over, as their colour is no sure sign of the look. A picture without an opaque pixel
// gives a default colour.
TFColorA HintOpaquePixel(TImage* I) {
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(new TDirectBitmap(I->Width(), I->Height(), PF_BGRA8));
  B->Assign(I->GetOriginalBitmap());
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X)
      if (B->Row32(Y)[X].A == 255) return B->Row32(Y)[X];
  return TFColorA{};
}

TEST_F(HintHostFixture, TheIconHelperIsMadeOnceWithItsIconControl) {
  // The pictures take their colours from the theme in force when they are made, so the light theme
  // is set before the helper first draws one.
  const bool Saved = std::exchange(DARKMODE, false);
  TPopupHintHelper* P = GetHintPopupHelper(Panel);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(GetHintPopupHelper(Panel), P);
  ASSERT_NE(P->IconImage, nullptr);
  EXPECT_EQ(P->IconImage->GetName(), u"IconImage");
  EXPECT_EQ(P->IconImage->Parent, Panel);
  EXPECT_EQ(P->IconImage->Width, 16) << "sized to the 100 % picture";
  EXPECT_EQ(P->IconImage->Height, 16);
  EXPECT_EQ(P->GetImage(cshReserved), nullptr);
  // At 100 % scale the picture index is 0, so both calls must give the very same object.
  EXPECT_EQ(P->GetImage(cshNone), P->GetIcon(cshNone, 0));
  EXPECT_EQ(P->GetText(), P->GetText());
  // Hot under the mouse, normal after it leaves; the picture's size stays.
  P->IconImage->SetOrigin(0, 0);
  // With its origin moved to the panel's corner, the 16-pixel icon covers 10 to 26 on the host in
  // both directions, so (14, 14) hits it.
  Host.Mouse(14, 14);
  EXPECT_EQ(HintLookOf(P), P->GetImage(cshHot));
  Host.Mouse(300, 250);
  EXPECT_EQ(HintLookOf(P), P->GetImage(cshNone));
  // Normal holds a pixel of the hot picture, which is black as well in the light theme.
  const TFColorA Normal = HintOpaquePixel(P->GetImage(cshHot));
  // The channels can't be negative, so a sum of 0 proves that all three are 0.
  EXPECT_EQ(Normal.R + Normal.G + Normal.B, 0) << "black question mark";
  const TFColorA Pressed = HintOpaquePixel(P->GetImage(cshPress));
  EXPECT_EQ(Pressed.B, 0xDE);
  EXPECT_EQ(Pressed.R + Pressed.G, 0);
  DARKMODE = Saved;
}

// A styles scale with the picture index and the side length in pixels expected for it.
struct HintScaleCase {
  double Scale;
  int32_t Index;
  int32_t Size;
};

// Takes only the parameter interface, because TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class HintIconScale : public HintHostFixture, public testing::WithParamInterface<HintScaleCase> {};

TEST_P(HintIconScale, PicturesFollowTheStylesScale) {
  EXPECT_EQ(HintIconScaleIndex(GetParam().Scale), GetParam().Index);
  TRef<TControlStyles> S = TRef<TControlStyles>::Adopt(new TControlStyles(Host.Store, GetParam().Scale, GetParam().Scale));
  // The root gets a plain pointer to styles that S keeps alive. They must be swapped back for the
  // host's own before S goes out of scope.
  Host.Root->Styles = S.Get();
  TPopupHintHelper* P = GetHintPopupHelper(Panel);
  for (TControlState_Hint L : {cshNone, cshHot, cshPress}) {
    TImage* I = P->GetImage(L);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Width(), GetParam().Size);
    EXPECT_EQ(I->Height(), GetParam().Size);
    // GetImage picks its index from the scale, so asking for that index directly has to return the
    // same picture.
    EXPECT_EQ(P->GetIcon(L, GetParam().Index), I);
  }
  Panel->Free();  // the helper and its pictures go with the control
  Panel = nullptr;
  Host.Root->Styles = Host.Styles;
}

// The scale is rounded down to the nearest step of 1, 1.25, 1.5 or 2, and 16 times the step gives
// the size: 1.3 uses step 1.25 and so 20 pixels. Values just under a step, such as 1.249 and 1.99,
// stay on the lower one, and anything above 2 keeps the 32-pixel picture.
INSTANTIATE_TEST_SUITE_P(Scales, HintIconScale,
                         testing::Values(HintScaleCase{1.0, 0, 16}, HintScaleCase{1.249, 0, 16},
                                         HintScaleCase{1.25, 1, 20}, HintScaleCase{1.3, 1, 20},
                                         HintScaleCase{1.5, 2, 24}, HintScaleCase{1.99, 2, 24},
                                         HintScaleCase{2.0, 3, 32}, HintScaleCase{3.0, 3, 32}));

TEST_F(HintHostFixture, DarkThemePicturesAreInverted) {
  const bool Saved = DARKMODE;
  DARKMODE = true;
  TPopupHintHelper* P = GetHintPopupHelper(Panel);
  const TFColorA Hot = HintOpaquePixel(P->GetImage(cshHot));
  const TFColorA Pressed = HintOpaquePixel(P->GetImage(cshPress));
  // Restored before the checks, so the last one reads the picture under the theme that was set
  // before the test.
  DARKMODE = Saved;
  EXPECT_EQ(Hot.R, 255);
  EXPECT_EQ(Hot.G, 255);
  EXPECT_EQ(Hot.B, 255) << "white question mark";
  EXPECT_EQ(Pressed.R, 255);
  EXPECT_EQ(Pressed.G, 255);
  // Each channel is subtracted from 255: the light look's blue 0xDE becomes 0x21, and its zero red
  // and green become 255.
  EXPECT_EQ(Pressed.B, 0x21) << "the blue look turns yellow";
  // Pictures already made keep their look when the theme changes.
  EXPECT_EQ(HintOpaquePixel(P->GetImage(cshHot)).R, 255);
}

TEST_F(HintHostFixture, SetIconTakesOverAndClampsTheIndex) {
  TPopupHintHelper* P = GetHintPopupHelper(Panel);
  TImage* Mine = P->GetImage(cshPress);
  // SetIcon takes over a reference, but the only one so far belongs to the helper's pressed look.
  // The extra one lets the same picture sit in both places and be released once for each.
  TRefObject::AddRef(Mine);
  P->SetIcon(cshHot, 9, Mine);
  // Index 9 was limited to 3, the highest of the four sizes.
  EXPECT_EQ(P->GetIcon(cshHot, 3), Mine);
  // A negative index is raised to 0 in the same way when reading.
  EXPECT_EQ(P->GetIcon(cshHot, -4), P->GetIcon(cshHot, 0));
}

}  // namespace
