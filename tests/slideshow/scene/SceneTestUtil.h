#pragma once
// Slides written as INI text and loaded into scene objects, with a factory
// whose objects take their size from the keys "W" and "H" and count their
// draws.

#include <string>

#include "../SlideIniUtil.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivSlide.h"

class TTestObject : public TKivObject {
public:
  using TKivObject::TKivObject;
  int32_t Draws = 0;
  int32_t TimeSets = 0;
  void InternalSetTime(double T, bool AFlag, bool Recursive) override {
    ++TimeSets;
    TKivObject::InternalSetTime(T, AFlag, Recursive);
  }
  void ReadParams(TKivObjectProps* AProps, bool AReload) override {
    TKivObject::ReadParams(AProps, AReload);
    SetSize({float(TIniItem::ToFloat(AProps->FindIdent(u"W"), 0)), float(TIniItem::ToFloat(AProps->FindIdent(u"H"), 0))});
  }
  void InternalDraw(T3DDrawer*) override { ++Draws; }
};

// Makes test objects for frames and images and passes the rest on.
class TTestFactory {
public:
  TTestFactory() : FSaved(ObjFunc) {
    Saved() = FSaved;
    ObjFunc = Make;
  }
  ~TTestFactory() { ObjFunc = FSaved; }

private:
  TObjFunc FSaved;
  static TObjFunc& Saved() {
    static TObjFunc S = nullptr;
    return S;
  }
  static TKivObject* Make(TKivObjectType T, TKivObject* Parent, TKivObjectProps* Props) {
    if (T == pot_Frame || T == pot_StaticImage || T == pot_AniImage) return new TTestObject(Parent, Props);
    return Saved()(T, Parent, Props);
  }
};

struct TTestScene {
  TTestFactory Factory;
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;

  // Body: the objects inside the slide's root container.
  explicit TTestScene(const std::string& Body, TFloatSize Size = {200, 200}, const std::string& Times = "") {
    Ini = IniFromText("[Main]\n[Slide]\nobject Container:Root\n" + Body + "end\n[Times]\n" + Times);
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 0, nullptr));
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->SetSize(Size);
  }
  ~TTestScene() { Slide.Reset(); }
  TKivObject* Obj(const char* Name) {
    for (TKivObject* O : All(Slide.Get()))
      if (O->Name.View() == Name) return O;
    return nullptr;
  }
  TTestObject* Test(const char* Name) { return dynamic_cast<TTestObject*>(Obj(Name)); }
  static std::vector<TKivObject*> All(TKivObject* Root) {
    std::vector<TKivObject*> R{Root};
    for (int32_t I = 0; I < Root->GetCount(); ++I)
      for (TKivObject* O : All(Root->GetItem(I))) R.push_back(O);
    return R;
  }
  void At(double T) { Slide->SetTime(T, false, true); }
};

// An object with its keys and one keyframe at time 0 holding KeyFrame.
inline std::string Obj(const std::string& Name, const std::string& Type, const std::string& Keys,
                       const std::string& KeyFrame = "", const std::string& Children = "") {
  return "object " + Name + ":" + Type + "\n" + Keys + "object KeyPoint1:KeyPoint\nTime=0\n" + KeyFrame + "end\n" +
         Children + "end\n";
}
