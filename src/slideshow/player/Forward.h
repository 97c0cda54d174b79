#pragma once
// Forward declarations of the preview's engine threads and show music.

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
