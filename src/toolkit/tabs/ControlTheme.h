#pragma once
// The base of control themes: an object that knows the measures and renders
// the images of one kind of control, so the control itself only lays out
// and caches.
//
// Themes are found through a style item of the window's control styles and
// kept in that item's tag list (GetTheme), so every control of a kind in
// windows that share a style sheet shares one theme object. A theme keeps
// no state besides its styles and item: every image reflects the palette
// at the moment it is asked for. Main thread only.

#include "base/List.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TControlStyles;
class TStyleItem;

class TFrameControlTheme : public TRefObject {
public:
  // Holds a reference to its styles: a theme in a shared store outlives the
  // window whose styles first asked for it.
  TControlStyles* Styles = nullptr;
  TStyleItem* Item = nullptr;  // not owned: the item owns the theme

  virtual void Init(TControlStyles* AStyles, TStyleItem* AItem);

protected:
  void Dispose() override;
};

// A theme class: how to make an instance and how to recognise one (an
// instance of the class or of a descendant).
struct TThemeClass {
  TFrameControlTheme* (*Create)() = nullptr;
  TClassMatch IsInstance = nullptr;
  bool IsEmpty() const { return !Create || !IsInstance; }
};

template <class T>
TThemeClass ThemeClassOf() {
  return {[]() -> TFrameControlTheme* { return new T; }, &ClassMatch<T>};
}

// The first theme of ThemeClass (or a descendant) in the tags of the style
// item ItemName; otherwise a new one, appended to those tags (which own it)
// and initialised with Styles and the item. Nil without styles or with an
// empty class. The caller gets no reference of its own.
TFrameControlTheme* GetTheme(TControlStyles* Styles, const String& ItemName, const TThemeClass& ThemeClass);
