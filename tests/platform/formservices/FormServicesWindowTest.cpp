// Form services in real windows on the test display: modal runs ended by
// keys and by the close button, a popup chain closed from the innermost on
// a click outside it, and key routing to popups and focused controls, all
// driven by SDL events through the platform's pump.
#include "platform/formservices/DrawFormServices.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingMenuServices.h"
#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "StyledTestControls.h"
#include "base/List.h"
#include "base/Timers.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/Launcher.h"
#include "platform/forms/Screen.h"
#include "platform/formservices/FormComponent.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/HyperlinkHelper.h"

namespace {

using toolkittest::TStyledTestBox;

// A window's content: records the keys it gets and ends a modal run with
// Return (true) or Escape (false), as a dialog does.
class TFswBody : public TFormComponent {
public:
  TFswBody(TFrameControl* P, std::string AName, std::vector<std::string>* ALog)
      : TFormComponent(P, true, false, true), BodyName(std::move(AName)), Log(ALog) {
    SetTabStop(true);
  }
  std::string BodyName;
  std::vector<std::string>* Log;
  int32_t Clicks = 0;
  void DoKeyboard(TKeyboardData* D) override {
    if (D->Action == kDown) {
      Log->push_back(BodyName + ":key " + std::to_string(D->Key));
      if ((D->Key == 13 || D->Key == 27) && FormServices && FormServices->ModalOwner) {
        D->Handled = true;
        FormServices->CloseForm(D->Key == 13);
      }
    }
    TFrameControl::DoKeyboard(D);
  }
  int32_t DoMouseHitTest(TMouseData*) override { return 1; }
  void DoMouse(TMouseData* M) override {
    if (M->Action == mDown) {
      ++Clicks;
      Log->push_back(BodyName + ":down " + std::to_string(M->Pos.X) + "," + std::to_string(M->Pos.Y));
    }
  }
};

// Records a window's visibility changes.
class TFswVisibility : public TEventHandler {
public:
  std::vector<std::string>* Log = nullptr;
  std::string Name;
  TQzForm* Form = nullptr;
  void EventProc(TRefObject*, int32_t, TRefObject*) override {
    Log->push_back(Name + (Form->Visible ? " shown" : " hidden"));
  }
};

std::vector<String> FswLaunches;
bool FswRecordLaunch(const String& URL) {
  FswLaunches.push_back(URL);
  return true;
}

uint32_t FswWindowID(TDrawFormServices* S) {
  auto* C = dynamic_cast<TSDLFormController*>(S->Form->Controller);
  return C && C->View ? C->View->WindowID() : 0;
}

struct FormServicesWindowFixture : testing::Test {
  std::vector<std::string> Log;
  std::vector<TRefObject*> Owned;

  static void SetUpTestSuite() {
    InstallFontServices();
    sdltest::PrepareFormServicesWindowSuite();
  }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
  }
  void TearDown() override {
    for (auto It = Owned.rbegin(); It != Owned.rend(); ++It) (*It)->Free();
    sdltest::PumpSDL(2);
    ALLOCFORMFUNC = nullptr;
    TRefObject::Free(App);
  }

  TDrawFormServices* Window(TFrameFormStyle Style, const TRect& B) {
    auto* S = dynamic_cast<TDrawFormServices*>(AllocFrameForm(Style, false));
    EXPECT_NE(S, nullptr);
    S->SetBoundsRect(B);
    Owned.push_back(S);
    return S;
  }
  // Shows and hides the window once, so that its native window (and its
  // id, which events are pushed to) exists before it runs.
  uint32_t Realize(TDrawFormServices* S) {
    S->Show();
    sdltest::PumpSDL(4);
    S->SetFormFlag(fff_Vsible, false);
    sdltest::PumpSDL(2);
    return FswWindowID(S);
  }
  TFswVisibility* WatchVisibility(TDrawFormServices* S, const char* Name) {
    auto* V = new TFswVisibility;
    V->Log = &Log;
    V->Name = Name;
    V->Form = S->Form;
    S->Form->Events->Add(int32_t(fneVisibleChanged) + 1, V);
    Owned.insert(Owned.begin(), V);
    return V;
  }

  static void Push(SDL_Event E) { SDL_PushEvent(&E); }
  static void Key(uint32_t Win, SDL_Scancode S, uint16_t Mods = 0) {
    sdltest::PushKey(SDL_GetWindowFromID(Win), S, Mods);
  }
  static void Click(uint32_t Win, int X, int Y) { sdltest::PushClick(SDL_GetWindowFromID(Win), X, Y); }
  static void CloseButton(uint32_t Win) {
    SDL_Event E{};
    E.type = SDL_WINDOWEVENT;
    E.window.event = SDL_WINDOWEVENT_CLOSE;
    E.window.windowID = Win;
    Push(E);
  }
};

