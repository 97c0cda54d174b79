#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "base/StringList.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "ini/IniUndo.h"
#include "project/edit/CBWrapper.h"
#include "project/model/ObjectUtilities.h"
#include "project/edit/KivProject.h"
#include "project/edit/KivUndo.h"
#include "project/edit/PrjEffectManagerData.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "slideshow/effects/EffectManager.h"

namespace {

// Records what the model reports to a project's undo.
class KivUndoRecordingUndo : public TDumbUndo {
public:
  // Reported names in call order, repeats kept, so a test can check the exact number of reports as
  // well as their content.
  std::vector<std::string> Sections;
  void AddSection(const String& Name) override { Sections.push_back(U8(Name)); }
};

// A memory store that fails writes reaching past FailAbove (a full disk).
class KivUndoFullStore : public TMemoryStream {
public:
  // The highest end position a write may reach; a negative value switches the limit off.
  int64_t FailAbove = -1;
  using TStream::Write;
  // Throws before the base class sees the bytes, so a refused write leaves the memory unchanged.
  // With FailAbove 100 and the position at 95, a count of 5 still passes and a count of 6 throws.
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    if (FailAbove >= 0 && GetPosition() + Count > FailAbove) throw EStreamWriteError(u"disk full");
    return TMemoryStream::Write(Buffer, Offset, Count);
  }
};

class KivUndoTest : public testing::Test {
protected:
  // The folders are redirected before the project is made, so nothing it creates or reads on the
  // way touches the user's real data.
  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    SetTempRootBase(Tmp.Path() + u"/tmproot");
    P = MakeRef<TKivProject>();
  }
  // The project goes first, while the temp folders and the program object it may still use exist.
  // The two program switches are put back before the program is freed, so a test that sets one
  // cannot affect the next.
  void TearDown() override {
    P = TRef<TKivProject>();
    ReleaseAllTempDirs();
    SetTempRootBase(u"");
    TKivProgram* Prg = Prog(TResumeProc());
    Prg->KFSDAdjustOff = false;
    Prg->UndoSwitch = 0;
    FreeKivProgram();
  }
  // Slides named a, b, c ... of the given durations, each with a long
  // "Note" so that a stored slide section is plainly larger than [Times].
  void MakeSlides(std::initializer_list<int32_t> Times) {
    for (const int32_t T : Times) {
      TSlide* S = P->Slides->Add();
      S->SetTime(T);
      // The name follows the index given by Add: index 0 is "a", index 2 is "c". On an empty list
      // three durations therefore give "abc".
      S->SetSlideName(String(1, char16_t(u'a' + S->Index)));
      S->GetStore()->SetString(u"Note", String(400, u'x'));
    }
  }
  // The transition the project's slides get, of 2000 ms.
  void CheckDissolve() {
    // The entry is written straight into the effect list behind the manager, so the manager's
    // cache has to be cleared afterwards or it could go on answering without the new transition.
    TIniList* E = static_cast<TPrjEffectmanagerData*>(P->EffectManager->FData)->GetEffectsSource();
    auto* D = new TIniObject(E, u"dissolve", u"dissolve");
    D->SetString(u"caption", u"dissolve");
    D->SetString(u"key", u"checked");
    D->SetString(u"checked", u"1");
    D->SetString(u"group", u"GroupBasic");
    D->SetString(u"stdidx", u"2");
    P->EffectManager->ClearCache();
  }
  // ReplaceUndo hands back the previous undo and the caller must free it. The returned pointer is
  // borrowed: it is valid only until the project's undo is replaced or the project goes.
  TKivUndo* Install() {
    auto* U = new TKivUndo(P.Get());
    TRefObject::Free(P->ReplaceUndo(U));
    return U;
  }
  // Makes point 0 with the slides and the project in it, so that the first edit of a test becomes
  // point 1 and has something to be undone to.
  TKivUndo* Start() {
    TKivUndo* U = Install();
    U->AddAllSlides();
    U->AddProject();
    U->CreateUndoPoint();
    return U;
  }
  // One letter for each slide, so a single string comparison checks order, count and names
  // together.
  std::string Names() {
    std::string R;
    for (int32_t I = 0; I < P->Slides->GetCount(); ++I) R += U8(P->Slides->GetItem(I)->GetSlideName());
    return R;
  }
  std::string Times() {
    std::string R;
    for (int32_t I = 0; I < P->Slides->GetCount(); ++I) R += std::to_string(P->Slides->GetItem(I)->Time) + " ";
    return R;
  }
  // Used as a difference between two moments, to measure how much the recorded points add.
  int64_t StoreSize(TKivUndo* U) { return U->GetIniUndo()->GetStore()->GetSize(); }
  TTempFolder Tmp;
  TRef<TKivProject> P;
};

