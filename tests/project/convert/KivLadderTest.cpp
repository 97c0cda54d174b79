/*
 * Sends short projects with stamps from 29 to 33 through the version ladder and checks what its
 * upper rungs change. A text enters at the rung of its stamp and passes the later ones up to
 * format 34, so a test sees the sum of those steps. Results are compared as saved text or looked
 * up in the tree. The help page test changes a table shared by the whole process and has to
 * restore it.
 */
#include "project/convert/KivConverterSteps.h"

#include <gtest/gtest.h>

#include "ConvertTestUtil.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"

namespace {

// Drops carriage returns so that the expected texts can be written with plain "\n".
std::string Text(TIniFile* Ini) {
  TByteString V;
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  EXPECT_TRUE(Ini->SaveToStream(S.Get(), false));
  std::string T = StreamText(S.Get());
  std::string Out;
  for (char C : T)
    if (C != '\r') Out += C;
  return Out;
}

// Indented just as the tree is saved, because the format 33 test compares the whole text. The
// bodies of the other tests depend on its pairs: a box with opacity 0 and one with 40, images
// inside and outside a stencil.
constexpr const char* CBody =
    "[Slide1]\n"
    "object Container:Root\n"
    "  object Frame:Box\n"
    "    object k:KeyPoint\n      Opacity=0\n    end\n"
    "  end\n"
    "  object Seen:Box\n"
    "    object k:KeyPoint\n      Opacity=40\n    end\n"
    "  end\n"
    "  object T:Text\n    Rasterize=1\n  end\n"
    "  object s:MaskStencil\n"
    "    object i:Image\n    end\n"
    "    object v:ViewPort\n      object j:Image\n      end\n    end\n"
    "  end\n"
    "  object o:Image\n  end\n"
    "end\n";

TEST(KivLadder, Format33OnlyRewritesButtonsAndStamp) {
  TRef<TIniFile> Ini = Convert(std::string("[main]\nMinorVersion=33\n") + CBody);
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Text(Ini.Get()), std::string("[main]\nMinorVersion=34\nPathToButtons=/res/All/Buttons/\n") + CBody);
}

TEST(KivLadder, Format32TurnsFrameOnlyBoxesTransparentAndStopsTextRasterising) {
  TRef<TIniFile> Ini = Convert(std::string("[main]\nMinorVersion=32\n") + CBody);
  ASSERT_TRUE(Ini);
  TIniObject* Root = Ini->FindSection(u"Slide1")->FindObject(u"Container");
  auto Key = [&](const char16_t* Path, const char16_t* Name) {
    return StringToSysPath(FindIniObject(Root, Path)->GetString(Name, u"-"));
  };
  EXPECT_EQ(Key(u"Frame", u"FillMode"), "Solid");
  EXPECT_EQ(Key(u"Frame", u"Color1"), "0,0,0,0");
  EXPECT_EQ(Key(u"Frame", u"Color2"), "0,0,0,0");
  EXPECT_EQ(Key(u"Frame", u"Alpha1"), "0");
  EXPECT_EQ(Key(u"Frame", u"Alpha2"), "0");
  // The invisibility moves from the key point into the fill: clear colours with full opacity
  // replace opacity 0. Seen, at 40, is left as it was.
  EXPECT_EQ(Key(u"Frame:k", u"Opacity"), "100");
  EXPECT_EQ(Key(u"Seen", u"FillMode"), "-");
  EXPECT_EQ(Key(u"Seen:k", u"Opacity"), "40");
  EXPECT_EQ(Key(u"T", u"Rasterize"), "0");
  const std::string T = Text(Ini.Get());
  // The body has an image in a stencil, but a text entering at 32 has passed the rung that would
  // flag it.
  EXPECT_EQ(T.find("RestoreAlpha"), std::string::npos);
}

TEST(KivLadder, Format30RestoresAlphaOfImagesInStencilsOnly) {
  TRef<TIniFile> Ini = Convert(std::string("[main]\nMinorVersion=30\n") + CBody);
  ASSERT_TRUE(Ini);
  TIniObject* Root = Ini->FindSection(u"Slide1")->FindObject(u"Container");
  auto Alpha = [&](const char16_t* Path) { return StringToSysPath(FindIniObject(Root, Path)->GetString(u"RestoreAlpha", u"-")); };
  EXPECT_EQ(Alpha(u"s:i"), "1");
  // Only direct children of the stencil count: j sits in a viewport between.
  EXPECT_EQ(Alpha(u"s:v:j"), "-");
  EXPECT_EQ(Alpha(u"o"), "-");
}

TEST(KivLadder, Format29MovesTheVideoBossToTracks) {
  TRef<TIniFile> Ini = Convert(
      "[main]\nMinorVersion=29\nobject Boss:VideoBoss\n  object c:VideoClip\n    ClipGUID={1}\n  end\nend\n"
      "[Tracks]\nold=1\n");
  ASSERT_TRUE(Ini);
  EXPECT_EQ(FindIniObjectByType(Ini->FindSection(u"main"), u"VideoBoss", nullptr), nullptr);
  TIniSection* Tracks = Ini->FindSection(u"Tracks");
  // The old content of [Tracks] gives way to the children of the VideoBoss; the two are not
  // merged.
  EXPECT_EQ(Tracks->FindIdent(u"old"), nullptr);
  ASSERT_NE(Tracks->FindObject(u"c"), nullptr);
  EXPECT_EQ(StringToSysPath(Tracks->FindObject(u"c")->GetString(u"ClipGUID", u"")), "{1}");
}

TEST(KivLadder, HelpPagesOfFormat31) {
  const std::string Help = "[dialog_help]\nText=hello\n";
  // Any page but the known defaults stays, under the next free dialog name.
  TRef<TIniFile> Ini =
      Convert("[main]\nMinorVersion=31\n[dialog_startup]\nx=1\n[dialog_1_]\nSlideID=a\n" + Help);
  ASSERT_TRUE(Ini);
  EXPECT_EQ(Ini->FindSection(u"dialog_startup"), nullptr);
  EXPECT_EQ(Ini->FindSection(u"dialog_help"), nullptr);
  TIniSection* Moved = Ini->FindSection(u"dialog_2_");
  ASSERT_NE(Moved, nullptr);
  EXPECT_EQ(StringToSysPath(Moved->GetString(u"SlideID", u"")), "help");
  EXPECT_EQ(StringToSysPath(Moved->GetString(u"help", u"")), "1");
  EXPECT_EQ(StringToSysPath(Moved->GetString(u"Text", u"")), "hello");

  // A page equal to a default one is dropped.
  TRef<TIniFile> Page = MakeRef<TIniFile>();
  Page->LoadFromText(Data2ByteString(Help));
  const auto Saved = DefaultHelpPageDigests;
  // Makes this page count as a default one, so the test needs no real default text.
  DefaultHelpPageDigests[1] = HelpPageDigest(Page->FindSection(u"dialog_help"));
  TRef<TIniFile> Dropped = Convert("[main]\nMinorVersion=31\n" + Help);
  // Restored before the first ASSERT, which could leave the test early and let the changed table
  // reach other tests.
  DefaultHelpPageDigests = Saved;
  ASSERT_TRUE(Dropped);
  EXPECT_EQ(Dropped->FindSection(u"dialog_help"), nullptr);
  // The page was dropped, not renamed: dialog_1_ would have been the free name.
  EXPECT_EQ(Dropped->FindSection(u"dialog_1_"), nullptr);
}

}  // namespace
