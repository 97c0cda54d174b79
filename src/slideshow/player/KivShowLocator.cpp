/*
 * Opens shows from a project file or a packed executable and keeps the process-wide current one.
 * Each opening builds an accessor, wraps it in a locator that loads the INI, and hands the locator
 * to SetCurrentShow, which stacks or frees the previous show; RestoreShow walks back down that
 * stack. Colour management is global, so it is applied again whenever another show becomes
 * current. The colour-transform hook reads CurrentShow and CustomProfileActive at call time, so
 * its answers follow these changes.
 */
#include "slideshow/player/KivShowLocator.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/ByteStringList.h"
#include "base/BasicTypes.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "gpu/textures/ColorGradeTables.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "ini/IniFile.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivUnpack.h"
#include "slideshow/player/MappedFileSource.h"

TKivShowLocator* CurrentShow = nullptr;
TColorProfile* GlobalColorProfileOverride = nullptr;
bool GlobalDisableColorManagement = false;
String DisplayProfileName = u"sRGB";
TReplacePair ReplaceExeByPreviewFile;
// Recomputed by SetupColorManagement; while true, the hook ignores the colour tables packed in an
// executable show.
bool CustomProfileActive = false;

namespace {

// Holds the references of shows set aside with KeepOld; RestoreShow takes them back in reverse
// order.
std::vector<TKivShowLocator*> SavedShows;  // last on top
TGetColorTransformFunc PrevColorTransformFunc = nullptr;
bool LocatorInstalled = false;

// Returns an INI the caller owns, or nil when the stream is missing or does not parse; the stream
// is released either way.
TIniFile* LoadShowIni(TFileAccessor* Accessor, const String& FileName) {
  TRef<TStream> S = TRef<TStream>::Adopt(Accessor->GetStream(FileName));
  if (!S) return nullptr;
  auto* Ini = new TIniFile;
  if (!Ini->LoadFromStream(S.Get())) TRefObject::Free(std::exchange(Ini, nullptr));
  return Ini;
}

// Ignores case and returns a borrowed profile, so a caller that hands it on must add a reference.
// Nil means the name is to be tried as a file.
TColorProfile* BuiltinProfileByName(const String& Name) {
  const String U = WideUpperCase(Name);
  if (U == u"SRGB") return SRGB;
  if (U == u"ADOBERGB") return ADOBERGB;
  if (U == u"FUNKYRGB") return FUNKYRGB;
  return nullptr;
}

}  // namespace

// ---- The locator ------------------------------------------------------------------

TKivShowLocator::TKivShowLocator(TFileAccessor* AAccessor, bool AOwnsAccessor, const String& AFileName)
    : Accessor(AAccessor), OwnsAccessor(AOwnsAccessor), FileName(AFileName) {
  Ini = LoadShowIni(Accessor, FileName);
  // Callers detect a failed open by the nil Ini, so it must be tested before the locator is used.
  if (!Ini) return;
  ProjectVersion = Ini->ReadString(u"Main", u"KivVersion", u"");
  MinorVersion = Ini->ReadInteger(u"Main", u"minorversion", -1);
  // A packed source fails this cast and skips both tables. They come from the INI itself, so the
  // INI is opened before any mapping applies.
  if (auto* Mapped = dynamic_cast<TMappedFileSource*>(Accessor->GetSource())) {
    Mapped->LoadFileMappings(Ini->FindSection(u"FileMap"));
    Mapped->LoadRotations(Ini->FindSection(u"RotationState"));
  }
}

TKivSource* TKivShowLocator::GetSource() {
  if (!Source) {
    Source = new TKivSource(Accessor, Ini, false);
    // The locator frees the accessor itself; leaving ownership with the source too would free it
    // twice.
    Source->OwnsFileAccessor = false;
  }
  return Source;
}

void TKivShowLocator::Dispose() {
  // The source was built over Ini and Accessor, so it goes before them.
  TRefObject::Free(std::exchange(Source, nullptr));
  TRefObject::Free(std::exchange(Ini, nullptr));
  if (OwnsAccessor) TRefObject::Free(Accessor);
  Accessor = nullptr;
  TRefObject::Dispose();
}

// ---- Embedded colour tables ---------------------------------------------------------