// A name of "Slide" plus digits is resolved by its number, counted from 1, whatever the letter
// case or leading zeros. Numbers outside the list give null instead of a new section.
TEST_F(KivUndoTest, SectionsOfAProjectObject) {
  MakeSlides({1000, 2000});
  TRef<TCBWrapper> W = MakeRef<TCBWrapper>(P.Get());
  EXPECT_EQ(W->GetSection(u"slide2"), P->Slides->GetItem(1)->GetStore());
  EXPECT_EQ(W->GetSection(u"Slide01"), P->Slides->GetItem(0)->GetStore());
  EXPECT_EQ(W->GetSection(u"Slide0"), nullptr);
  EXPECT_EQ(W->GetSection(u"Slide3"), nullptr);
  // The number does not fit in 64 bits; it must not wrap round to a slide that exists.
  EXPECT_EQ(W->GetSection(u"Slide99999999999999999999"), nullptr);
  for (const char16_t* Name : {u"Slide3x", u"Slides", u"Tracks"}) {
    TIniList* S = W->GetSection(Name);
    ASSERT_NE(S, nullptr);
    // GetSection has run before FindSection here, so a section it has just made is found too.
    EXPECT_EQ(S, P->Ini()->FindSection(Name)) << U8(Name) << " is an ordinary section, made when missing";
  }
}

// The clip starts with a MasterID that matches no video. The video on the second slide carries the
// clip's GUID, so it becomes the master, and the start slide is written as the index 1, counted
// from 0.
TEST_F(KivUndoTest, ClipMastersOfTheSlideStoresTellTheUndo) {
  MakeSlides({1000, 1000});
  auto* Rec = new KivUndoRecordingUndo();
  TRefObject::Free(P->ReplaceUndo(Rec));
  // Slide stores that are not yet in the tree still count.
  TIniSection* Tracks = P->Ini()->GetSection(u"Tracks");
  auto* Clip = new TIniObject(Tracks, u"Clip", u"VideoClip");
  Clip->SetString(u"ClipGUID", u"{C}");
  Clip->SetString(u"MasterID", u"gone");
  auto* V = new TIniObject(P->Slides->GetItem(1)->NewObjects(), u"V", u"Video");
  V->SetString(u"GUID", u"v2");
  V->SetString(u"ClipGUID", u"{C}");
  EXPECT_TRUE(CorrectMasterVideoIniData_(P.Get()));
  EXPECT_EQ(U8(Clip->GetString(u"MasterID", u"")), "v2");
  EXPECT_EQ(U8(Clip->GetString(u"StartSlideIdx", u"")), "1");
  EXPECT_EQ(Rec->Sections, std::vector<std::string>{"Tracks"});
  // Without clips nothing changes and the undo hears nothing.
  Tracks->Clear();
  // Drops the report of the first call, so the check below speaks of the second call alone.
  Rec->Sections.clear();
  EXPECT_FALSE(CorrectMasterVideoIniData_(P.Get()));
  EXPECT_TRUE(Rec->Sections.empty());
}

