/*
 * Keeps RGB, HSB and hexadecimal fields in step around one stored Color, with an alpha field
 * beside them. A field's change goes through EventProc to OnChangeColor, which takes Color from
 * the edited group, rewrites the other groups and sends a change. TColorUpdateScope surrounds such
 * rewrites, so the changes they cause are not handled as input. DoRealign lays the fields out and
 * records RequiredSize.
 */
#include "toolkit/colors/FrameColorPanel_Edits.h"

#include <algorithm>
#include <cmath>

#include "base/ByteString.h"
#include "graphics/core/ColorUtils.h"
#include "toolkit/colors/ColorComponentEdit.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/editors/FloatEditHelper.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/SpinEditHelper.h"
#include "toolkit/lists/DialogTheme.h"

namespace {

String UpperAscii(String S) {
  for (char16_t& C : S)
    if (C >= u'a' && C <= u'z') C = char16_t(C - u'a' + u'A');
  return S;
}

// "#" and the text as a colour text: true when it is exactly the
// hexadecimal form of the colour it parses to (six hexadecimal digits).
bool IsFullHexText(const String& Text) {
  // Compares the text with what its own colour is written as. "ff8000" passes, as case is evened
  // out first; "FFF" fails, because the written form has six digits.
  const String S = u"#" + Text;
  const TFColorA C = StringToFColorA(S);
  return UpperAscii(S) == FColorAToByteStr(C, cfHex, false).ToString();
}

}  // namespace

String ColorHexDigits(const TFColor& C) {
  // The written form starts with "#", which the field leaves to its caption.
  return FColorAToByteStr(FColorToFColorA(C, 255), cfHex, false).ToString().substr(1);
}

TFrameColorPanel_Edits::TFrameColorPanel_Edits(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  CtrlSpace = ColorScaleTrunc(this, CCTRLSPACE);
  EditR = AddComponentEdit(u"R:", 255);
  EditG = AddComponentEdit(u"G:", 255);
  EditB = AddComponentEdit(u"B:", 255);
  EditH = AddComponentEdit(u"H:", 360);
  EditH->SetName(u"edit_hue");
  EditS = AddComponentEdit(u"S:", 100);
  EditV = AddComponentEdit(u"B:", 100);
  CaptionHex = AddFieldCaption(u"#:");
  EditHex = AllocFrameEdit(AddFrame(), String());
  EditHex->SetBtnMode(0);
  EditHex->SetText(u"FFFFFF");
  EditHex->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_FOCUS}, this);
  CreateAlphaField();
  // The listeners are in place by now, so the new hexadecimal text comes back as a change that
  // fills the RGB and HSB fields.
  SetRGBColor(CL_BLACK);
  SetAlpha(255);
  SetShowAlpha(false);
}

TColorComponentEdit* TFrameColorPanel_Edits::AddComponentEdit(const String& Caption, double Max) {
  auto* E = new TColorComponentEdit(AddFrame());
  E->Caption->SetText(Caption);
  E->SetRange(0, Max);
  E->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  return E;
}

TFrameCaption* TFrameColorPanel_Edits::AddFieldCaption(const String& Text) {
  TFrameCaption* C = AllocFrameCaption(AddFrame(), String());
  C->SetText(Text);
  C->Format(int32_t(0x80000001));
  return C;
}

void TFrameColorPanel_Edits::CreateAlphaField() {
  // Makes repeated calls harmless: SetAlpha and SetShowAlpha both call this when the field is
  // absent.
  if (EditAlpha) return;
  CaptionAlpha = AddFieldCaption(u"A:");
  EditAlpha = AllocFrameEdit(AddFrame(), String());
  TSpinEditHelper* Spin = GetSpinEditHelper(EditAlpha);
  Spin->SetMode(semInt);
  Spin->SetMinMax(0, 255);
  Spin->Step = 1;
  Spin->Decimals = 0;
  Spin->FormatOnChange = true;
  AlphaDragArea = new TGroupControl(AddFrame());
  TFloatEditHelper* Drag = GetFloatEditHelper2(EditAlpha, AlphaDragArea, 0, 0, true);
  Drag->SetRange(0, 255, RM_ALL);
  Drag->Value = 255;
  EditAlpha->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_FOCUS}, this);
  EditAlpha->SetVisible(false);
  CaptionAlpha->SetVisible(false);
  AlphaDragArea->SetVisible(false);
}

// ---- Colour ------------------------------------------------------------------------------

