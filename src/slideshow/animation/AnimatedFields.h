#pragma once
// The animated fields of scene objects and the tables built on them.
//
// Each scene object carries 17 animated values (opacity, position, scale,
// angles, centre, blur, framing), always addressed by their row in
// ANIFIELDS. Keyframes set them by group ("grps" bit n for group n); the
// position and centre pairs are stored together as a comma pair in one key.

#include <cstdint>

#include "base/Types.h"

// Scene object kinds, in their stored order.
enum TKivObjectType : uint8_t {
  pot_Unknown,
  pot_Frame,
  pot_Box,
  pot_Splitter,
  pot_StaticImage,
  pot_AniImage,
  pot_Text,
  pot_Button,
  pot_Video,
  pot_MaskRoot,
  pot_MaskStencil,
  pot_MaskContent,
  pot_Audio,
  pot_RichText,
};
inline constexpr int32_t ObjectTypeCount = 14;

// The INI type name written for each kind; nil for pot_Unknown and
// pot_AniImage (an animated image is an "Image" with "AnimEnable").
extern const char16_t* const OBJECTTYPE2NAME[ObjectTypeCount];
// Reads a type name without regard to ASCII case ("Viewport" and
// "ViewPort" both give pot_MaskRoot); anything unknown gives pot_Unknown.
TKivObjectType ObjectName2Type(const String& Name);

struct TAnimatedFieldDesk {
  int32_t FieldGroup;    // index into GROUPNAMES
  int32_t FieldIndex;    // the row
  const char* ExprName;  // the name in expressions and in a modifier's "dst"
  const char16_t* IniKey;  // the key in a "KeyPoint"; nil for a pair's second member
  int32_t PairIndex;     // item of a stored comma pair
  double UnitScale;      // stored unit to unit value (not used in evaluation)
  float DefValue;        // the value when no keyframe gives the field
};

inline constexpr int32_t AniFieldCount = 17;
inline constexpr int32_t GroupCount = 8;
extern const TAnimatedFieldDesk ANIFIELDS[AniFieldCount];
extern const char* const GROUPNAMES[GroupCount];
inline constexpr int32_t ColorGroup = 6;

// Field rows used by the evaluation.
enum TAniField : int32_t {
  af_Opacity = 0, af_PosX = 1, af_PosY = 2, af_PosZ = 3, af_FrameS = 14, af_FrameX = 15, af_FrameY = 16,
};

// Bit n for group n; groups 0..31.
using TGroupSet = uint32_t;
inline constexpr TGroupSet DEFGROUPSET = 255;
inline constexpr bool InGroupSet(TGroupSet S, int32_t G) { return G >= 0 && G < 32 && ((S >> G) & 1u) != 0; }
// Rows whose expression name has no dot.
inline constexpr int32_t NOTDOTTEDFIELDS[3] = {0, 6, 11};

// First index and end index (exclusive); empty when First >= End.
struct TByteRange {
  uint8_t First = 255;
  uint8_t End = 0;
  bool IsEmpty() const { return First >= End; }
  bool operator==(const TByteRange&) const = default;
};
inline constexpr TByteRange EMPTYRANGE{255, 0};
inline constexpr TByteRange NULLRANGE{0, 0};
inline bool InByteRange(int32_t I, const TByteRange& R) { return I >= R.First && I < R.End; }
// A := B when A is empty; else, when B is not empty, the range covering both.
void UnionRange(TByteRange& A, const TByteRange& B);

// The rows of each group (Color empty).
extern const TByteRange GROUPRANGES[GroupCount];
// Pair tables: the row holding the pair of each row (-1 for unpaired rows),
// each row's pair slot (0 "Position", 1 "CenterPos"), and each slot's row.
extern const int32_t FieldPairFirst[AniFieldCount];
extern const int32_t FieldPairSlot[AniFieldCount];
inline constexpr int32_t PairSlotCount = 2;
extern const int32_t PairSlotField[PairSlotCount];

// The group of a group name (ASCII case ignored) in Count bytes of Name from
// Offs; -1 when none.
int32_t FindGroupName(const uint8_t* Name, int32_t Count);
// The row whose ExprName equals the text (ASCII case ignored) within group
// G's rows; -1 when none.
int32_t FindFieldInGroup(int32_t G, const uint8_t* Name, int32_t Count);

// The groups a keyframe of that kind may carry.
TGroupSet GroupMaskForType(TKivObjectType T);

enum TKeyFrameOrigin : uint8_t { kfo_SlideBegin, kfo_PrevEffectEnd, kfo_NextEffectBegin, kfo_SlideEnd };
extern const char16_t* const KEYFRAMEORIGINNAMES[4];

enum TTreeNodeState : int32_t { tns_Expanded = 0, tns_Selected = 1, tns_TimeLineLocked = 2, tns_Reserved = 31 };
// Bit n for state n.
using TTreeNodeStates = uint32_t;
inline constexpr TTreeNodeStates DefTreeNodeStates = 1;

// Handed in by the slide, in milliseconds.
struct TKivSlideTimes {
  int32_t SlideEndTime = 0;       // from slide begin, including the outgoing transition
  int32_t PrevEffectEndTime = 0;  // end of the incoming transition
  int32_t NextEffectTime = 0;     // duration of the outgoing transition
};
