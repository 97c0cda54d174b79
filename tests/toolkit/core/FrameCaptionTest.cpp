// Captions: the text filter, fonts that follow the parent field by field,
// the layout of text, ellipsis and embedded controls (checked by element
// positions on text elements of known widths: 7 pixels a character, the
// ellipsis too), right-to-left text, hit testing and path captions.
#include "toolkit/core/FrameCaption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/StylesStore.h"

namespace {

const char16_t* const CaptionHebrew4 = u"\u05E9\u05DC\u05D5\u05DD";  // four letters, 28 pixels

// Records the ID of each event it receives, in order of arrival. The tests free it after the
// caption it was added to, so the caption does not outlive a handler it may still call.
class TCaptionEventCounter : public TEventHandler {
public:
  std::vector<int32_t> IDs;
  void EventProc(TRefObject*, int32_t ID, TRefObject*) override { IDs.push_back(ID); }
  int32_t Count(int32_t ID) const { return int32_t(std::count(IDs.begin(), IDs.end(), ID)); }
};

// A control with a baseline of its own, as a small button would have.
class TBaselineBox : public TFrameControl {
public:
  // The baseline is stored before SetSize, because a caption lays itself out when an embedded
  // control changes its size and would otherwise do so with the wrong baseline.
  TBaselineBox(TDrawFrame* F, int32_t W, int32_t H, int32_t B) : TFrameControl(F) {
    Baseline = B;
    SetSize(W, H);
  }
};

// The pointers are shortcuts into Host and are initialised from it, so Host must stay the first
// member.
struct FrameCaptionFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  toolkittest::TFixedTextDevice* Device = Host.Device;
  TDrawFrame* RootFrame = Host.RootFrame;
  TFrameControl* Root = Host.Root;
  TControlStyles* Styles = Host.Styles;

  // The bounds are set before the text, so the text is laid out for its final size. Tests that
  // need a filter, an alignment or controls first leave Text empty and set it later.
  TFrameCaption* MakeCaption(const TRect& R, const String& Text = {}) {
    TFrameCaption* C = AllocFrameCaption(Root->AddFrame(), u"cap");
    C->SetBoundsRect(R);
    C->SetText(Text);
    return C;
  }
  std::vector<toolkittest::TDrawOp> PaintAll() { return Host.PaintAll(); }
  // The texts drawn, in order, as "text@x".
  static std::vector<std::string> TextsOf(const std::vector<toolkittest::TDrawOp>& Ops) {
    std::vector<std::string> R;
    for (const auto& O : Ops)
      if (O.Kind == "text") {
        // The cast relies on the host's text device creating the elements, and it is valid only
        // for operations of the kind "text", hence the check before it.
        const auto* E = static_cast<const toolkittest::TFixedTextElement*>(O.Object);
        std::string S;
        // The ellipsis becomes three dots and other characters outside ASCII a question mark, so
        // that results can be compared as plain strings.
        for (char16_t Ch : E->Text) S += Ch == u'\u2026' ? std::string("...") : Ch < 128 ? std::string(1, char(Ch)) : "?";
        R.push_back(S + "@" + std::to_string(O.Rect.Left));
      }
    return R;
  }
};

TEST_F(FrameCaptionFixture, ANewCaptionFollowsItsParentAndLetsTheMouseThrough) {
  TFrameCaption* C = MakeCaption({0, 0, 100, 20}, u"abc");
  EXPECT_TRUE(C->EndEllipsis);
  EXPECT_TRUE(C->TransparentMouse);
  EXPECT_EQ(C->ParentFont, AllFontParams);
  EXPECT_TRUE(IsEqualFonts(C->Font, Styles->DefFont));
  EXPECT_EQ(C->GetName(), u"cap");
  EXPECT_EQ(C->HitTest(2, 10), 0);
  C->SetTransparentMouse(false);
  // "abc" is 3 * 7 = 21 pixels wide, so x = 2 is on the text and x = 50 is beside it. The empty
  // part of the caption does not take the mouse even when the caption is not transparent.
  EXPECT_EQ(C->HitTest(2, 10), 1) << "on the text";
  EXPECT_EQ(C->HitTest(50, 10), 0) << "beside the text";
}

