/*
 * Computes how a glyph is placed, turned, faded and blurred at a moment of its entry or exit, and
 * converts such animations to and from JSON. AddParam files each parameter in the list of its
 * operation, sorted by keyframe time. SetTime eases the time and interpolates the operations into
 * Values; GetGlyphParams then turns Values into draw parameters, so it reflects the last SetTime.
 * Keyframes have to be added before the parameters that use them, because a list is ordered only
 * on insertion. The style functions build or load an animator and return its JSON.
 */
#include "slideshow/imagery/GlyphAnimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/UTF8.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"
#include "ini/PresetStore.h"

namespace {

constexpr int32_t NoLimit = 2147483647;

// Rows follow the order of TGlyphOperation from go_Pan on, since lookups use Op - 1 as the index.
const TGlyphOpInfo GlyphOps[GlyphOperationCount - 1] = {
    {"pan", u"Pan", go_Pan, 3, 0, -NoLimit, NoLimit, u"XYZ", {0, 0, 0}},
    {"sz", u"Zoom", go_Zoom, 2, 0, -NoLimit, NoLimit, u"XYZ", {100, 100, 0}},
    {"rot", u"Rotate", go_Rotate, 3, 0, -NoLimit, NoLimit, u"CYX", {0, 0, 0}},
    {"ctr", u"Center", go_Center, 2, 0, -NoLimit, NoLimit, u"XYZ", {0, 0, 0}},
    {"op", u"Opacity", go_Opacity, 1, 100, 0, 100, u"A", {100, 0, 0}},
    {"blr", u"Blur", go_Blur, 1, 100, 0, 100, u"R", {0, 0, 0}},
};

T3DPoint RestOf(int32_t Op) { return Op > 0 && Op < GlyphOperationCount ? GlyphOps[Op - 1].Rest : T3DPoint{}; }

// Other item types and non-finite numbers give Default, so no infinity or NaN enters the time line
// or the values from JSON.
double JSONNumber(TJSONItem* Item, double Default) {
  if (!Item) return Default;
  const TJSONItemTip Tip = Item->GetTip();
  if (Tip != jit_Int && Tip != jit_Float && Tip != jit_String) return Default;
  const double V = Item->ToFloat(Default);
  return std::isfinite(V) ? V : Default;
}

// Rotates (A, B) by the angle: A' = A cos - B sin, B' = B cos + A sin.
void Turn(float& A, float& B, double Cos, double Sin) {
  const double NA = A * Cos - B * Sin, NB = B * Cos + A * Sin;
  A = float(NA);
  B = float(NB);
}

}  // namespace

String TGlyphOpInfo::GetCaption(int32_t I) const {
  const String C = Caps;
  return I >= 0 && size_t(I) < C.size() ? C.substr(size_t(I), 1) : String();
}

const TGlyphOpInfo* GetGlyphOpInfo(TGlyphOperation Op) {
  return Op > go_Unknown && Op < GlyphOperationCount ? &GlyphOps[Op - 1] : nullptr;
}

int32_t Op2Index(TGlyphOperation Op) { return int32_t(Op); }

TGlyphOperation Index2Op(int32_t Index) {
  return Index >= 0 && Index < GlyphOperationCount ? TGlyphOperation(Index) : go_Unknown;
}

// ---- Keyframes and parameters ------------------------------------------------------------

int32_t TKeyFrames::Add(double T) {
  // Count must stay equal to Times.size(), as GetItem checks only Count before indexing. Capacity
  // grows 4, 8, 16.
  if (size_t(Count) == Times.capacity()) Times.reserve(Count == 0 ? 4 : size_t(Count) * 2);
  Times.push_back(T);
  return Count++;
}

double TKeyFrames::GetItem(int32_t I) const {
  if (I >= 0 && I < Count) return Times[size_t(I)];
  return I >= Count && Count > 0 ? 1.0 : 0.0;
}

double TGlyphParam::GetTime() const { return Animator ? Animator->KeyFrames.GetItem(KeyIndex) : 0.0; }

TGlyphParam* TGlyphParam::SetValue(float X, float Y, float Z) {
  Value = {X, Y, Z};
  return this;
}

void TGlyphParam::Remove() {
  if (List) List->Delete(Position);
}

