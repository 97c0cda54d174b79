/*
 * Builds, loads, times, draws and tracks changes for the nodes of a scene tree. A load reads a
 * node's keys and then makes or reuses one child object per child node. For a frame, SetTime first
 * evaluates the animated fields of the subtree and then places it, since placement reads both
 * those fields and the parent's results. DrawTo then walks the tree in list order and resets the
 * change flags, storing the values that the next placement compares against. The property node and
 * its scene object point at each other, so construction and Dispose must keep both ends in step.
 */
#include "slideshow/scene/KivObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "gpu/compositor/Drawer3D.h"
#include "gpu/textures/ColorGradeTables.h"
#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/ColorGradeWrapper.h"
#include "slideshow/scene/KivSlide.h"

namespace {

// A null key frame counts as having no filter, so callers can pass a group's index without testing
// the result themselves.
bool KfHasFilter(const TKivObjectProps* Props, int32_t I) {
  const TKivKeyFrame* Kf = Props->KeyFrames.GetItem(I);
  return Kf && Kf->Filters;
}

}  // namespace

// V is zeroed beforehand, so a GetValue call that leaves it untouched yields 0 and not an
// indeterminate value.
float GetKfValue(const TKivKeyFrame* KeyFrame, int32_t Field) {
  float V = 0;
  TKivKeyFrame::GetValue(KeyFrame, Field, V);
  return V;
}

// The smaller ratio wins so that neither side overflows: A 800x600 and B 400x200 give min(2, 3) =
// 2. UpdateCoord swaps the arguments and inverts the result to get a covering zoom instead.
double GetFitInZoomF(const TFloatSize& A, const TFloatSize& B) {
  if (B.cx == 0 || B.cy == 0) return 0;
  return std::min(double(A.cx) / B.cx, double(A.cy) / B.cy);
}

double GetFitInZoom(const TSize& A, const TSize& B) {
  if (B.cx == 0 || B.cy == 0) return 0;
  return std::min(double(A.cx) / B.cx, double(A.cy) / B.cy);
}

// The defaults table is built once, on the first call without a node, and lives until the program
// ends. With a node the pointer leads into the node's own array, so it shows whatever the last
// evaluation left there.
const float* TKivParams::FieldValues() const {
  if (Props) return Props->Values;
  static const auto Defaults = [] {
    std::array<float, AniFieldCount> D{};
    for (int32_t I = 0; I < AniFieldCount; ++I) D[size_t(I)] = ANIFIELDS[I].DefValue;
    return D;
  }();
  return Defaults.data();
}

// ---- Construction and tree -------------------------------------------------------

TKivObject::TKivObject(TKivObject* AParent, TKivObjectProps* AProps) {
  Parent = AParent;
  Props = AProps;
  if (Props) Props->Obj = this;
  if (Parent) Parent->AddItem(this);
  // During construction virtual dispatch stops at TKivObject's own InitParams; an override in a
  // derived class is not reached from here.
  InitParams();
}

void TKivObject::Dispose() {
  for (TColorGradeWrapper* W : ColorGradeWrappers) TRefObject::Free(W);
  ColorGradeWrappers.clear();
  // When a parent frees this object the node's pointer is already null, so the test also keeps a
  // link to some other object intact.
  if (Props && Props->Obj == this) Props->Obj = nullptr;
  // The children go with their parent: each child's node gives up its
  // reference (a child without one is only detached).
  std::vector<TKivObject*> Children = std::move(FChildren);
  FChildren.clear();
  for (TKivObject* C : Children) {
    // With Parent cut first, the child's own Dispose does not call RemoveItem on this
    // half-disposed parent.
    C->Parent = nullptr;
    // The exchange empties the node's pointer before the reference is given up, so nothing can
    // reach the dying child through its node.
    if (C->Props && C->Props->Obj == C) TRefObject::Free(std::exchange(C->Props->Obj, nullptr));
  }
  if (Parent) Parent->RemoveItem(this);
  Parent = nullptr;
  TKivParams::Dispose();
}

