/*
 * Serves resource names from a chain of root folders, of which InitVirtFileSystem leaves at most
 * one writable. A request enters at Chain or at a given member, is reduced to a name below its
 * root, tried as a real file and then as a link, and handed to Next when the member cannot answer.
 * Reading opens the file as it is, while a write through TVirtualStream first calls
 * OnWriteFileStream, which separates the name from the others that share its content. Linkers lock
 * the list file, so they live only for a single step.
 */
#include "files/virtual/VirtFileSystem.h"

#include <algorithm>
#include <vector>

#include "base/ByteStringList.h"
#include "base/CaseFolding.h"
#include "base/List.h"
#include "files/FileCopy.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/virtual/FileLinker.h"

namespace {

TVirtFileSystem* Chain = nullptr;  // first member; owns all members

bool IsAbsolute(const String& Name) { return GetFileDriveLen(Name) == 1; }

template <class T>
TRef<T> AdoptAs(TStream* S) {
  return TRef<T>::Adopt(static_cast<T*>(S));
}

// The listed entries of a folder, freed with the holder.
struct TFolderEntries {
  TRef<TList> List = MakeRef<TList>();
  explicit TFolderEntries(const String& Folder) { ReadFolder(Folder, List.Get()); }
  ~TFolderEntries() { List->FreeItems(); }
  int32_t Count() const { return List->GetCount(); }
  TFileInfo* Item(int32_t I) const { return static_cast<TFileInfo*>(List->GetItems(I)); }
};

bool IsLinkFileName(const String& Name, bool IgnoreCase) {
  return IgnoreCase ? CheckFileExt(Name, CLinkFileExt) : ExtractFileExt(Name) == CLinkFileExt;
}

}  // namespace

// ---- names ----

String FixPathDelimiter(const String& Name) {
  String R = Name;
  std::replace(R.begin(), R.end(), u'\\', u'/');
  return R;
}

String ExtractFileNameEx_(const String& Name) {
  size_t End = Name.size();
  auto IsDelim = [](char16_t C) { return C == u'/' || C == u'\\'; };
  if (End > 0 && IsDelim(Name[End - 1])) --End;
  size_t Start = End;
  while (Start > 0 && !IsDelim(Name[Start - 1])) --Start;
  return Name.substr(Start, End - Start);
}

// Only the first variable counts. If it is a known one, the text before it is dropped and Rest
// stops at the next '%'; with an unknown one Name comes back unchanged. A Rest that begins with a
// delimiter gives a doubled '/' after the folder, which MakeSafeRelativeName removes later.
String RemoveFilePathEnvVar(const String& Name) {
  const size_t P1 = Name.find(u'%');
  if (P1 == String::npos) return Name;
  const size_t P2 = Name.find(u'%', P1 + 1);
  if (P2 == String::npos) return Name;
  const String Var = Name.substr(P1, P2 - P1 + 1);
  size_t P3 = Name.find(u'%', P2 + 1);
  if (P3 == String::npos) P3 = Name.size();
  const String Rest = Name.substr(P2 + 1, P3 - P2 - 1);
  if (CompareFold(Var, CStoreEnvVar)) return Rest;
  if (CompareFold(Var, CStylesEnvVar)) return String(CStylesFolder) + u"/" + Rest;
  if (CompareFold(Var, CEffectsEnvVar)) return String(CEffectsFolder) + u"/" + Rest;
  return Name;
}

// ---- TVirtFileSystem ----

TVirtFileSystem::TVirtFileSystem(const String& ARoot) : Root(AddPathDelimiter(FixPathDelimiter(ARoot))) {}

// A relative name is accepted by any member. For an absolute one the trailing '/' of Root keeps a
// sibling such as "/data2/" from matching "/data/".
bool TVirtFileSystem::IsSystemRootFileName(const String& Name) const {
  if (!IsAbsolute(Name)) return true;
  return Name.size() >= Root.size() && CompareFileNames(Name.substr(0, Root.size()), Root);
}

bool TVirtFileSystem::ToRelative(const String& Name, String& Rel) const {
  const String N = FixPathDelimiter(Name);
  if (!IsAbsolute(N)) return MakeSafeRelativeName(N, Rel);
  if (!IsSystemRootFileName(N)) return false;
  return MakeSafeRelativeName(N.substr(Root.size()), Rel);
}

