/*
 * Rewrites the flat keys of an old project tree in place, first slide by slide and then for
 * [main]. Convert448To500Objects reads the project-wide settings once, hands them to
 * ConvertOldSlide for each slide and then runs ConvertOldMainOptions, which ends with the timing
 * and the main-picture options. Later steps find the results of earlier ones in the tree, so the
 * order matters: the timing reads switches, effect classes and slide times written before it.
 * "MinorVersion" selects the rewrites and is stamped last, so each step still sees the old format
 * number.
 */
#include "project/convert/OldProjectReader.h"

#include <algorithm>
#include <cmath>

#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "graphics/formats/ImageSize.h"
#include "ini/IniFile.h"
#include "project/convert/ApplyProjectOptions.h"
#include "project/format/IniQueries.h"
#include "project/convert/OldMusicConverter.h"
#include "project/convert/OldSlideObjects.h"
#include "project/convert/OldTextComments.h"
#include "project/format/ValueCodecs.h"
#include "project/model/SlideConverter.h"

namespace {

const String MainName = u"main";

// A count read from the file, bounded by the number of items of the section
// that would have to hold what it counts.
int32_t BoundedCount(TIniFile* Ini, const String& Section, const String& Key, int32_t Default) {
  // A missing section gives 0, and so does a negative count. A stored 5000 in a section of 40
  // items gives 40, so loops and lists sized by the result stay small.
  TIniSection* S = Ini->FindSection(Section);
  return std::clamp(Ini->ReadInteger(Section, Key, Default), 0, S ? S->GetCount() : 0);
}

// The slide count of [main], bounded by the slide sections of the tree.
int32_t OldSlideCount(TIniFile* Ini) {
  return std::clamp(Ini->ReadInteger(MainName, u"opt_slidescount", 0), 0, CountSlideSections(Ini));
}

String SlideName(int32_t N) { return u"Slide" + IntToStr(N); }

// Nearest integer with halves to the even neighbour.
int32_t RoundEven(double V) {
  // Infinity and NaN give 0, and the clamp keeps the cast to int32_t defined. In the default
  // rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (!std::isfinite(V)) return 0;
  return int32_t(std::clamp(std::nearbyint(V), -2147483648.0, 2147483647.0));
}

// The part after the last folder separator of an old path ("\" of the system
// that wrote it, "/" of this one).
size_t AfterLastSeparator(const String& Path) {
  const size_t P = Path.find_last_of(u"\\/");
  return P == String::npos ? 0 : P + 1;
}

struct TOldProjectValues {
  TSize Size{0, 0};
  bool FixedSize = false;
  int32_t Anchor = 0;
  float Offset = 0;
  String DefComment;
  String FileName;
  bool ManualAdvance = false;
  bool TimedPause = false;
};

// Params is a copy, since its lines are refilled here and a slide's own font may overwrite the
// rest; by reference, one slide's values would reach the next. Values are read by section name
// through Ini and written through Slide, which is the same section.
void ConvertOldSlide(TIniFile* Ini, TIniSection* Slide, const TOldProjectValues& V, TOldCommentParams Params) {
  const String Name = Slide->GetName();
  if (V.ManualAdvance) {
    // Has to come before "UsePersonal" is read into Personal below. A slide without personal
    // settings counts as personal from here on, which also gives it a button size of its own.
    Slide->GetIdent(u"UsePersonal")->SetBool(true);
    Slide->SetString(u"Pers_EndAction", u"pause");
  }
  // Decides further down whether the slide gets a comment object at all. With 0 there is none,
  // even when the project has a default comment.
  const int32_t Count = Ini->ReadInteger(Name, u"CommentsCount", 0);
  Params.Text.Lines.clear();
  if (!V.DefComment.empty()) {
    Params.Text.Lines.push_back(V.DefComment);
  } else {
    // Lines the file does not hold are not made up.
    const int32_t Held = std::min(Count, NumberedKeyEnd(Slide, u"Comment") - 1);
    for (int32_t I = 1; I <= Held; ++I)
      Params.Text.Lines.push_back(Ini->ReadString(Name, u"Comment" + IntToStr(I), String()));
  }
  const bool Personal = Ini->ReadBool(Name, u"UsePersonal", false);
  const TOutParams M = GetTextSize(Params.Text);
  if (Count > 0) {
    int32_t Anchor = V.Anchor;
    if (Personal && Ini->ReadBool(Name, u"Pers_TxtFont", false)) {
      float Offset = V.Offset;
      String DefComment = V.DefComment;
      ReadCommentParams(Ini, Name, Params, Anchor, Offset, V.Size, true, DefComment);
    }
    // A show without a height has no line height or aspect to write.
    const float L = V.Size.cy != 0 ? float(M.HalfHeight) * 100 / float(V.Size.cy) : 0.0f;
    const float A = V.Size.cy != 0 ? float(V.Size.cx) / float(V.Size.cy) : 0.0f;
    WriteTextCommentObject(Slide, Anchor, Params, true, false, u"TextComment", V.Offset, L, A);
  }
  if (Personal) ConvertButtonSize(Ini, Name, V.Size, V.FileName, true);
  // A personal time of zero becomes a pause with a "Time" of 4. ConvertOldTiming runs later and
  // reads that key, so while the slide's personal timing stays on it adds 4000 ms to the time
  // line.
  if (Personal && V.TimedPause && Ini->ReadBool(Name, u"Pers_Timing", false) &&
      Ini->ReadInteger(Name, u"Time", 0) == 0 && Ini->ReadInteger(Name, u"TimeMS", 0) == 0) {
    Slide->SetString(u"Pers_EndAction", u"pause");
    Slide->GetIdent(u"Time")->SetInt(4);
  }

  // Groups are numbered from 1 in these keys but from 0 in the list, and PlaceOldObject uses an
  // object's "Group" value as the index. All groups must therefore be read before the first object
  // is placed.
  TGroups Groups(size_t(BoundedCount(Ini, Name, u"GroupsCount", 0)));
  for (size_t G = 0; G < Groups.size(); ++G) {
    const String P = u"Group" + IntToStr(int32_t(G) + 1) + u"_";
    const float L = Str2Float_(Ini->ReadString(Name, P + u"Left", String()));
    const float T = Str2Float_(Ini->ReadString(Name, P + u"Top", String()));
    const float W = float(Ini->ReadInteger(Name, P + u"Width", 0));
    const float H = float(Ini->ReadInteger(Name, P + u"Height", 0));
    TGroup& E = Groups[G];
    // Left and Top are percentages of the room the group leaves free, not of the show. In a show
    // 1000 wide, a group 200 wide with Left 50 starts at (1000 - 200) * 50 / 100 = 400 and ends at
    // 600.
    E.Left = (float(V.Size.cx) - W) * L / 100;
    E.Top = (float(V.Size.cy) - H) * T / 100;
    E.Right = E.Left + W;
    E.Bottom = E.Top + H;
  }

  // Each kind counts from 0 on its own, so a picture, a text and another picture become Image0,
  // Text0 and Image1. An entry of another style gets no object and uses up no number.
  int32_t Pictures = 0, Texts = 0, Buttons = 0;
  const int32_t Objects = BoundedCount(Ini, Name, u"ObjectsCount", 0);
  for (int32_t I = 1; I <= Objects; ++I) {
    const String Style = Ini->ReadString(Name, u"Object" + IntToStr(I) + u"_Style", String());
    const String Prefix = u"object" + IntToStr(I) + u"_";
    if (Style == u"Picture") {
      auto* O = new TIniObject(Slide, u"Image" + IntToStr(Pictures++), u"Image");
      ConvertOldPicture(Ini, Name, O, Prefix, Groups, V.Size, V.FixedSize);
    } else if (Style == u"Text" || Style == u"Hyperlink") {
      auto* O = new TIniObject(Slide, u"Text" + IntToStr(Texts++), u"Text");
      ConvertOldText(Ini, Name, O, Prefix, Groups, V.Size, Style == u"Hyperlink", false, V.FixedSize);
    } else if (Style == u"Button") {
      auto* O = new TIniObject(Slide, u"Button" + IntToStr(Buttons++), u"Button");
      ConvertOldButton(Ini, Name, O, Prefix, Groups, V.Size, V.FixedSize);
    }
  }
}

}  // namespace

