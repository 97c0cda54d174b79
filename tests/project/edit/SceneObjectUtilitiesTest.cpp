// The queries over a slide's live objects, on slides built by the scene from
// their stored form.
#include "project/edit/SceneObjectUtilities.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "base/StringList.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "project/edit/TextToExeHelper.h"
#include "project/model/ObjectUtilities.h"
#include "project/format/IniQueries.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivImage.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/KivText.h"

namespace {

// Two objects share the GUID "{dup}": the picture P1 first, the caption
// text T2 of button B later; the text C is the slide's main text inside a
// box; the picture E shows the transition's effect buffer; key frames at
// 0 ms on the box only and at 700 ms on P1 and E.
constexpr const char* CSceneUtilSlide =
    "[Main]\n[Times]\nopt_slidescount=1\nopt_synchpos1=3000\n"
    "[Slide1]\n"
    "object Root:Root\n"
    "  object P1:Image\n"
    "    GUID={dup}\n"
    "    ImageName=/none/a.png\n"
    "    object K1:KeyPoint\n      Origin=SlideBegin\n      Time=700\n    end\n"
    "  end\n"
    "  object Box:Box\n"
    "    GUID={box}\n"
    "    object K0:KeyPoint\n      Origin=SlideBegin\n      Time=0\n    end\n"
    "    object C:Text\n      GUID={cap}\n      Text=caption\n      IsComment=1\n    end\n"
    "  end\n"
    "  object B:Button\n"
    "    GUID={btn}\n"
    "    object T2:Text\n      GUID={dup}\n      Text=Go\n    end\n"
    "  end\n"
    "  object E:Image\n"
    "    GUID={eff}\n"
    "    ReplaceWithEffectBuffer=1\n"
    "    object K2:KeyPoint\n      Origin=SlideBegin\n      Time=700\n    end\n"
    "  end\n"
    "end\n";

// Loads CSceneUtilSlide into a live scene slide for each test. Ini stays a member because tests
// compare the scene with the stored form it was built from.
class SceneObjectUtilities : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    SetTempRootBase(Tmp.Path() + u"/tmproot");
    Ini = IniFromText(CSceneUtilSlide);
    Helper = MakeRef<TTextToExeHelper>(1);
    // The slide is built on the helper's host, so the helper has to exist first and TearDown has
    // to release it after the slide.
    Slide = MakeRef<TKivSlide>(Helper->Host, 0, nullptr);
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide1"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
  }
  void TearDown() override {
    Slide = TRef<TKivSlide>();
    Helper = TRef<TTextToExeHelper>();
    ReleaseAllTempDirs();
    SetTempRootBase(u"");
    FreeKivProgram();
  }
  // Passing false lets button captions take part in the search, so "{dup}" gives T2 here and not
  // P1. Tests that want the picture call FindObjectWithGUID with true.
  TKivObject* ByGUID(const char16_t* G) { return FindObjectWithGUID(G, Slide.Get(), false); }
  TTempFolder Tmp;
  TRef<TIniFile> Ini;
  TRef<TTextToExeHelper> Helper;
  TRef<TKivSlide> Slide;
};

TEST_F(SceneObjectUtilities, EqualGUIDsSceneAnswersTheLaterStoredFormTheEarlier) {
  TKivObject* Scene = ByGUID(u"{dup}");
  ASSERT_NE(Scene, nullptr);
  EXPECT_NE(dynamic_cast<TKivText*>(Scene), nullptr) << "the later object, the button's caption";
  TKivObject* SkipCaption = FindObjectWithGUID(u"{dup}", Slide.Get(), true);
  ASSERT_NE(SkipCaption, nullptr);
  EXPECT_EQ(SkipCaption->Props->Ini->GetName(), u"P1") << "a button's caption is passed over when asked";
  // Upper case on purpose: this search still matches "{dup}", while the scene search below finds
  // nothing for the same spelling.
  TIniObject* Stored = FindObjectSection(Ini->FindSection(u"Slide1"), u"{DUP}");
  ASSERT_NE(Stored, nullptr);
  EXPECT_EQ(Stored->GetName(), u"P1") << "the stored search answers the earlier one, without case";
  EXPECT_EQ(FindObjectWithGUID(u"{DUP}", Slide.Get(), false), nullptr) << "the scene compares exactly";
  EXPECT_EQ(FindObjectWithGUID(u"{dup}", nullptr, false), nullptr);
}

