// The drop-shadow dialog on a window-less host: what its cells show for
// the objects' keys and what they write back, the partners each change
// moves (track bars, the dial, the colour's alpha), the arrow keys in the
// number edits, mixed values of several objects, the owner kinds, the
// spread previews behind the combo's caption and the exchange with
// presets.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ControlTestHost.h"
#include "TempFolder.h"
#include "base/Localization.h"
#include "ini/IniFile.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/colors/ColorDlgHelper.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/FrameRoundAngle.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/options/OptionsPropColor.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "slideshow/imagery/CurvesData.h"
#include "toolkit/objects/KivShadowFrame.h"

namespace {

// A number text as a number (NaN when it is none).
double DlgNum(const String& S) {
  double V = 0;
  // NaN fails every EXPECT_NEAR, because no comparison with it holds. A cell that shows unreadable
  // text therefore cannot pass for one that shows 0.
  return StrToFloatEx(S, V) ? V : std::nan("");
}

std::string DlgKey(TIniList* L, const String& Key) {
  return std::string(TIniItem::GetData(L->FindIdent(Key)).View());
}

// GetIdent makes a key that is not there yet, so the list holds just the keys named here. An empty
// initializer gives an object without settings, which makes the dialog show its defaults.
TRef<TIniList> DlgObject(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Keys) {
  auto L = MakeRef<TIniList>();
  for (const auto& [K, V] : Keys) L->GetIdent(K)->SetValue(V);
  return L;
}

// A spread table of the generated imagery: a ramp scaled by the index.
bool DlgFakeSpreadTable(int32_t Index, uint8_t* Table256) {
  // The last index, SPREADCOUNT - 1, scales by 1 and ends at 255. Lower indices end lower, so each
  // table differs and no product leaves the range of a byte.
  for (int I = 0; I < 256; ++I) Table256[I] = uint8_t(I * (Index + 1) / SPREADCOUNT);
  return true;
}

// Each test calls Make itself, since the dialog takes the preset file and the spread tables when
// it is created. A test that needs its own must set them between SetUp and Make.
struct ShadowDialogHost : testing::Test {
  TTempFolder Tmp;
  String SavedIni;
  toolkittest::TControlTestHost* Host = nullptr;
  TKivShadowFrame* Dlg = nullptr;

  void SetUp() override {
    // RootShadowsIni is global to the process. The old path is kept here and put back in TearDown,
    // so that later tests do not look into this test's deleted folder.
    SavedIni = RootShadowsIni;
    SetRootShadowsIni(Tmp / u"apr_shadows.ini");
  }
  void Make(TShadowOwnerType Owner = sot_Object) {
    Host = new toolkittest::TControlTestHost;
    Dlg = new TKivShadowFrame(Host->Root, false, false, true);
    Dlg->OnCreate();
    // The owner kind decides the prefix of the keys, so it is set before a test loads or saves
    // anything.
    Dlg->SetOwnerType(Owner);
  }
  void TearDown() override {
    delete Host;  // frees the dialog with the root
    RootShadowsIni = SavedIni;
    // The hook is global as well. A table left in it would give the next test's dialog previews it
    // did not ask for.
    SPREADCURVETABLE = nullptr;
  }
  TColorDlgHelper* Helper() { return dynamic_cast<TOptionsProp_Color*>(Dlg->ColorProp)->ColorHelper; }
  TFrameControl* Ctrl(TOptionsProp* P) { return GetPropCtrl(P); }
  String SpreadCaption() {
    return dynamic_cast<TComboProp*>(Dlg->SpreadProp)->Button->GetCaption()->GetText();
  }
  // Hands the key straight to the dialog's event handler with the edit's control as sender, so no
  // focus or window is needed. The dialog has to mark the key as handled. The codes used below are
  // 38 for the up arrow and 40 for the down arrow.
  void Key(TOptionsProp* Edit, uint16_t Code) {
    auto* K = new TKeyboardData;
    K->Key = Code;
    K->Action = kDown;
    Dlg->EventProc(Ctrl(Edit), CTRL_EVENT_KEY_AFTER, K);
    EXPECT_TRUE(K->Handled);
    K->Free();
  }
};

}  // namespace

