/*
 * Turns SVG path data or a TPath into a bitmap image, through SvgPath2Image or RenderPath, and
 * hands it out directly or by way of the shared caches. A cached getter compares the request with
 * what Caches() holds, draws only on a mismatch, and lets WithRef decide whether the caller gets a
 * reference of its own. A drawing that yields nil leaves its slot empty, so the next request tries
 * again. The image list types at the end are separate from these caches; they keep the number of
 * used slots (Count) apart from the length of the array.
 */
#include "toolkit/core/VectorIcons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/Path.h"
#include "graphics/vector/RasterHelper.h"
#include "graphics/vector/SvgDraw.h"
#include "toolkit/core/StylesStore.h"

TImage* KeepCachedImage(TImage* I) {
  if (!I) return I;
  KeepForProcessLife(I);
  KeepForProcessLife(I->Store);
  TBitmap* B = I->GetOriginalBitmap();
  KeepForProcessLife(B);
  if (auto* W = dynamic_cast<TSysDirectWrapper*>(B)) KeepForProcessLife(W->Direct);
  return I;
}

namespace {

const char16_t* const DirectionPaths[2] = {u"m 0,0 1,-1 0,2", u"m 0,0 -1,-1 0,2"};
// The points span a box of 13 x 20, which is where the 13 / 20 ratio in the tree arrow sizes comes
// from; changing the outline's proportions means changing that ratio too.
const char16_t* const TreeCollapsedPath = u"m 1,1 2,-1 10,10 -10,10 -2,-1 -1,-2 7,-7 -7,-7";
const char16_t* const TreeExpandedPath = u"m 1,1 2,-1 7,7 7,-7 2,1 1,2 -10,10 -10,-10";
const char16_t* const DropDownPath = u"m 1,1 1,-1 -2,0";

constexpr TFColorA BlackAt(uint8_t A) { return TFColorA{0, 0, 0, A}; }
constexpr TFColorA TreeHotColor{0xF6, 0xC4, 0x1C, 0xFF};  // red 0x1C, green 0xC4, blue 0xF6

// Halves follow the default floating-point rounding mode: 2.5 gives 2, 7.5 gives 8.
int32_t RoundEven(double V) { return int32_t(std::nearbyint(V)); }

TImage* WithRef(TImage* I, bool AddRef) {
  if (I && AddRef) TRefObject::AddRef(I);
  return I;
}

// Passes nil through, so callers need not test the rasterizer's result; an installed
// ALLOCIMAGEFROMBITMAP takes precedence over the plain wrapper.
TImage* WrapBitmap(TDirectBitmap* B) {
  if (!B) return nullptr;
  return ALLOCIMAGEFROMBITMAP ? ALLOCIMAGEFROMBITMAP(B, true, String()) : AllocImageWrapper(B, true, String());
}

// A transparent W x H PF_BGRA8 image with Path filled (nonzero winding) in
// Color.
TImage* RenderPath(const TPath& Path, int32_t W, int32_t H, const TFColorA& Color) {
  if (W < 1 || H < 1) return nullptr;
  TRef<TRasterHelper> R = MakeRef<TRasterHelper>();
  R->Color = Color;
  R->BeginPaint(W, H);
  (void)R->AddPath(Path, false);
  return WrapBitmap(R->EndPaint());
}

// The options glyph in a 16 x 10 box: a cog wheel of eight teeth centred at
// (5, 5) spanning the full height, a round hole cut by a reversed figure,
// and a downward triangle at the right reaching x = 16.
String OptionsPathData() {
  std::string S;
  char Buf[64];
  auto Pt = [&](char Cmd, double X, double Y) {
    std::snprintf(Buf, sizeof Buf, "%c %.3f,%.3f ", Cmd, X, Y);
    S += Buf;
  };
  const double Pi = 3.14159265358979323846;
  constexpr int Teeth = 8;
  for (int I = 0; I < Teeth * 4; ++I) {
    // Each tooth: two points on the outer radius, two on the root radius.
    constexpr double Offsets[4] = {-0.14, 0.14, 0.24, 0.76};
    // I / 4 is an integer division giving the tooth, I % 4 the point within it. For I = 5 that is
    // tooth 1, offset 0.14: 1.14 x 45 = 51.3 degrees, on the outer radius.
    const double A = (I / 4 + Offsets[I % 4]) * 2 * Pi / Teeth;
    const double Rad = (I % 4) < 2 ? 5.0 : 3.9;
    Pt(I == 0 ? 'M' : 'L', 5 + Rad * std::cos(A), 5 + Rad * std::sin(A));
  }
  S += "Z ";
  constexpr int HoleSteps = 16;
  for (int I = 0; I < HoleSteps; ++I) {
    // The negative angle runs the hole against the wheel's direction, so under nonzero winding the
    // two cancel inside it; with a positive angle the hole would be filled.
    const double A = -double(I) * 2 * Pi / HoleSteps;
    Pt(I == 0 ? 'M' : 'L', 5 + 1.7 * std::cos(A), 5 + 1.7 * std::sin(A));
  }
  S += "Z M 11,3.5 L 16,3.5 L 13.5,6.5 Z";
  return UTF8ToWideString(S);
}

// ---- caches ----

struct TVectorIconCaches {
  // One image per scale and colour key, added to until ReleaseVectorIcons; the single slots below
  // instead hold just the latest drawing, next to the values it was drawn with.
  std::map<String, TImage*> Options;
  TImage* Direction[2] = {nullptr, nullptr};
  float DirectionScale[2] = {0, 0};
  TImage* Dot = nullptr;
  int32_t DotW = 0, DotH = 0;
  float DotRadius = 0;
  TFColorA DotColor;
  TImage* Circle = nullptr;
  float CircleScale = 0;
  TFColorA CircleColor;
  TImage* TreeArrows[4] = {nullptr, nullptr, nullptr, nullptr};
  float TreeScale[4] = {0, 0, 0, 0};
  std::map<String, TImage*> DropDown;
};

TVectorIconCaches& Caches() {
  static TVectorIconCaches C;
  return C;
}

// Gives up the old image before storing the new one, so a pointer borrowed from a slot should not
// be relied on after a request that redraws that slot.
void Replace(TImage*& Slot, TImage* I) {
  FreeImage(Slot);
  Slot = KeepCachedImage(I);
}

}  // namespace

