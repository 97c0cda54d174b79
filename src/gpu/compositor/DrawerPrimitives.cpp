// The compositor's drawing primitives: images on 3-D planes, gradient boxes,
// parallelograms, frames and the fill around the slide.
#include <algorithm>
#include <cmath>

#include "base/List.h"
#include "gpu/BoxAntialiaser.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "gpu/textures/MultiTexture.h"
#include "gpu/textures/RenderTargetPool.h"
#include "gpu/textures/TextureSource.h"
#include "graphics/images/BitmapStore.h"

namespace {

// Written with negated comparisons so that a side that is not a number also counts as empty.
bool IsEmptyRect(const TFloatRect& R) { return !(R.Right > R.Left) || !(R.Bottom > R.Top); }

// A texture attached to the image takes precedence over the shared ones: DrawImage asks TexSource
// only when this finds none. The first match in the list wins.
TCustomTexture* TaggedTexture(TImage* Image) {
  TList* Tags = Image->GetTags();
  for (int32_t I = 0; I < Tags->GetCount(); ++I)
    if (auto* T = dynamic_cast<TCustomTexture*>(Tags->GetItems(I))) return T;
  return nullptr;
}

// DrawImage and PreloadImage both build their request here, so a preload asks for the same level
// and crop that the later draw does.
TTextureParams TexParams(const TBitmapExtParams& P, TImage* Image) {
  TTextureParams T;
  T.Level = P.MipIndex;
  T.Columns = P.AtlasColumns;
  T.Rows = P.AtlasRows;
  T.Tiled = P.Atlas;
  T.Premultiplied = P.Premultiplied;
  // A picture cropped inside its bitmap gets a texture of the shown pixels
  // alone (the pixels the crop's edges cut into kept whole): filtering at
  // its edges and its mip levels then never mix in the pixels cut away.
  const TFloatRect& R = P.SourceRect;
  if (!P.Atlas && !IsEmptyRect(R) && Image &&
      (R.Left > 0 || R.Top > 0 || R.Right < float(Image->Width()) || R.Bottom < float(Image->Height()))) {
    // A hundredth of a pixel is no part: margins given in percent land
    // next to whole pixels, not on them.
    const double S = std::ldexp(1.0, P.MipIndex), Slack = 0.01;
    // The clamp keeps the conversion to an integer defined for very large values.
    auto Side = [](double V) { return int32_t(std::clamp(V, -1e9, 1e9)); };
    // The crop is in pixels of the chosen level. At level 0, 99.995..500.004 gives 100..500 thanks
    // to the slack; at level 1 a left side of 101 becomes 50.5 and is cut down to 50.
    T.Crop = {Side(std::floor(R.Left / S + Slack)), Side(std::floor(R.Top / S + Slack)),
              Side(std::ceil(R.Right / S - Slack)), Side(std::ceil(R.Bottom / S - Slack))};
  }
  return T;
}

T3DVector Scaled(const T3DVector& V, double S) { return {float(V.X * S), float(V.Y * S), float(V.Z * S)}; }

}  // namespace

