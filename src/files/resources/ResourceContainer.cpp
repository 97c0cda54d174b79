#include "files/resources/ResourceContainer.h"

#include <cstring>
#include <utility>

#include "base/CaseFolding.h"
#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/PathVariables.h"
#include "files/resources/ResImageHooks.h"
#include "files/Stream.h"
#include "ini/IniFile.h"

TResImageHooks ResImageHooks;
TOpenResFunc OpenResFunc = nullptr;

const TResType RESTYPE_ICONGROUP{rbt_IconGroup, String()};
const TResType RESTYPE_ICON{rbt_Icon, String()};

namespace {

constexpr char Magic[6] = {'Q', 'Z', 'R', 'E', 'S', '0'};
constexpr uint8_t PNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

String SectionOf(const TResType& T) {
  switch (T.BaseType) {
    case rbt_IconGroup: return u"icogrp";
    case rbt_Icon: return u"icon";
    case rbt_Custom: break;
  }
  return T.Name;
}

String EscapeName(const String& Name) {
  if (!Name.empty() && ((Name[0] >= u'0' && Name[0] <= u'9') || Name[0] == u'_')) return u"_" + Name;
  return Name;
}

String IntText(int64_t V) {
  const std::string S = std::to_string(V);
  return String(S.begin(), S.end());
}

}  // namespace

// ---------------------------------------------------------------- lists and sources

void TResList::Add(const String& Name) {
  if (Names.size() == size_t(Count)) Names.resize(Names.empty() ? 16 : Names.size() * 2);
  Names[size_t(Count++)] = Name;
}

String TResList::Get(int32_t Index) const { return Index >= 0 && Index < Count ? Names[size_t(Index)] : String(); }

String TResSource::GetResID(const TResType& ResType, int32_t Index) {
  TResList* L = GetResList(ResType, Index + 1);
  const String R = L ? L->Get(Index) : String();
  TRefObject::Free(L);
  return R;
}

TStream* TResSource::GetResStream(const TResType& ResType, const String& Name) {
  const TByteArray Data = GetResData(ResType, Name);
  if (Data.empty()) return nullptr;
  auto* M = new TMemoryStream();
  M->Write(std::span<const uint8_t>(Data), int32_t(Data.size()));
  M->SetPosition(0);
  return M;
}

void TQzResSource::Dispose() {
  Close();
  TResSource::Dispose();
}

void TQzResSource::Close() {
  TRefObject::Free(FDirectory);
  FDirectory = nullptr;
  TRefObject::Free(FStream);
  FStream = nullptr;
}

bool TQzResSource::Open(TStream* Stream, bool OwnsStream) {
  Close();
  if (!Stream) return false;
  if (!OwnsStream) TRefObject::AddRef(Stream);
  FStream = Stream;
  try {
    if (ReadContainer()) return true;
  } catch (...) {
    Close();
    throw;
  }
  Close();
  return false;
}

bool TQzResSource::ReadContainer() {
  FStream->SetPosition(0);
  const int64_t Size = FStream->GetSize();
  if (Size < 14) return false;
  char Head[6];
  if (FStream->ReadBuffer(Head, 6) != 6 || std::memcmp(Head, Magic, 6) != 0) return false;
  FStream->SetPosition(Size - 4);
  const int64_t L = FStream->ReadInteger();
  const int64_t D = Size - 4 - L;
  if (D < 6 || D > Size - 4) return false;
  auto* Text = new TMemoryStream();
  TRef<TMemoryStream> TextRef = TRef<TMemoryStream>::Adopt(Text);
  FStream->SetPosition(D);
  if (L > 0 && Text->Copy(FStream, L) != L) return false;
  Text->SetPosition(0);
  FDirectory = new TIniFile();
  return FDirectory->LoadFromStream(Text);
}

TByteArray TQzResSource::GetResData(const TResType& ResType, const String& Name) {
  if (!FStream || !FDirectory) return {};
  const int64_t P = FDirectory->ReadInt64(SectionOf(ResType), EscapeName(Name), 0);
  const int64_t Size = FStream->GetSize();
  if (P <= 0 || P + 4 >= Size) return {};
  FStream->SetPosition(P);
  const int64_t N = FStream->ReadInteger();
  // A negative or oversized length is damage, read as a missing resource.
  if (N <= 0 || P + 4 + N >= Size) return {};
  TByteArray Data(static_cast<size_t>(N));
  if (FStream->ReadBuffer(Data.data(), int32_t(N)) != int32_t(N)) return {};
  return Data;
}

