/*
 * Turns lines of text and their parameters into a picture sized for the slide, then draws it whole
 * or glyph by glyph. Setters and key loading mostly just mark what changed; the work waits for
 * NeedBitmap, which UpdateCoord calls before it places the text. A rebuild depends on its order:
 * expanded lines, natural size, raster scale, origin shift, then an identifier string that carries
 * these to the file accessor and is parsed back when the image arrives. FTextParams keeps what the
 * last build used, so comparing it with the current fields tells whether a new picture is due.
 */
#include "slideshow/scene/KivText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "base/Exception.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/formats/Exif.h"
#include "graphics/formats/IPTCData.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ShowPixelBudget.h"
#include "graphics/vector/RectList.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/imagery/GlyphAnimator.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "slideshow/imagery/TextTransformer.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/imagery/TextBitmapStore.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/MTParser.h"

namespace {

// Indices of the X and Y scale, used both for keyframe values and for the current FieldValues, so
// the two must share one numbering.
constexpr int32_t ScaleXField = 4, ScaleYField = 5;

// The type must match exactly: an object of a class derived from TKivText is not plain, so it has
// no shadow by default, is drawn with white and keeps its main-text flag when another text takes
// it.
bool IsPlainText(const TKivObject* Obj) { return Obj && typeid(*Obj) == typeid(TKivText); }

T3DVector TextMatrixRow(const TCoordMatrix& M, int I) { return {M.M[I][0], M.M[I][1], M.M[I][2]}; }

// The comparison is exact, without a tolerance: the smallest move of the corner counts as a change
// of placement.
bool TextSamePoint(const TFloatPoint& A, const TFloatPoint& B) { return A.X == B.X && A.Y == B.Y; }

// The fractional part, keeping the sign.
double SignedFrac(double V) { return V - std::trunc(V); }

// Every line empty (or no line at all).
bool AllLinesEmpty(TStringList* Lines) {
  // A line holding one space counts as text here, so this test must run before the placeholder
  // space of an empty text is added.
  for (int32_t I = 0; I < Lines->GetCount(); ++I)
    if (!Lines->GetString(I).empty()) return false;
  return true;
}

// Clears the main-text flag of every plain text below Obj.
void ClearMainText(TKivObject* Obj, TKivText* Except) {
  // Passing false cannot start another walk of the tree, since SetMainText searches for other
  // texts only when it sets the flag.
  if (IsPlainText(Obj) && Obj != Except) static_cast<TKivText*>(Obj)->SetMainText(false);
  // The walk goes on below Except too; only its own flag is spared.
  for (int32_t I = 0; I < Obj->GetCount(); ++I) ClearMainText(Obj->GetItem(I), Except);
}

// Says what of a text is left out, on standard error and in the log, once
// per text and process: every slide host and render slot showing the slide
// loads it again.
void TellTextCut(const TByteString& Raw, const String& What, const String& FirstLine) {
  static std::mutex Lock;
  static std::set<size_t> Told;
  {
    // The lock covers just the set of reported texts, and is released before the slower writing to
    // the log and standard error.
    std::lock_guard<std::mutex> G(Lock);
    // The key is a hash of the raw value, not the object, so two texts with the same wording give
    // one message.
    if (!Told.insert(std::hash<std::string_view>()(Raw.View())).second) return;
  }
  const String Line = u"text cut: " + What + u": \"" + ShortenMiddle(EscapeControlChars(FirstLine), 60) + u"\"";
  LogOut(Line);
  std::fprintf(stderr, "videoconverter: %s\n", StringToSysPath(Line).c_str());
  std::fflush(stderr);
}

}  // namespace

void TextValueToLines(const TByteString& Raw, TStringList* Lines) { Str2Strings(IniValue2Text(Raw), Lines); }

// ---- Construction -------------------------------------------------------------------------

TKivText::TKivText(TKivObject* AParent, TKivObjectProps* AProps) : TKivImage(AParent, AProps) {
  FParser = new TMTParser;
  // The lambda holds a bare pointer to this object, which works because the object owns the parser
  // and gives it up in Dispose.
  FParser->OnMacro = [this](const String& Macro, int32_t Index, String& Value) { MacroCallback(Macro, Index, Value); };
  FLines = new TStringList;
  FDisplayedLines = new TStringList;
  Str2Strings(DEF_TEXT, FLines);
  FState = bs_Normal;
  AntialiasedBorder = false;
  FFontName = DEFTEXTPARAMS.FontName;
  FFontStyle = DEFTEXTPARAMS.Style;
  FAlign = DEFTEXTPARAMS.Align;
  FLineSpacing = DEFTEXTPARAMS.LineSpacing;
  if (InButton()) {
    // A caption passes clicks to its button and casts no shadow; the
    // button's style gives its colour.
    TransparentForClick = true;
    ShadowEnabled = false;
  } else {
    for (TFColor& C : FColors) C = CL_WHITE;
    for (TFColor& C : FProfiled) C = CL_WHITE;
    ShadowEnabled = true;
  }
  FMainText = false;
}

// Each pointer is cleared before its object is released, so nothing reached during the release
// finds a stale one. The base part goes last.
void TKivText::Dispose() {
  TRefObject::Free(std::exchange(FLines, nullptr));
  TRefObject::Free(std::exchange(FDisplayedLines, nullptr));
  TRefObject::Free(std::exchange(FParser, nullptr));
  TRefObject::Free(std::exchange(FAnimator, nullptr));
  FVectorText.Free();
  TKivImage::Dispose();
}

bool TKivText::ShadowOnByDefault() const { return IsPlainText(this); }

// Worked out at each call instead of being stored, so the answer follows the object's present
// parent and index.
bool TKivText::InButton() const {
  return Parent && Parent->Props && Parent->Props->ObjType == pot_Button && GetIndex() == 0;
}

// ---- Content ------------------------------------------------------------------------------

int32_t TKivText::GetLinesCount() const { return FEmptyText ? 0 : FLines->GetCount(); }