// Places the image so that its pixel Center falls on P, with the axes giving the step per level-0
// pixel. A tagged texture is drawn directly, and other images go through a shared texture of
// TexSource. Both report their box for blurring first, then share the choice of program.
void T3DDrawer::DrawImage(TImage* Image, const T3DPoint& P, const TFloatPoint& Center, const T3DVector& XAxis,
                          const T3DVector& YAxis, const TBitmapExtParams& Params) {
  if (!Image) return;
  const auto WithItemAlpha = [this](uint8_t A) {
    // Rounds to the nearest: opacity 101 under an ItemAlpha of 128 gives 13055 / 255 = 51, where
    // plain truncation of the product would give 50.
    return ItemAlpha == 255 ? A : uint8_t((int32_t(A) * ItemAlpha + 127) / 255);
  };
  const bool Antialiased = Params.Antialiased && !NoEdgeFringe;
  TCustomTexture* T = TaggedTexture(Image);
  TMultiTexture6* M = nullptr;
  TFloatPoint C = Center;
  T3DVector X = XAxis, Y = YAxis;
  TFloatRect Rect;
  TFColorA Colour = CLA_WHITE;
  T3DBasis Basis;
  TAntialiaseCoords Coords;
  if (T) {
    // This path truncates the percentage while the shared one below rounds it: 25 percent is 63
    // here and 64 there.
    Colour.A = WithItemAlpha(OpacityToByte(Params.Opacity));
    T->NearestFilter = Params.Filtering == fm_Nearest;
    Rect = IsEmptyRect(Params.SourceRect) ? TFloatRect{0, 0, float(Image->Width()), float(Image->Height())}
                                          : Params.SourceRect;
    _3DInitBasis(Basis, P, X, Y, VectorProduct(X, Y));
    UpdateBlurAroundBox(P, C, X, Y, Rect);
    if (Antialiased) Screen->CalcAntialiaseCoords(Coords, Basis, C, Camera, Rect, ALLSIDES);
  } else {
    // Level MipIndex is smaller by S, so the centre shrinks and the axes grow by S and the picture
    // keeps its place. At level 1 a centre of 100 becomes 50, and 50 steps of length 2 cover the
    // same distance.
    const double S = std::ldexp(1.0, Params.MipIndex);
    C = {float(C.X / S), float(C.Y / S)};
    X = Scaled(X, S);
    Y = Scaled(Y, S);
    _3DInitBasis(Basis, P, X, Y, VectorProduct(X, Y));
    // Both early returns of this path come before a program is pushed, so the override stack stays
    // balanced.
    if (!TexSource || !Image->Store) return;
    const TTextureParams TP = TexParams(Params, Image);
    M = TexSource->GetTexture(Image->Store, TP);
    if (!M) return;
    // The texture comes from a shared source and may carry the options of another draw, so they
    // are set anew before drawing.
    M->Colored = Params.ApplyColor || Params.ColorGrade.Type != cgt_None;
    M->Tint = Params.Color;
    M->Opacity = WithItemAlpha(uint8_t(std::clamp(int32_t(std::nearbyint(Params.Opacity * 2.55)), 0, 255)));
    M->NearestFilter = Params.Filtering == fm_Nearest;
    M->MipMaps = true;
    M->MipLODBias = Params.MipLODBias;
    M->AntialiasEdges = Antialiased;
    Rect = IsEmptyRect(Params.SourceRect)
               ? RectToFloatRect(M->SourceRect)
               : TFloatRect{float(Params.SourceRect.Left / S), float(Params.SourceRect.Top / S),
                            float(Params.SourceRect.Right / S), float(Params.SourceRect.Bottom / S)};
    UpdateBlurAroundBox(P, C, X, Y, Rect);
    // A cropped texture starts at its crop's corner.
    if (TP.Crop.Right > TP.Crop.Left) {
      const float CX = float(M->SourceRect.Left), CY = float(M->SourceRect.Top);
      // Rect and centre move by the same corner, so their distance and the place on screen stay
      // the same. With the crop at 100, a left side of 110 and a centre of 150 become 10 and 50,
      // still 40 apart.
      Rect = {Rect.Left - CX, Rect.Top - CY, Rect.Right - CX, Rect.Bottom - CY};
      C = {C.X - CX, C.Y - CY};
    }
  }
  const bool Prem = Params.Premultiplied || (T && T->Premultiplied);
  const bool Graded = ApplyGrade(Params.ColorGrade, Prem);
  // Own records that a program was pushed here. A colour grade takes precedence over the
  // premultiplied program, and that one over the height map, so at most one of them is bound.
  bool Own = false;
  if (!Graded) {
    if (Prem) {
      SetShader(Premul4Shader);
      Own = true;
    } else if (Params.MaskType == 2) {
      SetShader(HeightMapShader);
      FragmentConstant(0, float(1.0 / Targets->Size.cx), float(1.0 / Targets->Size.cy));
      Own = true;
    }
  }
  if (T) {
    TCustomTexture* const Tex[] = {T};
    if (Antialiased) {
      Screen->DrawAntialiaseCoords(Tex, 1, Coords, Colour, Colour, Colour, Colour, ALLSIDES);
    } else {
      const TFloatRect R[] = {Rect};
      Screen->DrawColoredQuad(Tex, 1, Basis.Origin, C, X, Y, R, Colour, Colour, Colour, Colour);
    }
  } else {
    M->DrawQuad3DEx(Basis, C, Camera, Rect);
  }
  // Whatever was bound must come off again, or it would apply to the draws that follow.
  if (Graded)
    ClearGrade();
  else if (Own)
    SetShader(nullptr);
}

