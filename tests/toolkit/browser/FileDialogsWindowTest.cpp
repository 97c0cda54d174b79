// The toolkit's file dialogs on the file browser, in real windows on the
// test display and driven by mouse and key events pushed through SDL: an
// open dialog with two files chosen, a save over an existing file that asks
// first (Cancel keeps the file), the folder chooser and a switch of the file
// type; each dialog object returns what the user chose; a turned photo's
// thumbnail shows it upright.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "StateWait.h"
#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "TestPaths.h"
#include "toolkit/browser/BrowserFileDialogs.h"
#include "toolkit/browser/FileDialogFilePane.h"
#include "toolkit/browser/FileDialogFrame.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/controls/StyledScrollBar.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/KivSelection.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/services/FrameMessageBox.h"
#include "slideshow/files/PictureRotations.h"

namespace {

// The dialog in its modal run with its window shown, else nil.
TFileDialogFrame* BrowserRunningDialog() {
  TFileDialogFrame* F = TFileDialogFrame::GetRunning();
  return F && F->FormServices && sdltest::FormWindowID(F->FormServices) != 0 ? F : nullptr;
}

SDL_Window* BrowserDialogWindow(TFileDialogFrame* F) {
  return SDL_GetWindowFromID(sdltest::FormWindowID(F->FormServices));
}

// The shown entry of that name in the running dialog's list, else -1.
int32_t BrowserEntryIndex(TFileDialogFrame* F, const String& Name) {
  TFrameFileListHelper_* L = F->Pane->List;
  for (int32_t I = 0; I < L->GetCount(); ++I)
    if (TFileItemData* D = L->GetItems(I); D && D->Name == Name && D->Control) return I;
  return -1;
}

// The thumbnail view's item of the shown entry of that name, else nil.
TListViewItem* BrowserThumbnailItem(TFileDialogFrame* F, const String& Name) {
  const int32_t I = BrowserEntryIndex(F, Name);
  return I >= 0 ? dynamic_cast<TListViewItem*>(F->Pane->List->GetItems(I)->Control) : nullptr;
}

// Its picture cell, else nil.
TFrameSlideItem* BrowserThumbnailCell(TFileDialogFrame* F, const String& Name) {
  TListViewItem* Item = BrowserThumbnailItem(F, Name);
  return Item ? dynamic_cast<TFrameSlideItem*>(Item->Content) : nullptr;
}

// A click on the middle of a control of the dialog, with modifiers held.
void BrowserClickControl(TFileDialogFrame* F, TFrameControl* C, uint16_t Mods = 0) {
  SDL_Window* W = BrowserDialogWindow(F);
  const TPoint P = sdltest::FormPoint(F->FormServices, C, C->Width / 2, C->Height / 2);
  SDL_Event E{};
  if (Mods) {
    E.type = SDL_KEYDOWN;
    E.key.windowID = SDL_GetWindowID(W);
    E.key.state = SDL_PRESSED;
    E.key.keysym.scancode = SDL_SCANCODE_LCTRL;
    E.key.keysym.sym = SDLK_LCTRL;
    E.key.keysym.mod = Mods;
    SDL_PushEvent(&E);
  }
  sdltest::PushClick(W, P.X, P.Y);
  if (Mods) {
    E.type = SDL_KEYUP;
    E.key.state = SDL_RELEASED;
    E.key.keysym.mod = 0;
    SDL_PushEvent(&E);
  }
}

// A step that waits until the dialog lists all of Names, then clicks the
// first and Ctrl-clicks the others.
std::function<bool()> BrowserPickEntries(std::vector<String> Names) {
  return [Names] {
    TFileDialogFrame* F = BrowserRunningDialog();
    if (!F) return false;
    for (const String& N : Names)
      if (BrowserEntryIndex(F, N) < 0) return false;
    for (size_t I = 0; I < Names.size(); ++I)
      BrowserClickControl(F, F->Pane->List->GetItems(BrowserEntryIndex(F, Names[I]))->Control,
                          I == 0 ? 0 : KMOD_LCTRL);
    return true;
  };
}

// Typed text as the platform's text input brings it, then Return.
std::function<bool()> BrowserTypeAndReturn(const char* Text) {
  return [Text] {
    TFileDialogFrame* F = BrowserRunningDialog();
    if (!F) return false;
    SDL_Window* W = BrowserDialogWindow(F);
    SDL_Event E{};
    E.type = SDL_TEXTINPUT;
    E.text.windowID = SDL_GetWindowID(W);
    SDL_strlcpy(E.text.text, Text, sizeof(E.text.text));
    SDL_PushEvent(&E);
    sdltest::PushKey(W, SDL_SCANCODE_RETURN);
    return true;
  };
}

std::function<bool()> BrowserKeys(std::vector<SDL_Scancode> Keys) {
  return [Keys] {
    TFileDialogFrame* F = BrowserRunningDialog();
    if (!F) return false;
    for (SDL_Scancode K : Keys) sdltest::PushKey(BrowserDialogWindow(F), K);
    return true;
  };
}

std::function<bool()> BrowserClickOk() {
  return [] {
    TFileDialogFrame* F = BrowserRunningDialog();
    if (!F) return false;
    BrowserClickControl(F, F->OkButton);
    return true;
  };
}

// Draws the bar B of the dialog F with its arrows under the mouse, then
// again with the mouse elsewhere.
void BrowserHoverScrollArrows(TFileDialogFrame* F, TStyledScrollBar* B) {
  SDL_Window* W = BrowserDialogWindow(F);
  const TRect R = B->GetPartRect(1);
  TPoint P = sdltest::FormPoint(F->FormServices, B, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  sdltest::PushMotion(W, P.X, P.Y);
  testwait::WaitFor("the arrows drawn hot", [&] { return B->PaintedHot; }, [] { sdltest::PumpSDL(1); });
  EXPECT_TRUE(B->PaintedHot) << "the arrows were not drawn under the mouse";
  P = sdltest::FormPoint(F->FormServices, F->NameLabel, 2, 2);
  sdltest::PushMotion(W, P.X, P.Y);
  testwait::WaitFor("the arrows drawn plain", [&] { return !B->PaintedHot; }, [] { sdltest::PumpSDL(1); });
  EXPECT_FALSE(B->PaintedHot) << "the arrows were not drawn again without the mouse";
}

std::string BrowserReadFile(const std::string& Path) {
  std::ifstream In(Path);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A 64 x 32 JPEG, red on the left half and blue on the right, whose EXIF
// orientation 6 says it is shown turned a quarter clockwise: tall, red on
// top.
std::string BrowserTurnedJpeg(const std::string& Folder) {
  const std::string Plain = Folder + "/plain.jpg.tmp", Path = Folder + "/turned.jpg";
  EXPECT_EQ(std::system(("convert -size 32x32 xc:red -size 32x32 xc:blue +append -quality 95 'jpg:" + Plain +
                         "' >/dev/null 2>&1").c_str()),
            0);
  std::string D = BrowserReadFile(Plain);
  std::filesystem::remove(Plain);
  const unsigned char App1[] = {0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  if (D.size() > 2) D.insert(2, reinterpret_cast<const char*>(App1), sizeof(App1));
  std::ofstream(Path, std::ios::binary) << D;
  return Path;
}

struct FileDialogsWindowFixture : testing::Test {
  TTempFolder Temp;
  TDrawFormServices* Owner = nullptr;
  uint32_t OwnerID = 0;

  static void SetUpTestSuite() {
    InstallImageUnits();
    // Pictures load turned as their files say, as at the program's start.
    InstallPictureRotations();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    // The warm-up dialog needs an application that runs (closing the suite's
    // first window ended the one made above): else the folder listings
    // posted to it never arrive and its list stays empty.
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    // The question before replacing shows a dialog icon; the icon container
    // stays open for the process once read.
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    TRefObject::Free(GetDlgIcon(dit_Warning).Image);
    // What the first dialog of the process keeps for its life (styles,
    // fonts, list themes, icons) is made now.
    // The row icons of each extension group are kept for the process once
    // made: the warm-up folder shows the groups the cases show.
    // More rows than the list shows, so that its scroll bar can be used.
    TTempFolder Warm;
    for (const char* N : {"w.mp4", "w.mov", "w.txt", "w.jpg"}) std::ofstream(Warm.SysPath() + "/" + N) << "x";
    for (int32_t I = 0; I < 40; ++I) std::ofstream(Warm.SysPath() + "/w" + std::to_string(100 + I) + ".txt") << "x";
    if (TFileDialogFrame* F = AllocFileDialogFrame(fdm_Open, u"x", Warm.Path(), u"", u"All|*.*|Texts|*.txt")) {
      F->FormServices->Show();
      testwait::WaitFor("the folder's listing", [&] { return BrowserEntryIndex(F, u"w.txt") >= 0; },
                        [] { sdltest::PumpSDL(1); });
      sdltest::PumpSDL(5);
      // The shared scroll look keeps the arrow pictures of its bars for the
      // process once drawn, with what drawing adds to them: the arrows of
      // both orientations, under the mouse and not. A case may show any of
      // them, not only a bar under the mouse: the folder tree may show a
      // horizontal one for a moment while a big listing (the shared
      // temporary folder's) fills it in, and a case that paints then makes
      // those arrows.
      TFrameListBox* Box = F->Pane->List->ListBox;
      auto* VBar = Box ? dynamic_cast<TStyledScrollBar*>(Box->VScrollBar) : nullptr;
      if (VBar && VBar->GetVisible() && VBar->GetEnabled())
        BrowserHoverScrollArrows(F, VBar);
      else
        ADD_FAILURE() << "the warm-up list shows no usable scroll bar";
      // The horizontal arrows on a bar of the dialog's own look for a moment.
      TFrameScrollBar* H = AllocFrameHScrollBar(F->GetContainer()->AddFrame(), u"");
      if (auto* HBar = dynamic_cast<TStyledScrollBar*>(H)) {
        HBar->SetBoundsRect({10, 10, 210, 10 + HBar->ArrowSize()});
        HBar->SetParams(0, 0.25f, false);
        sdltest::PumpSDL(2);
        BrowserHoverScrollArrows(F, HBar);
      } else {
        ADD_FAILURE() << "no styled horizontal scroll bar";
      }
      TRefObject::Free(H);
      sdltest::PumpSDL(2);
      // The type list's first opening makes its themes for the process.
      BrowserClickControl(F, F->FilterButton);
      sdltest::PumpSDL(5);
      for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
        TSDLView* V = ViewOf(GetViewWrapper(I));
        if (!V || !V->NativeWindow() || V->WindowID() == sdltest::FormWindowID(F->FormServices)) continue;
        auto* W = static_cast<SDL_Window*>(V->NativeWindow());
        if (!(SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN)) continue;
        sdltest::PushKey(W, SDL_SCANCODE_DOWN);
        sdltest::PushKey(W, SDL_SCANCODE_RETURN);
        break;
      }
      sdltest::PumpSDL(5);
      F->FormServices->Free();
      sdltest::PumpSDL(2);
    }
    // The thumbnail view keeps its cell look, its loader's workers, what
    // decoding a picture makes and the selection frame it drew last for the
    // process once shown: shown once here, chosen by its button, until a
    // photo's picture has arrived and the photo, chosen by a click on its
    // cell, shows its frame. (Closing the dialog above ended the
    // application again.)
    TTempFolder Pictures;
    BrowserTurnedJpeg(Pictures.SysPath());
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    if (TFileDialogFrame* F = AllocFileDialogFrame(fdm_Open, u"x", Pictures.Path(), u"", u"Pictures|*.jpg")) {
      F->FormServices->Show();
      EXPECT_TRUE(testwait::WaitFor("the pictures' listing", [&] { return BrowserEntryIndex(F, u"turned.jpg") >= 0; },
                                    [] { sdltest::PumpSDL(1); }));
      // A click before the window takes input is lost: clicked again while
      // the view has not switched.
      EXPECT_TRUE(testwait::WaitFor("the thumbnail view", [&] { return F->Pane->List->ViewType == flThumb; }, [&] {
        BrowserClickControl(F, F->Pane->ThumbButton);
        sdltest::PumpSDL(5);
      }));
      EXPECT_TRUE(testwait::WaitFor("the photo's thumbnail", [&] {
        TFrameSlideItem* Cell = BrowserThumbnailCell(F, u"turned.jpg");
        return Cell && Cell->IsImageReady();
      }, [] { sdltest::PumpSDL(1); }));
      EXPECT_TRUE(testwait::WaitFor("the chosen photo's frame", [&] {
        TListViewItem* Item = BrowserThumbnailItem(F, u"turned.jpg");
        auto* Frame = Item ? dynamic_cast<TKivSelection*>(Item->Selection) : nullptr;
        return Frame && Frame->FrameImage;
      }, [&] {
        if (TListViewItem* Item = BrowserThumbnailItem(F, u"turned.jpg")) BrowserClickControl(F, Item);
        sdltest::PumpSDL(5);
      }));
      sdltest::PumpSDL(5);
      F->FormServices->Free();
      sdltest::PumpSDL(2);
    }
  }
  static void TearDownTestSuite() { SetDefIconsPath(String()); }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    InstallToolkitLists();
    InstallToolkitEditors();
    InstallBrowserFileDialogs();
    ASSERT_FALSE(Temp.Path().empty());
    for (const char* F : {"a.mp4", "b.mov", "c.txt"}) std::ofstream(Temp.SysPath() + "/" + F) << "old " << F;
    std::filesystem::create_directory(Temp.SysPath() + "/sub");
    Owner = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(Owner, nullptr);
    Owner->SetBoundsRect(Rect(40, 40, 640, 540));
    Owner->Show();
    sdltest::PumpSDL(4);
    OwnerID = sdltest::FormWindowID(Owner);
    ASSERT_NE(OwnerID, 0u);
  }
  void TearDown() override {
    if (Owner) Owner->Free();
    sdltest::PumpSDL(2);
    ALLOCOPENDIALOG = nullptr;
    ALLOCSAVEDIALOG = nullptr;
    ALLOCFOLDERDIALOG = nullptr;
    ALLOCFORMFUNC = nullptr;
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    TRefObject::Free(App);
  }
};

TEST_F(FileDialogsWindowFixture, AnOpenDialogReturnsTheTwoFilesChosenWithCtrl) {
  TRef<TFrameFormOpenDialog> D = TRef<TFrameFormOpenDialog>::Adopt(ALLOCOPENDIALOG(Owner));
  ASSERT_NE(D.Get(), nullptr);
  D->InitialDir = Temp.Path();
  D->Options = 1u << odo_AllowMultipleFiles;
  D->Filter = u"Videos (*.mp4, *.mov)|*.mp4;*.mov";
  sdltest::TModalScript Script;
  Script.Steps.push_back(BrowserPickEntries({u"a.mp4", u"b.mov"}));
  Script.Steps.push_back([] {
    // The name edit shows both, quoted.
    TFileDialogFrame* F = BrowserRunningDialog();
    return F && F->GetNameText() == u"\"a.mp4\" \"b.mov\"";
  });
  Script.Steps.push_back(BrowserClickOk());
  Script.Start();
  EXPECT_TRUE(D->Execute());
  EXPECT_TRUE(Script.Done());
  ASSERT_EQ(D->Files->GetCount(), 2);
  EXPECT_EQ(D->Files->GetString(0), Temp / u"a.mp4");
  EXPECT_EQ(D->Files->GetString(1), Temp / u"b.mov");
  EXPECT_EQ(D->FileName, Temp / u"a.mp4");
  EXPECT_FALSE(Owner->IsModalLock());
}

TEST_F(FileDialogsWindowFixture, ASaveOverAnExistingFileAsksAndCancelKeepsIt) {
  {
    // OK asks; Escape answers no and the dialog stays; Escape then cancels
    // the dialog: the name and the file are as they were.
    TRef<TFrameFormSaveDialog> D = TRef<TFrameFormSaveDialog>::Adopt(ALLOCSAVEDIALOG(Owner));
    D->FileName = Temp / u"a.mp4";
    D->Options = 1u << sdo_PromptOverwrite;
    uint32_t DialogID = 0, QuestionID = 0;
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      TFileDialogFrame* F = BrowserRunningDialog();
      if (!F) return false;
      DialogID = sdltest::FormWindowID(F->FormServices);
      BrowserClickControl(F, F->OkButton);
      return true;
    });
    Script.Steps.push_back([&] {
      // The question is the newest shown window other than the two.
      for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
        TSDLView* V = ViewOf(GetViewWrapper(I));
        if (!V || !V->NativeWindow() || V->WindowID() == OwnerID || V->WindowID() == DialogID) continue;
        auto* W = static_cast<SDL_Window*>(V->NativeWindow());
        if (!(SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN)) continue;
        QuestionID = V->WindowID();
        sdltest::PushKey(W, SDL_SCANCODE_ESCAPE);
        return true;
      }
      return false;
    });
    Script.Steps.push_back([&] {
      TFileDialogFrame* F = BrowserRunningDialog();
      if (!F || QuestionID == 0) return false;
      sdltest::PushKey(BrowserDialogWindow(F), SDL_SCANCODE_ESCAPE);
      return true;
    });
    Script.Start();
    EXPECT_FALSE(D->Execute());
    EXPECT_TRUE(Script.Done());
    EXPECT_NE(QuestionID, 0u);
    EXPECT_EQ(D->FileName, Temp / u"a.mp4");
    EXPECT_EQ(BrowserReadFile(Temp.SysPath() + "/a.mp4"), "old a.mp4");
  }
  {
    // A typed name without extension gets the chosen type's; a new file
    // needs no question.
    TRef<TFrameFormSaveDialog> D = TRef<TFrameFormSaveDialog>::Adopt(ALLOCSAVEDIALOG(Owner));
    D->InitialDir = Temp.Path();
    D->DefaultExt = u"mkv";
    D->Filter = u"MP4 video|*.mp4|Any|*.*";
    sdltest::TModalScript Script;
    Script.Steps.push_back([] {
      TFileDialogFrame* F = BrowserRunningDialog();
      if (!F) return false;
      BrowserClickControl(F, F->NameEdit);
      return true;
    });
    Script.Steps.push_back(BrowserTypeAndReturn("out"));
    Script.Start();
    EXPECT_TRUE(D->Execute());
    EXPECT_EQ(D->FileName, Temp / u"out.mp4");
  }
}

