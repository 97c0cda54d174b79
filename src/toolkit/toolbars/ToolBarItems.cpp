/*
 * Builds the controls a tool bar can hold, each from a comma-separated data text, and gives them
 * icons and captions. An allocator makes the control on the frame it receives, reads the fields by
 * position, links the handler to the events worth reporting and returns null if it cannot finish.
 * Edits, sliders, combos and an icon source are reached through global function pointers, so this
 * code does not depend on their implementation. Captions start empty and are filled later through
 * GetToolItemCaption and SetToolItemCaption. A composite item pairs a caption with an edit and
 * re-sends the edit's events as its own.
 */
#include "toolkit/toolbars/ToolBarItems.h"

#include <cmath>

#include "app/core/AppFolders.h"
#include "base/List.h"
#include "base/StrUtils.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/ImageResize.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/toolbars/FramePublishButton.h"
#include "toolkit/toolbars/FrameToolComment.h"
#include "toolkit/toolbars/ToolBarEditors.h"

// These pointers are null until other code sets them. An item that depends on a missing one is not
// made: its allocator returns null and InsertItem inserts nothing.
TAllocToolBarEdit ALLOCTOOLBAREDIT = nullptr;
// If this is null, the edit itself is taken as the source of text changes.
TToolBarEditTextControl TOOLBAREDITTEXTCONTROL = nullptr;
TGetToolBarEditText GETTOOLBAREDITTEXT = nullptr;
TSetToolBarEditText SETTOOLBAREDITTEXT = nullptr;
TAttachToolBarSlider ATTACHTOOLBARSLIDER = nullptr;
TAttachToolBarCombo ATTACHTOOLBARCOMBO = nullptr;
TGetToolBarIconFunc OnGetToolBarIcon = nullptr;

namespace {

double ItemScale(TFrameControl* C) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

int32_t TruncScale(double V, double S) { return int32_t(std::trunc(V * S)); }

// Trailing fields may be left out: an index past the end reads as empty text, which the callers
// turn into their defaults.
String ToolField(const std::vector<String>& F, size_t I) { return I < F.size() ? F[I] : String(); }

int32_t ToolIntField(const std::vector<String>& F, size_t I, int32_t Default) {
  return StrToIntDef(ToolField(F, I), Default);
}

// An icon name that stays inside the resources folder.
bool IsSafeIconName(const String& Name) {
  if (Name.empty() || Name[0] == u'/' || Name[0] == u'\\') return false;
  size_t P = 0;
  // The bound is inclusive so that the part after the last separator is checked like the others.
  // Only a whole part equal to two dots is refused: icons/../a.png fails, while a..b.png passes.
  while (P <= Name.size()) {
    size_t E = Name.find_first_of(u"/\\", P);
    if (E == String::npos) E = Name.size();
    if (Name.compare(P, E - P, u"..") == 0) return false;
    P = E + 1;
  }
  return true;
}

// Looks at direct children only and returns the first match. C must not be null.
TFrameControl* FindNamedChild(TFrameControl* C, const String& Name) {
  for (TFrameControl* Ch : C->Children.Items)
    if (Ch && Ch->GetName() == Name) return Ch;
  return nullptr;
}

// The tool button text's icon on the caption; nothing for an empty name.
void SetToolButtonIcon(TFrameCaption* Caption, const std::vector<String>& F) {
  if (Caption) SetCaptionIcon(Caption, ToolField(F, 0), ToolField(F, 1));
}

}  // namespace

// Empty fields are kept, so positions stay fixed: "a,,5" gives three fields with an empty second
// one. Empty text gives one empty field, so the result has at least one entry. There is no quoting
// or trimming, hence a field cannot contain a comma.
std::vector<String> SplitToolFields(const String& S) {
  std::vector<String> R;
  size_t P = 0;
  for (;;) {
    const size_t E = S.find(u',', P);
    if (E == String::npos) {
      R.push_back(S.substr(P));
      return R;
    }
    R.push_back(S.substr(P, E - P));
    P = E + 1;
  }
}

// ---- Icons --------------------------------------------------------------------------

