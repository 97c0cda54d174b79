/*
 * Finds, copies, writes, rescales and draws a slide's text comment, which in the slide's ini tree
 * is the Text object with IsComment set. CommentToIniFile creates or updates that block and its
 * first key point. The ScaleTextComment functions multiply key point scales by the ratio of two
 * layout heights, so that the letters keep their size when the text changes. GetCommentBitmap
 * draws straight from the parameters and does not touch the ini tree. Layouts need an installed
 * vectorizer; without one the heights are 0, the scales stay and nothing is drawn.
 */
#include "slideshow/imagery/TextComments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/ops/BitmapOps.h"
#include "graphics/vectortext/VectorText.h"
#include "graphics/vectortext/Vectorizer.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "slideshow/imagery/DropShadow.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "slideshow/imagery/VectorTextProducer.h"

const char16_t* const TEXTPOSITIONS[9] = {u"Left-Top",     u"Top",         u"Right-Top", u"Right", u"Right-Bottom",
                                          u"Bottom",       u"Left-Bottom", u"Left",      u"Center"};
// Indexed by the value of TTextAlign, both when CommentToIniFile writes a name and when
// TextAlignOf reads one, so the order must follow the enum.
const char16_t* const TEXTALIGNS[3] = {u"Left", u"Center", u"Right"};

namespace {

bool IsOfType(const TIniItem* O, const char16_t* Type) { return O && O->IsEqual(Type, false); }

TRef<TStringList> ToStringList(const std::vector<String>& Lines) {
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const String& S : Lines) L->Add(S);
  return L;
}

void SetFloat(TIniList* L, const char16_t* Key, double V) { L->GetIdent(Key)->SetFloat(V); }
void SetInt(TIniList* L, const char16_t* Key, int32_t V) { L->GetIdent(Key)->SetInt(V); }
void SetBool(TIniList* L, const char16_t* Key, bool V) { L->GetIdent(Key)->SetBool(V); }

// Vector text of the lines; nil while no vectorizer is installed.
TVectorText* NewCommentText(const TFontParams& Font, TStringList* Lines) {
  return ALLOCVECTORIZER ? AllocVectorText(Font, Lines) : nullptr;
}

// The layout's height at scale 1 with the line spacing, or 0.
float LinesHeight(const TFontParams& Font, const std::vector<String>& Lines, int32_t Spacing) {
  // Scale 1 is enough, as callers only use the ratio of two such heights.
  TRef<TStringList> L = ToStringList(Lines);
  TRef<TVectorText> T = TRef<TVectorText>::Adopt(NewCommentText(Font, L.Get()));
  return T ? T->GetBmpSize(1.0, float(Spacing)).cy : 0.f;
}

// The search of FindTextCommentObject over one list.
void SearchComment(TIniList* List, TIniObject*& Result) {
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (IsOfType(O, u"Text") && TIniItem::ToBool(O->FindIdent(u"IsComment"), false)) {
      Result = O;
      return;
    }
    // Searches nested objects too, other Text objects included; only key points are not entered.
    if (!IsOfType(O, u"KeyPoint")) SearchComment(O, Result);
  }
}

}  // namespace

TIniObject* FindTextCommentObject(TIniList* List) {
  TIniObject* Result = nullptr;
  if (List) SearchComment(List, Result);
  return Result;
}

void CopyComment(TIniList* Source, TIniList* Dest) {
  TIniObject* S = FindTextCommentObject(Source);
  TIniObject* D = FindTextCommentObject(Dest);
  // Without a block in the destination there is nothing to take the copy.
  if (!S || !D || S == D) return;
  D->Assign(S);
  // The copy gets an identity of its own, so source and destination do not share a GUID.
  D->SetString(u"GUID", GUID2Str(CreateGUID()));
}

void GetTextFromTextComment(TIniList* List, std::vector<String>& Lines) {
  // Emptied before the search, so a list without a comment gives no lines rather than the caller's
  // old ones.
  Lines.clear();
  TIniObject* B = FindTextCommentObject(List);
  if (!B) return;
  TRef<TStringList> L = MakeRef<TStringList>();
  // The stored value is one escaped INI string: first unescaped, then split into lines.
  Str2Strings(IniValue2Text(TIniItem::GetData(B->FindIdent(u"Text"))), L.Get());
  for (int32_t I = 0; I < L->GetCount(); ++I) Lines.push_back(L->GetString(I));
}

TIniObject* CommentKeyPoint(TIniList* Block) {
  TIniObject* K = nullptr;
  for (TIniObject* O = Block->FindFirstObject(); O && !K; O = TIniList::FindNextObject(O))
    if (IsOfType(O, u"KeyPoint")) K = O;
  // Created under Block, which then holds it; callers get a pointer into the tree and do not free
  // it.
  if (!K) K = new TIniObject(Block, u"KeyPoint1", u"KeyPoint");
  // Set for a found key point as well as for a new one. Position and scale are not touched here,
  // so an existing block keeps them unless the caller writes them.
  SetInt(K, u"Time", 0);
  K->SetString(u"Origin", u"SlideBegin");
  SetInt(K, u"Angle", 0);
  SetInt(K, u"Opacity", 100);
  return K;
}