TEmbededColorTransform::TEmbededColorTransform(TColorProfile* Src, TColorProfile* Dst, TImage* Image, bool FreeImage)
    : TColorTransform(Src, Dst) {
  TBitmap* B = Image ? Image->GetOriginalBitmap() : nullptr;  // the store keeps it
  if (B) {
    Table = AllocSysBitmap(B->Width, B->Height, PF_BGR8);
    Table->Assign(B);
    // The stored image holds differences from the identity volume; adding the identity makes Table
    // a full look-up table that ApplyProfile can copy out directly.
    AddIdentity(Table);
  }
  // The bitmap belongs to the image's store, so the image may go only after the copy. Without a
  // bitmap Table stays nil and ApplyProfile leaves its target unchanged.
  if (FreeImage) TRefObject::Free(Image);
}

void TEmbededColorTransform::ApplyProfile(TSysBitmap* Bitmap) {
  if (Table && Bitmap) Bitmap->Assign(Table);
}

void TEmbededColorTransform::ApplyProfileEx(TSysBitmap*, TSysBitmap*) {}

void TEmbededColorTransform::Dispose() {
  TRefObject::Free(std::exchange(Table, nullptr));
  TColorTransform::Dispose();
}

// ---- Opening shows ---------------------------------------------------------------------

TFileAccessor* AllocMappedFileAccessor() {
  auto Source = TRef<TMappedFileSource>::Adopt(new TMappedFileSource);
  return new TFileAccessor(Source.Get());
}

TFileAccessor* AllocPackedFileAccessor(const String& Exe, String& Error) {
  auto* U = new TKivUnpack(Exe);
  if (!U->GetOpend()) {
    // The text lives in U, so it is copied out before U is freed.
    Error = U->ErrorText;
    TRefObject::Free(U);
    return nullptr;
  }
  Error.clear();
  auto Source = TRef<TPackedFileSource>::Adopt(new TPackedFileSource(U, true));
  return new TFileAccessor(Source.Get());
}

TKivShowLocator* GetFileShow(const String& FileName) {
  auto* L = new TKivShowLocator(AllocMappedFileAccessor(), true, FileName);
  if (!L->Ini) {
    // The locator owns the accessor, so this releases both.
    TRefObject::Free(L);
    return nullptr;
  }
  L->GetSource();
  L->Accessor->BaseFolder = ExtractFilePath(L->Ini->ReadString(u"Main", u"opt_exefn", u""), true);
  // Without this section SetPathModifiersList is not called, and the path modifiers already in
  // place stay.
  if (TIniSection* PM = L->Ini->FindSection(u"PathModifiers")) {
    TPathModifiersList List;
    // No more entries than the section has keys for.
    const int32_t Count = std::min(TIniItem::ToInt(PM->Find(u"Count"), 0), PM->GetCount());
    // Entries count from 0: Env0, Path0, Def0. A Count of 1000 in a section with 7 keys gives 7
    // rounds, and a negative one gives none.
    for (int32_t N = 0; N < Count; ++N) {
      const String Num = IntToStr(N);
      List.Add(TIniItem::GetValue(PM->Find(u"Env" + Num)), TIniItem::GetValue(PM->Find(u"Path" + Num)),
               TIniItem::ToBool(PM->Find(u"Def" + Num), false));
    }
    SetPathModifiersList(List);
  }
  // The show's resource folders are read from only: no member of the chain
  // is writable, so nothing the show names is ever created or changed.
  InitVirtFileSystem(StringToCommaList(L->Ini->ReadString(u"PathModifiers", u"storepaths", u""), '|'), -1);
  SetupColorManagement(L);
  return L;
}

TKivShowLocator* GetExeShow(const String& Exe, String& Error) {
  // The replacement is opened as a file show, so IsExe stays false and the hook does not look for
  // packed colour tables.
  if (!ReplaceExeByPreviewFile.PreviewFile.empty() &&
      WideLowerCase(ReplaceExeByPreviewFile.ExeName) == WideLowerCase(Exe))
    return GetFileShow(ReplaceExeByPreviewFile.PreviewFile);
  TFileAccessor* A = AllocPackedFileAccessor(Exe, Error);
  if (!A) return nullptr;
  A->BaseFolder = ExtractFilePath(Exe, true);
  auto* L = new TKivShowLocator(A, true, u"Project.kiv");
  if (!L->Ini) {
    Error = u"Executable SlideShow Open Error";
    TRefObject::Free(L);
    return nullptr;
  }
  L->IsExe = true;
  SetupColorManagement(L);
  return L;
}

bool OpenFileShow(const String& FileName, bool KeepOld) {
  TKivShowLocator* L = GetFileShow(FileName);
  if (!L) return false;
  // Ownership passes only when SetCurrentShow returns true; otherwise the locator is still ours to
  // free.
  if (SetCurrentShow(L, KeepOld)) return true;
  TRefObject::Free(L);
  return false;
}

