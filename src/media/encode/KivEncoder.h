#pragma once
// One encode of one project into one output file. Encode opens the frame
// producer (the render thread) on the project, builds the soundtrack,
// configures the FFmpeg muxer and its encoders and starts the encoder
// thread, which steps the muxer until the last frame has passed: its video
// callback copies frame N from the producer's pool (planar 4:2:0, the
// encoder's own layout) into the encoder's picture (keeping a copy as the
// preview while nobody has taken the last one), its audio callback pulls the
// soundtrack.
//
// The monitor's lock guards every field that more than one thread reads:
// progress, times, flags, the preview and the spare bitmaps. Stop is the
// only place that nests locks (this monitor's, then the pool's, then the
// producer's).
//
// The encode writes "<output>.partial" in the output's folder (the container
// still chosen from the output's name) and puts it in place only when the
// last frame has passed and every write succeeded: over the file that stood
// at the output's name when it started (the one it was told to replace;
// none with NoReplace), else under the first free name from the output's on, never over a file
// put there meanwhile (GetOutputFile says which); a stopped,
// cancelled or failed encode removes its partial file, so no unplayable
// file ever stands under the output's name. A failed encode is reported
// failed with its reason (GetError): GetFinished is true only when the last
// frame has passed.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Monitor.h"
#include "base/Types.h"
#include "media/color/FloatColorUtils.h"
#include "media/encode/FrameProducer.h"
#include "media/encode/RenderPool.h"
#include "media/ffmpeg/FFMpegEncoder.h"

class TAudioSource;
class TFFEncoder;
class TFileStream;
class TIniFile;
class TImage;
class TSysBitmap;
struct TAudioFormat;
struct TFFPicture;

// The settings of one encode (the job's parameter string, read).
struct TKivEncodeParams {
  String ProjectFile;
  String OutputFile;
  String VideoCodec;
  String AudioCodec;
  String VideoCmdLine;   // extra video options
  String QualityPrefix;  // in quality mode: the option that takes the quality
  TSize FrameSize;
  int32_t VideoBitRate = 0;  // kbit/s; in quality mode ten times the quality
  int32_t FrameRateNum = 25;
  int32_t FrameRateDen = 1;
  int32_t AudioBitRate = 128;  // kbit/s
  int32_t SampleRate = 44100;
  int32_t PreviewSeconds = 0;
  bool QualityMode = false;
  bool Lossless = false;
  bool Interlaced = false;
  bool SwapFields = false;
  bool MotionBlur = false;
  bool FillFrame = false;
  bool CorrectRGB = false;
  bool FrameServer = false;
  // Nothing at the output's name is replaced, not even a file that stood
  // there when the encode started (the task list says so for an output it
  // was not told to replace).
  bool NoReplace = false;
};

// The video encoder's option string of P (lossless, quality or plain).
String KivVideoOptionString(const TKivEncodeParams& P);

class TKivEncoder : public TActiveMonitor {
public:
  // Sets everything up and starts the encoder thread; false (nothing
  // running) when the frame rate is not positive, the project cannot be
  // opened, the output cannot be created, the audio format cannot be
  // applied or FFmpeg cannot be set up. A show that claims sound but whose
  // soundtrack has no track is encoded without an audio stream.
  [[nodiscard]] bool Encode(const TKivEncodeParams& P);

  double GetProgress();
  double GetTotalProgress();
  // Milliseconds of encoding, pauses left out.
  int32_t GetElapsedTime();
  bool GetPaused();
  // The last frame has passed (not after a stop or a failure).
  bool GetFinished();
  // The encoder thread has closed the output file.
  bool GetFileClosed();
  // Set when the encode ended on a failure (a frame that could not be
  // produced, a muxer step that failed).
  bool GetFailed();
  // Why a failed encode failed (a write error of the output, a frame not
  // produced, the output not renamed); empty otherwise.
  String GetError();
  bool IsStabilizing();
  // Show milliseconds to encode, as the producer reported them.
  int32_t GetDuration();
  // The output's name: the one asked for, or, once the file is closed, the
  // free name it took when another file was put at that name meanwhile.
  String GetOutputFile();

  void SetPaused(bool Value);
  void Stop();
  // The last picture as RGB (the encoder's frame converted), or nil when no
  // new picture came since the last call. A new reference.
  TImage* GetPreview();

  // Aborts the producer, waits for its thread and frees it. The owner calls
  // it on the main thread once the encoder's thread has ended (the producer's
  // renderer belongs to that thread); disposal does it otherwise.
  void CloseProducer();
  // Replaces the producer Encode would make (before Encode; taken over).
  void SetProducer(TFrameProducer* Producer);
  // The millisecond tick (nil: TimeGetTime); tests replace it.
  uint32_t (*Clock)() = nullptr;
  // Called on the encoder thread once the output is closed (GetFileClosed
  // says so from then on), so the owner can end the file at once instead
  // of finding it closed on its next tick. It must not wait for the
  // encoder; set before Encode.
  std::function<void()> OnFileClosed;

  // Wraps the audio source to deliver Format; false (the old source kept)
  // when no converter serves or there is no source.
  bool SetAudioFormat(const TAudioFormat& Format);
  // Spare bitmaps of the frame size; lock held.
  TSysBitmap* GetBuffer(const TSize& Size);
  void ReleaseBuffer(TSysBitmap* Bitmap);

