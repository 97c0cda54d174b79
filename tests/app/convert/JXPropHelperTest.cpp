// The property panel on an option list of a window-less host: a test preset
// with one property of each kind becomes rows in order (global properties
// first, headers for groups, the trailing divider), each row shows its value
// ("NoDefine" as none, the resolution from the window or the file), edits
// are written back and reported, choices and check boxes reveal the rows of
// their option, tied time rows keep start + length = end, the caption's
// restore link, the column layouts and the translation pass.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../media/ffmpeg/TestClips.h"
#include "ControlTestHost.h"
#include "PanelTestPreset.h"
#include "TempFolder.h"
#include "app/convert/FrameTrimControl.h"
#include "app/convert/JXPropHelper.h"
#include "app/convert/TrimHelper.h"
#include "app/presets/VideoPreset.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "media/sources/FrameSourceStartup.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/FrameTimeEdit.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/services/FrameFormOpenDialog.h"

namespace {

using toolkittest::TControlTestHost;

struct PanelChange {
  TRefObject* Sender;
  bool Commit;
};

struct PanelFixture : testing::Test {
  static void SetUpTestSuite() {
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitEditors();
    // What the first rows of the process make for its life (text and
    // picture caches) is made before the first case counts its objects.
    PanelFixture Warm;
    Warm.SetUp();
    Warm.Build();
    Warm.Choose("Look", u"Framed");
    Warm.Host.PaintAll();
    Warm.TearDown();
  }
  void TestBody() override {}
  TControlTestHost Host;
  TTempFolder Tmp;
  TFrameOptionsList* List = nullptr;
  TRef<TKIVVideoPreset> Preset;
  TJXPropHelper* Panel = nullptr;
  std::vector<PanelChange> Changes;
  int32_t Duration = 10000;
  String CurrentFile;

  void SetUp() override {
    List = AllocFrameOptionsList(Host.Root);
    List->SetBoundsRect({0, 0, 400, 300});
    // The window's layouts: its own rows use format 1.
    TOptionsLineFormat* F = List->GetFormat(1);
    F->Add(20);
    F->Add(260);
    F->Add(380);
    List->NewGroup(u"Preset Settings", 0);
    Preset = LoadPanelTestPreset(Tmp);
    ASSERT_TRUE(Preset);
    Panel = new TJXPropHelper(List);
    Panel->OnAfterChange = MakeMethod<&PanelFixture::AfterChange>(this);
    Panel->OnGetTimeData = MakeMethod<&PanelFixture::TimeData>(this);
  }
  void TearDown() override { TRefObject::Free(Panel); }

  void AfterChange(TRefObject* Sender, bool Commit) { Changes.push_back({Sender, Commit}); }
  void TimeData(TRefObject*, int32_t& Position, int32_t& Total) {
    Position = 0;
    Total = Duration;
  }
  void FileOf(TRefObject*, String& File) { File = CurrentFile; }

  TJXPropItem* Prop(const char* Path) { return Preset->FindProp(Data2ByteString(Path)); }
  void SetValue(const char* Path, const char* Value) { Prop(Path)->SetPropValue(Data2ByteString(Value)); }
  std::string Value(const char* Path) { return std::string(Prop(Path)->Value.View()); }
  void Build(int32_t Count = 1) { Panel->SetVideoPreset(Preset.Get(), Count); }

