/*
 * Shows one thumbnail cell, from requesting the picture to painting and hit-testing it. A size
 * change goes through ReLoad, which sends a request out, and the answer comes back through
 * ReceiveImage and DoSetImage. UpdateInit then builds the caption and the shadow, but only while
 * IsDrawing says the cell is worth drawing; a later move or resize catches up on what was put off.
 * The theme supplies the image and caption areas, and FittedSize gives layout, shadow and painting
 * one common picture size.
 */
#include "toolkit/lists/FrameSlideItem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/ShadowCache.h"

namespace {

TRect SlideWindowRect(TFrameControl* C) {
  const TPoint P = C->ClientToAbsolute(0, 0);
  return {P.X, P.Y, P.X + C->Width, P.Y + C->Height};
}

// Rounds to the nearest whole number; under the default rounding mode a half goes to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t SlideRound(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

TSize GetFitIntoSize(int32_t W, int32_t H, int32_t BoxW, int32_t BoxH) {
  if (W <= 0 || H <= 0) return {0, 0};
  const double Sx = double(BoxW) / W, Sy = double(BoxH) / H;
  if (Sy > Sx) return {BoxW, std::min(SlideRound(H * Sx), BoxH)};
  return {std::min(SlideRound(W * Sy), BoxW), BoxH};
}

TFrameSlideItem::TFrameSlideItem(TFrameListView* AOwner, TDrawFrame* AFrame, TAllocSlideTheme AAllocTheme)
    : TFrameControl(AFrame), AllocTheme(AAllocTheme ? AAllocTheme : DEFALLOCSLIDETHEME), OwnerView(AOwner) {
  Theme = AllocTheme(GetControlStyles(), AddFrame());
  DrawTransform.Reset();
}

void TFrameSlideItem::Dispose() {
  // The cancel goes out first, while the name and the other fields are still intact. Theme and
  // CaptionControl are children, so further down only their pointers are cleared.
  if (OnDelTask) OnDelTask(this, GetItemName(), TSize{0, 0});
  FreeImage(Image);
  FreeShadowParams(Shadow);
  Theme = nullptr;
  CaptionControl = nullptr;
  TFrameControl::Dispose();
}

TFontParams TFrameSlideItem::GetControlFont() { return Theme ? Theme->GetFont() : TFrameControl::GetControlFont(); }

// Clearing SourceSize makes IsImageReady false and keeps ReLoad(false) from settling for the
// picture of the old name.
void TFrameSlideItem::SetItemName(const String& AName) {
  ItemName = AName;
  SourceSize = {0, 0};
}

void TFrameSlideItem::SetNewOwner(TFrameListView* View) {
  if (View) OwnerView = View;
}

void TFrameSlideItem::SetCaption(const String& Text) {
  if (Text == Caption) return;
  Caption = Text;
  // UpdateInit makes a caption control only when there is none, so dropping the old one is what
  // brings the new text in. The field is cleared before Free, so nothing reached from there finds
  // the dying control. Outside the visible area the rebuilding waits for a later move or resize.
  if (TFrameCaption* C = std::exchange(CaptionControl, nullptr)) C->Free();
  Refresh();
  if (IsDrawing()) UpdateInit();
}

void TFrameSlideItem::SetFontParams(const TFontParams& F) {
  if (Theme) Theme->SetFont(F);
  if (TFrameCaption* C = std::exchange(CaptionControl, nullptr)) C->Free();
  Refresh();
  if (IsDrawing()) UpdateInit();
}

TRect TFrameSlideItem::GetImageBounds() { return Theme ? Theme->GetImageRect({Width, Height}) : TRect{}; }
TRect TFrameSlideItem::GetCaptionBounds() { return Theme ? Theme->GetCaptionRect({Width, Height}) : TRect{}; }

// Without a picture a 3:2 placeholder is fitted instead, so a 120 x 120 area gives 120 x 80 and
// the cell has a shape before its thumbnail arrives.
TSize TFrameSlideItem::FittedSize() {
  const TRect R = GetImageBounds();
  return Image ? GetFitIntoSize(Image->Width(), Image->Height(), R.Right - R.Left, R.Bottom - R.Top)
               : GetFitIntoSize(3, 2, R.Right - R.Left, R.Bottom - R.Top);
}

// Centred across the image area and standing on its bottom edge: a 100 x 67 fit in a 100 x 100
// area starts 33 pixels down.
TRect TFrameSlideItem::GetFitImageRect() {
  const TRect R = GetImageBounds();
  const TSize F = FittedSize();
  const int32_t L = R.Left + (R.Right - R.Left - F.cx) / 2;
  return {L, R.Bottom - F.cy, L + F.cx, R.Bottom};
}

bool TFrameSlideItem::ReceiveImage(TImage* AImage, const TSize& Size, const TSize& ASourceSize, bool Force) {
  const TRect R = GetImageBounds();
  // Size is the area the picture was made for. An answer to a request sent before the cell grew is
  // therefore turned down, and the larger one is waited for.
  if (!Force && (Size.cx < R.Right - R.Left || Size.cy < R.Bottom - R.Top)) return false;
  SourceSize = ASourceSize;
  DoSetImage(AImage);
  Refresh();
  return true;
}

// The reference passed in becomes the item's own. The old picture is released first, so a caller
// passing a picture that is also held elsewhere must add a reference, as Assign does. The shadow
// goes too, because whether one is cast depends on the picture's pixel format and not only on its
// size.
void TFrameSlideItem::DoSetImage(TImage* AImage) {
  FreeImage(Image);
  FreeShadowParams(Shadow);
  ShadowSize = {0, 0};
  Image = AImage;
  UpdateInit();
  Refresh();
}

// Returns false only when the picture already holds every pixel of its source and fits the area.
// In a 128 x 128 area a 64 x 48 picture of a 64 x 48 source is kept, while a 128 x 96 picture of a
// 4000 x 3000 source is requested again. The cancel precedes the new request, so the cancel cannot
// hit the request just made.
bool TFrameSlideItem::ReLoad(bool Force) {
  const TRect R = GetImageBounds();
  const int32_t AW = R.Right - R.Left, AH = R.Bottom - R.Top;
  if (!Force && Image && Image->Width() <= AW && Image->Height() <= AH && Image->Width() >= SourceSize.cx &&
      Image->Height() >= SourceSize.cy && SourceSize.cx > 0 && SourceSize.cy > 0)
    return false;
  const TSize Area{AW, AH};
  if (OnDelTask) OnDelTask(this, GetItemName(), Area);
  if (OnAddTask) OnAddTask(this, GetItemName(), Area);
  return true;
}

// Ready means the picture touches the area on at least one side, or is a small source shown whole.
// In a 128 x 128 area, 128 x 96 is ready and so is a complete 64 x 48 source, but a 100 x 75
// reduction of a large picture is not.
bool TFrameSlideItem::IsImageReady() {
  if (!Image || SourceSize.cx == 0 || SourceSize.cy == 0) return false;
  const TRect R = GetImageBounds();
  const int32_t AW = R.Right - R.Left, AH = R.Bottom - R.Top;
  if (Image->Width() == AW || Image->Height() == AH) return true;
  return Image->Width() < AW && Image->Height() < AH && SourceSize.cx < AW && SourceSize.cy < AH &&
         Image->Width() == SourceSize.cx && Image->Height() == SourceSize.cy;
}

bool TFrameSlideItem::IsInited() {
  if (!Caption.empty() && !CaptionControl) return false;
  if (!Image) return false;
  const TRect R = GetImageBounds();
  const int32_t AW = R.Right - R.Left, AH = R.Bottom - R.Top;
  return AW > Image->Width() && AH > Image->Height() && AW < 2 * Image->Width() && AH < 2 * Image->Height();
}

TFrameSlideItem* TFrameSlideItem::Duplicate(TDrawFrame* AFrame) {
  auto* D = new TFrameSlideItem(OwnerView, AFrame, AllocTheme);
  D->Assign(this);
  return D;
}

// The order matters on a fresh copy. SetSize runs ReLoad(false) while the callbacks are still
// empty, so nothing is requested until the forced ReLoad at the end sends a single request through
// the copied ones. Until it is answered the copy shows the shared picture. SourceSize stays zero,
// so IsImageReady is false meanwhile.
void TFrameSlideItem::Assign(TFrameSlideItem* Source) {
  if (!Source) return;
  Name = Source->Name;
  SetCaption(Source->Caption);
  if (Source->Theme) SetFontParams(Source->Theme->GetFont());
  SetItemName(Source->GetItemName());
  if (Source->Image) TRefObject::AddRef(Source->Image);
  DoSetImage(Source->Image);
  SetSize(Source->Width, Source->Height);
  OnAddTask = Source->OnAddTask;
  OnDelTask = Source->OnDelTask;
  FTaskHost = Source->FTaskHost;
  ReLoad(true);
}

void TFrameSlideItem::SetTaskHost(TSlideTaskHost* Host) {
  // The callbacks are bound to the bare Host pointer, and this reference is what keeps it valid. A
  // null Host empties both callbacks, so requests then go nowhere.
  FTaskHost = TRef<TSlideTaskHost>::Share(Host);
  OnAddTask = Host ? MakeMethod<&TSlideTaskHost::AddTask>(Host) : TImageRequest{};
  OnDelTask = Host ? MakeMethod<&TSlideTaskHost::DelTask>(Host) : TImageRequest{};
}

// The callback decides when there is one, and yes stands if it leaves the answer alone. Next comes
// the view's viewport widened by its margins, and without a viewport the item counts as visible.
// The comparisons are strict: with the widened bottom at 420, an item starting at 419 is drawn and
// one starting at 420 is not.
bool TFrameSlideItem::IsDrawing() {
  if (OnIsDrawing) {
    bool R = true;
    OnIsDrawing(this, R);
    return R;
  }
  if (OwnerView && OwnerView->Viewport) {
    TRect V = OwnerView->ViewportRect();
    const TMargins& M = OwnerView->ViewMargins;
    V = {V.Left - M.Left, V.Top - M.Top, V.Right + M.Right, V.Bottom + M.Bottom};
    const TRect R = SlideWindowRect(this);
    return std::min(R.Right, V.Right) > std::max(R.Left, V.Left) && std::min(R.Bottom, V.Bottom) > std::max(R.Top, V.Top);
  }
  return true;
}

// May be called repeatedly: the caption control is made once and laid out each time, and the
// shadow is fetched again only when the fitted size changed or none is held.
void TFrameSlideItem::UpdateInit() {
  if (!IsDrawing() || !Theme) return;
  if (!CaptionControl) {
    CaptionControl = AllocFrameCaption(AddFrame(), String());
    CaptionControl->SetFont(Theme->GetFont(), AllFontParams);
    CaptionControl->SetTextAlign(cta_Center);
    // Captions are file names: a long one is cut in the middle, keeping its
    // end and extension ("a.converted.mp4" and "a.mp4" stay apart).
    CaptionControl->SetMiddleEllipsis(true);
    CaptionControl->SetText(Caption);
  }
  const TRect C = GetCaptionBounds();
  CaptionControl->Format(C.Right - C.Left);
  CaptionControl->SetVisible(Theme->ShowCaption);
  // Must follow Format, since the caption's height is needed here. An 18-pixel caption in a
  // 30-pixel area starts 6 down; one taller than the area starts at its top.
  CaptionControl->SetOrigin(C.Left, C.Top + std::max(0, (C.Bottom - C.Top) - CaptionControl->Height) / 2);
  const TSize F = FittedSize();
  if (F.cx != ShadowSize.cx || F.cy != ShadowSize.cy) FreeShadowParams(Shadow);
  if (!Shadow.Image && DoUpdateShadow(F, Shadow)) ShadowSize = F;
}

// A size under one pixel returns before AShadow is touched. Otherwise the old shadow is released
// first, so a picture that casts none leaves nothing stale behind.
bool TFrameSlideItem::DoUpdateShadow(const TSize& Size, TShadowImageParams& AShadow) {
  if (Size.cx < 1 || Size.cy < 1) return false;
  FreeShadowParams(AShadow);
  // A picture with a straight alpha channel (a transparent PNG) casts none.
  if (Image && Image->Params.PixelFormat && Image->Params.PixelFormat->HasAlpha &&
      !Image->Params.PixelFormat->Premultiplied)
    return false;
  return GetShadowCache()->GetShadow(Size, AShadow);
}

void TFrameSlideItem::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  // The request is made even for an item outside the visible area; only caption and shadow wait
  // for visibility.
  ReLoad(false);
  if (IsDrawing()) UpdateInit();
}

