// Mustache: any template expands; sections are shown by a property of their
// name, so both branches are walked.
#include "FuzzSupport.h"
#include "ini/Mustache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TMustacheParser> M = MakeRef<TMustacheParser>();
  M->Data = Data2ByteString(fuzz::Bytes(Data, Size));
  M->OnGetValue = [](TMustacheParser*, const String& Name) { return Name + Name; };
  M->OnGetSection = [](TMustacheParser*, const String& Name) { return Name.size() % 2 == 1; };
  M->Replace();
  return 0;
}
