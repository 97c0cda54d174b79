// The property panel in a real window on the test display, its cells edited
// through SDL events pumped by the platform's loop: typed text in an edit
// row is written into the file's property and reported, a click on a check
// box reveals the rows of its checked state, an option chosen in a
// drop-down's list reveals the rows of that option, a length typed into a
// tied time row moves the end and the start, a dragged handle of the trim
// bar writes the tied rows, and a press on a caption restores its default.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormInputTestSupport.h"
#include "OptionsListWindowKit.h"
#include "PanelTestPreset.h"
#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "app/convert/FrameTrimControl.h"
#include "app/convert/JXPropHelper.h"
#include "app/convert/TrimHelper.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameSegmentEditor.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/FrameTimeEdit.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/services/PopupMenu.h"

namespace {

uint32_t GPanelWinNow = 100000;
uint32_t PanelWinClock() { return GPanelWinNow; }

struct PanelWindowFixture : testing::Test, sdltest::TFormInputTestWindow {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    // The first pop-up list, focused edit and typed text of the process
    // make what lives on (fonts, looks, themes): all of it once now.
    PanelWindowFixture Warm;
    Warm.SetUp();
    Warm.TypeInto(Warm.Edit("Title"), "a");
    Warm.OpenChoice("Look");
    Warm.ChooseItem(1);
    TFrameControl* Box = Warm.Line("Fade")->GetCtrl(0);
    Warm.ClickAt(Box, 8, Box->Height / 2);
    Warm.TypeInto(Warm.Edit("Cut:Length"), "1");
    Warm.Key(SDL_SCANCODE_RETURN);
    Warm.TearDown();
  }
  void TestBody() override {}

  TTempFolder Tmp;
  TRef<TKIVVideoPreset> Preset;
  TFramePanel* Body = nullptr;
  TFrameOptionsList* List = nullptr;
  TJXPropHelper* Panel = nullptr;
  int32_t ChangeCount = 0;

  void SetUp() override {
    GPanelWinNow = 100000;
    TOOLKITCLOCK = &PanelWinClock;
    // The window's close resets the pop-up list hook.
    InstallToolkitLists();
    ASSERT_TRUE(OpenFormTestWindow(Rect(40, 40, 560, 700)));
    List = sdltest::OpenOptionsListBody(Win, 520, 660, Body);
    TOptionsLineFormat* F = List->GetFormat(1);
    F->Add(List->IScaleX(20));
    F->Add(List->IScaleX(260));
    F->Add(List->Width - List->IScaleX(20));
    List->NewGroup(u"Preset Settings", 0);
    Preset = LoadPanelTestPreset(Tmp);
    ASSERT_TRUE(Preset);
    Preset->FindProp(Data2ByteString("Cut:Start"))->SetPropValue(Data2ByteString("2000"));
    Preset->FindProp(Data2ByteString("Cut:Length"))->SetPropValue(Data2ByteString("3000"));
    Preset->FindProp(Data2ByteString("Cut:End"))->SetPropValue(Data2ByteString("5000"));
    Panel = new TJXPropHelper(List);
    Panel->OnAfterChange = MakeMethod<&PanelWindowFixture::AfterChange>(this);
    Panel->OnGetTimeData = MakeMethod<&PanelWindowFixture::TimeData>(this);
    Panel->SetVideoPreset(Preset.Get(), 1);
    ASSERT_TRUE(ShowFormTestWindow());
  }
  void TearDown() override {
    TRefObject::Free(Panel);
    Panel = nullptr;
    CloseFormTestWindow();
    Preset.Reset();
    TOOLKITCLOCK = nullptr;
  }
  void AfterChange(TRefObject*, bool) { ++ChangeCount; }
  void TimeData(TRefObject*, int32_t& Position, int32_t& Total) {
    Position = 0;
    Total = 10000;
  }

  std::string Value(const char* Path) {
    return std::string(Preset->FindProp(Data2ByteString(Path))->Value.View());
  }
  TOptionsLine* Line(const char* Name) {
    for (int32_t I = 0; I < List->LineCount; ++I)
      if (List->GetLine(I)->GetName() == SysPathToString(Name)) return List->GetLine(I);
    return nullptr;
  }
  TFrameEdit* Edit(const char* Name) {
    TOptionsLine* L = Line(Name);
    return L ? dynamic_cast<TFrameEdit*>(L->GetCtrl(2)) : nullptr;
  }
  // Focuses the edit with a click and types T over its whole text.
  void TypeInto(TFrameEdit* E, const char* T) {
    ASSERT_NE(E, nullptr);
    ClickAt(E, 10, E->Height / 2);
    Key(SDL_SCANCODE_A, KMOD_LCTRL);
    TypeText(T);
  }
  TComboHelper* OpenChoice(const char* Name) {
    auto* B = dynamic_cast<TFrameButton*>(Line(Name)->GetCtrl(2));
    EXPECT_NE(B, nullptr);
    if (!B) return nullptr;
    ClickAt(B, 10, B->Height / 2);
    return FindComboHelper(B);
  }
  // Clicks entry I of the open drop-down list of the look.
  void ChooseItem(int32_t I) { ClickDropDownItem(FindComboHelper(Line("Look")->GetCtrl(2)), I); }
};

