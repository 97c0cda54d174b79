#include "project/convert/KivConverter.h"

#include "base/Exception.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"

TAllocConverterFunc AllocConverter = nullptr;

TKivConverter::TKivConverter(TStream* AStream, const String& AFileName, int32_t Version)
    : Stream(AStream), FileName(AFileName), FromVersion(Version) {}

TNewerVersionConverter::TNewerVersionConverter(TStream* AStream, const String& AFileName, int32_t Version)
    : TKivConverter(AStream, AFileName, Version) {
  ToVersion = FromVersion;
}

bool TNewerVersionConverter::ConvertTo(TStream* /*Dest*/) { return false; }

TStream* TConvertServices::GetFileStream(const String& FileName) {
  try {
    return new TFileStream(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (const Exception&) {
    return nullptr;
  }
}

TKivConverter* ConvertToVer(TStream* Source, int32_t TargetVersion, const String& FileName,
                            const TExtraParamsCallBack& Callback) {
  TRef<TKivConverter> Prev;
  TRef<TMemoryStream> Memory;
  for (;;) {
    TStream* From = Memory ? static_cast<TStream*>(Memory.Get()) : Source;
    TRef<TKivConverter> Conv = TRef<TKivConverter>::Adopt(AllocConverter ? AllocConverter(From, FileName, Callback)
                                                                          : nullptr);
    if (Conv && dynamic_cast<TNewerVersionConverter*>(Conv.Get())) {
      // What a converter wrote may still claim a newer format (a project
      // whose first main section is not the one the ladder stamps): the
      // converter then reads our memory stream and keeps it alive.
      if (Memory && Conv->Stream == Memory.Get()) Conv->StreamHolder = Memory;
      return Conv.Detach();
    }
    if (!Conv || TargetVersion < Conv->ToVersion || (Prev && Prev->ToVersion == Conv->ToVersion))
      return Prev.Detach();
    Conv->OnGetFileStream = &TConvertServices::GetFileStream;
    Prev.Reset();
    if (TargetVersion == Conv->ToVersion) {
      // A converter of an intermediate version reads our memory stream:
      // it keeps the stream alive for as long as it lives.
      if (Memory && Conv->Stream == Memory.Get()) Conv->StreamHolder = Memory;
      return Conv.Detach();
    }
    if (!Memory)
      Memory = MakeRef<TMemoryStream>();
    else
      Memory->Clear();
    if (!Conv->ConvertTo(Memory.Get())) return nullptr;
    Memory->SetPosition(0);
    Prev = std::move(Conv);
  }
}

TIniFile* GetIniFile(TKivConverter* Converter) {
  if (!Converter) return nullptr;
  TRef<TMemoryStream> Memory;
  TStream* From = Converter->Stream;
  if (Converter->ToVersion != Converter->FromVersion) {
    Memory = MakeRef<TMemoryStream>();
    if (!Converter->ConvertTo(Memory.Get())) return nullptr;
    Memory->SetPosition(0);
    From = Memory.Get();
  }
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(From)) return nullptr;
  return Ini.Detach();
}
