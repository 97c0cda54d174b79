#pragma once
// The row of a folder node in the folder tree: indented by the node's level,
// it draws the node's expand arrow and icon before its caption, answers the
// arrow's hit code inside the arrow, and keeps a folder-change monitor that
// reports changes of its folder as event 101 on the row.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/lists/AsyncFileBrowser.h"
#include "toolkit/lists/FrameListBoxItem.h"

class TFolderChangeMonitor;
class TFolderTreeItem;

// A row's folder changed (performed on the row).
inline constexpr int32_t FOLDER_EVENT_CHANGED = 101;

// When the rows' folders are watched.
enum TFolderMonitorMode : uint8_t { fmmNone, fmmAlways, fmmExpanded };
extern TFolderMonitorMode UseFolderMonitor;

// Design pixels.
inline constexpr TSize CFolderIconSize = {16, 16};
inline constexpr int32_t CFolderSpace = 4;

class TFrameFolderItem : public TFrameListBoxItem {
public:
  TFrameFolderItem(TFrameList* AList, int32_t AIndex, TFrameListBox* ABox, TFolderTreeItem* ANode);

  TFrameListBox* ListBox = nullptr;
  TFolderTreeItem* Node = nullptr;  // nil once the node is gone
  String Caption;
  bool CaptionSet = false;  // the caption control shows Caption
  TFolderChangeMonitor* Monitor = nullptr;  // one reference, made on first use
  TOnAddTask Request;  // a root row's reader

  void DoInitCaption() override;
  // Stores the text; shown at once while the row is visible, else when it
  // first comes into view.
  void SetCaptionEx(const String& Text);
  // The arrow's rectangle in the row.
  TRect GetArrowRect();
  // Starts (Show) or stops watching the node's folder.
  void SetShowFolder(bool Show);

  TMargins GetMargins() override;
  int32_t GetRequiredHeight(int32_t W) override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoPaint(TDrawSurface* Surface) override;

protected:
  void Dispose() override;

private:
  void DoFolderChange(TRefObject* Sender);
};
