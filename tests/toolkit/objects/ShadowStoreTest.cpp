// The drop-shadow dialog's store and presets without a window: the keys it
// reads and writes in settings objects under each owner's prefix (the
// colour with the opacity as alpha, the distance in tenths, the 3D flag
// without prefix, mixed values of several objects), the track-bar scales,
// the spread preview picture, and "apr_shadows.ini" with its menu (12
// presets of which 10 are listed, number-aware order, a missing section, a
// black colour as a negative number, replacing and deleting).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "files/FileUtils.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "ini/IniFile.h"
#include "ini/options/OptionCell.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/core/ExpValueCvt.h"
#include "toolkit/objects/DSPresetList.h"
#include "toolkit/objects/KivShadowFrame.h"
#include "toolkit/objects/ShadowSerializer.h"

namespace {

// Looks the key up with FindIdent, so a check reads what the store left in the list, and narrows
// it to std::string for comparison with plain literals.
std::string ShdKey(TIniList* L, const String& Key) {
  return std::string(TIniItem::GetData(L->FindIdent(Key)).View());
}

// Builds a settings object from key and value pairs. The list starts empty, so GetIdent has to
// create each key here, while the checks use FindIdent to look keys up.
TRef<TIniList> ShdObject(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Keys) {
  auto L = MakeRef<TIniList>();
  for (const auto& [K, V] : Keys) L->GetIdent(K)->SetValue(V);
  return L;
}

// A value cell of a list as the option list's cells are.
struct ShdFakeCell : TOptionCell {
  ShdFakeCell(const char16_t* AID, const char16_t* AValue) : ID(AID), Value(AValue) {}
  String ID, Value;
  String GetCellID() override { return ID; }
  String GetCellValue() override { return Value; }
  void SetCellValue(const String& V) override { Value = V; }
};

// Stands in for the option list in CopyPropsToList and AssignPropsFromList. It keeps plain
// pointers and owns nothing, so the cells must outlive it. A callback that sets Cancel ends the
// walk, and the result is then false.
struct ShdFakeList : TOptionCellList {
  std::vector<ShdFakeCell*> Cells;
  bool EnumValueCells(const TCellProc& Proc) override {
    for (ShdFakeCell* C : Cells) {
      bool Cancel = false;
      Proc(C, Cancel);
      if (Cancel) return false;
    }
    return true;
  }
};

// The presets' questions answered by the test.
class ShdScriptedPresets : public TDSPresetList {
public:
  using TDSPresetList::TDSPresetList;
  // Names and Answers are queues used up from the front. An empty Names acts as a cancelled name
  // dialog and an empty Answers as a refusal, so a test must queue something for each question it
  // wants accepted. Asked and Proposed only grow, and back() is the latest entry.
  std::vector<String> Names;
  std::vector<bool> Answers;
  std::vector<String> Asked;
  std::vector<String> Proposed;
  // Records the name handed in before overwriting it, because the proposal arrives in the same
  // parameter that carries the answer back.
  bool AskName(String& Name) override {
    Proposed.push_back(Name);
    if (Names.empty()) return false;
    Name = Names.front();
    Names.erase(Names.begin());
    return true;
  }
  bool Confirm(const String& Text) override {
    Asked.push_back(Text);
    const bool A = !Answers.empty() && Answers.front();
    if (!Answers.empty()) Answers.erase(Answers.begin());
    return A;
  }
};

// Copies the captions in menu order, dividers included, so the positions in the result are the
// indices that MenuClick takes.
std::vector<String> ShdMenuCaptions(TMenuDesc* M) {
  std::vector<String> R;
  for (int32_t I = 0; I < M->GetCount(); ++I) R.push_back(M->GetItem(I).Caption);
  return R;
}

}  // namespace