TEST_F(ShadowDialogHost, TheDistanceShowsTenTimesItsValueAndAnEnteredOneIsStoredAsATenth) {
  Make();
  auto A = DlgObject({{u"ShadowDistance", u"2"}, {u"ShadowAngle", u"30"}});
  Dlg->LoadFromIni(A.Get());
  EXPECT_EQ(Dlg->DistanceProp->GetValue(), u"20");
  // The track bar holds a position, not the distance itself, so the expected number goes through
  // the dialog's own converter.
  EXPECT_NEAR(DlgNum(Dlg->DistanceTrack->GetValue()), DlgNum(Dlg->DistanceCvt.StrValue2Pos(u"20")), 1e-5);
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"30");
  EXPECT_NEAR(Dlg->AngleDial->Angle, std::numbers::pi / 6, 1e-9);
  Dlg->DistanceProp->SetValue(u"35");
  // SaveToIni reads the cell as it stands: 35 / 10 = 3.5. No change event is needed for the value
  // to be stored.
  Dlg->SaveToIni(A.Get());
  EXPECT_EQ(DlgKey(A.Get(), u"ShadowDistance"), "3.5");
  // LoadFromIni and SaveToIni work on the object for the length of the call only. The serializer
  // keeps no pointer to it afterwards.
  EXPECT_TRUE(Dlg->Serializer->Objects.empty());
  auto B = DlgObject({});
  Dlg->LoadFromIni(B.Get());
  // A missing distance counts as 1.5, which the cell shows times ten.
  EXPECT_EQ(Dlg->DistanceProp->GetValue(), u"15");
  EXPECT_EQ(Dlg->OpacityProp->GetValue(), u"59");
  EXPECT_EQ(Dlg->SizeProp->GetValue(), u"16");
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"45");
}

TEST_F(ShadowDialogHost, TheColoursAlphaAndTheOpacityFollowEachOther) {
  Make();
  auto A = DlgObject({{u"ShadowColor", u"10,20,30"}});
  Dlg->LoadFromIni(A.Get());
  // A colour with alpha 128 from the colour button: 128 / 2.55 = 50.2.
  Helper()->SetColorProp(TFColorA{30, 20, 10, 128});
  // The colour's new alpha reaches the opacity edit and its track bar through this event, sent
  // here as the colour button would send it.
  Helper()->PerformEvent(CTRL_EVENT_CHANGE, Helper());
  EXPECT_EQ(Dlg->OpacityProp->GetValue(), u"50.2");
  EXPECT_EQ(Dlg->OpacityTrack->GetValue(), u"50.2");
  // 40 in the opacity edit: alpha round(40 x 2.55) = 102, the track bar 40.
  Dlg->OpacityProp->SetValue(u"40");
  Ctrl(Dlg->OpacityProp)->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  EXPECT_EQ(Helper()->GetColor().A, 102);
  // The alpha changes alone. Red is still 10, as TFColorA lists its values in the order blue,
  // green, red, alpha.
  EXPECT_EQ(Helper()->GetColor().R, 10);
  EXPECT_EQ(Dlg->OpacityTrack->GetValue(), u"40");
  // The track bar moves the edit.
  Dlg->OpacityTrack->SetValue(u"20");
  Ctrl(Dlg->OpacityTrack)->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  EXPECT_EQ(Dlg->OpacityProp->GetValue(), u"20");
  // 20 x 2.55 = 51: moving the track bar reaches the colour too, not just the edit beside it.
  EXPECT_EQ(Helper()->GetColor().A, 51);
  // The stored opacity is the opacity cell's value.
  Dlg->SaveToIni(A.Get());
  EXPECT_EQ(DlgKey(A.Get(), u"ShadowOpacity"), "20");
  // The colour is stored without its alpha, which lives in ShadowOpacity alone.
  EXPECT_EQ(DlgKey(A.Get(), u"ShadowColor"), "10,20,30");
}

