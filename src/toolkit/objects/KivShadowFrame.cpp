/*
 * Builds a modal dialog over a TShadowSerializer, which carries values between settings lists and
 * the option cells. CreateControls makes the serializer, the cells and the preset list, so it has
 * to run before the loading and saving methods; AllocKivShadowDialog sees to that and then sets
 * the owner type, which fixes the key prefix for later loads. RunKivShadowDialog loads the list,
 * shows the window and then either saves or goes back to a backup. User input arrives in EventProc
 * or CircleAngleChange, which update the partner control with SyncLock raised, so that the
 * resulting change events do not bounce back, and then report through PerformTrace.
 */
#include "toolkit/objects/KivShadowFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Localization.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "platform/formservices/FormServices.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/FrameRoundAngle.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/options/OptionsPropColor.h"
#include "toolkit/services/ButtonsPanel.h"

namespace {

constexpr uint16_t KeyUp = 38;
// The side of the spread preview in the combo's caption, design pixels.
constexpr int32_t PREVIEWSIDE = 18;
constexpr uint16_t KeyDown = 40;

bool ReadNumber(const String& S, double& V) { return StrToFloatEx(S, V); }

// Default stands in for a missing cell and for text that does not parse, so a cell without a
// usable number still yields one.
double NumberOr(TOptionsProp* P, double Default) {
  double V = 0;
  return P && ReadNumber(P->GetValue(), V) ? V : Default;
}

String Decimal(double V, int32_t Decimals) { return FloatToStrEx(V, Decimals); }

double DegToRad(double D) { return D / 180 * std::numbers::pi; }

TFColorA ColorOfText(const String& S) {
  // The default shadow colour: opaque black.
  return ByteStrToFColorA(StringToByteString(S), CLA_BLACK);
}

}  // namespace

// ---- Spread previews ------------------------------------------------------------------

namespace {

TDirectBitmap* NewPreviewBitmap() {
  auto* B = new TDirectBitmap(32, 32, PF_BGR8);
  B->FillRect({0, 0, 32, 32}, CLA_BLACK);
  B->FillRect({1, 1, 31, 31}, CLA_WHITE);
  return B;
}

}  // namespace

// Draws the bars lying down first, one per row and growing leftwards from the right side, then
// mirrors the picture along its diagonal so that they stand on the bottom. Table256 must hold 256
// entries.
TImage* MakeSpreadPreview(const uint8_t* Table256) {
  TDirectBitmap* B = NewPreviewBitmap();
  for (int32_t Y = 2; Y <= 29; ++Y) {
    // Spreads the 28 rows over the whole table: row 2 reads entry 0 and row 29 reads entry 27 *
    // 2427 / 256 = 255.
    const int32_t Level = std::clamp((Y - 2) * 2427 / 256, 0, 255);
    // Scales an entry to a length of 0 to 26 (255 * 27 >> 8 = 26), so the longest bar starts at X
    // = 2 and stays off the black edge. An entry of 0 still paints pixels 28 and 29.
    const int32_t L = (int32_t(Table256[Level]) * 27) >> 8;
    TFColor* Row = B->Row24(Y);
    for (int32_t X = 28 - L; X <= 29; ++X) Row[X] = TFColor{128, 128, 128};
  }
  // Visits just the cells above the diagonal; a loop over the full square would swap each pair
  // twice and undo the mirroring.
  for (int32_t Y = 0; Y < 32; ++Y)
    for (int32_t X = Y + 1; X < 32; ++X) std::swap(B->Row24(Y)[X], B->Row24(X)[Y]);
  return AllocImageWrapper(B, true, u"spread preview");
}

TImage* MakeBlankSpreadPreview() { return AllocImageWrapper(NewPreviewBitmap(), true, u"spread preview"); }

// ---- The dialog -----------------------------------------------------------------------

void TKivShadowFrame::OnCreate() {
  TFrameDialogForm::OnCreate();
  CreateControls();
}

