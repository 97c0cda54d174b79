// Text comments of pre-5.0 projects: text measurement against HarfBuzz, the
// old comment settings and the "TextComment" block.
#include <gtest/gtest.h>

#include <cmath>

#include "RawHarfBuzz.h"
#include "base/ByteString.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontCache.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vectortext/Vectorizer.h"
#include "ini/IniFile.h"
#include "project/convert/OldTextComments.h"

namespace {

class OldTextComments : public ::testing::Test {
protected:
  void SetUp() override { InstallFontServices(); }
};

// The face is fixed to Arial so that widths can be compared with HarfBuzzWidth(), which looks up
// the same name. Spacing is in pixels of the doubled measure.
TInParams Lines(std::vector<String> L, float Size, int32_t Spacing = 0) {
  TInParams P;
  P.Font.Name = u"Arial";
  P.Font.Size = Size;
  P.Lines = std::move(L);
  P.LineSpacing = Spacing;
  return P;
}

// HarfBuzz's advances of Text shaped over the runs the text layer splits it
// into, in the face it picks for Arial, in whole pixels (ties to even, as
// the layer rounds its carets).
int32_t HarfBuzzWidth(const String& Text, float Size) {
  TFontFace* Face = FindFontFace(u"Arial", false, false, false);
  // The layout is needed for its Runs. Shaping the text in one piece could give other advances
  // than the layer's own, which come from run by run shaping.
  TTextLayout L;
  L.Layout(Face, Size, Text, rdoNone);
  TRawHarfBuzzFont F(Face, Size);
  hb_buffer_t* B = hb_buffer_create();
  // The advances are in 1/64 pixel. They are summed and divided as a float so that rounding
  // happens once, for the whole line.
  const float W = ShapeRunsRaw(F.Font, B, Text, L.Runs) / 64.0f;
  hb_buffer_destroy(B);
  // nearbyint() rounds halves to even in the default rounding mode. std::round() would take them
  // away from zero and differ by a pixel.
  return int32_t(std::nearbyint(W));
}

// The height of one line of the font at Size, as the vectorizer reports it.
int32_t LineHeight(float Size) {
  // ALLOCVECTORIZER is a replaceable function pointer, and this helper needs it set. The last test
  // of this file clears it for a while.
  TRef<TVectorizer> V = TRef<TVectorizer>::Adopt(ALLOCVECTORIZER());
  TFontParams F;
  F.Name = u"Arial";
  F.Size = Size;
  TRef<TTextElementEx> E = TRef<TTextElementEx>::Adopt(V->AllocText(F, u"Wg", 1, 2));
  return E->GetFontSize().Ascent + E->GetFontSize().Descent;
}

// Lists the keys in stored order, without child objects, so a comparison fixes both which keys are
// written and when.
std::string Keys(TIniList* L) {
  std::string S;
  for (int32_t I = 0; I < L->GetCount(); ++I)
    if (L->GetItem(I)->IsIdent()) S += (S.empty() ? "" : ",") + StringToSysPath(L->GetItem(I)->GetName());
  return S;
}

std::string KeyText(TIniList* L, const char16_t* Key) { return StringToSysPath(L->GetString(Key, u"<none>")); }

TEST_F(OldTextComments, SizesAreHalfTheDoubledMeasure) {
  // The old projects' default font is measured in its metric twin.
  EXPECT_EQ(StringToSysPath(FindFontFace(u"Arial", false, false, false)->FamilyName()), "Liberation Sans");
  // Text of size 18 is measured at 36 and the result halved, so the expected values start from the
  // line height at 36.
  const int32_t H36 = LineHeight(36);
  // Guards the comparisons below: if measuring failed and gave 0 everywhere, they would hold
  // without proving anything.
  ASSERT_GT(H36, 30);
  const TOutParams One = GetTextSize(Lines({u"Hello"}, 18));
  EXPECT_EQ(One.Size.cy, H36 / 2);
  EXPECT_EQ(One.HalfHeight, H36 / 2);
  EXPECT_EQ(One.Size.cx, HarfBuzzWidth(u"Hello", 36) / 2);

  const TOutParams Two = GetTextSize(Lines({u"Hello", u"wide second line"}, 18, 10));
  // The spacing is added once, between the two lines and before halving, so 10 adds 5 to the final
  // height. The width is that of the widest line.
  EXPECT_EQ(Two.Size.cy, (H36 + 10 + H36) / 2);
  EXPECT_EQ(Two.Size.cx, HarfBuzzWidth(u"wide second line", 36) / 2);
  // The samples contain letter pairs that fonts often kern or join, such as "AV" and "ffi", where
  // adding up single letter widths would go wrong.
  for (const String& T : {String(u"Office AV waffle"), String(u"x"), String(u"The quick brown fox")})
    EXPECT_EQ(GetTextSize(Lines({T}, 24)).Size.cx, HarfBuzzWidth(T, 48) / 2) << StringToSysPath(T);

  const TOutParams None = GetTextSize(Lines({}, 18));
  EXPECT_EQ(None.Size, (TSize{0, 0}));
  // Without lines the size is 0 x 0, but the half height still comes from the font, so code that
  // divides by it has a usable value.
  EXPECT_EQ(None.HalfHeight, H36 / 2);
}

TRef<TIniFile> Project(const std::string& Main) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString("[main]\n" + Main));
  return Ini;
}

