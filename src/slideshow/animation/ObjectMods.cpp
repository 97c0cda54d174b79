/*
 * Turns the "Mod" and "Filter" children of a keyframe into linked chains and compiles and runs the
 * expressions of the modifiers. BuildChildren sorts each modifier into a field or group chain by
 * what ParseModDestination makes of its "dst", reusing old objects where it can. Init_ compiles
 * "fn" with FindFunc as the resolver of names, and ExecInt then runs the commands with its
 * argument placed in the shared ValueGetter. Node gives the fields and time fractions that an
 * expression reads, so it must be set before names are resolved.
 */
#include "slideshow/animation/ObjectMods.h"

#include <utility>

#include "base/Localization.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/calc/CalcSplines.h"

// ---- Modifier lists ------------------------------------------------------------

TKivObjectMod* ModListGet(const TModList& L, int32_t I) {
  return I >= 0 && size_t(I) < L.Items.size() ? L.Items[size_t(I)] : nullptr;
}

void ModListAdd(TModList& L, int32_t I, TKivObjectMod* Mod) {
  // 254 is the highest index because the range stores I + 1 as its end in a byte.
  if (I < 0 || I > 254 || !Mod) return;
  if (size_t(I) >= L.Items.size()) {
    // The array starts at 4 and doubles until the index fits: a first modifier for row 9 gives 4,
    // 8, 16.
    size_t N = L.Items.empty() ? 4 : L.Items.size();
    while (N <= size_t(I)) N *= 2;
    L.Items.resize(N, nullptr);
  }
  UnionRange(L.Range, TByteRange{uint8_t(I), uint8_t(I + 1)});
  Mod->Next = L.Items[size_t(I)];
  L.Items[size_t(I)] = Mod;
}

void ModListClear(TModList& L) {
  for (TKivObjectMod*& M : L.Items) TRefObject::Free(std::exchange(M, nullptr));
  L.Items.clear();
  // With the range empty again, the next ModListAdd starts it afresh instead of widening the old
  // one.
  L.Range = EMPTYRANGE;
}

void ExpandRangeByList(TByteRange& R, const TModList& L) {
  if (!L.Items.empty()) UnionRange(R, L.Range);
}

// "Pos.X" gives 3 and "Angle" gives 5, its length, so the result can serve directly as the length
// of the group name.
int32_t DotPos(const TByteString& S, int32_t Offs, int32_t Count) {
  const int32_t Len = S.GetLen();
  if (Offs < 0) Offs = 0;
  if (Count <= 0) return Offs < Len ? Offs : Len;
  // Comparing Count with Len - Offs keeps a very large Count from overflowing Offs + Count.
  const int32_t End = Count > Len - Offs ? Len : Offs + Count;
  for (int32_t I = End - 1; I >= Offs; --I)
    if (S.GetChar(I) == '.') return I;
  return End;
}

void TTimeGetter::Exec(TCalcStack& Stack) { Stack.Push(Node->Groups[Group].Frac); }
// Defined here because the header only forward-declares TKivObjectProps. The getter keeps this
// pointer into the node, so the node must outlive it.
const double* TTimeGetter::FracOf(TKivObjectProps* Node, int32_t Group) { return &Node->Groups[Group].Frac; }
void TFieldGetter::Exec(TCalcStack& Stack) { Stack.Push(Node->Values[Field]); }

// Worked cases: "Pos." has its dot last and is a group mark, "Pos.T" is the group's time, "Pos.X"
// is field 1, and "Opacity" has no dot, so its whole text is both group and field name. A known
// group with an unknown field, such as "Color.X", keeps Group set but stays md_None, so callers
// must test Kind.
TModDestination ParseModDestination(const TByteString& Dst) {
  TModDestination R;
  const int32_t Len = Dst.GetLen();
  if (Len == 0) return R;
  const uint8_t* P = Dst.Data();
  const int32_t D = DotPos(Dst, 0, Len);
  const int32_t G = FindGroupName(P, D);
  if (G < 0) return R;
  R.Group = G;
  if (D == Len - 1) {
    R.Kind = TModDestination::md_Group;
  } else if (D == Len - 2 && (P[Len - 1] == 'T' || P[Len - 1] == 't')) {
    R.Kind = TModDestination::md_Time;
  } else {
    R.Field = FindFieldInGroup(G, P, Len);
    if (R.Field >= 0) R.Kind = TModDestination::md_Field;
  }
  return R;
}

