/*
 * Lays out a thumb between two arrows, turns drags into positions and steps while an arrow or the
 * track is held. GetThumbLayout maps Pos and PageSize to pixels and DoThumbMove maps pixels back,
 * with LayoutLock keeping the two from answering each other. A press sets HitPart through
 * SetHitPart, which steps at once and registers a repeat; DoAnimate then goes on stepping until
 * the part is released, the pointer leaves it or the thumb reaches the pointer. Parts are numbered
 * 1 and 2 for the arrows, 3 and 4 for the track before and after the thumb.
 */
#include "toolkit/controls/StyledScrollBar.h"

#include <algorithm>
#include <cmath>

#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/StyledThumb.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StageGenerator.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/core/ToolkitClock.h"

int32_t DEFSCROLLSIZE = 16;

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

// ---- Style ----------------------------------------------------------------------------

void TScrollStyle::Init() { ArrowSize = RoundHalfEven(double(DEFSCROLLSIZE) * Scale); }

int32_t TScrollStyle::IconSize() const {
  int32_t N = RoundHalfEven(ArrowSize * 0.5);
  // Gives the icon the parity of the arrow field, so it can be centred on whole pixels: 16 gives
  // 8, while 18 gives 9 and then 10.
  if ((N & 1) != (ArrowSize & 1)) ++N;
  return N;
}

TImage* TScrollStyle::GetIcon(int32_t Direction, TIconState State) {
  // A reference to the cache slot, so the load below fills it. The mask keeps the index within 0
  // to 3. A failed load leaves the slot null and the next call tries again.
  TImage*& I = ArrowIcons[Direction & 3][State];
  if (I || !Store) return I;
  TFColorA C;
  switch (State) {
    case is_Normal:
      C = Store->GetRangeColor(1.0f);
      break;
    case is_Hot:
      C = Store->GetColor(u"selcolor", FColorA(128, 128, 128, 255));
      break;
    default:
      C = Store->GetRangeColor(0.5f);
      break;
  }
  const int32_t N = IconSize();
  // Directions 0 to 3 are left, up, right and down, turned by -180, -90, 0 and 90 degrees; the
  // unturned picture serves for right.
  I = Store->LoadIcon(u"Arrow", N, N, C, (Direction & 3) * 90 - 180);
  if (I && Store->KeepObjects) KeepForProcessLife(I);
  return I;
}

void TScrollStyle::Dispose() {
  for (auto& Row : ArrowIcons)
    for (TImage*& I : Row) FreeImage(I);
  TCustomStyle::Dispose();
}

TScrollStyle* GetScrollStyle(TFrameControl* Control) { return GetCustomStyle<TScrollStyle>(Control, u"scroll"); }

// ---- Bar ------------------------------------------------------------------------------

TStyledScrollBar::TStyledScrollBar(TDrawFrame* AFrame, TSide ASide) : TFrameScrollBar(AFrame, ASide) {
  Style = GetScrollStyle(this);
  Thumb = new TStyledThumb(AddFrame(), Style);
  Thumb->AcceptWheel = false;  // the wheel goes past the bar to the parent
  Thumb->ClickMode = TClickMode::cm_None;
  // The thumb offers each new origin here by reference, so DoThumbMove can correct it as well as
  // read it.
  Thumb->OnMove = MakeMethod<&TStyledScrollBar::DoThumbMove>(this);
}

void TStyledScrollBar::Dispose() {
  TStyleState::FreeView(ArrowViews[0]);
  TStyleState::FreeView(ArrowViews[1]);
  // Unhooked before the base frees the children, so a late move of the thumb cannot call into a
  // bar that is being disposed.
  if (Thumb) Thumb->OnMove = {};
  Thumb = nullptr;  // freed with the children
  TFrameScrollBar::Dispose();
}

int32_t TStyledScrollBar::ArrowSize() const { return Style ? Style->ArrowSize : DEFSCROLLSIZE; }

int32_t TStyledScrollBar::Length() const { return GetOrientation() == orVertical ? Height : Width; }

