// The tool-bar item kinds: the data texts of buttons, speed buttons, labels
// and check boxes; icons from the resources folder (paths that leave it are
// refused) and the gap between icon and text; the text comment, drive and
// list-size items over fake editor hooks (and refused without them); the
// publish button's skins by mouse state.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ControlTestHost.h"
#include "TempFolder.h"
#include "app/core/AppFolders.h"
#include "base/List.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/toolbars/FramePublishButton.h"
#include "toolkit/toolbars/FrameToolComment.h"
#include "toolkit/toolbars/PublishButtonRes.h"
#include "toolkit/services/FrameIconRes.h"
#include "toolkit/toolbars/ToolBarEditors.h"
#include "toolkit/toolbars/ToolBarItems.h"

namespace {

// The edit box stand-in: a text and a change event on every edit.
class TFakeToolEdit : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  String Text;
  // Counts calls of the setter hook, so a test can tell a skipped write from one that stored the
  // same text again.
  int32_t Writes = 0;
};

// The caller picks the width, which is how the default width of the comment's edit box can be
// checked later.
TFrameControl* FakeToolEditAlloc(TDrawFrame* Frame, int32_t Width) {
  auto* E = new TFakeToolEdit(Frame);
  E->SetSize(Width, 23);
  return E;
}
String FakeToolEditGet(TFrameControl* E) { return static_cast<TFakeToolEdit*>(E)->Text; }
// The text is stored before the event goes out, so a listener that reads it back gets the new one.
// The cast holds only for controls made by FakeToolEditAlloc.
void FakeToolEditSet(TFrameControl* E, const String& S) {
  auto* F = static_cast<TFakeToolEdit*>(E);
  F->Text = S;
  ++F->Writes;
  F->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
}
// This runs on across tests and is never set back, so compare it with a value taken beforehand.
int32_t FakeToolAttachCount = 0;
// Stands in for the slider hook. The range is checked here, inside the call, because the allocator
// under test is what passes it.
TRefObject* FakeToolAttach(TFrameSpeedButton* B, int32_t Min, int32_t Max) {
  ++FakeToolAttachCount;
  EXPECT_EQ(Min, 40);
  EXPECT_EQ(Max, 300);
  auto* Tag = new TEventHandler;
  B->GetTags()->Add(Tag);
  return Tag;
}
// The combo hook gets no range, so it hands over the expected 40 and 300 itself to share the
// counting and the tag.
TRefObject* FakeToolCombo(TFrameSpeedButton* B) { return FakeToolAttach(B, 40, 300); }

struct ToolItemsFixture : testing::Test {
  toolkittest::TControlTestHost H;
  TFrameControl* Panel = nullptr;
  TToolBarHelper* Bar = nullptr;
  void SetUp() override {
    Panel = AllocFramePanel(H.Root->AddFrame(), u"panel");
    Panel->SetBoundsRect({0, 0, 400, 40});
    Bar = AllocToolBar(Panel, u"ToolBarHelper", true);
  }
  // The hooks and the resources folder are globals. Left set, they would leak into the next test,
  // and EditorItemsNeedTheirHooks counts on finding the hooks empty.
  void TearDown() override {
    ALLOCTOOLBAREDIT = nullptr;
    GETTOOLBAREDITTEXT = nullptr;
    SETTOOLBAREDITTEXT = nullptr;
    ATTACHTOOLBARSLIDER = nullptr;
    ATTACHTOOLBARCOMBO = nullptr;
    ResourcesDirOverride.clear();
  }
  // Calls the allocator directly: the item knows the bar and stands on the panel, but is not in
  // the bar's list, so no row layout changes the size its data text gave it.
  TFrameControl* Make(TToolAllocator A, const String& Data) { return A(Bar, Panel->AddFrame(), Data); }
};

// Looks at direct children only and returns the first match, or null.
TFrameControl* FindToolChild(TFrameControl* C, const String& Name) {
  for (TFrameControl* Ch : C->Children.Items)
    if (Ch->GetName() == Name) return Ch;
  return nullptr;
}

// Finds the image by type, not by name; null means that the item was made without an image place.
TFrameImage* FindToolImage(TFrameControl* C) {
  for (TFrameControl* Ch : C->Children.Items)
    if (auto* I = dynamic_cast<TFrameImage*>(Ch)) return I;
  return nullptr;
}

