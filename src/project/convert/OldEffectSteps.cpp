// The old transition settings: flat "opt_fx_" keys of [main] and the class
// and type numbers of a slide become effect objects ("TheEffect" of type
// "AnEffect"). Direction sets of the old format become bit strings of "1"
// and "0" in a fixed order per effect.
#include <initializer_list>

#include "base/BasicTypes.h"
#include "base/StrUtils.h"
#include "ini/IniFile.h"
#include "project/convert/KivConverterSteps.h"
#include "project/convert/OldMusicConverter.h"
#include "project/format/ValueCodecs.h"

namespace {

using TFlags = std::vector<bool>;

String B(bool X) { return X ? u"1" : u"0"; }

// The indexes are not checked against F. The literal sets used below therefore fix how long a flag
// vector must be: 16 flags for curling, 18 for hourhand and 6 for shapes.
bool Any(const TFlags& F, std::initializer_list<int> Indexes) {
  for (int I : Indexes)
    if (F[size_t(I)]) return true;
  return false;
}

// The raw value of Key, then the key is gone.
String Take(TIniList* L, const String& Key) {
  TIniItem* I = L->FindIdent(Key);
  if (!I) return String();
  const String V = I->GetValue();
  // The value is read first because the item must not be used once it is freed. A missing key
  // gives the empty string, so a setting built from it is written empty and gets no default.
  TRefObject::Free(I);
  return V;
}

// The numeric counterpart of Take, for settings that are rescaled and so need a default when the
// key is missing.
double TakeFloat(TIniList* L, const String& Key, double Default) {
  TIniItem* I = L->FindIdent(Key);
  const double V = TIniItem::ToFloat(I, Default);
  if (I) TRefObject::Free(I);
  return V;
}

// Empty parts keep their comma, so a field stays at its fixed position: "1", "" and "3" give
// "1,,3".
String Join(std::initializer_list<String> Parts) {
  String S;
  bool First = true;
  for (const String& P : Parts) {
    if (!First) S += u",";
    S += P;
    First = false;
  }
  return S;
}

// Flags 0-3 and 8-11 set the first bit, 4-7 and 12-15 the second. Together with CurlingDirection
// this tells which actions and which directions occur, not which pairs of them were chosen.
String CurlingAction(const TFlags& F) {
  return B(Any(F, {0, 1, 2, 3, 8, 9, 10, 11})) + B(Any(F, {4, 5, 6, 7, 12, 13, 14, 15}));
}
// Each bit joins two flags that lie four apart, one for either action. Flag 0 alone gives action
// "10" and direction "00010000"; flag 4 gives the same direction with action "01".
String CurlingDirection(const TFlags& F) {
  return B(Any(F, {8, 12})) + B(Any(F, {1, 5})) + B(Any(F, {9, 13})) + B(Any(F, {0, 4})) + B(Any(F, {2, 6})) +
         B(Any(F, {11, 15})) + B(Any(F, {3, 7})) + B(Any(F, {10, 14}));
}
String HourhandAction(const TFlags& G) {
  return B(Any(G, {0, 1, 2, 3, 4, 5, 6, 7, 16})) + B(Any(G, {8, 9, 10, 11, 12, 13, 14, 15, 17}));
}
// Flags eight apart share a bit, and 16 and 17 share the fifth one. Flags 0 and 8 together give
// action "11" and direction "010000000".
String HourhandDirection(const TFlags& G) {
  return B(Any(G, {7, 15})) + B(Any(G, {0, 8})) + B(Any(G, {4, 12})) + B(Any(G, {3, 11})) + B(Any(G, {16, 17})) +
         B(Any(G, {1, 9})) + B(Any(G, {6, 14})) + B(Any(G, {2, 10})) + B(Any(G, {5, 13}));
}
// Flags 0 to 2 are the three shapes with the first action, 3 to 5 the same shapes with the second.
String ShapesAction(const TFlags& H) { return B(Any(H, {0, 1, 2})) + B(Any(H, {3, 4, 5})); }
String ShapesDirection(const TFlags& H) { return B(Any(H, {0, 3})) + B(Any(H, {1, 4})) + B(Any(H, {2, 5})); }
// The even flags come first and the odd ones after them, so flag 4 alone gives "00100000".
String GatesDirection(const TFlags& I) {
  return B(I[0]) + B(I[2]) + B(I[4]) + B(I[6]) + B(I[1]) + B(I[3]) + B(I[5]) + B(I[7]);
}
// The order is a fixed permutation in which flag 0 alone gives "00001000". A changed order would
// silently select other directions.
String PageDirection(const TFlags& I) {
  return B(I[5]) + B(I[3]) + B(I[6]) + B(I[1]) + B(I[0]) + B(I[7]) + B(I[2]) + B(I[4]);
}
// Flag 0 alone gives "0010" and flag 3 alone "1000".
String FourDirection(const TFlags& I) { return B(I[3]) + B(I[1]) + B(I[0]) + B(I[2]); }

// Flags [First, First + Chars) set from the characters the key's value holds.
void SetFlags(TFlags& F, int First, const String& Value, const char16_t* Chars, bool Enabled) {
  // The position in Chars decides the flag: with First 8 and Chars "12345678", the value "13" sets
  // flags 8 and 10. F must hold at least First plus the length of Chars. With Enabled false the
  // range is cleared.
  for (int K = 0; Chars[K]; ++K) F[size_t(First + K)] = Enabled && Value.find(Chars[K]) != String::npos;
}

}  // namespace

