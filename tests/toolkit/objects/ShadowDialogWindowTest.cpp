// The drop-shadow dialog in real windows on the test display, driven by SDL
// events through the platform's pump while it runs modally over an owner
// window: typed angle and distance, the colour picked in the colour dialog
// with its pipette, and OK writes the object's keys; after edits, Cancel
// writes nothing and tells the caller the old values once more. The spread
// combo's drop-down shows each spread's preview in its row (probed against
// the preview picture made on the CPU).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <optional>

#include "StateWait.h"
#include "SDLInputSupport.h"
#include "SDLModalScript.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLPlatform.h"
#include "platform/sdl/SDLWindow.h"
#include "toolkit/colors/ColorCache.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/objects/KivShadowFrame.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/services/PopupMenu.h"
#include "toolkit/options/OptionsProp.h"

namespace {

uint32_t GShdWinNow = 100000;
uint32_t ShdWinClock() { return GShdWinNow; }

// A spread table: a ramp whose slope grows with the index.
bool ShdWinSpreadTable(int32_t Index, uint8_t* Table256) {
  for (int I = 0; I < 256; ++I) Table256[I] = uint8_t(std::min(255, I * (Index + 2) / 6));
  return true;
}

std::string ShdWinKey(TIniList* L, const String& Key) {
  return std::string(TIniItem::GetData(L->FindIdent(Key)).View());
}

struct ShadowDialogWindow : testing::Test {
  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitLists();
    sdltest::PrepareFormServicesWindowSuite();
    InstallToolkitEditors();
    // What the first dialog, colour dialog and typed text of the process
    // make for its life (fonts, looks, pictures): made once now.
    ShadowDialogWindow Warm;
    Warm.SetUp();
    auto Ini = MakeRef<TIniList>();
    Warm.Run(Ini.Get(), true, true);
    TSpreadShot Shot;
    Warm.ShowSpreadDropDown(0, Shot);
    Warm.TearDown();
  }
  void TestBody() override {}

  void SetUp() override {
    GShdWinNow = 100000;
    TOOLKITCLOCK = &ShdWinClock;
    Tmp = new TTempFolder;
    SavedIni = RootShadowsIni;
    SetRootShadowsIni(*Tmp / u"apr_shadows.ini");
    InstallSDLPlatform();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawFormServices();
    InstallToolkitLists();
    Win = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(Win, nullptr);
    Win->SetBoundsRect(Rect(40, 40, 840, 640));
    Body = new TFramePanel(Win->Root->AddFrame());
    Body->SetBoundsRect({0, 0, 800, 600});
    if (TControlStyles* St = Win->Root->GetControlStyles()) Body->SetColor(St->DlgFone);
    Win->Show();
    sdltest::PumpSDL(6);
    Window = SDL_GetWindowFromID(sdltest::FormWindowID(Win));
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    sdltest::PumpSDL(3);
    TRefObject::Free(Win);
    sdltest::PumpSDL(4);
    ALLOCPOPUPLISTBOX = nullptr;
    ALLOCFORMFUNC = nullptr;
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    SetColorCache(nullptr);
    TRefObject::Free(App);
    TOOLKITCLOCK = nullptr;
    RootShadowsIni = SavedIni;
    delete Tmp;
  }

  void OnChange(TKivShadowFrame* Sender) {
    ++Changes;
    TShadowFields F;
    Sender->SaveToFields(F);
    LastAngle = F.Angle;
  }