// Sets no Parent link and does not look for duplicates; the constructor and LoadSubObjects set
// Parent themselves.
void TKivObject::AddItem(TKivObject* Obj) {
  if (Obj) FChildren.push_back(Obj);
}

// Takes out the first match only. The object is neither freed nor told, as the list does not own
// it; an unknown object is ignored.
void TKivObject::RemoveItem(TKivObject* Obj) {
  auto It = std::find(FChildren.begin(), FChildren.end(), Obj);
  if (It != FChildren.end()) FChildren.erase(It);
}

// ToIndex is the position in the finished list, as the insertion follows the removal: moving 0 to
// 2 in A B C D gives B C A D. The last index stays valid because inserting at the shortened list's
// end is allowed.
void TKivObject::MoveItem(int32_t FromIndex, int32_t ToIndex) {
  if (FromIndex < 0 || FromIndex >= GetCount() || ToIndex < 0 || ToIndex >= GetCount()) return;
  TKivObject* Obj = FChildren[size_t(FromIndex)];
  FChildren.erase(FChildren.begin() + FromIndex);
  FChildren.insert(FChildren.begin() + ToIndex, Obj);
}

int32_t TKivObject::GetIndex() const {
  if (!Parent) return -1;
  auto It = std::find(Parent->FChildren.begin(), Parent->FChildren.end(), this);
  return It == Parent->FChildren.end() ? -1 : int32_t(It - Parent->FChildren.begin());
}

// Searches depth first, the object before its children, so with duplicate IDs the earliest in
// drawing order wins. An object without a node cannot match, but its children are still searched.
TKivObject* TKivObject::FindObjByID(const TByteString& ID) {
  if (Props && Props->GUID == ID) return this;
  for (TKivObject* C : FChildren)
    if (TKivObject* R = C->FindObjByID(ID)) return R;
  return nullptr;
}

String TKivObject::GetGUID() const { return Props ? Props->GUID.ToString() : String(); }

// The search starts at the object itself, so a mask root is its own container.
TKivObject* TKivObject::GetNearestMaskContainer() {
  for (TKivObject* O = this; O; O = O->Parent)
    if (O->Props && O->Props->ObjType == pot_MaskRoot) return O;
  return nullptr;
}

TKivSlide* TKivObject::GetSlide() {
  TKivObject* O = this;
  while (O->Parent) O = O->Parent;
  // The topmost object is asked through the virtual call, which lets a slide root answer with
  // itself. If this object is the top, asking again would recurse without end, hence null.
  return O == this ? nullptr : O->GetSlide();
}

TKivSlideHost* TKivObject::GetHost() { return Parent ? Parent->GetHost() : nullptr; }

// The host's selection callback belongs to the editor, which this program
// does not have.
bool TKivObject::IsSelected() { return false; }

bool TKivObject::IsInEditor() {
  TKivSlide* S = GetSlide();
  return S && S->InEditor;
}

void TKivObject::SetSizeChanged() {
  if (TKivSlide* S = GetSlide()) S->VisibleSizesComputed = false;
}

float TKivObject::GetObjectOpacity() { return IsOpacityInheritable() ? 100 : GetOpacity(); }

TFloatSize TKivObject::GetParentSize() { return Parent ? Parent->Size : NullFloatSize; }

T3DBasis TKivObject::GetParentCoord() { return Parent ? Parent->Basis : T3DBasis{}; }

// ---- Loading ---------------------------------------------------------------------

void TKivObject::LoadParams(TKivObjectProps* AProps, bool AReload) {
  ReadParams(AProps, AReload);
  LoadSubObjects();
}

