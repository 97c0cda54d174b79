/*
 * Walks the marker segments of a JPEG stream, reads and writes Photoshop resource blocks, and
 * writes segments back out. Each step of a walk resumes from a saved stream position, copies a
 * wanted segment into memory and saves the position after it, so callers may move the stream
 * between steps. The data of an APP13 segment feeds a second enumeration of the same shape, which
 * parses one resource block per step. The writers run the other way: blocks are saved into a
 * segment's memory stream, and the segment is then written behind a marker and a length. Both
 * enumerations report damage by ending, while the read and write helpers raise, so the block
 * enumeration catches the read error itself.
 */
#include "graphics/formats/JpegSegments.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#include "base/BasicTypes.h"

namespace {

// The end-marker search reads coded data in blocks of this size.
constexpr int32_t JpegSearchBlock = 64 * 1024;

bool ReadOne(TStream* S, uint8_t& B) { return S->ReadBuffer(&B, 1) == 1; }

// What names the field being read and only serves the message. A length of zero reads nothing and
// succeeds, as an empty block name needs.
void ReadExactly(TStream* S, void* Buf, int32_t N, const char16_t* What) {
  if (N > 0 && S->ReadBuffer(Buf, N) != N) throw EStreamReadError(String(u"Adobe block ") + What + u" passes the end of its stream");
}

// Shifts put the high byte first whatever the machine's own byte order: 300 is written as 01 2C.
void WriteSegmentBE16(TStream* S, uint16_t V) {
  const uint8_t B[2] = {uint8_t(V >> 8), uint8_t(V)};
  S->WriteBuffer(B, 2);
}

void WriteSegmentBE32(TStream* S, uint32_t V) {
  const uint8_t B[4] = {uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
  S->WriteBuffer(B, 4);
}

void WriteAllTo(TStream* S, const void* Buf, int32_t N) {
  if (N > 0 && S->WriteBuffer(Buf, N) != N) throw EStreamWriteError(u"JPEG segment: short write");
}

// Callers run this before writing the head, so a refused segment leaves the target stream
// untouched.
void CheckSegmentSize(int64_t Size) {
  if (Size > MaxJpegSegmentData)
    throw EJPEGSegmentTooLarge(u"JPEG segment data of " + Int64ToStr(Size) + u" bytes is longer than 65533");
}

// The length field counts its own two bytes: 300 data bytes give 302, written as 01 2E. DataSize
// must already have passed CheckSegmentSize, since 65533 + 2 = 65535 is the last value that fits
// in 16 bits.
void WriteSegmentHead(TStream* Stream, uint8_t MarkerNum, int32_t DataSize) {
  const uint8_t Head[4] = {0xFF, MarkerNum, uint8_t((DataSize + 2) >> 8), uint8_t(DataSize + 2)};
  WriteAllTo(Stream, Head, 4);
}

}  // namespace

TJpegMarkers JpegMarkers(std::initializer_list<uint8_t> Markers) {
  TJpegMarkers M;
  for (uint8_t B : Markers) M.set(B);
  return M;
}

bool IsJpegMarkerWithoutLength(uint8_t Marker) { return Marker == 0x00 || Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD9); }

// ---- Resource blocks -------------------------------------------------------------

TAdobeBlock::TAdobeBlock() : FSignature("8BIM"), FData(MakeRef<TMemoryStream>()) {}

// Delegating to the default constructor first makes FData exist before LoadFromStream fills it.
TAdobeBlock::TAdobeBlock(TStream* Stream) : TAdobeBlock() {
  if (Stream) LoadFromStream(Stream);
}

TAdobeBlock::TAdobeBlock(const std::string& Signature, uint16_t TypeID, const std::string& Name,
                         TStreamPersist* DataSource)
    : TAdobeBlock() {
  SetSignature(Signature);
  FTypeID = TypeID;
  FName = Name;
  if (DataSource) {
    DataSource->SaveToStream(FData.Get());
    // Saving leaves the position at the end of the data, so it is rewound for whoever reads the
    // block next.
    FData->SetPosition(0);
  }
}

