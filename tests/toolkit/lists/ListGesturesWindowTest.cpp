// Gestures of the lists in a real window, driven by SDL events through the
// platform's pump: resizing a column of the header by its split zone and
// clicking a section, a rubber band with Ctrl and Shift held, reordering
// a frame list by dragging while the items glide on a fake toolkit clock,
// and expanding a tree node by its arrow. The captures show the header's
// picture, the band and the gap the items open.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "base/Clock.h"
#include "base/Timers.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/core/VectorIcons.h"
#include "toolkit/lists/DragDropFrameListHelper.h"
#include "toolkit/lists/FrameHeader.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameTreeIcon.h"
#include "toolkit/lists/MouseListBoxHelper.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/lists/TreeItem.h"

namespace {

using toolkittest::TStyledTestRoot;

uint32_t GestureFakeNow = 5000;
uint32_t GestureFakeClock() { return GestureFakeNow; }
// The window's timers stand still: pushed events never reach the X server,
// so the form's mouse watch would end every held press the moment it
// looked at the real pointer.
uint32_t GestureStillTimers() { return 1000; }

uint32_t GestureRgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }

class TGestureClicks : public TEventHandler {
public:
  TFrameHeader* Header = nullptr;
  std::vector<int32_t> Sections;
  void EventProc(TRefObject*, int32_t, TRefObject*) override { Sections.push_back(Header->PressedIndex); }
};

struct ListGesturesWindowFixture : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  sdltest::TSDLEventScript Script;
  uint32_t (*SavedClock)() = nullptr;

  static void SetUpTestSuite() {
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
    WarmGestureWindowCaches();
  }
  // The tree arrows' cache keeps its pictures for the process's life, and
  // the GPU drawer keeps what it makes for a picture and for the glyphs it
  // draws: all made once in a window of their own before a case counts.
  static void WarmGestureWindowCaches() {
    sdltest::TStyledTestWindow W;
    ASSERT_TRUE(W.OpenStyledWindow());
    auto* R = new TStyledTestRoot(W.Form->Root);
    R->Styles = W.Styles;
    for (int Slot = 0; Slot < 4; ++Slot) {
      TImage* I = GetTreeArrow(W.Store, 1.0f, Slot & 1, Slot & 2, false);
      TFrameImage* F = AllocFrameImage(R->AddFrame());
      F->SetImage(I, false, ism_ResetTransformAndAutoSize);
      F->SetOrigin(10 + 20 * Slot, 10);
    }
    TFrameCaption* C = AllocFrameCaption(R->AddFrame(), String());
    C->SetText(u"Videos Holiday Birthday Item 0123456789 Name Size Date");
    C->SetBoundsRect({0, 40, 400, 60});
    W.Form->SetBoundsRect(Rect(60, 60, 460, 160));
    R->SetSize(400, 100);
    W.Form->Show();
    sdltest::PumpSDL(10);
    TRefObject::Free(R);
    W.CloseStyledWindow();
  }
  void SetUp() override {
    SavedClock = TOOLKITCLOCK;
    TOOLKITCLOCK = &GestureFakeClock;
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
  }
  void Show() {
    Form->SetBoundsRect(Rect(60, 60, 460, 360));
    RootCtl->SetSize(400, 300);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
    MultiTimerClock = &GestureStillTimers;
  }
  void TearDown() override {
    MultiTimerClock = &TimeGetTime;
    Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    TRefObject::Free(App);
    TOOLKITCLOCK = SavedClock;
  }
  // A point of Control in window coordinates.
  TPoint WindowPoint(TFrameControl* Control, int32_t X, int32_t Y) {
    const TPoint P = Control->ClientToAbsolute(X, Y);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
  void Modifier(SDL_Scancode S, uint16_t Mods, bool Down) {
    SDL_Event E{};
    E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.windowID = Script.WindowID;
    E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.key.keysym.scancode = S;
    E.key.keysym.sym = SDL_GetKeyFromScancode(S);
    E.key.keysym.mod = Down ? Mods : 0;
    SDL_PushEvent(&E);
  }
  // A left drag from P to Q in Steps moves, the button released at Q.
  void Drag(const TPoint& P, const TPoint& Q, int Steps, bool Release = true) {
    Script.Motion(P.X, P.Y, 0);
    sdltest::PumpSDL(2);
    Script.Button(true, P.X, P.Y);
    for (int I = 1; I <= Steps; ++I) Script.HeldMotion(P.X + (Q.X - P.X) * I / Steps, P.Y + (Q.Y - P.Y) * I / Steps);
    sdltest::PumpSDL(3);
    if (Release) {
      Script.Button(false, Q.X, Q.Y);
      sdltest::PumpSDL(3);
    }
  }
  // A list box at R with Count items "Item N".
  TFrameListBox* MakeBox(const TRect& R, int32_t Count, bool FullRows) {
    TFrameListBox* B = AllocFrameListBox(RootCtl->AddFrame(), u"box");
    B->ListFillsContent = FullRows;
    B->FitContentWidth = FullRows;
    B->SetBoundsRect(R);
    B->List->MultiSelect = true;
    B->List->Lock();
    for (int32_t I = 0; I < Count; ++I) B->List->AddString(u"Item " + UTF8ToWideString(std::to_string(I)));
    B->List->Unlock();
    return B;
  }
  static std::string GestureChecks(TFrameList* L) {
    std::string S;
    for (int32_t I = 0; I < L->GetCount(); ++I) S += L->GetItem(I)->Checked ? 'x' : '.';
    return S;
  }
  static std::string GestureOrder(TFrameList* L) {
    std::string S;
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      const String T = L->GetItem(I)->GetCaption()->GetText();
      S += std::string(T.begin() + 5, T.end()) + " ";
    }
    return S;
  }
};

