/*
 * Checks WAV reading and writing on files built in memory. The reading tests feed plain and odd
 * headers to the parser and look at the returned format tag, the format found and where the stream
 * is left; a playback source is then opened on such a result. The writing tests go through header,
 * samples and Close in that order, inspect the finished bytes, and read the samples or the header
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "files/MemoryStream.h"
#include "media/audio/WavAudioSource.h"
#include "media/audio/WavTypes.h"
#include "media/audio/WavWriter.h"

namespace {

std::vector<uint8_t> Ramp(int Frames, int Channels) {
  std::vector<int16_t> S;
  for (int I = 0; I < Frames * Channels; ++I) S.push_back(int16_t(I));
  return SamplesToBytes(S);
}

// Tag is the expected return value; the fields after it are compared only when it is not 0.
struct TReadCase {
  const char* Name;
  TWavSpec Spec;
  int32_t Tag;       // 0 = rejected
  int32_t Channels;
  int32_t Bits;
  TAudioSampleFlags Flags;
};

// Starts from 100 stereo frames, 400 data bytes, and applies one change. The plain function
// pointer accepts lambdas that capture nothing.
TWavSpec With(void (*Edit)(TWavSpec&)) {
  TWavSpec S;
  S.Data = Ramp(100, 2);
  Edit(S);
  return S;
}

}  // namespace

TEST(ReadWavInfo, Table) {
  // The data is 400 bytes, so a declared 401 runs past the end and is refused. 0xFFFFFFF0 would be
  // -16 as a signed 32-bit size and must be refused as well.
  const TReadCase Cases[] = {
      {"16-bit stereo", With([](TWavSpec&) {}), 1, 2, 16, SampleFlag(asf_Signed)},
      {"16-bit mono", With([](TWavSpec& S) { S.Channels = 1; }), 1, 1, 16, SampleFlag(asf_Signed)},
      {"8-bit unsigned", With([](TWavSpec& S) { S.Bits = 8; }), 1, 2, 8, 0},
      {"float", With([](TWavSpec& S) { S.Tag = 3; S.Bits = 32; S.FmtSize = 18; }), 3, 2, 32, SampleFlag(asf_Signed)},
      {"extensible", With([](TWavSpec& S) { S.Tag = 65534; S.FmtSize = 40; }), 65534, 2, 16, SampleFlag(asf_Signed)},
      {"LIST before data", With([](TWavSpec& S) { S.ListChunk = true; }), 1, 2, 16, SampleFlag(asf_Signed)},
      {"truncated data", With([](TWavSpec& S) { S.DeclaredData = 401; }), 0, 0, 0, 0},
      {"no channels", With([](TWavSpec& S) { S.Channels = 0; }), 0, 0, 0, 0},
      {"three channels", With([](TWavSpec& S) { S.Channels = 3; }), 0, 0, 0, 0},
      {"huge data size", With([](TWavSpec& S) { S.DeclaredData = 0xFFFFFFF0; }), 0, 0, 0, 0},
      {"format tag 0", With([](TWavSpec& S) { S.Tag = 0; }), 0, 0, 0, 0},
  };
  for (const TReadCase& C : Cases) {
    const std::vector<uint8_t> Bytes = MakeWav(C.Spec);
    // Behind a few leading bytes: the reader works from the stream position.
    std::vector<uint8_t> Framed = {9, 9, 9};
    Framed.insert(Framed.end(), Bytes.begin(), Bytes.end());
    TRef<TMemoryStream> M = StreamOf(Framed);
    M->SetPosition(3);
    TWavInfo Info;
    EXPECT_EQ(ReadWavInfo(M.Get(), Info), C.Tag) << C.Name;
    if (C.Tag == 0) {
      // A refused stream is left where it was, so a caller can try something else from the same
      // place.
      EXPECT_EQ(M->GetPosition(), 3) << C.Name;
      continue;
    }
    EXPECT_EQ(Info.Format.ChannelLayout.Count, C.Channels) << C.Name;
    EXPECT_EQ(Info.Format.SampleType.Bits, C.Bits) << C.Name;
    EXPECT_EQ(Info.Format.SampleType.Flags, C.Flags) << C.Name;
    EXPECT_EQ(Info.Format.SampleRate, 44100) << C.Name;
    EXPECT_EQ(Info.DataSize, int64_t(C.Spec.Data.size())) << C.Name;
    // Offsets count from the start of the stream, not of the WAV: a plain 44-byte header behind 3
    // bytes gives 47.
    EXPECT_EQ(Info.DataOffset, 3 + int64_t(Bytes.size() - C.Spec.Data.size())) << C.Name;
    EXPECT_EQ(M->GetPosition(), Info.DataOffset) << C.Name;
  }
}

TEST(ReadWavInfo, SizeLimitAndGarbage) {
  // Exactly start + 36 bytes is rejected; one more passes the size test (and
  // then fails for want of a "data" chunk).
  std::vector<uint8_t> B = MakeWav(With([](TWavSpec& S) { S.Data.clear(); }));
  B.resize(36);
  TWavInfo Info;
  EXPECT_EQ(ReadWavInfo(StreamOf(B).Get(), Info), 0);
  const std::vector<uint8_t> Empty = MakeWav(With([](TWavSpec& S) { S.Data.clear(); }));
  ASSERT_EQ(Empty.size(), 44u);
  EXPECT_EQ(ReadWavInfo(StreamOf(Empty).Get(), Info), 1);
  EXPECT_EQ(Info.DataSize, 0);
  EXPECT_EQ(ReadWavInfo(StreamOf(std::string(100, 'x')).Get(), Info), 0);
  EXPECT_EQ(ReadWavInfo(nullptr, Info), 0);
}

TEST(WavAudioSource, OpensAtAPositionAndStopsAtTheChunkEnd) {
  // 2 s of 44100 Hz stereo ramp followed by a trailing chunk of junk.
  TWavSpec S;
  // The ramp wraps every 65536 samples. Its second half starts at sample 88200, which holds 22664
  // and not 0, so playing from the wrong half would not compare equal.
  S.Data = Ramp(88200, 2);
  std::vector<uint8_t> B = MakeWav(S);
  const size_t Header = B.size() - S.Data.size();
  B.insert(B.end(), {'j', 'u', 'n', 'k', 4, 0, 0, 0, 1, 2, 3, 4});
  TRef<TMemoryStream> M = StreamOf(B);
  TWavInfo Info;
  ASSERT_EQ(ReadWavInfo(M.Get(), Info), 1);
  // Adds the reference the source takes over; M keeps its own and is used again below.
  TRefObject::AddRef(M.Get());
  TRef<TWavAudioSource> W = TRef<TWavAudioSource>::Adopt(new TWavAudioSource(M.Get(), Info, 1000));
  // 1000 ms x 44100 Hz x 4 bytes = 176400 bytes into the data. Duration and byte position still
  // refer to the whole chunk.
  EXPECT_EQ(M->GetPosition(), int64_t(Header) + 176400);
  EXPECT_DOUBLE_EQ(W->GetDuration(), 2000);
  EXPECT_EQ(W->GetBytePosition(), 176400);
  const std::vector<uint8_t> Out = ReadBytes(W.Get(), 1 << 20, 30000);
  ASSERT_EQ(Out.size(), 176400u);
  EXPECT_TRUE(std::equal(Out.begin(), Out.end(), S.Data.begin() + 176400));
}

TEST(WavWriter, WritesTheCanonicalHeader) {
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  TRef<TWavWriter> W = MakeRef<TWavWriter>(M.Get(), false);
  W->WriteHeader(44100, 16, 2);
  std::vector<uint8_t> Second(176400, 7);
  for (int I = 0; I < 10; ++I) W->WriteWavBuffer(Second.data(), int32_t(Second.size()));
  W->Close();
  // Close leaves the stream at the first sample byte, not at the end.
  EXPECT_EQ(M->GetPosition(), 44);
  EXPECT_EQ(W->GetDataLength(), 1764000);
  EXPECT_DOUBLE_EQ(W->GetDuration(), 10000);
  const uint8_t* P = M->GetMemory();
  uint32_t Riff, Data;
  std::memcpy(&Riff, P + 4, 4);
  std::memcpy(&Data, P + 40, 4);
  EXPECT_EQ(Data, 44100u * 10 * 4);
  // The RIFF size counts everything after its own first 8 bytes: 44 - 8 = 36, plus the data.
  EXPECT_EQ(Riff, Data + 36);
  // The format chunk is DefWaveFormat's first 16 bytes.
  EXPECT_EQ(std::memcmp(P + 20, &DefWaveFormat, 16), 0);
  EXPECT_EQ(std::memcmp(P, "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(P + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(std::memcmp(P + 36, "data", 4), 0);
  // Writes after Close are ignored; a second Close changes nothing.
  W->WriteWavBuffer(Second.data(), 100);
  W->Close();
  EXPECT_EQ(M->GetSize(), 44 + 1764000);
  // What was written reads back as a WAV file.
  M->SetPosition(0);
  TWavInfo Info;
  EXPECT_EQ(ReadWavInfo(M.Get(), Info), 1);
  EXPECT_TRUE(IsEqualAudioFormats(Info.Format, DefAudioFormat));
}

TEST(WavWriter, HeaderAtAnOffsetAndCutsWhatFollows) {
  TRef<TMemoryStream> M = StreamOf(std::string(64, 'z'));
  M->SetPosition(10);
  TRef<TWavWriter> W = MakeRef<TWavWriter>(M.Get(), false);
  W->WriteHeader(8000, 16, 1);
  const uint8_t Bytes[6] = {1, 0, 2, 0, 3, 0};
  W->WriteWavBuffer(Bytes, 6);
  W->Close();
  // Header and data end at byte 60, so the last 4 of the 64 old bytes must be gone.
  EXPECT_EQ(M->GetSize(), 10 + 44 + 6);
  uint32_t Riff;
  std::memcpy(&Riff, M->GetMemory() + 14, 4);
  EXPECT_EQ(Riff, 42u);
  const TAudioFormat F = W->GetAudioFormat();
  EXPECT_EQ(F.SampleRate, 8000);
  EXPECT_EQ(F.ChannelLayout.Count, 1);
  // Read back through the writer's source.
  int64_t LastPos = -1, LastTotal = -1;
  TRef<TWavWriterAudioSource> R = MakeRef<TWavWriterAudioSource>(W.Get(), false);
  // Positions are in bytes of sample data. The lambda writes to locals by reference; they are
  // declared before R and so outlive it.
  R->OnProgress = [&](TWavWriterAudioSource*, int64_t Pos, int64_t Total) {
    LastPos = Pos;
    LastTotal = Total;
  };
  EXPECT_EQ(BytesToSamples(ReadBytes(R.Get(), 100)), (std::vector<int16_t>{1, 2, 3}));
  EXPECT_EQ(LastPos, 6);
  EXPECT_EQ(LastTotal, 6);
}

TEST(WavWriter, ClosedWithoutHeader) {
  TRef<TMemoryStream> M = StreamOf(std::string(5, 'a'));
  M->SetPosition(5);
  TRef<TWavWriter> W = MakeRef<TWavWriter>(M.Get(), false);
  const uint8_t Bytes[8] = {};
  W->WriteWavBuffer(Bytes, 8);
  W->Close();
  // With no header written, the data starts where the stream stood, and Close returns there
  // instead of 44 bytes further on.
  EXPECT_EQ(M->GetPosition(), 5);
  EXPECT_EQ(W->GetDataLength(), 8);
  EXPECT_TRUE(IsEqualAudioFormats(W->GetAudioFormat(), DefAudioFormat));
  // The first character goes into the lowest byte, the flag turns letters to upper case, and a
  // short string leaves the high bytes 0.
  uint32_t Cc = StringToFourCC(u"data", true);
  EXPECT_EQ(Cc, uint32_t('D') | uint32_t('A') << 8 | uint32_t('T') << 16 | uint32_t('A') << 24);
  EXPECT_EQ(StringToFourCC(u"ab", false), uint32_t('a') | uint32_t('b') << 8);
}
