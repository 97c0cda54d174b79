// libFuzzer target: a slide's object tree as project text, loaded into
// property nodes with keyframes, filters and modifiers, evaluated at a few
// times and written back.
//
// The input is the text of a slide section ("[Slide]" is put in front). The
// first object becomes the root node. Loading, evaluation and the write-back
// of times must neither crash nor hang on any text.

#include <cstddef>
#include <cstdint>

#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(ByteStringConcat(Data2ByteString("[Slide]\n"), Data2ByteString(Data, int32_t(Size))));
  TIniSection* S = Ini->FindSection(u"Slide");
  TIniObject* Obj = TIniList::FindFirstObject(S);
  if (!Obj) return 0;
  auto Root = MakeRef<TKivObjectProps>();
  Root->Load(Obj, {4000, 500, 700});
  for (double T : {-10.0, 0.0, 250.0, 1999.5, 4000.0, 9000.0, 1000.0}) Root->SetTime(T, true);
  Root->SetSlideTimes({6000, 0, 0}, 1.5f, true);
  Root->SetTime(3000, true);
  AddKeyFrame(Root.Get(), 1234, Root->KeyFrames.GetItem(0));
  Root->WriteTimes(true, true);
  Root->Load(Obj, {6000, 0, 0});
  Root->SetTime(100, true);
  return 0;
}
