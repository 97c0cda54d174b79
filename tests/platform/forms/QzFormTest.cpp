// The form and controller protocol: reported changes, notification order,
// input dispatch, modal children, the form list and the input client hook.
#include <gtest/gtest.h>

#include <vector>

#include "base/Events.h"
#include "platform/forms/QzForm.h"

namespace {

// A controller without a native window: every setter answers false, so the
// form records the values itself, unless Applies is set, in which case the
// controller reports the change back as a back end does.
class TFormTestController : public TFormController {
public:
  explicit TFormTestController(TQzForm* F) : TFormController(F) {}
  bool Applies = false;
  TRect ClientRect{0, 0, 100, 50};
  int32_t Activations = 0, Flashes = 0, Closes = 0;

  // The size, 100 by 50, equals ClientRect, so a new form has no frame around its client area. The
  // hit test counts on this origin of (10, 20).
  TRect GetDefaultBoundsRect() override { return {10, 20, 110, 70}; }
  bool GetCaptured() override { return false; }
  // The client area starts at the top left of the form's bounds, so client (0, 0) of a new form is
  // screen (10, 20). ScreenToClient is the exact reverse.
  TPoint ClientToScreen(const TPoint& P) override { return {P.X + Form->BoundsRect.Left, P.Y + Form->BoundsRect.Top}; }
  TPoint ScreenToClient(const TPoint& P) override { return {P.X - Form->BoundsRect.Left, P.Y - Form->BoundsRect.Top}; }
  bool SetBoundsRect(const TRect& R) override {
    if (!Applies) return false;
    // Size and position go to the form in one UpdateForm call, which lets it store both before it
    // notifies anyone. The true that follows tells the form that the change was already reported.
    TFormUpdate U[2];
    U[0].Kind = fneSizeChanged;
    U[0].Size = RectSize(R);
    U[1].Kind = fnePosChanged;
    U[1].Pos = R.TopLeft();
    UpdateForm(U, 2);
    return true;
  }
  bool SetCaption(const String& S) override {
    if (!Applies) return false;
    TFormUpdate U;
    U.Kind = fneCaptionChanged;
    // The added mark makes the reported caption differ from the requested one, so a test can see
    // which of the two the form kept.
    U.Caption = S + u"!";
    UpdateForm(&U, 1);
    return true;
  }
  bool SetCursor(int32_t) override { return false; }
  bool SetVisible(bool) override { return false; }
  bool SetTaskBarVisible(bool) override { return false; }
  bool SetStayOnTop(bool) override { return false; }
  bool SetFormState(TQzFormState) override { return false; }
  bool SetFormStyle(TQzFormStyle) override { return false; }
  bool SetBorderIcons(TQzBorderIcons) override { return false; }
  void SetFullScreen(bool) override {}
  void FlashForm() override { ++Flashes; }
  // The activation is reported before this call returns, so UpdateForm of the same form runs
  // inside it.
  void Activate() override {
    ++Activations;
    TFormUpdate U;
    U.Kind = fneActivate;
    UpdateForm(&U, 1);
  }
  void Close() override { ++Closes; }
  void Capture() override {}
  void ReleaseCapture() override {}
  void Invalidate() override {}
  void InvalidateRect(const TRect&) override {}
  TRect GetClientRect() override { return ClientRect; }
  TPoint GetClientOffs() override { return {0, 0}; }
  // The handle follows the caption length: an empty caption gives 1000 and "abc" gives 1003. Forms
  // whose captions have the same length share a handle, so tests that search by handle need
  // different lengths.
  uint64_t GetHandle() override { return 1000 + uint64_t(Form->Caption.size()); }
  bool GetFullScreen() override { return false; }
};

TFormController* AllocFormTestController(TQzForm* F) { return new TFormTestController(F); }

// Records the events of a form and can change what they carry.
class TFormEventRecorder : public TEventHandler {
public:
  // Event ids in order of arrival; tests clear the list between steps to look at one call alone.
  std::vector<int32_t> Ids;
  TRect BoundsSeen;
  // 0xFFFF means that the key is left alone. Zero can't have that role, because a listener sets
  // the key to 0 in the input test.
  uint16_t ReplaceKey = 0xFFFF;
  TRefObject* Claim = nullptr;
  TRect ForceBounds = EmptyRect;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override {
    Ids.push_back(EventID);
    // The cast holds because this recorder is only added to the events of forms. Reading the
    // bounds during the event shows what the form had stored by then, not what it holds after the
    // call.
    BoundsSeen = static_cast<TQzForm*>(Sender)->BoundsRect;
    // Data is changed in place; this is how a listener passes a new key, a claim or other bounds
    // back to the form.
    if (EventID == FORM_EVENT_KEY && ReplaceKey != 0xFFFF) static_cast<TKeybordData*>(Data)->Key = ReplaceKey;
    if (EventID == FORM_EVENT_WHEEL && Claim) static_cast<TMouseWheelData*>(Data)->Params.CheckTarget(Claim);
    if (EventID == FORM_EVENT_ADJUSTBOUNDS && !IsRectEmpty(ForceBounds))
      static_cast<TAdjustBoundsData*>(Data)->Rect = ForceBounds;
  }
};

class QzFormProtocol : public testing::Test {
protected:
  void SetUp() override {
    // Adopt takes over the reference that comes with new instead of adding one. Form is then the
    // only owner, and Reset destroys the object.
    Form = TRef<TQzForm>::Adopt(new TQzForm(&AllocFormTestController));
    Rec = MakeRef<TFormEventRecorder>();
    // The recorder joins after the constructor has run, so Ids starts empty and holds nothing from
    // the creation of the form.
    for (int32_t Id = 0; Id <= 23; ++Id) Form->Events->Add(Id, Rec.Get());
  }
  // Valid because SetUp creates the form with the matching allocator.
  TFormTestController* Ctl() { return static_cast<TFormTestController*>(Form->Controller); }
  TRef<TQzForm> Form;
  TRef<TFormEventRecorder> Rec;
};

}  // namespace

