/*
 * Answers questions about a project held as an ini tree and rewrites parts of it. Colon-separated
 * paths are resolved by descending through nested objects, and recursive walks hand objects to
 * callbacks, which the key-point and file-path conversions build on. Slide counts and durations
 * are derived from numbered sections and from numbered time marks in the "Times" section. Object
 * types are read from an object's value rather than its name, and most functions accept a nil list
 * and treat it as empty.
 */
#include "project/format/IniQueries.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "files/FileUtils.h"
#include "files/PathVariables.h"
#include "ini/IniFile.h"

namespace {

// Indexed by object type, so the order must follow the enumeration; the empty last entry is the
// name given for an unknown type.
constexpr const char16_t* CObjectTypeNames[KIVObjectTypeCount] = {
    u"SLIDE", u"KEYPOINT", u"TEXT", u"BUTTON", u"IMAGE", u"BOX", u"MAINIMAGE", u"VIDEO", u"MAINVIDEO", u"VIEWPORT", u"MASK", u""};

}  // namespace

const char16_t* const CINI_FileIdents[CINI_FileIdentCount] = {u"ImageName", u"Picture", u"FileName"};

const char16_t* const CKIV_ProprtyTypes[KIVPropertyTypeCount] = {
    u"Pan", u"Zoom", u"Rotate", u"Opacity", u"Text", u"Font", u"Shadow", u"AutoKey", u"AutoImage", u"OpenImage", u"AutoMainImage"};

// Runs parallel to CKIV_ProprtyTypes: each entry lists the ini keys behind that property,
// separated by commas. AutoKey has no key of its own, and AutoImage and OpenImage share one.
const char16_t* const CIniItems[KIVPropertyTypeCount] = {
    u"Position",
    u"ScaleX,ScaleY",
    u"Angle",
    u"Opacity",
    u"Text",
    u"TextColor,TextColorHover,TextColorClick,FontName,FontStyle,TextAlign",
    u"ShadowEnable,ShadowColor,ShadowOpacity,ShadowAngle,ShadowDistance,ShadowSize,ShadowSpreadIndex",
    u"",
    u"ImageName",
    u"ImageName",
    u"Picture"};

namespace {
// Builds a bit set in which each property occupies the bit numbered by its enumerator, so
// membership is tested with the same shift.
constexpr TKIVPropertyTypes Props(std::initializer_list<TKIVPropertyType> Types) {
  TKIVPropertyTypes Set = 0;
  for (const TKIVPropertyType T : Types) Set |= TKIVPropertyTypes(1u << T);
  return Set;
}
constexpr TKIVPropertyTypes CTextProps = Props({kptText, kptFont, kptShadow});
constexpr TKIVPropertyTypes CImageProps = Props({kptShadow, kptAutoImage, kptOpenImage, kptAutoMainImage});
}  // namespace

const TKIVPropertyTypes CKIVObjectTypes[KIVObjectTypeCount] = {
    0,                                                 // slide
    Props({kptPan, kptZoom, kptRotate, kptOpacity}),  // key point
    CTextProps,                                        // text
    CTextProps,                                        // button
    CImageProps,                                       // image
    Props({kptShadow}),                                // box
    CImageProps,                                       // main image
    CImageProps,                                       // video
    CImageProps,                                       // main video
    0,                                                 // view port
    0,                                                 // mask
    0};                                                // unknown

const char16_t* const CKIV_KeyTypes[KIVKeyTypeCount] = {u"KeyPoint", u"Shadow", u"Font", u"Text", u"Image", u"AutoKey"};

String KIVObjectTypeName(TKIVObjectTypes Type) {
  return Type < KIVObjectTypeCount ? CObjectTypeNames[Type] : CObjectTypeNames[kivUnknown];
}

TKIVObjectTypes GetIniObjectType(const String& Name) {
  // The loop ends before the unknown type, so its empty name is never compared.
  for (int32_t I = 0; I < kivUnknown; ++I)
    if (CompareFold(Name, CObjectTypeNames[I])) return TKIVObjectTypes(I);
  return kivUnknown;
}

// ---- tree lookups ----

