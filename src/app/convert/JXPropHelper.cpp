/*
 * Builds the panel's rows from a preset's property tree and routes their events back into the
 * properties. SetVideoPreset walks the top-level properties through AllocItemControls, which picks
 * a row builder by kind and recurses into plain groups. An edit arrives in EventProc, where
 * dependent rows are rebuilt first, then AfterChangeValue stores the value and OnAfterChange tells
 * the window. The update count gates that path, so code that only refreshes what the controls show
 * raises it first. Row numbers are shared state: the counts in the TDataInteger tags must match
 * the rows really present, because a later change deletes rows by them.
 */
#include "app/convert/JXPropHelper.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/presets/VideoPreset.h"
#include "base/HashList.h"
#include "base/List.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/services/FrameFormOpenDialog.h"

namespace {

constexpr int32_t JXRowIndexBuckets = 251;

bool JXSameText(const TByteString& A, const char* B) { return A.CompareFoldCase(Data2ByteString(B)) == 0; }

// The nearest option cell enclosing Control.
TOptionsProp* JXEnclosingCell(TFrameControl* Control) {
  // The walk starts at Control itself, so a cell passed in is its own answer.
  for (TFrameControl* C = Control; C; C = C->Parent)
    if (auto* P = dynamic_cast<TOptionsProp*>(C)) return P;
  return nullptr;
}

// The colour as red, green, blue and alpha in decimal, joined by ",".
TByteString JXColorText(const TFColorA& C) {
  // Opaque red, for example, becomes "255,0,0,255".
  return Data2ByteString(std::to_string(C.R) + "," + std::to_string(C.G) + "," + std::to_string(C.B) + "," +
                         std::to_string(C.A));
}

}  // namespace

TJXPropKind GetJXPropKind(TJXPropItem* Prop) {
  if (!Prop) return jxk_None;
  const TByteString T = Prop->PropType();
  // The names are matched without regard to case and in this order; a subtype missing from the
  // table gives jxk_None and therefore no row.
  static const std::pair<const char*, TJXPropKind> Kinds[] = {
      {"function", jxk_Function}, {"edit", jxk_Edit},         {"enum", jxk_Enum},
      {"opendialog", jxk_OpenDialog}, {"color", jxk_Color},   {"checkbox", jxk_CheckBox},
      {"time", jxk_Time},         {"trim", jxk_Trim},         {"Resolution", jxk_Resolution}};
  for (const auto& [Name, Kind] : Kinds)
    if (JXSameText(T, Name)) return Kind;
  return jxk_None;
}

namespace {

// The child whose identifier a ticked box writes: the second of two, the
// only one of one (the value the preset's keys ask for, as "Mute" "1").
TJXPropItem* JXCheckOnItem(TJXPropItem* Prop) {
  if (!Prop) return nullptr;
  return Prop->GetCount() >= 2 ? Prop->GetItems(1) : Prop->GetItems(0);
}

}  // namespace

// Must stay the inverse of JXCheckState. Example with one child "1": ticked gives "1"; unticked
// with default "1" gives "0", since the default would read back as ticked. If the only child is
// "0" and the default is no help, unticked gives "No".
TByteString JXCheckValue(TJXPropItem* Prop, bool Checked) {
  if (!Prop) return TByteString();
  TJXPropItem* On = JXCheckOnItem(Prop);
  const TByteString OnID = On ? On->ID() : TByteString();
  if (Checked) return OnID;
  if (Prop->GetCount() >= 2) return Prop->GetItems(0)->ID();
  // One child: off is the preset's default when that is not the child,
  // else "0"; never the child's own identifier.
  const TByteString Def = Prop->PropParam(u"default");
  if (!Def.IsEmpty() && Def.CompareFoldCase(OnID) != 0) return Def;
  const TByteString Zero = Data2ByteString("0");
  return Zero.CompareFoldCase(OnID) != 0 ? Zero : Data2ByteString("No");
}

