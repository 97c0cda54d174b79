#pragma once
// Shows written as project INI text for the producer, cache and root item
// tests.

#include <string>

#include "../SlideIniUtil.h"
#include "slideshow/engine/KivSource.h"

// Two slides of 5000 ms each; the transition into every slide is Effect
// ("dissolve", "quick", ...) of 1000 ms. The slides are filled with solid
// red and blue; MainExtra goes into "[Main]".
inline std::string TwoSlideShow(const std::string& MainExtra = "", const std::string& Effect = "dissolve") {
  const std::string Transition = "object TheEffect:AnEffect\n  ref=" + Effect + "\n  time=1000\nend\n";
  return "[Main]\n" + MainExtra +
         "object TheEffect:AnEffect\n  time=1000\n  object dissolve:dissolve\n    stdidx=2\n    checked=1\n  end\nend\n"
         "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=10000\n"
         "[Slide1]\nbstyle=1\nbcolor=255\n" + Transition +
         "[Slide2]\nbstyle=1\nbcolor=16711680\n" + Transition;
}

// A show source over the text and the accessor (borrowed, may be nil); it
// owns its INI.
inline TRef<TKivSource> ShowSource(const std::string& Text, TFileAccessor* Accessor = nullptr) {
  TRef<TIniFile> Ini = IniFromText(Text);
  TRefObject::AddRef(Ini.Get());
  auto S = TRef<TKivSource>::Adopt(new TKivSource(Accessor, Ini.Get(), true));
  S->FixedRandom = true;
  return S;
}
