#pragma once
// The frame source of every video file that is not an animated GIF: one
// FFmpeg decoder over the program's own stream, random access by frame index
// on top of the decoder's time-based stepping, hardware decoding within a
// process-wide limit of slots, and the filter descriptions for denoising and
// for the second pass of two-pass stabilisation, taken from
// "videofilters.ini" of the bundle's resources.
//
// The first stabilisation pass (StabilizeVideo) writes one transform file per
// video; every later open of a stabilised clip reads it.

#include <functional>

#include "base/BasicTypes.h"
#include "files/Forward.h"
#include "ini/Forward.h"
#include "media/frames/VideoSource.h"
#include "media/sources/FrameSourceStartup.h"

class TFFMpegVideo;
class TFFVideoFormatConvertor;

class TVideoSource2 : public TFrameSource {
public:
  // The source holds a reference of Stream (and frees it when OwnStream);
  // Decoder stays nil when the file cannot be decoded.
  TVideoSource2(TStream* AStream, bool AOwnStream, const String& AFileName, const TVideoExtParams& Ext);

  String FileName;
  int64_t StreamStart = 0;
  TStream* Stream = nullptr;
  bool OwnStream = false;
  TIniFile* FilterIni = nullptr;  // owned
  bool HWDecoding = false;        // holds a hardware decoding slot
  bool FirstFrameDecoded = false;
  bool Stabilize = false;
  String Filter;
  bool Denoise = false;
  int32_t StabilizeStrength = 0;
  int32_t DenoiseStrength = 0;
  int32_t Zoom = 0;
  int32_t FailCount = 0;
  bool UseThreads = false;
  bool SkipFirstDecode = false;  // the open leaves the first frame undecoded
  bool OnePicture = false;        // the caller takes one picture after a seek
  TFFMpegVideo* Decoder = nullptr;  // owned
  double FrameTimeUs = 0;
  double FramesPerUs = 0;
  int32_t CurFrame = -1;  // the frame the decoder stands on; -1 when lost
  int32_t LastFrame = 0;  // the last frame once the end was met

  bool Seek(double Time, TFrameInfo& Info) override;
  bool Decode(TFrameInfo& Info) override;
  bool DecodeFrame(int32_t Index) override;
  bool GetFrameYUV(TYUVImage* Image) override;
  bool GetFrameRGB(TSysBitmap* Bitmap) override;
  String GetFramePixelFormat() override;
  bool IsHWDecoder() override { return HWDecoding; }
  // Holder becomes a TFFPictureRef.
  bool HoldPicture(TDecodedPicture*& Holder) override;

  // The decoder's filter description for the current options.
  String BuildFilterText();

protected:
  void Dispose() override;

private:
  bool OpenInt();
  void ReadFrameInfo(TFrameInfo& Info);
  void ReleaseSlot();
  TFFVideoFormatConvertor* FYUVConverter = nullptr;
  TFFVideoFormatConvertor* FRGBConverter = nullptr;
  TFFVideoFormatConvertor* FBGRAConverter = nullptr;
  String FTempTrf;  // the private copy of the transform file
};

// The FFmpeg pixel format's name as the sources report it ("YUV420P", ...,
// "Unknown #5").
String VideoPixelFormatName(int32_t Format);

// The transform file of a video: one per full path, in one temporary folder
// of the run, named by a new braced GUID with ".trf". No file is created.
String Name2TrfName(const String& FileName);
// Value escaped for an option inside a filter description: first for the
// option list (':' and quotes), then for the filter graph ('[', ']', ',',
// ';'), backslashes on both levels.
String EscapeFilterValue(const String& Value);
// Prefix followed by the escaped path.
String MakeFilter(const String& Path, const String& Prefix);

// The filter descriptions of the bundle; empty when the file is missing.
String VideoFiltersFileName();

using TStabilizeProgress = std::function<bool(double Progress, TSysBitmap* Bitmap)>;
// The first stabilisation pass over frames FirstFrame..LastFrame of a file:
// decodes them through FirstPassFilter (a first-pass key's text followed by
// ":result=") with TrfName appended, which writes the transform file. False
// when the file does not open or OnProgress asked to stop.
bool StabilizeVideo(const String& FileName, const String& TrfName, const String& FirstPassFilter, const TSize& Size,
                    int32_t FirstFrame, int32_t LastFrame, const TStabilizeProgress& OnProgress, double StartTime);
