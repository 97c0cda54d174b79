/*
 * Shows the preset pop-up under the manage button and carries out what the user does there: load a
 * style into the dialog, save the current one or delete one. The manager builds the pop-up once
 * and refills its rows at each opening; read-only presets sit directly in the main list, while a
 * writable list gets one row that opens a second list beside it. Rows report clicks, delete
 * requests and mouse moves as events to the manager's EventProc. The sub-list opens and closes
 * after a delay, driven by animation pulses that must be requested again until the time is up.
 * Deleting rebuilds the rows, so a row that raises an event has to hold itself.
 */
#include "toolkit/objects/ButtonPresetManager.h"

#include <algorithm>
#include <utility>

#include "base/List.h"
#include "base/Localization.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "ini/JSON.h"
#include "platform/formservices/FormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/core/VectorIcons.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/objects/ButtonGenerationDialog.h"
#include "toolkit/objects/ButtonPresetList.h"
#include "toolkit/services/ModalFormHelper.h"
#include "toolkit/services/PopupForm.h"

namespace {

// Design pixels of the rows.
constexpr int32_t BTNROW_DEFBTNHEIGHT = 25;
constexpr int32_t BTNROW_ICONIMAGE = 16;
constexpr int32_t BTNROW_ICONSPACE = 3;
constexpr int32_t BTNROW_PREVIEWWIDTH = 75;

// The delete button's picture: a dark cross on a transparent 16 x 16 square.
TImage* BtnRowDeleteIcon() {
  auto* B = new TDirectBitmap(BTNROW_ICONIMAGE, BTNROW_ICONIMAGE, PF_BGRA8);
  B->FillRect({0, 0, BTNROW_ICONIMAGE, BTNROW_ICONIMAGE}, CLA_TRANSPARENT);
  const TFColorA Ink{90, 90, 90, 255};
  // Two strokes two pixels wide along the diagonals.
  for (int32_t I = 3; I <= 12; ++I) {
    B->FillRect({I, I, I + 2, I + 1}, Ink);
    // Mirrors the first stroke in the 16 pixel wide square: row 3 fills columns 3 and 4 and
    // columns 11 and 12, row 12 fills columns 12 and 13 and columns 2 and 3.
    B->FillRect({14 - I, I, 16 - I, I + 1}, Ink);
  }
  return AllocImageWrapper(B, true, u"delete preset");
}

// The normal state of Preset at a mip level no higher than MaxHeight, as a
// BGRA8 picture of its own; nil when nothing can be drawn.
TImage* BtnRowPreview(TJSONItem* Preset, int32_t MaxHeight) {
  // A generator of its own draws the preset, so the style being edited in the dialog is not
  // touched.
  auto Gen = MakeRef<TButtonGenerator>();
  Gen->SetJSON(Preset);
  TRef<TImage> Full = TRef<TImage>::Adopt(Gen->GetButton(bsNone));
  if (!Full || !Full->Store) return nullptr;
  int32_t Level = 0;
  // Halves the height, rounding up, until it fits. A picture 402 high with MaxHeight 25 goes 201,
  // 101, 51, 26, 13, which is level 5. The test for H above 1 ends the loop even when MaxHeight is
  // 0 or less, where halving with rounding up would stay at 1 for ever.
  for (int32_t H = Full->Height(); H > MaxHeight && H > 1; H = (H + 1) / 2) ++Level;
  TBitmap* L = Full->Store->GetBitmap(Level, PF_BGRA8, nullptr);
  if (!L) return nullptr;
  // The level belongs to the store, which goes with the full picture.
  TBitmap* Copy = L->Duplicate();
  return Copy ? AllocImageWrapper(Copy, true, u"button preset") : nullptr;
}

}  // namespace

// ---- The list's rows --------------------------------------------------------------------

void TButtonPresetList::InitList(TFrameList* List, TEventHandler* Handler) {
  // Rows are added behind those already in List, since the current count serves as the index.
  // Without a Handler the rows are only for show. The list is not cleared here; callers that want
  // fresh rows clear it first.
  if (!List) return;
  for (int32_t I = 0; I < GetCount(); ++I) {
    auto* Row = new TButtonListItem(List, List->GetCount(), ReadOnly);
    Row->SetData(GetItems(I));
    if (!Handler) continue;
    Row->GetEvents()->Add(CTRL_EVENT_CLICK, Handler);
    // Rows of a read-only list report nothing but clicks, so no delete request can come from them.
    if (!ReadOnly) {
      Row->GetEvents()->AddEx({BTNLIST_EVENT_DELETE, CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE}, Handler);
      if (Row->DeleteButton) Row->DeleteButton->GetEvents()->Add(CTRL_EVENT_MOUSE, Handler);
    }
  }
}

