// The file list on a recording device over temporary folder trees: listings
// merged into entries (natural order, "..", hidden entries, masks, the
// special-folder registry), sorting, missing and refused folders, the rows'
// cells and columns in table mode, refreshes that keep unchanged rows and
// the current item, the folder monitor, and the EXIF date text.
#include "toolkit/lists/FrameFileListHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/time.h>

#include "AppPump.h"
#include "ControlTestHost.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/Application.h"
#include "base/HashList.h"
#include "base/Localization.h"
#include "base/UTF8.h"
#include "files/FileMask.h"
#include "files/FileUtils.h"
#include "files/FolderChangeMonitor.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/AsyncFileBrowser.h"
#include "graphics/formats/Exif.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/KivSelection.h"
#include "toolkit/lists/ShadowCache.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameHeader.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/SpecialFolderManager.h"
#include "toolkit/thumbnails/ThreadImageLoader.h"
#include "toolkit/thumbnails/ThumbnailImages.h"
#include "graphics/images/SysImage.h"

namespace {

namespace fs = std::filesystem;
using toolkittest::TControlTestHost;

// A lister that refuses every folder, as a folder without read permission
// does (the tests run as root, where permissions refuse nothing).
void FileListDeniedLister(const String&, TList*) { throw EFolderAccessDenied(u"refused"); }

class TFileListSpy : public TEventHandler {
public:
  int Changes = 0;
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override { Changes += EventID == CTRL_EVENT_CHANGE; }
};

class FileList : public testing::Test {
protected:
  // Thumbnail cells make process-wide pictures (selection frames, shadows)
  // on first use: one list shows a folder as thumbnails before tests count.
  static void SetUpTestSuite() {
    FileList Warm;
    Warm.SetUp();
    Warm.Show(Warm.Tmp.Path());
    Warm.TearDown();
  }
  void TestBody() override {}
  void SetUp() override {
    TRefObject::Free(App);
    CreateQzApplication();
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    SetIconUtils(new TDefIconUtils());
    SavedRegistry = SetSpecialFolders(new TSpecialFolderManager);
    const std::string R = Tmp.SysPath();
    for (const char* D : {"Alpha/Inner", "b9", "b10", ".git/objects", ".hidden", "Secret"})
      fs::create_directories(R + "/" + D);
    WriteFile("notes.txt", 10);
    WriteFile("setup.EXE", 3000);
    WriteFile("b9.txt", 2);
    WriteFile("Alpha/file.txt", 1);
    fs::create_directory_symlink(R, R + "/loop");
    SpecialFolders()->AddFolder(Tmp.Path() + u"/Secret", sfHidden, String());
    SpecialFolders()->AddFolder(Tmp.Path() + u"/Alpha", sfCaption, u"The Alpha");
    List = AllocFrameFileList(H.Root->AddFrame(), u"files");
    List->SetBoundsRect({0, 0, 400, 300});
    List->GetEvents()->Add(CTRL_EVENT_CHANGE, Spy.Get());
  }
  void TearDown() override {
    List->GetEvents()->RemoveAll(Spy.Get());
    List->Free();
    List = nullptr;
    FOLDERBROWSERLISTER = &ListFolderForBrowser;
    // The thumbnails' drop shadows are cached by size once their pictures
    // arrive, which may come late: each case starts without them.
    ReleaseShadowCache();
    ReleaseKivSelectionTheme();
    TRefObject::Free(SetSpecialFolders(SavedRegistry));
    SetIconUtils(nullptr);
    SetDefIconsPath(String());
    TRefObject::Free(App);
  }
  void WriteFile(const char* Name, size_t Size) { std::ofstream(Tmp.SysPath() + "/" + Name) << std::string(Size, 'x'); }