  // The panel's rows: a line's name, "#" and the header text for a header,
  // "-" for the closing divider.
  std::vector<std::string> Rows() {
    std::vector<std::string> R;
    for (int32_t I = Panel->FirstLine; I < List->LineCount; ++I) {
      TOptionsLine* L = List->GetLine(I);
      auto* Loc = L->GetProp(0) ? L->GetProp(0)->FindTag<TLocalizeControl>() : nullptr;
      if (!L->GetName().empty()) R.push_back(StringToSysPath(L->GetName()));
      else if (Loc) R.push_back("#" + StringToSysPath(Loc->Key));
      else R.push_back("-");
    }
    return R;
  }
  TOptionsLine* Line(const char* Name) {
    for (int32_t I = 0; I < List->LineCount; ++I)
      if (List->GetLine(I)->GetName() == SysPathToString(Name)) return List->GetLine(I);
    return nullptr;
  }
  template <class T>
  T* Ctrl(const char* Name, int32_t Cell) {
    TOptionsLine* L = Line(Name);
    return L ? dynamic_cast<T*>(L->GetCtrl(Cell)) : nullptr;
  }
  TFrameEdit* Edit(const char* Name) { return Ctrl<TFrameEdit>(Name, 2); }
  TFrameButton* Choice(const char* Name) { return Ctrl<TFrameButton>(Name, 2); }
  TFrameCheckBox* Box(const char* Name) { return Ctrl<TFrameCheckBox>(Name, 0); }
  TFrameTimeEdit* Time(const char* Name) { return Ctrl<TFrameTimeEdit>(Name, 2); }
  // Picks an option of a drop-down the way its list does: the caption
  // becomes the item's text and the button reports a change.
  void Choose(const char* Name, const char16_t* Text) {
    TFrameButton* B = Choice(Name);
    ASSERT_NE(B, nullptr) << Name;
    B->GetCaption()->SetText(Text);
    B->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  }
};

TEST_F(PanelFixture, BuildsGlobalRowsFirstThenHeadersAndRowsInOrder) {
  Build();
  // The two global properties first, in their order.
  const std::vector<std::string> Want = {"Back",     "Resolution", "Title",     "Speed",      "Look",
                                         "Logo",     "#Fade in",   "Fade",      "#Cut",       "Cut:trim",
                                         "Cut:Start", "Cut:Length", "Cut:End", "-"};
  EXPECT_EQ(Rows(), Want);
  // The window's own row above stays; only time rows are found by name.
  EXPECT_EQ(Panel->FirstLine, 1);
  EXPECT_NE(Panel->FindLine(u"Cut:Length"), nullptr);
  EXPECT_EQ(Panel->FindLine(u"Title"), nullptr);
  // Rebuilding replaces the rows rather than adding to them.
  Build();
  EXPECT_EQ(Rows(), Want);
  EXPECT_EQ(List->LineCount, 1 + int32_t(Want.size()));
}

TEST_F(PanelFixture, ShowsValuesDefaultsAndNoValueForNoDefine) {
  SetValue("Speed", "NoDefine");
  SetValue("Look", "Framed");
  SetValue("Logo", "/tmp/logo.png");
  SetValue("Fade", "Yes");
  Build(2);
  EXPECT_EQ(Edit("Title")->GetText(), u"Hello");  // the default, also with two files
  EXPECT_EQ(Edit("Speed")->GetText(), u"");
  EXPECT_EQ(Choice("Look")->GetCaption()->GetText(), u"Framed");
  EXPECT_EQ(Ctrl<TFrameEdit>("Logo", 2)->GetText(), u"/tmp/logo.png");
  EXPECT_EQ(Ctrl<TFrameCaption>("Speed", 3)->GetText(), u"times");
  EXPECT_EQ(GetBtnColorHelper(Choice("Back"))->GetColor().B, 255);
  // Two files: the row that serves one file only is disabled.
  EXPECT_FALSE(Line("Title")->GetEnabled());
  EXPECT_TRUE(Line("Speed")->GetEnabled());
  // A check box of one file only shows no state and writes nothing back.
  EXPECT_FALSE(Line("Fade")->GetEnabled());
  EXPECT_EQ(Box("Fade")->State, cbs_Neutral);
  EXPECT_EQ(Value("Fade"), "Yes");
  // A choice with nothing stored shows nothing while several files differ.
  SetValue("Look", "NoDefine");
  Build(2);
  EXPECT_EQ(Choice("Look")->GetCaption()->GetText(), u"");
  Build(1);
  EXPECT_EQ(Choice("Look")->GetCaption()->GetText(), u"Plain");
  EXPECT_EQ(Value("Look"), "NoDefine");  // shown, never written back
}

struct PanelCheckCase {
  const char* Stored;
  TCheckBoxState State;
  const char* Written;
};

struct PanelCheckTest : PanelFixture, testing::WithParamInterface<PanelCheckCase> {};

TEST_P(PanelCheckTest, CheckBoxStateAndWriteBack) {
  SetValue("Fade", GetParam().Stored);
  Build();
  ASSERT_NE(Box("Fade"), nullptr);
  EXPECT_EQ(Box("Fade")->State, GetParam().State);
  EXPECT_EQ(Value("Fade"), GetParam().Written);
  EXPECT_TRUE(Changes.empty());  // the build's write-back is not reported
}

INSTANTIATE_TEST_SUITE_P(States, PanelCheckTest,
                         testing::Values(PanelCheckCase{"Yes", cbs_Checked, "YesFade"},
                                         PanelCheckCase{"No", cbs_Unchecked, "NoFade"},
                                         PanelCheckCase{"NoDefine", cbs_Neutral, "NoDefine"},
                                         PanelCheckCase{"YesFade", cbs_Checked, "YesFade"},
                                         PanelCheckCase{"2", cbs_Checked, "YesFade"},
                                         PanelCheckCase{"junk", cbs_Unchecked, "NoFade"}));

TEST_F(PanelFixture, EditsAreWrittenBackAndReported) {
  Build();
  Edit("Title")->SetText(u"My clip");
  EXPECT_EQ(Value("Title"), "My clip");
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0].Sender, Line("Title")->GetProp(2));
  EXPECT_TRUE(Changes[0].Commit);
  // An emptied text is never stored.
  Edit("Title")->SetText(u"");
  EXPECT_EQ(Value("Title"), "My clip");
  // The window's own edits inside an update pair are not heard.
  Panel->BeginUpdate();
  Edit("Title")->SetText(u"Quiet");
  Panel->EndUpdate();
  EXPECT_EQ(Value("Title"), "My clip");
  // The slider's number, kept within its range.
  Edit("Speed")->SetText(u"7.5");
  EXPECT_EQ(Value("Speed"), "7.5");
  Edit("Speed")->SetText(u"25");
  EXPECT_EQ(Value("Speed"), "10");
  // The colour as red, green, blue and alpha.
  GetBtnColorHelper(Choice("Back"))->SetColorProp({10, 20, 30, 255});
  Choice("Back")->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  EXPECT_EQ(Value("Back"), "30,20,10,255");
  // Without the window's handler nothing is written back.
  Panel->OnAfterChange = {};
  Edit("Title")->SetText(u"Lost");
  EXPECT_EQ(Value("Title"), "My clip");
}

