// The folder tree on a recording device over temporary folder trees: roots
// and their order, listings merged into nodes (hidden and registry-hidden
// folders, natural order, probes, vanished folders), selection by path,
// keys and the incremental search on a fake clock, and a folder created in
// a shown folder appearing through the folder monitor.
#include "toolkit/lists/FrameFolderTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AppPump.h"
#include "ControlTestHost.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/Application.h"
#include "base/UTF8.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FolderTreeItem.h"
#include "toolkit/lists/FrameFolderItem.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "files/FolderChangeMonitor.h"
#include "toolkit/lists/SpecialFolderManager.h"

namespace {

namespace fs = std::filesystem;
using toolkittest::TControlTestHost;

uint32_t FolderTreeFakeNow = 0;
uint32_t FolderTreeClock() { return FolderTreeFakeNow; }

// Counts the tree's change events and popups.
class TFolderTreeSpy : public TEventHandler {
public:
  int Changes = 0;
  int Popups = 0;
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override {
    if (EventID == CTRL_EVENT_CHANGE) ++Changes;
  }
  void Popup(TRefObject*, TMouseData*) { ++Popups; }
};

class FolderTree : public testing::Test {
protected:
  void SetUp() override {
    TRefObject::Free(App);
    CreateQzApplication();
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    SetIconUtils(new TDefIconUtils());
    SavedRegistry = SetSpecialFolders(new TSpecialFolderManager);
    const std::string R = Tmp.SysPath();
    for (const char* D : {"Alpha/Inner", "b9", "b10", ".git/objects", "Secret/x", "Locked/y"})
      fs::create_directories(R + "/" + D);
    for (const char* F : {"notes.txt", "setup.EXE", "Alpha/file.txt"}) std::ofstream(R + "/" + F) << "x";
    fs::create_directory_symlink(R, R + "/loop");
    SpecialFolders()->AddFolder(Tmp.Path() + u"/Secret", sfHidden, String());
    SpecialFolders()->AddFolder(Tmp.Path() + u"/Locked", sfPermission, String());
    SpecialFolders()->AddFolder(Tmp.Path() + u"/Alpha", sfCaption, u"The Alpha");
    Tree = AllocFrameFolderTree(H.Root->AddFrame(), u"tree");
    Tree->SetBoundsRect({0, 0, 300, 300});
    Tree->SearchClock = &FolderTreeClock;
    Tree->GetEvents()->Add(CTRL_EVENT_CHANGE, Spy.Get());
    Tree->OnPopup = MakeMethod<&TFolderTreeSpy::Popup>(Spy.Get());
  }
  void TearDown() override {
    Tree->GetEvents()->RemoveAll(Spy.Get());
    Tree->Free();
    Tree = nullptr;
    TRefObject::Free(SetSpecialFolders(SavedRegistry));
    SetIconUtils(nullptr);
    SetDefIconsPath(String());
    TRefObject::Free(App);
  }

  template <class F>
  testing::AssertionResult PumpUntil(F&& Done) {
    return toolkittest::PumpAppUntil(Done);
  }
  void Settle() { toolkittest::SettleApp(); }
  // The shown rows in list order: indentation by level, the caption, and
  // '+' collapsed, '-' expanded, '.' without an arrow.
  std::string Rows() {
    std::string S;
    TFrameList* L = Tree->ListBox->List;
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      auto* Row = dynamic_cast<TFrameFolderItem*>(L->GetItem(I));
      if (!Row || !Row->GetVisible() || !Row->Node) continue;
      S += std::string(size_t(Row->Node->GetLevel()) * 2, ' ') + WideStringToUTF8(Row->Caption);
      S += Row->Node->State == tisCollapsed ? "+" : Row->Node->State == tisExpanded ? "-" : ".";
      S += "|";
    }
    return S;
  }
  TFolderTreeItem* AddTempRoot(const char16_t* Caption = u"Temp", const char16_t* Group = u"drives") {
    return Tree->AddRootItem(nullptr, Tmp.Path() + u"/", Caption, Group);
  }
  // Adds the scratch root and waits for its first listing.
  TFolderTreeItem* ListedRoot() {
    TFolderTreeItem* R = AddTempRoot();
    EXPECT_TRUE(PumpUntil([&] { return R->GetCount() > 0; }));
    return R;
  }
  bool Key(uint16_t K, TKeyAction A = kDown) {
    auto D = MakeRef<TKeyboardData>();
    D->Key = K;
    D->Action = A;
    H.Root->HandleKey(D.Get());
    return D->Handled;
  }
  String Active() { return Tree->GetActiveItem() ? Tree->GetActiveItem()->Name.ToString() : String(u"(none)"); }