// Grows the list with empty lines or cuts it from the end. A caption is held to one line, and a
// negative count is taken as 0.
void TKivText::SetLinesCount(int32_t N) {
  if (InButton()) N = std::min(N, 1);
  N = std::max(N, 0);
  if (FLines->GetCount() != N) {
    DropImage();
    FTextChanged = true;
    Changed = true;
  }
  if (N > 0) {
    while (FLines->GetCount() < N) FLines->Add(String());
    while (FLines->GetCount() > N) FLines->Delete(FLines->GetCount() - 1);
  } else {
    // A count of 0 is kept as one line with a space plus the flag: GetLinesCount then answers 0
    // while the list still has a line to lay out.
    FLines->Clear();
    FLines->Add(u" ");
    FEmptyText = true;
  }
}

// An empty text answers with an empty string, so the placeholder space does not reach the caller.
// An index out of range gives the same.
String TKivText::GetLine(int32_t I) const {
  if (FEmptyText || I < 0 || I >= FLines->GetCount()) return String();
  return FLines->GetString(I);
}

void TKivText::SetLine(int32_t I, const String& S) {
  if (I < 0 || I >= FLines->GetCount() || (InButton() && I >= 1)) return;
  if (S != FLines->GetString(I)) {
    FTextChanged = true;
    Changed = true;
  }
  // While the text is flagged empty, a line with just a space is the placeholder and does not
  // count as wording.
  bool OthersEmpty = true;
  for (int32_t J = 0; J < FLines->GetCount(); ++J)
    if (J != I && !FLines->GetString(J).empty() && !(FEmptyText && FLines->GetString(J) == u" ")) OthersEmpty = false;
  if (S.empty() && OthersEmpty) {
    FEmptyText = true;
    FLines->SetString(I, u" ");
  } else {
    FEmptyText = false;
    FLines->SetString(I, S);
  }
}

// FTextChanged makes IsEqualParams fail, which is what lets NeedBitmap build again, even after a
// refused picture.
void TKivText::Update() {
  FTextChanged = true;
  Changed = true;
}

// ---- Parameters ---------------------------------------------------------------------------

TFColor TKivText::TextColor() const { return FState <= bs_Click ? FColors[FState] : TFColor{}; }

// A state beyond bs_Click has no slot in the array and gives a default colour instead of reading
// past the end.
TFColor TKivText::ProfiledColor() const { return FState <= bs_Click ? FProfiled[FState] : TFColor{}; }

bool TKivText::IsEqualStateColors() const {
  return IsEqualColors(FColors[1], FColors[0]) && IsEqualColors(FColors[2], FColors[0]);
}

// Rebuilds only when the colour in the identifier can change. If the states differ both before and
// after, CopyParams uses white each time: with red, red and blue, making normal green needs no new
// picture. Going from three reds to a blue hover does, because the identifier turns from red to
// white.
void TKivText::SetStateColor(int32_t Index, const TFColor& C) {
  const bool Same = IsEqualColors(C, FColors[Index]);
  const bool TintedBefore = !IsEqualStateColors();
  FColors[Index] = C;
  const bool Tinted = TintedBefore && !IsEqualStateColors();
  if (!Same && !Tinted) {
    FTextChanged = true;
    Changed = true;
  }
}

void TKivText::SetColorNormal(const TFColor& C) { SetStateColor(0, C); }
void TKivText::SetColorHover(const TFColor& C) { SetStateColor(1, C); }
void TKivText::SetColorClick(const TFColor& C) { SetStateColor(2, C); }

void TKivText::MakeProfiledColors() {
  if (DisableColorManagement) {
    for (int I = 0; I < 3; ++I) FProfiled[I] = FColors[I];
    return;
  }
  // Without a host the conversion is still called, with a null profile.
  TKivSlideHost* Host = GetHost();
  TColorProfile* Profile = Host ? Host->GetColorProfile() : nullptr;
  FProfiled[0] = TColorProfile::SRGB2ProfileColor(Profile, FColors[0]);
  // A state equal to the normal colour reuses its converted value, which saves a conversion and
  // keeps equal states equal.
  for (int I = 1; I < 3; ++I)
    FProfiled[I] =
        IsEqualColors(FColors[I], FColors[0]) ? FProfiled[0] : TColorProfile::SRGB2ProfileColor(Profile, FColors[I]);
}

// FTextChanged is not needed here: IsEqualParams compares the name with the one last built. A font
// changed and changed back before the next frame therefore causes no rebuild.
void TKivText::SetFontName(const String& Name) {
  if (FFontName == Name) return;
  FFontName = Name;
  Changed = true;
}

void TKivText::SetFontStyleSet(TFontStyleSet Style) {
  if (FFontStyle == Style) return;
  FFontStyle = Style;
  Changed = true;
}

void TKivText::SetTextAlign(TTextAlign Align) {
  if (FAlign == Align) return;
  FAlign = Align;
  Changed = true;
}

void TKivText::SetLineSpacing(int32_t V) {
  if (FLineSpacing == V) return;
  // Dropping the image also matters for a rasterized text, which derives its line height from the
  // spacing only when it fetches its picture.
  DropImage();
  FLineSpacing = V;
  Changed = true;
}

// The state just picks a colour at drawing time, so the text is redrawn but not rebuilt.
void TKivText::SetState(TButtonState S) {
  if (FState == S) return;
  FState = S;
  PlacementChanged = true;
}

void TKivText::SetRasterize(bool B) {
  if (FRasterize == B) return;
  FRasterize = B;
  // The two modes take their image from different sources, so the one held now is of no use to the
  // other.
  DropImage();
  Changed = true;
}

// Keeps at most one plain text flagged in the whole object tree: setting the flag climbs to the
// root and clears it on the others first. Clearing it touches this object alone.
void TKivText::SetMainText(bool B) {
  if (FMainText == B) return;
  if (B) {
    TKivObject* Root = this;
    while (Root->Parent) Root = Root->Parent;
    ClearMainText(Root, this);
  }
  FMainText = B;
}

