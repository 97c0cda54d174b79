// The form services without a window: placement rules and texts, the
// position tracker, the root link, form components, close modes, modal
// locks, minimum size, popups and key routing over headless controllers on a
// 1920 x 1080 fake screen.
#include "platform/formservices/FormServices.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingMenuServices.h"
#include "base/Application.h"
#include "base/List.h"
#include "base/Timers.h"
#include "graphics/core/SysBitmap.h"
#include "platform/forms/HeadlessFormController.h"
#include "platform/forms/KeyNames.h"
#include "platform/forms/Screen.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/FormComponent.h"
#include "platform/formservices/FormPlacement.h"
#include "platform/formservices/FormPosHelper.h"
#include "platform/formservices/PopupShadow.h"
#include "platform/formservices/RootControl.h"
#include "platform/formservices/ServiceForm.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

namespace {

// ---- The fake screen: one 1920 x 1080 monitor (work area the whole monitor)
// and a second one to its right with a task bar at the bottom.

class TFsvMonitor : public TScreenMonitor {
public:
  TRect Bounds, Work;
  TRect GetBoundsRect() const override { return Bounds; }
  TRect GetWorkAreaRect() const override { return Work; }
};

class TFsvScreen : public TScreen {
public:
  TFsvMonitor M[2];
  TFsvScreen() {
    M[0].Bounds = M[0].Work = Rect(0, 0, 1920, 1080);
    M[1].Bounds = Rect(1920, 0, 3200, 1024);
    // Forty rows shorter than Bounds, so a rule that used the whole monitor in place of the work
    // area would end at 1024 instead of 984 and fail.
    M[1].Work = Rect(1920, 0, 3200, 984);
    M[1].Index = 1;
  }
  int32_t GetVRate() override { return 60; }
  int32_t GetMonitorsCount() override { return 2; }
  TScreenMonitor* GetMonitor(int32_t I) override { return I >= 0 && I < 2 ? &M[I] : nullptr; }
  // The size of the first monitor alone, not of the 3200 wide area the two make together.
  TSize GetScreenSize() override { return {1920, 1080}; }
};

TScreen* AllocFsvScreen() { return new TFsvScreen; }

const TRect FsvWorkArea = Rect(0, 0, 1920, 1080);

// The allocator is set only when none is installed, and Screen() then has to hand back this class.
// The cast catches a screen made earlier by other code, whose size would not match the coordinates
// the tests expect.
void UseFsvScreen() {
  if (!ALLOCSCREEN) ALLOCSCREEN = &AllocFsvScreen;
  ASSERT_NE(dynamic_cast<TFsvScreen*>(Screen()), nullptr) << "another screen was made first";
}

// The fake screen and the theme's shared style store live for the process:
// made before the first test counts its objects.
class TFsvEnvironment : public testing::Environment {
  void SetUp() override {
    UseFsvScreen();
    if (TStylesStore* S = GetStyles(DARKMODE)) S->GetRangeColor(0.0f);
  }
};
// Initialising this constant registers the environment before the tests run, so its SetUp comes
// ahead of the first one. GoogleTest owns the object and deletes it; nothing here may free it.
testing::Environment* const FsvEnvironment = testing::AddGlobalTestEnvironment(new TFsvEnvironment);

// ---- A control that records its keys and takes one of them.
class TFsvKeyProbe : public TFrameControl {
public:
  TFsvKeyProbe(TDrawFrame* F, std::string AName, std::vector<std::string>* ALog)
      : TFrameControl(F), ProbeName(std::move(AName)), Log(ALog) {
    SetTabStop(true);
  }
  std::string ProbeName;
  // Not owned: it points at the fixture's Keys, so the window that holds the control has to be
  // freed before the fixture goes.
  std::vector<std::string>* Log;
  uint16_t Takes = 0;
  // Only key presses are logged, but Handled is set for any action with the key in Takes. It is
  // set before the base class runs, which therefore sees a taken key as already handled.
  void DoKeyboard(TKeyboardData* D) override {
    if (D->Action == kDown) Log->push_back(ProbeName + ":" + std::to_string(D->Key));
    if (D->Key == Takes) D->Handled = true;
    TFrameControl::DoKeyboard(D);
  }
};

// Has no text and refuses replacements; the input-client test needs it only as the object whose
// update brackets are counted.
class TFsvTextClient : public TTextInputClient {
public:
  bool ReplaceTextRange(const String&, int32_t, int32_t) override { return false; }
  String GetSubstring(int32_t, int32_t) override { return {}; }
  int32_t GetTextLength() override { return 0; }
};

// Services that only record: the base class's own algorithms run over them.
class TFsvRecordingServices : public TFormServices {
public:
  using TFormServices::TFormServices;
  TRect B = Rect(0, 0, 100, 100);
  bool Max = false;
  bool Raise = false;
  bool OwnerLockSeen = false;
  String GetCaption() override { return {}; }
  void SetCaption(const String&) override {}
  bool GetFormFlag(TFrameFormFlag F) override { return F == fff_Maximized && Max; }
  void SetFormFlag(TFrameFormFlag F, bool V) override {
    if (F == fff_Maximized) Max = V;
  }
  TRect GetBoundsRect() override { return B; }
  void SetBoundsRect(const TRect& R) override { B = R; }
  bool GetActive() override { return false; }
  // The base class's ShowModal calls this for the run itself. The owner's lock exists only during
  // that run, so it is sampled here, and before the throw, so that a failing run leaves a fresh
  // reading too.
  bool ShowModalInt(TFormServices* Owner) override {
    OwnerLockSeen = Owner && Owner->IsModalLock();
    if (Raise) throw std::runtime_error("dialog failed");
    return true;
  }
  void Update() override {}
  bool ShowPopup(TFormServices*) override { return false; }
  void CloseForm(bool) override {}
  TRect GetNormalPos() override { return B; }
  bool IsKeyPressed(uint16_t) override { return false; }
};

// Gives each test a new application and headless window controllers, then restores the earlier
// controller allocator and clears the form allocator. Tests free their own windows and services:
// the close-mode test counts live services from zero, so one left over would break it.
struct FormServicesFixture : testing::Test {
  TAllocFormControllerProc PrevAlloc = nullptr;
  std::vector<std::string> Keys;

