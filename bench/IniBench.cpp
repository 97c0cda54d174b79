// INI load and save of generated project-like text (about 20 MB), and the
// same plain sections-and-keys text parsed by inih's callback parser when it
// is installed. All parses run from memory. Loading from a stream also copies
// the bytes into the parse buffer (and checks their encoding);
// BM_IniParsePlain starts from bytes already in memory, as inih does, so it
// is the like-for-like comparison.
#include <benchmark/benchmark.h>

#include <string>

#include "files/MemoryStream.h"
#include "ini/IniFile.h"

#ifdef VC_HAVE_INIH
#include <ini.h>
#endif

namespace {

constexpr size_t TargetSize = 20u << 20;

// Slides as a project holds them: a section per slide with keys and nested
// objects, CR LF line ends, after the UTF-8 byte-order mark.
const std::string& ProjectText() {
  static const std::string Text = [] {
    std::string T = "\xEF\xBB\xBF[Main]\r\nVersion=5\r\nMinorVersion=12\r\nTitle=Generated show\r\n\r\n";
    for (int I = 1; T.size() < TargetSize; ++I) {
      const std::string N = std::to_string(I);
      T += "[Slide" + N + "]\r\nDuration=4000\r\nTransition=Fade" + N + "\r\nTransitionTime=1000\r\n";
      T += "object Main:Root\r\n  object Image" + N + ":Image\r\n    File=photos/IMG_" + N + ".jpg\r\n";
      T += "    Rect=0,0,1920,1080\r\n    Opacity=0.75\r\n    object Key1:KeyPoint\r\n      Time=0\r\n";
      T += "      Zoom=1.25\r\n    end\r\n    object Key2:KeyPoint\r\n      Time=4000\r\n      Zoom=1\r\n";
      T += "    end\r\n  end\r\n  Visible=1\r\nend\r\n\r\n";
    }
    return T;
  }();
  return Text;
}

// Sections and keys only, which both parsers read the same way.
const std::string& PlainText() {
  static const std::string Text = [] {
    std::string T = "[Main]\r\nVersion=5\r\nTitle=Generated show\r\n\r\n";
    for (int I = 1; T.size() < TargetSize; ++I) {
      const std::string N = std::to_string(I);
      T += "[Slide" + N + "]\r\nDuration=4000\r\nTransition=Fade" + N + "\r\nFile=photos/IMG_" + N + ".jpg\r\n";
      T += "Rect=0,0,1920,1080\r\nOpacity=0.75\r\nZoom=1.25\r\nVisible=1\r\n\r\n";
    }
    return T;
  }();
  return Text;
}

TRef<TMemoryStream> StreamOf(const std::string& Text) {
  auto S = MakeRef<TMemoryStream>();
  S->WriteBuffer(Text.data(), int32_t(Text.size()));
  return S;
}

void LoadBench(benchmark::State& State, const std::string& Text) {
  auto S = StreamOf(Text);
  for (auto _ : State) {
    auto F = MakeRef<TIniFile>();
    S->SetPosition(0);
    if (!F->LoadFromStream(S.Get())) State.SkipWithError("load failed");
    benchmark::DoNotOptimize(F->GetCount());
    // Releasing the tree is not part of loading.
    State.PauseTiming();
    F.Reset();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}

void BM_IniLoadProject(benchmark::State& State) { LoadBench(State, ProjectText()); }
void BM_IniLoadPlain(benchmark::State& State) { LoadBench(State, PlainText()); }

void BM_IniParsePlain(benchmark::State& State) {
  const TByteString Text = Data2ByteString(PlainText());
  for (auto _ : State) {
    auto F = MakeRef<TIniFile>();
    F->LoadFromText(Text);
    benchmark::DoNotOptimize(F->GetCount());
    State.PauseTiming();
    F.Reset();
    State.ResumeTiming();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.GetLen()));
}

void BM_IniSaveProject(benchmark::State& State) {
  auto In = StreamOf(ProjectText());
  In->SetPosition(0);
  auto F = MakeRef<TIniFile>();
  if (!F->LoadFromStream(In.Get())) State.SkipWithError("load failed");
  // Grown once up front: the stream's own growth is not part of saving.
  auto Out = MakeRef<TMemoryStream>();
  Out->SetSize(int64_t(ProjectText().size()));
  for (auto _ : State) {
    Out->SetPosition(0);
    if (!F->SaveToStream(Out.Get(), true)) State.SkipWithError("save failed");
    benchmark::DoNotOptimize(Out->GetPosition());
  }
  if (Out->GetSize() != int64_t(ProjectText().size())) State.SkipWithError("output differs in size");
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(ProjectText().size()));
}

BENCHMARK(BM_IniLoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniSaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniLoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniParsePlain)->Unit(benchmark::kMillisecond);

#ifdef VC_HAVE_INIH
int CountPair(void* User, const char*, const char*, const char*) {
  ++*static_cast<int64_t*>(User);
  return 1;
}

void BM_InihParsePlain(benchmark::State& State) {
  const std::string& Text = PlainText();
  for (auto _ : State) {
    int64_t Pairs = 0;
    ini_parse_string(Text.c_str(), CountPair, &Pairs);
    benchmark::DoNotOptimize(Pairs);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}
BENCHMARK(BM_InihParsePlain)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
