/*
 * Checks how a packed preset is read and how its property values live on. An archive holds
 * preset.xml, with trees of properties, keys and syncs, and a project template that supplies the
 * slide sections and the items keys copy from. The fixture loads one such preset for each test,
 * which then looks up items by path, sets values, saves or loads them through an ini section, or
 * duplicates the preset. The LoadPreset tests pack presets of their own and separate two outcomes:
 * null for a preset that is absent or unusable, an exception for an archive or template that is
 * refused or damaged.
 */
#include "app/presets/VideoPreset.h"

#include <gtest/gtest.h>

#include "PresetTestTools.h"
#include "base/ByteStringList.h"
#include "base/Exception.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"

namespace {

// [Subst] is the section named by the subst element of the preset; FindSrc looks up Logo and Speed
// inside its container.
constexpr const char* CPresetTemplate =
    "[Main]\nMinorVersion=34\n"
    "[Slide1]\nobject Container:Root\n  object MainVideo:Video\n    ImageIndex=1\n  end\nend\n"
    "[Subst]\nobject container:Root\n  object Logo:Image\n    FileName=logo.png\n  end\n  Speed=2\nend\n";

// The extra element ahead of template checks that the reader goes on to the template element
// instead of taking the first one. The two top keys differ in the case of High, which matters for
// FindKeyByProp. Quality has no default of its own, Nothing has neither value nor items, and Group
// holds only a nested property; SaveValues treats each of these differently.
constexpr const char* CPresetXML = R"(<?xml version="1.0" encoding="utf-8"?>
<other name="x"/>
<template name="Demo" filename="proj/Demo.kivx">
  <body>
    <properties>
      <prop guid="Quality" subtype="enum" caption="Quality">
        <prop guid="Low"/>
        <prop guid="High"/>
      </prop>
      <prop guid="Tags" subtype="list">
        <prop guid="a"/><prop guid="b"/><prop guid="c"/><prop guid="d"/>
      </prop>
      <prop guid="Spaced" subtype="list" separator=" / " default="none">
        <prop guid="a"/><prop guid="b"/><prop guid="c"/>
      </prop>
      <prop guid="Size" default="5"/>
      <prop guid="Mute" subtype="checkbox"><prop guid="on" value="1"/></prop>
      <prop guid="Group"><prop guid="Inner" default="7"/></prop>
      <prop guid="Nothing"/>
    </properties>
    <slide>
      <sectionlink section="Slide1"/>
      <subst section="Subst">
        <key guid="Quality:High" name="MainVideo:Q">
          <key name="MainVideo:Child" value="c"/>
        </key>
        <key guid="Quality:high" name="x"/>
      </subst>
      <synchronize source="A" dest="B">
        <sync fields="x"><sync dest="C" value="v"/></sync>
      </synchronize>
    </slide>
    <slide><sectionlink section="Main"/></slide>
  </body>
</template>
)";

// The preset is packed and loaded anew for every test, so a test may change values freely. Prop
// returns a bare pointer into P, or null for an unknown path.
class VideoPresetTest : public ::testing::Test {
protected:
  TTempFolder Tmp;
  TRef<TKIVVideoPreset> P;
  void SetUp() override {
    ZipPreset(Tmp, "Demo", {{"preset.xml", CPresetXML}, {"proj/Demo.kivx", CPresetTemplate}});
    P = Load(Tmp, u"Demo");
    ASSERT_TRUE(P);
  }
  TJXPropItem* Prop(const char* Path) { return P->FindProp(Data2ByteString(Path)); }
};

// The counts cover the top level only: the key and the sync nested inside others are reached
// through their parents. An index one past the end gives null.
TEST_F(VideoPresetTest, ReadsTheTrees) {
  EXPECT_EQ(S(P->GetName()), "Demo");
  EXPECT_EQ(P->GetPropCount(), 7);
  EXPECT_EQ(P->GetKeyCount(), 2);
  EXPECT_EQ(P->GetSyncCount(), 1);
  EXPECT_EQ(P->GetProps(7), nullptr);
  TJXSyncItem* Outer = P->GetSyncItems(0);
  TJXSyncItem* Inner = Outer->GetItems(0);
  EXPECT_EQ(S(Outer->GetSource()), "A");
  EXPECT_EQ(S(Inner->GetSource()), "A");  // inherited
  EXPECT_EQ(S(Inner->GetDest()), "C");
  EXPECT_EQ(S(Inner->GetValue()), "v");
  EXPECT_EQ(S(Outer->GetValue()), "");  // not inherited
  EXPECT_EQ(S(Outer->GetField()), "x");
}

