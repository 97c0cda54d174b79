/*
 * Reads the text comment settings of an old project, measures their text and writes the result as
 * keys of a section or as a comment block of a slide. ReadCommentParams fills a TOldCommentParams,
 * which WriteTextCommentObject later turns into the block; both lean on GetTextSize for the height
 * of a line. Reading leaves Params.Text.Lines as it was, so the lines must be in place before the
 * block is written. The font size passes through OldFontSize first, because the line spacing is
 * divided by it.
 */
#include "project/convert/OldTextComments.h"

#include <algorithm>
#include <cmath>

#include "base/ByteString.h"
#include "base/StringList.h"
#include "graphics/vectortext/Vectorizer.h"
#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/imagery/TextBitmapStore.h"
#include "slideshow/imagery/TextComments.h"
#include "slideshow/imagery/TextIdentParser.h"

namespace {

// One line measured: its advance and the font's height.
struct TOldLineMeasure {
  int32_t Width = 0;
  int32_t Height = 0;
};

// V must not be null. The text element is adopted, so it is released on return, and a failed
// allocation yields 0 x 0. The height comes from the font's ascent and descent, not from the
// glyphs in Line.
TOldLineMeasure MeasureOldLine(TVectorizer* V, const TFontParams& Font, const String& Line) {
  TRef<TTextElementEx> E = TRef<TTextElementEx>::Adopt(V->AllocText(Font, Line, 1, int32_t(Line.size())));
  if (!E) return {};
  const TFontSize FS = E->GetFontSize();
  return {E->GetWidthEx(0, int32_t(Line.size())), FS.Ascent + FS.Descent};
}

// Nearest integer, a half to the even neighbour; 0 for what is not finite.
int32_t RoundEvenOrZero(float V) { return std::isfinite(V) && std::fabs(V) < 2e9f ? int32_t(std::lrintf(V)) : 0; }

// The position in this array is the style number, so the order must stay, and
// DefaultCommentMacro's upper bound of 4 must follow the array's length.
constexpr const char16_t* CommentMacros[5] = {u"<%MainImg.FileName%>", u"<%MainImg.FileNameExt%>",
                                               u"<%MainImg.PathName%>", u"<%MainImg.PathNameExt%>",
                                               u"<%SlideIndex%>"};

}  // namespace

// The test is written as a negation so that NaN, which fails every comparison, also ends at the
// default size.
float OldFontSize(double Size) {
  // A font of no size (0, or below: the text element would lay it out at
  // no size or mirrored) is measured and spaced at the default size.
  if (!(Size > 0)) {
    TellDefaultFontSize();
    return DefaultFontSize;
  }
  return float(std::min(Size, MaxOldFontSize));
}

// Params is taken by value: the doubled font size and the cut lines below never reach the caller's
// settings.
TOutParams GetTextSize(TInParams Params) {
  TOutParams R;
  TRef<TVectorizer> V = TRef<TVectorizer>::Adopt(ALLOCVECTORIZER ? ALLOCVECTORIZER() : nullptr);
  if (!V) return R;
  // Measuring at twice the size and halving at the end keeps finer steps than measuring whole
  // pixels at the plain size.
  Params.Font.Size *= 2;
  // Taken from a fixed sample, so the line height is known even when Lines is empty.
  R.HalfHeight = MeasureOldLine(V.Get(), Params.Font, u"Wg").Height / 2;
  // A text beyond what is laid out for drawing is measured as it is drawn:
  // its first lines and characters.
  (void)CutTextToLayoutLimits(Params.Lines);
  // The sum is kept in 64 bits until it has been halved.
  int64_t Height = 0;
  int32_t Width = 0;
  for (size_t I = 0; I < Params.Lines.size(); ++I) {
    const TOldLineMeasure M = MeasureOldLine(V.Get(), Params.Font, Params.Lines[I]);
    // Spacing goes between lines only. Two lines of height 40 with a spacing of 16 make 40 + 16 +
    // 40 = 96, reported as 48.
    if (I > 0) Height += Params.LineSpacing;
    Height += M.Height;
    Width = std::max(Width, M.Width);
  }
  R.Size = {Width / 2, int32_t(Height / 2)};
  return R;
}

String DefaultCommentMacro(int32_t Style) { return Style >= 0 && Style <= 4 ? String(CommentMacros[Style]) : String(); }

