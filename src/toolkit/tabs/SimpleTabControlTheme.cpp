/*
 * Measures and paints raised 3-D tabs in the palette tones of the control styles. The measures
 * build on each other: the line height of the font gives the tab height, that gives the bar
 * height, and the bar height gives the side of the square scroll arrows. For pictures, the caller
 * first has state bits turned into tag letters and then passes the tag to an image method, where
 * the letter s selects the raised tab or the pressed arrow. Without styles the measures still
 * work, while the images come back unpainted.
 */
#include "toolkit/tabs/SimpleTabControlTheme.h"

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/text/TextElement.h"
#include "graphics/vector/BitmapUtils.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/tabs/ThemedControlUtils.h"

TPoint TABBUTTONFRAMESIZE{7, 2};
int32_t TABSELECTFRAMESIZE = 2;
int32_t TABDEFAULTHEIGHT = 22;
int32_t TABARROWVOFFSET = 2;

namespace {

// A transparent bitmap of W x H; nil for an empty size.
TDirectBitmap* NewTabBitmap(int32_t W, int32_t H) {
  return W >= 1 && H >= 1 ? new TDirectBitmap(W, H, PF_BGRA8) : nullptr;
}

TImage* TabImageOf(TDirectBitmap* B) { return B ? ALLOCIMAGEFROMBITMAP(B, true, String()) : nullptr; }

}  // namespace

void TSimpleTabControlTheme::Init(TControlStyles* AStyles, TStyleItem* AItem) {
  TFrameTabControlTheme::Init(AStyles, AItem);
}

void TSimpleTabControlTheme::GetTabFont(TFontParams& Font, bool Flag) {
  (void)Flag;
  if (Styles) Font = Styles->DefFont;
}

int32_t TSimpleTabControlTheme::GetTabHeight(TDrawFrame* Frame) {
  if (!Frame) return TABDEFAULTHEIGHT;
  TFontParams Font;
  GetTabFont(Font, false);
  TTextElement* E = Frame->AllocText(u"Wg", 1, 2, Font, rdoNone);
  if (!E) return TABDEFAULTHEIGHT;
  const int32_t LineHeight = E->GetFontSize().Height;
  E->Free();
  return 2 * TABBUTTONFRAMESIZE.Y + LineHeight;
}

TRect TSimpleTabControlTheme::GetTabClientRect(const TSize& TabSize) {
  // The bottom is not inset: an 80 x 20 tab gives (7, 2, 73, 20). A tab under 14 wide gives a
  // rectangle of negative width, which the caller must expect.
  return {TABBUTTONFRAMESIZE.X, TABBUTTONFRAMESIZE.Y, TabSize.cx - TABBUTTONFRAMESIZE.X, TabSize.cy};
}

void TSimpleTabControlTheme::GetTabClientRectOffset(TTabPartState State, int32_t& DX, int32_t& DY) {
  DX = 0;
  DY = (State & tbs_Selected) ? -TABSELECTFRAMESIZE : 0;
}

// Tabs at the bottom of a 200 x 100 control leave (6, 4, 194, 72).
TRect TSimpleTabControlTheme::GetClientRect(const TSize& Size, TTabsLocation Location) {
  TRect R{0, 0, Size.cx, Size.cy};
  if (Location == tbl_Top)
    R.Top += 22;
  else
    R.Bottom -= 22;
  R.Top += 4;
  R.Left += 6;
  R.Right -= 6;
  R.Bottom -= 6;
  return R;
}

TRect TSimpleTabControlTheme::GetTabBarRect(TDrawFrame* Frame, const TSize& Size, bool ArrowsVisible,
                                            TTabsLocation Location) {
  const int32_t BarH = GetTabHeight(Frame) + TABSELECTFRAMESIZE;
  TRect R = Location == tbl_Top ? TRect{0, 0, Size.cx, BarH} : TRect{0, Size.cy - BarH, Size.cx, Size.cy};
  // Room for two arrow squares: a bar 22 high has arrows of side 20, so 40 comes off the right.
  // GetArrowBounds has to use the same side.
  if (ArrowsVisible) R.Right -= 2 * (BarH - TABARROWVOFFSET);
  return R;
}

TRect TSimpleTabControlTheme::GetArrowBounds(TDrawFrame* Frame, const TSize& Size, TTabArrow Arrow,
                                             TTabsLocation Location) {
  const TRect R = GetTabBarRect(Frame, Size, false, Location);
  const int32_t S = RectHeight(R) - TABARROWVOFFSET, W = Size.cx;
  if (Arrow == tbr_NextArrow) return {W - S, R.Top, W, R.Top + S};
  return {W - 2 * S, R.Top, W - S, R.Top + S};
}

int32_t TSimpleTabControlTheme::GetTabWidth(int32_t TextWidth) { return TextWidth + 2 * TABBUTTONFRAMESIZE.X; }

