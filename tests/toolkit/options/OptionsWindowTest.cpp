// The option list in a real window on the test display, driven by SDL
// events through the platform's pump: a store bound to a temporary INI file
// fills the list; a click checks the check box, typed text and Tab set the
// number edit (normalised on leaving it), the drop-down's list chooses an
// entry stored as a word, the colour button's dialog picks the window's
// background with its pipette and closes with Return; the list differs from the store until the store
// takes its values, and the file saved and read again holds the new texts.
// The wheel scrolls a tall list and a press on the dial turns it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <numbers>

#include "FormInputTestSupport.h"
#include "OptionsListWindowKit.h"
#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "ini/options/OptionsStore.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/colors/ColorCache.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/FrameRoundAngle.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/options/OptionsPropColor.h"
#include "toolkit/options/OptionsPropFloatEdit.h"
#include "toolkit/services/PopupListBox.h"
#include "toolkit/services/PopupMenu.h"
#include "toolkit/tabs/ToolkitTabs.h"

namespace {

uint32_t GOptWinNow = 100000;
uint32_t OptWinClock() { return GOptWinNow; }

// The settings file's store: the INI tree loaded from the file.
struct OptFileStore : TIniOptionsStore {
  explicit OptFileStore(const String& Path) {
    IniFile = new TIniFile;
    Loaded = IniFile->LoadFromFile(Path);
  }
  ~OptFileStore() override { IniFile->Free(); }
  bool Loaded = false;
};

struct OptionsWindowFixture : testing::Test, sdltest::TFormInputTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitTabs();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    // The first pop-up list, focused edit, typed text and scroll bar of the
    // process make what lives on (fonts, looks, themes): all of it once now.
    OptionsWindowFixture Warm;
    Warm.SetUp();
    Warm.ClickAt(Warm.Quality->Ctrl, 10, Warm.Quality->Ctrl->Height / 2);
    Warm.Key(SDL_SCANCODE_ESCAPE);
    Warm.ClickAt(Warm.Border->Ctrl, 8, Warm.Border->Ctrl->Height / 2);
    Warm.TypeNumber("1");
    Warm.Key(SDL_SCANCODE_TAB);
    Warm.ClickAt(Warm.Quality->Ctrl, 10, Warm.Quality->Ctrl->Height / 2);
    Warm.ChooseQuality(1);
    Warm.AddTallRows();
    Warm.WheelDown();
    Warm.PickColor(false);
    Warm.TearDown();
  }
  void TestBody() override {}
  void SetUp() override {
    GOptWinNow = 100000;
    TOOLKITCLOCK = &OptWinClock;
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(40, 40, 840, 640)));
    List = sdltest::OpenOptionsListBody(Win, 800, 600, Body);
    TOptionsLineFormat* F = List->GetFormat(1);
    F->Add(List->IScaleX(12));
    F->Add(List->IScaleX(160));
    List->NewGroup(u"Video", 0);
    Border = List->NewLine(0)->Add(AllocPropCheckBox, u"&Without border", u"")->SetID(u":Video:border:0");
    TOptionsLine* R = List->NewLine(1);
    R->Add(AllocPropCaption, u"Level", u"");
    Level = R->Add(AllocPropEditFloat, u"min:0;max:100;dec:1;def:10", u"")->SetID(u":Video:level");
    R = List->NewLine(1);
    R->Add(AllocPropCaption, u"Quality", u"");
    Quality = R->Add(AllocPropComboBox, u"Low|Medium|High", u"")->SetID(u":Video:quality:low");
    Quality->SetValueReplaceList(u"low,medium,high");
    R = List->NewLine(1);
    R->Add(AllocPropCaption, u"Direction", u"");
    DialCell = R->Add(AllocRoundAngle, u"", u"")->SetID(u":Video:direction");
    R = List->NewLine(1);
    R->Add(AllocPropCaption, u"Background", u"");
    Back = R->Add(AllocPropColorDlg, u"Color_HEX", u"")->SetID(u":Video:background:#000000");
    ASSERT_TRUE(ShowFormTestWindow());
  }
  void TearDown() override {
    CloseFormTestWindow();
    sdltest::TModalScript::Active = nullptr;
    SetColorCache(nullptr);
    TOOLKITCLOCK = nullptr;
  }

  TFrameEdit* LevelEdit() { return dynamic_cast<TOptionsPropFloatEdit*>(Level)->Edit; }
  // Focuses the number edit, types T over its text and leaves it with Tab.
  void TypeNumber(const char* T) {
    ClickAt(LevelEdit(), 10, LevelEdit()->Height / 2);
    Key(SDL_SCANCODE_A, KMOD_LCTRL);
    TypeText(T);
  }
  void AddTallRows() {
    for (int32_t I = 0; I < 40; ++I) List->NewLine(1)->Add(AllocPropCheckBox, u"Option " + IntToStr(I), u"");
    sdltest::PumpSDL(3);
  }
  void WheelDown() {
    const TPoint P = sdltest::FormPoint(Win, Level->Ctrl, 10, 5);
    sdltest::PushMotion(Window, P.X, P.Y);
    SDL_Event E{};
    E.type = SDL_MOUSEWHEEL;
    E.wheel.windowID = SDL_GetWindowID(Window);
    E.wheel.y = -1;
    E.wheel.preciseY = -1;
    E.wheel.mouseX = P.X;
    E.wheel.mouseY = P.Y;
    SDL_PushEvent(&E);
    sdltest::PumpSDL(4);
  }
  // The newest shown window other than the list's.
  SDL_Window* NewestOtherWindow() {
    const uint32_t Own = sdltest::FormWindowID(Win);
    for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
      TSDLView* V = ViewOf(GetViewWrapper(I));
      if (!V || !V->NativeWindow() || V->WindowID() == Own) continue;
      auto* W = static_cast<SDL_Window*>(V->NativeWindow());
      if (SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN) return W;
    }
    return nullptr;
  }
  // A click on the colour button opens the dialog; with Pick its pipette is
  // dragged onto the list's window near its bottom-left corner (the
  // window's background) and Return closes it, else Escape does.
  void PickColor(bool Pick) {
    sdltest::TModalScript Script;
    SDL_Window* Dlg = nullptr;
    Script.Steps.push_back([&] { return (Dlg = NewestOtherWindow()) != nullptr; });
    if (Pick)
      Script.Steps.push_back([&] {
        int DX = 0, DY = 0, OX = 0, OY = 0, DW = 0, DH = 0;
        SDL_GetWindowPosition(Dlg, &DX, &DY);
        SDL_GetWindowPosition(Window, &OX, &OY);
        SDL_GetWindowSize(Dlg, &DW, &DH);
        const int TX = OX + 10 - DX, TY = OY + 590 - DY;
        sdltest::PushMotion(Dlg, 20, DH - 20);
        sdltest::PushButton(Dlg, true, 20, DH - 20);
        sdltest::PushMotion(Dlg, TX, TY, SDL_BUTTON_LMASK);
        sdltest::PushButton(Dlg, false, TX, TY);
        return true;
      });
    Script.Steps.push_back([&] {
      sdltest::PushKey(Dlg, Pick ? SDL_SCANCODE_RETURN : SDL_SCANCODE_ESCAPE);
      return true;
    });
    Script.Start();
    const TPoint P = sdltest::FormPoint(Win, Back->Ctrl, 10, Back->Ctrl->Height / 2);
    sdltest::PushMotion(Window, P.X, P.Y);
    sdltest::PushClick(Window, P.X, P.Y);
    sdltest::PumpSDL(4);
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
  }
  TComboHelper* Combo() { return dynamic_cast<TComboProp*>(Quality)->Combo; }
  void ChooseQuality(int32_t I) { ClickDropDownItem(Combo(), I); }

  TFramePanel* Body = nullptr;
  TFrameOptionsList* List = nullptr;
  TOptionsProp* Border = nullptr;
  TOptionsProp* Level = nullptr;
  TOptionsProp* Quality = nullptr;
  TOptionsProp* DialCell = nullptr;
  TOptionsProp* Back = nullptr;
};

