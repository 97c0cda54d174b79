// The desktop's clipboard through SDL on the test display: text in and out
// as UTF-8 (characters beyond the BMP included), the revision rising with
// own writes and with the changes SDL reports, and the change announced
// once, by the timer after an own write or by the application's tick.
// Pictures cross the X server's CLIPBOARD selection as "image/png" to and
// from a second process (tests/platform/sdl/ClipboardPeer.cpp), equal
// pixel for pixel, large ones in INCR chunks.
#include "platform/sdl/SDLClipboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

#include "StateWait.h"
#include "SDLTestSupport.h"
#include "base/Events.h"
#include "base/Timers.h"
#include "platform/sdl/SDLApplication.h"

namespace {

class TSDLClipChanges : public TEventHandler {
public:
  int32_t Changes = 0;
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override {
    if (EventID == CLIPBOARD_EVENT_CHANGED) ++Changes;
  }
};

struct SDLClipboardFixture : testing::Test {
  TRef<TSDLClipChanges> Counter = MakeRef<TSDLClipChanges>();

  void SetUp() override {
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallSDLClipboard();
    ASSERT_NE(dynamic_cast<TSDLClipboard*>(CLIPBOARD), nullptr);
    CLIPBOARD->Add(CLIPBOARD_EVENT_CHANGED, Counter.Get());
    sdltest::PumpSDL(2);
    CLIPBOARD->CheckUpdate();
    Counter->Changes = 0;
  }
  void TearDown() override {
    // The clipboard goes with its timer before the timer's multiplexer
    // (made on first use) goes; the next case installs a new one.
    SetClipboard(nullptr);
    TSDLApplication::OnClipboardCheck = nullptr;
    TRefObject::Free(App);
    FinalizeTimers();
  }
};

TEST_F(SDLClipboardFixture, TextGoesThroughTheDesktopClipboardAsUTF8) {
  const uint32_t Before = CLIPBOARD->GetRevisionID();
  const String Text = u"Gr\u00fc\u00dfe \U0001F3AC clip\nline two";
  CLIPBOARD->SetText(Text);
  EXPECT_NE(CLIPBOARD->GetRevisionID(), Before);
  char* Raw = SDL_GetClipboardText();
  ASSERT_NE(Raw, nullptr);
  EXPECT_EQ(std::string(Raw), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xAC clip\nline two");
  SDL_free(Raw);
  EXPECT_EQ(CLIPBOARD->GetText(), Text);
  EXPECT_TRUE(CLIPBOARD->CheckTextPrefix(u"clip", false));

  // Text another program put there reads back as well.
  ASSERT_EQ(SDL_SetClipboardText("from elsewhere \xE2\x82\xAC"), 0);
  EXPECT_EQ(CLIPBOARD->GetText(), u"from elsewhere \u20ac");
}

TEST_F(SDLClipboardFixture, AChangeIsAnnouncedOnceByTheTimerOrTheTick) {
  // An own write: the timer's tick announces it, once.
  CLIPBOARD->SetText(u"copied");
  EXPECT_EQ(Counter->Changes, 0);
  EXPECT_TRUE(testwait::WaitFor("the change announced", [&] { return Counter->Changes != 0 && !CLIPBOARD->TimerEnabled(); },
                                [] { sdltest::PumpSDL(1); }));
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_FALSE(CLIPBOARD->TimerEnabled());

  // A change SDL reports raises the revision; the application's tick
  // announces it once.
  sdltest::PumpSDL(3);
  CLIPBOARD->CheckUpdate();  // whatever the desktop reported meanwhile
  Counter->Changes = 0;
  const uint32_t Before = CLIPBOARD->GetRevisionID();
  SDL_Event E{};
  E.type = SDL_CLIPBOARDUPDATE;
  SDL_PushEvent(&E);
  EXPECT_NE(CLIPBOARD->GetRevisionID(), Before);
  ASSERT_NE(TSDLApplication::OnClipboardCheck, nullptr);
  TSDLApplication::OnClipboardCheck();
  TSDLApplication::OnClipboardCheck();
  EXPECT_EQ(Counter->Changes, 1);
}

// The picture's pixels as BGRA words, rows from the top.
std::vector<uint32_t> ClipPixels(TBitmap* Bitmap) {
  std::vector<uint32_t> R;
  if (!Bitmap) return R;
  TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Bitmap, PF_BGRA8, nullptr));
  std::vector<TFColorA> Row(static_cast<size_t>(B->Width));
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    B->GetPixels32(Row, 0, 0, Y, B->Width);
    for (const TFColorA& C : Row) R.push_back(uint32_t(C.B) | uint32_t(C.G) << 8 | uint32_t(C.R) << 16 | uint32_t(C.A) << 24);
  }
  return R;
}