TEST_F(PanelFixture, ChoiceRevealsTheRowsOfItsOptionAndNestedChoicesKeepCount) {
  Build();
  Choose("Look", u"Framed");
  EXPECT_EQ(Value("Look"), "Framed");
  std::vector<std::string> Want = {"Back", "Resolution", "Title", "Speed", "Look", "#Framed", "Look:Framed:Width",
                                   "Look:Framed:Style", "Logo"};
  std::vector<std::string> Got = Rows();
  Got.resize(Want.size());
  EXPECT_EQ(Got, Want);
  // The inner choice's option adds a row (no header below the second level).
  Choose("Look:Framed:Style", u"Double");
  Got = Rows();
  Got.resize(9);
  EXPECT_EQ(Got[8], "Look:Framed:Style:Double:Gap");
  // Back to the plain look: every row of the framed look goes, and only those.
  Choose("Look", u"Plain");
  Want = {"Back", "Resolution", "Title", "Speed", "Look", "Logo", "#Fade in"};
  Got = Rows();
  Got.resize(Want.size());
  EXPECT_EQ(Got, Want);
  EXPECT_EQ(List->LineCount, 15);
}

TEST_F(PanelFixture, CheckBoxRevealsTheRowsOfItsCheckedState) {
  Build();
  const int32_t Before = List->LineCount;
  Box("Fade")->SetState(cbs_Checked);
  EXPECT_EQ(Value("Fade"), "YesFade");
  EXPECT_NE(Line("Fade:YesFade:FadeTime"), nullptr);
  EXPECT_EQ(List->LineCount, Before + 2);  // the option's header and its row
  Box("Fade")->SetState(cbs_Unchecked);
  EXPECT_EQ(Value("Fade"), "NoFade");
  EXPECT_EQ(Line("Fade:YesFade:FadeTime"), nullptr);
  EXPECT_EQ(List->LineCount, Before);
}

