#pragma once
// The right side of the file dialogs: the browser's file list showing one
// folder, with the dialog's file type filter as its mask (folders only in the
// folder mode), and a small bar that switches between the list and the
// thumbnail view. It reports to its dialog: the selected files' names, an
// entry opened (Return, double click) and the folder it went to by itself
// (Backspace, ".."). Main thread only.
#include <vector>

#include "toolkit/core/FrameControl.h"
#include "toolkit/services/FileDialogFilter.h"

class TFileDialogFrame;
class TFrameFileListHelper_;
class TFrameSpeedButton;

class TFileDialogFilePane : public TFrameControl {
public:
  TFileDialogFilePane(TDrawFrame* AFrame, TFileDialogFrame* ADialog, bool AFoldersOnly);

  TFileDialogFrame* Dialog = nullptr;
  TFrameFileListHelper_* List = nullptr;
  TFrameSpeedButton* ListButton = nullptr;
  TFrameSpeedButton* ThumbButton = nullptr;
  bool FoldersOnly = false;
  bool MultiSelect = false;

  void SetFolder(const String& AFolder);
  void SetFilter(const TFilterItem& AFilter);
  void SetMultiSelect(bool Value);
  // Thumbnails when true, else the list.
  void SetThumbnails(bool Value);
  // The names (without folder) of the selected files, in list order.
  std::vector<String> SelectedNames();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
};
