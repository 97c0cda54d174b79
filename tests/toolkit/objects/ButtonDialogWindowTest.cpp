// The button style editor in real windows on the test display, run modally
// over an owner window and worked by SDL input through the platform's pump:
// a new dialog's three identical states, the hot tab with every override
// off (values disabled, showing the normal state's) and the radius box
// switched on, the fill type changed from a single colour to a three-part
// gradient through its drop-down (three colour buttons, the preview's
// middle in the third colour), the preview's 3 : 1 size in its area, OK
// giving the style text back, and the preset pop-up adding, replacing and
// deleting a user preset with the preset file following each step.
// Captures are written as PPM files into the test's temporary folder.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "StateWait.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"
#include "base/UTF8.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "toolkit/colors/ColorCache.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/objects/ButtonGenerationDialog.h"
#include "toolkit/objects/ButtonPresetList.h"
#include "toolkit/objects/ButtonPresetManager.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/tabs/FrameTabList.h"
#include "toolkit/tabs/ToolkitTabs.h"

namespace {

using TBtnStep = std::function<bool()>;

// A single red fill, blue second and green middle colour, no border.
const char* const BtnWinSingleStyle =
    "{\"None\":{\"FillColor\":{\"FillType\":0,\"Color1\":\"FF0000FF\",\"Color2\":\"FFFF0000\",\"Color3\":\"FF00FF00\"},"
    "\"Border\":{\"Radius\":0,\"Width\":0,\"Color\":\"FF000000\"}}}";

std::string BtnWinFile(const String& Path) {
  std::ifstream In(StringToSysPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

size_t BtnWinCount(const std::string& S, const std::string& Part) {
  size_t N = 0;
  for (size_t P = S.find(Part); P != std::string::npos; P = S.find(Part, P + 1)) ++N;
  return N;
}

uint32_t BtnWinRGB(const TFColorA& C) { return uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

bool BtnWinSameDesc(const TButtonDescription& A, const TButtonDescription& B) {
  return A.Radius == B.Radius && A.BorderWidth == B.BorderWidth && A.BorderColor.Value() == B.BorderColor.Value() &&
         A.FillType == B.FillType && A.Color1.Value() == B.Color1.Value() && A.Color2.Value() == B.Color2.Value() &&
         A.Color3.Value() == B.Color3.Value();
}

// The editor with the preset name answered by the test (the name box is
// the input box's own business); every other question is the real box.
struct TBtnWinDialog : TButtonGenerationDialog {
  TBtnWinDialog(TFormServices* Owner, std::vector<String>* AProposed, const String* AAnswer)
      : TButtonGenerationDialog(Owner), Proposed(AProposed), Answer(AAnswer) {}
  bool AskPresetName(String& Name) override {
    if (Answer->empty()) return TButtonGenerationDialog::AskPresetName(Name);
    Proposed->push_back(Name);
    Name = *Answer;
    return true;
  }
  std::vector<String>* Proposed;
  const String* Answer;
};

struct ButtonDialogWindow : testing::Test {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    InstallToolkitTabs();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    // What the first dialogs of the process make for its life (fonts and
    // their glyph pages, looks, pictures, pop-up windows): made once now by
    // the same roads the cases take.
    ButtonDialogWindow Warm;
    Warm.SetUp();
    Warm.RunHotTab();
    Warm.RunFillType();
    Warm.RunPresets();
    Warm.RunSaveFailure();
    Warm.TearDown();
  }
  void TestBody() override {}

  void SetUp() override {
    SavedReadOnly = STOREPATH_READONLY;
    SavedUser = STOREPATH_USER;
    SetButtonStoreFolders(u"", u"");
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    InstallToolkitLists();
    Win = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(Win, nullptr);
    Win->SetBoundsRect(Rect(40, 40, 840, 640));
    auto* Body = new TFramePanel(Win->Root->AddFrame());
    Body->SetBoundsRect({0, 0, 800, 600});
    Win->Show();
    sdltest::PumpSDL(6);
  }
  void TearDown() override {
    sdltest::PumpSDL(3);
    TRefObject::Free(Win);
    sdltest::PumpSDL(4);
    ALLOCPOPUPLISTBOX = nullptr;
    ALLOCFORMFUNC = nullptr;
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    SetColorCache(nullptr);
    TRefObject::Free(App);
    SetButtonStoreFolders(SavedReadOnly, SavedUser);
  }

  // The newest shown view other than the owner's and Except's.
  TSDLView* NewestOtherView(uint32_t Except) {
    const uint32_t Own = sdltest::FormWindowID(Win);
    for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
      TSDLView* V = ViewOf(GetViewWrapper(I));
      if (!V || !V->NativeWindow() || V->WindowID() == Own || V->WindowID() == Except) continue;
      if (SDL_GetWindowFlags(static_cast<SDL_Window*>(V->NativeWindow())) & SDL_WINDOW_SHOWN) return V;
    }
    return nullptr;
  }
  TSDLView* ViewOfID(uint32_t ID) {
    for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I)
      if (TSDLView* V = ViewOf(GetViewWrapper(I)); V && V->WindowID() == ID) return V;
    return nullptr;
  }
  SDL_Window* DialogWindow() { return Dlg ? SDL_GetWindowFromID(sdltest::FormWindowID(Dlg->Form)) : nullptr; }

  // A click on C of the window W at C's point (X, Y).
  void ClickIn(SDL_Window* W, TFrameControl* C, int32_t X, int32_t Y) {
    const TPoint A = C->ClientToAbsolute(X, Y), R = GetRootControl(C)->ClientToAbsolute(0, 0);
    sdltest::PushMotion(W, A.X - R.X, A.Y - R.Y);
    sdltest::PushClick(W, A.X - R.X, A.Y - R.Y);
  }
  void ClickCentre(SDL_Window* W, TFrameControl* C) { ClickIn(W, C, C->Width / 2, C->Height / 2); }
  // Captures the dialog's window; false until it can.
  bool Capture(const std::string& Name) {
    TSDLView* V = ViewOfID(sdltest::FormWindowID(Dlg->Form));
    if (!V || !CaptureViewPixels(V, ShotW, ShotH, Shot)) return false;
    sdltest::WritePortablePixmap(testing::TempDir() + Name + ".ppm", ShotW, ShotH, Shot);
    return true;
  }
  uint32_t ShotAt(TFrameControl* C, int32_t X, int32_t Y) {
    const TPoint P = sdltest::FormPoint(Dlg->Form, C, X, Y);
    return Shot[size_t(P.Y) * size_t(ShotW) + size_t(P.X)] & 0xFFFFFF;
  }

  // Builds the dialog (with Style when given), waits for its window, runs
  // Steps, then clicks the button Close picks. The dialog's result.
  bool Run(const String& Style, const std::function<TFrameControl*(TButtonGenerationDialog*)>& Close,
           std::vector<TBtnStep> Steps = {}, const std::function<void()>& Before = {}) {
    Dlg = new TBtnWinDialog(Win, &ProposedNames, &NameAnswer);
    if (!Style.empty()) Dlg->SetData(Style);
    if (Before) Before();
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* W = DialogWindow();
      return W && (SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN);
    });
    for (auto& S : Steps) Script.Steps.push_back(S);
    Script.Steps.push_back([&] {
      ClickIn(DialogWindow(), Close(Dlg), 10, 8);
      return true;
    });
    // A step that never succeeds fails the test and closes the dialog
    // instead of waiting for ever (at the hang guard).
    for (size_t I = 0; I < Script.Steps.size(); ++I) {
      Script.Steps[I] = [Step = Script.Steps[I], I, GiveUp = std::optional<testwait::TDeadline>(), this]() mutable {
        if (Step()) return true;
        if (!GiveUp) GiveUp.emplace();
        if (!GiveUp->Passed()) return false;
        ADD_FAILURE() << "step " << I << " of the dialog script never succeeded";
        Dlg->Form->CloseForm(false);
        return true;
      };
    }
    Script.Start();
    const bool R = Dlg->ShowDialog();
    EXPECT_TRUE(Script.Done());
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    return R;
  }
  void FreeDialog() {
    TRefObject::Free(Dlg);
    Dlg = nullptr;
    sdltest::PumpSDL(3);
  }

  TFrameControl* Ctrl(const char16_t* ID) { return Dlg->Panel->FindOptionCtrl(ID); }
  TFrameCheckBox* Box(const char16_t* ID) { return dynamic_cast<TFrameCheckBox*>(Ctrl(ID)); }
  // The names of the colour buttons of the fill line, left to right.
  std::vector<std::u16string> FillButtons() {
    std::vector<std::u16string> R;
    TOptionsLine* L = Dlg->Panel->FindLine(u"LineID_FillColor");
    for (int32_t I = 0; L && I < L->Count; ++I)
      if (TFrameControl* C = L->GetCtrl(I); C && !C->GetName().empty()) R.push_back(C->GetName());
    return R;
  }

  void RunHotTab();
  void RunFillType();
  void RunPresets();
  void RunSaveFailure();

  TDrawFormServices* Win = nullptr;
  TButtonGenerationDialog* Dlg = nullptr;
  std::vector<String> ProposedNames;
  String NameAnswer;
  String SavedReadOnly, SavedUser;
  std::vector<uint32_t> Shot;
  int32_t ShotW = 0, ShotH = 0;
};

}  // namespace