// The start values are ones the reader would not produce, so a test can see which outputs were
// left alone.
struct TRead {
  TOldCommentParams P;
  int32_t Anchor = -1;
  float Offset = -1;
  String Def = u"unset";
};

// The false passed here marks the project's own section; the slide test passes true.
TRead ReadProject(TIniFile* Ini, TSize Size = {800, 600}) {
  TRead R;
  ReadCommentParams(Ini, u"main", R.P, R.Anchor, R.Offset, Size, false, R.Def);
  return R;
}

TEST_F(OldTextComments, ProjectSettings) {
  // The temporary project lives until the end of the full expression, which is long enough since
  // the results are copied into TRead.
  EXPECT_EQ(ReadProject(Project("opt_setcomment=1\nopt_setcommentstyle=4\n").Get()).Def, u"<%SlideIndex%>");
  EXPECT_EQ(ReadProject(Project("opt_setcomment=1\nopt_setcommentstyle=0\n").Get()).Def, u"<%MainImg.FileName%>");
  // Style 5 lies beyond the known ones and gives no macro. Nor does a valid style when
  // opt_setcomment is 0, as the next line checks.
  EXPECT_EQ(ReadProject(Project("opt_setcomment=1\nopt_setcommentstyle=5\n").Get()).Def, u"");
  EXPECT_EQ(ReadProject(Project("opt_setcomment=0\nopt_setcommentstyle=4\n").Get()).Def, u"");
  EXPECT_EQ(DefaultCommentMacro(1), u"<%MainImg.FileNameExt%>");
  EXPECT_EQ(DefaultCommentMacro(2), u"<%MainImg.PathName%>");
  EXPECT_EQ(DefaultCommentMacro(3), u"<%MainImg.PathNameExt%>");

  EXPECT_EQ(ReadProject(Project("opt_compos=Right-Bottom\n").Get()).Anchor, 4);
  // The position names are compared with their case: in lower case the name is not recognised and
  // gives 1, the same as a missing key.
  EXPECT_EQ(ReadProject(Project("opt_compos=right-bottom\n").Get()).Anchor, 1);
  EXPECT_EQ(ReadProject(Project("opt_compos=Center\n").Get()).Anchor, 8);
  EXPECT_EQ(ReadProject(Project("").Get()).Anchor, 1);

  TRef<TIniFile> Ini = Project("opt_comm_height=10\nopt_font.size=18\nopt_comm_align=left\nopt_font.color=255\n"
                               "opt_font.style=fsBold,fsItalic\nopt_hideshadow=0\nopt_shadowColor=65280\n");
  const TRead R = ReadProject(Ini.Get());
  EXPECT_EQ(R.P.Text.LineSpacing, 78);  // 1400 / 18 = 77.8
  EXPECT_EQ(R.P.Text.Align, ta_Left);
  // The offset is counted on a scale where half the show's width is 100, so 5 / 800 x 200 = 1.25.
  // The 5 is the default, as the project stores no offset.
  EXPECT_FLOAT_EQ(R.Offset, 1.25f);     // 5 of 800 pixels
  EXPECT_TRUE(R.P.ShadowEnabled);
  TIniSection* M = Ini->FindSection(u"main");
  // Reading the project section also writes the settings back under their new names, which is what
  // the checks from here on look at.
  EXPECT_EQ(KeyText(M, u"Comment_LinesSpacing"), "78");
  EXPECT_EQ(KeyText(M, u"Comment_Align"), "left");
  EXPECT_EQ(KeyText(M, u"Comment_FontName"), "Arial");
  // The font colour stays a plain number, whereas the shadow colour below is rewritten as three
  // components.
  EXPECT_EQ(KeyText(M, u"Comment_FontColor"), "255");
  EXPECT_EQ(KeyText(M, u"Comment_FontStyle"), "Bold,Italic");
  EXPECT_EQ(KeyText(M, u"Comment_Offset"), "1.25");
  EXPECT_EQ(KeyText(M, u"Comment_ShadowColor"), "0,255,0");
  EXPECT_EQ(KeyText(M, u"Comment_Shadow"), "1");
  EXPECT_EQ(KeyText(M, u"opt_defcomment"), "");
  // The old keys stay in place and the new ones are appended in this fixed order.
  EXPECT_EQ(Keys(M),
            "opt_comm_height,opt_font.size,opt_comm_align,opt_font.color,opt_font.style,opt_hideshadow,"
            "opt_shadowColor,opt_defcomment,Comment_FontName,Comment_FontColor,Comment_Blur,Comment_Align,"
            "Comment_LinesSpacing,Comment_FontStyle,Comment_LineHeight,Comment_Offset,Comment_Shadow,"
            "Comment_ShadowSize,Comment_ShadowColor,Comment_ShadowOpacity,Comment_ShadowDistance,"
            "Comment_ShadowAngle,Comment_ShadowSpreadIndex");
  EXPECT_EQ(KeyText(Project("").Get()->GetSection(u"main"), u"Comment_Align"), "<none>");
}

