#pragma once
// Keeps one control glued to chosen sides of another control at fixed
// margins, even when the two have different parents: positions are
// compared in window coordinates (AbsoluteBounds). The anchor listens to
// the destroy, size and origin events of both controls. When the reference
// moves or is resized the anchored control follows; when the anchored
// control is moved or sized by anyone else, its new place becomes the new
// margins. The anchor is in no tag list by itself: its creator keeps it
// (dialogs add it to the anchored control's tags). Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "toolkit/core/ControlSides.h"

class TFrameControl;

class TFrameAnchor : public TEventHandler {
public:
  // Measures the margins, so the anchored control keeps its present place
  // until margins are set.
  TFrameAnchor(TFrameControl* AReference, TFrameControl* AAnchored, TSides ASides);

  TFrameControl* Reference = nullptr;
  TFrameControl* Anchored = nullptr;
  TSides Sides = 0;
  // Left, top: offsets of the anchored control's left and top edges from
  // the reference's; right, bottom: distances of its right and bottom
  // edges from the reference's right and bottom edges.
  TRect Margins;

  // Stores the sides and measures the margins again.
  TFrameAnchor* SetSides(TSides ASides);
  TFrameAnchor* SetMargins(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  // Margins 0: with all four sides the anchored control covers the
  // reference exactly.
  TFrameAnchor* SetClient() { return SetMargins(0, 0, 0, 0); }
  void GetMarg();
  void SetMarg(const TRect& M);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

TFrameAnchor* AllocAnchor(TFrameControl* AReference, TFrameControl* AAnchored, TSides ASides);
