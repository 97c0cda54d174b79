/*
 * Turns mouse drags and SetPos calls into a position from 0 to 1, and paints a groove with a thumb
 * at the matching offset. A press or move passes through DoMouse and UpdateFromMouse to SetPos,
 * which compares thumb offsets from GetOffs to decide on a repaint and an event. Painting and the
 * refresh region take the thumb's place from the same GetOffs and GetInvImageRect, so the two must
 * stay in step. The factory at the end picks, stretches and tints the thumb picture before handing
 * it over.
 */
#include "toolkit/controls/FrameMediaTracker.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/NinePatch.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/MediaControlsRes.h"
#include "toolkit/core/BoxGenerator.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

void TFrameMediaTracker::Dispose() {
  if (OwnsImage) FreeImage(Image);
  Image = nullptr;
  FreeImage(TrackImage);
  TFrameControl::Dispose();
}

void TFrameMediaTracker::SetImage(TImage* AImage, bool HandOver) {
  if (OwnsImage) FreeImage(Image);
  Image = nullptr;
  OwnsImage = false;
  if (AImage) {
    if (!HandOver) AImage->_AddRef();
    Image = AImage;
    OwnsImage = true;
  }
  Refresh();
}

int32_t TFrameMediaTracker::ThumbWidth() const { return Image ? Image->Width() : 0; }
int32_t TFrameMediaTracker::ThumbHeight() const { return Image ? Image->Height() : 0; }

void TFrameMediaTracker::SetSubPixelSteps(int32_t Value) {
  SubPixelSteps = std::max(Value, 0);
  Refresh();
}

// The thumb's centre travels from W / 2 to Width - W + W / 2. With Width 110 and a thumb of 10, X
// = 5 gives 0 and X = 105 gives 1. The result is not limited to 0..1, and a thumb that fills the
// control gives 0 instead of a division by zero.
float TFrameMediaTracker::X2Pos(float X) const {
  const int32_t W = ThumbWidth();
  if (W >= Width) return 0;
  return (X - float(W / 2)) / float(Width - W);
}

float TFrameMediaTracker::Pos2X(float P) const {
  const int32_t W = ThumbWidth();
  return float(W / 2) + float(Width - W) * P;
}

int32_t TFrameMediaTracker::GetOffs() const {
  const float Steps = float(std::max(SubPixelSteps, 1));
  return int32_t(std::nearbyint(Steps * (float(Width - ThumbWidth()) * Pos)));
}

TRect TFrameMediaTracker::GetInvImageRect(int32_t Offs) const {
  if (!Frame || !Image || !GetEnabled()) return EmptyRect;
  const int32_t W = ThumbWidth(), H = ThumbHeight();
  if (SubPixelSteps > 1) {
    const float X = float(Offs) / float(SubPixelSteps);
    // Rounded outward so that partly covered columns are included: 133 units at 4 steps with a
    // thumb of 10 span 33.25 to 43.25, which gives columns 33 to 44.
    return Rect(int32_t(X), 0, int32_t(std::ceil(float(W) + X)), H);
  }
  return Rect(Offs, 0, Offs + W, H);
}

bool TFrameMediaTracker::SetPos(float Value, bool Emulate) {
  // The inner call sends its own event only if the thumb moved, while the closing event is sent in
  // either case. During a real drag Emulate is ignored, so the drag's Tracking flag is not cleared
  // here.
  if (Emulate && !Tracking) {
    Tracking = true;
    bool Moved = false;
    try {
      Moved = SetPos(Value, false);
    } catch (...) {
      Tracking = false;
      throw;
    }
    Tracking = false;
    DoChange(nullptr);
    return Moved;
  }
  // A position that is no number counts as the start.
  Value = std::isnan(Value) ? 0.0f : std::clamp(Value, 0.0f, 1.0f);
  if (std::fabs(Pos - Value) < 1e-7f) return false;
  const int32_t O1 = GetOffs();
  Pos = Value;
  // Width 110, a thumb of 10 and whole pixels: going from 0.500 to 0.503 keeps offset 50, so the
  // new Pos is stored but the caller gets false.
  if (GetOffs() == O1) return false;
  Refresh();
  DoChange(nullptr);
  return true;
}

