#include "files/ZipWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "base/Clock.h"
#include "base/DateTime.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"

namespace {

constexpr uint32_t LocalSig = 0x04034B50;
constexpr uint32_t CentralSig = 0x02014B50;
constexpr uint32_t EndSig = 0x06054B50;
constexpr uint32_t End64Sig = 0x06064B50;
constexpr uint32_t Locator64Sig = 0x07064B50;
constexpr uint8_t HostMadeBy = OS_UNIX;

void Put16(std::vector<uint8_t>& B, uint32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}
void Put64(std::vector<uint8_t>& B, uint64_t V) {
  Put32(B, uint32_t(V));
  Put32(B, uint32_t(V >> 32));
}

void Write(TZipIOStream* S, const std::vector<uint8_t>& B) { S->WriteBuffer(B.data(), int32_t(B.size())); }

std::string NewGUIDText() {
  TGUID G;
  CoCreateGuid(G);
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", G.D1, G.D2, G.D3, G.D4[0],
                G.D4[1], G.D4[2], G.D4[3], G.D4[4], G.D4[5], G.D4[6], G.D4[7]);
  return Buf;
}

[[noreturn]] void Fail(const std::string& Text) { throw EZipError(UTF8ToWideString(Text)); }

}  // namespace

struct TZipper::TWritten {
  int64_t HeaderPosition = 0;
  uint16_t VersionNeeded = 20, Flags = 0, Method = 0, Time = 0, Date = 0;
  uint32_t CRC = 0;
  uint64_t CSize = 0, USize = 0;
  uint32_t Attributes = 0;
  std::string Name;
};

namespace {
// The fields that local and central headers share, from version needed to
// the extra-field length; sizes saturate when Big.
void PutHeaderFields(std::vector<uint8_t>& B, const TZipper::TWritten& W, uint16_t Version, bool Big,
                     size_t ExtraLen) {
  Put16(B, Version);
  Put16(B, W.Flags);
  Put16(B, W.Method);
  Put16(B, W.Time);
  Put16(B, W.Date);
  Put32(B, W.CRC);
  Put32(B, Big ? 0xFFFFFFFF : uint32_t(W.CSize));
  Put32(B, Big ? 0xFFFFFFFF : uint32_t(W.USize));
  Put16(B, uint32_t(W.Name.size()));
  Put16(B, uint32_t(ExtraLen));
}
}  // namespace

TZipper::TZipper() { FFileName = NewGUIDText(); }

TZipper::~TZipper() { Clear(); }

void TZipper::Clear() {
  FEntries.Clear();
  FFiles.clear();
}

void TZipper::GetFileInfo() {
  for (int32_t I = 0; I < FEntries.GetCount(); ++I) {
    TZipFileEntry* E = FEntries[I];
    if (E->Stream) {
      if (E->GetArchiveFileName().empty()) Fail("Missing archive filename in streamed entry " + std::to_string(I) + ".");
      E->Size = E->Stream->GetSize();
      if (E->Attributes == 0) E->Attributes = 0100744;
      continue;
    }
    if (E->DiskFileName.empty()) Fail("Missing filename in entry " + std::to_string(I) + ".");
    if (E->IsDirectory()) continue;
    const String Path = UTF8ToWideString(E->DiskFileName);
    TFileParams P;
    struct stat St;
    // The data stored are those of the file a link leads to, so its mode is
    // too: a link mode over file contents would unpack as a link to garbage.
    if (!::GetFileInfo(Path, P) || ::stat(StringToSysPath(Path).c_str(), &St) != 0)
      Fail("File \"" + E->DiskFileName + "\" does not exist.");
    E->Size = P.Size;
    E->DateTime = DateTimeToDayCount(P.LastWriteTime);
    E->Attributes = St.st_mode;
  }
}

void TZipper::SaveToStream(TZipIOStream* Stream) {
  FOutStream = Stream;
  const int32_t Added = int32_t(FFiles.size());
  for (const auto& F : FFiles) FEntries.AddFileEntry(F);
  FZip64 = FEntries.GetCount() >= 65535;
  if (FEntries.GetCount() == 0) {
    FOutStream = nullptr;
    return;
  }
  FRunning = true;
  FWritten.clear();
  try {
    GetFileInfo();
    FProgress.Count = FEntries.GetCount();
    FProgress.Size = 0;
    FProgress.Position = 0;
    for (int32_t I = 0; I < FEntries.GetCount(); ++I) FProgress.Size += FEntries[I]->Size;
    OnProgress = [this](void* Sender, int64_t APos, int64_t ASize) { OnEntryPackProgress(Sender, APos, ASize); };
    for (int32_t I = 0; I < FEntries.GetCount(); ++I) {
      TZipFileEntry* E = FEntries[I];
      FProgress.Index = I;
      FProgress.FileName = E->DiskFileName;
      FLastTick = TimeGetTimeEx() - 20;
      ZipOneFile(E);
      FProgress.Position += E->Size;
    }
    BuildZipDirectory();
  } catch (...) {
    FRunning = false;
    for (int32_t I = 0; I < Added; ++I) FEntries.Delete(FEntries.GetCount() - 1);
    FOutStream = nullptr;
    throw;
  }
  FRunning = false;
  for (int32_t I = 0; I < Added; ++I) FEntries.Delete(FEntries.GetCount() - 1);
  FOutStream = nullptr;
}