// GTK_THEME names a theme and, after a colon, its variant.
TEST(FormDarkMode, OnlyTheDarkVariantOfAGtkThemeIsDark) {
  struct TThemeCase {
    const char* Value;
    bool Dark;
  };
  // Only the part after the last colon counts, and it must be exactly "dark": "My:Theme:dark"
  // passes and "Adwaita:darker" does not. A plain "dark" is the name of a theme, not a variant. A
  // null value stands for a variable that is not set.
  const TThemeCase Cases[] = {{nullptr, false},        {"", false},          {"Adwaita", false},
                              {"Adwaita:dark", true},  {"Breeze:light", false}, {"My:Theme:dark", true},
                              {"Adwaita:darker", false}, {"dark", false}};
  // A null character pointer must not be streamed into the message, hence the substitute text.
  for (const TThemeCase& C : Cases) EXPECT_EQ(ThemeNameIsDark(C.Value), C.Dark) << (C.Value ? C.Value : "(none)");
}

TEST_F(QzFormProtocol, StartsFromTheController) {
  EXPECT_EQ(Form->BoundsRect, Rect(10, 20, 110, 70));
  EXPECT_EQ(Form->FormStyle, fsNormal);
  EXPECT_EQ(Form->BorderIcons, biDefault);
  EXPECT_EQ(Form->BkColor, CLA_WHITE);
  // A new form goes to the head of the list of forms.
  EXPECT_EQ(GetFirstForm(), Form.Get());
}

TEST_F(QzFormProtocol, AFormRecordsWhatItsControllerCannotApply) {
  Form->SetCaption(u"One");
  EXPECT_EQ(Form->Caption, u"One");
  // The id of a reported change is its update kind plus one; the bounds test uses the same offset.
  EXPECT_EQ(Rec->Ids, (std::vector<int32_t>{fneCaptionChanged + 1}));
  Form->SetCaption(u"One");
  // Setting the value the form already has sends no second event.
  EXPECT_EQ(Rec->Ids.size(), 1u);
  // A controller that applies the change reports what it made of it.
  Ctl()->Applies = true;
  Form->SetCaption(u"Two");
  EXPECT_EQ(Form->Caption, u"Two!");
  // Only one event is added: when the controller answers true, the form must not record and
  // announce the caption a second time.
  EXPECT_EQ(Rec->Ids.size(), 2u);
}