  template <class F>
  testing::AssertionResult PumpUntil(F&& Done) {
    return toolkittest::PumpAppUntil(Done);
  }
  void Settle() { toolkittest::SettleApp(); }
  // Shows Path and waits for its listing.
  void Show(const String& Path) {
    const int Before = Spy->Changes;
    List->SetFolder(Path);
    ASSERT_TRUE(PumpUntil([&] { return Spy->Changes > Before; }));
  }
  // The shown entries' names, '/' after folders.
  std::string Names() {
    std::string S;
    for (int32_t I = 0; I < List->GetCount(); ++I) {
      TFileItemData* D = List->GetItems(I);
      S += WideStringToUTF8(D->Name) + (D->IsFolder && !D->IsUpEntry() ? "/" : "") + "|";
    }
    return S;
  }
  // The shown files alone, in order.
  std::string FileNames() {
    std::string S;
    for (int32_t I = 0; I < List->GetCount(); ++I)
      if (!List->GetItems(I)->IsFolder) S += WideStringToUTF8(List->GetItems(I)->Name) + "|";
    return S;
  }
  TFrameFileListItem* Row(int32_t I) { return dynamic_cast<TFrameFileListItem*>(List->GetItems(I)->Control); }
  int32_t IndexOfName(const char16_t* Name) {
    for (int32_t I = 0; I < List->GetCount(); ++I)
      if (List->GetItems(I)->Name == Name) return I;
    return -1;
  }

  TTempFolder Tmp;
  TControlTestHost H;
  TFrameFileListHelper_* List = nullptr;
  TRef<TFileListSpy> Spy = MakeRef<TFileListSpy>();
  TSpecialFolderManager* SavedRegistry = nullptr;
};

TEST_F(FileList, ListsFoldersFirstInNaturalOrderAfterTheParentEntry) {
  List->SetViewType(flList);
  Show(Tmp.Path());
  // .git and .hidden are hidden, Secret hidden by the registry; b9 before b10.
  EXPECT_EQ(Names(), "..|Alpha/|b9/|b10/|loop/|b9.txt|notes.txt|setup.EXE|");
  EXPECT_EQ(List->GetItems(0)->FileName, ExtractFilePath(Tmp.Path(), true));
  TFileItemData* Alpha = List->GetItems(1);
  EXPECT_EQ(Alpha->Caption, u"The Alpha");
  EXPECT_EQ(Alpha->FileName, Tmp.Path() + u"/Alpha/");
  EXPECT_EQ(List->FindItemData(Tmp.Path() + u"/notes.txt"), List->GetItems(6));
  EXPECT_EQ(List->FindItemData(Tmp.Path() + u"/nothing"), nullptr);
  // Every shown entry has its row, in display order.
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    ASSERT_NE(Row(I), nullptr) << I;
    EXPECT_EQ(Row(I)->ItemIndex, I);
    EXPECT_EQ(Row(I)->GetName(), List->GetItems(I)->FileName);
  }
  // Files carry the icon of their type.
  EXPECT_EQ(List->GetItems(6)->IconID, GetTypeIconID(u"notes.txt"));

  // Hidden entries show once admitted, without a new listing.
  const int Before = Spy->Changes;
  List->SetAttributes(FileAttr(fa_Hidden));
  EXPECT_EQ(Names(), "..|.git/|.hidden/|Alpha/|b9/|b10/|loop/|b9.txt|notes.txt|setup.EXE|");
  EXPECT_EQ(Spy->Changes, Before);
  List->SetAttributes(0);
  EXPECT_EQ(IndexOfName(u".git"), -1);
}

TEST_F(FileList, MasksFilterFilesOnlyAndARejectedMaskKeepsThePreviousOne) {
  List->SetViewType(flList);
  Show(Tmp.Path());
  List->SetMask(u"*.txt");
  EXPECT_EQ(Names(), "..|Alpha/|b9/|b10/|loop/|b9.txt|notes.txt|");
  EXPECT_THROW(List->SetMask(u"*.jpg; |*.b"), EFileMaskParsing);
  EXPECT_EQ(List->Mask, u"*.txt");
  EXPECT_EQ(Names(), "..|Alpha/|b9/|b10/|loop/|b9.txt|notes.txt|");
  // Later passes still filter with the mask in force.
  List->SetAttributes(FileAttr(fa_Hidden));
  EXPECT_EQ(Names(), "..|.git/|.hidden/|Alpha/|b9/|b10/|loop/|b9.txt|notes.txt|");
  List->SetMask(String());
  EXPECT_EQ(IndexOfName(u"setup.EXE"), List->GetCount() - 1);
}