TEST(ButtonPreviewSize, KeepsThreeToOneInsideTheArea) {
  const struct {
    TSize Area, Shown;
  } Cases[] = {{{600, 100}, {300, 100}}, {{300, 300}, {300, 100}}, {{300, 100}, {300, 100}},
               {{301, 100}, {300, 100}}, {{0, 50}, {0, 0}},        {{90, 0}, {0, 0}}};
  for (const auto& C : Cases) {
    const TSize S = ButtonPreviewSize(C.Area);
    EXPECT_EQ(S.cx, C.Shown.cx) << C.Area.cx << " x " << C.Area.cy;
    EXPECT_EQ(S.cy, C.Shown.cy) << C.Area.cx << " x " << C.Area.cy;
  }
}

void ButtonDialogWindow::RunHotTab() {
  bool Identical = false, HotDisabled = false, RadiusOn = false;
  std::string HotRadiusText, RadiusOnText;
  const bool R = Run(
      {}, [](TButtonGenerationDialog* D) { return D->ButtonBar->OkButton; },
      {[&] {
         // A new dialog without presets: the three states are the same and no
         // override is on.
         TButtonGenerator* G = Dlg->Panel->Generator;
         Identical = BtnWinSameDesc(G->Descriptions[0], G->Descriptions[1]) &&
                     BtnWinSameDesc(G->Descriptions[0], G->Descriptions[2]);
         for (int S = 1; S < 3; ++S)
           for (bool E : G->Descriptions[S].Enables) Identical = Identical && !E;
         ClickCentre(DialogWindow(), Dlg->Panel->StateTabs->GetTabs(1));
         return true;
       },
       [&] {
         if (Dlg->Panel->GetBtnState() != bsHot || !Box(u"CheckBox_Radius")) return false;
         HotDisabled = true;
         for (const char16_t* B : {u"CheckBox_Radius", u"CheckBox_BorderWidth", u"CheckBox_BorderColor",
                                   u"CheckBox_FillType"})
           HotDisabled = HotDisabled && Box(B) && !Box(B)->GetChecked();
         for (const char16_t* V : {u"BTNSettings_BorderRadius", u"BTNSettings_BorderSize", u"BTNSettings_ColorBorder"})
           HotDisabled = HotDisabled && Ctrl(V) && !Ctrl(V)->GetEnabled();
         for (const char16_t* L : {u"LineID_FillType", u"LineID_FillColor"})
           HotDisabled = HotDisabled && Dlg->Panel->FindLine(L) && !Dlg->Panel->FindLine(L)->GetEnabled();
         HotRadiusText = WideStringToUTF8(dynamic_cast<TFrameEdit*>(Ctrl(u"BTNSettings_BorderRadius"))->GetText());
         HotDisabled = HotDisabled &&
                       GetBtnColorHelper(Ctrl(u"BTNSettings_ColorBorder"))->GetColor().Value() ==
                           Dlg->Panel->Generator->Descriptions[0].BorderColor.Value();
         return Capture("button_dialog_hot_tab");
       },
       [&] {
         ClickIn(DialogWindow(), Box(u"CheckBox_Radius"), 8, Box(u"CheckBox_Radius")->Height / 2);
         return true;
       },
       [&] {
         if (!Box(u"CheckBox_Radius")->GetChecked()) return false;
         TFrameControl* S = Ctrl(u"BTNSettings_BorderRadius");
         RadiusOn = S->GetEnabled() && Dlg->Panel->Generator->Descriptions[bsHot].Enables[bdf_Radius] &&
                    FindScrollHelper(S)->GetValue() == 20;
         RadiusOnText = WideStringToUTF8(dynamic_cast<TFrameEdit*>(S)->GetText());
         // The other values stay off.
         RadiusOn = RadiusOn && !Ctrl(u"BTNSettings_BorderSize")->GetEnabled();
         return Capture("button_dialog_hot_radius");
       }});
  EXPECT_TRUE(R);
  EXPECT_TRUE(Identical);
  EXPECT_TRUE(HotDisabled);
  EXPECT_EQ(HotRadiusText.substr(0, 2), "20");
  EXPECT_TRUE(RadiusOn);
  EXPECT_EQ(RadiusOnText.substr(0, 2), "20");
  // OK gives the style back as text: the hot state now overrides its
  // radius with the normal state's value.
  const String Text = Dlg->GetData();
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(ParseJSON(StringToByteString(Text)));
  ASSERT_TRUE(J);
  EXPECT_EQ(J->Find("Hot.Border.Radius") ? J->Find("Hot.Border.Radius")->ToFloat(0) : -1, 0.2);
  EXPECT_EQ(J->Find("None.FillColor.FillType") ? J->Find("None.FillColor.FillType")->ToInt(-1) : -1, 2);
  EXPECT_EQ(Text, Dlg->Panel->Generator->GetData());
  FreeDialog();
}

