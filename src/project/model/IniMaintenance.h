#pragma once
// Three upkeep operations on INI trees: a user's toolbar layout merged with a
// new default layout, a language tree cleared of the texts its base language
// already has, and the slide-number macros of text objects filled for a
// preview.

#include <cstdint>

class TIniFile;
class TIniList;

// The toolbar sections, in their order; each lists "item1", "item2", ...
// without gaps. The last two characters of a value are the user's setting
// of the button, the rest names the button.
inline constexpr const char16_t* ToolbarSections[4] = {u"top-left", u"top-right", u"bottom-left", u"statusbar-left"};

// A new tree (the caller's) holding User's layout with the buttons Default
// added and the ones it dropped removed: the user's buttons keep their order
// and settings, new ones follow with the default's setting. Sections User
// lacks stay absent.
TIniFile* ImportToolbarIni(TIniFile* User, TIniFile* Default);
// Deletes from Language every key whose section and name Base also has (case
// ignored) with exactly the same value; sections stay, also when empty.
void SubstractLngIni(TIniFile* Language, TIniFile* Base);
// Every "<%SlideIndex%>" and "<%SlidesCount%>" (any case) in the "Text" of
// the text objects below List (key points skipped) becomes the number. The
// text is taken in its stored form first (control characters other than
// line breaks dropped), so no macro appears in what is stored.
void ReplaceMacrosForPreviewPresentation(TIniList* List, int32_t SlideCount, int32_t SlideIndex);
