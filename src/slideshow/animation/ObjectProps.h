#pragma once
// Property nodes: the animated side of scene objects.
//
// Every scene object of a slide is an INI object inside the slide's object
// tree; a TKivObjectProps mirrors it: child objects become child nodes
// (matched by their "GUID" across reloads), "KeyPoint" objects become
// keyframes (TKivKeyFrame) with origin-relative times, the groups they set,
// their modifiers and colour filters. The node holds the current value of
// the 17 animated fields (Values) and evaluates them at a time (SetTime),
// each group moving its own cursor over the keyframes that carry it. Edits
// of times and values are written back to the INI in their stored forms.
//
// Ownership: a node holds one reference to each child and each keyframe; a
// keyframe owns its modifier chains and its filter chain. The INI tree is not
// owned and must outlive the nodes built on it (or be detached with Clear).
// One thread uses a tree at a time.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/ByteStringList.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "ini/Forward.h"
#include "slideshow/animation/AnimatedFields.h"
#include "slideshow/animation/ObjectMods.h"

class TKivObjectProps;
class TKivKeyFrame;

// The cursor of one group over the keyframes that carry it.
struct TKFGroupInfo {
  int32_t FirstKf = 0;  // first keyframe carrying the group
  int32_t LastKf = -1;  // last one; -1 when none does
  int32_t FromKf = 0;   // the current time lies between these two
  int32_t ToKf = 0;
  double InvSpan = 0;   // 1 / (time of ToKf - time of FromKf), the tail value, or 0
  double Frac = 0;      // interpolation fraction at the current time
};
using TKFGroups = TKFGroupInfo[GroupCount];
using TKFValues = float[AniFieldCount];

// Keyframes in time order (ties in insertion order); holds one reference
// to each.
struct TKivKeyFrameList {
  std::vector<TKivKeyFrame*> Items;  // capacity 8 on first use, doubled
  int32_t Count = 0;
  int32_t ChangeCount = 0;  // raised by every change
  int32_t SavedCount = 0;
  bool NeedIniReorder = false;

  TKivKeyFrame* GetItem(int32_t I) const { return I >= 0 && I < Count ? Items[size_t(I)] : nullptr; }
  int32_t Alloc();  // index of a new empty slot
  bool GetModified() const { return ChangeCount != SavedCount; }
  void SetModified(bool Value);
  // Frees the keyframes from index From on.
  void Clenup(int32_t From);
  // Removes entry I (the caller gets the list's reference); later entries
  // move down and are renumbered.
  TKivKeyFrame* Delete(int32_t I);
};

// Child nodes in INI order, with a hash of their GUIDs built on demand;
// holds one reference to each.
struct TKivObjectPropsList {
  std::vector<TKivObjectProps*> Items;  // capacity 8 on first use, doubled
  int32_t Count = 0;
  std::vector<int32_t> Hash;  // chain links then bucket heads (index + 1); empty when not built

  int32_t GetCount() const { return Count; }
  TKivObjectProps* GetItem(int32_t I) const { return I >= 0 && I < Count ? Items[size_t(I)] : nullptr; }
  int32_t Alloc();
  // Appends, taking over the caller's reference; returns the index.
  int32_t Add(TKivObjectProps* Node);
  // Inserts at I (0..Count), renumbering the nodes that moved.
  bool Insert(int32_t I, TKivObjectProps* Node);
  // Removes N entries at I without releasing them or renumbering.
  void Delete(int32_t I, int32_t N);
  void NeedHash(int32_t From);
  // The first node with that GUID (from index From on), or nil.
  TKivObjectProps* Find(const TByteString& GUID) const { return FindPartial(GUID, 0); }
  TKivObjectProps* FindPartial(const TByteString& GUID, int32_t From) const;
  int32_t IndexOf(const TKivObjectProps* Node) const;
  // Empties the list, releasing the nodes when FreeItems.
  void Clear(bool FreeItems);
};

class TKivKeyFrame : public TRefObject {
public:
  TKivObjectProps* Owner = nullptr;
  int32_t Index = 0;
  TIniObject* Ini = nullptr;  // the "KeyPoint" object; not owned
  double Time = 0;            // ms from slide begin
  TKeyFrameOrigin Origin = kfo_SlideBegin;
  TCommaList Pairs[PairSlotCount];  // "Position" and "CenterPos"
  TGroupSet Groups = 0;             // "grps", masked by the owner's kind
  std::vector<TKivObjectMod*> Mods;  // all modifiers, in file order; not owning
  TModList GroupMods;                // by group
  TModList FieldMods;                // by field row
  TObjectFilter* Filters = nullptr;  // the colour filters, last child first
  float Smooth = 0;                  // spline tension of the Pos group

