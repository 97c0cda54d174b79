// The values of several files merged into what the property panel shows: a
// property the files differ on is marked undecided, blocks of one file only
// come in with their value when it is their default.
#include "app/presets/PresetValueMerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PresetTestTools.h"
#include "base/ByteString.h"
#include "ini/IniFile.h"

namespace {

// "path=value/default" of every block, depth first.
void DumpBlocks(TIniList* L, const std::string& Prefix, std::vector<std::string>& Out) {
  for (TIniObject* O = L->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    const std::string Path = Prefix + S(O->GetName());
    Out.push_back(Path + "=" + S(O->GetString(u"value", u"")) + "/" + S(O->GetString(u"default", u"")));
    DumpBlocks(O, Path + ":", Out);
  }
}

// Each text is one file's blocks (section [V]); the first is the start.
std::vector<std::string> Merge(std::initializer_list<const char*> Files) {
  std::vector<TRef<TIniFile>> Inis;
  for (const char* Text : Files) {
    Inis.push_back(MakeRef<TIniFile>());
    Inis.back()->LoadFromText(Data2ByteString(std::string("[V]\n") + Text));
  }
  TIniSection* Merged = Inis[0]->FindSection(u"V");
  for (size_t I = 1; I < Inis.size(); ++I) MergePresetValues(Merged, Inis[I]->FindSection(u"V"));
  std::vector<std::string> Out;
  DumpBlocks(Merged, "", Out);
  return Out;
}

TEST(PresetValueMerge, DifferingValuesAreUndecidedEqualOnesKept) {
  struct TCase {
    const char* Name;
    std::vector<const char*> Files;
    std::vector<std::string> Expected;
  };
  const TCase Cases[] = {
      {"equal values stay",
       {"object R:enum\n value=Auto\n default=Auto\nend\n", "object R:enum\n value=Auto\n default=Auto\nend\n"},
       {"R=Auto/Auto"}},
      {"different values",
       {"object R:enum\n value=1920x1080\nend\n", "object R:enum\n value=1280x720\nend\n"},
       {"R=NoDefine/"}},
      // The default counts where the value is empty.
      {"value against the same default",
       {"object M:checkbox\n default=0\nend\n", "object M:checkbox\n value=0\nend\n"},
       {"M=/0"}},
      {"one value, the other empty",
       {"object T:time\nend\n", "object T:time\n value=500\nend\n"},
       {"T=NoDefine/"}},
      {"undecided stays undecided over a third file",
       {"object R:enum\n value=a\nend\n", "object R:enum\n value=b\nend\n", "object R:enum\n value=a\nend\n"},
       {"R=NoDefine/"}},
      // Groups without values: their items are merged.
      {"nested items",
       {"object G:propitem\n object A:propitem\n  value=1\n end\n object B:propitem\n  value=2\n end\nend\n",
        "object G:propitem\n object A:propitem\n  value=1\n end\n object B:propitem\n  value=3\n end\nend\n"},
       {"G=/", "G:A=1/", "G:B=NoDefine/"}},
      // Blocks only the new file has: their value when it is the default.
      {"new blocks",
       {"object R:enum\n value=Auto\nend\n",
        "object R:enum\n value=Auto\nend\nobject D:enum\n value=x\n default=x\nend\n"
        "object E:enum\n value=y\n default=z\nend\n"},
       {"R=Auto/", "D=x/x", "E=/"}},
  };
  for (const TCase& C : Cases) {
    std::vector<std::string> Got;
    switch (C.Files.size()) {
      case 2: Got = Merge({C.Files[0], C.Files[1]}); break;
      default: Got = Merge({C.Files[0], C.Files[1], C.Files[2]}); break;
    }
    EXPECT_EQ(Got, C.Expected) << C.Name;
  }
}

TEST(PresetValueMerge, UndecidedValuesAreNotWrittenBack) {
  // Through real presets: two files differ on "Resolution"; the panel's
  // merged values applied to both keep each file's own resolution.
  TTempFolder Tmp;
  ZipPreset(Tmp, "P",
            {{"preset.xml",
              "<?xml version='1.0' encoding='utf-8'?><template name='P'><body><properties>"
              "<prop guid='Resolution' subtype='enum' default='Auto'><prop guid='Auto'/><prop guid='720'/></prop>"
              "<prop guid='Mute' subtype='checkbox' default='0'><prop guid='1' value='1'/></prop>"
              "</properties></body></template>"}});
  TRef<TKIVVideoPreset> A = Load(Tmp, u"P");
  ASSERT_TRUE(A);
  TRef<TKIVVideoPreset> B = TRef<TKIVVideoPreset>::Adopt(A->Duplicate());
  TRef<TKIVVideoPreset> Panel = TRef<TKIVVideoPreset>::Adopt(A->Duplicate());
  B->FindProp(Data2ByteString("Resolution"))->SetPropValue(Data2ByteString("720"));
  TRef<TIniSection> Merged = MakeRef<TIniSection>(), Second = MakeRef<TIniSection>();
  SaveValues(A.Get(), Merged.Get());
  SaveValues(B.Get(), Second.Get());
  MergePresetValues(Merged.Get(), Second.Get());
  LoadValues(Panel.Get(), Merged.Get(), false);
  EXPECT_EQ(S(Panel->FindProp(Data2ByteString("Resolution"))->OwnValue()), "NoDefine");
  EXPECT_EQ(S(Panel->FindProp(Data2ByteString("Mute"))->PropValue()), "0");
  // An edit of another row, applied to both files.
  Panel->FindProp(Data2ByteString("Mute"))->SetPropValue(Data2ByteString("1"));
  TRef<TIniSection> Values = MakeRef<TIniSection>();
  SaveValues(Panel.Get(), Values.Get());
  for (TKIVVideoPreset* P : {A.Get(), B.Get()}) LoadValues(P, Values.Get(), true);
  EXPECT_EQ(S(A->FindProp(Data2ByteString("Resolution"))->PropValue()), "Auto");
  EXPECT_EQ(S(B->FindProp(Data2ByteString("Resolution"))->PropValue()), "720");
  EXPECT_EQ(S(A->FindProp(Data2ByteString("Mute"))->OwnValue()), "1");
  EXPECT_EQ(S(B->FindProp(Data2ByteString("Mute"))->OwnValue()), "1");
}

}  // namespace