// Boxes of one child, as the shipped preset's "Mute": ticked writes the
// child (the value the preset's keys ask for), unticked the default; what a
// box writes it reads back as the same state, so a rebuild of the rows (a
// new resolution, another file) never turns the value over.
struct PanelOneChildCase {
  const char* Xml;  // the property
  const char* Stored;
  TCheckBoxState State;
  const char* Written;  // by the build
  const char* Ticked;
  const char* Unticked;
};

struct PanelOneChildTest : testing::TestWithParam<PanelOneChildCase> {
  void Changed(TRefObject*, bool) {}
};

TEST_P(PanelOneChildTest, WritesAndReadsOneMeaning) {
  const PanelOneChildCase& C = GetParam();
  TControlTestHost Host;
  TTempFolder Tmp;
  const std::string Path = Tmp.SysPath() + "/preset.xml";
  std::ofstream(Path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<template name=\"One\"><body>"
                                           "<properties>"
                                        << C.Xml << "</properties></body></template>\n";
  TRef<TKIVVideoPreset> Preset = TRef<TKIVVideoPreset>::Adopt(AllocXMLPreset(SysPathToString(Path)));
  ASSERT_TRUE(Preset);
  TJXPropItem* Prop = Preset->FindProp(Data2ByteString("Mute"));
  ASSERT_NE(Prop, nullptr);
  if (C.Stored) Prop->SetPropValue(Data2ByteString(C.Stored));
  TFrameOptionsList* List = AllocFrameOptionsList(Host.Root);
  List->SetBoundsRect({0, 0, 400, 300});
  TRef<TJXPropHelper> Panel = TRef<TJXPropHelper>::Adopt(new TJXPropHelper(List));
  // The window listens: a change of the box is written back.
  Panel->OnAfterChange = MakeMethod<&PanelOneChildTest::Changed>(this);
  const auto Build = [&] {
    Panel->SetVideoPreset(Preset.Get(), 1);
    for (int32_t I = 0; I < List->LineCount; ++I)
      if (auto* B = dynamic_cast<TFrameCheckBox*>(List->GetLine(I)->GetCtrl(0))) return B;
    return static_cast<TFrameCheckBox*>(nullptr);
  };
  const auto Value = [&] { return std::string(Prop->Value.View()); };
  TFrameCheckBox* Box = Build();
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->State, C.State);
  EXPECT_EQ(Value(), C.Written);
  // Built again from what it wrote: the same state, the same value.
  Box = Build();
  EXPECT_EQ(Box->State, C.State);
  EXPECT_EQ(Value(), C.Written);
  Box->SetState(cbs_Checked);
  EXPECT_EQ(Value(), C.Ticked);
  EXPECT_EQ(JXCheckState(Prop, Prop->Value), cbs_Checked);
  Box->SetState(cbs_Unchecked);
  EXPECT_EQ(Value(), C.Unticked);
  EXPECT_EQ(Build()->State, cbs_Unchecked);
  EXPECT_EQ(Value(), C.Unticked);
}

constexpr const char* CPanelMuteXml =
    R"(<prop guid="Mute" subtype="checkbox" caption="Mute the sound" default="0"><prop guid="1" value="1"/></prop>)";
constexpr const char* CPanelOnXml = R"(<prop guid="Mute" subtype="checkbox" caption="Mute"><prop guid="on"/></prop>)";
constexpr const char* CPanelZeroXml =
    R"(<prop guid="Mute" subtype="checkbox" caption="Mute" default="0"><prop guid="0"/></prop>)";

