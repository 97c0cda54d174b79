// The drawn menu bar in real windows on the test display, driven by SDL
// events through the platform's pump: a window whose actions fill its menu
// bar, a click on "File" that opens its drawn menu and a click on an item
// that runs its action, submenus, Alt with a caption's letter, a shortcut
// through the actions' set, the bar reduced while a modal window runs over
// the window, and popups requested through the menu services. The menus'
// list box is the lists library's popup list box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "StateWait.h"
#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/lists/ToolkitLists.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/menus/MenuDesc.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/StyledScrollBar.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/menus/ActionsSet.h"
#include "toolkit/menus/DrawnMenuServices.h"
#include "toolkit/menus/MainMenuActionsHelper.h"
#include "toolkit/menus/MenuBar.h"
#include "toolkit/menus/MenuPopup.h"
#include "toolkit/services/PopupListBox.h"

namespace {

enum : int32_t { MbFile = 1, MbOpen, MbQuit, MbRecent, MbRecentA, MbRecentB, MbEdit, MbCopy, MbHelp, MbAbout };

SDL_Window* MbWindow(TFormServices* S) {
  auto* D = dynamic_cast<TDrawFormServices*>(S);
  auto* C = D && D->Form ? dynamic_cast<TSDLFormController*>(D->Form->Controller) : nullptr;
  return C && C->View ? SDL_GetWindowFromID(C->View->WindowID()) : nullptr;
}

// The X window of a window of the services, 0 for none.
uint64_t MbXWindow(TFormServices* S) {
  auto* D = dynamic_cast<TDrawFormServices*>(S);
  auto* C = D && D->Form ? dynamic_cast<TSDLFormController*>(D->Form->Controller) : nullptr;
  return C ? X11WindowOf(C->View) : 0;
}

// Runs xdotool with Args on the test display; true when it succeeded.
bool MbXdotool(const std::string& Args) { return std::system(("xdotool " + Args).c_str()) == 0; }

// Steps run one at a time from SDL's queue, also inside a modal window's
// run: each answers whether it is done (false: again at the next round).
struct TMbScript;
TMbScript* MbActiveScript = nullptr;
uint32_t MbPokeEvent = 0;
struct TMbScript {
  std::vector<std::function<bool()>> Steps;
  size_t Next = 0;
  void Start() {
    if (MbPokeEvent == 0) MbPokeEvent = SDL_RegisterEvents(1);
    MbActiveScript = this;
    TSDLApplication::OnSDLEvent = &TMbScript::OnEvent;
    Poke();
  }
  ~TMbScript() {
    if (MbActiveScript == this) MbActiveScript = nullptr;
  }
  static void Poke() {
    SDL_Event E{};
    E.type = MbPokeEvent;
    SDL_PushEvent(&E);
  }
  static bool OnEvent(const SDL_Event& E) {
    if (E.type != MbPokeEvent) return false;
    TMbScript* S = MbActiveScript;
    if (!S || S->Next >= S->Steps.size()) return true;
    SDL_Delay(20);
    if (S->Steps[S->Next]()) ++S->Next;
    if (S->Next < S->Steps.size()) Poke();
    return true;
  }
};

// The window's actions: what ran, in order.
struct TMbCommands {
  std::vector<std::string> Ran;
  TActionsSet* Set = nullptr;
  void Exec(TRefObject*, TAction* A) { Ran.push_back(StringToSysPath(A->GetName())); }
  void Shortcut(TKeyboardData* D) {
    if (D->Action == kDown && Set && Set->PerformShortcut(D->Key, D->Shift)) D->Handled = true;
  }
};

struct MenuBarWindowFixture : testing::Test {
  TDrawFormServices* Win = nullptr;
  TActionsSet* Set = nullptr;
  TMainMenuActionsHelper* Helper = nullptr;
  TFramePanel* Body = nullptr;
  TMbCommands Cmd;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareFormServicesWindowSuite();
    // What the first drawn menu of the process makes for the process's life
    // (the popup look's styles, the list's scroll bar style and its arrow
    // pictures) is made now as well, on an application that runs: closing
    // the suite's first window ended the one made above.
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawnMenus();
    InstallToolkitLists();
    if (auto* S = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false))) {
      S->SetBoundsRect(Rect(0, 0, 80, 80));
      S->Show();
      sdltest::PumpSDL(3);
      auto* M = new TMenuDesc(u"warm");
      M->AddItem(u"x", u"x")->SetShortcutStr(u"Ctrl+X", LAST_MENU_ITEM);
      S->GetMenu()->ShowPopup(10, 10, M, true);
      sdltest::PumpSDL(4);
      // The arrows of its list's scroll bars in every direction and state,
      // which the popup look's scroll style keeps once drawn; and a choice.
      if (auto* D = dynamic_cast<TDrawnMenuServices*>(S->GetMenu()))
        if (TMenuPopup* P = D->GetOpenPopup()) {
          if (TScrollStyle* St = GetScrollStyle(P->ListBox))
            for (int32_t Dir = 0; Dir < 4; ++Dir)
              for (TIconState State : {is_Normal, is_Hot, is_Disabled}) St->GetIcon(Dir, State);
          sdltest::PushClick(MbWindow(P->FormServices), 10, 10);
          sdltest::PumpSDL(4);
        }
      // And a popup of each look.
      for (TPopupDarkMode Mode : {pdm_Light, pdm_Dark}) {
        auto* P = new TPopupForm(Mode);
        P->SetSize(120, 60);
        P->PopupAtPos(S, {10, 10});
        sdltest::PumpSDL(3);
        P->Close();
        sdltest::PumpSDL(2);
        P->FormServices->Free();
      }
      S->Free();
      sdltest::PumpSDL(2);
    }
    ALLOCPOPUPLISTBOX = nullptr;
    ALLOCMENUSERVICES = nullptr;
  }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    InstallDrawnMenus();
    InstallToolkitLists();
    Win = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(Win, nullptr);
    Win->SetBoundsRect(Rect(60, 60, 560, 420));
    Body = AllocFramePanel(Win->Root->AddFrame(), u"Body");
    Body->SetBoundsRect({0, 0, 500, 360});
    Body->SetColor(FColorA(200, 230, 200, 255));

    Set = new TActionsSet(nullptr, u"MenuBarTest");
    Cmd.Set = Set;
    Set->SetCallbacks(MakeMethod<&TMbCommands::Exec>(&Cmd), {});
    Set->Reg(MbFile, u"File", u"=&File");
    Set->Reg(MbOpen, u"Open", u"=&Open...")->SetShortcutStr(u"Ctrl+O", u',');
    Set->Reg(MbQuit, u"Quit", u"=&Quit")->SetShortcutStr(u"Ctrl+Q", u',');
    Set->Reg(MbRecent, u"Recent", u"=Open &recent");
    Set->Reg(MbRecentA, u"RecentA", u"=a.mp4");
    Set->Reg(MbRecentB, u"RecentB", u"=b.mp4");
    Set->Reg(MbEdit, u"Edit", u"=&Edit");
    Set->Reg(MbCopy, u"Copy", u"=&Copy")->Disabled = true;
    Set->Reg(MbHelp, u"Help", u"=&Help");
    Set->Reg(MbAbout, u"About", u"=&About");
    auto Recent = TRef<TActionsList>::Adopt(Set->MakeActionsListI({MbRecentA, MbRecentB}));
    Set->GetAction(MbRecent)->SetSubItems(Recent.Get());
    auto FileItems = TRef<TActionsList>::Adopt(Set->MakeActionsListI({MbOpen, MbRecent, 99, MbQuit}));
    auto EditItems = TRef<TActionsList>::Adopt(Set->MakeActionsListI({MbCopy}));
    auto HelpItems = TRef<TActionsList>::Adopt(Set->MakeActionsListI({MbAbout}));
    Helper = new TMainMenuActionsHelper(Win);
    ASSERT_NE(Helper->GetMenu(), nullptr);
    Helper->BeginUpdate();
    Helper->Add(Set->GetAction(MbFile), FileItems.Get());
    Helper->Add(Set->GetAction(MbEdit), EditItems.Get());
    Helper->Add(Set->GetAction(MbHelp), HelpItems.Get());
    Helper->EndUpdate();
    Win->OnShortcut = MakeMethod<&TMbCommands::Shortcut>(&Cmd);
    Win->Show();
    sdltest::PumpSDL(6);
  }
  void TearDown() override {
    TRefObject::Free(Helper);
    TRefObject::Free(Win);
    sdltest::PumpSDL(2);
    TRefObject::Free(Set);
    ALLOCPOPUPLISTBOX = nullptr;
    ALLOCMENUSERVICES = nullptr;
    ALLOCFORMFUNC = nullptr;
    TSDLApplication::OnSDLEvent = nullptr;
    MbActiveScript = nullptr;
    TRefObject::Free(App);
  }

  TDrawnMenuServices* Menus() const { return dynamic_cast<TDrawnMenuServices*>(Win->GetMenu()); }
  TMenuBar* Bar() const { return Menus() ? Menus()->GetBar() : nullptr; }
  // The centre of bar cell Index in window pixels.
  TPoint CellCentre(int32_t Index) const {
    TFramePanel* C = Bar()->GetCell(Index);
    const TPoint O = C->ClientToAbsolute(C->Width / 2, C->Height / 2);
    const TPoint W = Win->Root->ClientToAbsolute(0, 0);
    const TPoint R = Win->Root->GetOrigin();
    return {O.X - W.X + R.X, O.Y - W.Y + R.Y};
  }
  void ClickCell(int32_t Index) {
    const TPoint P = CellCentre(Index);
    const bool WasOpen = Menus()->GetOpenPopup() != nullptr;
    sdltest::PushClick(MbWindow(Win), P.X, P.Y);
    sdltest::PumpSDL(6);
    // A busy X server may take longer: every click here opens or closes.
    EXPECT_TRUE(testwait::WaitFor(WasOpen ? "the menu closed by the click" : "the menu opened by the click",
                                  [&] { return (Menus()->GetOpenPopup() != nullptr) != WasOpen; },
                                  [] { sdltest::PumpSDL(1); }));
  }
  // A click on row Index of Popup's list.
  static void ClickRow(TMenuPopup* Popup, int32_t Index) {
    TFrameControl* Row = Popup->GetRow(Index);
    ASSERT_NE(Row, nullptr);
    const TPoint P = Row->ClientToAbsolute(10, Row->Height / 2);
    const TPoint O = Popup->FormServices->Root->ClientToAbsolute(0, 0);
    sdltest::PushClick(MbWindow(Popup->FormServices), P.X - O.X, P.Y - O.Y);
    sdltest::PumpSDL(6);
  }
  std::vector<String> RowTexts(TMenuPopup* P) const {
    std::vector<String> R;
    auto* L = dynamic_cast<TFramePopupListBox*>(P->ListBox);
    for (int32_t I = 0; L && I < L->List->GetCount(); ++I) {
      TFrameListItem* It = L->List->GetItem(I);
      // A divider shows as an empty row.
      TFrameCaption* C = dynamic_cast<TDivItem*>(It) ? nullptr : It->GetCaptionEx(false);
      R.push_back(C ? C->GetText() : String());
    }
    return R;
  }
};

