/*
 * Builds scene object blocks inside an INI tree and points existing blocks at other files. Most
 * builders share one path: choose a place, insert an empty block, write the common defaults with a
 * first key point, then add or overwrite the keys of the kind. That order matters, because later
 * writes replace the defaults. Composite builders call simpler ones on blocks already linked into
 * the tree, since an enclosing button, stencil or viewport changes what a new block gets.
 * Retargeting works from the block's type and the file's kind instead, and hands type changes to
 * the slide converter's functions.
 */
#include "project/model/SlideObjectBuilders.h"

#include <cstdlib>
#include <functional>

#include "app/core/FileTypes.h"
#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/CaseFolding.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/formats/GifReader.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"
#include "project/format/IniQueries.h"
#include "project/format/ValueCodecs.h"
#include "project/model/MainObjects.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"
#include "project/model/SlideConverter.h"
#include "project/model/ButtonThemeFiles.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"

namespace {

constexpr char16_t BuilderVideoExts[] =
    u"avi mpg mpeg mpe mp2 mov mp4 m4v mkv divx xvid 3gp wmv flv rm ram rmvb mts m2ts m2v m2t f4v webm ts mxf";
// Compared with a strict greater-than, so an animated GIF of exactly 1048576 bytes is still added
// as a picture.
constexpr int64_t BuilderGifVideoBytes = 1048576;
// Largest difference between two clip lengths that keeps the stored trim: 10000 against 10500
// keeps it, 10000 against 10501 resets it.
constexpr int32_t BuilderDurationSlack = 500;

// English texts of the numbered base names, for a program without its
// language files.
struct TBuilderName {
  const char16_t* Key;
  const char16_t* English;
};
constexpr TBuilderName BuilderNames[] = {
    {u"M_Obj_TextName", u"Text"},           {u"M_Obj_RichText", u"RichText"},
    {u"M_Obj_FrameName", u"Frame"},         {u"M_Obj_RectangleName", u"Rectangle"},
    {u"M_Obj_ButtonName", u"Button"},       {u"M_Obj_MaskContainerName", u"MaskContainer"},
    {u"M_Obj_MaskContentName", u"MaskContent"}, {u"M_Obj_MaskStencilName", u"MaskStencil"},
    {u"M_Obj_MaskName", u"Mask"},           {u"M_Obj_VideoName", u"Video"},
};

bool BuilderIsType(const TIniItem* Obj, const char16_t* Type) { return Obj && IsIniObjectType(Obj, Type); }

// The length test comes first, so a string shorter than the prefix fails at once. Both sides are
// lowercased, so letter case does not matter.
bool BuilderStartsWithFold(const String& S, const String& Prefix) {
  return S.size() >= Prefix.size() && WideLowerCase(S.substr(0, Prefix.size())) == WideLowerCase(Prefix);
}

// The first block of Type at L or above it.
TIniList* BuilderUp(TIniList* L, const char16_t* Type, bool* Passed = nullptr, const char16_t* PassType = nullptr) {
  // The climb starts with L itself, so a block of Type is its own answer. Passed is set to true
  // but not cleared, so the caller must start it at false. It reports a PassType block met below
  // the hit; when nothing is hit, it covers the whole chain of owners.
  for (TIniList* P = L; P; P = P->Owner) {
    if (P->IsA(ic_Object) && IsIniObjectType(P, Type)) return P;
    if (Passed && P->IsA(ic_Object) && IsIniObjectType(P, PassType)) *Passed = true;
  }
  return nullptr;
}

// The run of digits that ends the name (0 without one).
int32_t BuilderNameNumber(const String& Name) {
  size_t I = Name.size();
  while (I > 0 && Name[I - 1] >= u'0' && Name[I - 1] <= u'9') --I;
  // Ten digits might not fit in int32_t, so a run longer than nine counts as no number: "Text12"
  // gives 12, "Text1234567890" gives 0.
  if (I == Name.size() || Name.size() - I > 9) return 0;
  int32_t N = 0;
  for (size_t K = I; K < Name.size(); ++K) N = N * 10 + (Name[K] - u'0');
  return N;
}

// Kinds numbered by name: 0 box, 1 text not in a button, 2 button,
// 3 viewport; -1 for others.
int32_t BuilderNumberKind(const TIniList* Obj) {
  // Frames and rectangles are both "Box" blocks and share one count, so with the English names
  // "Frame1" is followed by "Rectangle2".
  if (IsIniObjectType(Obj, u"Box")) return 0;
  if (IsIniObjectType(Obj, u"Text")) return BuilderIsType(Obj->Owner, u"Button") ? -1 : 1;
  if (IsIniObjectType(Obj, u"Button")) return 2;
  if (IsIniObjectType(Obj, u"ViewPort")) return 3;
  return -1;
}

// The next free number among the blocks of the kind below Root (Root
// included).
int32_t BuilderNextNumber(TIniList* Root, const std::function<bool(TIniList*)>& Counts) {
  // Takes the highest number plus one and does not fill gaps: "Button1" and "Button4" give 5, and
  // a tree without numbered blocks gives 1.
  int32_t Max = 0;
  if (Root && Root->IsA(ic_Object) && Counts(Root)) Max = std::max(Max, BuilderNameNumber(Root->GetName()));
  WalkIniObjects(Root, false, [&](TIniObject* O) {
    if (Counts(O)) Max = std::max(Max, BuilderNameNumber(O->GetName()));
    return false;
  });
  return Max + 1;
}

struct TPlace {
  TIniList* Into = nullptr;
  int32_t At = -1;  // -1: append
  TIniList* Root = nullptr;
};

TPlace BuilderPlace(TIniList* Parent) {
  TPlace P;
  // A splitter marks a position rather than holding objects. With the splitter at index 3, the new
  // block is inserted at 3 of the splitter's owner and the splitter moves behind it, so the next
  // object added there follows the first.
  if (BuilderIsType(Parent, u"Splitter") && Parent->Owner) {
    P.Into = Parent->Owner;
    P.At = Parent->Index;
  } else {
    P.Into = Parent;
  }
  P.Root = BuilderUp(P.Into, u"Root");
  // Outside a "Root" block the target list itself bounds the search for used numbers, so Root is
  // null only if Into is.
  if (!P.Root) P.Root = P.Into;
  return P;
}

TIniObject* BuilderInsert(const TPlace& P, const String& Name, const String& Type) {
  // The block is made without an owner, so that the Insert or Add below is what links it into the
  // tree, at the chosen index.
  auto* O = new TIniObject(nullptr, Name, Type);
  if (P.At >= 0)
    P.Into->Insert(P.At, O);
  else
    P.Into->Add(O);
  return O;
}

String BuilderNumberedName(const TPlace& P, const String& Key, int32_t Kind) {
  const int32_t N = BuilderNextNumber(P.Root, [Kind](TIniList* O) { return BuilderNumberKind(O) == Kind; });
  return ObjectBaseName(Key) + IntToStr(N);
}

// These setters also run on freshly made blocks and use the result of ParsePath unchecked, so they
// rely on it to supply an item for a key that does not exist yet.
void BuilderSetFloat(TIniList* L, const String& Key, double V) { L->ParsePath(Key)->SetFloat(V); }
void BuilderSetInt(TIniList* L, const String& Key, int32_t V) { L->ParsePath(Key)->SetInt(V); }
void BuilderSetBool(TIniList* L, const String& Key, bool V) { L->ParsePath(Key)->SetBool(V); }
void BuilderSetStr(TIniList* L, const String& Key, const String& V) { L->ParsePath(Key)->SetValue(V); }

// Meant for a block that was just inserted: "KeyPoint1" is created, not looked up, so a second
// call would add another one. The type must already be set, because it picks the shadow values;
// only texts and buttons start with the shadow on.
void BuilderDefaults(TIniObject* O, bool Corner, double Scale) {
  const bool Button = IsIniObjectType(O, u"Button");
  const bool Text = IsIniObjectType(O, u"Text");
  BuilderSetStr(O, u"GUID", GUID2Str(CreateGUID()));
  BuilderSetStr(O, u"FitMode", u"PlaceInto");
  BuilderSetStr(O, u"PosMode", u"Percent");
  BuilderSetStr(O, u"CenterMode", u"Percent");
  BuilderSetInt(O, u"BlurMode", 1);
  BuilderSetBool(O, u"ShadowEnable", Text || Button);
  BuilderSetFloat(O, u"ShadowSize", Button ? 13.23 : 16);
  BuilderSetStr(O, u"ShadowColor", u"0,0,0");
  BuilderSetFloat(O, u"ShadowOpacity", Button ? 27 : 59);
  BuilderSetFloat(O, u"ShadowDistance", Button ? 0 : 1.5);
  BuilderSetFloat(O, u"ShadowAngle", 45);
  BuilderSetInt(O, u"ShadowSpreadIndex", 0);
  BuilderSetBool(O, u"TreeNode", true);
  auto* K = new TIniObject(O, u"KeyPoint1", u"KeyPoint");
  BuilderSetStr(K, u"Origin", u"SlideBegin");
  BuilderSetFloat(K, u"Bokeh", 50);
  BuilderSetFloat(K, u"Opacity", 100);
  // Scale counts only for a block that is neither in the corner, a text nor a button. AddKivText
  // passes 100 and still gets 15, and a button gets 8.2.
  const double S = Corner || Text ? 15 : Button ? 8.2 : Scale;
  BuilderSetFloat(K, u"ScaleX", S);
  BuilderSetFloat(K, u"ScaleY", S);
  if (Corner) BuilderSetStr(K, u"Position", u"115,-85");
}

void BuilderBorderKeys(TIniObject* O) {
  BuilderSetBool(O, u"EnableBorder", false);
  BuilderSetBool(O, u"EnableCrop", false);
  BuilderSetBool(O, u"EnableAspect", false);
  BuilderSetFloat(O, u"BorderWidth", 1.5);
  BuilderSetStr(O, u"BorderColor", u"255,255,255,255");
  BuilderSetStr(O, u"CropRect", u"0,0,0,0");
  BuilderSetFloat(O, u"Aspect", 0);
}

// An empty name answers 0 without a probe. SetObjectFileName leans on this for an object that had
// no file: the old length is then 0, so a new file longer than the slack sets the duration.
int32_t BuilderProbeDuration(const String& FileName) {
  if (FileName.empty()) return 0;
  return GetDuration(GetVideoFileParams(FileName));
}

String BuilderMaskObjectName(const String& FileName) {
  return ObjectBaseName(u"M_Obj_MaskName") + u" (" + FileNameToIniSafeName(MaskDisplayName(FileName)) + u")";
}

TIniObject* BuilderClip(TIniObject* O, const String& FileName, int32_t Duration, const char16_t* Type,
                        TIniList* Into, bool Corner) {
  // The place is filled in by hand and At stays -1, so the clip is appended to Into and a splitter
  // gets no special treatment here.
  TPlace P;
  P.Into = Into;
  P.Root = Into;
  const String Name = FileNameToIniSafeName(ObjectBaseName(u"M_Obj_VideoName") + FileName);
  (void)O;
  TIniObject* V = BuilderInsert(P, Name, Type);
  BuilderDefaults(V, Corner, 100);
  BuilderSetStr(V, u"FileName", FileName);
  BuilderSetInt(V, u"Duration", Duration >= 1 ? Duration : BuilderProbeDuration(FileName));
  return V;
}

}  // namespace

