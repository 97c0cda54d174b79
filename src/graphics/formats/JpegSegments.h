#pragma once
// JPEG marker segments walked without decoding the picture, the resource
// blocks of Photoshop APP13 segments, and segment writers.
//
// A segment is FF, a marker byte and, for markers with parameters, a
// big-endian 16-bit length that counts itself, then length - 2 data bytes.
// The markers 00, 01 and D0 to D9 have no length and no data; any number of
// FF fill bytes may precede a marker byte. After the start of scan (DA) coded
// data runs up to the end-of-image marker (D9).
//
// An APP13 segment (ED) starts with "Photoshop 3.0" and a zero byte, or the
// older "Adobe_Photoshop2.5:", followed by resource blocks: a four-character
// signature ("8BIM"), a big-endian 16-bit type (1028 holds IPTC data), a
// length byte and the name padded to an even size, a big-endian 32-bit data
// size (negative read as 0) and the data padded to an even size.
//
// Segments, blocks and the walk are reference-counted objects held by TRef;
// the walk and the block enumeration are also ranges for range-for loops.
// Nothing here raises on bad data except a missing JPEG start: a damaged walk
// or block list simply ends. One thread at a time.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/MemoryStream.h"

// The stream does not start with FF D8 where it was asked to.
class EInvalidJPEGHeader : public Exception {
public:
  EInvalidJPEGHeader() : Exception(u"JPEG header is not valid") {}
  explicit EInvalidJPEGHeader(String Msg) : Exception(std::move(Msg)) {}
};

// A segment writer was handed more data than a 16-bit length can hold.
class EJPEGSegmentTooLarge : public Exception {
public:
  explicit EJPEGSegmentTooLarge(String Msg) : Exception(std::move(Msg)) {}
};

// The markers a walk reports, one bit per marker byte.
using TJpegMarkers = std::bitset<256>;
TJpegMarkers JpegMarkers(std::initializer_list<uint8_t> Markers);

// Whether a walk takes over the caller's reference on its stream (freed when
// the walk ends or is dropped) or only borrows it.
enum TStreamOwnership : uint8_t { soReference, soOwned };

inline constexpr uint8_t JPEGFileHeader[2] = {0xFF, 0xD8};
inline constexpr uint8_t JpegApp13Marker = 0xED;
// "Photoshop 3.0" and its zero byte.
inline constexpr char AdobeHeader[14] = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
inline constexpr char OldAdobeHeader[19] = {'A', 'd', 'o', 'b', 'e', '_', 'P', 'h', 'o', 't',
                                            'o', 's', 'h', 'o', 'p', '2', '.', '5', ':'};
inline constexpr uint8_t NewIPTCTagMarker = 0x1C;
inline constexpr uint16_t AdobeIPTCBlockType = 1028;
// The most data a segment can hold: its length field counts itself.
inline constexpr int32_t MaxJpegSegmentData = 65533;

// Something that writes its content into a stream: the data source of a new
// segment or block.
class TStreamPersist {
public:
  virtual void SaveToStream(TStream* Stream) = 0;

protected:
  ~TStreamPersist() = default;
};

// Drives any object with MoveNext and GetCurrent as a range-for range.
template <class TEnum, class TItem>
class TMoveNextIterator {
public:
  TMoveNextIterator() = default;
  explicit TMoveNextIterator(TEnum* E) : FEnum(E && E->MoveNext() ? E : nullptr) {}
  TItem* operator*() const { return FEnum->GetCurrent(); }
  TMoveNextIterator& operator++() {
    if (!FEnum->MoveNext()) FEnum = nullptr;
    return *this;
  }
  bool operator==(const TMoveNextIterator& O) const { return FEnum == O.FEnum; }

private:
  TEnum* FEnum = nullptr;
};

