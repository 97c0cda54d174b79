/*
 * Builds and runs a modal message box: icon, text lines and extra controls on a main panel above a
 * row of buttons. Adding a caption, button or extra control calls LayoutBox, which collects the
 * sizes, has PlaceMessageBox work out the places and resizes the box. ShowFrameMessageBoxChecked
 * fills the box, runs it and returns the clicked button's index or ACancel. The click handler
 * passes that index through Result, which it sets before closing the window.
 */
#include "toolkit/services/FrameMessageBox.h"

#include <algorithm>
#include <cmath>

#include "graphics/images/BitmapStore.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"

namespace {

// Drops every ampersand, so "&Yes" becomes "Yes".
String MsgBoxWithoutAmp(const String& S) {
  String R;
  R.reserve(S.size());
  for (char16_t C : S)
    if (C != u'&') R.push_back(C);
  return R;
}

// HWACCELERATED off for a scope.
struct TMsgBoxSoftwareScope {
  // The member initialiser runs before the constructor body, so Saved holds the value from before
  // the switch.
  bool Saved = HWACCELERATED;
  TMsgBoxSoftwareScope() { HWACCELERATED = false; }
  ~TMsgBoxSoftwareScope() { HWACCELERATED = Saved; }
};

}  // namespace

TFrameMessageBox::TFrameMessageBox(TFrameControl* AParent, bool AParentAlign, bool CallOnCreate, bool MakeActive)
    : TFormComponent(AParent, AParentAlign, false, MakeActive) {
  // Inside a constructor a virtual call stops at this class, so an override in a derived class is
  // not reached from here.
  if (CallOnCreate) TFrameMessageBox::OnCreate();
}

void TFrameMessageBox::OnCreate() {
  TFormComponent::OnCreate();
  TControlStyles* S = GetControlStyles();
  MainPanel = AllocFramePanel(AddFrame(), u"");
  ButtonPanel = AllocFramePanel(AddFrame(), u"");
  if (S) {
    MainPanel->SetColor(S->DlgFone);
    ButtonPanel->SetColor(S->DefFone);
  }
  Image = AllocFrameImage(MainPanel->AddFrame());
  Image->SetSize(0, 0);
  // Size changes of the parent arrive in EventProc and lay the box out again.
  if (Parent) Parent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
}

// Gives null without a button factory or before OnCreate has made the panel. ButtonList does not
// grow then, so a button's index counts only buttons really made.
TFrameButton* TFrameMessageBox::AddBtn(const String& ACaption) {
  if (!ALLOCFRAMEBUTTON || !ButtonPanel) return nullptr;
  TFrameButton* B = ALLOCFRAMEBUTTON(ButtonPanel->AddFrame(), u"");
  B->SetHSizeMode({cs_MinDefault, cs_Auto});
  B->GetCaption()->SetText(MsgBoxWithoutAmp(ACaption));
  B->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  ButtonList.push_back(B);
  LayoutBox();
  return B;
}

TFrameButton* TFrameMessageBox::GetBtn(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < int32_t(ButtonList.size()) ? ButtonList[size_t(AIndex)] : nullptr;
}

// The measuring callback for SplitMessageLine; it works only while AddCaption has Measurer set.
void TFrameMessageBox::MeasureText(const String& S, int32_t* W) {
  Measurer->SetText(S);
  *W = Measurer->GetRequiredWidth();
}

TFrameCaption* TFrameMessageBox::AddCaption(const String& AText, int32_t AMaxWidth) {
  String Text = MsgBoxWithoutAmp(AText);
  TFrameCaption* Last = nullptr;
  for (;;) {
    TFrameCaption* C = AllocFrameCaption(MainPanel->AddFrame(), u"");
    // The new caption serves as its own measuring tool, so the text is split by the font that will
    // draw it. The trial pieces overwrite its text, which is why the final line is set afterwards.
    Measurer = C;
    String Rest;
    const String Line =
        SplitMessageLine(Text, AMaxWidth, MakeMethod<&TFrameMessageBox::MeasureText>(this), Rest);
    Measurer = nullptr;
    C->SetText(Line);
    C->Format(C->GetRequiredWidth());
    Captions.push_back(C);
    Last = C;
    // A remainder equal to the input means the split made no progress, and going on would loop
    // without end.
    if (Rest.empty() || Rest == Text) break;
    Text = Rest;
  }
  LayoutBox();
  return Last;
}