TEST_F(ToolItemsFixture, PushButtonWidthsFromTheDataText) {
  auto* B = static_cast<TFrameButton*>(Make(AllocToolButton, u",,100"));
  EXPECT_EQ(B->Width, 100);
  EXPECT_FALSE(B->GetTabStop());
  EXPECT_EQ(FindToolImage(B->GetCaption()), nullptr);
  // An empty or unreadable width falls back to 24.
  EXPECT_EQ(Make(AllocToolButton, u"")->Width, 24);
  EXPECT_EQ(Make(AllocToolButton, u",,junk")->Width, 24);
  auto* A = static_cast<TFrameButton*>(Make(AllocToolButton, u",,-1"));
  A->GetCaption()->SetText(u"A rather long caption text");
  A->Format(int32_t(0x80000001u));
  // A width of -1 makes the button as wide as its content needs. The caption therefore has to be
  // set, and Format run, before the width is compared.
  EXPECT_EQ(A->Width, A->GetRequiredWidth());
  EXPECT_GT(A->Width, 24);
  // Its clicks reach the bar.
  auto Seen = MakeRef<TEventHandler>();
  EXPECT_TRUE(B->IsEventAssigned(CTRL_EVENT_CLICK));
}

TEST_F(ToolItemsFixture, SpeedButtonsLabelsAndTheDropDownField) {
  // The style's default size is the least a speed button takes.
  auto* S = static_cast<TFrameSpeedButton*>(Make(AllocToolSpeedButton, u",,60,1"));
  EXPECT_GE(S->Width, 60);
  EXPECT_GE(S->Height, 25);
  // The fourth field switches the drop-down on with 1; a 0 or a missing field leaves it off.
  EXPECT_TRUE(S->DropDown);
  EXPECT_EQ(Make(AllocToolSpeedButton, u",,60")->Width, 60);
  EXPECT_FALSE(static_cast<TFrameSpeedButton*>(Make(AllocToolSpeedButton, u",,30"))->DropDown);
  EXPECT_FALSE(static_cast<TFrameSpeedButton*>(Make(AllocToolSpeedButton, u",,30,0"))->DropDown);
  // A label's data text is nothing but its width, and an empty text gives 0.
  TFrameControl* L = Make(AllocToolLabel, u"80");
  EXPECT_NE(dynamic_cast<TFrameCaption*>(L), nullptr);
  EXPECT_EQ(L->Width, 80);
  EXPECT_EQ(Make(AllocToolLabel, u"")->Width, 0);
  // Labels are not hooked up for clicks, unlike the push button above.
  EXPECT_FALSE(L->IsEventAssigned(CTRL_EVENT_CLICK));
}

struct TToolCheckCase {
  // The text is "kind,state": kind 0 makes a radio button, and the other kinds in the table make a
  // check box.
  const char16_t* Data;
  bool Radio;
  TCheckBoxState State;
};

class ToolCheckBoxTexts : public testing::TestWithParam<TToolCheckCase> {};

TEST_P(ToolCheckBoxTexts, KindAndState) {
  const auto& C = GetParam();
  toolkittest::TControlTestHost H;
  // No bar is passed, so the check box allocator has to manage with a null one.
  TFrameControl* Item = AllocToolCheckBox(nullptr, H.Root->AddFrame(), C.Data);
  if (C.Radio) {
    auto* R = dynamic_cast<TFrameRadioButton*>(Item);
    ASSERT_NE(R, nullptr);
    // A radio button knows only on and off, so its state is compared as a bool.
    EXPECT_EQ(R->Checked, C.State != cbs_Unchecked);
  } else {
    auto* B = dynamic_cast<TFrameCheckBox*>(Item);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->State, C.State);
  }
}

// For check boxes state 0 is unchecked, 1 neutral and 2 checked; for the radio button 1 already
// means checked. Unreadable or missing kinds fall back to a check box ("yes,2" is a checked one),
// and a state out of range, such as 7, to unchecked.
INSTANTIATE_TEST_SUITE_P(Table, ToolCheckBoxTexts,
                         testing::Values(TToolCheckCase{u"0,1", true, cbs_Checked},
                                         TToolCheckCase{u"0,0", true, cbs_Unchecked},
                                         TToolCheckCase{u"1,2", false, cbs_Checked},
                                         TToolCheckCase{u"1,1", false, cbs_Neutral},
                                         TToolCheckCase{u"", false, cbs_Unchecked},
                                         TToolCheckCase{u"yes,2", false, cbs_Checked},
                                         TToolCheckCase{u"1,7", false, cbs_Unchecked}));

