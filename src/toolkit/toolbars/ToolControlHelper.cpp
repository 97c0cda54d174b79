/*
 * Maps a tool-bar item id to the function that makes its control and fetches the item's data text
 * from a private copy of the settings section. The choice is a chain of tests in which the first
 * match wins: fixed ids, then label ids, then the kind of bar, with a plain tool button as the
 * last resort.
 */
#include "toolkit/toolbars/ToolControlHelper.h"

#include "base/SysString.h"
#include "ini/IniFile.h"
#include "toolkit/toolbars/ToolBarItems.h"

const std::vector<String>& TMPLABELIDS() {
  static const std::vector<String> Ids = {u"slidelabel",        u"slidelabelinbar", u"slideduration",
                                          u"fullslideduration", u"mediasize",       u"mediafilesize",
                                          u"mediaduration",     u"mediafilename"};
  return Ids;
}

namespace {

bool IsLabelId(const String& Id) {
  for (const String& L : TMPLABELIDS())
    if (CompareString(L, Id, true) == 0) return true;
  return false;
}

// The bar name's part before its first "-" is "top", without regard to case.
bool IsTopBar(const String& BarName) {
  const size_t D = BarName.find(u'-');
  return CompareString(D == String::npos ? BarName : BarName.substr(0, D), u"top", true) == 0;
}

}  // namespace

// Section is never nil after construction; without a source it is empty, and each lookup then
// gives an empty Data.
TToolControlHelper::TToolControlHelper(TIniSection* ASection) : Section(new TIniSection()) {
  if (ASection) Section->AssignIniList(ASection);
}

void TToolControlHelper::Dispose() {
  TRefObject::Free(std::exchange(Section, nullptr));
  TRefObject::Dispose();
}

TToolAllocator TToolControlHelper::AllocToolControl(const String& Id, const String& BarName, String& Data) {
  if (Id == u"drive") return nullptr;
  TIniItem* It = Section ? Section->FindIdent(Id) : nullptr;
  Data = It ? It->GetData().ToString() : String();
  // These id tests respect case, unlike the label and bar-name tests.
  if (Id == u"separator") return AllocDivControl;
  if (Id == u"spacer") return AllocSpacer;
  if (Id == u"textcomment") return AllocTextComment;
  if (Id == u"publish") return IsTopBar(BarName) ? AllocPublishedBtn : AllocToolButton;
  if (Id == u"filelistsize") return AllocListSizeIcon;
  // Tested before the bar kind, so a label id stays a label on a top bar as well.
  if (IsLabelId(Id)) return AllocToolLabel;
  if (IsTopBar(BarName)) return AllocToolSpeedButton;
  // These five become speed buttons on every bar; another id, say "zoom", does so on "top-main"
  // but becomes a plain tool button on "bottom".
  for (const char16_t* S : {u"newproject", u"openproject", u"saveproject", u"undo", u"redo"})
    if (Id == S) return AllocToolSpeedButton;
  return AllocToolButton;
}
