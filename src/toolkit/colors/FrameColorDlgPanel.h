#pragma once
// The colour dialog: a tab control with the "RGB" and "HSL" colour pages and
// the preset grid, the new and old colour samples, the component edits, a
// pipette, the row of recently accepted colours, an optional colour
// management check box and the OK/Cancel row. The panel keeps all of them
// showing one colour: every change enters through SetRGB or SetHSB, which
// pass it on to the parts that did not make it. ShowColorDlg shows the panel
// in a modal dialog form. Main thread only.
#include <array>
#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/services/ModalFormHelper.h"

class TColorSamplePanel;
class TFormServices;
class TFrameCheckBox;
class TFrameColorList;
class TFrameColorPage;
class TFrameColorPanelReg;
class TFrameColorPanel_Edits;
class TFrameColorSamplePanel;
class TFramePage;
class TFramePipette;
class TFrameTabControl;

// Offer the colour management check box at all (it also needs a display
// profile other than sRGB).
extern bool UseColorManagement;
// The check box's state at the next dialog; the dialog writes its last state
// back when it goes (for the life of the process, not stored).
extern bool DefColorCorrect;
// The language section of the dialog's texts.
extern String DEFCOLORSECTIONNAME;
// The names of the three tab pages (also their captions' language keys) and
// their default captions.
extern const std::array<String, 3> CCOLORPAGEIDS;
extern const std::array<String, 3> CCOLORPAGECAPTIONS;

// Design lengths of the dialog's layout.
inline constexpr int32_t CTOOLPANELHEIGHT = 40;
inline constexpr int32_t CCOLORLISTHEIGHT = 25;
inline constexpr int32_t CCOLOREDITSIZE = 208;
inline constexpr int32_t CCOLORBOXSIZE = 256;

class TFrameColorDlgPanel;

// The OK/Cancel row of the colour dialog: closes the form, OK with result
// true, and records an accepted colour in the recent colours.
class TColorModalHelper : public TModalFormHelper {
public:
  TColorModalHelper(TFormServices* AFormServices, TFramePanel* AButtonsPanel, TFrameColorDlgPanel* APanel);

  TFormServices* FormServices = nullptr;
  TFrameColorDlgPanel* Panel = nullptr;

  // ButtonId 1 is OK, 2 Cancel (also Escape).
  void OnButtonClick(TRefObject* Sender, int32_t ButtonId);
};

class TFrameColorDlgPanel : public TFramePanel {
public:
  explicit TFrameColorDlgPanel(TDrawFrame* AFrame);

  TFrameTabControl* TabControl = nullptr;
  TFrameColorPage* PageRGB = nullptr;           // "style1" on page 0: hue on the strip
  TFrameColorPage* PageHSL = nullptr;           // "style2" on page 1: brightness on the strip
  TFrameColorSamplePanel* PagePresets = nullptr;  // "style3" on page 2
  TFrameColorPanelReg* PanelReg = nullptr;      // owned
  TFrameColorList* ColorList = nullptr;
  TFramePipette* Pipette = nullptr;
  TColorSamplePanel* SamplePanel = nullptr;  // "colorsample"
  TFrameColorPanel_Edits* Edits = nullptr;
  TFColorA Color = CLA_RED;
  TFrameCheckBox* CMCheckBox = nullptr;  // nil when not offered
  TFramePanel* ButtonsPanel = nullptr;
  TColorModalHelper* ModalHelper = nullptr;  // in the panel's tag list
  TNotifyEvent OnChange;  // after every change made through SetRGB or SetHSB

  // The start colour: also the old sample's colour.
  void SetColor(const TFColorA& C);
  void SetShowAlpha(bool Value);
  bool GetShowAlpha();
  uint8_t GetAlpha() const { return Color.A; }
  void SetRGB(TRefObject* Sender, const TFColorA& C, bool UpdatePages);
  // H in degrees (-1 for no hue), S and B in 0..1.
  void SetHSB(TRefObject* Sender, double H, double S, double B, int32_t Alpha, bool UpdatePages);
  // Lays out the children; the size the panel needs.
  TSize DoRealign();
  void DoLocalization();
  String DoGetLocalValue(const String& Key, const String& Default);
  void UpdateColorManagement();
  void DoOnChange();
  // Refills the recent colours from the process-wide cache, oldest first.
  void InitColorCache();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  TFramePage* PageOf(TFrameControl* C);
  void InitPages();
  void InitColorTable();
  void InitPipette();
  void InitColorList();
  void InitSamples();
  void InitEditors();
  void InitModalButtons();
  // While a part is given the colour, its own change notification must not
  // come back into the panel.
  void Unlisten(TFrameControl* Part);
  void Listen(TFrameControl* Part);
};

// The dialog's form (FindFormServices of the panel; the caller frees it),
// built, laid out and centred on Owner (may be nil), starting at Color, not
// shown yet; nil without form services.
TFrameColorDlgPanel* AllocColorDlg(TFormServices* Owner, const TFColorA& Color, bool ShowAlpha);
// Shows the dialog modally over Owner starting at Color. True, with Color
// the chosen colour, when the user confirms with OK; false and Color
// unchanged otherwise (also without an owner). OnChange (may be empty) sees
// the panel after every change while the dialog is open.
bool ShowColorDlg(TFormServices* Owner, TFColorA& Color, bool ShowAlpha, TNotifyEvent OnChange);