TEST_F(FormServicesWindowFixture, AModalRunEndsWithTheResultOfHowItWasClosed) {
  auto* Owner = Window(ffs_Standard, Rect(40, 40, 440, 340));
  auto* OwnerBody = new TFswBody(Owner->Root, "owner", &Log);
  Owner->Show();
  sdltest::PumpSDL(4);
  const uint32_t OwnerID = FswWindowID(Owner);
  struct {
    const char* How;
    bool Want;
  } Cases[] = {{"return", true}, {"escape", false}, {"close button", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.How);
    auto* Dlg = Window(ffs_Dialog, Rect(100, 100, 400, 260));
    new TFswBody(Dlg->Root, "dialog", &Log);
    const uint32_t DlgID = Realize(Dlg);
    ASSERT_NE(DlgID, 0u);
    Log.clear();
    // Queued before the run: a click and a key for the owner (dropped while
    // the dialog runs), then the dialog's own ending.
    Click(OwnerID, 20, 20);
    Key(OwnerID, SDL_SCANCODE_A);
    if (std::string(C.How) == "return") Key(DlgID, SDL_SCANCODE_RETURN);
    if (std::string(C.How) == "escape") Key(DlgID, SDL_SCANCODE_ESCAPE);
    if (std::string(C.How) == "close button") CloseButton(DlgID);
    EXPECT_EQ(Dlg->ShowModal(Owner), C.Want);
    EXPECT_FALSE(Dlg->GetVisible());
    EXPECT_FALSE(Owner->IsModalLock());
    for (const std::string& L : Log) EXPECT_EQ(L.rfind("owner", 0), std::string::npos) << L;
  }
  // The owner takes input again.
  Log.clear();
  Click(OwnerID, 30, 25);
  Key(OwnerID, SDL_SCANCODE_B);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Log, (std::vector<std::string>{"owner:down 30,25", "owner:key 66"}));
  EXPECT_EQ(OwnerBody->Clicks, 1);
}

TEST_F(FormServicesWindowFixture, APopupChainClosesFromTheInnermostOnAClickOutside) {
  auto* Owner = Window(ffs_Standard, Rect(40, 40, 640, 440));
  new TFswBody(Owner->Root, "owner", &Log);
  Owner->Show();
  sdltest::PumpSDL(4);
  const uint32_t OwnerID = FswWindowID(Owner);
  auto* P1 = Window(ffs_Popup, Rect(100, 100, 300, 300));
  auto* P2 = Window(ffs_Popup, Rect(250, 150, 450, 250));
  new TFswBody(P1->Root, "p1", &Log);
  auto* B2 = new TFswBody(P2->Root, "p2", &Log);
  auto* Box = new TStyledTestBox(B2->AddFrame(), u"btn");
  Box->SetBoundsRect(Rect(10, 10, 120, 40));
  WatchVisibility(P1, "p1");
  WatchVisibility(P2, "p2");
  ASSERT_TRUE(P1->ShowPopup(Owner));
  ASSERT_TRUE(P2->ShowPopup(P1));
  sdltest::PumpSDL(6);
  ASSERT_TRUE(P1->GetVisible());
  ASSERT_TRUE(P2->GetVisible());
  EXPECT_EQ(Owner->TopmostPopup(), P2);
  EXPECT_EQ(P2->Form->FormStyle, fsPopup);
  // What the popup shows: its box over the window's background.
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Px;
  ASSERT_TRUE(CaptureViewPixels(dynamic_cast<TSDLFormController*>(P2->Form->Controller)->View, W, H, Px));
  ASSERT_EQ(W, 200);
  sdltest::WritePortablePixmap(testing::TempDir() + "formservices_popup.ppm", W, H, Px);
  ASSERT_TRUE(CaptureViewPixels(dynamic_cast<TSDLFormController*>(Owner->Form->Controller)->View, W, H, Px));
  sdltest::WritePortablePixmap(testing::TempDir() + "formservices_owner.ppm", W, H, Px);
  ASSERT_TRUE(CaptureViewPixels(dynamic_cast<TSDLFormController*>(P2->Form->Controller)->View, W, H, Px));
  const TFColorA Bk = P2->Form->BkColor;
  EXPECT_EQ(Px[size_t(5 * W + 150)] & 0xFFFFFF, uint32_t(Bk.R) << 16 | uint32_t(Bk.G) << 8 | Bk.B);
  EXPECT_NE(Px[size_t(25 * W + 10)] & 0xFFFFFF, Px[size_t(5 * W + 150)] & 0xFFFFFF);  // the box's frame
  // Keys given to the owner's window go to the innermost popup.
  Log.clear();
  Key(OwnerID, SDL_SCANCODE_A);
  // A click inside a popup leaves the chain open.
  Click(FswWindowID(P2), 150, 50);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Log, (std::vector<std::string>{"p2:key 65", "p2:down 150,50"}));
  EXPECT_TRUE(P1->GetVisible());
  EXPECT_TRUE(P2->GetVisible());
  // A click into the owner outside the popups closes them, the innermost
  // first, once each, and is then handled by the owner.
  Log.clear();
  Click(OwnerID, 500, 350);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Log, (std::vector<std::string>{"p2 hidden", "p1 hidden", "owner:down 500,350"}));
  EXPECT_EQ(Owner->GetPopupsCount(), 0);
  EXPECT_EQ(P1->GetPopupsCount(), 0);
  // Escape closes a popup shown again, and only that one.
  ASSERT_TRUE(P1->ShowPopup(Owner));
  ASSERT_TRUE(P2->ShowPopup(P1));
  sdltest::PumpSDL(4);
  Log.clear();
  Key(OwnerID, SDL_SCANCODE_ESCAPE);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Log, (std::vector<std::string>{"p2:key 27", "p2 hidden"}));
  EXPECT_TRUE(P1->GetVisible());
  EXPECT_EQ(Owner->TopmostPopup(), P1);
}