// A W x H picture of random colours and alpha.
TDirectBitmap* ClipNoise(int32_t W, int32_t H, uint32_t Seed) {
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  std::mt19937 Gen(Seed);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W * 4; ++X) B->Row(Y)[X] = uint8_t(Gen());
  return B;
}

TEST_F(SDLClipboardFixture, PicturesCrossToAndFromAnotherProgramAsPng) {
  TTempFolder T;
  // Copy: another program reads our picture.
  TRef<TBitmap> Small = TRef<TBitmap>::Adopt(ClipNoise(37, 23, 7));
  const uint32_t Before = CLIPBOARD->GetRevisionID();
  ASSERT_TRUE(CLIPBOARD->SetBitmap(Small.Get(), u"copied"));
  EXPECT_NE(CLIPBOARD->GetRevisionID(), Before);
  const std::string Read = T.SysPath() + "/read.png";
  ASSERT_EQ(std::system((std::string(VC_CLIPBOARD_PEER) + " read '" + Read + "'").c_str()), 0);
  {
    TImage* Got = LoadImageFromFile(SysPathToString(Read));
    ASSERT_NE(Got, nullptr);
    EXPECT_EQ(Got->Width(), 37);
    EXPECT_EQ(Got->Height(), 23);
    EXPECT_TRUE(ClipPixels(Got->GetOriginalBitmap()) == ClipPixels(Small.Get()));
    FreeImage(Got);
  }
  // Our own picture pastes back equal.
  {
    TImage* Own = CLIPBOARD->GetImage();
    ASSERT_NE(Own, nullptr);
    EXPECT_TRUE(ClipPixels(Own->GetOriginalBitmap()) == ClipPixels(Small.Get()));
    FreeImage(Own);
  }
  auto* Empty = new TDirectBitmap(0, 10, PF_BGRA8);
  EXPECT_FALSE(CLIPBOARD->SetBitmap(Empty, u"empty"));
  Empty->Free();

  // Paste: a picture another program owns, larger than one transfer, comes
  // in INCR chunks.
  TRef<TBitmap> Large = TRef<TBitmap>::Adopt(ClipNoise(300, 200, 11));
  ASSERT_TRUE(CLIPBOARD->SetBitmap(Large.Get(), u"large"));
  std::string Png;
  {
    // Our own PNG of it is what the other program will offer.
    TImage* Own = CLIPBOARD->GetImage();
    ASSERT_NE(Own, nullptr);
    FreeImage(Own);
  }
  const std::string Served = T.SysPath() + "/served.png", Ready = T.SysPath() + "/ready";
  ASSERT_EQ(std::system((std::string(VC_CLIPBOARD_PEER) + " read '" + Served + "'").c_str()), 0);
  ASSERT_GT(std::filesystem::file_size(Served), 65536u * 2);
  const uint32_t Owned = CLIPBOARD->GetRevisionID();
  const std::string Peer = VC_CLIPBOARD_PEER;
  char* Argv[] = {const_cast<char*>(Peer.c_str()), const_cast<char*>("serve"), const_cast<char*>(Served.c_str()),
                  const_cast<char*>(Ready.c_str()), nullptr};
  pid_t Pid = 0;
  ASSERT_EQ(posix_spawn(&Pid, Peer.c_str(), nullptr, nullptr, Argv, environ), 0);
  const auto Nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
  ASSERT_TRUE(testwait::WaitFor("the other program owning the clipboard",
                                [&] { return std::filesystem::exists(Ready); }, Nap));
  // Losing the selection moves the revision.
  EXPECT_TRUE(testwait::WaitFor("the revision moved by the lost selection",
                                [&] { return CLIPBOARD->GetRevisionID() != Owned; }, Nap));
  TImage* Pasted = CLIPBOARD->GetImage();
  ASSERT_NE(Pasted, nullptr);
  EXPECT_EQ(Pasted->Width(), 300);
  EXPECT_TRUE(ClipPixels(Pasted->GetOriginalBitmap()) == ClipPixels(Large.Get()));
  FreeImage(Pasted);
  // Text copied here takes the selection back; the other program ends.
  CLIPBOARD->SetText(u"text again");
  int Status = -1;
  EXPECT_TRUE(testwait::WaitFor("the other program's end", [&] { return waitpid(Pid, &Status, WNOHANG) == Pid; },
                                [] { sdltest::PumpSDL(1); }));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  if (!WIFEXITED(Status)) {
    kill(Pid, SIGTERM);
    waitpid(Pid, &Status, 0);
  }
}

}  // namespace
