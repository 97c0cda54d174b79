// The colour component edits on a recording bench: the hexadecimal field
// typed through the root's key entry (case kept while valid, short texts
// completed on focus loss), greys with hue -1, hue kept exactly from
// SetHSBColor, clamping of typed numbers, slider drags in whole units
// through the device's dispatch, the hidden alpha field and the layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/core/ColorUtils.h"
#include "toolkit/colors/ColorComponentEdit.h"
#include "toolkit/colors/FrameColorPanel_Edits.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"

namespace {

using toolkittest::TControlBench;

// Narrows each character on its own, so the result is right only for ASCII text, which covers the
// digits, hex letters and captions compared here.
std::string EditsUtf8(const String& S) { return std::string(S.begin(), S.end()); }

// Panel and Other hang under the same bench root, with Other lying outside the panel's 300 by 400
// area. Giving Other the focus is how a test makes a panel field lose it, which is when short
// texts get completed.
class ColorEditsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Panel = new TFrameColorPanel_Edits(Bench.Root->AddFrame());
    // The name shows up in the event log: a change of the panel is expected there as "edits:1".
    Panel->SetName(u"edits");
    Panel->SetOrigin(0, 0);
    Panel->SetSize(300, 400);
    Other = AllocFrameEdit(Bench.Root->AddFrame(), u"");
    Other->SetOrigin(500, 500);
    Other->SetSize(80, 24);
    Bench.Log->Watch(Panel, {CTRL_EVENT_CHANGE});
    // Drops whatever the setup logged, so a test sees only the events it causes itself.
    Bench.Log->Take();
  }
  // Focuses a field's inner edit, types Chars over its selected text and
  // moves the focus away.
  void TypeInto(TFrameEdit* Field, const std::string& Chars, bool Leave = true) {
    // Keys go to the focused control, and the selection makes the first one replace the old text
    // instead of adding to it. With Leave false the focus stays, so a test can look at the value
    // while it is still being edited.
    Field->Edit->SetFocus();
    Field->Edit->SelectAll();
    for (char C : Chars) Bench.Key(uint16_t(C), kPress);
    if (Leave) Other->Edit->SetFocus();
  }
  std::string Text(TFrameEdit* Field) { return EditsUtf8(Field->GetText()); }
  std::string Text(TColorComponentEdit* E) { return EditsUtf8(E->Edit->GetText()); }
  // Joins the fields as "R G B / H S V / hex", with hue in degrees and saturation and brightness
  // in percent. Alpha is left out, so tests of it must read it separately.
  std::string Row() {
    return Text(Panel->EditR) + " " + Text(Panel->EditG) + " " + Text(Panel->EditB) + " / " + Text(Panel->EditH) +
           " " + Text(Panel->EditS) + " " + Text(Panel->EditV) + " / " + Text(Panel->EditHex);
  }

  TControlBench Bench;
  TFrameColorPanel_Edits* Panel = nullptr;
  TFrameEdit* Other = nullptr;
};

TEST_F(ColorEditsFixture, StartsBlackWithHiddenAlpha) {
  // Black has no hue, which the hue field shows as -1 rather than 0, the value for red.
  EXPECT_EQ(Row(), "0 0 0 / -1 0 0 / 000000");
  EXPECT_EQ(Panel->GetRGBColor(), CL_BLACK);
  EXPECT_FALSE(Panel->GetShowAlpha());
  EXPECT_EQ(Panel->GetAlpha(), 255);
  EXPECT_EQ(Panel->EditH->GetName(), u"edit_hue");
  EXPECT_EQ(EditsUtf8(Panel->EditR->Caption->GetText()), "R:");
  EXPECT_EQ(EditsUtf8(Panel->EditV->Caption->GetText()), "B:");
  EXPECT_EQ(EditsUtf8(Panel->CaptionHex->GetText()), "#:");
  EXPECT_EQ(EditsUtf8(Panel->CaptionAlpha->GetText()), "A:");
  EXPECT_EQ(Panel->EditHex->BtnMode, 0);
  EXPECT_EQ(Panel->EditAlpha->BtnMode, 2);
  Panel->SetShowAlpha(true);
  EXPECT_TRUE(Panel->GetShowAlpha());
  Panel->SetAlpha(128);
  EXPECT_EQ(Panel->GetAlpha(), 128);
  Panel->SetShowAlpha(false);
  EXPECT_EQ(Panel->GetAlpha(), 128);  // the hidden field still answers
}

