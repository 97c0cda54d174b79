// The file list in a real window: a folder shown as a table, driven by SDL
// events through the platform's pump (a click makes a row current, the wheel
// scrolls by rows, dragging a header divider resizes the name column), the
// icon of a row against the icon image composed over the list's background
// on the CPU (+-1/255), and a thumbnail cell's picture against the loaded
// preview's own pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "FileBrowserWindowKit.h"
#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "SolidBmpFile.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/FrameHeader.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/SpecialFolderManager.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

using toolkittest::TStyledTestRoot;

uint32_t FileListWindowOver(const TFColorA& Bg, const TFColorA& Fg) {
  auto Mix = [&](uint8_t B, uint8_t F) { return uint32_t((F * Fg.A + B * (255 - Fg.A) + 127) / 255); };
  return 0xFF000000u | Mix(Bg.R, Fg.R) << 16 | Mix(Bg.G, Fg.G) << 8 | Mix(Bg.B, Fg.B);
}

class TFileListWindowSpy : public TEventHandler {
public:
  int Changes = 0;
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override { Changes += EventID == CTRL_EVENT_CHANGE; }
};

struct FileListWindow : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TFrameFileListHelper_* List = nullptr;
  sdltest::TSDLEventScript Script;
  TTempFolder Tmp;
  browsertest::TBrowserIconsScope Icons;
  TRef<TFileListWindowSpy> Spy = MakeRef<TFileListWindowSpy>();

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
    // The GPU drawer's pictures of the header and the row icons live as long
    // as their process-wide sources: one table is shown before tests count.
    FileListWindow Warm;
    Warm.SetUp();
    if (Warm.List) Warm.ShowTable();
    Warm.TearDown();
  }
  void TestBody() override {}
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    Icons.Install();
    std::filesystem::create_directories(Tmp.SysPath() + "/Folder");
    for (int I = 1; I <= 30; ++I) std::ofstream(Tmp.SysPath() + "/f" + std::to_string(I) + ".txt") << "x";
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    List = AllocFrameFileList(RootCtl->AddFrame(), u"files");
    List->SetBoundsRect({10, 10, 390, 290});
    List->GetEvents()->Add(CTRL_EVENT_CHANGE, Spy.Get());
    Form->SetBoundsRect(Rect(60, 60, 460, 360));
    RootCtl->SetSize(400, 300);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    if (Form) Form->OnKeyboard = {};
    if (List) List->GetEvents()->RemoveAll(Spy.Get());
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    Icons.Release();
    TRefObject::Free(App);
  }
  template <class F>
  testing::AssertionResult PumpUntil(F&& Done) {
    return browsertest::PumpUntil(std::forward<F>(Done));
  }
  TFrameFileListItem* Row(int32_t I) { return dynamic_cast<TFrameFileListItem*>(List->GetItems(I)->Control); }
  // Shows the scratch folder as a table and waits for the icons of the rows
  // in view.
  void ShowTable() {
    List->SetViewType(flTable);
    List->SetFolder(Tmp.Path());
    EXPECT_TRUE(PumpUntil([&] { return Spy->Changes > 0 && List->GetCount() == 32; }));
    EXPECT_TRUE(PumpUntil([&] { return List->GetCount() > 3 && Row(3)->Icon && Row(1)->Icon; }));
    sdltest::PumpSDL(5);
  }
  // A point of a control in window coordinates.
  TPoint At(TFrameControl* Ctl, int32_t DX, int32_t DY) { return browsertest::WindowPoint(RootCtl, Ctl, DX, DY); }
  TFrameImage* IconControl(TFrameFileListItem* R) {
    for (int32_t I = 0; R->NameLabel && I < R->NameLabel->Children.Count(); ++I)
      if (auto* Img = dynamic_cast<TFrameImage*>(R->NameLabel->Children.GetControl(I))) return Img;
    return nullptr;
  }
};

