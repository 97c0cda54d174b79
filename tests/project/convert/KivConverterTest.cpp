/*
 * Checks which converter a project text gets, judged by the MinorVersion stamp in [main] and the
 * target version the caller asks for. ConvertToVer makes the choice and may already convert;
 * GetIniFile then gives the tree, and ConvertTo writes the project to a stream. The tests adopt
 * the returned converter and tree into TRef, which releases them. A converter may go on reading
 * the caller's stream, so the stream is declared first and dies last.
 */
#include "project/convert/KivConverter.h"

#include <gtest/gtest.h>

#include "ConvertTestUtil.h"
#include "TempFolder.h"

namespace {

// Registered during static initialisation, before the tests run. googletest takes ownership of the
// environment, so nothing here deletes it; the variable exists to make the call happen.
const ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new ConverterEnvironment);

// The folder given for path_buttons comes back as PathToButtons in a converted tree, which is how
// tests tell a conversion from a copy.
String Answer(TConverterParamType T) { return T == path_buttons ? u"/res/All/Buttons/" : u"0"; }

std::string Project(int MinorVersion) {
  return "[main]\nMinorVersion=" + std::to_string(MinorVersion) + "\nopt_scr_width=640\n[Slide1]\nSlideID=a\n";
}

TEST(ConvertToVer, CurrentProjectIsCopiedOnceAndParsedFromItsOwnStream) {
  auto S = TextStream(Project(34));
  TRef<TKivConverter> C = TRef<TKivConverter>::Adopt(ConvertToVer(S.Get(), 1200, u"p.kivx", Answer));
  ASSERT_TRUE(C);
  EXPECT_EQ(C->FromVersion, 1100);
  EXPECT_EQ(C->ToVersion, 1100);
  // No conversion ran, so the converter still reads the caller's stream; S must outlive C.
  EXPECT_EQ(C->Stream, S.Get());
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(GetIniFile(C.Get()));
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Read(Ini.Get(), u"main", u"opt_scr_width"), "640");
  // The copy path leaves the text alone: no PathToButtons, no new stamp.
  EXPECT_EQ(Read(Ini.Get(), u"main", u"PathToButtons"), "<none>");
}

TEST(ConvertToVer, ConvertedTextThatClaimsANewerFormatStaysReadable) {
  // The factory reads "[main ]" as another section, the tree as [main]: the
  // converted text then claims format 99 and the newer converter reads the
  // loop's own memory stream, which must outlive the loop.
  auto S = TextStream("[main ]\nMinorVersion=99\n[main]\nMinorVersion=20\n");
  TRef<TKivConverter> C = TRef<TKivConverter>::Adopt(ConvertToVer(S.Get(), 1200, u"p.kivx", Answer));
  ASSERT_TRUE(C);
  EXPECT_TRUE(dynamic_cast<TNewerVersionConverter*>(C.Get()));
  EXPECT_NE(C->Stream, S.Get());
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(GetIniFile(C.Get()));
  ASSERT_TRUE(Ini);
  EXPECT_EQ(C->FromVersion, NewerProgramVersion);
}

TEST(ConvertToVer, CopyPathWritesTheStreamByteForByte) {
  // The line without an equals sign and the mix of LF and CRLF mark a raw copy, since the
  // comparison is made on the exact bytes.
  const std::string Text = Project(34) + "odd line without equals\r\n";
  auto S = TextStream(Text);
  TRef<TKivConverter> C = TRef<TKivConverter>::Adopt(ConvertToVer(S.Get(), 1100, u"p.kivx", Answer));
  ASSERT_TRUE(C);
  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  EXPECT_TRUE(C->ConvertTo(Out.Get()));
  EXPECT_EQ(StreamText(Out.Get()), Text);
}

// ConvertedInLoop says whether ConvertToVer itself has already converted the project and left the
// tree in ConvertedIni.
struct TOldCase {
  int32_t Target;
  bool ConvertedInLoop;
};

class OldProject : public ::testing::TestWithParam<TOldCase> {};

