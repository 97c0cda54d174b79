/*
 * Connects TUnZipper to the program's streams: Unpack gives it one callback that opens the archive
 * and one that creates an output file, then lets it run. UnpackStream goes the same way but first
 * sets SourceStream, which makes ReadStream hand out that stream instead of opening a file.
 * OnExtractStream is a separate path that writes a single callback item itself.
 */
#include "files/FileUnzipper.h"

#include <memory>

#include "base/UTF8.h"
#include "files/ArchiveTree.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/StreamBridge.h"
#include "files/ZipArchive.h"

void TFileUnzipper::Unpack(const String& ZipFile, const String& DestFolder) {
  TUnZipper Z;
  Z.OnOpenArchiveFile = [this](void* S, const std::string& N, uint16_t M) { return CreateInputStream(S, N, M); };
  Z.OnCreateOutputFile = [this](void* S, const std::string& N, uint16_t M) { return CreateOutputStream(S, N, M); };
  Z.MaxEntrySize = MaxEntrySize;
  Z.MaxTotalSize = MaxTotalSize;
  Z.SetFileName(WideStringToUTF8(ZipFile));
  Z.SetOutputPath(WideStringToUTF8(DestFolder));
  Z.UnZipAllFiles();
}

void TFileUnzipper::UnpackStream(TStream* Stream, const String& DestFolder) {
  SourceStream = Stream;
  // The archive's name in messages: the file behind the stream when there is one.
  auto* File = dynamic_cast<TFileStream*>(Stream);
  try {
    // ReadStream ignores this name while SourceStream is set.
    Unpack(File && !File->GetFileName().empty() ? File->GetFileName() : String(u"archive stream"), DestFolder);
  } catch (...) {
    // Cleared on failure too, or a later Unpack would read from this stream, which the caller may
    // have released.
    SourceStream = nullptr;
    throw;
  }
  SourceStream = nullptr;
}

TStream* TFileUnzipper::ReadStream(const String& FileName) {
  if (SourceStream) {
    // Both branches give the caller a reference of its own to release.
    TRefObject::AddRef(SourceStream);
    return SourceStream;
  }
  return new TFileStream(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
}

TZipIOStream* TFileUnzipper::CreateInputStream(void*, const std::string& FileName, uint16_t) {
  return new TStreamBridge(ReadStream(UTF8ToWideString(FileName)));
}

TZipIOStream* TFileUnzipper::CreateOutputStream(void*, const std::string& FileName, uint16_t) {
  const String Name = UTF8ToWideString(FileName);
  const String Folder = ExtractFilePath(Name, true);
  // A failed creation is not tested here; opening the file below then raises.
  if (!Folder.empty() && !FolderExists(Folder)) ForceCreateFolder(Folder);
  return new TStreamBridge(new TFileStream(Name, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways));
}

void TFileUnzipper::OnExtractStream(TRefObject* Sender, TStream* Stream) {
  auto* CallBack = dynamic_cast<TArchiveCallBack*>(Sender);
  if (!CallBack || !CallBack->CurrentItem || !Stream) return;
  TArchItem* Item = CallBack->CurrentItem;
  if (!IsSafeEntryName(WideStringToUTF8(Item->Path)))
    throw EZipError(u"Cannot unzip item \"" + Item->Path + u"\" : its name leaves the output folder.");
  // Joined as plain text, so ExtractFolder must end with '/': "/out/" and "a/b.txt" give
  // "/out/a/b.txt".
  const String Name = ExtractFolder + Item->Path;
  const String Folder = ExtractFilePath(Name, true);
  if (!Folder.empty() && !FolderExists(Folder)) ForceCreateFolder(Folder);
  TRef<TFileStream> Out = TRef<TFileStream>::Adopt(new TFileStream(Name, am_Write, dm_DenyWrite, om_CreateAlways));
  Out->Assign(Stream);
  Out->CloseFile();
  (void)SetFileTimes(Name, Item->CreationTime, Item->AccessTime, Item->ModificationTime);
}
