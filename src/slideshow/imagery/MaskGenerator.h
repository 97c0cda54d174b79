#pragma once
// Procedural masks and normal maps: pictures that slide objects name by a
// "PresetedMask:" text instead of a file. Soft-edged rectangles and
// ellipses (grey: the shape white, the outside black), normal maps of a
// lens, straight waves and rings (a unit normal n stored as red
// round(127 n.x) + 128, green round(127 n.y) + 128, blue round(255 n.z),
// flat (128, 128, 255)) and a grey simplex-noise plasma. All pictures are
// 24-bit BGR, row 0 at the top.
//
// The names come from projects: sizes below 1, above 16384 a side or above
// 64 megapixels, and a generation cancelled through the progress hook, give
// no picture (nil).

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TImage;
class TSysBitmap;

enum TMaskType : uint8_t { mt_Rect, mt_Circle, mt_NormalLense, mt_Wave, mt_CircleWaves, mt_PlasmaWaves };

// The normal-map kinds and the kinds that use Value3.
bool IsNormalMask(TMaskType T);
bool IsWaveMask(TMaskType T);

struct TMaskParams {
  TMaskType MaskType = mt_Rect;
  float Value1 = 0;  // softness (rect, circle), lens strength, plasma contrast
  float Value2 = 0;  // corner roundness, waves or rings, plasma scale
  float Value3 = 0;  // wave or ring phase in percent, plasma seed
  bool Flag = false;  // straight waves start at zero
  float Angle = 0;    // tilt of the wave normals, degrees
  TSize Size{512, 512};
  int32_t Direction = 0;  // waves: 0 left to right, 1 top to bottom, 2 right to left, 3 bottom to top
};

inline constexpr int32_t MASKMAXSIDE = 16384;
inline constexpr int64_t MASKMAXPIXELS = 64ll * 1024 * 1024;

// "Rect", "Circle", "Lens", "Wave", "CircleWaves", "PlasmaWaves", else "Unknown".
String MaskType2Name(TMaskType T);
String MaskParamsToString(const TMaskParams& P);
// Reads the fields after the prefix into P; missing fields keep P's values.
void StringToMaskParams(const String& Text, TMaskParams& P);
bool IsEqualMaskParams(const TMaskParams& A, const TMaskParams& B);
// Start-up: the slide object builders name mask objects after their preset
// mask's type (PRESETMASKTYPEREADER of project/model/SlideObjectBuilders.h).
void InstallPresetMaskNames();
// The grey of a pixel at distance D from a centre with the edge at L and a
// soft band of width F (a band of width 0 is a hard edge).
uint8_t MaskColor(double D, double L, double F);

class TMaskGenerator : public TRefObject {
public:
  using TProgress = std::function<void(TRefObject* Sender, bool& Cancel)>;
  TProgress OnProgress;  // after every row

  // The picture of P named by MaskParamsToString (new reference), or nil.
  TImage* CreateMask(const TMaskParams& P);

private:
  bool RowDone();  // reports a row; false when cancelled
  bool FillRect(TSysBitmap* B, const TMaskParams& P);
  bool FillCircle(TSysBitmap* B, const TMaskParams& P);
  bool FillLens(TSysBitmap* B, const TMaskParams& P);
  bool FillWave(TSysBitmap* B, const TMaskParams& P);
  bool FillCircleWaves(TSysBitmap* B, const TMaskParams& P);
  bool FillPlasma(TSysBitmap* B, const TMaskParams& P);
};
