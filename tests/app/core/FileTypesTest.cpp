/*
 * Checks how file names are matched against blank-separated extension lists and how such lists
 * become dialog filters. The lists serve both uses: their order fixes the index that CheckExtList
 * returns and also the order of the masks in a filter, so inserting an extension in the middle
 * changes results in both places. The last test applies the matching to a whole list of paths and
 * keeps the videos.
 */
#include "app/core/FileTypes.h"

#include <gtest/gtest.h>

#include <ostream>

#include "base/UTF8.h"

#include "base/StringList.h"

namespace {

struct TExtCase {
  const char16_t* Name;
  const char16_t* List;
  // Position in the list counted from 0, or -1 for no match.
  int32_t Expected;
};

// The test library finds this printer by the argument's type, so it has to stay in the namespace
// of TExtCase. The list is cut to 12 characters to keep test output short.
void PrintTo(const TExtCase& C, std::ostream* OS) { *OS << StringToSysPath(C.Name) << " in " << StringToSysPath(String(C.List).substr(0, 12)); }

class CheckExtListTest : public testing::TestWithParam<TExtCase> {};

TEST_P(CheckExtListTest, IndexOfExtension) {
  EXPECT_EQ(CheckExtList(GetParam().Name, GetParam().List), GetParam().Expected);
}

// The order of the list decides the numbers: avi is 0, and mp4 is 6 after mpg, mpeg, mpe, mp2 and
// mov. Case does not matter, the last dot of the file name counts, and a dot in a folder name does
// not. Extra blanks and tabs between words add no entries.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckExtListTest,
    testing::Values(TExtCase{u"/v/film.MP4", VideoExtList, 6}, TExtCase{u"film.avi", VideoExtList, 0},
                    TExtCase{u"a.b.mxf", VideoExtList, 24}, TExtCase{u"/p/photo.jpeg", ImageExtList.c_str(), 3},
                    TExtCase{u"noext", VideoExtList, -1}, TExtCase{u"dot.", VideoExtList, -1},
                    TExtCase{u"/dir.mp4/file", VideoExtList, -1}, TExtCase{u"", VideoExtList, -1},
                    // Whole words only: "mp" is no extension of the list, "m2" no prefix match.
                    TExtCase{u"x.mp", VideoExtList, -1}, TExtCase{u"x.m2", VideoExtList, -1},
                    TExtCase{u"x.ts", u"  ts\tmp4 ", 0}, TExtCase{u"x.mp4", u"  ts\tmp4 ", 1},
                    TExtCase{u"x.mp4", u"", -1}));

TEST(FileTypesTest, DotComFilterAndArray) {
  EXPECT_EQ(ExtList2DotComFilter(u"icc icm"), u"*.icc;*.icm");
  // Blanks around a word produce no empty masks.
  EXPECT_EQ(ExtList2DotComFilter(u"  kivf "), u"*.kivf");
  EXPECT_EQ(ExtList2DotComFilter(u""), u"");
  EXPECT_EQ(ExtList2DynArray(u"a bc", u"."), (std::vector<String>{u".a", u".bc"}));
}

TEST(FileTypesTest, DialogFilters) {
  EXPECT_EQ(GetDialogFilter(dff_All), u"All Files|*.*");
  EXPECT_EQ(GetDialogFilter(dff_Audio), u"Audio Files|*.mp3;*.wma;*.ogg;*.wav;*.m4a;*.flac");
  EXPECT_EQ(GetDialogFilter(dff_Zip), u"Zip archives|*.zip");
  EXPECT_EQ(GetDialogFilter(dff_AllEffect), u"All Supported|*.zip;*.kivf;*.kiveff");
  EXPECT_EQ(GetDialogFilter(dff_OpenDoc), u"Applications|*.*");
  EXPECT_EQ(GetDialogFilter(dff_Kiv), u"Lumivex Projects|*.kiv");
  EXPECT_EQ(GetDialogFilter(dff_KivShow), u"KIV AV Show|*.kivav;*.kvshow;*.exe");
  // Unknown numbers, above the range or negative, fall back to the filter for all files.
  EXPECT_EQ(GetDialogFilter(99), GetDialogFilter(dff_All));
  EXPECT_EQ(GetDialogFilter(-1), GetDialogFilter(dff_All));
  const String Both = GetDialogFilterList({dff_Video, dff_Audio});
  EXPECT_EQ(Both, GetDialogFilter(dff_Video) + u"|" + GetDialogFilter(dff_Audio));
  // One bar sits inside each of the two label and mask pairs, and one joins the pairs, which makes
  // three.
  EXPECT_EQ(std::count(Both.begin(), Both.end(), u'|'), 3);
  EXPECT_TRUE(GetDialogFilter(dff_AllImagesVideo).starts_with(u"All Supported|*.bmp;"));
  EXPECT_TRUE(GetDialogFilter(dff_AllImagesVideo).ends_with(u";*.psd;*.avi;*.mpg;*.mpeg;*.mpe;*.mp2;*.mov;*.mp4;*.m4v;"
                                                            u"*.mkv;*.divx;*.xvid;*.3gp;*.wmv;*.flv;*.rm;*.ram;*.rmvb;"
                                                            u"*.mts;*.m2ts;*.m2v;*.m2t;*.f4v;*.webm;*.ts;*.mxf"));
  EXPECT_EQ(GetDialogFilterList({}), GetDialogFilter(dff_All));
}

TEST(FileTypesTest, FilterSupportedFilesKeepsVideos) {
  auto L = MakeRef<TStringList>();
  L->Add(u"/p/photo.jpg");
  L->Add(u"/p/film.MOV");
  L->Add(u"/p/song.mp3");
  L->Add(u"/p/clip.webm");
  // The list is edited in place and keeps its order; the result tells whether anything is left. An
  // empty list therefore answers false, as does one whose entries were all removed.
  EXPECT_TRUE(FilterSupportedFiles(L.Get()));
  ASSERT_EQ(L->GetCount(), 2);
  EXPECT_EQ(L->GetString(0), u"/p/film.MOV");
  EXPECT_EQ(L->GetString(1), u"/p/clip.webm");
  L->Clear();
  EXPECT_FALSE(FilterSupportedFiles(L.Get()));
  L->Add(u"/p/photo.png");
  EXPECT_FALSE(FilterSupportedFiles(L.Get()));
  EXPECT_EQ(L->GetCount(), 0);
}

}  // namespace
