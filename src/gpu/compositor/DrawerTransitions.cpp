// View ports with their mask modes, slides drawn through a transition, and
// the open background target of a fading slide background.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "gpu/compositor/TransitionFilters.h"
#include "gpu/filters/DrawItem.h"
#include "gpu/filters/NormalMapEnlargeFilter.h"
#include "gpu/textures/RenderTargetPool.h"
#include "graphics/images/BitmapStore.h"

namespace {

// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t TransRoundEven(double X) { return int32_t(std::nearbyint(X)); }

bool TransIsEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Exact comparison of all four edges, so two empty rectangles at different places are not the same
// here; PhasedFilter treats that case on its own.
bool TransSameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// A drawer setting held for the length of one draw.
template <typename T>
struct TSetFor {
  // Held by reference, so the field has to outlive this guard.
  T& Field;
  T Saved;
  TSetFor(T& F, T Value) : Field(F), Saved(std::exchange(F, Value)) {}
  TSetFor(const TSetFor&) = delete;
  TSetFor& operator=(const TSetFor&) = delete;
  // Runs on a throw as well, so a draw that fails does not leave the setting switched for later
  // items.
  ~TSetFor() { Field = Saved; }
};

// A target lent for the length of one operation.
struct TLent {
  TRenderTargetManager* Pool;
  TRenderTargetTexture* T;
  TLent(TRenderTargetManager* P, T3DScreen* S) : Pool(P), T(P->GetTarget(S)) {}
  TLent(const TLent&) = delete;
  TLent& operator=(const TLent&) = delete;
  // The target goes back on every way out of the scope, early returns and exceptions included.
  ~TLent() { Pool->ReturnTarget(T); }
};

// The transition step drawn as an item: the filter writes the tiles of its
// phase through the controller.
class TEffectItem : public TDrawItem {
public:
  TDrawFilter* Filter = nullptr;          // not owned
  TEffController* Controller = nullptr;  // not owned
  // Filter and Controller must both be set before the item is drawn. The controller may be nil, in
  // which case GenPhase draws nothing.
  void DrawTo(T3DDrawer*) override { Filter->GenPhase(Controller); }
};

}  // namespace

