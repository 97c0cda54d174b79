/*
 * Builds the colour dialog's content and keeps its parts on one current Color. Events from the
 * parts reach EventProc, which passes them to SetRGB or SetHSB; these store Color, update the new
 * sample, update the HSB pages if asked, and call OnChange last. An edit on one page leaves the
 * other behind until the tab changes, when the page being left hands over its colour. The
 * constructor creates the parts in a fixed order because later ones use earlier ones. ShowColorDlg
 * wraps the panel in a modal form and copies the result out before freeing it.
 */
#include "toolkit/colors/FrameColorDlgPanel.h"

#include <algorithm>
#include <utility>

#include "base/List.h"
#include "base/Localization.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/ColorUtils.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/colors/ColorCache.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/colors/ColorSamplePanel.h"
#include "toolkit/colors/FrameColorList.h"
#include "toolkit/colors/FrameColorBoxCaret.h"
#include "toolkit/colors/FrameColorPage.h"
#include "toolkit/colors/FrameColorPanelReg.h"
#include "toolkit/colors/FrameColorSamplePanel.h"
#include "toolkit/colors/FramePipette.h"
#include "toolkit/colors/FrameKivColorBar.h"
#include "toolkit/colors/PaletteColors.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/tabs/FrameTabControl.h"

bool UseColorManagement = true;
bool DefColorCorrect = true;
String DEFCOLORSECTIONNAME = u"ColorForm";
const std::array<String, 3> CCOLORPAGEIDS = {u"colorid_rgb", u"colorid_hsl", u"colorid_preset"};
const std::array<String, 3> CCOLORPAGECAPTIONS = {u"RGB", u"HSL", u"Presets"};

namespace {

// Limits both the row shown in the dialog and the cache that accepted colours are added to.
constexpr int32_t COLORDLG_RECENT_MAX = 16;
constexpr int32_t COLORDLG_OK = 1;

}  // namespace

// ---- OK and Cancel ----------------------------------------------------------------------

TColorModalHelper::TColorModalHelper(TFormServices* AFormServices, TFramePanel* AButtonsPanel,
                                     TFrameColorDlgPanel* APanel)
    : TModalFormHelper(AButtonsPanel, BtnSet(true, true)), FormServices(AFormServices), Panel(APanel) {
  OnModalClick = MakeMethod<&TColorModalHelper::OnButtonClick>(this);
}

void TColorModalHelper::OnButtonClick(TRefObject*, int32_t ButtonId) {
  // The colour is recorded only for OK and before the form is told to close, while Panel is still
  // there to be read.
  if (ButtonId == COLORDLG_OK && Panel) ColorCache()->AddColor(Panel->Color, COLORDLG_RECENT_MAX);
  if (FormServices) FormServices->CloseForm(ButtonId == COLORDLG_OK);
}

// ---- The panel --------------------------------------------------------------------------

TFrameColorDlgPanel::TFrameColorDlgPanel(TDrawFrame* AFrame) : TFramePanel(AFrame) {
  // Without a tab control factory the panel has no pages at all, which is why later code tests
  // TabControl and each page for nil.
  TabControl = ALLOCTABCONTROL ? ALLOCTABCONTROL(AddFrame()) : nullptr;
  if (TabControl) {
    TabControl->ActivateSelectedPage = true;
    InitPages();
    // Listening starts after InitPages, so the selection of the first page made there does not run
    // the tab change branch of EventProc.
    TabControl->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_BEFORE_ACTIVE_CHILD}, this);
  }
  Color = CLA_RED;
  // The check box exists only if colour management is not disabled, the dialog may offer it, the
  // display profile differs from sRGB and a check box factory is present. In other cases
  // CMCheckBox stays nil.
  if (!DisableColorManagement && UseColorManagement && DefColorProfile() != SRGB && ALLOCFRAMECHECKBOX) {
    CMCheckBox = ALLOCFRAMECHECKBOX(AddFrame(), u"");
    CMCheckBox->GetCaption()->SetText(
        Lang(u"FormProgramSettings", u"ColorManEnable", u"Enable Color Management"));
  }
  // InitPipette needs the pages made above, because it registers their bars and carets.
  InitPipette();
  InitColorList();
  InitSamples();
  InitEditors();
  InitModalButtons();
  // The stored state is applied once all parts exist. The listener is added after SetChecked, so
  // UpdateColorManagement is called directly to pass the state on.
  if (CMCheckBox) {
    CMCheckBox->SetChecked(DefColorCorrect);
    CMCheckBox->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
    UpdateColorManagement();
  }
}