TIniItem* FindIniItem(TIniList* List, const String& Path, bool Create) {
  // Also ends the recursion: once the path is used up, the object reached is the result.
  if (Path.empty()) return List;
  if (!List) return nullptr;
  // Only the first name is split off: "A:B:C" looks for objects named A and searches each of them
  // for "B:C".
  const size_t Colon = Path.find(u':');
  const String Head = Path.substr(0, Colon);
  const String Tail = Colon == String::npos ? String() : Path.substr(Colon + 1);
  // Several objects may share a name, so a failed search in one goes on to the next instead of
  // giving up.
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (!CompareFold(O->GetName(), Head)) continue;
    if (TIniItem* Found = FindIniItem(O, Tail, Create)) return Found;
  }
  // No nested object led to a result, so the whole remaining path is treated as a key of this
  // list.
  return Create ? List->GetIdent(Path) : List->FindIdent(Path);
}

TIniObject* FindIniObject(TIniList* List, const String& Path) {
  TIniItem* Item = FindIniItem(List, Path, false);
  return Item && Item->IsA(ic_Object) ? static_cast<TIniObject*>(Item) : nullptr;
}

TIniItem* FindIniIdent(TIniList* List, const String& Path, bool Create) { return FindIniItem(List, Path, Create); }

// Climbs through the owners and puts each name in front, stopping at the section, whose name is
// left out: object B inside A gives "A:B". An owner that is not a list makes the result empty.
String BuildIniObjectPath(TIniList* Item) {
  String Path;
  for (TIniItem* I = Item; I; I = I->Owner) {
    if (I->IsA(ic_Section)) break;
    if (!I->IsA(ic_List)) return String();
    Path = Path.empty() ? I->GetName() : I->GetName() + u":" + Path;
  }
  return Path;
}

TIniItem* GetIniRoot(TIniItem* Item) {
  while (Item && Item->Owner) Item = Item->Owner;
  return Item;
}

// Visits nested objects before the object that holds them, and a handler that sets Cancel ends the
// whole walk. The next object is looked up from O after the handler returns, so a handler must not
// free the object it receives.
bool EnumIniObject(TIniList* List, const TIniNotifyEvent& Handler) {
  bool Cancel = false;
  if (!List) return Cancel;
  for (TIniObject* O = List->FindFirstObject(); O && !Cancel; O = TIniList::FindNextObject(O)) {
    Cancel = EnumIniObject(O, Handler);
    if (!Cancel && Handler) Handler(O, Cancel);
  }
  return Cancel;
}

bool EnumIniObjectType(TIniList* List, const String& Type, const TIniNotifyEvent& Handler) {
  bool Cancel = false;
  if (!List) return Cancel;
  for (TIniObject* O = List->FindFirstObject(); O && !Cancel; O = TIniList::FindNextObject(O)) {
    Cancel = EnumIniObjectType(O, Type, Handler);
    if (Handler && IsIniObjectType(O, Type)) Handler(O, Cancel);
  }
  return Cancel;
}

// Visits an object before its children, the reverse of EnumIniObject, and stops with true as soon
// as Visit returns true. A skipped key point is skipped together with everything inside it.
bool WalkIniObjects(TIniList* List, bool SkipKeyPoints, const std::function<bool(TIniObject* Object)>& Visit) {
  if (!List) return false;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (SkipKeyPoints && IsIniObjectType(O, u"KeyPoint")) continue;
    if (Visit(O) || WalkIniObjects(O, SkipKeyPoints, Visit)) return true;
  }
  return false;
}

bool IsIniObjectType(const TIniItem* Object, const String& Type) {
  return Object && CompareFold(Object->GetValue(), Type);
}

// Searches direct children only. Passing the last result as Previous continues after it, but List
// must still be given.
TIniObject* FindIniObjectByType(TIniList* List, const String& Type, TIniObject* Previous) {
  if (!List) return nullptr;
  for (TIniObject* O = Previous ? TIniList::FindNextObject(Previous) : List->FindFirstObject(); O;
       O = TIniList::FindNextObject(O))
    if (IsIniObjectType(O, Type)) return O;
  return nullptr;
}

