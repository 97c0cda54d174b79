/*
 * Computes selections and drop sides from the arguments alone, without touching a view, so the
 * caller has to apply the result itself.
 */
#include "toolkit/lists/ItemViewRules.h"

#include <algorithm>

std::vector<bool> ItemClickSelection(const std::vector<bool>& Current, const std::vector<bool>& Stored, int32_t Index,
                                     int32_t Anchor, bool CurrentSelected, TShiftState K, bool MultiSelect) {
  const int32_t N = int32_t(Current.size());
  const bool Valid = Index >= 0 && Index < N;
  std::vector<bool> R(size_t(N), false);
  if (!MultiSelect) {
    if (Valid) R[size_t(Index)] = K == SELKEYXOR ? !Current[size_t(Index)] : true;
    return R;
  }
  if (Valid) R[size_t(Index)] = true;
  // The clamps keep the range inside the list: Anchor -1 with Index 3 gives 0 to 3, and an empty
  // list gives 0 to -1, so the loops do not run.
  const int32_t From = std::max(std::min(Index, Anchor), 0);
  const int32_t To = std::min(std::max(Anchor, Index), N - 1);
  if (K == (SELKEYXOR | SELKEYADD)) {
    R = Current;
    for (int32_t I = From; I <= To; ++I) R[size_t(I)] = CurrentSelected;
  } else if (K == SELKEYADD) {
    if (Index == -1) R = Current;
    else
      for (int32_t I = From; I <= To; ++I) R[size_t(I)] = true;
  } else if (K == SELKEYXOR) {
    // R holds just the clicked item here, so the others take their stored state: Stored {1,0,1}
    // with Index 2 gives {1,0,0}.
    for (int32_t I = 0; I < N; ++I) R[size_t(I)] = R[size_t(I)] != (size_t(I) < Stored.size() && Stored[size_t(I)]);
  }
  return R;
}

bool ItemBandSelected(bool Stored, bool Hit, TShiftState K) {
  if (K == SELKEYADD) return Stored || Hit;
  if (K == SELKEYXOR) return Hit != Stored;
  return Hit;
}

TItemBind ItemBindAt(int32_t X, int32_t W) {
  if (X < CBINDDISTANCE) return ibNone;
  if (X < W / 2) return ibBefore;
  if (X < W - CBINDDISTANCE) return ibAfter;
  return ibNone;
}
