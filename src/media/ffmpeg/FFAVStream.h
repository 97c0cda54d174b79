#pragma once
// The demuxer that every FFmpeg decoder owns.
//
// It reads a container from the program's own TStream through FFmpeg's custom
// I/O, reports the container's facts, reads packets of one stream and sends
// them to that stream's decoder, and seeks. Inputs open only through this
// I/O: FFmpeg's nested opens are refused and no protocol is allowed, so
// playlist, concat or reference demuxers can never make FFmpeg read another
// file or the network. One thread at a time uses an object.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "media/ffmpeg/FFmpegUtils.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

enum TFFAVStreamType : uint8_t { avsNone, avsVideo, avsAudio };

// The size of the custom I/O buffer.
inline constexpr int32_t FFIOBufferSize = 32832;

// The seek callback of custom I/O over a TStream (Opaque): SEEK_SET, SEEK_CUR
// and SEEK_END move and give 0, AVSEEK_SIZE gives the size, others do nothing.
int64_t FFStreamSeek(void* Opaque, int64_t Offset, int Whence);

// The reading state of the stream being decoded.
struct TPacketStream {
  bool Initialized = false;  // stream chosen and decoder opened once
  int32_t StreamIndex = -1;
  AVCodecContext* CodecCtx = nullptr;
  AVPacket* Packet = nullptr;  // allocated once
  bool HasPacket = false;      // a packet was sent and may still yield frames
  // Opens a fresh decoder in CodecCtx; set where a decoder may be put out of
  // step by damaged packets (sound). Such a stream skips every packet its
  // decoder refuses, and a packet refused right after another goes to a
  // fresh decoder once more.
  std::function<bool()> Reopen;
  // The packets refused since opening, those in a row up to the last one,
  // and the first and last refused one's stamp (the stream's time base).
  int64_t Refused = 0;
  int64_t RefusedInRow = 0;
  int64_t FirstRefusedTs = 0, LastRefusedTs = 0;
  bool RefusedTimed = false;
};

// A part of a file whose stamps start anew (recordings joined end to end,
// each part's stamps starting again): from byte Pos on, a stream's stamps
// are moved by Shift (the stream's time base) onto one time line, each part
// following on where the one before it ends.
struct TStampPart {
  int64_t Pos = 0;
  int64_t Shift = 0;
  int64_t First = 0;  // the part's first stamp as the file has it
};

// Container facts.
struct TFileStreamInfo {
  int64_t StartTime = 0;  // microseconds
  int64_t Duration = -1;  // microseconds, -1 when the container gives none
  int32_t BitRate = 0;
  int32_t Year = 0;
  int32_t Track = 0;
  String Title, Author, Copyright, Comment, Album, Genre;
};

class TFFAVStream : public TRefObject {
public:
  // Loads the decoder libraries when not yet done (the result is not kept:
  // opening fails without them).
  TFFAVStream();

  TFFAVStreamType StreamType = avsNone;
  String ErrorText;  // why the last Open failed
  bool EndOfFile = false;
  bool ReadErrorSeen = false;  // reading ended and the decoder was drained, since opening or seeking
  TPacketStream Packets;
  int64_t LastPts;  // the previous frame's time in microseconds

  // Opens the container read from Stream (not owned; it must outlive the
  // open file). Name is only a hint for the format. Owners call CloseFile
  // before each new Open.
  bool Open(TStream* Stream, const String& Name);
  void CloseFile();
  bool CheckHandle() const { return FFormatCtx != nullptr; }
  AVFormatContext* FormatCtx() const { return FFormatCtx; }
  // Bytes of the open input; -1 when not open.
  int64_t InputSize() const;
  // Microseconds from the start of stream Index to the end of its last
  // shown picture: the latest presentation stamp plus its duration, as
  // ffmpeg ends the stream (decoding stamps trail the shown ones where
  // pictures are reordered). -1 unless the index holds every packet the
  // stream's header counts (a full sample table), for only then is its last
  // entry the stream's last packet.
  int64_t IndexedSpanUs(int32_t Index);
  // The same end over the packets of index entries before End: the packets
  // of the last entries before it are read (a picture is shown at most a
  // few dozen places after its decoding) and the input is set back to the
  // stream's first entry. Packets cut short by the end of the input count
  // for nothing. -1 when none is read.
  int64_t ShownEndUs(int32_t Index, int End);
  TFileStreamInfo GetFileStreamInfo() const;
  // Where the stamps of stream Index start anew in a format whose stamps may
  // (MPEG transport and program streams): a jump by more than 10 s either
  // way between one packet and the next. Found by reading the
  // stamps at places spread over the file and narrowing each place where
  // they jump down to the packets around it (a bounded number of reads
  // whatever the file's size); the input is set back to its start. Fills
  // StampParts (empty when the stamps run through) and gives the
  // microseconds the later parts add to the stream's length.
  int64_t FindStampRestarts(int32_t Index);
  // The parts of the file found by FindStampRestarts, in file order; empty
  // when its stamps run through.
  std::vector<TStampPart> StampParts;
  int32_t StampPartsStream = -1;
  // The shift (the time base of StampPartsStream) of the part holding byte
  // Pos; 0 when there are no parts or Pos is unknown.
  int64_t StampShiftAt(int64_t Pos) const;
  // The byte a seek to Stamp (StampPartsStream's time base, from the first
  // part's start, on the parts' one time line) starts reading at: in the
  // part holding it, a few seconds before it by the part's bytes.
  int64_t StampPartPosition(int64_t Stamp) const;
  // The sound track a player plays: the first one flagged default, else the
  // first; -1 when there is none.
  int32_t PlayedSoundStream() const;
  // Microseconds by which the played sound track starts before picture
  // stream Video; 0 when the sound starts with it or after it. The pictures
  // start that much into the clip (on the nearest picture of their rate, as
  // the ffmpeg command line places them), the first one shown from the
  // sound's start, so that no sound is lost before them.
  int64_t SoundLeadUs(int32_t Video) const;

  // True when a packet of Packets.StreamIndex went to its decoder and frames
  // can be received. A packet the decoder refuses as invalid data is skipped
  // (logged once per open file). When reading ends, at the end of the input
  // or at a read error before it, the decoder gets one drain request; the
  // next call after the drain sets EndOfFile.
  bool NeedPacket(AVFormatContext* Ctx, TPacketStream& P);
  void ReleasePacket(TPacketStream& P);
  // Logs the first packet of the open file that was skipped as undecodable.
  void NoteBadPacket(int Error);
  // Skips P's current packet, which its decoder refused with Error: counts
  // it in P (with its stamp), logs it (NoteBadPacket) and releases it.
  void RefusePacket(TPacketStream& P, int Error);
  void FreePacket(TPacketStream& P);
  bool IsOurStream(int32_t Index, int32_t MediaType) const;
  // Position in microseconds (bytes with sfByte); flushes the decoder. Audio
  // retries with any frame when a backward seek fails.
  bool Seek(AVCodecContext* CodecCtx, int32_t StreamIndex, int64_t Position, TSeekFlags Flags);

protected:
  void Dispose() override;

private:
  TStream* FStream = nullptr;
  AVFormatContext* FFormatCtx = nullptr;
  AVIOContext* FIOCtx = nullptr;
  uint8_t* FIOBuffer = nullptr;
  bool FOwnsIOBuffer = false;
  bool BadPacketLogged = false;
};
