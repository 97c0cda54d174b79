// The editors in a real window on the test display, driven by SDL events
// through the platform's pump: typing (a key down, then its text), composed
// text (SDL_TEXTEDITING, then SDL_TEXTINPUT), undo, the desktop clipboard,
// selection drags, double clicks, the wheel, the context menu, and a window
// whose edit boxes are read back through an option store bound to an INI
// file on disk. Menus show in the drawn menus' stand-in list box, as in
// their own window tests.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "ini/options/OptionCell.h"
#include "ini/options/OptionsStore.h"
#include "platform/forms/Clipbrd.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/menus/MenuDesc.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/TextStore.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/menus/DrawnMenuServices.h"
#include "toolkit/menus/MenuPopup.h"
#include "toolkit/services/InputField.h"
#include "toolkit/services/PopupListBox.h"

namespace {

std::string EditWinUtf8(const String& S) { return std::string(StringToByteString(S).View()); }

// A click in window pixels through SDL, with the number of clicks.
void EditWinClick(SDL_Window* Window, const TPoint& P, uint8_t Clicks, uint8_t Button) {
  sdltest::PushMotion(Window, P.X, P.Y);
  for (bool Down : {true, false}) {
    SDL_Event E{};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = SDL_GetWindowID(Window);
    E.button.button = Button;
    E.button.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.button.clicks = Clicks;
    E.button.x = P.X;
    E.button.y = P.Y;
    SDL_PushEvent(&E);
  }
  sdltest::PumpSDL(3);
}

// A point of a box's inner edit in the pixels of window S.
TPoint EditWinPoint(TFormServices* S, TFrameEdit* B, int32_t X) {
  const TPoint P = B->Edit->ClientToAbsolute(X, B->Edit->Height / 2);
  const TPoint R = S->Root->ClientToAbsolute(0, 0);
  return {P.X - R.X, P.Y - R.Y};
}

// Right-clicks the box's edit and answers the open context menu.
TMenuPopup* EditWinOpenContextMenu(TFormServices* S, TFrameEdit* B) {
  SDL_Window* Window = SDL_GetWindowFromID(sdltest::FormWindowID(S));
  EditWinClick(Window, EditWinPoint(S, B, 5), 1, SDL_BUTTON_RIGHT);
  sdltest::PumpSDL(4);
  auto* Menus = dynamic_cast<TDrawnMenuServices*>(S->GetMenu());
  return Menus ? Menus->GetOpenPopup() : nullptr;
}

// Clicks item Index of an open menu in its window.
void EditWinChooseItem(TMenuPopup* P, int32_t Index) {
  TFrameControl* Row = P->GetRow(Index);
  SDL_Window* MenuWin = SDL_GetWindowFromID(sdltest::FormWindowID(P->FormServices));
  if (!Row || !MenuWin) return;
  const TPoint R = Row->ClientToAbsolute(Row->Width / 2, Row->Height / 2);
  const TPoint O = P->FormServices->Root->ClientToAbsolute(0, 0);
  sdltest::PushClick(MenuWin, R.X - O.X, R.Y - O.Y);
  sdltest::PumpSDL(5);
}

// A window body that counts the wheel events that reach it.
class TEditWinBody : public TFramePanel {
public:
  using TFramePanel::TFramePanel;
  int32_t Wheels = 0;
  int32_t DoMouseHitTest(TMouseData*) override { return 1; }
  void DoMouse(TMouseData* M) override {
    if (M->Action == mWheel) ++Wheels;
    TFramePanel::DoMouse(M);
  }
};

// One edit box as an option-list cell.
struct TEditBoxCell : TOptionCell {
  TEditBoxCell(TFrameEdit* ABox, const String& APath) : Box(ABox), Path(APath) {}
  TFrameEdit* Box;
  String Path;
  String GetCellID() override { return Path; }
  String GetCellValue() override { return Box->GetText(); }
  void SetCellValue(const String& V) override { Box->SetText(V); }
};

struct TEditBoxCells : TOptionCellList {
  std::vector<TEditBoxCell> Cells;
  bool EnumValueCells(const TCellProc& Proc) override {
    for (TEditBoxCell& C : Cells) {
      bool Cancel = false;
      Proc(&C, Cancel);
      if (Cancel) return false;
    }
    return true;
  }
};

struct EditWindowFixture : testing::Test, sdltest::TFormTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallDrawnMenus();
    InstallToolkitEditors();
    if (CLIPBOARD) CLIPBOARD->SetText(u"warm");
    (void)EditContextMenu();
    // The first context menu session of the process makes what lives on
    // (and keeps its last menu until the next one): one runs now, in a
    // window like the tests'.
    EditWindowFixture Warm;
    Warm.SetUp();
    Warm.ContextMenuSession();
    Warm.TearDown();
  }
  void TestBody() override {}
  // Cut through the context menu of the first box, whose whole text is
  // selected; answers the menu that was open.
  TMenuPopup* ContextMenuSession() {
    First->SetText(u"menu text");
    CLIPBOARD->SetText(u"on the clipboard");
    ClickAt(EditPoint(First, 5));  // all selected
    TMenuPopup* P = EditWinOpenContextMenu(Win, First);
    if (!P || !P->Menu) return nullptr;
    for (int32_t I = 0; I < P->Menu->GetCount(); ++I) Enabled.push_back(!P->Menu->GetItem(I).Disabled);
    Caption = P->Menu->GetCaption();
    EditWinChooseItem(P, 3);
    return P;
  }
  std::vector<bool> Enabled;
  String Caption;
  void SetUp() override {
    InstallDrawnMenus();
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(80, 80, 480, 330)));
    Body = new TEditWinBody(Win->Root->AddFrame());
    Body->SetBoundsRect({0, 0, 400, 250});
    Body->SetColor(FColorA(240, 240, 240, 255));
    First = AllocFrameEdit(Body->AddFrame(), u"");
    First->SetBoundsRect({20, 20, 220, 20});
    First->Edit->SetName(u"first");
    Second = AllocFrameEdit(Body->AddFrame(), u"");
    Second->SetBoundsRect({20, 70, 220, 70});
    Second->Edit->SetName(u"second");
    ASSERT_TRUE(ShowFormTestWindow());
  }
  void TearDown() override {
    CloseFormTestWindow();
    ALLOCMENUSERVICES = nullptr;
  }

  // A point of a box's inner edit in window pixels.
  TPoint EditPoint(TFrameEdit* B, int32_t X) { return EditWinPoint(Win, B, X); }
  // The x in the edit of the caret before character I.
  int32_t CaretX(TFrameEdit* B, int32_t I) { return B->Edit->TextStore->GetCaretPos(I + 1) - B->Edit->ScrollX; }
  void ClickAt(const TPoint& P, uint8_t Clicks = 1, uint8_t Button = SDL_BUTTON_LEFT) {
    EditWinClick(Window, P, Clicks, Button);
  }
  // What a keyboard does for one printable character: the key down, the
  // text it types, the key up.
  void TypeChar(char C) {
    const SDL_Scancode S = C == ' '                ? SDL_SCANCODE_SPACE
                           : (C >= 'a' && C <= 'z') ? SDL_Scancode(SDL_SCANCODE_A + (C - 'a'))
                           : (C >= '1' && C <= '9') ? SDL_Scancode(SDL_SCANCODE_1 + (C - '1'))
                                                    : SDL_SCANCODE_0;
    SDL_Event E{};
    E.type = SDL_KEYDOWN;
    E.key.windowID = SDL_GetWindowID(Window);
    E.key.state = SDL_PRESSED;
    E.key.keysym.scancode = S;
    E.key.keysym.sym = SDL_GetKeyFromScancode(S);
    SDL_PushEvent(&E);
    Text(std::string(1, C), false);
    E.type = SDL_KEYUP;
    E.key.state = SDL_RELEASED;
    SDL_PushEvent(&E);
  }
  void Type(const std::string& Chars) {
    for (char C : Chars) TypeChar(C);
    sdltest::PumpSDL(3);
  }
  void Text(const std::string& T, bool Editing) {
    SDL_Event E{};
    if (Editing) {
      E.type = SDL_TEXTEDITING;
      E.edit.windowID = SDL_GetWindowID(Window);
      std::strncpy(E.edit.text, T.c_str(), sizeof(E.edit.text) - 1);
    } else {
      E.type = SDL_TEXTINPUT;
      E.text.windowID = SDL_GetWindowID(Window);
      std::strncpy(E.text.text, T.c_str(), sizeof(E.text.text) - 1);
    }
    SDL_PushEvent(&E);
  }
  void Key(SDL_Scancode S, uint16_t Mods = 0) {
    sdltest::PushKey(Window, S, Mods);
    sdltest::PumpSDL(3);
  }
  std::string Sel(TFrameEdit* B) {
    return std::to_string(B->Edit->SelAnchor) + ">" + std::to_string(B->Edit->SelCaret);
  }

  TEditWinBody* Body = nullptr;
  TFrameEdit* First = nullptr;
  TFrameEdit* Second = nullptr;
};