bool TFrameMediaTracker::UpdateFromMouse(int32_t X) {
  const int32_t D = Width - ThumbWidth();
  // Centres the thumb under the pointer: X = 30 with a thumb of 10 in a width of 110 gives (30 -
  // 5) / 100 = 0.25. Without room to move, the position is 0.
  if (D > 0) return SetPos(float((double(X) - ThumbWidth() * 0.5) / D), false);
  return SetPos(0, false);
}

void TFrameMediaTracker::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  if (!Image) return;
  // Listeners run inside the calls below, and this reference keeps the slider alive until the
  // method ends.
  TRef<TFrameControl> Self = TRef<TFrameControl>::Share(this);
  if (M->Action == mDown) {
    if (!GetEnabled() || M->Captured || M->Button != 1) return;
    Tracking = true;
    // SetPos has already sent the event if the thumb moved; a press that leaves it in place sends
    // it here, so there is one either way.
    if (!UpdateFromMouse(M->Pos.X)) DoChange(nullptr);
  } else if ((M->Action == mMove || M->Action == mUp) && Tracking && M->Captured && M->CaptureButton == 1) {
    if (M->Action == mUp) {
      // Cleared before the last update, so that the event of that update already reports the end
      // of the drag.
      Tracking = false;
      if (!UpdateFromMouse(M->Pos.X)) DoChange(nullptr);
    } else {
      UpdateFromMouse(M->Pos.X);
    }
  }
}

void TFrameMediaTracker::DoEnableChange() {
  TFrameControl::DoEnableChange();
  // Disabling ends a running drag and tells the listeners. Later moves of the same press find
  // Tracking clear and are ignored.
  if (!GetEnabled() && Tracking) {
    Tracking = false;
    DoChange(nullptr);
  }
  Refresh();
}

void TFrameMediaTracker::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  if (!Image) return;
  W = std::max(W, ThumbWidth());
  H = std::max(H, ThumbHeight());
}

int32_t TFrameMediaTracker::GetRequiredHeight(int32_t) { return std::max(ThumbHeight(), IScaleY(6)); }

void TFrameMediaTracker::DoRefresh(TPaintRgn& Rgn) {
  TFrameControl::DoRefresh(Rgn);
  Rgn.AddRect(GetInvImageRect(GetOffs()));
}

void TFrameMediaTracker::DoPaint(TDrawSurface* Surface) {
  const int32_t T = IScaleY(6);
  TRect G = Rect(1, (Height - T) / 2, Width - 1, (Height + T) / 2);
  const int32_t W = ThumbWidth();
  if (InsetTrack && Image) {
    // The odd pixel of the thumb's width counts on the right. Width 110 and a thumb of 10 give a
    // groove from 4 to 106, just around the centres at 5 and 105.
    G.Left += W / 2 - 2;
    G.Right -= (W - W / 2) - 2;
  }
  if (!HideTrack) {
    const int32_t GW = G.Right - G.Left, GH = G.Bottom - G.Top;
    // The groove picture is kept between paints and made again only when its size differs.
    // GetRoundedRect returns null for an empty size, hence the test before drawing.
    if (!TrackImage || TrackImage->Width() != GW || TrackImage->Height() != GH) {
      FreeImage(TrackImage);
      TControlStyles* S = GetControlStyles();
      const TFColorA C = S ? S->Store->GetColor(u"ScrollDef", S->Store->GetRangeColor(0.3f)) : CLA_BLACK;
      TrackImage = GetRoundedRect(GW, GH, C, float(GH) * 0.25f);
    }
    if (TrackImage) Surface->DrawImage(TrackImage, G, G.Left, G.Top);
  }
  // A disabled slider shows its groove alone, which matches the empty rectangle from
  // GetInvImageRect.
  if (!Image || !GetEnabled()) return;
  const int32_t Offs = GetOffs();
  if (SubPixelSteps > 1) {
    TDrawTransform Tr;
    Tr.Reset();
    Tr.Shift(float(Offs) / float(SubPixelSteps), 0);
    Tr.SetVectors({1, 0}, {0, 1});
    Surface->DrawImageEx(Image, GetInvImageRect(Offs), Tr);
  } else {
    Surface->DrawImage(Image, Rect(Offs, 0, Offs + W, ThumbHeight()), Offs, 0);
  }
}