TEST_F(QzFormProtocol, BoundsNotifySizeThenPositionAfterBothAreStored) {
  Form->SetBoundsRect(Rect(0, 0, 300, 200));
  // Listeners are asked to adjust the rectangle before anything is stored, then the size is
  // announced, then the position.
  ASSERT_EQ(Rec->Ids, (std::vector<int32_t>{FORM_EVENT_ADJUSTBOUNDS, fneSizeChanged + 1, fnePosChanged + 1}));
  EXPECT_EQ(Rec->BoundsSeen, Rect(0, 0, 300, 200));
  Rec->Ids.clear();
  Form->SetBoundsRect(Rect(5, 5, 305, 205));  // the same size
  EXPECT_EQ(Rec->Ids, (std::vector<int32_t>{FORM_EVENT_ADJUSTBOUNDS, fnePosChanged + 1}));
  Rec->Ids.clear();
  // The rectangle set by the listener replaces the requested one completely, so the 50 by 50 asked
  // for below becomes 10 by 10 at (1, 2).
  Rec->ForceBounds = Rect(1, 2, 11, 12);
  Form->SetBounds(0, 0, 50, 50);
  EXPECT_EQ(Form->BoundsRect, Rect(1, 2, 11, 12));
  // SetClientSize grows the outer bounds by the client difference.
  Rec->ForceBounds = EmptyRect;
  // The client stays at 100 by 50 here, so asking for 120 by 60 adds 20 and 10. The outer 10 by 10
  // becomes 30 by 20, which puts the right edge at 31 and the bottom at 22. ForceBounds had to be
  // emptied first, or it would override this result.
  Form->SetClientSize({120, 60});
  EXPECT_EQ(Form->BoundsRect, Rect(1, 2, 31, 22));
}

TEST_F(QzFormProtocol, MinimisingAMaximisedFormKeepsMaximised) {
  Form->ShowMaximize();
  EXPECT_TRUE(Form->Visible);
  Form->ShowMinimize();
  // The state is a set of bits: minimising adds its bit and leaves the maximised one, which tells
  // later that the form was maximised. ShowNormal clears both.
  EXPECT_EQ(Form->FormState, TQzFormState(wsMinimized | wsMaximized));
  Form->ShowNormal();
  EXPECT_EQ(Form->FormState, 0);
}

TEST_F(QzFormProtocol, AModalChildTakesTheActivation) {
  auto Child = TRef<TQzForm>::Adopt(new TQzForm(&AllocFormTestController));
  // The link is set directly, without ShowModal, so only the rules that depend on it are tested.
  Form->Controller->ModalChild = Child->Controller;
  TFormUpdate U;
  U.Kind = fneActivate;
  // The form does not become active itself. It activates the child's controller, whose Activate
  // reports fneActivate to the child, and flashes the child once to draw attention to it.
  Form->UpdateForm(&U, 1);
  EXPECT_FALSE(Form->Active);
  EXPECT_TRUE(Child->Active);
  auto* C = static_cast<TFormTestController*>(Child->Controller);
  EXPECT_EQ(C->Activations, 1);
  EXPECT_EQ(C->Flashes, 1);
  // Closing is refused while the child is shown, and so is a second child.
  Form->Close();
  // The request stops in the form and never reaches its controller.
  EXPECT_EQ(Ctl()->Closes, 0);
  EXPECT_EQ(Form->Controller->GetCloseAction(), caNone);
  auto Other = TRef<TQzForm>::Adopt(new TQzForm(&AllocFormTestController));
  // The call returns without showing the form, since its parent already has a modal child.
  Other->ShowModal(Form.Get());
  EXPECT_FALSE(Other->Visible);
  // Removing the link lifts the refusal: the close action becomes caHide and Close gets through to
  // the controller.
  Form->Controller->ModalChild = nullptr;
  EXPECT_EQ(Form->Controller->GetCloseAction(), caHide);
  Form->Close();
  EXPECT_EQ(Ctl()->Closes, 1);
}

