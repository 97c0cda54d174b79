// libFuzzer target of the IPTC reader: the input as a JPEG (LoadFromJpeg,
// which never raises) and as a bare IPTC stream (LoadFromStream, which may
// raise its own errors or stream errors). Every text is no longer than its
// tag's data, and whatever was read, written again, reads back to the same
// tags.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "graphics/formats/IPTCData.h"

namespace {

void IptcFuzzCheck(TIPTCData* D) {
  for (TIPTCSectionID Sec = 1; Sec <= 9; ++Sec)
    for (const TRef<TIPTCTag>& T : *D->GetSection(Sec)) FUZZ_CHECK(T->GetAsString().size() <= size_t(T->GetDataSize()) + 10);
  (void)D->GetDateCreated();
  (void)D->GetBylineValues();
  (void)D->GetActionAdvised();
  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  D->SaveToStream(Out.Get());
  Out->SetPosition(0);
  TRef<TIPTCData> Back = MakeRef<TIPTCData>();
  Back->LoadFromStream(Out.Get());
  for (TIPTCSectionID Sec = 1; Sec <= 9; ++Sec) {
    TIPTCSection* A = D->GetSection(Sec);
    TIPTCSection* B = Back->GetSection(Sec);
    FUZZ_CHECK(A->GetTagCount() == B->GetTagCount());
    for (int32_t I = 0; I < A->GetTagCount(); ++I) {
      FUZZ_CHECK(A->GetTag(I)->GetID() == B->GetTag(I)->GetID());
      FUZZ_CHECK(A->GetTag(I)->GetData() == B->GetTag(I)->GetData());
    }
  }
  // And as an APP13 segment of a JPEG.
  if (Out->GetSize() <= 60000) {
    TRef<TUserJPEGSegment> Seg = D->CreateIPTCSegment();
    TRef<TMemoryStream> J = MakeRef<TMemoryStream>();
    WriteJpegFileHeaderToStream(J.Get());
    WriteJpegSegmentToStream(J.Get(), Seg.Get());
    J->SetPosition(0);
    TRef<TIPTCData> FromJpeg = MakeRef<TIPTCData>();
    FromJpeg->LoadFromJpeg(J.Get());
    FUZZ_CHECK(FromJpeg->GetEmpty() == D->GetEmpty());
  }
}

}  // namespace

int IPTCFuzzOne(const uint8_t* Data, size_t Size) {
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TRef<TIPTCData> D = MakeRef<TIPTCData>();
  D->LoadFromJpeg(S.Get());
  IptcFuzzCheck(D.Get());
  S->SetPosition(0);
  try {
    D->LoadFromStream(S.Get());
  } catch (const EInvalidIPTCData&) {
    return 0;
  } catch (const EStreamError&) {
    return 0;
  }
  IptcFuzzCheck(D.Get());
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return IPTCFuzzOne(Data, Size); }
#endif