void TFrameColorPanel_Edits::SetRGBColor(const TFColor& C) {
  // Clamped before the cast, since 300 would otherwise wrap to 44.
  Color = FColorToFColorA(C, uint8_t(std::clamp(GetAlpha(), 0, 255)));
  // Set outside an update scope, so the change of this text is what brings the other fields up to
  // date.
  EditHex->SetText(ColorHexDigits(C));
}

void TFrameColorPanel_Edits::SetHSBColor(double H, double S, double B) {
  {
    // Without the scope, OnChangeColor would run for each field and mix new values with old ones.
    // It runs once below, where EditH stands for the group: hue 120 with S and B at 1 fills in
    // 120, 100, 100 and gives 00FF00.
    TColorUpdateScope<TFrameColorPanel_Edits> U(this);
    EditV->SetValue(B * 100);
    EditS->SetValue(S * 100);
    EditH->SetValue(H);
  }
  OnChangeColor(EditH);
}

// Hue is in degrees as shown; the other two fields hold percent, so 50 reads as 0.5.
void TFrameColorPanel_Edits::GetHSBColor(double& H, double& S, double& B) const {
  H = EditH->GetValue();
  S = EditS->GetValue() * 0.01;
  B = EditV->GetValue() * 0.01;
}

void TFrameColorPanel_Edits::SetAlpha(int32_t A) {
  if (!EditAlpha) CreateAlphaField();
  EditAlpha->SetText(IntToStr(A));
}

int32_t TFrameColorPanel_Edits::GetAlpha() const { return EditAlpha ? GetSpinEditHelper(EditAlpha)->GetIntValue() : 255; }

void TFrameColorPanel_Edits::SetShowAlpha(bool Value) {
  if (Value && !EditAlpha) {
    CreateAlphaField();
    DoRealign();
  }
  if (!EditAlpha) return;
  EditAlpha->SetVisible(Value);
  CaptionAlpha->SetVisible(Value);
  AlphaDragArea->SetVisible(Value);
}

bool TFrameColorPanel_Edits::GetShowAlpha() const { return EditAlpha && EditAlpha->GetVisible(); }

void TFrameColorPanel_Edits::RefreshRGB() {
  EditR->SetValue(Color.R);
  EditG->SetValue(Color.G);
  EditB->SetValue(Color.B);
}

void TFrameColorPanel_Edits::RefreshHSB() {
  double H, S, B;
  RGB2HSB(Color.Color(), H, S, B);
  EditS->SetValue(S * 100);
  EditV->SetValue(B * 100);
  if (H < 0)
    EditH->Edit->SetText(u"-1");  // no hue: the field holds -1, its slider 0
  else
    EditH->SetValue(H);
}

void TFrameColorPanel_Edits::RefreshHex() { EditHex->SetText(ColorHexDigits(Color.Color())); }

void TFrameColorPanel_Edits::OnChangeColor(TRefObject* Sender) {
  // A listener of the change sent at the end may let go of this control; the reference keeps it
  // alive until the method returns.
  TRef<TFrameControl> Self = HoldControl(this);
  {
    TColorUpdateScope<TFrameColorPanel_Edits> U(this);
    if (Sender == EditR || Sender == EditG || Sender == EditB) {
      const auto* E = static_cast<TColorComponentEdit*>(Sender);
      // Rounded and clamped before the cast, which would cut 254.6 to 254 instead of 255.
      const uint8_t V = uint8_t(std::clamp(std::nearbyint(E->GetValue()), 0.0, 255.0));
      (Sender == EditR ? Color.R : Sender == EditG ? Color.G : Color.B) = V;
      RefreshHSB();
      RefreshHex();
    } else if (Sender == EditH || Sender == EditS || Sender == EditV) {
      TFColor C;
      HSB2RGB(EditH->GetValue(), EditS->GetValue() * 0.01, EditV->GetValue() * 0.01, C);
      Color = FColorToFColorA(C, Color.A);
      // The HSB fields are left as typed. Computing them back from the byte colour would lose the
      // hue as soon as saturation reaches 0.
      RefreshRGB();
      RefreshHex();
    } else if (Sender == EditHex) {
      // Takes just the colour from the text and keeps the present alpha. The text itself is not
      // rewritten, so typing is not disturbed; EventProc tidies it when the field loses focus.
      Color = FColorToFColorA(StringToFColorA(u"#" + EditHex->GetText()).Color(), Color.A);
      RefreshRGB();
      RefreshHSB();
    } else if (Sender != EditAlpha) {
      return;
    }
  }
  // Sent after the scope has closed, so that changes a listener makes to the fields are handled
  // and not ignored.
  DoChange(nullptr);
}

