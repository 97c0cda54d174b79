/*
 * Builds each reason as an English and a translated text side by side, filling the "##" marks of
 * both and joining or unwrapping reasons without mixing the two.
 */
#include "app/core/ReasonText.h"

#include <utility>
#include <vector>

#include "base/Localization.h"

namespace {

String FillMarksOf(String Text, const std::vector<String>& Parts) {
  size_t At = 0;
  for (const String& P : Parts) {
    At = Text.find(u"##", At);
    if (At == String::npos) break;
    Text.replace(At, 2, P);
    // Searching resumes behind the inserted part: "## and ##" with "a##" and "b" gives "a## and
    // b".
    At += P.size();
  }
  return Text;
}

}  // namespace

String FillMarks(String Text, std::initializer_list<String> Parts) {
  return FillMarksOf(std::move(Text), std::vector<String>(Parts));
}

TReasonText::TReasonText(const char16_t* Id, const String& Default, std::initializer_list<TReasonText> Parts) {
  std::vector<String> InEnglish, AsShown;
  for (const TReasonText& P : Parts) {
    InEnglish.push_back(P.English);
    AsShown.push_back(P.Shown);
  }
  English = FillMarksOf(Default, InEnglish);
  // Marks are filled by position, so a translation must keep them in the default's order.
  Shown = FillMarksOf(Lang(u"Reasons", Id, Default), AsShown);
}

TReasonText& TReasonText::Append(const TReasonText& Other) {
  if (Other.empty()) return *this;
  if (empty()) return *this = Other;
  English += u"; " + Other.English;
  Shown += u"; " + Other.Shown;
  return *this;
}

TReasonText ReasonOf(const Exception& E) {
  TReasonText R(E.Message());
  if (const auto* Said = dynamic_cast<const EReasonError*>(&E)) R.Shown = Said->Shown;
  return R;
}
