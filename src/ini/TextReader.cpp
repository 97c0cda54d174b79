#include "ini/TextReader.h"

#include <algorithm>

#include "files/Stream.h"

namespace {

TCustomConverter* AsCustom(TCommonConverter* C) { return dynamic_cast<TCustomConverter*>(C); }

// Recognition looks at the first 512 bytes; the buffer is shared by all
// stream readers (one thread at a time).
TByteArray& RecognitionBuffer() {
  static TByteArray Buf(512);
  return Buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomReader

void TCustomReader::Dispose() {
  Clear();
  TRefObject::Dispose();
}

void TCustomReader::Clear() {
  if (Converter) Converter->Clear();
  Converter = nullptr;
  Position = NullTextPos;
}

bool TCustomReader::SetConverter(TCommonConverter* AConverter, const TTextPosition& APosition) {
  if (Converter) Converter->Clear();
  Converter = nullptr;
  if (!AConverter) return false;
  Converter = AConverter;
  if (TCustomConverter* C = AsCustom(AConverter)) {
    C->Clear();
    C->OnRead = [this](std::span<uint8_t> Buffer, int32_t Start, int32_t Count) {
      return ReadBytes(Buffer, Start, Count);
    };
  }
  SetPosition(APosition);
  return true;
}

bool TCustomReader::ReadNext(std::span<char16_t> Units, int32_t& Filled, int32_t Limit) {
  if (!Converter) return false;
  bool Ok = Converter->Convert(Units, Filled, Limit);
  if (!Ok) {
    // The bytes are not valid in this encoding: recognise the rest again
    // without the failing class and go on with what is found there.
    TCustomConverter* Old = AsCustom(Converter);
    const TTextPosition At = Old ? Old->Position : Position;
    TConverterClass OldClass = Converter->GetClass();
    SetPosition(At);
    ExcludeConverter(OldClass);
    TCommonConverter* Next = Recognize();
    if (Next && Next != Converter) {
      SetConverter(Next, At);
      Ok = Converter->Convert(Units, Filled, Limit);
    } else if (Old) {
      Old->OnRead = nullptr;  // nothing decodes the rest: reading ends
      Old->BufPos = Old->BufLen = 0;
    }
    IncludeConverter(OldClass);
  }
  if (TCustomConverter* C = AsCustom(Converter)) Position = C->Position;
  return Ok;
}

// ---------------------------------------------------------------------------
// TStreamReader

void TStreamReader::SetStream(TStream* AStream) {
  Clear();
  Stream = AStream;
}

void TStreamReader::Clear() {
  TCustomReader::Clear();
  Stream = nullptr;
}

void TStreamReader::SetPosition(const TTextPosition& APosition) {
  Position = APosition;
  if (TCustomConverter* C = AsCustom(Converter)) {
    C->Position = APosition;
    C->BufPos = C->BufLen = 0;
  }
  if (Stream) Stream->SetPosition(APosition.BytePos);
}

int32_t TStreamReader::ReadBytes(std::span<uint8_t> Buffer, int32_t Start, int32_t Count) {
  if (!Stream) return 0;
  const int32_t N = Stream->Read(Buffer, Start, Count);
  if (OnProgress) OnProgress(Stream, Stream->GetPosition(), Stream->GetSize());
  return N;
}

TCommonConverter* TStreamReader::Recognize() {
  if (!Stream) return nullptr;
  const int64_t Saved = Stream->GetPosition();
  TByteArray& Buf = RecognitionBuffer();
  const int32_t N = Stream->Read(Buf, 0, int32_t(Buf.size()));
  Stream->SetPosition(Saved);
  return RecognizeBuf(Buf, 0, std::max(N, 0));
}

bool TStreamReader::MoveToPos(int64_t CharIndex) {
  if (!Converter) return false;
  const TTextPosition Saved = Position;
  TCustomConverter* C = AsCustom(Converter);
  if (!C) return false;
  TConverterReadEvent Source = C->OnRead;
  C->Clear();
  C->OnRead = Source;
  SetPosition(CharIndex < Position.CharPos ? NullTextPos : Saved);

  std::vector<char16_t> Scratch(65536);
  bool Ok = true;
  auto Reached = [&] { return C->Position.CharPos - C->Position.PendingLow; };
  int64_t Before = -1;
  while (Ok && Reached() < CharIndex && Reached() != Before) {
    Before = Reached();
    const int32_t Want = int32_t(std::min<int64_t>(65536, CharIndex - Reached()));
    int32_t Filled = 0;
    Ok = C->Convert(Scratch, Filled, Want);
  }
  Position = C->Position;
  // Reaching the target without decoding anything (the current position, or
  // the start after going back) counts as reached.
  if (Ok && Reached() == CharIndex) return true;
  C->Clear();
  C->OnRead = Source;
  SetPosition(Saved);
  return false;
}

// ---------------------------------------------------------------------------
// TLineReader

void TLineReader::Clear() {
  TStreamReader::Clear();
  BufPos = BufLen = 0;
}

bool TLineReader::ReadBuf() {
  const int32_t Kept = BufLen - BufPos;
  if (Kept > 0 && BufPos > 0) std::move(Buffer.begin() + BufPos, Buffer.begin() + BufLen, Buffer.begin());
  BufLen = std::max(Kept, 0);
  BufPos = 0;
  ReadNext(Buffer, BufLen, BufferSize);
  return BufLen > 0;
}

bool TLineReader::ReadWideString(String& Line) {
  Line.clear();
  if (BufPos >= BufLen && !ReadBuf()) return false;
  for (;;) {
    int32_t P = BufPos;
    while (P < BufLen && Buffer[P] != u'\r' && Buffer[P] != u'\n') ++P;
    Line.append(Buffer.data() + BufPos, size_t(P - BufPos));
    BufPos = P;
    if (P < BufLen) break;
    if (!ReadBuf()) return true;  // the text ended inside the line
  }
  const char16_t End = Buffer[BufPos++];
  if (BufPos >= BufLen) ReadBuf();
  if (BufPos < BufLen) {
    const char16_t C = Buffer[BufPos];
    if ((C == u'\r' || C == u'\n') && C != End) ++BufPos;
  }
  return true;
}

int32_t TLineReader::Skip(int32_t Count) {
  int32_t Done = 0;
  while (Done < Count) {
    if (BufPos >= BufLen && !ReadBuf()) break;
    const int32_t N = std::min(Count - Done, BufLen - BufPos);
    BufPos += N;
    Done += N;
  }
  return Done;
}
