/*
 * Checks the upkeep of clip records, the VideoClip objects in [Tracks] that slide objects refer to
 * by ClipGUID. Each test builds a small project from INI text, runs the functions on the live tree
 * and reads the records back from it. Functions that walk the project get a callback that hands
 * out sections by name, and the fixture logs those requests so a test can prove what was read.
 * Later checks in a test build on the edits made by earlier ones, and the true or false answers
 * are compared with whether records changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "project/model/ClipMasters.h"

namespace {

// Five slides; clip A is played on slides 1 and 3, clip B on slide 4.
constexpr const char* CClipProject =
    "[Tracks]\n"
    "object ClipA:VideoClip\n"
    "  ClipGUID={A}\n"
    "  FileName=/v/a.mp4\n"
    "end\n"
    "object ClipB:VideoClip\n"
    "  ClipGUID={B}\n"
    "  MasterID=vB\n"
    "  StartSlideIdx=3\n"
    "end\n"
    "[Slide1]\n"
    "object Frame:Frame\n"
    "  object V1:Video\n"
    "    GUID=v1\n"
    "    ClipGUID={A}\n"
    "  end\n"
    "end\n"
    "[Slide2]\n"
    "object K:KeyPoint\n"
    "  object Hidden:Video\n"
    "    GUID=hidden\n"
    "    ClipGUID={A}\n"
    "    Master=1\n"
    "  end\n"
    "end\n"
    "[Slide3]\n"
    "object V3:Audio\n"
    "  GUID=v3\n"
    "  ClipGUID={A}\n"
    "end\n"
    "[Slide4]\n"
    "object VB:Video\n"
    "  GUID=vB\n"
    "  ClipGUID={B}\n"
    "end\n"
    "[Slide5]\n"
    "x=1\n";

// Holds one project and the section names asked for so far. The callback from Sections captures
// this struct's address, so the struct must stay in place for as long as the callback is used.
struct TClipProject {
  TRef<TIniFile> Ini;
  std::vector<std::string> Asked;
  explicit TClipProject(const std::string& Text = CClipProject) : Ini(IniFromText(Text)) {}
  TGetProjSectionCallback Sections() {
    return [this](const String& Name) -> TIniList* {
      Asked.push_back(U8(Name));
      return Ini->FindSection(Name);
    };
  }
  // A deleted clip reads as "gone" and a clip without the key as "-", so the two cases cannot be
  // confused. The [Tracks] section must exist, because its lookup is not checked for null.
  std::string Clip(const char16_t* Name, const char16_t* Key) {
    TIniObject* O = Ini->FindSection(u"Tracks")->FindObject(Name);
    return O ? U8(O->GetString(Key, u"-")) : "gone";
  }
};

}  // namespace

TEST(ClipMasters, MastersFollowTheMarkAndTheFirstUser) {
  TClipProject P;
  // No mark: the first user in slide order; a key point's objects do not count.
  EXPECT_TRUE(CorrectMasterVideoIniData(P.Sections()));
  EXPECT_EQ(P.Clip(u"ClipA", u"MasterID"), "v1");
  EXPECT_EQ(P.Clip(u"ClipA", u"StartSlideIdx"), "0");
  // ClipB already right: unchanged keys, still answers false.
  EXPECT_EQ(P.Clip(u"ClipB", u"MasterID"), "vB");
  EXPECT_EQ(P.Clip(u"ClipB", u"StartSlideIdx"), "3");
  EXPECT_FALSE(CorrectMasterVideoIniData(P.Sections()));

  // The second user marked "Master" wins and answers true.
  P.Ini->FindSection(u"Slide3")->FindObject(u"V3")->SetString(u"Master", u"1");
  EXPECT_TRUE(CorrectMasterVideoIniData(P.Sections()));
  EXPECT_EQ(P.Clip(u"ClipA", u"MasterID"), "v3");
  // The index counts from zero, so Slide3 is stored as 2.
  EXPECT_EQ(P.Clip(u"ClipA", u"StartSlideIdx"), "2");
}

TEST(ClipMasters, AStaleMasterAndAMovedMaster) {
  TClipProject P;
  // ClipA names vB as master, but vB plays clip B: the first user of A takes over.
  P.Ini->FindSection(u"Tracks")->FindObject(u"ClipA")->SetString(u"MasterID", u"vB");
  EXPECT_TRUE(CorrectMasterVideoIniData(P.Sections()));
  EXPECT_EQ(P.Clip(u"ClipA", u"MasterID"), "v1");

  // Slide 4 (B's master) moves to position 5: StartSlideIdx 3 -> 4, true.
  TIniSection* S4 = P.Ini->FindSection(u"Slide4");
  TIniSection* S5 = P.Ini->FindSection(u"Slide5");
  // The names are swapped through a third one so that no two sections share a name at any step.
  // Clip B's section ends up as Slide5, which is index 4.
  S4->SetName(u"Tmp");
  S5->SetName(u"Slide4");
  S4->SetName(u"Slide5");
  EXPECT_TRUE(CorrectMasterVideoIniData(P.Sections()));
  EXPECT_EQ(P.Clip(u"ClipB", u"StartSlideIdx"), "4");
}

TEST(ClipMasters, UnusedClipsAreDeleted) {
  TClipProject P;
  TIniSection* Tracks = P.Ini->FindSection(u"Tracks");
  // NoGuid names a real video as its master but has no ClipGUID, while Dangling has a GUID that no
  // slide object uses. Either lack is enough for deletion.
  TIniObject* Empty = new TIniObject(Tracks, u"NoGuid", u"VideoClip");
  Empty->SetString(u"MasterID", u"v1");
  TIniObject* Dangling = new TIniObject(Tracks, u"Dangling", u"VideoClip");
  Dangling->SetString(u"ClipGUID", u"{C}");
  Dangling->SetString(u"MasterID", u"nobody");
  ASSERT_TRUE(CorrectMasterVideoIniData(P.Sections()));
  EXPECT_TRUE(DeleteUnusedClips(P.Sections()));
  EXPECT_EQ(P.Clip(u"NoGuid", u"MasterID"), "gone");
  EXPECT_EQ(P.Clip(u"Dangling", u"MasterID"), "gone");
  EXPECT_EQ(P.Clip(u"ClipA", u"MasterID"), "v1");
  EXPECT_EQ(P.Clip(u"ClipB", u"MasterID"), "vB");
  EXPECT_FALSE(DeleteUnusedClips(P.Sections()));
}

TEST(ClipMasters, AProjectWithoutClipsIsNotWalked) {
  TClipProject P("[Slide1]\nobject V:Video\n  GUID=v\nend\n");
  const std::string Before = IniBytes(P.Ini.Get());
  EXPECT_FALSE(CorrectMasterVideoIniData(P.Sections()));
  EXPECT_FALSE(DeleteUnusedClips(P.Sections()));
  // One entry for each call: both functions ask for [Tracks], get null and stop, so [Slide1] is
  // not requested.
  EXPECT_EQ(P.Asked, (std::vector<std::string>{"Tracks", "Tracks"}));
  EXPECT_EQ(IniBytes(P.Ini.Get()), Before);
}

TEST(ClipMasters, ClipsCopiedBetweenProjects) {
  TClipProject P;
  // The record is called Old, not ClipA, so only its GUID can match it to the source clip.
  auto Target = IniFromText("[Tracks]\nobject Old:VideoClip\n  ClipGUID={a}\nend\n");
  TIniList* To = Target->FindSection(u"Tracks");
  AddClipsToExistingProject(P.Ini->FindSection(u"Tracks"), To);
  ASSERT_EQ(To->GetCount(), 2);  // {A} matches {a} (case ignored); {B} is added
  EXPECT_NE(To->FindObject(u"ClipB"), nullptr);

  auto Used = IniFromText("[Out]\n");
  TIniList* Out = Used->FindSection(u"Out");
  CollectVideoClipsUsedInSubtree(P.Ini->FindSection(u"Slide1"), P.Ini->FindSection(u"Tracks"), Out);
  CollectVideoClipsUsedInSubtree(P.Ini->FindSection(u"Slide2"), P.Ini->FindSection(u"Tracks"), Out);
  ASSERT_EQ(Out->GetCount(), 1);  // the key point's video is not looked at
  EXPECT_EQ(U8(Out->GetItem(0)->GetName()), "ClipA");
}

TEST(ClipMasters, ConvertedVideosReplaceTheirFiles) {
  TClipProject P;
  TIniList* Clips = P.Ini->FindSection(u"Tracks");
  TRef<TStringList> Waiting = MakeRef<TStringList>();
  Waiting->Add(u"{A}");
  MarkVideosForConvert(P.Ini->FindSection(u"Slide1"), Clips, Waiting.Get());
  EXPECT_EQ(P.Clip(u"ClipA", u"WaitForConvert"), "1");

  bool ClipChanged = false;
  // V1 has no FileName of its own, so the file is compared and replaced in the clip record. Here
  // the old name differs from the record's /v/a.mp4 and nothing matches; the next call names the
  // right file and also resets WaitForConvert.
  EXPECT_FALSE(ReplaceConvertedVideo(P.Ini->FindSection(u"Slide1"), Clips, u"/v/other.mp4", u"/v/new.mp4", false,
                                     ClipChanged));
  EXPECT_TRUE(ReplaceConvertedVideo(P.Ini->FindSection(u"Slide1"), Clips, u"/v/a.mp4", u"/v/new.mp4", false,
                                    ClipChanged));
  EXPECT_TRUE(ClipChanged);
  EXPECT_EQ(P.Clip(u"ClipA", u"FileName"), "/v/new.mp4");
  EXPECT_EQ(P.Clip(u"ClipA", u"WaitForConvert"), "0");
}
