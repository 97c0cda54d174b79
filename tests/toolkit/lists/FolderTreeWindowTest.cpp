// The folder tree in a real window: a root opened by a click on its arrow
// and a folder by keys, through SDL events and the platform's pump; the
// folder icon of a row against the icon image composed over the view's
// background on the CPU (+-1/255).
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "FileBrowserWindowKit.h"
#include "SDLTestSupport.h"
#include "StyledTestControls.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FolderTreeItem.h"
#include "toolkit/lists/FrameFolderItem.h"
#include "toolkit/lists/FrameFolderTree.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/SpecialFolderManager.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

using toolkittest::TStyledTestRoot;

// The image's pixels as straight BGRA.
TRef<TBitmap> FolderWindowPixels(TImage* I) {
  return TRef<TBitmap>::Adopt(ConvertBitmap(I->GetOriginalBitmap(), PF_BGRA8, nullptr));
}

uint32_t FolderWindowOver(const TFColorA& Bg, const TFColorA& Fg) {
  auto Mix = [&](uint8_t B, uint8_t F) { return uint32_t((F * Fg.A + B * (255 - Fg.A) + 127) / 255); };
  return 0xFF000000u | Mix(Bg.R, Fg.R) << 16 | Mix(Bg.G, Fg.G) << 8 | Mix(Bg.B, Fg.B);
}

struct FolderTreeWindow : testing::Test, sdltest::TStyledTestWindow {
  TStyledTestRoot* RootCtl = nullptr;
  TFrameFolderTree* Tree = nullptr;
  sdltest::TSDLEventScript Script;
  TTempFolder Tmp;
  browsertest::TBrowserIconsScope Icons;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareStyledWindowSuite();
    // The GPU drawer's pictures of the cached tree arrows (texture stores in
    // the arrows' store tags) live as long as the arrows, for the process:
    // one tree is opened by the mouse and keys now, before tests count.
    FolderTreeWindow Warm;
    Warm.SetUp();
    if (Warm.Tree) Warm.OpenByClicksAndKeys();  // without a display the tests fail on their own
    Warm.TearDown();
  }
  void TestBody() override {}
  void SetUp() override {
    ASSERT_TRUE(OpenStyledWindow());
    Icons.Install();
    for (const char* D : {"Alpha/Inner/Deep", "Bravo", "Charlie/x"})
      std::filesystem::create_directories(Tmp.SysPath() + "/" + D);
    RootCtl = new TStyledTestRoot(Form->Root);
    RootCtl->Styles = Styles;
    Form->OnKeyboard = MakeMethod<&TStyledTestRoot::HandleKey>(RootCtl);
    Tree = AllocFrameFolderTree(RootCtl->AddFrame(), u"tree");
    Tree->SetBoundsRect({10, 10, 270, 270});
    Form->SetBoundsRect(Rect(60, 60, 460, 360));
    RootCtl->SetSize(400, 300);
    Form->Show();
    sdltest::PumpSDL(10);
    ASSERT_NE(C->View->NativeWindow(), nullptr);
    Script = {static_cast<SDL_Window*>(C->View->NativeWindow()), C->View->WindowID()};
  }
  void TearDown() override {
    if (Form) Form->OnKeyboard = {};
    TRefObject::Free(RootCtl);
    CloseStyledWindow();
    Icons.Release();
    TRefObject::Free(App);
  }
  // Opens the scratch root by a click on its arrow, then Alpha and Inner by
  // keys; the root node.
  TFolderTreeItem* OpenByClicksAndKeys() {
    TFolderTreeItem* Root = Tree->AddRootItem(nullptr, Tmp.Path(), u"Scratch", u"drives");
    EXPECT_TRUE(PumpUntil([&] { return Root->GetCount() == 3; }));
    auto* RootRow = Root->Row();
    EXPECT_NE(RootRow, nullptr);
    if (!RootRow) return Root;
    EXPECT_EQ(RootRow->Caption, u"Scratch");

    // A click on the arrow opens the root.
    const TRect A = RootRow->GetArrowRect();
    const TPoint AP = RowPoint(Root, (A.Left + A.Right) / 2, RootRow->Height / 2);
    Script.Click(AP.X, AP.Y);
    EXPECT_TRUE(PumpUntil([&] { return Root->State == tisExpanded; }));
    TFolderTreeItem* Alpha = Root->FindChild(u"Alpha");
    EXPECT_NE(Alpha, nullptr);
    if (!Alpha) return Root;
    EXPECT_TRUE(PumpUntil([&] { return Alpha->ListItem->GetVisible(); }));

    // Down to Alpha, Right opens it, Right again goes to Inner, Right opens Inner.
    Script.Key(SDL_SCANCODE_DOWN, 0);
    sdltest::PumpSDL(3);
    EXPECT_EQ(Tree->GetActiveItem(), Alpha);
    Script.Key(SDL_SCANCODE_RIGHT, 0);
    EXPECT_TRUE(PumpUntil([&] { return Alpha->FindChild(u"Inner") != nullptr; }));
    EXPECT_EQ(Alpha->State, tisExpanded);
    Script.Key(SDL_SCANCODE_RIGHT, 0);
    sdltest::PumpSDL(3);
    TFolderTreeItem* Inner = Alpha->FindChild(u"Inner");
    EXPECT_EQ(Tree->GetActiveItem(), Inner);
    EXPECT_EQ(Tree->GetActiveFolder(), Tmp.Path() + u"/Alpha/Inner/");
    if (!Inner) return Root;
    Script.Key(SDL_SCANCODE_RIGHT, 0);
    EXPECT_TRUE(PumpUntil([&] { return Inner->FindChild(u"Deep") != nullptr; }));
    EXPECT_EQ(Inner->State, tisExpanded);
    // The mouse over the arrow and away again (the hot arrow).
    Script.Motion(AP.X, AP.Y, 0);
    sdltest::PumpSDL(3);
    Script.Motion(AP.X + 150, AP.Y, 0);
    sdltest::PumpSDL(3);
    return Root;
  }
  template <class F>
  testing::AssertionResult PumpUntil(F&& Done) {
    return browsertest::PumpUntil(std::forward<F>(Done));
  }
  // A point of Node's row in window coordinates.
  TPoint RowPoint(TFolderTreeItem* Node, int32_t DX, int32_t DY) {
    const TPoint P = Node->ListItem->ClientToAbsolute(DX, DY);
    const TPoint R = RootCtl->ClientToAbsolute(0, 0);
    return {P.X - R.X, P.Y - R.Y};
  }
};