// ---- Names in expressions --------------------------------------------------------

TCalcFunc* TKivObjectProps::OnGetParam(const TByteString& ParamName, int32_t Offs, int32_t Count, bool IsTime) {
  // With IsTime set the text has to be the bare group name, as FindFunc cuts off ".T" before
  // calling.
  const int32_t N = ParamName.GetSubLen(Offs, Count);
  if (N <= 0) return nullptr;
  const uint8_t* P = ParamName.Data() + Offs;
  if (IsTime) {
    const int32_t G = FindGroupName(P, N);
    return G < 0 ? nullptr : new TTimeGetter(ParamName.Copy(Offs, N), this, G);
  }
  // DotPos counts from the start of the string, so Offs is taken off again to get the length of
  // the group name. "Scale.X" gives 5, group 2 and row 4.
  const int32_t D = DotPos(ParamName, Offs, N) - Offs;
  const int32_t F = FindFieldInGroup(FindGroupName(P, D), P, N);
  return F < 0 ? nullptr : new TFieldGetter(ParamName.Copy(Offs, N), this, F);
}

// The order of the lookups decides which meaning wins: math functions, then "value" and the time
// names, then keys of Src, and the node's fields last. A key in Src therefore hides a field of the
// same name.
TCalcFunc* TKivObjectMod::FindFunc(const TByteString& Name, int32_t Offs, int32_t Count) {
  if (TCalcFunc* F = FindMathFuncEx(Name, Offs, Count)) return F;
  const int32_t N = Name.GetSubLen(Offs, Count);
  if (N <= 0) return nullptr;
  if (Offs < 0) Offs = 0;
  const uint8_t Last = Name.GetChar(Offs + N - 1);
  const bool EndsInT = Last == 'T' || Last == 't';
  if (!EndsInT) {
    if (Name.CompareSubstringFoldCase(Offs, N, u"value") == 0) {
      // One getter serves every use of "value" in the expression, so ExecInt has a single place to
      // store its input. The modifier keeps its own reference and adds one for the caller.
      if (!ValueGetter) ValueGetter = new TValueGetter(Name.Copy(Offs, N));
      ValueGetter->_AddRef();
      return ValueGetter;
    }
  } else if (Node) {
    // A bare "T" means the time of the group in this modifier's own Dst. "Scale.T" names another
    // group, and the last two characters are cut off before the lookup.
    if (N == 1) return Node->OnGetParam(Dst, 0, DotPos(Dst, 0, Dst.GetLen()), true);
    if (N >= 3 && Name.GetChar(Offs + N - 2) == '.') return Node->OnGetParam(Name, Offs, N - 2, true);
  }
  // The key's number is read while parsing, so a later change of the key takes effect only after
  // the expression is compiled again.
  if (Src)
    if (TIniItem* Key = Src->FindIdentEx(Name, Offs, N)) return AllocConst(Name.Copy(Offs, N), Key->ToFloat(0.0));
  return Node ? Node->OnGetParam(Name, Offs, N, false) : nullptr;
}

// ---- The modifier ----------------------------------------------------------------

void TKivObjectMod::Dispose() {
  Cmds.Clear();
  TRefObject::Free(std::exchange(ValueGetter, nullptr));
  TObjectFilter::Dispose();
}

bool TKivObjectMod::Init_() {
  // A group mark has no expression to compile, so it succeeds without reading "dst" or "fn".
  if (GroupLevel && !IsTime) return true;
  Cmds.Clear();
  // Dst has to be read before parsing, because FindFunc uses it to resolve a bare "T".
  Dst = TIniItem::GetData(TIniList::FindIdent(Src, u"dst"));
  const TByteString Fn = TIniItem::GetData(TIniList::FindIdent(Src, u"fn"));
  if (Dst.IsEmpty() || Fn.GetLen() < 1 || Fn.GetLen() > MaxModExpression) return false;
  EnsureQSplineGraph();
  TExpressionParser P;
  P.Source = Fn;
  const bool Ok = P.ParseEx(0, Fn.GetLen(), [this](const TByteString& N, int32_t O, int32_t C) { return FindFunc(N, O, C); });
  Cmds = std::move(P.Cmds);
  return Ok;
}