  // The newest shown window other than the owner and the dialog.
  SDL_Window* NewestOtherWindow(uint32_t DialogID) {
    const uint32_t Own = sdltest::FormWindowID(Win);
    for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
      TSDLView* V = ViewOf(GetViewWrapper(I));
      if (!V || !V->NativeWindow() || V->WindowID() == Own || V->WindowID() == DialogID) continue;
      auto* W = static_cast<SDL_Window*>(V->NativeWindow());
      if (SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN) return W;
    }
    return nullptr;
  }

  // Runs the dialog over Ini: the angle typed as 120, the distance as 35,
  // with Pick the colour taken from the owner's background by the colour
  // dialog's pipette; then OK (or Cancel).
  bool Run(TIniList* Ini, bool Pick, bool Cancel) {
    TKivShadowFrame* Dlg = AllocKivShadowDialog(sot_Object);
    EXPECT_NE(Dlg, nullptr);
    if (!Dlg) return false;
    Shown = Dlg;
    SDL_Window* DW = nullptr;
    SDL_Window* ColorWin = nullptr;
    auto Click = [&](TFrameControl* C, int32_t X, int32_t Y) {
      const TPoint P = sdltest::FormPoint(Dlg->FormServices, C, X, Y);
      sdltest::PushMotion(DW, P.X, P.Y);
      sdltest::PushClick(DW, P.X, P.Y);
    };
    auto Type = [&](const char* T) {
      SDL_Event E{};
      E.type = SDL_TEXTINPUT;
      E.text.windowID = SDL_GetWindowID(DW);
      SDL_strlcpy(E.text.text, T, sizeof(E.text.text));
      SDL_PushEvent(&E);
    };
    auto TypeInto = [&](TOptionsProp* Cell, const char* T) {
      std::vector<std::function<bool()>> S;
      S.push_back([=, &Click] {
        Click(GetPropCtrl(Cell), 10, GetPropCtrl(Cell)->Height / 2);
        return true;
      });
      S.push_back([&] {
        sdltest::PushKey(DW, SDL_SCANCODE_A, KMOD_LCTRL);
        return true;
      });
      S.push_back([=, &Type] {
        Type(T);
        return true;
      });
      S.push_back([&] {
        sdltest::PushKey(DW, SDL_SCANCODE_TAB);
        return true;
      });
      return S;
    };
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      DW = SDL_GetWindowFromID(sdltest::FormWindowID(Dlg->FormServices));
      return DW && (SDL_GetWindowFlags(DW) & SDL_WINDOW_SHOWN);
    });
    for (auto& S : TypeInto(Dlg->AngleProp, "120")) Script.Steps.push_back(S);
    for (auto& S : TypeInto(Dlg->DistanceProp, "35")) Script.Steps.push_back(S);
    if (Pick) {
      Script.Steps.push_back([&] {
        Click(GetPropCtrl(Dlg->ColorProp), 10, GetPropCtrl(Dlg->ColorProp)->Height / 2);
        return true;
      });
      Script.Steps.push_back([&] { return (ColorWin = NewestOtherWindow(SDL_GetWindowID(DW))) != nullptr; });
      Script.Steps.push_back([&] {
        int CX = 0, CY = 0, OX = 0, OY = 0, CW = 0, CH = 0;
        SDL_GetWindowPosition(ColorWin, &CX, &CY);
        SDL_GetWindowPosition(Window, &OX, &OY);
        SDL_GetWindowSize(ColorWin, &CW, &CH);
        const int TX = OX + 10 - CX, TY = OY + 590 - CY;
        sdltest::PushMotion(ColorWin, 20, CH - 20);
        sdltest::PushButton(ColorWin, true, 20, CH - 20);
        sdltest::PushMotion(ColorWin, TX, TY, SDL_BUTTON_LMASK);
        sdltest::PushButton(ColorWin, false, TX, TY);
        return true;
      });
      Script.Steps.push_back([&] {
        sdltest::PushKey(ColorWin, SDL_SCANCODE_RETURN);
        return true;
      });
      Script.Steps.push_back([&] { return NewestOtherWindow(SDL_GetWindowID(DW)) == nullptr; });
    }
    Script.Steps.push_back([&] {
      Click(Cancel ? static_cast<TFrameControl*>(Dlg->CancelButton) : Dlg->OkButton, 10, 8);
      return true;
    });
    // A step that never succeeds fails the test and closes the dialog
    // instead of waiting for ever (at the hang guard).
    for (size_t I = 0; I < Script.Steps.size(); ++I) {
      Script.Steps[I] = [Step = Script.Steps[I], I, GiveUp = std::optional<testwait::TDeadline>(), Dlg]() mutable {
        if (Step()) return true;
        if (!GiveUp) GiveUp.emplace();
        if (!GiveUp->Passed()) return false;
        ADD_FAILURE() << "step " << I << " of the dialog script never succeeded";
        Dlg->FormServices->CloseForm(false);
        return true;
      };
    }
    Script.Start();
    const bool R = RunKivShadowDialog(Dlg, Win, Ini, MakeMethod<&ShadowDialogWindow::OnChange>(this));
    EXPECT_TRUE(Script.Done());
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    Dlg->FormServices->Free();
    sdltest::PumpSDL(3);
    Shown = nullptr;
    return R;
  }

  // The newest shown view other than the owner and the dialog.
  TSDLView* NewestOtherView(uint32_t DialogID) {
    const uint32_t Own = sdltest::FormWindowID(Win);
    for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
      TSDLView* V = ViewOf(GetViewWrapper(I));
      if (!V || !V->NativeWindow() || V->WindowID() == Own || V->WindowID() == DialogID) continue;
      if (SDL_GetWindowFlags(static_cast<SDL_Window*>(V->NativeWindow())) & SDL_WINDOW_SHOWN) return V;
    }
    return nullptr;
  }

  // What the spread drop-down showed: its pixels, and where row Row's
  // picture lies in them.
  struct TSpreadShot {
    std::vector<uint32_t> Px;
    int32_t W = 0, H = 0;
    TPoint ImageAt{};
    TSize ImageSize{};
    int32_t RowsWithImage = 0;
    TRef<TImage> Preview;  // the dialog's preview of spread Row
  };
  // Opens the dialog with the fake spread curves, opens the spread combo's
  // drop-down, takes its picture, closes it with Escape and cancels.
  void ShowSpreadDropDown(int32_t Row, TSpreadShot& Shot) {
    auto Ini = MakeRef<TIniList>();
    SPREADCURVETABLE = &ShdWinSpreadTable;
    TKivShadowFrame* Dlg = AllocKivShadowDialog(sot_Object);
    SPREADCURVETABLE = nullptr;
    ASSERT_NE(Dlg, nullptr);
    auto* Combo = dynamic_cast<TComboProp*>(Dlg->SpreadProp);
    ASSERT_TRUE(Combo && Combo->Combo && Combo->Button);
    if (size_t(Row) < Dlg->SpreadImages.size()) Shot.Preview = TRef<TImage>::Share(Dlg->SpreadImages[size_t(Row)]);
    SDL_Window* DW = nullptr;
    TSDLView* Popup = nullptr;
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      DW = SDL_GetWindowFromID(sdltest::FormWindowID(Dlg->FormServices));
      return DW && (SDL_GetWindowFlags(DW) & SDL_WINDOW_SHOWN);
    });
    Script.Steps.push_back([&] {
      const TPoint P = sdltest::FormPoint(Dlg->FormServices, Combo->Button, 30, Combo->Button->Height / 2);
      sdltest::PushMotion(DW, P.X, P.Y);
      sdltest::PushClick(DW, P.X, P.Y);
      return true;
    });
    Script.Steps.push_back([&] { return (Popup = NewestOtherView(SDL_GetWindowID(DW))) != nullptr; });
    Script.Steps.push_back([&] {
      TFrameList* L = Combo->Combo->GetList();
      if (!L || L->GetCount() != SPREADCOUNT) return false;
      // Every row holds a picture before its caption.
      Shot.RowsWithImage = 0;
      TFrameImage* Img = nullptr;
      for (int32_t I = 0; I < L->GetCount(); ++I) {
        TFrameCaption* Cap = L->GetItem(I)->GetCaption();
        for (int32_t K = 0; K < Cap->Children.Count(); ++K)
          if (auto* F = dynamic_cast<TFrameImage*>(Cap->Children.GetControl(K))) {
            ++Shot.RowsWithImage;
            if (I == Row) Img = F;
            break;
          }
      }
      if (!Img) return false;
      sdltest::PumpSDL(3);
      if (!CaptureViewPixels(Popup, Shot.W, Shot.H, Shot.Px)) return false;
      const TPoint A = Img->ClientToAbsolute(0, 0), R = GetRootControl(Img)->ClientToAbsolute(0, 0);
      Shot.ImageAt = {A.X - R.X, A.Y - R.Y};
      Shot.ImageSize = {Img->Width, Img->Height};
      sdltest::PushKey(static_cast<SDL_Window*>(Popup->NativeWindow()), SDL_SCANCODE_ESCAPE);
      return true;
    });
    Script.Steps.push_back([&] { return NewestOtherView(SDL_GetWindowID(DW)) == nullptr; });
    Script.Steps.push_back([&] {
      const TPoint P = sdltest::FormPoint(Dlg->FormServices, Dlg->CancelButton, 10, 8);
      sdltest::PushMotion(DW, P.X, P.Y);
      sdltest::PushClick(DW, P.X, P.Y);
      return true;
    });
    for (size_t I = 0; I < Script.Steps.size(); ++I) {
      Script.Steps[I] = [Step = Script.Steps[I], I, GiveUp = std::optional<testwait::TDeadline>(), Dlg]() mutable {
        if (Step()) return true;
        if (!GiveUp) GiveUp.emplace();
        if (!GiveUp->Passed()) return false;
        ADD_FAILURE() << "step " << I << " of the drop-down script never succeeded";
        Dlg->FormServices->CloseForm(false);
        return true;
      };
    }
    Script.Start();
    EXPECT_FALSE(RunKivShadowDialog(Dlg, Win, Ini.Get(), {}));
    EXPECT_TRUE(Script.Done());
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    Dlg->FormServices->Free();
    sdltest::PumpSDL(3);
  }

  TTempFolder* Tmp = nullptr;
  String SavedIni;
  TDrawFormServices* Win = nullptr;
  TFramePanel* Body = nullptr;
  SDL_Window* Window = nullptr;
  TKivShadowFrame* Shown = nullptr;
  int32_t Changes = 0;
  double LastAngle = 0;
};

}  // namespace

