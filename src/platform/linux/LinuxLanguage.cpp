#include "platform/linux/LinuxLanguage.h"

#include <vector>

#include "platform/linux/LinuxLocale.h"

namespace {

std::vector<std::string> SplitID(const std::string& ID) {
  std::vector<std::string> Parts;
  std::string Cur;
  for (char C : ID) {
    if (C == '_' || C == '-') {
      Parts.push_back(Cur);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  Parts.push_back(Cur);
  return Parts;
}

}  // namespace

String UserLanguageName(const std::string& LocaleID) {
  const std::vector<std::string> P = SplitID(LocaleID);
  if (P[0] == "zh") {
    for (size_t I = 1; I < P.size(); ++I) {
      const std::string& S = P[I];
      if (S == "Hant" || S == "TW" || S == "MO") return u"Chinese (Traditional)";
      if (S == "Hans" || S == "CN" || S == "SG") return u"Chinese (Simplified)";
    }
  }
  return LocaleDisplayName(LocaleID);
}
