/*
 * Works out a trim's times in place from the one just edited, so that each case ends with start +
 * length = end.
 */
#include "app/convert/TrimTimes.h"

#include <algorithm>

void CoupleTrimTimes(TTrimTimes& T, TTrimTimeField Edited, int64_t Total) {
  const bool Bounded = Total >= 0;
  auto Limit = [&](int64_t V) { return Bounded ? std::min(V, Total) : V; };
  switch (Edited) {
    case ttfLength:
      T.Length = std::max<int64_t>(T.Length, 0);
      if (!Bounded || T.Start + T.Length <= Total) {
        T.End = T.Start + T.Length;
      } else {
        // Start 55000 and length 8000 in a total of 60000 give end 60000 and start 52000.
        T.End = Total;
        T.Start = std::max<int64_t>(T.End - T.Length, 0);
        T.Length = T.End - T.Start;
      }
      return;
    case ttfStart:
      T.Start = std::max<int64_t>(Limit(T.Start), 0);
      if (T.Start > T.End) T.End = Limit(T.Start + TRIMPUSHGAP);
      T.Length = T.End - T.Start;
      return;
    case ttfEnd:
      T.End = std::max<int64_t>(Limit(T.End), 0);
      if (T.End < T.Start) T.Start = std::max<int64_t>(T.End - TRIMPUSHGAP, 0);
      T.Length = T.End - T.Start;
      return;
  }
}
