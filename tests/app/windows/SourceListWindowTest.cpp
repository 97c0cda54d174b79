// The converter's source row in a real window on the test display: items
// following the window's file list (reused items keep their thumbnails, a
// file listed twice shows twice), the drop hint, thumbnails from the
// background loader, a reorder dragged with SDL events while the other
// items glide aside on the fake toolkit clock, the context menu's release
// and files dropped from another program.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ItemViewTestKit.h"
#include "StateWait.h"
#include "SDLTestSupport.h"
#include "SolidBmpFile.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "app/windows/FrameFileListView.h"
#include "app/windows/JXListViewHelper.h"
#include "base/StringList.h"
#include "base/Timers.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/lists/FrameDragDropCaret.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/ItemAnimationHelper.h"
#include "toolkit/lists/KivSelection.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/ShadowCache.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/services/DragDropManager.h"
#include "toolkit/thumbnails/ThreadImageLoader.h"

namespace {

using toolkittest::ItemViewFakeNow;
using toolkittest::TItemViewClockScope;

uint32_t SourceRowStillTimers() { return 1000; }
std::atomic<uint32_t> SourceRowThumbNow{1000};

TFColorA SourceRowPixel(TImage* Image, int32_t X, int32_t Y) {
  TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Image->GetOriginalBitmap(), PF_BGRA8, nullptr));
  TFColorA C[1];
  B->GetPixels32(C, 0, X, Y, 1);
  return C[0];
}

