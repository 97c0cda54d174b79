// The asynchronous folder reader on temporary folder trees: what a task
// lists, in which order, with which icons and subfolder probes; missing and
// refused folders; the queue's order; aborting with work on its way.
#include "toolkit/lists/AsyncFileBrowser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StateWait.h"
#include "TempFolder.h"
#include "base/Application.h"
#include "base/ByteStringList.h"
#include "base/UTF8.h"
#include "toolkit/core/IconUtils.h"

namespace {

namespace fs = std::filesystem;

// Icon ids that tell which lookup made them.
class TReaderTestIcons : public TIconUtils {
public:
  // The "own:" prefix marks a lookup by the file itself, "type:" one by extension, so a test can
  // tell from the id which of the two the reader chose.
  String GetFileIconID(const String& FileName) override { return u"own:" + ExtractFileNameOf(FileName); }
  // An empty folder name is the request for the default icon, which the browser reports through
  // GetDefIconID.
  bool GetFolderIconID(const String& Folder, String& IconID) override {
    IconID = Folder.empty() ? String(u"generic-folder") : String(u"folder");
    return true;
  }
  String GetFileTypeIconID(const String& FileName) override { return u"type:" + FileName; }

private:
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
  static String ExtractFileNameOf(const String& Path) { return Path.substr(Path.rfind(u'/') + 1); }
};

// One delivery of a browser.
struct TReaderDelivery {
  // Either FolderListedMessage with a list, or FolderMissingMessage with List empty.
  int32_t EventID;
  TRef<TThreadFileList> List;
};

// A lister that blocks on folders whose path ends in "gate/" until opened,
// and refuses folders whose path ends in "denied/".
std::mutex ReaderGateLock;
std::condition_variable ReaderGateWake;
// Guarded by ReaderGateLock, because the waiting reader checks it on its own thread.
bool ReaderGateOpen = true;
// Atomic, so that the test can poll it without taking the gate's lock.
std::atomic<int> ReaderGateWaiting{0};

// Replaces the browser's lister and is called on the reader's thread for queued tasks. Both
// special names are matched with their closing slash, so listing the parent folder does not
// trigger them.
void GatedReaderLister(const String& Folder, TList* List) {
  const std::string F = WideStringToUTF8(Folder);
  if (F.ends_with("denied/")) throw EFolderAccessDenied();
  if (F.ends_with("gate/")) {
    std::unique_lock L(ReaderGateLock);
    ++ReaderGateWaiting;
    // The wait gives up the lock while it sleeps, which lets OpenGate change the flag. The
    // condition is checked first, so an open gate is passed without stopping, and a wake without
    // cause goes back to sleep.
    ReaderGateWake.wait(L, [] { return ReaderGateOpen; });
    --ReaderGateWaiting;
  }
  // The lock is already released here, so the real listing runs without holding up the gate.
  ListFolderForBrowser(Folder, List);
}

// A data object that counts its disposals.
std::atomic<int> ReaderDataDisposed{0};
// Dispose runs when the last reference goes, so the counter tells whether a task has let go of its
// data, and that it did so once.
class TReaderTaskData : public TRefObject {
protected:
  void Dispose() override {
    ++ReaderDataDisposed;
    TRefObject::Dispose();
  }
};

// The permission function of the tests: "Locked" is protected.
bool ReaderLockedIsProtected(TRefObject*, const TByteString& Name) { return Name.ToString() == u"Locked"; }

class AsyncFolderReader : public testing::Test {
protected:
  // Sets up the process-wide hooks and the folder tree before a browser exists, since its reader
  // uses them from its own thread.
  void SetUp() override {
    TRefObject::Free(App);
    CreateQzApplication();
    SetIconUtils(new TReaderTestIcons);
    FOLDERBROWSERLISTER = &GatedReaderLister;
    ReaderGateOpen = true;
    ReaderDataDisposed = 0;
    const std::string R = Tmp.SysPath();
    // The names cover the special cases: a folder whose only subfolder is hidden, an empty one,
    // one the permission function protects, one holding the key's delimiter, and the two the gated
    // lister handles.
    for (const char* D : {".git/objects", "Photos/2019", "Photos/2020", "HiddenOnly/.cache", "Empty", "Locked",
                          "a|b/inner", "gate", "denied"})
      fs::create_directories(R + "/" + D);
    for (const char* F : {"b10", "b9", "setup.EXE", "notes.txt", "Photos/pic.jpg"}) std::ofstream(R + "/" + F) << "x";
    fs::create_directory_symlink(R, R + "/loop");  // a link to its own folder
    fs::create_symlink("self", R + "/self");        // a link to itself
  }
  // The order matters. A reader held at the gate could not finish, so the gate opens before the
  // wait. The hooks are put back after the browsers are closed, because a running reader still
  // calls them.
  void TearDown() override {
    OpenGate();
    // All browsers are told to stop before the first wait, so they wind down side by side.
    for (TAsyncFileBrowser* B : Browsers) B->Abort();
    for (TAsyncFileBrowser* B : Browsers) {
      B->WaitCloseActivity();
      B->Free();
    }
    Delivered.clear();
    FOLDERBROWSERLISTER = &ListFolderForBrowser;
    SetIconUtils(nullptr);
    TRefObject::Free(App);
  }

