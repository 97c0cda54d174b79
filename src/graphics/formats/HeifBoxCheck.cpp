#include "graphics/formats/HeifBoxCheck.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "files/Stream.h"
#include "graphics/formats/CodedPictureSize.h"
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
  uint64_t Offset = 0, Length = 0;  // a length of 0 runs to the end of its data
};

// The item types libheif decodes as pictures: coded images and the three
// derivations.
bool IsDecodedItemType(const std::string& Type) {
  for (const char* T : {"hvc1", "av01", "grid", "iden", "iovl"})
    if (Type == T) return true;
  return false;
}

// A four-character type as a reason shows it.
std::string ShownType(const std::string& Type) {
  std::string S;
  for (char C : Type) S += C >= 32 && C < 127 ? C : '?';
  return S;
}

std::string SizeText(uint64_t W, uint64_t H) { return std::to_string(W) + " x " + std::to_string(H); }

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
  bool CheckDerivations(std::string& Why);
  int DerivationDepth(uint32_t Id, std::set<uint32_t>& Path, std::string& Why);
  struct TItemStream;
  TCodedStreamRead ItemReader(const uint8_t* D, uint32_t Id, uint64_t& Size, std::shared_ptr<TItemStream>& Keep);
  bool ReadItem(const uint8_t* D, uint32_t Id, size_t Max, std::vector<uint8_t>& Out, std::string& Why);
  bool ItemSize(uint32_t Id, uint64_t& W, uint64_t& H) const;
  bool CheckCanvas(uint32_t Id, const char* What, uint64_t W, uint64_t H, std::string& Why) const;
  bool CheckGrids(const uint8_t* D, std::string& Why);
  bool CheckOverlays(const uint8_t* D, std::string& Why);

  struct TProperty {
    char Type[4] = {};
    size_t Body = 0, End = 0;  // in the meta box's bytes
    bool IsIspe = false;
    uint64_t W = 0, H = 0;
  };
  const TProperty* FindProperty(uint32_t Id, const char* Type) const;
  bool CheckCodedItems(const uint8_t* D, std::string& Why);

  TStream* FStream;
  int64_t FStart, FSize;
  size_t FIdatBody = 0, FIdatSize = 0;
  bool FHaveIdat = false;
  bool FHavePrimary = false;
  uint32_t FPrimary = 0;
  std::map<uint32_t, std::string> FItemTypes;                // declared items: ID -> type ("" before version 2)
  std::map<uint32_t, std::vector<THeifExtent>> FExtents;     // item ID -> its extents
  std::map<uint32_t, std::vector<uint32_t>> FDerivedFrom;    // item ID -> the items its "dimg" names, in order
  std::map<uint32_t, std::vector<uint32_t>> FAssociations;  // item ID -> its property indexes (from 1)
  std::vector<TProperty> FProperties;                        // "ipco" in order
  std::map<uint32_t, int> FDepth;                            // derivation depths found
  std::map<uint32_t, std::vector<uint32_t>> FAuxiliaries;    // item ID -> the auxiliary images ("auxl") of it
  std::map<uint32_t, uint64_t> FDecodes;                     // decode counts found
  uint64_t DecodeCount(uint32_t Id, std::set<uint32_t>& Path);
};

// The longest chain of derived images followed (an "iden" of a grid of
// coded tiles is two).
constexpr int HeifMaxDerivationDepth = 8;

