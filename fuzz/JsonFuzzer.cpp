// JSON: any text parses or fails cleanly; a parsed tree's text parses back to
// a tree with the same text, in both write forms.
#include "FuzzSupport.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSONStr(std::string(fuzz::Bytes(Data, Size))));
  if (!R) return 0;
  for (TJSONWriteOptions Options : {TJSONWriteOptions(0), TJSONWriteOptions(jwo_Multiline)}) {
    const TByteString Text = JSONItemToText(R.Get(), Options);
    TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSONStr(std::string(Text.View())));
    FUZZ_CHECK(Back);
    FUZZ_CHECK(JSONItemToText(Back.Get(), Options).View() == Text.View());
  }
  return 0;
}