TEST_F(FrameCaptionFixture, TheTextFilterRunsBeforeTheComparison) {
  EXPECT_EQ(RemoveAmpTextFilter(u"&Open"), u"Open");
  EXPECT_EQ(RemoveAmpTextFilter(u"Save && &Quit"), u"Save & Quit");
  TFrameCaption* C = MakeCaption({0, 0, 100, 20});
  // The filter has to be set before the first text, as SetText applies it to what comes in.
  C->SetTextFilter(RemoveAmpTextFilter);
  auto* Log = new TCaptionEventCounter;
  C->GetEvents()->Add(CTRL_EVENT_CHANGE, Log);
  const int32_t Made = Device->TextsMade;
  C->SetText(u"&Open");
  C->SetText(u"&Open");
  // All three calls filter to "Open", which equals the stored text from the second call on.
  // Comparing the unfiltered "&Open" with it would lay out and report a change again.
  C->SetText(u"Open");
  EXPECT_EQ(C->GetText(), u"Open");
  EXPECT_EQ(Log->Count(CTRL_EVENT_CHANGE), 1) << "laid out once";
  EXPECT_EQ(Device->TextsMade - Made, 1);
  C->Free();
  Log->Free();
}

struct CaptionLayoutCase {
  const char* Name;
  int32_t Width;
  const char16_t* Text;
  TCaptionTextAlign TextAlign;
  TCaptionControlsAlign ControlsAlign;
  bool Icon;  // a 16 x 10 control without baseline, TextSpace 4
  // 0 means that no text is shown, because it is empty or has no room; 1 that it is shown whole; 2
  // that it is shortened.
  int32_t WantMode;
  // With an icon in front, the text starts at 16 + 4 = 20. Centred, icon, space and text form a
  // block of 48 pixels that starts at (100 - 48) / 2 = 26, so the text is at 46. Right-aligned
  // text alone starts at 100 - 28 = 72.
  int32_t WantTextX;
  // The ellipsis counts as part of the text: of 100 pixels 93 remain, enough for 13 letters, and
  // 91 + 7 = 98. Beside an icon 80 - 7 = 73 pixels hold 10 letters, giving 77. If even the
  // ellipsis is too wide, the width is cut to that of the caption, 5.
  int32_t WantTextWidth;
  // Checked only in cases with an icon; the others hold a 0 that is not read. In right-to-left
  // text the icon comes first from the right, at 100 - 16 = 84, and the text ends 4 pixels before
  // it.
  int32_t WantIconX;
};

class CaptionLayoutTest : public FrameCaptionFixture, public testing::WithParamInterface<CaptionLayoutCase> {};

TEST_P(CaptionLayoutTest, TextAndControlsArePlacedAsOneBlockOrAtTheEdges) {
  const CaptionLayoutCase& P = GetParam();
  TFrameCaption* C = MakeCaption({0, 0, P.Width, 20});
  C->SetTextSpace(4);
  C->SetTextAlign(P.TextAlign);
  C->SetControlsAlign(P.ControlsAlign);
  TFrameControl* Icon = nullptr;
  if (P.Icon) {
    Icon = new TFrameControl(C->AddFrame());
    Icon->SetSize(16, 10);
  }
  // The text is set last, so the layout that is checked was made with the alignment, the spacing
  // and the icon in place.
  C->SetText(P.Text);
  EXPECT_EQ(C->Mode, P.WantMode) << P.Name;
  EXPECT_EQ(C->TextPos.X, P.WantTextX) << P.Name;
  EXPECT_EQ(C->GetTextWidth(), P.WantTextWidth) << P.Name;
  if (Icon) {
    EXPECT_EQ(Icon->GetOrigin().X, P.WantIconX) << P.Name;
    // (20 - 10) / 2 = 5: a control without a baseline is centred in the height of the caption.
    EXPECT_EQ(Icon->GetOrigin().Y, 5) << P.Name << ": centred";
  }
}