void TKivObject::LoadSubObjects() {
  // Clearing frees nothing, since the nodes hold the references. The loop then refills the list in
  // node order, which becomes the drawing order, and objects that already exist are kept and
  // reloaded.
  FChildren.clear();
  if (!Props) return;
  for (int32_t I = 0; I < Props->Children.GetCount(); ++I) {
    TKivObjectProps* Node = Props->Children.GetItem(I);
    if (auto* Existing = static_cast<TKivObject*>(Node->Obj)) {
      Existing->Parent = this;
      AddItem(Existing);
      Existing->LoadParams(Node, true);
    } else if (TKivObject* Obj = ObjFunc(Node->ObjType, this, Node)) {
      // The constructor has already appended the new object to FChildren, so AddItem is called
      // just for reused ones. A null result from ObjFunc leaves the node without an object, and
      // its children are not loaded.
      Node->Obj = Obj;
      Obj->LoadParams(Node, false);
    }
  }
}

void TKivObject::ReadParams(TKivObjectProps* AProps, bool /*AReload*/) {
  if (!AProps) return;
  Name = AProps->Name;
  auto Key = [&](const char16_t* K) -> const TIniItem* { return AProps->FindIdent(K); };
  FitMode = TFitMode(TIniItem::Select(Key(u"FitMode"), {u"None", u"PlaceInto", u"Cover"}, true, fm_PlaceInto));
  PosMode = TPosMode(TIniItem::Select(Key(u"PosMode"), {u"Absolute", u"Percent"}, true, pm_Percent));
  CenterMode = TPosMode(TIniItem::Select(Key(u"CenterMode"), {u"Absolute", u"Percent"}, true, pm_Percent));
  TransparentForClick = TIniItem::ToBool(Key(u"TranspForClick"), false);
  TreeNode = TIniItem::ToBool(Key(u"TreeNode"), true);
  NestedOpacity = TIniItem::ToBool(Key(u"NestedOpacity"), false);
  NestedColorisation = TIniItem::ToBool(Key(u"NestedColorisation"), false);
  BlurMode = TIniItem::ToInt(Key(u"BlurMode"), 0);
  SetShadowEnable(TIniItem::ToBool(Key(u"ShadowEnable"), ShadowOnByDefault()));
  // The shadow values are gathered in a copy and handed over in one call, so Changed is set only
  // if the finished set differs from the current one.
  TShadowParams P = ShadowParams;
  P.SetSize(float(TIniItem::ToFloat(Key(u"ShadowSize"), 16)));
  ShadowColor = ReadRGB(Key(u"ShadowColor"), DEF_SHADOWCOLOR);
  // Without a host profile the shadow is drawn in the colour as read.
  ShadowDrawColor = ShadowColor;
  ShadowOpacity = float(TIniItem::ToFloat(Key(u"ShadowOpacity"), 59));
  SetShadowDistance(float(TIniItem::ToFloat(Key(u"ShadowDistance"), 1.5)));
  SetShadowAngle(TIniItem::ToFloat(Key(u"ShadowAngle"), 45));
  P.SetSpread(TIniItem::ToInt(Key(u"ShadowSpreadIndex"), 0));
  P.Is3D = TIniItem::ToBool(Key(u"3DShadow"), false);
  SetShadowParams(P);
  // Bit 0 hides the back and any value above 1 hides the front: 0 hides neither, 1 the back, 2 the
  // front, 3 both.
  const int32_t Hide = TIniItem::ToInt(Key(u"HideMode"), 0);
  SetHideFront(Hide > 1);
  SetHideBack((Hide & 1) != 0);
  SetChildInvisible(TIniItem::ToBool(Key(u"ChildInvis"), false));
  Action = TIniItem::GetValue(Key(u"Action"));
}

// Rereads keys without rebuilding the tree: children added to or removed from the nodes are not
// picked up, unlike in LoadParams.
void TKivObject::RereadParams(bool Recursive) {
  ReadParams(Props, true);
  if (Recursive)
    for (TKivObject* C : FChildren) C->RereadParams(true);
}

// ---- Time ------------------------------------------------------------------------

void TKivObject::SetTime(double T, bool AFlag, bool Recursive) {
  // The whole subtree gets its field values before any of it is placed. UpdateCoord relies on
  // this, as it reads the current values and compares them with the saved ones.
  InternalSetTime(T, AFlag, Recursive);
  UpdateCoord(Recursive);
}