TEST_F(FileDialogsWindowFixture, TheFolderChooserListsFoldersAndReturnsTheChosenOne) {
  std::ofstream(Temp.SysPath() + "/sub/inner.txt") << "x";
  TRef<TFrameFormFolderDialog> D = TRef<TFrameFormFolderDialog>::Adopt(ALLOCFOLDERDIALOG(Owner));
  ASSERT_NE(D.Get(), nullptr);
  D->Folder = Temp.Path();
  bool FilesListed = true;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    TFileDialogFrame* F = BrowserRunningDialog();
    if (!F || BrowserEntryIndex(F, u"sub") < 0) return false;
    FilesListed = BrowserEntryIndex(F, u"a.mp4") >= 0 || BrowserEntryIndex(F, u"c.txt") >= 0;
    return true;
  });
  Script.Steps.push_back(BrowserPickEntries({u"sub"}));
  Script.Steps.push_back([] {
    TFileDialogFrame* F = BrowserRunningDialog();
    return F && F->GetNameText() == u"sub";
  });
  Script.Steps.push_back(BrowserClickOk());
  Script.Start();
  EXPECT_TRUE(D->Execute());
  EXPECT_TRUE(Script.Done());
  EXPECT_FALSE(FilesListed);
  EXPECT_EQ(D->Folder, Temp / u"sub");
}