// ---- Keys ---------------------------------------------------------------------------------

void TKivText::LoadParams(TKivObjectProps* AProps, bool /*AReload*/) {
  if (!AProps) return;
  const TByteString Raw = TIniItem::GetData(AProps->FindIdent(u"Text"));
  // FRawText holds the value as of the last build, so loading unchanged wording keeps the image
  // until NeedBitmap decides.
  if (Raw != FRawText) DropImage();
  // A zero size makes the next build use a ratio of 1, so freshly loaded keyframe scales are not
  // corrected against the size of the earlier text.
  FDefaultSize = {0, 0};
  FLines->Clear();
  TextValueToLines(Raw, FLines);
  if (InButton())
    while (FLines->GetCount() > 1) FLines->Delete(FLines->GetCount() - 1);
  // A text beyond the layout limits keeps its first lines and characters,
  // cut here once: every later step (macros, identifier, layout) works on
  // what is drawn.
  if (FLines->GetCount() > 0) {
    // Copied before the cut, which edits the list in place; the message quotes the beginning of
    // the text as it was loaded.
    const String First = FLines->GetString(0);
    if (const String Cut = CutTextToLayoutLimits(FLines); !Cut.empty()) TellTextCut(Raw, Cut, First);
  }
  FEmptyText = AllLinesEmpty(FLines);
  // Gives the layout something to measure; the flag set just before keeps this line from being
  // reported as content.
  if (FEmptyText) FLines->Add(u" ");
  FTextChanged = true;
  Changed = true;
  ReadParams(AProps, false);
}

void TKivText::ReadParams(TKivObjectProps* AProps, bool AReload) {
  if (!AProps) return;
  auto Key = [&](const char16_t* K) -> const TIniItem* { return AProps->FindIdent(K); };
  // The normal colour must be read first, because the other two fall back to it when their keys
  // are absent.
  SetColorNormal(ReadRGB(Key(u"TextColor"), CL_WHITE));
  SetColorHover(ReadRGB(Key(u"TextColorHover"), FColors[0]));
  SetColorClick(ReadRGB(Key(u"TextColorClick"), FColors[0]));
  // Must follow the three setters, as the profiled copies are derived from the colours they store.
  MakeProfiledColors();
  SetFontName(AProps->GetString(u"FontName", DEFTEXTPARAMS.FontName));
  SetFontStyleSet(ReadFontStyle(Key(u"FontStyle"), 0));
  // The position of the matching word is cast to TTextAlign, so the order of the words has to
  // match the order of the enum.
  FAlign = TTextAlign(TIniItem::Select(Key(u"TextAlign"), {u"Left", u"Center", u"Right"}, true, ta_Center));
  SetLineSpacing(TIniItem::ToInt(Key(u"LineSpacing"), 0));
  SetRasterize(TIniItem::ToBool(Key(u"Rasterize"), false));
  SetMainText(TIniItem::ToBool(Key(u"IsComment"), false));
  TKivImage::ReadParams(AProps, AReload);
  // Comes after the base class has read its keys, so the border ends up off whatever that did to
  // it.
  SetAntialiasedBorder(false);
}

// ---- Macros -------------------------------------------------------------------------------

void TKivText::CreateModifiedLines() {
  // The expanded lines go to a separate list and FLines keeps its macros, so that each build
  // evaluates them afresh.
  FDisplayedLines->Clear();
  for (int32_t I = 0; I < FLines->GetCount(); ++I) {
    String Line = FLines->GetString(I);
    MacroConvert(Line);
    FDisplayedLines->Add(Line);
  }
  // Macros may lengthen the lines past the limits again (long file names):
  // what the layout takes is drawn.
  (void)CutTextToLayoutLimits(FDisplayedLines);
}

void TKivText::MacroConvert(String& Line) { Line = FParser->Parse(Line); }

// Answers the parser for one macro. The two slide macros arrive whole; facts about a picture
// arrive as a suffix plus an index that says which main object is meant. What cannot be answered
// becomes an empty string.
void TKivText::MacroCallback(const String& Macro, int32_t Index, String& Value) {
  Value.clear();
  TKivSlide* Slide = GetSlide();
  if (Macro == u"<%SlideIndex%>") {
    // SlideIndex counts from 0 and the reader from 1: the first slide shows 1, and so does a text
    // without a slide.
    Value = IntToStr((Slide ? Slide->SlideIndex : 0) + 1);
    return;
  }
  if (Macro == u"<%SlidesCount%>") {
    TKivSlideHost* Host = GetHost();
    Value = IntToStr(Host ? Host->SlidesCount : 0);
    return;
  }
  if (!Slide) return;
  String Name;
  TSize Size{0, 0};
  // An index below 1 asks for the slide's main object, 1 and above for a numbered one. Both
  // searches also fill in Name and Size, which are used below.
  TKivObject* Main =
      Index < 1 ? FINDMAINOBJECT(Slide, Name, Size) : FINDMAINOBJECTWITHINDEX(Slide, Index, Name, Size);
  if (!Main) return;
  if (Macro == u".PathNameExt%>") {
    Value = Name;
  } else if (Macro == u".Width%>") {
    Value = IntToStr(Size.cx);
  } else if (Macro == u".Height%>") {
    Value = IntToStr(Size.cy);
  } else if (typeid(*Main) == typeid(TKivImage)) {
    // File metadata is read only for an object that is exactly a TKivImage; for other types the
    // value stays empty.
    Value = PictureMetadata(Name, Macro);
  }
}