TImage* GetToolBarIcon(const String& Name, int32_t Size) {
  if (Name.empty()) return nullptr;
  // The installed source is asked first, with the name as given; the name check guards only the
  // path built for the resources folder.
  TImage* I = OnGetToolBarIcon ? OnGetToolBarIcon(Name, Size) : nullptr;
  if (!I) {
    if (!IsSafeIconName(Name)) return nullptr;
    I = LoadImageFromFile(AppResourcesDir() + u"/" + Name);
  }
  // Only the width is compared with Size, and a Size of zero or less leaves the image as it was
  // loaded.
  if (I && I->Width() != Size && Size > 0) I = ResizeImage(I, Size, Size, true);
  return I;
}

// True means that a caption and an icon name were given, not that an image was found. A missing or
// non-numeric size falls back to CDEFICONIMAGE before scaling.
bool SetCaptionIcon(TFrameCaption* Caption, const String& IconName, const String& IconSize) {
  if (!Caption || IconName.empty()) return false;
  const double S = ItemScale(Caption);
  const int32_t Size = TruncScale(StrToIntDef(IconSize, CDEFICONIMAGE), S);
  Caption->InsertImage(GetToolBarIcon(IconName, Size), true);
  // The gap between icon and text is looked up by name and reused, so setting another icon does
  // not add a second gap.
  TFrameControl* Gap = FindNamedChild(Caption, u"spacer");
  if (!Gap) {
    Gap = new TGroupControl(Caption->AddFrame());
    Gap->SetName(u"spacer");
  }
  Gap->SetSize(TruncScale(CICONSPACE, S), 1);
  // Without text there is nothing to keep apart from the icon. New buttons have no text yet, so
  // their gap starts hidden and SetToolItemCaption shows it later.
  Gap->SetVisible(!Caption->GetText().empty());
  return true;
}

// Buttons and composites give their inner caption, while a label is its own caption. Other items
// give null, and Localize passes over them.
TFrameCaption* GetToolItemCaption(TFrameControl* Item) {
  if (!Item) return nullptr;
  if (auto* C = dynamic_cast<TFrameToolComment*>(Item)) return C->Caption;
  if (auto* B = dynamic_cast<TFrameButton*>(Item)) return B->GetCaption();
  if (auto* B = dynamic_cast<TFrameSpeedButton*>(Item)) return B->GetCaption();
  if (auto* P = dynamic_cast<TFramePublishButton*>(Item)) return P->Caption;
  return dynamic_cast<TFrameCaption*>(Item);
}

void SetToolItemCaption(TFrameCaption* Caption, const String& Text) {
  if (!Caption) return;
  Caption->SetText(Text);
  if (TFrameControl* Gap = FindNamedChild(Caption, u"spacer")) Gap->SetVisible(!Text.empty());
}

// ---- Allocators ---------------------------------------------------------------------

TFrameControl* AllocToolButton(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data) {
  if (!ALLOCFRAMEBUTTON) return nullptr;
  TFrameButton* B = ALLOCFRAMEBUTTON(AFrame, String());
  B->SetHSizeMode({});
  if (AHandler) B->GetEvents()->Add(CTRL_EVENT_CLICK, AHandler);
  const auto F = SplitToolFields(Data);
  SetToolButtonIcon(B->GetCaption(), F);
  const int32_t W = ToolIntField(F, 2, CDEFTOOLBTNWIDTH);
  if (W == -1) {
    B->SetHSizeMode({cs_Auto});
    B->Format(int32_t(0x80000001u));
  } else {
    B->Format(TruncScale(W, ItemScale(B->GetRoot())));
  }
  B->SetTabStop(false);
  return B;
}

namespace {

// Takes the same three fields as AllocToolButton plus a fourth, where 1 adds the drop-down. The
// drive and list-size buttons are built on this as well.
TFrameSpeedButton* MakeToolSpeedButton(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data) {
  if (!ALLOCFRAMESPEEDBUTTON) return nullptr;
  TFrameSpeedButton* B = ALLOCFRAMESPEEDBUTTON(AFrame, String());
  // Automatic sizing is switched off first so that the explicit size set further down holds.
  B->SetAutoWidth(false);
  B->SetAutoHeight(false);
  if (AHandler) B->GetEvents()->Add(CTRL_EVENT_CLICK, AHandler);
  const auto F = SplitToolFields(Data);
  SetToolButtonIcon(B->GetCaption(), F);
  const double S = ItemScale(B);
  int32_t W = ToolIntField(F, 2, CDEFTOOLBTNWIDTH);
  // Only positive widths are scaled, so the -1 mark reaches the test below unchanged; at scale 2
  // it would otherwise turn into -2.
  if (W > 0) W = TruncScale(W, S);
  if (W == -1) {
    B->SetAutoWidth(true);
    // Measured after the icon is in place but before there is text. The bar's layout widens the
    // button later, once its caption needs more room.
    B->SetSize(B->GetRequiredWidth(), B->Height);
  } else {
    B->SetSize(W, TruncScale(CDEFBTNHEIGHT, S));
  }
  if (ToolField(F, 3) == u"1") B->SetDropDown(true);
  B->SetTabStop(false);
  return B;
}

}  // namespace

