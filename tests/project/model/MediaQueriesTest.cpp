/*
 * Checks the questions asked of a whole project about its media: which clip or video an identifier
 * means, when it first plays, whether anything can be heard and which videos await stabilizing. It
 * also covers the small edits nearby, such as creating the root and effect objects, filling in
 * missing GUIDs and muting videos. Most tests parse a fresh copy of one shared project text, so
 * edits in one test cannot reach another. The audibility queries are also checked for leaving the
 * tree as it was. Key points need care throughout, since some functions walk into them and others
 * pass over them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "project/format/IniQueries.h"
#include "project/model/MediaQueries.h"

namespace {

// The entries are placed to trip up careless lookups: a non-clip object sits between the two
// clips, a GUID is written in lower case in one place, and clip {C2} appears on Slide1 only inside
// a key point. The music items cover an empty, a missing and a present GUID.
constexpr const char* CProject =
    "[Main]\n"
    "object Music:Music\n"
    "  object T1:TMusicTrack\n"
    "    object I1:TMusicItem\n"
    "      GUID=\n"
    "      FileName=a.mp3\n"
    "    end\n"
    "    object I2:TMusicItem\n"
    "      FileName=b.mp3\n"
    "      object Sub:Marker\n"
    "      end\n"
    "    end\n"
    "    object I3:TMusicItem\n"
    "      GUID={11111111-2222-3333-4444-555555555555}\n"
    "    end\n"
    "  end\n"
    "end\n"
    "object TheEffect:AnEffect\n"
    "  object c1:custom\n"
    "    slide_1={AAAA}\n"
    "    Slide_2={BBBB}\n"
    "  end\n"
    "end\n"
    "[Tracks]\n"
    "object Clip1:VideoClip\n"
    "  ClipGUID={C1}\n"
    "  ClipCaption=First\n"
    "  FileName=/v/one.mp4\n"
    "  Mute=1\n"
    "end\n"
    "object Other:Box\n"
    "end\n"
    "object Clip2:VideoClip\n"
    "  ClipGUID={C2}\n"
    "  ClipCaption=Second\n"
    "  FileName=/v/two.mp4\n"
    "end\n"
    "[Slide1]\n"
    "object Container:Root\n"
    "  object Pic:Image\n"
    "    ImageName=/p/a.HEIC\n"
    "    Action=RunPresentation other.kiv\n"
    "  end\n"
    "  object K:KeyPoint\n"
    "    object Hidden:Video\n"
    "      ClipGUID={C2}\n"
    "    end\n"
    "  end\n"
    "end\n"
    "[Slide2]\n"
    "object Container:Root\n"
    "  object V:Video\n"
    "    ClipGUID={c2}\n"
    "    DoStabilize=1\n"
    "    StartVideoTime=1500\n"
    "    Duration=2000\n"
    "    StabilizeStrength=7\n"
    "    FileName=/v/two.mp4\n"
    "  end\n"
    "end\n"
    "[Slide3]\n"
    "object Container:Root\n"
    "  object V2:Video\n"
    "    ClipGUID={C2}\n"
    "  end\n"
    "end\n"
    "[Times]\n"
    "opt_slidescount=3\n"
    "opt_synchpos1=5000\n"
    "opt_synchpos2=9000\n"
    "opt_synchpos3=12000\n";

TEST(ClipRecords, FoundByGUIDNameAndIndex) {
  TRef<TIniFile> Ini = IniFromText(CProject);
  TIniSection* Clips = Ini->FindSection(u"Tracks");
  EXPECT_EQ(FindVideoClipByGUID(Clips, u"{c1}")->GetName(), u"Clip1");
  EXPECT_EQ(FindVideoClipByGUID(Clips, u"{C9}"), nullptr);
  EXPECT_EQ(FindVideoClipByGUID(nullptr, u"{C1}"), nullptr);
  EXPECT_EQ(FindVideoClipByName(Clips, u"second")->GetName(), u"Clip2");
  // The box between the clips does not count.
  EXPECT_EQ(FindClipIndexByGUID(Clips, u"{C2}"), 1);
  EXPECT_EQ(FindClipIndexByGUID(Clips, u"{C3}"), -1);
  // The variable starts with old text so that the checks show it is overwritten. Index 2 is past
  // the last clip, and there the GUID is emptied too, so a caller does not keep the one from an
  // earlier call.
  String GUID = u"old";
  EXPECT_EQ(ReadGUIDAndNameOfClipWithIndex(Clips, 1, GUID), u"Second");
  EXPECT_EQ(GUID, u"{C2}");
  EXPECT_EQ(ReadGUIDAndNameOfClipWithIndex(Clips, 2, GUID), u"");
  EXPECT_EQ(GUID, u"");
  EXPECT_EQ(AddCycleNumberToClipIdent(u"{C1}", 3), u"3:{C1}");
  EXPECT_EQ(RemoveCycleNumberFromClipIdent(u"3:{C1}"), u"{C1}");
  // Without a number and colon in front, the answer is empty and not the unchanged identifier.
  EXPECT_EQ(RemoveCycleNumberFromClipIdent(u"{C1}"), u"");
}

TEST(VideoRecords, KeyPointsAreSkippedAndImagesCountOnRequest) {
  TRef<TIniFile> Ini = IniFromText(CProject);
  TIniSection* S1 = Ini->FindSection(u"Slide1");
  // An empty GUID asks for any video. Slide1 has one only inside a key point, so the answer is
  // still false.
  EXPECT_FALSE(FindVideoRecByGUID(S1, u"", false));
  EXPECT_FALSE(FindVideoRecByGUID(S1, u"{C2}", false));
  EXPECT_TRUE(FindVideoRecByGUID(S1, u"{ZZ}", true));  // a HEIC picture goes through the video decoder
  EXPECT_TRUE(FindVideoRecByGUID(Ini->FindSection(u"Slide2"), u"", false));
  EXPECT_TRUE(FindVideoRecByGUID(Ini->FindSection(u"Slide2"), u"{C2}", false));
  // A slide starts at the synch position of the slide before it, so the hit on Slide2 gives
  // opt_synchpos1, 5000. The use on Slide1 is inside a key point and does not count; otherwise the
  // answer would be 0.
  EXPECT_EQ(FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(Ini.Get(), u"{C2}"), 5000.0);
  EXPECT_EQ(FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(Ini.Get(), u"{C1}"), -1.0);
  // The first slide has no earlier position and starts at 0, so 0 is a real hit and only -1 means
  // not found.
  TRef<TIniFile> First = IniFromText("[Main]\n[Slide1]\nobject V:Audio\n  ClipGUID={X}\nend\n[Times]\nopt_slidescount=1\n");
  EXPECT_EQ(FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(First.Get(), u"{x}"), 0.0);
  // The same kind of slide without a [Main] section gives -1.
  TRef<TIniFile> NoMain = IniFromText("[Slide1]\nobject V:Audio\nend\n[Times]\nopt_slidescount=1\n");
  EXPECT_EQ(FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(NoMain.Get(), u""), -1.0);
}

TEST(SlideStructure, RootAndEffectAreCreatedOnce) {
  TRef<TIniFile> Ini = IniFromText("[Slide1]\nKFSD=0\n");
  TIniSection* S = Ini->FindSection(u"Slide1");
  EXPECT_EQ(FindEffectObject(S, false), nullptr);
  // A new effect object gets its keys in a fixed order, ref before stdidx. Asking again must
  // return the same object, and the count of 2 at the end shows that neither call added a second
  // one.
  TIniObject* E = FindEffectObject(S, true);
  ASSERT_TRUE(E);
  EXPECT_EQ(E->GetName(), u"TheEffect");
  EXPECT_EQ(E->GetItem(0)->GetName(), u"ref");
  EXPECT_EQ(E->GetItem(0)->GetValue(), u"default");
  EXPECT_EQ(E->GetItem(1)->GetName(), u"stdidx");
  EXPECT_EQ(E->GetItem(1)->GetValue(), u"0");
  EXPECT_EQ(FindEffectObject(S, true), E);
  TIniObject* Root = GetRootObjectInSlideSection(S);
  ASSERT_TRUE(Root);
  EXPECT_EQ(Root->GetName(), u"Container");
  EXPECT_EQ(Root->GetValue(), u"Root");
  EXPECT_EQ(GetRootObjectInSlideSection(S), Root);
  EXPECT_EQ(S->Objects->GetCount(), 2);
}

TEST(ProjectQueries, FirstVideoRunActionAndCustomSlides) {
  TRef<TIniFile> Ini = IniFromText(CProject);
  EXPECT_EQ(FirstVideoFN(Ini.Get()), u"/v/two.mp4");
  // This search enters key points, unlike FindVideoRecByGUID, which finds no video on the same
  // slide.
  EXPECT_EQ(FindFirstVideoRec(Ini->FindSection(u"Slide1"))->GetName(), u"Hidden");
  EXPECT_TRUE(FindRunSlideshowAction(Ini->FindSection(u"Slide1")));
  EXPECT_FALSE(FindRunSlideshowAction(Ini->FindSection(u"Slide2")));
  EXPECT_EQ(FindMusicObject(Ini->FindSection(u"Main"))->GetName(), u"Music");
  EXPECT_EQ(FindSlideWithGUID(Ini.Get(), u"{AAAA}"), nullptr);
  // The effect's custom list already names {AAAA}, but that is not enough: the lookup succeeds
  // only once the section effect_{AAAA} exists. GetSection creates it here.
  Ini->GetSection(u"effect_{AAAA}");
  EXPECT_NE(FindSlideWithGUID(Ini.Get(), u"{AAAA}"), nullptr);
}

TEST(RestoreAudioGuids, FillsEmptyAndMissingGUIDsOnly) {
  TRef<TIniFile> Ini = IniFromText(CProject);
  TIniObject* Music = FindMusicObject(Ini->FindSection(u"Main"));
  // Everything below the music object is filled at each depth, whatever its type, so the Marker
  // inside I2 counts as well. The music object itself gets no GUID, and I3 keeps the one it has. A
  // second run must therefore return 0.
  EXPECT_EQ(RestoreAudioGuids(Ini.Get()), 4);  // T1, I1, I2, Sub
  EXPECT_EQ(Music->FindIdent(u"GUID"), nullptr);
  const String I1 = TIniItem::GetValue(FindIniItem(Music, u"T1:I1:GUID", false));
  EXPECT_TRUE(IsGUIDText(I1)) << U8(I1);
  // A missing key is appended after the item's keys, before its objects.
  TIniObject* I2 = FindIniObject(Music, u"T1:I2");
  EXPECT_EQ(I2->GetItem(1)->GetName(), u"GUID");
  EXPECT_TRUE(IsGUIDText(I2->GetItem(1)->GetValue()));
  EXPECT_TRUE(IsGUIDText(TIniItem::GetValue(FindIniItem(Music, u"T1:I2:Sub:GUID", false))));
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Music, u"T1:I3:GUID", false)), u"{11111111-2222-3333-4444-555555555555}");
  EXPECT_NE(I1, TIniItem::GetValue(FindIniItem(Music, u"T1:GUID", false)));
  EXPECT_EQ(RestoreAudioGuids(Ini.Get()), 0);
  EXPECT_EQ(RestoreAudioGuids(IniFromText("[Main]\nx=1\n").Get()), 0);
  EXPECT_EQ(RestoreAudioGuids(nullptr), 0);
}

TEST(ObjectEdits, MuteAndUniqueIDsSkipKeyPoints) {
  TRef<TIniFile> Ini = IniFromText(CProject);
  TIniSection* S1 = Ini->FindSection(u"Slide1");
  RecMuteVideoObjects(Ini->FindSection(u"Slide2"));
  RecMuteVideoObjects(S1);
  // The mark is written to the slide object although it plays a clip, so the clip record is not
  // where to look for it.
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Ini->FindSection(u"Slide2"), u"Container:V:Mute", false)), u"1");
  EXPECT_EQ(FindIniItem(S1, u"Container:K:Hidden:Mute", false), nullptr);
  UniqueObjectsID(S1);
  const String A = TIniItem::GetValue(FindIniItem(S1, u"Container:GUID", false));
  const String B = TIniItem::GetValue(FindIniItem(S1, u"Container:Pic:GUID", false));
  EXPECT_TRUE(IsGUIDText(A));
  EXPECT_TRUE(IsGUIDText(B));
  EXPECT_NE(A, B);
  // The key point itself is left without a GUID, not just the objects inside it.
  EXPECT_EQ(FindIniItem(S1, u"Container:K:GUID", false), nullptr);
}

TEST(Stabilize, ListsRequestsWithTheirStretch) {
  TRef<TIniFile> Ini = IniFromText(CProject);
  // The lists start with a stray 9 to prove that old content is dropped and not added to. Entry
  // number n in each of them belongs to file number n in the returned list.
  std::vector<double> Starts{9}, Ends{9};
  std::vector<int32_t> Strengths{9};
  TRef<TStringList> Files = TRef<TStringList>::Adopt(FindVideoFilesToStabilize(Ini.Get(), Starts, Ends, Strengths));
  ASSERT_EQ(Files->GetCount(), 1);
  EXPECT_EQ(Files->GetString(0), u"/v/two.mp4");
  EXPECT_EQ(Starts, std::vector<double>{1500});
  // The end is the start plus the duration: 1500 + 2000 = 3500.
  EXPECT_EQ(Ends, std::vector<double>{3500});
  EXPECT_EQ(Strengths, std::vector<int32_t>{7});
}

// A whole project as text and whether any of its videos should be heard.
struct TAudibleCase {
  const char* Name;
  const char* Text;
  bool Audible;
};

class AudibleVideo : public testing::TestWithParam<TAudibleCase> {};

TEST_P(AudibleVideo, Answers) {
  TRef<TIniFile> Ini = IniFromText(GetParam().Text);
  // The tree is compared byte by byte before and after, because a lookup that creates missing
  // sections or keys would go unnoticed in the answer alone.
  const std::string Before = IniBytes(Ini.Get());
  EXPECT_EQ(IsNotMuteVideoInProject(Ini.Get()), GetParam().Audible);
  EXPECT_EQ(IniBytes(Ini.Get()), Before) << "the query changed the tree";
}

// A clip record overrules the object that plays it: in ClipDecides the record has no Mute, so the
// object's Mute=1 is ignored. AfterGap is silent because slides are counted from 1 and the walk
// ends at the first missing number. Sections for custom effects are reached through keys that
// begin with slide_ in lower case, so Slide_x leads nowhere. Here a video inside a key point does
// count.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudibleVideo,
    testing::Values(
        TAudibleCase{"PlainVideo", "[Slide1]\nobject V:Video\n  FileName=a.mp4\nend\n", true},
        TAudibleCase{"Muted", "[Slide1]\nobject V:Video\n  FileName=a.mp4\n  Mute=1\nend\n", false},
        TAudibleCase{"OnlyGif", "[Slide1]\nobject V:Video\n  FileName=a.GIF\nend\n[Slide2]\nobject A:Video\n  FileName=b.gif\nend\n", false},
        TAudibleCase{"DoubleSpeed", "[Slide1]\nobject V:Video\n  FileName=a.mp4\n  FPSMultiplier=2\nend\n", false},
        TAudibleCase{"SpeedCurve", "[Slide1]\nobject V:Audio\n  FileName=a.wav\n  UseSpeeds=1\nend\n", false},
        TAudibleCase{"MutedClip", "[Tracks]\nobject C:VideoClip\n  ClipGUID={C}\n  Mute=1\nend\n[Slide1]\nobject V:Video\n  ClipGUID={C}\nend\n", false},
        TAudibleCase{"ClipDecides", "[Tracks]\nobject C:VideoClip\n  ClipGUID={C}\nend\n[Slide1]\nobject V:Video\n  ClipGUID={C}\n  Mute=1\nend\n", true},
        TAudibleCase{"NestedInKeyPoint", "[Slide1]\nobject K:KeyPoint\n  object V:Video\n    FileName=a.mp4\n  end\nend\n", true},
        TAudibleCase{"AfterGap", "[Slide2]\nobject V:Video\n  FileName=a.mp4\nend\n", false},
        TAudibleCase{"CustomEffectSlide", "[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    slide_x={E1}\n  end\nend\n[effect_{E1}]\nobject V:Video\n  FileName=a.mp4\nend\n", true},
        TAudibleCase{"CustomKeyCaseCounts", "[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    Slide_x={E1}\n  end\nend\n[effect_{E1}]\nobject V:Video\n  FileName=a.mp4\nend\n", false},
        TAudibleCase{"Nothing", "[Other]\nx=1\n", false}),
    [](const testing::TestParamInfo<TAudibleCase>& I) { return std::string(I.param.Name); });

TEST(AudibleMusic, NeedsAnExistingFileDurationAndVolume) {
  TTempFolder Dir;
  // The file has to exist on disk but need not be playable; three bytes are enough.
  const std::string Mp3 = Dir.SysPath() + "/a.mp3";
  FILE* F = fopen(Mp3.c_str(), "wb");
  ASSERT_TRUE(F);
  fputs("ID3", F);
  fclose(F);
  // Builds a project with one track and one item, adding the given keys to each. The keys must
  // bring their own line ends. The first call is the audible baseline, and each of the next three
  // changes one thing to silence it.
  auto Project = [&](const std::string& ItemKeys, const std::string& TrackKeys) {
    return IniFromText("[Main]\nobject Music:Music\n  object T:TMusicTrack\n" + TrackKeys +
                       "    object I:TMusicItem\n      FileName=" + Mp3 + "\n" + ItemKeys + "    end\n  end\nend\n");
  };
  EXPECT_TRUE(IsNotMuteMusicInProject(Project("      Duration=100\n", "").Get()));
  EXPECT_FALSE(IsNotMuteMusicInProject(Project("      Duration=0\n", "").Get()));
  EXPECT_FALSE(IsNotMuteMusicInProject(Project("      Duration=100\n      Volume=0\n", "").Get()));
  EXPECT_FALSE(IsNotMuteMusicInProject(Project("      Duration=100\n", "    IsMute=1\n").Get()));
  TRef<TIniFile> Missing = IniFromText("[Main]\nobject Music:Music\n  object T:TMusicTrack\n    object I:TMusicItem\n"
                                       "      FileName=/no/such.mp3\n      Duration=100\n    end\n  end\nend\n");
  EXPECT_FALSE(IsNotMuteMusicInProject(Missing.Get()));
  // An empty project must stay empty: the query may look for [Main] but not create it.
  TRef<TIniFile> Empty = MakeRef<TIniFile>();
  EXPECT_FALSE(IsNotMuteMusicInProject(Empty.Get()));
  EXPECT_EQ(Empty->FindSection(u"Main"), nullptr);
}

TEST(OptionLists, NamesAndIndexes) {
  const std::vector<TByteString> Names{Data2ByteString("None"), Data2ByteString("Next slide"), Data2ByteString("Pause")};
  EXPECT_EQ(NameList2Idx(Data2ByteString("Pause"), Names, 3), Data2ByteString("2"));
  EXPECT_EQ(NameList2Idx(Data2ByteString("pause"), Names, 3), TByteString());
  // The last argument limits how many names are compared. With 2, only indexes 0 and 1 are tried,
  // and "Pause" at index 2 is not found.
  EXPECT_EQ(NameList2Idx(Data2ByteString("Pause"), Names, 2), TByteString());
  EXPECT_EQ(NameList2Idx(TByteString(), Names, 3), TByteString());
  EXPECT_EQ(Idx2NameList(Data2ByteString("2"), Names, 3), Data2ByteString("Pause"));
  // An index outside the list, or text that is no number, falls back to the first name.
  EXPECT_EQ(Idx2NameList(Data2ByteString("7"), Names, 3), Data2ByteString("None"));
  EXPECT_EQ(Idx2NameList(Data2ByteString("x"), Names, 3), Data2ByteString("None"));
  EXPECT_EQ(Idx2NameList(Data2ByteString("1"), Names, -1), Data2ByteString("None"));
  // An empty list has no first name to fall back to, so the given text comes back unchanged.
  EXPECT_EQ(Idx2NameList(Data2ByteString("1"), {}, 3), Data2ByteString("1"));
}

}  // namespace