// InitFileStream opens an existing file for reading only and creates a missing one, so a call with
// a missing file leaves a new file on disk. VirtName is filled only when the file was reached
// through a link, and OnWriteFileStream depends on that. The caller owns the returned stream.
TStream* TVirtFileSystem::AllocVirtualStream(const String& FileName, const String& VirtName) {
  TRef<TVirtualStream> S = MakeRef<TVirtualStream>();
  S->SetSystem(this);
  S->VirtName = VirtName;
  S->InitFileStream(Root, FileName, false);
  return S.Detach();
}

TStream* TVirtFileSystem::FindFileStreamEx(const String& Name, bool CreateIfMissing) {
  String Rel;
  if (!ToRelative(Name, Rel)) return nullptr;
  const bool Create = CreateIfMissing && !ReadOnly;
  const String Full = Root + Rel;
  if (FileExists(Full)) return AllocVirtualStream(Full, {});
  if (FileExists(Full + CLinkFileExt)) {
    const TRef<TFileLinker> L = MakeRef<TFileLinker>(Root, Rel, ReadOnly);
    if (!L->Initialized) return nullptr;
    const String Real = L->GetRealName();
    if (FileExists(Real) || Create) return AllocVirtualStream(Real, Rel);
    return nullptr;
  }
  return Create ? AllocVirtualStream(Full, {}) : nullptr;
}

TStream* TVirtFileSystem::GetFileStream(const String& Name, bool Create) {
  if (!IsSystemRootFileName(Name)) return Next ? Next->GetFileStream(Name, Create) : nullptr;
  if (IsAbsolute(Name)) return FindFileStreamEx(Name, Create);
  TStream* S = FindFileStreamEx(Name, false);
  // Create goes along to the rest of the chain before this member creates anything. An existing
  // file further on is thus found first, and a writable later member would create the file in
  // place of this one.
  if (!S && Next) S = Next->GetFileStream(Name, Create);
  if (!S && Create && !ReadOnly) S = FindFileStreamEx(Name, true);
  return S;
}

String TVirtFileSystem::GetRealFilename(const String& Name) {
  if (!IsSystemRootFileName(Name)) return Next ? Next->GetRealFilename(Name) : Name;
  String Rel;
  if (!ToRelative(Name, Rel)) return {};
  const String Full = Root + Rel;
  if (FileExists(Full)) return Full;
  if (FileExists(Full + CLinkFileExt)) {
    const TRef<TFileLinker> L = MakeRef<TFileLinker>(Root, Rel, ReadOnly);
    return L->Initialized ? L->GetRealName() : String();
  }
  if (IsAbsolute(Name)) return Full;
  // A missing relative name still gets a path: a writable member answers with the place where it
  // would create the file, unless a later member has it. The last member returns its own path even
  // when it is read-only.
  if (Next && (ReadOnly || Next->IsStreamExists(Rel, true))) return Next->GetRealFilename(Rel);
  return Full;
}

bool TVirtFileSystem::IsStreamExists(const String& Name, bool SearchChain) {
  if (!IsSystemRootFileName(Name)) return SearchChain && Next ? Next->IsStreamExists(Name, SearchChain) : false;
  String Rel;
  if (!ToRelative(Name, Rel)) return false;
  bool Result = FileExists(Root + Rel);
  if (!Result && FileExists(Root + Rel + CLinkFileExt)) {
    const TRef<TFileLinker> L = MakeRef<TFileLinker>(Root, Rel, ReadOnly);
    Result = L->Initialized && (L->GetCount() > 0 || FileExists(L->GetRealName()));
  }
  if (!Result && SearchChain && !IsAbsolute(Name) && Next) Result = Next->IsStreamExists(Rel, SearchChain);
  return Result;
}

