#include "files/PathVariables.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"

namespace {

std::string VariablePathU8(const String& S) { return StringToSysPath(S); }

// Keeps ProgramStartPath for the test and restores it afterwards.
class TStartPath {
public:
  explicit TStartPath(const String& P) : FOld(ProgramStartPath) { ProgramStartPath = P; }
  ~TStartPath() { ProgramStartPath = FOld; }

private:
  String FOld;
};

}  // namespace

TEST(PathVariables, ReplaceEnvVariables) {
  ASSERT_EQ(setenv("VC_PV_TEST", "/srv/data/", 1), 0);
  ASSERT_TRUE(SetCustomEnv(u"PVSELF", u"%TARGETOS%", false));  // values are not scanned again
  struct TCase {
    const char16_t* In;
    bool LeadingOnly;
    const char16_t* Out;
    bool Replaced;
  };
  for (const TCase& C : {
           TCase{u"%TARGETOS%/x", false, u"darwin/x", true},
           TCase{u"a/%TARGETOS%", true, u"a/%TARGETOS%", false},
           TCase{u"a/%TARGETOS%", false, u"a/darwin", true},
           TCase{u"%NOSUCHVAR_PV%/x", false, u"%NOSUCHVAR_PV%/x", false},
           TCase{u"%NOSUCHVAR_PV%/%targetos%", false, u"%NOSUCHVAR_PV%/darwin", true},
           TCase{u"%TargetOS%-%TARGETOS%", false, u"darwin-darwin", true},
           TCase{u"%TARGETOS%-%TARGETOS%", true, u"darwin-%TARGETOS%", true},
           TCase{u"%VC_PV_TEST%file", false, u"/srv/datafile", true},
           TCase{u"%PVSELF%", false, u"%TARGETOS%", true},
           TCase{u"50% off", false, u"50% off", false},
           TCase{u"", false, u"", false},
       }) {
    String S = C.In;
    EXPECT_EQ(ReplaceEnvVariables(S, C.LeadingOnly), C.Replaced) << VariablePathU8(C.In);
    EXPECT_EQ(S, C.Out) << VariablePathU8(C.In);
  }
  unsetenv("VC_PV_TEST");
}

TEST(PathVariables, GetEnvVariableDelimiters) {
  EXPECT_EQ(GetEnvVariable(u"%TARGETOS%", true), u"darwin/");
  EXPECT_EQ(GetEnvVariable(u"TARGETOS", true), u"darwin");
  EXPECT_EQ(GetEnvVariable(u"%SYSTEMROOT%", true), u"/");
  EXPECT_EQ(GetEnvVariable(u"%", true), u"");
  EXPECT_EQ(GetEnvVariable(u"%temp%", false), GetEnvVariable(u"%TEMP%", false));
  EXPECT_FALSE(GetEnvVariable(u"%TEMP%", false).empty());
  EXPECT_EQ(GetEnvVariable(u"%TEMP%", true), GetEnvVariable(u"%TEMP%", false) + u"/");
  ASSERT_EQ(setenv("VC_PV_DIR", "/x/y/", 1), 0);
  EXPECT_EQ(GetEnvVariable(u"%VC_PV_DIR%", false), u"/x/y");
  unsetenv("VC_PV_DIR");
  EXPECT_EQ(GetEnvVariable(u"%VC_PV_DIR%", true), u"");
}

TEST(PathVariables, CustomVariables) {
  EXPECT_FALSE(SetCustomEnv(u"", u"v", false));
  EXPECT_TRUE(SetCustomEnv(u"PvName", u"one", false));
  String V;
  ASSERT_TRUE(GetCustomEnv(u"%PVNAME%", V));
  EXPECT_EQ(V, u"one");
  ASSERT_TRUE(GetCustomEnv(u"pvname", V));
  EXPECT_TRUE(SetCustomEnv(u"%pvname%", u"two", false));  // redefines
  EXPECT_EQ(GetEnvVariable(u"%PVNAME%", false), u"two");
  EXPECT_FALSE(GetCustomEnv(u"%PVNONE%", V));

  TTempFolder T;
  EXPECT_FALSE(SetCustomEnv(u"PVDIR", T.Path() + u"/missing", true));
  EXPECT_FALSE(GetCustomEnv(u"PVDIR", V));
  EXPECT_TRUE(SetCustomEnv(u"PVDIR", T.Path() + u"\\", true));
  ASSERT_TRUE(GetCustomEnv(u"PVDIR", V));
  EXPECT_EQ(V, T.Path());
  String P = u"%PVDIR%\\sub\\f.txt";
  RestPath(P);
  EXPECT_EQ(P, T.Path() + u"/sub/f.txt");
}