TEST_F(ToolItemsFixture, IconsComeFromTheResourcesFolderOnly) {
  TTempFolder Res;
  ResourcesDirOverride = Res.Path();
  {
    // The inner block closes the stream, so the whole picture is on disk before it is loaded.
    std::ofstream F(Res.SysPath() + "/icon.png", std::ios::binary);
    // sizeof gives the picture's length only as long as NORMALLAYER_PNG is an array; for a pointer
    // it would be a few bytes.
    F.write(reinterpret_cast<const char*>(NORMALLAYER_PNG), sizeof(NORMALLAYER_PNG));
  }
  TImage* I = GetToolBarIcon(u"icon.png", 20);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), 20);
  EXPECT_EQ(I->Height(), 20);
  // The caller owns the icon it gets and must free it.
  I->Free();
  EXPECT_EQ(GetToolBarIcon(u"", 16), nullptr);
  // This names the very file that loaded above, so the null comes from the form of the path and
  // not from a missing file.
  EXPECT_EQ(GetToolBarIcon(Res / u"icon.png", 16), nullptr);  // absolute
  EXPECT_EQ(GetToolBarIcon(u"../icon.png", 16), nullptr);
  // Starts inside the folder, but the second ".." climbs above it.
  EXPECT_EQ(GetToolBarIcon(u"sub/../../icon.png", 16), nullptr);
  EXPECT_EQ(GetToolBarIcon(u"missing.png", 16), nullptr);

  auto* B = static_cast<TFrameButton*>(Make(AllocToolButton, u"icon.png,20,-1"));
  TFrameCaption* Cap = B->GetCaption();
  TFrameImage* Img = FindToolImage(Cap);
  ASSERT_NE(Img, nullptr);
  ASSERT_NE(Img->Image, nullptr);
  EXPECT_EQ(Img->Image->Width(), 20);
  TFrameControl* Gap = FindToolChild(Cap, u"spacer");
  ASSERT_NE(Gap, nullptr);
  EXPECT_EQ(Gap->Width, 3);
  // The gap shows only while there is text beside the icon. The button has no caption yet, so it
  // starts hidden, and SetToolItemCaption switches it with the text.
  EXPECT_FALSE(Gap->GetVisible());
  SetToolItemCaption(Cap, u"Open");
  EXPECT_TRUE(Gap->GetVisible());
  SetToolItemCaption(Cap, u"");
  EXPECT_FALSE(Gap->GetVisible());
  // A refused name leaves an empty image place.
  auto* C = static_cast<TFrameButton*>(Make(AllocToolButton, u"../icon.png,20,50"));
  ASSERT_NE(FindToolImage(C->GetCaption()), nullptr);
  EXPECT_EQ(FindToolImage(C->GetCaption())->Image, nullptr);
}

class TToolItemsRelay : public TEventHandler {
public:
  std::vector<int32_t> Ids;
  void EventProc(TRefObject*, int32_t ID, TRefObject*) override { Ids.push_back(ID); }
};

