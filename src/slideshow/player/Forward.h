#pragma once
// Forward declarations of the preview's engine threads, show music and show
// locator.

class TKivThread;
class TKillThread;
class TKivEventData;
class TCustomKivEngine;
class TPlayList;
class TSlideMusicInfo;
class TKivMusicSource;
class TKivChannel;
class TChannelOperator;
class TChannelContainer;
class TMusicLoader;
class TKivMusicPlayer;
class TPlayItem;
class TPlaySequence;
class TPlayComment;
class TTimeData;
class TKivShowLocator;
class TEmbededColorTransform;
class TMappedFileSource;
class TPackedFileSource;
class TKivUnpack;
