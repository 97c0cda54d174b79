/*
 * Paints up to four filled strips along its edges and takes its size from its parent. The
 * constructor subscribes to the parent's size event in any case, and EventProc acts on it only
 * while AutoSize is on. The setters store a changed value and call Refresh; DoPaint later reads
 * what they stored.
 */
#include "toolkit/core/FrameBorder.h"

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"

TFrameBorder::TFrameBorder(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  if (TControlStyles* S = GetControlStyles()) Color = S->DefColor;
  if (Parent) {
    Parent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
    FollowParent();
  }
}

void TFrameBorder::FollowParent() {
  if (Parent) SetSize(Parent->Width, Parent->Height);
}

void TFrameBorder::SetAutoSize(bool B) {
  AutoSize = B;
  // Resizes that happened while AutoSize was off are caught up here.
  if (B) FollowParent();
}

void TFrameBorder::SetBorderSides(TBorderSides S) {
  if (S == BorderSides) return;
  BorderSides = S;
  Refresh();
}

void TFrameBorder::SetBorderStyle(TBorderStyle S) {
  if (S == BorderStyle) return;
  BorderStyle = S;
  Refresh();
}

void TFrameBorder::SetBorderWidth(int32_t W) {
  if (W == BorderWidth) return;
  BorderWidth = W;
  Refresh();
}

void TFrameBorder::SetColor(const TFColorA& C) {
  if (C == Color) return;
  Color = C;
  Refresh();
}

void TFrameBorder::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_AFTER_SIZE && Sender == Parent && AutoSize) FollowParent();
}

void TFrameBorder::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  if (BorderStyle == TBorderStyle::bs_None) return;
  TControlStyles* S = GetControlStyles();
  TFColorA C1 = Color, C2 = Color;
  // Only the frame style paints with Color; the two 3D styles need the control styles and paint
  // nothing without them.
  if (BorderStyle != TBorderStyle::bs_Frame) {
    if (!S) return;
    C1 = BorderStyle == TBorderStyle::bs_Lowered ? S->Shadow3D : S->Light3D;
    C2 = BorderStyle == TBorderStyle::bs_Lowered ? S->Light3D : S->Shadow3D;
  }
  const int32_t B = BorderWidth, W = Width, H = Height;
  if (BorderSides & BevelSideBit(bsdLeft)) Surface->FillRect({0, 0, B, H}, C1);
  if (BorderSides & BevelSideBit(bsdTop)) Surface->FillRect({0, 0, W, B}, C1);
  // The right and bottom strips are painted last, so they own the shared corners: at width 100 and
  // border 2, the top strip spans 0 to 100 and the right one then covers 98 to 100.
  if (BorderSides & BevelSideBit(bsdRight)) Surface->FillRect({W - B, 0, W, H}, C2);
  if (BorderSides & BevelSideBit(bsdBottom)) Surface->FillRect({0, H - B, W, H}, C2);
}