TEST_F(OptionsWindowFixture, AStoreOnAFileRoundTripsThroughEditedCells) {
  TTempFolder Tmp;
  const String Path = Tmp / u"settings.ini";
  {
    TIniFile* Ini = new TIniFile;
    TIniOptionsStore Seed;
    Seed.IniFile = Ini;
    Seed.SetString(u":Video:border", u"0");
    Seed.SetString(u":Video:level", u"12.5");
    Seed.SetString(u":Video:direction", u"untouched");
    ASSERT_TRUE(Ini->SaveToFile(Path));
    Seed.IniFile = nullptr;
    Ini->Free();
  }
  TRef<OptFileStore> Store = TRef<OptFileStore>::Adopt(new OptFileStore(Path));
  ASSERT_TRUE(Store->Loaded);
  Store->CopyPropsToList(List);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Border->GetValue(), u"0");
  EXPECT_EQ(Level->GetValue(), u"12.5");
  EXPECT_EQ(Quality->GetValue(), u"low");  // the path's default
  EXPECT_FALSE(Store->IsListPropsChanged(List));

  // The check box: a click.
  ClickAt(Border->Ctrl, 8, Border->Ctrl->Height / 2);
  EXPECT_EQ(Border->GetValue(), u"1");
  // The number: typed over the selection, normalised when the edit loses
  // the focus.
  TFrameEdit* Edit = LevelEdit();
  TypeNumber("42.46");
  ASSERT_TRUE(Edit->Edit->Focused);
  EXPECT_EQ(Edit->GetText(), u"42.46");
  Key(SDL_SCANCODE_TAB);
  EXPECT_FALSE(Edit->Edit->Focused);
  EXPECT_EQ(Edit->GetText(), u"42.5");
  // The drop-down: opened by a click, an entry chosen in its list.
  ClickAt(Quality->Ctrl, 10, Quality->Ctrl->Height / 2);
  ASSERT_EQ(Combo()->ActiveControl, Quality->Ctrl);
  ChooseQuality(2);
  EXPECT_EQ(dynamic_cast<TComboProp*>(Quality)->Button->GetCaption()->GetText(), u"High");
  // The colour: the window's background picked in the dialog.
  EXPECT_EQ(Back->GetValue(), u"#000000");
  const TFColorA Tone = Body->Color;
  const String ToneText = FColorAToByteStr(Tone, cfHex, false).ToString();
  ASSERT_NE(ToneText, u"#000000");
  PickColor(true);
  EXPECT_EQ(Back->GetValue(), ToneText);

  EXPECT_TRUE(Store->IsListPropsChanged(List));
  Store->AssignPropsFromList(List);
  EXPECT_FALSE(Store->IsListPropsChanged(List));
  EXPECT_EQ(Store->GetString(u":Video:border"), u"1");
  EXPECT_EQ(Store->GetString(u":Video:level"), u"42.5");
  EXPECT_EQ(Store->GetString(u":Video:quality"), u"high");
  EXPECT_EQ(Store->GetString(u":Video:background"), ToneText);
  ASSERT_TRUE(Store->IniFile->SaveToFile(Path));

  // The file read again holds the new texts byte for byte; the dial's
  // option was left alone.
  TRef<OptFileStore> Again = TRef<OptFileStore>::Adopt(new OptFileStore(Path));
  ASSERT_TRUE(Again->Loaded);
  EXPECT_EQ(Again->GetDataInt(u"Video", u"border").ToString(), u"1");
  EXPECT_EQ(Again->GetDataInt(u"Video", u"level").ToString(), u"42.5");
  EXPECT_EQ(Again->GetDataInt(u"Video", u"quality").ToString(), u"high");
  EXPECT_EQ(Again->GetDataInt(u"Video", u"direction").ToString(), u"untouched");
  EXPECT_EQ(Again->GetDataInt(u"Video", u"background").ToString(), ToneText);
}

TEST_F(OptionsWindowFixture, APressOnTheDialTurnsIt) {
  auto* Dial = dynamic_cast<TFrameRoundAngle*>(DialCell->Ctrl);
  ASSERT_NE(Dial, nullptr);
  const int32_t C = Dial->Circle->Width() / 2;
  ClickAt(Dial, C, C + C / 2);
  EXPECT_NEAR(Dial->Angle, std::numbers::pi / 2, 1e-9);
  EXPECT_FALSE(Dial->Dragging);
}

TEST_F(OptionsWindowFixture, TheWheelScrollsATallList) {
  AddTallRows();
  ASSERT_TRUE(List->ScrollBarVisible());
  WheelDown();
  EXPECT_EQ(List->Container->GetOrigin().Y, -List->IScaleY(32));
  EXPECT_LT(List->Container->GetOrigin().Y, 0);
  EXPECT_GT(List->ScrollBar->Pos, 0.0f);
}

}  // namespace