void ConvertButtonSize(TIniFile* Ini, const String& Section, TSize WorkSize, const String& FileName, bool Slide) {
  const String P = Slide ? String() : String(u"opt_");
  String Name = Ini->ReadString(Section, P + u"bname", String());
  if (!FileExists(Name)) {
    // Looked for next to the project file by its name alone.
    const String Folder = FileName.substr(0, AfterLastSeparator(FileName));
    Name = Folder + Name.substr(AfterLastSeparator(Name));
  }
  uint16_t W = 0, H = 0;
  GetAnyImageSize(Name, W, H);
  TIniSection* S = Ini->GetSection(Section);
  if (W == 0 || H == 0 || WorkSize.cx <= 0 || WorkSize.cy <= 0) {
    S->GetIdent(P + u"bsize")->SetInt(10);
    return;
  }
  // Comparing the two aspects finds the smaller share. For a 200 x 100 picture in a 1000 x 800
  // show, 1.25 is below 2, so the height decides and gives 12.5 percent instead of the width's 20.
  const double Share = double(WorkSize.cx) / WorkSize.cy >= double(W) / H ? double(W) / WorkSize.cx * 100
                                                                          : double(H) / WorkSize.cy * 100;
  float Percent = float(Share);
  if (Percent < 5) Percent = 5;
  S->GetIdent(P + u"bsize")->SetFloat(Percent);
}

