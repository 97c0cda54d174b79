// Memo speed, in a window on the display (Xvfb under the test command's
// harness); CPU time is the whole process's, llvmpipe's threads included.
// - One character typed into (and taken out of) the middle of a word-wrapped
//   2,000-character paragraph in a 400 x 300 window (about half of the
//   paragraph shows): the paragraph's runs and lines rebuilt, the window's
//   update, paint and present. The form paints the whole window each frame,
//   so the cost grows with the visible text.
// - A 200 KB UTF-8 text loaded into the memo (decoding, paragraphs, runs,
//   shaping, the memo's layout) beside raw HarfBuzz shaping every run of the
//   same paragraphs with the memo's face.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "FormBenchTools.h"
#include "RawHarfBuzz.h"
#include "files/MemoryStream.h"
#include "graphics/fonts/FTFontUtils.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/memo/FrameMemo.h"
#include "toolkit/memo/FrameMultiline.h"
#include "toolkit/memo/TextMemoInputClient.h"

namespace {

bool OpenMemoBenchApp(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return false;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  return true;
}

// Words of mixed length, with a Hebrew phrase now and then.
String MemoBenchText(size_t Chars) {
  const String Part = u"The memo wraps this paragraph at spaces, word by word; "
                      u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and 42 numbers. ";
  String S;
  while (S.size() < Chars) S += Part;
  S.resize(Chars);
  return S;
}

// About 200 KB of UTF-8: lines of about 80 characters, CR LF between them,
// of words drawn from a vocabulary of a few thousand (words and spaces repeat
// as in prose; lines do not).
std::string MemoBenchFile() {
  const char* Syllables[] = {"ka", "lo", "mi", "ne", "ru", "sta", "ven", "dor", "pli", "que", "tha", "zu", "\xD7\xA9\xD7\x9C"};
  uint32_t Seed = 12345;
  auto Next = [&Seed] {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 16) & 0x7FFF;
  };
  std::string S, Line;
  while (S.size() < 200 * 1024) {
    std::string Word;
    const uint32_t N = 1 + Next() % 3;
    for (uint32_t I = 0; I < N; ++I) Word += Syllables[Next() % 13];
    if (Next() % 7 == 0) Word += std::to_string(Next() % 100);
    Line += Word;
    Line += Next() % 9 == 0 ? ", " : " ";
    if (Line.size() >= 80) {
      S += Line + "\r\n";
      Line.clear();
    }
  }
  return S;
}

struct TMemoBenchWindow : formbench::TStyledBenchWindow {
  TFrameMemo* Memo = nullptr;
  TMemoBenchWindow() : TStyledBenchWindow(400, 300) {
    Memo = AllocFrameMemo(Root->AddFrame(), u"memo");
    Memo->SetBoundsRect({0, 0, 400, 300});
    Memo->SetWordWrap(true);
    Show();
    Memo->SetFocus();
  }
};

void BM_MemoTypeIntoWrappedParagraph(benchmark::State& State) {
  if (!OpenMemoBenchApp(State)) return;
  TMemoBenchWindow W;
  W.Memo->InDel(MemoBenchText(2000));
  W.Memo->SetCaretPos({1000, 0});
  for (int I = 0; I < 5; ++I) App->ProcessMessages();
  int32_t N = 0;
  for (auto _ : State) {
    W.Form->EventEnter(1);
    // Typed, then taken back on the next round: the paragraph keeps its size.
    if (++N & 1)
      W.Memo->InputClient->ReplaceSelectedText(u"x");
    else
      W.Memo->InputClient->ReplaceTextRange(String(), W.Memo->InputClient->Selection.Caret - 1, 1);
    W.Form->EventLeave();  // update pass, paint, present
    App->ProcessMessages();
  }
}
BENCHMARK(BM_MemoTypeIntoWrappedParagraph)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_MemoLoad200KB(benchmark::State& State) {
  if (!OpenMemoBenchApp(State)) return;
  TMemoBenchWindow W;
  const std::string File = MemoBenchFile();
  for (auto _ : State) {
    TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
    S->WriteBuffer(File.data(), int32_t(File.size()));
    S->SetPosition(0);
    benchmark::DoNotOptimize(W.Memo->LoadFromStream(S.Get()));
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
}
BENCHMARK(BM_MemoLoad200KB)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same paragraphs' runs (as the memo splits them) shaped by HarfBuzz
// alone, in the memo's font.
void BM_MemoLoad200KBRawHarfBuzz(benchmark::State& State) {
  if (!OpenMemoBenchApp(State)) return;
  TMemoBenchWindow W;
  const std::string File = MemoBenchFile();
  {
    TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
    S->WriteBuffer(File.data(), int32_t(File.size()));
    S->SetPosition(0);
    W.Memo->LoadFromStream(S.Get());
  }
  struct TRawPara {
    String Text;
    std::vector<TLayoutRun> Runs;
  };
  std::vector<TRawPara> Paras;
  for (int32_t I = 0; I < W.Memo->GetCount(); ++I) {
    TFrameMultiline* L = W.Memo->GetMemoLine(I);
    TRawPara P;
    P.Text = L->Text;
    for (const TMemoRun& R : L->Runs) {
      TLayoutRun LR;
      LR.Start = R.Start - 1;
      LR.Count = R.Length;
      LR.Level = R.Run.Level;
      P.Runs.push_back(LR);
    }
    Paras.push_back(std::move(P));
  }
  float Size = 0;
  TFontFace* F = TFTFontUtils::FaceOf(W.Memo->Font, Size);
  TRawHarfBuzzFont Raw(F, Size);
  hb_buffer_t* B = hb_buffer_create();
  for (auto _ : State)
    for (const TRawPara& P : Paras) benchmark::DoNotOptimize(ShapeRunsRaw(Raw.Font, B, P.Text, P.Runs));
  hb_buffer_destroy(B);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(File.size()));
}
BENCHMARK(BM_MemoLoad200KBRawHarfBuzz)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
