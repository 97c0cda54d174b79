// The clipboard's change detection over the process-local clipboard: the
// first check, own writes announced once on the timer's tick even when the
// housekeeping check runs in between, the text search and the refusal of
// empty pictures.
#include <gtest/gtest.h>

#include "base/Events.h"
#include "base/Timers.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/Clipbrd.h"

namespace {

// Counts the change events of a clipboard.
class TClipChangeCounter : public TEventHandler {
public:
  int32_t Changes = 0;
  void EventProc(TRefObject*, int32_t EventID, TRefObject* Data) override {
    if (EventID == CLIPBOARD_EVENT_CHANGED && Data == nullptr) ++Changes;
  }
};

// A store without pixels: only the image's size matters here.
class TClipNoPixelsStore : public TBitmapStore {
protected:
  TMipLevelResult GetMipLevel(int32_t, TPixelFormat*, TBitmapClass) override { return {}; }
};

struct ClipbrdFixture : testing::Test {
  TRef<TLocalClipboard> Clip = MakeRef<TLocalClipboard>();
  TRef<TClipChangeCounter> Counter = MakeRef<TClipChangeCounter>();
  void SetUp() override { Clip->Add(CLIPBOARD_EVENT_CHANGED, Counter.Get()); }
  // The timer's multiplexer is made on first use.
  void TearDown() override {
    Clip.Reset();
    FinalizeTimers();
  }
};

TEST_F(ClipbrdFixture, TheFirstCheckReportsAChangeAndLaterChecksOnlyRealOnes) {
  EXPECT_TRUE(Clip->CheckUpdate());
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_FALSE(Clip->CheckUpdate());
  EXPECT_EQ(Counter->Changes, 1);
  Clip->SetAsWideText(u"from elsewhere");  // a write that bypasses SetText
  EXPECT_TRUE(Clip->CheckUpdate());
  EXPECT_EQ(Counter->Changes, 2);
}

TEST_F(ClipbrdFixture, AnOwnWriteIsAnnouncedOnceOnTheNextTick) {
  Clip->CheckUpdate();
  Counter->Changes = 0;
  Clip->SetText(u"copied");
  EXPECT_EQ(Clip->GetText(), u"copied");
  EXPECT_TRUE(Clip->TimerEnabled());
  EXPECT_EQ(Counter->Changes, 0);  // not before the tick
  Clip->OnTimer(nullptr);
  EXPECT_EQ(Counter->Changes, 1);
  EXPECT_FALSE(Clip->TimerEnabled());
  Clip->OnTimer(nullptr);
  EXPECT_EQ(Counter->Changes, 1);

  // The housekeeping check comes first: it announces, the tick does not.
  Clip->SetText(u"again");
  EXPECT_TRUE(Clip->CheckUpdate());
  Clip->OnTimer(nullptr);
  EXPECT_EQ(Counter->Changes, 2);
  EXPECT_FALSE(Clip->TimerEnabled());

  // A later notification asked for meanwhile is delivered on the tick.
  Clip->CheckLater();
  EXPECT_TRUE(Clip->TimerEnabled());
  Clip->OnTimer(nullptr);
  EXPECT_EQ(Counter->Changes, 3);
  EXPECT_FALSE(Clip->TimerEnabled());
}

TEST_F(ClipbrdFixture, TextIsFoundAnywhereInTheClipboardText) {
  Clip->SetText(u"the quick brown fox");
  struct {
    const char16_t* Text;
    bool Found;
  } Cases[] = {{u"quick", true}, {u"the", true}, {u"fox", true}, {u"Quick", false}, {u"", false}, {u"foxes", false}};
  for (const auto& C : Cases) {
    EXPECT_EQ(Clip->CheckTextPrefix(C.Text, false), C.Found) << std::u16string(C.Text).size();
    bool R = !C.Found;
    EXPECT_TRUE(Clip->CheckTextPrefixRetry(R, C.Text, true));
    EXPECT_EQ(R, C.Found);
  }
}

TEST_F(ClipbrdFixture, PicturesWithoutPixelsAreRefusedAndTheTextStays) {
  Clip->SetText(u"kept");
  Clip->OnTimer(nullptr);
  const uint32_t Revision = Clip->GetRevisionID();
  EXPECT_FALSE(Clip->SetImage(nullptr));
  EXPECT_FALSE(Clip->SetBitmap(nullptr, u"none"));
  TRef<TClipNoPixelsStore> Store = MakeRef<TClipNoPixelsStore>();
  TRef<TImage> Empty = MakeRef<TImage>(Store.Get());
  Empty->Params.Size = {0, 10};
  EXPECT_FALSE(Clip->SetImage(Empty.Get()));
  // This clipboard offers no pictures: a real one is not taken either.
  Empty->Params.Size = {4, 4};
  EXPECT_FALSE(Clip->SetImage(Empty.Get()));
  EXPECT_EQ(Clip->GetImage(), nullptr);
  EXPECT_EQ(Clip->GetRevisionID(), Revision);
  EXPECT_EQ(Clip->GetText(), u"kept");
  TByteString Rtf;
  EXPECT_FALSE(Clip->GetDataEx(def_Rtf, Rtf));
}

TEST(ClipboardInstallTest, ReplacingTheClipboardReleasesTheOldOne) {
  auto* First = new TLocalClipboard;
  SetClipboard(First);
  EXPECT_EQ(CLIPBOARD, First);
  auto* Second = new TLocalClipboard;
  SetClipboard(Second);
  EXPECT_EQ(CLIPBOARD, Second);
  SetClipboard(nullptr);
  EXPECT_EQ(CLIPBOARD, nullptr);
}

}  // namespace
