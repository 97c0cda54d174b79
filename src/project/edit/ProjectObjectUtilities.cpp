/*
 * Gathers facts from an editable project by walking the INI object tree of each slide. One helper
 * visits the slides in list order, and a missing project or slide list simply means that no slide
 * is visited. Most functions read the tree that NewObjects returns, while the search for slideshow
 * actions reads the slide's store directly.
 */
#include "project/edit/ProjectObjectUtilities.h"

#include <unordered_set>

#include "base/BasicTypes.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "ini/IniFile.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "project/format/IniQueries.h"
#include "project/model/ButtonThemeFiles.h"
#include "project/model/MediaQueries.h"
#include "slideshow/files/PictureRotations.h"

namespace {

// The font is read before the recursion but added after it, which puts children first. A KeyPoint
// is skipped together with everything below it.
void ProjUtilFonts(TIniList* List, TStringList* Fonts) {
  for (TIniObject* O = List ? List->FindFirstObject() : nullptr; O; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"KeyPoint")) continue;
    const String Font = O->GetString(u"FontName", u"");
    ProjUtilFonts(O, Fonts);
    const String Lower = WideLowerCase(Font);
    if (!Lower.empty() && Fonts->IndexOf(Lower) < 0) Fonts->Add(Lower);
  }
}

template <class F>
void ProjUtilEachSlide(TKivProject* Project, F&& Visit) {
  if (!Project || !Project->Slides) return;
  for (int32_t I = 0; I < Project->Slides->GetCount(); ++I)
    if (TSlide* S = Project->Slides->GetItem(I)) Visit(S);
}

}  // namespace

void FindAllFonts(TStringList* Fonts, TKivProject* Project) {
  Fonts->Clear();
  ProjUtilEachSlide(Project, [&](TSlide* S) { ProjUtilFonts(S->NewObjects(), Fonts); });
}

void WriteRotationsToIni(TIniFile* Ini, TKivProject* Project) {
  if (!Ini) return;
  std::unordered_set<String> Seen;
  ProjUtilEachSlide(Project, [&](TSlide* S) {
    WalkIniObjects(S->NewObjects(), true, [&](TIniObject* O) {
      if (!IsIniObjectType(O, u"Image")) return false;
      const String Name = O->GetString(u"ImageName", u"");
      // The insert fails for a repeated name, so Photo.JPG and photo.jpg are looked up once, under
      // the first spelling met.
      if (Name.empty() || !Seen.insert(WideLowerCase(Name)).second) return false;
      int32_t Code = 1;
      (void)IsRotatedPicture(Name, Code);
      // A picture a.jpg with code 6 gives the line ;"a.jpg"=6. Code starts at 1, so a lookup that
      // leaves it untouched writes nothing.
      if (Code != 1) Ini->WriteString(u"RotationState", u";\"" + Name + u"\"", IntToStr(Code));
      return false;
    });
  });
}

bool IsRunSlideshowInProject(TKivProject* Project) {
  bool Found = false;
  ProjUtilEachSlide(Project, [&](TSlide* S) { Found = Found || FindRunSlideshowAction(S->GetStore()); });
  return Found;
}

void GetButtonsFiles(TStringList* Files, TKivProject* Project, const String& ButtonsFolder) {
  // The slides' trees copied into a stored-project form: the theme rules are
  // those of a stored project without dialogs.
  TRef<TIniFile> Copy = MakeRef<TIniFile>();
  int32_t K = 0;
  ProjUtilEachSlide(Project, [&](TSlide* S) {
    TIniSection* Sec = Copy->GetSection(u"Slide" + IntToStr(++K));
    // Dup leaves the slide's own tree in place; K numbers the sections from Slide1 without gaps
    // and then serves as the slide count.
    Sec->Add(S->NewObjects()->Dup());
  });
  Copy->WriteInteger(u"Times", u"opt_slidescount", K);
  GetButtonsFiles2(Files, Copy.Get(), ButtonsFolder);
}
