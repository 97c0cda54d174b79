/*
 * Builds INI trees from text or by calls, changes them, and checks the result through lookups and
 * the saved text. A file is a list of leading items and sections, and sections and objects are
 * lists in turn; names are compared without case and the last duplicate wins. Each list keeps its
 * items' Index and Owner, a list of its objects and a hash table built on first lookup, which must
 * stay in step through inserts, moves, renames and deletes. Much of the checking concerns
 * ownership: a list holds a reference to its items, and Delete hands that reference to the caller.
 */
#include "ini/IniFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "IniTestUtil.h"
#include "base/BasicTypes.h"

namespace {

// Gives the names of a list in order, with an item that has no name shown as its data in angle
// brackets, so "<>" is an empty line. On the way it checks that every item knows its place and its
// owner, so each test that compares names also checks these two.
std::vector<std::string> Names(TIniList* L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    TIniItem* It = L->GetItem(I);
    EXPECT_EQ(It->Index, I);
    EXPECT_EQ(It->Owner, L);
    R.push_back(It->ID.IsEmpty() ? "<" + Str(It->Data) + ">" : Str(It->ID));
  }
  return R;
}

using V = std::vector<std::string>;

TEST(IniTree, DuplicateNamesResolveToTheLast) {
  auto F = LoadIni("[S]\r\na=1\r\nA=2\r\na=3\r\n");
  TIniSection* S = F->FindSection(u"s");
  ASSERT_TRUE(S);
  EXPECT_EQ(S->FindIdent(u"a"), S->GetItem(2));
  EXPECT_EQ(F->ReadString(u"S", u"A", u""), u"3");
  // Writing finds the item by the same rule as reading, so only the last duplicate changes and the
  // two before it keep their text.
  F->WriteString(u"S", u"a", u"x");
  EXPECT_EQ(SaveIni(F.Get(), false), "[S]\r\na=1\r\nA=2\r\na=x\r\n");
}

TEST(IniTree, NewKeysGoBeforeObjects) {
  auto F = LoadIni("[S]\r\nk1=1\r\nk2=2\r\nobject O:T\r\nend\r\n\r\n");
  TIniSection* S = F->FindSection(u"S");
  // GetIdent creates the key when it is missing. It goes behind the last key, since a key written
  // after an object would no longer stand with the others.
  S->GetIdent(u"x");
  EXPECT_EQ(Names(S), (V{"k1", "k2", "x", "O", "<>"}));
  // Delete takes the item out and passes the list's reference to the caller, who has to release
  // it. The place for new keys moves with the deletion: y lands behind x, still before the object.
  TIniItem* K2 = S->Delete(1);
  ASSERT_TRUE(K2);
  EXPECT_EQ(K2->Owner, nullptr);
  K2->Free();
  S->GetIdent(u"y");
  EXPECT_EQ(Names(S), (V{"k1", "x", "y", "O", "<>"}));
  // A section made by the program keeps its separator last.
  TIniSection* N = F->GetSection(u"New");
  N->SetString(u"a", u"1");
  N->SetString(u"b", u"2");
  EXPECT_EQ(Names(N), (V{"a", "b", "<>"}));
  // Objects created with an owner follow the last object, or IdentEnd.
  new TIniObject(N, u"O1", u"T");
  new TIniObject(N, u"O2", u"T");
  EXPECT_EQ(Names(N), (V{"a", "b", "O1", "O2", "<>"}));
}