void TFrameColorDlgPanel::Dispose() {
  // The state is read before the base class disposes of the panel, and becomes the start state of
  // the next dialog.
  if (CMCheckBox) DefColorCorrect = CMCheckBox->GetChecked();
  TRefObject::Free(std::exchange(PanelReg, nullptr));
  TFramePanel::Dispose();
}

void TFrameColorDlgPanel::InitPages() {
  for (size_t I = 0; I < CCOLORPAGEIDS.size(); ++I) {
    TFramePage* P = TabControl->AddPage();
    P->SetName(CCOLORPAGEIDS[I]);
    P->GetCaption()->SetText(CCOLORPAGECAPTIONS[I]);
    TFrameControl* Content = nullptr;
    if (I < 2) {
      // The page captioned "HSL" shows hue and saturation in the box and
      // brightness on the strip.
      auto* Page = new TFrameColorPage(P->AddFrame(), cf_HSB, I == 0 ? fcp_Hue : fcp_Brightness);
      Page->SetName(I == 0 ? u"style1" : u"style2");
      Page->SetColor(Color);
      (I == 0 ? PageRGB : PageHSL) = Page;
      Content = Page;
    } else {
      PagePresets = new TFrameColorSamplePanel(P->AddFrame());
      PagePresets->SetName(u"style3");
      Content = PagePresets;
    }
    // Added after the page got its start colour, so that setting it does not come back as a user
    // change.
    Content->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
    P->SetActiveChild(Content);
  }
  InitColorTable();
  TabControl->SetSelected(TabControl->GetPage(0));
}

void TFrameColorDlgPanel::InitColorTable() {
  if (!PagePresets) return;
  // Fills rows of eight: entry 10 goes to column 2, row 1.
  for (size_t I = 0; I < CCOLORLIST.size(); ++I)
    PagePresets->SetColors(int32_t(I % 8), int32_t(I / 8), IntToFColor(CCOLORLIST[I]));
}

void TFrameColorDlgPanel::InitPipette() {
  Pipette = new TFramePipette(AddFrame());
  Pipette->SetName(u"pipette");
  Pipette->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  // The pages' carets are hidden while the pipette samples.
  for (TFrameColorPage* Page : {PageRGB, PageHSL})
    if (Page) {
      Pipette->AddCaret(Page->Bar);
      Pipette->AddCaret(Page->Caret);
    }
}

void TFrameColorDlgPanel::InitColorList() {
  ColorList = new TFrameColorList(AddFrame());
  ColorList->SetName(u"colorlist");
  ColorList->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  // Must come before InitColorCache, which reads MaxCount to decide how many colours to take.
  ColorList->SetMaxCount(COLORDLG_RECENT_MAX);
  InitColorCache();
}

void TFrameColorDlgPanel::InitColorCache() {
  if (!ColorList) return;
  ColorList->Clear();
  TColorCache* Cache = ColorCache();
  const int32_t N = std::min(ColorList->MaxCount, Cache->Count);
  const bool Alpha = GetShowAlpha();
  // Goes backwards so that cache entry 0 is added last: with 5 colours the order is 4, 3, 2, 1, 0.
  for (int32_t I = N - 1; I >= 0; --I) {
    const TFColorA C = Cache->GetColor(I);
    // While alpha is not shown, colours that are not fully opaque are left out, so the row can
    // hold fewer than N.
    if (Alpha || C.A == 255) ColorList->AddColor(C);
  }
}

void TFrameColorDlgPanel::InitSamples() {
  // The registry has to exist before the sample panel, whose constructor receives it for both
  // samples.
  if (!PanelReg) {
    PanelReg = new TFrameColorPanelReg;
    PanelReg->UseColorManagement = CMCheckBox && CMCheckBox->GetChecked();
  }
  SamplePanel = new TColorSamplePanel(AddFrame(), Color, PanelReg);
  SamplePanel->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  SamplePanel->SetName(u"colorsample");
}

void TFrameColorDlgPanel::InitEditors() {}

void TFrameColorDlgPanel::InitModalButtons() {
  ButtonsPanel = AllocFramePanel(AddFrame(), u"buttons");
  // DoRealign stretches this row over the panel's full width, across the pipette and the colour
  // list at the same height. It is therefore transparent to the eye and to the mouse, so that both
  // stay visible and usable.
  ButtonsPanel->SetColor(CLA_TRANSPARENT);
  ButtonsPanel->SetMouseMode(cmm_Transparent);
  ModalHelper = new TColorModalHelper(FindFormServices(this), ButtonsPanel, this);
  GetTags()->Add(ModalHelper);
}

