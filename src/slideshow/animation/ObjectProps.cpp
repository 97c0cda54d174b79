/*
 * Keeps a tree of scene objects and their keyframes in step with INI objects. Load walks an INI
 * object in file order, gives each "KeyPoint" to a keyframe and each other child object to a child
 * node, and reuses what exists so that pointers held elsewhere stay valid where possible. Editing
 * a value or the groups changes memory and INI text at once, while a keyframe's time reaches the
 * text only through WriteTime. Keyframe lists are kept sorted by time, with each Index equal to
 * the position, and ChangeCount rises with each edit. Reordering the text is put off until times
 * are written.
 */
#include "slideshow/animation/ObjectProps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/BasicTypes.h"
#include "base/ByteStringBuilder.h"
#include "ini/IniFile.h"

namespace {

// Nearest integer, halves to even, limited to the 32-bit range.
int32_t RoundToInt(double X) {
  const double R = std::nearbyint(X);
  // The negated test also catches NaN, which gives 0. Halves go to the even neighbour: 2.5 gives 2
  // and 3.5 gives 4.
  if (!(R > -2147483648.0)) return std::isnan(R) ? 0 : INT32_MIN;
  if (R > 2147483647.0) return INT32_MAX;
  return int32_t(R);
}

int64_t RoundToInt64(double X) {
  const double R = std::nearbyint(X);
  // Unlike RoundToInt this does not clamp: NaN and values beyond the limit give 0. The limit lies
  // just under 2^63, so the cast below is always defined.
  if (!(R > -9.2e18 && R < 9.2e18)) return 0;
  return int64_t(R);
}

bool IsKeyPoint(const TIniItem* I) { return I->Data.CompareStringFoldCase(u"KeyPoint") == 0; }

// The same three kinds for which GroupMaskForType returns 0; the two must be kept in agreement.
bool TakesNoKeyFrames(TKivObjectType T) { return T == pot_Splitter || T == pot_MaskStencil || T == pot_MaskContent; }

TByteString NewGUIDText() { return GUIDToByteString(CreateGUID()); }

String KeyPointName(int32_t N) { return u"KeyPoint" + IntToStr(N); }

// "Time": the integer before a first '.'; unreadable text counts as 0.
int32_t ReadKeyTime(const TIniItem* I) {
  // "1500.75" gives 1500: the fraction is cut off, not rounded.
  if (!I) return 0;
  const TByteString& D = I->Data;
  int32_t Dot = 0;
  while (Dot < D.GetLen() && D.GetChar(Dot) != '.') ++Dot;
  return D.ToIntDef(0, 0, Dot);
}

}  // namespace

// ---- Lists -------------------------------------------------------------------

int32_t TKivKeyFrameList::Alloc() {
  // Items is longer than Count, with null slots at the end, so loops must run to Count and not to
  // the vector's size.
  if (size_t(Count) >= Items.size()) Items.resize(Items.empty() ? 8 : Items.size() * 2, nullptr);
  Items[size_t(Count)] = nullptr;
  return Count++;
}

// True counts one more change, and false records the present count as the saved one.
void TKivKeyFrameList::SetModified(bool Value) {
  if (Value)
    ++ChangeCount;
  else
    SavedCount = ChangeCount;
}

// Takes the keyframe out without freeing it and returns it to the caller. Those behind it move
// down and get their new Index.
TKivKeyFrame* TKivKeyFrameList::Delete(int32_t I) {
  if (I < 0 || I >= Count) return nullptr;
  TKivKeyFrame* K = Items[size_t(I)];
  for (int32_t J = I; J + 1 < Count; ++J) {
    Items[size_t(J)] = Items[size_t(J + 1)];
    Items[size_t(J)]->Index = J;
  }
  Items[size_t(--Count)] = nullptr;
  ++ChangeCount;
  return K;
}

void TKivKeyFrameList::Clenup(int32_t From) {
  if (From < 0) From = 0;
  while (Count > From) {
    TKivKeyFrame* K = Items[size_t(Count - 1)];
    Items[size_t(--Count)] = nullptr;
    // With Owner cleared, TKivKeyFrame::Dispose does not call back into this list or reset the
    // groups for each keyframe.
    K->Owner = nullptr;  // already out of the list
    K->Free();
  }
}

int32_t TKivObjectPropsList::Alloc() {
  if (size_t(Count) >= Items.size()) Items.resize(Items.empty() ? 8 : Items.size() * 2, nullptr);
  // The hash is laid out by position and capacity, so it is dropped on each change and built again
  // by the next lookup that needs it.
  Hash.clear();
  Items[size_t(Count)] = nullptr;
  return Count++;
}

int32_t TKivObjectPropsList::Add(TKivObjectProps* Node) {
  const int32_t I = Alloc();
  Items[size_t(I)] = Node;
  return I;
}

