/*
 * Turns window bounds into short number lists and back, and puts a window on a work area. Reading
 * goes from ParsePlacementItems through PlacementBounds, which fills gaps with defaults, to
 * SetFormPlacementStr, which fits the result and hands it to the window. Writing goes through
 * GetFormPlacementStr and FormatPlacement. PlacementBounds adds in 64 bits and clamps, so extreme
 * stored numbers do not wrap around.
 */
#include "platform/formservices/FormPlacement.h"

#include <algorithm>
#include <limits>

#include "platform/formservices/FormServices.h"
#include "platform/forms/Screen.h"

namespace {

bool IsSpace(char16_t C) { return C == u' ' || C == u'\t'; }

// One item of [B, E): sign and digits within 32 bits.
bool ReadPlacementInt(const char16_t* B, const char16_t* E, int32_t& V) {
  while (B < E && IsSpace(*B)) ++B;
  while (E > B && IsSpace(E[-1])) --E;
  bool Neg = false;
  if (B < E && (*B == u'-' || *B == u'+')) Neg = *B++ == u'-';
  if (B == E) return false;
  int64_t N = 0;
  for (; B < E; ++B) {
    if (*B < u'0' || *B > u'9') return false;
    N = N * 10 + (*B - u'0');
    // One more than the largest 32-bit value passes here so that -2147483648 can be read; without
    // the minus sign the range test below refuses it. Stopping here also keeps N from overflowing
    // on a long run of digits.
    if (N > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (Neg) N = -N;
  if (N < std::numeric_limits<int32_t>::min() || N > std::numeric_limits<int32_t>::max()) return false;
  V = int32_t(N);
  return true;
}

// cx and cy of the placement rules: the sum in 64 bits, halved toward zero.
int64_t HalfSum(int32_t A, int32_t B) { return (int64_t(A) + B) / 2; }

int32_t Clamp32(int64_t V) {
  return int32_t(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void AppendInt(String& S, int64_t V) {
  if (!S.empty()) S += u',';
  S += Int64ToStr(V);
}

}  // namespace

TPlacementItems ParsePlacementItems(const String& Text) {
  TPlacementItems R;
  const char16_t* P = Text.data();
  const char16_t* End = P + Text.size();
  for (int32_t I = 0; I < TPlacementItems::Count && P <= End; ++I) {
    const char16_t* Sep = std::find(P, End, u',');
    // "10,,x,600" fills items 0 and 3 and leaves 1, 2 and 4 missing.
    R.Has[I] = ReadPlacementInt(P, Sep, R.Value[I]);
    if (Sep == End) break;
    P = Sep + 1;
  }
  return R;
}

String FormatPlacement(const TRect& R, const TRect& WA, bool Maximized) {
  String S;
  AppendInt(S, HalfSum(R.Left, R.Right) - HalfSum(WA.Left, WA.Right));
  AppendInt(S, HalfSum(R.Top, R.Bottom) - HalfSum(WA.Top, WA.Bottom));
  AppendInt(S, RectWidth(R));
  AppendInt(S, RectHeight(R));
  if (Maximized) AppendInt(S, 1);
  return S;
}

TRect PlacementBounds(const String& Text, const TRect& WA, int32_t DefWidth, int32_t DefHeight, bool& Maximized) {
  const TPlacementItems It = ParsePlacementItems(Text);
  int32_t W = It.Get(2, DefWidth), H = It.Get(3, DefHeight);
  // A window of no size could never be seen again.
  if (W <= 0) W = DefWidth;
  if (H <= 0) H = DefHeight;
  // On the work area {0, 0, 1920, 1040}, "0,-20,800,600" gives X = 960 + 0 - 400 = 560 and Y = 520
  // - 20 - 300 = 200, so the bounds become {560, 200, 1360, 800}.
  const int64_t X = HalfSum(WA.Left, WA.Right) + It.Get(0, 0) - W / 2;
  const int64_t Y = HalfSum(WA.Top, WA.Bottom) + It.Get(1, 0) - H / 2;
  Maximized = It.Flag(4);
  const int32_t L = Clamp32(X), T = Clamp32(Y);
  return {L, T, Clamp32(int64_t(L) + W), Clamp32(int64_t(T) + H)};
}

String GetFormPlacementStr(TFormServices* S, const TRect& WA) {
  if (!S) return {};
  const TRect A = IsRectEmpty(WA) ? MainWorkArea() : WA;
  return FormatPlacement(S->GetNormalPos(), A, S->GetMaximized());
}

TRect FitRectToWorkArea(const TRect& R, const TRect& WA) {
  if (IsRectEmpty(WA)) return R;
  const int32_t W = std::min(RectWidth(R), RectWidth(WA)), H = std::min(RectHeight(R), RectHeight(WA));
  // Only the size is compared, so an R that fits is returned even when it lies outside WA;
  // FitFormToWorkArea leaves that case to ToNearestMonitor.
  if (W == RectWidth(R) && H == RectHeight(R)) return R;
  return CenterRectOn(TRect{R.Left, R.Top, R.Left + W, R.Top + H}, WA);
}

TRect WorkAreaOf(const TRect& R) {
  TScreen* Sc = Screen();
  TScreenMonitor* M = Sc ? Sc->FindSuperiorMonitor(R) : nullptr;
  return M ? M->GetWorkAreaRect() : MainWorkArea();
}

void FitFormToWorkArea(TFormServices* S) {
  if (!S) return;
  const TRect B = S->GetBoundsRect();
  const TRect Fitted = FitRectToWorkArea(B, WorkAreaOf(B));
  if (!(Fitted == B)) S->SetBoundsRect(Fitted);
  S->ToNearestMonitor(false);
}

void SetFormPlacementStr(TFormServices* S, const String& Text, const TRect& WA, int32_t DefWidth,
                         int32_t DefHeight) {
  if (!S) return;
  const TRect A = IsRectEmpty(WA) ? MainWorkArea() : WA;
  bool Max = false;
  // Fitted before the window takes it: a stored size no monitor can show
  // would leave no window to see.
  const TRect B = PlacementBounds(Text, A, DefWidth, DefHeight, Max);
  S->SetBoundsRect(FitRectToWorkArea(B, WorkAreaOf(B)));
  // Works on the bounds read back from the window, which may differ from those just asked for.
  FitFormToWorkArea(S);
  // Comes last because TFormPosHelper records no bounds while a form is maximised.
  S->SetMaximized(Max);
}

String FormatFormPos(const TRect& R, bool Maximized) {
  String S;
  AppendInt(S, R.Left);
  AppendInt(S, R.Top);
  AppendInt(S, RectWidth(R));
  AppendInt(S, RectHeight(R));
  // Written in both cases, while FormatPlacement leaves the fifth item out for a window that is
  // not maximised.
  AppendInt(S, Maximized ? 1 : 0);
  return S;
}
