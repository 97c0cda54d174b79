#pragma once
// A small styled control with the five mouse states "def", "hot", "press"
// (held, mouse off it), "down" (held, mouse over it) and "disabled": the
// scroll bar's thumb and the radio button's round mark.
//
// The state view is rebuilt lazily before a refresh or paint; the view of
// state "hittest" is rebuilt on every size change and decides where the
// thumb takes the mouse. While held, the thumb asks OnMove for its next
// origin; a disabled thumb tracks hot and pressed but shows "disabled",
// never moves and asks for the default cursor.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/core/FrameControl.h"

class TCustomStyle;
class TImage;
class TStageView;
class TStyleState;

enum TThumbFlag : uint8_t { tf_Hot, tf_Pressed };
// Scoped: the caret moves of the text input (TCaretMove) own cm_None.
enum class TClickMode : uint8_t { cm_None, cm_MouseUp, cm_MouseDown };

// (var X, var Y): the proposed origin, which the handler may change.
using TThumbMoveProc = TObjectMethod<int32_t&, int32_t&>;

class TStyledThumb : public TFrameControl {
public:
  TStyledThumb(TDrawFrame* AFrame, TCustomStyle* AStyle);

  TCustomStyle* Style = nullptr;  // the owner's, not owned
  TStyleState* State = nullptr;   // nil before the first update
  TStageView* View = nullptr;     // owned reference
  TStageView* HitView = nullptr;  // owned reference
  bool ViewDirty = false;
  uint8_t MouseState = 0;         // bits of TThumbFlag
  TPoint DragOffset;              // absolute mouse position less the origin at the press
  TImage* Image = nullptr;        // one reference; drawn over the face
  int32_t Cursor = 0;             // shown over the enabled thumb
  TThumbMoveProc OnMove;
  TClickMode ClickMode = TClickMode::cm_None;

  bool IsHot() const { return MouseState & (1u << tf_Hot); }
  bool IsPressed() const { return MouseState & (1u << tf_Pressed); }
  // The state name of the thumb's flags.
  const char16_t* StateName() const;
  void UpdateState();
  // Rebuilds a dirty view; true when a view exists.
  bool UpdateView();
  // A new reference to Image (nil releases); repaints unless nothing changes.
  void SetImage(TImage* AImage);

  void DoAfterSetSize() override;
  void DoEnableChange() override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;

protected:
  void Dispose() override;

private:
  // M nil: the mouse left.
  void ProcessMouse(TMouseData* M, int32_t X, int32_t Y);
};