// One typed text and what it must lead to. Row is compared as text, so the letter case of its hex
// part matters.
struct HexTypingCase {
  const char* Typed;
  const char* Row;        // the fields after the field lost the focus
  uint8_t R, G, B;
};

class ColorEditsHexTyping : public ColorEditsFixture, public ::testing::WithParamInterface<HexTypingCase> {};

// Each case starts from a new black panel. The checks come after the focus has left the field,
// because a short text has its final value only then.
TEST_P(ColorEditsHexTyping, TypedHexUpdatesEveryField) {
  const HexTypingCase& C = GetParam();
  TypeInto(Panel->EditHex, C.Typed);
  EXPECT_EQ(Panel->GetRGBColor(), FColor(C.R, C.G, C.B));
  EXPECT_EQ(Row(), C.Row);
  EXPECT_FALSE(Bench.Log->Take().empty());
}

// Short texts are filled with zeros on the left, not by doubling digits: F80 becomes 000F80, so
// green is 0x0F = 15 and blue 0x80 = 128. Its hue is 240 - 60 * 15 / 128, about 233. Letters that
// are no hex digits leave black.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorEditsHexTyping,
    ::testing::Values(HexTypingCase{"ff8000", "255 128 0 / 30 100 100 / ff8000", 255, 128, 0},  // case kept
                      HexTypingCase{"FF8000", "255 128 0 / 30 100 100 / FF8000", 255, 128, 0},
                      HexTypingCase{"F80", "0 15 128 / 233 100 50 / 000F80", 0, 15, 128},  // completed
                      HexTypingCase{"808080", "128 128 128 / -1 0 50 / 808080", 128, 128, 128},
                      HexTypingCase{"0000fF", "0 0 255 / 240 100 100 / 0000fF", 0, 0, 255},
                      HexTypingCase{"xyz", "0 0 0 / -1 0 0 / 000000", 0, 0, 0}));

TEST_F(ColorEditsFixture, GreyReportsNoHueAndComputesBackToGrey) {
  TypeInto(Panel->EditHex, "808080");
  double H, S, B;
  Panel->GetHSBColor(H, S, B);
  EXPECT_EQ(H, -1);
  EXPECT_EQ(S, 0);
  // The brightness comes from the byte, 128 / 255, about 0.502, and not from the rounded 50 in the
  // field.
  EXPECT_DOUBLE_EQ(B, 128.0 / 255);
  // The slider has no place for -1, so it rests at its start.
  EXPECT_EQ(Panel->EditH->Tracker->Pos, 0);
  TFColor C;
  HSB2RGB(H, S, B, C);
  EXPECT_EQ(C, FColor(128, 128, 128));
}

TEST_F(ColorEditsFixture, SetHsbKeepsTheHueExactly) {
  Panel->SetHSBColor(200.4, 0.5, 0.5);
  // The field shows the hue rounded, while the panel must hand back 200.4. Reading it back from
  // the text or from the colour's bytes would lose the fraction.
  EXPECT_EQ(Text(Panel->EditH), "200");
  double H, S, B;
  Panel->GetHSBColor(H, S, B);
  EXPECT_EQ(H, 200.4);
  EXPECT_EQ(S, 0.5);
  EXPECT_EQ(B, 0.5);
  TFColor Want;
  HSB2RGB(200.4, 0.5, 0.5, Want);
  EXPECT_EQ(Panel->GetRGBColor(), Want);
  EXPECT_EQ(Text(Panel->EditHex), EditsUtf8(ColorHexDigits(Want)));
  // Several fields change in this one call, yet listeners must hear of it once.
  EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"edits:1"}));
  // A hue given for a grey stays in the field.
  Panel->SetHSBColor(90, 0, 0.25);
  Panel->GetHSBColor(H, S, B);
  EXPECT_EQ(H, 90);
  // 0.25 * 255 is 63.75, which rounds to 64.
  EXPECT_EQ(Panel->GetRGBColor(), FColor(64, 64, 64));
}

