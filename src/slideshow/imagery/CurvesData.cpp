/*
 * Builds and stores a 256-entry level map, Data, from control points or a raw table. Loading
 * points, from a stream, an INI section or a built-in preset, ends in GetData, which joins them
 * with PlotCurve segments and then pins the entries at the points themselves. Built-in presets are
 * serialised once in memory and read back through LoadACV, so they take the same path as a stream.
 * Loading a raw table replaces Data directly and drops the inner points. Code that changes the
 * points itself must call GetData before Data reflects them.
 */
#include "slideshow/imagery/CurvesData.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "ini/IniFile.h"

namespace {

using TRMatrix = double[4][4];

// Rows are the powers t^3, t^2, t and 1; columns weight the four points. At t = 0 only the last
// row counts and gives the second point; at t = 1 the columns sum to 0, 0, 1, 0 and give the
// third, so a segment passes through both of its ends.
constexpr TRMatrix CR_BASIS = {
    {-0.5, 1.5, -1.5, 0.5}, {1.0, -2.5, 2.0, -0.5}, {-0.5, 0.0, 0.5, 0.0}, {0.0, 1.0, 0.0, 0.0}};

// C must be a different matrix from A and B, because its entries are written while theirs are
// still being read.
void RCompose(const TRMatrix& A, const TRMatrix& B, TRMatrix& C) {
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) {
      double S = 0;
      for (int K = 0; K < 4; ++K) S += A[I][K] * B[K][J];
      C[I][J] = S;
    }
}

bool IsValidPoint(const TCurvePoint& P) { return P.X >= 0 && P.X <= 255 && P.Y >= 0 && P.Y <= 255; }

// The inner clamp comes first because converting a double beyond the int32_t range is undefined.
// With the default rounding mode ties go to the even number, so 2.5 gives 2 and 3.5 gives 4.
int32_t RoundClamp(double V) { return std::clamp(int32_t(std::nearbyint(std::clamp(V, -1e6, 1e6))), 0, 255); }

struct TSpreadPreset {
  const char* Name;
  std::vector<TCurvePoint> Points;
};

// A preset's position is its index, and SaveIni stores that index, so reordering rows changes what
// saved settings mean. The row count must match SPREADPRESETCOUNT, which the range checks rely on.
// Each row holds the first point, the inner points, then the last.
const std::vector<TSpreadPreset>& SpreadPresets() {
  static const std::vector<TSpreadPreset> P = {
      {"Linear", {{0, 0}, {255, 255}}},
      {"Cone", {{0, 0}, {128, 255}, {255, 0}}},
      {"Cone - Inverted", {{0, 255}, {128, 0}, {255, 255}}},
      {"Cove - Deep", {{1, 63}, {148, 110}, {192, 255}}},
      {"Cove - Shallow", {{0, 127}, {83, 174}, {128, 255}}},
      {"Gaussian", {{0, 0}, {63, 11}, {113, 63}, {146, 194}, {191, 241}, {255, 255}}},
      {"Half Round", {{0, 0}, {27, 84}, {81, 178}, {173, 236}, {255, 255}}},
      {"Ring", {{0, 0}, {86, 255}, {172, 0}, {255, 255}}},
      {"Ring - Double", {{0, 0}, {48, 255}, {105, 0}, {158, 253}, {214, 1}, {255, 255}}},
      {"Tooth", {{0, 0}, {64, 127}, {128, 1}, {193, 127}, {255, 0}}},
  };
  return P;
}

// Only the low 16 bits are kept, high byte first: 258 is written as the bytes 1, 2.
void WriteWordBE(TStream* S, uint32_t V) {
  const uint8_t B[2] = {uint8_t(V >> 8), uint8_t(V)};
  S->WriteBuffer(B, 2);
}

