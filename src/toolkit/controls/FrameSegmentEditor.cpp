/*
 * Shows a time line with a position marker and a selected stretch between two handles, and lets
 * the mouse drag each of them. GetX and GetTime convert between times and pixels, and GetRect
 * builds on them for both drawing and hit tests. Changes reach the screen in two ways: Changed
 * marks the whole buffer Dirty, while Moved only adds the altered area to Pending. DoPaint then
 * brings the buffer up to date through ComposeArea and draws it as an image. ComposedParts
 * remembers where the parts stood at the last composition, which is what Moved compares against.
 */
#include "toolkit/controls/FrameSegmentEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/BilinearResize.h"
#include "graphics/ops/BitmapResize.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/SegmentControlRes.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

namespace {

template <size_t N>
std::string SegmentPictureBytes(const uint8_t (&Data)[N]) {
  // The length is passed explicitly, since picture data may contain zero bytes that would
  // otherwise end the string.
  return std::string(reinterpret_cast<const char*>(Data), N);
}

std::string SegmentPicture(int32_t N) {
  switch (N) {
    case 0: return SegmentPictureBytes(SEGMENT0_PNG);
    case 1: return SegmentPictureBytes(SEGMENT1_PNG);
    case 2: return SegmentPictureBytes(SEGMENT2_PNG);
    case 3: return SegmentPictureBytes(SEGMENT3_PNG);
    default: return SegmentPictureBytes(SEGMENT4_PNG);
  }
}

// Round half to even in double precision; negative results give 0.
int32_t RoundNonNegative(double V) {
  const double R = std::nearbyint(V);
  // Written as a negated comparison so that NaN gives 0 as well.
  if (!(R > 0)) return 0;
  // Converting a double beyond the int32_t range is undefined, so large values stop at the
  // maximum.
  return R >= 2147483647.0 ? 2147483647 : int32_t(R);
}

// Every row of B one colour: stretched sideways, any column shows the same.
bool ColumnsAlike(TSysBitmap* B) {
  // A missing bitmap or another pixel size counts as not alike, which leads to the general drawing
  // path.
  if (!B || B->PixelSize() != 4) return false;
  for (int32_t Y = 0; Y < B->Height; ++Y) {
    const TFColorA* Row = B->Pixels32(Y);
    for (int32_t X = 1; X < B->Width; ++X)
      if (std::memcmp(&Row[X], &Row[0], sizeof(TFColorA)) != 0) return false;
  }
  return true;
}

}  // namespace

TFrameSegmentEditor::TFrameSegmentEditor(TDrawFrame* AFrame, const TSize& ASize) : TFrameControl(AFrame) {
  TControlStyles* CS = GetControlStyles();
  for (int32_t N = 0; N < 5; ++N) {
    TImage* Img = LoadImageFromStrRes(SegmentPicture(N), u".png");
    if (Img && (N == PartStart || N == PartEnd) && CS && CS->Store) Img = AdaptImage(CS->Store, Img);
    // A picture that did not load still gets a 1 x 1 part. The transparent fill below makes it
    // invisible, and the layout code needs no special case.
    const int32_t W = Img ? std::max(IScaleX(Img->Width()), 1) : 1;
    const int32_t H = Img ? std::max(IScaleY(Img->Height()), 1) : 1;
    Parts[N] = AllocSysBitmap(W, H, PF_BGRA8);
    Parts[N]->FillRect({0, 0, W, H}, CLA_TRANSPARENT);
    TBitmap* Src = Img && Img->Store ? Img->Store->GetBitmap(0, PF_BGRA8, TDirectBitmap::Class()) : nullptr;
    if (auto* D = dynamic_cast<TDirectBitmap*>(Src))
      BilinearResize32(SysBitmap2BitmapParams(Parts[N]), DirectBitmap2BitmapParams(D));
    FreeImage(Img);
  }
  // Settled once from the scaled picture. Moved uses it to repaint less, and MakeBases to prepare
  // the selected row in advance.
  SelectionColumnsAlike = ColumnsAlike(Parts[PartSelection]);
  // The marker and the handles are always drawn at their own size: their
  // stretched pixels are worked out once.
  for (int32_t N : {PartMarker, PartStart, PartEnd}) {
    const TRect Whole{0, 0, PartW(N), PartH(N)};
    Drawn[N] = AllocSysBitmap(PartW(N), PartH(N), PF_BGRA8);
    Drawn[N]->FillRect(Whole, CLA_TRANSPARENT);
    Copy32Bilinear(Drawn[N], Parts[N], Whole, Whole);
  }
  SetSize(ASize.cx, ASize.cy);
  Color = CS ? CS->DefFone : DefColorStyles()->DefFone;
}

