#pragma once
// The pure geometry of the message box: breaking a text into lines no wider
// than a limit, and placing icon, lines, extra controls and buttons.
#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"

// The widest text line of a message box in design pixels (2147483647
// switches wrapping off).
extern int32_t MAXTEXTWIDTH;

// The width a line of text takes.
using TMessageTextMeasure = TObjectMethod<const String&, int32_t*>;

// The first line of Text no wider than MaxWidth: words are cut off its end
// (trailing spaces skipped, then the characters back to the previous space
// or control character) and put, with the spaces after them, in front of
// Remainder. A single word wider than the limit stays whole on its line.
// Remainder is empty when all of Text fits.
String SplitMessageLine(const String& Text, int32_t MaxWidth, const TMessageTextMeasure& Measure,
                        String& Remainder);

// What is placed, in device pixels.
struct TMessageBoxParts {
  double Scale = 1;      // the control styles' scale
  TSize Image;           // 0 x 0 without an icon
  std::vector<TSize> Lines;
  std::vector<TSize> Extras;
  std::vector<TSize> Buttons;
};

// Where it goes: the client size of the window, the upper area's height,
// the button row's height (at Main.cy), each part's origin.
struct TMessageBoxPlaces {
  TSize Client;
  int32_t MainHeight = 0;
  int32_t RowHeight = 0;
  TPoint Image;
  std::vector<TPoint> Lines, Extras, Buttons;
};

TMessageBoxPlaces PlaceMessageBox(const TMessageBoxParts& P);