void TFrameColorDlgPanel::SetColor(const TFColorA& C) {
  Color = C;
  // Only this route changes the old sample; SetRGB below touches just the new one. The nil sender
  // matches no page, so both pages take the colour.
  if (SamplePanel) SamplePanel->SetBaseColor(C);
  SetRGB(nullptr, C, true);
}

void TFrameColorDlgPanel::SetShowAlpha(bool Value) {
  (void)Value;
  InitColorCache();
}

bool TFrameColorDlgPanel::GetShowAlpha() { return false; }

void TFrameColorDlgPanel::Unlisten(TFrameControl* Part) {
  // Reads the Events field directly, as a part whose list is nil has nothing to remove.
  if (Part && Part->Events) Part->Events->Remove(CTRL_EVENT_CHANGE, this);
}

void TFrameColorDlgPanel::Listen(TFrameControl* Part) {
  if (Part) Part->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

void TFrameColorDlgPanel::SetRGB(TRefObject* Sender, const TFColorA& C, bool UpdatePages) {
  Color = C;
  if (SamplePanel) SamplePanel->SetColor(C);
  if (UpdatePages)
    for (TFrameColorPage* Page : {PageRGB, PageHSL})
      if (Page && Page != Sender) {
        // A change event sent by the page during this update would otherwise reach EventProc,
        // which would replace Color with the page's own HSB value converted back and call OnChange
        // an extra time.
        Unlisten(Page);
        Page->SetRGB(C.Color());
        Listen(Page);
      }
  DoOnChange();
}

void TFrameColorDlgPanel::SetHSB(TRefObject* Sender, double H, double S, double B, int32_t Alpha,
                                 bool UpdatePages) {
  TFColor C;
  HSB2RGB(H, S, B, C);
  // Alpha arrives as a wider integer and is clamped before narrowing: 300 becomes 255 and -1
  // becomes 0, where a plain cast would wrap.
  Color = FColorToFColorA(C, uint8_t(std::clamp(Alpha, 0, 255)));
  if (SamplePanel) SamplePanel->SetColor(Color);
  if (UpdatePages)
    for (TFrameColorPage* Page : {PageRGB, PageHSL})
      if (Page && Page != Sender) {
        Unlisten(Page);
        // The page gets the HSB numbers themselves, not the RGB result. A grey, for instance, has
        // no hue in RGB, so a round trip would lose the hue the user had set.
        Page->SetHSB(H, S, B);
        Listen(Page);
      }
  DoOnChange();
}

void TFrameColorDlgPanel::DoOnChange() {
  if (OnChange) OnChange(this);
}

TFramePage* TFrameColorDlgPanel::PageOf(TFrameControl* C) {
  // The search starts at the parent and climbs, so the nearest enclosing tab page is found; nil
  // means that C is nil or lies in no tab page.
  for (TFrameControl* P = C ? C->Parent : nullptr; P; P = P->Parent)
    if (auto* Page = dynamic_cast<TFramePage*>(P)) return Page;
  return nullptr;
}

void TFrameColorDlgPanel::UpdateColorManagement() {
  if (!CMCheckBox) return;
  const bool V = CMCheckBox->GetChecked();
  if (Pipette) Pipette->UseColorManagement = V;
  if (ColorList) ColorList->SetUseCM(V);
  // The registry is recoloured only when the flag really changes, since UpdateColors is a separate
  // step here.
  if (PanelReg && PanelReg->UseColorManagement != V) {
    PanelReg->UseColorManagement = V;
    PanelReg->UpdateColors();
  }
  if (PageRGB) PageRGB->SetUseColorManagement(V);
  if (PageHSL) PageHSL->SetUseColorManagement(V);
  if (PagePresets) PagePresets->SetUseColorManagement(V);
}

void TFrameColorDlgPanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFramePanel::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CHANGE) {
    if (CMCheckBox && Sender == CMCheckBox) {
      UpdateColorManagement();
    } else if ((PageRGB && Sender == PageRGB) || (PageHSL && Sender == PageHSL)) {
      // The other page is brought up to date when the tab changes.
      double H, S, B;
      static_cast<TFrameColorPage*>(Sender)->GetHSB(H, S, B);
      SetHSB(Sender, H, S, B, Color.A, false);
    } else if (PagePresets && Sender == PagePresets) {
      TFColor C;
      PagePresets->GetSelectedColor(C);
      // Presets carry no alpha, so the current one is kept; the pipette branch below does the
      // same.
      SetRGB(Sender, FColorToFColorA(C, Color.A), false);
    } else if (ColorList && Sender == ColorList) {
      // A recent colour brings its own alpha, unlike a preset or a pipette colour.
      SetRGB(Sender, ColorList->GetSelectedColor(), true);
    } else if (Pipette && Sender == Pipette) {
      SetRGB(Sender, FColorToFColorA(Pipette->Color, Color.A), true);
    } else if (SamplePanel && Sender == SamplePanel) {
      // Reached when the old colour is clicked: GetColor then returns the old one, and both pages
      // follow it.
      SetRGB(Sender, SamplePanel->GetColor(), true);
    }
  } else if (TabControl && Sender == TabControl && EventID == CTRL_EVENT_AFTER_SIZE) {
    TFramePage* Common = TabControl->GetCommonPage();
    if (!Common) return;
    // All three contents get the size of the common page, including those on tabs not selected, so
    // each one already fits when its tab is opened.
    for (TFrameControl* Page : {static_cast<TFrameControl*>(PageRGB), static_cast<TFrameControl*>(PageHSL),
                                static_cast<TFrameControl*>(PagePresets)})
      if (Page) Page->SetSize(Common->Width, Common->Height);
  } else if (TabControl && Sender == TabControl && EventID == CTRL_EVENT_BEFORE_ACTIVE_CHILD) {
    // Sent before the switch: the page being left is still the active one.
    TFramePage* Leaving = TabControl->GetSelected();
    if (PageRGB && Leaving && Leaving == PageOf(PageRGB)) {
      TFColorA C = PageRGB->GetRGB();
      C.A = Color.A;
      // With PageRGB as the sender, only the HSL page is updated.
      SetRGB(PageRGB, C, true);
    } else if (PageHSL && Leaving && Leaving == PageOf(PageHSL)) {
      double H, S, B;
      PageHSL->GetHSB(H, S, B);
      // The tab control matches neither page, so both receive the values, including the page they
      // came from.
      SetHSB(TabControl, H, S, B, Color.A, true);
    }
  }
}

