/*
 * Checks how TFFAVStream opens media from a TStream instead of a path, using one tagged MPEG-4
 * clip made once for the suite. The tests cover metadata and state across open, close and reopen,
 * the error text for input that is not media, playlists that point at other files, a stream that
 * throws while being read, and calls made before any open.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestClips.h"
#include "files/MemoryStream.h"
#include "media/ffmpeg/FFAVStream.h"
#include "media/ffmpeg/FFmpegImports.h"

namespace {

class StreamInput : public testing::Test {
protected:
  // FFmpegInit comes first because the tests call into the bound libraries. If it fails, Clips
  // stays null and the delete in TearDownTestSuite does nothing.
  static void SetUpTestSuite() {
    ASSERT_TRUE(FFmpegInit(0));
    Clips = new TTestClips();
    Clip = Clips->Make("tagged.mkv", TestSource("32x24", "10", "1") +
                                         " -metadata title=Sunrise -metadata year=2024 -metadata track=3/12"
                                         " -metadata genre=Ambient -c:v mpeg4");
  }
  static void TearDownTestSuite() { delete Clips; }
  static inline TTestClips* Clips = nullptr;
  static inline std::string Clip;
};

TEST_F(StreamInput, ContainerFactsAndMetadata) {
  TRef<TStream> S = OpenRead(Clip);
  TRef<TFFAVStream> A = MakeRef<TFFAVStream>();
  ASSERT_TRUE(A->Open(S.Get(), u"tagged.mkv")) << WideStringToUTF8(A->ErrorText);
  const TFileStreamInfo I = A->GetFileStreamInfo();
  EXPECT_EQ(I.Title, u"Sunrise");
  EXPECT_EQ(I.Genre, u"Ambient");
  EXPECT_EQ(I.Year, 2024);
  EXPECT_EQ(I.Track, 0);  // "3/12" is not a number
  EXPECT_TRUE(I.Author.empty());
  // Duration is in microseconds: the one-second clip gives about 1000000, with 0.1 s of slack.
  EXPECT_NEAR(double(I.Duration), 1e6, 1e5);
  EXPECT_TRUE(A->IsOurStream(0, AVMEDIA_TYPE_VIDEO));
  EXPECT_FALSE(A->IsOurStream(0, AVMEDIA_TYPE_AUDIO));
  // Index 5 lies past the clip's streams and must give false, not an out-of-range read.
  EXPECT_FALSE(A->IsOurStream(5, AVMEDIA_TYPE_VIDEO));
  A->CloseFile();
  EXPECT_FALSE(A->CheckHandle());
  EXPECT_EQ(A->GetFileStreamInfo().StartTime, AV_NOPTS_VALUE);
  EXPECT_EQ(A->GetFileStreamInfo().Duration, -1);
  // Reopening after a close works on the same object.
  S->SetPosition(0);
  EXPECT_TRUE(A->Open(S.Get(), u"tagged.mkv"));
}

TEST_F(StreamInput, NonMediaInputFailsWithTheNameFirst) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  const std::string Text(3000, 'x');
  S->WriteBuffer(Text.data(), int32_t(Text.size()));
  S->SetPosition(0);
  TRef<TFFAVStream> A = MakeRef<TFFAVStream>();
  EXPECT_FALSE(A->Open(S.Get(), u"notes.bin"));
  // rfind with position 0 matches only at the start, so this tests for a prefix.
  EXPECT_EQ(A->ErrorText.rfind(u"notes.bin: ", 0), 0u) << WideStringToUTF8(A->ErrorText);
  EXPECT_FALSE(A->CheckHandle());
  TRef<TMemoryStream> Empty = MakeRef<TMemoryStream>();
  EXPECT_FALSE(A->Open(Empty.Get(), u""));
  EXPECT_EQ(A->ErrorText.find(u": "), String::npos) << WideStringToUTF8(A->ErrorText);
}

// Playlists and concat lists name other files; they are never opened.
TEST_F(StreamInput, NestedInputsAreRefused) {
  // The concat list names the clip by its path and by its bare name. Without a slash, npos + 1
  // wraps to 0 and keeps the whole string.
  const std::string Name = Clip.substr(Clip.rfind('/') + 1);
  struct {
    const char* FileName;
    std::string Text;
  } const Cases[] = {
      {"list.ffconcat", "ffconcat version 1.0\nfile '" + Clip + "'\nfile '" + Name + "'\n"},
      {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + Clip + "\n#EXT-X-ENDLIST\n"},
  };
  for (const auto& C : Cases) {
    TRef<TStream> S = OpenRead(Clips->Write(C.FileName, C.Text));
    TRef<TFFAVStream> A = MakeRef<TFFAVStream>();
    const bool Opened = A->Open(S.Get(), UTF8ToWideString(C.FileName));
    // Whatever the demuxer makes of the list, no stream of the clip shows.
    if (Opened) {
      // The clip is encoded as MPEG-4, so a stream with that codec would show that the list's
      // target had been opened.
      for (unsigned I = 0; I < A->FormatCtx()->nb_streams; ++I)
        EXPECT_NE(A->FormatCtx()->streams[I]->codecpar->codec_id, AV_CODEC_ID_MPEG4) << C.FileName;
    }
  }
}

// A stream whose reads fail part-way: the failure stays inside the input.
class TFailingStream : public TMemoryStream {
public:
  using TStream::Read;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    // The position is checked before reading, so a 4096-byte read from 0 succeeds in full and the
    // next one, at 4096, throws.
    if (GetPosition() > 200) throw EStreamReadError(u"read failed");
    return TMemoryStream::Read(Buffer, Offset, Count);
  }
};

TEST_F(StreamInput, ThrowingStreamFailsTheOpenQuietly) {
  TRef<TFailingStream> S = MakeRef<TFailingStream>();
  const std::string Bytes = TTestClips::Read(Clip);
  S->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  S->SetPosition(0);
  TRef<TFFAVStream> A = MakeRef<TFFAVStream>();
  (void)A->Open(S.Get(), u"tagged.mkv");
  // Either result of Open is accepted. What counts is that no exception escapes it and that
  // closing afterwards works.
  A->CloseFile();
  SUCCEED();
}

TEST_F(StreamInput, SeekWithoutFileFails) {
  TRef<TFFAVStream> A = MakeRef<TFFAVStream>();
  EXPECT_FALSE(A->Seek(nullptr, 0, 0, 0));
  EXPECT_FALSE(A->IsOurStream(0, AVMEDIA_TYPE_VIDEO));
}

}  // namespace
