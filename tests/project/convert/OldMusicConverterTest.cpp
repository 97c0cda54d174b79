// Old flat music keys become music objects of [Main] and the slides.
#include "project/convert/OldMusicConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <vector>

#include "ConvertTestUtil.h"
#include "TempFolder.h"
#include "ini/IniFile.h"
#include "media/audio/WavWriter.h"
#include "project/format/IniQueries.h"

namespace {

TRef<TIniFile> Tree(const std::string& Text) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  TRef<TMemoryStream> S = TextStream(Text);
  EXPECT_TRUE(Ini->LoadFromStream(S.Get()));
  return Ini;
}

std::string TreeText(TIniFile* Ini) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  EXPECT_TRUE(Ini->SaveToStream(S.Get(), false));
  std::string Out;
  for (char C : StreamText(S.Get()))
    if (C != '\r') Out += C;
  return Out;
}

// A 16-bit mono WAV of the given length at 8000 Hz.
void WriteWav(const std::string& Path, int32_t Milliseconds) {
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  TRef<TWavWriter> W = MakeRef<TWavWriter>(M.Get(), false);
  W->WriteHeader(8000, 16, 1);
  std::vector<uint8_t> Samples(size_t(Milliseconds) * 8 * 2, 0);
  W->WriteWavBuffer(Samples.data(), int32_t(Samples.size()));
  W->Close();
  std::ofstream(Path, std::ios::binary).write(StreamText(M.Get()).data(), std::streamsize(M->GetSize()));
}

TEST(OldMusic, MainListSkipsUnusableNamesAndKeepsTheOldKeys) {
  TRef<TIniFile> Ini = Tree(
      "[Main]\nopt_rndmusic=1\nopt_repeatmusic=1\nopt_music_count=3\n"
      "opt_music1=/m/a.mp3\nopt_lengthlist1=5000\nopt_music2=@\nopt_music3=/m/c.ogg\nopt_lengthlist3=7000\n");
  ConvertOldMusicToCompositeMusic(Ini.Get(), u"/p/x.kivx", u"/p/");
  EXPECT_EQ(TreeText(Ini.Get()),
            "[Main]\nopt_rndmusic=1\nopt_repeatmusic=1\nopt_music_count=3\n"
            "opt_music1=/m/a.mp3\nopt_lengthlist1=5000\nopt_music2=@\nopt_music3=/m/c.ogg\nopt_lengthlist3=7000\n"
            "object Music:Music\n"
            "  object Track1:TMusicTrack\n    IsRandom=1\n"
            "    object Item1:TMusicItem\n      FileName=/m/a.mp3\n      StartTime=0\n      Duration=5000\n    end\n"
            "    object Item3:TMusicItem\n      FileName=/m/c.ogg\n      StartTime=0\n      Duration=7000\n    end\n"
            "  end\n"
            "  object MusicOptions:TMusicOptions\n    IsRepeat=1\n  end\n"
            "end\n");
  // A second pass finds the music objects and changes nothing.
  const std::string Once = TreeText(Ini.Get());
  ConvertOldMusicToCompositeMusic(Ini.Get(), u"/p/x.kivx", u"/p/");
  EXPECT_EQ(TreeText(Ini.Get()), Once);
}

TEST(OldMusic, SlidesGetSubMusicAndSoundsMeasuredFromTheirFiles) {
  TTempFolder T;
  WriteWav(T.SysPath() + "/voice.wav", 3250);
  // The stored paths are foreign; the files lie next to the project.
  TRef<TIniFile> Ini = Tree(
      "[Main]\n[Times]\nopt_slidescount=4\n"
      "[Slide1]\nSound=C:\\Old\\voice.wav\n"
      "[Slide2]\nSound=tune.MID\n"
      "[Slide3]\nMusicCount=2\nSubMusic1=x.kar\nSubMusic2=D:\\y.mp3\nSubMusicLength2=900\nSound=error\n"
      "[Slide4]\nSound=voice.wav\nSoundLength4=1234\n");
  ConvertOldMusicToCompositeMusic(Ini.Get(), T / u"show.kivx", u"C:/Old/");
  const String Voice = T / u"voice.wav";
  TIniObject* M1 = Ini->FindSection(u"Slide1")->FindObjectEx(u"Music", u"Music");
  ASSERT_NE(M1, nullptr);
  EXPECT_EQ(FindIniObject(M1, u"SoundComment")->GetString(u"FileName", u""), Voice);
  EXPECT_EQ(FindIniObject(M1, u"SoundComment")->GetString(u"Duration", u""), u"3250");
  EXPECT_EQ(FindIniObject(M1, u"Track1"), nullptr);
  EXPECT_EQ(FindIniObject(M1, u"MusicOptions")->GetString(u"IsRepeat", u""), u"0");
  // Only a MIDI sound, no sub-music: no music object.
  EXPECT_EQ(Ini->FindSection(u"Slide2")->FindObject(u"Music"), nullptr);
  TIniObject* M3 = Ini->FindSection(u"Slide3")->FindObjectEx(u"Music", u"Music");
  ASSERT_NE(M3, nullptr);
  EXPECT_EQ(FindIniObject(M3, u"Track1:Item1"), nullptr);
  EXPECT_EQ(FindIniObject(M3, u"Track1")->GetString(u"IsRandom", u""), u"0");
  EXPECT_EQ(FindIniObject(M3, u"Track1:Item2")->GetString(u"FileName", u""), u"/D/y.mp3");
  EXPECT_EQ(FindIniObject(M3, u"Track1:Item2")->GetString(u"Duration", u""), u"900");
  EXPECT_EQ(FindIniObject(M3, u"SoundComment"), nullptr);
  // The stored length is numbered with the slide.
  TIniObject* M4 = Ini->FindSection(u"Slide4")->FindObjectEx(u"Music", u"Music");
  EXPECT_EQ(FindIniObject(M4, u"SoundComment")->GetString(u"Duration", u""), u"1234");
}

