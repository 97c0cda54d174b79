/*
 * Splits text into runs of one class with a table lookup per character, then works out the
 * embedding level of the runs in place and, from the levels, their visual order. Splitting reports
 * fresh runs whose two class fields agree. ResolveRuns picks a base level and takes the array
 * through the explicit, weak, neutral and implicit passes, which hand their results on in BiDiType
 * and Level. TextBiDiType stays untouched, so GetRunDirectionOverride can compare it with the
 * resolved class. Reorder only reads the levels and therefore has to come after ResolveRuns.
 */
#include "graphics/text/BiDiUtils.h"

#include <algorithm>
#include <array>

#include "base/UTF8.h"

namespace {

// ---- The class table ---------------------------------------------------------
//
// Every code unit is ON except these ranges, applied in this order.

struct TBiDiRange {
  char16_t First, Last;
  uint8_t Class;
};

// The ranges do not overlap at present; if a new one did, the later entry would win. No range
// gives ES, ET, S or B, so the handling of those classes below matters only for runs not made by
// the split functions here.
constexpr TBiDiRange BiDiRanges[] = {
    {0x0020, 0x0020, bdWS}, {0x002C, 0x002C, bdCS}, {0x002E, 0x002F, bdCS}, {0x0030, 0x0039, bdEN},
    {0x0041, 0x005A, bdL},  {0x0061, 0x007A, bdL},  {0x00C0, 0x00F6, bdL},  {0x00F9, 0x02A8, bdL},
    {0x0401, 0x044F, bdL},  {0x0451, 0x045C, bdL},  {0x0300, 0x037F, bdNSM}, {0x0591, 0x05F4, bdR},
    {0x0621, 0x064A, bdAL}, {0x064B, 0x0652, bdNSM}, {0x0660, 0x0669, bdAN}, {0x066E, 0x06D3, bdAL},
    {0x06F0, 0x06F9, bdAN}, {0x202A, 0x202A, bdLRE}, {0x202B, 0x202B, bdRLE}, {0x202C, 0x202C, bdPDF},
    {0x202D, 0x202D, bdLRO}, {0x202E, 0x202E, bdRLO}, {0x202F, 0x202F, bdCS},
};

constexpr std::array<uint8_t, 65536> MakeBiDiTable() {
  std::array<uint8_t, 65536> T{};  // ON is 0
  // The 32-bit counter lets a range end at 0xFFFF; a char16_t would wrap to 0 there and the loop
  // would not end.
  for (const TBiDiRange& R : BiDiRanges)
    for (uint32_t C = R.First; C <= R.Last; ++C) T[C] = R.Class;
  return T;
}

// Built at compile time. The 65536 entries cover every char16_t value, so a code unit indexes it
// unchecked, while a wider code point must be tested first.
constexpr std::array<uint8_t, 65536> WCharBiDiTypes = MakeBiDiTable();

// An empty range passes whatever Start is. The last index is summed in 64 bits so that a huge
// Count cannot wrap: with 5 characters, Start 3 and Count 3 end at 5 and pass, Count 4 ends at 6
// and raises.
void CheckStringRange(const String& S, int32_t Start, int32_t Count) {
  if (Count <= 0) return;
  if (Start < 1 || int64_t(Start) + Count - 1 > int64_t(S.size()))
    throw EBiDiRangeError(u"EBiDiRangeError: range outside the string");
}

// ---- Levels ----------------------------------------------------------------------

int32_t NextOdd(int32_t N) { return (N & 1) ? N + 2 : N + 1; }
// Both helpers answer the nearest level above N of the wanted parity: from 0 the odd one is 1 and
// the even one 2, from 1 they are 3 and 2.
int32_t NextEven(int32_t N) { return (N & 1) ? N + 1 : N + 2; }
uint8_t EmbeddingDirection(int32_t Level) { return (Level & 1) ? bdR : bdL; }

// Has to be negative, since 0 is the class ON.
constexpr int32_t NoClass = -1;

// The explicit pass from From; answers the entries it consumed.
int32_t ResolveExplicit(TRun* Runs, int32_t From, int32_t End, int32_t Level, int32_t Forced) {
  int32_t I = From;
  while (I < End) {
    TRun& R = Runs[I];
    switch (R.BiDiType) {
      case bdRLE:
      case bdRLO:
      case bdLRE:
      case bdLRO: {
        const bool Odd = R.BiDiType == bdRLE || R.BiDiType == bdRLO;
        const int32_t NL = Odd ? NextOdd(Level) : NextEven(Level);
        // A code that would reach level 63 is passed over with its class unchanged. From 61 an
        // even embedding still gets 62, an odd one is refused. As each nested call raises the
        // level, this also bounds the recursion.
        if (NL >= 63) {
          ++I;
          break;
        }
        // Starts from no forced class, so an embedding inside an override does not inherit the
        // override.
        int32_t F = NoClass;
        if (R.BiDiType == bdRLO) F = bdR;
        if (R.BiDiType == bdLRO) F = bdL;
        R.Level = uint16_t(NL);
        // As BN the code itself has no direction of its own, and the later passes can step over
        // it.
        R.BiDiType = bdBN;
        I += 1 + ResolveExplicit(Runs, I + 1, End, NL, F);
        break;
      }
      case bdPDF:
        R.BiDiType = bdBN;
        R.Level = uint16_t(Level);
        if (Level > 1) return I - From + 1;
        ++I;
        break;
      default:
        R.Level = uint16_t(Level);
        // Only BiDiType is forced. BN is spared because the weak and neutral passes rely on it to
        // recognise entries without direction.
        if (Forced != NoClass && R.BiDiType != bdBN) R.BiDiType = uint8_t(Forced);
        ++I;
        break;
    }
  }
  return I - From;
}

// One cell of a state table: the next state, the class this entry gets
// (NoClass: unchanged), whether it joins the pending run, the class the
// pending run gets (NoClass: none; Emb: the embedding direction).
struct TBiDiAction {
  int8_t Next;
  int8_t Set;
  bool Pend;
  int8_t Resolve;
};

constexpr int8_t X = NoClass;
// Lies outside the class values (0 to 18). It is a marker to be translated into L or R before it
// is stored, and only NeutralTable uses it.
constexpr int8_t Emb = 100;

constexpr TBiDiAction S(int8_t N) { return {N, X, false, X}; }
constexpr TBiDiAction SSet(int8_t N, int8_t C) { return {N, C, false, X}; }
constexpr TBiDiAction SPend(int8_t N) { return {N, X, true, X}; }
constexpr TBiDiAction SRes(int8_t N, int8_t P) { return {N, X, false, P}; }
constexpr TBiDiAction SResSet(int8_t N, int8_t P, int8_t C) { return {N, C, false, P}; }
// Closes the pending run and opens a new one with the current entry, as when an ET follows a
// separator that turned out not to stand between digits.
constexpr TBiDiAction SResPend(int8_t N, int8_t P) { return {N, X, true, P}; }

// Columns ON, L, R, AN, EN, AL, NSM, CS, ES, ET (the class values 0 to 9).
constexpr TBiDiAction WeakTable[20][10] = {
    /* 0 after AL */ {S(3), S(2), S(1), S(8), SSet(8, bdAN), SSet(0, bdR), SSet(0, bdR), SSet(3, bdON), SSet(3, bdON), SSet(3, bdON)},
    /* 1 after R */ {S(4), S(2), S(1), S(9), SSet(10, bdEN), SSet(0, bdR), SSet(1, bdR), SSet(4, bdON), SSet(4, bdON), SPend(6)},
    /* 2 after L */ {S(5), S(2), S(1), S(11), SSet(12, bdL), SSet(0, bdR), SSet(2, bdL), SSet(5, bdON), SSet(5, bdON), SPend(7)},
    /* 3 after AL, ON */ {S(3), S(2), S(1), S(8), SSet(8, bdAN), SSet(0, bdR), SSet(3, bdON), SSet(3, bdON), SSet(3, bdON), SSet(3, bdON)},
    /* 4 after R, ON */ {S(4), S(2), S(1), S(9), SSet(10, bdEN), SSet(0, bdR), SSet(4, bdON), SSet(4, bdON), SSet(4, bdON), SPend(6)},
    /* 5 after L, ON */ {S(5), S(2), S(1), S(11), SSet(12, bdL), SSet(0, bdR), SSet(5, bdON), SSet(5, bdON), SSet(5, bdON), SPend(7)},
    /* 6 ET after R */ {SRes(4, bdON), SRes(2, bdON), SRes(1, bdON), SRes(9, bdON), SResSet(10, bdEN, bdEN), SResSet(0, bdON, bdR), SPend(6), SResSet(4, bdON, bdON), SResSet(4, bdON, bdON), SPend(6)},
    /* 7 ET after L */ {SRes(5, bdON), SRes(2, bdON), SRes(1, bdON), SRes(11, bdON), SResSet(12, bdL, bdL), SResSet(0, bdON, bdR), SPend(7), SResSet(5, bdON, bdON), SResSet(5, bdON, bdON), SPend(7)},
    /* 8 EN or AN after AL */ {S(3), S(2), S(1), S(8), SSet(8, bdAN), SSet(0, bdR), SSet(8, bdAN), SPend(13), SSet(3, bdON), SSet(3, bdON)},
    /* 9 AN after R */ {S(4), S(2), S(1), S(9), SSet(10, bdEN), SSet(0, bdR), SSet(9, bdAN), SPend(14), SSet(4, bdON), SPend(6)},
    /* 10 EN after R */ {S(4), S(2), S(1), S(9), SSet(10, bdEN), SSet(0, bdR), SSet(10, bdEN), SPend(15), SPend(15), SSet(18, bdEN)},
    /* 11 AN after L */ {S(5), S(2), S(1), S(11), SSet(12, bdL), SSet(0, bdR), SSet(11, bdAN), SPend(16), SSet(5, bdON), SPend(7)},
    /* 12 EN after L */ {S(5), S(2), S(1), S(11), SSet(12, bdL), SSet(0, bdR), SSet(12, bdL), SPend(17), SPend(17), SSet(19, bdL)},
    /* 13 CS after 8 */ {SRes(3, bdON), SRes(2, bdON), SRes(1, bdON), SRes(8, bdAN), SResSet(8, bdAN, bdAN), SResSet(0, bdON, bdR), SResSet(3, bdON, bdON), SResSet(3, bdON, bdON), SResSet(3, bdON, bdON), SResSet(3, bdON, bdON)},
    /* 14 CS after AN after R */ {SRes(4, bdON), SRes(2, bdON), SRes(1, bdON), SRes(9, bdAN), SResSet(10, bdON, bdEN), SResSet(0, bdON, bdR), SResSet(4, bdON, bdON), SResSet(4, bdON, bdON), SResSet(4, bdON, bdON), SResPend(6, bdON)},
    /* 15 CS or ES after EN after R */ {SRes(4, bdON), SRes(2, bdON), SRes(1, bdON), SRes(9, bdON), SResSet(10, bdEN, bdEN), SResSet(0, bdON, bdR), SResSet(4, bdON, bdON), SResSet(4, bdON, bdON), SResSet(4, bdON, bdON), SResPend(6, bdON)},
    /* 16 CS after AN after L */ {SRes(5, bdON), SRes(2, bdON), SRes(1, bdON), SRes(11, bdAN), SResSet(12, bdON, bdL), SResSet(0, bdON, bdR), SResSet(5, bdON, bdON), SResSet(5, bdON, bdON), SResSet(5, bdON, bdON), SResPend(7, bdON)},
    /* 17 CS or ES after EN after L */ {SRes(5, bdON), SRes(2, bdON), SRes(1, bdON), SRes(11, bdON), SResSet(12, bdL, bdL), SResSet(0, bdON, bdR), SResSet(5, bdON, bdON), SResSet(5, bdON, bdON), SResSet(5, bdON, bdON), SResPend(7, bdON)},
    /* 18 ET after EN after R */ {S(4), S(2), S(1), S(9), SSet(10, bdEN), SSet(0, bdR), SSet(18, bdEN), SSet(4, bdON), SSet(4, bdON), SSet(18, bdEN)},
    /* 19 ET after EN after L */ {S(5), S(2), S(1), S(11), SSet(12, bdL), SSet(0, bdR), SSet(19, bdL), SSet(5, bdON), SSet(5, bdON), SSet(19, bdL)},
};

// Columns ON, L, R, AN, EN.
constexpr TBiDiAction NeutralTable[6][5] = {
    /* 0 after R */ {SPend(2), S(1), S(0), S(0), S(0)},
    /* 1 after L */ {SPend(3), S(1), S(0), S(4), SSet(1, bdL)},
    /* 2 neutrals after R */ {SPend(2), SRes(1, Emb), SRes(0, bdR), SRes(0, bdR), SRes(0, bdR)},
    /* 3 neutrals after L */ {SPend(3), SRes(1, bdL), SRes(0, Emb), SRes(4, Emb), SResSet(1, bdL, bdL)},
    /* 4 AN after L */ {SPend(5), S(1), S(0), S(4), SSet(1, bdL)},
    /* 5 neutrals after AN after L */ {SPend(5), SRes(1, Emb), SRes(0, bdR), SRes(4, bdR), SRes(1, Emb)},
};

// Rewrites the Count entries just before index Before, which is the entry being looked at or the
// end of the range. BN entries counted in between are rewritten with them.
void SetPending(TRun* Runs, int32_t Before, int32_t Count, uint8_t Class) {
  for (int32_t I = Before - Count; I < Before; ++I) Runs[I].BiDiType = Class;
}

void ResolveWeak(TRun* Runs, int32_t Start, int32_t End, int32_t BaseLevel) {
  // The text before the range counts as strong text of the base direction: with an even base a
  // leading EN is read as following L and becomes L, with an odd base it stays EN.
  const int32_t StartState = (BaseLevel & 1) ? 1 : 2;
  int32_t State = StartState;
  int32_t Pending = 0;
  for (int32_t I = Start; I < End; ++I) {
    TRun& R = Runs[I];
    if (R.BiDiType == bdBN) {
      // A BN next to an entry off the base level marks a level boundary. Other BN entries leave
      // the state alone and are only counted, so EN, CS, BN, EN after R still reads as one number
      // and both middle entries become EN.
      const bool Edge = I + 1 < End && Runs[I + 1].BiDiType != bdBN && Runs[I + 1].Level != BaseLevel;
      if (!Edge) {
        ++Pending;
        continue;
      }
      // The boundary entry becomes strong text in the direction of the level that follows, so the
      // next entries are resolved as if they came after such text. Its own level is raised if
      // needed, never lowered.
      const int32_t NL = Runs[I + 1].Level;
      R.BiDiType = EmbeddingDirection(NL);
      if (NL > BaseLevel) R.Level = uint16_t(NL);
    }
    // Must come before the next test and the table lookup: these classes lie above ET, the last
    // column of WeakTable.
    if (R.BiDiType == bdS || R.BiDiType == bdWS || R.BiDiType == bdB) R.BiDiType = bdON;
    // What is left above BN is a formatting code the explicit pass did not convert. It has no
    // column either, so the state starts afresh behind it.
    if (R.BiDiType > bdBN) {
      State = StartState;
      continue;
    }
    // With an odd base, R, EN, CS, EN runs through states 1, 10 and 15: the CS waits there, and
    // the second EN resolves it to EN and returns to state 10. Were the last entry an L, the CS
    // would become ON.
    const TBiDiAction& A = WeakTable[State][R.BiDiType];
    if (A.Resolve != X) SetPending(Runs, I, std::min(Pending, I - Start), uint8_t(A.Resolve));
    if (A.Resolve != X || A.Pend) Pending = 0;
    if (A.Set != X) R.BiDiType = uint8_t(A.Set);
    if (A.Pend) ++Pending;
    State = A.Next;
  }
  // A separator still waiting for a digit when the range ends keeps the class CS, which the
  // neutral pass has no column for. As ON it is resolved like other neutrals.
  for (int32_t I = End - 1; I > Start && Runs[I].BiDiType == bdCS; --I) Runs[I].BiDiType = bdON;
}

void ResolveNeutral(TRun* Runs, int32_t Start, int32_t End, int32_t BaseLevel) {
  int32_t State = (BaseLevel & 1) ? 0 : 1;
  int32_t Pending = 0;
  int32_t Level = BaseLevel;
  auto Resolve = [&](const TBiDiAction& A, int32_t Before) {
    if (A.Resolve == X) return;
    // The embedding direction comes from Level, which still belongs to the entry before the
    // current one because the loop updates it last. For R, ON, L the ON becomes L at level 0 and R
    // at level 1.
    const uint8_t C = A.Resolve == Emb ? EmbeddingDirection(Level) : uint8_t(A.Resolve);
    SetPending(Runs, Before, std::min(Pending, Before - Start), C);
    Pending = 0;
  };
  for (int32_t I = Start; I < End; ++I) {
    TRun& R = Runs[I];
    if (R.BiDiType == bdBN) {
      // Counted only when neutrals are waiting, so that the stretch to rewrite stays contiguous;
      // any other BN keeps its class.
      if (Pending != 0) ++Pending;
      continue;
    }
    if (R.BiDiType > bdEN) continue;
    const TBiDiAction& A = NeutralTable[State][R.BiDiType];
    Resolve(A, I);
    if (A.Set != X) R.BiDiType = uint8_t(A.Set);
    if (A.Pend) ++Pending;
    State = A.Next;
    Level = R.Level;
  }
  // The end of the range acts as a strong character in the direction of the last level seen, which
  // settles trailing neutrals. In the other states the L and R columns resolve nothing.
  Resolve(NeutralTable[State][EmbeddingDirection(Level)], End);
}

// Moves each directional run to a level that fits its class: at level 0 an R goes to 1 and a
// number to 2, at level 1 an L or a number goes to 2. Other classes keep their level.
void ResolveImplicit(TRun* Runs, int32_t Start, int32_t End) {
  for (int32_t I = Start; I < End; ++I) {
    TRun& R = Runs[I];
    const bool Odd = R.Level & 1;
    switch (R.BiDiType) {
      case bdL:
        if (Odd) R.Level += 1;
        break;
      case bdR:
        if (!Odd) R.Level += 1;
        break;
      case bdAN:
      case bdEN:
        R.Level += Odd ? 1 : 2;
        break;
      default:
        break;
    }
  }
}

}  // namespace

