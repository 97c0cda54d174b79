/*
 * Gives a control a help icon whose picture follows the mouse and whose click opens a message box.
 * GetHintPopupHelper finds the control's helper in its tags or makes one there, and the helper's
 * EventProc turns the control's events into SetLook and AfterClick calls. SetLook takes its
 * picture from GetImage, which loads on first need and caches by look and scale. Callers fill the
 * lines from GetText, and ShowPopup joins them.
 */
#include "toolkit/services/PopupHintHelper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/List.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/services/FrameIconRes.h"
#include "toolkit/services/FrameMessageBox.h"

namespace {

// Rows follow the order of TControlState_Hint, columns the result of HintIconScaleIndex. There is
// no row for cshReserved, so GetImage must return before indexing with it.
const std::string_view* const HintPictures[3][4] = {
    {&CQUEST100_PNG, &CQUEST125_PNG, &CQUEST150_PNG, &CQUEST200_PNG},
    {&CQUESTHOT100_PNG, &CQUESTHOT125_PNG, &CQUESTHOT150_PNG, &CQUESTHOT200_PNG},
    {&CQUESTPRESSED100_PNG, &CQUESTPRESSED125_PNG, &CQUESTPRESSED150_PNG, &CQUESTPRESSED200_PNG}};

int32_t ClampHintIndex(int32_t I) { return std::clamp(I, 0, 3); }

}  // namespace

// A scale between two steps takes the smaller picture: 1.75 gives 2, the 150 picture.
int32_t HintIconScaleIndex(double ScaleX) {
  if (ScaleX < 1.25) return 0;
  if (ScaleX < 1.5) return 1;
  if (ScaleX < 2.0) return 2;
  return 3;
}

TPopupHintHelper* GetHintPopupHelper(TFrameControl* Control) {
  if (!Control) return nullptr;
  if (auto* H = Control->FindTag<TPopupHintHelper>()) return H;
  auto* H = new TPopupHintHelper(Control);
  Control->GetTags()->Add(H);
  return H;
}

TPopupHintHelper::TPopupHintHelper(TFrameControl* AControl) : Control(AControl) {
  Control->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE, CTRL_EVENT_CLICK}, this);
  IconImage = AllocFrameImage(Control->AddFrame());
  IconImage->SetName(u"IconImage");
  IconImage->SetImage(GetImage(cshNone), false, ism_ResetTransformAndAutoSize);
  // The destroy event lets EventProc clear IconImage, which SetLook and Dispose test before use.
  IconImage->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_DESTROY}, this);
}

void TPopupHintHelper::Dispose() {
  TRefObject::Free(std::exchange(Text, nullptr));
  // The icon control lets go of its picture before the loop below frees the cached images.
  if (TFrameImage* I = std::exchange(IconImage, nullptr)) I->SetImage(nullptr, false, ism_ResetTransformAndAutoSize);
  for (auto& Row : Icons)
    for (TImage*& I : Row) FreeImage(I);
  TEventHandler::Dispose();
}

TStringList* TPopupHintHelper::GetText() {
  if (!Text) Text = new TStringList();
  return Text;
}

TImage* TPopupHintHelper::GetIcon(TControlState_Hint State, int32_t Index) {
  return State <= cshReserved ? Icons[State][ClampHintIndex(Index)] : nullptr;
}

void TPopupHintHelper::SetIcon(TControlState_Hint State, int32_t Index, TImage* Image) {
  if (State > cshReserved) {
    // Image belongs to the helper from the call on, so a refused one is freed here too.
    FreeImage(Image);
    return;
  }
  TImage*& Slot = Icons[State][ClampHintIndex(Index)];
  FreeImage(Slot);
  Slot = Image;
}

TImage* TPopupHintHelper::GetImage(TControlState_Hint State) {
  TControlStyles* S = Control ? Control->GetControlStyles() : nullptr;
  const int32_t Index = Control ? HintIconScaleIndex(S ? S->ScaleX : 1.0) : 0;
  // A picture stored through SetIcon wins over the built-in one, and is the only kind cshReserved
  // can have.
  if (TImage* I = GetIcon(State, Index)) return I;
  if (State == cshReserved) return nullptr;
  TImage* I = LoadImageFromStrRes(std::string(*HintPictures[State][Index]), u".png");
  if (!I) return nullptr;
  // Inverted before it is cached, so the stored picture keeps the look of the moment it was
  // loaded.
  if (DARKMODE) I = InvertIconImage(I);
  SetIcon(State, Index, I);
  return I;
}

void TPopupHintHelper::SetLook(TControlState_Hint State) {
  if (IconImage) IconImage->SetImage(GetImage(State), false, ism_NoReset);
}

bool TPopupHintHelper::ShowPopup() {
  const String Caption = Lang(u"Messages", u"Caption_Info", u"Information?");
  String Message;
  // Without Text the message stays empty; line breaks go between lines, with none after the last.
  for (int32_t I = 0; Text && I < Text->GetCount(); ++I) {
    if (I > 0) Message += u"\r\n";
    Message += Text->GetString(I);
  }
  TControlStyles* S = Control ? Control->GetControlStyles() : nullptr;
  const double SX = S ? S->ScaleX : 1.0, SY = S ? S->ScaleY : 1.0;
  // The icon is 16 units scaled per axis, so a scale of 1.25 asks for 20 pixels.
  TIconImage Icon = GetIconImage(IconUtils() ? IconUtils()->GetDlgIconID(dit_Information) : String(),
                                 int32_t(std::nearbyint(16.0 * SX)), int32_t(std::nearbyint(16.0 * SY)));
  // The box takes the icon's image over.
  const int32_t R = ShowFrameMessageBox(FindFormServices(Control), Message, Caption,
                                        {Lang(u"Common", u"BtnClose", u"Close")}, 0, Icon, 1);
  return R == 1;
}

void TPopupHintHelper::AfterClick(TRefObject*) {
  // The control may go while the modal box is open. The reference keeps the helper valid for the
  // last SetLook, which does nothing once IconImage is null.
  TRef<TPopupHintHelper> Hold = TRef<TPopupHintHelper>::Share(this);
  SetLook(cshPress);
  (void)ShowPopup();
  SetLook(cshHot);
}

void TPopupHintHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      if (Sender == IconImage) IconImage = nullptr;
      break;
    case CTRL_EVENT_MOUSE:
      // A press or a captured mouse leaves the look as it is; other mouse actions make it hot.
      if (auto* M = dynamic_cast<TMouseData*>(Data))
        if (M->Action != mDown && !M->Captured) SetLook(cshHot);
      break;
    case CTRL_EVENT_MOUSE_LEAVE: SetLook(cshNone); break;
    case CTRL_EVENT_CLICK:
      if (Sender == IconImage || Sender == Control) AfterClick(Sender);
      break;
    default: break;
  }
}