// libheif (Debian's 1.15) makes at most 2000 image decodes for one picture
// (a derived image and each image it names, as often as it names it, and
// the same for the alpha image) and refuses a picture that needs more only
// after it allocated the whole canvas: such a picture is refused here.
constexpr uint64_t HeifMaxDecodes = 2000;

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
    if (V < 2) {
      // Without a type: declared, never decoded as a picture.
      const uint32_t Id = uint32_t(I.Read(2));
      if (I.Ok()) FItemTypes.emplace(Id, std::string());
      continue;
    }
    const uint32_t Id = uint32_t(I.Read(V == 2 ? 2 : 4));
    I.Skip(2);
    std::string Type(4, ' ');
    for (char& C : Type) C = char(I.Read(1));
    if (I.Ok()) FItemTypes.emplace(Id, Type);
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
      FExtents[Id].push_back({Method, Base + Offset, Length});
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
    TProperty& Added = FProperties.emplace_back();
    std::memcpy(Added.Type, P.Type, 4);
    Added.Body = P.Body;
    Added.End = P.End;
    if (!IsHeifBoxType(P, "ispe")) continue;
    THeifBytes R(D + P.Body, P.End - P.Body);
    R.Skip(4);
    const uint64_t W = R.Read(4), H = R.Read(4);
    if (!R.Ok() || !IsPictureSizeWithinCap(int64_t(W), int64_t(H))) {
      Why = "an image size is outside the picture limits (" + SizeText(W, H) + ")";
      return false;
    }
    FProperties.back().IsIspe = true;
    FProperties.back().W = W;
    FProperties.back().H = H;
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
    const uint32_t Id = uint32_t(R.Read(Version < 1 ? 2 : 4));
    const uint64_t N = R.Read(1);
    if (!R.Ok() || N * ((Flags & 1) ? 2 : 1) > R.Left()) break;
    std::vector<uint32_t>& Of = FAssociations[Id];
    for (uint64_t K = 0; K < N; ++K)
      Of.push_back(uint32_t((Flags & 1) ? R.Read(2) & 0x7FFF : R.Read(1) & 0x7F));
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
    const uint32_t From = uint32_t(E.Read(IdSize));
    const uint64_t N = E.Read(2);
    if (!E.Ok() || N > HeifMaxItems || N > E.Left() / size_t(IdSize)) {
      Why = "an item reference declares more items than it holds";
      return false;
    }
    if (IsHeifBoxType(F, "auxl")) {
      // An auxiliary image (alpha, depth) of the items it names.
      for (uint64_t K = 0; K < N; ++K) FAuxiliaries[uint32_t(E.Read(IdSize))].push_back(From);
      continue;
    }
    if (!IsHeifBoxType(F, "dimg")) continue;
    std::vector<uint32_t>& To = FDerivedFrom[From];
    if (To.size() + N > HeifMaxItems) {
      Why = "an item reference declares more items than it holds";
      return false;
    }
    for (uint64_t K = 0; K < N; ++K) To.push_back(uint32_t(E.Read(IdSize)));
  }
  return true;
}

// The longest chain of derivations below Id (0 for a coded image); -1 with
// the reason when a derivation names an item libheif cannot decode or the
// chain runs past HeifMaxDerivationDepth (a loop does).
int THeifChecker::DerivationDepth(uint32_t Id, std::set<uint32_t>& Path, std::string& Why) {
  if (auto Known = FDepth.find(Id); Known != FDepth.end()) return Known->second;
  auto Refs = FDerivedFrom.find(Id);
  if (Refs == FDerivedFrom.end()) return FDepth[Id] = 0;
  if (Path.size() >= size_t(HeifMaxDerivationDepth) || !Path.insert(Id).second) {
    Why = "derived images are nested too deeply";
    return -1;
  }
  int Depth = 0;
  for (uint32_t To : Refs->second) {
    auto Type = FItemTypes.find(To);
    if (Type == FItemTypes.end()) {
      Why = "a derived image names an item that is not declared (" + std::to_string(To) + ")";
      return -1;
    }
    if (!IsDecodedItemType(Type->second)) {
      Why = "a derived image names an item of a type no decoder reads (" + ShownType(Type->second) + ")";
      return -1;
    }
    const int Below = DerivationDepth(To, Path, Why);
    if (Below < 0) return -1;
    Depth = std::max(Depth, Below + 1);
  }
  Path.erase(Id);
  return FDepth[Id] = Depth;
}

// Every derived image (the primary's grid, overlay or identity chain and any
// other) names declared items of decodable types, without loops, at most
// HeifMaxDerivationDepth deep: libheif 1.15 asserts on the first two.
bool THeifChecker::CheckDerivations(std::string& Why) {
  if (FHavePrimary) {
    auto Type = FItemTypes.find(FPrimary);
    if (Type == FItemTypes.end()) {
      Why = "the primary image is not declared";
      return false;
    }
    if (!IsDecodedItemType(Type->second)) {
      Why = "the primary image is of a type no decoder reads (" + ShownType(Type->second) + ")";
      return false;
    }
  }
  for (const auto& Derived : FDerivedFrom) {
    std::set<uint32_t> Path;
    if (DerivationDepth(Derived.first, Path, Why) < 0) return false;
  }
  if (FHavePrimary) {
    std::set<uint32_t> Path;
    const uint64_t Decodes = DecodeCount(FPrimary, Path);
    if (Decodes > HeifMaxDecodes) {
      Why = "the picture needs more than " + std::to_string(HeifMaxDecodes) +
            " image decodes, past what libheif makes for one picture";
      return false;
    }
  }
  return true;
}

