// Files dropped on a window from other programs, in a real window on the
// test display: SDL's drop events pushed into the queue reach the window's
// drop target at the pointer's position with the paths, the target's
// refusal and cancel end the drop, and a window without a target still
// hands the files to the program.
#include "platform/formservices/DragDropTarget.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "base/OpenFiles.h"
#include "base/StringList.h"
#include "graphics/fonts/FontServices.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/sdl/SDLFormController.h"
#include "platform/sdl/SDLPlatform.h"

namespace {

// What the target's handlers saw.
struct TDropTargetLog {
  std::vector<std::string> Calls;
  TPoint Abs, Client;
  std::vector<String> Files;
  bool AcceptOver = true, AcceptDrop = true, CancelOnOver = false;
  TDragDropTarget* Target = nullptr;

  bool Record(const char* Name, const TPoint& A, const TPoint& P, TDropModes Modes, TDropMode& Mode) {
    Calls.push_back(Name);
    Abs = A;
    Client = P;
    EXPECT_EQ(Modes, DropModeBit(dm_Copy) | DropModeBit(dm_Move));
    EXPECT_EQ(Mode, dm_Copy);
    TRef<TStringList> L = MakeRef<TStringList>();
    Files.clear();
    if (Target->GetDataStrings(L.Get()))
      for (int32_t I = 0; I < L->GetCount(); ++I) Files.push_back(L->GetString(I));
    return true;
  }
  void Hook(TDragDropTarget* T) {
    Target = T;
    T->OnDragOver = [this](TRefObject* S, const TPoint& A, const TPoint& P, TShiftState, TDropModes M,
                           TDropMode& Mode) {
      EXPECT_EQ(S, Target);
      EXPECT_EQ(Target->State, dds_Enter);
      Record("over", A, P, M, Mode);
      if (CancelOnOver) Target->Cancel();
      return AcceptOver;
    };
    T->OnDrop = [this](TRefObject*, const TPoint& A, const TPoint& P, TShiftState, TDropModes M, TDropMode& Mode) {
      EXPECT_EQ(Target->State, dds_Drop);
      Record("drop", A, P, M, Mode);
      return AcceptDrop;
    };
    T->OnDragLeave = [this](TRefObject*) { Calls.push_back("leave"); };
  }
};

uint32_t DropWindowID(TDrawFormServices* S) {
  auto* C = dynamic_cast<TSDLFormController*>(S->Form->Controller);
  return C && C->View ? C->View->WindowID() : 0;
}

// One drop of Files on the window, as SDL reports it.
void PushDropOfFiles(uint32_t WindowID, const std::vector<const char*>& Files) {
  const auto Push = [WindowID](uint32_t Type, const char* File) {
    SDL_Event E{};
    E.type = Type;
    E.drop.windowID = WindowID;
    E.drop.file = File ? SDL_strdup(File) : nullptr;
    SDL_PushEvent(&E);
  };
  Push(SDL_DROPBEGIN, nullptr);
  for (const char* F : Files) Push(SDL_DROPFILE, F);
  Push(SDL_DROPCOMPLETE, nullptr);
}

struct DragDropTargetWindowFixture : testing::Test {
  TDrawFormServices* S = nullptr;
  uint32_t WindowID = 0;

