/*
 * Builds option-list cells for effect parameters and converts between each control's state and the
 * string the cell stores. An allocator makes the proxy cell, puts a control on its frame, attaches
 * a spin, slider or combo helper where one is needed, and installs a value function. That function
 * finds the control by dynamic cast, writes the value when Set is true, and then reads the result
 * back from the control, so the caller gets what the control now shows. A control of the wrong
 * type, or one lacking a helper the function needs, returns Value unchanged.
 */
#include "toolkit/effects/EffectProps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/editors/SpinEditHelper.h"
#include "toolkit/effects/ButtonTableConfig.h"
#include "toolkit/effects/EffectIcons.h"
#include "toolkit/effects/FrameButtonTable.h"
#include "toolkit/effects/FrameCheckList.h"
#include "toolkit/effects/OptionsPropProxyEx.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/options/OptionCellKinds.h"

// The base class handles the text first. Only the exact text "1" then turns multiple selection off
// in a button table; "10" or "01" leaves the setting alone, and nothing here turns it on again.
void TOptionsPropProxyEx::SetText(const String& Text) {
  TOptionsPropProxy::SetText(Text);
  if (Text == u"1")
    if (auto* T = dynamic_cast<TFrameButtonTable*>(Ctrl)) T->SetMultiSelect(false);
}

