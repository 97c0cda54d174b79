#pragma once
// The classes of the slide scene.

class TKivParams;
class TKivObject;
class TKivSlide;
class TKivSlideHost;
class TKivImage;
class TKivBox;
struct TKivActionInfo;
