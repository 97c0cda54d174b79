#pragma once
// Forward declarations of the preview playback library.

class TWaveOut;
class TWaveOutBuf;
class TWaveOutChannel;
class TMixerWaveOut;
class TMixerWaveOutBuf;
class TMusicPlayer;
class TChannel;
class TAudioPlayer;
class TAudioPlayerChannel;
class TWaveMapper;
class TWmScan;
class TwmBuffer;
class TWaveCache;
class TWaveLocator;
