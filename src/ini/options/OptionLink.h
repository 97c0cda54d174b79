#pragma once
// One option at hand: a store and a path bound together. The link holds a
// counted reference to the store for its whole life.

#include <cstdint>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TOptionsStore;

class TOptionLink : public TRefObject {
public:
  // Takes a reference of its own to AStore (which may be nil: the link
  // then reads empty values and writes nothing).
  TOptionLink(TOptionsStore* AStore, const String& APath);

  TOptionsStore* GetStore() const { return Store.Get(); }
  const String& GetPath() const { return Path; }

  TByteString GetData();
  void SetData(const TByteString& Value);
  String GetValue();
  void SetValue(const String& Value);
  int32_t ToInt();
  double ToFloat();
  bool ToBool();
  void SetInt(int32_t Value);
  void SetFloat(double Value);
  void SetBool(bool Value);

private:
  TRef<TOptionsStore> Store;
  String Path;
};