TEST_F(QzFormProtocol, InputReachesListenersWhoMayChangeIt) {
  uint16_t Key = 65;
  Rec->ReplaceKey = 0;
  // Key is passed by reference, and what the listener wrote comes back in it. A 0 here tells the
  // caller that the key was used up.
  Form->KeyPress({ssShift}, Key, kDown);
  EXPECT_EQ(Key, 0);
  EXPECT_TRUE(Form->Mouse({ssLeft}, 3, 4, MOUSE_LEFT, mDown));
  // The form keeps the data of the last mouse event, so it can still be read after the call.
  EXPECT_EQ(Form->MouseData->X, 3);
  auto Claimer = MakeRef<TRefObject>();
  Rec->Claim = Claimer.Get();
  TWheelParams P = WheelParams(1, 0, nullptr);
  // The claim is made on the event's own data and then copied back to P, so the caller learns who
  // took the wheel.
  EXPECT_TRUE(Form->WheelEx({}, 1, 1, P));
  EXPECT_EQ(P.Target, Claimer.Get());
  // A listener's claim wins over a later claimant of the caller's record.
  auto Late = MakeRef<TRefObject>();
  EXPECT_FALSE(P.CheckTarget(Late.Get()));
  auto Lonely = TRef<TQzForm>::Adopt(new TQzForm(&AllocFormTestController));
  // A form without listeners answers false, which tells the caller that nobody handled the input.
  EXPECT_FALSE(Lonely->Mouse({}, 0, 0, 0, mMove));
}

TEST_F(QzFormProtocol, ClientHitTestExcludesTheFarEdges) {
  // Client (0, 0, 100, 50) at screen (10, 20).
  EXPECT_TRUE(Form->ClientHitTest(10, 20));
  // The last point inside is (109, 69): the right edge is 10 + 100 = 110 and the bottom edge 20 +
  // 50 = 70, and both lie outside.
  EXPECT_TRUE(Form->ClientHitTest(109, 69));
  EXPECT_FALSE(Form->ClientHitTest(110, 20));
  EXPECT_FALSE(Form->ClientHitTest(10, 70));
  EXPECT_FALSE(Form->ClientHitTest(9, 20));
}

TEST_F(QzFormProtocol, FormListNewestFirstAndByHandle) {
  // Counts are compared with this value, since Form itself is already in the list.
  const int32_t Before = GetFormsCount();
  {
    auto Second = TRef<TQzForm>::Adopt(new TQzForm(&AllocFormTestController));
    // The three letters give this form the handle 1003, while Form with its empty caption keeps
    // 1000.
    Second->SetCaption(u"abc");
    EXPECT_EQ(GetFormsCount(), Before + 1);
    EXPECT_EQ(GetFirstForm(), Second.Get());
    EXPECT_EQ(GetNextForm(Second.Get()), Form.Get());
    EXPECT_EQ(FindFormByHandle(1003), Second.Get());
    EXPECT_EQ(FindFormByHandle(1000), Form.Get());
  }
  // The second form left the list when its reference went out of scope at the brace above.
  EXPECT_EQ(GetFormsCount(), Before);
  EXPECT_EQ(GetFirstForm(), Form.Get());
  EXPECT_EQ(GetNextForm(nullptr), nullptr);
  EXPECT_EQ(FindFormByHandle(77), nullptr);
}

TEST_F(QzFormProtocol, DestroyIsAnnouncedAndAttachmentsGo) {
  auto Attached = MakeRef<TRefObject>();
  // The list of attachments takes over one reference and releases it with the form. This extra one
  // is for the list; without it, the release would use up the reference that Attached still holds.
  TRefObject::AddRef(Attached.Get());
  Form->Attachments->Add(Attached.Get());
  Form.Reset();
  // The recorder outlives the form because the fixture has its own reference, so the final event
  // can still be read.
  EXPECT_EQ(Rec->Ids.back(), FORM_EVENT_DESTROY);
  EXPECT_EQ(Attached->RefCount(), 1);
}