TEST_F(OldTextComments, SlideSettingsLeaveTheProjectValuesAlone) {
  TRef<TIniFile> Ini = Project("opt_compos=Top\n");
  Ini->LoadFromText(Data2ByteString("[Slide1]\ncomm_position=Left\nshadow_hide=0\nfont.size=20\ncomm_align=Right\n"));
  // Offset is set to 7 beforehand and Def holds "unset". Both must come back unchanged, because a
  // slide has no such settings of its own.
  TRead R;
  R.Offset = 7;
  ReadCommentParams(Ini.Get(), u"Slide1", R.P, R.Anchor, R.Offset, {800, 600}, true, R.Def);
  EXPECT_EQ(R.Anchor, 7);
  EXPECT_EQ(R.P.Text.Align, ta_Right);
  EXPECT_EQ(R.P.Text.Font.Size, 20);
  EXPECT_EQ(R.Offset, 7);
  EXPECT_EQ(R.Def, u"unset");
  // Unlike the project section, a slide's section gets no converted keys; the values go out
  // through the parameters alone.
  EXPECT_EQ(Keys(Ini->FindSection(u"Slide1")), "comm_position,shadow_hide,font.size,comm_align");
}

TEST_F(OldTextComments, BlockKeysAndPlacement) {
  TRef<TIniFile> Ini = Project("opt_comm_offset=5\nopt_compos=Bottom\nopt_hideshadow=0\n");
  TRead R = ReadProject(Ini.Get());
  R.P.Text.Lines = {u"First", u"Second"};
  TIniSection* Slide = Ini->GetSection(u"Slide1");
  // The 5 is the height of one text line in percent of the show, and the last argument is the
  // width to height ratio.
  WriteTextCommentObject(Slide, R.Anchor, R.P, true, false, u"TextComment", R.Offset, 5, 800.f / 600.f);
  TIniObject* B = Slide->FindObject(u"TextComment");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(StringToSysPath(B->GetValue()), "TextComment");
  EXPECT_EQ(Keys(B),
            "GUID,FitMode,PosMode,CenterMode,DeltaTime1,DeltaTime2,SimpleBlure,AutoFontQuality,Text,"
            "MaxVisibleWidth,MaxVisibleHeight,BitmapSize,ShadowEnable,ShadowSize,ShadowColor,ShadowOpacity,"
            "ShadowDistance,ShadowAngle,ShadowSpreadIndex,TextColor,FontName,FontStyle,TextAlign,LineSpacing");
  // Comment lines are joined by real line breaks here, not by the "^&" used for old slide objects.
  EXPECT_EQ(KeyText(B, u"Text"), "\"First\r\nSecond\"");
  EXPECT_EQ(KeyText(B, u"TextAlign"), "Center");
  EXPECT_EQ(KeyText(B, u"FitMode"), "Cover");
  EXPECT_EQ(KeyText(B, u"ShadowEnable"), "1");
  TIniObject* K = B->FindObject(u"KeyPoint1");
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(Keys(K), "Time,Origin,Angle,Opacity,ScaleX,ScaleY,Position,CenterPos");
  // Bottom is 100 on the vertical scale, less the offset of 5 / 800 x 200 = 1.25. The centre
  // position 0,100 below ties the lower edge of the block to that point, so more lines grow
  // upwards.
  EXPECT_EQ(KeyText(K, u"Position"), "0,98.75");
  EXPECT_EQ(KeyText(K, u"CenterPos"), "0,100");
  const TOutParams M = GetTextSize(R.P.Text);
  EXPECT_EQ(KeyText(B, u"BitmapSize"), std::to_string(M.Size.cx) + "," + std::to_string(M.Size.cy));
  // The block's height divided by that of one line, times 5 percent. The width on the next line is
  // also divided by 4 / 3 to become a share of the show's width.
  EXPECT_NEAR(std::stod(KeyText(K, u"ScaleY")), M.Size.cy * 5.0 / M.HalfHeight, 1e-4);
  EXPECT_NEAR(std::stod(KeyText(B, u"MaxVisibleWidth")), M.Size.cx * 5.0 / M.HalfHeight / (800.0 / 600.0), 1e-4);

  // A second call updates the same block.
  R.P.Text.Lines = {u"Only"};
  WriteTextCommentObject(Slide, R.Anchor, R.P, false, false, u"TextComment", R.Offset, 5, 800.f / 600.f);
  // The block is found again by its name, so no second one appears and the pointer B stays valid
  // for the next check.
  EXPECT_EQ(TObjectList::GetCount(Slide->Objects), 1);
  EXPECT_EQ(KeyText(B, u"Text"), "\"Only\"");
}

