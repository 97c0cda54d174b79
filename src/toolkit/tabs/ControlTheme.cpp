#include "toolkit/tabs/ControlTheme.h"

#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/StylesStore.h"

void TFrameControlTheme::Init(TControlStyles* AStyles, TStyleItem* AItem) {
  if (AStyles != Styles) {
    TRefObject::AddRef(AStyles);
    TRefObject::Free(Styles);
    Styles = AStyles;
  }
  Item = AItem;
}

void TFrameControlTheme::Dispose() {
  TRefObject::Free(Styles);
  Styles = nullptr;
  TRefObject::Dispose();
}

TFrameControlTheme* GetTheme(TControlStyles* Styles, const String& ItemName, const TThemeClass& ThemeClass) {
  if (!Styles || ThemeClass.IsEmpty()) return nullptr;
  TStyleItem* Item = Styles->GetItem(ItemName);
  if (!Item) return nullptr;
  TList* Tags = Item->GetTags();
  int32_t I = 0;
  if (Tags->FindFirstClass(ThemeClass.IsInstance, I)) return static_cast<TFrameControlTheme*>(Tags->GetItems(I));
  TFrameControlTheme* Theme = ThemeClass.Create();
  Tags->Add(Theme);
  Theme->Init(Styles, Item);
  // A shared store keeps its themes for the process's life, and with them
  // the item's tag list and the styles a theme holds.
  if (Styles->Store && Styles->Store->KeepObjects) {
    KeepForProcessLife(Tags);
    KeepForProcessLife(Theme);
    KeepForProcessLife(Styles);
  }
  return Theme;
}
