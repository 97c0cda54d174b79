// The frame source of a clip: keys resolved through the project's clips, the
// kinds of source they build, updates in place, and the identity, caption
// and timing answers.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "FrameSourceSuite.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "media/sources/KivVideoSource.h"
#include "media/sources/ReverseSource.h"
#include "media/sources/SpeedHelper.h"
#include "media/sources/SpeedVideoSource.h"
#include "media/sources/VideoSource2.h"
#include "slideshow/files/FileAccessor.h"

namespace {

// Small projects are written as ini text, parsed, and queried through the functions that answer
// for a clip's object. The first tests need only keys: they compare identity, caption and timing
// answers with expected values. The fixture tests open a real clip made for the suite and inspect
// the resulting source by its dynamic type, looking inside the speed and reverse wrappers. One
// source pointer is passed by reference from call to call, so an answer there depends on what
// earlier calls left in it.
TRef<TIniFile> IniFromText(const std::string& Text) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(Text));
  return Ini;
}

// A project with one shared clip; the slide's object is given by its keys.
struct TProject {
  // Both key strings are pasted between an object line and its end line, so every key needs its
  // own newline. The clip always carries the GUID {C1}, but the object refers to it only when
  // ObjectKeys names that GUID.
  explicit TProject(const std::string& ObjectKeys, const std::string& ClipKeys = "") {
    Ini = IniFromText("[Tracks]\nobject Clip1:VideoClip\n  ClipGUID={C1}\n  ClipCaption=Clip one\n" + ClipKeys +
                      "end\n[Slide1]\nobject V:Video\n" + ObjectKeys + "end\n");
    Tracks = Ini->FindSection(u"Tracks");
    Obj = Ini->FindSection(u"Slide1")->FindObject(u"V");
  }
  // Tracks and Obj are looked up in this file and never freed here, so use them only while the
  // project lives.
  TRef<TIniFile> Ini;
  TIniList* Tracks = nullptr;
  TIniList* Obj = nullptr;
};

TEST(KivVideoClip, DescriptionIdentityAndCaption) {
  struct TCase {
    const char* Name;
    std::string Object, Clip;
    const char16_t* ID;
    const char16_t* Full;
  };
  // The expected ID is the file name reversed, then its folder: /v/clip.mp4 gives 4pm.pilc/v/. A
  // GUID that is found makes the clip's FileName win over the object's own; one that matches no
  // clip falls back to the object's keys.
  const TCase Cases[] = {
      {"own keys", "  FileName=/v/clip.mp4\n", "  FileName=/v/other.mov\n", u"4pm.pilc/v/", u"/v/clip.mp4"},
      {"by GUID", "  ClipGUID={C1}\n  FileName=/v/clip.mp4\n", "  FileName=/v/other.mov\n", u"vom.rehto/v/",
       u"/v/other.mov"},
      {"unknown GUID", "  ClipGUID={C9}\n  FileName=/v/clip.mp4\n", "  FileName=/v/other.mov\n", u"4pm.pilc/v/",
       u"/v/clip.mp4"},
      {"GUID in other case", "  ClipGUID={c1}\n", "  FileName=/v/other.mov\n", u"vom.rehto/v/", u"/v/other.mov"},
  };
  for (const TCase& C : Cases) {
    TProject P(C.Object, C.Clip);
    EXPECT_EQ(GetKivVideoID(P.Obj, P.Tracks), C.ID) << C.Name;
    EXPECT_EQ(GetKivVideoCaption(P.Obj, P.Tracks, true), C.Full) << C.Name;
  }
}

TEST(KivVideoClip, ShortCaptionsAreUniqueAmongTheClips) {
  struct TCase {
    const char* Existing;  // captions of the project's clips
    const char16_t* Want;
  };
  // The wanted caption is the file name without its extension, with the first free number from 2
  // added only when the plain name is taken. "Holiday (2)" alone therefore leaves "Holiday" free,
  // and "holiday" counts as taken because case is ignored.
  for (const TCase& C : {TCase{"", u"Holiday"}, TCase{"Holiday", u"Holiday (2)"},
                         TCase{"Holiday,Holiday (2)", u"Holiday (3)"}, TCase{"Holiday (2)", u"Holiday"},
                         TCase{"holiday", u"Holiday (2)"}}) {
    std::string Tracks = "[Tracks]\n";
    std::string List = C.Existing;
    // Splits the list at commas, one clip for each caption. For "Holiday,Holiday (2)" Start goes
    // 0, 8, 20; the last is past the length of 19 and ends the loop. An empty list makes no clips
    // at all.
    for (size_t Start = 0, N = 0; !List.empty() && Start <= List.size(); ++N) {
      const size_t End = std::min(List.find(',', Start), List.size());
      Tracks += "object C" + std::to_string(N) + ":VideoClip\n  ClipCaption=" + List.substr(Start, End - Start) + "\nend\n";
      Start = End + 1;
    }
    auto Ini = IniFromText(Tracks + "[Slide1]\nobject V:Video\n  FileName=/trips/Holiday.mov\nend\n");
    EXPECT_EQ(GetKivVideoCaption(Ini->FindSection(u"Slide1")->FindObject(u"V"), Ini->FindSection(u"Tracks"), false),
              C.Want)
        << C.Existing;
  }
}

