// The services in real windows on the test display, driven by SDL events
// through the platform's pump: a message box run modally over a window
// (its picture probed, Return and Escape answering), the line breaking with
// real fonts, the dialog form's button row and the modal button pair, the
// input box typed into, and popups and popup menus placed at the monitor's
// edges and closed by Escape, a click outside, focus loss or the owner
// moving. The input field and the menu's list box are the small stand-ins
// of tests/support until the editors and lists arrive.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StateWait.h"
#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "ServicesTestFakes.h"
#include "TestPaths.h"
#include "base/StringList.h"
#include "base/Timers.h"
#include "base/UTF8.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/Screen.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/FormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/services/ButtonsPanel.h"
#include "toolkit/services/FrameDialogForm.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/InputBoxFrame.h"
#include "toolkit/services/ModalFormHelper.h"
#include "toolkit/services/PopupHintHelper.h"
#include "toolkit/services/PopupMenu.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"

namespace {

// Goes through the window ID, so the form must already have its native window. SDL answers null
// for an ID it does not know.
SDL_Window* SvcWindow(TFormServices* S) { return SDL_GetWindowFromID(sdltest::FormWindowID(S)); }

// The newest shown window of the process other than Except.
TSDLView* SvcNewestShownView(uint32_t Except) {
  // Walks from the end of the wrapper list, where the newest views are. Views without a native
  // window and hidden windows are passed over, so a realized but hidden dialog is not mistaken for
  // the box a script waits for.
  for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
    TSDLView* V = ViewOf(GetViewWrapper(I));
    if (!V || !V->NativeWindow() || V->WindowID() == Except) continue;
    if (SDL_GetWindowFlags(static_cast<SDL_Window*>(V->NativeWindow())) & SDL_WINDOW_SHOWN) return V;
  }
  return nullptr;
}

// Packs the colour as 0xRRGGBB without alpha, the form in which the tests compare captured pixels
// after masking them with 0xFFFFFF.
uint32_t SvcRgb(const TFColorA& C) { return uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

using TSvcModalScript = sdltest::TModalScript;

// Counts a popup's closes.
struct TSvcCloseLog {
  int32_t Closes = 0;
  void Closed(TRefObject*) { ++Closes; }
};

// Records the modal pair's reports and the clicks of buttons.
struct TSvcReports : TEventHandler {
  // Results in the order they arrive, so a test can check both the values and that none was
  // reported twice.
  std::vector<int32_t> Modal;
  int32_t Clicks = 0;
  void OnModal(TRefObject*, int32_t R) { Modal.push_back(R); }
  // Counts click events and ignores other event IDs, as a button may report more than its clicks.
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override {
    if (EventID == CTRL_EVENT_CLICK) ++Clicks;
  }
};

// A window's content that records the presses it gets.
class TSvcBody : public TFormComponent {
 public:
  explicit TSvcBody(TFrameControl* P) : TFormComponent(P, true, false, true) {}
  int32_t Presses = 0;
  // Answers 1 for every position, so the body takes the mouse wherever it is not covered by a
  // child.
  int32_t DoMouseHitTest(TMouseData*) override { return 1; }
  void DoMouse(TMouseData* M) override {
    if (M->Action == mDown) ++Presses;
  }
};

// Gives each test a fresh platform and application and closes what the test leaves behind. Objects
// put into Owned live until TearDown, which runs after the locals of the test body are gone.
// Anything they call back into must therefore live as long, or be disconnected first.
struct ServicesWindowFixture : testing::Test {
  std::vector<TRefObject*> Owned;

  // Installs the units and then shows one window with the controls the tests use, so that pictures
  // made once per process exist before the first test. The order matters: the icon path is set
  // before the first icon is asked for, and the form services are installed before a form is
  // allocated.
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareStyledWindowSuite();
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    InstallDrawFormServices();
    // The icon container stays open for the process once read.
    TRefObject::Free(GetDlgIcon(dit_Information).Image);
    if (TFormServices* S = AllocFrameForm(ffs_Standard, false)) {
      S->SetBoundsRect(Rect(0, 0, 50, 50));
      S->Show();
      S->Root->GetControlStyles();
      // What the first check box and button of the process make for the
      // process's life (their styles' pictures) is made now as well.
      TFrameCheckBox* Check = ALLOCFRAMECHECKBOX(S->Root->AddFrame(), u"");
      Check->GetCaption()->SetText(u"x");
      Check->SetChecked(true);
      ALLOCFRAMEBUTTON(S->Root->AddFrame(), u"")->GetCaption()->SetText(u"x");
      S->Show();
      sdltest::PumpSDL(3);
      // Both states of the check box are drawn, each with its own pumping, since changing the
      // state twice before a paint would show just the last one.
      Check->SetChecked(false);
      sdltest::PumpSDL(3);
      // And a popup of each look with its shadow.
      for (TPopupDarkMode Mode : {pdm_Light, pdm_Dark}) {
        auto* P = new TPopupForm(Mode);
        P->SetSize(220, 160);
        P->PopupAtPos(S, {10, 10});
        sdltest::PumpSDL(3);
        P->Close();
        sdltest::PumpSDL(2);
        // The popup is released through its form services, not deleted directly. The tests do the
        // same by putting FormServices into Owned.
        P->FormServices->Free();
      }
      // And a popup menu with the lists' list box, an item active.
      ALLOCPOPUPLISTBOX = AllocFramePopupListBox;
      // The list box allocator has to be set before this constructor runs, as the menu gets its
      // ListBox while it is made.
      auto* M = new TPopupMenu(S);
      TFrameControl* First = M->AddItem(u"x");
      M->AddDiv();
      M->AddItem(u"y");
      M->UpdateSize(100);
      M->PopupAtPos(S, {10, 10});
      sdltest::PumpSDL(3);
      // Activated after the menu is up, so that the look of an active item is drawn by the pumping
      // that follows.
      M->ListBox->SetActiveItem(First);
      sdltest::PumpSDL(3);
      M->Close();
      sdltest::PumpSDL(2);
      M->FormServices->Free();
      ALLOCPOPUPLISTBOX = nullptr;
      S->Free();
      sdltest::PumpSDL(2);
    }
  }
  static void TearDownTestSuite() { SetDefIconsPath(String()); }
  // Installs the platform before the application is opened, and the form services after it. The
  // two allocators are set again for each test because TearDown clears them.
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    ALLOCINPUTFIELD = servicestest::AllocFakeInputField;
    ALLOCPOPUPLISTBOX = AllocFramePopupListBox;
  }
  // Frees in reverse order of creation, so popups and dialogs go before the owner windows made
  // ahead of them. The pumping then handles the events this leaves behind while the application
  // still exists. The application itself goes last.
  void TearDown() override {
    for (auto It = Owned.rbegin(); It != Owned.rend(); ++It) (*It)->Free();
    sdltest::PumpSDL(2);
    ALLOCINPUTFIELD = nullptr;
    ALLOCPOPUPLISTBOX = nullptr;
    ALLOCFORMFUNC = nullptr;
    TSDLApplication::OnSDLEvent = nullptr;
    // The scripts are locals of the tests, so this pointer must not stay set once a test has
    // ended.
    sdltest::TModalScript::Active = nullptr;
    TRefObject::Free(App);
  }

  // Registers the window in Owned, so callers must not free it themselves. It is not shown here.
  TDrawFormServices* Window(TFrameFormStyle Style, const TRect& B) {
    auto* S = dynamic_cast<TDrawFormServices*>(AllocFrameForm(Style, false));
    EXPECT_NE(S, nullptr);
    S->SetBoundsRect(B);
    Owned.push_back(S);
    return S;
  }
  // The body is the first child of the root, and tests fetch it back with Root->FirstChild(). It
  // is made before the window is shown, so it is there for the first events.
  TDrawFormServices* ShownOwner(const TRect& B) {
    TDrawFormServices* S = Window(ffs_Standard, B);
    new TSvcBody(S->Root);
    S->Show();
    sdltest::PumpSDL(4);
    return S;
  }
  // Shows and hides a window once so that its native window exists.
  uint32_t Realize(TFormServices* S) {
    // A test can then queue keys for the window ID before ShowModal is called. Without a native
    // window there would be no ID to address them to.
    S->Show();
    sdltest::PumpSDL(4);
    S->SetFormFlag(fff_Vsible, false);
    sdltest::PumpSDL(2);
    return sdltest::FormWindowID(S);
  }
};