// Width 100; "abcd" is 28 pixels, the Hebrew word 28, twenty letters 140.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionLayoutTest,
    testing::Values(
        CaptionLayoutCase{"left by default", 100, u"abcd", cta_TextDefault, cca_BeforeText, false, 1, 0, 28, 0},
        CaptionLayoutCase{"centred", 100, u"abcd", cta_Center, cca_BeforeText, false, 1, 36, 28, 0},
        CaptionLayoutCase{"right", 100, u"abcd", cta_Right, cca_BeforeText, false, 1, 72, 28, 0},
        CaptionLayoutCase{"right-to-left text goes right", 100, CaptionHebrew4, cta_TextDefault, cca_BeforeText,
                          false, 1, 72, 28, 0},
        CaptionLayoutCase{"icon before the text", 100, u"abcd", cta_TextDefault, cca_BeforeText, true, 1, 20, 28, 0},
        CaptionLayoutCase{"icon and text centred as one", 100, u"abcd", cta_Center, cca_BeforeText, true, 1, 46,
                          28, 26},
        CaptionLayoutCase{"right-to-left: the icon follows the text", 100, CaptionHebrew4, cta_TextDefault,
                          cca_BeforeText, true, 1, 52, 28, 84},
        CaptionLayoutCase{"icon after the text", 100, u"abcd", cta_Left, cca_AfterText, true, 1, 0, 28, 32},
        CaptionLayoutCase{"icon at the left edge", 100, u"abcd", cta_Right, cca_Left, true, 1, 72, 28, 0},
        CaptionLayoutCase{"icon at the right edge", 100, u"abcd", cta_Left, cca_Right, true, 1, 0, 28, 84},
        CaptionLayoutCase{"shortened: 13 letters and the ellipsis", 100, u"abcdefghijklmnopqrst", cta_Left,
                          cca_BeforeText, false, 2, 0, 98, 0},
        CaptionLayoutCase{"shortened beside an icon", 100, u"abcdefghijklmnopqrst", cta_Left, cca_BeforeText, true,
                          2, 20, 77, 0},
        CaptionLayoutCase{"not even the ellipsis fits", 5, u"abcdefghijklmnopqrst", cta_Left, cca_BeforeText,
                          false, 2, 0, 5, 0},
        CaptionLayoutCase{"no room at all", 0, u"abcd", cta_Left, cca_BeforeText, false, 0, 0, 0, 0},
        CaptionLayoutCase{"no text", 100, u"", cta_Left, cca_BeforeText, true, 0, 16 + 4, 0, 0}));

TEST_F(FrameCaptionFixture, AShortenedTextDrawsTheLongestHeadThenTheEllipsis) {
  TFrameCaption* C = MakeCaption({10, 10, 110, 30}, u"abcdefghijklmnopqrst");  // 150 - 10 pixels
  // The 13 letters that fit take 91 pixels from x = 10, so the ellipsis is drawn at 101.
  EXPECT_EQ(TextsOf(PaintAll()), (std::vector<std::string>{"abcdefghijklm@10", "...@101"}));
  C->SetEndEllipsis(false);
  // Without the ellipsis the text counts as whole, although its 140 pixels are wider than the
  // caption, and it is drawn in full.
  EXPECT_EQ(C->Mode, 1);
  EXPECT_EQ(TextsOf(PaintAll()), (std::vector<std::string>{"abcdefghijklmnopqrst@10"}));
  C->SetEndEllipsis(true);
  C->SetSize(200, 20);
  EXPECT_EQ(C->Mode, 1) << "wide enough again";
  // The separate element for the shortened head is dropped as soon as the whole text fits.
  EXPECT_EQ(C->HeadElem, nullptr);
}