TEST_F(SceneObjectUtilities, WalkOrderIdentityAndSorting) {
  std::vector<std::string> Order;
  FindAllObjects(Slide.Get(), [&](TKivObject* O) { Order.push_back(U8(O->GetGUID())); });
  // Parents come before their children and siblings in stored order, so the box is followed by its
  // text before the button is reached. Key points are not reported, the slide itself is not
  // either, and the shared GUID shows up twice because objects are visited, not identifiers.
  const std::vector<std::string> Expected = {"{dup}", "{box}", "{cap}", "{btn}", "{dup}", "{eff}"};
  EXPECT_EQ(Order, Expected);
  FindAllObjects(Slide.Get(), TOnFindObject());  // no handler, nothing happens

  TKivObject* Box = ByGUID(u"{box}");
  TKivObject* Cap = ByGUID(u"{cap}");
  TKivObject* Eff = ByGUID(u"{eff}");
  ASSERT_TRUE(Box && Cap && Eff);
  EXPECT_EQ(FindObject(Cap, Slide.Get()), Cap);
  // The search may start at any object and covers only what lies below it: the text is inside the
  // box, the effect picture is its sibling and so is not found.
  EXPECT_EQ(FindObject(Cap, Box), Cap);
  EXPECT_EQ(FindObject(Eff, Box), nullptr);
  EXPECT_EQ(FindObject(Slide.Get(), Slide.Get()), nullptr) << "the root is not its own descendant";

  TKivSlide* Other = Slide.Get();
  // The slide is put in the list although it is not one of its own descendants. Sorting follows
  // the walk order and drops what the walk does not meet, so four entries become three: box, text,
  // effect picture.
  std::vector<TKivObject*> List = {Eff, Other, Cap, Box};
  SortObjects(Slide.Get(), List);
  const std::vector<TKivObject*> Sorted = {Box, Cap, Eff};
  EXPECT_EQ(List, Sorted);
}

TEST_F(SceneObjectUtilities, KeyPointInTheFirstObjectThatHasOne) {
  // Starts at a value no lookup here returns, so the 0 checked below must have been written by the
  // call.
  int32_t Index = 5;
  // Both P1 and E hold a key point at 700 ms; P1 comes earlier in the walk and wins. Index is the
  // key point's place within the found object, 0 for its only one.
  TKivObject* At700 = FindKeyPointInSlide(Slide.Get(), 700, Index);
  ASSERT_NE(At700, nullptr);
  EXPECT_EQ(At700->GetGUID(), u"{dup}") << "the first child holds one even though later ones do too";
  EXPECT_EQ(At700->Props->Ini->GetName(), u"P1");
  EXPECT_EQ(Index, 0);
  TKivObject* At0 = FindKeyPointInSlide(Slide.Get(), 0, Index);
  ASSERT_NE(At0, nullptr);
  EXPECT_EQ(At0->GetGUID(), u"{box}");
  // Half a millisecond off is already a miss, and a miss sets Index to -1 instead of leaving the 0
  // from the call before.
  EXPECT_EQ(FindKeyPointInSlide(Slide.Get(), 699.5, Index), nullptr) << "the time must be exact";
  EXPECT_EQ(Index, -1);
  EXPECT_EQ(FindKeyPointInSlide(nullptr, 0, Index), nullptr);
}