void Convert448To500Objects(TIniFile* Ini, const String& FileName, TSize WorkSize) {
  if (!Ini || Ini->ReadInteger(MainName, u"MinorVersion", 0) >= 10) return;
  TRef<TKivSlideConverter> SlideConverter = MakeRef<TKivSlideConverter>();
  TOldProjectValues V;
  V.Size = WorkSize;
  V.FileName = FileName;
  V.FixedSize = !Ini->ReadBool(MainName, u"opt_scr_full", false);
  ConvertButtonSize(Ini, MainName, WorkSize, FileName, false);
  TOldCommentParams Params;
  ReadCommentParams(Ini, MainName, Params, V.Anchor, V.Offset, WorkSize, false, V.DefComment);
  const int32_t Synch = Ini->ReadInteger(MainName, u"opt_synch", 0);
  const bool UseTimer = Ini->ReadBool(MainName, u"opt_usetimer", false);
  const bool Adv = Ini->ReadBool(MainName, u"opt_advsynch", false);
  V.ManualAdvance = Synch == 0 && !UseTimer;
  V.TimedPause = Synch == 0 && UseTimer && !Adv;
  if (Synch == 0 && !Adv) Ini->WriteBool(MainName, u"opt_synchpermitcontrol", true);
  for (int32_t N = 1;; ++N) {
    TIniSection* Slide = Ini->FindSection(SlideName(N));
    if (!Slide) break;
    SlideConverter->ConvertSlide(Slide, V.FixedSize);
    ConvertOldSlide(Ini, Slide, V, Params);
  }
  // Runs after the slide loop because the timing reads the "Time" values written there, and the
  // main-picture options work on slides that ConvertSlide has already been through.
  ConvertOldMainOptions(Ini);
  // Written last: ConvertOldMainOptions reads the old number to choose its rewrites, and with 10
  // already in place it would skip all that depend on the version.
  Ini->WriteInteger(MainName, u"MinorVersion", 10);
}

bool OldEffectClassAndType(int32_t Effect, int32_t& Class, String& Type) {
  struct TRow {
    int32_t First, Last, Class;
  };
  // Each row maps a run of old numbers to one class, with the types counted from 1 inside the run.
  // 4 falls into 2 to 5 and gives class 7, type 3; 11 gives class 6, type 2. -1 stays -1 in both.
  static constexpr TRow Rows[] = {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}, {2, 5, 7},
                                  {6, 9, 9},    {10, 11, 6}, {12, 13, 3}, {14, 14, 2}};
  for (const TRow& R : Rows)
    if (Effect >= R.First && Effect <= R.Last) {
      Class = R.Class;
      Type = R.Class == -1 ? String(u"-1") : IntToStr(Effect - R.First + 1);
      return true;
    }
  return false;
}

void ConvertNavButtonList(std::vector<String>& Names) {
  struct TName {
    const char16_t* Old;
    const char16_t* New;
  };
  static constexpr TName Table[] = {{u"First slide", u"home"}, {u"Next slide", u"backward"},
                                    {u"Previous slide", u"forward"}, {u"Pause", u"pause"},
                                    {u"Print", u"print"}, {u"Help", u"help"}, {u"Exit", u"exit"}};
  for (String& N : Names) {
    const char16_t* New = u"forward";
    for (const TName& T : Table)
      if (N == T.Old) New = T.New;
    N = New;
  }
}