// Cut in the middle, a file name keeps its extension and what else fits
// into half the room (7 pixels a character): an output and its source,
// alike up to their ends, still read apart. Right-to-left text keeps the
// end ellipsis; a text that fits is whole.
TEST_F(FrameCaptionFixture, AMiddleEllipsisKeepsTheEndOfAFileName) {
  TFrameCaption* C = MakeCaption({10, 10, 110, 30}, u"Fete a Zurich 2024.converted.mp4");  // 224 pixels
  // The text is already laid out with an end ellipsis here, so the switch itself has to lay it out
  // again.
  C->SetMiddleEllipsis(true);
  ASSERT_EQ(C->Mode, 2);
  // 93 pixels beside the ellipsis: a tail of 6 (at most 46), a head of 7.
  EXPECT_EQ(TextsOf(PaintAll()), (std::vector<std::string>{"Fete a @10", "...@59", "ed.mp4@66"}));
  // 7 characters of head, the ellipsis and 6 of tail.
  EXPECT_EQ(C->GetTextWidth(), 7 * 14);
  C->SetText(u"Fete a Zurich 2024.mp4");
  // The same head as for the name before, but the tail now shows "24" in front of the extension,
  // which tells the two files apart.
  EXPECT_EQ(TextsOf(PaintAll()), (std::vector<std::string>{"Fete a @10", "...@59", "24.mp4@66"}));
  C->SetText(u"Fete a Zurich 2024.averyveryverylong");  // ".averyveryverylong": 18 characters, 126 pixels
  // The extension alone needs 126 of the 93 pixels, so no tail is kept and the 13 letters of the
  // head fill the room.
  EXPECT_EQ(TextsOf(PaintAll()), (std::vector<std::string>{"Fete a Zurich@10", "...@101"}))
      << "an extension wider than the room: the end ellipsis";
  // An extension wider than half the room is kept whole, the head takes
  // what is left.
  C->SetText(u"Fete a Zurich 2024 and more.mkvideo");  // ".mkvideo" 56 pixels > 46
  // 93 - 56 = 37 pixels are left for the head, enough for 5 characters or 35 pixels.
  EXPECT_EQ(TextsOf(PaintAll()), (std::vector<std::string>{"Fete @10", "...@45", ".mkvideo@52"}));
  C->SetText(CaptionHebrew4 + String(u"שלוםשלוםשלום.mp4"));
  ASSERT_EQ(C->Mode, 2);
  // A shortened text without a tail element is one that has its ellipsis at the end.
  EXPECT_EQ(C->TailElem, nullptr);
  C->SetText(u"short.mp4");
  EXPECT_EQ(C->Mode, 1);
  EXPECT_EQ(C->TailElem, nullptr);
}

struct CaptionHeadCase {
  const char16_t* Text;
  int32_t Width;
  // The 7 pixels of the ellipsis come off the width first. In the first case 93 remain: ten "i"
  // take 20, and 73 / 12 leaves room for six "W", together 16. In the fourth, 11 pixels are too
  // few for one "W", so the head is empty.
  int32_t WantHead;
};

class CaptionHeadTest : public FrameCaptionFixture, public testing::WithParamInterface<CaptionHeadCase> {};

// Narrow "i" (2 pixels) and wide "W" (12): the search finds the longest
// head whatever the share of the width suggests.
TEST_P(CaptionHeadTest, TheKeptHeadIsTheLongestThatFitsBesideTheEllipsis) {
  // Has to be set before the caption is made, because the widths are used as soon as the text is
  // laid out.
  Device->Varied = true;
  TFrameCaption* C = MakeCaption({0, 0, GetParam().Width, 20}, GetParam().Text);
  const int32_t Avail = GetParam().Width - 7;
  ASSERT_EQ(C->Mode, 2);
  // An empty head has no element at all, so a null pointer counts as length 0.
  const int32_t Head = C->HeadElem ? C->HeadElem->Length : 0;
  EXPECT_EQ(Head, GetParam().WantHead);
  auto* E = static_cast<toolkittest::TFixedTextElement*>(C->TextElem);
  EXPECT_LE(E->SumWidths(1, Head), Avail);
  // Together with the check above this proves the head to be the longest possible: it fits, and
  // one letter more does not. That further letter exists because the text was shortened.
  EXPECT_GT(E->SumWidths(1, Head + 1), Avail);
  EXPECT_EQ(C->GetTextWidth(), 7 + E->SumWidths(1, Head));
}

INSTANTIATE_TEST_SUITE_P(Heads, CaptionHeadTest,
                         testing::Values(CaptionHeadCase{u"iiiiiiiiiiWWWWWWWWWW", 100, 16},
                                         CaptionHeadCase{u"WWWWWWWWWWiiiiiiiiii", 100, 7},
                                         CaptionHeadCase{u"WiWiWiWiWiWiWiWiWiWi", 50, 6},
                                         CaptionHeadCase{u"WWWWWWWWWW", 18, 0},
                                         CaptionHeadCase{u"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", 60, 26}));