TEST_F(MenuBarWindowFixture, TheBarTakesTheTopOfTheWindowAndShowsTheMenusCaptions) {
  TMenuBar* B = Bar();
  ASSERT_NE(B, nullptr);
  const int32_t H = B->GetBarHeight();
  EXPECT_GE(H, 22);
  // The root's area starts under the bar; the bar spans the client width.
  EXPECT_EQ(Win->Root->GetOrigin().Y, H);
  EXPECT_EQ(Win->Root->Height, 360 - H);
  EXPECT_EQ(B->Width, 500);
  EXPECT_EQ(B->GetOrigin().Y, -H);
  ASSERT_NE(B->GetCell(2), nullptr);
  EXPECT_EQ(B->GetCell(0)->Caption, u"File");
  EXPECT_EQ(B->GetCell(1)->Caption, u"Edit");
  EXPECT_EQ(B->GetCell(2)->Caption, u"Help");
  EXPECT_LT(B->GetCell(0)->GetOrigin().X + B->GetCell(0)->Width, B->GetCell(1)->GetOrigin().X + 1);
  // The window's pixels: the bar's background above, the body below.
  std::vector<uint32_t> Px;
  int32_t W = 0, Hh = 0;
  auto* C = dynamic_cast<TSDLFormController*>(Win->Form->Controller);
  ASSERT_TRUE(CaptureViewPixels(C->View, W, Hh, Px));
  sdltest::WritePortablePixmap(testing::TempDir() + "menubar.ppm", W, Hh, Px);
  TControlStyles* S = Win->Root->GetControlStyles();
  const TFColorA Fone = S->DlgFone;
  sdltest::ExpectPixelNear(Px, W, W - 3, H / 2, uint32_t(Fone.R) << 16 | uint32_t(Fone.G) << 8 | Fone.B, "bar");
  sdltest::ExpectPixelNear(Px, W, W - 3, H + 5, 0xC8E6C8, "body");
  // A client size is the root's: the window grows by the bar.
  Win->SetClientSize(420, 300);
  sdltest::PumpSDL(4);
  EXPECT_EQ(B->Width, 420);
  EXPECT_EQ(Win->Root->GetOrigin().Y, H);
  EXPECT_EQ(Win->Root->Height, 300);
  EXPECT_EQ(RectHeight(Win->GetBoundsRect()), 300 + H);
}