// Works in three steps: the content is rendered into T1, the stencil into T2, then one quad over
// the view port samples both and the shader chosen by MaskMode combines them. Opacity is a
// percentage. Displacement is a distance for modes 1 and 2, while mode 3 reads its X as the
// softness of the edge in percent.
void T3DDrawer::DrawViewport(TDrawItem* Stencil, TDrawItem* Content, TImage* DefaultContent, int32_t MaskMode,
                             int32_t BlendMode, double Opacity, const TFlatVector& Displacement,
                             const T3DVector& ChannelDisplacement) {
  // The two pictures are combined in a shader only, so without shaders nothing is drawn at all.
  if (CanUseShader() == sha_None) return;
  TScreenState S0;
  // Drawing into the targets changes the screen's state. S0 keeps the frame's own, both to put it
  // back and to place the result in the frame.
  Screen->StoreState(S0);
  // Held through a pointer because modes 1 and 2 later replace this target with an enlarged copy.
  auto T1 = std::make_unique<TLent>(Targets, Screen);
  if (!PushTarget(T1->T)) return;
  try {
    // The size test also keeps the divisions by W and H below from dividing by zero.
    if (DefaultContent && DefaultContent->Width() > 0 && DefaultContent->Height() > 0) {
      SetIdentityState(ZerroPoint);
      const int32_t W = DefaultContent->Width(), H = DefaultContent->Height();
      for (int32_t I = 0; I <= (T1->T->Size.cx - 1) / W + 1; ++I)
        for (int32_t J = 0; J <= (T1->T->Size.cy - 1) / H + 1; ++J)
          DrawImage(DefaultContent, {float(I * W), float(J * H), 0}, ZerroPoint, Unit3DVectorX, Unit3DVectorY,
                    DEFBITMAPEXTPARAMS);
    }
    // Drawn after the tiles, so the default picture shows only where the content leaves it
    // visible.
    if (Content) DrawItem(Content, GetStateForRT(S0));
  } catch (...) {
    // The target is popped before the state is restored, so that S0 is applied to the frame's
    // target and not to T1.
    PopTarget();
    Screen->SetScreenState(S0);
    throw;
  }
  PopTarget();
  TLent T2(MaskMode == 3 ? AccumTargets : Targets, Screen);
  // Modes 1 to 3 pass true, and each of them fills the whole target itself in the switch below
  // before the stencil is drawn.
  if (!PushTarget(T2.T, MaskMode >= 1 && MaskMode <= 3)) {
    Screen->SetScreenState(S0);
    return;
  }
  try {
    switch (MaskMode) {
      case 0:
      case 3: Screen->Clear(CLA_BLACK, true); break;
      case 4: break;  // bound transparent
      case 1:
      case 2: {
        Screen->SetScreenState(GetStateForRT(S0));
        // Every pixel the stencil does not touch keeps this one value, so the map is uniform
        // outside the stencil. The corners lie far out so that the fill covers the scene's
        // surroundings too.
        const TFColorA N{255, 128, 128, 255};
        Screen->Draw2Triangles(N, N, N, N, {-9999, -9999, 0}, {9999, -9999, 0}, {-9999, 9999, 0}, {9999, 9999, 0});
        break;
      }
      default: break;
    }
    if (Stencil) DrawItem(Stencil, GetStateForRT(S0));
  } catch (...) {
    PopTarget();
    Screen->SetScreenState(S0);
    throw;
  }
  PopTarget();
  const int32_t BW = BufRect.Right - BufRect.Left, BH = BufRect.Bottom - BufRect.Top;
  // The targets start at 0,0, while the view port may lie anywhere in the frame; this offset moves
  // the result there.
  const TFloatPoint ViewOffset{float(S0.ViewRect.Left), float(S0.ViewRect.Top)};
  // Opacity in percent becomes a byte, 40 giving 102, and values outside 0..100 are clamped. Mode
  // 3 keeps 255 because its opacity is already part of the shader constants; applying it here too
  // would count it twice.
  const TFColorA Vertex{255, 255, 255, MaskMode == 3 ? uint8_t(255) : uint8_t(std::clamp(
                                                                          TransRoundEven(Opacity * 2.55), 0, 255))};
  // Stays true for modes 0 to 4; for other modes no quad is drawn and only the state is restored.
  bool Shaded = true;
  if (MaskMode == 1 || MaskMode == 2) {
    const TFloatRect& SR = S0.SceneRect;
    // In the editor, content may lie outside the scene. These four strips around the scene
    // rectangle show it undisplaced. The left and right strips take the full height and the other
    // two only the scene's width, so no strip overlaps another.
    if (Content && Content->IsInEditor()) {
      TCustomTexture* T = T1->T;
      for (const TFloatRect& Strip : {TFloatRect{0, 0, SR.Left, float(BH)}, TFloatRect{SR.Left, 0, SR.Right, SR.Top},
                                      TFloatRect{SR.Right, 0, float(BW), float(BH)},
                                      TFloatRect{SR.Left, SR.Bottom, SR.Right, float(BH)}})
        if (Strip.Right > Strip.Left && Strip.Bottom > Strip.Top) {
          SetStateForRect(Strip, ViewOffset);
          Screen->DrawQuad(T, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, SizeToFloatRect(T->Size));
        }
    }
    // Turns a displacement in scene units into a fraction of the target. With a scene 1600 wide
    // shown 800 pixels wide, a target of 1000 and a displacement of 40, this is 800 * (40 / 1000)
    // / 1600 = 0.02, which is 20 pixels.
    const double Kx = SR.GetW() * (Displacement.X / T1->T->Size.cx) / S0.SceneSize.cx;
    const double Ky = SR.GetH() * (Displacement.Y / T1->T->Size.cy) / S0.SceneSize.cy;
    auto T3 = std::make_unique<TLent>(Targets, Screen);
    // The part of the scene that lies inside the buffer.
    const TFloatRect Clip{std::max(SR.Left, 0.0f), std::max(SR.Top, 0.0f), std::min(SR.Right, float(BW)),
                          std::min(SR.Bottom, float(BH))};
    if (PushTarget(T3->T)) {
      // Multiplying by the target's size turns the fractions back into pixels; the larger of the
      // two axes sets the amount for both.
      EnlargeFilter->SetParams(std::max(T1->T->Size.cx * Kx, T1->T->Size.cy * Ky), BufRect, Clip);
      EnlargeFilter->Draw(T1->T, GetStateForRT(S0));
      PopTarget();
    }
    // The plain content goes back to the pool here, and from now on T1 is the enlarged picture
    // that the displacement shader samples. The strips above need the plain one, so they have to
    // be drawn earlier.
    T1 = std::move(T3);
    // In the editor the quad is confined to the scene, as the strips have already filled the area
    // around it.
    if (Content && Content->IsInEditor())
      SetStateForRect(Clip, ViewOffset);
    else
      SetIdentityState(ViewOffset);
    SetShader(MaskMode == 1 ? NormalMapShader : ChromaMapShader);
    FragmentConstant(0, float(Kx), float(Ky));
    if (MaskMode == 2) FragmentConstant(1, ChannelDisplacement.X, ChannelDisplacement.Y, ChannelDisplacement.Z);
  } else if (MaskMode == 0) {
    SetShader(Premul3Shader);
  } else if (MaskMode == 3) {
    SetShader(GradMaskShader);
    const double G = Displacement.X * 0.01, O = Opacity * 0.01;
    // The soft ramp runs from L to L + G and slides down as opacity grows. With G = 0.2, opacity 0
    // puts it at 1..1.2, opacity 50 at 0.4..0.6 and opacity 100 at -0.2..0, so both ends of the
    // range lie fully outside the ramp.
    const double L = 1 - O * (1 + G);
    // A zero width is a hard edge: everything above L shows at once.
    const double InvG = G > 0 ? 1 / G : 1e30;
    FragmentConstant(0, float(L), float(L + G), float(InvG));
  } else if (MaskMode == 4) {
    SetShader(BlendModesShader);
    FragmentConstant(0, float(BlendMode));
  } else {
    Shaded = false;
  }
  // Modes 1 and 2 have already set their state above, which in the editor is the clipped one.
  if (MaskMode == 0 || MaskMode == 3 || MaskMode == 4) SetIdentityState(ViewOffset);
  if (Shaded) {
    // The mask is the first texture and the content the second; the rectangles in R follow the
    // same order.
    TCustomTexture* const Tex[] = {T2.T, T1->T};
    const TFloatRect R[] = {SizeToFloatRect(T2.T->Size), SizeToFloatRect(T1->T->Size)};
    Screen->DrawColoredQuad(Tex, 2, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, R, Vertex, Vertex, Vertex,
                            Vertex);
    SetShader(nullptr);
  }
  Screen->SetScreenState(S0);
}

