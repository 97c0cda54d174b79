// The property panel's row builders, one per kind of property, and the tied
// time rows.
#include <algorithm>
#include <charconv>
#include <cstdint>

#include "app/convert/JXButtonRes.h"
#include "app/convert/JXPropHelper.h"
#include "app/convert/TrimHelper.h"
#include "app/convert/TrimTimes.h"
#include "app/presets/VideoPreset.h"
#include "base/List.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "graphics/images/ImageLoaders.h"
#include "ini/IniFile.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/StdControl.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/HyperlinkHelper.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/editors/SpinEditHelper.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/FrameTimeEdit.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/options/OptionsPropColor.h"
#include "toolkit/options/TimeEditOptionsProp.h"

namespace {

// The value a row shows: the stored value or the default; "NoDefine" shows
// as no value.
String JXShownValue(TJXPropItem* Prop) {
  const TByteString V = Prop->PropValue();
  if (V.CompareFoldCase(Data2ByteString(JXNoDefineText)) == 0) return String();
  return V.ToString();
}

// Tells the marker apart from an empty value, which JXShownValue folds together; the enum and
// colour rows need the difference.
bool JXIsNoDefine(const TByteString& V) { return V.CompareFoldCase(Data2ByteString(JXNoDefineText)) == 0; }

// The tag sits on Tagged while Shown is the control it re-labels. They differ for a check box,
// whose text lives in a caption of its own.
void JXAddLocalize(TFrameControl* Tagged, TFrameControl* Shown, const String& Key) {
  Tagged->GetTags()->Add(new TLocalizeControl(Shown, Key));
}

// A number from an attribute; false when it reads as none.
bool JXReadNumber(const TByteString& Text, double& X) { return !Text.IsEmpty() && StrToFloatEx(Text.ToString(), X); }

// A time value in milliseconds; 0 for a text that is not a whole number.
int64_t JXReadMs(const String& Text) {
  // The whole text has to be used up by the number: "1500" gives 1500, while "1500ms", "1.5", an
  // empty text and a number too large for 64 bits give 0.
  const std::string S(StringToByteString(Text).View());
  int64_t V = 0;
  const auto [End, Err] = std::from_chars(S.data(), S.data() + S.size(), V);
  return Err == std::errc() && End == S.data() + S.size() ? V : 0;
}

// The trim row's single cell: a transparent panel that hosts the trim bar.
TOptionsProp* AllocJXTrimCell(TDrawFrame* AFrame) {
  auto* Cell = new TJXOptionsPropProxy(AFrame);
  TFramePanel* Host = AllocFramePanel(Cell->AddFrame(), String());
  Cell->SetCtrl(Host, nullptr);
  return Cell;
}

}  // namespace

// Adds cells 0 and 1 of a row, the caption and the divider. Rows that start with this call get
// their value control in cell 2, which is where TimeEditOf looks for the time edit, so a cell
// added here would break that lookup.
void TJXPropHelper::AddCaptionCells(TOptionsLine* Line, TJXPropItem* Prop) {
  const String Title = Prop->Title();
  TOptionsProp* Cell = Line->Add(AllocPropCaption, GetLocalValue(Title, Title), String());
  if (auto* Caption = dynamic_cast<TFrameCaption*>(GetPropCtrl(Cell))) {
    JXAddLocalize(Caption, Caption, Title);
    Caption->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
    THyperlinkHelper* Link = GetHyperlinkHelper(Caption);
    // The link restores the row's default through the panel: it opens no
    // address.
    Caption->GetEvents()->Remove(CTRL_EVENT_CLICK, Link);
    // Without a "default" attribute there is nothing to restore, so the caption is no link.
    Link->SetDisableHyperlink(Prop->PropParam(u"default").IsEmpty());
  }
  Line->Add(AllocPropDiv, String(), String());
}

// Ties a value control to its property: the panel hears its changes and finds the property in its
// tags. The builders call this after filling the control, so that showing the first value is not
// taken for an edit by the user. A null control is skipped, with no reference taken.
void TJXPropHelper::BindValueControl(TFrameControl* Ctrl, TJXPropItem* Prop, bool Name) {
  if (!Ctrl) return;
  Ctrl->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  // The tag list holds a reference of its own, so one is added before the property goes in.
  TRefObject::AddRef(Prop);
  Ctrl->GetTags()->Add(Prop);
  // Time rows pass false here because their line carries the full ID instead.
  if (Name) Ctrl->SetName(Prop->FullID().ToString());
}

