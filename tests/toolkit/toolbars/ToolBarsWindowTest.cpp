// A tool bar built by the store from a layout section and a trim segment
// editor in a real window drawn by the GPU drawer, driven by SDL events
// through the platform's pump: a click on a tool button reaches the bar's
// owner, a drag of the end handle past the window's edge reports times
// clamped to the line, and the handles show on screen as composed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "toolkit/controls/FrameSegmentEditor.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/toolbars/ToolBarStore.h"
#include "toolkit/toolbars/ToolControlHelper.h"

namespace {

using toolkittest::TStyledTestRoot;

struct TToolBarsWindowOwner {
  std::vector<int32_t> Clicks;
  std::vector<std::pair<int32_t, int32_t>> Trims;
  int32_t Ends = 0;
  TFrameSegmentEditor* Editor = nullptr;
  void OnClick(TToolBarHelper*, int32_t Index) { Clicks.push_back(Index); }
  void OnTrim(TRefObject*) { Trims.push_back({Editor->StartTime, Editor->EndTime}); }
  void OnEnd(TRefObject*) { ++Ends; }
};

struct ToolBarsWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  sdltest::TSDLEventScript Script;
  TToolBarStore* Store = nullptr;
  TToolControlHelper* Helper = nullptr;
  TFrameControl* Panel = nullptr;
  TFrameSegmentEditor* Editor = nullptr;
  TToolBarsWindowOwner Owner;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Panel = AllocFramePanel(RootCtl->AddFrame(), u"bottom");
    Panel->SetBoundsRect({0, 0, 400, 40});
    auto* Own = new TIniSection();
    Own->GetIdent(u"localkey_BtnConvert")->SetValue(u",Convert");
    Own->GetIdent(u"localkey_BtnAddFile")->SetValue(u",Add file");
    Store = new TToolBarStore(Own);
    Own->Free();
    auto* Data = new TIniSection();
    Data->GetIdent(u"BtnAddFile")->SetValue(u",,100");
    Data->GetIdent(u"BtnConvert")->SetValue(u",,100");
    Helper = new TToolControlHelper(Data);
    Data->Free();
    Store->OnGetAllocFunction = MakeMethod<&TToolControlHelper::GetAllocFunction>(Helper);
    TToolBarHelper* Bar = Store->AllocToolBar(u"bottom", Panel, tbtTool, tbaRight);
    Bar->SetCtrlSpace(7);
    Bar->OnClick = MakeMethod<&TToolBarsWindowOwner::OnClick>(&Owner);
    auto* Layout = new TIniSection();
    Layout->GetIdent(u"Item1")->SetValue(u"BtnAddFile,1");
    Layout->GetIdent(u"Item2")->SetValue(u"separator,1");
    Layout->GetIdent(u"Item3")->SetValue(u"BtnConvert,1");
    Store->LoadFromIni(u"bottom", Layout, u"Item", false);
    Layout->Free();

    Editor = AllocSegmentEditor(RootCtl->AddFrame(), {300, 24}, u"trim");
    Editor->SetOrigin(50, 100);
    Owner.Editor = Editor;
    Editor->OnChange = MakeMethod<&TToolBarsWindowOwner::OnTrim>(&Owner);
    Editor->OnEndDrag = MakeMethod<&TToolBarsWindowOwner::OnEnd>(&Owner);

    Form->SetBoundsRect(Rect(60, 60, 460, 260));
    RootCtl->SetSize(400, 200);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    Store->Free();
    Helper->Free();
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    TRefObject::Free(App);
  }
  TPoint InWindow(TFrameControl* Ctl, int32_t DX, int32_t DY) {
    const TPoint P = Ctl->ClientToAbsolute(DX, DY);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
};

