/*
 * Lays out and paints a strip of tabs and dividers in which the list's active child is the
 * selected tab. An insert makes the item on a child frame, stores it in order, puts a new shadow
 * layer above it and aligns the strip again. A press on a tab changes the active child; the list's
 * before and after hooks then move one pixel of extra height from the old tab to the new one,
 * while the tabs and the shadow layer follow through the parent's event. Tabs render their
 * pictures from shared nine-patches when their size is set, so painting only draws what is ready.
 */
#include "toolkit/tabs/FrameTabList.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/List.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/tabs/TabPanelRes.h"

namespace {

int32_t TruncScaled(double V, double S) { return int32_t(V * S); }
// In the default rounding mode halves go to the even neighbour: 10 x 1.75 = 17.5 gives 18 here and
// 17 in TruncScaled, while 10 x 1.25 = 12.5 gives 12 in both.
int32_t RoundScaled(double V, double S) { return int32_t(std::nearbyint(V * S)); }

struct TTabPatchSet {
  T9Patch Patches[4];
  bool Loaded = false;
};

// One set for the light and one for the dark store, for the process's life.
TTabPatchSet TabPatchSets[2];

struct TTabPatchSource {
  const std::string_view* Data;
  int32_t Left, Top, Right, Bottom;
};

// The rows follow the order of TTabPatchIndex, because GetTabPatch uses that enum as the index
// into Patches; change both together.
const TTabPatchSource TabPatchSources[4] = {
    {&TABBKGND1_PNG, 16, 1, 8, 1},
    {&TABBKGND2_PNG, 16, 1, 8, 1},
    {&SELECTEDTAB1_PNG, 4, 2, 1, 4},
    {&SELECTEDTAB2_PNG, 4, 2, 1, 4},
};

// Without a store the light set is used. The first call for a kind fills its set, and later calls
// get the same patches whichever store they pass.
TTabPatchSet& LoadTabPatchSet(TStylesStore* Store) {
  const bool Dark = Store && Store->Dark;
  TTabPatchSet& Set = TabPatchSets[Dark ? 1 : 0];
  if (Set.Loaded) return Set;
  // Set before the loads, so it means tried, not succeeded: a picture that fails is not read again
  // on every resize of a tab.
  Set.Loaded = true;
  for (int I = 0; I < 4; ++I) {
    const TTabPatchSource& Src = TabPatchSources[I];
    try {
      TImage* Image = LoadImageFromStrRes(std::string(*Src.Data), u".png");
      if (Image && Store) Image = AdaptImage(Store, Image);
      if (!Image) continue;
      Init9Patch(Set.Patches[I], Image->GetOriginalBitmap(), Src.Left, Src.Top, Src.Right, Src.Bottom);
      KeepForProcessLife(Set.Patches[I].Bitmap);
      FreeImage(Image);
    } catch (...) {
      // A picture that cannot be read leaves its patch empty.
    }
  }
  return Set;
}

}  // namespace

const T9Patch& GetTabPatch(TStylesStore* Store, TTabPatchIndex Index) {
  return LoadTabPatchSet(Store).Patches[Index];
}

bool UpdateTabPatchImage(TStylesStore* Store, TImage*& Image, TTabPatchIndex Index, int32_t W, int32_t H) {
  if (Image && Image->Width() == W && Image->Height() == H) return false;
  const bool Had = FreeImage(Image);
  // A size below 1 renders nothing, so the result only passes on what FreeImage reported about the
  // old picture.
  if (W < 1 || H < 1) return Had;
  const T9Patch& P = GetTabPatch(Store, Index);
  // A patch without a bitmap gives nil, which is why the paint methods test each picture before
  // drawing it.
  Image = P.Bitmap ? Get9PatchImage(W, H, &P, 1, 1, String()) : nullptr;
  return true;
}

// ---- The list -----------------------------------------------------------------------------

TFrameTabList::TFrameTabList(TDrawFrame* AFrame) : TFrameControl(AFrame) { TabStop = false; }