void T3DDrawer::PreloadImage(TImage* Image, const TBitmapExtParams& Params) {
  if (!TexSource || !Image || !Image->Store) return;
  if (TMultiTexture6* M = TexSource->GetTexture(Image->Store, TexParams(Params, Image))) {
    // Set before Preload, as DrawImage sets it before drawing.
    M->MipMaps = true;
    M->Preload();
  }
}

// Center and Size count in units of the axes. The box is reported for blurring, coloured by
// direction, then drawn as two plain triangles or through the antialiaser when a side needs
// smoothing or a grade is set.
void T3DDrawer::DrawBox(const T3DPoint& P, const TFloatPoint& Center, const T3DVector& XAxis, const T3DVector& YAxis,
                        const TBoxExtParams& Params) {
  // Written so that an opacity that is not a number draws nothing either.
  if (!(Params.Opacity > 0)) return;
  const T3DPoint A{P.X - XAxis.X * Center.X - YAxis.X * Center.Y, P.Y - XAxis.Y * Center.X - YAxis.Y * Center.Y,
                   P.Z - XAxis.Z * Center.X - YAxis.Z * Center.Y};
  const T3DVector X = Scaled(XAxis, Params.Size.cx), Y = Scaled(YAxis, Params.Size.cy);
  const T3DPoint B{A.X + X.X, A.Y + X.Y, A.Z + X.Z};
  const T3DPoint D{A.X + Y.X, A.Y + Y.Y, A.Z + Y.Z};
  const T3DPoint C{B.X + Y.X, B.Y + Y.Y, B.Z + Y.Z};
  UpdateBlurAroundBox2(A, B, C, D);
  const TFColorA C1 = ColorAtOpacity(Params.Color1, Params.Opacity);
  const TFColorA C2 = ColorAtOpacity(Params.Color2, Params.Opacity);
  const TFColorA M = MixFColorsA(C1, C2);
  // Top-left, top-right, bottom-right, bottom-left by direction.
  static constexpr uint8_t Layout[9][4] = {{1, 0, 2, 0}, {0, 1, 0, 2}, {2, 0, 1, 0}, {0, 2, 0, 1}, {2, 2, 1, 1},
                                           {1, 1, 2, 2}, {1, 2, 2, 1}, {2, 1, 1, 2}, {1, 1, 1, 1}};
  // The indices of Layout: 0 is the mix, 1 the first colour, 2 the second. d_TopLeft puts Color1
  // at the top left, Color2 at the bottom right and the mix at the other two corners; d_Center
  // uses Color1 throughout.
  const TFColorA Pick[3] = {M, C1, C2};
  const uint8_t* L = Layout[std::min<int>(Params.Direction, d_Center)];
  const TFColorA TL = Pick[L[0]], TR = Pick[L[1]], BR = Pick[L[2]], BL = Pick[L[3]];
  const TAASides Sides = (Params.AALeft ? as_Left : 0) | (Params.AATop ? as_Top : 0) |
                         (Params.AARight ? as_Right : 0) | (Params.AABottom ? as_Bottom : 0);
  if (Sides == 0 && Params.ColorGrade.Type == cgt_None) {
    // Colours and corners go row by row here, top pair then bottom pair, unlike the clockwise
    // order of Layout; the two lists must stay in step.
    Screen->Draw2Triangles(TL, TR, BL, BR, A, B, D, C);
    return;
  }
  if (!BoxAntialiaser) BoxAntialiaser = new TBoxAntialiaser(Screen);
  const bool Graded = ApplyGrade(Params.ColorGrade, true);
  BoxAntialiaser->Draw(A, Camera, X, Y, TL, TR, BL, BR, Sides);
  if (Graded) ClearGrade();
}

