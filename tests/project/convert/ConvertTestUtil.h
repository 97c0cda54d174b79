#pragma once
// Helpers of the project conversion tests: projects as text streams, trees
// as text.

#include <string>

#include "base/RefObject.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "project/convert/KivConverterSteps.h"
#include "project/convert/KivProjectConverter1.h"

inline TRef<TMemoryStream> TextStream(const std::string& Text) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  S->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()),
           int32_t(Text.size()));
  S->SetPosition(0);
  return S;
}

inline std::string StreamText(TStream* S) {
  std::string Out(size_t(S->GetSize()), '\0');
  const int64_t P = S->GetPosition();
  S->SetPosition(0);
  S->Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(Out.data()), Out.size()), int32_t(Out.size()));
  S->SetPosition(P);
  return Out;
}

inline std::string Read(TIniFile* Ini, const char16_t* Section, const char16_t* Key) {
  return StringToSysPath(Ini->ReadString(Section, Key, u"<none>"));
}

// The project text after the ladder, opened as the encoder does (target
// 1200), with the given buttons folder and file name; nil when no converter
// reads it.
inline String& ConvertButtons() {
  static String B;
  return B;
}
inline String ConvertAnswer(TConverterParamType T) { return T == path_buttons ? ConvertButtons() : u"0"; }
inline TRef<TIniFile> Convert(const std::string& Text, const String& Buttons = u"/res/All/Buttons/",
                              const String& FileName = u"/p/x.kivx") {
  InstallKivConverter1();
  ConvertButtons() = Buttons;
  auto S = TextStream(Text);
  TRef<TKivConverter> C = TRef<TKivConverter>::Adopt(ConvertToVer(S.Get(), 1200, FileName, ConvertAnswer));
  EXPECT_TRUE(C);
  if (!C) return nullptr;
  return TRef<TIniFile>::Adopt(GetIniFile(C.Get()));
}

// The converters are installed once per process, as the program does; the
// speed curve table, kept for the process, is loaded before any test counts
// its objects.
class ConverterEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    InstallKivConverter1();
    InstallImageUnits();
    double C1 = 0, C2 = 0;
    SpeedCurveFromTable(0.5, 0.5, C1, C2);
  }
};