void TKivObject::InternalSetTime(double T, bool AFlag, bool Recursive) {
  // The slide is looked up once: both bounds come from it.
  TKivSlide* const S = GetSlide();
  const double Begin = S ? S->GetTimes(kfo_SlideBegin) : 0;
  // Nodes count time from the start of the slide: with Begin 10, a T of 12.5 reaches the node as
  // 2.5.
  if (Props) Props->SetTime(T - Begin, false);
  if (Recursive)
    for (TKivObject* C : FChildren) C->InternalSetTime(T, AFlag, true);
  // The two deltas shorten the slide's interval from either end: a slide from 10 to 15 with deltas
  // 1 and 0.5 shows the object from 11 to 14.5. The tolerance below keeps both end points inside
  // despite rounding. Without a slide both bounds start from 0.
  const double VisBegin = Begin + (Props ? Props->GetVisDelta(0) : 0);
  const double VisEnd = (S ? S->GetTimes(kfo_SlideEnd) : 0) - (Props ? Props->GetVisDelta(1) : 0);
  const bool Inside = T - VisBegin > -0.00001 && T - VisEnd < 0.00001;
  // The flag is only ever raised here, so a change survives several time steps until
  // ResetModifiedFlags clears it.
  PlacementChanged = PlacementChanged || Inside != InVisibleInterval;
  InVisibleInterval = Inside;
}

double TKivObject::GetTimes(TKeyFrameOrigin Origin) {
  TKivSlide* S = GetSlide();
  return S ? S->GetTimes(Origin) : 0;
}

// ---- Drawing ---------------------------------------------------------------------

void TKivObject::DrawTo(T3DDrawer* Drawer) {
  if (IsOpacityInheritable() && GetOpacity() == 0) {
    // The children's DrawTo is not reached on this path, so their flags must be reset from here;
    // otherwise GetModified would go on reporting the invisible group as changed.
    ResetModifiedFlags(true);
    return;
  }
  // These tests skip the object's own picture, not its children, which are visited below and
  // decide for themselves.
  if (InVisibleInterval && IsVisibleSide() && !HiddenByAncestor) {
    try {
      InternalDraw(Drawer);
    } catch (...) {
      // A failing object leaves the rest of the slide to draw.
    }
  }
  // Not recursive, because each child resets its own flags when it is drawn. It also runs after a
  // skipped or failed draw.
  ResetModifiedFlags(false);
  // Loops over a copy of the list, so adding or removing children during drawing does not
  // invalidate the iteration. With a null Drawer the walk still takes place.
  for (TKivObject* C : std::vector<TKivObject*>(FChildren)) {
    if (Drawer)
      Drawer->DrawItemWithoutScreenState(C);
    else
      C->DrawTo(nullptr);
  }
}

void TKivObject::Preload(T3DDrawer* Drawer) {
  if (!Drawer) return;
  for (TKivObject* C : FChildren) C->Preload(Drawer);
}

void TKivObject::PreloadEx(T3DDrawer* Drawer, double TimeFrom, double TimeTo) {
  if (!Drawer) return;
  for (TKivObject* C : FChildren) C->PreloadEx(Drawer, TimeFrom, TimeTo);
}

bool TKivObject::IsPreloaded(double T) {
  for (TKivObject* C : FChildren)
    if (!C->IsPreloaded(T)) return false;
  return true;
}

// ---- Drawable item answers ---------------------------------------------------------

float TKivObject::GetOpacity() {
  TKivSlide* S = GetSlide();
  // Both factors are percentages: a field of 50 on a slide at 80 gives 40. Without a slide the
  // field passes through unchanged.
  return GetOpacityField() * (S ? S->SlideOpacity() : 100) / 100;
}

float TKivObject::GetBlur() {
  TKivSlide* S = GetSlide();
  // The field is taken relative to the slide's width, so the blur keeps its proportion when the
  // slide's size changes.
  return GetField(11) * (S ? S->Size.cx : 0);
}

