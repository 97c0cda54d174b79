#pragma once
// The frame source interface: everything that reads moving pictures (video
// files, animated GIFs, sped-up or reversed clips) does so through a
// TVideoSource. Concrete sources register open and check hooks at start-up;
// OpenVideoEx tries them, and GetVideoFileParams probes a file once per
// modification time through a process-wide cache.
//
// All times are milliseconds from the start of the source's own time line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Forward.h"
#include "base/Monitor.h"
#include "base/RefObject.h"
#include "media/frames/DecodedPicture.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "graphics/core/Forward.h"
#include "graphics/core/VideoColorSpace.h"

enum TVideoAspect : uint8_t { tva_none, tva_43, tva_169 };
enum TFrameComponent : uint8_t { fc_y, fc_u, fc_v, fc_gray, fc_alpha };

inline constexpr TVideoColorSpace DefVideoColorSpace = vcs_BT709;

// What a probe learns about a video.
struct TVideoParams {
  TSize Size;
  TVideoAspect Aspect = tva_none;
  bool Interlaced = false;
  bool TopFieldFirst = false;
  double FPS = 0;  // 0 when the stream gives none
  int32_t FPSNum = 1;
  int32_t FPSDen = 1;
  bool HasAlpha = false;
  TVideoColorSpace ColorSpace = vcs_BT709;
  TVideoYUVCoding Coding;  // matrix and range of the planes the source hands out
  double PixelAspect = 1;  // width of a pixel over its height
  bool Is10Bit = false;
  int32_t LoopTime = 0;  // one animation loop in ms (animated GIF); 0 for video
  int32_t FrameCount = 0;
  String Codec;          // "MPEG2", "MPEG4", "H264", "VP9", "HEVC", "OTHER" or "GIF"
  int32_t Rotation = 0;  // display rotation in degrees, 0..359
  // The file's data ends before its index does (a file cut short):
  // FrameCount counts only the pictures present.
  bool EndsEarly = false;

  // FrameCount x 1000 / FPS (the product in 64 bits), 0 without a rate.
  double GetDurationInMs() const;
};

// For a source that ends early, the end of its last picture as "MM:SS.hh"
// (said as where it ends); empty otherwise.
String SourceEndsEarlyTime(const TVideoParams& Params);

// Frame rate 1/1, everything else zero.
extern const TVideoParams DefVideoParams;

// Extra options of an open.
struct TVideoExtParams {
  bool UseHWDecoder = false;
  bool UseThreads = false;
  String Filter;  // a complete filter text; replaces denoise and stabilisation
  bool Stabilize = false;
  bool Denoise = false;
  int32_t StabilizeStrength = 0;  // 1 strong, 2 tripod, else medium
  int32_t DenoiseStrength = 0;    // 1 strong, else medium
  int32_t Zoom = 0;               // percent, for the stabilisation
  // The open only reads the file's headers and leaves the first picture
  // undecoded: for callers that go straight to another frame (a preview's
  // middle frame). Interlacing stays unknown (false) until a frame is decoded.
  bool SkipFirstDecode = false;
  // The caller takes one picture after a seek and closes (a preview). With
  // UseThreads, a picture at or next to its key frame is decoded by threads
  // sharing it, so that no pictures past it are in flight and closing waits
  // for none; one further on is reached with a picture on each thread.
  bool OnePicture = false;
};

extern const TVideoExtParams DefVideoExtParams;

// The span of one decoded frame.
struct TFrameInfo {
  int32_t Index = 0;  // -1 when the decoder gives none
  double StartTime = 0;
  double EndTime = 0;  // a guess where the decoder cannot tell it
  // The frame is the clip's last; a decoder that cannot tell leaves it
  // false and the clip ends where decoding finds no more frames.
  bool IsLast = false;
};

// One decoded picture as planes: one packed four-channel plane (IsRGBA), one
// grey plane (IsGray) or Y, U and V. Callers that share an image between
// threads take its monitor.
class TYUVImage : public TMonitor {
public:
  TYUVImage(int32_t AWidth, int32_t AHeight);

  bool IsRGBA = false;
  bool IsGray = false;
  int32_t Width = 0;
  int32_t Height = 0;

  // The plane as a bitmap (fc_alpha names the single plane of an RGBA
  // picture, fc_gray that of a grey one); nil when the image has none.
  virtual TSysBitmap* LockTexture(TFrameComponent Component) = 0;
  virtual bool UnLockTexture(TFrameComponent Component, TSysBitmap* Bitmap) = 0;
  virtual void Preload() = 0;
};

// Seek and Decode fill Info and leave the decoded picture in the source;
// GetFrameYUV copies it into an image, GetFrameRGB converts it into a bitmap
// of the bitmap's own size and format. One thread at a time uses a source.
class TVideoSource : public TRefObject {
public:
  TVideoParams Params = DefVideoParams;

