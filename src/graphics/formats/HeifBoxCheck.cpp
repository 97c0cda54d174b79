#include "graphics/formats/HeifBoxCheck.h"

#include <cstring>
#include <map>
#include <vector>

#include "files/Stream.h"
#include "graphics/formats/PictureLimits.h"

namespace {

// A big-endian reader over a byte range; every read past the end fails the
// reader for good.
class THeifBytes {
public:
  THeifBytes(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  bool Ok() const { return FOk; }
  size_t Pos() const { return FPos; }
  size_t Left() const { return FOk ? FSize - FPos : 0; }
  uint64_t Read(int Bytes) {
    if (!FOk || Bytes < 0 || size_t(Bytes) > FSize - FPos) {
      FOk = false;
      return 0;
    }
    uint64_t V = 0;
    for (int I = 0; I < Bytes; ++I) V = (V << 8) | FData[FPos++];
    return V;
  }
  void Skip(size_t N) {
    if (!FOk || N > FSize - FPos) {
      FOk = false;
      return;
    }
    FPos += N;
  }

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
  bool FOk = true;
};

struct THeifBox {
  char Type[5] = {};
  size_t Body = 0;  // first byte after the header
  size_t End = 0;
};

// The boxes of Data[Begin, End): false when one does not lie inside.
bool SplitHeifBoxes(const uint8_t* Data, size_t Begin, size_t End, std::vector<THeifBox>& Out, std::string& Why) {
  size_t P = Begin;
  while (P < End) {
    if (End - P < 8) {
      Why = "a box header runs past its parent";
      return false;
    }
    uint64_t Size = (uint64_t(Data[P]) << 24) | (uint64_t(Data[P + 1]) << 16) | (uint64_t(Data[P + 2]) << 8) | Data[P + 3];
    size_t Header = 8;
    if (Size == 1) {
      if (End - P < 16) {
        Why = "a box header runs past its parent";
        return false;
      }
      Size = 0;
      for (int I = 0; I < 8; ++I) Size = (Size << 8) | Data[P + 8 + size_t(I)];
      Header = 16;
    } else if (Size == 0) {
      Size = End - P;
    }
    if (Size < Header || Size > End - P) {
      Why = "a box's size runs past its parent";
      return false;
    }
    THeifBox B;
    std::memcpy(B.Type, Data + P + 4, 4);
    B.Body = P + Header;
    B.End = P + size_t(Size);
    Out.push_back(B);
    P += size_t(Size);
  }
  return true;
}

bool IsHeifBoxType(const THeifBox& B, const char* T) { return std::memcmp(B.Type, T, 4) == 0; }

struct THeifExtent {
  int Method = 0;
  uint64_t Offset = 0, Length = 0;
};

class THeifChecker {
public:
  THeifChecker(TStream* S, int64_t Start, int64_t Size) : FStream(S), FStart(Start), FSize(Size) {}
  bool Run(std::string& Why);

private:
  bool ReadAt(int64_t Pos, void* Out, int32_t N) {
    if (Pos < 0 || N < 0 || Pos > FSize - N) return false;
    FStream->SetPosition(FStart + Pos);
    return FStream->ReadBuffer(Out, N) == N;
  }
  bool CheckMeta(const std::vector<uint8_t>& M, std::string& Why);
  bool CheckIinf(const uint8_t* D, const THeifBox& B, std::string& Why);
  bool CheckIloc(const uint8_t* D, const THeifBox& B, std::string& Why);
  bool CheckIpco(const uint8_t* D, const THeifBox& B, std::string& Why);
  bool CheckIpma(const uint8_t* D, const THeifBox& B, std::string& Why);
  bool CheckIref(const uint8_t* D, const THeifBox& B, std::string& Why);
  bool CheckGrids(const uint8_t* D, std::string& Why);