void ButtonDialogWindow::RunFillType() {
  std::vector<std::u16string> Before, After;
  TFrameControl* Popup = nullptr;
  TSize Area{}, Shown{};
  uint32_t Middle = 0, Top = 0;
  TComboProp* Fill = nullptr;
  SDL_Window* PopupWindow = nullptr;
  const bool R = Run(
      UTF8ToWideString(BtnWinSingleStyle), [](TButtonGenerationDialog* D) { return D->ButtonBar->CancelButton; },
      {[&] {
         Before = FillButtons();
         Fill = dynamic_cast<TComboProp*>(
             Dlg->Panel->FindLine(u"LineID_FillType") ? Dlg->Panel->FindLine(u"LineID_FillType")->GetProp(0)
                                                      : nullptr);
         if (!Fill || !Fill->Button) return false;
         ClickCentre(DialogWindow(), Fill->Button);
         return true;
       },
       [&] {
         TSDLView* V = NewestOtherView(sdltest::FormWindowID(Dlg->Form));
         TFrameList* L = Fill->Combo ? Fill->Combo->GetList() : nullptr;
         if (!V || !L || L->GetCount() != BTNFillTypeCount) return false;
         PopupWindow = static_cast<SDL_Window*>(V->NativeWindow());
         Popup = L->GetItem(fctY3Gradient);
         ClickCentre(PopupWindow, Popup);
         return true;
       },
       [&] {
         if (Dlg->Panel->Generator->Descriptions[bsNone].FillType != fctY3Gradient) return false;
         After = FillButtons();
         // The preview in its area.
         TFrameControl* P = Dlg->Panel->PreviewPanel;
         const int32_t Sp = P->IScaleX(CCTRLSPACE);
         Area = {P->Width - 2 * Sp, P->Height - Dlg->Panel->StateTabs->Height - 2 * Sp};
         Shown = {Dlg->Panel->PreviewImage->Width, Dlg->Panel->PreviewImage->Height};
         sdltest::PumpSDL(2);
         if (!Capture("button_dialog_three_part")) return false;
         TFrameImage* I = Dlg->Panel->PreviewImage;
         Middle = ShotAt(I, I->Width / 5, I->Height / 2);
         Top = ShotAt(I, I->Width / 5, I->Height / 6);
         return true;
       }});
  EXPECT_FALSE(R);
  EXPECT_EQ(Before, std::vector<std::u16string>({u"BTNSettings_Color1"}));
  EXPECT_EQ(After, std::vector<std::u16string>({u"BTNSettings_Color1", u"BTNSettings_Color3", u"BTNSettings_Color2"}));
  if (After.size() == 3) {
    const TButtonDescription D = Dlg->Panel->Generator->Descriptions[bsNone];
    EXPECT_EQ(GetBtnColorHelper(Ctrl(u"BTNSettings_Color1"))->GetColor().Value(), D.Color1.Value());
    EXPECT_EQ(GetBtnColorHelper(Ctrl(u"BTNSettings_Color3"))->GetColor().Value(), D.Color3.Value());
    EXPECT_EQ(GetBtnColorHelper(Ctrl(u"BTNSettings_Color2"))->GetColor().Value(), D.Color2.Value());
    // The middle of the preview shows the third colour (green), above it the
    // first (red) is mixed in.
    for (int S = 0; S < 24; S += 8)
      EXPECT_NEAR(int((Middle >> S) & 255), int((BtnWinRGB(D.Color3) >> S) & 255), 8) << std::hex << Middle;
    EXPECT_GT(int((Top >> 16) & 255), 60) << std::hex << Top;
  }
  EXPECT_EQ(Shown.cx, ButtonPreviewSize(Area).cx);
  EXPECT_EQ(Shown.cy, ButtonPreviewSize(Area).cy);
  EXPECT_GT(Shown.cx, 0);
  FreeDialog();
}

