#include "toolkit/services/MessageBoxLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

int32_t MAXTEXTWIDTH = 420;

String SplitMessageLine(const String& Text, int32_t MaxWidth, const TMessageTextMeasure& Measure,
                        String& Remainder) {
  Remainder.clear();
  // The places the line may end at, longest first, as cutting one word
  // after another off the end finds them: the whole text, then the start of
  // each word but the first.
  std::vector<size_t> Ends{Text.size()};
  for (size_t I = Text.size();;) {
    const size_t Before = I;
    while (I > 0 && Text[I - 1] == u' ') --I;
    while (I > 0 && Text[I - 1] > u' ') --I;
    if (I == 0 || I == Before) break;
    Ends.push_back(I);
  }
  auto Fits = [&](size_t End) {
    int32_t W = 0;
    Measure(Text.substr(0, End), &W);
    return W <= MaxWidth;
  };
  // The longest end that fits. A longer part of a text is never narrower,
  // so the ends are searched by halves instead of measuring one word less
  // each time (a long paragraph took dozens of text layouts a line). With
  // none fitting, the line is the first word.
  size_t Lo = 0, Hi = Ends.size() - 1;
  if (Fits(Ends[0])) Hi = 0;
  else Lo = 1;
  while (Lo < Hi) {
    const size_t Mid = (Lo + Hi) / 2;
    if (Fits(Ends[Mid])) Hi = Mid;
    else Lo = Mid + 1;
  }
  const size_t End = Ends[std::min(Lo, Ends.size() - 1)];
  Remainder = Text.substr(End);
  return Text.substr(0, End);
}

namespace {

int32_t MsgBoxScaled(double Scale, double V) { return int32_t(std::nearbyint(V * Scale)); }

}  // namespace

TMessageBoxPlaces PlaceMessageBox(const TMessageBoxParts& P) {
  auto S = [&](double V) { return MsgBoxScaled(P.Scale, V); };
  TMessageBoxPlaces R;
  int32_t RowWidth = S(10) + S(10) + std::max<int32_t>(int32_t(P.Buttons.size()) - 1, 0) * S(8);
  for (const TSize& B : P.Buttons) RowWidth += B.cx;
  int32_t TextW = 0, TextH = 0;
  for (const TSize& L : P.Lines) {
    TextW = std::max(TextW, L.cx);
    TextH += L.cy;
  }
  int32_t Block = TextH, X0 = S(16);
  if (P.Image.cx > 0) {
    Block = std::max(P.Image.cy, TextH);
    R.Image = {S(24), S(24) + (Block - P.Image.cy) / 2};
    X0 = S(24) + P.Image.cx + S(16);
  }
  int32_t Y = S(24) + (Block - TextH) / 2;
  for (const TSize& L : P.Lines) {
    R.Lines.push_back({X0, Y});
    Y += L.cy;
  }
  if (!P.Extras.empty()) {
    Block += 1;
    for (const TSize& E : P.Extras) {
      R.Extras.push_back({X0, S(24) + S(15) + Block});
      Block += E.cy;
      TextW = std::max(TextW, E.cx);
    }
  }
  Block += S(24) + S(24);
  int32_t W = std::max(S(250), std::max(X0 + TextW + S(16), RowWidth));
  if (W % 2) ++W;
  if (Block % 2) ++Block;
  R.MainHeight = Block;
  R.RowHeight = P.Buttons.empty() ? 0 : 2 * P.Buttons[0].cy;
  int32_t X = W - S(10);
  R.Buttons.resize(P.Buttons.size());
  for (size_t I = P.Buttons.size(); I-- > 0;) {
    X -= P.Buttons[I].cx;
    R.Buttons[I] = {X, (R.RowHeight - P.Buttons[I].cy) / 2};
    X -= S(8);
  }
  R.Client = {W, Block + R.RowHeight};
  return R;
}