TEST_F(FrameCaptionFixture, RightToLeftTextIsRightAlignedWithTheEllipsisOnItsLeft) {
  String Hebrew;
  for (int I = 0; I < 5; ++I) Hebrew += CaptionHebrew4;  // 20 letters, 140 pixels
  TFrameCaption* C = MakeCaption({0, 0, 100, 20}, Hebrew);
  EXPECT_TRUE(C->RightToLeft);
  EXPECT_EQ(C->Mode, 2);
  EXPECT_EQ(C->TextPos.X, 2) << "98 pixels right-aligned";
  const auto Ops = PaintAll();
  ASSERT_EQ(Ops.size(), 2u);
  const auto* First = static_cast<const toolkittest::TFixedTextElement*>(Ops[0].Object);
  const auto* Second = static_cast<const toolkittest::TFixedTextElement*>(Ops[1].Object);
  EXPECT_EQ(First->Text, u"\u2026");
  EXPECT_EQ(Ops[0].Rect.Left, 2);
  // The text is kept in reading order, so its start is the first 13 characters, although they are
  // drawn at the right.
  EXPECT_EQ(Second->Text, Hebrew.substr(0, 13)) << "the kept head is the start of the text";
  // The ellipsis covers 2 to 9 and the head the 91 pixels from there to the right edge at 100.
  EXPECT_EQ(Ops[1].Rect.Left, 9);
  EXPECT_EQ(C->HitTest(3, 10), 0) << "transparent by default";
  C->SetTransparentMouse(false);
  EXPECT_EQ(C->HitTest(3, 10), 1) << "the ellipsis";
  EXPECT_EQ(C->HitTest(99, 10), 1) << "the head";
  // One pixel left of the ellipsis, in the part that the right-aligned text leaves empty.
  EXPECT_EQ(C->HitTest(1, 10), 0);
  // Mixed text takes its direction from the first strong letter.
  C->SetText(u"12 abc \u05E9");
  EXPECT_FALSE(C->RightToLeft);
  C->SetText(u"12 \u05E9 abc");
  EXPECT_TRUE(C->RightToLeft);
}

TEST_F(FrameCaptionFixture, ControlsWithABaselineSitOnTheTextBaseline) {
  TFontParams F = Styles->DefFont;
  F.Size = 12;  // ascent 12, descent 3, height 15
  TFrameCaption* C = MakeCaption({0, 0, 200, 15});
  C->SetNewFont(F, FontParamBit(fp_Size));
  // Its height of 15 and baseline of 12 match the text exactly, so at a caption height of 15 both
  // start at the top.
  auto* B = new TBaselineBox(C->AddFrame(), 10, 15, 12);
  C->SetText(u"abc");
  EXPECT_EQ(C->Baseline, 12);
  EXPECT_EQ(B->GetOrigin().Y, 0) << "the text baseline - 12";
  C->SetSize(200, 19);  // the block is 15 high: BT = 2
  EXPECT_EQ(C->Baseline, 2 + 12);
  EXPECT_EQ(B->GetOrigin().Y, C->Baseline + 2 - 12);
  // A taller control without baseline is centred and sets the block height.
  auto* Tall = new TFrameControl(C->AddFrame());
  Tall->SetSize(8, 17);
  // (19 - 17) / 2 = 1.
  EXPECT_EQ(Tall->GetOrigin().Y, 1);
  EXPECT_EQ(Tall->GetOrigin().X, 10) << "after the first control";
  int32_t A, D;
  // The widths add up, 10 + 8, and the height is that of the tallest control. The ascent of 12 and
  // the descent of 15 - 12 = 3 come from the control with the baseline alone.
  EXPECT_EQ(C->GetControlsSize(A, D), (TSize{18, 17}));
  EXPECT_EQ(A, 12);
  EXPECT_EQ(D, 3);
  EXPECT_EQ(C->GetRequiredHeight(0), 17);
  // The controls' 18 pixels and three letters of 7; no text space is set here, so nothing comes
  // between them.
  EXPECT_EQ(C->GetRequiredWidth(), 18 + 21);
  // Hiding a control takes it out of the layout.
  Tall->SetVisible(false);
  // The test asks for the new layout itself after hiding the control, before it reads the required
  // sizes.
  C->ReAlign();
  EXPECT_EQ(C->GetRequiredWidth(), 10 + 21);
  EXPECT_EQ(C->GetRequiredHeight(0), 15);
  // Format sizes the caption to what it needs.
  EXPECT_EQ(C->Format(int32_t(0x80000001u)), 15);
  EXPECT_EQ(C->Width, 31);
}

