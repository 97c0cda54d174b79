#pragma once
// The FFmpeg muxer with a video encoder, an audio encoder or both: writes one output file through
// the program's own TStream (custom I/O; FFmpeg never opens a file or a
// protocol itself), picks the container from the file name's extension,
// pulls pictures from its owner through OnGetVideo, encodes them and writes
// every packet in timestamp order, and finishes the file.
//
// Calling order: set VideoOptions and OnGetVideo; CreateFile; Encode until
// the callback reports the end; CloseFile(true). FFmpeg failures are logged
// ("ffmpeg: " + the fixed text) and give false; nothing raises. One thread at
// a time uses an object; the callback runs on it.
//
// In modes osAudio and osVideoAndAudio an audio encoder pulls the owner's
// interleaved samples (in AudioSourceFormat) through OnGetAudio, one codec
// frame at a time, and converts them with TFFAudioResampler; with both
// streams each step encodes whichever stream is behind.
//
// Option strings ("-preset medium -crf 23") are parsed with TCommandLine and
// handed to the codec one command at a time, after the built-in preset
// "slow" of H.264 and HEVC so that they win; options that would make the
// codec read or write files are refused and logged.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

enum TOutputStreams : uint8_t { osVideo, osAudio, osVideoAndAudio };

// FFmpeg's numbers of the picture formats owners fill.
inline constexpr int32_t ffPixYUV420P = 0;
inline constexpr int32_t ffPixNV12 = 23;

// What an HDR picture says of the display it was mastered on and of its
// light: chromaticities (red, green, blue, white; x then y) and luminances
// (cd/m2) of the mastering display, and the content's maximum and maximum
// frame-average light levels (cd/m2); a part not known is not set.
struct THDRLight {
  bool HasPrimaries = false;
  double Primaries[4][2] = {};
  bool HasLuminance = false;
  double MinLuminance = 0, MaxLuminance = 0;
  uint32_t MaxCLL = 0, MaxFALL = 0;
  bool Empty() const { return !HasPrimaries && !HasLuminance && MaxCLL == 0 && MaxFALL == 0; }
};

struct TFFVideoOptions {
  String Codec;  // an FFmpeg encoder name
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitRate = 0;  // bit/s; 0 for none
  int32_t PixelFormat = ffPixYUV420P;
  int32_t MaxBFrames = 0;
  int32_t FrameRateNum = 25;
  int32_t FrameRateDen = 1;
  double Rotation = 0;  // degrees, 0 for none
  // The stream's colour tags (FFmpeg's numbers; range is always limited):
  // the output programs make BT.709 pictures unless the pictures pass
  // through as their source coded them (an HDR source keeps its primaries
  // and transfer, a BT.601 one its matrix, primaries and transfer).
  int32_t ColorPrimaries = 1;  // BT.709
  int32_t ColorTrc = 1;        // BT.709
  int32_t ColorSpace = 1;      // the Y'CbCr matrix; BT.709
  String Language;  // ISO 639-2 code of the stream's "language" tag; empty for none
  // An HDR source's mastering display and content light level, carried into
  // the stream's side data (taken by the containers that store them) and
  // into the coded stream's own messages (x264 and x265 write them); empty
  // for none.
  THDRLight Light;
};

struct TFFAudioOptions {
  String Codec;  // an FFmpeg encoder name
  int32_t BitRate = 0;  // bit/s
  int32_t SampleRate = 0;  // Hz
  int64_t ChannelLayout = 3;  // FFmpeg channel mask; 3 is front left and right
  String Language;  // ISO 639-2 code of the stream's "language" tag; empty for none
};

// What a converted file keeps of its source's stream tags: the languages of
// its picture and of the sound track played (the default-flagged one, else
// the first), and the colour primaries, transfer and matrix of its picture
// (FFmpeg's numbers; 2, unspecified, when there is no picture) with the
// picture's coded height (0 when there is none), by which an untagged
// matrix is read.
struct TFFSourceTags {
  String VideoLanguage;
  String AudioLanguage;
  int32_t ColorPrimaries = 2;
  int32_t ColorTrc = 2;
  int32_t ColorSpace = 2;
  int32_t Height = 0;
  // Of an HDR picture (its stream's side data, else its first picture's).
  THDRLight Light;
};
// The tags of the file FileName; all unset when it cannot be opened.
TFFSourceTags ReadFFSourceTags(const String& FileName);
// Whether a transfer (FFmpeg's number) codes high dynamic range: PQ (16) or
// HLG (18).
bool IsHDRTransfer(int32_t Trc);

// The bytes OnGetAudio delivers: interleaved (one plane). A mask of 0 means
// stereo, a rate of 0 44100 Hz, a format of -1 signed 16-bit.
struct TFFAudioResamplerFormat {
  uint64_t ChannelMask = 0;
  int32_t SampleRate = 0;
  int32_t SampleFormat = -1;  // FFmpeg's sample format number
};

// The byte alignment of the planes and line sizes of a picture the encoder
// is lent (see TFFLoan), as FFmpeg aligns the pictures it allocates.
inline constexpr int32_t FFPlaneAlignment = 64;

