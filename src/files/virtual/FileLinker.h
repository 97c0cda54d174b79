#pragma once
// One real file of a resource root and the further names (links) it is known
// under, without a second copy of its bytes.
//
// Name states for a name N relative to a root R: N is a real file when R + N
// exists; its list file R + N + ".kivlnk" names its links. N is a link when
// R + N is missing and R + N + ".kivlnk" exists; that link file's "item1"
// names the real file. Both files are INI texts without sections, UTF-8 with
// a byte-order mark, items "item1" .. "itemN" (reading stops at the first
// missing number), values relative to the root with '/' delimiters.
//
// Every name is kept inside the root: a link value or a name that is absolute
// outside the root or holds a ".." component is refused (counts as missing).
// Resolution keeps the names it visited, so a cycle of link files resolves as
// missing. A linker whose name cannot be resolved is not initialised and
// changes nothing.
//
// A linker lives for one operation: while alive it holds the real file's list
// file open with an exclusive lock. A read-only linker never creates, writes
// or deletes a file. Errors of the file layer while opening or writing list
// and link files reach the caller.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

class TFileLinker : public TRefObject {
public:
  // Name may carry a path variable and be relative to Root or absolute
  // inside it.
  TFileLinker(const String& ARoot, const String& Name, bool AReadOnly);

  String FileName;  // full path of the name the linker was made for
  String RealName;  // full path of the real file; empty until resolved
  String Root;      // '/' delimiters, ends in '/'
  std::vector<String> Links;  // relative to Root, in list order
  bool ReadOnly = false;
  bool Initialized = false;

  // (Re)loads the real file and its list; false when the name cannot be
  // resolved inside the root.
  bool InitLinks();
  // RealName, or FileName while unresolved.
  String GetRealName() const;
  int32_t GetCount() const { return int32_t(Links.size()); }
  String GetItems(int32_t Index) const;
  // Adds a link and saves; false when it is already listed (or refused).
  bool AddLink(const String& Name);
  // A link leaves the list; the real file's own name hands the real file
  // over to its first link (DeleteRealFilename).
  bool RemoveLink(const String& Name);
  bool DeleteLink(int32_t Index);
  // Deletes the real file; with links its content first moves to the first
  // link, which becomes the real file. True on success.
  bool DeleteRealFilename();
  // Writes the list file and every link file. Always true.
  bool SaveLinks();
  // Deletes every link, last first.
  void ClearAll();

protected:
  void Dispose() override;

private:
  bool Prepare();
  void CloseList();
  // Deletes empty folders from Folder upwards, never Root or above it.
  void DeleteEmptyFoldersUp(const String& Folder) const;
  String Resolve(const String& Name, int32_t& Counter, bool& Ok) const;
  TFileStream* ListStream = nullptr;  // owned
  bool FValid = false;                // FileName lies inside Root
};

// Normalises a name relative to a root: '\' becomes '/', empty and "."
// components go. False for an absolute name, a ".." component or nothing
// left. A trailing '/' is kept.
bool MakeSafeRelativeName(const String& Name, String& Rel);
