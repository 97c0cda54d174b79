#pragma once
// Declarations shared by the audio engine's readers, writers, players and
// encoders: the RIFF WAVE format record, media information, progress and
// notification types.

#include <cstdint>

#include "base/Types.h"

#pragma pack(push, 1)
// The 18-byte WAVEFORMATEX record of the RIFF WAVE format.
struct TWaveFormatEx {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

// An ADPCM format block: the wave format followed by its coefficients.
struct TAdpcmCoef {
  int16_t Coef1 = 0;
  int16_t Coef2 = 0;
};
struct TAdpcmData {
  TWaveFormatEx Wfx;
  uint16_t SamplesPerBlock = 0;
  uint16_t NumCoef = 0;
  TAdpcmCoef Coefs[7];
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatEx) == 18);

// PCM, stereo, 44100 Hz, 16 bits.
inline constexpr TWaveFormatEx DefWaveFormat{1, 2, 44100, 176400, 4, 16, 0};

enum TMediaType : uint8_t {
  mtUnknown, mtPCM, mtADPCM, mtPCMFloat, mtMP3, mtWMA, mtOGG, mtAPE, mtAAC, mtComposite, mtFFMpeg
};

// Only the duration (ms), the media type and the wave format are filled by
// this system; the other fields stay zero.
struct TMediaInfo {
  uint32_t Value1 = 0;
  uint32_t Value2 = 0;
  uint32_t Duration = 0;
  uint32_t Value4 = 0;
  uint32_t Value5 = 0;
  double FloatValue = 0;
  uint32_t Value6 = 0;
  TMediaType MediaType = mtUnknown;
  union {
    struct {
      TWaveFormatEx WaveFormat;
      uint32_t WaveFlag;
    } Wave;
    TAdpcmData Adpcm;
  };
  TMediaInfo() : Adpcm{} {}
};

enum TProgressType : uint8_t { ptAudio, ptVideo };
enum TNotyfyType : uint8_t { ntStop, ntPlay, ntEnd, ntPosition, ntWaveOutNotOpen, ntMidiOutNotOpen };
enum TChannelStatus : uint8_t { cPlaying, cStopped, cMidiNotOpen };
enum TDllInit : uint8_t { diOk, diFalse, diAlreadyLoad };
enum TCreateAviType : uint8_t {
  catOk, catCantDeleteFile, catCantCreateFile, catCantCreateVideoStream, catCantCreateComressedVideoStream,
  catCantSetVideoFormat, catCantCreateAudioStream, catCantSetAudioFormat, catCantOpenAudioCodec, catCancel
};
enum TFieldsType : uint8_t { ftNone, ftProgressive, ftFieldA, ftFieldB };

// Progress reports of long audio work; the user fixes the meaning of Progress.
// Setting Cancel stops the work.
struct TProgressCallback {
  void (*Proc)(void* Self, TProgressType Type, int32_t Progress, bool& Cancel) = nullptr;
  void* Self = nullptr;
  explicit operator bool() const { return Proc != nullptr; }
  void operator()(TProgressType Type, int32_t Progress, bool& Cancel) const { Proc(Self, Type, Progress, Cancel); }
};

struct TChannelCallback {
  void (*Proc)(void* Self, void* ChannelID, TNotyfyType NotyfyType) = nullptr;
  void* Self = nullptr;
};

// Plain stream callbacks of the players, 32-bit and 64-bit forms.
struct TStreamCallbacks {
  int32_t (*ReadStream)(void* CallBackID, void* Buffer, int32_t Size) = nullptr;
  int32_t (*GetStreamPointer)(void* CallBackID) = nullptr;
  void (*SetStreamPointer)(void* CallBackID, int32_t Position, int32_t MoveMethod) = nullptr;
  int32_t (*GetStreamSize)(void* CallBackID) = nullptr;
  int64_t (*ReadStream2)(void* CallBackID, void* Buffer, int64_t Size) = nullptr;
  int64_t (*GetStreamPointer2)(void* CallBackID) = nullptr;
  void (*SetStreamPointer2)(void* CallBackID, int64_t Position, int32_t MoveMethod) = nullptr;
  int64_t (*GetStreamSize2)(void* CallBackID) = nullptr;
};

// c1 + c2 x 256 + c3 x 65536 + c4 x 16777216 of the first four characters (a
// missing one counts 0); with Upper, a..z count as A..Z.
uint32_t StringToFourCC(const String& Text, bool Upper);