void TGlyphParamList::Insert(TGlyphParam* Param) {
  // Must come before the search: Param may already be in this very list, and its removal shifts
  // the positions.
  Param->Remove();
  const double T = Param->GetTime();
  // Searching from the back keeps equal times in insertion order: 0.5 added to 0, 0.5, 1 goes to
  // index 2.
  size_t At = Items.size();
  while (At > 0 && Items[At - 1]->GetTime() > T) --At;
  if (Items.size() == Items.capacity()) Items.reserve(std::max<size_t>(Items.size() * 2, 4));
  Items.insert(Items.begin() + std::ptrdiff_t(At), Param);
  Param->List = this;
  for (size_t I = At; I < Items.size(); ++I) Items[I]->Position = int32_t(I);
}

void TGlyphParamList::Delete(int32_t I) {
  if (I < 0 || I >= GetCount()) return;
  Items[size_t(I)]->List = nullptr;
  Items.erase(Items.begin() + I);
  for (size_t J = size_t(I); J < Items.size(); ++J) Items[J]->Position = int32_t(J);
}

void TGlyphParamList::Dispose() {
  for (TGlyphParam* P : Items) {
    P->List = nullptr;
    TRefObject::Free(P);
  }
  Items.clear();
  TRefObject::Dispose();
}

// ---- The animator ------------------------------------------------------------------------

TGlyphAnimator::TGlyphAnimator(TJSONItem* Json) {
  if (Json) ReadJSON(Json);
  // With no JSON this is a plain fade: halfway, opacity is 0 + (100 - 0) * 0.5 = 50, as the value
  // heads for its rest of 100.
  if (ParamCount == 0) {
    KeyFrames.Add(0.0);
    AddParam(go_Opacity, 0)->SetValue(0, 0, 0);
  }
}

void TGlyphAnimator::Dispose() {
  Clear();
  TRefObject::Dispose();
}

TGlyphParam* TGlyphAnimator::AddParam(TGlyphOperation Op, int32_t KeyIndex) {
  if (!GetGlyphOpInfo(Op)) return nullptr;
  TGlyphParamList*& L = Lists[Op];
  if (!L) {
    L = new TGlyphParamList();
    L->OpInfo = GetGlyphOpInfo(Op);
  }
  auto* P = new TGlyphParam();
  // Insert asks the parameter for its time, which needs Animator and KeyIndex set.
  P->Animator = this;
  P->KeyIndex = KeyIndex;
  L->Insert(P);
  ++ParamCount;
  ListDirty = true;
  return P;
}

// Smooth, GlyphAspect, Reversed and the last time are kept. Active must be emptied too, as it
// points at the freed lists.
void TGlyphAnimator::Clear() {
  for (TGlyphParamList*& L : Lists) TRefObject::Free(std::exchange(L, nullptr));
  KeyFrames = {};
  ParamCount = 0;
  Active.clear();
  ListDirty = false;
}