void TZipper::SaveToFile(const std::string& AFileName) {
  SetFileName(AFileName);
  TZipIOStream* S = OnCreateArchiveFile ? OnCreateArchiveFile(this, FFileName, fmCreate) : nullptr;
  if (!S) S = new TZipFileStream(FFileName, fmCreate);
  std::unique_ptr<TZipIOStream> Holder(S);
  SaveToStream(S);
}

void TZipper::ZipAllFiles() { SaveToFile(FFileName); }

void TZipper::ZipFiles(const std::vector<std::string>& Names) {
  FFiles = Names;
  ZipAllFiles();
}

void TZipper::ZipFiles(const std::string& AFileName, const std::vector<std::string>& Names) {
  SetFileName(AFileName);
  ZipFiles(Names);
}

void TZipper::ZipFiles(const TZipFileEntries& EntryList) {
  FEntries.Assign(EntryList);
  ZipAllFiles();
}

void TZipper::ZipFiles(const std::string& AFileName, const TZipFileEntries& EntryList) {
  SetFileName(AFileName);
  ZipFiles(EntryList);
}

TCompressor* TZipper::CreateCompressor(TZipFileEntry* Item, TZipIOStream* InFile, TZipIOStream* ZipStream) {
  auto* D = new TDeflater(InFile, ZipStream, FBufSize, UTF8Names);
  D->CompressionLevel = Item->CompressionLevel;
  return D;
}

void TZipper::ZipOneFile(TZipFileEntry* Item) {
  // Source: the entry's own stream (never freed here), nothing for a folder,
  // else the file.
  std::unique_ptr<TZipIOStream> Owned;
  TZipIOStream* Source = Item->Stream;
  if (!Source) {
    if (Item->IsDirectory())
      Owned = std::make_unique<TZipMemoryStream>();
    else {
      TZipIOStream* S = OnCreateFileStream ? OnCreateFileStream(this, Item->DiskFileName, fmOpenRead) : nullptr;
      Owned.reset(S ? S : new TZipFileStream(Item->DiskFileName, fmOpenRead));
    }
    Source = Owned.get();
  }
  if (OnStartFile) OnStartFile(this, Item->GetArchiveFileName());

  TWritten W;
  W.HeaderPosition = FOutStream->GetPosition();
  W.Name = Item->GetArchiveFileName();
  W.Attributes = Item->Attributes;
  EncodeDosDateTime(Item->DateTime, W.Date, W.Time);
  W.USize = uint64_t(std::max<int64_t>(Item->Size, 0));

  // Compressed data go to memory or to a temporary file next to the archive.
  std::unique_ptr<TZipIOStream> Packed;
  std::string TempName;
  auto Cleanup = [&] {
    Packed.reset();
    if (!TempName.empty()) ::unlink(StringToSysPath(UTF8ToWideString(TempName)).c_str());
  };
  try {
    if (Item->Size <= InMemoryLimit)
      Packed = std::make_unique<TZipMemoryStream>();
    else {
      const String Name = UTF8ToWideString(FFileName);
      String Temp = ChangeFileExt(Name, u".tmp");
      if (Temp == Name) Temp += u".tmp";
      TempName = WideStringToUTF8(Temp);
      TZipIOStream* S = OnCreateFileStream ? OnCreateFileStream(this, TempName, fmCreate) : nullptr;
      Packed.reset(S ? S : new TZipFileStream(TempName, fmCreate));
    }
    Source->SetPosition(0);
    // An empty source is stored as is; running a compressor over it only costs.
    std::unique_ptr<TCompressor> C;
    if (W.USize > 0) {
      C.reset(CreateCompressor(Item, Source, Packed.get()));
      C->OnProgress = OnProgress;
      C->ProgressStep = ProgressStep;
      C->Compress();
      W.CRC = C->GetCRC32();
    }
    const uint64_t CSize = uint64_t(Packed->GetSize());
    const bool UsePacked = C && CSize < W.USize && Item->CompressionLevel != TCompressionLevel::clnone;
    if (UsePacked) {
      W.Method = C->ZipID();
      W.Flags = C->ZipBitFlag();
      W.CSize = CSize;
      W.VersionNeeded = std::max<uint16_t>(W.VersionNeeded, C->ZipVersionReqd());
    } else {
      W.Method = 0;
      W.Flags = 0;
      W.CSize = W.USize;
    }
    if (UTF8Names) W.Flags |= 0x800;
    const bool Big = W.USize >= 0xFFFFFFFF || W.CSize >= 0xFFFFFFFF;
    if (Big) W.VersionNeeded = std::max<uint16_t>(W.VersionNeeded, 45);

    std::vector<uint8_t> H;
    Put32(H, LocalSig);
    PutHeaderFields(H, W, W.VersionNeeded, Big, Big ? 20 : 0);
    H.insert(H.end(), W.Name.begin(), W.Name.end());
    if (Big) {
      // The local zip64 field carries both sizes.
      Put16(H, 1);
      Put16(H, 16);
      Put64(H, W.USize);
      Put64(H, W.CSize);
    }
    Write(FOutStream, H);
    if (UsePacked)
      FOutStream->CopyFrom(Packed.get(), 0);
    else if (W.USize > 0)
      FOutStream->CopyFrom(Source, 0);
  } catch (...) {
    Cleanup();
    throw;
  }
  Cleanup();
  Owned.reset();
  FWritten.push_back(W);
  if (OnEndOfFile) {
    const double U = double(W.USize), Cs = double(W.CSize);
    OnEndOfFile(this, U == 0 ? 0.0 : 100.0 * (U - Cs) / U);
  }
}

