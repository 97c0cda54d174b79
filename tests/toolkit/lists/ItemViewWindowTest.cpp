// The item view in a real window: thumbnails with themed selection frames
// painted by the GPU drawer, driven by SDL events through the platform's
// pump (clicks with Command held, the rubber band, the deferred press, the
// drag threshold, a press on a cell still gliding after a reorder, the
// wheel, edge auto-scroll and the animated scroll to an item) on the fake
// toolkit clock. Pixels the X server shows are probed
// against the CPU images of the selection frame and the drop shadow
// (+-1/255).
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "StateWait.h"
#include "ItemViewTestKit.h"
#include "ItemViewWindowKit.h"
#include "SDLTestSupport.h"
#include "SolidBmpFile.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "base/Timers.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/AnimationHelper.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/KivSelection.h"
#include "toolkit/lists/ShadowCache.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/thumbnails/ImageTaskPool.h"
#include "toolkit/thumbnails/ThreadImageLoader.h"

namespace {

using toolkittest::ItemViewFakeNow;
using toolkittest::TItemViewClockScope;
using toolkittest::TStyledTestRoot;

// The window's timers stand still during a test: pushed events never reach
// the X server, so the form's mouse watch would end every held press the
// moment it looked at the real pointer.
uint32_t ItemViewStillTimers() { return 1000; }

int WindowDragStarts = 0;
TRefObject* WindowDragStart(TFrameListView*, TMouseData*) {
  ++WindowDragStarts;
  return nullptr;
}

class TWindowThumb : public TFrameSlideItem {
public:
  using TFrameSlideItem::TFrameSlideItem;
  int32_t Tag = 0;
};

// The host of the thumbnails: keeps the requests and answers them later
// with a picture of the asked size in a colour of the item's number.
class TWindowThumbHost {
public:
  std::vector<TFrameSlideItem*> Pending;
  void Add(TFrameControl* C, const String&, const TSize&) {
    if (auto* I = dynamic_cast<TFrameSlideItem*>(C)) Pending.push_back(I);
  }
  void Del(TFrameControl* C, const String&, const TSize&) { std::erase(Pending, static_cast<TFrameSlideItem*>(C)); }
  int Deliver() {
    std::vector<TFrameSlideItem*> Now;
    Now.swap(Pending);
    for (TFrameSlideItem* I : Now) {
      const TRect R = I->GetImageBounds();
      const TSize F = GetFitIntoSize(16, 9, R.Right - R.Left, R.Bottom - R.Top);
      auto* B = new TDirectBitmap(F.cx, F.cy, PF_BGR8);
      auto* W = dynamic_cast<TWindowThumb*>(I);
      const uint8_t K = uint8_t(40 + 3 * (W ? W->Tag : 0));
      B->FillRect({0, 0, F.cx, F.cy}, {K, uint8_t(200 - K), 90, 255});
      TImage* Img = ALLOCIMAGEFROMBITMAP(B, true, u"thumb");
      Img->Params.PixelFormat = PF_BGR8;
      if (!I->ReceiveImage(Img, {R.Right - R.Left, R.Bottom - R.Top}, {1600, 900}, false)) Img->Free();
    }
    return int(Now.size());
  }
};

// The colour of picture file I of the loader case: far from grey and from
// its neighbours.
TFColorA LoaderPictureColor(int32_t I) {
  return {uint8_t(30 + 4 * I), uint8_t(220 - 3 * I), uint8_t(60 + (I % 5) * 30), 255};
}

// A W x H 24-bit BMP file of one colour.
bool WriteLoaderPictureBmp(const std::string& Path, int32_t W, int32_t H, const TFColorA& C) {
  return testfiles::WriteSolidBmpFile(Path, W, H, C.R, C.G, C.B);
}

// The loader's pacing on a clock that sleeping moves on, so that a
// hundred milliseconds between posts cost no real time.
std::atomic<uint32_t> LoaderThumbNow{1000};

// The host of the loader case: the items' requests go to a thumbnail pool
// reading the picture files of a folder (the item's name is the file's);
// the pool's results go back to the items.
class TLoaderThumbHost {
public:
  String Folder;
  TImageTaskPool* Pool = nullptr;
  std::map<String, TFrameSlideItem*> Items;  // by key, requested and not yet answered
  int Received = 0, Accepted = 0;
  void Add(TFrameControl* C, const String& Name, const TSize& Size) {
    auto* I = dynamic_cast<TFrameSlideItem*>(C);
    if (!I || !Pool || Size.cx <= 0 || Size.cy <= 0) return;
    Items[Name] = I;
    Pool->AddTask(Name, Folder + u"/" + Name, Size, true, false);
  }
  void Del(TFrameControl*, const String& Name, const TSize&) {
    Items.erase(Name);
    if (Pool) Pool->DelTask(Name);
  }
  void Receive(int32_t, TRefObject*& Data) {
    auto* Task = dynamic_cast<TThreadImageData*>(Data);
    if (!Task) return;
    ++Received;
    auto It = Items.find(Task->Key);
    if (It == Items.end() || !Task->Image) return;
    TFrameSlideItem* I = It->second;
    Items.erase(It);
    // The item takes the picture over when it accepts it.
    if (I->ReceiveImage(Task->Image, Task->FitSize, Task->SourceSize, false)) {
      Task->Image = nullptr;
      ++Accepted;
    }
  }
};

struct ItemViewWindow : testing::Test, sdltest::TStyledTestWindow, toolkittest::TItemViewWindowDriver {
  TItemViewClockScope Clock;
  TStyledTestRoot* RootCtl = nullptr;
  TFrameListView* View = nullptr;
  TWindowThumbHost Host;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
  }
  // A view at (10, 10) of 420 x 300 with N thumbnails of 100 x 70 in
  // cells of 120 x 80, the pictures from Host (which gets no answers yet).
  // Without a loader host, the window's own host answers the first
  // requests.
  void Open(int32_t N, TLoaderThumbHost* Loader = nullptr) {
    ASSERT_TRUE(OpenStyledWindow());
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    RootCtl->SetName(u"root");
    DriverRoot = RootCtl;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    View = new TFrameListView(RootCtl->AddFrame());
    View->SetOrigin(10, 10);
    View->SetMultiline(true);
    View->SetMultiselect(true);
    View->SetSize(420, 300);
    View->BeginUpdate();
    for (int32_t I = 0; I < N; ++I) {
      TDrawFrame* F = View->InsertItem(I);
      auto* T = new TWindowThumb(View, F, nullptr);
      T->Tag = I;
      if (Loader) {
        T->OnAddTask = MakeMethod<&TLoaderThumbHost::Add>(Loader);
        T->OnDelTask = MakeMethod<&TLoaderThumbHost::Del>(Loader);
        T->SetItemName(LoaderFileName(I));
      } else {
        T->OnAddTask = MakeMethod<&TWindowThumbHost::Add>(&Host);
        T->OnDelTask = MakeMethod<&TWindowThumbHost::Del>(&Host);
        T->SetItemName(u"clip" + String(1, char16_t(u'A' + I % 26)));
      }
      T->SetSize(100, 70);
      View->GetItems(I)->SetControl(T);
    }
    View->EndUpdate();
    Form->SetBoundsRect(Rect(60, 60, 500, 380));
    RootCtl->SetSize(440, 320);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    WinID = C->View->WindowID();
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), WinID};
    if (!Loader) Host.Deliver();
    MultiTimerClock = &ItemViewStillTimers;
    WindowDragStarts = 0;
    LISTVIEWDRAGSTART = &WindowDragStart;
  }
  void TearDown() override {
    LISTVIEWDRAGSTART = nullptr;
    MultiTimerClock = &TimeGetTime;
    if (Form) Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    // The items told the pool they went; its loader goes before the
    // application its results are posted to.
    LoaderPool = nullptr;
    LoaderHost.Pool = nullptr;
    THUMBNAILCLOCK = {};
    CloseStyledWindow();
    ReleaseShadowCache();
    ReleaseKivSelectionTheme();
    TRefObject::Free(App);
  }
  // A control's rectangle as drawn, in absolute coordinates.
  static TRect ControlRect(TFrameControl* C) {
    const TPoint P = C->ClientToAbsolute(0, 0);
    return {P.X, P.Y, P.X + C->Width, P.Y + C->Height};
  }
  TPoint CellCenter(int32_t I) {
    const TRect R = View->GetItemRect(I);
    return Win({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  }
  void Click(int32_t I, bool Command = false) {
    if (Command) HoldCommand(true);
    const TPoint P = CellCenter(I);
    Script.Click(P.X, P.Y);
    Pump(3);
    if (Command) HoldCommand(false);
  }
  std::string Selected() {
    std::string S;
    for (int32_t I = 0; I < View->GetCount(); ++I) S += View->GetSelected(I) ? '1' : '0';
    return S;
  }
  static String LoaderFileName(int32_t I) { return u"pic" + UTF8ToWideString(std::to_string(100 + I)) + u".bmp"; }
  // The loader case's pool over a folder of N pictures of 160 x 120 (the
  // fit into a cell's image area scales them down).
  TLoaderThumbHost LoaderHost;  // outlives the items, which cancel their requests as they go
  TRef<TImageTaskPool> LoaderPool;
  TTempFolder LoaderFolder;
  void MakeLoaderPictures(TLoaderThumbHost& L, int32_t N) {
    for (int32_t I = 0; I < N; ++I)
      ASSERT_TRUE(WriteLoaderPictureBmp(LoaderFolder.SysPath() + "/" + WideStringToUTF8(LoaderFileName(I)), 160, 120,
                                        LoaderPictureColor(I)));
    THUMBNAILCLOCK.Now = [] { return LoaderThumbNow.load(); };
    THUMBNAILCLOCK.Sleep = [](uint32_t Ms) { LoaderThumbNow += Ms; };
    L.Folder = LoaderFolder.Path();
  }
  // Pumps until every visible item has its picture.
  testing::AssertionResult WaitForVisiblePictures(TLoaderThumbHost& L) {
    return testwait::WaitFor(
        "every visible item's picture",
        [&] {
          for (int32_t I = 0; I < View->GetCount(); ++I) {
            auto* T = static_cast<TFrameSlideItem*>(View->GetItems(I)->Content);
            if (T->IsDrawing() && !T->Image) return false;
          }
          return L.Items.empty();
        },
        [&] {
          Pump(1, 5);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
  }
  uint32_t Rgb(const TFColorA& C) { return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B; }
  // Image pixel (IX, IY) over the form's background.
  uint32_t OverBackground(TImage* I, int32_t IX, int32_t IY) {
    auto B = MakeRef<TDirectBitmap>(1, 1, PF_BGRA8);
    B->AssignPixels({0, 0, 1, 1}, I->GetOriginalBitmap(), {IX, IY});
    const TFColorA S = B->Row32(0)[0];
    const TFColorA Bg = Styles->DefFone;
    auto Mix = [&](uint8_t Under, uint8_t Over) { return uint8_t((Over * S.A + Under * (255 - S.A) + 127) / 255); };
    return Rgb({Mix(Bg.B, S.B), Mix(Bg.G, S.G), Mix(Bg.R, S.R), 255});
  }
};

TEST_F(ItemViewWindow, ClicksBandDeferredPressAndDragThresholdFromSDLEvents) {
  Open(6);
  Click(0);
  EXPECT_EQ(Selected(), "100000");
  Click(2, true);
  EXPECT_EQ(Selected(), "101000");
  EXPECT_EQ(View->GetItemIndex(), 2);
  // A band from the empty space below the rows to the middle of cell 4.
  const TPoint From = Win(View->ClientToAbsolute(5, 290));
  const TPoint To = CellCenter(4);
  Hover(From.X, From.Y);
  Script.Button(true, From.X, From.Y);
  Pump(2);
  Drag(To.X, To.Y);
  Pump(3);
  EXPECT_EQ(View->Action, lvaSelection);
  EXPECT_EQ(Selected(), "000110");
  Script.Button(false, To.X, To.Y);
  Pump(3);
  EXPECT_EQ(View->Action, lvaNone);
  // With Command held the band toggles against the selection it found.
  HoldCommand(true);
  Hover(From.X, From.Y);
  Script.Button(true, From.X, From.Y);
  Pump(2);
  Drag(To.X, To.Y);
  Pump(3);
  EXPECT_EQ(Selected(), "000000");
  Script.Button(false, To.X, To.Y);
  Pump(3);
  HoldCommand(false);
  // A press on a selected item waits for the release.
  View->SelectAll();
  const TPoint P = CellCenter(4);
  Hover(P.X, P.Y);
  Script.Button(true, P.X, P.Y);
  Pump(2);
  EXPECT_EQ(Selected(), "111111");
  Script.Button(false, P.X, P.Y);
  Pump(2);
  EXPECT_EQ(Selected(), "000010");
  // Dragging starts only after 5 pixels and keeps the selection.
  View->SelectAll();
  Script.Button(true, P.X, P.Y);
  Pump(2);
  Drag(P.X + 3, P.Y + 3);
  Pump(2);
  EXPECT_EQ(WindowDragStarts, 0);
  Drag(P.X + 6, P.Y);
  Pump(2);
  EXPECT_EQ(WindowDragStarts, 1);
  EXPECT_EQ(Selected(), "111111");
  Script.Button(false, P.X + 6, P.Y);
  Pump(2);
}

// After a reorder the cells glide from where they were drawn to their new
// places: a press on a cell where it is drawn at that moment takes that
// cell and drags it, while a press on the empty space still makes a band.
// The clock stands during each gesture, so the cells stay mid-glide.
TEST_F(ItemViewWindow, APressOnAGlidingCellDragsItWhereItIsDrawn) {
  Open(6);
  TListViewItem* First = View->GetItems(0);
  const TRect Rest = ControlRect(First), Next = ControlRect(View->GetItems(1));
  // Cell 2 to the front: cells 0 and 1 glide one place on, cell 2 back.
  View->BeginUpdate();
  View->GetItems(2)->SetItemIndex(0);
  View->EndUpdate(60000);
  Pump(2, 0);
  ASSERT_EQ(View->IndexOfItem(First), 1);
  TMoveHelper* Glide = FindMoveHelper(First);
  ASSERT_TRUE(Glide && Glide->IsAnimating());
  const TRect Drawn = ControlRect(First);
  ASSERT_LT(Drawn.Left, Rest.Left + 10) << "the cell is still drawn near its old place";
  ASSERT_LT(Drawn.Right, ControlRect(View->GetItems(0)).Left) << "the cell at its new index is drawn elsewhere";
  // The press on the thumbnail as drawn, then moves past the drag distance.
  const TPoint P = Win({(Drawn.Left + Drawn.Right) / 2, (Drawn.Top + Drawn.Bottom) / 2});
  Script.Motion(P.X, P.Y, 0);
  Pump(3, 0);
  Script.Button(true, P.X, P.Y);
  Pump(2, 0);
  EXPECT_EQ(Selected(), "010000") << "the press selects the cell drawn under it";
  Drag(P.X + 6, P.Y);
  Pump(2, 0);
  EXPECT_TRUE(Glide->IsAnimating());
  EXPECT_EQ(View->Action, lvaDragDrop);
  EXPECT_EQ(WindowDragStarts, 1);
  Script.Button(false, P.X + 6, P.Y);
  Pump(2, 0);
  // A press on the empty space below the rows, mid-glide, makes a band.
  const TPoint From = Win(View->ClientToAbsolute(5, 290));
  const TPoint To = Win(View->ClientToAbsolute(60, 250));
  Script.Motion(From.X, From.Y, 0);
  Pump(3, 0);
  Script.Button(true, From.X, From.Y);
  Pump(2, 0);
  Drag(To.X, To.Y);
  Pump(2, 0);
  EXPECT_TRUE(Glide->IsAnimating());
  EXPECT_EQ(View->Action, lvaSelection);
  EXPECT_EQ(WindowDragStarts, 1);
  Script.Button(false, To.X, To.Y);
  Pump(2, 0);
  // The glide ends at the cell's new place.
  Clock.Advance(60000);
  ASSERT_TRUE(testwait::WaitFor("the glide's end", [&] { return !Glide->IsAnimating(); }, [&] { Pump(1); }));
  EXPECT_EQ(ControlRect(First).Left, Next.Left);
  EXPECT_EQ(ControlRect(First).Top, Next.Top);
}

TEST_F(ItemViewWindow, WheelEdgeAutoScrollAndAnimatedScrollToAnItem) {
  Open(50);
  TFrameScrollBar* Bar = View->VBar;
  ASSERT_TRUE(Bar && Bar->GetEnabled());
  // Thumbnails of the visible rows were asked for and arrived.
  int Shown = 0;
  for (int32_t I = 0; I < 50; ++I)
    if (static_cast<TFrameSlideItem*>(View->GetItems(I)->Content)->Image) ++Shown;
  EXPECT_GE(Shown, 9);
  const TPoint P = CellCenter(4);
  Script.Motion(P.X, P.Y, 0);
  Pump(2);
  Script.Wheel(-1, P.X, P.Y);
  Pump(3);
  EXPECT_GT(Bar->Pos, 0.0f);
  EXPECT_LT(View->Container->GetOrigin().Y, 0);
  // The animated scroll to the last item ends at the bottom.
  View->SetItemIndex(49);
  Pump(20, 30);
  EXPECT_NEAR(Bar->Pos, 1.0f, 1e-5);
  // A band dragged to the top edge runs the content back up over time.
  const TPoint Low = Win(View->ClientToAbsolute(2, 290));
  const TPoint Top = Win(View->ClientToAbsolute(200, 2));
  Hover(Low.X, Low.Y);
  Script.Button(true, Low.X, Low.Y);
  Pump(2);
  Drag(Top.X, Top.Y);
  Pump(2, 1);
  const float Start = Bar->Pos;
  Pump(10, 30);
  EXPECT_LT(Bar->Pos, Start);
  Script.Button(false, Top.X, Top.Y);
  Pump(2);
  EXPECT_EQ(View->Action, lvaNone);
  // Newly shown thumbnails are asked for; delivering them draws them.
  Host.Deliver();
  Capture("itemview_scrolled.ppm");
}

TEST_F(ItemViewWindow, SelectionFrameAndShadowPixelsMatchTheirImages) {
  Open(6);
  for (int32_t I = 0; I < 6; ++I) static_cast<TFrameSlideItem*>(View->GetItems(I)->Content)->SetCaption(String());
  Click(0);
  Script.Motion(5, 315, 0);
  Pump(3);
  Capture("itemview_frames.ppm");
  ASSERT_TRUE(View->Focused);
  // The focused, selected cell 0: its frame's border and fill.
  TImage* Frame = nullptr;
  UpdateSelectionImage(Frame, 120, 80, true, true, true, Styles);
  ASSERT_NE(Frame, nullptr);
  const TPoint C0 = Win(View->GetItems(0)->ClientToAbsolute(0, 0));
  Expect(C0.X + 60, C0.Y, OverBackground(Frame, 60, 0), "frame top edge");
  Expect(C0.X, C0.Y + 40, OverBackground(Frame, 0, 40), "frame left edge");
  Expect(C0.X + 3, C0.Y + 40, OverBackground(Frame, 3, 40), "frame fill");
  Frame->Free();
  // The shadow under the picture of the unselected cell 5.
  auto* T = static_cast<TFrameSlideItem*>(View->GetItems(5)->Content);
  ASSERT_NE(T->Shadow.Image, nullptr);
  const TRect R = T->GetFitImageRect();
  const TPoint Pic = Win(T->ClientToAbsolute(R.Left, R.Top));
  const int32_t PW = R.Right - R.Left, PH = R.Bottom - R.Top;
  // Below the picture (inside the cell) and right of it.
  Expect(Pic.X + PW / 2, Pic.Y + PH + 3, OverBackground(T->Shadow.Image, 8 + PW / 2, 8 + PH + 3), "shadow below");
  Expect(Pic.X + PW + 2, Pic.Y + PH / 2, OverBackground(T->Shadow.Image, 8 + PW + 2, 8 + PH / 2), "shadow right");
}

// A long view draws only the cells about the view: scrolled by steps of a
// smooth scroll and by a page, the window shows exactly what it shows when
// every cell is walked (a bare frame among the cells turns the ranges
// off), the selection frames and shadows of cells at the view's edges
// included.
TEST_F(ItemViewWindow, ALongViewShowsWhatAWalkOverEveryCellShows) {
  Open(150);
  for (int32_t I = 0; I < 150; I += 4) View->SetSelected(I, true);
  TFrameScrollBar* Bar = View->VBar;
  ASSERT_NE(Bar, nullptr);
  const auto ScrollTo = [&](float P) {
    Bar->SetParams(P, Bar->PageSize, true);
    Pump(2);
    Host.Deliver();
    Pump(2);
  };
  for (const float P : {0.31f, 0.3125f, 0.7f}) {
    SCOPED_TRACE(P);
    ScrollTo(P);
    int32_t F = 0, L = 0;
    ASSERT_TRUE(View->GetCellsInRect({0, 0, View->Container->Width, View->Container->Height}, F, L));
    Capture("itemview_range.ppm");
    const std::vector<uint32_t> Ranged = Shown;
    TDrawFrame* Bare = View->Container->AddFrame();
    ASSERT_FALSE(View->GetCellsInRect({0, 0, 10, 10}, F, L));
    ScrollTo(0.0f);
    ScrollTo(P);
    Capture("itemview_walk.ppm");
    ASSERT_EQ(Shown.size(), Ranged.size());
    int32_t Differ = 0;
    for (size_t I = 0; I < Shown.size(); ++I) Differ += Shown[I] != Ranged[I];
    EXPECT_EQ(Differ, 0);
    Bare->Free();
  }
}

TEST_F(ItemViewWindow, FiftyPicturesFromTheThumbnailLoaderArriveAndAreDrawnWhileScrolled) {
  TLoaderThumbHost& L = LoaderHost;
  MakeLoaderPictures(L, 50);
  LoaderPool = TRef<TImageTaskPool>::Adopt(AllocImagePool(MakeMethod<&TLoaderThumbHost::Receive>(&L)));
  L.Pool = LoaderPool.Get();
  Open(50, &L);
  ASSERT_FALSE(HasFailure());
  // The shown rows asked for their pictures, which arrive.
  EXPECT_GE(L.Items.size(), 9u);
  ASSERT_TRUE(WaitForVisiblePictures(L)) << L.Received << " arrived, " << L.Items.size() << " still asked for";
  EXPECT_GE(L.Accepted, 9);
  // A cell's picture shows its file's colour, fitted into the image area.
  auto ProbeCell = [&](int32_t I, const std::string& What) {
    auto* T = static_cast<TFrameSlideItem*>(View->GetItems(I)->Content);
    ASSERT_NE(T->Image, nullptr) << What;
    EXPECT_EQ(T->SourceSize, (TSize{160, 120})) << What;
    const TRect R = T->GetFitImageRect();
    const TPoint Pic = Win(T->ClientToAbsolute(R.Left, R.Top));
    Capture("itemview_loader.ppm");
    const uint32_t Want = Rgb(LoaderPictureColor(I));
    Expect(Pic.X + (R.Right - R.Left) / 2, Pic.Y + (R.Bottom - R.Top) / 2, Want, What + " centre");
    Expect(Pic.X + 3, Pic.Y + 3, Want, What + " near the corner");
    const uint32_t Got = Shown[size_t(Pic.Y + 3) * size_t(ShownW) + size_t(Pic.X + 3)];
    EXPECT_NE(Got & 0xFFFFFF, 0x808080u) << What << ": still the grey placeholder";
  };
  ProbeCell(0, "cell 0");
  ProbeCell(5, "cell 5");

  // The wheel scrolls rows in: their pictures are asked for and arrive.
  const TPoint P = CellCenter(4);
  Script.Motion(P.X, P.Y, 0);
  Pump(2);
  for (int K = 0; K < 4; ++K) Script.Wheel(-1, P.X, P.Y);
  Pump(4);
  ASSERT_LT(View->Container->GetOrigin().Y, 0);
  int32_t Lowest = -1;
  for (int32_t I = 0; I < 50; ++I)
    if (static_cast<TFrameSlideItem*>(View->GetItems(I)->Content)->IsDrawing()) Lowest = I;
  ASSERT_GT(Lowest, 11);
  ASSERT_TRUE(WaitForVisiblePictures(L));
  ProbeCell(Lowest, "scrolled-in cell " + std::to_string(Lowest));

  // A click selects a cell with its picture; dragging it past the threshold
  // starts a drag and keeps the selection.
  Click(Lowest);
  EXPECT_TRUE(View->GetSelected(Lowest));
  EXPECT_EQ(View->GetItemIndex(), Lowest);
  const TPoint D = CellCenter(Lowest);
  Script.Button(true, D.X, D.Y);
  Pump(2);
  Drag(D.X + 8, D.Y);
  Pump(2);
  EXPECT_EQ(WindowDragStarts, 1);
  Script.Button(false, D.X + 8, D.Y);
  Pump(2);
  EXPECT_TRUE(View->GetSelected(Lowest));
  ProbeCell(Lowest, "selected cell " + std::to_string(Lowest));

  // The pointer resting on a caption's row: the item asks its caption
  // whether the point hits it, and the view goes on answering.
  auto* Named = static_cast<TFrameSlideItem*>(View->GetItems(Lowest)->Content);
  Named->SetCaption(u"a caption to point at");
  Pump(2);
  const TRect CB = Named->GetCaptionBounds();
  const TPoint CP = Win(Named->ClientToAbsolute((CB.Left + CB.Right) / 2, (CB.Top + CB.Bottom) / 2));
  Hover(CP.X, CP.Y);
  Hover(CP.X + 1, CP.Y);
  EXPECT_EQ(View->Action, lvaNone);
  Click(Lowest - 1);
  EXPECT_EQ(View->GetItemIndex(), Lowest - 1);
}

}  // namespace
