/*
 * Checks how a slide's main objects, the pictures and videos that carry an ImageIndex, are found,
 * numbered and edited. A table of small slides goes through the index queries, which must agree on
 * which object has the lowest index and which file it shows. Further tests cover the callback form
 * of the search, reading and writing video settings through a clip record, renumbering pasted
 * objects and cancelling a walk. All trees are built from INI text, and edits are checked by
 * reading the same tree again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "project/format/IniQueries.h"
#include "project/model/MainObjects.h"

namespace {

// One slide and the answers expected from each query on it. MinFile is empty when the object with
// the lowest index names no file, or when there is no such object.
struct TIndexCase {
  const char* Name;
  const char* Slide;  // objects inside [S]
  int32_t Min;
  int32_t MinUnused;
  const char16_t* MinFile;
  const char16_t* MainVideoFile;  // nullptr: no main video
};

class MainObjectIndexes : public testing::TestWithParam<TIndexCase> {};

// The clip section is the same for every case, but only a video whose ClipGUID is {C} takes its
// file from there. P starts with a marker name, so the test also proves that the parameters stay
// untouched when there is no main video.
TEST_P(MainObjectIndexes, Answers) {
  const TIndexCase& C = GetParam();
  TRef<TIniFile> Ini = IniFromText(std::string("[Tracks]\nobject C:VideoClip\n  ClipGUID={C}\n  FileName=/clip.mp4\n"
                                               "  StartVideoTime=100\n  Duration=900\n  FPSMultiplier=0.5\n  Mute=1\nend\n[S]\n") +
                                   C.Slide);
  TIniSection* S = Ini->FindSection(u"S");
  TIniSection* Clips = Ini->FindSection(u"Tracks");
  EXPECT_EQ(GetMinObjIndex(S), C.Min);
  EXPECT_EQ(GetMinUnusedMainObjIndex(S), C.MinUnused);
  EXPECT_EQ(GetFNOfObjectWithMinIndex(S, Clips), C.MinFile);
  TVideoIniParams P;
  P.FileName = u"untouched";
  const bool HasVideo = GetMainVideoParams(S, Clips, P);
  EXPECT_EQ(HasVideo, C.MainVideoFile != nullptr);
  EXPECT_EQ(P.FileName, HasVideo ? C.MainVideoFile : u"untouched");
}

// MinUnused is the first free number counted from 1: indexes 1, 2 and 4 give 3, and a lone 5 gives
// 1. A video is the main video only if it holds the lowest index, so PictureLowest has none
// although it contains a video. An index of 0 counts as a minimum, while text that is empty or not
// a number does not count at all.
INSTANTIATE_TEST_SUITE_P(
    Slides, MainObjectIndexes,
    testing::Values(
        TIndexCase{"VideoLowest", "object P:Image\n  ImageIndex=2\n  ImageName=/p.jpg\nend\nobject V:Video\n  ImageIndex=1\n  FileName=/v.mp4\nend\n",
                   1, 3, u"/v.mp4", u"/v.mp4"},
        TIndexCase{"PictureLowest", "object P:Image\n  ImageIndex=1\n  ImageName=/p.jpg\nend\nobject V:Video\n  ImageIndex=2\n  FileName=/v.mp4\nend\n",
                   1, 3, u"/p.jpg", nullptr},
        TIndexCase{"Gap", "object A:Image\n  ImageIndex=1\nend\nobject B:Image\n  ImageIndex=2\nend\nobject C:Video\n  ImageIndex=4\nend\n",
                   1, 3, u"", nullptr},
        TIndexCase{"None", "object A:Image\n  ImageName=/a.jpg\nend\nobject B:Box\n  ImageIndex=1\nend\n", NoMainObjIndex, 1, u"", nullptr},
        TIndexCase{"KeyPointsSkipped", "object K:KeyPoint\n  object V:Video\n    ImageIndex=1\n  end\nend\nobject P:Image\n  ImageIndex=5\n  ImageName=/p.jpg\nend\n",
                   5, 1, u"/p.jpg", nullptr},
        TIndexCase{"Nested", "object R:Root\n  object G:Box\n    object V:Video\n      ImageIndex=3\n      ClipGUID={C}\n      FileName=/own.mp4\n    end\n  end\nend\n",
                   3, 1, u"/clip.mp4", u"/clip.mp4"},
        TIndexCase{"Unparsable", "object A:Image\n  ImageIndex=x\nend\nobject B:Image\n  ImageIndex=\nend\n", NoMainObjIndex, 1, u"", nullptr},
        TIndexCase{"ZeroCounts", "object A:Image\n  ImageIndex=0\n  ImageName=/zero.jpg\nend\n", 0, 1, u"/zero.jpg", nullptr},
        TIndexCase{"LastOfSharedIndexNamesTheFile", "object A:Image\n  ImageIndex=1\n  ImageName=/a.jpg\nend\nobject B:Image\n  ImageIndex=1\n  ImageName=/b.jpg\nend\n",
                   1, 2, u"/b.jpg", nullptr}),
    [](const testing::TestParamInfo<TIndexCase>& I) { return std::string(I.param.Name); });

TEST(MainObjects, FindWithIndexAndCallback) {
  TRef<TIniFile> Ini = IniFromText(
      "[S]\nobject A:Image\n  ImageIndex=2\nend\nobject B:Video\n  ImageIndex=2\nend\nobject C:Image\n  ImageIndex=3\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  // An index of -1 asks for the lowest one present. A and B share 2, and the last of them is
  // returned.
  EXPECT_EQ(FindMainObjectsWithIndex(S, nullptr, -1)->GetName(), u"B");
  EXPECT_EQ(FindMainObjectsWithIndex(S, nullptr, 3)->GetName(), u"C");
  EXPECT_EQ(FindMainObjectsWithIndex(S, nullptr, 1), nullptr);
  EXPECT_EQ(FindMainObjectsWithIndex(nullptr, nullptr, -1), nullptr);
  std::vector<String> Seen;
  // With a callback every match is reported, A as well as B, and the return value is null. Callers
  // must not read that null as "nothing found".
  EXPECT_EQ(FindMainObjectsWithIndex(S, [&](TIniObject* O) { Seen.push_back(O->GetName()); }, -1), nullptr);
  EXPECT_EQ(Seen, (std::vector<String>{u"A", u"B"}));
  EXPECT_EQ(GetMinUnusedMainObjIndex(nullptr), 1);
}

TEST(MainVideoParams, ReadAndWrittenThroughTheClipRecord) {
  TRef<TIniFile> Ini = IniFromText(
      "[Tracks]\nobject C:VideoClip\n  ClipGUID={C}\n  FileName=/clip.mp4\n  StartVideoTime=100\n  Duration=900\n"
      "  FPSMultiplier=0.5\n  Mute=1\n  StartKivTime=40\nend\n"
      "[S]\nobject V:Video\n  ImageIndex=1\n  ClipGUID={c}\n  FileName=/own.mp4\nend\n"
      "[T]\nobject V:Video\n  ImageIndex=1\n  FileName=/own.mp4\n  Duration=300\nend\n");
  TIniSection* Clips = Ini->FindSection(u"Tracks");
  TVideoIniParams P;
  // The object's {c} matches the record's {C} regardless of case, and the record's file wins over
  // the object's own /own.mp4.
  ASSERT_TRUE(GetMainVideoParams(Ini->FindSection(u"S"), Clips, P));
  EXPECT_EQ(P.FileName, u"/clip.mp4");
  EXPECT_EQ(P.StartVideoTime, 100);
  EXPECT_EQ(P.Duration, 900);
  EXPECT_EQ(P.FPSMultiplier, 0.5);
  EXPECT_EQ(P.StartKivTime, 40);
  EXPECT_TRUE(P.Mute);
  EXPECT_TRUE(P.FromClip);

  TVideoIniParams Own;
  // This video names no clip, so its own keys are read; the missing FPSMultiplier and Mute fall
  // back to 1.0 and false.
  ASSERT_TRUE(GetMainVideoParams(Ini->FindSection(u"T"), Clips, Own));
  EXPECT_EQ(Own.FileName, u"/own.mp4");
  EXPECT_EQ(Own.Duration, 300);
  EXPECT_EQ(Own.FPSMultiplier, 1.0);
  EXPECT_FALSE(Own.Mute);
  EXPECT_FALSE(Own.FromClip);

  // The values fill the fields by position: 6 must land in StartKivTime and 1.25 in FPSMultiplier,
  // so a change in field order breaks these checks.
  TVideoIniParams New{u"/new.mp4", 5, 6, 7, false, 1.25, false};
  SetMainVideoParams(Ini->FindSection(u"S"), Clips, New);
  TIniObject* Clip = FindIniObject(Clips, u"C");
  EXPECT_EQ(Clip->GetString(u"FileName", u""), u"/new.mp4");
  EXPECT_EQ(Clip->GetString(u"FPSMultiplier", u""), u"1.25");
  EXPECT_EQ(Clip->GetString(u"Mute", u""), u"0");
  EXPECT_EQ(Clip->GetString(u"StartKivTime", u""), u"6");
  // The object itself keeps its own file.
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Ini->FindSection(u"S"), u"V:FileName", false)), u"/own.mp4");
}

TEST(CorrectImgIdxOnPaste, FilesKeepTheirNumbersAndClashesGoAbove) {
  TRef<TIniFile> Ini = IniFromText(
      "[Target]\nobject A:Image\n  ImageIndex=1\n  ImageName=/a.jpg\nend\nobject B:Video\n  ImageIndex=2\n  FileName=/b.mp4\nend\n"
      "[Pasted]\n"
      "object P1:Image\n  ImageIndex=1\n  ImageName=/a.jpg\nend\n"   // same index and file: unchanged
      "object P2:Image\n  ImageIndex=1\n  ImageName=/b.mp4\nend\n"   // clash; file known under 2
      "object P3:Image\n  ImageIndex=2\n  ImageName=/c.jpg\nend\n"   // clash; new file: 3
      "object P4:Image\n  ImageIndex=7\n  ImageName=/d.jpg\nend\n"   // free index: kept
      "object P5:Image\n  ImageIndex=1\n  ImageName=/e.jpg\nend\n"   // clash: above 7
      "object P6:Box\n  ImageIndex=1\nend\n"                          // no file: not renumbered
      "object P7:Image\n  ImageIndex=0\n  ImageName=/f.jpg\nend\n");  // 0 is not pasted
  // Objects are handled in order, and the highest number in use grows along the way. P3 gets 3
  // although P4 further down carries 7; P5 comes after P4 and therefore gets 8.
  CorrectImgIdxOnPaste(Ini->FindSection(u"Pasted"), Ini->FindSection(u"Target"));
  auto Index = [&](const char16_t* Name) { return Ini->FindSection(u"Pasted")->FindObject(Name)->GetString(u"ImageIndex", u""); };
  EXPECT_EQ(Index(u"P1"), u"1");
  EXPECT_EQ(Index(u"P2"), u"2");
  EXPECT_EQ(Index(u"P3"), u"3");
  EXPECT_EQ(Index(u"P4"), u"7");
  EXPECT_EQ(Index(u"P5"), u"8");
  EXPECT_EQ(Index(u"P6"), u"1");
  EXPECT_EQ(Index(u"P7"), u"0");
}

TEST(RecScanForMainImage, CancelEndsOnlyTheCurrentLevel) {
  TRef<TIniFile> Ini = IniFromText(
      "[S]\nobject G:Box\n  object A:Image\n    ImageIndex=1\n  end\n  object B:Image\n    ImageIndex=2\n  end\nend\n"
      "object K:KeyPoint\n  object C:Video\n    ImageIndex=3\n  end\nend\nobject D:Image\n  ImageIndex=\nend\n");
  std::vector<String> Seen;
  // Cancel is set at A, so its sibling B is skipped, but the level above goes on to K. Unlike the
  // index queries, this walk enters key points and reports C. D is left out because its ImageIndex
  // is empty.
  RecScanForMainImage(nullptr, Ini->FindSection(u"S"), [&](TRefObject*, TIniObject* O, bool& Cancel) {
    Seen.push_back(O->GetName());
    Cancel = O->GetName() == u"A";
  });
  EXPECT_EQ(Seen, (std::vector<String>{u"A", u"C"}));
}

}  // namespace
