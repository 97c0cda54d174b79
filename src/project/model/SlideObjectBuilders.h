#pragma once
// Scene objects made and retargeted directly in a slide's INI tree: one
// builder per object kind, each inserting a block with the system's default
// keys and a first key point, and SetObjectFileName, which points an image,
// video, audio or text object at another file and turns a picture into a
// video (or back) when the file's kind asks for it.
//
// New objects go at the end of their parent, or in front of it when the
// parent is a "Splitter". Numbered names (Text8, Button3, ...) count over
// the whole "Root" container the object lands in; a button's own text does
// not count among the texts.

#include <cstdint>

#include "base/Types.h"
#include "base/BasicTypes.h"
#include "ini/Forward.h"

class TImage;
class TKivObjectProps;

enum TMaskMode : uint8_t { mm_Opacity = 0, mm_DispMap = 1, mm_ChromaMap = 2, mm_GradMap = 3, mm_BlendMask = 4 };

// The frame layout of an animated picture.
struct TAniInfo {
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t Count = 0;
  int32_t RepCount = 0;
  String Interval;
};

// Results of SetObjectFileName.
inline constexpr int32_t sofn_Unchanged = 0;
inline constexpr int32_t sofn_FileSet = 1;
inline constexpr int32_t sofn_KindChanged = 2;

// Points Obj at FileName. Clips: the project's clip records or nil;
// ClipGUID: the clip to use (empty: the object's own, "-": none); Slide: the
// slide section or nil; UpdateSameIndex: every object of the slide with the
// same "ImageIndex" gets the file too. Answers 0 (nothing changed), 1 (the
// object or its clip now names FileName) or 2 (picture and video swapped).
int32_t SetObjectFileName(TIniObject* Obj, TIniList* Clips, const String& FileName, const String& ClipGUID,
                          TIniList* Slide, bool UpdateSameIndex);

// Builders; Parent is an object block or a section. A Duration below 1 is
// probed from the file.
TIniObject* AddKivImage(TIniList* Parent, const String& FileName);
TIniObject* AddKivVideo(TIniList* Parent, const String& FileName, int32_t Duration);
TIniObject* AddKivAudio(TIniList* Parent, const String& FileName, int32_t Duration);
// A video for the video extensions and for animated GIFs over 1,048,576
// bytes, a picture otherwise; nil for an empty name.
TIniObject* AddKivImageOrVideo(TIniList* Parent, const String& FileName, int32_t Duration);
// FontSource: a list with "FontName", "FontStyle", "TextAlign",
// "LineSpacing", "TxtColor", or nil for the default font.
TIniObject* AddKivText(TIniList* Parent, TIniList* FontSource);
TIniObject* AddKivRichText(TIniList* Parent, const TSize& Size, float Scale);
TIniObject* AddKivBox(TIniList* Parent, const TSize& Size, bool Frame);
// ThemesFolder ends with "/"; the theme's "btn.ini" gives the text colour,
// filtering and offset.
TIniObject* AddKivButton(TIniList* Parent, const String& ThemesFolder, const String& ThemeName);
TIniObject* AddKivShape(TIniList* Parent, const String& MaskFileName, TMaskMode MaskMode);
TIniObject* AddKivMaskContainer(TIniList* Parent, const TSize& Size, TMaskMode MaskMode, const String& MaskFileName);
TIniObject* AddBlendMaskContainer(TIniList* Parent, const TSize& Size, int32_t BlendMode);
// A "Splitter" block (with a new "GUID") in the object block of Props: in
// front of the block of its first child node, or at the end when it has
// none. Nil for a node without a block.
TIniObject* AddSplitter(TKivObjectProps* Props);

// The font keys of a text object from a font source (nil: the defaults), and
// back.
void SetFontParams(TIniList* Dst, TIniList* Src);
void SaveFontParams(TIniList* Dst, TIniList* Src);

// The frame layout of a picture's frames atlas (its tiles tag); false when
// it has none.
bool GetImageAniInfo(TImage* Image, TAniInfo& Info);
// For a ".gif" file: the layout of its frames atlas through the real file
// accessor.
bool GetImageFileAniInfo(const String& FileName, TAniInfo& Info);
// The layout of the frames atlas of FileName taken as a GIF (its extension
// made ".gif"), written into the object block Obj as "AnimColumns",
// "AnimRows", "AnimRepCount", "AnimCount" and "AnimInterval"; false (Obj
// unchanged) when the picture has no frames atlas.
bool ReadAnimParams(const String& FileName, TIniList* Obj);
// (WriteGifTagDataToIniObject: SlideConverter.h.)
// The "MaskMode" (0 to 4) of the nearest "ViewPort" above List.
bool GetMaskRootMode(TIniList* List, TMaskMode& Mode);
// The localised base name of a numbered object kind ("Objects" section).
String ObjectBaseName(const String& Key);

// Reads the mask type of a preset mask's text ("PresetedMask:..."): its
// number and its name. The mask parameters belong to the generated imagery
// above this library: InstallPresetMaskNames (slideshow/imagery/
// MaskGenerator.h) fills the hook at start-up.
using TPresetMaskTypeReader = bool (*)(const String& MaskText, int32_t& Type, String& TypeName);
extern TPresetMaskTypeReader PRESETMASKTYPEREADER;
// The name a mask file shows in its object's name: for a preset mask text
// its type's localised name (section "AddMask": "Type1" for type 0, "Type2"
// for type 1, else the type's name); any other file name, and every name
// while the hook is nil, is its own display name.
String MaskDisplayName(const String& FileName);
