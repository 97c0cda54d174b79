#pragma once
// Helpers shared by the ZIP tests: outside tools, files as bytes, archives
// built in memory.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "files/ZipWriter.h"

namespace ziptest {

inline bool HaveTool(const std::string& Name) {
  return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its exit status.
inline int RunTool(const std::string& Command) {
  const int Rc = std::system(Command.c_str());
  return WIFEXITED(Rc) ? WEXITSTATUS(Rc) : -1;
}

inline std::string Quote(const std::string& S) {
  std::string R = "'";
  for (char C : S) R += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return R + "'";
}

inline std::string ReadAll(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& Path, const std::string& Data) {
  std::ofstream F(Path, std::ios::binary | std::ios::trunc);
  F.write(Data.data(), std::streamsize(Data.size()));
}

// Bytes that deflate does not shrink.
inline std::string NoiseBytes(size_t N, uint32_t Seed = 1) {
  std::string S(N, '\0');
  for (auto& C : S) {
    Seed = Seed * 1103515245u + 12345u;
    C = char(Seed >> 23);
  }
  return S;
}

struct TEntrySpec {
  std::string Name;
  std::string Data;
  uint32_t Attributes = 0;  // 0: the writer's default for streams
  TCompressionLevel Level = TCompressionLevel::cldefault;
};

// An archive of streamed entries, as bytes.
inline std::string BuildZip(const std::vector<TEntrySpec>& Specs, const std::string& Comment = {}) {
  TZipper Z;
  std::vector<std::unique_ptr<TZipStringStream>> Sources;
  for (const auto& S : Specs) {
    Sources.push_back(std::make_unique<TZipStringStream>(S.Data));
    TZipFileEntry* E = Z.GetEntries().AddFileEntry(Sources.back().get(), S.Name);
    E->Attributes = S.Attributes;
    E->CompressionLevel = S.Level;
  }
  Z.ArchiveComment = Comment;
  TZipStringStream Out;
  Z.SaveToStream(&Out);
  return Out.GetDataString();
}

inline uint32_t Get32(const std::string& B, size_t P) {
  return uint32_t(uint8_t(B[P])) | uint32_t(uint8_t(B[P + 1])) << 8 | uint32_t(uint8_t(B[P + 2])) << 16 |
         uint32_t(uint8_t(B[P + 3])) << 24;
}
inline void Put16(std::string& B, size_t P, uint16_t V) {
  B[P] = char(V);
  B[P + 1] = char(V >> 8);
}
inline void Put32(std::string& B, size_t P, uint32_t V) {
  Put16(B, P, uint16_t(V));
  Put16(B, P + 2, uint16_t(V >> 16));
}
// Offset of the first central header.
inline size_t CentralOffset(const std::string& B) { return B.find(std::string("PK\x01\x02", 4)); }

}  // namespace ziptest
