#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/UTF8.h"
#include "media/ffmpeg/FFLoader.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"

namespace {

template <unsigned Major>
unsigned VersionOf() {
  return Major << 16 | 100;
}
void Dummy() {}

// A library opener over a made-up set of files, each with its major version.
class TFakeOpener : public TLibraryOpener {
public:
  std::map<std::string, unsigned> Files;  // soname -> major
  std::set<std::string> MissingSymbols;
  // Called first by every Open (on the loading thread).
  std::function<void(const std::string& FileName)> BeforeOpen;

  void* Open(const std::string& FileName) override {
    if (BeforeOpen) BeforeOpen(FileName);
    auto It = Files.find(FileName);
    return It == Files.end() ? nullptr : &It->second;
  }
  void* Symbol(void* Handle, const char* Name) override {
    const std::string N = Name;
    if (MissingSymbols.count(N)) return nullptr;
    if (N.size() > 8 && N.compare(N.size() - 8, 8, "_version") == 0) {
      switch (*static_cast<unsigned*>(Handle)) {
        case 4: return reinterpret_cast<void*>(&VersionOf<4>);
        case 6: return reinterpret_cast<void*>(&VersionOf<6>);
        case 8: return reinterpret_cast<void*>(&VersionOf<8>);
        case 56: return reinterpret_cast<void*>(&VersionOf<56>);
        case 57: return reinterpret_cast<void*>(&VersionOf<57>);
        case 59: return reinterpret_cast<void*>(&VersionOf<59>);
        case 61: return reinterpret_cast<void*>(&VersionOf<61>);
        default: return nullptr;
      }
    }
    return reinterpret_cast<void*>(&Dummy);
  }
  void Close(void*) override { ++Closed; }
  int Closed = 0;

  // Debian 12's FFmpeg 5.1 set.
  void AddDebian() {
    Files = {{"libavutil.so.57", 57},  {"libswscale.so.6", 6},   {"libswresample.so.4", 4}, {"libavcodec.so.59", 59},
             {"libavformat.so.59", 59}, {"libavfilter.so.8", 8}, {"libpostproc.so.56", 56}, {"libavdevice.so.59", 59}};
  }
};

// A loader over the fake opener, binding into a table of its own, with its
// trace lines collected.
struct TLoaderProbe {
  TFakeOpener Opener;
  TFFmpegApi Api;
  TRef<TFFLoader> Loader;
  std::vector<std::string> Lines;

  TLoaderProbe() : Loader(MakeRef<TFFLoader>(&Api, Opener)) {
    Opener.AddDebian();
    Loader->TraceOut = [this](const String& L) { Lines.push_back(WideStringToUTF8(L)); };
  }
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }
};

TEST(FFLoader, OpensBySonameNewestFirstAndAcceptsTheHeadersMajor) {
  TLoaderProbe P;
  EXPECT_TRUE(P.Loader->Load(0x1F));
  EXPECT_EQ(P.Take(), (std::vector<std::string>{
                          "LoadLib libavutil.so.59 FALSE", "LoadLib libavutil.so.58 FALSE",
                          "LoadLib libavutil.so.57 TRUE", "LoadLib libswscale.so.8 FALSE",
                          "LoadLib libswscale.so.7 FALSE", "LoadLib libswscale.so.6 TRUE",
                          "LoadLib libswresample.so.5 FALSE", "LoadLib libswresample.so.4 TRUE",
                          "LoadLib libavcodec.so.61 FALSE", "LoadLib libavcodec.so.60 FALSE",
                          "LoadLib libavcodec.so.59 TRUE", "LoadLib libavformat.so.61 FALSE",
                          "LoadLib libavformat.so.60 FALSE", "LoadLib libavformat.so.59 TRUE"}));
  EXPECT_NE(P.Api.avcodec_send_packet, nullptr);
  EXPECT_EQ(P.Api.avfilter_graph_alloc, nullptr);
  EXPECT_EQ(P.Loader->Libs[avCodec].FileName, "libavcodec.so.59");
  // Open libraries are not opened again: nothing printed.
  EXPECT_TRUE(P.Loader->Load(0x1F));
  EXPECT_TRUE(P.Loader->Load(LibBit(avUtil)));
  EXPECT_TRUE(P.Take().empty());
}

