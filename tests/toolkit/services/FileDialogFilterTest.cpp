// The file dialogs' filter texts and the plain chooser's folder listing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "toolkit/services/FileChooserFrame.h"
#include "toolkit/services/FileDialogFilter.h"

namespace {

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
  EXPECT_FALSE(FilterAcceptsName(Videos, u"d.mp4.txt"));
  EXPECT_FALSE(FilterAcceptsName(Videos, u"mp4"));
  for (const String& Open : {String(u"All|*.*"), String(u"Any|*"), String()}) {
    const TFilterItem All = ParseFilterItem(Open);
    EXPECT_TRUE(FilterAcceptsName(All, u"whatever"));
    EXPECT_TRUE(FilterAcceptsName(All, u"x.txt"));
  }
}

TEST(FileChooserListingTest, FoldersComeFirstThenTheFilteredFilesSortedWithoutCase) {
  TTempFolder T;
  ASSERT_FALSE(T.Path().empty());
  for (const char* F : {"b.mp4", "A.MOV", "c.txt", ".hidden.mp4", "Zeta.mp4"})
    std::ofstream(T.SysPath() + "/" + F) << "x";
  for (const char* D : {"sub", "Alpha", ".git"}) std::filesystem::create_directory(T.SysPath() + "/" + D);
  const auto Names = [](const std::vector<TFileChooserEntry>& E) {
    std::vector<String> R;
    for (const TFileChooserEntry& X : E) R.push_back(X.Name + (X.IsFolder ? u"/" : u""));
    return R;
  };
  const TFilterItem Videos = ParseFilterItem(u"Videos|*.mp4;*.mov");
  EXPECT_EQ(Names(ListChooserFolder(T.Path(), Videos, fch_Open)),
            (std::vector<String>{u"../", u"Alpha/", u"sub/", u"A.MOV", u"b.mp4", u"Zeta.mp4"}));
  EXPECT_EQ(Names(ListChooserFolder(T.Path(), ParseFilterItem(u"All|*.*"), fch_Save)),
            (std::vector<String>{u"../", u"Alpha/", u"sub/", u"A.MOV", u"b.mp4", u"c.txt", u"Zeta.mp4"}));
  EXPECT_EQ(Names(ListChooserFolder(T.Path(), Videos, fch_Folder)),
            (std::vector<String>{u"../", u"Alpha/", u"sub/"}));
  // The root has no parent entry; a folder that cannot be read lists only
  // the way up.
  const auto Root = ListChooserFolder(u"/", TFilterItem(), fch_Folder);
  ASSERT_FALSE(Root.empty());
  EXPECT_NE(Root[0].Name, u"..");
  EXPECT_EQ(Names(ListChooserFolder(T / u"missing", TFilterItem(), fch_Open)), (std::vector<String>{u"../"}));
}

}  // namespace
