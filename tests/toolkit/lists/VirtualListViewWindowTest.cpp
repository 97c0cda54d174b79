// The item view over caller controls in a real window: coloured caller
// controls in themed selection frames painted by the GPU drawer, driven by
// SDL events through the platform's pump on the fake toolkit clock: clicks
// with Command and Shift, rubber bands plain, with Command and with Shift,
// and a drag of an item over the view with the slide-view gap opening,
// the caret shown and the drop reported. Pixels the X server shows are
// probed where the gap and the items are.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "ItemViewTestKit.h"
#include "ItemViewWindowKit.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "VirtualListViewTestKit.h"
#include "base/Timers.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/lists/DragDropHelperSlideView.h"
#include "toolkit/lists/FrameDragDropCaret.h"
#include "toolkit/lists/KivSelection.h"
#include "toolkit/lists/ShadowCache.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/lists/VirtualListView.h"

namespace {

using toolkittest::TItemViewClockScope;
using toolkittest::TStyledTestRoot;

uint32_t VirtualWindowStillTimers() { return 1000; }

// A caller control: a swatch of its own colour.
class TVirtualSwatch : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  TFColorA Color{200, 60, 60, 255};
  void DoPaint(TDrawSurface* Surface) override {
    TFrameControl::DoPaint(Surface);
    Surface->FillRect({4, 4, Width - 4, Height - 4}, Color);
  }
};

TFColorA VirtualSwatchColor(int32_t I) { return {uint8_t(40 + 25 * I), uint8_t(200 - 20 * I), uint8_t(90 + 15 * I), 255}; }

class TVirtualDropLog {
public:
  TVirtualListView* View = nullptr;
  int Drops = 0;
  int32_t DropIndex = -1;
  void Accept(TDragDropData*, TMouseData*, bool& R) { R = true; }
  void Drop(TDragDropData*, TMouseData* M) {
    ++Drops;
    DropIndex = View->MouseToItem(M->AbsPos);
  }
};

struct VirtualListWindow : testing::Test, sdltest::TStyledTestWindow, toolkittest::TItemViewWindowDriver {
  TItemViewClockScope Clock;
  TStyledTestRoot* RootCtl = nullptr;
  TVirtualListView* View = nullptr;
  TVirtualDropLog Log;

  static void SetUpTestSuite() {
    toolkittest::MakeDragManagerForProcess();
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
  }
  // A view at (10, 10) of 420 x 300 with N swatches of 90 x 60: rows of
  // four at x 0, 102, 204, 306 (8 spare pixels each), 64 apart.
  void Open(int32_t N) {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    RootCtl->SetName(u"root");
    DriverRoot = RootCtl;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    View = new TVirtualListView(RootCtl->AddFrame());
    View->SetOrigin(10, 10);
    View->SetMultiLine(true);
    View->SetMultiSelect(true);
    View->SetSize(420, 300);
    View->BeginUpdate();
    for (int32_t I = 0; I < N; ++I) {
      auto* S = new TVirtualSwatch(View->AddFrame());
      S->Color = VirtualSwatchColor(I);
      S->SetSize(90, 60);
      View->Insert(I, S);
    }
    View->EndUpdate(0);
    View->DeSelectAll();
    Log.View = View;
    Form->SetBoundsRect(Rect(60, 60, 500, 380));
    RootCtl->SetSize(440, 320);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    WinID = C->View->WindowID();
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), WinID};
    MultiTimerClock = &VirtualWindowStillTimers;
  }
  void TearDown() override {
    DragManager()->EndDragDrop(nullptr, true);
    MultiTimerClock = &TimeGetTime;
    if (Form) Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    ReleaseShadowCache();
    ReleaseKivSelectionTheme();
    TRefObject::Free(App);
  }
  TPoint ItemCenter(int32_t I) {
    TFrameControl* Ctl = View->GetItems(I);
    return Win(Ctl->ClientToAbsolute(Ctl->Width / 2, Ctl->Height / 2));
  }
  TPoint ContentPoint(int32_t X, int32_t Y) { return Win(View->Content->ClientToAbsolute(X, Y)); }
  void Click(int32_t I) {
    const TPoint P = ItemCenter(I);
    Script.Click(P.X, P.Y);
    Pump(3);
  }
  // Press at From, drag to To in three steps, release; Capture mid-way.
  void Band(const TPoint& From, const TPoint& To, const char* Shot = nullptr) {
    Hover(From.X, From.Y);
    Script.Button(true, From.X, From.Y);
    Pump(2);
    for (int S = 1; S <= 3; ++S) {
      Drag(From.X + (To.X - From.X) * S / 3, From.Y + (To.Y - From.Y) * S / 3);
      Pump(2);
    }
    EXPECT_EQ(View->MouseAction, lvaSelection);
    if (Shot) Capture(Shot);
    Script.Button(false, To.X, To.Y);
    Pump(3);
    EXPECT_EQ(View->MouseAction, lvaNone);
  }
  std::string Selected() {
    std::string S;
    for (int32_t I = 0; I < View->GetCount(); ++I) S += View->GetSelected(I) ? '1' : '0';
    return S;
  }
  uint32_t Rgb(const TFColorA& Col) { return 0xFF000000u | uint32_t(Col.R) << 16 | uint32_t(Col.G) << 8 | Col.B; }
};

