/*
 * Connects controls to style items and keeps style objects in the items' tags. ControlStyleItem
 * yields the item and scale, FindCustomStyleIf looks for an object made for them, and a new one
 * can join the tags in its constructor. State and view lookups then go through the item with the
 * stored Scale.
 */
#include "toolkit/controls/CustomStyle.h"

#include <algorithm>
#include <cmath>

#include "base/List.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/StageGenerator.h"
#include "toolkit/core/StylesStore.h"

TCustomStyle::TCustomStyle(TStyleItem* AItem, float AScale, bool AddToTags)
    : Item(AItem), Store(AItem ? AItem->Store : nullptr), Scale(AScale) {
  if (AddToTags && Item) Item->GetTags()->Add(this);
}

TStyleState* TCustomStyle::GetState(const String& Name) { return Item ? Item->GetState(Name, Scale) : nullptr; }

TStageView* TCustomStyle::GetView(const String& Name, int32_t Width, int32_t Height) {
  TStyleState* S = GetState(Name);
  return S ? S->GetView(Width, Height) : nullptr;
}

bool TCustomStyle::UpdateView(TStageView*& View, const String& Name, int32_t Width, int32_t Height) {
  return TStyleState::UpdateView(GetState(Name), View, Width, Height);
}

// The exact comparison works for callers that take Scale from ControlStyleItem, since equal ScaleX
// values convert to equal floats.
TCustomStyle* FindCustomStyleIf(TStyleItem* Item, float Scale, bool (*IsInstance)(TCustomStyle*)) {
  if (!Item || !Item->Tags) return nullptr;
  for (int32_t I = 0; I < Item->Tags->GetCount(); ++I)
    if (auto* S = dynamic_cast<TCustomStyle*>(Item->Tags->GetItems(I)); S && S->Scale == Scale && IsInstance(S))
      return S;
  return nullptr;
}

TStyleItem* ControlStyleItem(TFrameControl* Control, const String& ItemName, float& Scale) {
  if (TControlStyles* St = Control ? Control->GetControlStyles() : nullptr) {
    Scale = float(St->ScaleX);
    return St->GetItem(ItemName);
  }
  Scale = 1;
  TStylesStore* Store = GetStyles(DARKMODE);
  return Store ? Store->GetStyle(ItemName) : nullptr;
}

// Style numbers come from sheets: one beyond 65536 pixels either way is held
// there (NaN gives 0), never converted out of the int range.
int32_t RoundEven(double V) {
  if (std::isnan(V)) return 0;
  // 2.5 gives 2 and 3.5 gives 4. The clamp must come before the cast, as converting a double
  // beyond the int range is undefined.
  return int32_t(std::nearbyint(std::clamp(V, -65536.0, 65536.0)));
}
