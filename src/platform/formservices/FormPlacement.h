#pragma once
// Form placement texts of the settings files.
//
// A placement is a list of decimal integers separated by "," relative to a
// work area: the offset of the window's centre from the work area's centre
// (dx, dy), its width and height, and "1" as a fifth item when the window is
// maximised ("0,-20,800,600" is an 800 x 600 window 20 pixels above the
// centre). Reading falls back item by item to defaults, so an empty or
// damaged text still places the window. The same list in screen
// coordinates ("left,top,width,height,0|1") is what TFormPosHelper keeps.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"

class TFormServices;

// The items of a placement list as read: Has[i] when item i is a number.
// Items beyond the fifth are ignored.
struct TPlacementItems {
  static constexpr int32_t Count = 5;
  int32_t Value[Count] = {};
  bool Has[Count] = {};
  // Item I, or Default when it is missing or not a number.
  int32_t Get(int32_t I, int32_t Default) const { return Has[I] ? Value[I] : Default; }
  // Item I as a flag: "1" true, anything else false.
  bool Flag(int32_t I) const { return Has[I] && Value[I] == 1; }
};

// Splits Text at "," and reads each item as an optional sign and decimal
// digits (spaces around it allowed); an empty item, other characters or a
// value outside 32 bits leave the item missing.
TPlacementItems ParsePlacementItems(const String& Text);

// The placement text of normal bounds R on work area WA.
String FormatPlacement(const TRect& R, const TRect& WA, bool Maximized);
// The bounds a placement text gives on work area WA; Maximized gets item 4.
// A width or height that is missing, not a number or not positive takes
// DefWidth or DefHeight.
TRect PlacementBounds(const String& Text, const TRect& WA, int32_t DefWidth, int32_t DefHeight, bool& Maximized);

// The placement text of S's normal bounds on WA (the main work area when WA
// is empty).
String GetFormPlacementStr(TFormServices* S, const TRect& WA);
// R shrunk to WA where it is larger and then centred on WA; R itself when
// it fits or WA is empty.
TRect FitRectToWorkArea(const TRect& R, const TRect& WA);
// The usable area of the monitor that shows most of R (the first one when
// none does, the main work area without monitors); empty without a screen.
TRect WorkAreaOf(const TRect& R);
// A window larger than its monitor's usable area shrinks to it (its
// minimum size allowing) and moves wholly onto it; one that fits stays
// where it is, moved onto the nearest monitor.
void FitFormToWorkArea(TFormServices* S);
// Places S from Text on WA (the main work area when empty), fitted to the
// work area of its monitor (FitFormToWorkArea), and maximises it when item
// 4 says so. Every restored window placement goes through here.
void SetFormPlacementStr(TFormServices* S, const String& Text, const TRect& WA, int32_t DefWidth,
                         int32_t DefHeight);

// "left,top,width,height,0|1" of R.
String FormatFormPos(const TRect& R, bool Maximized);
