// The object editor's grid: its settings in an option store under the fixed
// paths (defaults, the cyan store default, column and row numbers below 1,
// colours with and without alpha) and the magnet over a real slide scene:
// a near grid line pulls, a far one does not, the edges pull, percent
// positions convert through the parent's width, and objects outside a
// slide stay.
#include <gtest/gtest.h>

#include <string>

#include "../../slideshow/scene/SceneTestUtil.h"
#include "ini/IniFile.h"
#include "ini/options/OptionsStore.h"
#include "slideshow/animation/AnimatedFields.h"
#include "toolkit/objects/EditorGrid.h"

namespace {

struct GridIniStore : TIniOptionsStore {
  GridIniStore() { IniFile = new TIniFile; }
  ~GridIniStore() override { IniFile->Free(); }
  std::string Key(const char16_t* Name) {
    return ByteStringToStdString(TIniItem::GetData(TIniList::FindIdent(IniFile->FindSection(u"ObjectEditor"), Name)));
  }
  static std::string ByteStringToStdString(const TByteString& B) { return std::string(B.View()); }
};

// A 20 x 20 object at Position (X, Y) in a 200 x 200 slide (one unit of
// position is one unit of the slide).
std::string GridObj(const std::string& Name, double X, double Y, const std::string& Keys = "") {
  return Obj(Name, "Frame", "W=20\nH=20\nFitMode=None\n" + Keys,
             "ScaleX=10\nScaleY=10\nPosition=" + std::to_string(X) + "," + std::to_string(Y) + "\n");
}

TKivKeyFrame* FirstKeyFrame(TKivObject* O) { return O->Props->KeyFrames.GetItem(0); }

}  // namespace

TEST(EditorGridParams, WithoutAStoreTheDefaultsAndFromAnEmptyStoreTheStoreDefaults) {
  const TEditorGridParams D = ReadGridParams(nullptr);
  EXPECT_EQ(D.Cell, 50);
  EXPECT_EQ(D.Color, (TFColorA{0, 255, 255, 255}));   // yellow
  EXPECT_EQ(D.Color2, (TFColorA{64, 128, 255, 255}));  // orange
  EXPECT_TRUE(D.Magnetism && D.SizeInPixels);
  EXPECT_EQ(D.HorCellNumber, 10);
  EXPECT_EQ(D.VertCellNumber, 10);

  auto Store = MakeRef<GridIniStore>();
  const TEditorGridParams E = ReadGridParams(Store.Get());
  EXPECT_EQ(E.Cell, 50);
  EXPECT_EQ(E.Color, (TFColorA{255, 255, 0, 255}));  // cyan
  EXPECT_EQ(E.Color2, (TFColorA{64, 128, 255, 255}));
  EXPECT_EQ(E.Offset.X, 0);
  EXPECT_EQ(E.Offset.Y, 0);
  EXPECT_TRUE(E.Magnetism && E.SizeInPixels);
  EXPECT_EQ(E.HorCellNumber, 10);
  EXPECT_EQ(E.VertCellNumber, 10);
}

TEST(EditorGridParams, WritesEveryFieldUnderItsPathAndReadsItBack) {
  auto Store = MakeRef<GridIniStore>();
  TEditorGridParams P = DEFGRIDPARAMS;
  P.Cell = 12.5f;
  P.Color = TFColorA{0x33, 0x22, 0x11, 128};
  P.Color2 = TFColorA{0x66, 0x55, 0x44, 255};
  P.Offset = {25, -10};
  P.Magnetism = false;
  P.HorCellNumber = 4;
  P.VertCellNumber = 3;
  WriteGridParams(Store.Get(), P);
  EXPECT_EQ(Store->Key(u"Grid_Cell"), "12.5");
  EXPECT_EQ(Store->Key(u"Grid_Color"), "#112233,128");
  EXPECT_EQ(Store->Key(u"Grid_Color2"), "#445566");
  EXPECT_EQ(Store->Key(u"Grid_OffsetX"), "25");
  EXPECT_EQ(Store->Key(u"Grid_OffsetY"), "-10");
  EXPECT_EQ(Store->Key(u"Grid_Magnetism"), "0");
  EXPECT_EQ(Store->Key(u"Grid_SizeInPixels"), "1");
  EXPECT_EQ(Store->Key(u"Grid_HorCellNumber"), "4");
  EXPECT_EQ(Store->Key(u"Grid_VertCellNumber"), "3");
  const TEditorGridParams R = ReadGridParams(Store.Get());
  EXPECT_EQ(R.Cell, 12.5f);
  EXPECT_EQ(R.Color, P.Color);
  EXPECT_EQ(R.Color2, P.Color2);
  EXPECT_EQ(R.Offset.X, 25);
  EXPECT_EQ(R.Offset.Y, -10);
  EXPECT_FALSE(R.Magnetism);
  EXPECT_EQ(R.HorCellNumber, 4);
  EXPECT_EQ(R.VertCellNumber, 3);
}