TButtonListItem::TButtonListItem(TFrameList* AList, int32_t AIndex, bool AReadOnly)
    : TFrameListItem(AList, AIndex), ReadOnly(AReadOnly) {
  SetCanSelect(true);
  Preview = AllocFrameImage(AddFrame());
  Preview->SetAlphaHitLevel(0);
  // A child of the preview picture, so DoAfterSetSize places it in the preview's coordinates and
  // not in the row's.
  Sample = new TFrameCaption(Preview->AddFrame());
  Sample->SetText(Lang(u"SlideStyles", u"FontSample", u"Sample?"));
  Sample->SetVisible(false);
  // The button comes from a replaceable factory that may be nil. DeleteButton then stays nil, as
  // it does in a read-only row, and later code has to test it.
  if (!ReadOnly && ALLOCFRAMESPEEDBUTTON) {
    DeleteButton = ALLOCFRAMESPEEDBUTTON(AddFrame(), u"DeletePreset");
    DeleteButton->GetCaption()->InsertImage(BtnRowDeleteIcon(), true);
    // The icon plus a gap on both sides: 16 + 2 * 3 = 22 pixels at scale 1.
    const int32_t S = IScaleX(BTNROW_ICONIMAGE) + 2 * IScaleX(BTNROW_ICONSPACE);
    DeleteButton->SetSize(S, S);
    // The row listens to its own button and turns the click into BTNLIST_EVENT_DELETE in
    // EventProc.
    DeleteButton->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  }
}

// The preset is found among the row's tags by its type, so other tags do no harm as long as they
// are TRefObject instances; the cast from the raw pointer relies on that.
TJSONItem* TButtonListItem::GetPreset() {
  TList* Tags = GetTags();
  for (int32_t I = 0; I < Tags->GetCount(); ++I)
    if (auto* J = dynamic_cast<TJSONItem*>(static_cast<TRefObject*>(Tags->GetItems(I)))) return J;
  return nullptr;
}

void TButtonListItem::SetData(TJSONItem* Preset) {
  if (!Preset) return;
  // The row takes a reference of its own, so its preset stays valid even after the list has
  // dropped it, as happens in DoDeletePreset before the rows are cleared.
  Preset->_AddRef();
  GetTags()->Add(Preset);
  TJSONItem* N = Preset->Find("Name");
  const String Name = N ? N->ToString() : String();
  // The name serves both as the language key and as the default text, so a preset without a
  // translation shows its own name. A nameless one gets a blank caption.
  GetCaption()->SetText(Name.empty() ? String(u" ") : Lang(u"ButtonPresets", Name, Name));
  if (TImage* Img = BtnRowPreview(Preset, IScaleY(BTNROW_DEFBTNHEIGHT))) {
    Preview->SetImage(Img, true, ism_ResetTransformAndAutoSize);
  }
  // The preview's size is known only now, and the caption's room depends on it.
  DoAfterSetSize();
}

// Lays the row out from right to left, with Right as the edge still free. At scale 1 a row 300
// wide starts at 297; the 22 wide delete button takes 275 to 297, a preview 38 wide takes 234 to
// 272, and the caption ends at 231.
void TButtonListItem::DoAfterSetSize() {
  TFrameListItem::DoAfterSetSize();
  const TMargins M = GetMargins();
  int32_t Right = Width - IScaleX(BTNROW_ICONSPACE);
  if (DeleteButton) {
    DeleteButton->SetOrigin(Right - DeleteButton->Width, (Height - DeleteButton->Height) / 2);
    Right = DeleteButton->GetOrigin().X - IScaleX(BTNROW_ICONSPACE);
  }
  if (Preview && Preview->Image) {
    const int32_t PW = Preview->Image->Width(), PH = Preview->Image->Height();
    Preview->SetBoundsRect({Right - PW, (Height - PH) / 2, Right, (Height - PH) / 2 + PH});
    Right -= PW + IScaleX(BTNROW_ICONSPACE);
    if (Sample) {
      const int32_t SW = Sample->GetRequiredWidth(), SH = Sample->GetRequiredHeight(SW);
      Sample->SetBoundsRect({(PW - SW) / 2, (PH - SH) / 2, (PW - SW) / 2 + SW, (PH - SH) / 2 + SH});
    }
  }
  if (TFrameCaption* C = GetCaptionEx(false)) {
    const int32_t CH = C->GetRequiredHeight(std::max(0, Right - M.Left));
    // In a very narrow row Right can fall below the left margin; the caption then gets width 0
    // instead of a negative one.
    C->SetBoundsRect({M.Left, (Height - CH) / 2, std::max(M.Left, Right), (Height - CH) / 2 + CH});
  }
}

