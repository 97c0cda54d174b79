// Actions and their sets without a window: captions through the language
// lookup, shortcut texts, user shortcut files, lookups through child sets,
// menus built from action lists and their clicks, shortcut dispatch with
// check actions and disabled actions, the process-wide registry, and the
// menu-bar helper over recording menu services.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "RecordingMenuServices.h"
#include "TempFolder.h"
#include "base/Localization.h"
#include "base/UTF8.h"
#include "platform/forms/KeyNames.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/menus/Action.h"
#include "toolkit/menus/ActionsList.h"
#include "toolkit/menus/ActionsSet.h"
#include "toolkit/menus/MainMenuActionsHelper.h"

namespace {

// Letter keys are given by their upper-case character and F5 by its virtual key number, so ActKeyS
// with ActCtrl is the key press that matches the text "Ctrl+S".
constexpr uint16_t ActKeyQ = 'Q', ActKeyS = 'S', ActKeyO = 'O', ActKeyF5 = 116;
const TShiftState ActCtrl{ssCtrl};

// Reads a shortcut text for comparison. The check is an EXPECT because ASSERT needs a function
// returning void; an unreadable text fails the test, but the caller still gets a default shortcut
// back.
TShortCut ActShortcut(const char16_t* Text) {
  TShortCut SC;
  EXPECT_TRUE(Str2Shortcut(Text, SC)) << StringToSysPath(Text);
  return SC;
}

// Shortcut texts joined by "," as an action shows them.
String ActScreenList(const String& Texts) {
  String R, Piece;
  // Converts the collected piece to its screen form and appends it, with a comma only once
  // something stands before it. "Ctrl+O,F6" flushes "Ctrl+O" at the comma and "F6" after the loop.
  auto Flush = [&] {
    if (!R.empty()) R += u",";
    R += ShortcutStr2ScreenShortcur(Piece, u"");
    Piece.clear();
  };
  for (char16_t C : Texts) {
    if (C == u',') Flush();
    else Piece.push_back(C);
  }
  // The last piece has no comma behind it, so the loop leaves it pending.
  if (!Texts.empty()) Flush();
  return R;
}

// A translator knowing two texts.
String ActTranslate(const String& Section, const String& Id, const String& Default) {
  // Section and id must both match exactly. Any other pair hands the caller's Default back, which
  // lets the caption test reach the untranslated rows.
  if (Section == u"Main" && Id == u"Save") return u"&Save file";
  if (Section == u"Other" && Id == u"Open") return u"Open &other";
  return Default;
}

// Records what the set's callbacks were given; Disable names actions the
// update callback disables.
struct TActRecorder {
  // One entry per call in the form name#sub-item index, in call order: "Recent#2" is the third
  // generated item of Recent, and an ordinary action is recorded with #0.
  std::vector<std::string> Executed;
  int32_t Updates = 0;
  std::vector<TAction*> Disable;
  void Exec(TRefObject* Sender, TAction* A) {
    // The cast also yields null for a null sender, so this checks both that a sender was passed
    // and that it is a set.
    EXPECT_NE(dynamic_cast<TActionsSet*>(Sender), nullptr);
    Executed.push_back(StringToSysPath(A->GetName()) + "#" + std::to_string(A->SubItemIndex));
  }
  // Only ever sets Disabled and never clears it. Taking an action off the Disable list is
  // therefore not enough to enable it again; a test has to reset the flag on the action itself.
  void Update(TRefObject*, TAction* A) {
    ++Updates;
    for (TAction* D : Disable)
      if (D == A) A->Disabled = true;
  }
};

// Gives each test a fresh set named "Main", whose callbacks point into Rec. The translation hook
// is process-wide, so it is saved and put back; otherwise tests running later would see the two
// texts of ActTranslate.
struct ActionsFixture : testing::Test {
  TActRecorder Rec;
  TActionsSet* Set = nullptr;
  TTranslateProc SavedTranslate = nullptr;
  void SetUp() override {
    SavedTranslate = Translate;
    Translate = &ActTranslate;
    Set = new TActionsSet(nullptr, u"Main");
    Set->SetCallbacks(MakeMethod<&TActRecorder::Exec>(&Rec), MakeMethod<&TActRecorder::Update>(&Rec));
  }
  void TearDown() override {
    // The set goes while Rec still exists, since its callbacks hold Rec's address. A test that
    // frees the set itself must null the pointer, or it would be freed twice here.
    TRefObject::Free(Set);
    Translate = SavedTranslate;
  }
  // Lists the captions in menu order, dividers included as "-". A null menu gives an empty list,
  // so a comparison fails instead of crashing.
  static std::vector<std::string> ActCaptions(const TMenuDesc* M) {
    std::vector<std::string> R;
    for (int32_t I = 0; M && I < M->GetCount(); ++I) R.push_back(StringToSysPath(M->GetItem(I).Caption));
    return R;
  }
};

TEST_F(ActionsFixture, CaptionsComeFromTheLanguageOrTheSourceOrTheName) {
  const struct {
    const char16_t* Name;
    const char16_t* Source;
    bool KeepAmp;
    const char16_t* Want;
  } Cases[] = {
      {u"Save", u"", false, u"Save file"},             // the name under the set's section
      {u"Save", u"", true, u"&Save file"},
      {u"Store", u"Save", false, u"Save file"},        // a key under the set's section
      {u"X", u"Other:Open", false, u"Open other"},     // section and key
      {u"X", u"Other:Open", true, u"Open &other"},
      {u"Lit", u"=Save && &Quit", false, u"Save && &Quit"},  // a literal keeps its "&"
      {u"Lit", u"=Save && &Quit", true, u"Save && &Quit"},
      {u"Missing", u"", false, u"?Missing"},           // no translation
      {u"Missing", u"Nope", true, u"?Missing"},
      {u"Missing", u"Other:Nope", false, u"?Missing"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(StringToSysPath(C.Name) + " / " + StringToSysPath(C.Source));
    // Each pass registers another action under id 10, and some rows repeat a name too. The
    // returned pointer is used because a lookup by name could answer with an action from an
    // earlier row.
    TAction* A = Set->Reg(10, C.Name, C.Source);
    EXPECT_EQ(A->GetCaptionEx(C.KeepAmp), C.Want);
  }
  EXPECT_EQ(TAction::GetName(nullptr), u"");
}

TEST_F(ActionsFixture, ShortcutTextsKeepTheReadablePiecesAndMenusShowTheFirst) {
  TAction* A = Set->Reg(1, u"Save");
  // The unreadable middle piece is dropped and leaves no gap, so three pieces give two shortcuts
  // and F5 ends up at index 1.
  A->SetShortcutStr(u"Ctrl+S,Bogus+Key,F5", u',');
  ASSERT_EQ(A->Shortcuts.size(), 2u);
  EXPECT_EQ(A->Shortcuts[0], ActShortcut(u"Ctrl+S"));
  EXPECT_EQ(A->Shortcuts[1], ActShortcut(u"F5"));
  // The separator used for joining is the one passed here, independent of the comma the text was
  // split at.
  EXPECT_EQ(A->GetShortcutStr(u';'), Shortcut2Str(A->Shortcuts[0], true) + u";" + Shortcut2Str(A->Shortcuts[1], true));
  EXPECT_TRUE(A->CheckShortcut(ActKeyF5, {}));
  // The modifiers have to match as well as the key: S without Ctrl is not Ctrl+S.
  EXPECT_FALSE(A->CheckShortcut(ActKeyS, {}));

  TActionsList* L = Set->MakeActionsListI({1});
  TMenuDesc* M = L->MakeMenu();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->GetItem(0).Shortcut, A->Shortcuts[0]);
  M->Free();
  L->Free();

  // Pieces split at another separator; an empty text clears.
  A->SetShortcutStr(u"Ctrl+O;F5", u';');
  EXPECT_EQ(A->Shortcuts.size(), 2u);
  A->SetShortcutStr(u"", u',');
  EXPECT_FALSE(A->HasShortcut());
}

// One user shortcut file and what LoadShortcuts makes of it.
struct TActShortcutFileCase {
  const char* Name;
  const char* Text;  // nullptr: no file
  const char16_t* Section;
  // The expected result of LoadShortcuts. Where it is false, the three texts below are the ones
  // the actions had before the call.
  bool Loads;
  // Shortcut texts of Save, Quit and Open afterwards.
  const char16_t* Save;
  const char16_t* Quit;
  const char16_t* Open;
};

class ActionsShortcutFileTest : public ActionsFixture, public testing::WithParamInterface<TActShortcutFileCase> {};

TEST_P(ActionsShortcutFileTest, LoadsTheSectionsLinesByActionName) {
  const TActShortcutFileCase& C = GetParam();
  // All three actions start with a shortcut, so the rows can tell one that was cleared from one
  // that was left alone: "[Keys]" with only Save=F2 must empty Quit and Open, while a file without
  // the section must keep all three.
  Set->Reg(1, u"Save")->SetShortcutStr(u"Ctrl+S", u',');
  Set->Reg(2, u"Quit")->SetShortcutStr(u"Ctrl+Q", u',');
  Set->Reg(3, u"Open")->SetShortcutStr(u"Ctrl+O", u',');
  TTempFolder Tmp;
  const String File = Tmp / u"keys.ini";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded. Binary mode keeps the line ends as each row spells them, "\r\n" in the first and "\n"
  // in the others.
  if (C.Text) std::ofstream(StringToSysPath(File), std::ios::binary) << C.Text;
  EXPECT_EQ(Set->LoadShortcuts(File, C.Section), C.Loads);
  // The expected text goes through the same screen conversion, because the action returns its
  // shortcuts as displayed, which need not be the spelling in the file.
  EXPECT_EQ(Set->Find(u"Save")->GetShortcutStr(u','), ActScreenList(C.Save));
  EXPECT_EQ(Set->Find(u"Quit")->GetShortcutStr(u','), ActScreenList(C.Quit));
  EXPECT_EQ(Set->Find(u"Open")->GetShortcutStr(u','), ActScreenList(C.Open));
  // The index follows the loaded shortcuts.
  Rec.Executed.clear();
  TShortCut SaveKey;
  // Rows whose Save text reads as no shortcut have no key to press. For the others the new key
  // must run Save exactly once, which shows that dispatch uses the loaded shortcuts and not only
  // the action's own list.
  if (Str2Shortcut(C.Save, SaveKey)) {
    EXPECT_TRUE(Set->PerformShortcut(SaveKey.Key, SaveKey.Shift));
    EXPECT_EQ(Rec.Executed, std::vector<std::string>{"Save#0"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ActionsShortcutFileTest,
    testing::Values(
        TActShortcutFileCase{"every action named", "[Keys]\r\nSave=Ctrl+Shift+S\r\nQuit=Alt+F4\r\nOpen=Ctrl+P\r\n",
                             u"Keys", true, u"Ctrl+Shift+S", u"Alt+F4", u"Ctrl+P"},
        TActShortcutFileCase{"an action left out loses its shortcuts", "[Keys]\nSave=F2\n", u"Keys", true, u"F2", u"",
                             u""},
        TActShortcutFileCase{"names of sections and keys without case", "[keys]\nSAVE=F3\nquit=F4\n", u"KEYS", true,
                             u"F3", u"F4", u""},
        TActShortcutFileCase{"several shortcuts, unreadable ones dropped", "[Keys]\nOpen=Ctrl+O,Nonsense,F6\n", u"Keys",
                             true, u"", u"", u"Ctrl+O,F6"},
        TActShortcutFileCase{"an empty value clears", "[Keys]\nSave=\nQuit=Ctrl+Q\nOpen=Ctrl+O\n", u"Keys", true, u"",
                             u"Ctrl+Q", u"Ctrl+O"},
        TActShortcutFileCase{"another section changes nothing", "[Other]\nSave=F2\n", u"Keys", false, u"Ctrl+S",
                             u"Ctrl+Q", u"Ctrl+O"},
        TActShortcutFileCase{"no file changes nothing", nullptr, u"Keys", false, u"Ctrl+S", u"Ctrl+Q", u"Ctrl+O"}),
    [](const testing::TestParamInfo<TActShortcutFileCase>& I) {
      std::string N;
      // Parameter names in googletest may hold only ASCII letters, digits and underscores, and
      // must differ from each other. "no file changes nothing" becomes "no_file_changes_nothing".
      // The cast keeps the argument of isalnum from being negative.
      for (char Ch : std::string(I.param.Name)) N += std::isalnum(uint8_t(Ch)) ? Ch : '_';
      return N;
    });

TEST_F(ActionsFixture, TheSecondOfSeveralShortcutsRunsTheActionAndCheckActionsToggle) {
  TAction* Open = Set->Reg(3, u"Open");
  Open->SetShortcutStr(u"Ctrl+O,F5", u',');
  EXPECT_TRUE(Set->PerformShortcut(ActKeyF5, {}));
  TAction* Grid = Set->Reg(4, u"Grid");
  Grid->CheckAction = true;
  Grid->SetShortcutStr(u"Ctrl+G", u',');
  EXPECT_TRUE(Set->PerformShortcut('G', ActCtrl));
  EXPECT_TRUE(Grid->Checked);
  EXPECT_TRUE(Set->PerformShortcut('G', ActCtrl));
  EXPECT_FALSE(Grid->Checked);
  // A check action never reaches the execute callback.
  EXPECT_EQ(Rec.Executed, std::vector<std::string>{"Open#0"});
  // An extra Shift makes it a different shortcut, so Ctrl+Shift+G does not reach Grid. The next
  // line fails for another reason: no action here has Ctrl+S.
  EXPECT_FALSE(Set->PerformShortcut('G', TShiftState{ssCtrl, ssShift}));
  EXPECT_FALSE(Set->PerformShortcut(ActKeyS, ActCtrl));
}

TEST_F(ActionsFixture, ADisabledActionIsSkippedForTheNextMatchAndTheChildSets) {
  TAction* First = Set->Reg(1, u"First");
  TAction* Second = Set->Reg(2, u"Second");
  First->SetShortcutStr(u"Ctrl+Q", u',');
  Second->SetShortcutStr(u"Ctrl+Q", u',');
  // Both share the key: the newest registration is tried first.
  EXPECT_TRUE(Set->PerformShortcut(ActKeyQ, ActCtrl));
  EXPECT_EQ(Rec.Executed.back(), "Second#0");
  // The update callback sets the flag during dispatch, so Second is passed over although it was
  // enabled when the key arrived, and the search goes on to First.
  Rec.Disable = {Second};
  EXPECT_TRUE(Set->PerformShortcut(ActKeyQ, ActCtrl));
  EXPECT_EQ(Rec.Executed.back(), "First#0");

  auto* Child = new TActionsSet(Set, u"Child");
  TActRecorder ChildRec;
  Child->SetCallbacks(MakeMethod<&TActRecorder::Exec>(&ChildRec), MakeMethod<&TActRecorder::Update>(&ChildRec));
  Child->Reg(7, u"Deep")->SetShortcutStr(u"Ctrl+Q", u',');
  // With both matches of the parent disabled, the key goes down to the child set, which reports to
  // its own callbacks; that is why Rec stays empty.
  Rec.Disable = {First, Second};
  Rec.Executed.clear();
  EXPECT_TRUE(Set->PerformShortcut(ActKeyQ, ActCtrl));
  EXPECT_TRUE(Rec.Executed.empty());
  EXPECT_EQ(ChildRec.Executed, std::vector<std::string>{"Deep#0"});
  ChildRec.Disable = {Child->Find(u"Deep")};
  EXPECT_FALSE(Set->PerformShortcut(ActKeyQ, ActCtrl));
}

TEST_F(ActionsFixture, LookupsByIdAndNameReachChildSetsAndListsOfNamesUseTheFallback) {
  TAction* Save = Set->Reg(1, u"Save");
  auto* Child = new TActionsSet(Set, u"Child");
  TAction* Deep = Child->Reg(40, u"Deep");
  EXPECT_EQ(Set->GetAction(1), Save);
  EXPECT_EQ(Set->GetAction(40), Deep);
  // Id 0 belongs to the fallback action, while an id nobody registered gives null. Lookups by id
  // and by name do not fall back on their own.
  EXPECT_EQ(Set->GetAction(0), Set->GetUnknown());
  EXPECT_EQ(Set->GetAction(41), nullptr);
  EXPECT_EQ(Set->Find(u"sAVE"), Save);
  EXPECT_EQ(Set->Find(u"DEEP"), Deep);
  EXPECT_EQ(Set->Find(u"nothing"), nullptr);
  EXPECT_EQ(Set->GetUnknown()->GetName(), u"Unknown");
  // An id registered again: the newer action answers, the older stays.
  TAction* Newer = Set->Reg(1, u"Save2");
  EXPECT_EQ(Set->GetAction(1), Newer);
  EXPECT_EQ(Set->Find(u"Save"), Save);
  // A negative id is no slot of the table: the fallback keeps id 0.
  TAction* Loose = Set->Reg(-5, u"Loose");
  EXPECT_EQ(Set->Find(u"loose"), Loose);
  EXPECT_EQ(Set->GetAction(0), Set->GetUnknown());

  // Both "-" and an empty name become null entries. A name that is not found becomes the fallback
  // action instead, unlike an unknown id in MakeActionsListI, which leaves a null entry.
  TActionsList* L = Set->MakeActionsList({u"Save", u"-", u"", u"deep", u"nothing"});
  ASSERT_EQ(L->GetCount(), 5);
  EXPECT_EQ(L->GetAciton(0), Save);
  EXPECT_EQ(L->GetAciton(1), nullptr);
  EXPECT_EQ(L->GetAciton(2), nullptr);
  EXPECT_EQ(L->GetAciton(3), Deep);
  EXPECT_EQ(L->GetAciton(4), Set->GetUnknown());
  EXPECT_EQ(L->GetAciton(5), nullptr);
  TActionsList* LI = Set->MakeActionsListI({1, 99, 40});
  EXPECT_EQ(LI->GetAciton(1), nullptr);
  EXPECT_EQ(LI->GetAciton(2), Deep);
  LI->Free();
  // A list outliving its set is detached from it.
  Set->Free();
  // Keeps TearDown from freeing the set a second time.
  Set = nullptr;
  EXPECT_EQ(L->Set, nullptr);
  L->Free();
}

TEST_F(ActionsFixture, MenusShowTheShownActionsWithTheirStatesAndNoStrayDividers) {
  TAction* Save = Set->Reg(1, u"Save");
  TAction* Hidden = Set->Reg(2, u"Hidden", u"=Hidden");
  Hidden->Hidden = true;
  TAction* Gone = Set->Reg(3, u"Gone", u"=Gone");
  // Gone needs both flags to vanish from the menu. Grey below is only disabled and stays visible
  // as a disabled item.
  Gone->HideWhenDisabled = true;
  Gone->Disabled = true;
  TAction* Grey = Set->Reg(4, u"Grey", u"=Grey");
  Grey->Disabled = true;
  TAction* Radio = Set->Reg(5, u"Radio", u"=Radio");
  Radio->Radio = true;
  Radio->Checked = true;
  TAction* RadioOff = Set->Reg(6, u"RadioOff", u"=RadioOff");
  RadioOff->Radio = true;
  TAction* Check = Set->Reg(7, u"Check", u"=Check");
  Check->Checked = true;

  // An action, two dividers and a hidden action: the action alone.
  TMenuDesc* M = Set->MakeMenuI({1, 99, 99, 2});
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(ActCaptions(M), std::vector<std::string>{"&Save file"});
  EXPECT_EQ(M->GetItem(0).Value, Save->RegistryIndex);
  EXPECT_EQ(M->GetItem(0).ID.ToString(), u"Save");
  M->Free();
  // Nothing shown: no menu.
  EXPECT_EQ(Set->MakeMenuI({99, 2, 3}), nullptr);

  // The unknown id 99 stands for a divider. Those at the two ends are dropped, and the three
  // around the hidden 2 and 3 collapse into one, which leaves seven items: Save, a divider, Grey,
  // Radio, RadioOff, a divider and Check.
  TActionsList* L = Set->MakeActionsListI({99, 1, 99, 2, 99, 3, 4, 5, 6, 99, 7, 99});
  L->Caption = u"Edit";
  L->DefaultAction = Grey;
  M = L->MakeMenu();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->GetCaption(), u"Edit");
  EXPECT_EQ(ActCaptions(M),
            (std::vector<std::string>{"&Save file", "-", "Grey", "Radio", "RadioOff", "-", "Check"}));
  EXPECT_TRUE(M->GetItem(2).Disabled);
  EXPECT_EQ(M->GetItem(3).State, MIS_RADIOENABLE);
  EXPECT_EQ(M->GetItem(4).State, MIS_RADIODISABLE);
  EXPECT_EQ(M->GetItem(6).State, MIS_CHECKED);
  EXPECT_EQ(M->GetItem(0).State, MIS_NONE);
  // The default is a position in the finished menu, not in the list: Grey is entry 6 of the list
  // but item 2 here.
  EXPECT_EQ(M->GetDefault(), 2);
  // Every shown action was brought up to date first.
  EXPECT_GE(Rec.Updates, 7);
  M->Free();
  L->Free();
}

TEST_F(ActionsFixture, MenuClicksRunTheActionsAlsoFromSubmenusAndGeneratedItems) {
  Set->Reg(1, u"Save");
  TAction* Recent = Set->Reg(2, u"Recent");
  Recent->SubItemCount = 3;
  struct TRecentNames {
    void Caption(String& C, TAction*, int32_t I, bool& Default) {
      // Called with the index of the generated item, 0 to 2. Marking index 1 as default makes it
      // item 2 of the submenu, because Save takes the first place.
      C = u"file" + UTF8ToWideString(std::to_string(I));
      Default = I == 1;
    }
  } Names;
  Recent->SubItemCaption = MakeMethod<&TRecentNames::Caption>(&Names);
  TAction* More = Set->Reg(3, u"More", u"=More");
  TActionsList* Sub = Set->MakeActionsListI({1, 2});
  More->SetSubItems(Sub);
  // Gives up only the test's own hold on the list; the menu built below still gets its submenu
  // from it.
  Sub->Free();
  TAction* Grid = Set->Reg(4, u"Grid", u"=Grid");
  Grid->CheckAction = true;

  TMenuDesc* M = Set->MakeMenuI({1, 3, 4});
  ASSERT_NE(M, nullptr);
  ASSERT_EQ(M->GetCount(), 3);
  TMenuDesc* SubMenu = M->GetItem(1).Submenu;
  ASSERT_NE(SubMenu, nullptr);
  EXPECT_EQ(ActCaptions(SubMenu), (std::vector<std::string>{"&Save file", "file0", "file1", "file2"}));
  EXPECT_EQ(SubMenu->GetDefault(), 2);

  M->PerformClick(0);
  // Item 3 is "file2" and item 1 is "file0", so Recent runs with sub-item indexes 2 and 0. Grid,
  // clicked last, toggles without being recorded.
  SubMenu->PerformClick(3);
  SubMenu->PerformClick(1);
  M->PerformClick(2);
  EXPECT_EQ(Rec.Executed, (std::vector<std::string>{"Save#0", "Recent#2", "Recent#0"}));
  EXPECT_TRUE(Grid->Checked);
  M->Free();
}

TEST_F(ActionsFixture, TheRegistryReusesFreedSlotsAndMenuValuesFollow) {
  // The registry is shared by the whole process and may already hold actions, so the counts are
  // checked relative to this one.
  const int32_t Before = GetRegisteredActionCount();
  auto* Own = new TAction;
  auto* Last = new TAction;
  EXPECT_EQ(GetRegisteredActionCount(), Before + 2);
  EXPECT_EQ(GetRegisteredAction(Own->RegistryIndex), Own);
  // Has to be read before the free. An action's index can change whenever another action is freed,
  // so it is no lasting handle.
  const int32_t Slot = Own->RegistryIndex;
  Own->Free();
  // The last slot's action moved into the freed one.
  EXPECT_EQ(Last->RegistryIndex, Slot);
  EXPECT_EQ(GetRegisteredAction(Slot), Last);
  EXPECT_EQ(GetRegisteredActionCount(), Before + 1);
  EXPECT_EQ(GetRegisteredAction(-1), nullptr);
  EXPECT_EQ(GetRegisteredAction(GetRegisteredActionCount()), nullptr);
  Last->Free();
  EXPECT_EQ(GetRegisteredActionCount(), Before);
}

TEST_F(ActionsFixture, TheMenuBarHelperFillsTheBarAndRefreshesItBeforeMenusOpen) {
  auto* Menu = new TRecordingMenuServices;
  TAction* File = Set->Reg(1, u"File", u"=&File");
  TAction* Quit = Set->Reg(2, u"Quit", u"=Quit");
  TAction* Help = Set->Reg(3, u"Help", u"=Help");
  Help->HideWhenDisabled = true;
  TActionsList* FileItems = Set->MakeActionsListI({2});
  auto* Helper = new TMainMenuActionsHelper(nullptr, Menu);
  EXPECT_TRUE(Menu->GetDisableShortcuts());
  Helper->BeginUpdate();
  Helper->Add(File, FileItems);
  // No action and no list make a divider in the bar.
  Helper->Add(nullptr, nullptr);
  Helper->Add(Help, nullptr);
  Helper->EndUpdate();
  FileItems->Free();
  EXPECT_EQ(Helper->GetCount(), 3);
  EXPECT_EQ(Helper->GetItem(0).Action, File);
  // The bar has three items, so index 3 is out of range and answers with an item without an
  // action.
  EXPECT_EQ(Helper->GetItem(3).Action, nullptr);
  ASSERT_EQ(Menu->GetCount(), 3);
  EXPECT_EQ(Menu->VisibleCaptions(), (std::vector<String>{u"&File", u"-", u"Help"}));
  ASSERT_NE(Menu->GetItem(0)->GetPopup(), nullptr);
  EXPECT_EQ(Menu->GetItem(0)->GetPopup()->GetItem(0).Caption, u"Quit");
  EXPECT_EQ(Menu->GetItem(2)->GetPopup(), nullptr);

  // The services' update before a menu opens refreshes the states.
  Rec.Disable = {Help};
  // Help becomes disabled and, with HideWhenDisabled, leaves the bar. The divider before it stays,
  // whereas a menu built from a list drops a trailing one.
  Menu->OnUpdate(Menu);
  EXPECT_EQ(Menu->VisibleCaptions(), (std::vector<String>{u"&File", u"-"}));
  // A click on a bar item without a sub-list runs its action; one with a
  // sub-list gets its popup rebuilt.
  Rec.Disable.clear();
  // The recorder no longer disables Help, but the flag from the last update is still set.
  Help->Disabled = false;
  Menu->GetItem(2)->OnClick(Menu->GetItem(2));
  EXPECT_EQ(Rec.Executed, std::vector<std::string>{"Help#0"});
  // Kept only to compare addresses; the click replaces this popup, so it must not be used
  // afterwards.
  TMenuDesc* OldPopup = Menu->GetItem(0)->GetPopup();
  Menu->GetItem(0)->OnClick(Menu->GetItem(0));
  EXPECT_NE(Menu->GetItem(0)->GetPopup(), OldPopup);
  Menu->GetItem(0)->GetPopup()->PerformClick(0);
  EXPECT_EQ(Rec.Executed.back(), "Quit#0");
  (void)Quit;

  // A shorter list releases the items beyond it.
  TActionsList* One = Set->MakeActionsListI({3});
  Helper->SetActionsList(One, true);
  EXPECT_EQ(Menu->VisibleCaptions(), (std::vector<String>{u"Help"}));
  Helper->Free();
  // The menu services outlive the helper here, so the helper has to take its handler out when it
  // goes; a later update would otherwise call into a freed object.
  EXPECT_FALSE(Menu->OnUpdate);
  Menu->Free();
}

}  // namespace