TEST_F(PanelWindowFixture, PerFileEditsRevealRowsAndTieTimes) {
  // Typed text reaches the property, each change reported.
  TypeInto(Edit("Title"), "Holiday");
  EXPECT_EQ(Value("Title"), "Holiday");
  EXPECT_GT(ChangeCount, 0);

  // A click on the check box reveals the row of its checked state.
  auto* Box = dynamic_cast<TFrameCheckBox*>(Line("Fade")->GetCtrl(0));
  ASSERT_NE(Box, nullptr);
  ClickAt(Box, 8, Box->Height / 2);
  EXPECT_EQ(Box->State, cbs_Checked);
  EXPECT_EQ(Value("Fade"), "YesFade");
  ASSERT_NE(Line("Fade:YesFade:FadeTime"), nullptr);
  sdltest::PumpSDL(3);
  EXPECT_GT(Line("Fade:YesFade:FadeTime")->GetOrigin().Y, Line("Fade")->GetOrigin().Y);

  // The drop-down's list: the framed look and its rows.
  ASSERT_NE(OpenChoice("Look"), nullptr);
  ChooseItem(1);
  EXPECT_EQ(Value("Look"), "Framed");
  ASSERT_NE(Line("Look:Framed:Width"), nullptr);
  EXPECT_EQ(Edit("Look:Framed:Width")->GetText(), u"4");

  // A length typed into the tied rows: the end stops at the file's end and
  // the start gives way.
  auto* Length = dynamic_cast<TFrameTimeEdit*>(Line("Cut:Length")->GetCtrl(2));
  ASSERT_NE(Length, nullptr);
  TypeInto(Length, "9");
  Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(Value("Cut:Length"), "9000");
  EXPECT_EQ(Value("Cut:End"), "10000");
  EXPECT_EQ(Value("Cut:Start"), "1000");
  EXPECT_EQ(dynamic_cast<TFrameTimeEdit*>(Line("Cut:Start")->GetCtrl(2))->GetText(), u"1.0");
}

TEST_F(PanelWindowFixture, DraggedTrimHandleWritesTheTiedRows) {
  TTrimHelper* Trim = Panel->GetTrimHelper();
  ASSERT_NE(Trim, nullptr);
  TFrameSegmentEditor* Bar = Trim->TrimControl->Editor;
  EXPECT_EQ(Trim->TrimControl->GetStartTime(), 2000);
  EXPECT_EQ(Trim->TrimControl->GetDuration(), 3000);
  const TRect R = Bar->GetRect(TFrameSegmentEditor::PartStart);
  const int32_t Y = (R.Top + R.Bottom) / 2;
  const TPoint From = sdltest::FormPoint(Win, Bar, R.Left, Y);
  const TPoint To = sdltest::FormPoint(Win, Bar, Bar->GetX(4000), Y);
  sdltest::PushMotion(Window, From.X, From.Y);
  sdltest::PumpSDL(4);
  sdltest::PushButton(Window, true, From.X, From.Y);
  sdltest::PumpSDL(3);
  const int32_t Before = ChangeCount;
  sdltest::PushHeldMotion(Window, To.X, To.Y);
  sdltest::PumpSDL(3);
  const int32_t A = Trim->TrimControl->GetStartTime();
  EXPECT_NEAR(A, 4000, 100);
  // The three rows are written, each told to the window, the end kept.
  EXPECT_EQ(Value("Cut:Start"), std::to_string(A));
  EXPECT_EQ(Value("Cut:Length"), std::to_string(5000 - A));
  EXPECT_EQ(Value("Cut:End"), "5000");
  EXPECT_GE(ChangeCount - Before, 3);
  sdltest::PushButton(Window, false, To.X, To.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Trim->FramePicture, nullptr);
}

TEST_F(PanelWindowFixture, PressOnACaptionRestoresItsDefault) {
  TypeInto(Edit("Title"), "Other");
  ASSERT_EQ(Value("Title"), "Other");
  const int32_t Before = ChangeCount;
  TFrameControl* Caption = Line("Title")->GetCtrl(0);
  ClickAt(Caption, 3, Caption->Height / 2);
  EXPECT_EQ(Edit("Title")->GetText(), u"Hello");
  EXPECT_EQ(Value("Title"), "Hello");
  EXPECT_GT(ChangeCount, Before);
}

}  // namespace