int32_t TButtonListItem::GetRequiredHeight(int32_t W) {
  const TMargins M = GetMargins();
  const int32_t PH = Preview && Preview->Image ? Preview->Image->Height() : 0;
  return std::max(TFrameListItem::GetRequiredHeight(W), M.Top + M.Bottom + PH);
}

void TButtonListItem::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameListItem::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CLICK && DeleteButton && Sender == DeleteButton) {
    // The handler may clear the list this row stands in, as DoDeletePreset does. The reference
    // keeps the row alive until its own event call has returned.
    TRef<TFrameControl> Self = HoldControl(this);
    PerformEvent(BTNLIST_EVENT_DELETE, nullptr);
  }
}

// ---- The row of the user's presets ------------------------------------------------------

TButtonSubListItem::TButtonSubListItem(TFrameList* AList, int32_t AIndex, const String& ACaption,
                                       const TNotifyEvent& AOnShow)
    : TFrameListItem(AList, AIndex), OnShowSubList(AOnShow) {
  SetCanSelect(true);
  GetCaption()->SetText(ACaption);
  TControlStyles* St = GetControlStyles();
  const TFColorA Ink = St ? St->DefColor : CLA_BLACK;
  Arrow = AllocFrameImage(AddFrame());
  Arrow->SetAlphaHitLevel(0);
  Arrow->SetImage(GetTreeArrowSubmenu(St ? float(St->ScaleX) : 1.0f, Ink), true, ism_ResetTransformAndAutoSize);
}

void TButtonSubListItem::DoAfterSetSize() {
  TFrameListItem::DoAfterSetSize();
  const TMargins M = GetMargins();
  int32_t Right = Width - IScaleX(CCTRLSPACE);
  if (Arrow) {
    Arrow->SetOrigin(Right - Arrow->Width, (Height - Arrow->Height) / 2);
    Right = Arrow->GetOrigin().X - IScaleX(BTNROW_ICONSPACE);
  }
  if (TFrameCaption* C = GetCaptionEx(false)) {
    const int32_t CH = C->GetRequiredHeight(std::max(0, Right - M.Left));
    C->SetBoundsRect({M.Left, (Height - CH) / 2, std::max(M.Left, Right), (Height - CH) / 2 + CH});
  }
}

// At least as high as a row with a preview of the greatest height BtnRowPreview allows.
int32_t TButtonSubListItem::GetRequiredHeight(int32_t W) {
  const TMargins M = GetMargins();
  return std::max(TFrameListItem::GetRequiredHeight(W), IScaleY(BTNROW_DEFBTNHEIGHT) + M.Top + M.Bottom);
}

void TButtonSubListItem::DoMouse(TMouseData* M) {
  TFrameListItem::DoMouse(M);
  // Only the first move starts the clock; later moves do not restart it, so the sub-list opens
  // even while the mouse keeps moving over the row.
  if (M->Action == mMove && !Hover) {
    Hover = true;
    HoverStart = ToolkitTime();
    AnimatePulse(this);
  }
}

void TButtonSubListItem::DoMouseLeave() {
  Hover = false;
  TFrameListItem::DoMouseLeave();
}

