#include "ini/IniObjectDelete.h"

#include "ini/IniFile.h"

bool TIniObjectDelete::EnumIniObject(TIniList* List, const String& ObjectType, TEnumCallback Callback,
                                     void* Data) {
  if (!List) return true;
  TIniObject* O = List->FindFirstObject();
  while (O) {
    TIniObject* Next = TIniList::FindNextObject(O);
    if (!EnumIniObject(O, ObjectType, Callback, Data)) return false;
    // The walk below may have emptied O's owner of later objects; Next was
    // taken before, and stays valid because only O's own subtree changed.
    if (O->Data.CompareStringFoldCase(ObjectType) == 0) {
      bool Stop = false;
      Callback(Data, O, Stop);
      if (Stop) return false;
    }
    O = Next;
  }
  return true;
}

void TIniObjectDelete::DoDeleteIniObject(TIniObject* Object, bool& Stop) {
  if (OnDelete) OnDelete(Object, Stop);
  if (Stop) return;
  // Detach first so the object leaves its list even when someone else still
  // holds a reference; then drop the reference the list held.
  Object->Remove();
  Object->Free();
}

void TIniObjectDelete::DeleteIniObject(TIniList* List, const String& ObjectType) {
  EnumIniObject(
      List, ObjectType,
      [](void* Data, TIniObject* Object, bool& Stop) {
        static_cast<TIniObjectDelete*>(Data)->DoDeleteIniObject(Object, Stop);
      },
      this);
}