bool TKivObjectPropsList::Insert(int32_t I, TKivObjectProps* Node) {
  if (I < 0 || I > Count) return false;
  Alloc();
  for (int32_t J = Count - 1; J > I; --J) {
    Items[size_t(J)] = Items[size_t(J - 1)];
    Items[size_t(J)]->Index = J;
  }
  Items[size_t(I)] = Node;
  Node->Index = I;
  return true;
}

// Neither frees the nodes nor renumbers those that move down. The caller must already have freed
// them or hold them elsewhere.
void TKivObjectPropsList::Delete(int32_t I, int32_t N) {
  if (I < 0 || N <= 0 || I >= Count) return;
  if (N > Count - I) N = Count - I;
  for (int32_t J = I; J + N < Count; ++J) Items[size_t(J)] = Items[size_t(J + N)];
  for (int32_t J = Count - N; J < Count; ++J) Items[size_t(J)] = nullptr;
  Count -= N;
  Hash.clear();
}

// Chained hash in one array of twice the capacity: the first half holds the next link of each
// item, the second half the first item of each bucket. Entries are position + 1, so 0 ends a
// chain. With a capacity of 8, a hash of 21 falls in bucket 5, stored at entry 13. The mask needs
// a capacity that is a power of two, which Alloc gives by starting at 8 and doubling.
void TKivObjectPropsList::NeedHash(int32_t From) {
  if (!Hash.empty()) return;
  const size_t Cap = Items.size();
  if (Cap == 0) return;
  Hash.assign(Cap * 2, 0);
  // Running backwards puts the lowest position first in its chain, so among equal GUIDs the first
  // one is found, as in a plain search.
  for (int32_t I = Count - 1; I >= From; --I) {
    if (!Items[size_t(I)]) continue;
    const size_t B = Cap + (Items[size_t(I)]->GUID.GetUTF8Hash() & (Cap - 1));
    Hash[size_t(I)] = Hash[B];
    Hash[B] = I + 1;
  }
}

// Four or more candidates are searched through the hash, fewer one by one. A listed node's GUID
// must not change while the hash stands, because only Alloc, Delete and Clear drop it.
TKivObjectProps* TKivObjectPropsList::FindPartial(const TByteString& AGUID, int32_t From) const {
  if (From < 0) From = 0;
  if (Count - From >= 4) {
    // Built over all items, whatever From is, so that later lookups with another From can use it
    // too. Positions below From are skipped in the chain.
    const_cast<TKivObjectPropsList*>(this)->NeedHash(0);
    const size_t Cap = Items.size();
    for (int32_t I = Hash[Cap + (AGUID.GetUTF8Hash() & (Cap - 1))]; I > 0; I = Hash[size_t(I - 1)])
      if (I - 1 >= From && Items[size_t(I - 1)] && Items[size_t(I - 1)]->GUID == AGUID) return Items[size_t(I - 1)];
    return nullptr;
  }
  for (int32_t I = From; I < Count; ++I)
    if (Items[size_t(I)] && Items[size_t(I)]->GUID == AGUID) return Items[size_t(I)];
  return nullptr;
}

int32_t TKivObjectPropsList::IndexOf(const TKivObjectProps* Node) const {
  for (int32_t I = 0; I < Count; ++I)
    if (Items[size_t(I)] == Node) return I;
  return -1;
}

void TKivObjectPropsList::Clear(bool FreeItems) {
  for (int32_t I = 0; I < Count; ++I) {
    if (FreeItems) TRefObject::Free(Items[size_t(I)]);
    Items[size_t(I)] = nullptr;
  }
  Count = 0;
  Hash.clear();
}

// ---- Keyframes ---------------------------------------------------------------

void TKivKeyFrame::Dispose() {
  Mods.clear();
  ModListClear(GroupMods);
  ModListClear(FieldMods);
  FreeFilters(Filters);
  if (TKivObjectProps* O = Owner) {
    // Owner is cleared first, and the slot is checked before deletion, since Index may no longer
    // point at this keyframe.
    Owner = nullptr;
    if (O->KeyFrames.GetItem(Index) == this) {
      O->KeyFrames.Delete(Index);
      if (O->KeyFrames.Count < 2) O->ResetKFGroups();
    }
  }
  TRefObject::Dispose();
}

double TKivKeyFrame::GetOriginTime(TKeyFrameOrigin AOrigin) const {
  // Without an owner all times are 0, so every origin is at slide begin.
  const TKivSlideTimes& T = Owner ? Owner->SlideTimes : TKivSlideTimes();
  switch (AOrigin) {
    case kfo_PrevEffectEnd: return T.PrevEffectEndTime;
    // With a slide end at 5000 and an outgoing transition of 1000, this origin is at 4000.
    case kfo_NextEffectBegin: return double(T.SlideEndTime) - T.NextEffectTime;
    case kfo_SlideEnd: return T.SlideEndTime;
    default: return 0;
  }
}

