/*
 * Builds small slide-show projects from INI text and drives an effect manager over them through a
 * TEffectDoc. Most tests call the manager through D.M, then look both at the returned entries and
 * at the keys that the call left in the document, since the manager keeps its state there. Effects
 * live as child objects of a root object in [Main], and a slide names one of them through the ref
 * key in its own section. The tests cover lookup, lazy creation, import from a second document,
 * times, locking and deletion. Each test parses its own text, so nothing carries over between
 * them.
 */
#include "slideshow/effects/EffectManager.h"

#include <gtest/gtest.h>

#include "EffectTestDoc.h"
#include "base/BasicTypes.h"

namespace {

using Strings = std::vector<std::string>;

// Neither [Main] nor the slide sections hold a TheEffect object, so what a test later finds there
// was written by the manager. The number of slides comes from opt_slidescount.
constexpr const char* CTwoSlides =
    "[Main]\n"
    "[Times]\n"
    "opt_slidescount=2\n"
    "[Slide1]\n"
    "[Slide2]\n";

// No root object is in the text, so the manager has to supply it. The same 2000 is read once as a
// number and once as text, and the object must then be present in the document itself.
TEST(EffectManager, RootIsMadeWithDefaultTime) {
  TEffectDoc D(CTwoSlides);
  EXPECT_EQ(D.M->GetTime(), 2000);
  EXPECT_EQ(D.M->GetEffectTime(), u"2000");
  TIniObject* Root = D.Section(u"Main")->FindObject(u"TheEffect");
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->GetValue(), u"AnEffect");
}

// Counting and lookup with real and virtual entries.
struct TCountCase {
  const char* Objects;  // child objects of the root
  int32_t Count;
  // Must hold at least Count ids in folded case, because the test indexes it for every entry below
  // Count.
  std::vector<std::string> Ids;  // GetEffect(0 .. Count)
};

class EffectCount : public ::testing::TestWithParam<TCountCase> {};

// Objects is pasted between the root's time line and its closing end, so a case must supply
// complete child objects or an empty string. After the walk over the valid indexes, Count and -1
// probe both sides of the range and must give null.
TEST_P(EffectCount, RealEntriesThenVirtualOnes) {
  const TCountCase& C = GetParam();
  TEffectDoc D(std::string("[Main]\nobject TheEffect:AnEffect\n  time=1500\n") + C.Objects + "end\n");
  EXPECT_EQ(D.M->GetCount(), C.Count);
  for (int32_t I = 0; I < C.Count; ++I) {
    TEffectProp* E = D.M->GetEffect(I);
    ASSERT_NE(E, nullptr) << I;
    EXPECT_EQ(StringToSysPath(E->GetEffID()), C.Ids[size_t(I)]);
  }
  EXPECT_EQ(D.M->GetEffect(C.Count), nullptr);
  EXPECT_EQ(D.M->GetEffect(-1), nullptr);
}

// With no real object the three virtual ids remain. In the second row the real quick takes the
// place of the virtual one, so two real entries plus default and defowntime make 4. The third row
// shows that the match ignores case: DEFAULT hides the virtual default and reports its id folded,
// and the count is again 4. Real entries keep document order and come first.
INSTANTIATE_TEST_SUITE_P(
    Roots, EffectCount,
    ::testing::Values(TCountCase{"", 3, {"default", "defowntime", "quick"}},
                      TCountCase{"  object Fade:dissolve\n  end\n  object quick:quick\n  end\n", 4,
                                 {"fade", "quick", "default", "defowntime"}},
                      TCountCase{"  object a:dissolve\n  end\n  object DEFAULT:x\n  end\n", 4,
                                 {"a", "default", "defowntime", "quick"}}));

// The lookup by id and the access by index must lead to the same entry object, not to two wrappers
// over one INI object. With FVirtualEffects off just the one real object is counted, and default
// can no longer be found.
TEST(EffectManager, RealObjectWinsOverVirtualEntry) {
  TEffectDoc D("[Main]\nobject TheEffect:AnEffect\n  object quick:quick\n    caption=Mine\n  end\nend\n");
  TEffectProp* Q = D.M->FindEffect(u"QUICK");
  ASSERT_NE(Q, nullptr);
  EXPECT_EQ(Q->GetPropValue(u"caption"), u"Mine");
  EXPECT_EQ(Q, D.M->GetEffect(0));
  D.M->FVirtualEffects = false;
  EXPECT_EQ(D.M->GetCount(), 1);
  EXPECT_EQ(D.M->FindEffect(u"default"), nullptr);
}

