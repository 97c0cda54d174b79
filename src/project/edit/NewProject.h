#pragma once
// A new project's keys: the identity keys every project carries (refreshed
// whenever a project is read from an INI tree), the defaults of an empty
// project in their stored order, its navigation buttons and its default
// transitions; and three time-line operations on a project.

#include <cstdint>

#include "base/Types.h"

class TKivProject;
class TKIVEffectManager;

inline constexpr const char16_t* KivProjectFileType = u"Project file of KIV Vistrel";

// [Main] "filetype", "CreationTool", "KivVersion", "globalversion",
// "minorversion", "type", "PathToButtons".
void InitGlobalKivParams(TKivProject* Project);
// Unlocks Project and writes the identity keys, every default, the
// navigation-button lists and the default transitions ("dissolve" and
// "default", or "default" alone); the project gets no file name.
void InitKivProject(TKivProject* Project, bool WithDissolve);
// Brings each named transition into Manager (from the program's effect
// store, else the user's) and checks it; then the default transition time
// becomes the stores' default time. Transitions found nowhere are skipped.
void SetupDefaultTransitions(TKIVEffectManager* Manager, bool WithDissolve);

// Shifts every slide but the first to max(Time, total time) + 2000 and
// later; false with fewer than two slides (nothing is selected then).
bool MoveAllPointsToRight(TKivProject* Project, int32_t Time);
// Stretches the last slide to end at MusicEnd; false without slides, for a
// MusicEnd of 0, or when the last slide would last less than 100 ms.
bool SetLastSlideToMusicEnd(TKivProject* Project, int32_t MusicEnd);
// The slide shown at Time, or -1.
int32_t FindSlideAtTime(int32_t Time, TKivProject* Project);