TEST_F(SceneObjectUtilities, MainTextAndEffectBufferPictures) {
  TKivText* Main = FindTextCommentObject(Slide.Get());
  ASSERT_NE(Main, nullptr);
  EXPECT_EQ(Main->GetGUID(), u"{cap}");
  // The starting object itself counts here, unlike in FindObject, where the root is not found
  // below itself.
  EXPECT_EQ(FindTextCommentObject(Main), Main);
  // The button does contain a text, T2, but without IsComment it is not taken for the main text.
  EXPECT_EQ(FindTextCommentObject(ByGUID(u"{btn}")), nullptr);

  auto* Eff = dynamic_cast<TKivImage*>(ByGUID(u"{eff}"));
  // Skipping captions is needed to reach P1: without it the lookup gives the text T2 and the cast
  // to an image would be null.
  auto* Plain = dynamic_cast<TKivImage*>(FindObjectWithGUID(u"{dup}", Slide.Get(), true));
  ASSERT_TRUE(Eff && Plain);
  // With false the effect picture is set to cover, and the given size is written both to its image
  // name, as "640,360", and to the host's project screen size.
  SynchronizeFitCoverParamsOfCustomEffect(Slide.Get(), false, {640, 360});
  EXPECT_EQ(Eff->FitMode, fm_Cover);
  EXPECT_EQ(Eff->ImageName, u"640,360");
  EXPECT_EQ(Helper->Host->ProjectScreenSize.cx, 640);
  EXPECT_EQ(Helper->Host->ProjectScreenSize.cy, 360);
  EXPECT_EQ(Plain->ImageName, u"/none/a.png") << "a picture without the effect buffer is left alone";
  // The call also works when started at the picture itself instead of the slide. With true the fit
  // mode changes to placing the picture inside, and the earlier size in the name is replaced.
  SynchronizeFitCoverParamsOfCustomEffect(Eff, true, {320, 200});
  EXPECT_EQ(Eff->FitMode, fm_PlaceInto);
  EXPECT_EQ(Eff->ImageName, u"320,200");
}

TEST_F(SceneObjectUtilities, UniqueSlideAndMainImages) {
  TRef<TKivProject> P = MakeRef<TKivProject>();
  TSlide* S = P->Slides->Add();
  // A and V carry an ImageIndex and N does not, which decides what FindMainImage reports at the
  // end. The key point K has a GUID of its own, nested in A.
  TRef<TIniFile> Src = IniFromText(
      "[S]\nobject A:Image\n GUID={a}\n ImageIndex=1\n ImageName=/x.png\n object K:KeyPoint\n  GUID={k}\n end\nend\n"
      "object V:Video\n GUID={v}\n ImageIndex=2\n FileName=/x.mp4\nend\nobject N:Image\n GUID={n}\nend\n");
  TIniObject* Root = S->NewObjects();
  for (TIniObject* O = Src->FindSection(u"S")->FindFirstObject(); O; O = TIniList::FindNextObject(O))
    Root->Add(O->Dup());
  S->SetLinkedAudio(u"{music}");
  // Gives the slide's objects new GUIDs and clears its soundtrack link, so a copied slide shares
  // neither with its source.
  UniqueSlide(S);
  EXPECT_EQ(S->GetLinkedAudio(), u"");
  TRef<TStringList> GUIDs = MakeRef<TStringList>();
  GetGUIDsFromSection(S->NewObjects(), GUIDs.Get());
  // Three entries for A, V and N; the key point's GUID adds no fourth.
  ASSERT_EQ(GUIDs->GetCount(), 3);
  for (int32_t I = 0; I < 3; ++I) {
    // No old GUID may survive at any position, so each entry is compared with all three and not
    // just with the one it replaced.
    EXPECT_NE(GUIDs->GetString(I), u"{a}");
    EXPECT_NE(GUIDs->GetString(I), u"{v}");
    EXPECT_NE(GUIDs->GetString(I), u"{n}");
  }
  std::vector<String> Found;
  // The handler leaves its bool argument untouched, and both matches are then reported in stored
  // order. N has no ImageIndex and is passed over, while the video V counts as well as the image
  // A.
  FindMainImage(nullptr, S, [&](TRefObject*, TIniObject* O, bool&) { Found.push_back(O->GetName()); });
  const std::vector<String> Expected = {u"A", u"V"};
  EXPECT_EQ(Found, Expected);
}

}  // namespace
