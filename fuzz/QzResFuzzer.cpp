// ".qzres" containers: any bytes open or are refused; every listed resource
// of every type reads without fault.
#include "FuzzSupport.h"
#include "files/resources/ResourceContainer.h"

// Opens the input as a container, then lists three resource types and reads each entry both as
// data and as a stream; icon groups are also parsed down to their entry sizes. A refusal, by false
// or by exception, is a normal end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TMemoryStream> In = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TRef<TQzResSource> Src = MakeRef<TQzResSource>();
  try {
    if (!Src->Open(In.Get(), false)) return 0;
  } catch (const Exception&) {
    return 0;
  }
  TResType Custom;
  Custom.Name = u"DATA";
  for (const TResType* Type : {&RESTYPE_ICONGROUP, &RESTYPE_ICON, static_cast<const TResType*>(&Custom)}) {
    TRef<TResList> L = TRef<TResList>::Adopt(Src->GetResList(*Type, 64));
    if (!L) continue;
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      // Caught per resource, so one damaged entry does not keep the later ones from being read.
      try {
        (void)Src->GetResData(*Type, L->Get(I));
        TRef<TStream> S = TRef<TStream>::Adopt(Src->GetResStream(*Type, L->Get(I)));
        // Comparing addresses works because the loop runs over pointers to the type objects
        // themselves.
        if (Type == &RESTYPE_ICONGROUP) {
          TRef<TResIconGroup> G = MakeRef<TResIconGroup>(Src.Get(), false);
          if (G->OpenGroup(L->Get(I))) {
            int32_t W = 0, H = 0;
            for (TIconDirEntry* E : G->Entries) E->GetSize(W, H);
          }
        }
      } catch (const Exception&) {
      }
    }
  }
  return 0;
}
