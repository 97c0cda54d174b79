// The filter a show's resolved transition makes, by kind and flags.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "slideshow/engine/KivTypes.h"
#include "slideshow/transitions/FilterSelection.h"
#include "slideshow/transitions/FrontFilters.h"
#include "slideshow/transitions/OverturnFilter.h"
#include "slideshow/transitions/PlainFilters.h"
#include "slideshow/transitions/TwoSlidesFilter.h"

namespace {

// Builds an array of N flags with the listed positions set, so SelFlags({0, 2}, 5) is true, false,
// true, false, false. N is part of the test input, since some rows are refused for their length
// alone. Every position must be below N because operator[] does not check it.
std::vector<bool> SelFlags(std::initializer_list<int> Set, size_t N) {
  std::vector<bool> F(N, false);
  for (int I : Set) F[size_t(I)] = true;
  return F;
}

// One row of the selection table. It is an aggregate whose last two fields have defaults, so rows
// stop after Class when the filter runs forwards and has no direction to compare.
struct TSelCase {
  const char* Name;
  int32_t Kind;
  std::vector<bool> Flags;
  std::vector<int32_t> Ints;
  // The class made ("" for none), its Reverse and, where it has one, its
  // direction or start.
  std::string Class;
  bool Reverse = false;
  // What this is compared with depends on the class made: Direction for slide, push, flip and
  // swap, StartPos for the diagonals, and Spread for the mosaic. For other classes it is not
  // looked at.
  int32_t Direction = 0;
};

// Names the class by trying casts in order. A dynamic_cast also succeeds for a base class, so a
// derived class has to be tried before its base. "other" matches no row, which makes an unlisted
// class fail the comparison.
std::string SelClass(TDrawFilter* F) {
  if (!F) return "";
  if (dynamic_cast<TCircleFilter*>(F)) return "circle";
  if (dynamic_cast<TRhombFilter*>(F)) return "rhomb";
  if (dynamic_cast<TSquareFilter*>(F)) return "square";
  if (dynamic_cast<THLines*>(F)) return "hlines";
  if (dynamic_cast<TVLines*>(F)) return "vlines";
  if (dynamic_cast<TDiagLines*>(F)) return "diag";
  if (dynamic_cast<TRandomFilter*>(F)) return "mosaic";
  if (dynamic_cast<TPushSlideFilter*>(F)) return "push";
  if (dynamic_cast<TSlideFilter*>(F)) return "slide";
  if (dynamic_cast<TAlphaFilter*>(F)) return "dissolve";
  if (dynamic_cast<TOverturnFilter*>(F)) return "flip";
  if (dynamic_cast<TTwoSlidesFilter*>(F)) return "swap";
  return "other";
}

class FilterSelection : public testing::TestWithParam<TSelCase> {};

TEST_P(FilterSelection, KindAndFlags) {
  const TSelCase& C = GetParam();
  TRef<TKivEffect> E = MakeRef<TKivEffect>(C.Kind);
  E->Flags = C.Flags;
  E->IntParams = C.Ints;
  TDrawFilter* F = GetEffectFilter({0, 0, 200, 100}, E.Get(), 2000, 0.1, nullptr);
  EXPECT_EQ(SelClass(F), C.Class);
  // Rows with an empty Class end at the comparison above; the checks below need an object.
  if (F) {
    EXPECT_EQ(F->Reverse, C.Reverse);
    EXPECT_EQ(F->MaxPhase, 2000);
    // The softness is a fraction of the rectangle: 0.1 of 200 gives 20, where 0.1 of the 100
    // height would give 10.
    EXPECT_FLOAT_EQ(F->SoftWidth, 20);
    if (auto* S = dynamic_cast<TSlideFilter*>(F)) {
      EXPECT_EQ(S->Direction, C.Direction);
    }
    if (auto* P = dynamic_cast<TPushFilter*>(F)) {
      EXPECT_EQ(P->Direction, C.Direction);
    }
    if (auto* D = dynamic_cast<TDiagLines*>(F)) {
      EXPECT_EQ(int32_t(D->StartPos), C.Direction);
    }
    if (auto* O = dynamic_cast<TOverturnFilter*>(F)) {
      EXPECT_EQ(O->Direction, C.Direction);
      // Flags[5] exists whenever this runs, because the rows that make a flip pass six flags and
      // the row with five expects no filter.
      EXPECT_EQ(O->Smooth, C.Flags[5]);
      EXPECT_TRUE(O->Expand);
    }
    if (auto* T = dynamic_cast<TTwoSlidesFilter*>(F)) {
      EXPECT_EQ(T->Direction, C.Direction);
      EXPECT_TRUE(T->Expand);
    }
    if (auto* M = dynamic_cast<TRandomFilter*>(F)) {
      // The row's Direction carries the spread here: 50 arrives unchanged, while 100 in the
      // parameters is expected as 1000. The seed is the fourth integer, and a row with only three
      // expects no filter.
      EXPECT_EQ(M->Spread, float(C.Direction));
      EXPECT_EQ(M->Seed, uint32_t(C.Ints[3]));
    }
  }
  TRefObject::Free(F);
}

// Directions count 1 from the left, 2 from the right, 3 from the top and 4 from the bottom; a flip
// about the centre adds 4, so from the top it is 7. The flags run in another order: flag 0 is
// right, 1 bottom, 2 left and 3 top. With flags 1 and 2 both set the lower one wins, hence 4 for
// the swap.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FilterSelection,
    testing::Values(
        TSelCase{"dissolve", 1, {true}, {}, "dissolve"}, TSelCase{"kind_0", 0, {}, {}, "dissolve"},
        TSelCase{"kind_13", 13, {}, {}, "dissolve"}, TSelCase{"custom", 12, {true}, {}, "dissolve"},
        TSelCase{"circle_reversed", 3, SelFlags({0, 2}, 5), {50, 50}, "circle", true},
        TSelCase{"rhomb", 3, SelFlags({1, 3}, 5), {20, 80}, "rhomb"},
        TSelCase{"square_reversed", 3, SelFlags({0, 4}, 5), {50, 50}, "square", true},
        TSelCase{"shapes_no_direction", 3, SelFlags({0}, 5), {50, 50}, ""},
        TSelCase{"gates_first_flag_wins", 4, SelFlags({0, 4}, 8), {}, "hlines", true},
        TSelCase{"gates_vertical", 4, SelFlags({5}, 8), {}, "vlines", false},
        TSelCase{"gates_diagonal", 4, SelFlags({3}, 8), {}, "diag", true, int32_t(sp_Center)},
        TSelCase{"page_right_edge", 5, SelFlags({3}, 8), {}, "hlines"},
        TSelCase{"page_diagonal", 5, SelFlags({7}, 8), {}, "diag", false, int32_t(sp_Left)},
        TSelCase{"page_none", 5, SelFlags({}, 8), {}, ""},
        TSelCase{"mosaic", 6, {true}, {4, 3, 50, 12345}, "mosaic", false, 50},
        TSelCase{"mosaic_wide_spread", 6, {true}, {4, 3, 100, 7}, "mosaic", false, 1000},
        TSelCase{"push_from_bottom", 7, SelFlags({1}, 4), {}, "push", false, 4},
        TSelCase{"slide_from_left", 8, SelFlags({2}, 4), {}, "slide", false, 1},
        TSelCase{"flip_from_right", 10, SelFlags({0}, 6), {}, "flip", false, 2},
        TSelCase{"flip_about_centre_from_top", 10, SelFlags({3, 4, 5}, 6), {}, "flip", false, 3 + 4},
        TSelCase{"flip_short", 10, SelFlags({0}, 5), {}, ""},
        TSelCase{"flip_no_direction", 10, SelFlags({4}, 6), {}, ""},
        TSelCase{"swap_from_bottom", 11, SelFlags({1, 2}, 4), {}, "swap", false, 4},
        TSelCase{"swap_from_left", 11, SelFlags({2}, 4), {}, "swap", false, 1},
        TSelCase{"swap_no_direction", 11, SelFlags({}, 4), {}, ""},
        // Arrays shorter than the kind reads make no filter.
        TSelCase{"shapes_short", 3, SelFlags({2}, 3), {50, 50}, ""},
        TSelCase{"shapes_no_centre", 3, SelFlags({2}, 5), {50}, ""},
        TSelCase{"gates_short", 4, SelFlags({0}, 4), {}, ""},
        TSelCase{"mosaic_without_seed", 6, {true}, {4, 3, 50}, ""},
        TSelCase{"slide_short", 8, {}, {}, ""}),
    [](const testing::TestParamInfo<TSelCase>& I) { return std::string(I.param.Name); });

TEST(FilterSelectionNil, NoEffectNoFilter) {
  // The rectangle is not looked at.
  EXPECT_EQ(GetEffectFilter({5, 5, -100, -100}, nullptr, 1000, 0.5, nullptr), nullptr);
}

TEST(FilterSelectionNil, ProjectNumbersThatAreNotFinite) {
  TRef<TKivEffect> E = MakeRef<TKivEffect>(5);
  E->Flags = SelFlags({4}, 8);
  TDrawFilter* F = GetEffectFilter({0, 0, 200, 100}, E.Get(), 1000, std::numeric_limits<double>::quiet_NaN(), nullptr);
  ASSERT_NE(F, nullptr);
  // NaN compares unequal to everything, so this also fails if the NaN gets through to the filter.
  EXPECT_EQ(F->SoftWidth, 0);
  TRefObject::Free(F);
  // The same effect with a negative softness also ends at width 0 rather than below it. The first
  // filter is released before F is overwritten.
  F = GetEffectFilter({0, 0, 200, 100}, E.Get(), 1000, -0.2, nullptr);
  EXPECT_EQ(F->SoftWidth, 0);
  TRefObject::Free(F);
}

}  // namespace
