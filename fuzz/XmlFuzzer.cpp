// XML: any bytes parse into a document model or fail cleanly.
#include "FuzzSupport.h"
#include "ini/XMLElement.h"
#include "ini/XMLTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TMemoryStream> In = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TRef<TNamedXMLElement> Root = TRef<TNamedXMLElement>::Adopt(AllocNamedXMLElement(u"root"));
  AnalyzeXMLStream(In.Get(), Root.Get());
  return 0;
}