// Has the executor render Item into its cell and answers the controller for drawing that cell,
// which may be nil. The item and its state reach the callback through members, so calls must not
// be nested.
TEffController* T3DDrawer::GetEffController(TDrawItem* Item, bool Flag, const TScreenState& State) {
  FilterItem = Item;
  FilterState = GetStateForRT(State);
  TEffController* C = nullptr;
  try {
    C = Effecter->GetEffectController([this](const TRect&) { DrawItem(FilterItem, FilterState); }, Flag);
  } catch (...) {
    // Cleared on both ways out, so the drawer keeps no pointer to an item that may be freed later.
    FilterItem = nullptr;
    throw;
  }
  FilterItem = nullptr;
  return C;
}

namespace {

// The state of an incoming slide of Size: centred in State's view port.
TScreenState IncomingState(const TScreenState& State, const TFloatSize& Size) {
  TScreenState SB = State;
  SB.SceneSize = Size;
  // A view port 1000 wide starting at 0 puts a slide 800 wide at 100 and one 1200 wide at -100, so
  // a larger slide overhangs equally on both sides.
  SB.Origin = {float(State.ViewRect.Left + (State.ViewRect.Right - State.ViewRect.Left - Size.cx) * 0.5),
               float(State.ViewRect.Top + (State.ViewRect.Bottom - State.ViewRect.Top - Size.cy) * 0.5)};
  return SB;
}

// A filter that draws both slides itself or moves them: its frames are no
// dissolve of the two.
bool DrawsSlidesItself(TDrawFilter* D) {
  return D->Reverse || dynamic_cast<TOverturnEffect*>(D) || dynamic_cast<TTwoSlidesEffect*>(D) ||
         dynamic_cast<TPushFilter*>(D);
}

}  // namespace