TEST_F(FrameCaptionFixture, ResizingOrRemovingAnEmbeddedControlLaysOutAgain) {
  TFrameCaption* C = MakeCaption({0, 0, 100, 20}, u"abcd");
  auto* Log = new TCaptionEventCounter;
  C->GetEvents()->Add(CTRL_EVENT_CHANGE, Log);
  TImage* Pic = AllocImageWrapper(new TDirectBitmap(16, 12, PF_BGRA8), true, u"icon");
  TFrameImage* I = C->InsertImage(Pic, true);
  EXPECT_EQ(I->Parent, C);
  EXPECT_EQ(I->Width, 16);
  // The image is 16 wide and no text space is set, so the text starts right behind it.
  EXPECT_EQ(C->TextPos.X, 16);
  // (20 - 12) / 2 = 4.
  EXPECT_EQ(I->GetOrigin().Y, 4);
  EXPECT_GE(Log->Count(CTRL_EVENT_CHANGE), 1);
  I->SetSize(30, 12);
  EXPECT_EQ(C->TextPos.X, 30);
  I->Free();
  // Freeing the control takes it out of the caption and lays out again, so the text moves back to
  // the left edge.
  EXPECT_EQ(C->TextPos.X, 0);
  // Without an image the control is still created, with a width of 0, so the caller gets a usable
  // pointer.
  TFrameImage* Empty = C->InsertImage(nullptr, false);
  EXPECT_EQ(Empty->Width, 0);
  C->Free();
  Log->Free();
}

TEST_F(FrameCaptionFixture, FontFieldsFollowTheParentUnlessSet) {
  TFrameCaption* C = MakeCaption({0, 0, 100, 20}, u"abc");
  // Inner is a child of C, so the fonts it follows are those of C and not directly those of the
  // root.
  TFrameCaption* Inner = AllocFrameCaption(C->AddFrame(), u"inner");
  C->SetTextColor(FColor(200, 0, 0));
  // Setting one field clears only its own bit in ParentFont; the other fields go on following the
  // parent.
  EXPECT_EQ(C->ParentFont, AllFontParams & ~FontParamBit(fp_Color));
  EXPECT_EQ(C->Font.Colors.Color, FColor(200, 0, 0));
  EXPECT_EQ(Inner->Font.Colors.Color, FColor(200, 0, 0)) << "children use the caption's font";
  // A later parent font change updates name, size and style, not the colour.
  TFontParams P = Styles->DefFont;
  P.Size = 20;
  P.Style = FontStyleBit(fs_Bold);
  P.Colors.Color = FColor(0, 0, 9);
  Styles->DefFont = P;
  // Passes the new default font down from the root; each caption takes over the fields whose bits
  // are still set in ParentFont.
  Root->PerformControlFontChange();
  EXPECT_EQ(C->Font.Size, 20);
  EXPECT_EQ(C->Font.Style, FontStyleBit(fs_Bold));
  EXPECT_EQ(C->Font.Colors.Color, FColor(200, 0, 0));
  EXPECT_EQ(C->TextElem->Font.Size, 20) << "laid out again";
  EXPECT_EQ(Inner->Font.Size, 20);
  C->ResetParentFont();
  // The reset gives the colour back to the parent too, so the value from the default font, which
  // was held off before, now appears.
  EXPECT_EQ(C->Font.Colors.Color, FColor(0, 0, 9));
  // Fully own fonts ignore the parent.
  TFontParams Own = P;
  Own.Size = 8;
  // A mask of 0 means that no field follows the parent, so the size of 30 passed down below does
  // not reach this caption.
  C->SetFont(Own, 0);
  P.Size = 30;
  Styles->DefFont = P;
  Root->PerformControlFontChange();
  EXPECT_EQ(C->Font.Size, 8);
  EXPECT_EQ(C->GetFontSize().Ascent, 8);
}