TEST_F(OldTextComments, NothingUndefinedIsWrittenWithoutMeasures) {
  // No vectorizer: every measure is 0; a working size of no width.
  const TAllocVectorizerFunc Saved = ALLOCVECTORIZER;
  // The allocator is a global that the other tests depend on, so it is cleared just for the calls
  // below.
  ALLOCVECTORIZER = nullptr;
  TRef<TIniFile> Ini = Project("opt_shadowSize=4\nopt_hideshadow=0\n");
  // The stored shadow size of 4 matters here: with a line height of 0 the distance would become 4
  // divided by nothing.
  TRead R = ReadProject(Ini.Get(), {0, 0});
  R.P.Text.Lines = {u"x"};
  WriteTextCommentObject(Ini->GetSection(u"Slide1"), R.Anchor, R.P, true, false, u"TextComment", R.Offset, 5, 0);
  // Restored before the first ASSERT, which could otherwise leave the test early and take the
  // vectorizer away from those that follow.
  ALLOCVECTORIZER = Saved;
  TByteString Text;
  ASSERT_TRUE(Ini->SaveToValueString(Text));
  const std::string S = StringToSysPath(Text.ToString());
  for (const char* Bad : {"nan", "inf", "NaN", "Inf"}) EXPECT_EQ(S.find(Bad), std::string::npos) << Bad << "\n" << S;
  TIniSection* M = Ini->FindSection(u"main");
  // A show of no width gives an offset of 0 instead of a division by zero, and the shadow distance
  // follows the same rule.
  EXPECT_EQ(KeyText(M, u"Comment_Offset"), "0");
  EXPECT_EQ(KeyText(M, u"Comment_ShadowDistance"), "0");
  // Without a measured size or a ratio the scale falls back to 100.
  EXPECT_EQ(KeyText(Ini->FindSection(u"Slide1")->FindObject(u"TextComment")->FindObject(u"KeyPoint1"), u"ScaleX"), "100");
}

}  // namespace
