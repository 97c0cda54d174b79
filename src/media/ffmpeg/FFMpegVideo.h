#pragma once
// The video decoder of one file given as a program TStream.
//
// Open reads the container; the decoder opens on the first DecodeFrame. Each
// DecodeFrame decodes one frame (optionally through a filter graph, and on
// the shared hardware device when one exists) and prepares OutputFrame when
// the frame lies at or after the requested time; DecodeFrameEx reaches a
// frame number by decoding forward or by seeking. Callers read OutputFrame,
// FrameInfo, VideoInfo and FileStreamInfo. One thread at a time uses an
// object; several objects decode in parallel, sharing only the device.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "graphics/core/Forward.h"
#include "media/ffmpeg/FFAVStream.h"

struct AVBufferRef;
struct AVStream;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;
struct AVFrameSideData;
class TFFVideoFormatConvertor;

struct TRational32 {
  int32_t Num = 0;
  int32_t Den = 1;
};

// The facts of one video stream.
struct TVideoStreamInfo {
  String Language;
  int32_t CodecID = 0;
  String CodecName;
  int64_t StartTime = -1;  // in the stream's time base
  int64_t StartTimeUs = -1;
  int64_t Duration = -1;
  int64_t DurationUs = -1;
  int32_t BitRate = -1;
  int32_t Height = -1;
  int32_t Width = -1;
  float PixelAspect = -1;
  float DisplayAspect = -1;
  TRational32 SampleAspectRatio;
  TRational32 DisplayAspectRatio;
  int32_t PixelFormat = -1;
  int32_t BitDepth = 0;
  int32_t ColorSpace = 0;
  int32_t ColorRange = 0;  // AVColorRange: 0 unspecified, 1 limited, 2 full
  int32_t ColorPrimaries = 1;
  int32_t ColorTrc = 2;
  TRational32 FrameRate;
  bool HasAlpha = false;
  int32_t Rotation = 0;  // clockwise degrees, 0..359
};

// HDR metadata of the last decoded frame.
struct TMasteringDisplay {
  TRational32 DisplayPrimaries[3][2];
  TRational32 WhitePoint[2];
  TRational32 MinLuminance, MaxLuminance;
  bool HasPrimaries = false;
  bool HasLuminance = false;
};
struct TContentLight {
  uint32_t MaxCLL = 0;
  uint32_t MaxFALL = 0;
};

class TFFMpegVideo : public TRefObject {
public:
  // The facts of the current frame.
  struct TFrameInfo {
    int32_t PixelFormat = -1;
    int32_t Width = -1;
    int32_t Height = -1;
    bool KeyFrame = false;
    bool Interlaced = false;
    bool TopFieldFirst = false;
    int32_t PictType = 0;
    int64_t Pts;  // microseconds from the stream start
    int64_t PacketDts;
    int64_t PacketPts;
    int32_t PacketStreamIndex = -1;
    int64_t PacketPos = -1;
    bool Valid = false;
    TFrameInfo();
  };

  TFFMpegVideo();

  // Requests, set after Open and before the first DecodeFrame.
  bool UseHardware = false;
  int32_t Threads = 1;
  // One picture is taken after the first seek (TVideoExtParams::OnePicture):
  // the decoder opens with threads sharing each picture, and the first seek
  // reopens it with a picture on each thread when its picture lies more than
  // a few pictures past the key frame before it.
  bool OnePicture = false;
  String FilterGraphText;  // empty: no filter graph

  int32_t StreamCount = 0;
  int64_t Duration = 0;  // microseconds
  int32_t FirstVideoStream = -1;
  int32_t VideoStreamCount = 0;
  int64_t FrameCount = 0;
  // Where a file whose index promises more pictures than its data holds (a
  // download or copy cut short) really ends: the start of the first picture
  // whose bytes are missing, in microseconds from the stream's start; -1 for
  // a whole file. Duration and FrameCount then end there too.
  int64_t DataEndUs = -1;
  // How far into the clip the pictures start: the played sound's lead over
  // them (TFFAVStream::SoundLeadUs). The first picture is shown from 0, the
  // later ones at their own times that much later.
  int64_t LeadUs = 0;
  TVideoStreamInfo VideoInfo;
  TFrameInfo FrameInfo;
  bool EndOfStream = false;
  bool IsHWFrame = false;
  TByteArray ICCProfile;
  TMasteringDisplay MasteringDisplay;
  TContentLight ContentLight;