TEST(KivVideoClip, TimingAnswersFollowTheResolvedClip) {
  // The object's own start of 9 must be ignored, since its GUID leads to the clip. The multiplier
  // of 2 halves the clip's times, 1000 to 500 and 3000 to 1500, while the offset of 250 stays
  // unscaled.
  TProject P("  ClipGUID={C1}\n  StartVideoTime=9\n",
             "  StartVideoTime=1000\n  Duration=3000\n  FPSMultiplier=2\n  StartKIVTime=250\n");
  // Starts null so that the first call creates the helper; later calls reload the same one, and
  // the test frees it at the end.
  TSpeedHelper* Speed = nullptr;
  EXPECT_DOUBLE_EQ(GetKivObjectVideoSourceStartTime(Speed, P.Obj, P.Tracks), 500);
  ASSERT_NE(Speed, nullptr);
  TSpeedHelper* const First = Speed;
  EXPECT_DOUBLE_EQ(GetKivObjectVideoSourceDuration(Speed, P.Obj, P.Tracks), 1500);
  EXPECT_DOUBLE_EQ(GetKivObjectVideoSourceFPS(Speed, P.Obj, P.Tracks), 2);
  EXPECT_DOUBLE_EQ(GetKivObjectVideoSourceOffset(Speed, P.Obj, P.Tracks), 250);
  EXPECT_EQ(Speed, First) << "one map, reloaded";
  // A speed curve on the clip: presentation time through the curve.
  auto* Clip = P.Tracks->FindObject(u"Clip1");
  Clip->SetString(u"UseSpeeds", u"1");
  Clip->SetString(u"Speeds", u"0,2,1000,2");
  // The constant speed of 2 reaches source time 1000 at 500. The multiplier is still stored but no
  // longer counts: applying both would give 250, and the rate answer is now 1.
  EXPECT_DOUBLE_EQ(GetKivObjectVideoSourceStartTime(Speed, P.Obj, P.Tracks), 500);
  EXPECT_DOUBLE_EQ(GetKivObjectVideoSourceFPS(Speed, P.Obj, P.Tracks), 1);
  Speed->Free();
}

// ---- sources from clips made at test time -------------------------------------------------

String KivVideoPath(const std::string& S) { return SysPathToString(S); }

class KivVideoSources : public FrameSourceSuite {
protected:
  static void SetUpTestSuite() {
    SetUpFrameSources();
    // Clips exists only once SetUpFrameSources has run, so the order of these two steps matters.
    Path = Clips->Make("clip.mkv", TestSource("64x48", "25", "2") + " -pix_fmt yuv420p -c:v ffv1");
  }
  static void TearDownTestSuite() { TearDownFrameSources(); }
  // Runs after each test, so no source is carried into the next one or outlives the suite's clips.
  void TearDown() override { TRefObject::Free(std::exchange(Source, nullptr)); }

  // Works on the fixture's Source, so a second call in one test is an update in place. The result
  // tells whether the source was made anew, not whether there is one.
  bool Build(TProject& P, bool HW = false, bool Threads = false) {
    return GetKivObjectVideoSource(Source, Accessor.Get(), P.Obj, P.Tracks, HW, Threads);
  }

  static inline std::string Path;
  TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  TFrameSource* Source = nullptr;
};

