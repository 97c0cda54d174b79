// The file information dialog under the test display, over clips made by
// the ffmpeg tool: a video with sound and tags, audio-only files with and
// without a stream language, and a video above 100 frames a second; the
// frame rate's text for rates no clip can carry (0/0) from a table. The rows are read from the shown dialog while it runs modally;
// Escape and the Close button end it.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../../media/ffmpeg/TestClips.h"
#include "DialogWindowFixture.h"
#include "app/windows/KivFileInfo.h"
#include "base/DurationText.h"
#include "base/UTF8.h"
#include "base/Localization.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionsLine.h"

namespace {

// Runs a shell command quietly; true when it exits with 0.
bool RunFileInfoShell(const std::string& Cmd) { return std::system((Cmd + " >/dev/null 2>&1").c_str()) == 0; }

using appwindowstest::DialogRootOf;
using appwindowstest::FindDialogControl;
using appwindowstest::NewestDialogWindow;

// The dialog's rows as shown: group captions in order, and per group its
// rows (caption, value) in order.
struct TFileInfoShown {
  bool Found = false;
  std::vector<String> Groups;
  std::map<String, std::vector<std::pair<String, String>>> Rows;
  bool ValuesReadOnly = true;
  String Caption;
  int32_t Width = 0, Height = 0;

  bool HasGroup(int32_t Key) const {
    for (const String& G : Groups)
      if (G == FileInfoText(Key)) return true;
    return false;
  }
  // The value of the row of caption key Row in group key Group; "<none>"
  // when there is no such row.
  String Value(int32_t Group, int32_t Row) const {
    auto It = Rows.find(FileInfoText(Group));
    if (It == Rows.end()) return u"<none>";
    for (const auto& R : It->second)
      if (R.first == FileInfoText(Row)) return R.second;
    return u"<none>";
  }
};

TFileInfoShown ReadFileInfoRows(TKivFileInfo* Dlg) {
  TFileInfoShown S;
  S.Found = true;
  S.Caption = Dlg->FormServices ? Dlg->FormServices->GetCaption() : String();
  S.Width = Dlg->FormServices ? Dlg->FormServices->Root->Width : 0;
  S.Height = Dlg->FormServices ? Dlg->FormServices->Root->Height : 0;
  TFrameOptionsList* L = Dlg->Options;
  String Group;
  for (int32_t I = 0; I < L->LineCount; ++I) {
    TOptionsLine* Row = L->Lines[size_t(I)];
    if (Row->Count == 1) {
      Group = Row->GetProp(0)->GetText();
      S.Groups.push_back(Group);
    } else if (Row->Count == 2) {
      S.Rows[Group].push_back({Row->GetProp(0)->GetText(), Row->GetProp(1)->GetValue()});
      auto* E = dynamic_cast<TFrameEditText*>(Row->GetProp(1)->Ctrl);
      if (!E || !E->ReadOnly) S.ValuesReadOnly = false;
    }
  }
  return S;
}

struct FileInfoWindowTest : appwindowstest::DialogWindowFixture {
  static void SetUpTestSuite() {
    PrepareDialogSuite();
    InstallFFmpegMedia();
    // The first dialog of the process makes the option list's and the
    // edits' looks and the decoders' tables for the process's life.
    FileInfoWindowTest Warm;
    Warm.SetUp();
    if (!HasFatalFailure()) Warm.Show(Warm.MakeTaggedClip("warm.mp4"), ftVideo, true, "");
    Warm.TearDown();
  }
  static void TearDownTestSuite() { FinishDialogSuite(); }
  void TestBody() override {}

  // Shows the dialog for Path over the owner, reads its rows, keeps a
  // picture as Shot (when given) and closes it with Escape or the Close
  // button.
  TFileInfoShown Show(const std::string& Path, TFileType Type, bool Escape, const std::string& Shot) {
    TFileInfoShown Seen;
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* W = NewestDialogWindow(OwnerID);
      TKivFileInfo* Dlg = FindDialogControl<TKivFileInfo>(DialogRootOf(W));
      if (!Dlg) return false;
      Seen = ReadFileInfoRows(Dlg);
      if (!Shot.empty()) appwindowstest::CaptureDialogWindow(W, Shot);
      if (Escape)
        sdltest::PushKey(W, SDL_SCANCODE_ESCAPE);
      else
        appwindowstest::ClickDialogControl(W, Dlg->CloseButton);
      return true;
    });
    Script.Start();
    ShowKivFileInfoForm(SysPathToString(Path), Type, Owner);
    EXPECT_TRUE(Script.Done()) << "the dialog did not close";
    return Seen;
  }

  // A 320 x 240, 25 fps, one-second clip with a mono tone, a title and a
  // comment.
  std::string MakeTaggedClip(const std::string& Name) {
    return Clips.Make(Name, TestSource("320x240", "25", "1") + " " + SineSource(44100, "1") +
                                " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest -metadata title=Tone -metadata "
                                "comment=Made");
  }

  TTestClips Clips;
};