// Bytes are shared where possible. Inside this member Dst becomes a link to Src; a source of a
// later member is first copied below Mirror and linked from there; a file that no member from here
// on knows is copied as it is.
TStream* TVirtFileSystem::CloneFileStream(const String& Src, const String& Dst) {
  if (!IsSystemRootFileName(Dst) || ReadOnly) return Next ? Next->CloneFileStream(Src, Dst) : nullptr;
  String D;
  if (!ToRelative(Dst, D)) return nullptr;
  TVirtFileSystem* Owner = this;
  while (Owner && !Owner->IsStreamExists(Src, false)) Owner = Owner->Next;
  if (Owner) {
    String Target;
    if (Owner == this) {
      if (!ToRelative(Src, Target)) return nullptr;
      if (Target == D) return GetFileStream(D);
    } else {
      Target = DoMakeMirror(Src, Owner);
      if (Target.empty()) return nullptr;
    }
    // The full name keeps the removal in this member, since RemoveStream hands relative names on
    // to Next. If Target is itself a link of D, the removal moves D's content to D's first link,
    // so Target still resolves.
    if (IsStreamExists(Root + D, false)) RemoveStream(Root + D);
    // One linker at a time: it holds the real file's list locked.
    if (!MakeRef<TFileLinker>(Root, Target, ReadOnly)->AddLink(D)) return nullptr;
    return GetFileStream(D);
  }
  if (FileExists(Src)) {
    ForceCreateFolder(ExtractFilePath(Root + D, false));
    if (CopyFile(Src, Root + D, true, true, true) == fcr_Ok) return FindFileStreamEx(D, false);
  }
  return nullptr;
}

String TVirtFileSystem::DoMakeMirror(const String& Name, TVirtFileSystem* SrcSystem) {
  if (!SrcSystem || ReadOnly) return {};
  String Rel;
  if (!SrcSystem->ToRelative(Name, Rel)) return {};
  const TRef<TStream> Src = TRef<TStream>::Adopt(SrcSystem->FindFileStreamEx(Rel, false));
  if (!Src) return {};
  // "a/b.png" becomes Mirror + "/a/b.png". TFileLinker::DeleteLink recognises such a copy by
  // CMirrorFolder as its first folder, so Mirror has to agree with that name.
  const String MirrorName = Mirror + u"/" + Rel;
  const TRef<TStream> Dst = TRef<TStream>::Adopt(FindFileStreamEx(MirrorName, true));
  if (!Dst) return {};
  // Assign passes through PrepareWrite, so links to an older mirror copy of the same name keep the
  // old content.
  Dst->Assign(Src.Get());
  return MirrorName;
}

bool TVirtFileSystem::RemoveStream(const String& Name) {
  if (ReadOnly || !IsSystemRootFileName(Name)) return Next ? Next->RemoveStream(Name) : false;
  String Rel;
  if (!ToRelative(Name, Rel)) return false;
  bool Result = false;
  if (FileExists(Root + Rel) || FileExists(Root + Rel + CLinkFileExt)) {
    const TRef<TFileLinker> L = MakeRef<TFileLinker>(Root, Rel, ReadOnly);
    if (L->GetCount() >= 1) Result = L->RemoveLink(Rel);
  }
  if (FileExists(Root + Rel)) {
    FileDelete(Root + Rel);
    Result = !FileExists(Root + Rel);
  }
  // The call stands before the "||", so later members are asked to drop the name even when it was
  // already removed here.
  if (Next && !IsAbsolute(Name)) Result = Next->RemoveStream(Name) || Result;
  return Result;
}

namespace {

// Gives Stream a private file FileName holding its present content, at the
// same position; the old file stays with its other names.
void MoveToPrivateFile(TVirtualStream* Stream, TVirtFileSystem* System, const String& FileName) {
  // FileName has to be missing at this point: InitFileStream opens only a newly created file for
  // writing here, and Writable is set to true below without a reopen.
  TRef<TVirtualStream> NS = AdoptAs<TVirtualStream>(System->AllocVirtualStream(FileName, {}));
  const int64_t Pos = Stream->FileStream ? Stream->FileStream->GetPosition() : 0;
  if (Stream->FileStream) NS->FileStream->Assign(Stream->FileStream);
  NS->FileStream->SetPosition(Pos);
  TRefObject::Free(Stream->FileStream);
  // The exchange leaves NS without a file, so its disposal does not close the stream handed over.
  Stream->FileStream = std::exchange(NS->FileStream, nullptr);
  Stream->FileName = NS->FileName;
  Stream->Root = System->Root;
  Stream->VirtName.clear();
  Stream->Writable = true;
}

}  // namespace