// The order of the tests matters: fixed words, then the property's own identifiers, then ordinals.
// With children "0" and "1" the value "1" matches the second child and is checked, while without a
// property the same "1" falls through to the ordinals and is neutral.
TCheckBoxState JXCheckState(TJXPropItem* Prop, const TByteString& Value) {
  if (JXSameText(Value, "Yes")) return cbs_Checked;
  if (JXSameText(Value, "No")) return cbs_Unchecked;
  if (JXSameText(Value, JXNoDefineText)) return cbs_Neutral;
  // The identifiers the box writes read as the states they stand for.
  if (Prop && !Value.IsEmpty()) {
    if (TJXPropItem* On = JXCheckOnItem(Prop); On && On->ID().CompareFoldCase(Value) == 0) return cbs_Checked;
    if (JXCheckValue(Prop, false).CompareFoldCase(Value) == 0) return cbs_Unchecked;
  }
  const int32_t N = StrToIntDef(Value.ToString(), 0);
  return N == 1 ? cbs_Neutral : N == 2 ? cbs_Checked : cbs_Unchecked;
}

TJXPropItem* FindJXPropTag(TFrameControl* Control) { return Control ? Control->FindTag<TJXPropItem>() : nullptr; }

void TJXTrimRowOwner::BeginUpdate() { Panel->BeginUpdate(); }
void TJXTrimRowOwner::EndUpdate() { Panel->EndUpdate(); }

TJXPropHelper::TJXPropHelper(TFrameOptionsList* AList) : List(AList) {
  Aspect = Data2ByteString(JXAutoResolution);
  if (List) {
    List->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
    // Rows already in the list at this moment stay the window's; the panel's clearing starts here.
    FirstLine = List->LineCount;
  }
  InitFormats(FormatBase);
}

void TJXPropHelper::Dispose() {
  // The trim row's line may outlive the panel: its controller must not call
  // back into it.
  if (TTrimHelper* T = std::exchange(TrimHelper, nullptr)) {
    T->OnDestroy = {};
    T->Owner = nullptr;
  }
  if (RowIndex) {
    RowIndex->Clear(false);
    RowIndex->Free();
    RowIndex = nullptr;
  }
  TFrameHandler::Dispose();
}

String TJXPropHelper::GetLocalValue(const String& Key, const String& Default) { return Lang(u"Property", Key, Default); }

// Keeps the number and order of the keys, so an item's index means the same before and after
// translation. An empty key between two bars still yields its own place in the result.
String TJXPropHelper::GetLocalItems(const String& Keys) {
  String Items;
  size_t From = 0;
  for (;;) {
    const size_t Bar = Keys.find(u'|', From);
    const String Part = Keys.substr(From, Bar == String::npos ? String::npos : Bar - From);
    // From is 0 only on the first pass, so this puts a bar between parts but none in front, even
    // when the first key is empty.
    if (From > 0) Items += u"|";
    Items += GetLocalValue(Part, Part);
    if (Bar == String::npos) return Items;
    From = Bar + 1;
  }
}

// ---- Line formats ---------------------------------------------------------------------------

int32_t TJXPropHelper::FormatF1() {
  // Layout 1 lies below FormatBase and so is not one of the panel's own; its second position is
  // used, which keeps the value columns in line with the rows using that layout.
  TOptionsLineFormat* F = List->Formats.size() > 1 ? List->Formats[1] : nullptr;
  if (F && F->Count > 1) return F->Positions[1];
  // A list without the window's layouts: the value column starts after the caption.
  const double S = List->GetControlStyles() ? List->GetControlStyles()->ScaleX : 1.0;
  // The margin is rounded before doubling, as in InitFormats, so both give the same pixel. At
  // scale 1.25 the margin is 13 and doubles to 26, where scaling 20 at once would give 25.
  return int32_t(std::lround(10 * S)) * 2 + int32_t(std::lround(CCAPTIONWIDTH * S));
}