int32_t TFrameMessageBox::AddCaptionEx(const String& AText, const String& ASeparator, int32_t AMaxWidth) {
  size_t Pos = 0;
  for (;;) {
    // An empty separator makes the whole text one piece. Two separators in a row give an empty
    // piece, which still gets a caption and so keeps its place as a line.
    const size_t Next = ASeparator.empty() ? String::npos : AText.find(ASeparator, Pos);
    AddCaption(AText.substr(Pos, Next == String::npos ? String::npos : Next - Pos), AMaxWidth);
    if (Next == String::npos) break;
    Pos = Next + ASeparator.size();
    // A line feed after a carriage return belongs to that one break; kept,
    // it would start the next line with a character no font draws.
    if (ASeparator == u"\r" && Pos < AText.size() && AText[Pos] == u'\n') ++Pos;
  }
  // The count covers all captions of the box, not just those added by this call.
  return int32_t(Captions.size());
}

int32_t TFrameMessageBox::AddExtraControl(TFrameControl* AControl) {
  // The control should have its size by now, as the layout reads its width and height.
  ExtraControls.push_back(AControl);
  LayoutBox();
  return int32_t(ExtraControls.size()) - 1;
}

void TFrameMessageBox::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFormComponent::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_AFTER_SIZE && Sender == Parent) {
    LayoutBox();
  } else if (EventID == CTRL_EVENT_CLICK) {
    auto It = std::find(ButtonList.begin(), ButtonList.end(), Sender);
    if (It != ButtonList.end()) {
      // Stored before the close, because the code after ShowModal reads it.
      Result = int32_t(It - ButtonList.begin());
      if (TFormServices* S = FindFormServices(this)) S->CloseForm(true);
    }
  }
}

void TFrameMessageBox::LayoutBox() {
  // Without panels, before OnCreate, there is nothing to place.
  if (!MainPanel) return;
  TMessageBoxParts P;
  if (TControlStyles* S = GetControlStyles()) P.Scale = S->ScaleX;
  if (Image->Image) P.Image = {Image->Width, Image->Height};
  for (TFrameCaption* C : Captions) P.Lines.push_back({C->Width, C->Height});
  for (TFrameControl* C : ExtraControls) P.Extras.push_back({C->Width, C->Height});
  for (TFrameButton* B : ButtonList) P.Buttons.push_back({B->Width, B->Height});
  // Places are read back by the index at which each size was passed in, so the order of the lists
  // must not change in between.
  const TMessageBoxPlaces R = PlaceMessageBox(P);
  if (Image->Image) Image->SetOrigin(R.Image.X, R.Image.Y);
  for (size_t I = 0; I < Captions.size(); ++I) Captions[I]->SetOrigin(R.Lines[I].X, R.Lines[I].Y);
  for (size_t I = 0; I < ExtraControls.size(); ++I) ExtraControls[I]->SetOrigin(R.Extras[I].X, R.Extras[I].Y);
  for (size_t I = 0; I < ButtonList.size(); ++I) ButtonList[I]->SetOrigin(R.Buttons[I].X, R.Buttons[I].Y);
  MainPanel->SetBoundsRect({0, 0, R.Client.cx, R.MainHeight});
  // The row starts where the main panel ends: heights of 120 and 40 put it from 120 to 160.
  ButtonPanel->SetBoundsRect({0, R.MainHeight, R.Client.cx, R.MainHeight + R.RowHeight});
  SetSize(R.Client.cx, R.Client.cy);
  // The window follows only when the box sits directly on its root.
  if (FormServices && Parent == FormServices->Root) FormServices->SetClientSize(R.Client.cx, R.Client.cy);
}

void SetIconImageToFrameImage(TFrameImage* AImage, const TIconImage& AIconImage, bool AFlag) {
  if (!AImage) {
    // With AFlag the picture was handed over, so without a target it is freed here.
    if (AFlag) TRefObject::Free(AIconImage.Image);
    return;
  }
  TImage* AIcon = AIconImage.Image;
  const int32_t AWidth = AIconImage.Size.cx, AHeight = AIconImage.Size.cy;
  if (!AIcon) {
    AImage->SetImage(nullptr, false, ism_ResetTransformAndAutoSize);
    AImage->SetSize(0, 0);
    return;
  }
  AImage->SetImage(AIcon, AFlag, ism_ResetTransformAndAutoSize);
  const int32_t IW = AIcon->Width(), IH = AIcon->Height();
  // Scales only when a positive size differs from the picture's own: 32 by 32 shown at 48 by 48
  // gets factors of 1.5. The checks on IW and IH keep the divisions from meeting zero.
  if (AWidth > 0 && AHeight > 0 && (AWidth != IW || AHeight != IH) && IW > 0 && IH > 0) {
    AImage->SetSize(AWidth, AHeight);
    AImage->SetTransformation({0, 0}, {0, 0}, {float(AWidth) / float(IW), 0}, {0, float(AHeight) / float(IH)});
  }
}

