/*
 * Builds and draws the layer that lies over a show's slides. LoadFromIni takes the design area and
 * the logo from the project's options. Timer then advances the one running dialog fade, and DrawTo
 * paints dialogs, boxes, images and the root item's hider in that order, switching screen states
 * between them. The fade fields are shared: AddDialog and DeleteDialog only request a fade, DrawTo
 * marks a dialog as shown, and only then does Timer start the clock, finally removing a dialog
 * that has faded out. Mouse events take the reverse path, from screen pixels back to dialog units.
 */
#include "slideshow/engine/ThirdSlide.h"

#include <cmath>
#include <utility>

#include "gpu/Screen3D.h"
#include "gpu/textures/ColorGradeTables.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/BilinearResize.h"
#include "ini/IniFile.h"
#include "base/Threads.h"
#include "slideshow/engine/KivDialog.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/ColorGradeWrapper.h"

// Code 4 and unknown codes both end in the centre.
TTextCommentAlign LogoPosToAlign(int32_t Code) {
  switch (Code) {
    case 0: return tca_Left;
    case 1: return tca_Top;
    case 2: return tca_Right;
    case 3: return tca_Bottom;
    case 5: return tca_LeftTop;
    case 6: return tca_RightTop;
    case 7: return tca_RightBottom;
    case 8: return tca_LeftBottom;
    default: return tca_Center;
  }
}

// Rounding up means a side that was at least twice its target never falls below the target. For a
// target of 216 x 108, a 1000 x 500 picture goes to 500 x 250 and then 250 x 125, where 250 < 432
// ends the loop.
TSize LogoHalvedSize(const TSize& Size, float W, float H) {
  TSize R = Size;
  // A 1 x 1 picture halves to itself: stop there, or a target of no size
  // would never end the loop.
  while (float(R.cx) >= 2 * W && float(R.cy) >= 2 * H && (R.cx > 1 || R.cy > 1)) {
    R.cx = (R.cx + 1) / 2;
    R.cy = (R.cy + 1) / 2;
  }
  return R;
}

TThirdSlide::TThirdSlide() { Changed = true; }

// Only the dialogs, the logo image, its grade and the wrapper are owned. The images in the other
// layers, the root item, the INI and the file accessor belong to others and are left alone.
void TThirdSlide::Dispose() {
  for (TKivDialog* D : Dialogs) TRefObject::Free(D);
  Dialogs.clear();
  FreeImage(LogoImage);
  TRefObject::Free(std::exchange(LogoGrade, nullptr));
  TRefObject::Free(std::exchange(LogoGradeWrapper, nullptr));
  TDrawItem::Dispose();
}

// The axes carry the scale from image pixels to design pixels: a 200 x 100 image in a 100 x 50
// rectangle gets 0.5 on both. Without an image, or with an empty one, they keep their defaults,
// which avoids a division by zero.
TBmpData TThirdSlide::GetBmpData(TImage* Image, const TBitmapExtParams& Params, const TRect& Rect) {
  TBmpData D;
  D.Image = Image;
  D.Params = Params;
  D.Position = {float(Rect.Left), float(Rect.Top)};
  if (Image && Image->Width() > 0 && Image->Height() > 0) {
    D.AxisX = {float(RectWidth(Rect)) / float(Image->Width()), 0};
    D.AxisY = {0, float(RectHeight(Rect)) / float(Image->Height())};
  }
  return D;
}

int32_t TThirdSlide::AddImage(TImage* Image, const TBitmapExtParams& Params, const TRect& Rect) {
  Images.push_back(GetBmpData(Image, Params, Rect));
  Changed = true;
  return int32_t(Images.size()) - 1;
}

void TThirdSlide::ReplaceImage(TImage* Image, const TBitmapExtParams& Params, const TRect& Rect, int32_t Index) {
  if (Index < 0 || size_t(Index) >= Images.size()) return;
  Images[size_t(Index)] = GetBmpData(Image, Params, Rect);
  Changed = true;
}

// Erasing the entry would shift the later ones and break the indexes held in LogoIndex,
// NavImageIndex, ExitImageIndex and by callers, so only the image pointer is cleared.
void TThirdSlide::DelImage(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Images.size()) return;
  Images[size_t(Index)].Image = nullptr;
  Changed = true;
}

