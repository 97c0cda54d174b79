/*
 * Runs a control's hover hint as a small state machine on the control's events and builds the
 * popup that shows it. SetFrameControlHint stores the lines, wrapped or whole. EventProc turns
 * mouse moves into a wait, checks the delay on animation pulses and cancels on a press, a leave or
 * destruction. When the delay has passed, ShowHint has AllocHintForm size a window around its
 * captions. Hint and window point at each other without owning, so the one that goes first clears
 * the other's pointer.
 */
#include "toolkit/services/FrameControlHint.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/List.h"
#include "base/StringList.h"
#include "graphics/text/TextElement.h"
#include "platform/forms/Screen.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/core/ToolkitClock.h"

// Read when a hint is constructed, so a new value reaches only hints made afterwards.
uint32_t DEFDELAYTIME = 1000;

namespace {

constexpr int32_t NoWidthLimit = 2147483647;

// HWACCELERATED off while the hint window is made, restored on every path.
class THintAccelOff {
public:
  // The exchange reads the old value and clears the flag in one step, so nested scopes each put
  // back what they found.
  THintAccelOff() : FSaved(std::exchange(HWACCELERATED, false)) {}
  ~THintAccelOff() { HWACCELERATED = FSaved; }
  THintAccelOff(const THintAccelOff&) = delete;
  THintAccelOff& operator=(const THintAccelOff&) = delete;

private:
  bool FSaved;
};

// Falls back to 1.0 without a control or styles, so the result can be multiplied unchecked.
double HintScaleX(TFrameControl* C) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

}  // namespace

// ---------------------------------------------------------------- word wrap

std::vector<String> WrapHintText(const String& Text, int32_t MaxWidth,
                                 const std::function<int32_t(const String&)>& Measure) {
  std::vector<String> Out;
  const size_t N = Text.size();
  auto IsBlank = [&](size_t I) { return Text[I] <= u' '; };
  size_t LineStart = 0;
  bool Fitted = false;  // a word of the current line fitted
  size_t FitEnd = 0;    // the end of the last word that fitted
  size_t I = 0;
  while (I < N) {
    while (I < N && IsBlank(I)) ++I;
    if (I >= N) break;
    const size_t WordStart = I;
    while (I < N && !IsBlank(I)) ++I;
    const size_t WordEnd = I;
    // The measured piece starts at the line's start, blanks included, and must be strictly
    // narrower than MaxWidth. With 10 pixels per character and a MaxWidth of 60, "ab cd ef"
    // measures 20, 50 and then 80, so the lines become "ab cd" and "ef".
    if (Measure(Text.substr(LineStart, WordEnd - LineStart)) < MaxWidth) {
      Fitted = true;
      FitEnd = WordEnd;
      continue;
    }
    if (Fitted) {
      // The line ends after the earlier word; this one begins the next.
      Out.push_back(Text.substr(LineStart, FitEnd - LineStart));
      LineStart = WordStart;
      Fitted = false;
      // The word failed as part of the longer line, so it is measured again alone before it may
      // open the new one.
      if (Measure(Text.substr(WordStart, WordEnd - WordStart)) < MaxWidth) {
        Fitted = true;
        FitEnd = WordEnd;
        continue;
      }
    }
    // Too wide on its own: the word stands alone.
    Out.push_back(Text.substr(LineStart, WordEnd - LineStart));
    // The next line starts at a word, not at the blanks. After a too wide last word LineStart
    // reaches N, and no empty line follows.
    size_t Next = WordEnd;
    while (Next < N && IsBlank(Next)) ++Next;
    LineStart = Next;
    Fitted = false;
  }
  // Adds the line still open at the end; an empty text gives no line at all.
  if (LineStart < N) Out.push_back(Text.substr(LineStart));
  return Out;
}

// ---------------------------------------------------------------- hint

TFrameControlHint::TFrameControlHint(TFrameControl* AControl, bool AAttach)
    : Control(AControl), FormServices(FindFormServices(AControl)), Lines(new TStringList()),
      DelayTime(DEFDELAYTIME) {
  if (!AControl) return;
  if (AAttach) {
    // The old hint goes before this one joins the tags, so a lookup there finds the new hint.
    RemoveFrameControlHint(AControl);
    AControl->GetTags()->Add(this);
    BindTo(AControl);
  } else {
    AControl->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  }
}

void TFrameControlHint::BindTo(TFrameControl* AControl) {
  if (AControl)
    AControl->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE, CTRL_EVENT_DESTROY}, this);
}

// Closes a shown window while the hint is still whole, then drops the lines and leaves the
// control's tags. Each pointer is cleared before its object is used for the last time, so a call
// back into the hint finds it already detached.
void TFrameControlHint::Dispose() {
  if (State == 2) {
    State = 0;
    HideHint();
  }
  TRefObject::Free(std::exchange(Lines, nullptr));
  if (TFrameControl* C = std::exchange(Control, nullptr))
    if (C->Events && C->Events->Tags) C->Events->Tags->Remove(this);
  TEventHandler::Dispose();
}