// Answers the filter kept in Filter for the current scene rectangle, set to the current phase. The
// three FilteredIs queries and DrawItemsFiltered all go through here, so they judge and draw with
// the same filter. The result belongs to Filter and lasts only until the rectangle changes; it is
// nil when no filter can be made.
TDrawFilter* T3DDrawer::PhasedFilter(TDrawItem* B, TKivFilter* Filter, const TScreenState& State) {
  const TRect V{TransRoundEven(State.SceneRect.Left), TransRoundEven(State.SceneRect.Top), TransRoundEven(State.SceneRect.Right),
                TransRoundEven(State.SceneRect.Bottom)};
  TDrawFilter* D = Filter->DrawFilter;
  // Two empty rectangles count as the same wherever they lie, which avoids a rebuild for a scene
  // that has no area.
  const bool Same = D && ((D->PlaceRect.Left == V.Left && D->PlaceRect.Top == V.Top &&
                           D->PlaceRect.Right == V.Right && D->PlaceRect.Bottom == V.Bottom) ||
                          (TransIsEmpty(D->PlaceRect) && TransIsEmpty(V)));
  if (!Same) {
    // The field is emptied before the old filter is freed and the new one made, so a throw from
    // GetFilter leaves nil there and not a freed pointer.
    TRefObject::Free(std::exchange(Filter->DrawFilter, nullptr));
    D = GetFilter(V, Filter->Effect, Filter->Time, Filter->Smooth, B);
    if (D) D->PlaceRect = V;
    Filter->DrawFilter = D;
  }
  // The stored phase is clamped, so callers compare the raw Filter->Phase with MaxPhase to tell
  // whether the transition is over.
  if (D) D->SetPhaseOffs(Filter->Phase);
  return D;
}

// Answers, without drawing, whether this frame is the outgoing slide with the incoming one over it
// at a single opacity, which is put in Alpha. It has to take the same decisions as
// DrawItemsFiltered.
bool T3DDrawer::FilteredIsDissolve(TDrawItem* B, TKivFilter* Filter, const TScreenState& State, const TFloatSize& Size,
                                   uint8_t& Alpha) {
  if (!Filter || !B) return false;
  TDrawFilter* D = PhasedFilter(B, Filter, State);
  // Outside 0 <= Phase < MaxPhase only the incoming slide is drawn, which equals a dissolve at
  // full opacity. A MaxPhase of 0 always ends up here.
  if (!D || Filter->Phase < 0 || Filter->Phase >= D->MaxPhase || !Effecter) {
    Alpha = 255;
    return true;
  }
  if (DrawsSlidesItself(D) || !D->UniformAlpha(Alpha)) return false;
  // Straight into the frame, or through the cell over the whole view port.
  const TRect& P = D->PlaceRect;
  const TRect& VR = State.ViewRect;
  // When B has to go through the cell, the filter reaches only its own rectangle. The opacity is
  // the same everywhere only if that rectangle covers the view port.
  return B->IsOneOpaqueDraw(IncomingState(State, Size), false) ||
         (P.Left <= VR.Left && P.Top <= VR.Top && P.Right >= VR.Right && P.Bottom >= VR.Bottom);
}

// Answers, without drawing, whether this frame is made of whole slides moved by pixel offsets, and
// gives those offsets. MovesA tells whether the outgoing slide moves too or stands still beneath
// the incoming one.
bool T3DDrawer::FilteredIsShift(TDrawItem* A, TDrawItem* B, TKivFilter* Filter, const TScreenState& State,
                                const TFloatSize& Size, TSlideShift& Shift) {
  Shift = TSlideShift();
  if (!Filter || !A || !B || !Effecter) return false;
  TDrawFilter* D = PhasedFilter(B, Filter, State);
  if (!D || Filter->Phase < 0 || Filter->Phase >= D->MaxPhase || D->Reverse || dynamic_cast<TOverturnEffect*>(D) ||
      dynamic_cast<TTwoSlidesEffect*>(D))
    return false;
  // DrawItemsFiltered's DrawMoved: the slide straight into the frame moved.
  if (!TransSameRect(State.ViewRect, Effecter->Viewport) || !TransSameRect(Effecter->Rect, Effecter->Viewport))
    return false;
  const TScreenState SB = IncomingState(State, Size);
  auto Moved = [&](TDrawItem* X, const TScreenState& SX, TFloatPoint& Offset) {
    return D->UniformShift(Effecter->Viewport, Offset) && X->IsOneOpaqueDraw(SX, true);
  };
  if (auto* Push = dynamic_cast<TPushFilter*>(D)) {
    // Run backwards for the outgoing slide, as drawing does.
    Push->RevDirOffs();
    // Kept in a variable so that the second reversal runs whatever the answer; returning straight
    // away would leave the cached filter turned round.
    const bool MovesA = Moved(A, State, Shift.A);
    Push->RevDirOffs();
    Shift.MovesA = true;
    return MovesA && Moved(B, SB, Shift.B);
  }
  uint8_t Alpha = 255;
  // A single opacity is a dissolve, which drawing also tries before a move.
  if (D->UniformAlpha(Alpha)) return false;
  // The outgoing slide drawn as it stands, the incoming one moved over it.
  return Moved(B, SB, Shift.B);
}

