// The older queue's "task.info" records: any bytes read without fault; what
// was read saves, and the saved bytes read back to the same items.
#include <string>

#include "FuzzSupport.h"
#include "app/tasks/LegacyTaskData.h"
#include "base/BasicTypes.h"
#include "base/RefObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TMemoryStream> In = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TRef<qzTaskData::TTaskData> D = MakeRef<qzTaskData::TTaskData>();
  const bool Ok = D->LoadFromStream(In.Get());
  if (Size < 16) FUZZ_CHECK(!Ok && D->GetCount() == 0);
  for (int32_t I = 0; I < D->GetCount(); ++I) {
    const qzTaskData::TDataItem& It = D->GetItemAt(I);
    FUZZ_CHECK(D->FindItem(It.Key) == I);
  }
  // The same version again reads nothing and changes nothing.
  const std::string Before = D->SaveToBytes();
  FUZZ_CHECK(D->ReadFromBuf(Data, Size) || Size < 16);
  FUZZ_CHECK(D->SaveToBytes() == Before);

  // A saved record reads back item for item.
  D->SetGUID(CreateGUID());
  const std::string Saved = D->SaveToBytes();
  TRef<qzTaskData::TTaskData> R = MakeRef<qzTaskData::TTaskData>();
  FUZZ_CHECK(R->ReadFromBuf(reinterpret_cast<const uint8_t*>(Saved.data()), Saved.size()));
  FUZZ_CHECK(R->SaveToBytes() == Saved);
  for (int32_t I = 0; I < D->GetCount(); ++I) {
    const qzTaskData::TDataItem& It = D->GetItemAt(I);
    FUZZ_CHECK(R->ReadStr(It.Key) == It.Value);
  }
  return 0;
}
