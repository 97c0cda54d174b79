#include "files/ArchiveTree.h"

#include <gtest/gtest.h>

#include "base/List.h"
#include "base/UTF8.h"
#include "files/PackMethods.h"

namespace {

// The four stream accessors are all a format would add.
class TTestArchive : public TArchive {
public:
  TStream* GetStream() override { return nullptr; }
  void SetStream(TStream*) override {}
  String GetFileName() override { return String(); }
  void SetFileName(const String&) override {}
};

std::string Msg(const Exception& E) { return WideStringToUTF8(E.Message()); }

bool InList(TList* L, TArchItem* Item) { return L && L->IndexOf(Item) >= 0; }

TEST(ArchiveTree, AddFileMakesFoldersAndAMarkedItem) {
  TRef<TTestArchive> A = MakeRef<TTestArchive>();
  TArchItem* F = A->AddFile(u"a/b/c.txt", 42);
  ASSERT_NE(F, nullptr);
  TArchItem* FA = A->FindFolder(u"a", false);
  ASSERT_NE(FA, nullptr);
  TArchItem* FB = FA->FindFolder(u"b", false);
  ASSERT_NE(FB, nullptr);
  for (TArchItem* Folder : {FA, FB}) {
    EXPECT_TRUE(Folder->Attribs & ArchAttr(faFolder));
    EXPECT_TRUE(InList(Folder->Parent->Items, Folder));
    EXPECT_TRUE(InList(Folder->Parent->Folders, Folder));
  }
  EXPECT_EQ(FB->Path, u"a/b");
  EXPECT_EQ(F->Path, u"a/b/c.txt");
  EXPECT_EQ(F->Name, u"c.txt");
  EXPECT_EQ(F->Parent, FB);
  EXPECT_TRUE(F->Has(aoUpdate));
  EXPECT_TRUE(F->Attribs & ArchAttr(faVirtual));
  EXPECT_EQ(F->UpdateSize, 42);
  // stForced never looks for duplicates.
  EXPECT_NE(A->AddFile(u"a/b/c.txt", 1), F);
  EXPECT_EQ(FB->GetItemCount(), 2);
}

TEST(ArchiveTree, SearchFindsWithoutMakingAndIgnoresCase) {
  TRef<TTestArchive> A = MakeRef<TTestArchive>();
  EXPECT_EQ(A->FindFile(u"x/y/z"), nullptr);
  EXPECT_EQ(A->GetItemCount(), 0);
  TArchItem* F = A->AddFile(u"Dir/File.TXT", 0);
  A->AddFile(u"other/q", 0);  // moves the remembered folder away
  EXPECT_EQ(A->FindFile(u"dir/file.txt"), F);
  EXPECT_EQ(A->FindFile(u"DIR/FILE.txt"), F);  // from the remembered folder
  A->IgnoreCase = false;
  A->LastFolder = A.Get();
  A->LastFolderPath.clear();
  EXPECT_EQ(A->FindFile(u"dir/file.txt"), nullptr);
  TArchItem* Folder = A->Search(u"new/sub", stForcedFolder);
  ASSERT_NE(Folder, nullptr);
  EXPECT_TRUE(Folder->Attribs & ArchAttr(faFolder));
  EXPECT_EQ(A->Search(u"new/sub", stForcedFolder), Folder);
}

TEST(ArchiveTree, UserAdditionsRefuseDuplicatesAndDeletedFolders) {
  TRef<TTestArchive> A = MakeRef<TTestArchive>();
  A->AddFile(u"d/f", 0);
  try {
    A->Search(u"d/f", stUserAddItem);
    ADD_FAILURE();
  } catch (const TCommonException& E) {
    EXPECT_EQ(Msg(E), "\"d/f\" is already exsits, delete it first");
  }
  A->FindFolder(u"d", true)->Delete();
  try {
    A->Search(u"d/g", stUserAddItem);
    ADD_FAILURE();
  } catch (const TCommonException& E) {
    EXPECT_EQ(Msg(E), "cannot add the item to \"d\" folder  being deleted");
  }
  EXPECT_NE(A->Search(u"e/g", stUserAddItem), nullptr);
}

TEST(ArchiveTree, MarksSpreadAsEachOperationSays) {
  TRef<TTestArchive> A = MakeRef<TTestArchive>();
  TArchItem* F = A->AddFile(u"d/e/f", 0);
  TArchItem* D = A->FindFolder(u"d", true);
  D->Extract();
  EXPECT_TRUE(F->Has(aoExtract));
  D->Cancel(aoExtract);
  EXPECT_FALSE(D->Has(aoExtract));
  EXPECT_FALSE(F->Has(aoExtract));
  D->Update(5);
  F->Update(5);
  D->Cancel(aoUpdate);
  EXPECT_FALSE(D->Has(aoUpdate));
  EXPECT_TRUE(F->Has(aoUpdate));  // only the folder's own mark
  F->Delete();
  EXPECT_TRUE(F->Has(aoDelete));
  EXPECT_FALSE(F->Has(aoUpdate));
  F->Update(1);
  EXPECT_TRUE(F->Has(aoUpdate));
  EXPECT_FALSE(F->Has(aoDelete));
}

TEST(ArchiveTree, AcceptingUpdatesFreesDeletedItemsAndForgetsTheSearchCache) {
  TRef<TTestArchive> A = MakeRef<TTestArchive>();
  A->AddFile(u"keep/k", 0);
  A->AddFile(u"gone/sub/x", 0);
  TArchItem* Keep = A->FindFolder(u"keep", true);
  TArchItem* Gone = A->FindFolder(u"gone", true);
  ASSERT_EQ(A->LastFolderPath, u"gone/sub");
  Gone->Delete();
  A->AcceptUpdates();
  EXPECT_EQ(A->GetItemCount(), 1);
  EXPECT_EQ(A->GetFolderCount(), 1);
  EXPECT_EQ(A->GetFolder(0), Keep);
  // The remembered folder was freed: a search must not start there.
  EXPECT_EQ(A->FindFile(u"gone/sub/x"), nullptr);
  Keep->FindItem(u"k", true)->Delete();
  Keep->RemoveDeleted();
  EXPECT_EQ(Keep->GetItemCount(), 0);
}

TEST(ArchiveTree, OperationsNeedACallBack) {
  TRef<TTestArchive> A = MakeRef<TTestArchive>();
  try {
    A->ReadItems();
    ADD_FAILURE();
  } catch (const EArchiveError& E) {
    EXPECT_EQ(Msg(E), "CallBack must be assigned to perform the operation");
  }
  EXPECT_THROW(A->PerformExtraction(), EArchiveError);
  EXPECT_THROW(A->PerformUpdate(TPackLevel(0)), EArchiveError);
  TRef<TDefaultCallBack> CB = MakeRef<TDefaultCallBack>();
  A->CallBack = CB.Get();
  A->ReadItems();
  A->PerformExtraction();
}

TEST(ArchiveTree, DefaultCallBackEventsAndFallbacks) {
  TRef<TTestArchive> A = MakeRef<TTestArchive>();
  TArchItem* F = A->AddFile(u"f", 0);
  TRef<TDefaultCallBack> CB = MakeRef<TDefaultCallBack>();
  // Unset events: errors abort, unsupported items do not, names empty out.
  CB->UnsupportedError(F, u"u");
  EXPECT_FALSE(CB->Abort);
  String Pw = u"old";
  CB->NextPassword(F, Pw);
  EXPECT_EQ(Pw, u"");
  CB->CrcError(F, u"crc");
  EXPECT_TRUE(CB->Abort);
  EXPECT_EQ(CB->CurrentItem, F);
  CB->SetAbort(false);
  CB->ArchiveError(u"a");
  EXPECT_TRUE(CB->Abort);
  EXPECT_EQ(CB->CurrentItem, nullptr);
  // Set events get the callback as sender and the arguments.
  String Seen;
  TRefObject* Sender = nullptr;
  CB->OnDataError = [&](TRefObject* S, const String& C) {
    Sender = S;
    Seen = C;
  };
  CB->SetAbort(false);
  CB->DataError(F, u"data");
  EXPECT_FALSE(CB->Abort);
  EXPECT_EQ(Seen, u"data");
  EXPECT_EQ(Sender, CB.Get());
  CB->OnGetUpdate = [](TRefObject*, String& N) { N += u"!"; };
  String N = u"n";
  CB->GetUpdate(F, N);
  EXPECT_EQ(N, u"n!");
}

TEST(ArchiveTree, ProgressReportsChanges) {
  TRef<TArchiveProgress> P = MakeRef<TArchiveProgress>();
  int Calls = 0;
  P->OnChange = [&](TArchiveProgress*) { ++Calls; };
  P->Preset(aoExtract, nullptr, 10);
  EXPECT_EQ(P->Operation, aoExtract);
  EXPECT_EQ(Calls, 1);
  P->SetCurrent(4);
  P->FinishCurrent();
  EXPECT_EQ(P->Current, 10);
  EXPECT_EQ(Calls, 3);
  P->FinishCurrent();  // already at the total
  P->SetCurrent(12);
  P->FinishCurrent();
  EXPECT_EQ(Calls, 4);
}

}  // namespace