// Format 33 is version 900 and converts to 1100. With a target of 1200 the tree is ready when
// ConvertToVer returns; with 1100 ConvertedIni is still null and GetIniFile has to bring the
// conversion about. The tree must come out the same either way.
TEST_P(OldProject, IsConvertedOnceAndKeepsItsTree) {
  auto S = TextStream(Project(33));
  TRef<TKivConverter> C = TRef<TKivConverter>::Adopt(ConvertToVer(S.Get(), GetParam().Target, u"p.kivx", Answer));
  ASSERT_TRUE(C);
  EXPECT_EQ(C->FromVersion, 900);
  EXPECT_EQ(C->ToVersion, 1100);
  auto* K = dynamic_cast<TKivConverter1*>(C.Get());
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->ConvertedIni != nullptr, GetParam().ConvertedInLoop);
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(GetIniFile(C.Get()));
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Read(Ini.Get(), u"main", u"MinorVersion"), "34");
  EXPECT_EQ(Read(Ini.Get(), u"main", u"PathToButtons"), "/res/All/Buttons/");
  EXPECT_EQ(Read(Ini.Get(), u"Slide1", u"SlideID"), "a");
}

INSTANTIATE_TEST_SUITE_P(Targets, OldProject, ::testing::Values(TOldCase{1200, true}, TOldCase{1100, false}));

TEST(ConvertToVer, NewerProjectIsLoadedUnchanged) {
  auto S = TextStream(Project(35));
  TRef<TKivConverter> C = TRef<TKivConverter>::Adopt(ConvertToVer(S.Get(), 1200, u"p.kivx", Answer));
  ASSERT_TRUE(C);
  EXPECT_NE(dynamic_cast<TNewerVersionConverter*>(C.Get()), nullptr);
  EXPECT_EQ(C->FromVersion, 1101);
  EXPECT_EQ(C->ToVersion, 1101);
  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  // A newer format cannot be written back: ConvertTo refuses and leaves the output empty, yet the
  // tree can still be read.
  EXPECT_FALSE(C->ConvertTo(Out.Get()));
  EXPECT_EQ(Out->GetSize(), 0);
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(GetIniFile(C.Get()));
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Read(Ini.Get(), u"main", u"MinorVersion"), "35");
}

TEST(ConvertToVer, DeclinesWhatNoConverterReads) {
  for (const char* Text : {"[main]\nopt_scr_width=1\n", "[main]\nMinorVersion=0\n", "[main]\nMinorVersion=-3\n",
                           "[main]\nMinorVersion=abc\n", "", "[other]\nMinorVersion=34\n"}) {
    auto S = TextStream(Text);
    EXPECT_EQ(ConvertToVer(S.Get(), 1200, u"p.kivx", Answer), nullptr) << Text;
  }
  // A target below what the converter writes.
  auto Old = TextStream(Project(33));
  // Format 33 is itself version 900, but its converter writes 1100, which is above the target.
  EXPECT_EQ(ConvertToVer(Old.Get(), 900, u"p.kivx", Answer), nullptr);
}

TEST(ConvertToVer, EveryFormatFromOneIsConverted) {
  for (int MV = 1; MV < CurrentMinorVersion; ++MV) {
    auto S = TextStream(Project(MV));
    TKivConverter* C = ConvertToVer(S.Get(), 1200, u"p.kivx", Answer);
    EXPECT_NE(C, nullptr) << MV;
    // The raw pointer carries a reference that has to be released by hand.
    TRefObject::Free(C);
  }
}

TEST(ConvertToVer, VersionTable) {
  const std::pair<int, int> Table[] = {{1, 448},  {9, 448},  {10, 500}, {11, 558}, {12, 559}, {13, 560},
                                       {14, 570}, {15, 600}, {16, 650}, {17, 700}, {18, 750}, {19, 752},
                                       {20, 799}, {21, 800}, {22, 889}, {33, 900}, {34, 1100}, {35, 1101},
                                       {99, 1101}, {0, 0},   {-1, 0}};
  // Formats 9 and 33 close ranges that share a version (448 and 900). Anything above 34 is capped
  // at 1101, and zero or less gives 0, meaning no version.
  for (auto [MV, Version] : Table) EXPECT_EQ(ProgramVersionOfMinorVersion(MV), Version) << MV;
}

TEST(ConvertServices, MissingFileGivesNil) {
  TTempFolder Tmp;
  EXPECT_EQ(TConvertServices::GetFileStream(Tmp / u"missing.kivx"), nullptr);
}

TEST(FitRatioInScreen, FitsTheRatioInside) {
  // 1080 x 1.6 = 1728 fits into the width, so the height is kept. For 2.0 the width would be 2160,
  // so the width stays 1920 and the height becomes 1920 / 2 = 960.
  EXPECT_EQ(FitRatioInScreen(TSize{1920, 1080}, 1.6f), (TSize{1728, 1080}));
  EXPECT_EQ(FitRatioInScreen(TSize{1920, 1080}, 2.0f), (TSize{1920, 960}));
  EXPECT_EQ(GetScreenSizeFunc(), (TSize{1920, 1080}));
}

}  // namespace
