#include "graphics/formats/CodedPictureSize.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Bits most significant first; a read past the end fails the reader for
// good (and reads as 0).
class TBitReader {
public:
  TBitReader(const uint8_t* Data, size_t Size) : FData(Data), FBits(Size * 8) {}
  bool Ok() const { return FOk; }
  uint64_t Bits(int N) {
    uint64_t V = 0;
    for (int I = 0; I < N; ++I) {
      if (FPos >= FBits) {
        FOk = false;
        return 0;
      }
      V = (V << 1) | ((FData[FPos >> 3] >> (7 - (FPos & 7))) & 1);
      ++FPos;
    }
    return V;
  }
  // Exp-Golomb (HEVC's ue(v)); more than 32 leading zeros fail.
  uint64_t Golomb() {
    int Zeros = 0;
    while (FOk && Bits(1) == 0)
      if (++Zeros > 32) FOk = false;
    return FOk ? (uint64_t(1) << Zeros) - 1 + Bits(Zeros) : 0;
  }
  // AV1's uvlc().
  uint64_t Uvlc() {
    int Zeros = 0;
    while (FOk && Bits(1) == 0) ++Zeros;
    if (Zeros >= 32) return 0xFFFFFFFFu;
    return FOk ? Bits(Zeros) + (uint64_t(1) << Zeros) - 1 : 0;
  }

private:
  const uint8_t* FData;
  size_t FBits;
  size_t FPos = 0;
  bool FOk = true;
};

bool ParseAv1SequenceHeader(const uint8_t* Data, size_t Size, TCodedPictureSize& Out) {
  TBitReader R(Data, Size);
  R.Bits(3);  // seq_profile
  R.Bits(1);  // still_picture
  const bool Reduced = R.Bits(1);
  if (Reduced) {
    R.Bits(5);  // seq_level_idx[0]
  } else {
    bool DecoderModel = false;
    int DelayLength = 0;
    if (R.Bits(1)) {  // timing_info_present_flag
      R.Bits(32);     // num_units_in_display_tick
      R.Bits(32);     // time_scale
      if (R.Bits(1)) R.Uvlc();  // equal_picture_interval: num_ticks_per_picture_minus_1
      DecoderModel = R.Bits(1);
      if (DecoderModel) {
        DelayLength = int(R.Bits(5)) + 1;
        R.Bits(32);  // num_units_in_decoding_tick
        R.Bits(5);   // buffer_removal_time_length_minus_1
        R.Bits(5);   // frame_presentation_time_length_minus_1
      }
    }
    const bool InitialDelay = R.Bits(1);
    const int Points = int(R.Bits(5)) + 1;
    for (int I = 0; I < Points && R.Ok(); ++I) {
      R.Bits(12);  // operating_point_idc
      if (R.Bits(5) > 7) R.Bits(1);  // seq_level_idx, seq_tier
      if (DecoderModel && R.Bits(1)) {
        R.Bits(DelayLength);  // decoder_buffer_delay
        R.Bits(DelayLength);  // encoder_buffer_delay
        R.Bits(1);            // low_delay_mode_flag
      }
      if (InitialDelay && R.Bits(1)) R.Bits(4);
    }
  }
  const int WidthBits = int(R.Bits(4)) + 1, HeightBits = int(R.Bits(4)) + 1;
  const uint64_t W = R.Bits(WidthBits) + 1, H = R.Bits(HeightBits) + 1;
  if (!R.Ok()) return false;
  Out = {W, H, W, H};
  return true;
}

// LEB128 as AV1 codes sizes (at most 8 bytes); false past the end.
bool ReadLeb128(const uint8_t* Data, size_t Size, size_t& Pos, uint64_t& Value) {
  Value = 0;
  for (int I = 0; I < 8; ++I) {
    if (Pos >= Size) return false;
    const uint8_t B = Data[Pos++];
    Value |= uint64_t(B & 0x7F) << (7 * I);
    if (!(B & 0x80)) return true;
  }
  return false;
}