void TStyledScrollBar::GetThumbLayout(int32_t& T, int32_t& Offset) const {
  const int32_t A = ArrowSize(), L = Length();
  // PageSize and Pos are fractions of the track. With L 200, A 16, PageSize 0.25 and Pos 0.5, the
  // thumb is 168 * 0.25 = 42 long and starts at 16 + 126 * 0.5 = 79. It is not made shorter than
  // an arrow.
  T = std::max(RoundHalfEven(double(L - 2 * A) * double(PageSize)), A);
  Offset = A + RoundHalfEven(double(L - T - 2 * A) * double(Pos));
}

void TStyledScrollBar::ReAlign() {
  // Moving the thumb can lead back here or to DoThumbMove; the lock ends such a round. It is also
  // held while a drag sets the position, so the thumb is not placed a second time.
  if (LayoutLock != 0 || !Thumb) return;
  ++LayoutLock;
  try {
    int32_t T, O;
    GetThumbLayout(T, O);
    if (GetOrientation() == orVertical) {
      Thumb->SetSize(Width, T);
      Thumb->SetOrigin(0, O);
    } else {
      Thumb->SetSize(T, Height);
      Thumb->SetOrigin(O, 0);
    }
  } catch (...) {
    // Without this an exception would leave the lock raised and stop all later layout.
    --LayoutLock;
    throw;
  }
  --LayoutLock;
}

TRect TStyledScrollBar::GetPartRect(int32_t Part) const {
  const int32_t A = ArrowSize(), Half = A / 2, W = Width, H = Height;
  const TRect T = Thumb ? Thumb->GetBounds() : Rect(A, 0, A, A);
  // The track parts reach half an arrow under the arrow and the thumb. With A 16, H 200 and the
  // thumb at 79 to 121, part 3 is 8 to 87 and part 4 is 113 to 192. Because of this overlap, hit
  // testing and painting depend on their order.
  if (GetOrientation() == orVertical) {
    switch (Part) {
      case 1: return Rect(0, 0, A, A);
      case 2: return Rect(0, H - A, A, H);
      case 3: return Rect(0, A - Half, A, T.Top + Half);
      case 4: return Rect(0, T.Bottom - Half, A, H - A + Half);
    }
  } else {
    switch (Part) {
      case 1: return Rect(0, 0, A, A);
      case 2: return Rect(W - A, 0, W, A);
      case 3: return Rect(A - Half, 0, T.Left + Half, A);
      case 4: return Rect(T.Right - Half, 0, W - A + Half, A);
    }
  }
  return EmptyRect;
}

TRect TStyledScrollBar::GetThumbBounds() const { return Thumb ? Thumb->GetBounds() : EmptyRect; }

bool TStyledScrollBar::IsThumbPressed() const { return Thumb && Thumb->IsPressed(); }

bool TStyledScrollBar::ThumbHits(const TPoint& P) {
  if (!Thumb) return false;
  // The thumb tests points in its own coordinates, so its origin is taken off first.
  const TPoint O = Thumb->GetOrigin();
  return Thumb->HitTest(P.X - O.X, P.Y - O.Y) != 0;
}

int32_t TStyledScrollBar::HitTest(int32_t X, int32_t Y) {
  if (X < 0 || Y < 0 || X >= Width || Y >= Height) return 0;
  // Going upwards lets the arrows win over the track beneath them. Where the thumb is hit the
  // answer is 0, which leaves the point to the thumb.
  for (int32_t P = 1; P <= 4; ++P)
    if (PtInRect(GetPartRect(P), {X, Y})) return ThumbHits({X, Y}) ? 0 : P;
  return 0;
}

void TStyledScrollBar::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameScrollBar::DoAdjustSize(W, H);
  // The size across the bar is fixed to the arrow size, whatever the caller asks for.
  if (GetOrientation() == orVertical)
    W = ArrowSize();
  else
    H = ArrowSize();
}

void TStyledScrollBar::DoAfterSetSize() {
  ReAlign();
  TFrameScrollBar::DoAfterSetSize();
}

void TStyledScrollBar::UpdateState() { ReAlign(); }

void TStyledScrollBar::DoEnableChange() {
  Refresh();
  TFrameScrollBar::DoEnableChange();
}