TEST(ShadowStore, ThePrefixOfEachOwnerKind) {
  EXPECT_EQ(ShadowPrefix(sot_Object), u"Shadow");
  EXPECT_EQ(ShadowPrefix(sot_Global), u"opt_global_Shadow");
  EXPECT_EQ(ShadowPrefix(sot_Comment), u"Comment_Shadow");
  // A value outside the known owner kinds falls back to the plain object prefix.
  EXPECT_EQ(ShadowPrefix(TShadowOwnerType(7)), u"Shadow");
}

TEST(ShadowStore, DistanceIsShownInTenthsAndAMissingOneReadsFifteen) {
  auto A = ShdObject({{u"ShadowDistance", u"2"}});
  auto Store = MakeRef<TShadowSerializer>(A.Get(), u"Shadow");
  // The cell ID carries the property name and, after the last colon, its default. The stored 2 is
  // shown as 20, and the 35 written next is stored as 3.5.
  EXPECT_EQ(std::string(Store->GetData(u"::Distance:15").View()), "20");
  Store->SetData(u"::Distance:15", StringToByteString(u"35"));
  EXPECT_EQ(ShdKey(A.Get(), u"ShadowDistance"), "3.5");
  auto Empty = ShdObject({});
  auto Store2 = MakeRef<TShadowSerializer>(Empty.Get(), u"Shadow");
  // The default is already in the cell's scale: a missing key gives 15 as it stands, not 15 times
  // ten.
  EXPECT_EQ(std::string(Store2->GetData(u"::Distance:15").View()), "15");
  // No object at all: the cell's default.
  auto None = MakeRef<TShadowSerializer>(nullptr, u"Shadow");
  EXPECT_EQ(std::string(None->GetData(u"::Angle:45").View()), "45");
}

TEST(ShadowStore, TheColourCellCarriesTheOpacityAsAlphaBothWays) {
  auto A = ShdObject({{u"opt_global_ShadowColor", u"255,0,0"}, {u"opt_global_ShadowOpacity", u"40"}});
  auto Store = MakeRef<TShadowSerializer>(A.Get(), ShadowPrefix(sot_Global));
  // 40 x 2.55 = 102.
  EXPECT_EQ(std::string(Store->GetData(u"::ShdColorA:0").View()), "#FF0000,102");
  // Writing splits the text: the first three numbers go to the colour key and alpha 102 goes back
  // to 102 / 2.55 = 40 for the opacity. The whole text is also kept under the cell's own name
  // behind the prefix, which the third check below reads.
  Store->SetData(u"::ShdColorA:0", StringToByteString(u"0,0,255,102"));
  EXPECT_EQ(ShdKey(A.Get(), u"opt_global_ShadowColor"), "0,0,255");
  EXPECT_EQ(ShdKey(A.Get(), u"opt_global_ShadowOpacity"), "40");
  EXPECT_EQ(ShdKey(A.Get(), u"opt_global_ShadowShdColorA"), "0,0,255,102");
  // A missing colour and opacity: black at the default 59 (alpha 150).
  auto B = ShdObject({});
  auto Store2 = MakeRef<TShadowSerializer>(B.Get(), u"Comment_Shadow");
  // 59 x 2.55 is 150.45, cut to alpha 150. The default opacity thus applies even though the cell's
  // own default is 0.
  EXPECT_EQ(std::string(Store2->GetData(u"::ShdColorA:0").View()), "#000000,150");
}

TEST(ShadowStore, TheThreeDFlagHasNoPrefix) {
  auto A = ShdObject({{u"3DShadow", u"1"}});
  auto Store = MakeRef<TShadowSerializer>(A.Get(), u"Shadow");
  EXPECT_EQ(std::string(Store->GetData(u"::3DShadow:0").View()), "1");
  Store->SetData(u"::3DShadow:0", StringToByteString(u"0"));
  EXPECT_EQ(ShdKey(A.Get(), u"3DShadow"), "0");
  // Guards against the general rule being applied to this key too, which would leave a second,
  // prefixed flag in the object.
  EXPECT_EQ(A->FindIdent(u"Shadow3DShadow"), nullptr);
}

