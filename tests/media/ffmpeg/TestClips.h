#pragma once
// Media clips made at test time with the ffmpeg command-line tool, in a
// scratch folder that lives as long as the object.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "TempFolder.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "media/ffmpeg/FFmpegInit.h"

class TTestClips {
public:
  // Runs "ffmpeg <Args> <folder>/<Name>"; the file's path, empty (with a
  // test failure) when the tool failed.
  std::string Make(const std::string& Name, const std::string& Args) {
    const std::string Out = FFolder.SysPath() + "/" + Name;
    const std::string Cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + Args + " '" + Out + "'";
    const int Rc = std::system(Cmd.c_str());
    EXPECT_EQ(Rc, 0) << Cmd;
    return Rc == 0 ? Out : std::string();
  }
  // A file of the given bytes.
  std::string Write(const std::string& Name, const std::string& Bytes) {
    const std::string Out = FFolder.SysPath() + "/" + Name;
    std::ofstream(Out, std::ios::binary) << Bytes;
    return Out;
  }
  static std::string Read(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(F), {});
  }
  std::string Path(const std::string& Name) const { return FFolder.SysPath() + "/" + Name; }

private:
  TTempFolder FFolder;
};

// A read stream over a file, or nil.
inline TRef<TStream> OpenRead(const std::string& Path) {
  return TRef<TStream>::Adopt(FileStreamReadFile(SysPathToString(Path)));
}

// Lavfi sources of a few frames.
inline std::string TestSource(const char* Size, const char* Rate, const char* Duration) {
  return std::string("-f lavfi -i testsrc2=size=") + Size + ":rate=" + Rate + ":duration=" + Duration;
}
inline std::string SineSource(int Rate, const char* Duration) {
  return "-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(Rate) + ":duration=" + Duration;
}