// Planes an owner lends the encoder in place of filling its picture: the
// encoder sends them as they stand, without a copy. Three planes of the
// picture's format and size, all inside Bytes bytes from Block; they stay
// unchanged until Return runs, which the encoder calls exactly once when
// no codec holds the picture any more (on whichever thread lets go last; at
// the latest when the file is closed). A loan whose planes or line sizes are
// not multiples of FFPlaneAlignment is copied into the encoder's own picture
// and returned at once.
struct TFFLoan {
  uint8_t* Data[3] = {};
  int32_t Linesize[3] = {};
  uint8_t* Block = nullptr;
  size_t Bytes = 0;
  std::function<void()> Return;
};

// The encoder's picture to fill: planes of PixelFormat at Width x Height.
struct TFFPicture {
  uint8_t* Data[4] = {};
  int32_t Linesize[4] = {};
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PixelFormat = 0;
  // Where the owner may lend planes instead of filling Data (setting its
  // Return); nil when the encoder takes no loan (formats of other than
  // three planes).
  TFFLoan* Loan = nullptr;
};

class TFFEncoder : public TRefObject {
public:
  // Loads the FFmpeg libraries when not yet done.
  TFFEncoder();

  TFFVideoOptions VideoOptions;
  // Fills Picture with picture number Index; false means no more pictures
  // or a failure.
  std::function<bool(const TFFPicture& Picture, int32_t Index)> OnGetVideo;
  TFFAudioOptions AudioOptions;
  TFFAudioResamplerFormat AudioSourceFormat;
  // Fills Buffer with Size bytes of source audio; the count delivered, or
  // negative on failure. Fewer bytes than asked are padded with silence.
  std::function<int32_t(TFFEncoder* Sender, uint8_t* Buffer, int32_t Size)> OnGetAudio;

  // Opens the muxer on Stream (not owned; it must outlive the open file and
  // should be new or truncated). FileName gives only the extension. A file
  // already open is first closed with its trailer. After a false result the
  // owner still calls CloseFile (or frees the object).
  [[nodiscard]] bool CreateFile(TStream* Stream, const String& FileName, const String& VideoOptionString,
                                const String& AudioOptionString, TOutputStreams Mode, bool WriteHeaderNow);
  [[nodiscard]] bool WriteHeader();
  // One step: one picture from OnGetVideo or one audio frame from OnGetAudio
  // encoded (with both streams, of the one that is behind). False when the
  // video callback ends the pictures or the step fails.
  [[nodiscard]] bool Encode();
  // Encodes the encoder's own picture (as OnGetVideo filled it).
  [[nodiscard]] bool EncodeVideo();
  // Encodes the encoder's own audio frame (as the last fill left it).
  [[nodiscard]] bool EncodeAudio();
  // Samples of one audio frame; 0 without an audio frame.
  int32_t GetAudioDstSamplesCount() const;
  // Flushes the encoders, writes the trailer when Finish (and both
  // encoders opened) and releases everything. Does nothing when not open.
  void CloseFile(bool Finish);
  // Tags the video stream with a display matrix of Degrees.
  void SetRotation(double Degrees);

  bool IsOpen() const { return FOpen; }
  int32_t FramesSent() const;
  int32_t PacketsWritten() const;
  // The first write of the open (or last closed) file that failed: a
  // packet, the header, the trailer or the I/O context's own writes (disk
  // full, file-size limit, I/O error), with its reason; empty while every
  // write succeeded. A file with a write error is incomplete.
  const String& WriteError() const;
  // Why the last CreateFile failed, as its user can act on it ("no encoder
  // named libx999", "the encoder libx264 cannot be opened: Invalid
  // argument", a header write error); empty after a CreateFile that
  // succeeded.
  const String& CreateError() const;
  // Picture of the last written packet in the stream's time base.
  int64_t LastVideoPts() const;
  int32_t AudioFramesSent() const;
  // Of the last written audio packet, in the audio stream's time base.
  int64_t LastAudioPts() const;

  // The open file's FFmpeg objects (known only to the implementation).
  struct TState;

protected:
  void Dispose() override;

private:
  bool FOpen = false;
  std::unique_ptr<TState> F;

  bool CreateOutputFile();
  // Logs Reason and keeps it as the create error unless one is kept already;
  // false.
  bool Refuse(const String& Reason);
  // Remembers the first write error: the I/O context's, else Code (a
  // negative FFmpeg result of What).
  void NoteWriteError(const String& What, int Code);
  bool CreateVideoEncoder();
  bool InitVideoFrame();
  // Frame nil flushes.
  bool EncodeVideoFrame(bool Flush);
  // Makes the lent planes the next picture EncodeVideoFrame sends (a frame
  // over them, or a copy in the own picture when they are not aligned or the
  // frame cannot be made); false when neither works. The loan is returned
  // once nothing holds it, in every case.
  bool TakeLoan(TFFLoan& Loan);
  bool CreateAudioEncoder();
  bool InitAudioFrame();
  // Pulls one frame of source audio and converts it into the audio frame.
  bool FillInputAudioBuffer();
  bool EncodeAudioFrame(bool Flush);
  // The samples of the pictures given so far (at the audio's rate).
  int64_t AudioSamplesOfPictures() const;
  // Whether a whole audio frame fits before the end of the pictures given.
  bool AudioDue() const;
  // Audio frames until the sound is as long as the pictures given.
  bool CatchUpAudio();
};

// Builds the display-matrix-free part of the tests' expectations: the global
// quality a "macquality" value gives (the value rounded half to even, times
// FFmpeg's lambda per quantiser step 118).
int32_t MacQualityToGlobalQuality(double Value);