// The decodes that make item Id: itself, each image it derives from (as
// often as it is named) and each of its auxiliary images (alpha, and also
// depth, which libheif leaves: counted all the same). Past HeifMaxDecodes
// (or round a loop of auxiliary images) the count stops at one more.
uint64_t THeifChecker::DecodeCount(uint32_t Id, std::set<uint32_t>& Path) {
  if (auto Known = FDecodes.find(Id); Known != FDecodes.end()) return Known->second;
  if (!Path.insert(Id).second) return HeifMaxDecodes + 1;
  uint64_t N = 1;
  for (const auto* Below : {&FDerivedFrom, &FAuxiliaries})
    if (auto It = Below->find(Id); It != Below->end())
      for (uint32_t To : It->second) {
        if (N > HeifMaxDecodes) break;
        N = std::min(N + DecodeCount(To, Path), HeifMaxDecodes + 1);
      }
  Path.erase(Id);
  return FDecodes[Id] = N;
}

// Up to Max bytes of item Id's data (its extents in order) into Out; false
// with the reason when an extent cannot be read. Data in other items
// (construction method 2) reads as none.
bool THeifChecker::ReadItem(const uint8_t* D, uint32_t Id, size_t Max, std::vector<uint8_t>& Out,
                            std::string& Why) {
  Out.clear();
  auto It = FExtents.find(Id);
  if (It == FExtents.end()) return true;
  for (const THeifExtent& E : It->second) {
    if (Out.size() >= Max || E.Method > 1) break;
    const uint64_t Limit = E.Method == 0 ? uint64_t(FSize) : uint64_t(FIdatSize);
    const uint64_t Length = E.Length ? E.Length : Limit - std::min(E.Offset, Limit);
    const size_t Want = size_t(std::min<uint64_t>(Length, Max - Out.size()));
    const size_t At = Out.size();
    Out.resize(At + Want);
    if (E.Method == 0 ? !ReadAt(int64_t(E.Offset), Out.data() + At, int32_t(Want))
                      : E.Offset > FIdatSize || Want > FIdatSize - E.Offset) {
      Why = "an item's data lies past the end of the file";
      return false;
    }
    if (E.Method == 1 && Want > 0) std::memcpy(Out.data() + At, D + FIdatBody + E.Offset, Want);
  }
  return true;
}

// The size of item Id's first "ispe"; false when it has none.
bool THeifChecker::ItemSize(uint32_t Id, uint64_t& W, uint64_t& H) const {
  auto It = FAssociations.find(Id);
  if (It == FAssociations.end()) return false;
  for (uint32_t Index : It->second)
    if (Index >= 1 && Index <= FProperties.size() && FProperties[Index - 1].IsIspe) {
      W = FProperties[Index - 1].W;
      H = FProperties[Index - 1].H;
      return true;
    }
  return false;
}

// Item Id's first property of Type, or nil.
const THeifChecker::TProperty* THeifChecker::FindProperty(uint32_t Id, const char* Type) const {
  auto It = FAssociations.find(Id);
  if (It == FAssociations.end()) return nullptr;
  for (uint32_t Index : It->second)
    if (Index >= 1 && Index <= FProperties.size() && std::memcmp(FProperties[Index - 1].Type, Type, 4) == 0)
      return &FProperties[Index - 1];
  return nullptr;
}

// An item's data as one run of bytes (its extents in order), read in
// windows: the walk over its headers reads a few bytes here and there.
struct THeifChecker::TItemStream {
  struct TPart {
    uint64_t At = 0, Length = 0;  // in the item's data
    uint64_t Offset = 0;          // in the file, or in "idat"
    bool InIdat = false;
  };
  std::vector<TPart> Parts;
  uint64_t Window = UINT64_MAX;  // file offset of Cache
  std::vector<uint8_t> Cache;
};

