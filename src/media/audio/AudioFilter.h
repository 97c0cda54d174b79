#pragma once
// The filter chain a mixer item carries. A filter here is a marker: its type
// says what to do with the item (play it reversed) and it changes no samples.
// A chain is reached through its newest filter, the head.

#include "base/RefObject.h"
#include "base/Types.h"
#include "media/audio/Forward.h"

enum TAudioFilterType : uint8_t { aft_Reverse, aft_Custom };

class TAudioFilter : public TRefObject {
public:
  // Takes Prev (the filter added before this one, or nil) over.
  TAudioFilter(TAudioFilter* Prev, TAudioFilterType Type, const String& Params);

  TAudioFilter* GetPrev() const { return FPrev; }
  TAudioFilterType GetType() const { return FType; }
  const String& GetParams() const { return FParams; }

  // This filter's step; returns Source unchanged for every type.
  virtual TAudioSource* GetFilteredInt(TAudioSource* Source);
  // The whole chain, oldest filter first.
  TAudioSource* GetFiltered(TAudioSource* Source);

protected:
  void Dispose() override;

private:
  TAudioFilter* FPrev;
  TAudioFilterType FType;
  String FParams;
};
