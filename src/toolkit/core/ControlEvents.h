#pragma once
// The events every control performs on its event list (TEvents::Perform
// with the control as sender). Call sites use these names, never numbers.

#include <cstdint>

inline constexpr int32_t CTRL_EVENT_DESTROY = 0;         // before the children are freed
inline constexpr int32_t CTRL_EVENT_CHANGE = 1;          // data: the sender given to DoChange
inline constexpr int32_t CTRL_EVENT_ANIMATE = 2;         // each animation pulse
inline constexpr int32_t CTRL_EVENT_ACTIVE_ON = 3;
inline constexpr int32_t CTRL_EVENT_ACTIVE_OFF = 4;
inline constexpr int32_t CTRL_EVENT_FOCUS = 5;
inline constexpr int32_t CTRL_EVENT_ENABLE = 6;
inline constexpr int32_t CTRL_EVENT_BEFORE_SIZE = 7;
inline constexpr int32_t CTRL_EVENT_AFTER_SIZE = 8;
inline constexpr int32_t CTRL_EVENT_BEFORE_ORIGIN = 9;
inline constexpr int32_t CTRL_EVENT_AFTER_ORIGIN = 10;
inline constexpr int32_t CTRL_EVENT_MOUSE = 11;          // data: the TMouseData
inline constexpr int32_t CTRL_EVENT_MOUSE_LEAVE = 12;
inline constexpr int32_t CTRL_EVENT_CLICK = 13;
inline constexpr int32_t CTRL_EVENT_KEY = 14;            // data: the TKeyboardData
inline constexpr int32_t CTRL_EVENT_KEY_AFTER = 15;      // data: the TKeyboardData
inline constexpr int32_t CTRL_EVENT_CHILD_ADDED = 16;    // data: the child
inline constexpr int32_t CTRL_EVENT_CHILD_REMOVED = 17;  // data: the child
inline constexpr int32_t CTRL_EVENT_AFTER_ACTIVE_CHILD = 18;
inline constexpr int32_t CTRL_EVENT_BEFORE_ACTIVE_CHILD = 19;
inline constexpr int32_t CTRL_EVENT_VISIBLE = 20;
