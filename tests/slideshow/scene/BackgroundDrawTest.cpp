// Slide backgrounds drawn on the GL back end: background 2 faded over
// background 1, the additional items of other slides (directly, and through
// the background target), against CPU references.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestUtil.h"
#include "SlideRender.h"
#include "slideshow/scene/KivBox.h"

namespace {

constexpr int32_t BackgroundSide = 64;
constexpr TFColor BackgroundRed{0, 0, 255}, BackgroundGreen{0, 255, 0};

// A slide with a blue background and nothing on it.
const char* const Plain = "[Main]\n[Slide]\nbstyle=1\nbcolor=16711680\nobject Container:Root\nend\n"
                          "[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n";

// A slide whose children are a green box on the left, a splitter and a
// white box on the right.
std::string WithSplitter() {
  return "[Main]\n[Slide]\nobject Container:Root\n" +
         Obj("G", "Box", "Size=32,64\nColor1=0,255,0\n", "Position=-50,0\n") + Obj("Split", "Splitter", "") +
         Obj("W", "Box", "Size=32,64\nColor1=255,255,255\n", "Position=50,0\n") +
         "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n";
}

int Mix(int A, int B, int Alpha) { return int(std::lround((A * Alpha + B * (255 - Alpha)) / 255.0)); }

class BackgroundDraw : public testing::Test, protected TSlideRender {
protected:
  void SetUp() override {
    Open(BackgroundSide, BackgroundSide, Plain);
    OtherIni = IniFromText(WithSplitter());
    TIniFile* Ini = OtherIni.Get();
    OtherSlide = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 1, nullptr));
    OtherSlide->SetSize({float(BackgroundSide), float(BackgroundSide)});
    OtherSlide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0,
                        false, 0, 0);
    OtherSlide->SetTime(0, false, true);
  }
  void TearDown() override {
    Slide->AdditionalBgItems1.clear();
    Slide->AdditionalBgItems2.clear();
    OtherSlide.Reset();
    Close();
  }
  TRef<TIniFile> OtherIni;
  TRef<TKivSlide> OtherSlide;  // the slide the additional items come from
};

TEST_F(BackgroundDraw, SecondBackgroundFadesOverTheFirst) {
  // K = trunc(0.5 x 255) = 127: background 2 is drawn with alpha 128,
  // which a solid fill applies twice (the parallelogram's colour and its
  // opacity): 128 x 128 / 255 = 64.
  Slide->SetAlphaFone2(0.5f, fm_Solid, BackgroundRed, BackgroundRed, u"", 100);
  DrawAt(0);
  ExpectRGB(At(32, 32), Mix(255, 0, 64), 0, Mix(0, 255, 64), "red at a quarter over blue");
  Slide->SetAlphaFone2(0, fm_Solid, BackgroundRed, BackgroundRed, u"", 100);
  DrawAt(0);
  ExpectRGB(At(32, 32), 0, 0, 255, "background 2 unseen");
  Slide->SetAlphaFone2(1, fm_Solid, BackgroundRed, BackgroundRed, u"", 100);
  DrawAt(0);
  ExpectRGB(At(32, 32), 255, 0, 0, "background 2 alone");
}

TEST_F(BackgroundDraw, ItemsBeforeTheSplitterAreDrawnWithTheBackground) {
  Slide->SetAdditionalBgItems(OtherSlide.Get(), nullptr);
  ASSERT_EQ(Slide->AdditionalBgItems1.size(), 1u);
  EXPECT_TRUE(Slide->AdditionalBgItems2.empty());
  DrawAt(0);
  ExpectRGB(At(16, 32), 0, 255, 0, "the other slide's box");
  ExpectRGB(At(48, 32), 0, 0, 255, "the background; the box after the splitter is not drawn");
}

TEST_F(BackgroundDraw, SecondItemsGoThroughTheBackgroundTarget) {
  Slide->SetAdditionalBgItems(nullptr, OtherSlide.Get());
  ASSERT_EQ(Slide->AdditionalBgItems2.size(), 1u);
  Slide->SetAlphaFone2(1, fm_Solid, BackgroundRed, BackgroundRed, u"", 100);
  DrawAt(0);
  ExpectRGB(At(16, 32), 0, 255, 0, "box in the target");
  ExpectRGB(At(48, 32), 255, 0, 0, "background 2 in the target");
  Slide->SetAlphaFone2(0.5f, fm_Solid, BackgroundRed, BackgroundRed, u"", 100);
  DrawAt(0);
  ExpectRGB(At(16, 32), 0, Mix(255, 0, 128), Mix(0, 255, 128), "target at half over blue", 3);
  ExpectRGB(At(48, 32), Mix(255, 0, 128), 0, Mix(0, 255, 128), "target at half over blue", 3);
}

TEST(BackgroundItems, SlidesWithoutSplitterOrNilLeaveTheLists) {
  TTestScene A(Obj("B1", "Box", "Size=10,10\n") + Obj("S", "Splitter", "") + Obj("B2", "Box", "Size=10,10\n"));
  TRef<TKivSlide> S = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 0, nullptr));
  S->SetAdditionalBgItems(A.Slide.Get(), A.Slide.Get());
  ASSERT_EQ(S->AdditionalBgItems1.size(), 1u);
  EXPECT_EQ(S->AdditionalBgItems1[0], A.Obj("B1"));
  TRef<TKivSlide> Empty = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 0, nullptr));
  S->SetAdditionalBgItems(nullptr, Empty.Get());
  EXPECT_EQ(S->AdditionalBgItems1.size(), 1u);  // nil leaves it
  EXPECT_TRUE(S->AdditionalBgItems2.empty());   // no splitter: no items
}

}  // namespace