namespace {

// The horizontal scale of the control's styles, or 1.0 when there is no control or no styles, so
// callers can multiply by it without a check.
double EffectCellScale(TFrameControl* C) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

// A typed number: "," reads as "."; 0 for the empty text and for anything
// that is not a number.
double EffectNumber(const String& S) {
  String T = S;
  for (char16_t& C : T)
    if (C == u',') C = u'.';
  size_t B = 0, E = T.size();
  while (B < E && (T[B] == u' ' || T[B] == u'\t')) ++B;
  while (E > B && (T[E - 1] == u' ' || T[E - 1] == u'\t')) --E;
  double X = 0;
  if (!StrToFloatEx(T.substr(B, E - B), X) || !std::isfinite(X)) return 0;
  return X;
}

TFrameEdit* EffectEditOf(TOptionsProp* P) { return P ? dynamic_cast<TFrameEdit*>(P->Ctrl) : nullptr; }

// The buttons of the value, row by row (Back: from the last one): the
// visible ones that are not the function button.
std::vector<TFrameButton*> EffectWalk(TFrameButtonTable* T, bool Back) {
  std::vector<TFrameButton*> W;
  for (int32_t I = 0; I < T->GetBtnCount(); ++I) {
    TFrameButton* B = T->GetButtonEx(I);
    if (B && I != T->FuncButton && B->GetVisible()) W.push_back(B);
  }
  if (Back) std::reverse(W.begin(), W.end());
  return W;
}

// Character K of the value belongs to button K of the walk, and missing characters count as '0'. A
// 3 x 3 table with its centre as function button therefore uses eight characters. The result is
// built from the pressed states after any write, so it has one character per walked button
// whatever the length of Value.
String EffectWalkGetSet(TFrameControl* Control, const String& Value, bool Set, bool Back) {
  auto* T = dynamic_cast<TFrameButtonTable*>(Control);
  if (!T) return Value;
  const std::vector<TFrameButton*> W = EffectWalk(T, Back);
  if (Set) {
    bool All = true;
    for (size_t K = 0; K < W.size(); ++K) {
      const bool On = K < Value.size() && Value[K] == u'1';
      W[K]->SetPressed(On);
      All = All && On;
    }
    // The function button has no character of its own: it shows whether all walked buttons are on,
    // so "11111111" presses it and "11111110" releases it.
    if (TFrameButton* F = T->FunctionButton()) F->SetPressed(All);
  }
  String R;
  for (TFrameButton* B : W) R += B->Pressed ? u'1' : u'0';
  return R;
}

// The icon Name at the resolution of Cell's scale, as a new image; nil
// without the transitions library.
TImage* EffectCellIcon(TFrameControl* Cell, const String& Name) {
  // At scale 1.25 the prefix "CCIRCLE_" becomes "CCIRCLE_125_PNG".
  const String Res = EffectIconResolution(EffectCellScale(Cell));
  return LoadEffectIcon(Name + Res + u"_PNG");
}

enum TEffectTableLook : uint8_t { etlRotation, etlPositions, etlShapes };

// A button-table cell of Cols x Rows showing the named icons (Prefixes[i]
// + resolution + "_PNG") row by row.
TOptionsProp* EffectIconTableCell(TDrawFrame* AFrame, int32_t Cols, int32_t Rows,
                                  const std::vector<String>& Prefixes, TEffectTableLook Look) {
  auto* P = new TOptionsPropProxyEx(AFrame);
  P->GetSetFunc = EffectButtonTableGetSet;
  auto* T = new TFrameButtonTable(P->AddFrame());
  T->SetTableSize(Cols, Rows);
  T->SetCtrlSpace(CICONSPACE);
  TControlStyles* St = P->GetControlStyles();
  int32_t D = -1;
  for (int32_t I = 0; I < int32_t(Prefixes.size()) && I < T->GetBtnCount(); ++I) {
    TImage* Icon = EffectCellIcon(P, Prefixes[size_t(I)]);
    // Only the position marks are adapted to the style store. The result replaces Icon, so the
    // size test and the release below work on the adapted image.
    if (Icon && Look == etlPositions && St && St->Store) Icon = AdaptImage(St->Store, Icon);
    // The first icon sets the size for the whole table; taking its longer side makes the buttons
    // square.
    if (I == 0 && Icon) D = std::max(Icon->Width(), Icon->Height());
    T->SetIcon(I % Cols, I / Cols, Icon);
    // Released straight after SetIcon in each round, which relies on the table having taken its
    // own copy or reference.
    FreeImage(Icon);
  }
  // Without icons the buttons keep the table's own size.
  if (D < 0) D = T->ButtonSize.cx;
  switch (Look) {
    case etlRotation: T->SetButtonSize({D + CCTRLSPACE, D + CCTRLSPACE}, {CCTRLSPACE, CCTRLSPACE}); break;
    case etlPositions: T->SetButtonSize({D, D}, {CCTRLSPACE, CCTRLSPACE}); break;
    case etlShapes: T->SetButtonSize({D, D}, {2 * CCTRLSPACE, 2 * CCTRLSPACE}); break;
  }
  // The required width is read only now, after grid, icons, button size and spacing are all set.
  T->Format(T->GetRequiredWidth());
  P->SetCtrl(T, nullptr);
  return P;
}

// Starts from the empty button table and configures it. The layout is repeated afterwards because
// the columns and rows come from the configuration text.
TOptionsProp* EffectDirCell(TDrawFrame* AFrame, const String& Config) {
  TOptionsProp* P = AllocPropButtonTable(AFrame);
  if (auto* T = dynamic_cast<TFrameButtonTable*>(P->Ctrl)) {
    ConfigButtonTable(T, Config);
    T->Format(T->GetRequiredWidth());
  }
  return P;
}

// The cast is unchecked and relies on AllocPropEdit making a TOptionsPropProxy. The value function
// passed in replaces the one the cell came with.
TOptionsPropProxy* EffectEditCell(TDrawFrame* AFrame, TGetSetFunc Func) {
  auto* P = static_cast<TOptionsPropProxy*>(AllocPropEdit(AFrame));
  P->GetSetFunc = Func;
  return P;
}

// Gives the cell's edit box a slider with the common defaults of 0 to 100, whole numbers and live
// updates; callers that need another range change the helper afterwards. Returns nil when the
// cell's control is not an edit box.
TSliderPopupHelper* EffectSliderOf(TOptionsProp* P) {
  TFrameEdit* E = EffectEditOf(P);
  if (!E) return nullptr;
  TSliderPopupHelper* H = GetScrollEditButtonEx(GetRootControl(P), E);
  H->Min = 0;
  H->Max = 100;
  H->SetDecimal(0);
  H->LiveUpdate = true;
  return H;
}

}  // namespace