uint8_t GetBiDiClass(char16_t C) { return WCharBiDiTypes[C]; }

// Marks never end a run, they join the one before. As the class starts at L, marks at the very
// beginning are reported as an L run if another class follows.
int32_t Text2Run(const String& S, int32_t Start, int32_t Count, const TOnRun& OnRun) {
  if (!OnRun || Count <= 0) return 0;
  CheckStringRange(S, Start, Count);
  uint8_t Cur = bdL;
  int32_t RunStart = Start;
  const int32_t End = Start + Count;
  for (int32_t I = Start; I < End; ++I) {
    const uint8_t T = WCharBiDiTypes[S[size_t(I - 1)]];
    if (T == bdNSM) continue;
    if (T != Cur) {
      // The test avoids an empty L run when the first character already has another class.
      if (I > RunStart) OnRun(RunStart, I - RunStart, TRun{0, Cur, Cur});
      RunStart = I;
    }
    Cur = T;
  }
  if (End > RunStart) OnRun(RunStart, End - RunStart, TRun{0, Cur, Cur});
  return Count;
}

int32_t Text2RunU(const std::string& S, int32_t Start, int32_t Count, const TOnRun& OnRun) {
  if (!OnRun || Count <= 0) return 0;
  uint8_t Cur = bdL;
  int32_t RunStart = Start;
  int Pos = Start;
  int32_t Used = 0;
  while (Used < Count) {
    const int At = Pos;
    const uint32_t C = UCharOrd(S, Pos);
    if (Pos <= At) break;  // outside the string: nothing more to read
    // Counts the bytes UCharOrd moved over, so a character that begins inside the range counts
    // whole and the result can exceed Count.
    Used += Pos - At;
    const uint8_t T = C <= 0xFFFF ? WCharBiDiTypes[C] : uint8_t(bdON);
    if (T == bdNSM) continue;
    if (T != Cur) {
      if (At > RunStart) OnRun(RunStart, At - RunStart, TRun{0, Cur, Cur});
      RunStart = At;
    }
    Cur = T;
  }
  if (Pos > RunStart) OnRun(RunStart, Pos - RunStart, TRun{0, Cur, Cur});
  return Used;
}