TEST_F(KivUndoTest, FirstPointLinksTheSlidesAndUndoRedoRestoreThem) {
  MakeSlides({1000, 2000, 3000});
  TKivUndo* U = Install();
  EXPECT_FALSE(U->GetSlidesLinked());
  U->AddAllSlides();
  U->AddProject();
  int32_t Loads = 0, LastForm = -1;
  // Counts the form updates. The count is still 1 after two points and one Undo, so making a point
  // does not call this.
  U->OnUpdateForms = [&](TKivUndo*, int32_t Position) {
    ++Loads;
    LastForm = Position;
  };
  // The result is the index of the new point, 0 here and 1 for the next. A single point leaves
  // nothing to undo.
  EXPECT_EQ(U->CreateUndoPoint(), 0);
  EXPECT_TRUE(U->GetSlidesLinked());
  EXPECT_EQ(U->GetSnapshootsCount(), 1);
  EXPECT_FALSE(U->CanUndo());
  for (int32_t I = 0; I < 3; ++I) {
    TSlide* S = P->Slides->GetItem(I);
    // After the first point a slide no longer owns a store: it works directly on its section in
    // the project tree, and both carry the same undo identity.
    EXPECT_EQ(S->GetStore(), P->Ini()->FindSectionNum(u"Slide", I + 1));
    EXPECT_FALSE(S->OwnsStore());
    EXPECT_FALSE(S->UndoID.IsEmpty());
    EXPECT_EQ(S->UndoID, GetUndoID(P->Ini()->FindSectionNum(u"Slide", I + 1)));
    EXPECT_FALSE(S->UndoChanged);
  }
  EXPECT_EQ(P->Ini()->ReadInteger(u"Times", u"opt_slidescount", 0), 3);
  // The sync positions are running ends of the slides: 1000, 3000, then 1000 + 2000 + 3000 = 6000.
  EXPECT_EQ(P->Ini()->ReadInteger(u"Times", u"opt_synchpos3", 0), 6000);

  P->Slides->GetItem(1)->SetSlideName(u"B");
  P->Slides->GetItem(1)->SetTime(2500);
  U->AddSlide(1);
  EXPECT_EQ(U->CreateUndoPoint(), 1);
  EXPECT_TRUE(U->CanUndo());
  EXPECT_FALSE(U->CanRedo());

  U->Undo();
  EXPECT_EQ(Names(), "abc");
  EXPECT_EQ(Times(), "1000 2000 3000 ");
  // The third slide starts at 1000 + 2000 again, not at the 3500 of the edited state, so positions
  // follow the restored times.
  EXPECT_EQ(P->Slides->GetPosition(2), 3000);
  EXPECT_EQ(Loads, 1);
  EXPECT_EQ(LastForm, 0);
  EXPECT_FALSE(P->KeepCacheOnUndo);
  EXPECT_FALSE(U->CanUndo());
  EXPECT_TRUE(U->CanRedo());
  EXPECT_FALSE(U->UndoRedo(false)) << "nothing before the first point";

  U->Redo();
  EXPECT_EQ(Names(), "aBc");
  EXPECT_EQ(Times(), "1000 2500 3000 ");
  EXPECT_EQ(LastForm, 1);
  U->LoadUndoPoint(0);
  EXPECT_EQ(Names(), "abc");
  U->LoadUndoPoint(7);  // not there: nothing happens
  EXPECT_EQ(Names(), "abc");
  EXPECT_EQ(U->GetPosition(), 0);
}

TEST_F(KivUndoTest, AMovedSlideRenumbersTheSectionsAndStoresOnlyTheTimes) {
  MakeSlides({1000, 2000, 3000});
  TKivUndo* U = Start();
  TIniSection* Third = P->Ini()->FindSection(u"Slide3");
  TSlide* S = P->Slides->Remove(2);
  P->Slides->InsertSlide(0, S);
  U->CreateUndoPoint();
  // A point's record is written when the next point is made.
  const int64_t Before = StoreSize(U);
  U->CreateUndoPoint();
  U->Undo();
  EXPECT_EQ(Names(), "cab");
  EXPECT_EQ(P->Ini()->FindSection(u"Slide1"), Third) << "the section object moves with its slide";
  EXPECT_EQ(P->Slides->GetItem(0)->GetStore(), Third);
  EXPECT_EQ(U8(P->Ini()->ReadString(u"Slide2", u"SlideID", u"")), "a");
  EXPECT_EQ(P->Ini()->ReadInteger(u"Times", u"opt_synchpos1", 0), 3000);
  // A slide section holds a 400-byte note; the moved point's record holds
  // none, only [Times] and the names.
  EXPECT_GT(StoreSize(U) - Before, 0);
  EXPECT_LT(StoreSize(U) - Before, 300);

  U->Undo();
  EXPECT_EQ(Names(), "abc");
  EXPECT_EQ(Times(), "1000 2000 3000 ");
  EXPECT_EQ(P->Ini()->FindSection(u"Slide3"), Third);
}

