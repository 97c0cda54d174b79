/*
 * Holds the part of a window's services that does not depend on the concrete window, and the
 * placement arithmetic behind it. The positioning methods read the bounds, work out a new
 * rectangle and hand it to SetBoundsRect, which the implementing class supplies. SetRoot hangs a
 * tag on the root control so that FindFormServices can walk up from a control and come back to the
 * services. Either side may go first, so both Dispose methods cut the link between them. A shared
 * count of live services decides each new one's close mode.
 */
#include "platform/formservices/FormServices.h"

#include <algorithm>
#include <cmath>

#include "base/List.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/KeyNames.h"
#include "platform/forms/Screen.h"
#include "platform/menus/MenuDesc.h"
#include "platform/menus/MenuServices.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/StylesStore.h"

TAllocFormFunc ALLOCFORMFUNC = nullptr;
bool HWACCELERATED = true;

namespace {

int32_t LiveServices = 0;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

// Widened before multiplying, since 65536 x 65536 already exceeds 32 bits.
int64_t AreaOf(const TRect& R) { return IsRectEmpty(R) ? 0 : int64_t(RectWidth(R)) * RectHeight(R); }

}  // namespace

int32_t GetFormServicesCount() { return LiveServices; }

// ---- Root tag -------------------------------------------------------------------------

void TRootTag::Dispose() {
  // The services may have moved on to another tag, so only a link that still points here is
  // cleared.
  if (Services && Services->RootTag == this) Services->RootTag = nullptr;
  Services = nullptr;
  TRefObject::Dispose();
}

// ---- Services -------------------------------------------------------------------------

TFormServices::TFormServices(TFrameFormStyle AStyle) : Style(AStyle) {
  // Tested before the count goes up; afterwards it would never be 0 here.
  CloseMode = LiveServices == 0 ? fcm_Free : fcm_Hide;
  ++LiveServices;
  Events = new TEvents(this, 8);
}

void TFormServices::Dispose() {
  // A destructor does the counting, so the count drops when Dispose ends, even if an event handler
  // raises.
  struct TCountDown {
    ~TCountDown() { --LiveServices; }
  } CountDown;
  // Listeners hear event 0 while Root, RootTag and Events are still set.
  if (Events) Events->Perform(0, nullptr);
  TRefObject::Free(std::exchange(Events, nullptr));
  if (RootTag) RootTag->Services = nullptr;
  RootTag = nullptr;
  TRefObject::Dispose();
}

void TFormServices::SetRoot(TFrameControl* C) {
  if (RootTag && Root) {
    TList* Tags = Root->GetTags();
    // The tag list owns the tag: taking it out hands that reference back.
    if (Tags->Remove(RootTag) >= 0) {
      // Cleared before the release, so the tag's own Dispose does not reach back into these
      // services.
      RootTag->Services = nullptr;
      TRefObject::Free(RootTag);
    }
    RootTag = nullptr;
  }
  Root = C;
  if (C) {
    if (!RootTag) RootTag = new TRootTag(this);
    C->GetTags()->Add(RootTag);
  } else if (RootTag) {
    RootTag->Services = nullptr;
    TRefObject::Free(std::exchange(RootTag, nullptr));
  }
}

TRect GetFormBounds(TFormServices* S) { return S ? S->GetBoundsRect() : NullRect; }

TFormServices* TFormServices::Show() {
  SetFormFlag(fff_Vsible, true);
  return this;
}

void TFormServices::SetMaximized(bool V) {
  if (GetMaximized() != V) SetFormFlag(fff_Maximized, V);
}

void TFormServices::SetFullScreen(bool V) {
  if (GetFullScreen() != V) SetFormFlag(fff_FullScreen, V);
}

bool TFormServices::ShowModal(TFormServices* Owner) {
  // Both windows stay referenced for the run, since either may be closed during it.
  TRef<TFormServices> Hold = TRef<TFormServices>::Share(this);
  TRef<TFormServices> HoldOwner = TRef<TFormServices>::Share(Owner);
  TFormServices* Prev = ModalOwner;
  ModalOwner = Owner;
  if (Owner) ++Owner->ModalLockCount;
  // Declared after the two holds and so destroyed before them: the lock count and ModalOwner are
  // put back while both objects still live. Prev brings back the outer owner after a nested run.
  struct TRestore {
    TFormServices* Self;
    TFormServices* Owner;
    TFormServices* Prev;
    ~TRestore() {
      if (Owner) --Owner->ModalLockCount;
      Self->ModalOwner = Prev;
    }
  } Restore{this, Owner, Prev};
  return ShowModalInt(Owner);
}