  // Binds the keyframe to its INI object with the slide's times.
  void SetSrc(TIniObject* AIni, const TKivSlideTimes& Times);
  // The stored value; false (and DefValue) when the keyframe does not carry
  // the field's group. Nil-safe.
  static bool GetValue(const TKivKeyFrame* Kf, int32_t Field, float& Value);
  bool GetValue(int32_t Field, float& Value) const { return GetValue(this, Field, Value); }
  float GetValueOrDef(int32_t Field) const;
  // Writes a field's key and marks its group.
  void SetValue(int32_t Field, float Value);
  // Masks the set by the owner's kind; writes "grps" when it changed.
  void SetGroups(TGroupSet AGroups);
  void SetTime(double ATime);
  void SetOrigin(TKeyFrameOrigin AOrigin);
  double GetOriginTime(TKeyFrameOrigin AOrigin) const;
  double GetOriginDeltaTime() const { return Time - GetOriginTime(Origin); }
  // Writes "Origin" and "Time" relative to the detected origin.
  void WriteTime();
  // Detaches the INI object (the caller frees it); nil when the owner has
  // fewer than two keyframes.
  TIniObject* Delete();
  TKivObjectMod* GetMod(int32_t I) const { return I >= 0 && I < int32_t(Mods.size()) ? Mods[size_t(I)] : nullptr; }
  int32_t GetModsCount() const { return int32_t(Mods.size()); }
  bool IsAssignedGroupValueMods(int32_t Group) const;

protected:
  void Dispose() override;

private:
  friend class TKivObjectProps;
  // Stored values read at binding, so that evaluation reads no INI text.
  float FValues[AniFieldCount] = {};
  uint32_t FHasValue = 0;  // bit per field row
  void ReadValues();
  void BuildChildren();
};

class TKivObjectProps : public TRefObject {
public:
  TKivObjectPropsList Children;
  TIniObject* Ini = nullptr;  // the scene object's INI object; not owned
  TByteString GUID;
  TByteString Name;
  TKivObjectType ObjType = pot_Unknown;
  TKivObjectProps* Parent = nullptr;
  int32_t Index = 0;
  TKivKeyFrameList KeyFrames;
  int32_t AppliedChange = 0;
  TKFGroups Groups;
  TKFValues Values = {};
  double Time = 0;
  TKivSlideTimes SlideTimes;
  TTreeNodeStates NodeState = DefTreeNodeStates;
  TByteRange GroupModRange = NULLRANGE;
  TByteRange FieldModRange = NULLRANGE;
  bool AutoOrigin = true;
  float FramingScaleX = 0.01f;
  float FramingScaleY = 0.01f;
  double TimeFactor = 1.0;
  double DeltaTime[2] = {0, 0};
  TRefObject* Obj = nullptr;  // the scene object built on this node; one reference

  TKivObjectProps();

  void Clear();
  // (Re)builds the node and its subtree from an INI object, keeping nodes
  // and keyframes that still match, and evaluates the node at time 0.
  void Load(TIniObject* AIni, const TKivSlideTimes& Times);

  // Evaluation.
  void SetTime(double T, bool Recursive = false);
  float GetValueByGroup(int32_t Field, const TKFGroupInfo& Info) const;
  void SetSlideTimes(const TKivSlideTimes& Times, float Factor, bool AAutoOrigin);
  void ResetKFGroups();
  void UpdateKeyFrames(bool Reorder);
  void UpdateModRanges();
  void SetKf(int32_t Field, float Value) { Values[Field] = Value; }

  // Names of fields and groups in expressions; a new reference or nil.
  TCalcFunc* OnGetParam(const TByteString& ParamName, int32_t Offs, int32_t Count, bool IsTime);

  TKivObjectProps* FindItem(const TByteString& AGUID) const;
  TIniItem* FindIdent(const String& Key) const;
  TIniItem* GetField(const String& Key);
  String GetString(const String& Key, const String& Default) const;
  bool GetBool(const String& Key, bool Default) const;

  bool IsTextTransform() const;
  TByteString GetTextTransformParams(double& BaseTime) const;
  bool SetTextTransformParams(const TByteString& Params, bool Enabled, double BaseTime);
  void GetTextTransformRange(double& Start, double& Duration) const;
  void SetFramingSize(const TFloatSize& Size);
  double GetVisDelta(int32_t I) const { return DeltaTime[I & 1] * TimeFactor; }
  void SetVisDelta(int32_t I, double Value);
  bool GetVisInterval(int32_t& VisStart, int32_t& VisEnd) const;
  bool GetMinMax(int32_t& Min, int32_t& Max) const;

  void SetNodeStateValue(TTreeNodeStates States);
  bool SetNodeState(TTreeNodeStates States, bool Include);
  bool GetSel() const { return (NodeState >> tns_Selected) & 1u; }
  void SetSel(bool Value);
  bool GetSelFrames(TByteString& Text) const;
  void SetSelFrames(const TByteString& Text);

  void UpdateObjType();
  TKivKeyFrame* AllocKeyFrame();
  TKivKeyFrame* InsertKeyFrame(TKeyFrameOrigin AOrigin, double ATime);
  TKivObjectProps* AddItem(const String& ItemName, const String& TypeName) {
    return InsertItem(Children.Count, ItemName, TypeName);
  }
  TKivObjectProps* InsertItem(int32_t AIndex, const String& ItemName, const String& TypeName);
  void ReorderKeyFrames();
  void IniReorderKF();
  void UpdateIniKFNames();
  void WriteTimes(bool Recursive, bool NormalizeDeltas);

protected:
  void Dispose() override;

private:
  void UpdateCursor(int32_t G, double Tc);
  double TailValue(int32_t Kf) const;
};

// A new keyframe of Props at Time, its fields from Src where Src carries
// them, else from the node's current values; nil for nil or keyframe-less
// kinds.
TKivKeyFrame* AddKeyFrame(TKivObjectProps* Props, double Time, const TKivKeyFrame* Src);
// The node of Root's tree at the same GUID path as Props.
TKivObjectProps* FindReflectedProp(TKivObjectProps* Root, TKivObjectProps* Props);
