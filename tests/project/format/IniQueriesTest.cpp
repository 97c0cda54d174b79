/*
 * Checks the functions that search, walk and change the object tree of a project's INI text. They
 * cover paths joined by ':', the order of enumeration, slide and key point times, moving file
 * names between absolute and relative form, and the tables of type names. Each test parses its own
 * small tree, so what one test changes cannot reach another. Results are mostly read back through
 * FindIniItem and FindIniObject, so a fault in those lookups shows up in many tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "project/format/IniQueries.h"

namespace {

// The lookups depend on this shape: A is both a key and an object, two siblings are named Twin and
// only the second holds Inner, and the key point lies inside a video.
constexpr const char* CSlide =
    "[Slide1]\n"
    "A=key of the section\n"
    "object Container:Root\n"
    "  object MainVideo:Video\n"
    "    FileName=/v/a.mp4\n"
    "    object KeyPoint1:KeyPoint\n"
    "      Time=5\n"
    "    end\n"
    "  end\n"
    "  object Twin:Image\n"
    "    ImageName=first\n"
    "  end\n"
    "  object Twin:Image\n"
    "    ImageName=second\n"
    "    object Inner:Box\n"
    "      Deep=1\n"
    "    end\n"
    "  end\n"
    "end\n"
    "object A:Text\n"
    "  Text=the object named A\n"
    "end\n";

struct TPathCase {
  const char* Path;
  const char16_t* Want;  // value of the item found; nullptr: nil
};

class FindIniItemPath : public testing::TestWithParam<TPathCase> {};

TEST_P(FindIniItemPath, FindsTheItem) {
  TRef<TIniFile> Ini = IniFromText(CSlide);
  // With false, a path that leads nowhere has to give nil instead of a new key.
  TIniItem* I = FindIniItem(Ini->FindSection(u"Slide1"), SysPathToString(GetParam().Path), false);
  if (!GetParam().Want) {
    EXPECT_EQ(I, nullptr);
    return;
  }
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->GetValue(), GetParam().Want);
}

// The value of an object is its type, so "A" giving "Text" shows that the object was found and not
// the key.
INSTANTIATE_TEST_SUITE_P(
    Paths, FindIniItemPath,
    testing::Values(TPathCase{"Container:MainVideo:FileName", u"/v/a.mp4"},
                    TPathCase{"container:mainvideo:filename", u"/v/a.mp4"},
                    TPathCase{"Container:MainVideo:KeyPoint1:Time", u"5"},
                    // The second sibling of one name is searched with the same tail.
                    TPathCase{"Container:Twin:Inner:Deep", u"1"},
                    TPathCase{"Container:Twin:ImageName", u"first"},
                    // Without ':' the object wins over a key of that name.
                    TPathCase{"A", u"Text"}, TPathCase{"Container:Missing:FileName", nullptr},
                    TPathCase{"Nothing", nullptr}, TPathCase{"Container:MainVideo:Nope", nullptr}));

TEST(FindIniItem, EmptyPathIsTheListAndNilStaysNil) {
  TRef<TIniFile> Ini = IniFromText(CSlide);
  TIniSection* S = Ini->FindSection(u"Slide1");
  EXPECT_EQ(FindIniItem(S, u"", false), S);
  EXPECT_EQ(FindIniItem(nullptr, u"", true), nullptr);
  // Nil stays nil even when creation is asked for, as there is no list to hold the key.
  EXPECT_EQ(FindIniItem(nullptr, u"x", true), nullptr);
}

TEST(FindIniItem, CreatesKeysButNeverObjects) {
  TRef<TIniFile> Ini = IniFromText(CSlide);
  TIniSection* S = Ini->FindSection(u"Slide1");
  // The objects on this path exist, so only the last part is created, inside MainVideo.
  TIniItem* New = FindIniItem(S, u"Container:MainVideo:Mute", true);
  ASSERT_TRUE(New);
  EXPECT_EQ(New->Owner, FindIniObject(S, u"Container:MainVideo"));
  // A missing object in the middle: a plain key named by the remaining path.
  TIniItem* Odd = FindIniItem(S, u"NoSuch:B", true);
  ASSERT_TRUE(Odd);
  EXPECT_EQ(Odd->Owner, S);
  EXPECT_EQ(Odd->GetName(), u"NoSuch:B");
  EXPECT_EQ(FindIniIdent(S, u"NoSuch:B", false), Odd);
  // FileName exists but is a key, so the search for objects does not return it.
  EXPECT_EQ(FindIniObject(S, u"Container:MainVideo:FileName"), nullptr);
}

TEST(BuildIniObjectPath, NamesFromTheSectionDown) {
  TRef<TIniFile> Ini = IniFromText(CSlide);
  TIniSection* S = Ini->FindSection(u"Slide1");
  TIniObject* K = FindIniObject(S, u"Container:MainVideo:KeyPoint1");
  ASSERT_TRUE(K);
  // The section's own name is left out, which lets the path be fed back to FindIniItem with the
  // same section as its start.
  EXPECT_EQ(BuildIniObjectPath(K), u"Container:MainVideo:KeyPoint1");
  EXPECT_EQ(FindIniItem(S, BuildIniObjectPath(K), false), K);
  EXPECT_EQ(BuildIniObjectPath(S), u"");
  EXPECT_EQ(GetIniRoot(K), Ini.Get());
}

// Collects names in the order of the calls; an empty Type selects the untyped enumeration. The
// name is recorded before Cancel is set, so the object that cancels is the last one seen, unless
// the enumeration still calls for others.
std::vector<String> Visit(TIniList* L, const String& Type, const String& CancelAt) {
  std::vector<String> Seen;
  auto H = [&](TIniList* O, bool& Cancel) {
    Seen.push_back(O->GetName());
    if (O->GetName() == CancelAt) Cancel = true;
  };
  if (Type.empty())
    EnumIniObject(L, H);
  else
    EnumIniObjectType(L, Type, H);
  return Seen;
}

TEST(EnumIniObject, VisitsChildrenBeforeTheirOwners) {
  TRef<TIniFile> Ini = IniFromText(CSlide);
  TIniSection* S = Ini->FindSection(u"Slide1");
  EXPECT_EQ(Visit(S, u"", u""),
            (std::vector<String>{u"KeyPoint1", u"MainVideo", u"Twin", u"Inner", u"Twin", u"Container", u"A"}));
  // Cancelling ends the whole walk: Container, which owns MainVideo, is not visited any more.
  EXPECT_EQ(Visit(S, u"", u"MainVideo"), (std::vector<String>{u"KeyPoint1", u"MainVideo"}));
  EXPECT_TRUE(EnumIniObject(S, [](TIniList*, bool& C) { C = true; }));
  // A nil list returns before the handler is needed, so a null handler does no harm here.
  EXPECT_FALSE(EnumIniObject(nullptr, nullptr));
}

TEST(EnumIniObjectType, MatchingOwnerStillVisitedAfterItsSubtreeCancelled) {
  TRef<TIniFile> Ini = IniFromText(
      "[S]\nobject Outer:Box\n  object In1:box\n  end\n  object In2:Box\n  end\nend\nobject After:Box\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  EXPECT_EQ(Visit(S, u"BOX", u""), (std::vector<String>{u"In1", u"In2", u"Outer", u"After"}));
  // In1 cancels, so its sibling In2 and the later After are skipped, but Outer, which owns In1 and
  // matches the type, still gets its call. The untyped enumeration differs in this.
  EXPECT_EQ(Visit(S, u"Box", u"In1"), (std::vector<String>{u"In1", u"Outer"}));
  EXPECT_EQ(Visit(S, u"Image", u""), std::vector<String>{});
}

TEST(WalkIniObjects, PreOrderWithKeyPointsSkippedOnRequest) {
  TRef<TIniFile> Ini = IniFromText(CSlide);
  TIniSection* S = Ini->FindSection(u"Slide1");
  std::vector<String> All, NoKeys;
  // push_back returns nothing, so the comma makes false the lambda's result, and the walk goes on.
  WalkIniObjects(S, false, [&](TIniObject* O) { return All.push_back(O->GetName()), false; });
  WalkIniObjects(S, true, [&](TIniObject* O) { return NoKeys.push_back(O->GetName()), false; });
  EXPECT_EQ(All, (std::vector<String>{u"Container", u"MainVideo", u"KeyPoint1", u"Twin", u"Twin", u"Inner", u"A"}));
  EXPECT_EQ(NoKeys, (std::vector<String>{u"Container", u"MainVideo", u"Twin", u"Twin", u"Inner", u"A"}));
}

TEST(FindIniObjectByType, StepsThroughDirectChildren) {
  TRef<TIniFile> Ini = IniFromText(CSlide);
  TIniObject* Root = FindIniObject(Ini->FindSection(u"Slide1"), u"Container");
  TIniObject* First = FindIniObjectByType(Root, u"image", nullptr);
  ASSERT_TRUE(First);
  // The last argument is the object to continue after; nullptr starts at the first child.
  TIniObject* Second = FindIniObjectByType(Root, u"IMAGE", First);
  ASSERT_TRUE(Second);
  EXPECT_EQ(Second->GetString(u"ImageName", u""), u"second");
  EXPECT_EQ(FindIniObjectByType(Root, u"Image", Second), nullptr);
  // The tree does hold a Box, but inside the second Twin, and only direct children count.
  EXPECT_EQ(FindIniObjectByType(Root, u"Box", nullptr), nullptr);
}

TEST(AppendIni, ObjectsAreCopiedAndKeysFollowTheirPaths) {
  TRef<TIniFile> Src = IniFromText("[S]\nx=1\nobject O:Box\n  y=2\nend\n");
  TRef<TIniFile> Dst = IniFromText("[D]\nobject O:Box\nend\n");
  AppendIniObject(Src->FindSection(u"S"), Dst->FindSection(u"D"));
  EXPECT_TRUE(FindIniObject(Src->FindSection(u"S"), u"O"));
  // The first "O" lacks "y": the copy behind it is searched with the same tail.
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Dst->FindSection(u"D"), u"O:y", false)), u"2");
  // Objects of one name are not merged, so the copy stands beside the "O" that was there.
  EXPECT_EQ(Dst->FindSection(u"D")->Objects->GetCount(), 2);
  TRef<TIniFile> Keys = IniFromText("[K]\nx=1\nO:z=3\n");
  AppendIniSection(Keys->FindSection(u"K"), Dst->FindSection(u"D"));
  EXPECT_EQ(Dst->ReadString(u"D", u"x", u""), u"1");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Dst->FindSection(u"D"), u"O:z", false)), u"3");
}

TEST(SlideTimes, CountStopsAtTheFirstGap) {
  TRef<TIniFile> Ini = IniFromText("[Times]\nopt_synchpos1=1000\nopt_synchpos2=2500\nopt_synchpos4=9000\nopt_synchpos3=x\n");
  TIniSection* T = Ini->FindSection(u"Times");
  // Slide 3 counts although its time is no number, and the order of the keys does not matter. Only
  // a missing number ends the count.
  EXPECT_EQ(GetSlideCount(T), 4);
  TRef<TIniFile> Gap = IniFromText("[Times]\nopt_synchpos1=1\nopt_synchpos2=2\nopt_synchpos4=4\n");
  EXPECT_EQ(GetSlideCount(Gap->FindSection(u"Times")), 2);
  EXPECT_EQ(GetSlideStartTime(T, 2), 2500);
  EXPECT_EQ(GetSlideStartTime(T, 3), 0);
  EXPECT_EQ(GetSlideTime(T, 1), 1000);
  // A slide lasts from the start before it to its own: 2500 - 1000 = 1500. Slide 3 reads as 0, so
  // slide 4 gets 9000 - 0.
  EXPECT_EQ(GetSlideTime(T, 2), 1500);
  EXPECT_EQ(GetSlideTime(T, 3), 0);  // not a number: 0 - 2500 is below 1
  EXPECT_EQ(GetSlideTime(T, 4), 9000);
  EXPECT_EQ(GetSlideCount(nullptr), 0);
}

struct TKeyCase {
  int32_t T, P, B, N;
  const char16_t* Origin;
  const char16_t* Time;
};

class KeyPointTime : public testing::TestWithParam<TKeyCase> {};

// Storing picks an origin and an offset from it; reading with the same three numbers has to give
// the same time again.
TEST_P(KeyPointTime, StoresAndReadsBack) {
  const TKeyCase& C = GetParam();
  TRef<TIniObject> K = MakeRef<TIniObject>();
  EXPECT_TRUE(SetKeyPointTime(C.T, C.P, C.B, C.N, K.Get()));
  EXPECT_EQ(K->GetString(u"Origin", u""), C.Origin);
  EXPECT_EQ(K->GetString(u"Time", u""), C.Time);
  EXPECT_EQ(GetKeyPointTime(K.Get(), C.P, C.B, C.N), C.T);
}

// 5000 is 4000 + 1000, so it is stored as SlideEnd with offset 0, and 500 equals P, so it becomes
// PrevEffectEnd. A time of 0 stays on SlideBegin although P is 0 as well. Times on no edge,
// negative ones included, are kept unchanged from SlideBegin.
INSTANTIATE_TEST_SUITE_P(Cases, KeyPointTime,
                         testing::Values(TKeyCase{0, 0, 4000, 1000, u"SlideBegin", u"0"},
                                         TKeyCase{5000, 500, 4000, 1000, u"SlideEnd", u"0"},
                                         TKeyCase{500, 500, 4000, 1000, u"PrevEffectEnd", u"0"},
                                         // B + N equals both P and T: the end wins.
                                         TKeyCase{700, 700, 700, 0, u"SlideEnd", u"0"},
                                         TKeyCase{0, 0, 0, 0, u"SlideEnd", u"0"},
                                         TKeyCase{1234, 500, 4000, 1000, u"SlideBegin", u"1234"},
                                         TKeyCase{-20, 0, 4000, 1000, u"SlideBegin", u"-20"}));

TEST(KeyPointTimeOrigins, EachOriginCountsFromItsEdge) {
  TRef<TIniFile> Ini = IniFromText(
      "[S]\nobject a:KeyPoint\n  Origin=slidebegin\n  Time=10\nend\nobject b:KeyPoint\n  Origin=PrevEffectEnd\n  Time=10\nend\n"
      "object c:KeyPoint\n  Origin=NEXTEFFECTBEGIN\n  Time=10\nend\nobject d:KeyPoint\n  Origin=SlideEnd\n  Time=-10\nend\n"
      "object e:KeyPoint\n  Origin=elsewhere\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  // The numbers give each origin its own sum: 300 + 10, 4000 + 10 and 4000 + 700 - 10. Origin
  // names match without case, and an unknown one without a time gives 0.
  const int32_t P = 300, B = 4000, N = 700;
  EXPECT_EQ(GetKeyPointTime(FindIniObject(S, u"a"), P, B, N), 10);
  EXPECT_EQ(GetKeyPointTime(FindIniObject(S, u"b"), P, B, N), 310);
  EXPECT_EQ(GetKeyPointTime(FindIniObject(S, u"c"), P, B, N), 4010);
  EXPECT_EQ(GetKeyPointTime(FindIniObject(S, u"d"), P, B, N), 4690);
  EXPECT_EQ(GetKeyPointTime(FindIniObject(S, u"e"), P, B, N), 0);

  // Turns offsets into times from the slide's beginning, so c becomes 4000 + 10.
  KeyPointLinkOff(S, P, B, N);
  EXPECT_EQ(FindIniObject(S, u"c")->GetString(u"Origin", u""), u"SlideBegin");
  EXPECT_EQ(FindIniObject(S, u"c")->GetString(u"Time", u""), u"4010");
  EXPECT_EQ(FindIniObject(S, u"d")->GetString(u"Time", u""), u"4690");

  // Re-linking: only times on an edge move; "NextEffectBegin" is never written.
  FindIniObject(S, u"a")->SetString(u"Time", u"4700");
  FindIniObject(S, u"b")->SetString(u"Time", u"300");
  KeyPointLinkOn(S, P, B, N);
  EXPECT_EQ(FindIniObject(S, u"a")->GetString(u"Origin", u""), u"SlideEnd");
  EXPECT_EQ(FindIniObject(S, u"b")->GetString(u"Origin", u""), u"PrevEffectEnd");
  EXPECT_EQ(FindIniObject(S, u"c")->GetString(u"Origin", u""), u"SlideBegin");
  EXPECT_EQ(FindIniObject(S, u"c")->GetString(u"Time", u""), u"4010");
}

// Empty text is not relative, and neither is a name with a colon, even without a drive letter.
TEST(IsRelativePath, Rules) {
  EXPECT_TRUE(IsRelativePath(u"pics/a.jpg"));
  EXPECT_TRUE(IsRelativePath(u"..\\a.jpg"));
  EXPECT_FALSE(IsRelativePath(u""));
  EXPECT_FALSE(IsRelativePath(u"/pics/a.jpg"));
  EXPECT_FALSE(IsRelativePath(u"C:\\a.jpg"));
  EXPECT_FALSE(IsRelativePath(u"pics:a"));
}

TEST(FilePathParser, MovesObjectFilesBetweenAbsoluteAndRelative) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nProjectFilePath=/shows/p.kiv\n"
      "[Slide1]\nobject Container:Root\n  object I:Image\n    ImageName=/shows/pics/a.jpg\n  end\n"
      "  object V:Video\n    FileName=/other/v.mp4\n    Picture=/shows/x.jpg\n  end\nend\n"
      "[Slide2]\nobject M:Image\n  ImageName=/shows/b.png\nend\n");
  // The base is the folder of ProjectFilePath, "/shows/". A file outside it gets "../", and the
  // objects of both slides are treated.
  EXPECT_TRUE(RemoveAbsolutePath(Ini.Get()));
  TIniSection* S1 = Ini->FindSection(u"Slide1");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S1, u"Container:I:ImageName", false)), u"pics/a.jpg");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S1, u"Container:V:FileName", false)), u"../other/v.mp4");
  // Only "ImageName" and "FileName" are treated.
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S1, u"Container:V:Picture", false)), u"/shows/x.jpg");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Ini->FindSection(u"Slide2"), u"M:ImageName", false)), u"b.png");

  TRef<TKIVFilePathParser> Parser = MakeRef<TKIVFilePathParser>();
  // The "../" is resolved against the folder, giving "/other/v.mp4" and not
  // "/shows/../other/v.mp4". The folder passed does not stay behind in BaseFolder.
  Parser->Relative2Absolute(S1, u"/shows/");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S1, u"Container:I:ImageName", false)), u"/shows/pics/a.jpg");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S1, u"Container:V:FileName", false)), u"/other/v.mp4");
  EXPECT_TRUE(Parser->BaseFolder.empty());
}

TEST(ObjectTypes, NamesCompareWithoutCase) {
  EXPECT_EQ(GetIniObjectType(u"keypoint"), kivKeyPoint);
  EXPECT_EQ(GetIniObjectType(u"MainVideo"), kivMainVideo);
  EXPECT_EQ(GetIniObjectType(u"viewport"), kivViewPort);
  EXPECT_EQ(GetIniObjectType(u"Root"), kivUnknown);
  EXPECT_EQ(GetIniObjectType(u""), kivUnknown);
  // Relies on kivUnknown following all the real types. Each type's name has to lead back to the
  // same number, so a missing or doubled name fails here.
  for (int32_t I = 0; I < kivUnknown; ++I) EXPECT_EQ(GetIniObjectType(KIVObjectTypeName(TKIVObjectTypes(I))), I);
}

}  // namespace

namespace {

// The tables are indexed by enum values, so an entry added to only one side shifts all that
// follow. A property set holds one bit per property, as 1u << kptShadow shows, and one property
// may stand for several keys, such as ScaleX and ScaleY.
TEST(Vocabulary, PropertyTablesLineUp) {
  EXPECT_EQ(String(CKIV_ProprtyTypes[kptAutoMainImage]), u"AutoMainImage");
  EXPECT_EQ(String(CIniItems[kptZoom]), u"ScaleX,ScaleY");
  EXPECT_EQ(String(CIniItems[kptAutoMainImage]), u"Picture");
  EXPECT_EQ(CKIVObjectTypes[kivKeyPoint], TKIVPropertyTypes(0x0F));
  EXPECT_EQ(CKIVObjectTypes[kivButton], CKIVObjectTypes[kivText]);
  EXPECT_EQ(CKIVObjectTypes[kivBox], TKIVPropertyTypes(1u << kptShadow));
  EXPECT_EQ(CKIVObjectTypes[kivMask], 0);
  EXPECT_EQ(String(CKIV_KeyTypes[5]), u"AutoKey");
  EXPECT_EQ(String(CINI_FileIdents[1]), u"Picture");
}

}  // namespace

namespace {

TEST(SmallLookups, ExactNamesEscapesAndTypeNames) {
  TRef<TIniFile> Ini = IniFromText("[S]\nobject main:Image\nend\nobject Main:Video\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  // Both spellings exist, so the type Video proves that the second object was chosen by its exact
  // letters.
  EXPECT_EQ(FindIniObjectExact(S, u"Main")->GetValue(), u"Video");
  EXPECT_EQ(FindIniObjectExact(S, u"MAIN"), nullptr);
  EXPECT_EQ(FindIniObjectExact(nullptr, u"Main"), nullptr);
  EXPECT_EQ(EscapeIniPathName(u"a:b"), u"a/:b");
  // The escape sign '/' is doubled itself, so an escaped colon cannot be confused with a slash
  // before a separator.
  EXPECT_EQ(EscapeIniPathName(u"x/y:"), u"x//y/:");
  TKIVObjectTypes T = kivUnknown;
  EXPECT_TRUE(IniObjectTypeByName(u"Box", T));
  EXPECT_EQ(T, kivBox);
  EXPECT_TRUE(IniObjectTypeByName(u"KeyPoint", T));
  EXPECT_EQ(T, kivKeyPoint);
  EXPECT_FALSE(IniObjectTypeByName(u"box", T));
  EXPECT_FALSE(IniObjectTypeByName(u"Video", T));
  // A failed lookup leaves T as it was. Unlike GetIniObjectType, this one minds letter case.
  EXPECT_EQ(T, kivKeyPoint);
}

}  // namespace