// Builds the project-wide effect object as a child of M and takes the old keys out while reading
// them. ReplaceEffectsSlide reads opt_fx_smoothline and the opt_fx_custom keys from its M too, so
// the slides have to be converted before these keys are gone.
void ReplaceEffectsMain(TIniList* M) {
  auto* E = new TIniObject(M, u"TheEffect", u"AnEffect");
  // A missing switch counts as on. When it is off, the parameters are still carried over, but the
  // flags and on-states below become zeros.
  const bool Enabled = TIniItem::ToBool(M->FindIdent(u"opt_fx_enable"), true);
  DeleteKey(M, u"opt_fx_enable");
  E->SetString(u"time", Take(M, u"opt_fx_time"));
  // The old number is in thousandths: 350, which is also the default, becomes 0.35.
  E->GetIdent(u"smoothline")->SetFloat(TakeFloat(M, u"opt_fx_smoothline", 350) * 0.001);

  TFlags F(16);
  SetFlags(F, 0, Take(M, u"opt_fx_eff15"), u"12345678", Enabled);
  SetFlags(F, 8, Take(M, u"opt_fx_eff16"), u"12345678", Enabled);
  {
    const String Variants = Take(M, u"opt_fx_rollvariants");
    const String Radius = Float2Str_(TakeFloat(M, u"opt_fx_rolldiameter", 400) * 0.001);
    const String UseBack = Take(M, u"opt_fx_rollusebackcolor"), Back = Take(M, u"opt_fx_rollbackcolor");
    const String Vol = Take(M, u"opt_fx_roll3d"), Curving = Take(M, u"opt_fx_rollcurving");
    E->SetString(u"curling",
                 Join({CurlingAction(F), CurlingDirection(F), Variants, Radius, UseBack, Back, Vol, Curving}));
  }
  const String Dissolve = Take(M, u"opt_fx_eff3");
  // The stored text is kept as it is when effects are on; a missing or disabled setting becomes
  // "0", not an empty value.
  E->SetString(u"dissolve", Enabled && !Dissolve.empty() ? Dissolve : String(u"0"));

  TFlags G(18);
  const String Eff12 = Take(M, u"opt_fx_eff12");
  // One value carries both halves: digits set flags 0 to 7 and letters 8 to 15, so "1a" sets flags
  // 0 and 8.
  SetFlags(G, 0, Eff12, u"12345678", Enabled);
  SetFlags(G, 8, Eff12, u"abcdefgh", Enabled);
  SetFlags(G, 16, Take(M, u"opt_fx_eff4"), u"12", Enabled);
  E->SetString(u"hourhand", Join({HourhandAction(G), HourhandDirection(G),
                                  Float2Str_(TakeFloat(M, u"opt_fx_broomoffset", 20) * 0.01)}));

  TFlags H(6);
  const String E5 = Take(M, u"opt_fx_eff5"), E6 = Take(M, u"opt_fx_eff6"), E7 = Take(M, u"opt_fx_eff7");
  const String* Shapes[3] = {&E5, &E6, &E7};
  // Each setting may hold "1", "2" or both. The two land three flags apart, as ShapesAction and
  // ShapesDirection expect.
  for (int K = 0; K < 3; ++K) {
    H[size_t(K)] = Enabled && Shapes[K]->find(u'1') != String::npos;
    H[size_t(K + 3)] = Enabled && Shapes[K]->find(u'2') != String::npos;
  }
  {
    const String X = Take(M, u"opt_fx_center_x"), Y = Take(M, u"opt_fx_center_y");
    E->SetString(u"shapes", Join({ShapesAction(H), ShapesDirection(H), X, Y}));
  }

  // Take runs while the arguments are built, so the two keys are removed even when effects are
  // off.
  auto Eight = [&](const char16_t* A, const char16_t* Bk) {
    TFlags I(8);
    SetFlags(I, 0, Take(M, A), u"1234", Enabled);
    SetFlags(I, 4, Take(M, Bk), u"1234", Enabled);
    return I;
  };
  E->SetString(u"gates", GatesDirection(Eight(u"opt_fx_eff8", u"opt_fx_eff9")));
  E->SetString(u"page", PageDirection(Eight(u"opt_fx_eff10", u"opt_fx_eff11")));

  {
    const String On = Take(M, u"opt_fx_eff2");
    const String Dx = Take(M, u"opt_fx_mosaic_dx"), Dy = Take(M, u"opt_fx_mosaic_dy"), Sc = Take(M, u"opt_fx_mosaic_sc");
    E->SetString(u"mosaic", Join({Enabled && !On.empty() ? On : String(u"0"), Dx, Dy, Sc}));
  }

  auto Four = [&](const char16_t* Key) {
    TFlags I(4);
    SetFlags(I, 0, Take(M, Key), u"1234", Enabled);
    return FourDirection(I);
  };
  E->SetString(u"push", Four(u"opt_fx_eff13"));
  E->SetString(u"slide", Four(u"opt_fx_eff14"));
  {
    const String D = Four(u"opt_fx_eff17");
    const String C = Take(M, u"opt_fx_flipcurving"), Ce = Take(M, u"opt_fx_flipcenter"), S = Take(M, u"opt_fx_flipsmooth");
    E->SetString(u"flip", Join({D, C, Ce, S}));
  }
  {
    const String D = Four(u"opt_fx_eff18");
    const String Dp = Take(M, u"opt_fx_swapdepth"), W = Take(M, u"opt_fx_swapwidth"), A = Take(M, u"opt_fx_swapmaxangle");
    E->SetString(u"swap", Join({D, Dp, W, A}));
  }

  // Numbered from 0; entries the file holds no key for are not made up.
  const int32_t N =
      HeldNumberedCount(M, u"opt_fx_custom", TIniItem::ToInt(M->FindIdent(u"opt_fx_custom_count"), 0), 0);
  // The count is written empty when the old key was missing. This test needs the key to be present
  // still, which is why it is deleted only after the loop.
  E->SetString(u"custom_count", M->FindIdent(u"opt_fx_custom_count") ? IntToStr(N) : String());
  const TCommaList L = TIniItem::GetCommaList(M->FindIdent(u"opt_fx_eff19"));
  for (int32_t I = 0; I < N; ++I) {
    const String Name = Take(M, u"opt_fx_custom" + IntToStr(I));
    // An entry is its on-state from the comma list followed by its name, such as "1,Name"; with
    // effects off the state is "0".
    E->SetString(u"custom" + IntToStr(I), (Enabled ? L.GetItem(I) : String(u"0")) + u"," + Name);
  }
  for (const char16_t* Key : {u"opt_fx_eff19", u"opt_fx_custom_count", u"opt_fx_eff1"}) DeleteKey(M, Key);
}