TFormServices* TFormServices::SetDefPos() {
  const TRect WA = MainWorkArea();
  if (!IsRectEmpty(WA)) SetBoundsRect(DefaultFormPos(WA));
  return this;
}

TFormServices* TFormServices::SetPos(int32_t X, int32_t Y) {
  const TRect B = GetBoundsRect();
  SetBoundsRect(Bounds(X, Y, RectWidth(B), RectHeight(B)));
  return this;
}

TFormServices* TFormServices::SetSize(int32_t W, int32_t H) {
  const TRect B = GetBoundsRect();
  SetBoundsRect(Bounds(B.Left, B.Top, W, H));
  return this;
}

TFormServices* TFormServices::SetClientSize(int32_t W, int32_t H) {
  const TRect B = GetBoundsRect();
  int32_t DW = 0, DH = 0;
  if (Root) {
    // What the window has beyond its root is kept: an outer 816 x 639 around a root of 800 x 600
    // gives 16 and 39, so asking for 400 x 300 sets 416 x 339. Without a root, W x H becomes the
    // outer size.
    DW = RectWidth(B) - Root->Width;
    DH = RectHeight(B) - Root->Height;
  }
  SetBoundsRect(Bounds(B.Left, B.Top, W + DW, H + DH));
  return this;
}

TFormServices* TFormServices::ToCenterOf(const TRect& R) {
  if (IsRectEmpty(R)) return ToScreenCenter();
  SetBoundsRect(CenterRectOn(GetBoundsRect(), R));
  return this;
}

TFormServices* TFormServices::ToScreenCenter() {
  const TRect WA = MainWorkArea();
  // Without a screen there is nothing to centre on.
  if (!IsRectEmpty(WA)) SetBoundsRect(CenterRectOn(GetBoundsRect(), WA));
  return this;
}

TFormServices* TFormServices::ToNearestMonitor(bool Center) {
  TScreen* Sc = Screen();
  std::vector<TRect> Areas;
  if (Sc)
    for (int32_t I = 0; I < Sc->GetMonitorsCount(); ++I)
      if (TScreenMonitor* M = Sc->GetMonitor(I)) Areas.push_back(M->GetWorkAreaRect());
  TRect Out;
  bool Fallback = false;
  if (NearestMonitorRect(GetBoundsRect(), Areas.data(), int32_t(Areas.size()), Center, Out, Fallback))
    SetBoundsRect(Out);
  else if (Fallback)
    ToScreenCenter();
  return this;
}

void TFormServices::SetFormImage(TImage* Image, bool FreeImage, float) {
  // The image is not shown here, but ownership passed with FreeImage is still honoured.
  if (FreeImage) TRefObject::Free(Image);
}

bool TFormServices::IsModalLock() {
  if (ModalLockCount > 0) return true;
  TMenuServices* M = GetMenu();
  return M && M->IsPopupShown();
}

bool TFormServices::TrackPopupMenu(TMenuDesc* Menu, int32_t X, int32_t Y, bool FreeMenu) {
  TMenuServices* M = Menu ? GetMenu() : nullptr;
  if (!M) {
    if (FreeMenu) TRefObject::Free(Menu);
    return false;
  }
  M->ShowPopup(X, Y, Menu, FreeMenu);
  return true;
}

TMenuDesc* MakeMenu(const String& Name, const String& Items) {
  auto* M = new TMenuDesc(Name);
  // Without this return the loop would add one blank item.
  if (Items.empty()) return M;
  size_t Start = 0;
  for (;;) {
    // With no further comma End becomes the text's length, which ends the loop after this item. A
    // trailing comma still yields a last, blank item.
    const size_t End = std::min(Items.find(u',', Start), Items.size());
    const String Item = Items.substr(Start, End - Start);
    String Parts[3];
    size_t P = 0;
    for (int I = 0; I < 3; ++I) {
      const size_t Bar = std::min(Item.find(u'|', P), Item.size());
      // After the last part P is one past the end, where substr would throw: for "Open" P becomes
      // 5 with a length of 4, and the id and shortcut stay empty.
      if (P <= Item.size()) Parts[I] = Item.substr(P, Bar - P);
      P = Bar + 1;
    }
    M->AddItem(Parts[0], Parts[1], true);
    TShortCut SC;
    if (Str2Shortcut(Parts[2], SC)) M->SetShortcut(SC.Key, SC.Shift, LAST_MENU_ITEM);
    if (End >= Items.size()) break;
    Start = End + 1;
  }
  return M;
}

