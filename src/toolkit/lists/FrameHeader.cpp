/*
 * Keeps a row of column sections as parallel arrays of widths and captions, of which only the
 * first Count entries are live, and paints them from one cached picture. Mouse input and the width
 * setters change the arrays or the hot and pressed indexes, then ReAlign renders the picture anew
 * through the theme, places the captions and asks for a repaint. Painting itself only copies the
 * cached picture. The allocator looks for an existing theme in the tags of a style item before it
 * makes one, so headers with the same style item share it.
 */
#include "toolkit/lists/FrameHeader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/List.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/BitmapUtils.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DragHelper.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

TAllocFrameHeader ALLOCFRAMEHEADER = AllocDefFrameHeader;

namespace {

// Pixels per inch of Frame's device on one axis; 96 without a device.
double HeaderPPI(TDrawFrame* Frame, bool Vertical) {
  const TFrameDevice* D = Frame ? Frame->Device : nullptr;
  const float V = D ? (Vertical ? D->ScaleY : D->ScaleX) : 0.0f;
  // A scale of 0 counts as 96 too, so sizes never shrink to nothing.
  return V > 0 ? double(V) : 96.0;
}

// Shadow moved Fifths fifths toward Fill, per channel, truncated toward 0.
TFColorA HeaderShade(const TFColorA& Shadow, const TFColorA& Fill, int32_t Fifths) {
  // The difference is taken in signed integers because Fill may be darker than Shadow. With Shadow
  // 100, Fill 200 and Fifths 2 the channel becomes 100 + 2 * 100 / 5 = 140.
  auto Ch = [&](uint8_t S, uint8_t F) { return uint8_t(int32_t(S) + Fifths * (int32_t(F) - int32_t(S)) / 5); };
  return {Ch(Shadow.B, Fill.B), Ch(Shadow.G, Fill.G), Ch(Shadow.R, Fill.R), Ch(Shadow.A, Fill.A)};
}

// One section (or a plain area) of the header picture at X..X + W.
void DrawHeaderSection(TDirectBitmap* B, TColorStyles* S, int32_t X, int32_t W, bool Hot, bool Pressed,
                       bool SplitMarks) {
  const int32_t H = B->Height;
  const TRect Clip = Rect(0, 0, B->Width, H);
  const TFColorA Fill = S->DefFone;
  TFColorA Face = Fill;
  if (Pressed)
    Face = MixFColorsA(S->Shadow3D, S->HiLight3D);
  else if (Hot)
    Face = MixFColorsA(S->HiLight3D, Fill);
  B->FillRect(Rect(X, 0, X + W, H), Face);
  if (Pressed) {
    DrawFrame(B, Rect(X, 0, X + W, H), S->Shadow3D, S->Shadow3D, Clip);
  } else {
    // The bottom row is two fifths of the way to Fill, the rows above it three and four fifths, so
    // the edge fades upwards. The break covers pictures less than three rows high.
    for (int32_t K = 1; K <= 3; ++K) {
      const int32_t Y = H - K;
      if (Y < 0) break;
      B->FillRect(Rect(X, Y, X + W, Y + 1), HeaderShade(S->Shadow3D, Fill, K + 1));
    }
  }
  // The marks take the last two columns of the section and run from row 3 to H - 5, so they need a
  // height of at least 8.
  if (SplitMarks && !Hot && !Pressed && H - 4 > 3) {
    B->FillRect(Rect(X + W - 2, 3, X + W - 1, H - 4), MixFColorsA(S->Shadow3D, Fill));
    B->FillRect(Rect(X + W - 1, 3, X + W, H - 4), S->HiLight3D);
  }
}

}  // namespace

// ---- THeaderTheme -------------------------------------------------------------------

THeaderTheme::THeaderTheme(TControlStyles* AStyles, TStyleItem* AStyleItem) : Styles(AStyles), StyleItem(AStyleItem) {
  TRefObject::AddRef(Styles);
  // The tag entry is what AllocDefFrameHeader later finds by class; without it each header would
  // get a theme of its own.
  if (StyleItem) StyleItem->GetTags()->Add(this);
}