// Runs at creation and again after each size change of the list, because the right-hand positions
// derive from its width. Each format is emptied and refilled in place.
void TJXPropHelper::InitFormats(int32_t Base) {
  if (!List) return;
  const double S = List->GetControlStyles() ? List->GetControlStyles()->ScaleX : 1.0;
  auto R = [S](double V) { return int32_t(std::lround(V * S)); };
  const int32_t Sp = R(10), Cap = R(CCAPTIONWIDTH), Mid = R(CMIDBTNWIDTH), Ew = R(CEDITWIDTH),
                Tb = R(24), Ic = R(CICONSPACE);
  const int32_t W = List->Width, F1 = FormatF1();
  auto Set = [this, Base](int32_t Offset, std::initializer_list<int32_t> Positions) {
    TOptionsLineFormat* F = List->GetFormat(Base + Offset);
    F->Clear();
    for (int32_t P : Positions) F->Add(P);
  };
  Set(0, {2 * Sp, 2 * Sp + Cap, F1, F1 + Mid, F1 + Mid + 2 * Sp, W - 2 * Sp});
  // The last two positions are Tb apart, which leaves a column of 24 design pixels for a button to
  // the right of the value.
  Set(1, {2 * Sp, 2 * Sp + Cap, F1, W - Tb - 3 * Sp - Ic, W - 3 * Sp - Ic});
  Set(2, {2 * Sp, 2 * Sp + Cap, F1, W - 2 * Sp});
  Set(3, {Sp, W - 2 * Sp});
  Set(4, {2 * Sp, W - 2 * Sp});
  // Two fields of width Ew with a gap of Sp after each. At scale 1 the first runs from 20 + Cap to
  // 20 + Cap + Ew, and the second starts 10 further on.
  Set(5, {2 * Sp, 2 * Sp + Cap, 2 * Sp + Cap + Ew, 3 * Sp + Cap + Ew, 3 * Sp + Cap + 2 * Ew, 4 * Sp + Cap + 2 * Ew,
          W - 2 * Sp});
  // The fourth position equals the right edge of the second field in the layout above, so the two
  // kinds of row line up.
  Set(6, {2 * Sp, 2 * Sp + Cap, F1, Cap + 2 * Ew + 3 * Sp, Cap + 2 * Ew + 5 * Sp, W - 2 * Sp});
}

// ---- Rebuilding -----------------------------------------------------------------------------

void TJXPropHelper::SetVideoPreset(TKIVVideoPreset* Preset, int32_t Count) {
  if (!List) return;
  // Holds a reference to the panel until the rebuild is over.
  TRef<TJXPropHelper> Self = TRef<TJXPropHelper>::Share(this);
  SelectedCount = Count;
  BeginUpdate();
  // With no panel rows yet the range ends one before it starts and is empty.
  List->ClearLines(FirstLine, List->LineCount - 1);
  // The insertion point for global properties; the others are appended at the end. With FirstLine
  // 3, a local property first takes row 3; a global one making two rows then goes in at 3, pushes
  // it to 5, and moves At to 5 for the next global one.
  int32_t At = FirstLine;
  const int32_t N = Preset ? Preset->GetPropCount() : 0;
  for (int32_t I = 0; I < N; ++I) {
    TJXPropItem* P = Preset->GetProps(I);
    if (JXSameText(P->PropParam(u"global"), "Yes")) {
      // The growth of the list is measured because AllocItemControls returns only the index of the
      // property's own row, while headers and nested children add more.
      const int32_t Before = List->LineCount;
      AllocItemControls(P, At);
      At += List->LineCount - Before;
    } else {
      AllocItemControls(P, -1);
    }
  }
  // The closing divider row is added even when there is no preset.
  List->NewLine(0)->Add(AllocPropDiv, String(), String());
  List->Realign(FirstLine);
  EndUpdate();
}

