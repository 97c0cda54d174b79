// The colour dialog in real windows on the test display, driven by SDL
// events through the platform's pump: it runs modally over its owner, the
// pipette dragged out of the dialog picks the owner window's pixel, OK
// returns the colour and the recent colours section of a settings file holds
// it first; Escape returns nothing and records nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "platform/forms/Screen.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/FormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLWindow.h"
#include "graphics/core/ColorUtils.h"
#include "toolkit/colors/ColorCache.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/colors/FrameColorDlgPanel.h"
#include "toolkit/colors/FrameColorPage.h"
#include "toolkit/colors/FrameColorPanel_Edits.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/colors/FrameColorPalette.h"
#include "toolkit/colors/FramePipette.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/tabs/ToolkitTabs.h"

namespace {

const TFColorA ColorDlgOwnerTone{200, 120, 40, 255};  // B, G, R

// The newest shown window of the process other than Except.
TSDLView* ColorDlgNewestView(uint32_t Except) {
  for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
    TSDLView* V = ViewOf(GetViewWrapper(I));
    if (!V || !V->NativeWindow() || V->WindowID() == Except) continue;
    if (SDL_GetWindowFlags(static_cast<SDL_Window*>(V->NativeWindow())) & SDL_WINDOW_SHOWN) return V;
  }
  return nullptr;
}

// Remembers the panel and its colours as the dialog reports them.
// A point of a control of the shown dialog in its window's coordinates.
TPoint ColorDlgWinPoint(TFrameColorDlgPanel* Panel, TFrameControl* C, int32_t X, int32_t Y) {
  const TPoint A = C->ClientToAbsolute(X, Y), O = Panel->ClientToAbsolute(0, 0);
  return {A.X - O.X, A.Y - O.Y};
}

void ColorDlgClickOk(SDL_Window* Dlg, TFrameColorDlgPanel* Panel) {
  TFrameControl* Ok = Panel->ModalHelper->OkButton;
  const TPoint P = ColorDlgWinPoint(Panel, Ok, Ok->Width / 2, Ok->Height / 2);
  sdltest::PushClick(Dlg, P.X, P.Y);
}

void ColorDlgTypeText(SDL_Window* Dlg, const char* Text) {
  SDL_Event E{};
  E.type = SDL_TEXTINPUT;
  E.text.windowID = SDL_GetWindowID(Dlg);
  SDL_strlcpy(E.text.text, Text, sizeof(E.text.text));
  SDL_PushEvent(&E);
}

struct TColorDlgWatch {
  TFrameColorDlgPanel* Panel = nullptr;
  std::vector<TFColorA> Seen;
  void Changed(TRefObject* Sender) {
    Panel = dynamic_cast<TFrameColorDlgPanel*>(Sender);
    if (Panel) Seen.push_back(Panel->Color);
  }
};

// Event 1 of a colour button and its helper, with the helper's state then.
struct TColorButtonLog : TEventHandler {
  std::vector<std::pair<bool, TColorDlgState>> Events;  // (from the button, state)
  TColorDlgHelper* Helper = nullptr;
  void EventProc(TRefObject* Sender, int32_t ID, TRefObject*) override {
    if (ID == CTRL_EVENT_CHANGE) Events.push_back({Sender != Helper, Helper->State});
  }
};

// A point of the dialog's control in the dialog window's coordinates, read
// from a dialog built the same way and not shown.
TPoint ColorDlgPointOf(TFrameControl* (*Pick)(TFrameColorDlgPanel*), int32_t X, int32_t Y) {
  TFrameColorDlgPanel* P = AllocColorDlg(nullptr, CLA_RED, false);
  TFrameControl* C = P ? Pick(P) : nullptr;
  TPoint R{-1, -1};
  if (C) {
    const TPoint A = C->ClientToAbsolute(X, Y), O = P->ClientToAbsolute(0, 0);
    R = {A.X - O.X, A.Y - O.Y};
  }
  if (P) FindFormServices(P)->Free();
  return R;
}