TEST_F(FileListWindow, RowsShowTheirIconsOverTheListBackground) {
  ShowTable();
  ASSERT_FALSE(HasFailure());
  Capture("file_list_table.ppm");
  // Row 3 (f2.txt, after "..", Folder and f1.txt) is neither current nor checked.
  TFrameFileListItem* R = Row(3);
  ASSERT_EQ(R->Data->Name, u"f2.txt");
  TFrameImage* Img = IconControl(R);
  ASSERT_NE(Img, nullptr);
  TRef<TImage> Fresh = TRef<TImage>::Adopt(GetIconByIconID(R->Data->IconID, true, CFileRowIconSize, CFileRowIconSize));
  ASSERT_TRUE(Fresh);
  EXPECT_EQ(Fresh->Width(), R->Icon->Width());
  TRef<TBitmap> Pixels = TRef<TBitmap>::Adopt(ConvertBitmap(Fresh->GetOriginalBitmap(), PF_BGRA8, nullptr));
  ASSERT_TRUE(Pixels);
  const TFColorA Bg = FColorToFColorA(Styles->TxtFone.Color(), 255);
  int Probed = 0;
  for (int32_t Y = 0; Y < Fresh->Height(); Y += 2)
    for (int32_t X = 0; X < Fresh->Width(); X += 2) {
      TFColorA P;
      Pixels->GetPixels32({&P, 1}, 0, X, Y, 1);
      // Opaque and clear pixels: edge pixels blend premultiplied on the GPU.
      if (P.A != 255 && P.A != 0) continue;
      const TPoint W = At(Img, X, Y);
      Expect(W.X, W.Y, FileListWindowOver(Bg, P), "icon pixel " + std::to_string(X) + "," + std::to_string(Y));
      Probed += P.A == 255;
    }
  EXPECT_GT(Probed, 4);
  // The row's left margin shows the background.
  const TPoint Blank = At(R, 1, R->Height / 2);
  Expect(Blank.X, Blank.Y, FileListWindowOver(Bg, Bg), "row start");
}

TEST_F(FileListWindow, ClicksWheelAndHeaderDragsWorkThroughTheWindow) {
  ShowTable();
  ASSERT_FALSE(HasFailure());
  // A click on a row's name makes it current.
  TFrameFileListItem* R = Row(4);
  const TPoint P = At(R, 30, R->Height / 2);
  Script.Click(P.X, P.Y);
  ASSERT_TRUE(PumpUntil([&] { return List->GetItemIndex() == 4; }));
  EXPECT_EQ(List->GetActiveItem()->Name, u"f3.txt");

  // The wheel scrolls by rows (the list is taller than its view).
  const int32_t Line = List->ListBox->VParams.SmallChange;
  ASSERT_GT(Line, 0);
  const int32_t Top = List->ListBox->ContentPanel->GetOrigin().Y;
  Script.Motion(P.X, P.Y, 0);
  Script.Wheel(-2, P.X, P.Y);
  ASSERT_TRUE(PumpUntil([&] { return List->ListBox->ContentPanel->GetOrigin().Y != Top; }));
  EXPECT_EQ(List->ListBox->ContentPanel->GetOrigin().Y, Top - 2 * Line);

  // Dragging the first divider of the header narrows the name column; the
  // rows follow.
  TFrameHeader* H = List->Header;
  const int32_t W0 = H->GetWidth(0);
  const TPoint D = At(H, W0 - 1, H->Height / 2);
  Script.Motion(D.X, D.Y, 0);
  sdltest::PumpSDL(2);
  // Press and moves in one pass: the form's watch of the real pointer
  // (never pressed here) would end the press between passes.
  Script.Button(true, D.X, D.Y);
  for (int I = 1; I <= 4; ++I) Script.HeldMotion(D.X - 10 * I, D.Y);
  sdltest::PumpSDL(3);
  Script.Button(false, D.X - 40, D.Y);
  ASSERT_TRUE(PumpUntil([&] { return List->GetColWidths(0) == W0 - 40; }))
      << H->GetWidth(0) << " " << List->GetColWidths(0) << " at " << D.X << "," << D.Y << " W0 " << W0;
  EXPECT_EQ(Row(4)->SizeLabel->GetOrigin().X, W0 - 40);
  Capture("file_list_resized.ppm");
}

