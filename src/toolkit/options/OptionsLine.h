#pragma once
// One row of an option list and the row layouts.
//
// A row is a horizontal run of cells placed at the column positions of its
// layout (TOptionsLineFormat): cell i spans from GetItemPos(i) to
// GetItemPos(i + 1), so the last cell reaches the right edge of the client
// area. Rows never take the mouse themselves. Main thread only.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/options/OptionsProp.h"

class TFrameOptionsList;

// One row layout: left edges of the cells in device pixels relative to the
// list's client area.
class TOptionsLineFormat : public TRefObject {
public:
  std::vector<int32_t> Positions;  // capacity 4, then doubled
  int32_t Count = 0;
  // A cell's left edge never lies right of a later position of the layout.
  bool KeepOrder = false;

  void Add(int32_t Position);
  void Clear() { Count = 0; }
};

// The rectangle (container coordinates) a row brings into view.
using TGetBoundsEvent = TObjectMethod<TOptionsLine*, TRect&>;

class TOptionsLine : public TFramePanel {
public:
  explicit TOptionsLine(TDrawFrame* AFrame);

  TFrameOptionsList* Owner = nullptr;
  int32_t Index = -1;
  std::vector<TOptionsProp*> Values;  // capacity 16, then doubled
  int32_t Count = 0;
  uint32_t AnimStart = 0, AnimDelay = 0;
  bool AnimVisible = false;
  bool AnimPending = false;  // a delayed visibility change waits
  TGetBoundsEvent OnGetBounds;
  int32_t FormatIndex = 0;
  int32_t Group = 0;

  // A new cell made by Alloc at the end; Text and Value given when not
  // empty.
  TOptionsProp* Add(TOptionsValueAllocFunc Alloc, const String& Text, const String& Value);
  // The same at 0..Count; nil for any other index.
  TOptionsProp* Insert(int32_t AIndex, TOptionsValueAllocFunc Alloc, const String& Text, const String& Value);
  bool InsertValue(int32_t AIndex, TOptionsProp* Cell);
  bool DeleteProp(int32_t AIndex, bool Realign);
  // Nil for an index outside 0..Count-1.
  TFrameControl* GetCtrl(int32_t AIndex);
  TOptionsProp* GetProp(int32_t AIndex) { return AIndex >= 0 && AIndex < Count ? Values[size_t(AIndex)] : nullptr; }
  int32_t GetItemPos(int32_t AIndex);
  void Realign();
  // Brings the row into view (only while the list's scroll bar shows).
  void ToScreen();

  void DoAnimate() override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
};