TEST(IniTree, TypedValues) {
  auto F = MakeRef<TIniFile>();
  struct {
    const char* Text;
    bool Expect;
  } Bools[] = {{"1", true}, {"0", false}, {"true", true}, {"01", true}, {"", true}};
  for (auto& B : Bools) {
    TIniItem* I = F->GetSection(u"B")->GetIdent(u"k");
    // Sets the data directly, since WriteBool would not store most of these texts.
    I->Data = Data2ByteString(B.Text);
    EXPECT_EQ(F->ReadBool(u"B", u"k", true), B.Expect) << B.Text;
    // Only "0" and "1" decide the value; any other text, even "true" or an empty one, gives the
    // default. Reading with both defaults shows it.
    if (std::string(B.Text) != "0" && std::string(B.Text) != "1") {
      EXPECT_FALSE(F->ReadBool(u"B", u"k", false)) << B.Text;
    }
  }
  EXPECT_TRUE(F->ReadBool(u"B", u"missing", true));
  EXPECT_TRUE(F->ReadBool(u"NoSection", u"k", true));

  struct {
    double X;
    const char* Text;
  } Floats[] = {{2.0, "2"}, {1.5, "1.5"}, {0.1, "0.1"}, {-0.25, "-0.25"}, {1.0 / 3, "0.3333333333333333"}};
  for (auto& C : Floats) {
    F->WriteFloat(u"F", u"x", C.X);
    EXPECT_EQ(Str(F->FindSection(u"F")->FindIdent(u"x")->Data), C.Text);
    EXPECT_DOUBLE_EQ(F->ReadFloat(u"F", u"x", 99), C.X);
  }
  F->WriteInteger(u"I", u"n", -42);
  // 2 to the power of 40 doesn't fit 32 bits, so a value cut on writing or reading would show.
  F->WriteInt64(u"I", u"big", int64_t(1) << 40);
  F->WriteBool(u"I", u"b", false);
  EXPECT_EQ(F->ReadInteger(u"I", u"n", 0), -42);
  EXPECT_EQ(F->ReadInt64(u"I", u"big", 0), int64_t(1) << 40);
  // False is stored as the number 0, so an integer read finds 0 and not the default 7.
  EXPECT_EQ(F->ReadInteger(u"I", u"b", 7), 0);
  F->WriteString(u"I", u"t", u"abc");
  EXPECT_EQ(F->ReadInteger(u"I", u"t", 7), 7);
  EXPECT_DOUBLE_EQ(F->ReadFloat(u"I", u"t", 2.5), 2.5);
  F->WriteString(u"I", u"", u"nothing");
  EXPECT_EQ(F->FindSection(u"I")->GetCount(), 5);  // n, big, b, t, separator

  F->WriteString(u"C", u"list", u"1,2,,x");
  const TCommaList L = F->ReadCommaList(u"C", u"list");
  // The empty field between the two commas counts as an entry.
  EXPECT_EQ(L.GetCount(), 4);
  EXPECT_EQ(L.ToInt(1, 0), 2);
  EXPECT_EQ(F->ReadCommaList(u"C", u"missing").GetCount(), 0);

  TIniItem* S = F->GetSection(u"C")->GetIdent(u"mode");
  S->SetValue(u"Fast");
  // The flags of the two methods point opposite ways: true makes IsEqual respect case, but makes
  // Select ignore it. Select returns the position of the matching text or the given default, which
  // is also the answer for a null item.
  EXPECT_TRUE(S->IsEqual(u"fast", false));
  EXPECT_FALSE(S->IsEqual(u"fast", true));
  EXPECT_EQ(S->Select({u"slow", u"fast"}, true, -1), 1);
  EXPECT_EQ(S->Select({u"slow", u"fast"}, false, -1), -1);
  EXPECT_EQ(TIniItem::Select(nullptr, {u"Fast"}, true, -5), -5);
}

TEST(IniTree, NumberedNames) {
  auto F = LoadIni("[S]\r\nslide3=a\r\nSlide03=b\r\nSLIDE3=c\r\nSlide31=d\r\n[Slide7]\r\n");
  TIniSection* S = F->FindSection(u"S");
  // The number must match as a whole: Slide31 comes later in the list but doesn't answer for 3. Of
  // the names that do match, the last one is returned.
  EXPECT_EQ(Str(S->FindIdentNum(u"Slide", 3)->Data), "c");
  EXPECT_EQ(Str(S->FindNum(u"slide", 31)->Data), "d");
  EXPECT_EQ(S->FindIdentNum(u"Slide", 4), nullptr);
  EXPECT_EQ(F->FindSectionNum(u"slide", 7), F->FindSection(u"Slide7"));
  TIniItem* N = S->GetIdentNum(u"Slide", 12);
  EXPECT_EQ(Str(N->ID), "Slide12");
  EXPECT_EQ(S->FindIdent(u"slide12"), N);
  // The sign becomes part of the name, so -2 gives "Clip-2".
  EXPECT_EQ(Str(F->GetSectionNum(u"Clip", -2)->ID), "Clip-2");
}