// Slide indexes start at 0 while section names start at 1, so index 5 belongs to [Slide6]. The
// count of 6 allows that index, but the section is absent and the result is null. Index 0 has its
// section, so the first call creates an entry holding nothing but ref=default, and the second call
// returns the same pointer. For a slide outside the document the time is 0 rather than an error.
TEST(EffectManager, SlideEffectsAreCreatedOnlyInsideTheDocument) {
  TEffectDoc D("[Main]\n[Times]\nopt_slidescount=6\n[Slide1]\n");
  EXPECT_EQ(D.M->GetSlideEffect(0, 6), nullptr);
  EXPECT_EQ(D.M->GetSlideEffect(0, -1), nullptr);
  EXPECT_EQ(D.M->GetSlideEffect(1, 0), nullptr);
  EXPECT_EQ(D.M->GetSlideEffect(0, 5), nullptr);  // no [Slide6]
  TEffectProp* E = D.M->GetSlideEffect(0, 0);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(Keys(D.SlideEffect(0)), Strings{"ref=default"});
  EXPECT_EQ(E, D.M->GetSlideEffect(0, 0));
  EXPECT_EQ(D.M->GetEffectTimeEx(0, 7), 0);
}

// Assigning a virtual effect copies its description into the slide entry, but must not turn it
// into a real child of the root. The time key is written empty, and the slide's time reads as 0.
// Strings is compared in order, so the sequence in which the keys are written matters too.
TEST(EffectManager, QuickOnFreshProjectSlide) {
  TEffectDoc D(CTwoSlides);
  D.M->SetSlideEffect(0, 0, D.M->FindEffect(u"quick"), true);
  EXPECT_EQ(Keys(D.SlideEffect(0)), (Strings{"caption=quick", "group=GroupBasic", "islocal=1", "ref=quick", "time=",
                                             "smoothline=", "checked=1"}));
  EXPECT_EQ(TObjectList::GetCount(D.M->EffectsIni()->Objects), 0);  // nothing added to the store
  EXPECT_EQ(D.M->GetEffectTimeEx(0, 0), 0);
  EXPECT_EQ(D.M->GetSlideEffect(0, 0)->GetStdEffectNum(), 3);
  EXPECT_EQ(D.Section(u"Slide2")->FindObject(u"TheEffect"), nullptr);  // untouched
}

// The effect belongs to another document, so the assignment has to bring a store entry along
// before the slide can refer to it. The first call creates fade in D, and the second finds it
// there by id and must not add a duplicate, hence the final count of 1.
TEST(EffectManager, SettingStoreEffectImportsItOnce) {
  TEffectDoc Store("[Main]\nobject TheEffect:AnEffect\n  object Fade:dissolve\n    caption=Fade\n    "
                   "revision=45000.5\n    key=dir\n    dir=0110\n    smoothline=0.1\n  end\nend\n");
  TEffectDoc D(CTwoSlides);
  D.M->SetSlideEffect(0, 1, Store.M->FindEffect(u"fade"), false);
  TEffectProp* Imported = D.M->FindEffect(u"fade");
  ASSERT_NE(Imported, nullptr);
  EXPECT_EQ(Imported->GetEffType(), u"dissolve");
  // A newly imported entry starts with its variants switched off here.
  EXPECT_EQ(Imported->GetPropValue(u"dir"), u"");
  EXPECT_EQ(Imported->GetPropValue(u"revision"), u"45000.5");
  TEffectProp* S = D.M->GetSlideEffect(0, 1);
  EXPECT_EQ(S->GetEffID(), u"fade");
  EXPECT_EQ(S->GetPropValue(u"caption"), u"Fade");
  EXPECT_EQ(S->GetPropValue(u"smoothline"), u"0.1");
  // A second assignment with the same revision keeps the store entry's own
  // checked variants.
  Imported->SetPropValue(u"dir", u"0001");
  D.M->SetSlideEffect(0, 0, Store.M->FindEffect(u"fade"), false);
  EXPECT_EQ(Imported->GetPropValue(u"dir"), u"0001");
  EXPECT_EQ(TObjectList::GetCount(D.M->EffectsIni()->Objects), 1);
}