void TKivKeyFrame::ReadValues() {
  for (int32_t I = 0; I < AniFieldCount; ++I) {
    const TAnimatedFieldDesk& F = ANIFIELDS[I];
    // The second member of a pair has no key of its own, so both members come from Pairs, which
    // must be filled before. "10,20" gives Pos.X 10 and Pos.Y 20.
    if (FieldPairSlot[I] >= 0)
      FValues[I] = float(Pairs[FieldPairSlot[I]].ToFloat(F.PairIndex, F.DefValue));
    else
      FValues[I] = float(TIniItem::ToFloat(TIniList::FindIdent(Ini, F.IniKey), F.DefValue));
  }
}

void TKivKeyFrame::SetSrc(TIniObject* AIni, const TKivSlideTimes& Times) {
  // Reset here because BuildChildren sets it only when it meets an enabled "smooth" modifier.
  Smooth = 0;
  Ini = AIni;
  const TKivObjectType T = Owner ? Owner->ObjType : pot_Unknown;
  if (TakesNoKeyFrames(T))
    Groups = 0;
  else
    Groups = TGroupSet(TIniItem::ToInt(TIniList::FindIdent(Ini, u"grps"), int32_t(DEFGROUPSET))) & GroupMaskForType(T);
  static const TDynStringArray OriginNames = {KEYFRAMEORIGINNAMES[0], KEYFRAMEORIGINNAMES[1], KEYFRAMEORIGINNAMES[2],
                                              KEYFRAMEORIGINNAMES[3]};
  Origin = TKeyFrameOrigin(TIniItem::Select(TIniList::FindIdent(Ini, u"Origin"), OriginNames, true, kfo_SlideBegin));
  double OriginTime = 0;
  switch (Origin) {
    case kfo_PrevEffectEnd: OriginTime = Times.PrevEffectEndTime; break;
    case kfo_NextEffectBegin: OriginTime = double(Times.SlideEndTime) - Times.NextEffectTime; break;
    case kfo_SlideEnd: OriginTime = Times.SlideEndTime; break;
    default: break;
  }
  // The stored time is relative to the origin, while Time counts from slide begin: -500 with
  // origin SlideEnd and a slide end at 5000 gives 4500.
  Time = ReadKeyTime(TIniList::FindIdent(Ini, u"Time")) + OriginTime;
  for (int32_t S = 0; S < PairSlotCount; ++S)
    Pairs[S] = Ini ? CommaList(Ini->GetIdent(ANIFIELDS[PairSlotField[S]].IniKey)->Data) : EmptyCommaList();
  ReadValues();
  BuildChildren();
}

// A keyframe without the field's group gives the default and false, even if its text holds a
// value. Kf may be null, and a field out of range gives 0.
bool TKivKeyFrame::GetValue(const TKivKeyFrame* Kf, int32_t Field, float& Value) {
  if (!Kf || Field < 0 || Field >= AniFieldCount || !InGroupSet(Kf->Groups, ANIFIELDS[Field].FieldGroup)) {
    Value = Field >= 0 && Field < AniFieldCount ? ANIFIELDS[Field].DefValue : 0;
    return false;
  }
  Value = Kf->FValues[Field];
  return true;
}

float TKivKeyFrame::GetValueOrDef(int32_t Field) const {
  float V;
  GetValue(this, Field, V);
  return V;
}

// Writes the text first and then reads FValues back from it, so that memory holds what a later
// load would give.
void TKivKeyFrame::SetValue(int32_t Field, float Value) {
  if (!Ini || !Owner || Field < 0 || Field >= AniFieldCount || TakesNoKeyFrames(Owner->ObjType)) return;
  const TAnimatedFieldDesk& F = ANIFIELDS[Field];
  const int32_t Slot = FieldPairSlot[Field];
  if (Slot >= 0) {
    const int32_t First = PairSlotField[Slot];
    TIniItem* Item = Ini->GetIdent(ANIFIELDS[First].IniKey);
    const TCommaList Old = CommaList(Item->Data);
    // Items beyond the written one are kept: setting Pos.Y to 35 turns "10,20" into "10,35", and a
    // longer list keeps its tail. A list that is too short is extended.
    const int32_t Last = std::max(F.PairIndex, Old.GetCount() - 1);
    TByteStringBuilder B;
    for (int32_t J = 0; J <= Last; ++J) {
      if (J > 0) B.AddByte(',');
      if (J == F.PairIndex)
        B.InsertFloat(-1, Value, 16);
      else
        B.Insert(-1, Old.GetByteString(J));
    }
    Item->Data = B.Close();
    Pairs[Slot] = CommaList(Item->Data);
    // The rows of a pair are adjacent, so the loop ends at the first row with another slot.
    for (int32_t I = First; I < AniFieldCount && FieldPairSlot[I] == Slot; ++I)
      FValues[I] = float(Pairs[Slot].ToFloat(ANIFIELDS[I].PairIndex, ANIFIELDS[I].DefValue));
  } else {
    Ini->GetIdent(F.IniKey)->Data = FloatToByteString(Value, 6);
    FValues[Field] = float(TIniItem::ToFloat(Ini->FindIdent(F.IniKey), F.DefValue));
  }
  // Setting a value switches its group on without applying GroupMaskForType. AddKeyFrame relies on
  // SetGroups afterwards to narrow the set.
  Groups |= TGroupSet(1) << F.FieldGroup;
  Ini->GetIdent(u"grps")->SetInt(int32_t(Groups));
  ++Owner->KeyFrames.ChangeCount;
}

