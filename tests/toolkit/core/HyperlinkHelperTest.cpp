// Hyperlink captions: the hot look under the mouse, the disabled look, the
// mouse passing through while inactive, and clicks that reach the launcher
// hook only with a web address (a recording fake stands in for it).
#include "toolkit/core/HyperlinkHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixedTextElement.h"
#include "files/Log.h"
#include "platform/forms/Launcher.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/StylesStore.h"

namespace {

using toolkittest::TFixedTextDevice;

// Drives a link caption with simulated mouse events and checks what reaches two replaced hooks,
// OpenWebPage and LogOutProc. The hooks are plain functions, so what they record lives in these
// globals rather than in the fixture. SetUp empties both lists before installing the hooks, and
// each test then reads back the exact calls its clicks caused.
std::vector<String> LinkLauncherCalls;
std::vector<String> LinkLogLines;
bool LinkLauncherAnswer = true;

bool RecordingLinkLauncher(const String& URL) {
  LinkLauncherCalls.push_back(URL);
  return LinkLauncherAnswer;
}
void RecordLinkLogLine(const String& S) { LinkLogLines.push_back(S); }

// Gives the controls below it a style source without a real window. GetControlStyles returns null
// until SetUp assigns Styles, so the assignment has to come before the caption and its helper ask
// for colours.
class TLinkTestRoot : public TGroupControl {
public:
  using TGroupControl::TGroupControl;
  TControlStyles* Styles = nullptr;
  TControlStyles* GetControlStyles() override { return Styles; }
};

struct HyperlinkFixture : testing::Test {
  TFixedTextDevice* Device = nullptr;
  TDrawFrame* RootFrame = nullptr;
  TLinkTestRoot* Root = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;
  TFrameCaption* Link = nullptr;
  void (*SavedLogOut)(const String&) = nullptr;

  void SetUp() override {
    Device = new TFixedTextDevice;
    RootFrame = Device->AllocRootFrame();
    Root = new TLinkTestRoot(RootFrame);
    Root->SetSize(400, 300);
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.0, 1.0);
    Root->Styles = Styles;
    // The caption spans x 10 to 210, but its text ends at 10 + 168 = 178. The tests rely on that
    // gap: x = 20 is on the text, x = 200 is inside the bounds yet beside it.
    Link = AllocFrameCaption(Root->AddFrame(), u"link");
    Link->SetBoundsRect({10, 10, 210, 30});
    Link->SetText(u"https://example.org/page");  // 24 letters: 168 pixels
    LinkLauncherCalls.clear();
    LinkLogLines.clear();
    LinkLauncherAnswer = true;
    OpenWebPage = RecordingLinkLauncher;
    // Saved before it is overwritten, so TearDown can put the previous log output back for later
    // tests.
    SavedLogOut = LogOutProc;
    LogOutProc = RecordLinkLogLine;
  }
  // The hooks go first, so nothing logged during the teardown lands in the lists. The controls are
  // freed before the styles they point to, the styles before their store, and the device last
  // because the root frame came from it.
  void TearDown() override {
    LogOutProc = SavedLogOut;
    OpenWebPage = nullptr;
    Root->Free();
    RootFrame->Free();
    Styles->Free();
    Store->Free();
    Device->Free();
  }
  // Updates the frame before sending the event, so bounds or text changed since the last event are
  // taken into account. The same point is passed for both positions, which means no offset between
  // them.
  void Mouse(int32_t X, int32_t Y, TMouseAction A = mMove, int32_t Button = 0, TShiftState S = {}) {
    Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300});
    Device->PerformMouse(RootFrame, {X, Y}, {X, Y}, S, A, Button, true);
  }
  // The move comes first so the link is already hovered when the button goes down. The release
  // carries an empty shift state, as the left button is no longer held.
  void ClickAt(int32_t X, int32_t Y) {
    Mouse(X, Y);
    Mouse(X, Y, mDown, 1, {ssLeft});
    Mouse(X, Y, mUp, 1);
  }
  TFrameControl* Hovered() { return Device->Hover ? dynamic_cast<TFrameControl*>(Device->Hover->Handler) : nullptr; }
};

TEST_F(HyperlinkFixture, OneHelperPerCaptionThatTakesItsMouse) {
  EXPECT_EQ(GetHyperlinkHelper(nullptr), nullptr);
  THyperlinkHelper* H = GetHyperlinkHelper(Link);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(GetHyperlinkHelper(Link), H);
  EXPECT_FALSE(Link->TransparentMouse);
  EXPECT_EQ(H->HotColor, Styles->LinkFont.Colors.Color);
  EXPECT_EQ(Link->ParentFont, 0) << "the link's font is its own";
  // The caption going first leaves a helper that knows it is gone.
  Link->Free();
  // TearDown frees the tree through Root and does not use Link, so clearing it just avoids a
  // dangling pointer.
  Link = nullptr;
}