void THeaderTheme::Dispose() {
  TRefObject::Free(std::exchange(Styles, nullptr));
  TRefObject::Dispose();
}

TSize THeaderTheme::GetDefHeaderSize(TDrawFrame* Frame) {
  // At 120 pixels per inch, 100 x 20 becomes 125 x 25.
  return {int32_t(std::lround(DEFHEADERSIZE.cx * HeaderPPI(Frame, false) / 96.0)),
          int32_t(std::lround(DEFHEADERSIZE.cy * HeaderPPI(Frame, true) / 96.0))};
}

TRect THeaderTheme::GetCaptionRect(TDrawFrame* Frame, int32_t Left, int32_t Right, bool Hot, bool Pressed) {
  (void)Hot;
  TRect R = Rect(Left + 8, 1, Right - 8, GetDefHeaderSize(Frame).cy - 2);
  if (Pressed) R = Rect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1);
  return R;
}

TImage* THeaderTheme::GetHeaderImage(const int32_t* Widths, int32_t Count, int32_t Pressed, int32_t Hot,
                                     int32_t Offset, int32_t Width, int32_t Height) {
  if (Width < 1 || Height < 1 || !Styles) return nullptr;
  auto* B = new TDirectBitmap(Width, Height, PF_BGR8);
  int32_t X = Offset;
  // The areas left of the first section and right of the last are drawn as plain sections without
  // marks, so the whole bitmap gets painted.
  if (Offset > 0) DrawHeaderSection(B, Styles, 0, Offset, false, false, false);
  for (int32_t I = 0; I < Count && Widths; ++I) {
    DrawHeaderSection(B, Styles, X, Widths[I], I == Hot, I == Pressed, true);
    X += Widths[I];
  }
  if (X < Width) DrawHeaderSection(B, Styles, X, Width - X, false, false, false);
  return ALLOCIMAGEFROMBITMAP ? ALLOCIMAGEFROMBITMAP(B, true, String()) : AllocImageWrapper(B, true, String());
}

// ---- TFrameHeader -------------------------------------------------------------------

TFrameHeader* AllocDefFrameHeader(TDrawFrame* Frame) {
  TControlStyles* Styles = GetFrameStyles(Frame);
  THeaderTheme* Theme = nullptr;
  // Without styles or a store the header gets no theme: it then has no picture, its captions are
  // not placed and its height stays at the unscaled default.
  if (Styles && Styles->Store) {
    TStyleItem* Item = Styles->GetItem(u"HeaderTheme");
    TList* Tags = Item->GetTags();
    int32_t I = 0;
    if (Tags->FindFirstClass<THeaderTheme>(I)) {
      Theme = static_cast<THeaderTheme*>(Tags->GetItems(I));
    } else {
      Theme = new THeaderTheme(Styles, Item);
      // A shared store keeps its themes for the process's life, and with
      // them the item's tag list and the styles a theme holds.
      if (Styles->Store->KeepObjects) {
        KeepForProcessLife(Tags);
        KeepForProcessLife(Theme);
        KeepForProcessLife(Styles);
      }
    }
  }
  return new TFrameHeader(Frame, Styles, Theme);
}

TFrameHeader::TFrameHeader(TDrawFrame* AFrame, TControlStyles* AStyles, THeaderTheme* ATheme)
    : TFrameControl(AFrame), Styles(AStyles), Theme(ATheme), SplitCursor(CURSOR_SIZE_WE) {}

void TFrameHeader::Dispose() {
  TRefObject::Free(std::exchange(Image, nullptr));
  Captions.clear();
  TFrameControl::Dispose();
}

TFrameCaption* TFrameHeader::InsertSection(int32_t Index, int32_t Width) {
  if (Index < 0 || Index > Count) return nullptr;
  TFrameCaption* C = AllocFrameCaption(AddFrame(), String());
  // Widths grows to 4 and then doubles, so its size says nothing about the number of sections; use
  // Count.
  if (int32_t(Widths.size()) <= Count) Widths.resize(Widths.empty() ? 4 : Widths.size() * 2, 0);
  if (int32_t(Captions.size()) <= Count) Captions.resize(size_t(Count) + 1, nullptr);
  // Runs from the end down so that no entry is overwritten before it has been moved.
  for (int32_t I = Count; I > Index; --I) {
    Widths[size_t(I)] = Widths[size_t(I) - 1];
    Captions[size_t(I)] = Captions[size_t(I) - 1];
  }
  Widths[size_t(Index)] = Width;
  Captions[size_t(Index)] = C;
  ++Count;
  DoChange(nullptr);
  ReAlign();
  return C;
}