void WriteCommentPlacement(TIniList* KeyPoint, TTextCommentAlign Anchor, float Offset) {
  TFloatPoint Pos, Center;
  // One anchor and offset give both points, so the two entries are written together to stay
  // matched.
  AlignOffsetToPosition(Anchor, Offset, Pos, Center);
  KeyPoint->GetIdent(u"Position")->SetData(FloatListToByteString({Pos.X, Pos.Y}, 0, 2, 16));
  KeyPoint->GetIdent(u"CenterPos")->SetData(FloatListToByteString({Center.X, Center.Y}, 0, 2, 16));
}

String ColorToRGBText(const TFColor& C) {
  return IntToStr(C.R) + u"," + IntToStr(C.G) + u"," + IntToStr(C.B);
}

TTextAlign TextAlignOf(const String& Text, TTextAlign Default) {
  const String T = WideLowerCase(Text);
  // Lower case on both sides, so "RIGHT" matches "Right" and gives 2; an unknown name gives
  // Default.
  for (int32_t I = 0; I < 3; ++I)
    if (T == WideLowerCase(TEXTALIGNS[I])) return TTextAlign(I);
  return Default;
}

namespace {

// The font and line spacing a comment block lays its text out in.
struct TCommentLayout {
  TFontParams Font;
  int32_t Spacing = 0;
};

TCommentLayout CommentLayout(TIniList* Comment) {
  // Starts from the default font and spacing; a missing FontName or LineSpacing keeps the default,
  // so old blocks can still be measured.
  TCommentLayout R;
  R.Font = DefFontParams();
  if (TIniItem* N = Comment->FindIdent(u"FontName")) R.Font.Name = N->GetValue();
  R.Font.Style = StringToFontStyle(TIniItem::GetValue(Comment->FindIdent(u"FontStyle")));
  R.Spacing = TIniItem::ToInt(Comment->FindIdent(u"LineSpacing"), DEFTEXTPARAMS.LineSpacing);
  return R;
}

// The key points of Comment scaled by NewHeight / OldHeight; nothing
// without a finite ratio.
void ScaleCommentKeyPoints(TIniList* Comment, float OldHeight, float NewHeight) {
  // A zero OldHeight makes this infinite or not a number, which the test below catches before any
  // key point is changed.
  const float Factor = NewHeight / OldHeight;
  // An old text of no height gives no ratio: the key points stay.
  if (!(OldHeight > 0) || !std::isfinite(Factor)) return;
  for (TIniObject* O = Comment->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (!IsOfType(O, u"keypoint")) continue;
    // The scale covers the height of the whole text, so it must grow with the layout: from 100 to
    // 200 high, a ScaleX of 30 becomes 60 and each line keeps its size. A missing entry counts as
    // 100.
    for (const char16_t* Key : {u"ScaleX", u"ScaleY"})
      SetFloat(O, Key, double(Factor * float(TIniItem::ToFloat(O->FindIdent(Key), 100))));
  }
}

std::vector<String> CommentLines(const String& Text) {
  TRef<TStringList> L = MakeRef<TStringList>();
  Str2Strings(Text, L.Get());
  std::vector<String> Lines;
  for (int32_t I = 0; I < L->GetCount(); ++I) Lines.push_back(L->GetString(I));
  return Lines;
}

}  // namespace

void ScaleTextComment(TIniList* Comment, const std::vector<String>& Lines) {
  if (!Comment) return;
  const TCommentLayout L = CommentLayout(Comment);
  // The old height comes from the text still in the block, so this has to run before the new text
  // is stored. Both heights use the block's current font and spacing, which leaves the change of
  // text as the only difference.
  const std::vector<String> Old = CommentLines(IniValue2Text(TIniItem::GetData(Comment->FindIdent(u"Text"))));
  ScaleCommentKeyPoints(Comment, LinesHeight(L.Font, Old, L.Spacing), LinesHeight(L.Font, Lines, L.Spacing));
}

void ScaleTextComment(TIniList* Comment, TStringList* NewLines) {
  if (!Comment || !NewLines) return;
  std::vector<String> Lines;
  for (int32_t I = 0; I < NewLines->GetCount(); ++I) Lines.push_back(NewLines->GetString(I));
  ScaleTextComment(Comment, Lines);
}

