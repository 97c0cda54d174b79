#pragma once
// The process's clipboard: text (and, where a platform offers them, images)
// exchanged with the desktop, and event CLIPBOARD_EVENT_CHANGED performed
// (with nil data) when its content changed, so that Paste commands can be
// enabled. Changes are found by comparing the platform's revision number of
// its clipboard with the last one seen: CheckUpdate runs on the
// application's housekeeping tick and, 100 ms after each own write, on the
// clipboard's timer.
//
// CLIPBOARD is nil until a platform installs its clipboard (SetClipboard);
// TLocalClipboard keeps the text inside the process for runs without a
// desktop. Main thread only.
#include <cstdint>

#include "base/ByteString.h"
#include "base/Events.h"
#include "base/Timers.h"
#include "base/Types.h"

class TBitmap;
class TImage;
class TTimerEvent;

enum TCheckResult : uint8_t { cr_Ok, cr_No, cr_Locked };
enum TDataExFormat : uint8_t { def_Rtf, def_Html };

inline constexpr int32_t CLIPBOARD_EVENT_CHANGED = 1;

class TClipbrd : public TEvents {
public:
  TClipbrd();

  // Call Init from the most derived constructor: it reads the revision
  // (which derived classes answer), one less than the platform's now so
  // that the first check reports a change.
  void Init();

  void SetText(const String& Text);
  String GetText() { return GetAsWideText(); }
  // False for nil or an image without pixels; else whether the platform's
  // revision moved (the image was taken).
  bool SetImage(TImage* Image);
  // SetImage over a temporary image wrapping Bitmap (not taken over).
  bool SetBitmap(TBitmap* Bitmap, const String& Name);
  // Performs the change event when the revision moved since the last check
  // (or schedules it when notifications are deferred); true then.
  bool CheckUpdate();
  // A check on the next timer tick.
  void AsyncUpdate();
  // A change notification on the next timer tick.
  void CheckLater();
  // The timer's tick; public so that the housekeeping path can drive it.
  void OnTimer(TTimerEvent* Sender);
  // CheckTextPrefix unless the clipboard is busy (then a later notification
  // is asked for and false answered, Result untouched).
  bool CheckTextPrefixRetry(bool& Result, const String& Text, bool Flag);
  bool TimerEnabled() const { return FTimer.GetEnabled(); }
  uint32_t LastRevision() const { return FLastRevision; }

  virtual String GetAsWideText() = 0;
  virtual void SetAsWideText(const String& Text) = 0;
  virtual void SetImageInt(TImage* Image) = 0;
  virtual uint32_t GetRevisionID() = 0;
  // Whether Text occurs in the clipboard's text.
  virtual bool CheckTextPrefix(const String& Text, bool Flag) = 0;
  // A new image of the clipboard's picture, nil when it holds none.
  virtual TImage* GetImage() = 0;
  virtual bool GetDataEx(TDataExFormat Format, TByteString& Data);

protected:
  void Dispose() override;

  TTimerHelper FTimer;
  bool FNotifyLater = false;
  bool FAsyncUpdate = false;
  uint32_t FLastRevision = 0;
  bool FBusy = false;   // no platform here sets these two
  bool FDefer = false;
};

// Text kept inside the process; its revision rises with every write.
// Images are not offered.
class TLocalClipboard : public TClipbrd {
public:
  TLocalClipboard() { Init(); }
  String GetAsWideText() override { return FText; }
  void SetAsWideText(const String& Text) override;
  void SetImageInt(TImage*) override {}
  uint32_t GetRevisionID() override { return FRevision; }
  bool CheckTextPrefix(const String& Text, bool Flag) override;
  TImage* GetImage() override { return nullptr; }

protected:
  String FText;
  uint32_t FRevision = 0;
};

// The process's clipboard; nil until installed.
extern TClipbrd* CLIPBOARD;
// Takes Clipboard over as CLIPBOARD, releasing an earlier one (nil releases
// only).
void SetClipboard(TClipbrd* Clipboard);