TResList* TQzResSource::GetResList(const TResType& ResType, int32_t) {
  auto* L = new TResList(ResType);
  TIniSection* S = FDirectory ? FDirectory->FindSection(SectionOf(ResType)) : nullptr;
  for (int32_t I = 0; S && I < S->GetCount(); ++I) {
    TIniItem* It = S->GetItem(I);
    if (!It || !It->IsIdent()) continue;
    String N = It->GetName();
    if (N.empty()) continue;
    if (N[0] == u'_') N.erase(0, 1);
    L->Add(N);
  }
  return L;
}

// ---------------------------------------------------------------- icon groups

void TIconDirEntry::Load(TStream* Stream) {
  Width = Stream->ReadByte();
  Height = Stream->ReadByte();
  ColorCount = Stream->ReadByte();
  Reserved = Stream->ReadByte();
  Planes = Stream->ReadWord();
  if (Planes == 0) Planes = 1;
  BitCount = Stream->ReadWord();
  BytesInRes = Stream->ReadDWord();
  ID = Stream->ReadWord();
}

void TIconDirEntry::GetSize(int32_t& AWidth, int32_t& AHeight) const {
  AWidth = Width == 0 ? 256 : Width;
  AHeight = Height == 0 ? 256 : Height;
}

void TResIconGroup::Dispose() {
  CloseGroup();
  if (OwnsSource) TRefObject::Free(Source);
  Source = nullptr;
  TRefObject::Dispose();
}

void TResIconGroup::CloseGroup() {
  for (TIconDirEntry* E : Entries) E->Free();
  Entries.clear();
}

bool TResIconGroup::OpenGroup(const String& Name) {
  CloseGroup();
  if (Name.empty() || !Source) return false;
  TRef<TStream> S = TRef<TStream>::Adopt(Source->GetResStream(RESTYPE_ICONGROUP, Name));
  if (!S || S->GetSize() < 6) return false;
  uint16_t Type = 0, Count = 0;
  try {
    S->ReadWord();
    Type = S->ReadWord();
    Count = S->ReadWord();
  } catch (const Exception&) {
    Type = Count = 0;
  }
  if (Type != 1 || Count < 1) return false;
  for (uint16_t I = 0; I < Count; ++I) {
    if (S->GetSize() - S->GetPosition() < 14) {
      CloseGroup();
      return false;
    }
    auto* E = new TIconDirEntry();
    Entries.push_back(E);
    try {
      E->Load(S.Get());
    } catch (const Exception&) {
      CloseGroup();
      return false;
    }
  }
  if (S->GetPosition() != S->GetSize() || Entries.empty()) {
    CloseGroup();
    return false;
  }
  return true;
}

TImage* TResIconGroup::GetImage(int32_t Index) {
  if (Index < 0 || Index >= GetCount() || !Source) return nullptr;
  TRef<TStream> S = TRef<TStream>::Adopt(Source->GetResStream(RESTYPE_ICON, IntText(Entries[size_t(Index)]->ID)));
  if (!S) return nullptr;
  uint8_t Sig[8] = {};
  const bool IsPNG = S->ReadBuffer(Sig, 8) == 8 && std::memcmp(Sig, PNGSignature, 8) == 0;
  S->SetPosition(0);
  if (IsPNG) return ResImageHooks.LoadImage ? ResImageHooks.LoadImage(S.Get(), u".png") : nullptr;
  if (!ResImageHooks.LoadIcoBitmap || !ResImageHooks.AllocImageFromBitmap) return nullptr;
  TDirectBitmap* B = ResImageHooks.LoadIcoBitmap(S.Get());
  return B ? ResImageHooks.AllocImageFromBitmap(B, true, 0) : nullptr;
}