// The result must be exactly four characters long, because SaveToStream writes four bytes of it
// without looking at its length.
void TAdobeBlock::SetSignature(const std::string& Signature) {
  std::string S(4, ' ');
  for (size_t I = 0; I < 4; ++I) {
    const char C = I < Signature.size() ? Signature[I] : '\0';
    S[I] = C;
    if (C == '\0') break;
  }
  FSignature = S;
}

// The header is parsed into locals and the fields are assigned only after the size check, so a cut
// header or an oversized data size leaves the block's earlier content as it was.
void TAdobeBlock::LoadFromStream(TStream* Stream) {
  char Sig[4];
  ReadExactly(Stream, Sig, 4, u"signature");
  uint8_t Type[2];
  ReadExactly(Stream, Type, 2, u"type");
  uint8_t NameLen = 0;
  ReadExactly(Stream, &NameLen, 1, u"name");
  std::string Name(NameLen, '\0');
  ReadExactly(Stream, Name.data(), NameLen, u"name");
  // The length byte and the name together take an even number of bytes.
  if (NameLen % 2 == 0) {
    // A name of 4 characters takes 1 + 4 = 5 bytes and gets one pad byte; an empty name takes its
    // length byte and a pad.
    uint8_t Pad;
    ReadExactly(Stream, &Pad, 1, u"name");
  }
  uint8_t SizeBytes[4];
  ReadExactly(Stream, SizeBytes, 4, u"data size");
  // The bytes are widened to unsigned before shifting so that a high first byte does not shift
  // into a sign bit; the cast then makes such sizes negative, and the next line reads them as 0.
  int32_t Size = int32_t(uint32_t(SizeBytes[0]) << 24 | uint32_t(SizeBytes[1]) << 16 | uint32_t(SizeBytes[2]) << 8 | SizeBytes[3]);
  if (Size < 0) Size = 0;
  // A size beyond the bytes left is damage: refused before the allocation.
  const int64_t Left = Stream->GetSize() - Stream->GetPosition();
  // A stream that reports a negative size cannot be checked here; a shortfall then raises in
  // ReadExactly below.
  if (Stream->GetSize() >= 0 && Size > Left)
    throw EStreamReadError(u"Adobe block data of " + IntToStr(Size) + u" bytes passes the end of its stream");
  FSignature.assign(Sig, 4);
  FTypeID = uint16_t(Type[0] << 8 | Type[1]);
  FName = Name;
  FData->Clear();
  if (Size > 0) {
    FData->SetSize(Size);
    ReadExactly(Stream, FData->GetMemory(), Size, u"data");
  }
  FData->SetPosition(0);
  // Data of 5 bytes is followed by one pad byte, which is stepped over without being read, so the
  // position ends where the next block starts.
  if (Size % 2) Stream->SetPosition(Stream->GetPosition() + 1);
}

void TAdobeBlock::SaveToStream(TStream* Stream) {
  WriteAllTo(Stream, FSignature.data(), 4);
  WriteSegmentBE16(Stream, FTypeID);
  // The length byte holds at most 255, so a longer name is cut. The padding below follows the cut
  // length, not that of FName.
  const uint8_t NameLen = uint8_t(std::min<size_t>(FName.size(), 255));
  Stream->WriteByte(NameLen);
  WriteAllTo(Stream, FName.data(), NameLen);
  if (NameLen % 2 == 0) Stream->WriteByte(0);
  const int32_t Size = int32_t(FData->GetSize());
  WriteSegmentBE32(Stream, uint32_t(Size));
  WriteAllTo(Stream, FData->GetMemory(), Size);
  if (Size % 2) Stream->WriteByte(0);
}

