// An edited project on the whole road: a new project gets the builder's
// slides for two clips, is split, reordered, shuffled and given a linked
// soundtrack item, is written in its stored form and encoded by the built
// program's "-encoder" mode. The output lasts the project's total time, has
// the soundtrack, and its slides show their clips from their starts as an
// encode of the builder's own project does.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../app/presets/FFProbe.h"
#include "../../media/ffmpeg/TestClips.h"
#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TestPaths.h"
#include "X264Settings.h"
#include "app/core/KivProgram.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "base/BasicTypes.h"
#include "base/Random.h"
#include "base/StringList.h"
#include "files/TempFolders.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/convert/KivProjectConverter1.h"
#include "project/edit/KivLoadSave.h"
#include "project/edit/KivProject.h"
#include "project/edit/NewProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "project/edit/TrackListAuto.h"

namespace {

constexpr int EditW = 64, EditH = 36, EditFps = 20;
constexpr size_t EditFrameBytes = size_t(EditW * EditH * 3);

// Encodes Kiv into Out through "-encoder"; the decoded frames (RGB).
std::vector<std::string> EditEncode(TTestClips& Clips, const std::string& Kiv, const std::string& Out) {
  const std::string Params = Kiv + "|0|" + Out + "|||||||64|36|aac|libx264|40|20|1|128|44100|0|64|-crf|" +
                             "-preset ultrafast|[64x36, 4]";
  const std::string Log = Clips.Path(Out.substr(Out.rfind('/') + 1) + ".log");
  const int Rc = RunChild(VC_PROGRAM, {"-encoder", Params},
                          EnvironmentWith({{"XDG_DATA_HOME", Clips.Path("data")},
                                           {"XDG_CACHE_HOME", Clips.Path("cache")},
                                           {"VC_HEADLESS", "1"}}),
                          Log, Log, 500000);
  EXPECT_EQ(Rc, 0) << CommandOutput("tail -20 '" + Log + "'");
  // The quality x264 really used (the video rate 40 in quality mode).
  EXPECT_EQ(X264RateSetting(Out), "crf=4.0");
  const std::string Raw =
      CommandOutput("ffmpeg -nostdin -v error -i '" + Out + "' -map 0:v -f rawvideo -pix_fmt rgb24 -");
  std::vector<std::string> Frames;
  for (size_t I = 0; I + EditFrameBytes <= Raw.size(); I += EditFrameBytes) Frames.push_back(Raw.substr(I, EditFrameBytes));
  return Frames;
}

// The mean difference of two frames per colour value.
double EditFrameDistance(const std::string& A, const std::string& B) {
  double Sum = 0;
  for (size_t I = 0; I < A.size() && I < B.size(); ++I) Sum += std::abs(int(uint8_t(A[I])) - int(uint8_t(B[I])));
  return Sum / double(A.size());
}

// Whether any section of the tree holds working data ("undoid", "$...").
bool EditHasWorkingData(TIniList* List) {
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TIniItem* It = List->GetItem(I);
    const String Name = It->GetName();
    if ((!Name.empty() && Name[0] == u'$') || Name == u"undoid") return true;
    if (It->IsA(ic_List) && EditHasWorkingData(static_cast<TIniList*>(It))) return true;
  }
  return false;
}

// Each object below List, depth first.
void EditForEachObject(TIniList* List, const std::function<void(TIniObject*)>& Proc) {
  for (TIniObject* O = TIniList::FindFirstObject(List); O; O = TIniList::FindNextObject(O)) {
    Proc(O);
    EditForEachObject(O, Proc);
  }
}