void TKivKeyFrame::SetGroups(TGroupSet AGroups) {
  const TKivObjectType T = Owner ? Owner->ObjType : pot_Unknown;
  // The groups are limited to those the object kind may carry; if nothing changes by that, neither
  // the text nor ChangeCount is touched.
  const TGroupSet G = TakesNoKeyFrames(T) ? 0 : AGroups & GroupMaskForType(T);
  if (G == Groups) return;
  Groups = G;
  if (Ini) Ini->GetIdent(u"grps")->SetInt(int32_t(Groups));
  if (Owner) ++Owner->KeyFrames.ChangeCount;
}

// Changes memory only and does not sort. The caller must follow with ReorderKeyFrames and
// WriteTimes to restore the order and update the text.
void TKivKeyFrame::SetTime(double ATime) {
  Time = ATime;
  if (Owner) ++Owner->KeyFrames.ChangeCount;
}

void TKivKeyFrame::SetOrigin(TKeyFrameOrigin AOrigin) {
  Origin = AOrigin;
  if (Owner) ++Owner->KeyFrames.ChangeCount;
}

void TKivKeyFrame::WriteTime() {
  if (!Ini || !Owner) return;
  const TKivSlideTimes& T = Owner->SlideTimes;
  TKeyFrameOrigin O = kfo_SlideBegin;
  if (Owner->AutoOrigin) {
    // The first match wins: with no outgoing transition NextEffectBegin and SlideEnd fall
    // together, and NextEffectBegin is written. Without AutoOrigin the origin is always
    // SlideBegin.
    if (std::fabs(Time - T.PrevEffectEndTime) < 0.0001)
      O = kfo_PrevEffectEnd;
    else if (std::fabs(Time - (double(T.SlideEndTime) - T.NextEffectTime)) < 0.0001)
      O = kfo_NextEffectBegin;
    else if (std::fabs(Time - T.SlideEndTime) < 0.0001)
      O = kfo_SlideEnd;
  }
  Origin = O;
  Ini->GetIdent(u"Origin")->SetValue(KEYFRAMEORIGINNAMES[O]);
  // Only the text is rounded. At origin SlideBegin a Time of 1234.6 is written as 1235 and stays
  // 1234.6 in memory.
  Ini->GetIdent(u"Time")->SetInt(RoundToInt(Time - GetOriginTime(O)));
  if (Owner->KeyFrames.NeedIniReorder) Owner->IniReorderKF();
}

// Detaches only the INI object and passes it to the caller. The keyframe stays in the list with a
// null Ini, which is why other loops test Ini. The last remaining keyframe is refused.
TIniObject* TKivKeyFrame::Delete() {
  if (!Owner || Owner->KeyFrames.Count < 2 || !Ini) return nullptr;
  TIniObject* R = Ini;
  R->Remove();
  Ini = nullptr;
  ++Owner->KeyFrames.ChangeCount;
  return R;
}

bool TKivKeyFrame::IsAssignedGroupValueMods(int32_t Group) const {
  // Color has no field rows, so the keyframe's filters stand for its modifiers.
  if (Group == ColorGroup) return Filters != nullptr;
  if (Group < 0 || Group >= GroupCount) return false;
  for (int32_t I = GROUPRANGES[Group].First; I < GROUPRANGES[Group].End; ++I)
    if (IsModAssigned(FieldMods, I)) return true;
  return false;
}

// ---- Nodes -------------------------------------------------------------------

TKivObjectProps::TKivObjectProps() { ResetKFGroups(); }

void TKivObjectProps::Dispose() {
  TRefObject::Free(std::exchange(Obj, nullptr));
  Clear();
  TRefObject::Dispose();
}

void TKivObjectProps::Clear() {
  Ini = nullptr;
  Children.Clear(true);
  KeyFrames.Clenup(0);
  KeyFrames.SetModified(false);
}

void TKivObjectProps::UpdateObjType() {
  if (!Ini) {
    ObjType = pot_Unknown;
    return;
  }
  ObjType = ObjectName2Type(Ini->GetValue());
  if (ObjType == pot_StaticImage && GetBool(u"AnimEnable", false)) ObjType = pot_AniImage;
}