// A reader of item Id's data, Size bytes; data in other items (construction
// method 2) is none, as libheif 1.15 reads none.
TCodedStreamRead THeifChecker::ItemReader(const uint8_t* D, uint32_t Id, uint64_t& Size,
                                          std::shared_ptr<TItemStream>& Keep) {
  Keep = std::make_shared<TItemStream>();
  Size = 0;
  if (auto It = FExtents.find(Id); It != FExtents.end())
    for (const THeifExtent& E : It->second) {
      if (E.Method > 1) {
        Keep->Parts.clear();
        Size = 0;
        break;
      }
      const uint64_t Limit = E.Method == 0 ? uint64_t(FSize) : uint64_t(FIdatSize);
      const uint64_t Offset = std::min(E.Offset, Limit);
      const uint64_t Length = std::min(E.Length ? E.Length : Limit - Offset, Limit - Offset);
      Keep->Parts.push_back({Size, Length, Offset, E.Method == 1});
      Size += Length;
    }
  TItemStream* Item = Keep.get();
  return [this, D, Item](uint64_t Pos, uint8_t* Out, size_t Count) {
    constexpr uint64_t WindowBytes = 64 * 1024;
    for (const TItemStream::TPart& P : Item->Parts) {
      if (Count == 0) return true;
      if (Pos >= P.At + P.Length) continue;
      if (Pos < P.At) return false;
      const uint64_t From = P.Offset + (Pos - P.At);
      const size_t N = size_t(std::min<uint64_t>(Count, P.At + P.Length - Pos));
      if (P.InIdat) {
        std::memcpy(Out, D + FIdatBody + From, N);
      } else {
        if (From < Item->Window || From + N > Item->Window + Item->Cache.size()) {
          const uint64_t Take = std::min<uint64_t>(std::max<uint64_t>(WindowBytes, N), uint64_t(FSize) - From);
          Item->Cache.resize(size_t(Take));
          Item->Window = From;
          if (!ReadAt(int64_t(From), Item->Cache.data(), int32_t(Take))) {
            Item->Window = UINT64_MAX;
            return false;
          }
        }
        std::memcpy(Out, Item->Cache.data() + (From - Item->Window), N);
      }
      Out += N;
      Pos += N;
      Count -= N;
    }
    return Count == 0;
  };
}

// Every coded image (the primary's, a grid's tiles, an alpha or depth
// layer, a thumbnail) is decoded at the size its own stream states, which
// no other box bounds. libheif hands the decoder the headers of the item's
// configuration ("av1C", "hvcC") followed by the item's data, and the
// decoder takes the last header before the frame: every header of both is
// read (AV1 sequence headers, HEVC sequence parameter sets), and they must
// all state one size, within the picture limits and the thread's budget,
// equal to the "ispe" every other check reads.
bool THeifChecker::CheckCodedItems(const uint8_t* D, std::string& Why) {
  for (const auto& [Id, Type] : FItemTypes) {
    const bool Av1 = Type == "av01", Hevc = Type == "hvc1";
    if (!Av1 && !Hevc) continue;
    const std::string Item = " (item " + std::to_string(Id) + ")";
    const std::string Cannot = std::string("an image's coded size cannot be read from its ") + (Av1 ? "AV1" : "HEVC") +
                               " stream" + Item;
    std::vector<TCodedPictureSize> Sizes;
    if (const TProperty* P = FindProperty(Id, Av1 ? "av1C" : "hvcC"))
      if (!(Av1 ? ReadAv1ConfigSizes(D + P->Body, P->End - P->Body, Sizes)
                : ReadHevcConfigSizes(D + P->Body, P->End - P->Body, Sizes))) {
        Why = Cannot;
        return false;
      }
    uint64_t Size = 0;
    std::shared_ptr<TItemStream> Keep;
    const TCodedStreamRead Read = ItemReader(D, Id, Size, Keep);
    if (!(Av1 ? ReadAv1SequenceSizes(Read, Size, Sizes) : ReadHevcNalSizes(Read, Size, Sizes))) {
      Why = Cannot;
      return false;
    }
    if (Sizes.empty()) {
      Why = Cannot;
      return false;
    }
    for (const TCodedPictureSize& C : Sizes) {
      const std::string Coded = SizeText(C.CodedWidth, C.CodedHeight);
      if (!IsPictureSizeWithinCap(int64_t(C.CodedWidth), int64_t(C.CodedHeight))) {
        Why = "an image's coded size is outside the picture limits (" + Coded + ")" + Item;
        return false;
      }
      if (!IsPictureSizeAllowed(int64_t(C.CodedWidth), int64_t(C.CodedHeight))) {
        Why = "an image's coded size is past the pixel budget (" + Coded + ")" + Item;
        return false;
      }
    }
    const TCodedPictureSize& C = Sizes[0];
    const std::string Coded = SizeText(C.CodedWidth, C.CodedHeight);
    if (Sizes.size() > 1) {
      Why = "an image's stream states more than one size (" + Coded + " and " +
            SizeText(Sizes[1].CodedWidth, Sizes[1].CodedHeight) + ")" + Item;
      return false;
    }
    // An HEVC stream may code a little more than it shows (its conformance
    // window crops the rest): its "ispe" says either size.
    const bool CropsLittle = C.CodedWidth - C.Width < 64 && C.CodedHeight - C.Height < 64;
    uint64_t W = 0, H = 0;
    if (ItemSize(Id, W, H) && (W != C.CodedWidth || H != C.CodedHeight) &&
        (W != C.Width || H != C.Height || !CropsLittle)) {
      Why = "an image's coded size differs from its stated size (" + Coded + " against " + SizeText(W, H) + ")" + Item;
      return false;
    }
  }
  return true;
}