// Runs before a change reaches the file. Writing through b.png, a link to a.png, takes b.png off
// the list and creates a real b.png with the same content. Writing to a.png itself makes b.png the
// real file and gives a.png a new one. Afterwards VirtName is empty and the name has no list file,
// so the next write returns early.
void TVirtFileSystem::OnWriteFileStream(TRefObject* Sender) {
  auto* S = dynamic_cast<TVirtualStream*>(Sender);
  if (!S || ReadOnly) return;
  String Rel;
  if (!ToRelative(S->FileName, Rel)) return;
  if (!S->VirtName.empty()) {
    String VirtRel;
    if (!MakeSafeRelativeName(S->VirtName, VirtRel)) return;
    {
      const TRef<TFileLinker> L = MakeRef<TFileLinker>(Root, Rel, ReadOnly);
      L->RemoveLink(VirtRel);
    }
    MoveToPrivateFile(S, this, Root + VirtRel);
    return;
  }
  if (!FileExists(Root + Rel + CLinkFileExt)) return;
  bool HandedOver = false;
  {
    const TRef<TFileLinker> L = MakeRef<TFileLinker>(Root, Rel, ReadOnly);
    if (L->GetCount() >= 1) HandedOver = L->RemoveLink(Rel);
  }
  // The first link now holds the old content; this name gets a new file of
  // its own, starting from that content, so the change applies on top of it.
  if (HandedOver) MoveToPrivateFile(S, this, Root + Rel);
}

// ---- TVirtualStream ----

void TVirtualStream::SetSystem(TVirtFileSystem* ASystem) {
  // The new system is referenced before the old one is released, so setting the same system again
  // cannot destroy it in between.
  TRefObject::AddRef(ASystem);
  TRefObject::Free(std::exchange(System, ASystem));
}

void TVirtualStream::CloseStream() {
  if (FileStream) FileStream->CloseFile();
  TRefObject::Free(std::exchange(FileStream, nullptr));
}

void TVirtualStream::Dispose() {
  CloseStream();
  TRefObject::Free(std::exchange(System, nullptr));
  TStream::Dispose();
}

void TVirtualStream::InitFileStream(const String& ARoot, const String& AFileName, bool AWritable) {
  CloseStream();
  FileName = AFileName;
  Root = ARoot;
  if (FileExists(FileName)) {
    // dm_DenyNone lets other handles open the same file, which the linker needs when it copies a
    // file that this stream still holds.
    FileStream = new TFileStream(FileName, AWritable ? am_ReadWrite : am_Read, dm_DenyNone, om_OpenExisting);
    Writable = AWritable;
  } else {
    ForceCreateFolder(ExtractFilePath(FileName, false));
    // AWritable plays no part for a missing file: it has to be created and is open for writing
    // from the start.
    FileStream = new TFileStream(FileName, am_ReadWrite, dm_DenyNone, om_CreateAlways);
    Writable = true;
  }
}

// The order matters: OnWriteFileStream may replace FileStream, FileName and Writable, so the test
// for a file and the reopening come after it. Reopening first would open the shared file for
// writing. The position is carried over because InitFileStream makes a new stream.
bool TVirtualStream::PrepareWrite() {
  if (System && System->ReadOnly) return false;
  if (System) System->OnWriteFileStream(this);
  if (!FileStream) return false;
  if (!Writable) {
    const int64_t Pos = FileStream->GetPosition();
    InitFileStream(Root, FileName, true);
    FileStream->SetPosition(Pos);
  }
  return true;
}

int64_t TVirtualStream::GetPosition() { return FileStream ? FileStream->GetPosition() : 0; }
void TVirtualStream::SetPosition(int64_t P) {
  if (FileStream) FileStream->SetPosition(P);
}
int64_t TVirtualStream::GetSize() { return FileStream ? FileStream->GetSize() : 0; }
void TVirtualStream::SetSize(int64_t S) {
  if (FileStream && PrepareWrite()) FileStream->SetSize(S);
}

int32_t TVirtualStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  return FileStream ? FileStream->Read(Buffer, Offset, Count) : 0;
}

int32_t TVirtualStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (!PrepareWrite()) return 0;
  return FileStream->Write(Buffer, Offset, Count);
}

void TVirtualStream::Clear() {
  if (FileStream && PrepareWrite()) FileStream->Clear();
}

void TVirtualStream::Assign(TStream* Source) {
  if (!FileStream || !PrepareWrite()) return;
  FileStream->Clear();
  auto* V = dynamic_cast<TVirtualStream*>(Source);
  TStream* From = V ? V->FileStream : Source;
  // Null means a virtual source without an open file; this stream then stays empty after Clear.
  if (From) FileStream->Assign(From);
}

