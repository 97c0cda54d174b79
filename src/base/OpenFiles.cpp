#include "base/OpenFiles.h"

#include "base/StringList.h"

TStringList* OpenFiles = nullptr;
String LastOpenFileFN;
TObjectMethod<const String&> OnOpenFileCallback;

void HandOverOpenFile(const String& FileName) {
  LastOpenFileFN = FileName;
  if (!OpenFiles) OpenFiles = new TStringList;
  OpenFiles->Add(FileName);
  if (OnOpenFileCallback) OnOpenFileCallback(FileName);
}