TEST_F(KivUndoTest, ADetachedStoreLandsAsANewSectionAndUndoDropsTheSlide) {
  MakeSlides({1000, 2000, 3000});
  TKivUndo* U = Start();
  TSlide* D = P->Slides->Add();
  D->SetTime(500);
  D->SetSlideName(u"d");
  // Gives the new store the identity of Slide1, as a copied slide would have. If the point kept
  // it, two sections would share one identity and could not be told apart on restore.
  SetUndoID(static_cast<TIniSection*>(D->GetStore()), GetUndoID(P->Ini()->FindSection(u"Slide1")));
  EXPECT_TRUE(D->OwnsStore());
  U->AddSlide(3);
  U->CreateUndoPoint();
  TIniSection* Fourth = P->Ini()->FindSection(u"Slide4");
  ASSERT_NE(Fourth, nullptr);
  EXPECT_EQ(U8(Fourth->GetString(u"SlideID", u"")), "d");
  EXPECT_EQ(P->Slides->GetItem(3)->GetStore(), Fourth);
  EXPECT_FALSE(P->Slides->GetItem(3)->OwnsStore());
  // Not the identity the store carried: a section of its own.
  const TByteString FourthID = GetUndoID(Fourth);
  EXPECT_FALSE(FourthID.IsEmpty());
  for (int32_t K = 1; K <= 3; ++K) EXPECT_NE(GetUndoID(P->Ini()->FindSectionNum(u"Slide", K)), FourthID);
  EXPECT_EQ(U8(P->Ini()->ReadString(u"Slide1", u"SlideID", u"")), "a");

  // Three slides in [Times], four in the list: the slides are made anew.
  U->Undo();
  EXPECT_EQ(P->Slides->GetCount(), 3);
  EXPECT_EQ(Names(), "abc");
  EXPECT_EQ(Times(), "1000 2000 3000 ");
  EXPECT_EQ(P->Ini()->FindSection(u"Slide4"), nullptr);
  U->Redo();
  EXPECT_EQ(Names(), "abcd");
  EXPECT_EQ(Times(), "1000 2000 3000 500 ");
}

TEST_F(KivUndoTest, ASlideKeepingItsEndFollowsTheNextTransition) {
  CheckDissolve();
  // Durations start at 0, so that the SetTime(5000) below is the first real one and fixes the end
  // at 5000 + 1000 = 6000.
  MakeSlides({0, 0, 0});
  TSlides* L = P->Slides;
  L->GetItem(0)->SetKFSD(true);
  ASSERT_TRUE(L->GetItem(1)->SetSmartEffectDuration(1000));
  // The first duration records the slide's end with the next transition.
  for (int32_t I = 0; I < 3; ++I) L->GetItem(I)->SetTime(5000);
  const int32_t Own = L->GetItem(0)->EffectDuration();
  TKivUndo* U = Start();
  EXPECT_EQ(L->GetItem(0)->Time, 5000);

  ASSERT_TRUE(L->GetItem(1)->SetSmartEffectDuration(1500));
  U->CreateUndoPoint();
  // The end includes the next slide's transition, so lengthening that to 1500 leaves 6000 - 1500 =
  // 4500.
  EXPECT_EQ(L->GetItem(0)->Time, 4500) << "the end stays at 6000";
  EXPECT_EQ(L->GetItem(1)->Time, 5000);
  EXPECT_EQ(P->Ini()->ReadInteger(u"Times", u"opt_synchpos1", 0), 4500);

  // Never shorter than the slide's own transition.
  ASSERT_TRUE(L->GetItem(1)->SetSmartEffectDuration(5900));
  U->CreateUndoPoint();
  // 6000 - 5900 leaves 100, which gives way to the slide's own transition if that is longer.
  EXPECT_EQ(L->GetItem(0)->Time, std::max(Own, 100));
  U->Undo();
  EXPECT_EQ(L->GetItem(0)->Time, 4500);

  // Switched off: the time stays.
  Prog(TResumeProc())->KFSDAdjustOff = true;
  // With the adjustment on, 500 would have given 6000 - 500 = 5500.
  ASSERT_TRUE(L->GetItem(1)->SetSmartEffectDuration(500));
  U->CreateUndoPoint();
  EXPECT_EQ(L->GetItem(0)->Time, 4500);
}

