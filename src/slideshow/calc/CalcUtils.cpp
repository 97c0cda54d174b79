/*
 * Supplies the stack operations, the built-in functions and the process-wide function library that
 * the parser looks names up in. The library is a small hash table created on first use: adding
 * goes through a lock, while lookups walk the chains without one and return a counted reference.
 * At exit the chains are emptied, after which lookups find nothing and newly added functions are
 * freed.
 */
#include "slideshow/calc/CalcUtils.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "base/ByteStrUtils.h"
#include "base/Random.h"
#include "base/Threads.h"

void TCalcStack::Grow() {
  // The depth limit is tested only when the storage is full. The exception ends a running command
  // list, whose Exec then returns false.
  if (Count >= MaxCalcStackDepth) throw ECalcStackOverflow();
  Data.resize(Data.empty() ? 8 : Data.size() * 2);
}

TFloatPoint TCalcStack::PopPoint() {
  TFloatPoint P;
  // Y was pushed after X, so it comes off first.
  P.Y = float(Pop());
  P.X = float(Pop());
  return P;
}

bool TCalcFunc::CanOptimize(TCalcStack&, TCalcFunc*& Func) {
  Func = nullptr;
  return false;
}

void TPowerOptFunc::Exec(TCalcStack& Stack) {
  const double B = Stack.Pop();
  Stack.Top = double(std::pow(TExtended(Stack.Top), TExtended(B)));
}

bool TPowerOptFunc::CanOptimize(TCalcStack& Stack, TCalcFunc*& Func) {
  Func = nullptr;
  // During parsing the stack holds only the trailing constants, so Top is the exponent. Writing
  // the test as a negated <= also rejects NaN.
  if (Stack.Count < 1 || !(std::fabs(Stack.Top - 2.0) <= 1e-6)) return false;
  // The lookup returns a reference, which passes to the caller along with Func. If Sqr isn't
  // found, the call stays as it was.
  Func = FindMathFunc(u"Sqr");
  return Func != nullptr;
}

TMathConst* AllocConst(const TByteString& Name, double Value) { return new TMathConst(Name, Value); }

namespace {

// Integer conversions of the library: values the integer type cannot hold
// (and NaN) stay as they are instead of overflowing.
template <class TInt>
double ToIntType(double X) {
  // The upper bound is written as -min because max isn't exact in a double for 64 bits, while 2^63
  // is. For int32_t, 2147483647 is converted and 2147483648 is returned unchanged; NaN fails the
  // comparison and also comes back as it is.
  if (!(X >= double(std::numeric_limits<TInt>::min()) && X < -double(std::numeric_limits<TInt>::min())))
    return X;
  return double(TInt(X));
}

double FnSqr(double X) { return X * X; }
double FnAbs(double X) { return std::fabs(X); }
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double FnRound(double X) { return ToIntType<int64_t>(std::nearbyint(X)); }
double FnTrunc(double X) { return ToIntType<int64_t>(std::trunc(X)); }
double FnCeil(double X) { return ToIntType<int32_t>(std::ceil(X)); }
double FnLerp(double A, double B, double T) { return A + (B - A) * T; }
double FnMin(double A, double B) { return A < B ? A : B; }
double FnMax(double A, double B) { return A > B ? A : B; }
// The remainder runs from 0 to 2147483646, so the quotient covers 0 to 1 with both ends included.
double FnRnd() { return double(Random32() % 2147483647u) / 2147483646.0; }

TExtended FnSin(TExtended X) { return std::sin(X); }
TExtended FnCos(TExtended X) { return std::cos(X); }
TExtended FnTan(TExtended X) { return std::tan(X); }
TExtended FnCotan(TExtended X) { return 1.0 / std::tan(X); }
TExtended FnArcSin(TExtended X) { return std::asin(X); }
TExtended FnArcCos(TExtended X) { return std::acos(X); }
TExtended FnArcTan(TExtended X) { return std::atan(X); }
TExtended FnArcTan2(TExtended Y, TExtended X) { return std::atan2(Y, X); }
TExtended FnHypot(TExtended A, TExtended B) { return std::hypot(A, B); }
TExtended FnSqrt(TExtended X) { return std::sqrt(X); }
// Keeps the sign of X: -1.25 gives -0.25.
TExtended FnFrac(TExtended X) { return X - std::trunc(X); }

constexpr int32_t BucketCount = 16;

// Each bucket heads a chain linked through the functions' own Next field, so a function can be in
// one chain only.
struct TMathLibrary {
  std::atomic<TMathFunc*> Buckets[BucketCount] = {};
  TSysLock Lock;
  bool Finalized = false;

  // Prepends F to its bucket; writers are serialised by Lock, the swap keeps
  // lock-free readers on a consistent chain.
  void Link(TMathFunc* F) {
    KeepForProcessLife(F);  // the library lives until its exit hook
    std::atomic<TMathFunc*>& Head = Buckets[F->Name.GetUTF8HashFoldCase() % BucketCount];
    TMathFunc* Old = Head.load(std::memory_order_acquire);
    do {
      // A failed exchange loads the current head into Old, so Next has to be set again on each
      // attempt. The release order makes Next visible to a reader before F itself is.
      F->Next = Old;
    } while (!Head.compare_exchange_weak(Old, F, std::memory_order_release, std::memory_order_acquire));
  }

