// libFuzzer target for project text from outside: the bytes are loaded as a
// project through the INI layer, every value goes through the value codecs
// and the text routines, and the project queries and edits run over the
// tree. Build with -fsanitize=fuzzer; the test suite replays the corpus in
// fuzz/corpus/project through this same entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/StringList.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"
#include "project/format/GUIDStore.h"
#include "project/format/IniQueries.h"
#include "project/format/ProjectLayout.h"
#include "project/format/ProjectTexts.h"
#include "project/format/ValueCodecs.h"
#include "project/model/MainObjects.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"
#include "project/model/RenderQueries.h"

namespace {

// Walks the loaded tree twice over: first ExerciseList recurses through it and hands each item to
// ExerciseValue, then the entry point runs the project queries and edits on the same tree. Check
// traps when a stated property fails, which the fuzzer sees as a crash; calls whose result is cast
// to void are run only to show that they return. The value pass comes before the edits, so it sees
// the values as loaded. Text that does not load ends the run early and counts as a normal outcome.
void Check(bool Condition) {
  if (!Condition) __builtin_trap();
}

void ExerciseValue(TIniItem* Item) {
  const String V = Item->GetValue();
  (void)ReadSize(Item, TSize{1, 2});
  (void)Read3DPoint(Item, T3DPoint{1, 2, 3});
  (void)ReadFloatRect(Item, TFloatRect{1, 2, 3, 4});
  (void)ReadRGB(Item, TFColor{});
  (void)ReadRGBA(Item, TFColorA{});
  (void)ReadBaseSlideTimes(Item, TBaseSlideTimes{});
  // A result below 16 has no bits beyond the lowest four, whatever the text holds.
  const TFontStyleSet Style = ReadFontStyle(Item, 0);
  Check(Style < 16);
  Check(ReadFontStyle(nullptr, 0) == 0);
  (void)Str2Float_(V);
  // Only the exact text "1" is true; "01" or "true" must read as false.
  Check(Str2Bool_(V) == (V == u"1"));
  TSize Size{3, 4};
  (void)String2TextAndSize(V, Size);
  // The conversion to an identifier must lose nothing, so any value has to come back unchanged.
  Check(IdentNameToString(StringToIdentName(V)) == V);
  const String Float = Float2Str_(Item->ToFloat(0));
  // Numbers are written without exponent or decimal comma, so even a huge value must come out in
  // plain digits.
  Check(Float.find(u'e') == String::npos && Float.find(u',') == String::npos);
  TGUIDStore Store;
  const int32_t After = Store.ParseGUIDString(1, V);
  // The answer is 0 or a 1-based position inside the text: for five characters 0 to 5, for an
  // empty value only 0.
  Check(After == 0 || (After >= 1 && After <= int32_t(V.size())));
  std::vector<String> Pieces(3);
  (void)ReadCommaStrings(V, Pieces);
  (void)ParseIniObject_ImageName(V, Pieces);
  int32_t A = 0, B = 0;
  TReferenceType T = rtUnknown;
  (void)ParseReferenceName(V, A, B);
  (void)ParseContainerName(V, A, T);
  double D = 0;
  (void)StrSize2Double(V, D);
  (void)ReplaceSharp2Value(V, u"x");
  (void)TruncSpace(V);
  TRef<TStringList> L = MakeRef<TStringList>();
  // The list starts empty, so the returned count must equal what it holds afterwards.
  Check(ReadVertLineList(V, L.Get()) == L->GetCount());
  WideString2Strings(V, L.Get());
  (void)GetPosInVertLineList(u"a", V);
}

void ExerciseList(TIniList* List) {
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TIniItem* Item = List->GetItem(I);
    ExerciseValue(Item);
    if (Item->IsA(ic_List)) ExerciseList(static_cast<TIniList*>(Item));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 65536) return 0;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  // Data may be null when Size is 0, so the empty string is built without touching it.
  TStringStream* S = new TStringStream(Size ? std::string(reinterpret_cast<const char*>(Data), Size) : std::string());
  const bool Loaded = Ini->LoadFromStream(S);
  S->Free();
  if (!Loaded) return 0;
  ExerciseList(Ini.Get());

  TIniSection* Clips = Ini->FindSection(u"Tracks");
  // Slides are numbered from 1 and the walk stops at the first gap: with 1, 2 and 4 present, only
  // two are visited.
  for (int32_t N = 1;; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    if (!Slide) break;
    (void)GetMinObjIndex(Slide);
    (void)GetMinUnusedMainObjIndex(Slide);
    (void)GetFNOfObjectWithMinIndex(Slide, Clips);
    TVideoIniParams P;
    (void)GetMainVideoParams(Slide, Clips, P);
    (void)IsStaticSlide(Slide, false);
    (void)FindRunSlideshowAction(Slide);
    (void)FindIniItem(Slide, u"Container:MainVideo:FileName", false);
    KeyPointLinkOff(Slide, 300, 4000, 700);
    KeyPointLinkOn(Slide, 300, 4000, 700);
    TObjectFilesScanner Scanner(Clips, nullptr, u"/nowhere/p.kiv");
    TRef<TStringList> Files = TRef<TStringList>::Adopt(Scanner.GetFilesList(Slide));
    // Tested after the work, so slide 65 is still handled before the loop ends.
    if (N > 64) break;
  }
  TIniSection* Times = Ini->FindSection(u"Times");
  (void)GetSlideCount(Times);
  (void)GetSlideTime(Times, 2);
  (void)FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(Ini.Get(), u"");
  (void)IsNotMuteVideoInProject(Ini.Get());
  (void)FirstVideoFN(Ini.Get());
  std::vector<double> Starts, Ends;
  std::vector<int32_t> Strengths;
  TRef<TStringList> Stab = TRef<TStringList>::Adopt(FindVideoFilesToStabilize(Ini.Get(), Starts, Ends, Strengths));
  // The three vectors run parallel to the file list, one entry per file.
  Check(Stab->GetCount() == int32_t(Starts.size()) && Starts.size() == Ends.size() && Ends.size() == Strengths.size());
  TAspectRatio Aspect;
  double Ratio;
  GetVideoAspect(Ini.Get(), Aspect, Ratio);
  (void)RestoreAudioGuids(Ini.Get());
  // The call before this one did the repair, so a second pass must find nothing left to restore.
  Check(RestoreAudioGuids(Ini.Get()) == 0);
  (void)RemoveWorkingItems(Ini.Get());
  TStringStream* Out = new TStringStream();
  (void)Ini->SaveToStream(Out, true);
  Out->Free();
  return 0;
}
