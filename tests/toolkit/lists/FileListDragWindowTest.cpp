// Dragging files out of the file list in a real window, driven by SDL
// events through the platform's pump: a drag from a thumbnail or a row
// carries the selected files' paths (folders left out) to a drop target of
// the program's drag manager; a selection of folders alone does not drag
// from the thumbnails. The drag picture of the thumbnails: a stack of up to
// five of the selected files' pictures. The thumbnail cell sizes by scale
// and caption.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "FileBrowserWindowKit.h"
#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "VirtualListViewTestKit.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/Stream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/SlideTheme.h"
#include "toolkit/lists/SpecialFolderManager.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/services/DragDropManager.h"

namespace {

using toolkittest::TStyledTestRoot;

// A drop target that accepts everything and keeps the file names of what
// was dropped on it.
class TFileDropTarget : public TDragDropHelper {
public:
  using TDragDropHelper::TDragDropHelper;
  int Drops = 0;
  bool HadPreview = false;
  std::vector<String> Names;
  bool AcceptDragDrop(TDragDropData*, TMouseData*) override { return true; }
  int32_t DragDropMove(TDragDropData* D, TMouseData*, TDragDropMoveAction) override {
    HadPreview = HadPreview || D->Preview;
    return 1;
  }
  void DragDropEnd(TDragDropData* D, TMouseData*, bool Cancel) override {
    if (Cancel) return;
    ++Drops;
    const int32_t I = D->IndexOf(Data2ByteString(CDRAGPREFIX_FILELIST), dt_Files);
    if (I < 0) return;
    TStream* S = D->GetStream(I);
    S->SetPosition(0);
    TRef<TStringList> L = MakeRef<TStringList>();
    ReadFileNames(S, L.Get());
    for (int32_t K = 0; K < L->GetCount(); ++K) Names.push_back(L->GetString(K));
  }
};

class TFileDragEnds : public TRefObject {
public:
  std::vector<bool> Ends;
  void End(TRefObject*, bool Flag) { Ends.push_back(Flag); }
};

struct FileListDragWindow : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TFrameFileListHelper_* List = nullptr;
  TFrameControl* Target = nullptr;
  TFileDropTarget* Drop = nullptr;  // a tag of Target
  sdltest::TSDLEventScript Script;
  TTempFolder Tmp;
  browsertest::TBrowserIconsScope Icons;
  TRef<TFileDragEnds> Ends = MakeRef<TFileDragEnds>();