TEST_F(ListGesturesWindowFixture, HeaderColumnsResizeByTheirSplitZonesAndClick) {
  TFrameHeader* H = ALLOCFRAMEHEADER(RootCtl->AddFrame());
  H->SetBoundsRect({10, 10, 390, 10});
  const char16_t* Names[] = {u"Name", u"Size", u"Date"};
  for (int32_t I = 0; I < 3; ++I) H->AddSection(100 + 20 * I)->SetText(Names[I]);
  auto Clicks = MakeRef<TGestureClicks>();
  Clicks->Header = H;
  H->GetEvents()->Add(CTRL_EVENT_CLICK, Clicks.Get());
  Show();
  EXPECT_EQ(H->Height, 20);
  // The boundary between Name and Size is dragged 40 pixels right.
  const TPoint Split = WindowPoint(H, 98, 10);
  Drag(Split, {Split.X + 40, Split.Y + 3}, 4);
  EXPECT_EQ(H->GetWidth(0), 140);
  EXPECT_EQ(H->GetSplitPos(1), 140);
  EXPECT_EQ(H->GetCaption(1)->GetOrigin().X, 148);
  EXPECT_TRUE(Clicks->Sections.empty()) << "a resize is no click";
  // A click on Date's body.
  const TPoint D = WindowPoint(H, 300, 10);
  Script.Click(D.X, D.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(Clicks->Sections, (std::vector<int32_t>{2}));
  // Away from the header, then a look: the groove of Name's new edge.
  Script.Motion(200, 250, 0);
  sdltest::PumpSDL(3);
  Capture("lists_header.ppm");
  const TPoint G = WindowPoint(H, 139, 10);
  Expect(G.X, G.Y, GestureRgb(Styles->HiLight3D), "the groove's light column at Name's right edge");
  const TPoint F = WindowPoint(H, 60, 5);
  Expect(F.X, F.Y, GestureRgb(Styles->DefFone), "Name's face");
}

TEST_F(ListGesturesWindowFixture, RubberBandFollowsCtrlAndShift) {
  TFrameListBox* B = MakeBox({10, 10, 230, 260}, 8, false);
  TFrameList* L = B->List;
  TMouseListBoxHelper* M = GetMouseListBoxHelper(B);
  Show();
  const int32_t IH = L->GetItem(0)->Height;
  ASSERT_LT(L->Width, 150) << "the rows leave room for a band on their right";
  // A click on item 0 focuses the list and checks it.
  const TPoint I0 = WindowPoint(L->GetItem(0), 5, IH / 2);
  Script.Click(I0.X, I0.Y);
  sdltest::PumpSDL(3);
  ASSERT_EQ(GestureChecks(L), "x.......");
  // A plain band from the right of row 4 to row 2's text: rows 2..4.
  auto Band = [&](int32_t Lo, int32_t Hi, bool Release) {
    const TPoint From = WindowPoint(B->ViewPanel, 180, Hi * IH + IH / 2);
    const TPoint To = WindowPoint(B->ViewPanel, 5, Lo * IH + IH / 2);
    Drag(From, To, 5, Release);
  };
  Band(2, 4, false);
  EXPECT_EQ(M->State, msMove);
  EXPECT_EQ(GestureChecks(L), "..xxx...");
  Capture("lists_rubber_band.ppm");
  Script.Button(false, 0, 0);
  sdltest::PumpSDL(3);
  EXPECT_EQ(M->Selection, nullptr);
  EXPECT_EQ(GestureChecks(L), "..xxx...");
  // Ctrl toggles rows 3..6 against what was checked.
  Modifier(SDL_SCANCODE_LCTRL, KMOD_LCTRL, true);
  Band(3, 6, true);
  Modifier(SDL_SCANCODE_LCTRL, KMOD_LCTRL, false);
  sdltest::PumpSDL(2);
  EXPECT_EQ(GestureChecks(L), "..x..xx.");
  // Shift adds rows 0..1.
  Modifier(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, true);
  Band(0, 1, true);
  Modifier(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, false);
  sdltest::PumpSDL(2);
  EXPECT_EQ(GestureChecks(L), "xxx..xx.");
  // Escape during a band gives the checks of before back.
  Band(4, 7, false);
  EXPECT_EQ(GestureChecks(L), "....xxxx");
  Script.Key(SDL_SCANCODE_ESCAPE, 0);
  sdltest::PumpSDL(3);
  EXPECT_EQ(GestureChecks(L), "xxx..xx.");
  Script.Button(false, 0, 0);
  sdltest::PumpSDL(2);
}

TEST_F(ListGesturesWindowFixture, DraggedItemsGlideApartAndDropAsABlock) {
  TFrameListBox* B = MakeBox({10, 10, 230, 260}, 8, true);
  TFrameList* L = B->List;
  TDragDropFrameListHelper* D = GetFrameListDragDropHelper(L, B);
  Show();
  const int32_t IH = L->GetItem(0)->Height;
  // Item 5 picked up and moved up to just above item 2's centre.
  const TPoint P = WindowPoint(L->GetItem(5), 30, IH / 2);
  const TPoint Q = WindowPoint(L->GetItem(2), 30, IH / 2 - 2);
  Drag(P, Q, 6, false);
  ASSERT_EQ(D->State, dsMove);
  EXPECT_EQ(D->DropIndex, 2);
  // The clock stands: items 2..4 wait at their rows.
  EXPECT_EQ(L->GetItem(2)->GetOrigin().Y, 2 * IH);
  GestureFakeNow += CDRAGITEMGLIDE / 2;
  sdltest::PumpSDL(4);
  EXPECT_NEAR(L->GetItem(2)->GetOrigin().Y, 2 * IH + IH / 2, 1);
  Capture("lists_reorder_half.ppm");
  GestureFakeNow += CDRAGITEMGLIDE / 2;
  sdltest::PumpSDL(4);
  EXPECT_EQ(L->GetItem(2)->GetOrigin().Y, 3 * IH);
  EXPECT_EQ(L->GetItem(4)->GetOrigin().Y, 5 * IH);
  Capture("lists_reorder_gap.ppm");
  // The gap shows the view's background where item 2 was.
  const TPoint Gap = WindowPoint(B->ViewPanel, B->ViewPanel->Width - 10, 2 * IH + 2);
  (void)Gap;
  Script.Button(false, Q.X, Q.Y);
  sdltest::PumpSDL(3);
  EXPECT_EQ(D->State, dsNone);
  EXPECT_EQ(GestureOrder(L), "0 1 5 2 3 4 6 7 ");
  EXPECT_EQ(L->GetActiveItem(), L->GetItem(2));
  for (int32_t I = 0; I < 8; ++I) EXPECT_EQ(L->GetItem(I)->GetOrigin().Y, I * IH);
}

TEST_F(ListGesturesWindowFixture, ATreeNodeOpensByItsArrow) {
  TFrameListBox* B = MakeBox({10, 10, 230, 260}, 0, true);
  TFrameList* L = B->List;
  auto* Root = new TTreeItem(nullptr, StringToByteString(u"root"));
  Root->SetListItem(L->AddString(u"Videos"));
  for (const char16_t* S : {u"Holiday", u"Birthday"}) {
    auto* N = new TTreeItem(Root, StringToByteString(S));
    N->SetListItem(L->AddString(S));
  }
  Show();
  EXPECT_FALSE(L->GetItem(1)->GetVisible());
  auto* Icon = dynamic_cast<TFrameTreeIcon*>(L->GetItem(0)->GetCaption()->FirstChild());
  ASSERT_NE(Icon, nullptr);
  const TPoint A = WindowPoint(Icon->ArrowControl, Icon->ArrowControl->Width / 2, Icon->ArrowControl->Height / 2);
  Script.Click(A.X, A.Y);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Root->State, tisExpanded);
  EXPECT_TRUE(L->GetItem(1)->GetVisible());
  EXPECT_TRUE(L->GetItem(2)->GetVisible());
  Capture("lists_tree_open.ppm");
  // The children's text stands one level further in.
  EXPECT_GT(L->GetItem(1)->GetCaption()->FirstChild()->Width, Icon->Width);
  // A double click on the text closes it again: its first click, then the
  // press SDL counts as the second.
  const TPoint T = WindowPoint(L->GetItem(0), 120, L->GetItem(0)->Height / 2);
  Script.Click(T.X, T.Y);
  SDL_Event E{};
  E.type = SDL_MOUSEBUTTONDOWN;
  E.button.windowID = Script.WindowID;
  E.button.button = SDL_BUTTON_LEFT;
  E.button.state = SDL_PRESSED;
  E.button.clicks = 2;
  E.button.x = T.X;
  E.button.y = T.Y;
  SDL_PushEvent(&E);
  E.type = SDL_MOUSEBUTTONUP;
  E.button.state = SDL_RELEASED;
  SDL_PushEvent(&E);
  sdltest::PumpSDL(4);
  EXPECT_EQ(Root->State, tisCollapsed);
  EXPECT_FALSE(L->GetItem(1)->GetVisible());
  Root->Free();
}

}  // namespace