void TGlyphAnimator::SetTime(double T) {
  Time = T;
  // At T = 0.25 acceleration gives 0.0625, deceleration 0.4375 and smooth 0.125; times outside
  // 0..1 are clamped.
  if (T <= 0) Eased = 0;
  else if (T >= 1) Eased = 1;
  else switch (Smooth) {
      case sm_Accel: Eased = T * T; break;
      case sm_Deaccel: Eased = 1 - (1 - T) * (1 - T); break;
      case sm_Smooth: Eased = T <= 0.5 ? 2 * T * T : 1 - 2 * (1 - T) * (1 - T); break;
      default: Eased = T; break;
    }
  for (int32_t I = 0; I < GlyphOperationCount; ++I) Values[I] = RestOf(I);
  if (ListDirty) {
    Active.clear();
    for (TGlyphParamList* L : Lists)
      if (L && L->GetCount() > 0) Active.push_back(L);
    ListDirty = false;
  }
  // At both ends the parameters are ignored and opacity alone is set, to 0 or 100; an animator
  // without parameters fades with the eased time through the same line.
  if (!(Eased > 0 && Eased < 1) || Active.empty()) {
    Values[go_Opacity] = {float(Eased * 100), 0, 0};
    return;
  }
  for (TGlyphParamList* L : Active) {
    const int32_t Op = L->OpInfo->Op;
    const int32_t N = L->GetCount();
    int32_t I = 0;
    double F = 0;
    if (L->GetItem(0)->GetTime() < Eased) {
      while (I + 1 < N && !(L->GetItem(I)->GetTime() <= Eased && Eased < L->GetItem(I + 1)->GetTime())) ++I;
      const double T0 = L->GetItem(I)->GetTime();
      // After the last parameter the span runs to time 1 and the target is the rest value: zoom
      // 150 set at 0.5 is 0.25 / 0.5 of the way at 0.75, giving 125.
      const double Span = I + 1 < N ? L->GetItem(I + 1)->GetTime() - T0 : 1 - T0;
      F = Span > 0 ? (Eased - T0) / Span : 0;
    }
    if (F >= 1) {
      if (I + 1 < N) Values[Op] = L->GetItem(I + 1)->Value;
    } else if (F <= 0) {
      Values[Op] = L->GetItem(I)->Value;
    } else {
      const T3DPoint A = L->GetItem(I)->Value;
      const T3DPoint B = I + 1 < N ? L->GetItem(I + 1)->Value : RestOf(Op);
      const float FA[3] = {A.X, A.Y, A.Z}, FB[3] = {B.X, B.Y, B.Z};
      float R[3] = {0, 0, 0};
      for (int32_t K = 0; K < L->OpInfo->ValueCount; ++K) R[K] = float(FA[K] + (FB[K] - FA[K]) * F);
      Values[Op] = {R[0], R[1], R[2]};
    }
  }
}

void TGlyphAnimator::SetDefParams(TGlyphDrawParams& Params, const TPoint& Pos, float Opacity) {
  Params = {};
  Params.Opacity = Opacity;
  Params.Pos = {float(Pos.X), float(Pos.Y), 0};
  Params.AxisX = {1, 0, 0};
  Params.AxisY = {0, 1, 0};
}

void TGlyphAnimator::GetGlyphParams(TGlyphDrawParams& Params, const TPoint& Pos, const TFloatSize& Size) const {
  if (Eased <= 0 || Eased >= 1) {
    SetDefParams(Params, Pos, float(Eased));
    return;
  }
  // Reversed mirrors pan, centre and rotation by sign; zoom, opacity and blur are unaffected.
  const float S = Reversed ? -1.0f : 1.0f;
  const float HX = Size.cx / 2, HY = Size.cy / 2;
  // With GlyphAspect set, horizontal distances depend on the height, so glyphs of equal height but
  // different width move equally far.
  const float RX = GlyphAspect > 0 ? (Size.cy / GlyphAspect) / 2 : HX;
  // One unit is a hundredth of half the glyph: at height 40, KY is 0.2 and a vertical pan of 200
  // moves 40 pixels, one full height.
  const float KX = RX / 100, KY = HY / 100;
  const T3DPoint& Pan = Values[go_Pan];
  const T3DPoint& Ctr = Values[go_Center];
  const T3DPoint& Zoom = Values[go_Zoom];
  const T3DPoint& Rot = Values[go_Rotate];
  // Pos and Center both get the half size, which cancels out when pan and centre are zero and
  // leaves the glyph at its place.
  Params.Pos = {Pan.X * KX * S + float(Pos.X) + HX, Pan.Y * KY * S + float(Pos.Y) + HY, Pan.Z * KY};
  Params.Center = {Ctr.X * KX * S + HX, Ctr.Y * KY * S + HY};
  Params.AxisX = {Zoom.X / 100, 0, 0};
  Params.AxisY = {0, Zoom.Y / 100, 0};
  auto Angle = [&](float V) { return double(S) * V * std::numbers::pi / 180; };
  // The three turns do not commute, so their order is part of the result, and they act on axes
  // already scaled by the zoom.
  if (Rot.Z != 0) {  // about x
    const double A = Angle(Rot.Z), C = std::cos(A), Sn = std::sin(A);
    Turn(Params.AxisX.Z, Params.AxisX.Y, C, Sn);
    Turn(Params.AxisY.Z, Params.AxisY.Y, C, Sn);
  }
  // At 90 degrees AxisX goes from (1, 0, 0) to (0, 0, 1), so the glyph is seen edge-on.
  if (Rot.Y != 0) {  // about y
    const double A = Angle(Rot.Y), C = std::cos(A), Sn = std::sin(A);
    Turn(Params.AxisX.X, Params.AxisX.Z, C, Sn);
    Turn(Params.AxisY.X, Params.AxisY.Z, C, Sn);
  }
  if (Rot.X != 0) {  // about the screen normal
    const double A = Angle(Rot.X), C = std::cos(A), Sn = std::sin(A);
    Turn(Params.AxisX.X, Params.AxisX.Y, C, Sn);
    Turn(Params.AxisY.X, Params.AxisY.Y, C, Sn);
  }
  Params.Opacity = Values[go_Opacity].X / 100;
  Params.Blur = Values[go_Blur].X;
}