// Builds a number row: an edit with a slider popup, limited by the attributes "a" and "b", and a
// unit caption behind it when "measure" is set.
TOptionsLine* TJXPropHelper::AllocJXPropFunction(TJXPropItem* Prop, int32_t Index) {
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase);
  AddCaptionCells(Line, Prop);
  auto* Edit = dynamic_cast<TFrameEdit*>(GetPropCtrl(Line->Add(AllocPropEdit, String(), String())));
  if (!Edit) return Line;
  Edit->SetBtnMode(1);
  TSliderPopupHelper* Slider = GetScrollEditButtonEx(nullptr, Edit);
  double Min = 0, Max = 0;
  // A limit that is missing or unreadable leaves the slider's own limit in place.
  if (JXReadNumber(Prop->PropParam(u"a"), Min)) Slider->Min = Min;
  if (JXReadNumber(Prop->PropParam(u"b"), Max)) Slider->Max = Max;
  Slider->LiveUpdate = true;
  // The value first: the correction of typed values would give an empty
  // text (no value) a number.
  Edit->SetText(JXShownValue(Prop));
  const String Dec = Prop->PropParam(u"dec").ToString();
  // Without a usable "dec" attribute both the number of decimals and the input check stay as the
  // slider has them.
  if (!Dec.empty() && IsDecimalText(Dec)) {
    Slider->SetDecimal(StrToIntDef(Dec, 0));
    Slider->CheckInput = true;
  }
  const String Measure = Prop->PropParam(u"measure").ToString();
  if (!Measure.empty()) {
    TFrameControl* Unit = GetPropCtrl(Line->Add(AllocPropCaption, GetLocalValue(Measure, Measure), String()));
    if (Unit) JXAddLocalize(Unit, Unit, Measure);
  }
  BindValueControl(Edit, Prop, true);
  return Line;
}

// The plain text row. If no edit comes out of the cell, the line is still returned with its
// caption, but nothing is bound to it.
TOptionsLine* TJXPropHelper::AllocJXPropEdit(TJXPropItem* Prop, int32_t Index) {
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase + 2);
  AddCaptionCells(Line, Prop);
  auto* Edit = dynamic_cast<TFrameEdit*>(GetPropCtrl(Line->Add(AllocPropEdit, String(), String())));
  if (!Edit) return Line;
  Edit->SetText(JXShownValue(Prop));
  BindValueControl(Edit, Prop, true);
  return Line;
}

// Builds a choice row. The button shows the title of an option while the property holds the
// option's ID, so the value is looked up among the children before it is shown.
TOptionsLine* TJXPropHelper::AllocJXPropEnum(TJXPropItem* Prop, int32_t Index) {
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase + 6);
  AddCaptionCells(Line, Prop);
  String Keys;
  // Joins the titles in child order, so options titled A, B and C give "A|B|C"; the same key
  // serves the drop-down list and the localization tag.
  for (int32_t I = 0; I < Prop->GetCount(); ++I) Keys += (I > 0 ? u"|" : u"") + Prop->GetItems(I)->Title();
  auto* Button = dynamic_cast<TFrameButton*>(GetPropCtrl(Line->Add(AllocPropComboBox, GetLocalItems(Keys), String())));
  if (!Button) return Line;
  JXAddLocalize(Button, Button, Keys);
  TByteString V = Prop->PropValue();
  if (JXIsNoDefine(V)) V = TByteString();
  String Shown;
  // With several files selected an empty value stays blank, as no single option can stand for them
  // all. With one file the default is shown instead: a stored "NoDefine" is emptied above and then
  // appears as the title of the default option.
  if (!(SelectedCount > 1 && V.IsEmpty())) {
    if (V.IsEmpty()) V = Prop->PropParam(u"default");
    if (TJXPropItem* Child = V.IsEmpty() ? nullptr : Prop->FindItem(V))
      Shown = GetLocalValue(Child->Title(), Child->Title());
    else
      // A value that is none of the options, set from elsewhere (the
      // window's resolution gives every file its own), shows as it is.
      Shown = V.ToString();
  }
  Button->GetCaption()->SetText(Shown);
  BindValueControl(Button, Prop, true);
  // The text was set before the panel listened, so the change handler is run once by hand for the
  // initial choice.
  OnChangeEnum(Button, Prop);
  return Line;
}

