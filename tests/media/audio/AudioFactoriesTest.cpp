/*
 * Checks how audio sources are opened, measured and converted, using WAV data built in memory or
 * written to a temporary folder. Streams and sources are reference-counted, so the tests follow
 * who holds which reference: a loaded source keeps its stream alive, and a converted source takes
 * over the one it was made from. The source, converter and duration hooks are global variables, so
 * a test that replaces one first creates a guard that puts the old values back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "TempFolder.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "media/audio/AudioAccessor.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/AudioResampler.h"
#include "media/audio/Mono2StereoResampler.h"
#include "media/audio/WavAudioSource.h"

namespace {

// The size counts whole frames: 441 stereo 16-bit frames give 441 * 2 * 16 / 8 = 1764 bytes. The
// fill is constant, so every 16-bit sample is 0x1010.
std::vector<uint8_t> WavBytes(uint32_t Rate, uint16_t Channels, uint16_t Bits, int Frames) {
  TWavSpec S;
  S.Rate = Rate;
  S.Channels = Channels;
  S.Bits = Bits;
  S.Data.assign(size_t(Frames) * Channels * Bits / 8, Bits == 8 ? 0xC0 : 0x10);
  return MakeWav(S);
}

// ASSERT_TRUE needs a void function. A failed write marks the test as failed but returns only from
// this helper, so the caller runs on.
void WriteBytes(const String& Path, const std::vector<uint8_t>& B) { ASSERT_TRUE(WriteBytesToFile(Path, B)); }

// Restores the hooks a test replaced.
struct THookGuard {
  // The initialisers copy the hooks when the guard is created, so declare it before replacing a
  // hook. The destructor also runs when an ASSERT leaves the test early.
  TGetAudioSourceFunc Source = GetAudioSourceFunc;
  TGetAudioConverterFunc Converter = GetAudioConverterFunc;
  TGetAudioDurationFunc Duration = GetAudioDurationFunc;
  ~THookGuard() {
    GetAudioSourceFunc = Source;
    GetAudioConverterFunc = Converter;
    GetAudioDurationFunc = Duration;
  }
};

}  // namespace

TEST(LoadAudio, OwnershipOfTheStream) {
  // Unreadable: without TakeOwnership the caller's stream is left alone...
  TRef<TMemoryStream> Bad = StreamOf(std::string(80, 'q'));
  EXPECT_EQ(LoadAudio(Bad.Get(), u"x.wav", false, 0), nullptr);
  EXPECT_EQ(Bad->RefCount(), 1);
  // ...with it the stream is released.
  TRefObject::AddRef(Bad.Get());
  // The reference added above is the one LoadAudio gives up: 1 + 1 - 1 = 1. Without it, Bad's own
  // reference would be released.
  EXPECT_EQ(LoadAudio(Bad.Get(), u"x.wav", true, 0), nullptr);
  EXPECT_EQ(Bad->RefCount(), 1);
  EXPECT_EQ(LoadAudio(nullptr, u"", true, 0), nullptr);

  // A PCM WAV without TakeOwnership: the caller's stream outlives the source.
  TRef<TMemoryStream> Good = StreamOf(WavBytes(44100, 2, 16, 441));
  TAudioSource* S = LoadAudio(Good.Get(), u"x.wav", false, 0);
  ASSERT_NE(S, nullptr);
  EXPECT_NE(dynamic_cast<TWavAudioSource*>(S), nullptr);
  EXPECT_DOUBLE_EQ(S->GetDuration(), 10);
  // One reference is the test's and one is the source's; Free drops the second.
  EXPECT_EQ(Good->RefCount(), 2);
  S->Free();
  EXPECT_EQ(Good->RefCount(), 1);
  Good->SetPosition(0);
  EXPECT_EQ(Good->GetSize(), 44 + 441 * 4);
}

TEST(LoadAudio, AsksTheHookFirstAndFallsBackWhenItDeclines) {
  THookGuard Guard;
  static int Calls;
  // The static outlives one run of the test, so it is reset for repeated runs.
  Calls = 0;
  GetAudioSourceFunc = [](TStream* Src, const String&, bool, double) -> TAudioSource* {
    ++Calls;
    Src->SetPosition(17);  // a declining hook may leave the stream anywhere
    return nullptr;
  };
  TRef<TMemoryStream> Good = StreamOf(WavBytes(44100, 2, 16, 441));
  TAudioSource* S = LoadAudio(Good.Get(), u"x.wav", false, 0);
  EXPECT_EQ(Calls, 1);
  // The WAV header can only be found from the start, so success here means the hook's position 17
  // was undone.
  ASSERT_NE(S, nullptr);
  S->Free();
}

TEST(AudioFactories, FileOpenAndDuration) {
  TTempFolder T;
  WriteBytes(T / u"a.wav", WavBytes(44100, 2, 16, 143325));  // 3.25 s
  WriteBytes(T / u"float.wav", [] {
    TWavSpec S;
    S.Tag = 3;
    S.Bits = 32;
    S.Data.assign(800, 0);
    return MakeWav(S);
  }());
  double D = -1;
  EXPECT_TRUE(GetAudioFileDuration(T / u"a.wav", D));
  EXPECT_DOUBLE_EQ(D, 3250);
  EXPECT_FALSE(GetAudioFileDuration(T / u"missing.wav", D));
  // A failed query overwrites the earlier 3250 with 0 instead of leaving it.
  EXPECT_EQ(D, 0);
  EXPECT_EQ(GetMusicFileDuration(T / u"a.wav"), 3250);
  EXPECT_EQ(GetMusicFileDuration(T / u"missing.wav"), 0);
  // Float WAV needs a decoder hook.
  EXPECT_FALSE(GetAudioFileDuration(T / u"float.wav", D));
  EXPECT_EQ(LoadAudioFromFile(T / u"float.wav", 0), nullptr);
  TAudioSource* S = LoadAudioFromFile(T / u"a.wav", 1000);
  ASSERT_NE(S, nullptr);
  // The start position is in milliseconds: 1000 ms * 44100 frames/s * 4 bytes = 176400.
  EXPECT_EQ(S->GetBytePosition(), 176400);
  S->Free();
  // The accessor refuses a position past the end.
  EXPECT_EQ(TAudioAccessor::GetAudio(nullptr, T / u"a.wav", 4000), nullptr);
  TAudioSource* E = TAudioAccessor::GetAudioEx(nullptr, T / u"a.wav", 0, Pcm16(22050, 2));
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetSampleRate(), 22050);
  E->Free();

  // The duration hook answers first and the stream position is kept.
  THookGuard Guard;
  GetAudioDurationFunc = [](TStream* S, const String&, double& Dur) {
    S->SetPosition(3);
    Dur = 42;
    return true;
  };
  TRef<TMemoryStream> M = StreamOf(WavBytes(44100, 2, 16, 10));
  M->SetPosition(1);
  // Ten frames last well under 1 ms, so 42 can only come from the hook.
  EXPECT_TRUE(GetAudioDuration(M.Get(), u"", D));
  EXPECT_EQ(D, 42);
  EXPECT_EQ(M->GetPosition(), 1);
}

TEST(ConvertAudioSource, Fallbacks) {
  // Mono 44100 to the default format: a duplicator straight over the source.
  TBytesSource* Mono = new TBytesSource(Pcm16(44100, 1), SamplesToBytes({1, 2}));
  TAudioSource* C = ConvertAudioSource(Mono, DefAudioFormat);
  auto* M2S = dynamic_cast<TMono2StereoResampler*>(C);
  ASSERT_NE(M2S, nullptr);
  // Asking for 100 bytes yields 8: two mono frames, each written to both channels.
  EXPECT_EQ(BytesToSamples(ReadBytes(C, 100)), (std::vector<int16_t>{1, 1, 2, 2}));
  C->Free();
  // 22050 stereo: a 16-bit resampler to 44100.
  C = ConvertAudioSource(new TBytesSource(Pcm16(22050, 2), {}), DefAudioFormat);
  auto* R = dynamic_cast<TAudioResampler*>(C);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->GetOutputFrames(), 1024);
  C->Free();
  // Equal formats: the source itself.
  TBytesSource* Same = new TBytesSource(DefAudioFormat, {});
  C = ConvertAudioSource(Same, DefAudioFormat);
  // Both names point to one object, so a single Free releases it.
  EXPECT_EQ(C, Same);
  C->Free();
  // 8-bit unsigned mono at 22050: widened, resampled and duplicated.
  C = ConvertAudioSource(new TBytesSource({22050, {8, 0}, AUDIO_CHANNEL_LAYOUT_MONO}, std::vector<uint8_t>(2205, 0xC0)),
                         DefAudioFormat);
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(IsEqualAudioFormats(C->GetFormat(), DefAudioFormat));
  // 2205 one-byte frames at 22050 Hz last 100 ms, which is 4410 frames at 44100 Hz, or 17640 bytes
  // and 8820 samples.
  const std::vector<int16_t> Out = BytesToSamples(ReadBytes(C, 17640));
  ASSERT_EQ(Out.size(), 8820u);
  // Unsigned 8-bit audio is centred on 0x80, so 0xC0 becomes 0x40 and is then scaled by 256 to 16
  // bits.
  EXPECT_EQ(Out[0], 0x40 * 256);
  EXPECT_EQ(Out[1], 0x40 * 256);
  C->Free();
  // Float without a converter hook: nil, and the source is released.
  EXPECT_EQ(ConvertAudioSource(new TBytesSource({44100, {32, SampleFlag(asf_Float)}, AUDIO_CHANNEL_LAYOUT_STEREO}, {}),
                               DefAudioFormat),
            nullptr);
  EXPECT_EQ(ConvertAudioSource(nullptr, DefAudioFormat), nullptr);
}

TEST(ConvertAudioSource, TheConverterHookComesBeforeTheFallbacks) {
  THookGuard Guard;
  // The hook owns S once it returns a replacement, so it frees S itself.
  GetAudioConverterFunc = [](TAudioSource* S, const TAudioFormat& F) -> TAudioSource* {
    TAudioSource* R = new TBytesSource(F, {});
    S->Free();
    return R;
  };
  TAudioSource* C = ConvertAudioSource(new TBytesSource(Pcm16(22050, 2), {}), DefAudioFormat);
  ASSERT_NE(C, nullptr);
  // The built-in path would give a TAudioResampler for this input, as in the test above.
  EXPECT_NE(dynamic_cast<TBytesSource*>(C), nullptr);
  C->Free();
}