TEST_F(ColorEditsFixture, SetRgbColorFillsTheFieldsAndNotifiesOnce) {
  Panel->SetShowAlpha(true);
  Panel->SetAlpha(77);
  Bench.Log->Take();
  Panel->SetRGBColor(FColor(10, 200, 30));
  // The largest byte is 200 and the smallest 10, so hue is 120 + 60 * (30 - 10) / 190, about 126,
  // saturation 190 / 200 = 95% and brightness 200 / 255, about 78%.
  EXPECT_EQ(Row(), "10 200 30 / 126 95 78 / 0AC81E");
  // Setting the colour must keep the alpha set before it.
  EXPECT_EQ(Panel->Color.A, 77);
  EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"edits:1"}));
}

TEST_F(ColorEditsFixture, TypedComponentsAreClampedAndSpread) {
  TypeInto(Panel->EditR->Edit, "300", false);
  EXPECT_EQ(Text(Panel->EditR), "255");  // the spin helper clamps while focused
  EXPECT_EQ(Panel->GetRGBColor(), FColor(255, 0, 0));
  Other->Edit->SetFocus();
  EXPECT_EQ(Row(), "255 0 0 / 0 100 100 / FF0000");
  TypeInto(Panel->EditH->Edit, "120");
  EXPECT_EQ(Row(), "0 255 0 / 120 100 100 / 00FF00");
  TypeInto(Panel->EditV->Edit, "50");
  // Half brightness is 127.5, rounded up to 128, hex 80. The hue and saturation fields keep their
  // values.
  EXPECT_EQ(Row(), "0 128 0 / 120 100 50 / 008000");
  // The slider runs from 0 to 1 where the field counts in percent.
  EXPECT_FLOAT_EQ(Panel->EditV->Tracker->Pos, 0.5f);
}

TEST_F(ColorEditsFixture, SliderDragsMoveInWholeUnits) {
  TColorComponentEdit* E = Panel->EditS;
  TFrameMediaTracker* T = E->Tracker;
  ASSERT_GT(T->Width, 40);
  const TPoint O = T->ClientToAbsolute(0, 0);
  const TPoint R = Bench.Root->ClientToAbsolute(0, 0);
  // The bench takes mouse positions relative to its root, so the root's own offset is subtracted.
  const int32_t X0 = O.X - R.X, Y = O.Y - R.Y + T->Height / 2;
  // Pure red fixes hue at 0 and brightness at 1, so the expected colour below depends on the
  // saturation alone.
  Panel->SetRGBColor(FColor(255, 0, 0));
  Bench.Log->Take();
  Bench.Mouse(mMove, X0 + T->Width / 3, Y);
  Bench.Mouse(mDown, X0 + T->Width / 3, Y, MOUSE_LEFT);
  Bench.Mouse(mMove, X0 + T->Width / 3 + 7, Y);
  Bench.Mouse(mUp, X0 + T->Width / 3 + 7, Y, MOUSE_LEFT);
  const double V = E->GetValue();
  EXPECT_EQ(V, std::nearbyint(V));
  EXPECT_EQ(Text(E), std::to_string(int(V)));
  EXPECT_GT(V, 20);
  EXPECT_LT(V, 80);
  TFColor Want;
  HSB2RGB(0, V / 100, 1, Want);
  // The colour must follow from the whole number shown, not from the finer position of the
  // pointer.
  EXPECT_EQ(Panel->GetRGBColor(), Want);
  EXPECT_FALSE(Bench.Log->Take().empty());
}