// One Photoshop resource block.
class TAdobeBlock : public TRefObject, public TStreamPersist {
public:
  // An empty block: signature "8BIM", type 0, no name, no data.
  TAdobeBlock();
  // Reads a block from Stream (LoadFromStream).
  explicit TAdobeBlock(TStream* Stream);
  // DataSource, when given, writes the block's data.
  TAdobeBlock(const std::string& Signature, uint16_t TypeID, const std::string& Name, TStreamPersist* DataSource);

  // Always four characters: up to four of the given ones, copying stopped
  // after a zero character, over four blanks ("AB" gives "AB", zero, blank).
  const std::string& GetSignature() const { return FSignature; }
  void SetSignature(const std::string& Signature);
  uint16_t GetTypeID() const { return FTypeID; }
  void SetTypeID(uint16_t TypeID) { FTypeID = TypeID; }
  // Latin-1 bytes; at most 255 of them are written.
  const std::string& GetName() const { return FName; }
  void SetName(const std::string& Name) { FName = Name; }
  // The block's data; owned by the block.
  TMemoryStream* GetData() const { return FData.Get(); }

  // Reads the block layout at the position. Raises EStreamReadError, before
  // anything is allocated, when the header or the data passes the stream end.
  void LoadFromStream(TStream* Stream);
  // Writes the block layout LoadFromStream reads.
  void SaveToStream(TStream* Stream) override;
  // Type 1028 and data of at least 5 bytes starting with the IPTC tag marker.
  bool HasIPTCData() const;

private:
  std::string FSignature;
  uint16_t FTypeID = 0;
  std::string FName;
  TRef<TMemoryStream> FData;
};

TRef<TAdobeBlock> CreateAdobeBlock();
// Signature "8BIM".
TRef<TAdobeBlock> CreateAdobeBlock(uint16_t TypeID, const std::string& Name, TStreamPersist* DataSource);
TRef<TAdobeBlock> CreateAdobeBlock(const std::string& Signature, uint16_t TypeID, const std::string& Name,
                                   TStreamPersist* DataSource);

// The blocks of one APP13 segment's data, in order. The enumeration ends at
// the first block that does not fit in the data (fewer than 13 bytes left, a
// header or a data size passing the end).
class TAdobeApp13Enumerator {
public:
  // Data is the segment's data stream (borrowed from the segment, which must
  // outlive the enumerator); Start is where the first block begins, or -1
  // for no blocks.
  TAdobeApp13Enumerator(TMemoryStream* Data, int64_t Start);
  bool MoveNext();
  // The block MoveNext read; nil before and after the enumeration.
  TAdobeBlock* GetCurrent() const { return FCurrent.Get(); }

  TMoveNextIterator<TAdobeApp13Enumerator, TAdobeBlock> begin() { return TMoveNextIterator<TAdobeApp13Enumerator, TAdobeBlock>(this); }
  TMoveNextIterator<TAdobeApp13Enumerator, TAdobeBlock> end() { return {}; }

private:
  TMemoryStream* FSource;
  int64_t FNextPos;
  TRef<TAdobeBlock> FCurrent;
};

// A segment made by the program (or the base of one read from a stream).
class TUserJPEGSegment : public TRefObject {
public:
  // Source, when given, writes the segment's data, which is then rewound.
  TUserJPEGSegment(uint8_t MarkerNum, TStreamPersist* Source);

  // The data without marker and length; owned by the segment.
  TMemoryStream* GetData() const { return FData.Get(); }
  uint8_t GetMarkerNum() const { return FMarkerNum; }
  // An APP13 segment of at least 20 data bytes starting with either Adobe
  // header; sets GetAdobeHeaderSize to 14 or 19 (0 otherwise).
  bool IsAdobeApp13();
  int32_t GetAdobeHeaderSize() const { return FAdobeHeaderSize; }
  // The resource blocks after the Adobe header; none for other segments.
  TAdobeApp13Enumerator GetEnumerator();

protected:
  int32_t FAdobeHeaderSize = 0;
  TRef<TMemoryStream> FData;
  uint8_t FMarkerNum;
};

