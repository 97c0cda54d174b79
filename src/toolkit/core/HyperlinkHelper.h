#pragma once
// Turns a caption into a hyperlink: the link colour (the hot colour while
// the mouse is over the text, or always), underlined under the mouse, the
// styles' Shadow3D while the caption is disabled, and a left click that
// opens the link's address through the OpenWebPage launcher hook.
//
// The address is the one set with SetAddress, else the caption's text. Only
// an http or https address without blanks or control characters reaches
// the launcher; anything else, or a click while no launcher is installed,
// opens nothing and says so in the log. The helper lives in the caption's
// tags (GetHyperlinkHelper finds or makes it) and forgets the caption when
// that is destroyed. Main thread only.

#include <cstdint>

#include "base/Events.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TFrameCaption;

class THyperlinkHelper : public TEventHandler {
public:
  // Takes the caption's mouse, listens to its events 0, 6, 11, 12 and 13
  // and adds itself to its tags (which own it).
  explicit THyperlinkHelper(TFrameCaption* ACaption);

  TFrameCaption* Caption = nullptr;  // nil once the caption is gone
  bool AlwaysHotColor = false;
  bool DisableHyperlink = false;
  bool TransparentInactive = false;
  bool Hot = false;   // the mouse is over the caption's text
  TFontParams Font;   // the normal look; its text colour is the link colour
  TFColor HotColor;   // the styles' link colour at creation
  String Address;     // empty: the caption's text

  void SetAlwaysHotColor(bool B);
  void SetDisableHyperlink(bool B);
  void SetTransparentInactive(bool B);
  void SetFont(const TFontParams& F);
  // Index 0 sets the normal colour, any other the hot colour.
  void SetTextColor(int32_t Index, const TFColor& C);
  void SetAddress(const String& S) { Address = S; }
  // The address a click opens.
  String GetAddress() const;
  void UpdateHot(bool B);
  void UpdateFont();
  // Hands the address to the launcher (see the class comment); true when
  // the launcher opened it.
  bool Open();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
};

// The caption's helper, made on first use; nil for a nil caption.
THyperlinkHelper* GetHyperlinkHelper(TFrameCaption* Caption);
// An http or https address with something after "//" and no blank or
// control character anywhere.
bool IsHyperlinkAddress(const String& S);
