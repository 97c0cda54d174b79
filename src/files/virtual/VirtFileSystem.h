#pragma once
// The chain of resource roots (virtual resource file systems).
//
// Resources (the files that transitions, slide styles and buttons refer to)
// live in several roots at once: the current project's resource folder, the
// user's custom store and the program's built-in resources. The process-wide
// chain joins them so that a resource is addressed by one virtual name,
// relative to a root (Transitions/Fade/mask.png) or with a path variable in
// front (%effects%Fade/mask.png), and is found in whichever root holds it.
// "%store%" stands for a root itself, "%styles%" for its folder
// "Slide Styles", "%effects%" for its folder "Transitions".
//
// Exactly one member of the chain is writable (the main system). Duplicating
// a resource adds a link (see FileLinker.h) instead of copying bytes; a
// resource from a read-only root is first copied once into the writable
// root's "Mirror" folder. Streams handed out call back before every change so
// that a shared file is separated from its other names first (copy on write).
//
// Names use '/' only. Every name joined to a root must stay inside it: an
// absolute name outside the root or a ".." component makes the resource
// count as missing, and nothing is read, written or deleted for it. Reading a
// missing resource gives nil and creates nothing; only the writing paths
// (mirror copies, CopyResoureFile, GetFileStream with Create) create files. A
// read-only member never creates, changes or removes a file.
//
// The chain has no lock: it is built on the main thread and used by one
// thread at a time. Errors of the file layer reach the caller.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Stream.h"
#include "files/virtual/Forward.h"

struct TCommaList;

inline constexpr char16_t CStylesEnvVar[] = u"%styles%";
inline constexpr char16_t CStoreEnvVar[] = u"%store%";
inline constexpr char16_t CEffectsEnvVar[] = u"%effects%";
// The folders of a root the variables stand for.
inline constexpr char16_t CStylesFolder[] = u"Slide Styles";
inline constexpr char16_t CEffectsFolder[] = u"Transitions";
inline constexpr char16_t CMirrorFolder[] = u"Mirror";
inline constexpr char16_t CLinkFileExt[] = u".kivlnk";

// Every '\' becomes '/'.
String FixPathDelimiter(const String& Name);
// The last component ('/' and '\' both delimit; one trailing delimiter is
// ignored); empty for "" and for a name ending in two delimiters.
String ExtractFileNameEx_(const String& Name);
// A name with a leading path variable as a name relative to a root:
// "%store%a" gives "a", "%styles%a" "Slide Styles/a", "%effects%a"
// "Transitions/a"; text before the first '%' and from a third '%' on is
// dropped. Names without one of the three come back unchanged.
String RemoveFilePathEnvVar(const String& Name);

class TVirtFileSystem : public TRefObject {
public:
  explicit TVirtFileSystem(const String& ARoot);

  String Root;                      // '/' delimiters, ends in '/'
  TVirtFileSystem* Next = nullptr;  // not owned
  String Mirror = CMirrorFolder;
  bool ReadOnly = false;

  void SetNextSystem(TVirtFileSystem* System) { Next = System; }
  // True for a relative name; an absolute one must begin with Root.
  bool IsSystemRootFileName(const String& Name) const;
  // A stream of Name in this root: the file, or the real file of a link;
  // with CreateIfMissing (writable members only) a missing name is created
  // empty. Nil otherwise. The caller owns the stream.
  TStream* FindFileStreamEx(const String& Name, bool CreateIfMissing);
  // The read path: a relative name from the first member, in chain order,
  // that holds it; with Create a name held nowhere is created empty in the
  // writable member after the whole chain was searched.
  TStream* GetFileStream(const String& Name, bool Create = false);
  // The real file of Name; for a name held nowhere the place where the
  // writable member would create it; empty for a refused name.
  String GetRealFilename(const String& Name);
  bool IsStreamExists(const String& Name, bool SearchChain);
  // Duplicates Src under the name Dst without copying bytes; the stream of
  // Dst, or nil.
  TStream* CloneFileStream(const String& Src, const String& Dst);
  // Copies Name of SrcSystem into this root's mirror folder; the mirror
  // name relative to this root, empty when nothing could be copied.
  String DoMakeMirror(const String& Name, TVirtFileSystem* SrcSystem);
  // Removes Name: a link leaves its real file's list, a real file with links
  // hands its content to its first link, a plain file is deleted. True when
  // something was removed.
  bool RemoveStream(const String& Name);
  TStream* AllocVirtualStream(const String& FileName, const String& VirtName);
  // Copy on write, called by a stream of this system before it changes.
  void OnWriteFileStream(TRefObject* Sender);

