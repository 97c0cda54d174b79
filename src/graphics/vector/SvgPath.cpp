/*
 * Reads path text in one pass: the loop in ParseSvgPath takes a command letter or an implied
 * repetition, settles the item kind, then reads and appends the points one by one. TSvgReader
 * holds the position and parses the numbers. Its Pos is also what Fail reports, so a failing
 * ReadNumber must leave Pos at the place to be named. The current point, the point before it and
 * the last letter carry over from one command to the next.
 */
#include "graphics/vector/SvgPath.h"

#include <charconv>
#include <string>

namespace {

bool IsSvgSpace(char16_t C) { return C <= 32; }
bool IsSvgDigit(char16_t C) { return C >= u'0' && C <= u'9'; }
bool IsSvgNumberChar(char16_t C) {
  return IsSvgDigit(C) || C == u'+' || C == u'-' || C == u'.' || C == u'e' || C == u'E';
}

// One call's reading state; positions are 0-based here and reported 1-based.
class TSvgReader {
public:
  TSvgReader(const String& Text) : FText(Text) {}

  size_t Pos = 0;

  bool AtEnd() const { return Pos >= FText.size(); }
  // Does not test the position, so AtEnd must have been ruled out first.
  char16_t Peek() const { return FText[Pos]; }
  void SkipSpace() {
    while (Pos < FText.size() && IsSvgSpace(FText[Pos])) ++Pos;
  }

  // Reads one number; on failure Pos is where reading stopped.
  bool ReadNumber(float& Value) {
    SkipSpace();
    const size_t Start = Pos;
    // The whole run of number characters is taken first and must then form one number to its end.
    size_t End = Start;
    while (End < FText.size() && IsSvgNumberChar(FText[End])) ++End;
    if (End == Start) return false;
    // The valid prefix of the run: sign, digits, point, digits, exponent.
    size_t P = Start;
    if (FText[P] == u'+' || FText[P] == u'-') ++P;
    size_t Digits = 0;
    while (P < End && IsSvgDigit(FText[P])) ++P, ++Digits;
    if (P < End && FText[P] == u'.') {
      ++P;
      while (P < End && IsSvgDigit(FText[P])) ++P, ++Digits;
    }
    if (Digits == 0) {
      Pos = Start;
      return false;
    }
    if (P < End && (FText[P] == u'e' || FText[P] == u'E')) {
      size_t Q = P + 1;
      if (Q < End && (FText[Q] == u'+' || FText[Q] == u'-')) ++Q;
      size_t ExpDigits = 0;
      while (Q < End && IsSvgDigit(FText[Q])) ++Q, ++ExpDigits;
      if (ExpDigits == 0) {
        Pos = P;
        return false;
      }
      P = Q;
    }
    // Something is left over in the run: in "1-2" the prefix ends before the minus, and Pos stays
    // there.
    if (P != End) {
      Pos = P;
      return false;
    }
    std::string Ascii;
    Ascii.reserve(End - Start);
    // std::from_chars accepts no leading plus, so it is left out. The run holds ASCII characters
    // only, so narrowing to char loses nothing.
    for (size_t I = FText[Start] == u'+' ? Start + 1 : Start; I < End; ++I) Ascii.push_back(char(FText[I]));
    double D = 0;
    const auto [Ptr, Ec] = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), D);
    if (Ec == std::errc::result_out_of_range) {
      // Too small to tell from zero reads as zero; too large is no number.
      const size_t E = Ascii.find_first_of("eE");
      // At least one exponent digit was found above, so E + 1 is inside the string.
      if (E == std::string::npos || Ascii[E + 1] != '-') {
        Pos = Start;
        return false;
      }
      D = 0;
    } else if (Ec != std::errc() || Ptr != Ascii.data() + Ascii.size()) {
      Pos = Start;
      return false;
    }
    Value = float(D);
    Pos = End;
    SkipSpace();
    // One comma belongs to the number before it; a second one makes the next ReadNumber fail.
    if (Pos < FText.size() && FText[Pos] == u',') ++Pos;
    return true;
  }

private:
  const String& FText;
};

enum TSvgCoordMode { scm_XY, scm_X, scm_Y };

}  // namespace

