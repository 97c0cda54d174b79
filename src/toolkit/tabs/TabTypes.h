#pragma once
// The enumerations and sets the tab control, its themes and the tab list
// share.

#include <cstdint>

// Side of the client area that carries the tab bar.
enum TTabsLocation : uint8_t { tbl_Top, tbl_Bottom };
// Horizontal placement of the row of tabs in the bar.
enum TTabAlign : uint8_t { tba_Left, tba_Center, tba_Right, tba_ByTextDir };
// Standard: natural tab widths, scroll arrows when they do not fit; all
// tabs: every tab squeezed into the bar when they do not fit.
enum TTabLayoutMode : uint8_t { tlm_Standard, tlm_AllTabs };

// The control sizes itself to its pages' content horizontally and/or
// vertically (a set).
using TTabContentAlign = uint8_t;
inline constexpr TTabContentAlign tca_Horz = 1, tca_Vert = 2;

enum TTabArrow : uint8_t { tbr_NextArrow, tbr_PrevArrow };

// State of a tab or arrow handed to the theme (a set).
using TTabPartState = uint8_t;
inline constexpr TTabPartState tbs_Focused = 1, tbs_Hot = 2, tbs_Selected = 4, tbs_Animated = 8;

// The tab is partly hidden at its left (previous) or right (next) end (a
// set).
using TTabCutOff = uint8_t;
inline constexpr TTabCutOff tbc_CutPrev = 1, tbc_CutNext = 2;

// Place of a tab in the row, for the theme's drawing.
enum TTabPosition : uint8_t { tbp_Left, tbp_Middle, tbp_Right, tbp_Single, tbp_LeftEdge, tbp_RightEdge };