TEST_F(HyperlinkFixture, UnderTheMouseTheLinkIsHotAndUnderlined) {
  THyperlinkHelper* H = GetHyperlinkHelper(Link);
  // Read after the helper is attached, so this is the colour the helper gives an idle link.
  const TFColor Normal = Link->Font.Colors.Color;
  Mouse(20, 20);
  EXPECT_EQ(Hovered(), Link);
  EXPECT_TRUE(H->Hot);
  EXPECT_EQ(Link->Font.Colors.Color, H->HotColor);
  EXPECT_EQ(Link->Font.Style, FontStyleBit(fs_Underline));
  Mouse(200, 20);  // beside the text: the caption is not hit there
  EXPECT_FALSE(H->Hot);
  EXPECT_EQ(Link->Font.Colors.Color, Normal);
  EXPECT_EQ(Link->Font.Style, H->Font.Style);
  H->SetAlwaysHotColor(true);
  EXPECT_EQ(Link->Font.Colors.Color, H->HotColor);
  EXPECT_EQ(Link->Font.Style, H->Font.Style) << "not underlined without the mouse";
  // Index 1 is the colour on show while the hot colour is forced, so the caption changes at once
  // without a mouse event.
  H->SetTextColor(1, FColor(1, 2, 3));
  EXPECT_EQ(Link->Font.Colors.Color, FColor(1, 2, 3));
}

TEST_F(HyperlinkFixture, DisabledLinksGreyAndWithTransparentInactiveLetClicksThrough) {
  THyperlinkHelper* H = GetHyperlinkHelper(Link);
  Link->SetEnabled(false);
  EXPECT_EQ(Link->Font.Colors.Color, Styles->Shadow3D.Color());
  ClickAt(20, 20);
  EXPECT_TRUE(LinkLauncherCalls.empty()) << "a disabled caption opens nothing";
  // Enabled again so that the next checks see the effect of SetDisableHyperlink alone.
  Link->SetEnabled(true);
  H->SetDisableHyperlink(true);
  Mouse(20, 20);
  EXPECT_FALSE(H->Hot) << "ignores the mouse";
  EXPECT_EQ(Hovered(), Link);
  H->SetTransparentInactive(true);
  // Each step moves one pixel further, 20, 21, 22, so every hover check follows a real move.
  Mouse(21, 20);
  EXPECT_EQ(Hovered(), Root) << "clicks pass through";
  // TransparentInactive is still set here: it lets the mouse through just while the link is
  // inactive.
  H->SetDisableHyperlink(false);
  Mouse(22, 20);
  EXPECT_EQ(Hovered(), Link);
  EXPECT_TRUE(H->Hot);
}

TEST_F(HyperlinkFixture, AClickHandsTheAddressToTheLauncherOnly) {
  GetHyperlinkHelper(Link);
  ClickAt(20, 20);
  // Comparing the whole list also catches a click that opens the page twice.
  EXPECT_EQ(LinkLauncherCalls, (std::vector<String>{u"https://example.org/page"}));
  // A text that is no address reaches no launcher.
  Link->SetText(u"rm -rf ~ ; open it");
  LinkLauncherCalls.clear();
  // The new text has 18 letters, 126 pixels at 7 each, so x = 20 still hits it and the refusal
  // comes from the text, not from a missed click.
  ClickAt(20, 20);
  EXPECT_TRUE(LinkLauncherCalls.empty());
  ASSERT_FALSE(LinkLogLines.empty());
  EXPECT_NE(LinkLogLines.back().find(u"no web address"), String::npos);
  // A set address wins over the text.
  GetHyperlinkHelper(Link)->SetAddress(u"http://example.org/?a=1");
  ClickAt(20, 20);
  EXPECT_EQ(LinkLauncherCalls, (std::vector<String>{u"http://example.org/?a=1"}));
  // Without a launcher the click does nothing and says so.
  OpenWebPage = nullptr;
  LinkLogLines.clear();
  ClickAt(20, 20);
  ASSERT_EQ(LinkLogLines.size(), 1u);
  EXPECT_NE(LinkLogLines[0].find(u"no launcher"), String::npos);
  // The one entry is left from the click before the launcher was removed.
  EXPECT_EQ(LinkLauncherCalls.size(), 1u);
}

TEST(HyperlinkAddress, OnlyWebAddressesWithoutBlanksOrControls) {
  struct Case {
    const char16_t* Text;
    bool Want;
  };
  const Case Cases[] = {{u"https://example.org", true},   {u"HTTP://Example.org/x?y=1", true},
                        {u"http://", false},              {u"https://", false},
                        {u"example.org", false},          {u"file:///etc/passwd", false},
                        {u"javascript:alert(1)", false},  {u"https://a.org/ b", false},
                        {u" https://a.org", false},       {u"https://a.org/\nx", false},
                        {u"https://a.org/\u0085", false}, {u"-https://a.org", false},
                        {u"mailto:a@b.org", false},       {u"https://\u00e9t\u00e9.fr/", true}};
  for (const Case& C : Cases) EXPECT_EQ(IsHyperlinkAddress(C.Text), C.Want) << std::string(C.Text, C.Text + 5);
}

}  // namespace
