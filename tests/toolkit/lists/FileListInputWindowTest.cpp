// The file list answering the user in a real window, driven by SDL events
// through the platform's pump: Backspace goes up (the folder left becomes the
// current entry), Return opens a folder, typed letters search (a pause over
// 500 ms on a fake clock starts a new text), Ctrl+A selects all but "..",
// Ctrl and Shift clicks toggle and extend the checks, and F2 renames in place
// (refused names get a message and change nothing).
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "FileBrowserWindowKit.h"
#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/ViewWrapper.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/SpecialFolderManager.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/services/InputField.h"
#include "ServicesTestFakes.h"

namespace {

using toolkittest::TStyledTestRoot;

// Fake milliseconds that only tests move forward. Nothing resets the value between cases, so a
// test may rely on steps it adds, not on the number itself.
uint32_t GFileListInputNow = 1000;
uint32_t FileListInputClock() { return GFileListInputNow; }

struct FileListInputWindow : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TFrameFileListHelper_* List = nullptr;
  sdltest::TSDLEventScript Script;
  TTempFolder Tmp;
  browsertest::TBrowserIconsScope Icons;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
    // Runs one whole open, list and close before the first case, so what is made on first use is
    // made here and not inside a case. The fixture is built by hand, outside the framework's own
    // SetUp and TearDown calls.
    FileListInputWindow Warm;
    Warm.SetUp();
    Warm.TearDown();
  }
  // Test's TestBody is pure virtual; without this override the Warm object above could not be
  // created.
  void TestBody() override {}
  void SetUp() override {
    // A failed assertion only leaves SetUp; the framework still calls TearDown, which therefore
    // checks Form before using it.
    ASSERT_TRUE(OpenStyledWindow());
    Icons.Install();
    ALLOCINPUTFIELD = servicestest::AllocFakeInputField;
    for (const char* D : {"alpha", "beta"}) std::filesystem::create_directories(Tmp.SysPath() + "/" + D);
    for (const char* F : {"abc.txt", "abd.txt", "bcd.mp4", "Bce.mov", "clip.mp4"})
      std::ofstream(Tmp.SysPath() + "/" + F) << "x";
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    List = AllocFrameFileList(RootCtl->AddFrame(), u"files");
    List->SearchClock = &FileListInputClock;
    List->SetBoundsRect({10, 10, 390, 290});
    Form->SetBoundsRect(Rect(60, 60, 460, 360));
    RootCtl->SetSize(400, 300);
    Form->Show();
    sdltest::PumpSDL(5);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
    // The view type comes before the folder because ShowFolder waits for a row control, and the
    // focus comes last so that keys reach a filled list.
    List->SetViewType(flList);
    ShowFolder(Tmp.Path());
    List->SetFocusEx();
  }
  void TearDown() override {
    // The form's handler is bound to RootCtl, so it is cleared before RootCtl is freed. List sits
    // in a frame of RootCtl and is not freed separately. The icons go after the window is closed,
    // App last.
    if (Form) Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    ALLOCINPUTFIELD = nullptr;
    Icons.Release();
    TRefObject::Free(App);
  }
  template <class F>
  testing::AssertionResult PumpUntil(F&& Done) {
    return browsertest::PumpUntil(std::forward<F>(Done));
  }
  // Shows Path and waits for its listing ("..", two folders, five files).
  void ShowFolder(const String& Path) {
    List->SetFolder(AddPathDelimiterForTest(Path));
    // The count alone is not enough: RowPoint dereferences an entry's Control, so the last entry,
    // index 7, must have its row too. A folder with any other number of entries would run into the
    // hang guard.
    EXPECT_TRUE(PumpUntil([&] { return List->GetCount() == 8 && List->GetItems(7)->Control; }));
    sdltest::PumpSDL(3);
  }
  static String AddPathDelimiterForTest(const String& P) { return P.empty() || P.back() != u'/' ? P + u"/" : P; }
  String CurrentName() {
    TFileItemData* D = List->GetActiveItem();
    // The marker makes a comparison fail with a readable text when no entry is current, instead of
    // dereferencing null.
    return D ? D->Name : String(u"<none>");
  }
  // Returns -1 for a name not listed. RowPoint passes the index straight on, so its callers must
  // name a listed entry.
  int32_t IndexOf(const String& Name) {
    for (int32_t I = 0; I < List->GetCount(); ++I)
      if (List->GetItems(I)->Name == Name) return I;
    return -1;
  }
  TPoint RowPoint(const String& Name) {
    TFrameControl* Row = List->GetItems(IndexOf(Name))->Control;
    const TPoint P = Row->ClientToAbsolute(Row->Width / 3, Row->Height / 2);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
  void ClickRow(const String& Name, uint16_t Mods = 0) {
    const TPoint P = RowPoint(Name);
    // SDL mouse button events carry no modifier state, so the modifier is sent as a key press
    // before the click and a release after it, all queued ahead of one pump.
    if (Mods) ModKey(true, Mods);
    Script.Click(P.X, P.Y);
    if (Mods) ModKey(false, Mods);
    sdltest::PumpSDL(3);
  }
  void ModKey(bool Down, uint16_t Mods) {
    SDL_Event E{};
    E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.windowID = Script.WindowID;
    E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
    // One key stands for the whole mask: Shift if its bit is set, otherwise Ctrl. Passing both
    // bits would still press Shift alone.
    E.key.keysym.scancode = (Mods & KMOD_SHIFT) ? SDL_SCANCODE_LSHIFT : SDL_SCANCODE_LCTRL;
    E.key.keysym.sym = SDL_GetKeyFromScancode(E.key.keysym.scancode);
    E.key.keysym.mod = Down ? Mods : 0;
    Script.Push(E);
  }
  void Key(SDL_Scancode S, uint16_t Mods = 0) {
    Script.Key(S, Mods);
    sdltest::PumpSDL(3);
  }
  // Sends the text as SDL delivers typed characters, apart from key presses; Key alone sends no
  // text event. SDL_strlcpy cuts a text too long for the event's fixed buffer.
  void Type(const char* Text) {
    SDL_Event E{};
    E.type = SDL_TEXTINPUT;
    E.text.windowID = Script.WindowID;
    SDL_strlcpy(E.text.text, Text, sizeof(E.text.text));
    Script.Push(E);
    sdltest::PumpSDL(3);
  }
  // Names come in display order, not click order, so expected lists must be written that way.
  std::vector<String> Checked() {
    std::vector<String> R;
    for (int32_t I = 0; I < List->GetCount(); ++I)
      if (List->GetSelected(I)) R.push_back(List->GetItems(I)->Name);
    return R;
  }
};

