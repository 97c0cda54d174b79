#include <gtest/gtest.h>

#include <string>

#include "../SlideIniUtil.h"
#include "ShowMusicTestSupport.h"
#include "base/Threads.h"
#include "media/playback/PlaybackClock.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/player/KivMusicPlayer.h"

using namespace show_music_test;

namespace {

uint32_t ShowTick() { return ShowNow.load(); }

// Three slides ending at 4000, 9000 and 12000 ms; the music is two tracks
// side by side (a.wav 10 s, b.wav 25 s); slide 1 has a comment of 3 s.
std::string ShowWithMusic(const std::string& MainExtra) {
  return "[Main]\n" + MainExtra +
         "object TheEffect:AnEffect\n  time=1000\n  object f:dissolve\n    checked=1\n  end\nend\n"
         "object Music:Music\n"
         "  object T1:TMusicTrack\n    object A:TMusicItem\n      FileName=a.wav\n      Duration=10000\n    end\n  end\n"
         "  object T2:TMusicTrack\n    object B:TMusicItem\n      FileName=b.wav\n      Duration=25000\n    end\n  end\n"
         "end\n"
         "[Times]\nopt_slidescount=3\nopt_synchpos1=4000\nopt_synchpos2=9000\nopt_synchpos3=12000\n"
         "[Slide1]\nobject Music:Music\n  object S:TSoundComment\n    FileName=talk.wav\n    Duration=3000\n"
         "  end\nend\n[Slide2]\n[Slide3]\n";
}

template <class F>
bool ShowWaitFor(F Cond) {
  for (int I = 0; I < 3000 && !Cond(); ++I) Sleep(2);
  return Cond();
}

class KivMusicPlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ShowNow = 100000;
    PlaybackTickFunc = &ShowTick;
    MusicAlloc = &AllocRecordingMusicPlayer;
    ShowLog().Lines.clear();
  }
  void TearDown() override {
    if (Player) {
      Player->Stop();
      Player->Free();
    }
    MusicAlloc = nullptr;
    PlaybackTickFunc = &TimeGetTime;
  }
  void Open(const std::string& MainExtra) {
    TRef<TIniFile> Ini = IniFromText(ShowWithMusic(MainExtra));
    TRefObject::AddRef(Ini.Get());
    Player = new TKivMusicPlayer(new TKivSource(nullptr, Ini.Get(), true), true);
    ASSERT_TRUE(Player->Start());
  }
  TKivMusicPlayer* Player = nullptr;
};

}  // namespace

TEST_F(KivMusicPlayerTest, MusicSourceReadsTheMixAndComments) {
  Open("opt_syncmode=1\n");
  TKivMusicSource* M = Player->MusicSource;
  EXPECT_TRUE(M->Enabled);
  EXPECT_TRUE(M->SyncMode);
  ASSERT_EQ(M->PlayList->Count, 1);
  EXPECT_EQ(M->PlayList->TotalTime, 25000);  // the tracks side by side
  ASSERT_EQ(M->GetSlideCount(), 3);
  EXPECT_EQ(M->GetSlideInfo(0)->Duration, 3000);
  EXPECT_TRUE(M->GetSlideInfo(1)->FileName.empty());
  EXPECT_EQ(M->GetSlideInfo(2)->NextSlide, 0);
  EXPECT_EQ(M->GetShowTime(), 12000);
}

TEST_F(KivMusicPlayerTest, PlaysPausesResumesAndSeeksInSyncMode) {
  Open("opt_syncmode=1\n");
  Player->SetTime(0);
  Player->SetEnabled(true);
  ASSERT_TRUE(ShowWaitFor([] { return ShowLog().Has("play a.wav") && ShowLog().Has("play talk.wav"); }));
  EXPECT_TRUE(ShowLog().Has("create a.wav 0"));
  EXPECT_TRUE(ShowLog().Has("create talk.wav 0"));
  ShowNow += 2000;
  EXPECT_EQ(Player->GetCurTime(), 2000);
  // Pausing stops every channel of a synchronised show; resuming starts
  // them again where they stopped.
  Player->SetEnabled(false);
  ASSERT_TRUE(ShowWaitFor([] { return ShowLog().Has("stop a.wav 2000") && ShowLog().Has("stop talk.wav 2000"); }));
  ShowNow += 5000;  // the show time stands while paused
  EXPECT_EQ(Player->GetCurTime(), 2000);
  Player->SetEnabled(true);
  ASSERT_TRUE(ShowWaitFor([] { return ShowLog().Count("play a.wav") == 2; }));
  // A seek replaces the music: a new channel at the time into the pass.
  Player->SetTime(9500);
  EXPECT_EQ(Player->GetCurTime(), 9500);
  ASSERT_TRUE(ShowWaitFor([] { return ShowLog().Has("create a.wav 9500"); }));
  Player->SetEnabled(true);
  ASSERT_TRUE(ShowWaitFor([] { return ShowLog().Count("play a.wav") == 3; }));
  // The comment of slide 1 (over at 3000 ms) is not restarted late; it
  // comes again only from its start in the next pass of the show.
  for (const std::string& L : ShowLog().Get()) {
    if (L.rfind("create talk.wav", 0) == 0) {
      EXPECT_EQ(L, "create talk.wav 0");
    }
  }
}

