/*
 * Builds a table of named checks for the codecs that turn INI text into numbers, sizes, points,
 * colors, styles and lists, and back. Each check is a closure that runs a codec on fixed input and
 * returns an empty string, or a message with the value got and the value wanted. MakeCases fills
 * the table with the help of small functions that make INI items and compare results. No test
 * framework is involved, so a plain process can run the same checks.
 */
#include "CodecCases.h"

#include <cstdio>
#include <initializer_list>
#include <sstream>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"

namespace {

std::string U8(const String& S) { return std::string(StringToByteString(S).View()); }

TRef<TIniItem> Item(const char* Value) {
  return TRef<TIniItem>::Adopt(new TIniItem(Data2ByteString("k"), Data2ByteString(Value)));
}

// A list holding "k" = Value.
TRef<TIniList> ListWith(const char* Value) {
  TRef<TIniList> L = MakeRef<TIniObject>();
  L->GetIdent(u"k")->SetData(Data2ByteString(Value));
  return L;
}

// Floats are compared exactly, with no tolerance, so a reader has to return the very float that
// the literal in the table names.
template <class T>
std::string Diff(const char* What, const T& Got, const T& Want) {
  if (Got == Want) return {};
  std::ostringstream S;
  S << What << ": got " << Got << ", want " << Want;
  return S.str();
}

std::string DiffText(const char* What, const String& Got, const char16_t* Want) {
  if (Got == Want) return {};
  return std::string(What) + ": got \"" + U8(Got) + "\", want \"" + U8(Want) + "\"";
}

std::string Str(const TSize& S) { return std::to_string(S.cx) + "x" + std::to_string(S.cy); }

std::string DiffSize(const char* What, const TSize& Got, const TSize& Want) {
  return Got == Want ? std::string() : std::string(What) + ": got " + Str(Got) + ", want " + Str(Want);
}

std::string DiffColor(const char* What, const TFColorA& Got, const TFColorA& Want) {
  if (Got == Want) return {};
  char B[96];
  std::snprintf(B, sizeof B, "%s: got %d,%d,%d,%d want %d,%d,%d,%d", What, Got.R, Got.G, Got.B, Got.A, Want.R, Want.G,
                Want.B, Want.A);
  return B;
}

// The parts are finished messages, so every comparison of a case has run and one report shows all
// that failed.
std::string All(std::initializer_list<std::string> Parts) {
  std::string R;
  for (const std::string& P : Parts)
    if (!P.empty()) R += (R.empty() ? "" : "; ") + P;
  return R;
}

// Width and height differ, so a result shows which of the two fell back to its default.
const TSize DefSize{7, 8};

std::vector<TCodecCase> MakeCases() {
  std::vector<TCodecCase> C;
  // Name is kept as a bare pointer and has to outlive the table, as the literals passed here do.
  auto Add = [&](const char* Name, std::function<std::string()> F) { C.push_back({Name, std::move(F)}); };

  // Float text: six decimals, zeros and point trimmed, never an exponent, '.'.
  struct F2S {
    double V;
    const char16_t* Want;
  };
  // Rounding comes before trimming: 1e-7 becomes 0.000000 and then "0", and -0.0000004 loses its
  // minus sign too, while -1e-6 still fills the sixth decimal.
  for (const F2S& F : {F2S{0.5, u"0.5"}, F2S{100, u"100"}, F2S{1.0 / 3, u"0.333333"}, F2S{-2.25, u"-2.25"},
                       F2S{1e-7, u"0"}, F2S{0, u"0"}, F2S{-0.5, u"-0.5"}, F2S{1234567.0000001, u"1234567"},
                       F2S{0.0000004, u"0"}, F2S{-0.0000004, u"0"}, F2S{1.5, u"1.5"}, F2S{2.0 / 3, u"0.666667"},
                       F2S{1e20, u"100000000000000000000"}, F2S{-1e-6, u"-0.000001"}})
    Add("Float2Str_", [F] { return DiffText("Float2Str_", Float2Str_(F.V), F.Want); });

  struct S2F {
    const char16_t* Text;
    float Want;
  };
  // A comma counts as the decimal point. "3,14159" gives 3.141, so further decimals are cut;
  // rounding would give 3.142. Two commas make the text no number, which gives 0.
  for (const S2F& F : {S2F{u"3,14159", 3.141f}, S2F{u"2.5", 2.5f}, S2F{u"abc", 0.0f}, S2F{u"1,2,3", 0.0f},
                       S2F{u"-0,25", -0.25f}, S2F{u"10", 10.0f}, S2F{u"", 0.0f}, S2F{u"7,", 7.0f}})
    Add("Str2Float_", [F] { return Diff(U8(F.Text).c_str(), Str2Float_(F.Text), F.Want); });

  // Only the exact text "1" is true here; even "true" and "01" are false.
  Add("Bool", [] {
    return All({Diff("1", Str2Bool_(u"1"), true), Diff("0", Str2Bool_(u"0"), false),
                Diff("true", Str2Bool_(u"true"), false), Diff(" 1", Str2Bool_(u" 1"), false),
                Diff("01", Str2Bool_(u"01"), false), Diff("empty", Str2Bool_(u""), false),
                DiffText("Bool2Str_ true", Bool2Str_(true), u"1"), DiffText("Bool2Str_ false", Bool2Str_(false), u"0")});
  });

  struct SizeCase {
    const char* Text;
    TSize Want;
  };
  // Unless there are exactly two items, the whole default is returned. With two, each falls back
  // alone: "640,abc" gives 640x8. A blank may stand before a number but not after it, and
  // 99999999999 is too large for 32 bits.
  for (const SizeCase& S : {SizeCase{"640", DefSize}, SizeCase{"640,480,1", DefSize}, SizeCase{"640,abc", {640, 8}},
                            SizeCase{" 640,480", {640, 480}}, SizeCase{"640 ,480", {7, 480}}, SizeCase{"", DefSize},
                            SizeCase{"-5,+7", {-5, 7}}, SizeCase{"99999999999,2", {7, 2}}, SizeCase{"1.5,2", {7, 2}}})
    Add("ReadSize", [S] { return DiffSize(S.Text, ReadSize(Item(S.Text).Get(), DefSize), S.Want); });
  Add("ReadSize nil", [] { return DiffSize("nil", ReadSize(nullptr, DefSize), DefSize); });

  // The list holds "k" and is asked for "K", so keys are found without regard to case.
  Add("ReadPoint", [] {
    const TPoint P = ReadPoint(ListWith("3,-4").Get(), u"K", TPoint{1, 2});
    const TPoint Missing = ReadPoint(ListWith("3,-4").Get(), u"other", TPoint{1, 2});
    return All({Diff("x", P.X, 3), Diff("y", P.Y, -4), Diff("missing x", Missing.X, 1)});
  });
  // Unlike in Str2Float_, the comma only separates items: "1,5" is X 1 and Y 5. The bad item in
  // "1,5x" leaves Y at 9 while X is still taken.
  Add("ReadFloatPoint", [] {
    const TFloatPoint P = ReadFloatPoint(ListWith("1.5,-2e1").Get(), u"k", TFloatPoint{9, 9});
    const TFloatPoint Q = ReadFloatPoint(ListWith("1,5").Get(), u"k", TFloatPoint{9, 9});
    const TFloatPoint R = ReadFloatPoint(ListWith("1,5x").Get(), u"k", TFloatPoint{9, 9});
    return All({Diff("x", P.X, 1.5f), Diff("y", P.Y, -20.0f), Diff("comma items", Q.Y, 5.0f), Diff("bad", R.Y, 9.0f),
                Diff("good", R.X, 1.0f)});
  });
  Add("Read3DPoint", [] {
    const T3DPoint D{1, 2, 3};
    const T3DPoint P = Read3DPoint(Item("0.25,-1,1e2").Get(), D);
    const T3DPoint Q = Read3DPoint(Item("4,5").Get(), D);
    return All({Diff("x", P.X, 0.25f), Diff("y", P.Y, -1.0f), Diff("z", P.Z, 100.0f), Diff("two items", Q.X, 1.0f)});
  });
  // The items are left, top, right, bottom. A bad one keeps its own default, here Bottom 4, but a
  // wrong number of items gives D whole, hence Top 2 for five.
  Add("ReadFloatRect", [] {
    const TFloatRect D{1, 2, 3, 4};
    const TFloatRect R = ReadFloatRect(Item("0.5,1,2,x").Get(), D);
    const TFloatRect Single = ReadFloatRect(Item("0.1,0.2,0.3,0.4").Get(), D);
    const TFloatRect Five = ReadFloatRect(Item("1,1,1,1,1").Get(), D);
    return All({Diff("left", R.Left, 0.5f), Diff("right", R.Right, 2.0f), Diff("bad bottom", R.Bottom, 4.0f),
                Diff("single 0.1", Single.Left, 0.1f), Diff("single 0.3", Single.Right, 0.3f),
                Diff("five items", Five.Top, 2.0f)});
  });
  // With two of the three times, even the readable 5000 is dropped for the default 1.
  Add("BaseSlideTimes", [] {
    const TBaseSlideTimes D{1, 2, 3};
    const TBaseSlideTimes T = ReadBaseSlideTimes(Item("5000,300,700").Get(), D);
    const TBaseSlideTimes Bad = ReadBaseSlideTimes(Item("5000,300").Get(), D);
    return All({Diff("slide", T.SlideTime, 5000), Diff("effect", T.EffectTime, 300), Diff("next", T.NextEffectTime, 700),
                Diff("two items", Bad.SlideTime, 1), DiffText("write", BaseSlideTimes2Str({5000, 300, 700}), u"5000,300,700")});
  });

  struct ColorCase {
    const char* Text;
    TFColorA Want;
  };
  // The closures below copy this local, since they are run after MakeCases has returned.
  const TFColorA DefA = FColorA(1, 2, 3, 4);
  // One or two items are a color and an optional alpha; three or four are channels. A plain number
  // has red in its low byte, so 16711680 (0xFF0000) is blue. A channel keeps its low byte, 300 -
  // 256 = 44, but the 999 after a packed color gives alpha 255, not 231.
  for (const ColorCase& K :
       {ColorCase{"255,0,0", FColorA(255, 0, 0, 255)}, ColorCase{"#00FF00", FColorA(0, 255, 0, 255)},
        ColorCase{"255", FColorA(255, 0, 0, 255)}, ColorCase{"", DefA}, ColorCase{"0,0,255,128", FColorA(0, 0, 255, 128)},
        ColorCase{"1,2,3,4,5", DefA}, ColorCase{"16711680", FColorA(0, 0, 255, 255)},
        ColorCase{"#FF0000,128", FColorA(255, 0, 0, 128)}, ColorCase{"0,0,0,300", FColorA(0, 0, 0, 44)},
        ColorCase{"255,300,0", FColorA(255, 44, 0, 255)}, ColorCase{"16777215,999", FColorA(255, 255, 255, 255)}})
    Add("ReadRGBA", [K, DefA] { return DiffColor(K.Text, ReadRGBA(Item(K.Text).Get(), DefA), K.Want); });
  Add("ReadRGB", [] {
    const TFColor D = FColor(9, 8, 7);
    auto A = [](const TFColor& C) { return FColorToFColorA(C, 255); };
    return All({DiffColor("red", A(ReadRGB(Item("255,0,0").Get(), D)), FColorA(255, 0, 0, 255)),
                DiffColor("green", A(ReadRGB(Item("#00FF00").Get(), D)), FColorA(0, 255, 0, 255)),
                DiffColor("int red", A(ReadRGB(Item("255").Get(), D)), FColorA(255, 0, 0, 255)),
                DiffColor("alpha dropped", A(ReadRGB(Item("0,0,255,0").Get(), D)), FColorA(0, 0, 255, 255)),
                DiffColor("empty", A(ReadRGB(Item("").Get(), D)), A(D)), DiffColor("nil", A(ReadRGB(nullptr, D)), A(D))});
  });

  struct StyleCase {
    const char* Text;
    int Want;
    int WantOld;
  };
  // The names set bits: Bold 1, Italic 2, Underline 4, StrikeOut 8. Names match exactly, so "
  // Italic" with its blank sets nothing, and a repeated name counts once. Each reader ignores the
  // names of the other form.
  for (const StyleCase& S : {StyleCase{"Bold,Italic", 3, 0}, StyleCase{"Bold, Italic", 1, 0}, StyleCase{"bold", 0, 0},
                             StyleCase{"", 0, 0}, StyleCase{"StrikeOut,Underline", 12, 0}, StyleCase{"fsBold", 0, 1},
                             StyleCase{"fsBold,fsStrikeOut,fsItalic,fsUnderline", 0, 15}, StyleCase{"Bold,Bold", 1, 0}})
    Add("FontStyle", [S] {
      return All({Diff(S.Text, int(ReadFontStyle(Item(S.Text).Get(), 15)), S.Want),
                  Diff(S.Text, int(ReadOldFontStyle(ListWith(S.Text).Get(), u"k", 15)), S.WantOld)});
    });
  // Even a nil item gives 0, not the default 15. The writer goes by bit order, so 12 = 4 + 8 puts
  // Underline first.
  Add("FontStyle nil and writer", [] {
    return All({Diff("nil", int(ReadFontStyle(nullptr, 15)), 0),
                DiffText("write 3", FontStyle2Str(3), u"Bold,Italic"), DiffText("write 0", FontStyle2Str(0), u""),
                DiffText("write 12", FontStyle2Str(12), u"Underline,StrikeOut"),
                Diff("round trip", int(ReadFontStyle(Item("Bold,Underline").Get(), 0)), 5)});
  });

  Add("IntToColor", [] {
    auto A = [](const TFColor& C) { return FColorToFColorA(C, 255); };
    return All({DiffColor("255", A(IntToColor(255)), FColorA(255, 0, 0, 255)),
                DiffColor("high byte ignored", A(IntToColor(0x7F00FF00)), FColorA(0, 255, 0, 255)),
                DiffColor("blue", A(IntToColor(0xFF0000)), FColorA(0, 0, 255, 255))});
  });

  struct IntsCase {
    std::vector<int32_t> V;
    const char16_t* Want;
  };
  // A run of equal values at the end is written once, but one elsewhere stays whole, as in
  // "0,0,7".
  for (const IntsCase& I : {IntsCase{{1, 2, 3, 3, 3}, u"1,2,3"}, IntsCase{{5, 5}, u"5"}, IntsCase{{}, u""},
                            IntsCase{{1, 2, 1}, u"1,2,1"}, IntsCase{{-1}, u"-1"}, IntsCase{{0, 0, 7}, u"0,0,7"}})
    Add("IntsToString", [I] { return DiffText("IntsToString", IntsToString(I.V), I.Want); });

  Add("TextAndSize", [] {
    // The size passed in is changed by the call, so each text gets its own, preset to 7x8. A
    // missing height leaves the 8, but a width that is no number becomes 0.
    TSize S{7, 8};
    const String T1 = String2TextAndSize(u"TextWithSize:10:20:a:b", S);
    const std::string E1 = All({DiffSize("full", S, {10, 20}), DiffText("text", T1, u"a:b")});
    TSize S2{7, 8};
    const String T2 = String2TextAndSize(u"TextWithSize:10", S2);
    TSize S3{7, 8};
    const String T3 = String2TextAndSize(u"TextWithSize:x:5:t", S3);
    return All({E1, DiffSize("width only", S2, {10, 8}), DiffText("no text", T2, u""), DiffSize("bad width", S3, {0, 5}),
                DiffText("t", T3, u"t"),
                DiffText("write", TextAndSize2String(u"Hello: world", {640, 120}), u"TextWithSize:640:120:Hello: world")});
  });

  Add("VertLineList", [] {
    TRef<TStringList> L = MakeRef<TStringList>();
    const int32_t N = ReadVertLineList(u"|a||b|", L.Get());
    std::string R = All({Diff("count", N, 2), Diff("list count", L->GetCount(), 2), DiffText("a", L->GetString(0), u"a"),
                         DiffText("b", L->GetString(1), u"b")});
    const int32_t Empty = ReadVertLineList(u"", L.Get());
    // Positions count from 0 and skip empty items, so End is at 2 in "||Intro||Main|End".
    return All({R, Diff("empty count", Empty, 0), Diff("empty list", L->GetCount(), 0),
                Diff("pos", GetPosInVertLineList(u"Main", u"Intro|Main|End"), 1),
                Diff("pos after runs", GetPosInVertLineList(u"End", u"||Intro||Main|End"), 2),
                Diff("case counts", GetPosInVertLineList(u"main", u"Intro|Main|End"), -1),
                Diff("absent", GetPosInVertLineList(u"X", u"Intro|Main|End"), -1)});
  });
  return C;
}

}  // namespace

const std::vector<TCodecCase>& CodecCases() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<TCodecCase> Cases = MakeCases();
  return Cases;
}
