/*
 * Draws and runs a button whose looks lie side by side in one image strip: cell 0 is the normal
 * face, cell 1 the pressed face, and the glyphs follow from cell 2. AllocFrameMediaButton loads a
 * strip, scales it to the window and hands it to SetImage; painting picks a cell by shifting the
 * strip under the control's rectangle. The mouse methods keep Pressed and Hover, which choose the
 * face.
 */
#include "toolkit/controls/FrameMediaButton.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/NinePatch.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/MediaControlsRes.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

void TFrameMediaButton::Dispose() {
  if (OwnsImage) FreeImage(Image);
  Image = nullptr;
  TFrameControl::Dispose();
}

void TFrameMediaButton::SetImage(TImage* AImage, bool HandOver, int32_t Count) {
  if (OwnsImage) FreeImage(Image);
  Image = nullptr;
  OwnsImage = false;
  if (AImage) {
    // Without HandOver a reference is added, so the caller keeps theirs and the button has its own
    // to release.
    if (!HandOver) AImage->_AddRef();
    TControlStyles* S = GetControlStyles();
    Image = S ? AdaptImage(S->Store, AImage) : AImage;
    // At least one cell, since painting divides by BtnCount and the clamp in GetGlyphCell needs an
    // upper bound of 0 or more.
    BtnCount = std::max(Count, 1);
    OwnsImage = true;
  }
  SetSize(Width, Height);
  Refresh();
}

void TFrameMediaButton::SetBtnIndex(int32_t Value) {
  if (Value == BtnIndex) return;
  BtnIndex = Value;
  Refresh();
}

void TFrameMediaButton::SetFlat(bool Value) {
  if (Value == Flat) return;
  Flat = Value;
  Refresh();
}

// With 6 cells, BtnIndex 0 gives cell 2 and 3 gives cell 5; 9 is held at 5 and -5 at 0.
int32_t TFrameMediaButton::GetGlyphCell() const { return std::clamp(BtnIndex + 2, 0, BtnCount - 1); }

void TFrameMediaButton::DoRefresh(TPaintRgn& Rgn) {
  if (Pressed)
    Rgn.AddRect({0, 0, Width + 1, Height + 1});
  else
    TFrameControl::DoRefresh(Rgn);
}

void TFrameMediaButton::DoPaint(TDrawSurface* Surface) {
  if (!Image) return;
  const int32_t CW = Image->Width() / BtnCount, G = GetGlyphCell();
  const TRect R = Rect(0, 0, Width, Height);
  const bool Enabled = GetEnabled();
  if (Enabled && Pressed) {
    Surface->DrawImage(Image, R, -CW, 0);
    const int32_t D = NoPressShift ? 0 : 1;
    Surface->DrawImage(Image, Rect(D, D, Width, Height), D - G * CW, D);
    return;
  }
  if (!Flat || Hover) Surface->DrawImage(Image, R, 0, 0);
  if (Enabled) {
    Surface->DrawImage(Image, R, -G * CW, 0);
    return;
  }
  // The disabled glyph is copied to a bitmap of its own, so that halving the alpha (255 to 127)
  // leaves the strip untouched. Only four-byte pixels are faded; other formats are drawn as they
  // are.
  TDirectBitmap* Src = GetDirectBitmap(Image);
  if (!Src) return;
  auto* B = new TDirectBitmap(CW, Src->Height, Src->PixelFormat);
  B->AssignPixels(Rect(0, 0, CW, Src->Height), Src, {G * CW, 0});
  if (B->PixelFormat->BytesPerPixel == 4)
    for (int32_t Y = 0; Y < B->Height; ++Y)
      for (int32_t X = 0; X < CW; ++X) B->Row32(Y)[X].A >>= 1;
  TImage* Faded = ALLOCIMAGEFROMBITMAP(B, true, Image->Params.FileName);
  Surface->DrawImage(Faded, R, 0, 0);
  FreeImage(Faded);
}