// With a design height of 1080 and Size 10 the height is 108, and a 400 x 200 image becomes 216
// wide. Without a usable image the rectangle is square.
TRect TThirdSlide::GetScreenRect(TImage* Image, const TFloatPoint& Position, const TFloatPoint& Anchor,
                                 float Size) const {
  const float H = float(RectHeight(DesignRect)) * Size / 100;
  const float W = Image && Image->Height() > 0 ? H * float(Image->Width()) / float(Image->Height()) : H;
  return PositionToScreenRect(Position, Anchor, DesignRect, int32_t(std::lrintf(W)), int32_t(std::lrintf(H)));
}

void TThirdSlide::AddBox(const TBoxData& Box) {
  Boxes.push_back(Box);
  Changed = true;
}

// Unlike an image layer, a box holds its size in Params and keeps unit axes. Both colours are the
// same, so the fill is uniform.
TBoxData TThirdSlide::CreateStandartBox(const TRect& Rect, const TFColorA& Color) {
  TBoxData B;
  B.Params = DEFBOXEXTPARAMS;
  B.Params.Color1 = B.Params.Color2 = Color;
  B.Params.Size = {float(RectWidth(Rect)), float(RectHeight(Rect))};
  B.Position = {float(Rect.Left), float(Rect.Top)};
  return B;
}

int32_t TThirdSlide::AddLogo(const String& FileName, TColorProfile* ColorProfile, const TFloatPoint& Position,
                             const TFloatPoint& Anchor, float Size, const TBitmapExtParams& Params) {
  // The layer's entry is reserved first and filled at the end, once it is settled which picture
  // LogoImage holds.
  Images.emplace_back();
  FreeImage(LogoImage);
  TRefObject::Free(std::exchange(LogoGrade, nullptr));
  LogoImage = FileAccessor->GetImage(FileName);
  // The store keeps this bitmap.
  TSysBitmap* Bmp = GetImageSysBitmap(LogoImage, true, false, false);

  // The colour conversion is baked into a look-up volume: an identity volume is run through the
  // transform, and DrawImageEntry applies the result while drawing. The profile is read from the
  // loaded picture's store, so this has to come before the halving, which may replace LogoImage.
  if (!DisableColorManagement && LogoImage) {
    if (TColorTransform* T = GetColorTransform(LogoImage->Store->ColorProfile, ColorProfile)) {
      LogoGrade = AllocSysBitmap(EDGE, EDGE * EDGE, PF_BGR8);
      GetIdentityVol24(LogoGrade);
      T->ApplyProfile(LogoGrade);
      TRefObject::Free(T);
    }
  }

  if (Bmp && Bmp->Width > 0 && Bmp->Height > 0) {
    const float H = float(RectHeight(DesignRect)) * Size / 100;
    const float W = H * float(Bmp->Width) / float(Bmp->Height);
    const TSize NewSize = LogoHalvedSize({Bmp->Width, Bmp->Height}, W, H);
    if (NewSize.cx != Bmp->Width || NewSize.cy != Bmp->Height) {
      // The resize works on two bitmaps of one format. A BGRA8 logo keeps its alpha channel; every
      // other format is converted to BGR8 first.
      TPixelFormat* PF = Bmp->PixelFormat == PF_BGRA8 ? PF_BGRA8 : PF_BGR8;
      TSysBitmap* Small = AllocSysBitmap(NewSize, PF);
      TSysBitmap* Src = Bmp;
      TRef<TSysBitmap> Converted;
      if (Bmp->PixelFormat != PF) {
        Converted = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Bmp->GetSize(), PF));
        Converted->Assign(Bmp);
        Src = Converted.Get();
      }
      // On success the small bitmap lives on in the new LogoImage and the full-size picture is
      // released. On failure the small one is freed and the logo is drawn from the full-size
      // picture.
      if (Small && BilinearResizeAuto(Small, Src)) {
        FreeImage(LogoImage);
        LogoImage = AllocImageWrapper(Small, true, FileName);
      } else {
        TRefObject::Free(Small);
      }
    }
  }

  // The entry is built from the final LogoImage because its axes scale from that image's pixels;
  // axes taken from the full-size picture would draw a halved logo too small.
  Images.back() = GetBmpData(LogoImage, Params, GetScreenRect(LogoImage, Position, Anchor, Size));
  Changed = true;
  return int32_t(Images.size()) - 1;
}