// Each pulse leads to one call, so the row asks for another until the delay is over. Once Hover is
// off, through leaving, a click or the opening itself, the chain ends.
void TButtonSubListItem::DoAnimate() {
  TFrameListItem::DoAnimate();
  if (!Hover) return;
  if (ToolkitTime() - HoverStart > CPOPUPDELAY) {
    // Cleared before the call so that one wait opens the sub-list once. A further move over the
    // row starts a new wait, which DoShowSubList answers without rebuilding the rows.
    Hover = false;
    if (OnShowSubList) OnShowSubList(this);
  } else {
    AnimatePulse(this);
  }
}

void TButtonSubListItem::DoClick() {
  // Click handlers run inside the inherited call and may remove this row, yet its fields are still
  // used afterwards.
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameListItem::DoClick();
  // Shown now: the hover delay that may be running has nothing left to do.
  Hover = false;
  if (OnShowSubList) OnShowSubList(this);
}

// ---- The manager ------------------------------------------------------------------------

TButtonPresetManager::TButtonPresetManager(TFrameButton* AManageButton, TButtonGenerationDialog* ADialog)
    : ManageButton(AManageButton), Dialog(ADialog) {
  // The destroy event is needed as well: the button may go before the manager, and EventProc then
  // drops the pointer.
  if (ManageButton) ManageButton->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_DESTROY}, this);
}

void TButtonPresetManager::Dispose() {
  // The button may outlive the manager, so it must stop sending events here.
  if (ManageButton && ManageButton->Events) ManageButton->Events->RemoveAll(this);
  ManageButton = nullptr;
  TRefObject::Free(std::exchange(SubListPresets, nullptr));
  if (Popup) {
    // Unhooked before the form is freed, so that closing it cannot call DoClose on a manager that
    // is being taken down.
    Popup->OnClose = {};
    // Read before Popup is cleared, because the pop-up is released through its form services. The
    // lists and the separator are its child frames, so their pointers are just dropped.
    TFormServices* S = Popup->FormServices;
    Popup = nullptr;
    MainList = SubList = nullptr;
    Separator = nullptr;
    if (S) S->Free();
  }
  TEventHandler::Dispose();
}

// Remembers which mouse press closed the pop-up; DoShowPresetList compares that number with the
// current press.
void TButtonPresetManager::DoClose(TRefObject*) {
  LastCloseTime = ToolkitTime();
  ClosePress = PopupClosingPress();
}

void TButtonPresetManager::DoShowPresetList() {
  // The press that closed the pop-up comes before this click: only that
  // press's click does not open it again.
  if (ClosePress != 0 && ClosePress == MousePressCount()) return;
  if (!Dialog || !ManageButton) return;
  // Built at the first opening and kept. The event handlers are therefore added once, while the
  // rows below are made anew each time because presets may have been saved or deleted since.
  if (!Popup) {
    Popup = new TPopupForm(pdm_Default);
    Popup->OnClose = MakeMethod<&TButtonPresetManager::DoClose>(this);
    MainList = AllocFrameListBox(Popup->AddFrame(), u"PresetList");
    SubList = AllocFrameListBox(Popup->AddFrame(), u"PresetSubList");
    // Rows as wide as the manage button, whatever their captions need.
    for (TFrameListBox* B : {MainList, SubList}) {
      B->ListFillsContent = true;
      B->FitContentWidth = true;
    }
    Separator = AllocFramePanel(Popup->AddFrame(), u"PresetSeparator");
    if (TControlStyles* St = Popup->GetControlStyles()) Separator->SetColor(St->Shadow3D);
    // The animation event times the delayed hiding of the sub-list; the mouse events start or
    // cancel it.
    SubList->GetEvents()->Add(CTRL_EVENT_ANIMATE, this);
    SubList->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE}, this);
    Popup->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  }
  MainList->List->Clear();
  SubList->List->Clear();
  SubList->SetVisible(false);
  DoInitPresetList();
  DoAlignControls();
  Popup->Popup(ManageButton, false, false);
}

void TButtonPresetManager::DoInitPresetList() {
  for (TButtonPresetList* L : Dialog->PresetLists) {
    if (L->ReadOnly) {
      L->InitList(MainList->List, this);
    } else if (L->GetCount() > 0) {
      // Index 0 puts this row before the read-only presets already added, and DoShowSubList works
      // from the row's ItemIndex.
      auto* Row = new TButtonSubListItem(MainList->List, 0, Dialog->GetLocalValue(u"SubListCaption", u"Saved presets?"),
                                         MakeMethod<&TButtonPresetManager::DoShowSubList>(this));
      Row->SetName(u"SubListRow");
      Row->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE}, this);
    }
  }
}

