/*
 * Picks the slides that are visible at the show clock, stacks them bottom to top with the overlay
 * slot last, and draws the stack through the 3D drawer. SetParams rebuilds the stack and raises
 * FilterChanged wherever it differs from the remembered last drawn frame, which MarkDrawn
 * replaces. DrawTo then draws it once, or once per motion-blur sub-frame with slide times and
 * transition phase moved on. IsDissolve, IsShift and IsMask classify the prepared frame, so they
 * too need SetParams first.
 */
#include "slideshow/engine/RootItem.h"

#include <algorithm>
#include <cmath>

#include "gpu/compositor/Drawer3D.h"
#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/scene/KivSlide.h"

TRootItem::TRootItem(bool AShowHider) : ShowHider(AShowHider) {}

void TRootItem::SetMotionBlurFrames(int32_t Frames) {
  MotionBlurFrames = Frames;
  // Doubles from 1, so 5 frames give 8, and 0 or 1 give 1; 64 bits keep the last doubling from
  // overflowing for counts above 2^30.
  int64_t W = 1;
  while (W < Frames) W *= 2;
  MotionBlurWeight = double(W);
}

// PrevItems and FilterPhase survive, because the SetItem and SetFilter calls that follow compare
// with them.
void TRootItem::Clear() {
  Items.clear();
  ItemOffsets.clear();
  Filter = nullptr;
  FilterChanged = false;
  Changed2 = false;
}

void TRootItem::MarkDrawn() {
  RememberItems();
  FilterPhase = Filter ? Filter->Phase : 0;
}

void TRootItem::SetItem(int32_t Index, TDrawItem* Item) {
  const std::size_t I = std::size_t(Index);
  if (Items.size() <= I) Items.resize(I + 1, nullptr);
  // Once raised, the flag holds until Clear, so a matching later slot cannot hide an earlier
  // difference. A slot the last drawn frame did not have counts as changed.
  if (FilterChanged || I >= PrevItems.size() || PrevItems[I] != Item) FilterChanged = true;
  Items[I] = Item;
}

void TRootItem::SetFilter(TKivFilter* AFilter) {
  // A null filter never raises the flag here; only the phase of a present one is compared.
  if (AFilter && (FilterChanged || AFilter->Phase != FilterPhase)) FilterChanged = true;
  Filter = AFilter;
}

bool TRootItem::SetParams(TDrawContainer* const* Containers, int32_t Count, TDrawItem* Overlay, bool Flag) {
  Clear();
  if (Count <= 0) {
    SetFilter(nullptr);
    return false;
  }
  auto ClockOf = [this](const TDrawContainer* C) { return C->ClockTime() + TimeOffset; };
  // Walks back to the last container that has started: with starts 0, 5000 and 10000 and a clock
  // of 7000, position 1. If none has started, the item list stays empty and DrawFrame draws
  // nothing.
  int32_t Current = Count - 1;
  while (Current >= 0 && ClockOf(Containers[Current]) < Containers[Current]->Times.StartTime) --Current;
  if (Current < 0) return false;

  TDrawContainer* Cur = Containers[Current];
  int32_t FirstShown = Current;
  // The transition belongs to the incoming slide. Its predecessor joins in only up to and
  // including its own full end: ending at 12000, it still shows at 12000 but not at 12001.
  if (Current >= 1 && Cur->Filter) {
    const TDrawContainer* P = Containers[Current - 1];
    const double T = ClockOf(P);
    if (T >= P->Times.StartTime && P->Times.FullEndTime() >= T) FirstShown = Current - 1;
  }
  for (int32_t I = FirstShown; I <= Current; ++I) {
    double T = ClockOf(Containers[I]);
    // Past its end the newest slide holds its final moment. It is handled last, so Time ends up as
    // its clamped time.
    if (I == Current) T = std::min(T, Containers[I]->Times.FullEndTime());
    Containers[I]->SetItemTime(T, Flag);
    Time = T;
  }

  TDrawContainer* Out = Containers[FirstShown];
  // Cur->Filter can be read here, since FirstShown differs from Current only when that filter
  // exists.
  if (FirstShown == Current || !Cur->Filter->Effect) {
    SetItem(0, Out->Item);
    SetItem(1, Overlay);
    ItemOffsets = {Out->ItemTimeOffset, 0};
    SetFilter(nullptr);
    InTransition = false;
    return true;
  }
  SetItem(0, Out->Item);
  SetItem(1, Cur->Item);
  SetItem(2, Overlay);
  ItemOffsets = {Out->ItemTimeOffset, Cur->ItemTimeOffset, 0};
  SetFilter(Cur->Filter);
  Cur->Filter->Flag = Flag;
  InTransition = true;
  return true;
}