// Adds an optional header, then the property's own row, or the rows of its children when the kind
// has none. Children of a property that has its own row are not built here; for choices and check
// boxes RebuildDependentRows brings in those of the selected option.
int32_t TJXPropHelper::AllocItemControls(TJXPropItem* Prop, int32_t Index) {
  if (!Prop) return -1;
  // A negative or too large index means the end of the list.
  if (Index < 0 || Index > List->LineCount) Index = List->LineCount;
  const int32_t Before = List->LineCount, Start = Index;
  // "isheader" is a one-character flag: only "0" says no.
  const bool Group = Prop->GetCount() > 0 && Prop->PropParam(u"isheader").View() != "0";
  // The tree's root holds the top-level properties: a header shows for the
  // top level and the level below it.
  const bool UpperLevel = !Prop->Parent || !Prop->Parent->Parent || !Prop->Parent->Parent->Parent;
  if (Group && UpperLevel) {
    const String Title = Prop->Title();
    TOptionsLine* H = List->InsertNewLine(Index, FormatBase + 3);
    TOptionsProp* Cell = H->Add(AllocPropHeader, GetLocalValue(Title, Title), String());
    Cell->GetTags()->Add(new TLocalizeControl(Cell, Title));
    // The property's own row goes below its header.
    ++Index;
  }
  TOptionsLine* Line = nullptr;
  const TJXPropKind Kind = GetJXPropKind(Prop);
  switch (Kind) {
    case jxk_Function: Line = AllocJXPropFunction(Prop, Index); break;
    case jxk_Edit: Line = AllocJXPropEdit(Prop, Index); break;
    case jxk_Enum: Line = AllocJXPropEnum(Prop, Index); break;
    case jxk_OpenDialog: Line = AllocJXPropOpenDialog(Prop, Index); break;
    case jxk_Color: Line = AllocJXPropColorLine(Prop, Index); break;
    case jxk_CheckBox: Line = AllocJXPropCheckBox(Prop, Index); break;
    case jxk_Time: Line = AllocJXPropTime(Prop, Index); break;
    case jxk_Trim: Line = AllocJXPropTrim(Prop, Index); break;
    case jxk_Resolution: Line = AllocJXPropResolution(Prop, Index); break;
    case jxk_None: break;
  }
  // A row its builder disabled (the window's resolution, a trim row for
  // several files) stays so.
  if (Line && Line->EnableMode != em_Disable)
    Line->SetEnabled(!(SelectedCount > 1 && JXSameText(Prop->PropParam(u"multiselect"), "No")));
  // Each child goes below everything this call has inserted so far, which keeps their order in the
  // middle of the list too. With Start 5 and a header, the first child goes to row 6; if it makes
  // two rows, the next goes to 8.
  if (Group && Kind == jxk_None)
    for (TJXPropItem* Child : Prop->Items) AllocItemControls(Child, Start + (List->LineCount - Before));
  if (!Line) return -1;
  Line->SetName(Prop->FullID().ToString());
  return Line->Index;
}

// ---- Writing values back --------------------------------------------------------------------

TOptionsLine* TJXPropHelper::GetPropLine(TFrameControl* Control) {
  for (TFrameControl* C = Control; C; C = C->Parent)
    if (auto* L = dynamic_cast<TOptionsLine*>(C)) return L;
  return nullptr;
}

TByteString TJXPropHelper::GetResolution(TOptionsLine* Line) {
  if (!Line) return TByteString();
  auto Text = [Line](int32_t I) {
    auto* E = dynamic_cast<TFrameEdit*>(Line->GetCtrl(I));
    return E ? E->GetText() : String();
  };
  const int32_t W = StrToIntDef(Text(1), 0), H = StrToIntDef(Text(3), 0);
  int32_t FW = FileParams.Size.cx, FH = FileParams.Size.cy;
  // FileParams holds the unrotated size. A 1920 x 1080 file turned by 90 degrees is compared as
  // 1080 x 1920.
  if (FileParams.Rotation % 180 == 90) std::swap(FW, FH);
  // Unreadable or empty edits count as 0 and so never match as the file's own size.
  if (W > 0 && H > 0 && W == FW && H == FH) return Data2ByteString(JXAutoResolution);
  return StringToByteString(Text(1) + u"x" + Text(3));
}

