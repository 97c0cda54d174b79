// The plain file chooser behind the file dialog objects, in real windows on
// the test display and driven by keys pushed through SDL: choosing a file
// from the list, typing a folder and then a new name (the default extension
// added), the question before replacing a file, cancelling, and choosing a
// folder. The name edit is the small stand-in of tests/support until the
// editors arrive.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "ServicesTestFakes.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "base/StringList.h"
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
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/services/FileChooserFrame.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/InputField.h"
#include "toolkit/services/PlainFileDialogs.h"

namespace {

// The newest shown window other than the owner's: the chooser, or the
// question over it.
SDL_Window* ChooserNewestWindow(uint32_t Except, uint32_t AlsoExcept = 0) {
  for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
    TSDLView* V = ViewOf(GetViewWrapper(I));
    if (!V || !V->NativeWindow() || V->WindowID() == Except || V->WindowID() == AlsoExcept) continue;
    auto* W = static_cast<SDL_Window*>(V->NativeWindow());
    if (SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN) return W;
  }
  return nullptr;
}

// A step that pushes keys into the chooser (or the window over it) once it
// is shown.
std::function<bool()> ChooserKeys(uint32_t OwnerID, std::vector<SDL_Scancode> Keys, uint32_t* SeenID = nullptr,
                                  uint32_t NotID = 0) {
  return [OwnerID, Keys, SeenID, NotID] {
    SDL_Window* W = ChooserNewestWindow(OwnerID, NotID);
    if (!W) return false;
    if (SeenID) *SeenID = SDL_GetWindowID(W);
    for (SDL_Scancode K : Keys) sdltest::PushKey(W, K);
    return true;
  };
}

struct FileChooserWindowFixture : testing::Test {
  TTempFolder Temp;
  TDrawFormServices* Owner = nullptr;
  uint32_t OwnerID = 0;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareFormServicesWindowSuite();
    // The question before replacing shows a dialog icon; the icon container
    // stays open for the process once read.
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    TRefObject::Free(GetDlgIcon(dit_Warning).Image);
    // What the first dialog of the process keeps for its life (button and
    // caption styles) is made now.
    InstallPlainFileDialogs();
    ALLOCINPUTFIELD = servicestest::AllocFakeInputField;
    if (TFileChooserFrame* F = AllocFileChooser(fch_Open, u"x", u"/", u"", u"")) {
      F->FormServices->Show();
      sdltest::PumpSDL(3);
      F->FormServices->Free();
      sdltest::PumpSDL(2);
    }
    ALLOCINPUTFIELD = nullptr;
  }
  static void TearDownTestSuite() { SetDefIconsPath(String()); }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    InstallPlainFileDialogs();
    ALLOCINPUTFIELD = servicestest::AllocFakeInputField;
    ASSERT_FALSE(Temp.Path().empty());
    for (const char* F : {"a.mp4", "b.mov", "c.txt"}) std::ofstream(Temp.SysPath() + "/" + F) << "x";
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
    ALLOCINPUTFIELD = nullptr;
    ALLOCOPENDIALOG = nullptr;
    ALLOCSAVEDIALOG = nullptr;
    ALLOCFOLDERDIALOG = nullptr;
    ALLOCFORMFUNC = nullptr;
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    TRefObject::Free(App);
  }
};

TEST_F(FileChooserWindowFixture, AnOpenDialogChoosesTheFileSelectedWithTheArrowKeys) {
  TRef<TFrameFormOpenDialog> D = TRef<TFrameFormOpenDialog>::Adopt(ALLOCOPENDIALOG(Owner));
  ASSERT_NE(D.Get(), nullptr);
  D->InitialDir = Temp.Path();
  D->Filter = u"Videos (*.mp4, *.mov)|*.mp4;*.mov";
  sdltest::TModalScript Script;
  // "..", "sub", "a.mp4": the text file is not listed.
  Script.Steps.push_back(ChooserKeys(OwnerID, {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                                               SDL_SCANCODE_DOWN, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}));
  Script.Start();
  EXPECT_TRUE(D->Execute());
  EXPECT_TRUE(Script.Done());
  EXPECT_EQ(D->FileName, Temp / u"a.mp4");
  ASSERT_EQ(D->Files->GetCount(), 1);
  EXPECT_EQ(D->Files->GetString(0), Temp / u"a.mp4");
  EXPECT_FALSE(Owner->IsModalLock());
}

