/*
 * Turns the stored text of a click action into a kind with its arguments. String2ActionInfo tries
 * whole keywords first, then the slide jump with its number, then the forms with a quoted
 * argument, and falls back to DEFACTION.
 */
#include "slideshow/scene/KivAction.h"

#include "base/StrUtils.h"
#include "base/SysString.h"

namespace {

struct TKeyword {
  const char16_t* Text;
  TKivAction Kind;
};

// Compared with the lowered text, so entries must be in lower case. "gotofirstslide" yields slide
// 0.
constexpr TKeyword WholeTexts[] = {
    {u"exit", tpa_Exit},
    {u"nextslide", tpa_Next},
    {u"prevslide", tpa_Prev},
    {u"help", tpa_Help},
    {u"gotofirstslide", tpa_GoToSlide},
    {u"pause", tpa_Pause},
    {u"print", tpa_Print},
    {u"stop", tpa_Stop},
    {u"closedialog", tpa_CloseDialog},
    {u"saveslide", tpa_SaveSlide},
    {u"changeprinter", tpa_ChangePrinter},
};

// In the order they are tried; each ends with the opening parenthesis, so a
// longer name never matches a shorter one's prefix.
constexpr TKeyword QuotedPrefixes[] = {
    {u"openwebsite(", tpa_OpenWebPage},
    {u"writeemail(", tpa_WriteEmail},
    {u"runapp(", tpa_RunApp},
    {u"runappandexit(", tpa_RunAppAndExit},
    {u"runpresentation(", tpa_RunPresentation},
    {u"runpresentationandreturn(", tpa_RunPresentationAndReturn},
    {u"opendialog(", tpa_OpenDialog},
};

bool StartsWithFolded(const String& Text, std::u16string_view Prefix) {
  // Lowers only the prefix part, leaving the argument's case alone.
  return Text.size() >= Prefix.size() && WideLowerCase(Text.substr(0, Prefix.size())) == Prefix;
}

// Count units from offset Start (from 0); nothing for a negative count.
String Cut(const String& Text, size_t Start, std::ptrdiff_t Count) {
  if (Count <= 0 || Start >= Text.size()) return String();
  return Text.substr(Start, size_t(Count));
}

}  // namespace

TKivActionInfo ActionInfo(TKivAction Kind, int32_t IntArg, const String& TextArg) { return {Kind, IntArg, TextArg}; }

TKivActionInfo String2ActionInfo(const String& Text) {
  if (Text.empty()) return DEFACTION;
  const String Lower = WideLowerCase(Text);
  for (const TKeyword& K : WholeTexts)
    if (Lower == K.Text) return ActionInfo(K.Kind, 0, String());
  const std::ptrdiff_t L = std::ptrdiff_t(Text.size());
  constexpr std::u16string_view GoTo = u"gotoslide(";
  if (StartsWithFolded(Text, GoTo)) {
    const std::ptrdiff_t P = std::ptrdiff_t(GoTo.size());
    // Drops the last character, the closing parenthesis: "gotoslide(3)" has 12 units and a prefix
    // of 10, so one unit, "3", remains. An argument that is no number gives -1 but stays in
    // TextArg.
    const String Arg = Cut(Text, size_t(P), L - P - 1);
    return ActionInfo(tpa_GoToSlide, StrToIntDef(Arg, -1), Arg);
  }
  for (const TKeyword& K : QuotedPrefixes) {
    const std::u16string_view Prefix = K.Text;
    if (!StartsWithFolded(Text, Prefix)) continue;
    const std::ptrdiff_t P = std::ptrdiff_t(Prefix.size());
    // Skips the opening quote and leaves off the closing quote and parenthesis. For
    // runapp("a.exe") the length is 15 and the prefix 7, so 5 units are taken from offset 8.
    return ActionInfo(K.Kind, 0, Cut(Text, size_t(P) + 1, L - P - 3));
  }
  return DEFACTION;
}