  // Name relative to this root, checked (see MakeSafeRelativeName); false
  // for an absolute name outside the root or a refused one.
  bool ToRelative(const String& Name, String& Rel) const;
};

// A stream over one real file of a root. Opened read-only; the first change
// reopens it for writing after the system separated it from its other names.
// A stream of a read-only member never writes (Write gives 0).
class TVirtualStream : public TStream {
public:
  TVirtualStream() = default;

  TFileStream* FileStream = nullptr;  // owned
  String FileName;
  String Root;
  String VirtName;  // relative name when opened through a link
  bool Writable = false;
  TVirtFileSystem* System = nullptr;  // one reference; receives OnWrite

  using TStream::Read;
  using TStream::Write;

  // An existing file opens read-only (read-write when AWritable); a missing
  // one is created with its folder and opened for writing.
  void InitFileStream(const String& ARoot, const String& AFileName, bool AWritable);
  void SetSystem(TVirtFileSystem* ASystem);

  int64_t GetPosition() override;
  void SetPosition(int64_t P) override;
  int64_t GetSize() override;
  void SetSize(int64_t S) override;
  void Assign(TStream* Source) override;
  void Clear() override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

protected:
  void Dispose() override;

private:
  bool PrepareWrite();
  void CloseStream();
};

// ---- the chain ----
// Replaces the chain: one member per item, in order; member MainIndex is the
// writable one, the others read-only.
void InitVirtFileSystem(const TCommaList& Roots, int32_t MainIndex);
void ClearVirtFileSystem();
// The first member whose root equals Root; nil when none.
TVirtFileSystem* FindVirtSystem(const String& Root);
// The member at Index (0 or less: the first); nil past the end.
TVirtFileSystem* GetVirtFileSystem(int32_t Index);

// ---- resources; a nil System means the first member ----
String GetRealFilename(const String& Name);
String GetRealFilenameEx(const String& Name, TVirtFileSystem* System);
// The caller owns the stream; nil when the resource is missing (or, with
// Create, cannot be made).
TStream* ReadResourceStream(const String& Name);
TStream* ReadResourceStreamEx(const String& Name, TVirtFileSystem* System, bool Create = false);
bool IsResourceExists(const String& Name);
bool DuplicateResource(const String& Src, const String& Dst, TVirtFileSystem* System);
bool DeleteResource(const String& Name);
bool DeleteResourceEx(const String& Name, TVirtFileSystem* System);

// ---- folders ----
// Deletes a resource folder through System, so links are unlinked rather
// than left behind; the folder goes when it became empty.
void ClearResourceFolder(const String& Folder, TVirtFileSystem* System);
// Copies a resource folder (names ending in '/'); links are resolved through
// the chain and each file is duplicated into Dst under its real file's name.
void CopyResourceFolder(const String& Src, const String& Dst);
// Copies the distinct real files of Src flat into Dst, without effect,
// style and theme definitions.
void CopyResourceFolderEx(const String& Src, const String& Dst);
// Copies one resource from the root SrcRoot to DstRoot unless DstRoot holds
// it already.
void CopyResoureFile(const String& Name, const String& SrcRoot, const String& DstRoot);
