/*
 * Loads and stores the editor's grid settings and pulls moved objects onto grid lines or slide
 * edges. MagnitObject measures the first object against its slide, finds one shift for each axis
 * and drops the shifts that are too long. The remaining shift is then applied to the whole
 * selection through its key frames, converted to the units of each object's parent. The grid
 * settings come in as a parameter, so the caller decides when they are read from the store.
 */
#include "toolkit/objects/EditorGrid.h"

#include <algorithm>
#include <cmath>

#include "base/ByteString.h"
#include "ini/options/OptionsStore.h"
#include "slideshow/animation/AnimatedFields.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivObject.h"
#include "slideshow/scene/KivSlide.h"

// Cell size, offset, switches and cell numbers repeat the fallbacks in the keys of ReadGridParams.
// Change both together, or a null store and an empty one would give different grids.
const TEditorGridParams DEFGRIDPARAMS{50,   TFColorA{0, 255, 255, 255}, TFColorA{64, 128, 255, 255}, {0, 0}, true,
                                      true, 10,                         10};
const char16_t* const CGRIDPREF = u":ObjectEditor:Grid_";

namespace {

String GridPath(const char16_t* Name) { return String(CGRIDPREF) + Name; }

// Halves go to the even neighbour, as everywhere in the magnet.
double RoundEven(double V) { return std::nearbyint(V); }

float LengthSq(const TFlatVector& V) { return V.X * V.X + V.Y * V.Y; }

// The shortest of four candidates, compared as (1, 2) against (3, 4).
TFlatVector Shortest(const TFlatVector (&C)[4]) {
  return MinVector(MinVector(C[0], C[1]), MinVector(C[2], C[3]));
}

}  // namespace

TEditorGridParams ReadGridParams(TOptionsStore* Store) {
  if (!Store) return DEFGRIDPARAMS;
  TEditorGridParams P;
  P.Cell = float(Store->GetFloat(GridPath(u"Cell:50")));
  P.Color = ByteStrToFColorA(Store->GetData(GridPath(u"Color:#00FFFF")));
  P.Color2 = ByteStrToFColorA(Store->GetData(GridPath(u"Color2:#FF8040")));
  P.Offset.X = float(Store->GetFloat(GridPath(u"OffsetX:0")));
  P.Offset.Y = float(Store->GetFloat(GridPath(u"OffsetY:0")));
  P.Magnetism = Store->GetBool(GridPath(u"Magnetism:1"));
  P.SizeInPixels = Store->GetBool(GridPath(u"SizeInPixels:1"));
  // At least one cell, since MagnitObject divides the slide's size by this number.
  P.HorCellNumber = std::max(1, Store->GetInt(GridPath(u"HorCellNumber:10")));
  P.VertCellNumber = std::max(1, Store->GetInt(GridPath(u"VertCellNumber:10")));
  return P;
}

void WriteGridParams(TOptionsStore* Store, const TEditorGridParams& Params) {
  if (!Store) return;
  Store->SetFloat(GridPath(u"Cell"), Params.Cell);
  Store->SetData(GridPath(u"Color"), FColorAToByteStr(Params.Color, cfHex, true));
  Store->SetData(GridPath(u"Color2"), FColorAToByteStr(Params.Color2, cfHex, true));
  Store->SetFloat(GridPath(u"OffsetX"), Params.Offset.X);
  Store->SetFloat(GridPath(u"OffsetY"), Params.Offset.Y);
  Store->SetBool(GridPath(u"Magnetism"), Params.Magnetism);
  Store->SetBool(GridPath(u"SizeInPixels"), Params.SizeInPixels);
  Store->SetInt(GridPath(u"HorCellNumber"), Params.HorCellNumber);
  Store->SetInt(GridPath(u"VertCellNumber"), Params.VertCellNumber);
}