TEST_F(FileList, SortKeysKeepFoldersFirstAndTheParentEntryOnTop) {
  List->SetViewType(flList);
  Show(Tmp.Path());
  // Folders sort among themselves by the sizes their file system reports.
  List->SetSortType(stSize);
  EXPECT_EQ(FileNames(), "setup.EXE|notes.txt|b9.txt|");
  EXPECT_TRUE(List->GetItems(0)->IsUpEntry() && List->GetItems(4)->IsFolder);
  List->SetSortAscend(false);
  EXPECT_EQ(FileNames(), "b9.txt|notes.txt|setup.EXE|");
  EXPECT_TRUE(List->GetItems(0)->IsUpEntry() && List->GetItems(4)->IsFolder);
  List->SetSortType(stExt);
  List->SetSortAscend(true);
  // Folders first; among the files ".EXE" and ".txt" in natural order.
  EXPECT_EQ(List->GetItems(5)->Name, u"setup.EXE");
  // Rows follow the order.
  for (int32_t I = 0; I < List->GetCount(); ++I) EXPECT_EQ(Row(I)->ItemIndex, I);
}

TEST_F(FileList, TheRootHasNoParentEntryAndMissingOrRefusedFoldersShowEmpty) {
  List->SetViewType(flList);
  Show(u"/");
  ASSERT_GT(List->GetCount(), 0);
  EXPECT_FALSE(List->GetItems(0)->IsUpEntry());
  EXPECT_FALSE(List->IsRootFolder());

  Show(Tmp.Path() + u"/nowhere");
  EXPECT_EQ(Names(), "..|");
  EXPECT_TRUE(List->IsRootFolder());

  FOLDERBROWSERLISTER = &FileListDeniedLister;
  Show(Tmp.Path() + u"/Alpha/");
  EXPECT_EQ(Names(), "..|");
  EXPECT_EQ(List->GetItems(0)->FileName, Tmp.Path() + u"/");
}

TEST_F(FileList, EntriesAreFoundByTheirExactPath) {
  WriteFile("Case.txt", 1);
  WriteFile("case.txt", 2);
  List->SetViewType(flList);
  Show(Tmp.Path());
  EXPECT_EQ(List->ItemHash->GetTableSize(), CFileListHashSize);
  TFileItemData* Upper = List->FindItemData(Tmp.Path() + u"/Case.txt");
  TFileItemData* Lower = List->FindItemData(Tmp.Path() + u"/case.txt");
  ASSERT_TRUE(Upper && Lower);
  EXPECT_NE(Upper, Lower);
  EXPECT_EQ(Upper->Size, 1);
  EXPECT_EQ(Lower->Size, 2);
  EXPECT_EQ(List->FindItemData(Tmp.Path() + u"/CASE.txt"), nullptr);
  // The parent entry is not hashed but found among the shown ones.
  EXPECT_EQ(List->FindItemData(Tmp.Path() + u"/../"), nullptr);
  EXPECT_EQ(List->FindItemData(List->GetItems(0)->FileName), List->GetItems(0));
}

TEST_F(FileList, AListingForAnOlderRequestIsIgnored) {
  List->SetViewType(flList);
  Show(Tmp.Path());
  auto* Stale = new TThreadFileList;
  Stale->ID = u"{not-the-awaited-one}";
  TRefObject* Data = Stale;
  List->OnReadFolder(FolderListedMessage, Data);
  EXPECT_EQ(Data, Stale);  // left to the post box
  Stale->Free();
  EXPECT_EQ(List->GetCount(), 8);
}

