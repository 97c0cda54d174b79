#pragma once
// The object steps of the ladder's rungs below format 17: positions and
// key-point scales move from pixels to percentages of the parent, buttons
// get their real size, shadows are rescaled, old crop rectangles become
// margins, GIF animation tags are copied into image objects and blur
// settings become a level-of-detail bias. Walks visit the child objects of
// a section or object in order; "KeyPoint" objects are the key frames of
// their parent and never scene objects. Types compare without regard to
// case.
//
// Sizes that cannot be found are 0 x 0 and switch the dependent scaling
// off; nothing here ever writes an infinity or NaN.

#include <cstdint>

#include "base/BasicTypes.h"
#include "ini/Forward.h"

class TKivConverter1;

class TOldGeometrySteps {
public:
  // Reads the converter's ButtonsPath, FileName and ProjectFolder and keeps
  // its FixedSizeFound.
  explicit TOldGeometrySteps(TKivConverter1* AOwner) : Owner(AOwner) {}

  // True when some object under L (key points included) has "FitMode"
  // "None" or "PosMode" "Absolute".
  static bool NeedConvert(TIniList* L);
  // Fixed-size objects become "PlaceInto", every object "Percent"; key
  // points are rescaled against the parent size.
  void ParceObject(TIniList* L, TSize ParentSize);
  // Text and button shadows rescaled to the object's size.
  void ParceObject2(TIniList* L);
  static bool HasButtons(TIniList* L);
  // Key-point scales of buttons against their real size.
  void ParceObject3(TIniList* L, TSize ParentSize);
  // Crop rectangles in pixels become margins in percent of the height.
  void ParceObject4(TIniList* L);
  // GIF animation tags of the top-level pictures.
  void ParceObject5(TIniList* L);
  // Blur and mip flags become "MipLodBias"; "ZSort" goes.
  static void ParceObject6(TIniList* L);

  // The pixel size of a scene object; 0 x 0 when unknown.
  TSize GetAnyObjectSize(TIniList* O);
  // The size of a button from its theme's height and its text.
  TSize GetBtnSize(TIniList* O);
  // The path a stored resource file is found under now.
  String ResourcePath(const String& Stored) const;

  static void ChangeKeyPoints(TIniList* O, TSize S, TSize P, int32_t Fit, int32_t Pos);
  static void ChangeKeyPoints2(TIniList* O, TSize S, TSize P, int32_t Fit);
  // "FitMode": "None" 0, "PlaceInto" 1, "Cover" 2, else 1.
  static int32_t FitMode(TIniList* O);
  // "PosMode": "Absolute" 0, "Percent" 1, else 1.
  static int32_t PosMode(TIniList* O);

private:
  TKivConverter1* Owner;
};