bool TFrameHeader::DeleteSection(int32_t Index) {
  if (Index < 0 || Index >= Count) return false;
  TFrameCaption* C = Captions[size_t(Index)];
  for (int32_t I = Index; I + 1 < Count; ++I) {
    Widths[size_t(I)] = Widths[size_t(I) + 1];
    Captions[size_t(I)] = Captions[size_t(I) + 1];
  }
  --Count;
  Widths[size_t(Count)] = 0;
  Captions[size_t(Count)] = nullptr;
  // DoMouse uses PressedIndex to index Widths with no upper check, so an index past the new end
  // must be dropped here.
  if (HotIndex >= Count) HotIndex = -1;
  if (PressedIndex >= Count) PressedIndex = -1;
  DoChange(nullptr);
  // The caption is freed only once the arrays no longer hold it and the change event has run.
  TRefObject::Free(C);
  ReAlign();
  return true;
}

TFrameCaption* TFrameHeader::GetCaption(int32_t Index) const {
  return Index >= 0 && Index < Count ? Captions[size_t(Index)] : nullptr;
}

int32_t TFrameHeader::GetWidth(int32_t Index) const { return Index >= 0 && Index < Count ? Widths[size_t(Index)] : 0; }

void TFrameHeader::SetWidth(int32_t Index, int32_t Width) {
  if (Index < 0 || Index >= Count || Widths[size_t(Index)] == Width) return;
  Widths[size_t(Index)] = std::max(Width, 0);
  ReAlign();
  DoChange(nullptr);
}

void TFrameHeader::GetWidths(std::vector<int32_t>& AWidths) const {
  // The caller's vector size decides how many are read; entries from Count on become 0.
  for (size_t I = 0; I < AWidths.size(); ++I) AWidths[I] = GetWidth(int32_t(I));
}

void TFrameHeader::SetWidths(const std::vector<int32_t>& AWidths) {
  const int32_t N = std::min(int32_t(AWidths.size()), Count);
  for (int32_t I = 0; I < N; ++I) Widths[size_t(I)] = std::max(AWidths[size_t(I)], 0);
  // The whole batch costs one new picture and one change event, sent even when no width differs.
  ReAlign();
  DoChange(nullptr);
}

int32_t TFrameHeader::GetSplitPos(int32_t Index) const {
  int32_t X = 0;
  for (int32_t I = 0; I < std::min(Index, Count); ++I) X += Widths[size_t(I)];
  return X;
}

// With widths 100 and 50, X = 97 and X = 103 both give section 0 on a split, while X = 120 gives
// plain section 1.
int32_t TFrameHeader::GetButtonIndex(int32_t X, int32_t Y, bool& OnSplit) const {
  OnSplit = false;
  if (Y < 0 || Y >= Height) return -1;
  int32_t L = 0;
  for (int32_t I = 0; I < Count; ++I) {
    int32_t R = L + Widths[size_t(I)];
    // The last section has no right neighbour to catch the outer half of its split zone, so its
    // range is extended; its zone lies wholly beyond its edge, 150 to 155 for widths 100 and 50.
    if (I == Count - 1) R += HEADERSPLITTESTAREA;
    if (L <= X && X < R) {
      // The right boundary is tested first, so a section narrower than the zone resizes itself. A
      // section of width 0 is still reached through its right neighbour, which reports I - 1, and
      // can be dragged open again.
      if (X >= R - HEADERSPLITTESTAREA) {
        OnSplit = true;
        return I;
      }
      if (X - L < HEADERSPLITTESTAREA && I > 0) {
        OnSplit = true;
        return I - 1;
      }
      return I;
    }
    L += Widths[size_t(I)];
  }
  return -1;
}