TEST_F(MenuBarWindowFixture, AClickOnFileOpensItsMenuAndAClickOnAnItemRunsItsAction) {
  ClickCell(0);
  TMenuPopup* P = Menus()->GetOpenPopup();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(Menus()->GetOpenIndex(), 0);
  EXPECT_EQ(Bar()->GetOpenIndex(), 0);
  EXPECT_EQ(RowTexts(P), (std::vector<String>{u"Open...", u"Open recent", u"", u"Quit"}));
  // The popup opens under the cell.
  const TRect PB = P->FormServices->GetBoundsRect();
  const TPoint CellBottom = Bar()->GetCell(0)->ClientToAbsolute(0, Bar()->GetCell(0)->Height);
  EXPECT_EQ(PB.Left, CellBottom.X);
  EXPECT_EQ(PB.Top, CellBottom.Y);
  ClickRow(P, 3);
  EXPECT_EQ(Cmd.Ran, std::vector<std::string>{"Quit"});
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);
  EXPECT_EQ(Bar()->GetOpenIndex(), -1);

  // A second click on the open menu's cell closes it; a disabled item does
  // nothing and leaves the menu open.
  ClickCell(1);
  ASSERT_NE(Menus()->GetOpenPopup(), nullptr);
  ClickRow(Menus()->GetOpenPopup(), 0);
  EXPECT_NE(Menus()->GetOpenPopup(), nullptr);
  ClickCell(1);
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);
  EXPECT_EQ(Cmd.Ran, std::vector<std::string>{"Quit"});
}