void TZipper::BuildZipDirectory() {
  const uint64_t DirOffset = uint64_t(FOutStream->GetPosition());
  uint16_t Highest = 20;
  std::vector<uint8_t> D;
  for (const TWritten& W : FWritten) {
    const bool BigSize = W.USize >= 0xFFFFFFFF || W.CSize >= 0xFFFFFFFF;
    const bool BigOffset = uint64_t(W.HeaderPosition) >= 0xFFFFFFFF;
    if (BigOffset) FZip64 = true;
    std::vector<uint8_t> X;
    if (BigSize || BigOffset) {
      Put16(X, 1);
      Put16(X, (BigSize ? 16 : 0) + (BigOffset ? 8 : 0));
      if (BigSize) {
        Put64(X, W.USize);
        Put64(X, W.CSize);
      }
      if (BigOffset) Put64(X, uint64_t(W.HeaderPosition));
    }
    const uint16_t Version = (BigSize || BigOffset) ? std::max<uint16_t>(W.VersionNeeded, 45) : W.VersionNeeded;
    Highest = std::max(Highest, Version);
    Put32(D, CentralSig);
    Put16(D, uint32_t(HostMadeBy) << 8 | Version);
    PutHeaderFields(D, W, Version, BigSize, X.size());
    Put16(D, 0);  // comment
    Put16(D, 0);  // disk start
    Put16(D, 0);  // internal attributes
    Put32(D, W.Attributes << 16);
    Put32(D, BigOffset ? 0xFFFFFFFF : uint32_t(W.HeaderPosition));
    D.insert(D.end(), W.Name.begin(), W.Name.end());
    D.insert(D.end(), X.begin(), X.end());
    if (D.size() >= (1u << 20)) {
      Write(FOutStream, D);
      D.clear();
    }
  }
  Write(FOutStream, D);
  D.clear();
  const uint64_t DirEnd = uint64_t(FOutStream->GetPosition());
  const uint64_t DirSize = DirEnd - DirOffset;
  const uint64_t Count = FWritten.size();
  if (Count > 65535 || DirSize > 0xFFFFFFFF || DirOffset > 0xFFFFFFFF) FZip64 = true;
  if (FZip64) {
    Highest = std::max<uint16_t>(Highest, 45);
    Put32(D, End64Sig);
    Put64(D, 44);
    Put16(D, uint32_t(HostMadeBy) << 8 | Highest);
    Put16(D, Highest);
    Put32(D, 0);
    Put32(D, 0);
    Put64(D, Count);
    Put64(D, Count);
    Put64(D, DirSize);
    Put64(D, DirOffset);
    Put32(D, Locator64Sig);
    Put32(D, 0);
    Put64(D, DirEnd);
    Put32(D, 1);
  }
  const uint32_t Count16 = Count > 65535 ? 0xFFFF : uint32_t(Count);
  Put32(D, EndSig);
  Put16(D, 0);
  Put16(D, 0);
  Put16(D, Count16);
  Put16(D, Count16);
  Put32(D, DirSize > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(DirSize));
  Put32(D, DirOffset > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(DirOffset));
  const size_t CommentLen = std::min<size_t>(ArchiveComment.size(), 65535);
  Put16(D, uint32_t(CommentLen));
  D.insert(D.end(), ArchiveComment.begin(), ArchiveComment.begin() + ptrdiff_t(CommentLen));
  Write(FOutStream, D);
}

void TZipper::OnEntryPackProgress(void* /*Sender*/, int64_t APos, int64_t /*ASize*/) {
  const int64_t Now = TimeGetTimeEx();
  if (Now - FLastTick <= 20) return;
  if (OnProgressEx && FProgress.Size > 0)
    OnProgressEx(this, FProgress.FileName, double(FProgress.Position + APos) / double(FProgress.Size));
  FLastTick = Now;
}
