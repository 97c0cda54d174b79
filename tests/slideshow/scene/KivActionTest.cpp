/*
 * Checks how String2ActionInfo reads the text of an action into a kind, a number and a text
 * argument. Every table row becomes a test of its own, which parses the row's text and compares
 * the result with an ActionInfo built from the row's other fields. Case does not matter in a name,
 * but a leading space makes the text unknown.
 */
#include <gtest/gtest.h>

#include "base/UTF8.h"
#include "slideshow/scene/KivAction.h"

namespace {

// IntArg is 0 except where gotoslide is followed by a bracket: 12 for "(12)", and -1 when no
// number can be read.
struct TActionCase {
  const char16_t* Text;
  TKivAction Kind;
  int32_t IntArg;
  const char16_t* TextArg;
};

class ActionParsing : public testing::TestWithParam<TActionCase> {};

TEST_P(ActionParsing, GivesKindAndArguments) {
  const TActionCase& C = GetParam();
  EXPECT_EQ(String2ActionInfo(C.Text), ActionInfo(C.Kind, C.IntArg, C.TextArg)) << StringToSysPath(C.Text);
}

// "gotofirstslide" has no kind of its own; it gives tpa_GoToSlide with number 0 and no text. A
// quoted argument loses its quotes but keeps its case.
INSTANTIATE_TEST_SUITE_P(
    Texts, ActionParsing,
    testing::Values(TActionCase{u"", tpa_None, 0, u""}, TActionCase{u"exit", tpa_Exit, 0, u""},
                    TActionCase{u"NextSlide", tpa_Next, 0, u""}, TActionCase{u" nextslide", tpa_None, 0, u""},
                    TActionCase{u"prevslide", tpa_Prev, 0, u""}, TActionCase{u"gotofirstslide", tpa_GoToSlide, 0, u""},
                    TActionCase{u"changeprinter", tpa_ChangePrinter, 0, u""},
                    TActionCase{u"closedialog", tpa_CloseDialog, 0, u""},
                    TActionCase{u"gotoslide(12)", tpa_GoToSlide, 12, u"12"},
                    TActionCase{u"GoToSlide(x)", tpa_GoToSlide, -1, u"x"},
                    TActionCase{u"openwebsite(\"https://Example.COM/A\")", tpa_OpenWebPage, 0, u"https://Example.COM/A"},
                    TActionCase{u"writeemail(\"a@b.c\")", tpa_WriteEmail, 0, u"a@b.c"},
                    TActionCase{u"runapp(\"Tool\")", tpa_RunApp, 0, u"Tool"},
                    TActionCase{u"runappandexit(\"Tool\")", tpa_RunAppAndExit, 0, u"Tool"},
                    TActionCase{u"runpresentation(\"s.show\")", tpa_RunPresentation, 0, u"s.show"},
                    TActionCase{u"runpresentationandreturn(\"s.show\")", tpa_RunPresentationAndReturn, 0, u"s.show"},
                    TActionCase{u"opendialog(\"D\")", tpa_OpenDialog, 0, u"D"},
                    // Unquoted arguments lose their first and last character.
                    TActionCase{u"opendialog(Dialog)", tpa_OpenDialog, 0, u"ialo"},
                    // Too short to hold an argument.
                    TActionCase{u"opendialog(", tpa_OpenDialog, 0, u""}, TActionCase{u"gotoslide(", tpa_GoToSlide, -1, u""},
                    TActionCase{u"setposition", tpa_None, 0, u""}));

}  // namespace
