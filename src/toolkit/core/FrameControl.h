#pragma once
// The base of every control, panel, editor, list and window content.
//
// A control is a frame handler bound to one frame. It adds a parent and an
// ordered list of child controls (tab order; paint order is the frames'),
// a name, an enable mode (following the parent unless set), a size, the
// focus path (Focused marks the chain from a focused root down the active
// children; the deepest control gets the keys), tab stops with Tab and arrow
// navigation at the root, design-pixel scaling through the control styles,
// a font inherited down the tree, and its event list with attached tags.
//
// Input comes in through the frame device (DoMouseHitTest, DoMouse,
// DoMouseLeave) and the window's key entry (PerformKeyboard on the root);
// notifications go out as the events of ControlEvents.h. A method that
// calls out holds a reference to its control while it runs; controls freed
// during dispatch are released when the dispatch ends (DeferredFree.h).
// Main thread only.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/Events.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameHandler.h"

class TColorStyles;
class TControlStyles;
class TFrameControl;
class TKeyboardData;
class TList;
class TStylesStore;

enum TEnableMode : uint8_t { em_Parent, em_Enable, em_Disable };
enum TTabStopMode : uint8_t { tsm_Tab, tsm_Arrows };
using TTabStopModeSet = uint8_t;  // bit n for mode n
inline constexpr TTabStopModeSet TabStopModes(bool Tab, bool Arrows) {
  return TTabStopModeSet((Tab ? 1u : 0u) | (Arrows ? 2u : 0u));
}
enum TBiDiMode : uint8_t { bdm_Parent, bdm_R2L, bdm_L2R, bdm_Auto };

struct TMargins {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TMargins Margins(int32_t L, int32_t T, int32_t R, int32_t B);
bool IsEqualMargins(const TMargins& A, const TMargins& B);

// A control's event list with the objects attached to it (freed with it).
class TEventsWithTags : public TEvents {
public:
  explicit TEventsWithTags(TRefObject* AOwner) : TEvents(AOwner, 16) {}
  TList* Tags = nullptr;  // owned with its items, made on first use
  TList* GetTags();

protected:
  void Dispose() override;
};

struct TFrameControlsList {
  std::vector<TFrameControl*> Items;
  int32_t Count() const { return int32_t(Items.size()); }
  TFrameControl* GetControl(int32_t I) const { return I >= 0 && I < Count() ? Items[size_t(I)] : nullptr; }
  // -1 unless Control's parent uses this list and Control sits at its Index.
  int32_t IndexOf(const TFrameControl* Control) const;
};

class TFrameControl : public TFrameHandler {
public:
  // The control on Frame (usually a frame just made by the parent's
  // AddFrame); the parent is the control of the nearest frame above, and
  // the control takes its place in the parent's list in frame order.
  explicit TFrameControl(TDrawFrame* AFrame);

  TByteString Name;
  TFrameControl* Parent = nullptr;
  int32_t Index = -1;
  bool FreedByParent = false;
  TFrameControlsList Children;  // each holds the reference its creator gave
  TFrameControl* ActiveChild = nullptr;
  bool Focused = false;
  bool TabStop = false;
  bool AcceptWheel = true;
  TEnableMode EnableMode = em_Parent;
  int32_t Width = 0, Height = 0;
  TEventsWithTags* Events = nullptr;  // owned, made on first use
  // The text baseline from the top (y of the text's base line); negative
  // when the control has none. Captions place embedded controls by it.
  int32_t Baseline = -1;

  // Frame handler slots.
  void DoBeforeSetOrigin() override;
  void DoAfterSetOrigin() override;
  void DoRefresh(TPaintRgn& Rgn) override;
  int32_t DoMouseHitTest(TMouseData* M) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void PerformAnimate() override;

  virtual void DoEnableChange();
  virtual void DoVisibleChange();
  // Negative sizes become 0.
  virtual void DoAdjustSize(int32_t& W, int32_t& H);
  virtual void DoBeforeSetSize();
  virtual void DoAfterSetSize();
  virtual void DoFocusChange();
  virtual void DoActiveChange(bool Active);
  virtual void DoBeforeActiveChildChange();
  virtual void DoAfterActiveChildChange();
  virtual void DoAddChildNotify(TFrameControl* Child);
  virtual void DoRemoveChildNotify(TFrameControl* Child);
  virtual void DoAnimate();
  virtual void DoChange(TRefObject* Sender);
  virtual void DoClick();
  virtual bool GetTabStop() { return TabStop; }
  virtual void SetTabStop(bool Value) { TabStop = Value; }
  virtual TTabStopModeSet GetTabStopMode() { return TabStopModes(true, true); }
  virtual void DoKeyboard(TKeyboardData* Data);
  // Event 15; at a root an unhandled key then moves the focus.
  virtual void DoKeyboardAfter(TKeyboardData* Data);
  virtual TFontParams GetControlFont();
  virtual void DoParentFontChange(bool& Propagate) { (void)Propagate; }
  // The parent's; nil at a root (the window's root control overrides it).
  virtual TControlStyles* GetControlStyles();
  virtual TDrawFrame* AddFrame();
  virtual int32_t HitTest(int32_t X, int32_t Y);
  virtual int32_t GetRequiredWidth() { return Width; }
  virtual int32_t GetRequiredHeight(int32_t W) {
    (void)W;
    return Height;
  }