TEST_F(FileListInputWindow, ReturnOpensAFolderAndBackspaceComesBackToIt) {
  ClickRow(u"beta");
  EXPECT_EQ(CurrentName(), u"beta");
  Key(SDL_SCANCODE_RETURN);
  // beta is empty, so its listing is ".." alone; a count of 1 shows that the eight entries of the
  // parent are gone.
  ASSERT_TRUE(PumpUntil([&] { return List->Folder.find(u"beta") != String::npos && List->GetCount() == 1; }));
  Key(SDL_SCANCODE_BACKSPACE);
  ASSERT_TRUE(PumpUntil([&] { return List->GetCount() == 8 && CurrentName() == u"beta"; })) << StringToSysPath(CurrentName());
  // A file opened with Return is the host's: event 131.
  int32_t Opened = 0;
  struct TOpenSpy : TEventHandler {
    int32_t* N;
    explicit TOpenSpy(int32_t* AN) : N(AN) {}
    // The comparison adds 1 for the open event and 0 for any other ID.
    void EventProc(TRefObject*, int32_t ID, TRefObject*) override { *N += ID == FILELIST_EVENT_OPEN_FILE; }
  };
  TRef<TOpenSpy> Spy = MakeRef<TOpenSpy>(&Opened);
  List->GetEvents()->Add(FILELIST_EVENT_OPEN_FILE, Spy.Get());
  ClickRow(u"clip.mp4");
  Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Opened, 1);
  // The spy points at the local Opened, so it is detached before both go out of scope.
  List->GetEvents()->RemoveAll(Spy.Get());
}

