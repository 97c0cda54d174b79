/*
 * Checks the option stores, which turn option paths into reads and writes of keys in an INI tree.
 * TIniOptionsStore works on a whole file and TItemOptionsStore on one section. Most tests write
 * through a store and then look at the raw bytes in the tree, so that a mistake made alike in
 * writing and reading still shows. The last tests cover the layers above: copying values to and
 * from a list of cells, and a link that ties one path to its store. A store has to be bound to its
 * file or section before writes take effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "ini/options/OptionCell.h"
#include "ini/options/OptionLink.h"
#include "ini/options/OptionsStore.h"

namespace {

// Reads a key's bytes straight from the tree, bypassing the store.
std::string OptionsRawKey(TIniFile* F, const String& Section, const String& Key) {
  // An empty section name finds the file's top level, where paths such as "::key" are stored.
  TIniSection* S = F->FindSection(Section);
  // The marker keeps a missing section apart from a key whose value is empty.
  return S ? std::string(TIniItem::GetData(S->FindIdent(Key)).View()) : std::string("<no section>");
}

class IniOptionsStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    File = MakeRef<TIniFile>();
    Store = MakeRef<TIniOptionsStore>();
    Store->IniFile = File.Get();
  }
  // Members are destroyed in reverse order, so the store goes before the file it points to.
  TRef<TIniFile> File;
  TRef<TIniOptionsStore> Store;
};

// Reading a default must not create the key. The later write adds a top-level key, which is why
// the section count stays at zero.
TEST_F(IniOptionsStoreTest, DefaultsLeaveAnEmptyFileEmptyAndWritesLandAtTopLevel) {
  EXPECT_EQ(Store->GetInt(u"::opt_scr_width:1920"), 1920);
  EXPECT_EQ(File->GetCount(), 0);
  EXPECT_EQ(File->Sections->GetCount(), 0);
  Store->SetInt(u"::opt_scr_width:1920", 1280);
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"opt_scr_width"), "1280");
  EXPECT_EQ(Store->GetInt(u"::opt_scr_width:1920"), 1280);
  EXPECT_EQ(File->Sections->GetCount(), 0);
}

TEST_F(IniOptionsStoreTest, NamedSectionIsAppendedAndMatchedWithoutCase) {
  Store->SetString(u":Main:Title:", u"Holiday");
  Store->SetInt(u":Other:n:0", 3);
  ASSERT_EQ(File->Sections->GetCount(), 2);
  EXPECT_EQ(File->Sections->GetItem(0)->GetName(), u"Main");
  EXPECT_EQ(File->Sections->GetItem(1)->GetName(), u"Other");
  EXPECT_EQ(Store->GetString(u":MAIN:title:x"), u"Holiday");
  // The spelling differs from the first write, yet the existing section and key are updated
  // instead of a second pair being added, so the count stays at two.
  Store->SetString(u":main:TITLE:", u"Trip");
  EXPECT_EQ(File->Sections->GetCount(), 2);
  EXPECT_EQ(OptionsRawKey(File.Get(), u"Main", u"Title"), "Trip");
}

// An empty stored value counts as unset and gives way to the path's default. The text "0" is a
// real value, so a flag whose default is 1 can still be switched off.
TEST_F(IniOptionsStoreTest, EmptyValueFallsBackToTheDefaultButZeroDoesNot) {
  Store->SetString(u"::name:Untitled", u"");
  EXPECT_EQ(Store->GetString(u"::name:Untitled"), u"Untitled");
  Store->SetString(u"::flag:1", u"0");
  EXPECT_EQ(Store->GetString(u"::flag:1"), u"0");
  EXPECT_FALSE(Store->GetBool(u"::flag:1"));
}

// A malformed path has no usable default either: "x::opt:1" reads as empty, not as 1.
TEST_F(IniOptionsStoreTest, InvalidPathsReadEmptyAndWriteNothing) {
  for (const char16_t* P : {u"opt_scr_width", u"::a:b:c:1", u"x::opt:1", u""}) {
    SCOPED_TRACE(std::string(StringToByteString(P).View()));
    EXPECT_TRUE(Store->GetData(P).IsEmpty());
    Store->SetInt(P, 5);
    Store->InitDef(P);
  }
  EXPECT_EQ(File->GetCount(), 0);
  EXPECT_EQ(File->Sections->GetCount(), 0);
}

// A path with an empty key is well formed, so reads still return its default, but a write is
// dropped before section S would be created. In "::=a:1" the key is empty as well, because the
// field begins with the equals sign.
TEST_F(IniOptionsStoreTest, EmptyKeyWritesNothing) {
  Store->SetString(u":S::x", u"v");
  Store->SetString(u"::=a:1", u"1");
  EXPECT_EQ(File->GetCount(), 0);
  EXPECT_EQ(File->Sections->GetCount(), 0);
  EXPECT_EQ(Store->GetString(u":S::x"), u"x");
}

TEST_F(IniOptionsStoreTest, ChoiceKeysActAsRadioButtons) {
  const String Zero = u"::bstyle=0:1", One = u"::bstyle=1", Two = u"::bstyle=2";
  // With nothing stored, a choice path returns its own default: "1" for Zero and an empty text for
  // One, which names none.
  EXPECT_EQ(Store->GetData(Zero).View(), "1");
  EXPECT_EQ(Store->GetData(One).View(), "");
  // Once the key has a value, the choice paths compare it with their own choice and answer "1" or
  // "0", and their defaults no longer matter.
  Store->SetString(u"::bstyle", u"0");
  EXPECT_EQ(Store->GetData(Zero).View(), "1");
  EXPECT_EQ(Store->GetData(One).View(), "0");
  Store->SetString(u"::bstyle", u"3");
  EXPECT_EQ(Store->GetData(Zero).View(), "0");
  Store->SetBool(Zero, true);
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"bstyle"), "0");
  // Switching off a choice that isn't selected leaves the key alone. Switching one on writes the
  // choice's own text, so the next call stores "2" and Zero then reads as false.
  Store->SetBool(Two, false);
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"bstyle"), "0");
  Store->SetBool(Two, true);
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"bstyle"), "2");
  EXPECT_FALSE(Store->GetBool(Zero));
  EXPECT_TRUE(Store->GetBool(Two));
  // The value is compared exactly: case counts.
  Store->SetString(u"::mode", u"Fast");
  EXPECT_EQ(Store->GetData(u"::mode=fast").View(), "0");
  // The blanks around the equals sign are not part of the key or the choice.
  EXPECT_EQ(Store->GetData(u"::mode = Fast").View(), "1");
}

TEST_F(IniOptionsStoreTest, InitDefResetsPlainAndChoiceKeys) {
  Store->InitDef(u"::bstyle:1");
  // A choice path whose default is 1 stores its choice, so "0" replaces the "1" written by the
  // plain path. With the default 0, as in "::bstyle=2:0", nothing is written and "0" remains.
  Store->InitDef(u"::bstyle=0:1");
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"bstyle"), "0");
  Store->InitDef(u"::bstyle=2:0");
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"bstyle"), "0");
  Store->SetInt(u"::KFSD:0", 9);
  Store->InitDef(u"::KFSD:0");
  // The path asks for a different default, so a result of 0 proves that InitDef stored the value
  // and did not just remove the key.
  EXPECT_EQ(Store->GetInt(u"::KFSD:5"), 0);
  // An empty default resets the key to a state that reads as unset, so a later path's own default
  // applies.
  Store->InitDef(u"::SlideID:");
  EXPECT_EQ(Store->GetString(u"::SlideID:none"), u"none");
}

// Without a file or section, both kinds of store drop writes and answer with the path's default.
TEST_F(IniOptionsStoreTest, UnboundStoreReadsDefaultsAndIgnoresWrites) {
  TRef<TIniOptionsStore> Unbound = MakeRef<TIniOptionsStore>();
  Unbound->SetInt(u"::w:3", 7);
  EXPECT_EQ(Unbound->GetInt(u"::w:3"), 3);
  TRef<TItemOptionsStore> UnboundItem = MakeRef<TItemOptionsStore>();
  UnboundItem->SetInt(u"::w:3", 7);
  EXPECT_EQ(UnboundItem->GetInt(u"::w:3"), 3);
}

TEST_F(IniOptionsStoreTest, ValuesWrittenThroughTheTreeAreSeenAtOnce) {
  File->WriteString(u"Main", u"speed", u"12");
  EXPECT_EQ(Store->GetInt(u":Main:speed:1"), 12);
}

// Typed writes and the bytes they store, the same on both bound stores.
struct TypedOptionCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* Name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*Write)(TOptionsStore* S, const String& Path);
  const char* Stored;
};

// The bool picks the store: true binds a TItemOptionsStore to section Slide1, false a
// TIniOptionsStore to the whole file.
class TypedOptionTable : public ::testing::TestWithParam<std::tuple<bool, TypedOptionCase>> {};

TEST_P(TypedOptionTable, StoresTheTextAndReadsItBack) {
  const bool OnList = std::get<0>(GetParam());
  const TypedOptionCase& C = std::get<1>(GetParam());
  TRef<TIniFile> File = MakeRef<TIniFile>();
  TRef<TOptionsStore> Store;
  if (OnList) {
    TRef<TItemOptionsStore> S = MakeRef<TItemOptionsStore>();
    S->IniItem = File->GetSection(u"Slide1");
    // Store shares ownership, so the object outlives the local reference S, which ends with this
    // block.
    Store = S;
  } else {
    TRef<TIniOptionsStore> S = MakeRef<TIniOptionsStore>();
    S->IniFile = File.Get();
    Store = S;
  }
  const String Path = u"::value:dflt";
  C.Write(Store.Get(), Path);
  EXPECT_EQ(OptionsRawKey(File.Get(), OnList ? u"Slide1" : u"", u"value"), C.Stored);
  // The Empty case stores no text, so reading it back gives the path's default, dflt.
  EXPECT_EQ(std::string(StringToByteString(Store->GetString(Path)).View()), std::string(*C.Stored ? C.Stored : "dflt"));
}

// Floats are stored without needless digits: 1920.0 becomes "1920", while a third keeps the 16
// digits that read back as the same double. The smallest int is written as a subtraction because
// 2147483648 doesn't fit in an int before the sign is applied.
const TypedOptionCase TypedOptionCases[] = {
    {"Third", [](TOptionsStore* S, const String& P) { S->SetFloat(P, 1.0 / 3.0); }, "0.3333333333333333"},
    {"WholeFloat", [](TOptionsStore* S, const String& P) { S->SetFloat(P, 1920.0); }, "1920"},
    {"NegativeHalf", [](TOptionsStore* S, const String& P) { S->SetFloat(P, -0.5); }, "-0.5"},
    {"Zero", [](TOptionsStore* S, const String& P) { S->SetFloat(P, 0.0); }, "0"},
    {"NegativeInt", [](TOptionsStore* S, const String& P) { S->SetInt(P, -2147483647 - 1); }, "-2147483648"},
    {"True", [](TOptionsStore* S, const String& P) { S->SetBool(P, true); }, "1"},
    {"False", [](TOptionsStore* S, const String& P) { S->SetBool(P, false); }, "0"},
    {"Unicode", [](TOptionsStore* S, const String& P) { S->SetString(P, u"\u0645\u0631\u062d\u0628\u0627 \u00e9"); },
     "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xc3\xa9"},
    {"Empty", [](TOptionsStore* S, const String& P) { S->SetString(P, u""); }, ""},
};

INSTANTIATE_TEST_SUITE_P(Writes, TypedOptionTable,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(TypedOptionCases)),
                         [](const auto& I) {
                           // Puts the store kind before the case name, giving names such as
                           // ListThird and FileThird.
                           return std::string(std::get<0>(I.param) ? "List" : "File") + std::get<1>(I.param).Name;
                         });

TEST(OptionTypedReads, TextsThatAreNoNumbersOrNoOneReadAsZeroAndFalse) {
  TRef<TIniFile> File = MakeRef<TIniFile>();
  TRef<TIniOptionsStore> Store = MakeRef<TIniOptionsStore>();
  Store->IniFile = File.Get();
  // The stored texts are not empty, so the default 1 doesn't step in. Blanks are not trimmed,
  // which makes " 1" and "1 " false.
  for (const char16_t* T : {u"true", u"yes", u"01", u" 1", u"1 "}) {
    SCOPED_TRACE(std::string(StringToByteString(T).View()));
    Store->SetString(u"::b:1", T);
    EXPECT_FALSE(Store->GetBool(u"::b:1"));
  }
  Store->SetString(u"::n:5", u"abc");
  // Text that is no number gives 0 and not the default 5, because the key does have a value.
  EXPECT_EQ(Store->GetInt(u"::n:5"), 0);
  EXPECT_EQ(Store->GetFloat(u"::n:5"), 0.0);
  Store->SetString(u"::n:5", u"-12");
  EXPECT_EQ(Store->GetInt(u"::n:5"), -12);
  Store->SetString(u"::n:5", u"2.25");
  EXPECT_EQ(Store->GetFloat(u"::n:5"), 2.25);
  EXPECT_EQ(Store->GetFloat(u"::m:0.3333333333333333"), 1.0 / 3.0);
}

TEST(ItemOptionsStoreSections, NamedSectionsReadAsDefaultAndAreNeverWritten) {
  TRef<TIniFile> File = MakeRef<TIniFile>();
  TIniSection* Slide = File->GetSection(u"Slide1");
  Slide->SetString(u"sav_showfullslideduration", u"1");
  TRef<TItemOptionsStore> Store = MakeRef<TItemOptionsStore>();
  Store->IniItem = Slide;
  // The bound section holds this key with the value 1, but the path names a section, so the store
  // ignores the key and returns the default 0.
  EXPECT_EQ(Store->GetInt(u":Main:sav_showfullslideduration:0"), 0);
  Store->SetInt(u":Main:sav_showfullslideduration:0", 5);
  EXPECT_EQ(Slide->GetString(u"sav_showfullslideduration", u""), u"1");
  EXPECT_EQ(File->Sections->GetCount(), 1);
  // Without a section name the same key is found, and its case is ignored.
  EXPECT_EQ(Store->GetInt(u"::SAV_showfullslideduration:0"), 1);
}

// Cells of a stand-in option list.
struct RecordedOptionCell : TOptionCell {
  RecordedOptionCell(const String& AID, const String& AValue) : ID(AID), Value(AValue) {}
  String ID, Value;
  String GetCellID() override { return ID; }
  String GetCellValue() override { return Value; }
  void SetCellValue(const String& V) override { Value = V; }
};

struct RecordedOptionCells : TOptionCellList {
  std::vector<RecordedOptionCell> Cells;
  int32_t Visited = 0;
  bool EnumValueCells(const TCellProc& Proc) override {
    Visited = 0;
    for (RecordedOptionCell& C : Cells) {
      // Reset for each cell, so the callback needs to set it just when it wants to stop. A stopped
      // walk returns false, and Visited then includes the cell that stopped it.
      bool Cancel = false;
      ++Visited;
      Proc(&C, Cancel);
      if (Cancel) return false;
    }
    return true;
  }
};

TEST(OptionListExchange, CopiesAssignsAndComparesCellByCell) {
  TRef<TIniFile> File = MakeRef<TIniFile>();
  TRef<TIniOptionsStore> Store = MakeRef<TIniOptionsStore>();
  Store->IniFile = File.Get();
  Store->SetString(u"::title:", u"Trip");
  // The four cells cover a stored value, a key that exists only as a default, a cell without an ID
  // and a choice.
  RecordedOptionCells List;
  List.Cells.emplace_back(u"::title:", u"");
  List.Cells.emplace_back(u"::opt_withoutborder:0", u"");
  List.Cells.emplace_back(u"", u"keep");
  List.Cells.emplace_back(u"::bstyle=1:0", u"");
  Store->CopyPropsToList(&List);
  EXPECT_EQ(List.Cells[0].Value, u"Trip");
  EXPECT_EQ(List.Cells[1].Value, u"0");
  EXPECT_EQ(List.Cells[2].Value, u"keep");
  EXPECT_EQ(List.Cells[3].Value, u"0");
  // Unstored keys are compared through their defaults, and the cell without an ID is left out, so
  // its "keep" doesn't count as a change.
  EXPECT_FALSE(Store->IsListPropsChanged(&List));

  List.Cells[1].Value = u"1";
  EXPECT_TRUE(Store->IsListPropsChanged(&List));
  EXPECT_EQ(List.Visited, 2);  // stops at the first difference
  List.Cells[0].Value = u"trip";
  List.Cells[3].Value = u"1";
  // The choice cell holds "1", which selects its choice, so bstyle receives the choice text 1.
  Store->AssignPropsFromList(&List);
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"title"), "trip");
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"opt_withoutborder"), "1");
  EXPECT_EQ(OptionsRawKey(File.Get(), u"", u"bstyle"), "1");
  EXPECT_FALSE(Store->IsListPropsChanged(&List));
}

TEST(OptionLinkForwarding, ReadsAndWritesItsPathThroughItsStore) {
  TRef<TIniFile> File = MakeRef<TIniFile>();
  TRef<TIniOptionsStore> Store = MakeRef<TIniOptionsStore>();
  Store->IniFile = File.Get();
  // The link keeps the path with its default, so reads give 25 until something is written to fps
  // in section Main.
  TRef<TOptionLink> Link = MakeRef<TOptionLink>(Store.Get(), u":Main:fps:25");
  EXPECT_EQ(Link->ToInt(), 25);
  Link->SetFloat(29.97);
  EXPECT_EQ(OptionsRawKey(File.Get(), u"Main", u"fps"), "29.97");
  EXPECT_DOUBLE_EQ(Link->ToFloat(), 29.97);
  Link->SetBool(true);
  EXPECT_TRUE(Link->ToBool());
  Link->SetValue(u"x");
  EXPECT_EQ(Link->GetValue(), u"x");
  // The link keeps its store alive.
  TOptionsStore* Raw = Store.Get();
  Store.Reset();
  EXPECT_EQ(Link->GetStore(), Raw);
  EXPECT_EQ(Link->GetValue(), u"x");
}

}  // namespace