TEST_F(FileList, TableRowsShowSizeAndDateCellsUnderTheHeader) {
  List->SetViewType(flTable);
  Show(Tmp.Path());
  ASSERT_NE(List->Header, nullptr);
  EXPECT_EQ(List->Header->Count, 3);
  EXPECT_EQ(List->Header->GetCaption(0)->GetText(), u"File Name?");
  EXPECT_EQ(List->Header->GetCaption(1)->GetText(), u"Size?");
  EXPECT_EQ(List->Header->GetCaption(2)->GetText(), u"Date/Time");
  for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(List->Header->GetWidth(I), List->GetColWidths(I));

  TFrameFileListItem* Up = Row(0);
  TFrameFileListItem* Folder = Row(1);
  TFrameFileListItem* Notes = Row(IndexOfName(u"notes.txt"));
  // Shown rows have their cells; the texts follow the entry.
  ASSERT_TRUE(Up->Initialized && Folder->Initialized && Notes->Initialized);
  EXPECT_EQ(Up->SizeLabel->GetText(), u"Up");
  EXPECT_EQ(Up->DateLabel->GetText(), u"");
  EXPECT_EQ(Folder->SizeLabel->GetText(), u"Folder");
  EXPECT_EQ(Notes->SizeLabel->GetText(), ByteSizeToString(10));
  const TDateTime D = Notes->Data->Date;
  EXPECT_EQ(Notes->DateLabel->GetText(), DateToStringLocal(D, false) + u" " + TimeToString(D, TF_HourMinute));
  EXPECT_EQ(Notes->NameLabel->GetText(), u"notes.txt");
  EXPECT_EQ(Folder->NameLabel->GetText(), u"The Alpha");

  // Cells by column: size at the first column's width, date after both.
  const int32_t W0 = List->GetColWidths(0), W1 = List->GetColWidths(1);
  EXPECT_EQ(Notes->SizeLabel->GetOrigin().X, W0);
  EXPECT_EQ(Notes->DateLabel->GetOrigin().X, W0 + W1);
  // Only the name column hits an unchecked row.
  Notes->Checked = false;
  EXPECT_EQ(Notes->HitTest(W0 + 5, 5), 0);
  EXPECT_NE(Notes->HitTest(W0 - 5, 5), 0);

  // A header change stores the widths and lays the rows out again.
  List->Header->SetWidth(0, 150);
  EXPECT_EQ(List->GetColWidths(0), 150);
  EXPECT_EQ(Notes->SizeLabel->GetOrigin().X, 150);
  List->SetColWidths(1, 90);
  EXPECT_EQ(List->Header->GetWidth(1), 90);
  EXPECT_EQ(Notes->DateLabel->GetOrigin().X, 240);
  List->SetColWidths(3, 500);
  EXPECT_EQ(List->GetColWidths(3), 0);
  EXPECT_EQ(List->GetColCount(), 3);
  // A narrow row clips the date cell at its right margin.
  List->SetColWidths(2, 400);
  EXPECT_LE(Notes->DateLabel->GetBounds().Right, Notes->Width);
}

TEST_F(FileList, ARefreshKeepsUnchangedRowsAndTheCurrentItem) {
  List->SetViewType(flList);
  Show(Tmp.Path());
  const int32_t NotesAt = IndexOfName(u"notes.txt");
  List->SetItemIndex(NotesAt);
  ASSERT_EQ(List->GetActiveItem()->Name, u"notes.txt");
  TFrameFileListItem* NotesRow = Row(NotesAt);
  TFrameFileListItem* SetupRow = Row(IndexOfName(u"setup.EXE"));
  TRef<TFrameControl> Hold = HoldControl(SetupRow);

  WriteFile("setup.EXE", 4000);  // a new size: a new row
  WriteFile("a0.txt", 1);
  const int Before = Spy->Changes;
  List->EventChangeFolder(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Spy->Changes > Before; }));
  EXPECT_EQ(Names(), "..|Alpha/|b9/|b10/|loop/|a0.txt|b9.txt|notes.txt|setup.EXE|");
  EXPECT_EQ(Row(IndexOfName(u"notes.txt")), NotesRow);
  EXPECT_NE(Row(IndexOfName(u"setup.EXE")), SetupRow);
  EXPECT_EQ(List->GetActiveItem()->Name, u"notes.txt");
  EXPECT_EQ(List->GetItems(IndexOfName(u"setup.EXE"))->Size, 4000);

  // The current entry deleted: the entry now at its index becomes current.
  fs::remove(Tmp.SysPath() + "/notes.txt");
  const int32_t OldIndex = List->GetItemIndex();
  const int Before2 = Spy->Changes;
  List->EventChangeFolder(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Spy->Changes > Before2; }));
  EXPECT_EQ(List->GetItemIndex(), OldIndex);
  EXPECT_EQ(List->GetActiveItem()->Name, u"setup.EXE");
}

// Sets a file's modification time to Seconds since the epoch.
void FileListSetTime(const std::string& Path, time_t Seconds) {
  const timeval Times[2] = {{Seconds, 0}, {Seconds, 0}};
  ASSERT_EQ(utimes(Path.c_str(), Times), 0);
}