void ScaleTextCommentEx(TIniList* OldComment, TIniList* NewComment) {
  if (!OldComment || !NewComment) return;
  // Each text as stored, in its own comment's font and spacing.
  const TCommentLayout OL = CommentLayout(OldComment), NL = CommentLayout(NewComment);
  // Only NewComment's key points change; OldComment just supplies the height to compare with.
  ScaleCommentKeyPoints(NewComment,
                        LinesHeight(OL.Font, CommentLines(TIniItem::GetValue(OldComment->FindIdent(u"Text"))), OL.Spacing),
                        LinesHeight(NL.Font, CommentLines(TIniItem::GetValue(NewComment->FindIdent(u"Text"))), NL.Spacing));
}

void CommentToIniFile(TIniList* List, TTextCommentAlign Anchor, const TTextCommentParams& Params, bool Full,
                      bool KeepText, const String& Name, float Offset, float L) {
  if (!List) return;
  TIniObject* B = FindTextCommentObject(List);
  const bool Existed = B != nullptr;
  if (!B) {
    B = new TIniObject(List, Name, u"Text");
    SetBool(B, u"IsComment", true);
    B->SetString(u"GUID", GUID2Str(CreateGUID()));
    B->SetString(u"FitMode", u"Cover");
    B->SetString(u"PosMode", u"Percent");
    B->SetString(u"CenterMode", u"Percent");
    SetInt(B, u"DeltaTime1", 0);
    SetInt(B, u"DeltaTime2", 0);
    // A new block has no style, placement or scale yet, so it gets everything whatever the caller
    // asked for.
    Full = true;
  }
  const TFontParams Font = TextParamsToFontParams(Params.Text);
  if (Full) {
    SetBool(B, u"ShadowEnable", Params.ShadowEnabled);
    SetFloat(B, u"ShadowSize", Params.ShadowSize);
    B->SetString(u"ShadowColor", ColorToRGBText(Params.ShadowColor));
    SetFloat(B, u"ShadowOpacity", Params.ShadowOpacity);
    SetFloat(B, u"ShadowDistance", Params.ShadowDistance);
    SetFloat(B, u"ShadowAngle", Params.ShadowAngle);
    SetInt(B, u"ShadowSpreadIndex", Params.ShadowSpreadIndex);
    B->SetString(u"TextColor", ColorToRGBText({Params.Text.Color.B, Params.Text.Color.G, Params.Text.Color.R}));
    B->SetString(u"FontName", Params.Text.FontName);
    B->SetString(u"FontStyle", ToStyle(Params.Text.Style));
    // The cap keeps an alignment value above 2 within the three names.
    B->SetString(u"TextAlign", TEXTALIGNS[std::min<int32_t>(Params.Text.Align, 2)]);
    SetFloat(B, u"LineSpacing", Params.Text.LineSpacing);
  }
  TIniObject* K = CommentKeyPoint(B);
  if (Full) {
    WriteCommentPlacement(K, Anchor, Offset);
    TRef<TStringList> Lines = ToStringList(Params.Lines);
    TRef<TVectorText> T = TRef<TVectorText>::Adopt(NewCommentText(Font, Lines.Get()));
    if (T) {
      // L is the wanted height of one line, while the key point stores that of the whole block.
      // With L 5, a font height of 10 and a layout 32 high, the scale is 5 / 10 x 32 = 16.
      const double K1 = double(L) / T->GetFontHeight(1.0);
      const double Scale = K1 * T->GetBmpSize(1.0, float(Params.Text.LineSpacing)).cy;
      // A font of no height gives no scale: the block keeps what it had.
      if (std::isfinite(Scale)) {
        SetFloat(K, u"ScaleX", Scale);
        SetFloat(K, u"ScaleY", Scale);
      }
    }
  } else if (Existed) {
    // Must come before the Text entry is replaced below, because the old height is laid out from
    // that entry.
    ScaleTextComment(B, Params.Lines);
  }
  // KeepText holds back the text alone; style, placement and scale have been handled by now.
  if (!KeepText) {
    TRef<TStringList> Lines = ToStringList(Params.Lines);
    B->GetIdent(u"Text")->SetData(Text2IniValue(Strings2Str(Lines.Get())));
  }
}

namespace {

// Level 0 of Image as a new BGRA8 bitmap, or nil.
TRef<TSysBitmap> Bgra(TImage* Image) {
  TBitmap* B = Image ? Image->GetOriginalBitmap() : nullptr;
  if (!B || B->Width < 1 || B->Height < 1) return nullptr;
  // A converted copy, so the blending below gets BGRA8 whatever format the picture has.
  TRef<TSysBitmap> C = TRef<TSysBitmap>::Adopt(AllocSysBitmap(B->Width, B->Height, PF_BGRA8));
  if (C) C->Assign(B);
  return C;
}

// Draws Src at its own size with its top-left corner at X, Y; for a shadow these are often
// negative.
void Blend(TSysBitmap* Dst, TSysBitmap* Src, int32_t X, int32_t Y) {
  (void)BGRA8_To_BGR8_AlphaDraw(Dst, Src, {X, Y, X + Src->Width, Y + Src->Height}, {0, 0});
}

}  // namespace