TPresetMaskTypeReader PRESETMASKTYPEREADER = nullptr;

String MaskDisplayName(const String& FileName) {
  int32_t Type = 0;
  String TypeName;
  // The prefix and the hook are tested before the call, so the hook is asked about preset texts
  // alone. When it answers false, the raw text serves as the display name.
  if (!BuilderStartsWithFold(FileName, u"PresetedMask:") || !PRESETMASKTYPEREADER ||
      !PRESETMASKTYPEREADER(FileName, Type, TypeName))
    return FileName;
  if (Type == 0) return Lng(u"AddMask", u"Type1");
  if (Type == 1) return Lng(u"AddMask", u"Type2");
  return Lng(u"AddMask", TypeName);
}

String ObjectBaseName(const String& Key) {
  // A key that is not in the table keeps itself as the fallback text, so Lang is still given
  // something to show.
  String English = Key;
  for (const TBuilderName& N : BuilderNames)
    if (Key == N.Key) English = N.English;
  return Lang(u"Objects", Key, English);
}

TIniObject* AddKivImage(TIniList* Parent, const String& FileName) {
  if (!Parent) return nullptr;
  const TPlace P = BuilderPlace(Parent);
  TIniObject* O = BuilderInsert(P, FileNameToIniSafeName(FileName), u"Image");
  BuilderDefaults(O, false, 100);
  BuilderSetStr(O, u"ImageName", FileName);
  BuilderSetBool(O, u"Antialiased", true);
  BuilderSetStr(O, u"Filtering", u"Default");
  BuilderSetFloat(O, u"MipLodBias", -0.5);
  BuilderBorderKeys(O);
  TAniInfo Info;
  // This loads the picture to learn its frame layout. A still picture, or a GIF whose atlas cannot
  // be read, gets no "Anim" keys at all.
  if (GetImageFileAniInfo(FileName, Info)) {
    BuilderSetBool(O, u"AnimEnable", true);
    BuilderSetInt(O, u"AnimColumns", Info.Columns);
    BuilderSetInt(O, u"AnimRows", Info.Rows);
    BuilderSetInt(O, u"AnimCount", Info.Count);
    BuilderSetInt(O, u"AnimRepCount", Info.RepCount);
    BuilderSetStr(O, u"AnimInterval", Info.Interval);
    BuilderSetInt(O, u"AnimOffset", 0);
  }
  bool InStencil = false;
  // The climb fills InStencil, so the test of it must come after the call. A picture under a
  // stencil acts as the mask of the nearest viewport: mode 0 adds "RestoreAlpha", while another
  // mode or a missing "MaskMode" turns off the "Antialiased" written above.
  if (TIniList* View = BuilderUp(P.Into, u"ViewPort", &InStencil, u"MaskStencil"); View && InStencil) {
    if (TIniItem* M = View->FindIdent(u"MaskMode"); M && M->ToInt(0) == 0)
      BuilderSetBool(O, u"RestoreAlpha", true);
    else
      BuilderSetBool(O, u"Antialiased", false);
  }
  return O;
}