// Removes HEVC's emulation prevention bytes (0 0 3 -> 0 0).
std::vector<uint8_t> Unescape(const uint8_t* Data, size_t Size) {
  std::vector<uint8_t> Out;
  Out.reserve(Size);
  int Zeros = 0;
  for (size_t I = 0; I < Size; ++I) {
    if (Zeros >= 2 && Data[I] == 3) {
      Zeros = 0;
      continue;
    }
    Zeros = Data[I] == 0 ? Zeros + 1 : 0;
    Out.push_back(Data[I]);
  }
  return Out;
}

bool ParseHevcSps(const uint8_t* Nal, size_t Size, TCodedPictureSize& Out) {
  if (Size < 2) return false;
  const std::vector<uint8_t> Rbsp = Unescape(Nal + 2, Size - 2);  // past the NAL unit header
  TBitReader R(Rbsp.data(), Rbsp.size());
  R.Bits(4);  // sps_video_parameter_set_id
  const int SubLayers = int(R.Bits(3));
  R.Bits(1);  // sps_temporal_id_nesting_flag
  // profile_tier_level: the general part, then what each sub-layer has.
  R.Bits(96);
  bool ProfilePresent[8] = {}, LevelPresent[8] = {};
  for (int I = 0; I < SubLayers; ++I) {
    ProfilePresent[I] = R.Bits(1);
    LevelPresent[I] = R.Bits(1);
  }
  if (SubLayers > 0)
    for (int I = SubLayers; I < 8; ++I) R.Bits(2);
  for (int I = 0; I < SubLayers; ++I) {
    if (ProfilePresent[I]) R.Bits(88);
    if (LevelPresent[I]) R.Bits(8);
  }
  R.Golomb();  // sps_seq_parameter_set_id
  const uint64_t Chroma = R.Golomb();
  bool Separate = false;
  if (Chroma == 3) Separate = R.Bits(1);
  const uint64_t W = R.Golomb(), H = R.Golomb();
  uint64_t Left = 0, Right = 0, Top = 0, Bottom = 0;
  if (R.Bits(1)) {
    Left = R.Golomb();
    Right = R.Golomb();
    Top = R.Golomb();
    Bottom = R.Golomb();
  }
  if (!R.Ok() || Chroma > 3 || W == 0 || H == 0) return false;
  const uint64_t SubW = !Separate && (Chroma == 1 || Chroma == 2) ? 2 : 1, SubH = !Separate && Chroma == 1 ? 2 : 1;
  // Offsets are at most 2^32 each: the products cannot overflow.
  const uint64_t CropW = SubW * (Left + Right), CropH = SubH * (Top + Bottom);
  if (CropW >= W || CropH >= H) return false;
  Out = {W, H, W - CropW, H - CropH};
  return true;
}

// The most bytes of one header read: a sequence header or a sequence
// parameter set states its size well within them.
constexpr size_t CodedHeaderBytes = 4096;

void AddSize(std::vector<TCodedPictureSize>& Sizes, const TCodedPictureSize& C) {
  if (std::find(Sizes.begin(), Sizes.end(), C) == Sizes.end()) Sizes.push_back(C);
}

// Reads the header of Length bytes at Pos (at most CodedHeaderBytes of it)
// through Parse.
bool ParseHeaderAt(const TCodedStreamRead& Read, uint64_t Pos, uint64_t Length,
                   bool (*Parse)(const uint8_t*, size_t, TCodedPictureSize&), std::vector<TCodedPictureSize>& Sizes) {
  std::vector<uint8_t> Header(size_t(std::min<uint64_t>(Length, CodedHeaderBytes)));
  TCodedPictureSize C;
  if (!Read(Pos, Header.data(), Header.size()) || !Parse(Header.data(), Header.size(), C)) return false;
  AddSize(Sizes, C);
  return true;
}

}  // namespace