  TTempFolder Tmp;
  TControlTestHost H;
  TFrameFolderTree* Tree = nullptr;
  TRef<TFolderTreeSpy> Spy = MakeRef<TFolderTreeSpy>();
  TSpecialFolderManager* SavedRegistry = nullptr;
};

TEST_F(FolderTree, ListingsMergeIntoNodesInNaturalOrder) {
  TFolderTreeItem* R = ListedRoot();
  EXPECT_EQ(Rows(), "Temp+|");  // listed, not yet opened
  R->SetState(tisExpanded);
  // .git is hidden, Secret hidden by the registry, files never show; Alpha
  // carries its registry caption; b9 and b10 have no subfolders.
  EXPECT_EQ(Rows(), "Temp-|  The Alpha+|  b9.|  b10.|  Locked+|  loop+|");
  TFolderTreeItem* Locked = R->FindChild(u"Locked");
  ASSERT_NE(Locked, nullptr);
  EXPECT_EQ(Locked->GetFullPath(), Tmp.Path() + u"/Locked/");

  // Hidden folders show once the tree admits them.
  Tree->Attributes = FileAttr(fa_Hidden);
  Tree->DoReadFolderRequest(R);
  ASSERT_TRUE(PumpUntil([&] { return R->FindChild(u".git") != nullptr; }));
  EXPECT_EQ(Rows(), "Temp-|  .git+|  The Alpha+|  b9.|  b10.|  Locked+|  loop+|");

  // Opening a node lists it below its row, depth first.
  R->FindChild(u"Alpha")->SetState(tisExpanded);
  ASSERT_TRUE(PumpUntil([&] { return R->FindChild(u"Alpha/Inner") != nullptr; }));
  EXPECT_EQ(Rows(), "Temp-|  .git+|  The Alpha-|    Inner.|  b9.|  b10.|  Locked+|  loop+|");

  // A folder gone from the next listing goes with its rows.
  fs::remove_all(Tmp.SysPath() + "/Alpha");
  const int32_t RowsBefore = Tree->ListBox->List->GetCount();
  Tree->DoReadFolderRequest(R);
  ASSERT_TRUE(PumpUntil([&] { return R->FindChild(u"Alpha") == nullptr; }));
  EXPECT_EQ(Tree->ListBox->List->GetCount(), RowsBefore - 2);
  EXPECT_EQ(Rows(), "Temp-|  .git+|  b9.|  b10.|  Locked+|  loop+|");
}

TEST_F(FolderTree, RootsKeepOneNodePerPathAndSortWithinTheirGroup) {
  TFolderTreeItem* R = AddTempRoot(u"Temp", u"drives");
  EXPECT_EQ(Tree->AddRootItem(nullptr, Tmp.Path() + u"/", u"Scratch", u"drives"), R);  // updated, not added
  EXPECT_EQ(Tree->RootCount(), 1);
  EXPECT_EQ(R->Caption, u"Scratch");
  const String Sub = Tmp.Path() + u"/Alpha/";
  // Links sort by caption, drives by path; a links root waits to be opened.
  TFolderTreeItem* LinkB = Tree->AddRootItem(nullptr, Tmp.Path() + u"/b9", u"Bravo", u"links");
  TFolderTreeItem* LinkA = Tree->AddRootItem(nullptr, Sub, u"Able", u"links");
  TFolderTreeItem* Drive = Tree->AddRootItem(nullptr, Tmp.Path() + u"/.git", u"Zulu", u"drives");
  // Only roots of one group are compared: a root with nothing of its group
  // after it goes last.
  EXPECT_EQ(Tree->GetRoots(0), Tmp.Path() + u"/");
  EXPECT_EQ(Tree->GetRoots(1), Sub);
  EXPECT_EQ(Tree->GetRoots(2), Tmp.Path() + u"/b9/");  // the trailing '/' was added
  EXPECT_EQ(Tree->GetRoots(3), Tmp.Path() + u"/.git/");
  EXPECT_EQ(Tree->GetRoots(4), u"");
  EXPECT_EQ(Tree->FindRoot(Sub), LinkA);
  (void)LinkB;
  (void)Drive;
  ASSERT_TRUE(PumpUntil([&] { return R->GetCount() > 0; }));
  Settle();
  EXPECT_EQ(LinkA->GetCount(), 0);  // not read before it is opened
  EXPECT_EQ(LinkA->State, tisCollapsed);
  LinkA->SetState(tisExpanded);
  ASSERT_TRUE(PumpUntil([&] { return LinkA->GetCount() > 0; }));
  EXPECT_NE(LinkA->FindChild(u"Inner"), nullptr);

  // The protected folder is never probed: it keeps its arrow though empty.
  R->SetState(tisExpanded);
  EXPECT_EQ(R->FindChild(u"Locked")->State, tisCollapsed);
  fs::remove_all(Tmp.SysPath() + "/Locked/y");
  EXPECT_TRUE(Tree->DelRootItem(Sub));
  EXPECT_FALSE(Tree->DelRootItem(Sub));
  EXPECT_EQ(Tree->RootCount(), 3);
  EXPECT_EQ(Tree->FindRoot(Sub), nullptr);
}

