/*
 * Turns a requested name into a readable stream by following the show's redirection map to its
 * last target and opening that. GetStreamInt starts the walk, GetMappedStream takes one
 * redirection per call, and the virtual OpenUnmapped ends it, so the packed source replaces just
 * that last step and shares the mapping. The loaders fill two maps keyed by upper-case name, so
 * lookups ignore letter case. The rotation map feeds a load filter that turns pictures and has no
 * part in opening streams.
 */
#include "slideshow/player/MappedFileSource.h"

#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "base/StrUtils.h"
#include "base/SysString.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/virtual/PathModifiers.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "slideshow/player/KivUnpack.h"

namespace {

// One pair of surrounding double quotes removed; a lone quote becomes empty.
String Unquote(const String& S) {
  if (S.size() == 1 && S[0] == u'"') return {};
  if (S.size() >= 2 && S.front() == u'"' && S.back() == u'"') return S.substr(1, S.size() - 2);
  return S;
}

}  // namespace

// The separator is the first "=" outside quotes: ;"a=b.jpg"="c.jpg" gives a=b.jpg and c.jpg. The
// leading ";" is optional. Key and Value may already be written when the answer is false.
bool TMappedFileSource::ParseFileMapItem(const String& Text, String& Key, String& Value) {
  const size_t From = !Text.empty() && Text[0] == u';' ? 1 : 0;
  bool InQuotes = false;
  size_t Eq = String::npos;
  for (size_t I = From; I < Text.size(); ++I) {
    if (Text[I] == u'"') InQuotes = !InQuotes;
    else if (Text[I] == u'=' && !InQuotes) {
      Eq = I;
      break;
    }
  }
  if (Eq == String::npos) return false;
  Key = Unquote(Trim(Text.substr(From, Eq - From)));
  Value = Unquote(Trim(Text.substr(Eq + 1)));
  return !Key.empty() && !Value.empty();
}

// Stricter than the file map: ;"a.jpg"=6 gives a.jpg and 6, but a space on either side of "="
// makes the item count for nothing.
bool TMappedFileSource::ParseRotationItem(const String& Text, String& Name, int32_t& Code) {
  if (Text.size() < 2 || Text[0] != u';' || Text[1] != u'"') return false;
  const String Rest = Text.substr(2);
  const size_t Split = Rest.find(u"\"=");
  if (Split == String::npos) return false;
  Name = Rest.substr(0, Split);
  const String CodeText = Rest.substr(Split + 2);
  // A whole number only: "6x" or an empty code is not one.
  if (CodeText.empty() || CodeText.size() > 9) return false;
  for (char16_t C : CodeText)
    if (C < u'0' || C > u'9') return false;
  // Nine digits at most means no more than 999999999, which fits int32_t.
  Code = StrToIntDef(CodeText, 0);
  return Code == 1 || Code == 3 || Code == 6 || Code == 8;
}

void TMappedFileSource::LoadFileMappings(TIniList* List) {
  if (!List) return;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    String Key, Value;
    if (!ParseFileMapItem(TIniItem::GetValue(List->GetItem(I)), Key, Value)) continue;
    // A repeated name appends its target here and FindMapping takes the front one; LoadRotations
    // overwrites instead, so there the last code wins.
    FileMap[WideUpperCase(Key)].push_back(Value);
  }
}

void TMappedFileSource::LoadRotations(TIniList* List) {
  if (!List) return;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    String Name;
    int32_t Code = 0;
    if (!ParseRotationItem(TIniItem::GetValue(List->GetItem(I)), Name, Code)) continue;
    Rotations[WideUpperCase(Name)] = Code;
  }
  if (!Rotations.empty())
    LoadFilter = [this](TImageParams& Params) { return RotateLoadFilter(Params); };
}

// The pointer leads into FileMap and can go stale when a later load adds a target for the same
// name.
const String* TMappedFileSource::FindMapping(const String& Name) const {
  if (FileMap.empty()) return nullptr;
  auto It = FileMap.find(WideUpperCase(Name));
  return It == FileMap.end() || It->second.empty() ? nullptr : &It->second.front();
}

int32_t TMappedFileSource::GetRotation(const String& Name) const {
  if (Rotations.empty()) return 0;
  auto It = Rotations.find(WideUpperCase(Name));
  return It == Rotations.end() ? 0 : It->second;
}

TBitmapFilter TMappedFileSource::RotateLoadFilter(TImageParams& Params) const {
  switch (GetRotation(Params.FileName)) {
    case 3: return ROTATE180;
    // A quarter turn makes 400 x 300 into 300 x 400, so the size must follow; a half turn keeps
    // it.
    case 6: std::swap(Params.Size.cx, Params.Size.cy); return ROTATE90CW;
    case 8: std::swap(Params.Size.cx, Params.Size.cy); return ROTATE90CCW;
    default: return nullptr;
  }
}

TStream* TMappedFileSource::GetStreamInt(const String& Name) { return GetMappedStream(Name, 0); }

TStream* TMappedFileSource::GetMappedStream(const String& Name, int32_t Depth) {
  if (const String* Target = FindMapping(Name)) {
    // Depth counts the redirections already followed: 32 are taken, a 33rd is refused, and a name
    // mapped to itself ends here too.
    if (Depth >= MaxFileMapDepth) {
      MapError = u"File map: \"" + Name + u"\" is redirected more than " + IntToStr(MaxFileMapDepth) +
                 u" times (the map holds a cycle); nothing is opened";
      StdDebugOut(MapError);
      return nullptr;
    }
    return GetMappedStream(*Target, Depth + 1);
  }
  return OpenUnmapped(Name);
}

TStream* TMappedFileSource::OpenUnmapped(const String& Name) {
  try {
    // Only the part before the first "|" names the file on disk.
    const size_t Bar = Name.find(u'|');
    const String Path = FilePathModifier(Bar == String::npos ? Name : Name.substr(0, Bar));
    if (!FileExists(Path)) return nullptr;
    return new TFileStreamEx(Path, am_Read, dm_DenyNone, om_OpenExisting);
  } catch (const Exception&) {
    return nullptr;
  }
}

TPackedFileSource::TPackedFileSource(TKivUnpack* AUnpack, bool AOwnsUnpack) : Unpack(AUnpack), OwnsUnpack(AOwnsUnpack) {}

void TPackedFileSource::Dispose() {
  if (OwnsUnpack) TRefObject::Free(Unpack);
  Unpack = nullptr;
  TMappedFileSource::Dispose();
}

TStream* TPackedFileSource::OpenUnmapped(const String& Name) {
  int64_t Pos = 0, Size = 0;
  int32_t Method = 0;
  if (!Unpack || !Unpack->GetFileInfo(Name, Pos, Size, Method)) return nullptr;
  try {
    // The item stream gets a file stream of its own and owns it, even on failure, so nothing needs
    // freeing here and open items don't share a read position.
    return UnpackStream(Unpack->GetSrcDup(), Pos, Size, Method, true, Unpack->Key);
  } catch (const Exception&) {
    return nullptr;
  }
}