TEST_F(FolderTreeWindow, ClicksAndKeysOpenFoldersAndRowsShowTheirIcons) {
  TFolderTreeItem* Root = OpenByClicksAndKeys();
  ASSERT_FALSE(HasFailure());
  sdltest::PumpSDL(5);
  Capture("folder_tree.ppm");

  // Bravo's row: not selected, so its icon lies on the view's background.
  TFolderTreeItem* Bravo = Root->FindChild(u"Bravo");
  ASSERT_NE(Bravo, nullptr);
  ASSERT_NE(Bravo->Icon, nullptr);
  TFrameFolderItem* Row = Bravo->Row();
  const TRect BA = Row->GetArrowRect();
  // The expected picture: the same icon made afresh (reading the shown
  // image's pixels would add bitmaps to the shared one's store).
  TRef<TImage> Fresh = TRef<TImage>::Adopt(GetIconByIconID(Bravo->IconID, true, CFolderIconSize.cx, CFolderIconSize.cy));
  ASSERT_TRUE(Fresh);
  TImage* Icon = Fresh.Get();
  EXPECT_EQ(Icon->Width(), Bravo->Icon->Width());
  const int32_t IX = BA.Right + CFolderSpace + (CFolderIconSize.cx - Icon->Width()) / 2;
  const int32_t IY = (Row->Height - Icon->Height()) / 2;
  const TFColorA Bg = FColorToFColorA(Styles->TxtFone.Color(), 255);
  TRef<TBitmap> Pixels = FolderWindowPixels(Icon);
  ASSERT_TRUE(Pixels);
  int Probed = 0;
  for (int32_t Y = 0; Y < Icon->Height(); Y += 3)
    for (int32_t X = 0; X < Icon->Width(); X += 3) {
      TFColorA P;
      Pixels->GetPixels32({&P, 1}, 0, X, Y, 1);
      // Opaque and clear pixels: edge pixels blend premultiplied on the GPU.
      if (P.A != 255 && P.A != 0) continue;
      const TPoint W = RowPoint(Bravo, IX + X, IY + Y);
      Expect(W.X, W.Y, FolderWindowOver(Bg, P), "icon pixel " + std::to_string(X) + "," + std::to_string(Y));
      Probed += P.A == 255;
    }
  EXPECT_GT(Probed, 4);  // the icon is drawn, not only its transparent margin
  // Left of the arrow cell the row shows the background.
  const TPoint Blank = RowPoint(Bravo, 1, Row->Height / 2);
  Expect(Blank.X, Blank.Y, FolderWindowOver(Bg, Bg), "row start");
}

}  // namespace