String TKivText::PictureMetadata(const String& FileName, const String& Macro) {
  TKivSlideHost* Host = GetHost();
  TFileAccessor* Accessor = Host ? Host->GetAccessor() : nullptr;
  if (!Accessor) return String();
  TExif Exif;
  TRef<TIPTCData> Iptc = MakeRef<TIPTCData>();
  try {
    // Adopt takes over the stream's reference, so it is released on each way out, exceptions
    // included.
    TRef<TStream> S = TRef<TStream>::Adopt(Accessor->GetStream(FileName));
    if (!S) return String();
    Exif.ReadFromStream(S.Get());
    // Reading the EXIF data has moved the position, and the IPTC reader needs the file from its
    // start.
    S->SetPosition(0);
    Iptc->LoadFromJpeg(S.Get());
  } catch (const Exception&) {
    return String();
  }
  String DateTime = Exif.DateTimeOriginal;
  // The moment of capture is preferred, then that of digitizing, then the general date field.
  if (DateTime.empty()) DateTime = Exif.DateTimeDigitized;
  if (DateTime.empty()) DateTime = Exif.DateTime;
  // Maps a macro suffix to its IPTC dataset number. Joined marks the fields whose repeated values
  // are combined into one string; for the others a single value is taken.
  static const struct {
    const char16_t* Suffix;
    int32_t DataSet;
    bool Joined;
  } IptcFields[] = {
      {u".IPTC.DocumentTitle%>", 5, false},    {u".IPTC.SpecialInstructions%>", 40, false},
      {u".IPTC.AuthorByline%>", 80, true},     {u".IPTC.AuthorTitle%>", 85, true},
      {u".IPTC.City%>", 90, false},            {u".IPTC.Sublocation%>", 92, false},
      {u".IPTC.ProvinceState%>", 95, false},   {u".IPTC.Country%>", 101, false},
      {u".IPTC.OTR%>", 103, false},            {u".IPTC.Headline%>", 105, false},
      {u".IPTC.Credits%>", 110, false},        {u".IPTC.Source%>", 115, false},
      {u".IPTC.Copyright%>", 116, false},      {u".IPTC.CaptionDescription%>", 120, false},
      {u".IPTC.CaptionWriter%>", 122, true},
  };
  if (Macro == u".Exif.Comment%>") return Trim(Exif.UserComment);
  if (Macro == u".Exif.Description%>") return Trim(Exif.ImageDescription);
  for (const auto& F : IptcFields)
    if (Macro == F.Suffix)
      return F.Joined ? GetIPTCMultiString(Iptc->GetApplicationStrings(TIPTCTagID(F.DataSet)))
                      : Trim(Iptc->GetApplicationString(TIPTCTagID(F.DataSet)));
  // Reached by any suffix not matched above, not only by one that asks for a date.
  return DateTime;
}

// ---- Building -----------------------------------------------------------------------------

bool TKivText::IsEqualParams() const {
  // Covers the four parameters compared by value and the changed flag. Scale and colour are not
  // compared: a new scale alone does not cause a rebuild, and a colour that matters sets the flag.
  return FFontStyle == FTextParams.Style && FAlign == FTextParams.Align && FLineSpacing == FTextParams.LineSpacing &&
         FFontName == FTextParams.FontName && !FTextChanged;
}

void TKivText::CopyParams() {
  // Starting from the defaults also resets the scale, origin shift and scale correction of the
  // last build, so the identifier made for measuring does not depend on them.
  FTextParams = DEFTEXTPARAMS;
  FTextParams.FontName = FFontName;
  FTextParams.Style = FFontStyle;
  FTextParams.Align = FAlign;
  FTextParams.LineSpacing = FLineSpacing;
  const TFColor C = TextColor();
  // When the states share one colour, it goes into the identifier; otherwise white does, which
  // keeps the identifier the same whichever state is current.
  FTextParams.Color = IsEqualStateColors() ? TFColorA{C.B, C.G, C.R, 255} : CLA_WHITE;
  CreateModifiedLines();
}

// SynchronizeParameters undoes the marks on capitals when it parses the string. The transform flag
// is part of the string, so a still text and an animated one ask for different pictures.
String TKivText::BuildIdentifier() {
  TRef<TStringList> Marked = TRef<TStringList>::Adopt(MarkUpperCase(FDisplayedLines));
  TTextTransformParams Transform;
  Transform.TextTransform = Props && Props->IsTextTransform();
  return TxtParamsToString(Marked.Get(), FTextParams, Transform);
}

TFloatSize TKivText::GetDefaultSize() {
  CopyParams();
  const String ID = BuildIdentifier();
  // The vector outlines are made again only when wording or parameters differ from those they were
  // built for.
  if (!FVectorText.CheckID(ID)) {
    TKivSlideHost* Host = GetHost();
    FVectorText.Init(ID, Host ? Host->GetAccessor() : nullptr);
  }
  const TFloatRect B = FVectorText.GetBlackBox(1.0);
  return {B.GetW(), B.GetH()};
}

// A caption is sized relative to its button, so it is the button's keyframes that tell how large
// it can get.
TKivObject* TKivText::ScaleSource() { return InButton() ? Parent : this; }

