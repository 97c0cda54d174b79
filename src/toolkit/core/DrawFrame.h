#pragma once
// The frame tree: the retained tree every window paints.
//
// A frame is a bare node: a place in its parent (Origin), an optional clip
// rectangle, flags and an ordered list of children, bound to at most one
// handler (FrameHandler.h) that paints it and answers the mouse. The root
// belongs to a frame device (FrameDevice.h) that collects invalidations.
//
// Two passes run over the tree, both driven by the frame form:
// - update (Update): walks the frames marked dff_Changed (or whole subtrees
//   whose place or clip changed), recomputes their device position, shared
//   clip reference and paint region, and invalidates what became visible or
//   moved. Setters never paint: they mark the frame (Refresh, SendChanged).
// - paint (Paint): visits visible frames in index order (later children
//   paint over earlier ones) with the surface origin and clip pushed per
//   frame and restored on exit, and calls DoPaint of the handlers whose
//   region the surface reports visible.
// Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/text/TextElement.h"
#include "toolkit/core/PaintRgn.h"

class TDrawSurfaceEx;
class TFrameDevice;
class TFrameHandler;
class TMouseData;

enum TDrawFrameFlag : uint8_t {
  dff_Changed,    // the frame or something below needs the next update pass
  dff_Refreshed,  // the handler's paint region must be recomputed and repainted
  dff_Moved,      // the origin changed since the last update pass
  dff_Visible,
  dff_Clipped,    // clips itself and its children to ClipRect
  dff_RgnIn,      // part of the paint region lies inside the effective clip
  dff_RgnOut,     // part of it lies outside
};

struct TDrawFrameFlagsSet {
  uint8_t Bits = 0;
  bool Has(TDrawFrameFlag F) const { return (Bits >> F) & 1u; }
  void Include(TDrawFrameFlag F) { Bits = uint8_t(Bits | (1u << F)); }
  void Exclude(TDrawFrameFlag F) { Bits = uint8_t(Bits & ~(1u << F)); }
  void Set(TDrawFrameFlag F, bool V) { V ? Include(F) : Exclude(F); }
};

class TDrawFrame : public TRefObject {
public:
  TFrameDevice* Device = nullptr;  // nil once detached
  TDrawFrame* Parent = nullptr;
  int32_t Index = 0;
  std::vector<TDrawFrame*> Children;  // owned
  TFrameHandler* Handler = nullptr;   // not owned: the handler owns its frame
  TDrawFrameFlagsSet Flags;
  TPoint Origin;
  TRect ClipRect;          // own coordinates, used with dff_Clipped
  TPoint AbsPos;           // device position of the origin at the last update pass
  TClipRef* ClipRef = nullptr;  // effective clip (device) at the last update pass; nil when not laid out
  TPaintRgn PaintRgn;      // own coordinates

  int32_t ChildCount() const { return int32_t(Children.size()); }
  TDrawFrame* GetChild(int32_t I) const {
    return I >= 0 && I < ChildCount() ? Children[size_t(I)] : nullptr;
  }

  // A new visible, unbound child at Index (0..ChildCount), else nil.
  TDrawFrame* Insert(int32_t AIndex);
  // Next to Frame when it is a child; else at the end (after) or the start
  // (before).
  TDrawFrame* InsertAfter(TDrawFrame* Frame);
  TDrawFrame* InsertBefore(TDrawFrame* Frame);
  // Removes the child and returns it (not freed); nil out of range.
  TDrawFrame* Delete(int32_t AIndex);
  TDrawFrame* FirstChild() const { return GetChild(0); }
  TDrawFrame* LastChild() const { return GetChild(ChildCount() - 1); }
  TDrawFrame* Next() const { return Parent ? Parent->GetChild(Index + 1) : nullptr; }
  TDrawFrame* Prev() const { return Parent ? Parent->GetChild(Index - 1) : nullptr; }
  // Frees all children: handlers detached, subtrees cleared, the device not
  // told.
  void Clear();

  void SetOrigin(int32_t X, int32_t Y);
  void SetOriginPoint(const TPoint& P) { SetOrigin(P.X, P.Y); }
  bool GetClipped() const { return Flags.Has(dff_Clipped); }
  void SetClipped(bool Value);
  void SetClipRect(const TRect& R);
  void SetClip(const TRect& R, bool Clipped);
  static bool GetVisible(const TDrawFrame* F) { return F && F->Flags.Has(dff_Visible); }
  bool GetVisible() const { return Flags.Has(dff_Visible); }
  void SetVisible(bool Value);
  // The handler's region must be recomputed and repainted.
  void Refresh();
  // Marks the path to the root for the next update pass.
  void SendChanged();
  // Invalidates the visible painted area at its last laid-out place.
  void Invalidate();
  // Laid out by the last update pass.
  bool IsLaidOut() const { return ClipRef != nullptr; }

  // The update pass with the frame at device position P and device clip R.
  void Update(const TPoint& P, const TRect& R);
  // The paint pass.
  void Paint(TDrawSurfaceEx* Surface);

  // The device's UpdateMouse on the root of the tree.
  void UpdateMouse();
  void PerformMouse(TMouseData* MouseData);
  void PerformMouseLeave();

  TDrawFrame* GetRoot();
  TPoint GetAbsolutePos();
  TPoint ClientToAbsolute(const TPoint& P);
  TPoint AbsoluteToClient(const TPoint& P);
  // The device's AllocText; nil without a device.
  TTextElement* AllocText(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                          TRunDirectionOverride Direction);
  TFontSize GetFontSize(const TFontParams& Font);
  // With the device's ScaleY above 0 the size is first taken as
  // size x Scale / ScaleY.
  TFontSize GetFontSizeEx(const TFontParams& Font, float Scale);

protected:
  // Leaves the device, the parent and the handler; clears the subtree.
  void Dispose() override;

private:
  friend class TFrameHandler;
  friend class TFrameDevice;
  struct TUpdateContext;
  void UpdateFrame(TUpdateContext& C, bool Forced);
  void UpdateInOut();
  void ResetHidden();
  void ResetPaintRgn();
  void ClearChildren(bool Detach);
};