TEST_F(FileChooserWindowFixture, ASaveDialogOpensATypedFolderAndAddsTheDefaultExtension) {
  TRef<TFrameFormSaveDialog> D = TRef<TFrameFormSaveDialog>::Adopt(ALLOCSAVEDIALOG(Owner));
  ASSERT_NE(D.Get(), nullptr);
  D->InitialDir = Temp.Path();
  D->DefaultExt = u"mp4";
  D->Filter = u"MP4 video|*.mp4";
  sdltest::TModalScript Script;
  Script.Steps.push_back(ChooserKeys(OwnerID, {SDL_SCANCODE_S, SDL_SCANCODE_U, SDL_SCANCODE_B, SDL_SCANCODE_RETURN}));
  Script.Steps.push_back(ChooserKeys(OwnerID, {SDL_SCANCODE_O, SDL_SCANCODE_U, SDL_SCANCODE_T, SDL_SCANCODE_RETURN}));
  Script.Start();
  EXPECT_TRUE(D->Execute());
  EXPECT_EQ(D->FileName, Temp / u"sub/out.mp4");
}

TEST_F(FileChooserWindowFixture, ReplacingAFileIsAskedFirstAndCancellingKeepsTheFields) {
  {
    // Return asks; Escape answers no and the chooser stays; then Escape
    // cancels the chooser and the name stays as it was.
    TRef<TFrameFormSaveDialog> D = TRef<TFrameFormSaveDialog>::Adopt(ALLOCSAVEDIALOG(Owner));
    D->FileName = Temp / u"a.mp4";
    uint32_t ChooserID = 0, QuestionID = 0;
    sdltest::TModalScript Script;
    Script.Steps.push_back(ChooserKeys(OwnerID, {SDL_SCANCODE_RETURN}, &ChooserID));
    Script.Steps.push_back([&] {
      SDL_Window* Q = ChooserNewestWindow(OwnerID, ChooserID);
      if (!Q) return false;
      QuestionID = SDL_GetWindowID(Q);
      sdltest::PushKey(Q, SDL_SCANCODE_ESCAPE);
      return true;
    });
    Script.Steps.push_back([&] {
      // The question is gone, the chooser still there.
      SDL_Window* W = ChooserNewestWindow(OwnerID);
      if (!W || SDL_GetWindowID(W) != ChooserID) return false;
      sdltest::PushKey(W, SDL_SCANCODE_ESCAPE);
      return true;
    });
    Script.Start();
    EXPECT_FALSE(D->Execute());
    EXPECT_TRUE(Script.Done());
    EXPECT_NE(QuestionID, 0u);
    EXPECT_EQ(D->FileName, Temp / u"a.mp4");
  }
  {
    // Return on the question (its default button) replaces.
    TRef<TFrameFormSaveDialog> D = TRef<TFrameFormSaveDialog>::Adopt(ALLOCSAVEDIALOG(Owner));
    D->FileName = Temp / u"b.mov";
    uint32_t ChooserID = 0;
    sdltest::TModalScript Script;
    Script.Steps.push_back(ChooserKeys(OwnerID, {SDL_SCANCODE_RETURN}, &ChooserID));
    Script.Steps.push_back([&] {
      SDL_Window* Q = ChooserNewestWindow(OwnerID, ChooserID);
      if (!Q) return false;
      sdltest::PushKey(Q, SDL_SCANCODE_RETURN);
      return true;
    });
    Script.Start();
    EXPECT_TRUE(D->Execute());
    EXPECT_EQ(D->FileName, Temp / u"b.mov");
  }
  {
    TRef<TFrameFormOpenDialog> D = TRef<TFrameFormOpenDialog>::Adopt(ALLOCOPENDIALOG(Owner));
    D->InitialDir = Temp.Path();
    D->FileName = u"kept";
    sdltest::TModalScript Script;
    Script.Steps.push_back(ChooserKeys(OwnerID, {SDL_SCANCODE_DOWN, SDL_SCANCODE_ESCAPE}));
    Script.Start();
    EXPECT_FALSE(D->Execute());
    EXPECT_EQ(D->FileName, u"");
    EXPECT_EQ(D->Files->GetCount(), 0);
  }
}

TEST_F(FileChooserWindowFixture, AFolderDialogChoosesTheSelectedFolder) {
  TRef<TFrameFormFolderDialog> D = TRef<TFrameFormFolderDialog>::Adopt(ALLOCFOLDERDIALOG(Owner));
  ASSERT_NE(D.Get(), nullptr);
  D->Folder = Temp.Path();
  sdltest::TModalScript Script;
  Script.Steps.push_back(ChooserKeys(OwnerID, {SDL_SCANCODE_END, SDL_SCANCODE_RETURN}));
  Script.Start();
  EXPECT_TRUE(D->Execute());
  EXPECT_EQ(D->Folder, Temp / u"sub");
}

}  // namespace