INSTANTIATE_TEST_SUITE_P(
    Boxes, PanelOneChildTest,
    testing::Values(
        // The shipped preset: nothing stored is the default, unticked.
        PanelOneChildCase{CPanelMuteXml, nullptr, cbs_Unchecked, "0", "1", "0"},
        // A task that holds "1" is muted: shown ticked.
        PanelOneChildCase{CPanelMuteXml, "1", cbs_Checked, "1", "1", "0"},
        PanelOneChildCase{CPanelMuteXml, "0", cbs_Unchecked, "0", "1", "0"},
        PanelOneChildCase{CPanelMuteXml, "Yes", cbs_Checked, "1", "1", "0"},
        PanelOneChildCase{CPanelMuteXml, "No", cbs_Unchecked, "0", "1", "0"},
        // Without a default, unticked is "0"; a child named "0" makes it "No".
        PanelOneChildCase{CPanelOnXml, "0", cbs_Unchecked, "0", "on", "0"},
        PanelOneChildCase{CPanelZeroXml, "0", cbs_Checked, "0", "0", "No"}));

TEST_F(PanelFixture, ResolutionRowFollowsTheWindowThenTheValueThenTheFile) {
  InstallFFmpegFrameSource();
  TTestClips Clips;
  const std::string Plain = Clips.Make("plain.mp4", TestSource("320x240", "25", "0.2") + " -pix_fmt yuv420p");
  ASSERT_FALSE(Plain.empty());
  const std::string Turned = Clips.Make("turned.mp4", "-i '" + Plain + "' -c copy -metadata:s:v:0 rotate=90");
  ASSERT_FALSE(Turned.empty());
  Panel->OnGetCurrentFile = MakeMethod<&PanelFixture::FileOf>(this);
  auto Shown = [this] {
    return StringToSysPath(Ctrl<TFrameEdit>("Resolution", 1)->GetText() + u"x" +
                           Ctrl<TFrameEdit>("Resolution", 3)->GetText());
  };
  Panel->SetAspect(Data2ByteString("1280x720"));
  Build();
  EXPECT_EQ(Shown(), "1280x720");
  EXPECT_FALSE(Ctrl<TFrameEdit>("Resolution", 1)->GetEnabled());
  Panel->SetAspect(Data2ByteString("Auto"));
  SetValue("Resolution", "640x360");
  Build();
  EXPECT_EQ(Shown(), "640x360");
  EXPECT_TRUE(Ctrl<TFrameEdit>("Resolution", 3)->GetEnabled());
  SetValue("Resolution", "Auto");
  CurrentFile = SysPathToString(Plain);
  Build();
  EXPECT_EQ(Shown(), "320x240");
  CurrentFile = SysPathToString(Turned);
  Build();
  EXPECT_EQ(Shown(), "240x320");
  // Typing the file's own size (after its turn) stores "Auto"; another size
  // stores itself.
  Ctrl<TFrameEdit>("Resolution", 1)->SetText(u"200");
  EXPECT_EQ(Value("Resolution"), "200x320");
  Ctrl<TFrameEdit>("Resolution", 1)->SetText(u"240");
  EXPECT_EQ(Value("Resolution"), "Auto");
}

struct PanelTimeCase {
  const char* Edited;
  int64_t Typed;
  int64_t Start, Length, End;
};

struct PanelTimeTest : PanelFixture, testing::WithParamInterface<PanelTimeCase> {};

TEST_P(PanelTimeTest, TiedTimesKeepStartPlusLengthEqualToEnd) {
  SetValue("Cut:Start", "2000");
  SetValue("Cut:Length", "3000");
  SetValue("Cut:End", "5000");
  Build();
  ASSERT_NE(Time("Cut:Start"), nullptr);
  EXPECT_EQ(Time("Cut:End")->GetMsTime(), 5000);
  Changes.clear();
  Time(GetParam().Edited)->SetMsTime(GetParam().Typed);
  EXPECT_EQ(Time("Cut:Start")->GetMsTime(), GetParam().Start);
  EXPECT_EQ(Time("Cut:Length")->GetMsTime(), GetParam().Length);
  EXPECT_EQ(Time("Cut:End")->GetMsTime(), GetParam().End);
  EXPECT_EQ(Value("Cut:Start"), std::to_string(GetParam().Start));
  EXPECT_EQ(Value("Cut:Length"), std::to_string(GetParam().Length));
  EXPECT_EQ(Value("Cut:End"), std::to_string(GetParam().End));
  EXPECT_EQ(Changes.size(), 1u);  // the tied rows follow silently
}

