/*
 * Turns a shadow's parameter set into the text that names its picture, and reads such a text back.
 * The setters compare before they store and empty UID on a change, so the cached identifier stays
 * in step with the fields; ShadowParamsToString and IsEqualShadowParams fill it when it is empty.
 * Code that writes a field directly has to call ResetUID itself, or the old name stays in use.
 */
#include "slideshow/imagery/ShadowParams.h"

#include <vector>

#include "base/BasicTypes.h"
#include "slideshow/imagery/IdentFields.h"

namespace {

template <class T>
void SetField(TShadowParams& P, T& Field, const T& V) {
  if (Field == V) return;
  Field = V;
  P.ResetUID();
}

// Two decimals go into the name, so sizes of 16.001 and 16.002 share one picture.
String F(double V) { return FloatToStr(V, 2); }

constexpr size_t ShadowPrefixLength = 8;  // "Shadow: "
// The fourteen fields ShadowIdentifier writes plus the source name that ShadowParamsToString
// appends.
constexpr size_t ShadowFieldCount = 15;

// A readable number beyond 255 keeps its low eight bits: 300 gives 44. Default is for text that
// does not read as a number.
uint8_t LowByte(const String& S, uint8_t Default) {
  uint32_t V = 0;
  return ReadIdentUInt(S, V) ? uint8_t(V) : Default;
}

}  // namespace

void TShadowParams::SetMipIndex(int32_t V) { SetField(*this, MipIndex, V); }
void TShadowParams::SetSize(float V) { SetField(*this, Size, V); }
void TShadowParams::SetSpread(int32_t V) { SetField(*this, Spread, V); }
void TShadowParams::SetMulti(bool V) { SetField(*this, Multi, V); }
void TShadowParams::SetBorderAlpha(uint8_t V) { SetField(*this, BorderAlpha, V); }
void TShadowParams::SetAlpha1(uint8_t V) { SetField(*this, Alpha1, V); }
void TShadowParams::SetAlpha2(uint8_t V) { SetField(*this, Alpha2, V); }
void TShadowParams::SetDir(TBoxDirection V) { SetField(*this, Dir, V); }

void TShadowParams::SetBorderOffs(const TFloatPoint& V) {
  if (IsEqualFloatPoints(BorderOffs, V)) return;
  BorderOffs = V;
  ResetUID();
}

void TShadowParams::SetCropRect(const TFloatRect& V) {
  if (IsEqualFloatRects(CropRect, V)) return;
  CropRect = V;
  ResetUID();
}

String ShadowIdentifier(const TShadowParams& P) {
  // The order here is the order of the case numbers in StringToShadowParams; a field added or
  // moved must change in both places.
  return u"Shadow: " + F(P.CropRect.Left) + u":" + F(P.CropRect.Top) + u":" + F(P.CropRect.Right) + u":" +
         F(P.CropRect.Bottom) + u":" + F(P.BorderOffs.X) + u":" + F(P.BorderOffs.Y) + u":" +
         IntToStr(P.BorderAlpha) + u":" + F(P.Size) + u":" + IntToStr(P.Spread) + u":" + IntToStr(int32_t(P.Dir)) +
         u":" + IntToStr(P.Alpha1) + u":" + IntToStr(P.Alpha2) + u":" + IntToStr(P.MipIndex) + u":" +
         (P.Multi ? u"1" : u"0");
}

String ShadowParamsToString(TShadowParams& P) {
  if (P.UID.empty()) P.UID = ShadowIdentifier(P);
  return P.UID + u":" + P.ImageName;
}

void StringToShadowParams(const String& Text, TShadowParams& P) {
  const std::vector<String> Fields = SplitIdentFields(Text, ShadowPrefixLength, ShadowFieldCount);
  for (size_t I = 0; I < Fields.size(); ++I) {
    const String& V = Fields[I];
    switch (I) {
      case 0: P.CropRect.Left = IdentFloat(V); break;
      case 1: P.CropRect.Top = IdentFloat(V); break;
      case 2: P.CropRect.Right = IdentFloat(V); break;
      case 3: P.CropRect.Bottom = IdentFloat(V); break;
      case 4: P.BorderOffs.X = IdentFloat(V); break;
      case 5: P.BorderOffs.Y = IdentFloat(V); break;
      case 6: P.BorderAlpha = LowByte(V, 255); break;
      case 7: P.Size = IdentFloat(V); break;
      case 8: P.Spread = IdentInt(V, 0); break;
      case 9: P.Dir = TBoxDirection(uint8_t(IdentInt(V, d_Center))); break;
      case 10: P.Alpha1 = LowByte(V, 0); break;
      case 11: P.Alpha2 = LowByte(V, 0); break;
      case 12: P.MipIndex = IdentInt(V, 0); break;
      case 13: P.Multi = V == u"1"; break;
      case 14: P.ImageName = V; break;
      default: break;
    }
  }
  // The fields above were written past the setters, so a UID cached earlier no longer describes
  // them.
  P.ResetUID();
}

bool IsEqualShadowParams(TShadowParams& A, TShadowParams& B) {
  if (A.UID.empty()) A.UID = ShadowIdentifier(A);
  if (B.UID.empty()) B.UID = ShadowIdentifier(B);
  // Animated is not part of the identifier text and has to be compared on its own.
  return A.Animated == B.Animated && A.UID == B.UID;
}