// The object f is checked, so there is something to pick from and a slide without an entry reports
// the root's 2000. Setting 1200 moves the slide to defowntime with its own time key. Setting 2000,
// the root's value, moves it back to default and drops the time key, while stdidx stays. Slide
// index -1 addresses the root's time instead of a slide.
TEST(EffectManager, SlideTimesSwitchBetweenDefaultAndOwnTime) {
  TEffectDoc D(
      "[Main]\nobject TheEffect:AnEffect\n  time=2000\n  object f:dissolve\n    checked=1\n  end\nend\n"
      "[Times]\nopt_slidescount=1\n[Slide1]\n");
  EXPECT_TRUE(D.M->HasRandomEffects());
  EXPECT_EQ(D.M->GetEffectTimeEx(0, 0), 2000);
  D.M->SetEffectTimeEx(0, 0, 1200);
  EXPECT_EQ(Keys(D.SlideEffect(0)), (Strings{"ref=defowntime", "stdidx=1", "time=1200"}));
  EXPECT_EQ(D.M->GetEffectTimeEx(0, 0), 1200);
  D.M->SetEffectTimeEx(0, 0, 2000);
  EXPECT_EQ(Keys(D.SlideEffect(0)), (Strings{"ref=default", "stdidx=1"}));
  D.M->SetEffectTimeEx(0, -1, 900);
  EXPECT_EQ(D.M->GetTime(), 900);
}

TEST(EffectManager, LockedManagerRefusesWrites) {
  TEffectDoc D(CTwoSlides);
  // Reading a slide entry can create it, which changes the document. Doing it before the snapshot
  // keeps that write out of the comparison and gives the locked calls below an existing entry to
  // work on.
  D.M->GetSlideEffect(0, 0);
  const std::string Before = IniText(D.Ini.Get());
  D.M->FLocked = true;
  EXPECT_EQ(D.M->AllocEffect(), nullptr);
  D.M->SetEffectTime(u"5");
  D.M->SetSlideEffect(0, 0, D.M->FindEffect(u"quick"), true);
  D.M->SetEffectTimeEx(0, 0, 5);
  EXPECT_FALSE(D.M->GetSlideEffect(0, 0)->SetPropValue(u"x", u"1"));
  EXPECT_EQ(IniText(D.Ini.Get()), Before);
}

// A new effect is a real, custom entry whose single section reference, slide_1, carries the
// effect's own id.
TEST(EffectManager, AllocAndDeleteCustomEffect) {
  TEffectDoc D(CTwoSlides);
  TEffectProp* E = D.M->AllocEffect();
  ASSERT_NE(E, nullptr);
  // Copied as a value because E must not be used once the effect has been deleted, and the final
  // lookup still needs the id.
  const String Id = E->FIni->GetName();
  EXPECT_EQ(Id.size(), 38u);
  EXPECT_EQ(E->GetEffType(), u"custom");
  EXPECT_EQ(Keys(E->FIni), (Strings{"caption=TransitionEffectName", "group=GroupCustom",
                                    "slide_1=" + StringToSysPath(Id), "key=checked"}));
  EXPECT_EQ(D.M->IndexOfEffect(E), 0);
  EXPECT_TRUE(D.M->DeleteEffect(E));
  // Passing false leaves the virtual entries out, so 0 means that no real object remains.
  EXPECT_EQ(D.M->GetCountEx(false), 0);
  EXPECT_EQ(D.M->FindEffect(Id), nullptr);
}