TEST(ShadowStore, MixedValuesShowEmptyAndWriteNothingWhileEmpty) {
  auto A = ShdObject({{u"ShadowSize", u"10"}, {u"ShadowAngle", u"30"}});
  auto B = ShdObject({{u"ShadowSize", u"20"}, {u"ShadowAngle", u"30"}});
  auto Store = MakeRef<TShadowSerializer>(A.Get(), u"Shadow");
  // The constructor's object and this one are now edited together: the sizes differ (10 and 20)
  // and the angles agree (30).
  Store->Objects.push_back(B.Get());
  // GetData reports differing values as a question mark. CopyPropsToList below turns that into an
  // empty cell text.
  EXPECT_EQ(std::string(Store->GetData(u"::Size:16").View()), "?");
  // The size cell starts with 5 and the angle cell empty, so the copy has to clear the one and
  // fill the other to pass.
  ShdFakeCell Size(u"::Size:16", u"5"), Angle(u"::Angle:45", u"");
  ShdFakeList List;
  List.Cells = {&Size, &Angle};
  Store->CopyPropsToList(&List);
  EXPECT_EQ(Size.Value, u"");
  EXPECT_EQ(Angle.Value, u"30");
  // Only the angle is edited. The size cell is still empty, and an empty cell must be skipped on
  // assignment, or both objects would lose their different sizes.
  Angle.Value = u"90";
  Store->AssignPropsFromList(&List);
  EXPECT_EQ(ShdKey(A.Get(), u"ShadowSize"), "10");
  EXPECT_EQ(ShdKey(B.Get(), u"ShadowSize"), "20");
  EXPECT_EQ(ShdKey(A.Get(), u"ShadowAngle"), "90");
  EXPECT_EQ(ShdKey(B.Get(), u"ShadowAngle"), "90");
  // Once a size is entered both objects take it.
  Size.Value = u"12";
  Store->AssignPropsFromList(&List);
  EXPECT_EQ(ShdKey(A.Get(), u"ShadowSize"), "12");
  EXPECT_EQ(ShdKey(B.Get(), u"ShadowSize"), "12");
}

TEST(ShadowStore, RememberedColoursGoBackToTheirObjects) {
  auto A = ShdObject({{u"ShadowColor", u"1,2,3"}});
  auto B = ShdObject({{u"ShadowColor", u"4,5,6"}});
  auto Store = MakeRef<TShadowSerializer>(A.Get(), u"Shadow");
  Store->Objects.push_back(B.Get());
  // The colours must be remembered before the write below, which gives both objects 9,9,9.
  // RestoreColors then has to hand back one colour per object, not a common one.
  Store->RememberColors();
  Store->SetData(u"::ShdColorA:0", StringToByteString(u"9,9,9"));
  EXPECT_EQ(ShdKey(B.Get(), u"ShadowColor"), "9,9,9");
  Store->RestoreColors();
  EXPECT_EQ(ShdKey(A.Get(), u"ShadowColor"), "1,2,3");
  EXPECT_EQ(ShdKey(B.Get(), u"ShadowColor"), "4,5,6");
}

TEST(ShadowScales, TheDistanceAndSizeTrackBarsFollowTheirExponentialCurves) {
  // value = Max (e^(K pos / 100) - 1) / (e^K - 1).
  struct Case {
    double K, Max, Pos, Value;
  };
  for (const Case& C : {Case{7.3890461584, 1000, 100, 1000}, Case{7.3890461584, 1000, 0, 0},
                        Case{7.3890461584, 1000, 50, 24.2563116638}, Case{2.71828, 100, 50, 20.4380110369},
                        Case{2.71828, 100, 100, 100}}) {
    // At half way the formula shortens to Max / (e^(K/2) + 1). For K 7.389 and Max 1000 that is
    // 1000 / 41.226 = 24.256, so the first half of the distance bar covers under 3 percent of the
    // range. Value2Pos must undo the same curve.
    TExpValueCvt Cvt;
    Cvt.Init(C.K, 0, C.Max, 100);
    EXPECT_NEAR(Cvt.Pos2Value(C.Pos), C.Value, 1e-8) << C.K << " " << C.Pos;
    EXPECT_NEAR(Cvt.Value2Pos(C.Value), C.Pos, 1e-7);
  }
  TExpValueCvt Distance;
  Distance.Init(7.3890461584, 0, 1000, 100);
  // The first argument sets the decimals of the text: 24.256 becomes 24.3 with one, and 20.438
  // becomes 20.44 with two for the size below.
  Distance.SetStrDecimals(1, 7);
  EXPECT_EQ(Distance.StrPos2Value(u"50"), u"24.3");
  TExpValueCvt Size;
  Size.Init(2.71828, 0, 100, 100);
  Size.SetStrDecimals(2, 7);
  EXPECT_EQ(Size.StrPos2Value(u"50"), u"20.44");
}

