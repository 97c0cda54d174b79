/*
 * Sets up a button table from a configuration text: first the grid, then each button's visibility
 * or function role, and last the icon map over the direction sheets. The grid must come first
 * because its button count limits the later loops. Surplus characters or icon entries are ignored,
 * and buttons without an entry keep their state or default icon.
 */
#include "toolkit/effects/ButtonTableConfig.h"

#include <vector>

#include "base/ByteStringList.h"
#include "slideshow/effects/EffectProp.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/effects/EffectIcons.h"
#include "toolkit/effects/FrameButtonTable.h"
#include "toolkit/lists/DialogTheme.h"

const String CONFIG_DIR_GATES = u"col:4;row:2;used:11111111;icons:8-9-10-11-12-13-14-15";
const String CONFIG_DIR8OUT = u"col:3;row:3;used:111121111;icons:0-1-2-3--4-5-6-7";
const String CONFIG_DIR8IN = u"col:3;row:3;used:111121111;icons:7-6-5-4--3-2-1-0";
// Splitting the icons at '-' gives nine entries, of which those at index 0, 2, 4, 6 and 8 are
// empty: the corners and the centre get no icon.
const String CONFIG_DIR4 = u"col:3;row:3;used:010121010;icons:-1--3--4--6-";

namespace {

// Icons on one direction sheet.
constexpr int32_t DIR_SHEET_COLS = 8;
constexpr int32_t DIR_SHEET_ROWS = 3;
constexpr int32_t DIR_SHEET_ICONS = DIR_SHEET_COLS * DIR_SHEET_ROWS;

// A decimal number; Default when S is not one.
int32_t ConfigNumber(const String& S, int32_t Default) {
  // At most nine characters keep the sum within 32 bits, since 999999999 is below 2147483647.
  if (S.empty() || S.size() > 9) return Default;
  int32_t N = 0;
  size_t I = 0;
  const bool Neg = S[0] == u'-';
  if (Neg || S[0] == u'+') I = 1;
  if (I == S.size()) return Default;
  for (; I < S.size(); ++I) {
    if (S[I] < u'0' || S[I] > u'9') return Default;
    N = N * 10 + int32_t(S[I] - u'0');
  }
  return Neg ? -N : N;
}

}  // namespace

bool ConfigButtonTable(TFrameButtonTable* Table, const String& Text) {
  if (!Table || Text.empty()) return false;
  const TCommaList L = StringToCommaList(Text, ';');
  const int32_t Cols = ConfigNumber(GetCommaEffectParam(L, u"col"), 0);
  const int32_t Rows = ConfigNumber(GetCommaEffectParam(L, u"row"), 0);
  Table->SetTableSize(Cols, Rows);
  const int32_t Count = Table->GetBtnCount();

  const String Used = GetCommaEffectParam(L, u"used");
  for (int32_t I = 0; I < int32_t(Used.size()) && I < Count; ++I) {
    const TPoint CR = Table->IndexToColRow(I);
    TFrameButton* B = Table->GetButtonEx(I);
    switch (Used[size_t(I)]) {
      case u'0': if (B) B->SetVisible(false); break;
      case u'1': if (B) B->SetVisible(true); break;
      case u'2': Table->SetFuncButton(CR.X, CR.Y); break;
      default: break;
    }
  }

  std::vector<TImage*> Sheets;
  for (const char16_t* R : {u"100", u"125", u"150", u"200"}) Sheets.push_back(LoadEffectIcon(u"BTNRES" + String(R) + u"_PNG"));
  std::vector<int32_t> Map(static_cast<size_t>(Count));
  // Buttons not named in the icons item take the sheet's icons in order, starting again at 0 after
  // icon 23.
  for (int32_t I = 0; I < Count; ++I) Map[size_t(I)] = I % DIR_SHEET_ICONS;
  const String Icons = GetCommaEffectParam(L, u"icons");
  if (!Icons.empty()) {
    const TCommaList Items = StringToCommaList(Icons, '-');
    for (int32_t I = 0; I < Items.GetCount() && I < Count; ++I) {
      const String Item = Items.GetItem(I);
      // Two separators in a row leave an empty entry: in "0-1-2-3--4-5-6-7" that is index 4, the
      // centre of a 3 x 3 table. An entry that is not a number falls back to icon 0.
      Map[size_t(I)] = Item.empty() ? -1 : ConfigNumber(Item, 0);
    }
  }
  for (int32_t& M : Map)
    if (M >= DIR_SHEET_ICONS) M = -1;
  // Sheets the transitions library does not give (nil) leave their
  // buttons without icons.
  Table->SetButtonMap(Sheets, DIR_SHEET_COLS, DIR_SHEET_ROWS, Map);
  Table->SetCtrlSpace(CICONSPACE);
  return true;
}
