/*
 * Checks how a project's INI tree of music tracks, sound comments and extra items becomes a
 * composite mix. The reader tests write a small project as text and run SetOptions on it; most
 * then parse the resulting MusicText or CommentText back into TCompositeParams, so that time
 * lines, cuts and envelopes can be compared as numbers. Times are in milliseconds, and an envelope
 * volume of 1000 is full level. The shuffle test swaps the global MusicShuffleSeed and must put it
 * back. The last test samples a volume function without a reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "ini/IniFile.h"
#include "media/audio/CompositeParams.h"
#include "media/soundtrack/MusicOptionsReader.h"
#include "project/model/MediaQueries.h"

namespace {

// The defaulted comparison lets a whole envelope be checked with one EXPECT_EQ on vectors.
struct TEnvPoint {
  int32_t T, V;
  bool operator==(const TEnvPoint&) const = default;
};

// Flattens envelope K of an item into plain values. K is passed on unchecked, so it must be below
// the item's volume list count.
std::vector<TEnvPoint> Env(const TCompositeItem* I, int32_t K) {
  std::vector<TEnvPoint> R;
  const TVolumeParams* P = I->GetVolumeLists()->GetItem(K);
  for (int32_t J = 0; J < P->GetCount(); ++J) R.push_back({P->GetPoint(J)->Time, P->GetPoint(J)->Volume});
  return R;
}

// The result of SetParamStr is dropped, so callers check the item count before they index into the
// mix.
TRef<TCompositeParams> Mix(const String& Text) {
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  (void)P->SetParamStr(Text);
  return P;
}

// The music of [Main] converted by a reader on the project.
struct TConverted {
  // Declared first and therefore released last, after the reader, which was given a bare pointer
  // to it.
  TRef<TIniFile> Ini;
  TRef<TMusicOptionsReader> Reader;
  TRef<TCompositeParams> Music;
};

TConverted Convert(std::string_view Text, bool NoRandom = false) {
  TConverted C;
  C.Ini = IniFromText(Text);
  C.Reader = MakeRef<TMusicOptionsReader>(C.Ini.Get());
  C.Reader->SetOptions(FindMusicObject(C.Ini->FindSection(u"Main")), nullptr, NoRandom, nullptr);
  C.Music = Mix(C.Reader->MusicText);
  return C;
}

}  // namespace

TEST(MusicOptionsReader, TracksPlaySideBySide) {
  const TConverted C = Convert(
      "[Main]\nobject Music:Music\n"
      "  object T1:TMusicTrack\n    object A:TMusicItem\n      FileName=a.wav\n      Duration=10000\n    end\n  end\n"
      "  object T2:TMusicTrack\n    object B:TMusicItem\n      FileName=b.wav\n      Duration=25000\n"
      "      StartTime=700\n    end\n  end\n"
      "  object M:TMusicTrack\n    IsMute=1\n    object X:TMusicItem\n      FileName=x.wav\n      Duration=90000\n"
      "    end\n  end\n"
      "  object O:TMusicOptions\n    IsRepeat=1\n    IsMute=1\n    MuteVolume=40\n  end\n"
      "end\n");
  // The longest track decides, not the sum: 25000 from T2 against 10000 from T1. The muted track M
  // adds neither its 90000 nor a file.
  EXPECT_EQ(C.Reader->MusicDuration, 25000);
  ASSERT_EQ(C.Music->GetCount(), 2);
  EXPECT_EQ(C.Music->GetItem(0)->TimeLine, 0);
  EXPECT_EQ(C.Music->GetItem(1)->TimeLine, 0);
  // StartTime skips into the file; it does not delay the item, whose time line stays at 0.
  EXPECT_EQ(C.Music->GetItem(1)->BeginTime, 700);
  EXPECT_EQ(C.Reader->FileList, (std::vector<String>{u"a.wav", u"b.wav"}));
  EXPECT_TRUE(C.Reader->Repeat);
  EXPECT_EQ(C.Reader->MuteVolume, 40);
}

TEST(MusicOptionsReader, CrossFadesPausesFadesAndVolumes) {
  const TConverted C = Convert(
      "[Main]\nobject Music:Music\n  object T:TMusicTrack\n"
      "    object A:TMusicItem\n      FileName=a.wav\n      Duration=10000\n      FadeIn=500\n      Volume=50\n    end\n"
      "    object B:TMusicItem\n      FileName=b.wav\n      Duration=10000\n      CrossMode=0\n      Cross=2000\n"
      "    end\n"
      "    object C:TMusicItem\n      FileName=c.wav\n      Duration=5000\n      CrossMode=1\n      Pause=1500\n"
      "      FadeOut=1000\n    end\n"
      "    object D:TMusicItem\n      FileName=d.wav\n      Duration=3000\n      CrossMode=2\n      Volume=0\n    end\n"
      "    object E:TMusicItem\n      FileName=e.wav\n      Duration=1000\n      CrossMode=2\n"
      "      VolumeParams=0:65536,22050:0\n    end\n"
      "  end\nend\n");
  // a 0..10000, b 8000..18000 (cross 2000), c after a 1500 ms pause at
  // 19500, d (silent) 24500..27500 still takes its time, e at 27500.
  ASSERT_EQ(C.Music->GetCount(), 4);
  // D has volume 0 and gets no entry in the mix, so index 3 is E.
  const TCompositeItem* A = C.Music->GetItem(0);
  const TCompositeItem* B = C.Music->GetItem(1);
  const TCompositeItem* Cc = C.Music->GetItem(2);
  const TCompositeItem* E = C.Music->GetItem(3);
  EXPECT_EQ(A->TimeLine, 0);
  EXPECT_EQ(B->TimeLine, 8000);
  EXPECT_EQ(Cc->TimeLine, 19500);
  EXPECT_EQ(E->TimeLine, 27500);
  EXPECT_EQ(C.Reader->MusicDuration, 28500);
  // A: the fade/volume envelope, then the cross envelope fading out into B.
  ASSERT_EQ(A->GetVolumeLists()->GetCount(), 2);
  // Volume=50 becomes 500, and the fade-in reaches that level, not 1000, after 500 ms.
  EXPECT_EQ(Env(A, 0), (std::vector<TEnvPoint>{{0, 0}, {500, 500}}));
  EXPECT_EQ(Env(A, 1), (std::vector<TEnvPoint>{{8000, 1000}, {10000, 0}}));
  // B: fades in over its first 2 s.
  ASSERT_EQ(B->GetVolumeLists()->GetCount(), 1);
  // Envelope times count from the item's own start: 0..2000 here is 8000..10000 on the time line,
  // the same span in which A falls to 0.
  EXPECT_EQ(Env(B, 0), (std::vector<TEnvPoint>{{0, 0}, {2000, 1000}}));
  // The fade-out starts at 5000 - 1000 = 4000.
  EXPECT_EQ(Env(Cc, 0), (std::vector<TEnvPoint>{{4000, 1000}, {5000, 0}}));
  // VolumeParams gives positions in frames and levels out of 65536: at 44100 Hz frame 22050 is 500
  // ms, and 65536 becomes 1000.
  EXPECT_EQ(Env(E, 0), (std::vector<TEnvPoint>{{0, 1000}, {500, 0}}));
}

TEST(MusicOptionsReader, ItemsLinkedToSlides) {
  // Each opt_synchpos value is the end of its slide, so slide 3 starts at 12000. B is tied to that
  // slide by its GUID, the second one in LinkedAudio, and so does not wait for A to end at 60000.
  const TConverted C = Convert(
      "[Times]\nopt_slidescount=4\nopt_synchpos1=5000\nopt_synchpos2=12000\nopt_synchpos3=20000\n"
      "opt_synchpos4=30000\n"
      "[Slide3]\nLinkedAudio={G1}{G2}\n"
      "[Main]\nobject Music:Music\n  object T:TMusicTrack\n"
      "    object A:TMusicItem\n      FileName=a.wav\n      Duration=60000\n    end\n"
      "    object B:TMusicItem\n      FileName=b.wav\n      Duration=4000\n      GUID={G2}\n      CrossMode=2\n"
      "    end\n"
      "  end\nend\n");
  ASSERT_EQ(C.Music->GetCount(), 2);
  // B starts with slide 3 (at "opt_synchpos2"); A is cut there.
  EXPECT_EQ(C.Music->GetItem(1)->TimeLine, 12000);
  EXPECT_EQ(C.Music->GetItem(0)->Duration, 12000);
  // B starts at 12000 and lasts 4000, which gives 16000; the uncut length of A no longer matters.
  EXPECT_EQ(C.Reader->MusicDuration, 16000);
}

TEST(MusicOptionsReader, CommentAndExtraItems) {
  TRef<TIniFile> Ini = IniFromText(
      "[Slide1]\nobject Music:Music\n  object S:TSoundComment\n    FileName=talk.wav\n    Pause=500\n"
      "    Duration=4000\n    StartTime=250\n  end\nend\n");
  TIniList* Music = FindMusicObject(Ini->FindSection(u"Slide1"));
  TRef<TMusicOptionsReader> R = MakeRef<TMusicOptionsReader>(nullptr);
  // On the comment's time line the first item ends at 1000 + 2000 = 3000 and the second at 100.
  const TExtraMusicItems Extra = {{u"clip.wav", 1000, 300, 2000, 0.5f, true}, {u"x.wav", 0, 0, 100, 1.0f, false}};
  R->SetOptions(Music, &Extra, false, nullptr);
  // The pause counts too: 500 + 4000 = 4500, which is later than the end of both extra items.
  EXPECT_EQ(R->CommentDuration, 4500);
  TRef<TCompositeParams> P = Mix(R->CommentText);
  ASSERT_EQ(P->GetCount(), 3);
  EXPECT_EQ(P->Duration, 4500);
  EXPECT_EQ(P->GetItem(0)->TimeLine, 500);
  EXPECT_EQ(P->GetItem(0)->BeginTime, 250);
  EXPECT_EQ(P->GetItem(0)->Duration, 4500);
  EXPECT_TRUE(P->GetItem(1)->Reverse);
  // The volume 0.5 becomes a flat envelope over the item's 2000 ms; the next item, at 1.0, needs
  // none.
  EXPECT_EQ(Env(P->GetItem(1), 0), (std::vector<TEnvPoint>{{0, 500}, {2000, 500}}));
  EXPECT_EQ(P->GetItem(2)->GetVolumeLists()->GetCount(), 0);
  // A limit caps the comment.
  R->CommentLimit = 3000;
  R->SetOptions(Music, nullptr, false, nullptr);
  EXPECT_EQ(R->CommentDuration, 3000);
  // Without a music object only the extra items count.
  R->SetOptions(nullptr, &Extra, false, nullptr);
  // This is the end of clip.wav, 1000 + 2000.
  EXPECT_EQ(R->CommentDuration, 3000);
  EXPECT_TRUE(R->MusicText.empty());
}

TEST(MusicOptionsReader, ShufflesRepeatably) {
  // Static, so that the lambda below can read it without a capture and sees later changes.
  static uint32_t Seed;
  // The hook is global. Up to the line that restores it the test uses EXPECT, not ASSERT, so a
  // failed check cannot return early and leave it replaced.
  auto Old = MusicShuffleSeed;
  MusicShuffleSeed = [] { return Seed; };
  std::string Text = "[Main]\nobject Music:Music\n  object T:TMusicTrack\n    IsRandom=1\n";
  for (int I = 0; I < 8; ++I)
    Text += "    object I" + std::to_string(I) + ":TMusicItem\n      FileName=" + std::to_string(I) +
            ".wav\n      Duration=1000\n    end\n";
  Text += "  end\nend\n";
  TRef<TIniFile> Ini = IniFromText(Text);
  TIniList* Music = FindMusicObject(Ini->FindSection(u"Main"));
  Seed = 1;
  TRef<TMusicOptionsReader> R = MakeRef<TMusicOptionsReader>(Ini.Get());
  R->SetOptions(Music, nullptr, false, nullptr);
  const std::vector<String> First = R->FileList;
  EXPECT_TRUE(R->Random);
  Seed = 2;  // the reader keeps its keys
  R->SetOptions(Music, nullptr, false, nullptr);
  EXPECT_EQ(R->FileList, First);
  for (int I = 0; I < 8; ++I) {
    const int32_t K = R->GetRandom();
    EXPECT_GE(K, 1);
    EXPECT_LE(K, 16776960);
  }
  // A new reader with another seed shuffles anew; NoRandom keeps the order.
  TRef<TMusicOptionsReader> R2 = MakeRef<TMusicOptionsReader>(Ini.Get());
  R2->SetOptions(Music, nullptr, false, nullptr);
  // R2 has no keys yet and so takes seed 2, while R went on with those from seed 1.
  EXPECT_NE(R2->FileList, First);
  R2->SetOptions(Music, nullptr, true, nullptr);
  EXPECT_EQ(R2->FileList[0], u"0.wav");
  EXPECT_EQ(R2->FileList[7], u"7.wav");
  MusicShuffleSeed = Old;
  // Options compare without the shuffle: equal trees are equal every time.
  for (int I = 0; I < 4; ++I) EXPECT_TRUE(IsEqualMusicOptions(Music, Music));
  TRef<TIniFile> Other = IniFromText(Text + "");
  // Walks from the music object to the track to item I0 and changes its Duration from 1000 to 5.
  // Other is parsed separately, so Music stays as it was.
  Other->FindSection(u"Main")->FindFirstObject()->FindFirstObject()->FindFirstObject()->SetString(u"Duration", u"5");
  EXPECT_FALSE(IsEqualMusicOptions(Music, FindMusicObject(Other->FindSection(u"Main"))));
}

TEST(MusicVolumeOptions, SamplesEvery100ms) {
  TRef<TMusicVolumeOptions> V = MakeRef<TMusicVolumeOptions>();
  // The span 1000..1250 is sampled at 0, 100 and 200 from its start and once more at its end, 250,
  // which makes four points although the last step is short.
  V->AddInterval([](double T, TRefObject*) { return T < 1000 ? 0.5 : 1.0; }, 1000, 1250, 1000, nullptr);
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  V->Format(P.Get());
  ASSERT_NE(P->GetMainVolume(), nullptr);
  const TVolumeParams* E = P->GetMainVolume()->GetItem(0);
  ASSERT_EQ(E->GetCount(), 4);
  EXPECT_EQ(E->GetPoint(2)->Time, 200);
  EXPECT_EQ(E->GetPoint(3)->Time, 250);
  // The function returned 0.5 here, so it was called with a T below 1000, and 0.5 is stored as
  // 500.
  EXPECT_EQ(E->GetPoint(3)->Volume, 500);
}
