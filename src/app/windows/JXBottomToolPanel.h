#pragma once
// The converter window's bottom bar: a tool bar with "BtnAddFile" and
// "BtnConvert" over a status bar of five fields ("Status_SelectCount",
// "Status_Resolution", "Status_Duration", "Status_FPS", "Status_FileName").
// Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/core/FramePanel.h"

class TToolBarHelper;

class TJXBottomToolPanel : public TFramePanel {
public:
  explicit TJXBottomToolPanel(TDrawFrame* AFrame);

  int32_t MinButtonWidth = 100;  // design pixels
  TFramePanel* ToolBarPanel = nullptr;
  TToolBarHelper* ToolBar = nullptr;  // in the tool bar panel's tags
  TFramePanel* StatusBarPanel = nullptr;
  TToolBarHelper* StatusBar = nullptr;  // in the status bar panel's tags

  // Tool bar height plus status bar height, in device pixels.
  int32_t GetRequiredHeight(int32_t W) override;
  void Localize();
  void DoReAlign();
  // Writes a status field's text; its width is at least MinWidth design
  // pixels and at least what the text needs.
  void SetStatusText(const String& Id, const String& Text, int32_t MinWidth);
  String GetStatusText(const String& Id);
  TFrameControl* FindItem(const String& Id);

  void DoAfterSetSize() override;
};