struct SourceRowWindow : testing::Test, sdltest::TStyledTestWindow {
  TItemViewClockScope Clock;
  TFrameControl* Panel = nullptr;
  TJXListViewHelper* Helper = nullptr;
  uint32_t WinID = 0;
  sdltest::TSDLEventScript Script;
  TTempFolder Folder;
  std::vector<String> Files;  // the window's file list
  std::vector<int32_t> Drops;
  int Contexts = 0;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
    WarmUpSourceRow();
  }
  // What the row makes for the process's life on first use (the drag
  // manager, the file icons and supported-type lists, caption and
  // thumbnail caches) is made before the first case counts its objects.
  static void WarmUpSourceRow() {
    TTempFolder Tmp;
    ASSERT_TRUE(testfiles::WriteSolidBmpFile(Tmp.SysPath() + "/warm.bmp", 32, 24, 10, 20, 30));
    sdltest::TStyledTestWindow W;
    ASSERT_TRUE(W.OpenStyledWindow());
    auto* P = new toolkittest::TStyledTestRoot(W.Form->Root);
    P->Styles = W.Styles;
    P->SetSize(300, 100);
    auto* H = new TJXListViewHelper(P);
    W.Form->SetBoundsRect(Rect(0, 0, 300, 100));
    W.Form->Show();
    TRef<TStringList> L = MakeRef<TStringList>();
    L->Add(Tmp.Path() + u"/warm.bmp");
    L->Add(Tmp.Path() + u"/warm.mp4");
    H->SetFileList(L.Get());
    // The manager keeps its mouse records from the first drag on.
    TRef<TMouseData> M = MakeRef<TMouseData>();
    StartDragDrop(H->ListView, M.Get(), nullptr, nullptr);
    DragManager()->EndDragDrop(H->ListView, true);
    for (int I = 0; I < 40; ++I) {
      ItemViewFakeNow += 20;
      sdltest::PumpSDL(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    H->DropOutsideFiles(L.Get(), {5, 5});
    TRefObject::Free(H);
    TRefObject::Free(P);
    W.CloseStyledWindow();
    ReleaseShadowCache();
    ReleaseKivSelectionTheme();
  }
  String Pic(const char* Name) { return Folder.Path() + u"/" + UTF8ToWideString(Name); }
  void SetUp() override {
    const struct {
      const char* Name;
      uint8_t R, G, B;
    } Pictures[] = {{"red.bmp", 220, 40, 40}, {"green.bmp", 40, 200, 60}, {"blue.bmp", 40, 70, 220},
                    {"gold.bmp", 230, 190, 40}};
    for (const auto& P : Pictures)
      ASSERT_TRUE(testfiles::WriteSolidBmpFile(Folder.SysPath() + "/" + P.Name, 160, 120, P.R, P.G, P.B));
    THUMBNAILCLOCK.Now = [] { return SourceRowThumbNow.load(); };
    THUMBNAILCLOCK.Sleep = [](uint32_t Ms) { SourceRowThumbNow += Ms; };
    ASSERT_TRUE(OpenStyledWindow());
    auto* Root = new toolkittest::TStyledTestRoot(Form->Root);
    Root->Styles = Styles;
    Panel = Root;
    Panel->SetName(u"ListHost");
    Panel->SetSize(560, 140);
    Helper = new TJXListViewHelper(Panel);
    Helper->OnContext = [this](TFrameFileListView*, TMouseData*) { ++Contexts; };
    Helper->OnGetSelectedFiles = [this](TStringList* L) {
      for (int32_t I = 0; I < Helper->ListView->GetCount(); ++I)
        if (Helper->ListView->GetSelected(I)) L->Add(Files[size_t(I)]);
    };
    // The window's rule: the dragged files leave their places and go in at
    // the index, counted among the files that stay.
    Helper->OnDrop = [this](int32_t Index, TDragDropData*, TMouseData*) {
      Drops.push_back(Index);
      std::vector<String> Moved, Kept;
      for (int32_t I = 0; I < Helper->DragList->GetCount(); ++I) Moved.push_back(Helper->DragList->GetString(I));
      int32_t At = Index;
      for (size_t I = 0; I < Files.size(); ++I) {
        const bool Dragged = Helper->ListView->GetSelected(int32_t(I)) &&
                             std::find(Moved.begin(), Moved.end(), Files[I]) != Moved.end();
        if (Dragged && int32_t(I) < Index) --At;
        if (!Dragged) Kept.push_back(Files[I]);
      }
      Kept.insert(Kept.begin() + std::clamp<int32_t>(At, 0, int32_t(Kept.size())), Moved.begin(), Moved.end());
      SetFiles(Kept);
    };
    Form->SetBoundsRect(Rect(60, 60, 620, 200));
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    WinID = C->View->WindowID();
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), WinID};
    MultiTimerClock = &SourceRowStillTimers;
  }
  void TearDown() override {
    MultiTimerClock = &TimeGetTime;
    TRefObject::Free(Helper);
    TRefObject::Free(Panel);
    THUMBNAILCLOCK = {};
    CloseStyledWindow();
    ReleaseShadowCache();
    ReleaseKivSelectionTheme();
  }
  void SetFiles(const std::vector<String>& L) {
    Files = L;
    TRef<TStringList> S = MakeRef<TStringList>();
    for (const String& F : L) S->Add(F);
    EXPECT_EQ(Helper->SetFileList(S.Get()), int32_t(L.size()));
  }
  // The glides of a change run to their end.
  void Settle() { Run(12, 40); }
  void Run(int Rounds, uint32_t Ms = 20) {
    for (int I = 0; I < Rounds; ++I) {
      ItemViewFakeNow += Ms;
      sdltest::PumpSDL(1);
    }
  }
  TFrameSlideItem* Thumb(int32_t I) {
    TListViewItem* Cell = Helper->ListView->GetItems(I);
    return Cell ? dynamic_cast<TFrameSlideItem*>(Cell->Content) : nullptr;
  }
  testing::AssertionResult WaitForThumbnails() {
    return testwait::WaitFor(
        "every row's thumbnail",
        [&] {
          for (int32_t I = 0; I < Helper->ListView->GetCount(); ++I)
            if (!Thumb(I) || !Thumb(I)->Image) return false;
          return true;
        },
        [&] {
          Run(1, 5);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
  }
  TPoint Win(const TPoint& Abs) {
    const TPoint R = Panel->ClientToAbsolute(0, 0);
    return {Abs.X - R.X, Abs.Y - R.Y};
  }
  TPoint CellCenter(int32_t I) {
    const TRect R = Helper->ListView->GetItemRect(I);
    return Win({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  }
  void Drag(int X, int Y) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = WinID;
    E.motion.x = X;
    E.motion.y = Y;
    E.motion.state = SDL_BUTTON_LMASK;
    SDL_PushEvent(&E);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> R;
    for (const String& P : Helper->GetItemPaths()) R.push_back(WideStringToUTF8(P.substr(P.rfind(u'/') + 1)));
    return R;
  }
};

TEST_F(SourceRowWindow, ItemsFollowTheListAndKeepTheirThumbnails) {
  EXPECT_TRUE(Helper->DropHint->GetVisible());
  EXPECT_EQ(Helper->DropHint->GetText(), u"Add Video File?");  // untranslated
  SetFiles({Pic("red.bmp"), Pic("green.bmp"), Pic("blue.bmp")});
  EXPECT_FALSE(Helper->DropHint->GetVisible());
  ASSERT_EQ(Helper->ListView->GetCount(), 3);
  EXPECT_EQ(Thumb(0)->GetCaption(), u"red.bmp");  // with its extension
  EXPECT_EQ(Thumb(2)->GetCaption(), u"blue.bmp");
  // Items are about 4:3, their height the row's less the icon space.
  const TSize It = Helper->ListView->GetItemSize();
  EXPECT_EQ(It.cy, Helper->ListView->Viewport->Height - CICONSPACE);
  EXPECT_EQ(It.cx, It.cy / 3 * 4);
  ASSERT_TRUE(WaitForThumbnails());
  Settle();
  TImage* Red = Thumb(0)->Image;
  TImage* Blue = Thumb(2)->Image;
  Capture("source-row-three.ppm");

  // Reordered and one removed: the remaining items are the same, with the
  // same pictures; nothing is loaded again.
  SetFiles({Pic("blue.bmp"), Pic("red.bmp")});
  EXPECT_EQ(Names(), (std::vector<std::string>{"blue.bmp", "red.bmp"}));
  EXPECT_EQ(Thumb(0)->Image, Blue);
  EXPECT_EQ(Thumb(1)->Image, Red);
  Run(20);

  // A file listed twice shows twice, each item with the picture.
  SetFiles({Pic("gold.bmp"), Pic("red.bmp"), Pic("gold.bmp")});
  EXPECT_EQ(Thumb(1)->Image, Red);
  ASSERT_TRUE(WaitForThumbnails());
  EXPECT_EQ(Thumb(0)->Image, Thumb(2)->Image);
  EXPECT_NE(Thumb(0)->Image, nullptr);

  SetFiles({});
  EXPECT_EQ(Helper->ListView->GetCount(), 0);
  EXPECT_TRUE(Helper->DropHint->GetVisible());
  Settle();
  Capture("source-row-empty.ppm");
}

TEST_F(SourceRowWindow, ADraggedThumbnailMovesWhileTheOthersGlideAside) {
  SetFiles({Pic("red.bmp"), Pic("green.bmp"), Pic("blue.bmp"), Pic("gold.bmp")});
  ASSERT_TRUE(WaitForThumbnails());
  Settle();
  std::vector<TImage*> Before;
  for (int32_t I = 0; I < 4; ++I) Before.push_back(Thumb(I)->Image);
  const TRect Rest1 = Helper->ListView->GetBaseItemRect(1);
  const TRect Rest2 = Helper->ListView->GetBaseItemRect(2);

  const TPoint P = CellCenter(0);
  Script.Motion(P.X, P.Y, 0);
  Run(3);
  Script.Button(true, P.X, P.Y);
  Run(2);
  // Past the left half of the third item: the insertion index is 2.
  const TPoint To = CellCenter(2);
  const int32_t W = Rest2.Right - Rest2.Left;
  Drag(P.X + 8, P.Y);
  Run(2);
  Drag(To.X - W / 2 + 4, To.Y);
  Run(1, 1);
  EXPECT_TRUE(Helper->DropCaret->GetVisible());
  // One dragged file: its thumbnail alone, at 160/256 opacity.
  TDragDropData* D = DragManager()->Data;
  ASSERT_TRUE(D && D->Preview);
  EXPECT_EQ(D->Preview->Width(), Before[0]->Width());
  EXPECT_EQ(D->Preview->Height(), Before[0]->Height());
  EXPECT_EQ(SourceRowPixel(D->Preview, D->Preview->Width() / 2, D->Preview->Height() / 2).A, (255 * 160) >> 8);
  // Items glide aside, they do not jump: item 1 moves left, item 2 right.
  // The glide starts on the window's next pulse, which runs in real time,
  // so the clock moves on in small steps until item 1 has left its place.
  TListViewItem* Cell1 = Helper->ListView->GetItems(1);
  TListViewItem* Cell2 = Helper->ListView->GetItems(2);
  EXPECT_TRUE(testwait::WaitFor("the gap opening", [&] { return Cell1->GetOrigin().X != Rest1.Left; },
                                [&] { Run(1, 5); }));
  EXPECT_LT(Cell1->GetOrigin().X, Rest1.Left);
  EXPECT_GT(Cell1->GetOrigin().X, Rest1.Left - CBINDDISTANCE);
  Run(10, 40);
  EXPECT_EQ(Cell1->GetOrigin().X, Rest1.Left - CBINDDISTANCE);
  EXPECT_EQ(Cell2->GetOrigin().X, Rest2.Left + CBINDDISTANCE);
  Capture("source-row-dragging.ppm");
  Script.Button(false, To.X - W / 2 + 4, To.Y);
  Run(4);
  ASSERT_EQ(Drops, (std::vector<int32_t>{2}));
  EXPECT_FALSE(Helper->DropCaret->GetVisible());
  EXPECT_EQ(Names(), (std::vector<std::string>{"green.bmp", "red.bmp", "blue.bmp", "gold.bmp"}));
  // The thumbnails went with their files; the others are back at rest.
  EXPECT_EQ(Thumb(0)->Image, Before[1]);
  EXPECT_EQ(Thumb(1)->Image, Before[0]);
  EXPECT_EQ(Thumb(3)->Image, Before[3]);
  Run(20, 40);
  EXPECT_EQ(Helper->ListView->GetItems(3)->GetOrigin().X, Helper->ListView->GetBaseItemRect(3).Left);
  Capture("source-row-dropped.ppm");
}

TEST_F(SourceRowWindow, AMoveOffTheRowLetsTheItemsGlideBackAndARightReleaseAsksForTheMenu) {
  SetFiles({Pic("red.bmp"), Pic("green.bmp"), Pic("blue.bmp")});
  Settle();
  const TRect Rest1 = Helper->ListView->GetBaseItemRect(1);
  const TPoint P = CellCenter(0);
  Script.Motion(P.X, P.Y, 0);
  Run(3);
  Script.Button(true, P.X, P.Y);
  Run(2);
  const TPoint To = CellCenter(2);
  Drag(P.X + 8, P.Y);
  Run(2);
  Drag(To.X, To.Y);
  Run(10, 40);
  TListViewItem* Cell1 = Helper->ListView->GetItems(1);
  EXPECT_EQ(Cell1->GetOrigin().X, Rest1.Left - CBINDDISTANCE);
  // Below the row the items glide back to rest while the drag goes on.
  Drag(To.X, Helper->ListView->Height + 30);
  Run(2);
  EXPECT_NE(Cell1->GetOrigin().X, Rest1.Left);
  Run(10, 40);
  EXPECT_EQ(Cell1->GetOrigin().X, Rest1.Left);
  EXPECT_TRUE(Drops.empty());
  Script.Button(false, To.X, Helper->ListView->Height + 30);
  Run(4);
  EXPECT_FALSE(Helper->DropCaret->GetVisible());
  Settle();

  // Three dragged files: three layers 5 pixels apart, the grabbed one on
  // top; everything is dragged, so nothing glides.
  ASSERT_TRUE(WaitForThumbnails());
  Helper->ListView->SelectAll();
  const TPoint Q = CellCenter(1);
  Script.Motion(Q.X, Q.Y, 0);
  Run(2);
  Script.Button(true, Q.X, Q.Y);
  Run(2);
  Drag(Q.X + 8, Q.Y);
  Run(2);
  TDragDropData* D = DragManager()->Data;
  ASSERT_TRUE(D && D->Preview);
  TImage* Green = Thumb(1)->Image;  // the grabbed one
  EXPECT_EQ(D->Preview->Width(), Green->Width() + 10);
  EXPECT_EQ(D->Preview->Height(), Green->Height() + 10);
  // The first layer is the first dragged file's, the top one the grabbed.
  const TFColorA Corner = SourceRowPixel(D->Preview, 2, 2);
  const TFColorA First = SourceRowPixel(Thumb(0)->Image, 2, 2);
  EXPECT_NEAR(Corner.R, First.R, 2);
  EXPECT_NEAR(Corner.G, First.G, 2);
  EXPECT_EQ(Corner.A, (255 * 160) >> 8);
  const TFColorA Middle = SourceRowPixel(D->Preview, D->Preview->Width() - 4, D->Preview->Height() - 4);
  const TFColorA Grabbed = SourceRowPixel(Green, Green->Width() - 4, Green->Height() - 4);
  EXPECT_NEAR(Middle.R, Grabbed.R, 2);
  EXPECT_NEAR(Middle.G, Grabbed.G, 2);
  EXPECT_NE(First.R, Grabbed.R);
  // The badge in the middle: opaque, in the selection colour at its rim.
  const int32_t CX = D->Preview->Width() / 2, CY = D->Preview->Height() / 2;
  EXPECT_EQ(SourceRowPixel(D->Preview, CX, CY).A, 255);
  int32_t Rim = CX;
  while (Rim > 0 && SourceRowPixel(D->Preview, Rim - 1, CY).A == 255) --Rim;
  const TFColorA RimColor = SourceRowPixel(D->Preview, Rim, CY);
  EXPECT_NEAR(RimColor.R, Styles->SelFone.R, 1);
  EXPECT_NEAR(RimColor.G, Styles->SelFone.G, 1);
  EXPECT_NEAR(RimColor.B, Styles->SelFone.B, 1);
  EXPECT_LT(CX - Rim, D->Preview->Width() / 4);
  Script.Button(false, Q.X + 8, Q.Y);
  Run(4);
  Helper->ListView->DeselectAll();
  Settle();

  SDL_Event R{};
  R.type = SDL_MOUSEBUTTONDOWN;
  R.button.windowID = WinID;
  R.button.button = SDL_BUTTON_RIGHT;
  R.button.state = SDL_PRESSED;
  R.button.clicks = 1;
  R.button.x = Q.X;
  R.button.y = Q.Y;
  SDL_PushEvent(&R);
  R.type = SDL_MOUSEBUTTONUP;
  R.button.state = SDL_RELEASED;
  SDL_PushEvent(&R);
  Run(3);
  EXPECT_EQ(Contexts, 1);
}

TEST_F(SourceRowWindow, OutsideDropsInsertTheSupportedVideosAtTheMouse) {
  SetFiles({Pic("red.bmp"), Pic("green.bmp")});
  Settle();
  TRef<TStringList> Dropped = MakeRef<TStringList>();
  Dropped->Add(Folder.Path() + u"/notes.txt");
  EXPECT_FALSE(Helper->DropOutsideFiles(Dropped.Get(), Helper->ListView->ClientToAbsolute(2, 10)));
  EXPECT_TRUE(Drops.empty());
  Dropped->Add(Folder.Path() + u"/one.mp4");
  Dropped->Add(Folder.Path() + u"/two.mov");
  const TRect R1 = Helper->ListView->GetItemRect(1);
  EXPECT_TRUE(Helper->DropOutsideFiles(Dropped.Get(), {R1.Left + 3, (R1.Top + R1.Bottom) / 2}));
  ASSERT_EQ(Drops, (std::vector<int32_t>{1}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"red.bmp", "one.mp4", "two.mov", "green.bmp"}));
}

}  // namespace