void T3DDrawer::DrawParallBox(const TFloatPoint& A, const TFloatPoint& B, const TFloatPoint& C,
                              const TFColorA& Color) {
  TBoxExtParams Params = DEFBOXEXTPARAMS;
  Params.Color1 = Color;
  Params.Opacity = float(Color.A / 255.0 * 100);
  // The edges A-B and A-C serve as whole axes with the default size of 1, so the fourth corner
  // falls at B + C - A.
  DrawBox({A.X, A.Y, 0}, ZerroPoint, {B.X - A.X, B.Y - A.Y, 0}, {C.X - A.X, C.Y - A.Y, 0}, Params);
}

// Builds the frame from four strips that do not overlap, so a translucent colour is not laid down
// twice at the corners. If either border width is not positive, nothing is drawn.
void T3DDrawer::DrawBorderBoxes(const T3DBasis& Basis, const TFloatPoint& Center, const TFloatPoint& Border,
                                const TFloatSize& Size, const TFColorA& Color, float Opacity, bool Antialiased) {
  if (!(Border.X > 0) || !(Border.Y > 0)) return;
  TBoxExtParams P = DEFBOXEXTPARAMS;
  P.Color1 = Color;
  P.Opacity = Opacity;
  auto Strip = [&](TFloatSize S, TFloatPoint C, bool L, bool T, bool R, bool B) {
    P.Size = S;
    P.AALeft = Antialiased && L;
    P.AATop = Antialiased && T;
    P.AARight = Antialiased && R;
    P.AABottom = Antialiased && B;
    DrawBox(Basis.Origin, C, Basis.XAxis, Basis.YAxis, P);
  };
  // The side strips take the full height. Only outer sides are smoothed; the side facing the
  // picture and the joins between strips stay hard.
  Strip({Border.X, Size.cy}, Center, true, true, false, true);
  // Lowering the centre moves a strip right. With width 200, border 10 and centre 100 it becomes
  // -90, so the strip covers 90..100 from the origin; the top strip, with centre 90, covers
  // -90..90.
  Strip({Border.X, Size.cy}, {Center.X - Size.cx + Border.X, Center.Y}, false, true, true, true);
  Strip({Size.cx - 2 * Border.X, Border.Y}, {Center.X - Border.X, Center.Y}, false, true, false, false);
  Strip({Size.cx - 2 * Border.X, Border.Y}, {Center.X - Border.X, Center.Y - Size.cy + Border.Y}, false, false, false,
        true);
}

// Fills what lies between the scene's view port and the edge of the view, one pixel beyond it on
// each side.
void T3DDrawer::DrawHider(const TFColor& Color) {
  const TRect V = Screen->ViewRect;
  TRect G = GetViewport();
  // GetViewport's rectangle is moved by the view's corner, so that it can be compared with V.
  G = TRect{G.Left + V.Left, G.Top + V.Top, G.Right + V.Left, G.Bottom + V.Top};
  const TRect O{V.Left - 1, V.Top - 1, V.Right + 1, V.Bottom + 1};
  const TFColorA C{Color.B, Color.G, Color.R, 255};
  // The top and bottom strips run the full width and the side strips fill only the height between
  // them. For a view of 1920 x 1080 with the slide at 240..1680, the left strip is -1..240 and the
  // right one 1680..1921.
  for (const TRect& S : {TRect{O.Left, O.Top, O.Right, G.Top}, TRect{O.Left, G.Top, G.Left, G.Bottom},
                         TRect{G.Right, G.Top, O.Right, G.Bottom}, TRect{O.Left, G.Bottom, O.Right, O.Bottom}})
    if (S.Right > S.Left && S.Bottom > S.Top) ClearEx(C, S);
}