TEST_F(MenuBarWindowFixture, SubmenusOpenBesideTheirItemAndTheirItemsRunToo) {
  ClickCell(0);
  TMenuPopup* P = Menus()->GetOpenPopup();
  ASSERT_NE(P, nullptr);
  ClickRow(P, 1);
  ASSERT_NE(P->Child, nullptr);
  EXPECT_EQ(RowTexts(P->Child), (std::vector<String>{u"a.mp4", u"b.mp4"}));
  EXPECT_EQ(P->Child->FormServices->GetBoundsRect().Left, P->FormServices->GetBoundsRect().Right - 1);
  ClickRow(P->Child, 1);
  EXPECT_EQ(Cmd.Ran, std::vector<std::string>{"RecentB"});
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);

  // By keys: Alt+F opens File with its first item highlighted, Down and
  // Right open the submenu of the second, which opens with its first item
  // highlighted: Return runs it.
  SDL_Window* W = MbWindow(Win);
  // The pointer away from where the menus open, so that it selects nothing.
  sdltest::PushMotion(W, 450, 300);
  sdltest::PumpSDL(2);
  sdltest::PushKey(W, SDL_SCANCODE_F, KMOD_LALT);
  sdltest::PumpSDL(6);
  P = Menus()->GetOpenPopup();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(Menus()->GetOpenIndex(), 0);
  EXPECT_EQ(P->GetSelIndex(), 0);
  sdltest::PushKey(W, SDL_SCANCODE_DOWN);
  sdltest::PushKey(W, SDL_SCANCODE_RIGHT);
  sdltest::PumpSDL(6);
  ASSERT_NE(P->Child, nullptr);
  ASSERT_TRUE(P->Child->FormServices->GetVisible());
  EXPECT_EQ(P->Child->GetSelIndex(), 0);
  sdltest::PushKey(W, SDL_SCANCODE_RETURN);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Cmd.Ran, (std::vector<std::string>{"RecentB", "RecentA"}));
  // Right on an item without a submenu moves to the next menu of the bar.
  sdltest::PushKey(W, SDL_SCANCODE_H, KMOD_LALT);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Menus()->GetOpenIndex(), 2);
  sdltest::PushKey(W, SDL_SCANCODE_RIGHT);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Menus()->GetOpenIndex(), 0);
  sdltest::PushKey(W, SDL_SCANCODE_ESCAPE);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);
}