TFrameMessageBox* AllocFrameMessageBox() {
  // Stays in force until the return, so the window and the box's first controls are made with the
  // flag off.
  TMsgBoxSoftwareScope Software;
  TFormServices* S = AllocFrameForm(ffs_Dialog, true);
  if (!S) return nullptr;
  auto* Box = new TFrameMessageBox(S->Root, false, true, true);
  Box->LayoutBox();
  return Box;
}

TIconImage GetDlgIcon(TDlgIconType AType) {
  TIconUtils* U = IconUtils();
  if (!U || AType == dit_None) return {};
  return GetIconImage(U->GetDlgIconID(AType), 0, 0);
}

int32_t ShowFrameMessageBox(TFormServices* AOwner, const String& AText, const String& ACaption,
                            const std::vector<String>& AButtons, int32_t ADefault, const TIconImage& AIcon,
                            int32_t ACancel) {
  bool Checked = false;
  return ShowFrameMessageBoxChecked(AOwner, AText, ACaption, u"", AButtons, Checked, AIcon, ADefault, ACancel);
}

int32_t ShowFrameMessageBoxChecked(TFormServices* AOwner, const String& AText, const String& ACaption,
                                   const String& ACheckText, const std::vector<String>& AButtons, bool& AChecked,
                                   const TIconImage& AIcon, int32_t ADefault, int32_t ACancel) {
  TFrameMessageBox* Box = AllocFrameMessageBox();
  if (!Box) {
    // The picture belongs to this call from the start, so a failure must release it too.
    TRefObject::Free(AIcon.Image);
    return ACancel;
  }
  TFormServices* S = Box->FormServices;
  // Keeps the window object alive across the modal run and its close.
  TRef<TFormServices> Hold = TRef<TFormServices>::Share(S);
  S->SetCaption(ACaption);
  // Closing only hides the window, so Result and the check box can still be read after ShowModal;
  // the Free at the end releases it.
  S->CloseMode = fcm_Hide;
  TFrameCheckBox* Check = nullptr;
  if (!ACheckText.empty() && ALLOCFRAMECHECKBOX) {
    Check = ALLOCFRAMECHECKBOX(Box->MainPanel->AddFrame(), u"");
    Check->GetCaption()->SetText(MsgBoxWithoutAmp(ACheckText));
    Check->SetChecked(AChecked);
    Box->AddExtraControl(Check);
  }
  SetIconImageToFrameImage(Box->Image, AIcon, true);
  for (size_t I = 0; I < AButtons.size(); ++I) {
    TFrameButton* B = Box->AddBtn(AButtons[I]);
    if (!B) continue;
    // The default is tested first, so a button that is both ADefault and ACancel becomes the
    // default here and gets the cancel role only if it is the sole button.
    if (int32_t(I) == ADefault) {
      B->SetDefaulted(true);
      B->SetFocus();
    } else if (int32_t(I) == ACancel) {
      B->SetCancel(true);
    }
  }
  // A box with no button gets one, so that it can be answered.
  if (Box->ButtonList.empty()) {
    TFrameButton* B = Box->AddBtn(u"Ok");
    if (B && ADefault == 0) B->SetDefaulted(true);
  }
  if (Box->ButtonList.size() == 1) Box->ButtonList[0]->SetCancel(true);
  double Scale = 1;
  if (TControlStyles* St = Box->GetControlStyles()) Scale = St->ScaleX;
  // The unlimited value is passed on as it is, since scaling it up would leave the int32_t range.
  // A limit of 400 at scale 1.5 becomes 600.
  const int32_t MaxWidth =
      MAXTEXTWIDTH == 2147483647 ? MAXTEXTWIDTH : int32_t(std::lround(MAXTEXTWIDTH * Scale));
  Box->AddCaptionEx(AText, String(1, char16_t(13)), MaxWidth);
  // Centring comes after the last part is added, when the window has its final size.
  if (AOwner && AOwner->GetVisible())
    S->ToCenterOf(AOwner->GetBoundsRect());
  else
    S->ToScreenCenter();
  // Marks the box as unanswered, so a close without a button click ends as ACancel below.
  Box->Result = -1;
  int32_t Answer = S->ShowModal(AOwner) ? Box->Result : ACancel;
  if (Answer < 0) Answer = ACancel;
  // Written back whatever the answer was, a cancel included; without a check box AChecked keeps
  // its value.
  if (Check) AChecked = Check->GetChecked();
  S->Free();
  return Answer;
}