TEST_F(FolderTree, SetFolderOpensThePathAndSelectsIt) {
  TFolderTreeItem* R = ListedRoot();
  Tree->SetFolder(Tmp.Path() + u"/Alpha/Inner/");
  TFolderTreeItem* Inner = R->FindChild(u"Alpha/Inner");
  ASSERT_NE(Inner, nullptr);
  EXPECT_EQ(Tree->GetActiveItem(), Inner);
  EXPECT_EQ(Tree->GetActiveFolder(), Tmp.Path() + u"/Alpha/Inner/");
  EXPECT_EQ(R->State, tisExpanded);
  EXPECT_EQ(R->FindChild(u"Alpha")->State, tisExpanded);
  EXPECT_GE(Spy->Changes, 1);
  // The listings that follow keep the nodes made on the way.
  ASSERT_TRUE(PumpUntil([&] { return R->FindChild(u"b10") != nullptr; }));
  Settle();
  EXPECT_EQ(R->FindChild(u"Alpha/Inner"), Inner);
  EXPECT_EQ(Rows(), "Temp-|  The Alpha-|    Inner.|  b9.|  b10.|  Locked+|  loop+|");
}

TEST_F(FolderTree, ArrowKeysOpenCloseAndMove) {
  TFolderTreeItem* R = ListedRoot();
  Tree->ListBox->List->SetFocus();
  Tree->ListBox->List->SetActiveChild(R->ListItem);
  EXPECT_TRUE(Key(39));  // Right opens
  EXPECT_EQ(R->State, tisExpanded);
  EXPECT_TRUE(Key(39));  // Right on an open node moves to its first child
  EXPECT_EQ(Active(), u"Alpha");
  EXPECT_TRUE(Key(37));  // Left on a closed node goes to the parent
  EXPECT_EQ(Tree->GetActiveItem(), R);
  EXPECT_TRUE(Key(37));  // Left on an open node closes it
  EXPECT_EQ(R->State, tisCollapsed);
  EXPECT_EQ(Rows(), "Temp+|");
  EXPECT_TRUE(Key(93));
  EXPECT_EQ(Spy->Popups, 1);
}

TEST_F(FolderTree, TypingSearchesTheShownRows) {
  TFolderTreeItem* R = ListedRoot();
  R->SetState(tisExpanded);
  Tree->ListBox->List->SetFocus();
  Tree->ListBox->List->SetActiveChild(R->ListItem);
  struct TSearchStep {
    char16_t Ch;
    uint32_t At;
    const char16_t* Expected;
  };
  // Letters within 500 ms of each other extend the text, each looking from
  // the row after the selected one; a pause starts anew.
  for (const TSearchStep& S : {TSearchStep{u'b', 1000, u"b9"}, {u'1', 1400, u"b10"}, {u'0', 1800, u"b10"},
                               {u'l', 2400, u"Locked"}, {u'o', 2500, u"loop"}, {u'o', 2600, u"loop"},
                               {u'z', 3200, u"loop"}}) {
    FolderTreeFakeNow = S.At;
    EXPECT_TRUE(Key(S.Ch, kPress));
    EXPECT_EQ(Active(), S.Expected) << char(S.Ch) << " at " << S.At;
  }
  // F3 repeats the search from the selected row, wrapping to the top.
  FolderTreeFakeNow = 4000;
  Key(u'b', kPress);
  EXPECT_EQ(Active(), u"b9");
  EXPECT_TRUE(Key(114));
  EXPECT_EQ(Active(), u"b10");
  EXPECT_TRUE(Key(114));
  EXPECT_EQ(Active(), u"b9");
}

