// The option list without a window: column positions of row layouts,
// row stacking, dividers, groups and radio groups, hidden rows, the scroll
// bar and the wheel, cell captions and value replace lists, and the
// exchange with an option store.
#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "ini/IniFile.h"
#include "ini/options/OptionsStore.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionCellKinds.h"

namespace {

using toolkittest::TControlTestHost;

// gtest builds a new fixture for each test, so no rows, formats or scroll position carry over. The
// expected numbers in the tests rest on the size set in SetUp: 300 wide, and 200 high unless a
// test changes it.
struct OptionsListFixture : testing::Test {
  TControlTestHost Host;
  TFrameOptionsList* List = nullptr;
  void SetUp() override {
    List = AllocFrameOptionsList(Host.Root);
    List->SetBoundsRect({0, 0, 300, 200});
  }
  // Left and right edge of cell I of Row, relative to the client area.
  static std::pair<int32_t, int32_t> OptCellSpan(TOptionsLine* Row, int32_t I) {
    // A cell ends where the next one begins, so the right edge is read as the position of I + 1.
    // With positions 12 and 180, cell 0 spans 12 to 180 and cell 1 spans 180 to 300.
    return {Row->GetItemPos(I), Row->GetItemPos(I + 1)};
  }
};

// There are more expected edges than positions on purpose: an index past the last position must
// give the client width, 300.
struct OptLayoutCase {
  const char* Name;
  std::vector<int32_t> Positions;
  bool KeepOrder;
  // The expected left edges of cells 0..3 (client width 300).
  std::vector<int32_t> Edges;
};

class OptionsLayoutTable : public OptionsListFixture, public testing::WithParamInterface<OptLayoutCase> {};

TEST_P(OptionsLayoutTable, ColumnEdges) {
  const OptLayoutCase& C = GetParam();
  // The format is filled before the row is made, and asking for index 3 works on a list that has
  // no formats or rows yet.
  TOptionsLineFormat* F = List->GetFormat(3);
  for (int32_t P : C.Positions) F->Add(P);
  F->KeepOrder = C.KeepOrder;
  TOptionsLine* Row = List->NewLine(3);
  for (size_t I = 0; I < C.Edges.size(); ++I) EXPECT_EQ(Row->GetItemPos(int32_t(I)), C.Edges[I]) << I;
}

// With KeepOrder, 200 followed by 150 pulls the first edge back to 150, which leaves cell 0 with
// no width. Without it, cell 0 starts at 200 although cell 1 starts at 150. A position of 400 is
// cut to 300. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OptionsLayoutTable,
    testing::Values(OptLayoutCase{"TwoPositions", {12, 180}, false, {12, 180, 300, 300}},
                    OptLayoutCase{"NoPositions", {}, false, {0, 300, 300, 300}},
                    OptLayoutCase{"KeepOrderTakesTheSmallerLater", {200, 150}, true, {150, 150, 300, 300}},
                    OptLayoutCase{"WithoutKeepOrder", {200, 150}, false, {200, 150, 300, 300}},
                    OptLayoutCase{"PositionBeyondTheWidth", {50, 400}, false, {50, 300, 300, 300}}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(OptionsListFixture, MarginsAndTheScrollBarNarrowTheClientArea) {
  List->Margins = Margins(10, 5, 20, 5);
  TOptionsLine* Row = List->NewLine(0);
  // 300 less the side margins 10 and 20 leaves 270. Positions are counted inside the margins, so
  // the first cell still reads 12 here and the left margin only shows up in the origin of its
  // control.
  EXPECT_EQ(Row->GetItemPos(1), 270);
  EXPECT_EQ(OptCellSpan(Row, 0).first, 12);
  // Cell 0 sits at position + left margin + the cell's own margin.
  TOptionsProp* P = Row->Add(AllocPropCaption, u"Label", u"");
  EXPECT_EQ(P->GetOrigin().X, 12 + 10 + 3);
  // The cell spans 12 to 270, which is 258, and its own side margins take 6, leaving 252.
  EXPECT_EQ(P->Width, 270 - 12 - 6);
}

TEST_F(OptionsListFixture, CurLineOfAnEmptyListMakesFormatZero) {
  EXPECT_EQ(List->LineCount, 0);
  TOptionsLine* Row = List->CurLine();
  EXPECT_EQ(List->LineCount, 1);
  EXPECT_EQ(Row->FormatIndex, 0);
  // Format 0: cells start 12 design pixels in, KeepOrder set.
  EXPECT_EQ(Row->GetItemPos(0), 12);
  EXPECT_TRUE(List->GetFormat(0)->KeepOrder);
  // Only the first call on an empty list makes a row; a further call must hand back that same row.
  EXPECT_EQ(List->CurLine(), Row);
  EXPECT_EQ(List->GetFormat(-1), nullptr);
}

TEST_F(OptionsListFixture, RowsStackAndAnEmptyRowBecomesADivider) {
  TOptionsLine* A = List->NewLine(0);
  // Adding B is what fills A: a row still empty when the next one is appended gets a single
  // divider cell. A new row by itself has no cells.
  TOptionsLine* B = List->NewLine(0);
  ASSERT_EQ(A->Count, 1);
  EXPECT_EQ(A->GetProp(0)->Height, 8);
  EXPECT_EQ(A->GetCtrl(0), nullptr);
  EXPECT_FALSE(A->GetProp(0)->HasValue());
  // The divider's row: 8 pixels and the cell's margins.
  EXPECT_EQ(A->Height, 8 + 4 + 4);
  B->Add(AllocPropCaption, u"Second", u"");
  EXPECT_EQ(A->GetOrigin().Y, 0);
  EXPECT_EQ(B->GetOrigin().Y, A->Height);
  EXPECT_EQ(B->Index, 1);
  // Inserting before row 0 moves the others down one place.
  TOptionsLine* C = List->InsertNewLine(0, 0);
  C->Add(AllocPropCaption, u"First", u"");
  // The origins are read after a realign from row 0, so that A's top reflects the height C has
  // with its caption.
  List->Realign(0);
  EXPECT_EQ(C->Index, 0);
  EXPECT_EQ(A->Index, 1);
  EXPECT_EQ(B->Index, 2);
  EXPECT_EQ(A->GetOrigin().Y, C->Height);
  // Out of range: an append.
  EXPECT_EQ(List->InsertNewLine(99, 0)->Index, 3);
}

TEST_F(OptionsListFixture, HiddenRowsKeepTheirIndexAndTakeNoHeight) {
  TOptionsLine* Rows[3];
  for (auto*& R : Rows) {
    R = List->NewLine(0);
    R->Add(AllocPropCaption, u"Row", u"");
  }
  const int32_t H = Rows[0]->Height;
  List->SetLinesVisible(1, 1, false);
  List->Realign(0);
  EXPECT_EQ(Rows[1]->Index, 1);
  EXPECT_EQ(Rows[2]->GetOrigin().Y, H);
  // Realign returns the height of the content. One of three equal rows is hidden, so the result is
  // 2 * H.
  EXPECT_EQ(List->Realign(0), 2 * H);
}

TEST_F(OptionsListFixture, GroupsAndRadioCellsExcludeEachOtherInTheirGroup) {
  // The rows end up as 0 header, 1 a, 2 b, 3 header, 4 c. Group numbers start at 1, and a group's
  // range includes its header, so group 1 covers rows 0 to 2 and group 2 starts at row 3.
  List->NewGroup(u"First", 0);
  TOptionsProp* A = List->NewLine(0)->Add(AllocPropRadioBtn, u"a", u"1");
  TOptionsProp* B = List->NewLine(0)->Add(AllocPropRadioBtn, u"b", u"");
  List->NewGroup(u"Second", 0);
  TOptionsProp* C = List->NewLine(0)->Add(AllocPropRadioBtn, u"c", u"1");
  EXPECT_EQ(A->Group, 1);
  EXPECT_EQ(C->Group, 2);
  EXPECT_EQ(List->GetGroupBegin(2), 0);
  EXPECT_EQ(List->GetGroupEnd(0), 2);
  EXPECT_EQ(List->GetGroupBegin(4), 3);
  EXPECT_EQ(A->GetValue(), u"1");
  // Checking b clears a, which shares group 1, and a then reads "0" rather than an empty text. c
  // is in group 2 and keeps its "1".
  B->SetValue(u"1");
  EXPECT_EQ(A->GetValue(), u"0");
  EXPECT_EQ(B->GetValue(), u"1");
  EXPECT_EQ(C->GetValue(), u"1");
  // ClearLines leaves GroupIndex at the last handled row's group.
  List->ClearLines(3, 99);
  // The end index 99 is cut to the last row, so rows 3 and 4 go and three remain.
  EXPECT_EQ(List->LineCount, 3);
  EXPECT_EQ(List->GroupIndex, 2);
  List->ClearLines(0, 0);
  EXPECT_EQ(List->LineCount, 2);
  EXPECT_EQ(List->GetLine(0), A->Line);
  EXPECT_EQ(A->Line->Index, 0);
  EXPECT_EQ(List->GroupIndex, 1);
  // A start beyond the last row must remove nothing.
  List->ClearLines(5, 9);
  EXPECT_EQ(List->LineCount, 2);
}

TEST_F(OptionsListFixture, HeaderHasItsLineBesideTheCaption) {
  TOptionsLine* Row = List->NewGroup(u"Video", 0);
  TOptionsProp* H = Row->GetProp(0);
  ASSERT_NE(H->Extra, nullptr);
  EXPECT_EQ(H->Ctrl, H->Caption);
  EXPECT_EQ(H->ValueMargins.Top, 13);
  EXPECT_EQ(H->Extra->Height, 1);
  // The line starts 6 pixels after the caption and runs to the right edge of the cell, so its
  // length depends on the caption's width.
  EXPECT_EQ(H->Extra->GetOrigin().X, H->Ctrl->Width + 6);
  EXPECT_EQ(H->Extra->GetBounds().Right, H->Width);
  EXPECT_EQ(dynamic_cast<TFramePanel*>(H->Extra)->Color, HEADERLINEDEFCOLOR);
  TOptionsLine* R2 = List->NewGroupEx(u"Audio", FColorA(1, 2, 3, 255), 0);
  EXPECT_EQ(dynamic_cast<TFramePanel*>(R2->GetProp(0)->Extra)->Color, FColorA(1, 2, 3, 255));
  EXPECT_FALSE(H->HasValue());
}

// A single & is a mark and is dropped, while && stands for one visible &.
struct OptAmpCase {
  const char16_t* Text;
  const char16_t* Shown;
};

class OptionsCaptionAmp : public OptionsListFixture, public testing::WithParamInterface<OptAmpCase> {};

TEST_P(OptionsCaptionAmp, MarksAreRemoved) {
  TOptionsProp* L = List->NewLine(0)->Add(AllocPropCaption, GetParam().Text, u"");
  EXPECT_EQ(L->GetText(), GetParam().Shown);
  TOptionsProp* Box = List->NewLine(0)->Add(AllocPropCheckBox, GetParam().Text, u"");
  EXPECT_EQ(Box->Caption->GetText(), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Amps, OptionsCaptionAmp,
                         testing::Values(OptAmpCase{u"&File", u"File"}, OptAmpCase{u"A && B", u"A & B"},
                                         OptAmpCase{u"Plain", u"Plain"}));

TEST_F(OptionsListFixture, ReplaceListMapsIndexesToWords) {
  TOptionsProp* P = List->NewLine(0)->Add(AllocPropComboBox, u"Low|High", u"");
  // The words pair with the drop-down's entries by place: lo is index 0 and hi is index 1.
  P->SetValueReplaceList(u"lo,hi");
  P->SetValue(u"HI");
  // HI matches hi regardless of case and reaches the control as index 1. GetSet shows that raw
  // index, while GetValue turns it back into the word as the list spells it.
  EXPECT_EQ(P->GetSet(u"", false), u"1");
  EXPECT_EQ(P->GetValue(), u"hi");
  // A word not in the list goes to the control unchanged (the drop-down
  // ignores what is not an index).
  P->SetValue(u"mid");
  EXPECT_EQ(P->GetValue(), u"hi");
  P->SetValue(u"0");
  EXPECT_EQ(P->GetValue(), u"lo");
}

TEST_F(OptionsListFixture, TheScrollBarShowsForTallContentAndTheWheelStopsAtTheRange) {
  List->SetBoundsRect({0, 0, 300, 100});
  TOptionsLine* R = List->NewLine(0);
  TOptionsProp* D = R->Add(AllocPropDiv, u"", u"");
  // A row of 110 pixels: 10 more than the list.
  D->SetSize(0, 110 - 8);
  D->Height = 0;
  // With a height of 0, the cell's margins alone make up the row: 55 + 55 = 110.
  D->ValueMargins = Margins(0, 55, 0, 55);
  List->Realign(0);
  ASSERT_TRUE(List->ScrollBarVisible());
  EXPECT_EQ(List->Container->Height, 110);
  EXPECT_EQ(List->Container->Width, 300 - List->ScrollBar->Width);
  EXPECT_EQ(R->Width, 300 - List->ScrollBar->Width);
  // One notch down moves by 32 but stops at the range of 10.
  TMouseData M;
  M.Action = mWheel;
  M.Wheel.WheelDelta = -1;
  List->PerformEvent(CTRL_EVENT_MOUSE, &M);
  EXPECT_EQ(List->Container->GetOrigin().Y, -10);
  EXPECT_FLOAT_EQ(List->ScrollBar->Pos, 1.0f);
  // The wheel data is reset before M is used again, so nothing left from the first event can
  // affect the second.
  M.Wheel = TWheelParams();
  M.Wheel.WheelDelta = 1;
  List->PerformEvent(CTRL_EVENT_MOUSE, &M);
  EXPECT_EQ(List->Container->GetOrigin().Y, 0);
  // The bar moves the container.
  List->ScrollBar->SetPos(0.5f);
  // Pos is a fraction of the scroll range: 0.5 of 10 pixels moves the container up by 5.
  EXPECT_EQ(List->Container->GetOrigin().Y, -5);
  // NoScroll: no bar however tall; the container is as tall as the content.
  List->NoScroll = true;
  List->Realign(0);
  EXPECT_FALSE(List->ScrollBarVisible());
  EXPECT_EQ(List->Container->Height, 110);
  EXPECT_EQ(List->Container->GetOrigin().Y, 0);
}

TEST_F(OptionsListFixture, EnumPropsWalksValueCellsAndStopsOnCancel) {
  TOptionsLine* R = List->NewLine(-1);
  R->Add(AllocPropCaption, u"Label", u"");
  R->Add(AllocPropCheckBox, u"A", u"")->SetID(u"a");
  List->NewLine(0)->Add(AllocPropEdit, u"", u"x")->SetID(u"b");
  std::vector<String> Seen;
  // The walk records each visited name and asks to stop through the Cancel reference once it meets
  // StopAt.
  struct OptWalk {
    std::vector<String>* Seen;
    String StopAt;
    void Call(TOptionsProp* P, bool& Cancel) {
      Seen->push_back(P->GetName());
      Cancel = P->GetName() == StopAt;
    }
  } W{&Seen, u""};
  // With true the caption is skipped, so no visited name is empty, the empty StopAt never matches
  // and the walk finishes with true.
  EXPECT_TRUE(List->EnumProps(MakeMethod<&OptWalk::Call>(&W), true));
  EXPECT_EQ(Seen, (std::vector<String>{u"a", u"b"}));
  Seen.clear();
  W.StopAt = u"a";
  EXPECT_FALSE(List->EnumProps(MakeMethod<&OptWalk::Call>(&W), false));
  // With false the caption is visited too, under its empty name. The walk stops at a, so b is
  // missing and the result is false.
  EXPECT_EQ(Seen, (std::vector<String>{u"", u"a"}));
  EXPECT_FALSE(List->EnumProps(TOnValue(), true));
  EXPECT_EQ(List->FindCtrl(u"b"), List->GetLine(1)->GetProp(0));
  // Unlike the words of a replace list, ids are compared with case.
  EXPECT_EQ(List->FindCtrl(u"B"), nullptr);
}

TEST_F(OptionsListFixture, OutOfRangeIndexesAreTolerated) {
  TOptionsLine* R = List->NewLine(0);
  // The row is empty, so index 2 lies past its end. A refused insert returns null and adds no
  // cell.
  EXPECT_EQ(R->Insert(2, AllocPropCaption, u"", u""), nullptr);
  EXPECT_EQ(R->Insert(-1, AllocPropCaption, u"", u""), nullptr);
  EXPECT_FALSE(R->DeleteProp(0, true));
  EXPECT_EQ(R->GetCtrl(0), nullptr);
  EXPECT_FALSE(R->InsertValue(3, nullptr));
  TOptionsProp* A = R->Add(AllocPropCaption, u"a", u"");
  TOptionsProp* B = R->Insert(0, AllocPropCaption, u"b", u"");
  EXPECT_EQ(R->GetProp(0), B);
  EXPECT_EQ(R->GetProp(1), A);
  EXPECT_TRUE(R->DeleteProp(0, true));
  EXPECT_EQ(R->GetProp(0), A);
  EXPECT_EQ(R->Count, 1);
  EXPECT_EQ(GetPropCtrl(nullptr), nullptr);
}

// A store on an INI text fills the list, reads it back and compares it;
// defaults and choice keys of the ids apply.
TEST_F(OptionsListFixture, StoreExchangeThroughTheCells) {
  // The store makes its own INI tree and frees it in its destructor, so the tree lasts as long as
  // the store.
  struct OptIniStore : TIniOptionsStore {
    OptIniStore() { IniFile = new TIniFile; }
    ~OptIniStore() override { IniFile->Free(); }
  };
  TRef<OptIniStore> Store = TRef<OptIniStore>::Adopt(new OptIniStore);
  TOptionsLine* R = List->NewLine(-1);
  // The last part of an id is the default used when the store has no value, here 0. Reading the
  // option back further down uses the path without it.
  TOptionsProp* Box = R->Add(AllocPropCheckBox, u"Without border", u"")->SetID(u"::opt_withoutborder:0");
  TOptionsProp* Name = List->NewLine(-1)->Add(AllocPropEdit, u"", u"")->SetID(u":main:name:untitled");
  TOptionsProp* Q = List->NewLine(-1)->Add(AllocPropComboBox, u"Low|High", u"")->SetID(u":main:quality");
  Q->SetValueReplaceList(u"low,high");
  List->NewLine(-1)->Add(AllocPropEdit, u"", u"free");  // no id: left alone
  // The box is checked first, so the "0" read after the copy proves that the default was really
  // applied.
  Box->SetValue(u"1");
  Store->CopyPropsToList(List);
  EXPECT_EQ(Box->GetValue(), u"0");
  EXPECT_EQ(Name->GetValue(), u"untitled");
  // An empty value is no index: the drop-down keeps showing item 0.
  EXPECT_EQ(Q->GetValue(), u"low");
  // Quality has no default, so the store gives an empty text while the cell reads low. The list
  // therefore counts as changed straight after being filled.
  EXPECT_TRUE(Store->IsListPropsChanged(List));
  Q->SetValue(u"high");
  Box->SetValue(u"1");
  EXPECT_TRUE(Store->IsListPropsChanged(List));
  Store->AssignPropsFromList(List);
  EXPECT_FALSE(Store->IsListPropsChanged(List));
  // The option is stored as the word from the replace list, not as the drop-down's index 1.
  EXPECT_EQ(Store->GetString(u":main:quality"), u"high");
  EXPECT_EQ(Store->GetString(u"::opt_withoutborder"), u"1");
}

}  // namespace
