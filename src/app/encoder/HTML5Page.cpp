#include "app/encoder/HTML5Page.h"

#include "app/core/ProgDummy.h"
#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "ini/Mustache.h"

namespace {
// Flag bits of the parameter string that fill the page's sections.
constexpr int32_t FlagPageControls = 1 << 7;
constexpr int32_t FlagPageAutoplay = 1 << 8;
constexpr int32_t FlagPageLoop = 1 << 9;
}  // namespace

String HTML5PageFile(const String& Output) { return ChangeFileExt(Output, u"html"); }

String HTML5VideoSnippet(const String& Text) {
  const size_t Start = Text.find(u"<video");
  if (Start == String::npos) return String();
  const String Close = u"</video>";
  const size_t Stop = Text.find(Close, Start);
  if (Stop == String::npos) return String();
  return Text.substr(Start, Stop + Close.size() - Start);
}

String HTML5TemplateFile() { return AddPathDelimiter(GetProg()->KivRootResources()) + u"videohtml.ini"; }

THTML5Page::THTML5Page(const TEncoderJobSettings& Settings, const String& Output)
    : FSettings(Settings), FOutput(Output), FPageFile(HTML5PageFile(Output)) {}

String THTML5Page::OnGetName(TMustacheParser*, const String& Name) {
  String Value;
  if (Name == u"name") {
    Value = ChangeFileExt(ExtractFileName(FOutput), u"");
  } else if (Name == u"FileName") {
    Value = ExtractFileName(FOutput);
  } else if (Name == u"value_w") {
    Value = IntToStr(FSettings.PageWidth);
  } else if (Name == u"value_h") {
    Value = IntToStr(FSettings.PageHeight);
  } else if (Name == u"res_w") {
    Value = IntToStr(FSettings.Width);
  } else if (Name == u"res_h") {
    Value = IntToStr(FSettings.Height);
  }
  return EscapeHTML(Value);
}

bool THTML5Page::OnGetSection(TMustacheParser*, const String& Name) {
  if (Name == u"if_cont") return FSettings.Flags & FlagPageControls;
  if (Name == u"if_auto") return FSettings.Flags & FlagPageAutoplay;
  if (Name == u"if_loop") return FSettings.Flags & FlagPageLoop;
  return false;
}

bool THTML5Page::Create(const String& TemplateFile) {
  TRef<TMustacheParser> Parser = MakeRef<TMustacheParser>();
  // A missing template expands as empty: the page is then empty too.
  (void)Parser->LoadFromFile(TemplateFile);
  Parser->OnGetValue = [this](TMustacheParser* P, const String& Name) { return OnGetName(P, Name); };
  Parser->OnGetSection = [this](TMustacheParser* P, const String& Name) { return OnGetSection(P, Name); };
  Parser->Replace(-1);
  const bool Saved = Parser->SaveToFile(FPageFile);
  FText = Parser->GetOutputData();
  FSnippet = HTML5VideoSnippet(FText);
  return Saved;
}