bool TAdobeBlock::HasIPTCData() const {
  // The size test comes before the first byte is looked at, so empty data is never indexed.
  return FTypeID == AdobeIPTCBlockType && FData->GetSize() >= 5 && FData->GetMemory()[0] == NewIPTCTagMarker;
}

TRef<TAdobeBlock> CreateAdobeBlock() { return MakeRef<TAdobeBlock>(); }

TRef<TAdobeBlock> CreateAdobeBlock(uint16_t TypeID, const std::string& Name, TStreamPersist* DataSource) {
  return MakeRef<TAdobeBlock>("8BIM", TypeID, Name, DataSource);
}

TRef<TAdobeBlock> CreateAdobeBlock(const std::string& Signature, uint16_t TypeID, const std::string& Name,
                                   TStreamPersist* DataSource) {
  return MakeRef<TAdobeBlock>(Signature, TypeID, Name, DataSource);
}

TAdobeApp13Enumerator::TAdobeApp13Enumerator(TMemoryStream* Data, int64_t Start)
    : FSource(Data), FNextPos(Start < 0 ? std::numeric_limits<int32_t>::max() : Start) {}

bool TAdobeApp13Enumerator::MoveNext() {
  FCurrent.Reset();
  // At least 13 bytes must remain: the smallest block is 12 bytes long.
  if (FSource->GetSize() - 12 <= FNextPos) return false;
  // The data stream is shared with the segment, whose user may have moved it since the last block,
  // so the position is set again for each one.
  FSource->SetPosition(FNextPos);
  TRef<TAdobeBlock> Block = CreateAdobeBlock();
  try {
    Block->LoadFromStream(FSource);
  } catch (const EStreamReadError&) {
    // Moving the next position beyond the data makes later calls return false too, instead of
    // parsing the same damaged block again.
    FNextPos = std::numeric_limits<int32_t>::max();
    return false;
  }
  // LoadFromStream has already stepped over the pad byte, so this is the start of the next block.
  FNextPos = FSource->GetPosition();
  FCurrent = std::move(Block);
  return true;
}

// ---- Segments ------------------------------------------------------------------

TUserJPEGSegment::TUserJPEGSegment(uint8_t MarkerNum, TStreamPersist* Source)
    : FData(MakeRef<TMemoryStream>()), FMarkerNum(MarkerNum) {
  if (Source) {
    Source->SaveToStream(FData.Get());
    FData->SetPosition(0);
  }
}

// The header is looked for afresh on each call, since the data can be changed through GetData. The
// minimum of 20 bytes also keeps the 19-byte comparison inside the data.
bool TUserJPEGSegment::IsAdobeApp13() {
  FAdobeHeaderSize = 0;
  if (FMarkerNum != JpegApp13Marker || FData->GetSize() < 20) return false;
  const uint8_t* P = FData->GetMemory();
  if (std::memcmp(P, AdobeHeader, sizeof(AdobeHeader)) == 0)
    FAdobeHeaderSize = int32_t(sizeof(AdobeHeader));
  else if (std::memcmp(P, OldAdobeHeader, sizeof(OldAdobeHeader)) == 0)
    FAdobeHeaderSize = int32_t(sizeof(OldAdobeHeader));
  return FAdobeHeaderSize != 0;
}

TAdobeApp13Enumerator TUserJPEGSegment::GetEnumerator() {
  // IsAdobeApp13 has to run first, because it sets the FAdobeHeaderSize used as the start. The -1
  // becomes a start beyond the data, so the first MoveNext returns false.
  return TAdobeApp13Enumerator(FData.Get(), IsAdobeApp13() ? FAdobeHeaderSize : -1);
}