TEST_F(FileDialogsWindowFixture, SwitchingTheFileTypeListsItsFilesAndOpensOneOfThem) {
  TRef<TFrameFormOpenDialog> D = TRef<TFrameFormOpenDialog>::Adopt(ALLOCOPENDIALOG(Owner));
  D->InitialDir = Temp.Path();
  D->Filter = u"Videos|*.mp4;*.mov|Texts (*.txt)|*.txt";
  bool TextBefore = true;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    TFileDialogFrame* F = BrowserRunningDialog();
    if (!F || BrowserEntryIndex(F, u"a.mp4") < 0) return false;
    TextBefore = BrowserEntryIndex(F, u"c.txt") >= 0;
    // Down on the focused type choice steps to the next type.
    F->FilterButton->SetFocus();
    sdltest::PushKey(BrowserDialogWindow(F), SDL_SCANCODE_DOWN);
    return true;
  });
  Script.Steps.push_back([] {
    TFileDialogFrame* F = BrowserRunningDialog();
    return F && F->FilterIndex == 1 && BrowserEntryIndex(F, u"a.mp4") < 0 && BrowserEntryIndex(F, u"c.txt") >= 0;
  });
  Script.Steps.push_back(BrowserPickEntries({u"c.txt"}));
  Script.Steps.push_back(BrowserKeys({SDL_SCANCODE_RETURN}));
  Script.Start();
  EXPECT_TRUE(D->Execute());
  EXPECT_TRUE(Script.Done());
  EXPECT_FALSE(TextBefore);
  ASSERT_EQ(D->Files->GetCount(), 1);
  EXPECT_EQ(D->Files->GetString(0), Temp / u"c.txt");
}

