/*
 * Exercises the operations that work on whole effect stores: syncing a project with a store,
 * repairing slide copies, cloning, exporting, and loading store files from disk. Most tests build
 * one or two TEffectDoc objects from INI text, call a free function on their managers, and compare
 * captions, revisions or whole key lists afterwards. The revision number decides which side of a
 * sync or repair is the newer one. Tests that touch the disk work in a temporary folder or read
 * prepared data files. Two pieces of global state are involved, the revision clock and the virtual
 * file system, and the tests using them put them back.
 */
#include "slideshow/effects/EffectStores.h"

#include <gtest/gtest.h>

#include "../../files/virtual/ResourceTreeTools.h"
#include "EffectTestDoc.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "files/FileUtils.h"
#include "files/virtual/VirtFileSystem.h"
#include "slideshow/effects/HashListIgnoreCase.h"

namespace {

using Strings = std::vector<std::string>;

// A null Revision leaves the revision line out altogether, which is different from writing 0. The
// other two arguments must not be null, because they are appended to a string.
std::string Fade(const char* Revision, const char* Caption, const char* Checked) {
  return std::string("[Main]\nobject TheEffect:AnEffect\n  object fade:dissolve\n    caption=") + Caption +
         (Revision ? std::string("\n    revision=") + Revision : std::string()) + "\n    checked=" + Checked +
         "\n  end\nend\n";
}

struct TSyncCase {
  // Null means that this side has no revision key.
  const char* ProjectRevision;
  const char* StoreRevision;
  // The expected result of SyncEffects, 0 when neither side was changed.
  int32_t Flags;
  const char* ProjectAfter;  // caption, checked
  const char* StoreAfter;
};

class SyncEffectsCase : public ::testing::TestWithParam<TSyncCase> {};

// The project is the first argument and thus the Dst side of the flags, the store is the Src side.
// The two start with different captions and checked values, so the final state shows which side
// each value came from.
TEST_P(SyncEffectsCase, NewerRevisionWins) {
  const TSyncCase& C = GetParam();
  TEffectDoc Project(Fade(C.ProjectRevision, "Project", "0"));
  TEffectDoc Store(Fade(C.StoreRevision, "Store", "1"));
  EXPECT_EQ(SyncEffects(Project.M.Get(), Store.M.Get()), C.Flags);
  auto State = [](TEffectDoc& D) {
    TEffectProp* E = D.M->FindEffect(u"fade");
    return StringToSysPath(E->GetPropValue(u"caption") + u"," + E->GetPropValue(u"checked"));
  };
  EXPECT_EQ(State(Project), C.ProjectAfter);
  EXPECT_EQ(State(Store), C.StoreAfter);
}

// In the first row 45000.5 is older than 45001, so the project takes the caption but keeps its own
// 0. The opposite direction differs: in the second row the store takes the project's caption and
// its 0 as well, losing its 1. A missing revision counts as older than 0.5. Equal or doubly
// missing revisions change nothing, even though the captions differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncEffectsCase,
    ::testing::Values(TSyncCase{"45000.5", "45001", SyncDstUpdated, "Store,0", "Store,1"},  // keeps checked state
                      TSyncCase{"45002", "45001", SyncSrcUpdated, "Project,0", "Project,0"},
                      TSyncCase{nullptr, "0.5", SyncDstUpdated, "Store,0", "Store,1"},
                      TSyncCase{"45001", "45001", 0, "Project,0", "Store,1"},
                      TSyncCase{nullptr, nullptr, 0, "Project,0", "Store,1"}));

// Syncing updates entries present on both sides and doesn't add absent ones. The full text of both
// documents is compared, so a stray write to some other key would show up too.
TEST(SyncEffects, EntryOnOneSideOnlyChangesNothing) {
  TEffectDoc Project("[Main]\nobject TheEffect:AnEffect\n  object a:x\n    revision=9\n  end\nend\n");
  TEffectDoc Store("[Main]\nobject TheEffect:AnEffect\n  object b:x\n    revision=1\n  end\nend\n");
  const std::string P = IniText(Project.Ini.Get());
  const std::string S = IniText(Store.Ini.Get());
  EXPECT_EQ(SyncEffects(Project.M.Get(), Store.M.Get()), 0);
  EXPECT_EQ(IniText(Project.Ini.Get()), P);
  EXPECT_EQ(IniText(Store.Ini.Get()), S);
}