int32_t ParseSvgPath(const String& Text, TPath& Path, int32_t Flags) {
  TSvgReader R(Text);
  const bool Chained = Flags > 0;
  TFloatPoint Cur{0, 0};
  TFloatPoint Base{0, 0};
  TFloatPoint PrevCtrl{0, 0};
  int32_t Kind = pk_Move;
  char16_t Letter = 0;
  char16_t PrevLetter = 0;
  bool MoveRequired = true;
  bool Smooth = false;
  auto Fail = [&]() { return int32_t(R.Pos + 1); };

  for (;;) {
    R.SkipSpace();
    if (R.AtEnd()) return 0;
    TSvgCoordMode Mode = scm_XY;
    PrevLetter = Letter;
    Letter = R.Peek();
    ++R.Pos;
    // S and T depend on the command before them, whose kind the switch overwrites.
    const int32_t KindBefore = Kind;
    switch (Letter) {
      case u'M': case u'm': Kind = pk_Move; break;
      case u'L': case u'l': Kind = pk_Line; break;
      case u'H': case u'h': Kind = pk_Line; Mode = scm_X; break;
      case u'V': case u'v': Kind = pk_Line; Mode = scm_Y; break;
      case u'C': case u'c': Kind = pk_Cubic; break;
      case u'Q': case u'q': Kind = pk_Quad; break;
      case u'S': case u's':
      case u'T': case u't':
        if (KindBefore < pk_Line || KindBefore > pk_Cubic) return Fail();
        Kind = (Letter == u'S' || Letter == u's') ? pk_Cubic : pk_Quad;
        Smooth = true;
        break;
      case u'Z': case u'z': Kind = pk_Close; break;
      default:
        // The character is no command letter and may be the start of a number, so it is put back
        // for ReadNumber.
        --R.Pos;
        if (MoveRequired) return Fail();
        if (Letter == u'-' || Letter == u'.' || IsSvgDigit(Letter)) {
          // An implicit repetition of the previous command; pairs after a
          // move are lines.
          if (Kind == pk_Move) {
            Kind = pk_Line;
            // The case of the letter is kept because it decides between relative and absolute: "m1
            // 2 3 4" reads as "m1 2 l3 4".
            Letter = PrevLetter == u'm' ? u'l' : u'L';
          } else {
            Letter = PrevLetter;
          }
        } else {
          return Fail();
        }
        break;
    }
    if (MoveRequired) {
      if (Kind != pk_Move) return Fail();
      MoveRequired = false;
    }
    if (Kind == pk_Close) {
      // Z appends no item. It only demands that a move come next, so "ZZ" is an error.
      MoveRequired = true;
      continue;
    }
    const bool Relative = Letter >= u'a' && Letter <= u'z';
    Base = Cur;
    // Apart from a move, the kind's value is also its number of points: 1 for a line, 2 for a
    // quadratic and 3 for a cubic curve.
    const int32_t Points = Kind == pk_Move ? 1 : Kind;
    for (int32_t J = 0; J < Points; ++J) {
      if (Smooth) {
        // The first control point is the previous one mirrored at the current point: with Cur
        // (10,0) and PrevCtrl (8,3) it is (12,-3). It takes no text, so S reads two pairs and T
        // one. Base stays at the start point, to which the next relative pair refers.
        Cur = {2 * Cur.X - PrevCtrl.X, 2 * Cur.Y - PrevCtrl.Y};
        PrevCtrl = Base;
        Smooth = false;
      } else {
        // Saved before each point is read, so after a curve this holds its last control point,
        // ready for a following S or T.
        PrevCtrl = Cur;
        float V = 0;
        if (Mode != scm_Y) {
          if (!R.ReadNumber(V)) return Fail();
          Cur.X = Relative ? Base.X + V : V;
        }
        if (Mode != scm_X) {
          if (!R.ReadNumber(V)) return Fail();
          Cur.Y = Relative ? Base.Y + V : V;
        }
        // From (0,0), "c1 1 2 2 3 3" ends at (6,6) when chained, since each pair adds to the last,
        // and at (3,3) otherwise.
        if (Chained) Base = Cur;
      }
      // A cubic's points are written with kinds 3, 2 and 1, so an item's kind tells how many
      // points of its group are left, itself included.
      AddPathItem(Path, Cur.X, Cur.Y, Kind == pk_Move ? pk_Move : Kind - J);
    }
  }
}
