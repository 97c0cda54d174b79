#pragma once
// Presets for tests: ".kivjx" archives made at test time with Info-ZIP zip or
// Python's zipfile from texts written into a scratch folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "TempFolder.h"
#include "app/presets/VideoPreset.h"
#include "base/RefObject.h"
#include "base/UTF8.h"

using TEntries = std::initializer_list<std::pair<std::string, std::string>>;

// Writes the entries under Folder/Name/ and packs them with Info-ZIP into
// Folder/Name.kivjx.
inline void ZipPreset(const TTempFolder& Folder, const std::string& Name, TEntries Entries) {
  const std::string Dir = Folder.SysPath() + "/src-" + Name;
  for (const auto& [Path, Text] : Entries) {
    const std::string Full = Dir + "/" + Path;
    std::system(("mkdir -p \"$(dirname '" + Full + "')\"").c_str());
    std::ofstream(Full, std::ios::binary) << Text;
  }
  const std::string Cmd =
      "cd '" + Dir + "' && zip -q -X -r '" + Folder.SysPath() + "/" + Name + ".kivjx' .";
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
}

// Packs the entries with Python's zipfile, entry names as given (so they
// may climb out of the destination).
inline void PyZipPreset(const TTempFolder& Folder, const std::string& Name, TEntries Entries) {
  std::string Script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
  int N = 0;
  for (const auto& [Path, Text] : Entries) {
    const std::string Data = Folder.SysPath() + "/py-" + std::to_string(N++);
    std::ofstream(Data, std::ios::binary) << Text;
    Script += "z.write('" + Data + "', arcname='" + Path + "')\n";
  }
  Script += "z.close()\n";
  std::ofstream(Folder.SysPath() + "/mk.py") << Script;
  const std::string Cmd = "python3 '" + Folder.SysPath() + "/mk.py' '" + Folder.SysPath() + "/" + Name + ".kivjx'";
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
}

inline TRef<TKIVVideoPreset> Load(const TTempFolder& Folder, const String& Name) {
  return TRef<TKIVVideoPreset>::Adopt(LoadPreset(Name, Folder.Path()));
}

inline std::string S(const TByteString& B) { return std::string(B.View()); }
inline std::string S(const String& U) { return StringToSysPath(U); }