TIniObject* AddKivVideo(TIniList* Parent, const String& FileName, int32_t Duration) {
  if (!Parent) return nullptr;
  const TPlace P = BuilderPlace(Parent);
  TIniObject* O = BuilderInsert(P, FileNameToIniSafeName(ObjectBaseName(u"M_Obj_VideoName") + FileName), u"Video");
  BuilderDefaults(O, false, 100);
  BuilderSetStr(O, u"FileName", FileName);
  BuilderSetInt(O, u"Duration", Duration >= 1 ? Duration : BuilderProbeDuration(FileName));
  BuilderSetInt(O, u"FPSMultiplier", 1);
  BuilderSetBool(O, u"Antialiased", true);
  BuilderSetBool(O, u"AutoRotate", true);
  BuilderBorderKeys(O);
  BuilderSetStr(O, u"DeinterlaceType", u"Auto");
  return O;
}

TIniObject* AddKivAudio(TIniList* Parent, const String& FileName, int32_t Duration) {
  if (!Parent) return nullptr;
  // Sound goes to the nearest "Root" at or above Parent, not beside the object it was added from.
  // Without a root it goes into Parent itself. The last argument gives it the small corner
  // placement.
  TIniList* Root = BuilderUp(Parent, u"Root");
  return BuilderClip(nullptr, FileName, Duration, u"Audio", Root ? Root : Parent, true);
}