void TFrameColorPanel_Edits::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_FOCUS) {
    // On leaving the field, an unfinished text is replaced by the digits of the current colour. A
    // complete one stays as typed, lower case included.
    if (Sender == EditHex && !EditHex->Focused && !IsFullHexText(EditHex->GetText())) {
      TColorUpdateScope<TFrameColorPanel_Edits> U(this);
      RefreshHex();
    } else if (Sender == EditAlpha && EditAlpha->Focused && EditAlpha->Edit) {
      TColorUpdateScope<TFrameColorPanel_Edits> U(this);
      EditAlpha->Edit->SelectAll();
    }
    return;
  }
  if (EventID == CTRL_EVENT_CHANGE && !IsUpdating()) OnChangeColor(Sender);
}

// ---- Layout ------------------------------------------------------------------------------

void TFrameColorPanel_Edits::SetCtrlSpace(int32_t V) {
  CtrlSpace = V;
  DoRealign();
}

// Places a field at X with its caption to the left and centred on its height. With X = 60, C = 4
// and a caption 14 wide, the caption starts at 42. RequiredSize can just grow here, so DoRealign
// has to reset it first.
void TFrameColorPanel_Edits::PlaceField(TFrameEdit* Field, TFrameCaption* Caption, int32_t X, int32_t Y) {
  const int32_t C = CtrlSpace;
  Caption->Format(int32_t(0x80000001));
  Field->SetOrigin(X, Y);
  Field->SetSize(std::max(Field->GetRequiredWidth(), ColorScaleTrunc(this, CEDITWIDTH)), Field->Height);
  Caption->SetOrigin(X - C - Caption->Width, Y + (Field->Height - Caption->Height) / 2);
  const TRect R = Field->GetBounds();
  RequiredSize.cx = std::max(RequiredSize.cx, R.Right);
  RequiredSize.cy = std::max(RequiredSize.cy, R.Bottom);
}

// Stacks the six component rows, then puts the hexadecimal and alpha fields on one line below
// them. The widest caption sets where the edits of the rows begin, so they line up.
TSize TFrameColorPanel_Edits::DoRealign() {
  const int32_t C = CtrlSpace, M = ColorScaleTrunc(this, CCTRLSPACE);
  RequiredSize = {0, 0};
  int32_t CapW = 0;
  TColorComponentEdit* const Rows[6] = {EditR, EditG, EditB, EditH, EditS, EditV};
  for (TColorComponentEdit* E : Rows)
    if (E) CapW = std::max(CapW, E->Caption->GetRequiredWidth());
  const int32_t X = C;
  int32_t Y = C / 2;
  for (int32_t I = 0; I < 6; ++I) {
    if (I == 3) Y += C;  // a gap between the two groups
    TColorComponentEdit* E = Rows[I];
    if (!E) continue;
    E->SetEditOriginX(CapW);
    const int32_t W = Width - M;
    E->SetSize(W, E->GetRequiredHeight(W));
    E->SetOrigin(X, Y);
    Y = E->GetBounds().Bottom + C;
  }
  Y += C;
  // A starting size that PlaceField widens. The rows' own width is left out, because they stretch
  // with the control and would make the required size follow the current one.
  RequiredSize = {ColorScaleTrunc(this, CEDITWIDTH), Y};
  // CapW + C is where the edits above start too: the rows stand at C with their edit offset by
  // CapW.
  if (EditHex) PlaceField(EditHex, CaptionHex, CapW + C, Y);
  if (EditAlpha) {
    CaptionAlpha->Format(int32_t(0x80000001));
    const int32_t HexRight = EditHex ? EditHex->GetBounds().Right : 0;
    const int32_t HexY = EditHex ? EditHex->GetOrigin().Y : Y;
    // Needs the hexadecimal field placed already, as it starts from that field's right edge. With
    // HexRight 120, M = 8, a caption 14 wide and C = 4, the field goes to 154 and its caption to
    // 136, a gap of 2 * M.
    PlaceField(EditAlpha, CaptionAlpha, HexRight + 2 * M + CaptionAlpha->Width + C, HexY);
    // The drag area lies exactly over the caption, so it has to follow each time the caption
    // moves.
    AlphaDragArea->SetBoundsRect(CaptionAlpha->GetBounds());
  }
  return RequiredSize;
}

void TFrameColorPanel_Edits::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoRealign();
}