// ---- Free functions -------------------------------------------------------------------

TFormServices* AllocFrameForm(TFrameFormStyle Style, bool DefPos) {
  if (!ALLOCFORMFUNC) return nullptr;
  TFColor Bk = CL_WHITE;
  if (TStylesStore* S = GetStyles(DARKMODE)) Bk = FColorAToFColor(S->GetRangeColor(0.0f));
  TFormServices* F = ALLOCFORMFUNC(Style, Bk);
  if (F && DefPos) F->SetDefPos();
  return F;
}

TFormServices* AllocFrameFormEx(bool HWAccelerated, TFrameFormStyle Style, bool DefPos) {
  // Old is captured before the assignment below and put back even when the allocation raises.
  struct TRestore {
    bool Old = HWACCELERATED;
    ~TRestore() { HWACCELERATED = Old; }
  } Restore;
  HWACCELERATED = HWAccelerated;
  return AllocFrameForm(Style, DefPos);
}

TFormServices* FindFormServices(TFrameControl* C) {
  if (!C) return nullptr;
  while (C->Parent) C = C->Parent;
  if (auto* Tag = C->FindTag<TRootTag>()) return Tag->Services;
  return nullptr;
}

TRect MainWorkArea() {
  TScreen* S = Screen();
  return S ? S->GetWorkArea() : NullRect;
}

TRect DefaultFormPos(const TRect& WA) {
  // A work area of 1920 x 1040 at (0, 0) gives 288 and 104, so the form spans (288, 104) to (1632,
  // 936).
  const int32_t DX = RoundHalfEven(RectWidth(WA) * 0.15), DY = RoundHalfEven(RectHeight(WA) * 0.1);
  return {WA.Left + DX, WA.Top + DY, WA.Right - DX, WA.Bottom - DY};
}

TRect CenterRectOn(const TRect& B, const TRect& R) {
  const int64_t W = RectWidth(B), H = RectHeight(B);
  // C++ division truncates toward zero, as the placement rules ask.
  const int32_t L = int32_t((int64_t(R.Left) + R.Right - W) / 2), T = int32_t((int64_t(R.Top) + R.Bottom - H) / 2);
  return Bounds(L, T, int32_t(W), int32_t(H));
}

bool NearestMonitorRect(const TRect& B, const TRect* Areas, int32_t Count, bool Center, TRect& Out,
                        bool& Fallback) {
  Fallback = false;
  const int64_t A = AreaOf(B);
  int64_t Best = 0;
  int32_t BestIndex = -1;
  for (int32_t I = 0; I < Count; ++I) {
    TRect C;
    if (!IntersectRect(C, B, Areas[I])) continue;
    const int64_t CA = AreaOf(C);
    // Must come before the comparison with A: for an empty B both areas are 0, and it would pass
    // as wholly on this monitor.
    if (CA == 0) continue;
    if (CA == A) return false;  // wholly on this monitor
    // Strictly greater, so of equal overlaps the first area wins.
    if (CA > Best) {
      Best = CA;
      BestIndex = I;
    }
  }
  if (BestIndex < 0) {
    Fallback = true;
    return false;
  }
  const TRect WA = Areas[BestIndex];
  if (Center) {
    Out = CenterRectOn(B, WA);
    return true;
  }
  const int32_t W = RectWidth(B), H = RectHeight(B);
  int32_t L = B.Left, T = B.Top;
  // On an area from 0 to 1920, a window from 1800 to 2200 moves to 1520. One at least as wide as
  // the area is centred and may stick out on both sides.
  if (RectWidth(WA) > W) {
    if (L < WA.Left)
      L = WA.Left;
    else if (B.Right > WA.Right)
      L = WA.Right - W;
  } else {
    L = int32_t((int64_t(WA.Left) + WA.Right - W) / 2);
  }
  if (RectHeight(WA) > H) {
    if (T < WA.Top)
      T = WA.Top;
    else if (B.Bottom > WA.Bottom)
      T = WA.Bottom - H;
  } else {
    T = int32_t((int64_t(WA.Top) + WA.Bottom - H) / 2);
  }
  // An oversized window that is already centred needs no move; Fallback stays false, so the caller
  // leaves it alone.
  if (L == B.Left && T == B.Top) return false;
  Out = Bounds(L, T, W, H);
  return true;
}
