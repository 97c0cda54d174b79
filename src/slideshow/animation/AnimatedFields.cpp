/*
 * Describes the animated values as rows of one table and turns names into rows, groups and object
 * kinds. A field name is resolved in two steps: FindGroupName takes the text before the dot, then
 * FindFieldInGroup compares the full name with that group's rows only. GROUPRANGES and the pair
 * tables repeat facts held in ANIFIELDS, so a row that is added or moved must be changed in all of
 * them together. The functions keep no state, so they can be called in any order.
 */
#include "slideshow/animation/AnimatedFields.h"

#include <cstring>

const char16_t* const OBJECTTYPE2NAME[ObjectTypeCount] = {
    nullptr, u"Frame", u"Box", u"Splitter", u"Image", nullptr, u"Text", u"Button",
    u"Video", u"ViewPort", u"MaskStencil", u"MaskContent", u"Audio", u"RichText"};

const TAnimatedFieldDesk ANIFIELDS[AniFieldCount] = {
    {0, 0, "Opacity", u"Opacity", 0, 0.01, 100},
    {1, 1, "Pos.X", u"Position", 0, 0.01, 0},
    {1, 2, "Pos.Y", nullptr, 1, 0.01, 0},
    {1, 3, "Pos.Z", u"ZPos", 0, 0.01, 0},
    {2, 4, "Scale.X", u"ScaleX", 0, 0.01, 100},
    {2, 5, "Scale.Y", u"ScaleY", 0, 0.01, 100},
    {3, 6, "Angle", u"Angle", 0, 1.0 / 360, 0},
    {3, 7, "Angle.X", u"AngleX", 0, 1.0 / 360, 0},
    {3, 8, "Angle.Y", u"AngleY", 0, 1.0 / 360, 0},
    {4, 9, "Center.X", u"CenterPos", 0, 0.01, 0},
    {4, 10, "Center.Y", nullptr, 1, 0.01, 0},
    {5, 11, "Blur", u"Blur", 0, 0.01, 0},
    {5, 12, "Blur.Dir", u"BlurDir", 0, 0.01, 0},
    {5, 13, "Blur.Bokeh", u"Bokeh", 0, 0.01, 0},
    {7, 14, "Frame.S", u"Zoom", 0, 0.01, 100},
    {7, 15, "Frame.X", u"OffsX", 0, 0.01, 0},
    {7, 16, "Frame.Y", u"OffsY", 0, 0.01, 0},
};

// The position is the group number and so the bit in "grps". Color has a name but no row in
// ANIFIELDS.
const char* const GROUPNAMES[GroupCount] = {"Opacity", "Pos", "Scale", "Angle", "Center", "Blur", "Color", "Frame"};

const char16_t* const KEYFRAMEORIGINNAMES[4] = {u"SlideBegin", u"PrevEffectEnd", u"NextEffectBegin", u"SlideEnd"};

void UnionRange(TByteRange& A, const TByteRange& B) {
  if (A.IsEmpty()) {
    A = B;
  } else if (!B.IsEmpty()) {
    if (B.First < A.First) A.First = B.First;
    if (B.End > A.End) A.End = B.End;
  }
}

// The tables follow from ANIFIELDS (the tests derive them again from it).
const TByteRange GROUPRANGES[GroupCount] = {{0, 1}, {1, 4}, {4, 6}, {6, 9}, {9, 11}, {11, 14}, {255, 0}, {14, 17}};
// Row 2 ("Pos.Y") has first row 1 and slot 0, and PairSlotField[0] is 1, so its value is stored
// under the key of row 1, "Position".
const int32_t FieldPairFirst[AniFieldCount] = {-1, 1, 1, -1, -1, -1, -1, -1, -1, 9, 9, -1, -1, -1, -1, -1, -1};
const int32_t FieldPairSlot[AniFieldCount] = {-1, 0, 0, -1, -1, -1, -1, -1, -1, 1, 1, -1, -1, -1, -1, -1, -1};
const int32_t PairSlotField[PairSlotCount] = {1, 9};