// Can be called again on a loaded node. Keyframes are reused by position and children by GUID,
// then each part reads its new source.
void TKivObjectProps::Load(TIniObject* AIni, const TKivSlideTimes& Times) {
  Ini = AIni;
  SlideTimes = Times;
  Name = Ini ? Ini->ID : TByteString();
  UpdateObjType();
  TimeFactor = 1.0;
  DeltaTime[0] = TIniItem::ToFloat(FindIdent(u"DeltaTime1"), 0.0);
  DeltaTime[1] = TIniItem::ToFloat(FindIdent(u"DeltaTime2"), 0.0);
  NodeState = TTreeNodeStates(TIniItem::ToInt(FindIdent(u"TreeNode"), int32_t(DefTreeNodeStates)));

  // C counts the child nodes and K the keyframes met so far; each is also the position the next
  // one takes in its list.
  int32_t C = 0, K = 0;
  bool Reorder = false;
  bool Moved = false;
  std::vector<TKivObjectProps*> Aside;  // old children not matched in place
  for (int32_t I = 0; Ini && I < Ini->GetCount(); ++I) {
    TIniItem* Item = Ini->GetItem(I);
    if (!Item->IsA(ic_Object)) continue;
    auto* O = static_cast<TIniObject*>(Item);
    if (IsKeyPoint(O)) {
      TKivKeyFrame* Kf = K < KeyFrames.Count ? KeyFrames.Items[size_t(K)] : AllocKeyFrame();
      Kf->SetSrc(O, SlideTimes);
      ++KeyFrames.ChangeCount;
      // Sorting is needed only if the file has a later time before an earlier one; equal times do
      // not count.
      if (K > 0 && KeyFrames.Items[size_t(K - 1)]->Time > Kf->Time) Reorder = true;
      ++K;
      continue;
    }
    TIniItem* G = O->FindIdent(u"GUID");
    // The new GUID is written into the INI object, so the next load recognises the same child.
    if (!G || G->Data.IsEmpty()) {
      G = O->GetIdent(u"GUID");
      G->Data = NewGUIDText();
    }
    const TByteString ChildGUID = G->Data;
    TKivObjectProps* Node = nullptr;
    // Children are matched in place until the first difference. The remaining old ones are then
    // set aside and searched by GUID. Old A, B, C against new A, C keeps A, sets B and C aside,
    // finds C there, and frees B at the end.
    if (!Moved && C < Children.Count && Children.Items[size_t(C)]->GUID == ChildGUID) {
      Node = Children.Items[size_t(C)];
    } else {
      if (!Moved) {
        for (int32_t J = C; J < Children.Count; ++J) Aside.push_back(Children.Items[size_t(J)]);
        // The list's Delete does not free, so from here on Aside alone holds these nodes.
        Children.Delete(C, Children.Count - C);
        Moved = true;
      }
      for (TKivObjectProps*& A : Aside)
        if (A && A->GUID == ChildGUID) {
          // Taking the node out of Aside keeps a second object with the same GUID from getting the
          // same node; it gets a new one.
          Node = std::exchange(A, nullptr);
          break;
        }
      if (!Node) {
        Node = new TKivObjectProps;
        Node->GUID = ChildGUID;
        Node->Parent = this;
      }
      Children.Add(Node);
      Node->Index = C;
    }
    Node->Load(O, SlideTimes);
    ++C;
  }
  for (TKivObjectProps* A : Aside) TRefObject::Free(A);
  if (C == 0)
    Children.Clear(true);
  else if (!Moved && Children.Count > C) {
    // All children matched in place but the new text has fewer, so the old ones behind them are
    // freed and cut off.
    for (int32_t J = C; J < Children.Count; ++J) TRefObject::Free(Children.Items[size_t(J)]);
    Children.Delete(C, Children.Count - C);
  }
  // Surplus old keyframes go before sorting, or they would be sorted in among the new ones.
  KeyFrames.Clenup(K);
  if (Reorder) ReorderKeyFrames();

  // Fixed start values discard the increments made while reading, and leave the two counts
  // different.
  KeyFrames.ChangeCount = 1;
  KeyFrames.SavedCount = 0;
  ResetKFGroups();
  UpdateModRanges();
  for (int32_t I = 0; I < AniFieldCount; ++I) {
    float V;
    // The node starts with the values of its first keyframe, or the defaults for groups that it
    // lacks.
    TKivKeyFrame::GetValue(KeyFrames.GetItem(0), I, V);
    Values[I] = V;
  }
  Time = -1;
  SetTime(0.0, false);
}

// Direct children are tried before deeper ones, and the node itself is not tested.
TKivObjectProps* TKivObjectProps::FindItem(const TByteString& AGUID) const {
  if (TKivObjectProps* N = Children.Find(AGUID)) return N;
  for (int32_t I = 0; I < Children.Count; ++I)
    if (TKivObjectProps* N = Children.Items[size_t(I)]->FindItem(AGUID)) return N;
  return nullptr;
}

TIniItem* TKivObjectProps::FindIdent(const String& Key) const { return Ini ? Ini->FindIdent(Key) : nullptr; }
TIniItem* TKivObjectProps::GetField(const String& Key) { return Ini ? Ini->GetIdent(Key) : nullptr; }

