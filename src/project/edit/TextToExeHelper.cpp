/*
 * Turns a stored show into text identifiers by building short-lived slides on a private slide
 * host. ScanForTextObjects reads the slide count, creates a helper and hands over to GetIdentList,
 * which sends slides, dialog pages and the first slide of custom transition files through
 * TextToExeCollect. That template loads one live object from its ini sections, and
 * CollectTextIdents then walks the object's tree. The builds share Host, whose SlidesCount decides
 * how many slide sections are looked up.
 */
#include "project/edit/TextToExeHelper.h"

#include "app/core/KivProgram.h"
#include "base/StringList.h"
#include "base/BasicTypes.h"
#include "ini/IniFile.h"
#include "project/edit/CBWrapper.h"
#include "project/model/ObjectUtilities.h"
#include "slideshow/engine/KivDialog.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "slideshow/imagery/TextProducer.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/KivText.h"

namespace {

// Builds a slide (or dialog page) of Host from the three sections, collects
// its identifiers into List and frees it.
template <class TSlideClass>
void TextToExeCollect(TKivSlideHost* Host, TIniList* Main, TIniList* Section, TIniList* Times, int32_t Index,
                      TStringList* List) {
  TRef<TSlideClass> Slide = MakeRef<TSlideClass>(Host, Index, nullptr);
  Slide->LoadNew(Main, Section, Times, false, Index, false, 0, 0);
  CollectTextIdents(Slide.Get(), List);
}

}  // namespace

TTextToExeHelper::TTextToExeHelper(int32_t SlideCount) {
  TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  Host = new TKivSlideHost(
      Accessor.Get(), true, Prog(TResumeProc())->ButtonsRoot, [] { return TSize{}; }, nullptr,
      [](const String&) -> TIniList* { return nullptr; }, nullptr);
  Host->SlidesCount = SlideCount;
  Host->LoadImageScaleCoeff = 100.0;
}

void TTextToExeHelper::Dispose() {
  // Host is set to null before the object it pointed to is released, so the member does not dangle
  // during the teardown.
  TRefObject::Free(std::exchange(Host, nullptr));
  TRefObject::Dispose();
}

TStringList* TTextToExeHelper::GetIdentList(TIniFile* Ini) {
  auto* List = new TStringList();
  if (!Ini) return List;
  TIniSection* Main = Ini->FindSection(u"Main");
  TIniSection* Times = Ini->FindSection(u"Times");
  // Section numbers start at 1 but slide indexes at 0, so "Slide3" is loaded with index 2. A
  // missing number is skipped and the search goes on.
  for (int32_t K = 1; K <= Host->SlidesCount; ++K)
    if (TIniSection* Section = Ini->FindSectionNum(u"Slide", K))
      TextToExeCollect<TKivSlide>(Host, Main, Section, Times, K - 1, List);
  const int32_t Dialogs = Ini->ReadInteger(u"Main", u"opt_customdialogscount", 0);
  // The bound is inclusive because 0 stands for the help page: a count of 2 tries "dialog_help",
  // "dialog_1_" and "dialog_2_".
  for (int32_t K = 0; K <= Dialogs; ++K) {
    const String Name = K == 0 ? String(u"dialog_help") : u"dialog_" + IntToStr(K) + u"_";
    if (TIniSection* Section = Ini->FindSection(Name))
      TextToExeCollect<TKivDialog>(Host, Main, Section, Times, -1, List);
  }
  TRef<TStringList> Refs = TRef<TStringList>::Adopt(GetCustomEffectRefs(Ini));
  for (int32_t I = 0; I < Refs->GetCount(); ++I) {
    TRef<TIniFile> Effect = MakeRef<TIniFile>();
    if (!Effect->LoadFromFile(Refs->GetString(I))) continue;
    // The slide comes from the transition's own file, while Times is still the section of the
    // show.
    TextToExeCollect<TKivSlide>(Host, Effect->FindSection(u"Main"), Effect->FindSection(u"Slide1"), Times, 0, List);
  }
  return List;
}

TStringList* TTextToExeHelper::GetIdentListOfSlide(TIniList* Main, TIniList* Section, TIniList* Times) {
  auto* List = new TStringList();
  if (Section) TextToExeCollect<TKivSlide>(Host, Main, Section, Times, 0, List);
  return List;
}

void CollectTextIdents(TKivObject* Obj, TStringList* List) {
  if (!Obj || !List) return;
  // A vector text names the glyphs its show needs: its lines with their
  // macros expanded, upper-case runs marked, in the producer's default
  // font of the text's name and style. A rasterized text is a picture.
  if (auto* Text = dynamic_cast<TKivText*>(Obj); Text && !Text->GetRasterize()) {
    Text->CreateModifiedLines();
    TFontParams Font = DefFontParams();
    Font.Name = Text->GetFontName();
    Font.Style = Text->GetFontStyle();
    TRef<TStringList> Marked = TRef<TStringList>::Adopt(MarkUpperCase(Text->GetDisplayedLines()));
    List->Add(TextParamsToShortIdent2(Marked.Get(), Font));
  }
  // Runs for rasterized texts and plain containers too. An object's own identifier precedes those
  // of its children.
  for (int32_t I = 0; I < Obj->GetCount(); ++I) CollectTextIdents(Obj->GetItem(I), List);
}

TStringList* ScanForTextObjects(TIniFile* Ini) {
  // Without an ini the count falls back to 1 and GetIdentList answers an empty list, not nil.
  const int32_t Count = Ini ? Ini->ReadInteger(u"Times", u"opt_slidescount", 1) : 1;
  TRef<TTextToExeHelper> Helper = MakeRef<TTextToExeHelper>(Count);
  return Helper->GetIdentList(Ini);
}
