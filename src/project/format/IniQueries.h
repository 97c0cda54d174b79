#pragma once
// Addressing a project's INI tree without knowing its shape: items found by
// paths of object names ("Container:MainVideo:FileName"), paths built back
// from items, depth-first walks over objects, slide times of [Times],
// key-point times moved between absolute and relative form, and object file
// names moved between absolute and relative form.
//
// Missing sections, objects or keys give nil, 0, empty texts or false; no
// query raises of its own. Exceptions of the INI tree pass through.

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

// Called for each visited object; setting Cancel stops the walk.
using TIniNotifyEvent = std::function<void(TIniList* Sender, bool& Cancel)>;

// Object types the project model names, with the upper-case type names that
// GetIniObjectType compares against.
enum TKIVObjectTypes : uint8_t {
  kivSlide,
  kivKeyPoint,
  kivText,
  kivButton,
  kivImage,
  kivBox,
  kivMainImage,
  kivVideo,
  kivMainVideo,
  kivViewPort,
  kivMask,
  kivUnknown,
};
inline constexpr int32_t KIVObjectTypeCount = 12;
String KIVObjectTypeName(TKIVObjectTypes Type);
// The type whose name equals Name without regard to case, else kivUnknown.
TKIVObjectTypes GetIniObjectType(const String& Name);

// Property types of scene objects, the object keys that carry each, the
// property types each object type carries, and the kinds of keys. Part of the
// format's vocabulary; the project model itself reads none of them.
enum TKIVPropertyType : uint8_t {
  kptPan,
  kptZoom,
  kptRotate,
  kptOpacity,
  kptText,
  kptFont,
  kptShadow,
  kptAutoKey,
  kptAutoImage,
  kptOpenImage,
  kptAutoMainImage,
};
inline constexpr int32_t KIVPropertyTypeCount = 11;
using TKIVPropertyTypes = uint16_t;  // bit n for property type n
extern const char16_t* const CKIV_ProprtyTypes[KIVPropertyTypeCount];
// Per property type, its keys separated by ','.
extern const char16_t* const CIniItems[KIVPropertyTypeCount];
extern const TKIVPropertyTypes CKIVObjectTypes[KIVObjectTypeCount];
inline constexpr int32_t KIVKeyTypeCount = 6;
extern const char16_t* const CKIV_KeyTypes[KIVKeyTypeCount];

// The keys of an object that hold a file name.
inline constexpr int32_t CINI_FileIdentCount = 3;
extern const char16_t* const CINI_FileIdents[CINI_FileIdentCount];

// ---- tree lookups ----

// The item at a path of names below List: each ':'-separated name but the
// last picks a child object (folded comparison, siblings of one name tried in
// order with the same rest of the path); what remains names a child object or
// a key, the object first. An empty path gives List itself. With Create, a
// missing key is appended as a plain item named by the whole remaining path
// (objects are never created, so a missing object in the middle makes a key
// whose name holds ':').
TIniItem* FindIniItem(TIniList* List, const String& Path, bool Create);
// FindIniItem without creation; nil unless the item is an object block.
TIniObject* FindIniObject(TIniList* List, const String& Path);
TIniItem* FindIniIdent(TIniList* List, const String& Path, bool Create);
// The path of object names from the section (not included) down to Item;
// empty when a plain item is met on the way.
String BuildIniObjectPath(TIniList* Item);
// The top of the tree Item belongs to.
TIniItem* GetIniRoot(TIniItem* Item);