TEST(EditorGridParams, ColumnAndRowNumbersBelowTwoReadAsOne) {
  for (const auto& [Stored, Want] : std::vector<std::pair<const char16_t*, int32_t>>{
           {u"0", 1}, {u"-3", 1}, {u"1", 1}, {u"2", 2}}) {
    auto Store = MakeRef<GridIniStore>();
    Store->SetData(u":ObjectEditor:Grid_HorCellNumber", StringToByteString(Stored));
    Store->SetData(u":ObjectEditor:Grid_VertCellNumber", StringToByteString(Stored));
    const TEditorGridParams R = ReadGridParams(Store.Get());
    EXPECT_EQ(R.HorCellNumber, Want);
    EXPECT_EQ(R.VertCellNumber, Want);
  }
}

TEST(EditorGridMagnet, ANearVerticalLinePullsAndTheFarHorizontalOneIsDropped) {
  // Box 47.5..67.5 x 63.5..83.5: the left edge 3 left of the line at 50.5,
  // every corner 13 or more from the horizontal lines (50.5, 100.5).
  TTestScene S(GridObj("O", -42.5, -26.5));
  S.At(0);
  TKivObject* O = S.Obj("O");
  TFloatPoint C[4];
  O->GetARoundBoxFlat(0, C, 3);
  ASSERT_NEAR(C[0].X, 47.5, 1e-3);
  ASSERT_NEAR(C[0].Y, 63.5, 1e-3);
  TKivKeyFrame* Kf = FirstKeyFrame(O);
  ASSERT_NE(Kf, nullptr);
  EXPECT_TRUE(MagnitObject({O}, {Kf}, true, false, DEFGRIDPARAMS));
  EXPECT_NEAR(GetKfValue(Kf, af_PosX), -39.5, 1e-4);
  EXPECT_NEAR(GetKfValue(Kf, af_PosY), -26.5, 1e-4);
}

TEST(EditorGridMagnet, FarLinesAndNoTargetLeaveTheObjectWhereItIs) {
  // Box 62.5..82.5 x 63.5..83.5: 12 or more from every line both ways.
  TTestScene S(GridObj("O", -27.5, -26.5));
  S.At(0);
  TKivObject* O = S.Obj("O");
  TKivKeyFrame* Kf = FirstKeyFrame(O);
  EXPECT_FALSE(MagnitObject({O}, {Kf}, true, false, DEFGRIDPARAMS));
  EXPECT_FALSE(MagnitObject({O}, {Kf}, false, false, DEFGRIDPARAMS));
  EXPECT_NEAR(GetKfValue(Kf, af_PosX), -27.5, 1e-4);
  EXPECT_NEAR(GetKfValue(Kf, af_PosY), -26.5, 1e-4);
}

