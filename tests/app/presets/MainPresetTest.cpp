// The shipped preset "Main" end to end: a generated clip becomes a project
// that saves and opens for rendering unchanged.
#include <gtest/gtest.h>

#include <climits>

#include "../../media/ffmpeg/TestClips.h"
#include "FFProbe.h"
#include "PresetTestTools.h"
#include "TestPaths.h"
#include "app/presets/VideoConvertBuilder.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "project/convert/KivProjectConverter1.h"
#include "project/convert/OpenKivProject.h"
#include "project/format/IniQueries.h"

namespace {

String PresetFolder() { return SysPathToString(std::string(TestDataDir()) + "/../../resources/PresetList"); }

TEST(MainPreset, DescribesAPlainConversion) {
  TRef<TKIVVideoPreset> P = TRef<TKIVVideoPreset>::Adopt(LoadPreset(u"Main", PresetFolder()));
  ASSERT_TRUE(P);
  EXPECT_EQ(S(P->GetName()), "Main");
  EXPECT_EQ(S(P->FindProp(Data2ByteString("Resolution"))->PropValue()), "Auto");
  TRef<TIniSection> Main = TRef<TIniSection>::Adopt(P->GetSection(u"Main"));
  ASSERT_TRUE(Main);
  EXPECT_EQ(S(Main->GetString(u"MinorVersion", u"")), "34");
}

TEST(MainPreset, ClipBecomesAProjectThatOpensUnchanged) {
  InstallKivConverter1();
  InstallSyncFunctions();
  auto Saved = ProbeVideoFile;
  ProbeVideoFile = &FFProbeVideoFile;
  TTestClips Clips;
  const std::string Clip = Clips.Make("trip.mp4", TestSource("64x36", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  TRef<TKIVVideoPreset> P = TRef<TKIVVideoPreset>::Adopt(LoadPreset(u"Main", PresetFolder()));
  ASSERT_TRUE(P);
  P->FindProp(Data2ByteString("Mute"))->SetPropValue(Data2ByteString("1"));
  TRef<TStringList> Files = MakeRef<TStringList>();
  Files->Add(SysPathToString(Clip));
  TRef<TVideoConvertBuilder> B = MakeRef<TVideoConvertBuilder>(Files.Get());
  TRef<TIniFile> Built = TRef<TIniFile>::Adopt(B->GetKivIni(P.Get(), -1, INT32_MAX));
  ProbeVideoFile = Saved;
  ASSERT_TRUE(Built);
  const String Project = SysPathToString(Clips.Path("trip.kivx"));
  ASSERT_TRUE(Built->SaveToFile(Project));
  const std::string Text = TTestClips::Read(Clips.Path("trip.kivx"));

  bool Newer = true, Converted = true;
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(
      OpenKivProjectFile(Project, u"/nowhere/All/Buttons/", u"12.00", false, Newer, Converted, true));
  ASSERT_TRUE(Ini);
  EXPECT_FALSE(Newer);
  EXPECT_FALSE(Converted);
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_width", u"")), "64");
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_height", u"")), "36");
  EXPECT_EQ(S(Ini->ReadString(u"Times", u"opt_synchpos1", u"")), "1000");
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_vidmp4fn", u"")), Clips.Path("trip.converted.mp4"));
  TIniSection* Slide = Ini->FindSection(u"Slide1");
  TIniObject* Effect = FindIniObjectByType(Slide, u"AnEffect", nullptr);
  ASSERT_NE(Effect, nullptr);
  EXPECT_EQ(S(Effect->GetString(u"ref", u"")), "quick");
  EXPECT_EQ(S(FindIniObject(Slide->FindObject(u"Container"), u"MainVideo")->GetString(u"Mute", u"")), "1");
  EXPECT_EQ(S(FindIniObject(Slide->FindObject(u"Container"), u"MainVideo")->GetString(u"FileName", u"")), Clip);
  // Nothing in the project changed on the way.
  ASSERT_TRUE(Ini->SaveToFile(Project));
  const std::string After = TTestClips::Read(Clips.Path("trip.kivx"));
  EXPECT_EQ(After, Text);
}

}  // namespace
