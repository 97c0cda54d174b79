#pragma once
// The text transformer animates the glyphs of a text object over normalised
// time (the text's whole animation runs from 0 to 1): an in-effect brings the
// glyphs on one after another (or by words, lines, groups, from either end or
// the centre), an out-effect takes them off. Every glyph gets one time slot
// per effect; at a time the progress inside its slots gives its draw
// parameters through the effect's glyph animator. The description is a JSON
// text ("mod", "in", "out" with "dur", "effstl", "glrev", "glstl", "ga",
// "ord" and the rule objects "gl", "wd", "ln" with "gcnt", "split" and the
// groups "g1"... holding "dir" and "time").
//
// Use: AllocTextTransformerEx, AddItem for every glyph bitmap in list order,
// Finish, then SetTime per frame and draw glyph i with Params[i]. Numbers of
// the description that are not finite read as 0; a rule's group count is
// limited to 1..the glyph count and its split type to 0..2.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/imagery/GlyphAnimator.h"

class TImage;
class TJSONItem;
class TTextTransformer;

enum TRangeType : uint8_t { rt_Glyph = 0, rt_Word = 1, rt_Line = 2 };
enum TAnimateDir : uint8_t { ad_First2Last = 0, ad_Last2First = 1, ad_Center2Sides = 2, ad_Sides2Cener = 3, as_AllInOne = 4 };

// The description used when none is given.
inline constexpr const char* DEFTEXTANIMATION =
    "{mod:3,in:{ord:1,effstl:\"Linear_Dissolve\",dur:30,glstl:\"Fade\",gl:{g1:{dir:0,time:100}}},out:{effstl:\".eq\","
    "dur:30}}";

struct TTimeRange {
  double Start = 0;
  double Finish = 0;

  double Len() const { return Finish - Start; }
  double GetPropTime(double P) const { return Start + P * Len(); }
  // The I-th of N equal parts; the whole range when N < 1.
  TTimeRange GetSubRange(int32_t I, int32_t N) const;
  // Start and finish with 2 decimals joined by ":".
  String ToString() const;
};

struct TTimeRangeEx {
  double Start = 0;
  double Finish = 0;
  double K = 0;  // 1 / length; 0 for an empty range

  void Init(double AStart, double AFinish);
  bool IsEmpty() const { return K == 0; }
};

struct TAnimateOrderParams {
  TAnimateDir Dir = ad_First2Last;
  float Time = 0;  // slot length as a fraction
};

// The glyph index range of every line or word number.
struct TGlyphRangeList {
  std::vector<TRange> Items;
  int32_t Count = 0;

  void NeedRange(int32_t I);
  // Grows the range of I to cover Glyph.
  void AddGlyph(int32_t I, int32_t Glyph);
  TRange Get(int32_t I) const { return I >= 0 && I < Count ? Items[size_t(I)] : TRange{}; }
};

// A stage of an effect: hands a glyph range its time range.
using TSetRangeTimeFunc = std::function<void(const TRange& Range, const TTimeRange& TR, int32_t Index)>;

class TAnimateRule;

struct TEffectParams {
  int32_t Kind = 0;         // 0 in, 1 out
  int32_t StyleIndex = -1;  // the built-in glyph style, -1 otherwise
  bool OutForward = false;  // an out-effect whose glyph animation is not reversed
  double Duration = 0;      // fraction of the whole time
  TAnimateRule* Rules = nullptr;  // owned chain, coarsest first
  TSetRangeTimeFunc SetRangeTime;
  TGlyphAnimator* Animator = nullptr;  // owned

  void Clear();
  void ReadEffectParams(TTextTransformer* Transformer, TJSONItem* Json, int32_t Index);
  // A new tree (the caller's) with the keys it was read from.
  TJSONItem* GetJSON() const;
};

class TGlyphTransform : public TRefObject {
public:
  TTextTransformer* Owner = nullptr;
  int32_t Index = 0;
  TFloatSize Size;
  TPoint Pos;
  int32_t Word = 0;
  int32_t GlyphInWord = 0;
  int32_t Line = 0;
  int32_t GlyphInLine = 0;
  TTimeRangeEx TimeRanges[2];
  double PropTime[2] = {1, 0};
  TGlyphAnimator* Animators[2] = {};  // found once; not owned