  virtual bool Seek(double Time, TFrameInfo& Info);
  virtual bool Decode(TFrameInfo& Info) = 0;
  // Where T lies inside a frame spanning T0..T1 (0..1), for blending.
  virtual double GetFrameTimeLerp(double T0, double T1, double T);
  virtual bool GetFrameYUV(TYUVImage* Image) = 0;
  virtual bool GetFrameRGB(TSysBitmap* Bitmap) = 0;
  virtual String GetFramePixelFormat();
  virtual bool IsHWDecoder();
  // Keeps a reference of the current decoded picture in Holder (made by the
  // source on the first call, reused after), without copying its pixels, for
  // consumers that scale the picture themselves; false, Holder left as it
  // is, when the source keeps no such pictures.
  virtual bool HoldPicture(TDecodedPicture*& /*Holder*/) { return false; }

  double GetDurationInMs() const { return Params.GetDurationInMs(); }
};

// A source addressable by frame index.
class TFrameSource : public TVideoSource {
public:
  double FrameDuration = 0;  // ms, computed on first use
  int32_t CurrentIndex = 0;  // the index the next Decode produces

  // CurrentIndex := GetFrameIndex(Time), then Decode.
  bool Seek(double Time, TFrameInfo& Info) override;
  // DecodeFrameEx(CurrentIndex); CurrentIndex advances whatever the result.
  bool Decode(TFrameInfo& Info) override;

  // Index x frame duration; IsLast when that frame's end reaches the
  // duration. 0 without a rate (IsLast then untouched).
  virtual double GetFrameTime(int32_t Index, bool& IsLast);
  virtual bool DecodeFrame(int32_t Index) = 0;
  // trunc(Time x FPS / 1000).
  virtual int32_t GetFrameIndex(double Time);
  // Fills Info's index and span (0..0 and last without a rate), then
  // DecodeFrame.
  virtual bool DecodeFrameEx(int32_t Index, TFrameInfo& Info);

  // Made on first use; owned (its items are freed with the source).
  TList* GetTags();

protected:
  void Dispose() override;

private:
  TList* FTags = nullptr;
};

using TOpenVideoFunc = TFrameSource* (*)(TStream* Stream, bool OwnStream, const String& FileName,
                                         const TVideoExtParams& Ext);
using TCheckVideoFunc = bool (*)(const String& FileName);

// Chained hooks: a registering source keeps the previous values and passes on
// what is not its own. Nil until a source registers.
extern TOpenVideoFunc OpenVideoFunc;
extern TCheckVideoFunc CheckVideoFunc;

// Opens a source through the hooks; a new reference or nil. With OwnStream the
// source owns Stream from then on, also on failure. A source opened from a
// file on disk leaves its parameters in the probe cache.
TFrameSource* OpenVideoEx(TStream* Stream, bool OwnStream, const String& FileName, const TVideoExtParams& Ext);
TFrameSource* OpenVideo(TStream* Stream, bool OwnStream, const String& FileName);
// Probes a file, once per name, size, modification time (to the
// nanosecond) and file identity (device and inode); the defaults for a file that is missing or opens as no source.
// Any thread. A process started by the program takes the probes its parent
// handed on (ProbeHandOverEnvironment) on its first use of the cache.
TVideoParams GetVideoFileParams(const String& FileName);

// The environment variable that carries the probes to the program's own
// children, so the task list and the encoder do not open a source again
// that the converter has probed.
inline constexpr const char* ProbeHandOverName = "VC_PROBED_SOURCES";
// The probe cache as one text (entries "<key bytes>:<key><codec
// bytes>:<codec> <18 numbers>;"), at most ProbeHandOverLimit bytes: the
// entries past it are left out.
inline constexpr size_t ProbeHandOverLimit = 32 * 1024;
std::string ProbeHandOverText();
// Stores the entries of Text (as made by ProbeHandOverText) in the cache,
// an entry already there kept. Returns how many entries were read, or -1
// when a malformed entry stopped the reading (the entries before it kept).
int32_t TakeProbeHandOver(std::string_view Text);
// The lengths of sound measured through GetFileSoundLength, handed on the
// same way: the task list does not open a source's sound again that the
// converter has measured.
inline constexpr const char* SoundHandOverName = "VC_HEARD_SOURCES";
// Entries "<key bytes>:<key> <ms>;" (the keys as the probes'), at most
// ProbeHandOverLimit bytes.
std::string SoundHandOverText();
// As TakeProbeHandOver, for SoundHandOverText's entries.
int32_t TakeSoundHandOver(std::string_view Text);
// "VC_PROBED_SOURCES=<text>" and "VC_HEARD_SOURCES=<text>", each only when
// it has entries: the ChildEnvironment of the program.
std::vector<std::string> ProbeHandOverEnvironment();
// The length in ms of the sound FileName holds, as Measure gives it: once per
// file as the probes are (the same key), the first value kept, a value
// handed on by the parent process taken for the same file unchanged. A
// negative or not finite result is returned but not kept.
double GetFileSoundLength(const String& FileName, double (*Measure)(const String& FileName));
// Nearest integer to FrameCount / FPS x 1000 ms; 0 without a rate.
int32_t GetDuration(const TVideoParams& Params);