TEST(PathVariables, RestoreAbsolutePath) {
  struct TCase {
    const char16_t* Base;
    const char16_t* Rel;
    char16_t Delim;
    const char16_t* Out;
  };
  for (const TCase& C : {
           TCase{u"/a/b/c", u"../x", u'/', u"/a/b/x"},
           TCase{u"/a/b/c/", u"../x", u'/', u"/a/b/x"},
           TCase{u"/a/b/c", u"../../x", u'/', u"/a/x"},
           TCase{u"/a/b/c", u"x/y", u'/', u"/a/b/c/x/y"},
           TCase{u"/a/b/c", u"../", u'/', u"/a/b"},
           TCase{u"/a/b/c", u"/z", u'/', u"/z"},
           TCase{u"/a/b/c", u"..\\x\\y", u'\\', u"/a/b/x/y"},
           TCase{u"/a/b/c", u"./x", u'/', u"/a/b/c/./x"},
           TCase{u"", u"x", u'/', u"x"},
       }) {
    EXPECT_EQ(RestoreAbsolutePath(C.Base, C.Rel, C.Delim), C.Out) << VariablePathU8(C.Base) << " + " << VariablePathU8(C.Rel);
  }
  TStartPath Start(u"/opt/prog/bin");
  EXPECT_EQ(RestorePath(u"..\\Media\\a.jpg"), u"/opt/prog/Media/a.jpg");
  EXPECT_EQ(RestorePath(u"%TARGETOS%\\lib"), u"/opt/prog/bin/darwin/lib");
  EXPECT_EQ(RelativeToFullName(u"k", true, u'/'), u"/opt/prog/bin/k");
  EXPECT_EQ(RelativeToFullName(u"k", false, u'/'), GetCurrentPath(true) + u"k");
}

TEST(PathVariables, DelimitersRootsAndFinding) {
  EXPECT_TRUE(IsRootPath(u"/"));
  EXPECT_TRUE(IsRootPath(u"//"));
  EXPECT_FALSE(IsRootPath(u"/a"));
  EXPECT_FALSE(IsRootPath(u""));
  EXPECT_EQ(RecognizePathDelimiter(u""), u'/');
  EXPECT_EQ(RecognizePathDelimiter(u"/a"), u'/');
  EXPECT_EQ(RecognizePathDelimiter(u"a\\b"), u'\\');
  String P = u"/a";
  CorrectLastDelim(P, true);
  EXPECT_EQ(P, u"/a/");
  CorrectLastDelim(P, false);
  EXPECT_EQ(P, u"/a");
  String E;
  CorrectLastDelim(E, true);
  EXPECT_EQ(E, u"");
  EXPECT_TRUE(IsLastDelimiter(u"x/"));

  int32_t Pos = 1;
  String Name;
  EXPECT_TRUE(FindEnvVariable(u"ab%Cd%ef", Pos, Name, true, true));
  EXPECT_EQ(Name, u"%cd%");
  EXPECT_EQ(Pos, 7);
  EXPECT_FALSE(FindEnvVariable(u"ab%Cd%ef", Pos, Name, true, true));
  Pos = 1;
  EXPECT_FALSE(FindEnvVariable(u"ab%open", Pos, Name, false, true));
  EXPECT_EQ(Pos, 8);
  Pos = 1;
  EXPECT_FALSE(FindEnvVariable(u"ab%x%", Pos, Name, false, false));
  EXPECT_EQ(Pos, 1);
}

TEST(PathVariables, FileNameCleaningAndAsciiBuffer) {
  String N = u"a:b/c";
  EXPECT_EQ(ReplaceIvalidFileNameChars(N, u'_'), 2);
  EXPECT_EQ(N, u"a_b_c");
  String T = u"x\ty\\z\u00e9";
  EXPECT_EQ(ReplaceIvalidFileNameChars(T, u'-'), 2);
  EXPECT_EQ(T, u"x y-z\u00e9");

  uint8_t Buf[8] = {};
  EXPECT_EQ(UpperAsciiToBuffer(Buf, 7, u"ab\u00e9z1", 1, 100, '?'), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buf), 5), "AB?Z1");
  EXPECT_EQ(UpperAsciiToBuffer(Buf, 1, u"hello", 2, 100, '?'), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buf), 2), "EL");
  EXPECT_EQ(UpperAsciiToBuffer(std::span<uint8_t>(Buf, 3), 100, u"abcdef", 1, 100, '?'), 3);
}

TEST(PathVariables, HasSubFolders) {
  TTempFolder T;
  EXPECT_FALSE(HasSubFolders(T.Path(), true));
  std::filesystem::create_directory(T.SysPath() + "/.hidden");
  { std::ofstream(T.SysPath() + "/file") << "x"; }
  EXPECT_FALSE(HasSubFolders(T.Path(), false));
  EXPECT_TRUE(HasSubFolders(T.Path(), true));
  std::filesystem::create_directory(T.SysPath() + "/shown");
  EXPECT_TRUE(HasSubFolders(T.Path(), false));
  EXPECT_FALSE(HasSubFolders(T.Path() + u"/file", true));
  EXPECT_FALSE(HasSubFolders(T.Path() + u"/missing", true));
}
