// The file dialogs' filter texts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "toolkit/services/FileDialogFilter.h"

namespace {

// One filter text with its expected parse. Extensions are listed without the leading star and dot,
// and their order counts because whole vectors are compared. Name only labels the test.
struct TFilterTextCase {
  const char* Name;
  String Filter;
  String Description;
  std::vector<String> Extensions;
};

class FileDialogFilterTest : public testing::TestWithParam<TFilterTextCase> {};

TEST_P(FileDialogFilterTest, TheFirstPairGivesTheDescriptionAndTheExtensions) {
  const TFilterTextCase& C = GetParam();
  const TFilterItem F = ParseFilterItem(C.Filter);
  EXPECT_EQ(F.Description, C.Description);
  EXPECT_EQ(F.Extensions, C.Extensions);
  EXPECT_EQ(F.Count(), int32_t(C.Extensions.size()));
}

// Each mask is trimmed, then loses at most one leading star and after it at most one leading dot.
// So "*.*" leaves "*", "**.x" leaves "*.x" because a star still stands before the dot, and "*..y"
// leaves ".y". A mask with nothing left is not listed, and an empty one ends the list:
// "*.mkv;;*.avi" yields mkv alone.
INSTANTIATE_TEST_SUITE_P(
    Texts, FileDialogFilterTest,
    testing::Values(
        TFilterTextCase{"two masks", u"Videos|*.mp4;*.mov", u"Videos", {u"mp4", u"mov"}},
        TFilterTextCase{"all files", u"All files (*.*)|*.*", u"All files (*.*)", {u"*"}},
        TFilterTextCase{"only the first pair", u"Sound (*.wav)|*.wav|Other|*.mp3", u"Sound (*.wav)", {u"wav"}},
        TFilterTextCase{"blanks around tokens", u"  Pictures  | *.png ; *.jpg ;", u"Pictures", {u"png", u"jpg"}},
        TFilterTextCase{"an empty mask ends the list", u"Mixed|*.mkv;;*.avi", u"Mixed", {u"mkv"}},
        TFilterTextCase{"a bare star gives nothing", u"Any|*", u"Any", {}},
        TFilterTextCase{"masks without star or dot", u"Raw|mts;.m2ts", u"Raw", {u"mts", u"m2ts"}},
        TFilterTextCase{"one star and one dot removed", u"Odd|**.x;*..y", u"Odd", {u"*.x", u".y"}},
        TFilterTextCase{"no masks", u"Just a text", u"Just a text", {}},
        TFilterTextCase{"empty", u"", u"", {}}),
    [](const testing::TestParamInfo<TFilterTextCase>& I) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "two masks"
      // becomes "two_masks". Names must stay distinct after the replacement. The cast is needed
      // because isalnum is undefined for negative char values.
      std::string N = I.param.Name;
      for (char& Ch : N)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
      return N;
    });

TEST(FileDialogFilterNamesTest, NamesPassByExtensionWithoutCase) {
  const TFilterItem Videos = ParseFilterItem(u"Videos|*.mp4;*.MOV");
  EXPECT_TRUE(FilterAcceptsName(Videos, u"a.mp4"));
  EXPECT_TRUE(FilterAcceptsName(Videos, u"B.MP4"));
  EXPECT_TRUE(FilterAcceptsName(Videos, u"c.mov"));
  // Only the last extension counts, here txt.
  EXPECT_FALSE(FilterAcceptsName(Videos, u"d.mp4.txt"));
  // A name without a dot has no extension, even if it spells one.
  EXPECT_FALSE(FilterAcceptsName(Videos, u"mp4"));
  // Three ways to get no restriction: the extension "*", a mask that leaves no extension, and an
  // empty filter. Names without an extension pass too.
  for (const String& Open : {String(u"All|*.*"), String(u"Any|*"), String()}) {
    const TFilterItem All = ParseFilterItem(Open);
    EXPECT_TRUE(FilterAcceptsName(All, u"whatever"));
    EXPECT_TRUE(FilterAcceptsName(All, u"x.txt"));
  }
}

TEST(FileDialogFilterPairsTest, EveryPairIsOfferedInOrder) {
  const std::vector<TFilterItem> F =
      ParseFilterItems(u"Videos (*.mp4, *.mov)|*.mp4;*.mov|Sound (*.wav)|*.wav|All files|*.*");
  // Stops the test on a wrong count, because the lines below index up to F[2].
  ASSERT_EQ(F.size(), 3u);
  EXPECT_EQ(F[0].Description, u"Videos (*.mp4, *.mov)");
  EXPECT_EQ(F[0].Extensions, (std::vector<String>{u"mp4", u"mov"}));
  EXPECT_EQ(F[1].Description, u"Sound (*.wav)");
  EXPECT_EQ(F[1].Extensions, (std::vector<String>{u"wav"}));
  EXPECT_EQ(F[2].Description, u"All files");
  EXPECT_EQ(F[2].Extensions, (std::vector<String>{u"*"}));
  // A trailing description without masks is still a choice; nothing gives none.
  EXPECT_EQ(ParseFilterItems(u"Videos|*.mp4|Other").size(), 2u);
  // An empty text gives an empty list, whereas ParseFilterItem still returns one item with empty
  // fields for it.
  EXPECT_TRUE(ParseFilterItems(u"").empty());
}

}  // namespace