// With a largest Scale of 20, a parent 1000 high and a natural height of 50, the result is 20 *
// 1000 / 100 / 50 = 4. A caption with Scale.Y 50 in a button with that Scale gets 50 * 20 * 1000 /
// 10000 / 50 = 2.
double TKivText::CalcRasterScale(const TFloatSize& Natural) {
  if (!(Natural.cx > 0) || !(Natural.cy > 0)) return 0;
  TKivObject* Source = ScaleSource();
  float M = 0;
  bool Found = false;
  if (Source->Props)
    for (int32_t I = 0; I < Source->Props->KeyFrames.Count; ++I) {
      const TKivKeyFrame* Kf = Source->Props->KeyFrames.GetItem(I);
      float X = 0, Y = 0;
      if (Kf && Kf->GetValue(ScaleXField, X) && Kf->GetValue(ScaleYField, Y)) {
        // Absolute values are used because a mirrored text has a negative scale but needs just as
        // many pixels.
        M = std::max({M, std::fabs(X), std::fabs(Y)});
        Found = true;
      }
    }
  // Without a keyframe of its own the text keeps its current scale.
  if (!Found) M = std::max(std::fabs(Source->GetScaleX()), std::fabs(Source->GetScaleY()));
  TKivObject* Holder = Source->Parent;
  double ParentHeight = Holder ? Holder->VisiblePixelSize.cy : 0;
  // Falls back to the parent's plain size while no visible pixel size is known.
  if (!(ParentHeight > 0)) ParentHeight = Source->GetParentSize().cy;
  double S = InButton() ? double(GetScaleY()) * M * ParentHeight / 10000 / Natural.cy
                        : double(M) * ParentHeight / 100 / Natural.cy;
  // A text that is never seen, or a scale that does not compute, gets no
  // bitmap (an infinite scale would be halved for ever).
  if (!std::isfinite(S) || !(S > 0)) return 0;
  // A natural size of 5000 by 100 at scale 8 would be 40000 wide; one halving gives 20000 by 400,
  // which is within the limits.
  const double W = Natural.cx, H = Natural.cy;
  while (!IsTextBitmapSizeAllowed(S * W, S * H)) S *= 0.5;
  // Past what the show's other texts and pictures leave, a smaller bitmap
  // is drawn larger.
  if (TShowPixelBudget* Budget = PixelBudget()) S = Budget->FitScale(this, W, H, S);
  return S;
}

TFloatPoint TKivText::CalcOriginShift() {
  // CreateBitmap2 empties the box when the raster scale changes. It is measured again here, and
  // the placement with it, because the basis read below has to belong to the same box.
  if (FBlackBox.GetW() <= 0 || FBlackBox.GetH() <= 0) {
    FBlackBox = FVectorText.GetBlackBox(FRasterScale);
    InternalUpdateCoord();
  }
  const double W = std::nearbyint(FBlackBox.GetW()), H = std::nearbyint(FBlackBox.GetH());
  const TFloatPoint C = GetCenterPos();
  // A centre of 0 puts the pivot in the middle. With W = 101 and Left = 0, Px is -50.5; an origin
  // at 200 then gives 250.5, so the shift is 0.5: the part of a pixel by which the corner misses
  // the grid.
  const double Px = -(C.X * 0.005 + 0.5) * W + FBlackBox.Left;
  const double Py = -(C.Y * 0.005 + 0.5) * H + FBlackBox.Top;
  return {float(SignedFrac(Basis.Origin.X - Px)), float(SignedFrac(Basis.Origin.Y - Py))};
}

void TKivText::NeedBitmap() {
  if (FRasterize) {
    if (GetImage()) return;
    TKivImage::NeedBitmap();
    const int32_t N = std::max(1, FLines->GetCount());
    // Estimates how many line heights the stored picture covers, counting the gaps. Three lines at
    // spacing 100 make 3 + 2 * 0.5 = 4, so a picture 200 high has a line height of 50.
    const double Lines = N + (N - 1) * double(FLineSpacing) / 200;
    FLineHeight = Lines > 0 ? float(Size.cy / Lines) : 0;
    return;
  }
  // A text whose picture was refused stays without one until its wording
  // or parameters change: it is not laid out, refused and logged again on
  // every frame.
  if ((GetImage() || FPictureRefused) && IsEqualParams()) return;
  CreateBitmap2();
  // Cleared only after the build has read the wording; FTextParams now matches the fields, so
  // IsEqualParams holds until the next change.
  FTextChanged = false;
}

void TKivText::CreateBitmap2() {
  TKivSlide* Slide = GetSlide();
  // CalcRasterScale needs the parent's visible size. The Calculating test keeps this from starting
  // a second calculation inside a running one.
  if (Slide && !Slide->Calculating) Slide->CalcVisSize(false);
  const TFloatSize New = GetDefaultSize();
  // The scale covers the whole box, so it must grow with it for the letters to keep their size: if
  // a second line takes the natural height from 40 to 80, the ratio is 2 and a Scale.Y of 10
  // becomes 20. The first build and captions use 1.
  const double Ratio = FDefaultSize.cy > 0 && !InButton() ? double(New.cy) / FDefaultSize.cy : 1;
  FDefaultSize = New;
  const double S = CalcRasterScale(New);
  if (!(S > 0)) {
    // No ink or never visible: nothing to show, and no bitmap.
    SetLoadedImage(nullptr, String());
    FBlackBox = {};
    SetSize({0, 0});
    return;
  }
  // The old box was measured at another scale; emptying it makes CalcOriginShift measure again.
  if (S != FRasterScale) FBlackBox = {};
  FRasterScale = S;
  // These three must be set after GetDefaultSize, whose CopyParams resets them, and before
  // BuildIdentifier, which writes them into the string. The shift also needs FRasterScale to be
  // current.
  FTextParams.Scale = S;
  FTextParams.OriginShift = CalcOriginShift();
  FTextParams.ScaleCorrection = Ratio;
  const String ID = BuildIdentifier();
  // Remembered so that LoadParams can tell whether the wording differs from what was built.
  FRawText = Props ? TIniItem::GetData(Props->FindIdent(u"Text")) : TByteString();
  ShadowParams.SetMulti(Props && Props->IsTextTransform());
  BitmapReloaded = true;
  TKivSlideHost* Host = GetHost();
  TFileAccessor* Accessor = Host ? Host->GetAccessor() : nullptr;
  TImage* Image = Accessor ? Accessor->GetImage(ID) : nullptr;
  // Counts requests, including those that come back refused, but not the early return for a text
  // with nothing to show.
  ++FBuildCount;
  SynchronizeParameters(Image, ID);
  // Without a show's files nothing was asked: the next frame asks again.
  if (!Accessor) FPictureRefused = false;
}

