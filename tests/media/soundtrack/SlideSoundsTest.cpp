/*
 * Checks which objects of a slide add sound to it, and that a whole show is mixed exactly. The
 * first test calls Slide2ExtraMusic_ through Sounds and looks at the chosen items, their cuts and
 * their volumes. The second writes three generated WAV files, exports a two-slide show with
 * ConvertTracksToFile and recomputes every output sample from the same generator functions. That
 * only works while the gain and rounding steps in the test match those of the mixer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../audio/AudioTestSupport.h"
#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/Stream.h"
#include "ini/IniFile.h"
#include "media/soundtrack/SlideExtraMusic.h"
#include "media/soundtrack/SoundtrackExport.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"

namespace {

void WriteSlideWav(const String& Path, int32_t Frames, int16_t (*Value)(int32_t)) {
  TWavSpec W;
  std::vector<int16_t> S;
  for (int32_t I = 0; I < Frames; ++I) {
    S.push_back(Value(I));
    S.push_back(Value(I));
  }
  W.Data = SamplesToBytes(S);
  // A failed ASSERT in a helper leaves only the helper; the calling test runs on.
  ASSERT_TRUE(WriteBytesToFile(Path, MakeWav(W)));
}

// The three waves differ, so a swapped or shifted source shows up. Music spans -10000..9980, Voice
// -8000..7999 and Talk 7011..12001.
int16_t Music(int32_t I) { return int16_t((I % 1000) * 20 - 10000); }
int16_t Voice(int32_t I) { return int16_t((I * 37) % 16000 - 8000); }
int16_t Talk(int32_t I) { return int16_t(12001 - (I % 500) * 10); }

std::string SlideSysPath(const String& S) { return StringToSysPath(S); }

TExtraMusicItems Sounds(TIniFile* Ini, int32_t Slide) {
  TRef<TKIVEffectManager> M = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini));
  TExtraMusicItems Items;
  // Slide counts from 1, as the section names do.
  Slide2ExtraMusic_(Items, Ini, M.Get(), Ini->FindSection(u"Slide" + IntToStr(Slide)), 0, Slide);
  return Items;
}

}  // namespace

TEST(Slide2ExtraMusic, ChoosesTheSoundingObjects) {
  TTempFolder T;
  const std::string A = SlideSysPath(T / u"a.wav");
  // The files are chosen here, not decoded, so one byte is enough.
  ASSERT_TRUE(WriteBytesToFile(T / u"a.wav", TByteArray{1}));
  // On slide 1 only Long and Disk should come through: Quiet has volume 0, Muted is muted, Gif
  // shows an image file and Hidden sits inside a KeyPoint. On slide 2 the clip C1 is used twice,
  // and C2 runs at a changed speed.
  TRef<TIniFile> Ini = IniFromText(
      "[Times]\nopt_slidescount=3\nopt_synchpos1=8000\nopt_synchpos2=16000\nopt_synchpos3=24000\n"
      "[Tracks]\n"
      "object C1:VideoClip\n  ClipGUID={C1}\n  FileName=" + A + "\n  Duration=4000\n  Volume=80\nend\n"
      "object C2:VideoClip\n  ClipGUID={C2}\n  FileName=" + A + "\n  FPSMultiplier=2\nend\n"
      "[Slide1]\nobject Root:Container\n"
      "  object Long:Audio\n    FileName=" + A + "\n    StartKIVTime=3000\n    Duration=10000\n"
      "    StartVideoTime=1200\n    Reverse=1\n  end\n"
      "  object Quiet:Audio\n    FileName=" + A + "\n    Duration=100\n    Volume=0\n  end\n"
      "  object Muted:Audio\n    FileName=" + A + "\n    Duration=100\n    Mute=1\n  end\n"
      "  object Gif:Video\n    FileName=/x/anim.gif\n    Duration=100\n  end\n"
      "  object K:KeyPoint\n    object Hidden:Audio\n      FileName=" + A + "\n      Duration=100\n    end\n  end\n"
      "  object Box:Box\n    object Disk:Audio\n      FileName=/far/b.wav\n      Duration=100\n"
      "      LoadFromDisk=1\n    end\n  end\n"
      "end\n"
      "[Slide2]\nobject Root:Container\n  object V:Video\n    ClipGUID={C1}\n  end\n"
      "  object V2:Video\n    ClipGUID={C1}\n  end\n  object F:Video\n    ClipGUID={C2}\n  end\nend\n"
      "[Slide3]\nobject Root:Container\n  object V:Video\n    ClipGUID={C1}\n  end\nend\n");
  const TExtraMusicItems S1 = Sounds(Ini.Get(), 1);
  ASSERT_EQ(S1.size(), 2u);
  // 3000 ms into a window of 8000 ms: 5000 ms of its 10000.
  EXPECT_EQ(S1[0].FileName, T / u"a.wav");
  EXPECT_EQ(S1[0].TimeLine, 3000);
  EXPECT_EQ(S1[0].BeginTime, 1200);
  EXPECT_EQ(S1[0].Duration, 5000);
  EXPECT_TRUE(S1[0].Reverse);
  // With LoadFromDisk=1 the path is kept behind a prefix, although the file is not in the test
  // folder.
  EXPECT_EQ(S1[1].FileName, u"LoadFromDisk:/far/b.wav");
  // The clip sounds once on slide 2, with the clip's values; never on slide 3.
  const TExtraMusicItems S2 = Sounds(Ini.Get(), 2);
  ASSERT_EQ(S2.size(), 1u);
  EXPECT_EQ(S2[0].Duration, 4000);
  EXPECT_FLOAT_EQ(S2[0].Volume, 0.8f);
  EXPECT_TRUE(Sounds(Ini.Get(), 3).empty());
}

// A two-slide show: music over the whole show, an audio object at half
// volume on slide 1 and a sound comment fading in on slide 2. The exported
// WAV equals the mix computed here sample by sample.
TEST(SoundtrackExport, TwoSlideShowMatchesTheReference) {
  TTempFolder T;
  WriteSlideWav(T / u"music.wav", 176400, Music);
  WriteSlideWav(T / u"voice.wav", 44100, Voice);
  WriteSlideWav(T / u"talk.wav", 44100, Talk);
  TRef<TIniFile> Ini = IniFromText(
      "[Times]\nopt_slidescount=2\nopt_synchpos1=2000\nopt_synchpos2=4000\n"
      "[Main]\nobject Music:Music\n  object T:TMusicTrack\n    object I:TMusicItem\n      FileName=" +
      SlideSysPath(T / u"music.wav") + "\n      Duration=4000\n    end\n  end\nend\n"
      "[Slide1]\nobject Root:Container\n  object A:Audio\n    FileName=" + SlideSysPath(T / u"voice.wav") +
      "\n    StartKIVTime=500\n    Duration=1000\n    Volume=50\n  end\nend\n"
      "[Slide2]\nobject Music:Music\n  object S:TSoundComment\n    FileName=" + SlideSysPath(T / u"talk.wav") +
      "\n    Duration=1000\n    FadeIn=200\n  end\nend\n");
  const String Out = T / u"show.wav";
  ASSERT_EQ(ConvertTracksToFile(Ini.Get(), Out, aoWAV, 0, nullptr), 4000);
  TByteArray Bytes;
  ASSERT_TRUE(ReadBytesFromFile(Out, Bytes));
  // A 44-byte header, then 4000 ms x 44.1 = 176400 frames of 4 bytes.
  ASSERT_EQ(Bytes.size(), 44u + 176400 * 4);
  const std::vector<int16_t> S = BytesToSamples(TByteArray(Bytes.begin() + 44, Bytes.end()));

  // The fade-in of 200 ms is 8820 frames of 4 bytes, and Delta is the gain step per byte.
  const float Delta = 1.0f / float(8820 * 4);
  float Ramp = 0;
  for (int32_t F = 0; F < 176400; ++F) {
    int32_t Want = Music(F);
    // The voice starts at 500 ms, frame 22050, with gain 32768 of 65536. The division cuts toward
    // zero, so -7999 gives -3999; a right shift would give -4000.
    if (F >= 22050 && F < 22050 + 44100) Want += int32_t((int64_t(32768) * Voice(F - 22050)) / 65536);
    if (F >= 88200 && F < 88200 + 44100) {
      const int32_t K = F - 88200;
      int32_t G = 65536;
      if (K < 8820) {
        // The ramp is summed in float, frame by frame, and starts at 0. Computing K / 8820
        // directly could round differently and miss by one.
        G = int32_t(std::nearbyintf(Ramp * 65536.0f));
        Ramp += 4 * Delta;
      }
      Want += int32_t((int64_t(G) * Talk(K)) / 65536);
    }
    Want = std::clamp(Want, -32768, 32767);
    // ASSERT stops at the first wrong frame and prints its number, instead of reporting thousands.
    ASSERT_EQ(S[size_t(F) * 2], Want) << F;
    ASSERT_EQ(S[size_t(F) * 2 + 1], Want) << F;
  }
}