void TStyledScrollBar::DoThumbMove(int32_t& X, int32_t& Y) {
  const int32_t A = ArrowSize(), L = Length();
  int32_t T, O;
  GetThumbLayout(T, O);
  const bool Vertical = GetOrientation() == orVertical;
  int32_t C = Vertical ? Y : X;
  C = C < A ? A : std::min(C, L - T - A);
  // The thumb moves along the bar only; the other coordinate is pinned to 0.
  if (Vertical) {
    Y = C;
    X = 0;
  } else {
    X = C;
    Y = 0;
  }
  // The reverse of GetThumbLayout: with L 200, T 42, A 16 and C 79 the position is 63 / 126 = 0.5.
  // Without room to move it is 0.
  const float Track = float(L - T - 2 * A);
  const float NewPos = Track > 0 ? float(C - A) / Track : 0.0f;
  // While ReAlign places the thumb, the coordinates are still limited but the position is not
  // changed.
  if (LayoutLock != 0) return;
  TRef<TFrameControl> Hold = HoldControl(this);
  ++LayoutLock;
  try {
    SetParams(NewPos, PageSize, true);
  } catch (...) {
    --LayoutLock;
    throw;
  }
  --LayoutLock;
}

// ---- Stepping -------------------------------------------------------------------------

void TStyledScrollBar::AddRepeat() {
  // The first repeat starts the animation. Within DoAnimate no pulse is needed here, as that
  // method pulses at its end while the count is above zero.
  if (AnimateCount++ == 0 && InAnimate == 0) PulseAnimate();
}

void TStyledScrollBar::RemoveRepeat() {
  // Nothing is stopped here; DoAnimate just does not pulse again at zero.
  if (AnimateCount > 0) --AnimateCount;
}

void TStyledScrollBar::ProcessHitChange() {
  TRef<TFrameControl> Hold = HoldControl(this);
  // A step moves the thumb and so changes the track's rectangle, hence a refresh both before and
  // after it.
  if (HitPart == 3 || HitPart == 4) Refresh();
  switch (HitPart) {
    case 1: SetParams(Pos - SmallChange, PageSize, true); break;
    case 2: SetParams(Pos + SmallChange, PageSize, true); break;
    case 3: SetParams(Pos - LargeChange, PageSize, true); break;
    case 4: SetParams(Pos + LargeChange, PageSize, true); break;
  }
  if (HitPart == 3 || HitPart == 4) Refresh();
  // Paging ends when the thumb arrives under the pointer or the part no longer contains it;
  // otherwise the thumb would run past the place that is held.
  if (HitPart > 0 && !(PtInRect(GetPartRect(HitPart), MousePos) && !ThumbHits(MousePos))) {
    RemoveRepeat();
    Refresh();
    HitPart = 0;
  }
}

void TStyledScrollBar::SetHitPart(int32_t Part) {
  if (Part == HitPart) return;
  if (HitPart > 0) {
    RemoveRepeat();
    Refresh();
  }
  HitPart = Part;
  if (HitPart > 0) {
    // Registered before ProcessHitChange, which may already end the hit and take the repeat back.
    AddRepeat();
    Refresh();
  }
  // Makes the first step at once, without waiting for the animation. With part 0 it does nothing.
  ProcessHitChange();
}

void TStyledScrollBar::DoMouse(TMouseData* M) {
  TFrameScrollBar::DoMouse(M);
  TRef<TFrameControl> Hold = HoldControl(this);
  // Records that match no branch below keep the part that is held.
  int32_t Part = HitPart;
  if (!GetEnabled()) {
    Part = 0;
  } else if (M->Action == mMove) {
    const bool NewHot = M->HitCode == 1 || M->HitCode == 2;
    if (NewHot != Hot) {
      Hot = NewHot;
      Refresh();
    }
    if (M->Captured && M->CaptureButton == 1) {
      MousePos = M->Pos;
      // During a capture the part counts only while the pointer is on the one pressed first:
      // dragging off pauses the stepping, dragging back resumes it.
      Part = M->HitCode == M->CaptureHit ? M->HitCode : 0;
    }
  } else if (M->Action == mDown && M->Button == 1 && !M->Captured) {
    MousePos = M->Pos;
    Part = M->HitCode;
    // Set ahead of the present time for a longer first pause: DoAnimate needs more than 50 beyond
    // it, so the first repeat comes over 450 after the press and later ones over 50 apart.
    NextTime = ToolkitTime() + 400;
  } else if (M->Action == mUp && M->Button == 1) {
    Part = 0;
  }
  SetHitPart(Part);
}