// Reads the value from the control according to the property's kind and stores it. Cases that have
// no value to give, such as a neutral check box, a choice without a selected item or the trim row,
// leave V empty and the property untouched.
void TJXPropHelper::AfterChangeValue(TFrameControl* Ctrl) {
  TJXPropItem* Prop = FindJXPropTag(Ctrl);
  // Resolution rows carry the property on their line, not on the edits.
  if (!Prop) Prop = FindJXPropTag(GetPropLine(Ctrl));
  if (!Prop) return;
  TByteString V;
  switch (GetJXPropKind(Prop)) {
    case jxk_Function:
      if (TSliderPopupHelper* S = FindScrollHelper(Ctrl)) {
        // The bounds are sorted first because clamp requires low before high, and a slider may run
        // from a larger Min to a smaller Max.
        const double X = std::clamp(S->GetValue(), std::min(S->Min, S->Max), std::max(S->Min, S->Max));
        V = FloatToByteString(X, 16);
      }
      break;
    case jxk_Edit:
    case jxk_OpenDialog:
      if (auto* E = dynamic_cast<TFrameEdit*>(Ctrl)) V = StringToByteString(E->GetText());
      break;
    case jxk_Enum: {
      const int32_t I = GetItemIndex(FindComboHelper(Ctrl), Ctrl);
      // The stored value is the child's identifier, not its translated caption, so it does not
      // depend on the language.
      if (TJXPropItem* Child = I >= 0 ? Prop->GetItems(I) : nullptr) V = Child->ID();
      break;
    }
    case jxk_Color:
      if (auto* H = GetBtnColorHelper(Ctrl)) V = JXColorText(H->GetColor());
      break;
    case jxk_CheckBox:
      // The value JXCheckState reads back as the same state.
      if (auto* B = dynamic_cast<TFrameCheckBox*>(Ctrl); B && B->State != cbs_Neutral)
        V = JXCheckValue(Prop, B->State == cbs_Checked);
      break;
    case jxk_Time: V = TimeRowValue(Ctrl); break;
    case jxk_Resolution: V = GetResolution(GetPropLine(Ctrl)); break;
    case jxk_Trim:
    case jxk_None: break;
  }
  if (!V.IsEmpty()) Prop->SetPropValue(V);
}

// ---- Events ---------------------------------------------------------------------------------

void TJXPropHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameHandler::EventProc(Sender, EventID, Data);
  // Keeps the panel alive to the end of the event, whatever the window does in OnAfterChange.
  TRef<TJXPropHelper> Self = TRef<TJXPropHelper>::Share(this);
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      // Handled regardless of the update count: SetVideoPreset destroys lines while the count is
      // raised, and the index must not keep pointers to them.
      if (auto* L = dynamic_cast<TOptionsLine*>(Sender)) DoRemoveHashLine(L);
      break;
    case CTRL_EVENT_CHANGE: {
      if (IsUpdating()) return;
      auto* Ctrl = dynamic_cast<TFrameControl*>(Sender);
      if (!Ctrl) return;
      TJXPropItem* Prop = FindJXPropTag(Ctrl);
      const TJXPropKind Kind = GetJXPropKind(Prop);
      // Dependent rows are rebuilt before the value is stored and reported, so the window finds
      // the list already in its new shape when OnAfterChange runs.
      if (Kind == jxk_Enum && FindComboHelper(Ctrl)) OnChangeEnum(Ctrl, Prop);
      else if (Kind == jxk_CheckBox && dynamic_cast<TFrameCheckBox*>(Ctrl)) OnChangeCheckBox(Ctrl, Prop);
      else if (Kind == jxk_Time && IsTimeRowControl(Ctrl)) OnChangeTime(Ctrl, Prop);
      // Without a listener the edit is not written into the property either. AfterChangeValue
      // searches for the property again, as Prop is null for a resolution row.
      if (OnAfterChange) {
        AfterChangeValue(Ctrl);
        OnAfterChange(JXEnclosingCell(Ctrl), true);
      }
      break;
    }
    case CTRL_EVENT_AFTER_SIZE:
      if (Sender == List) InitFormats(FormatBase);
      break;
    case CTRL_EVENT_MOUSE: {
      auto* M = dynamic_cast<TMouseData*>(Data);
      // Pressing button 1 on a caption restores the defaults of its whole row.
      if (M && M->Action == mDown && M->Button == 1 && dynamic_cast<TFrameCaption*>(Sender))
        RestoreDefItemValue(static_cast<TFrameControl*>(Sender));
      break;
    }
    case CTRL_EVENT_CLICK: {
      auto* B = dynamic_cast<TFrameControl*>(Sender);
      if (B && B->GetName() == u"OpenDialogEdit") DoOpenDialog(B);
      break;
    }
    default: break;
  }
}

void TJXPropHelper::RestoreDefItemValue(TFrameControl* Ctrl) {
  // Unlike the window's own refreshes this leaves the update count alone, since restoring a
  // default should be stored and reported like an edit.
  TOptionsLine* Line = GetPropLine(Ctrl);
  if (!Line) return;
  // Setting values can set off change handlers, so the line is held while its cells are walked.
  TRef<TFrameControl> Hold = HoldControl(Line);
  for (int32_t I = 0; I < Line->Count; ++I) {
    TOptionsProp* Cell = Line->GetProp(I);
    TFrameControl* C = GetPropCtrl(Cell);
    TJXPropItem* Prop = FindJXPropTag(C);
    if (!Prop) continue;
    const TByteString Def = Prop->PropParam(u"default");
    if (Def.IsEmpty()) continue;
    switch (GetJXPropKind(Prop)) {
      case jxk_Enum:
        // The button reports its new caption as a change: the choice's rows
        // and value follow as for a choice in its list.
        if (auto* B = dynamic_cast<TFrameButton*>(C)) {
          // The default is an identifier, while the button shows the translated title. A default
          // that matches no child is shown as its own text.
          TJXPropItem* Child = Prop->FindItem(Def);
          const String Title = Child ? Child->Title() : Def.ToString();
          B->GetCaption()->SetText(GetLocalValue(Title, Title));
        }
        break;
      case jxk_CheckBox:
        // The cell's own value words: "1" checked, "0" unchecked, "2" neutral.
        switch (JXCheckState(Prop, Def)) {
          // These words differ from the ordinals JXCheckState reads, where a bare 2 is checked and
          // 1 is neutral, so the default is turned into a state first and not passed on as it
          // stands.
          case cbs_Checked: Cell->SetValue(u"1"); break;
          case cbs_Neutral: Cell->SetValue(u"2"); break;
          case cbs_Unchecked: Cell->SetValue(u"0"); break;
        }
        break;
      case jxk_Color:
        // The colour button takes a colour silently: report it as an edit.
        Cell->SetValue(Def.ToString());
        C->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
        break;
      default: Cell->SetValue(Def.ToString()); break;
    }
  }
}