bool MagnitObject(const std::vector<TKivObject*>& Objects, const std::vector<TKivKeyFrame*>& KeyFrames, bool ToGrid,
                  bool ToEdges, const TEditorGridParams& Params) {
  // The first object alone decides the shift. Its topmost parent has to be a slide, otherwise
  // nothing is moved.
  if (Objects.empty() || !Objects[0]) return false;
  TKivObject* Top = Objects[0];
  while (Top->Parent) Top = Top->Parent;
  auto* Slide = dynamic_cast<TKivSlide*>(Top);
  if (!Slide) return false;

  TFloatPoint Obj[4], Box[4];
  Objects[0]->GetARoundBoxFlat(0, Obj, 3);
  Slide->GetARoundBoxFlat(0, Box, 3);
  const TFloatPoint P = Box[0], Q = Box[2];

  // A distance this large means that no target has been found yet.
  TFlatVector V{10000, 10000};
  if (ToGrid) {
    double CellW, CellH;
    if (Params.SizeInPixels) {
      // The cell follows the slide's zoom: a Cell of 50 at a scale of 200 gives 100, and
      // MINGRIDCELLSIZE is the lower limit.
      CellW = CellH = std::max<double>(MINGRIDCELLSIZE, double(Params.Cell) * Slide->GetScaleX() / 100);
    } else {
      CellW = std::max<double>(MINGRIDCELLSIZE,
                               double(Slide->Size.cx) * Slide->GetScaleX() / 100 / std::max(1, Params.HorCellNumber));
      CellH = std::max<double>(MINGRIDCELLSIZE,
                               double(Slide->Size.cy) * Slide->GetScaleY() / 100 / std::max(1, Params.VertCellNumber));
    }
    // The offset is a percentage of the cell, rounded to whole units: 25 with a cell of 50 gives
    // 12.5, which becomes 12.
    const double Ox = RoundEven(Params.Offset.X / 100.0 * CellW);
    const double Oy = RoundEven(Params.Offset.Y / 100.0 * CellH);
    TFlatVector Hor[4], Ver[4];
    for (int I = 0; I < 4; ++I) {
      const TFloatPoint C = Obj[I];
      // N is the number of the nearest grid line. With a cell of 50, no offset and a corner 70
      // right of the slide's left edge, N is 1, the target lies at 50.5 and the shift is -19.5.
      const double N = RoundEven((Ox + C.X - P.X) / CellW);
      const double M = RoundEven((Oy + C.Y - P.Y) / CellH);
      const double X = N * CellW - Ox + P.X + 0.5;
      const double Y = M * CellH - Oy + P.Y + 0.5;
      Hor[I] = {float(X - C.X), 0};
      Ver[I] = {0, float(Y - C.Y)};
    }
    V = {Shortest(Hor).X, Shortest(Ver).Y};
  }
  if (ToEdges) {
    TFlatVector Hor[4], Ver[4];
    for (int I = 0; I < 4; ++I) {
      const TFloatPoint C = Obj[I];
      // Each corner is measured to both opposite edges of the slide, and the nearer one is kept.
      Hor[I] = MinVector({P.X - C.X, 0}, {Q.X - C.X, 0});
      Ver[I] = MinVector({0, P.Y - C.Y}, {0, Q.Y - C.Y});
    }
    V.X = MinVector(V, Shortest(Hor)).X;
    V.Y = MinVector(V, Shortest(Ver)).Y;
  }

  // An axis out of reach is cancelled if the other is within it, so an object can snap in one
  // direction alone. With both out of reach V stays as it is and the next check gives up.
  if (std::fabs(V.X) >= MAGNITPOWER && std::fabs(V.Y) < MAGNITPOWER) V.X = 0;
  if (std::fabs(V.Y) >= MAGNITPOWER && std::fabs(V.X) < MAGNITPOWER) V.Y = 0;
  if (std::fabs(V.X) >= MAGNITPOWER || std::fabs(V.Y) >= MAGNITPOWER) return false;

  bool Moved = false;
  for (size_t I = 0; I < Objects.size(); ++I) {
    TKivObject* O = Objects[I];
    if (!O || !O->Parent) continue;
    if (LengthSq(V) != 0) Moved = true;
    const T3DBasis& PB = O->Parent->Basis;
    TBasis B;
    InitBasis(B, {PB.Origin.X, PB.Origin.Y}, {PB.XAxis.X, PB.XAxis.Y}, {PB.YAxis.X, PB.YAxis.Y});
    // V is measured in the slide's flat coordinates, while positions count along the parent's
    // axes, which may be turned or scaled.
    TFlatVector W = VectorToNewBasis(B, V);
    if (O->PosMode == pm_Percent) {
      const TFloatSize S = O->GetParentSize();
      // A parent without extent gives no percent of it: the object stays.
      if (S.cx == 0 || S.cy == 0) continue;
      // A value of 100 stands for half the parent's size, hence the factor 200: a shift of 10 in a
      // parent 400 wide adds 5.
      W = {W.X / S.cx * 200, W.Y / S.cy * 200};
    } else if (O->PosMode != pm_Absolute) {
      continue;
    }
    // Key frames are matched to objects by index; an object without one keeps its position.
    TKivKeyFrame* Kf = I < KeyFrames.size() ? KeyFrames[I] : nullptr;
    if (!Kf) continue;
    // The shift is added to each object's own position, so objects sharing a parent and position
    // mode keep their spacing.
    Kf->SetValue(af_PosX, GetKfValue(Kf, af_PosX) + W.X);
    Kf->SetValue(af_PosY, GetKfValue(Kf, af_PosY) + W.Y);
  }
  return Moved;
}
