// Resource names from projects, link files and effect stores: each line is a
// name. A name accepted relative to a root must stay inside it (no ".." or
// empty component, not absolute), normalising must be idempotent, and a
// root's relative form of its own joined name must give the name back.
#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "files/virtual/FileLinker.h"
#include "files/virtual/VirtFileSystem.h"

namespace {

void CheckSafe(const String& Rel) {
  FUZZ_CHECK(!Rel.empty() && Rel[0] != u'/');
  FUZZ_CHECK(Rel.find(u'\\') == String::npos);
  size_t Start = 0;
  while (Start < Rel.size()) {
    size_t End = Rel.find(u'/', Start);
    if (End == String::npos) End = Rel.size();
    const String Part = Rel.substr(Start, End - Start);
    FUZZ_CHECK(Part != u".." && Part != u".");
    FUZZ_CHECK(!Part.empty());
    Start = End + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view Rest = fuzz::Bytes(Data, Size);
  const TRef<TVirtFileSystem> Root = MakeRef<TVirtFileSystem>(u"/fuzz/root");
  while (true) {
    const size_t Next = Rest.find('\n');
    const String Name = SysPathToString(std::string(Rest.substr(0, Next)));
    for (const String& N : {Name, RemoveFilePathEnvVar(Name)}) {
      String Rel;
      if (MakeSafeRelativeName(N, Rel)) {
        CheckSafe(Rel);
        String Again;
        FUZZ_CHECK(MakeSafeRelativeName(Rel, Again) && Again == Rel);
        String Back;
        FUZZ_CHECK(Root->ToRelative(Root->Root + Rel, Back) && Back == Rel);
      }
      String InRoot;
      if (Root->ToRelative(N, InRoot)) CheckSafe(InRoot);
    }
    if (Next == std::string_view::npos) break;
    Rest.remove_prefix(Next + 1);
  }
  return 0;
}