// A preset as stored: a little-endian length, the name, the point curve.
const std::vector<TByteArray>& PresetStreams() {
  static std::vector<TByteArray> Streams;
  static std::once_flag Once;
  // Concurrent first callers wait here until the list is complete; after that it is only read.
  std::call_once(Once, [] {
    for (const TSpreadPreset& P : SpreadPresets()) {
      TMemoryStream S;
      const std::string Name = P.Name;
      S.WriteInteger(int32_t(Name.size()));
      S.WriteBuffer(Name.data(), int32_t(Name.size()));
      WriteWordBE(&S, uint32_t(P.Points.size()));
      for (const TCurvePoint& Pt : P.Points) {
        WriteWordBE(&S, uint32_t(Pt.X));
        WriteWordBE(&S, uint32_t(Pt.Y));
      }
      Streams.push_back(S.ToBytes());
    }
  });
  return Streams;
}

}  // namespace

TCurvesData::TCurvesData() { SetDefault(); }

void TCurvesData::SetDefault() {
  DataType = cdtACV;
  FirstPoint = {0, 0};
  LastPoint = {255, 255};
  for (int I = 0; I < 256; ++I) Data[size_t(I)] = uint8_t(I);
  ClearPoints();
}

bool TCurvesData::IsNilData() const {
  for (int I = 0; I < 256; ++I)
    if (Data[size_t(I)] != I) return false;
  return true;
}

// The self check matters because ClearPoints would otherwise empty the source too. For a table
// curve the points are not copied: the target ends with no inner points and keeps its own end
// points.
void TCurvesData::Assign(const TCurvesData& Source) {
  if (&Source == this) return;
  ClearPoints();
  DataType = Source.DataType;
  if (DataType == cdtACV) {
    Points = Source.Points;
    FirstPoint = Source.FirstPoint;
    LastPoint = Source.LastPoint;
  }
  Data = Source.Data;
  ActivePoint = Source.ActivePoint;
  SpreadIndex = Source.SpreadIndex;
  Name = Source.Name;
}

// Switching to points overwrites the table, including entries set by SetDataItem or GetLine.
// Switching to the table form keeps the current entries.
void TCurvesData::SetDataType(TCurvesDataType Type) {
  DataType = Type;
  if (Type == cdtACV) GetData();
}

void TCurvesData::SetPoint() {
  ClearPoints();
  DataType = cdtACV;
}

void TCurvesData::DeletePoint() {
  if (DataType != cdtACV || ActivePoint < 0 || ActivePoint >= int32_t(Points.size())) return;
  Points.erase(Points.begin() + ActivePoint);
  ActivePoint = -4;
  GetData();
}

void TCurvesData::RemoveOddPoints() {
  // Going backwards keeps the indexes still to be visited valid after an erase. Only neighbouring
  // duplicates are found, and the table is not rebuilt here.
  for (int32_t I = int32_t(Points.size()) - 1; I >= 0; --I) {
    const TCurvePoint P = Points[size_t(I)];
    if (P == FirstPoint || P == LastPoint || (I > 0 && P == Points[size_t(I - 1)])) {
      Points.erase(Points.begin() + I);
      ActivePoint = -4;
    }
  }
}

void TCurvesData::GetLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  X1 = std::clamp(X1, 0, 255);
  X2 = std::clamp(X2, 0, 255);
  // Equal columns would divide by zero below, so a vertical line stores just Y1.
  if (X1 == X2) {
    Data[size_t(X1)] = uint8_t(std::clamp(Y1, 0, 255));
    return;
  }
  // The formula holds in either direction, as both differences change sign together. From (0, 0)
  // to (4, 10), column 1 gets 2.5, rounded to 2, and column 3 gets 7.5, rounded to 8.
  for (int32_t X = std::min(X1, X2); X <= std::max(X1, X2); ++X)
    Data[size_t(X)] = uint8_t(RoundClamp(Y1 + double(Y2 - Y1) * (X - X1) / double(X2 - X1)));
}