int32_t Text2RunEx(const String& S, int32_t Start, int32_t Count, const TOnRunEx& OnRunEx, bool SeparateMarks) {
  // Moving Start up does not shorten Count: Start -3 with Count 5 covers characters 1 to 5.
  if (Start < 2) Start = 1;
  const int64_t Avail = int64_t(S.size()) - Start + 1;
  if (Count > Avail) Count = int32_t(std::max<int64_t>(Avail, 0));
  if (!OnRunEx || Count < 1) return 0;
  const int32_t End = Start + Count;
  TRunEx Run;
  Run.Start = Start;
  // The class starts from the first character rather than from L, so leading marks can take the
  // class of what follows. A mark and a Hebrew letter give one R run of 2, or two runs with
  // SeparateMarks.
  uint8_t Cls = WCharBiDiTypes[S[size_t(Start - 1)]];
  for (int32_t I = Start + 1; I < End; ++I) {
    const uint8_t T = WCharBiDiTypes[S[size_t(I - 1)]];
    if (T == Cls || (T == bdNSM && !SeparateMarks)) continue;
    if (Cls == bdNSM && !SeparateMarks) {
      Cls = T;  // marks at the start join the first real run
      continue;
    }
    Run.Count = I - Run.Start;
    Run.Run = TRun{0, Cls, Cls};
    OnRunEx(S, Run);
    Run.Start = I;
    Cls = T;
  }
  Run.Count = End - Run.Start;
  Run.Run = TRun{0, Cls, Cls};
  OnRunEx(S, Run);
  return Count;
}

