#pragma once
// The desktop's clipboard through SDL: text as UTF-8 converted to and from
// UTF-16. Its revision rises with every own write and with every change SDL
// reports (SDL_CLIPBOARDUPDATE, watched from construction on). Without SDL
// video the text stays inside the process. Images are not offered.
#include <cstdint>

#include "platform/forms/Clipbrd.h"

class TSDLClipboard : public TLocalClipboard {
public:
  TSDLClipboard();

  String GetAsWideText() override;
  void SetAsWideText(const String& Text) override;
  uint32_t GetRevisionID() override;

protected:
  void Dispose() override;

private:
  bool FWatching = false;
};

// Makes a TSDLClipboard the process's CLIPBOARD and lets the application's
// housekeeping tick check it.
void InstallSDLClipboard();