void TButtonPresetManager::DoShowSubList(TRefObject* Sender) {
  auto* Row = dynamic_cast<TFrameListItem*>(Sender);
  if (!Row || !SubList) return;
  // The n-th sub-list row opens the n-th writable list.
  int32_t N = Row->ItemIndex;
  TButtonPresetList* Target = nullptr;
  for (TButtonPresetList* L : Dialog->PresetLists)
    if (!L->ReadOnly && N-- == 0) {
      Target = L;
      break;
    }
  if (Target && Target == SubListPresets && SubList->GetVisible()) {
    // Shown already (a click and the hover delay both ask): the rows stay
    // as they are, with the mouse over one of them.
    PendingHide = false;
    return;
  }
  if (Target) {
    SubList->List->Clear();
    // The new reference is taken before the old one is released, so the list survives even when
    // Target is the one already held. DoAddPreset and DoDeletePreset use SubListPresets later.
    Target->_AddRef();
    TRefObject::Free(std::exchange(SubListPresets, Target));
    Target->InitList(SubList->List, this);
    SubList->SetVisible(true);
    PendingHide = false;
  } else {
    SubList->SetVisible(false);
  }
  DoAlignControls();
}

// Both lists are as wide as the manage button. With a button 200 wide and the sub-list open, the
// main list covers 0 to 200, the sub-list 200 to 400, the separator the single column 199, and the
// window becomes 400 wide and as high as the taller list.
void TButtonPresetManager::DoAlignControls() {
  if (!Popup || !MainList || !ManageButton) return;
  const int32_t W = ManageButton->Width;
  // An empty list still gets one pixel, so neither the list nor the window has height 0.
  const int32_t H = std::max(1, MainList->List->GetRequiredHeight(W));
  MainList->SetBoundsRect({0, 0, W, H});
  MainList->UpdateSize();
  int32_t Total = W;
  const bool Sub = SubList && SubList->GetVisible();
  int32_t Height = H;
  if (Sub) {
    const int32_t SH = std::max(1, SubList->List->GetRequiredHeight(W));
    SubList->SetBoundsRect({W, 0, 2 * W, SH});
    SubList->UpdateSize();
    Total = 2 * W;
    Height = std::max(H, SH);
  }
  if (Separator) {
    Separator->SetVisible(Sub);
    Separator->SetBoundsRect({W - 1, 0, W, Height});
  }
  if (TFormServices* S = Popup->FormServices) S->SetClientSize(Total, Height);
}

// Also run when the delay ends. The rows and SubListPresets stay; only visibility and the window
// size change.
void TButtonPresetManager::HideSubList() {
  PendingHide = false;
  if (!SubList) return;
  SubList->SetVisible(false);
  DoAlignControls();
}

void TButtonPresetManager::OnItemClick(TButtonListItem* Item) {
  TJSONItem* Preset = Item ? Item->GetPreset() : nullptr;
  if (!Preset || !Dialog) return;
  // The style goes over as text, so the dialog parses a tree of its own and later edits do not
  // reach the preset in the list.
  Dialog->SetData(JSONItemToText(Preset, jwo_NoQuotesIdents).ToString());
  if (Dialog->Form && Dialog->Form->Root) Dialog->Form->Root->Refresh();
  if (Popup) Popup->Close();
}

void TButtonPresetManager::DoAddPreset() {
  if (!Dialog) return;
  // An open sub-list shows which list the user is working in, so the new preset goes there;
  // otherwise it goes to the user's own list.
  TButtonPresetList* Target = SubList && SubList->GetVisible() ? SubListPresets : nullptr;
  if (!Target) Target = Dialog->GetUserPresets();
  if (!Target) return;
  // Keeps the list alive while the questions below wait for the user, even if SubListPresets
  // changes meanwhile.
  TRef<TButtonPresetList> Hold = TRef<TButtonPresetList>::Share(Target);
  String Name = Target->ProposeName(Dialog->GetLocalValue(u"BTNSettings_NewPresetName", u"My button?"));
  if (!Dialog->AskPresetName(Name) || Name.empty()) return;
  // The proposed name is free, so a match here means the user typed a name that is taken, in
  // whatever case.
  const int32_t Existing = Target->IndexOf(Name);
  if (Existing < 0) {
    // The name is set before the style is read, so the saved preset carries it. It is set only
    // after the user has agreed, so a cancelled question leaves the style's name alone.
    Dialog->SetButtonName(Name);
    if (!Target->AddItemEx(Dialog->GetData())) return;
  } else {
    if (Dialog->AskReplacePreset(Name) != 0) return;
    Dialog->SetButtonName(Name);
    // GetJSON hands over a new tree, which the list then owns; the replaced preset is freed and
    // its place in the order is kept.
    Target->SetItems(Existing, Dialog->GetJSON(), true);
  }
  Dialog->DoSavePresetList(Target);
}

