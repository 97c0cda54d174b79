#pragma once
// A frame extractor shared by the video objects of a show. The slide host
// lists the wrappers by name so that every video object of one clip finds
// the same one; the list holds no references, so a wrapper takes itself off
// the list (TKivSlideHost::RemVideoHost) when it goes.

#include "base/RefObject.h"
#include "base/Types.h"

class TKivSlideHost;

class TAbstractExtractorWrapper : public TRefObject {
public:
  String Name;  // the key TKivSlideHost::FindVideoHost compares (case-sensitive)
  // The host whose list holds the wrapper; set by AddVideoHost, cleared by
  // RemVideoHost and when the host goes first.
  TKivSlideHost* Host = nullptr;
};
