#pragma once
// A row of the file list in its list and table modes: the entry's icon and
// caption, and in table mode its size and date under the column header.
// The cells are made and filled only when the row is first seen
// (DoInitCaption, called by the list box's TListBoxItemHelper); without an
// icon yet an empty place of the icon's size keeps the texts of all rows
// aligned. The row's name is the entry's path, the key of its icon task.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/lists/FrameListBoxItem.h"

class TFileItemData;
class TFrameCaption;
class TFrameFileListItem;
class TFrameHeader;
class TFrameListBox;
class TImage;
class TMouseData;

using TFileRowMouse = TObjectMethod<TFrameFileListItem*, TMouseData*>;
using TFileRowMouseLeave = TObjectMethod<TFrameFileListItem*>;
using TFileRowFirstShow = TObjectMethod<TFrameFileListItem*>;

// Design pixels.
inline constexpr int32_t CFileRowIconSize = 16;
inline constexpr int32_t CFileRowIconGap = 5;
inline constexpr int32_t CFileRowHeight = 25;  // without a list box

// The height of a file row in Box: the list theme's default item height, or
// CFileRowHeight (scaled for Control) without a themed list box.
int32_t FileRowHeight(TFrameListBox* Box, TFrameControl* Control);

class TFrameFileListItem : public TFrameListBoxItem {
public:
  TFrameFileListItem(TFrameListBox* ABox, int32_t AIndex, TFileItemData* AData);

  TFrameListBox* ListBox = nullptr;
  TFileItemData* Data = nullptr;  // not counted
  TFrameCaption* NameLabel = nullptr;
  TFrameCaption* SizeLabel = nullptr;
  TFrameCaption* DateLabel = nullptr;
  TFrameHeader* Header = nullptr;
  TImage* Icon = nullptr;  // one reference
  bool Initialized = false;
  TFontParams Font;
  TFileRowMouse OnMouse;
  TFileRowMouseLeave OnMouseLeave;
  // Called once when the row is first seen, before its cells are placed:
  // the host may give it its icon then.
  TFileRowFirstShow OnFirstShow;

  void SetHeader(TFrameHeader* AHeader);
  // Takes over Image's reference.
  void SetIcon(TImage* Image);
  void SetTextFont(const TFontParams& AFont);
  void ClearCache();
  bool IsDrawing();
  int32_t GetIconSize();
  // The texts of the size and date cells (table mode).
  String GetSizeText() const;
  String GetDateText() const;

  void DoInitCaption() override;
  void DoRealign();
  int32_t GetRequiredHeight(int32_t W) override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  String DoGetLocalValue(const String& Id, const String& Default);

protected:
  void Dispose() override;

private:
  void PlaceIcon();
};