TEST_F(KivVideoSources, KeysChooseTheKindOfSource) {
  enum TKind { Plain, Sped, Reversed };
  struct TCase {
    const char* Name;
    std::string Keys;
    TKind Kind;
  };
  const TCase Cases[] = {
      {"plain", "", Plain},
      {"from disk", "  LoadFromDisk=1\n", Plain},
      {"sped", "  UseSpeeds=1\n  Speeds=0,2,1000,2\n", Sped},
      {"reversed", "  Reverse=1\n  StartVideoTime=400\n  Duration=1000\n", Reversed},
      {"speeds win over reverse", "  UseSpeeds=1\n  Speeds=0,1\n  Reverse=1\n", Sped},
      {"stabilised", "  DoStabilize=1\n  DoDenoise=1\n  DenoiseStrength=1\n  FFZoom=5\n", Plain},
  };
  for (const TCase& C : Cases) {
    TProject P("  FileName=" + Path + "\n" + C.Keys);
    ASSERT_TRUE(Build(P, false, true)) << C.Name;
    ASSERT_NE(Source, nullptr) << C.Name;
    // The file source under any wrapper. It stays null when the outer type is not the expected
    // kind, which the check after the switch reports before the options are read.
    TVideoSource2* Base = nullptr;
    switch (C.Kind) {
      case Plain: Base = dynamic_cast<TVideoSource2*>(Source); break;
      case Sped:
        if (auto* S = dynamic_cast<TSpeedVideoSource*>(Source)) {
          Base = dynamic_cast<TVideoSource2*>(S->Source);
          EXPECT_TRUE(S->SpeedMap && S->SpeedMap->IsUsingSpeeds()) << C.Name;
        }
        break;
      case Reversed:
        if (auto* R = dynamic_cast<TReverseSource*>(Source)) {
          Base = dynamic_cast<TVideoSource2*>(R->Source);
          EXPECT_DOUBLE_EQ(R->TrimStart, 400) << C.Name;
          // The end is start plus duration: 400 + 1000.
          EXPECT_DOUBLE_EQ(R->TrimEnd, 1400) << C.Name;
        }
        break;
    }
    ASSERT_NE(Base, nullptr) << C.Name;
    EXPECT_EQ(Base->Params.Size.cx, 64) << C.Name;
    EXPECT_TRUE(Base->UseThreads) << C.Name;
    // The open options: stabilisation strength 10 when missing (the medium
    // filter), the other values as stored.
    const bool Stabilised = C.Kind == Plain && C.Keys.find("DoStabilize") != std::string::npos;
    EXPECT_EQ(Base->Stabilize, Stabilised) << C.Name;
    EXPECT_EQ(Base->StabilizeStrength, 10) << C.Name;
    EXPECT_EQ(Base->Denoise, Stabilised) << C.Name;
    EXPECT_EQ(Base->DenoiseStrength, Stabilised ? 1 : 0) << C.Name;
    EXPECT_EQ(Base->Zoom, Stabilised ? 5 : 0) << C.Name;
    TFrameInfo Info;
    EXPECT_TRUE(Source->Seek(0, Info)) << C.Name;
    // Resetting to null makes the next case build from nothing instead of updating this source.
    TRefObject::Free(std::exchange(Source, nullptr));
  }
}

TEST_F(KivVideoSources, UpdatesInPlaceRebuildOnlyForTheSpeedSwitch) {
  TProject P("  ClipGUID={C1}\n", "  FileName=" + Path + "\n");
  ASSERT_TRUE(Build(P));
  ASSERT_NE(dynamic_cast<TVideoSource2*>(Source), nullptr);
  TFrameSource* const First = Source;
  EXPECT_FALSE(Build(P)) << "nothing changed";
  EXPECT_EQ(Source, First);
  // The switch lives on the clip the object names.
  auto* Clip = P.Tracks->FindObject(u"Clip1");
  Clip->SetString(u"UseSpeeds", u"1");
  Clip->SetString(u"Speeds", u"0,1,1000,3");
  ASSERT_TRUE(Build(P));
  auto* Sped = dynamic_cast<TSpeedVideoSource*>(Source);
  ASSERT_NE(Sped, nullptr);
  // The value fits a speed rising evenly from 1 to 3 while 1000 ms of source pass in 500 ms: at
  // 250 ms the speed is 2, the average so far 1.5, and 250 * 1.5 = 375.
  EXPECT_DOUBLE_EQ(Sped->SpeedMap->PresTime2SrcTime(250), 375);
  // A new curve only: kept, the curve reloaded.
  Clip->SetString(u"Speeds", u"0,2,1000,2");
  EXPECT_FALSE(Build(P));
  EXPECT_EQ(Source, Sped);
  EXPECT_DOUBLE_EQ(Sped->SpeedMap->PresTime2SrcTime(500), 1000);
  Clip->SetString(u"UseSpeeds", u"0");
  // Switching off removes the wrapper even though the Speeds key is still stored.
  ASSERT_TRUE(Build(P));
  EXPECT_NE(dynamic_cast<TVideoSource2*>(Source), nullptr);
}

TEST_F(KivVideoSources, FilesThatDoNotOpenGiveNoSource) {
  const std::string NotVideo = Clips->Write("text.mp4", "not a video at all");
  for (const std::string& Name : {std::string("/no/such/clip.mp4"), NotVideo, std::string()}) {
    for (const char* Keys : {"", "  Reverse=1\n", "  UseSpeeds=1\n  Speeds=0,2\n", "  LoadFromDisk=1\n"}) {
      TProject P("  FileName=" + Name + "\n" + Keys);
      // True with a null Source: a failed open is also reported as a change, so callers must test
      // the pointer. This holds on every pass, although Source was already null.
      EXPECT_TRUE(Build(P)) << Name << Keys;
      EXPECT_EQ(Source, nullptr) << Name << Keys;
    }
  }
}

TEST_F(KivVideoSources, BareNamesResolveInTheShowFolder) {
  // A project moved with its clip: the stored folder is gone, the file sits
  // in the show's folder.
  Accessor->BaseFolder = KivVideoPath(Path.substr(0, Path.rfind('/')));
  TProject P("  FileName=/old/place/clip.mkv\n  LoadFromDisk=1\n");
  ASSERT_TRUE(Build(P));
  ASSERT_NE(Source, nullptr);
}

}  // namespace