void GetCommentBitmap(const TTextCommentParams& Params, float L, const TSize& Size, TSysBitmap* Bitmap) {
  if (!Bitmap) return;
  bool AnyText = false;
  // A comment whose lines are all empty leaves Bitmap untouched and needs no producer.
  for (const String& S : Params.Lines) AnyText = AnyText || !S.empty();
  if (!AnyText) return;
  TRef<TTextProducer> Own;
  // Holds a producer made here until the function ends; one passed in Params stays the caller's.
  TTextProducer* Producer = Params.Producer;
  if (!Producer && ALLOCTEXTPRODUCER) {
    Own = TRef<TTextProducer>::Adopt(ALLOCTEXTPRODUCER());
    Producer = Own.Get();
  }
  if (!Producer) {
    // Said once per process, since this function may run for a great many pictures.
    static std::once_flag Said;
    std::call_once(Said, [] {
      std::fprintf(stderr, "videoconverter: no text producer is installed; text comments are not drawn\n");
    });
    return;
  }
  TRef<TStringList> Lines = ToStringList(Params.Lines);
  TVectorText* T = NewCommentText(TextParamsToFontParams(Params.Text), Lines.Get());
  if (!T) return;
  const double H = T->GetFontHeight(1.0);
  const double Scale = std::fabs(H) >= 0.0001 ? 0.01 * Size.cy * L / H : 1.0;
  // Measured while T is still this function's own; the shadow distance below is a percentage of
  // it.
  const double ScaledHeight = T->GetFontHeight(Scale);
  Producer->SetText(T, true);  // the producer owns T from here
  Producer->LineSpacing = float(Params.Text.LineSpacing);
  Producer->Align = Params.Text.Align;
  const TFColorA Color{Params.Text.Color.B, Params.Text.Color.G, Params.Text.Color.R, 255};
  // The text's own colour at alpha 0, so that soft edges do not pick up a foreign colour.
  const TFColorA Clear{Color.B, Color.G, Color.R, 0};
  const bool Underline = (Params.Text.Style & FontStyleBit(fs_Underline)) != 0;
  TRef<TImage> Text =
      TRef<TImage>::Adopt(Producer->GetBitmapEx(Color, Clear, Underline, false, String(), Scale, {0, 0}));
  TRef<TSysBitmap> TextBmp = Bgra(Text.Get());
  if (!TextBmp) return;
  if (Params.ShadowEnabled) {
    // A producer per drawing: nothing is shared between threads, and the
    // few objects it holds go with it.
    TRef<TShadowProducer> SPRef = MakeRef<TShadowProducer>();
    TShadowProducer* SP = SPRef.Get();
    // Percent to alpha: 40 gives 102, and 120 is held at 255 instead of wrapping round in the
    // byte.
    SP->Color = FColorToFColorA(Params.ShadowColor, uint8_t(std::clamp(std::lround(2.55 * Params.ShadowOpacity), 0L, 255L)));
    SP->GetSpread().SetSpreadIndex(Params.ShadowSpreadIndex);
    // ShadowSize is a percentage of a quarter of the geometric mean of the sides. A text of 400 x
    // 100 has a mean of 200, so a ShadowSize of 20 gives 0.2 x 200 x 0.25 = 10. Multiplying as
    // double keeps the area from overflowing an int.
    SP->Size = Params.ShadowSize * 0.01 * std::sqrt(double(TextBmp->Width) * TextBmp->Height) * 0.25;
    TRef<TImage> Shadow = TRef<TImage>::Adopt(SP->GenerateShadow(Text.Get()));
    if (TRef<TSysBitmap> ShadowBmp = Bgra(Shadow.Get())) {
      const double A = Params.ShadowAngle * M_PI / 180, D = 0.01 * ScaledHeight * Params.ShadowDistance;
      // Has to match the margin GenerateShadow adds, or the shadow lies off its place. With Size
      // 10 it is 25; at angle 0 and a distance of 5 pixels the picture then goes to X = 5 - 25 =
      // -20, Y = -25.
      const int32_t Border = int32_t(std::ceil(2.5 * SP->Size));
      const int32_t X = int32_t(std::lround(std::cos(A) * D)) - Border;
      const int32_t Y = int32_t(std::lround(std::sin(A) * D)) - Border;
      // The shadow picture is larger than the text by the border on every
      // side: its top-left corner lies the border before the offset point.
      Blend(Bitmap, ShadowBmp.Get(), X, Y);
    }
  }
  // Drawn last so that the text covers its shadow.
  Blend(Bitmap, TextBmp.Get(), 0, 0);
}