// Empty items before the first filled one add nothing, while a later empty one keeps its place:
// with items 1 and 3 filled, Tags gives "a,,b" and not ",a,,b". Without a separator attribute a
// comma is used. In Spaced the empty middle item leaves two separators side by side.
TEST_F(VideoPresetTest, ListsJoinTheirItems) {
  TJXPropItem* Tags = Prop("Tags");
  Tags->GetItems(1)->SetPropValue(Data2ByteString("a"));
  Tags->GetItems(3)->SetPropValue(Data2ByteString("b"));
  EXPECT_EQ(S(Tags->PropValue()), "a,,b");
  TJXPropItem* Spaced = Prop("Spaced");
  EXPECT_EQ(S(Spaced->PropValue()), "none");  // all empty: the default
  Spaced->GetItems(0)->SetPropValue(Data2ByteString("a"));
  Spaced->GetItems(2)->SetPropValue(Data2ByteString("b"));
  EXPECT_EQ(S(Spaced->PropValue()), "a /  / b");
}

// Property lookup ignores case, but FullID returns the spelling of the XML, and that is what the
// keys are compared with. An empty path leads to the root of the properties.
TEST_F(VideoPresetTest, IdentifiersAndKeys) {
  TJXPropItem* High = Prop("quality:HIGH");
  ASSERT_NE(High, nullptr);
  EXPECT_EQ(S(High->FullID()), "Quality:High");
  EXPECT_EQ(Prop(""), P->Props);
  EXPECT_EQ(Prop("Quality:Medium"), nullptr);
  // Keys match the full identifier byte for byte: the first key, not the
  // lower-case one.
  TJXKeyItem* K = P->FindKeyByProp(High);
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(S(K->DstName()), "MainVideo:Q");
  EXPECT_EQ(P->FindKeyByProp(Prop("Size")), nullptr);
}

// Slides are found by their place in the preset and return the section their sectionlink names, so
// the second one gives Main. Sections and items are handed over to the caller, hence Adopt.
// FindSrc returns an object or a plain value, whichever the path leads to.
TEST_F(VideoPresetTest, TemplateSections) {
  TRef<TIniSection> Slide = TRef<TIniSection>::Adopt(P->GetSlideIni(0));
  ASSERT_TRUE(Slide);
  EXPECT_EQ(S(Slide->GetName()), "Slide1");
  TRef<TIniSection> Second = TRef<TIniSection>::Adopt(P->GetSlideIni(1));
  ASSERT_TRUE(Second);
  EXPECT_EQ(S(Second->GetName()), "Main");
  EXPECT_EQ(P->GetSlideIni(2), nullptr);
  EXPECT_EQ(P->GetSection(u"Missing"), nullptr);
  TRef<TIniItem> Logo = TRef<TIniItem>::Adopt(P->FindSrc(u"Logo"));
  ASSERT_TRUE(Logo);
  EXPECT_TRUE(Logo->IsA(ic_Object));
  TRef<TIniItem> Speed = TRef<TIniItem>::Adopt(P->FindSrc(u"Speed"));
  ASSERT_TRUE(Speed);
  EXPECT_EQ(S(Speed->GetValue()), "2");
  EXPECT_EQ(P->FindSrc(u"Missing"), nullptr);
}

TEST_F(VideoPresetTest, SaveValuesWritesStoredBlocksOnly) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  TIniSection* Sect = Ini->GetSection(u"Values");
  // A leftover from an earlier save: SaveValues must empty the section before it writes.
  Sect->SetString(u"stale", u"1");
  SaveValues(P.Get(), Sect);
  EXPECT_EQ(Sect->FindIdent(u"stale"), nullptr);
  auto Block = [&](const char16_t* Path) { return FindIniObject(Sect, Path); };
  auto Key = [&](const char16_t* Path, const char16_t* Name) {
    TIniObject* O = Block(Path);
    return O ? S(O->GetString(Name, u"-")) : std::string("no block");
  };
  // An enum without value or default falls back to its first item.
  EXPECT_EQ(S(Block(u"Quality")->GetValue()), "enum");
  EXPECT_EQ(Key(u"Quality", u"value"), "Low");
  EXPECT_EQ(Key(u"Quality", u"default"), "Low");
  // Size was never set, so its effective value is the default, and both are written.
  EXPECT_EQ(Key(u"Size", u"value"), "5");
  EXPECT_EQ(Key(u"Size", u"default"), "5");
  EXPECT_EQ(S(Block(u"Size")->GetValue()), "propitem");
  EXPECT_EQ(Key(u"Mute", u"value"), "1");
  // A block that stores nothing itself stays for its item.
  EXPECT_EQ(Key(u"Group", u"value"), "-");
  EXPECT_EQ(Key(u"Group:Inner", u"value"), "7");
  // With no value, no default and no items there is nothing to keep, so no block is made at all.
  EXPECT_EQ(Block(u"Nothing"), nullptr);

  Prop("Quality")->SetPropValue(Data2ByteString("High"));
  SaveValues(P.Get(), Sect);
  EXPECT_EQ(Key(u"Quality", u"value"), "High");
  // Once a value is set, the first item no longer serves as a default, and the second save drops
  // the default line written by the first.
  EXPECT_EQ(Key(u"Quality", u"default"), "-");
}