// A bar filled as the program's windows fill theirs: the list names the
// top actions alone and each action carries its own submenu (sub-items on
// the action, sub-sub-items too). The bar's popups are built as popups of
// list items are, so they open, their submenus open and their items run;
// captions without an "&" answer Alt with their first letter, and F10 opens
// the first menu.
TEST_F(MenuBarWindowFixture, SubmenusHungOnTheActionsOpenFromTheBarAndF10OpensTheFirstMenu) {
  enum : int32_t { MbView = 50, MbZoom, MbZoomIn, MbZoomOut, MbTools, MbRun };
  Set->Reg(MbView, u"View", u"=View");
  Set->Reg(MbZoom, u"Zoom", u"=Zoom");
  Set->Reg(MbZoomIn, u"ZoomIn", u"=Zoom in");
  Set->Reg(MbZoomOut, u"ZoomOut", u"=Zoom out");
  Set->Reg(MbTools, u"Tools", u"=Tools");
  Set->Reg(MbRun, u"Run", u"=Run");
  auto Hang = [&](int32_t ID, std::initializer_list<int32_t> IDs) {
    auto L = TRef<TActionsList>::Adopt(Set->MakeActionsListI(IDs));
    Set->GetAction(ID)->SetSubItems(L.Get());
  };
  Hang(MbZoom, {MbZoomIn, MbZoomOut});
  Hang(MbView, {MbZoom, -1, MbAbout});
  Hang(MbTools, {MbRun});
  auto Top = TRef<TActionsList>::Adopt(Set->MakeActionsListI({MbView, MbTools}));
  Helper->SetActionsList(Top.Get(), false);
  sdltest::PumpSDL(4);
  ASSERT_NE(Bar()->GetCell(1), nullptr);
  EXPECT_EQ(Bar()->GetCell(0)->Caption, u"View");

  // By mouse: the cell opens the action's submenu, its item its own.
  ClickCell(0);
  TMenuPopup* P = Menus()->GetOpenPopup();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(RowTexts(P), (std::vector<String>{u"Zoom", u"", u"About"}));
  ClickRow(P, 0);
  ASSERT_NE(P->Child, nullptr);
  EXPECT_EQ(RowTexts(P->Child), (std::vector<String>{u"Zoom in", u"Zoom out"}));
  ClickRow(P->Child, 1);
  EXPECT_EQ(Cmd.Ran, std::vector<std::string>{"ZoomOut"});
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);
  // After a choice the very next press on the cell opens the menu again,
  // also when the system tells it as the second click of a double click
  // (the press on the item came just before).
  {
    SDL_Event E{};
    E.type = SDL_MOUSEBUTTONDOWN;
    E.button.windowID = SDL_GetWindowID(MbWindow(Win));
    E.button.button = SDL_BUTTON_LEFT;
    E.button.state = SDL_PRESSED;
    E.button.clicks = 2;
    E.button.x = CellCentre(0).X;
    E.button.y = CellCentre(0).Y;
    sdltest::PushMotion(MbWindow(Win), E.button.x, E.button.y);
    SDL_PushEvent(&E);
    sdltest::PushButton(MbWindow(Win), false, E.button.x, E.button.y);
  }
  sdltest::PumpSDL(2);
  ASSERT_NE(Menus()->GetOpenPopup(), nullptr);
  ClickCell(0);
  ASSERT_EQ(Menus()->GetOpenPopup(), nullptr);
  // The top action itself never runs as a command.
  ClickCell(1);
  ASSERT_NE(Menus()->GetOpenPopup(), nullptr);
  ClickRow(Menus()->GetOpenPopup(), 0);
  EXPECT_EQ(Cmd.Ran, (std::vector<std::string>{"ZoomOut", "Run"}));

  // By keys: F10 opens the first menu with Zoom highlighted (Right would
  // open its submenu), Down goes to About, Right to the next menu with its
  // first item highlighted, Return runs it; Alt+T (the first letter of
  // "Tools") opens Tools.
  SDL_Window* W = MbWindow(Win);
  sdltest::PushMotion(W, 450, 300);
  sdltest::PumpSDL(2);
  sdltest::PushKey(W, SDL_SCANCODE_F10);
  sdltest::PumpSDL(6);
  ASSERT_NE(Menus()->GetOpenPopup(), nullptr);
  EXPECT_EQ(Menus()->GetOpenIndex(), 0);
  EXPECT_EQ(Menus()->GetOpenPopup()->GetSelIndex(), 0);
  sdltest::PushKey(W, SDL_SCANCODE_DOWN);
  sdltest::PushKey(W, SDL_SCANCODE_RIGHT);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Menus()->GetOpenIndex(), 1);
  sdltest::PushKey(W, SDL_SCANCODE_RETURN);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Cmd.Ran, (std::vector<std::string>{"ZoomOut", "Run", "Run"}));
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);
  sdltest::PushKey(W, SDL_SCANCODE_T, KMOD_LALT);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Menus()->GetOpenIndex(), 1);
  sdltest::PushKey(W, SDL_SCANCODE_ESCAPE);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);
}

