#pragma once
// Expands the macros a slide text may contain: the slide number, the slide
// count and facts of the slide's pictures ("<%MainImg" N suffix). The parser
// knows the syntax; the owner, the slide's text object, supplies the values.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TMTParser : public TRefObject {
public:
  // Macro, picture index, in-out value.
  using TMacroEvent = std::function<void(const String& Macro, int32_t ImageIndex, String& Value)>;

  TMTParser();

  // Text with every known macro replaced; an empty result is one blank.
  String Parse(const String& Text);
  // Replaces every occurrence of Macro (any letter case) with OnMacro(Macro, 1).
  void ConvertCommon(String& Text, const String& Macro);
  // Replaces the picture macros; an opening that no suffix follows is
  // deleted alone. True when such an opening was deleted: the text around
  // it may then spell a slide macro anew.
  bool ConvertMacroImage(String& Text);

  const std::vector<String>& GetSuffixes() const { return Suffixes; }

  TMacroEvent OnMacro;

private:
  String Ask(const String& Macro, int32_t ImageIndex);
  std::vector<String> Suffixes;
};