// Builds a text row with a browse button. The button reports its clicks to the panel, but the
// property is bound to the edit alone, since that holds the value.
TOptionsLine* TJXPropHelper::AllocJXPropOpenDialog(TJXPropItem* Prop, int32_t Index) {
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase + 1);
  AddCaptionCells(Line, Prop);
  auto* Edit = dynamic_cast<TFrameEdit*>(GetPropCtrl(Line->Add(AllocPropEdit, String(), String())));
  if (auto* Button = dynamic_cast<TFrameButton*>(GetPropCtrl(Line->Add(AllocPropButton, String(), String())))) {
    Button->SetName(u"OpenDialogEdit");
    Button->SetHSizeMode(TControlSizeModes{cs_Auto});
    Button->SetTabStop(false);
    if (TImage* Image = LoadImageFromStrRes(std::string(BTNOPEN_BMP), u".bmp"))
      Button->GetCaption()->InsertImage(Image, true);
    Button->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  }
  if (!Edit) return Line;
  Edit->SetText(JXShownValue(Prop));
  BindValueControl(Edit, Prop, true);
  return Line;
}

TOptionsLine* TJXPropHelper::AllocJXPropColorLine(TJXPropItem* Prop, int32_t Index) {
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase);
  AddCaptionCells(Line, Prop);
  auto* Cell = dynamic_cast<TOptionsProp_Color*>(Line->Add(AllocPropColorDlg, String(), String()));
  TFrameControl* Button = GetPropCtrl(Cell);
  if (!Button) return Line;
  const TByteString Raw = Prop->PropValue();
  // "NoDefine" becomes the text "0" and so counts as a value of its own: the template lookup below
  // is skipped for it. Only a truly empty value goes on to the template.
  String Text = JXIsNoDefine(Raw) ? String(u"0") : Raw.ToString();
  if (Text.empty() && Prop->Preset) {
    // No value of its own: the colour the preset's project template holds
    // where the property's key writes.
    if (TJXKeyItem* Key = Prop->Preset->FindKeyByProp(Prop)) {
      // Adopt takes over the reference that comes with the found item, so it is released when Src
      // goes out of scope.
      TRef<TIniItem> Src = TRef<TIniItem>::Adopt(Prop->Preset->FindSrc(Key->DstName().ToString()));
      if (Src) Text = Src->Data.ToString();
    }
  }
  // With neither a value nor a template colour the button keeps the colour it was made with.
  if (!Text.empty()) {
    const TFColorA C = StringToFColorA(Text);
    TColorDlgHelper* Helper = GetBtnColorHelper(Button);
    // A colour with its own alpha keeps it through the dialog and back.
    if (C.A < 255) Helper->ShowAlpha = true;
    Helper->SetColorProp(C);
  }
  BindValueControl(Button, Prop, true);
  return Line;
}

// Builds a check box row. The title is part of the box, so there are no caption and divider cells
// and no link to restore the default.
TOptionsLine* TJXPropHelper::AllocJXPropCheckBox(TJXPropItem* Prop, int32_t Index) {
  // An index outside the list, such as -1, means the end of the list.
  if (Index < 0 || Index > List->LineCount) Index = List->LineCount;
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase + 4);
  const String Title = Prop->Title();
  auto* Box = dynamic_cast<TFrameCheckBox*>(GetPropCtrl(Line->Add(AllocPropCheckBox, GetLocalValue(Title, Title), String())));
  if (!Box) return Line;
  JXAddLocalize(Box, Box->GetCaption(), Title);
  // Applies when more than one file is selected and the property's "multiselect" attribute reads
  // "No" in any letter case; otherwise the box shows the value's state.
  if (SelectedCount > 1 && Prop->PropParam(u"multiselect").CompareFoldCase(Data2ByteString("No")) == 0) {
    // No value shown is the neutral state, which writes nothing back: the
    // files keep their own states.
    Line->SetEnabled(false);
    Box->SetState(cbs_Neutral);
  } else
    Box->SetState(JXCheckState(Prop, Prop->PropValue()));
  BindValueControl(Box, Prop, true);
  // The state was set before the panel listened, so both follow-up steps are called directly.
  OnChangeCheckBox(Box, Prop);
  AfterChangeValue(Box);
  return Line;
}