TIniObject* GetRootObjectInSlideSection(TIniList* Slide) {
  if (!Slide) return nullptr;
  if (TIniObject* Root = FindIniObjectByType(Slide, u"Root", nullptr)) return Root;
  return new TIniObject(Slide, u"Container", u"Root");
}

// Compares the name exactly and as a whole, unlike FindIniItem, which folds letter case and splits
// at colons.
TIniObject* FindIniObjectExact(TIniList* List, const String& Name) {
  if (!List) return nullptr;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O))
    if (O->GetName() == Name) return O;
  return nullptr;
}

// A slash serves as the escape character and is therefore doubled itself: "a:b" becomes "a/:b" and
// "a/b" becomes "a//b".
String EscapeIniPathName(const String& Name) {
  String R;
  R.reserve(Name.size());
  for (const char16_t C : Name) {
    if (C == u':' || C == u'/') R += u'/';
    R += C;
  }
  return R;
}

// Letter case matters here, and Type is left untouched when no name matches.
bool IniObjectTypeByName(const String& Name, TKIVObjectTypes& Type) {
  static constexpr const char16_t* Names[] = {u"Slide", u"KeyPoint", u"Text", u"Button", u"Image", u"Box"};
  for (int32_t I = 0; I <= kivBox; ++I)
    if (Name == Names[I]) {
      Type = TKIVObjectTypes(I);
      return true;
    }
  return false;
}

void AppendIniObject(TIniList* Source, TIniList* Target) {
  if (!Source || !Target) return;
  // Copies: the source keeps its objects.
  for (TIniObject* O = Source->FindFirstObject(); O; O = TIniList::FindNextObject(O)) Target->Add(O->Dup());
}

// Copies only the keys that have a name; nested objects are not carried over. A key for which the
// target yields no item is skipped.
void AppendIniSection(TIniList* Source, TIniList* Target) {
  if (!Source || !Target) return;
  for (int32_t I = 0; I < Source->GetCount(); ++I) {
    TIniItem* Item = Source->GetItem(I);
    if (!Item->IsIdent() || Item->ID.IsEmpty()) continue;
    if (TIniItem* Dest = Target->ParsePath(Item->GetName())) Dest->SetData(Item->Data);
  }
}

// ---- slide times ----

int32_t GetSlideStartTime(TIniList* Times, int32_t N) {
  // A missing mark reads as 0, which lets GetSlideTime ask for mark 0 when it measures the first
  // slide.
  return Times ? TIniItem::ToInt(Times->FindIdentNum(u"opt_synchpos", N), 0) : 0;
}

// Counts up to the first gap: marks 1, 2 and 4 give 2.
int32_t GetSlideCount(TIniList* Times) {
  int32_t N = 0;
  while (Times && Times->FindIdentNum(u"opt_synchpos", N + 1)) ++N;
  return N;
}

namespace {

// Items of List of that class (keys for ic_Item) named Prefix (any letter
// case) and a number; counting stops at Enough.
int32_t CountNumbered(TIniList* List, std::string_view Prefix, TIniClass Class, int32_t Enough) {
  int32_t Found = 0;
  for (int32_t I = 0; List && I < List->GetCount() && Found < Enough; ++I) {
    TIniItem* Item = List->GetItem(I);
    if (!Item || (Class == ic_Item ? !Item->IsIdent() : !Item->IsA(Class))) continue;
    const std::string_view Name = Item->ID.View();
    // The name must be longer than the prefix, so "slide" without a number does not count. Only
    // the name is lowered for the comparison, so Prefix has to be passed in lower case.
    if (Name.size() <= Prefix.size() ||
        !std::equal(Prefix.begin(), Prefix.end(), Name.begin(),
                    [](char A, char B) { return A == char(B >= 'A' && B <= 'Z' ? B + 32 : B); }))
      continue;
    // The rest must be digits throughout: "Slide12" counts, "Slide12a" does not. Gaps and repeated
    // numbers are not looked at.
    if (std::all_of(Name.begin() + std::ptrdiff_t(Prefix.size()), Name.end(), [](char C) { return C >= '0' && C <= '9'; }))
      ++Found;
  }
  return Found;
}

}  // namespace