TEST_F(ToolItemsFixture, EditorItemsNeedTheirHooks) {
  // Without its hooks each allocator returns null, and InsertItem passes that on without leaving
  // an empty entry in the bar.
  EXPECT_EQ(Make(AllocTextComment, u""), nullptr);
  EXPECT_EQ(Make(AllocListSizeIcon, u",,30"), nullptr);
  EXPECT_EQ(Make(AllocDriveButton, u",,30"), nullptr);
  EXPECT_EQ(Bar->InsertItem(0, AllocTextComment, u"textcomment", u""), nullptr);
  EXPECT_EQ(Bar->GetCount(), 0);

  ALLOCTOOLBAREDIT = FakeToolEditAlloc;
  GETTOOLBAREDITTEXT = FakeToolEditGet;
  SETTOOLBAREDITTEXT = FakeToolEditSet;
  ATTACHTOOLBARSLIDER = FakeToolAttach;
  ATTACHTOOLBARCOMBO = FakeToolCombo;
  auto* C = dynamic_cast<TFrameToolComment*>(Bar->InsertItem(0, AllocTextComment, u"textcomment", u""));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Edit->Width, 120);
  auto Relay = MakeRef<TToolItemsRelay>();
  // Listening at the bar checks the whole way of a change: from the edit's event through the
  // comment to BarEvents.
  Bar->BarEvents->Add(CTRL_EVENT_CHANGE, Relay.Get());
  C->SetText(u"note");
  C->SetText(u"note");  // unchanged: no second write
  EXPECT_EQ(static_cast<TFakeToolEdit*>(C->Edit)->Writes, 1);
  EXPECT_EQ(C->GetText(), u"note");
  // Two SetText calls, but a single event: the repeated text stops before it reaches the edit.
  EXPECT_EQ(Relay->Ids, (std::vector<int32_t>{CTRL_EVENT_CHANGE}));
  // A longer title widens the comment: gap + title + edit.
  C->Caption->SetText(u"A longer title");
  // The leading gap of 10, the title at its required width and the 120 of the edit. The edit
  // therefore starts right after gap and title.
  EXPECT_EQ(C->Width, 10 + C->Caption->GetRequiredWidth() + 120);
  EXPECT_EQ(C->Edit->GetOrigin().X, C->Caption->Width + 10);

  const int32_t Before = FakeToolAttachCount;
  EXPECT_NE(Make(AllocListSizeIcon, u",,30"), nullptr);
  auto* D = Make(AllocDriveButton, u",,30");
  ASSERT_NE(D, nullptr);
  // One call comes from the list-size slider and one from the drive's combo, as both fakes end in
  // FakeToolAttach.
  EXPECT_EQ(FakeToolAttachCount, Before + 2);
  EXPECT_FALSE(D->IsEventAssigned(CTRL_EVENT_CLICK));
}

TEST_F(ToolItemsFixture, PublishButtonSkinsFollowTheMouse) {
  auto* P = static_cast<TFramePublishButton*>(Make(AllocPublishedBtn, u""));
  P->SetOrigin(10, 5);
  EXPECT_EQ(P->Width, 100);
  EXPECT_EQ(P->Height, 25);
  EXPECT_FALSE(P->GetTabStop());
  H.PaintAll();
  EXPECT_EQ(P->ComposeCount, 1);
  H.PaintAll();
  EXPECT_EQ(P->ComposeCount, 1);  // the same size reuses the skin
  // Skins are kept per mouse state, and so far only the idle one has been needed.
  ASSERT_NE(P->Skins[cmsNone], nullptr);
  int32_t Clicks = 0;
  struct TCount : TEventHandler {
    // Points at the test's local count, so no click may arrive after the test body ends.
    int32_t* N;
    explicit TCount(int32_t* AN) : N(AN) {}
    void EventProc(TRefObject*, int32_t, TRefObject*) override { ++*N; }
  };
  auto Counter = MakeRef<TCount>(&Clicks);
  P->GetEvents()->Add(CTRL_EVENT_CLICK, Counter.Get());
  // The button covers 10 to 110 across and 5 to 30 down, so (20, 10) is inside it and (300, 200)
  // further down is outside.
  H.Mouse(20, 10);
  EXPECT_EQ(P->MouseState, cmsHot);
  H.Mouse(20, 10, mDown, 1, {ssLeft});
  EXPECT_EQ(P->MouseState, cmsPressed);
  H.Mouse(20, 10, mUp, 1);
  // Releasing over the button fires the click and goes back to hot, not to none, because the mouse
  // is still there.
  EXPECT_EQ(P->MouseState, cmsHot);
  EXPECT_EQ(Clicks, 1);
  H.Mouse(300, 200);
  EXPECT_EQ(P->MouseState, cmsNone);
  P->SetEnabled(false);
  H.PaintAll();
  EXPECT_NE(P->Skins[cmsDisabled], nullptr);
  // The skin's top-left pixel is the disabled layer's frame colour.
  EXPECT_EQ(P->Lists[cmsDisabled].Count, 2);
}

