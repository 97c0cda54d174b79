// The converter window's box about files that cannot be converted, as it
// reads without a language file: every line up to the limit, past it the
// first lines and how many more there are.
#include <gtest/gtest.h>

#include <vector>

#include "app/windows/MainFrame.h"
#include "base/BasicTypes.h"

namespace {

std::vector<String> Lines(size_t N) {
  std::vector<String> L;
  for (size_t I = 0; I < N; ++I) L.push_back(u"/v/f" + IntToStr(int32_t(I)) + u".mp4: the video file cannot be read");
  return L;
}

size_t CountOf(const String& Text, const String& Part) {
  size_t N = 0;
  for (size_t At = Text.find(Part); At != String::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

}  // namespace

TEST(ConverterTexts, TheUnreadableFilesBoxListsTheFirstNamesAndHowManyMore) {
  struct {
    size_t Files;
    size_t Listed;
    const char16_t* More;
  } Cases[] = {
      {1, 1, nullptr},
      {UnreadableFilesShown, UnreadableFilesShown, nullptr},
      {UnreadableFilesShown + 1, UnreadableFilesShown - 1, u"and 2 more"},
      {300, UnreadableFilesShown - 1, u"and 289 more"},
      {1000, UnreadableFilesShown - 1, u"and 989 more"},
  };
  for (const auto& C : Cases) {
    const String Text = UnreadableFilesText(Lines(C.Files));
    EXPECT_EQ(Text.rfind(u"These files cannot be converted:\r\r/v/f0.mp4: the video file cannot be read", 0), 0u)
        << C.Files;
    EXPECT_EQ(CountOf(Text, u": the video file cannot be read"), C.Listed) << C.Files;
    EXPECT_EQ(CountOf(Text, u"\r"), C.Listed + 1 + (C.More ? 1 : 0)) << C.Files;
    if (C.More) {
      EXPECT_TRUE(Text.ends_with(String(u"\r") + C.More)) << C.Files;
    }
  }
}