  // Takes over the reference in Data: Adopt adds none, and setting Data to null tells the caller
  // that nothing is left to release. Delivered has no lock, so this has to run on the test's own
  // thread, out of ProcessMessages.
  void Receive(int32_t EventID, TRefObject*& Data) {
    Delivered.push_back({EventID, TRef<TThreadFileList>::Adopt(static_cast<TThreadFileList*>(Data))});
    Data = nullptr;
  }
  // The browser is entered in Browsers for TearDown to abort and free. A test that frees one
  // itself must take it out of there first.
  TAsyncFileBrowser* MakeBrowser(const String& Root, TCheckFolderPermissionFunction Check = nullptr) {
    Browsers.push_back(new TAsyncFileBrowser(Root, MakeMethod<&AsyncFolderReader::Receive>(this), Check));
    return Browsers.back();
  }
  // Pumps the application's messages while waiting, since deliveries arrive through them; sleeping
  // alone would see none. It stops at Count or more, so a test that needs the exact number calls
  // Settle and checks the size afterwards.
  testing::AssertionResult WaitFor(size_t Count) {
    return testwait::WaitFor(std::to_string(Count) + " deliveries", [&] { return Delivered.size() >= Count; }, [] {
      App->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }
  // Runs the main loop a little longer: nothing more may arrive.
  void Settle() {
    // 25 rounds with 2 ms of sleep, so at least 50 ms in all.
    for (int I = 0; I < 25; ++I) {
      App->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Must come before the gate task is added, or the reader may run straight through.
  void CloseGate() {
    std::lock_guard L(ReaderGateLock);
    ReaderGateOpen = false;
  }
  void OpenGate() {
    {
      // The flag changes under the lock, so the change cannot fall between the reader's check and
      // its sleep, where the wake would be lost. The inner block ends before the notification, so
      // the woken reader finds the lock free.
      std::lock_guard L(ReaderGateLock);
      ReaderGateOpen = true;
    }
    ReaderGateWake.notify_all();
  }
  // Returns once the reader has taken the gate task and is stuck in it. From then on, tasks that
  // are added stay queued until OpenGate, which makes their order predictable.
  void WaitGateHeld() {
    ASSERT_TRUE(testwait::WaitFor("the reader waiting at the gate", [] { return ReaderGateWaiting.load() > 0; },
                                  testwait::Nap(1)));
  }
  // Keeps the order of the list, so comparing the names checks the sorting too.
  static std::vector<std::string> NamesOf(const TThreadFileList* L) {
    std::vector<std::string> R;
    for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(WideStringToUTF8(L->Info(I)->Params.Name));
    return R;
  }
  // Compares the name exactly and gives null when it is absent. The entry belongs to the list, so
  // it may be used only as long as the list lives.
  static const TFileInfoEx* Find(const TThreadFileList* L, const char* Name) {
    for (int32_t I = 0; I < L->GetCount(); ++I)
      if (WideStringToUTF8(L->Info(I)->Params.Name) == Name) return L->Info(I);
    return nullptr;
  }
  static TByteString BS(const char* S) { return StringToByteString(UTF8ToWideString(S)); }

  // As a member, the folder outlives TearDown, so it is still there until the readers have
  // stopped.
  TTempFolder Tmp;
  std::vector<TAsyncFileBrowser*> Browsers;
  std::vector<TReaderDelivery> Delivered;
};

TEST_F(AsyncFolderReader, FoldersOnlyByDefaultInNaturalOrderWithProbes) {
  TAsyncFileBrowser* B = MakeBrowser(Tmp.Path(), &ReaderLockedIsProtected);
  EXPECT_EQ(B->Root(), Tmp.Path() + u"/");
  EXPECT_EQ(B->GetDefIconID(), u"generic-folder");
  auto* Data = new TReaderTaskData;
  B->AddTask(nullptr, TByteString(), TByteString(), true, Data);
  Data->Free();  // the task holds its own reference
  ASSERT_TRUE(WaitFor(1));
  ASSERT_EQ(Delivered[0].EventID, FolderListedMessage);
  const TThreadFileList* L = Delivered[0].List.Get();
  EXPECT_EQ(L->Root, Tmp.Path() + u"/");
  EXPECT_EQ(L->Folder, u"");
  EXPECT_EQ(L->ID, u"");
  // Files are dropped; hidden folders and links to folders are listed (the
  // tree hides them); the loop is listed once and not followed.
  EXPECT_EQ(NamesOf(L), (std::vector<std::string>{".git", "a|b", "denied", "Empty", "gate", "HiddenOnly", "Locked",
                                                  "loop", "Photos"}));
  // CheckSubfolders tells whether the folder was open to a probe, NoSubfolders that the probe
  // found none.
  struct TProbeCase {
    const char* Name;
    bool CheckSubfolders, NoSubfolders;
  };
  // Empty is the one that was probed and found without subfolders. A hidden subfolder counts, so
  // HiddenOnly has some. Locked is refused by the permission function: it is not probed, and
  // NoSubfolders stays false because nothing is known.
  for (const TProbeCase& C : {TProbeCase{"Photos", true, false}, {"HiddenOnly", true, false}, {"Empty", true, true},
                              {"Locked", false, false}, {".git", true, false}, {"loop", true, false}}) {
    const TFileInfoEx* E = Find(L, C.Name);
    ASSERT_NE(E, nullptr) << C.Name;
    EXPECT_EQ(E->CheckSubfolders, C.CheckSubfolders) << C.Name;
    EXPECT_EQ(E->NoSubfolders, C.NoSubfolders) << C.Name;
    EXPECT_EQ(E->Path, Tmp.Path() + u"/" + UTF8ToWideString(C.Name)) << C.Name;
    EXPECT_EQ(E->IconID, u"folder") << C.Name;
    EXPECT_FALSE(E->HasLocalName) << C.Name;
  }
  // The hidden mark comes from the leading dot of the name.
  EXPECT_TRUE(Find(L, ".git")->Params.Attributes & FileAttr(fa_Hidden));
  EXPECT_EQ(ReaderDataDisposed.load(), 1);  // released after its task
}

TEST_F(AsyncFolderReader, FilesFollowFoldersWithTheirIcons) {
  // With an empty root the task's folder is the whole path.
  TAsyncFileBrowser* B = MakeBrowser(String());
  B->SetOnlyFolder(false);
  B->SetCheckFolder(false);
  B->AddTask(nullptr, BS("req-1"), StringToByteString(Tmp.Path()), false, nullptr);
  ASSERT_TRUE(WaitFor(1));
  ASSERT_EQ(Delivered[0].EventID, FolderListedMessage);
  const TThreadFileList* L = Delivered[0].List.Get();
  EXPECT_EQ(L->Root, u"");
  EXPECT_EQ(L->Folder, Tmp.Path());
  EXPECT_EQ(L->ID, u"req-1");
  const std::vector<std::string> Names = NamesOf(L);
  // The dangling self link is a file (its status cannot be read).
  const std::vector<std::string> Files{"b9", "b10", "notes.txt", "self", "setup.EXE"};
  // Guards the iterator arithmetic below, which would otherwise reach before the start of a short
  // list.
  ASSERT_GE(Names.size(), Files.size());
  // Compares the tail alone, where the files stand after all folders. b9 comes before b10 because
  // digits compare as numbers, and setup.EXE follows self whatever its case.
  EXPECT_EQ(std::vector<std::string>(Names.end() - Files.size(), Names.end()), Files);
  // No folder shows a caption of its own: the list keeps this order.
  EXPECT_TRUE(L->InNameOrder);
  // The program file is looked up by its own name, the others by extension with the dot; b9 has
  // none and asks with an empty text.
  EXPECT_EQ(Find(L, "setup.EXE")->IconID, u"own:setup.EXE");
  EXPECT_EQ(Find(L, "notes.txt")->IconID, u"type:.txt");
  EXPECT_EQ(Find(L, "b9")->IconID, u"type:");
  EXPECT_FALSE(Find(L, "Empty")->CheckSubfolders);
  EXPECT_FALSE(Find(L, "Empty")->NoSubfolders);  // no probe ran
}

// Program files get their own icon lookup; the extension compares without
// case, under full folding (a long s is an s), and as a whole.
TEST_F(AsyncFolderReader, ProgramExtensionsAskForTheFileIcon) {
  const std::string Sub = Tmp.SysPath() + "/programs";
  fs::create_directories(Sub);
  // The bytes C5 BF are the long s, which folds to s, so "g" counts as scr. An e with an accent,
  // as one character or with a combining mark, does not fold to e. The literal of "g" is split
  // because the c after it would be read as another hex digit of the escape.
  struct TProgramCase {
    const char* Name;
    bool Program;
  } Cases[] = {{"a.exe", true},         {"b.ScR", true},           {"c.EXE", true},
               {"d.exes", false},       {"e.ex", false},           {"f.sc r", false},
               {"g.\xC5\xBF" "cr", true}, {"h.\xC3\xA9xe", false},    {"i", false},
               {"j.e\xCC\x81xe", false}};
  // The temporary stream closes at the end of its statement, so the files are complete before the
  // scan.
  for (const TProgramCase& C : Cases) std::ofstream(Sub + "/" + C.Name) << "x";
  TAsyncFileBrowser* B = MakeBrowser(String());
  B->SetOnlyFolder(false);
  // ScanFolder works on the calling thread and needs no queue or message pump. Its key is the
  // task's id and folder joined by "|", and the caller owns the list returned.
  TRef<TThreadFileList> L = TRef<TThreadFileList>::Adopt(B->ScanFolder(u"id|" + UTF8ToWideString(Sub), nullptr));
  ASSERT_TRUE(L);
  for (const TProgramCase& C : Cases) {
    const TFileInfoEx* E = Find(L.Get(), C.Name);
    ASSERT_TRUE(E) << C.Name;
    EXPECT_EQ(E->IconID.starts_with(u"own:"), C.Program) << C.Name;
    EXPECT_EQ(E->Path, UTF8ToWideString(Sub + "/" + C.Name));
  }
}

// A lister of plain records (a host's or a test's) gives the entries the
// reader's own listing makes in place.
void PlainRecordLister(const String& Folder, TList* List) { ReadFolder(Folder, List); }

TEST_F(AsyncFolderReader, PlainRecordsBecomeTheSameEntries) {
  TAsyncFileBrowser* B = MakeBrowser(String());
  B->SetOnlyFolder(false);
  const String Key = u"id|" + Tmp.Path();
  TRef<TThreadFileList> Own = TRef<TThreadFileList>::Adopt(B->ScanFolder(Key, nullptr));
  // The lister can be exchanged between the scans because both run on this thread and no task is
  // queued. TearDown puts the usual one back.
  FOLDERBROWSERLISTER = &PlainRecordLister;
  TRef<TThreadFileList> Plain = TRef<TThreadFileList>::Adopt(B->ScanFolder(Key, nullptr));
  ASSERT_TRUE(Own && Plain);
  ASSERT_EQ(Own->GetCount(), Plain->GetCount());
  // Two nearly empty lists would also agree; the tree has five files and nine folders at its top.
  ASSERT_GT(Own->GetCount(), 10);
  for (int32_t I = 0; I < Own->GetCount(); ++I) {
    // Entries are compared by position, so the order has to match as well.
    const TFileInfoEx* A = Own->Info(I);
    const TFileInfoEx* P = Plain->Info(I);
    EXPECT_EQ(A->Params.Name, P->Params.Name) << I;
    EXPECT_EQ(A->Params.IsFolder, P->Params.IsFolder) << I;
    EXPECT_EQ(A->Params.Size, P->Params.Size) << I;
    EXPECT_EQ(A->Params.LastWriteTime, P->Params.LastWriteTime) << I;
    EXPECT_EQ(A->Path, P->Path) << I;
    EXPECT_EQ(A->IconID, P->IconID) << I;
    EXPECT_EQ(A->CheckSubfolders, P->CheckSubfolders) << I;
    EXPECT_EQ(A->NoSubfolders, P->NoSubfolders) << I;
  }
}

// The path listed is the root, with its slash added, followed by the task's folder: "Photos/"
// gives paths such as root/Photos/2019. pic.jpg is missing since files are dropped by default.
TEST_F(AsyncFolderReader, RootAndFolderMakeThePathListed) {
  TAsyncFileBrowser* Rooted = MakeBrowser(Tmp.Path());
  Rooted->AddTask(nullptr, TByteString(), BS("Photos/"), false, nullptr);
  // The folder part may hold the key's delimiter itself.
  Rooted->AddTask(nullptr, BS("x"), BS("a|b/"), false, nullptr);
  ASSERT_TRUE(WaitFor(2));
  EXPECT_EQ(Delivered[0].List->Folder, u"Photos/");
  EXPECT_EQ(NamesOf(Delivered[0].List.Get()), (std::vector<std::string>{"2019", "2020"}));
  EXPECT_EQ(Delivered[0].List->Info(0)->Path, Tmp.Path() + u"/Photos/2019");
  // The key reads "x|a|b/" and is split at its first delimiter, so the id is x and the rest stays
  // whole as the folder.
  EXPECT_EQ(Delivered[1].List->ID, u"x");
  EXPECT_EQ(Delivered[1].List->Folder, u"a|b/");
  EXPECT_EQ(NamesOf(Delivered[1].List.Get()), (std::vector<std::string>{"inner"}));
}

// A folder that does not exist and one whose lister throws give the same message. An empty folder
// is different: it delivers a list with no entries. That it arrives at all shows the reader goes
// on after the exception.
TEST_F(AsyncFolderReader, MissingAndRefusedFoldersAnswerOnceWithoutAList) {
  TAsyncFileBrowser* B = MakeBrowser(Tmp.Path());
  B->AddTask(nullptr, TByteString(), BS("nowhere/"), false, nullptr);
  B->AddTask(nullptr, TByteString(), BS("denied/"), false, nullptr);
  B->AddTask(nullptr, TByteString(), BS("Empty/"), false, nullptr);
  ASSERT_TRUE(WaitFor(3));
  Settle();
  ASSERT_EQ(Delivered.size(), 3u);
  EXPECT_EQ(Delivered[0].EventID, FolderMissingMessage);
  EXPECT_FALSE(Delivered[0].List);
  EXPECT_EQ(Delivered[1].EventID, FolderMissingMessage);
  EXPECT_FALSE(Delivered[1].List);
  EXPECT_EQ(Delivered[2].EventID, FolderListedMessage);
  EXPECT_EQ(Delivered[2].List->GetCount(), 0);
}

// The first task holds the reader at the gate while the queue is built, so the order of delivery
// shows the order of the queue and not the speed of the reader.
TEST_F(AsyncFolderReader, QueueOrderOfPriorityMovedAndClearedTasks) {
  TAsyncFileBrowser* B = MakeBrowser(Tmp.Path());
  CloseGate();
  B->AddTask(nullptr, BS("gate"), BS("gate/"), false, nullptr);
  WaitGateHeld();
  auto* Data = new TReaderTaskData;
  B->AddTask(nullptr, BS("plain1"), BS("Empty/"), false, Data);
  B->AddTask(nullptr, BS("plain2"), BS("Empty/"), false, nullptr);
  // A priority task goes to the front of the queue, so the later prio2 runs before prio1, and both
  // before the plain ones.
  B->AddTask(nullptr, BS("prio1"), BS("Empty/"), true, nullptr);
  B->AddTask(nullptr, BS("prio2"), BS("Empty/"), true, nullptr);
  // The empty item between the two commas makes no task, so this adds two.
  B->AddTaskEx(nullptr, BS("ex"), CommaList(BS("Photos/,,HiddenOnly/")), false);
  B->UpTask(nullptr, BS("PLAIN2|empty/"));  // ignoring case
  // Two plain, two priority and two from the list. The gate task is already running and no longer
  // counts, which makes seven deliveries in the end.
  EXPECT_EQ(B->TaskCount(), 6);
  OpenGate();
  ASSERT_TRUE(WaitFor(7));
  std::vector<std::string> Order;
  for (const TReaderDelivery& D : Delivered) Order.push_back(WideStringToUTF8(D.List->ID + u":" + D.List->Folder));
  // plain2 was moved up last and so stands before the priority tasks; the rest keep their places.
  EXPECT_EQ(Order, (std::vector<std::string>{"gate:gate/", "plain2:Empty/", "prio2:Empty/", "prio1:Empty/",
                                              "plain1:Empty/", "ex:Photos/", "ex:HiddenOnly/"}));
  // The test's own reference kept the data alive until here, so the count becomes 1 through this
  // call.
  Data->Free();
  EXPECT_EQ(ReaderDataDisposed.load(), 1);

  // WaitFor counts from the start of Delivered, so the first round's entries must go.
  Delivered.clear();
  CloseGate();
  B->AddTask(nullptr, BS("gate"), BS("gate/"), false, nullptr);
  WaitGateHeld();
  Data = new TReaderTaskData;
  B->AddTask(nullptr, BS("dropped"), BS("Empty/"), false, Data);
  Data->Free();
  B->Clear();
  // The test's reference is already gone, so removing the queued task disposes of the data at
  // once: the count goes from 1 to 2 while the reader is still at the gate.
  EXPECT_EQ(ReaderDataDisposed.load(), 2);
  OpenGate();
  ASSERT_TRUE(WaitFor(1));
  Settle();
  ASSERT_EQ(Delivered.size(), 1u);  // the running scan ran on, the cleared one never ran
  EXPECT_EQ(Delivered[0].List->ID, u"gate");
}

TEST_F(AsyncFolderReader, AbortDropsTheRunningResultAndReleasesQueuedData) {
  TAsyncFileBrowser* B = MakeBrowser(Tmp.Path());
  CloseGate();
  B->AddTask(nullptr, BS("gate"), BS("gate/"), false, nullptr);
  WaitGateHeld();
  auto* Data = new TReaderTaskData;
  B->AddTask(nullptr, BS("queued"), BS("Empty/"), false, Data);
  Data->Free();
  // The abort comes while the scan is held, and the gate opens after it. The scan therefore
  // finishes on an aborted browser, and its result must be dropped.
  B->Abort();
  OpenGate();
  B->WaitCloseActivity();
  // The browser is freed here, so TearDown must not find it in the list again.
  Browsers.clear();
  B->Free();
  // The worker thread may hold the last reference a moment longer: the
  // queued data goes when the browser is disposed.
  EXPECT_TRUE(testwait::WaitFor("the queued data disposed", [] { return ReaderDataDisposed.load() != 0; },
                                testwait::Nap(1)));
  EXPECT_EQ(ReaderDataDisposed.load(), 1);
  // Gives a delivery that was posted in spite of the abort the chance to show up.
  Settle();
  EXPECT_TRUE(Delivered.empty());
}

// A zero or negative side refuses the whole call, and the previous size stays in force; 20 is not
// taken over from either attempt.
TEST_F(AsyncFolderReader, SizeNeedsBothDimensions) {
  TAsyncFileBrowser* B = MakeBrowser(String());
  EXPECT_EQ(B->GetSize(), (TSize{16, 16}));
  EXPECT_FALSE(B->SetSize(0, 20));
  EXPECT_FALSE(B->SetSize(20, -1));
  EXPECT_EQ(B->GetSize(), (TSize{16, 16}));
  EXPECT_TRUE(B->SetSize(24, 24));
  EXPECT_EQ(B->GetSize(), (TSize{24, 24}));
  EXPECT_EQ(B->GetDefIconID(), u"generic-folder");
}

TEST(AsyncFolderReaderOrder, FoldersFirstThenNaturalOrder) {
  // The TRef adopts the new entry's reference, so the table of cases frees its entries by itself.
  auto Make = [](const char* Name, bool Folder, const char* Local = nullptr) {
    auto* E = new TFileInfoEx;
    E->Params.Name = UTF8ToWideString(Name);
    E->Params.IsFolder = Folder;
    if (Local) E->SetLocalName(UTF8ToWideString(Local));
    return TRef<TFileInfoEx>::Adopt(E);
  };
  struct TOrderCase {
    TRef<TFileInfoEx> A, B;
    int Sign;
  };
  const TOrderCase Cases[] = {
      {Make("zeta", true), Make("alpha", false), -1},
      {Make("b9", false), Make("b10", false), -1},
      {Make("B10", true), Make("B9", true), 1},
      {Make("x", true, "Alpha"), Make("a", true), 1},           // captions decide first
      {Make("b", true, "Same"), Make("a", true, "Same"), 1},   // then names
      {Make("file2.txt", false), Make("file2.txt", false), 0},
  };
  for (const TOrderCase& C : Cases) {
    const int32_t R = CompareFileInfo(C.A.Get(), C.B.Get());
    // Only the sign of the comparison is fixed, so it is reduced to -1, 0 or 1 before it is
    // compared.
    EXPECT_EQ((R > 0) - (R < 0), C.Sign) << WideStringToUTF8(C.A->Params.Name);
  }
}

// The listing's sort (keys made once per entry) leaves the order that
// sorting by CompareFileInfo leaves, with folders that have captions and
// names without a key (a lone surrogate, an empty name) among keyed ones.
TEST(AsyncFolderReaderOrder, KeyedSortMatchesCompareFileInfo) {
  // The names differ in case, leading zeros, accents or punctuation alone, where a key could
  // easily order them differently from the direct comparison.
  const char16_t* Names[] = {u"b10", u"B9", u"b9", u"a", u"A", u"img_010", u"img_10", u"img_9", u"IMG_1.txt",
                             u"z", u"\u00E9t\u00E9", u"\u00C9T\u00C9", u"x.y", u"x_y", u"", u"~", u"0", u"00"};
  auto Fill = [&](TList* L) {
    int K = 0;
    for (const char16_t* N : Names)
      for (bool Folder : {false, true}) {
        auto* E = new TFileInfoEx;
        E->Params.Name = String(N) + (Folder ? u"d" : u"");
        E->Params.IsFolder = Folder;
        // K advances for folders only, so each fourth folder gets a caption: the fourth, "ad", is
        // given "Ac" from Names[4]. Four of the 18 folders have one.
        if (Folder && ++K % 4 == 0) E->SetLocalName(String(Names[size_t(K) % std::size(Names)]) + u"c");
        L->Add(E);
      }
    auto* Odd = new TFileInfoEx;
    // A low surrogate without its high half is not valid UTF-16.
    Odd->Params.Name = String{u'm', char16_t(0xDC00)};
    L->Add(Odd);
  };
  TRef<TThreadFileList> Keyed = TRef<TThreadFileList>::Adopt(new TThreadFileList);
  TRef<TThreadFileList> Plain = TRef<TThreadFileList>::Adopt(new TThreadFileList);
  // Both lists are filled the same way with entries of their own, so they start in the same order
  // and neither sort affects the other.
  Fill(Keyed.Get());
  Fill(Plain.Get());
  SortFileInfoList(Keyed.Get());
  Plain->Sort(&CompareFileInfo);
  ASSERT_EQ(Keyed->GetCount(), Plain->GetCount());
  for (int32_t I = 0; I < Keyed->GetCount(); ++I) {
    // The entries are separate objects, so they are matched by name and kind, not by pointer.
    EXPECT_EQ(Keyed->Info(I)->Params.Name, Plain->Info(I)->Params.Name) << I;
    EXPECT_EQ(Keyed->Info(I)->Params.IsFolder, Plain->Info(I)->Params.IsFolder) << I;
  }
}

}  // namespace