  static void SetUpTestSuite() {
    InstallFontServices();
    sdltest::PrepareFormServicesWindowSuite();
  }
  void SetUp() override {
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    S = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(S, nullptr);
    S->SetBoundsRect(Rect(100, 80, 500, 380));
    S->Show();
    sdltest::PumpSDL(4);
    WindowID = DropWindowID(S);
    ASSERT_NE(WindowID, 0u);
    // The pointer rests at (50, 60) in the window.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(WindowID), 50, 60);
    sdltest::PumpSDL(3);
  }
  void TearDown() override {
    if (S) S->Free();
    sdltest::PumpSDL(2);
    ALLOCFORMFUNC = nullptr;
    ONGLOBALDRAGDROP = nullptr;
    TRefObject::Free(App);
  }
};

TEST_F(DragDropTargetWindowFixture, ADropReachesTheTargetAtThePointerWithItsFiles) {
  TRef<TDragDropTarget> T = TRef<TDragDropTarget>::Adopt(ALLOCDRAGDROPTARGET(S));
  ASSERT_NE(T.Get(), nullptr);
  EXPECT_TRUE(T->QueryDataType(dddt_Files));
  EXPECT_FALSE(T->QueryDataType(dddt_Text));
  TDropTargetLog Log;
  Log.Hook(T.Get());
  PushDropOfFiles(WindowID, {"/tmp/clip one.mp4", "/tmp/\xC3\xA9t\xC3\xA9.mov"});
  sdltest::PumpSDL(3);
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"over", "drop"}));
  EXPECT_EQ(Log.Client, (TPoint{50, 60}));
  EXPECT_EQ(Log.Abs, S->Form->ClientToScreen({50, 60}));
  EXPECT_EQ(Log.Files, (std::vector<String>{u"/tmp/clip one.mp4", u"/tmp/\u00e9t\u00e9.mov"}));
  EXPECT_EQ(T->State, dds_None);
  // Outside a drop the target has no files.
  TRef<TStringList> L = MakeRef<TStringList>();
  EXPECT_FALSE(T->GetDataStrings(L.Get()));
  EXPECT_EQ(OpenFiles, nullptr);  // not handed to the program as well
}

TEST_F(DragDropTargetWindowFixture, ARefusedOrCancelledDragEndsWithoutADrop) {
  TRef<TDragDropTarget> T = TRef<TDragDropTarget>::Adopt(ALLOCDRAGDROPTARGET(S));
  ASSERT_NE(T.Get(), nullptr);
  TDropTargetLog Log;
  Log.Hook(T.Get());
  Log.AcceptOver = false;
  PushDropOfFiles(WindowID, {"/tmp/a.mp4"});
  sdltest::PumpSDL(3);
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"over", "leave"}));

  // Cancelled while over: the rest of the drag is refused, the next drag
  // starts afresh.
  Log.Calls.clear();
  Log.AcceptOver = true;
  Log.CancelOnOver = true;
  PushDropOfFiles(WindowID, {"/tmp/a.mp4"});
  sdltest::PumpSDL(3);
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"over"}));
  Log.Calls.clear();
  Log.CancelOnOver = false;
  PushDropOfFiles(WindowID, {"/tmp/b.mp4"});
  sdltest::PumpSDL(3);
  EXPECT_EQ(Log.Calls, (std::vector<std::string>{"over", "drop"}));
  EXPECT_EQ(Log.Files, (std::vector<String>{u"/tmp/b.mp4"}));

  // A global handler that answers takes every event first.
  Log.Calls.clear();
  int32_t GlobalCalls = 0;
  ONGLOBALDRAGDROP = [&GlobalCalls](TRefObject*, const TPoint&, const TPoint& P, TShiftState, TDropModes,
                                    TDropMode&) {
    ++GlobalCalls;
    EXPECT_EQ(P, (TPoint{50, 60}));
    return true;
  };
  PushDropOfFiles(WindowID, {"/tmp/c.mp4"});
  sdltest::PumpSDL(3);
  EXPECT_EQ(GlobalCalls, 2);
  EXPECT_TRUE(Log.Calls.empty());
}

TEST_F(DragDropTargetWindowFixture, WithoutATargetTheFilesGoToTheProgram) {
  {
    // A target that is gone takes nothing.
    TRef<TDragDropTarget> T = TRef<TDragDropTarget>::Adopt(ALLOCDRAGDROPTARGET(S));
    ASSERT_NE(T.Get(), nullptr);
  }
  PushDropOfFiles(WindowID, {"/tmp/handed over.mkv"});
  sdltest::PumpSDL(3);
  ASSERT_NE(OpenFiles, nullptr);
  ASSERT_EQ(OpenFiles->GetCount(), 1);
  EXPECT_EQ(OpenFiles->GetString(0), u"/tmp/handed over.mkv");
  TRefObject::Free(std::exchange(OpenFiles, nullptr));
  LastOpenFileFN.clear();
}

}  // namespace
