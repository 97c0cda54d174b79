// File masks: the first line is a mask, the rest names to check. Parse errors
// are exceptions; a check ends (no recursion, no exponential time).
#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "files/FileMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view In = fuzz::Bytes(Data, Size);
  const size_t Eol = In.find('\n');
  const String Mask = SysPathToString(std::string(In.substr(0, Eol)));
  TRef<TCompoundFileMask> M = MakeRef<TCompoundFileMask>();
  TRef<TSingleFileMask> S = MakeRef<TSingleFileMask>();
  try {
    M->SetMask(Mask);
  } catch (const EFileMaskParsing&) {
    return 0;
  }
  bool Single = true;
  try {
    S->SetMask(Mask);
  } catch (const EFileMaskParsing&) {
    Single = false;
  }
  std::string_view Rest = Eol == std::string_view::npos ? std::string_view() : In.substr(Eol + 1);
  while (true) {
    const size_t Next = Rest.find('\n');
    const String Name = SysPathToString(std::string(Rest.substr(0, Next)));
    const bool Match = M->Check(Name);
    // One mask without lists or exclusions decides alone.
    if (Single && !Mask.empty() && Mask[0] != u' ' && Mask.find_first_of(u",;|") == String::npos)
      FUZZ_CHECK(S->Check(Name) == Match);
    if (Next == std::string_view::npos) break;
    Rest.remove_prefix(Next + 1);
  }
  return 0;
}