void TFrameSegmentEditor::Dispose() {
  // Each field is set to null before its object is released, so PartW and PartH return 0 from then
  // on.
  for (TSysBitmap*& P : Parts) TRefObject::Free(std::exchange(P, nullptr));
  for (TSysBitmap*& P : Drawn) TRefObject::Free(std::exchange(P, nullptr));
  TRefObject::Free(std::exchange(BufferImage, nullptr));
  TRefObject::Free(std::exchange(Buffer, nullptr));
  TRefObject::Free(std::exchange(Base, nullptr));
  TRefObject::Free(std::exchange(BaseSelected, nullptr));
  TFrameControl::Dispose();
}

int32_t TFrameSegmentEditor::PartW(int32_t N) const { return Parts[N] ? Parts[N]->Width : 0; }
int32_t TFrameSegmentEditor::PartH(int32_t N) const { return Parts[N] ? Parts[N]->Height : 0; }

void TFrameSegmentEditor::Changed() {
  Dirty = true;
  Refresh();
}

void TFrameSegmentEditor::Moved() {
  // A partial update needs a buffer of the current size with valid content. If there is none, or
  // the control is disabled, everything is composed again.
  if (Dirty || !Buffer || Buffer->Width != Width || Buffer->Height != Height || !GetEnabled()) {
    Changed();
    return;
  }
  TRect Area{0, 0, 0, 0};
  for (int32_t N : {PartMarker, PartStart, PartEnd, PartSelection}) {
    // Compared with what the buffer holds, not with the previous call, so several moves before one
    // paint still cover the right places.
    const TRect Now = GetRect(N), Was = ComposedParts[N];
    if (Now == Was) continue;
    if (N == PartSelection && SelectionColumnsAlike && !IsRectEmpty(Now) && !IsRectEmpty(Was) &&
        Now.Top == Was.Top && Now.Bottom == Was.Bottom) {
      // Stretched columns that are all alike stay alike: only the columns
      // between each end's old and new place change.
      UnionRect(Area, Area, {std::min(Now.Left, Was.Left), Now.Top, std::max(Now.Left, Was.Left), Now.Bottom});
      // If the end goes from 200 to 210 while the start stays, only columns 200 to 210 are added.
      UnionRect(Area, Area, {std::min(Now.Right, Was.Right), Now.Top, std::max(Now.Right, Was.Right), Now.Bottom});
      continue;
    }
    UnionRect(Area, Area, Now);
    UnionRect(Area, Area, Was);
  }
  if (!IntersectRect(Area, Area, {0, 0, Width, Height})) return;
  // Joined with earlier areas, since the buffer is not updated until the next paint.
  UnionRect(Pending, Pending, Area);
  TDrawFrame* F = Frame;
  if (!F || !F->Device || !F->IsLaidOut() || !GetVisible()) {
    Refresh();
    return;
  }
  TRect Shown = Area;
  // Area is relative to the control, so it is shifted by the frame's position and cut to the
  // frame's clip before it goes to the device.
  OffsetRect(Shown, F->AbsPos.X, F->AbsPos.Y);
  if (IntersectRect(Shown, Shown, F->ClipRef->Rect)) F->Device->InvalidateRgn({Shown});
}

// A negative Duration counts as 0, so every time then becomes 0.
int32_t TFrameSegmentEditor::Clamp(int32_t T) const {
  if (T < 0) return 0;
  return std::min(T, std::max(Duration, 0));
}

void TFrameSegmentEditor::SetDuration(int32_t Value) {
  Duration = Value;
  Changed();
}

// The start cannot pass the current end. With both at 0 and a Duration of 100, SetStartTime(50)
// leaves the start at 0, so set the end first when moving both forward, or use SetParams.
void TFrameSegmentEditor::SetStartTime(int32_t T) {
  StartTime = std::max(std::min(Clamp(T), EndTime), 0);
  Moved();
}

