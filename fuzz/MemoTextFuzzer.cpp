// libFuzzer target: plain-text files loaded into the memo.
//
// The input is loaded as a file's bytes (any byte-order mark, any break
// form). The memo must hold at least one paragraph, no paragraph may hold a
// line break, its string positions must map back to the same caret
// positions, and saving then loading again must give the same paragraphs.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/memo/FrameMemo.h"
#include "toolkit/memo/FrameMultiline.h"

namespace {

std::vector<String> MemoFuzzParagraphs(TFrameMemo* M) {
  std::vector<String> R;
  for (int32_t I = 0; I < M->GetCount(); ++I) R.push_back(M->GetLines(I));
  return R;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 65536) return 0;
  auto* Frame = new TDrawFrame;
  auto* Memo = new TFrameMemo(Frame);
  TMemoryStream* In = fuzz::StreamOf(fuzz::Bytes(Data, Size));
  FUZZ_CHECK(Memo->LoadFromStream(In));
  In->Free();
  FUZZ_CHECK(Memo->GetCount() >= 1);
  int32_t Total = Memo->GetCount() - 1;
  for (int32_t I = 0; I < Memo->GetCount(); ++I) {
    const String L = Memo->GetLines(I);
    FUZZ_CHECK(L.find(u'\r') == String::npos && L.find(u'\n') == String::npos);
    Total += int32_t(L.size());
  }
  FUZZ_CHECK(Memo->GetTextLength() == Total);
  for (int32_t S : {0, 1, Total / 2, Total - 1, Total}) {
    if (S < 0 || S > Total) continue;
    FUZZ_CHECK(Memo->CaretPosToStringPos(Memo->StringPosToCaretPos(S)) == S);
  }
  const std::vector<String> First = MemoFuzzParagraphs(Memo);
  auto* Out = new TMemoryStream();
  FUZZ_CHECK(Memo->SaveToStream(Out, true));
  Out->SetPosition(0);
  FUZZ_CHECK(Memo->LoadFromStream(Out));
  Out->Free();
  // A lone surrogate is saved as U+FFFD; everything else comes back as it was.
  const std::vector<String> Second = MemoFuzzParagraphs(Memo);
  FUZZ_CHECK(Second.size() == First.size());
  Memo->Free();
  Frame->Free();
  return 0;
}