TIniObject* AddKivImageOrVideo(TIniList* Parent, const String& FileName, int32_t Duration) {
  // An empty name ends here before a block exists. AddKivMaskContainer counts on this to leave its
  // stencil empty when it has no mask file.
  if (FileName.empty()) return nullptr;
  int64_t Size = 0;
  // IsAnimatedGifEx fills Size, so the size comparison must stay to its right. For a video
  // extension the GIF test is not run.
  if (CheckExtList(FileName, BuilderVideoExts) >= 0 ||
      (IsAnimatedGifEx(FileName, Size) && Size > BuilderGifVideoBytes))
    return AddKivVideo(Parent, FileName, Duration);
  return AddKivImage(Parent, FileName);
}

void SetFontParams(TIniList* Dst, TIniList* Src) {
  String Font = u"Arial";
  TFontStyleSet Style = 0;
  int32_t Align = 1, Spacing = 0;
  TFColorA Color{255, 255, 255, 255};
  // Each key is read on its own, so a source that holds only "FontName" still gets the other
  // defaults: style 0, centred, no extra line spacing, white.
  if (Src) {
    if (const String F = Src->GetString(u"FontName", u""); !F.empty()) Font = F;
    if (TIniItem* I = Src->FindIdent(u"FontStyle")) Style = TFontStyleSet(I->ToInt(Style));
    if (TIniItem* I = Src->FindIdent(u"TextAlign")) Align = I->ToInt(Align);
    if (TIniItem* I = Src->FindIdent(u"LineSpacing")) Spacing = I->ToInt(Spacing);
    if (TIniItem* I = Src->FindIdent(u"TxtColor")) Color = ByteStrToFColorA(I->Data, Color);
  }
  // The alpha of the source colour is dropped, and the same three numbers serve the normal, hover
  // and click colours.
  const String RGB = IntToStr(Color.R) + u"," + IntToStr(Color.G) + u"," + IntToStr(Color.B);
  BuilderSetStr(Dst, u"TextColor", RGB);
  BuilderSetStr(Dst, u"TextColorHover", RGB);
  BuilderSetStr(Dst, u"TextColorClick", RGB);
  BuilderSetStr(Dst, u"FontName", Font);
  BuilderSetStr(Dst, u"FontStyle", FontStyle2Str(Style));
  static const char16_t* const AlignNames[] = {u"Left", u"Center", u"Right"};
  // A number outside 0 to 2 becomes "Center", which also keeps the index inside the array.
  BuilderSetStr(Dst, u"TextAlign", Align >= 0 && Align <= 2 ? AlignNames[Align] : u"Center");
  BuilderSetInt(Dst, u"LineSpacing", Spacing);
}

void SaveFontParams(TIniList* Dst, TIniList* Src) {
  if (!Dst || !Src) return;
  BuilderSetStr(Dst, u"FontName", Src->GetString(u"FontName", u""));
  BuilderSetInt(Dst, u"FontStyle", ReadFontStyle(Src->FindIdent(u"FontStyle"), 0));
  // Without "TextColor" no "TxtColor" is written, so a value that Dst already holds stays.
  if (TIniItem* C = Src->FindIdent(u"TextColor")) {
    const TFColor RGB = ReadRGB(C, TFColor{});
    const TFColorA A{RGB.B, RGB.G, RGB.R, 255};
    Dst->ParsePath(u"TxtColor")->SetData(FColorAToByteStr(A, cfByteList, true));
  }
  const String Align = Src->GetString(u"TextAlign", u"");
  // Missing or unknown text saves as 0, which SetFontParams reads back as "Left". Its own default
  // for a missing key is "Center", so a block without "TextAlign" comes back left-aligned after a
  // round trip.
  BuilderSetInt(Dst, u"TextAlign", Align == u"Right" ? 2 : Align == u"Center" ? 1 : 0);
  BuilderSetInt(Dst, u"LineSpacing", Src->FindIdent(u"LineSpacing") ? Src->FindIdent(u"LineSpacing")->ToInt(0) : 0);
}

