#pragma once
// Classes of the show engine.

class ITiming;
class TTiming;
class TKivEffect;
class TKivFilter;
class TSlideRandomList;
struct TSlideTimes;