void TCurvesData::PlotCurve(const TCurvePoint& P1, const TCurvePoint& P2, const TCurvePoint& P3,
                            const TCurvePoint& P4) {
  const TRMatrix G = {{double(P1.X), double(P1.Y), 0, 0},
                      {double(P2.X), double(P2.Y), 0, 0},
                      {double(P3.X), double(P3.Y), 0, 0},
                      {double(P4.X), double(P4.Y), 0, 0}};
  const double D = double(0.001f);
  // Forward differences for a step of D: applied to the cubic's coefficients, the rows give the
  // starting value and its first, second and third differences. Each later point then needs only
  // three additions per axis.
  const TRMatrix Diff = {
      {0, 0, 0, 1}, {D * D * D, D * D, D, 0}, {6 * D * D * D, 2 * D * D, 0, 0}, {6 * D * D * D, 0, 0, 0}};
  TRMatrix T, E;
  RCompose(CR_BASIS, G, T);
  RCompose(Diff, T, E);
  double X = E[0][0], DX = E[1][0], D2X = E[2][0], D3X = E[3][0];
  double Y = E[0][1], DY = E[1][1], D2Y = E[2][1], D3Y = E[3][1];
  int32_t LX = RoundClamp(X), LY = RoundClamp(Y);
  Data[size_t(LX)] = uint8_t(LY);
  // A thousand steps of 0.001 take t from 0 to about 1. For points within 0..255, X moves less
  // than 0.4 a step, so no column between the segment's ends is skipped. Where the spline crosses
  // a column more than once, the last value written stays.
  for (int I = 0; I < 1000; ++I) {
    X += DX;
    DX += D2X;
    D2X += D3X;
    Y += DY;
    DY += D2Y;
    D2Y += D3Y;
    const int32_t NX = RoundClamp(X), NY = RoundClamp(Y);
    if (NX != LX || NY != LY) {
      Data[size_t(NX)] = uint8_t(NY);
      LX = NX;
      LY = NY;
    }
  }
}

void TCurvesData::GetData() {
  std::vector<TCurvePoint> C;
  C.push_back(FirstPoint);
  // A point in the same column as the one kept before it is dropped, so the first wins. Points are
  // taken in stored order, without sorting.
  for (const TCurvePoint& P : Points)
    if (P.X != C.back().X) C.push_back(P);
  C.push_back(LastPoint);
  const int32_t N = int32_t(C.size());
  for (int32_t I = 0; I + 1 < N; ++I) {
    // The outer segments lack a neighbour, so their end point is doubled. With three points the
    // segments use indexes 0, 0, 1, 2 and 0, 1, 2, 2.
    const int32_t I1 = I == 0 ? I : I - 1;
    const int32_t I4 = I + 2 < N ? I + 2 : I + 1;
    PlotCurve(C[size_t(I1)], C[size_t(I)], C[size_t(I + 1)], C[size_t(I4)]);
  }
  // Columns outside the end points are held flat. For "Cove - Deep", entry 0 gets 63 and entries
  // 192 to 255 get 255.
  for (int32_t X = 0; X < FirstPoint.X && X < 256; ++X) Data[size_t(X)] = uint8_t(FirstPoint.Y);
  for (int32_t X = std::max(LastPoint.X, 0); X < 256; ++X) Data[size_t(X)] = uint8_t(LastPoint.Y);
  // Runs last so that each control column holds its point's exact value, whatever overshoot or
  // neighbouring segments wrote there.
  for (const TCurvePoint& P : C) Data[size_t(P.X & 255)] = uint8_t(P.Y);
}