TEST_F(EditWindowFixture, TypingComposingAndUndoThroughThePlatformsTextInput) {
  ClickAt(EditPoint(First, 5));
  ASSERT_TRUE(First->Edit->Focused);
  EXPECT_EQ(Win->GetInputCllient(), reinterpret_cast<TTextInputClient*>(First->Edit->InputClient));
  Type("hello");
  EXPECT_EQ(EditWinUtf8(First->GetText()), "hello");
  // A composition: marked text replaced while it changes, then committed.
  Text("\xE3\x81\x8B", true);
  sdltest::PumpSDL(2);
  EXPECT_EQ(EditWinUtf8(First->GetText()), "hello\xE3\x81\x8B");
  Text("\xE3\x81\x8B\xE3\x81\xAA", true);
  sdltest::PumpSDL(2);
  EXPECT_EQ(EditWinUtf8(First->GetText()), "hello\xE3\x81\x8B\xE3\x81\xAA");
  Text("\xE4\xBB\xAE\xE5\x90\x8D", false);
  sdltest::PumpSDL(2);
  EXPECT_EQ(EditWinUtf8(First->GetText()), "hello\xE4\xBB\xAE\xE5\x90\x8D");
  EXPECT_EQ(Sel(First), "7>7");
  // Undo: the commit, then the first change of the composition, then the
  // typed word with the composition's first character (inserted where the
  // typing ended, it joined that step).
  const char* Steps[] = {"hello\xE3\x81\x8B\xE3\x81\xAA", "hello\xE3\x81\x8B", ""};
  for (const char* Want : Steps) {
    Key(SDL_SCANCODE_Z, KMOD_LCTRL);
    EXPECT_EQ(EditWinUtf8(First->GetText()), Want);
  }
  Key(SDL_SCANCODE_Y, KMOD_LCTRL);
  EXPECT_EQ(EditWinUtf8(First->GetText()), "hello\xE3\x81\x8B");
  EXPECT_EQ(Sel(First), "6>0");  // redone text selected, the caret at its left end
  // Tab moves on: the second box's edit takes the input client.
  Key(SDL_SCANCODE_TAB);
  EXPECT_TRUE(Second->Edit->Focused);
  EXPECT_EQ(Win->GetInputCllient(), reinterpret_cast<TTextInputClient*>(Second->Edit->InputClient));
  Type("ab1");
  EXPECT_EQ(EditWinUtf8(Second->GetText()), "ab1");
  EXPECT_EQ(EditWinUtf8(First->GetText()), "hello\xE3\x81\x8B");
}

