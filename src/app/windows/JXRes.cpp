/*
 * Parses INI text held in memory into a new tree that the caller must free, or returns null when
 * loading reports failure.
 */
#include "app/windows/JXRes.h"

#include "base/RefObject.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"

TIniFile* LoadJXTemplate(const TByteString& Text) {
  TRef<TMemoryStream> Stream = MakeRef<TMemoryStream>();
  if (Text.GetLen() > 0) Stream->WriteBuffer(Text.Data(), Text.GetLen());
  // Writing leaves the position at the end; the reader has to start at the beginning.
  Stream->SetPosition(0);
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromStream(Stream.Get())) return nullptr;
  return Ini.Detach();
}