void TCurvesData::SetSpreadIndex(int32_t Index) {
  SpreadIndex = Index;
  if (Index < 0 || Index >= SPREADPRESETCOUNT) {
    SpreadIndex = -1;
    Name.clear();
    return;
  }
  const TByteArray& Bytes = PresetStreams()[size_t(Index)];
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  // Writing left the position at the end, so it must go back before reading.
  S.SetPosition(0);
  const int32_t N = S.ReadInteger();
  Name.clear();
  if (N >= 0 && N < 1000000) {
    std::string A(size_t(N), '\0');
    S.ReadBuffer(A.data(), N);
    for (char Ch : A) Name.push_back(char16_t(uint8_t(Ch)));
  }
  // LoadACV touches neither SpreadIndex nor Name, so the values set above survive it.
  LoadACV(&S);
}

bool TCurvesData::LoadACV(TStream* Stream) {
  bool Ok = false;
  try {
    const int32_t N = Stream ? Stream->ReadWordBE() : 0;
    if (N >= 2 && N <= 255) {
      ClearPoints();
      auto ReadPoint = [&] {
        TCurvePoint P;
        P.X = Stream->ReadWordBE();
        P.Y = Stream->ReadWordBE();
        return P;
      };
      FirstPoint = ReadPoint();
      Ok = IsValidPoint(FirstPoint);
      // N counts both end points, so N - 2 inner ones follow; with N = 2 the loop does not run.
      // The first invalid point stops all further reading.
      for (int32_t I = 0; Ok && I < N - 2; ++I) {
        const TCurvePoint P = ReadPoint();
        Ok = IsValidPoint(P);
        if (Ok) Points.push_back(P);
      }
      if (Ok) {
        LastPoint = ReadPoint();
        Ok = IsValidPoint(LastPoint);
      }
    }
  } catch (const Exception&) {
    // A stream that ends inside the curve is a failed load.
    Ok = false;
  }
  // The curve may be half overwritten by now, so it is reset as a whole. A nil stream also ends
  // here, with N = 0.
  if (!Ok) {
    SetDefault();
    return false;
  }
  DataType = cdtACV;
  GetData();
  return true;
}

bool TCurvesData::SaveACV(TStream* Stream) const {
  WriteWordBE(Stream, uint32_t(Points.size() + 2));
  auto WritePoint = [&](const TCurvePoint& P) {
    WriteWordBE(Stream, uint32_t(P.X));
    WriteWordBE(Stream, uint32_t(P.Y));
  };
  WritePoint(FirstPoint);
  for (const TCurvePoint& P : Points) WritePoint(P);
  WritePoint(LastPoint);
  return true;
}

bool TCurvesData::LoadAMP(TStream* Stream) {
  // Read into a scratch table: a short stream leaves the curve as it was.
  std::array<uint8_t, 256> Scratch{};
  int32_t Got = 0;
  try {
    Got = Stream ? Stream->ReadBuffer(Scratch.data(), 256) : 0;
  } catch (const Exception&) {
    Got = 0;
  }
  if (Got != 256) return false;
  Data = Scratch;
  DataType = cdtAMP;
  ClearPoints();
  return true;
}

bool TCurvesData::SaveAMP(TStream* Stream) const {
  Stream->WriteBuffer(Data.data(), 256);
  return true;
}

bool TCurvesData::LoadIni(TIniFile* Ini, const String& Section) {
  const int32_t Count = Ini ? Ini->ReadInteger(Section, u"cdCount", 0) : 0;
  // -1 cannot be a point count, so it marks a stored preset index. A nil Ini gives 0 and never
  // reaches this branch.
  if (Count == -1) {
    SetSpreadIndex(Ini->ReadInteger(Section, u"cdIndex", 0));
    return true;
  }
  if (Count >= 2 && Count <= 255) {
    auto ReadPoint = [&](int32_t I) {
      const String K = u"cd" + IntToStr(I);
      return TCurvePoint{Ini->ReadInteger(Section, K + u"X", 0), Ini->ReadInteger(Section, K + u"Y", 0)};
    };
    // Both end points are checked before the curve is changed. An invalid inner point merely ends
    // the list: with a count of 5 and a bad point 2, points 0, 1 and 4 form the curve.
    const TCurvePoint F = ReadPoint(0), L = ReadPoint(Count - 1);
    if (IsValidPoint(F) && IsValidPoint(L)) {
      ClearPoints();
      FirstPoint = F;
      LastPoint = L;
      for (int32_t I = 1; I <= Count - 2; ++I) {
        const TCurvePoint P = ReadPoint(I);
        if (!IsValidPoint(P)) break;
        Points.push_back(P);
      }
      DataType = cdtACV;
      GetData();
      return true;
    }
  }
  SetDefault();
  return false;
}