TEST_F(KivUndoTest, AFailedWriteKeepsTheReportedChanges) {
  MakeSlides({1000, 2000});
  auto* Store = new KivUndoFullStore();
  auto* U = new TKivUndo(P.Get(), new TIniUndo(Store, true));
  TRefObject::Free(P->ReplaceUndo(U));
  U->AddAllSlides();
  U->CreateUndoPoint();
  P->Slides->GetItem(0)->SetSlideName(u"A");
  U->AddSlide(0);
  U->CreateUndoPoint();
  P->Slides->GetItem(1)->SetSlideName(u"B");
  U->AddSlide(1);
  // Leaves room for ten more bytes, too few for the record that the next point has to write.
  Store->FailAbove = Store->GetSize() + 10;
  EXPECT_THROW(U->CreateUndoPoint(), EStreamWriteError);
  EXPECT_EQ(U->GetSnapshootsCount(), 2);
  EXPECT_TRUE(U->CanUndo());
  EXPECT_FALSE(U->CanRedo());
  // The change mark survives the failure, so the retry below needs no second AddSlide.
  EXPECT_TRUE(P->Slides->GetItem(1)->UndoChanged);

  // With room again the edit is recorded and comes back on redo.
  Store->FailAbove = -1;
  U->CreateUndoPoint();
  EXPECT_EQ(U->GetSnapshootsCount(), 3);
  U->Undo();
  EXPECT_EQ(Names(), "Ab");
  U->Redo();
  EXPECT_EQ(Names(), "AB");
}

TEST_F(KivUndoTest, SectionReferencesOfTheCustomTransitionsInUse) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\n"
      "object TheEffect:AnEffect\n"
      "  time=1000\n"
      "  object Swirl:custom\n    caption=Swirl\n    slide_1={SW}\n    key=checked\n    checked=1\n  end\n"
      "  object Idle:custom\n    caption=Idle\n    slide_1={IDLE}\n    key=checked\n    checked=0\n  end\n"
      "  object Fade:dissolve\n    caption=Fade\n    key=checked\n    checked=1\n  end\n"
      "end\n"
      "[Times]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\n"
      "[Slide1]\nobject TheEffect:AnEffect\n  ref=Idle\nend\n"
      "[Slide2]\nobject TheEffect:AnEffect\n  ref=Swirl\nend\n");
  // Swirl is checked and comes first. Idle is unchecked and appears only through Slide1, Slide2
  // brings Swirl again, and Fade, being no custom transition, adds nothing.
  TRef<TStringList> Refs = TRef<TStringList>::Adopt(GetCustomEffectRefs(Ini.Get()));
  std::vector<std::string> Got;
  for (int32_t I = 0; I < Refs->GetCount(); ++I) Got.push_back(U8(Refs->GetString(I)));
  // The checked store entry, then each slide's custom transition (repeats kept).
  EXPECT_EQ(Got, (std::vector<std::string>{"{SW}", "{IDLE}", "{SW}"}));
}

TEST_F(KivUndoTest, AStoredSlideSectionBroughtIntoTheList) {
  MakeSlides({1000});
  TKivUndo* U = Install();
  TRef<TIniFile> Other = IniFromText("[Main]\nx=1\n[Slide2]\nundoid=77\nSlideID=z\n");
  EXPECT_EQ(U->IniFileToMain(Other.Get()), Other->FindSection(u"Main"));
  // The slide number counts from 1; number 2 lies just past the single slide, so a slide is
  // appended.
  U->IniFileToSlide(Other.Get(), 2);
  ASSERT_EQ(P->Slides->GetCount(), 2);
  EXPECT_EQ(Names(), "az");
  // The same undo identity: the slide stays as it is.
  P->Slides->GetItem(1)->SetString(u"::UndoID:0", u"77");
  // The new name shows which way it went: "y" survives if the slide is left alone and turns back
  // into "z" if it is rebuilt from the section.
  P->Slides->GetItem(1)->SetSlideName(u"y");
  U->IniFileToSlide(Other.Get(), 2);
  EXPECT_EQ(Names(), "ay");
  // Marked changed: made anew from the section.
  U->AddSlide(1);
  U->IniFileToSlide(Other.Get(), 2);
  EXPECT_EQ(Names(), "az");
}

TEST_F(KivUndoTest, TheStoreFileGoesWithTheUndo) {
  MakeSlides({1000});
  TKivUndo* U = Start();
  // The name is copied now because U is freed by the replacement below.
  const String File = U->GetIniUndo()->StoreFileName;
  ASSERT_FALSE(File.empty());
  EXPECT_TRUE(std::filesystem::exists(U8(File)));
  TRefObject::Free(P->ReplaceUndo(new TDumbUndo()));
  EXPECT_FALSE(std::filesystem::exists(U8(File)));
}

}  // namespace