// The call that shows the box returns only when it is answered, so probing and answering happen in
// a script step that runs meanwhile. The step stores pixels and bounds in locals, and the checks
// follow once the box has closed.
TEST_F(ServicesWindowFixture, AMessageBoxWithALongTextRunsModallyAndReturnAnswersOk) {
  TDrawFormServices* Owner = ShownOwner(Rect(40, 40, 840, 640));
  const uint32_t OwnerID = sdltest::FormWindowID(Owner);
  TIconImage Icon = GetDlgIcon(dit_Information);
  ASSERT_NE(Icon.Image, nullptr) << "the dialog icons are missing";
  std::vector<uint32_t> Px;
  int32_t W = 0, H = 0;
  TRect BoxBounds{};
  TSvcModalScript Script;
  Script.Steps.push_back([&] {
    TSDLView* V = SvcNewestShownView(OwnerID);
    // Answers false while the box is not up or its pixels cannot be read, and true once the input
    // is queued.
    if (!V || !CaptureViewPixels(V, W, H, Px)) return false;
    int X = 0, Y = 0;
    SDL_GetWindowPosition(static_cast<SDL_Window*>(V->NativeWindow()), &X, &Y);
    BoxBounds = Bounds(X, Y, W, H);
    // Queued for the owner while the box runs: dropped.
    sdltest::PushClick(SvcWindow(Owner), 30, 30);
    sdltest::PushKey(static_cast<SDL_Window*>(V->NativeWindow()), SDL_SCANCODE_RETURN);
    return true;
  });
  // Has to come before the box is shown, because the next statement blocks until the script has
  // answered it.
  Script.Start();
  const int32_t R =
      ShowFrameMessageBox(Owner, servicestest::LongMessageText(), u"Conversion", {u"&Retry", u"Cancel"}, 0, Icon, 1);
  // The result is the index of the button: Return presses the default, "&Retry" at index 0.
  EXPECT_EQ(R, 0);
  ASSERT_FALSE(Px.empty()) << "the box never showed";
  sdltest::WritePortablePixmap(testing::TempDir() + "services_message_box.ppm", W, H, Px);
  // The click queued at 30, 30 would have raised this count if it had reached the owner, during
  // the box or after it.
  EXPECT_EQ(dynamic_cast<TSvcBody*>(Owner->Root->FirstChild())->Presses, 0);
  EXPECT_FALSE(Owner->IsModalLock());
  // Centred on the owner; wrapped to about 420 pixels of text.
  EXPECT_NEAR((BoxBounds.Left + BoxBounds.Right) / 2, 440, 2);
  // The widest box allowed: left margin, icon, gap, text limit and right margin make 508, and one
  // more pixel covers the rounding to an even width.
  EXPECT_LE(W, 24 + 32 + 16 + 420 + 16 + 1);
  EXPECT_GT(H, 150);
  // The icon: not the dialog tone where it is drawn, the tone around it.
  TColorStyles* Tones = DefColorStyles();
  const uint32_t Dlg = SvcRgb(Tones->DlgFone), Def = SvcRgb(Tones->DefFone);
  // The point 10, 10 lies above and to the left of the icon, which starts at 24, 24. Pixels are
  // stored row by row, so the index is Y * W + X.
  EXPECT_EQ(Px[size_t(10 * W + 10)] & 0xFFFFFF, Dlg);
  int32_t IconPixels = 0;
  // Looks through the 32 pixel wide column of the icon, from its top margin down to the button row
  // 48 pixels high. The icon may be centred against a taller text, so the whole column is
  // searched.
  for (int32_t Y = 24; Y < H - 48; ++Y)
    for (int32_t X = 24; X < 56; ++X)
      if ((Px[size_t(Y * W + X)] & 0xFFFFFF) != Dlg) ++IconPixels;
  EXPECT_GT(IconPixels, 200);
  // The button row: the default tone at the bottom left, two buttons at the
  // right that are drawn over it.
  EXPECT_EQ(Px[size_t((H - 5) * W + 5)] & 0xFFFFFF, Def);
  int32_t Changes = 0;
  // The middle of the 48 pixel button row, a line that crosses both buttons.
  const int32_t RowY = H - 24;
  // Counts colour changes between neighbours in the right half. Two buttons have four sides, hence
  // at least four changes. The loop stops one short of the edge because it reads X + 1.
  for (int32_t X = W / 2; X < W - 1; ++X)
    if ((Px[size_t(RowY * W + X)] & 0xFFFFFF) != (Px[size_t(RowY * W + X + 1)] & 0xFFFFFF)) ++Changes;
  EXPECT_GE(Changes, 4);
  // Text under the icon's right: somewhere in the first line.
  int32_t TextPixels = 0;
  // The text starts at 24 + 32 + 16 = 72, and row 32 lies 8 pixels below the top margin, inside
  // the first line.
  for (int32_t X = 72; X < W - 20; ++X)
    if ((Px[size_t(32 * W + X)] & 0xFFFFFF) != Dlg) ++TextPixels;
  EXPECT_GT(TextPixels, 10);
}

