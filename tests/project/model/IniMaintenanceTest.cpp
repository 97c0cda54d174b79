#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "project/model/IniMaintenance.h"

namespace {

std::vector<String> SectionItems(TIniFile* Ini, const String& Section) {
  std::vector<String> R;
  TIniSection* S = Ini->FindSection(Section);
  if (!S) return R;
  for (int32_t I = 0; I < S->GetCount(); ++I)
    if (S->GetItem(I)->IsIdent()) R.push_back(S->GetItem(I)->GetName() + u"=" + S->GetItem(I)->GetValue());
  return R;
}

TEST(ToolbarMergeTest, UserButtonsKeepTheirSettingsNewOnesFollowDroppedOnesGo) {
  TRef<TIniFile> User = IniFromText(
      "[top-left]\nitem1=A01\nitem2=B11\nitem3=C10\n"
      "[top-right]\nitem1=X00\nitem3=Z00\n"        // read up to the gap only
      "[statusbar-left]\nitem1=S11\n");
  TRef<TIniFile> Default = IniFromText(
      "[top-left]\nitem1=A00\nitem2=C00\nitem3=D00\n"
      "[top-right]\nitem1=X99\nitem2=Y99\n"
      "[bottom-left]\nitem1=N00\n"                  // the user has no such section
      "[statusbar-left]\nitem1=S00\n");
  TRef<TIniFile> M = TRef<TIniFile>::Adopt(ImportToolbarIni(User.Get(), Default.Get()));
  EXPECT_EQ(SectionItems(M.Get(), u"top-left"), (std::vector<String>{u"item1=A01", u"item2=C10", u"item3=D00"}));
  EXPECT_EQ(SectionItems(M.Get(), u"top-right"),
            (std::vector<String>{u"item1=X00", u"item3=Z00", u"item2=Y99"}));
  EXPECT_EQ(M->FindSection(u"bottom-left"), nullptr);
  EXPECT_EQ(SectionItems(M.Get(), u"statusbar-left"), (std::vector<String>{u"item1=S11"}));
  // The user's tree is left as it was.
  EXPECT_EQ(SectionItems(User.Get(), u"top-left").size(), 3u);
  EXPECT_EQ(User->ReadString(u"top-left", u"item2", u""), u"B11");
}

TEST(LanguageSubtractTest, RepeatedTextsGoOthersStay) {
  TRef<TIniFile> Lng = IniFromText(
      "[Common]\nBtnOk=OK\nbtncancel=Abbrechen\nSame=Text\nCase=ok\n"
      "[Only]\nKey=Value\n"
      "[menu]\nOpen=Open\n");
  TRef<TIniFile> Base = IniFromText("[common]\nBtnOK=OK\nBtnCancel=Cancel\nCase=OK\nSame=Text\n[Menu]\nOpen=Open\n");
  SubstractLngIni(Lng.Get(), Base.Get());
  EXPECT_EQ(SectionItems(Lng.Get(), u"Common"), (std::vector<String>{u"btncancel=Abbrechen", u"Case=ok"}));
  EXPECT_EQ(SectionItems(Lng.Get(), u"Only"), (std::vector<String>{u"Key=Value"}));
  ASSERT_NE(Lng->FindSection(u"menu"), nullptr);  // an emptied section stays
  EXPECT_TRUE(SectionItems(Lng.Get(), u"menu").empty());
}

TEST(PreviewMacrosTest, SlideNumbersFillTextObjectsButNotKeyPoints) {
  TRef<TIniFile> Ini = IniFromText(
      "[Slide1]\nobject R:Root\n  object T:Text\n    Text=" +
      std::string(Text2IniValue(u"Slide <%slideindex%>\r\nof <%SlidesCount%>, <%SLIDEINDEX%>").View()) +
      "\n    object K:KeyPoint\n      object T2:Text\n        Text=<%SlideIndex%>\n      end\n    end\n"
      "    object T3:text\n      Text=plain\n    end\n  end\n  object I:Image\n    Text=<%SlideIndex%>\n  end\nend\n");
  TIniSection* S = Ini->FindSection(u"Slide1");
  ReplaceMacrosForPreviewPresentation(S, 12, 3);
  TIniObject* Root = S->FindObject(u"R");
  TIniObject* T = Root->FindObject(u"T");
  EXPECT_EQ(IniValue2Text(T->FindIdent(u"Text")->Data), u"Slide 3\r\nof 12, 3");
  EXPECT_EQ(IniValue2Text(T->FindObject(u"K")->FindObject(u"T2")->FindIdent(u"Text")->Data), u"<%SlideIndex%>");
  EXPECT_EQ(IniValue2Text(T->FindObject(u"T3")->FindIdent(u"Text")->Data), u"plain");
  EXPECT_EQ(Root->FindObject(u"I")->FindIdent(u"Text")->GetValue(), u"<%SlideIndex%>");
}

// What is stored holds no macro: a control character splitting a macro is
// dropped by the stored form, so the macro is filled, not left to appear
// once the text is stored; letters that fold to more than one unit before a
// macro do not move the place of the replacement.
TEST(PreviewMacrosTest, TheStoredTextHoldsNoMacro) {
  const struct {
    std::string Raw;  // the "Text" value as the file holds it
    String Stored;    // IniValue2Text of the value afterwards
  } Cases[] = {
      {"<%Slide\tIndex%> of <%Slides\x01" "Count%>", u"3 of 12"},
      {"\xC4\xB0\xC4\xB0 <%SlideIndex%>!", u"\u0130\u0130 3!"},
      {"\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0"
       "\xC4\xB0\xC4\xB0\xC4\xB0\xC4\xB0<%SlideIndex%>",
       String(16, u'\u0130') + u"3"},
      {"<%SlideIndex<%SlideIndex%>%>", u"<%SlideIndex3%>"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Raw);
    TRef<TIniFile> Ini = IniFromText("[Slide1]\nobject R:Root\n  object T:Text\n    Text=" + C.Raw + "\n  end\nend\n");
    TIniSection* S = Ini->FindSection(u"Slide1");
    ReplaceMacrosForPreviewPresentation(S, 12, 3);
    EXPECT_EQ(IniValue2Text(S->FindObject(u"R")->FindObject(u"T")->FindIdent(u"Text")->Data), C.Stored);
  }
}

}  // namespace