TEST(FFLoader, UnknownIdsAndLibMFXLoadNothing) {
  TLoaderProbe P;
  EXPECT_TRUE(P.Loader->Load(LibBit(myUtil) | LibBit(SDL2) | LibBit(libSoundTouch)));
  EXPECT_TRUE(P.Loader->Load(LibBit(libMFX)));
  EXPECT_TRUE(P.Take().empty());
}

TEST(FFLoader, StopsAtTheFirstMissingLibrary) {
  TLoaderProbe P;
  P.Opener.Files.erase("libavcodec.so.59");
  EXPECT_FALSE(P.Loader->Load(0x1F));
  const auto Lines = P.Take();
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Lines.back(), "LoadLib libavcodec.so.59 FALSE");
  for (const auto& L : Lines) EXPECT_EQ(L.find("avformat"), std::string::npos) << L;
  EXPECT_NE(P.Loader->Libs[swResample].Handle, nullptr);
  EXPECT_EQ(P.Loader->Libs[avCodec].Handle, nullptr);
  // A retry tries only what is still closed.
  P.Opener.AddDebian();
  EXPECT_TRUE(P.Loader->Load(0x1F));
  EXPECT_EQ(P.Take().front(), "LoadLib libavcodec.so.61 FALSE");
}

TEST(FFLoader, CompanionLineComesBeforeAvfilter) {
  TLoaderProbe P;
  P.Opener.Files.erase("libpostproc.so.56");
  EXPECT_TRUE(P.Loader->Load(LibBit(avFilter)));
  EXPECT_EQ(P.Take(), (std::vector<std::string>{
                          "LoadLib libpostproc.so.58 FALSE", "LoadLib libpostproc.so.57 FALSE",
                          "LoadLib libpostproc.so.56 FALSE", "LoadLib libavfilter.so.10 FALSE",
                          "LoadLib libavfilter.so.9 FALSE", "LoadLib libavfilter.so.8 TRUE"}));
}

TEST(FFLoader, RefusesAnotherMajorAndMissingExports) {
  TLoaderProbe P;
  P.Opener.Files["libavcodec.so.61"] = 61;
  P.Opener.MissingSymbols = {"avcodec_open2"};
  EXPECT_FALSE(P.Loader->Load(LibBit(avCodec)));
  const auto Lines = P.Take();
  EXPECT_EQ(Lines, (std::vector<std::string>{
                       "ffmpeg: libavcodec.so.61 is major version 61, this program is built for 59",
                       "LoadLib libavcodec.so.61 FALSE", "LoadLib libavcodec.so.60 FALSE",
                       "ffmpeg: libavcodec.so.59 lacks avcodec_open2", "LoadLib libavcodec.so.59 FALSE"}));
  EXPECT_EQ(P.Opener.Closed, 2);
  // Nothing of a refused file stays in the table.
  EXPECT_EQ(P.Api.avcodec_send_packet, nullptr);
}

// FFmpegInit over a fake loader; the process's loader and state come back
// afterwards.
class FFmpegInitMask : public testing::Test {
protected:
  void SetUp() override {
    FSaved = SetFFLoader(Probe.Loader.Get());
    FSavedPath = FFMpegDllsPath;
    ResetFFmpegInit();
    UseHardwareDecoder = false;
  }
  void TearDown() override {
    SetFFLoader(FSaved);
    FFMpegDllsPath = FSavedPath;
    ResetFFmpegInit();
    UseHardwareDecoder = true;
  }
  TLoaderProbe Probe;

private:
  TFFLoader* FSaved = nullptr;
  String FSavedPath;
};

TEST_F(FFmpegInitMask, LaterCallsWithNothingNewCostNothing) {
  EXPECT_TRUE(FFmpegInit(FFLibrariesWithFilters));
  EXPECT_FALSE(Probe.Take().empty());
  EXPECT_TRUE(FFmpegInit(0));
  EXPECT_TRUE(FFmpegInit(0x3F));
  EXPECT_TRUE(Probe.Take().empty());
  // A larger set loads only what is new.
  EXPECT_TRUE(FFmpegInit(LibBit(avDevice)));
  EXPECT_EQ(Probe.Take().back(), "LoadLib libavdevice.so.59 TRUE");
}

