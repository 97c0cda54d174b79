// Every writer of doubles (FloatToStr, byte strings, INI values, JSON numbers)
// gives one text for a value, and that text reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "IniTestUtil.h"
#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"

namespace {

struct TFloatCase {
  double X;
  int32_t Decimals;
  const char* Text;
  bool ReadsBack;  // the text names the same double
};

constexpr double Inf = std::numeric_limits<double>::infinity();

const TFloatCase FloatCases[] = {
    {12.3, 16, "12.3", true},                   // shortest digits, not the binary expansion
    {123456.789, 16, "123456.789", true},       //
    {0.1, 16, "0.1", true},                     //
    {2.0, 16, "2", true},                       // point and zeros trimmed
    {100.0, 16, "100", true},                   // zeros before the point stay
    {-0.25, 16, "-0.25", true},                 //
    {1.0 / 3, 16, "0.3333333333333333", true},  // 16 decimals suffice
    {2.0 / 3, 16, "0.6666666666666666", true},  //
    {1e20, 16, "100000000000000000000", true},  // fixed notation, never an exponent
    {9007199254740993.0, 16, "9007199254740992", true},
    {0.1 + 0.2, 16, "0.3", false},              // would need 17 decimals: rounded to 16
    {1e-20, 16, "0", false},                    //
    {-1e-20, 16, "0", false},                   // never "-0"
    {-0.0, 16, "0", true},                      //
    {0.125, 2, "0.13", false},                  // ties away from zero
    {-0.125, 2, "-0.13", false},                //
    {2.675, 2, "2.68", false},                  // on the digits that read back, not the binary value
    {1.25, 1, "1.3", false},                    //
    {2.5, 0, "3", false},                       //
    {9.996, 2, "10", false},                    // carry into a new digit
    {2.0 / 3, 6, "0.666667", false},            //
    {1.5, -1, "2", false},                      // negative counts as 0
    {std::nan(""), 16, "NAN", false},           // one spelling for every writer
    {Inf, 16, "INF", false},                    //
    {-Inf, 16, "-INF", false},                  //
};

class FloatTextWriters : public testing::TestWithParam<TFloatCase> {};

TEST_P(FloatTextWriters, EveryWriterGivesTheSameTextAndItReadsBack) {
  const TFloatCase& C = GetParam();
  EXPECT_EQ(FloatToText(C.X, C.Decimals), C.Text);
  EXPECT_EQ(U8(FloatToStr(C.X, C.Decimals)), C.Text);

  const TByteString B = FloatToByteString(C.X, C.Decimals);
  EXPECT_EQ(Str(B), C.Text);
  if (C.ReadsBack) {
    EXPECT_EQ(B.ToFloat(), C.X);
  }

  TRef<TJSONItem> Arr = TRef<TJSONItem>::Adopt(JSONArray());
  Arr->GetItems()->AddItem(JSONFloat(C.X, C.Decimals));
  const std::string Json = Str(JSONItemToText(Arr.Get(), 0));
  EXPECT_EQ(Json, std::string("[") + C.Text + "]");
  // The number is valid JSON (the parser keeps floats to its own 8
  // decimals, so the read-back is checked on the text above).
  if (std::isfinite(C.X)) {
    TRef<TJSONItem> Back = TRef<TJSONItem>::Adopt(ParseJSON(Data2ByteString(Json)));
    ASSERT_TRUE(Back);
    ASSERT_NE(Back->GetItems(), nullptr);
    EXPECT_EQ(Back->GetItems()->GetCount(), 1);
  }

  // INI values always carry the 16 decimals the system stores.
  if (C.Decimals == 16) {
    auto F = MakeRef<TIniFile>();
    F->WriteFloat(u"S", u"x", C.X);
    const std::string Saved = SaveIni(F.Get(), false);
    const std::string Line = std::string("x=") + C.Text;
    const std::size_t At = Saved.find(Line);
    ASSERT_NE(At, std::string::npos) << Saved;
    EXPECT_TRUE(At + Line.size() == Saved.size() || Saved[At + Line.size()] == '\r' ||
                Saved[At + Line.size()] == '\n')
        << Saved;
    if (C.ReadsBack) {
      TRef<TIniFile> Back = LoadIni(Saved);
      EXPECT_EQ(Back->ReadFloat(u"S", u"x", 99), C.X);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Values, FloatTextWriters, testing::ValuesIn(FloatCases));

}  // namespace
