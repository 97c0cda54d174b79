#pragma once
// Audio clip objects: the visible marker of an audio clip placed on a slide.
// The object finds its clip's audio file (the clip named by "ClipGUID" in
// the project's "Tracks", or its own "FileName") and shows that file's
// preview picture, the music icon labelled with the extension, only while
// the slide is shown in an editor. It plays nothing: the clip's sound
// reaches the output through the project's soundtrack.

#include "slideshow/scene/KivObject.h"

class TImage;

class TKivAudio : public TKivObject {
public:
  using TKivObject::TKivObject;

  String ClipGUID;
  String FileName;

  TImage* GetPreview() const { return FPreview; }

  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
  void InternalDraw(T3DDrawer* Drawer) override;

protected:
  void Dispose() override;

private:
  TImage* FPreview = nullptr;  // owned
};
