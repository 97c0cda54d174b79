/*
 * Checks the path from a project to a finished sound file: the parser lays the music out over the
 * slides, the audio source plays that layout, and the export writes it as a WAV. Projects are
 * built as INI text by Project and Item, and the WAV files hold a sawtooth whose value follows
 * from the frame number, so a sample shows which frame of the file it came from. The log test
 * replaces the global LogOutProc and restores it before it checks anything. The other tests cover
 * cancelling, failures and format conversion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../audio/AudioTestSupport.h"
#include "ProjectTestUtil.h"
#include "MemoryStreams.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "ini/IniFile.h"
#include "media/audio/WavAudioSource.h"
#include "media/soundtrack/KivAudioParser.h"
#include "media/soundtrack/KivAudioSource.h"
#include "media/soundtrack/SoundtrackExport.h"

namespace {

// A 44100 Hz stereo WAV whose frame i holds Value(i) in both channels.
void WriteWav(const String& Path, int32_t Frames, int16_t (*Value)(int32_t)) {
  TWavSpec W;
  std::vector<int16_t> S;
  S.reserve(size_t(Frames) * 2);
  for (int32_t I = 0; I < Frames; ++I) {
    S.push_back(Value(I));
    S.push_back(Value(I));
  }
  W.Data = SamplesToBytes(S);
  ASSERT_TRUE(WriteBytesToFile(Path, MakeWav(W)));
}

int16_t Saw(int32_t I) { return int16_t((I % 1000) * 20 - 10000); }

std::string Sys(const String& S) { return StringToSysPath(S); }

// A show of the given slide ends with one music track of the given items.
std::string Project(const std::vector<int32_t>& SlideEnds, const std::vector<std::string>& Items, bool Repeat) {
  std::string T = "[Times]\nopt_slidescount=" + std::to_string(SlideEnds.size()) + "\n";
  // The ends are running times from the start of the show, not slide lengths: {3000, 6001} means
  // slides of 3000 and 3001 ms.
  for (size_t I = 0; I < SlideEnds.size(); ++I)
    T += "opt_synchpos" + std::to_string(I + 1) + "=" + std::to_string(SlideEnds[I]) + "\n";
  T += "[Main]\nobject Music:Music\n  object T:TMusicTrack\n";
  for (size_t I = 0; I < Items.size(); ++I) T += "    object I" + std::to_string(I) + ":TMusicItem\n" + Items[I] + "    end\n";
  T += "  end\n  object O:TMusicOptions\n    IsRepeat=" + std::string(Repeat ? "1" : "0") + "\n  end\nend\n";
  for (size_t I = 0; I < SlideEnds.size(); ++I) T += "[Slide" + std::to_string(I + 1) + "]\n";
  return T;
}

// Gives only the body of an item; Project adds the object line before it and the closing end.
std::string Item(const String& File, int32_t Duration) {
  return "      FileName=" + Sys(File) + "\n      Duration=" + std::to_string(Duration) + "\n";
}

std::vector<TKivAudioTrack> Tracks(TIniFile* Ini) {
  TRef<TKivAudioParser> P = MakeRef<TKivAudioParser>();
  // Init has to come first, as it hands the parser the project; GetMusicList then fills the list
  // that is read below.
  P->Init(Ini, nullptr);
  P->GetMusicList(nullptr);
  std::vector<TKivAudioTrack> R;
  for (int32_t I = 0; I < P->Count(); ++I) R.push_back(P->GetItem(I));
  return R;
}

// Shared by all tests of the file, so it must be cleared before CaptureLog is installed.
std::vector<String> LogLines;
void CaptureLog(const String& S) { LogLines.push_back(S); }

}  // namespace

TEST(KivAudioParser, MusicIsLaidOutOverTheShow) {
  TTempFolder T;
  WriteWav(T / u"m.wav", 100, Saw);  // the files only need to exist here
  struct TCase {
    const char* Name;
    std::vector<int32_t> Ends;
    bool Repeat;
    std::vector<std::pair<int32_t, int32_t>> Want;  // time line, duration
  };
  // In the first case 25000 fits twice into 60000 and the third copy is cut to 10000. The two
  // cases with 2 and 3 ms left mark the limit: a rest of 2 ms is dropped, one of 3 ms still
  // becomes a track.
  const TCase Cases[] = {
      {"repeating", {30000, 60000}, true, {{0, 25000}, {25000, 25000}, {50000, 10000}}},
      {"not repeating", {30000, 60000}, false, {{0, 25000}}},
      {"2 ms left", {50002}, true, {{0, 25000}, {25000, 25000}}},
      {"3 ms left", {50003}, true, {{0, 25000}, {25000, 25000}, {50000, 3}}},
      {"no slides", {}, true, {}},
  };
  for (const TCase& C : Cases) {
    TRef<TIniFile> Ini = IniFromText(Project(C.Ends, {Item(T / u"m.wav", 25000)}, C.Repeat));
    std::vector<std::pair<int32_t, int32_t>> Got;
    for (const TKivAudioTrack& K : Tracks(Ini.Get())) {
      Got.emplace_back(K.TimeLine, K.Duration);
      EXPECT_EQ(K.TrackType, patMusic);
    }
    EXPECT_EQ(Got, C.Want) << C.Name;
  }
  TRef<TIniFile> Empty = IniFromText(Project({}, {Item(T / u"m.wav", 25000)}, true));
  // Without slides there is nothing to play and the result is null, yet the music's own duration
  // is still reported below.
  EXPECT_EQ(GetKivAudioSource(Empty.Get(), 44100, nullptr), nullptr);
  EXPECT_EQ(TKivAudioParser::GetMainMusicDuration(Empty.Get()), 25000);
}

TEST(KivAudioParser, AMissingOrMidiFileIsLoggedAndTheRestStays) {
  TTempFolder T;
  WriteWav(T / u"a.wav", 4410, Saw);
  ASSERT_TRUE(WriteBytesToFile(T / u"b.mid", TByteArray{'M', 'T', 'h', 'd'}));
  // The three items of 100 ms follow each other, so the playable a.wav is due at 200 ms and fills
  // the show to its end at 300.
  TRef<TIniFile> Ini = IniFromText(Project(
      {300}, {Item(T / u"gone.wav", 100), Item(T / u"b.mid", 100), Item(T / u"a.wav", 100)}, false));
  auto Old = LogOutProc;
  LogLines.clear();
  LogOutProc = CaptureLog;
  TRef<TKivAudioParser> P = MakeRef<TKivAudioParser>();
  P->Init(Ini.Get(), nullptr);
  P->GetMusicList(nullptr);
  // Restored before the first check, so a failing ASSERT cannot leave the hook in place. What the
  // second parse below may log stays out of LogLines too.
  LogOutProc = Old;
  EXPECT_TRUE(P->IsMissing());
  ASSERT_EQ(LogLines.size(), 2u);
  EXPECT_NE(LogLines[0].find(u"gone.wav"), String::npos);
  EXPECT_NE(LogLines[1].find(u"b.mid"), String::npos);
  ASSERT_EQ(P->Count(), 1);
  // The playable file still sounds, at 200 ms after the two silent items.
  TRef<TKivAudioSource> S = TRef<TKivAudioSource>::Adopt(GetKivAudioSource(Ini.Get(), 44100, nullptr));
  ASSERT_NE(S.Get(), nullptr);
  const std::vector<int16_t> Out = BytesToSamples(ReadBytes(S.Get(), S->GetSize()));
  // 300 ms are 13230 frames, with two samples each.
  ASSERT_EQ(Out.size(), 300u * 44100 / 1000 * 2);
  EXPECT_EQ(Out[8819 * 2], 0);
  // Samples are interleaved, so 2000 samples on is 1000 frames on. Frame 8820 is 200 ms, where
  // a.wav begins; the frame before it is silent.
  EXPECT_EQ(Out[8820 * 2 + 2000], Saw(1000));
}

TEST(SoundtrackExport, WavFileOfTheWholeShow) {
  TTempFolder T;
  WriteWav(T / u"m.wav", 44100 * 25 / 10, Saw);  // 2.5 s
  // A 6.001 s show with a repeating 2.5 s mix: copies at 0, 2.5 and 5 s, the
  // last one cut (with a 10 ms fade-out) at the show's end.
  TRef<TIniFile> Ini = IniFromText(Project({3000, 6001}, {Item(T / u"m.wav", 2500)}, true));
  const String Out = T / u"out.wav";
  EXPECT_EQ(ConvertTracksToFile(Ini.Get(), Out, aoWAV, 0, nullptr), 6001);
  TByteArray Bytes;
  ASSERT_TRUE(ReadBytesFromFile(Out, Bytes));
  const int64_t Frames = 264644;  // round(44100 x 6001 / 1000)
  ASSERT_EQ(int64_t(Bytes.size()), 44 + Frames * 4);
  TRef<TMemoryStream> M = StreamOf(Bytes);
  TWavInfo Info;
  ASSERT_EQ(ReadWavInfo(M.Get(), Info), 1);
  EXPECT_EQ(Info.DataSize, Frames * 4);
  EXPECT_TRUE(IsEqualAudioFormats(Info.Format, DefAudioFormat));
  const std::vector<int16_t> S = BytesToSamples(TByteArray(Bytes.begin() + 44, Bytes.end()));
  // A copy has 110250 frames. The list takes both sides of the first seam, a frame inside the
  // third copy, which starts at 220500, and the last frame before the fade, whose 10 ms are the
  // final 441 frames.
  for (int64_t F : {int64_t(0), int64_t(110249), int64_t(110250), int64_t(150000), int64_t(221500),
                    Frames - 442})
    ASSERT_EQ(S[size_t(F * 2)], Saw(int32_t(F % 110250))) << F;
  // The cut copy fades out to 1/128 over its last 10 ms.
  EXPECT_LT(std::abs(S[size_t((Frames - 1) * 2)]), std::abs(Saw(int32_t((Frames - 1) % 110250))) / 50 + 1);
}

TEST(SoundtrackExport, CancelAndFailuresLeaveNoFile) {
  TTempFolder T;
  WriteWav(T / u"m.wav", 44100, Saw);
  TRef<TIniFile> Ini = IniFromText(Project({3000}, {Item(T / u"m.wav", 1000)}, true));
  const String Out = T / u"out.wav";
  // An older file is put at the target first, so the check below shows that a cancelled export
  // leaves neither the old nor a partial file.
  ASSERT_TRUE(WriteBytesToFile(Out, TByteArray{1, 2, 3}));
  int Calls = 0;
  int32_t LastPos = 0, LastTotal = 0;
  const TOnWaveProgress Cancel = [&](TRefObject*, int32_t Pos, int32_t Total, bool& C) {
    LastPos = Pos;
    LastTotal = Total;
    // Sets the cancel flag on the third call only. Calls still being 3 afterwards proves that the
    // export stopped at once.
    C = ++Calls == 3;
  };
  EXPECT_EQ(ConvertTracksToFile(Ini.Get(), Out, aoWAV, 0, Cancel), 0);
  EXPECT_EQ(Calls, 3);
  // Progress is counted in bytes: 3 s are 132300 frames of 4 bytes.
  EXPECT_EQ(LastTotal, 132300 * 4);
  EXPECT_GT(LastPos, 0);
  EXPECT_FALSE(FileExists(Out));
  // Without an encoder no other codec can be written, and nothing is made.
  EXPECT_EQ(ConvertTracksToFile(Ini.Get(), T / u"out.mp3", aoMP3, 128, nullptr), 0);
  EXPECT_FALSE(FileExists(T / u"out.mp3"));
  // A show without sound writes nothing.
  TRef<TIniFile> Silent = IniFromText("[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\n");
  // No sound gives the same result 0 as a cancelled or failed export, so the return value alone
  // does not tell them apart.
  EXPECT_EQ(ConvertTracksToFile(Silent.Get(), Out, aoWAV, 0, nullptr), 0);
  EXPECT_FALSE(FileExists(Out));
}

TEST(SoundtrackExport, SaveAudioSourceToWaveConvertsAndChecksLength) {
  // A mono 22050 Hz source of 1 s becomes 44100 Hz stereo without a header.
  std::vector<int16_t> Mono(22050, 1000);
  TRef<TBytesSource> Src = MakeRef<TBytesSource>(Pcm16(22050, 1), SamplesToBytes(Mono));
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  EXPECT_TRUE(SaveAudioSourceToWave(M.Get(), Src.Get(), 44100, false));
  // One second stays one second: 22050 mono frames become 44100 stereo frames of 4 bytes. A header
  // would make the size larger.
  EXPECT_EQ(M->GetSize(), 44100 * 4);
  EXPECT_EQ(Src->RefCount(), 1);  // the caller's source survives
  EXPECT_FALSE(SaveAudioSourceToWave(nullptr, Src.Get(), 0, true));
  // A source that ends early fails.
  TRef<TBytesSource> Short = MakeRef<TBytesSource>(DefAudioFormat, std::vector<uint8_t>(400), 1000);
  TRef<TMemoryStream> M2 = MakeRef<TMemoryStream>();
  EXPECT_FALSE(SaveAudioSourceToWave(M2.Get(), Short.Get(), 0, true));
}
