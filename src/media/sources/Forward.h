#pragma once
// Forward declarations of the frame sources built on other sources.

struct TSpeedPoint;
struct TSpeeds;
class TSpeedHelper;
class TSpeedVideoSource;
class TSimpleYUV;
class TReverseSource;