TEST(EditorGridMagnet, EdgesPullTheNearestSideAndEveryObjectMovesByTheFirstOnesVector) {
  // Box 4..24 x 150..170: 4 from the left edge, 30 from the bottom.
  TTestScene S(GridObj("O", -86, 60) + GridObj("Other", 0, 0));
  S.At(0);
  TKivObject* O = S.Obj("O");
  TKivObject* Other = S.Obj("Other");
  TKivKeyFrame* Kf = FirstKeyFrame(O);
  TKivKeyFrame* Kf2 = FirstKeyFrame(Other);
  EXPECT_TRUE(MagnitObject({O, Other}, {Kf, Kf2}, false, true, DEFGRIDPARAMS));
  EXPECT_NEAR(GetKfValue(Kf, af_PosX), -90, 1e-4);
  EXPECT_NEAR(GetKfValue(Kf, af_PosY), 60, 1e-4);
  EXPECT_NEAR(GetKfValue(Kf2, af_PosX), -4, 1e-4);
  EXPECT_NEAR(GetKfValue(Kf2, af_PosY), 0, 1e-4);
}

TEST(EditorGridMagnet, CellsByNumberAndTheOffsetShiftTheLines) {
  // 4 columns of 50 shifted by 20 % (10 units): lines at 40.5, 90.5, ...
  // Box 45..65 x 63.5..83.5: the left edge 4.5 right of 40.5.
  TTestScene S(GridObj("O", -45, -26.5));
  S.At(0);
  TKivObject* O = S.Obj("O");
  TKivKeyFrame* Kf = FirstKeyFrame(O);
  TEditorGridParams P = DEFGRIDPARAMS;
  P.SizeInPixels = false;
  P.HorCellNumber = 4;
  P.VertCellNumber = 4;
  P.Offset = {20, 0};
  EXPECT_TRUE(MagnitObject({O}, {Kf}, true, false, P));
  EXPECT_NEAR(GetKfValue(Kf, af_PosX), -49.5, 1e-4);
  EXPECT_NEAR(GetKfValue(Kf, af_PosY), -26.5, 1e-4);
}

TEST(EditorGridMagnet, APercentPositionMovesByTheShareOfTheParentsWidth) {
  // A parent 400 wide drawn at 1:1 (its axes the unit vectors) around the
  // slide's centre; the child's box 97.5..117.5 x 63.5..83.5 is 3 left of
  // the line at 100.5: 3 units are 1.5 of the parent's percent positions.
  TTestScene S(Obj("P", "Frame", "W=400\nH=400\nFitMode=None\n", "ScaleX=200\nScaleY=200\n",
                   Obj("C", "Frame", "W=20\nH=20\nFitMode=None\n", "ScaleX=5\nScaleY=5\nPosition=3.75,-13.25\n")));
  S.At(0);
  TKivObject* C = S.Obj("C");
  ASSERT_NE(C->Parent, nullptr);
  ASSERT_NEAR(C->Parent->Basis.XAxis.X, 1, 1e-5);
  ASSERT_NEAR(C->Parent->Basis.YAxis.Y, 1, 1e-5);
  ASSERT_EQ(C->Parent->Size.cx, 400);
  TFloatPoint Box[4];
  C->GetARoundBoxFlat(0, Box, 3);
  ASSERT_NEAR(Box[0].X, 97.5, 1e-3);
  ASSERT_NEAR(Box[0].Y, 63.5, 1e-3);
  TKivKeyFrame* Kf = FirstKeyFrame(C);
  EXPECT_TRUE(MagnitObject({C}, {Kf}, true, false, DEFGRIDPARAMS));
  EXPECT_NEAR(GetKfValue(Kf, af_PosX), 5.25, 1e-4);
  EXPECT_NEAR(GetKfValue(Kf, af_PosY), -13.25, 1e-4);
}

TEST(EditorGridMagnet, AnObjectOutsideASlideMovesNothing) {
  auto Props = TRef<TKivObjectProps>::Adopt(new TKivObjectProps);
  auto* Loose = new TKivObject(nullptr, Props.Get());
  EXPECT_FALSE(MagnitObject({Loose}, {nullptr}, true, true, DEFGRIDPARAMS));
  EXPECT_FALSE(MagnitObject({}, {}, true, true, DEFGRIDPARAMS));
}