TEST(ShadowSpreadPreview, BarsGrowUpwardsByTheSpreadTable) {
  // With this table a level equals its index, so the bar heights checked below follow directly
  // from the column.
  uint8_t Ramp[256];
  for (int I = 0; I < 256; ++I) Ramp[I] = uint8_t(I);
  TImage* Img = MakeSpreadPreview(Ramp);
  ASSERT_NE(Img, nullptr);
  TBitmap* B = Img->GetOriginalBitmap();
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat, PF_BGR8);
  // Reads a single pixel through the 24-bit row reader, so the checks compare colours and need not
  // know the byte order of the bitmap.
  auto Px = [&](int X, int Y) {
    TFColor C{};
    B->GetPixels24(std::span<TFColor>(&C, 1), 0, X, Y, 1);
    return C;
  };
  const TFColor Grey{128, 128, 128}, White{255, 255, 255}, Black{0, 0, 0};
  // Column 0 and row 31 belong to the black frame. Row 30 and column 30, checked further down,
  // stay white between the bars and the frame.
  EXPECT_EQ(Px(0, 10), Black);
  EXPECT_EQ(Px(10, 31), Black);
  // Column 29: level 255, bar 27 high (rows 2..29); column 2: level 0, rows
  // 28..29; column 15: level 123, (123 x 27) shr 8 = 12, rows 16..29.
  EXPECT_EQ(Px(29, 2), Grey);
  EXPECT_EQ(Px(29, 1), White);
  // Even level 0 fills the two rows 28 and 29, and a higher level adds its scaled height above
  // them. Level 123 adds 12 rows and so begins at row 16.
  EXPECT_EQ(Px(2, 28), Grey);
  EXPECT_EQ(Px(2, 27), White);
  EXPECT_EQ(Px(15, 16), Grey);
  EXPECT_EQ(Px(15, 15), White);
  EXPECT_EQ(Px(15, 30), White);
  EXPECT_EQ(Px(30, 20), White);
  Img->Free();
  // The blank picture has no bars, so its middle is white, where the ramp picture has a grey bar
  // at column 15 from row 16 down.
  TImage* Blank = MakeBlankSpreadPreview();
  TFColor Mid{};
  Blank->GetOriginalBitmap()->GetPixels24(std::span<TFColor>(&Mid, 1), 0, 15, 15, 1);
  EXPECT_EQ(Mid, White);
  Blank->Free();
}

// Points the global path of the preset file into a temporary folder for one test and puts the old
// path back afterwards. Without the restore, later tests in the same process would use a path
// whose folder belongs to a finished test.
struct ShadowPresetFile : testing::Test {
  TTempFolder Tmp;
  String Saved;
  void SetUp() override {
    Saved = RootShadowsIni;
    SetRootShadowsIni(Tmp / u"apr_shadows.ini");
  }
  void TearDown() override { RootShadowsIni = Saved; }
  // The text is widened character by character, so it has to be plain ASCII. ASSERT_TRUE leaves
  // only this helper when saving fails; the calling test carries on.
  void WriteFile(const std::string& Text) {
    auto F = MakeRef<TIniFile>();
    F->LoadFromText(StringToByteString(String(Text.begin(), Text.end())));
    ASSERT_TRUE(F->SaveToFile(RootShadowsIni));
  }
  // Uses EXPECT_TRUE because gtest's fatal assertions need a function returning void. After a
  // failed load the test goes on with the object it gets.
  TRef<TIniFile> ReadFile() {
    auto F = MakeRef<TIniFile>();
    EXPECT_TRUE(F->LoadFromFile(RootShadowsIni));
    return F;
  }
};