TEST_F(VirtualListWindow, CommandAndShiftClicksAndRubberBandsFromSDLEvents) {
  Open(8);
  Click(0);
  EXPECT_EQ(Selected(), "10000000");
  HoldCommand(true);
  Click(2);
  HoldCommand(false);
  EXPECT_EQ(Selected(), "10100000");
  EXPECT_EQ(View->GetItemIndex(), 2);
  HoldShift(true);
  Click(5);
  HoldShift(false);
  EXPECT_EQ(Selected(), "00111100");  // the range from the anchor, item 2
  EXPECT_EQ(View->AnchorIndex, 2);
  // A band from the empty space below the rows to the middle of item 6.
  const TPoint From = ContentPoint(5, 200), To = ItemCenter(6);
  Band(From, To, "virtual_listview_band.ppm");
  EXPECT_EQ(Selected(), "00001110");
  // The band is drawn between its corners, over the items it covers.
  EXPECT_EQ(View->RubberBand, nullptr);
  // With Command it toggles the selection found at the press.
  HoldCommand(true);
  Band(From, To);
  HoldCommand(false);
  EXPECT_EQ(Selected(), "00000000");
  // With Shift it adds to it.
  Click(0);
  HoldShift(true);
  Band(From, To);
  HoldShift(false);
  EXPECT_EQ(Selected(), "10001110");
  Capture("virtual_listview_selected.ppm");
  // An unselected swatch shows its own colour in its middle.
  const TPoint P3 = ItemCenter(3);
  Expect(P3.X, P3.Y, Rgb(VirtualSwatchColor(3)), "item 3");
}

TEST_F(VirtualListWindow, DraggingAnItemOpensTheSlideGapAndReportsTheDrop) {
  Open(8);
  GetDragDropHelper_SlideView(View, DragManager(), MakeMethod<&TVirtualDropLog::Accept>(&Log),
                              MakeMethod<&TVirtualDropLog::Drop>(&Log));
  auto* H = View->FindTag<TDragDropHelper_SlideView>();
  ASSERT_NE(H, nullptr);
  Click(1);
  EXPECT_EQ(Selected(), "01000000");
  // Press on item 1, then drag to the right half of item 5 (row 2).
  const TPoint P = ItemCenter(1);
  Hover(P.X, P.Y);
  Script.Button(true, P.X, P.Y);
  Pump(2);
  Drag(P.X + 6, P.Y + 2);
  Pump(2);
  EXPECT_EQ(View->MouseAction, lvaDragDrop);
  ASSERT_TRUE(DragManager()->Dragging());
  const TPoint Over = ContentPoint(102 + 70, 64 + 30);
  Drag(Over.X, Over.Y);
  Pump(2, 1);
  ASSERT_NE(H->Caret, nullptr);
  EXPECT_EQ(H->Caret->GetOrigin().X, 203);  // left of item 6, less one
  EXPECT_EQ(H->Caret->GetOrigin().Y, 64);
  // The rest of the row slides 4 pixels right over 150 ms; the row's start stays.
  Pump(10, 20);
  const auto ListX = [this](int32_t I) { return GetFrameListItem(View->GetItemSelection(I))->GetOrigin().X; };
  EXPECT_EQ(ListX(4), 0);
  EXPECT_EQ(ListX(5), 102);
  EXPECT_EQ(ListX(6), 208);
  EXPECT_EQ(ListX(7), 310);
  EXPECT_EQ(ListX(2), 204);  // the row above stays
  Capture("virtual_listview_gap.ppm");
  // Item 6's colour now starts 4 pixels further right.
  const TPoint Six = Win(View->Content->ClientToAbsolute(208 + 4 + 1, 64 + 30));
  Expect(Six.X, Six.Y, Rgb(VirtualSwatchColor(6)), "item 6 slid right");
  // Releasing drops there: the callback hears of it, the items go home.
  Script.Button(false, Over.X, Over.Y);
  Pump(12, 20);
  EXPECT_EQ(Log.Drops, 1);
  EXPECT_EQ(Log.DropIndex, 6);
  EXPECT_EQ(H->Caret, nullptr);
  EXPECT_EQ(ListX(6), 204);
  EXPECT_EQ(ListX(7), 306);
  EXPECT_EQ(View->MouseAction, lvaNone);
  EXPECT_FALSE(DragManager()->Dragging());
}

}  // namespace
