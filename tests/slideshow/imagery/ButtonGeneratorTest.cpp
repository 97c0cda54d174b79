/*
 * Checks the drawing of button pictures and the style text that describes their three states. A
 * generator holds one description per state; SetData and SetJSON fill them and recompute which
 * fields depart from the normal state, BtnDataEx resolves a state against the normal one, and
 * GetButton draws it. GenerateButtonBitmap draws a single description without that step. Pictures
 * are 1202 x 402: a 1200 x 400 body with two spare columns and rows at the right and bottom.
 * Rounded shapes are compared pixel by pixel with the same button drawn by cairo.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "CairoButton.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"
#include "slideshow/imagery/ButtonGenerator.h"

namespace {

// Gives straight alpha, not premultiplied. X and Y must lie inside the picture, as nothing here
// checks them.
TFColorA BtnGenPx(TImage* I, int32_t X, int32_t Y) { return GetDirectBitmap(I)->Row32(Y)[X]; }

// Draws the description as given, with no normal state to inherit from, and hands the new image to
// a TRef that releases it.
TRef<TImage> BtnGenDraw(const TButtonDescription& D) {
  return TRef<TImage>::Adopt(TButtonGenerator::GenerateButtonBitmap(D));
}

// A premultiplied 1202 x 402 cairo picture, rows of B, G, R, A bytes.
struct BtnGenCairoImage {
  // Owned by this struct and destroyed with it, so it must not be copied: two copies would destroy
  // one surface. Cairo creates it fully transparent.
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1202, 402);
  ~BtnGenCairoImage() { cairo_surface_destroy(S); }
  // Rows are a stride apart, which cairo chooses and which may exceed 1202 * 4 bytes. The surface
  // must be flushed after drawing and before this is used.
  const uint8_t* Px(int32_t X, int32_t Y) const {
    return cairo_image_surface_get_data(S) + Y * cairo_image_surface_get_stride(S) + X * 4;
  }
};

TEST(ButtonGenerator, DefaultsMarginsAndStyleText) {
  TRef<TButtonGenerator> G = MakeRef<TButtonGenerator>();
  // A margin is the radius times 200 plus the border width times 100: 0.1 and 0.05 give 20 + 5 =
  // 25, taken from each side of 1200 x 400.
  for (int S = 0; S < 3; ++S) EXPECT_EQ(G->GetMargins(TBTNState(S)), (TRect{25, 25, 1175, 375}));
  EXPECT_EQ(G->GetData(),
            u"{Name:\"\",None:{FillColor:{FillType:0,Color1:\"FF808080\",Color2:\"FF808080\",Color3:\"FF808080\"},"
            u"Border:{Radius:0.1,Width:0.05,Color:\"FF808080\"}},Hot:{FillColor:{FillType:0,Color1:\"FF808080\","
            u"Color2:\"FF808080\",Color3:\"FF808080\"},Border:{Radius:0.1,Width:0.05,Color:\"FF808080\"}},"
            u"Pressed:{FillColor:{FillType:0,Color1:\"FF808080\",Color2:\"FF808080\",Color3:\"FF808080\"},"
            u"Border:{Radius:0.1,Width:0.05,Color:\"FF808080\"}}}");
  // A fresh generator draws three identical grey buttons.
  TRef<TImage> A = TRef<TImage>::Adopt(G->GetButton(bsNone));
  TRef<TImage> B = TRef<TImage>::Adopt(G->GetButton(bsPressed));
  ASSERT_TRUE(A && B);
  EXPECT_EQ(A->Width(), 1202);
  EXPECT_EQ(A->Height(), 402);
  EXPECT_TRUE(A->Params.FileName.empty());
  for (int32_t Y = 0; Y < 402; ++Y)
    for (int32_t X = 0; X < 1202; ++X) ASSERT_EQ(BtnGenPx(A.Get(), X, Y), BtnGenPx(B.Get(), X, Y)) << X << "," << Y;
  EXPECT_EQ(BtnGenPx(A.Get(), 600, 200), CLA_GRAY);
  // A number past the last state gives no picture at all.
  EXPECT_EQ(G->GetButton(TBTNState(3)), nullptr);
  // Margins round half to even: radius 0.0125 and width 0.025 give 2.5 + 2.5.
  G->Descriptions[bsHot].Radius = 0.0125;
  G->Descriptions[bsHot].BorderWidth = 0.015;  // 2.5 + 1.5 = 4
  EXPECT_EQ(G->GetMargins(bsHot), (TRect{4, 4, 1196, 396}));
  // The sum is rounded, not its terms: rounded to even on their own, 2.5 and 0.5 would give 2 + 0
  // = 2.
  G->Descriptions[bsHot].BorderWidth = 0.005;  // 2.5 + 0.5 = 3
  EXPECT_EQ(G->GetMargins(bsHot), (TRect{3, 3, 1197, 397}));
  G->Descriptions[bsHot].Radius = 0.0025;
  G->Descriptions[bsHot].BorderWidth = 0.01;  // 0.5 + 1 = 1.5 -> 2
  EXPECT_EQ(G->GetMargins(bsHot), (TRect{2, 2, 1198, 398}));
}

TEST(ButtonGenerator, StyleTextRoundTripAndMalformedText) {
  TRef<TButtonGenerator> G = MakeRef<TButtonGenerator>();
  // The quotes have to be escaped in the style text, or reading it back would fail.
  G->SetID(u"Mine \"quoted\"");
  G->Descriptions[bsHot].FillType = fctHGradient;
  G->Descriptions[bsPressed].Radius = 0.3;
  const String Text = G->GetData();
  TRef<TButtonGenerator> R = MakeRef<TButtonGenerator>();
  R->SetData(Text);
  EXPECT_EQ(R->ID, G->ID);
  EXPECT_EQ(R->GetData(), Text);
  // The flags are not part of the text; SetData works them out by comparing with the normal state.
  // The changed fill type marks the whole fill, the changed radius just itself.
  const bool Hot[7] = {false, false, false, true, true, true, true};
  const bool Pressed[7] = {true, false, false, false, false, false, false};
  for (int I = 0; I < 7; ++I) {
    EXPECT_EQ(R->Descriptions[bsHot].Enables[I], Hot[I]) << I;
    EXPECT_EQ(R->Descriptions[bsPressed].Enables[I], Pressed[I]) << I;
    EXPECT_FALSE(R->Descriptions[bsNone].Enables[I]);
  }
  // The radius is the state's own; the fill type is unmarked and comes from the normal state.
  EXPECT_EQ(R->BtnDataEx(bsPressed).Radius, 0.3);
  EXPECT_EQ(R->BtnDataEx(bsPressed).FillType, fctSingle);
  // Malformed text keeps the style and recomputes the flags only.
  R->Descriptions[bsHot].Enables[0] = true;
  R->SetData(u"{None:{");
  EXPECT_EQ(R->ID, G->ID);
  EXPECT_EQ(R->Descriptions[bsPressed].Radius, 0.3);
  EXPECT_FALSE(R->Descriptions[bsHot].Enables[0]);
  // A nil tree changes nothing; a partial tree gains the missing states.
  R->SetJSON(nullptr);
  EXPECT_EQ(R->GetData(), Text);
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(ParseJSONStr(R"({"None":{}})"));
  R->SetJSON(J.Get());
  // SetJSON writes into the tree it is given, so a caller sees entries that were not there before.
  EXPECT_NE(J->Find("Pressed"), nullptr);
  EXPECT_EQ(R->ID, G->ID);  // no "Name": kept
}

TEST(ButtonGenerator, MissingHotStateDrawsSquareBorderlessGrey) {
  TRef<TButtonGenerator> G = MakeRef<TButtonGenerator>();
  G->Descriptions[bsNone].Color1 = CLA_RED;
  G->Descriptions[bsNone].BorderColor = CLA_BLUE;
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(G->GetJSON());
  // RemoveItem takes the entry out of the list without freeing it, so it is freed here.
  TRefObject::Free(J->GetItems()->RemoveItem(J->GetItems()->IndexOf(u"Hot")));
  TRef<TButtonGenerator> R = MakeRef<TButtonGenerator>();
  R->SetData(UTF8ToWideString(JSONItemToCompactStr(J.Get())));
  // The absent state reads as radius 0, width 0 and grey. These differ from the normal state, so
  // they count as overrides, and the red fill and the border are not inherited.
  const TButtonDescription Hot = R->BtnDataEx(bsHot);
  EXPECT_EQ(Hot.Radius, 0);
  EXPECT_EQ(Hot.BorderWidth, 0);
  TRef<TImage> I = TRef<TImage>::Adopt(R->GetButton(bsHot));
  // The four corners of the body are filled as well, which proves that nothing is rounded off.
  for (const TPoint P : {TPoint{0, 0}, TPoint{1199, 0}, TPoint{0, 399}, TPoint{1199, 399}, TPoint{600, 200}})
    EXPECT_EQ(BtnGenPx(I.Get(), P.X, P.Y), CLA_GRAY) << P.X << "," << P.Y;
  // Column 1200 is the first spare one.
  EXPECT_EQ(BtnGenPx(I.Get(), 1200, 10).A, 0);
  TRef<TImage> N = TRef<TImage>::Adopt(R->GetButton(bsNone));
  EXPECT_EQ(BtnGenPx(N.Get(), 600, 200), CLA_RED);
  // Row 1 lies within the normal state's border, which is 5 pixels thick.
  EXPECT_EQ(BtnGenPx(N.Get(), 600, 1), CLA_BLUE);
}

TEST(ButtonGenerator, SquareBorderlessIsSolidColor1WithSpareEdgesClear) {
  TButtonDescription D;
  D.Color1 = FColorA(10, 200, 30, 255);
  D.BorderColor = FColorA(1, 2, 3, 255);
  const TRef<TImage> I = BtnGenDraw(D);
  TDirectBitmap* B = GetDirectBitmap(I.Get());
  ASSERT_EQ(B->Width, 1202);
  ASSERT_EQ(B->Height, 402);
  for (int32_t Y = 0; Y < 402; ++Y)
    for (int32_t X = 0; X < 1202; ++X) {
      // Compares the colour bytes even where alpha is 0, since the spare edges must keep the
      // border's hue.
      const TFColorA C = B->Row32(Y)[X];
      if (X < 1200 && Y < 400)
        ASSERT_EQ(C, D.Color1) << X << "," << Y;
      else
        ASSERT_EQ(C, FColorA(1, 2, 3, 0)) << X << "," << Y;  // the border colour's hue at alpha 0
    }
  // A square border: the frame in the border colour, the body inside it.
  D.BorderWidth = 0.05;  // 5 pixels
  const TRef<TImage> F = BtnGenDraw(D);
  // A square border lies wholly inside the body: columns 0 to 4 and 1195 to 1199. The body colour
  // therefore starts at 5 and ends at 1194.
  EXPECT_EQ(BtnGenPx(F.Get(), 2, 200), D.BorderColor);
  EXPECT_EQ(BtnGenPx(F.Get(), 600, 4), D.BorderColor);
  EXPECT_EQ(BtnGenPx(F.Get(), 5, 5), D.Color1);
  EXPECT_EQ(BtnGenPx(F.Get(), 1194, 394), D.Color1);
  EXPECT_EQ(BtnGenPx(F.Get(), 1195, 394), D.BorderColor);
}

// Sizes from a project's style text may be absurd: still one bitmap of the
// design size and margins that are whole numbers.
TEST(ButtonGenerator, AbsurdSizesStillDrawOneBitmap) {
  TRef<TButtonGenerator> G = MakeRef<TButtonGenerator>();
  G->SetData(uR"({None:{Border:{Radius:1e300,Width:1e300,Color:"FF0000FF"}},Hot:{Border:{Radius:3,Width:0}},)"
             uR"(Pressed:{Border:{Radius:0,Width:1e30}}})");
  for (int S = 0; S < 3; ++S) {
    TRef<TImage> I = TRef<TImage>::Adopt(G->GetButton(TBTNState(S)));
    ASSERT_TRUE(I) << S;
    EXPECT_EQ(I->Width(), 1202);
    EXPECT_EQ(I->Height(), 402);
    const TRect M = G->GetMargins(TBTNState(S));
    EXPECT_EQ(M.Left, M.Top);
  }
  // Radius 3 gives 600, and 400 - 600 = -200: margins are not limited to the body, so the bottom
  // can end up above the top.
  EXPECT_EQ(G->GetMargins(bsHot), (TRect{600, 600, 600, -200}));
  TButtonDescription D;
  // A NaN radius and a negative width both count as 0, which leaves the margins at the full body.
  D.Radius = std::numeric_limits<double>::quiet_NaN();
  D.BorderWidth = -1;
  G->Descriptions[bsNone] = D;
  EXPECT_EQ(G->GetMargins(bsNone), (TRect{0, 0, 1200, 400}));
  TRef<TImage> N = TRef<TImage>::Adopt(TButtonGenerator::GenerateButtonBitmap(D));
  EXPECT_TRUE(N);
}

TEST(ButtonGenerator, GradientDirectionsAndMiddleColour) {
  TButtonDescription D;
  D.Color1 = FColorA(255, 0, 0, 255);
  D.Color2 = FColorA(0, 0, 255, 255);
  D.Color3 = FColorA(0, 255, 0, 255);
  // Color3 is the middle stop: the picture runs from Color1 at the top through Color3 to Color2 at
  // the bottom.
  D.FillType = fctY3Gradient;
  const TRef<TImage> V = BtnGenDraw(D);
  const TFColorA Mid = BtnGenPx(V.Get(), 600, 200);
  EXPECT_LE(Mid.R, 1);
  EXPECT_GE(Mid.G, 254);
  EXPECT_LE(Mid.B, 1);
  // The end rows get some slack, because the gradient has already moved a little by the centre of
  // the first pixel.
  EXPECT_GE(BtnGenPx(V.Get(), 600, 0).R, 250);
  EXPECT_GE(BtnGenPx(V.Get(), 600, 399).B, 250);
  D.FillType = fctH3Gradient;
  const TRef<TImage> H = BtnGenDraw(D);
  const TFColorA HMid = BtnGenPx(H.Get(), 600, 100);
  EXPECT_GE(HMid.G, 254);
  EXPECT_GE(BtnGenPx(H.Get(), 0, 100).R, 250);
  EXPECT_GE(BtnGenPx(H.Get(), 1199, 100).B, 250);
  // Two stops ignore Color3, so the middle is an even mix of red and blue with no green.
  D.FillType = fctHGradient;
  const TRef<TImage> H2 = BtnGenDraw(D);
  const TFColorA M2 = BtnGenPx(H2.Get(), 600, 100);
  EXPECT_NEAR(M2.R, 128, 2);
  EXPECT_NEAR(M2.B, 128, 2);
  EXPECT_EQ(M2.G, 0);
}

// Compares a rounded style (radius 0.1, border 0.05: corner radius 20,
// border 5 centred on the body from 2.5 to 1197.5) with cairo filling and
// stroking the same path: within InsideTol away from edges, within 8 on
// soft edges but for a few pixels where the two flatten the corner curves
// apart (at most 16 there).
void BtnGenCompareWithCairo(const TButtonDescription& D, int InsideTol) {
  const TRef<TImage> I = BtnGenDraw(D);
  TDirectBitmap* B = GetDirectBitmap(I.Get());
  ASSERT_NE(B, nullptr);
  // Ref is the finished button to compare with. The masks hold the bare fill and stroke shapes in
  // white, so their alpha tells where edges run whatever the button's colours are.
  BtnGenCairoImage Ref, FillMask, StrokeMask;
  {
    cairo_t* Cr = cairo_create(Ref.S);
    CairoDrawButton(Cr, D);
    cairo_destroy(Cr);
  }
  for (int K = 0; K < 2; ++K) {
    cairo_t* Cr = cairo_create(K == 0 ? FillMask.S : StrokeMask.S);
    // The path is inset by half the border, so a stroke of 5 covers 0 to 5 on the left and 1195 to
    // 1200 on the right. The radius is 0.1 * 200 = 20.
    CairoButtonBox(Cr, 2.5, 2.5, 1195, 395, 20);
    cairo_set_source_rgba(Cr, 1, 1, 1, 1);
    if (K == 0) {
      cairo_fill(Cr);
    } else {
      cairo_set_line_width(Cr, 5);
      cairo_stroke(Cr);
    }
    cairo_destroy(Cr);
  }
  // Cairo may hold back drawing, so it must be flushed before the pixel bytes are read directly.
  cairo_surface_flush(Ref.S);
  cairo_surface_flush(FillMask.S);
  cairo_surface_flush(StrokeMask.S);

  // A pixel is on an edge when either mask changes within one pixel of it.
  auto OnEdge = [&](int32_t X, int32_t Y) {
    for (const BtnGenCairoImage* M : {&FillMask, &StrokeMask}) {
      const uint8_t A = M->Px(X, Y)[3];
      for (int32_t DY = -1; DY <= 1; ++DY)
        for (int32_t DX = -1; DX <= 1; ++DX) {
          const int32_t NX = X + DX, NY = Y + DY;
          // Neighbours beyond the picture are skipped, so its rim does not count as an edge by
          // itself.
          if (NX < 0 || NY < 0 || NX >= 1202 || NY >= 402) continue;
          if (M->Px(NX, NY)[3] != A) return true;
        }
    }
    return false;
  };
  int32_t Inside = 0, Edges = 0, InsideDiffs = 0, EdgeDiffs = 0, EdgeFar = 0;
  for (int32_t Y = 0; Y < 402; ++Y)
    for (int32_t X = 0; X < 1202; ++X) {
      const TFColorA C = B->Row32(Y)[X];
      const uint8_t* R = Ref.Px(X, Y);
      // Ours is straight alpha: compare premultiplied.
      const int Ours[4] = {C.B * C.A / 255, C.G * C.A / 255, C.R * C.A / 255, C.A};
      const bool Edge = OnEdge(X, Y);
      (Edge ? Edges : Inside)++;
      int Diff = 0;
      for (int K = 0; K < 4; ++K) Diff = std::max(Diff, std::abs(Ours[K] - R[K]));
      // The counter goes up for each such pixel, but just the first four are reported, so a broken
      // drawing does not flood the log. The edge check below works the same way.
      if (!Edge && Diff > InsideTol && ++InsideDiffs < 5)
        ADD_FAILURE() << "inside " << X << "," << Y << " differs by " << Diff;
      if (Edge && Diff > 8) ++EdgeDiffs;
      if (Edge && Diff > 16 && ++EdgeFar < 5) ADD_FAILURE() << "edge " << X << "," << Y << " differs by " << Diff;
    }
  // Guards against an empty comparison: of 1202 * 402 = 483204 pixels, more than 450000 must have
  // been held to the strict limit.
  EXPECT_GT(Inside, 450000);
  EXPECT_EQ(InsideDiffs, 0);
  EXPECT_EQ(EdgeFar, 0);
  // Up to one edge pixel in 200 may be off by more than 8.
  EXPECT_LE(EdgeDiffs, Edges / 200) << "of " << Edges << " edge pixels";
  // The corner outside the curve is background, the border colour's hue.
  EXPECT_EQ(B->Row32(0)[0], Transparent(D.BorderColor));
  // Columns 2 and 1197 lie within the border bands on the left and right.
  EXPECT_EQ(B->Row32(200)[2], D.BorderColor);
  EXPECT_EQ(B->Row32(200)[1197], D.BorderColor);
}

TEST(ButtonGenerator, RoundedStyleMatchesCairo) {
  TButtonDescription D;
  D.Radius = 0.1;
  D.BorderWidth = 0.05;
  D.BorderColor = FColorA(20, 20, 160, 255);
  D.Color1 = FColorA(250, 240, 200, 255);
  {
    // The block ends the trace with this variant, so a later failure does not carry its label.
    SCOPED_TRACE("single colour");
    // With one opaque colour nothing is interpolated, so pixels away from edges must match
    // exactly.
    BtnGenCompareWithCairo(D, 0);
  }
  // The gradient tables of the two differ by their own rounding.
  D.FillType = fctY3Gradient;
  D.Color2 = FColorA(40, 60, 20, 255);
  D.Color3 = FColorA(120, 180, 250, 255);
  {
    SCOPED_TRACE("three-stop vertical gradient");
    BtnGenCompareWithCairo(D, 2);
  }
  D.FillType = fctHGradient;
  SCOPED_TRACE("horizontal gradient");
  BtnGenCompareWithCairo(D, 2);
}

}  // namespace
