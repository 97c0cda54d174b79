#pragma once
// The about box: the application icon, the product name with its version,
// the version line, a link to the maker's web page (hidden when the
// resources name none), a button that reveals the credits, and the notice
// line beside the OK button. Built once when it opens; nothing in it
// changes the program's state.
#include <cstdint>

#include "base/Types.h"
#include "toolkit/services/FrameDialogForm.h"

class TFrameButton;
class TFrameCaption;
class TFrameImage;
class TFrameMemo;

// The resource file and key that hold the maker's web address.
extern const char16_t* const ABOUTRESOURCEFILE;  // "About.ini" in the resources folder
extern const char16_t* const ABOUTWEBADDRESSKEY;  // [About] "WebAddress"
// The maker's notice in the button row (not translated).
extern const char16_t* const ABOUTNOTICE;

// The web address of the resources' about settings; empty when none.
String AboutWebAddress();
// The product name with the version unless it is "1.0" (and the edition).
String AboutTitleText();
// The version line: "Version" text, full version, release, processor, build.
String AboutVersionText();

class TKivAboutFrame : public TFrameDialogForm {
public:
  using TFrameDialogForm::TFrameDialogForm;

  TFrameImage* Icon = nullptr;
  TFrameCaption* Title = nullptr;
  TFrameMemo* Credits = nullptr;  // hidden until the credits button is pressed
  TFrameButton* OkButton = nullptr;
  TFrameButton* CreditsButton = nullptr;
  TFrameCaption* Link = nullptr;  // hidden without a web address
  TFrameCaption* Version = nullptr;
  TFrameCaption* Notice = nullptr;

  void CreateControls();
  void CreateThanksList();
  void Localize();
  // Client width: the title's right edge plus 40, at least 720; height:
  // the credits' bottom plus 20 over the button row.
  void LayoutBox();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

// A new about box in a new dialog window, laid out; nil without form services.
TKivAboutFrame* AllocAboutFrame();
// Shows the box modally over AParent, centred on it, and frees it; the
// modal result.
bool ShowAboutWindow(TFormServices* AParent);