TEST_F(KivMusicPlayerTest, SeekIntoACommentRestartsItLate) {
  Open("opt_syncmode=1\n");
  Player->SetTime(1200);
  ASSERT_TRUE(ShowWaitFor([] { return ShowLog().Has("create talk.wav 1200"); }));
}

// Near the end of a pass the look-ahead reaches the next pass: a repeating
// show schedules the first slide's sound again there, a show that stops at
// its end never does (its clip's first moments would play at the end).
TEST_F(KivMusicPlayerTest, OnlyARepeatingShowSchedulesItsNextPass) {
  for (const char* Repeat : {"repeat", "Close", "stop"}) {
    SCOPED_TRACE(Repeat);
    if (Player) {
      Player->Stop();
      Player->Free();
      Player = nullptr;
    }
    ShowLog().Lines.clear();
    Open("opt_syncmode=1\nopt_repeat=" + std::string(Repeat) + "\n");
    // The first pass's comment, opened with the show, is not what is looked for.
    ASSERT_TRUE(ShowWaitFor([] { return ShowLog().Has("create talk.wav 0"); }));
    ASSERT_TRUE(ShowWaitFor([&] { return Player->Ready.load(); }));
    ShowLog().Lines.clear();
    for (const double At : {10000.0, 12000.0}) {
      Player->SetTime(At);
      ASSERT_TRUE(ShowWaitFor([&] { return Player->Ready.load(); }));
    }
    if (std::string(Repeat) == "repeat")
      EXPECT_TRUE(ShowWaitFor([] { return ShowLog().Has("create talk.wav 0"); }));
    else
      EXPECT_EQ(ShowLog().Count("create talk.wav"), 0);
  }
}

TEST_F(KivMusicPlayerTest, BarrierCapsTheClock) {
  Open("opt_syncmode=1\n");
  Player->SetTime(10000);
  Player->SetBarier(12000);
  EXPECT_EQ(Player->Barrier.load(), 12000);
  Player->SetEnabled(true);
  ASSERT_TRUE(ShowWaitFor([&] {
    ShowNow += 10;
    return Player->GetCurTime() == 12000;
  }));
  ShowNow += 5000;
  EXPECT_EQ(Player->GetCurTime(), 12000);
}

TEST_F(KivMusicPlayerTest, FreeRunningMusicGoesOnThroughASeek) {
  Open("");
  Player->SetTime(0);
  Player->SetEnabled(true);
  ASSERT_TRUE(ShowWaitFor([] { return ShowLog().Has("play a.wav"); }));
  Player->SetTime(6000);
  Player->SetEnabled(true);
  ShowNow += 100;
  // Give the player a few cycles: the music channel is not stopped.
  const int Before = ShowLog().Count("create a.wav");
  ASSERT_TRUE(ShowWaitFor([&] { return Player->Ready.load(); }));
  EXPECT_EQ(ShowLog().Count("stop a.wav"), 0);
  EXPECT_EQ(ShowLog().Count("create a.wav"), Before);
}

TEST_F(KivMusicPlayerTest, WithoutAudioOutputTheShowRunsOnTheTick) {
  MusicAlloc = nullptr;
  Open("opt_syncmode=1\n");
  EXPECT_EQ(Player->AudioPlayer, nullptr);
  EXPECT_EQ(Player->GetVolume(), 0.0f);
  Player->SetTime(500);
  Player->SetEnabled(true);
  ASSERT_TRUE(ShowWaitFor([&] {
    ShowNow += 1;
    return Player->GetCurTime() > 500;
  }));
  EXPECT_TRUE(ShowLog().Get().empty());
}

TEST(PlayListRep, RepeatedIndexesMoveByWholePasses) {
  auto L = TRef<TPlayList>::Adopt(new TPlayList(true));
  EXPECT_EQ(L->GetItemRep(3).Duration, 0);
  L->Add(u"x", 4000);
  EXPECT_EQ(L->Capacity(), 1);
  L->Add(u"y", 6000);
  EXPECT_EQ(L->Capacity(), 8);
  EXPECT_EQ(L->TotalTime, 10000);
  const TMusicItemInfo I = L->GetItemRep(5);
  EXPECT_EQ(I.FileName, u"y");
  EXPECT_EQ(I.StartTime, 4000 + 20000);
}