bool TFrameControlHint::SetTextEx(const String& Text, int32_t MaxWidth) {
  if (!Control) return false;
  TControlStyles* S = Control->GetControlStyles();
  const TFontParams Font = S ? S->DefFont : Control->GetControlFont();
  TDrawFrame* Frame = Control->Frame;
  auto Measure = [&](const String& Part) -> int32_t {
    // Without a draw frame each piece measures 0, so under a positive MaxWidth the whole text
    // stays one line.
    if (!Frame || Part.empty()) return 0;
    TTextElement* E = Frame->AllocText(Part, 1, int32_t(Part.size()), Font, rdoNone);
    const int32_t W = E ? E->GetTextWidth() : 0;
    TRefObject::Free(E);
    return W;
  };
  Lines->Clear();
  for (const String& L : WrapHintText(Text, MaxWidth, Measure)) Lines->Add(L);
  return true;
}

void TFrameControlHint::HideHint() {
  // HintForm is emptied before the close, so a repeated call finds nothing to do.
  if (THintForm* F = std::exchange(HintForm, nullptr)) {
    // The window goes later (its close may be queued); it must not reach
    // back to this hint then.
    F->Hint = nullptr;
    // A press in the owner has closed it already (popups close then): one
    // close only.
    if (F->FormServices && F->FormServices->GetVisible()) F->FormServices->CloseForm(true);
  }
}

void TFrameControlHint::StopWaiting() {
  // Waiting is true only while the hint is linked to the animation event, so the link is removed
  // once.
  if (!Waiting) return;
  Waiting = false;
  if (Control && Control->Events) Control->Events->Remove(CTRL_EVENT_ANIMATE, this);
}

// Goes back to idle from either state. State 2 needs no unlinking, because the wait was stopped
// before the window opened.
void TFrameControlHint::Cancel() {
  if (State == 2) {
    // State drops first, so an event arriving during the close finds the hint idle.
    State = 0;
    HideHint();
  } else if (State == 1) {
    StopWaiting();
    State = 0;
  }
}

// Needs a Control, as its styles are asked for unchecked. If no window can be made, State stays 2
// with a null HintForm until the next cancel.
void TFrameControlHint::ShowHint() {
  TControlStyles* S = Control->GetControlStyles();
  TFColorA Color = CLA_BLACK, Fone = CLA_WHITE;
  if (S && S->InfoState) {
    Color = S->InfoState->Color;
    Fone = S->InfoState->Fone;
  }
  HintForm = AllocHintForm(this, HintPos.X, HintPos.Y, Color, Fone, Lines);
  if (HintForm && HintForm->FormServices) HintForm->FormServices->ShowPopup(FormServices);
}

void TFrameControlHint::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  // Holds a reference for the whole call, so the hint outlives whatever its own handling sets off.
  TRef<TFrameControlHint> Hold = TRef<TFrameControlHint>::Share(this);
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      // Runs while Control is still set, because StopWaiting needs it to unlink the animation
      // event.
      Cancel();
      if (Sender == Control) Control = nullptr;
      break;
    case CTRL_EVENT_MOUSE: {
      auto* C = dynamic_cast<TFrameControl*>(Sender);
      auto* M = dynamic_cast<TMouseData*>(Data);
      if (!C || !M) break;
      if (M->Action != mMove || C->Focused) {
        Cancel();
        break;
      }
      // The offset below the pointer is 16 pixels at scale 1 and 24 at 1.5. Later moves change
      // only this stored point; a window already shown is not moved.
      HintPos = {M->AbsPos.X, M->AbsPos.Y + int32_t(std::nearbyint(16.0 * HintScaleX(Control)))};
      if (State == 0) {
        if (!Waiting && Control) {
          // Links once per wait and asks for the first pulse; each pulse handled during the wait
          // asks for the next.
          Control->GetEvents()->Add(CTRL_EVENT_ANIMATE, this);
          AnimatePulse(Control);
          Waiting = true;
        }
        State = 1;
      }
      StartTime = ToolkitTime();
      break;
    }
    case CTRL_EVENT_MOUSE_LEAVE:
      if (dynamic_cast<TFrameControl*>(Sender)) Cancel();
      break;
    case CTRL_EVENT_ANIMATE:
      // A pulse that arrives after the wait has ended is ignored.
      if (Sender != Control || State != 1) break;
      // A control put into a window after its hint was made finds the
      // window now.
      if (!FormServices) FormServices = FindFormServices(Control);
      // An inactive window ends the wait, and the next plain move starts a new one. With a delay
      // of 1000, a pulse exactly 1000 ms after the last move is too early and one at 1001 shows
      // the hint.
      if (!FormServices || !FormServices->GetActive()) {
        Cancel();
      } else if (ToolkitTime() - StartTime > DelayTime) {
        // State and link change before the window opens, so events raised by the opening meet a
        // shown hint, not a waiting one.
        State = 2;
        StopWaiting();
        ShowHint();
      }
      if (Waiting) AnimatePulse(Control);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- window

