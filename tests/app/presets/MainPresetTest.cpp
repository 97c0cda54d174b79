// The shipped preset "Main" end to end: a generated clip becomes a project
// that saves and opens for rendering unchanged; the files of a built project
// are its clips and its template's resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <vector>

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
#include "project/model/ProjectFiles.h"

namespace {

// The shipped presets are read in place, by a path relative to the test data folder, so moving
// either folder breaks these tests.
String PresetFolder() { return SysPathToString(std::string(TestDataDir()) + "/../../resources/PresetList"); }

// Pins what the other tests here build on: with Resolution left at "Auto" the project takes the
// size of its clip, and the template text of the test below carries the same MinorVersion, 34.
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
  // ProbeVideoFile is a global function pointer, swapped while the project is built. With the
  // FFmpeg probe the size and length checked below come from the generated clip itself.
  ProbeVideoFile = &FFProbeVideoFile;
  TTestClips Clips;
  // One second at 25 frames per second: the probe computes 1000000 * 25 / 1e6 = 25 frames.
  const std::string Clip = Clips.Make("trip.mp4", TestSource("64x36", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  TRef<TKIVVideoPreset> P = TRef<TKIVVideoPreset>::Adopt(LoadPreset(u"Main", PresetFolder()));
  ASSERT_TRUE(P);
  // Changed from the preset so that the check on MainVideo below shows a property value travelling
  // from the preset through the builder into the project.
  P->FindProp(Data2ByteString("Mute"))->SetPropValue(Data2ByteString("1"));
  TRef<TStringList> Files = MakeRef<TStringList>();
  Files->Add(SysPathToString(Clip));
  TRef<TVideoConvertBuilder> B = MakeRef<TVideoConvertBuilder>(Files.Get());
  TRef<TIniFile> Built = TRef<TIniFile>::Adopt(B->GetKivIni(P.Get(), -1, INT32_MAX));
  ProbeVideoFile = Saved;
  ASSERT_TRUE(Built);
  const String Project = SysPathToString(Clips.Path("trip.kivx"));
  ASSERT_TRUE(Built->SaveToFile(Project));
  // The text as the builder saved it, kept for the comparison at the end, because the same path is
  // written again after opening.
  const std::string Text = TTestClips::Read(Clips.Path("trip.kivx"));

  // Both start as true, so the checks for false pass only if opening really writes them.
  bool Newer = true, Converted = true;
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(
      OpenKivProjectFile(Project, u"/nowhere/All/Buttons/", u"12.00", false, Newer, Converted, true));
  ASSERT_TRUE(Ini);
  EXPECT_FALSE(Newer);
  EXPECT_FALSE(Converted);
  // Resolution was not touched, so the 64x36 of the clip becomes the screen size.
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_width", u"")), "64");
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_scr_height", u"")), "36");
  // The clip's one second, in milliseconds.
  EXPECT_EQ(S(Ini->ReadString(u"Times", u"opt_synchpos1", u"")), "1000");
  // The output is named after the source and lies beside it: trip.mp4 gives trip.converted.mp4.
  EXPECT_EQ(S(Ini->ReadString(u"Main", u"opt_vidmp4fn", u"")), Clips.Path("trip.converted.mp4"));
  TIniSection* Slide = Ini->FindSection(u"Slide1");
  // Looked up by type, so the check does not depend on the object's name. The pointer is used on
  // the next line, hence the ASSERT.
  TIniObject* Effect = FindIniObjectByType(Slide, u"AnEffect", nullptr);
  ASSERT_NE(Effect, nullptr);
  EXPECT_EQ(S(Effect->GetString(u"ref", u"")), "quick");
  EXPECT_EQ(S(FindIniObject(Slide->FindObject(u"Container"), u"MainVideo")->GetString(u"Mute", u"")), "1");
  EXPECT_EQ(S(FindIniObject(Slide->FindObject(u"Container"), u"MainVideo")->GetString(u"FileName", u"")), Clip);
  // Nothing in the project changed on the way.
  ASSERT_TRUE(Ini->SaveToFile(Project));
  // Comparing whole texts also catches keys that were added, dropped or reordered, which the
  // single reads above would miss.
  const std::string After = TTestClips::Read(Clips.Path("trip.kivx"));
  EXPECT_EQ(After, Text);
}

// The files a built project lists are its sources and what its template
// names; a source removed afterwards is reported missing.
TEST(MainPreset, BuiltProjectListsItsClipsAndTheTemplateResources) {
  // The built projects go straight to the listing and not through OpenKivProjectFile, so the
  // converter is not installed here.
  InstallSyncFunctions();
  auto Saved = ProbeVideoFile;
  ProbeVideoFile = &FFProbeVideoFile;
  TTestClips Clips;
  const std::string A = Clips.Make("a.mp4", TestSource("64x36", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  const std::string B = Clips.Make("b.mp4", TestSource("48x32", "25", "1") + " -c:v libx264 -pix_fmt yuv420p");
  TTempFolder Tmp;
  // These two lie outside the preset archive; the template names them by full path.
  const std::string Bg = Tmp.SysPath() + "/bg.jpg", Logo = Tmp.SysPath() + "/logo.png";
  std::ofstream(Bg) << "background";
  std::ofstream(Logo) << "logo";
  // The folder name has to match Theme=glass in the template, and its parent has to be the
  // ButtonsFolder set in Listing.
  std::filesystem::create_directories(Tmp.SysPath() + "/Buttons/glass");
  std::ofstream(Tmp.SysPath() + "/Buttons/glass/btn.ini") << "[Main]\n";
  std::ofstream(Tmp.SysPath() + "/Buttons/glass/face.png") << "face";
  // A template naming a background picture, a logo and a button theme.
  ZipPreset(Tmp, "Framed",
            {{"preset.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<template name=\"Framed\" filename=\"Framed.kivx\">"
              "<body><properties/><slide><sectionlink section=\"Slide1\"/></slide></body></template>\n"},
             {"Framed.kivx", "[Main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=36\nopt_bstyle=2\nopt_bfn=" +
                                 Bg + "\nopt_logo=1\nopt_logo_fn=" + Logo +
                                 "\n[Slide1]\nobject Container:Root\n  object MainVideo:Video\n    ImageIndex=1\n"
                                 "    FileName=\n  end\n  object Go:Button\n    Theme=glass\n  end\nend\n"}});
  // The order matters: the plain listing is compared unsorted with A, B.
  TRef<TStringList> Sources = MakeRef<TStringList>();
  Sources->Add(SysPathToString(A));
  Sources->Add(SysPathToString(B));
  // One builder serves both presets, so the two projects differ only by their template.
  TRef<TVideoConvertBuilder> Builder = MakeRef<TVideoConvertBuilder>(Sources.Get());
  TRef<TKIVVideoPreset> Plain = TRef<TKIVVideoPreset>::Adopt(LoadPreset(u"Main", PresetFolder()));
  TRef<TKIVVideoPreset> Framed = Load(Tmp, u"Framed");
  ASSERT_TRUE(Plain && Framed);
  TRef<TIniFile> PlainIni = TRef<TIniFile>::Adopt(Builder->GetKivIni(Plain.Get(), -1, INT32_MAX));
  TRef<TIniFile> FramedIni = TRef<TIniFile>::Adopt(Builder->GetKivIni(Framed.Get(), -1, INT32_MAX));
  ProbeVideoFile = Saved;
  ASSERT_TRUE(PlainIni && FramedIni);

  // Lists a project's files with a new TGetProjFiles on each call, so that a second listing of the
  // same project sees the disk as it is then. Unique picks all files, otherwise the missing ones.
  auto Listing = [&](TIniFile* Ini, bool Unique) {
    TRef<TGetProjFiles> G = MakeRef<TGetProjFiles>();
    G->ButtonsFolder = SysPathToString(Tmp.SysPath() + "/Buttons");
    G->VideoStylesFolder = SysPathToString(Tmp.SysPath() + "/Styles");
    G->ProjectFile = SysPathToString(Clips.Path("built.kivx"));
    G->UpdateList(true, Ini, nullptr);
    std::vector<std::string> Out;
    // L belongs to G, so its strings are copied into Out before G goes at the return.
    TStringList* L = Unique ? G->UniqueFiles : G->MissingFiles;
    for (int32_t I = 0; I < L->GetCount(); ++I) Out.push_back(S(L->GetString(I)));
    return Out;
  };
  const std::vector<std::string> PlainFiles = {A, B};
  EXPECT_EQ(Listing(PlainIni.Get(), true), PlainFiles) << "the shipped template names no resources";
  const std::string Face = Tmp.SysPath() + "/Buttons/glass/face.png";
  const std::string BtnIni = Tmp.SysPath() + "/Buttons/glass/btn.ini";
  // Both sides are sorted because the order of clips and resources is not what is tested. Six
  // files are expected: two clips, background, logo and the two files of the button theme.
  std::vector<std::string> Framed1 = Listing(FramedIni.Get(), true);
  std::sort(Framed1.begin(), Framed1.end());
  std::vector<std::string> Expected = {A, B, Bg, Logo, BtnIni, Face};
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Framed1, Expected);
  // The baseline for the removal below: while every file exists, nothing is reported.
  EXPECT_TRUE(Listing(FramedIni.Get(), false).empty());

  // The projects in memory still name B; only the disk has changed. Each listing must now report
  // that one file and nothing else.
  std::filesystem::remove(B);
  const std::vector<std::string> Missing = {B};
  EXPECT_EQ(Listing(PlainIni.Get(), false), Missing);
  EXPECT_EQ(Listing(FramedIni.Get(), false), Missing);
}

}  // namespace
