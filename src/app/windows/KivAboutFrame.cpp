/*
 * Builds the about box and shows it modally. AllocAboutFrame makes the dialog window and has
 * CreateControls fill it; ShowAboutWindow then centres the window, runs it and releases it. The
 * controls are placed in a chain, each measured and then set below or beside the one before, so
 * their order of creation is also the order of layout. The credits need the title and link in
 * place, and LayoutBox comes after them because it takes the window's size from the title and the
 * credits. EventProc later swaps the credits button for the credits text.
 */
#include "app/windows/KivAboutFrame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppFolders.h"
#include "app/core/ProgramData.h"
#include "app/windows/JXIconRes.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "graphics/images/ImageLoaders.h"
#include "ini/IniFile.h"
#include "ini/TextUtils.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/StdControl.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/HyperlinkHelper.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/memo/FrameMemo.h"
#include "toolkit/services/ButtonsPanel.h"

const char16_t* const ABOUTRESOURCEFILE = u"About.ini";
const char16_t* const ABOUTWEBADDRESSKEY = u"WebAddress";
const char16_t* const ABOUTNOTICE = u"Free software under the licences named in the credits.";

namespace {

// The design-pixel factor of the 256-pixel icon (about 183 pixels).
constexpr float AboutIconScale = 0.71453f;

// A null control counts as an edge at 0, so a layout sum still yields a position when a control
// was not made.
int32_t AboutBottom(TFrameControl* C) { return C ? C->GetOrigin().Y + C->Height : 0; }
int32_t AboutRight(TFrameControl* C) { return C ? C->GetOrigin().X + C->Width : 0; }

}  // namespace

// A missing file, a failed load and a missing key all give the empty string, which CreateControls
// takes as the sign to hide the link.
String AboutWebAddress() {
  const String Path = AppResourcesDir() + u"/" + ABOUTRESOURCEFILE;
  if (!FileExists(Path)) return String();
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(Path)) return String();
  return Trim(Ini->ReadString(u"About", ABOUTWEBADDRESSKEY, String()));
}

String AboutTitleText() {
  TProgramData* P = Prog();
  String Version = P->Version;
  // The added ".0" serves only the comparison below: "1" becomes "1.0" and is left out of the
  // title, while "2" is shown as "2", not "2.0", because P->Version itself is appended.
  if (Version.find(u'.') == String::npos) Version += u".0";
  String S = P->BaseProductName();
  if (Version != u"1.0") S += u" " + P->Version;
  return S;
}

String AboutVersionText() {
  TProgramData* P = Prog();
  String S = Lang(u"About", u"Version", u"Version") + u" " + P->Prog_FullVersion();
  const int32_t Release = StrToIntDef(P->ReleaseNumber, 0);
  // The number decides whether the release is shown, but its text is what gets appended: "7" adds
  // ".7", while "0", an empty text or one that is no number gives 0 and adds nothing.
  if (Release != 0 && Release == StrToIntDef(P->ReleaseNumber, 1)) S += u"." + P->ReleaseNumber;
  S += P->ProcessorSuffix;
  if (!P->BuildText.empty()) S += u" " + P->BuildText;
  return S;
}