// ---- Layout -----------------------------------------------------------------------------

TSize TFrameColorDlgPanel::DoRealign() {
  // The sizes come from scaled design lengths and the parts' required sizes, never from the
  // panel's own Width or Height. AllocColorDlg can therefore call this before the panel has a
  // size.
  const int32_t M = ColorScaleTrunc(this, CCTRLSPACE);
  const int32_t C = CMCheckBox ? CMCheckBox->Height + M : 0;
  const int32_t EW = 0, EH = 0;
  const int32_t W0 = std::max(ColorScaleTrunc(this, CCOLORSAMPLESIZE.cy), EW);
  int32_t SH = 0;
  if (SamplePanel) {
    SamplePanel->SetSize(W0, SamplePanel->GetRequiredHeight(W0));
    SH = SamplePanel->Height;
  }
  // The tab control is as high as the colour box plus the list height, 256 + 25 = 281 in design
  // lengths, or higher if the samples need it.
  const int32_t T = std::max(EH + SH, ColorScaleTrunc(this, CCOLORBOXSIZE) + ColorScaleTrunc(this, CCOLORLISTHEIGHT));
  const int32_t TabW = T + 2 * M + 2 * ColorScaleTrunc(this, 2);
  // Three gaps: left of the tabs, between tabs and samples, and right of the samples.
  const int32_t W = TabW + W0 + 3 * M;
  int32_t H = T;
  if (TabControl) TabControl->SetBoundsRect({M, M, M + TabW, M + T});
  if (CMCheckBox) {
    CMCheckBox->SetOrigin(M, M + T + M);
    H += C;
  }
  if (SamplePanel) SamplePanel->SetOrigin(M + TabW + M, M);
  TFrameButton* Ok = ModalHelper ? ModalHelper->OkButton : nullptr;
  const int32_t B =
      std::min(Ok ? Ok->GetRequiredHeight(Ok->GetRequiredWidth()) : 0, ColorScaleTrunc(this, CTOOLPANELHEIGHT));
  H += 3 * M + B;
  // Example with M 8, T 281 and no check box: the tabs end at 289, H is 305 + B and Y is 297, one
  // gap below the tabs. A check box 20 high takes 297 to 317 and moves Y to 325.
  const int32_t Y = H - B - M;
  if (Pipette) Pipette->SetBoundsRect({M, Y, M + B, Y + B});
  // Starts one gap after the square pipette and ends level with the right edge of the tabs.
  if (ColorList) ColorList->SetBoundsRect({2 * M + B, Y, M + TabW, Y + B});
  if (ButtonsPanel) ButtonsPanel->SetBoundsRect({0, Y, W, Y + B});
  return {W, H};
}