String TKivObjectProps::GetString(const String& Key, const String& Default) const {
  TIniItem* I = FindIdent(Key);
  return I ? I->GetValue() : Default;
}

bool TKivObjectProps::GetBool(const String& Key, bool Default) const {
  return TIniItem::ToBool(FindIdent(Key), Default);
}

bool TKivObjectProps::IsTextTransform() const { return GetBool(u"TextTransform", false); }

TByteString TKivObjectProps::GetTextTransformParams(double& BaseTime) const {
  if (!IsTextTransform()) {
    // When the transform is off, stored parameters remain in the INI but are not returned.
    BaseTime = 0;
    return TByteString();
  }
  BaseTime = double(TIniItem::ToInt64(FindIdent(u"TextBaseTime"), 0));
  return TIniItem::GetData(FindIdent(u"TextParams"));
}

bool TKivObjectProps::SetTextTransformParams(const TByteString& Params, bool Enabled, double BaseTime) {
  if (!Ini) return false;
  Ini->GetIdent(u"TextParams")->Data = Params;
  Ini->GetIdent(u"TextTransform")->SetBool(Enabled);
  Ini->GetIdent(u"TextBaseTime")->SetInt64(RoundToInt64(BaseTime));
  return true;
}

void TKivObjectProps::GetTextTransformRange(double& Start, double& Duration) const {
  Start = KeyFrames.Count > 0 ? KeyFrames.Items[0]->Time : 0;
  // Fewer than two keyframes give no end of their own, so the slide end is used: a single one at
  // 1000 with a slide end at 5000 gives a duration of 4000.
  const double End = KeyFrames.Count >= 2 ? KeyFrames.Items[size_t(KeyFrames.Count - 1)]->Time : SlideTimes.SlideEndTime;
  Duration = End - Start;
}

void TKivObjectProps::SetFramingSize(const TFloatSize& Size) {
  // 0.01 turns a percentage into a factor: 100 becomes 1.
  FramingScaleX = 0.01f;
  FramingScaleY = 0.01f;
  if (!GetBool(u"EnableAspect", false)) return;
  const double A = TIniItem::ToFloat(FindIdent(u"Aspect"), 0.0);
  if (!(A > 0) || !(Size.cx > 0) || !(Size.cy > 0)) return;
  const double R = double(Size.cx) / Size.cy;
  // Only one axis is enlarged. For 1920 x 1080 an aspect of 1 is below 1.78, so X becomes 1920 /
  // 1080 * 0.01, about 0.0178. An aspect of 2 gives Y 1080 * 2 / 1920 * 0.01 = 0.01125.
  if (A < R)
    FramingScaleX = float(Size.cx / (Size.cy * A) * 0.01);
  else
    FramingScaleY = float(Size.cy * (A / Size.cx) * 0.01);
}

void TKivObjectProps::SetVisDelta(int32_t I, double Value) {
  if (!Ini || !(TimeFactor > 0)) return;
  I &= 1;
  // Value is in scaled time and the key holds it unscaled: 500 with a TimeFactor of 2 is written
  // as 250. Differences up to 0.0001 are not written, and DeltaTime itself is left as it is.
  const double V = Value / TimeFactor;
  if (std::fabs(V - DeltaTime[I]) > 0.0001) Ini->GetIdent(I == 0 ? u"DeltaTime1" : u"DeltaTime2")->SetFloat(V);
}

bool TKivObjectProps::GetVisInterval(int32_t& VisStart, int32_t& VisEnd) const {
  VisStart = RoundToInt(GetVisDelta(0));
  // The second delta counts back from the slide end. Both results are filled in even when the
  // function returns false.
  VisEnd = RoundToInt(SlideTimes.SlideEndTime - GetVisDelta(1));
  return Ini != nullptr;
}

bool TKivObjectProps::GetMinMax(int32_t& Min, int32_t& Max) const {
  if (KeyFrames.Count == 0) return false;
  // The start loses its fraction and the end is rounded up: 1000.7 and 4000.2 give 1000 and 4001.
  // Clamping comes before the cast, which would be undefined for larger values. The keyframes must
  // be sorted.
  Min = int32_t(MinMax(std::trunc(KeyFrames.Items[0]->Time), -2147483648.0, 2147483647.0));
  Max = int32_t(MinMax(std::ceil(KeyFrames.Items[size_t(KeyFrames.Count - 1)]->Time), -2147483648.0, 2147483647.0));
  return true;
}

void TKivObjectProps::SetNodeStateValue(TTreeNodeStates States) {
  if (States == NodeState) return;
  NodeState = States;
  if (!Ini) return;
  // The default state is stored by leaving the key out, which is also what Load assumes when it
  // finds none.
  if (States == DefTreeNodeStates)
    DeleteIniKey(Ini, u"TreeNode");
  else
    Ini->GetIdent(u"TreeNode")->SetInt(int32_t(States));
}