struct ColorDialogWindowFixture : testing::Test {
  TFormServices* Owner = nullptr;
  uint32_t OwnerID = 0;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitTabs();
    InstallToolkitEditors();
    sdltest::PrepareFormServicesWindowSuite();
    // Freeing the process's first window ended that application.
    OpenDialogApplication();
    // What the first dialog of the process makes for the process's life
    // (the styles' pictures of its controls) is made now: one dialog shown
    // and cancelled.
    TFormServices* O = ShowOwner();
    sdltest::TModalScript Script;
    const uint32_t ID = sdltest::FormWindowID(O);
    Script.Steps.push_back([&] {
      TSDLView* V = ColorDlgNewestView(ID);
      if (!V) return false;
      sdltest::PushKey(static_cast<SDL_Window*>(V->NativeWindow()), SDL_SCANCODE_ESCAPE);
      return true;
    });
    Script.Start();
    TFColorA C = CLA_RED;
    ShowColorDlg(O, C, false, {});
    TSDLApplication::OnSDLEvent = nullptr;
    O->Free();
    sdltest::PumpSDL(2);
    SetColorCache(nullptr);
    TRefObject::Free(App);
  }
  static void OpenDialogApplication() {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
  }
  static TFormServices* ShowOwner() {
    TFormServices* S = AllocFrameForm(ffs_Standard, false);
    S->SetBoundsRect(Rect(40, 40, 840, 640));
    TFramePanel* Body = AllocFramePanel(S->Root->AddFrame(), u"body");
    Body->SetColor(ColorDlgOwnerTone);
    Body->SetBoundsRect({0, 0, 800, 600});
    S->Show();
    sdltest::PumpSDL(6);
    return S;
  }
  void SetUp() override {
    OpenDialogApplication();
    Owner = ShowOwner();
    OwnerID = sdltest::FormWindowID(Owner);
    ASSERT_NE(OwnerID, 0u);
  }
  void TearDown() override {
    TRefObject::Free(Owner);
    sdltest::PumpSDL(2);
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    SetColorCache(nullptr);
    TRefObject::Free(App);
  }
};

TEST_F(ColorDialogWindowFixture, PipettePicksTheOwnersPixelAndOkRecordsItFirst) {
  auto* Settings = new TIniFile;
  TIniSection* Sec = Settings->GetSection(u"ColorCache");
  ColorCache()->SetIniSec(Sec);
  ColorCache()->AddColor(CLA_GREEN, 16);

  TColorDlgWatch Watch;
  SDL_Window* Dlg = nullptr;
  std::vector<uint32_t> Px;
  int32_t W = 0, H = 0;
  bool Modal = false;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    TSDLView* V = ColorDlgNewestView(OwnerID);
    if (!V || !CaptureViewPixels(V, W, H, Px)) return false;
    Dlg = static_cast<SDL_Window*>(V->NativeWindow());
    Modal = Owner->IsModalLock();
    return true;
  });
  // A press on the pipette (the bottom-left square), a drag out of the
  // dialog over the owner, and the release there.
  Script.Steps.push_back([&] {
    sdltest::PushMotion(Dlg, 20, H - 20);
    sdltest::PushButton(Dlg, true, 20, H - 20);
    sdltest::PushMotion(Dlg, -30, H / 2, SDL_BUTTON_LMASK);
    sdltest::PushButton(Dlg, false, -30, H / 2);
    return true;
  });
  Script.Steps.push_back([&] { return Watch.Panel != nullptr && Watch.Seen.back() == ColorDlgOwnerTone; });
  Script.Steps.push_back([&] {
    ColorDlgClickOk(Dlg, Watch.Panel);
    return true;
  });
  Script.Start();
  TFColorA C = CLA_RED;
  const bool Ok = ShowColorDlg(Owner, C, false, MakeMethod<&TColorDlgWatch::Changed>(&Watch));
  ASSERT_FALSE(Px.empty()) << "the dialog never showed";
  sdltest::WritePortablePixmap(testing::TempDir() + "color_dialog.ppm", W, H, Px);
  EXPECT_TRUE(Modal);
  EXPECT_TRUE(Ok);
  EXPECT_EQ(C, ColorDlgOwnerTone);
  ASSERT_FALSE(Watch.Seen.empty());
  EXPECT_EQ(Watch.Seen.back(), ColorDlgOwnerTone);
  // The recent colours: the accepted colour first, then the earlier one.
  EXPECT_EQ(Sec->GetString(u"Count", u""), u"2");
  EXPECT_EQ(Sec->GetString(u"Color0", u""), TColorCache::ColorToText(ColorDlgOwnerTone));
  EXPECT_EQ(Sec->GetString(u"Color1", u""), u"4278255360");
  ColorCache()->SetIniSec(nullptr);
  Settings->Free();
}

