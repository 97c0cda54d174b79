/*
 * Expands path variables in file names, either through the resource chain or through a shared list
 * of name and folder pairs. SetPathModifiersList, ReadPathModifiersList and FilePathModifier take
 * ListLock and then reach the list through Global, which must not be called without that lock.
 * RestorePath does the expanding, replacing one variable after another. FileExistsEx touches the
 * disk for its own test only after the lock has been released.
 */
#include "files/virtual/PathModifiers.h"

#include <mutex>

#include "base/CaseFolding.h"
#include "files/FileUtils.h"
#include "files/PathVariables.h"

namespace {

std::mutex ListLock;
TPathModifiersList* GlobalList = nullptr;  // made at first use, under ListLock

TPathModifiersList& Global() {
  if (!GlobalList) {
    static TPathModifiersList L;
    L.Add(CStylesEnvVar, u"All\\Themes", false);
    L.Add(CStylesEnvVar, u"%LOCALAPPDATA%\\Norvane\\Styles", false);
    L.Add(CEffectsEnvVar, u"All\\Effects", false);
    L.Add(CEffectsEnvVar, u"%LOCALAPPDATA%\\Norvane\\Effects", false);
    GlobalList = &L;
  }
  return *GlobalList;
}

// The part of S before the first '|'.
String BeforeBar(const String& S) { return S.substr(0, S.find(u'|')); }

// A resource-root variable: Rest (after the variable and one delimiter) is
// split at its first '|'; the file part resolves through the resource chain.
String ResolveThroughChain(const String& Folder, const String& Rest) {
  // For "a.zip|3" the bar is at index 5: "a.zip" is resolved and "|3" is appended unchanged.
  const size_t Bar = Rest.find(u'|');
  const String FilePart = Rest.substr(0, Bar);
  const String Tail = Bar == String::npos ? String() : Rest.substr(Bar);
  const String Name = Folder.empty() ? FilePart : Folder + u"/" + FilePart;
  return GetRealFilename(Name) + Tail;
}

}  // namespace

void TPathModifiersList::Clear() {
  Items.clear();
  Count = 0;
}

int32_t TPathModifiersList::Add(const String& Name, const String& Folder, bool Flag) {
  return Insert(Count, Name, Folder, Flag) ? Count - 1 : -1;
}

bool TPathModifiersList::Insert(int32_t Index, const String& Name, const String& Folder, bool Flag) {
  if (Index < 0 || Index > Count) return false;
  TPathModifierItem Item;
  Item.Name = FoldCase(Name);
  String F = Folder;
  RestPath(F);
  Item.Folder = F.size() > 1 ? RemovePathDelimiter(F) : F;
  Item.Flag = Flag;
  Items.insert(Items.begin() + Index, std::move(Item));
  ++Count;
  return true;
}

int32_t TPathModifiersList::GetDefaultIndex(const String& Name) const {
  const String N = FoldCase(Name);
  for (int32_t I = Count - 1; I >= 0; --I)
    if (Items[size_t(I)].Flag && Items[size_t(I)].Name == N) return I;
  return -1;
}

String TPathModifiersList::RestorePath(const String& Path) const {
  String Result = Path;
  int32_t Pos = 1;
  String Name;
  while (FindEnvVariable(Result, Pos, Name, true, true)) {
    // Pos is 1-based and now stands just after the variable. In "%x%/a.png" it is 4, so VarStart
    // is 1 and the text from index 3 on is "/a.png".
    const int32_t VarStart = Pos - int32_t(Name.size());
    // The text after the variable, without one delimiter.
    String Rest = Result.substr(size_t(Pos - 1));
    if (!Rest.empty() && (Rest[0] == u'/' || Rest[0] == u'\\')) Rest.erase(0, 1);
    // A resource-root variable ends the expansion: text before it is dropped, and variables
    // further on in Rest are not looked up.
    if (Name == CStoreEnvVar) return ResolveThroughChain({}, Rest);
    if (Name == CStylesEnvVar) return ResolveThroughChain(CStylesFolder, Rest);
    if (Name == CEffectsEnvVar) return ResolveThroughChain(CEffectsFolder, Rest);
    const String Before = Result.substr(0, size_t(VarStart - 1));
    const String After = Result.substr(size_t(Pos - 1));
    for (const TPathModifierItem& Item : Items) {
      if (Item.Name != Name) continue;
      const String Candidate = Before + Item.Folder + After;
      const bool Exists = FileExists(BeforeBar(Candidate));
      if (Exists || Item.Flag) {
        // Candidates are built from Before and After, not from Result, so a later entry can
        // replace a flagged one. If no folder holds the file, the last flagged entry stands, the
        // same one GetDefaultIndex finds. Pos moves behind the inserted folder, so its text is not
        // scanned again.
        Result = Candidate;
        Pos = VarStart + int32_t(Item.Folder.size());
      }
      if (Exists) break;
    }
  }
  return Result;
}

void SetPathModifiersList(const TPathModifiersList& List) {
  const std::lock_guard<std::mutex> G(ListLock);
  Global() = List;
}

void ReadPathModifiersList(TPathModifiersList& List) {
  const std::lock_guard<std::mutex> G(ListLock);
  List.Clear();
  for (const TPathModifierItem& Item : Global().Items) {
    List.Items.push_back(Item);
    ++List.Count;
  }
}

String FilePathModifier(const String& Path) {
  // The lock stays held while the resource chain is asked and files are tested. std::mutex is not
  // recursive, so nothing reached from RestorePath may call the locking functions of this list.
  const std::lock_guard<std::mutex> G(ListLock);
  return Global().RestorePath(Path);
}

bool FileExistsEx(const String& Path) { return FileExists(FilePathModifier(Path)); }
