// Text comments keep their size on screen when their wording changes: the
// keyframe scales follow the ratio of the new text's height to the old.
#include <gtest/gtest.h>

#include <string>

#include "../SlideIniUtil.h"
#include "base/StringList.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vectortext/GlyphCache.h"
#include "graphics/vectortext/VectorText.h"
#include "slideshow/imagery/TextProducer.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "slideshow/imagery/TextComments.h"

namespace {

class TextCommentScale : public testing::Test {
protected:
  void SetUp() override { InstallFontServices(); }
  void TearDown() override { GlyphStorage()->Clear(); }
  // Height of Lines in the default font named Name at scale 1.
  static double Height(std::initializer_list<String> Lines, const String& Name = u"Arial", int32_t Spacing = 0) {
    TFontParams F = DefFontParams();
    F.Name = Name;
    TRef<TStringList> L = MakeRef<TStringList>();
    for (const String& S : Lines) L->Add(S);
    TRef<TVectorText> T = TRef<TVectorText>::Adopt(AllocVectorText(F, L.Get()));
    return T->GetBmpSize(1.0, float(Spacing)).cy;
  }
  static double Scale(TIniList* Comment, const String& KeyPoint, const String& Key) {
    return TIniItem::ToFloat(Comment->FindObject(KeyPoint)->FindIdent(Key), -1);
  }
};

TEST_F(TextCommentScale, KeyPointsFollowTheNewHeight) {
  TRef<TIniFile> Ini = IniFromText(
      "[Slide]\nobject C:Text\nText=\"One\"\nLineSpacing=50\n"
      "object K1:KeyPoint\nScaleX=40\nScaleY=30\nend\nobject K2:keypoint\nTime=5\nend\n"
      "object V:Image\nScaleX=40\nend\nend\n");
  TIniList* C = FindObjectDeep(Ini->FindSection(u"Slide"), u"C");
  TRef<TStringList> New = MakeRef<TStringList>();
  New->Add(u"One");
  New->Add(u"Two");
  ScaleTextComment(C, New.Get());
  const float F = float(Height({u"One", u"Two"}, u"Arial", 50) / Height({u"One"}, u"Arial", 50));
  EXPECT_GT(F, 2.0f);
  EXPECT_NEAR(Scale(C, u"K1", u"ScaleX"), F * 40, 1e-3);
  EXPECT_NEAR(Scale(C, u"K1", u"ScaleY"), F * 30, 1e-3);
  // Missing scales count as 100 and are written; other objects stay.
  EXPECT_NEAR(Scale(C, u"K2", u"ScaleX"), F * 100, 1e-3);
  EXPECT_NEAR(Scale(C, u"V", u"ScaleX"), 40, 0);
}

TEST_F(TextCommentScale, ReplacedCommentScalesByBothFonts) {
  TRef<TIniFile> Ini = IniFromText(
      "[Slide]\nobject Old:Text\nText=\"A\"\nend\n"
      "object New:Text\nText=\"A\\nB\\nC\"\nFontName=DejaVu Serif\n"
      "object K1:KeyPoint\nScaleX=10\nScaleY=10\nend\nend\n");
  TIniList* Old = FindObjectDeep(Ini->FindSection(u"Slide"), u"Old");
  TIniList* New = FindObjectDeep(Ini->FindSection(u"Slide"), u"New");
  ScaleTextCommentEx(Old, New);
  // The text as stored: "\n" is not a line break here, so the new text is
  // one line in its own font.
  const double F = Height({u"A\\nB\\nC"}, u"DejaVu Serif") / Height({u"A"});
  EXPECT_NEAR(Scale(New, u"K1", u"ScaleY"), float(F) * 10, 1e-3);
}

}  // namespace