void TKivShadowFrame::Dispose() {
  // The callback is bound to this dialog and reads SpreadImages, so it is unhooked before the
  // images are freed.
  if (auto* Combo = dynamic_cast<TComboProp*>(SpreadProp); Combo && Combo->Combo) Combo->Combo->OnAllocListItem = {};
  for (TImage* I : SpreadImages)
    if (I) I->Free();
  SpreadImages.clear();
  if (Serializer) Serializer->Free();
  Serializer = nullptr;
  if (PresetList) PresetList->Free();
  PresetList = nullptr;
  if (BlankSpreadImage) BlankSpreadImage->Free();
  BlankSpreadImage = nullptr;
  TFrameDialogForm::Dispose();
}

// Column stops of the three row formats: 0 for rows with one cell, 1 for caption and cell, 2 for
// caption, bar or dial, and number. Formats 1 and 2 are cleared first, so a repeated call does not
// pile up stops.
void TKivShadowFrame::SetFormat() {
  TOptionsLineFormat* F0 = OptionsList->GetFormat(0);
  if (F0->Count == 0) F0->Add(0);
  TOptionsLineFormat* F1 = OptionsList->GetFormat(1);
  F1->Clear();
  F1->Add(0);
  F1->Add(IScaleX(140));
  F1->Add(IScaleX(280));
  TOptionsLineFormat* F2 = OptionsList->GetFormat(2);
  F2->Clear();
  F2->Add(0);
  F2->Add(IScaleX(140));
  F2->Add(IScaleX(230));
  F2->Add(IScaleX(280));
}

