#pragma once
// Object utilities over an editable project's slides: the fonts its text
// objects use, the rotation lines of its pictures for a stored show, whether
// a slide starts another show, and the files of the button themes it uses.

#include "base/Types.h"
#include "ini/Forward.h"

class TKivProject;
class TStringList;

// Clears Fonts, then the lower-cased "FontName" of every object of every
// slide (children first), each once.
void FindAllFonts(TStringList* Fonts, TKivProject* Project);
// [RotationState] of Ini gets ;"name"=code for every picture of the slides
// whose orientation code is not 1; a name met before in any case is looked
// at once.
void WriteRotationsToIni(TIniFile* Ini, TKivProject* Project);
// A slide holds an object whose action starts another show.
bool IsRunSlideshowInProject(TKivProject* Project);
// The files of the button themes the project's slides use ("aqua" standing
// in once for themes that are not installed).
void GetButtonsFiles(TStringList* Files, TKivProject* Project, const String& ButtonsFolder);