TEST_F(ShadowPresetFile, TwelvePresetsAreListedTenInNumberOrderAndAllSaved) {
  std::string T = "[General]\nCount=12\nItemsCount=10\n";
  // Section 0 holds Preset 12 and section 11 holds Preset 1. The spread index is the number's last
  // digit, so Preset 12 has 2 and Preset 10 has 0.
  for (int I = 0; I < 12; ++I) {
    const int N = 12 - I;  // stored in reverse
    T += "[" + std::to_string(I) + "]\nName=Preset " + std::to_string(N) + "\nColor=-16777216\nAngle=" +
         std::to_string(N) + "\nDistance=15\nSize=16\ncdCount=-1\ncdIndex=" + std::to_string(N % 10) + "\n";
  }
  WriteFile(T);
  auto* L = new TDSPresetList(nullptr);
  // ItemsCount limits the menu only: all 12 presets are loaded, and all 12 are written again at
  // the end.
  ASSERT_EQ(L->Items.size(), 12u);
  EXPECT_EQ(L->ItemsCount, 10);
  const std::vector<String> M = ShdMenuCaptions(L->Menu);
  ASSERT_EQ(M.size(), 13u);  // save, delete, divider, 10 presets
  EXPECT_EQ(M[0], u"?0@DropShadowPreset");
  EXPECT_EQ(M[1], u"?6@DropShadowPreset");
  EXPECT_EQ(M[2], u"-");
  // A plain text sort would put Preset 10 right after Preset 1. Here it comes tenth and is the
  // last one listed.
  EXPECT_EQ(M[3], u"Preset 1");
  EXPECT_EQ(M[4], u"Preset 2");
  EXPECT_EQ(M[12], u"Preset 10");
  ASSERT_NE(L->DeleteMenu, nullptr);
  EXPECT_EQ(L->DeleteMenu->GetCount(), 10);
  // Choosing a preset hands its shadow on.
  struct Sink {
    TDropShadowValues Got;
    void Take(TDropShadowValues& V) { Got = V; }
  } S;
  L->OnSetDropShadow = MakeMethod<&Sink::Take>(&S);
  // The first three entries are not presets, so menu index 4 means Items[1], which is Preset 2
  // after sorting.
  L->MenuClick(4);
  EXPECT_EQ(S.Got.Angle, 2);
  EXPECT_EQ(S.Got.SpreadIndex, 2);
  // -16777216 is 0xFF000000 as a signed 32-bit number: alpha 255 in the top byte and zero for the
  // three colours.
  EXPECT_EQ(S.Got.Color, (TFColorA{0, 0, 0, 255}));
  EXPECT_EQ(L->Current, L->Items[1]);
  L->MenuClick(1);  // the "delete" entry and the divider do nothing
  L->MenuClick(2);
  L->MenuClick(99);
  EXPECT_EQ(L->Current, L->Items[1]);
  // The file is read back after Free, because the list must have written its presets by the time
  // Free returns.
  L->Free();
  auto F = ReadFile();
  EXPECT_EQ(F->ReadInteger(u"General", u"Count", 0), 12);
  // The sections are renumbered in sorted order, so section 0 now holds Preset 1 where the file
  // had Preset 12.
  EXPECT_EQ(F->ReadString(u"0", u"Name", u""), u"Preset 1");
  EXPECT_EQ(F->ReadString(u"11", u"Name", u""), u"Preset 12");
  EXPECT_EQ(F->ReadString(u"11", u"Color", u""), u"-16777216");
  EXPECT_EQ(F->ReadInteger(u"11", u"cdCount", 0), -1);
  EXPECT_EQ(F->ReadInteger(u"11", u"cdIndex", 0), 2);
}

