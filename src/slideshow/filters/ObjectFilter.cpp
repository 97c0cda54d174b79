/*
 * Runs chains of filters, binds single filters to INI objects and creates them by name.
 * GetObjectFilter looks the INI name up in a locked registry, builds the filter and binds it
 * through UpdateSrc, which calls Init_ when the revision is new. SetParam writes an edit to the
 * INI object and raises the revision, so the new value reaches the filter's own fields at the next
 * UpdateSrc. Transform, Exec and ExecGroup then visit the linked filters from tail to head and
 * skip disabled ones.
 */
#include "slideshow/filters/ObjectFilter.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/Localization.h"
#include "ini/IniFile.h"
#include "slideshow/filters/ColorFilters.h"

// ---- Chains ------------------------------------------------------------------

namespace {

// Visits a chain from its tail to its head without recursion, so that a
// keyframe with very many filters cannot exhaust the stack; short chains
// (all real ones) need no allocation.
template <class Fn>
void ForEachTailFirst(TObjectFilter* Chain, const Fn& F) {
  constexpr int32_t Small = 32;
  TObjectFilter* Buf[Small];
  std::vector<TObjectFilter*> Big;
  int32_t N = 0;
  for (TObjectFilter* P = Chain; P; P = P->Next) {
    if (N < Small)
      Buf[N] = P;
    else {
      // The 33rd filter moves the 32 buffered pointers into the vector once. From then on Big is
      // not empty and simply grows.
      if (Big.empty()) Big.assign(Buf, Buf + Small);
      Big.push_back(P);
    }
    ++N;
  }
  TObjectFilter* const* Items = Big.empty() ? Buf : Big.data();
  for (int32_t I = N - 1; I >= 0; --I) F(Items[I]);
}

}  // namespace

void TObjectFilter::Generate(TSysBitmap*, int32_t, int32_t) {}
void TObjectFilter::ExecGroupInt(int32_t, double) {}

const TFilterParamInfoArray& TObjectFilter::GetParamsInfo() {
  static const TFilterParamInfoArray Empty;
  return Empty;
}

void TObjectFilter::Dispose() {
  // Freed iteratively: a recursive release of a long chain could overflow.
  TObjectFilter* P = std::exchange(Next, nullptr);
  while (P) {
    // Next is cleared before the release, so the Dispose of that filter finds no chain and does
    // not recurse.
    TObjectFilter* N = std::exchange(P->Next, nullptr);
    P->Free();
    P = N;
  }
  TRefObject::Dispose();
}

TObjectFilter* TObjectFilter::BindTo(TObjectFilter* F, TObjectFilter* Chain) {
  if (!F) return Chain;
  // The old Next of F is overwritten without being freed, so F should be a single detached filter.
  F->Next = Chain;
  return F;
}

void TObjectFilter::Transform(TObjectFilter* Chain, TSysBitmap* Bmp, int32_t W, int32_t H) {
  if (!Bmp) return;
  ForEachTailFirst(Chain, [&](TObjectFilter* F) {
    if (!F->Disabled) F->Generate(Bmp, W, H);
  });
}

void TObjectFilter::Exec(TObjectFilter* Chain, double& X) {
  if (Chain && !Chain->Next) {  // the common single-modifier case
    if (!Chain->Disabled && Chain->ValueActive) X = Chain->ExecInt(X);
    return;
  }
  // For a chain A -> B the result is A(B(X)), because the tail acts first.
  ForEachTailFirst(Chain, [&](TObjectFilter* F) {
    if (!F->Disabled && F->ValueActive) X = F->ExecInt(X);
  });
}

void TObjectFilter::ExecFloat(TObjectFilter* Chain, float& X) {
  double D = X;
  Exec(Chain, D);
  X = float(D);
}

void TObjectFilter::ExecGroup(TObjectFilter* Chain, int32_t Group, double X) {
  ForEachTailFirst(Chain, [&](TObjectFilter* F) {
    if (!F->Disabled && F->GroupLevel) F->ExecGroupInt(Group, X);
  });
}

TFilterType TObjectFilter::GetFilterType(TObjectFilter* Chain) {
  TFilterType R = ft_None;
  // The comparison relies on the enum values rising with the demands on the table. Nothing exceeds
  // ft_Cube, so the walk can end there.
  for (TObjectFilter* F = Chain; F && R != ft_Cube; F = F->Next)
    if (!F->Disabled) {
      const TFilterType T = F->GetTypeInt();
      if (T > R) R = T;
    }
  return R;
}

TByteString TObjectFilter::GetFilterListRevision(TObjectFilter* Chain) {
  int64_t Sum = 0;
  // Disabled filters count too.
  for (TObjectFilter* F = Chain; F; F = F->Next) Sum += F->Rev;
  return Sum < 1 ? TByteString() : Int64ToByteString(Sum);
}