// ---- Value functions ----------------------------------------------------------

String EffectTimeGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* E = dynamic_cast<TFrameEdit*>(Control);
  TSpinEditHelper* H = E ? E->FindTag<TSpinEditHelper>() : nullptr;
  if (!H) return Value;
  // The stored milliseconds are shown as seconds: "1500" becomes 1500 * 0.001 = 1.5. A value that
  // is not an integer is written as 0.
  if (Set) E->SetText(FloatToStr(StrToIntDef(Value, 0) * 0.001, 3));
  // Rounded instead of cut, because a decimal fraction times 1000 can land just below the whole
  // number and would lose a millisecond. A text that is not a number gives the helper's fall-back
  // value.
  return IntToStr(int32_t(std::nearbyint(H->GetFloatValue() * 1000.0)));
}

String EffectIntGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* E = dynamic_cast<TFrameEdit*>(Control);
  TSpinEditHelper* H = E ? E->FindTag<TSpinEditHelper>() : nullptr;
  if (!H) return Value;
  if (Set) E->SetText(IntToStr(StrToIntDef(Value, 0)));
  return IntToStr(H->GetIntValue());
}

String EffectSliderGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* E = dynamic_cast<TFrameEdit*>(Control);
  TSliderPopupHelper* H = E ? FindScrollHelper(E) : nullptr;
  if (!H) return Value;
  // Writing and reading both use the slider's decimal count, so with 0 decimals a fraction in the
  // value is not kept.
  if (Set) E->SetText(FloatToStr(EffectNumber(Value), H->Decimal));
  return FloatToStr(EffectNumber(E->GetText()), H->Decimal);
}

String EffectPercentGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* E = dynamic_cast<TFrameEdit*>(Control);
  if (!E) return Value;
  // The stored fraction is shown times 100, so "0.25" appears as 25 and is read back as 25 * 0.01
  // = 0.25. Three decimals in the fraction mean steps of 0.1 percent: a typed 12.34 is stored as
  // 0.123.
  if (Set) E->SetText(FloatToStr(EffectNumber(Value) * 100.0, 3));
  return FloatToStr(EffectNumber(E->GetText()) * 0.01, 3);
}

String EffectNumberGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* E = dynamic_cast<TFrameEdit*>(Control);
  if (!E) return Value;
  if (Set) E->SetText(FloatToStr(EffectNumber(Value), 3));
  return FloatToStr(EffectNumber(E->GetText()), 3);
}

String EffectButtonTableGetSet(TFrameControl* Control, const String& Value, bool Set) {
  return EffectWalkGetSet(Control, Value, Set, false);
}

String EffectButtonTableBackGetSet(TFrameControl* Control, const String& Value, bool Set) {
  return EffectWalkGetSet(Control, Value, Set, true);
}

String EffectDir4GetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* T = dynamic_cast<TFrameButtonTable*>(Control);
  if (!T) return Value;
  // Column and row of the left, top, right and bottom cells, in the order of the value's
  // characters. The row-by-row walk meets the same cells as top, left, right, bottom, so values of
  // the two functions are not interchangeable.
  const TPoint Cells[4] = {{0, 1}, {1, 0}, {2, 1}, {1, 2}};
  // An empty value changes nothing here, unlike in the button-table walk, where it releases every
  // walked button.
  if (Set && !Value.empty()) {
    bool All = true;
    for (size_t K = 0; K < 4; ++K) {
      const bool On = K < Value.size() && Value[K] == u'1';
      if (TFrameButton* B = T->GetButtons(Cells[K].X, Cells[K].Y)) B->SetPressed(On);
      All = All && On;
    }
    // The centre mirrors the four directions: "1111" presses it, "1010" (left and right only)
    // releases it.
    if (TFrameButton* C = T->GetButtons(1, 1)) C->SetPressed(All);
  }
  String R;
  for (const TPoint& P : Cells) {
    TFrameButton* B = T->GetButtons(P.X, P.Y);
    R += B && B->Pressed ? u'1' : u'0';
  }
  return R;
}

String EffectCheckListGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* L = dynamic_cast<TFrameCheckList*>(Control);
  if (!L) return Value;
  // Items beyond the end of the value are unchecked, so a short or empty value still sets the
  // whole list.
  if (Set)
    for (int32_t I = 0; I < L->GetCount(); ++I) L->SetChecked(I, size_t(I) < Value.size() && Value[size_t(I)] == u'1');
  String R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R += L->GetChecked(I) ? u'1' : u'0';
  return R;
}

String EffectComboListGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* B = dynamic_cast<TFrameButton*>(Control);
  TComboHelper* H = B ? GetComboButtonEx(GetRootControl(B), B, true) : nullptr;
  if (!H) return Value;
  TFrameCaption* Cap = B->GetCaption();
  // An empty value keeps a caption that already has text; with an empty caption it selects the
  // first entry.
  if (Set && !(Value.empty() && !Cap->GetText().empty())) {
    // Values count from 1, so "3" takes the entry at index 2 and reads back as "3". Zero, negative
    // numbers and texts that are not numbers become 1, and a number past the last entry clears the
    // caption.
    const int32_t N = Value.empty() ? 1 : std::max(StrToIntDef(Value, 1), 1);
    Cap->SetText(N - 1 < H->Items->GetCount() ? H->Items->GetString(N - 1) : String());
  }
  // The selection is kept only as the caption's text and looked up again here. Entries with equal
  // texts therefore read back as the same number, and a caption not in the list gives an empty
  // value.
  const int32_t P = H->Items->IndexOf(Cap->GetText());
  return P >= 0 ? IntToStr(P + 1) : String();
}

// ---- Allocators ---------------------------------------------------------------

TOptionsProp* AllocPropTimeEdit(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropProxy_(AFrame);
  P->GetSetFunc = EffectTimeGetSet;
  TFrameEdit* E = AllocFrameEdit(P->AddFrame(), String());
  TSpinEditHelper* H = GetSpinEditHelper(E);
  // No reformatting while the user types, so a half-typed number is left as it is.
  H->FormatOnChange = false;
  H->SetMinMax(0, 2147483647);
  H->SetMode(semFloat);
  H->DecimalSeparator = u'.';
  H->Decimals = 1;
  // One decimal is the normal layout, but up to three are kept so that single milliseconds such as
  // 1.234 s survive.
  H->MaxDecimals = 3;
  // One step is half a second, or 500 in the stored value.
  H->Step = 0.5;
  P->SetCtrl(E, nullptr);
  return P;
}

TOptionsProp* AllocPropSpinIntEdit(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = EffectEditCell(AFrame, EffectIntGetSet);
  if (TFrameEdit* E = EffectEditOf(P)) {
    TSpinEditHelper* H = GetSpinEditHelper(E);
    H->SetMinMax(0, 2147483647);
    H->SetMode(semInt);
    H->FormatOnChange = false;
    H->DecimalSeparator = u'.';
    H->Decimals = 0;
    H->Step = 1.0;
    // Written last, once range and mode are in place, so the cell starts with a valid number.
    E->SetText(u"0");
  }
  return P;
}

TOptionsProp* AllocPropSliderEdit(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = EffectEditCell(AFrame, EffectSliderGetSet);
  // The edit width follows the cell's scale, cut to whole pixels, and is set before the slider is
  // attached. The percentage cell skips this and keeps the width it was made with.
  if (TFrameEdit* E = EffectEditOf(P)) E->Format(int32_t(std::trunc(CEDITWIDTH * EffectCellScale(P))));
  EffectSliderOf(P);
  return P;
}