// Only the list object is freed here. Tabs is nil before the free starts, so GetCount gives 0 and
// IndexOfTab -1 to calls that arrive during the rest of the disposal.
void TFrameTabList::Dispose() {
  TRefObject::Free(std::exchange(Tabs, nullptr));
  Shadow = nullptr;
  TFrameControl::Dispose();
}

// ScaleX is applied to heights as well as widths; without styles, design pixels are used
// unchanged.
double TFrameTabList::Scale() {
  TControlStyles* S = GetControlStyles();
  return S ? S->ScaleX : 1.0;
}

void TFrameTabList::SetTabStop(bool Value) { TFrameControl::SetTabStop(Value); }

void TFrameTabList::InsertItem(int32_t Index, TFrameTab* Tab) {
  const double S = Scale();
  if (Orientation == orVertical)
    Tab->SetSize(Width, RoundScaled(CMINTABSIZE.cy, S));
  else
    Tab->SetSize(RoundScaled(CMINTABSIZE.cx, S), Height);
  if (!Tabs) Tabs = new TList;
  // A negative Index inserts at the front and one past the end appends: with 3 items, 7 becomes
  // Min(7, 3) = 3.
  Tabs->Insert(Index < 0 ? 0 : Min(Index, Tabs->GetCount()), Tab);
  // Made after the item's own frame so that the layer lies above it; InsertTab and InsertDiv free
  // the old layer before they add that frame.
  Shadow = new TShadowLayer(AddFrame());
  ReAlign();
}

TFrameTab* TFrameTabList::InsertTab(int32_t Index, const String& Caption) {
  auto Self = HoldControl(this);
  TRefObject::Free(std::exchange(Shadow, nullptr));
  TFrameTab* Tab = TabAllocator ? TabAllocator(AddFrame(), this) : nullptr;
  if (!Tab) Tab = new TFrameTab(AddFrame(), this);
  Tab->SetCaption(Caption);
  InsertItem(Index, Tab);
  DoChange(nullptr);
  return Tab;
}

TFrameTabDivider* TFrameTabList::InsertDiv(int32_t Index) {
  auto Self = HoldControl(this);
  TRefObject::Free(std::exchange(Shadow, nullptr));
  auto* Div = new TFrameTabDivider(AddFrame(), this);
  InsertItem(Index, Div);
  return Div;
}

TFrameTab* TFrameTabList::GetItem(int32_t Index) {
  return Tabs ? static_cast<TFrameTab*>(Tabs->GetItems(Index)) : nullptr;
}

TFrameTab* TFrameTabList::GetTabs(int32_t Index) {
  TFrameTab* T = GetItem(Index);
  return T && !dynamic_cast<TFrameTabDivider*>(T) ? T : nullptr;
}

int32_t TFrameTabList::GetCount() { return Tabs ? Tabs->GetCount() : 0; }
int32_t TFrameTabList::IndexOfTab(TFrameTab* Tab) { return Tabs ? Tabs->IndexOf(Tab) : -1; }
TFrameTab* TFrameTabList::GetActiveTab() { return dynamic_cast<TFrameTab*>(ActiveChild); }

// From itself is included. A negative From starts at 0, and one at or beyond the count finds
// nothing.
TFrameTab* TFrameTabList::GetNextActiveTab(int32_t From) {
  for (int32_t I = Max(From, 0); I < GetCount(); ++I)
    if (TFrameTab* T = GetItem(I); T->CanSelect() && T->GetVisible()) return T;
  return nullptr;
}

TFrameTab* TFrameTabList::GetPrevActiveTab(int32_t From) {
  for (int32_t I = Min(From, GetCount() - 1); I >= 0; --I)
    if (TFrameTab* T = GetItem(I); T->CanSelect() && T->GetVisible()) return T;
  return nullptr;
}