double TKivObject::GetBokehCoefF() { return GetField(13) / 100.0; }

double TKivObject::GetBokehAngle() { return GetField(12) * M_PI / 180; }

// The flag counts only when there is something to treat together with the object, namely children
// or a shadow.
bool TKivObject::IsOpacityInheritable() { return NestedOpacity && (!FChildren.empty() || ShadowEnabled); }

bool TKivObject::IsColorisationInheritable() {
  return NestedColorisation && (!FChildren.empty() || ShadowEnabled);
}

// ---- Colour grade -------------------------------------------------------------------

TColorGradeParams TKivObject::GetColorGrade(T3DDrawer* Drawer) {
  return Drawer ? ColorGradeOn(Drawer->Screen) : DEFCOLORGRADEPARAMS;
}

// Works in two steps: first the wrappers are brought in line with the key frames' filters, then
// the two around the current time are prepared and their textures returned. The wrappers stay
// owned by this object.
TColorGradeParams TKivObject::ColorGradeOn(T3DScreen* Screen) {
  if (!Props) return DEFCOLORGRADEPARAMS;
  TSysBitmap* Embedded = GetEmbeddedProfile();
  const TKFGroupInfo& G = Props->Groups[ColorGroup];
  const bool NoFilters = G.LastKf < 0;
  const int32_t Count = Props->KeyFrames.Count;
  // The returned reference points into the vector, and a later call may resize it, so use it up
  // before asking for another slot. That is why the last loop copies the pointers into W.
  auto Slot = [&](int32_t I) -> TColorGradeWrapper*& {
    if (size_t(I) >= ColorGradeWrappers.size()) ColorGradeWrappers.resize(size_t(I) + 1, nullptr);
    return ColorGradeWrappers[size_t(I)];
  };
  for (int32_t I = 0; I < Count; ++I) {
    TObjectFilter* F = Props->KeyFrames.GetItem(I)->Filters;
    const bool Has = size_t(I) < ColorGradeWrappers.size() && ColorGradeWrappers[size_t(I)];
    // Has keeps a wrapper in the loop after its filter was removed, so that SetFilter can clear
    // it.
    if (!F && !Embedded && !Has) continue;
    if (NoFilters) F = nullptr;
    TColorGradeWrapper*& W = Slot(I);
    if (W)
      W->SetFilter(F);
    else
      W = new TColorGradeWrapper(F);
  }
  // A clip whose colours already are the profile's, without filters, is
  // drawn without a grade: an identity table would cost two lookups a pixel.
  if (G.FromKf < 0 || G.FromKf >= Count || G.ToKf < 0 || G.ToKf >= Count ||
      (NoFilters && (!Embedded || IsIdentityVideoTable(Embedded))))
    return DEFCOLORGRADEPARAMS;
  TObjectFilter* F1 = Props->KeyFrames.GetItem(G.FromKf)->Filters;
  TObjectFilter* F2 = Props->KeyFrames.GetItem(G.ToKf)->Filters;
  const TFilterType Type =
      Embedded ? ft_Cube : std::max(TObjectFilter::GetFilterType(F1), TObjectFilter::GetFilterType(F2));
  // Type covers both key frames, as the result has room for just one type.
  if (Type < ft_Linear) return DEFCOLORGRADEPARAMS;
  TColorGradeParams R;
  TColorGradeWrapper* W[2] = {};
  const int32_t Index[2] = {G.FromKf, G.ToKf};
  for (int K = 0; K < 2; ++K) {
    TColorGradeWrapper*& S = Slot(Index[K]);
    // One of the two key frames may have no filter and thus no wrapper yet; it gets one with a
    // null filter, so that the blend has a table at both ends.
    if (!S) S = new TColorGradeWrapper(NoFilters ? nullptr : Props->KeyFrames.GetItem(Index[K])->Filters);
    S->SetType(Screen, Type, Embedded);
    W[K] = S;
  }
  R.Table1 = W[0]->Texture;
  R.Table2 = W[1]->Texture;
  R.Factor = float(G.Frac);
  R.Type = Type == ft_Cube ? cgt_Cube : cgt_Linear;
  return R;
}