// The box answers with a button index. Cancel indices beyond the buttons, 3 with none given and 5
// with one, still come back as 0, the index of the single button that is there.
TEST_F(ServicesWindowFixture, AMessageBoxAnswersByKeyOrCloseButton) {
  TDrawFormServices* Owner = ShownOwner(Rect(60, 60, 560, 460));
  const uint32_t OwnerID = sdltest::FormWindowID(Owner);
  struct {
    const char* Name;
    std::vector<String> Buttons;
    int32_t Default, Cancel;
    const char* How;
    int32_t Want;
  } Cases[] = {
      {"Return: the default", {u"Yes", u"No", u"Later"}, 1, 2, "return", 1},
      {"Escape: the cancel button", {u"Yes", u"No", u"Later"}, 0, 2, "escape", 2},
      {"the close button: the cancel index", {u"Yes", u"No"}, 0, 1, "close", 1},
      {"no buttons: one Ok, default and cancel (Escape)", {}, 0, 3, "escape", 0},
      {"no buttons: Return", {}, 0, 3, "return", 0},
      {"one button is also the cancel button", {u"Close"}, 0, 5, "escape", 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSvcModalScript Script;
    Script.Steps.push_back([&] {
      TSDLView* V = SvcNewestShownView(OwnerID);
      if (!V) return false;
      auto* Win = static_cast<SDL_Window*>(V->NativeWindow());
      if (std::string(C.How) == "return") sdltest::PushKey(Win, SDL_SCANCODE_RETURN);
      if (std::string(C.How) == "escape") sdltest::PushKey(Win, SDL_SCANCODE_ESCAPE);
      if (std::string(C.How) == "close") {
        // Stands in for the window manager's close button. The window ID must be that of the box,
        // since SDL events are routed by ID.
        SDL_Event E{};
        E.type = SDL_WINDOWEVENT;
        E.window.event = SDL_WINDOWEVENT_CLOSE;
        E.window.windowID = V->WindowID();
        SDL_PushEvent(&E);
      }
      return true;
    });
    Script.Start();
    EXPECT_EQ(ShowFrameMessageBox(Owner, u"Replace the file?", u"Question", C.Buttons, C.Default, {}, C.Cancel),
              C.Want);
  }
}

// Pumps until the SDL keyboard focus is on Win, for at most about 2 s (the
// X server's focus events come back with some delay).
testing::AssertionResult SvcAwaitKeyboardFocus(SDL_Window* Win) {
  // Answers a testing::AssertionResult, so a timeout is reported with its reason by ASSERT_TRUE
  // and EXPECT_TRUE alike.
  return testwait::WaitFor("the keyboard focus", [&] { return SDL_GetKeyboardFocus() == Win; },
                           [] { sdltest::PumpSDL(1); });
}

// The message box whose window is the view V, nil for other windows.
TFrameMessageBox* SvcMessageBoxOf(TSDLView* V) {
  // Goes from the view to its controller, from there to the service form and then to the root
  // control. Each cast may fail for a window of another kind, and the result is then null. Only
  // direct children of the root are looked at.
  auto* C = V ? dynamic_cast<TSDLFormController*>(V->Client) : nullptr;
  auto* F = C ? dynamic_cast<TServiceForm*>(C->Form) : nullptr;
  if (!F || !F->Services || !F->Services->Root) return nullptr;
  TFrameControl* Root = F->Services->Root;
  for (int32_t I = 0; I < Root->Children.Count(); ++I)
    if (auto* B = dynamic_cast<TFrameMessageBox*>(Root->Children.GetControl(I))) return B;
  return nullptr;
}

// The box is opened by the icon's own click handler here, not by the test, and the same helper is
// used for two passes. The second pass shows that the first left the icon able to open the box
// again.
TEST_F(ServicesWindowFixture, AnInfoIconClickShowsTheHelpTextAndTheOwnerGetsTheFocusBack) {
  TDrawFormServices* Owner = ShownOwner(Rect(80, 80, 580, 480));
  SDL_Window* OwnerWin = SvcWindow(Owner);
  const uint32_t OwnerID = sdltest::FormWindowID(Owner);
  ASSERT_TRUE(SvcAwaitKeyboardFocus(OwnerWin)) << "a shown window gets the focus";
  TFramePanel* Panel = AllocFramePanel(Owner->Root->AddFrame(), u"options");
  Panel->SetBoundsRect(Rect(20, 20, 220, 60));
  // The icon lets the mouse through to the control, which clicks on a press.
  Panel->SetMouseMode(cmm_Click);
  TPopupHintHelper* Help = GetHintPopupHelper(Panel);
  ASSERT_NE(Help->IconImage, nullptr);
  // Relative to the panel, which itself sits at 20, 20 in the owner. The icon's corner is
  // therefore at 200, 30 in the window, and the clicks below are given from there.
  Help->IconImage->SetOrigin(180, 10);
  Help->GetText()->Add(u"The frame rate of the output file.");
  Help->GetText()->Add(u"Lower rates make smaller files.");
  // Taken before the first box opens, so that an equal count afterwards shows the box's form
  // services were released.
  const int32_t WindowsBefore = GetFormServicesCount();
  TColorStyles* Tones = DefColorStyles();
  const uint32_t Dlg = SvcRgb(Tones->DlgFone);
  for (SDL_Scancode Key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN}) {
    SCOPED_TRACE(Key == SDL_SCANCODE_ESCAPE ? "Escape" : "Return");
    std::string Title;
    std::vector<String> Buttons, Lines;
    int32_t IconPixels = 0, W = 0, H = 0, DefaultButton = -1;
    bool Pressed = false, Shown = false;
    std::vector<uint32_t> Px;
    TSvcModalScript Script;
    Script.Steps.push_back([&] {
      TSDLView* V = SvcNewestShownView(OwnerID);
      TFrameMessageBox* Box = SvcMessageBoxOf(V);
      // Waits for the message box itself and not just some shown window, as its buttons and
      // captions are read directly below.
      if (!Box || !CaptureViewPixels(V, W, H, Px)) return false;
      Shown = true;
      auto* Win = static_cast<SDL_Window*>(V->NativeWindow());
      Title = SDL_GetWindowTitle(Win);
      for (TFrameButton* B : Box->ButtonList) Buttons.push_back(B->GetCaption()->GetText());
      for (size_t I = 0; I < Box->ButtonList.size(); ++I)
        if (Box->ButtonList[I]->GetDefaulted()) DefaultButton = int32_t(I);
      for (TFrameCaption* C : Box->Captions) Lines.push_back(C->GetText());
      // Has to be read while the box is still open, because the icon gives up its pressed look
      // afterwards.
      Pressed = Help->IconImage && Help->IconImage->Image == Help->GetImage(cshPress);
      // The information icon drawn at the box's top left.
      TPoint At{0, 0};
      // Adds up the origins through the parents to get the image's place in the window, since the
      // captured pixels count from the window's corner.
      for (TFrameControl* C = Box->Image; C; C = C->Parent) {
        At.X += C->GetOrigin().X;
        At.Y += C->GetOrigin().Y;
      }
      // Limited to the captured size as well as to the image, so that the index cannot run past
      // the pixels.
      for (int32_t Y = At.Y; Y < At.Y + Box->Image->Height && Y < H; ++Y)
        for (int32_t X = At.X; X < At.X + Box->Image->Width && X < W; ++X)
          if ((Px[size_t(Y * W + X)] & 0xFFFFFF) != Dlg) ++IconPixels;
      sdltest::PushKey(Win, Key);
      return true;
    });
    Script.Start();
    // A click on the icon, through the owner's window.
    sdltest::PushClick(OwnerWin, 20 + 180 + 8, 20 + 10 + 8);
    // The click is handled by this pumping, and the box then runs from within it. Waiting for the
    // script's steps to be used up shows that the box was found and given its key.
    EXPECT_TRUE(testwait::WaitFor("the message box's steps", [&] { return Script.Next >= Script.Steps.size(); },
                                  [] { sdltest::PumpSDL(1); }));
    ASSERT_TRUE(Shown) << "no message box showed";
    sdltest::WritePortablePixmap(testing::TempDir() + "services_info_icon_box.ppm", W, H, Px);
    EXPECT_EQ(Title, "Information?");
    EXPECT_EQ(Buttons, std::vector<String>{u"Close"});
    EXPECT_EQ(DefaultButton, 0);
    // The help lines, one caption each; the line break between them is
    // not drawn.
    EXPECT_EQ(Lines, (std::vector<String>{u"The frame rate of the output file.", u"Lower rates make smaller files."}));
    EXPECT_TRUE(Pressed) << "the icon looks pressed while the box runs";
    EXPECT_GT(IconPixels, 60);
    // The box is gone, the icon no longer looks pressed, the owner is
    // active again and has the keyboard focus.
    sdltest::PumpSDL(3);
    EXPECT_EQ(GetFormServicesCount(), WindowsBefore);
    EXPECT_FALSE(Owner->IsModalLock());
    EXPECT_NE(Help->IconImage->Image, Help->GetImage(cshPress));
    // Waits instead of checking at once, as the focus comes back with a delay. The window flag
    // tested below is read after that.
    EXPECT_TRUE(SvcAwaitKeyboardFocus(OwnerWin));
    EXPECT_TRUE(Owner->GetActive());
    EXPECT_TRUE(SDL_GetWindowFlags(OwnerWin) & SDL_WINDOW_INPUT_FOCUS);
    // The mouse over the icon again: the hot look.
    sdltest::PushMotion(OwnerWin, 20 + 180 + 6, 20 + 10 + 6);
    sdltest::PumpSDL(3);
    EXPECT_EQ(Help->IconImage->Image, Help->GetImage(cshHot));
  }
}