TEST_F(VideoPresetTest, LoadValuesKeepsUndecidedValues) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(
      "[V]\nobject Quality:enum\n  value=nodefine\nend\nobject Group:propitem\n  object Inner:propitem\n"
      "    VALUE=9\n  end\nend\n"));
  Prop("Quality")->SetPropValue(Data2ByteString("High"));
  Prop("Size")->SetPropValue(Data2ByteString("3"));
  // With true, a stored "nodefine" leaves the current value alone, so Quality keeps High. That
  // protects only a block that is present: Size has none and loses its 3. The key is found in
  // capitals as well.
  LoadValues(P.Get(), Ini->FindSection(u"V"), true);
  EXPECT_EQ(S(Prop("Quality")->Value), "High");
  EXPECT_EQ(S(Prop("Size")->Value), "");  // no block: cleared
  EXPECT_EQ(S(Prop("Group:Inner")->Value), "9");
  // With false the word is taken as an ordinary value and replaces High.
  LoadValues(P.Get(), Ini->FindSection(u"V"), false);
  EXPECT_EQ(S(Prop("Quality")->Value), "nodefine");
}

TEST_F(VideoPresetTest, DuplicateCopiesEffectiveValues) {
  Prop("Quality")->SetPropValue(Data2ByteString("High"));
  TRef<TKIVVideoPreset> D = TRef<TKIVVideoPreset>::Adopt(P->Duplicate());
  // Emptying the original after the copy shows that the two share no values. Clear keeps the tree,
  // so Quality can still be found.
  P->Clear();
  EXPECT_EQ(S(Prop("Quality")->PropValue()), "");
  TJXPropItem* Q = D->FindProp(Data2ByteString("Quality"));
  EXPECT_EQ(S(Q->Value), "High");
  TJXPropItem* Inner = D->FindProp(Data2ByteString("Group:Inner"));
  EXPECT_EQ(S(Inner->Value), "");  // a default stays a default
  EXPECT_EQ(S(Inner->PropValue()), "7");
  EXPECT_EQ(S(D->GetName()), "Demo");
  TRef<TIniSection> Slide = TRef<TIniSection>::Adopt(D->GetSlideIni(0));
  EXPECT_TRUE(Slide);
}

// An archive that is not there, one without preset.xml, XML that breaks off and XML without a
// template element all give null and no exception.
TEST(LoadPreset, MissingOrBrokenPresetsGiveNil) {
  TTempFolder Tmp;
  EXPECT_EQ(LoadPreset(u"None", Tmp.Path()), nullptr);
  ZipPreset(Tmp, "NoXML", {{"other.txt", "x"}});
  EXPECT_EQ(LoadPreset(u"NoXML", Tmp.Path()), nullptr);
  ZipPreset(Tmp, "BadXML", {{"preset.xml", "<template name='x'><body></template"}});
  EXPECT_EQ(LoadPreset(u"BadXML", Tmp.Path()), nullptr);
  ZipPreset(Tmp, "NoTemplate", {{"preset.xml", "<preset name='x'/>"}});
  EXPECT_EQ(LoadPreset(u"NoTemplate", Tmp.Path() + u"/"), nullptr);
}