// A segment read from a stream.
class TFoundJPEGSegment : public TUserJPEGSegment {
public:
  // Reads DataSize bytes at the stream's position (fewer when the stream
  // ends first); the segment's FF stands 4 bytes before (2 for markers
  // without length).
  TFoundJPEGSegment(uint8_t MarkerNum, TStream* Stream, int32_t DataSize);

  // The position of the segment's FF.
  int64_t GetOffset() const { return FOffset; }
  int64_t GetOffsetOfData() const { return FOffset + 4; }
  // Data size + 4, or 2 for markers without length.
  int32_t GetTotalSize() const;

private:
  int64_t FOffset;
};

// True for the markers without length: 00, 01 and D0 to D9.
bool IsJpegMarkerWithoutLength(uint8_t Marker);

// A walk over the segments of a JPEG stream, reporting only the markers asked
// for; segments not asked for are skipped by seeking. The start-of-image
// marker is never reported. When the end-of-image marker is asked for and the
// walk reaches coded data, the data is searched for FF D9.
class TJPEGHeaderParser : public TRefObject {
public:
  // Raises EInvalidJPEGHeader when the stream does not start with FF D8 at
  // its position (an owned stream is freed then).
  TJPEGHeaderParser(TStream* Stream, const TJpegMarkers& MarkersToLookFor, TStreamOwnership Ownership);

  bool MoveNext();
  // The segment MoveNext found; nil before and after the walk.
  TFoundJPEGSegment* GetCurrent() const { return FCurrent.Get(); }

  TMoveNextIterator<TJPEGHeaderParser, TFoundJPEGSegment> begin() { return TMoveNextIterator<TJPEGHeaderParser, TFoundJPEGSegment>(this); }
  TMoveNextIterator<TJPEGHeaderParser, TFoundJPEGSegment> end() { return {}; }

protected:
  void Dispose() override;

private:
  // Ends the walk: an owned stream is freed, a borrowed one forgotten.
  void EndWalk();
  // Searches the coded data from the position for FF D9 (starting at the
  // second byte or later); true with the stream just after it.
  bool FindEndOfImage(int64_t& MarkerPos);

  TRef<TFoundJPEGSegment> FCurrent;
  uint8_t FLastMarker = 0;
  TJpegMarkers FMarkersToLookFor;
  int64_t FNextPos = 0;
  int64_t FStartPos = 0;
  TStream* FStream;
  TStreamOwnership FOwnership;
};

// A new walk over Stream from its position (see TJPEGHeaderParser).
TRef<TJPEGHeaderParser> JpegHeader(TStream* Stream, const TJpegMarkers& MarkersToLookFor,
                                   TStreamOwnership Ownership = soReference);

// A user APP13 segment: the 14-byte Adobe header and each block written in order.
TRef<TUserJPEGSegment> CreateAdobeApp13Segment(std::span<const TRef<TAdobeBlock>> Blocks);

// True when the next two bytes are FF D8; the position stays either way.
bool HasJpegHeader(TStream* Stream);
// Bytes from the position up to and including the end-of-image marker (the
// stream size minus the position when there is none); the position stays.
// Raises EInvalidJPEGHeader without the JPEG start.
int64_t GetJpegDataSize(TStream* Stream);

void WriteJpegFileHeaderToStream(TStream* Stream);
// FF, the marker, BufferSize + 2 big-endian, then the bytes. Raises
// EJPEGSegmentTooLarge above 65533 bytes, before writing anything.
void WriteJpegSegmentToStream(TStream* Stream, uint8_t MarkerNum, const void* Buffer, size_t BufferSize);
// BytesToWrite bytes of Source from its position; with 0, Source is rewound
// and all of it written (just the head, length 2, when it is empty).
void WriteJpegSegmentToStream(TStream* Stream, uint8_t MarkerNum, TStream* Source, int64_t BytesToWrite = 0);
// The segment's marker and its whole data.
void WriteJpegSegmentToStream(TStream* Stream, TUserJPEGSegment* Segment);