// The state goes in as checked and must come out unchecked. A box that ignored the click, or did
// not write the state back, would leave it true.
TEST_F(ServicesWindowFixture, AMessageBoxCheckBoxCarriesItsStateInAndOut) {
  TDrawFormServices* Owner = ShownOwner(Rect(60, 60, 560, 460));
  const uint32_t OwnerID = sdltest::FormWindowID(Owner);
  TSvcModalScript Script;
  Script.Steps.push_back([&] {
    TSDLView* V = SvcNewestShownView(OwnerID);
    if (!V) return false;
    // Space on the focused default button would press it: the check box is
    // toggled by a click on its box instead.
    sdltest::PushClick(static_cast<SDL_Window*>(V->NativeWindow()), 22, 24 + 17 + 1 + 15 + 8);
    return true;
  });
  // A second step confirms the box, so that the click is queued in one step and Return in a later
  // one.
  Script.Steps.push_back([&] {
    TSDLView* V = SvcNewestShownView(OwnerID);
    if (!V) return false;
    sdltest::PushKey(static_cast<SDL_Window*>(V->NativeWindow()), SDL_SCANCODE_RETURN);
    return true;
  });
  Script.Start();
  bool Checked = true;
  EXPECT_EQ(ShowFrameMessageBoxChecked(Owner, u"Done.", u"Info", u"&Don't ask again", {u"Ok"}, Checked, {}, 0, 0), 0);
  EXPECT_FALSE(Checked);
}