int32_t GetOldEffectTime(TIniFile* Ini, int32_t J) {
  int32_t R = 0;
  if (Ini->ReadBool(MainName, u"opt_fx_enable", true)) {
    R = Ini->ReadInteger(MainName, u"opt_fx_time", 0);
    int32_t N = Ini->ReadInteger(MainName, u"opt_fx_neweffectscount", 0);
    if (N == 0) N = Ini->ReadInteger(MainName, u"opt_fx_effectscount", 0);
    TIniSection* Main = Ini->FindSection(MainName);
    // The search below starts at 2, so it looks at N - 1 entries. With 30 items in [main] N is at
    // most 31, which still covers 30 numbers; a missing [main] leaves nothing to search.
    N = std::min(N, Main ? Main->GetCount() + 1 : 0);
    bool Any = false;
    for (int32_t K = 2; K <= N && !Any; ++K) Any = !Ini->ReadString(MainName, u"opt_fx_eff" + IntToStr(K), String()).empty();
    if (!Any) R = 0;
  }
  const String S = SlideName(J + 1);
  // A personal effect replaces the project's time completely, so a missing "EffectTime" gives 0
  // and not the time of [main]. Class -1 keeps the project's time, which is why old effect numbers
  // must be translated before this is called.
  if (Ini->ReadBool(S, u"UsePersonal", false) && Ini->ReadBool(S, u"Pers_Effect", false) &&
      Ini->ReadInteger(S, u"Effect_Class", -1) != -1)
    R = Ini->ReadInteger(S, u"EffectTime", 0);
  return R;
}

void ConvertOldTiming(TIniFile* Ini) {
  const int32_t Synch = Ini->ReadInteger(MainName, u"opt_synch", 0);
  bool Adv = Ini->ReadBool(MainName, u"opt_advsynch", false);
  Ini->WriteInteger(MainName, u"opt_syncmode", Synch != 0 ? 1 : 0);
  const int32_t S = OldSlideCount(Ini);
  std::vector<int64_t> Durations(size_t(S), 0);
  const int32_t TimerInt = Ini->ReadInteger(MainName, u"opt_timerint", 1);
  const int32_t TimerMs = Ini->ReadInteger(MainName, u"opt_TimerMs", 0);
  // In 64 bits: a damaged default past 32 bits of milliseconds makes the
  // time line leave them below, rather than wrap to a short slide time.
  int64_t Default = int64_t(TimerInt) * 1000 + TimerMs;
  if (Default <= 0) Default = 1000;

  std::vector<int32_t> Points;
  if (Synch >= 1 && Adv) {
    const int32_t N = BoundedCount(Ini, MainName, u"opt_synch_count", 0);
    // Copied out before anything is written, because the new points go into the same
    // "opt_synchpos" keys at the end. A missing key reads 0.
    for (int32_t K = 1; K <= N; ++K) Points.push_back(Ini->ReadInteger(MainName, u"opt_synchpos" + IntToStr(K), 0));
    // A single zero makes the whole list unusable: 3000, 0, 9000 is dropped like an empty list,
    // and the slides' own times are used instead.
    if (std::find(Points.begin(), Points.end(), 0) != Points.end()) {
      Points.clear();
      Adv = false;
    }
    if (Synch == 1 && Adv) {
      if (S >= 1) Points.resize(std::min(Points.size(), size_t(S)));
      else Points.clear();
    }
  }
  if (Synch >= 1 && Adv && !Points.empty()) {
    // Points beyond the slides have no duration to give.
    const size_t Used = std::min(Points.size(), size_t(S));
    // A point marks the end of its slide, so a duration is the distance from the point before.
    // 3000, 8000 and 12000 give 3000, 5000 and 4000.
    for (size_t J = 0; J < Used; ++J) Durations[J] = int64_t(Points[J]) - (J > 0 ? Points[J - 1] : 0);
    // The last slide takes the default even where a point gave it a duration: with three slides,
    // the 4000 of the example above is replaced.
    if (S >= 1) Durations[size_t(S) - 1] = Default;
  } else {
    // The transition is counted into the slide's duration. A personal time of 2 s and 500 ms with
    // an effect of 1500 ms takes 4000 ms of the time line.
    for (int32_t J = 0; J < S; ++J) {
      const String Name = SlideName(J + 1);
      int64_t D = Default;
      if (Ini->ReadBool(Name, u"UsePersonal", false) && Ini->ReadBool(Name, u"Pers_Timing", false))
        D = int64_t(Ini->ReadInteger(Name, u"Time", 1)) * 1000 + Ini->ReadInteger(Name, u"TimeMs", 0);
      Durations[size_t(J)] = D + GetOldEffectTime(Ini, J);
    }
  }
  Ini->WriteInteger(MainName, u"opt_synch_count", S > 0 ? S - 1 : 0);
  Ini->WriteInteger(MainName, u"opt_synch_pointscount", S);
  // Summed without wrapping: a time line that leaves 32 bits of
  // milliseconds (24 days; a damaged slide or effect time) is no show's,
  // and its slides are given no time at all, which the encoder refuses,
  // rather than times that wrap around or run for weeks.
  int64_t Sum = 0;
  bool Overflow = false;
  // This pass only checks, so that no point is written before the whole time line is known to fit.
  // Every partial sum is tested, since each of them becomes a point.
  for (int32_t K = 1; K <= S && !Overflow; ++K) {
    Sum += Durations[size_t(K) - 1];
    Overflow = Sum > INT32_MAX || Sum < INT32_MIN;
  }
  if (Overflow) {
    // Which value: the default slide time, or the slides' own times.
    const String Cause = Default > INT32_MAX
                             ? u"[main] opt_timerint is \"" + Ini->ReadString(MainName, u"opt_timerint", String()) +
                                   u"\" and opt_TimerMs \"" + Ini->ReadString(MainName, u"opt_TimerMs", String()) +
                                   u"\", a default slide time of " + Int64ToStr(Default) + u" ms"
                             : String(u"its slides' own times and effect times");
    UserNotice(u"the slide times of the project sum past 32 bits of milliseconds (24 days): " + Cause +
               u": its slides are given no time");
  }
  Sum = 0;
  for (int32_t K = 1; K <= S; ++K) {
    // Points are running totals: durations of 3000, 5000 and 4000 are stored as 3000, 8000 and
    // 12000. The cast fits because the first pass has tested the same sums.
    Sum += Overflow ? 0 : Durations[size_t(K) - 1];
    Ini->WriteInteger(MainName, u"opt_synchpos" + IntToStr(K), int32_t(Sum));
  }
}