TFrameControl* AllocToolSpeedButton(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data) {
  return MakeToolSpeedButton(AHandler, AFrame, Data);
}

TFrameControl* AllocToolLabel(TEventHandler*, TDrawFrame* AFrame, const String& Data) {
  TFrameCaption* C = AllocFrameCaption(AFrame, String());
  // The whole data text is one number here, and empty or invalid text counts as 0. The label gets
  // its words later, through the caption functions.
  C->Format(StrToIntDef(Data, 0));
  return C;
}

// The first field 0 selects a radio button, anything else a check box; the second gives the state,
// 1 neutral and 2 checked. So "1,1" is a neutral check box.
TFrameControl* AllocToolCheckBox(TEventHandler*, TDrawFrame* AFrame, const String& Data) {
  const auto F = SplitToolFields(Data);
  const bool IsCheckBox = ToolField(F, 0) != u"0";
  const String St = ToolField(F, 1);
  const TCheckBoxState State = St == u"1" ? cbs_Neutral : St == u"2" ? cbs_Checked : cbs_Unchecked;
  if (IsCheckBox) {
    if (!ALLOCFRAMECHECKBOX) return nullptr;
    TFrameCheckBox* B = ALLOCFRAMECHECKBOX(AFrame, String());
    B->SetState(State);
    return B;
  }
  if (!ALLOCFRAMERADIOBUTTON) return nullptr;
  TFrameRadioButton* R = ALLOCFRAMERADIOBUTTON(AFrame, String());
  // A radio button has no neutral state, so both 1 and 2 give a checked one.
  R->SetChecked(State != cbs_Unchecked);
  return R;
}

TFrameControl* AllocTextComment(TEventHandler* AHandler, TDrawFrame* AFrame, const String&) {
  if (!ALLOCTOOLBAREDIT) return nullptr;
  auto* C = new TFrameToolComment(AFrame);
  // The constructor leaves Edit null if the hook made none. A comment item without its edit is of
  // no use, so it is freed and reported as not made.
  if (!C->Edit) {
    C->Free();
    return nullptr;
  }
  if (AHandler) C->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_CLICK}, AHandler);
  return C;
}

TFrameControl* AllocPublishedBtn(TEventHandler* AHandler, TDrawFrame* AFrame, const String&) {
  auto* B = new TFramePublishButton(AFrame);
  B->SkinProc = DefaultPublishSkin;
  const double S = ItemScale(B);
  B->SetSize(TruncScale(CSPEEDBTNWIDTH, S), TruncScale(CDEFBTNHEIGHT, S));
  B->SetTabStop(false);
  if (AHandler) B->GetEvents()->Add(CTRL_EVENT_CLICK, AHandler);
  return B;
}

TFrameControl* AllocDriveButton(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data) {
  // Checked before the button is built, so there is nothing to undo when the hook is missing.
  if (!ATTACHTOOLBARCOMBO) return nullptr;
  TFrameSpeedButton* B = MakeToolSpeedButton(AHandler, AFrame, Data);
  if (!B) return nullptr;
  TRefObject* Helper = ATTACHTOOLBARCOMBO(B);
  if (!Helper) {
    B->Free();
    return nullptr;
  }
  // A click opens the drive list; the bar hears of the picked drive through
  // the button's change event.
  if (AHandler) {
    // MakeToolSpeedButton has already linked the click, so that link is taken back; otherwise
    // opening the list would count as a click on the item.
    B->GetEvents()->Remove(CTRL_EVENT_CLICK, AHandler);
    B->GetEvents()->Add(CTRL_EVENT_CHANGE, AHandler);
  }
  return B;
}