void TKivAboutFrame::CreateControls() {
  TFramePanel* C = GetContainer();
  TControlStyles* Styles = GetControlStyles();
  // Without styles the factor counts as 1.0. The 256-pixel icon is then 256 * 0.71453 = 182.9,
  // rounded to 183 pixels; at a ScaleX of 1.5 it is 274.
  const float Scale = float(Styles ? Styles->ScaleX : 1.0) * AboutIconScale;

  Icon = AllocFrameImage(C->AddFrame(), u"about_icon");
  if (TImage* I = LoadImageFromStrRes(std::string(ICON_256X256_PNG), u"icon.png")) {
    Icon->SetImage(I, true, ism_ResetTransformAndAutoSize);
    Icon->SetSize(int32_t(std::lround(I->Width() * Scale)), int32_t(std::lround(I->Height() * Scale)));
    Icon->ScaleImage(Scale, 0, 0);
  }
  Icon->SetOrigin(IScaleX(30), IScaleY(40));

  Title = AllocFrameCaption(C->AddFrame(), u"about_title");
  TFontParams F = Title->GetControlFont();
  F.Size = 20;
  F.Colors.Color = FColor(0, 128, 192);
  Title->SetNewFont(F, FontParamBit(fp_Size) | FontParamBit(fp_Color));
  Title->SetText(AboutTitleText());
  // Measured after the font and the text are set, since the required width and height depend on
  // both; the captions below keep the same order.
  Title->SetSize(Title->GetRequiredWidth(), Title->GetRequiredHeight(0));
  // Shared left edge of the title, the version, the link and the credits button, and through the
  // title's origin of the credits text too.
  const int32_t Left = AboutRight(Icon) + IScaleX(35);
  Title->SetOrigin(Left, Icon->GetOrigin().Y - IScaleY(10));

  Version = AllocFrameCaption(C->AddFrame(), u"about_version");
  TFontParams VF = Version->GetControlFont();
  VF.Size = VF.Size * 1.2f;
  Version->SetNewFont(VF, FontParamBit(fp_Size));
  Version->SetText(AboutVersionText());
  Version->SetSize(Version->GetRequiredWidth(), Version->GetRequiredHeight(0));
  Version->SetOrigin(Left, AboutBottom(Title) + IScaleY(10));

  Link = AllocFrameCaption(C->AddFrame(), u"about_link");
  const String Address = AboutWebAddress();
  Link->SetText(Address);
  // Sized and placed even when the address is empty and the link is hidden, because the credits
  // button and the credits text are positioned from its bottom edge.
  Link->SetSize(Link->GetRequiredWidth(), Link->GetRequiredHeight(0));
  Link->SetOrigin(Left, AboutBottom(Version) + IScaleY(20));
  if (THyperlinkHelper* H = GetHyperlinkHelper(Link)) {
    H->SetAlwaysHotColor(true);
    H->SetDisableHyperlink(false);
    H->SetAddress(Address);
  }
  Link->SetVisible(!Address.empty());

  // ALLOCFRAMEBUTTON may be unset; the box then has no credits button and the credits stay hidden.
  CreditsButton = ALLOCFRAMEBUTTON ? ALLOCFRAMEBUTTON(C->AddFrame(), u"about_credits") : nullptr;
  if (CreditsButton) {
    CreditsButton->GetCaption()->SetText(Lang(u"About", u"BtnTeam", u"Credits"));
    CreditsButton->SetHSizeMode(CSM_AUTO);
    CreditsButton->SetOrigin(Left, AboutBottom(Link) + IScaleY(30));
    CreditsButton->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  }
  Link->GetEvents()->Add(CTRL_EVENT_CLICK, this);

  OkButton = AddOkBtn(Lang(u"Common", u"BtnOK", u"OK"));
  if (OkButton) {
    OkButton->SetDefaulted(true);
    OkButton->SetCancel(true);
  }
  // Lives in the button row, not in the container, so its origin is left to LayoutBox, which
  // centres it by the row's height.
  Notice = AllocFrameCaption(GetButtons()->AddFrame(), u"about_notice");
  Notice->SetText(Lang(u"About", u"Notice", ABOUTNOTICE));
  Notice->SetSize(Notice->GetRequiredWidth(), Notice->GetRequiredHeight(0));

  CreateThanksList();
  Localize();
  LayoutBox();
  if (OkButton) OkButton->SetFocus();
}

