// The rules of renaming a file list entry in place: which texts are refused,
// the edit's text for an entry and the path a rename gives.
#include <gtest/gtest.h>

#include "base/UTF8.h"
#include "toolkit/lists/FileListRename.h"

namespace {

// GetRenameRefusal returns the reason as text; an empty result means the name is accepted.
TEST(FileListRenameRulesTest, OnlyPlainNamesAreAccepted) {
  for (const String& Refused : {String(u"a/b"), String(u""), String(u"."), String(u".."), String(u"/"),
                                String(u"../x")})
    EXPECT_FALSE(GetRenameRefusal(Refused).empty()) << StringToSysPath(Refused);
  // Leading dots are allowed: only the exact names "." and ".." are refused, not "...x" or
  // ".hidden".
  for (const String& Plain : {String(u"b"), String(u"new name"), String(u"...x"), String(u".hidden"),
                              String(u"a.b")})
    EXPECT_TRUE(GetRenameRefusal(Plain).empty()) << StringToSysPath(Plain);
}

// Path and Text go in; EditText is what the edit should first show, Renamed the full path expected
// after typing Text.
struct TRenamePathCase {
  String Path, Text;
  bool IsFolder;
  String EditText, Renamed;
};

// A file splits at its last dot: archive.tar.gz shows "archive.tar", and typing "b" gives b.gz. A
// folder has no extension, so v1.2 is shown whole and becomes v2; a trailing slash is dropped.
TEST(FileListRenameRulesTest, TheEditHoldsTheNameWithoutExtensionAndTheRenameKeepsIt) {
  const TRenamePathCase Cases[] = {
      {u"/t/clip.mp4", u"movie", false, u"clip", u"/t/movie.mp4"},
      {u"/t/archive.tar.gz", u"b", false, u"archive.tar", u"/t/b.gz"},
      {u"/t/README", u"notes", false, u"README", u"/t/notes"},
      {u"/t/sub/", u"other.d", true, u"sub", u"/t/other.d"},
      {u"/t/v1.2", u"v2", true, u"v1.2", u"/t/v2"},
  };
  for (const TRenamePathCase& C : Cases) {
    EXPECT_EQ(GetRenameEditText(C.Path, C.IsFolder), C.EditText) << StringToSysPath(C.Path);
    EXPECT_EQ(GetRenamedPath(C.Path, C.Text, C.IsFolder), C.Renamed) << StringToSysPath(C.Path);
  }
}

}  // namespace
