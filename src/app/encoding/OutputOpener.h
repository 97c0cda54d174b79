#pragma once
// Hands an output file to a launcher hook and tells the user when nothing
// opens it: at once when no opener could be started, later when the one
// started ended by a failure (an opener that finds no application for the
// file exits with a code other than 0). The opener is watched off the main
// thread; its end comes back through a post box to the main thread, where
// Tell shows it. Close before the owner goes: an opener that ends afterwards
// says nothing.

#include <cstdint>
#include <functional>
#include <map>

#include "base/RefObject.h"
#include "base/Types.h"
#include "platform/forms/Launcher.h"

class TAppPostBox;

class TOutputOpener : public TRefObject {
public:
  // (Caption, Text) of the message that says so; main thread.
  using TTellFunc = std::function<void(const String& Caption, const String& Text)>;
  explicit TOutputOpener(TTellFunc Tell);
  // What is asked of the opener: the file itself, or its folder.
  enum TWhat { owFile, owFolder };
  // Opens Path through Open (nil: nothing is started). False when nothing
  // was started: Tell has said so with Caption. Main thread.
  bool Open(TOpenFileFunc Open, const String& Path, const String& Caption, TWhat What = owFile);
  // Nothing is told from now on.
  void Close();
  // "No program could be started to open the file." (for owFolder: "... to
  // show the folder of the file.") and Path on the next line.
  static String NoOpenerText(const String& Path, TWhat What = owFile);

protected:
  void Dispose() override;

private:
  void OnEnd(int32_t MessageID, TRefObject*& Data);

  struct TPending {
    String Path, Caption;
    TWhat What = owFile;
  };
  TTellFunc FTell;
  TAppPostBox* FBox;  // owned
  std::map<int32_t, TPending> FPending;  // by message id, until the opener ends
  int32_t FNextID = 1;
};