// Builds boxes without showing them and checks the captions that result. The word of 90 letters is
// the one case allowed past the limit, since a line can break only at a space or a line end.
TEST_F(ServicesWindowFixture, MessageBoxLinesAreNoWiderThanTheLimitWithRealFonts) {
  struct {
    const char* Name;
    String Text;
    bool Icon;
    size_t MinLines, MaxLines;
    bool WiderThanLimit;
  } Cases[] = {
      {"short", u"Saved.", false, 1, 1, false},
      {"long", servicestest::LongMessageText(), true, 3, 12, false},
      {"unbroken", String(90, u'W'), false, 1, 1, true},
      {"carriage returns start lines", u"One.\rTwo.\rThree.", true, 3, 3, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFrameMessageBox* Box = AllocFrameMessageBox();
    ASSERT_NE(Box, nullptr);
    Owned.push_back(Box->FormServices);
    // Set before the captions, whose left edge depends on whether there is an icon.
    if (C.Icon) SetIconImageToFrameImage(Box->Image, GetDlgIcon(dit_Warning), true);
    Box->AddBtn(u"&Ok");
    // The ampersand marks the shortcut letter and is not part of the caption shown.
    EXPECT_EQ(Box->GetBtn(0)->GetCaption()->Text, u"Ok");
    // The second argument is the separator, here a carriage return, so "One.\rTwo.\rThree." gives
    // three captions although it would fit on one line.
    Box->AddCaptionEx(C.Text, String(1, char16_t(13)), MAXTEXTWIDTH);
    EXPECT_GE(Box->Captions.size(), C.MinLines);
    EXPECT_LE(Box->Captions.size(), C.MaxLines);
    const int32_t X0 = C.Icon ? 24 + Box->Image->Width + 16 : 16;
    // Y is -1 until the first caption has been seen, which has no line above it to be compared
    // with.
    int32_t Widest = 0, Y = -1;
    for (TFrameCaption* L : Box->Captions) {
      Widest = std::max(Widest, L->Width);
      EXPECT_EQ(L->GetOrigin().X, X0);
      if (Y >= 0) {
        EXPECT_EQ(L->GetOrigin().Y, Y);  // stacked without gaps
      }
      Y = L->GetOrigin().Y + L->Height;
    }
    EXPECT_EQ(Widest > MAXTEXTWIDTH, C.WiderThanLimit);
    EXPECT_EQ(Box->Width % 2, 0);
    EXPECT_GE(Box->Width, 250);
    EXPECT_EQ(Box->FormServices->Root->Width, Box->Width);
    EXPECT_EQ(Box->FormServices->Root->Height, Box->Height);
  }
}

// Checks the layout of the button row first, then runs the same dialog three times, once per case.
TEST_F(ServicesWindowFixture, ADialogsButtonRowAnswersReturnAndEscapeAndOtherButtonsOnlyFireThemselves) {
  TDrawFormServices* Owner = ShownOwner(Rect(40, 40, 540, 440));
  TDrawFormServices* Dlg = Window(ffs_Dialog, Rect(100, 100, 500, 300));
  auto* Form = new TFrameDialogForm(Dlg->Root, true, true, true);
  auto* ApplyLog = new TSvcReports;
  // The handler is on the heap and in Owned because the Apply button, which reports to it, lives
  // until TearDown. A local would be gone by then.
  Owned.push_back(ApplyLog);
  TSvcReports& Apply = *ApplyLog;
  // An empty text asks for the standard caption, "Ok" here and "Cancel" below.
  TFrameButton* Ok = Form->AddOkBtn(u"");
  TFrameButton* Cancel = Form->AddCancelBtn(u"");
  TButtonsPanel* Row = Form->GetButtons();
  // Width and position are taken with two buttons in the row, so that the effect of the third can
  // be measured against them.
  const int32_t TwoWide = Row->GetRequiredWidth();
  const int32_t OkX = Ok->GetOrigin().X;
  TFrameButton* Third = Row->AddButton(u"Apply", u"apply", &Apply);
  ASSERT_NE(Third, nullptr);
  EXPECT_EQ(Ok->GetName(), u"{BCE04BDD-5BD4-4F17-84A8-57933FAF6C5A}");
  EXPECT_EQ(Cancel->GetName(), u"{11B26CFF-2F32-4603-BE9D-78D2CAFB49BB}");
  EXPECT_EQ(Ok->GetCaption()->Text, u"Ok");
  EXPECT_EQ(Cancel->GetCaption()->Text, u"Cancel");
  EXPECT_EQ(Row->GetRequiredWidth(), TwoWide + Third->Width + Row->Spacing);
  // The row is aligned to the right: a new button takes the outer place and moves the others left
  // by its width and one spacing.
  EXPECT_EQ(Ok->GetOrigin().X, OkX - Third->Width - Row->Spacing);
  EXPECT_EQ(Third->GetOrigin().X + Third->Width, Row->Width - Row->ButtonMargins.Right);
  EXPECT_EQ(Row->GetOrigin().Y + Row->Height, Form->Height);
  EXPECT_EQ(Form->Container->Height, Form->Height - Row->Height);
  Form->SetContainerSize(300, 120);
  // The size given is that of the container alone, so the root grows by the height of the button
  // row below it.
  EXPECT_EQ(Dlg->Root->Height, 120 + Row->GetRequiredHeight(0));
  // The input of the cases is queued before ShowModal is called, and it needs a window ID to go
  // to.
  const uint32_t DlgID = Realize(Dlg);
  ASSERT_NE(DlgID, 0u);
  struct {
    const char* Name;
    std::vector<SDL_Scancode> Keys;
    bool ClickApply;
    bool Want;
    int32_t ApplyClicks;
  } Cases[] = {
      {"Return", {SDL_SCANCODE_RETURN}, false, true, 0},
      {"Escape", {SDL_SCANCODE_ESCAPE}, false, false, 0},
      {"Apply, then Escape", {SDL_SCANCODE_ESCAPE}, true, false, 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Apply.Clicks = 0;
    if (C.ClickApply) {
      // Both points are absolute, and their difference is the button's middle in window
      // coordinates, which is what the click takes.
      const TPoint P = Third->ClientToAbsolute(Third->Width / 2, Third->Height / 2);
      const TPoint R = Dlg->Root->ClientToAbsolute(0, 0);
      sdltest::PushClick(SDL_GetWindowFromID(DlgID), P.X - R.X, P.Y - R.Y);
    }
    for (SDL_Scancode K : C.Keys) sdltest::PushKey(SDL_GetWindowFromID(DlgID), K);
    // The queued input is handled inside the modal loop. Apply does not end it, so that case still
    // needs Escape to return.
    EXPECT_EQ(Dlg->ShowModal(Owner), C.Want);
    EXPECT_EQ(Apply.Clicks, C.ApplyClicks);
  }
}

TEST_F(ServicesWindowFixture, TheModalButtonPairReportsOkAndCancelOnceEach) {
  TDrawFormServices* Dlg = Window(ffs_Dialog, Rect(100, 100, 500, 260));
  auto* Body = new TSvcBody(Dlg->Root);
  TSvcReports Reports;
  auto* Helper = new TModalFormHelper(Body, BtnSet(true, true));
  // Put at the front, the helper is the last thing TearDown frees in its reverse walk, after the
  // dialog that holds its buttons.
  Owned.insert(Owned.begin(), Helper);
  Helper->OnModalClick = MakeMethod<&TSvcReports::OnModal>(&Reports);
  ASSERT_NE(Helper->OkButton, nullptr);
  ASSERT_NE(Helper->CancelButton, nullptr);
  EXPECT_EQ(Helper->OkButton->GetCaption()->Text, u"Ok");
  EXPECT_EQ(Helper->CancelButton->GetCaption()->Text, u"Cancel");
  // Cancel is the outer button at the right edge.
  EXPECT_EQ(Helper->CancelButton->GetOrigin().X + Helper->CancelButton->Width, Body->Width - 10);
  // The gap between the two buttons is 10 pixels, the same as the distance of Cancel from the
  // right edge.
  EXPECT_EQ(Helper->OkButton->GetOrigin().X + Helper->OkButton->Width, Helper->CancelButton->GetOrigin().X - 10);
  Dlg->Show();
  sdltest::PumpSDL(4);
  SDL_Window* Win = SvcWindow(Dlg);
  // Escape reports 2 and Return reports 1. The dialog is shown without a modal loop, so it is
  // still there for the second key after the first has been reported.
  sdltest::PushKey(Win, SDL_SCANCODE_ESCAPE);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Reports.Modal, (std::vector<int32_t>{2}));
  sdltest::PushKey(Win, SDL_SCANCODE_RETURN);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Reports.Modal, (std::vector<int32_t>{2, 1}));
  // Resizing keeps the pair at the edge.
  Dlg->SetClientSize(600, 200);
  sdltest::PumpSDL(2);
  // The client area is now 600 by 200: the pair follows the right edge and is centred in the
  // height.
  EXPECT_EQ(Helper->CancelButton->GetOrigin().X + Helper->CancelButton->Width, 600 - 10);
  EXPECT_EQ(Helper->CancelButton->GetOrigin().Y, (200 - Helper->CancelButton->Height) / 2);
}