int32_t CountSlideSections(TIniFile* Ini) { return Ini ? CountNumbered(Ini, "slide", ic_Section, INT32_MAX) : 0; }

int32_t SlidesHeld(TIniFile* Ini) {
  return Ini ? std::max(CountSlideSections(Ini), GetSlideCount(Ini->FindSection(u"Times"))) : 0;
}

// Limits the declared count to what the file can back up. With 10 declared and 6 slide sections,
// up to 4 time marks are added: 3 marks give 9, and 20 marks still give 10. Passing the remaining
// need as the limit keeps the sum from exceeding the declared count.
int32_t ReadSlidesCount(TIniFile* Ini) {
  if (!Ini) return 0;
  const int32_t Wanted = Ini->ReadInteger(u"Times", u"opt_slidescount", 0);
  if (Wanted <= 0) return 0;
  const int32_t Sections = CountNumbered(Ini, "slide", ic_Section, Wanted);
  if (Sections >= Wanted) return Wanted;
  const int32_t Times = CountNumbered(Ini->FindSection(u"Times"), "opt_synchpos", ic_Item, Wanted - Sections);
  return Sections + Times;
}

// Slide N lasts from mark N - 1 to mark N: with marks 5000 and 12000 the second slide takes 7000.
// Marks that run backwards give 0.
int32_t GetSlideTime(TIniList* Times, int32_t N) {
  const int32_t T = GetSlideStartTime(Times, N) - GetSlideStartTime(Times, N - 1);
  return T < 1 ? 0 : T;
}

// ---- key-point times ----

namespace {

enum TKeyOrigin { koSlideBegin, koPrevEffectEnd, koNextEffectBegin, koSlideEnd };

TKeyOrigin KeyOrigin(TIniList* KeyPoint) {
  const String O = TIniList::GetString(KeyPoint, u"Origin", String());
  if (CompareFold(O, u"PrevEffectEnd")) return koPrevEffectEnd;
  if (CompareFold(O, u"NextEffectBegin")) return koNextEffectBegin;
  if (CompareFold(O, u"SlideEnd")) return koSlideEnd;
  // A missing or unrecognised origin counts from the start of the slide.
  return koSlideBegin;
}

}  // namespace

// Converts the stored offset into a time from the slide's start. With P 2000, B 7000, N 1000 and a
// stored time of -500, the result is 1500 after PrevEffectEnd, 6500 for NextEffectBegin and 7500
// for SlideEnd.
int32_t GetKeyPointTime(TIniList* KeyPoint, int32_t P, int32_t B, int32_t N) {
  const int32_t T = TIniItem::ToInt(TIniList::FindIdent(KeyPoint, u"Time"), 0);
  switch (KeyOrigin(KeyPoint)) {
    case koPrevEffectEnd: return T + P;
    case koNextEffectBegin: return T + B;
    case koSlideEnd: return T + B + N;
    case koSlideBegin: break;
  }
  return T;
}

// Links only on an exact hit. With P 2000, B 7000 and N 1000, time 8000 becomes SlideEnd and 2000
// becomes PrevEffectEnd, both with offset 0, while 7000 stays a plain time. The slide end is
// tested first and wins when both coincide; P of 0 is excluded so that a key at 0 keeps the
// slide's start as its origin.
bool SetKeyPointTime(int32_t Time, int32_t P, int32_t B, int32_t N, TIniList* KeyPoint) {
  if (!KeyPoint) return true;
  if (Time == B + N) {
    KeyPoint->SetString(u"Origin", u"SlideEnd");
    KeyPoint->SetString(u"Time", u"0");
  } else if (P != 0 && Time == P) {
    KeyPoint->SetString(u"Origin", u"PrevEffectEnd");
    KeyPoint->SetString(u"Time", u"0");
  } else {
    KeyPoint->SetString(u"Origin", u"SlideBegin");
    KeyPoint->SetString(u"Time", IntToStr(Time));
  }
  return true;
}

