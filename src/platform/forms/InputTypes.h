#pragma once
// The input vocabulary of windows, controls, menus and actions: modifier and
// mouse-button state, key, mouse and wheel actions, shortcuts and wheel
// events with their claim-by-target rule.
//
// Key codes are 16-bit and follow the key-name table of KeyNames.h (8
// backspace, 13 enter, 37 to 40 the arrows, 48 to 57 the digits, 65 to 90 the
// letters, 112 to 135 F1 to F24); 0 means no key. Platform back ends turn
// their native events into these values.

#include <cstdint>
#include <initializer_list>

#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"

class TRefObject;

enum TShifts : uint8_t { ssCmd, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle };

// A set of TShifts in one byte, bit n for ordinal n: bits 0 to 3 are the
// keyboard part (Cmd, Shift, Alt, Ctrl), bits 4 to 6 the mouse buttons held.
struct TShiftState {
  uint8_t Bits = 0;

  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShifts> L) {
    for (TShifts S : L) Bits = uint8_t(Bits | (1u << S));
  }
  static constexpr TShiftState FromBits(uint8_t B) {
    TShiftState S;
    S.Bits = B;
    return S;
  }
  constexpr bool Has(TShifts S) const { return (Bits >> S) & 1u; }
  constexpr bool IsEmpty() const { return Bits == 0; }
  constexpr TShiftState& Include(TShifts S) {
    Bits = uint8_t(Bits | (1u << S));
    return *this;
  }
  constexpr TShiftState& Exclude(TShifts S) {
    Bits = uint8_t(Bits & ~(1u << S));
    return *this;
  }
  constexpr bool operator==(const TShiftState&) const = default;
  friend constexpr TShiftState operator|(TShiftState A, TShiftState B) { return FromBits(uint8_t(A.Bits | B.Bits)); }
  friend constexpr TShiftState operator&(TShiftState A, TShiftState B) { return FromBits(uint8_t(A.Bits & B.Bits)); }
};

inline constexpr uint8_t KEYBOARD_SHIFT_MASK = 15;
inline constexpr uint8_t MOUSE_SHIFT_MASK = 112;

// Mouse button numbers of mouse events.
inline constexpr int32_t MOUSE_NONE = 0, MOUSE_LEFT = 1, MOUSE_RIGHT = 4, MOUSE_MIDDLE = 5;

enum TKeyAction : uint8_t { kUp, kDown, kPress };
enum TMouseAction : uint8_t { mMove, mDown, mUp, mDblClick, mWheel };
// Caret and selection movement of editors.
enum TMoveDirection : uint8_t { mdLeft, mdRight, mdUp, mdDown, mdHome, mdEnd, mdPageUp, mdPageDown };

// A keyboard shortcut: Key with exactly Shift among the modifiers of Mask.
// Both sets hold keyboard bits only.
struct TShortCut {
  uint16_t Key = 0;  // 0 = no shortcut
  TShiftState Shift;
  TShiftState Mask;
  bool operator==(const TShortCut&) const = default;
};

// A wheel event. The first object that calls CheckTarget claims it; later
// callers learn that someone else holds it.
struct TWheelParams {
  TRefObject* Target = nullptr;  // the claiming object, nil while unclaimed
  int32_t WheelDelta = 0;        // vertical delta in notches
  int32_t WheelDeltaX = 0;       // horizontal delta in notches
  bool HiRes = false;            // the back end gave fine-grained deltas
  TFloatPoint HiResDelta;        // X horizontal, Y vertical

  int32_t Delta() const { return WheelDelta; }
  void TargetReset() { Target = nullptr; }
  // Claims the event for Obj when unclaimed; true when Obj holds it or is nil.
  bool CheckTarget(TRefObject* Obj);
  // HiResDelta when CheckTarget(Obj), else (0, 0).
  TFloatPoint GetHiResData(TRefObject* Obj);
  float Fx(TRefObject* Obj) { return GetHiResData(Obj).X; }
  float Fy(TRefObject* Obj) { return GetHiResData(Obj).Y; }
  // Writes the class name of Target, or "nil", to standard output.
  void LogTarget() const;
};

inline constexpr TWheelParams EMPTYWHEEL{};

inline TShiftState GetKeyboardShift(TShiftState S) { return TShiftState::FromBits(uint8_t(S.Bits & KEYBOARD_SHIFT_MASK)); }
inline TShiftState GetMouseShift(TShiftState S) { return TShiftState::FromBits(uint8_t(S.Bits & MOUSE_SHIFT_MASK)); }

// Key unchanged; Shift and Mask reduced to their keyboard bits.
TShortCut MakeShortcut(uint16_t Key, TShiftState Shift, TShiftState Mask);
// False for no shortcut or another key; else whether the masked modifiers of
// Shift are exactly SC.Shift (mouse bits never count).
bool CheckShortcut(const TShortCut& SC, uint16_t Key, TShiftState Shift);
// EMPTYWHEEL with the notches, HiResDelta = (DeltaX, Delta), HiRes false.
TWheelParams WheelParams(int32_t Delta, int32_t DeltaX, TRefObject* Target);