// Without opt_repeat the last slide, index 1 of two, has no following transition; the value 0
// gives it one. The text names no screen size either, so 1920 by 1080 are the fallback values.
TEST(EffectManager, RepeatDecidesTransitionAfterLastSlide) {
  TEffectDoc D(CTwoSlides);
  EXPECT_TRUE(D.M->FData->HasNextEffect(0, 0));
  EXPECT_FALSE(D.M->FData->HasNextEffect(0, 1));
  D.Section(u"Main")->SetString(u"opt_repeat", u"0");
  EXPECT_TRUE(D.M->FData->HasNextEffect(0, 1));
  EXPECT_EQ(D.M->GetWidth(), 1920);
  EXPECT_EQ(D.M->GetHeight(), 1080);
}

// The id becomes a folder name below the store folder, so an empty id, a dot name or an id with
// either kind of slash yields an empty string instead of a path. With an empty store folder the
// result is relative, without a leading slash.
TEST(EffectManager, EffectFoldersOnlyForSafeIds) {
  TEffectDoc D(CTwoSlides);
  D.M->SetStoreFolder(u"/store");
  EXPECT_EQ(D.M->GetEffectFolder(u"fade"), u"/store/fade/");
  for (const char16_t* Bad : {u"", u".", u"..", u"a/b", u"..\\x", u"../x"}) {
    EXPECT_EQ(D.M->GetEffectFolder(Bad), u"") << StringToSysPath(Bad);
    EXPECT_EQ(D.M->GetEffectSubFolder(Bad), u"");
  }
  D.M->SetStoreFolder(u"");
  EXPECT_EQ(D.M->GetEffectFolder(u"fade"), u"fade/");
}

// The ref of a foreign slide entry has meaning only in its own document, so it is resolved there
// first. For wipe the store entry is imported, and the slide's own time of 800 is carried over
// with it.
TEST(EffectManager, SlideEntryOfAnotherDocument) {
  TEffectDoc Other(
      "[Main]\nobject TheEffect:AnEffect\n  object wipe:slide\n    caption=Wipe\n    revision=3\n  end\nend\n"
      "[Times]\nopt_slidescount=2\n[Slide1]\nobject TheEffect:AnEffect\n  ref=wipe\n  time=800\nend\n"
      "[Slide2]\nobject TheEffect:AnEffect\n  ref=gone\n  time=300\nend\n");
  TEffectDoc D(CTwoSlides);
  D.M->SetSlideEffect(0, 0, Other.M->GetSlideEffect(0, 0), true);
  ASSERT_NE(D.M->FindEffect(u"wipe"), nullptr);  // the store entry came along
  EXPECT_EQ(D.M->FindEffect(u"wipe")->GetPropValue(u"caption"), u"Wipe");
  TEffectProp* S = D.M->GetSlideEffect(0, 0);
  EXPECT_EQ(S->GetEffID(), u"wipe");
  EXPECT_EQ(S->GetTime(), 800);
  // A slide entry whose ref its own document cannot find gives "default".
  D.M->SetSlideEffect(0, 1, Other.M->GetSlideEffect(0, 1), true);
  EXPECT_EQ(D.M->GetSlideEffect(0, 1)->GetEffID(), u"default");
  EXPECT_EQ(D.M->FindEffect(u"gone"), nullptr);
}

// An effect counts as used when it is checked, like a, or when a slide refers to it, like b, whose
// ref is written as B. The entry c is neither, and an unknown id is simply unused. Once a is
// unchecked no checked entry is left, so HasRandomEffects turns false.
TEST(EffectManager, UsedEffects) {
  TEffectDoc D(
      "[Main]\nobject TheEffect:AnEffect\n  object a:x\n    checked=1\n  end\n  object b:x\n  end\n"
      "  object c:x\n  end\nend\n[Times]\nopt_slidescount=1\n[Slide1]\nobject TheEffect:AnEffect\n  ref=B\nend\n");
  EXPECT_TRUE(D.M->IsEffectUsed(u"a"));
  EXPECT_TRUE(D.M->IsEffectUsed(u"b"));
  EXPECT_FALSE(D.M->IsEffectUsed(u"c"));
  EXPECT_FALSE(D.M->IsEffectUsed(u"none"));
  EXPECT_TRUE(D.M->HasRandomEffects());
  D.M->FindEffect(u"a")->Uncheck();
  EXPECT_FALSE(D.M->HasRandomEffects());
  EXPECT_EQ(D.M->GetEffectTimeEx(0, 0), 0);  // "default" with nothing checked
}

}  // namespace
