/*
 * Brings one list's track keys in line with another's, writing only where the data differs, so the
 * result tells a caller whether anything really changed.
 */
#include "media/frames/ClipTrackParams.h"

#include "ini/IniFile.h"

bool CopyVideoParams(TIniList* Dst, TIniList* Src) {
  if (!Dst || !Src) return false;
  bool Changed = false;
  for (const char16_t* Key : TrackParamList) {
    const TByteString Value = TIniItem::GetData(Src->FindIdent(Key));
    TIniItem* Own = Dst->FindIdent(Key);
    if (Value.IsEmpty()) {
      // A missing key already counts as empty, so none is created.
      if (Own && !Own->GetData().IsEmpty()) {
        Own->SetData(TByteString());
        Changed = true;
      }
    } else if (!Own || !(Own->GetData() == Value)) {
      Dst->GetIdent(Key)->SetData(Value);
      Changed = true;
    }
  }
  return Changed;
}