void ConvertOldMainOptions(TIniFile* Ini) {
  const int32_t MV = Ini->ReadInteger(MainName, u"MinorVersion", 0);
  // From here to "opt_bcolorstyle" the values of [main] are kept as defaults for the slide keys
  // below, so a slide without a key compares as equal to the project.
  const int32_t TimerInt = Ini->ReadInteger(MainName, u"opt_timerint", 1);
  const int32_t TimerMs = Ini->ReadInteger(MainName, u"opt_TimerMs", 0);
  const String BStyle = Ini->ReadString(MainName, u"opt_bstyle", u"1");
  const String BName = Ini->ReadString(MainName, u"opt_bname", u"0");
  const int32_t BColor1 = Ini->ReadInteger(MainName, u"opt_bcolor1", 0);
  const int32_t BColor2 = Ini->ReadInteger(MainName, u"opt_bcolor2", 0);
  const int32_t BColorStyle = Ini->ReadInteger(MainName, u"opt_bcolorstyle", 1);

  // Must run before the block for formats below 10, which reads both keys back. A missing length
  // gives 17 * 1.5555 = 26.44, stored as 26, and the next block turns that into a size of 26 / 350
  // * 100, about 7.43.
  if (MV < 7) {
    Ini->WriteInteger(MainName, u"opt_MainShadowLength",
                      RoundEven(Ini->ReadInteger(MainName, u"opt_MainShadowLength", 17) * 1.5555));
    Ini->WriteInteger(MainName, u"opt_MainShadowOffSet", 2);
  }
  if (MV < 10) {
    const int32_t Len = Ini->ReadInteger(MainName, u"opt_MainShadowLength", 17);
    const int32_t Off = Ini->ReadInteger(MainName, u"opt_MainShadowOffSet", 10);
    const int32_t Op = Ini->ReadInteger(MainName, u"opt_MainShadowOpacity", 130);
    // Turns a scale of 255 into percent: the default 130 / 2.55 = 50.98 becomes 51.
    Ini->WriteInteger(MainName, u"Comment_ShadowOpacity", RoundEven(Op / 2.55));
    Ini->WriteString(MainName, u"Comment_ShadowSize", Float2Str_(float(Len / 350.0) * 100));
    Ini->WriteString(MainName, u"Comment_ShadowDistance", Float2Str_(float(Off / 550.0) * 100));
  }
  Ini->WriteBool(MainName, u"opt_usemusic", true);
  const String Music = Ini->ReadString(MainName, u"opt_music", String());
  if (MV < 2 && !Music.empty()) {
    Ini->WriteBool(MainName, u"opt_usemusic", true);
    Ini->WriteInteger(MainName, u"opt_music_count", 1);
    Ini->WriteString(MainName, u"opt_music1", Music);
  }
  if (MV < 9) {
    // The command is put in quotes unless it already starts with one, so it is not quoted twice.
    // An empty one stays empty, and testing that first also protects App[0].
    const String App = Ini->ReadString(MainName, u"opt_runapponexitfn", String());
    if (!App.empty() && App[0] != u'"') Ini->WriteString(MainName, u"opt_runapponexitfn", u"\"" + App + u"\"");
  }
  // -1 stands for a missing key, so a stored count of 0 is kept. Otherwise the single default
  // comment becomes a list of one, even if it is empty.
  if (Ini->ReadInteger(MainName, u"opt_defcomment_count", -1) == -1) {
    Ini->WriteInteger(MainName, u"opt_defcomment_count", 1);
    Ini->WriteString(MainName, u"opt_defcomment1", Ini->ReadString(MainName, u"opt_defcomment", String()));
  }
  if (Ini->ReadInteger(MainName, u"opt_fx_mosaic_dx", -1) == -1) {
    Ini->WriteInteger(MainName, u"opt_fx_mosaic_dx", 8);
    Ini->WriteInteger(MainName, u"opt_fx_mosaic_dy", 8);
    Ini->WriteInteger(MainName, u"opt_fx_mosaic_sc", 10);
  }
  Ini->WriteInteger(MainName, u"opt_fx_neweffectscount",
                    std::max(Ini->ReadInteger(MainName, u"opt_fx_effectscount", 0),
                             Ini->ReadInteger(MainName, u"opt_fx_neweffectscount", 0)));
  Ini->WriteInteger(MainName, u"opt_nav_viewscale", 9);
  Ini->WriteString(MainName, u"opt_nav_schema", u"Sky style");
  Ini->WriteBool(MainName, u"opt_nav_showbg", true);
  Ini->WriteInteger(MainName, u"opt_nav_hue", 0);
  Ini->WriteString(MainName, u"opt_nav_offset", u"1.5");
  Ini->WriteInteger(MainName, u"opt_nav_fadein", 400);
  Ini->WriteInteger(MainName, u"opt_nav_hidefadeout", 800);

  std::vector<String> Buttons;
  const int32_t CpCount = BoundedCount(Ini, MainName, u"opt_cpbuttons_count", 0);
  for (int32_t I = 1; I <= CpCount; ++I)
    Buttons.push_back(Ini->ReadString(MainName, u"opt_cpbutton" + IntToStr(I), u"Error"));
  ConvertNavButtonList(Buttons);
  Ini->WriteInteger(MainName, u"opt_newnavbuttons_count", int32_t(Buttons.size()));
  for (size_t I = 0; I < Buttons.size(); ++I)
    Ini->WriteString(MainName, u"opt_newnavbutton" + IntToStr(int32_t(I) + 1), Buttons[I]);

  const int32_t Slides = OldSlideCount(Ini);
  for (int32_t I = 1; I <= Slides; ++I) {
    const String Name = u"slide" + IntToStr(I);
    TIniSection* Slide = Ini->FindSection(Name);
    // A gap in the numbering does not end this loop, and slides without personal settings keep
    // their switches as they are.
    if (!Slide || !Ini->ReadBool(Name, u"UsePersonal", false)) continue;
    // All three switches are turned on first, and the comparisons below take each one back where
    // the slide only repeats the project. Timing is read after this write and so starts as true
    // for these formats.
    if (MV < 8) {
      Ini->WriteBool(Name, u"Pers_Timing", true);
      Ini->WriteBool(Name, u"Pers_Fon", true);
      Ini->WriteBool(Name, u"Pers_Effect", true);
    }
    if (MV < 9) {
      const String App = Ini->ReadString(Name, u"RunAppFN", String());
      if (!App.empty() && App[0] != u'"') Ini->WriteString(Name, u"RunAppFN", u"\"" + App + u"\"");
    }
    int32_t Class = Ini->ReadInteger(Name, u"Effect_Class", -1);
    String Type = Ini->ReadString(Name, u"Effect_Type", u"-1");
    if (MV < 6 && Class == -1 && Type == u"-1") {
      // A number outside the table leaves both as they are.
      static_cast<void>(OldEffectClassAndType(Ini->ReadInteger(Name, u"Effect", -1), Class, Type));
      Ini->WriteInteger(Name, u"Effect_Class", Class);
      Ini->WriteString(Name, u"Effect_Type", Type);
    }
    bool Timing = Ini->ReadBool(Name, u"Pers_Timing", false);
    if (MV < 8) {
      // With "opt_timerint" 5 and no milliseconds, a slide whose "Time" is 5 or missing loses its
      // personal timing and follows the project.
      if (Ini->ReadInteger(Name, u"Time", TimerInt) == TimerInt && Ini->ReadInteger(Name, u"TimeMs", TimerMs) == TimerMs)
        Timing = false;
      if (Ini->ReadString(Name, u"bstyle", BStyle) == BStyle) {
        const String Style = Ini->ReadString(Name, u"bstyle", BStyle);
        const bool SameName = Ini->ReadString(Name, u"bname", BName) == BName;
        const bool SameColours = Ini->ReadInteger(Name, u"bcolor1", BColor1) == BColor1 &&
                                 Ini->ReadInteger(Name, u"bcolor2", BColor2) == BColor2 &&
                                 Ini->ReadInteger(Name, u"bcolorstyle", BColorStyle) == BColorStyle;
        // The style decides what has to match: 1 and 2 are compared by name, 3 by the three colour
        // keys. With another style "Pers_Fon" stays on.
        if (((Style == u"1" || Style == u"2") && SameName) || (Style == u"3" && SameColours))
          Ini->WriteBool(Name, u"Pers_Fon", false);
      }
      // Tests the values after translation, so a slide whose old number gave no class drops its
      // personal effect, and GetOldEffectTime then uses the project's time for it.
      if (Class == -1 && Type == u"-1") Ini->WriteBool(Name, u"Pers_Effect", false);
    }
    Ini->WriteBool(Name, u"Pers_Timing", Timing);
  }
  // Has to follow the slide loop, which settles the "Pers_Timing", "Pers_Effect" and
  // "Effect_Class" keys the timing reads.
  if (MV < 10) ConvertOldTiming(Ini);
  ApplyMainImageOptions(Ini);
}