void ReadCommentParams(TIniFile* Ini, const String& Section, TOldCommentParams& Params, int32_t& CommentAnchor,
                       float& CommentOffset, const TSize& WorkSize, bool SlideMode, String& DefComment) {
  const String P = SlideMode ? u"" : u"opt_";
  String PositionName;
  if (!SlideMode) {
    PositionName = Ini->ReadString(Section, u"opt_compos", u"");
    // The key says whether the shadow is hidden, hence the negation; a missing key means no
    // shadow.
    Params.ShadowEnabled = !Ini->ReadBool(Section, u"opt_hideshadow", true);
    Params.ShadowColor = IntToFColor(Ini->ReadInteger(Section, u"opt_shadowColor", 0));
    Params.ShadowDistance = Ini->ReadInteger(Section, u"opt_shadowSize", 0);
    DefComment = Ini->ReadBool(Section, u"opt_setcomment", false)
                     ? DefaultCommentMacro(Ini->ReadInteger(Section, u"opt_setcommentstyle", -1))
                     : String();
  } else {
    PositionName = Ini->ReadString(Section, u"comm_position", u"");
    Params.ShadowEnabled = !Ini->ReadBool(Section, u"shadow_hide", true);
    Params.ShadowColor = IntToFColor(Ini->ReadInteger(Section, u"shadow_Color", 0));
    Params.ShadowDistance = Ini->ReadInteger(Section, u"shadow_Size", 0);
  }
  // An unknown position name keeps anchor 1; otherwise the anchor is the name's index in
  // TEXTPOSITIONS.
  CommentAnchor = 1;
  for (int32_t I = 0; I < 9; ++I)
    if (PositionName == TEXTPOSITIONS[I]) CommentAnchor = I;

  TFontParams& Font = Params.Text.Font;
  Font.Name = Ini->ReadString(Section, P + u"font.name", u"Arial");
  // Must be set before the line spacing below, which divides by it; a size of 0 or less has been
  // replaced by then.
  Font.Size = OldFontSize(Ini->ReadInteger(Section, P + u"font.size", 18));
  Font.Style = ReadOldFontStyle(Ini->FindSection(Section), P + u"font.style", 0);
  Params.Text.Align = TextAlignOf(Ini->ReadString(Section, P + u"comm_align", u""), ta_Center);
  // A comm_height of 2 at font size 18 gives 2 * 140 / 18 = 15.56, stored as 16.
  Params.Text.LineSpacing =
      RoundEvenOrZero(float(Ini->ReadInteger(Section, P + u"comm_height", 0) * 140) / Font.Size);
  // The raw number is kept because project mode writes it back unchanged as Comment_FontColor.
  const int32_t C = Ini->ReadInteger(Section, P + u"font.color", 0);
  Params.TextColor = IntToFColor(C);
  Params.SimpleBlur = false;

  Params.ShadowAngle = 45;
  Params.ShadowSize = 0;
  Params.ShadowOpacity = 100;
  Params.ShadowSpreadIndex = 0;

  // Only HalfHeight is used here, and it does not depend on the lines.
  const TOutParams M = GetTextSize(Params.Text);
  // A font that measures no height leaves the distance at 0.
  Params.ShadowDistance = M.HalfHeight != 0 ? Params.ShadowDistance / M.HalfHeight * 100 / 3 : 0;
  // Slide mode ends here, before WorkSize is used or any key is written.
  if (SlideMode) return;

  // An offset of 5 on a width of 1000 gives 5 / 1000 * 200 = 1. A width of 0 gives infinity or
  // NaN, which the next line turns into 0.
  const float Offset = float(Ini->ReadInteger(Section, P + u"comm_offset", 5)) / float(WorkSize.cx) * 200;
  CommentOffset = std::isfinite(Offset) ? Offset : 0;
  const double LineHeight = WorkSize.cy != 0 ? double(M.HalfHeight) / WorkSize.cy * 100 : 0;
  Ini->WriteString(Section, u"opt_defcomment", DefComment);
  Ini->WriteString(Section, u"Comment_FontName", Font.Name);
  Ini->WriteInteger(Section, u"Comment_FontColor", C);
  Ini->WriteBool(Section, u"Comment_Blur", false);
  // The alignment is written as the text found, not as the decoded value, with center standing in
  // for a missing key.
  Ini->WriteString(Section, u"Comment_Align", Ini->ReadString(Section, P + u"comm_align", u"center"));
  Ini->WriteInteger(Section, u"Comment_LinesSpacing", Params.Text.LineSpacing);
  Ini->WriteString(Section, u"Comment_FontStyle", ToStyle(Font.Style));
  Ini->WriteFloat(Section, u"Comment_LineHeight", LineHeight);
  Ini->WriteFloat(Section, u"Comment_Offset", CommentOffset);
  Ini->WriteBool(Section, u"Comment_Shadow", Params.ShadowEnabled);
  Ini->WriteFloat(Section, u"Comment_ShadowSize", 0);
  Ini->WriteString(Section, u"Comment_ShadowColor", Float2Str_(Params.ShadowColor.R) + u"," +
                                                        Float2Str_(Params.ShadowColor.G) + u"," +
                                                        Float2Str_(Params.ShadowColor.B));
  Ini->WriteFloat(Section, u"Comment_ShadowOpacity", 100);
  // This is the converted distance, not the number stored under opt_shadowSize.
  Ini->WriteFloat(Section, u"Comment_ShadowDistance", Params.ShadowDistance);
  Ini->WriteFloat(Section, u"Comment_ShadowAngle", 45);
  Ini->WriteInteger(Section, u"Comment_ShadowSpreadIndex", 0);
}