bool TFrameTabList::NextTab(bool Wrap) {
  TFrameTab* A = GetActiveTab();
  TFrameTab* T = GetNextActiveTab(A ? IndexOfTab(A) + 1 : 0);
  // The wrapped search starts at the first item, so when the active tab is the only one that
  // qualifies it finds that tab again and the result is still true.
  if (!T && Wrap) T = GetNextActiveTab(0);
  if (!T) return false;
  SetActiveChild(T);
  return true;
}

bool TFrameTabList::PrevTab(bool Wrap) {
  TFrameTab* A = GetActiveTab();
  // Without an active tab the search starts at -1 and finds nothing, so only Wrap selects a tab,
  // the last one; NextTab would take the first in that case.
  TFrameTab* T = GetPrevActiveTab(A ? IndexOfTab(A) - 1 : -1);
  if (!T && Wrap) T = GetPrevActiveTab(GetCount() - 1);
  if (!T) return false;
  SetActiveChild(T);
  return true;
}

bool TFrameTabList::DeleteTab(int32_t Index) {
  TFrameTab* Tab = GetTabs(Index);
  if (!Tab) return false;
  auto Self = HoldControl(this);
  // The successor is chosen while Index still fits the list: with A, B, C and B active, the search
  // goes from 2 up and finds C, else from 0 down and finds A. With neither, no tab is active.
  if (GetActiveTab() == Tab) {
    TFrameTab* Next = GetNextActiveTab(Index + 1);
    if (!Next) Next = GetPrevActiveTab(Index - 1);
    SetActiveChild(Next);
  }
  // The tab leaves the list before it is freed, so ReAlign cannot reach a dead item.
  Tabs->Delete(Index);
  Tab->Free();
  ReAlign();
  return true;
}

void TFrameTabList::SetOrientation(TOrientation Value) {
  if (Orientation == Value) return;
  Orientation = Value;
  ReAlign();
  // Performed after the layout, so listeners find the items already placed for the new orientation
  // unless the list is locked.
  PerformEvent(TABLIST_EVENT_ORIENTATION, nullptr);
}

void TFrameTabList::Lock() { ++LockCount; }

// Locks nest. ReAlign does nothing while one is held, and the last Unlock makes up for all skipped
// calls with a single one; an Unlock without a Lock is ignored.
void TFrameTabList::Unlock() {
  if (LockCount > 0 && --LockCount == 0) ReAlign();
}

TFrameTab* TFrameTabList::TabAfter(TFrameTab* Tab) {
  const int32_t I = IndexOfTab(Tab);
  return I >= 0 ? GetItem(I + 1) : nullptr;
}

// Places the visible items one after another from (0, 0); P is the running corner, and hidden
// items take no room.
void TFrameTabList::ReAlign() {
  if (LockCount > 0 || !Tabs) return;
  auto Self = HoldControl(this);
  TPoint P{0, 0};
  TFrameTab* Active = GetActiveTab();
  const int32_t Clip = IScaleY(2);
  for (int32_t I = 0; I < GetCount(); ++I) {
    TFrameTab* T = GetItem(I);
    if (!T->GetVisible()) continue;
    if (Orientation == orHorizontal) {
      T->SetSize(T->GetRequiredWidth(), Height);
      // The size obtained can differ from the one asked for, since a divider sets its own height,
      // so the centring reads T->Height: 5 in a list of 31 gives (31 - 5) / 2 = 13.
      P.Y = (Height - T->Height) / 2;
      T->SetOriginProp(P);
      P.X += T->Width;
    } else {
      T->SetSize(Width, T->Height);
      P.X = (Width - T->Width) / 2;
      T->SetOriginProp(P);
      // Takes back the pixel the active tab has grown by, so its neighbour stays in place and is
      // overlapped: a tab of 30 grown to 31 at Y 0 puts the next one at 0 - 1 + 31 = 30.
      if (T == Active) P.Y -= 1;
      P.Y += T->Height;
      // The clip rectangle holds the tab's width and height, so it has to be renewed after a
      // resize.
      if (T->Frame && T->Frame->GetClipped()) T->Frame->SetClipRect({0, Clip, T->Width, T->Height});
    }
  }
}