void TFrameSlideItem::DoAfterSetOrigin() {
  TFrameControl::DoAfterSetOrigin();
  // This is where an item moved into the visible area gets the caption and shadow it went without.
  if (IsDrawing()) UpdateInit();
}

void TFrameSlideItem::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  const TRect Item{0, 0, Width, Height};
  if (!IsDrawing()) {
    Surface->FillRect(Item, CLA_WHITE);
    return;
  }
  const TRect R = GetImageBounds();
  const int32_t RW = R.Right - R.Left, RH = R.Bottom - R.Top;
  const TSize F = FittedSize();
  const bool Cap = Theme && Theme->ShowCaption;
  const int32_t PicH = F.cy;
  // With a caption the picture stands on the bottom of the area, next to its text; without one it
  // is centred. For a 67-pixel picture in a 100-pixel area that is 33 or 16.
  const int32_t Dy = Cap ? RH - PicH : (RH - F.cy) / 2;
  if (Shadow.Image && (Cap || Image))
    Surface->DrawImage(Shadow.Image, Item, R.Left + (RW - F.cx) / 2 + Shadow.Offset.X, R.Top + Dy + Shadow.Offset.Y);
  if (!Image) {
    TControlStyles* S = GetControlStyles();
    const int32_t L = R.Left + (RW - F.cx) / 2;
    if (S) Surface->FillRect({L, R.Bottom - F.cy, L + F.cx, R.Bottom}, S->DkShadow3D);
    return;
  }
  const int32_t IW = Image->Width(), IH = Image->Height();
  // A picture matching the area on one side is drawn pixel for pixel, which spares it the scaling
  // below.
  if (RW == IW || RH == IH) {
    Surface->DrawImage(Image, R, R.Left + (RW - IW) / 2, R.Top + Dy);
    return;
  }
  // The smaller scale keeps the whole picture inside. A 50 x 40 picture in a 100 x 100 area gets
  // scale 2 and becomes 100 x 80, placed 20 down with a caption and 10 without.
  const double S = std::min(double(RW) / IW, double(RH) / IH);
  DrawTransform.Reset();
  DrawTransform.SetVectors({float(S), 0}, {0, float(S)});
  DrawTransform.Origin = {float(R.Left + (RW - IW * S) * 0.5), float(R.Top + (RH - IH * S) * (Cap ? 1.0 : 0.5))};
  Surface->DrawImageEx(Image, R, DrawTransform);
}

int32_t TFrameSlideItem::HitTest(int32_t X, int32_t Y) {
  if (X < 0 || Y < 0 || X >= Width || Y >= Height) return 0;
  TRect P = GetImageBounds();
  if (Image) P = GetFitImageRect();
  if (X >= P.Left && X < P.Right && Y >= P.Top && Y < P.Bottom) return 1;
  if (CaptionControl) {
    const TRect C = GetCaptionBounds();
    if (Y >= C.Top && Y < C.Bottom) {
      const TPoint O = CaptionControl->GetOrigin();
      // The flag itself, not its setter: the setter brings the mouse up to
      // date, which hit-tests this item again and again.
      const bool Keep = std::exchange(CaptionControl->TransparentMouse, false);
      int32_t H = 0;
      try {
        // Only X decides: the test is made at the caption's middle height, so the full height of
        // the caption area counts, even above or below the text. The flag is put back on the
        // exception path as well.
        H = CaptionControl->HitTest(X - O.X, CaptionControl->Height / 2);
      } catch (...) {
        CaptionControl->TransparentMouse = Keep;
        throw;
      }
      CaptionControl->TransparentMouse = Keep;
      return H;
    }
  }
  return 0;
}
