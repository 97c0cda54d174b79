#pragma once
// Tone curves: a map from an input level 0..255 to an output level, defined
// by control points joined with a Catmull-Rom spline (the point-curve form)
// or by a raw 256-entry table (the table-curve form). Shadows use a curve as
// their contour ("spread"): the drop shadow passes its blurred alpha through
// it. Ten named contour presets are chosen by index (SetSpreadIndex).
//
// File forms: the point-curve form (big-endian 16-bit words: the point count
// N of 2..255 including both end points, then X, Y of every point) and the
// table-curve form (256 bytes). Loaders never leave an invalid point in the
// curve and never raise: a short or invalid stream is a failed load that
// resets the curve (points) or leaves it unchanged (table).

#include <array>
#include <cstdint>
#include <vector>

#include "base/Types.h"

class TStream;
class TIniFile;

enum TCurvesDataType : uint8_t { cdtACV, cdtAMP };

struct TCurvePoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TCurvePoint&) const = default;
};

// The number of built-in contour presets (indices 0..9).
inline constexpr int32_t SPREADPRESETCOUNT = 10;

class TCurvesData {
public:
  TCurvesData();

  String Name;               // the loaded preset's name; empty after an invalid index
  int32_t ActivePoint = -4;  // the inner point an editor selected; -4 none
  int32_t SpreadIndex = 0;   // the loaded preset 0..9; -1 after an index outside that range
  TCurvesDataType DataType = cdtACV;
  std::array<uint8_t, 256> Data{};
  TCurvePoint FirstPoint{0, 0};
  TCurvePoint LastPoint{255, 255};
  std::vector<TCurvePoint> Points;  // inner control points in the order loaded

  // Identity table, end points (0, 0) and (255, 255), no inner points;
  // SpreadIndex and Name stay.
  void SetDefault();
  void ClearPoints() { Points.clear(); }
  bool IsNilData() const;
  void Assign(const TCurvesData& Source);
  uint8_t GetDataItem(int32_t Index) const { return Data[size_t(Index & 255)]; }
  void SetDataItem(int32_t Index, int32_t Value) { Data[size_t(Index & 255)] = uint8_t(Value); }
  void SetDataType(TCurvesDataType Type);
  // Removes the inner points and makes the points authoritative, without
  // rebuilding the table.
  void SetPoint();
  void DeletePoint();
  void RemoveOddPoints();
  // A straight segment into the table, rounded and clamped.
  void GetLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // Rebuilds the table from the points.
  void GetData();
  // The spline segment between P2 and P3 into the table.
  void PlotCurve(const TCurvePoint& P1, const TCurvePoint& P2, const TCurvePoint& P3, const TCurvePoint& P4);
  // Loads contour preset Index (0..9); another index gives SpreadIndex -1
  // and an empty name and leaves the table.
  void SetSpreadIndex(int32_t Index);

  bool LoadACV(TStream* Stream);
  bool SaveACV(TStream* Stream) const;
  bool LoadAMP(TStream* Stream);
  bool SaveAMP(TStream* Stream) const;
  // Keys of Section: "cdCount" -1 and "cdIndex" for a preset, else "cdCount"
  // N and "cd<i>X", "cd<i>Y" for the points i = 0..N-1.
  bool LoadIni(TIniFile* Ini, const String& Section);
  void SaveIni(TIniFile* Ini, const String& Section) const;
};

// The name of contour preset Index ("" outside 0..9).
String SpreadPresetName(int32_t Index);
// The 256-level table of contour preset Index into Table; false outside 0..9.
bool SpreadCurveTable(int32_t Index, uint8_t* Table256);

// Sets of four curves (master, red, green, blue) in one stream. The
// point-curve set starts with the bytes 00 04 00 05; the table-curve set
// holds the master table unless the stream is exactly 768 bytes long.
// Readers stop at the first failed curve.
bool LoadACVSet(TStream* Stream, TCurvesData* Curves[4]);
bool SaveACVSet(TStream* Stream, TCurvesData* const Curves[4]);
bool LoadAMPSet(TStream* Stream, TCurvesData* Curves[4]);
bool SaveAMPSet(TStream* Stream, TCurvesData* const Curves[4]);
