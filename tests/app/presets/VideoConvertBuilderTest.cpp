/*
 * Checks that a preset and a list of sources turn into a project ini with the right slides, times,
 * output size and filled objects. Most cases pack a small XML preset and its template into a
 * temporary folder, load it, and let TVideoConvertBuilder read clip data from a table in memory,
 * because the fixture points the global ProbeVideoFile at a fake. Two cases switch that pointer to
 * the FFmpeg probe and make real clips. Others call the time, sync and sound helpers directly. The
 * probe pointer, the sync registry and the log hook are shared by the whole process, so a change
 * to one outlives the test unless it is put back.
 */
#include "app/presets/VideoConvertBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "../../media/ffmpeg/TestClips.h"
#include "FFProbe.h"
#include "PresetTestTools.h"
#include "base/ByteStringList.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "ini/IniFile.h"
#include "media/frames/ClipTrackParams.h"
#include "project/format/IniQueries.h"

namespace {

// Parameters by file name, for cases that need no real clip.
std::map<String, TVideoParams>& FakeClips() {
  // Built on the first call and shared by all tests in the process, so entries stay until TearDown
  // clears them.
  static std::map<String, TVideoParams> M;
  return M;
}
TVideoParams FakeProbe(const String& F) {
  // A path that is not in the table gives DefVideoParams, which the builder answers with
  // EVideoSourceError; UnreadableSourceIsAClearError rests on this.
  auto It = FakeClips().find(F);
  return It == FakeClips().end() ? DefVideoParams : It->second;
}
// At 1000 frames a second each frame lasts 1 ms, so the frame count is also the length in
// milliseconds: Ms = 10000 makes 10000 frames, or 10 s.
TVideoParams Clip(int W, int H, int Ms, int Rotation = 0, double PixelAspect = 1) {
  TVideoParams P = DefVideoParams;
  P.Size = TSize{W, H};
  P.PixelAspect = PixelAspect;
  P.FPS = 1000;
  P.FPSNum = 1000;
  P.FrameCount = Ms;
  P.Rotation = Rotation;
  return P;
}

// ImageIndex=1 marks Pic as the main image that takes the source; Other has index 2 and changes
// only through keys and syncs. The filters carry the ids a, b and c, so a copy with a new id can
// be told from its original. A width of 1 would show up in the result if the builder left the
// template's size alone. [Subst] holds the items that keys fetch by sourcepath.
constexpr const char* CBuilderTemplate =
    "[Main]\nMinorVersion=34\nopt_scr_width=1\nTitle=Template\n"
    "[Slide1]\nSlideID=template\nobject Container:Root\n"
    "  object Pic:Image\n    ImageIndex=1\n    object k:KeyPoint\n    end\n  end\n"
    "  object Other:Video\n    ImageIndex=2\n    Mute=0\n  end\n"
    "  object Grade:Box\n    object f1:Filter\n      id=a\n    end\n    object f2:Filter\n      id=b\n    end\n  end\n"
    "  object Target:Box\n    object f0:Filter\n      id=c\n    end\n  end\n"
    "end\n"
    "[Subst]\nobject container:Root\n  object Logo:Image\n    GUID={OLD}\n    FileName=logo.png\n  end\n"
    "  Speed=2\nend\n";

// Both arguments are pasted into single-quoted attributes, so they must not contain a quote or
// markup. The keys take effect before the syncs, and FillingASlide depends on that: a key sets
// Mute and the VideoParams sync then empties it. The names VideoParams and ColorCorrection in the
// fields are sync functions, while Mute and Absent are plain keys to copy.
std::string PresetXML(const std::string& Resolution, const std::string& Rotate = "None") {
  return "<template name='T' filename='T.kivx'><body><properties>"
         "<prop guid='Resolution' default='" + Resolution + "'/>"
         "<prop guid='Rotate' subtype='enum' default='" + Rotate + "'>"
         "<prop guid='None' value='0'/><prop guid='Right' value='90'/><prop guid='Left' value='270'/>"
         "<prop guid='Back' value='-90'/></prop>"
         "<prop guid='Mute' subtype='checkbox' default='1'><prop guid='1' value='1'/></prop>"
         "<prop guid='Level' subtype='enum' default='Low'><prop guid='Low'/><prop guid='High'/></prop>"
         "</properties><slide><sectionlink section='Slide1'/>"
         "<subst section='Subst'>"
         "<key guid='Mute' enum='1' name='Other:Mute'><key name='Other:Muted' value='yes'/></key>"
         "<key guid='Level' enum='' name='Other:Never'><key name='Other:NeverChild' value='x'/></key>"
         "<key guid='Level' enum='high' name='Other:Level'/>"
         "<key name=':' value='Root2'/>"
         "<key name='Other:Speed' sourcepath='Speed'/>"
         "<key name='Other' sourcepath='Logo'/>"
         "<key name='Other:Clip' sourcepath='Logo'/>"
         "</subst>"
         "<synchronize source='Pic'>"
         "<sync dest='Other' fields='VideoParams|Mute|Absent'/>"
         "<sync source='Grade' dest='Target' fields='ColorCorrection'/>"
         "<sync dest='Other' fields='Fixed' value='v'/>"
         "</synchronize></slide></body></template>";
}

// Gives each test its own folder, the fake probe and an empty clip table. The sync functions must
// be registered before a build, since the preset refers to them only by name.
class BuilderTest : public ::testing::Test {
protected:
  TTempFolder Tmp;
  // Read while the fixture is constructed, before SetUp replaces the pointer, so it holds the
  // probe that TearDown has to put back.
  TVideoParams (*SavedProbe)(const String&) = ProbeVideoFile;
  void SetUp() override {
    InstallSyncFunctions();
    ProbeVideoFile = &FakeProbe;
  }
  void TearDown() override {
    ProbeVideoFile = SavedProbe;
    FakeClips().clear();
  }
  // Packs a new archive under Name and loads it back. Presets that are in use at the same time
  // need different names, as in PartialBuildsAndOwnPresets.
  TRef<TKIVVideoPreset> Preset(const std::string& Name, const std::string& Resolution,
                               const std::string& Rotate = "None") {
    ZipPreset(Tmp, Name, {{"preset.xml", PresetXML(Resolution, Rotate)}, {"T.kivx", CBuilderTemplate}});
    return Load(Tmp, TextToString(Name));
  }
  static String TextToString(const std::string& S) { return SysPathToString(S); }
  // The default Start of -1 and Count of INT32_MAX ask for the whole list. GetKivIni returns a raw
  // pointer that the caller owns, so Adopt takes it over to have it released.
  TRef<TIniFile> Build(TKIVVideoPreset* P, std::initializer_list<const char16_t*> Files, int32_t Start = -1,
                       int32_t Count = INT32_MAX) {
    TRef<TStringList> L = MakeRef<TStringList>();
    for (const char16_t* F : Files) L->Add(F);
    TRef<TVideoConvertBuilder> B = MakeRef<TVideoConvertBuilder>(L.Get());
    return TRef<TIniFile>::Adopt(B->GetKivIni(P, Start, Count));
  }
};

// Path steps are parted by colons, as in Pic:k. The answer keeps three cases apart: "no object"
// when the path leads nowhere, "-" when the object lacks the key, and an empty string when the key
// is there but holds nothing.
std::string Get(TIniList* L, const char16_t* Path, const char16_t* Key) {
  TIniObject* O = FindIniObject(L, Path);
  return O ? S(O->GetString(Key, u"-")) : std::string("no object");
}

TEST_F(BuilderTest, SlidesTimesAndMain) {
  FakeClips()[u"/m/a.mov"] = Clip(1920, 1080, 10000);
  FakeClips()[u"/m/b.mp4"] = Clip(640, 480, 5000);
  auto P = Preset("Auto", "Auto");
  ASSERT_TRUE(P);
  TRef<TIniFile> Ini = Build(P.Get(), {u"/m/a.mov", u"/m/b.mp4"});
  ASSERT_TRUE(Ini);
  EXPECT_EQ(S(Ini->ReadString(u"Times", u"opt_slidescount", u"")), "2");
  // Each position is the end of its slide on the common time line, not its length: 10000, then
  // 10000 + 5000 = 15000.
  EXPECT_EQ(S(Ini->ReadString(u"Times", u"opt_synchpos1", u"")), "10000");
  EXPECT_EQ(S(Ini->ReadString(u"Times", u"opt_synchpos2", u"")), "15000");
  // Sections in the order they were first asked for.
  EXPECT_EQ(S(Ini->Sections->GetItem(0)->GetName()), "Times");
  EXPECT_EQ(S(Ini->Sections->GetItem(1)->GetName()), "Slide1");
  TIniSection* Main = Ini->FindSection(u"Main");
  EXPECT_EQ(S(Main->GetString(u"Title", u"")), "Template");
  EXPECT_EQ(S(Main->GetString(u"ProgramID", u"")), "Reelmill");
  EXPECT_FALSE(Main->GetString(u"CreationTool", u"").empty());
  // The size of the first source replaces the template's width of 1, while the Title checked above
  // comes through unchanged.
  EXPECT_EQ(S(Main->GetString(u"opt_scr_width", u"")), "1920");
  EXPECT_EQ(S(Main->GetString(u"opt_scr_height", u"")), "1080");
  EXPECT_EQ(S(Main->GetString(u"opt_vidmp4fn", u"")), "/m/a.converted.mov");
  for (const char16_t* Slide : {u"Slide1", u"Slide2"}) {
    TIniSection* Sect = Ini->FindSection(Slide);
    // A GUID in braces has 38 characters: 32 hex digits, 4 hyphens and 2 braces. The template's
    // own id, "template", has 8 and would fail here.
    EXPECT_EQ(S(Sect->GetString(u"SlideID", u"")).size(), 38u);
    EXPECT_EQ(S(FindIniObjectByType(Sect, u"AnEffect", nullptr) ? FindIniObjectByType(Sect, u"AnEffect", nullptr)->GetString(u"ref", u"") : u"none"), "quick");
  }
  // Both slides are made from the one slide of the preset, so equal ids would mean that the id was
  // made once and copied.
  EXPECT_NE(Ini->FindSection(u"Slide1")->GetString(u"SlideID", u""), Ini->FindSection(u"Slide2")->GetString(u"SlideID", u""));
}

// Runs the different kinds of key and sync over a single clip. The syncs need Pic to be filled
// already, because Other receives its FileName from there.
TEST_F(BuilderTest, FillingASlide) {
  FakeClips()[u"/m/a.mov"] = Clip(64, 36, 1000);
  auto P = Preset("Fill", "1280x720");
  ASSERT_TRUE(P);
  TRef<TIniFile> Ini = Build(P.Get(), {u"/m/a.mov"});
  ASSERT_TRUE(Ini);
  // The lookup ignores case, as the template spells this object Container.
  TIniObject* C = Ini->FindSection(u"Slide1")->FindObject(u"container");
  ASSERT_NE(C, nullptr);
  // The main image became a video holding the source.
  EXPECT_TRUE(IsIniObjectType(FindIniObject(C, u"Pic"), u"Video"));
  EXPECT_EQ(Get(C, u"Pic", u"FileName"), "/m/a.mov");
  EXPECT_EQ(Get(C, u"Pic", u"Duration"), "1000");
  EXPECT_EQ(Get(C, u"Other", u"FileName"), "/m/a.mov");  // synchronised from Pic
  // Keys: a checked checkbox runs its children; an enum key with an empty
  // "enum" never applies; a non-matching one neither. The key's "Mute" was
  // then emptied by the track parameters synchronised from Pic.
  EXPECT_EQ(Get(C, u"Other", u"Mute"), "");
  EXPECT_EQ(Get(C, u"Other", u"Muted"), "yes");
  EXPECT_EQ(Get(C, u"Other", u"Never"), "-");
  EXPECT_EQ(Get(C, u"Other", u"NeverChild"), "-");
  EXPECT_EQ(Get(C, u"Other", u"Level"), "-");
  // The key named ":" has no object or key part, so it sets the value of the root object itself,
  // Root before.
  EXPECT_EQ(S(C->GetValue()), "Root2");
  // Here the source path leads to a plain value, Speed=2 in the [Subst] container, and only that
  // value is copied.
  EXPECT_EQ(Get(C, u"Other", u"Speed"), "2");
  // An object copied by source path gets new ids; onto a plain item nothing.
  EXPECT_EQ(Get(C, u"Other:Logo", u"FileName"), "logo.png");
  EXPECT_NE(Get(C, u"Other:Logo", u"GUID"), "{OLD}");
  // Syncs: a named field after a sync function, a missing source key made
  // empty on both sides, a literal value.
  EXPECT_EQ(Get(C, u"Other", u"Absent"), "");
  EXPECT_EQ(Get(C, u"Pic", u"Absent"), "");
  EXPECT_EQ(Get(C, u"Other", u"Fixed"), "v");
  // Colour correction: copies first, in order, then the old filter.
  TIniObject* Target = FindIniObject(C, u"Target");
  // Three filters are the two copied from Grade plus the one Target had from the start.
  ASSERT_EQ(TObjectList::GetCount(Target->Objects), 3);
  EXPECT_EQ(S(Target->Objects->GetItem(0)->GetName()), "f1");
  EXPECT_EQ(S(Target->Objects->GetItem(1)->GetName()), "f2");
  EXPECT_EQ(S(Target->Objects->GetItem(2)->GetName()), "f0");
  // The name of a copied filter stays but its id is renewed, so f1 in Target no longer carries the
  // "a" of the filter in Grade.
  EXPECT_NE(Get(C, u"Target:f1", u"id"), "a");
  // Every object has a fresh GUID.
  EXPECT_EQ(S(C->GetString(u"GUID", u"")).size(), 38u);
  // The key point k lies inside Pic and has no GUID in the template, so this shows that ids are
  // also given to nested objects.
  EXPECT_EQ(Get(C, u"Pic:k", u"GUID").size(), 38u);
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_width", u"")), "1280");
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_height", u"")), "720");
}

// Rotate is the name chosen in the preset and Rotation the turn in degrees stored in the first
// clip; both count towards an automatic size. Width and Height are the texts expected in the ini.
struct TSizeCase {
  const char* Resolution;
  const char* Rotate;
  int Rotation;
  const char* Width;
  const char* Height;
};

class OutputSize : public BuilderTest, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(OutputSize, FromPresetOrFirstSource) {
  const TSizeCase& C = GetParam();
  FakeClips()[u"/m/a.mov"] = Clip(1920, 1080, 1000, C.Rotation);
  // The second clip has another size and is turned. None of it may reach the result, because an
  // automatic size comes from the first source.
  FakeClips()[u"/m/b.mov"] = Clip(320, 240, 1000, 90);
  auto P = Preset("Size", C.Resolution, C.Rotate);
  ASSERT_TRUE(P);
  TRef<TIniFile> Ini = Build(P.Get(), {u"/m/a.mov", u"/m/b.mov"});
  ASSERT_TRUE(Ini);
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_width", u"")), C.Width);
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_height", u"")), C.Height);
}

// A source of wide pixels (PAL 720 x 576 at 4:3 pixels, shown 1.667 wide)
// keeps its display aspect in square output pixels, turned or not.
TEST_F(BuilderTest, AutoSizeKeepsTheDisplayAspectOfWidePixels) {
  struct TCase {
    int Rotation;
    const char* Width;
    const char* Height;
  };
  // Widening gives 720 x 4/3 = 960 square pixels beside 576 lines, and a quarter turn then swaps
  // the two. Swapping before widening would give 768 x 720 instead of 576 x 960.
  for (const TCase& C : {TCase{0, "960", "576"}, TCase{90, "576", "960"}}) {
    FakeClips()[u"/m/pal.mov"] = Clip(720, 576, 1000, C.Rotation, 4.0 / 3);
    auto P = Preset("Pal", "Auto");
    ASSERT_TRUE(P);
    TRef<TIniFile> Ini = Build(P.Get(), {u"/m/pal.mov"});
    ASSERT_TRUE(Ini);
    EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_width", u"")), C.Width) << C.Rotation;
    EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_height", u"")), C.Height) << C.Rotation;
  }
}

// Turns add up: a clip at 90 with None swaps the sides, Left (270) on an unturned clip does too,
// but Right on a clip at 90 makes 180 and leaves 1920 x 1080. A size written in the preset is not
// swapped, as with 1280x720 and Right. A side that is missing or no number comes from the source,
// so "1280" gives 1280 x 1080. Decimals are rounded with either a point or a comma: 640.6 becomes
// 641, while 0.2 becomes 0, which is no size, so the source's 1080 stands.
INSTANTIATE_TEST_SUITE_P(Cases, OutputSize,
                         ::testing::Values(TSizeCase{"Auto", "None", 90, "1080", "1920"},
                                           TSizeCase{"auto", "Left", 0, "1080", "1920"},
                                           TSizeCase{"", "Right", 90, "1920", "1080"},
                                           TSizeCase{"Auto", "Back", 0, "1920", "1080"},
                                           TSizeCase{"1280x720", "Right", 0, "1280", "720"},
                                           TSizeCase{"1280", "None", 0, "1280", "1080"},
                                           TSizeCase{"widex", "None", 0, "1920", "1080"},
                                           // Sizes the converter's boxes wrote with decimals.
                                           TSizeCase{"640.00x360.00", "None", 0, "640", "360"},
                                           TSizeCase{"854,00x480,00", "None", 0, "854", "480"},
                                           TSizeCase{"640.6x0.2", "None", 0, "641", "1080"}));

TEST_F(BuilderTest, PartialBuildsAndOwnPresets) {
  for (const char16_t* F : {u"/m/a.mov", u"/m/b.mov", u"/m/c.mov", u"/m/d.mov"}) FakeClips()[F] = Clip(64, 36, 500);
  auto P = Preset("Own", "Auto");
  auto Own = Preset("Other", "800x600");
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const char16_t* F : {u"/m/a.mov", u"/m/b.mov", u"/m/c.mov"}) L->Add(F);
  // The preset attached to an entry takes the place of the one passed to GetKivIni for that entry,
  // so d.mov is built at 800 x 600 and not at its own 64 x 36.
  L->AddEx(u"/m/d.mov", Own.Get());
  TRef<TVideoConvertBuilder> B = MakeRef<TVideoConvertBuilder>(L.Get());
  // Builds only the entry at index 3. Slide numbers and times start afresh, so the result has
  // Slide1 ending at 500 rather than Slide4 ending at 2000, but the output name still comes from
  // the first file of the whole list.
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(B->GetKivIni(P.Get(), 3, 1));
  ASSERT_TRUE(Ini);
  EXPECT_EQ(S(Ini->ReadString(u"Times", u"opt_slidescount", u"")), "1");
  EXPECT_EQ(S(Ini->ReadString(u"Times", u"opt_synchpos1", u"")), "500");
  EXPECT_EQ(Ini->FindSection(u"Slide2"), nullptr);
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_vidmp4fn", u"")), "/m/a.converted.mov");
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_width", u"")), "800");
  // Negative starts count from 0, counts are clipped.
  TRef<TIniFile> All = TRef<TIniFile>::Adopt(B->GetKivIni(P.Get(), -5, 99));
  EXPECT_EQ(S(All->ReadString(u"Times", u"opt_slidescount", u"")), "4");
  TRef<TStringList> Empty = MakeRef<TStringList>();
  TRef<TVideoConvertBuilder> None = MakeRef<TVideoConvertBuilder>(Empty.Get());
  // An empty list gives null rather than an ini without slides, so callers have to check the
  // result.
  EXPECT_EQ(None->GetKivIni(P.Get(), -1, INT32_MAX), nullptr);
}