void TFrameColorDlgPanel::DoAfterSetSize() {
  TFramePanel::DoAfterSetSize();
  // DoRealign sets only the children's bounds, so it cannot trigger this method again for the
  // panel itself.
  DoRealign();
}

int32_t TFrameColorDlgPanel::GetRequiredWidth() {
  const int32_t M = ColorScaleTrunc(this, CCTRLSPACE);
  return ColorScaleTrunc(this, CCOLORBOXSIZE) + ColorScaleTrunc(this, CCOLORLISTHEIGHT) + 8 * M +
         ColorScaleTrunc(this, CCOLOREDITSIZE);
}

int32_t TFrameColorDlgPanel::GetRequiredHeight(int32_t) {
  const int32_t M = ColorScaleTrunc(this, CCTRLSPACE);
  int32_t H = 6 * M + ColorScaleTrunc(this, CCOLORBOXSIZE) + 2 * ColorScaleTrunc(this, CCOLORLISTHEIGHT);
  if (CMCheckBox) H += M + CMCheckBox->Height;
  return H;
}

void TFrameColorDlgPanel::DoAdjustSize(int32_t& W, int32_t& H) {
  // A larger width is accepted, but the height asked for is replaced by the required one.
  W = std::max(W, GetRequiredWidth());
  H = GetRequiredHeight(W);
}

// ---- Texts ------------------------------------------------------------------------------

String TFrameColorDlgPanel::DoGetLocalValue(const String& Key, const String& Default) {
  return Lang(DEFCOLORSECTIONNAME, Key, Default);
}

void TFrameColorDlgPanel::DoLocalization() {
  // Each page's present caption is passed as the default text, so it is what the lookup falls back
  // on.
  if (TabControl)
    for (int32_t I = 0; I < 3; ++I)
      if (TFramePage* P = TabControl->GetPage(I))
        P->GetCaption()->SetText(DoGetLocalValue(CCOLORPAGEIDS[size_t(I)], P->GetCaption()->Text));
  if (SamplePanel) SamplePanel->DoLocalization();
}

// ---- The modal run ----------------------------------------------------------------------

TFrameColorDlgPanel* AllocColorDlg(TFormServices* Owner, const TFColorA& Color, bool ShowAlpha) {
  TFormServices* S = AllocFrameForm(ffs_Dialog, true);
  if (!S) return nullptr;
  // The caller frees the form itself.
  S->CloseMode = fcm_Hide;
  auto* Panel = new TFrameColorDlgPanel(S->Root->AddFrame());
  // The form gets its client size before it is centred, because centring depends on that size; the
  // move to the nearest monitor follows, as centring may have put it partly off screen.
  const TSize Size = Panel->DoRealign();
  S->SetClientSize(Size.cx, Size.cy);
  if (Owner) S->ToCenterOf(Owner->GetBoundsRect());
  S->ToNearestMonitor(false);
  Panel->SetSize(Size.cx, Size.cy);
  Panel->SetColor(Color);
  Panel->SetShowAlpha(ShowAlpha);
  Panel->DoLocalization();
  S->SetCaption(Panel->DoGetLocalValue(u"caption", u"Color Dialog"));
  return Panel;
}

bool ShowColorDlg(TFormServices* Owner, TFColorA& Color, bool ShowAlpha, TNotifyEvent OnChange) {
  // AllocColorDlg accepts a nil owner, but a modal run needs one, so nothing is built here without
  // it.
  if (!Owner) return false;
  TFrameColorDlgPanel* Panel = AllocColorDlg(Owner, Color, ShowAlpha);
  TFormServices* S = Panel ? FindFormServices(Panel) : nullptr;
  if (!S) return false;
  // Only now, so that the start colour is not reported.
  Panel->OnChange = OnChange;
  const bool R = S->ShowModal(Owner);
  // Color has to be copied before the form is freed, because the panel lives inside it. After
  // Cancel the caller's value is left alone.
  if (R) Color = Panel->Color;
  S->Free();
  return R;
}
