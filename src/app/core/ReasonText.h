#pragma once
// Why something was not done (a file skipped, an input refused) or what was
// left of it (a source's sound cut), said twice:
// in English for the program's log and the console, which stay English in
// every language so that their lines read alike in any report, and in the
// program's language for the windows that show it.

#include <initializer_list>
#include <utility>

#include "base/Exception.h"
#include "base/Types.h"

class TReasonText {
public:
  TReasonText() = default;
  // A text that has no translation of its own (a file name, a number, a
  // system's message): the same in both. Implicit, so that plain texts can
  // be parts of a reason or stand for one.
  TReasonText(const String& Text) : English(Text), Shown(Text) {}  // NOLINT(google-explicit-constructor)
  // The text Id of the language files' [Reasons] section, whose English is
  // Default, each "##" filled by the next of Parts (in both texts with the
  // part's own).
  TReasonText(const char16_t* Id, const String& Default, std::initializer_list<TReasonText> Parts = {});

  bool empty() const { return English.empty(); }
  // Other after this one, joined by "; " (either empty: the other alone).
  TReasonText& Append(const TReasonText& Other);

  String English;
  String Shown;
};

// An error whose message is a reason: the English text is its message, the
// shown text goes along for a window that says it.
class EReasonError : public TCommonException {
public:
  explicit EReasonError(String Msg) : TCommonException(Msg), Shown(std::move(Msg)) {}
  explicit EReasonError(const TReasonText& Reason) : TCommonException(Reason.English), Shown(Reason.Shown) {}

  String Shown;
};

// The reason an error gives: a reason error's two texts, any other message
// the same in both.
TReasonText ReasonOf(const Exception& E);

// Text with each "##" replaced by the next of Parts; marks past the parts
// stay, parts past the marks are dropped, and a part's own "##" is kept.
String FillMarks(String Text, std::initializer_list<String> Parts);