void ApplyMainImageOptions(TIniFile* Ini) {
  TIniSection* Main = Ini->FindSection(MainName);
  if (!Main) return;
  const int32_t Slides = OldSlideCount(Ini);
  const int32_t Percent = Ini->ReadInteger(MainName, u"opt_scrpercent", 100);
  const bool Shadow = Ini->ReadBool(MainName, u"opt_Shadow", false);
  // Formats before the "opt_global_Shadow" keys name no shadow settings:
  // their pictures take the default shadow instead of empty keys.
  bool Stored = false;
  for (const char16_t* Key : {u"opt_global_ShadowEnable", u"opt_global_ShadowSize", u"opt_global_ShadowColor",
                              u"opt_global_ShadowOpacity", u"opt_global_ShadowDistance", u"opt_global_ShadowAngle",
                              u"opt_global_ShadowSpreadIndex"})
    Stored = Stored || Main->FindIdent(Key);
  for (int32_t I = 1; I <= Slides; ++I) {
    TIniSection* Slide = Ini->FindSection(u"slide" + IntToStr(I));
    if (!Slide) break;
    if (Percent < 100) SetMainImagePercents(Slide, Percent);
    if (Shadow && Stored) SetMainImageShadow(Slide, Main);
    if (Shadow && !Stored) SetMainImageDefaultShadow(Slide);
  }
}