// Relies on the row's layout: control 2 of the button's line must be the file-name edit, and that
// edit must carry the property.
void TJXPropHelper::DoOpenDialog(TFrameControl* Button) {
  TOptionsLine* Line = GetPropLine(Button);
  auto* Edit = Line ? dynamic_cast<TFrameEdit*>(Line->GetCtrl(2)) : nullptr;
  TJXPropItem* Prop = FindJXPropTag(Edit);
  if (!Edit || !Prop || !ALLOCOPENDIALOG) return;
  // The panel and the edit are held because the dialog can stay open for long, and the row may go
  // in the meantime.
  TRef<TJXPropHelper> Self = TRef<TJXPropHelper>::Share(this);
  TRef<TFrameControl> HoldEdit = HoldControl(Edit);
  TRef<TFrameFormOpenDialog> D = TRef<TFrameFormOpenDialog>::Adopt(ALLOCOPENDIALOG(FindFormServices(List)));
  if (!D) return;
  D->Options = 0;
  const String Mask = Prop->PropParam(u"filemask").ToString();
  // The filter takes pairs of label and pattern; the mask serves as both, so "*.srt" becomes
  // "*.srt|*.srt".
  D->Filter = Mask + u"|" + Mask;
  D->FilterIndex = 0;
  if (D->Execute() && Edit->RefCount() > 0) Edit->SetText(D->FileName);
}

// ---- Dependent rows -------------------------------------------------------------------------

void TJXPropHelper::OnChangeEnum(TFrameControl* Ctrl, TJXPropItem* Prop) {
  const int32_t I = GetItemIndex(FindComboHelper(Ctrl), Ctrl);
  // Without a selected item the old dependent rows go and none take their place.
  RebuildDependentRows(Ctrl, I >= 0 ? Prop->GetItems(I) : nullptr, I >= 0);
}

void TJXPropHelper::OnChangeCheckBox(TFrameControl* Ctrl, TJXPropItem* Prop) {
  auto* B = static_cast<TFrameCheckBox*>(Ctrl);
  // The rows of the child the state stands for: a box of one child has
  // rows only while ticked.
  TJXPropItem* Child = B->State == cbs_Checked ? JXCheckOnItem(Prop)
                       : Prop->GetCount() >= 2 ? Prop->GetItems(0)
                                               : nullptr;
  RebuildDependentRows(Ctrl, Child, true);
}

// Replaces the rows below a choice with those of Child. Example: a choice in row 5 with count 3
// loses rows 6 to 8; if the new option makes two rows, they become 6 and 7 and the count becomes
// 2. An enclosing choice in row 3 with count 5 drops to 4, so it still ends at the last of its
// rows.
void TJXPropHelper::RebuildDependentRows(TFrameControl* Ctrl, TJXPropItem* Child, bool HasChoice) {
  TOptionsLine* Line = GetPropLine(Ctrl);
  int32_t Old = 0;
  if (Line)
    if (auto* D = Line->FindTag<TDataInteger>()) {
      Old = D->Value;
      // A count of 0 gives an empty range, so nothing is removed.
      List->ClearLines(Line->Index + 1, Line->Index + D->Value);
      D->Value = 0;
    }
  // Taken after the clearing, so that the difference below counts only new rows.
  const int32_t Before = List->LineCount;
  if (HasChoice && Child) AllocItemControls(Child, Line ? Line->Index + 1 : -1);
  if (!Line) return;
  const int32_t Added = List->LineCount - Before;
  // A line carries a single count; the old tag must go before the new one is added, or FindTag
  // could return the stale number.
  Line->GetTags()->RemoveClass(ClassMatch<TDataInteger>, true, true);
  Line->GetTags()->Add(new TDataInteger(Added));
  // Rows of an enclosing choice that hold this one count its rows too: keep
  // their numbers true, or a later change there would free foreign rows.
  if (Added != Old)
    for (int32_t I = Line->Index - 1; I >= FirstLine; --I) {
      TOptionsLine* Outer = List->GetLine(I);
      auto* D = Outer ? Outer->FindTag<TDataInteger>() : nullptr;
      // Only a row whose counted range reaches this line encloses it. A choice further up whose
      // rows end earlier keeps its count.
      if (D && I + D->Value >= Line->Index) D->Value += Added - Old;
    }
  List->Realign(Line->Index);
}