// The expression must leave exactly one number on the stack. A failed run, or one with none or
// several left, gives 0 and not X.
double TKivObjectMod::ExecInt(double X) {
  Stack.Clear();
  if (ValueGetter) ValueGetter->Value = X;
  if (Cmds.Exec(Stack) && Stack.Count == 1) return Stack.Top;
  return 0.0;
}

int32_t TKivObjectMod::GetParamsCount() { return int32_t(GetParamsInfo().size()); }

const TFilterParamInfoArray& TKivObjectMod::GetParamsInfo() {
  if (ParamsReady) return ParamsInfo;
  // The list is read from Src once and then kept; ParamsReady must be reset for it to be read
  // again.
  ParamsReady = true;
  ParamsInfo.clear();
  const int32_t Count = TIniItem::ToInt(TIniList::FindIdent(Src, u"pcount"), 0);
  TPListParser Parser;
  Parser.AddField(u"name", 0);
  Parser.AddField(u"id", 1);
  Parser.AddField(u"type", 2);
  Parser.AddField(u"range", 3);
  static const TDynStringArray Types = {u"String", u"Int", u"Float", u"Color", u"Combo"};
  for (int32_t I = 0; I < Count && I < 1024 && Src; ++I) {
    TIniItem* Info = Src->FindIdentNum(u"pinfo", I);
    if (!Info) continue;
    TByteStringArray V(4);
    Parser.Parse(V, Info->Data, ':', ';');
    TIniItem TypeItem(TByteString(), V[2]);
    // The index found is cast to TFilterParamTyp below, so the order of Types must follow that
    // enum.
    const int32_t Typ = TypeItem.Select(Types, true, -1);
    if (Typ < 0) continue;
    TFilterParamInfo P;
    P.Caption = V[0].ToString();
    P.Name = V[1];
    P.Typ = TFilterParamTyp(Typ);
    if (P.Typ == fpt_Int || P.Typ == fpt_Float) {
      // The range reads as minimum, maximum and default: "0,360" gives 0, 360 and a default of 0.
      const TCommaList R = CommaList(V[3]);
      P.MinValue = R.ToFloat(0, 0);
      P.MaxValue = R.ToFloat(1, 100);
      P.DefValue = R.ToFloat(2, 0);
    }
    ParamsInfo.push_back(std::move(P));
  }
  ParamsCount = int32_t(ParamsInfo.size());
  return ParamsInfo;
}

String TKivObjectMod::GetCaption() {
  const String ModName = Src ? Src->GetName() : Caption;
  const String Translated = Lang(DEFFILTERLNGSECTION, String(DEFFILTERLNGPREFIX) + ModName, ModName);
  const int32_t D = DotPos(Dst, 0, Dst.GetLen());
  // "Pos.X" leaves "X" and "Opacity" stays whole, and either goes in front of the name. A time or
  // group destination leaves "T" or nothing, and the preset is shown instead.
  const String F = D < Dst.GetLen() ? Dst.ToString(D + 1) : Dst.ToString();
  if (!F.empty() && !(F.size() == 1 && (F[0] == u'T' || F[0] == u't'))) {
    const String Field = F.size() > 1 ? Lang(DEFFILTERLNGSECTION, String(DEFFILTERLNGPREFIX) + F, F) : F;
    return Field + u": " + Translated;
  }
  const String Preset = TIniItem::GetValue(TIniList::FindIdent(Src, u"Preset"));
  if (Preset.empty()) return Translated;
  // A preset may be written as section, '#' and key, and is then translated from that section,
  // with the key itself as fallback text.
  const size_t Hash = Preset.find(u'#');
  if (Hash != String::npos) {
    const String Key = Preset.substr(Hash + 1);
    return Translated + u": " + Lang(Preset.substr(0, Hash), Key, Key);
  }
  return Translated + u": " + Preset;
}

int32_t TKivObjectMod::SetParam(int32_t Index, const String& Value) {
  const int32_t R = TObjectFilter::SetParam(Index, Value);
  if (R < 1) return R;
  DeleteIniKey(Src, u"Preset");
  return R + 1;
}

// ---- A keyframe's modifiers and filters -------------------------------------------

