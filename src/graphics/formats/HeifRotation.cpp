/*
 * Works out a picture's clockwise rotation from the nested boxes of a HEIF file without decoding
 * it. FindHeifBox scans one level and leaves the stream at the content of the box it found, so the
 * search one level down starts at the stream's position and stops at the end just returned. The
 * two rotation readers turn missing boxes and exceptions into 0.
 */
#include "graphics/formats/HeifRotation.h"

#include <cstring>

#include "base/CaseFolding.h"
#include "files/FileUtils.h"
#include "files/Stream.h"

bool IsHeifExt(const String& FileName) {
  const String E = ExtractFileExt(FileName);
  return CompareFold(E, u".heic") || CompareFold(E, u".heif") || CompareFold(E, u".avif");
}

bool IsHeicExt(const String& FileName) {
  const String E = ExtractFileExt(FileName);
  return CompareFold(E, u".heic") || CompareFold(E, u".heif");
}

bool FindHeifBox(TStream* Stream, int64_t Start, int64_t End, const char* Type, int64_t& BoxEnd) {
  int64_t Pos = Start;
  while (Pos + 8 <= End) {
    Stream->SetPosition(Pos);
    uint8_t H[8];
    if (Stream->ReadBuffer(H, 8) != 8) return false;
    uint64_t Size = uint32_t(H[0]) << 24 | uint32_t(H[1]) << 16 | uint32_t(H[2]) << 8 | H[3];
    int64_t Header = 8;
    if (Size == 1 && Pos + 16 <= End) {
      uint8_t L[8];
      if (Stream->ReadBuffer(L, 8) != 8) return false;
      Size = 0;
      for (int I = 0; I < 8; ++I) Size = Size << 8 | L[I];
      Header = 16;
    } else if (Size == 0) {
      Size = uint64_t(End - Pos);
    }
    // A size counts its own header, so a smaller one is refused; accepting 0 would stop Pos from
    // advancing. The unsigned comparison also refuses 64-bit sizes with the top bit set. Size 1
    // without room for the long header ends here too.
    if (Size < uint64_t(Header) || Size > uint64_t(End - Pos)) return false;
    if (std::memcmp(H + 4, Type, 4) == 0) {
      Stream->SetPosition(Pos + Header);
      BoxEnd = Pos + int64_t(Size);
      return true;
    }
    Pos += int64_t(Size);
  }
  return false;
}

bool FindHeifPropertyContainer(TStream* Stream, int64_t& End) {
  const int64_t Size = Stream->GetSize();
  if (Size < 16) return false;
  int64_t MetaEnd = 0, IprpEnd = 0;
  if (!FindHeifBox(Stream, 0, Size, "meta", MetaEnd)) return false;
  if (MetaEnd - Stream->GetPosition() < 4) return false;
  // The 4 bytes skipped are the version and flags of a full box, which come before its children.
  const int64_t MetaBody = Stream->GetPosition() + 4;
  if (!FindHeifBox(Stream, MetaBody, MetaEnd, "iprp", IprpEnd)) return false;
  return FindHeifBox(Stream, Stream->GetPosition(), IprpEnd, "ipco", End);
}

int32_t ReadHeifRotation(TStream* Stream) {
  if (!Stream) return 0;
  const int64_t P = Stream->GetPosition();
  int32_t Angle = -1;
  try {
    int64_t IpcoEnd = 0, IrotEnd = 0;
    if (FindHeifPropertyContainer(Stream, IpcoEnd) &&
        FindHeifBox(Stream, Stream->GetPosition(), IpcoEnd, "irot", IrotEnd) && IrotEnd - Stream->GetPosition() >= 1)
      Angle = (Stream->ReadByte() & 3) * 90;
  } catch (const std::exception&) {
    Angle = -1;
  }
  Stream->SetPosition(P);
  // The property counts quarter turns anticlockwise: a stored 1 gives 90 and returns 270, while a
  // stored 0 gives 360 and wraps to 0.
  return Angle < 0 ? 0 : (360 - Angle) % 360;
}

int32_t ReadHeifRotationFromFile(const String& FileName, bool OnlyHeif) {
  if (OnlyHeif && !IsHeifExt(FileName)) return 0;
  if (!FileExists(FileName)) return 0;
  TStream* S = nullptr;
  int32_t R = 0;
  try {
    S = ReadFile(FileName);
    if (S) R = ReadHeifRotation(S);
  } catch (const std::exception&) {
    R = 0;
  }
  TRefObject::Free(S);
  return R;
}
