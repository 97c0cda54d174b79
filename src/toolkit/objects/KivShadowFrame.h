#pragma once
// The drop-shadow dialog: edits the shadow of one or several settings
// objects (colour with alpha, opacity, angle, distance, size, spread and,
// for a slide object's shadow, the 3D flag) through a TShadowSerializer,
// shows a mixed state where the objects differ, reports every change at
// once to its caller (OnChanging, for a live preview) and keeps named
// shadows in a preset menu. Cells and their partners (track bars, the
// angle dial) mirror each other while SyncLock is 0. Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "toolkit/core/ExpValueCvt.h"
#include "toolkit/objects/DSPresetList.h"
#include "toolkit/objects/ShadowSerializer.h"
#include "toolkit/services/FrameDialogForm.h"

class TFormServices;
class TFrameCaption;
class TFrameCheckBox;
class TFrameList;
class TFrameImage;
class TFrameOptionsList;
class TFrameRoundAngle;
class TImage;
class TIniList;
class TOptionsLine;
class TOptionsProp;
class TKivShadowFrame;

using TOnChangingShadow = TObjectMethod<TKivShadowFrame*>;

// The dialog's values as numbers.
struct TShadowFields {
  double Angle = 45;
  double Distance = 15;
  double Size = 16;
  double Opacity = 59;
  int32_t SpreadIndex = -1;
  TFColor Color{};
  bool Shadow3D = false;
};

class TKivShadowFrame : public TFrameDialogForm {
public:
  using TFrameDialogForm::TFrameDialogForm;

  TShadowSerializer* Serializer = nullptr;  // owned
  std::vector<String> SpreadNames;          // the ten combo captions
  TImage* BlankSpreadImage = nullptr;       // owned, made on first need
  std::vector<TImage*> SpreadImages;        // owned; preview i of spread i (nil without curves)
  TDSPresetList* PresetList = nullptr;      // owned; saves the preset file when freed
  TFrameRoundAngle* AngleDial = nullptr;
  TFrameOptionsList* OptionsList = nullptr;
  TOptionsProp* ColorProp = nullptr;
  TOptionsProp* OpacityProp = nullptr;
  TOptionsProp* AngleProp = nullptr;
  TOptionsProp* DistanceProp = nullptr;
  TOptionsProp* SizeProp = nullptr;
  TOptionsProp* OpacityTrack = nullptr;
  TOptionsProp* DistanceTrack = nullptr;
  TOptionsProp* SizeTrack = nullptr;
  TFrameCheckBox* Check3D = nullptr;
  TOptionsLine* Line3D = nullptr;
  TOptionsProp* SpreadProp = nullptr;
  TOptionsProp* PresetButton = nullptr;
  TFrameButton* OkButton = nullptr;
  TFrameButton* CancelButton = nullptr;
  TFrameImage* BtnImage = nullptr;
  int32_t SyncLock = 0;
  TExpValueCvt DistanceCvt;
  TExpValueCvt SizeCvt;
  TOnChangingShadow OnChanging;

  void OnCreate() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

  void CreateControls();
  // The serializer's key prefix of the owner kind; the 3D row shows only
  // for a slide object's shadow.
  void SetOwnerType(TShadowOwnerType OwnerType);
  void SetFormat();
  void UpdateSize();
  void SetEnable3D(bool Value);
  bool GetEnable3D();
  void Clear();
  void AddObject(TIniList* Ini);
  // Objects to controls, and back.
  void MultiRead();
  void MultiWrite();
  // MultiRead / MultiWrite over Ini alone; nil does nothing.
  void LoadFromIni(TIniList* Ini);
  void SaveToIni(TIniList* Ini);
  void SaveToFields(TShadowFields& Fields);
  void UpdateBtnImage();
  // The spread combo's drop-down row for spread Index: its caption with the
  // spread's preview before it (the blank preview without curves).
  void AllocSpreadListItem(TFrameList* List, int32_t Index, const String& Text, TFrameControl** Control);
  // Image (not taken over) as a caption-high square before Cap's text.
  TFrameImage* InsertSpreadImage(TFrameCaption* Cap, TImage* Image);
  void PerformTrace();
  // Angle in radians.
  void CircleAngleChange(double Angle);
  void GetDropShadowByPreset(TDropShadowValues& W);
  void SetDropShadowByPreset(TDropShadowValues& W);

protected:
  void Dispose() override;

private:
  void SetTrackPartners();
};

// A 32 x 32 BGR8 picture of the spread table: bars growing upwards in a
// white square with a black edge; "spread preview".
TImage* MakeSpreadPreview(const uint8_t* Table256);
TImage* MakeBlankSpreadPreview();

// The dialog for OwnerType in a new dialog window; nil without form services.
TKivShadowFrame* AllocKivShadowDialog(TShadowOwnerType OwnerType);
// Runs Dlg (from AllocKivShadowDialog) modally over Ini, centred on Owner
// (else the screen). OK writes the chosen values into Ini; Cancel writes
// nothing, resets the cells to Ini's values and calls OnChanging once more.
// True for OK. The dialog stays for the caller to free.
bool RunKivShadowDialog(TKivShadowFrame* Dlg, TFormServices* Owner, TIniList* Ini,
                        const TOnChangingShadow& OnChanging);
// AllocKivShadowDialog, RunKivShadowDialog and the dialog freed.
bool ShowKivShadowFrame(TFormServices* Owner, TShadowOwnerType OwnerType, TIniList* Ini,
                        const TOnChangingShadow& OnChanging);