// The first case types without clearing the field: the old name is selected when the box opens, so
// the first letter replaces it.
TEST_F(ServicesWindowFixture, AnInputBoxReturnsTheTypedText) {
  TDrawFormServices* Owner = ShownOwner(Rect(40, 40, 640, 440));
  const uint32_t OwnerID = sdltest::FormWindowID(Owner);
  struct {
    const char* Name;
    std::vector<SDL_Scancode> Keys;
    bool Want;
    String WantText;
  } Cases[] = {
      {"typed over the selected text",
       {SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_SPACE, SDL_SCANCODE_2, SDL_SCANCODE_RETURN},
       true,
       u"hi 2"},
      {"unchanged, confirmed", {SDL_SCANCODE_RETURN}, true, u"old name"},
      {"Escape keeps the text", {SDL_SCANCODE_X, SDL_SCANCODE_ESCAPE}, false, u"old name"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<uint32_t> Px;
    int32_t W = 0, H = 0;
    TSvcModalScript Script;
    Script.Steps.push_back([&] {
      TSDLView* V = SvcNewestShownView(OwnerID);
      if (!V) return false;
      for (SDL_Scancode K : C.Keys) {
        // Taken just before the closing key is queued, because the window is gone once that key
        // has been handled.
        if (K == SDL_SCANCODE_RETURN || K == SDL_SCANCODE_ESCAPE) CaptureViewPixels(V, W, H, Px);
        sdltest::PushKey(static_cast<SDL_Window*>(V->NativeWindow()), K);
      }
      return true;
    });
    Script.Start();
    // Passed in as the first text and written back on confirmation. Escape must leave it as it
    // was, even though a letter was typed.
    String Text = u"old name";
    EXPECT_EQ(ShowFrameInputBox(Owner, Text, {}, u"New name:", u"Rename", u"", u"", false), C.Want);
    EXPECT_EQ(Text, C.WantText);
    if (!Px.empty()) sdltest::WritePortablePixmap(testing::TempDir() + "services_input_box.ppm", W, H, Px);
    // W comes from the capture, so this also fails when no box was found and W is still 0.
    EXPECT_EQ(W, 350);
  }
}

TEST_F(ServicesWindowFixture, AnInputBoxWithItemsIsNarrowerAndOkFollowsAnEmptyText) {
  // Given items and no text of its own, the box starts with the first item, and the two empty
  // button texts become "Ok" and "Cancel".
  TInputBoxFrame* Choice = AllocInputBox(u"Pick", u"Preset:", {u"HD", u"SD"}, u"", u"", false);
  ASSERT_NE(Choice, nullptr);
  Owned.push_back(Choice->FormServices);
  EXPECT_EQ(Choice->FormServices->Root->Width, 300);
  EXPECT_EQ(Choice->GetText(), u"HD");
  EXPECT_EQ(Choice->OkButton->GetCaption()->Text, u"Ok");
  EXPECT_EQ(Choice->CancelButton->GetCaption()->Text, u"Cancel");

  TInputBoxFrame* Box = AllocInputBox(u"Name", u"Name:", {}, u"&Rename", u"Keep", true);
  ASSERT_NE(Box, nullptr);
  Owned.push_back(Box->FormServices);
  EXPECT_EQ(Box->FormServices->Root->Width, 350);
  // Has to be connected before the texts are set below, as Ok is switched by the change of the
  // text.
  Box->OnTextChange = MakeMethod<&TInputBoxFrame::DoCheckEmptyStr>(Box);
  Box->SetText(u"");
  EXPECT_FALSE(Box->OkButton->GetEnabled());
  Box->SetText(u"abc");
  EXPECT_TRUE(Box->OkButton->GetEnabled());
  // The last argument of AllocInputBox hides what is typed, so "abc" shows as three asterisks. The
  // cast holds because SetUp installs the allocator of the fake field.
  EXPECT_EQ(static_cast<servicestest::TFakeInputField*>(Box->Edit)->Shown->Text, u"***");
}

// ---- Popups ---------------------------------------------------------------------------

struct TSvcPopupCase {
  const char* Name;
  TRect OwnerBounds;
  TRect Control;  // in the owner's client area
  // Up opens the popup above the control instead of below it, and Right lines up the right edges
  // instead of the left ones.
  bool Up, Right;
};

// Two limits work together here: PlacePopup holds the side the popup grows towards, and the
// platform then keeps the window inside the work area. The cases named after the platform depend
// on the second limit.
TEST_F(ServicesWindowFixture, APopupAtAControlStaysOnTheMonitorNearEachEdge) {
  TScreenMonitor* M = Screen()->GetMonitor(0);
  ASSERT_NE(M, nullptr);
  const TRect A = M->GetWorkAreaRect();
  const TSvcPopupCase Cases[] = {
      {"bottom edge, dropping down: pushed up",
       Bounds(200, A.Bottom - 160, 400, 150),
       {20, 100, 120, 124},
       false,
       false},
      {"top edge, opening upwards: pushed down", Bounds(200, A.Top + 10, 400, 150), {20, 20, 120, 44}, true, false},
      {"right edge, left-aligned: kept inside by the platform",
       Bounds(A.Right - 260, 300, 250, 150),
       {150, 40, 240, 64},
       false,
       false},
      {"left edge, right-aligned: kept inside by the platform",
       Bounds(A.Left + 10, 300, 250, 150),
       {10, 40, 90, 64},
       false,
       true},
      {"room around", Bounds(300, 300, 400, 300), {50, 50, 150, 74}, false, false},
  };
  for (const TSvcPopupCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDrawFormServices* Owner = ShownOwner(C.OwnerBounds);
    TFramePanel* Ctl = AllocFramePanel(Owner->Root->FirstChild()->AddFrame(), u"ctl");
    Ctl->SetBoundsRect(C.Control);
    auto* P = new TPopupForm(pdm_Default);
    Owned.push_back(P->FormServices);
    P->SetSize(220, 160);
    // The anchor is the control's corner where the popup starts: the bottom left normally, the top
    // edge when opening upwards, the right edge when right-aligned.
    const TPoint Anchor = Ctl->ClientToAbsolute(C.Right ? Ctl->Width : 0, C.Up ? 0 : Ctl->Height);
    ASSERT_TRUE(P->Popup(Ctl, C.Up, C.Right));
    sdltest::PumpSDL(4);
    const TRect B = P->FormServices->GetBoundsRect();
    EXPECT_EQ(RectWidth(B), 220);
    EXPECT_EQ(RectHeight(B), 160);
    EXPECT_GE(B.Left, A.Left);
    EXPECT_GE(B.Top, A.Top);
    EXPECT_LE(B.Right, A.Right);
    EXPECT_LE(B.Bottom, A.Bottom);
    // Our placement, then the platform's keeping inside the usable area.
    TPoint Want = PlacePopup(Anchor, {220, 160}, C.Up, C.Right, &A);
    // A left-aligned popup whose anchor is 110 pixels from the right edge would reach 110 pixels
    // past it. PlacePopup leaves that alone, and this step moves it to A.Right - 220.
    Want.X = std::max(A.Left, std::min(Want.X, A.Right - 220));
    Want.Y = std::max(A.Top, std::min(Want.Y, A.Bottom - 160));
    EXPECT_EQ(B.Left, Want.X);
    EXPECT_EQ(B.Top, Want.Y);
    EXPECT_FALSE(P->Popup(Ctl, C.Up, C.Right));  // refused while open
    P->Close();
    sdltest::PumpSDL(2);
    // Closing clears the owner, so the popup can be opened at another control later.
    EXPECT_EQ(P->Owner, nullptr);
  }
}

// Whatever closes the popup, OnClose must be called once, the owner must lose the popup from its
// count, and the popup must be able to open and close again.
TEST_F(ServicesWindowFixture, APopupClosesOnceForEachClosingRule) {
  TDrawFormServices* Owner = ShownOwner(Rect(100, 100, 700, 500));
  TDrawFormServices* Other = ShownOwner(Rect(750, 100, 950, 300));
  TFrameControl* Body = Owner->Root->FirstChild();
  enum TRule { Escape, OutsideClick, FocusLoss, OwnerMoved, OwnerResized, CloseTwice };
  const struct {
    const char* Name;
    TRule Rule;
  } Cases[] = {{"Escape", Escape},
               {"a click in the owner", OutsideClick},
               {"focus loss", FocusLoss},
               {"the owner moved", OwnerMoved},
               {"the owner resized", OwnerResized},
               {"Close called twice", CloseTwice}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* P = new TPopupForm(pdm_Default);
    Owned.push_back(P->FormServices);
    P->SetSize(150, 100);
    TSvcCloseLog Log;
    P->OnClose = MakeMethod<&TSvcCloseLog::Closed>(&Log);
    if (C.Rule == FocusLoss) {
      // The owner holds the focus while its popup is open.
      SDL_Event E{};
      E.type = SDL_WINDOWEVENT;
      E.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      E.window.windowID = sdltest::FormWindowID(Owner);
      SDL_PushEvent(&E);
      sdltest::PumpSDL(3);
    }
    ASSERT_TRUE(P->Popup(Body, false, false));
    sdltest::PumpSDL(4);
    ASSERT_TRUE(P->FormServices->GetVisible());
    EXPECT_EQ(P->Owner, Owner);
    // Taken before the rule is applied, so that the click outside can be counted against it.
    const int32_t Presses = static_cast<TSvcBody*>(Body)->Presses;
    switch (C.Rule) {
      case Escape:
        sdltest::PushKey(SvcWindow(Owner), SDL_SCANCODE_ESCAPE);
        break;
      case OutsideClick:
        sdltest::PushClick(SvcWindow(Owner), 500, 350);
        break;
      case FocusLoss: {
        // Another window takes the focus from the owner and its popup.
        SDL_Event E{};
        // SDL_PushEvent copies the event, so one struct serves for all three. Popup and owner both
        // lose the focus before the other window gains it, so it does not simply pass between the
        // two.
        E.type = SDL_WINDOWEVENT;
        E.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        E.window.windowID = sdltest::FormWindowID(P->FormServices);
        SDL_PushEvent(&E);
        E.window.windowID = sdltest::FormWindowID(Owner);
        SDL_PushEvent(&E);
        E.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        E.window.windowID = sdltest::FormWindowID(Other);
        SDL_PushEvent(&E);
        break;
      }
      case OwnerMoved:
        Owner->SetPos(120, 110);
        break;
      case OwnerResized:
        Owner->SetClientSize(640, 420);
        break;
      case CloseTwice:
        // The second call finds the popup already closed and must not report again.
        P->Close();
        P->Close();
        break;
    }
    sdltest::PumpSDL(6);
    EXPECT_EQ(Log.Closes, 1);
    EXPECT_FALSE(P->FormServices->GetVisible());
    EXPECT_EQ(P->Owner, nullptr);
    EXPECT_EQ(Owner->GetPopupsCount(), 0);
    if (C.Rule == OutsideClick) {
      // The click that closes the popup is not swallowed: the owner's body gets it as well.
      EXPECT_EQ(static_cast<TSvcBody*>(Body)->Presses, Presses + 1);
    }
    // Shown again, it closes again.
    ASSERT_TRUE(P->Popup(Body, false, false));
    sdltest::PumpSDL(3);
    P->Close();
    sdltest::PumpSDL(2);
    EXPECT_EQ(Log.Closes, 2);
  }
}

// Indices count the divider too: One is 0, Two is 1, the divider 2 and Three 3. A cancelled menu
// answers -1, whatever was hovered before.
TEST_F(ServicesWindowFixture, APopupMenuAnswersTheClickedItemOrACancel) {
  TDrawFormServices* Owner = ShownOwner(Rect(100, 100, 600, 500));
  TFrameControl* Body = Owner->Root->FirstChild();
  TFramePanel* Combo = AllocFramePanel(Body->AddFrame(), u"combo");
  Combo->SetBoundsRect({20, 20, 220, 44});
  enum TAct { ClickTwo, ClickDivider, Escape, ArrowsAndReturn, OutsideClick };
  const struct {
    const char* Name;
    TAct Act;
    bool Cancelled;
    int32_t Index;
  } Cases[] = {{"a click on an item", ClickTwo, false, 1},
               {"a click on the divider, then Escape", ClickDivider, true, -1},
               {"Escape", Escape, true, -1},
               {"arrows and Return", ArrowsAndReturn, false, 1},
               {"a click outside", OutsideClick, true, -1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Menu = new TPopupMenu(Owner);
    Owned.push_back(Menu->FormServices);
    ASSERT_NE(Menu->ListBox, nullptr);
    EXPECT_EQ(Menu->ListBox->GetName(), u"MenuListBox");
    Menu->AddItem(u"One");
    Menu->AddItem(u"Two");
    Menu->AddDiv();
    Menu->AddItem(u"Three");
    Menu->UpdateSize(Combo->Width);
    // Rows of the list's item height, the divider between Two and Three.
    TFrameList* MenuList = static_cast<TFramePopupListBox*>(Menu->ListBox)->List;
    const int32_t IH = MenuList->GetItem(0)->Height, DH = MenuList->GetItem(2)->Height;
    ASSERT_GT(IH, 0);
    EXPECT_EQ(Menu->Width, Combo->Width);
    // Three rows and the divider, plus one pixel of border at the top and one at the bottom.
    EXPECT_EQ(Menu->Height, IH * 3 + DH + 2);
    TSvcCloseLog Log;
    Menu->OnClose = MakeMethod<&TSvcCloseLog::Closed>(&Log);
    // The pointer away from where the menu opens, so that it selects nothing.
    sdltest::PushMotion(SvcWindow(Owner), 400, 350);
    sdltest::PumpSDL(2);
    ASSERT_TRUE(Menu->Popup(Combo, false, false));
    sdltest::PumpSDL(4);
    SDL_Window* MenuWin = SvcWindow(Menu->FormServices);
    ASSERT_NE(MenuWin, nullptr);
    switch (C.Act) {
      case ClickTwo:
        // The middle of the second row: one pixel of border, one full row and half of the next.
        sdltest::PushClick(MenuWin, 30, 1 + IH + IH / 2);
        break;
      case ClickDivider:
        // A divider is no choice: the menu stays open with no index.
        sdltest::PushClick(MenuWin, 30, 1 + 2 * IH + DH / 2);
        sdltest::PumpSDL(4);
        EXPECT_EQ(Log.Closes, 0);
        EXPECT_EQ(Menu->GetSelIndex(), -1);
        // The key goes to the owner's window, as in the other keyboard cases, and must still reach
        // the open menu.
        sdltest::PushKey(SvcWindow(Owner), SDL_SCANCODE_ESCAPE);
        break;
      case Escape:
        sdltest::PushMotion(MenuWin, 30, 1 + IH / 2);  // hovering selects, but chooses nothing
        sdltest::PumpSDL(4);
        EXPECT_EQ(Menu->GetSelIndex(), 0);
        sdltest::PushKey(SvcWindow(Owner), SDL_SCANCODE_ESCAPE);
        break;
      case ArrowsAndReturn:
        // With nothing selected, the first Down goes to index 0 and the second to index 1, which
        // Return then chooses.
        sdltest::PushKey(SvcWindow(Owner), SDL_SCANCODE_DOWN);
        sdltest::PushKey(SvcWindow(Owner), SDL_SCANCODE_DOWN);
        sdltest::PushKey(SvcWindow(Owner), SDL_SCANCODE_RETURN);
        break;
      case OutsideClick:
        sdltest::PushClick(SvcWindow(Owner), 400, 300);
        break;
    }
    sdltest::PumpSDL(6);
    EXPECT_EQ(Log.Closes, 1);
    EXPECT_EQ(Menu->Cancelled, C.Cancelled);
    EXPECT_EQ(Menu->GetSelIndex(), C.Index);
    // The log ends with this pass of the loop while the menu lives until TearDown, so the
    // connection is cut before the last Close.
    Menu->OnClose = {};
    Menu->Close();
    sdltest::PumpSDL(2);
  }
}

// The maximum height leaves two pixels of the work area for the menu's border. A list taller than
// that is cut to it and gets a scroll bar.
TEST_F(ServicesWindowFixture, AMenuTallerThanTheWorkAreaIsLimitedAndScrolls) {
  TDrawFormServices* Owner = ShownOwner(Rect(100, 100, 400, 300));
  auto* Menu = new TPopupMenu(Owner);
  Owned.push_back(Menu->FormServices);
  for (int I = 0; I < 80; ++I) Menu->AddItem(u"Item " + UTF8ToWideString(std::to_string(I)));
  const int32_t Work = RectHeight(MainWorkArea());
  EXPECT_EQ(Menu->MaxHeight, Work - 2);
  Menu->UpdateSize(100);
  const int32_t IH = static_cast<TFramePopupListBox*>(Menu->ListBox)->List->GetItem(0)->Height;
  EXPECT_EQ(Menu->ListBox->Height, std::min(80 * IH, Work - 2));
  EXPECT_EQ(Menu->Height, Menu->ListBox->Height + 2);
  // The width is checked only when the 80 rows really exceed the limit, since a very high screen
  // could hold them without a bar.
  if (80 * IH > Work - 2) {
    // Widened by the bar: the view keeps the asked width.
    EXPECT_GT(Menu->Width, 100 + 2);
    // The difference between the list box and its view is the width of the bar, so the menu is
    // view, bar and two border pixels wide.
    EXPECT_EQ(Menu->ListBox->GetViewWidth(), Menu->Width - 2 - (Menu->ListBox->Width - Menu->ListBox->GetViewWidth()));
  }
}

// pdm_Default follows DEFPOPUPDARKMODE and not the application's DARKMODE, and an explicit mode
// overrides both.
TEST_F(ServicesWindowFixture, DefaultPopupsAreLightWhateverTheApplicationsMode) {
  const bool Saved = DARKMODE;
  struct {
    bool AppDark, DefPopupDark;
    TPopupDarkMode Mode;
    bool WantDark;
  } Cases[] = {{true, false, pdm_Default, false},
               {false, true, pdm_Default, true},
               {false, false, pdm_Dark, true},
               {true, true, pdm_Light, false}};
  for (const auto& C : Cases) {
    DARKMODE = C.AppDark;
    // Both switches are global to the process and must be set before the popup is made, as its
    // styles are chosen in the constructor.
    DEFPOPUPDARKMODE = C.DefPopupDark;
    auto* P = new TPopupForm(C.Mode);
    Owned.push_back(P->FormServices);
    EXPECT_EQ(DARKMODE, C.AppDark);  // restored
    EXPECT_EQ(P->GetControlStyles()->GetDark(), C.WantDark);
  }
  // TearDown does not restore these switches. The checks above are EXPECTs, which do not leave the
  // test early, so a failed one still gets here.
  DARKMODE = Saved;
  DEFPOPUPDARKMODE = false;
}

}  // namespace
