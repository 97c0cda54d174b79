// libFuzzer target of the snapshot undo's store reader. The first byte picks
// the reader: 0 decodes the rest as a section-name list; anything else takes
// the rest as an undo store, resumes it into a small INI tree and walks its
// history. Every point loaded in full must load again to the same tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"
#include "ini/IniUndo.h"

namespace {

std::string UndoFuzzText(TIniFile* Ini) {
  TMemoryStream* S = new TMemoryStream();
  (void)Ini->SaveToStream(S, false);
  std::string Text = fuzz::TextOf(S);
  S->Free();
  return Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  TRef<TMemoryStream> Store = MakeRef<TMemoryStream>();
  if (Size > 1) (void)Store->WriteBuffer(Data + 1, int32_t(Size - 1));
  if (Data[0] == 0) {
    std::vector<TSectionNameList::TEntry> Names;
    for (int32_t Expected : {1, 3, 64})
      if (TSectionNameList::Decode(Store.Get(), 1, Store->GetSize(), Expected, Names))
        FUZZ_CHECK(int32_t(Names.size()) == Expected);
    return 0;
  }
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(std::string_view("[Main]\r\nname=x\r\n\r\n[Slide1]\r\nd=1\r\n")));
  TRef<TIniUndo> Undo = MakeRef<TIniUndo>(Store.Get(), false);
  Undo->Ini = Ini.Get();
  if (!Undo->ResumeFromStore()) return 0;
  const int32_t Last = Undo->GetCurrentPoint();
  FUZZ_CHECK(Last == Undo->GetPointCount() - 1);
  FUZZ_CHECK(TObjectList::GetCount(Ini->Sections) == Undo->GetNames().GetCount());
  const std::string Newest = UndoFuzzText(Ini.Get());
  TIniSectionList NoChanges;
  bool AllLoaded = true;
  for (int32_t Steps = 0; Steps < 64 && Undo->CanUndo(false); ++Steps) {
    const int32_t Before = Undo->GetCurrentPoint();
    if (!Undo->Undo(false, NoChanges)) {
      FUZZ_CHECK(Undo->GetCurrentPoint() == Before);
      AllLoaded = false;
      break;
    }
  }
  if (AllLoaded && Undo->LoadUndoPoint(Last, NoChanges)) FUZZ_CHECK(UndoFuzzText(Ini.Get()) == Newest);
  // A new point on top of whatever was loaded writes and reads back.
  Ini->GetSection(u"Added")->SetString(u"k", u"v");
  Undo->CreateUndoPoint(NoChanges);
  const std::string Added = UndoFuzzText(Ini.Get());
  if (Undo->Undo(false, NoChanges) && Undo->Undo(true, NoChanges)) FUZZ_CHECK(UndoFuzzText(Ini.Get()) == Added);
  return 0;
}
