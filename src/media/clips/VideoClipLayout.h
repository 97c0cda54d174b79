#pragma once
// The arithmetic of a video clip on a slide, apart from the objects that use
// it: which video time a slide time shows, how the display rotation turns the
// crop rectangle, the picture's axes and its natural size, the pixel aspect
// of anamorphic video and which field a deinterlaced frame draws.
//
// Rotation angles are whole degrees as the clip object adds them (the
// video's own rotation plus the object's extra angle); they are used as they
// stand, never reduced modulo 360: a quarter turn is R mod 180 = 90 with the
// remainder taking the sign of R, a half turn R div 180 = 1 (truncating), so
// negative angles and 360 and above leave the picture as it is.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "media/frames/VideoSource.h"

// How a clip's interlaced frames are shown ("DeinterlaceType").
enum TDeinterlaceType : uint8_t { tdt_Auto, tdt_Wave, tdt_BobEven, tdt_BobOdd };

// The stored names of TDeinterlaceType, in its order.
inline constexpr const char16_t* DeinterlaceTypeNames[] = {u"Auto", u"Wave", u"BobEven", u"BobOdd"};

// tdt_Auto as the video asks for it: the even field first for top field
// first video, the odd one for other interlaced video, none (tdt_Wave) for
// progressive video. Other types stand.
TDeinterlaceType ResolveDeinterlaceType(TDeinterlaceType Type, const TVideoParams& Params);
// Whether a resolved type draws the second field of the frame at blend
// factor Lerp (the second half of a frame shows the other field).
bool DrawsSecondField(TDeinterlaceType Resolved, float Lerp);

// The used part of a clip and its place on the slide (all ms).
struct TClipTiming {
  double StartTime = 0;  // video time of the first shown frame
  double Duration = 0;   // presentation length of the used part
  double Offset = 0;     // slide time at which the clip starts
  double FPSMult = 1;    // multiplier of the video time

  // The video time for T (ms from the slide's start). Shift is the slide's
  // start minus the start of the clip's track (0 for a clip of its own);
  // without a shift the clip never starts before VisDelta, the moment the
  // object appears. Before its place the first frame shows, after its end
  // the last one stays.
  double LocalToVideoTime(double T, double Shift, double VisDelta) const;
};

// While encoding, the frame nearest to time E is the one half a frame later
// (earlier for a reversed clip); E unchanged without a frame rate.
double EncoderFrameTime(double E, double FPS, bool Reverse);

bool IsQuarterTurn(int32_t Rotation);
bool IsHalfTurn(int32_t Rotation);
// The crop rectangle as entered (left, top, right, bottom cut from the
// picture as shown) in the decoded picture's own orientation.
TFloatRect RotateCropRect(const TFloatRect& Crop, int32_t Rotation);
// Horizontal stretch of one decoded pixel: what makes Size fill 4:3 or 16:9
// (with the decimal constants 1.333333 and 1.777778), else the stream's own
// pixel aspect (1 for square pixels, none given, or one outside 1/8 to 8).
double GetVideoPixelAspect(TVideoAspect Aspect, const TSize& Size, double StreamPixelAspect = 1.0);

// The object's natural size and border offset for the visible source
// rectangle Rect, the pixel aspect and the border width BW. A quarter turn
// keeps the height and gives the width H x H / W, so that the turned
// picture keeps its proportions inside the unturned frame.
struct TClipFrameSize {
  TFloatSize Natural;
  TFloatPoint BorderOffset;
};
TClipFrameSize GetClipFrameSize(const TFloatRect& Rect, double PixelAspect, float BW, bool QuarterTurn);

// The picture's drawing axes from the object's axes X, Y scaled by SX, SY,
// turned by Rotation when AutoRotate (Natural: the object's natural size).
void GetClipAxes(T3DVector& X, T3DVector& Y, float SX, float SY, const TFloatSize& Natural, bool AutoRotate,
                 int32_t Rotation);
// Where the picture's source rectangle sits relative to the object's centre
// point (in frame pixels), for the centre Centre, the border offset (only
// with a border), the scale SX, SY and a quarter turn.
TFloatPoint GetClipCenterPos(const TFloatPoint& Centre, const TFloatPoint* BorderOffset, float SX, float SY,
                             const TFloatSize& Natural, bool QuarterTurn, const TFloatRect& SrcRect);