// Digits, spaces and punctuation are passed over, so "12" before a Hebrew letter gives 1.
int32_t GetStringBaseLevel(const String& S, int32_t Start, int32_t Count) {
  CheckStringRange(S, Start, Count);
  for (int32_t I = Start; I < Start + Count; ++I) {
    const uint8_t T = WCharBiDiTypes[S[size_t(I - 1)]];
    if (T == bdL) return 0;
    if (T == bdR || T == bdAL) return 1;
  }
  return 0;
}

// BiDiType is both input and output, so resolving the same runs twice would start from rewritten
// classes. Exceptions end here: a bad range or null Runs gives 0, the same answer as an empty
// range.
int32_t ResolveRuns(TRun* Runs, int32_t RunsLength, int32_t Start, int32_t Count, TRunDirectionOverride Override) {
  try {
    if (Count <= 0) return 0;
    if (!Runs || Start < 0 || int64_t(Start) + Count > RunsLength) throw EBiDiRangeError();
    const int32_t End = Start + Count;
    int32_t Base = 0;
    int32_t Forced = NoClass;
    switch (Override) {
      case rdeL2R: Base = 2; break;
      case rdeR2L: Base = 1; break;
      case rdoL2R: Base = 2; Forced = bdL; break;
      case rdoR2L: Base = 1; Forced = bdR; break;
      default:
        // The first strong run sets the base, as GetStringBaseLevel does for characters; without
        // one it stays 0.
        for (int32_t I = Start; I < End; ++I) {
          const uint8_t T = Runs[I].BiDiType;
          if (T == bdL) break;
          if (T == bdR || T == bdAL) {
            Base = 1;
            break;
          }
        }
        break;
    }
    // The order is fixed. The weak pass needs the levels and BN marks, the neutral pass has
    // columns only for ON, L, R, AN and EN, and the implicit pass changes levels the others still
    // compare with the base.
    ResolveExplicit(Runs, Start, End, Base, Forced);
    ResolveWeak(Runs, Start, End, Base);
    ResolveNeutral(Runs, Start, End, Base);
    ResolveImplicit(Runs, Start, End);
    return Count;
  } catch (...) {
    return 0;
  }
}