TImage* TResIconGroup::GetNearestImage(int32_t Width, int32_t Height) {
  if (Entries.empty()) return nullptr;
  int32_t Lower = 0, Upper = -1;
  auto Dims = [&](int32_t I, int32_t& W, int32_t& H) { Entries[size_t(I)]->GetSize(W, H); };
  for (int32_t I = 0; I < GetCount(); ++I) {
    int32_t W, H;
    Dims(I, W, H);
    const uint16_t Bits = Entries[size_t(I)]->BitCount;
    if (W < Width || H < Height) {
      int32_t LW, LH;
      Dims(Lower, LW, LH);
      if (!(Entries[size_t(Lower)]->BitCount >= Bits && LW >= W && LH >= H)) Lower = I;
    } else if (Upper < 0) {
      Upper = I;
    } else {
      int32_t UW, UH;
      Dims(Upper, UW, UH);
      if (!(Entries[size_t(Upper)]->BitCount >= Bits && UW <= W && UH <= H)) Upper = I;
    }
  }
  return GetImage(Upper >= 0 ? Upper : Lower);
}

// ---------------------------------------------------------------- opening

TResSource* OpenRes(const String& FileName) {
  if (CompareFold(ExtractFileExt(FileName), u".qzres")) {
    auto* Src = new TQzResSource();
    bool Ok = false;
    try {
      TStream* F = ReadFile(FileName);
      Ok = F && Src->Open(F, true);
    } catch (const Exception&) {
      Ok = false;
    }
    if (Ok) return Src;
    Src->Free();
  }
  return OpenResFunc ? OpenResFunc(FileName) : nullptr;
}

String SplitIconID(const String& ID, int32_t& Index) {
  Index = 0;
  String R = ID;
  const size_t P = ID.rfind(u',');
  if (P != String::npos) {
    Index = StrToIntDef(ID.substr(P + 1), 0);
    R = ID.substr(0, P);
  }
  RestPath(R);
  return R;
}

TImage* OpenIcon(const String& ID, int32_t Width, int32_t Height) {
  int32_t Index = 0;
  const String File = SplitIconID(ID, Index);
  TResSource* Src = OpenRes(File);
  if (!Src) return nullptr;
  const String Group = Index >= 0 ? Src->GetResID(RESTYPE_ICONGROUP, Index) : IntText(-int64_t(Index));
  TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Src, true));
  return G->OpenGroup(Group) ? G->GetNearestImage(Width, Height) : nullptr;
}

// ---------------------------------------------------------------- writer

TQzResWriter::TQzResWriter(TStream* AStream, bool OwnsStream) : FStream(AStream), FDirectory(new TIniFile()) {
  if (!OwnsStream) TRefObject::AddRef(FStream);
  FStream->SetPosition(0);
  FStream->SetSize(0);
  FStream->WriteAnsiString(std::string(Magic, 6));
}

bool TQzResWriter::Add(TResSource* Source, const TResType& ResType, const String& Name, const String& NewName) {
  if (!Source) return false;
  const TByteArray Data = Source->GetResData(ResType, Name);
  if (Data.empty()) return false;
  const int64_t P = FStream->GetPosition();
  FDirectory->WriteString(SectionOf(ResType), EscapeName(NewName.empty() ? Name : NewName), IntText(P));
  FStream->WriteInteger(int32_t(Data.size()));
  if (FStream->Write(std::span<const uint8_t>(Data), int32_t(Data.size())) != int32_t(Data.size()))
    throw EStreamWriteError(u"Stream write error");
  if (ResType.BaseType == rbt_IconGroup) {
    TRef<TResIconGroup> G = TRef<TResIconGroup>::Adopt(new TResIconGroup(Source, false));
    if (G->OpenGroup(Name))
      for (TIconDirEntry* E : G->Entries)
        if (!Add(Source, RESTYPE_ICON, IntText(E->ID), String())) break;
  }
  return true;
}

void TQzResWriter::Finish() {
  if (!FStream || !FDirectory) return;
  TIniFile* Directory = std::exchange(FDirectory, nullptr);
  const TRef<TIniFile> Hold = TRef<TIniFile>::Adopt(Directory);
  FStream->SetPosition(FStream->GetSize());
  const int64_t Start = FStream->GetPosition();
  if (!Directory->SaveToStream(FStream, true)) throw EStreamWriteError(u"Stream write error");
  FStream->WriteInteger(int32_t(FStream->GetPosition() - Start));
}

void TQzResWriter::Dispose() {
  try {
    Finish();
  } catch (...) {
    // Reported only to a caller of Finish.
  }
  TRefObject::Free(FDirectory);
  FDirectory = nullptr;
  TRefObject::Free(FStream);
  FStream = nullptr;
  TRefObject::Dispose();
}
