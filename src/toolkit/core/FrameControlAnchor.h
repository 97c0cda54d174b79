#pragma once
// Keeps a control at fixed distances from chosen sides of its parent, or
// docks it to a side of the parent (top, bottom, left, right or the client
// area that the docks leave), when the parent is resized. The anchor lives
// in the control's tags and listens to the parent's size event and to the
// control's own size and origin events: a move or resize by anyone but the
// anchor records the new distances. Main thread only.

#include <cstdint>

#include "base/Events.h"

class TFrameControl;

enum TAnchorType : uint8_t { akLeft, akTop, akRight, akBottom };
using TControlAnchors = uint8_t;  // bit n for anchor type n
inline constexpr TControlAnchors AnchorBit(TAnchorType A) { return TControlAnchors(1u << A); }
inline constexpr bool HasAnchor(TControlAnchors Set, TAnchorType A) { return (Set >> A) & 1u; }
inline constexpr TControlAnchors ALLANCHORS = 0x0F;

enum TControlAlign : uint8_t { alNone, alClient, alLeft, alTop, alRight, alBottom };

// The anchors SetControlAlign gives an alignment.
TControlAnchors DefaultAlignAnchors(TControlAlign Align);

class TFrameControlAnchor : public TEventHandler {
public:
  // Adds itself to the control's tags; the control must have a parent.
  explicit TFrameControlAnchor(TFrameControl* AControl);

  TFrameControl* Control = nullptr;
  TControlAnchors Anchors = 0;
  TControlAlign Align = alNone;
  int32_t Left = 0, Top = 0;  // the control's origin when last recorded
  int32_t RightGap = 0;       // parent width - control width - control x
  int32_t BottomGap = 0;      // parent height - control height - control y
  bool InRealign = false;

  // With a new anchor set: stores it, records the distances and stores
  // Align. An unchanged anchor set changes nothing, Align included.
  void SetAnchors(TControlAnchors AAnchors, TControlAlign AAlign);
  void ResetDiff();
  // The height for top and bottom docks, else the width.
  int32_t GetAlignedSize() const;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void UpdateGaps();
  void Reanchor();
  void RealignSiblings();
};

// The first anchor among the control's tags; with Create a new one when
// there is none. Nil for a nil control.
TFrameControlAnchor* GetFrameControlAnchor(TFrameControl* Control, bool Create);
void SetControlAnchorsAlign(TFrameControl* Control, TControlAnchors Anchors, TControlAlign Align);
void SetControlAlign(TFrameControl* Control, TControlAlign Align);