TEST_F(FFmpegInitMask, AFailedSetIsNotRetriedButASmallerOneIs) {
  Probe.Opener.Files.erase("libavcodec.so.59");
  EXPECT_FALSE(FFmpegInit(0x3F));
  EXPECT_FALSE(Probe.Take().empty());
  EXPECT_FALSE(FFmpegInit(0x3F));
  EXPECT_TRUE(Probe.Take().empty());
  Probe.Opener.AddDebian();
  // The decoder set leaves avfilter out: tried again, from avcodec on.
  EXPECT_TRUE(FFmpegInit(0));
  const auto Lines = Probe.Take();
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Lines.front(), "LoadLib libavcodec.so.61 FALSE");
  EXPECT_EQ(Lines.back(), "LoadLib libavformat.so.59 TRUE");
  EXPECT_EQ(Probe.Loader->Libs[avFilter].Handle, nullptr);
}

// Start-up's load on a thread of its own: a user asking for FFmpeg
// meanwhile, even for fewer libraries, waits until the whole set is bound,
// and every file is opened once.
TEST_F(FFmpegInitMask, AUserWaitsForTheLoadBegunInTheBackground) {
  std::promise<void> Gate;
  std::shared_future<void> Opened = Gate.get_future().share();
  // The background load stops before avfilter (at its companion), the
  // decoder set already bound.
  Probe.Opener.BeforeOpen = [Opened](const std::string& File) {
    if (File.rfind("libpostproc", 0) == 0) Opened.wait();
  };
  FFmpegInitInBackground(FFLibrariesWithFilters);
  std::future<bool> User = std::async(std::launch::async, [] { return FFmpegInit(0); });
  EXPECT_EQ(User.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  Gate.set_value();
  EXPECT_TRUE(User.get());
  EXPECT_NE(Probe.Loader->Libs[avFilter].Handle, nullptr);
  const std::vector<std::string> Lines = Probe.Take();
  for (const char* File : {"libavutil.so.57", "libavcodec.so.59", "libavformat.so.59", "libavfilter.so.8"})
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "LoadLib " + std::string(File) + " TRUE"), 1) << File;
  // Later calls find it loaded.
  EXPECT_TRUE(FFmpegInit(FFLibrariesWithFilters));
  EXPECT_TRUE(Probe.Take().empty());
}

// The program's start-up loads the decoder's libraries; avfilter comes with
// the first filter graph, bound beside the entries already in use.
TEST_F(FFmpegInitMask, TheProgramsStartLeavesAvfilterToTheFirstFilterGraph) {
  EXPECT_TRUE(StartFFmpegInBackground(FFLibrariesWithFilters));
  EXPECT_TRUE(FFmpegInit(0));
  EXPECT_EQ(Probe.Loader->Libs[avFilter].Handle, nullptr);
  const auto Decoders = Probe.Take();
  ASSERT_FALSE(Decoders.empty());
  EXPECT_EQ(Decoders.back(), "LoadLib libavformat.so.59 TRUE");
  const auto SendPacket = Probe.Api.avcodec_send_packet;
  EXPECT_TRUE(FFmpegInit(FFLibrariesWithFilters));
  EXPECT_EQ(Probe.Take(), (std::vector<std::string>{"LoadLib libpostproc.so.58 FALSE", "LoadLib libpostproc.so.57 FALSE",
                                                     "LoadLib libpostproc.so.56 TRUE", "LoadLib libavfilter.so.10 FALSE",
                                                     "LoadLib libavfilter.so.9 FALSE", "LoadLib libavfilter.so.8 TRUE"}));
  EXPECT_NE(Probe.Api.avfilter_graph_alloc, nullptr);
  EXPECT_EQ(Probe.Api.avcodec_send_packet, SendPacket);
}

TEST_F(FFmpegInitMask, NoLibrarySetNameTurnsFFmpegOff) {
  FFMpegDllsPath.clear();
  EXPECT_FALSE(FFmpegInit(0));
  EXPECT_TRUE(Probe.Take().empty());
}

TEST(FFmpegLoad, TheSystemLibrariesLoadAndBind) {
  ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
  EXPECT_EQ(FF.avcodec_version() >> 16, unsigned(LIBAVCODEC_VERSION_MAJOR));
  EXPECT_NE(FF.avfilter_graph_alloc, nullptr);
  EXPECT_EQ(GetFFLoader()->Libs[avFormat].FileName, "libavformat.so.59");
  // Linux has no VideoToolbox device: decoders stay in software.
  EXPECT_FALSE(HWDecoderOK());
  EXPECT_EQ(HWVideoDecoderID, u"videotoolbox");
  // No surface format of the device is offered: none is taken.
  const int Offered[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_NONE};
  EXPECT_EQ(GetHWFormat(nullptr, Offered), AV_PIX_FMT_NONE);
}

}  // namespace