void TThirdSlide::DrawImageEntry(T3DDrawer* Drawer, int32_t Index) {
  const TBmpData& D = Images[size_t(Index)];
  TBitmapExtParams Params = D.Params;
  // Only the logo layer gets the grade. Params is a copy, so the stored entry stays unchanged, and
  // the wrapper is set up here because the screen it needs is known only while drawing. Both
  // tables name the same texture.
  if (Index == LogoIndex && LogoGrade) {
    if (!LogoGradeWrapper) LogoGradeWrapper = new TColorGradeWrapper(nullptr);
    LogoGradeWrapper->SetType(Drawer->Screen, ft_Cube, LogoGrade);
    Params.ColorGrade.Table1 = Params.ColorGrade.Table2 = LogoGradeWrapper->Texture;
    Params.ColorGrade.Factor = 0;
    Params.ColorGrade.Type = cgt_Cube;
  }
  Drawer->DrawImage(D.Image, {D.Position.X, D.Position.Y, 0}, D.Origin, {D.AxisX.X, D.AxisX.Y, 0},
                    {D.AxisY.X, D.AxisY.Y, 0}, Params);
}

void TThirdSlide::DrawTo(T3DDrawer* Drawer) {
  T3DScreen* Screen = Drawer->Screen;
  TScreenState Kept;
  Screen->StoreState(Kept);
  const TScreenState KeptCur = Drawer->CurState;
  // LoadFromIni resets FirstSize to zero, so the first draw after a load takes the new design
  // size; later draws keep it.
  if (FirstSize.cx == 0 && FirstSize.cy == 0) FirstSize = RectSize(DesignRect);
  const TRect& V = Kept.ViewRect;
  // A state of Kept whose scene of W x H sits centred in the view port.
  auto Centred = [&Kept, &V](float W, float H) {
    TScreenState S = Kept;
    S.SceneSize = {W, H};
    S.Origin = {float(V.Left) + (float(RectWidth(V)) - W) * 0.5f, float(V.Top) + (float(RectHeight(V)) - H) * 0.5f};
    return S;
  };
  auto Apply = [Drawer, Screen](const TScreenState& S) {
    Drawer->CurState = S;
    Screen->SetScreenState(S);
  };
  const bool Panel = HasNavPanel() && !HideControls;
  try {
    // Dialogs are drawn before the boxes, the logo and the hider, in array order, so a later
    // dialog covers an earlier one. Each is centred as a scene of its own size. Shown lets Timer
    // begin the fade, so time spent before the first draw does not shorten it.
    for (TKivDialog* D : Dialogs) {
      Drawer->DrawItem(D, Centred(D->Width, D->Height));
      D->Shown = true;
    }
    // The design area centred in the view port: design pixel (0, 0) lands on
    // the scene rectangle's corner.
    Apply(Centred(float(FirstSize.cx), float(FirstSize.cy)));
    for (const TBoxData& B : Boxes)
      Drawer->DrawBox({B.Position.X, B.Position.Y, 0}, B.Origin, {B.AxisX.X, B.AxisX.Y, 0}, {B.AxisY.X, B.AxisY.Y, 0},
                      B.Params);
    // A missing control image has index 999, so the minimum picks the one that exists. If neither
    // exists, the loop normally never meets this index and the hider is drawn after it.
    const int32_t FirstControl = std::min(NavImageIndex, ExitImageIndex);
    bool HiderDrawn = false;
    for (int32_t I = 0; I < int32_t(Images.size()); ++I) {
      if (Panel && !HiderDrawn && I == FirstControl) {
        // The navigation images lie above the hider, in the window's pixels.
        Apply(HiderState(Kept));
        if (RootItem) RootItem->DrawHider(Drawer);
        HiderDrawn = true;
      }
      if (!Images[size_t(I)].Image) continue;
      if (HideControls && (I == NavImageIndex || I == ExitImageIndex)) continue;
      DrawImageEntry(Drawer, I);
    }
    // The drawer's current state and the screen's state may have differed on entry, so each gets
    // its own back: Apply sets both to the drawer's, then the screen's is put right.
    Apply(KeptCur);
    Screen->SetScreenState(Kept);
    // Without a navigation panel the hider lies above everything.
    if (!HiderDrawn && RootItem) RootItem->DrawHider(Drawer);
  } catch (...) {
    Drawer->CurState = KeptCur;
    Screen->SetScreenState(Kept);
    throw;
  }
  // Cleared only after a complete draw. When drawing throws, the flags stay as they were and the
  // overlay still counts as changed.
  Changed = false;
  PlacementChanged = false;
}

