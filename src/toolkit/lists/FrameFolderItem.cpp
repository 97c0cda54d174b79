/*
 * Lays out, paints and hit-tests one row of the folder tree from its node's level. The arrow
 * rectangle is the base of the geometry: margins, painting and hit test add up the same scaled
 * distances and must change together. The caption is stored at once but handed to its control when
 * the row is drawn. A change of the watched folder leaves the row as an event, and the tree
 * answers it with a new listing.
 */
#include "toolkit/lists/FrameFolderItem.h"

#include <algorithm>
#include <utility>

#include "base/Application.h"
#include "files/FolderChangeMonitor.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/lists/FolderTreeItem.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameTreeIcon.h"

TFolderMonitorMode UseFolderMonitor = fmmExpanded;

TFrameFolderItem::TFrameFolderItem(TFrameList* AList, int32_t AIndex, TFrameListBox* ABox, TFolderTreeItem* ANode)
    : TFrameListBoxItem(AList, AIndex), ListBox(ABox), Node(ANode) {}

void TFrameFolderItem::Dispose() {
  // Watching stops before the callback is cleared and the reference dropped, so no change can
  // reach a row that is being taken down.
  if (TFolderChangeMonitor* M = std::exchange(Monitor, nullptr)) {
    M->StopWatch();
    M->OnChange = {};
    M->Free();
  }
  TFrameListBoxItem::Dispose();
}

void TFrameFolderItem::SetCaptionEx(const String& Text) {
  if (Text != Caption) {
    Caption = Text;
    CaptionSet = false;
  }
  // Called for an unchanged text too: a caption that was set while the row was hidden still waits
  // to be shown.
  DoInitCaption();
}

void TFrameFolderItem::DoInitCaption() {
  // CaptionSet stays false for a row that is not drawn, so a later call does the work.
  if (CaptionSet || !IsDrawing(ListBox)) return;
  CaptionSet = true;
  GetCaption()->SetText(Caption);
  ReAlign();
}

TRect TFrameFolderItem::GetArrowRect() {
  const int32_t Level = Node ? Node->GetLevel() : 0;
  const int32_t Left = TreeScaled(this, CICONSPACE + CTREELEVELSPACE * Level);
  const int32_t W = TFrameTreeIcon::GetArrowWidth(Level, this);
  // The base margins are needed here, because the row's own left margin already lies beyond the
  // arrow and the icon.
  const TMargins M = TFrameListBoxItem::GetMargins();
  return {Left, M.Top, Left + W, std::max(Height - M.Bottom, M.Top)};
}

TMargins TFrameFolderItem::GetMargins() {
  TMargins M = TFrameListBoxItem::GetMargins();
  const int32_t Level = Node ? Node->GetLevel() : 0;
  const int32_t ArrowRight = TreeScaled(this, CICONSPACE + CTREELEVELSPACE * Level) + TFrameTreeIcon::GetArrowWidth(Level, this);
  // Each distance is scaled by itself, as in GetArrowRect and DoPaint; scaling the sum could round
  // differently and shift the caption against the icon.
  M.Left = TreeScaled(this, CFolderSpace) + ArrowRight + TreeScaled(this, CFolderIconSize.cx + CICONSPACE);
  return M;
}

int32_t TFrameFolderItem::GetRequiredHeight(int32_t W) {
  return TFrameListBoxItem::GetRequiredHeight(W) + TreeScaled(this, 2);
}

int32_t TFrameFolderItem::HitTest(int32_t X, int32_t Y) {
  const TRect A = GetArrowRect();
  // The arrow answers over the full row height, not just between A.Top and A.Bottom.
  if (X >= A.Left && X < A.Right && Y >= 0 && Y < Height) return TREE_HIT_ARROW;
  return TFrameListBoxItem::HitTest(X, Y);
}

void TFrameFolderItem::DoPaint(TDrawSurface* Surface) {
  TFrameListBoxItem::DoPaint(Surface);
  if (!Node) return;
  const TRect A = GetArrowRect();
  const TRect Row{0, 0, Width, Height};
  if (TImage* Arrow = Node->ArrowImage)
    Surface->DrawImage(Arrow, Row, A.Left + (A.Right - A.Left - Arrow->Width()) / 2, (Height - Arrow->Height()) / 2);
  if (TImage* Icon = Node->Icon) {
    const int32_t Cell = TreeScaled(this, CFolderIconSize.cx);
    const int32_t X = A.Right + TreeScaled(this, CFolderSpace);
    // Centres the icon in its cell: a 12 pixel icon in a 16 pixel cell starts 2 pixels in.
    Surface->DrawImage(Icon, Row, X + (Cell - Icon->Width()) / 2, (Height - Icon->Height()) / 2);
  }
}

void TFrameFolderItem::DoFolderChange(TRefObject*) {
  // A handler may drop the row while the event runs; the held reference keeps it until the call
  // returns.
  TRef<TFrameControl> Self = HoldControl(this);
  PerformEvent(FOLDER_EVENT_CHANGED, nullptr);
}

void TFrameFolderItem::SetShowFolder(bool Show) {
  if (!Monitor) {
    if (!Show || !App) return;
    Monitor = ALLOCFOLDERCHANGEMONITOR(App);
    if (!Monitor) return;
    Monitor->OnChange = MakeMethod<&TFrameFolderItem::DoFolderChange>(this);
  }
  if (!Show) {
    if (Monitor->Watching()) Monitor->StopWatch();
    return;
  }
  if (Monitor->Watching() || !Node) return;
  // In the expanded mode the node's state is read here, so it must be set before this call, as it
  // is when OnChangeState runs.
  const bool Watch = UseFolderMonitor == fmmAlways ||
                     (UseFolderMonitor == fmmExpanded && (Node->IsRoot || Node->State == tisExpanded));
  // The tree's rows watch their folder's own entries (no flags).
  if (Watch) Monitor->StartWatch(Node->GetFullPath(), 0);
}