// A FIFO named as music is never opened: the conversion ends (under a
// generous ceiling) and measures it 0.
TEST(OldMusic, AFifoIsNotOpened) {
  TTempFolder T;
  const std::string Fifo = T.SysPath() + "/pipe.wav";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  TRef<TIniFile> Ini = Tree("[Main]\nopt_music_count=1\nopt_music1=" + Fifo + "\n");
  auto Done = std::async(std::launch::async, [&] {
    ConvertOldMusicToCompositeMusic(Ini.Get(), T / u"x.kivx", T.Path());
  });
  if (Done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // Release a reader stuck on the pipe so the test can end.
    const int Fd = open(Fifo.c_str(), O_RDWR | O_NONBLOCK);
    Done.wait();
    if (Fd >= 0) close(Fd);
    FAIL() << "the conversion opened the FIFO";
  }
  TIniObject* Item = FindIniObject(Ini->FindSection(u"Main"), u"Music:Track1:Item1");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->GetString(u"Duration", u""), u"0");
}

// Counts name no more entries than the file holds keys or sections for.
TEST(OldMusic, CountsAreBoundedByWhatTheFileHolds) {
  TRef<TIniFile> Ini = Tree(
      "[Main]\nopt_music_count=2147483647\nopt_music1=/a.mp3\nopt_lengthlist1=10\n"
      "[Times]\nopt_slidescount=2147483647\n"
      "[Slide1]\nMusicCount=2147483647\nSubMusic1=/b.mp3\nSubMusicLength1=20\n");
  ConvertOldMusicToCompositeMusic(Ini.Get(), u"/p/x.kivx", u"/p/");
  EXPECT_EQ(FindIniObject(Ini->FindSection(u"Main"), u"Music:Track1:Item1")->GetString(u"Duration", u""), u"10");
  EXPECT_EQ(FindIniObject(Ini->FindSection(u"Slide1"), u"Music:Track1:Item1")->GetString(u"Duration", u""), u"20");
  EXPECT_EQ(NumberedKeyEnd(Ini->FindSection(u"Main"), u"opt_music"), 2);
  EXPECT_EQ(NumberedSectionEnd(Ini.Get(), u"Slide"), 2);
}

// The ladder's rung below 16 runs it on format 15 projects.
TEST(OldMusic, Format15ProjectsGetTheirMusicThroughTheLadder) {
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=15\nopt_music_count=1\nopt_music1=/m/a.mp3\nopt_lengthlist1=4000\n");
  ASSERT_TRUE(Ini);
  TIniObject* Item = FindIniObject(Ini->FindSection(u"main"), u"Music:Track1:Item1");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->GetString(u"Duration", u""), u"4000");
  EXPECT_EQ(Ini->ReadString(u"main", u"opt_music1", u""), u"/m/a.mp3");
}

// Formats before 26 count their slides in [Main]; their slide music is
// converted all the same.
TEST(OldMusic, SlidesCountedInMainAreConverted) {
  TRef<TIniFile> Ini = Tree("[Main]\nopt_slidescount=1\n[Slide1]\nMusicCount=1\nSubMusic1=/m/b.mp3\n"
                            "SubMusicLength1=1500\n");
  ConvertOldMusicToCompositeMusic(Ini.Get(), u"/p/x.kivx", u"/p/");
  TIniObject* Item = FindIniObject(Ini->FindSection(u"Slide1"), u"Music:Track1:Item1");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->GetString(u"Duration", u""), u"1500");
}

}  // namespace