namespace {

bool EqualFoldAscii(const char* A, const uint8_t* B, int32_t Count) {
  // The whole name must match: "Pos" does not find "Position", and a Count of 0 matches none of
  // the names.
  if (int32_t(std::strlen(A)) != Count) return false;
  for (int32_t I = 0; I < Count; ++I) {
    uint8_t X = uint8_t(A[I]), Y = B[I];
    if (X >= 'A' && X <= 'Z') X = uint8_t(X + 32);
    if (Y >= 'A' && Y <= 'Z') Y = uint8_t(Y + 32);
    if (X != Y) return false;
  }
  return true;
}

}  // namespace

int32_t FindGroupName(const uint8_t* Name, int32_t Count) {
  for (int32_t G = 0; G < GroupCount; ++G)
    if (EqualFoldAscii(GROUPNAMES[G], Name, Count)) return G;
  return -1;
}

int32_t FindFieldInGroup(int32_t G, const uint8_t* Name, int32_t Count) {
  // Taking -1 here lets callers pass the result of FindGroupName straight in.
  if (G < 0 || G >= GroupCount) return -1;
  // Color's range is {255, 0}, so for it the loop does not run and the result is -1.
  for (int32_t I = GROUPRANGES[G].First; I < GROUPRANGES[G].End; ++I)
    if (EqualFoldAscii(ANIFIELDS[I].ExprName, Name, Count)) return I;
  return -1;
}

// Bits 8 to 31 have no group in the tables, yet they are kept for every kind except the three that
// return 0, so such bits in "grps" survive being read and written back.
TGroupSet GroupMaskForType(TKivObjectType T) {
  constexpr TGroupSet High = ~TGroupSet(0xFF);
  switch (T) {
    case pot_Splitter: case pot_MaskStencil: case pot_MaskContent: return 0;
    case pot_Audio: return High | (1u << 1) | (1u << 2);
    case pot_StaticImage: case pot_Video: return ~TGroupSet(0);
    case pot_Frame: case pot_Box: case pot_AniImage: case pot_Text: case pot_Button: case pot_MaskRoot:
      return ~(1u << 7);
    // pot_Unknown and pot_RichText end here and lose both Color and Frame.
    default: return ~((1u << 6) | (1u << 7));
  }
}

TKivObjectType ObjectName2Type(const String& Name) {
  if (Name.empty()) return pot_Unknown;
  char16_t C = Name[0];
  if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
  if (C < u'a' || C > u'z') return pot_Unknown;
  auto Is = [&](const char16_t* N) {
    size_t L = 0;
    while (N[L]) ++L;
    if (L != Name.size()) return false;
    for (size_t I = 0; I < L; ++I) {
      char16_t X = Name[I], Y = N[I];
      if (X >= u'A' && X <= u'Z') X = char16_t(X + 32);
      if (Y >= u'A' && Y <= u'Z') Y = char16_t(Y + 32);
      if (X != Y) return false;
    }
    return true;
  };
  switch (C) {
    // "AniImage" is accepted as text although OBJECTTYPE2NAME has no name for that kind.
    case u'a': return Is(u"AniImage") ? pot_AniImage : Is(u"Audio") ? pot_Audio : pot_Unknown;
    case u'b': return Is(u"Box") ? pot_Box : Is(u"Button") ? pot_Button : pot_Unknown;
    case u'f': return Is(u"Frame") ? pot_Frame : pot_Unknown;
    case u'i': return Is(u"Image") ? pot_StaticImage : pot_Unknown;
    case u'm': return Is(u"MaskStencil") ? pot_MaskStencil : Is(u"MaskContent") ? pot_MaskContent : pot_Unknown;
    case u'r': return Is(u"RichText") ? pot_RichText : pot_Unknown;
    case u's': return Is(u"Splitter") ? pot_Splitter : pot_Unknown;
    case u't': return Is(u"Text") ? pot_Text : pot_Unknown;
    case u'v': return Is(u"Video") ? pot_Video : Is(u"Viewport") ? pot_MaskRoot : pot_Unknown;
    default: return pot_Unknown;
  }
}