bool TRootItem::GetModified() {
  if (FilterChanged || Changed2) return true;
  return std::any_of(Items.begin(), Items.end(), [](TDrawItem* I) { return I && I->GetModified(); });
}

TScreenState TRootItem::GetItemScreenState(TDrawItem* Item) const {
  TScreenState S = ScreenState;
  if (const auto* Slide = dynamic_cast<const TKivSlide*>(Item)) {
    const TRect& R = S.ViewRect;
    S.SceneSize = Slide->Size;
    // A slide larger than the view gets an origin outside it: a width of 2000 in a view from 0 to
    // 1920 starts at -40.
    S.Origin = {float(R.Left + (R.Right - R.Left - Slide->Size.cx) * 0.5),
                float(R.Top + (R.Bottom - R.Top - Slide->Size.cy) * 0.5)};
  }
  return S;
}

TScreenState TRootItem::StateFor(T3DDrawer* Drawer, TDrawItem* Item, bool Unsharp) const {
  const TScreenState S = GetItemScreenState(Item);
  return Unsharp ? Drawer->GetStateForRT(S) : S;
}

void TRootItem::DrawHider(T3DDrawer* Drawer) {
  if (ShowHider) Drawer->DrawHider(HiderColor);
}

void TRootItem::DrawFrame(T3DDrawer* Drawer, bool Unsharp) {
  if (Items.empty()) return;
  if (Unsharp) Drawer->StartUnsharping();
  const std::size_t Last = Items.size() - 1;
  std::size_t Start = 0;
  // The filter needs both slides. If one is null, the loop below draws whichever slot is filled,
  // without the transition.
  if (Filter && Items.size() >= 3 && Items[0] && Items[1]) {
    const auto* In = dynamic_cast<const TKivSlide*>(Items[1]);
    const TFloatSize Size = In ? In->Size : ScreenState.SceneSize;
    Drawer->DrawItemsFiltered(Items[0], Items[1], Filter, StateFor(Drawer, Items[0], Unsharp), Size);
    Start = 2;
  }
  for (std::size_t I = Start; I < Last; ++I)
    if (Items[I]) Drawer->DrawItem(Items[I], StateFor(Drawer, Items[I], Unsharp));
  if (Unsharp) Drawer->EndUnsharping(UnsharpAmount);
  // Drawn after unsharping has ended and with the plain screen state, so the overlay is not
  // sharpened.
  if (Items[Last])
    Drawer->DrawItem(Items[Last], GetItemScreenState(Items[Last]));
  else
    DrawHider(Drawer);
}

bool TRootItem::IsDissolve(T3DDrawer* Drawer, uint8_t& Alpha) {
  // Exactly three slots means outgoing, incoming and overlay. Blur or unsharp settings rule the
  // shortcut out even where DrawTo would ignore them for lack of shaders.
  if (!Filter || Items.size() != 3 || !Items[0] || !Items[1] || MotionBlurFrames >= 2 || UnsharpAmount > 0)
    return false;
  const auto* In = dynamic_cast<const TKivSlide*>(Items[1]);
  const TFloatSize Size = In ? In->Size : ScreenState.SceneSize;
  return Drawer->FilteredIsDissolve(Items[1], Filter, StateFor(Drawer, Items[0], false), Size, Alpha);
}

bool TRootItem::IsShift(T3DDrawer* Drawer, TSlideShift& Shift) {
  if (!Filter || Items.size() != 3 || !Items[0] || !Items[1] || MotionBlurFrames >= 2 || UnsharpAmount > 0)
    return false;
  const auto* In = dynamic_cast<const TKivSlide*>(Items[1]);
  const TFloatSize Size = In ? In->Size : ScreenState.SceneSize;
  if (!Drawer->FilteredIsShift(Items[0], Items[1], Filter, StateFor(Drawer, Items[0], false), Size, Shift))
    return false;
  // A slide moved by a fraction of a pixel is its frame alone resampled only
  // when its picture's texels lie on that frame's pixels.
  auto Whole = [](const TFloatPoint& P) { return P.X == std::floor(P.X) && P.Y == std::floor(P.Y); };
  auto OnPixels = [](TDrawItem* Item) {
    auto* Slide = dynamic_cast<TKivSlide*>(Item);
    return Slide && Slide->PictureOnPixels();
  };
  // With B at (12.5, 0) the incoming slide must have its picture on pixels; at (12, 0) the offset
  // alone suffices.
  return (!Shift.MovesA || Whole(Shift.A) || OnPixels(Items[0])) && (Whole(Shift.B) || OnPixels(Items[1]));
}