void TKivShadowFrame::CreateControls() {
  Serializer = new TShadowSerializer(nullptr, u"Shadow");
  if (FormServices) FormServices->SetCaption(Lang(u"Objects", u"M_Obj_ShadowCaption", u"Shadow Dialog"));
  // Both bars run from 0 to 100, while the distance cell goes up to 1000 and the size cell up to
  // 100; the converters translate between bar position and cell value. Their decimals match the
  // dec settings of the cells and bars below, so keep the two in step.
  DistanceCvt.Init(7.3890461584, 0, 1000, 100);
  DistanceCvt.SetStrDecimals(1, 7);
  SizeCvt.Init(2.71828, 0, 100, 100);
  SizeCvt.SetStrDecimals(2, 7);

  OptionsList = AllocFrameOptionsList(GetContainer());
  OptionsList->Margins = {IScaleX(3), IScaleY(4), IScaleX(10), IScaleY(10)};
  SetFormat();

  auto Row = [&](int32_t Format, const char16_t* CaptionKey) {
    TOptionsLine* L = OptionsList->NewLine(Format);
    if (CaptionKey) L->Add(AllocPropCaption, Lng(u"DropShadowFrame", CaptionKey), u"");
    return L;
  };
  // The name inside ID is the key the serializer looks up, as in "::Opacity:59". Besides changes,
  // these cells listen for keys, which EventProc needs for stepping with the arrow keys.
  auto NumberEdit = [&](TOptionsLine* L, const char16_t* Params, const char16_t* ID) {
    TOptionsProp* P = L->Add(AllocPropEditFloat, Params, u"");
    P->SetID(ID);
    if (TFrameControl* C = GetPropCtrl(P)) {
      C->GetEvents()->Add(CTRL_EVENT_KEY_AFTER, this);
      C->GetEvents()->Add(CTRL_EVENT_FOCUS, this);
      C->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
    }
    return P;
  };
  // A bar gets no ID here and so is not a stored value of its own; SetTrackPartners positions it
  // from its number cell after a load.
  auto Track = [&](TOptionsLine* L, const char16_t* Params) {
    TOptionsProp* P = L->Add(AllocPropTrackBar, Params, u"");
    if (TFrameControl* C = GetPropCtrl(P)) C->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
    return P;
  };

  // 1: colour with alpha, traced live.
  TOptionsLine* L = Row(1, u"1");
  ColorProp = L->Add(AllocPropColorDlg, u"Color_RGB,usealpha", u"");
  ColorProp->SetID(u"::ShdColorA:0");
  // The colour helper reports by itself while a colour is being picked, and EventProc recognises
  // it as the sender of those changes.
  if (auto* C = dynamic_cast<TOptionsProp_Color*>(ColorProp); C && C->ColorHelper) {
    C->ColorHelper->TraceColor = true;
    C->ColorHelper->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
  // 2: opacity.
  L = Row(2, u"7");
  OpacityTrack = Track(L, u"max:100;dec:1");
  OpacityProp = NumberEdit(L, u"max:100;dec:1;def:59", u"::Opacity:59");
  // 3: angle.
  L = Row(2, u"2");
  TOptionsProp* Dial = L->Add(AllocRoundAngle, u"", u"");
  AngleDial = dynamic_cast<TFrameRoundAngle*>(GetPropCtrl(Dial));
  // The dial reports through this callback and not through EventProc, in radians.
  if (AngleDial) AngleDial->OnChange = MakeMethod<&TKivShadowFrame::CircleAngleChange>(this);
  AngleProp = NumberEdit(L, u"max:360;dec:1;def:45", u"::Angle:45");
  // 4: distance.
  L = Row(2, u"3");
  DistanceTrack = Track(L, u"min:0;max:100;dec:7");
  DistanceProp = NumberEdit(L, u"min:0;max:1000;dec:1;def:15", u"::Distance:15");
  // 5: size.
  L = Row(2, u"5");
  SizeTrack = Track(L, u"min:0;max:100;dec:7");
  SizeProp = NumberEdit(L, u"min:0;max:100;dec:2;def:16", u"::Size:16");
  // 6: spread with previews.
  L = Row(0, nullptr);
  // SpreadNames, SpreadImages and the combo's items are filled in the same order, because the
  // position in them is the spread index. The names must equal the item texts exactly, leading
  // blanks included, as SpreadIndexOf finds the choice by comparing text.
  String Items;
  SpreadNames.clear();
  for (int32_t I = 0; I < SPREADCOUNT; ++I) {
    SpreadNames.push_back(u"   " + Lng(u"Spreads", IntToByteString(I).ToString()));
    if (I > 0) Items += u"|";
    Items += SpreadNames.back();
    uint8_t Table[256];
    SpreadImages.push_back(SPREADCURVETABLE && SPREADCURVETABLE(I, Table) ? MakeSpreadPreview(Table) : nullptr);
  }
  SpreadProp = L->Add(AllocPropComboBox, Items, u"");
  SpreadProp->SetID(u"::SpreadIndex:0");
  if (auto* Combo = dynamic_cast<TComboProp*>(SpreadProp); Combo && Combo->Button)
    Combo->Button->GetCaption()->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  // The drop-down's rows show the previews too.
  if (auto* Combo = dynamic_cast<TComboProp*>(SpreadProp); Combo && Combo->Combo)
    Combo->Combo->OnAllocListItem = MakeMethod<&TKivShadowFrame::AllocSpreadListItem>(this);
  // Has to come after the names, the images and the combo exist, since it looks up all three.
  UpdateBtnImage();
  // 7: presets.
  L = Row(0, nullptr);
  PresetButton = L->Add(AllocPropButton, Lng(u"DropShadowPreset", u"4"), u"");
  if (auto* B = dynamic_cast<TFrameButton*>(GetPropCtrl(PresetButton))) {
    PlaceDropDown(B->GetCaption());
    B->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  }
  PresetList = new TDSPresetList(this);
  PresetList->OnGetDropShadow = MakeMethod<&TKivShadowFrame::GetDropShadowByPreset>(this);
  PresetList->OnSetDropShadow = MakeMethod<&TKivShadowFrame::SetDropShadowByPreset>(this);
  // 8: 3D.
  Line3D = Row(0, nullptr);
  TOptionsProp* Check = Line3D->Add(AllocPropCheckBox, Lng(u"Objects", u"M_Obj_3DShadow"), u"");
  Check->SetID(u"::3DShadow:0");
  Check3D = dynamic_cast<TFrameCheckBox*>(GetPropCtrl(Check));
  if (Check3D) Check3D->GetEvents()->Add(CTRL_EVENT_CHANGE, this);

  OkButton = AddOkBtn(Lng(u"Common", u"BtnOK"));
  CancelButton = AddCancelBtn(Lng(u"Common", u"BtnCancel"));
  UpdateSize();
}

// The width is set before Realign, so that the rows are laid out for it; the height that Realign
// returns then sizes both the list and the window. Needed again whenever a row is shown or hidden.
void TKivShadowFrame::UpdateSize() {
  if (!OptionsList) return;
  const int32_t W = IScaleX(294);
  OptionsList->SetBoundsRect({0, 0, W, std::max<int32_t>(OptionsList->Height, 1)});
  const int32_t H = OptionsList->Realign(0);
  OptionsList->SetBoundsRect({0, 0, W, H});
  SetContainerSize(W, H);
}

// Call it before loading or saving: the serializer builds its keys from Prefix, so a later change
// would make it address other entries.
void TKivShadowFrame::SetOwnerType(TShadowOwnerType OwnerType) {
  Serializer->Prefix = ShadowPrefix(OwnerType);
  SetEnable3D(OwnerType == sot_Object);
}

void TKivShadowFrame::SetEnable3D(bool Value) {
  if (!Line3D || !OptionsList) return;
  OptionsList->SetLinesVisible(Line3D->Index, Line3D->Index, Value);
  UpdateSize();
}

bool TKivShadowFrame::GetEnable3D() { return Line3D && Line3D->GetVisible(); }

void TKivShadowFrame::Clear() { Serializer->Objects.clear(); }

void TKivShadowFrame::AddObject(TIniList* Ini) {
  if (Ini) Serializer->Objects.push_back(Ini);
}

// Brings the bars and the dial in line with the number cells. Callers hold SyncLock, otherwise
// each change made here would be taken for user input. An angle that does not parse leaves the
// dial where it is.
void TKivShadowFrame::SetTrackPartners() {
  OpacityTrack->SetValue(OpacityProp->GetValue());
  double A = 0;
  if (AngleDial && ReadNumber(AngleProp->GetValue(), A)) AngleDial->SetAngle(DegToRad(A));
  DistanceTrack->SetValue(DistanceCvt.StrValue2Pos(DistanceProp->GetValue()));
  SizeTrack->SetValue(SizeCvt.StrValue2Pos(SizeProp->GetValue()));
}

// Colours are remembered before the cells are filled, so that cancelling the colour choice can put
// them back. SyncLock keeps the filling from being reported as edits and is lowered on an
// exception too; left raised, it would silence the controls for good.
void TKivShadowFrame::MultiRead() {
  Serializer->RememberColors();
  ++SyncLock;
  try {
    Serializer->CopyPropsToList(OptionsList);
    SetTrackPartners();
  } catch (...) {
    --SyncLock;
    throw;
  }
  --SyncLock;
  UpdateBtnImage();
}

void TKivShadowFrame::MultiWrite() { Serializer->AssignPropsFromList(OptionsList); }

// Replaces the list of held objects with Ini and leaves it empty afterwards, also when reading
// throws. Objects given through AddObject are therefore dropped and have to be added again before
// a MultiWrite.
void TKivShadowFrame::LoadFromIni(TIniList* Ini) {
  if (!Ini) return;
  Serializer->Objects.assign(1, Ini);
  try {
    MultiRead();
  } catch (...) {
    Serializer->Objects.clear();
    throw;
  }
  Serializer->Objects.clear();
}

void TKivShadowFrame::SaveToIni(TIniList* Ini) {
  if (!Ini) return;
  Serializer->Objects.assign(1, Ini);
  try {
    MultiWrite();
  } catch (...) {
    Serializer->Objects.clear();
    throw;
  }
  Serializer->Objects.clear();
}

namespace {

// Finds the spread by the caption's text. The result is -1 when no name matches, as in the mixed
// state, where the caption is blank; of two equal names the first one wins.
int32_t SpreadIndexOf(const std::vector<String>& Names, TOptionsProp* Spread) {
  auto* Combo = dynamic_cast<TComboProp*>(Spread);
  if (!Combo || !Combo->Button) return -1;
  const String Text = Combo->Button->GetCaption()->GetText();
  auto It = std::find(Names.begin(), Names.end(), Text);
  return It == Names.end() ? -1 : int32_t(It - Names.begin());
}

}  // namespace

void TKivShadowFrame::SaveToFields(TShadowFields& Fields) {
  Fields.Angle = NumberOr(AngleProp, 45);
  Fields.Distance = NumberOr(DistanceProp, 1.5);
  Fields.Size = NumberOr(SizeProp, 16);
  Fields.Opacity = NumberOr(OpacityProp, 59);
  Fields.SpreadIndex = SpreadIndexOf(SpreadNames, SpreadProp);
  // The alpha is dropped here, as Opacity already carries it.
  Fields.Color = ColorOfText(ColorProp->GetValue()).Color();
  Fields.Shadow3D = Check3D && Check3D->GetChecked();
}

void TKivShadowFrame::UpdateBtnImage() {
  auto* Combo = dynamic_cast<TComboProp*>(SpreadProp);
  if (!Combo || !Combo->Button) return;
  // Changing the caption can raise its change event, whose handler calls this method again while
  // SyncLock is 0; the raised lock stops that recursion.
  ++SyncLock;
  // The previous picture has to leave the caption first, or the pictures would add up with each
  // choice.
  if (BtnImage) BtnImage->Free();
  BtnImage = nullptr;
  const int32_t I = SpreadIndexOf(SpreadNames, SpreadProp);
  TImage* Image = I >= 0 && I < int32_t(SpreadImages.size()) ? SpreadImages[size_t(I)] : nullptr;
  if (!Image) {
    if (!BlankSpreadImage) BlankSpreadImage = MakeBlankSpreadPreview();
    Image = BlankSpreadImage;
  }
  BtnImage = InsertSpreadImage(Combo->Button->GetCaption(), Image);
  --SyncLock;
}

TFrameImage* TKivShadowFrame::InsertSpreadImage(TFrameCaption* Cap, TImage* Image) {
  TFrameImage* Shown = Cap->InsertImage(Image, false, true);
  // Shown as a square of the caption's text height, before its text.
  const int32_t Side = IScaleY(PREVIEWSIDE);
  if (Shown->Width > 0 && Shown->Width != Side) {
    // Scales the picture along with its control: a 32 pixel wide preview and a side of 18 give K =
    // 0.5625. The test for a positive width above keeps this from dividing by zero.
    const float K = float(Side) / float(Shown->Width);
    Shown->SetSize(Side, Side);
    Shown->SetTransformation({0, 0}, {0, 0}, {K, 0}, {0, K});
  }
  Shown->SetIndex(0);
  Cap->ReAlign();
  return Shown;
}

void TKivShadowFrame::AllocSpreadListItem(TFrameList* List, int32_t Index, const String& Text,
                                          TFrameControl** Control) {
  TFrameListItem* Item = List->AddString(Text);
  *Control = Item;
  // An index without an entry in SpreadImages still gets its row, just with text alone.
  if (!Item || Index < 0 || Index >= int32_t(SpreadImages.size())) return;
  TImage* Image = SpreadImages[size_t(Index)];
  if (!Image) {
    if (!BlankSpreadImage) BlankSpreadImage = MakeBlankSpreadPreview();
    Image = BlankSpreadImage;
  }
  InsertSpreadImage(Item->GetCaption(), Image);
}

// Does not test SyncLock itself. Callers lower the lock first and call this once after a group of
// updates, so OnChanging sees the cells already matched.
void TKivShadowFrame::PerformTrace() {
  if (OnChanging && FormServices) OnChanging(this);
}

// Ignores the dial while code is turning it. For a user's turn the angle goes to the cell in
// degrees, pi / 4 becoming 45, with the lock raised so that the cell does not turn the dial back.
void TKivShadowFrame::CircleAngleChange(double Angle) {
  if (SyncLock >= 1) return;
  ++SyncLock;
  AngleProp->SetValue(Decimal(Angle / std::numbers::pi * 180, 2));
  --SyncLock;
  PerformTrace();
}

void TKivShadowFrame::GetDropShadowByPreset(TDropShadowValues& W) {
  W.Color = ColorOfText(ColorProp->GetValue());
  // The opacity cell decides the alpha, replacing the one in the colour text: 59 percent gives 59
  // * 2.55 = 150.45, so 150. The clamp keeps numbers outside 0 to 100 from wrapping in the byte.
  W.Color.A = uint8_t(std::clamp<long>(std::lround(NumberOr(OpacityProp, 59) * 2.55), 0, 255));
  W.Angle = NumberOr(AngleProp, 45);
  W.Distance = NumberOr(DistanceProp, 1.5);
  W.SetSpreadIndex(SpreadIndexOf(SpreadNames, SpreadProp));
  W.Size = NumberOr(SizeProp, 16);
}

// Fills all cells under one lock and reports once at the end. A spread index outside the names
// blanks the caption. Opacity comes back from the alpha byte, so 59 stored as 150 returns as 58.8.
void TKivShadowFrame::SetDropShadowByPreset(TDropShadowValues& W) {
  ++SyncLock;
  if (auto* Combo = dynamic_cast<TComboProp*>(SpreadProp); Combo && Combo->Button)
    Combo->Button->GetCaption()->SetText(W.SpreadIndex >= 0 && W.SpreadIndex < int32_t(SpreadNames.size())
                                             ? SpreadNames[size_t(W.SpreadIndex)]
                                             : String());
  ColorProp->SetValue(FColorAToByteStr(W.Color, cfByteList, false).ToString());
  OpacityProp->SetValue(Decimal(W.Color.A * 100.0 / 255, 1));
  AngleProp->SetValue(Decimal(W.Angle, 1));
  DistanceProp->SetValue(Decimal(W.Distance, 1));
  SizeProp->SetValue(Decimal(W.Size, 2));
  SetTrackPartners();
  --SyncLock;
  // The caption's change event was ignored under the lock, so the preview is refreshed by hand.
  UpdateBtnImage();
  PerformTrace();
}

// Sorts events by sender. A control that does not exist is a null pointer here, which is why the
// branches check Sender before comparing; a null sender would otherwise match it. The branches for
// the spread caption and the colour helper must stay ahead of the general change branch, which
// would catch their events.
void TKivShadowFrame::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  auto* ColorCell = dynamic_cast<TOptionsProp_Color*>(ColorProp);
  TColorDlgHelper* Helper = ColorCell ? ColorCell->ColorHelper : nullptr;
  TFrameControl* OpacityEdit = GetPropCtrl(OpacityProp);
  TFrameControl* SizeEdit = GetPropCtrl(SizeProp);
  TFrameControl* DistanceEdit = GetPropCtrl(DistanceProp);
  TFrameControl* AngleEdit = GetPropCtrl(AngleProp);
  TFrameControl* OpacityBar = GetPropCtrl(OpacityTrack);
  TFrameControl* SizeBar = GetPropCtrl(SizeTrack);
  TFrameControl* DistanceBar = GetPropCtrl(DistanceTrack);
  auto* Combo = dynamic_cast<TComboProp*>(SpreadProp);
  TFrameControl* SpreadCaption = Combo && Combo->Button ? Combo->Button->GetCaption() : nullptr;

  if (EventID == CTRL_EVENT_KEY_AFTER && Sender && Data &&
      (Sender == SizeEdit || Sender == DistanceEdit || Sender == OpacityEdit || Sender == AngleEdit)) {
    auto* K = dynamic_cast<TKeyboardData*>(Data);
    TOptionsProp* Cell = Sender == SizeEdit ? SizeProp
                         : Sender == DistanceEdit ? DistanceProp
                         : Sender == OpacityEdit  ? OpacityProp
                                                  : AngleProp;
    double V = 0;
    if (K && K->Action == kDown && (K->Key == KeyUp || K->Key == KeyDown) && ReadNumber(Cell->GetValue(), V)) {
      ++SyncLock;
      // Up and Down step by a whole unit, and the result is written with one decimal: 45 becomes
      // 46, and a size of 12.34 becomes 13.3. The partner is then moved by hand, because the lock
      // mutes the cell's own change event.
      V += K->Key == KeyUp ? 1.0 : -1.0;
      const String T = Decimal(V, 1);
      Cell->SetValue(T);
      if (Cell == SizeProp) SizeTrack->SetValue(SizeCvt.StrValue2Pos(T));
      else if (Cell == DistanceProp) DistanceTrack->SetValue(DistanceCvt.StrValue2Pos(T));
      else if (Cell == OpacityProp) OpacityTrack->SetValue(T);
      else if (AngleDial) AngleDial->SetAngle(DegToRad(V));
      --SyncLock;
      PerformTrace();
      // Set just for a step that was carried out, so other keys keep their normal handling.
      K->Handled = true;
    }
  } else if (EventID == CTRL_EVENT_CHANGE && Sender && Sender == SpreadCaption) {
    if (SyncLock == 0) UpdateBtnImage();
  } else if (EventID == CTRL_EVENT_CHANGE && Sender && Sender == Helper) {
    // Cancelling is handled whatever SyncLock says: the remembered colours go back into the held
    // objects, the cells are read anew, and the caller is told so that its preview follows.
    if (Helper->State == csCancel) {
      Serializer->RestoreColors();
      // With no object held (the single-object path) nothing was changed
      // in an object, so the cells keep what they show.
      if (!Serializer->Objects.empty()) MultiRead();
      PerformTrace();
    } else if (SyncLock == 0) {
      ++SyncLock;
      // The alpha picked with the colour is shown as a percentage, 150 giving 58.8. The lock keeps
      // the two opacity controls from sending it back to the helper.
      const String T = Decimal(Helper->GetColor().A / 2.55, 1);
      OpacityProp->SetValue(T);
      OpacityTrack->SetValue(T);
      --SyncLock;
      PerformTrace();
    }
  } else if (EventID == CTRL_EVENT_CHANGE && SyncLock == 0 && Sender) {
    // Each control updates its partner, bars and cells of distance and size through their
    // converters. A sender without a partner, such as the 3D check box, passes straight through to
    // the report.
    ++SyncLock;
    if (Sender == OpacityEdit) OpacityTrack->SetValue(OpacityProp->GetValue());
    if (Sender == SizeEdit) SizeTrack->SetValue(SizeCvt.StrValue2Pos(SizeProp->GetValue()));
    if (Sender == DistanceEdit) DistanceTrack->SetValue(DistanceCvt.StrValue2Pos(DistanceProp->GetValue()));
    double A = 0;
    if (Sender == AngleEdit && AngleDial && ReadNumber(AngleProp->GetValue(), A)) AngleDial->SetAngle(DegToRad(A));
    if (Sender == OpacityBar) OpacityProp->SetValue(OpacityTrack->GetValue());
    if (Sender == SizeBar) SizeProp->SetValue(SizeCvt.StrPos2Value(SizeTrack->GetValue()));
    if (Sender == DistanceBar) DistanceProp->SetValue(DistanceCvt.StrPos2Value(DistanceTrack->GetValue()));
    double O = 0;
    // Runs after the bar has been copied into the cell, so the cell's number is current for both
    // senders. The helper's colour takes the new alpha and keeps its other channels.
    if ((Sender == OpacityEdit || Sender == OpacityBar) && Helper && ReadNumber(OpacityProp->GetValue(), O)) {
      TFColorA C = Helper->GetColor();
      C.A = uint8_t(std::clamp<long>(std::lround(O * 2.55), 0, 255));
      Helper->SetColorProp(C);
    }
    --SyncLock;
    PerformTrace();
  } else if (EventID == CTRL_EVENT_CLICK && Sender) {
    if (Sender == GetPropCtrl(PresetButton) && PresetList && PresetList->Menu) {
      TFormServices* S = FindFormServices(this);
      auto* B = static_cast<TFrameControl*>(Sender);
      // The lower left corner of the button, so the menu opens right below it.
      const TPoint P = B->ClientToAbsolute(0, B->Height);
      if (S) S->TrackPopupMenu(PresetList->Menu, P.X, P.Y, false);
    } else if (PresetList && Sender == PresetList->Menu) {
      PresetList->MenuClick(PresetList->Menu->GetCurrentIndex());
    } else if (PresetList && PresetList->DeleteMenu && Sender == PresetList->DeleteMenu) {
      PresetList->DelClick(PresetList->DeleteMenu->GetCurrentIndex());
    }
  }
  // The base class gets every event, including those already dealt with above.
  TFrameDialogForm::EventProc(Sender, EventID, Data);
}