TEST_F(ShadowDialogWindow, OkWritesTheEditedAngleDistanceAndColour) {
  auto Ini = MakeRef<TIniList>();
  Ini->GetIdent(u"ShadowAngle")->SetValue(u"30");
  Ini->GetIdent(u"ShadowDistance")->SetValue(u"2");
  Ini->GetIdent(u"ShadowColor")->SetValue(u"0,0,0");
  Ini->GetIdent(u"ShadowOpacity")->SetValue(u"40");
  const TFColorA Tone = Body->Color;
  // Spread curves as the generated imagery would give them.
  SPREADCURVETABLE = &ShdWinSpreadTable;
  EXPECT_TRUE(Run(Ini.Get(), true, false));
  SPREADCURVETABLE = nullptr;
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"ShadowAngle"), "120");
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"ShadowDistance"), "3.5");
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"ShadowColor"), std::string(FColorAToByteStr(Tone, cfByteList, false).View()));
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"ShadowOpacity"), "40");
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"3DShadow"), "0");
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"ShadowSize"), "16");
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"ShadowSpreadIndex"), "0");
  // Every edit reached the caller at once.
  EXPECT_GT(Changes, 0);
  EXPECT_EQ(LastAngle, 120);
}

TEST_F(ShadowDialogWindow, CancelWritesNothingAndReportsTheOldValues) {
  auto Ini = MakeRef<TIniList>();
  Ini->GetIdent(u"ShadowAngle")->SetValue(u"30");
  Ini->GetIdent(u"ShadowDistance")->SetValue(u"2");
  EXPECT_FALSE(Run(Ini.Get(), false, true));
  ASSERT_EQ(Ini->GetCount(), 2);
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"ShadowAngle"), "30");
  EXPECT_EQ(ShdWinKey(Ini.Get(), u"ShadowDistance"), "2");
  EXPECT_GT(Changes, 1);
  EXPECT_EQ(LastAngle, 30);
}