TEST_F(FileDialogsWindowFixture, CancellingAnOpenDialogLeavesNothingChosen) {
  TRef<TFrameFormOpenDialog> D = TRef<TFrameFormOpenDialog>::Adopt(ALLOCOPENDIALOG(Owner));
  D->InitialDir = Temp.Path();
  D->FileName = u"kept";
  sdltest::TModalScript Script;
  Script.Steps.push_back(BrowserPickEntries({u"a.mp4"}));
  Script.Steps.push_back(BrowserKeys({SDL_SCANCODE_ESCAPE}));
  Script.Start();
  EXPECT_FALSE(D->Execute());
  EXPECT_EQ(D->FileName, u"");
  EXPECT_EQ(D->Files->GetCount(), 0);
}

// Where the reddish and the bluish pixels of a capture lie within a box:
// their counts and mean positions.
struct TBrowserColourSpread {
  int64_t Red = 0, Blue = 0;
  double RedX = 0, RedY = 0, BlueX = 0, BlueY = 0;
  int32_t MinX = INT32_MAX, MaxX = -1, MinY = INT32_MAX, MaxY = -1;
};

TBrowserColourSpread BrowserSpread(const std::vector<uint32_t>& Px, int32_t W, int32_t H, const TRect& Box) {
  TBrowserColourSpread S;
  for (int32_t Y = std::max(0, Box.Top); Y < std::min(H, Box.Bottom); ++Y)
    for (int32_t X = std::max(0, Box.Left); X < std::min(W, Box.Right); ++X) {
      const uint32_t P = Px[size_t(Y) * size_t(W) + size_t(X)];
      const int R = int(P >> 16 & 0xFF), G = int(P >> 8 & 0xFF), B = int(P & 0xFF);
      const bool IsRed = R > 180 && G < 80 && B < 80, IsBlue = B > 180 && R < 80 && G < 80;
      if (!IsRed && !IsBlue) continue;
      (IsRed ? S.RedX : S.BlueX) += X;
      (IsRed ? S.RedY : S.BlueY) += Y;
      ++(IsRed ? S.Red : S.Blue);
      S.MinX = std::min(S.MinX, X), S.MaxX = std::max(S.MaxX, X);
      S.MinY = std::min(S.MinY, Y), S.MaxY = std::max(S.MaxY, Y);
    }
  if (S.Red) S.RedX /= double(S.Red), S.RedY /= double(S.Red);
  if (S.Blue) S.BlueX /= double(S.Blue), S.BlueY /= double(S.Blue);
  return S;
}