TEST(QzFormBackground, DefaultColourComesFromTheApplication) {
  TFColor C;
  // Nothing has set a colour yet: the answer is false, but C is filled with white all the same.
  ASSERT_FALSE(GetFormBkColor(C));
  EXPECT_EQ(C, CL_WHITE);
  SetFormBkColor({10, 20, 30});
  auto F = TRef<TQzForm>::Adopt(new TQzForm(&AllocFormTestController));
  // The application's colour has no alpha, so the form adds 255, fully opaque.
  EXPECT_EQ(F->BkColor, (TFColorA{10, 20, 30, 255}));
  EXPECT_TRUE(GetFormBkColor(C));
  // The colour is shared by all forms, and StartsFromTheController expects a white one.
  SetFormBkColor(CL_WHITE);
}

TEST(QzFormAllocator, NoAllocatorIsAClearError) {
  // The registered allocator is global, so it is kept here and put back in the last line for the
  // tests that follow.
  const TAllocFormControllerProc Prev = GetFormControllerAllocator();
  RegisterFormControllerAllocator(nullptr);
  // A null argument asks for the registered allocator; with none registered either, the
  // constructor throws instead of leaving a form without a controller.
  EXPECT_THROW(new TQzForm(nullptr), Exception);
  RegisterFormControllerAllocator(&AllocFormTestController);
  auto F = TRef<TQzForm>::Adopt(new TQzForm(nullptr));
  EXPECT_NE(dynamic_cast<TFormTestController*>(F->Controller), nullptr);
  RegisterFormControllerAllocator(Prev);
}

namespace {

class TTestInputClient : public TTextInputClient {
public:
  String Text;
  bool ReplaceTextRange(const String& S, int32_t Start, int32_t Len) override {
    // A range outside the text is refused before replace runs, since std::basic_string throws when
    // the start lies past the end.
    if (Start < 0 || Start + Len > int32_t(Text.size())) return false;
    Text.replace(size_t(Start), size_t(Len), S);
    return true;
  }
  String GetSubstring(int32_t Start, int32_t Len) override { return Text.substr(size_t(Start), size_t(Len)); }
  int32_t GetTextLength() override { return int32_t(Text.size()); }
};

class TSelectionWatcher : public TFormTestController {
public:
  using TFormTestController::TFormTestController;
  int32_t Changes = 0;
  void OnChangeInputClientSelection(TTextInputClient*) override { ++Changes; }
};

TFormController* AllocSelectionWatcher(TQzForm* F) { return new TSelectionWatcher(F); }

struct TPrevHandlerSpy {
  int32_t Calls = 0;
  void Handle(TTextInputClient*, TTextInputClientEventID, TRefObject*) { ++Calls; }
};

}  // namespace

TEST(QzFormInputClient, ControllerChainsThePreviousHandlerAndRestoresIt) {
  auto F = TRef<TQzForm>::Adopt(new TQzForm(&AllocSelectionWatcher));
  auto* W = static_cast<TSelectionWatcher*>(F->Controller);
  auto Client = MakeRef<TTestInputClient>();
  TPrevHandlerSpy Spy;
  // Kept in a variable so that the same handler can be compared at the end.
  const auto SpyHandler = MakeMethod<&TPrevHandlerSpy::Handle>(&Spy);
  // This must come before SetInputClient, which remembers the handler it finds and puts the
  // controller's own in its place.
  SetInputClientEventHandler(Client.Get(), SpyHandler);
  W->SetInputClient(Client.Get());
  Client->SetSelection(TextSelection(1, 2));
  // One change of selection reaches the controller's hook and is also passed on to the handler
  // installed earlier.
  EXPECT_EQ(W->Changes, 1);
  EXPECT_EQ(Spy.Calls, 1);
  Client->SetSelection(TextSelection(1, 2));  // unchanged: nothing sent
  EXPECT_EQ(W->Changes, 1);
  // Detaching gives the client its earlier handler back and empties the controller's copy, so
  // later events no longer reach the controller.
  W->SetInputClient(nullptr);
  EXPECT_EQ(Client->EventHandler, SpyHandler);
  EXPECT_FALSE(W->PrevInputHandler);
}
