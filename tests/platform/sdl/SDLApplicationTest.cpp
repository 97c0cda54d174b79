#include "platform/sdl/SDLApplication.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "SDLTestSupport.h"
#include "base/OpenFiles.h"
#include "base/StringList.h"
#include "platform/forms/ViewWrapper.h"

namespace {

class TSDLAppValue : public TRefObject {
public:
  explicit TSDLAppValue(int32_t V) : Value(V) {}
  int32_t Value;
};

struct SDLApplicationFixture : testing::Test {
  TSDLApplication* A = nullptr;
  void SetUp() override {
    A = sdltest::OpenSDLApplication();
    ASSERT_NE(A, nullptr) << "the factory made no windowed application";
  }
  void TearDown() override { TRefObject::Free(App); }
};

// Workers post through the SDL wake while the loop also handles SDL events
// (pushed from another thread); each worker's posts arrive in order, all on
// the main thread, and a post from the loop's own thread keeps its place.
TEST_F(SDLApplicationFixture, PostsFromWorkersKeepTheirOrderBetweenSDLEvents) {
  constexpr int Threads = 3, PerThread = 400;
  struct TSink {
    std::vector<std::vector<int32_t>> Seen = std::vector<std::vector<int32_t>>(Threads);
    bool AllOnMain = true;
    void Proc(TRefObject*, uint32_t ID, TRefObject* Data) {
      AllOnMain = AllOnMain && IsMainThread();
      Seen[ID - 2001].push_back(static_cast<TSDLAppValue*>(Data)->Value);
    }
    void Stop(TRefObject*, uint32_t, TRefObject*) { App->Terminate(); }
  } Sink;
  for (uint32_t ID = 2001; ID <= 2000 + Threads; ++ID) A->RegisterEvent(ID, MakeMethod<&TSink::Proc>(&Sink));
  const uint32_t StopID = A->RegisterNewEvent(MakeMethod<&TSink::Stop>(&Sink));
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T)
    Workers.emplace_back([&, T] {
      for (int I = 0; I < PerThread; ++I) {
        A->Post(uint32_t(2001 + T), new TSDLAppValue(I));
        if (I % 50 == 0) {
          SDL_Event E{};
          E.type = SDL_USEREVENT;
          SDL_PushEvent(&E);
        }
      }
    });
  std::thread Stopper([&] {
    for (auto& W : Workers) W.join();
    A->Post(StopID, nullptr);
  });
  A->Run();
  Stopper.join();
  EXPECT_TRUE(Sink.AllOnMain);
  for (int T = 0; T < Threads; ++T) {
    ASSERT_EQ(Sink.Seen[T].size(), size_t(PerThread));
    for (int I = 0; I < PerThread; ++I) ASSERT_EQ(Sink.Seen[T][I], I);
  }
  EXPECT_TRUE(A->Finalized());
}

TEST_F(SDLApplicationFixture, AnExceptionOfAnEventIsPrintedAndTheLoopGoesOn) {
  static int Seen = 0;
  // An event type of the test's own: the first registration of the process
  // may be the application's wake event.
  static const uint32_t TestEvent = SDL_RegisterEvents(1);
  Seen = 0;
  TSDLApplication::OnSDLEvent = [](const SDL_Event& E) -> bool {
    if (E.type != TestEvent) return false;
    if (++Seen == 1) throw TCommonException(u"broken handler");
    if (Seen == 2) throw 42;
    App->Terminate();
    return true;
  };
  for (int I = 0; I < 3; ++I) {
    SDL_Event E{};
    E.type = TestEvent;
    SDL_PushEvent(&E);
  }
  testing::internal::CaptureStdout();
  A->Run();
  const std::string Out = testing::internal::GetCapturedStdout();
  TSDLApplication::OnSDLEvent = nullptr;
  EXPECT_EQ(Seen, 3);
  EXPECT_EQ(Out, "exception with message \"broken handler\"\nunknown exception!!!\n");
}

TEST_F(SDLApplicationFixture, TheTickCallsTheClipboardHookOnTheMainThread) {
  static int Ticks = 0;
  Ticks = 0;
  TSDLApplication::OnClipboardCheck = [] {
    EXPECT_TRUE(IsMainThread());
    if (++Ticks == 2) App->Terminate();
  };
  const uint32_t Start = SDL_GetTicks();
  A->Run();
  TSDLApplication::OnClipboardCheck = nullptr;
  EXPECT_EQ(Ticks, 2);
  EXPECT_GE(SDL_GetTicks() - Start, 1900u);
}

