#include "graphics/formats/PsdLoader.h"

#include <cstring>
#include <vector>

#include "files/Stream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/SysImage.h"

namespace {

uint32_t PsdBE16(const uint8_t* P) { return uint32_t(P[0]) << 8 | P[1]; }
uint32_t PsdBE32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

bool PsdRead(TStream* S, void* Buf, int64_t Count) {
  return Count >= 0 && Count <= INT32_MAX && S->ReadBuffer(Buf, int32_t(Count)) == int32_t(Count);
}

// The length-prefixed section at the stream's position: its bytes when
// Keep, else skipped; false when it runs past the end.
bool PsdSection(TStream* S, int64_t End, std::vector<uint8_t>* Keep) {
  uint8_t L[4];
  if (!PsdRead(S, L, 4)) return false;
  const int64_t Len = PsdBE32(L);
  if (S->GetPosition() + Len > End) return false;
  if (Keep) {
    Keep->resize(size_t(Len));
    return PsdRead(S, Keep->data(), Len);
  }
  S->SetPosition(S->GetPosition() + Len);
  return true;
}

// The ICC profile among the image resources ("8BIM" blocks, id 1039).
TByteArray PsdProfile(const std::vector<uint8_t>& R) {
  for (size_t At = 0; At + 12 <= R.size();) {
    if (std::memcmp(&R[At], "8BIM", 4) != 0) break;
    const uint32_t Id = PsdBE16(&R[At + 4]);
    // A Pascal name padded to an even length.
    size_t P = At + 6;
    const size_t NameLen = R[P];
    P += (NameLen + 2) & ~size_t(1);
    if (P + 4 > R.size()) break;
    const size_t Len = PsdBE32(&R[P]);
    P += 4;
    if (Len > R.size() - P) break;
    if (Id == 1039) return TByteArray(R.begin() + long(P), R.begin() + long(P + Len));
    At = P + ((Len + 1) & ~size_t(1));
  }
  return {};
}

// One PackBits row of Width bytes from Src (N bytes); false when it does
// not make exactly the row.
bool PsdUnpackRow(const uint8_t* Src, size_t N, uint8_t* Dst, size_t Width) {
  size_t I = 0, O = 0;
  while (I < N && O < Width) {
    const int8_t C = int8_t(Src[I++]);
    if (C >= 0) {
      const size_t Run = size_t(C) + 1;
      if (Run > N - I || Run > Width - O) return false;
      std::memcpy(Dst + O, Src + I, Run);
      I += Run;
      O += Run;
    } else if (C != -128) {
      const size_t Run = size_t(1 - C);
      if (I >= N || Run > Width - O) return false;
      std::memset(Dst + O, Src[I++], Run);
      O += Run;
    }
  }
  return O == Width;
}

TDirectBitmap* ReadPsd(TStream* S, TByteArray* Profile) {
  const int64_t End = S->GetSize();
  uint8_t H[26];
  if (!PsdRead(S, H, 26) || std::memcmp(H, "8BPS", 4) != 0 || PsdBE16(H + 4) != 1) return nullptr;
  const int32_t Channels = int32_t(PsdBE16(H + 12));
  const int64_t Height = PsdBE32(H + 14), Width = PsdBE32(H + 18);
  const uint32_t Depth = PsdBE16(H + 22), Mode = PsdBE16(H + 24);
  // Grey (1) and indexed (2) pictures have one colour channel, RGB (3)
  // three, CMYK (4) four.
  const int32_t Colours = Mode == 4 ? 4 : Mode == 3 ? 3 : Mode == 1 || Mode == 2 ? 1 : 0;
  if ((Depth != 8 && Depth != 16) || Colours == 0 || Channels < Colours || Channels > 56) return nullptr;
  if (Mode == 2 && Depth != 8) return nullptr;
  if (!IsPictureSizeAllowed(Width, Height)) return nullptr;
  std::vector<uint8_t> ModeData, Resources;
  if (!PsdSection(S, End, &ModeData) || !PsdSection(S, End, &Resources) || !PsdSection(S, End, nullptr))
    return nullptr;
  // An indexed picture's table: 256 reds, then the greens, then the blues.
  if (Mode == 2 && ModeData.size() != 768) return nullptr;
  uint8_t C2[2];
  if (!PsdRead(S, C2, 2)) return nullptr;
  // Uncompressed data is FFmpeg's to read.
  if (PsdBE16(C2) != 1) return nullptr;
  // The channels the picture takes: the colours and an alpha after them.
  const int32_t Used = Channels > Colours ? Colours + 1 : Colours;
  // 16-bit samples are big-endian: their high byte is the 8-bit value.
  const size_t Bytes = Depth / 8, Row = size_t(Width) * Bytes;
  // Every row of every channel has its byte count up front.
  const int64_t Rows = int64_t(Channels) * Height;
  if (S->GetPosition() + Rows * 2 > End) return nullptr;
  std::vector<uint8_t> Table(size_t(Rows) * 2);
  if (!PsdRead(S, Table.data(), Rows * 2)) return nullptr;
  std::vector<uint32_t> Lengths(static_cast<size_t>(Rows));
  int64_t Sum = 0;
  for (size_t I = 0; I < Lengths.size(); ++I) Sum += Lengths[I] = PsdBE16(&Table[I * 2]);
  // A PackBits pair makes at most 128 bytes.
  if (S->GetPosition() + Sum > End || Rows * int64_t(Row) > (Sum + Rows) * 64) return nullptr;
  const int64_t DataStart = S->GetPosition();
  auto* B = new TDirectBitmap(int32_t(Width), int32_t(Height), Used > Colours ? PF_BGRA8 : PF_BGR8);
  const int32_t Bpp = Used > Colours ? 4 : 3;
  std::vector<uint8_t> Packed, Line(Row);
  int64_t At = DataStart;
  for (int32_t Ch = 0; Ch < Used; ++Ch) {
    // Grey fills blue, green and red, an index its table's colour; RGB
    // channels go to bytes 2, 1, 0. CMYK samples are stored inverted (255
    // no ink): cyan, magenta and yellow go to red, green and blue as they
    // are, then black scales all three.
    const bool Alpha = Ch == Colours;
    for (int64_t Y = 0; Y < Height; ++Y) {
      const size_t N = Lengths[size_t(int64_t(Ch) * Height + Y)];
      Packed.resize(N);
      S->SetPosition(At);
      if (!PsdRead(S, Packed.data(), int64_t(N)) || !PsdUnpackRow(Packed.data(), N, Line.data(), Row)) {
        TRefObject::Free(B);
        return nullptr;
      }
      At += int64_t(N);
      uint8_t* D = B->Row8(int32_t(Y));
      for (size_t X = 0; X < size_t(Width); ++X, D += Bpp) {
        const uint8_t V = Line[X * Bytes];
        if (Alpha) {
          D[3] = V;
        } else if (Mode == 2) {
          D[0] = ModeData[512 + V];
          D[1] = ModeData[256 + V];
          D[2] = ModeData[V];
        } else if (Colours == 1) {
          D[0] = D[1] = D[2] = V;
        } else if (Ch == 3) {
          for (int I = 0; I < 3; ++I) D[I] = uint8_t((D[I] * V + 127) / 255);
        } else {
          D[2 - Ch] = V;
        }
      }
    }
  }
  // A CMYK picture's profile describes ink, not the RGB made here.
  if (Profile) *Profile = Mode == 4 ? TByteArray() : PsdProfile(Resources);
  return B;
}

}  // namespace

TDirectBitmap* LoadPsdBitmap(TStream* Stream, TByteArray* Profile) {
  if (!Stream) return nullptr;
  const int64_t P = Stream->GetPosition();
  TDirectBitmap* B = nullptr;
  try {
    B = ReadPsd(Stream, Profile);
  } catch (const std::exception&) {
    B = nullptr;
  }
  if (!B) Stream->SetPosition(P);
  return B;
}

TBitmapStore* LoadPsdStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  TByteArray Profile;
  TDirectBitmap* B = LoadPsdBitmap(Src, &Profile);
  if (!B) return nullptr;
  auto* Store = new TWrapperBitmapStore(FN, B, true, AFilter);
  if (!Profile.empty()) Store->ColorProfile = ColorProfileData2ColorProfile(Profile, FN);
  if (TakeOwnership) TRefObject::Free(Src);
  return Store;
}