TEST(ProjectEditEncode, EditedProjectEncodesToItsTimeLine) {
  TTestClips Clips;
  setenv("XDG_DATA_HOME", Clips.Path("data").c_str(), 1);
  setenv("XDG_CACHE_HOME", Clips.Path("cache").c_str(), 1);
  SetTempRootBase(SysPathToString(Clips.Path("tmproot")));
  InstallKivConverter1();
  InstallSyncFunctions();
  auto SavedProbe = ProbeVideoFile;
  ProbeVideoFile = &FFProbeVideoFile;
  // Two clips that differ from their first frame on, and a tone.
  const std::string A = Clips.Make("a.mp4", TestSource("64x36", "25", "2") + " -c:v libx264 -pix_fmt yuv420p");
  const std::string B = Clips.Make("b.mp4", "-f lavfi -i testsrc=size=64x36:rate=25:duration=3 -c:v libx264 "
                                            "-pix_fmt yuv420p");
  const std::string Tone = Clips.Make("tone.wav", SineSource(44100, "1"));
  TRef<TKIVVideoPreset> Preset = TRef<TKIVVideoPreset>::Adopt(
      LoadPreset(u"Main", SysPathToString(std::string(TestDataDir()) + "/../../resources/PresetList")));
  ASSERT_TRUE(Preset);
  Preset->FindProp(Data2ByteString("Mute"))->SetPropValue(Data2ByteString("1"));
  TRef<TStringList> Files = MakeRef<TStringList>();
  Files->Add(SysPathToString(A));
  Files->Add(SysPathToString(B));
  TRef<TVideoConvertBuilder> Builder = MakeRef<TVideoConvertBuilder>(Files.Get());
  TRef<TIniFile> Built = TRef<TIniFile>::Adopt(Builder->GetKivIni(Preset.Get(), -1, INT32_MAX));
  ProbeVideoFile = SavedProbe;
  ASSERT_TRUE(Built);
  ASSERT_EQ(Built->ReadInteger(u"Times", u"opt_slidescount", 0), 2);
  const int32_t EndA = Built->ReadInteger(u"Times", u"opt_synchpos1", 0);
  const int32_t EndB = Built->ReadInteger(u"Times", u"opt_synchpos2", 0);
  ASSERT_EQ(EndA, 2000);
  ASSERT_EQ(EndB, 5000);

  // The reference: the builder's project as it stands.
  ASSERT_TRUE(Built->SaveToFile(SysPathToString(Clips.Path("ref.kiv"))));
  const std::vector<std::string> Ref = EditEncode(Clips, Clips.Path("ref.kiv"), Clips.Path("ref.mp4"));
  ASSERT_EQ(Ref.size(), size_t(EndB * EditFps / 1000));
  // The two clips differ one frame after the cut (at the cut itself the
  // first slide's last frame still shows).
  ASSERT_GT(EditFrameDistance(Ref[1], Ref[size_t(EndA * EditFps / 1000) + 1]), 10.0);

  // A new project with the builder's slides, size and clip records.
  TRef<TKivProject> P = MakeRef<TKivProject>();
  InitKivProject(P.Get(), false);
  TIniSection* BuiltMain = Built->FindSection(u"Main");
  for (int32_t I = 0; I < BuiltMain->GetCount(); ++I)
    if (TIniItem* It = BuiltMain->GetItem(I); It->IsIdent())
      P->Ini()->WriteString(u"Main", It->GetName(), It->GetValue());
  if (TIniSection* Tracks = Built->FindSection(u"Tracks")) P->VideoClips(false)->AssignIniList(Tracks);
  auto SlideOf = [&](int32_t K) {
    auto* S = new TSlide(P.Get());
    S->GetStore()->Clear();
    S->GetStore()->AssignIniList(Built->FindSectionNum(u"Slide", K));
    return S;
  };
  P->Slides->AddSlide(SlideOf(1));
  P->Slides->GetItem(0)->SetTime(EndA);
  P->Slides->AddSlide(SlideOf(2));
  P->Slides->GetItem(1)->SetTime(EndB - EndA);

  // Split the first clip's slide at 1500 ms with a second slide of that clip,
  // move the second clip's slide to the front, shuffle with a fixed seed,
  // link a soundtrack item to slide 2.
  // The new piece is a copy of the first clip's slide with objects of its
  // own, as a pasted slide gets.
  TSlide* Piece = SlideOf(1);
  Piece->SetString(u"::SlideID", GUID2Str(CreateGUID()));
  EditForEachObject(Piece->GetStore(), [&](TIniObject* O) {
    if (O->FindIdent(u"GUID")) O->SetString(u"GUID", GUID2Str(CreateGUID()));
  });
  ASSERT_EQ(P->Slides->SplitSlideAtPos(1500, Piece, false), 1);
  P->Slides->GetItem(2)->SetSelected(true);
  int32_t To = 0;
  P->Slides->MoveSelected(To);
  P->Slides->SelectAll(false);
  Randomize32(7);
  P->Slides->RandomizeSlides();
  P->Slides->SelectAll(false);
  {
    TRef<TTrackListAuto> T = TRef<TTrackListAuto>::Adopt(P->Slides->GetTrackList());
    T->AddTrack(0);
    TTrackFile F;
    F.FileName = SysPathToString(Tone);
    F.Duration = 1000;
    F.Volume = 100;
    T->AddLinkedFile(0, 1, F, true, true);
    P->Slides->AssignTrackList(T.Get());
  }
  ASSERT_EQ(P->Slides->GetCount(), 3);
  EXPECT_EQ(P->TotalTime(), 5000);
  EXPECT_FALSE(P->Slides->GetItem(1)->GetLinkedAudio().empty());

  const String Kiv = SysPathToString(Clips.Path("edited.kiv"));
  TRef<TIniFile> Stored = MakeRef<TIniFile>();
  ASSERT_TRUE(SaveProjectToIni(Stored.Get(), Kiv, u"Save", etSave, P.Get()));
  EXPECT_FALSE(EditHasWorkingData(Stored.Get()));
  ASSERT_TRUE(SaveIniToFile(Stored.Get(), Kiv));
  const std::vector<std::string> Got = EditEncode(Clips, Clips.Path("edited.kiv"), Clips.Path("edited.mp4"));
  EXPECT_EQ(Got.size(), size_t(P->TotalTime() * EditFps / 1000));
  EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '" +
                          Clips.Path("edited.mp4") + "'"),
            "aac\n");

  // The slides show their clips from their starts, as the builder's show
  // does. Probed one frame after each start: at a slide's exact start the
  // show still shows the slide before it (the earlier slide wins at a
  // boundary). The 500 ms piece split off is a copy of the first clip's
  // slide and so shows that clip from its start too.
  int32_t OfA = 0, Probed = 0;
  for (int32_t I = 0; I < P->Slides->GetCount(); ++I) {
    TSlide* S = P->Slides->GetItem(I);
    const bool IsA = S->GetPicture() == SysPathToString(A);
    OfA += IsA;
    const size_t At = size_t(S->GetPosition() * EditFps / 1000) + 1;
    const size_t RefAt = (IsA ? 0 : size_t(EndA * EditFps / 1000)) + 1;
    SCOPED_TRACE(I);
    ASSERT_LT(At, Got.size());
    EXPECT_LT(EditFrameDistance(Got[At], Ref[RefAt]), 4.0);
    EXPECT_GT(EditFrameDistance(Got[At], Ref[(IsA ? size_t(EndA * EditFps / 1000) : 0) + 1]), 10.0);
    ++Probed;
  }
  EXPECT_EQ(OfA, 2);
  EXPECT_EQ(Probed, 3);
  P = TRef<TKivProject>();
  ReleaseAllTempDirs();
  SetTempRootBase(u"");
  ClearVirtFileSystem();
  SetPathModifiersList(TPathModifiersList());
  FreeKivProgram();
}

}  // namespace