TOptionsProp* AllocPropSliderEdit_Percent(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = EffectEditCell(AFrame, EffectPercentGetSet);
  EffectSliderOf(P);
  return P;
}

TOptionsProp* AllocPropSmoothEdit(TDrawFrame* AFrame) {
  TOptionsProp* P = AllocPropSliderEdit_Percent(AFrame);
  // Replaces the 0 to 100 range set by the percentage cell. The limits are in shown percent, so
  // the stored fraction runs from 0.001 to 2, and the smallest value still fits its three
  // decimals.
  if (TSliderPopupHelper* H = FindScrollHelper(P->Ctrl)) {
    H->Min = 0.1;
    H->Max = 200;
    H->SetDecimal(1);
  }
  return P;
}

TOptionsProp* AllocPropClockWice(TDrawFrame* AFrame) {
  // The order of the names is the order of the value's characters: "10" means CCLOCKWISE and "01"
  // means CCOUNTERCLOCKWISE.
  return EffectIconTableCell(AFrame, 2, 1, {u"CCLOCKWISE", u"CCOUNTERCLOCKWISE"}, etlRotation);
}

TOptionsProp* AllocPropVariants(TDrawFrame* AFrame) {
  // The names fill the grid row by row, so changing their order would change the meaning of stored
  // values.
  return EffectIconTableCell(AFrame, 3, 3,
                             {u"CHOURHANDTL_", u"CHOURHANDT_", u"CHOURHANDTR_", u"CHOURHANDL_", u"CHOURHANDC_",
                              u"CHOURHANDR_", u"CHOURHANDBL_", u"CHOURHANDB_", u"CHOURHANDBR_"},
                             etlPositions);
}

TOptionsProp* AllocPropShapes(TDrawFrame* AFrame) {
  return EffectIconTableCell(AFrame, 3, 1, {u"CCIRCLE_", u"CDIAMOND_", u"CSQUARE_"}, etlShapes);
}

TOptionsProp* AllocPropCheckList(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropProxyEx(AFrame);
  P->GetSetFunc = EffectCheckListGetSet;
  P->SetCtrl(new TFrameCheckList(P->AddFrame()), nullptr);
  return P;
}

// The table gets no grid or icons here; EffectDirCell or the caller sets them afterwards.
TOptionsProp* AllocPropButtonTable(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropProxyEx(AFrame);
  P->GetSetFunc = EffectButtonTableGetSet;
  auto* T = new TFrameButtonTable(P->AddFrame());
  T->SetCtrlSpace(CICONSPACE);
  P->SetCtrl(T, nullptr);
  return P;
}

TOptionsProp* AllocPropDir_Gates(TDrawFrame* AFrame) { return EffectDirCell(AFrame, CONFIG_DIR_GATES); }
TOptionsProp* AllocPropDir8Out(TDrawFrame* AFrame) { return EffectDirCell(AFrame, CONFIG_DIR8OUT); }
TOptionsProp* AllocPropDir8In(TDrawFrame* AFrame) { return EffectDirCell(AFrame, CONFIG_DIR8IN); }
TOptionsProp* AllocPropDir4(TDrawFrame* AFrame) { return EffectDirCell(AFrame, CONFIG_DIR4); }

TOptionsProp* AllocPropComboList(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropProxyEx(AFrame);
  P->GetSetFunc = EffectComboListGetSet;
  // Extra room to the right of the value, scaled with the cell and cut to whole pixels.
  P->ValueMargins.Right += int32_t(std::trunc(CCTRLSPACE * EffectCellScale(P)));
  TFrameButton* B = ALLOCFRAMEBUTTON(P->AddFrame(), String());
  B->SetHSizeMode(CSM_USER);
  // Gives the button its drop-down helper, whose Items hold the entries; the value function gets
  // at them through the same call.
  GetComboButtonEx(GetRootControl(P), B, true);
  P->SetCtrl(B, nullptr);
  return P;
}