TEST_F(EditWindowFixture, ClipboardShortcutsGoThroughTheDesktopClipboard) {
  ASSERT_NE(CLIPBOARD, nullptr);
  First->SetText(u"copy this");
  ClickAt(EditPoint(First, 5));  // selects all
  Key(SDL_SCANCODE_C, KMOD_LCTRL);
  sdltest::PumpSDL(2);
  char* Desk = SDL_GetClipboardText();
  EXPECT_STREQ(Desk, "copy this");
  SDL_free(Desk);
  SDL_SetClipboardText("pasted");
  ClickAt(EditPoint(Second, 5));
  Key(SDL_SCANCODE_V, KMOD_LCTRL);
  EXPECT_EQ(EditWinUtf8(Second->GetText()), "pasted");
  // Backspace over a selection deletes it without touching the clipboard.
  Key(SDL_SCANCODE_A, KMOD_LCTRL);
  Key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(EditWinUtf8(Second->GetText()), "");
  Desk = SDL_GetClipboardText();
  EXPECT_STREQ(Desk, "pasted");
  SDL_free(Desk);
}

TEST_F(EditWindowFixture, DragsDoubleClicksAndTripleClicksSelect) {
  First->SetText(u"alpha beta gamma");
  ClickAt(EditPoint(First, 2));
  ASSERT_EQ(Sel(First), "0>16");  // the first click into an unfocused edit selects all
  // A press then a drag from before "beta" to after it.
  const TPoint From = EditPoint(First, CaretX(First, 6) + 1);
  const TPoint To = EditPoint(First, CaretX(First, 10) + 1);
  sdltest::PushMotion(Window, From.X, From.Y);
  sdltest::PushButton(Window, true, From.X, From.Y);
  sdltest::PushMotion(Window, (From.X + To.X) / 2, To.Y, SDL_BUTTON_LMASK);
  sdltest::PushMotion(Window, To.X, To.Y, SDL_BUTTON_LMASK);
  sdltest::PushButton(Window, false, To.X, To.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Sel(First), "6>10");
  EXPECT_EQ(EditWinUtf8(First->Edit->GetSelText()), "beta");
  // A double click selects the word under it with the blank after it.
  const TPoint InGamma = EditPoint(First, CaretX(First, 12) + 1);
  ClickAt(InGamma, 1);
  ClickAt(InGamma, 2);
  EXPECT_EQ(EditWinUtf8(First->Edit->GetSelText()), "gamma");
  const TPoint InAlpha = EditPoint(First, CaretX(First, 2) + 1);
  ClickAt(InAlpha, 1);
  ClickAt(InAlpha, 2);
  EXPECT_EQ(EditWinUtf8(First->Edit->GetSelText()), "alpha ");
  // The platform gives a triple click as a plain press: it places the caret.
  ClickAt(InAlpha, 3);
  EXPECT_EQ(Sel(First), "2>2");
}

