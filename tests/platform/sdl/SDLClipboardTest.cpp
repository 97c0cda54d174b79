// The desktop's clipboard through SDL on the test display: text in and out
// as UTF-8 (characters beyond the BMP included), the revision rising with
// own writes and with the changes SDL reports, and the change announced
// once, by the timer after an own write or by the application's tick.
#include "platform/sdl/SDLClipboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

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

}  // namespace