// Answers, without drawing, whether this frame is one slide shown through transparency triangles
// over the other, and collects those triangles.
bool T3DDrawer::FilteredIsMask(TDrawItem* A, TDrawItem* B, TKivFilter* Filter, const TScreenState& State,
                               TSlideMask& Mask) {
  Mask = TSlideMask();
  if (!Filter || !A || !B || !Effecter) return false;
  TDrawFilter* D = PhasedFilter(B, Filter, State);
  if (!D || Filter->Phase < 0 || Filter->Phase >= D->MaxPhase || dynamic_cast<TOverturnEffect*>(D) ||
      dynamic_cast<TTwoSlidesEffect*>(D) || dynamic_cast<TPushFilter*>(D))
    return false;
  // The cell is the frame one to one: the effect's rectangle is the view
  // port, which is the state's.
  if (!TransSameRect(State.ViewRect, Effecter->Viewport) || !TransSameRect(Effecter->Rect, Effecter->Viewport))
    return false;
  // Both values are thrown away, as only the answers matter. Reverse filters skip the test because
  // drawing never takes these shortcuts for them.
  TFloatPoint Offset;
  uint8_t Alpha = 255;
  // Not the dissolve's straight draw nor a slide moved into the frame.
  if (!D->Reverse && (D->UniformAlpha(Alpha) || D->UniformShift(Effecter->Viewport, Offset))) return false;
  // With Reverse the outgoing slide is the one seen through the triangles, over the incoming
  // slide.
  Mask.MasksA = D->Reverse;
  return D->MaskTriangles(Effecter->Rect, Effecter->Viewport, Mask.Triangles);
}