TEST_F(ShadowDialogWindow, TheSpreadDropDownShowsEachSpreadsPreviewInItsRow) {
  constexpr int32_t Row = 6;
  TSpreadShot Shot;
  ShowSpreadDropDown(Row, Shot);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(Shot.RowsWithImage, SPREADCOUNT);
  ASSERT_FALSE(Shot.Px.empty());
  sdltest::WritePortablePixmap(testing::TempDir() + "shadow_spread_dropdown.ppm", Shot.W, Shot.H, Shot.Px);
  // The row's picture against spread 6's preview: where the preview's pixel
  // and its neighbours two pixels around agree (the picture is drawn
  // smaller, from its half-size level), the shown pixel has their colour.
  ASSERT_TRUE(Shot.Preview);
  TRef<TBitmap> Src = TRef<TBitmap>::Adopt(ConvertBitmap(Shot.Preview->GetOriginalBitmap(), PF_BGRA8, nullptr));
  ASSERT_TRUE(Src);
  ASSERT_GT(Shot.ImageSize.cx, 0);
  auto SrcAt = [&](int32_t X, int32_t Y) {
    TFColorA C;
    Src->GetPixels32({&C, 1}, 0, std::clamp(X, 0, 31), std::clamp(Y, 0, 31), 1);
    return 0xFF000000u | uint32_t(C.R) << 16 | uint32_t(C.G) << 8 | C.B;
  };
  const double K = 32.0 / Shot.ImageSize.cx;
  int Grey = 0, White = 0;
  for (int32_t Y = 0; Y < Shot.ImageSize.cy; ++Y)
    for (int32_t X = 0; X < Shot.ImageSize.cx; ++X) {
      const int32_t SX = int32_t((X + 0.5) * K), SY = int32_t((Y + 0.5) * K);
      const uint32_t Want = SrcAt(SX, SY);
      bool Even = true;
      for (int32_t DY = -2; DY <= 2; ++DY)
        for (int32_t DX = -2; DX <= 2; ++DX) Even = Even && SrcAt(SX + DX, SY + DY) == Want;
      if (!Even) continue;
      sdltest::ExpectPixelNear(Shot.Px, Shot.W, Shot.ImageAt.X + X, Shot.ImageAt.Y + Y, Want,
                               "preview pixel " + std::to_string(X) + "," + std::to_string(Y));
      Grey += (Want & 0xFFFFFF) == 0x808080;
      White += (Want & 0xFFFFFF) == 0xFFFFFF;
    }
  // Both the bars and the white ground were probed.
  EXPECT_GT(Grey, 5);
  EXPECT_GT(White, 5);
}
