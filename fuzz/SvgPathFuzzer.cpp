// libFuzzer target: SVG path data.
//
// The input is path data as UTF-8. It is parsed in both modes; the reported
// position must lie inside the text (or be 0) and every item written must be
// a move, line, quadratic or cubic item. The parsed path is then drawn into a
// small bitmap twice: stretched into an inner rectangle (DrawSvgPath), and as
// it stands, filled and stroked, with a clip rectangle; no pixel outside the
// rectangle or the clip may change, whatever huge or odd coordinates the text
// held.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/vector/RasterHelper.h"
#include "graphics/vector/SvgDraw.h"
#include "graphics/vector/SvgPath.h"

namespace {

constexpr int32_t SvgFuzzSide = 16;

// Every pixel outside Inside is still zero.
bool SvgFuzzUntouchedOutside(TDirectBitmap* B, const TRect& Inside) {
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X) {
      if (PtInRect(Inside, X, Y)) continue;
      const TFColorA P = B->Row32(Y)[X];
      if (P.B || P.G || P.R || P.A) return false;
    }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const String Text = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int32_t(Size));
  for (int32_t Flags = 0; Flags < 2; ++Flags) {
    TPath Path;
    const int32_t R = ParseSvgPath(Text, Path, Flags);
    FUZZ_CHECK(R >= 0 && R <= int32_t(Text.size()) + 1);
    FUZZ_CHECK(Path.Count >= 0 && size_t(Path.Count) <= Path.Items.size());
    for (int32_t I = 0; I < Path.Count; ++I) {
      const int32_t K = Path.Items[size_t(I)].Kind;
      FUZZ_CHECK(K >= 0 && K <= 3);
    }

    TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(SvgFuzzSide, SvgFuzzSide, PF_BGRA8);
    const TRect Inner = Rect(3, 4, 12, 13);
    (void)DrawSvgPath(B.Get(), Text, Inner, CLA_WHITE, Flags);
    FUZZ_CHECK(SvgFuzzUntouchedOutside(B.Get(), Inner));

    TRef<TDirectBitmap> C = MakeRef<TDirectBitmap>(SvgFuzzSide, SvgFuzzSide, PF_BGRA8);
    TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
    H->Color = CLA_WHITE;
    H->ClipRect = Rect(2, 1, 13, 14);
    H->BeginPaintTo(C.Get());
    (void)H->AddPath(Path, Flags == 1);
    (void)H->AddContour(Path, 1.5f, Flags == 1);
    H->SetMatrixTransform(Matrix(0.5f, 0.25f, -0.25f, 0.5f, 3, 2));
    (void)H->AddPath(Path, false);
    H->EndPaint();
    FUZZ_CHECK(SvgFuzzUntouchedOutside(C.Get(), H->ClipRect));
  }
  return 0;
}
