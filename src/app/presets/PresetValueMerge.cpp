/*
 * Walks the blocks of one file's tree and folds them by name into the running merge, descending
 * into the children of each.
 */
#include "app/presets/PresetValueMerge.h"

#include "app/presets/VideoPreset.h"
#include "ini/IniFile.h"

namespace {

constexpr const char16_t* ValueKey = u"value";
constexpr const char16_t* DefaultKey = u"default";

String EffectiveValue(TIniList* Block) {
  const String V = Block->GetString(ValueKey, String());
  return V.empty() ? Block->GetString(DefaultKey, String()) : V;
}

}  // namespace

void MergePresetValues(TIniList* Merged, TIniList* Added) {
  if (!Merged || !Added) return;
  for (TIniObject* N = Added->FindFirstObject(); N; N = TIniList::FindNextObject(N)) {
    const String Name = N->GetName();
    TIniObject* M = Merged->FindObject(Name);
    if (!M) {
      M = new TIniObject(Merged, Name, N->GetValue());
      const String V = N->GetString(ValueKey, String());
      // Two absent keys also compare equal, as empty strings; the second test keeps such a block
      // without either key.
      if (V == N->GetString(DefaultKey, String()) && !V.empty()) {
        M->SetString(ValueKey, V);
        M->SetString(DefaultKey, V);
      }
    } else {
      const String NewValue = EffectiveValue(N), OldValue = EffectiveValue(M);
      // A block with default 3 alone equals one with value 3 and is kept; 5 against 3 becomes
      // NoDefineValue.
      if (!(NewValue.empty() && OldValue.empty()) && NewValue != OldValue) M->SetString(ValueKey, NoDefineValue);
    }
    MergePresetValues(M, N);
  }
}