// The whole screen of the test display as the X server shows it (xwd's
// dump read by ImageMagick), BGRA top row first.
bool BrowserScreenshot(int32_t& W, int32_t& H, std::vector<uint32_t>& Px) {
  const std::string Shot = testing::TempDir() + "file_dialog_screen.ppm";
  if (std::system(("import -window root -depth 8 'ppm:" + Shot + "' >/dev/null 2>&1").c_str()) != 0) return false;
  std::ifstream In(Shot, std::ios::binary);
  std::string Magic;
  int Max = 0;
  In >> Magic >> W >> H >> Max;
  In.get();
  if (Magic != "P6" || W <= 0 || H <= 0 || Max != 255) return false;
  std::vector<unsigned char> Rgb(size_t(W) * size_t(H) * 3);
  if (!In.read(reinterpret_cast<char*>(Rgb.data()), std::streamsize(Rgb.size()))) return false;
  Px.resize(size_t(W) * size_t(H));
  for (size_t I = 0; I < Px.size(); ++I)
    Px[I] = 0xFF000000u | uint32_t(Rgb[I * 3]) << 16 | uint32_t(Rgb[I * 3 + 1]) << 8 | Rgb[I * 3 + 2];
  return true;
}

TEST_F(FileDialogsWindowFixture, ATurnedPhotosThumbnailIsUpright) {
  BrowserTurnedJpeg(Temp.SysPath());
  TRef<TFrameFormOpenDialog> D = TRef<TFrameFormOpenDialog>::Adopt(ALLOCOPENDIALOG(Owner));
  ASSERT_NE(D.Get(), nullptr);
  D->InitialDir = Temp.Path();
  D->Filter = u"Pictures (*.jpg)|*.jpg";
  TBrowserColourSpread Seen;
  sdltest::TModalScript Script;
  // The thumbnail view, chosen by its button.
  Script.Steps.push_back([] {
    TFileDialogFrame* F = BrowserRunningDialog();
    if (!F || BrowserEntryIndex(F, u"turned.jpg") < 0) return false;
    if (F->Pane->List->ViewType != flThumb) BrowserClickControl(F, F->Pane->ThumbButton);
    return true;
  });
  // What the screen shows of the photo's thumbnail, once its picture has
  // come from the loader.
  Script.Steps.push_back([&] {
    TFileDialogFrame* F = BrowserRunningDialog();
    if (!F || F->Pane->List->ViewType != flThumb) return false;
    TFrameSlideItem* Cell = BrowserThumbnailCell(F, u"turned.jpg");
    if (!Cell || !Cell->IsImageReady()) return false;
    int32_t W = 0, H = 0;
    std::vector<uint32_t> Px;
    if (!BrowserScreenshot(W, H, Px)) return false;
    // Nothing else on the screen is pure red or blue.
    Seen = BrowserSpread(Px, W, H, {0, 0, W, H});
    if (Seen.Red < 20 || Seen.Blue < 20) return false;
    return true;
  });
  // The photo chosen by a click on its cell, the dialog closed by OK.
  Script.Steps.push_back(BrowserPickEntries({u"turned.jpg"}));
  Script.Steps.push_back([] {
    TFileDialogFrame* F = BrowserRunningDialog();
    return F && F->GetNameText() == u"turned.jpg";
  });
  Script.Steps.push_back(BrowserClickOk());
  Script.Start();
  EXPECT_TRUE(D->Execute());
  EXPECT_TRUE(Script.Done());
  EXPECT_EQ(D->FileName, Temp / u"turned.jpg");
  ASSERT_GT(Seen.Red, 0);
  // Upright: the picture is taller than wide, red above blue, side by side
  // in neither direction.
  EXPECT_GT(Seen.MaxY - Seen.MinY, Seen.MaxX - Seen.MinX) << "the thumbnail is not tall";
  EXPECT_LT(Seen.RedY + 4, Seen.BlueY) << "red is not on top";
  EXPECT_NEAR(Seen.RedX, Seen.BlueX, 3.0);
}

}  // namespace
