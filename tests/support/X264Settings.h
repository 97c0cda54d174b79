#pragma once
// The rate control an H.264 file was really encoded with, as x264 records
// it in the file itself (the "x264 - core ... options: ..." text of its
// first SEI). Encode probes check it so that a parameter string that asks
// for one quality and gets another cannot go unseen.

#include <fstream>
#include <iterator>
#include <string>

// "crf=4.0" for a constant-quality encode, "qp=0" for a constant-quantiser
// one (lossless is "qp=0"), "bitrate=..." for a bit-rate one; empty when
// the file holds no x264 settings.
inline std::string X264RateSetting(const std::string& File) {
  std::ifstream F(File, std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  const size_t Start = Bytes.find("x264 - core ");
  if (Start == std::string::npos) return {};
  const size_t End = Bytes.find('\0', Start);
  const std::string Text = Bytes.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
  auto Value = [&](const std::string& Key) {
    const size_t P = Text.find(" " + Key + "=");
    if (P == std::string::npos) return std::string();
    const size_t From = P + Key.size() + 2;
    return Text.substr(From, Text.find(' ', From) - From);
  };
  const std::string Rc = Value("rc");
  if (Rc == "crf") return "crf=" + Value("crf");
  if (Rc == "cqp") return "qp=" + Value("qp");
  if (Rc == "abr" || Rc == "cbr") return "bitrate=" + Value("bitrate");
  return "rc=" + Rc;
}