TOptionsLine* TJXPropHelper::AllocJXPropTime(TJXPropItem* Prop, int32_t Index) {
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase);
  // The full ID goes on the line and not on the edit: TimeEditOf finds the row by it, and
  // AllocJXPropTrim compares it to place the trim row.
  Line->SetName(Prop->FullID().ToString());
  DoAddHashLine(Line);
  AddCaptionCells(Line, Prop);
  TOptionsProp* Cell = Line->Add(AllocTimeEditProp, String(), String());
  auto* Edit = dynamic_cast<TFrameTimeEdit*>(GetPropCtrl(Cell));
  if (!Edit) return Line;
  String Shown;
  if (OnGetTimeData) {
    int32_t Position = 0, Duration = 0;
    OnGetTimeData(this, Position, Duration);
    // The range has to be set before the time, so that the stored value meets the current file's
    // limits and not those of a fresh edit.
    Edit->SetMinMax(0, Duration);
    Shown = JXShownValue(Prop);
  }
  // No value shows as an empty edit and not as time 0; TimeRowValue relies on that to tell
  // "nothing to store" from a real 0.
  if (Shown.empty()) Cell->SetValue(String());
  else Edit->SetMsTime(JXReadMs(Shown));
  BindValueControl(Edit, Prop, false);
  return Line;
}

// Builds the width and height row. The text comes from the first source that has one: the panel's
// Aspect, the property's own value, then the size of the current file. Aspect and the property are
// passed over when they hold the automatic setting.
TOptionsLine* TJXPropHelper::AllocJXPropResolution(TJXPropItem* Prop, int32_t Index) {
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase + 5);
  Line->SetName(Prop->ID().ToString());
  String Text;
  bool Enabled = true;
  const String Global = Aspect.ToString();
  if (!Aspect.IsEmpty() && Aspect.CompareFoldCase(Data2ByteString(JXAutoResolution)) != 0) {
    Text = Global;
    // A fixed size set for the whole panel overrides the row, so its edits show that size but are
    // locked.
    Enabled = false;
  } else {
    const String Shown = JXShownValue(Prop);
    if (!Shown.empty() && StringToByteString(Shown).CompareFoldCase(Data2ByteString(JXAutoResolution)) != 0) {
      Text = Shown;
    } else if (OnGetCurrentFile) {
      String File;
      OnGetCurrentFile(this, File);
      FileParams = GetVideoFileParams(File);
      int32_t W = FileParams.Size.cx, H = FileParams.Size.cy;
      // A quarter turn swaps the sides: 1920 by 1080 with a rotation of 90 or 270 is shown as
      // 1080x1920.
      if (FileParams.Rotation % 180 == 90) std::swap(W, H);
      Text = IntToStr(W) + u"x" + IntToStr(H);
    }
  }
  // "1280x720" splits into "1280" and "720". A text without an "x" goes whole into the first edit
  // and leaves the second empty.
  const size_t X = Text.find(u'x');
  const String Parts[2] = {Text.substr(0, X), X == String::npos ? String() : Text.substr(X + 1)};
  TFrameControl* Caption =
      GetPropCtrl(Line->Add(AllocPropCaption, GetLocalValue(u"Resolution", u"?Resolution?"), String()));
  if (Caption) JXAddLocalize(Caption, Caption, u"Resolution");
  for (int32_t I = 0; I < 2; ++I) {
    if (I == 1) Line->Add(AllocPropDiv, String(), String());
    auto* Edit = dynamic_cast<TFrameEdit*>(GetPropCtrl(Line->Add(AllocPropEdit, String(), String())));
    if (!Edit) continue;
    Edit->SetText(Parts[I]);
    TSpinEditHelper* Spin = GetSpinEditHelper(Edit);
    Spin->SetMode(semInt);
    Spin->SetMinMax(1, 262144);
    Spin->FormatOnChange = true;
    Edit->SetEnabled(Enabled);
    // Listening starts after the text and the spin limits are set, so filling the edits raises no
    // change in the panel.
    Edit->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
  Line->SetEnabled(Enabled);
  // The two edits share one property, so it is tagged on the line and not on either edit.
  TRefObject::AddRef(Prop);
  Line->GetTags()->Add(Prop);
  return Line;
}