// The end never falls below the start: with StartTime 60, a value of 40 gives 60.
void TFrameSegmentEditor::SetEndTime(int32_t T) {
  EndTime = std::max(StartTime, Clamp(T));
  Moved();
}

void TFrameSegmentEditor::SetPosition(int32_t T) {
  Position = Clamp(T);
  Moved();
}

// Sets all three at once, free of the ordering between the single setters. The times are kept at
// or above 0 and in order, but are not limited to ADuration, and Position stays as it is.
void TFrameSegmentEditor::SetParams(int32_t AStart, int32_t AEnd, int32_t ADuration) {
  Duration = ADuration;
  StartTime = std::max(AStart, 0);
  EndTime = std::max(AEnd, StartTime);
  Changed();
}

void TFrameSegmentEditor::SetColor(const TFColorA& C) {
  Color = C;
  Changed();
}

// The track leaves room for one handle at each side. Width 220, handles of 10 and Duration 1000
// give a span of 200, so time 500 lies at 110 and time 1000 at 210, where the end handle just
// fits.
int32_t TFrameSegmentEditor::GetX(int32_t T) const {
  const int32_t W1 = PartW(PartStart), Span = Width - W1 - PartW(PartEnd);
  // A line without length or room maps every time to the track's start.
  if (Duration <= 0 || Span <= 0) return std::max(W1, 0);
  return RoundNonNegative(double(W1) + double(Span) * (double(T) / double(Duration)));
}

// The reverse of GetX: in the same layout X = 110 gives 500. Left of the track the result is 0,
// but right of it the time exceeds Duration, so callers limit it.
int32_t TFrameSegmentEditor::GetTime(int32_t X) const {
  const int32_t W1 = PartW(PartStart), Span = Width - W1 - PartW(PartEnd);
  if (Duration <= 0 || Span <= 0) return 0;
  return RoundNonNegative(double(Duration) * (double(X - W1) / double(Span)));
}

// Three rows from top to bottom: the marker, the track with the selection, and the handles. The
// start handle ends at its time and the end handle begins at its own, so neither covers the
// selected stretch.
TRect TFrameSegmentEditor::GetRect(int32_t Part) const {
  const int32_t H0 = PartH(PartMarker), H3 = PartH(PartTrack);
  switch (Part) {
    case PartMarker: {
      const int32_t L = GetX(Position) - PartW(PartMarker) / 2;
      return {L, 0, L + PartW(PartMarker), H0};
    }
    case PartStart: {
      const int32_t R = GetX(StartTime);
      return {R - PartW(PartStart), H0 + H3, R, H0 + H3 + PartH(PartStart)};
    }
    case PartEnd: {
      const int32_t L = GetX(EndTime);
      return {L, H0 + H3, L + PartW(PartEnd), H0 + H3 + PartH(PartEnd)};
    }
    case PartTrack: return {PartW(PartStart), H0, Width - PartW(PartEnd), H0 + H3};
    case PartSelection: return {GetX(StartTime), H0, GetX(EndTime), H0 + H3};
    default: return {0, 0, 0, 0};
  }
}

void TFrameSegmentEditor::StartDrag(TMouseData* M) {
  if (DragPart != -1 && OnStartDrag) OnStartDrag(M);
}

void TFrameSegmentEditor::EndDrag() {
  if (DragPart == -1) return;
  // Cleared before the callback, so a listener that gets back here does not report the end twice.
  DragPart = -1;
  if (OnEndDrag) OnEndDrag(this);
}

void TFrameSegmentEditor::CreateBufferIfNeeded() {
  if (Buffer && Buffer->Width == Width && Buffer->Height == Height) return;
  // The image wraps the old buffer, so both go together. An empty control is left without a
  // buffer, and painting then stops early.
  TRefObject::Free(std::exchange(BufferImage, nullptr));
  TRefObject::Free(std::exchange(Buffer, nullptr));
  if (Width > 0 && Height > 0) Buffer = AllocSysBitmap(Width, Height, PF_BGR8);
}

void TFrameSegmentEditor::FillBuffer() {
  Dirty = false;
  CreateBufferIfNeeded();
  if (!Buffer) return;
  ComposeArea({0, 0, Width, Height});
}