bool OpenExeShow(const String& Exe, String& Error, bool KeepOld) {
  TKivShowLocator* L = GetExeShow(Exe, Error);
  if (!L) return false;
  if (SetCurrentShow(L, KeepOld)) return true;
  TRefObject::Free(L);
  Error = u"Slideshow Open Error";
  return false;
}

bool SetCurrentShow(TKivShowLocator* Show, bool KeepOld) {
  // Tested before anything changes, so a refused show leaves the current one in place. Show must
  // not be CurrentShow itself, which may be freed below.
  if (!Show || !Show->Ini) return false;
  if (CurrentShow) {
    if (KeepOld)
      SavedShows.push_back(CurrentShow);
    else
      TRefObject::Free(CurrentShow);
  }
  CurrentShow = Show;
  SetupColorManagement(Show);
  return true;
}

bool RestoreShow() {
  // The current show is freed even when nothing was kept; the result is then false and CurrentShow
  // stays nil.
  TRefObject::Free(std::exchange(CurrentShow, nullptr));
  if (SavedShows.empty()) return false;
  CurrentShow = SavedShows.back();
  SavedShows.pop_back();
  SetupColorManagement(CurrentShow);
  return true;
}

void SetupColorManagement(TKivShowLocator* Show) {
  CustomProfileActive = false;
  String V = Show && Show->Ini ? Show->Ini->ReadString(u"Main", u"ColorManagement", u"") : String();
  if (GlobalDisableColorManagement || V.empty()) {
    DisableColorManagement = true;
    return;
  }
  if (V == u"*" && !GlobalColorProfileOverride) {
    SetDefColorProfile(FUNKYRGB, false);
    return;
  }
  // The override beats every non-empty setting, "*" included, but not an empty one, which has
  // already turned colour management off. It remains owned by this unit until DoneShowLocator.
  if (GlobalColorProfileOverride) {
    SetDefColorProfile(GlobalColorProfileOverride, false);
    CustomProfileActive = true;
    return;
  }
  if (V == u"?") V = DisplayProfileName;
  TColorProfile* P = BuiltinProfileByName(V);
  if (P) {
    // Built-in profiles are borrowed, while a loaded one is new. The added reference makes both
    // cases equal for the SetDefColorProfile call below.
    TRefObject::AddRef(P);
  } else {
    // The profile file is only read.
    TByteArray Bytes;
    if (ReadBytesFromFile(V, Bytes)) P = ColorProfileData2ColorProfile(Bytes, V);
  }
  // Reached when the file cannot be read or gives no profile; sRGB then stands in.
  if (!P) {
    P = SRGB;
    TRefObject::AddRef(P);
  }
  SetDefColorProfile(P, true);
  // "AdobeRGB" gives true; "?" with the default display name "sRGB" gives false, so packed tables
  // stay in use.
  CustomProfileActive = P != SRGB;
}

TColorTransform* ExeColorTransformFunc(TColorProfile* Src, TColorProfile* Dst) {
  if (!CustomProfileActive && CurrentShow && CurrentShow->IsExe) {
    const String N = u"ColorSpaceExe_" + (Src ? Src->ProfileName : String()) + u"].QZGFX";
    TStream* S = CurrentShow->Accessor->GetStream(N);
    // A table missing from the package yields the empty transform and does not fall through to the
    // previous hook; an image that fails to load yields nil.
    if (!S) return GetEmptyColorTransform();
    TImage* I = LoadImageEx(S, u".QZGFX", true);
    return I ? new TEmbededColorTransform(Src, Dst, I, true) : nullptr;
  }
  return PrevColorTransformFunc ? PrevColorTransformFunc(Src, Dst) : nullptr;
}

TGetColorTransformFunc ShowLocatorPrevTransformFunc() { return PrevColorTransformFunc; }

void InstallShowLocator() {
  // A second install would save ExeColorTransformFunc as its own predecessor, and passing a
  // request on would then recurse without end.
  if (LocatorInstalled) return;
  LocatorInstalled = true;
  PrevColorTransformFunc = COLORTRANSFORMFUNC;
  COLORTRANSFORMFUNC = ExeColorTransformFunc;
}

// Each RestoreShow call frees one show and applies the colours of the next, which may use the
// override profile, so the override is freed only after the loop. The hook stays installed and,
// with no current show, passes requests on.
void DoneShowLocator() {
  while (CurrentShow || !SavedShows.empty()) RestoreShow();
  TRefObject::Free(std::exchange(GlobalColorProfileOverride, nullptr));
  DisplayProfileName = u"sRGB";
  ReplaceExeByPreviewFile = {};
}