// ---- the chain ----

void ClearVirtFileSystem() {
  while (Chain) {
    TVirtFileSystem* N = Chain->Next;
    // Open streams hold references to their member (SetSystem), so a member may outlive this loop.
    // With Next cut it no longer reaches members that are being released.
    Chain->Next = nullptr;
    Chain->Free();
    Chain = N;
  }
}

void InitVirtFileSystem(const TCommaList& Roots, int32_t MainIndex) {
  ClearVirtFileSystem();
  TVirtFileSystem* Last = nullptr;
  for (int32_t I = 0; I < Roots.GetCount(); ++I) {
    auto* S = new TVirtFileSystem(Roots.GetItem(I));
    // A MainIndex that matches no root, such as -1, leaves the whole chain read-only. The order of
    // Roots is the order in which relative names are searched.
    S->ReadOnly = I != MainIndex;
    if (Last)
      Last->Next = S;
    else
      Chain = S;
    Last = S;
  }
}

TVirtFileSystem* FindVirtSystem(const String& Root) {
  if (Root.empty()) return nullptr;
  const String R = AddPathDelimiter(FixPathDelimiter(Root));
  for (TVirtFileSystem* S = Chain; S; S = S->Next)
    if (CompareFileNames(S->Root, R)) return S;
  return nullptr;
}

TVirtFileSystem* GetVirtFileSystem(int32_t Index) {
  // A negative Index gives the first member, and one past the end gives null.
  TVirtFileSystem* S = Chain;
  for (int32_t I = 0; S && I < Index; ++I) S = S->Next;
  return S;
}

// ---- resources ----

String GetRealFilename(const String& Name) { return GetRealFilenameEx(Name, nullptr); }

String GetRealFilenameEx(const String& Name, TVirtFileSystem* System) {
  const String N = FixPathDelimiter(Name);
  if (!System) System = Chain;
  if (!System) return N;
  return System->GetRealFilename(RemoveFilePathEnvVar(N));
}

TStream* ReadResourceStream(const String& Name) { return ReadResourceStreamEx(Name, nullptr); }

TStream* ReadResourceStreamEx(const String& Name, TVirtFileSystem* System, bool Create) {
  if (!System) System = Chain;
  return System ? System->GetFileStream(RemoveFilePathEnvVar(Name), Create) : nullptr;
}

bool IsResourceExists(const String& Name) {
  const String N = RemoveFilePathEnvVar(FixPathDelimiter(Name));
  if (Chain && Chain->IsStreamExists(N, true)) return true;
  // The fallback also accepts an existing file that lies outside the roots.
  return FileExists(N);
}

bool DuplicateResource(const String& Src, const String& Dst, TVirtFileSystem* System) {
  if (!System) System = Chain;
  if (!System) return false;
  const TRef<TStream> S = TRef<TStream>::Adopt(System->CloneFileStream(
      RemoveFilePathEnvVar(FixPathDelimiter(Src)), RemoveFilePathEnvVar(FixPathDelimiter(Dst))));
  return bool(S);
}

bool DeleteResource(const String& Name) { return DeleteResourceEx(Name, nullptr); }

bool DeleteResourceEx(const String& Name, TVirtFileSystem* System) {
  if (!System) System = Chain;
  return System ? System->RemoveStream(FixPathDelimiter(Name)) : false;
}

// ---- folders ----

void ClearResourceFolder(const String& Folder, TVirtFileSystem* System) {
  const String Path = AddPathDelimiter(FixPathDelimiter(Folder));
  {
    const TFolderEntries Entries(Path);
    for (int32_t I = 0; I < Entries.Count(); ++I) {
      const TFileParams& P = Entries.Item(I)->Params;
      if (P.IsFolder) {
        ClearResourceFolder(Path + P.Name + u"/", System);
        continue;
      }
      String F = Path + P.Name;
      if (IsLinkFileName(F, false)) {
        F = ChangeFileExt(F, {});
        if (FileExists(F)) continue;  // the list file of a real file
      }
      // The entries were read beforehand, and deleting an earlier link may already have removed
      // the folder through DeleteEmptyFoldersUp.
      if (FolderExists(ExtractFilePath(F, false))) DeleteResourceEx(F, System);
    }
  }
  DeleteEmptyFolder(Path);
}

