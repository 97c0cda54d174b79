#pragma once
// Forward declarations of the base runtime library.

class TRefObject;
class TCommonException;

// Values and dates
struct TRect;
struct TPoint;
struct TSize;
struct TSmallPoint;
struct TRange;
struct TGUID;
struct TCharSet;
struct TDateComponents;
struct TTimeComponents;
struct TDateTime;
class TDateConverter;

// Threads, locks and messaging
struct TSysLock;
struct TSysCriticalSection;
class TCriticalSection;
class TSafeCriticalSection;
class TMutex;
class TEventMPEvent;
class TEventMPSemaphore;
class TInterlockedCounter;
class TThread;
class TMonitor;
class TActiveMonitor;
class TApplication;
class TEvents;
class TEventHandler;
class TEventList;
class TPostBox;
class TAppPostBox;
class TAppPostMonitor;
class TAppPostman;
class TThreadEventList;
class TCustomTimer;
class TThreadTimer;
class TMultiTimer;

// Containers
class TSorter;
class TList;
class TStrings;
class TStringList;
struct TObjList;
struct TIntList;
class THashList;
struct TIntHashList;
struct TIDList;
struct TObjMap;
class TBitSet;

// Text
class TByteString;
class TByteStringBuilder;
struct TByteStringList;
struct TCommaList;
struct TStringIntern;
struct TPListParser;
class TCharPage;

// Random numbers and digests
class TRandomGenerator;
class THashRandom;
class TLinearCongruentialRandom;
struct TMD5Context;