TEST_F(FileList, DatesSortNewestFirstAndCompareByDayOnRefresh) {
  constexpr time_t Noon = 1588680000;  // 2020-05-05 12:00 UTC
  FileListSetTime(Tmp.SysPath() + "/notes.txt", Noon);
  FileListSetTime(Tmp.SysPath() + "/b9.txt", Noon - 86400 * 30);
  FileListSetTime(Tmp.SysPath() + "/setup.EXE", Noon + 86400 * 30);
  List->SetViewType(flList);
  List->SetMask(u"*.txt;*.EXE");
  Show(Tmp.Path());
  List->SetSortType(stDate);
  EXPECT_EQ(FileNames(), "setup.EXE|notes.txt|b9.txt|");
  EXPECT_TRUE(List->GetItems(0)->IsUpEntry());
  List->SetSortAscend(false);
  EXPECT_EQ(FileNames(), "b9.txt|notes.txt|setup.EXE|");
  EXPECT_TRUE(List->GetItems(0)->IsUpEntry() && List->GetItems(1)->IsFolder);

  // An hour later on the same day: the entry keeps its row and its date.
  const int32_t At = IndexOfName(u"notes.txt");
  TFrameFileListItem* Before = Row(At);
  TRef<TFrameControl> Keep = HoldControl(Before);  // its address stays its own
  const TDateTime Shown = List->GetItems(At)->Date;
  FileListSetTime(Tmp.SysPath() + "/notes.txt", Noon + 3600);
  int Changes = Spy->Changes;
  List->EventChangeFolder(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Spy->Changes > Changes; }));
  EXPECT_EQ(Row(IndexOfName(u"notes.txt")), Before);
  EXPECT_EQ(List->GetItems(IndexOfName(u"notes.txt"))->Date, Shown);
  // Another day: a new row with the new date.
  FileListSetTime(Tmp.SysPath() + "/notes.txt", Noon + 86400 * 2);
  Changes = Spy->Changes;
  List->EventChangeFolder(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Spy->Changes > Changes; }));
  EXPECT_NE(Row(IndexOfName(u"notes.txt")), Before);
  EXPECT_NE(List->GetItems(IndexOfName(u"notes.txt"))->Date, Shown);
}

TEST_F(FileList, GoingBackUpSelectsTheFolderJustLeft) {
  List->SetViewType(flList);
  Show(Tmp.Path() + u"/");
  Show(Tmp.Path() + u"/b10/");
  EXPECT_EQ(Names(), "..|");
  Show(List->GetItems(0)->FileName);
  ASSERT_NE(List->GetActiveItem(), nullptr);
  EXPECT_EQ(List->GetActiveItem()->Name, u"b10");
}

// Look-ups by path answer the shown entries before and after the index is
// built, and after a new listing dropped or added entries; ".." is never
// found by its path.
TEST_F(FileList, LookUpsByPathFollowEachListing) {
  List->SetViewType(flList);
  Show(Tmp.Path());
  const String Notes = Tmp.Path() + u"/notes.txt";
  const String Fresh = Tmp.Path() + u"/fresh.txt";
  for (int Round = 0; Round < 3; ++Round) {
    EXPECT_EQ(List->FindItemData(Notes), List->GetItems(IndexOfName(u"notes.txt"))) << Round;
    EXPECT_EQ(List->FindItemData(Tmp.Path() + u"/b9/"), List->GetItems(IndexOfName(u"b9"))) << Round;
    EXPECT_EQ(List->FindItemData(Fresh), nullptr) << Round;
  }
  fs::remove(Tmp.SysPath() + "/notes.txt");
  WriteFile("fresh.txt", 5);
  for (int Round = 0; Round < 2; ++Round) {
    const int Changes = Spy->Changes;
    List->EventChangeFolder(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Spy->Changes > Changes; }));
    ASSERT_EQ(IndexOfName(u"notes.txt"), -1);
    for (int Look = 0; Look < 3; ++Look) {
      EXPECT_EQ(List->FindItemData(Notes), nullptr) << Round << Look;
      EXPECT_EQ(List->FindItemData(Fresh), List->GetItems(IndexOfName(u"fresh.txt"))) << Round << Look;
    }
  }
  TFileItemData* Up = List->GetItems(0);
  ASSERT_TRUE(Up->IsUpEntry());
  // Only the fall-back walk of the shown entries meets "..".
  EXPECT_EQ(List->FindItemData(Up->FileName), Up);
}