void ButtonDialogWindow::RunPresets() {
  TTempFolder Shipped, User;
  const String ShippedFile = ButtonPresetFileName(Shipped.Path());
  {
    auto L = MakeRef<TButtonPresetList>(true, ShippedFile);
    ASSERT_TRUE(L->AddItemEx(u"{\"Name\":\"Shipped\",\"None\":{\"FillColor\":{\"FillType\":0,\"Color1\":\"FFFF0000\"},"
                             u"\"Border\":{\"Radius\":0.5,\"Width\":0}}}"));
    ASSERT_TRUE(L->SaveToFile());
  }
  SetButtonStoreFolders(Shipped.Path(), User.Path());
  NameAnswer = u"Mine";
  ProposedNames.clear();
  const String UserFile = ButtonPresetFileName(User.Path());
  std::string AfterAdd, AfterReplace, AfterDelete;
  bool SubListShown = false, ShippedRowsReadOnly = false;
  String Proposed;
  SDL_Window* Popup = nullptr;
  auto Other = [&] {
    TSDLView* V = NewestOtherView(sdltest::FormWindowID(Dlg->Form));
    return V ? static_cast<SDL_Window*>(V->NativeWindow()) : nullptr;
  };
  std::vector<TBtnStep> Steps;
  // Add "Mine" through the link and the name box.
  Steps.push_back([&] {
    ClickIn(DialogWindow(), Dlg->ButtonBar->AddLink, 4, Dlg->ButtonBar->AddLink->Height / 2);
    return true;
  });
  Steps.push_back([&] {
    if (Other()) return false;
    AfterAdd = BtnWinFile(UserFile);
    return !AfterAdd.empty();
  });
  // A thinner border, then "Mine" again: replaced after the question.
  Steps.push_back([&] {
    Dlg->Panel->Generator->Descriptions[bsNone].BorderWidth = 0.02;
    ClickIn(DialogWindow(), Dlg->ButtonBar->AddLink, 4, Dlg->ButtonBar->AddLink->Height / 2);
    return true;
  });
  Steps.push_back([&] { return Other() != nullptr; });  // the question
  Steps.push_back([&] {
    sdltest::PushKey(Other(), SDL_SCANCODE_RETURN);
    return true;
  });
  Steps.push_back([&] {
    if (Other()) return false;
    AfterReplace = BtnWinFile(UserFile);
    return AfterReplace != AfterAdd;
  });
  // The pop-up: the shipped preset and the row of the user's presets.
  Steps.push_back([&] {
    ClickCentre(DialogWindow(), Dlg->ButtonBar->ManageButton);
    return true;
  });
  Steps.push_back([&] {
    TButtonPresetManager* M = Dlg->ButtonBar->PresetManager;
    if (!(Popup = Other()) || !M->MainList || M->MainList->List->GetCount() != 2) return false;
    auto* Row = dynamic_cast<TButtonListItem*>(M->MainList->List->GetItem(1));
    ShippedRowsReadOnly = Row && Row->ReadOnly && !Row->DeleteButton;
    ClickCentre(Popup, M->MainList->List->GetItem(0));
    return true;
  });
  Steps.push_back([&] {
    TButtonPresetManager* M = Dlg->ButtonBar->PresetManager;
    if (!M->SubList->GetVisible() || M->SubList->List->GetCount() != 1) return false;
    SubListShown = true;
    auto* Row = dynamic_cast<TButtonListItem*>(M->SubList->List->GetItem(0));
    if (!Row || !Row->DeleteButton) return false;
    sdltest::PumpSDL(2);
    if (TSDLView* V = NewestOtherView(sdltest::FormWindowID(Dlg->Form))) {
      int32_t W = 0, H = 0;
      std::vector<uint32_t> Px;
      if (CaptureViewPixels(V, W, H, Px))
        sdltest::WritePortablePixmap(testing::TempDir() + "button_dialog_presets.ppm", W, H, Px);
    }
    // The rows shown now: a row taken before the pump may have been released
    // by what the pump dispatched.
    if (M->SubList->List->GetCount() != 1) return false;
    Row = dynamic_cast<TButtonListItem*>(M->SubList->List->GetItem(0));
    if (!Row || !Row->DeleteButton) return false;
    ClickCentre(Popup, Row->DeleteButton);
    return true;
  });
  Steps.push_back([&] {
    SDL_Window* Q = Other();
    if (!Q || Q == Popup) return false;
    sdltest::PushKey(Q, SDL_SCANCODE_RETURN);
    return true;
  });
  Steps.push_back([&] {
    AfterDelete = BtnWinFile(UserFile);
    return AfterDelete != AfterReplace;
  });
  Steps.push_back([&] {
    if (SDL_Window* O = Other()) {
      sdltest::PushKey(O, SDL_SCANCODE_ESCAPE);
      return false;
    }
    return true;
  });
  const bool R = Run({}, [](TButtonGenerationDialog* D) { return D->ButtonBar->CancelButton; }, Steps, [&] {
    // The first shipped preset is loaded.
    Proposed = Dlg->Panel->Generator->ID;
  });
  EXPECT_FALSE(R);
  NameAnswer.clear();
  EXPECT_EQ(Proposed, u"Shipped");
  // The default name is proposed while no preset has it.
  EXPECT_EQ(ProposedNames, std::vector<String>({u"My button?", u"My button?"}));
  EXPECT_EQ(BtnWinCount(AfterAdd, "object button:description"), 1u);
  EXPECT_NE(AfterAdd.find("Value={Name:\"Mine\""), std::string::npos) << AfterAdd;
  EXPECT_EQ(BtnWinCount(AfterReplace, "object button:description"), 1u);
  EXPECT_NE(AfterReplace.find("Width:0.02"), std::string::npos) << AfterReplace;
  EXPECT_TRUE(ShippedRowsReadOnly);
  EXPECT_TRUE(SubListShown);
  EXPECT_EQ(BtnWinCount(AfterDelete, "object button:description"), 0u);
  EXPECT_EQ(AfterDelete.rfind("\xEF\xBB\xBF", 0), 0u);
  // The shipped list was never written.
  EXPECT_EQ(BtnWinCount(BtnWinFile(ShippedFile), "object button:description"), 1u);
  FreeDialog();
}