  // Stream is not owned and must outlive the open file.
  bool Open(TStream* Stream, const String& Name);
  void CloseFile();
  // Decodes one frame; prepares OutputFrame when its time is at or after
  // Position (microseconds; 0 always prepares).
  bool DecodeFrame(int64_t Position);
  bool DecodeFrameEx(int64_t FrameNumber);
  // Picks the video stream and opens its decoder without reading a picture,
  // so that a first Seek lands on the right stream; false when the file has
  // no decodable video.
  bool PrepareDecoding() { return InitVideoPackets(); }
  bool Seek(int64_t Position, TSeekFlags Flags);
  bool SeekKeyFrameBeforeTime(int64_t Position);
  int64_t GetFrameIndex() const;
  int64_t FrameToPts(int32_t Frame) const;
  // The prepared frame into a bitmap of the frame's size.
  bool GetBitmap(TSysBitmap* Bitmap);
  bool GetEndOfFile() const { return FAVStream->EndOfFile; }
  TFileStreamInfo FileStreamInfo() const { return FAVStream->GetFileStreamInfo(); }
  TVideoStreamInfo GetVideoStreamInfos(int32_t Index);
  bool IsVideoCodecNeedHW();
  bool IsVideoCodecSupportsThreading() const;
  bool IsAV1HardwareSupported();

  // The frame to use, nil until one is prepared.
  AVFrame* OutputFrame() const { return FOutputFrame; }
  int32_t VideoStreamIndex() const { return FVideoStreamIndex; }
  TFFAVStream* AVStream() const { return FAVStream; }
  // True while a configured filter graph runs.
  bool FilterActive() const { return FGraph != nullptr; }

protected:
  void Dispose() override;

private:
  void RefreshStreamsInfo();
  int64_t FindDataEnd(::AVStream* S) const;
  int32_t SelectVideoStreamIndex(int32_t Index);
  AVCodecContext* OpenVideoDecoder(int32_t Index);
  bool InitFilters(AVCodecContext* Ctx, int32_t StreamIndex, const String& Text);
  void FreeFilters();
  bool InitVideoPackets();
  void UpdateVideoPts();
  void UpdateFrameInfo(const AVFrame& Decoded);
  void ResetPicture();
  void FixUseHW();
  // The pictures from the key frame at or before PositionUs up to it, by the
  // stream's index and picture rate; -1 when the index does not tell.
  int32_t PicturesPastKeyFrame(int64_t PositionUs) const;
  void ChooseThreadsForOnePicture(int64_t PositionUs);

  TFFAVStream* FAVStream;
  bool FUseHW = false;
  bool FUseHWFixed = false;
  int32_t FThreadCount = 1;
  bool FPictureThreads = false;   // OnePicture: threads decode pictures of their own
  bool FThreadsChosen = false;    // OnePicture: the first seek chose the threads
  int32_t FVideoStreamIndex = -1;
  int32_t FSeekStreamIndex = -1;
  TRational32 FFrameRate{0, 0};
  AVCodecContext* FCodecCtx = nullptr;
  AVFrame* FSwFrame = nullptr;
  AVFrame* FFrame = nullptr;
  AVFrame* FFilteredFrame = nullptr;
  AVFrame* FSinkFrame = nullptr;
  AVFrame* FDecodedFrame = nullptr;
  AVFrame* FOutputFrame = nullptr;
  const AVFrameSideData* FMasteringEntry = nullptr;
  const AVFrameSideData* FLightEntry = nullptr;
  TFFVideoFormatConvertor* FConvertor = nullptr;
  AVFilterGraph* FGraph = nullptr;
  AVFilterContext* FSrcCtx = nullptr;
  AVFilterContext* FSinkCtx = nullptr;
};