TEST_F(ShadowPresetFile, AMissingSectionEndsTheReadingAndTheFileIsRewrittenWithout) {
  WriteFile(
      "[General]\nCount=3\n[0]\nName=A\nColor=255\ncdCount=-1\ncdIndex=0\n[2]\nName=C\ncdCount=-1\ncdIndex=1\n");
  auto* L = new TDSPresetList(nullptr);
  // Count promises three, but section 1 is missing. Reading stops there, so the valid section 2 is
  // not reached.
  ASSERT_EQ(L->Items.size(), 1u);
  EXPECT_EQ(L->Items[0]->Name, u"A");
  // 255 sets only the lowest byte, which is red. The alpha byte is zero, so the colour is red with
  // alpha 0. The section has no angle, distance or size, and the three checks below show their
  // defaults.
  EXPECT_EQ(L->Items[0]->Shadow.Color, (TFColorA{255, 0, 0, 0}));
  EXPECT_EQ(L->Items[0]->Shadow.Angle, 45);
  EXPECT_EQ(L->Items[0]->Shadow.Distance, 15);
  EXPECT_EQ(L->Items[0]->Shadow.Size, 16);
  L->Free();
  auto F = ReadFile();
  EXPECT_EQ(F->ReadInteger(u"General", u"Count", 0), 1);
  EXPECT_EQ(F->ReadInteger(u"General", u"ItemsCount", 0), 10);
  // The old section 2 is gone, so saving does not merge into the sections already in the file.
  EXPECT_EQ(F->FindSection(u"2"), nullptr);
}

TEST_F(ShadowPresetFile, AFreeCurveIsKeptAndABadCurveEndsTheReading) {
  WriteFile("[General]\nCount=3\n[0]\nName=Free\ncdCount=2\ncdX0=0\ncdY0=10\ncdX1=255\ncdY1=200\n"
            "[1]\nName=Bad\ncdCount=1\n[2]\nName=Late\ncdCount=-1\ncdIndex=3\n");
  auto* L = new TDSPresetList(nullptr);
  ASSERT_EQ(L->Items.size(), 1u);
  // A cdCount of 2 gives the curve as points instead of a table index, which shows as index -1.
  // The count of 1 in the next section ends the reading before the valid third one.
  EXPECT_EQ(L->Items[0]->Shadow.SpreadIndex, -1);
  L->Free();
  auto F = ReadFile();
  EXPECT_EQ(F->ReadInteger(u"General", u"Count", 0), 1);
  EXPECT_EQ(F->ReadInteger(u"0", u"cdCount", 0), 2);
  EXPECT_EQ(F->ReadInteger(u"0", u"cdY0", 0), 10);
  EXPECT_EQ(F->ReadInteger(u"0", u"cdY1", 0), 200);
}

