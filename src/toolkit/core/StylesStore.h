#pragma once
// The style sheet and the style store of a theme.
//
// The look of every control comes from one style sheet: an extended INI
// text naming theme colours (section "lightcolors" or "darkcolors"), vector
// icons ("icons") and, per control kind, visual states (objects "def",
// "hot", "focused", "down", "disabled", ...; section "default" is the
// fallback). The program carries a built-in copy (STYLES_TXT); a
// "styles.txt" in the program's resources folder replaces it. No other
// place is searched: a file planted in the start folder or a developer tree
// is never read.
//
// A store per theme reads the sheet and hands out style items (per style
// name), style states (per state object and scale, shared by every style and
// alias that resolves to the object) and views of a state at a size
// (BoxGenerator.h). Colour expressions: "#RRGGBB" (optionally ",alpha"), a
// number (a tone between the theme's "min" at 0 and "max" at 1, extrapolated
// outside 0..1 and clamped per channel), or a key of the colour section,
// followed to its value (a key naming itself, directly or through others,
// stops at a depth limit and gives the default). Main thread only; nothing
// here raises to the caller.

#include <cstdint>
#include <map>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TDirectBitmap;
class TImage;
class TIniFile;
class TIniObject;
class TIniSection;
class TList;
class TStageGenerator;
class TStageView;
class TStylesStore;
class TStyleState;
class TVectorIcon;

enum TStageTyp : uint8_t { st_Box, st_NinePatch };

// The built-in sheet (plain ASCII, CR LF line ends).
extern const char* const STYLES_TXT;
extern const int32_t STYLES_TXT_LEN;
TByteString BuiltinStylesText();

// The theme switch, True by default; set before any window is made.
extern bool DARKMODE;

// Asked first for the section of a style name; a non-nil answer wins. The
// installed rule gives the light store "light_btn" and "light_spdbtn" for
// "btn" and "spdbtn".
using TGetCustomStyle = TIniSection* (*)(TStylesStore* Store, const String& Name);
extern TGetCustomStyle ONGETCUSTOMSTYLE;
TIniSection* LightButtonStyleRule(TStylesStore* Store, const String& Name);

class TStyleItem : public TRefObject {
public:
  TByteString Name;
  TStylesStore* Store = nullptr;
  TStyleItem* Next = nullptr;
  TIniSection* Section = nullptr;  // the section chosen for the name
  TList* Tags = nullptr;           // owned with its items, made on first GetTags

  TList* GetTags();
  TStyleState* GetState(const String& State, float Scale);

protected:
  void Dispose() override;
};

class TStyleState : public TRefObject {
public:
  TStyleState(TStylesStore* AStore, float AScale, TIniObject* AObj) : Store(AStore), Scale(AScale), Obj(AObj) {}

  TStylesStore* Store = nullptr;
  float Scale = 0;  // 0: not yet scaled
  TIniObject* Obj = nullptr;
  TFColorA Color;  // frame colour: "framecolor", else "color"
  TFColorA Fone;   // fill
  TFontParams Font;
  TStageTyp Typ = st_Box;
  TStageGenerator* Generator = nullptr;  // owned; none for nine-patch states

  void Init();
  void Update();
  // A key of the state object as a colour expression; Default when absent.
  TFColorA GetColor(const String& Key, const TFColorA& Default);
  // The view of the state at that size (one reference for the caller); nil
  // for states without a generator (nine-patch): draw nothing then.
  TStageView* GetView(int32_t Width, int32_t Height);
  // View becomes the view for the new size (the old reference released);
  // true when the view object changed. A nil state releases View.
  static bool UpdateView(TStyleState* State, TStageView*& View, int32_t Width, int32_t Height);
  static void FreeView(TStageView*& View);

protected:
  void Dispose() override;
};

class TStylesStore : public TRefObject {
public:
  // Reads the sheet Text with the colour section ColorSectionName.
  TStylesStore(const TByteString& Text, const String& ColorSectionName);

  TIniFile* Ini = nullptr;  // owned
  std::map<String, TStyleItem*> Items;  // folded name to item
  TStyleItem* FirstItem = nullptr;      // chain of all items, owned
  TIniSection* ColorSection = nullptr;
  TIniSection* DefaultSection = nullptr;
  TIniObject* DefObject = nullptr;
  std::vector<TStyleState*> States;  // owned
  TFColorA MinColor, MaxColor;
  TFColorA DefColor, DefFone;
  TFontParams Font;
  TVectorIcon* Icon = nullptr;  // owned, made on first LoadIcon
  bool Dark = false;
  TFColorA Palette[256];
  // Objects the store adds later are kept for the process's life (the
  // shared stores of GetStyles).
  bool KeepObjects = false;

  TStyleItem* GetStyle(const String& Name);
  TStyleState* GetState(const String& Style, const String& State, float Scale);
  TFColorA GetColor(const String& Name, const TFColorA& Default);
  TFColorA GetColorBytes(const TByteString& Name, const TFColorA& Default);
  // Evaluates a colour expression.
  TFColorA ColorExpression(const TByteString& S, const TFColorA& Default, int32_t Depth = 0);
  TFColorA GetRangeColor(float F) const;
  TFColorA GetStateColor(const String& Style, const String& State, const String& Key, const TFColorA& Default);
  // An icon of section "icons" (new reference); nil when missing or without
  // a drawable layer.
  TImage* LoadIcon(const String& Name, int32_t Width, int32_t Height, const TFColorA& Color, int32_t Angle);

  // The section of a style name.
  TIniSection* ChooseSection(const String& Name);
  // The state object of a state name in a section (aliases followed), else
  // in "default", else DefObject.
  TIniObject* ResolveStateObject(TIniSection* Section, const String& State);
  TStyleState* StateOfObject(TIniObject* Obj, float Scale);

protected:
  void Dispose() override;

private:
  TIniObject* LookupState(TIniSection* Section, const String& State);
};

// The shared store of a theme, made on first request; nil after a failed
// attempt (never retried).
TStylesStore* GetStyles(bool Dark);
// The sheet text GetStyles reads: "styles.txt" of the program's resources
// folder when there is one, else the built-in text.
TByteString LoadStylesText();
// The hidden key of the state cache at a scale ("%idx", "%idx150", "%idx0").
String StateIndexKey(float Scale);

// Blue, green and red replaced by the palette's entry 255 - value; alpha
// kept. With the dark palette white becomes the background.
TFColorA AdaptColor(const TFColorA& Color, const TFColorA* Palette);
// Image unchanged in a light store; else a new adapted image (the caller's
// reference to Image is released).
TImage* AdaptImage(TStylesStore* Store, TImage* Image);
// A PF_BGRA8 copy of Image whose coloured parts are tinted toward C while
// grey parts stay; the caller owns it.
TDirectBitmap* GetColorizedBitmap(TImage* Image, const TFColor& C);