  void SetUp() override {
    UseFsvScreen();
    // Frees an application left by an earlier test in the process before the next line makes a new
    // one.
    TRefObject::Free(App);
    CreateQzApplication();
    FinalizeTimers();
    // Read before the headless allocator replaces it; TearDown puts this value back.
    PrevAlloc = GetFormControllerAllocator();
    RegisterFormControllerAllocator(&AllocHeadlessFormController);
    InstallDrawFormServices();
  }
  void TearDown() override {
    RegisterFormControllerAllocator(PrevAlloc);
    ALLOCFORMFUNC = nullptr;
    FinalizeTimers();
    TRefObject::Free(App);
  }

  // The caller frees the result. The cast holds because SetUp installed the drawing services as
  // the form allocator; a test that clears ALLOCFORMFUNC has to install them again before calling
  // this.
  TDrawFormServices* NewWindow(TFrameFormStyle Style, const TRect& B) {
    auto* S = dynamic_cast<TDrawFormServices*>(AllocFrameForm(Style, false));
    EXPECT_NE(S, nullptr);
    S->SetBoundsRect(B);
    return S;
  }
  // The control lives in the window's root, so tests free only the window. It takes the focus,
  // which is where keys nobody else claims end up, and shares one log with the other probes, so
  // the order across windows shows.
  TFsvKeyProbe* Probe(TDrawFormServices* S, const char* Name) {
    auto* P = new TFsvKeyProbe(S->Root->AddFrame(), Name, &Keys);
    P->SetBoundsRect(Rect(0, 0, 50, 20));
    P->SetFocus();
    return P;
  }
  // KeyPress takes the key by reference and sets it to 0 when something consumes it, hence the
  // local copy. Tests that want to see the 0 call KeyPress themselves.
  static void Key(TDrawFormServices* S, uint16_t K) {
    uint16_t Key = K;
    S->Form->KeyPress({}, Key, kDown);
  }
};

// ---- Placement rules -------------------------------------------------------------------

TEST(FormPlacementRules, DefaultPositionLeavesFifteenAndTenPercent) {
  // The margin is rounded first and then taken off both sides. In the area 5 high, 10 percent is
  // 0.5 and rounds to 0, so the bottom stays at 5; rounding the edge 4.5 itself to even would give
  // 4. The area's origin is added on top: 1920 + 192 = 2112.
  struct {
    TRect WA, Want;
  } Cases[] = {
      {Rect(0, 0, 1920, 1080), Rect(288, 108, 1632, 972)},
      {Rect(1920, 0, 3200, 984), Rect(2112, 98, 3008, 886)},  // 192 and 98.4
      {Rect(0, 25, 1365, 768), Rect(205, 99, 1160, 694)},     // 204.75 and 74.3
      {Rect(0, 0, 10, 5), Rect(2, 0, 8, 5)},                  // 1.5 and 0.5 go to the even integer
  };
  for (const auto& C : Cases) EXPECT_EQ(DefaultFormPos(C.WA), C.Want);
}

TEST(FormPlacementRules, CentringAndTheNearestMonitor) {
  EXPECT_EQ(CenterRectOn(Rect(0, 0, 801, 601), Rect(0, 0, 1920, 1080)), Rect(559, 239, 1360, 840));
  // The exact left edge is -200.5. The half is dropped toward zero, which gives -200; rounding
  // down would give -201.
  EXPECT_EQ(CenterRectOn(Rect(0, 0, 300, 300), Rect(-101, -101, 0, 0)), Rect(-200, -200, 100, 100));
  const TRect Areas[2] = {Rect(0, 0, 1920, 1080), Rect(1920, 0, 3200, 984)};
  // The monitor with the larger overlap wins and the size is kept. Columns 1800 to 2400 have 120
  // on the first and 480 on the second, so the rectangle moves right to start at 1920; 1700 to
  // 2000 has 220 against 80 and moves left to end at 1920.
  struct {
    TRect B;
    // Centres a rectangle that has to move instead of pushing it to the nearest edge: left 1920 +
    // (1280 - 600) / 2 = 2260, top (984 - 400) / 2 = 292.
    bool Center;
    // Moved is the return value. Both flags false means the rectangle already fits; Fallback means
    // it touches no monitor, and the caller has to choose a place.
    bool Moved, Fallback;
    TRect Want;
  } Cases[] = {
      {Rect(100, 100, 900, 700), false, false, false, {}},                        // wholly on monitor 0
      {Rect(1800, 100, 2400, 500), false, true, false, Rect(1920, 100, 2520, 500)},  // mostly on 1: pushed in
      {Rect(1700, 100, 2000, 500), false, true, false, Rect(1620, 100, 1920, 500)},  // mostly on 0
      {Rect(2000, 900, 2400, 1100), false, true, false, Rect(2000, 784, 2400, 984)},
      {Rect(1800, 100, 2400, 500), true, true, false, Rect(2260, 292, 2860, 692)},
      {Rect(-500, 0, 2500, 200), false, true, false, Rect(-540, 0, 2460, 200)},  // wider: centred on that axis
      {Rect(5000, 5000, 5100, 5100), false, false, true, {}},                     // on no monitor
  };
  for (const auto& C : Cases) {
    TRect Out;
    // Starts true, so a call that never writes the flag fails the rows that want false.
    bool Fallback = true;
    EXPECT_EQ(NearestMonitorRect(C.B, Areas, 2, C.Center, Out, Fallback), C.Moved) << C.B.Left << "," << C.B.Top;
    EXPECT_EQ(Fallback, C.Fallback);
    // Rows that don't move leave Want empty, so Out is compared only after a move.
    if (C.Moved) {
      EXPECT_EQ(Out, C.Want) << C.B.Left << "," << C.B.Top;
    }
  }
}

// ---- Placement texts -------------------------------------------------------------------

TEST(FormPlacementTexts, ItemsReadOneByOneWithDefaults) {
  // A bad item does not spoil its neighbours: " 5 ,x,,+7,1x" still gives 5 and 7, with spaces and
  // a plus sign accepted and "1x" rejected as a whole. 2147483648 is one past the 32-bit range and
  // counts as missing. Items after the fifth are ignored.
  struct {
    const char16_t* Text;
    std::vector<int> Has;  // -1000 for a missing item
  } Cases[] = {
      {u"0,-20,800,600", {0, -20, 800, 600, -1000}},
      {u"1,2,3,4,1,9,9", {1, 2, 3, 4, 1}},
      {u"", {-1000, -1000, -1000, -1000, -1000}},
      {u" 5 ,x,,+7,1x", {5, -1000, -1000, 7, -1000}},
      {u"2147483647,-2147483648,2147483648,-", {2147483647, -2147483647 - 1, -1000, -1000, -1000}},
      {u",,,", {-1000, -1000, -1000, -1000, -1000}},
  };
  for (const auto& C : Cases) {
    const TPlacementItems It = ParsePlacementItems(C.Text);
    for (int I = 0; I < 5; ++I) EXPECT_EQ(It.Get(I, -1000), C.Has[size_t(I)]) << I;
  }
}

TEST(FormPlacementTexts, TextsGiveBoundsAndReadBackByteExact) {
  // The first two items are offsets from the centred position, the next two the size. In the work
  // area, 800 by 600 centres at 560, 240, so "0,-20" gives 560, 220. With the odd width 801 in
  // 1280 the left edge is 1920 + 240 + 7 = 2167, one more than cutting (1280 - 801) / 2 to 239
  // would give.
  struct {
    const char16_t* Text;
    TRect WA;
    TRect Bounds;
    bool Max;
  } Cases[] = {
      {u"0,-20,800,600", FsvWorkArea, Rect(560, 220, 1360, 820), false},
      {u"-300,45,640,480,1", FsvWorkArea, Rect(340, 345, 980, 825), true},
      {u"7,-9,801,599", Rect(1920, 0, 3200, 984), Rect(2167, 184, 2968, 783), false},
      {u"0,0,1920,1080", FsvWorkArea, FsvWorkArea, false},
  };
  for (const auto& C : Cases) {
    bool Max = false;
    // The default size of 10 by 10 must not show in the results, since these texts all give a
    // width and a height.
    const TRect B = PlacementBounds(C.Text, C.WA, 10, 10, Max);
    EXPECT_EQ(B, C.Bounds);
    EXPECT_EQ(Max, C.Max);
    // Writing has to undo the rounding used in reading, or a window would creep by a pixel with
    // each save and load. The fifth item appears only when maximised.
    EXPECT_EQ(FormatPlacement(B, C.WA, Max), String(C.Text));
  }
}

TEST(FormPlacementTexts, DamagedTextsFallBackToTheDefaults) {
  // A missing offset counts as 0 and a missing or non-positive size becomes 640 or 480. With
  // ",,700" the width is 700 and the left edge (1920 - 700) / 2 = 610. In the last row left and
  // right both stop at the 32-bit limit, so the width collapses to 0 while the top stays (1080 -
  // 100) / 2 = 490.
  struct {
    const char16_t* Text;
    TRect Bounds;
    bool Max;
  } Cases[] = {
      {u"", Rect(640, 300, 1280, 780), false},
      {u"garbage", Rect(640, 300, 1280, 780), false},
      {u"10,x,0,-5,2", Rect(650, 300, 1290, 780), false},  // no size of 0 or less; "2" is no flag
      {u",,700", Rect(610, 300, 1310, 780), false},
      {u"2147483647,0,100,100", Rect(2147483647, 490, 2147483647, 590), false},  // kept within 32 bits
  };
  for (const auto& C : Cases) {
    // Starts true to show that a text without a valid flag clears it.
    bool Max = true;
    EXPECT_EQ(PlacementBounds(C.Text, FsvWorkArea, 640, 480, Max), C.Bounds) << std::string(C.Text, C.Text + 3);
    EXPECT_EQ(Max, C.Max);
  }
}

// ---- Services over the fake screen ---------------------------------------------------

TEST_F(FormServicesFixture, DefaultPositionCentringAndPlacementOnTheMainWorkArea) {
  auto* S = NewWindow(ffs_Standard, Rect(0, 0, 800, 600));
  EXPECT_EQ(S->SetDefPos()->GetBoundsRect(), Rect(288, 108, 1632, 972));
  // The rectangle to centre on has no width, so the main work area is used instead: (1920 - 800) /
  // 2 = 560 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(S->SetSize(800, 600)->ToCenterOf(Rect(5, 5, 5, 100))->GetBoundsRect(), Rect(560, 240, 1360, 840));
  S->SetPos(560, 220);
  // NullRect stands for the main work area. An 800 by 600 window centres there at 560, 240, so
  // 560, 220 is written as the offsets 0 and -20.
  EXPECT_EQ(GetFormPlacementStr(S, NullRect), u"0,-20,800,600");
  S->SetBoundsRect(Rect(0, 0, 10, 10));
  SetFormPlacementStr(S, u"0,-20,800,600", NullRect, 1, 1);
  EXPECT_EQ(S->GetBoundsRect(), Rect(560, 220, 1360, 820));
  EXPECT_FALSE(S->GetMaximized());
  SetFormPlacementStr(S, u"", NullRect, 640, 480);
  EXPECT_EQ(S->GetBoundsRect(), Rect(640, 300, 1280, 780));
  // Off the screen to the right: pulled onto the second monitor's work area.
  SetFormPlacementStr(S, u"1700,400,400,300", NullRect, 1, 1);
  // The text asks for left 760 + 1700 = 2460 and top 390 + 400 = 790, which would end at 1090. The
  // second work area ends at 984, so the window moves up to 684 and keeps its size.
  EXPECT_EQ(S->GetBoundsRect(), Rect(2460, 684, 2860, 984));
  // Larger than any monitor: fitted to the work area it mostly lies on, the
  // first monitor's here, on either side of it.
  SetFormPlacementStr(S, u"0,0,100000,100000", NullRect, 1, 1);
  EXPECT_EQ(S->GetBoundsRect(), FsvWorkArea);
  // Left 460 - 2000 puts the window at -1540 to -540, on no monitor. It comes back centred on the
  // first work area, with its 5000 rows cut to 1080.
  SetFormPlacementStr(S, u"-2000,0,1000,5000", NullRect, 1, 1);
  EXPECT_EQ(S->GetBoundsRect(), Rect(460, 0, 1460, 1080));
  // The text asks for 2160 to 3160, which would fit across the second monitor, but a window that
  // had to be cut is also centred: 1920 + (1280 - 1000) / 2 = 2060.
  SetFormPlacementStr(S, u"1700,0,1000,5000", NullRect, 1, 1);
  EXPECT_EQ(S->GetBoundsRect(), Rect(2060, 0, 3060, 984)) << "the second monitor's work area";
  // Maximised: the normal bounds are written with a fifth item.
  SetFormPlacementStr(S, u"0,-20,800,600,1", NullRect, 1, 1);
  EXPECT_TRUE(S->GetMaximized());
  EXPECT_EQ(GetFormPlacementStr(S, NullRect), u"0,-20,800,600,1");
  S->Free();
}

TEST_F(FormServicesFixture, PositionTrackerKeepsTheNormalBoundsAcrossMaximising) {
  auto* F = new TQzForm(&AllocHeadlessFormController);
  F->SetBoundsRect(Rect(100, 50, 900, 650));
  // The tracker is looked up by its form, so a second call returns the same object. The test frees
  // the form alone.
  TFormPosHelper* H = GetFormPosHelper(F);
  EXPECT_EQ(GetFormPosHelper(F), H);
  // Unlike the placement texts above, this one holds the absolute left and top, then the size, and
  // it writes the flag as 0 when the form is not maximised.
  EXPECT_EQ(H->GetFormPosStr().ToString(), u"100,50,800,600,0");
  F->SetFormState(wsMaximized);
  // Bounds set while maximised must not replace the remembered ones; otherwise restoring would
  // leave the form at full screen size.
  F->SetBoundsRect(FsvWorkArea);
  EXPECT_EQ(H->GetFormPosStr().ToString(), u"100,50,800,600,1");
  F->SetFormState(0);  // back to the normal bounds
  EXPECT_EQ(F->BoundsRect, Rect(100, 50, 900, 650));
  EXPECT_EQ(H->GetFormPosStr().ToString(), u"100,50,800,600,0");
  // The empty width keeps the current 800, so the normal bounds become 30, 40, 830, 540. They go
  // into NormalRect, while the form itself takes the work area because of the flag.
  H->SetFormPosStr(StringToByteString(u"30,40,,500,1"));
  EXPECT_EQ(F->BoundsRect, FsvWorkArea);
  EXPECT_TRUE(F->FormState & wsMaximized);
  EXPECT_EQ(H->NormalRect, Rect(30, 40, 830, 540));
  // Only the left edge is readable. Top and size keep 40 and 800 by 500 from the text before, and
  // the missing flag ends the maximised state.
  H->SetFormPosStr(StringToByteString(u"-5,x"));
  EXPECT_FALSE(F->FormState & wsMaximized);
  EXPECT_EQ(F->BoundsRect, Rect(-5, 40, 795, 540));
  EXPECT_EQ(H->GetFormPosStr().ToString(), u"-5,40,800,500,0");
  F->Free();
}

TEST_F(FormServicesFixture, TheFirstLiveServicesFreeTheirWindowAndLaterOnesHide) {
  auto* A = new TFsvRecordingServices(ffs_Standard);
  auto* B = new TFsvRecordingServices(ffs_Standard);
  // The mode is settled at construction: with no other services alive the window is freed on
  // close, otherwise it is hidden.
  EXPECT_EQ(A->CloseMode, fcm_Free);
  EXPECT_EQ(B->CloseMode, fcm_Hide);
  A->Free();
  // A is gone but B still lives, so C hides: the count of live services decides, not whether the
  // first one is still there.
  auto* C = new TFsvRecordingServices(ffs_Standard);
  EXPECT_EQ(C->CloseMode, fcm_Hide);
  B->Free();
  C->Free();
  // With B and C freed the count is back to 0, and the next services are the first again.
  auto* D = new TFsvRecordingServices(ffs_Standard);
  EXPECT_EQ(D->CloseMode, fcm_Free);
  EXPECT_EQ(GetFormServicesCount(), 1);
  D->Free();
}

TEST_F(FormServicesFixture, AModalRunLocksItsOwnerAlsoWhenItRaises) {
  auto* Owner = new TFsvRecordingServices(ffs_Standard);
  auto* Dlg = new TFsvRecordingServices(ffs_Dialog);
  EXPECT_FALSE(Owner->IsModalLock());
  EXPECT_TRUE(Dlg->ShowModal(Owner));
  EXPECT_TRUE(Dlg->OwnerLockSeen);
  EXPECT_FALSE(Owner->IsModalLock());
  Dlg->Raise = true;
  // The exception reaches the caller, yet the owner must be unlocked and ModalOwner cleared on the
  // way out, or the owner would stay locked after a failed dialog.
  EXPECT_THROW(Dlg->ShowModal(Owner), std::runtime_error);
  EXPECT_TRUE(Dlg->OwnerLockSeen);
  EXPECT_FALSE(Owner->IsModalLock());
  EXPECT_EQ(Dlg->ModalOwner, nullptr);
  Dlg->Free();
  Owner->Free();
}

TEST_F(FormServicesFixture, AllocationNeedsAnImplementationAndRestoresTheDrawModeSwitch) {
  // With no implementation installed, allocation answers null instead of failing, and the bounds
  // of null services are NullRect.
  ALLOCFORMFUNC = nullptr;
  EXPECT_EQ(AllocFrameForm(ffs_Standard, true), nullptr);
  EXPECT_EQ(GetFormBounds(nullptr), NullRect);
  InstallDrawFormServices();
  // The first argument turns acceleration off for this window alone. The global switch has to be
  // on before the call for the next check to show that it was restored.
  TFormServices* S = AllocFrameFormEx(false, ffs_Standard, true);
  ASSERT_NE(S, nullptr);
  EXPECT_TRUE(HWACCELERATED);
  EXPECT_FALSE(S->GetHWAccel());
  EXPECT_EQ(S->GetBoundsRect(), Rect(288, 108, 1632, 972));
  S->Free();
}

TEST_F(FormServicesFixture, StylesGiveTheirWindowKinds) {
  struct {
    TFrameFormStyle Style;
    TQzFormStyle Form;
    TQzBorderIcons Icons;
    // Among the three checked properties this is the one that separates ffs_SizeableDialog from
    // ffs_Sizeable: same form style, same icons, no task bar button.
    bool TaskBar;
  } Cases[] = {
      {ffs_Standard, fsNormal, biDefault, true},
      {ffs_Sizeable, fsNormal, 1 | 4, true},
      {ffs_Fixed, fsDialog, biDefault, true},
      {ffs_Dialog, fsDialog, 1, false},
      {ffs_SizeableDialog, fsNormal, 1 | 4, false},
      {ffs_Popup, fsPopup, biDefault, false},
      {ffs_DragObject, fsPopup, biDefault, false},
  };
  for (const auto& C : Cases) {
    auto* S = NewWindow(C.Style, Rect(0, 0, 200, 100));
    EXPECT_EQ(S->Form->FormStyle, C.Form) << int(C.Style);
    EXPECT_EQ(S->Form->BorderIcons, C.Icons) << int(C.Style);
    EXPECT_EQ(S->Form->TaskBarVisible, C.TaskBar) << int(C.Style);
    S->Free();
  }
}

TEST_F(FormServicesFixture, RootLinkComponentsAndTheRootFollowingTheWindow) {
  auto* S = NewWindow(ffs_Standard, Rect(0, 0, 400, 300));
  EXPECT_EQ(S->Root->Width, 400);
  EXPECT_EQ(FindFormServices(S->Root), S);
  auto* Aligned = new TFormComponent(S->Root, true, false, true);
  auto* Inner = new TFormComponent(Aligned, false, false, false);
  EXPECT_EQ(Inner->FormServices, S);
  EXPECT_EQ(S->Root->ActiveChild, Aligned);
  Aligned->SetMargins(5, 6, 7, 8);
  Inner->SetBoundsRect(Rect(1, 2, 30, 40));
  // The margins 5, 6, 7, 8 are taken off the 400 by 300 root: right 400 - 7 = 393, bottom 300 - 8
  // = 292.
  EXPECT_EQ(Aligned->GetBounds(), Rect(5, 6, 393, 292));
  S->SetClientSize(500, 350);
  // The headless window has no border, so its client size and its bounds are the same.
  EXPECT_EQ(S->GetBoundsRect(), Rect(0, 0, 500, 350));
  EXPECT_EQ(Aligned->GetBounds(), Rect(5, 6, 493, 342));
  EXPECT_EQ(Inner->GetBounds(), Rect(1, 2, 30, 40));
  // Turning alignment off leaves the last bounds in place, so shrinking the window to 300 by 200
  // no longer moves the component.
  Aligned->SetParentAlign(false);
  S->SetSize(300, 200);
  EXPECT_EQ(Aligned->GetBounds(), Rect(5, 6, 493, 342));
  // Outside any window there are no services.
  auto* Plain = new TDrawFrameForm(ddm_Software, &AllocHeadlessFormController);
  auto* Loose = new TGroupControl(Plain->Root);
  auto* Orphan = new TFormComponent(Loose, false, false, false);
  // The lookup runs through the parents up to a root; a plain form's root carries no link to
  // services, so the result is null.
  EXPECT_EQ(Orphan->FormServices, nullptr);
  Loose->Free();
  Plain->Free();
  // The link sits in RootTag, not in the controls: clearing it cuts the lookup for the whole tree
  // although the controls stay where they are.
  S->SetRoot(nullptr);
  EXPECT_EQ(FindFormServices(Aligned), nullptr);
  EXPECT_EQ(S->RootTag, nullptr);
  // Linking the form's own root again brings the lookup back for the existing controls, even for
  // one nested two levels down.
  S->SetRoot(S->Form->RootControl);
  EXPECT_EQ(FindFormServices(Inner), S);
  S->Free();
}

TEST_F(FormServicesFixture, MinimumSizeMovesBackTheEdgeBeingDragged) {
  auto* S = NewWindow(ffs_Standard, Rect(100, 100, 500, 400));
  // The limit is 300 by 200. The edge that differs from the previous bounds is the one moved back,
  // so the steps below depend on their order: each starts from the result of the one before. Left
  // 250 to 500 is too narrow, so left becomes 500 - 300 = 200; in the next step right becomes 200
  // + 300 = 500.
  S->SetConstraints({300, 200});
  S->SetBoundsRect(Rect(250, 100, 500, 400));  // the left edge dragged to 250 wide
  EXPECT_EQ(S->GetBoundsRect(), Rect(200, 100, 500, 400));
  S->SetBoundsRect(Rect(200, 100, 420, 400));  // the right edge
  EXPECT_EQ(S->GetBoundsRect(), Rect(200, 100, 500, 400));
  S->SetBoundsRect(Rect(200, 250, 500, 400));  // the top edge
  EXPECT_EQ(S->GetBoundsRect(), Rect(200, 200, 500, 400));
  S->SetBoundsRect(Rect(200, 200, 500, 300));  // the bottom edge
  EXPECT_EQ(S->GetBoundsRect(), Rect(200, 200, 500, 400));
  // Above the minimum in both directions, so the bounds pass unchanged.
  S->SetBoundsRect(Rect(0, 0, 640, 480));
  EXPECT_EQ(S->GetBoundsRect(), Rect(0, 0, 640, 480));
  S->Free();
}

TEST_F(FormServicesFixture, PopupsCloseInnermostFirstAndTakeTheKeys) {
  auto* Owner = NewWindow(ffs_Standard, Rect(0, 0, 400, 300));
  Owner->Show();
  auto* P1 = NewWindow(ffs_Popup, Rect(10, 10, 110, 110));
  auto* P2 = NewWindow(ffs_Popup, Rect(20, 20, 120, 120));
  // The owner would consume this key if it ever got it while a popup is open, and the log would
  // show it.
  Probe(Owner, "owner")->Takes = 65;
  Probe(P1, "p1");
  Probe(P2, "p2");
  std::vector<std::string> Closed;
  struct TCloseLog : TEventHandler {
    std::vector<std::string>* Log;
    std::string Name;
    void EventProc(TRefObject*, int32_t, TRefObject*) override { Log->push_back(Name); }
  };
  auto* L1 = new TCloseLog;
  L1->Log = &Closed;
  L1->Name = "p1";
  auto* L2 = new TCloseLog;
  L2->Log = &Closed;
  L2->Name = "p2";
  // Handlers are added under the enumerator's value plus one. The event also fires when a popup is
  // shown, which is why Closed is cleared after the popups open.
  P1->Form->Events->Add(int32_t(fneVisibleChanged) + 1, L1);
  P2->Form->Events->Add(int32_t(fneVisibleChanged) + 1, L2);

  EXPECT_TRUE(P1->ShowPopup(Owner));
  EXPECT_FALSE(P1->ShowPopup(Owner));  // already shown
  EXPECT_TRUE(P2->ShowPopup(P1));
  Closed.clear();
  // Counts direct popups only: P2 hangs on P1, not on the owner. TopmostPopup follows the chain to
  // its end.
  EXPECT_EQ(Owner->GetPopupsCount(), 1);
  EXPECT_EQ(Owner->TopmostPopup(), P2);
  // Keys of the owner reach the innermost popup only; its unhandled Escape
  // closes it and nothing else.
  Key(Owner, 65);
  Key(Owner, 27);
  EXPECT_EQ(Keys, (std::vector<std::string>{"p2:65", "p2:27"}));
  EXPECT_EQ(Closed, (std::vector<std::string>{"p2"}));
  EXPECT_FALSE(P2->GetVisible());
  // Closing P2 also unlinks it from P1, which itself stays open.
  EXPECT_EQ(P1->GetPopupsCount(), 0);
  // Shown again: the chain is back; a press in the owner closes it from the
  // innermost out, once each, before the press is handled.
  EXPECT_TRUE(P2->ShowPopup(P1));
  Closed.clear();
  // The point 300, 200 lies outside both popups, whose bounds end at 110 and 120.
  Owner->Form->Mouse({}, 300, 200, 1, mDown);
  EXPECT_EQ(Closed, (std::vector<std::string>{"p2", "p1"}));
  EXPECT_EQ(Owner->GetPopupsCount(), 0);
  EXPECT_EQ(P2->PopupOwner, nullptr);
  Keys.clear();
  // With the chain gone the same key now reaches the owner's own control.
  Key(Owner, 65);
  EXPECT_EQ(Keys, (std::vector<std::string>{"owner:65"}));
  L1->Free();
  L2->Free();
  P2->Free();
  P1->Free();
  Owner->Free();
}

TEST_F(FormServicesFixture, ShortcutsComeBeforeTheFocusedControlAndADisabledWindowIgnoresKeys) {
  auto* S = NewWindow(ffs_Standard, Rect(0, 0, 400, 300));
  Probe(S, "ctl");
  struct TShortcutTaker : TRefObject {
    std::vector<std::string>* Log;
    void Take(TKeyboardData* D) {
      Log->push_back("shortcut:" + std::to_string(D->Key));
      // Takes the key only together with Ctrl, so the second press below is offered here first and
      // then goes on to the control.
      D->Handled = D->Key == 83 && D->Shift.Has(ssCtrl);
    }
  };
  auto* T = new TShortcutTaker;
  T->Log = &Keys;
  S->OnShortcut = MakeMethod<&TShortcutTaker::Take>(T);
  uint16_t K = 83;
  S->Form->KeyPress(TShiftState{ssCtrl}, K, kDown);
  EXPECT_EQ(K, 0);  // consumed
  K = 83;
  S->Form->KeyPress({}, K, kDown);
  EXPECT_EQ(Keys, (std::vector<std::string>{"shortcut:83", "shortcut:83", "ctl:83"}));
  Keys.clear();
  // Disabling blocks the whole route: neither the shortcut handler nor the control sees the key.
  S->SetEnabled(false);
  EXPECT_TRUE(S->Form->InputDisabled);
  Key(S, 83);
  EXPECT_TRUE(Keys.empty());
  // Unhooked before T is freed, so the window holds no call into a dead object.
  S->OnShortcut = {};
  T->Free();
  S->Free();
}

TEST_F(FormServicesFixture, InputClientBracketsHoldTheGuardUntilTheClientIsReplaced) {
  auto* S = NewWindow(ffs_Standard, Rect(0, 0, 400, 300));
  auto* C = new TFsvTextClient;
  S->SetInputClient(C);
  EXPECT_EQ(S->GetInputCllient(), C);
  // The window may already be nested for other reasons, so the test compares against the starting
  // value, not 0.
  const int32_t Base = S->Form->Nesting;
  InputClientPerformEvent(C, ice_BeginUpdate);
  InputClientPerformEvent(C, ice_BeginUpdate);
  InputClientPerformEvent(C, ice_EndUpdate);
  EXPECT_EQ(S->Form->Nesting, Base + 1);
  EXPECT_EQ(S->InputUpdateDepth, 1);
  // One of the two brackets is still open here. Dropping the client has to close it, since the
  // client's own end call would no longer reach the window and Nesting would stay raised.
  S->SetInputClient(nullptr);
  EXPECT_EQ(S->Form->Nesting, Base);
  EXPECT_EQ(S->InputUpdateDepth, 0);
  // The services detach their handler but do not free the client; the test does that itself.
  EXPECT_FALSE(C->EventHandler);
  C->Free();
  S->Free();
}

TEST_F(FormServicesFixture, WindowsOfOneThemeShareTheirControlStyles) {
  auto* A = NewWindow(ffs_Standard, Rect(0, 0, 100, 100));
  auto* B = NewWindow(ffs_Standard, Rect(0, 0, 100, 100));
  TControlStyles* SA = A->Root->GetControlStyles();
  ASSERT_NE(SA, nullptr);
  // Compares addresses, so two equal copies would not pass: the windows have to use one shared
  // object.
  EXPECT_EQ(B->Root->GetControlStyles(), SA);
  A->Free();
  B->Free();
}

TEST(FormServicesShadow, TheShadowFadesAlongItsEdgesAndLeavesTheMiddleClear) {
  TSysBitmap* B = MakeShadowBitmap(32, 24, 8);
  ASSERT_NE(B, nullptr);
  // On row 12 the alpha climbs from 0 at the outer edge to 247 at column 7 and drops to 0 at
  // column 8, the area the popup covers. Columns 31 and 30 mirror 0 and 1. In a corner the two
  // fades multiply: at 7, 7 it is 247 * 246 / 255, about 238.
  struct {
    int X, Y, A;
  } Cases[] = {
      {0, 0, 0},    {1, 12, 8},    {4, 12, 127}, {5, 12, 184}, {7, 12, 247}, {8, 12, 0},  {16, 12, 0},
      {31, 12, 0},  {30, 12, 8},   {4, 1, 3},    {16, 1, 7},   {16, 4, 127}, {16, 7, 246}, {16, 23, 0},
      {16, 16, 246}, {24, 20, 69},   {7, 7, 238},
  };
  for (const auto& C : Cases) {
    const TFColorA P = B->Pixels32(C.Y)[C.X];
    EXPECT_EQ(int(P.A), C.A) << C.X << "," << C.Y;
    // The shadow is pure black; only the alpha varies.
    EXPECT_EQ(P.R | P.G | P.B, 0);
  }
  B->Free();
  // With an edge of 0 there is no fade and no clear middle, so the last pixel is opaque. A width
  // of 0 gives no bitmap at all.
  B = MakeShadowBitmap(3, 2, 0);
  EXPECT_EQ(int(B->Pixels32(1)[2].A), 255);
  B->Free();
  EXPECT_EQ(MakeShadowBitmap(0, 5, 8), nullptr);
}

TEST_F(FormServicesFixture, APopupWithAShadowHasItUnderItWhileShown) {
  // The switch has to be on before the popup is shown. It is global, so the test turns it off
  // again for later ones.
  SHOWSHADOW = true;
  auto* Owner = NewWindow(ffs_Standard, Rect(0, 0, 400, 300));
  Owner->Show();
  auto* P = NewWindow(ffs_Popup, Rect(50, 60, 150, 100));
  ASSERT_TRUE(P->ShowPopup(Owner));
  ASSERT_NE(P->Form->Shadow, nullptr);
  // The popup's bounds grown by 8 on each side: 50 - 8 = 42, 60 - 8 = 52, 150 + 8 = 158, 100 + 8 =
  // 108.
  EXPECT_EQ(P->Form->Shadow->BoundsRect, Rect(42, 52, 158, 108));
  EXPECT_EQ(P->Form->Shadow->FormStyle, fsClear);
  EXPECT_TRUE(P->Form->Shadow->Visible);
  P->CloseForm(false);
  EXPECT_EQ(P->Form->Shadow, nullptr);
  SHOWSHADOW = false;
  P->Free();
  Owner->Free();
}

// ---- Menus ----------------------------------------------------------------------------

std::string FsvMenuItems(TMenuDesc* M) {
  std::string S;
  for (int32_t I = 0; I < M->GetCount(); ++I) {
    const TMenuItemDesc& It = M->GetItem(I);
    if (!S.empty()) S += " / ";
    S += TRecordingMenuServices::Utf8(It.Caption) + "[" + std::string(It.ID.View()) + "]";
    // An item without a shortcut has key 0 and adds nothing after the bracket.
    if (It.Shortcut.Key) S += TRecordingMenuServices::Utf8(Shortcut2Str(It.Shortcut, false));
  }
  return S;
}

TEST(FormServicesMenus, MakeMenuSplitsItemsIntoCaptionIdAndShortcut) {
  // Commas separate the items and bars their fields. An empty text makes no items, but a trailing
  // comma makes one more, empty item. An unreadable shortcut such as "Nonsense+Q" is dropped and
  // the item kept.
  struct {
    const char16_t* Items;
    const char* Want;
  } Cases[] = {
      {u"Copy|copy|Ctrl+C,-|,Delete|del|Del", "Copy[copy]Ctrl+C / -[] / Delete[del]Del"},
      {u"", ""},
      {u"Plain", "Plain[]"},
      {u"Open|open|Nonsense+Q,Save|save|", "Open[open] / Save[save]"},
      {u"a||Shift+F2,", "a[]Shift+F2 / []"},
  };
  for (const auto& C : Cases) {
    TMenuDesc* M = MakeMenu(u"Edit", C.Items);
    EXPECT_EQ(M->GetCaption(), u"Edit");
    EXPECT_EQ(FsvMenuItems(M), C.Want);
    for (int32_t I = 0; I < M->GetCount(); ++I) EXPECT_FALSE(M->GetItem(I).Disabled);
    M->Free();
  }
}

TEST_F(FormServicesFixture, PopupMenusGoThroughTheWindowsMenuServices) {
  auto* S = NewWindow(ffs_Standard, Rect(0, 0, 400, 300));
  // Without menu services an owned menu is freed and nothing is shown.
  EXPECT_FALSE(S->TrackPopupMenu(MakeMenu(u"m", u"A|a"), 10, 20, true));
  // The null answer is not remembered: once menu services are installed below, the same window
  // gets its menu.
  EXPECT_EQ(S->GetMenu(), nullptr);
  TInstallRecordingMenuServices Install;
  TMenuServices* M = S->GetMenu();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(S->GetMenu(), M);
  EXPECT_EQ(LastMenuServices()->FormHandle, S->Form->Controller->GetHandle());
  // Returns true before anything is tracked; the menu opens from the message loop, so Tracked is
  // read only after ProcessMessages.
  EXPECT_TRUE(S->TrackPopupMenu(MakeMenu(u"ctx", u"Cut|cut,Paste|paste"), 10, 20, true));
  EXPECT_TRUE(S->IsModalLock());  // the popup waits for the main loop
  App->ProcessMessages();
  ASSERT_EQ(LastMenuServices()->Tracked.size(), 1u);
  EXPECT_EQ(LastMenuServices()->Tracked[0].X, 10);
  EXPECT_EQ(LastMenuServices()->Tracked[0].Captions, (std::vector<String>{u"Cut", u"Paste"}));
  // The first pass tracked the menu; the lock is checked after this second one.
  App->ProcessMessages();
  EXPECT_FALSE(S->IsModalLock());
  S->Free();
}

// Records the menu item chosen.
class TFsvMenuClicks : public TEventHandler {
public:
  std::vector<std::string>* Log = nullptr;
  // The cast relies on the sender being a menu, so this handler may only be added to menu
  // descriptions.
  void EventProc(TRefObject* Sender, int32_t, TRefObject*) override {
    Log->push_back("menu:" + std::string(static_cast<TMenuDesc*>(Sender)->GetItemID().View()));
  }
};

TEST_F(FormServicesFixture, MenuShortcutsComeBeforeTheFocusedControl) {
  TInstallRecordingMenuServices Install;
  auto* S = NewWindow(ffs_Standard, Rect(0, 0, 400, 300));
  Probe(S, "ctl");
  auto* Clicks = new TFsvMenuClicks;
  Clicks->Log = &Keys;
  TMenuDesc* File = MakeMenu(u"File", u"Save|save|Ctrl+S,Gone|gone|Ctrl+G");
  // Index 1 is "Gone": its Ctrl+G must not fire, and the key has to go on to the control.
  File->SetEnabled(false, 1);
  File->AddCallback(Clicks, true, 1);
  TMenuServices* M = S->GetMenu();
  M->Add(u"File", File, true);
  uint16_t K = 83;
  // The enabled Save item takes Ctrl+S before the focused control, so the log has no "ctl:83" for
  // this press.
  S->Form->KeyPress(TShiftState{ssCtrl}, K, kDown);
  K = 71;  // disabled: the control gets it
  S->Form->KeyPress(TShiftState{ssCtrl}, K, kDown);
  // The same Ctrl+S that chose Save before now passes the menu by and reaches the control.
  M->SetDisableShortcuts(true);  // shortcuts handled elsewhere
  K = 83;
  S->Form->KeyPress(TShiftState{ssCtrl}, K, kDown);
  EXPECT_EQ(Keys, (std::vector<std::string>{"menu:save", "ctl:71", "ctl:83"}));
  Clicks->Free();
  S->Free();
}

}  // namespace