void TFrameTabList::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  const double S = Scale();
  if (Orientation == orHorizontal) {
    // A row has a fixed height whatever was asked for; in a column both values are only lower
    // limits.
    H = TruncScaled(CMINTABSIZE.cy, S);
  } else {
    W = Max(W, TruncScaled(CMINTABSIZE.cx, S));
    H = Max(H, TruncScaled(CMINTABSIZE.cy, S));
  }
}

void TFrameTabList::DoAfterSetSize() {
  auto Self = HoldControl(this);
  TFrameControl::DoAfterSetSize();
  ReAlign();
}

// ActiveChild is still the old tab here. This undoes exactly what DoAfterActiveChildChange did to
// it and to the item after it; without the - 1 a tab in a column would grow with every activation.
void TFrameTabList::DoBeforeActiveChildChange() {
  auto Self = HoldControl(this);
  TFrameControl::DoBeforeActiveChildChange();
  if (TFrameTab* Old = GetActiveTab()) {
    Old->SetSize(Old->Width, Old->Height - 1);
    if (TFrameTab* After = TabAfter(Old); After && After->Frame) After->Frame->SetClipped(false);
  }
}

void TFrameTabList::DoAfterActiveChildChange() {
  auto Self = HoldControl(this);
  TFrameControl::DoAfterActiveChildChange();
  TFrameTab* New = GetActiveTab();
  if (New) {
    New->SetSize(New->Width, New->Height + 1);
    if (TFrameTab* After = TabAfter(New); After && After->Frame)
      After->Frame->SetClip({0, IScaleY(2), After->Width, After->Height}, true);
  }
  // Must come before the shadow layer is placed, because the layer copies the tab's final origin
  // and size.
  ReAlign();
  if (Shadow && New) {
    Shadow->SetOriginProp(New->GetOrigin());
    Shadow->SetSize(New->Width, New->Height);
  }
}

int32_t TFrameTabList::GetRequiredWidth() {
  const double S = Scale();
  if (Orientation == orHorizontal) return TruncScaled(CMINTABSIZE.cx, S);
  int32_t W = RoundScaled(CMINTABSIZE.cx, S);
  for (int32_t I = 0; I < GetCount(); ++I) W = Max(W, GetItem(I)->GetRequiredWidth());
  return W;
}

int32_t TFrameTabList::GetRequiredHeight(int32_t W) {
  (void)W;
  if (Orientation == orHorizontal) {
    int32_t H = TruncScaled(CMINTABSIZE.cy, Scale());
    for (int32_t I = 0; I < GetCount(); ++I) H = Max(H, GetItem(I)->Height);
    return H;
  }
  // The grown pixel of the active tab is counted: three tabs of 30 give 91, which is what ReAlign
  // fills when the last one is active.
  int32_t H = 0;
  for (int32_t I = 0; I < GetCount(); ++I) H += GetItem(I)->Height;
  return H;
}

// ---- Tabs ---------------------------------------------------------------------------------

TFrameTab::TFrameTab(TDrawFrame* AFrame, TFrameTabList* AList) : TFrameControl(AFrame), TabList(AList) {
  if (TControlStyles* S = GetControlStyles()) {
    if (S->GetDark()) {
      Color = S->HiLight3D;
      Color.A = 0x80;
    } else {
      Color = S->TxtFone;
    }
  }
  // Selection reaches the tab through this event; without it a tab would keep isSelected after
  // another one became active.
  if (Parent) Parent->GetEvents()->Add(CTRL_EVENT_AFTER_ACTIVE_CHILD, this);
}

void TFrameTab::Dispose() {
  for (TImage** I : {&BkgndImage, &BkgndHotImage, &TabHotImage, &TabSelectedImage}) FreeImage(*I);
  TFrameControl::Dispose();
}

double TFrameTab::Scale() {
  TControlStyles* S = GetControlStyles();
  return S ? S->ScaleX : 1.0;
}