void TButtonPresetManager::DoDeletePreset(TButtonListItem* Item) {
  if (!Item || !Dialog || !SubListPresets) return;
  TJSONItem* Preset = Item->GetPreset();
  if (!Preset || !Dialog->ConfirmDeletePreset()) return;
  // The reference keeps the list usable for saving and refilling even if SubListPresets is
  // replaced meanwhile.
  TRef<TButtonPresetList> Hold = TRef<TButtonPresetList>::Share(SubListPresets);
  if (!Hold->RemoveItem(Preset)) return;
  // The result is not used: the dialog reports a failed save itself, and the preset is gone from
  // the list in memory either way.
  Dialog->DoSavePresetList(Hold.Get());
  // The rows follow the list.
  if (SubList) {
    // This destroys the row behind Item, so Item must not be used from here on.
    SubList->List->Clear();
    Hold->InitList(SubList->List, this);
    DoAlignControls();
  }
}

void TButtonPresetManager::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  // The button's events are dealt with first and end here; otherwise its click would go on into
  // the switch meant for the rows.
  if (ManageButton && Sender == ManageButton) {
    if (EventID == CTRL_EVENT_CLICK) DoShowPresetList();
    if (EventID == CTRL_EVENT_DESTROY) {
      ManageButton->Events->RemoveAll(this);
      // Dispose and the layout code test this pointer, so it must not keep pointing to the
      // destroyed button.
      ManageButton = nullptr;
    }
    return;
  }
  switch (EventID) {
    case CTRL_EVENT_CLICK:
      if (auto* Row = dynamic_cast<TButtonListItem*>(Sender)) OnItemClick(Row);
      break;
    case BTNLIST_EVENT_DELETE:
      if (auto* Row = dynamic_cast<TButtonListItem*>(Sender)) DoDeletePreset(Row);
      break;
    case CTRL_EVENT_MOUSE_LEAVE:
      if (SubList && SubList->GetVisible()) {
        // Hiding waits, because going from one row to the next also sends a leave event. A move
        // inside the sub-list within the delay cancels it.
        PendingHide = true;
        PendingHideStart = ToolkitTime();
        AnimatePulse(SubList);
      }
      break;
    case CTRL_EVENT_ANIMATE:
      // Works like the hover delay of TButtonSubListItem: pulses are requested until CPOPUPDELAY
      // has passed, and a cleared PendingHide ends them.
      if (Sender == SubList && PendingHide) {
        if (ToolkitTime() - PendingHideStart > CPOPUPDELAY)
          HideSubList();
        else
          AnimatePulse(SubList);
      }
      break;
    case CTRL_EVENT_MOUSE: {
      auto* M = dynamic_cast<TMouseData*>(Data);
      if (!M || M->Action != mMove || !PendingHide || !SubList) break;
      // Back over the sub-list or one of its rows: it stays.
      bool Inside = dynamic_cast<TButtonListItem*>(Sender) && SubList->List &&
                    static_cast<TFrameControl*>(Sender)->Parent == SubList->List;
      if (!Inside && Sender == SubList) Inside = true;
      if (!Inside && Sender == Popup && SubList->GetVisible()) {
        // The pop-up reports the position in absolute coordinates, so it is converted to the
        // sub-list's own. The right and bottom edges are outside: with a width of 200, X may be 0
        // to 199.
        const TPoint P = AbsoluteToClient(SubList, M->AbsPos);
        Inside = P.X >= 0 && P.Y >= 0 && P.X < SubList->Width && P.Y < SubList->Height;
      }
      if (Inside) PendingHide = false;
      break;
    }
    default:
      break;
  }
}
