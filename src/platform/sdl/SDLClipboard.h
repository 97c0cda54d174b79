#pragma once
// The desktop's clipboard through SDL: text as UTF-8 converted to and from
// UTF-16. Its revision rises with every own write and with every change SDL
// reports (SDL_CLIPBOARDUPDATE, watched from construction on). Without SDL
// video the text stays inside the process. Pictures go through the X
// server's CLIPBOARD selection as "image/png" (SDLX11Clipboard.h): copying
// takes the selection, pasting reads the owner's PNG (any program's).
#include <cstdint>

#include "platform/forms/Clipbrd.h"

class TSDLClipboard : public TLocalClipboard {
public:
  TSDLClipboard();

  String GetAsWideText() override;
  void SetAsWideText(const String& Text) override;
  uint32_t GetRevisionID() override;
  // Encodes the picture as PNG and takes the selection; the revision moves
  // when it was taken.
  void SetImageInt(TImage* Image) override;
  // The owner's "image/png" decoded, or nil (no picture, no answer within
  // three seconds, or bytes no loader reads).
  TImage* GetImage() override;

protected:
  void Dispose() override;

private:
  bool FWatching = false;
};

// Makes a TSDLClipboard the process's CLIPBOARD and lets the application's
// housekeeping tick check it.
void InstallSDLClipboard();
