/*
 * Translates between the shadow dialog's cells and the entries of one or more settings lists.
 * GetDataInt merges the lists into one value or the mixed marker, which SetProp turns into a blank
 * or third-state cell; GetProp skips such cells, so SetDataInt leaves differing values alone. Keys
 * are built from Prefix, which must be set before any transfer.
 */
#include "toolkit/objects/ShadowSerializer.h"

#include <cmath>

#include "graphics/core/ColorTypes.h"
#include "ini/IniFile.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/OptionsProp.h"

namespace {

const char16_t* const ShdColorKey = u"ShdColorA";
// Stored under this bare name, without Prefix.
const char16_t* const Shadow3DKey = u"3DShadow";
const char16_t* const DistanceKey = u"Distance";

TByteString RawValue(TIniList* L, const String& Key) { return TIniItem::GetData(L->FindIdent(Key)); }

void SetRaw(TIniList* L, const String& Key, const TByteString& Value) {
  if (TIniItem* I = L->ParsePath(Key)) I->SetData(Value);
}

bool IsCheckBoxCell(TOptionCell* Cell) {
  auto* P = dynamic_cast<TOptionsProp*>(Cell);
  return P && dynamic_cast<TFrameCheckBox*>(P->Ctrl);
}

}  // namespace

// The key follows directly, so a comment's colour is stored as Comment_ShadowColor.
String ShadowPrefix(TShadowOwnerType OwnerType) {
  switch (OwnerType) {
    case sot_Global: return u"opt_global_Shadow";
    case sot_Comment: return u"Comment_Shadow";
    default: return u"Shadow";
  }
}

TShadowSerializer::TShadowSerializer(TIniList* AIni, const String& APrefix) : Prefix(APrefix) {
  // A nil object is not held: objects added later would otherwise sit
  // behind it, read as missing and be overwritten with the defaults.
  if (AIni) Objects.push_back(AIni);
  MixedMarker = StringToByteString(u"?");
}

// The first object sets the value, later null ones are skipped, and one difference gives the
// marker. Stored texts are compared, so a missing distance and a stored 1.5 count as different.
TByteString TShadowSerializer::GetDataInt(const String& Section, const String& Key) {
  (void)Section;
  if (Objects.empty() || !Objects[0]) return {};
  auto ValueOf = [&](TIniList* L) -> TByteString {
    if (Key == ShdColorKey) {
      TFColorA C = ByteStrToFColorA(RawValue(L, Prefix + u"Color"));
      const TIniItem* Op = L->FindIdent(Prefix + u"Opacity");
      // Colour and opacity are stored apart and joined here; a missing opacity counts as 59, alpha
      // 150.
      C.A = uint8_t(std::clamp<long>(std::lround(TIniItem::ToFloat(Op, 59) * 2.55), 0, 255));
      return FColorAToByteStr(C, cfHex, true);
    }
    if (Key == Shadow3DKey) return RawValue(L, Shadow3DKey);
    return RawValue(L, Prefix + Key);
  };
  const TByteString First = ValueOf(Objects[0]);
  for (size_t I = 1; I < Objects.size(); ++I) {
    if (!Objects[I]) continue;
    if (!(ValueOf(Objects[I]) == First)) return MixedMarker;
  }
  if (Key == DistanceKey) {
    // Stored 1.5 is shown as 15, and so is a missing distance.
    const double D = First.IsEmpty() ? 1.5 : First.ToFloatDef(1.5);
    return OptionFloatText(D * 10);
  }
  return First;
}

void TShadowSerializer::SetDataInt(const String& Section, const String& Key, const TByteString& Value) {
  (void)Section;
  for (TIniList* L : Objects) {
    if (!L) continue;
    if (Key == ShdColorKey) {
      const TFColorA C = ByteStrToFColorA(Value);
      SetRaw(L, Prefix + u"Color", FColorAToByteStr(C, cfByteList, false));
      // The reverse of reading: alpha 150 is stored as about 58.8 percent.
      SetRaw(L, Prefix + u"Opacity", OptionFloatText(C.A / 2.55));
    } else if (Key == DistanceKey) {
      // Shown in tenths: the stored distance is the shown one divided by 10.
      const double D = Value.IsEmpty() ? 15 : Value.ToFloatDef(15);
      SetRaw(L, Prefix + DistanceKey, OptionFloatText(D / 10));
      continue;
    } else if (Key == Shadow3DKey) {
      SetRaw(L, Shadow3DKey, Value);
      continue;
    }
    SetRaw(L, Prefix + Key, Value);
  }
}

// Cells without an ID are passed over.
void TShadowSerializer::SetProp(TOptionCell* Cell, bool& Stop) {
  (void)Stop;
  const String ID = Cell->GetCellID();
  if (ID.empty()) return;
  const TByteString V = GetData(ID);
  if (!(V == MixedMarker)) {
    Cell->SetCellValue(V.ToString());
    return;
  }
  if (IsCheckBoxCell(Cell)) {
    Cell->SetCellValue(u"2");
  } else if (auto* Combo = dynamic_cast<TComboProp*>(Cell)) {
    if (Combo->Button) Combo->Button->GetCaption()->SetText(u"");
  } else {
    Cell->SetCellValue(u"");
  }
}

void TShadowSerializer::GetProp(TOptionCell* Cell, bool& Stop) {
  (void)Stop;
  const String ID = Cell->GetCellID();
  if (ID.empty()) return;
  String V = Cell->GetCellValue();
  // Only a check box uses 2 for its mixed state; a number cell holding 2 is written.
  if (V == u"2" && IsCheckBoxCell(Cell)) V.clear();
  if (V.empty()) return;
  SetData(ID, StringToByteString(V));
}

void TShadowSerializer::RememberColors() {
  SavedColors.clear();
  // Null objects get an entry too, keeping the indexes aligned with Objects.
  for (TIniList* L : Objects) SavedColors.push_back(L ? RawValue(L, Prefix + u"Color") : TByteString());
}

void TShadowSerializer::RestoreColors() {
  // Both sizes are checked because Objects may have been emptied or refilled since.
  for (size_t I = 0; I < SavedColors.size() && I < Objects.size(); ++I)
    if (Objects[I]) SetRaw(Objects[I], Prefix + u"Color", SavedColors[I]);
}