// A custom entry is not complete without the sections it refers to. When the store's revision 2
// replaces revision 1, the project's reference changes from {P1} to {S1}, and the section of that
// name must arrive with it. The store keeps its own section.
TEST(SyncEffects, CustomSectionsFollowTheNewerEntry) {
  TEffectDoc Project(
      "[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    revision=1\n    slide_1={P1}\n  end\nend\n"
      "[effect_{P1}]\nMarker=old\n");
  TEffectDoc Store(
      "[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    revision=2\n    slide_1={S1}\n  end\nend\n"
      "[effect_{S1}]\nMarker=new\n");
  EXPECT_EQ(SyncEffects(Project.M.Get(), Store.M.Get()), SyncDstUpdated);
  EXPECT_EQ(Value(Project.M->FindEffect(u"c")->FIni, u"slide_1"), "{S1}");
  EXPECT_EQ(Keys(Project.Section(u"effect_{S1}")), Strings{"Marker=new"});
  EXPECT_EQ(Keys(Store.Section(u"effect_{S1}")), Strings{"Marker=new"});
}

// Each slide tests one condition. Slide1 refers to a custom entry with a newer revision and has
// its own variant, time and smoothline, Slide2 has the same revision as the entry, and Slide3 is
// outdated but refers to an entry that is not custom.
constexpr const char* CRepair =
    "[Main]\n"
    "object TheEffect:AnEffect\n"
    "  object c:custom\n"
    "    caption=New\n"
    "    revision=2\n"
    "    sectionfield=dir\n"
    "    key=dir\n"
    "    dir=11\n"
    "    slide_10={A}\n"
    "    slide_01={B}\n"
    "    smoothline=0.9\n"
    "  end\n"
    "  object d:dissolve\n"
    "    revision=5\n"
    "  end\n"
    "end\n"
    "[Times]\n"
    "opt_slidescount=3\n"
    "[Slide1]\n"
    "object TheEffect:AnEffect\n"
    "  ref=c\n"
    "  revision=1\n"
    "  caption=Old\n"
    "  dir=01\n"
    "  time=700\n"
    "  smoothline=0.2\n"
    "end\n"
    "[Slide2]\n"
    "object TheEffect:AnEffect\n"
    "  ref=c\n"
    "  revision=2\n"
    "  caption=Same\n"
    "end\n"
    "[Slide3]\n"
    "object TheEffect:AnEffect\n"
    "  ref=d\n"
    "  revision=1\n"
    "end\n";

TEST(RepairLocalEffects, CustomSlidesTakeStoreEntryButKeepTheirOwnSettings) {
  TEffectDoc D(CRepair);
  // Both lists are taken before the repair, as they are the reference for slides that must stay
  // unchanged.
  const Strings Slide2 = Keys(D.SlideEffect(1));
  const Strings Slide3 = Keys(D.SlideEffect(2));
  RepairLocalEffects(D.M.Get());
  // Caption and revision come from the store entry, while dir=01, smoothline=0.2, ref and time=700
  // are the slide's own. Keys shared with the store keep the store's order, and the slide's
  // remaining keys follow at the end.
  EXPECT_EQ(Keys(D.SlideEffect(0)), (Strings{"caption=New", "revision=2", "sectionfield=dir", "key=dir", "dir=01",
                                             "slide_10={A}", "slide_01={B}", "smoothline=0.2", "ref=c", "time=700"}));
  EXPECT_EQ(Keys(D.SlideEffect(1)), Slide2);  // same revision
  EXPECT_EQ(Keys(D.SlideEffect(2)), Slide3);  // not a custom effect
}

// Has the signature of the clock hook. Noon is used so that the resulting day count has the
// fraction .5, which also proves that the time of day is included.
TDateTime FixedNoon() {
  TDateTime T;
  T.Year = 2026;
  T.Month = 12;
  T.Day = 14;
  T.Hour = 12;
  return T;
}

TEST(EffectRevision, StampsDayCountOfTheClock) {
  TEffectDoc D(Fade("1", "x", "0"));
  const auto Saved = EffectRevisionClock;
  EffectRevisionClock = &FixedNoon;
  TIniItem* Item = NewEffectRevision(D.M->FindEffect(u"fade"));
  // The clock is global, so it is restored before the first assertion. A failing ASSERT leaves the
  // test at once and would otherwise hand the fixed time to later tests.
  EffectRevisionClock = Saved;
  ASSERT_NE(Item, nullptr);
  EXPECT_DOUBLE_EQ(D.M->FindEffect(u"fade")->GetRevision(), 46370.5);  // days since 1899-12-30
}