TEST(IniTree, Paths) {
  auto F = MakeRef<TIniFile>();
  // With false as the last argument nothing is created on the way, and the file stays empty.
  // ParsePath below creates a section, an object in it and a key in that.
  EXPECT_EQ(ParseIniPath(F.Get(), u"Main:Clip:Width", u':', false), nullptr);
  EXPECT_EQ(F->GetCount(), 0);
  TIniItem* W = F->ParsePath(u"Main:Clip:Width");
  ASSERT_TRUE(W);
  W->SetInt(640);
  EXPECT_EQ(SaveIni(F.Get(), false), "[Main]\r\nobject Clip\r\n  Width=640\r\nend\r\n\r\n");
  EXPECT_EQ(ParseIniPath(F.Get(), u"main:clip:width", u':', false), W);
  // A path that ends in the separator names the list itself, not a key in it; an empty path names
  // the file.
  EXPECT_EQ(ParseIniPath(F.Get(), u"Main:", u':', false), F->FindSection(u"Main"));
  EXPECT_EQ(ParseIniPath(F.Get(), u"Main:Clip:", u':', false), F->FindSection(u"Main")->FindObject(u"Clip"));
  EXPECT_EQ(ParseIniPath(F.Get(), u"Main::Width", u':', false), W);  // empty segment: first object
  EXPECT_EQ(ParseIniPath(F.Get(), u"", u':', false), F.Get());
}

TEST(IniTree, EmptySectionNameReadsLeadingKeys) {
  auto F = LoadIni("top=1\r\n[S]\r\ntop=2\r\n");
  EXPECT_EQ(F->ReadString(u"", u"top", u""), u"1");
  // The new key must go before the first section. Behind the header [S] it would belong to S when
  // the file is loaded again.
  F->WriteString(u"", u"lead", u"x");
  EXPECT_EQ(SaveIni(F.Get(), false), "top=1\r\nlead=x\r\n[S]\r\ntop=2\r\n");
}

TEST(IniTree, RenameKeepsPosition) {
  auto F = LoadIni("[S]\r\na=1\r\nb=2\r\nc=3\r\n");
  TIniSection* S = F->FindSection(u"S");
  TIniItem* B = S->FindIdent(u"b");
  // A change of case only: the item must still be found, at the same place. The second rename
  // changes the name itself, so the old one must no longer lead to the item.
  B->SetName(u"B");
  EXPECT_EQ(B->Index, 1);
  EXPECT_EQ(S->FindIdent(u"b"), B);
  B->SetName(u"zz");
  EXPECT_EQ(B->Index, 1);
  EXPECT_EQ(S->FindIdent(u"b"), nullptr);
  EXPECT_EQ(S->FindIdent(u"ZZ"), B);
  EXPECT_EQ(Names(S), (V{"a", "zz", "c"}));
}

TEST(IniTree, ListNeverGoesInsideItself) {
  auto F = LoadIni("[S]\r\nobject A:T\r\n  object B:T\r\n  end\r\nend\r\n");
  TIniObject* A = F->FindSection(u"S")->FindObject(u"A");
  TIniObject* B = A->FindObject(u"B");
  // A list put into itself or into one of its descendants would make a ring of owners, cut off
  // from the file. Insert answers false and Add -1, and the checks at the end show that the tree
  // is unchanged.
  EXPECT_FALSE(A->Insert(0, A));
  EXPECT_FALSE(B->Insert(0, A));
  EXPECT_EQ(B->Add(A), -1);
  auto Loose = MakeRef<TIniItem>();
  EXPECT_FALSE(A->Insert(5, Loose.Get()));  // past the end: refused, the caller keeps it
  EXPECT_FALSE(A->Insert(0, nullptr));
  EXPECT_EQ(A->GetCount(), 1);
  EXPECT_EQ(A->Owner, F->FindSection(u"S"));
}