TEST_F(ShadowDialogHost, ArrowKeysStepTheNumberEditsAndMoveTheirPartners) {
  Make();
  auto A = DlgObject({});
  Dlg->LoadFromIni(A.Get());
  // Starts from the default 16. One press changes the shown number by 1, and the track bar has to
  // follow at once.
  Key(Dlg->SizeProp, 38);
  EXPECT_EQ(Dlg->SizeProp->GetValue(), u"17");
  EXPECT_NEAR(DlgNum(Dlg->SizeTrack->GetValue()), DlgNum(Dlg->SizeCvt.StrValue2Pos(u"17")), 1e-5);
  Key(Dlg->AngleProp, 40);
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"44");
  EXPECT_NEAR(Dlg->AngleDial->Angle, 44.0 / 180 * std::numbers::pi, 1e-9);
  // The step is 1 in the shown number, 15 to 16, which is a tenth in the stored distance.
  Key(Dlg->DistanceProp, 38);
  EXPECT_EQ(Dlg->DistanceProp->GetValue(), u"16");
  EXPECT_NEAR(DlgNum(Dlg->DistanceTrack->GetValue()), DlgNum(Dlg->DistanceCvt.StrValue2Pos(u"16")), 1e-5);
  Key(Dlg->OpacityProp, 38);
  EXPECT_EQ(Dlg->OpacityProp->GetValue(), u"60");
  EXPECT_EQ(Dlg->OpacityTrack->GetValue(), u"60");
  // The dial turned by the mouse writes the angle with two decimals.
  Dlg->CircleAngleChange(std::numbers::pi / 2);
  // The dial reports radians: pi / 2 is 90 degrees, and whole numbers are shown without trailing
  // zeros.
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"90");
}

TEST_F(ShadowDialogHost, DifferingObjectsShowMixedCellsThatWriteNothing) {
  Make();
  auto A = DlgObject({{u"ShadowSize", u"10"}, {u"3DShadow", u"1"}, {u"ShadowAngle", u"30"}});
  auto B = DlgObject({{u"ShadowSize", u"20"}, {u"3DShadow", u"0"}, {u"ShadowAngle", u"30"}});
  Dlg->AddObject(A.Get());
  Dlg->AddObject(B.Get());
  // A null object is accepted and does not count as a differing one: the angle that A and B share
  // still shows below.
  Dlg->AddObject(nullptr);
  Dlg->MultiRead();
  // A cell whose objects disagree shows an empty text, and a check box its neutral state.
  // MultiWrite skips both, so that each object keeps its own value while the edited angle goes to
  // both.
  EXPECT_EQ(Dlg->SizeProp->GetValue(), u"");
  EXPECT_EQ(Dlg->Check3D->State, cbs_Neutral);
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"30");
  Dlg->AngleProp->SetValue(u"60");
  Dlg->MultiWrite();
  EXPECT_EQ(DlgKey(A.Get(), u"ShadowSize"), "10");
  EXPECT_EQ(DlgKey(B.Get(), u"ShadowSize"), "20");
  EXPECT_EQ(DlgKey(A.Get(), u"3DShadow"), "1");
  EXPECT_EQ(DlgKey(B.Get(), u"3DShadow"), "0");
  EXPECT_EQ(DlgKey(A.Get(), u"ShadowAngle"), "60");
  EXPECT_EQ(DlgKey(B.Get(), u"ShadowAngle"), "60");
  // Checking the box writes "1" to both, without prefix.
  Dlg->Check3D->SetChecked(true);
  Dlg->MultiWrite();
  EXPECT_EQ(DlgKey(B.Get(), u"3DShadow"), "1");
  // The key "3DShadow" is used as it is. The prefix that the other keys carry must not be put
  // before it.
  EXPECT_EQ(B->FindIdent(u"Shadow3DShadow"), nullptr);
  Dlg->Clear();
  EXPECT_TRUE(Dlg->Serializer->Objects.empty());
}

TEST_F(ShadowDialogHost, AGlobalShadowUsesItsPrefixAndHidesTheThreeDRow) {
  Make(sot_Global);
  EXPECT_FALSE(Dlg->GetEnable3D());
  auto A = DlgObject({{u"opt_global_ShadowAngle", u"120"}});
  Dlg->LoadFromIni(A.Get());
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"120");
  Dlg->SaveToIni(A.Get());
  // The list held the angle alone, so these keys come from the default cells: opacity 59, and
  // distance 15 stored as 1.5.
  EXPECT_EQ(DlgKey(A.Get(), u"opt_global_ShadowColor"), "0,0,0");
  EXPECT_EQ(DlgKey(A.Get(), u"opt_global_ShadowOpacity"), "59");
  EXPECT_EQ(DlgKey(A.Get(), u"opt_global_ShadowDistance"), "1.5");
  EXPECT_EQ(A->FindIdent(u"ShadowColor"), nullptr);
  // The global kind just switches the row off by default. A caller can still turn it on
  // afterwards.
  Dlg->SetEnable3D(true);
  EXPECT_TRUE(Dlg->GetEnable3D());
}