// A custom effect owns a section in the document and a folder on disk named after its id, here c
// below the store folder. The clone needs its own version of both.
TEST(CloneEffect, CopyGetsOwnSectionsAndResourceFolder) {
  TTempFolder Tmp;
  PutFile(Tmp / u"c/a.png", "A");
  TEffectDoc D("[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    caption=C\n    slide_1={S}\n  end\nend\n"
               "[effect_{S}]\nMarker=1\n");
  D.M->SetStoreFolder(Tmp.Path());
  TEffectProp* Copy = CloneEffect(D.M.Get(), D.M->FindEffect(u"c"), u"Copy");
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->GetPropValue(u"caption"), u"Copy");
  const String Ref = Copy->GetSectionRef(0)->GetValue();
  EXPECT_NE(Ref, u"{S}");
  TIniList* Section = D.Section(u"effect_" + Ref);
  ASSERT_NE(Section, nullptr);
  // Changing the copy's section and then reading the original's shows that they are separate
  // objects; different names alone would not prove it.
  Section->SetString(u"Marker", u"2");
  EXPECT_EQ(Value(D.Section(u"effect_{S}"), u"Marker"), "1");
  EXPECT_EQ(GetFile(D.M->GetEffectFolder(Copy->GetEffID()) + u"a.png"), "A");
}

// An unused name is returned unchanged. Otherwise a number goes before the extension and rises
// until the name is free, so with a.png and a_1.png present the result is a_2.png. The files may
// be empty because just their existence counts. Of a name with folders in it, the last part alone
// is used.
TEST(EffectStoreFiles, GenerateResourceFileNameCounts) {
  TTempFolder Tmp;
  EXPECT_EQ(GenerateResourceFileName(Tmp.Path(), u"a.png"), Tmp / u"a.png");
  PutFile(Tmp / u"a.png", "");
  PutFile(Tmp / u"a_1.png", "");
  EXPECT_EQ(GenerateResourceFileName(Tmp.Path(), u"a.png"), Tmp / u"a_2.png");
  EXPECT_EQ(GenerateResourceFileName(Tmp.Path(), u"../x/a.png"), Tmp / u"a_2.png");  // stays in the folder
}

// The four folders hold stores that differ in byte order mark and line ending. Each one must load
// with the same entries and yield the same text again, so the way a file was written must not show
// once it has been read.
TEST(EffectStoreFiles, StoresWrittenElsewhereReadTheSame) {
  std::string First;
  for (const char* Form : {"bom_crlf", "bom_lf", "nobom_crlf", "nobom_lf"}) {
    SCOPED_TRACE(Form);
    InitVirtFileSystem(StringToCommaList(SysPathToString(TestDataDir()) + u"/effects/" + SysPathToString(Form), '|'),
                       -1);
    const String Name = GetEffectFilename();
    EXPECT_TRUE(Name.ends_with(u"/Transitions/effectstore.ini"));
    EXPECT_TRUE(GetUserEffectFilename().ends_with(u"/Transitions/effectuser.ini"));
    auto Ini = MakeRef<TIniFile>();
    ASSERT_TRUE(Ini->LoadFromFile(Name));
    // The store is already in memory at this point, so the virtual file system can be cleared
    // before the next form is mounted.
    ClearVirtFileSystem();
    auto M = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini.Get()));
    EXPECT_EQ(M->GetCount(), 5);
    EXPECT_EQ(M->GetTime(), 1800);
    EXPECT_EQ(M->FindEffect(u"FADE")->GetRevision(), 45001.0);
    EXPECT_EQ(M->FindEffect(u"fade")->GetChecked(), cbs_Neutral);
    TEffectProp* Swirl = M->FindEffect(u"swirl");
    EXPECT_EQ(Swirl->GetChecked(), cbs_Checked);
    EXPECT_EQ(Swirl->GetSectionsCount(), 1);
    EXPECT_NE(Swirl->GetResource(0, false), nullptr);
    // Lets go of the manager before the document is turned into text.
    M.Reset();
    const std::string Text = IniText(Ini.Get());
    // The first form supplies the reference and is compared with itself; the other three are the
    // real checks.
    if (First.empty()) First = Text;
    EXPECT_EQ(Text, First);
  }
}

// The exported file is laid out differently from a store: the entry's keys stand directly in
// [Main] instead of in a child object, and the sections follow under their own names. CoverMode is
// missing from the source section and is added on the way out.
TEST(EffectStoreFiles, ExportWritesEntryAndSections) {
  TTempFolder Tmp;
  TEffectDoc D("[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    caption=C\n    slide_1={S}\n  end\nend\n"
               "[effect_{S}]\nMarker=1\n");
  ASSERT_TRUE(SaveEffToIniFile_(Tmp / u"c.ini", D.M->FindEffect(u"c")));
  auto Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromFile(Tmp / u"c.ini"));
  EXPECT_EQ(Ini->ReadString(u"Main", u"caption", {}), u"C");
  EXPECT_EQ(Ini->ReadString(u"effect_{S}", u"Marker", {}), u"1");
  EXPECT_EQ(Ini->ReadString(u"effect_{S}", u"CoverMode", {}), u"1");
}