TEST_F(ShadowPresetFile, AMissingFileGivesAnEmptyListAndSavingAddsPresets) {
  // No test data is written here, so the path set in SetUp names a file that does not exist yet.
  auto* L = new ShdScriptedPresets(nullptr);
  EXPECT_TRUE(L->Items.empty());
  EXPECT_EQ(L->ItemsCount, 10);
  EXPECT_EQ(ShdMenuCaptions(L->Menu).size(), 2u);  // save and the divider
  EXPECT_EQ(L->DeleteMenu, nullptr);
  struct Source {
    void Give(TDropShadowValues& V) {
      V.Color = TFColorA{0, 0, 0, 255};
      V.Angle = 30;
      V.Distance = 12.5;
      V.Size = 8;
      V.SetSpreadIndex(4);
    }
  } Src;
  L->OnGetDropShadow = MakeMethod<&Source::Give>(&Src);
  L->Names = {u"Soft"};
  // Entry 0 saves: it proposes a name through AskName and takes the shadow from OnGetDropShadow.
  // With an empty list and no current preset the proposal is the count plus one.
  L->MenuClick(0);
  ASSERT_EQ(L->Items.size(), 1u);
  EXPECT_EQ(L->Proposed.back(), u"Preset 1");
  EXPECT_EQ(L->Current, L->Items[0]);
  // A cancelled name changes nothing.
  L->MenuClick(0);
  EXPECT_EQ(L->Items.size(), 1u);
  // Once a preset is current, its own name is proposed instead of a numbered one. The queue is
  // empty by now, so the dialog counts as cancelled.
  EXPECT_EQ(L->Proposed.back(), u"Soft");
  L->Free();
  auto F = ReadFile();
  EXPECT_EQ(F->ReadInteger(u"General", u"Count", 0), 1);
  EXPECT_EQ(F->ReadString(u"0", u"Name", u""), u"Soft");
  // Opaque black is stored as one negative number.
  EXPECT_EQ(F->ReadString(u"0", u"Color", u""), u"-16777216");
  EXPECT_EQ(F->ReadFloat(u"0", u"Distance", 0), 12.5);
  // The fallback -9 differs from every value expected here, so a key that was not written cannot
  // pass as 4.
  EXPECT_EQ(F->ReadInteger(u"0", u"cdIndex", -9), 4);
}

TEST_F(ShadowPresetFile, SavingUnderTheCurrentNameAsksAndReplacesOrKeeps) {
  WriteFile("[General]\nCount=2\n[0]\nName=Preset 10\ncdCount=-1\ncdIndex=0\n[1]\nName=Preset 2\ncdCount=-1\n"
            "cdIndex=0\n");
  auto* L = new ShdScriptedPresets(nullptr);
  ASSERT_EQ(L->Items.size(), 2u);
  EXPECT_EQ(L->Items[0]->Name, u"Preset 2");  // sorted by the menu
  // Entry 3 is the first preset and becomes the current one. The replace question below depends on
  // that, as it compares the entered name with the current preset.
  L->MenuClick(3);
  ASSERT_EQ(L->Current, L->Items[0]);
  // Second button: nothing changes.
  L->Names = {u"Preset 2"};
  L->Answers = {false};
  L->MenuClick(0);
  EXPECT_EQ(L->Asked, (std::vector<String>{u"?AskReplace@DropShadowPreset"}));
  EXPECT_EQ(L->Items.size(), 2u);
  // First button: replaced, the count stays.
  L->Names = {u"Preset 2"};
  L->Answers = {true};
  L->MenuClick(0);
  EXPECT_EQ(L->Items.size(), 2u);
  ASSERT_NE(L->Current, nullptr);
  EXPECT_EQ(L->Current->Name, u"Preset 2");
  // Another existing name (not the current one) adds a second preset.
  L->Names = {u"Preset 10"};
  L->MenuClick(0);
  // No answer is queued for this save, so a question would be refused and the count would stay at
  // 2. It rises to 3, leaving two presets with the same name.
  EXPECT_EQ(L->Items.size(), 3u);
  // Deleting the current preset clears it; the next save proposes the count.
  const int32_t CurIndex = int32_t(std::find(L->Items.begin(), L->Items.end(), L->Current) - L->Items.begin());
  L->Answers = {true};
  // DelClick takes an index into Items, not a menu position. The index is looked up just before,
  // since sorting may have moved the preset that was added last.
  L->DelClick(CurIndex);
  EXPECT_EQ(L->Items.size(), 2u);
  EXPECT_EQ(L->Current, nullptr);
  EXPECT_EQ(L->Asked.back(), u"?AskDelete@DropShadowPreset");
  L->Names = {};
  L->MenuClick(0);
  // The save is cancelled for want of a name, but the proposal is recorded first: two presets and
  // no current one give Preset 3.
  EXPECT_EQ(L->Proposed.back(), u"Preset 3");
  // A refused delete and an index out of range keep everything.
  L->Answers = {false};
  L->DelClick(0);
  L->DelClick(5);
  EXPECT_EQ(L->Items.size(), 2u);
  L->Free();
}