TIniObject* AddKivText(TIniList* Parent, TIniList* FontSource) {
  if (!Parent) return nullptr;
  const TPlace P = BuilderPlace(Parent);
  // A button's text takes its number from the texts outside buttons but does not raise that count.
  // With "Text3" on the slide, a button's text is named "Text4", and the next free-standing text
  // is "Text4" as well.
  const bool InButton = BuilderIsType(P.Into, u"Button");
  const String Name = InButton ? ObjectBaseName(u"M_Obj_TextName") + IntToStr(BuilderNextNumber(P.Root, [](TIniList* O) {
                                   return BuilderNumberKind(O) == 1;
                                 }))
                               : BuilderNumberedName(P, u"M_Obj_TextName", 1);
  TIniObject* O = BuilderInsert(P, Name, u"Text");
  BuilderDefaults(O, false, 100);
  // The object's own name is its first content; AddKivButton replaces it with the button word.
  BuilderSetStr(O, u"Text", Name);
  SetFontParams(O, FontSource);
  BuilderSetStr(O, u"Filtering", u"Default");
  BuilderSetFloat(O, u"MipLodBias", -0.5);
  BuilderSetBool(O, u"NestedOpacity", true);
  return O;
}

TIniObject* AddKivRichText(TIniList* Parent, const TSize& Size, float Scale) {
  if (!Parent) return nullptr;
  const TPlace P = BuilderPlace(Parent);
  const int32_t N =
      BuilderNextNumber(P.Root, [](TIniList* O) { return IsIniObjectType(O, u"RichText"); });
  TIniObject* O = BuilderInsert(P, ObjectBaseName(u"M_Obj_RichText") + IntToStr(N), u"RichText");
  BuilderDefaults(O, false, Scale);
  BuilderSetStr(O, u"Size", IntToStr(Size.cx) + u"," + IntToStr(Size.cy));
  return O;
}

TIniObject* AddKivBox(TIniList* Parent, const TSize& Size, bool Frame) {
  if (!Parent) return nullptr;
  const TPlace P = BuilderPlace(Parent);
  TIniObject* O = BuilderInsert(P, BuilderNumberedName(P, Frame ? u"M_Obj_FrameName" : u"M_Obj_RectangleName", 0), u"Box");
  BuilderDefaults(O, false, 100);
  BuilderSetStr(O, u"Size", IntToStr(Size.cx) + u"," + IntToStr(Size.cy));
  bool InStencil = false;
  // The found block is ignored. The climb is made only to learn whether a "MaskStencil" lies
  // between the new box and its root.
  BuilderUp(P.Into, u"Root", &InStencil, u"MaskStencil");
  // Frame is tested before the stencil, so a frame stays fully transparent even inside a mask,
  // while a plain rectangle there becomes solid white.
  if (Frame) {
    BuilderSetStr(O, u"FillMode", u"Solid");
    BuilderSetStr(O, u"Color1", u"0,0,0,0");
    BuilderSetStr(O, u"Color2", u"0,0,0,0");
    BuilderSetInt(O, u"Alpha1", 0);
    BuilderSetInt(O, u"Alpha2", 0);
  } else if (InStencil) {
    BuilderSetStr(O, u"FillMode", u"Solid");
    BuilderSetStr(O, u"Color1", u"255,255,255,255");
    BuilderSetStr(O, u"Color2", u"255,255,255,255");
  } else {
    BuilderSetStr(O, u"FillMode", u"VGradient");
    BuilderSetStr(O, u"Color1", u"0,128,192,255");
    BuilderSetStr(O, u"Color2", u"255,255,255,255");
  }
  if (!Frame) BuilderSetBool(O, u"Antialiased", true);
  return O;
}

TIniObject* AddKivButton(TIniList* Parent, const String& ThemesFolder, const String& ThemeName) {
  if (!Parent) return nullptr;
  const TPlace P = BuilderPlace(Parent);
  TIniObject* O = BuilderInsert(P, BuilderNumberedName(P, u"M_Obj_ButtonName", 2), u"Button");
  BuilderDefaults(O, false, 100);
  // A theme name that leaves the themes folder reads nothing.
  TRef<TIniFile> Theme = MakeRef<TIniFile>();
  if (IsSafeThemeName(ThemeName)) (void)Theme->LoadFromFile(ThemesFolder + ThemeName + u"/btn.ini");
  // Params is null when the loaded file has no such section, so each read below allows for it:
  // "Filtering" keeps no value, the colour falls back to TFColor{} and the offset to 0.
  TIniSection* Params = Theme->FindSection(u"TextParams");
  BuilderSetStr(O, u"Theme", ThemeName);
  BuilderSetBool(O, u"Antialiased", true);
  if (Params) BuilderSetStr(O, u"Filtering", Params->GetString(u"Filtering", u""));
  BuilderSetFloat(O, u"MipLodBias", -0.5);
  BuilderSetFloat(O, u"BtnOpacity", 100);
  BuilderSetFloat(O, u"TxtOpacity", 100);
  BuilderSetFloat(O, u"BtnOffsetX", 100);
  // The button is already in the tree, so AddKivText sees it as the parent and can climb to the
  // root for numbering. The null source gives default font keys, whose colours are replaced below.
  TIniObject* T = AddKivText(O, nullptr);
  BuilderSetStr(T, u"Text", ObjectBaseName(u"M_Obj_ButtonName"));
  BuilderSetBool(T, u"TranspForClick", true);
  BuilderSetBool(T, u"ShadowEnable", false);
  const TFColor C = ReadRGB(Params ? Params->FindIdent(u"Color") : nullptr, TFColor{});
  const String RGB = IntToStr(C.R) + u"," + IntToStr(C.G) + u"," + IntToStr(C.B);
  BuilderSetStr(T, u"TextColor", RGB);
  BuilderSetStr(T, u"TextColorHover", RGB);
  BuilderSetStr(T, u"TextColorClick", RGB);
  const double Offset = Params && Params->FindIdent(u"BtnOffset") ? Params->FindIdent(u"BtnOffset")->ToInt(0) : 0;
  // The label starts with the text scale of 15 from BuilderDefaults, which is replaced here: a
  // "BtnOffset" of 12 gives 88, and a missing one gives 100.
  if (TIniObject* K = T->FindObject(u"KeyPoint1")) {
    BuilderSetFloat(K, u"ScaleX", 100 - Offset);
    BuilderSetFloat(K, u"ScaleY", 100 - Offset);
  }
  return O;
}

