#pragma once
// Removes every object of one type from an INI list and from all objects
// nested in it (used to drop all key points of a slide before new ones are
// written). Matches inside an object are handled before the object itself.

#include <functional>

#include "base/Types.h"
#include "ini/Forward.h"

class TIniObjectDelete {
public:
  // Called before an object is deleted; setting Stop keeps the object and
  // ends the walk.
  std::function<void(TIniObject* Object, bool& Stop)> OnDelete;

  using TEnumCallback = void (*)(void* Data, TIniObject* Object, bool& Stop);

  void DeleteIniObject(TIniList* List, const String& ObjectType);
  // Calls Callback for each object of that type (folded) at any depth; the
  // next object is fetched first, so the callback may delete the current one.
  // False when a callback set Stop.
  static bool EnumIniObject(TIniList* List, const String& ObjectType, TEnumCallback Callback, void* Data);
  void DoDeleteIniObject(TIniObject* Object, bool& Stop);
};