// OnCreate has to precede SetOwnerType, which writes to the serializer and toggles the 3D row that
// OnCreate makes.
TKivShadowFrame* AllocKivShadowDialog(TShadowOwnerType OwnerType) {
  TFormServices* S = AllocFrameForm(ffs_Dialog, true);
  if (!S) return nullptr;
  auto* Dlg = new TKivShadowFrame(S->Root, true, false, true);
  Dlg->OnCreate();
  Dlg->SetOwnerType(OwnerType);
  return Dlg;
}

bool RunKivShadowDialog(TKivShadowFrame* Dlg, TFormServices* Owner, TIniList* Ini,
                        const TOnChangingShadow& OnChanging) {
  TFormServices* S = Dlg ? Dlg->FormServices : nullptr;
  if (!S) return false;
  // Closing merely hides the window, so the cells can still be read once ShowModal has returned.
  S->CloseMode = fcm_Hide;
  // The values as the dialog would write them, for the reset after Cancel.
  auto Backup = MakeRef<TIniList>();
  Dlg->LoadFromIni(Ini);
  Dlg->SaveToIni(Backup.Get());
  if (Owner)
    S->ToCenterOf(Owner->GetBoundsRect());
  else
    S->ToScreenCenter();
  Dlg->OnChanging = OnChanging;
  const bool R = S->ShowModal(Owner);
  if (R) {
    Dlg->SaveToIni(Ini);
  } else {
    // Cancel writes nothing; the caller's preview is told the old values.
    Dlg->LoadFromIni(Backup.Get());
    // Loading runs under SyncLock and reports nothing, hence the explicit call.
    if (OnChanging) OnChanging(Dlg);
  }
  return R;
}

bool ShowKivShadowFrame(TFormServices* Owner, TShadowOwnerType OwnerType, TIniList* Ini,
                        const TOnChangingShadow& OnChanging) {
  TKivShadowFrame* Dlg = AllocKivShadowDialog(OwnerType);
  if (!Dlg) return false;
  // Freeing the window takes the dialog with it, so the window is fetched up front and Dlg must
  // not be used after the Free.
  TFormServices* S = Dlg->FormServices;
  const bool R = RunKivShadowDialog(Dlg, Owner, Ini, OnChanging);
  S->Free();
  return R;
}
