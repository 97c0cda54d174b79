/*
 * Feeds an encoder from opened media: BindEncoder converts the audio source to the encoder's
 * sample rate and installs two callbacks, through which the encoder pulls samples and pictures.
 * Open or the setters must supply the sources first. SaveAudioSource runs this path for one audio
 * source, and the byte count recorded by the audio callback tells its loop when the data has run
 * out.
 */
#include "media/ffmpeg/AVEncodeHelper.h"

#include <cstring>

#include "files/Stream.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/AudioSource.h"
#include "media/ffmpeg/FFMpegAudioSource.h"
#include "media/ffmpeg/FFMpegEncoder.h"
#include "media/ffmpeg/FFMpegVideo.h"
#include "media/ffmpeg/FFmpegImports.h"

void TAVEncodeHelper::Dispose() {
  Close();
  TRefObject::Dispose();
}

void TAVEncodeHelper::SetAudioSource(TAudioSource* Source) {
  // The source is let go before the stream kept for it, so it never outlives our reference to what
  // it reads. Clearing the stream here also means a caller that has one must store it after this
  // call, as Open does.
  FAudioSource = TRef<TAudioSource>::Adopt(Source);
  FAudioStream = nullptr;
}

void TAVEncodeHelper::SetVideoSource(TFFMpegVideo* Video) {
  FVideo = TRef<TFFMpegVideo>::Adopt(Video);
  FVideoStream = nullptr;
}

void TAVEncodeHelper::Close() {
  SetAudioSource(nullptr);
  SetVideoSource(nullptr);
}

bool TAVEncodeHelper::Open(const String& FileName) {
  Close();
  // The old sources are already released here, so a failed Open leaves the helper empty rather
  // than on the previous file.
  if (!ReadFile) return false;
  TRef<TStream> VS;
  try {
    VS = TRef<TStream>::Adopt(ReadFile(FileName));
  } catch (const Exception&) {
  }
  if (VS) {
    auto Video = MakeRef<TFFMpegVideo>();
    if (Video->Open(VS.Get(), FileName)) {
      SetVideoSource(Video.Detach());
      FVideoStream = VS;
    }
  }
  TRef<TStream> AS;
  try {
    // Audio gets a second stream on the same file, because the video decoder and the audio source
    // each move the read position of their own.
    AS = TRef<TStream>::Adopt(ReadFile(FileName));
  } catch (const Exception&) {
  }
  if (AS) {
    if (TAudioSource* Source = LoadAudio(AS.Get(), FileName, false, 0)) {
      SetAudioSource(Source);
      FAudioStream = AS;
    }
  }
  return FVideo || FAudioSource;
}

bool TAVEncodeHelper::SetDstAudioFormat(const TAudioFormat& Format) {
  if (!FAudioSource) return false;
  // The converter takes one reference over; ours stays for a failure.
  TAudioSource* Converted = ConvertAudioSource(TRef<TAudioSource>::Share(FAudioSource.Get()).Detach(), Format);
  if (!Converted) return false;
  FAudioSource = TRef<TAudioSource>::Adopt(Converted);
  return true;
}

void TAVEncodeHelper::BindEncoder(TFFEncoder* Encoder) {
  TAudioFormat Format;
  if (FAudioSource) {
    Format = FAudioSource->GetFormat();
    // Only the rate is replaced; channel layout and sample type stay as the source has them. A
    // 48000 Hz source with the option at 44100 is converted to 44100, which is the rate reported
    // to the encoder below.
    Format.SampleRate = Encoder->AudioOptions.SampleRate;
    if (!SetDstAudioFormat(Format)) return;
  } else {
    Format.ChannelLayout = AvChannelLayout2AudioChannelLayout(uint64_t(Encoder->AudioOptions.ChannelLayout));
    Format.SampleType = AvSampleFormat2AudioSampleType(AV_SAMPLE_FMT_S16);
  }
  Encoder->AudioSourceFormat.SampleRate = Encoder->AudioOptions.SampleRate;
  Encoder->AudioSourceFormat.ChannelMask = AudioChannelLayout2AvChannelLayout(Format.ChannelLayout);
  Encoder->AudioSourceFormat.SampleFormat = AudioSampleType2AvSampleFormat(Format.SampleType);
  // Both callbacks hold a bare pointer to this helper, so it must live for as long as the encoder
  // may call them.
  Encoder->OnGetVideo = [this](const TFFPicture& Frame, int32_t Index) { return Callback_GetVideo(Frame, Index); };
  Encoder->OnGetAudio = [this](TFFEncoder* Sender, uint8_t* Buffer, int32_t Size) {
    return Callback_GetAudio(Sender, Buffer, Size);
  };
}

