#pragma once
// Small glyphs drawn from vector paths at run time in any size and colour:
// tree expand arrows (also the submenu arrow), direction and drop-down
// arrows, the options glyph, dots, the angle picker's ring and needle, and
// filled rounded rectangles. Each renders into a PF_BGRA8 image through the
// vector rasterizer (SVG path data stretched into the image, or paths built
// in place).
//
// Ownership: "cached" results are kept in process-wide caches and borrowed
// by the caller unless AddRef asks for a reference of its own; "counted"
// results are always a reference of the caller's; "new" results are the
// caller's outright. Cached images are made on first request, kept for the
// process's life (ReleaseVectorIcons empties the caches) and not counted as
// leaks. All roundings go to the nearest integer, halves to even. Main
// thread only.

#include <cstdint>
#include <vector>

#include "graphics/core/ColorTypes.h"

class TImage;
class TStylesStore;

enum TDirection : uint8_t { dirLeft, dirRight };

// Cached per scale and colour: round(16 x Scale) x round(10 x Scale), a cog
// wheel with a round hole and a downward triangle at its right.
TImage* GetOptionsIcon(float Scale, const TFColorA& Color, bool AddRef);
// Cached per direction: round(5 x Scale) wide, 2 x round(5 x Scale) - 1
// high, black at alpha 0xC0. A request at another scale draws it again.
TImage* GetDirectionArrow(float Scale, TDirection Dir, bool AddRef);
// Counted: a disc of radius min(Width, Height) / 2 (or Radius when 0 <
// Radius < that) centred in Width x Height. Nil unless both sizes are at
// least 1 and Color is not fully transparent. The last request is kept.
TImage* GetDotIcon(int32_t Width, int32_t Height, const TFColorA& Color, float Radius);
// Counted: round(40 x Scale) square, a ring 1.5 x Scale thick around a
// centre dot of radius 1.5 x Scale. The last request is kept.
TImage* GetCircleIcon(float Scale, const TFColorA& Color);
// New: round(20 x Scale) x (round(1.5 x Scale) + 2), a horizontal needle
// with a one-pixel transparent margin; the caller rotates it by Angle.
TImage* GetAngleLine(double Angle, double Scale, const TFColorA& Color);
// Cached per hot and expanded state: n = 2 x round(5 x Scale) - 1 and m =
// round(n x 13 / 20); the collapsed arrow (pointing right) m x n, the
// expanded one (pointing down) n x m. Not hot: black at alpha 0x60
// collapsed, 0xC0 expanded, passed through the store's AdaptImage (the dark
// theme); hot: opaque (0x1C, 0xC4, 0xF6). A request at another scale draws
// the slot again.
TImage* GetTreeArrowModern(TStylesStore* Store, float Scale, bool Expanded, bool Hot, bool AddRef);
TImage* GetTreeArrow(TStylesStore* Store, float Scale, bool Expanded, bool Hot, bool AddRef);
// New: the collapsed tree arrow in Color.
TImage* GetTreeArrowSubmenu(float Scale, const TFColorA& Color);
// Counted, cached per scale and colour: w = 2 x round(3 x Scale) + 1 wide,
// round(w x 4 / 7) high. Store is not consulted.
TImage* GetDropDownArrow(TStylesStore* Store, float Scale, const TFColorA& Color);
// New: a rounded box (circular corners of Radius) filling Width x Height;
// nil unless both are at least 1.
TImage* GetRoundedRect(int32_t Width, int32_t Height, float Radius, const TFColorA& Color);
// Frees every cached image (at process end, and between tests).
void ReleaseVectorIcons();

// Images kept per index; owned references.
struct TImageList {
  std::vector<TImage*> Items;
  int32_t Count = 0;

  // Nil outside the array.
  TImage* GetImage(int32_t I) const;
  // N below 0 counts as 0; grows the array when shorter than N, else frees
  // the images from N on.
  void SetCount(int32_t N);
  // Frees the images from From to Count - 1.
  void Clear(int32_t From);
  // The index of a new slot; the array starts at Initial entries and
  // doubles when full.
  int32_t AllocItem(int32_t Initial);
};

// Marks an image a process-wide cache keeps as kept for the process's life:
// the image, its store and its bitmap (with the direct bitmap a system
// wrapper holds) are not counted as leaks. Nil-safe; returns I.
TImage* KeepCachedImage(TImage* I);

// Image lists per scale factor.
struct TImageCollection {
  struct TEntry {
    TImageList List;
    int32_t Factor = 0;
  };
  std::vector<TEntry> Items;
  int32_t Count = 0;

  TImage* GetImage(int32_t List, int32_t I) const;
  void Clear();
  // A new entry; the array starts at 4 entries and doubles.
  int32_t AllocItem();
  // The entry with Factor F, or -1.
  int32_t FindFactorList(int32_t F) const;
  // That entry, appended when absent.
  int32_t GetFactorList(int32_t F);
};