TEST_F(FolderTree, AFolderMadeInAShownFolderAppearsOnce) {
  TFolderTreeItem* R = ListedRoot();
  R->SetState(tisExpanded);
  ASSERT_TRUE(R->Row()->Monitor && R->Row()->Monitor->Watching());
  Settle();
  fs::create_directory(Tmp.SysPath() + "/Gamma");
  ASSERT_TRUE(PumpUntil([&] { return R->FindChild(u"Gamma") != nullptr; }));
  Settle();
  EXPECT_EQ(Rows(), "Temp-|  The Alpha+|  b9.|  b10.|  Gamma.|  Locked+|  loop+|");
}

}  // namespace

namespace {

// Records the add-root link's clicks.
class TAddRootSpy : public TRefObject {
public:
  int Clicks = 0;
  void Clicked(TRefObject*, int32_t EventID, TRefObject*) { Clicks += EventID == CTRL_EVENT_CLICK; }
};

TEST_F(FolderTree, TheAddRootLinkSitsBelowTheListAndReportsClicks) {
  auto Spy2 = MakeRef<TAddRootSpy>();
  Tree->OnAddRootClick = MakeMethod<&TAddRootSpy::Clicked>(Spy2.Get());
  Tree->SetEnableAddRootBtn(true);
  ASSERT_TRUE(Tree->GetEnableAddRootBtn());
  TFrameCaption* Link = Tree->AddRootButton;
  EXPECT_EQ(Link->GetName(), u"FileTree_AddRoot");
  EXPECT_EQ(Link->GetText(), u"Add Folder Root?");
  EXPECT_EQ(Link->GetBounds().Bottom, 300);
  EXPECT_GT(Link->Height, 0);
  EXPECT_EQ(Tree->ListBox->GetBounds().Bottom, Link->GetBounds().Top);
  H.Click(Link->GetOrigin().X + 5, Link->GetOrigin().Y + Link->Height / 2);
  EXPECT_EQ(Spy2->Clicks, 1);
  Tree->SetEnableAddRootBtn(false);
  EXPECT_FALSE(Tree->GetEnableAddRootBtn());
  EXPECT_EQ(Tree->ListBox->GetBounds().Bottom, 300);
}

TEST_F(FolderTree, ARootUnderANodeOutlivesItsParentsListings) {
  TFolderTreeItem* R = ListedRoot();
  R->SetState(tisExpanded);
  TFolderTreeItem* Inner = Tree->AddRootItem(R, Tmp.Path() + u"/Alpha/Inner", u"Inner root", u"links");
  ASSERT_NE(Inner, nullptr);
  EXPECT_EQ(Inner->Parent, R);
  EXPECT_TRUE(Inner->IsRoot);
  EXPECT_EQ(Tree->RootCount(), 2);
  Tree->DoReadFolderRequest(R);
  Settle();
  ASSERT_TRUE(PumpUntil([&] { return R->FindChild(u"b10") != nullptr; }));
  Settle();
  // The listing does not name it, yet it stays with its row, after the folders.
  EXPECT_EQ(Inner->Parent, R);
  EXPECT_EQ(Rows(), "Temp-|  The Alpha+|  b9.|  b10.|  Locked+|  loop+|  Inner root+|");
}

}  // namespace

namespace {

TEST_F(FolderTree, FoldersDifferingInCaseAloneKeepTheirOwnNodes) {
  fs::create_directories(Tmp.SysPath() + "/Zed/inner");
  fs::create_directories(Tmp.SysPath() + "/zed");
  TFolderTreeItem* R = ListedRoot();
  R->SetState(tisExpanded);
  const std::string First = Rows();
  EXPECT_NE(First.find("  Zed+|"), std::string::npos) << First;
  EXPECT_NE(First.find("  zed.|"), std::string::npos) << First;
  const int32_t Count = R->GetCount();
  for (int Round = 0; Round < 2; ++Round) {
    Tree->DoReadFolderRequest(R);
    Settle();
  }
  EXPECT_EQ(R->GetCount(), Count);
  EXPECT_EQ(Rows(), First);
  EXPECT_EQ(R->FindChild(u"zed")->Name.ToString(), u"zed");
  EXPECT_EQ(R->FindChild(u"Zed")->Name.ToString(), u"Zed");
}

}  // namespace