int32_t TAVEncodeHelper::Callback_GetAudio(TFFEncoder*, uint8_t* Buffer, int32_t Size) {
  FLastAudioRead = FAudioSource ? FAudioSource->GetData(Buffer, Size) : 0;
  return FLastAudioRead;
}

bool TAVEncodeHelper::Callback_GetVideo(const TFFPicture& Frame, int32_t) {
  if (!FVideo) return false;
  const bool Ready = FVideo->DecodeFrame(0);
  const AVFrame* Src = FVideo->OutputFrame();
  // The rows are copied byte for byte with no scaling or conversion, so pixel format and size must
  // agree exactly.
  if (Ready && Src && Src->format == Frame.PixelFormat && Frame.PixelFormat == AV_PIX_FMT_YUV420P &&
      Src->width == Frame.Width && Src->height == Frame.Height) {
    // Planar 4:2:0 on both sides; rows are copied, as the line sizes may differ.
    for (int P = 0; P < 3; ++P) {
      const int Rows = P == 0 ? Frame.Height : Frame.Height / 2;
      // A chroma row has one byte for every two pixels, rounded up: a width of 5 takes 3 bytes.
      const int Bytes = P == 0 ? Frame.Width : (Frame.Width + 1) / 2;
      for (int Y = 0; Y < Rows; ++Y)
        std::memcpy(Frame.Data[P] + ptrdiff_t(Y) * Frame.Linesize[P], Src->data[P] + ptrdiff_t(Y) * Src->linesize[P],
                    size_t(Bytes));
    }
  }
  return Ready;
}

bool TAVEncodeHelper::SaveAudioSource(TAudioSource* Source, TStream* Stream, int32_t BitRate, const String& Codec) {
  if (!Source || !Stream) return false;
  auto Helper = MakeRef<TAVEncodeHelper>();
  // The setter takes a reference over, so an extra one is made for it and the caller's own stays
  // untouched.
  Helper->SetAudioSource(TRef<TAudioSource>::Share(Source).Detach());
  auto Encoder = MakeRef<TFFEncoder>();
  Encoder->AudioOptions.SampleRate = Source->GetSampleRate();
  Encoder->AudioOptions.Codec = Codec;
  Encoder->AudioOptions.ChannelLayout = 3;
  Encoder->AudioOptions.BitRate = BitRate;
  // Must follow the options above, since binding reads the sample rate from them.
  Helper->BindEncoder(Encoder.Get());
  // Only the MP3 encoder names its container; for other codecs no container
  // is guessed and the file is not created.
  const String FileName = Codec == u"libmp3lame" ? u".mp3" : u"";
  bool Ok = Encoder->CreateFile(Stream, FileName, u"", u"", osAudio, true);
  if (Ok) {
    // Fetched after binding, which may have put a converter in place of Source; position and size
    // must both come from the object that the callback reads.
    TAudioSource* S = Helper->AudioSource();
    // A source that ends before its stated length stops the loop too.
    while (S->GetBytePosition() < S->GetSize()) {
      if (!Encoder->Encode()) {
        Ok = false;
        break;
      }
      if (Helper->LastAudioRead() <= 0) break;
    }
    Encoder->CloseFile(true);
  }
  Encoder->CloseFile(false);
  return Ok;
}
