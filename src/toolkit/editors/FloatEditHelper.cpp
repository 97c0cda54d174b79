/*
 * Keeps a number in the text of an edit box and changes it by mouse, wheel, keys, menu or slider.
 * The text is the store of the current value: GetValue parses it and SetValue formats a number
 * back into it, so precision is limited to Decimals. Input arrives through EventProc, which passes
 * drags to MouseDrag and keeps slider and text in step. The slider lives from focus gain to focus
 * loss and needs a Container.
 */
#include "toolkit/editors/FloatEditHelper.h"

#include <cmath>

#include "base/List.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"
#include "platform/formservices/FormServices.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/RepeatClickHelper.h"
#include "toolkit/editors/SpinEditHelper.h"

namespace {

String FloatEditTrim(const String& S) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] < 33) ++B;
  while (E > B && S[E - 1] < 33) --E;
  return S.substr(B, E - B);
}

// The arrow of a pop-up button: black columns forming a triangle pointing
// left or right on a W x H transparent picture.
TImage* FloatEditArrow(int32_t W, int32_t H, bool Right) {
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  B->FillRect({0, 0, W, H}, TFColorA{0, 0, 0, 0});
  // At 16 x 16, N is 9: the left arrow has its tip at X = 3 and its widest column at X = 12, the
  // right one the reverse. That last column spans 19 rows, hence the bounds test below.
  const int32_t N = std::min(W, H) - 7;
  for (int32_t I = 0; I <= N; ++I) {
    const int32_t X = Right ? W - I - 4 : I + 3;
    for (int32_t Y = H / 2 - I; Y <= H / 2 + I; ++Y)
      if (X >= 0 && X < W && Y >= 0 && Y < H) B->Row32(Y)[X] = TFColorA{0, 0, 0, 255};
  }
  return ALLOCIMAGEFROMBITMAP(B, true, u"");
}

}  // namespace

void TMouseHook::SetArea(TFrameControl* A) {
  // The old area must be unsubscribed first, or its size changes would still reach this hook.
  if (Area) Area->GetEvents()->Remove(CTRL_EVENT_AFTER_SIZE, this);
  Area = A;
  if (!Area) return;
  Area->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  SetBoundsRect({0, 0, Area->Width, Area->Height});
}

void TMouseHook::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Area && Sender == Area && EventID == CTRL_EVENT_AFTER_SIZE) SetBoundsRect({0, 0, Area->Width, Area->Height});
  TFrameControl::EventProc(Sender, EventID, Data);
}

int32_t TMouseHook::HitTest(int32_t X, int32_t Y) {
  if (!Area) return 0;
  // The point is relative to the hook; adding the hook's origin makes it relative to Area. With
  // margins of 4 and a width of 100, X from 4 to 95 hits.
  const TPoint O = GetOrigin();
  X += O.X;
  Y += O.Y;
  return X >= Margins.Left && Y >= Margins.Top && X < Area->Width - Margins.Right &&
                 Y < Area->Height - Margins.Bottom
             ? 1
             : 0;
}

TFloatEditHelper* GetFloatEditHelper(TFrameEdit* Box, bool Create, TFrameControl* Container) {
  if (!Box) return nullptr;
  // An existing attachment is returned as it is, and Container is then ignored.
  if (auto* H = Box->FindTag<TFloatEditHelper>()) return H;
  if (!Create) return nullptr;
  if (!Container) {
    Container = Box->Parent;
    while (Container && Container->Parent && !(Container->Frame && Container->Frame->GetClipped()))
      Container = Container->Parent;
    if (!Container) Container = Box->GetRoot();
  }
  return new TFloatEditHelper(Box, Container);
}

TFloatEditHelper* GetFloatEditHelper2(TFrameEdit* Box, TFrameControl* DragArea, int32_t MarginX, int32_t MarginY,
                                      bool Create) {
  if (!Box) return nullptr;
  if (auto* H = Box->FindTag<TFloatEditHelper>()) return H;
  if (!Create) return nullptr;
  // No container is given, so focus brings up no slider.
  auto* H = new TFloatEditHelper(Box, nullptr);
  if (DragArea) {
    auto* Hook = new TMouseHook(DragArea->AddFrame());
    Hook->AcceptWheel = DragArea->AcceptWheel;
    Hook->Margins = Margins(MarginX, MarginY, MarginX, MarginY);
    Hook->SetArea(DragArea);
    H->SetDragArea(Hook);
  }
  return H;
}