// Focused and animated leave no letter, so those states share a tag with the plain tab. The image
// methods here look for s alone, so a hot tab has its own tag but the same look.
void TSimpleTabControlTheme::GetDrawImageTag(std::string& Tag, TTabPartState State, TTabsLocation Location) {
  Tag.clear();
  if (Location == tbl_Bottom) Tag += 'b';
  if (State & tbs_Selected) Tag += 's';
  if (State & tbs_Hot) Tag += 'h';
}

TImage* TSimpleTabControlTheme::GetDrawImage(const std::string& Tag, int32_t BarHeight, const TSize& Size,
                                             TPoint& Offset) {
  (void)Tag;
  (void)Offset;
  TDirectBitmap* B = NewTabBitmap(Size.cx, Size.cy);
  if (!B || !Styles) return TabImageOf(B);
  // Rows above BarHeight stay transparent; the tabs are drawn there.
  TRect R{0, BarHeight, Size.cx, Size.cy};
  DrawFrame(B, R, Styles->HiLight3D, Styles->DefColor, R);
  InflateRect(R, -1, -1);
  DrawFrame(B, R, Styles->Light3D, Styles->Shadow3D, R);
  InflateRect(R, -1, -1);
  B->FillRect(R, Styles->DefFone);
  return TabImageOf(B);
}

TImage* TSimpleTabControlTheme::GetDrawTabImage(const std::string& Tag, TTabPosition Position, TTabCutOff Cut,
                                                const TSize& Size, TPoint& Offset) {
  const bool Selected = Tag.find('s') != std::string::npos;
  int32_t IW = Size.cx, IH = Size.cy, Bottom = Size.cy;
  if (!Selected) {
    Offset = {0, 0};
  } else {
    // A selected 80 x 20 tab in the middle gets an 84 x 24 image at (-2, -2). Its lowest two rows
    // lie below the tab and cover the top frame lines of the page area, so tab and page look
    // joined. A left-edge tab keeps its own X and width.
    Offset = {-TABSELECTFRAMESIZE, -TABSELECTFRAMESIZE};
    IH += 2 * TABSELECTFRAMESIZE;
    if (Position == tbp_LeftEdge)
      Offset.X = 0;
    else
      IW += 2 * TABSELECTFRAMESIZE;
    Bottom = IH - TABSELECTFRAMESIZE;
  }
  TDirectBitmap* B = NewTabBitmap(IW, IH);
  if (!B || !Styles) return TabImageOf(B);
  const TFColorA Hi = Styles->HiLight3D, Face = Styles->DefFone, Dk = Styles->DkShadow3D, Fr = Styles->DefColor;
  int32_t X0 = 0, Wd = IW;
  // The outermost corner pixels stay unpainted, which rounds the corner. A cut end skips its edge,
  // so highlight and face run straight to the end of the image.
  if (!(Cut & tbc_CutPrev)) {
    B->FillRect({0, 2, 1, Bottom + 1}, Hi);
    B->FillRect({1, 1, 2, 2}, Hi);
    B->FillRect({1, 2, 2, Bottom + 1}, Face);
    X0 = 2;
    Wd -= 2;
  }
  if (!(Cut & tbc_CutNext)) {
    B->FillRect({IW - 1, 2, IW, Bottom + 1}, Fr);
    B->FillRect({IW - 2, 1, IW - 1, 2}, Fr);
    B->FillRect({IW - 2, 2, IW - 1, Bottom + 1}, Dk);
    Wd -= 2;
  }
  B->FillRect({X0, 0, X0 + Wd, 1}, Hi);
  B->FillRect({X0, 1, X0 + Wd, IH + 2}, Face);
  return TabImageOf(B);
}

TImage* TSimpleTabControlTheme::GetArrowImage(const std::string& Tag, TTabArrow Arrow, const TSize& Size,
                                              TPoint& Offset) {
  (void)Offset;
  TDirectBitmap* B = NewTabBitmap(Size.cx, Size.cy);
  if (!B || !Styles) return TabImageOf(B);
  const int32_t W = Size.cx, H = Size.cy;
  int32_t X = W / 2 - W / 8, Y = W / 4;
  const TFColorA Face = Styles->DefFone;
  // Here s means pressed: light and dark edges change places and the arrow moves one pixel right
  // and down, so the button looks pushed in.
  if (Tag.find('s') == std::string::npos) {
    DrawArrowButton(B, Face, Styles->HiLight3D, Styles->DkShadow3D, Styles->Shadow3D, Face);
  } else {
    ++X;
    ++Y;
    DrawArrowButton(B, Styles->Shadow3D, Styles->DkShadow3D, Styles->HiLight3D, Face, Face);
  }
  if (Arrow == tbr_PrevArrow) --X;
  DrawHorzArrow(B, X, Y, H / 2, CLA_BLACK, Arrow == tbr_NextArrow);
  return TabImageOf(B);
}
