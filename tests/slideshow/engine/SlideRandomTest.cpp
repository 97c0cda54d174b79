/*
 * Checks how zero-based slide positions become "SlideN" sections of a project INI, and how the
 * pair list behind that mapping is shuffled. The INIs are built in memory; one with a project path
 * gets a list whose entries redirect positions, one without a path is read directly. The tests
 * look sections up through the list, edit its entries and put them back, grow it from several
 * threads, and run the shuffle on plain arrays of pairs.
 */
#include "slideshow/engine/SlideRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/Random.h"
#include "base/BasicTypes.h"
#include "ini/IniFile.h"
#include "../SlideIniUtil.h"

namespace {

// A show of Count slides; Path empty leaves out "ProjectFilePath".
TRef<TIniFile> Show(const std::string& Path, int Count) {
  std::string T = "[Main]\n";
  if (!Path.empty()) T += "ProjectFilePath=" + Path + "\n";
  T += "[Times]\nopt_slidescount=" + std::to_string(Count) + "\n";
  // Three sections more than the count are written, so with 10 slides index 12 still finds
  // Slide13, while index 20 would need Slide21 and gets null.
  for (int I = 1; I <= Count + 3; ++I) T += "[Slide" + std::to_string(I) + "]\nid=" + std::to_string(I) + "\n";
  return IniFromText(T);
}

String Name(TIniSection* S) { return S ? S->GetName() : u"(none)"; }

}  // namespace

TEST(SlideRandom, WithoutProjectPathSlidesMapToTheirOwnSections) {
  auto Ini = Show("", 10);
  EXPECT_EQ(Name(GetSlideSection(Ini.Get(), 0)), u"Slide1");
  EXPECT_EQ(Name(GetSlideSection(Ini.Get(), 9)), u"Slide10");
  EXPECT_EQ(GetSlideSection(Ini.Get(), 20), nullptr);
  EXPECT_EQ(FindSlideRandomList(Ini.Get()), nullptr);
}

TEST(SlideRandom, ProjectsWithOnePathShareOneList) {
  // A and B are separate INI objects, so an equal list pointer can only come from their equal
  // path.
  auto A = Show("/shows/shared.kiv", 4);
  auto B = Show("/shows/shared.kiv", 4);
  auto C = Show("/shows/other.kiv", 4);
  TSlideRandomList* L = FindSlideRandomList(A.Get());
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(FindSlideRandomList(B.Get()), L);
  EXPECT_NE(FindSlideRandomList(C.Get()), L);
  EXPECT_EQ(L->Pairs.size(), 4u);
}

TEST(SlideRandom, LookupsBeyondTheListExtendItWithIdentityEntries) {
  auto Ini = Show("/shows/extend.kiv", 10);
  EXPECT_EQ(Name(GetSlideSection(Ini.Get(), 12)), u"Slide13");
  auto Pairs = GetSlidePairs(Ini.Get());
  ASSERT_EQ(Pairs.size(), 13u);
  // Asking for index 12 grew the list from 10 to 13 entries, filling in the skipped positions 10
  // and 11 too.
  for (int I = 10; I < 13; ++I) EXPECT_EQ(Pairs[std::size_t(I)].Index, I);
  EXPECT_EQ(GetSlideSectionName(Ini.Get(), 10), u"Slide11");
  EXPECT_EQ(GetSlideSectionName(Ini.Get(), 11), u"Slide12");
}

TEST(SlideRandom, RestoreSlideIndexPutsASlideBackAtItsPlace) {
  auto Ini = Show("/shows/restore.kiv", 4);
  TSlideRandomList* L = FindSlideRandomList(Ini.Get());
  ASSERT_NE(L, nullptr);
  L->Pairs[0].Index = 2;
  L->Pairs[2].Index = 0;
  EXPECT_EQ(Name(GetSlideSection(Ini.Get(), 0)), u"Slide3");
  // The argument is the slide's index, not its current position: slide 2 sits at position 0 and
  // returns to 2, which also brings slide 0 home.
  RestoreSlideIndex(Ini.Get(), 2);
  EXPECT_EQ(Name(GetSlideSection(Ini.Get(), 2)), u"Slide3");
  EXPECT_EQ(Name(GetSlideSection(Ini.Get(), 0)), u"Slide1");
  RestoreSlideIndex(Ini.Get(), 99);  // no position maps to it
  EXPECT_EQ(GetSlidePairs(Ini.Get()).size(), 4u);
}

// Lookups from several threads extend one list while others read it.
TEST(SlideRandom, ConcurrentLookupsExtendOneListSafely) {
  auto Ini = Show("/shows/threads.kiv", 2);
  std::vector<std::thread> Threads;
  std::atomic<int> Wrong{0};
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([&, T] {
      for (int I = 0; I < 400; ++I) {
        // 7 and 300 share no factor, so 400 steps take each thread through all 300 indexes, and
        // the list must end at exactly 300 entries.
        int Index = (I * 7 + T) % 300;
        // Only names are compared, as the INI has sections just up to Slide5.
        if (GetSlideSectionName(Ini.Get(), Index) != u"Slide" + IntToStr(Index + 1)) ++Wrong;
      }
    });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Wrong.load(), 0);
  EXPECT_EQ(GetSlidePairs(Ini.Get()).size(), 300u);
}

TEST(SlideRandom, RandomizeSortsByKeyAndKeepsEveryPair) {
  auto Gen = MakeRef<THashRandom>();
  Gen->SetSeed(7);
  std::vector<TSlidePair> P(50);
  for (int I = 0; I < 50; ++I) P[std::size_t(I)].Index = I;
  RandomizePairsList(P.data(), 50, Gen.Get());
  EXPECT_TRUE(std::is_sorted(P.begin(), P.end(), [](auto& A, auto& B) { return A.Key < B.Key; }));
  std::vector<int> Seen;
  for (auto& X : P) {
    EXPECT_LT(X.Key, 1000000);
    EXPECT_GE(X.Key, 0);
    Seen.push_back(X.Index);
  }
  // Sorted, the indexes must read 0 to 49, which shows that none was lost or doubled.
  std::sort(Seen.begin(), Seen.end());
  for (int I = 0; I < 50; ++I) EXPECT_EQ(Seen[std::size_t(I)], I);
  // The same generator state gives the same order.
  auto Gen2 = MakeRef<THashRandom>();
  Gen2->SetSeed(7);
  std::vector<TSlidePair> Q(50);
  for (int I = 0; I < 50; ++I) Q[std::size_t(I)].Index = I;
  RandomizePairsList(Q.data(), 50, Gen2.Get());
  for (int I = 0; I < 50; ++I) EXPECT_EQ(Q[std::size_t(I)].Index, P[std::size_t(I)].Index);
}

TEST(SlideRandom, RandomizeOneOrNoPair) {
  TSlidePair One{5, 0};
  RandomizePairsList(&One, 1);
  EXPECT_EQ(One.Index, 5);
  EXPECT_LT(One.Key, 1000000);
  TSlidePair Untouched{3, 42};
  // With a count of 0 even a valid pointer must not be written through.
  RandomizePairsList(&Untouched, 0);
  EXPECT_EQ(Untouched.Index, 3);
  EXPECT_EQ(Untouched.Key, 42);
}