TEST_F(FileInfoWindowTest, AVideoWithSoundShowsItsFileVideoAudioAndTagGroups) {
  const std::string Clip = MakeTaggedClip("clip.mp4");
  const TFileInfoShown S = Show(Clip, ftVideo, true, "file_info_clip.ppm");
  ASSERT_TRUE(S.Found);
  EXPECT_EQ(S.Caption, FileInfoText(0) + u" clip.mp4");
  EXPECT_EQ(S.Width, 385);
  EXPECT_EQ(S.Height, 647);
  EXPECT_TRUE(S.ValuesReadOnly);
  const std::vector<String> Groups{FileInfoText(1), FileInfoText(13), FileInfoText(17), FileInfoText(33)};
  EXPECT_EQ(S.Groups, Groups);
  // General.
  EXPECT_EQ(S.Value(1, 2), u"clip.mp4");
  EXPECT_EQ(S.Value(1, 3), FileInfoText(8));
  EXPECT_EQ(S.Value(1, 4), ExtractFilePath(SysPathToString(Clip), false));
  TFileParams P;
  ASSERT_TRUE(GetFileInfo(SysPathToString(Clip), P));
  EXPECT_EQ(S.Value(1, 5), ByteSizeToString(P.Size));
  EXPECT_NE(S.Value(1, 6).find(u"  "), String::npos);
  EXPECT_NE(S.Value(1, 7), u"<none>");
  // Video: codec, length, size, rate, progressive, 4:3, no rotation.
  EXPECT_EQ(S.Value(13, 18), u"H.264");
  EXPECT_EQ(S.Value(13, 14), TimeFormat_HHMMSS(1000));
  EXPECT_EQ(S.Value(13, 15), u"320 x 240");
  EXPECT_EQ(S.Value(13, 16), u"25");
  EXPECT_EQ(S.Value(13, 21), FileInfoText(22));
  EXPECT_EQ(S.Value(13, 38), u"4 : 3");
  EXPECT_EQ(S.Value(13, 40), u"<none>");
  // Audio: the default "und" language is not shown.
  EXPECT_EQ(S.Value(17, 24), u"<none>");
  EXPECT_EQ(S.Value(17, 18), u"AAC");
  EXPECT_EQ(S.Value(17, 19), u"1");
  EXPECT_EQ(S.Value(17, 20), u"44100" + FileInfoText(35));
  // Tags: only the ones set.
  EXPECT_EQ(S.Value(33, 25), u"Tone");
  EXPECT_EQ(S.Value(33, 28), u"Made");
  EXPECT_EQ(S.Value(33, 29), u"<none>");
}