TEST_F(ButtonDialogWindow, HotTabShowsTheNormalValuesUntilAnOverrideIsSwitchedOn) { RunHotTab(); }

TEST_F(ButtonDialogWindow, FillTypeFromSingleColourToThreePartGradient) { RunFillType(); }

TEST_F(ButtonDialogWindow, PresetPopupAddsReplacesAndDeletesAUserPreset) { RunPresets(); }

// The user's store folder holds a plain file where the preset folder should
// be: adding a preset says so in a message box, which OK closes; nothing is
// written and the dialog goes on.
void ButtonDialogWindow::RunSaveFailure() {
  TTempFolder User;
  {
    std::ofstream Block(StringToSysPath(User / CSECTION_BUTTONPRESET));
    Block << "not a folder";
  }
  SetButtonStoreFolders(u"", User.Path());
  NameAnswer = u"Mine";
  bool Reported = false;
  auto Other = [&] {
    TSDLView* V = NewestOtherView(sdltest::FormWindowID(Dlg->Form));
    return V ? static_cast<SDL_Window*>(V->NativeWindow()) : nullptr;
  };
  const bool R = Run(
      {}, [](TButtonGenerationDialog* D) { return D->ButtonBar->OkButton; },
      {[&] {
         ClickIn(DialogWindow(), Dlg->ButtonBar->AddLink, 4, Dlg->ButtonBar->AddLink->Height / 2);
         return true;
       },
       [&] {
         // The message box.
         SDL_Window* Box = Other();
         if (!Box) return false;
         Reported = true;
         sdltest::PushKey(Box, SDL_SCANCODE_RETURN);
         return true;
       },
       [&] { return Other() == nullptr; }});
  NameAnswer.clear();
  EXPECT_TRUE(R);
  EXPECT_TRUE(Reported);
  EXPECT_EQ(BtnWinFile(User / CSECTION_BUTTONPRESET), "not a folder");
  // The preset stays in the list for a later save.
  ASSERT_NE(Dlg->GetUserPresets(), nullptr);
  EXPECT_EQ(Dlg->GetUserPresets()->IndexOf(u"Mine"), 0);
  FreeDialog();
}

TEST_F(ButtonDialogWindow, APresetFileThatCannotBeWrittenIsReported) { RunSaveFailure(); }