TEST_F(ColorDialogWindowFixture, EscapeLeavesTheColourAndTheRecentColours) {
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    TSDLView* V = ColorDlgNewestView(OwnerID);
    if (!V) return false;
    sdltest::PushKey(static_cast<SDL_Window*>(V->NativeWindow()), SDL_SCANCODE_ESCAPE);
    return true;
  });
  Script.Start();
  TFColorA C = CLA_BLUE;
  EXPECT_FALSE(ShowColorDlg(Owner, C, false, {}));
  EXPECT_EQ(C, CLA_BLUE);
  EXPECT_EQ(ColorCache()->Count, 0);
  EXPECT_FALSE(ShowColorDlg(nullptr, C, false, {}));
}

TEST_F(ColorDialogWindowFixture, AClickOnTheHuePageThenATypedHexValueAndOkReturnTheTypedColour) {
  // A quarter across the box (saturation 0.25), a quarter down (brightness
  // 0.75) at the start colour's hue 0.
  const TPoint At = ColorDlgPointOf([](TFrameColorDlgPanel* P) -> TFrameControl* { return P->PageRGB->Palette; },
                                    0, 0);
  ASSERT_GE(At.X, 0);
  int32_t BoxW = 0, BoxH = 0;
  {
    TFrameColorDlgPanel* P = AllocColorDlg(nullptr, CLA_RED, false);
    BoxW = P->PageRGB->Palette->Width;
    BoxH = P->PageRGB->Palette->Height;
    FindFormServices(P)->Free();
  }
  ASSERT_GT(BoxW, 100);
  TColorDlgWatch Watch;
  SDL_Window* Dlg = nullptr;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    TSDLView* V = ColorDlgNewestView(OwnerID);
    if (!V) return false;
    Dlg = static_cast<SDL_Window*>(V->NativeWindow());
    sdltest::PushClick(Dlg, At.X + BoxW / 4, At.Y + BoxH / 4);
    return true;
  });
  TFColorA Clicked{};
  Script.Steps.push_back([&] {
    if (!Watch.Panel) return false;
    Clicked = Watch.Seen.back();
    // A click into the hexadecimal field, its text selected, a colour typed.
    TFrameControl* Hex = Watch.Panel->Edits->EditHex;
    const TPoint P = ColorDlgWinPoint(Watch.Panel, Hex, 10, Hex->Height / 2);
    sdltest::PushClick(Dlg, P.X, P.Y);
    return true;
  });
  Script.Steps.push_back([&] {
    if (!Watch.Panel->Edits->EditHex->Edit->Focused) return false;
    Watch.Panel->Edits->EditHex->Edit->SelectAll();
    ColorDlgTypeText(Dlg, "FF8000");
    return true;
  });
  Script.Steps.push_back([&] {
    if (Watch.Panel->Color.R != 255 || Watch.Panel->Color.B > 1) return false;
    std::vector<uint32_t> Px;
    int32_t W = 0, H = 0;
    if (CaptureViewPixels(ColorDlgNewestView(OwnerID), W, H, Px))
      sdltest::WritePortablePixmap(testing::TempDir() + "color_dialog_hue.ppm", W, H, Px);
    ColorDlgClickOk(Dlg, Watch.Panel);
    return true;
  });
  Script.Start();
  TFColorA C = CLA_RED;
  ASSERT_TRUE(ShowColorDlg(Owner, C, false, MakeMethod<&TColorDlgWatch::Changed>(&Watch)));
  // The click chose the colour under it.
  TFColor Want;
  HSB2RGB(0, double(BoxW / 4) / BoxW, 1 - double(BoxH / 4) / BoxH, Want);
  EXPECT_NEAR(Clicked.R, Want.R, 2);
  EXPECT_NEAR(Clicked.G, Want.G, 2);
  EXPECT_NEAR(Clicked.B, Want.B, 2);
  // The typed colour is the one returned.
  EXPECT_EQ(C.R, 255);
  EXPECT_NEAR(C.G, 128, 1);
  EXPECT_NEAR(C.B, 0, 1);
  EXPECT_EQ(C.A, 255);
  EXPECT_EQ(C, Watch.Seen.back());
  EXPECT_EQ(ColorCache()->GetColor(0), C);
}