TEST_F(FrameCaptionFixture, ALeftPressClicksOncePerPress) {
  TFrameCaption* C = MakeCaption({10, 10, 110, 30}, u"abcd");
  // A transparent caption lets the mouse through and would get no press at all.
  C->SetTransparentMouse(false);
  auto* Log = new TCaptionEventCounter;
  C->GetEvents()->Add(CTRL_EVENT_CLICK, Log);
  Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300});
  Device->PerformMouse(RootFrame, {12, 15}, {12, 15}, {}, mMove, 0, true);
  Device->PerformMouse(RootFrame, {12, 15}, {12, 15}, {ssLeft}, mDown, 1, true);
  // The mouse moves by two pixels while the button is held. Both points are on the text, which
  // covers x from 10 to 38, so press and release still make one click.
  Device->PerformMouse(RootFrame, {14, 15}, {14, 15}, {ssLeft}, mMove, 0, true);
  Device->PerformMouse(RootFrame, {14, 15}, {14, 15}, {}, mUp, 1, true);
  EXPECT_EQ(Log->Count(CTRL_EVENT_CLICK), 1);
  C->Free();
  Log->Free();
}

TEST_F(FrameCaptionFixture, APathShowsItsFolderShortenedAndTheFileNameInFull) {
  TFrameCaption* C = MakeCaption({0, 0, 100, 20});
  // The path is split at its last slash: the folder becomes the text of the caption, and the file
  // name, with the slash in front, goes into a child caption placed after it.
  TFrameCaption* FN = SetFileNameToCaption(C, u"Users/a/Movies/clip.mp4");
  ASSERT_NE(FN, nullptr);
  EXPECT_EQ(FN->GetName(), u"fn");
  EXPECT_EQ(FN->Text, u"/clip.mp4");
  EXPECT_EQ(FN->Width, 9 * 7);
  EXPECT_EQ(FN->Height, 20);
  EXPECT_EQ(C->Text, u"Users/a/Movies") << "without its last /";
  EXPECT_EQ(C->ControlsAlign, cca_AfterText);
  EXPECT_TRUE(C->Frame->GetClipped());
  // 100 - 63 = 37 pixels for the folder: four letters and the ellipsis.
  EXPECT_EQ(C->Mode, 2);
  ASSERT_NE(C->HeadElem, nullptr);
  // The file name keeps its full 63 pixels. Of the 37 left for the folder the ellipsis takes 7,
  // and 30 pixels hold four letters.
  EXPECT_EQ(C->HeadElem->Length, 4);
  EXPECT_EQ(FN->GetOrigin().X, 35 + 0) << "right after the shortened folder";
  EXPECT_EQ(TextsOf(PaintAll()), (std::vector<std::string>{"User@0", "...@28", "/clip.mp4@35"}));
  // The path is put together from the full texts of the caption and the child, so shortening on
  // the screen loses nothing.
  EXPECT_EQ(GetFileNameFromCaption(C), u"Users/a/Movies/clip.mp4");
  // The child keeps the caption's height.
  C->SetSize(300, 24);
  EXPECT_EQ(FN->Height, 24);
  // The folder's 14 letters and the file name need 98 + 63 = 161 pixels, which fit into 300.
  EXPECT_EQ(C->Mode, 1);
  // Again: the same child; a bare name drops it.
  EXPECT_EQ(SetFileNameToCaption(C, u"/b.mov"), FN);
  EXPECT_EQ(C->Text, u"");
  EXPECT_EQ(GetFileNameFromCaption(C), u"/b.mov");
  // With no slash there is nothing to split. The child is removed, the result is null, and the
  // caption holds the name itself.
  EXPECT_EQ(SetFileNameToCaption(C, u"plain.mov"), nullptr);
  EXPECT_EQ(C->Children.Count(), 0);
  EXPECT_EQ(GetFileNameFromCaption(C), u"plain.mov");
}

}  // namespace
