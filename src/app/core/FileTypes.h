#pragma once
// File types by extension: the extension lists (blank-separated lower-case
// extensions without the dot), the test whether a name's extension is in a
// list, the filter texts of open and save dialogs, and the filter that keeps
// only supported videos in a list of names.

#include <cstdint>
#include <vector>

#include "base/Types.h"

class TStringList;

// Settings of the file-types module that other modules may read.
extern String AudioExtList;   // "mp3 wma ogg wav m4a flac"
extern String ImageExtList;   // "bmp png gif jpeg jpg ... psd"
extern String EffectExtList;  // "kivf"
extern String PackedExt;      // "zip"
extern String KivEffExt;      // "kiveff"
extern String OpenDocExt;     // "*"
extern String KivShow;        // "kivav kvshow exe"
extern String KivExt;         // "kiv"
extern String ScrExt;         // "scr"
extern String KivAV;          // "kivav"
extern String ColorProfExt;   // "icc icm"
// The videos the converter takes.
extern const char16_t* const VideoExtList;

enum TDialogFilesFilter : uint8_t {
  dff_All,
  dff_Images,
  dff_Audio,
  dff_Video,
  dff_AllImagesVideo,
  dff_Effect,
  dff_Zip,
  dff_NewEffect,
  dff_AllEffect,
  dff_OpenDoc,
  dff_Kiv,
  dff_Scr,
  dff_ColorProfile,
  dff_KivShow,
};

// The index (from 0) of the name's extension among the words of List,
// compared without case; -1 when the name has no extension or the list does
// not hold it.
int32_t CheckExtList(const String& FileName, const String& List);
// Every word with "*." before it, joined by ';'.
String ExtList2DotComFilter(const String& List);
// Prefix followed by each word, in list order.
std::vector<String> ExtList2DynArray(const String& List, const String& Prefix);
// The caption (section "Messages" of the language) and pattern of a kind;
// an ordinal outside the table gives dff_All.
String GetDialogFilter(int32_t Kind);
// The texts of the kinds joined by '|'; none gives dff_All.
String GetDialogFilterList(const std::vector<int32_t>& Kinds);
// Removes every name that is not a supported video; true when names remain.
bool FilterSupportedFiles(TStringList* Files);
// Why a name handed to the converter (named at start, dropped) is not taken
// as a video: "is a folder; only video files are converted", "the file has
// no picture; ..." (a sound file's extension) or "not a video file; ...";
// empty for a supported video's name. Nothing is read.
String NotAVideoReason(const String& FileName);