TIniObject* AddKivShape(TIniList* Parent, const String& MaskFileName, TMaskMode MaskMode) {
  TIniObject* O = AddKivImage(Parent, MaskFileName);
  if (!O) return nullptr;
  O->SetName(BuilderMaskObjectName(MaskFileName));
  // Written after AddKivImage, so the mode passed in overrides the "RestoreAlpha" that the stencil
  // check may have set from the enclosing viewport.
  BuilderSetBool(O, u"RestoreAlpha", MaskMode == mm_Opacity);
  return O;
}

TIniObject* AddKivMaskContainer(TIniList* Parent, const TSize& Size, TMaskMode MaskMode, const String& MaskFileName) {
  if (!Parent) return nullptr;
  const TPlace P = BuilderPlace(Parent);
  TIniObject* O = BuilderInsert(P, BuilderNumberedName(P, u"M_Obj_MaskContainerName", 3), u"ViewPort");
  BuilderDefaults(O, false, 100);
  // "KeyPoint1" stands at the slide's beginning with opacity 100. This mode adds a second point at
  // the slide's end with opacity 0.
  if (MaskMode == mm_GradMap) {
    auto* K = new TIniObject(O, u"KeyPoint2", u"KeyPoint");
    BuilderSetStr(K, u"Origin", u"SlideEnd");
    BuilderSetFloat(K, u"Bokeh", 50);
    BuilderSetFloat(K, u"ScaleX", 100);
    BuilderSetFloat(K, u"ScaleY", 100);
    BuilderSetFloat(K, u"Opacity", 0);
  }
  // Has to be written before the mask picture is added below, because AddKivImage looks up
  // "MaskMode" on this viewport to choose its keys.
  BuilderSetInt(O, u"MaskMode", int32_t(MaskMode));
  BuilderSetFloat(O, u"MaskGradW", 5);
  BuilderSetFloat(O, u"DispStrength", 100);
  BuilderSetFloat(O, u"DispStrengthr", 33);
  BuilderSetFloat(O, u"DispStrengthg", 0);
  BuilderSetFloat(O, u"DispStrengthb", -33);
  BuilderSetStr(O, u"Size", IntToStr(Size.cx) + u"," + IntToStr(Size.cy));
  auto* Content = new TIniObject(O, ObjectBaseName(u"M_Obj_MaskContentName"), u"MaskContent");
  BuilderDefaults(Content, false, 100);
  // Content and stencil carry no number in their names. The climbs in AddKivImage and AddKivBox
  // recognise the stencil by its type, so a translated name does no harm.
  auto* Stencil = new TIniObject(O, ObjectBaseName(u"M_Obj_MaskStencilName"), u"MaskStencil");
  BuilderDefaults(Stencil, false, 100);
  // The zero duration makes a video mask probe its own length. The builder names the block after
  // its file, so the mask name can only be set afterwards.
  if (TIniObject* M = AddKivImageOrVideo(Stencil, MaskFileName, 0)) M->SetName(BuilderMaskObjectName(MaskFileName));
  return O;
}

TIniObject* AddBlendMaskContainer(TIniList* Parent, const TSize& Size, int32_t BlendMode) {
  TIniObject* O = AddKivMaskContainer(Parent, Size, mm_BlendMask, u"");
  if (O) BuilderSetStr(O, u"BlendMode", IntToStr(BlendMode));
  return O;
}