TFrameControl* AllocListSizeIcon(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data) {
  if (!ATTACHTOOLBARSLIDER) return nullptr;
  TFrameSpeedButton* B = MakeToolSpeedButton(AHandler, AFrame, Data);
  if (!B) return nullptr;
  // The gap and the alignment come first: the hook puts the drop-down
  // arrow after them.
  if (TFrameCaption* Cap = B->GetCaption()) {
    // This gap is left unnamed, so SetToolItemCaption, which looks for a child named spacer, does
    // not hide it when the text is empty.
    auto* Gap = new TGroupControl(Cap->AddFrame());
    Gap->SetSize(int32_t(std::nearbyint(CBTNICONSPACE * ItemScale(B))), 1);
    Cap->SetTextAlign(cta_Center);
    Cap->SetControlsAlign(cca_AfterText);
  }
  if (!ATTACHTOOLBARSLIDER(B, 40, 300)) {
    B->Free();
    return nullptr;
  }
  return B;
}

// ---- TFrameToolComment --------------------------------------------------------------

TFrameToolComment::TFrameToolComment(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  const double S = ItemScale(this);
  if (ALLOCTOOLBAREDIT) Edit = ALLOCTOOLBAREDIT(AddFrame(), TruncScale(CDEFCOMMENTWIDTH, S));
  Caption = AllocFrameCaption(AddFrame(), u"caption");
  if (Edit) {
    Edit->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_CLICK}, this);
    // Typing is reported by the inner text control, which may be a different object from the edit
    // that reports size and clicks.
    TFrameControl* T = TOOLBAREDITTEXTCONTROL ? TOOLBAREDITTEXTCONTROL(Edit) : Edit;
    if (T) T->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
  Caption->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_CHANGE}, this);
}

String TFrameToolComment::GetText() { return Edit && GETTOOLBAREDITTEXT ? GETTOOLBAREDITTEXT(Edit) : String(); }

void TFrameToolComment::SetText(const String& S) {
  // Equal text is not written again, which avoids a needless change event.
  if (!Edit || !SETTOOLBAREDITTEXT || GetText() == S) return;
  SETTOOLBAREDITTEXT(Edit, S);
}

// The caption sits at the left edge, the edit follows after a gap, and both are centred
// vertically. At height 30, a caption of 60 by 16 lies at 0, 7; with a gap of 8, an edit 22 high
// lies at 68, 4.
void TFrameToolComment::DoReAlign() {
  const int32_t H = Height;
  Caption->SetOrigin(0, (H - Caption->Height) / 2);
  if (Edit) Edit->SetOrigin(Caption->Width + TruncScale(CCTRLSPACE, ItemScale(this)), (H - Edit->Height) / 2);
}

int32_t TFrameToolComment::GetRequiredWidth() {
  // Must add up the same parts as DoReAlign, as the bar sizes the item by this value and a smaller
  // sum would cut off the edit.
  return TruncScale(CCTRLSPACE, ItemScale(this)) + Caption->GetRequiredWidth() + (Edit ? Edit->Width : 0);
}

int32_t TFrameToolComment::GetRequiredHeight(int32_t W) {
  return std::max(Edit ? Edit->GetRequiredHeight(W) : 0, Caption->GetRequiredHeight(W));
}

void TFrameToolComment::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoReAlign();
}

// Inner events are raised again on this control because the bar looks senders up among its items,
// and the inner edit is not one of them.
void TFrameToolComment::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  const bool FromEdit = Edit && Sender == Edit;
  const bool FromText = Edit && Sender == (TOOLBAREDITTEXTCONTROL ? TOOLBAREDITTEXTCONTROL(Edit) : Edit);
  if (EventID == CTRL_EVENT_CHANGE && FromText && Sender != Caption) {
    PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  } else if (EventID == CTRL_EVENT_CHANGE && Sender == Caption) {
    // The caption is fitted to its new text first, since the width of the whole item depends on
    // it.
    Caption->Format(int32_t(0x80000001u));
    Format(int32_t(0x80000001u));
  } else if (EventID == CTRL_EVENT_AFTER_SIZE && (FromEdit || Sender == Caption)) {
    DoReAlign();
  } else if (EventID == CTRL_EVENT_CLICK && FromEdit) {
    PerformEvent(CTRL_EVENT_CLICK, nullptr);
  }
}