// Turns a slide's class and type numbers into the strings ReplaceEffectsMain writes, with just the
// chosen variant set. M is only read, for the project's smoothline and custom names, and must
// still hold its old keys.
void ReplaceEffectsSlide(TIniList* S, TIniList* M) {
  auto* E = new TIniObject(S, u"TheEffect", u"AnEffect");
  const bool Own = TIniItem::ToBool(S->FindIdent(u"Pers_Effect"), false);
  DeleteKey(S, u"Pers_Effect");
  if (!Own) {
    E->SetString(u"EffectClass", u"default");
    return;
  }
  const String ClassText = TIniItem::GetValue(S->FindIdent(u"Effect_Class"));
  const String TypeText = TIniItem::GetValue(S->FindIdent(u"Effect_Type"));
  const int32_t C = TIniItem::ToInt(S->FindIdent(u"Effect_Class"), 0);
  const int32_t T = TIniItem::ToInt(S->FindIdent(u"Effect_Type"), 0);
  // Class 11 also has types named by a letter, which T cannot express, so a type of one character
  // is kept in this form as well.
  const char16_t Letter = TypeText.size() == 1 ? TypeText[0] : u'\0';

  // The slide's own value counts only when its switch is on, otherwise the project's is taken.
  // Both are in thousandths.
  const float Smooth = TIniItem::ToBool(S->FindIdent(u"EffectUseSmoothline"), false)
                           ? float(TIniItem::ToFloat(S->FindIdent(u"EffectSmoothline"), 350) * 0.001)
                           : float(TIniItem::ToFloat(M->FindIdent(u"opt_fx_smoothline"), 350) * 0.001);
  E->SetString(u"EffectSmoothline", Float2Str_(Smooth));
  E->SetString(u"EffectTime", TIniItem::GetValue(S->FindIdent(u"EffectTime")));
  // E now has keys with two of these names. The deletion works on the slide itself and has to
  // follow the copying.
  for (const char16_t* K : {u"EffectUseSmoothline", u"EffectSmoothline", u"EffectTime"}) DeleteKey(S, K);

  auto Raw = [&](const char16_t* Key) { return TIniItem::GetValue(S->FindIdent(Key)); };
  auto Set = [&](const char16_t* Class, const String& Params) {
    E->SetString(u"EffectClass", Class);
    E->SetString(u"EffectParams", Params);
  };
  // Sets the one flag that stands for type T. Offset -1 maps type 1 to flag 0, while 3 and 7 begin
  // in the second half, so class 8 with type 1 sets flag 4. A type out of range leaves the flags
  // clear and yields a string of zeros.
  auto Indexed = [&](int N, int Offset) {
    TFlags I(static_cast<size_t>(N));
    if (T + Offset >= 0 && T + Offset < N) I[size_t(T + Offset)] = true;
    return I;
  };
  auto Hourhand = [&](const TFlags& G) {
    Set(u"hourhand", Join({HourhandAction(G), HourhandDirection(G),
                           Float2Str_(TIniItem::ToFloat(S->FindIdent(u"EffectBroomOffset"), 20) * 0.01)}));
  };
  auto Curling = [&](const TFlags& F) {
    const float Radius = float(TIniItem::ToFloat(S->FindIdent(u"EffectRollDiameter"), 400) * 0.001);
    Set(u"curling", Join({CurlingAction(F), CurlingDirection(F), Raw(u"EffectRollVariants"), Float2Str_(Radius),
                          Raw(u"EffectRollUseBackColor"), Raw(u"EffectRollBackColor"), Raw(u"EffectRoll3D"),
                          Raw(u"EffectRollCurving")}));
  };
  // For this class the type is the end of a key name: type "2" looks up opt_fx_custom2 in M.
  if (ClassText == u"18") {
    E->SetString(u"EffectClass", u"custom");
    E->SetString(u"EffectParams", TIniItem::GetValue(M->FindIdent(u"opt_fx_custom" + TypeText)));
    for (const char16_t* K : {u"CoverMode", u"TransparentBg", u"CustomEffBg"}) E->SetString(K, Raw(K));
  } else {
    // Class C follows the layout of the setting opt_fx_eff numbered C + 1 in ReplaceEffectsMain,
    // for example class 14 and opt_fx_eff15. A change to one of the string orders therefore
    // reaches both the project and the slides.
    switch (C) {
      case -1: E->SetString(u"EffectClass", u"defowntime"); break;
      case 0: E->SetString(u"EffectClass", u"quick"); break;
      case 1:
        Set(u"mosaic", u"1," + Raw(u"EffectMosaicDX") + u"," + Raw(u"EffectMosaicDY") + u"," + Raw(u"EffectMosaicSC"));
        // The deletion list at the end does not name these keys, so they are removed here, after
        // they were read.
        for (const char16_t* K : {u"EffectMosaicDX", u"EffectMosaicDY", u"EffectMosaicSC"}) DeleteKey(S, K);
        break;
      case 2: Set(u"dissolve", u"1"); break;
      case 3: {
        TFlags G(18);
        G[16] = T == 1;
        G[17] = T == 2;
        Hourhand(G);
        break;
      }
      case 11: {
        TFlags G(18);
        if (T >= 1 && T <= 8) G[size_t(T - 1)] = true;
        if (Letter >= u'a' && Letter <= u'h') G[size_t(8 + (Letter - u'a'))] = true;
        Hourhand(G);
        break;
      }
      case 4:
      case 5:
      case 6:
        // The type chooses the action and the class the shape: class 5 with type 2 begins with
        // "01,010".
        Set(u"shapes", Join({B(T == 1) + B(T == 2), B(C == 4) + B(C == 5) + B(C == 6), Raw(u"EffectCenterX"),
                             Raw(u"EffectCenterY")}));
        break;
      case 7: Set(u"gates", GatesDirection(Indexed(8, -1))); break;
      case 8: Set(u"gates", GatesDirection(Indexed(8, 3))); break;
      case 9: Set(u"page", PageDirection(Indexed(8, -1))); break;
      case 10: Set(u"page", PageDirection(Indexed(8, 3))); break;
      case 12: Set(u"push", FourDirection(Indexed(4, -1))); break;
      case 13: Set(u"slide", FourDirection(Indexed(4, -1))); break;
      case 14: Curling(Indexed(16, -1)); break;
      // Type 1 becomes flag 8, giving action "10" and direction "10000000".
      case 15: Curling(Indexed(16, 7)); break;
      case 16:
        Set(u"flip", Join({FourDirection(Indexed(4, -1)), Raw(u"EffectFlipCurving"), Raw(u"EffectFlipCenter"),
                           Raw(u"EffectFlipSmooth")}));
        break;
      case 17:
        Set(u"swap", Join({FourDirection(Indexed(4, -1)), Raw(u"EffectSwapDepth"), Raw(u"EffectSwapWidth"),
                           Raw(u"EffectSwapMaxAngle")}));
        break;
      // An unknown class writes no "EffectClass"; E keeps the time and smoothline set above.
      default: break;
    }
  }
  // This has to come last, because Raw reads these keys from the slide while the effect is being
  // built.
  for (const char16_t* K :
       {u"EffectBroomOffset", u"EffectCenterX", u"EffectCenterY", u"EffectFlipCurving", u"EffectFlipCenter",
        u"EffectFlipSmooth", u"EffectSwapDepth", u"EffectSwapWidth", u"EffectSwapMaxAngle", u"EffectRollVariants",
        u"EffectRollDiameter", u"EffectRollUseBackColor", u"EffectRollBackColor", u"EffectRoll3D", u"EffectRollCurving",
        u"CoverMode", u"TransparentBg", u"CustomEffBg", u"Effect_Class", u"Effect_Type"})
    DeleteKey(S, K);
}