bool GetImageAniInfo(TImage* Image, TAniInfo& Info) {
  TTilesTag* Tag = FindTilesTag(Image);
  if (!Tag) return false;
  Info.Columns = Tag->Columns;
  Info.Rows = Tag->Rows;
  Info.Count = Tag->FrameCount;
  Info.RepCount = Tag->RepCount;
  // The cast through uint8_t keeps a byte above 127 from being sign-extended where char is signed.
  // The characters are appended, so Interval must come in empty; AddKivImage and ReadAnimParams
  // both pass a fresh TAniInfo.
  for (const char C : Tag->DelaysText.View()) Info.Interval += char16_t(uint8_t(C));
  // Without a delays text the average delay stands in, so Interval is not empty when the answer is
  // true.
  if (Info.Interval.empty()) Info.Interval = IntToStr(Tag->AverageDelay);
  return true;
}

namespace {

// The frame layout of the frames atlas of FileName taken as a GIF, through
// the real file accessor.
bool BuilderAtlasAniInfo(const String& FileName, TAniInfo& Info) {
  // The shared accessor is used when there is one. Otherwise a temporary one is made, and Own
  // keeps it alive until the picture has been read.
  TFileAccessor* Accessor = RealFileAccessor;
  TRef<TFileAccessor> Own;
  if (!Accessor) {
    Own = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    Accessor = Own.Get();
  }
  TRef<TImage> Image = TRef<TImage>::Adopt(Accessor->GetImage(ChangeFileExt(FileName, u".gif") + u"|framesatlas"));
  return Image && GetImageAniInfo(Image.Get(), Info);
}

}  // namespace

bool GetImageFileAniInfo(const String& FileName, TAniInfo& Info) {
  // The extension is tested here because BuilderAtlasAniInfo replaces it. ReadAnimParams skips the
  // test, so for "a.mp4" it reads the layout of "a.gif".
  return CheckFileExt(FileName, u".gif") && BuilderAtlasAniInfo(FileName, Info);
}

bool ReadAnimParams(const String& FileName, TIniList* Obj) {
  TAniInfo Info;
  if (!Obj || !BuilderAtlasAniInfo(FileName, Info)) return false;
  // Unlike AddKivImage, this leaves "AnimEnable" and "AnimOffset" as they are.
  BuilderSetInt(Obj, u"AnimColumns", Info.Columns);
  BuilderSetInt(Obj, u"AnimRows", Info.Rows);
  BuilderSetInt(Obj, u"AnimRepCount", Info.RepCount);
  BuilderSetInt(Obj, u"AnimCount", Info.Count);
  BuilderSetStr(Obj, u"AnimInterval", Info.Interval);
  return true;
}

TIniObject* AddSplitter(TKivObjectProps* Props) {
  if (!Props || !Props->Ini) return nullptr;
  TPlace P;
  // At stays -1, which appends, also when the first child has no block or its block lies in
  // another list, since an index from that list would mean nothing here.
  P.Into = Props->Ini;
  // In front of the block of the node's first child.
  if (TKivObjectProps* First = Props->Children.GetItem(0))
    if (First->Ini && First->Ini->Owner == Props->Ini) P.At = First->Ini->Index;
  TIniObject* O = BuilderInsert(P, u"Splitter", u"Splitter");
  BuilderSetStr(O, u"GUID", GUID2Str(CreateGUID()));
  return O;
}

bool GetMaskRootMode(TIniList* List, TMaskMode& Mode) {
  // The climb includes List, so a viewport answers with its own mode.
  TIniList* View = BuilderUp(List, u"ViewPort");
  if (!View) return false;
  const TIniItem* M = View->FindIdent(u"MaskMode");
  // A viewport without "MaskMode" counts as mode 0, mm_Opacity. A number outside 0 to 4 answers
  // false and leaves Mode untouched, which keeps the cast within the enum.
  const int32_t V = M ? M->ToInt(0) : 0;
  if (V < 0 || V > 4) return false;
  Mode = TMaskMode(V);
  return true;
}

