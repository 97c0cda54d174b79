/*
 * Runs the music loader on its event queues and the channel operator by direct calls, with a
 * player that only logs what it is told. A channel is posted to the loader, comes back through the
 * reply queue and is then checked for the audio channel made for it. Play puts a channel into the
 * operator's list, and Process later starts it.
 */
#include <gtest/gtest.h>

#include "ShowMusicTestSupport.h"
#include "base/Threads.h"
#include "slideshow/player/MusicLoader.h"

using namespace show_music_test;

namespace {

// A loader over the recording player, replying into Replies.
struct TLoaderRig {
  TLoaderRig(bool WithPlayer) {
    Replies = new TThreadEventList();
    if (WithPlayer) Player = new TRecordingMusicPlayer();
    Loader = new TMusicLoader(nullptr, Player, Replies);
    Op = new TChannelOperator();
  }
  ~TLoaderRig() {
    // The loader is stopped and freed before the queue it replies into is closed; the player goes
    // last because its channels keep a plain pointer to it.
    Loader->StopLoad();
    Loader->Free();
    Replies->CloseQueue();
    Replies->Free();
    Op->Free();
    TRefObject::Free(Player);
  }
  // Sends a channel to the loader and waits for its return.
  TRef<TKivChannel> Load(TKivChannel* C) {
    Loader->GetQueue()->Post(MusicEventOpen, new TChannelContainer(C));
    TThreadEventList::TMessageItem* Item = nullptr;
    // Waits at least 4 s (2000 sleeps of 2 ms), so a missing reply fails the test instead of
    // hanging it.
    for (int I = 0; I < 2000 && !Replies->GetMessage(Item); ++I) Sleep(2);
    EXPECT_TRUE(Item);
    if (!Item) return {};
    EXPECT_EQ(Item->EventID, MusicEventLoaded);
    auto R = TRef<TKivChannel>::Share(static_cast<TChannelContainer*>(Item->Data)->Channel);
    Item->Free();
    return R;
  }
  TThreadEventList* Replies;
  TMusicPlayer* Player = nullptr;
  TMusicLoader* Loader;
  TChannelOperator* Op;
};

}  // namespace

TEST(MusicLoader, EndIsTrimmedToTheFile) {
  TLoaderRig Rig(true);
  Rig.Loader->StartLoad();
  auto C = TRef<TKivChannel>::Adopt(new TKivChannel(Rig.Op));
  C->FileName = u"long.wav";
  C->StartPos = 3000;
  C->StartTime = 10000;
  C->EndTime = 20000;
  auto Back = Rig.Load(C.Get());
  ASSERT_EQ(Back.Get(), C.Get());
  ASSERT_TRUE(C->AudioChannel);
  // The file lasts 8000 ms and starts at 3000, leaving 5000: 10000 + 5000 = 15000, earlier than
  // the 20000 asked for.
  EXPECT_EQ(C->EndTime, 15000);
}

TEST(MusicLoader, CancelledAndSilentChannelsComeBackWithoutAudio) {
  {
    TLoaderRig Rig(true);
    Rig.Loader->StartLoad();
    // The log is shared by the whole process, so the count is compared with its earlier value.
    const int Creates = ShowLog().Count("create");
    auto C = TRef<TKivChannel>::Adopt(new TKivChannel(Rig.Op));
    C->FileName = u"a.wav";
    C->Id = -1;
    Rig.Load(C.Get());
    EXPECT_EQ(C->AudioChannel, nullptr);
    EXPECT_EQ(ShowLog().Count("create"), Creates);
  }
  TLoaderRig Rig(false);  // no audio output
  Rig.Loader->StartLoad();
  auto C = TRef<TKivChannel>::Adopt(new TKivChannel(Rig.Op));
  C->FileName = u"a.wav";
  C->EndTime = 500;
  Rig.Load(C.Get());
  EXPECT_EQ(C->AudioChannel, nullptr);
  C->Ready = true;
  C->Play();
  Rig.Op->Process();  // dropped silently
  EXPECT_TRUE(Rig.Op->Items.empty());
}

TEST(MusicLoader, ChannelStoppedInTheOperatorIsNeverStarted) {
  TRecordingMusicPlayer* P = new TRecordingMusicPlayer();
  auto* Op = new TChannelOperator();
  {
    auto C = TRef<TKivChannel>::Adopt(new TKivChannel(Op));
    C->AudioChannel = P->CreateChannel(u"b.wav", 0);
    C->Ready = true;
    // Play only queues the channel, so a Stop before Process removes it and the audio channel is
    // never touched.
    C->Play();
    EXPECT_EQ(Op->Items.size(), 1u);
    C->Stop();
    EXPECT_TRUE(Op->Items.empty());
    Op->Process();
    EXPECT_FALSE(C->AudioChannel->IsPlayed());
    EXPECT_FALSE(C->AudioStopped);
    // Played and started, then stopped: the audio channel stops.
    C->Play();
    Op->Process();
    EXPECT_TRUE(C->AudioChannel->IsPlayed());
    C->Stop();
    EXPECT_TRUE(C->AudioStopped);
    EXPECT_FALSE(C->AudioChannel->IsPlayed());
  }
  Op->Free();
  P->Free();
}