void TKeyPointParser::SetAbsoluteTime(TIniList* Sender, bool& /*Cancel*/) {
  // The time must be computed before Origin is overwritten, because its meaning depends on the old
  // origin.
  const int32_t T = GetKeyPointTime(Sender, P, B, N);
  Sender->SetString(u"Origin", u"SlideBegin");
  Sender->SetString(u"Time", IntToStr(T));
}

void TKeyPointParser::SetRelativeTime(TIniList* Sender, bool& /*Cancel*/) {
  // Keys that already have another origin keep it together with their offset.
  if (KeyOrigin(Sender) != koSlideBegin) return;
  SetKeyPointTime(GetKeyPointTime(Sender, P, B, N), P, B, N, Sender);
}

// Not fully undone by KeyPointLinkOn: with P 2000, a key 300 after PrevEffectEnd becomes the plain
// time 2300, which no longer equals P and so is not linked back to it.
void KeyPointLinkOff(TIniList* List, int32_t P, int32_t B, int32_t N) {
  TRef<TKeyPointParser> Parser = MakeRef<TKeyPointParser>(P, B, N);
  EnumIniObjectType(List, u"KeyPoint", [&](TIniList* S, bool& C) { Parser->SetAbsoluteTime(S, C); });
}

void KeyPointLinkOn(TIniList* List, int32_t P, int32_t B, int32_t N) {
  TRef<TKeyPointParser> Parser = MakeRef<TKeyPointParser>(P, B, N);
  EnumIniObjectType(List, u"KeyPoint", [&](TIniList* S, bool& C) { Parser->SetRelativeTime(S, C); });
}

// ---- file paths of objects ----

bool IsRelativePath(const String& Path) {
  // A colon anywhere marks the path as absolute, which covers drive letters and schemes. An empty
  // path is not relative, so no folder gets put in front of it.
  return !Path.empty() && Path[0] != u'/' && Path.find(u':') == String::npos;
}

namespace {
constexpr const char16_t* CPathKeys[2] = {u"ImageName", u"FileName"};
}

// BaseFolder is set only for the duration of the walk, because the handlers receive nothing but
// the object. The walk covers the objects below List at any depth, not keys that List holds
// directly.
void TKIVFilePathParser::Absolute2Relative(TIniList* List, const String& Base) {
  BaseFolder = Base;
  EnumIniObject(List, [this](TIniList* S, bool& C) { SetRelativePath(S, C); });
  BaseFolder.clear();
}

void TKIVFilePathParser::Relative2Absolute(TIniList* List, const String& Base) {
  BaseFolder = Base;
  EnumIniObject(List, [this](TIniList* S, bool& C) { SetAbsolutePath(S, C); });
  BaseFolder.clear();
}

void TKIVFilePathParser::SetRelativePath(TIniList* Sender, bool& /*Cancel*/) {
  for (const char16_t* Key : CPathKeys)
    if (TIniItem* I = Sender->FindIdent(Key)) I->SetValue(ExtractRelativePath(BaseFolder, I->GetValue()));
}

void TKIVFilePathParser::SetAbsolutePath(TIniList* Sender, bool& /*Cancel*/) {
  for (const char16_t* Key : CPathKeys) {
    TIniItem* I = Sender->FindIdent(Key);
    // Paths that are already absolute stay as they are, so a list with both kinds can be
    // converted.
    if (I && IsRelativePath(I->GetValue())) I->SetValue(RestoreAbsolutePath(BaseFolder, I->GetValue(), u'\\'));
  }
}

bool RemoveAbsolutePath(TIniFile* Ini) {
  if (!Ini) return true;
  TIniSection* Main = Ini->GetSection(u"Main");
  TRef<TKIVFilePathParser> Parser = MakeRef<TKIVFilePathParser>();
  // Slide sections are taken in number order from 1, and the first missing number ends the loop.
  for (int32_t N = 1;; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    if (!Slide) break;
    const String Folder = ExtractFilePath(Main->GetString(u"ProjectFilePath", String()), true);
    Parser->Absolute2Relative(Slide, Folder);
  }
  return true;
}
