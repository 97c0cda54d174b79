/*
 * Writes a WAV file whose sizes are known only at the end: WriteHeader puts down zero sizes,
 * WriteWavBuffer appends samples and Close goes back to write the real header. FDataStart also
 * marks that a header exists; without one the stream is raw data in a default format.
 * TWavWriterAudioSource reads through the writer's own stream and takes the duration when it is
 * built, so the writer must be closed first.
 */
#include "media/audio/WavWriter.h"

#include <cstring>

#include "files/Stream.h"

TWavWriter::TWavWriter(TStream* Stream, bool TakeOwnership) : FStream(Stream) {
  // Dispose frees one reference in either case, so a caller who keeps its own needs this extra
  // one.
  if (!TakeOwnership) TRefObject::AddRef(FStream);
  FStartPos = FStream->GetPosition();
}

void TWavWriter::WriteHeader(int32_t SampleRate, int32_t Bits, int32_t Channels) {
  FSampleRate = SampleRate;
  FBits = Bits;
  FChannels = Channels;
  FBlockAlign = Channels * Bits / 8;
  std::memcpy(FHeader.Riff, "RIFF", 4);
  FHeader.RiffSize = 0;
  std::memcpy(FHeader.Wave, "WAVE", 4);
  std::memcpy(FHeader.Fmt, "fmt ", 4);
  FHeader.FmtSize = 16;
  FHeader.FormatTag = 1;
  FHeader.Channels = uint16_t(Channels);
  FHeader.SampleRate = uint32_t(SampleRate);
  FHeader.BytesPerSec = uint32_t(FBlockAlign) * uint32_t(SampleRate);
  FHeader.BlockAlign = uint16_t(FBlockAlign);
  FHeader.BitsPerSample = uint16_t(Bits);
  std::memcpy(FHeader.Data, "data", 4);
  FHeader.DataSize = 0;
  // The struct is packed and the host is little-endian, as the file is.
  if (FStream->WriteBuffer(&FHeader, sizeof FHeader) != int32_t(sizeof FHeader)) throw EStreamWriteError();
  FDataStart = FStream->GetPosition();
}

void TWavWriter::WriteWavBuffer(const uint8_t* Buffer, int32_t Count) {
  if (FClosed || Count <= 0) return;
  if (FStream->WriteBuffer(Buffer, Count) != Count) throw EStreamWriteError();
}

void TWavWriter::Close() {
  if (FClosed) return;
  // Set before any stream call, so a failure below is not tried again by Dispose.
  FClosed = true;
  const int64_t End = FStream->GetPosition();
  // Drops old content that lay beyond the last written byte.
  FStream->SetSize(End);
  if (FDataStart >= 1) {
    // For 1000 sample bytes End - FStartPos is 1044: RiffSize becomes 1036, as it leaves out the
    // first 8 bytes, and DataSize 1000.
    FHeader.RiffSize = uint32_t(End - FStartPos - 8);
    FHeader.DataSize = uint32_t(End - FStartPos - 44);
    FStream->SetPosition(FStartPos);
    if (FStream->WriteBuffer(&FHeader, sizeof FHeader) != int32_t(sizeof FHeader)) throw EStreamWriteError();
    FStream->SetPosition(FDataStart);
    FDataLength = End - FDataStart;
  } else {
    FStream->SetPosition(FStartPos);
    FDataLength = End - FStartPos;
  }
}

TAudioFormat TWavWriter::GetAudioFormat() const {
  if (FDataStart < 1) return DefAudioFormat;
  TAudioFormat F{FSampleRate, {FBits, SampleFlag(asf_Signed)}, {0, 0}};
  if (FChannels == 1)
    F.ChannelLayout = AUDIO_CHANNEL_LAYOUT_MONO;
  else if (FChannels == 2)
    F.ChannelLayout = AUDIO_CHANNEL_LAYOUT_STEREO;
  return F;
}

double TWavWriter::GetDuration() const {
  int32_t Bits = 16, Channels = 2, Rate = 44100;
  if (FDataStart >= 1) {
    Bits = FBits;
    Channels = FChannels;
    Rate = FSampleRate;
  }
  // Bits are rounded up to whole bytes: 16-bit stereo at 44100 Hz gives 176400 bytes a second, so
  // that many bytes last 1000 ms. Before Close the length is still 0.
  const int64_t Den = int64_t((Bits * Channels + 7) / 8) * Rate;
  return Den > 0 ? double(FDataLength) * 1000.0 / double(Den) : 0.0;
}

void TWavWriter::Dispose() {
  try {
    // An exception here would keep the stream from being released.
    Close();
  } catch (const Exception&) {
  }
  TRefObject::Free(FStream);
  FStream = nullptr;
  TRefObject::Dispose();
}

TWavWriterAudioSource::TWavWriterAudioSource(TWavWriter* Writer, bool TakeOwnership)
    : TAudioSource(Writer->GetAudioFormat(), Writer->GetDuration(), 0), FWriter(Writer) {
  if (!TakeOwnership) TRefObject::AddRef(FWriter);
  Reset();
}

void TWavWriterAudioSource::Reset() {
  FBase = FWriter->GetDataStart() >= 1 ? FWriter->GetDataStart() : FWriter->GetStartPosition();
  FWriter->GetStream()->SetPosition(FBase);
}

int32_t TWavWriterAudioSource::ReadData(uint8_t* Buffer, int32_t Count) {
  TStream* S = FWriter->GetStream();
  const int32_t Got = S->ReadBuffer(Buffer, Count);
  if (OnProgress) OnProgress(this, S->GetPosition() - FBase, S->GetSize() - FBase);
  return Got;
}

void TWavWriterAudioSource::Dispose() {
  TRefObject::Free(FWriter);
  FWriter = nullptr;
  TAudioSource::Dispose();
}
