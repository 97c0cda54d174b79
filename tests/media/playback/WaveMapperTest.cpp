/*
 * Checks the waveform container that TWaveMapper writes and reads, and the disk cache TWaveCache
 * keeps of such containers. The scan tests turn generated WAV files into containers and compare
 * header fields, sample bytes and peaks with numbers worked out by hand. The read tests open a
 * container and compare its columns with a reference computed from the raw bytes, then damage one
 * and expect it to be refused. The cache tests share a fixture with a fake application and a
 * temporary folder, and go from a locator through extraction to a container that can be opened.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "../../base/FakeApplication.h"
#include "PlaybackTestSupport.h"
#include "base/Hash.h"
#include "base/UTF8.h"
#include "media/playback/WaveCache.h"
#include "media/playback/WaveMapper.h"
#include "TempFolder.h"

using namespace playback_test;

namespace {

// Replaces whatever the path held, and the stream closes on return, so a caller can open the
// finished file at once.
void WriteBytesTo(const std::string& Path, const std::vector<uint8_t>& B) {
  std::ofstream F(Path, std::ios::binary);
  F.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

// A file that cannot be opened gives an empty vector, so sizes need checking before HeaderInt or
// an index is used on the result.
std::vector<uint8_t> ReadBytesOf(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

// Reads four bytes in the machine's own order; the caller must know that Offset + 4 lies within C.
int32_t HeaderInt(const std::vector<uint8_t>& C, int Offset) {
  int32_t V;
  std::memcpy(&V, C.data() + Offset, 4);
  return V;
}

// A WAV file of the given stereo samples in Dir.
std::string WavFileOf(const TTempFolder& Dir, const char* Name, const std::vector<int16_t>& Samples) {
  TWavSpec S;
  S.Data = SamplesToBytes(Samples);
  const std::string Path = Dir.SysPath() + "/" + Name;
  WriteBytesTo(Path, MakeWav(S));
  return Path;
}

// Each call writes the same out.WMC, so a second scan in one folder replaces the first. The scan
// is expected to report success even for media it cannot decode.
std::vector<uint8_t> ScanToBytes(const TTempFolder& Dir, const std::string& Media) {
  const std::string Out = Dir.SysPath() + "/out.WMC";
  EXPECT_TRUE(TWaveMapper::ScanFile(SysPathToString(Media), SysPathToString(Out), TProgressCallback()));
  return ReadBytesOf(Out);
}

}  // namespace

TEST(WaveMapperScan, TenSecondsGiveTheSpecifiedSizes) {
  TTempFolder Dir;
  const std::vector<uint8_t> C = ScanToBytes(Dir, WavFileOf(Dir, "ten.wav", RampSamples(441000)));
  ASSERT_GE(C.size(), 48u);
  EXPECT_EQ(std::string(C.begin(), C.begin() + 19), "WaveMapperContainer");
  EXPECT_EQ(HeaderInt(C, 32), 1);
  // 441000 stereo frames at one byte per channel make 882000 bytes.
  EXPECT_EQ(HeaderInt(C, 36), 882000);
  // A peak group covers 512 frames, or 1024 wave bytes, and takes 4 bytes: 882000 / 1024 = 861.3,
  // so 862 groups and 3448 bytes.
  EXPECT_EQ(HeaderInt(C, 40), 3448);
  EXPECT_EQ(C.size(), 48u + 882000 + 3448);
}

TEST(WaveMapperScan, SamplesBecomeSignedBytesTruncatedTowardsZero) {
  TTempFolder Dir;
  // Pairs around the rounding edges: -255 / 256 truncates to 0, where an arithmetic shift would
  // give -1, and -256 is the first value to reach -1.
  const std::vector<int16_t> S = {-255, -256, 32767, -32768, 255, 256};
  const std::vector<uint8_t> C = ScanToBytes(Dir, WavFileOf(Dir, "s.wav", S));
  // A block is 4410 frames, 8820 bytes; three frames still fill a whole one.
  ASSERT_EQ(HeaderInt(C, 36), 8820);  // one block, padded
  const int8_t* W = reinterpret_cast<const int8_t*>(C.data() + 48);
  EXPECT_EQ(W[0], 0);
  EXPECT_EQ(W[1], -1);
  EXPECT_EQ(W[2], 127);
  EXPECT_EQ(W[3], -128);
  EXPECT_EQ(W[4], 0);
  EXPECT_EQ(W[5], 1);
  EXPECT_EQ(W[6], 0);
  // 9 peak groups: the first holds the samples, the other eight are zero.
  ASSERT_EQ(HeaderInt(C, 40), 36);
  const int8_t* P = reinterpret_cast<const int8_t*>(C.data() + 48 + 8820);
  EXPECT_EQ(P[0], 0);    // minimum left of {0, 127, 0, 0...}
  EXPECT_EQ(P[1], 127);  // maximum left
  // The right channel holds -1, -128, 1 and then zeros, so its minimum is -128 and its maximum 1.
  EXPECT_EQ(P[2], -128);
  EXPECT_EQ(P[3], 1);
  for (int I = 4; I < 36; ++I) EXPECT_EQ(P[I], 0) << I;
}

TEST(WaveMapperScan, UnreadableMediaGivesAnEmptyCompleteContainer) {
  TTempFolder Dir;
  const std::string Bad = Dir.SysPath() + "/bad.wav";
  WriteBytesTo(Bad, {1, 2, 3});
  const std::vector<uint8_t> C = ScanToBytes(Dir, Bad);
  EXPECT_EQ(HeaderInt(C, 32), 1);
  EXPECT_EQ(HeaderInt(C, 36), 0);
  // Even with no wave bytes the peak table keeps one 4-byte group.
  EXPECT_EQ(HeaderInt(C, 40), 4);
}

TEST(WaveMapperRead, ColumnsAtEveryZoomMatchTheSamples) {
  TTempFolder Dir;
  std::vector<int16_t> S(2 * 44100);
  // Multiplying by 7919 modulo 65536 scatters the values over the whole 16-bit range, so a column
  // read from the wrong place or channel is unlikely to match.
  for (size_t I = 0; I < S.size(); ++I) S[I] = int16_t(((I * 7919) % 65536) - 32768);
  const std::string Media = WavFileOf(Dir, "m.wav", S);
  const std::string Out = Dir.SysPath() + "/m.WMC";
  ASSERT_TRUE(TWaveMapper::ScanFile(SysPathToString(Media), SysPathToString(Out), TProgressCallback()));
  const std::vector<uint8_t> C = ReadBytesOf(Out);
  const int8_t* W = reinterpret_cast<const int8_t*>(C.data() + 48);
  const int32_t WaveSize = HeaderInt(C, 36);
  TWaveMapper M;
  int32_t Size = 0;
  ASSERT_TRUE(M.OpenFile(SysPathToString(Out), Size));
  EXPECT_EQ(Size, WaveSize);
  // Below 9 a column is shorter than a peak group; at 9 it spans exactly one group of 512 frames,
  // and at 10 it spans two.
  for (int32_t Zoom : {0, 3, 8, 9, 10}) {
    int8_t *Mn, *Mx;
    const int32_t Count = 20;
    M.GetData(Mn, Mx, 4096, Count, Zoom);
    ASSERT_TRUE(Mn && Mx) << Zoom;
    const int64_t Frames = int64_t(1) << Zoom;
    // Takes the start from the mapper instead of assuming 4096, because GetData may round the
    // position it is given.
    const int64_t Base = M.GetSamples(0);
    for (int32_t Col = 0; Col < Count; ++Col) {
      // Independent reference: the raw bytes, with zero as a starting value
      // for the peak zooms (groups start from 0).
      int LMin = 127, LMax = -128, RMin = 127, RMax = -128;
      if (Zoom >= 9) LMin = LMax = RMin = RMax = 0;
      for (int64_t F = 0; F < Frames; ++F) {
        // A frame is two bytes, left then right. At zoom 3 a column has 8 frames, so column 2
        // starts 32 bytes after Base. Bytes past the wave count as silence.
        const int64_t At = Base + Col * 2 * Frames + 2 * F;
        const int L = At < WaveSize ? W[At] : 0, R = At + 1 < WaveSize ? W[At + 1] : 0;
        LMin = std::min(LMin, L), LMax = std::max(LMax, L), RMin = std::min(RMin, R), RMax = std::max(RMax, R);
      }
      ASSERT_EQ(Mn[2 * Col], LMin) << Zoom << " " << Col;
      ASSERT_EQ(Mx[2 * Col], LMax) << Zoom << " " << Col;
      ASSERT_EQ(Mn[2 * Col + 1], RMin) << Zoom << " " << Col;
      ASSERT_EQ(Mx[2 * Col + 1], RMax) << Zoom << " " << Col;
    }
  }
  int8_t *Mn, *Mx;
  // Zooms just outside the accepted range must clear both pointers, which still hold the last
  // valid call's arrays or nothing set here.
  for (int32_t Bad : {-1, 19}) {
    M.GetData(Mn, Mx, 0, 4, Bad);
    EXPECT_EQ(Mn, nullptr);
    EXPECT_EQ(Mx, nullptr);
  }
  // An odd offset would start on a right sample, so 5 goes down to 4, the start of a frame.
  M.GetData(Mn, Mx, 5, 4, 0);
  EXPECT_EQ(M.GetSamples(0), 4);
  M.GetData(Mn, Mx, 88200, 4, 0);
  // 88200 bytes are 44100 frames, one second.
  EXPECT_EQ(M.GetTime(0), 1000);
}

TEST(WaveMapperRead, DamagedContainersDoNotOpen) {
  TTempFolder Dir;
  const std::string Media = WavFileOf(Dir, "d.wav", RampSamples(5000));
  const std::vector<uint8_t> Good = ScanToBytes(Dir, Media);
  const struct {
    const char* Name;
    size_t At;  // byte changed, or the length kept when Cut
    uint8_t Value;
    // When set, the file is shortened to At bytes and Value is unused.
    bool Cut;
  } Cases[] = {{"signature then a non-zero byte", 19, 'X', false},
               {"wrong signature", 0, 'w', false},
               {"not complete", 32, 0, false},
               {"peak size disagrees", 40, 5, false},
               {"cut short", 48 + 100, 0, true},
               {"header only", 30, 0, true}};
  for (const auto& K : Cases) {
    std::vector<uint8_t> B = Good;
    if (K.Cut)
      B.resize(K.At);
    else
      B[K.At] = K.Value;
    const std::string P = Dir.SysPath() + "/bad.WMC";
    WriteBytesTo(P, B);
    TWaveMapper M;
    // Starts at -1 so that the check for 0 proves a failed open writes Size.
    int32_t Size = -1;
    EXPECT_FALSE(M.OpenFile(SysPathToString(P), Size)) << K.Name;
    EXPECT_EQ(Size, 0) << K.Name;
  }
}

TEST(WaveCacheName, PartsOfTheSpecifiedExample) {
  TDateTime D;
  // Each field has a different value, so a swapped pair would show in the name: day, month, year,
  // then the time with three digits of milliseconds.
  D.Year = 2024, D.Month = 3, D.Day = 5, D.Hour = 7, D.Minute = 8, D.Second = 9, D.Milliseconds = 10;
  const String Name = TWaveCache::CacheFileName(u"/root/", "/a.mp3", 4096, D);
  const String Hash = IntToHex(HashPJWAnsi("/a.mp3") % 9973, 4);
  // 1000 is the size 4096 in hex. 713F is the path's byte pairs combined by exclusive or: 2F61 ^
  // 2E6D ^ 7033.
  EXPECT_EQ(Name, u"/root/" + Hash + u"1000/713F05032024070809010.WMC");
  EXPECT_EQ(Hash.size(), 4u);
  // An odd last byte pairs with a zero low byte: "abc" -> 6162 ^ 6300.
  const String Odd = TWaveCache::CacheFileName(u"/", "abc", 1, D);
  EXPECT_EQ(Odd.substr(Odd.rfind(u'/') + 1, 4), u"0262");
}

class WaveCacheTest : public ::testing::Test {
protected:
  TFakeApp* App = new TFakeApp;
  TTempFolder Dir;
  TWaveCache* Cache = nullptr;
  std::vector<TWaveLocator*> Ready;

  // The cache is stopped and waited for before it is freed, and the application goes last. Dir is
  // a member, so the folder outlasts both.
  void TearDown() override {
    if (Cache) {
      Cache->Abort();
      Cache->WaitCloseActivity();
      Cache->Free();
    }
    App->Deliver();
    App->Free();
  }
  void OnReady(TWaveCache*, TWaveLocator* L) { Ready.push_back(L); }
  void Start() {
    Cache = new TWaveCache(Dir / u"cache");
    Cache->OnReady = MakeMethod<&WaveCacheTest::OnReady>(this);
  }
};

TEST_F(WaveCacheTest, BuildsOnceAndReusesTheContainer) {
  Start();
  const String Media = SysPathToString(WavFileOf(Dir, "song.wav", RampSamples(30000)));
  TWaveLocator* L = Cache->GetWaveLocator(Media);
  EXPECT_FALSE(L->GetReady());
  Cache->AsyncExtract(L);
  // Extraction finishes in the background, so the loop keeps delivering the application's calls
  // until OnReady has filled Ready, or gives up after 3000 rounds.
  for (int I = 0; I < 3000 && Ready.empty(); ++I) {
    App->Deliver();
    Sleep(5);
  }
  ASSERT_EQ(Ready.size(), 1u);
  EXPECT_EQ(Ready[0], L);
  EXPECT_TRUE(L->GetReady());
  // 30000 frames / 44.1 = 680.3 ms: the duration is the media's own, not that of the padded wave.
  EXPECT_EQ(L->GetDuration(), 680);
  // The same unchanged file finds its container at once.
  EXPECT_EQ(Cache->GetWaveLocator(Media), L);
  TWaveMapper M;
  int32_t Size = 0;
  EXPECT_TRUE(M.OpenFile(L->GetCacheFile(), Size));
  // 30000 / 4410 = 6.8, so seven blocks.
  EXPECT_EQ(Size, 8820 * 7);
}

TEST_F(WaveCacheTest, TruncatedContainerIsRebuiltNotRead) {
  Start();
  const std::string MediaPath = WavFileOf(Dir, "t.wav", RampSamples(10000));
  const String Media = SysPathToString(MediaPath);
  TWaveLocator* First = Cache->GetWaveLocator(Media);
  ASSERT_TRUE(First->Extract());
  const String CacheFile = First->GetCacheFile();
  std::vector<uint8_t> Bytes = ReadBytesOf(StringToSysPath(CacheFile));
  First->FileUnlock();
  // Another cache (another process) finds a container cut short there.
  Bytes.resize(Bytes.size() - 50);
  WriteBytesTo(StringToSysPath(CacheFile), Bytes);
  auto Other = TRef<TWaveCache>::Adopt(new TWaveCache(Dir / u"cache"));
  TWaveLocator* L = Other->GetWaveLocator(Media);
  EXPECT_FALSE(L->GetReady());
  EXPECT_TRUE(L->Extract());
  TWaveMapper M;
  int32_t Size = 0;
  EXPECT_TRUE(M.OpenFile(L->GetCacheFile(), Size));
  // TearDown stops only the fixture's Cache, so this one has to be stopped here.
  Other->Abort();
  Other->WaitCloseActivity();
}

TEST_F(WaveCacheTest, ExpiryRemovesOnlyOldContainersAndFollowsNoLink) {
  const std::string Root = Dir.SysPath() + "/cache";
  const std::string Sub = Root + "/00AA10";
  std::filesystem::create_directories(Sub);
  const std::string Outside = Dir.SysPath() + "/keep.WMC";
  WriteBytesTo(Outside, {1});
  WriteBytesTo(Sub + "/old.WMC", {1});
  WriteBytesTo(Sub + "/new.WMC", {1});
  WriteBytesTo(Sub + "/old.txt", {1});
  ASSERT_EQ(symlink(Outside.c_str(), (Sub + "/link.WMC").c_str()), 0);
  const time_t Old = time(nullptr) - 40 * 86400;
  struct utimbuf T {Old, Old};
  for (const char* N : {"/old.WMC", "/old.txt"}) ASSERT_EQ(utime((Sub + N).c_str(), &T), 0);
  // The link's target is made old too, so a sweep that judged the link by its target would take it
  // for expired.
  ASSERT_EQ(utime(Outside.c_str(), &T), 0);
  std::filesystem::create_directories(Root + "/EMPTY");
  // The files and their times must be in place first, since creating the cache is what sets off
  // the sweep.
  Start();
  // symlink_status looks at the link itself; a plain exists would follow it and call a link with a
  // missing target gone.
  auto Gone = [&](const std::string& P) { return !std::filesystem::exists(std::filesystem::symlink_status(P)); };
  for (int I = 0; I < 2000 && !(Gone(Sub + "/old.WMC") && Gone(Root + "/EMPTY")); ++I) Sleep(5);
  EXPECT_TRUE(Gone(Sub + "/old.WMC"));
  EXPECT_TRUE(Gone(Root + "/EMPTY"));
  EXPECT_FALSE(Gone(Sub + "/new.WMC"));
  EXPECT_FALSE(Gone(Sub + "/old.txt"));
  EXPECT_FALSE(Gone(Sub + "/link.WMC"));
  EXPECT_FALSE(Gone(Outside));
}