  void SetGlyphTimeRange(double Start, double Finish, int32_t EffIndex);
  void SetGlyphTime(double T);
  // Its entry of the owner's parameters; rest with opacity 1 without owner.
  TGlyphDrawParams GetParams() const;
  float GetOpacity() const;
  TGlyphTransform* Prev() const;
  TGlyphTransform* Next() const;

private:
  friend class TTextTransformer;
  void UpdateParams();
  TGlyphAnimator* GetAnimator(int32_t EffIndex);
};

class TAnimateRule : public TRefObject {
public:
  TAnimateRule(TTextTransformer* ATransformer, bool FromIn, bool Mirror, TRangeType ARangeType, TJSONItem* Json);

  TTextTransformer* Transformer = nullptr;
  TAnimateRule* Next = nullptr;  // owned
  TRangeType RangeType = rt_Glyph;
  bool Enabled = false;
  TJSONItem* JSON = nullptr;  // the rule's object; not owned
  TRangeType SplitType = rt_Glyph;
  std::vector<TAnimateOrderParams> Orders;  // one per group
  int32_t GroupCount = 1;                   // as read (at least 1)
  TSetRangeTimeFunc Proc;

  // Reads the orders of the groups in use for Glyphs glyphs.
  void Prepare(int32_t Glyphs);
  void SetRangeTime(const TRange& Range, const TTimeRange& TR, int32_t Index);
  TJSONItem* GetJSON() const;

protected:
  void Dispose() override;

private:
  bool Mirror = false;
  int32_t Groups = 1;  // in use: GroupCount limited to the glyph count
  TAnimateOrderParams GetOrder(int32_t G) const;
};

class TTextTransformer : public TRefObject {
public:
  // Takes over Json; nil means DEFTEXTANIMATION.
  explicit TTextTransformer(TJSONItem* AJson);

  int32_t Count = 0;
  std::vector<TGlyphTransform*> Items;  // owned
  std::vector<TGlyphDrawParams> Params; // one per glyph: what the text draws
  TGlyphRangeList LineRanges;
  TGlyphRangeList WordRanges;
  TJSONItem* JSON = nullptr;  // owned
  TTimeRangeEx TimeRange;
  double CurTime = 0;
  int32_t Mode = 0;
  TEffectParams Effects[2];

  TGlyphTransform* AddItem(const TPoint& Pos, const TFloatSize& Size, int32_t Line, int32_t Word);
  // Computes every glyph's time slots; needed again after more glyphs.
  void Finish();
  void SetTime(double T);
  bool IsAnimated(double T) const { return TimeRange.Start <= T && T <= TimeRange.Finish; }
  int32_t GetCount() const { return Count; }
  TGlyphTransform* GetItem(int32_t I) const { return I >= 0 && I < Count ? Items[size_t(I)] : nullptr; }
  bool IsEffEnbl(int32_t I) const { return I >= 0 && I < 31 && (Mode >> I & 1) != 0; }
  void Clear();

  // The glyph indices of unit N of a kind.
  TRange GetGlyphRange(TRangeType Type, int32_t N) const;
  // The unit number of a glyph.
  int32_t UnitOf(TRangeType Type, int32_t Glyph) const;
  void SetGlyphTimeRange(const TRange& Range, const TTimeRange& TR, int32_t Index);

protected:
  void Dispose() override;

private:
  void UpdateGlyphsRanges();
};

// Parses the UTF-8 description (nil or unreadable: the default), scales its
// effect lengths by Factor and makes a transformer (the caller's).
TTextTransformer* AllocTextTransformerEx(const std::string& Json, double Factor);
TTextTransformer* AllocTextTransformer(const std::string& Json);
// With Factor > 0 and not 1: "in.dur" and "out.dur", where positive, times
// Factor (8 decimals).
void ScaleEffTimes(TJSONItem* Json, double Factor);
TFloatSize ImageFloatSize(TImage* Image);

String Range2Name(TRangeType T);
String InOut2Prefix(bool In);
const char* RangeType2JsonPath(TRangeType T);
inline int32_t GetRangeMask(TRangeType T) { return 1 << T; }