// Needs an existing Buffer. Base holds the background and track, BaseSelected the same with the
// selection across the full width. Both depend only on size and colour, so a drag reuses them and
// merely copies rows.
void TFrameSegmentEditor::MakeBases() {
  const bool SameSize = Base && Base->Width == Buffer->Width && Base->Height == Buffer->Height;
  if (SameSize && std::memcmp(&BaseColor, &Color, sizeof(Color)) == 0) return;
  TRefObject::Free(std::exchange(Base, nullptr));
  TRefObject::Free(std::exchange(BaseSelected, nullptr));
  BaseColor = Color;
  const TRect All{0, 0, Buffer->Width, Buffer->Height};
  auto Whole = [&](int32_t N) { return TRect{0, 0, PartW(N), PartH(N)}; };
  Base = AllocSysBitmap(All.Right, All.Bottom, PF_BGR8);
  Base->FillRect(All, Color);
  Draw32To24Bilinear(Base, Parts[PartTrack], GetRect(PartTrack), Whole(PartTrack), All);
  if (!SelectionColumnsAlike) return;
  // Every column of a stretched selection shows the same: one stretched
  // over the whole row gives each column any narrower one gives.
  const TRect Sel = GetRect(PartSelection);
  BaseSelected = AllocSysBitmap(All.Right, All.Bottom, PF_BGR8);
  BaseSelected->AssignPixels(All, Base, {0, 0}, 0);
  Draw32To24Bilinear(BaseSelected, Parts[PartSelection], {0, Sel.Top, All.Right, Sel.Bottom}, Whole(PartSelection),
                     All);
}

// Area is taken by value on purpose: DoPaint passes Pending itself, which the first line empties.
void TFrameSegmentEditor::ComposeArea(TRect Area) {
  Pending = {0, 0, 0, 0};
  TRect A;
  if (!Buffer || !IntersectRect(A, Area, {0, 0, Buffer->Width, Buffer->Height})) return;
  // DoPaint compares this count to learn that the image's pixels have changed.
  ++ComposeCount;
  LastComposed = A;
  // All parts are recorded even for a small area, because Pending already covers every place where
  // one of them changed.
  for (int32_t N = 0; N < 5; ++N) ComposedParts[N] = GetRect(N);
  MakeBases();
  const bool Enabled = GetEnabled();
  const TRect Sel = GetRect(PartSelection);
  // The background and the track, and the selection's columns from the
  // selected rows where they are made.
  TRect Lit{0, 0, 0, 0};
  if (Enabled && BaseSelected) IntersectRect(Lit, Sel, A);
  // Bytes per pixel of the PF_BGR8 bitmaps.
  const size_t PS = 3;
  for (int32_t Y = A.Top; Y < A.Bottom; ++Y) {
    uint8_t* Row = Buffer->Pixels8(Y);
    std::memcpy(Row + size_t(A.Left) * PS, Base->Pixels8(Y) + size_t(A.Left) * PS, size_t(RectWidth(A)) * PS);
    // Lit stays empty when disabled or without BaseSelected, so such rows show Base alone.
    if (Y >= Lit.Top && Y < Lit.Bottom && Lit.Right > Lit.Left)
      std::memcpy(Row + size_t(Lit.Left) * PS, BaseSelected->Pixels8(Y) + size_t(Lit.Left) * PS,
                  size_t(RectWidth(Lit)) * PS);
  }
  if (!Enabled) return;
  auto Whole = [&](int32_t N) { return TRect{0, 0, PartW(N), PartH(N)}; };
  // When the picture's columns differ, the stretch depends on the selection's width, so it is
  // drawn anew each time, limited to A.
  if (!BaseSelected && Sel.Right > Sel.Left)
    Draw32To24Bilinear(Buffer, Parts[PartSelection], Sel, Whole(PartSelection), A);
  for (int32_t N : {PartMarker, PartStart, PartEnd}) {
    const TRect R = GetRect(N);
    Draw32To24(Buffer, Drawn[N], R.Left, R.Top, A);
  }
}