void TKivAboutFrame::CreateThanksList() {
  TFramePanel* C = GetContainer();
  Credits = AllocFrameMemo(C->AddFrame(), u"about_credits_text");
  Credits->SetVisible(false);
  // The text starts 20 design pixels under the link and the credits button 30, so the two overlap;
  // EventProc therefore hides the button when it shows the text.
  const int32_t Top = AboutBottom(Link) + IScaleY(20);
  Credits->SetBoundsRect({Title->GetOrigin().X, Top, Title->GetOrigin().X + IScaleX(350), Top + IScaleY(92)});
  Credits->SetTabStop(true);
  Credits->SetHAlign(ha_Left);
  Credits->ReadOnly = true;
  Credits->SetColor(CLA_TRANSPARENT);
  TFontParams F = Credits->GetControlFont();
  // Undoes a 1.2 enlargement and keeps a whole size: 12 becomes 10, 11 becomes 9.
  F.Size = std::round(F.Size / 1.2f);
  // The colour comes from the styles' store; without styles or a store the memo keeps its own font
  // colour.
  if (TControlStyles* S = GetControlStyles(); S && S->Store) F.Colors.Color = FColorAToFColor(S->Store->GetRangeColor(0.8f));
  Credits->SetFont(F);

  TRef<TStringList> Lines = MakeRef<TStringList>();
  const std::string Text = WideStringToUTF8(Prog()->AboutKiv_Thanks_Txt());
  TRef<TStream> S = TRef<TStream>::Adopt(new TMemoryStream);
  S->WriteBuffer(Text.data(), int64_t(Text.size()));
  // Writing leaves the position at the end of the stream; without going back to 0 the reader would
  // find no lines.
  S->SetPosition(0);
  (void)ReadStringList(S.Get(), Lines.Get());
  Credits->BeginUpdate();
  // Runs from the last line to the first because each one is inserted at index 0: for A, B, C the
  // memo holds C, then B C, then A B C.
  for (int32_t I = Lines->GetCount() - 1; I >= 0; --I) {
    String L = Lines->GetString(I);
    if (L == u"Developed by:")
      L = Lang(u"About", u"5", u"Developed by:");
    else if (L == u"Special thanks:")
      L = Lang(u"About", u"6", u"Special thanks:");
    else if (L == u"Translators:")
      L = Lang(u"About", u"7", u"Translators:");
    else
      // Every other line is its own key in the language's credits.
      L = Lang(u"AboutCredits", L, L);
    Credits->InsertString(0, L);
  }
  Credits->EndUpdate();
  Credits->SetCaretPos({0, 0});
  Credits->CaretPosToScreen({0, 0});
}

// Covers the window caption and the OK button; the other texts are set while their controls are
// made.
void TKivAboutFrame::Localize() {
  if (FormServices) FormServices->SetCaption(Prog()->ProductName());
  if (OkButton) OkButton->GetCaption()->SetText(Lang(u"Common", u"BtnOK", u"OK"));
}

void TKivAboutFrame::LayoutBox() {
  // At scale 1 a title ending at 500 gives 540 and so the minimum of 720, while one ending at 700
  // widens the box to 740.
  const int32_t W = std::max(AboutRight(Title) + IScaleX(40), IScaleX(720));
  const int32_t H = AboutBottom(Credits) + IScaleY(20);
  SetContainerSize(W, H);
  // Centred vertically in the row: a notice 16 high in a row of 50 sits at 17.
  if (Notice && Buttons) Notice->SetOrigin(IScaleX(14), (Buttons->Height - Notice->Height) / 2);
}

void TKivAboutFrame::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameDialogForm::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_CLICK) return;
  if (CreditsButton && Sender == CreditsButton) {
    CreditsButton->SetVisible(false);
    if (Credits) {
      Credits->SetVisible(true);
      // Laid out only now that it shows: the start of the text in view.
      Credits->CaretPosToScreen({0, 0});
    }
    // The focus that was on the hidden button goes to OK, the box's default:
    // Return and Escape close the box as before the click.
    if (OkButton) OkButton->SetFocus();
  }
}

TKivAboutFrame* AllocAboutFrame() {
  TFormServices* S = AllocFrameForm(ffs_Dialog, false);
  if (!S) return nullptr;
  // Closing hides the window and does not free it, so the form is still there when ShowModal
  // returns and ShowAboutWindow can drop its reference.
  S->CloseMode = fcm_Hide;
  auto* Box = new TKivAboutFrame(S->Root, true, true, true);
  Box->CreateControls();
  return Box;
}

bool ShowAboutWindow(TFormServices* AParent) {
  TKivAboutFrame* Box = AllocAboutFrame();
  if (!Box) return false;
  // Adopt takes over the existing reference without adding one; the form is released when S leaves
  // scope, after the modal result has been obtained.
  TRef<TFormServices> S = TRef<TFormServices>::Adopt(Box->FormServices);
  S->ToCenterOf(GetFormBounds(AParent));
  return S->ShowModal(AParent);
}