TEST_F(FileInfoWindowTest, AudioOnlyFilesHaveNoVideoGroupAndShowOnlyARealLanguage) {
  struct {
    const char* Name;
    const char* File;
    const char* Args;
    const char16_t* Language;
  } Cases[] = {
      {"undetermined language", "und.m4a", " -c:a aac", u"<none>"},
      {"English", "eng.m4a", " -c:a aac -metadata:s:a:0 language=eng", u"eng"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Clips.Make(C.File, SineSource(48000, "1") + C.Args);
    const TFileInfoShown S = Show(File, ftAudio, false, "");
    ASSERT_TRUE(S.Found);
    const std::vector<String> Groups{FileInfoText(1), FileInfoText(17)};
    EXPECT_EQ(S.Groups, Groups);
    EXPECT_EQ(S.Value(1, 3), FileInfoText(9));
    EXPECT_EQ(S.Value(17, 24), C.Language);
    EXPECT_EQ(S.Value(17, 20), u"48000" + FileInfoText(35));
  }
}

TEST(FileInfoFrameRate, NoRateOrAboveAHundredShowsTheNoRateText) {
  struct {
    int32_t Num, Den;
    String Want;
  } Cases[] = {
      {0, 0, FileInfoText(39)},  {25, 0, FileInfoText(39)}, {0, 1, FileInfoText(39)},  {120, 1, FileInfoText(39)},
      {100, 1, u"100"},          {25, 1, u"25"},            {30000, 1001, u"29.97"}, {24000, 1001, u"23.976"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FileInfoFrameRateText(C.Num, C.Den), C.Want) << C.Num << "/" << C.Den;
}

TEST_F(FileInfoWindowTest, AVideoAboveAHundredFramesASecondShowsTheNoRateText) {
  const std::string File = Clips.Make("fast.mp4", TestSource("64x48", "120", "0.5") + " -c:v libx264 -pix_fmt yuv420p");
  const TFileInfoShown S = Show(File, ftVideo, true, "");
  ASSERT_TRUE(S.Found);
  ASSERT_TRUE(S.HasGroup(13));
  EXPECT_EQ(S.Value(13, 16), FileInfoText(39));
  EXPECT_FALSE(S.HasGroup(17));
}

// exiv2's listing of a file: "Exif.Photo.FNumber" and the like to their
// values as `exiv2 -Pkv` prints them (the first of a repeated key).
std::map<std::string, std::string> FileInfoPeerValues(const std::string& File) {
  std::map<std::string, std::string> R;
  std::string Out;
  if (FILE* P = popen(("exiv2 -Pkv '" + File + "' 2>/dev/null").c_str(), "r")) {
    char Buf[4096];
    for (size_t N; (N = fread(Buf, 1, sizeof(Buf), P)) > 0;) Out.append(Buf, N);
    pclose(P);
  }
  size_t Pos = 0;
  while (Pos < Out.size()) {
    const size_t End = Out.find('\n', Pos) == std::string::npos ? Out.size() : Out.find('\n', Pos);
    const std::string Line = Out.substr(Pos, End - Pos);
    Pos = End + 1;
    const size_t Gap = Line.find(' ');
    if (Gap == std::string::npos) continue;
    const size_t Value = Line.find_first_not_of(' ', Gap);
    R.emplace(Line.substr(0, Gap), Value == std::string::npos ? "" : Line.substr(Value));
  }
  return R;
}

TEST_F(FileInfoWindowTest, AJpegShowsItsExifAndIptcRowsAsExiv2ReadsThem) {
  const std::string Jpg = Clips.Path("tagged.jpg");
  ASSERT_TRUE(RunFileInfoShell("convert -size 48x32 gradient:red-blue ppm:- | cjpeg -outfile '" + Jpg + "'"));
  ASSERT_TRUE(RunFileInfoShell(
      "exiv2 -M'set Exif.Image.Make Acme Optics' -M'set Exif.Image.Model AX-12'"
      " -M'set Exif.Image.ImageDescription Lake at dawn' -M'set Exif.Image.Copyright (c) Ann'"
      " -M'set Exif.Image.DateTime 2021:05:06 07:08:09' -M'set Exif.Image.Software Fw 1.2'"
      " -M'set Exif.Image.Artist Ann' -M'set Exif.Image.XResolution 300/1' -M'set Exif.Image.YResolution 300/1'"
      " -M'set Exif.Photo.DateTimeOriginal 2021:05:06 07:00:01' -M'set Exif.Photo.DateTimeDigitized 2021:05:06 07:00:02'"
      " -M'set Exif.Photo.UserComment charset=Ascii Morning walk' -M'set Exif.Photo.ExposureTime 1/250'"
      " -M'set Exif.Photo.FocalLength 35/1' -M'set Exif.Photo.ExposureProgram 3' -M'set Exif.Photo.FNumber 56/10'"
      " -M'set Exif.Photo.LightSource 1' -M'set Exif.Photo.Flash 1' -M'set Exif.Photo.ISOSpeedRatings 400'"
      " -M'set Iptc.Application2.ObjectName Lake' -M'set Iptc.Application2.City Geneva'"
      " -M'set Iptc.Application2.Headline Morning light' -M'set Iptc.Application2.Byline Ann Example'"
      " -M'set Iptc.Application2.CountryName Switzerland' -M'set Iptc.Application2.Caption A calm lake' '" +
      Jpg + "'"));
  std::map<std::string, std::string> Peer = FileInfoPeerValues(Jpg);
  ASSERT_FALSE(Peer.empty());
  const TFileInfoShown S = Show(Jpg, ftImage, false, "file_info_jpeg.ppm");
  ASSERT_TRUE(S.Found);
  const std::vector<String> Groups{FileInfoText(1), FileInfoText(34), FileInfoText(99), FileInfoText(200)};
  EXPECT_EQ(S.Groups, Groups);
  EXPECT_EQ(S.Value(34, 15), u"48 x 32");
  auto U8 = [](const String& V) { return WideStringToUTF8(V); };
  // The EXIF rows in their order, with exiv2's values.
  const std::vector<std::pair<String, String>> Exif{
      {FileInfoText(100), UTF8ToWideString(Peer["Exif.Image.ImageDescription"])},
      {FileInfoText(101), UTF8ToWideString(Peer["Exif.Image.Make"])},
      {FileInfoText(102), UTF8ToWideString(Peer["Exif.Image.Model"])},
      {FileInfoText(103), FileInfoText(127)},
      {FileInfoText(104), UTF8ToWideString(Peer["Exif.Image.Copyright"])},
      {FileInfoText(105), UTF8ToWideString(Peer["Exif.Image.DateTime"])},
      {FileInfoText(106), UTF8ToWideString(Peer["Exif.Photo.DateTimeOriginal"])},
      {FileInfoText(107), UTF8ToWideString(Peer["Exif.Photo.DateTimeDigitized"])},
      {FileInfoText(108), u"Morning walk"},
      {FileInfoText(109), UTF8ToWideString(Peer["Exif.Image.Software"])},
      {FileInfoText(110), UTF8ToWideString(Peer["Exif.Image.Artist"])},
      {FileInfoText(111), UTF8ToWideString(Peer["Exif.Photo.ExposureTime"]) + u" seconds"},
      {FileInfoText(112), UTF8ToWideString(Peer["Exif.Photo.FocalLength"]) + u" mm"},
      {FileInfoText(113), u"Aperture Priority"},
      {FileInfoText(114), u"5.6"},
      {FileInfoText(121), u"300"},
      {FileInfoText(122), u"300"},
      {FileInfoText(124), u"Daylight"},
      {FileInfoText(125), u"Flash"},
      {FileInfoText(126), UTF8ToWideString(Peer["Exif.Photo.ISOSpeedRatings"])},
  };
  ASSERT_EQ(S.Rows.count(FileInfoText(99)), 1u);
  EXPECT_EQ(S.Rows.at(FileInfoText(99)), Exif);
  EXPECT_EQ(Peer["Exif.Photo.FNumber"], "56/10");
  EXPECT_EQ(Peer["Exif.Photo.UserComment"], "charset=Ascii Morning walk");
  // The IPTC rows present, in the dialog's order.
  const std::vector<std::pair<String, String>> Iptc{
      {FileInfoText(201), UTF8ToWideString(Peer["Iptc.Application2.ObjectName"])},
      {FileInfoText(210), UTF8ToWideString(Peer["Iptc.Application2.Headline"])},
      {FileInfoText(214), UTF8ToWideString(Peer["Iptc.Application2.Caption"])},
      {FileInfoText(203), UTF8ToWideString(Peer["Iptc.Application2.Byline"])},
      {FileInfoText(208), UTF8ToWideString(Peer["Iptc.Application2.CountryName"])},
      {FileInfoText(205), UTF8ToWideString(Peer["Iptc.Application2.City"])},
  };
  ASSERT_EQ(S.Rows.count(FileInfoText(200)), 1u);
  EXPECT_EQ(S.Rows.at(FileInfoText(200)), Iptc);
  EXPECT_EQ(U8(S.Value(200, 205)), "Geneva");
  EXPECT_TRUE(S.ValuesReadOnly);

  // A picture without metadata, higher than wide: no EXIF or IPTC group.
  const std::string Plain = Clips.Path("plain.jpg");
  ASSERT_TRUE(RunFileInfoShell("convert -size 16x40 xc:gray ppm:- | cjpeg -outfile '" + Plain + "'"));
  const TFileInfoShown P = Show(Plain, ftImage, true, "");
  ASSERT_TRUE(P.Found);
  EXPECT_EQ(P.Groups, (std::vector<String>{FileInfoText(1), FileInfoText(34)}));
}

TEST_F(FileInfoWindowTest, AMissingFileShowsNothing) {
  EXPECT_EQ(AllocKivFileInfo(u"/nowhere/clip.mp4", ftVideo), nullptr);
  ShowKivFileInfoForm(u"/nowhere/clip.mp4", ftVideo, Owner);
  EXPECT_EQ(NewestDialogWindow(OwnerID), nullptr);
}

}  // namespace