  TStream* FStream;
  int64_t FStart, FSize;
  size_t FIdatBody = 0, FIdatSize = 0;
  bool FHaveIdat = false;
  std::map<uint32_t, bool> FGridItems;              // item ID -> is a grid
  std::map<uint32_t, THeifExtent> FFirstExtent;         // item ID -> its first extent
};

bool THeifChecker::CheckIinf(const uint8_t* D, const THeifBox& B, std::string& Why) {
  THeifBytes R(D + B.Body, B.End - B.Body);
  const int Version = int(R.Read(1));
  R.Skip(3);
  const uint64_t Count = R.Read(Version == 0 ? 2 : 4);
  // An item information entry takes at least 12 bytes.
  if (!R.Ok() || Count > HeifMaxItems || Count > R.Left() / 12) {
    Why = "the item information declares more items than it can hold";
    return false;
  }
  std::vector<THeifBox> Entries;
  if (!SplitHeifBoxes(D, B.Body + R.Pos(), B.End, Entries, Why)) return false;
  for (const THeifBox& E : Entries) {
    if (!IsHeifBoxType(E, "infe")) continue;
    THeifBytes I(D + E.Body, E.End - E.Body);
    const int V = int(I.Read(1));
    I.Skip(3);
    if (V < 2) continue;
    const uint32_t Id = uint32_t(I.Read(V == 2 ? 2 : 4));
    I.Skip(2);
    char Type[4] = {};
    for (char& C : Type) C = char(I.Read(1));
    if (I.Ok() && std::memcmp(Type, "grid", 4) == 0) FGridItems[Id] = true;
  }
  return true;
}

bool THeifChecker::CheckIloc(const uint8_t* D, const THeifBox& B, std::string& Why) {
  THeifBytes R(D + B.Body, B.End - B.Body);
  const int Version = int(R.Read(1));
  R.Skip(3);
  const int Sizes = int(R.Read(1)), More = int(R.Read(1));
  const int OffsetSize = Sizes >> 4, LengthSize = Sizes & 15, BaseSize = More >> 4;
  const int IndexSize = Version >= 1 ? More & 15 : 0;
  for (int S : {OffsetSize, LengthSize, BaseSize, IndexSize})
    if (S != 0 && S != 4 && S != 8) {
      Why = "the item locations use a field size other than 0, 4 or 8";
      return false;
    }
  const uint64_t Count = R.Read(Version < 2 ? 2 : 4);
  if (!R.Ok() || Count > HeifMaxItems) {
    Why = "the item locations declare too many items";
    return false;
  }
  uint64_t Extents = 0;
  for (uint64_t I = 0; I < Count && R.Ok(); ++I) {
    const uint32_t Id = uint32_t(R.Read(Version < 2 ? 2 : 4));
    int Method = 0;
    if (Version >= 1) Method = int(R.Read(2) & 15);
    R.Skip(2);  // data reference index
    const uint64_t Base = R.Read(BaseSize);
    const uint64_t N = R.Read(2);
    Extents += N;
    if (!R.Ok() || Extents > HeifMaxExtents) {
      Why = "the item locations declare too many extents";
      return false;
    }
    for (uint64_t E = 0; E < N && R.Ok(); ++E) {
      if (IndexSize) R.Skip(size_t(IndexSize));
      const uint64_t Offset = R.Read(OffsetSize), Length = R.Read(LengthSize);
      if (!R.Ok()) break;
      const uint64_t Limit = Method == 0 ? uint64_t(FSize) : Method == 1 ? uint64_t(FIdatSize) : UINT64_MAX;
      if (Method == 1 && !FHaveIdat) {
        Why = "an item lies in item data the file does not have";
        return false;
      }
      if (Method <= 1 && (Base > Limit || Offset > Limit - Base || Length > Limit - Base - Offset)) {
        Why = Method == 0 ? "an item's data lies past the end of the file" : "an item's data lies past its item data";
        return false;
      }
      if (E == 0) FFirstExtent[Id] = {Method, Base + Offset, Length};
    }
  }
  if (!R.Ok()) {
    Why = "the item locations run past their box";
    return false;
  }
  return true;
}

bool THeifChecker::CheckIpco(const uint8_t* D, const THeifBox& B, std::string& Why) {
  std::vector<THeifBox> Props;
  if (!SplitHeifBoxes(D, B.Body, B.End, Props, Why)) return false;
  for (const THeifBox& P : Props) {
    if (!IsHeifBoxType(P, "ispe")) continue;
    THeifBytes R(D + P.Body, P.End - P.Body);
    R.Skip(4);
    const uint64_t W = R.Read(4), H = R.Read(4);
    if (!R.Ok() || !IsPictureSizeWithinCap(int64_t(W), int64_t(H))) {
      Why = "an image size is outside the picture limits (" + std::to_string(W) + " x " + std::to_string(H) + ")";
      return false;
    }
  }
  return true;
}

bool THeifChecker::CheckIpma(const uint8_t* D, const THeifBox& B, std::string& Why) {
  THeifBytes R(D + B.Body, B.End - B.Body);
  const int Version = int(R.Read(1));
  const uint64_t Flags = R.Read(3);
  const uint64_t Count = R.Read(4);
  if (!R.Ok() || Count > HeifMaxItems) {
    Why = "the property associations declare too many items";
    return false;
  }
  for (uint64_t I = 0; I < Count && R.Ok(); ++I) {
    R.Skip(Version < 1 ? 2 : 4);
    const uint64_t N = R.Read(1);
    R.Skip(size_t(N) * ((Flags & 1) ? 2 : 1));
  }
  if (!R.Ok()) {
    Why = "the property associations run past their box";
    return false;
  }
  return true;
}

bool THeifChecker::CheckIref(const uint8_t* D, const THeifBox& B, std::string& Why) {
  THeifBytes R(D + B.Body, B.End - B.Body);
  const int Version = int(R.Read(1));
  R.Skip(3);
  std::vector<THeifBox> Refs;
  if (!R.Ok() || !SplitHeifBoxes(D, B.Body + 4, B.End, Refs, Why)) return false;
  for (const THeifBox& F : Refs) {
    THeifBytes E(D + F.Body, F.End - F.Body);
    const int IdSize = Version == 0 ? 2 : 4;
    E.Skip(size_t(IdSize));
    const uint64_t N = E.Read(2);
    if (!E.Ok() || N > HeifMaxItems || N > E.Left() / size_t(IdSize)) {
      Why = "an item reference declares more items than it holds";
      return false;
    }
  }
  return true;
}

bool THeifChecker::CheckGrids(const uint8_t* D, std::string& Why) {
  for (const auto& [Id, IsGrid] : FGridItems) {
    if (!IsGrid) continue;
    auto It = FFirstExtent.find(Id);
    if (It == FFirstExtent.end()) continue;  // libheif refuses a grid without data
    uint8_t G[12] = {};
    const THeifExtent& E = It->second;
    const size_t Want = size_t(std::min<uint64_t>(E.Length ? E.Length : 12, 12));
    if (Want < 8) {
      Why = "a grid's description is too short";
      return false;
    }
    if (E.Method == 0) {
      if (!ReadAt(int64_t(E.Offset), G, int32_t(Want))) {
        Why = "a grid's description lies past the end of the file";
        return false;
      }
    } else if (E.Method == 1) {
      if (E.Offset + Want > FIdatSize) {
        Why = "a grid's description lies past its item data";
        return false;
      }
      std::memcpy(G, D + FIdatBody + E.Offset, Want);
    } else {
      continue;
    }
    THeifBytes R(G, Want);
    R.Skip(1);
    const uint64_t Flags = R.Read(1), Rows = R.Read(1) + 1, Cols = R.Read(1) + 1;
    const uint64_t W = R.Read((Flags & 1) ? 4 : 2), H = R.Read((Flags & 1) ? 4 : 2);
    if (!R.Ok()) {
      Why = "a grid's description is too short";
      return false;
    }
    if (Rows * Cols > HeifMaxGridTiles) {
      Why = "a grid has too many tiles";
      return false;
    }
    if (!IsPictureSizeWithinCap(int64_t(W), int64_t(H))) {
      Why = "a grid's size is outside the picture limits (" + std::to_string(W) + " x " + std::to_string(H) + ")";
      return false;
    }
  }
  return true;
}

bool THeifChecker::CheckMeta(const std::vector<uint8_t>& M, std::string& Why) {
  const uint8_t* D = M.data();
  std::vector<THeifBox> Boxes;
  if (M.size() < 4 || !SplitHeifBoxes(D, 4, M.size(), Boxes, Why)) {
    if (Why.empty()) Why = "the meta box is too short";
    return false;
  }
  // The item data first: item locations may point into it.
  for (const THeifBox& B : Boxes)
    if (IsHeifBoxType(B, "idat")) {
      FHaveIdat = true;
      FIdatBody = B.Body;
      FIdatSize = B.End - B.Body;
    }
  for (const THeifBox& B : Boxes) {
    if (IsHeifBoxType(B, "iinf") && !CheckIinf(D, B, Why)) return false;
    if (IsHeifBoxType(B, "iloc") && !CheckIloc(D, B, Why)) return false;
    if (IsHeifBoxType(B, "iref") && !CheckIref(D, B, Why)) return false;
    if (IsHeifBoxType(B, "iprp")) {
      std::vector<THeifBox> Parts;
      if (!SplitHeifBoxes(D, B.Body, B.End, Parts, Why)) return false;
      for (const THeifBox& P : Parts) {
        if (IsHeifBoxType(P, "ipco") && !CheckIpco(D, P, Why)) return false;
        if (IsHeifBoxType(P, "ipma") && !CheckIpma(D, P, Why)) return false;
      }
    }
  }
  return CheckGrids(D, Why);
}

bool THeifChecker::Run(std::string& Why) {
  int64_t P = 0;
  bool First = true, HaveMeta = false;
  while (P < FSize) {
    uint8_t H[16] = {};
    if (FSize - P < 8 || !ReadAt(P, H, 8)) {
      Why = "a box header runs past the end of the file";
      return false;
    }
    uint64_t Size = (uint64_t(H[0]) << 24) | (uint64_t(H[1]) << 16) | (uint64_t(H[2]) << 8) | H[3];
    int64_t Header = 8;
    if (Size == 1) {
      if (FSize - P < 16 || !ReadAt(P + 8, H + 8, 8)) {
        Why = "a box header runs past the end of the file";
        return false;
      }
      Size = 0;
      for (int I = 8; I < 16; ++I) Size = (Size << 8) | H[I];
      Header = 16;
    } else if (Size == 0) {
      Size = uint64_t(FSize - P);
    }
    if (Size < uint64_t(Header) || Size > uint64_t(FSize - P)) {
      Why = "a box's size runs past the end of the file";
      return false;
    }
    if (First && std::memcmp(H + 4, "ftyp", 4) != 0) {
      Why = "the file does not start with a file type box";
      return false;
    }
    First = false;
    if (std::memcmp(H + 4, "meta", 4) == 0) {
      if (HaveMeta) {
        Why = "the file has more than one meta box";
        return false;
      }
      HaveMeta = true;
      const int64_t Body = int64_t(Size) - Header;
      if (Body > HeifMaxMetaSize) {
        Why = "the meta box is too large";
        return false;
      }
      std::vector<uint8_t> M(static_cast<size_t>(Body));
      if (Body > 0 && !ReadAt(P + Header, M.data(), int32_t(Body))) {
        Why = "the meta box runs past the end of the file";
        return false;
      }
      if (!CheckMeta(M, Why)) return false;
    }
    P += int64_t(Size);
  }
  if (!HaveMeta) {
    Why = "the file has no meta box";
    return false;
  }
  return true;
}

}  // namespace

bool CheckHeifBoxes(TStream* Stream, int64_t Start, int64_t Size, std::string& Why) {
  Why.clear();
  if (!Stream || Size <= 0) {
    Why = "the file is empty";
    return false;
  }
  const int64_t Was = Stream->GetPosition();
  bool Ok = false;
  try {
    Ok = THeifChecker(Stream, Start, Size).Run(Why);
  } catch (...) {
    Ok = false;
    if (Why.empty()) Why = "the file cannot be read";
  }
  Stream->SetPosition(Was);
  return Ok;
}