TFoundJPEGSegment::TFoundJPEGSegment(uint8_t MarkerNum, TStream* Stream, int32_t DataSize)
    : TUserJPEGSegment(MarkerNum, nullptr) {
  const bool HasLength = !IsJpegMarkerWithoutLength(MarkerNum);
  // The stream stands at the first data byte, behind FF, the marker and two length bytes: position
  // 24 gives offset 20. With fill bytes, this is the last FF before the marker.
  FOffset = Stream->GetPosition() - (HasLength ? 4 : 2);
  if (HasLength && DataSize > 0) {
    // A segment cut by the end of the stream keeps the bytes there are.
    const int64_t Left = Stream->GetSize() - Stream->GetPosition();
    // When the stream reports no usable size, Left is negative and the whole DataSize is asked
    // for; the shorter read is trimmed below.
    const int32_t Want = Left >= 0 && Left < DataSize ? int32_t(Left) : DataSize;
    FData->SetSize(Want);
    const int32_t Got = Want > 0 ? Stream->ReadBuffer(FData->GetMemory(), Want) : 0;
    if (Got < Want) FData->SetSize(Got);
    FData->SetPosition(0);
  }
}

int32_t TFoundJPEGSegment::GetTotalSize() const {
  // Counts the bytes actually kept, so a segment cut by the stream's end gives less than its
  // length field declared.
  return IsJpegMarkerWithoutLength(FMarkerNum) ? 2 : int32_t(FData->GetSize()) + 4;
}

// ---- The walk -------------------------------------------------------------------

TJPEGHeaderParser::TJPEGHeaderParser(TStream* Stream, const TJpegMarkers& MarkersToLookFor, TStreamOwnership Ownership)
    : FMarkersToLookFor(MarkersToLookFor), FStream(Stream), FOwnership(Ownership) {
  FStartPos = Stream->GetPosition();
  uint8_t Head[2] = {};
  if (Stream->ReadBuffer(Head, 2) != 2 || Head[0] != JPEGFileHeader[0] || Head[1] != JPEGFileHeader[1]) {
    // The constructor does not finish, so the walk's own clean-up never runs.
    if (Ownership == soOwned) TRefObject::Free(Stream);
    FStream = nullptr;
    throw EInvalidJPEGHeader();
  }
  // The first segment is looked for just behind FF D8.
  FNextPos = FStartPos + 2;
}

void TJPEGHeaderParser::Dispose() {
  // Also covers a walk dropped before its end, which still holds its stream. After a finished walk
  // FStream is null and this does nothing.
  EndWalk();
  FCurrent.Reset();
  TRefObject::Dispose();
}

void TJPEGHeaderParser::EndWalk() {
  if (FStream && FOwnership == soOwned) TRefObject::Free(FStream);
  FStream = nullptr;
}

// Reads marker after marker, seeking over the unwanted ones, until one is wanted or the walk ends.
// EndWalk clears FStream, so further calls return false.
bool TJPEGHeaderParser::MoveNext() {
  FCurrent.Reset();
  if (!FStream) return false;
  // The end-of-image marker was reported by the previous call, and whatever follows it is not part
  // of the walk.
  if (FLastMarker == 0xD9) {
    EndWalk();
    return false;
  }
  FStream->SetPosition(FNextPos);
  for (;;) {
    uint8_t B = 0;
    // A byte other than FF is either coded data after a start of scan or damage. FLastMarker tells
    // the two apart after the loop.
    if (!ReadOne(FStream, B) || B != 0xFF) break;
    uint8_t M = 0xFF;
    // Fill bytes are passed over by reading until something other than FF turns up.
    while (M == 0xFF)
      if (!ReadOne(FStream, M)) {
        EndWalk();
        return false;
      }
    FLastMarker = M;
    int32_t DataSize = 0;
    if (!IsJpegMarkerWithoutLength(M)) {
      uint8_t L[2];
      const bool Read = FStream->ReadBuffer(L, 2) == 2;
      // A failed read counts as length 0 and so ends the walk through the same test as a damaged
      // length. A length of 00 10 is 16, leaving 14 data bytes.
      const int32_t Length = Read ? L[0] << 8 | L[1] : 0;
      // A length below its own two bytes is damage, not a wrapped size.
      if (Length < 2) {
        EndWalk();
        return false;
      }
      DataSize = Length - 2;
    }
    if (FMarkersToLookFor[M]) {
      FCurrent = MakeRef<TFoundJPEGSegment>(M, FStream, DataSize);
      // Building the segment has moved the stream past its data, so this is where the next call
      // resumes.
      FNextPos = FStream->GetPosition();
      return true;
    }
    if (M == 0xD9) break;
    FStream->SetPosition(FStream->GetPosition() + DataSize);
  }
  int64_t MarkerPos = 0;
  // The search runs only if the last marker was a start of scan and the end marker was asked for;
  // otherwise the walk ends without reading the coded data.
  if (FLastMarker == 0xDA && FMarkersToLookFor[0xD9] && FindEndOfImage(MarkerPos)) {
    FCurrent = MakeRef<TFoundJPEGSegment>(uint8_t(0xD9), FStream, 0);
    // Makes the next call end the walk at its first test.
    FLastMarker = 0xD9;
    return true;
  }
  EndWalk();
  return false;
}