bool TRootItem::IsMask(T3DDrawer* Drawer, TSlideMask& Mask) {
  if (!Filter || Items.size() != 3 || !Items[0] || !Items[1] || MotionBlurFrames >= 2 || UnsharpAmount > 0)
    return false;
  return Drawer->FilteredIsMask(Items[0], Items[1], Filter, StateFor(Drawer, Items[0], false), Mask);
}

void TRootItem::ShowAlone(int32_t Index) {
  // The last slot is the overlay, so its index is refused as well.
  if (Index < 0 || std::size_t(Index) + 1 >= Items.size()) return;
  const std::size_t I = std::size_t(Index);
  // The list copies both pointers before Items is overwritten. The slide's pass offset moves to
  // slot 0 with it, where SetSubFrameTime looks it up.
  Items = {Items[I], Items.back()};
  ItemOffsets = {I < ItemOffsets.size() ? ItemOffsets[I] : 0, 0};
  Filter = nullptr;
  InTransition = false;
  FilterChanged = true;
}

void TRootItem::SetSubFrameTime(double Offset, double SavedPhase) {
  if (Filter && Items.size() >= 2) Filter->Phase = SavedPhase + Offset;
  // Slides of later passes run on the first pass's time line.
  for (std::size_t I = 0; I + 1 < Items.size(); ++I)
    if (auto* Slide = dynamic_cast<TKivSlide*>(Items[I])) {
      // For a slide with pass offset 60000, show time 65000 and sub-frame offset 8 give local time
      // 5008. The clamp below keeps sub-frames from running past the slide's end.
      const double Local = Time + Offset - (I < ItemOffsets.size() ? ItemOffsets[I] : 0);
      Slide->SetTime(std::min(Local, Slide->GetTimes(kfo_SlideEnd)), false, true);
    }
}

void TRootItem::DrawTo(T3DDrawer* Drawer) {
  // Must come before the sub-frames, which overwrite Filter->Phase; otherwise a shifted phase
  // would be remembered.
  MarkDrawn();
  const bool UseShader = Drawer->CanUseShader() == sha_Ok;
  const bool Unsharp = UnsharpAmount > 0 && UseShader;
  if (MotionBlurFrames < 2 || !UseShader) {
    DrawFrame(Drawer, Unsharp);
    return;
  }
  // Each sub-frame adds its offset to this fixed phase, so offsets do not pile up: 100 with
  // offsets 8 and 16 gives 108 and 116.
  const double SavedPhase = Filter ? Filter->Phase : 0;
  Drawer->StartMotionBlur();
  for (const TMotionBlurSubFrame& F : GetMotionBlurSubFrames()) {
    SetSubFrameTime(F.Offset, SavedPhase);
    DrawFrame(Drawer, Unsharp);
    Drawer->MotionBlurStep(F.Weight, F.Factor);
  }
  Drawer->EndMotionBlur();
}

std::vector<TMotionBlurSubFrame> TRootItem::GetMotionBlurSubFrames() const {
  std::vector<TMotionBlurSubFrame> Frames;
  if (MotionBlurFrames < 2) return Frames;
  const double Weight = 1 / MotionBlurWeight;
  const double Step = double(MotionBlurFade) / MotionBlurFrames;
  double Offset = 0;
  // A fade no longer than one step leaves the last sub-frame alone.
  while (Step > 0 && MotionBlurFade - Step > Offset) {
    Frames.push_back({Offset, Weight, 1});
    Offset += Step;
  }
  // For 5 frames over 40 ms the offsets are 0, 8, 16, 24 and 32, each with weight 1/8. The last
  // factor is 8/5, which brings the sum of 5/8 back to 1.
  Frames.push_back({Offset, Weight, MotionBlurWeight / MotionBlurFrames});
  return Frames;
}