TEST_F(ColorEditsFixture, AlphaFieldChangesNotifyWithoutTouchingTheColour) {
  Panel->SetShowAlpha(true);
  Panel->SetRGBColor(FColor(1, 2, 3));
  Bench.Log->Take();
  TypeInto(Panel->EditAlpha, "90");
  EXPECT_EQ(Panel->GetAlpha(), 90);
  EXPECT_EQ(Panel->GetRGBColor(), FColor(1, 2, 3));
  EXPECT_FALSE(Bench.Log->Take().empty());
  TypeInto(Panel->EditAlpha, "999", false);
  EXPECT_EQ(Panel->GetAlpha(), 255);
  Other->Edit->SetFocus();
  // A sideways drag over the alpha caption moves the value one unit a pixel.
  TypeInto(Panel->EditAlpha, "100");
  const TRect A = Panel->CaptionAlpha->GetBounds();
  const TPoint P = Panel->ClientToAbsolute(A.Left + 3, (A.Top + A.Bottom) / 2);
  const TPoint R = Bench.Root->ClientToAbsolute(0, 0);
  Bench.Mouse(mMove, P.X - R.X, P.Y - R.Y);
  Bench.Mouse(mDown, P.X - R.X, P.Y - R.Y, MOUSE_LEFT);
  // The pointer ends 27 pixels left of the caption's edge, so the drag has to go on outside the
  // area where it began. From 100, 30 pixels to the left give 70.
  Bench.Mouse(mMove, P.X - R.X - 30, P.Y - R.Y);
  Bench.Mouse(mUp, P.X - R.X - 30, P.Y - R.Y, MOUSE_LEFT);
  EXPECT_EQ(Panel->GetAlpha(), 70);
  EXPECT_EQ(EditsUtf8(Panel->CaptionAlpha->GetText()), "A:");
  EXPECT_EQ(Panel->CaptionAlpha->Mode, 1);  // the caption's text shows whole
}

TEST_F(ColorEditsFixture, LayoutStacksTwoGroupsThenHexAndAlpha) {
  Panel->SetCtrlSpace(7);
  const int32_t C = 7, M = 10;
  TColorComponentEdit* Rows[6] = {Panel->EditR, Panel->EditG, Panel->EditB, Panel->EditH, Panel->EditS, Panel->EditV};
  int32_t CapW = 0;
  for (auto* E : Rows) CapW = std::max(CapW, E->Caption->GetRequiredWidth());
  // Integer division: with a spacing of 7 the first row starts at 3.
  int32_t Y = C / 2;
  for (int32_t I = 0; I < 6; ++I) {
    // The extra spacing sets the hue group apart, making that gap 14 instead of 7. The hex row
    // gets the same below.
    if (I == 3) Y += C;
    EXPECT_EQ(Rows[I]->GetOrigin(), (TPoint{C, Y})) << I;
    EXPECT_EQ(Rows[I]->Width, 300 - M);
    EXPECT_EQ(Rows[I]->Edit->GetOrigin().X, CapW);  // every box lines up
    Y += Rows[I]->Height + C;
  }
  Y += C;
  // Rows start at C and their boxes at CapW inside them, so this puts the hex box in the same
  // column.
  EXPECT_EQ(Panel->EditHex->GetOrigin(), (TPoint{CapW + C, Y}));
  EXPECT_GE(Panel->EditHex->Width, 75);
  EXPECT_EQ(Panel->CaptionHex->GetBounds().Right, CapW);
  const int32_t AlphaX = Panel->EditHex->GetBounds().Right + 2 * M + Panel->CaptionAlpha->Width + C;
  EXPECT_EQ(Panel->EditAlpha->GetOrigin(), (TPoint{AlphaX, Y}));
  EXPECT_EQ(Panel->CaptionAlpha->GetBounds().Right, AlphaX - C);
  EXPECT_EQ(Panel->CaptionAlpha->Width, Panel->CaptionAlpha->GetRequiredWidth());
  // The drag area must cover the caption exactly, since that is where a drag changes alpha.
  EXPECT_EQ(Panel->AlphaDragArea->GetBounds(), Panel->CaptionAlpha->GetBounds());
  // Alpha is hidden in this test, yet its field still counts in the required size.
  EXPECT_EQ(Panel->GetRequiredWidth(), Panel->EditAlpha->GetBounds().Right);
  EXPECT_EQ(Panel->GetRequiredHeight(1), Panel->EditAlpha->GetBounds().Bottom);
  // In a row: the caption right-aligned one margin before the box, the
  // slider from one margin after it to the row's end.
  TColorComponentEdit* R = Panel->EditR;
  EXPECT_EQ(R->Caption->GetBounds().Right, R->Edit->GetOrigin().X - M);
  EXPECT_EQ(R->Tracker->GetOrigin().X, R->Edit->GetBounds().Right + M);
  EXPECT_EQ(R->Tracker->GetBounds().Right, R->Width);
  EXPECT_EQ(R->Height, R->Edit->Height);
}

}  // namespace