// Works in stages: turn away files the object cannot take, rename what was named after the old
// file, then write keys according to the object's type. With UpdateSameIndex it finally calls
// itself for the other objects with the same index.
int32_t SetObjectFileName(TIniObject* Obj, TIniList* Clips, const String& FileName, const String& ClipGUID,
                          TIniList* Slide, bool UpdateSameIndex) {
  if (!Obj) return sofn_Unchanged;
  // As the GIF frame source decides: only a looping GIF plays as a clip.
  const bool AnimatedGif = IsAnimatedGif(FileName);
  // An animated GIF counts as video here whatever its size, while AddKivImageOrVideo also asks for
  // more than 1048576 bytes.
  const bool IsVideo = AnimatedGif || CheckExtList(FileName, BuilderVideoExts) >= 0;
  const bool IsPicture = !AnimatedGif && CheckExtList(FileName, ImageExtList) >= 0;
  const bool IsAudio = CheckExtList(FileName, AudioExtList) >= 0;
  const bool IsMask = BuilderStartsWithFold(FileName, u"PresetedMask:");
  const bool IsTextPic = BuilderStartsWithFold(FileName, u"TextWithSize:");
  const bool IsAudioObj = IsIniObjectType(Obj, u"Audio");
  // A sound file is accepted only by an audio object. The second test lets an audio object take a
  // video as well, but no picture, mask or text picture.
  if (!(IsVideo || IsPicture || IsMask || IsTextPic)) {
    if (!(IsAudioObj && IsAudio)) return sofn_Unchanged;
  } else if (IsAudioObj && !IsVideo && !IsAudio) {
    return sofn_Unchanged;
  }

  const TIniItem* IdxItem = Obj->FindIdent(u"ImageIndex");
  const int32_t I = IdxItem ? IdxItem->ToInt(-2147483647) : -2147483647;
  const int32_t M = Slide ? GetMinObjIndex(Slide) : 2147483647;
  TIniItem* SlideID = Slide ? Slide->FindIdent(u"SlideID") : nullptr;

  // Renames only what still bears the old file's name: an object called "a.jpg" follows to
  // "b.jpg", one called "Logo" keeps its name. The slide's ID follows only when this object has
  // the slide's lowest index. Callers must read Old before overwriting the file key.
  auto FollowName = [&](const String& Old) {
    const String OldSafe = FileNameToIniSafeName(Old);
    if (SlideID && M == I && CompareFold(SlideID->GetValue(), OldSafe))
      SlideID->SetValue(FileNameToIniSafeName(FileName));
    if (CompareFold(Obj->GetName(), OldSafe)) Obj->SetName(FileNameToIniSafeName(FileName));
  };

  int32_t Result = sofn_Unchanged;
  bool Handled = false;
  if (IsIniObjectType(Obj, u"Image") || IsIniObjectType(Obj, u"AniImage")) {
    Handled = true;
    const String Old = Obj->GetString(u"ImageName", u"");
    FollowName(Old);
    // Comes after FollowName and is unconditional, so a mask file renames the object even if it
    // had a name of its own.
    if (IsMask) Obj->SetName(BuilderMaskObjectName(FileName));
    if (IsTextPic || IsPicture || IsMask) {
      BuilderSetStr(Obj, u"ImageName", FileName);
      Result = sofn_FileSet;
    } else if (IsVideo) {
      ReplacePictureByVideo(Obj, FileName, BuilderProbeDuration(FileName));
      Result = sofn_KindChanged;
    }
  } else if (IsIniObjectType(Obj, u"Video") || IsAudioObj) {
    Handled = true;
    String Ident;
    if (ClipGUID != u"-") Ident = ClipGUID.empty() ? Obj->GetString(u"ClipGUID", u"") : ClipGUID;
    TIniObject* Clip = Clips && !Ident.empty() ? FindVideoClipByGUID(Clips, Ident) : nullptr;
    const String Old = Clip ? Clip->GetString(u"FileName", u"") : Obj->GetString(u"FileName", u"");
    FollowName(Old);
    if (IsAudio || IsVideo) {
      const int32_t D1 = BuilderProbeDuration(Old), D2 = BuilderProbeDuration(FileName);
      // Going from length 60000 to 60400 keeps the start and duration already stored. Going from
      // 60000 to 45000 sets the start to 0 and the duration to 45000.
      const bool Reset = std::abs(D1 - D2) > BuilderDurationSlack;
      // With a clip record the file and trim are written there and the object keeps just the
      // clip's GUID. Without one, also when the GUID finds nothing, they go on the object and its
      // "ClipGUID" is emptied.
      TIniList* Target = Clip ? static_cast<TIniList*>(Clip) : Obj;
      if (Clip) {
        BuilderSetStr(Obj, u"ClipGUID", Ident);
      } else {
        BuilderSetStr(Obj, u"ClipGUID", u"");
      }
      BuilderSetStr(Target, u"FileName", FileName);
      if (Reset) {
        BuilderSetInt(Target, u"StartVideoTime", 0);
        BuilderSetInt(Target, u"Duration", D2);
      }
      Result = sofn_FileSet;
    } else if (IsMask || IsPicture) {
      // An audio object does not reach this branch: the test at the top has already returned for
      // it unless the file is sound or video.
      ReplaceVideoByPicture(Obj, FileName, IsMask);
      Result = sofn_KindChanged;
    }
  } else if (IsIniObjectType(Obj, u"Text")) {
    // Handled stays false for texts, so a new picture for a rasterized text is not passed on to
    // objects with the same index.
    if (Obj->GetBool(u"Rasterize", false) && CheckFileExt(FileName, u".png")) {
      BuilderSetStr(Obj, u"ImageName", FileName);
      Result = sofn_FileSet;
    }
  }

  if (Handled && UpdateSameIndex && I > 0 && Slide) {
    TIniObject* Root = GetRootObjectInSlideSection(Slide);
    auto Same = [&](TIniObject* O) {
      if (O == Obj) return;
      const TIniItem* X = O->FindIdent(u"ImageIndex");
      // The null slide and the false flag keep the nested call from touching the slide's ID or
      // spreading further. Its result is dropped, so the final answer speaks for Obj alone.
      if (X && X->ToInt(-2147483647) == I) SetObjectFileName(O, Clips, FileName, ClipGUID, nullptr, false);
    };
    Same(Root);
    WalkIniObjects(Root, false, [&](TIniObject* O) {
      Same(O);
      return false;
    });
  }
  return Result;
}