// The path was never put into FakeClips, so the probe returns the default parameters. The error
// must name the file, since a list can hold many sources.
TEST_F(BuilderTest, UnreadableSourceIsAClearError) {
  auto P = Preset("Err", "Auto");
  try {
    Build(P.Get(), {u"/m/missing.mov"});
    FAIL() << "no error";
  } catch (const EVideoSourceError& E) {
    EXPECT_NE(S(E.Message()).find("/m/missing.mov"), std::string::npos);
  }
}

// Keys holds whole ini lines, each ending in a line break, that go into the main video object.
// Expected is the slide time in milliseconds for a clip of 10000.
struct TTimeCase {
  const char* Keys;
  int Expected;
};

class VideoTime : public ::testing::TestWithParam<TTimeCase> {};

TEST_P(VideoTime, FromTheMainVideoObject) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(std::string("[S]\nobject c:Root\n  object v:Video\n    ImageIndex=1\n") +
                                    GetParam().Keys + "  end\nend\n"));
  EXPECT_EQ(TVideoConvertBuilder::GetVideoTime(Clip(8, 8, 10000), Ini->FindSection(u"S")), GetParam().Expected);
}

// A Duration of 3000 is used as it stands. At -1 the time runs from the start position to the end
// of the clip, 10000 - 2000 = 8000. The multiplier divides what is left after the start: (10000 -
// 2000) / 2 = 4000, and 10000 / 3 gives 3333. A multiplier of 0 or a start beyond the end still
// gives 1, so a slide never has a length of zero or less.
INSTANTIATE_TEST_SUITE_P(Cases, VideoTime,
                         ::testing::Values(TTimeCase{"", 10000}, TTimeCase{"    StartVideoTime=2000\n    Duration=3000\n", 3000},
                                           TTimeCase{"    StartVideoTime=2000\n    Duration=-1\n", 8000},
                                           TTimeCase{"    FPSMultiplier=2\n", 5000},
                                           TTimeCase{"    StartVideoTime=2000\n    FPSMultiplier=2\n", 4000},
                                           TTimeCase{"    FPSMultiplier=0\n", 1},
                                           TTimeCase{"    FPSMultiplier=3\n", 3333},
                                           TTimeCase{"    StartVideoTime=20000\n", 1}));

