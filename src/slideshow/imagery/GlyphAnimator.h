#pragma once
// The glyph animator: how one glyph moves while it enters or leaves. Six
// operations (pan, zoom, rotation, pivot centre, opacity, blur) are given by
// parameter values at keyframes on a 0..1 time line and interpolated
// linearly after an easing of the time; the last parameter of an operation
// returns to the operation's rest value by time 1. Asked for a progress, the
// animator fills the glyph's draw parameters. Ten styles are built in; other
// names are looked up in the glyph-style preset store when one is set.
// Animators are read from and written to JSON: "sm" (easing), "glasp" (glyph
// aspect), "kf" (keyframe times) and "par" (one member per parameter, named
// by the operation's key and its keyframe index, with "x", "y" and "z").

#include <cstdint>
#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"

class TJSONItem;
class TPresetStore;

enum TGlyphOperation : uint8_t { go_Unknown, go_Pan, go_Zoom, go_Rotate, go_Center, go_Opacity, go_Blur };
inline constexpr int32_t GlyphOperationCount = 7;
enum TSmoothMode : uint8_t { sm_None, sm_Accel, sm_Deaccel, sm_Smooth };

// How the text object draws one glyph bitmap.
struct TGlyphDrawParams {
  float Opacity = 0;  // 0..1
  T3DPoint Pos;       // where the pivot goes, block pixels; z is depth
  TFloatPoint Center; // the pivot inside the glyph bitmap
  T3DVector AxisX;    // direction and length of the bitmap's axes
  T3DVector AxisY;
  float Blur = 0;
};

// What an operation is: its JSON key, caption, number of values, range and
// value letters. Shared, process-wide.
struct TGlyphOpInfo {
  const char* Key;
  const char16_t* Caption;
  TGlyphOperation Op;
  int32_t ValueCount;
  int32_t DefValue;
  int32_t MinValue;
  int32_t MaxValue;
  const char16_t* Caps;  // one letter per value
  T3DPoint Rest;         // the value at rest

  // The i-th letter of Caps; empty beyond them.
  String GetCaption(int32_t I) const;
};

// Nil for go_Unknown.
const TGlyphOpInfo* GetGlyphOpInfo(TGlyphOperation Op);
int32_t Op2Index(TGlyphOperation Op);
// go_Unknown outside 0..6.
TGlyphOperation Index2Op(int32_t Index);

struct TKeyFrames {
  std::vector<double> Times;
  int32_t Count = 0;

  int32_t Add(double T);
  // The time at I; 1.0 at or beyond the count (when there are times), else 0.
  double GetItem(int32_t I) const;
};

class TGlyphAnimator;
class TGlyphParamList;

class TGlyphParam : public TRefObject {
public:
  TGlyphAnimator* Animator = nullptr;
  int32_t KeyIndex = 0;  // the keyframe it sits at
  TGlyphParamList* List = nullptr;
  int32_t Position = 0;
  T3DPoint Value;

  double GetTime() const;
  TGlyphParam* SetValue(float X, float Y, float Z);
  // Takes it out of its list (the list's reference is returned to the caller).
  void Remove();
};

// The parameters of one operation in ascending time; owns them.
class TGlyphParamList : public TRefObject {
public:
  const TGlyphOpInfo* OpInfo = nullptr;
  std::vector<TGlyphParam*> Items;

  int32_t GetCount() const { return int32_t(Items.size()); }
  TGlyphParam* GetItem(int32_t I) const { return I >= 0 && I < GetCount() ? Items[size_t(I)] : nullptr; }
  // Takes Param out of any list and puts it after every parameter whose time
  // is not later.
  void Insert(TGlyphParam* Param);
  void Delete(int32_t I);

protected:
  void Dispose() override;
};

class TGlyphAnimator : public TRefObject {
public:
  // Reads Json when given; an animator left without parameters fades in (an
  // opacity 0 at keyframe 0.0).
  explicit TGlyphAnimator(TJSONItem* Json = nullptr);

  TGlyphParamList* Lists[GlyphOperationCount] = {};  // owned; made on first use
  T3DPoint Values[GlyphOperationCount];
  bool ListDirty = false;
  int32_t ParamCount = 0;
  double Eased = 0;
  double Time = 0;
  TSmoothMode Smooth = sm_None;
  TKeyFrames KeyFrames;
  int32_t Kind = 0;  // 0 in, 1 out
  bool Reversed = false;
  float GlyphAspect = 0;

  TGlyphParam* AddParam(TGlyphOperation Op, int32_t KeyIndex);
  TGlyphAnimator* SetSmooth(TSmoothMode Mode) {
    Smooth = Mode;
    return this;
  }
  void Clear();
  void SetTime(double T);
  // Pos is the top-left of the glyph bitmap, Size its size in pixels.
  void GetGlyphParams(TGlyphDrawParams& Params, const TPoint& Pos, const TFloatSize& Size) const;
  static void SetDefParams(TGlyphDrawParams& Params, const TPoint& Pos, float Opacity);

  void ReadJSON(TJSONItem* Json);
  // False for an empty or unparsable text.
  bool ReadJSONStr(const std::string& Text);
  // A new tree (the caller's).
  TJSONItem* GetJSON() const;
  std::string GetJSONString() const;

protected:
  void Dispose() override;

private:
  std::vector<TGlyphParamList*> Active;  // the non-empty lists
};

// The ten built-in style names, in their order.
extern const char* const BUILDINGLYPHSTYLES[10];
// User and default glyph styles ("TextGlyphStyle" presets); nothing sets it,
// so only the built-in styles yield an animator.
extern TPresetStore* PRESETS;

// The JSON (the caller's) of a style's animator, or nil; Index is the style's
// position among the built-in names, -1 for another name.
TJSONItem* GetGlyphAnimationEx(const std::string& Name, bool Reversed, int32_t& Index);
TJSONItem* GetGlyphAnimation(const std::string& Name);
std::string GetGlyphAnimationStr(const std::string& Name);