TImage* GetRoundedRect(int32_t W, int32_t H, const TFColorA& Color, float Radius) {
  if (W < 1 || H < 1) return nullptr;
  auto G = TRef<TBoxGenerator>::Adopt(new TBoxGenerator(1, Color, CLA_TRANSPARENT, 0, Radius));
  return G->GetImage(W, H);
}

// The product is rounded first, then the integer division cuts the fraction off: W = 11 at P = 110
// with Base 100 and factor 1 gives 1210 / 100 = 12.
TSize MediaThumbSize(int32_t W, int32_t H, int32_t P, int32_t Base, float ScaleW, float ScaleH) {
  return {int32_t(std::nearbyint(float(W) * float(P) * ScaleW)) / Base,
          int32_t(std::nearbyint(float(H) * float(P) * ScaleH)) / Base};
}

TFrameMediaTracker* AllocFrameMediaTracker(TDrawFrame* Frame, float ScaleW, float ScaleH) {
  auto* T = new TFrameMediaTracker(Frame);
  TControlStyles* St = T->GetControlStyles();
  const int32_t P = int32_t(std::nearbyint(100.0 * (St ? St->ScaleX : 1.0)));
  TImage* Thumb;
  int32_t Base;
  if (P < 125) {
    Thumb = LoadImageFromStrRes(PictureBytes(MEDIATRACK_BMP), u"mediatrack.bmp");
    Base = 100;
  } else if (P < 150) {
    Thumb = LoadImageFromStrRes(PictureBytes(MEDIATRACK125_BMP), u"mediatrack125.bmp");
    Base = 125;
  } else {
    Thumb = LoadImageFromStrRes(PictureBytes(MEDIATRACK150_BMP), u"mediatrack150.bmp");
    Base = 150;
  }
  // A picture that fails to load, here or after stretching, leaves a slider without a thumb, which
  // ignores the mouse.
  if (!Thumb) return T;
  // The picture is used as it is at its own scale or below, so P = 90 keeps the 100 % size. P =
  // 120 stretches the 100 % picture by a fifth, with 3 pixel borders.
  if (!(P <= Base && ScaleW == 1.0f && ScaleH == 1.0f)) {
    const TSize S = MediaThumbSize(Thumb->Width(), Thumb->Height(), P, Base, ScaleW, ScaleH);
    T9Patch Patch;
    Init9Patch(Patch, GetDirectBitmap(Thumb), 3, 3, 3, 3);
    // Copied first, because the name belongs to the image freed on the next line.
    const String Name = Thumb->Params.FileName;
    FreeImage(Thumb);
    Thumb = Get9PatchImage(S.cx, S.cy, &Patch, 1, 0, Name);
    Free9Patch(Patch);
    if (!Thumb) return T;
  }
  if (St) {
    TDirectBitmap* Tinted = GetColorizedBitmap(Thumb, FColorAToFColor(St->SelFone));
    // Without a tinted bitmap the plain thumb stays in use.
    if (Tinted) {
      FreeImage(Thumb);
      Thumb = ALLOCIMAGEFROMBITMAP(Tinted, true, String());
    }
  }
  T->SetImage(Thumb, true);
  return T;
}
