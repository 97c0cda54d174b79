// The about box under the test display: the link hands its https address to
// the launcher (a recording fake), the credits button reveals the credits
// with their headings, Escape closes the box like OK, an empty web address
// in the resources hides the link, and a long product name widens the box.
#include <fstream>
#include <string>
#include <vector>

#include "AppTestTools.h"
#include "DialogWindowFixture.h"
#include "app/core/ProgramData.h"
#include "app/windows/KivAboutFrame.h"
#include "platform/forms/Launcher.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/memo/FrameMemo.h"

namespace {

using appwindowstest::ClickDialogControl;
using appwindowstest::DialogRootOf;
using appwindowstest::FindDialogControl;
using appwindowstest::NewestDialogWindow;

std::vector<String> AboutOpenedPages;
bool RecordAboutWebPage(const String& URL) {
  AboutOpenedPages.push_back(URL);
  return true;
}

// What the steps saw of the running box.
struct TAboutSeen {
  bool Found = false;
  bool LinkVisible = false;
  String LinkText, Title, Version, Caption;
  bool CreditsHiddenFirst = false;
  bool CreditsShown = false;
  bool CreditsButtonHidden = false;
  bool OkFocusedAfterCredits = false;
  std::vector<String> CreditLines;
  int32_t Width = 0;
  int32_t IconWidth = 0;
};

struct AboutBoxWindowTest : appwindowstest::DialogWindowFixture {
  static void SetUpTestSuite() {
    PrepareDialogSuite();
    // The first box of the process makes the memo's and the link's looks
    // for the process's life.
    AboutBoxWindowTest Warm;
    Warm.SetUp();
    if (!HasFatalFailure()) Warm.Run(true, true);
    Warm.TearDown();
  }
  static void TearDownTestSuite() { FinishDialogSuite(); }
  void TestBody() override {}
  void SetUp() override {
    DialogWindowFixture::SetUp();
    SavedLauncher = OpenWebPage;
    OpenWebPage = &RecordAboutWebPage;
    AboutOpenedPages.clear();
  }
  void TearDown() override {
    OpenWebPage = SavedLauncher;
    DialogWindowFixture::TearDown();
  }

  // A resources folder whose about settings name Address.
  String AboutResources(const std::string& Address) {
    std::ofstream(Res.SysPath() + "/About.ini", std::ios::binary) << "[About]\nWebAddress=" << Address << "\n";
    return Res.Path();
  }

  // Opens the box; with Interact clicks the link and the credits button,
  // then closes it with CloseKey. The modal result goes to Result.
  TAboutSeen Run(bool Interact, bool Capture, bool* Result = nullptr, SDL_Scancode CloseKey = SDL_SCANCODE_ESCAPE) {
    TAboutSeen Seen;
    SDL_Window* W = nullptr;
    TKivAboutFrame* Box = nullptr;
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      W = NewestDialogWindow(OwnerID);
      Box = FindDialogControl<TKivAboutFrame>(DialogRootOf(W));
      if (!Box) return false;
      Seen.Found = true;
      Seen.LinkVisible = Box->Link->GetVisible();
      Seen.LinkText = Box->Link->GetText();
      Seen.Title = Box->Title->GetText();
      Seen.Version = Box->Version->GetText();
      Seen.Caption = Box->FormServices->GetCaption();
      Seen.CreditsHiddenFirst = !Box->Credits->GetVisible();
      Seen.Width = Box->FormServices->Root->Width;
      Seen.IconWidth = Box->Icon->Width;
      if (Interact) {
        if (Seen.LinkVisible) ClickDialogControl(W, Box->Link);
        ClickDialogControl(W, Box->CreditsButton);
      }
      return true;
    });
    Script.Steps.push_back([&] {
      if (Interact && !Box->Credits->GetVisible()) return false;
      Seen.CreditsShown = Box->Credits->GetVisible();
      Seen.CreditsButtonHidden = !Box->CreditsButton->GetVisible();
      Seen.OkFocusedAfterCredits = Box->OkButton->Focused;
      for (int32_t I = 0; I < Box->Credits->GetCount(); ++I) Seen.CreditLines.push_back(Box->Credits->GetLines(I));
      if (Capture) appwindowstest::CaptureDialogWindow(W, "about_box.ppm");
      sdltest::PushKey(W, CloseKey);
      return true;
    });
    Script.Start();
    const bool R = ShowAboutWindow(Owner);
    if (Result) *Result = R;
    EXPECT_TRUE(Script.Done()) << "the box did not close";
    return Seen;
  }

  TTempFolder Res;
  TOpenWebPageFunc SavedLauncher = nullptr;
};

TEST_F(AboutBoxWindowTest, TheLinkOpensItsHttpsAddressAndTheCreditsShowOnRequest) {
  TAppScratch Scratch(AboutResources("https://example.org/videoconverter"));
  bool Result = false;
  const TAboutSeen S = Run(true, true, &Result);
  ASSERT_TRUE(S.Found);
  EXPECT_TRUE(Result) << "Escape closes the box like OK";
  EXPECT_TRUE(S.LinkVisible);
  EXPECT_EQ(S.LinkText, u"https://example.org/videoconverter");
  ASSERT_EQ(AboutOpenedPages.size(), 1u);
  EXPECT_EQ(AboutOpenedPages[0], u"https://example.org/videoconverter");
  EXPECT_EQ(S.Caption, Prog()->ProductName());
  EXPECT_EQ(S.Title, Prog()->BaseProductName());  // version "1.0" is not repeated
  EXPECT_EQ(S.Version.rfind(u"Version " + Prog()->Prog_FullVersion(), 0), 0u);
  EXPECT_EQ(S.Width, 720);
  EXPECT_NEAR(S.IconWidth, 183, 1);
  EXPECT_TRUE(S.CreditsHiddenFirst);
  EXPECT_TRUE(S.CreditsShown);
  EXPECT_TRUE(S.CreditsButtonHidden);
  // The credits in their order, headings read through the language.
  ASSERT_FALSE(S.CreditLines.empty());
  EXPECT_EQ(S.CreditLines.front(), u"Developed by:");
  bool NamesFFmpeg = false;
  for (const String& L : S.CreditLines)
    if (L.find(u"FFmpeg") != String::npos && L.find(u"LGPL") != String::npos) NamesFFmpeg = true;
  EXPECT_TRUE(NamesFFmpeg);
}

// The credits button hides itself when clicked: the focus it had goes to
// OK, and Return then presses OK.
TEST_F(AboutBoxWindowTest, AfterTheCreditsReturnStillPressesOK) {
  TAppScratch Scratch(AboutResources("https://example.org/videoconverter"));
  bool Result = false;
  const TAboutSeen S = Run(true, false, &Result, SDL_SCANCODE_RETURN);
  ASSERT_TRUE(S.Found);
  EXPECT_TRUE(S.CreditsShown);
  EXPECT_TRUE(S.OkFocusedAfterCredits);
  EXPECT_TRUE(Result) << "Return pressed OK";
}

TEST_F(AboutBoxWindowTest, AnEmptyAddressHidesTheLinkAndALongNameWidensTheBox) {
  TAppScratch Scratch(AboutResources(""));
  Prog()->DefProductName = u"A product name long enough to need more than the smallest width of the box";
  const TAboutSeen S = Run(false, false);
  ASSERT_TRUE(S.Found);
  EXPECT_FALSE(S.LinkVisible);
  EXPECT_TRUE(AboutOpenedPages.empty());
  EXPECT_GT(S.Width, 720);
}

}  // namespace
