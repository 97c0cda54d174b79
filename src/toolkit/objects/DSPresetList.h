#pragma once
// Named drop shadows kept in "apr_shadows.ini" and the preset menu of the
// drop-shadow dialog: save the dialog's shadow under a name, delete one,
// choose one. The file is read when the list is made and written whole when
// it goes. Main thread only.
//
// The file: section "General" with "Count" and "ItemsCount" (the most
// presets the menu lists), then one section per preset named "0", "1", ...
// with "Name", "Color" (the colour with alpha as one signed 32-bit number),
// "Angle", "Distance" (as the dialog shows it), "Size" and the spread curve
// ("cdCount" = -1 and "cdIndex" for a named spread; a free curve's keys are
// kept as they were read).

#include <cstdint>
#include <utility>
#include <vector>

#include "base/Events.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TFrameDialogForm;
class TIniFile;
class TIniList;
class TMenuDesc;

// The number of named spreads.
inline constexpr int32_t SPREADCOUNT = 10;

// The spread table (256 levels) of named spread Index; false when the
// generated imagery that knows the curves is not installed (then the spread
// previews stay blank).
using TSpreadTableFunc = bool (*)(int32_t Index, uint8_t* Table256);
extern TSpreadTableFunc SPREADCURVETABLE;

// The path of the preset file; the settings set-up puts it into the
// settings folder (SetRootShadowsIni).
extern String RootShadowsIni;
void SetRootShadowsIni(const String& Path);

// A drop shadow as the dialog and the presets exchange it.
struct TDropShadowValues {
  TFColorA Color{0, 0, 0, 255};
  double Angle = 45;
  double Distance = 15;  // as the dialog shows it
  double Size = 16;
  int32_t SpreadIndex = 0;  // 0..9, -1 for a free curve
  // The keys of a free curve other than "cdCount", as read.
  std::vector<std::pair<String, String>> CurveKeys;
  int32_t CurveCount = -1;

  // The curve from a section: "cdCount" -1 names spread "cdIndex" (another
  // index gives -1), 2 to 255 is a free curve; false for anything else.
  bool LoadCurve(TIniList* Section);
  void SaveCurve(TIniList* Section) const;
  // Index 0..9 names that spread, anything else -1 (no named curve).
  void SetSpreadIndex(int32_t Index);
};

class TDSPreset : public TRefObject {
public:
  TDropShadowValues Shadow;
  String Name;

  // False when section Index is missing or its curve does not read.
  bool ReadFromIni(TIniFile* Ini, int32_t Index);
  void WriteToIni(TIniFile* Ini, int32_t Index) const;
};

// (Values) the dialog's shadow for a preset, or a preset's for the dialog.
using TDropShadowEvent = TObjectMethod<TDropShadowValues&>;

class TDSPresetList : public TRefObject {
public:
  // Reads RootShadowsIni and builds the menu; its clicks go to AOwner as
  // event 13.
  explicit TDSPresetList(TFrameDialogForm* AOwner);

  std::vector<TDSPreset*> Items;  // owned
  String FileName;
  int32_t ItemsCount = 10;
  TFrameDialogForm* Owner = nullptr;  // not owned
  TMenuDesc* Menu = nullptr;          // "PresetSelect", owned
  TMenuDesc* DeleteMenu = nullptr;    // the "delete" entry's sub-menu (owned by Menu)
  TDSPreset* Current = nullptr;
  TDropShadowEvent OnGetDropShadow;
  TDropShadowEvent OnSetDropShadow;

  void Clear();
  void ReadFromIni();
  // Writes the file whole (also when nothing changed).
  void WriteToIni();
  int32_t ComparePresets(int32_t I, int32_t J);
  void ExchangePresets(int32_t I, int32_t J);
  // Sorts the presets by name (number-aware) and lists them: 0 "save",
  // 1 "delete" (with presets), 2 a divider, 3 + i preset i.
  void BuildMenu();
  void MenuClick(int32_t Index);
  void AddClick();
  void DelClick(int32_t Index);

  // The questions of saving and deleting; the dialog's boxes here, other
  // answers in tests.
  virtual bool AskName(String& Name);
  virtual bool Confirm(const String& Text);

protected:
  void Dispose() override;
};