// ImageIndex=2 is not the main image, so its keys are not consulted and the clip's 700 stands. A
// null section is allowed, and parameters without a length still give 1.
TEST(VideoTime, WithoutMainVideoTheDurationStands) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString("[S]\nobject v:Video\n  ImageIndex=2\nend\n"));
  EXPECT_EQ(TVideoConvertBuilder::GetVideoTime(Clip(8, 8, 700), Ini->FindSection(u"S")), 700);
  EXPECT_EQ(TVideoConvertBuilder::GetVideoTime(DefVideoParams, nullptr), 1);
}

TEST(SyncFunctions, RegistryIsCaseSensitiveAndReplaces) {
  InstallSyncFunctions();
  EXPECT_EQ(FindSyncFunction(u"VideoParams"), &CopyVideoParams);
  EXPECT_EQ(FindSyncFunction(u"videoparams"), nullptr);
  // The lambda captures nothing, which lets it turn into the plain function pointer that the
  // registry stores.
  auto Other = [](TIniList*, TIniList*) { return true; };
  EXPECT_TRUE(RegisterSyncFunction(u"VideoParams", Other));
  EXPECT_EQ(FindSyncFunction(u"VideoParams"), static_cast<TSyncFunction>(Other));
  InstallSyncFunctions();
  EXPECT_EQ(FindSyncFunction(u"VideoParams"), &CopyVideoParams);
}