// A grid's or overlay's canvas is within the picture limits and the
// thread's pixel budget (libheif allocates it whole before it decodes a
// tile), and the item's "ispe", by which the decoded picture is sized, says
// the same.
bool THeifChecker::CheckCanvas(uint32_t Id, const char* What, uint64_t W, uint64_t H, std::string& Why) const {
  if (!IsPictureSizeWithinCap(int64_t(W), int64_t(H))) {
    Why = std::string(What[0] == 'o' ? "an " : "a ") + What + "'s size is outside the picture limits (" +
          SizeText(W, H) + ")";
    return false;
  }
  if (!IsPictureSizeAllowed(int64_t(W), int64_t(H))) {
    Why = std::string(What[0] == 'o' ? "an " : "a ") + What + "'s size is past the pixel budget (" + SizeText(W, H) +
          ")";
    return false;
  }
  uint64_t IW = 0, IH = 0;
  if (ItemSize(Id, IW, IH) && (IW != W || IH != H)) {
    Why = std::string("an image size differs from its ") + What + "'s size (" + SizeText(IW, IH) + " against " +
          SizeText(W, H) + ")";
    return false;
  }
  return true;
}

bool THeifChecker::CheckGrids(const uint8_t* D, std::string& Why) {
  for (const auto& [Id, Type] : FItemTypes) {
    if (Type != "grid" || !FExtents.count(Id)) continue;  // libheif refuses a grid without data
    std::vector<uint8_t> G;
    if (!ReadItem(D, Id, 12, G, Why)) return false;
    if (G.empty()) continue;  // in another item: libheif refuses it
    if (G.size() < 8) {
      Why = "a grid's description is too short";
      return false;
    }
    THeifBytes R(G.data(), G.size());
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
    if (!CheckCanvas(Id, "grid", W, H, Why)) return false;
    // libheif places the tiles in cells of the first tile's size: each
    // tile must cover its cell (what it leaves would stay black).
    auto Refs = FDerivedFrom.find(Id);
    const uint64_t Named = Refs == FDerivedFrom.end() ? 0 : Refs->second.size();
    if (Named < Rows * Cols) {
      Why = "a grid names fewer tiles than it has (" + std::to_string(Named) + " of " + SizeText(Cols, Rows) + ")";
      return false;
    }
    uint64_t TW = 0, TH = 0;
    if (!ItemSize(Refs->second[0], TW, TH)) {
      Why = "a grid's tile has no size";
      return false;
    }
    if (TW * Cols < W || TH * Rows < H) {
      Why = "a grid's tiles cannot cover its canvas (" + SizeText(Cols, Rows) + " tiles of " + SizeText(TW, TH) +
            " for " + SizeText(W, H) + ")";
      return false;
    }
    for (uint64_t T = 1; T < Rows * Cols; ++T) {
      const uint64_t Col = T % Cols, Row = T / Cols;
      // The part of the cell inside the canvas.
      const uint64_t CellW = std::min(TW, W > Col * TW ? W - Col * TW : 0);
      const uint64_t CellH = std::min(TH, H > Row * TH ? H - Row * TH : 0);
      uint64_t OW = 0, OH = 0;
      if (!ItemSize(Refs->second[T], OW, OH)) {
        Why = "a grid's tile has no size";
        return false;
      }
      if (OW < CellW || OH < CellH) {
        Why = "a grid's tile is smaller than its place in the grid (" + SizeText(OW, OH) + " for " +
              SizeText(CellW, CellH) + " at column " + std::to_string(Col + 1) + ", row " + std::to_string(Row + 1) +
              ")";
        return false;
      }
    }
  }
  return true;
}

