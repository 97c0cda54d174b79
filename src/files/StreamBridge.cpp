#include "files/StreamBridge.h"

TStreamBridge::~TStreamBridge() { TRefObject::Free(FStream); }

int32_t TStreamBridge::Read(void* Buffer, int32_t Count) {
  return Count > 0 ? FStream->ReadBuffer(Buffer, Count) : 0;
}

int32_t TStreamBridge::Write(const void* Buffer, int32_t Count) {
  return Count > 0 ? FStream->WriteBuffer(Buffer, Count) : 0;
}

int64_t TStreamBridge::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning: FStream->SetPosition(Offset); break;
    case TSeekOrigin::soCurrent: FStream->SetPosition(FStream->GetPosition() + Offset); break;
    case TSeekOrigin::soEnd: FStream->SetPosition(FStream->GetSize() + Offset); break;
  }
  return FStream->GetPosition();
}
