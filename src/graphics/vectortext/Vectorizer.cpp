#include "graphics/vectortext/Vectorizer.h"

#include <atomic>
#include <cstdio>

#include "files/Log.h"

namespace {
TVectorizer* NoVectorizer() { return nullptr; }
}  // namespace

TAllocVectorizerFunc ALLOCVECTORIZER = NoVectorizer;

void TellDefaultFontSize() {
  std::fputs("Use default font size\n", stdout);
  std::fflush(stdout);
  // Every element of such a text says it; the log keeps it once.
  static std::atomic<bool> Logged{false};
  if (!Logged.exchange(true)) LogOut(u"Use default font size");
}