// Takes over Image: it is either stored in the object or released. The shift and ratio are read
// back from the identifier, so they are the values the picture was asked for with.
void TKivText::SynchronizeParameters(TImage* Image, const String& Identifier) {
  TTextParams Parsed = DEFTEXTPARAMS;
  TTextTransformParams Transform;
  TRef<TStringList> Lines = MakeRef<TStringList>();
  StringToTextParams(UnmarkUpperCase(Identifier), Lines.Get(), Parsed, Transform);
  FOriginShift = Parsed.OriginShift;
  const double Ratio = Parsed.ScaleCorrection;
  auto* Store = Image ? dynamic_cast<TTextBitmapStore*>(Image->Store) : nullptr;
  FPictureRefused = !Store;
  if (!Store) {
    // Not a text picture (no ink, refused, or the accessor's placeholder).
    TRefObject::Free(Image);
    SetLoadedImage(nullptr, String());
    TRefObject::Free(std::exchange(FAnimator, nullptr));
    FBlackBox = {};
    SetSize({0, 0});
    return;
  }
  FBlackBox = Store->Store.GetBlackBox(0);
  FLineHeight = float(Store->Store.GetFontHeight());
  SetLoadedImage(Image, Identifier);
  MakeAnimator(Image);
  SetSize({FBlackBox.GetW(), FBlackBox.GetH()});
  FGlyphOffset = {FBlackBox.Left + 1, FBlackBox.Top + 1};
  // ClearAdjustScale holds for one build that yields a picture; a refused one has returned above
  // and leaves the request standing.
  if (!FSkipScaleAdjust)
    AdjustKeyFrameScales(Ratio);
  else
    FSkipScaleAdjust = false;
  // Compares proportions: in a parent of 4 by 3, a text of 5 by 1 is relatively wider and gets
  // fm_Cover. Zero heights are skipped to avoid dividing by them.
  const TFloatSize P = GetParentSize();
  if (!InButton() && Size.cy != 0 && P.cy != 0)
    FitMode = P.cx / P.cy < Size.cx / Size.cy ? fm_Cover : fm_PlaceInto;
  InternalUpdateCoord();
}

void TKivText::MakeAnimator(TImage* Image) {
  TRefObject::Free(std::exchange(FAnimator, nullptr));
  if (!Props || !Props->IsTextTransform()) return;
  double BaseTime = 0, Start = 0, Duration = 0;
  const TByteString Script = Props->GetTextTransformParams(BaseTime);
  Props->GetTextTransformRange(Start, Duration);
  // Relates the script's base time to the keyframe range: a base of 2000 over a range of 1000
  // gives 2. If either is missing, the script keeps its own pace.
  const double Factor = BaseTime > 0 && Duration > 0 ? BaseTime / Duration : 1;
  FAnimator = AllocTextTransformerEx(std::string(Script.View()), Factor);
  if (!FAnimator) return;
  // The store makes its glyph pictures when its bitmap is materialised.
  Image->GetOriginalBitmap();
  auto* Store = dynamic_cast<TTextBitmapStore*>(Image->Store);
  if (!Store) return;
  // A missing item is still added, as an empty one, so that a glyph has the same index in the
  // animator, the glyph images and the sub-shadows.
  for (TTxtBmpItem* Item : Store->LineBitmaps.Items) {
    const TFloatSize Size = Item && Item->Image ? TFloatSize{float(Item->Image->Width()), float(Item->Image->Height())}
                                                : TFloatSize{};
    FAnimator->AddItem(Item ? Item->Pos : TPoint{}, Size, Item ? Item->Line : 0, Item ? Item->Word : 0);
  }
  FAnimator->Finish();
}

double TKivText::AnimationProgress() {
  if (!Props) return -1;
  double Start = 0, Duration = 0;
  Props->GetTextTransformRange(Start, Duration);
  if (!(Duration > 0)) return -1;
  TKivSlide* Slide = GetSlide();
  const double Last = Slide ? Slide->LastTime : FTime;
  // With the slide beginning at 10000, a range starting at 500 and lasting 2000, time 11500 gives
  // 0.5. The result is not clamped: it is negative before the range and above 1 after it.
  const double P = (Last - (GetTimes(kfo_SlideBegin) + Start)) / Duration;
  return std::isfinite(P) ? P : -1;
}

bool TKivText::GetTransAnimated() { return FAnimator && FAnimator->IsAnimated(AnimationProgress()); }

void TKivText::ResetModifiedFlags(bool Recursive) {
  // Remembers whether the glyphs were moving, so InternalUpdateCoord marks one more change after
  // the movement stops and the resting state gets drawn.
  FTransformAnimated = GetTransAnimated();
  TKivImage::ResetModifiedFlags(false);
  (void)Recursive;
}

void TKivText::Preload(T3DDrawer* Drawer) {
  TImage* Image = GetImage();
  auto* Store = Image ? dynamic_cast<TTextBitmapStore*>(Image->Store) : nullptr;
  if (!FAnimator || !Store) {
    TKivImage::Preload(Drawer);
    return;
  }
  // An animated text is drawn from its glyph pictures and their shadows, so these are loaded ahead
  // instead of the whole bitmap.
  if (TShadow* Shadow = GetShadow())
    for (TShadow* Sub : Shadow->SubShadows)
      if (Sub) Sub->Preload(Drawer);
  for (TImage* Glyph : Store->LineImages) PreloadImage(Drawer, Glyph);
}

void TKivText::AdjustKeyFrameScales(double Ratio) {
  if (!Props || Ratio == 1 || !std::isfinite(Ratio) || !(Ratio > 0)) return;
  for (int32_t I = 0; I < Props->KeyFrames.Count; ++I) {
    TKivKeyFrame* Kf = Props->KeyFrames.GetItem(I);
    float X = 0, Y = 0;
    if (!Kf || !Kf->GetValue(ScaleXField, X) || !Kf->GetValue(ScaleYField, Y)) continue;
    // Both axes take the same ratio, which keeps the proportions of the text.
    Kf->SetValue(ScaleYField, float(Y * Ratio));
    Kf->SetValue(ScaleXField, float(X * Ratio));
  }
  TKivSlide* Slide = GetSlide();
  // The current field values still come from the old keyframes; setting the same time again,
  // counted from the slide's beginning, refreshes them.
  Props->SetTime(FTime - (Slide ? Slide->GetTimes(kfo_SlideBegin) : 0), false);
}

