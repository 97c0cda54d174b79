#pragma once
// A slide's object tree written as INI text and loaded into property nodes.

#include <string>

#include "../SlideIniUtil.h"
#include "slideshow/animation/ObjectProps.h"

struct TTestSlide {
  TRef<TIniFile> Ini;
  TRef<TKivObjectProps> Root;

  // Body: the objects of section [Slide]; the first object becomes the root.
  TTestSlide(const std::string& Body, TKivSlideTimes Times = {4000, 0, 0}) {
    Ini = IniFromText("[Slide]\n" + Body);
    Root = MakeRef<TKivObjectProps>();
    Root->Load(Section()->FindFirstObject(), Times);
  }
  ~TTestSlide() { Root.Reset(); }
  TIniSection* Section() { return Ini->FindSection(u"Slide"); }
  void Reload() { Root->Load(Root->Ini, Root->SlideTimes); }
  TKivKeyFrame* Kf(int32_t I) { return Root->KeyFrames.GetItem(I); }
  float At(double T, int32_t Field) {
    Root->SetTime(T, false);
    return Root->Values[Field];
  }
};

// An object of type Type with the given keyframe bodies ("KeyPoint1" ...).
inline std::string ObjectWith(const std::string& Type, std::initializer_list<std::string> KeyFrames,
                              const std::string& Extra = "") {
  std::string S = "object Obj:" + Type + "\n  GUID={00000000-0000-0000-0000-000000000001}\n" + Extra;
  int N = 0;
  for (const std::string& K : KeyFrames) S += "  object KeyPoint" + std::to_string(++N) + ":KeyPoint\n" + K + "  end\n";
  return S + "end\n";
}