bool TJPEGHeaderParser::FindEndOfImage(int64_t& MarkerPos) {
  // The position stands just after the first coded byte; a pair starting
  // there counts only from the byte after it.
  FNextPos = FStream->GetPosition();
  const int64_t Size = FStream->GetSize();
  const int64_t From = FNextPos;
  // A plain memory stream is searched in place (not its descendants: a
  // read cache's block is only a partial mirror).
  if (typeid(*FStream) == typeid(TMemoryStream)) {
    auto* Mem = static_cast<TMemoryStream*>(FStream);
    const uint8_t* P = Mem->GetMemory();
    // Coded data stores an FF byte as FF 00, so the pair FF D9 in it is a marker and not picture
    // data.
    for (int64_t I = From + 1; I + 1 < Size; ++I)
      if (P[I] == 0xFF && P[I + 1] == 0xD9) {
        MarkerPos = I;
        FStream->SetPosition(I + 2);
        return true;
      }
    FStream->SetPosition(Size);
    return false;
  }
  // One byte more than a block, to make room for the byte carried over from the block before.
  std::vector<uint8_t> Buf(JpegSearchBlock + 1);
  int64_t BufStart = From;  // stream position of Buf[0]
  int32_t Kept = 0;         // the last byte of the previous block, carried over
  for (;;) {
    FStream->SetPosition(BufStart + Kept);
    const int32_t Got = FStream->ReadBuffer(Buf.data() + Kept, JpegSearchBlock);
    const int32_t Len = Kept + std::max(Got, 0);
    for (int32_t I = 0; I + 1 < Len; ++I)
      if (BufStart + I > From && Buf[size_t(I)] == 0xFF && Buf[size_t(I) + 1] == 0xD9) {
        MarkerPos = BufStart + I;
        FStream->SetPosition(MarkerPos + 2);
        return true;
      }
    // This has to come before the carry: when the very first read gives nothing, Len is 0 and Len
    // - 1 would be no valid index.
    if (Got <= 0) break;
    // Carrying the last byte finds a marker split between two blocks. With BufStart 1000 and a
    // first read of 65536 bytes, the byte at 66535 becomes Buf[0], BufStart becomes 66535 and the
    // next read starts at 66536.
    Buf[0] = Buf[size_t(Len) - 1];
    BufStart += Len - 1;
    Kept = 1;
  }
  if (Size >= 0) FStream->SetPosition(Size);
  return false;
}

TRef<TJPEGHeaderParser> JpegHeader(TStream* Stream, const TJpegMarkers& MarkersToLookFor, TStreamOwnership Ownership) {
  return MakeRef<TJPEGHeaderParser>(Stream, MarkersToLookFor, Ownership);
}

// ---- Whole streams and writers -----------------------------------------------------