TEST_F(FormServicesWindowFixture, KeysReachTheFocusedControlAfterTheShortcuts) {
  TInstallRecordingMenuServices Install;
  auto* S = Window(ffs_Standard, Rect(60, 60, 360, 260));
  auto* Body = new TFswBody(S->Root, "body", &Log);
  auto* Inner = new TFswBody(Body, "inner", &Log);
  Inner->SetFocus();
  struct TMenuLog : TEventHandler {
    std::vector<std::string>* Log;
    void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
      Log->push_back("menu:" + std::string(static_cast<TMenuDesc*>(Sender)->GetItemID().View()));
    }
  };
  auto* MenuLog = new TMenuLog;
  MenuLog->Log = &Log;
  Owned.insert(Owned.begin(), MenuLog);
  TMenuDesc* File = MakeMenu(u"File", u"Save|save|Ctrl+S");
  File->AddCallback(MenuLog, true, 1);
  S->GetMenu()->Add(u"File", File, true);
  S->Show();
  sdltest::PumpSDL(4);
  const uint32_t ID = FswWindowID(S);
  Key(ID, SDL_SCANCODE_S, KMOD_LCTRL);
  Key(ID, SDL_SCANCODE_S);
  Key(ID, SDL_SCANCODE_F2);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Log, (std::vector<std::string>{"menu:save", "inner:key 83", "inner:key 113"}));
  // A disabled window ignores keys.
  Log.clear();
  S->SetEnabled(false);
  Key(ID, SDL_SCANCODE_S, KMOD_LCTRL);
  Key(ID, SDL_SCANCODE_A);
  sdltest::PumpSDL(4);
  EXPECT_TRUE(Log.empty());
}