  static void SetUpTestSuite() {
    toolkittest::MakeDragManagerForProcess();
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
  }
  void TestBody() override {}
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    Icons.Install();
    std::filesystem::create_directories(Tmp.SysPath() + "/Folder");
    for (const char* N : {"a.txt", "b.txt", "c.txt"}) std::ofstream(Tmp.SysPath() + "/" + N) << "x";
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    List = AllocFrameFileList(RootCtl->AddFrame(), u"files");
    List->SetBoundsRect({10, 10, 390, 290});
    List->OnDragEnd = MakeMethod<&TFileDragEnds::End>(Ends.Get());
    Target = new TFrameControl(RootCtl->AddFrame());
    Target->SetBoundsRect({420, 10, 520, 290});
    Drop = new TFileDropTarget(DragManager(), Target);
    Form->SetBoundsRect(Rect(60, 60, 600, 360));
    RootCtl->SetSize(540, 300);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    DragManager()->EndDragDrop(nullptr, true);
    if (Form) Form->OnKeyboard = {};
    if (List) List->OnDragEnd = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    Icons.Release();
    TRefObject::Free(App);
  }
  template <class F>
  testing::AssertionResult PumpUntil(F&& Done) {
    return browsertest::PumpUntil(std::forward<F>(Done));
  }
  void Show(TFileListType Type) {
    List->SetViewType(Type);
    List->SetFolder(Tmp.Path());
    ASSERT_TRUE(PumpUntil([&] { return List->GetCount() == 5; }));  // "..", Folder, a, b, c
    sdltest::PumpSDL(5);
  }
  // A point of a control in window coordinates.
  TPoint At(TFrameControl* Ctl, int32_t DX, int32_t DY) { return browsertest::WindowPoint(RootCtl, Ctl, DX, DY); }
  TFrameControl* Cell(int32_t I) { return List->ListView->SlideAt(I); }
  TFrameControl* Row(int32_t I) { return dynamic_cast<TFrameFileListItem*>(List->GetItems(I)->Control); }
  // Press at P, move in steps onto the target and release there.
  void DragToTarget(const TPoint& P) {
    Script.Motion(P.X, P.Y, 0);
    sdltest::PumpSDL(2);
    const TPoint T = At(Target, 50, 100);
    // Press and moves in one pass: the form's watch of the real pointer
    // (never pressed here) would end the press between passes.
    Script.Button(true, P.X, P.Y);
    for (int I = 1; I <= 8; ++I) Script.HeldMotion(P.X + (T.X - P.X) * I / 8, P.Y + (T.Y - P.Y) * I / 8);
    sdltest::PumpSDL(3);
    Script.HeldMotion(T.X, T.Y + 1);
    sdltest::PumpSDL(2);
    Script.Button(false, T.X, T.Y + 1);
    sdltest::PumpSDL(3);
  }
  String Path(const char* Name) { return Tmp.Path() + u"/" + UTF8ToWideString(Name); }
};

TEST_F(FileListDragWindow, ThumbnailDragCarriesTheSelectedFilesButNoFolder) {
  Show(flThumb);
  ASSERT_NE(List->ListView, nullptr);
  List->SetItemScale(50);  // every cell in view
  sdltest::PumpSDL(3);
  // Folder, a and b selected; the press on b drags them.
  List->ListView->SetSelected(1, true);
  List->ListView->SetSelected(2, true);
  List->ListView->SetSelected(3, true);
  const TPoint P = At(Cell(3), Cell(3)->Width / 2, Cell(3)->Height / 3);
  DragToTarget(P);
  ASSERT_EQ(Drop->Drops, 1);
  EXPECT_EQ(Drop->Names, (std::vector<String>{Path("a.txt"), Path("b.txt")}));
  EXPECT_FALSE(DragManager()->Dragging());
  EXPECT_EQ(Ends->Ends, std::vector<bool>{true});  // not cancelled
}

TEST_F(FileListDragWindow, AThumbnailSelectionOfFoldersAloneDoesNotDrag) {
  Show(flThumb);
  List->SetItemScale(50);
  sdltest::PumpSDL(3);
  List->ListView->DeselectAll();
  List->ListView->SetSelected(1, true);
  const TPoint P = At(Cell(1), Cell(1)->Width / 2, Cell(1)->Height / 3);
  DragToTarget(P);
  EXPECT_EQ(Drop->Drops, 0);
  EXPECT_TRUE(Ends->Ends.empty());
}

TEST_F(FileListDragWindow, RowDragCarriesTheCheckedFilesWithTheIconAsPicture) {
  Show(flList);
  ASSERT_NE(List->ListBox, nullptr);
  // One row: the pressed file alone.
  const TPoint B = At(Row(3), 30, Row(3)->Height / 2);
  Script.Click(B.X, B.Y);
  ASSERT_TRUE(PumpUntil([&] { return List->GetItemIndex() == 3; }));
  DragToTarget(B);
  ASSERT_EQ(Drop->Drops, 1);
  EXPECT_EQ(Drop->Names, std::vector<String>{Path("b.txt")});
  EXPECT_TRUE(Drop->HadPreview);
  // Everything checked: the files in list order, the folders left out.
  Drop->Names.clear();
  List->SelectAll();
  sdltest::PumpSDL(2);
  DragToTarget(At(Row(4), 30, Row(4)->Height / 2));
  ASSERT_EQ(Drop->Drops, 2);
  EXPECT_EQ(Drop->Names, (std::vector<String>{Path("a.txt"), Path("b.txt"), Path("c.txt")}));
  ASSERT_EQ(Ends->Ends.size(), 2u);
  EXPECT_FALSE(Ends->Ends[1]);  // list modes report "cancelled"
}