TImage* GetOptionsIcon(float Scale, const TFColorA& Color, bool AddRef) {
  String Key = Scale != 1.0f ? FloatToStr(Scale, 16) : String();
  Key += u":" + UTF8ToWideString(std::to_string(Color.Value()));
  // A reference into the map: a new key starts as nil, and the store below fills the map entry
  // itself.
  TImage*& Slot = Caches().Options[Key];
  if (!Slot) Slot = KeepCachedImage(SvgPath2Image(OptionsPathData(), RoundEven(16.0 * Scale), RoundEven(10.0 * Scale), Color, 0));
  return WithRef(Slot, AddRef);
}

TImage* GetDirectionArrow(float Scale, TDirection Dir, bool AddRef) {
  TVectorIconCaches& C = Caches();
  const int D = Dir == dirRight ? 1 : 0;
  if (!C.Direction[D] || C.DirectionScale[D] != Scale) {
    // At scale 1 the arrow is 5 x 9; at 1.5, 7.5 rounds to 8 and gives 8 x 15.
    const int32_t N = RoundEven(5.0 * Scale);
    Replace(C.Direction[D], SvgPath2Image(DirectionPaths[D], N, 2 * N - 1, BlackAt(0xC0), 1));
    C.DirectionScale[D] = Scale;
  }
  return WithRef(C.Direction[D], AddRef);
}

TImage* GetDotIcon(int32_t Width, int32_t Height, const TFColorA& Color, float Radius) {
  if (Width < 1 || Height < 1 || Color.A == 0) return nullptr;
  // The radius is settled before the cache test, so requests that differ only in an ineffective
  // Radius share the image: for 10 x 6, Radius 0 and Radius 7 both give 3.
  float R = float(std::min(Width, Height)) * 0.5f;
  if (Radius > 0 && Radius < R) R = Radius;
  TVectorIconCaches& C = Caches();
  if (!C.Dot || C.DotW != Width || C.DotH != Height || C.DotRadius != R || !(C.DotColor == Color)) {
    TPath P;
    AddCircle(P, float(Width) * 0.5f, float(Height) * 0.5f, R, R);
    Replace(C.Dot, RenderPath(P, Width, Height, Color));
    C.DotW = Width;
    C.DotH = Height;
    C.DotRadius = R;
    C.DotColor = Color;
  }
  return WithRef(C.Dot, true);
}