bool TObjectFilter::UpdUID(TObjectFilter* Chain, TByteString& UID) {
  if (!Chain) {
    if (UID.IsEmpty()) return false;
    UID = TByteString();
    return true;
  }
  // Only the head contributes. Changes further down the chain do not show in UID.
  const TByteString N = ByteStringConcat(Chain->ID, Int64ToByteString(Chain->Rev));
  if (N == UID) return false;
  UID = N;
  return true;
}

TObjectFilter* CutTail(TObjectFilter* F) { return F ? std::exchange(F->Next, nullptr) : nullptr; }

// A -> B -> C becomes C -> B -> A. The old head is now the tail, so the caller must replace its
// pointer with the result or it loses sight of the rest.
TObjectFilter* InvertFiltersList(TObjectFilter* F) {
  TObjectFilter* Head = nullptr;
  while (F) {
    TObjectFilter* N = F->Next;
    F->Next = Head;
    Head = F;
    F = N;
  }
  return Head;
}

// The caller's pointer is cleared before the release starts, so it does not point at a dying chain
// meanwhile.
void FreeFilters(TObjectFilter*& F) { TRefObject::Free(std::exchange(F, nullptr)); }

void DeleteIniKey(TIniList* List, const String& Key) {
  if (!List) return;
  if (TIniItem* I = List->FindIdent(Key)) {
    I->Remove();
    I->Free();
  }
}

// ---- Binding and parameters --------------------------------------------------

bool TObjectFilter::UpdateSrc(TIniList* Ini) {
  if (!Ini) return false;
  // A filter that already has an ID accepts an INI object only if both the id and the revision
  // match. Both are tested before any field is written, so a refusal leaves the old binding
  // intact.
  if (!ID.IsEmpty()) {
    if (!(TIniItem::GetData(Ini->FindIdent(u"id")) == ID) || TIniItem::ToInt64(Ini->FindIdent(u"$rev"), 0) != Rev)
      return false;
    Src = Ini;
  } else {
    if (Caption.empty()) Caption = Ini->GetName();
    TIniItem* IdItem = Ini->GetIdent(u"id");
    // An object without an id gets a new GUID written into the INI data itself, which lets a later
    // UpdateSrc recognise it.
    if (IdItem->Data.IsEmpty()) IdItem->Data = GUIDToByteString(CreateGUID());
    Src = Ini;
    ID = IdItem->Data;
    Rev = TIniItem::ToInt64(Ini->FindIdent(u"$rev"), 0);
  }
  // Read at every successful binding, so switching a filter on or off needs no new revision.
  Disabled = TIniItem::ToBool(Ini->FindIdent(u"Disable"), false);
  // InitRev holds Rev + 1 so that its initial 0 means not yet initialised, even for revision 0. A
  // new filter with Rev 0 compares 1 with 0 and runs Init_; binding it again compares 1 with 1 and
  // skips it. A failing Init_ is recorded in InitFailed, while the binding still counts as
  // successful.
  if (Rev + 1 != InitRev) {
    InitRev = Rev + 1;
    InitFailed = !Init_();
  }
  return true;
}

// Memory and INI move together, so the filter still matches its object afterwards. With Rev 3 and
// InitRev 4, a change makes Rev 4, and the next UpdateSrc sees 5 against 4 and runs Init_. Init_
// is not called here.
void TObjectFilter::PreformChange() {
  if (!Src) return;
  ++Rev;
  Src->GetIdent(u"$rev")->SetInt64(Rev);
}

bool TObjectFilter::GetExpanded() const {
  return Src && TIniItem::ToInt(Src->FindIdent(u"state"), 1) == 1;
}

void TObjectFilter::SetExpanded(bool Value) {
  if (Src) Src->GetIdent(u"state")->SetInt(Value ? 1 : 0);
}

String TObjectFilter::GetParam(int32_t Index) {
  const TFilterParamInfoArray& Info = GetParamsInfo();
  if (Index < 0 || Index >= int32_t(Info.size()) || !Src) return String();
  const TFilterParamInfo& P = Info[size_t(Index)];
  const String V = TIniItem::GetValue(Src->FindIdentEx(P.Name, 0, ByteStrMaxCount));
  if (P.Typ != fpt_Combo) return V;
  // A combo stores an item but shows its caption. A stored value outside the list reads as an
  // empty string.
  for (size_t I = 0; I < P.Items.size(); ++I)
    if (P.Items[I] == V) return I < P.ItemCaptions.size() ? P.ItemCaptions[I] : String();
  return String();
}