// Letters within the pause add up: "a" finds alpha, "ab" moves on to abc.txt, "abd" to abd.txt.
TEST_F(FileListInputWindow, TypedLettersSearchAndAPauseStartsANewText) {
  ClickRow(u"..");
  // Folders come first and are searched too.
  Type("a");
  EXPECT_EQ(CurrentName(), u"alpha");
  GFileListInputNow += 100;
  Type("b");
  EXPECT_EQ(CurrentName(), u"abc.txt");
  GFileListInputNow += 100;
  Type("d");
  EXPECT_EQ(CurrentName(), u"abd.txt");
  // After a pause "b" is a new text: the next entry beginning with it, in
  // either case.
  GFileListInputNow += 600;
  // The search goes on from abd.txt, so it meets bcd.mp4 and not beta, which stands above. Had the
  // text been kept, it would now be "abdb", which no entry begins with.
  Type("b");
  EXPECT_EQ(CurrentName(), u"bcd.mp4");
  // Ctrl+N steps to the next match of the same text.
  Key(SDL_SCANCODE_N, KMOD_LCTRL);
  EXPECT_EQ(CurrentName(), u"Bce.mov");
  // Digits do not search.
  Type("1");
  EXPECT_EQ(CurrentName(), u"Bce.mov");
}

TEST_F(FileListInputWindow, CtrlAndShiftClicksAndCtrlASelect) {
  ClickRow(u"abc.txt");
  ClickRow(u"bcd.mp4", KMOD_LCTRL);
  EXPECT_EQ(Checked(), (std::vector<String>{u"abc.txt", u"bcd.mp4"}));
  ClickRow(u"abc.txt", KMOD_LCTRL);
  EXPECT_EQ(Checked(), (std::vector<String>{u"bcd.mp4"}));
  // Shift extends from the row clicked last (with or without Ctrl).
  ClickRow(u"clip.mp4", KMOD_LSHIFT);
  // The range starts at abc.txt, although the click there had just unchecked it: five rows down to
  // clip.mp4.
  EXPECT_EQ(Checked(), (std::vector<String>{u"abc.txt", u"abd.txt", u"bcd.mp4", u"Bce.mov", u"clip.mp4"}));
  ClickRow(u"abd.txt");
  EXPECT_EQ(Checked(), (std::vector<String>{u"abd.txt"})) << "a plain click checks one row";
  Key(SDL_SCANCODE_A, KMOD_LCTRL);
  // Eight entries less "..".
  EXPECT_EQ(List->GetSelectedCount(), 7);
  EXPECT_FALSE(List->GetSelected(0)) << "\"..\" stays out";
}

TEST_F(FileListInputWindow, F2RenamesKeepingTheExtensionAndRefusesNamesThatAreNotPlain) {
  ClickRow(u"clip.mp4");
  Key(SDL_SCANCODE_F2);
  ASSERT_NE(List->RenameEdit, nullptr);
  EXPECT_EQ(List->RenameEdit->GetText(), u"clip");
  // Refused texts leave the file as it was (the message is answered by the
  // test through the list's own call).
  for (const String& Bad : {String(u"a/b"), String(u""), String(u"."), String(u"..")}) {
    List->RenameEdit->SetText(Bad);
    EXPECT_FALSE(List->AfterRenameItem(List->RenameEdit, true, false)) << StringToSysPath(Bad);
    EXPECT_TRUE(std::filesystem::exists(Tmp.SysPath() + "/clip.mp4"));
    // A refusal puts the old text back and leaves the edit open, so the next bad name can use the
    // same edit.
    EXPECT_EQ(List->RenameEdit->GetText(), u"clip");
  }
  List->RenameEdit->SetText(u"movie");
  Key(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(std::filesystem::exists(Tmp.SysPath() + "/movie.mp4"));
  EXPECT_FALSE(std::filesystem::exists(Tmp.SysPath() + "/clip.mp4"));
  // The file is already renamed on disk; the closed edit and the new entry may take further pumps.
  ASSERT_TRUE(PumpUntil([&] { return List->RenameEdit == nullptr && IndexOf(u"movie.mp4") >= 0; }));
  // Escape keeps the old name.
  ClickRow(u"abc.txt");
  Key(SDL_SCANCODE_F2);
  ASSERT_NE(List->RenameEdit, nullptr);
  List->RenameEdit->SetText(u"zzz");
  Key(SDL_SCANCODE_ESCAPE);
  // Nothing happening cannot be waited for, so a few extra passes give a wrong rename time to
  // show.
  sdltest::PumpSDL(5);
  EXPECT_TRUE(std::filesystem::exists(Tmp.SysPath() + "/abc.txt"));
  EXPECT_FALSE(std::filesystem::exists(Tmp.SysPath() + "/zzz.txt"));
}

}  // namespace