TImage* GetCircleIcon(float Scale, const TFColorA& Color) {
  TVectorIconCaches& C = Caches();
  // Scales closer than 0.0001 count as equal here, unlike the exact comparison in the arrow
  // getters.
  if (!C.Circle || std::fabs(C.CircleScale - Scale) >= 0.0001f || !(C.CircleColor == Color)) {
    const int32_t S = RoundEven(40.0 * Scale);
    const float Ctr = float(S) * 0.5f;
    TPath P;
    AddCircle(P, Ctr, Ctr, Ctr, Ctr);
    // At scale 1 the image is 40 square, the outer radius 20 and the inner 18.5.
    const float Inner = Ctr - 1.5f * Scale;
    AddCircle(P, Ctr, Ctr, -Inner, Inner);  // mirrored, so reversed: cuts the ring's hole
    AddCircle(P, Ctr, Ctr, 1.5f * Scale, 1.5f * Scale);
    Replace(C.Circle, RenderPath(P, S, S, Color));
    C.CircleScale = Scale;
    C.CircleColor = Color;
  }
  return WithRef(C.Circle, true);
}

TImage* GetAngleLine(double, double Scale, const TFColorA& Color) {
  // At scale 1 this is 20 x 4, of which the fill covers 18 x 2. The added 2 pays for the margin
  // above and below, so the needle keeps its rounded thickness.
  const int32_t W = RoundEven(20.0 * Scale), H = RoundEven(1.5 * Scale) + 2;
  if (W < 1) return nullptr;
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  B->FillRect(Rect(1, 1, W - 1, H - 1), Color);
  return WrapBitmap(B);
}

TImage* GetTreeArrowModern(TStylesStore* Store, float Scale, bool Expanded, bool Hot, bool AddRef) {
  TVectorIconCaches& C = Caches();
  // Bit 0 is expanded, bit 1 is hot: a hot collapsed arrow uses slot 2. Each slot has its own
  // scale, so redrawing one leaves the other three alone.
  const int Slot = (Hot ? 2 : 0) + (Expanded ? 1 : 0);
  if (!C.TreeArrows[Slot] || C.TreeScale[Slot] != Scale) {
    // At scale 1, N is 9 and M is round(5.85) = 6; N is odd for every scale, which gives the arrow
    // a middle pixel row or column for its tip.
    const int32_t N = 2 * RoundEven(5.0 * Scale) - 1;
    const int32_t M = RoundEven(double(N) * 13.0 / 20.0);
    const TFColorA Color = Hot ? TreeHotColor : BlackAt(Expanded ? 0xC0 : 0x60);
    TImage* I = Expanded ? SvgPath2Image(TreeExpandedPath, N, M, Color, 1)
                         : SvgPath2Image(TreeCollapsedPath, M, N, Color, 1);
    // Hot arrows skip this and keep their fixed colour. The result takes the place of I, so it is
    // the adapted image that gets cached.
    if (!Hot && I && Store) I = AdaptImage(Store, I);
    Replace(C.TreeArrows[Slot], I);
    C.TreeScale[Slot] = Scale;
  }
  return WithRef(C.TreeArrows[Slot], AddRef);
}

TImage* GetTreeArrow(TStylesStore* Store, float Scale, bool Expanded, bool Hot, bool AddRef) {
  return GetTreeArrowModern(Store, Scale, Expanded, Hot, AddRef);
}

TImage* GetTreeArrowSubmenu(float Scale, const TFColorA& Color) {
  const int32_t N = 2 * RoundEven(5.0 * Scale) - 1;
  return SvgPath2Image(TreeCollapsedPath, RoundEven(double(N) * 13.0 / 20.0), N, Color, 1);
}

