#pragma once
// The draw item that composes one output frame of a show: the outgoing
// slide, the incoming slide and the transition between them, and on top the
// overlay item or, without one, the hider (the bars outside the slide's view
// port in the show's hider colour). Unsharp masking and motion blur apply to
// the whole frame.
//
// SetParams prepares a frame from the slide cache's containers and the show
// clock; DrawTo draws it. The items belong to the containers: a root item
// must not be drawn after its containers went without a new SetParams. One
// thread at a time.

#include <cstdint>
#include <vector>

#include "gpu/Device3DTypes.h"
#include "gpu/filters/DrawItem.h"
#include "graphics/core/ColorTypes.h"

class TDrawContainer;
class TKivFilter;
class T3DDrawer;
struct TSlideShift;
struct TSlideMask;

// One motion-blur sub-frame: its time after the frame's, and the weights
// handed to the compositor's accumulation step.
struct TMotionBlurSubFrame {
  double Offset;
  double Weight;
  double Factor;
};

class TRootItem : public TDrawItem {
public:
  explicit TRootItem(bool AShowHider);

  // The items or the transition's phase differ from those of the last drawn
  // frame: every SetParams until the next draw compares with that frame.
  bool FilterChanged = false;
  bool Changed2 = false;       // cleared with FilterChanged, reported by GetModified
  std::vector<TDrawItem*> Items;      // bottom to top, the last the overlay slot; not owned
  std::vector<TDrawItem*> PrevItems;  // the items of the last drawn frame
  bool ShowHider = false;
  TKivFilter* Filter = nullptr;  // the transition of the frame; not owned
  double FilterPhase = 0;  // the transition's phase in the last drawn frame
  double Time = 0;  // the show time of the newest visible slide
  bool InTransition = false;
  TScreenState ScreenState;  // copied in by the owner before each frame
  TFColor HiderColor{0, 0, 0};
  float UnsharpAmount = 0;
  int32_t MotionBlurFrames = 0;  // 0 or 1: no motion blur
  double MotionBlurWeight = 1;   // the smallest power of two not below MotionBlurFrames
  int32_t MotionBlurFade = 0;    // milliseconds the sub-frames cover
  double TimeOffset = 0;         // added to every container's clock time

  // Sets the number of sub-frames and their weight.
  void SetMotionBlurFrames(int32_t Frames);
  // Prepares the frame of the containers (ascending by slide index) at
  // their clock's time; False when nothing is visible.
  bool SetParams(TDrawContainer* const* Containers, int32_t Count, TDrawItem* Overlay, bool Flag);
  void DrawTo(T3DDrawer* Drawer) override;
  bool GetModified() override;
  int32_t GetCount() const { return int32_t(Items.size()); }
  TDrawItem* GetItem(int32_t Index) const { return Items[std::size_t(Index)]; }

  void Clear();
  void RememberItems() { PrevItems = Items; }
  // The current items and phase become what later SetParams calls compare
  // with; DrawTo calls it (the encoder sets the time more than once before
  // it decides to draw, and none of those calls may use up a change).
  void MarkDrawn();
  void SetItem(int32_t Index, TDrawItem* Item);
  void SetFilter(TKivFilter* AFilter);
  void DrawHider(T3DDrawer* Drawer);
  // Whether the frame is a plain dissolve of its two slides: the outgoing
  // slide drawn as alone and the incoming one over it as alone with one
  // opacity (Alpha 0..255; T3DDrawer::FilteredIsDissolve), without motion
  // blur or unsharp masking, so its pixels are those of the two slides'
  // frames alone mixed by Alpha.
  bool IsDissolve(T3DDrawer* Drawer, uint8_t& Alpha);
  // Whether the frame moves its two slides whole, each drawn as alone, by
  // Shift's offsets (T3DDrawer::FilteredIsShift: a push or a slide), without
  // motion blur or unsharp masking; a slide moved by a fraction of a pixel
  // has its picture's texels on its pixels (TKivSlide::PictureOnPixels).
  // The item over the slides is drawn where it stands.
  bool IsShift(T3DDrawer* Drawer, TSlideShift& Shift);
  // Whether the frame shows one of its two slides as it stands and the
  // other through transparency triangles over its own place, each as drawn
  // alone (T3DDrawer::FilteredIsMask: a wipe, a shape, a clock hand, a
  // broom), without motion blur or unsharp masking. The item over the slides
  // is drawn where it stands.
  bool IsMask(T3DDrawer* Drawer, TSlideMask& Mask);
  // Makes the frame the slide at Index alone under the top item, without the
  // transition (until the next SetParams).
  void ShowAlone(int32_t Index);
  // The sub-frames DrawTo accumulates (none without motion blur).
  std::vector<TMotionBlurSubFrame> GetMotionBlurSubFrames() const;
  // ScreenState; a slide gets its own size, centred in the state's view.
  TScreenState GetItemScreenState(TDrawItem* Item) const;

private:
  // Pass offsets of the slides among Items (parallel to Items).
  std::vector<double> ItemOffsets;

  void DrawFrame(T3DDrawer* Drawer, bool Unsharp);
  void SetSubFrameTime(double Offset, double SavedPhase);
  TScreenState StateFor(T3DDrawer* Drawer, TDrawItem* Item, bool Unsharp) const;
};