TEST_F(FileListWindow, AThumbnailCellShowsItsPictureAsLoaded) {
  const std::string Pics = Tmp.SysPath() + "/Folder";
  ASSERT_TRUE(testfiles::WriteSolidBmpFile(Pics + "/pic.bmp", 96, 64, 200, 60, 30));
  List->SetViewType(flThumb);
  List->SetFolder(UTF8ToWideString(Pics));
  ASSERT_TRUE(PumpUntil([&] { return List->GetCount() == 2; }));  // "..", pic.bmp
  ASSERT_NE(List->ListView, nullptr);
  auto* Cell = dynamic_cast<TFrameSlideItem*>(List->ListView->SlideAt(1));
  ASSERT_NE(Cell, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Cell->Image && Cell->IsImageReady(); }));
  List->ListView->DeselectAll();
  sdltest::PumpSDL(5);
  Capture("file_list_thumbnail.ppm");
  TRef<TBitmap> Pixels = TRef<TBitmap>::Adopt(ConvertBitmap(Cell->Image->GetOriginalBitmap(), PF_BGRA8, nullptr));
  ASSERT_TRUE(Pixels);
  const TRect Fit = Cell->GetFitImageRect();
  ASSERT_EQ(Fit.Right - Fit.Left, Cell->Image->Width());
  ASSERT_EQ(Fit.Bottom - Fit.Top, Cell->Image->Height());
  const TFColorA Bg = FColorToFColorA(Styles->TxtFone.Color(), 255);
  int Probed = 0;
  // Inside the picture (its outermost ring blends with the surroundings).
  for (int32_t Y = 2; Y < Cell->Image->Height() - 2; Y += 5)
    for (int32_t X = 2; X < Cell->Image->Width() - 2; X += 5) {
      TFColorA P;
      Pixels->GetPixels32({&P, 1}, 0, X, Y, 1);
      const TPoint W = At(Cell, Fit.Left + X, Fit.Top + Y);
      Expect(W.X, W.Y, FileListWindowOver(Bg, P), "thumbnail pixel " + std::to_string(X) + "," + std::to_string(Y));
      ++Probed;
    }
  EXPECT_GT(Probed, 20);
  // The picture is the loaded file's: its colour, not a placeholder.
  TFColorA Mid;
  Pixels->GetPixels32({&Mid, 1}, 0, Cell->Image->Width() / 2, Cell->Image->Height() / 2, 1);
  EXPECT_NEAR(Mid.R, 200, 1);
  EXPECT_NEAR(Mid.G, 60, 1);
  EXPECT_NEAR(Mid.B, 30, 1);
}

TEST_F(FileListWindow, AListMadeSwitchedAndFreedDuringEventPassesGoesCleanly) {
  // Frees inside an event pass are deferred to its end.
  Form->EventEnter(1);
  TFrameFileListHelper_* Other = AllocFrameFileList(RootCtl->AddFrame(), u"other");
  Other->SetBoundsRect({0, 0, 200, 200});
  Other->SetViewType(flList);
  Other->SetFolder(Tmp.Path());
  Form->EventLeave();
  sdltest::PumpSDL(3);
  Form->EventEnter(1);
  Other->Free();
  Form->EventLeave();
  ShowTable();
  ASSERT_FALSE(HasFailure());
  Form->EventEnter(1);
  List->GetEvents()->RemoveAll(Spy.Get());
  List->Free();
  List = nullptr;
  Form->EventLeave();
  sdltest::PumpSDL(3);
}

}  // namespace