TImage* GetDropDownArrow(TStylesStore*, float Scale, const TFColorA& Color) {
  char Buf[32];
  // Five significant digits make up the key, so scales that print alike share one image.
  std::snprintf(Buf, sizeof Buf, "%.5g", double(Scale));
  const String Key = u"DropDownArrow:" + UTF8ToWideString(Buf) + u":#" + Color.ToHex();
  TImage*& Slot = Caches().DropDown[Key];
  if (!Slot) {
    // At scale 1.5, 4.5 rounds to 4, so W is 9 and the height round(36 / 7) = 5.
    const int32_t W = 2 * RoundEven(3.0 * Scale) + 1;
    Slot = KeepCachedImage(SvgPath2Image(DropDownPath, W, RoundEven(double(W) * 4.0 / 7.0), Color, 1));
  }
  return WithRef(Slot, true);
}

TImage* GetRoundedRect(int32_t Width, int32_t Height, float Radius, const TFColorA& Color) {
  if (Width < 1 || Height < 1) return nullptr;
  TPath P;
  AddRoundedBox2(P, 0, 0, float(Width), float(Height), Radius);
  return RenderPath(P, Width, Height, Color);
}

// Borrowed pointers from the cached getters must not be used after this call.
void ReleaseVectorIcons() {
  TVectorIconCaches& C = Caches();
  for (auto& [K, I] : C.Options) FreeImage(I);
  C.Options.clear();
  for (auto& [K, I] : C.DropDown) FreeImage(I);
  C.DropDown.clear();
  for (TImage*& I : C.Direction) FreeImage(I);
  for (TImage*& I : C.TreeArrows) FreeImage(I);
  FreeImage(C.Dot);
  FreeImage(C.Circle);
}

// ---- image lists ----

TImage* TImageList::GetImage(int32_t I) const {
  // Checked against the array length, not Count, so a slot past Count can be asked for as well.
  return I >= 0 && I < int32_t(Items.size()) ? Items[size_t(I)] : nullptr;
}

// Shrinking keeps the array's length: with 8 slots, SetCount(3) frees the images in 3 to 7 and
// leaves 8 slots for AllocItem to reuse.
void TImageList::SetCount(int32_t N) {
  N = std::max(N, 0);
  if (int32_t(Items.size()) < N)
    Items.resize(size_t(N), nullptr);
  else
    for (size_t I = size_t(N); I < Items.size(); ++I) FreeImage(Items[I]);
  Count = N;
}

void TImageList::Clear(int32_t From) {
  From = std::max(From, 0);
  for (int32_t I = From; I < Count && I < int32_t(Items.size()); ++I) FreeImage(Items[size_t(I)]);
  // Clear never raises Count: Clear(5) on a list of 3 leaves it at 3.
  Count = std::min(Count, From);
}

int32_t TImageList::AllocItem(int32_t Initial) {
  // With Initial 4 the fifth call grows the array to 8. Only the index is handed out; storing the
  // image is up to the caller.
  if (Count >= int32_t(Items.size())) Items.resize(Items.empty() ? size_t(std::max(Initial, 1)) : Items.size() * 2, nullptr);
  return Count++;
}

TImage* TImageCollection::GetImage(int32_t List, int32_t I) const {
  return List >= 0 && List < Count && List < int32_t(Items.size()) ? Items[size_t(List)].List.GetImage(I) : nullptr;
}

void TImageCollection::Clear() {
  // The entries, their factors and Count stay, so list indices obtained earlier remain valid.
  for (TEntry& E : Items) E.List.Clear(0);
}

int32_t TImageCollection::AllocItem() {
  // Growing can move the entries, so hold on to indices across this call, not to references or
  // pointers into Items.
  if (Count >= int32_t(Items.size())) Items.resize(Items.empty() ? 4 : Items.size() * 2);
  return Count++;
}

int32_t TImageCollection::FindFactorList(int32_t F) const {
  for (int32_t I = 0; I < Count; ++I)
    if (Items[size_t(I)].Factor == F) return I;
  return -1;
}

int32_t TImageCollection::GetFactorList(int32_t F) {
  int32_t I = FindFactorList(F);
  if (I < 0) {
    I = AllocItem();
    Items[size_t(I)].Factor = F;
  }
  return I;
}