TEST_F(FormServicesWindowFixture, ADialogOfPanelsImagesCaptionsAndALinkRunsModallyAndOpensTheLink) {
  FswLaunches.clear();
  OpenWebPage = FswRecordLaunch;
  auto* Owner = Window(ffs_Standard, Rect(30, 30, 530, 430));
  new TFswBody(Owner->Root, "owner", &Log);
  Owner->Show();
  sdltest::PumpSDL(4);
  const uint32_t OwnerID = FswWindowID(Owner);

  auto* Dlg = Window(ffs_Dialog, Rect(120, 100, 460, 340));
  Dlg->SetCaption(u"About");
  auto* Body = new TFswBody(Dlg->Root, "dialog", &Log);
  TFramePanel* Top = AllocFramePanel(Body->AddFrame(), u"top");
  Top->SetBoundsRect({10, 10, 330, 40});
  Top->SetColor(FColorA(200, 220, 250, 255));
  Top->SetCaption(u"Video converter");
  auto* B = new TDirectBitmap(4, 4, PF_BGRA8);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) B->Row32(Y)[X] = FColorA(uint8_t(60 * X), uint8_t(250 - 60 * Y), 140, 255);
  TImage* Pic = AllocImageWrapper(B, true, u"picture");
  TFrameImage* Img = AllocFrameImage(Body->AddFrame());
  Img->SetImage(Pic, true, ism_ResetTransformAndAutoSize);
  Img->SetOrigin(10, 50);
  Img->SetSize(32, 32);
  Img->SetNearest(true);
  Img->ScaleImage(8, 0, 0);
  const char16_t* Texts[] = {u"Version 1.0", u"\u05E9\u05DC\u05D5\u05DD", u"A caption far too long to fit in its place"};
  for (int32_t I = 0; I < 3; ++I) {
    TFrameCaption* Cap = AllocFrameCaption(Body->AddFrame(), u"caption");
    Cap->SetBoundsRect({60, 50 + 22 * I, 200, 70 + 22 * I});
    Cap->SetText(Texts[I]);
  }
  TFrameCaption* Link = AllocFrameCaption(Body->AddFrame(), u"link");
  Link->SetBoundsRect({10, 190, 330, 210});
  Link->SetText(u"https://example.org/converter");
  GetHyperlinkHelper(Link);

  // What the dialog shows, looked at once before the run.
  Dlg->Show();
  sdltest::PumpSDL(8);
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Px;
  ASSERT_TRUE(CaptureViewPixels(dynamic_cast<TSDLFormController*>(Dlg->Form->Controller)->View, W, H, Px));
  sdltest::WritePortablePixmap(testing::TempDir() + "formservices_dialog.ppm", W, H, Px);
  ASSERT_EQ(W, 340);
  EXPECT_EQ(Px[size_t(12 * W + 12)] & 0xFFFFFF, 0xC8DCFAu);  // the panel
  EXPECT_EQ(Px[size_t(54 * W + 14)] & 0xFFFFFF, 0x00FA8Cu);  // the picture's first pixel
  Dlg->SetFormFlag(fff_Vsible, false);
  sdltest::PumpSDL(2);
  auto* DlgWin = static_cast<SDL_Window*>(dynamic_cast<TSDLFormController*>(Dlg->Form->Controller)->View->NativeWindow());
  ASSERT_NE(DlgWin, nullptr);

  // The run: a click on the owner (dropped), a click on the link, Escape.
  Log.clear();
  Click(OwnerID, 20, 20);
  sdltest::PushClick(DlgWin, 15, 200);
  sdltest::PushKey(DlgWin, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(Dlg->ShowModal(Owner));
  EXPECT_EQ(FswLaunches, (std::vector<String>{u"https://example.org/converter"}));
  EXPECT_FALSE(Dlg->GetVisible());
  for (const std::string& L : Log) EXPECT_EQ(L.rfind("owner", 0), std::string::npos) << L;
  // The owner takes input again.
  Log.clear();
  Click(OwnerID, 40, 45);
  Key(OwnerID, SDL_SCANCODE_C);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Log, (std::vector<std::string>{"owner:down 40,45", "owner:key 67"}));
  OpenWebPage = nullptr;
}

}  // namespace

namespace {

// What the display shows of a form's window now, read from the X server.
std::vector<uint32_t> FswShownPixels(TDrawFormServices* S, int32_t& W, int32_t& H) {
  std::vector<uint32_t> Px;
  auto* C = dynamic_cast<TSDLFormController*>(S->Form->Controller);
  if (!C || !CaptureViewPixels(C->View, W, H, Px)) Px.clear();
  return Px;
}

// A window that shows, shows its content at once: the first paint follows
// the mapping inside Show, before any event of the window system (an expose,
// a pulse) is taken from the queue, so a busy process never leaves it black.
// Also when the window is shown from inside an entry of its own (a handler
// of the window that makes and shows another).
TEST_F(FormServicesWindowFixture, AWindowShowsItsContentAsSoonAsItIsMapped) {
  const TFColorA Fill{40, 160, 90, 255};
  for (bool InsideEntry : {false, true}) {
    auto* S = Window(ffs_Standard, Rect(80, 80, 380, 280));
    auto* Body = AllocFramePanel(S->Root->AddFrame(), u"Body");
    Body->SetBoundsRect({0, 0, 300, 200});
    Body->SetColor(Fill);
    auto* F = dynamic_cast<TDrawFrameForm*>(S->Form);
    ASSERT_NE(F, nullptr);
    if (InsideEntry) F->EventEnter(1);
    S->Show();
    int32_t W = 0, H = 0;
    const std::vector<uint32_t> Px = FswShownPixels(S, W, H);
    if (InsideEntry) F->EventLeave();
    ASSERT_EQ(Px.size(), size_t(W) * size_t(H)) << InsideEntry;
    ASSERT_GT(W, 150);
    EXPECT_EQ(Px[size_t(100 * W + 150)] & 0xFFFFFF, uint32_t(Fill.R) << 16 | uint32_t(Fill.G) << 8 | Fill.B)
        << (InsideEntry ? "shown inside an entry" : "shown from outside");
    S->SetFormFlag(fff_Vsible, false);
    sdltest::PumpSDL(2);
  }
}

}  // namespace