// The template named by the preset must lie inside the preset's own folder.
TEST(LoadPreset, TemplateOutsideThePresetFolderIsNoTemplate) {
  TTempFolder Tmp;
  // The file outside is a complete template with the sections asked for below, so a null result
  // can come only from where it lies.
  std::ofstream(Tmp.SysPath() + "/outside.kivx") << CPresetTemplate;
  const std::string Abs = "<template name='A' filename='" + Tmp.SysPath() +
                          "/outside.kivx'><body><slide><sectionlink section='Slide1'/></slide></body></template>";
  PyZipPreset(Tmp, "Abs", {{"preset.xml", Abs}});
  TRef<TKIVVideoPreset> A = Load(Tmp, u"Abs");
  ASSERT_TRUE(A);
  EXPECT_EQ(A->GetSlideIni(0), nullptr);
  EXPECT_EQ(A->GetSection(u"Main"), nullptr);
  // The same file is reached by a relative path this time. The preset itself still loads in both
  // cases; only its template counts as absent.
  const std::string Up =
      "<template name='U' filename='../../outside.kivx'><body><slide><sectionlink section='Slide1'/></slide>"
      "</body></template>";
  PyZipPreset(Tmp, "Up", {{"preset.xml", Up}});
  TRef<TKIVVideoPreset> U = Load(Tmp, u"Up");
  ASSERT_TRUE(U);
  EXPECT_EQ(U->GetSlideIni(0), nullptr);
}

// A template that is there but does not load (its objects nest 40,000
// deep) is said as damaged, naming the file, when the project is built from
// it; a single value looked up in it is none.
TEST(LoadPreset, ADamagedTemplateIsSaidAsDamaged) {
  TTempFolder Tmp;
  // Each object opens inside the one before, and the same number of end lines closes them, so the
  // text is well formed and only its depth of 40,000 goes past the limit of 256.
  std::string Deep = "[Slide1]\n";
  for (int I = 0; I < 40000; ++I) Deep += "object o:Text\n";
  for (int I = 0; I < 40000; ++I) Deep += "end\n";
  ZipPreset(Tmp, "Deep", {{"preset.xml", CPresetXML}, {"proj/Demo.kivx", "[Main]\nMinorVersion=34\n" + Deep}});
  TRef<TKIVVideoPreset> D = Load(Tmp, u"Deep");
  ASSERT_TRUE(D);
  // Both ways into the template must report the damage. Main stands before the deep section and is
  // sound in itself, but the file loads as a whole or not at all.
  for (int Road = 0; Road < 2; ++Road) {
    try {
      TRef<TIniSection> Got = TRef<TIniSection>::Adopt(Road == 0 ? D->GetSlideIni(0) : D->GetSection(u"Main"));
      ADD_FAILURE() << "loaded on road " << Road;
    } catch (const Exception& E) {
      // The message begins with the path of the template, which is asked from TXMLVideoPreset, the
      // class behind the loaded preset.
      auto* X = dynamic_cast<TXMLVideoPreset*>(D.Get());
      ASSERT_TRUE(X);
      EXPECT_EQ(S(E.Message()), S(X->TemplateFileName()) +
                                    ": the file is damaged: its objects nest deeper than 256 levels");
    }
  }
  EXPECT_EQ(D->FindSrc(u"Logo"), nullptr);
}

TEST(LoadPreset, AnArchiveBeyondThePresetLimitsIsRefusedAndSaysWhichLimit) {
  // One entry of 65 MiB of zeros: a few kilobytes packed.
  TTempFolder Tmp;
  // Writes the archive with Python. 65 << 20 is 68157440 bytes, just over the limit of 67108864
  // (64 << 20) for one entry, yet far below the 256 MiB allowed in total, so it must be the entry
  // limit that is reported.
  const std::string Cmd = "python3 -c \"import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                          "z.writestr('preset.xml','<template name=\\'B\\'/>')\nz.writestr('big.bin',bytes(65<<20))\n"
                          "z.close()\" '" + Tmp.SysPath() + "/Bomb.kivjx'";
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  try {
    TRef<TKIVVideoPreset> P = Load(Tmp, u"Bomb");
    ADD_FAILURE() << "loaded";
  } catch (const Exception& E) {
    EXPECT_NE(S(E.Message()).find("more than the limit of 67108864 bytes for one entry"), std::string::npos)
        << S(E.Message());
  }
  EXPECT_EQ(PresetMaxTotalSize, int64_t(256) << 20);
}

// The preset.xml in this archive is acceptable; the second entry, whose name leads out of the
// folder, makes the whole load throw instead of being skipped.
TEST(LoadPreset, ArchiveEntryClimbingOutFails) {
  TTempFolder Tmp;
  PyZipPreset(Tmp, "Evil", {{"preset.xml", "<template name='E'/>"}, {"../evil.txt", "x"}});
  EXPECT_ANY_THROW(LoadPreset(u"Evil", Tmp.Path()));
}

}  // namespace