void TFrameSegmentEditor::DoPaint(TDrawSurface* Surface) {
  // A full composition comes first and also settles whatever was in Pending.
  if (!Buffer || Buffer->Width != Width || Buffer->Height != Height || Dirty)
    FillBuffer();
  else if (!IsRectEmpty(Pending))
    ComposeArea(Pending);
  if (!Buffer) return;
  if (!BufferImage) {
    // The picture holds the buffer too: a drawer still reading it after the
    // editor went reads live pixels.
    TRefObject::AddRef(Buffer);
    BufferImage = ALLOCIMAGEFROMBITMAP ? ALLOCIMAGEFROMBITMAP(Buffer, true, String())
                                       : AllocImageWrapper(Buffer, true, String());
    if (!BufferImage) return;
    PaintedCompose = ComposeCount;
  } else if (PaintedCompose != ComposeCount) {
    // The image shares the buffer's memory, so its store must be told that the pixels changed. A
    // repaint without a new composition skips this.
    BufferImage->Store->PixelsChanged();
    PaintedCompose = ComposeCount;
  }
  // Only the part of the buffer this paint shows: a repainted handle sends
  // only its columns.
  TRect Shown{0, 0, Buffer->Width, Buffer->Height};
  if (auto* Ex = dynamic_cast<TDrawSurfaceEx*>(Surface)) {
    TRect Clip = Ex->ClipRect;
    // Brings the surface's clip into the control's coordinates. Other kinds of surface get the
    // whole buffer.
    OffsetRect(Clip, -Ex->Origin.X, -Ex->Origin.Y);
    if (!IntersectRect(Shown, Shown, Clip)) return;
  }
  TDrawTransform Tr;
  Tr.Reset();
  Surface->DrawImageEx(BufferImage, Shown, Tr);
}

void TFrameSegmentEditor::DoEnableChange() {
  TFrameControl::DoEnableChange();
  Changed();
}

void TFrameSegmentEditor::DoMouse(TMouseData* M) {
  // The callbacks below may release the editor, so it is held until the method ends.
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameControl::DoMouse(M);
  if (!GetEnabled()) return;
  const int32_t X = M->Pos.X, Y = M->Pos.Y;
  switch (M->Action) {
    case mDown: {
      if (M->Button != 1) return;
      // Closes a drag that is still open, so its end is reported before a new one starts.
      EndDrag();
      // The first hit wins, so the marker and the handles are tested before the segment.
      for (int32_t N : {PartMarker, PartStart, PartEnd, PartSegment}) {
        const TRect R = GetRect(N);
        if (!PtInRect(R, X, Y)) continue;
        DragPart = N;
        if (N == PartSegment) DragLength = EndTime - StartTime;
        GrabOffset = X - R.Left;
        break;
      }
      StartDrag(M);
      return;
    }
    case mUp: EndDrag(); return;
    case mMove: break;
    default: return;
  }
  if (DragPart == -1) return;
  switch (DragPart) {
    case PartMarker: SetPosition(GetTime(X - GrabOffset / 2)); break;
    case PartStart:
      SetStartTime(GetTime(X + GrabOffset));
      SetPosition(StartTime);
      break;
    case PartEnd:
      // The end handle's left edge marks its time, so taking off the grab offset keeps the handle
      // from jumping to the pointer. The position follows the handle.
      SetEndTime(GetTime(X - GrabOffset));
      SetPosition(EndTime);
      break;
    case PartSegment: {
      // The line may have shrunk since the press: the kept length never
      // exceeds it, so the start stays at or after 0.
      DragLength = std::min(DragLength, std::max(Duration, 0));
      StartTime = Clamp(GetTime(X - GrabOffset));
      EndTime = StartTime + DragLength;
      // The segment stops at the end of the line with its length kept: Duration 100, length 30 and
      // a wanted start of 90 would end at 120, so it becomes 70 to 100. The fields are written
      // directly because SetStartTime would hold the start back at the old end.
      if (EndTime > Duration) {
        EndTime = Duration;
        StartTime = Duration - DragLength;
      }
      SetPosition(StartTime);
      break;
    }
    default: break;
  }
  Moved();
  // Sent for every mouse move during a drag, even if the times came out the same.
  if (OnChange) OnChange(this);
}

TFrameSegmentEditor* AllocSegmentEditor(TDrawFrame* Frame, const TSize& Size, const String& Name) {
  auto* E = new TFrameSegmentEditor(Frame, Size);
  E->SetName(Name);
  return E;
}
