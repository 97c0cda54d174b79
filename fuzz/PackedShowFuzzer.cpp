// libFuzzer target: the packed-show reader.
//
// The input is a whole packed show (items, directory, trailer), written to a
// scratch file because the reader opens shows by name. When the reader opens
// it, every item of the directory is unpacked and read to its end. No input
// may crash the reader, and an item it finds must read to the size it
// reports.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/Exception.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/Stream.h"
#include "slideshow/player/KivUnpack.h"

namespace {

// The input as a file of its own, removed once the input is done, so runs
// leave no files behind.
struct TScratchShow {
  std::string Path;
  bool Ok = false;
  TScratchShow(const uint8_t* Data, size_t Size) {
    char Tmpl[] = "/tmp/packed-show-fuzz-XXXXXX";
    const int Fd = mkstemp(Tmpl);
    if (Fd < 0) return;
    Path = Tmpl;
    Ok = Size == 0 || write(Fd, Data, Size) == ssize_t(Size);
    close(Fd);
  }
  ~TScratchShow() {
    if (!Path.empty()) std::remove(Path.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) Size = 1 << 16;
  const TScratchShow Scratch(Data, Size);
  if (!Scratch.Ok) return 0;
  auto* U = new TKivUnpack(SysPathToString(Scratch.Path));
  if (!U->GetOpend()) FUZZ_CHECK(!U->ErrorText.empty());
  for (const String& Name : U->GetItemNames()) {
    int64_t Pos = 0, ItemSize = 0;
    int32_t Method = 0;
    if (!U->GetFileInfo(Name, Pos, ItemSize, Method)) continue;
    TStream* S = nullptr;
    try {
      S = UnpackStream(U->GetSrcDup(), Pos, ItemSize, Method, true, U->Key);
    } catch (const Exception&) {
      continue;  // a window past the end or damaged deflate data
    }
    FUZZ_CHECK(S != nullptr);
    const int64_t Reported = S->GetSize();
    std::vector<uint8_t> Buf(4096);
    int64_t Total = 0;
    S->SetPosition(0);
    for (;;) {
      const int32_t N = S->Read(std::span<uint8_t>(Buf), 0, int32_t(Buf.size()));
      if (N <= 0) break;
      Total += N;
    }
    FUZZ_CHECK(Total == Reported);
    S->Free();
  }
  U->Free();
  return 0;
}
