#pragma once
// The short identifiers (the text producer's "VectTxt2: " form) of every
// text of a show that is drawn from glyphs rather than rasterized: each
// slide, dialog page and custom transition is built as a live slide and its
// text objects are asked for their lines and font.

#include <cstdint>

#include "base/RefObject.h"

class TIniFile;
class TIniList;
class TKivObject;
class TKivSlideHost;
class TStringList;
struct TBaseSlideTimes;

class TTextToExeHelper : public TRefObject {
public:
  // A slide host over the real file accessor and the engine's buttons
  // root, for SlideCount slides.
  explicit TTextToExeHelper(int32_t SlideCount);

  TKivSlideHost* Host = nullptr;  // owned

  // A new list (the caller frees it): the identifiers of the slides
  // "Slide1" .. "SlideN" (N the host's slide count), the dialog pages
  // "dialog_help" and "dialog_<k>_" (k to [Main] "opt_customdialogscount")
  // and the custom transitions the show uses (their files' "Slide1").
  TStringList* GetIdentList(TIniFile* Ini);
  // A new list of the identifiers of one slide section.
  TStringList* GetIdentListOfSlide(TIniList* Main, TIniList* Section, TIniList* Times);

protected:
  void Dispose() override;
};

// The identifiers of Obj and its descendants, appended to List. Texts that
// are rasterized give none; their children are still visited.
void CollectTextIdents(TKivObject* Obj, TStringList* List);
// The identifiers of the whole show (a new list, the caller's), for
// [Times] "opt_slidescount" slides (1 when missing).
TStringList* ScanForTextObjects(TIniFile* Ini);