// With a view of the screen's size, the scene fits inside it in a window and covers it in full
// screen. For a 1920 x 1080 design on a 1920 x 1200 screen, the window case gives 1920 x 1080 and
// full screen about 2133 x 1200. The lower limits of 1 and the test of SH avoid divisions by zero.
TScreenState TThirdSlide::HiderState(const TScreenState& Kept) const {
  TScreenState S = Kept;
  const TRect& V = Kept.ViewRect;
  const float SW = float(ScreenSize.cx), SH = float(ScreenSize.cy);
  const float FW = float(std::max(FirstSize.cx, 1)), FH = float(std::max(FirstSize.cy, 1));
  const bool NarrowDesign = SH > 0 && float(RectWidth(DesignRect)) / float(std::max(RectHeight(DesignRect), 1)) < SW / SH;
  if (FullScreen == NarrowDesign) {
    S.SceneSize = {SW, SW * FH / FW};
    S.Origin = {float(V.Left) + (float(RectWidth(V)) - S.SceneSize.cx) * 0.5f, float(V.Top)};
  } else {
    S.SceneSize = {SH * FW / FH, SH};
    S.Origin = {float(V.Left), float(V.Top) + (float(RectHeight(V)) - S.SceneSize.cy) * 0.5f};
  }
  return S;
}

uint32_t TThirdSlide::Now() const { return GetTick ? GetTick() : TimeGetTime(); }

// Only the dialog at DialogIndex fades. Halfway through the 200 ms its opacity is 50 either way; a
// quarter through, it is 25 when opening and 75 when closing. Below 1 percent a closing dialog is
// removed.
void TThirdSlide::Timer(double Time) {
  if (DialogIndex >= 0 && DialogIndex < int32_t(Dialogs.size())) {
    TKivDialog* D = Dialogs[size_t(DialogIndex)];
    if (D->Shown) {
      const uint32_t T = Now();
      if (!DialogClosing || D->Opacity >= 1) {
        if (DialogFadeRestart) {
          DialogFadeRestart = false;
          DialogFadeStart = T;
          DialogFadeEnd = T + DialogFadeTime;
        }
        const float P = FadeProgress(T, DialogFadeStart, DialogFadeEnd);
        DialogOpacity = DialogClosing ? 100 - P : P;
        // Once the fade has ended the value no longer moves, so this test keeps a resting dialog
        // from marking the overlay as changed on every tick.
        if (std::fabs(DialogOpacity - D->Opacity) > 0.001f) {
          D->Opacity = DialogOpacity;
          D->Changed = true;
          Changed = true;
        }
      }
      if (DialogClosing && D->Opacity < 1) FinishDeleteDialog(DialogIndex);
    }
  }
  ControlsTimer(Time);
}

// The differences are taken unsigned and then read as signed, so a fade may run across the wrap of
// the tick counter: with Start 100 ms before the wrap and End 100 ms after it, Now = 0 gives 100
// of 200, or 50. An empty fade returns 100 before the division, and a tick before Start gives 0.
float FadeProgress(uint32_t Now, uint32_t Start, uint32_t End) {
  const int64_t Span = int64_t(int32_t(End - Start));
  if (Span <= 0) return 100;
  const int64_t Done = int64_t(int32_t(Now - Start));
  if (Done >= Span) return 100;
  if (Done <= 0) return 0;
  return float(double(Done) / double(Span) * 100);
}