void TFrameTab::SetCaption(const String& Text) {
  if (!Caption) {
    Caption = AllocFrameCaption(AddFrame(), String());
    Caption->SetEndEllipsis(true);
    Caption->SetTransparentMouse(true);
    Caption->SetTextAlign(HAlign);
  }
  Caption->SetText(Text);
  // The size rules read the caption.
  SetSize(Width, Height);
  DoAlignCaption();
  // InsertTab sets the caption before the tab is in the list, so this is skipped then and
  // InsertItem does the aligning.
  if (TabList && TabList->IndexOfTab(this) >= 0) TabList->ReAlign();
}

String TFrameTab::GetCaption() { return Caption ? Caption->GetText() : String(); }

// Works only once SetCaption has made the caption; a font given earlier is not kept.
void TFrameTab::SetFont(const TFontParams& Font) {
  if (Caption) Caption->SetFont(Font, 0);
}

TFontParams TFrameTab::GetFont() {
  if (Caption) return Caption->Font;
  TControlStyles* S = GetControlStyles();
  return S ? S->TxtFont : TFontParams();
}

void TFrameTab::SetHAlign(TCaptionTextAlign Align) {
  HAlign = Align;
  if (Caption) Caption->SetTextAlign(Align);
  DoAlignCaption();
}

void TFrameTab::SetBkgndColor(const TFColorA& AColor) {
  Color = AColor;
  Refresh();
}

void TFrameTab::SetState(TItemStates NewState) {
  if (!CanSelect()) NewState = 0;
  if (NewState == State) return;
  // Only a flip of the selected bit touches the font: 2 to 3 differs in bit 1 (hot) alone, while 1
  // to 2 differs in both bits and changes the weight.
  const bool SelectedChanged = ((NewState ^ State) & isSelected) != 0;
  State = NewState;
  if (SelectedChanged && Caption && BoldSelected) {
    TFontParams F = Caption->Font;
    if (State & isSelected)
      F.Style = TFontStyleSet(F.Style | (1u << fs_Bold));
    else
      F.Style = TFontStyleSet(F.Style & ~(1u << fs_Bold));
    // Names the style plus the parameters the caption already holds as its own, so the others go
    // on following the parent font.
    Caption->SetNewFont(F, TFontParamSet(FontParamBit(fp_Style) | (AllFontParams & ~Caption->ParentFont)));
    DoAlignCaption();
  }
  Refresh();
}

int32_t TFrameTab::GetIndex() { return TabList ? TabList->IndexOfTab(this) : -1; }

void TFrameTab::DoAlignCaption() {
  if (!Caption) return;
  const double S = Scale();
  Caption->Format(Width - (RoundScaled(CTABMARGIN.Right, S) + RoundScaled(CTABMARGIN.Left, S)));
  Caption->SetOrigin(RoundScaled(CTABMARGIN.Left, S), RoundScaled(CTABMARGIN.Top, S));
}

// The pictures are taller than the tab on purpose. For a height of 30 the selected one has 33
// rows: the tab paints into 31, and TShadowLayer draws those from row 30 down.
void TFrameTab::InitBkgndImages() {
  TControlStyles* S = GetControlStyles();
  TStylesStore* Store = S ? S->Store : nullptr;
  UpdateTabPatchImage(Store, BkgndImage, BKGND_Patch, Width, Height + 1);
  UpdateTabPatchImage(Store, BkgndHotImage, BKGND_PatchHot, Width, Height + 1);
  UpdateTabPatchImage(Store, TabSelectedImage, TabSelected_Patch, Width, Height + 3);
  UpdateTabPatchImage(Store, TabHotImage, TabHot_Patch, Width, Height + 2);
}

void TFrameTab::EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, ID, Data);
  if (ID == CTRL_EVENT_AFTER_ACTIVE_CHILD && Sender == Parent && Parent) {
    // The active tab keeps its hot bit, while the others lose both bits, even one under the mouse,
    // until the next move sets it again.
    if (Parent->ActiveChild == this)
      SetState(TItemStates(State | isSelected));
    else
      SetState(0);
  }
}

