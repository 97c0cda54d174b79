/*
 * Checks the 256-entry lookup table of TCurvesData, both how it is built from presets or control
 * points and how it survives being written and read. The byte forms go through two helpers: Words
 * lays out 16-bit values, Fill puts bytes into a rewound memory stream, and a loader then reads
 * them. Expected tables come from a separately sampled spline, from a preset with the same points,
 * or from a copy taken before the call. Several tests first select an unrelated preset, so that a
 * reset or an untouched table can be told apart from the starting state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/RefObject.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"
#include "slideshow/imagery/CurvesData.h"

namespace {

struct TPresetPoints {
  int32_t Index;
  std::vector<TCurvePoint> Points;
};

// The preset points as published for the shadow dialog.
const std::vector<TPresetPoints> PresetTable = {
    {0, {{0, 0}, {255, 255}}},
    {1, {{0, 0}, {128, 255}, {255, 0}}},
    {2, {{0, 255}, {128, 0}, {255, 255}}},
    {3, {{1, 63}, {148, 110}, {192, 255}}},
    {4, {{0, 127}, {83, 174}, {128, 255}}},
    {5, {{0, 0}, {63, 11}, {113, 63}, {146, 194}, {191, 241}, {255, 255}}},
    {6, {{0, 0}, {27, 84}, {81, 178}, {173, 236}, {255, 255}}},
    {7, {{0, 0}, {86, 255}, {172, 0}, {255, 255}}},
    {8, {{0, 0}, {48, 255}, {105, 0}, {158, 253}, {214, 1}, {255, 255}}},
    {9, {{0, 0}, {64, 127}, {128, 1}, {193, 127}, {255, 0}}},
};

// Catmull-Rom evaluated from its basis per segment parameter: for each
// input level the range of outputs the curve takes within half a level.
void ReferenceRanges(const std::vector<TCurvePoint>& P, std::vector<double>& Lo, std::vector<double>& Hi) {
  // Lo starts above Hi on purpose: a level that no sample reaches keeps Lo > Hi, and the preset
  // test skips it on that sign.
  Lo.assign(256, 1e9);
  Hi.assign(256, -1e9);
  const size_t N = P.size();
  for (size_t I = 0; I + 1 < N; ++I) {
    // The end points are doubled to stand in for the missing neighbours. With two points the
    // single segment uses P[0], P[0], P[1], P[1].
    const TCurvePoint P0 = P[I == 0 ? 0 : I - 1], P1 = P[I], P2 = P[I + 1], P3 = P[I + 2 < N ? I + 2 : I + 1];
    auto Eval = [](double A, double B, double C, double D, double T) {
      // At T = 0 this gives B and at T = 1 it gives C, so the curve passes through both ends of
      // the segment.
      return 0.5 * (2 * B + (-A + C) * T + (2 * A - 5 * B + 4 * C - D) * T * T + (-A + 3 * B - 3 * C + D) * T * T * T);
    };
    // The sampling is dense, about 78 samples per level even for a segment 255 levels wide, so the
    // recorded range comes close to the true one.
    for (int K = 0; K <= 20000; ++K) {
      const double T = K / 20000.0;
      // Y is clamped because the spline can overshoot between points, for instance beside a point
      // at 255. X is clamped as well, which keeps the index below within 0..255.
      const double X = Eval(P0.X, P1.X, P2.X, P3.X, T), Y = std::clamp(Eval(P0.Y, P1.Y, P2.Y, P3.Y, T), 0.0, 255.0);
      const int XI = int(std::lround(std::clamp(X, 0.0, 255.0)));
      Lo[size_t(XI)] = std::min(Lo[size_t(XI)], Y);
      Hi[size_t(XI)] = std::max(Hi[size_t(XI)], Y);
    }
  }
}

class SpreadPresets : public ::testing::TestWithParam<TPresetPoints> {};

TEST_P(SpreadPresets, TableFollowsTheSplineThroughThePoints) {
  const TPresetPoints& Case = GetParam();
  TCurvesData C;
  C.SetSpreadIndex(Case.Index);
  EXPECT_EQ(C.SpreadIndex, Case.Index);
  EXPECT_EQ(C.Name, SpreadPresetName(Case.Index));
  EXPECT_EQ(C.FirstPoint, Case.Points.front());
  EXPECT_EQ(C.LastPoint, Case.Points.back());
  std::vector<double> Lo, Hi;
  ReferenceRanges(Case.Points, Lo, Hi);
  // Only levels between the first and last point are compared, since the reference has no samples
  // outside them. Preset 3, for example, runs from 1 to 192.
  for (int X = Case.Points.front().X; X <= Case.Points.back().X; ++X) {
    if (Lo[size_t(X)] > Hi[size_t(X)]) continue;
    // One level of slack is left on both sides for rounding: a lower bound of 100.4 admits 99, an
    // upper bound of 100.4 admits 102.
    EXPECT_GE(C.Data[size_t(X)], std::floor(Lo[size_t(X)]) - 1) << "preset " << Case.Index << " level " << X;
    EXPECT_LE(C.Data[size_t(X)], std::ceil(Hi[size_t(X)]) + 1) << "preset " << Case.Index << " level " << X;
  }
  // No slack at the control points themselves; the table must hold their exact Y.
  for (const TCurvePoint& P : Case.Points) EXPECT_EQ(C.Data[size_t(P.X)], P.Y);
  uint8_t Table[256];
  ASSERT_TRUE(SpreadCurveTable(Case.Index, Table));
  EXPECT_TRUE(std::equal(Table, Table + 256, C.Data.begin()));
}

INSTANTIATE_TEST_SUITE_P(TenPresets, SpreadPresets, ::testing::ValuesIn(PresetTable));

TEST(CurvesData, PresetNamesAndKnownLevels) {
  const char16_t* Names[] = {u"Linear",      u"Cone",       u"Cone - Inverted", u"Cove - Deep", u"Cove - Shallow",
                             u"Gaussian",    u"Half Round", u"Ring",            u"Ring - Double", u"Tooth"};
  for (int I = 0; I < 10; ++I) EXPECT_EQ(SpreadPresetName(I), Names[I]);

  TCurvesData C;
  // A new object is already the identity and counts as preset 0, which later tests rely on for
  // their unset curves.
  EXPECT_TRUE(C.IsNilData());
  EXPECT_EQ(C.SpreadIndex, 0);
  C.SetSpreadIndex(1);
  EXPECT_EQ(C.Data[0], 0);
  EXPECT_EQ(C.Data[128], 255);
  EXPECT_EQ(C.Data[255], 0);
  EXPECT_LT(C.Data[60], C.Data[100]);
  EXPECT_GT(C.Data[160], C.Data[200]);

  C.SetSpreadIndex(3);
  // Preset 3 starts at (1, 63) and ends at (192, 255). Levels outside that span repeat the Y of
  // the nearer end, so level 0 gives 63 and 192 to 255 give 255.
  EXPECT_EQ(C.Data[0], 63);
  for (int X = 192; X < 256; ++X) EXPECT_EQ(C.Data[size_t(X)], 255);

  const auto Before = C.Data;
  // 10 is one past the last preset and -2 lies below the -1 that means no preset. Both end as -1
  // with an empty name, while the table keeps the values of preset 3.
  for (int Bad : {10, -2}) {
    C.SetSpreadIndex(Bad);
    EXPECT_EQ(C.SpreadIndex, -1);
    EXPECT_TRUE(C.Name.empty());
    EXPECT_EQ(C.Data, Before);
  }
}

TByteArray Words(std::initializer_list<int> W) {
  TByteArray B;
  for (int V : W) {
    // High byte first: 300 becomes the bytes 1 and 44.
    B.push_back(uint8_t(V >> 8));
    B.push_back(uint8_t(V));
  }
  return B;
}

void Fill(TMemoryStream& S, const TByteArray& B) {
  S.WriteBuffer(B.data(), int32_t(B.size()));
  // Rewinds after writing, so that a loader starts at the first byte.
  S.SetPosition(0);
}

TEST(CurvesData, PointCurveForm) {
  TMemoryStream S;
  // A count of 3, then X and Y of each point: (0, 0), (128, 255), (255, 0). These are the points
  // of preset 1, so that preset supplies the expected table.
  Fill(S, Words({3, 0, 0, 128, 255, 255, 0}));
  TCurvesData C;
  ASSERT_TRUE(C.LoadACV(&S));
  TCurvesData Cone;
  Cone.SetSpreadIndex(1);
  EXPECT_EQ(C.Data, Cone.Data);
  EXPECT_EQ(C.DataType, cdtACV);

  TMemoryStream Out;
  ASSERT_TRUE(C.SaveACV(&Out));
  EXPECT_EQ(Out.ToBytes(), Words({3, 0, 0, 128, 255, 255, 0}));

  // Counts outside 2..255, invalid points and short streams fail to the identity.
  const std::vector<TByteArray> Bad = {Words({1, 0, 0}),      Words({256, 0, 0, 255, 255}), Words({2, 0, 0, 256, 255}),
                                       Words({3, 0, 0, 300, 4, 255, 255}), Words({3, 0, 0, 128}), TByteArray{0}};
  for (const TByteArray& B : Bad) {
    TMemoryStream In;
    Fill(In, B);
    TCurvesData D;
    // Preset 7 is far from the identity, so IsNilData below proves that the failed load reset the
    // table.
    D.SetSpreadIndex(7);
    EXPECT_FALSE(D.LoadACV(&In));
    EXPECT_TRUE(D.IsNilData());
    EXPECT_TRUE(D.Points.empty());
  }

  // An inner point with the X of the point before it is kept but not drawn.
  TMemoryStream Dup;
  // Four points: (0, 0), (0, 200), (128, 255), (255, 0). Points holds just the inner two, as the
  // ends live in FirstPoint and LastPoint; skipping (0, 200) when drawing leaves the cone.
  Fill(Dup, Words({4, 0, 0, 0, 200, 128, 255, 255, 0}));
  TCurvesData D;
  ASSERT_TRUE(D.LoadACV(&Dup));
  EXPECT_EQ(D.Points.size(), 2u);
  EXPECT_EQ(D.Data, Cone.Data);
}

TEST(CurvesData, TableCurveForm) {
  TByteArray Table(256);
  for (int I = 0; I < 256; ++I) Table[size_t(I)] = uint8_t(255 - I);
  TMemoryStream S;
  Fill(S, Table);
  TCurvesData C;
  // Gives the object a preset beforehand; loading a raw table must leave no control points behind.
  C.SetSpreadIndex(2);
  ASSERT_TRUE(C.LoadAMP(&S));
  EXPECT_EQ(C.DataType, cdtAMP);
  EXPECT_TRUE(C.Points.empty());
  EXPECT_EQ(C.Data[0], 255);
  TMemoryStream Out;
  C.SaveAMP(&Out);
  EXPECT_EQ(Out.ToBytes(), Table);

  // A short table changes nothing.
  TMemoryStream Short;
  // One byte fewer than the 256 a table needs. Unlike a failed LoadACV, this failure keeps the old
  // curve and its DataType.
  Fill(Short, TByteArray(255, 7));
  TCurvesData D;
  D.SetSpreadIndex(1);
  const auto Before = D.Data;
  EXPECT_FALSE(D.LoadAMP(&Short));
  EXPECT_EQ(D.Data, Before);
  EXPECT_EQ(D.DataType, cdtACV);
}

TEST(CurvesData, CurveSets) {
  TCurvesData A, B, C, D;
  TCurvesData* Set[4] = {&A, &B, &C, &D};
  B.SetSpreadIndex(1);
  TMemoryStream S;
  SaveACVSet(&S, Set);
  const TByteArray Bytes = S.ToBytes();
  ASSERT_GE(Bytes.size(), 4u);
  // The set opens with two 16-bit words, 4 and 5, high byte first. The stream further down has 6
  // as its second word and is refused.
  EXPECT_EQ(TByteArray(Bytes.begin(), Bytes.begin() + 4), (TByteArray{0, 4, 0, 5}));
  TCurvesData A2, B2, C2, D2;
  TCurvesData* Set2[4] = {&A2, &B2, &C2, &D2};
  S.SetPosition(0);
  ASSERT_TRUE(LoadACVSet(&S, Set2));
  EXPECT_EQ(B2.Data, B.Data);
  TMemoryStream Wrong;
  Fill(Wrong, TByteArray{0, 4, 0, 6});
  EXPECT_FALSE(LoadACVSet(&Wrong, Set2));

  // The table set: an identity master is left out and one identity table
  // closes the set.
  TCurvesData M;
  TCurvesData* TSet[4] = {&M, &B, &C, &D};
  TMemoryStream T;
  SaveAMPSet(&T, TSet);
  // M, C and D are identities, yet only the master is dropped: three channel tables and the
  // closing one make 4 * 256 = 1024 bytes. With a changed master it is 5 * 256 = 1280.
  EXPECT_EQ(T.GetSize(), 1024);
  M.SetSpreadIndex(2);
  TMemoryStream T2;
  SaveAMPSet(&T2, TSet);
  EXPECT_EQ(T2.GetSize(), 1280);
  T2.SetPosition(0);
  TCurvesData M2, R2, G2, Bl2;
  TCurvesData* TSet2[4] = {&M2, &R2, &G2, &Bl2};
  ASSERT_TRUE(LoadAMPSet(&T2, TSet2));
  EXPECT_EQ(M2.Data, M.Data);
  EXPECT_EQ(R2.Data, B.Data);

  // Exactly 768 bytes are red, green and blue; the master keeps its curve.
  TMemoryStream Three;
  TByteArray Bytes768;
  for (TCurvesData* X : {&B, &C, &D}) Bytes768.insert(Bytes768.end(), X->Data.begin(), X->Data.end());
  Fill(Three, Bytes768);
  TCurvesData M3, R3, G3, B3;
  // The master gets a curve of its own first, so that a load which touched it would show.
  M3.SetSpreadIndex(9);
  const auto MasterBefore = M3.Data;
  TCurvesData* TSet3[4] = {&M3, &R3, &G3, &B3};
  ASSERT_TRUE(LoadAMPSet(&Three, TSet3));
  EXPECT_EQ(M3.Data, MasterBefore);
  EXPECT_EQ(R3.Data, B.Data);
}

TEST(CurvesData, IniForms) {
  TRef<TIniFile> IniRef = TRef<TIniFile>::Adopt(new TIniFile);
  TIniFile& Ini = *IniRef;
  TCurvesData C;
  C.SetSpreadIndex(6);
  C.SaveIni(&Ini, u"S");
  // A count of -1 marks the preset form: only the index is stored and no point keys are written.
  EXPECT_EQ(Ini.ReadInteger(u"S", u"cdCount", 0), -1);
  EXPECT_EQ(Ini.ReadInteger(u"S", u"cdIndex", 0), 6);
  EXPECT_EQ(Ini.ReadString(u"S", u"cd0X", u"none"), u"none");
  TCurvesData D;
  ASSERT_TRUE(D.LoadIni(&Ini, u"S"));
  EXPECT_EQ(D.SpreadIndex, 6);
  EXPECT_EQ(D.Data, C.Data);

  // The point form: "cd0X" ... "cd(N-1)Y".
  TCurvesData P;
  // An index of -1 makes SaveIni write points instead of a preset. The fields are set directly, so
  // GetData has to run before Data can serve as the expected table.
  P.SpreadIndex = -1;
  P.FirstPoint = {0, 10};
  P.Points = {{100, 200}};
  P.LastPoint = {255, 30};
  P.GetData();
  P.SaveIni(&Ini, u"P");
  // The count includes both ends: first, one inner point, last. Hence cd1X is the inner X of 100
  // and cd2Y the last Y of 30.
  EXPECT_EQ(Ini.ReadInteger(u"P", u"cdCount", 0), 3);
  EXPECT_EQ(Ini.ReadInteger(u"P", u"cd1X", 0), 100);
  EXPECT_EQ(Ini.ReadInteger(u"P", u"cd2Y", 0), 30);
  TCurvesData Q;
  Q.SetSpreadIndex(4);
  ASSERT_TRUE(Q.LoadIni(&Ini, u"P"));
  EXPECT_EQ(Q.SpreadIndex, 4);  // the point form leaves the index
  EXPECT_EQ(Q.Data, P.Data);

  // An invalid inner point ends the inner points; an invalid end point fails.
  Ini.WriteInteger(u"P", u"cd1Y", 999);
  ASSERT_TRUE(Q.LoadIni(&Ini, u"P"));
  EXPECT_TRUE(Q.Points.empty());
  Ini.WriteInteger(u"P", u"cd2Y", -1);
  EXPECT_FALSE(Q.LoadIni(&Ini, u"P"));
  EXPECT_TRUE(Q.IsNilData());
  Ini.WriteInteger(u"P", u"cdCount", 256);
  EXPECT_FALSE(Q.LoadIni(&Ini, u"P"));
}

}  // namespace
