// libFuzzer target: the packed-show reader.
//
// The input is a whole packed show (items, directory, trailer), written to a
// scratch file because the reader opens shows by name. When the reader opens
// it, every item of the directory is unpacked and read to its end, taken
// out again through Extract and ExtractFile and through a copy of the
// reader. No input may crash the reader, an item it finds must read to the
// size it reports, and no item may inflate beyond the reader's bound (a
// small input that claims a gigabyte is refused).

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
  const String ShowName = SysPathToString(Scratch.Path);
  const bool IsShow = IsKivShowFile(ShowName);
  auto* U = new TKivUnpack(ShowName);
  if (!U->GetOpend()) FUZZ_CHECK(!U->ErrorText.empty());
  if (U->GetOpend()) FUZZ_CHECK(IsShow);
  const std::string OutPath = Scratch.Path + ".item";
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
    if (Method == pm_Deflate) FUZZ_CHECK(Total <= kMaxInflatedSize && Total <= ItemSize * kMaxInflateRatio);
    S->Free();
    // The same item through Extract on the reader's own stream and written
    // to a file: the same size.
    TStream* E = nullptr;
    try {
      E = U->Extract(Name);
    } catch (const Exception&) {
      FUZZ_CHECK(false);  // it unpacked above
    }
    FUZZ_CHECK(E != nullptr && E->GetSize() == Reported);
    TRefObject::Free(E);
    if (U->ExtractFile(Name, SysPathToString(OutPath))) {
      auto* F = new TFileStream(SysPathToString(OutPath), am_Read, dm_DenyNone, om_OpenExisting);
      FUZZ_CHECK(F->GetSize() == Reported);
      F->Free();
    }
    std::remove(OutPath.c_str());
  }
  // A copy of the reader sees the same items through a stream of its own.
  auto* C = new TKivUnpack(U);
  FUZZ_CHECK(C->GetOpend() == U->GetOpend());
  FUZZ_CHECK(C->GetItemNames() == U->GetItemNames());
  for (const String& Name : C->GetItemNames()) {
    try {
      TRefObject::Free(C->Extract(Name));
    } catch (const Exception&) {
    }
  }
  C->Free();
  U->Free();
  return 0;
}