// ---- Translation ----------------------------------------------------------------------------

void TJXPropHelper::DoLocalize(TKIVVideoPreset* Preset) {
  (void)Preset;
  if (!List) return;
  // Buttons report their new captions as changes: a translation is no edit.
  BeginUpdate();
  // Starts at row 0, so the window's own rows above FirstLine are translated too.
  for (int32_t R = 0; R < List->LineCount; ++R) {
    TOptionsLine* Line = List->GetLine(R);
    for (int32_t I = 0; Line && I < Line->Count; ++I) {
      TOptionsProp* Cell = Line->GetProp(I);
      // A header keeps its key on the cell, other rows may keep it on the control inside, so both
      // are looked at.
      for (TFrameControl* C : {static_cast<TFrameControl*>(Cell), GetPropCtrl(Cell)})
        if (auto* L = C ? C->FindTag<TLocalizeControl>() : nullptr) DoLocalizeControl(L->Control, L->Key);
    }
  }
  EndUpdate();
  List->Realign(0);
}

void TJXPropHelper::DoLocalizeControl(TFrameControl* Ctrl, const String& Key) {
  if (auto* Caption = dynamic_cast<TFrameCaption*>(Ctrl)) {
    Caption->SetText(GetLocalValue(Key, Key));
    // The width follows the new text, while the height stays.
    Caption->SetSize(Caption->GetRequiredWidth(), Caption->Height);
  } else if (auto* Cell = dynamic_cast<TOptionsProp*>(Ctrl)) {
    Cell->SetText(GetLocalValue(Key, Key));
  } else if (auto* B = dynamic_cast<TFrameButton*>(Ctrl)) {
    TComboHelper* Combo = FindComboHelper(B);
    if (!Combo || !Combo->Items) {
      B->GetCaption()->SetText(GetLocalValue(Key, Key));
      return;
    }
    const String Shown = B->GetCaption()->GetText();
    // The selected index is read before the items change language; afterwards the caption is taken
    // from the same index. With no index the button keeps the text it showed.
    const int32_t Was = GetItemIndex(Combo, B);
    if (auto* P = dynamic_cast<TOptionsProp*>(B->Parent)) P->SetText(GetLocalItems(Key));
    B->GetCaption()->SetText(Was >= 0 ? Combo->Items->GetString(Was) : Shown);
  }
}

// ---- Row index ------------------------------------------------------------------------------

void TJXPropHelper::DoAddHashLine(TOptionsLine* Line) {
  if (!Line) return;
  if (!RowIndex) RowIndex = new THashList(JXRowIndexBuckets);
  // The index does not keep lines alive, so it has to hear when one is destroyed and drop it.
  Line->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  // Several lines may share one name; FindLine returns the first of them.
  RowIndex->GetKeyItem(Line->GetName())->Add(Line);
}

// Looks the line up by its present name, so a registered line must keep the name it was added
// under, or its entry would stay behind.
void TJXPropHelper::DoRemoveHashLine(TOptionsLine* Line) {
  TKeyItem* K = nullptr;
  if (!RowIndex || !RowIndex->GetExistingKeyItem(Line->GetName(), K) || !K) return;
  K->Remove(Line);
  // An emptied key is deleted, so any key FindLine meets has at least one line.
  if (K->GetCount() == 0) RowIndex->DeleteKey(Line->GetName());
}

TOptionsLine* TJXPropHelper::FindLine(const String& Name) {
  TKeyItem* K = nullptr;
  if (!RowIndex || !RowIndex->GetExistingKeyItem(Name, K) || !K) return nullptr;
  return static_cast<TOptionsLine*>(K->GetItems(0));
}

void TJXPropHelper::OnDestroyTrimHelper(TRefObject* Sender) {
  // Only the current helper clears the pointer; an earlier one that goes after a new one was
  // stored must not wipe it.
  if (Sender == TrimHelper) TrimHelper = nullptr;
}
