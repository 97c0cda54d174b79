#include "platform/sdl/SDLApplication.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SDLTestSupport.h"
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

TEST_F(SDLApplicationFixture, HeadlessByChoiceKeepsTheHeadlessApplication) {
  TRefObject::Free(App);
  setenv("VC_HEADLESS", "1", 1);
  CreateSDLApplication();
  setenv("VC_HEADLESS", "0", 1);
  EXPECT_NE(dynamic_cast<THeadlessApplication*>(App), nullptr);
  EXPECT_EQ(dynamic_cast<TSDLApplication*>(App), nullptr);
}

}  // namespace
