/*
 * Turns differences between clipboard revision numbers into change events. A write through SetText
 * or SetImage performs no event itself; it arms the timer, whose tick runs the same CheckUpdate
 * that callers may run directly. Two flags carry the pending work, one for a check and one for a
 * bare notification, and the timer stops once neither is set.
 */
#include "platform/forms/Clipbrd.h"

#include <cstdlib>
#include <utility>

#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"

TClipbrd* CLIPBOARD = nullptr;

TClipbrd::TClipbrd() : TEvents(this, 4) {
  FTimer.Interval = 100;
  FTimer.OnTimer = MakeMethod<&TClipbrd::OnTimer>(this);
}

// Unsigned arithmetic keeps this valid at revision 0: the stored value wraps to 4294967295, which
// still differs.
void TClipbrd::Init() { FLastRevision = GetRevisionID() - 1; }

void TClipbrd::Dispose() {
  FTimer.Free();
  TEvents::Dispose();
}

void TClipbrd::SetText(const String& Text) {
  SetAsWideText(Text);
  AsyncUpdate();
}

bool TClipbrd::SetImage(TImage* Image) {
  if (!Image || Image->Width() < 1 || Image->Height() < 1) return false;
  SetImageInt(Image);
  AsyncUpdate();
  return GetRevisionID() != FLastRevision;
}

bool TClipbrd::SetBitmap(TBitmap* Bitmap, const String& Name) {
  if (!Bitmap || !ALLOCIMAGEFROMBITMAP) return false;
  TRef<TImage> Wrapper = TRef<TImage>::Adopt(ALLOCIMAGEFROMBITMAP(Bitmap, false, Name));
  return SetImage(Wrapper.Get());
}

bool TClipbrd::CheckUpdate() {
  const uint32_t R = GetRevisionID();
  if (R == FLastRevision) return false;
  // Stored before the event is performed, so a handler that calls CheckUpdate again finds nothing
  // new and cannot recurse.
  FLastRevision = R;
  if (FDefer)
    CheckLater();
  else
    Perform(CLIPBOARD_EVENT_CHANGED, nullptr);
  return true;
}

void TClipbrd::AsyncUpdate() {
  FAsyncUpdate = true;
  FTimer.SetEnabled(true);
}

void TClipbrd::CheckLater() {
  FNotifyLater = true;
  FTimer.SetEnabled(true);
}

void TClipbrd::OnTimer(TTimerEvent*) {
  // Both flags are cleared before handlers run; a request made inside a handler therefore
  // survives, and the last line keeps the timer running for it.
  bool Notify = std::exchange(FNotifyLater, false);
  // A successful check has already performed the event or queued it for the next tick, so the
  // pending notification is dropped rather than doubled.
  if (std::exchange(FAsyncUpdate, false) && CheckUpdate()) Notify = false;
  if (Notify) Perform(CLIPBOARD_EVENT_CHANGED, nullptr);
  if (!FNotifyLater && !FAsyncUpdate) FTimer.SetEnabled(false);
}

bool TClipbrd::CheckTextPrefixRetry(bool& Result, const String& Text, bool Flag) {
  const bool Answer = CheckTextPrefix(Text, Flag);
  if (FBusy) {
    CheckLater();
    return false;
  }
  Result = Answer;
  return true;
}

bool TClipbrd::GetDataEx(TDataExFormat, TByteString&) { return false; }

void TLocalClipboard::SetAsWideText(const String& Text) {
  FText = Text;
  ++FRevision;
}

bool TLocalClipboard::CheckTextPrefix(const String& Text, bool) {
  // An empty text is found nowhere.
  return !Text.empty() && GetAsWideText().find(Text) != String::npos;
}

void SetClipboard(TClipbrd* Clipboard) {
  // The clipboard was made before this call, so the leak report is already
  // registered for exit; the release registered after it runs first.
  static bool FreedAtExit = false;
  // A failed registration leaves the flag false, so the next install tries again.
  if (!FreedAtExit && Clipboard) FreedAtExit = std::atexit([] { SetClipboard(nullptr); }) == 0;
  TClipbrd* Old = std::exchange(CLIPBOARD, Clipboard);
  // Installing the current clipboard again must not free it.
  if (Old != Clipboard) TRefObject::Free(Old);
}