void TCurvesData::SaveIni(TIniFile* Ini, const String& Section) const {
  if (SpreadIndex != -1) {
    Ini->WriteInteger(Section, u"cdCount", -1);
    Ini->WriteInteger(Section, u"cdIndex", SpreadIndex);
    return;
  }
  const int32_t N = int32_t(Points.size()) + 2;
  Ini->WriteInteger(Section, u"cdCount", N);
  auto WritePoint = [&](int32_t I, const TCurvePoint& P) {
    const String K = u"cd" + IntToStr(I);
    Ini->WriteInteger(Section, K + u"X", P.X);
    Ini->WriteInteger(Section, K + u"Y", P.Y);
  };
  WritePoint(0, FirstPoint);
  for (int32_t I = 0; I < N - 2; ++I) WritePoint(I + 1, Points[size_t(I)]);
  WritePoint(N - 1, LastPoint);
}

String SpreadPresetName(int32_t Index) {
  if (Index < 0 || Index >= SPREADPRESETCOUNT) return String();
  String S;
  for (const char* P = SpreadPresets()[size_t(Index)].Name; *P; ++P) S.push_back(char16_t(*P));
  return S;
}

bool SpreadCurveTable(int32_t Index, uint8_t* Table256) {
  if (Index < 0 || Index >= SPREADPRESETCOUNT || !Table256) return false;
  // A temporary curve rebuilds the preset on each call; Table256 must have room for 256 bytes.
  TCurvesData C;
  C.SetSpreadIndex(Index);
  std::copy(C.Data.begin(), C.Data.end(), Table256);
  return true;
}

// ---- Curve sets ---------------------------------------------------------------------------

namespace {
constexpr uint32_t ACVSetHeader = 0x05000400;  // the bytes 00 04 00 05
}

bool LoadACVSet(TStream* Stream, TCurvesData* Curves[4]) {
  try {
    if (!Stream || Stream->ReadDWord() != ACVSetHeader) return false;
  } catch (const Exception&) {
    return false;
  }
  // Curves are loaded in place, so on a failure the earlier ones keep their new data, the failed
  // one is reset and the later ones are untouched. A wrong header changes none.
  for (int I = 0; I < 4; ++I)
    if (!Curves[I]->LoadACV(Stream)) return false;
  return true;
}

bool SaveACVSet(TStream* Stream, TCurvesData* const Curves[4]) {
  Stream->WriteDWord(ACVSetHeader);
  for (int I = 0; I < 4; ++I) Curves[I]->SaveACV(Stream);
  return true;
}

bool LoadAMPSet(TStream* Stream, TCurvesData* Curves[4]) {
  if (!Stream) return false;
  // 768 bytes are three tables of 256, so Curves[0] is then left as it was.
  if (Stream->GetSize() != 768 && !Curves[0]->LoadAMP(Stream)) return false;
  for (int I = 1; I < 4; ++I)
    if (!Curves[I]->LoadAMP(Stream)) return false;
  return true;
}

bool SaveAMPSet(TStream* Stream, TCurvesData* const Curves[4]) {
  if (!Curves[0]->IsNilData()) Curves[0]->SaveAMP(Stream);
  for (int I = 1; I < 4; ++I) Curves[I]->SaveAMP(Stream);
  TCurvesData Identity;
  Identity.SaveAMP(Stream);
  return true;
}