  // Frees the children (in list order).
  void Clear();
  bool Insert(int32_t AIndex, TFrameControl* Control);
  TFrameControl* Delete(int32_t AIndex);
  // Moves the control within its parent's list (tab order), not its frame.
  void SetIndex(int32_t NewIndex);
  TFrameControl* FirstChild() const { return Children.GetControl(0); }
  TFrameControl* LastChild() const { return Children.GetControl(Children.Count() - 1); }
  TFrameControl* Next() const { return Parent ? Parent->Children.GetControl(Index + 1) : nullptr; }
  TFrameControl* Prev() const { return Parent ? Parent->Children.GetControl(Index - 1) : nullptr; }
  TFrameControl* GetRoot();
  String GetName() const { return Name.ToString(); }
  void SetName(const String& S);

  bool GetVisible() const;
  void SetVisible(bool Value);
  bool GetEnabled() const;
  void SetEnableMode(TEnableMode M);
  void SetEnabled(bool B) { SetEnableMode(B ? em_Parent : em_Disable); }
  void SetSize(int32_t W, int32_t H);
  void SetSizeProp(const TSize& S) { SetSize(S.cx, S.cy); }
  TPoint GetOrigin() const;
  void SetOrigin(int32_t X, int32_t Y);
  void SetOriginProp(const TPoint& P) { SetOrigin(P.X, P.Y); }
  TRect GetBounds() const;
  void SetBoundsRect(const TRect& R);
  // W = 0x80000001 takes GetRequiredWidth; sizes to (W, GetRequiredHeight(W))
  // and returns that height.
  int32_t Format(int32_t W);
  TPoint ClientToAbsolute(int32_t X, int32_t Y);
  // Design pixels to device pixels (halves to even); scale 1 outside a
  // window.
  int32_t IScale(double V);
  int32_t IScaleX(double V) { return IScale(V); }
  int32_t IScaleY(double V);

  TEvents* GetEvents();
  TList* GetTags();
  // The first tag Match accepts, or nil.
  TRefObject* FindTagIf(bool (*Match)(TRefObject*)) const;
  template <class T>
  T* FindTag() const {
    return static_cast<T*>(FindTagIf([](TRefObject* O) { return dynamic_cast<T*>(O) != nullptr; }));
  }
  // Takes Tag out of the tags without freeing it (a helper being freed
  // first); nothing when it is not there.
  void RemoveTag(TRefObject* Tag);
  bool IsEventAssigned(int32_t ID) const;
  void PerformEvent(int32_t ID, TRefObject* Data);

  void SetActiveChild(TFrameControl* Child);
  void SetFocus();
  void PerformFocusChange(bool F);
  void PerformActiveChange(bool Active);
  void UpdateMouse();
  void PerformKeyboard(TKeyboardData* Data);
  // Tab and arrow focus moves; see the class comment.
  void ProcessKeyboardFocusChange(TKeyboardData* Data);
  // Rebinds the control and its subtree onto NewFrame (children on fresh
  // child frames); returns the old frame for the caller to free.
  TDrawFrame* MoveTo(TDrawFrame* NewFrame);
  void PerformParentFontChange();
  void PerformControlFontChange();

protected:
  void Dispose() override;

private:
  void LeaveParent();
};

// A reference that keeps Control alive while a method calls out; none for
// a control already being disposed.
inline TRef<TFrameControl> HoldControl(TFrameControl* Control) {
  return Control && Control->RefCount() > 0 ? TRef<TFrameControl>::Share(Control) : TRef<TFrameControl>();
}

// A container that paints nothing.
class TGroupControl : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  void DoRefresh(TPaintRgn&) override {}
};

TPoint AbsoluteToClient(TFrameControl* Control, int32_t X, int32_t Y);
TPoint AbsoluteToClient(TFrameControl* Control, const TPoint& P);
// Moves Control so that its origin lands on the absolute point.
void SetAbsolutePos(TFrameControl* Control, int32_t X, int32_t Y);
// Depth first, Root first; nil when none.
TFrameControl* FindCtrlByID(TFrameControl* Root, const String& ID, bool IgnoreCase);
TFrameControl* GetRootControl(TFrameControl* Control);
bool AnimatePulse(TFrameControl* Control);
// Children first in list order, then Control's HitTest; visibility is not
// considered. P gets the hit point in the found control's coordinates.
TFrameControl* HitTestCtrlSubtree(TFrameControl* Control, int32_t X, int32_t Y, TPoint& P, int32_t& Hit);
void SimulateKeyboard(TFrameControl* Control, TKeyboardData* Data);
// The styles of the nearest control at or above Frame; nil without one.
TControlStyles* GetFrameStyles(TDrawFrame* Frame);
// Each colour channel c becomes the store's range colour at c / 255.
TFColorA AdaptColorA(TStylesStore* Store, const TFColorA& Color);
// The colour styles of the current DARKMODE at scale 0, kept per mode.
TColorStyles* DefColorStyles();