TEST(IniTree, MovingAndReleasingItems) {
  auto F = LoadIni("[S]\r\na=1\r\nb=2\r\nc=3\r\n[T]\r\n");
  TIniSection* S = F->FindSection(u"S");
  TIniSection* T = F->FindSection(u"T");
  // Moving inside one list.
  EXPECT_TRUE(S->Insert(3, S->GetItem(0)));
  EXPECT_EQ(Names(S), (V{"b", "c", "a"}));
  EXPECT_TRUE(S->Insert(1, S->GetItem(1)));
  EXPECT_EQ(Names(S), (V{"b", "c", "a"}));
  // Moving to another list.
  EXPECT_EQ(T->Add(S->FindIdent(u"c")), 0);
  EXPECT_EQ(Names(S), (V{"b", "a"}));
  EXPECT_EQ(S->FindIdent(u"c"), nullptr);
  EXPECT_EQ(TIniItem::GetValue(T->FindIdent(u"C")), u"3");
  // Releasing the list's reference removes the item.
  S->FindIdent(u"b")->Free();
  EXPECT_EQ(Names(S), (V{"a"}));
  // An item still referenced elsewhere survives a Clear, detached.
  TRef<TIniItem> Kept = TRef<TIniItem>::Share(S->FindIdent(u"a"));
  S->Clear();
  EXPECT_EQ(Kept->Owner, nullptr);
  EXPECT_EQ(Str(Kept->Data), "1");
  // Releasing a whole section removes it from the file and its Sections.
  T->Free();
  EXPECT_EQ(F->Sections->GetCount(), 1);
  EXPECT_EQ(F->FindSection(u"T"), nullptr);
}

TEST(IniTree, ObjectEnumerationFollowsListOrder) {
  auto F = LoadIni("[S]\r\nobject A:X\r\nend\r\nk=1\r\nobject B:Y\r\nend\r\nobject A:Y\r\nend\r\n");
  TIniSection* S = F->FindSection(u"S");
  std::vector<std::string> Seen;
  for (TIniObject* O = S->FindFirstObject(); O; O = TIniList::FindNextObject(O))
    Seen.push_back(Str(O->ID) + ":" + Str(O->Data));
  EXPECT_EQ(Seen, (V{"A:X", "B:Y", "A:Y"}));
  // By name the last of two equal objects wins, as with keys. By type the first one wins: B is
  // found, though the second A has type Y too.
  EXPECT_EQ(Str(S->FindObject(u"a")->Data), "Y");
  EXPECT_EQ(Str(S->FindObjectEx(u"A", u"x")->Data), "X");
  EXPECT_EQ(S->FindObjectEx(u"A", u"Z"), nullptr);
  EXPECT_EQ(Str(S->FindObjectByType(u"y")->ID), "B");
  // An object inserted in the middle takes its place in the order.
  TIniObject* M = new TIniObject();
  M->SetName(u"M");
  // Inserted at item index 1, M comes between the first A and the key k. The objects behind it
  // move up by one, so their ObjIndex must follow; the loop checks each against the Objects list.
  S->Insert(1, M);
  Seen.clear();
  for (TIniObject* O = S->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    EXPECT_EQ(S->Objects->GetItem(O->ObjIndex), O);
    Seen.push_back(Str(O->ID));
  }
  EXPECT_EQ(Seen, (V{"A", "M", "B", "A"}));
}

TEST(IniTree, DupIsDeepAndIndependent) {
  auto F = LoadIni("; c\r\n[S]\r\nk=1\r\nobject O:T\r\n  x=1\r\nend\r\n[U]\r\n");
  // Dup returns a new reference, which Adopt takes over without adding another.
  TRef<TIniFile> G = TRef<TIniFile>::Adopt(static_cast<TIniFile*>(F->Dup()));
  EXPECT_EQ(SaveIni(G.Get()), SaveIni(F.Get()));
  EXPECT_EQ(G->Sections->GetCount(), 2);
  // Changes in the copy, even inside a nested object, must not reach the source, so no item may be
  // shared between the two trees.
  G->FindSection(u"S")->FindObject(u"O")->SetString(u"x", u"2");
  G->WriteString(u"S", u"new", u"1");
  EXPECT_EQ(TIniItem::GetValue(F->FindSection(u"S")->FindObject(u"O")->FindIdent(u"x")), u"1");
  EXPECT_EQ(F->FindSection(u"S")->FindIdent(u"new"), nullptr);
  EXPECT_EQ(Names(G->FindSection(u"S")), (V{"k", "new", "O"}));

  auto H = MakeRef<TIniFile>();
  // Assign copies into an existing file and must rebuild its list of sections as well as its
  // items.
  H->Assign(F.Get());
  EXPECT_EQ(SaveIni(H.Get()), SaveIni(F.Get()));
  EXPECT_EQ(H->Sections->GetCount(), 2);
}

