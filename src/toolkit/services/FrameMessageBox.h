#pragma once
// The toolkit's own modal message box: an optional icon, a text wrapped
// into lines no wider than MAXTEXTWIDTH design pixels, optional extra
// controls (a check box) and a row of buttons given by caption. The run
// answers the index of the pressed button, or the cancel index when the
// window was closed otherwise.
#include <cstdint>
#include <vector>

#include "platform/formservices/FormComponent.h"
#include "toolkit/services/MessageBoxLayout.h"

class TFrameButton;
class TFrameCaption;
class TFrameImage;
class TFramePanel;
class TImage;

class TFrameMessageBox : public TFormComponent {
public:
  TFrameMessageBox(TFrameControl* AParent, bool AParentAlign, bool CallOnCreate, bool MakeActive);

  TFramePanel* MainPanel = nullptr;    // icon, lines and extras on the dialog tone
  TFramePanel* ButtonPanel = nullptr;  // the buttons on the default tone
  std::vector<TFrameButton*> ButtonList;
  TFrameImage* Image = nullptr;        // 0 x 0 without an icon
  std::vector<TFrameCaption*> Captions;  // one per displayed line
  std::vector<TFrameControl*> ExtraControls;
  int32_t Result = -1;  // the pressed button's index

  // A button on the row (sized to its caption, at least the default size),
  // its caption without "&"; nil while no button allocator is installed.
  TFrameButton* AddBtn(const String& ACaption);
  TFrameButton* GetBtn(int32_t AIndex) const;
  // The text (without "&") as one or more lines no wider than AMaxWidth;
  // the caption of the last line.
  TFrameCaption* AddCaption(const String& AText, int32_t AMaxWidth);
  // AText cut at every ASeparator, each piece added with AddCaption; the
  // number of lines now shown.
  int32_t AddCaptionEx(const String& AText, const String& ASeparator, int32_t AMaxWidth);
  // A control made on MainPanel, shown under the text; its index.
  int32_t AddExtraControl(TFrameControl* AControl);
  void OnCreate() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  // Places everything and sizes the window (PlaceMessageBox).
  void LayoutBox();

private:
  void MeasureText(const String& S, int32_t* W);
  TFrameCaption* Measurer = nullptr;
};

// Shows an icon in an image control: the image set (AFlag: the control
// takes it over) and, when AWidth and AHeight are positive and differ from
// the image's size, scaled to them with the control sized alike; without
// an image the control's image is cleared.
void SetIconImageToFrameImage(TFrameImage* AImage, TImage* AIcon, int32_t AWidth, int32_t AHeight, bool AFlag);

// A new message box in a new dialog window (drawn without the GPU drawer),
// laid out; nil without form services.
TFrameMessageBox* AllocFrameMessageBox();

// The message box over AOwner (nil: centred on the screen): the buttons
// (none: one "Ok"), ADefault focused and default, ACancel the cancel button
// (a single button is both), an optional check box with ACheckText whose
// state AChecked carries in and out, the icon AIcon (AIconWidth x
// AIconHeight when positive; not taken over). Carriage returns start new
// lines. The pressed button's index, or ACancel.
int32_t ShowFrameMessageBoxEx(TFormServices* AOwner, const String& AText, const String& ACaption,
                              const String& ACheckText, const std::vector<String>& AButtons, bool& AChecked,
                              TImage* AIcon, int32_t AIconWidth, int32_t AIconHeight, int32_t ADefault,
                              int32_t ACancel);