bool TKivObjectProps::SetNodeState(TTreeNodeStates States, bool Include) {
  const TTreeNodeStates N = Include ? NodeState | States : NodeState & ~States;
  if (N == NodeState) return false;
  SetNodeStateValue(N);
  return true;
}

void TKivObjectProps::SetSel(bool Value) {
  SetNodeState(TTreeNodeStates(1) << tns_Selected, Value);
  // The selected frames have no meaning without the selection, so their key goes with it.
  if (!Value) DeleteIniKey(Ini, u"$SelFrames");
}

bool TKivObjectProps::GetSelFrames(TByteString& Text) const {
  Text = TIniItem::GetData(FindIdent(u"$SelFrames"));
  return !Text.IsEmpty();
}

void TKivObjectProps::SetSelFrames(const TByteString& Text) {
  if (!Ini) return;
  if (Text.IsEmpty())
    DeleteIniKey(Ini, u"$SelFrames");
  else
    Ini->GetIdent(u"$SelFrames")->Data = Text;
}

TKivKeyFrame* TKivObjectProps::AllocKeyFrame() {
  auto* K = new TKivKeyFrame;
  K->Owner = this;
  // Alloc may move the Items array, so the slot is addressed by index after the call.
  K->Index = KeyFrames.Alloc();
  KeyFrames.Items[size_t(K->Index)] = K;
  return K;
}

TKivKeyFrame* TKivObjectProps::InsertKeyFrame(TKeyFrameOrigin, double ATime) {
  if (!Ini) return nullptr;
  auto* O = new TIniObject(Ini, KeyPointName(KeyFrames.Count + 1), u"KeyPoint");
  // ATime counts from slide begin and the passed origin is not used.
  O->GetIdent(u"Origin")->SetValue(KEYFRAMEORIGINNAMES[kfo_SlideBegin]);
  O->GetIdent(u"Time")->SetInt(RoundToInt(ATime));
  TKivKeyFrame* K = AllocKeyFrame();
  // The new object has no field keys, so all values are defaults and all groups allowed for the
  // kind are on. AddKeyFrame carries values over instead.
  K->SetSrc(O, SlideTimes);
  ++KeyFrames.ChangeCount;
  ReorderKeyFrames();
  return K;
}

TKivObjectProps* TKivObjectProps::InsertItem(int32_t AIndex, const String& ItemName, const String& TypeName) {
  if (!Ini || AIndex < 0 || AIndex > Children.Count) return nullptr;
  TIniObject* O;
  if (AIndex == Children.Count) {
    O = new TIniObject(Ini, ItemName, TypeName);
  } else {
    O = new TIniObject(nullptr, ItemName, TypeName);
    TIniObject* At = Children.Items[size_t(AIndex)]->Ini;
    // INI positions differ from child positions because keyframes and plain keys lie between them.
    // The new object goes where the child now at AIndex has its own; if that cannot be told, it
    // goes to the end.
    const int32_t Pos = At && At->Owner == Ini ? At->Index : Ini->GetCount();
    if (!Ini->Insert(Pos, O)) {
      O->Free();
      return nullptr;
    }
  }
  O->GetIdent(u"GUID")->Data = NewGUIDText();
  auto* Node = new TKivObjectProps;
  // The GUID is set before the node is listed, as the hash is keyed on it, and it matches the text
  // that Load reads.
  Node->GUID = O->FindIdent(u"GUID")->Data;
  Node->Parent = this;
  Children.Insert(AIndex, Node);
  Node->Load(O, SlideTimes);
  return Node;
}

void TKivObjectProps::ReorderKeyFrames() {
  if (KeyFrames.Count < 2) return;
  // The stable sort keeps keyframes of equal time in their order. It stops at Count because the
  // slots behind are null.
  std::stable_sort(KeyFrames.Items.begin(), KeyFrames.Items.begin() + KeyFrames.Count,
                   [](const TKivKeyFrame* A, const TKivKeyFrame* B) { return A->Time < B->Time; });
  for (int32_t I = 0; I < KeyFrames.Count; ++I) {
    TKivKeyFrame* K = KeyFrames.Items[size_t(I)];
    if (K->Index != I) {
      K->Index = I;
      // The INI objects stay where they are until IniReorderKF runs, so several moves cost one
      // rewrite.
      KeyFrames.NeedIniReorder = true;
    }
  }
}

