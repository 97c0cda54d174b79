/*
 * Checks the time line that TKivSource builds from a project: slide count, start and end times,
 * names, repeat mode, and the look-ups from a time to a slide. Slide indexes run on through the
 * passes of a repeated show, so with three slides index 4 is slide 1 of pass 1, and negative
 * indexes stand for the time before the show. The tests build a source from text and query it
 * without drawing anything; most share the three-slide project, whose pass of 12000 ms underlies
 * the expected numbers.
 */
#include "slideshow/engine/KivSource.h"

#include <gtest/gtest.h>

#include <string>

#include "ini/IniFile.h"
#include "../SlideIniUtil.h"

namespace {

// Three slides ending at 4000, 9000 and 12000 ms; every transition is the
// project's default of 1000 ms over one checked dissolve.
std::string ThreeSlides(const std::string& MainExtra = "", const std::string& Slide2 = "") {
  // MainExtra goes ahead of the transition object and Slide2 to the end of the second slide's
  // section, so both must be whole lines ending in a line break.
  return "[Main]\n" + MainExtra +
         "object TheEffect:AnEffect\n  time=1000\n  object f:dissolve\n    stdidx=2\n    checked=1\n  end\nend\n"
         "[Times]\nopt_slidescount=3\nopt_synchpos1=4000\nopt_synchpos2=9000\nopt_synchpos3=12000\n"
         "[Slide1]\nslideid=Intro\n[Slide2]\nPicture=/pics/beach.jpg\n" +
         Slide2 + "[Slide3]\n";
}

TRef<TKivSource> KivSourceOf(const std::string& Text) {
  TRef<TIniFile> Ini = IniFromText(Text);
  // This reference is for the source; the local one goes when the function returns.
  TRefObject::AddRef(Ini.Get());
  return TRef<TKivSource>::Adopt(new TKivSource(nullptr, Ini.Get(), true));
}

TEST(KivSource, SlideCountIsClampedToTheSlidesTheProjectHolds) {
  // The results fit a limit of slide sections plus end times: in the last case one section and one
  // time allow 2, where the larger of the two would give 1. Section names match in any letter case
  // but need a number and nothing after it, so only [slide7] counts in the second case. A stated
  // count below the limit stands, and a negative one becomes 0.
  const std::pair<std::string, int32_t> Cases[] = {
      {"opt_slidescount=2147483647\n[Slide1]\n[Slide2]\n[Slide3]\n", 3},
      {"opt_slidescount=2000000\n[slide7]\n[Slides]\n[Slide1x]\n[Slide]\n", 1},
      {"opt_slidescount=2\n[Slide1]\n[Slide2]\n[Slide3]\n", 2},
      {"opt_slidescount=-5\n[Slide1]\n", 0},
      // A slide may lack its section when its time is there.
      {"opt_slidescount=3\nopt_synchpos1=1\nopt_synchpos2=2\nopt_synchpos3=3\n[Slide1]\n", 3},
      {"opt_slidescount=1000000\nopt_synchpos1=5\n[Slide1]\n", 2},
  };
  for (const auto& [Times, Count] : Cases) {
    auto S = KivSourceOf("[Main]\n[Times]\n" + Times);
    EXPECT_EQ(S->SlidesCount, Count) << Times;
    EXPECT_EQ(S->Slides.size(), size_t(Count)) << Times;
  }
}

// Index counts on through the passes, Pass is the expected return value, and Times lists start,
// end, own transition and next transition.
struct TTimesCase {
  int32_t Index;
  int32_t Pass;
  TSlideTimes Times;
};

TEST(KivSource, TimesOnTheRepeatedTimeLine) {
  auto S = KivSourceOf(ThreeSlides());
  EXPECT_EQ(S->RepMode, TRepMode::rm_Repeat);
  EXPECT_EQ(S->PassDuration, 12000);
  // Index 8 is 2 * 3 + 2, slide 2 in pass 2, so its 9000 to 12000 moves by 24000 to 33000 to
  // 36000. Index -1 is the lead-in that ends at 0 and leads into slide 0's transition; the indexes
  // before it share one set of times, ending where the lead-in starts.
  const TTimesCase Cases[] = {
      {-3, -1, {-2147483647, -1073741823, 0, 0}},
      {-2, -1, {-2147483647, -1073741823, 0, 0}},
      {-1, -1, {-1073741823, 0, 0, 1000}},
      {0, 0, {0, 4000, 1000, 1000}},
      {1, 0, {4000, 9000, 1000, 1000}},
      // The transition after the last slide is that into slide 0.
      {2, 0, {9000, 12000, 1000, 1000}},
      {3, 1, {12000, 16000, 1000, 1000}},
      {4, 1, {16000, 21000, 1000, 1000}},
      {8, 2, {33000, 36000, 1000, 1000}},
  };
  for (const TTimesCase& C : Cases) {
    SCOPED_TRACE(C.Index);
    TSlideTimes T;
    EXPECT_EQ(S->GetSlideTimesWithRep(C.Index, T), C.Pass);
    EXPECT_EQ(T.StartTime, C.Times.StartTime);
    EXPECT_EQ(T.EndTime, C.Times.EndTime);
    EXPECT_EQ(T.EffectTime, C.Times.EffectTime);
    EXPECT_EQ(T.NextEffectTime, C.Times.NextEffectTime);
  }
  EXPECT_EQ(S->Slides[0].SlideName, u"Intro");
  EXPECT_EQ(S->Slides[1].SlideName, u"beach");
  EXPECT_EQ(S->Slides[2].SlideName, u"");
}

// A slide without "slideid" is named after its "Picture", else after the
// file of its main object with the lowest index; Windows paths lose folder
// and extension too.
TEST(KivSource, SlideNameFallbacks) {
  // Only the last extension is cut, so "trip.v1.png" keeps its ".v1". The video comes second in
  // the text but wins with ImageIndex 1 against 2.
  const std::pair<std::string, std::u16string> Cases[] = {
      {"slideid=Own\nPicture=/p/pic.jpg\n", u"Own"},
      {"Picture=C:\\Photos\\trip.v1.png\n", u"trip.v1"},
      {"object P:Image\n  ImageIndex=2\n  ImageName=/p/second.jpg\nend\n"
       "object V:Video\n  ImageIndex=1\n  FileName=/v/first.mp4\nend\n",
       u"first"},
      {"Picture=/p/pic.jpg\nobject V:Video\n  ImageIndex=1\n  FileName=/v/first.mp4\nend\n", u"pic"},
      {"object B:Box\nend\n", u""},
  };
  for (const auto& [Slide, Name] : Cases) {
    auto S = KivSourceOf("[Main]\n[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\n" + Slide);
    EXPECT_EQ(S->Slides[0].SlideName, Name) << Slide;
  }
}

TEST(KivSource, RepeatModes) {
  // The words match in any letter case, and an unknown word means repeat.
  const std::pair<std::string, TRepMode> Cases[] = {
      {"opt_repeat=stop\n", TRepMode::rm_Stop},
      {"opt_repeat=CLOSE\n", TRepMode::rm_Exit},
      {"opt_repeat=whatever\n", TRepMode::rm_Repeat},
  };
  for (const auto& [Main, Mode] : Cases) {
    auto S = KivSourceOf(ThreeSlides(Main));
    EXPECT_EQ(S->RepMode, Mode) << Main;
    // Only a repeated show has a transition after its last slide.
    EXPECT_EQ(S->Slides[2].Times.NextEffectTime, Mode == TRepMode::rm_Repeat ? 1000 : 0) << Main;
    // Index 3 is slide 0 in the second pass, which a show that stops or closes does not reach.
    EXPECT_EQ(S->GetEffectTime(3), Mode == TRepMode::rm_Repeat ? 1000 : 0) << Main;
  }
}

TEST(KivSource, ShortSlideCutsItsTransition) {
  auto S = KivSourceOf(
      "[Main]\nobject TheEffect:AnEffect\n  time=1000\n  object f:dissolve\n    stdidx=2\n    checked=1\n  end\nend\n"
      "[Times]\nopt_slidescount=2\nopt_synchpos1=3000\nopt_synchpos2=3500\n[Slide1]\n[Slide2]\n");
  // Slide 1 lasts 3500 - 3000 = 500 ms, less than the default 1000, so its transition is cut to
  // that length.
  EXPECT_EQ(S->Slides[1].Times.EffectTime, 500);
  EXPECT_EQ(S->Slides[0].Times.EffectTime, 1000);
}

TEST(KivSource, SlideIndexAtTimes) {
  auto S = KivSourceOf(ThreeSlides());
  // A slide's end still belongs to it: 4000 gives 0 and 4000.5 gives 1. The lead-in's own start
  // already gives -1. For 1e9, 83333 whole passes take 999996000 ms and leave 4000, the end of
  // slide 0, so the index is 83333 * 3 = 249999.
  const std::pair<double, int32_t> Cases[] = {
      {-2000000000, -2}, {-1073741823, -1}, {-5, -1}, {0, -1}, {0.5, 0},  {4000, 0},
      {4000.5, 1},       {12000, 2},        {12001, 3}, {20000, 4}, {36000, 8}, {1e9, 249999},
  };
  for (const auto& [T, Index] : Cases) EXPECT_EQ(S->GetSlideIndex(T), Index) << T;
}

TEST(KivSource, VisibleInterval) {
  auto S = KivSourceOf(ThreeSlides());
  struct TCase {
    double T;
    int32_t First, Last;
  };
  // Slide 1 starts at 4000 while slide 0 stays visible through the
  // transition until 5000.
  // The lead-in stays visible through the transition into slide 0.
  const TCase Cases[] = {{-10, -1, -1},   {500, -1, 0},  {2000, 0, 0},  {4000, 0, 1},
                         {4500, 0, 1},    {4999.6, 0, 1}, {5000.4, 0, 1}, {5001, 1, 1},
                         {12500, 2, 3},   {16000, 3, 4}, {18000, 4, 4}, {100, -1, 0}};
  // The cursor is carried from case to case while the times also jump back, from 18000 to 100 at
  // the end, so a stale cursor must not change the answer.
  int32_t Cursor = 0;
  for (const TCase& C : Cases) {
    // No case expects 99, so a call that leaves either value unwritten fails.
    int32_t First = 99, Last = 99;
    S->GetVisibleInterval(C.T, Cursor, First, Last);
    EXPECT_EQ(First, C.First) << C.T;
    EXPECT_EQ(Last, C.Last) << C.T;
  }
}

TEST(KivSource, EmptyShowHasNoSlide) {
  for (const char* Count : {"0", "-4"}) {
    auto S = KivSourceOf(std::string("[Main]\n[Times]\nopt_slidescount=") + Count + "\n");
    EXPECT_EQ(S->SlidesCount, 0);
    EXPECT_EQ(S->PassDuration, 0);
    TSlideTimes T;
    EXPECT_EQ(S->GetSlideTimesWithRep(5, T), 0);
    EXPECT_EQ(T.EndTime, 0);
    EXPECT_EQ(S->GetSlideTimesWithRep(-1, T), -1);
    EXPECT_EQ(T.NextEffectTime, 0);
    EXPECT_EQ(S->GetEffectTime(7), 0);
    EXPECT_EQ(S->GetSlideIndex(5000), -1);
    // The cursor starts beyond the slides there are, and must not be used to reach one.
    int32_t Cursor = 3, First = 0, Last = 0;
    S->GetVisibleInterval(5000, Cursor, First, Last);
    EXPECT_EQ(First, -1);
    EXPECT_EQ(Last, -1);
  }
  // Slides without times: a pass of no length.
  auto S = KivSourceOf("[Main]\n[Times]\nopt_slidescount=2\n[Slide1]\n[Slide2]\n");
  // A pass of 0 ms cannot divide the time into passes; the answer is the last slide.
  EXPECT_EQ(S->GetSlideIndex(5000), 1);
  int32_t Cursor = 0, First = 0, Last = 0;
  S->GetVisibleInterval(5000, Cursor, First, Last);
  EXPECT_EQ(First, -1);
}

TEST(KivSource, EndActionsAndPrograms) {
  auto S = KivSourceOf(ThreeSlides("", "Pers_EndAction=Loop\nPers_RunApp=1\nRunAppFN=/bin/tool\n"));
  double V = -1;
  EXPECT_TRUE(S->IsSlideRepStop(1, V));
  // The slide lasts 5000 ms, and its incoming transition of 1000 is taken off, leaving 4000. The
  // next call must overwrite this with 0 although it returns false.
  EXPECT_EQ(V, 9000 - 4000 - 1000);
  EXPECT_FALSE(S->IsSlideRepStop(0, V));
  EXPECT_EQ(V, 0);
  String File;
  EXPECT_TRUE(S->IsItemRunAction(1, File));
  EXPECT_EQ(File, u"/bin/tool");
  EXPECT_FALSE(S->IsItemRunAction(0, File));

  auto Manual = KivSourceOf(ThreeSlides("opt_manualshow=1\n", "Pers_EndAction=timer\n"));
  // In a manual show a slide without an end action of its own stops; "timer" lets slide 1 run on.
  EXPECT_TRUE(Manual->IsSlideRepStop(0, V));
  EXPECT_FALSE(Manual->IsSlideRepStop(1, V));
}

}  // namespace