TEST_F(FileList, AFileCreatedInTheShownFolderAppearsOnce) {
  List->SetViewType(flList);
  Show(Tmp.Path());
  ASSERT_TRUE(List->FolderMonitor && List->FolderMonitor->Watching());
  Settle();
  WriteFile("fresh.txt", 5);
  ASSERT_TRUE(PumpUntil([&] { return IndexOfName(u"fresh.txt") >= 0; }));
  Settle();
  int Count = 0;
  for (int32_t I = 0; I < List->GetCount(); ++I) Count += List->GetItems(I)->Name == u"fresh.txt";
  EXPECT_EQ(Count, 1);
  EXPECT_EQ(List->ListBox->List->GetCount(), List->GetCount());
}

// Folder rows show the folder picture reduced to their icon size: one
// reduced copy serves them all, and a new folder picture makes a new one.
TEST_F(FileList, FolderRowsShareOneReducedFolderPicture) {
  List->SetViewType(flList);
  ASSERT_TRUE(PumpUntil([&] { return List->SysFolderIcon != nullptr; }));
  Show(Tmp.Path());
  TFrameFileListItem* B9 = Row(IndexOfName(u"b9"));
  TFrameFileListItem* B10 = Row(IndexOfName(u"b10"));
  ASSERT_TRUE(B9 && B10);
  const int32_t S = B9->GetIconSize();
  ASSERT_NE(List->SysFolderIcon->Width(), S);
  TImage* Shared = B9->Icon;
  ASSERT_NE(Shared, nullptr);
  EXPECT_EQ(B10->Icon, Shared);
  EXPECT_EQ(Shared->Width(), S);
  EXPECT_EQ(Shared->Height(), S);
  TRefObject::AddRef(Shared);  // its address stays its own

  TRef<TThreadImageData> Result = TRef<TThreadImageData>::Adopt(new TThreadImageData);
  Result->Key = CSysFolderIconKey;
  Result->Image = GetResizedImage(List->SysFolderIcon, {S * 3, S * 3});
  List->OnLoadImage(Result.Get());
  List->SetViewType(flTable);  // the rows are made again
  B9 = Row(IndexOfName(u"b9"));
  B10 = Row(IndexOfName(u"b10"));
  ASSERT_TRUE(B9 && B10 && B9->Icon);
  EXPECT_NE(B9->Icon, Shared);
  EXPECT_EQ(B10->Icon, B9->Icon);
  EXPECT_EQ(B9->Icon->Width(), S);
  Shared->Free();
}

TEST_F(FileList, SwitchingViewsKeepsTheEntries) {
  Show(Tmp.Path());
  ASSERT_NE(List->ListView, nullptr);
  EXPECT_EQ(List->ListView->GetCount(), List->GetCount());
  List->SetViewType(flTable);
  EXPECT_EQ(List->ListView, nullptr);
  ASSERT_NE(List->ListBox, nullptr);
  EXPECT_EQ(List->ListBox->List->GetCount(), List->GetCount());
  List->SetViewType(flList);
  EXPECT_EQ(List->Header, nullptr);
  EXPECT_EQ(List->ListBox->List->GetCount(), List->GetCount());
}

struct FileListExifCase {
  const char* Text;
  bool Parsed;
  TDateTime Expected;
};

class FileListExifDates : public testing::TestWithParam<FileListExifCase> {};

TDateTime FileListDate(uint16_t Y, uint16_t Mo, uint16_t D, uint16_t H, uint16_t Mi, uint16_t S) {
  TDateTime R;
  R.Year = Y, R.Month = Mo, R.Day = D, R.Hour = H, R.Minute = Mi, R.Second = S;
  return R;
}

