#include "slideshow/scene/MTParser.h"

#include "base/StrUtils.h"
#include "base/SysString.h"

namespace {

const char16_t* const MacroSuffixes[] = {
    u".PathNameExt%>", u".FileNameExt%>", u".PathName%>", u".FileName%>",
    u".FolderPath%>", u".FolderName%>", u".Width%>", u".Height%>",
    u".Exif.Date%>", u".Exif.Time%>", u".Exif.Comment%>", u".Exif.Description%>",
    u".IPTC.DocumentTitle%>", u".IPTC.SpecialInstructions%>", u".IPTC.AuthorByline%>",
    u".IPTC.AuthorTitle%>", u".IPTC.City%>", u".IPTC.Sublocation%>",
    u".IPTC.ProvinceState%>", u".IPTC.Country%>", u".IPTC.OTR%>", u".IPTC.Headline%>",
    u".IPTC.Credits%>", u".IPTC.Source%>", u".IPTC.Copyright%>",
    u".IPTC.CaptionDescription%>", u".IPTC.CaptionWriter%>",
};

enum : int32_t {
  sfPathNameExt = 0, sfFileNameExt, sfPathName, sfFileName, sfFolderPath, sfFolderName,
  sfExifDate = 8, sfExifTime = 9,
};

const String MainImg = u"<%MainImg";

// Picture paths keep the delimiters they were stored with: both '/' and '\' count.
bool IsMacroPathDelimiter(char16_t C) { return C == u'/' || C == u'\\'; }

// 0-based position after the last delimiter (0 when there is none).
std::size_t NameStart(const String& Path) {
  for (std::size_t I = Path.size(); I > 0; --I)
    if (IsMacroPathDelimiter(Path[I - 1])) return I;
  return 0;
}

// Path without the extension of its file name.
String WithoutExt(const String& Path) {
  std::size_t Start = NameStart(Path);
  std::size_t Dot = Path.rfind(u'.');
  if (Dot == String::npos || Dot < Start) return Path;
  return Path.substr(0, Dot);
}

// The name of the folder that holds the file: between the last two delimiters.
String FolderName(const String& Path) {
  std::size_t Last = NameStart(Path);
  if (Last == 0) return String();
  for (std::size_t I = Last - 1; I > 0; --I)
    if (IsMacroPathDelimiter(Path[I - 1])) return Path.substr(I, Last - 1 - I);
  return String();
}

// Upper case unit by unit, so positions in the result are those of S (a
// mapping that changes the length, as of a sharp s, leaves that unit as it is).
String UpperUnits(const String& S) {
  String U = WideUpperCase(S);
  if (U.size() == S.size()) return U;
  U = S;
  for (char16_t& C : U) {
    String One = WideUpperCase(String(1, C));
    if (One.size() == 1) C = One[0];
  }
  return U;
}

// 1-based position of Sub in S without regard to case; 0 when absent.
int32_t PosText(const String& Sub, const String& S, int32_t StartPos = 1) {
  return PosEx(UpperUnits(Sub), UpperUnits(S), StartPos);
}

}  // namespace

TMTParser::TMTParser() {
  for (const char16_t* S : MacroSuffixes) Suffixes.emplace_back(S);
}

String TMTParser::Ask(const String& Macro, int32_t ImageIndex) {
  String Value;
  if (OnMacro) OnMacro(Macro, ImageIndex, Value);
  return Value;
}

String TMTParser::Parse(const String& Text) {
  String Result = Text;
  ConvertCommon(Result, u"<%SlideIndex%>");
  ConvertCommon(Result, u"<%SlidesCount%>");
  if (ConvertMacroImage(Result)) {
    // "<%Slide<%MainImgIndex%>" loses its unmatched opening and becomes a
    // slide macro: that one is expanded too, so none stays in the text.
    ConvertCommon(Result, u"<%SlideIndex%>");
    ConvertCommon(Result, u"<%SlidesCount%>");
  }
  if (Result.empty()) Result = u" ";
  return Result;
}

void TMTParser::ConvertCommon(String& Text, const String& Macro) {
  if (Macro.empty()) return;
  for (int32_t P; (P = PosText(Macro, Text)) > 0;) {
    Text.erase(std::size_t(P - 1), Macro.size());
    Text.insert(std::size_t(P - 1), Ask(Macro, 1));
  }
}

bool TMTParser::ConvertMacroImage(String& Text) {
  bool Unmatched = false;
  for (int32_t P; (P = PosText(MainImg, Text)) > 0;) {
    Text.erase(std::size_t(P - 1), MainImg.size());
    String Upper = UpperUnits(Text);
    int32_t Found = -1, FoundPos = 0;
    for (std::size_t I = 0; I < Suffixes.size(); ++I) {
      int32_t S = PosEx(UpperUnits(Suffixes[I]), Upper, P);
      if (S > 0 && (FoundPos == 0 || S < FoundPos)) {
        Found = int32_t(I);
        FoundPos = S;
      }
    }
    if (Found < 0 || FoundPos > int32_t(Text.size())) {
      // No suffix follows: this occurrence stays without its opening.
      Unmatched = true;
      continue;
    }
    int32_t Number = StrToIntDef(Text.substr(std::size_t(P - 1), std::size_t(FoundPos - P)), -1);
    const String& Suffix = Suffixes[std::size_t(Found)];
    String Value;
    switch (Found) {
      case sfFileNameExt: case sfPathName: case sfFileName: case sfFolderPath: case sfFolderName: {
        String Path = Ask(Suffixes[sfPathNameExt], Number);
        std::size_t Start = NameStart(Path);
        if (Found == sfFileNameExt) Value = Path.substr(Start);
        else if (Found == sfPathName) Value = WithoutExt(Path);
        else if (Found == sfFileName) Value = WithoutExt(Path.substr(Start));
        else if (Found == sfFolderPath) Value = Path.substr(0, Start);
        else Value = FolderName(Path);
        break;
      }
      case sfExifDate: case sfExifTime: {
        String V = Ask(Suffix, Number);
        std::size_t Blank = V.find(u' ');
        if (Found == sfExifDate) Value = Blank == String::npos ? V : V.substr(0, Blank);
        else Value = Blank == String::npos ? String() : V.substr(Blank + 1);
        break;
      }
      default:
        Value = Ask(Suffix, Number);
    }
    Text.erase(std::size_t(P - 1), std::size_t(FoundPos - P) + Suffix.size());
    Text.insert(std::size_t(P - 1), Value);
  }
  return Unmatched;
}