TEST(IniTree, HashTableGrowsWhenFull) {
  auto L = MakeRef<TIniList>();
  // Sixteen keys, ka to kp, just fill a table of 16. The next key drops the table, and it is
  // rebuilt with 32 places when it is needed again.
  for (int I = 0; I < 16; ++I) L->GetIdent(u"k" + String(1, char16_t(u'a' + I)));
  EXPECT_EQ(L->NeedHash(), 16);
  L->GetIdent(u"extra");
  EXPECT_TRUE(L->Hash.empty());
  EXPECT_EQ(L->NeedHash(), 32);
  EXPECT_EQ(L->FindIdent(u"KA"), L->GetItem(0));
}

// Lookups through the hash agree with a plain scan over any sequence of
// inserts, moves, renames and deletes.
TEST(IniTree, HashAgreesWithLinearScan) {
  // A fixed seed gives the same sequence on every run, so the step number in a failure message can
  // be reached again.
  std::mt19937 Rng(12345);
  auto L = MakeRef<TIniList>();
  // Ten names that differ partly by case only, among them letters outside ASCII, so that
  // duplicates are frequent and folding matters.
  const String Pool[] = {u"a", u"B", u"b", u"\u00C9t\u00E9", u"\u00E9T\u00C9", u"key", u"KEY", u"x1", u"X1", u"z"};
  // The plain answer to compare with: scanning from the end gives the last item of that name, and
  // items without a name are skipped.
  auto Reference = [&](const String& Name) -> TIniItem* {
    for (int32_t I = L->GetCount() - 1; I >= 0; --I) {
      TIniItem* It = L->GetItem(I);
      if (It->IsIdent() && It->ID.CompareStringFoldCase(Name) == 0) return It;
    }
    return nullptr;
  };
  for (int Step = 0; Step < 3000; ++Step) {
    const String& Name = Pool[Rng() % 10];
    const int Count = L->GetCount();
    switch (Rng() % 6) {
      // Two of the six cases insert a named item and only one deletes, so the list grows over
      // time. Indexes run up to Count inclusive, which Insert accepts as the end.
      case 0:
      case 1:
        L->Insert(int32_t(Rng() % (Count + 1)), new TIniItem(StringToByteString(Name), TByteString()));
        break;
      case 2:
        if (Count) L->Delete(int32_t(Rng() % Count))->Free();
        break;
      case 3:
        if (Count) L->GetItem(int32_t(Rng() % Count))->SetName(Name);
        break;
      case 4:
        if (Count) L->Insert(int32_t(Rng() % (Count + 1)), L->GetItem(int32_t(Rng() % Count)));
        break;
      case 5:
        // An item without a name must never be found and must not raise NamedCount.
        L->Insert(int32_t(Rng() % (Count + 1)), new TIniItem());
        break;
    }
    // All ten names are looked up after each step, so the table is in use before every change and
    // a wrong link is noticed at the step that made it.
    for (const String& N : Pool) ASSERT_EQ(L->FindIdent(N), Reference(N)) << "step " << Step;
    int Named = 0;
    for (int32_t I = 0; I < L->GetCount(); ++I) Named += L->GetItem(I)->IsIdent();
    ASSERT_EQ(L->NamedCount, Named);
  }
}