TEST_P(FileListExifDates, ParseAsTheFileListSortsThem) {
  TDateTime R = FileListDate(1, 1, 1, 1, 1, 1);
  EXPECT_EQ(ParseExifDateTime(Data2ByteString(GetParam().Text), R), GetParam().Parsed);
  if (GetParam().Parsed) {
    EXPECT_EQ(R, GetParam().Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileListExifDates,
    testing::Values(FileListExifCase{"2019:07:14 09:30:05", true, FileListDate(2019, 7, 14, 9, 30, 5)},
                    FileListExifCase{"2019:xx:14 09:yy:05", true, FileListDate(2019, 1, 14, 9, 0, 5)},
                    FileListExifCase{"2019:07:14", false, {}}, FileListExifCase{"2019 09:30:05", false, {}},
                    FileListExifCase{"2019:07:14 9", false, {}}, FileListExifCase{"", false, {}}));

// An EXIF reader that fails for one file and dates the others.
bool FileListTestExifReader(const String& FileName, TByteString& Text) {
  if (ExtractFileName(FileName) == u"broken.jpg") throw EFolderError(u"unreadable");
  if (ExtractFileName(FileName) == u"old.jpg") {
    Text = Data2ByteString("2001:01:01 10:00:00");
    return true;
  }
  return false;
}

TEST_F(FileList, ExifDatesSortWithTheFileDateAsFallback) {
  for (const char* F : {"old.jpg", "broken.jpg", "plain.jpg"}) {
    WriteFile(F, 1);
    FileListSetTime(Tmp.SysPath() + "/" + F, 1588680000);  // one date for all three
  }
  FILELISTEXIFREADER = &FileListTestExifReader;
  List->SetViewType(flList);
  Show(Tmp.Path());
  List->SetMask(u"*.jpg");
  List->SetSortType(stExifDate);
  FILELISTEXIFREADER = nullptr;
  // Newest first: the two dated by their files (names break the tie), then
  // the one the EXIF date puts in 2001.
  EXPECT_EQ(FileNames(), "broken.jpg|plain.jpg|old.jpg|");
}

// A JPEG head whose EXIF block holds only the original date-time (0x9003).
std::string FileListExifJpeg(const std::string& Date) {
  std::string Tiff("II*\0\x08\0\0\0", 8);
  auto U16 = [&](int V) { Tiff += char(V & 255), Tiff += char(V >> 8); };
  auto U32 = [&](uint32_t V) { for (int I = 0; I < 4; ++I) Tiff += char((V >> (8 * I)) & 255); };
  U16(1);  // first directory: the Exif directory pointer
  U16(0x8769), U16(4), U32(1), U32(26);
  U32(0);
  U16(1);  // Exif directory at 26: the date's 20 bytes at 44
  U16(0x9003), U16(2), U32(20), U32(44);
  U32(0);
  Tiff += Date;
  Tiff += '\0';
  const size_t Len = Tiff.size() + 8;
  return std::string("\xFF\xD8\xFF\xE1", 4) + char(Len >> 8) + char(Len & 255) + std::string("Exif\0\0", 6) + Tiff +
         std::string("\xFF\xD9", 2);
}

TEST_F(FileList, ExifDatesFromTheProgramsReader) {
  const std::pair<const char*, std::string> Files[] = {{"a.jpg", FileListExifJpeg("2019:07:14 09:30:05")},
                                                       {"b.jpg", FileListExifJpeg("2021:01:02 03:04:05")},
                                                       {"c.jpg", "\xFF\xD8\xFF\xD9"}};
  for (const auto& [Name, Bytes] : Files) {
    std::ofstream(Tmp.SysPath() + "/" + Name, std::ios::binary) << Bytes;
    FileListSetTime(Tmp.SysPath() + "/" + Name, 946728000);  // 2000-01-01 for all three
  }
  TByteString Text;
  ASSERT_TRUE(ReadExifDateTimeOriginal(Tmp / u"b.jpg", Text));
  EXPECT_EQ(Text.View(), "2021:01:02 03:04:05");
  EXPECT_FALSE(ReadExifDateTimeOriginal(Tmp / u"c.jpg", Text));
  EXPECT_FALSE(ReadExifDateTimeOriginal(Tmp / u"missing.jpg", Text));
  FILELISTEXIFREADER = &ReadExifDateTimeOriginal;
  List->SetViewType(flList);
  Show(Tmp.Path());
  List->SetMask(u"*.jpg");
  List->SetSortType(stExifDate);
  FILELISTEXIFREADER = nullptr;
  // Newest first: 2021, 2019, then the file without EXIF by its own date.
  EXPECT_EQ(FileNames(), "b.jpg|a.jpg|c.jpg|");
}

}  // namespace