TCodedStreamRead CodedBytesReader(const uint8_t* Data, size_t Size) {
  return [Data, Size](uint64_t Pos, uint8_t* Out, size_t Count) {
    if (Pos > Size || Count > Size - Pos) return false;
    if (Count) std::memcpy(Out, Data + Pos, Count);
    return true;
  };
}

bool ReadAv1SequenceSizes(const TCodedStreamRead& Read, uint64_t Size, std::vector<TCodedPictureSize>& Sizes) {
  uint64_t Pos = 0;
  while (Pos < Size) {
    // The OBU header, its extension and its size field: at most 10 bytes.
    uint8_t Head[10] = {};
    const size_t Got = size_t(std::min<uint64_t>(sizeof(Head), Size - Pos));
    if (!Read(Pos, Head, Got)) return true;
    size_t At = 0;
    const uint8_t Header = Head[At++];
    if (Header & 0x80) return true;  // obu_forbidden_bit: a decoder stops here
    const int Type = (Header >> 3) & 15;
    if (Header & 4) ++At;  // obu_extension_header
    uint64_t Length = 0;
    if (Header & 2) {
      if (!ReadLeb128(Head, Got, At, Length)) return true;
    } else {
      Length = At <= Size - Pos ? Size - Pos - At : 0;
    }
    if (At > Size - Pos || Length > Size - Pos - At) return true;
    if (Type == 1 && !ParseHeaderAt(Read, Pos + At, Length, &ParseAv1SequenceHeader, Sizes)) return false;
    Pos += At + Length;
  }
  return true;
}

bool ReadAv1ConfigSizes(const uint8_t* Data, size_t Size, std::vector<TCodedPictureSize>& Sizes) {
  return Size <= 4 || ReadAv1SequenceSizes(CodedBytesReader(Data + 4, Size - 4), Size - 4, Sizes);
}

bool ReadHevcConfigSizes(const uint8_t* Data, size_t Size, std::vector<TCodedPictureSize>& Sizes) {
  // 22 bytes of profile and stream facts, then the arrays of NAL units.
  if (Size < 23) return true;
  size_t Pos = 22;
  const int Arrays = Data[Pos++];
  for (int A = 0; A < Arrays; ++A) {
    if (Size - Pos < 3) return true;
    const int Count = (Data[Pos + 1] << 8) | Data[Pos + 2];
    Pos += 3;
    for (int N = 0; N < Count; ++N) {
      if (Size - Pos < 2) return true;
      const size_t Length = size_t((Data[Pos] << 8) | Data[Pos + 1]);
      Pos += 2;
      if (Length > Size - Pos) return true;
      // The NAL unit's own type, whatever array it is listed in.
      TCodedPictureSize C;
      if (Length >= 2 && ((Data[Pos] >> 1) & 0x3F) == 33) {
        if (!ParseHevcSps(Data + Pos, Length, C)) return false;
        AddSize(Sizes, C);
      }
      Pos += Length;
    }
  }
  return true;
}

bool ReadHevcNalSizes(const TCodedStreamRead& Read, uint64_t Size, std::vector<TCodedPictureSize>& Sizes) {
  uint64_t Pos = 0;
  while (Size - Pos >= 4) {
    uint8_t Head[6] = {};
    const size_t Got = size_t(std::min<uint64_t>(sizeof(Head), Size - Pos));
    if (!Read(Pos, Head, Got)) return true;
    const uint64_t Length = (uint64_t(Head[0]) << 24) | (uint64_t(Head[1]) << 16) | (uint64_t(Head[2]) << 8) | Head[3];
    if (Length > Size - Pos - 4) return true;
    if (Length >= 2 && Got == 6 && ((Head[4] >> 1) & 0x3F) == 33 &&
        !ParseHeaderAt(Read, Pos + 4, Length, &ParseHevcSps, Sizes))
      return false;
    Pos += 4 + Length;
  }
  return true;
}
