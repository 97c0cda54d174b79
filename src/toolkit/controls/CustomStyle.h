#pragma once
// The link of styled controls to the style sheet.
//
// A styled control asks its window's control styles for the style item of
// its kind ("checkbox", "radiobtn", "spdbtn", "scroll", ...) and keeps one
// style object per item, class and scale in the item's tag list. The style
// object resolves state names ("def", "hot", "down", ...) to style states
// and, for a size, to stage views (a rendered box or nine-patch that draws
// itself and answers hit tests by its alpha). Controls pick a state name
// from their flags, draw the view of that state at their size and use the
// view of state "hittest" where they are not rectangular. States change at
// once; these controls do not fade between them.
//
// Style objects live as long as their item and are only borrowed by the
// controls. Main thread only.

#include <type_traits>

#include "base/RefObject.h"
#include "base/Types.h"

class TFrameControl;
class TStageView;
class TStyleItem;
class TStyleState;
class TStylesStore;

class TCustomStyle : public TRefObject {
public:
  // With AddToTags the item's tag list keeps the object for the item's
  // life. Callers call Init next (NewCustomStyle does both).
  TCustomStyle(TStyleItem* AItem, float AScale, bool AddToTags);

  TStyleItem* Item = nullptr;     // not owned
  TStylesStore* Store = nullptr;  // the item's, not owned
  float Scale = 1;                // the cache key beside item and class

  // Reads the item's keys; empty here.
  virtual void Init() {}

  TStyleState* GetState(const String& Name);
  // The view of a state at a size: one reference for the caller, nil when
  // the state has nothing to draw.
  TStageView* GetView(const String& Name, int32_t Width, int32_t Height);
  // View becomes the state's view at the size (the old one released); true
  // when it changed.
  bool UpdateView(TStageView*& View, const String& Name, int32_t Width, int32_t Height);
};

// The first style object in the item's tags that is an instance of T (or of
// a descendant) made for exactly Scale; nil when none, and always nil for a
// class that is no TCustomStyle (the tags are not looked at).
TCustomStyle* FindCustomStyleIf(TStyleItem* Item, float Scale, bool (*IsInstance)(TCustomStyle*));
template <class T>
T* FindCustomStyle(TStyleItem* Item, float Scale) {
  if constexpr (!std::is_base_of_v<TCustomStyle, T>) {
    return nullptr;
  } else {
    return static_cast<T*>(
        FindCustomStyleIf(Item, Scale, [](TCustomStyle* S) { return dynamic_cast<T*>(S) != nullptr; }));
  }
}

template <class T>
T* NewCustomStyle(TStyleItem* Item, float Scale, bool AddToTags) {
  auto* S = new T(Item, Scale, AddToTags);
  S->Init();
  return S;
}

// The item of that name of the control's window styles (the shared store of
// DARKMODE outside a window) and the horizontal scale of the window.
TStyleItem* ControlStyleItem(TFrameControl* Control, const String& ItemName, float& Scale);

// A length in device pixels rounded as the style sheets ask: to the nearest
// integer, halves to even (under the default rounding mode); held within
// -65536 .. 65536, NaN giving 0.
int32_t RoundEven(double V);

// The style getters' recipe: the style object of class T for the control's
// item and scale, made and kept in the item's tags on first request.
template <class T>
T* GetCustomStyle(TFrameControl* Control, const String& ItemName) {
  float Scale = 1;
  TStyleItem* Item = ControlStyleItem(Control, ItemName, Scale);
  if (!Item) return nullptr;
  if (T* S = FindCustomStyle<T>(Item, Scale)) return S;
  return NewCustomStyle<T>(Item, Scale, true);
}