TEST_F(ColorDialogWindowFixture, ATracedColourButtonShowsLiveColoursAndACancelRestoresIt) {
  auto* Button = AllocFramePanel(Owner->Root->AddFrame(), u"button");
  Button->SetMouseMode(cmm_Click);
  Button->SetBoundsRect({700, 20, 760, 44});
  TColorDlgHelper* Helper = GetBtnColorHelper(Button);
  Helper->TraceColor = true;
  Helper->SetColorProp(CLA_RED);
  Helper->SetNotDefine(true);
  auto* Log = new TColorButtonLog;
  Log->Helper = Helper;
  Button->GetEvents()->Add(CTRL_EVENT_CHANGE, Log);
  Helper->GetEvents()->Add(CTRL_EVENT_CHANGE, Log);
  SDL_Window* Dlg = nullptr;
  int32_t H = 0;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    TSDLView* V = ColorDlgNewestView(OwnerID);
    if (!V) return false;
    Dlg = static_cast<SDL_Window*>(V->NativeWindow());
    int W = 0, WH = 0;
    SDL_GetWindowSize(Dlg, &W, &WH);
    H = WH;
    sdltest::PushMotion(Dlg, 20, H - 20);
    sdltest::PushButton(Dlg, true, 20, H - 20);
    sdltest::PushMotion(Dlg, -30, H / 2, SDL_BUTTON_LMASK);
    sdltest::PushButton(Dlg, false, -30, H / 2);
    return true;
  });
  Script.Steps.push_back([&] { return Helper->Color == ColorDlgOwnerTone; });
  Script.Steps.push_back([&] {
    EXPECT_EQ(Helper->State, csShowing);
    EXPECT_FALSE(Helper->NotDefine);
    sdltest::PushKey(Dlg, SDL_SCANCODE_ESCAPE);
    return true;
  });
  Script.Start();
  Helper->DoShowColorDlg();
  EXPECT_TRUE(Script.Done());
  // Live changes from the helper alone, then the cancel from both.
  ASSERT_GE(Log->Events.size(), 3u);
  EXPECT_EQ(Log->Events.front(), std::make_pair(false, csShowing));
  const size_t N = Log->Events.size();
  EXPECT_EQ(Log->Events[N - 2], std::make_pair(true, csCancel));
  EXPECT_EQ(Log->Events[N - 1], std::make_pair(false, csCancel));
  EXPECT_EQ(Helper->State, csNone);
  EXPECT_TRUE(Helper->NotDefine);
  EXPECT_EQ(Helper->GetColor(), CLA_WHITE);
  Helper->SetNotDefine(false);
  EXPECT_EQ(Helper->GetColor(), CLA_WHITE);  // the default colour it showed before
  EXPECT_EQ(ColorCache()->Count, 0);
  Log->Free();
}

TEST_F(ColorDialogWindowFixture, TheScreenPixelReadAnswersFalseOffTheScreen) {
  TScreen* Sc = Screen();
  ASSERT_NE(Sc, nullptr);
  TFColor C{1, 2, 3};
  // Off the root window the X server answers with an error, which must not
  // end the process.
  EXPECT_FALSE(Sc->SampleColor({-5, -5}, C));
  EXPECT_FALSE(Sc->SampleColor({100000, 20}, C));
  EXPECT_EQ(C, (TFColor{1, 2, 3}));
  // On the owner's body: its tone.
  const TRect B = Owner->GetBoundsRect();
  ASSERT_TRUE(Sc->SampleColor({B.Left + 100, B.Top + 100}, C));
  EXPECT_EQ(C, ColorDlgOwnerTone.Color());
}

}  // namespace
