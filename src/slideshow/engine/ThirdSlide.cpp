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
#include "slideshow/engine/RootItem.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/ColorGradeWrapper.h"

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

void TThirdSlide::Dispose() {
  FreeImage(LogoImage);
  TRefObject::Free(std::exchange(LogoGrade, nullptr));
  TRefObject::Free(std::exchange(LogoGradeWrapper, nullptr));
  TDrawItem::Dispose();
}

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

void TThirdSlide::DelImage(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Images.size()) return;
  Images[size_t(Index)].Image = nullptr;
  Changed = true;
}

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
  Images.emplace_back();
  FreeImage(LogoImage);
  TRefObject::Free(std::exchange(LogoGrade, nullptr));
  LogoImage = FileAccessor->GetImage(FileName);
  // The store keeps this bitmap.
  TSysBitmap* Bmp = GetImageSysBitmap(LogoImage, true, false, false);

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
      TPixelFormat* PF = Bmp->PixelFormat == PF_BGRA8 ? PF_BGRA8 : PF_BGR8;
      TSysBitmap* Small = AllocSysBitmap(NewSize, PF);
      TSysBitmap* Src = Bmp;
      TRef<TSysBitmap> Converted;
      if (Bmp->PixelFormat != PF) {
        Converted = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Bmp->GetSize(), PF));
        Converted->Assign(Bmp);
        Src = Converted.Get();
      }
      if (Small && BilinearResizeAuto(Small, Src)) {
        FreeImage(LogoImage);
        LogoImage = AllocImageWrapper(Small, true, FileName);
      } else {
        TRefObject::Free(Small);
      }
    }
  }

  Images.back() = GetBmpData(LogoImage, Params, GetScreenRect(LogoImage, Position, Anchor, Size));
  Changed = true;
  return int32_t(Images.size()) - 1;
}

void TThirdSlide::DrawImageEntry(T3DDrawer* Drawer, int32_t Index) {
  const TBmpData& D = Images[size_t(Index)];
  TBitmapExtParams Params = D.Params;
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
  if (FirstSize.cx == 0 && FirstSize.cy == 0) FirstSize = RectSize(DesignRect);

  // The design area centred in the view port: its origin is placed so that
  // design pixel (0, 0) lands on the scene rectangle's corner.
  TScreenState Design = Kept;
  const TRect& V = Kept.ViewRect;
  Design.SceneSize = {float(FirstSize.cx), float(FirstSize.cy)};
  Design.Origin = {float(V.Left) + float(RectWidth(V) - FirstSize.cx) * 0.5f,
                   float(V.Top) + float(RectHeight(V) - FirstSize.cy) * 0.5f};
  Drawer->CurState = Design;
  Screen->SetScreenState(Design);
  try {
    for (const TBoxData& B : Boxes)
      Drawer->DrawBox({B.Position.X, B.Position.Y, 0}, B.Origin, {B.AxisX.X, B.AxisX.Y, 0}, {B.AxisY.X, B.AxisY.Y, 0},
                      B.Params);
    for (int32_t I = 0; I < int32_t(Images.size()); ++I) {
      if (!Images[size_t(I)].Image) continue;
      if (HideControls && (I == NavImageIndex || I == ExitImageIndex)) continue;
      DrawImageEntry(Drawer, I);
    }
  } catch (...) {
    Drawer->CurState = KeptCur;
    Screen->SetScreenState(Kept);
    throw;
  }
  Drawer->CurState = KeptCur;
  Screen->SetScreenState(Kept);
  // Without a navigation panel the hider lies above everything.
  if (RootItem) RootItem->DrawHider(Drawer);
  Changed = false;
  PlacementChanged = false;
}

TThirdSlide* LoadThirdSlide(TFileAccessor* FileAccessor, TIniFile* Ini, const TSize& ScreenSize, bool, bool,
                            TRootItem* RootItem, TColorProfile* ColorProfile, double ShowTime, double Volume) {
  auto* S = new TThirdSlide;
  S->FileAccessor = FileAccessor;
  S->Ini = Ini;
  S->ScreenSize = ScreenSize;
  S->RootItem = RootItem;
  S->ShowTime = ShowTime;
  S->Volume = Volume;
  S->DesignRect = {0, 0, Ini->ReadInteger(u"Main", u"opt_scr_width", 1920),
                   Ini->ReadInteger(u"Main", u"opt_scr_height", 1080)};
  const String Logo = Ini->ReadString(u"Main", u"opt_logo_fn", u"");
  if (!Logo.empty() && Ini->ReadBool(u"Main", u"opt_logo", false) && FileAccessor) {
    const int32_t Pos = Ini->ReadInteger(u"Main", u"opt_logo_pos", 0);
    TBitmapExtParams Params = DEFBITMAPEXTPARAMS;
    Params.Opacity = float(Ini->ReadFloat(u"Main", u"opt_logo_opacity", 100));
    const float Offset = float(Ini->ReadFloat(u"Main", u"opt_logo_offset", 0));
    const float Size = float(Ini->ReadFloat(u"Main", u"opt_logo_size", 10));
    TFloatPoint Position, Anchor;
    AlignOffsetToPosition(LogoPosToAlign(Pos), Offset, Position, Anchor);
    S->LogoIndex = S->AddLogo(Logo, ColorProfile, Position, Anchor, Size, Params);
  }
  S->NavImageIndex = 999;
  S->ExitImageIndex = 999;
  return S;
}