// Builds the trim bar row and settles the start, length and end rows with it. The bar is given the
// edits of those rows, so they have to be in the list already; a row not found is passed as null
// and left out of the coupling.
TOptionsLine* TJXPropHelper::AllocJXPropTrim(TJXPropItem* Prop, int32_t Index) {
  TJXPropItem* Parent = Prop->Parent;
  auto Sibling = [Parent, Prop](const char16_t* Attr) -> TJXPropItem* {
    const TByteString ID = Prop->PropParam(Attr);
    return Parent && !ID.IsEmpty() ? Parent->FindItem(ID) : nullptr;
  };
  TJXPropItem *StartProp = Sibling(u"start"), *LengthProp = Sibling(u"duration"), *EndProp = Sibling(u"last");
  // The row goes above the time rows of its own start, length and end that
  // precede it (three in a preset's usual order), never into other rows.
  if (Index < 0 || Index > List->LineCount) Index = List->LineCount;
  // With FirstLine 0, Index 6 and the three time rows at 3, 4 and 5, Index ends at 3. A foreign
  // row or FirstLine stops the climb earlier.
  for (int32_t Up = 0; Up < 3 && Index > FirstLine; ++Up) {
    const String Above = List->GetLine(Index - 1)->GetName();
    bool Own = false;
    for (TJXPropItem* P : {StartProp, LengthProp, EndProp})
      if (P && P->FullID().ToString() == Above) Own = true;
    if (!Own) break;
    --Index;
  }
  TOptionsLine* Line = List->InsertNewLine(Index, FormatBase + 3);
  Line->SetName(Prop->FullID().ToString());
  TFrameControl* Host = GetPropCtrl(Line->Add(AllocJXTrimCell, String(), String()));
  int32_t Position = 0, Total = -1;
  if (OnGetTimeData) OnGetTimeData(this, Position, Total);
  const int32_t Start = StartProp ? int32_t(JXReadMs(JXShownValue(StartProp))) : 0;
  // Without a stored length the trim runs to the end of the file: a total of 60000 and a start of
  // 10000 give 50000. An unknown total of -1 gives 0.
  int32_t Length = std::max(Total - Start, 0);
  TFrameTimeEdit* LengthEdit = TimeEditOf(LengthProp);
  if (LengthEdit) {
    // A missing length is filled in with the rest of the file and stored; a stored one wins over
    // it.
    if (JXShownValue(LengthProp).empty()) SetTimeSilently(LengthEdit, LengthProp, Length);
    else Length = int32_t(JXReadMs(JXShownValue(LengthProp)));
  }
  TFrameTimeEdit* EndEdit = TimeEditOf(EndProp);
  // The end is worked out from start and length, and whatever its property held is overwritten, so
  // the three agree from the first display.
  if (EndEdit) SetTimeSilently(EndEdit, EndProp, int64_t(Start) + Length);
  if (!Host) return Line;
  TrimHelper = new TTrimHelper(&TrimRowOwner, Host, Prop, TimeEditOf(StartProp), LengthEdit, EndEdit, Start, Length, Total);
  TrimHelper->OnDestroy = MakeMethod<&TJXPropHelper::OnDestroyTrimHelper>(this);
  if (OnGetCurrentFile) {
    String File;
    OnGetCurrentFile(this, File);
    TrimHelper->SetFilename(File);
  }
  // Trimming works on one file at a time. The call also switches the lines of the time rows, which
  // is why it comes after their edits have been handed over.
  TrimHelper->SetEnabled(SelectedCount == 1);
  Line->GetTags()->Add(TrimHelper);
  DoAddHashLine(Line);
  return Line;
}