void TGlyphAnimator::ReadJSON(TJSONItem* Json) {
  Clear();
  if (!Json) return;
  const double Sm = JSONNumber(Json->Find("sm"), 0);
  Smooth = Sm >= 0 && Sm <= 3 ? TSmoothMode(int32_t(Sm)) : sm_None;
  GlyphAspect = float(std::clamp(JSONNumber(Json->Find("glasp"), 0), -1e30, 1e30));
  // Keyframes are read first because AddParam sorts by their times. An entry that is not a number
  // becomes 0, which keeps later indices in place.
  TJSONItem* KF = Json->Find("kf");
  if (KF && KF->GetTip() == jit_Array)
    for (int32_t I = 0; I < KF->GetItems()->GetCount(); ++I) KeyFrames.Add(JSONNumber(KF->GetItems()->GetItem(I), 0));
  TJSONItem* Par = Json->Find("par");
  if (!Par || Par->GetTip() != jit_Object) return;
  TJSONList* L = Par->GetItems();
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    TJSONItem* M = L->GetItem(I);
    if (!M || M->GetTip() != jit_Object) continue;
    const std::string Name(L->GetID(I).View());
    // Splits the name at its trailing digits: "rot12" is key "rot" at keyframe 12, and "rot" alone
    // is keyframe 0.
    size_t Digits = Name.size();
    while (Digits > 0 && Name[Digits - 1] >= '0' && Name[Digits - 1] <= '9') --Digits;
    const std::string Key = Name.substr(0, Digits);
    int64_t KeyIndex = 0;
    // Capping after each digit prevents overflow however long the number is.
    for (size_t D = Digits; D < Name.size(); ++D) KeyIndex = std::min<int64_t>(KeyIndex * 10 + (Name[D] - '0'), NoLimit);
    for (const TGlyphOpInfo& Info : GlyphOps) {
      if (Key != Info.Key) continue;
      auto V = [&](const char* C, int32_t Need) {
        // A component the operation does not use is 0 even if the text has it, such as "y" for
        // opacity.
        return Info.ValueCount >= Need ? float(std::clamp(JSONNumber(M->Find(C), 0), -1e30, 1e30)) : 0.0f;
      };
      AddParam(Info.Op, int32_t(KeyIndex))->SetValue(V("x", 1), V("y", 2), V("z", 3));
      break;
    }
  }
}

// On failure the animator keeps its former state, since only ReadJSON clears it.
bool TGlyphAnimator::ReadJSONStr(const std::string& Text) {
  if (Text.empty()) return false;
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(ParseJSONStr(Text));
  if (!J) return false;
  ReadJSON(J.Get());
  return true;
}

TJSONItem* TGlyphAnimator::GetJSON() const {
  TJSONObject* R = JSONObject();
  if (Smooth != sm_None) R->SetValue("sm", JSONInt(int32_t(Smooth)));
  if (GlyphAspect > 0) R->SetValue("glasp", JSONFloat(GlyphAspect, 5));
  TJSONObject* KF = JSONArray();
  for (int32_t I = 0; I < KeyFrames.Count; ++I) KF->Items->AddItem(JSONFloat(KeyFrames.Times[size_t(I)], 5));
  R->SetValue("kf", KF);
  TJSONItem* Par = R->GetObject("par");
  for (TGlyphParamList* L : Lists) {
    if (!L) continue;
    for (TGlyphParam* P : L->Items) {
      // Each parameter carries its own keyframe index, so that reading the
      // text back puts it on the same keyframe.
      TJSONItem* M = JSONObject();
      M->SetValue("x", JSONFloat(P->Value.X, 5));
      if (P->Value.Y != 0) M->SetValue("y", JSONFloat(P->Value.Y, 5));
      if (P->Value.Z != 0) M->SetValue("z", JSONFloat(P->Value.Z, 5));
      std::string Name = L->OpInfo->Key;
      if (P->KeyIndex != 0) Name += std::to_string(P->KeyIndex);
      Par->SetValue(Name, M);
    }
  }
  return R;
}