// ---- Placement ----------------------------------------------------------------------------

void TKivText::InternalUpdateCoord() {
  const TFloatSize P = GetParentSize();
  const float* const V = FieldValues();
  // Scale.Y is a percentage of the parent's height: 20 in a parent 500 high asks for 100, and a
  // bitmap with a box 400 high then gets Ky = 0.25. With Scale.X at 40, Kx becomes 0.5.
  const double Hp = V[ScaleYField] / 100.0 * P.cy;
  const double BH = FBlackBox.GetH();
  const double Ky = IsReversible(BH) ? Hp / BH : 0;
  const double Kx =
      std::fabs(V[ScaleYField]) < 0.0001 ? V[ScaleXField] * Ky * 0.0001 : V[ScaleXField] * Ky / V[ScaleYField];
  ScaleFactorX = Kx;
  ScaleFactorY = Ky;
  ImplementParentsCoords(Kx, Ky);
  const T3DPoint Origin = ImplementParentZ(P, GetParentCoord());
  // The old basis and, below, the old corner are copied before being overwritten, because the test
  // for a change at the end compares against them.
  const T3DBasis OldBasis = Basis;
  BasisValid = _3DInitBasis(Basis, Origin, TextMatrixRow(WorldMatrix, 0), TextMatrixRow(WorldMatrix, 1),
                            TextMatrixRow(WorldMatrix, 2));
  const TFloatPoint OldCorner = CornerOffset;
  const TFloatPoint C = GetCenterPos();
  CornerOffset = {float(-(0.5 + C.X * 0.005) * Size.cx), float(-(0.5 + C.Y * 0.005) * Size.cy)};
  // Reads the parent's flag, so the parent has to be placed before this object.
  HiddenByAncestor = (ChildrenInvisible && !IsVisibleSide()) || (Parent && Parent->HiddenByAncestor);
  // The flag is only raised here, not lowered, so a change noted earlier in the frame is kept.
  if (!PlacementChanged)
    PlacementChanged = GetOpacity() != SavedOpacity || GetBlur() != SavedBlur || ModifiedDueToColor() ||
                       GetTransAnimated() || FTransformAnimated || !IsEqual3DBasises(OldBasis, Basis) ||
                       !TextSamePoint(OldCorner, CornerOffset);
}

void TKivText::UpdateCoord(bool Recursive) {
  if (FRasterize) {
    TKivImage::UpdateCoord(Recursive);
    return;
  }
  TKivSlide* Slide = GetSlide();
  // CreateBitmap2 can itself start this calculation; leaving here keeps it from coming back into
  // the build.
  if (Slide && Slide->Calculating) return;
  // The order matters: the shadow is made for the current picture, and placement uses the size
  // that the build has set. Placement runs even if nothing was rebuilt, since the object may have
  // moved.
  NeedBitmap();
  NeedShadow();
  InternalUpdateCoord();
}

void TKivText::InternalSetTime(double T, bool AFlag, bool Recursive) {
  // The clock AnimationProgress uses when there is no slide, and the time AdjustKeyFrameScales
  // returns to.
  FTime = T;
  TKivImage::InternalSetTime(T, AFlag, Recursive);
}

// ---- Hit testing ----

bool TKivText::SelfHitTest(const TFloatPoint& ScreenPoint, float& LocalX, float& LocalY) {
  if (!TKivImage::SelfHitTest(ScreenPoint, LocalX, LocalY)) return false;
  TImage* Image = GetImage();
  if (FRasterize || !Image || !Image->Store) return true;
  // Between the lines of a text only the lines' boxes count.
  auto* Rects = Image->Store->FindTag<TRectListWrapper>();
  if (!Rects) return true;
  // Subtracting the corner moves the point from the pivot to the bitmap's corner: in a centred
  // text 200 wide the corner is at -100, so a local X of -100 becomes 0.
  return PtInRectList(Rects->List, int32_t(std::nearbyint(LocalX - CornerOffset.X)),
                      int32_t(std::nearbyint(LocalY - CornerOffset.Y)));
}

// ---- Drawing ------------------------------------------------------------------------------

float TKivText::GetObjectOpacity() {
  // Both opacities are percentages, so a button at 50 with a caption at 50 gives 25.
  if (InButton()) return Parent->GetOpacity() * GetOpacity() / 100;
  return TKivImage::GetObjectOpacity();
}

TBitmapExtParams TKivText::GetImageParams(T3DDrawer* Drawer) {
  TBitmapExtParams P = TKivImage::GetImageParams(Drawer);
  P.ApplyColor = true;
  P.Color = IsPlainText(this) ? ProfiledColor() : CL_WHITE;
  // A drawn text shows its whole bitmap; a rasterized one is a picture.
  if (!FRasterize) P.SourceRect = {};
  return P;
}

float TKivText::ShadowScale() {
  double H = FLineHeight;
  // The line height is halved once per mip level, to match the smaller image: 400 at level 2
  // becomes 100, which gives 100 / 400 * 1.1 = 0.275. The clamp keeps the shift count valid.
  if (MipIndex > 0) H = double(int64_t(std::nearbyint(H)) >> std::clamp(MipIndex, 0, 62));
  return float(H / 400 * 1.1);
}

float TKivText::ShadowDistScale() { return float(std::nearbyint(FLineHeight * 3.0)); }