TEST_F(ShadowDialogHost, TheSpreadCaptionShowsItsPreviewOrTheBlankOne) {
  // Has to come before Make, as the previews are drawn while the dialog is created and not when a
  // spread is chosen.
  SPREADCURVETABLE = &DlgFakeSpreadTable;
  Make();
  ASSERT_EQ(Dlg->SpreadImages.size(), 10u);
  for (TImage* I : Dlg->SpreadImages) EXPECT_NE(I, nullptr);
  ASSERT_EQ(Dlg->SpreadNames.size(), 10u);
  EXPECT_EQ(Dlg->SpreadNames[3], u"   ?3@Spreads");
  auto A = DlgObject({{u"ShadowSpreadIndex", u"3"}});
  Dlg->LoadFromIni(A.Get());
  EXPECT_EQ(SpreadCaption(), Dlg->SpreadNames[3]);
  ASSERT_NE(Dlg->BtnImage, nullptr);
  // Compares pointers: the caption shows the dialog's own preview picture, not a copy of it.
  EXPECT_EQ(Dlg->BtnImage->Image, Dlg->SpreadImages[3]);
  // A caption that names no spread shows the blank preview.
  TDropShadowValues W;
  // -1 stands for no spread, which empties the caption. The picture must then change too, or the
  // preview of spread 3 would stay.
  W.SpreadIndex = -1;
  Dlg->SetDropShadowByPreset(W);
  EXPECT_EQ(SpreadCaption(), u"");
  ASSERT_NE(Dlg->BtnImage, nullptr);
  EXPECT_EQ(Dlg->BtnImage->Image, Dlg->BlankSpreadImage);
}

// The program's own spread tables: ten previews, each drawn from its curve.
TEST_F(ShadowDialogHost, TheContourPresetsGiveTheSpreadPreviews) {
  SPREADCURVETABLE = &SpreadCurveTable;
  Make();
  ASSERT_EQ(Dlg->SpreadImages.size(), 10u);
  std::vector<std::vector<uint8_t>> Pixels;
  for (TImage* I : Dlg->SpreadImages) {
    ASSERT_NE(I, nullptr);
    auto* B = dynamic_cast<TSysBitmap*>(I->Store->GetBitmap(0, PF_BGRA8, TSysBitmap::Class()));
    ASSERT_NE(B, nullptr);
    std::vector<uint8_t> P;
    // Copies row by row, four bytes for each BGRA8 pixel, so the comparison covers the pixels of
    // each row and nothing between rows.
    for (int32_t Y = 0; Y < B->Height; ++Y) P.insert(P.end(), B->Pixels8(Y), B->Pixels8(Y) + B->Width * 4);
    Pixels.push_back(std::move(P));
  }
  for (size_t I = 1; I < Pixels.size(); ++I) EXPECT_NE(Pixels[I], Pixels[0]) << "preset " << I;
  EXPECT_NE(Pixels[1], Pixels[2]);  // the cone and its inversion
}

TEST_F(ShadowDialogHost, PresetsFillTheCellsAndAreFilledFromThem) {
  Make();
  TDropShadowValues W;
  W.Color = TFColorA{30, 20, 10, 128};
  W.Angle = 30;
  W.Distance = 12.5;
  W.Size = 8;
  W.SetSpreadIndex(4);
  Dlg->SetDropShadowByPreset(W);
  EXPECT_EQ(Dlg->ColorProp->GetValue(), u"10,20,30");
  // The alpha of 128 moves into the opacity cell, 128 / 2.55 = 50.2, and the colour cell shows the
  // three colour values alone.
  EXPECT_EQ(Dlg->OpacityProp->GetValue(), u"50.2");
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"30");
  // Presets hold the distance in the unit of the cell. The factor of ten applies to the objects'
  // keys, not here.
  EXPECT_EQ(Dlg->DistanceProp->GetValue(), u"12.5");
  EXPECT_EQ(Dlg->SizeProp->GetValue(), u"8");
  EXPECT_EQ(SpreadCaption(), Dlg->SpreadNames[4]);
  EXPECT_NEAR(DlgNum(Dlg->DistanceTrack->GetValue()), DlgNum(Dlg->DistanceCvt.StrValue2Pos(u"12.5")), 1e-5);
  TDropShadowValues Back;
  Dlg->GetDropShadowByPreset(Back);
  // The way back rounds: 50.2 x 2.55 = 128.01, so the alpha survives the trip through one decimal.
  EXPECT_EQ(Back.Color.A, 128);
  EXPECT_EQ(Back.Color.R, 10);
  EXPECT_EQ(Back.Angle, 30);
  EXPECT_EQ(Back.Distance, 12.5);
  EXPECT_EQ(Back.Size, 8);
  EXPECT_EQ(Back.SpreadIndex, 4);
  TShadowFields F;
  Dlg->SaveToFields(F);
  EXPECT_EQ(F.Angle, 30);
  // The fields carry the shown distance as well, 12.5 and not 1.25.
  EXPECT_EQ(F.Distance, 12.5);
  EXPECT_EQ(F.Size, 8);
  EXPECT_EQ(F.Opacity, 50.2);
  EXPECT_EQ(F.SpreadIndex, 4);
  EXPECT_EQ(F.Color, (TFColor{30, 20, 10}));
  EXPECT_FALSE(F.Shadow3D);
}