void TFrameTab::DoRefresh(TPaintRgn& Rgn) { Rgn.AddRect({0, 0, Width, Height + IScaleY(1)}); }

void TFrameTab::PaintBackground(TDrawSurface* Surface) {
  const TRect R{0, 0, Width, Height + 1};
  if (State == 0 && BkgndImage) {
    Surface->DrawImage(BkgndImage, R, 0, 0);
  } else if (State == isHot && BkgndHotImage) {
    Surface->DrawImage(BkgndHotImage, R, 0, 0);
  } else if (State & isSelected) {
    // The order matters: the colour lies at the bottom, the hot picture over it and the selected
    // frame on top.
    Surface->FillRect({0, 0, Width, Height}, Color);
    if ((State & isHot) && TabHotImage) Surface->DrawImage(TabHotImage, R, 0, 0);
    if (TabSelectedImage) Surface->DrawImage(TabSelectedImage, R, 0, 0);
  }
}

void TFrameTab::DoPaint(TDrawSurface* Surface) { PaintBackground(Surface); }

void TFrameTab::UpdateHot(TMouseData* M) {
  const bool Over = HitTest(M->Pos.X, M->Pos.Y) != 0;
  SetState(Over ? TItemStates(State | isHot) : TItemStates(State & ~isHot));
}

void TFrameTab::DoMouse(TMouseData* M) {
  // SetActiveChild runs the handlers of the list's events, which may free this tab; the hold
  // covers the SetState that follows.
  auto Self = HoldControl(this);
  TFrameControl::DoMouse(M);
  const bool LeftHeld = M->GetMShift().Has(ssLeft);
  switch (M->Action) {
    case mMove:
      if (!M->Captured) UpdateHot(M);
      break;
    case mDown:
      if ((M->Button == MOUSE_LEFT || M->Button == MOUSE_RIGHT) && CanSelect()) {
        if (Parent) Parent->SetActiveChild(this);
        // The activation above keeps the hot bit, so it is cleared here while the left button is
        // down; a right press alone leaves it.
        if (LeftHeld) SetState(isSelected);
      }
      break;
    case mUp:
      if (LeftHeld)
        SetState(isSelected);
      else
        UpdateHot(M);
      break;
    default: break;
  }
}

void TFrameTab::DoMouseLeave() {
  TFrameControl::DoMouseLeave();
  SetState(TItemStates(State & ~isHot));
}

int32_t TFrameTab::MeasureCaption(int32_t W) {
  if (!Caption) return 0;
  const TFontParams Old = Caption->Font;
  // Remembers which font parameters are the caption's own, so that the restore below also brings
  // back what it inherits and not just the look.
  const TFontParamSet Own = TFontParamSet(AllFontParams & ~Caption->ParentFont);
  TFontParams Wide = Old;
  Wide.Style = TFontStyleSet(Wide.Style | (1u << fs_Bold) | (1u << fs_Italic));
  Caption->SetNewFont(Wide, TFontParamSet(Own | FontParamBit(fp_Style)));
  const int32_t R = W < 0 ? Caption->GetRequiredWidth() : Caption->GetRequiredHeight(W);
  Caption->SetNewFont(Old, Own);
  return R;
}

void TFrameTab::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  const double S = Scale();
  // The lower limit uses the caption's present font; GetRequiredWidth measures in bold italics and
  // can ask for more.
  if (TabList && TabList->NoMinTabSize)
    W = Max(W, (Caption ? Caption->GetRequiredWidth() : 0) + IScaleX(CTABMARGIN.Left) + IScaleX(CTABMARGIN.Right));
  else
    W = Max(W, TruncScaled(CMINTABSIZE.cx, S));
  H = Max(H, TruncScaled(CMINTABSIZE.cy, S));
}

void TFrameTab::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  InitBkgndImages();
  DoAlignCaption();
}

int32_t TFrameTab::GetRequiredWidth() {
  const double S = Scale();
  const int32_t Least = TabList && TabList->NoMinTabSize ? 0 : TruncScaled(CMINTABSIZE.cx, S);
  return Max(Least, MeasureCaption(-1) + RoundScaled(CTABMARGIN.Right, S) + RoundScaled(CTABMARGIN.Left, S));
}

