// Natural-order sort keys: each line is a file name. Whenever two names both
// have keys, the keys' byte order must agree with CmpNames, in both
// directions; a refused name leaves the key buffer as it was.
#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "files/NaturalOrder.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view Rest = fuzz::Bytes(Data, Size);
  std::vector<String> Names;
  while (Names.size() < 64) {
    const size_t Next = Rest.find('\n');
    Names.push_back(SysPathToString(std::string(Rest.substr(0, Next))));
    if (Next == std::string_view::npos) break;
    Rest.remove_prefix(Next + 1);
  }
  std::vector<std::string> Keys(Names.size());
  std::vector<bool> Keyed(Names.size());
  for (size_t I = 0; I < Names.size(); ++I) {
    std::string K = "x";
    Keyed[I] = AppendNaturalSortKey(Names[I], K);
    FUZZ_CHECK(Keyed[I] || K == "x");
    Keys[I] = K.substr(1);
  }
  auto Sign = [](int V) { return (V > 0) - (V < 0); };
  for (size_t I = 0; I < Names.size(); ++I)
    for (size_t J = 0; J < Names.size(); ++J) {
      if (!Keyed[I] || !Keyed[J]) continue;
      FUZZ_CHECK(Sign(Keys[I].compare(Keys[J])) == Sign(CmpNames(Names[I], Names[J])));
    }
  return 0;
}