TEST_F(ShadowDialogHost, ACancelledColourDialogKeepsTheCellsOrRestoresTheHeldObjects) {
  Make();
  // Single-object path: no object is held while the dialog runs, so the
  // cells keep what they show (they do not fall back to the defaults).
  auto A = DlgObject({{u"ShadowAngle", u"30"}, {u"ShadowSize", u"8"}});
  Dlg->LoadFromIni(A.Get());
  Dlg->AngleProp->SetValue(u"33");
  // The state is set before the event, because the handler tells a cancelled dialog from a changed
  // colour by it.
  Helper()->State = csCancel;
  Helper()->PerformEvent(CTRL_EVENT_CHANGE, Helper());
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"33");
  EXPECT_EQ(Dlg->SizeProp->GetValue(), u"8");
  // Objects held through AddObject: their remembered colours go back and
  // are read again.
  auto B = DlgObject({{u"ShadowColor", u"1,2,3"}, {u"ShadowAngle", u"30"}});
  Dlg->Clear();
  Dlg->AddObject(B.Get());
  Dlg->MultiRead();
  // Plays the part of the colour dialog, which changes the held object while it is open. The
  // cancel below has to undo this.
  B->GetIdent(u"ShadowColor")->SetValue(u"9,9,9");
  Helper()->State = csCancel;
  Helper()->PerformEvent(CTRL_EVENT_CHANGE, Helper());
  EXPECT_EQ(DlgKey(B.Get(), u"ShadowColor"), "1,2,3");
  // The object has no opacity key, so the default of 59 gives the alpha: 59 x 2.55 = 150.45, cut
  // to 150.
  EXPECT_EQ(Dlg->ColorProp->GetValue(), u"1,2,3,150");
  Helper()->State = csNone;
}

TEST_F(ShadowDialogHost, APresetChosenInTheMenuFillsTheCells) {
  {
    auto F = MakeRef<TIniFile>();
    // Color is a signed 32-bit number: -16777216 is 0xFF000000, black with alpha 255, hence the
    // opacity of 100 below.
    F->LoadFromText(StringToByteString(u"[General]\nCount=1\n[0]\nName=Wide\nColor=-16777216\nAngle=200\n"
                                       u"Distance=40\nSize=30\ncdCount=-1\ncdIndex=2\n"));
    // The file has to be on disk before Make, because the dialog's preset list is already filled
    // when Make returns.
    ASSERT_TRUE(F->SaveToFile(RootShadowsIni));
  }
  Make();
  ASSERT_EQ(Dlg->PresetList->Items.size(), 1u);
  // The menu's click reaches the dialog as event 13 with the chosen entry.
  Dlg->PresetList->Menu->PerformClick(3);
  EXPECT_EQ(Dlg->PresetList->Current, Dlg->PresetList->Items[0]);
  EXPECT_EQ(Dlg->AngleProp->GetValue(), u"200");
  EXPECT_EQ(Dlg->DistanceProp->GetValue(), u"40");
  EXPECT_EQ(Dlg->SizeProp->GetValue(), u"30");
  EXPECT_EQ(Dlg->OpacityProp->GetValue(), u"100");
  EXPECT_EQ(SpreadCaption(), Dlg->SpreadNames[2]);
}