TRef<TUserJPEGSegment> CreateAdobeApp13Segment(std::span<const TRef<TAdobeBlock>> Blocks) {
  TRef<TUserJPEGSegment> Segment = MakeRef<TUserJPEGSegment>(JpegApp13Marker, nullptr);
  TMemoryStream* Data = Segment->GetData();
  // The size limit is not applied while the blocks are gathered; it is checked when the segment is
  // written to a stream.
  WriteAllTo(Data, AdobeHeader, int32_t(sizeof(AdobeHeader)));
  for (const TRef<TAdobeBlock>& B : Blocks)
    if (B) B->SaveToStream(Data);
  Data->SetPosition(0);
  return Segment;
}

bool HasJpegHeader(TStream* Stream) {
  const int64_t Pos = Stream->GetPosition();
  uint8_t Head[2] = {};
  const bool Yes = Stream->ReadBuffer(Head, 2) == 2 && Head[0] == JPEGFileHeader[0] && Head[1] == JPEGFileHeader[1];
  Stream->SetPosition(Pos);
  return Yes;
}

int64_t GetJpegDataSize(TStream* Stream) {
  const int64_t Start = Stream->GetPosition();
  int64_t Result = 0;
  {
    // The walk only borrows the stream, which is still needed after it to restore the position.
    // With a start of 100 and the end marker at 500, the result is 500 + 2 - 100 = 402.
    TRef<TJPEGHeaderParser> Walk = JpegHeader(Stream, JpegMarkers({0xD9}), soReference);
    if (Walk->MoveNext())
      Result = Walk->GetCurrent()->GetOffset() + 2 - Start;
    else
      Result = Stream->GetSize() - Start;
  }
  Stream->SetPosition(Start);
  return Result;
}

void WriteJpegFileHeaderToStream(TStream* Stream) { WriteAllTo(Stream, JPEGFileHeader, 2); }

void WriteJpegSegmentToStream(TStream* Stream, uint8_t MarkerNum, const void* Buffer, size_t BufferSize) {
  // The clamp keeps a huge unsigned size from turning negative in the cast and passing the check.
  CheckSegmentSize(int64_t(std::min<size_t>(BufferSize, size_t(INT64_MAX))));
  WriteSegmentHead(Stream, MarkerNum, int32_t(BufferSize));
  if (BufferSize) WriteAllTo(Stream, Buffer, int32_t(BufferSize));
}

void WriteJpegSegmentToStream(TStream* Stream, uint8_t MarkerNum, TStream* Source, int64_t BytesToWrite) {
  if (BytesToWrite <= 0) {
    // Rewinding matters because the count is the whole size, not what is left after the current
    // position.
    Source->SetPosition(0);
    BytesToWrite = Source->GetSize();
  }
  CheckSegmentSize(BytesToWrite);
  if (BytesToWrite <= 0) {
    WriteSegmentHead(Stream, MarkerNum, 0);
    return;
  }
  std::vector<uint8_t> Buf(static_cast<size_t>(BytesToWrite));
  // The source is read in full before the head goes out, so a source that is too short raises with
  // nothing written.
  if (Source->ReadBuffer(Buf.data(), int32_t(BytesToWrite)) != int32_t(BytesToWrite))
    throw EStreamReadError(u"JPEG segment source holds fewer than " + Int64ToStr(BytesToWrite) + u" bytes");
  WriteSegmentHead(Stream, MarkerNum, int32_t(BytesToWrite));
  WriteAllTo(Stream, Buf.data(), int32_t(BytesToWrite));
}

void WriteJpegSegmentToStream(TStream* Stream, TUserJPEGSegment* Segment) {
  // The count of 0 selects the whole data and rewinds it first, so the segment's own stream
  // position is moved.
  WriteJpegSegmentToStream(Stream, Segment->GetMarkerNum(), Segment->GetData(), 0);
}