THintForm::THintForm(TFrameControl* ARoot, TFrameControlHint* AHint)
    : TFormComponent(ARoot, true, true, true), Hint(AHint) {}

// The hint forgets the window only if it still points at this one, so a newer window would stay
// known to it.
void THintForm::Dispose() {
  if (TFrameControlHint* H = std::exchange(Hint, nullptr))
    if (H->HintForm == this) H->HintForm = nullptr;
  TFormComponent::Dispose();
}

THintForm* AllocHintForm(TFrameControlHint* AHint, int32_t X, int32_t Y, const TFColorA& AColor,
                         const TFColorA& AFone, TStringList* ALines) {
  TFormServices* Services;
  THintForm* F;
  {
    // Covers the making of the window and its component only; the flag is back before the panels
    // and captions are built.
    THintAccelOff Off;
    Services = AllocFrameForm(ffs_Popup, false);
    if (!Services || !Services->Root) {
      TRefObject::Free(Services);
      return nullptr;
    }
    F = new THintForm(Services->Root, AHint);
  }
  // Closing the hint frees its window (and with it this component).
  Services->CloseMode = fcm_Free;
  F->SetFocus();
  F->OuterPanel = AllocFramePanel(F->AddFrame(), String());
  F->InnerPanel = AllocFramePanel(F->AddFrame(), String());
  std::vector<TFrameCaption*> Captions;
  int32_t Y0 = F->IScale(3), TextWidth = 0;
  for (int32_t I = 0; ALines && I < ALines->GetCount(); ++I) {
    TFrameCaption* C = AllocFrameCaption(F->InnerPanel->AddFrame(), String());
    C->SetTextAlign(cta_Left);
    TFontParams Font = C->Font;
    Font.Colors.Color = AColor.Color();
    Font.Colors.BkColor = AFone.Color();
    // Only the colour bit is passed, so the caption's other font settings stay.
    C->SetNewFont(Font, FontParamBit(fp_Color));
    C->SetText(ALines->GetString(I));
    const int32_t W = C->GetRequiredWidth();
    const int32_t H = C->GetRequiredHeight(W);
    C->SetSize(W, H);
    C->SetOrigin(0, Y0 - 1);
    TextWidth = std::max(TextWidth, W);
    Y0 += H;
    Captions.push_back(C);
  }
  // Adds five scaled pixels on each side, and the window two more each way for the border. At
  // scale 1 a single caption of 100 by 14 gives an inner panel of 110 by 20 and a window of 112 by
  // 22.
  const int32_t W = TextWidth + 2 * F->IScaleX(5);
  const int32_t H = Y0 + F->IScaleY(3);
  TRect R = Rect(X, Y, X + W + 2, Y + H + 2);
  // The monitor is chosen by the single pixel at (X, Y), so a window reaching over two monitors
  // goes to the one holding that corner.
  MoveRect2Monitor(GetMonitorIndexByRect(Rect(X, Y, X + 1, Y + 1), true), R, false);
  Services->SetBoundsRect(R);
  F->OuterPanel->SetOrigin(0, 0);
  F->OuterPanel->SetSize(W + 2, H + 2);
  if (TControlStyles* S = F->GetControlStyles()) F->OuterPanel->SetColor(S->Shadow3D);
  F->InnerPanel->SetOrigin(1, 1);
  F->InnerPanel->SetSize(W, H);
  F->InnerPanel->SetColor(AFone);
  // A second pass, since the widest line is known only now. All captions get the same X, which
  // keeps them left-aligned: 110 and 100 give 4.
  for (TFrameCaption* C : Captions) C->SetOrigin((W - TextWidth) / 2 - 1, C->GetOrigin().Y);
  return F;
}

// ---------------------------------------------------------------- free functions

TFrameControlHint* FindFrameControlHint(TFrameControl* Control) {
  return Control ? Control->FindTag<TFrameControlHint>() : nullptr;
}

TFrameControlHint* GetFrameControlHint(TFrameControl* Control) {
  if (!Control) return nullptr;
  if (TFrameControlHint* H = FindFrameControlHint(Control)) return H;
  return new TFrameControlHint(Control, true);
}

void RemoveFrameControlHint(TFrameControl* Control) {
  if (TFrameControlHint* H = FindFrameControlHint(Control)) H->Free();
}

TFrameControlHint* SetFrameControlHint(TFrameControl* Control, const String& Text, int32_t MaxWidth) {
  if (Text.empty()) {
    RemoveFrameControlHint(Control);
    return nullptr;
  }
  // Only the stored lines change below; a window already open keeps the captions it was built
  // with.
  TFrameControlHint* H = GetFrameControlHint(Control);
  if (!H) return nullptr;
  if (MaxWidth < NoWidthLimit && H->SetTextEx(Text, MaxWidth)) return H;
  H->Lines->Clear();
  H->Lines->Add(Text);
  return H;
}
