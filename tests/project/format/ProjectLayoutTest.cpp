/*
 * Checks the two built-in project templates and the helpers that clean or mask project data. The
 * parameterized tests run once per template and hold what both share: an exact load and save, line
 * format, versions and a single slide. The plain tests then pin what sets the templates apart,
 * such as section order and the main video object. The last group strips working items from a
 * loaded TIniFile and masks the viewing password for display. Tests load their own TIniFile, so
 * edits in one don't reach another.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProjectTestUtil.h"
#include "project/format/IniQueries.h"
#include "project/format/ProjectLayout.h"

namespace {

// Name becomes the suffix of the generated test name, so it must be made of characters GoogleTest
// accepts there. Bytes points at a template constant and owns nothing.
struct TTemplateCase {
  const char* Name;
  const TByteString* Bytes;
};

class ProjectTemplate : public testing::TestWithParam<TTemplateCase> {};

TEST_P(ProjectTemplate, LoadsAndSavesBackByteForByte) {
  const TByteString& Bytes = *GetParam().Bytes;
  TRef<TIniFile> Ini = IniFromBytes(Bytes);
  ASSERT_TRUE(Ini);
  const std::string Saved = IniBytes(Ini.Get());
  // A length mismatch stops here with two short numbers, before the comparison below would print
  // both whole texts.
  ASSERT_EQ(Saved.size(), size_t(Bytes.GetLen()));
  EXPECT_EQ(Saved, std::string(Bytes.View()));
}

TEST_P(ProjectTemplate, IsUTF8WithMarkAndCRLFLines) {
  const std::string_view T = GetParam().Bytes->View();
  ASSERT_TRUE(T.starts_with("\xEF\xBB\xBF[Main]\r\n"));
  ASSERT_TRUE(T.ends_with("opt_slidescount=1\r\n"));
  // Checks the pair from both sides, since either test alone would let a stray LF or a stray CR
  // through. The bounds come first in each condition, so neither end of the text is overrun.
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I] == '\n') {
      ASSERT_TRUE(I > 0 && T[I - 1] == '\r') << "bare LF at " << I;
    }
    if (T[I] == '\r') {
      ASSERT_TRUE(I + 1 < T.size() && T[I + 1] == '\n') << "bare CR at " << I;
    }
  }
}

TEST_P(ProjectTemplate, HoldsTheCurrentVersionAndOneSlide) {
  TRef<TIniFile> Ini = IniFromBytes(*GetParam().Bytes);
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Ini->ReadInteger(u"Main", u"minorversion", 0), KivMinorVersion);
  EXPECT_EQ(Ini->ReadString(u"Main", u"globalversion", u""), u"1");
  EXPECT_EQ(Ini->ReadString(u"Main", u"KivVersion", u""), u"11.012");
  EXPECT_EQ(Ini->ReadString(u"Main", u"opt_scr_width", u""), u"1920");
  EXPECT_EQ(Ini->ReadString(u"Main", u"opt_scr_height", u""), u"1080");
  EXPECT_EQ(Ini->ReadString(u"Main", u"opt_bcolorStyle", u""), u"1");
  // The default "x" tells an empty value from an absent key: a missing opt_Pass would give back
  // "x" and fail.
  EXPECT_EQ(Ini->ReadString(u"Main", u"opt_Pass", u"x"), u"");
  EXPECT_EQ(Ini->ReadInteger(u"Times", u"opt_slidescount", 0), 1);
  ASSERT_TRUE(Ini->FindSection(u"Tracks"));
  ASSERT_TRUE(Ini->FindSection(u"Slide1"));
  EXPECT_FALSE(Ini->FindSection(u"Slide2"));
  TIniSection* Main = Ini->FindSection(u"Main");
  EXPECT_TRUE(FindIniObject(Main, u"Music"));
  // A colon path steps through objects by name and ends at an item, here the item "time" inside
  // the object "TheEffect".
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Main, u"TheEffect:time", false)), u"2000");
  EXPECT_TRUE(FindIniObject(Ini->FindSection(u"Slide1"), u"Container"));
  EXPECT_EQ(Ini->ReadString(u"Slide1", u"ScaleMode", u""), u"1");
}

INSTANTIATE_TEST_SUITE_P(Templates, ProjectTemplate,
                         testing::Values(TTemplateCase{"Empty", &CEMPTY_KIV}, TTemplateCase{"VideoSample", &CVIDEOSAMPLE_KIV}),
                         [](const testing::TestParamInfo<TTemplateCase>& I) { return std::string(I.param.Name); });

// Section names in file order.
std::u16string SectionOrder(TIniFile* Ini) {
  // Ends each name with a semicolon, so one string comparison covers names, order and count: three
  // sections A, B, C give "A;B;C;".
  std::u16string R;
  for (int32_t I = 0; I < Ini->Sections->GetCount(); ++I) R += Ini->Sections->GetItem(I)->GetName() + u";";
  return R;
}

TEST(ProjectTemplateContent, EmptyProjectHasDissolveAndDefOwnTime) {
  TRef<TIniFile> Ini = IniFromBytes(CEMPTY_KIV);
  EXPECT_EQ(SectionOrder(Ini.Get()), u"Main;Tracks;Slide1;Times;");
  TIniSection* Main = Ini->FindSection(u"Main");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Main, u"TheEffect:dissolve:stdidx", false)), u"2");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Main, u"TheEffect:dissolve:group", false)), u"GroupBasic");
  EXPECT_EQ(Main->GetString(u"projectname", u""), u"Empty");
  EXPECT_EQ(Main->GetString(u"AspectRatio", u"x"), u"");
  TIniSection* Slide = Ini->FindSection(u"Slide1");
  // Only presence is checked here, while the video template's GUID below is compared with a fixed
  // constant.
  EXPECT_FALSE(Slide->GetString(u"SlideID", u"").empty());
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Slide, u"TheEffect:ref", false)), u"defowntime");
  EXPECT_EQ(Ini->ReadString(u"Times", u"opt_synchpos1", u""), u"1");
}

// This template has an Effects section between Slide1 and Times, and its slide refers to "quick"
// where the empty project's refers to "defowntime".
TEST(ProjectTemplateContent, VideoSampleHoldsMainVideoWithFixedGUID) {
  TRef<TIniFile> Ini = IniFromBytes(CVIDEOSAMPLE_KIV);
  EXPECT_EQ(SectionOrder(Ini.Get()), u"Main;Tracks;Slide1;Effects;Times;");
  TIniSection* Main = Ini->FindSection(u"Main");
  EXPECT_FALSE(FindIniObject(Main, u"TheEffect:dissolve"));
  EXPECT_EQ(Main->GetString(u"projectname", u""), u"VideoPrj");
  EXPECT_EQ(Main->GetString(u"AspectRatio", u""), u"16-9");
  TIniSection* Slide = Ini->FindSection(u"Slide1");
  TIniObject* Video = FindIniObject(Slide, u"Container:MainVideo");
  ASSERT_TRUE(Video);
  EXPECT_EQ(Video->GetValue(), u"Video");
  // Must stop the test on failure: the lines below index item 0 and the last two items.
  ASSERT_GT(Video->GetCount(), 2);
  EXPECT_EQ(Video->GetItem(0)->GetName(), u"GUID");
  EXPECT_EQ(Video->GetItem(0)->GetValue(), CVideoSampleGUID);
  EXPECT_TRUE(IsGUIDText(CVideoSampleGUID));
  // The key point comes after the keys, "TreeNode=3" last of all.
  TIniItem* Last = Video->GetItem(Video->GetCount() - 1);
  EXPECT_EQ(Last->GetName(), u"TreeNode");
  EXPECT_EQ(Last->GetValue(), u"3");
  // Objects and plain keys share one ordered item list, so position matters: the key point object
  // sits just before the closing TreeNode key.
  EXPECT_TRUE(Video->GetItem(Video->GetCount() - 2)->IsA(ic_Object));
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Video, u"KeyPoint1:Origin", false)), u"SlideBegin");
  EXPECT_EQ(Video->GetString(u"FileName", u"x"), u"");
  EXPECT_EQ(Video->GetString(u"ImageIndex", u""), u"1");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Slide, u"TheEffect:ref", false)), u"quick");
  EXPECT_TRUE(FindIniObject(Ini->FindSection(u"Effects"), u"global"));
  EXPECT_TRUE(FindIniObject(Ini->FindSection(u"Effects"), u"local"));
  EXPECT_EQ(Ini->ReadString(u"Times", u"opt_synchpos1", u""), u"0");
}

// Seven removals are expected. Main loses $sel, its own undoid, $tmp inside A and the object $B;
// Slide1 loses its own undoid, $x and $cache two objects down. The undoid=3 inside A stays,
// because that name counts as working data only directly under a section.
TEST(ProjectWorkingData, DollarItemsGoAtAnyDepthAndUndoIdOnlyAtTheTop) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\n$sel=1\nundoid=7\nkeep=1\nobject A:Image\n  $tmp=2\n  undoid=3\n  object $B:KeyPoint\n  end\nend\n"
      "[Slide1]\nundoid=9\n$x=1\nobject Container:Root\n  object V:Video\n    $cache=1\n    FileName=a\n  end\nend\n");
  EXPECT_EQ(RemoveWorkingItems(Ini.Get()), 7);
  const std::string Text = IniBytes(Ini.Get());
  // Searching the saved text covers names at any depth, so a leftover can't hide in an object the
  // checks below don't visit.
  EXPECT_EQ(Text.find('$'), std::string::npos) << Text;
  TIniSection* Main = Ini->FindSection(u"Main");
  EXPECT_FALSE(Main->FindIdent(u"undoid"));
  EXPECT_TRUE(Main->FindIdent(u"keep"));
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Main, u"A:undoid", false)), u"3");
  EXPECT_FALSE(Ini->FindSection(u"Slide1")->FindIdent(u"undoid"));
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Ini->FindSection(u"Slide1"), u"Container:V:FileName", false)), u"a");
}

TEST(ProjectWorkingData, TemplatesHoldNone) {
  for (const TByteString* T : {&CEMPTY_KIV, &CVIDEOSAMPLE_KIV}) {
    TRef<TIniFile> Ini = IniFromBytes(*T);
    // Zero removals and unchanged bytes together show that cleaning a fresh template is a no-op.
    EXPECT_EQ(RemoveWorkingItems(Ini.Get()), 0);
    EXPECT_EQ(IniBytes(Ini.Get()), std::string(T->View()));
  }
}

// A key is private only as a pair of section and name, compared without regard to case; the same
// name under Slide1 is shown.
TEST(ProjectPrivateKeys, ViewingPasswordIsNeverShown) {
  EXPECT_TRUE(IsPrivateProjectKey(u"Main", u"opt_Pass"));
  EXPECT_TRUE(IsPrivateProjectKey(u"main", u"OPT_PASS"));
  EXPECT_FALSE(IsPrivateProjectKey(u"Main", u"opt_usepass"));
  EXPECT_FALSE(IsPrivateProjectKey(u"Slide1", u"opt_Pass"));
  // The mask has three stars for a six-letter value, so it doesn't give away the length. An empty
  // value stays empty, which lets a reader see that none is set.
  EXPECT_EQ(ShowableProjectValue(u"Main", u"opt_Pass", u"secret"), u"***");
  EXPECT_EQ(ShowableProjectValue(u"Main", u"opt_Pass", u""), u"");
  EXPECT_EQ(ShowableProjectValue(u"Main", u"opt_usepass", u"1"), u"1");
  // The password stays in the file as stored.
  TRef<TIniFile> Ini = IniFromBytes(CEMPTY_KIV);
  Ini->WriteString(u"Main", u"opt_Pass", u"secret");
  // Including the line end in the search proves that nothing was added after the value.
  EXPECT_NE(IniBytes(Ini.Get()).find("opt_Pass=secret\r\n"), std::string::npos);
}

}  // namespace