  void RegisterBuiltIns() {
    auto B = [](const char* S) { return Data2ByteString(S); };
    Link(new TMathConst(B("Pi"), 3.141592653589793));
    Link(new TMathWrapper1Ext(B("Sin"), FnSin, true));
    Link(new TMathWrapper1Ext(B("Cos"), FnCos, true));
    Link(new TMathWrapper1Ext(B("Tan"), FnTan, true));
    Link(new TMathWrapper1Ext(B("Cotan"), FnCotan, true));
    Link(new TMathWrapper1Ext(B("ArcSin"), FnArcSin, true));
    Link(new TMathWrapper1Ext(B("ArcCos"), FnArcCos, true));
    Link(new TMathWrapper1Ext(B("ArcTan"), FnArcTan, true));
    Link(new TMathWrapper2Ext(B("ArcTan2"), FnArcTan2, true));
    Link(new TMathWrapper2Ext(B("Hypot"), FnHypot, true));
    Link(new TMathWrapper1Ext(B("Sqrt"), FnSqrt, true));
    Link(new TPowerOptFunc(B("Power")));
    Link(new TPowerOptFunc(B("Pow")));
    Link(new TMathWrapper1(B("Sqr"), FnSqr, true));
    Link(new TMathWrapper1(B("Abs"), FnAbs, true));
    Link(new TMathWrapper1Ext(B("Frac"), FnFrac, true));
    Link(new TMathWrapper1(B("Round"), FnRound, true));
    Link(new TMathWrapper1(B("Trunc"), FnTrunc, true));
    Link(new TMathWrapper1(B("Ceil"), FnCeil, true));
    Link(new TMathWrapper3(B("Lerp"), FnLerp, true));
    // Rnd is registered with false, unlike its neighbours: folding it into a constant would repeat
    // one draw for ever.
    Link(new TMathWrapper0(B("Rnd"), FnRnd, false));
    Link(new TMathWrapper2(B("Min"), FnMin, true));
    Link(new TMathWrapper2(B("Max"), FnMax, true));
  }

  template <class Match>
  TCalcFunc* Find(uint32_t Hash, const Match& M) {
    // New functions are prepended, so of two with the same name the one added later is found. The
    // caller owns the reference added here.
    for (TMathFunc* F = Buckets[Hash % BucketCount].load(std::memory_order_acquire); F; F = F->Next)
      if (M(F)) {
        F->_AddRef();
        return F;
      }
    return nullptr;
  }
};

// Made once, never destroyed: the functions are released by the exit hook,
// which runs before the leak report because it is registered after the
// first object was made.
TMathLibrary& Library() {
  static TMathLibrary* L = [] {
    auto* Lib = new TMathLibrary;
    LockEnter(Lib->Lock);
    Lib->RegisterBuiltIns();
    LockLeave(Lib->Lock);
    std::atexit(FinalizeMathLibrary);
    return Lib;
  }();
  return *L;
}

}  // namespace

// Takes over F in either case: it is linked, or freed if the library has already been shut down.
void AddMathFunc(TMathFunc* F) {
  if (!F) return;
  TMathLibrary& L = Library();
  LockEnter(L.Lock);
  if (L.Finalized)
    F->Free();
  else
    L.Link(F);
  LockLeave(L.Lock);
}

TCalcFunc* FindMathFunc(const String& Name) {
  // The bucket was chosen with the hash of the UTF-8 name, so this hash of a String must give the
  // same value for the same name, ignoring case.
  return Library().Find(GetStringHashFoldCase(Name, 1, ByteStrMaxCount),
                        [&](TMathFunc* F) { return F->Name.CompareStringFoldCase(Name) == 0; });
}

TCalcFunc* FindMathFuncEx(const TByteString& Name, int32_t Offs, int32_t Count) {
  // An empty range names nothing, so it is turned away before hashing.
  if (Name.GetSubLen(Offs, Count) <= 0) return nullptr;
  return Library().Find(Name.GetUTF8HashFoldCase(Offs, Count),
                        [&](TMathFunc* F) { return F->Name.CompareFoldCase(Name, Offs, Count) == 0; });
}

void FinalizeMathLibrary() {
  TMathLibrary& L = Library();
  LockEnter(L.Lock);
  // Set under the lock before the chains are emptied, so that a later AddMathFunc can't link a
  // function nobody would release.
  L.Finalized = true;
  for (auto& Head : L.Buckets) {
    TMathFunc* F = Head.exchange(nullptr);
    while (F) {
      // Next is read before Free, because F may no longer exist afterwards.
      TMathFunc* Next = F->Next;
      F->Free();
      F = Next;
    }
  }
  LockLeave(L.Lock);
}
