/*
 * Declares the library's types by name, so that headers holding only pointers or references to
 * them need not include the full definitions.
 */
#pragma once
// Classes of the transitions library.

struct TPointInfo;
struct T3DPointInfo;
struct TCell;
class TXSeparator;
class T2DSeparator;
class TEffTile;
class TEffController;
class TMultiTile;
class TCommonFilter;
class TCircleFilter;
class THLines;
class TVLines;
class TDiagLines;
class TRhombFilter;
class TSquareFilter;
class TAlphaFilter;
class TRandomFilter;
class TSlideFilter;
class TPushSlideFilter;
class TD3DEffecter;
class TD3DTriController;
class TD3DTriTile;
