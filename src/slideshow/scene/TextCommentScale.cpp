/*
 * Measures the old and the new wording of a text comment and multiplies the scales in its
 * keyframes by the ratio of the two heights. Both entry points split the texts into lines, lay
 * them out at scale 1 in the font read from the comment, and leave the writing to ScaleKeyPoints.
 * No state is kept between calls, so repeating a call on the same texts multiplies the scales
 * again.
 */
#include "slideshow/scene/TextCommentScale.h"

#include <cmath>

#include "base/StringList.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "project/format/ValueCodecs.h"
#include "graphics/vectortext/VectorText.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "slideshow/imagery/TextProducer.h"
#include "slideshow/imagery/VectorTextProducer.h"

namespace {

struct TCommentFont {
  TFontParams Font;
  int32_t LineSpacing = 0;
};

TCommentFont CommentFont(TIniList* Comment) {
  TCommentFont R;
  R.Font = DefFontParams();
  R.Font.Name = TIniList::GetString(Comment, u"FontName", R.Font.Name);
  R.Font.Style = ReadFontStyle(TIniList::FindIdent(Comment, u"FontStyle"), 0);
  R.LineSpacing = TIniItem::ToInt(TIniList::FindIdent(Comment, u"LineSpacing"), DEFTEXTPARAMS.LineSpacing);
  return R;
}

// The height of Lines laid out in F at scale 1; 0 without a layout.
double TextHeight(const TCommentFont& F, TStringList* Lines) {
  TRef<TVectorText> Text = TRef<TVectorText>::Adopt(AllocVectorText(F.Font, Lines));
  return Text ? double(Text->GetBmpSize(1.0, float(F.LineSpacing)).cy) : 0;
}

// With heights 40 and 60 the factor is 1.5, so a ScaleX of 100 becomes 150.
void ScaleKeyPoints(TIniList* Comment, double OldHeight, double NewHeight) {
  const float Factor = float(NewHeight / OldHeight);
  // The negated comparison also turns away a NaN height, before any key is touched.
  if (!(OldHeight > 0) || !std::isfinite(Factor)) return;
  for (TIniObject* O = Comment->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (O->GetData().CompareStringFoldCase(u"keypoint") != 0) continue;
    for (const char16_t* Key : {u"ScaleX", u"ScaleY"}) {
      TIniItem* Item = O->GetIdent(Key);
      Item->SetFloat(double(Factor * float(Item->ToFloat(100))));
    }
  }
}

}  // namespace

// The old wording is read from the comment itself, so call this before the new lines are stored in
// its Text.
void ScaleTextComment(TIniList* Comment, TStringList* NewLines) {
  if (!Comment || !NewLines) return;
  const TCommentFont F = CommentFont(Comment);
  TRef<TStringList> Old = MakeRef<TStringList>();
  Str2Strings(IniValue2Text(TIniItem::GetData(Comment->FindIdent(u"Text"))), Old.Get());
  ScaleKeyPoints(Comment, TextHeight(F, Old.Get()), TextHeight(F, NewLines));
}

// NewComment must already hold its new Text, since both wordings are read from the objects.
void ScaleTextCommentEx(TIniList* OldComment, TIniList* NewComment) {
  if (!OldComment || !NewComment) return;
  TRef<TStringList> Old = MakeRef<TStringList>(), New = MakeRef<TStringList>();
  Str2Strings(TIniItem::GetValue(OldComment->FindIdent(u"Text")), Old.Get());
  Str2Strings(TIniItem::GetValue(NewComment->FindIdent(u"Text")), New.Get());
  ScaleKeyPoints(NewComment, TextHeight(CommentFont(OldComment), Old.Get()),
                 TextHeight(CommentFont(NewComment), New.Get()));
}