TFloatEditHelper::TFloatEditHelper(TFrameEdit* ABox, TFrameControl* AContainer) : Box(ABox), Container(AContainer) {
  Box->GetEvents()->AddEx(
      {CTRL_EVENT_FOCUS, CTRL_EVENT_DESTROY, CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_MOUSE, CTRL_EVENT_KEY_AFTER}, this);
  Box->Edit->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_CHANGE}, this);
  Box->GetTags()->Add(this);
  // Rewrites the text in the number format. Value is still 0 and no range is set here, so
  // unreadable text becomes 0; a later SetRange does not touch the text.
  SetValue(GetValue());
}

void TFloatEditHelper::Dispose() {
  FreeTracker();
  if (Box) Box->RemoveTag(this);
  Box = nullptr;
  TEventHandler::Dispose();
}

TFloatEditHelper* TFloatEditHelper::SetRange(double AMin, double AMax, TRangeMode Mode) {
  RangeMin = AMin;
  RangeMax = AMax;
  // An empty or reversed range switches both modes off, which also keeps the slider's division by
  // RangeMax - RangeMin away from zero.
  RangeMode = AMax > AMin ? Mode : RM_NONE;  // NaN bounds compare false too
  return this;
}

void TFloatEditHelper::SetDragArea(TFrameControl* Control) {
  if (DragArea) DragArea->GetEvents()->Remove(CTRL_EVENT_MOUSE, this);
  DragArea = Control;
  if (DragArea) DragArea->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
}

double TFloatEditHelper::Clamped(double V) const {
  if (!(RangeMode & RM_VALUE)) return V;
  return V < RangeMin ? RangeMin : V > RangeMax ? RangeMax : V;
}

double TFloatEditHelper::GetValue() const {
  // V starts as the default, which stands when the text cannot be read.
  double V = Value;
  if (Box) ReadEditNumber(FloatEditTrim(Box->GetText()), V);
  return Clamped(V);
}

String TFloatEditHelper::ValueAsText(char16_t Sep) const { return FloatToStrEx(GetValue(), Decimals, Sep); }

// Writes V without clamping; callers that need the range use SetValueCheck or follow up with
// SetValue(GetValue()).
void TFloatEditHelper::SetValue(double V) {
  if (!Box) return;
  Box->SetText(FloatToStrEx(V, Decimals, DecimalSeparator));
}

void TFloatEditHelper::SetValueCheck(double V) { SetValue(Clamped(V)); }

TMenuDesc* TFloatEditHelper::NewBoundsMenu() {
  auto* Menu = new TMenuDesc();
  bool Any = false;
  double Last = 0;
  for (double B : {RangeMin, Value, RangeMax}) {
    const double R = std::round(B);
    if (!std::isfinite(R) || std::fabs(R) >= 2147483647.0) continue;
    // Skipping values not above the last keeps the order and drops repeats: 0, 0, 100 gives 0 and
    // 100, while 0, 150, 100 gives 0 and 150.
    if (Any && R <= Last) continue;
    const String Digits = Int64ToStr(int64_t(R));
    Menu->AddItem(Digits, Digits);
    Any = true;
    Last = R;
  }
  // The choice comes back to EventProc as a click whose sender is the menu.
  Menu->AddCallback(this, true, CTRL_EVENT_CLICK);
  return Menu;
}

void TFloatEditHelper::ShowBoundsMenu(const TPoint& At) {
  TFormServices* Services = FindFormServices(DragArea);
  if (!Services) return;
  Services->TrackPopupMenu(NewBoundsMenu(), At.X, At.Y, true);
}

