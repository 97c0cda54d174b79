/*
 * Supplies compile-time values that layout code reads directly, plus one overloaded function that
 * turns two heights into an offset. The constants are inline, so including the header in many
 * sources still yields one definition of each. No scaling happens here: a size has to be scaled by
 * its user before it is combined with the real height of a control, and both heights passed to the
 * plain overload of GetValInGCenter must be in the same unit.
 */
#pragma once
// The layout constants the dialogs and windows share (margins, spacings,
// standard control sizes, group colours; sizes in design pixels that the
// users scale) and the centring helper.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"

// A forward declaration is enough because the header uses the type only through pointers; reading
// Height needs the full class, which the source file includes.
class TFrameControl;

// TSize values are written width first, then height.
inline constexpr TSize CPANELMARGINS{13, 13};
inline constexpr TSize CSPLITSIZE{5, 5};
// Differs from CSPLITSIZE on both axes, 8 against 5 across and 6 against 5 down, so swapping one
// for the other shifts a layout both ways.
inline constexpr TSize CSPLITSIZEWIDE{8, 6};
inline constexpr int32_t CCTRLSPACE = 10;
inline constexpr int32_t CICONSPACE = 3;
inline constexpr int32_t CBTNICONSPACE = 7;
inline constexpr int32_t CTIMEITEMHEIGHT = 84;
inline constexpr int32_t CINFOITEMHEIGHT = 52;
inline constexpr int32_t CEDITWIDTH = 75;
inline constexpr int32_t CEDITWIDTHSMALL = 50;
inline constexpr int32_t CEDITHEIGHT = 23;
inline constexpr int32_t CSPEEDBTNWIDTH = 100;
inline constexpr int32_t CMIDBTNWIDTH = 125;
inline constexpr int32_t CMAXBTNWIDTH = 200;
inline constexpr int32_t CDEFBTNWIDTH = 75;
inline constexpr int32_t CDEFBTNHEIGHT = 25;
inline constexpr int32_t CCAPTIONHEIGHT = 18;
inline constexpr int32_t CCAPTIONWIDTH = 240;
inline constexpr TSize CMINTABSIZE{110, 29};
inline constexpr int32_t CSUFFIXWIDTH = 20;
inline constexpr int32_t CEFFECTITEMMARGINS = 1;
inline constexpr int32_t CLISTDIVITEMHEIGHT = 1;
inline constexpr int32_t CFONTITEMWIDTH = 200;
inline constexpr TSize CDEFBTNFLATSIZE{26, 26};
inline constexpr int32_t CDEFBTNARROWSIZE = 12;
inline constexpr TSize CDLGEFFECTSIZE{464, 548};
inline constexpr int32_t CCOLWIDTH = 240;
inline constexpr int32_t CSCROLLWIDTH = 10;
inline constexpr int32_t CDIRECTIONBTNSPACE = 3;
inline constexpr TSize CDIRECTIONBTNSIZE{32, 32};
inline constexpr int32_t CDEFICONIMAGE = 16;
inline constexpr int32_t CDEFTOOLBTNWIDTH = 24;
inline constexpr int32_t CEFFECTLISTMINWIDTH = 160;
inline constexpr int32_t CEFFECTBUTTONWIDTH = 120;
inline constexpr int32_t CDEFCOMMENTWIDTH = 120;
inline constexpr int32_t CTOOLPANELHEIGHT = 40;
inline constexpr int32_t CTOOLPANELHEIGHTMAX = 48;
inline constexpr int32_t CKIVTOOLPANELHEIGHT = 38;
inline constexpr TSize CDEFPRESETSIZE{60, 60};
inline constexpr TSize CINPUTDLGSIZE{320, 110};
// Colours given as red, green, blue, alpha.
inline constexpr TFColorA CLA_BORDERCOLOR = {144, 134, 129, 255};
inline constexpr TFColorA CCOLOR_GROUP_LINE = {229, 223, 213, 255};
// Holds the same four channels as CCOLOR_GROUP_LINE but is not derived from it, so a change to one
// does not carry over to the other.
inline constexpr TFColorA CCOLOR_GROUP_LINEDISABLE = {229, 223, 213, 255};
inline constexpr TFColorA CCOLOR_GROUP_TEXT = {170, 103, 37, 255};
inline constexpr TFColorA CCOLOR_GROUP_TEXTDISABLE = {213, 223, 229, 255};
inline constexpr TFColorA CCOLORLISTBOX = {144, 135, 130, 255};
inline constexpr TFColorA CCOLORVIEWERBKGND = {220, 220, 220, 255};
inline constexpr int32_t CMEDIATRACKHEIGHT = 8;
inline constexpr int32_t CTEMPLATELISTWIDTH = 340;
inline constexpr TSize CVIEWERSIZE{270, 200};
inline constexpr int32_t CVIEWERHEIGHT = 220;
inline constexpr TSize CMINVIEWERSIZE{120, 90};
inline constexpr int32_t CMINPROPERTYLISTWIDTH = 480;
inline constexpr int32_t CMINPROPERTYHEIGHT = 120;
inline constexpr int32_t CSTYLEITEMHEIGHT = 30;
inline constexpr int32_t CMINSTYLEWIDTH = 160;
// A time, so it must stay out of the scaling applied to the sizes around it.
inline constexpr int32_t CPOPUPDELAY = 500;  // milliseconds
inline constexpr TSize CCOLORSAMPLESIZE{80, 28};
inline constexpr TSize CDLGSIZE_SYMBOLGRID{640, 480};
inline constexpr TSize CSTYLECREATEDLGSIZE{950, 700};
// Has to stay at or below CSTYLECREATEDLGSIZE on both axes, as 800 x 600 does against 950 x 700,
// or the default size would fall under the minimum.
inline constexpr TSize CSTYLECREATEDLGSIZEMIN{800, 600};
inline constexpr int32_t MINSCROLLTHUMBSIZE = 17;

// The y offset that centres Inner in Outer: half the height difference when
// positive, else 0.
int32_t GetValInGCenter(const TFrameControl* Outer, const TFrameControl* Inner);
// The same on plain heights.
int32_t GetValInGCenter(int32_t OuterHeight, int32_t InnerHeight);
