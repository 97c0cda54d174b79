// Resource caches ("resource.cache") travel with projects. Whatever the text
// holds, the loaded folder and every loaded copy must lie inside the folder
// the cache was read from (or name a path variable), and a source is held
// at most once.
#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "files/virtual/PathModifiers.h"
#include "ini/IniFile.h"
#include "slideshow/effectfiles/ResourceManager.h"

namespace {

bool Inside(const String& Path, const String& Folder) {
  if (Path == Folder) return true;
  if (Path.size() <= Folder.size() + 1 || Path.compare(0, Folder.size(), Folder) != 0 ||
      Path[Folder.size()] != u'/')
    return false;
  size_t Start = Folder.size() + 1;
  while (Start <= Path.size()) {
    size_t End = Path.find(u'/', Start);
    if (End == String::npos) End = Path.size();
    if (Path.compare(Start, End - Start, u"..") == 0) return false;
    Start = End + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(std::string(fuzz::Bytes(Data, Size))));
  const String Folder = u"/fuzz/project.resources";
  const TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
  const int32_t N = M->LoadResourceFromIni(Ini.Get(), Folder);
  FUZZ_CHECK(N == M->GetCount());
  FUZZ_CHECK(Inside(M->GetFolder(), Folder));
  for (int32_t I = 0; I < M->GetCount(); ++I) {
    const TResourceCacheData* D = M->GetItem(I);
    FUZZ_CHECK(M->FindSource(D->SourceName) == D);
    FUZZ_CHECK(FilePathModifier(D->CacheName) != D->CacheName || Inside(D->CacheName, Folder));
  }
  return 0;
}