// The destination is the first argument. Only track parameters are copied, so Other stays behind.
// One that the source lacks but the destination has is emptied and not removed, as with Speeds.
// The result tells whether anything changed, so a second call on the same pair returns false.
TEST(CopyVideoParams, CopiesTrackParameters) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(
      "[S]\nobject src:Video\n  FileName=a.mp4\n  Mute=1\n  StartKIVTime=5\n  Other=x\nend\n"
      "object dst:Video\n  FileName=b.mp4\n  Speeds=1,2\n  Mute=1\nend\n"));
  TIniList* Src = Ini->FindSection(u"S")->FindObject(u"src");
  TIniList* Dst = Ini->FindSection(u"S")->FindObject(u"dst");
  EXPECT_TRUE(CopyVideoParams(Dst, Src));
  EXPECT_EQ(S(Dst->GetString(u"FileName", u"-")), "a.mp4");
  EXPECT_EQ(S(Dst->GetString(u"Speeds", u"-")), "");
  EXPECT_EQ(S(Dst->GetString(u"StartKIVTime", u"-")), "5");
  EXPECT_EQ(S(Dst->GetString(u"Other", u"-")), "-");
  EXPECT_EQ(S(Dst->GetString(u"Duration", u"-")), "-");  // empty in both: not made
  EXPECT_FALSE(CopyVideoParams(Dst, Src));
}