int32_t Reorder(const TRun* Runs, int32_t RunsLength, int32_t Start, int32_t Count, int32_t* Order,
                int32_t OrderLength) {
  if (Count <= 0) return 0;
  if (OrderLength < Count) throw EBiDiRangeError(u"EBiDiRangeError: order shorter than the runs");
  if (Start < 0 || int64_t(Start) + Count > RunsLength) throw EBiDiRangeError(u"EBiDiRangeError: runs outside the array");
  int32_t MaxLevel = 0;
  for (int32_t I = 0; I < Count; ++I) {
    // Entries are indices into the whole Runs array, not offsets from Start.
    Order[I] = Start + I;
    MaxLevel = std::max<int32_t>(MaxLevel, Runs[Start + I].Level);
  }
  // Reverses every stretch at level K or above, from the highest level down. Levels 1, 2, 2 give
  // the order 0, 2, 1 and then 1, 2, 0. The stretches can be found from the logical levels because
  // higher ones lie inside lower ones. Going down to 1 matters for base 2 too: two runs at level 2
  // are reversed twice and keep their order.
  for (int32_t K = MaxLevel; K >= 1; --K) {
    int32_t I = 0;
    while (I < Count) {
      if (Runs[Start + I].Level < K) {
        ++I;
        continue;
      }
      int32_t J = I;
      while (J < Count && Runs[Start + J].Level >= K) ++J;
      std::reverse(Order + I, Order + J);
      I = J;
    }
  }
  return Count;
}

// An override is needed only where resolution went against the original class, such as an ON run
// between Hebrew that became R. A run not yet resolved gives rdoNone, since both fields are equal.
TRunDirectionOverride GetRunDirectionOverride(const TRun& Run) {
  if (Run.TextBiDiType == bdR || Run.TextBiDiType == bdAL) return Run.BiDiType == bdL ? rdoL2R : rdoNone;
  return Run.BiDiType == bdR ? rdoR2L : rdoNone;
}
