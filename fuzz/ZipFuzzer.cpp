// ZIP reading from memory: the directory and every entry are read into
// memory streams under small limits; damage ends in an exception, never in
// a crash or in output beyond the limits.
#include <vector>

#include "FuzzSupport.h"
#include "files/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Archive(fuzz::Bytes(Data, Size));
  TUnZipper Z;
  Z.SetFileName("fuzz.zip");
  Z.MaxEntrySize = 1 << 20;
  Z.MaxTotalSize = 4 << 20;
  Z.OnOpenArchiveFile = [&](void*, const std::string&, uint16_t) -> TZipIOStream* {
    return new TZipStringStream(Archive);
  };
  int64_t Written = 0;
  Z.OnCreateEntryStream = [](void*, TZipIOStream*& Out, TFullZipFileEntry* Item) {
    FUZZ_CHECK(ZipEntryNameText(Item->DiskFileName) == Item->DiskFileName);
    Out = new TZipMemoryStream;
  };
  Z.OnDoneEntryStream = [&](void*, TZipIOStream*& Out, TFullZipFileEntry*) {
    const int64_t N = int64_t(static_cast<TZipMemoryStream*>(Out)->GetData().size());
    FUZZ_CHECK(N <= Z.MaxEntrySize);
    Written += N;
    delete Out;
  };
  try {
    Z.Examine();
    Z.UnZipAllFiles();
  } catch (const Exception&) {
  }
  FUZZ_CHECK(Written <= Z.MaxTotalSize);
  return 0;
}