TEST(HashListIgnoreCase, HashesFoldedLowBytes) {
  auto H = MakeRef<THashListIgnoreCase>(251);
  // Letters are folded first and each step moves the hash up by four bits, so Ab gives 0x61 * 16 +
  // 0x62 = 0x672.
  EXPECT_EQ(H->GetHash(u"Ab"), 0x61u * 16 + 0x62u);
  EXPECT_EQ(H->GetHash(u"\u0100"), 0x01u);  // folds to U+0101, low byte 1
  EXPECT_EQ(H->GetHash(u"SLIDE_0010_01"), H->GetHash(u"slide_0010_01"));
  // Long keys keep to 28 bits.
  EXPECT_LE(H->GetHash(u"a much longer key than eight characters"), 0x0FFFFFFFu);
  // The result isn't needed here. Asking for a key adds it, and the next line finds it under a
  // different case.
  H->GetKeyItem(u"Caption");
  EXPECT_TRUE(H->IsKeyExists(u"CAPTION"));
  H->Clear(false);
}

TEST(EffectStoreFiles, ClearEffectKeepsListedNames) {
  TEffectDoc D("[Main]\nobject TheEffect:AnEffect\n  object e:x\n    caption=C\n    group=G\n    x=1\n    "
               "Y=2\n  end\nend\n");
  TEffectProp* E = D.M->FindEffect(u"e");
  // The names to keep are matched without regard to case in both directions, CAPTION against
  // caption and y against Y. The result is the number of keys removed, here group and x.
  EXPECT_EQ(ClearEffect(E, {u"CAPTION", u"y"}), 2);
  EXPECT_EQ(Keys(E->FIni), (Strings{"caption=C", "Y=2"}));
  EXPECT_EQ(RemoveUnusedEffects_(D.M.Get()), 0);
}

// The first half copies a store entry over an older one with the same id, and the second copies
// the settings of one slide to another.
TEST(EffectCopies, CopyEffectsAndWriteSlideEffect) {
  TEffectDoc Store(Fade("7", "Fade", "1"));
  TEffectDoc D(
      "[Main]\nobject TheEffect:AnEffect\n  object fade:dissolve\n    caption=Old\n  end\nend\n"
      "[Times]\nopt_slidescount=1\n[Slide1]\n");
  EXPECT_EQ(CopyEffects(Store.M.Get(), D.M.Get(), true), 0);
  EXPECT_EQ(D.M->GetCountEx(false), 1);  // updated in place, virtual entries matched by id
  EXPECT_EQ(D.M->FindEffect(u"fade")->GetPropValue(u"caption"), u"Fade");
  EXPECT_EQ(D.M->FindEffect(u"fade")->GetRevision(), 7.0);

  TEffectDoc C("[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    sectionfield=dir\n    key=dir\n    dir=11\n"
               "    userprops=1\n    prop1=id:blur;type:int;\n    blur=5\n  end\nend\n"
               "[Times]\nopt_slidescount=2\n[Slide1]\nobject TheEffect:AnEffect\n  ref=c\n  dir=10\n  blur=9\nend\n"
               "[Slide2]\nobject TheEffect:AnEffect\n  ref=c\nend\n");
  EXPECT_TRUE(WriteSlideEffect(C.M->GetSlideEffect(0, 0), C.M->GetSlideEffect(0, 1)));
  // Besides ref and time, the section field dir and the declared user property blur are carried
  // over, so the list depends on what the effect declares. The source slide has no time, so the
  // key arrives empty.
  EXPECT_EQ(Keys(C.SlideEffect(1)), (Strings{"ref=c", "time=", "dir=10", "blur=9"}));
  EXPECT_FALSE(WriteSlideEffect(nullptr, C.M->GetSlideEffect(0, 1)));
}

// Uses the text whose first slide does get rewritten when the manager is not locked, so an
// unchanged document shows that the lock was respected. The manager is unlocked and released
// before the comparison.
TEST(RepairLocalEffects, LockedManagerIsLeftAlone) {
  TEffectDoc D(CRepair);
  const std::string Before = IniText(D.Ini.Get());
  D.M->FLocked = true;
  RepairLocalEffects(D.M.Get());
  D.M->FLocked = false;
  D.M.Reset();
  EXPECT_EQ(IniText(D.Ini.Get()), Before);
}

}  // namespace