TEST_F(EditWindowFixture, TheWheelOverAnUnfocusedEditReachesItsParent) {
  const TPoint P = EditPoint(Second, 10);
  sdltest::PushMotion(Window, P.X, P.Y);
  sdltest::TSDLEventScript Script{Window, SDL_GetWindowID(Window)};
  Script.Wheel(-1, P.X, P.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Body->Wheels, 1);
  ClickAt(P);
  ASSERT_TRUE(Second->Edit->Focused);
  Script.Wheel(-1, P.X, P.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Body->Wheels, 1);
}

TEST_F(EditWindowFixture, TheContextMenuOffersTheEditCommands) {
  ASSERT_NE(ContextMenuSession(), nullptr) << "no context menu";
  EXPECT_EQ(Caption, u"EditContextMenu");
  // SetText was a step to undo, nothing to redo; a selection to cut, copy
  // and delete; the clipboard holds text; all of the text already selected.
  EXPECT_EQ(Enabled, (std::vector<bool>{true, false, true, true, true, true, true, true, false}));
  // Cut was chosen by a click on its row in the menu's window.
  EXPECT_EQ(EditWinUtf8(First->GetText()), "");
  char* Desk = SDL_GetClipboardText();
  EXPECT_STREQ(Desk, "menu text");
  SDL_free(Desk);
  auto* Menus = dynamic_cast<TDrawnMenuServices*>(Win->GetMenu());
  ASSERT_NE(Menus, nullptr);
  EXPECT_EQ(Menus->GetOpenPopup(), nullptr);
}

TEST_F(EditWindowFixture, ThePaintedEditShowsItsTextSelectionAndCaret) {
  First->SetText(u"Shown");
  ClickAt(EditPoint(First, 2));
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Px;
  auto* C = dynamic_cast<TSDLFormController*>(Win->Form->Controller);
  ASSERT_TRUE(CaptureViewPixels(C->View, W, H, Px));
  sdltest::WritePortablePixmap(testing::TempDir() + "editors_edit_box.ppm", W, H, Px);
  // The selection's background fills most of the selected line inside the
  // box (glyphs cover the rest).
  const TColorStyles* S = First->GetControlStyles();
  ASSERT_NE(S, nullptr);
  const TFColor Sel = S->SelFont.Colors.BkColor;
  const uint32_t SelRgb = uint32_t(Sel.R) << 16 | uint32_t(Sel.G) << 8 | Sel.B;
  const int32_t Wide = CaretX(First, 5);
  ASSERT_GT(Wide, 10);
  int32_t SelPixels = 0, All = 0;
  for (int32_t Y = 1; Y < First->Edit->TextStore->FontSize.Ascent - 1; ++Y)
    for (int32_t X = 1; X < Wide - 1; ++X) {
      const TPoint P = EditPoint(First, X);
      const int32_t PY = P.Y - First->Edit->Height / 2 + Y;
      ++All;
      if ((Px[size_t(PY) * size_t(W) + size_t(P.X)] & 0xFFFFFF) == SelRgb) ++SelPixels;
    }
  EXPECT_GT(SelPixels * 2, All) << SelPixels << " of " << All;
  // The frame of the box differs from the window's background.
  const TPoint Corner = EditPoint(First, -5);
  EXPECT_NE(Px[size_t(Corner.Y) * size_t(W) + size_t(Corner.X)] & 0xFFFFFF, 0xF0F0F0u);
}