// Text size, bitmap size and scale are refreshed on each call, while shadow, font, colours and
// placement change only when Full is set, so a partial update keeps what the block already holds
// there.
void WriteTextCommentObject(TIniList* Slide, int32_t CommentAnchor, const TOldCommentParams& Params, bool Full,
                            bool KeepText, const String& Name, float CommentOffset, float L, float A) {
  if (!Slide) return;
  // A block already in the newer form wins; the loop below looks for the older form only when this
  // finds none.
  TIniObject* B = FindTextCommentObject(Slide);
  // The block this reader wrote before, not yet turned into a "Text" block.
  for (TIniObject* O = Slide->FindFirstObject(); O && !B; O = TIniList::FindNextObject(O))
    if (O->IsEqual(u"TextComment", false)) B = O;
  if (!B) {
    B = new TIniObject(Slide, Name, u"TextComment");
    B->SetString(u"GUID", GUID2Str(CreateGUID()));
    B->SetString(u"FitMode", u"Cover");
    B->SetString(u"PosMode", u"Percent");
    B->SetString(u"CenterMode", u"Percent");
    B->GetIdent(u"DeltaTime1")->SetInt(0);
    B->GetIdent(u"DeltaTime2")->SetInt(0);
    // A new block has no settings to keep, so everything is written whatever the caller asked for.
    Full = true;
  }
  B->GetIdent(u"SimpleBlure")->SetBool(Params.SimpleBlur);
  B->GetIdent(u"AutoFontQuality")->SetBool(true);
  // With KeepText the stored text stays, yet Params.Text.Lines is still what gets measured below,
  // so it has to match that text for the sizes to fit.
  if (!KeepText) {
    TRef<TStringList> Lines = MakeRef<TStringList>();
    for (const String& S : Params.Text.Lines) Lines->Add(S);
    B->SetString(u"Text", Strings2Str(Lines.Get()));
  }
  const TOutParams M = GetTextSize(Params.Text);
  // K is percent of the show height per measured pixel. With L 5, HalfHeight 20, a block of 400 x
  // 48 and A 1.6, K is 0.25, MaxW is 400 * 0.25 / 1.6 = 62.5 and MaxH is 12.
  const float K = L / float(M.HalfHeight);
  const float MaxW = float(M.Size.cx) * K / A, MaxH = float(M.Size.cy) * K;
  // A line of no height or a show of no width gives no scale: the plain
  // defaults stay.
  const bool Scaled = std::isfinite(MaxW) && std::isfinite(MaxH);
  B->GetIdent(u"MaxVisibleWidth")->SetFloat(Scaled ? MaxW : 0);
  B->GetIdent(u"MaxVisibleHeight")->SetFloat(Scaled ? MaxH : 0);
  // The measured pixels are stored even when no scale could be derived.
  B->GetIdent(u"BitmapSize")->SetData(IntListToByteString({M.Size.cx, M.Size.cy}, 0, 2));
  if (Full) {
    B->GetIdent(u"ShadowEnable")->SetBool(Params.ShadowEnabled);
    B->GetIdent(u"ShadowSize")->SetFloat(Params.ShadowSize);
    B->SetString(u"ShadowColor", ColorToRGBText(Params.ShadowColor));
    B->GetIdent(u"ShadowOpacity")->SetFloat(Params.ShadowOpacity);
    B->GetIdent(u"ShadowDistance")->SetFloat(Params.ShadowDistance);
    B->GetIdent(u"ShadowAngle")->SetFloat(Params.ShadowAngle);
    B->GetIdent(u"ShadowSpreadIndex")->SetInt(Params.ShadowSpreadIndex);
    B->SetString(u"TextColor", ColorToRGBText(Params.TextColor));
    B->SetString(u"FontName", Params.Text.Font.Name);
    B->SetString(u"FontStyle", ToStyle(Params.Text.Font.Style));
    // The index is capped at 2, so a higher alignment value takes the name at index 2.
    B->SetString(u"TextAlign", TEXTALIGNS[std::min<int32_t>(Params.Text.Align, 2)]);
    B->GetIdent(u"LineSpacing")->SetInt(Params.Text.LineSpacing);
  }
  TIniObject* KP = CommentKeyPoint(B);
  // Both axes take the height's percentage, which keeps the scale uniform; without a usable scale
  // it is 100, not the 0 written for the visible sizes.
  KP->GetIdent(u"ScaleX")->SetFloat(Scaled ? MaxH : 100);
  KP->GetIdent(u"ScaleY")->SetFloat(Scaled ? MaxH : 100);
  if (Full) WriteCommentPlacement(KP, TTextCommentAlign(CommentAnchor), CommentOffset);
}
