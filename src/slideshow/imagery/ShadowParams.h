#pragma once
// The parameters of one shadow picture and its identifier text.
//
// A shadow picture is never stored: slide objects ask the show's file
// accessor for it by the identifier ("Shadow: " and fifteen colon-separated
// fields, the last one the source picture's name), so that the accessor's
// cache keeps one picture per distinct parameter set and the slide host can
// rebuild the parameters from the name alone. Identifiers come from projects
// and are outside input: unreadable or non-finite numbers read as their
// defaults, never raise.

#include <cstdint>

#include "base/Types.h"
#include "gpu/compositor/Drawer3D.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"

// The default shadow colour of slide objects.
inline constexpr TFColor DEF_SHADOWCOLOR{0, 0, 0};

// The source name of a shadow cast by a plain box.
inline constexpr const char16_t* SHADOWBOXNAME = u"N\\A";

struct TShadowParams {
  TFloatRect CropRect;       // the part of the source (pixels of level MipIndex) whose alpha casts the shadow
  String ImageName;          // the source picture's name; SHADOWBOXNAME for a box
  float Size = 16;           // softness in pixels
  uint8_t BorderAlpha = 255; // alpha of the margin BorderOffs adds
  TFloatPoint BorderOffs;    // margin added on each side of the crop rectangle
  int32_t Spread = 0;        // contour preset index
  uint8_t Alpha1 = 255;      // box shadows: alpha where the grading starts
  uint8_t Alpha2 = 255;      // box shadows: alpha where the grading ends
  TBoxDirection Dir = d_Center;
  int32_t MipIndex = 0;      // mip level of the source that is read
  bool Multi = false;        // per-glyph shadows of a text
  String UID;                // cached identifier; empty until computed
  String BoxUID;             // cached identifier of the box-normalised copy
  bool Is3D = false;         // "3DShadow": the offset follows the object's axes
  bool Animated = false;     // an animated source casts the shadow of its box

  // Each stores the value and empties UID when it differs.
  void SetMipIndex(int32_t V);
  void SetSize(float V);
  void SetSpread(int32_t V);
  void SetMulti(bool V);
  void SetBorderAlpha(uint8_t V);
  void SetAlpha1(uint8_t V);
  void SetAlpha2(uint8_t V);
  void SetBorderOffs(const TFloatPoint& V);
  void SetCropRect(const TFloatRect& V);
  void SetDir(TBoxDirection V);
  void ResetUID() { UID.clear(); }
};

// The identifier text of P's fields without the source name.
String ShadowIdentifier(const TShadowParams& P);
// UID (computed and cached when empty) + ":" + ImageName: the picture's name
// in the file accessor.
String ShadowParamsToString(TShadowParams& P);
// Reads an identifier into P; fields the text does not reach keep their
// values; UID is emptied.
void StringToShadowParams(const String& Text, TShadowParams& P);
// Equal Animated flags and equal identifiers (computed and cached when
// empty); ImageName and Is3D take no part.
bool IsEqualShadowParams(TShadowParams& A, TShadowParams& B);