// A click on a cell of a window without the keyboard focus: the window
// manager gives the window the focus for that click, and the system tells
// the focus after the press (a moment later). The menu of the cell clicked
// opens and stays; the focus arriving opens no other menu (the window's
// activation moves its mouse state to the client's corner, which is the
// first cell of the bar). Moving the pointer to another cell still
// switches to that cell's menu.
TEST_F(MenuBarWindowFixture, AClickOnACellOfAWindowWithoutTheFocusOpensThatCellsMenuAlone) {
  auto* Other = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
  ASSERT_NE(Other, nullptr);
  Other->SetBoundsRect(Rect(700, 60, 900, 200));
  Other->Show();
  sdltest::PumpSDL(4);
  const auto Pump = [] { sdltest::PumpSDL(1); };
  // Another window has the focus: the bar's window has none.
  ASSERT_TRUE(MbXdotool("windowfocus --sync " + std::to_string(MbXWindow(Other))));
  ASSERT_TRUE(testwait::WaitFor("the other window active, the bar's window not",
                                [&] { return Other->Form->Active && !Win->Form->Active; }, Pump));
  // The press on "Edit" (X input at the cell's place on the screen), then
  // the focus the window manager gives for it.
  int32_t WX = 0, WY = 0;
  SDL_GetWindowPosition(MbWindow(Win), &WX, &WY);
  const TPoint P = CellCentre(1);
  ASSERT_TRUE(MbXdotool("mousemove --sync " + std::to_string(WX + P.X) + " " + std::to_string(WY + P.Y) + " click 1"));
  EXPECT_TRUE(testwait::WaitFor("the clicked cell's menu open", [&] { return Menus()->GetOpenIndex() == 1; }, Pump));
  ASSERT_TRUE(MbXdotool("windowfocus --sync " + std::to_string(MbXWindow(Win))));
  EXPECT_TRUE(testwait::WaitFor("the bar's window active", [&] { return Win->Form->Active; }, Pump));
  // What the activation posted (the popups' focus check) runs too.
  sdltest::PumpSDL(4);
  EXPECT_EQ(Menus()->GetOpenIndex(), 1);
  EXPECT_EQ(Bar()->GetOpenIndex(), 1);
  ASSERT_NE(Menus()->GetOpenPopup(), nullptr);
  EXPECT_TRUE(Menus()->GetOpenPopup()->FormServices->GetVisible());
  // The pointer moved over "Help" switches to its menu; Escape closes it.
  const TPoint N = CellCentre(2);
  ASSERT_TRUE(MbXdotool("mousemove --sync " + std::to_string(WX + N.X) + " " + std::to_string(WY + N.Y)));
  EXPECT_TRUE(testwait::WaitFor("the menu of the cell moved over", [&] { return Menus()->GetOpenIndex() == 2; }, Pump));
  sdltest::PushKey(MbWindow(Win), SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(testwait::WaitFor("the menu closed", [&] { return Menus()->GetOpenPopup() == nullptr; }, Pump));
  Other->Free();
  sdltest::PumpSDL(2);
}

// Where row Index of Popup shows on the screen: its left part, halfway down.
TPoint MbRowOnScreen(TMenuPopup* Popup, int32_t Index) {
  TFrameControl* Row = Popup->GetRow(Index);
  const TPoint P = Row->ClientToAbsolute(12, Row->Height / 2);
  const TPoint O = Popup->FormServices->Root->ClientToAbsolute(0, 0);
  int32_t X = 0, Y = 0;
  SDL_GetWindowPosition(MbWindow(Popup->FormServices), &X, &Y);
  return {X + P.X - O.X, Y + P.Y - O.Y};
}

bool MbMoveTo(const TPoint& P) {
  return MbXdotool("mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y));
}

// By X input, as a desktop's menus are worked: the button pressed on a cell
// of the bar, the pointer moved onto an item with the button held and let go
// there chooses the item (of the menu, and of a submenu the pointer opened
// on its way); the pointer resting on an item with a submenu opens it with
// no click, and resting on another item closes it again.
TEST_F(MenuBarWindowFixture, PressDragReleaseChoosesAndRestingOpensSubmenus) {
  const auto Pump = [] { sdltest::PumpSDL(1); };
  ASSERT_TRUE(MbXdotool("windowfocus --sync " + std::to_string(MbXWindow(Win))));
  int32_t WX = 0, WY = 0;
  SDL_GetWindowPosition(MbWindow(Win), &WX, &WY);
  const TPoint File{WX + CellCentre(0).X, WY + CellCentre(0).Y};
  struct TDrag {
    std::vector<int32_t> Path;  // rows of the menu, then of the submenu
    std::vector<std::string> Ran;
  } Drags[] = {
      {{3}, {"Quit"}},
      {{0, 3}, {"Quit"}},  // over "Open..." on the way
      {{1, 1}, {"RecentB"}},  // into the submenu "Open recent" opens
  };
  for (const TDrag& D : Drags) {
    Cmd.Ran.clear();
    ASSERT_TRUE(MbMoveTo(File));
    ASSERT_TRUE(MbXdotool("mousedown 1"));
    ASSERT_TRUE(testwait::WaitFor("File opened by the press", [&] { return Menus()->GetOpenPopup() != nullptr; }, Pump));
    TMenuPopup* P = Menus()->GetOpenPopup();
    TMenuPopup* In = P;
    for (size_t I = 0; I < D.Path.size(); ++I) {
      ASSERT_NE(In, nullptr);
      ASSERT_TRUE(MbMoveTo(MbRowOnScreen(In, D.Path[I])));
      ASSERT_TRUE(testwait::WaitFor("the row under the held button highlighted",
                                    [&] { return In->GetSelIndex() == D.Path[I]; }, Pump));
      if (I + 1 < D.Path.size() && In->Menu->GetItem(D.Path[I]).Submenu) {
        ASSERT_TRUE(testwait::WaitFor("the submenu the pointer rests on open",
                                      [&] { return In->Child && In->Child->FormServices->GetVisible(); }, Pump));
        In = In->Child;
      }
    }
    ASSERT_TRUE(MbXdotool("mouseup 1"));
    EXPECT_TRUE(testwait::WaitFor("the item chosen by the release", [&] { return Cmd.Ran == D.Ran; }, Pump));
    EXPECT_TRUE(testwait::WaitFor("the menus closed", [&] { return Menus()->GetOpenPopup() == nullptr; }, Pump));
  }

  // A click opens File; resting on "Open recent" opens its submenu without
  // a click, with nothing highlighted in it; resting on "Quit" closes it; a
  // short pass over "Open recent" opens nothing.
  Cmd.Ran.clear();
  ASSERT_TRUE(MbMoveTo(File));
  ASSERT_TRUE(MbXdotool("click 1"));
  ASSERT_TRUE(testwait::WaitFor("File opened by the click", [&] { return Menus()->GetOpenPopup() != nullptr; }, Pump));
  TMenuPopup* P = Menus()->GetOpenPopup();
  ASSERT_TRUE(MbMoveTo(MbRowOnScreen(P, 1)));
  ASSERT_TRUE(testwait::WaitFor("the submenu opened by resting on its item",
                                [&] { return P->Child && P->Child->FormServices->GetVisible(); }, Pump));
  EXPECT_EQ(P->Child->GetSelIndex(), -1);
  EXPECT_TRUE(Cmd.Ran.empty());
  ASSERT_TRUE(MbMoveTo(MbRowOnScreen(P, 3)));
  EXPECT_TRUE(testwait::WaitFor("the submenu closed by resting on another item",
                                [&] { return P->Child == nullptr; }, Pump));
  const int32_t Saved = MenuSubmenuDelayMs;
  MenuSubmenuDelayMs = 60000;
  ASSERT_TRUE(MbMoveTo(MbRowOnScreen(P, 1)));
  ASSERT_TRUE(testwait::WaitFor("the row under the pointer highlighted", [&] { return P->GetSelIndex() == 1; }, Pump));
  sdltest::PumpSDL(10);
  EXPECT_EQ(P->Child, nullptr);
  MenuSubmenuDelayMs = Saved;
  sdltest::PushKey(MbWindow(Win), SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(testwait::WaitFor("the menu closed", [&] { return Menus()->GetOpenPopup() == nullptr; }, Pump));
}

// By X input, clicks only, while the pointer's rests open submenus as well:
// a click on an item whose submenu the rest already opened keeps that very
// submenu open, and a click in it chooses there, also when both clicks come
// at once (the second on its way to the submenu before the first is
// handled, as on a busy machine). Rests of 300 ms and of none (the rest
// runs out between the pointer's move and the click) alike.
struct MenuBarClickAfterRest : MenuBarWindowFixture, testing::WithParamInterface<int32_t> {};

TEST_P(MenuBarClickAfterRest, AClickOnTheItemOfAnOpenSubmenuKeepsItAndAClickInItChooses) {
  const auto Pump = [] { sdltest::PumpSDL(1); };
  struct TDelay {
    int32_t Saved = MenuSubmenuDelayMs;
    ~TDelay() { MenuSubmenuDelayMs = Saved; }
  } Delay;
  MenuSubmenuDelayMs = GetParam();
  ASSERT_TRUE(MbXdotool("windowfocus --sync " + std::to_string(MbXWindow(Win))));
  int32_t WX = 0, WY = 0;
  SDL_GetWindowPosition(MbWindow(Win), &WX, &WY);
  const TPoint File{WX + CellCentre(0).X, WY + CellCentre(0).Y};
  const auto At = [](const TPoint& P) { return " mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y); };
  enum TWay { RestThenClicks, RestThenBothClicksAtOnce, MoveAndClickAtOnce };
  for (const TWay Way : {RestThenClicks, RestThenBothClicksAtOnce, MoveAndClickAtOnce}) {
    SCOPED_TRACE(testing::Message() << "way " << int(Way));
    Cmd.Ran.clear();
    ASSERT_TRUE(MbMoveTo(File));
    ASSERT_TRUE(MbXdotool("click 1"));
    ASSERT_TRUE(testwait::WaitFor("File opened by the click", [&] { return Menus()->GetOpenPopup() != nullptr; }, Pump));
    TMenuPopup* P = Menus()->GetOpenPopup();
    const auto SubmenuShows = [&] { return P->Child && P->Child->FormServices->GetVisible(); };
    const TPoint Recent = MbRowOnScreen(P, 1);
    if (Way == MoveAndClickAtOnce) {
      ASSERT_TRUE(MbXdotool(At(Recent) + " click 1"));
      ASSERT_TRUE(testwait::WaitFor("the submenu opened by the click", SubmenuShows, Pump));
    } else {
      ASSERT_TRUE(MbMoveTo(Recent));
      ASSERT_TRUE(testwait::WaitFor("the submenu opened by the rest", SubmenuShows, Pump));
    }
    TMenuPopup* Sub = P->Child;
    const TPoint B = MbRowOnScreen(Sub, 1);
    if (Way == RestThenBothClicksAtOnce) {
      ASSERT_TRUE(MbXdotool("click 1" + At(B) + " click 1"));
    } else {
      if (Way == RestThenClicks) {
        ASSERT_TRUE(MbXdotool("click 1"));
      }
      // The click and any rest still running are done with.
      sdltest::PumpSDL(30);
      EXPECT_EQ(P->Child, Sub);
      ASSERT_TRUE(SubmenuShows());
      ASSERT_TRUE(MbXdotool(At(B).substr(1) + " click 1"));
    }
    EXPECT_TRUE(testwait::WaitFor("b.mp4 chosen by the click",
                                  [&] { return Cmd.Ran == std::vector<std::string>{"RecentB"}; }, Pump));
    ASSERT_TRUE(testwait::WaitFor("the menus closed", [&] { return Menus()->GetOpenPopup() == nullptr; }, Pump));
  }
}

INSTANTIATE_TEST_SUITE_P(Rests, MenuBarClickAfterRest, testing::Values(300, 0));

TEST_F(MenuBarWindowFixture, CtrlQRunsTheQuitActionThroughTheActionsShortcuts) {
  SDL_Window* W = MbWindow(Win);
  sdltest::PushClick(W, 300, 200);
  sdltest::PumpSDL(4);
  sdltest::PushKey(W, SDL_SCANCODE_Q, KMOD_LCTRL);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Cmd.Ran, std::vector<std::string>{"Quit"});
  // The window took Ctrl+Q: it does not close by itself.
  EXPECT_TRUE(Win->GetVisible());
  // The menu services' own shortcut search is off: one run per press.
  sdltest::PushKey(W, SDL_SCANCODE_O, KMOD_LCTRL);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Cmd.Ran, (std::vector<std::string>{"Quit", "Open"}));
  // Alt with a letter no caption marks opens nothing.
  sdltest::PushKey(W, SDL_SCANCODE_Z, KMOD_LALT);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);
}

TEST_F(MenuBarWindowFixture, AModalRunOverTheWindowReducesTheBarToItsFirstMenu) {
  auto* Dlg = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Dialog, false));
  ASSERT_NE(Dlg, nullptr);
  Dlg->SetBoundsRect(Rect(120, 120, 320, 220));
  const int32_t BarH = Bar()->GetBarHeight();
  std::vector<bool> Shown;
  int32_t Cells = 0;
  TMbScript Script;
  Script.Steps = {
      [&] { return Dlg->GetVisible(); },
      [&] {
        for (int32_t I = 0; I < 3; ++I) Shown.push_back(Menus()->IsItemShown(I));
        for (int32_t I = 0; I < 3; ++I) Cells += Bar()->GetCell(I) ? 1 : 0;
        Dlg->CloseForm(true);
        return true;
      }};
  Script.Start();
  EXPECT_TRUE(Dlg->ShowModal(Win));
  EXPECT_EQ(Shown, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Cells, 1);
  sdltest::PumpSDL(4);
  // After the run the menus are back, the bar as high as before.
  EXPECT_FALSE(Menus()->IsReduced());
  EXPECT_NE(Bar()->GetCell(2), nullptr);
  EXPECT_EQ(Win->Root->GetOrigin().Y, BarH);
  ClickCell(2);
  ASSERT_NE(Menus()->GetOpenPopup(), nullptr);
  ClickRow(Menus()->GetOpenPopup(), 0);
  EXPECT_EQ(Cmd.Ran, std::vector<std::string>{"About"});
  Dlg->Free();
  sdltest::PumpSDL(2);
}

