// XML and JSON parse speed, with pugixml and RapidJSON as peers when they
// are installed. Every case reports bytes per second over the same
// generated document.
#include <benchmark/benchmark.h>

#include <string>

#include "files/MemoryStream.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"
#include "ini/XMLElement.h"
#include "ini/XMLTokenizer.h"

#ifdef VC_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#ifdef VC_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#endif

namespace {

// About 1.5 MB of preset-like XML: nested elements, attributes, text with
// entity references, comments.
const std::string& XmlDoc() {
  static const std::string Doc = [] {
    std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>\n";
    for (int I = 0; I < 8000; ++I) {
      const std::string N = std::to_string(I);
      S += "  <template name=\"Preset " + N + " &amp; more\" kind='mp4' width=\"1920\" height=\"1080\">\n";
      S += "    <!-- entry " + N + " -->\n";
      S += "    <title>Video f\xC3\xBCr Web &lt;" + N + "&gt;</title>\n";
      S += "    <codec id=\"h264\" bitrate=\"" + std::to_string(1000 + I) + "\"/>\n";
      S += "  </template>\n";
    }
    S += "</presets>\n";
    return S;
  }();
  return Doc;
}

// About 1.5 MB of JSON: objects with strings, integers, floats, Booleans and arrays.
const std::string& JsonDoc() {
  static const std::string Doc = [] {
    std::string S = "{\"items\":[";
    for (int I = 0; I < 12000; ++I) {
      if (I) S += ',';
      const std::string N = std::to_string(I);
      S += "{\"id\":" + N + ",\"name\":\"Button " + N + " \\\"caption\\\"\",\"scale\":" + N +
           ".25,\"visible\":true,\"rect\":[1,2,300,400],\"text\":\"f\xC3\xBCr \\u00e9 web\"}";
    }
    S += "],\"count\":12000}";
    return S;
  }();
  return Doc;
}

void BM_XMLParse_Ours(benchmark::State& State) {
  const std::string& Doc = XmlDoc();
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  M->WriteBuffer(Doc.data(), int32_t(Doc.size()));
  for (auto _ : State) {
    M->SetPosition(0);
    TRef<TNamedXMLElement> Root = MakeRef<TNamedXMLElement>(u"root");
    if (AnalyzeXMLStream(M.Get(), Root.Get()) != ar_Success) State.SkipWithError("parse failed");
    benchmark::DoNotOptimize(Root.Get());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Doc.size()));
}
BENCHMARK(BM_XMLParse_Ours)->Unit(benchmark::kMillisecond);

#ifdef VC_HAVE_PUGIXML
void BM_XMLParse_Pugixml(benchmark::State& State) {
  const std::string& Doc = XmlDoc();
  for (auto _ : State) {
    pugi::xml_document D;
    // Comments kept and entities expanded, as close to our tree as it gets.
    if (!D.load_buffer(Doc.data(), Doc.size(), pugi::parse_default | pugi::parse_comments))
      State.SkipWithError("parse failed");
    benchmark::DoNotOptimize(D.first_child());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Doc.size()));
}
BENCHMARK(BM_XMLParse_Pugixml)->Unit(benchmark::kMillisecond);
#endif

void BM_JSONParse_Ours(benchmark::State& State) {
  const TByteString Doc = Data2ByteString(JsonDoc());
  for (auto _ : State) {
    TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSON(Doc));
    if (!R) State.SkipWithError("parse failed");
    benchmark::DoNotOptimize(R.Get());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Doc.GetLen()));
}
BENCHMARK(BM_JSONParse_Ours)->Unit(benchmark::kMillisecond);

#ifdef VC_HAVE_RAPIDJSON
void BM_JSONParse_RapidJSON(benchmark::State& State) {
  const std::string& Doc = JsonDoc();
  for (auto _ : State) {
    rapidjson::Document D;
    D.Parse(Doc.data(), Doc.size());
    if (D.HasParseError()) State.SkipWithError("parse failed");
    benchmark::DoNotOptimize(&D);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Doc.size()));
}
BENCHMARK(BM_JSONParse_RapidJSON)->Unit(benchmark::kMillisecond);
#endif

void BM_JSONWrite_Ours(benchmark::State& State) {
  TRef<TJSONItem> R = TRef<TJSONItem>::Adopt(ParseJSON(Data2ByteString(JsonDoc())));
  int64_t Bytes = 0;
  for (auto _ : State) {
    const TByteString T = JSONItemToText(R.Get(), 0);
    Bytes += T.GetLen();
    benchmark::DoNotOptimize(T.Data());
  }
  State.SetBytesProcessed(Bytes);
}
BENCHMARK(BM_JSONWrite_Ours)->Unit(benchmark::kMillisecond);

}  // namespace
