/*
 * Checks how an option path of the form ":section:key:default" is split, and how its default field
 * is converted to bytes, numbers, strings and booleans. A table drives ParseOptionPath for valid
 * and malformed paths, and a second test reads defaults through the GetPropDef functions, which
 * give empty results for malformed paths.
 */
#include <gtest/gtest.h>

#include "base/UTF8.h"
#include "ini/options/OptionPath.h"

namespace {

// Rows with Valid false hold null pointers in the text fields; the test returns before it would
// read them.
struct OptionPathCase {
  const char16_t* Text;
  bool Valid;
  const char16_t* Section;
  const char16_t* Key;
  const char16_t* Default;
  bool IsChoice;
  const char16_t* Choice;
};

class OptionPathTable : public ::testing::TestWithParam<OptionPathCase> {};

TEST_P(OptionPathTable, SplitsFields) {
  const OptionPathCase& C = GetParam();
  TOptionPath P;
  // A preset value shows that a failed parse leaves the caller's key alone.
  P.Key = u"untouched";
  ASSERT_EQ(ParseOptionPath(C.Text, P), C.Valid);
  if (!C.Valid) {
    EXPECT_EQ(P.Key, u"untouched");
    return;
  }
  EXPECT_EQ(P.Section, C.Section);
  EXPECT_EQ(P.Key, C.Key);
  EXPECT_EQ(P.Default, C.Default);
  EXPECT_EQ(P.IsChoice, C.IsChoice);
  EXPECT_EQ(P.Choice, C.Choice);
}

// In "::bstyle=0:1" the section is empty, the key field "bstyle=0" is cut into the key bstyle and
// the choice 0, and the default is 1. An empty key is still valid, but text before the first colon
// or a field too many is not.
INSTANTIATE_TEST_SUITE_P(
    Paths, OptionPathTable,
    ::testing::Values(
        OptionPathCase{u"::opt_scr_width:1920", true, u"", u"opt_scr_width", u"1920", false, u""},
        OptionPathCase{u":Main:sav_showfullslideduration:0", true, u"Main", u"sav_showfullslideduration", u"0",
                       false, u""},
        OptionPathCase{u"::SlideID:", true, u"", u"SlideID", u"", false, u""},
        OptionPathCase{u"::opt", true, u"", u"opt", u"", false, u""},
        OptionPathCase{u"::bstyle=0:1", true, u"", u"bstyle", u"1", true, u"0"},
        OptionPathCase{u"::bstyle \t= \t2", true, u"", u"bstyle", u"", true, u"2"},
        // Only the first '=' cuts; blanks inside the value stay.
        OptionPathCase{u"::k=a = b=c:", true, u"", u"k", u"", true, u"a = b=c"},
        OptionPathCase{u"::k=", true, u"", u"k", u"", true, u""},
        OptionPathCase{u":S::x", true, u"S", u"", u"x", false, u""},
        OptionPathCase{u"opt_scr_width", false, nullptr, nullptr, nullptr, false, nullptr},
        OptionPathCase{u"", false, nullptr, nullptr, nullptr, false, nullptr},
        OptionPathCase{u":", false, nullptr, nullptr, nullptr, false, nullptr},
        OptionPathCase{u"x::opt:1", false, nullptr, nullptr, nullptr, false, nullptr},
        OptionPathCase{u"::a:b:c", false, nullptr, nullptr, nullptr, false, nullptr},
        OptionPathCase{u":::::::", false, nullptr, nullptr, nullptr, false, nullptr}));

TEST(OptionPathDefaults, ReadTheDefaultFieldOfValidPathsOnly) {
  EXPECT_EQ(GetPropDefData(u"::opt_scr_width:1920").View(), "1920");
  EXPECT_EQ(GetPropDefInt(u"::opt_scr_width:1920"), 1920);
  EXPECT_EQ(GetPropDefInt(u"::w:-7"), -7);
  EXPECT_EQ(GetPropDefInt(u"::w:abc"), 0);
  EXPECT_EQ(GetPropDefString(u"::name:Fl\u00e9che"), u"Fl\u00e9che");
  // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
  // the c of "che" is one.
  EXPECT_EQ(GetPropDefData(u"::name:Fl\u00e9che").View(), "Fl\xc3\xa9" "che");
  // A boolean is true for the exact text "1", so "true" and "01" both read as false.
  EXPECT_TRUE(GetPropDefBool(u"::bstyle=0:1"));
  EXPECT_FALSE(GetPropDefBool(u"::b:true"));
  EXPECT_FALSE(GetPropDefBool(u"::b:01"));
  EXPECT_TRUE(GetPropDefData(u"::SlideID").IsEmpty());
  EXPECT_TRUE(GetPropDefData(u"x:a:1").IsEmpty());
  EXPECT_TRUE(GetPropDefData(u"::a:b:1").IsEmpty());
}

}  // namespace