void TFrameMediaButton::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  if (!GetEnabled()) return;
  switch (M->Action) {
    case mDown:
      if (!M->Captured && M->Button == 1) {
        Pressed = true;
        Refresh();
      }
      break;
    case mMove: {
      const bool Inside = HitTest(M->Pos.X, M->Pos.Y) != 0;
      // While button 1 is held, dragging off the control releases its look and dragging back
      // presses it again, so letting go outside does not click.
      if (M->Captured && M->CaptureButton == 1 && Inside != Pressed) {
        Hover = Inside;
        Pressed = !Pressed;
        Refresh();
      } else if (Inside != Hover) {
        Hover = Inside;
        if (Flat) Refresh();
      }
      break;
    }
    case mUp:
      if (Pressed && M->CaptureButton == M->Button) {
        // Pressed is cleared first so that click handlers meet a released button, and Self keeps
        // it alive should one of them free it.
        Pressed = false;
        Refresh();
        TRef<TFrameControl> Self = TRef<TFrameControl>::Share(this);
        DoClick();
      }
      break;
    default:
      break;
  }
}

void TFrameMediaButton::DoMouseLeave() {
  if (Hover) {
    Hover = false;
    if (Flat) Refresh();
  }
  TFrameControl::DoMouseLeave();
}

void TFrameMediaButton::DoEnableChange() {
  TFrameControl::DoEnableChange();
  if (!GetEnabled()) Pressed = false;
  Refresh();
}

void TFrameMediaButton::DoAdjustSize(int32_t& W, int32_t& H) {
  if (!Image) return TFrameControl::DoAdjustSize(W, H);
  W = Image->Width() / BtnCount;
  H = Image->Height();
}

namespace {

// Every cell of Strip stretched as a nine-patch (borders 3) to SCW x SH; the
// caller's reference to Strip is released.
TImage* ScaleMediaStrip(TImage* Strip, int32_t Cells, int32_t SCW, int32_t SH) {
  TDirectBitmap* Src = GetDirectBitmap(Strip);
  if (!Src) return Strip;
  const int32_t CW = Strip->Width() / Cells, H = Strip->Height();
  auto* B = new TDirectBitmap(Cells * SCW, SH, PF_BGRA8);
  T9Patch Patch;
  // Each cell is stretched on its own, which keeps its 3-pixel borders unscaled and its neighbours
  // out.
  for (int32_t I = 0; I < Cells; ++I) {
    Init9PatchEx(Patch, Src, Rect(I * CW, 0, I * CW + CW, H), 3, 3, 3, 3);
    Draw9PatchBitmap(B, Rect(I * SCW, 0, I * SCW + SCW, SH), Patch);
  }
  Free9Patch(Patch);
  const String Name = Strip->Params.FileName;
  FreeImage(Strip);
  return ALLOCIMAGEFROMBITMAP(B, true, Name);
}

}  // namespace

TFrameMediaButton* AllocFrameMediaButton(TDrawFrame* Frame, int32_t Kind) {
  auto* Btn = new TFrameMediaButton(Frame);
  TImage* Strip = Kind == 1 ? LoadImageFromStrRes(PictureBytes(MEDIABUTTONS3_BMP), u"mediabuttons3.bmp")
                            : LoadImageFromStrRes(PictureBytes(MEDIABUTTONS_BMP), u"mediabuttons.bmp");
  if (!Strip) return Btn;
  const int32_t Cells = Kind == 1 ? Strip->Width() / 22 : 6;
  TControlStyles* St = Btn->GetControlStyles();
  const float S = float(St ? St->ScaleX : 1.0);
  if (std::fabs(S - 1.0f) > 0.0001f) {
    const int32_t CW = Strip->Width() / Cells;
    // The cell width is rounded before it is multiplied by the cell count, so the cells stay
    // equal: 22 at scale 1.25 is 27.5, rounded to 28, and 6 cells make 168.
    Strip = ScaleMediaStrip(Strip, Cells, int32_t(std::nearbyint(float(CW) * S)),
                            int32_t(std::nearbyint(float(Strip->Height()) * S)));
  }
  Btn->SetImage(Strip, true, Cells);
  return Btn;
}
