#pragma once
// The grid of a slide object editor: its settings kept in an option store
// under "ObjectEditor"/"Grid_*", and the magnet that snaps the objects being
// moved to the grid lines and to the slide's edges by moving their key
// frames. Main thread only.

#include <cstdint>
#include <vector>

#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"

class TKivKeyFrame;
class TKivObject;
class TOptionsStore;

struct TEditorGridParams {
  float Cell = 50;            // cell size when SizeInPixels
  TFColorA Color{};           // grid lines
  TFColorA Color2{};          // second grid colour
  TFloatPoint Offset;         // shift in percent of a cell
  bool Magnetism = true;      // for the caller; the magnet does not read it
  bool SizeInPixels = true;   // fixed cells of Cell, else HorCellNumber x VertCellNumber
  int32_t HorCellNumber = 10;
  int32_t VertCellNumber = 10;
};

// Used without a store: cells of 50, yellow and orange, no offset, both
// switches on, 10 by 10 cells.
extern const TEditorGridParams DEFGRIDPARAMS;
// The smallest cell side the magnet uses.
inline constexpr float MINGRIDCELLSIZE = 10;
// The distance (slide screen units) within which the magnet pulls.
inline constexpr float MAGNITPOWER = 10;
// The prefix of the option paths.
extern const char16_t* const CGRIDPREF;

// The settings from Store (DEFGRIDPARAMS without one); column and row
// numbers below 2 read as 1.
TEditorGridParams ReadGridParams(TOptionsStore* Store);
// Every field into Store (nothing without one).
void WriteGridParams(TOptionsStore* Store, const TEditorGridParams& Params);

// Moves KeyFrames[i] (may be nil) of Objects[i] by one snapping vector,
// decided by the first object against the grid (ToGrid) and the slide's
// edges (ToEdges). True when a non-zero vector was applied to an object.
bool MagnitObject(const std::vector<TKivObject*>& Objects, const std::vector<TKivKeyFrame*>& KeyFrames, bool ToGrid,
                  bool ToEdges, const TEditorGridParams& Params);
