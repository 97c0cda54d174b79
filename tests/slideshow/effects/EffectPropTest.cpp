/*
 * Checks single effect entries: how a value is looked up, where a write ends up, and how bit
 * strings describe the variants of an effect. An entry on a slide is thin and falls back to the
 * store entry named by its ref, and for the time also to the root. Custom effects add sections,
 * chosen by combining one position from each section field, and these are read, copied or created
 * here. Most tests reach entries through the manager of a TEffectDoc and then read the entry's INI
 * list directly, to tell a stored value from one that was merely inherited.
 */
#include "slideshow/effects/EffectProp.h"

#include <gtest/gtest.h>

#include <memory>

#include "EffectTestDoc.h"
#include "base/BasicTypes.h"

namespace {

using Strings = std::vector<std::string>;

// The single store entry is unchecked, so nothing is available for a random choice, and several
// expected times depend on that. Slide1 refers to Dissolve, which is the type of the entry Fade
// but not its id, so it finds no store entry. Slide2 uses a different case for Fade and has its
// own time.
constexpr const char* CProject =
    "[Main]\n"
    "object TheEffect:AnEffect\n"
    "  time=2000\n"
    "  object Fade:dissolve\n"
    "    caption=Fade\n"
    "    stdidx=7\n"
    "    revision=45000.5\n"
    "    checked=0\n"
    "  end\n"
    "end\n"
    "[Times]\n"
    "opt_slidescount=4\n"
    "[Slide1]\n"
    "object TheEffect:AnEffect\n"
    "  ref=Dissolve\n"
    "end\n"
    "[Slide2]\n"
    "object TheEffect:AnEffect\n"
    "  ref=FADE\n"
    "  time=700\n"
    "end\n"
    "[Slide3]\n"
    "object TheEffect:AnEffect\n"
    "  ref=defowntime\n"
    "end\n"
    "[Slide4]\n"
    "object TheEffect:AnEffect\n"
    "  ref=quick\n"
    "end\n";

// Id, type, standard number and time of slide entries, with fallbacks.
struct TEntryCase {
  // Counts from 0, so 0 stands for [Slide1].
  int32_t Slide;
  const char16_t* Id;
  const char16_t* Type;
  int32_t StdNum;
  int32_t Time;
};

class SlideEntries : public ::testing::TestWithParam<TEntryCase> {};

// Each case parses the project anew, because reading an entry may write to the document.
TEST_P(SlideEntries, ResolveThroughStore) {
  const TEntryCase& C = GetParam();
  TEffectDoc D(CProject);
  TEffectProp* E = D.M->GetSlideEffect(0, C.Slide);
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(E->IsSlideEffect());
  EXPECT_EQ(E->GetEffID(), String(C.Id));
  EXPECT_EQ(E->GetEffType(), String(C.Type));
  EXPECT_EQ(E->GetStdEffectNum(), C.StdNum);
  EXPECT_EQ(E->GetTime(), C.Time);
}

// Dissolve has no store entry, so its type is the ref text as written while the id is folded, and
// the number 2 comes from the standard effect. FADE resolves to the store entry and takes type
// dissolve and number 7 from it, but keeps its own 700. The entries for defowntime and quick give
// 0, the first because nothing is checked and it has no time of its own.
INSTANTIATE_TEST_SUITE_P(Cases, SlideEntries,
                         ::testing::Values(TEntryCase{0, u"dissolve", u"Dissolve", 2, 0},
                                           TEntryCase{1, u"fade", u"dissolve", 7, 700},
                                           TEntryCase{2, u"defowntime", u"defowntime", 1, 0},
                                           TEntryCase{3, u"quick", u"quick", 3, 0}));

// Slide2 has no caption, stdidx or revision, so all three come from the store entry. GetPropValue
// on time goes on to the root and gives 2000 for Slide1, although GetTime gives 0 for that same
// entry; the two are not interchangeable. A missing revision reads as 0.0, and property names
// ignore case.
TEST(EffectEntry, PropertiesFallBackToStoreAndRoot) {
  TEffectDoc D(CProject);
  TEffectProp* S = D.M->GetSlideEffect(0, 1);
  EXPECT_EQ(S->GetPropValue(u"caption"), u"Fade");
  EXPECT_EQ(S->GetPropValue(u"stdidx"), u"7");
  EXPECT_EQ(S->GetRevision(), 45000.5);
  EXPECT_EQ(D.M->GetSlideEffect(0, 0)->GetPropValue(u"time"), u"2000");  // from the root
  EXPECT_EQ(D.M->GetSlideEffect(0, 0)->GetRevision(), 0.0);
  TEffectProp* Store = D.M->FindEffect(u"fade");
  EXPECT_EQ(Store->GetTime(), 2000);
  EXPECT_EQ(Store->GetPropValue(u"TIME"), u"2000");
  EXPECT_EQ(D.M->FindEffect(u"defowntime")->GetPropValue(u"time"), u"2000");
}

// GetTime can write. While nothing is checked it returns 0 and leaves the entry without a time
// key. After fade is checked, the same call returns the root's 2000 and stores it in the slide
// entry. The first two checks therefore have to come before SetChecked. A quick entry stays at 0
// in either state.
TEST(EffectEntry, DefOwnTimeTakesDefaultOnlyWhileSomethingIsChecked) {
  TEffectDoc D(CProject);
  TEffectProp* S = D.M->GetSlideEffect(0, 2);
  EXPECT_EQ(S->GetTime(), 0);
  EXPECT_EQ(S->FIni->FindIdent(u"time"), nullptr);
  D.M->FindEffect(u"fade")->SetChecked(cbs_Checked);
  EXPECT_EQ(S->GetTime(), 2000);
  EXPECT_EQ(Value(S->FIni, u"time"), "2000");
  EXPECT_EQ(D.M->GetSlideEffect(0, 3)->GetTime(), 0);  // quick
}

// Written as caption, the value goes through the slide entry to the store entry. Written as
// Caption, it stays in the slide's own list and the store keeps New, so the spelling used by a
// caller matters, even though the later read ignores case. A time set on a store entry changes the
// root's time.
TEST(EffectEntry, SetPropValueRoutesCaptionAndTime) {
  TEffectDoc D(CProject);
  TEffectProp* S = D.M->GetSlideEffect(0, 1);
  EXPECT_TRUE(S->SetPropValue(u"caption", u"New"));
  EXPECT_EQ(Value(D.M->FindEffect(u"fade")->FIni, u"caption"), "New");
  S->SetPropValue(u"Caption", u"OnlySlide");
  EXPECT_EQ(Value(D.M->FindEffect(u"fade")->FIni, u"caption"), "New");
  EXPECT_EQ(Value(S->FIni, u"caption"), "OnlySlide");
  D.M->FindEffect(u"fade")->SetPropValue(u"time", u"1500");
  EXPECT_EQ(D.M->GetTime(), 1500);
}

// The new entry starts under a generated name and takes the folded id of its source, fade rather
// than Fade. The checks go through the pointer New, because the document still holds the source
// under the same id and a lookup might return that one.
TEST(EffectEntry, AssignRenamesToFoldedId) {
  TEffectDoc D(CProject);
  TEffectProp* New = D.M->AllocEffect();
  New->Assign(D.M->FindEffect(u"fade"), false);
  EXPECT_EQ(New->FIni->GetName(), u"fade");
  EXPECT_EQ(New->GetEffType(), u"dissolve");
  EXPECT_EQ(Value(New->FIni, u"caption"), "Fade");
}

// The third argument is appended as it is, after id and type. Reading ignores the case of the name
// and gives an empty string for a missing one. A value ends at the next colon, so a:b:c yields b.
TEST(EffectParams, BuildAndRead) {
  EXPECT_EQ(StringToSysPath(BuildEffectParam(u"blur", u"int", u"min:0;max:9").ToString()),
            "id:blur;type:int;min:0;max:9");
  const TCommaList L = StringToCommaList(u"id:blur;type:int", ';');
  EXPECT_EQ(GetCommaEffectParam(L, u"ID"), u"blur");
  EXPECT_EQ(GetCommaEffectParam(L, u"type"), u"int");
  EXPECT_EQ(GetCommaEffectParam(L, u"max"), u"");
  EXPECT_EQ(GetCommaEffectParam(StringToCommaList(u"a:b:c", ';'), u"a"), u"b");
}

// ---- variants ----

struct TCheckedCase {
  // A and B are the bit strings of the two variant keys, one character per variant. They need not
  // have the same length.
  const char* A;
  const char* B;
  TCheckBoxState State;
};

class CheckedState : public ::testing::TestWithParam<TCheckedCase> {};

// The entry lists both a and b in its key, so the state has to be worked out over the two strings
// together.
TEST_P(CheckedState, OverVariantKeys) {
  const TCheckedCase& C = GetParam();
  TEffectDoc D(std::string("[Main]\nobject TheEffect:AnEffect\n  object e:dissolve\n    key=a,b\n    a=") + C.A +
               "\n    b=" + C.B + "\n  end\nend\n");
  EXPECT_EQ(D.M->FindEffect(u"e")->GetChecked(), C.State);
}

// Checked needs every bit of both keys, as in 11 with 1. A key without a set bit unchecks the
// entry whatever the other holds, so 11 with 00 is unchecked, and an empty string counts the same
// way. With 11 and 10 both keys have a set bit but one bit is off, which gives neutral.
INSTANTIATE_TEST_SUITE_P(Cases, CheckedState,
                         ::testing::Values(TCheckedCase{"11", "10", cbs_Neutral}, TCheckedCase{"11", "00", cbs_Unchecked},
                                           TCheckedCase{"11", "1", cbs_Checked}, TCheckedCase{"", "1", cbs_Unchecked}));

struct TSetCase {
  const char* Before;
  TCheckBoxState State;
  const char* After;
};

class SetChecked : public ::testing::TestWithParam<TSetCase> {};

// Reads the raw string from the INI list and not through GetPropValue, so that a fallback value
// can't stand in for a write.
TEST_P(SetChecked, RewritesBitStrings) {
  const TSetCase& C = GetParam();
  TEffectDoc D(std::string("[Main]\nobject TheEffect:AnEffect\n  object e:dissolve\n    key=dir\n    dir=") + C.Before +
               "\n  end\nend\n");
  D.M->FindEffect(u"e")->SetChecked(C.State);
  EXPECT_EQ(Value(D.M->FindEffect(u"e")->FIni, u"dir"), C.After);
}

// Neutral leaves exactly one bit: the first one set, so 0110 becomes 0100, or the first position
// if none is set, so 000 becomes 100. An empty string grows to a single 1. Checked and unchecked
// fill the string and keep its length.
INSTANTIATE_TEST_SUITE_P(Cases, SetChecked,
                         ::testing::Values(TSetCase{"0110", cbs_Neutral, "0100"}, TSetCase{"000", cbs_Neutral, "100"},
                                           TSetCase{"", cbs_Neutral, "1"}, TSetCase{"0110", cbs_Checked, "1111"},
                                           TSetCase{"0110", cbs_Unchecked, "0000"}));

// Counts the change notifications of the data source.
class TCountingData : public TIniEffectManagerData {
public:
  using TIniEffectManagerData::TIniEffectManagerData;
  int32_t Changes = 0;
  // Replaces the base class's reaction to a change, so that a test can count the calls.
  void UpdateEffectList() override { ++Changes; }
};

TEST(Variants, CheckingAFullyCheckedEntryWritesNothing) {
  auto Ini = IniFromText("[Main]\nobject TheEffect:AnEffect\n  object e:dissolve\n    key=dir\n    dir=11\n  end\nend\n");
  // The plain pointer is kept for reading the counter and may be used only while M lives. Ini is
  // declared first and so outlives both.
  auto* Data = new TCountingData(Ini.Get());
  auto M = MakeRef<TKIVEffectManager>(Data);
  // All bits are already set, so there is nothing to write and no notification may be sent. The
  // uncheck that follows does change dir and must notify once.
  M->FindEffect(u"e")->SetChecked(cbs_Checked);
  EXPECT_EQ(Data->Changes, 0);
  M->FindEffect(u"e")->SetChecked(cbs_Unchecked);
  EXPECT_EQ(Data->Changes, 1);
}

// In the entry c, dir has four positions and mode has two, which makes 4 * 2 = 8 variants. The
// last field counts fastest: slide_0010_01 has dir position 2 and mode position 1, so its index is
// 2 * 2 + 1 = 5. The entries plain and fl cover custom effects without such fields, and d one that
// is not custom.
constexpr const char* CCustom =
    "[Main]\n"
    "object TheEffect:AnEffect\n"
    "  object c:custom\n"
    "    sectionfield=dir,mode\n"
    "    key=dir,mode\n"
    "    dir=0010\n"
    "    mode=01\n"
    "    slide_0010_01={S5}\n"
    "    userprops=2\n"
    "    prop1=id:blur;type:int;\n"
    "    blur=4\n"
    "    prop2=id:mode;type:list;\n"
    "    bstyle=3\n"
    "    BColor1=255\n"
    "  end\n"
    "  object plain:custom\n"
    "  end\n"
    "  object fl:custom\n"
    "    sectionfield=Checked\n"
    "  end\n"
    "  object d:dissolve\n"
    "  end\n"
    "end\n"
    "[effect_{S5}]\n"
    "Marker=1\n";

TEST(Variants, SectionReferencesFollowTheBitStrings) {
  TEffectDoc D(CCustom);
  TEffectProp* C = D.M->FindEffect(u"c");
  EXPECT_EQ(C->GetSectionsCount(), 8);
  ASSERT_NE(C->GetSectionRef(5), nullptr);
  EXPECT_EQ(C->GetSectionRef(5)->GetName(), u"slide_0010_01");
  EXPECT_EQ(C->GetSectionRef(4), nullptr);  // slide_0010_10 missing
  // Index 5 is checked because both strings have their bit set, dir=0010 at position 2 and mode=01
  // at position 1. Index 4 needs mode position 0, which is clear, and 8 is past the last variant.
  EXPECT_TRUE(C->IsBitSetChecked(5));
  EXPECT_FALSE(C->IsBitSetChecked(4));
  EXPECT_FALSE(C->IsBitSetChecked(8));
  // The section's name is the reference value with effect_ in front.
  EXPECT_EQ(C->GetResource(5, false), D.Section(u"effect_{S5}"));

  for (const char16_t* Id : {u"plain", u"fl"}) {
    // No usable section field, or just Checked, leaves a single variant. Its reference is not in
    // the text and is made when it is asked for.
    TEffectProp* P = D.M->FindEffect(Id);
    EXPECT_EQ(P->GetSectionsCount(), 1);
    ASSERT_NE(P->GetSectionRef(0), nullptr);
    EXPECT_EQ(P->GetSectionRef(0)->GetValue(), String(Id));  // made with the effect's id
    EXPECT_EQ(P->GetSectionRef(1), nullptr);
  }
  TEffectProp* Dis = D.M->FindEffect(u"d");
  // An effect that is not custom has no sections, so even index 0 is out of range.
  EXPECT_EQ(Dis->GetSectionsCount(), 0);
  EXPECT_FALSE(Dis->IsBitSetChecked(0));
}

TEST(Variants, EffectSectionCopyCarriesPropertiesAndBackground) {
  TEffectDoc D(CCustom);
  TEffectProp* C = D.M->FindEffect(u"c");
  // The section is a new object and not the one in the document, so S takes ownership of it.
  const TRef<TIniSection> S = TRef<TIniSection>::Adopt(C->GetEffectSection(5));
  ASSERT_TRUE(S);
  EXPECT_EQ(S->GetName(), u"effect_{S5}");
  EXPECT_EQ(Value(S.Get(), u"Marker"), "1");
  TIniObject* Root = S->FindObjectEx(u"Container", u"Root");
  ASSERT_NE(Root, nullptr);
  // The user properties are handed to the root container together with their declarations. The
  // declaration of mode is left out because that key already serves to pick the section.
  EXPECT_EQ(Keys(Root), (Strings{"prop1=id:blur;type:int;", "blur=4"}));  // mode is a section field
  // The background keys given by the entry are copied with their values, here bstyle and BColor1.
  // The absent bcolor2 and bcolorStyle are filled in as 0 and 1. The size is the document's
  // fallback size.
  EXPECT_EQ(Keys(S.Get()), (Strings{"Marker=1", "CustomEffBg=0", "bstyle=3", "BColor1=255", "bcolor2=0",
                                    "bcolorStyle=1", "TransparentBg=0", "CoverMode=1", "opt_scr_width=1920",
                                    "opt_scr_height=1080"}));
  // The document's own section is unchanged.
  EXPECT_EQ(Keys(D.Section(u"effect_{S5}")), Strings{"Marker=1"});
}

// With style 7 no bstyle or colour key is written at all, while the remaining keys are the same as
// for a known style.
TEST(Variants, UpdateCustomizeIgnoresUnknownStyle) {
  TEffectDoc D("[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    bstyle=7\n  end\nend\n");
  const TRef<TIniSection> S = MakeRef<TIniSection>();
  D.M->FindEffect(u"c")->UpdateCustomize(S.Get());
  EXPECT_EQ(Keys(S.Get()), (Strings{"CustomEffBg=0", "TransparentBg=0", "CoverMode=1", "opt_scr_width=1920",
                                    "opt_scr_height=1080"}));
}

TEST(Variants, NewSourceSectionHoldsTwoEffectBuffers) {
  TEffectDoc D("[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    slide_1={NEW}\n  end\nend\n");
  // The document has no section for {NEW}, and passing true lets the call create it. The returned
  // pointer must be the section inside the document, not a detached copy.
  TIniList* S = D.M->FindEffect(u"c")->GetResource(0, true);
  ASSERT_EQ(S, D.Section(u"effect_{NEW}"));
  EXPECT_EQ(Value(S, u"CoverMode"), "1");
  EXPECT_EQ(Value(S, u"ScaleMode"), "1");
  TIniObject* Root = S->FindObjectEx(u"Container", u"Root");
  ASSERT_NE(Root, nullptr);
  ASSERT_EQ(TObjectList::GetCount(Root->Objects), 2);
  // The order is reversed: the object named 2 is the first item, so the variables are named after
  // the buffers and not after the index.
  TIniList* B2 = Root->Objects->GetItem(0);
  TIniList* B1 = Root->Objects->GetItem(1);
  EXPECT_EQ(B2->GetName(), u"2");
  EXPECT_EQ(B2->GetValue(), u"Image");
  EXPECT_EQ(Value(B2, u"ReplaceWithEffectBuffer"), "2");
  EXPECT_EQ(Value(B2, u"FitMode"), "PlaceInto");
  // The value is generated anew for each object, so only its length can be checked.
  EXPECT_EQ(Value(B2, u"GUID").size(), 38u);
  EXPECT_EQ(Keys(B2->FindObject(u"KeyPoint2")), Strings{"Origin=SlideEnd"});
  EXPECT_EQ(Keys(B1->FindObject(u"KeyPoint2")), (Strings{"Origin=SlideEnd", "Position=0,200"}));
  EXPECT_NE(B1->FindObjectEx(u"KeyPoint1", u"KeyPoint"), nullptr);
}

TEST(Variants, BitSetSurvivesReimport) {
  TEffectDoc D(CCustom);
  TEffectProp* Dis = D.M->FindEffect(u"d");
  // This writes straight into the INI list, so FKeyList has to be set by hand to match it; the bit
  // strings are found through that list.
  Dis->FIni->SetString(u"key", u"dir");
  Dis->FKeyList = Dis->FIni->FindIdent(u"key")->GetCommaList();
  Dis->SetPropValue(u"dir", u"0110");
  const TRef<TIniSection> Bits = MakeRef<TIniSection>();
  // The bits are kept in a separate section while the entry is overwritten, which stands for a
  // reimport. Restoring must bring back 0110 in place of the 1111 written in between.
  StoreBitSet(Dis, Bits.Get());
  Dis->SetPropValue(u"dir", u"1111");
  RestoreBitSet(Dis, Bits.Get());
  EXPECT_EQ(Value(Dis->FIni, u"dir"), "0110");
}

}  // namespace