// An overlay's description: version, flags, four fill values, the canvas,
// then an offset pair for each image it names; every image lies inside the
// canvas by its "ispe" (libheif 1.15 copies a tile partly outside from past
// its buffers).
bool THeifChecker::CheckOverlays(const uint8_t* D, std::string& Why) {
  for (const auto& [Id, Type] : FItemTypes) {
    if (Type != "iovl" || !FExtents.count(Id)) continue;
    auto Refs = FDerivedFrom.find(Id);
    const size_t Tiles = Refs == FDerivedFrom.end() ? 0 : Refs->second.size();
    std::vector<uint8_t> O;
    if (!ReadItem(D, Id, 2 + 8 + 2 * 4 + Tiles * 2 * 4, O, Why)) return false;
    if (O.empty()) continue;
    THeifBytes R(O.data(), O.size());
    R.Skip(1);
    const int Field = (R.Read(1) & 1) ? 4 : 2;
    R.Skip(8);
    const uint64_t W = R.Read(Field), H = R.Read(Field);
    if (!R.Ok()) {
      Why = "an overlay's description is too short";
      return false;
    }
    if (!CheckCanvas(Id, "overlay", W, H, Why)) return false;
    for (size_t T = 0; T < Tiles; ++T) {
      // Offsets are signed.
      const uint64_t Bits = Field * 8;
      const uint64_t Sign = uint64_t(1) << (Bits - 1);
      const int64_t X = int64_t(R.Read(Field) ^ Sign) - int64_t(Sign);
      const int64_t Y = int64_t(R.Read(Field) ^ Sign) - int64_t(Sign);
      if (!R.Ok()) {
        Why = "an overlay's description is too short";
        return false;
      }
      uint64_t TW = 0, TH = 0;
      if (!ItemSize(Refs->second[T], TW, TH)) {
        Why = "an overlay's image has no size";
        return false;
      }
      if (X < 0 || Y < 0 || uint64_t(X) + TW > W || uint64_t(Y) + TH > H) {
        Why = "an overlay's image lies outside its canvas (" + SizeText(TW, TH) + " at " + std::to_string(X) + ", " +
              std::to_string(Y) + " of " + SizeText(W, H) + ")";
        return false;
      }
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
    if (IsHeifBoxType(B, "pitm")) {
      THeifBytes R(D + B.Body, B.End - B.Body);
      const int Version = int(R.Read(1));
      R.Skip(3);
      FPrimary = uint32_t(R.Read(Version == 0 ? 2 : 4));
      FHavePrimary = R.Ok();
    }
    if (IsHeifBoxType(B, "iprp")) {
      std::vector<THeifBox> Parts;
      if (!SplitHeifBoxes(D, B.Body, B.End, Parts, Why)) return false;
      for (const THeifBox& P : Parts) {
        if (IsHeifBoxType(P, "ipco") && !CheckIpco(D, P, Why)) return false;
        if (IsHeifBoxType(P, "ipma") && !CheckIpma(D, P, Why)) return false;
      }
    }
  }
  return CheckDerivations(Why) && CheckCodedItems(D, Why) && CheckGrids(D, Why) && CheckOverlays(D, Why);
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
