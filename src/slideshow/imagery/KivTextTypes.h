#pragma once
// Placement of text comments and overlay pictures by a position and an
// anchor, both in units that run from -100 (left or top edge) through 0
// (centre) to 100 (right or bottom edge). The position refers to the screen
// area, the anchor to the placed box: the anchor point of the box is put on
// the position point of the area.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/geometry/FloatTypes.h"

enum TTextCommentAlign : int32_t {
  tca_LeftTop = 0,
  tca_Top = 1,
  tca_RightTop = 2,
  tca_Right = 3,
  tca_RightBottom = 4,
  tca_Bottom = 5,
  tca_LeftBottom = 6,
  tca_Left = 7,
  tca_Center = 8
};

// The position and anchor of an alignment moved inwards by Margin (in the
// -100..100 units; the margin moves the position only). Values outside the
// enumeration are the centre.
void AlignOffsetToPosition(TTextCommentAlign Align, float Margin, TFloatPoint& Pos, TFloatPoint& Anchor);

// The rectangle of a Width x Height box placed at Pos with Anchor inside
// Screen; exactly Width x Height, never clipped.
TRect PositionToScreenRect(const TFloatPoint& Pos, const TFloatPoint& Anchor, const TRect& Screen, int32_t Width,
                           int32_t Height);
