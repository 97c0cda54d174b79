/*
 * Expands macro texts through the parser and checks both the result and the questions its callback
 * receives. The fixture's callback answers from Values and logs to Asked, so a test fills Values,
 * parses, then reads the log. Asked grows over successive Parse calls, so a test that counts
 * questions after an earlier parse clears it first.
 */
#include "slideshow/scene/MTParser.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct TAsked {
  String Macro;
  int32_t Index;
};

// A parser whose callback answers from Values and records every question.
struct TParserFixture {
  TRef<TMTParser> P = MakeRef<TMTParser>();
  std::map<String, String> Values;
  std::vector<TAsked> Asked;
  TParserFixture() {
    // The callback holds the fixture's address, so a fixture must stay where it was built. A macro
    // without an entry leaves V untouched but is still logged.
    P->OnMacro = [this](const String& M, int32_t I, String& V) {
      Asked.push_back({M, I});
      auto It = Values.find(M);
      if (It != Values.end()) V = It->second;
    };
  }
};

}  // namespace

TEST(MTParser, SlideMacrosInAnyCase) {
  TParserFixture F;
  F.Values = {{u"<%SlideIndex%>", u"3"}, {u"<%SlidesCount%>", u"12"}};
  EXPECT_EQ(F.P->Parse(u"<%SlideIndex%> of <%SlidesCount%>"), u"3 of 12");
  EXPECT_EQ(F.P->Parse(u"<%slideindex%>/<%SLIDESCOUNT%>!"), u"3/12!");
  for (auto& A : F.Asked) EXPECT_EQ(A.Index, 1);
  // Empty text comes back as one space, not as an empty string.
  EXPECT_EQ(F.P->Parse(u""), u" ");
  // Letters whose upper case is longer keep the macros' positions.
  EXPECT_EQ(F.P->Parse(u"\u00DF\uFB00<%slideindex%>\u00DF"), u"\u00DF\uFB003\u00DF");
  EXPECT_EQ(F.P->GetSuffixes().size(), 27u);
}

struct TImgCase {
  const char16_t* Text;
  const char16_t* Expected;
};

class MTParserImage : public testing::TestWithParam<TImgCase> {};

TEST_P(MTParserImage, PictureFacts) {
  TParserFixture F;
  // Picture questions carry only the part from the dot on, and the number travels as Index. File
  // and folder names have no entry here, so they must be cut from PathNameExt.
  F.Values = {{u".PathNameExt%>", u"/home/ann/Trip/IMG_1.JPG"},
              {u".Exif.Date%>", u"2024:05:01 10:20:30"},
              {u".Exif.Time%>", u"2024:05:01 10:20:30"},
              {u".Width%>", u"640"},
              {u".IPTC.City%>", u"Oslo"}};
  EXPECT_EQ(F.P->Parse(GetParam().Text), String(GetParam().Expected));
}

// Both Exif entries hold the same full stamp: Date keeps the part before the space, Time the part
// after it.
INSTANTIATE_TEST_SUITE_P(
    Suffixes, MTParserImage,
    testing::Values(TImgCase{u"<%MainImg1.PathNameExt%>", u"/home/ann/Trip/IMG_1.JPG"},
                    TImgCase{u"<%MainImg1.FileNameExt%>", u"IMG_1.JPG"},
                    TImgCase{u"<%MainImg1.PathName%>", u"/home/ann/Trip/IMG_1"},
                    TImgCase{u"<%MainImg1.FileName%>", u"IMG_1"},
                    TImgCase{u"<%MainImg1.FolderPath%>", u"/home/ann/Trip/"},
                    TImgCase{u"[<%MainImg1.FolderName%>]", u"[Trip]"},
                    TImgCase{u"<%mainimg2.exif.date%>", u"2024:05:01"},
                    TImgCase{u"<%MainImg2.Exif.Time%>", u"10:20:30"},
                    TImgCase{u"<%MainImg1.Width%>x<%MainImg1.IPTC.City%>", u"640xOslo"},
                    TImgCase{u"a<%MainImg1 no suffix", u"a1 no suffix"}));

TEST(MTParser, SlideMacroSpelledByADeletedOpeningIsExpanded) {
  TParserFixture F;
  F.Values = {{u"<%SlideIndex%>", u"3"}, {u"<%SlidesCount%>", u"12"}};
  // The 46-byte text from the fuzz target: deleting the unmatched opening
  // joins "<%Slide" and "Index%>".
  EXPECT_EQ(F.P->Parse(u"<%Slide<%MainImgIndex%>"), u"3");
  // Dropping "<%mainimg" leaves "<%SlidesCount%>", which a further pass expands to 12.
  EXPECT_EQ(F.P->Parse(u"a <%Slides<%mainimgCount%> b"), u"a 12 b");
  // Without an unmatched opening nothing is asked twice.
  F.Asked.clear();
  EXPECT_EQ(F.P->Parse(u"<%SlideIndex%>"), u"3");
  EXPECT_EQ(F.Asked.size(), 1u);
}

TEST(MTParser, PictureNumberAndDerivedQuestions) {
  TParserFixture F;
  F.Values = {{u".PathNameExt%>", u"C:\\Photos\\Trip\\IMG_1.JPG"}};
  EXPECT_EQ(F.P->Parse(u"<%MainImg3.FolderName%>"), u"Trip");
  ASSERT_EQ(F.Asked.size(), 1u);
  EXPECT_EQ(F.Asked[0].Macro, u".PathNameExt%>");
  EXPECT_EQ(F.Asked[0].Index, 3);
  F.Asked.clear();
  // X is no number, so the index asked is -1; nothing answers, and the empty result becomes a
  // space.
  EXPECT_EQ(F.P->Parse(u"<%MainImgX.Width%>"), u" ");
  ASSERT_EQ(F.Asked.size(), 1u);
  EXPECT_EQ(F.Asked[0].Macro, u".Width%>");
  EXPECT_EQ(F.Asked[0].Index, -1);
  EXPECT_EQ(F.P->Parse(u"<%MainImg1.FolderName%>"), u"Trip");
}
