#pragma once
// Main objects of a slide: pictures and videos with an "ImageIndex", the ones
// a user is meant to replace. The lowest index is the slide's picture (its
// thumbnail, and what replacements change); several objects may share an
// index and then show the same file. Key points are never main objects.

#include <cstdint>
#include <functional>

#include "base/Forward.h"
#include "base/Types.h"
#include "ini/Forward.h"

// Playback settings of a main video, read from its clip record when it has
// one, else from the object.
struct TVideoIniParams {
  String FileName;
  int32_t StartVideoTime = 0;  // start in the file, milliseconds
  int32_t StartKivTime = 0;    // start on the show's time line
  int32_t Duration = 0;        // milliseconds
  bool Mute = false;
  double FPSMultiplier = 1.0;
  bool FromClip = false;  // read from a clip record (not used when writing)
};

// "No main object" for the minimum index.
inline constexpr int32_t NoMainObjIndex = 2147483647;

using TMainObjReplaceCallback = std::function<void(TIniObject* Object)>;
using TOnFindIniObject = std::function<void(TRefObject* Sender, TIniObject* Object, bool& Cancel)>;

// The main objects with that index (a negative index: the lowest): with a
// callback it is called for each and the result is nil; without one the
// result is the last of them in walk order.
TIniObject* FindMainObjectsWithIndex(TIniList* List, const TMainObjReplaceCallback& Callback, int32_t Index);
// The lowest index, NoMainObjIndex when there is no main object.
int32_t GetMinObjIndex(TIniList* List);
// The smallest index from 1 on that no main object uses (1 for nil).
int32_t GetMinUnusedMainObjIndex(TIniList* List);
// The file of the last main object with the lowest index (a video's clip
// file when it refers to one); empty when there is none.
String GetFNOfObjectWithMinIndex(TIniList* List, TIniList* Clips);
// False (Params untouched) unless the first main object with the lowest
// index is a video.
bool GetMainVideoParams(TIniList* List, TIniList* Clips, TVideoIniParams& Params);
// Writes the settings into every main video with the lowest index (into its
// clip record when it has one).
void SetMainVideoParams(TIniList* List, TIniList* Clips, const TVideoIniParams& Params);
// Renumbers main objects pasted into a slide: a file keeps the index it has
// in the target; a clash with another file gets an index above all in use.
void CorrectImgIdxOnPaste(TIniList* Pasted, TIniList* Target);
// Calls Handler for each picture or video with a non-empty "ImageIndex"; a
// cancel ends the loop at that level only. Key points are searched too.
void RecScanForMainImage(TRefObject* Sender, TIniList* List, const TOnFindIniObject& Handler);
