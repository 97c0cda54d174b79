/*
 * Checks how a slideshow is opened, either from an INI project file on disk or from a program file
 * that carries a packed show at its end. Helper functions write the projects and build packed
 * shows byte by byte, so a test controls the items, offsets and trailer it needs. The show tests
 * open a file through GetFileShow or GetExeShow and read names through the resulting accessor,
 * which applies the show's file map. Smaller tests drive the mapping parser, the picture rotations
 * and the packed-show reader alone. The current show, path variables and colour settings are
 * process-wide, so the fixture resets them around its tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/MemoryStreams.h"
#include "../../support/TempFolder.h"
#include "base/ByteString.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "files/ZLibStreams.h"
#include "files/virtual/PathModifiers.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivShowLocator.h"
#include "slideshow/player/KivUnpack.h"
#include "slideshow/player/MappedFileSource.h"

namespace {

void LocatorWriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream F(Path, std::ios::binary);
  F << Bytes;
}

// The whole content of an accessor's stream, or "<nil>".
std::string LocatorReadAll(TFileAccessor* A, const String& Name) {
  // Adopt takes over the reference GetStream hands out, so the stream is released on return. A
  // missing name gives "<nil>" and an empty item gives "", which keeps the two apart.
  TRef<TStream> S = TRef<TStream>::Adopt(A->GetStream(Name));
  if (!S) return "<nil>";
  std::string R(size_t(S->GetSize()), '\0');
  S->SetPosition(0);
  if (!R.empty()) S->ReadBuffer(R.data(), int32_t(R.size()));
  return R;
}

// A packed show: items stored, deflated or enciphered, the raw-deflated INI
// directory, its offset and ".dne"; with Prefix the show follows other bytes
// and the trailer ends with the show's length.
struct TLocatorPackItem {
  std::string Name;
  std::string Bytes;
  int32_t Method = pm_Store;
};

// Two kinds of position meet here: _ps counts from the start of the whole file, the directory
// offset from the start of the show. With a Prefix of 100 bytes and items of 40 bytes in total,
// the first item gets _ps=100 while the stored directory offset is 40.
std::string LocatorPackShow(const std::vector<TLocatorPackItem>& Items, const std::string& Prefix = {}) {
  std::string Show;
  std::string Dir;
  for (const TLocatorPackItem& It : Items) {
    std::string Data = It.Bytes;
    if (It.Method == pm_Deflate) {
      TByteArray D = DeflateBuf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
      Data.assign(D.begin(), D.end());
    } else if (It.Method == pm_Crypt) {
      // The key repeats over the data. XOR undoes itself, so a reader applying the same key from
      // the item's first byte gets the plain bytes back.
      const std::string Key = KivShowKey;
      for (size_t I = 0; I < Data.size(); ++I) Data[I] = char(Data[I] ^ Key[I % Key.size()]);
    }
    // Brackets delimit an INI section header, so those inside a name are stored as angle brackets:
    // "[packed].txt" becomes the header "[<packed>.txt]".
    std::string Section = It.Name;
    for (char& C : Section) {
      if (C == '[') C = '<';
      if (C == ']') C = '>';
    }
    // The entry must be written before Data is appended, because Show.size() is still the item's
    // start here. _sz is the length after packing, not that of the original bytes.
    Dir += "[" + Section + "]\n_ps=" + std::to_string(Prefix.size() + Show.size()) +
           "\n_sz=" + std::to_string(Data.size()) + "\n_pm=" + std::to_string(It.Method) + "\n";
    Show += Data;
  }
  const int64_t DirOffset = int64_t(Show.size());
  TByteArray D = DeflateBuf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Dir.data()), Dir.size()));
  Show.append(D.begin(), D.end());
  auto AppendInt64 = [&Show](int64_t V) {
    // Lowest byte first: 258 is stored as 2, 1 and six zero bytes. The detour through uint64_t
    // keeps the shift free of sign bits.
    for (int I = 0; I < 8; ++I) Show += char(uint8_t(uint64_t(V) >> (8 * I)));
  };
  AppendInt64(DirOffset);
  Show += ".dne";
  if (Prefix.empty()) return Show;
  // Taken before its own 8 bytes are added, so it covers items, directory, offset and marker. With
  // 20 bytes of items and a 30-byte directory it is 20 + 30 + 8 + 4 = 62, and the show starts 62
  // bytes before the length field.
  const int64_t Length = int64_t(Show.size());
  AppendInt64(Length);
  return Prefix + Show;
}

class ShowLocatorTest : public testing::Test {
protected:
  void SetUp() override {
    InstallShowLocator();
    ReadPathModifiersList(SavedModifiers);
    SavedDisable = DisableColorManagement;
  }
  // The locator is shut down first, so the saved path variables and colour flag are the last
  // values written and the next test does not inherit a show's settings.
  void TearDown() override {
    DoneShowLocator();
    SetPathModifiersList(SavedModifiers);
    DisableColorManagement = SavedDisable;
    SetDefColorProfile(nullptr, false);
    CustomProfileActive = false;
  }
  // Each call overwrites the same show.kiv, so a test that needs two projects side by side writes
  // the second under another name. Main continues the [Main] section; Extra has to begin with its
  // own section header.
  std::string Project(const std::string& Main, const std::string& Extra = {}) {
    const std::string P = Temp.SysPath() + "/show.kiv";
    LocatorWriteFile(P, "[Main]\n" + Main + "\n" + Extra);
    return P;
  }
  TTempFolder Temp;
  TPathModifiersList SavedModifiers;
  bool SavedDisable = false;
};

TEST_F(ShowLocatorTest, FileShowReadsVersionMapAndPathVariables) {
  LocatorWriteFile(Temp.SysPath() + "/b.jpg", "picture b");
  LocatorWriteFile(Temp.SysPath() + "/clip.mp4", "clip bytes");
  const std::string Dir = Temp.SysPath();
  const std::string P = Project("KivVersion=9.1\nminorversion=4\nopt_exefn=" + Dir + "/out/show.exe\n",
                                "[FileMap]\n;\"C:\\Pics\\a.jpg\"=\"" + Dir + "/b.jpg\"\n"
                                "[PathModifiers]\nCount=1\nEnv0=%pics%\nPath0=" + Dir + "\nDef0=1\n");
  TKivShowLocator* L = GetFileShow(SysPathToString(P));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->ProjectVersion, u"9.1");
  EXPECT_EQ(L->MinorVersion, 4);
  EXPECT_FALSE(L->IsExe);
  ASSERT_NE(L->Source, nullptr) << "opening a file show makes its source";
  // The base folder comes from the opt_exefn path with its file name cut off, not from where the
  // project lies. The "out" folder is never created.
  EXPECT_EQ(L->Accessor->BaseFolder, SysPathToString(Dir + "/out/"));
  // Any letter case of the mapped name reads the target.
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"c:\\PICS\\A.JPG"), "picture b");
  // The show's path variable and the "|" part of a name.
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"%pics%/clip.mp4"), "clip bytes");
  EXPECT_EQ(LocatorReadAll(L->Accessor, SysPathToString(Dir + "/clip.mp4|3")), "clip bytes");
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"missing.jpg"), "<nil>");
  // After this the test leaves L alone, whereas tests that do not make their show current free the
  // reference they got from GetFileShow.
  ASSERT_TRUE(SetCurrentShow(L, false));
}

TEST_F(ShowLocatorTest, FileShowWithoutIniGivesNil) {
  EXPECT_EQ(GetFileShow(Temp / u"none.kiv"), nullptr);
  EXPECT_FALSE(OpenFileShow(Temp / u"none.kiv", false));
  EXPECT_EQ(CurrentShow, nullptr);
}

TEST_F(ShowLocatorTest, FileMapCycleStopsWithAnError) {
  LocatorWriteFile(Temp.SysPath() + "/c.txt", "end of chain");
  // Three shapes are covered: a and b point at each other, self points at itself, and x reaches
  // the real file through y. Only the last one ends.
  const std::string P = Project("", "[FileMap]\n;a=b\n;b=a\n;x=y\n;y=" + Temp.SysPath() + "/c.txt\n;self=self\n");
  TKivShowLocator* L = GetFileShow(SysPathToString(P));
  ASSERT_NE(L, nullptr);
  auto* Src = dynamic_cast<TMappedFileSource*>(L->Accessor->GetSource());
  ASSERT_NE(Src, nullptr);
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"X"), "end of chain") << "a chain of two redirections is followed";
  EXPECT_TRUE(Src->MapError.empty());
  for (const char16_t* Name : {u"a", u"B", u"self"}) {
    // Cleared before each name so that the error of the previous lookup cannot satisfy the check
    // below.
    Src->MapError.clear();
    EXPECT_EQ(LocatorReadAll(L->Accessor, Name), "<nil>");
    EXPECT_NE(Src->MapError.find(u"cycle"), String::npos) << WideStringToUTF8(Name);
  }
  TRefObject::Free(L);
}

struct TFileMapItemCase {
  const char16_t* Text;
  const char16_t* Key;    // nullptr: no mapping
  const char16_t* Value;
};

class FileMapItemTest : public testing::TestWithParam<TFileMapItemCase> {};

TEST_P(FileMapItemTest, Parses) {
  const TFileMapItemCase& C = GetParam();
  String Key, Value;
  const bool Ok = TMappedFileSource::ParseFileMapItem(C.Text, Key, Value);
  // A refused item has no expected key or value, so Key and Value are not looked at.
  if (!C.Key) {
    EXPECT_FALSE(Ok);
    return;
  }
  ASSERT_TRUE(Ok);
  EXPECT_EQ(Key, C.Key);
  EXPECT_EQ(Value, C.Value);
}

// An "=" inside quotes belongs to the key or value: "a=b"=c splits after the closing quote, while
// "k=v" quoted as a whole has no separator left. A leading ";" and outer blanks are dropped, and
// an empty key or value is refused.
INSTANTIATE_TEST_SUITE_P(Items, FileMapItemTest,
                         testing::Values(TFileMapItemCase{u";\"C:\\Pics\\a.jpg\"=\"b.jpg\"", u"C:\\Pics\\a.jpg", u"b.jpg"},
                                         TFileMapItemCase{u"\"a=b\"=c", u"a=b", u"c"},
                                         TFileMapItemCase{u"x=\"a=b\"", u"x", u"a=b"},
                                         TFileMapItemCase{u"  k  =  v  ", u"k", u"v"},
                                         TFileMapItemCase{u"\"k=v\"", nullptr, nullptr},
                                         TFileMapItemCase{u"k=", nullptr, nullptr},
                                         TFileMapItemCase{u"k=\"", nullptr, nullptr},
                                         TFileMapItemCase{u"=v", nullptr, nullptr},
                                         TFileMapItemCase{u"no equals", nullptr, nullptr}));

TEST(MappedFileSourceTest, FirstMappingWins) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString("[FileMap]\n;n=first\n;N=second\nn=plain item: its value holds no mapping\n"));
  auto Src = MakeRef<TMappedFileSource>();
  Src->LoadFileMappings(Ini->FindSection(u"FileMap"));
  // A null section must leave the mappings already loaded in place, which the lookups below
  // confirm.
  Src->LoadFileMappings(nullptr);
  ASSERT_NE(Src->FindMapping(u"n"), nullptr);
  EXPECT_EQ(*Src->FindMapping(u"n"), u"first");
  EXPECT_EQ(Src->FindMapping(u"plain item"), nullptr);
}

TEST(MappedFileSourceTest, RotationSectionTurnsPictures) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(
      "[RotationState]\n;\"IMG1.JPG\"=6\n;\"img3.jpg\"=3\n;\"img8.jpg\"=8\n;\"one.jpg\"=1\n;\"two.jpg\"=2\n"
      "\"plain.jpg\"=6\n;\"bad.jpg\"=6x\n"));
  auto Src = MakeRef<TMappedFileSource>();
  Src->LoadRotations(Ini->FindSection(u"RotationState"));
  ASSERT_TRUE(Src->LoadFilter);

  // 6, 3 and 8 select a filter, while 1 and 2 leave the picture as it is. An entry without the
  // leading ";" or with a value that is not a plain number, such as 6x, is ignored.
  struct {
    const char16_t* Name;
    TBitmapFilter Filter;
    bool Swapped;
  } const Cases[] = {{u"img1.jpg", ROTATE90CW, true},  {u"IMG3.JPG", ROTATE180, false},
                     {u"img8.jpg", ROTATE90CCW, true}, {u"one.jpg", nullptr, false},
                     {u"two.jpg", nullptr, false},     {u"plain.jpg", nullptr, false},
                     {u"bad.jpg", nullptr, false},     {u"other.jpg", nullptr, false}};
  for (const auto& C : Cases) {
    TImageParams P;
    P.FileName = C.Name;
    // The sides differ so that a quarter turn shows: LoadFilter itself changes 40 x 30 into 30 x
    // 40, while a half turn keeps the size.
    P.Size = {40, 30};
    EXPECT_EQ(Src->LoadFilter(P), C.Filter) << WideStringToUTF8(C.Name);
    EXPECT_EQ(P.Size.cx, C.Swapped ? 30 : 40) << WideStringToUTF8(C.Name);
  }
}

TEST(MappedFileSourceTest, NoRotationSectionKeepsDefaultFilter) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString("[RotationState]\n;\"a.jpg\"=2\n"));
  auto Src = MakeRef<TMappedFileSource>();
  Src->LoadRotations(Ini->FindSection(u"RotationState"));
  Src->LoadRotations(nullptr);
  EXPECT_FALSE(Src->HasRotations());
  EXPECT_FALSE(Src->LoadFilter);
}

TEST_F(ShowLocatorTest, ExeShowReadsPackedItems) {
  const std::string Exe = Temp.SysPath() + "/show.exe";
  LocatorWriteFile(Temp.SysPath() + "/outside.txt", "real file");
  LocatorWriteFile(Exe, LocatorPackShow({{"Project.kiv",
                                          "[Main]\nKivVersion=12\n[FileMap]\n;alias.txt=[packed].txt\n"
                                          ";outside=" + Temp.SysPath() + "/outside.txt\n",
                                          pm_Deflate},
                                         {"clip.mp4|3", "third stream", pm_Store},
                                         {"[packed].txt", "packed text", pm_Store},
                                         {"secret.bin", "enciphered bytes", pm_Crypt}},
                                        std::string(100, 'X')));
  String Error = u"unchanged";
  TKivShowLocator* L = GetExeShow(SysPathToString(Exe), Error);
  ASSERT_NE(L, nullptr) << WideStringToUTF8(Error);
  EXPECT_TRUE(L->IsExe);
  EXPECT_EQ(L->ProjectVersion, u"12");
  // Without opt_exefn in the packed project, the base folder is the one that holds the program
  // file.
  EXPECT_EQ(L->Accessor->BaseFolder, Temp.Path() + u"/");
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"[packed].txt"), "packed text");
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"ALIAS.TXT"), "packed text");
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"secret.bin"), "enciphered bytes");
  // A packed name is looked up as it stands, never cut at "|" nor read from
  // the file system, not even through the map.
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"clip.mp4|3"), "third stream");
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"clip.mp4"), "<nil>");
  EXPECT_EQ(LocatorReadAll(L->Accessor, u"outside"), "<nil>");
  ASSERT_TRUE(SetCurrentShow(L, false));
  EXPECT_EQ(CurrentShow, L);
}

TEST_F(ShowLocatorTest, ExeShowErrors) {
  String Error;
  EXPECT_EQ(GetExeShow(Temp / u"none.exe", Error), nullptr);
  EXPECT_EQ(Error, u"Slideshow File not Found");

  LocatorWriteFile(Temp.SysPath() + "/plain.exe", "no trailer here");
  Error.clear();
  EXPECT_EQ(GetExeShow(Temp / u"plain.exe", Error), nullptr);
  EXPECT_FALSE(Error.empty());

  // The trailer and directory are sound here, but there is no Project.kiv item, so the failure
  // comes from a later step than in the cases above.
  LocatorWriteFile(Temp.SysPath() + "/noini.exe", LocatorPackShow({{"other.txt", "x"}}));
  Error.clear();
  EXPECT_FALSE(OpenExeShow(Temp / u"noini.exe", Error, false));
  EXPECT_EQ(Error, u"Executable SlideShow Open Error");
}

TEST(KivUnpackTest, DamagedTrailersCloseTheReader) {
  TTempFolder T;
  const std::string Good = LocatorPackShow({{"a", "bytes"}});
  // The trailers break at different steps: no marker, an offset outside the show, an unreadable
  // directory, or an impossible show length. Cutting 12 bytes from Good removes its 8-byte offset
  // and 4-byte marker so that both can be written anew.
  const std::string Cases[] = {
      "",  ".dne", std::string(8, '\xff') + ".dne",  // offset -1
      std::string(8, '\x7f') + ".dne",              // offset past the end
      Good.substr(0, Good.size() - 12) + std::string(8, '\0') + ".dne" + std::string(8, '\x7f'),
      "garbage" + std::string(8, '\0') + ".dne",    // directory not deflate data
      std::string(8, '\0') + ".dne" + std::string(7, '\0') + "\x80",  // show length below zero
      Good + std::string(8, '\x7f')};                                  // show length past the file
  int N = 0;
  for (const std::string& Bytes : Cases) {
    const std::string P = T.SysPath() + "/d" + std::to_string(N++);
    LocatorWriteFile(P, Bytes);
    auto U = MakeRef<TKivUnpack>(SysPathToString(P));
    // N has already moved on, so a failure printed with 1 concerns file d0.
    EXPECT_FALSE(U->GetOpend()) << N;
    int64_t Pos, Size;
    int32_t Method;
    EXPECT_FALSE(U->GetFileInfo(u"a", Pos, Size, Method));
    EXPECT_EQ(U->GetSrcDup(), nullptr);
  }
}

TEST_F(ShowLocatorTest, ColorManagementSettings) {
  // Naming a profile marks it as custom even when "*" would select the same one, as FunkyRGB
  // shows. A profile that cannot be found falls back to SRGB and is not custom.
  struct {
    std::string Setting;
    TColorProfile* Expected;
    bool Custom;
  } const Cases[] = {{"*", FUNKYRGB, false},
                     {"adobergb", ADOBERGB, true},
                     {"?", SRGB, false},
                     {"FunkyRGB", FUNKYRGB, true},
                     {"/no/such/profile.icc", SRGB, false}};
  for (const auto& C : Cases) {
    DisableColorManagement = false;
    TKivShowLocator* L = GetFileShow(SysPathToString(Project("ColorManagement=" + C.Setting)));
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(DefColorProfile(), C.Expected) << C.Setting;
    EXPECT_EQ(CustomProfileActive, C.Custom) << C.Setting;
    EXPECT_FALSE(DisableColorManagement) << C.Setting;
    TRefObject::Free(L);
  }
  // The loop left DisableColorManagement false, so the true value below must come from opening
  // this show.
  TKivShowLocator* L = GetFileShow(SysPathToString(Project("KivVersion=1")));
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(DisableColorManagement) << "no setting turns colour management off";
  TRefObject::Free(L);
}

TEST_F(ShowLocatorTest, RestoreShowBringsBackTheKeptShow) {
  TKivShowLocator* A = GetFileShow(SysPathToString(Project("ColorManagement=adobergb")));
  ASSERT_TRUE(SetCurrentShow(A, false));
  const std::string PB = Temp.SysPath() + "/b.kiv";
  LocatorWriteFile(PB, "[Main]\nColorManagement=*\n");
  // The true argument keeps A aside instead of dropping it, which is what RestoreShow relies on.
  ASSERT_TRUE(OpenFileShow(SysPathToString(PB), true));
  EXPECT_NE(CurrentShow, A);
  EXPECT_EQ(DefColorProfile(), FUNKYRGB);
  EXPECT_TRUE(RestoreShow());
  EXPECT_EQ(CurrentShow, A);
  EXPECT_EQ(DefColorProfile(), ADOBERGB) << "A's colour settings apply again";
  EXPECT_TRUE(CustomProfileActive);
  // Nothing is kept any more, so the call reports false and still takes A down, leaving no current
  // show. The test must not free A itself.
  EXPECT_FALSE(RestoreShow());
  EXPECT_EQ(CurrentShow, nullptr);
  EXPECT_FALSE(SetCurrentShow(nullptr, false));
}

TEST_F(ShowLocatorTest, ColorHookPassesOnOrAnswersPackedTables) {
  // With no current show the hook answers what the function before it does.
  EXPECT_EQ(COLORTRANSFORMFUNC, &ExeColorTransformFunc);
  ASSERT_NE(ShowLocatorPrevTransformFunc(), nullptr);
  TColorTransform* Direct = ExeColorTransformFunc(SRGB, ADOBERGB);
  TColorTransform* Before = ShowLocatorPrevTransformFunc()(SRGB, ADOBERGB);
  // Two calls may build separate objects, so only null against null and the dynamic types are
  // compared, not the pointers.
  ASSERT_EQ(Direct == nullptr, Before == nullptr);
  if (Direct) {
    EXPECT_EQ(typeid(*Direct), typeid(*Before));
  }
  TRefObject::Free(Direct);
  TRefObject::Free(Before);

  const std::string Exe = Temp.SysPath() + "/cm.exe";
  LocatorWriteFile(Exe, LocatorPackShow({{"Project.kiv", "[Main]\nColorManagement=sRGB\n"}}));
  String Error;
  ASSERT_TRUE(OpenExeShow(SysPathToString(Exe), Error, false)) << WideStringToUTF8(Error);
  ASSERT_FALSE(CustomProfileActive);
  // No table stored for the profile: the shared identity transform.
  TColorTransform* T = ExeColorTransformFunc(ADOBERGB, SRGB);
  TEmptyColorTransform* Empty = GetEmptyColorTransform();
  EXPECT_EQ(T, Empty);
  // T and Empty are the same object but two references, so both have to be released.
  TRefObject::Free(T);
  TRefObject::Free(Empty);
}

}  // namespace