// Draws one frame of the transition from A to B. Without a filter A is drawn alone, and outside
// the phase range B alone. Otherwise the kind of filter decides which slides go through the
// executor's cell and in which order, the later one lying on top. Slides that only move or fade
// skip the cell where the pixels come out the same.
void T3DDrawer::DrawItemsFiltered(TDrawItem* A, TDrawItem* B, TKivFilter* Filter, const TScreenState& State,
                                  const TFloatSize& Size) {
  const TScreenState SB = IncomingState(State, Size);
  if (!Filter) {
    DrawItem(A, State);
    return;
  }
  TDrawFilter* D = PhasedFilter(B, Filter, State);
  if (!D || Filter->Phase < 0 || Filter->Phase >= D->MaxPhase || !Effecter) {
    DrawItem(B, SB);
    return;
  }
  TEffectItem* E = new TEffectItem;
  E->Filter = D;
  struct TCleanUp {
    TEffectItem* E;
    TCustomD3DEffecter* Effecter;
    // Runs on a throw too, so neither the item nor a borrowed cell is lost when a slide fails to
    // draw.
    ~TCleanUp() {
      TRefObject::Free(E);
      Effecter->ClearCells();
    }
  } CleanUp{E, Effecter};
  Effecter->InitCells(false);
  const double K = double(D->PhaseOffs) * D->InvMaxPhase;
  // Renders slide X into the cell and at once draws the filter's tiles from it. Each call has to
  // finish before the next, because both slides use the same item and controller.
  auto Ctrl = [&](TDrawItem* X) {
    const TScreenState& SX = X == A ? State : SB;
    E->Controller = GetEffController(X, D->Expand, SX);
    DrawItem(E, GetStateForFilter(SX));
  };
  // A slide that a moving filter shows whole and unscaled over the effect's
  // viewport, one opaque picture inside it, is drawn straight into the frame
  // moved (its scene origin by the offset): the pixels the cell would give.
  const bool CanMove =
      TransSameRect(State.ViewRect, Effecter->Viewport) && TransSameRect(Effecter->Rect, Effecter->Viewport);
  // Answers false before anything is drawn, so the caller can still send the slide through the
  // cell.
  auto DrawMoved = [&](TDrawItem* X) {
    const TScreenState& SX = X == A ? State : SB;
    TFloatPoint Offset;
    if (!CanMove || !D->UniformShift(Effecter->Viewport, Offset) || !X->IsOneOpaqueDraw(SX, true)) return false;
    TScreenState Moved = SX;
    Moved.Origin = {SX.Origin.X + Offset.X, SX.Origin.Y + Offset.Y};
    TSetFor<bool> Sharp(NoEdgeFringe, true);
    DrawItem(X, Moved);
    return true;
  };
  const float Half = D->MaxPhase * 0.5f;
  // The overturn and two-slide cases here mirror the forward ones below with A and B exchanged.
  if (D->Reverse) {
    if (dynamic_cast<TOverturnEffect*>(D)) {
      if (K < 0.5) {
        Ctrl(B);
        // The slide that takes over at half-way is preloaded while the other one is still showing.
        A->PreloadEx(this, Half, Half);
      } else {
        Ctrl(A);
      }
    } else if (auto* Two = dynamic_cast<TTwoSlidesEffect*>(D)) {
      Two->RunCount = 0;
      // The order changes at half-way, which brings the other slide to the top.
      if (K < 0.5) {
        Ctrl(A);
        Ctrl(B);
      } else {
        Ctrl(B);
        Ctrl(A);
      }
    } else {
      DrawItem(B, SB);
      Ctrl(A);
    }
  } else if (dynamic_cast<TOverturnEffect*>(D)) {
    if (K < 0.5) {
      Ctrl(A);
      B->PreloadEx(this, Half, Half);
    } else {
      Ctrl(B);
    }
  } else if (auto* Two = dynamic_cast<TTwoSlidesEffect*>(D)) {
    Two->RunCount = 0;  // a run lost to an earlier frame does not swap the cards for good
    if (K < 0.5) {
      Ctrl(B);
      Ctrl(A);
    } else {
      Ctrl(A);
      Ctrl(B);
    }
  } else if (auto* Push = dynamic_cast<TPushFilter*>(D)) {
    // The outgoing slide runs the push backwards: with MaxPhase 1000, phase 250 in direction 1
    // becomes phase 750 in direction 2.
    Push->RevDirOffs();
    try {
      if (!DrawMoved(A)) {
        E->Controller = GetEffController(A, D->Expand, State);
        DrawItem(E, GetStateForFilter(State));
      }
    } catch (...) {
      // The filter is kept between frames, and PhasedFilter sets only its phase again. Without
      // this a throw would leave the direction reversed for good.
      Push->RevDirOffs();
      throw;
    }
    Push->RevDirOffs();
    if (!DrawMoved(B)) Ctrl(B);
  } else {
    // The outgoing slide is the base, and the incoming one is laid over it by fading, moving or
    // the filter's tiles.
    DrawItem(A, State);
    uint8_t Alpha = 255;
    // The dissolve FilteredIsDissolve answers for.
    if (D->UniformAlpha(Alpha) && B->IsOneOpaqueDraw(SB, false)) {
      // No cell: the one picture straight into the frame with the phase's
      // opacity is what the cell through the filter's triangles would give.
      TSetFor<uint8_t> Faded(ItemAlpha, Alpha);
      DrawItem(B, SB);
    } else if (!DrawMoved(B)) {
      Ctrl(B);
    }
  }
}

// Opens a pooled target for the slide background. The calls belong in this order: this one, the
// drawing, EndCustEffBg, then DrawTargetWithAlpha, which gives the target back.
TCustomTexture* T3DDrawer::StartCustEffBg() {
  TRenderTargetTexture* T = Targets->GetTarget(Screen);
  PushTarget(T);
  return T;
}

// Ends only the drawing; the target stays lent until DrawTargetWithAlpha.
void T3DDrawer::EndCustEffBg() { PopTarget(); }

// Draws the background at State's view port with the given opacity and returns it to the pool, so
// Target must come from StartCustEffBg and must not be used afterwards.
void T3DDrawer::DrawTargetWithAlpha(TCustomTexture* Target, uint8_t Alpha, const TScreenState& State) {
  const uint8_t O = Target->Opacity;
  Target->Opacity = Alpha;
  SetIdentityState({float(State.ViewRect.Left), float(State.ViewRect.Top)});
  SetShader(Premul4Shader);
  Screen->DrawQuad(Target, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, SizeToFloatRect(Target->Size));
  SetShader(nullptr);
  // Put back before the return, since the pool may lend the same texture to someone who expects
  // its own opacity.
  Target->Opacity = O;
  Targets->ReturnTarget(static_cast<TRenderTargetTexture*>(Target));
}
