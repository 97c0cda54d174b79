#include "files/ZipIOStream.h"

#include <algorithm>
#include <vector>

void TZipIOStream::ReadBuffer(void* Buffer, int32_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EStreamReadError(u"Stream read error");
}

void TZipIOStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EStreamWriteError(u"Stream write error");
}

int64_t TZipIOStream::GetSize() {
  int64_t Pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t Result = Seek(0, TSeekOrigin::soEnd);
  Seek(Pos, TSeekOrigin::soBeginning);
  return Result;
}

int64_t TZipIOStream::CopyFrom(TZipIOStream* Source, int64_t Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  const int64_t Total = Count;
  std::vector<uint8_t> Buf(size_t(std::min<int64_t>(std::max<int64_t>(Count, 1), 1 << 16)));
  while (Count > 0) {
    int32_t N = int32_t(std::min<int64_t>(Count, int64_t(Buf.size())));
    Source->ReadBuffer(Buf.data(), N);
    WriteBuffer(Buf.data(), N);
    Count -= N;
  }
  return Total;
}