std::string TGlyphAnimator::GetJSONString() const {
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(GetJSON());
  return JSONItemToCompactStr(J.Get());
}

// ---- Styles ---------------------------------------------------------------------------

const char* const BUILDINGLYPHSTYLES[10] = {"Fade",    "ZoomIn",     "ZoomOut",   "ZoomRotate", "SlideUp",
                                            "SlideDown", "SlideLeft", "SlideRight", "RotateX",   "RotateY"};
TPresetStore* PRESETS = nullptr;

// Built-in names win over presets of the same name. Reversed changes only ZoomIn and ZoomOut.
TJSONItem* GetGlyphAnimationEx(const std::string& Name, bool Reversed, int32_t& Index) {
  Index = -1;
  for (int32_t I = 0; I < 10; ++I)
    if (Name == BUILDINGLYPHSTYLES[I]) Index = I;
  if (Index >= 0) {
    // A new animator already holds opacity 0 at keyframe 0, so Fade needs nothing more and the
    // other built-in styles fade as well.
    TRef<TGlyphAnimator> A = MakeRef<TGlyphAnimator>();
    if (Index > 0) A->SetSmooth(sm_Deaccel);
    switch (Index) {
      case 1: A->AddParam(go_Zoom, 0)->SetValue(Reversed ? 200 : 0, Reversed ? 200 : 0, 0); break;
      case 2: A->AddParam(go_Zoom, 0)->SetValue(Reversed ? 0 : 200, Reversed ? 0 : 200, 0); break;
      case 3:
        A->AddParam(go_Zoom, 0)->SetValue(0, 0, 0);
        A->AddParam(go_Rotate, 0)->SetValue(-360, 0, 0);
        break;
      case 4: A->AddParam(go_Pan, 0)->SetValue(0, 200, 0); break;
      case 5: A->AddParam(go_Pan, 0)->SetValue(0, -200, 0); break;
      // Aspect 1 makes the slide one glyph height long, whatever the width.
      case 6: A->AddParam(go_Pan, 0)->SetValue(200, 0, 0); A->GlyphAspect = 1; break;
      case 7: A->AddParam(go_Pan, 0)->SetValue(-200, 0, 0); A->GlyphAspect = 1; break;
      case 8: A->AddParam(go_Rotate, 0)->SetValue(0, 0, 90); break;
      case 9: A->AddParam(go_Rotate, 0)->SetValue(0, 90, 0); break;
      default: break;
    }
    return A->GetJSON();
  }
  if (!PRESETS) return nullptr;
  const String Wide = UTF8ToWideString(Name);
  for (bool Global : {false, true}) {
    const TPresetList L = PRESETS->GetList(Global, u"TextGlyphStyle");
    const int32_t I = L.FindByName(Wide);
    // A missing or unnamed preset moves the search on to the next list, but one found with
    // unparsable data ends it with nil below.
    if (I < 0 || L.GetName(I).empty()) continue;
    TRef<TGlyphAnimator> A = MakeRef<TGlyphAnimator>();
    if (!A->ReadJSONStr(std::string(L.GetData(I, pdt_Data).View()))) return nullptr;
    return A->GetJSON();
  }
  return nullptr;
}

TJSONItem* GetGlyphAnimation(const std::string& Name) {
  int32_t Index;
  return GetGlyphAnimationEx(Name, false, Index);
}

std::string GetGlyphAnimationStr(const std::string& Name) {
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(GetGlyphAnimation(Name));
  return J ? JSONItemToCompactStr(J.Get()) : std::string();
}
