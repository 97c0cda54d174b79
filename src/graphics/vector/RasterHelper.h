#pragma once
// Anti-aliased path drawing into 32-bit bitmaps.
//
// A TRasterHelper maps every path point through a replaceable transform,
// clamps it to +-2^26 (NaN becomes 0) so that the rasterizer's fixed point
// never overflows, flattens curves, fills the figures under the nonzero or
// even-odd rule (or strokes them) and blends the coverage over the target in
// Color or through a TLinearGradient. Each shape is rasterized and blended at
// once. Created once and reused; one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/vector/Path.h"

class TCoverageMask;
class TDirectBitmap;
class TGlyphMaskCache;
class TLinearGradient;
class TOutline;
class TRasterizer;

using TTransformFunc = std::function<TFloatPoint(const TFloatPoint& P)>;

class TRasterHelper : public TRefObject {
public:
  TRasterHelper();

  TRasterizer* Rasterizer = nullptr;  // owned
  TOutline* Outline = nullptr;        // owned; its OnScanLine is DoScanLine, OnSpan BlendSpan
  // The target with 4-byte pixels, not owned (a bitmap made by BeginPaint is
  // the helper's until EndPaint hands it over).
  TDirectBitmap* Bitmap = nullptr;
  TMatrix TransformMatrix;
  int32_t StrokeMode = 0;  // 0 filling, 1 stroking closed contours, 2 open ones
  float LineWidth = 0;
  TFColorA Color = CLA_WHITE;
  TLinearGradient* Gradient = nullptr;  // not owned; replaces Color when set
  // Right and bottom limit the rasterized area of AddPath; left and top the
  // pixels written.
  TRect ClipRect{0, 0, 2147483647, 2147483647};
  // Runs of one coverage (a shape's inside) blended at once through
  // BlendSpan; false: every pixel through BlendRun. The same pixels either
  // way.
  bool WholeSpans = true;

  // BeginPaintEx with Color at alpha 0, so soft edges blend against its hue.
  void BeginPaint(int32_t W, int32_t H);
  // A new PF_BGRA8 target filled with Fill when both sizes are at least 1;
  // otherwise the target does not change.
  void BeginPaintEx(int32_t W, int32_t H, const TFColorA& Fill);
  // Draws over Bitmap's pixels; a bitmap without 4-byte pixels is refused
  // (no target).
  void BeginPaintTo(TDirectBitmap* ABitmap);
  // The target, which the helper forgets; the caller owns one made by
  // BeginPaint or BeginPaintEx.
  TDirectBitmap* EndPaint();

  void ResetTransform();
  void SetMatrixTransform(const TMatrix& M);
  // M applies after the transform already set.
  void AddMatrixTransform(const TMatrix& M);
  // Replaces the transform by any mapping of points.
  void SetTransform(const TTransformFunc& F);
  bool HasMatrixTransform() const { return FTransformKind == tk_Matrix; }

  // Fills the path (strokes it inside AddContour). False, drawing nothing,
  // when the path does not start with a move, an item after a close is no
  // move, a curve lacks its points, or no target is set.
  bool AddPath(const TPath& Path, bool EvenOdd);
  // Fills the path (nonzero rule) scaled by Scale and moved by Offset: the
  // same pixels as AddPath through that matrix, the way a glyph outline is
  // drawn. With Cache the coverage is kept there and blended from there
  // when the same outline comes again where the fill would leave exactly
  // that coverage moved by whole pixels (see GlyphMaskCache.h). While
  // stroking, with coordinates not finite or beyond 2^22, or for an outline
  // larger than 512 pixels either way, it is AddPath. The transform becomes
  // that matrix. False as AddPath.
  bool FillPathAt(const TPath& Path, float Scale, const TFloatPoint& Offset, TGlyphMaskCache* Cache);
  // Strokes the path Width wide without joins or caps; a width below 0.0001
  // draws nothing and answers true.
  bool AddContour(const TPath& Path, float Width, bool Closed);
  // One figure of the prepared points (the clip rectangle is not applied).
  void AddPoligon(const TFloatPoint* Points, int32_t Count, bool EvenOdd);
  // The quadrilateral of a line Width wide, extended by half the width at
  // both ends when Square.
  void AddLine(const TFloatPoint& P1, const TFloatPoint& P2, float Width, bool Square);
  // The ellipse inscribed in R.
  void AddCircle(const TFloatRect& R);

  // The rasterizer's row callback: blends the coverage of row Y.
  void DoScanLine(TOutline* Sender, int32_t Y, int32_t X1, int32_t X2, const uint16_t* Coverage);
  // Blends the coverage of one run of row Y: Coverage[0] is column X1's.
  // Clipped to the target and the clip rectangle.
  void BlendRun(int32_t Y, int32_t X1, int32_t X2, const uint16_t* Coverage);
  // Blends columns X1..X2 of row Y, all covered by Coverage (0 to 256): the
  // pixels BlendRun gives for that coverage, a run at a time (one fill for an
  // opaque colour, one colour per row for a gradient along Y). Clipped as
  // BlendRun.
  void BlendSpan(int32_t Y, int32_t X1, int32_t X2, uint32_t Coverage);
  // Blends Solid at N coverages (0 to 256) into the N pixels from Row on,
  // as the solid-colour runs of BlendRun do: a whole row at once, blocks of
  // full coverage filled, the rest blended several pixels at a time where
  // the processor allows, bit for bit as one by one.
  static void BlendSolidRow(TFColorA* Row, const uint16_t* Coverage, int32_t N, const TFColorA& Solid);
  // Blends every run of Mask moved by (DX, DY).
  void BlendMask(const TCoverageMask& Mask, int32_t DX, int32_t DY);

protected:
  void Dispose() override;

private:
  enum TTransformKind { tk_None, tk_Matrix, tk_Func };
  TFloatPoint Prepare(const TFloatPoint& P) const;
  // Flattens Path through the transform into Outline (pieces beyond Keep as
  // chords); false for a malformed path.
  bool BuildOutline(const TPath& Path, bool EvenOdd, const TFloatRect& Keep);
  // Rasterizes Outline into W x H, with spans as WholeSpans says.
  void Rasterize(int32_t W, int32_t H);
  // The coverage of Path under the transform, whose control points lie in
  // Box, in runs relative to Base; nil when the path is malformed.
  std::shared_ptr<TCoverageMask> RasterizeMask(const TPath& Path, const TFloatRect& Box, const TPoint& Base);
  void StrokePoint(const TFloatPoint& P);
  void StrokeStart(const TFloatPoint& P);
  void FlushContour();
  void ReleaseOwnBitmap();

  TTransformKind FTransformKind = tk_None;
  TTransformFunc FTransform;
  std::vector<TFloatPoint> FContour;
  int32_t FContourCount = 0;
  std::vector<TFColorA> GradientRow;  // one row's gradient colours
  bool FOwnsBitmap = false;
  // While RasterizeMask runs: the mask the rows go to, and the whole pixels
  // its frame was moved by.
  TCoverageMask* FCapture = nullptr;
  TPoint FCaptureOrigin;
};