void TThirdSlide::MouseProc(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action,
                            TKivActionInfo& ActionInfo, TKivObject*& HitObject, bool& Handled) {
  ActionInfo = DEFACTION;
  TKivActionInfo Local = DEFACTION;
  HitObject = nullptr;
  for (int32_t I = int32_t(Dialogs.size()) - 1; I >= 0 && !HitObject; --I) {
    TKivDialog* D = Dialogs[size_t(I)];
    const TSize Own{int32_t(std::lround(D->Width)), int32_t(std::lround(D->Height))};
    // The event is mapped back through the dialog's fitted, centred place. A 1600 x 900 dialog on
    // an 800 x 600 area fits as 800 x 450 with 75 pixels above it, so the point (400, 300) becomes
    // (800, 450), the dialog's middle. An empty fit is skipped, as it would divide by zero.
    const TSize Fit = FitSizeKeepAspect(Own, ScreenSize);
    if (Fit.cx <= 0 || Fit.cy <= 0) continue;
    const double Left = (ScreenSize.cx - Fit.cx) * 0.5, Top = (ScreenSize.cy - Fit.cy) * 0.5;
    const int32_t DX = int32_t(std::lround((X - Left) * D->Width / Fit.cx));
    const int32_t DY = int32_t(std::lround((Y - Top) * D->Height / Fit.cy));
    HitObject = D->MouseProc(Shift, DX, DY, Button, Action, ActionInfo, true);
    if (D->GetModified()) Changed = true;
  }
  bool PanelHolds = false;
  // The controls see the event even when a dialog was hit. An action of theirs replaces the
  // dialog's and clears the hit object, so the caller never gets a control's action paired with a
  // dialog's object.
  ControlsMouse(Shift, X, Y, Button, Action, Local, PanelHolds);
  if (Local.Kind != tpa_None) {
    ActionInfo = Local;
    HitObject = nullptr;
  }
  Handled = HitObject || PanelHolds || Local.Kind != tpa_None;
}

void TThirdSlide::SetSize(const TSize&, bool, bool) {}

bool TThirdSlide::GetPaused() const {
  for (const TKivDialog* D : Dialogs)
    if (D->DialogPause) return true;
  return false;
}

TKivDialog* TThirdSlide::FindDialog(const String& Name, int32_t& Index) const {
  for (size_t I = 0; I < Dialogs.size(); ++I)
    if (Dialogs[I]->Name == Name) {
      Index = int32_t(I);
      return Dialogs[I];
    }
  Index = -1;
  return nullptr;
}

void TThirdSlide::AddDialog(TKivDialog* Dialog) {
  if (!Dialog) return;
  int32_t Open = -1;
  // There is only one set of fade fields. Opening a dialog now would move DialogIndex to it while
  // DialogClosing is still set, and Timer would then fade out and remove the new dialog.
  if (DialogClosing) {
    TRefObject::Free(Dialog);
    return;
  }
  if (FindDialog(Dialog->Name, Open)) {
    DeleteDialog(Open);
    TRefObject::Free(Dialog);
    return;
  }
  Dialogs.push_back(Dialog);
  DialogFadeRestart = true;
  DialogIndex = int32_t(Dialogs.size()) - 1;
  Changed = true;
}

// This only requests the fade; Timer runs it and calls FinishDeleteDialog at its end. A second
// request during a closing fade is ignored, so the fade does not start over.
void TThirdSlide::DeleteDialog(int32_t Index) {
  if (DialogClosing || Dialogs.empty()) return;
  if (Index < 0 || Index >= int32_t(Dialogs.size())) Index = int32_t(Dialogs.size()) - 1;
  DialogClosing = true;
  DialogFadeRestart = true;
  DialogIndex = Index;
}

void TThirdSlide::FinishDeleteDialog(int32_t Index) {
  if (Dialogs.empty()) return;
  if (Index < 0 || Index >= int32_t(Dialogs.size())) Index = int32_t(Dialogs.size()) - 1;
  TRefObject::Free(Dialogs[size_t(Index)]);
  Dialogs.erase(Dialogs.begin() + Index);
  // DialogIndex must stay inside the shortened array, or become -1 when it is empty, which Timer
  // skips. After a finished closing fade, a dialog it now points to sees that fade as ended and is
  // held at opacity 100.
  if (DialogIndex >= int32_t(Dialogs.size())) DialogIndex = int32_t(Dialogs.size()) - 1;
  Changed = true;
  DialogClosing = false;
}

void TThirdSlide::CloseAllModalDialogs() {
  int32_t Top = -1;
  for (int32_t I = int32_t(Dialogs.size()) - 1; I >= 0; --I)
    if (Dialogs[size_t(I)]->DialogPause) {
      Top = I;
      break;
    }
  if (Top < 0) return;
  // Walking downwards keeps the unvisited indexes valid across the erase, and each removal below
  // Top moves it down by one. With pausing dialogs at 0 and 2 and another at 1, Top goes from 2 to
  // 1 and still names the same dialog.
  for (int32_t I = Top - 1; I >= 0; --I)
    if (Dialogs[size_t(I)]->DialogPause) {
      TRefObject::Free(Dialogs[size_t(I)]);
      Dialogs.erase(Dialogs.begin() + I);
      --Top;
      Changed = true;
    }
  // A fade of a removed dialog no longer applies.
  DialogClosing = false;
  // DeleteDialog returns at once while DialogClosing is set, which is why the flag is cleared
  // before this call.
  DeleteDialog(Top);
}