void TKivKeyFrame::BuildChildren() {
  // The old chains, each in creation order, to be reused by identity.
  TKivObjectMod* OldField[AniFieldCount] = {};
  TKivObjectMod* OldGroup[GroupCount] = {};
  // The lists keep the newest modifier first, so the chain is inverted to compare it with the INI
  // in file order. Clearing the slot keeps ModListClear from freeing what was taken.
  auto TakeChain = [](TModList& L, int32_t I) {
    TObjectFilter* Head = ModListGet(L, I);
    if (Head) L.Items[size_t(I)] = nullptr;
    return static_cast<TKivObjectMod*>(InvertFiltersList(Head));
  };
  for (int32_t I = 0; I < AniFieldCount; ++I) OldField[I] = TakeChain(FieldMods, I);
  for (int32_t G = 0; G < GroupCount; ++G) OldGroup[G] = TakeChain(GroupMods, G);
  ModListClear(FieldMods);
  ModListClear(GroupMods);
  Mods.clear();
  TObjectFilter* OldFilters = InvertFiltersList(std::exchange(Filters, nullptr));

  for (int32_t I = 0; Ini && I < Ini->GetCount(); ++I) {
    TIniItem* Item = Ini->GetItem(I);
    if (!Item->IsA(ic_Object)) continue;
    auto* O = static_cast<TIniObject*>(Item);
    if (O->Data.CompareStringFoldCase(u"Filter") == 0) {
      TObjectFilter* F = nullptr;
      if (OldFilters) {
        // Old filters are matched strictly in order. At the first that cannot take its new source,
        // the rest of the old chain is freed and later filters are made anew.
        if (OldFilters->UpdateSrc(O)) {
          F = OldFilters;
          // The tail must be cut off before F is linked into the new chain, or F would bring the
          // remaining old filters along.
          OldFilters = CutTail(F);
        } else {
          FreeFilters(OldFilters);
        }
      }
      if (!F) F = GetObjectFilter(O);
      Filters = TObjectFilter::BindTo(F, Filters);
      continue;
    }
    if (O->Data.CompareStringFoldCase(u"Mod") != 0) continue;
    const TModDestination D = ParseModDestination(TIniItem::GetData(O->FindIdent(u"dst")));
    if (D.Kind == TModDestination::md_None) continue;
    // Time modifiers and group marks of one group share a chain, so both are matched against
    // OldGroup.
    TKivObjectMod*& Old = D.Kind == TModDestination::md_Field ? OldField[D.Field] : OldGroup[D.Group];
    TKivObjectMod* M = nullptr;
    if (Old) {
      if (Old->UpdateSrc(O)) {
        M = Old;
        Old = static_cast<TKivObjectMod*>(CutTail(M));
      } else {
        TObjectFilter* Chain = std::exchange(Old, nullptr);
        FreeFilters(Chain);
      }
    }
    if (!M) {
      M = new TKivObjectMod;
      // Init_ reads IsTime and GroupLevel, and FindFunc reads Node, so these are set before the
      // source is handed over.
      M->Node = Owner;
      M->GroupIndex = D.Group;
      M->IsTime = D.Kind == TModDestination::md_Time;
      M->GroupLevel = D.Kind != TModDestination::md_Field;
      M->ValueActive = D.Kind != TModDestination::md_Group;
      M->UpdateSrc(O);
    }
    // "Smooth" is a percentage: 25 gives 0.25. When several enabled "smooth" modifiers are
    // present, the last in the file wins.
    if (!M->Disabled && D.Kind != TModDestination::md_Field &&
        TIniItem::GetData(O->FindIdent(u"fn")) == Data2ByteString("smooth"))
      Smooth = float(TIniItem::ToInt(O->FindIdent(u"Smooth"), 0) / 100.0);
    if (D.Kind == TModDestination::md_Field)
      ModListAdd(FieldMods, D.Field, M);
    else
      ModListAdd(GroupMods, D.Group, M);
    Mods.push_back(M);
  }
  // What is still here had no counterpart in the new text.
  for (TKivObjectMod*& M : OldField) {
    TObjectFilter* Chain = std::exchange(M, nullptr);
    FreeFilters(Chain);
  }
  for (TKivObjectMod*& M : OldGroup) {
    TObjectFilter* Chain = std::exchange(M, nullptr);
    FreeFilters(Chain);
  }
  FreeFilters(OldFilters);
}