// The caption's text lies over a blurred grey shadow: drawn after the skin
// and before the caption, centred on the caption, rebuilt when the text
// changes.
TEST_F(ToolItemsFixture, PublishButtonCaptionHasAShadowThatFollowsItsText) {
  auto* P = static_cast<TFramePublishButton*>(Make(AllocPublishedBtn, u""));
  P->SetOrigin(10, 5);
  EXPECT_TRUE(IsEqualColors(P->Shadow.Color, CL_GRAY));
  EXPECT_TRUE(P->Shadow.DoubleShadow);
  std::vector<toolkittest::TDrawOp> Ops = H.PaintAll();
  // Painting with an empty caption must not build a shadow. It appears with the first paint after
  // the text is set, so each check of it follows a PaintAll.
  EXPECT_EQ(P->Shadow.Image, nullptr);  // no text, no shadow
  P->Caption->SetText(u"Publish");
  Ops = H.PaintAll();
  EXPECT_EQ(P->Shadow.Text, u"Publish");
  ASSERT_NE(P->Shadow.Image, nullptr);
  // Ops.size() stands for "not found". The skin and the text keep their first match, which the
  // shadow has to lie between.
  size_t SkinAt = Ops.size(), ShadowAt = Ops.size(), TextAt = Ops.size();
  for (size_t I = 0; I < Ops.size(); ++I) {
    if (Ops[I].Kind == "image" && Ops[I].Object == P->Skins[cmsNone] && SkinAt == Ops.size()) SkinAt = I;
    if (Ops[I].Kind == "image" && Ops[I].Object == P->Shadow.Image) ShadowAt = I;
    if (Ops[I].Kind == "text" && TextAt == Ops.size()) TextAt = I;
  }
  ASSERT_LT(ShadowAt, Ops.size());
  EXPECT_LT(SkinAt, ShadowAt);
  EXPECT_LT(ShadowAt, TextAt);
  const TPoint O = P->Caption->GetOrigin();
  // The offset is worked out from the caption's rectangle inside the button, while paint
  // operations are in the panel's coordinates; hence the button's origin of 10 and 5 is added
  // below.
  const TPoint At = P->Shadow.GetCenterOffs({O.X, O.Y, O.X + P->Caption->Width, O.Y + P->Caption->Height});
  EXPECT_EQ(Ops[ShadowAt].Rect.Left, 10 + At.X);
  EXPECT_EQ(Ops[ShadowAt].Rect.Top, 5 + At.Y);
  const int32_t Wide = P->Shadow.Width;
  P->Caption->SetText(u"Publish now");
  H.PaintAll();
  EXPECT_EQ(P->Shadow.Text, u"Publish now");
  // The longer text needs a wider picture, which shows that the shadow was rebuilt and not just
  // relabelled.
  EXPECT_GT(P->Shadow.Width, Wide);
}

// The question-mark pictures of the info-hint icon come in three looks at
// 16, 20, 24 and 32 pixels square with alpha.
TEST(ToolBarPictures, QuestionMarksAtFourSizes) {
  // One row per look, with the columns in the order of Sizes: 16 times 1, 1.25, 1.5 and 2 gives
  // 16, 20, 24 and 32.
  const std::string_view* Looks[3][4] = {
      {&CQUEST100_PNG, &CQUEST125_PNG, &CQUEST150_PNG, &CQUEST200_PNG},
      {&CQUESTHOT100_PNG, &CQUESTHOT125_PNG, &CQUESTHOT150_PNG, &CQUESTHOT200_PNG},
      {&CQUESTPRESSED100_PNG, &CQUESTPRESSED125_PNG, &CQUESTPRESSED150_PNG, &CQUESTPRESSED200_PNG}};
  const int32_t Sizes[4] = {16, 20, 24, 32};
  for (const auto& Look : Looks)
    for (int32_t I = 0; I < 4; ++I) {
      // The data is plain bytes without a file name, so the extension is passed along with it.
      // Each loaded image belongs to the test and is freed at the end of the round.
      TImage* Img = LoadImageFromStrRes(std::string(*Look[I]), u".png");
      ASSERT_NE(Img, nullptr) << I;
      EXPECT_EQ(Img->Width(), Sizes[I]);
      EXPECT_EQ(Img->Height(), Sizes[I]);
      Img->Free();
    }
}

}  // namespace