// SDL_QUIT asks the views' clients to close, newest first, and marks the
// windows for recursive closing.
TEST_F(SDLApplicationFixture, QuitClosesTheWindowsNewestFirst) {
  struct TClient : TSDLViewClient {
    std::vector<int>* Order;
    int Id;
    void HandleViewEvent(const SDL_Event&) override {}
    void HandleViewClose() override { Order->push_back(Id); }
  };
  std::vector<int> Order;
  TClient C1, C2, C3;
  C1.Order = C2.Order = C3.Order = &Order;
  C1.Id = 1;
  C2.Id = 2;
  C3.Id = 3;
  TViewWrapper* W1 = GetSDLWrapper(&C1, true);
  TViewWrapper* Hidden = GetSDLWrapper(nullptr, false);
  TViewWrapper* W2 = GetSDLWrapper(&C2, true);
  TViewWrapper* W3 = GetSDLWrapper(&C3, true);
  EXPECT_EQ(ViewOf(Hidden), nullptr);
  EXPECT_EQ(W3->Index, W1->Index + 3);
  SDL_Event E{};
  E.type = SDL_QUIT;
  SDL_PushEvent(&E);
  sdltest::PumpSDL(2);
  EXPECT_EQ(Order, (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(W1->RecursiveClose && W2->RecursiveClose && W3->RecursiveClose);
  for (TViewWrapper* W : {W1, W2, W3}) ViewOf(W)->Client = nullptr;
}

// Files dropped on the program arrive in order through the real pump: each
// is recorded (OpenFiles, LastOpenFileFN) and offered to the program's
// handler; dropped text is not a file.
TEST_F(SDLApplicationFixture, DroppedFilesAreHandedOverInOrder) {
  struct TOpenSink {
    std::vector<String> Seen;
    void Opened(const String& Name) { Seen.push_back(Name); }
  } Sink;
  TRefObject::Free(std::exchange(OpenFiles, nullptr));
  OnOpenFileCallback = MakeMethod<&TOpenSink::Opened>(&Sink);
  auto Drop = [](Uint32 Type, const char* Text) {
    SDL_Event E{};
    E.type = Type;
    E.drop.file = Text ? SDL_strdup(Text) : nullptr;
    SDL_PushEvent(&E);
  };
  Drop(SDL_DROPBEGIN, nullptr);
  Drop(SDL_DROPFILE, "/tmp/clip one.mp4");
  Drop(SDL_DROPTEXT, "not a file");
  Drop(SDL_DROPFILE, "/tmp/\xC3\xA9t\xC3\xA9.mov");
  Drop(SDL_DROPCOMPLETE, nullptr);
  sdltest::PumpSDL(3);
  OnOpenFileCallback = {};
  const std::vector<String> Want = {u"/tmp/clip one.mp4", u"/tmp/\u00e9t\u00e9.mov"};
  EXPECT_EQ(Sink.Seen, Want);
  ASSERT_NE(OpenFiles, nullptr);
  ASSERT_EQ(OpenFiles->GetCount(), 2);
  EXPECT_EQ(OpenFiles->GetString(0), Want[0]);
  EXPECT_EQ(OpenFiles->GetString(1), Want[1]);
  EXPECT_EQ(LastOpenFileFN, Want[1]);
  TRefObject::Free(std::exchange(OpenFiles, nullptr));
  LastOpenFileFN.clear();
}

// Hiding the application minimises its shown windows (a request to the
// window manager: the windows stay mapped until one takes it) and showing
// all restores just those; a window its form hid meanwhile is left alone.
// The program's own test drives the same with a window manager on its
// display (tests/app/windows/menu_bar_road.py).
TEST_F(SDLApplicationFixture, HidingTheApplicationMinimisesItsShownWindowsUntilShowAll) {
  struct TNoClient : TSDLViewClient {
    void HandleViewEvent(const SDL_Event&) override {}
    void HandleViewClose() override {}
  } Client;
  TSDLView* Shown1 = ViewOf(GetSDLWrapper(&Client, true));
  TSDLView* Shown2 = ViewOf(GetSDLWrapper(&Client, true));
  TSDLView* Never = ViewOf(GetSDLWrapper(&Client, true));
  for (TSDLView* V : {Shown1, Shown2, Never}) ASSERT_TRUE(V->MakeNativeWindow(Rect(900, 700, 950, 740), {}, u"w"));
  auto Win = [](TSDLView* V) { return static_cast<SDL_Window*>(V->NativeWindow()); };
  auto IsShown = [&](TSDLView* V) { return (SDL_GetWindowFlags(Win(V)) & SDL_WINDOW_SHOWN) != 0; };
  SDL_ShowWindow(Win(Shown1));
  SDL_ShowWindow(Win(Shown2));
  sdltest::PumpSDL(3);
  HideThisApp();
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Shown1->HiddenWithApp);
  EXPECT_TRUE(Shown2->HiddenWithApp);
  EXPECT_FALSE(Never->HiddenWithApp);
  // Minimised, never unmapped: nothing is left without a way back.
  EXPECT_TRUE(IsShown(Shown1));
  EXPECT_FALSE(IsShown(Never));
  // The second window's form decides on its own meanwhile (as SetVisible does).
  Shown2->HiddenWithApp = false;
  ShowAllApps();
  sdltest::PumpSDL(3);
  EXPECT_FALSE(Shown1->HiddenWithApp);
  EXPECT_TRUE(IsShown(Shown1));
  EXPECT_FALSE(IsShown(Never));
  for (TSDLView* V : {Shown1, Shown2, Never}) {
    V->DestroyNativeWindow();
    V->Client = nullptr;
  }
}

TEST_F(SDLApplicationFixture, HeadlessByChoiceKeepsTheHeadlessApplication) {
  TRefObject::Free(App);
  setenv("VC_HEADLESS", "1", 1);
  CreateSDLApplication();
  setenv("VC_HEADLESS", "0", 1);
  EXPECT_NE(dynamic_cast<THeadlessApplication*>(App), nullptr);
  EXPECT_EQ(dynamic_cast<TSDLApplication*>(App), nullptr);
}

}  // namespace