void TStyledScrollBar::DoMouseLeave() {
  if (Hot) Refresh();
  Hot = false;
  TFrameScrollBar::DoMouseLeave();
}

void TStyledScrollBar::DoAnimate() {
  TRef<TFrameControl> Hold = HoldControl(this);
  ++InAnimate;
  try {
    if (AnimateCount > 0) {
      const uint32_t Now = ToolkitTime();
      // The signed difference is negative during the first pause and stays right when the clock
      // wraps: from 0xFFFFFFF0 to 0x40 is 80.
      const int32_t Elapsed = int32_t(Now - NextTime);
      if (HitPart > 0 && Elapsed > 50) {
        NextTime = Now;
        ProcessHitChange();
      }
      // Asked again because the step may have removed the last repeat.
      if (AnimateCount > 0) PulseAnimate();
    }
  } catch (...) {
    --InAnimate;
    throw;
  }
  --InAnimate;
  TFrameScrollBar::DoAnimate();
}

// ---- Painting -------------------------------------------------------------------------

void TStyledScrollBar::PaintArrow(TDrawSurface* Surface, int32_t Part) {
  const TRect R = GetPartRect(Part);
  const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
  TStageView*& View = ArrowViews[Part - 1];
  const bool Enabled = GetEnabled();
  if (Enabled != PaintedEnabled) TStyleState::FreeView(View);
  if (!View || View->Width != W || View->Height != H || (Part == HitPart) != (Part == PaintedHitPart) ||
      Hot != PaintedHot) {
    TStyleState::FreeView(View);
    if (Style) View = Style->GetView(u"disabled", W, H);
  }
  if (View) View->DrawTo(Surface, R.Left, R.Top, Rect(0, 0, Width, Height));
  if (!Style) return;
  const bool Vertical = GetOrientation() == orVertical;
  // Gives 0 or 2 for a horizontal bar and 1 or 3 for a vertical one, as GetIcon and the offset
  // tables expect.
  const int32_t Dir = (Part == 2 ? 2 : 0) + (Vertical ? 1 : 0);
  TImage* Icon = Style->GetIcon(Dir, Enabled && Hot ? is_Normal : is_Disabled);
  if (!Icon) return;
  const int32_t S = RoundHalfEven(Style->Scale);
  static const int32_t DX[4] = {-1, 0, 1, 0}, DY[4] = {0, -1, 0, 1};
  const int32_t Press = Part == HitPart ? 1 : 0;
  // Centred, then shifted by S in the arrow's direction and by one pixel right and down while
  // held. A free left arrow 8 wide in a 16 wide field at scale 1 starts at 4 - 1 = 3.
  const int32_t X = R.Left + (W - Icon->Width()) / 2 + Press + DX[Dir] * S;
  const int32_t Y = R.Top + (H - Icon->Height()) / 2 + Press + DY[Dir] * S;
  Surface->DrawImage(Icon, Rect(0, 0, Width, Height), X, Y);
}

void TStyledScrollBar::DoPaint(TDrawSurface* Surface) {
  TControlStyles* St = GetControlStyles();
  const TFColorA Fill = St ? St->DefFone : CLA_TRANSPARENT;
  // The track is filled first because its parts reach under the arrows, which must cover it.
  Surface->FillRect(GetPartRect(3), Fill);
  Surface->FillRect(GetPartRect(4), Fill);
  PaintArrow(Surface, 1);
  PaintArrow(Surface, 2);
  // Recorded after both arrows, so each of them compares with the state of the previous paint.
  PaintedHitPart = HitPart;
  PaintedHot = Hot;
  PaintedEnabled = GetEnabled();
}

TFrameScrollBar* AllocStyledScrollBar(TDrawFrame* AFrame, TSide ASide, const String& ID) {
  auto* B = new TStyledScrollBar(AFrame, ASide);
  B->SetName(ID);
  return B;
}
