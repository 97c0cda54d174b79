#pragma once
// Slide sections written as INI text in the tests, and reading them back.

#include <string>

#include "base/ByteString.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"

// A file parsed from Text (lines joined by "\n" are accepted).
inline TRef<TIniFile> IniFromText(const std::string& Text) {
  auto F = MakeRef<TIniFile>();
  F->LoadFromText(Data2ByteString(Text));
  return F;
}

// The first object of that name in the section, searching nested objects
// depth first.
inline TIniObject* FindObjectDeep(TIniList* L, const String& Name) {
  if (!L) return nullptr;
  if (TIniObject* O = L->FindObject(Name)) return O;
  for (int32_t I = 0; I < L->GetCount(); ++I)
    if (L->GetItem(I)->IsA(ic_Object))
      if (TIniObject* O = FindObjectDeep(static_cast<TIniObject*>(L->GetItem(I)), Name)) return O;
  return nullptr;
}

inline std::string Value(TIniList* L, const String& Key) {
  TIniItem* I = L ? L->FindIdent(Key) : nullptr;
  return I ? std::string(I->Data.View()) : std::string("<none>");
}

// The section (or object) written as text, without the file's prefix.
inline std::string IniText(TIniFile* F) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  (void)F->SaveToStream(S.Get(), false);
  const TByteArray B = S->ToBytes();
  return std::string(B.begin(), B.end());
}