  bool Callback_GetVideo(const TFFPicture& Frame, int32_t Index);
  int32_t Callback_GetAudio(uint8_t* Buffer, int32_t Size);
  void OnStabProgress(double Progress, double Total, TSysBitmap* Bitmap);
  // The encoder thread's body.
  void Loop();

protected:
  void Dispose() override;

private:
  TFFEncoder* FEncoder = nullptr;
  TFrameProducer* FProducer = nullptr;
  TAudioSource* FAudioSource = nullptr;
  TSize FFrameSize;
  TFileStream* FOutputStream = nullptr;
  TSysBitmap* FPreview = nullptr;
  bool FAudioAsked = false;  // encoder thread only
  std::vector<TSysBitmap*> FSpare;  // owned
  double FProgress = 0;
  double FTotalProgress = 0;
  double FBaseProgress = 0;
  uint32_t FStartTick = 0;
  uint32_t FStopElapsed = 0;
  uint32_t FElapsed = 0;
  uint32_t FPauseElapsed = 0;
  bool FStarted = false;  // the clock runs from the start tick
  bool FStopped = false;  // the clock stands at the stop elapsed
  bool FFileClosed = false;
  bool FPaused = false;
  bool FFinished = false;
  bool FStabilizing = false;
  bool FRotate = false;
  bool FNV12 = false;
  bool FUntagged601 = false;  // the output cannot say its matrix and is read as BT.601
  TVideoMatrix FOutputMatrix = vm_BT709;  // every picture of the output is coded with it
  // The one clip of a converted clip's project and its tags, read once
  // the project is open.
  bool FSourceRead = false;
  String FSourceFile;
  TFFSourceTags FSourceTags;
  bool FFailed = false;
  int32_t FDuration = 0;
  double FFrameRate = 0;
  bool FFrameServer = false;

  // Field read under the monitor's lock.
  template <class T>
  T Locked(const T& Field) {
    Lock();
    const T R = Field;
    Unlock();
    return R;
  }
  uint32_t Now() const;
  void UpdateElapsed();
  // Waits under the lock while paused; false once aborted.
  bool WaitWhilePaused();
  void KeepPreview(TSysBitmap* Bitmap);
  // The encoder thread's slot reader: the slot into the encoder's picture.
  class TPictureReader : public TSlotReader {
  public:
    TKivEncoder* Owner = nullptr;
    const TFFPicture* Frame = nullptr;
    void ReadSlot(const TPlanarPicture& Slot) override;
    // Lends the slot to the encoder when its planes are the picture as it
    // goes out (4:2:0, the same size, not turned).
    bool BorrowSlot(TRenderPool& Pool, int32_t Number, const TPlanarPicture& Slot) override;
    // The preview of the slot's picture when the window wants one.
    void MakePreview(const TPlanarPicture& Slot);
  };
  TPictureReader FReader;
  // A preview picture made by the encoder thread waits in FPreview to be
  // taken (GetPreview): the thread makes the next one only after that.
  bool FPreviewWaiting = false;
  bool OpenProducer(const TKivEncodeParams& P);
  // Reads the project's one clip and its tags (once).
  void ReadSource(TIniFile* Project);
  bool OpenOutput(const TKivEncodeParams& P);
  // Marks the encode failed with Reason (the first reason stays); lock held.
  void SetFailed(const String& Reason);
  // Keeps Reason as the error of an encode that could not start; false.
  bool Refuse(const String& Reason);
  // Closes the muxer and the partial file; renames it over the output when
  // Complete, else removes it. False (with the reason recorded) when the
  // rename fails.
  bool EndOutput(bool Complete);
  String FOutputFile, FPartialFile;
  // The file at the output's name when the encode started (dev, inode): the
  // one it may replace.
  bool FReplaces = false;
  uint64_t FReplacedDev = 0, FReplacedIno = 0;
  String FError;
};

// The pictures of a show of DurationMs (whole milliseconds) at FrameRate:
// every frame that ends within the show, where a frame that ends up to half
// a millisecond after it (the duration's rounding) still counts.
int32_t ShowFrameCount(int32_t DurationMs, double FrameRate);

// The head of the line the "-encoder" mode prints when an output took the
// next free name (the name follows, its control characters escaped): the
// task list reads the file's output from it.
inline constexpr const char16_t* OutputWrittenAsHead = u"output written as ";

// The name an encode writes before it is complete: "<Output>.partial".
String PartialOutputName(const String& Output);

// Copies a slot's planes into the encoder's picture (planar 4:2:0 or NV12),
// a row at a time; with Rotate the picture is turned a quarter
// counter-clockwise (the encoder's picture is then Height x Width).
void CopyPlanesToPicture(const TPlanarPicture& Slot, const TFFPicture& Frame, bool Rotate);
// Whether pictures of the codec at that coded height are read as BT.601: the
// MPEG-4 Part 2 family carries no colour tags (FFmpeg's encoders write none),
// and untagged pictures below 720 lines are BT.601 to their readers.
bool OutputReadAsBT601(const String& Codec, int32_t CodedHeight);
// The matrix an output of Codec codes a converted clip with, its source's
// tags given: BT.601 when the source's pictures are coded so (tagged
// smpte170m, bt470bg or fcc, or untagged below 720 lines, which is how its
// readers take it) and the codec carries colour tags, so that its pictures
// pass through as they are, with no change of matrix; BT.709, the output
// programs' own, for any other.
TVideoMatrix KeptSourceMatrix(const String& Codec, const TFFSourceTags& Tags);
// Re-codes a 24-bit Cr, Cb, Y picture (limited range) from one matrix to
// another, in place, through unclamped R'G'B'.
void ConvertYCbCrMatrix(TSysBitmap* Bitmap, TYUVColorSpace From, TYUVColorSpace To);
// A planar 4:2:0 picture (limited range, through Matrix) as a new PF_BGR8
// RGB bitmap.
TSysBitmap* PlanesToRGBBitmap(const TPlanarPicture& Picture, TYUVColorSpace Matrix);
