#pragma once
// A filter's phase recorded instead of drawn: the transparency triangles
// the GPU executor's tile would put in its vertex buffer, with the same
// points (those on the effect's left or top edge pulled out, those reaching
// outside it cut to it) and the same opacity bytes, for a filter that shows its slide only through such
// triangles (TDrawFilter::MaskTriangles).

#include <vector>

#include "gpu/compositor/TransitionFilters.h"

// Runs Filter's GenPhase on a one-cell grid over Effect (as the executor's
// controller, its view port Viewport) and answers the triangles in their
// order; false when the phase drew anything else (coloured or mapped
// triangles), Out then empty.
bool RecordMaskTriangles(TDrawFilter* Filter, const TRect& Effect, const TRect& Viewport,
                         std::vector<TMaskTriangle>& Out);