int32_t TObjectFilter::SetParam(int32_t Index, const String& Value) {
  const TFilterParamInfoArray& Info = GetParamsInfo();
  if (Index < 0 || Index >= int32_t(Info.size()) || !Src) return 0;
  const TFilterParamInfo& P = Info[size_t(Index)];
  TIniItem* Item = Src->GetIdentEx(P.Name, 0, ByteStrMaxCount);
  String NewValue = Value;
  if (P.Typ == fpt_Combo) {
    int32_t Found = -1;
    // The reverse of GetParam: the caption is turned back into the stored item. The search runs
    // from the end, so of two equal captions the later one wins.
    for (int32_t I = int32_t(P.ItemCaptions.size()) - 1; I >= 0; --I)
      if (P.ItemCaptions[size_t(I)] == Value) {
        Found = I;
        break;
      }
    if (Found < 0 || size_t(Found) >= P.Items.size()) return 0;
    NewValue = P.Items[size_t(Found)];
  }
  // Storing the same value again must not raise the revision, or the parameters would be read
  // again for nothing.
  if (Item->GetValue() == NewValue) return 0;
  Item->SetValue(NewValue);
  PreformChange();
  return 1;
}

// ---- Registry ----------------------------------------------------------------

namespace {

class TFilterInfo : public TRefObject {
public:
  TFilterInfo* Next = nullptr;
  String Name;
  String Caption;
  TFilterFactory Factory = nullptr;
};

// Gives each filter class a plain function whose address fits TFilterFactory.
template <class T>
TObjectFilter* Make() {
  return new T;
}

// Lock guards Head and the links between the entries. Entries are filled in before they are
// linked, so a reader holding the lock sees complete ones.
struct TFilterRegistry {
  std::mutex Lock;
  TFilterInfo* Head = nullptr;

  void Add(TFilterFactory Factory, const String& Name, const String& Caption) {
    auto* I = new TFilterInfo;
    KeepForProcessLife(I);  // entries live until the exit hook
    I->Name = Name;
    I->Caption = Caption.empty() ? Name : Caption;
    I->Factory = Factory;
    std::lock_guard<std::mutex> G(Lock);
    // Prepending makes a later registration hide an earlier one of the same name.
    I->Next = Head;
    Head = I;
  }
};

void FreeFilterRegistry();

// Filled on first use (a self-registering global in a static library could
// be dropped by the linker); the exit hook frees the entries before the leak
// report runs.
TFilterRegistry& Registry() {
  // The initialiser of a local static runs once, even with several threads. The registry object
  // itself is not deleted, so its mutex is still usable when the exit hook runs.
  static TFilterRegistry* R = [] {
    auto* Reg = new TFilterRegistry;
    Reg->Add(&Make<TLevelsGenerator>, u"Levels", String());
    Reg->Add(&Make<TColorizationGenerator>, u"Colorization", String());
    Reg->Add(&Make<TBrightContrastGenerator>, u"BrightContrast", String());
    Reg->Add(&Make<THSLGenerator>, u"HSL", String());
    Reg->Add(&Make<TColorMultiply>, u"Colorisation2", String());
    Reg->Add(&Make<TDoubleColorMultiply>, u"Colorisation3", String());
    Reg->Add(&Make<TInvertColor>, u"Invert", String());
    std::atexit(FreeFilterRegistry);
    return Reg;
  }();
  return *R;
}

void FreeFilterRegistry() {
  TFilterRegistry& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  // The head is detached first, so lookups after the exit hook find an empty registry instead of
  // freed entries.
  TFilterInfo* I = std::exchange(R.Head, nullptr);
  while (I) {
    TFilterInfo* N = I->Next;
    I->Free();
    I = N;
  }
}

}  // namespace

void RegisterFilter(TFilterFactory Factory, const String& Name, const String& Caption) {
  if (Factory) Registry().Add(Factory, Name, Caption);
}

TObjectFilter* GetObjectFilter(TIniObject* Ini) {
  if (!Ini) return nullptr;
  const String Name = Ini->GetName();
  TFilterFactory Factory = nullptr;
  String Caption;
  {
    // Factory and caption are copied out and the lock is released before the filter is built. The
    // mutex is not recursive, so a factory that used the registry under the lock would deadlock.
    TFilterRegistry& R = Registry();
    std::lock_guard<std::mutex> G(R.Lock);
    for (TFilterInfo* I = R.Head; I; I = I->Next)
      if (CompareFold(I->Name, Name)) {
        Factory = I->Factory;
        Caption = I->Caption;
        break;
      }
  }
  if (!Factory) return nullptr;
  TObjectFilter* F = Factory();
  // Set before binding, because UpdateSrc falls back to the INI name when the caption is empty.
  F->Caption = Lang(DEFFILTERLNGSECTION, String(DEFFILTERLNGPREFIX) + Name, Caption);
  F->UpdateSrc(Ini);
  return F;
}

std::vector<String> GetRegisteredFilterNames() {
  std::vector<String> R;
  TFilterRegistry& Reg = Registry();
  std::lock_guard<std::mutex> G(Reg.Lock);
  for (TFilterInfo* I = Reg.Head; I; I = I->Next) R.push_back(I->Name);
  return R;
}