void TFloatEditHelper::MouseDrag(TMouseData* M) {
  if (!Box || !Box->GetEnabled()) return;
  M->Result = 1;
  // Set for the length of this call, so that listeners of the text change can ask GetKShift;
  // cleared at the end.
  KShift = M->Shift;
  // SetValue reaches listeners that may drop the box and with it this helper; the reference keeps
  // the object alive until return.
  TRef<TRefObject> Hold = TRef<TRefObject>::Share(this);
  switch (M->Action) {
    case mDown:
      if (M->Button == MOUSE_LEFT && !M->Captured) {
        DragStart = M->AbsPos;
        DragValue = GetValue();
        Dragging = true;
      } else {
        Dragging = false;
        if (M->Button == MOUSE_MIDDLE) SetValue(Value);
        if (M->Button == MOUSE_RIGHT) ShowBoundsMenu(M->AbsPos);
      }
      break;
    case mMove:
      if (Dragging && M->Captured && M->CaptureButton == MOUSE_LEFT) {
        // Measured from the start of the drag, not from the last move: a start at X = 200 with
        // value 10 gives 25 at X = 215.
        double V = DragValue + double(M->AbsPos.X - DragStart.X);
        if (RangeMode & RM_TRACK) {
          const double Bound = V < RangeMin ? RangeMin : V > RangeMax ? RangeMax : V;
          if (Bound != V) {
            // Restart at the bound so that moving back changes the value at once.
            V = Bound;
            // With a maximum of 100, a drag from 90 by 30 pixels stops at 100 and restarts there,
            // so one pixel back gives 99 at once.
            DragStart = M->AbsPos;
            DragValue = Bound;
          }
        }
        SetValue(V);
      } else {
        Dragging = false;
      }
      break;
    case mUp:
      Dragging = false;
      // Reads the text back, which applies the RM_VALUE clamp that the drag itself leaves out.
      SetValue(GetValue());
      break;
    case mDblClick:
      Dragging = false;
      SetValue(Value);
      break;
    default: break;
  }
  KShift = TShiftState();
}

void TFloatEditHelper::ShowTracker() {
  if (Tracker || !Container || !Box) return;
  Tracker = AllocFrameMediaTracker(Container->AddFrame(), 1.0f, 0.85f);
  Tracker->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_MOUSE}, this);
  for (int32_t I = 0; I < 2; ++I) {
    auto* Btn = new TRepeatClickImage(Tracker->AddFrame());
    Btn->SetImage(Tracker->Image, false, ism_ResetTransformAndAutoSize);
    Btn->SetAlphaHitLevel(128);
    auto* Helper = new TRepeatClickHelper(Btn, 250, 25);
    Helper->OnClick = MakeMethod<&TFloatEditHelper::RepeatClick>(this);
    if (Tracker->Image) {
      auto* Arrow = AllocFrameImage(Btn->AddFrame());
      Arrow->SetImage(FloatEditArrow(Tracker->ThumbWidth(), Tracker->ThumbHeight(), I == 1), true,
                      ism_ResetTransformAndAutoSize);
    }
    Buttons[I] = Btn;
  }
  LayoutTracker();
  // Runs the text-change path once to put the thumb at the current value.
  if (RangeMode & RM_TRACK) EventProc(Box->Edit, CTRL_EVENT_CHANGE, nullptr);
}

void TFloatEditHelper::FreeTracker() {
  if (!Tracker) return;
  // The pointer is cleared and the events are removed before the slider is freed, so nothing
  // raised while it goes away finds it here.
  TFrameMediaTracker* T = std::exchange(Tracker, nullptr);
  Buttons[0] = Buttons[1] = nullptr;
  T->GetEvents()->RemoveAll(this);
  T->Free();
}

void TFloatEditHelper::LayoutTracker() {
  if (!Tracker || !Box) return;
  Tracker->SetSize(Box->Width, Tracker->GetRequiredHeight(Box->Width));
  const TPoint P = Box->GetOrigin();
  Tracker->SetOrigin(P.X, P.Y + Box->Height);
  const int32_t W = Tracker->ThumbWidth();
  // The arrows sit outside the slider's ends with one pixel of overlap: a 16 wide left button
  // covers -15..0.
  if (Buttons[0]) Buttons[0]->SetOrigin(1 - W, 0);
  if (Buttons[1]) Buttons[1]->SetOrigin(Tracker->Width - 1, 0);
}