// Only the top dialog is tested; unlike in MouseProc, a miss does not go on to the dialogs below.
TKivActionInfo TThirdSlide::GetDialogAction(float X, float Y, TKivObject*& Object) const {
  Object = nullptr;
  TKivDialog* D = GetLastDialog();
  if (!D) return DEFACTION;
  TFloatPoint Local;
  Object = D->HitTestEx(X, Y, Local, &TKivSlide::ExtHitTest);
  return Object ? String2ActionInfo(Object->Action) : DEFACTION;
}

// Index is the caller's handle and Kept the overlay's own record of it. DrawTo needs the record to
// put the hider below the control images and to leave them out under HideControls.
void TThirdSlide::DrawControlImage(TImage* Image, const TRect& Rect, int32_t& Index, int32_t& Kept) {
  if (Index == -1) {
    Index = AddImage(Image, DEFBITMAPEXTPARAMS, Rect);
  } else if (Index >= 0 && size_t(Index) < Images.size()) {
    ReplaceImage(Image, Images[size_t(Index)].Params, Rect, Index);
  }
  Kept = Index;
  Changed = true;
}

void TThirdSlide::DrawNavPanel(TImage* Image, const TRect& Rect, int32_t& Index) {
  DrawControlImage(Image, Rect, Index, NavImageIndex);
  NavPanelRect = Rect;
}

void TThirdSlide::DrawExitBtn(TImage* Image, const TRect& Rect, int32_t& Index) {
  DrawControlImage(Image, Rect, Index, ExitImageIndex);
}

void TThirdSlide::LoadFromIni(TFileAccessor* AFileAccessor, TIniFile* AIni, const TSize& AScreenSize,
                              TRootItem* ARootItem, TColorProfile* ColorProfile, double AShowTime, double AVolume) {
  FileAccessor = AFileAccessor;
  Ini = AIni;
  ScreenSize = AScreenSize;
  RootItem = ARootItem;
  ShowTime = AShowTime;
  Volume = AVolume;
  FirstSize = {0, 0};
  // AddLogo reads both the file accessor and the design area, so they must be set before the logo
  // is added.
  DesignRect = {0, 0, Ini->ReadInteger(u"Main", u"opt_scr_width", 1920), Ini->ReadInteger(u"Main", u"opt_scr_height", 1080)};
  const String Logo = Ini->ReadString(u"Main", u"opt_logo_fn", u"");
  if (!Logo.empty() && Ini->ReadBool(u"Main", u"opt_logo", false) && FileAccessor) {
    const int32_t Pos = Ini->ReadInteger(u"Main", u"opt_logo_pos", 0);
    TBitmapExtParams Params = DEFBITMAPEXTPARAMS;
    Params.Opacity = float(Ini->ReadFloat(u"Main", u"opt_logo_opacity", 100));
    const float Offset = float(Ini->ReadFloat(u"Main", u"opt_logo_offset", 0));
    const float Size = float(Ini->ReadFloat(u"Main", u"opt_logo_size", 10));
    TFloatPoint Position, Anchor;
    AlignOffsetToPosition(LogoPosToAlign(Pos), Offset, Position, Anchor);
    LogoIndex = AddLogo(Logo, ColorProfile, Position, Anchor, Size, Params);
  }
  NavImageIndex = 999;
  ExitImageIndex = 999;
}

// The two unnamed flags have no effect here. The base class reports no navigation panel, so DrawTo
// draws the hider last, over the logo.
TThirdSlide* LoadThirdSlide(TFileAccessor* FileAccessor, TIniFile* Ini, const TSize& ScreenSize, bool, bool,
                            TRootItem* RootItem, TColorProfile* ColorProfile, double ShowTime, double Volume) {
  auto* S = new TThirdSlide;
  S->LoadFromIni(FileAccessor, Ini, ScreenSize, RootItem, ColorProfile, ShowTime, Volume);
  return S;
}