// Threads may look up in one loaded tree at once (an encode reads the
// project on its render thread while the main thread opens the output): the
// table each list builds on first use comes out whole, whichever thread
// builds it. Before, two first lookups could link an item into its own
// chain, and the next lookup of that name never ended.
TEST(IniTree, ConcurrentFirstLookupsFindEveryName) {
  std::string Text = "[Main]\n";
  for (int I = 0; I < 64; ++I) Text += "name" + std::to_string(I) + "=" + std::to_string(I) + "\n";
  constexpr int kThreads = 6;
  std::atomic<int> Wrong{0};
  std::atomic<bool> Finished{false};
  // A lookup caught in a looping chain never returns: the watchdog ends the
  // run with a message instead of leaving it to the test driver's limit.
  std::thread Watchdog([&] {
    // 600 waits of 100 ms allow about a minute, ending early once Finished is set. On a timeout
    // _Exit stops the process at once, as a thread caught in a loop could never be joined.
    for (int T = 0; T < 600 && !Finished.load(); ++T) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!Finished.load()) {
      std::fprintf(stderr, "concurrent lookups did not end\n");
      std::_Exit(1);
    }
  });
  for (int Round = 0; Round < 200; ++Round) {
    // A new tree for each round, since the table is built only once per list and only its first
    // use is of interest.
    TRef<TIniFile> F = LoadIni(Text);
    TIniList* Main = F->FindSection(u"Main");
    ASSERT_NE(Main, nullptr);
    std::atomic<int> Ready{0};
    std::vector<std::thread> Readers;
    for (int T = 0; T < kThreads; ++T)
      Readers.emplace_back([&, T] {
        // Each thread reports in and waits for the others, so that the first lookups start as
        // close together as possible.
        Ready.fetch_add(1);
        while (Ready.load() < kThreads) std::this_thread::yield();
        for (int I = 0; I < 64; ++I) {
          // Each thread starts at another name, 0, 11, 22 up to 55, and wraps at 64, so all of
          // them still look up every name. The upper case forces a folded comparison.
          const int K = (I + T * 11) % 64;
          TIniItem* It = Main->FindIdent(u"NAME" + IntToStr(K));
          if (!It || Str(It->Data) != std::to_string(K)) Wrong.fetch_add(1);
        }
      });
    for (std::thread& R : Readers) R.join();
  }
  // Must come before the join, or the watchdog would wait out its minute and end the process.
  Finished.store(true);
  Watchdog.join();
  EXPECT_EQ(Wrong.load(), 0);
}

// Loading, copying and releasing trees leaves no object alive: every list
// releases exactly the references it holds.
TEST(IniTree, ReleasingTreesLeavesNoLiveObjects) {
  // Counted before the block; the trees are released where it ends, so the two counts can be
  // compared.
  const int Before = LiveObjectCount();
  {
    auto F = LoadIni(ReadRaw(DataFile("project.ini")) + "[Extra]\r\nobject O:T\r\n  object P:T\r\n  end\r\nend\r\n");
    TRef<TIniItem> D = TRef<TIniItem>::Adopt(F->Dup());
    auto G = MakeRef<TIniFile>();
    G->Assign(F.Get());
    // Releases an object that contains another one, directly and not through its list.
    G->FindSection(u"Extra")->FindObject(u"O")->Free();
    TIniItem* Moved = F->FindSection(u"Main")->FindIdent(u"Version");
    // Moves an item between two files, so the reference now belongs to G and must be released
    // once, with G.
    G->GetSection(u"Main")->Add(Moved);
    F->ParsePath(u"A:B:C");
  }
  EXPECT_EQ(LiveObjectCount(), Before);
}

#if defined(__SANITIZE_ADDRESS__)
// Plain items come from a pool; a use after release must still be caught.
TEST(IniTreeDeathTest, UseOfReleasedItemIsReported) {
  // The pool marks released items as poisoned, so the sanitizer reports this and not a use after
  // free of the heap. The volatile variable keeps the compiler from dropping the read.
  EXPECT_DEATH(
      {
        TIniItem* I = new TIniItem(Data2ByteString("k"), Data2ByteString("v"));
        I->Free();
        volatile int32_t Index = I->Index;
        (void)Index;
      },
      "use-after-poison");
}
#endif

TEST(IniTree, NilTolerantReads) {
  auto F = MakeRef<TIniFile>();
  TIniSection* Missing = F->FindSection(u"none");
  // The static forms take the list or item as an argument, so null can be passed on from a failed
  // lookup and ends in the default.
  EXPECT_EQ(TIniList::GetString(Missing, u"k", u"def"), u"def");
  EXPECT_EQ(TIniItem::ToInt(TIniList::FindIdent(Missing, u"k"), 9), 9);
  EXPECT_EQ(TIniItem::GetValue(nullptr), u"");
  EXPECT_EQ(TIniList::FindFirstObject(Missing), nullptr);
  EXPECT_EQ(TIniList::FindNextObject(nullptr), nullptr);
  EXPECT_EQ(F->Find(u""), nullptr);
  // An empty name is refused: unlike other missing names, it makes GetIdent create nothing.
  EXPECT_EQ(F->GetIdent(u""), nullptr);
}

}  // namespace
