/*
 * Byte strings go in through LoadIni and come out through SaveIni, so a test can compare exact
 * text without a disk file; ReadRaw and WriteRaw use binary mode to keep line ends unchanged.
 */
#pragma once
// Helpers shared by the INI tests: fixtures, in-memory load and save.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "MemoryStreams.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"

inline void EnsureFileStreams() {
  // The static initializer runs once per process, so every test may call this without installing
  // twice.
  static const bool Installed = (InstallFileStreams(), true);
  (void)Installed;
}

inline std::string DataFile(const std::string& Name) { return std::string(TestDataDir()) + "/ini/" + Name; }

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadRaw(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

inline void WriteRaw(const std::string& Path, const std::string& Bytes) {
  std::ofstream F(Path, std::ios::binary | std::ios::trunc);
  F.write(Bytes.data(), std::streamsize(Bytes.size()));
}

inline TRef<TIniFile> LoadIni(const std::string& Bytes) {
  auto F = MakeRef<TIniFile>();
  TRef<TMemoryStream> S = StreamOf(Bytes);
  // EXPECT, not ASSERT: a failed load marks the test failed, yet the tree is still returned.
  EXPECT_TRUE(F->LoadFromStream(S.Get()));
  return F;
}

// By default the result starts with Bom; pass false to compare the text alone.
inline std::string SaveIni(TIniFile* F, bool WithPrefix = true) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  EXPECT_TRUE(F->SaveToStream(S.Get(), WithPrefix));
  const TByteArray B = S->ToBytes();
  return std::string(B.begin(), B.end());
}

inline std::string Str(const TByteString& S) { return std::string(S.View()); }
inline std::string U8(const String& S) { return WideStringToUTF8(S); }

inline const std::string Bom = "\xEF\xBB\xBF";