void TFrameHeader::UpdateImage() {
  TRefObject::Free(std::exchange(Image, nullptr));
  // A section being resized is not drawn as pressed. When a condition fails Image stays null and
  // DoPaint draws nothing.
  if (Width >= 1 && Height >= 1 && Theme)
    Image = Theme->GetHeaderImage(Widths.data(), Count, Splitting ? -1 : PressedIndex, HotIndex, 0, Width, Height);
}

// Must follow every change of widths, Count or pressed state, since both the picture and the
// caption positions derive from them.
void TFrameHeader::ReAlign() {
  UpdateImage();
  int32_t X = 0;
  for (int32_t I = 0; I < Count; ++I) {
    const int32_t W = Widths[size_t(I)];
    if (TFrameCaption* C = Captions[size_t(I)]; C && Theme)
      C->SetBoundsRect(Theme->GetCaptionRect(Frame, X, X + W, I == HotIndex, I == PressedIndex && !Splitting));
    X += W;
  }
  Refresh();
}

void TFrameHeader::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  // The height passed in is overridden, so a header keeps the theme's height whatever is asked
  // for.
  H = Theme ? Theme->GetDefHeaderSize(Frame).cy : DEFHEADERSIZE.cy;
}

void TFrameHeader::DoAfterSetSize() {
  UpdateImage();
  if (Frame) Frame->SetClip(Rect(0, 0, Width, Height), true);
  TFrameControl::DoAfterSetSize();
}

void TFrameHeader::DoPaint(TDrawSurface* Surface) {
  if (Image) Surface->DrawImage(Image, Rect(0, 0, Width, Height), 0, 0);
}

void TFrameHeader::DoMouse(TMouseData* M) {
  TRef<TFrameControl> Self = HoldControl(this);
  const int32_t OldHot = HotIndex;
  bool Handled = false, WidthsChanged = false;
  // The resize comes before the hit test, so HotIndex is found with the new widths. Pressing at x
  // 297 on a section spanning 200 to 300 stores the offset -197; moving to 320 gives a width of
  // 123.
  if (PressedIndex >= 0 && Splitting && M->Action == mMove) {
    const int32_t W = std::max(SplitOffset + M->Pos.X, 0);
    if (W != Widths[size_t(PressedIndex)]) {
      Widths[size_t(PressedIndex)] = W;
      WidthsChanged = true;
    }
  }
  bool OnSplit = false;
  if (M->Pos.X >= 0 && M->Pos.X < Width && M->Pos.Y >= 0 && M->Pos.Y < Height)
    HotIndex = GetButtonIndex(M->Pos.X, M->Pos.Y, OnSplit);
  else
    HotIndex = -1;
  if (M->Action == mDown && M->Button == MOUSE_LEFT && !M->Captured) {
    PressedIndex = HotIndex;
    Splitting = OnSplit;
    if (PressedIndex >= 0) SplitOffset = Widths[size_t(PressedIndex)] - M->Pos.X;
    Handled = true;
  } else if (M->Action == mUp && M->Button == MOUSE_LEFT && PressedIndex >= 0) {
    // A click needs press and release in the same section, both outside split zones. PressedIndex
    // is cleared only afterwards because the click's receiver reads it.
    if (!OnSplit && !Splitting && HotIndex == PressedIndex) DoClick();
    PressedIndex = -1;
    Splitting = false;
    Handled = true;
  }
  // The resize cursor over split zones and through a resize.
  if (OnSplit || (Splitting && PressedIndex >= 0)) M->Result = SplitCursor;
  // The picture and captions are brought up to date before the change event, so its receivers see
  // a header that matches the widths.
  if (HotIndex != OldHot || Handled || WidthsChanged) ReAlign();
  if (WidthsChanged) DoChange(nullptr);
  TFrameControl::DoMouse(M);
}

void TFrameHeader::DoMouseLeave() {
  TRef<TFrameControl> Self = HoldControl(this);
  // PressedIndex and Splitting stay as they are, so a resize can go on after the mouse has left.
  // Captions need no new place, as THeaderTheme ignores Hot when placing them.
  HotIndex = -1;
  UpdateImage();
  Refresh();
  TFrameControl::DoMouseLeave();
}
