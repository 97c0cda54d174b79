// libFuzzer target for opening projects from outside: the bytes are a project
// file of any format version, run through the converter factory and the
// version ladder as the opener does. A tree that comes out is stamped with
// the current format unless the file was already current or newer, and the
// stream is left at its start for the converter.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/RefObject.h"
#include "ini/IniFile.h"
#include "project/convert/KivProjectConverter1.h"

namespace {

String Answer(TConverterParamType T) { return T == path_buttons ? u"/fuzz/All/Buttons/" : u"0"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  InstallKivConverter1();
  TRef<TMemoryStream> Stream = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TRef<TKivConverter> C = TRef<TKivConverter>::Adopt(ConvertToVer(Stream.Get(), 1200, u"/fuzz/p.kivx", Answer));
  if (!C) return 0;
  FUZZ_CHECK(C->ToVersion >= C->FromVersion);
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(GetIniFile(C.Get()));
  if (Ini && C->FromVersion < C->ToVersion)
    FUZZ_CHECK(Ini->ReadInteger(u"main", u"MinorVersion", 0) == CurrentMinorVersion);
  return 0;
}