// ---- Change tracking ----------------------------------------------------------------

bool TKivObject::GetModified() {
  if (Changed || PlacementChanged) return true;
  for (TKivObject* C : FChildren)
    if (C->GetModified()) return true;
  return false;
}

bool TKivObject::PropertiesModified() {
  // Unlike GetModified this asks the key frames and ignores PlacementChanged, so a mere step in
  // time does not count.
  if (Changed || (Props && Props->KeyFrames.GetModified())) return true;
  for (TKivObject* C : FChildren)
    if (C->PropertiesModified()) return true;
  return false;
}

bool TKivObject::ColorFilterActive() const {
  if (!Props) return false;
  const TKFGroupInfo& G = Props->Groups[ColorGroup];
  // At either end of the fraction just one key frame contributes, so a filter in the other one
  // does not count; in between, one filter is enough.
  if (G.Frac <= 0) return KfHasFilter(Props, G.FromKf);
  if (G.Frac >= 1) return KfHasFilter(Props, G.ToKf);
  return KfHasFilter(Props, G.FromKf) || KfHasFilter(Props, G.ToKf);
}

// Stores what UpdateCoord and ModifiedDueToColor compare against, so it must run once the current
// values have been used for drawing.
void TKivObject::ResetModifiedFlags(bool Recursive) {
  SavedOpacity = GetOpacity();
  SavedBlur = GetBlur();
  SavedCropRect = CropRect;
  SavedColorActive = ColorFilterActive();
  if (Props) {
    SavedColorFromKf = Props->Groups[ColorGroup].FromKf;
    SavedColorFrac = Props->Groups[ColorGroup].Frac;
    Props->KeyFrames.SetModified(false);
  }
  Changed = false;
  PlacementChanged = false;
  if (Recursive)
    for (TKivObject* C : FChildren) C->ResetModifiedFlags(true);
}

bool TKivObject::ModifiedDueToColor() {
  const bool Active = ColorFilterActive();
  if (Active != SavedColorActive) return true;
  if (!Active || !Props) return false;
  const TKFGroupInfo& G = Props->Groups[ColorGroup];
  if (G.FromKf != SavedColorFromKf) return true;
  // If both indices are the same key frame, the fraction blends a grade with itself, and a change
  // in it is not visible.
  return G.FromKf != G.ToKf && G.Frac != SavedColorFrac;
}

// ---- Setters ------------------------------------------------------------------------

namespace {
template <class T>
void Assign(T& Field, const T& Value, bool& Changed) {
  // An equal value returns without clearing Changed, so an earlier change stays on record.
  if (Field == Value) return;
  Field = Value;
  Changed = true;
}
}  // namespace

void TKivObject::SetShadowEnable(bool Value) { Assign(ShadowEnabled, Value, Changed); }
void TKivObject::SetShadowDistance(float Value) { Assign(ShadowDistance, Value, Changed); }
void TKivObject::SetShadowAngle(double Value) { Assign(ShadowAngle, Value, Changed); }
void TKivObject::SetShadowParams(const TShadowParams& Value) {
  TShadowParams Old = ShadowParams, New = Value;
  // The image name and the 3D flag are tested beside IsEqualShadowParams, so a difference in
  // either one also marks the object changed.
  if (IsEqualShadowParams(Old, New) && Old.ImageName == New.ImageName && Old.Is3D == New.Is3D) return;
  ShadowParams = Value;
  Changed = true;
}
void TKivObject::SetHideFront(bool Value) { Assign(HideFront, Value, Changed); }
void TKivObject::SetHideBack(bool Value) { Assign(HideBack, Value, Changed); }
void TKivObject::SetChildInvisible(bool Value) { Assign(ChildrenInvisible, Value, Changed); }