int32_t TFrameTab::GetRequiredHeight(int32_t W) {
  const double S = Scale();
  return Max(TruncScaled(CMINTABSIZE.cy, S),
             MeasureCaption(Max(W, 0)) + RoundScaled(CTABMARGIN.Top, S) + RoundScaled(CTABMARGIN.Bottom, S));
}

// ---- Dividers -----------------------------------------------------------------------------

void TFrameTabDivider::SetHeight(int32_t Value) {
  DivHeight = Value;
  // The size rule reads DivHeight.
  SetSize(Width, Height);
}

void TFrameTabDivider::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameTab::DoAdjustSize(W, H);
  const double S = Scale();
  // Values below 2 count as 1. The default of 5 at scale 1.5 is 7.5 and is cut to 7 pixels.
  const int32_t T = DivHeight >= 2 ? DivHeight : 1;
  const bool HasText = Caption && !Caption->GetText().empty();
  const int32_t DivH =
      HasText ? Caption->GetRequiredHeight(Caption->GetRequiredWidth()) + TruncScaled(10, S) : TruncScaled(T, S);
  if (TabList && TabList->Orientation == orHorizontal) {
    W = TruncScaled(T, S);
  } else {
    W = Max(W, TruncScaled(CMINTABSIZE.cx, S));
  }
  // Replaces the minimum tab height the inherited rule has just put into H, which would make every
  // divider as tall as a tab.
  H = DivH;
}

void TFrameTabDivider::DoAlignCaption() {
  TFrameTab::DoAlignCaption();
  if (!Caption) return;
  const TPoint O = Caption->GetOrigin();
  // Headings are indented past the tab captions: at scale 1 the text starts at 16 + 10 = 26.
  Caption->SetOrigin(O.X + TruncScaled(10, Scale()), O.Y);
}

void TFrameTabDivider::DoPaint(TDrawSurface* Surface) {
  PaintBackground(Surface);
  if (GetCaption() != u"-") return;
  const double S = Scale();
  const int32_t P = TruncScaled(10, S), Y = (Height + 1) / 2;
  Surface->FillRect({P, Y, Width - P, Y + TruncScaled(1.0, S)}, CCOLOR_GROUP_LINE);
}

// ---- Shadow layer -------------------------------------------------------------------------

TShadowLayer::TShadowLayer(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  if (Parent) Parent->GetEvents()->Add(CTRL_EVENT_AFTER_ACTIVE_CHILD, this);
}

void TShadowLayer::EventProc(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, ID, Data);
  if (ID == CTRL_EVENT_AFTER_ACTIVE_CHILD && Sender == Parent) Refresh();
}

// Three extra rows, because the selected picture is that much taller than its tab.
void TShadowLayer::DoRefresh(TPaintRgn& Rgn) { Rgn.AddRect({0, 0, Width, Height + IScaleY(3)}); }

void TShadowLayer::DoPaint(TDrawSurface* Surface) {
  auto* Tab = Parent ? dynamic_cast<TFrameTab*>(Parent->ActiveChild) : nullptr;
  if (!Tab || !Tab->TabSelectedImage) return;
  const TPoint O = Tab->GetOrigin(), Mine = GetOrigin();
  const int32_t X = O.X - Mine.X, Y = O.Y - Mine.Y;
  // The rectangle covers only the rows below the tab, while X, Y stay at the tab's corner. With
  // the layer on a tab 31 high and a picture of 34, rows 31 to 33 are drawn.
  Surface->DrawImage(Tab->TabSelectedImage, {X, Y + Tab->Height, X + Tab->Width, Y + Tab->TabSelectedImage->Height()},
                     X, Y);
}

// The layer covers the active tab, so a hit here would keep the mouse from it.
int32_t TShadowLayer::HitTest(int32_t X, int32_t Y) {
  (void)X;
  (void)Y;
  return 0;
}