void TFloatEditHelper::RepeatClick(TRepeatClickHelper* Sender, int32_t Count) {
  const double Sign = Sender && Sender->Control == Buttons[0] ? -1.0 : 1.0;
  SetValue(GetValue() + double(Count) * Step * Sign);
  // The second write clamps through GetValue: with RM_VALUE and a maximum of 100, 99.5 plus 1 is
  // first written as 100.5 and then as 100.
  SetValue(GetValue());
}

void TFloatEditHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TRef<TRefObject> Hold = TRef<TRefObject>::Share(this);
  if (Box && Sender == Box && EventID == CTRL_EVENT_DESTROY) {
    FreeTracker();
    Box = nullptr;
  } else if (Box && Sender == Box->Edit && EventID == CTRL_EVENT_CHANGE) {
    if (Tracker && (RangeMode & RM_TRACK)) {
      TEvents* E = Tracker->GetEvents();
      // Without this, SetPos could come back as a slider change and overwrite the text being typed
      // with the slider's float position. The subscription returns only if it was there.
      const bool Was = E->Remove(CTRL_EVENT_CHANGE, this);
      Tracker->SetPos(float((GetValue() - RangeMin) / (RangeMax - RangeMin)), false);
      if (Was) E->Add(CTRL_EVENT_CHANGE, this);
    }
  } else if (Box && Tracker && Sender == Tracker && EventID == CTRL_EVENT_CHANGE) {
    if (RangeMode & RM_TRACK) {
      // The shift state and the Dragging flag hold during SetValue, so listeners can tell a slider
      // drag from typing.
      KShift = TrackerShift;
      Dragging = Tracker->Tracking;
      SetValue(RangeMin + (RangeMax - RangeMin) * double(Tracker->Pos));
      KShift = TShiftState();
      Dragging = false;
    }
  } else if (Box && Sender == Box && EventID == CTRL_EVENT_FOCUS) {
    if (!Box->Focused || !Container)
      FreeTracker();
    else
      ShowTracker();
    // Both gaining and losing the focus normalise the text: unreadable input becomes Value, and
    // RM_VALUE clamps it.
    SetValue(GetValue());
  } else if (Box && Sender == Box && EventID == CTRL_EVENT_AFTER_SIZE) {
    LayoutTracker();
  } else if (EventID == CTRL_EVENT_MOUSE) {
    auto* M = dynamic_cast<TMouseData*>(Data);
    // The test of Sender itself keeps a null sender from matching an unset DragArea.
    if (M && Sender == DragArea && Sender) {
      MouseDrag(M);
    } else if (M && Box && Tracker && Box->GetEnabled() &&
               (Sender == Tracker || Sender == Box || Sender == Box->Edit)) {
      // The slider's change event brings no shift state, so the one from its last mouse event is
      // kept for it.
      TrackerShift = Sender == Tracker ? M->Shift : TShiftState();
      if (M->Action == mDown && M->Button == MOUSE_MIDDLE) {
        SetValue(Value);
      } else if (M->Action == mWheel && M->Wheel.Delta() != 0 && !M->Captured && M->Wheel.CheckTarget(this)) {
        SetValue(GetValue() + (M->Wheel.Delta() > 0 ? Step : -Step));
        SetValue(GetValue());
      }
    }
  } else if (EventID == CTRL_EVENT_CLICK) {
    // The item's id is the number as text; an id that cannot be read gives 0.
    if (auto* Menu = dynamic_cast<TMenuDesc*>(Sender)) SetValue(double(StrToIntDef(Menu->GetItemID().ToString(), 0)));
  } else if (Box && Sender == Box && EventID == CTRL_EVENT_KEY_AFTER) {
    auto* K = dynamic_cast<TKeyboardData*>(Data);
    // Runs after the box had its turn with the key, so a key it has already handled changes
    // nothing here.
    if (K && K->Action == kDown && !K->Handled && Box->GetEnabled()) {
      double D = 0;
      switch (K->Key) {
        case 33: D = BigStep; break;
        case 34: D = -BigStep; break;
        case 38: D = Step; break;
        case 40: D = -Step; break;
        default: break;
      }
      if (D != 0) {
        // Clamped before writing, so unlike the wheel this needs one write.
        SetValueCheck(GetValue() + D);
        K->Handled = true;
      }
    }
  }
  TEventHandler::EventProc(Sender, EventID, Data);
}