// ---- Tied time rows -------------------------------------------------------------------------

TFrameTimeEdit* TJXPropHelper::TimeEditOf(TJXPropItem* Prop) {
  // Cell 2 is the value cell behind caption and divider. A null property, a row not in the list or
  // another kind of control gives null.
  TOptionsLine* L = Prop ? FindLine(Prop->FullID().ToString()) : nullptr;
  return L ? dynamic_cast<TFrameTimeEdit*>(L->GetCtrl(2)) : nullptr;
}

// Writes a time into a row and its property while the panel is off the edit's change event.
// Without that, setting one coupled row would re-enter OnChangeTime for the next.
void TJXPropHelper::SetTimeSilently(TFrameTimeEdit* Edit, TJXPropItem* Prop, int64_t Ms) {
  Edit->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
  // An empty edit is written even if its time already equals Ms, so that a 0 becomes visible.
  if (Edit->GetMsTime() != Ms || Edit->GetText().empty()) Edit->SetMsTime(Ms);
  // Reads the time back from the edit, so the property stores what the edit accepted and not what
  // was asked for.
  Prop->SetPropValue(Int64ToByteString(Edit->GetMsTime()));
  Edit->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

bool TJXPropHelper::IsTimeRowControl(TFrameControl* Ctrl) { return dynamic_cast<TFrameTimeEdit*>(Ctrl) != nullptr; }

TByteString TJXPropHelper::TimeRowValue(TFrameControl* Ctrl) {
  auto* Edit = dynamic_cast<TFrameTimeEdit*>(Ctrl);
  // An edit showing nothing has no value to store.
  if (!Edit || Edit->GetText().empty()) return TByteString();
  return Int64ToByteString(Edit->GetMsTime());
}

// Stores the edited time, then brings the other two in line. The group's "calc" attribute names
// the length property, whose "a" and "b" name start and end; if one of these or its row is
// missing, just the edited value is stored.
void TJXPropHelper::OnChangeTime(TFrameControl* Ctrl, TJXPropItem* Prop) {
  const TByteString Own = TimeRowValue(Ctrl);
  if (!Own.IsEmpty()) Prop->SetPropValue(Own);
  TJXPropItem* Group = Prop->Parent;
  if (!Group) return;
  const TByteString Calc = Group->PropParam(u"calc");
  TJXPropItem* LengthProp = Calc.IsEmpty() ? nullptr : Group->FindItem(Calc);
  if (!LengthProp) return;
  TJXPropItem* StartProp = Group->FindItem(LengthProp->PropParam(u"a"));
  TJXPropItem* EndProp = Group->FindItem(LengthProp->PropParam(u"b"));
  TFrameTimeEdit *StartEdit = TimeEditOf(StartProp), *LengthEdit = TimeEditOf(LengthProp), *EndEdit = TimeEditOf(EndProp);
  if (!StartEdit || !LengthEdit || !EndEdit) return;
  int64_t Total = -1;  // unknown: no upper limit
  if (OnGetTimeData) {
    int32_t Position = 0, Duration = 0;
    OnGetTimeData(this, Position, Duration);
    Total = Duration;
  }
  TTrimTimes T{StartEdit->GetMsTime(), LengthEdit->GetMsTime(), EndEdit->GetMsTime()};
  // A control that is neither the start nor the end edit counts as the length. All three results
  // are written back below, the edited one too, because the coupling may have limited it.
  CoupleTrimTimes(T, Ctrl == StartEdit ? ttfStart : Ctrl == EndEdit ? ttfEnd : ttfLength, Total);
  // The other rows follow without the panel hearing them.
  SetTimeSilently(StartEdit, StartProp, T.Start);
  SetTimeSilently(LengthEdit, LengthProp, T.Length);
  SetTimeSilently(EndEdit, EndProp, T.End);
  // The bar follows only when the edited group has a "trim" child. An unknown total of -1 is
  // passed to it as 0.
  if (TrimHelper && Group->FindItem(Data2ByteString("trim")))
    TrimHelper->UpdateTimes(int32_t(T.Start), int32_t(T.Length), int32_t(std::max<int64_t>(Total, 0)));
}