// Depth-first walk, children after their own subtrees; the result is the
// final cancel flag.
bool EnumIniObject(TIniList* List, const TIniNotifyEvent& Handler);
// The same over objects of one type (folded); a matching object is still
// handed to the handler when its own subtree cancelled, and the walk stops
// right after it.
bool EnumIniObjectType(TIniList* List, const String& Type, const TIniNotifyEvent& Handler);
// Pre-order walk (an object before its children, children in order);
// "KeyPoint" objects are skipped with their subtrees when SkipKeyPoints is
// set. Visit returns true to stop the walk; the result tells whether it
// stopped.
bool WalkIniObjects(TIniList* List, bool SkipKeyPoints, const std::function<bool(TIniObject* Object)>& Visit);
// The object's type (the text after ':' in its header) equals Type without
// regard to case.
bool IsIniObjectType(const TIniItem* Object, const String& Type);
// The next direct child object of that type (folded) after Previous, or from
// the first child when Previous is nil.
TIniObject* FindIniObjectByType(TIniList* List, const String& Type, TIniObject* Previous);
// The slide's "Root" object; a new "Container:Root" is appended when missing.
TIniObject* GetRootObjectInSlideSection(TIniList* Slide);
// The first direct child object whose name equals Name exactly (case
// counts), or nil.
TIniObject* FindIniObjectExact(TIniList* List, const String& Name);
// The name made safe for a path of names: '/' before every ':' and '/'
// (a:b gives a/:b).
String EscapeIniPathName(const String& Name);
// "Slide", "KeyPoint", "Text", "Button", "Image", "Box" (case counts) to
// kivSlide ... kivBox; false for any other name.
bool IniObjectTypeByName(const String& Name, TKIVObjectTypes& Type);
// Adds every object block of Source, in order, to Target.
void AppendIniObject(TIniList* Source, TIniList* Target);
// For every item of Source, the item at the same ':' path below Target
// (created when missing) takes the source item's raw value.
void AppendIniSection(TIniList* Source, TIniList* Target);

// ---- slide times ([Times]) ----

// "opt_synchpos" N as an integer; 0 when missing or not a number.
int32_t GetSlideStartTime(TIniList* Times, int32_t N);
// Consecutive "opt_synchpos" keys from 1; stops at the first gap.
int32_t GetSlideCount(TIniList* Times);
// [Times] "opt_slidescount" clamped to 0 .. the slides the project
// describes: its slide sections ("Slide" and a number) and its slide times
// ("opt_synchpos" and a number) together. A slide may lack its section, but
// a count from outside never sizes anything beyond what the file holds.
int32_t ReadSlidesCount(TIniFile* Ini);
// The sections "Slide" and a number (any letter case) of the tree.
int32_t CountSlideSections(TIniFile* Ini);
// The slides a project holds: the more of its slide sections and its
// consecutive slide times. A stored slide count is bounded by it.
int32_t SlidesHeld(TIniFile* Ini);
// Value for N minus value for N - 1; below 1 gives 0.
int32_t GetSlideTime(TIniList* Times, int32_t N);

// ---- key-point times ----
// P: length of the incoming transition; B: where the outgoing one begins from
// the slide's start; N: length of the outgoing one (all milliseconds).

int32_t GetKeyPointTime(TIniList* KeyPoint, int32_t P, int32_t B, int32_t N);
// Stores Time as "SlideEnd" 0 when it equals B + N, else as "PrevEffectEnd"
// 0 when it equals a non-zero P, else as "SlideBegin" Time. Always true.
bool SetKeyPointTime(int32_t Time, int32_t P, int32_t B, int32_t N, TIniList* KeyPoint);
// Every key point of the subtree becomes relative to the slide's start.
void KeyPointLinkOff(TIniList* List, int32_t P, int32_t B, int32_t N);
// Key points relative to the slide's start are linked to a transition edge
// where their time falls on one.
void KeyPointLinkOn(TIniList* List, int32_t P, int32_t B, int32_t N);

class TKeyPointParser : public TRefObject {
public:
  TKeyPointParser(int32_t AP, int32_t AB, int32_t AN) : P(AP), B(AB), N(AN) {}
  int32_t P, B, N;
  void SetAbsoluteTime(TIniList* Sender, bool& Cancel);
  void SetRelativeTime(TIniList* Sender, bool& Cancel);
};

// ---- file paths of objects ----

// Not empty, not starting with '/', and no ':' anywhere.
bool IsRelativePath(const String& Path);

// Moves the "ImageName" and "FileName" keys of every object of a subtree
// between absolute form and the form relative to a base folder.
class TKIVFilePathParser : public TRefObject {
public:
  String BaseFolder;  // the folder of the conversion under way; empty between
  void Absolute2Relative(TIniList* List, const String& Base);
  void Relative2Absolute(TIniList* List, const String& Base);
  void SetRelativePath(TIniList* Sender, bool& Cancel);
  void SetAbsolutePath(TIniList* Sender, bool& Cancel);
};

// Makes the file names of all slides relative to the folder of [Main]
// "ProjectFilePath"; always true.
bool RemoveAbsolutePath(TIniFile* Ini);