uint32_t ToolBarsWindowRgb(const TFColor& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

TEST_F(ToolBarsWindowFixture, StoreBarClicksAndATrimDragClampedToTheLine) {
  TToolBarHelper* Bar = Store->FindToolBar(u"bottom");
  ASSERT_NE(Bar, nullptr);
  ASSERT_EQ(Bar->GetCount(), 3);
  EXPECT_EQ(Store->GetCaption(u"BtnConvert"), u"Convert");
  TFrameControl* Convert = Store->FindControl(u"BtnConvert");
  // Right-aligned: the last item ends one spacing before the right margin.
  EXPECT_EQ(Convert->GetOrigin().X + Convert->Width, 400 - 6 - 7);

  const TPoint P = InWindow(Convert, 20, Convert->Height / 2);
  Script.Click(P.X, P.Y);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Owner.Clicks, (std::vector<int32_t>{2}));

  // The end handle dragged far past the window's right edge.
  const TRect EndR = Editor->GetRect(TFrameSegmentEditor::PartEnd);
  const TPoint H0 = InWindow(Editor, EndR.Left + 3, EndR.Top + 4);
  Script.Motion(H0.X, H0.Y, 0);
  Script.Button(true, H0.X, H0.Y);
  Script.Motion(H0.X + 80, H0.Y, SDL_BUTTON_LMASK);
  Script.Motion(H0.X + 600, H0.Y, SDL_BUTTON_LMASK);
  Script.Button(false, H0.X + 600, H0.Y);
  sdltest::PumpSDL(6);
  ASSERT_GE(Owner.Trims.size(), 2u);
  EXPECT_EQ(Owner.Trims.back(), (std::pair<int32_t, int32_t>{1000, 10000}));
  EXPECT_EQ(Owner.Ends, 1);
  EXPECT_EQ(Editor->Position, 10000);

  // The start handle dragged far left stops at 0.
  const TRect StartR = Editor->GetRect(TFrameSegmentEditor::PartStart);
  const TPoint S0 = InWindow(Editor, StartR.Left + 6, StartR.Top + 4);
  Script.Motion(S0.X, S0.Y, 0);
  Script.Button(true, S0.X, S0.Y);
  Script.Motion(S0.X - 200, S0.Y, SDL_BUTTON_LMASK);
  Script.Button(false, S0.X - 200, S0.Y);
  sdltest::PumpSDL(6);
  EXPECT_EQ(Owner.Trims.back(), (std::pair<int32_t, int32_t>{0, 10000}));

  Capture("toolbars_trim.ppm");
  ASSERT_NE(Editor->Buffer, nullptr);
  // The handles on screen are the composed buffer's pixels: the dark inner
  // corner of each, and the track and selection rows between them.
  const TRect S = Editor->GetRect(TFrameSegmentEditor::PartStart);
  const TRect E = Editor->GetRect(TFrameSegmentEditor::PartEnd);
  for (const TPoint& Q : {TPoint{S.Right - 1, S.Bottom - 1}, TPoint{E.Left, E.Bottom - 1}, TPoint{S.Right - 2, S.Top + 5},
                          TPoint{150, 8}, TPoint{150, 12}}) {
    const TPoint W = InWindow(Editor, Q.X, Q.Y);
    Expect(W.X, W.Y, ToolBarsWindowRgb(Editor->Buffer->Pixels24(Q.Y)[Q.X]),
           "editor pixel " + std::to_string(Q.X) + "," + std::to_string(Q.Y));
  }
  // The start handle's corner is dark blue, the selection's second row white.
  const TFColor Corner = Editor->Buffer->Pixels24(S.Bottom - 1)[S.Right - 1];
  EXPECT_LT(Corner.R, 0x40);
  EXPECT_GT(Corner.B, Corner.R);
  const TFColor Row1 = Editor->Buffer->Pixels24(8)[150];
  EXPECT_EQ(ToolBarsWindowRgb(Row1), 0xFFFFFFFFu);

  // The end handle dragged back in small steps, each repainting only the
  // columns it left and reached: afterwards every pixel of the editor on
  // screen is the buffer's, and the buffer is a whole composition's.
  const TRect E2 = Editor->GetRect(TFrameSegmentEditor::PartEnd);
  const TPoint G = InWindow(Editor, E2.Left + 3, E2.Top + 4);
  Script.Motion(G.X, G.Y, 0);
  Script.Button(true, G.X, G.Y);
  for (int32_t Step = 1; Step <= 6; ++Step) {
    Script.Motion(G.X - Step * 15, G.Y, SDL_BUTTON_LMASK);
    sdltest::PumpSDL(2);
  }
  Script.Button(false, G.X - 90, G.Y);
  sdltest::PumpSDL(4);
  EXPECT_LT(Owner.Trims.back().second, 10000);
  EXPECT_LT(RectWidth(Editor->LastComposed), Editor->Width);
  Capture("toolbars_trim_steps.ppm");
  int32_t Wrong = 0;
  for (int32_t Y = 0; Y < Editor->Height; ++Y)
    for (int32_t X = 0; X < Editor->Width; ++X) {
      const TPoint W = InWindow(Editor, X, Y);
      const uint32_t Got = Shown[size_t(W.Y) * size_t(ShownW) + size_t(W.X)];
      const uint32_t Want = ToolBarsWindowRgb(Editor->Buffer->Pixels24(Y)[X]);
      for (int S = 0; S < 24; S += 8)
        if (std::abs(int((Got >> S) & 255) - int((Want >> S) & 255)) > 1) {
          ++Wrong;
          break;
        }
    }
  EXPECT_EQ(Wrong, 0) << "editor pixels unlike the buffer";
  std::vector<uint8_t> Partial;
  for (int32_t Y = 0; Y < Editor->Height; ++Y)
    Partial.insert(Partial.end(), Editor->Buffer->Pixels8(Y), Editor->Buffer->Pixels8(Y) + Editor->Width * 3);
  Editor->FillBuffer();
  for (int32_t Y = 0, I = 0; Y < Editor->Height; ++Y)
    for (int32_t X = 0; X < Editor->Width * 3; ++X, ++I)
      ASSERT_EQ(Editor->Buffer->Pixels8(Y)[X], Partial[size_t(I)]) << "buffer byte " << X << "," << Y;
}

}  // namespace
