#pragma once
// The trim bar: a time line of Duration units with a selected segment
// (StartTime to EndTime) and a position marker, edited by dragging the start
// handle, the end handle, the marker or the whole segment.
//
// From top to bottom the control shows the marker row, the band of track
// and selection and the handle row, drawn from five built-in pictures that
// are scaled once, at creation, and composed into a 24-bit buffer of the
// control's size. The buffer is recomposed only when a value, the enabled
// state or the size changed (Dirty), and after a move only in the columns
// the moved parts left and reached; painting draws the part it shows as one
// image (the drawer keeps the texture of that picture between paints). The
// rows under the movable parts (the background with the track,
// and with the selection over it when its stretched columns are all alike)
// are composed once per size and colour and copied from then on.
//
// Times are plain integers in the owner's unit; the editor only maps them to
// pixels and back. A zero or negative duration, or a control no wider than
// its two handles, maps every time to the start of the track and every
// pixel to time 0. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TImage;
class TMouseData;
class TSysBitmap;

class TFrameSegmentEditor : public TFrameControl {
public:
  enum : int32_t { PartMarker = 0, PartStart = 1, PartEnd = 2, PartTrack = 3, PartSelection = 4, PartSegment = 4 };

  TFrameSegmentEditor(TDrawFrame* AFrame, const TSize& ASize);

  TSysBitmap* Parts[5] = {};      // BGRA8, owned, scaled at creation
  TSysBitmap* Drawn[5] = {};      // BGRA8, owned: marker and handles as drawn (stretched to their size)
  TSysBitmap* Buffer = nullptr;   // BGR8 of the control's size, owned
  // BGR8 of the buffer's size, owned: the background with the track, and
  // the same with the selection stretched over every column (made only when
  // the selection's columns are all alike). Made again when the size or the
  // colour changes.
  TSysBitmap* Base = nullptr;
  TSysBitmap* BaseSelected = nullptr;
  int32_t DragPart = -1;          // -1 none, 0 marker, 1 start, 2 end, 4 segment
  int32_t Duration = 10000;
  int32_t StartTime = 1000;
  int32_t EndTime = 5000;
  int32_t Position = 0;
  int32_t DragLength = 0;         // EndTime - StartTime at a segment press
  int32_t GrabOffset = 0;         // press x minus the hit part's left edge
  bool Dirty = true;
  TFColorA Color;
  TNotifyEvent OnEndDrag;    // sender: the editor
  TNotifyEvent OnStartDrag;  // sender: the press's TMouseData
  TNotifyEvent OnChange;     // sender: the editor, after each drag move
  int32_t ComposeCount = 0;       // times the buffer was composed, wholly or in part
  TRect Pending{};                // to recompose before the next paint (Dirty: all)
  TRect LastComposed{};           // the area the last composition wrote

  // Unchecked; the segment and the marker keep their times.
  void SetDuration(int32_t Value);
  // min(clamp(T), EndTime).
  void SetStartTime(int32_t T);
  // max(StartTime, clamp(T)).
  void SetEndTime(int32_t T);
  void SetPosition(int32_t T);
  // Start at least 0, end at least the start; nothing clamped to Duration.
  void SetParams(int32_t AStart, int32_t AEnd, int32_t ADuration);
  void SetColor(const TFColorA& C);
  // 0 below 0, else at most Duration (0 for a negative duration).
  int32_t Clamp(int32_t T) const;
  int32_t GetX(int32_t T) const;
  int32_t GetTime(int32_t X) const;
  TRect GetRect(int32_t Part) const;
  void StartDrag(TMouseData* M);
  void EndDrag();
  void CreateBufferIfNeeded();
  void FillBuffer();
  // Recomposes Area of the buffer (clipped to it) from the current values.
  void ComposeArea(TRect Area);

  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoEnableChange() override;

protected:
  void Dispose() override;

private:
  int32_t PartW(int32_t N) const;
  int32_t PartH(int32_t N) const;
  void Changed();
  // After a move of the marker or the segment's ends: the parts' old and
  // new places become Pending and are repainted.
  void Moved();
  TRect ComposedParts[5] = {};  // each part's rectangle as the buffer shows it
  bool SelectionColumnsAlike = false;  // the selection picture's rows are each one colour
  TFColorA BaseColor;                  // the background Base was made with
  // The picture painting draws: one over Buffer, which it holds a reference
  // to, made again with the buffer; owned. Announced as changed after each
  // composition, so the drawer keeps its texture and writes it again only
  // when it draws from it.
  TImage* BufferImage = nullptr;
  int32_t PaintedCompose = 0;  // ComposeCount when BufferImage was last drawn
  // Base and BaseSelected for the buffer's size and the current colour.
  void MakeBases();
};

// A new editor on Frame of the given size and name.
TFrameSegmentEditor* AllocSegmentEditor(TDrawFrame* Frame, const TSize& Size, const String& Name);