// Real clips made by the ffmpeg tool, probed through the FFmpeg decoder.
TEST_F(BuilderTest, RealClipsGiveTheirSizeAndDuration) {
  // Replaces the fake that SetUp installed; TearDown puts the saved probe back.
  ProbeVideoFile = &FFProbeVideoFile;
  TTestClips Clips;
  const std::string A = Clips.Make("clip.mp4", TestSource("64x36", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  // Copying the stream leaves the coded picture at 64x36 and changes only the rotation tag, so the
  // 36 x 64 expected below can come from nothing but that tag.
  const std::string R = Clips.Make("turned.mp4", "-i '" + A + "' -c copy -metadata:s:v:0 rotate=90");
  const std::string Bad = Clips.Write("bad.mp4", "not a video at all");
  auto P = Preset("Real", "Auto");
  ASSERT_TRUE(P);
  TRef<TStringList> L = MakeRef<TStringList>();
  L->Add(SysPathToString(A));
  TRef<TVideoConvertBuilder> B = MakeRef<TVideoConvertBuilder>(L.Get());
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(B->GetKivIni(P.Get(), -1, INT32_MAX));
  ASSERT_TRUE(Ini);
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_width", u"")), "64");
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_height", u"")), "36");
  // One second at 25 frames a second is 25 frames, or 1000 ms.
  EXPECT_EQ(S(Ini->ReadString(u"Times", u"opt_synchpos1", u"")), "1000");

  L->SetString(0, SysPathToString(R));
  TRef<TVideoConvertBuilder> BR = MakeRef<TVideoConvertBuilder>(L.Get());
  TRef<TIniFile> Turned = TRef<TIniFile>::Adopt(BR->GetKivIni(P.Get(), -1, INT32_MAX));
  ASSERT_TRUE(Turned);
  EXPECT_EQ(S(Turned->ReadString(u"Main", u"opt_scr_width", u"")), "36");
  EXPECT_EQ(S(Turned->ReadString(u"Main", u"opt_scr_height", u"")), "64");

  // This file exists but holds plain text, and it must end in the same error as a source that
  // cannot be found.
  L->SetString(0, SysPathToString(Bad));
  TRef<TVideoConvertBuilder> BB = MakeRef<TVideoConvertBuilder>(L.Get());
  EXPECT_THROW(BB->GetKivIni(P.Get(), -1, INT32_MAX), EVideoSourceError);
}

// The automatic size of real clips whose streams carry a pixel aspect (made
// with setsar): within 1/8 to 8 the picture widens (or narrows) to its
// display shape; past that it is a damaged or hostile stream, taken as square
// with a log line, never a size of 15360 pixels or of none; a display wider
// than the largest output is made smaller in its own shape.
TEST_F(BuilderTest, RealClipsWithPixelAspectsGiveBoundedSizes) {
  ProbeVideoFile = &FFProbeVideoFile;
  TTestClips Clips;
  // Static so that the lambda below can use it without a capture; LogOutProc is a plain function
  // pointer and takes no capturing lambda. It keeps its contents between runs, hence the clear.
  static std::vector<String> Told;
  Told.clear();
  void (*Saved)(const String&) = LogOutProc;
  LogOutProc = [](const String& Line) { Told.push_back(Line); };
  auto P = Preset("Aspects", "Auto");
  ASSERT_TRUE(P);
  // 2/1 widens 64 to 128, 1/2 narrows it to 32, and 8/1 is the last ratio accepted, giving 512.
  // 9/1, 1/100 and 1000/1 leave 64 x 36 and are logged. The 1920x1080 clip would be 1920 x 8 =
  // 15360 wide; held to 8192, its height shrinks by the same factor, 1080 x 8192 / 15360 = 576,
  // without the log line on pixel aspect.
  const struct {
    const char* Name;
    const char* Size;
    const char* Sar;
    const char* Width;
    const char* Height;
    bool Told;
  } Cases[] = {
      {"wide", "64x36", "2/1", "128", "36", false},        {"narrow", "64x36", "1/2", "32", "36", false},
      {"eight", "64x36", "8/1", "512", "36", false},       {"past8", "64x36", "9/1", "64", "36", true},
      {"hostile", "1920x1080", "8/1", "8192", "576", false}, {"tiny.mkv", "64x36", "1/100", "64", "36", true},
      {"huge", "64x36", "1000/1", "64", "36", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // x264 drops a pixel aspect below 1/8 from its stream: that one is
    // stored by Matroska around FFV1.
    const bool Mkv = std::string(C.Name).find(".mkv") != std::string::npos;
    const std::string Clip =
        Clips.Make(Mkv ? C.Name : std::string(C.Name) + ".mp4",
                   "-f lavfi -i color=c=gray:s=" + std::string(C.Size) + ":r=25:d=0.2 -vf setsar=" + C.Sar +
                       (Mkv ? " -c:v ffv1" : " -c:v libx264 -pix_fmt yuv420p"));
    TRef<TStringList> L = MakeRef<TStringList>();
    L->Add(SysPathToString(Clip));
    // Lines logged for earlier clips must not count for this one.
    Told.clear();
    TRef<TVideoConvertBuilder> B = MakeRef<TVideoConvertBuilder>(L.Get());
    TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(B->GetKivIni(P.Get(), -1, INT32_MAX));
    ASSERT_TRUE(Ini);
    EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_width", u"")), C.Width);
    EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_height", u"")), C.Height);
    bool Said = false;
    // The line has to begin with this clip's path, which is what rfind at position 0 tests, and
    // name the allowed range further on.
    for (const String& Line : Told)
      Said = Said || (Line.rfind(SysPathToString(Clip) + u": pixel aspect ", 0) == 0 &&
                      Line.find(u" is outside 1/8 to 8 and taken as square") != String::npos);
    EXPECT_EQ(Said, C.Told);
  }
  LogOutProc = Saved;
}

// The last picture is held while the sound runs on, counted from the
// sound's first sample: a sound that starts long after the last picture is
// left out, a long one is cut, and both are said.
TEST(SoundPastPictures, BoundsTheHoldAndSaysWhatIsCut) {
  // Pictures is the length of the pictures, Heard the time at which the sound ends and Lead the
  // time at which it starts, all in milliseconds. Sound ending 50 ms late is ignored, 67 ms late
  // extends the length. A start 30000 - 1000 = 29000 ms after the last picture is within the
  // minute allowed; 2100000000 ms, or 583:20:00, is not. Three hours of sound over one second of
  // pictures are cut one hour past them, at 3601000 ms or 1:00:01.
  struct {
    int32_t Pictures;
    double Heard, Lead;
    int32_t Length;
    const char* Note;
  } const Table[] = {
      {4000, 4050, 0, 4000, ""},       // the coding's padding
      {3933, 4000, 0, 4000, ""},       // a last picture 67 ms before the sound's end
      {4000, 9000, 0, 9000, ""},       // sound on past the pictures
      {40, 240000, 0, 240000, ""},     // one picture over a song
      {1000, 31000, 30000, 31000, ""}, // late within the bound
      {1000, 2100001000.0, 2100000000.0, 1000,
       "the sound starts at 583:20:00, more than 0:01:00 after the last picture (0:00:01): it is left out"},
      {1000, 3 * 3600000.0, 0, 1000 + 3600000,
       "the sound past the last picture is cut at 1:00:01 (it runs to 3:00:00)"},
  };
  for (const auto& R : Table) {
    // This local hides the helper S(), so the note is converted with WideStringToUTF8 directly.
    const TSoundPastPictures S = SoundPastPictures(R.Pictures, R.Heard, R.Lead);
    EXPECT_EQ(S.Length, R.Length) << R.Heard;
    EXPECT_EQ(WideStringToUTF8(S.Note.English), R.Note) << R.Heard;
  }
}

}  // namespace