TEST_F(FileListDragWindow, ThumbnailCellsSizeByScaleAndCaption) {
  Show(flThumb);
  TSlideTheme* Probe = DEFALLOCSLIDETHEME(List->GetControlStyles(), List->ListView->AddFrame());
  const double S = Probe->StyleScale();
  const int32_t Caption = int32_t(8 * S) + Probe->LineHeight();
  Probe->Free();
  const int32_t BX = int32_t(6 * S) * 2, BY = int32_t(8 * S) * 2;
  struct Case {
    double Scale;
    TSize Base;
  };
  for (const Case& K : {Case{1.0, {168, 112}}, Case{0.5, {168, 112}}, Case{0.333, {168, 112}}, Case{2.25, {100, 50}}}) {
    const TSize Pic{int32_t(K.Base.cx * S * K.Scale), int32_t(K.Base.cy * S * K.Scale)};
    TSize R;
    List->GetScaledItemSize(K.Scale, K.Base, R);
    EXPECT_EQ(R.cx, Pic.cx + BX) << K.Scale;
    EXPECT_EQ(R.cy, Pic.cy + BY + Caption) << K.Scale;
    List->SetShowCaption(false);
    List->GetScaledItemSize(K.Scale, K.Base, R);
    EXPECT_EQ(R.cy, Pic.cy + BY) << K.Scale;
    List->SetShowCaption(true);
  }
  if (S == 1.0) {
    TSize R;
    List->GetScaledItemSize(0.333, {168, 112}, R);
    EXPECT_EQ(R.cx, 55 + 12);
  }
  // Hiding the captions shrinks every cell at once.
  const int32_t H = Cell(2)->Height;
  List->SetShowCaption(false);
  EXPECT_EQ(Cell(2)->Height, H - Caption);
  EXPECT_EQ(List->ListView->GetItemSize().cy, H - Caption);
}

// A solid W x H picture of colour C.
TImage* FileDragPicture(int32_t W, int32_t H, const TFColorA& C) {
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  B->FillRect({0, 0, W, H}, C);
  return ALLOCIMAGEFROMBITMAP(B, true, u"pic");
}

TFColorA FileDragColor(int32_t I) { return {uint8_t(20 * I), uint8_t(200 - 20 * I), uint8_t(40 + 10 * I), 255}; }