INSTANTIATE_TEST_SUITE_P(Total10s, PanelTimeTest,
                         testing::Values(PanelTimeCase{"Cut:Length", 9000, 1000, 9000, 10000},
                                         PanelTimeCase{"Cut:Length", 1000, 2000, 1000, 3000},
                                         PanelTimeCase{"Cut:Start", 1000, 1000, 4000, 5000},
                                         PanelTimeCase{"Cut:Start", 6000, 6000, 100, 6100},
                                         PanelTimeCase{"Cut:End", 8000, 2000, 6000, 8000},
                                         PanelTimeCase{"Cut:End", 50, 0, 50, 50}));

TEST_F(PanelFixture, TrimRowSitsAboveItsTimeRowsAndFollowsThem) {
  SetValue("Cut:Start", "2000");
  Build();
  TTrimHelper* Trim = Panel->GetTrimHelper();
  ASSERT_NE(Trim, nullptr);
  EXPECT_EQ(FindTrimHelper(Line("Cut:trim")), Trim);
  // No length stored: the rest of the file, written into the length and
  // end rows.
  EXPECT_EQ(Value("Cut:Length"), "8000");
  EXPECT_EQ(Value("Cut:End"), "10000");
  EXPECT_EQ(Trim->TrimControl->GetTotalTime(), 10000);
  EXPECT_EQ(Trim->TrimControl->GetStartTime(), 2000);
  EXPECT_EQ(Trim->TrimControl->GetDuration(), 8000);
  EXPECT_TRUE(Line("Cut:trim")->GetEnabled());
  // A typed start moves the bar with the rows.
  Time("Cut:Start")->SetMsTime(3000);
  EXPECT_EQ(Trim->TrimControl->GetStartTime(), 3000);
  EXPECT_EQ(Trim->TrimControl->GetDuration(), 7000);
  // A rebuild frees the old controller, which lets go of the panel.
  Build(2);
  ASSERT_NE(Panel->GetTrimHelper(), nullptr);
  EXPECT_FALSE(Line("Cut:trim")->GetEnabled());
  EXPECT_FALSE(Line("Cut:Start")->GetEnabled());
  EXPECT_FALSE(Line("Cut:End")->GetEnabled());
  Panel->SetVideoPreset(nullptr, 1);
  EXPECT_EQ(Panel->GetTrimHelper(), nullptr);
}

TEST_F(PanelFixture, TimeRowsWithoutTimeDataShowNothing) {
  SetValue("Cut:Start", "2000");
  Panel->OnGetTimeData = {};
  Build();
  EXPECT_EQ(Time("Cut:Start")->GetText(), u"");
  Panel->OnGetTimeData = MakeMethod<&PanelFixture::TimeData>(this);
  Build();
  EXPECT_EQ(Time("Cut:Start")->GetText(), u"2.0");
}

TEST_F(PanelFixture, PressOnCaptionRestoresTheDefault) {
  SetValue("Title", "Changed");
  SetValue("Logo", "/tmp/a.png");
  Build();
  Host.Update();
  auto PressCaption = [this](const char* Name) {
    TFrameControl* C = Line(Name)->GetCtrl(0);
    const TPoint P = C->ClientToAbsolute(2, C->Height / 2);
    Host.Mouse(P.X, P.Y);
    Host.Mouse(P.X, P.Y, mDown, 1, {ssLeft});
    Host.Mouse(P.X, P.Y, mUp, 1);
  };
  PressCaption("Title");
  EXPECT_EQ(Edit("Title")->GetText(), u"Hello");
  EXPECT_EQ(Value("Title"), "Hello");
  EXPECT_EQ(Changes.size(), 1u);
  PressCaption("Logo");  // no default: nothing changes
  EXPECT_EQ(Value("Logo"), "/tmp/a.png");
  EXPECT_EQ(Changes.size(), 1u);
  // A choice goes back to its default option, its rows and value with it.
  Choose("Look", u"Framed");
  ASSERT_NE(Line("Look:Framed:Width"), nullptr);
  Changes.clear();
  PressCaption("Look");
  EXPECT_EQ(Choice("Look")->GetCaption()->GetText(), u"Plain");
  EXPECT_EQ(Value("Look"), "Plain");
  EXPECT_EQ(Line("Look:Framed:Width"), nullptr);
  EXPECT_EQ(Changes.size(), 1u);
}

