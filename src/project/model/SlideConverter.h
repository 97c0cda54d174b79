#pragma once
// Edits of object blocks that the format converters and the slide builders
// share: the picture of a pre-object slide turned into an "Image" object, and
// an object switched between picture and video. An object that changes type
// keeps its name, its place among its siblings and its key points.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TKivSlideConverter : public TRefObject {
public:
  // Appends "Image1:Image" (new GUID, "ImageName" copied byte for byte from
  // the slide's "Picture", "FitMode" "None" with NoFit else "PlaceInto") with
  // an empty "KeyPoint1" inside, unless "ShowPic" is "0" or "Picture" is
  // empty. The old keys stay.
  void ConvertSlide(TIniList* Slide, bool NoFit);
};

// For a ".gif" file holding an animation, the frame-atlas keys of the
// decoded picture: "AnimColumns", "AnimRows", "AnimInterval" (the delays
// text), "AnimRepCount" and "AnimCount". Any other file, or one that does
// not decode, leaves the object unchanged.
void WriteGifTagDataToIniObject(TIniList* Object, const String& FileName);

// The object becomes a "Video" playing FileName for Duration milliseconds
// with a new GUID; the picture-only keys go.
void ReplacePictureByVideo(TIniObject* Object, const String& FileName, int32_t Duration);
// The object becomes an "Image" showing FileName (a mask with IsMask) with a
// new GUID; the video-only keys go.
void ReplaceVideoByPicture(TIniObject* Object, const String& FileName, bool IsMask);
