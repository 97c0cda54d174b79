#pragma once
// A folder node of the folder tree: its folder's file name (a root's whole
// path), its registry item, its icon and the expand arrow its row draws.

#include <cstdint>

#include "base/ByteString.h"
#include "base/Types.h"
#include "toolkit/lists/TreeItem.h"

class TFrameFolderItem;
class TImage;
class TSpecialFolderItem;

// Where the mouse is over a folder row (the list-box mouse helper has a
// TMouseState of its own).
enum TTreeMouseState : uint8_t { msLeave, msCommon, msHot };

class TFolderTreeItem : public TTreeItem {
public:
  TFolderTreeItem(TTreeItem* AParent, const TByteString& AName);

  TSpecialFolderItem* SpecialFolder = nullptr;  // one reference
  TImage* ArrowImage = nullptr;                 // one reference, nil without children
  TTreeMouseState MouseState = msLeave;
  TImage* Icon = nullptr;  // one reference
  TByteString Name;        // the folder's file name; a root's whole path
  String Group;            // a root's group
  bool IsRoot = false;
  String IconID;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  // The registry caption when the registry item is final and has one.
  String GetCaption() override;
  // Nil: the rows draw their arrows themselves.
  TFrameControl* GetArrowOwner() override { return nullptr; }
  // Rebuilds the arrow image of the state and the mouse state.
  void DoUpdateIcon() override;
  void SetCaption(const String& Text) override;

  TFrameFolderItem* Row() const;
  void SetSpecialFolder(TSpecialFolderItem* Item);
  // Takes over Image (may be nil) as the node's icon and repaints the row.
  void SetIcon(TImage* Image);
  // The registry item is final and hidden.
  bool IsHidden() const;
  // The absolute folder of the node, ending in '/'.
  String GetFullPath() const;
  // The node reached by descending Path (relative, '/'-separated; names
  // compared ignoring case); nil at the first missing component.
  TFolderTreeItem* FindChild(const String& Path);
  // The direct child whose name equals Text's part (Start from 0, Length
  // units) ignoring case; nil when none.
  TFolderTreeItem* FindChildByFolder(const String& Text, size_t Start, size_t Length);
  TFolderTreeItem* Child(int32_t Index) const;

protected:
  void Dispose() override;
};