TEST_F(EditWindowFixture, EditBoxValuesReadBackThroughAnOptionStoreOnAnIniFile) {
  TTempFolder Dir;
  const String File = Dir.Path() + u"/options.ini";
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  TRef<TIniOptionsStore> Store = MakeRef<TIniOptionsStore>();
  Store->IniFile = Ini.Get();
  Store->SetString(u":Main:title:Untitled", u"Holiday");
  TEditBoxCells Cells;
  Cells.Cells.emplace_back(First, u":Main:title:Untitled");
  Cells.Cells.emplace_back(Second, u"::opt_scr_width:1920");
  Store->CopyPropsToList(&Cells);
  EXPECT_EQ(EditWinUtf8(First->GetText()), "Holiday");
  EXPECT_EQ(EditWinUtf8(Second->GetText()), "1920");
  EXPECT_FALSE(Store->IsListPropsChanged(&Cells));

  ClickAt(EditPoint(First, 5));  // selects all: typing replaces it
  Type("trip 2");
  Text("\xE3\x81\x8B", true);
  sdltest::PumpSDL(2);
  Text("\xE4\xBB\xAE", false);
  sdltest::PumpSDL(2);
  ClickAt(EditPoint(Second, 5));
  Key(SDL_SCANCODE_BACKSPACE);
  Type("1280");
  EXPECT_TRUE(Store->IsListPropsChanged(&Cells));
  Store->AssignPropsFromList(&Cells);
  ASSERT_TRUE(Ini->SaveToFile(File));

  TRef<TIniFile> Back = MakeRef<TIniFile>();
  ASSERT_TRUE(Back->LoadFromFile(File));
  TRef<TIniOptionsStore> Reader = MakeRef<TIniOptionsStore>();
  Reader->IniFile = Back.Get();
  EXPECT_EQ(EditWinUtf8(Reader->GetString(u":MAIN:Title:Untitled")), "trip 2\xE4\xBB\xAE");
  EXPECT_EQ(Reader->GetInt(u"::opt_scr_width:1920"), 1280);
}

TEST_F(EditWindowFixture, TheInputBoxFieldIsAnEditBoxWithMaskCharactersForPasswords) {
  ASSERT_NE(ALLOCINPUTFIELD, nullptr);
  TInputField* F = ALLOCINPUTFIELD(Body->AddFrame(), {}, true);
  F->SetBoundsRect({20, 120, 220, 120 + F->GetRequiredHeight(200)});
  F->SetText(u"");
  sdltest::PumpSDL(2);
  const auto* Box = dynamic_cast<TFrameEdit*>(F->FirstChild());
  ASSERT_NE(Box, nullptr);
  ClickAt(EditPoint(const_cast<TFrameEdit*>(Box), 5));
  Type("pw");
  EXPECT_EQ(EditWinUtf8(F->GetText()), "pw");
  EXPECT_FALSE(F->IsChoice());
  EXPECT_EQ(Box->Edit->PassChar, u'\u2022');
  TInputField* Choice = ALLOCINPUTFIELD(Body->AddFrame(), {u"H.264", u"H.265", u"VP9"}, false);
  Choice->SetBoundsRect({20, 170, 220, 170 + Choice->GetRequiredHeight(200)});
  EXPECT_TRUE(Choice->IsChoice());
  EXPECT_EQ(EditWinUtf8(Choice->GetText()), "H.264");
  sdltest::PumpSDL(2);
  const auto* CBox = dynamic_cast<TFrameEdit*>(Choice->FirstChild());
  ClickAt(EditPoint(const_cast<TFrameEdit*>(CBox), 5));
  Key(SDL_SCANCODE_DOWN);
  Key(SDL_SCANCODE_DOWN);
  Key(SDL_SCANCODE_DOWN);
  EXPECT_EQ(EditWinUtf8(Choice->GetText()), "VP9");
  Type("x");
  EXPECT_EQ(EditWinUtf8(Choice->GetText()), "VP9");
}

}  // namespace
