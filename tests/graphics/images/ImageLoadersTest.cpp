// The image loader registry and the loading entry points.
#include "graphics/images/ImageLoaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/MemoryStream.h"
#include "graphics/images/SysImage.h"
#include "TempFolder.h"

namespace {

// Tags of the loaders asked, in call order. Both TagLoader instances append to it, and SetUp
// empties it so that no test sees the calls of an earlier one.
std::vector<std::string> Calls;

// Accepts streams starting with its tag byte; records every call.
template <char Tag>
TBitmapStore* TagLoader(TStream* Src, const String&, bool TakeOwnership, const TLoadFilter& F) {
  // Recorded before the tag is checked, so a refusal is logged as well as a success.
  Calls.push_back(std::string(1, Tag));
  const int64_t P = Src->GetPosition();
  uint8_t B = 0;
  if (Src->ReadBuffer(&B, 1) != 1 || B != uint8_t(Tag)) {
    // A refusal leaves the stream where it stood, so the next loader for the same extension reads
    // the same first byte.
    Src->SetPosition(P);
    return nullptr;
  }
  // Ownership is used up only on success. After a refusal the stream must still be alive for the
  // next loader, and the entry point has to release it.
  if (TakeOwnership) TRefObject::Free(Src);
  return new TWrapperBitmapStore(u"", new TDirectBitmap(2, 2, PF_BGR8), true, F);
}

class ImageLoadersTest : public testing::Test {
protected:
  // Runs once for the suite rather than before each test, so the pair is not appended to the
  // registry again and again.
  static void SetUpTestSuite() {
    // Extensions no built-in loader lists, so only these two answer.
    RegisterImageLoader(&TagLoader<'a'>, {u"*.tsta", u" .tstpng", u"tstboth"});
    // Both loaders claim tstboth, in different spellings. That shared extension is what makes the
    // order of registration observable.
    RegisterImageLoader(&TagLoader<'b'>, {u"tstb", u".tstboth"});
  }
  void SetUp() override { Calls.clear(); }
  static TMemoryStream* Stream(const std::string& Bytes) {
    auto* S = new TMemoryStream();
    S->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    // Rewound because loaders read from the current position, which the write left at the end.
    S->SetPosition(0);
    return S;
  }
};

TEST_F(ImageLoadersTest, ExtensionsAreNormalised) {
  // Only the front is rewritten (blanks, star and dot); a suffix such as "|framesatlas" stays
  // attached to the extension.
  for (auto [In, Want] : std::vector<std::pair<String, String>>{
           {u"*.jpg", u".jpg"}, {u".jpg", u".jpg"}, {u"jpg", u".jpg"}, {u"  *gif|framesatlas", u".gif|framesatlas"}})
    EXPECT_EQ(NormalizeImageExt(In), Want);
  const auto& R = ImageLoaders();
  ASSERT_GE(R.size(), 2u);
  // The suite registered its loaders last, so 'a' is the last entry but one.
  EXPECT_EQ(R[R.size() - 2].Extensions, (std::vector<String>{u".tsta", u".tstpng", u".tstboth"}));
}

TEST_F(ImageLoadersTest, LoadersAnswerInRegistrationOrderByExtension) {
  TMemoryStream* S = Stream("b");
  TBitmapStore* St = LoadStore(S, u"x.TSTBOTH", false, nullptr);  // case does not matter
  ASSERT_NE(St, nullptr);
  EXPECT_EQ(Calls, (std::vector<std::string>{"a", "b"}));
  TRefObject::Free(St);
  Calls.clear();
  S->SetPosition(0);
  // Only 'a' lists .tsta. It reads 'b', refuses and rewinds, and the search ends there without
  // asking the loader that could have read it.
  EXPECT_EQ(LoadStore(S, u"x.tsta", false, nullptr), nullptr);
  EXPECT_EQ(Calls, (std::vector<std::string>{"a"}));
  EXPECT_EQ(S->GetPosition(), 0);
  Calls.clear();
  EXPECT_EQ(LoadStore(S, u"x.unknown", false, nullptr), nullptr);
  EXPECT_TRUE(Calls.empty());
  TRefObject::Free(S);
}

TEST_F(ImageLoadersTest, OwnershipOfTheStream) {
  TMemoryStream* S = Stream("z");
  // Keeps S alive through the handover so that its count can still be read: 2 before the call, 1
  // after it, although no loader accepted the stream.
  TRefObject::AddRef(S);  // our watch reference
  EXPECT_EQ(LoadImageEx(S, u"x.tstb", true), nullptr);
  EXPECT_EQ(S->RefCount(), 1);  // handed over and consumed
  EXPECT_EQ(LoadImageEx(S, u"x.tstb", false), nullptr);
  EXPECT_EQ(S->RefCount(), 1);
  TRefObject::Free(S);

  TMemoryStream* Ok = Stream("b");
  TImage* I = LoadImageEx(Ok, u"y.tstb", true);
  ASSERT_NE(I, nullptr);
  // Ok is not freed here, since TagLoader released it when it accepted the data.
  EXPECT_EQ(I->Store->RefCount(), 1);  // the image holds the only reference
  TRefObject::Free(I);
}

TEST_F(ImageLoadersTest, BmpNameWithPngDataCountsAsPng) {
  // The eight signature bytes of a PNG. The text after them is no PNG chunk, so the load has to
  // fail and put the position back to 0.
  const std::string Png("\x89PNG\r\n\x1a\n", 8);
  TMemoryStream* S = Stream(Png + "rest");
  EXPECT_EQ(LoadStore(S, u"pic.bmp", false, nullptr), nullptr);
  EXPECT_EQ(S->GetPosition(), 0);
  TRefObject::Free(S);
  // Short streams are read back by what was read.
  TMemoryStream* Short = Stream("\x89P");
  EXPECT_EQ(LoadStore(Short, u"pic.bmp", false, nullptr), nullptr);
  EXPECT_EQ(Short->GetPosition(), 0);
  TRefObject::Free(Short);
}

TEST_F(ImageLoadersTest, FilesAndCompiledInData) {
  TTempFolder T;
  EXPECT_EQ(LoadImageFromFile(T / u"missing.tsta"), nullptr);
  // The data is the single byte 'a', which is just the tag the .tsta loader wants; "q" below is
  // refused by the same loader.
  TImage* I = LoadImageFromStrRes("a", u"res.tsta");
  ASSERT_NE(I, nullptr);
  TRefObject::Free(I);
  EXPECT_EQ(LoadImageFromStrRes("q", u"res.tsta"), nullptr);
}

TEST(ImageSizeCap, RefusesWhatNoDecoderMayAllocate) {
  // 16384 x 16384 is 268,435,456 pixels and still passes; one more column is refused.
  EXPECT_TRUE(IsImageSizeAllowed(16384, 16384));
  EXPECT_FALSE(IsImageSizeAllowed(16385, 16384));
  EXPECT_FALSE(IsImageSizeAllowed(-1, 5));
}

}  // namespace