TEST_F(PanelFixture, ResizeRecomputesColumnsAndChoiceEndsWithTheResolutionEdits) {
  Build();
  List->SetSize(600, 300);
  TOptionsLine* Enum = Line("Look");
  TOptionsLine* Res = Line("Resolution");
  EXPECT_EQ(Enum->GetItemPos(3), Res->GetItemPos(4));
  EXPECT_EQ(Line("Title")->GetItemPos(3), 580);  // the edit reaches W - 20
  List->SetSize(500, 300);
  EXPECT_EQ(Line("Title")->GetItemPos(3), 480);
}

// The open dialog: records the filter it was given and "chooses" a file.
String GPanelDialogFilter;
struct PanelOpenDialog : TFrameFormOpenDialog {
  using TFrameFormOpenDialog::TFrameFormOpenDialog;
  bool DoExecute(TFrameControl*) override {
    GPanelDialogFilter = Filter;
    Files->Add(u"/data/logo.png");
    return true;
  }
};
TFrameFormOpenDialog* PanelAllocOpenDialog(TFormServices* Services) { return new PanelOpenDialog(Services, nullptr); }

TEST_F(PanelFixture, OpenDialogOffersTheMaskAndPutsTheChosenFileIntoTheRow) {
  Build();
  ALLOCOPENDIALOG = &PanelAllocOpenDialog;
  TFrameControl* Button = Line("Logo")->GetCtrl(3);
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Button->GetName(), u"OpenDialogEdit");
  Host.Update();
  const TPoint P = Button->ClientToAbsolute(Button->Width / 2, Button->Height / 2);
  Host.Click(P.X, P.Y);
  ALLOCOPENDIALOG = nullptr;
  EXPECT_EQ(GPanelDialogFilter, u"*.png|*.png");
  EXPECT_EQ(Ctrl<TFrameEdit>("Logo", 2)->GetText(), u"/data/logo.png");
  EXPECT_EQ(Value("Logo"), "/data/logo.png");
  EXPECT_EQ(Changes.size(), 1u);
}

String PanelTranslate(const String& Section, const String& Id, const String& Default) {
  if (Section != u"Property") return Default;
  if (Id == u"Look") return u"Aussehen";
  if (Id == u"Framed") return u"Gerahmt";
  if (Id == u"Plain") return u"Schlicht";
  if (Id == u"Fade in") return u"Einblenden";
  return Default;
}

TEST_F(PanelFixture, LocalizeTranslatesCaptionsAndChoicesKeepingTheChoice) {
  SetValue("Look", "Framed");
  SetValue("Fade", "NoDefine");
  Build();
  const int32_t Rows = List->LineCount;
  Translate = &PanelTranslate;
  Panel->DoLocalize(Preset.Get());
  Translate = nullptr;
  // A translation is no edit: nothing written, reported or rebuilt.
  EXPECT_TRUE(Changes.empty());
  EXPECT_EQ(Value("Fade"), "NoDefine");
  EXPECT_EQ(List->LineCount, Rows);
  EXPECT_EQ(Ctrl<TFrameCaption>("Look", 0)->GetText(), u"Aussehen");
  EXPECT_EQ(Choice("Look")->GetCaption()->GetText(), u"Gerahmt");
  TComboHelper* Combo = FindComboHelper(Choice("Look"));
  ASSERT_NE(Combo, nullptr);
  EXPECT_EQ(Combo->Items->GetString(0), u"Schlicht");
  // The group's header and the check box's own caption.
  TOptionsLine* Header = List->GetLine(Line("Fade")->Index - 1);
  EXPECT_EQ(Header->GetProp(0)->GetText(), u"Einblenden");
  EXPECT_EQ(Box("Fade")->GetCaption()->GetText(), u"Einblenden");
  // The choice still reads as the same option.
  Edit("Title")->SetText(u"x");
  Choice("Look")->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  EXPECT_EQ(Value("Look"), "Framed");
}

}  // namespace
