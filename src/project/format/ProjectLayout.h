#pragma once
// The current layout of a slideshow project file: section and key names that
// several parts of the project model share, the two built-in project
// templates, and the clean-up of working data before a project is written.
//
// A project is an extended INI file, UTF-8 with a byte-order mark and CR LF
// line ends: [Main] (version and show keys, the "Music" and "AnEffect"
// objects), [Tracks] (video clip records), [Slide1] to [SlideN] (slide keys,
// the "Root" container with the scene objects, the slide's incoming
// transition), [Effects] and [Times] (the time line). Readers find sections
// by name and never rely on their order.

#include <cstdint>

#include "base/ByteString.h"
#include "base/Types.h"
#include "ini/Forward.h"

// Extension of project files, without the dot.
inline constexpr const char16_t* KivExt = u"kiv";
// The format version this system reads and writes; 35 and above come from a
// newer program.
inline constexpr int32_t KivMinorVersion = 34;

// The project template of the converter window's empty preview: one empty
// slide, a project-wide dissolve transition.
extern const TByteString CEMPTY_KIV;
// The preview template showing one video: [Slide1] holds "MainVideo" with the
// fixed GUID CVideoSampleGUID and an empty "FileName".
extern const TByteString CVIDEOSAMPLE_KIV;
inline constexpr const char16_t* CVideoSampleGUID = u"{E416E620-D7C2-446C-AF04-84B4D18AB92C}";

// Removes the editor's working data before a project is written: items whose
// names begin with "$", in every section and at any depth of its objects, and
// the key "undoid" at the top level of each section. Returns how many items
// went.
int32_t RemoveWorkingItems(TIniFile* Ini);

// True for keys whose values are private to the author and must never be
// logged or shown in a dump of the project ([Main] "opt_Pass", the viewing
// password). The value stays in the file as the format stores it.
bool IsPrivateProjectKey(const String& Section, const String& Key);
// The value as it may be shown or logged: "***" for a private key with a
// value, the value itself otherwise.
String ShowableProjectValue(const String& Section, const String& Key, const String& Value);
