/*
 * Expands an HTML template with a finished job's values and saves the result as a page beside the
 * video. Create drives it: the parser calls back for each value and section name, the expanded
 * bytes go to disk through a temporary file, and the video element is then cut out of the expanded
 * text. Text and snippet are kept even when saving fails.
 */
#include "app/encoder/HTML5Page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/core/EncoderParamStr.h"
#include "app/core/ProgDummy.h"
#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/PartialFile.h"
#include "ini/Mustache.h"

namespace {
// Flag bits of the parameter string that fill the page's sections.
constexpr int32_t FlagPageControls = 1 << 7;
constexpr int32_t FlagPageAutoplay = 1 << 8;
constexpr int32_t FlagPageLoop = 1 << 9;

// Writes the page as the encoder writes the video: under a temporary name
// beside it (made anew, never through a link), renamed over the page once
// complete, so neither a half page nor a planted link takes the place of
// the user's file.
bool WritePageFile(const String& File, const std::string& Bytes) {
  const std::string Target = StringToSysPath(File);
  const std::string Temp = PartialFileNameBytes(Target);
  // Removes a leftover of an earlier run, since O_EXCL below refuses a name that exists.
  unlink(Temp.c_str());
  const int Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (Fd < 0) return false;
  bool Ok = true;
  // A write may take only part of the bytes, so the loop goes on from Done. A call interrupted by
  // a signal is repeated; another error or a count of 0 ends the loop.
  for (size_t Done = 0; Ok && Done < Bytes.size();) {
    const ssize_t N = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N > 0)
      Done += size_t(N);
    else if (N == 0 || errno != EINTR)
      Ok = false;
  }
  // Closing can report a write error that was held back, so it must succeed before the rename.
  if (close(Fd) != 0) Ok = false;
  if (Ok && rename(Temp.c_str(), Target.c_str()) == 0) return true;
  unlink(Temp.c_str());
  return false;
}

}  // namespace

String FileNameURL(const String& Name) {
  static const char16_t Hex[] = u"0123456789ABCDEF";
  String R;
  for (const char C : StringToSysPath(Name)) {
    // A plain char may be negative above 127, which would index Hex out of range. A space, 0x20,
    // becomes "%20": 2 from the high half, 0 from the low.
    const auto B = uint8_t(C);
    if ((B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || (B >= '0' && B <= '9') || B == '-' || B == '.' ||
        B == '_' || B == '~') {
      R += char16_t(B);
    } else {
      R += u'%';
      R += Hex[B >> 4];
      R += Hex[B & 15];
    }
  }
  return R;
}

String HTML5VideoSnippet(const String& Text) {
  const size_t Start = Text.find(u"<video");
  if (Start == String::npos) return String();
  const String Close = u"</video>";
  // Searching from Start skips a closing tag that stands before the element.
  const size_t Stop = Text.find(Close, Start);
  if (Stop == String::npos) return String();
  // With Start 10 and Stop 50 the length is 50 + 8 - 10 = 48, closing tag included.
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
  } else if (Name == u"FileURL") {
    Value = FileNameURL(ExtractFileName(FOutput));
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
  // Both callbacks must be in place before Replace, which asks them for values and sections as it
  // expands.
  Parser->OnGetValue = [this](TMustacheParser* P, const String& Name) { return OnGetName(P, Name); };
  Parser->OnGetSection = [this](TMustacheParser* P, const String& Name) { return OnGetSection(P, Name); };
  Parser->Replace(-1);
  std::string Bytes;
  if (Parser->IsUTF8Prefix()) Bytes.assign(reinterpret_cast<const char*>(UTF8_PREF), 3);
  const TByteString Body = Parser->GetOutputBytes();
  Bytes.append(Body.View());
  const bool Saved = WritePageFile(FPageFile, Bytes);
  FText = Parser->GetOutputData();
  FSnippet = HTML5VideoSnippet(FText);
  return Saved;
}
