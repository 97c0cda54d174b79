#pragma once
// Filters bound to INI objects of a keyframe.
//
// A TObjectFilter is bound to one INI object (a "Filter" child of a keyframe,
// or a "Mod" child for the value modifiers built on this class) and keeps the
// identity ("id") and revision ("$rev") it was bound with; a keyframe reuses
// its filters across reloads while both still match, and parameters are read
// again (Init_) only after the revision changed. The filters of a keyframe
// form a singly linked chain through Next; a filter owns the rest of its
// chain. Applying a chain runs the rest of the chain first, so the filters
// act in the order opposite to the links (a keyframe prepends its children
// in file order, so they act in file order).
//
// Colour filters transform 32-bit colour lookup tables (Transform); value
// filters rewrite single values (Exec) or mark a keyframe group.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TSysBitmap;

enum TFilterType : uint8_t {
  ft_None = 0,
  ft_Value = 1,
  ft_Linear = 2,  // each channel mapped by itself: a flat table suffices
  ft_Cube = 3,    // channels mixed: needs a 3-D table
};

enum TFilterParamTyp : uint8_t { fpt_String, fpt_Int, fpt_Float, fpt_Color, fpt_Combo };

struct TFilterParamInfo {
  TByteString Name;  // the INI key of the parameter
  String Caption;
  TFilterParamTyp Typ = fpt_String;
  double MinValue = 0;
  double MaxValue = 0;
  double DefValue = 0;
  std::vector<String> Items;         // stored values of a combo
  std::vector<String> ItemCaptions;  // their display texts
};
using TFilterParamInfoArray = std::vector<TFilterParamInfo>;

// Translation section and key prefixes of the filters and their parameters.
inline constexpr char16_t DEFFILTERLNGSECTION[] = u"Objects";
inline constexpr char16_t DEFFILTERLNGPREFIX[] = u"filter_";
inline constexpr char16_t DEFFILTEROPTLNGPREFIX[] = u"filteropt_";

class TObjectFilter : public TRefObject {
public:
  TByteString ID;            // the "id" text (a braced GUID)
  TIniList* Src = nullptr;   // the bound INI object; not owned
  TObjectFilter* Next = nullptr;  // the rest of the chain; owned
  int64_t Rev = 0;           // "$rev" as bound
  int64_t InitRev = 0;       // Rev + 1 at the last Init_
  String Caption;
  bool InitFailed = false;
  bool Disabled = false;     // "Disable"
  bool GroupLevel = false;   // acts on a whole keyframe group
  bool ValueActive = false;  // rewrites single values

  // Works on columns 0..W-1 of rows 0..H-1 of a 32-bit bitmap (bytes blue,
  // green, red, alpha) and makes every written pixel opaque. Empty in the
  // base.
  virtual void Generate(TSysBitmap* Bmp, int32_t W, int32_t H);
  virtual double ExecInt(double X) { return X; }
  virtual void ExecGroupInt(int32_t Group, double X);
  // Reads the parameters of the bound object; false when they are unusable.
  virtual bool Init_() = 0;
  virtual TFilterType GetTypeInt() { return ft_Linear; }
  virtual int32_t GetParamsCount() { return 0; }
  virtual const TFilterParamInfoArray& GetParamsInfo();
  virtual String GetCaption() { return Caption; }
  virtual String GetParam(int32_t Index);
  // Stores a parameter edit; 1 (or more) when something changed, else 0.
  virtual int32_t SetParam(int32_t Index, const String& Value);

  // Binds the filter to Ini (see the class comment); false, changing
  // nothing, when the filter has an identity that Ini does not carry.
  bool UpdateSrc(TIniList* Ini);
  // Raises the revision, in memory and in "$rev".
  void PreformChange();
  String GetID() const { return ID.ToString(); }
  // "state": 1 when expanded (the default); false when unbound.
  bool GetExpanded() const;
  void SetExpanded(bool Value);

  // Chain operations; a nil chain does nothing.
  // Prepends F to Chain and answers the new head (Chain for a nil F).
  static TObjectFilter* BindTo(TObjectFilter* F, TObjectFilter* Chain);
  static void Transform(TObjectFilter* Chain, TSysBitmap* Bmp, int32_t W, int32_t H);
  static void Exec(TObjectFilter* Chain, double& X);
  static void ExecFloat(TObjectFilter* Chain, float& X);
  static void ExecGroup(TObjectFilter* Chain, int32_t Group, double X);
  // The largest type of the enabled filters, stopping at ft_Cube.
  static TFilterType GetFilterType(TObjectFilter* Chain);
  // The sum of the revisions as decimal text; empty when below 1.
  static TByteString GetFilterListRevision(TObjectFilter* Chain);
  // Makes UID the head's ID followed by its decimal revision (empty for a nil
  // chain); true when that changed UID.
  static bool UpdUID(TObjectFilter* Chain, TByteString& UID);

protected:
  // Frees the rest of the chain.
  void Dispose() override;
};

// Detaches F from its chain: returns F's Next and clears it; nil for nil.
TObjectFilter* CutTail(TObjectFilter* F);
// Reverses a chain in place and answers the new head.
TObjectFilter* InvertFiltersList(TObjectFilter* F);
// Frees the chain and sets F to nil.
void FreeFilters(TObjectFilter*& F);

// The registry of colour filters by name.
using TFilterFactory = TObjectFilter* (*)();
// Puts a filter kind at the head of the registry (looked up first); an empty
// caption becomes the name.
void RegisterFilter(TFilterFactory Factory, const String& Name, const String& Caption);
// A new filter bound to Ini, chosen by Ini's name (Unicode case folding), or
// nil when no registered kind has that name.
TObjectFilter* GetObjectFilter(TIniObject* Ini);
// The registered names, head first.
std::vector<String> GetRegisteredFilterNames();

// Deletes a plain key of an INI list, if present.
void DeleteIniKey(TIniList* List, const String& Key);