void TKivText::InternalDraw(T3DDrawer* Drawer) {
  if (FRasterize) {
    TKivImage::InternalDraw(Drawer);
    return;
  }
  TImage* Image = GetImage();
  if (!Drawer || !Image || GetOpacity() == 0) return;
  // The point of the bitmap that lies on the basis origin: the pivot measured from the corner,
  // moved by the glyph offset and the part of a pixel found at build time.
  const TFloatPoint O{-CornerOffset.X + FGlyphOffset.X + FOriginShift.X,
                      -CornerOffset.Y + FGlyphOffset.Y + FOriginShift.Y};
  if (FAnimator) {
    DrawAnimated(Drawer, O);
    return;
  }
  TBitmapExtParams Params = GetImageParams(Drawer);
  // Drawn before the text so that the shadow lies beneath it. Its distance scale and 3-D flag have
  // to be set before the call.
  if (ShadowEnabled && GetShadow()) {
    TShadow* Shadow = GetShadow();
    Shadow->DistScale = ShadowDistScale();
    Shadow->Params.Is3D = ShadowParams.Is3D;
    Shadow->DrawShadow(Drawer, ShadowDrawColor, Basis.Origin, {O.X, O.Y}, Basis.XAxis, Basis.YAxis, float(ShadowAngle),
                       ShadowDistance, Params.Opacity * ShadowOpacity / 100);
  }
  Params.SourceRect = {};
  Drawer->DrawImage(Image, Basis.Origin, O, Basis.XAxis, Basis.YAxis, Params);
}

void TKivText::DrawAnimated(T3DDrawer* Drawer, const TFloatPoint& O) {
  auto* Store = dynamic_cast<TTextBitmapStore*>(GetImage()->Store);
  if (!Store) return;
  // DrawGlyphOrShadow measures glyph positions from this point, so it must be set before the first
  // glyph.
  FDrawOrigin = O;
  // Brings the glyph parameters to the current time; both loops below read them.
  FAnimator->SetTime(AnimationProgress());
  const TBitmapExtParams Params = GetImageParams(Drawer);
  // The smallest of the three counts, so that an index is valid in each list.
  const int32_t N = std::min({FAnimator->GetCount(), int32_t(FAnimator->Params.size()),
                              int32_t(Store->LineImages.size())});
  TShadow* Shadow = GetShadow();
  // The shadows get a loop of their own before the glyphs, so that no shadow falls on a
  // neighbouring letter.
  if (ShadowEnabled && Shadow && !Shadow->SubShadows.empty()) {
    TBitmapExtParams SP = DEFBITMAPEXTPARAMS;
    SP.Opacity = Params.Opacity * ShadowOpacity / 100;
    SP.ApplyColor = true;
    SP.Color = ShadowDrawColor;
    const float D = ShadowDistScale();
    const T3DPoint A = ApplyAngleAndDistance(ShadowParams.Is3D, Basis.Origin, Basis.XAxis, Basis.YAxis,
                                             float(ShadowAngle), ShadowDistance, D);
    // The offset as a vector in world space, worked out once and shared by the glyphs.
    const T3DVector V{A.X - Basis.Origin.X, A.Y - Basis.Origin.Y, A.Z - Basis.Origin.Z};
    for (int32_t I = 0; I < N && I < int32_t(Shadow->SubShadows.size()); ++I) {
      TShadow* Sub = Shadow->SubShadows[size_t(I)];
      TImage* Glyph = Store->LineImages[size_t(I)];
      if (!Sub || !Glyph) continue;
      const TGlyphAndShadow G = Sub->GetGlyphShadow({Glyph->Width(), Glyph->Height()});
      if (!G.Image) continue;
      const TGlyphDrawParams& GP = FAnimator->Params[size_t(I)];
      // The shadow's distance follows the glyph's own size, so a glyph that shrinks draws its
      // shadow closer.
      const float M = float(GeometricMean(GP.AxisX, GP.AxisY));
      DrawGlyphOrShadow(Drawer, G.Image, G.Offset, {V.X * M, V.Y * M, V.Z * M}, G.Scale, I, SP);
    }
  }
  for (int32_t I = 0; I < N; ++I)
    if (TImage* Glyph = Store->LineImages[size_t(I)]) DrawGlyphOrShadow(Drawer, Glyph, {0, 0}, {0, 0, 0}, 1, I, Params);
}

void TKivText::DrawGlyphOrShadow(T3DDrawer* Drawer, TImage* Image, const TFlatVector& Offset,
                                 const T3DVector& Offset3D, float Scale, int32_t Index,
                                 const TBitmapExtParams& Params) {
  const TGlyphDrawParams& G = FAnimator->Params[size_t(Index)];
  // Skips a glyph that cannot be seen, and a scale that could not be divided by below.
  if (!(G.Opacity > 0) || !IsReversible(Scale)) return;
  // The glyph's pivot in the block, moved into the object's world.
  const T3DPoint Q{G.Pos.X - FDrawOrigin.X, G.Pos.Y - FDrawOrigin.Y, G.Pos.Z};
  const T3DPoint W = _3DPointAtBasis(Basis, Q);
  T3DBasis B = Basis;
  B.Origin = W;
  T3DVector AX = _3DVectorAtBasis(B, G.AxisX), AY = _3DVectorAtBasis(B, G.AxisY);
  // The axes are multiplied by Scale and the pivot point divided by it, so the pivot stays in
  // place: 10 at scale 2 becomes 5, and 5 * 2 is 10 again.
  AX = {AX.X * Scale, AX.Y * Scale, AX.Z * Scale};
  AY = {AY.X * Scale, AY.Y * Scale, AY.Z * Scale};
  TBitmapExtParams GP = Params;
  GP.Opacity = Params.Opacity * G.Opacity;
  GP.SourceRect = {};
  const T3DPoint Origin{W.X + Offset3D.X, W.Y + Offset3D.Y, W.Z + Offset3D.Z};
  const TFloatPoint Point{(G.Center.X + Offset.X) / Scale, (G.Center.Y + Offset.Y) / Scale};
  // Blurring encloses this one picture. The start and the end test the same condition, so they
  // stay paired.
  if (G.Blur > 0) Drawer->StartBlurring();
  Drawer->DrawImage(Image, Origin, Point, AX, AY, GP);
  if (G.Blur > 0) Drawer->EndBlurring(G.Blur * 100, IsInEditor());
}
