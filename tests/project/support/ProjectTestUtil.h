#pragma once
// Helpers the project tests share: trees from inline text, the text of a
// tree, and the form check of GUID texts.

#include <string>
#include <string_view>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"

// A tree parsed from project text (LF or CR LF line ends, no byte-order mark
// needed).
inline TRef<TIniFile> IniFromText(std::string_view Text) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(Text));
  return Ini;
}

// The tree loaded through a stream, as the program loads project bytes.
inline TRef<TIniFile> IniFromBytes(const TByteString& Bytes) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  TStringStream* S = new TStringStream(std::string(Bytes.View()));
  const bool Ok = Ini->LoadFromStream(S);
  S->Free();
  return Ok ? Ini : TRef<TIniFile>();
}

// The bytes the tree saves to (byte-order mark, CR LF).
inline std::string IniBytes(TIniFile* Ini) {
  TStringStream* S = new TStringStream();
  std::string Bytes;
  if (Ini->SaveToStream(S, true)) Bytes = S->GetDataString();
  S->Free();
  return Bytes;
}

// 38 characters: braces, upper-case hex digits, dashes after 8, 4, 4, 4.
inline bool IsGUIDText(const String& S) {
  if (S.size() != 38 || S.front() != u'{' || S.back() != u'}') return false;
  for (size_t I = 1; I < 37; ++I) {
    const char16_t C = S[I];
    if (I == 9 || I == 14 || I == 19 || I == 24) {
      if (C != u'-') return false;
    } else if (!((C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F'))) {
      return false;
    }
  }
  return true;
}

inline std::string U8(const String& S) { return std::string(StringToByteString(S).View()); }