TEST_F(FileListDragWindow, TheThumbnailDragPictureStacksUpToFiveSelectedPictures) {
  const std::string Sub = Tmp.SysPath() + "/Folder";
  for (int I = 1; I <= 8; ++I) std::ofstream(Sub + "/p" + std::to_string(I) + ".txt") << "x";
  List->SetViewType(flThumb);
  List->SetItemScale(50);
  List->SetFolder(UTF8ToWideString(Sub));
  ASSERT_TRUE(PumpUntil([&] { return List->GetCount() == 9; }));  // "..", p1 .. p8
  sdltest::PumpSDL(10);
  constexpr int32_t W = 40, H = 30;
  for (int32_t I = 1; I <= 8; ++I) {
    auto* Slide = List->ListView->SlideAt(I);
    ASSERT_NE(Slide, nullptr);
    Slide->OnAddTask = {};
    Slide->OnDelTask = {};
    ASSERT_TRUE(Slide->ReceiveImage(FileDragPicture(W, H, FileDragColor(I)), {W, H}, {W, H}, true));
  }
  const TFColorA Clear = Transparent(CLA_WHITE);
  auto Pixel = [](TImage* Img, int32_t X, int32_t Y) {
    TFColorA C;
    Img->GetOriginalBitmap()->GetPixels32({&C, 1}, 0, X, Y, 1);
    return C;
  };
  auto Faded = [](TFColorA C) {
    C.A = uint8_t(C.A * 160 / 256);
    return C;
  };
  struct Case {
    std::vector<int32_t> Selected;  // entries; the last one is pressed
    // Layers from the bottom: the entry shown at (5j, 5j).
    std::vector<int32_t> Layers;
  };
  // Three files: three layers; eight: five, picked evenly among the others.
  for (const Case& K : {Case{{1, 2, 3}, {1, 2, 3}}, Case{{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 4, 6, 8}}}) {
    SCOPED_TRACE(K.Selected.size());
    List->ListView->DeselectAll();
    for (int32_t I : K.Selected) List->ListView->SetSelected(I, true);
    auto* Top = List->ListView->SlideAt(K.Selected.back());
    const TRect Fit = Top->GetFitImageRect();
    TRef<TMouseData> Press = MakeRef<TMouseData>();
    Press->Pos = Top->ClientToAbsolute(Fit.Left + 3, Fit.Top + 4);
    Press->AbsPos = {Press->Pos.X + 1000, Press->Pos.Y + 500};
    TRef<TDragDropDataEx> Data = MakeRef<TDragDropDataEx>();
    List->ListView->WriteDragDropPreview(Data.Get(), Press.Get());
    ASSERT_NE(Data->Preview, nullptr);
    const int32_t Extra = 5 * (int32_t(K.Layers.size()) - 1);
    EXPECT_EQ(Data->Preview->Width(), W + Extra);
    EXPECT_EQ(Data->Preview->Height(), H + Extra);
    for (size_t J = 0; J < K.Layers.size(); ++J) {
      const int32_t At = 5 * int32_t(J) + 2;
      EXPECT_TRUE(Pixel(Data->Preview, At, At).IsEqual(Faded(FileDragColor(K.Layers[J])), false)) << "layer " << J;
    }
    // Outside every layer: clear.
    EXPECT_TRUE(Pixel(Data->Preview, W + Extra - 1, 0).IsEqual(Clear, true));
    // The top layer lies over the pressed picture: the press's screen
    // point less its offset inside the picture, less the stack's offset.
    EXPECT_EQ(Data->HotSpot.X, Press->AbsPos.X - 3 - Extra);
    EXPECT_EQ(Data->HotSpot.Y, Press->AbsPos.Y - 4 - Extra);
  }
}

TEST_F(FileListDragWindow, DrawBmpOnBmpCopiesIntoTheRectangleCutAtTheTargetsRightEdge) {
  TRef<TDirectBitmap> Target = TRef<TDirectBitmap>::Adopt(new TDirectBitmap(8, 4, PF_BGRA8));
  Target->FillRect({0, 0, 8, 4}, CLA_WHITE);
  TRef<TDirectBitmap> Text = TRef<TDirectBitmap>::Adopt(new TDirectBitmap(6, 2, PF_BGRA8));
  Text->FillRect({0, 0, 6, 2}, {10, 20, 30, 255});
  DrawBmpOnBmp(Text.Get(), Target.Get(), {5, 1, 11, 3});
  auto At = [&](int32_t X, int32_t Y) { return Target->Row32(Y)[X]; };
  EXPECT_TRUE(At(5, 1).IsEqual({10, 20, 30, 255}, false));
  EXPECT_TRUE(At(7, 2).IsEqual({10, 20, 30, 255}, false));
  EXPECT_TRUE(At(4, 1).IsEqual(CLA_WHITE, false));
  EXPECT_TRUE(At(5, 0).IsEqual(CLA_WHITE, false));
  EXPECT_TRUE(At(5, 3).IsEqual(CLA_WHITE, false));
}

}  // namespace