void TKivObjectProps::IniReorderKF() {
  KeyFrames.NeedIniReorder = false;
  if (!Ini) return;
  int32_t Lowest = INT32_MAX;
  std::vector<TKivKeyFrame*> Moved;
  for (int32_t I = 0; I < KeyFrames.Count; ++I) {
    TKivKeyFrame* K = KeyFrames.Items[size_t(I)];
    if (!K->Ini || K->Ini->Owner != Ini) continue;
    // The keyframes will form one block starting at the lowest position any of them has. Positions
    // 3, 5 and 6 become 3, 4 and 5, and an object that was at 4 ends up at 6.
    Lowest = std::min(Lowest, K->Ini->Index);
    Moved.push_back(K);
  }
  for (TKivKeyFrame* K : Moved) {
    // All are taken out before any is put back. None lies before Lowest, so that position stays
    // valid after the removals.
    K->Ini->Remove();
    K->Ini->SetName(KeyPointName(K->Index + 1));
  }
  int32_t Pos = Lowest;
  for (TKivKeyFrame* K : Moved) Ini->Insert(Pos++, K->Ini);
}

void TKivObjectProps::UpdateIniKFNames() {
  int32_t Number = 0;
  for (int32_t I = 0; I < KeyFrames.Count; ++I) {
    TKivKeyFrame* K = KeyFrames.Items[size_t(I)];
    if (!K->Ini || K->Ini->Owner != Ini) continue;
    ++Number;
    if (I > Number) K->Ini->SetName(KeyPointName(Number));
  }
}

void TKivObjectProps::WriteTimes(bool Recursive, bool NormalizeDeltas) {
  // Done first, so that the times go to objects already in their final order and no WriteTime call
  // starts a reorder within the loop.
  if (KeyFrames.NeedIniReorder) IniReorderKF();
  for (int32_t I = 0; I < KeyFrames.Count; ++I) KeyFrames.Items[size_t(I)]->WriteTime();
  if (NormalizeDeltas) {
    // Both deltas must be read before TimeFactor becomes 1. SetVisDelta then divides by 1, so the
    // scaled and rounded values go into the text.
    const double D0 = RoundToInt(GetVisDelta(0)), D1 = RoundToInt(GetVisDelta(1));
    TimeFactor = 1.0;
    SetVisDelta(0, D0);
    SetVisDelta(1, D1);
  }
  if (Recursive)
    for (int32_t I = 0; I < Children.Count; ++I) Children.Items[size_t(I)]->WriteTimes(true, NormalizeDeltas);
}

TKivKeyFrame* AddKeyFrame(TKivObjectProps* Props, double Time, const TKivKeyFrame* Src) {
  if (!Props || !Props->Ini || TakesNoKeyFrames(Props->ObjType)) return nullptr;
  TIniObject* Ini = Props->Ini;
  const TKivKeyFrameList& L = Props->KeyFrames;
  int32_t Pos = -1;
  // The INI object goes behind the last keyframe at or before Time. If there is none, it goes
  // before the first keyframe, else before the first child object, else to the start.
  for (int32_t I = L.Count - 1; I >= 0; --I) {
    TKivKeyFrame* K = L.Items[size_t(I)];
    if (K->Time <= Time && K->Ini && K->Ini->Owner == Ini) {
      Pos = K->Ini->Index + 1;
      break;
    }
  }
  if (Pos < 0) {
    if (L.Count > 0 && L.Items[0]->Ini && L.Items[0]->Ini->Owner == Ini)
      Pos = L.Items[0]->Ini->Index;
    else if (TIniObject* First = Ini->FindFirstObject())
      Pos = First->Index;
    else
      Pos = 0;
  }
  auto* O = new TIniObject(nullptr, KeyPointName(L.Count + 1), u"KeyPoint");
  if (!Ini->Insert(Pos, O)) {
    O->Free();
    return nullptr;
  }
  TKivKeyFrame* K = Props->AllocKeyFrame();
  K->SetSrc(O, Props->SlideTimes);
  K->SetTime(Time);
  for (int32_t I = 0; I < AniFieldCount; ++I) {
    float V;
    // Fields that Src does not carry, or all of them without Src, take the node's current value,
    // so the new keyframe holds a complete set.
    if (!TKivKeyFrame::GetValue(Src, I, V)) V = Props->Values[I];
    K->SetValue(I, V);
  }
  // SetValue has switched on the group of each field, so the set is put back to that of Src, or to
  // none without Src. The values stay in the text for groups that are switched on later.
  K->SetGroups(Src ? Src->Groups : 0);
  Props->ReorderKeyFrames();
  Props->WriteTimes(false, false);
  return K;
}

TKivObjectProps* FindReflectedProp(TKivObjectProps* Root, TKivObjectProps* Props) {
  if (!Root || !Props) return nullptr;
  std::vector<const TKivObjectProps*> Path;
  // Collects the nodes from Props up to, but without, its root; reading the path backwards then
  // leads down the other tree. A root gives an empty path and so Root itself.
  for (const TKivObjectProps* P = Props; P->Parent; P = P->Parent) Path.push_back(P);
  TKivObjectProps* R = Root;
  // One missing GUID ends the walk with null. FindItem searches all levels, so a node that lies
  // deeper in the other tree is still found.
  for (auto It = Path.rbegin(); It != Path.rend() && R; ++It) R = R->FindItem((*It)->GUID);
  return R;
}