void CopyResourceFolder(const String& Src, const String& Dst) {
  const String S = AddPathDelimiter(FixPathDelimiter(Src));
  const String D = AddPathDelimiter(FixPathDelimiter(Dst));
  ForceCreateFolder(D);
  if (!FolderExists(S)) return;
  const TFolderEntries Entries(S);
  // Private has no Next and is not part of Chain, so a source outside D finds no owner in
  // CloneFileStream and is copied as plain bytes, without a link or mirror copy.
  const TRef<TVirtFileSystem> Private = MakeRef<TVirtFileSystem>(D);
  for (int32_t I = 0; I < Entries.Count(); ++I) {
    const TFileParams& P = Entries.Item(I)->Params;
    if (P.IsFolder) {
      CopyResourceFolder(S + P.Name + u"/", D + P.Name + u"/");
      continue;
    }
    String F = S + P.Name;
    if (IsLinkFileName(F, true)) {
      F = ChangeFileExt(F, {});
      if (FileExists(F)) continue;
    }
    // This lookup uses the global chain. A link yields its real file, and the copy then takes that
    // file's name, not the link's. An empty result means that the name could not be resolved.
    F = GetRealFilename(F);
    if (F.empty()) continue;
    DuplicateResource(F, D + ExtractFileName(F), Private.Get());
  }
}

namespace {

void CollectRealFiles(const String& Folder, std::vector<String>& Files) {
  const TFolderEntries Entries(Folder);
  for (int32_t I = 0; I < Entries.Count(); ++I) {
    const TFileParams& P = Entries.Item(I)->Params;
    if (P.IsFolder) {
      CollectRealFiles(Folder + P.Name + u"/", Files);
      continue;
    }
    String F = Folder + P.Name;
    if (IsLinkFileName(F, true)) F = ChangeFileExt(F, {});
    F = GetRealFilename(F);
    if (!F.empty()) Files.push_back(F);
  }
  // With b.png a link to a.png, the entries a.png, a.png.kivlnk and b.png.kivlnk all lead to
  // a.png. std::unique removes only neighbouring equals, hence the sort first.
  std::sort(Files.begin(), Files.end());
  Files.erase(std::unique(Files.begin(), Files.end()), Files.end());
}

}  // namespace

void CopyResourceFolderEx(const String& Src, const String& Dst) {
  const String S = AddPathDelimiter(FixPathDelimiter(Src));
  const String D = AddPathDelimiter(FixPathDelimiter(Dst));
  std::vector<String> Files;
  if (FolderExists(S)) CollectRealFiles(S, Files);
  ForceCreateFolder(D);
  static const String Skipped[] = {u".kivf", u".kivstyle", u".kivtheme", u".effsrc"};
  // The result is flat: files from subfolders land directly in D under their bare names, so equal
  // names share one target.
  for (const String& F : Files) {
    const String Ext = ExtractFileExt(F);
    if (std::find(std::begin(Skipped), std::end(Skipped), Ext) != std::end(Skipped)) continue;
    if (FileExists(F)) CopyFile(F, D + ExtractFileName(F), true, true, true);
  }
}

void CopyResoureFile(const String& Name, const String& SrcRoot, const String& DstRoot) {
  const TRef<TVirtFileSystem> SrcSys = MakeRef<TVirtFileSystem>(SrcRoot);
  // Read-only keeps the linkers from creating or deleting list files below the source root.
  SrcSys->ReadOnly = true;
  const TRef<TVirtFileSystem> DstSys = MakeRef<TVirtFileSystem>(DstRoot);
  const String Rel = RemoveFilePathEnvVar(FixPathDelimiter(Name));
  const TRef<TStream> Src = TRef<TStream>::Adopt(SrcSys->GetFileStream(Rel));
  if (!Src) return;
  // A resource that can already be opened below DstRoot, as a file or through a link, is left as
  // it is. Only after this check is an empty file created and then filled from Src.
  TRef<TStream> Dst = TRef<TStream>::Adopt(DstSys->FindFileStreamEx(Rel, false));
  if (Dst) return;
  Dst = TRef<TStream>::Adopt(DstSys->GetFileStream(Rel, true));
  if (Dst) Dst->Assign(Src.Get());
}