TEST_F(MenuBarWindowFixture, PopupsAskedOfTheServicesOpenAtTheirPointAndAnswerTheirHandlers) {
  struct TMbPick : TEventHandler {
    std::vector<std::string> Ids;
    void EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) override {
      if (EventID == 77)
        if (auto* M = dynamic_cast<TMenuDesc*>(Sender)) Ids.push_back(StringToSysPath(M->GetItemID().ToString()));
    }
  };
  auto Pick = TRef<TMbPick>::Adopt(new TMbPick);
  auto* M = new TMenuDesc(u"ctx");
  M->AddItem(u"&Cut", u"cut")->AddItem(u"Paste", u"paste", false)->AddDiv()->AddItem(u"Select all", u"all");
  M->SetShortcutStr(u"Ctrl+A", LAST_MENU_ITEM);
  M->SetState(MIS_CHECKED, 0);
  M->AddCallback(Pick.Get(), true, 77);
  const TPoint At = Win->Root->ClientToAbsolute(100, 80);
  Win->GetMenu()->ShowPopup(At.X, At.Y, M, true);
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);  // on the next pass of the loop
  sdltest::PumpSDL(6);
  TMenuPopup* P = Menus()->GetOpenPopup();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->FormServices->GetBoundsRect().Left, At.X);
  EXPECT_EQ(P->FormServices->GetBoundsRect().Top, At.Y);
  const std::vector<String> Rows = RowTexts(P);
  ASSERT_EQ(Rows.size(), 4u);
  EXPECT_EQ(Rows[0], u"\u2713 Cut");
  EXPECT_EQ(Rows[3], u"   Select all");
  // The shortcut shows at the right of its row, in a panel beside the row's
  // own caption; a row without a shortcut has no such panel.
  TFrameControl* AllRow = P->GetRow(3);
  TFramePanel* Right = nullptr;
  int32_t Panels = 0;
  for (int32_t I = 0; I < AllRow->Children.Count(); ++I)
    if (auto* C = dynamic_cast<TFramePanel*>(AllRow->Children.GetControl(I))) {
      Right = C;
      ++Panels;
    }
  ASSERT_EQ(Panels, 1);
  for (int32_t I = 0; I < P->GetRow(1)->Children.Count(); ++I)
    EXPECT_EQ(dynamic_cast<TFramePanel*>(P->GetRow(1)->Children.GetControl(I)), nullptr);
  EXPECT_EQ(Right->Caption, u"Ctrl+A");
  EXPECT_GT(Right->GetOrigin().X, AllRow->Width / 2);
  ClickRow(P, 1);  // disabled
  EXPECT_TRUE(Pick->Ids.empty());
  ClickRow(P, 3);
  EXPECT_EQ(Pick->Ids, std::vector<std::string>{"all"});
  EXPECT_EQ(Menus()->GetOpenPopup(), nullptr);
}

}  // namespace
