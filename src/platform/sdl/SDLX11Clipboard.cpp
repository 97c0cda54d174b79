/*
 * Offers a PNG picture on the X CLIPBOARD selection and fetches one from whichever client owns it.
 * Setting a picture opens the owner's connection on first use and starts a thread that answers
 * requests; a lock covers the connection, picture and ownership flag that this thread shares with
 * callers. Fetching returns our own picture directly while we own the selection, otherwise it
 * opens a short-lived connection and runs the request and any chunked transfer under one deadline.
 * After a shutdown, the next set starts the owner anew.
 */
#include "platform/sdl/SDLX11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TX11ClipAtoms {
  Atom Clipboard, Targets, Png, Incr, Property, Atom_;
};

TX11ClipAtoms ClipAtoms(Display* D) {
  return {XInternAtom(D, "CLIPBOARD", False), XInternAtom(D, "TARGETS", False), XInternAtom(D, "image/png", False),
          XInternAtom(D, "INCR", False), XInternAtom(D, "VC_CLIPBOARD_PICTURE", False), XA_ATOM};
}

// An unmapped InputOnly window is enough to own a selection or receive a property.
// PropertyChangeMask brings the PropertyNotify events that the chunked read in X11ClipboardGetPng
// waits for.
Window NewClipWindow(Display* D) {
  XSetWindowAttributes A{};
  A.event_mask = PropertyChangeMask;
  return XCreateWindow(D, DefaultRootWindow(D), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                       CWEventMask, &A);
}

// The owner side: one connection, one window, one serving thread.
class TX11ClipOwner {
public:
  ~TX11ClipOwner() { Stop(); }

  // The lock is held throughout, so the serving thread answers no request before FPng and FOwned
  // are set. XSetSelectionOwner has no reply, so a refusal shows only by asking for the owner
  // afterwards.
  bool Set(const std::string& Png) {
    std::lock_guard G(FLock);
    if (!Start()) return false;
    FPng = Png;
    FOwned = true;
    XSetSelectionOwner(FDisplay, FAtoms.Clipboard, FWindow, CurrentTime);
    const bool Ok = XGetSelectionOwner(FDisplay, FAtoms.Clipboard) == FWindow;
    XFlush(FDisplay);
    if (!Ok) FOwned = false;
    return Ok;
  }
  // Our own picture while we own the selection.
  bool Own(std::string& Png) {
    std::lock_guard G(FLock);
    // The server is asked too, because FOwned stays true until the thread has handled the
    // SelectionClear.
    if (!FOwned || !FDisplay || XGetSelectionOwner(FDisplay, FAtoms.Clipboard) != FWindow) return false;
    Png = FPng;
    return true;
  }
  uint32_t Losses() const { return FLosses.load(); }

  // The byte in the pipe wakes the poll in Serve, which has no timeout. The join comes before
  // anything is closed, since the thread uses both the pipe and the display. Without a running
  // thread this does nothing.
  void Stop() {
    if (!FThread.joinable()) return;
    const char B = 1;
    (void)!write(FStopPipe[1], &B, 1);
    FThread.join();
    close(FStopPipe[0]);
    close(FStopPipe[1]);
    XDestroyWindow(FDisplay, FWindow);
    XCloseDisplay(FDisplay);
    FDisplay = nullptr;
    FOwned = false;
  }

private:
  // Called under FLock; a non-null FDisplay means the thread already runs. A new thread first
  // waits for that lock, so it serves nothing until Set has finished.
  bool Start() {
    if (FDisplay) return true;
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay) return false;
    FAtoms = ClipAtoms(FDisplay);
    FWindow = NewClipWindow(FDisplay);
    if (pipe(FStopPipe) != 0) {
      XCloseDisplay(FDisplay);
      FDisplay = nullptr;
      return false;
    }
    XFlush(FDisplay);
    FThread = std::thread([this] { Serve(); });
    return true;
  }

  // The lock covers the Xlib calls but not the poll, so Set and Own can get in while the thread
  // sleeps.
  void Serve() {
    for (;;) {
      {
        std::lock_guard G(FLock);
        while (XPending(FDisplay) > 0) {
          XEvent E;
          XNextEvent(FDisplay, &E);
          Handle(E);
        }
        XFlush(FDisplay);
      }
      pollfd P[2] = {{ConnectionNumber(FDisplay), POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
      if (poll(P, 2, -1) < 0) continue;
      if (P[1].revents) return;
    }
  }

  // Under FLock.
  void Handle(XEvent& E) {
    if (E.type == SelectionClear && E.xselectionclear.selection == FAtoms.Clipboard) {
      if (FOwned) FLosses.fetch_add(1);
      FOwned = false;
      FPng.clear();
      return;
    }
    if (E.type != SelectionRequest) return;
    const XSelectionRequestEvent& R = E.xselectionrequest;
    XSelectionEvent N{};
    N.type = SelectionNotify;
    N.display = R.display;
    N.requestor = R.requestor;
    N.selection = R.selection;
    N.target = R.target;
    N.time = R.time;
    // None tells the requestor it was refused, and stays for an unknown target, an oversized
    // picture or a selection we no longer own. The notice is sent in these cases too, so the
    // requestor need not wait for a timeout.
    N.property = None;
    // Old clients may name no property; by convention the target's atom then serves as its name.
    const Atom Prop = R.property == None ? R.target : R.property;
    // One property of at most the server's request size; larger pictures
    // are refused rather than sent in part.
    const size_t MaxBytes = size_t(XExtendedMaxRequestSize(FDisplay) ? XExtendedMaxRequestSize(FDisplay)
                                                                      : XMaxRequestSize(FDisplay)) * 4 - 1024;
    // Request sizes count 4-byte units, and MaxBytes keeps 1024 bytes back for the request's own
    // fields: 65535 units give 262140 - 1024 = 261116 bytes.
    if (FOwned && R.selection == FAtoms.Clipboard) {
      if (R.target == FAtoms.Targets) {
        const Atom List[2] = {FAtoms.Targets, FAtoms.Png};
        XChangeProperty(FDisplay, R.requestor, Prop, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(List), 2);
        N.property = Prop;
      } else if (R.target == FAtoms.Png && FPng.size() <= MaxBytes) {
        XChangeProperty(FDisplay, R.requestor, Prop, FAtoms.Png, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(FPng.data()), int(FPng.size()));
        N.property = Prop;
      }
    }
    XSendEvent(FDisplay, R.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&N));
  }

  std::mutex FLock;
  Display* FDisplay = nullptr;
  Window FWindow = 0;
  TX11ClipAtoms FAtoms{};
  std::string FPng;
  bool FOwned = false;
  std::atomic<uint32_t> FLosses{0};
  std::thread FThread;
  int FStopPipe[2] = {-1, -1};
};

TX11ClipOwner& ClipOwner() {
  static TX11ClipOwner* Owner = new TX11ClipOwner;  // ended by X11ClipboardShutdown
  return *Owner;
}

using TClipClock = std::chrono::steady_clock;

// Waits for an event of Type on W until Deadline.
bool WaitClipEvent(Display* D, Window W, int Type, XEvent& E, TClipClock::time_point Deadline) {
  // The queue is checked before the time, so an event already there is found even past the
  // deadline. Events of other types stay queued for later calls.
  for (;;) {
    if (XCheckTypedWindowEvent(D, W, Type, &E)) return true;
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClipClock::now()).count();
    if (Left <= 0) return false;
    pollfd P{ConnectionNumber(D), POLLIN, 0};
    poll(&P, 1, int(std::min<long long>(Left, 50)));
  }
}

// The whole of property Prop of W, deleted after reading.
bool ReadClipProperty(Display* D, Window W, Atom Prop, Atom& Type, std::string& Out) {
  Out.clear();
  long Offset = 0;
  for (;;) {
    Atom T = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    // One read asks for at most 1 << 20 units, or 4 MiB: 10 MiB of format 8 data takes three
    // reads, at offsets 0, 1048576 and 2097152.
    if (XGetWindowProperty(D, W, Prop, Offset, 1 << 20, False, AnyPropertyType, &T, &Format, &Count, &After, &Data) !=
        Success)
      return false;
    Type = T;
    // Xlib returns format 32 items as C longs, which take 8 bytes each on 64-bit Linux.
    const size_t Unit = Format == 32 ? sizeof(long) : size_t(Format / 8);
    if (Data && Count) Out.append(reinterpret_cast<char*>(Data), Count * Unit);
    if (Data) XFree(Data);
    if (After == 0) break;
    // Offsets count 32-bit units: items of format 32, else bytes / 4 (a
    // partial read stops at a multiple of four bytes).
    Offset = Format == 32 ? Offset + long(Count) : long(Out.size() / 4);
  }
  // In an INCR transfer this deletion asks the owner for the next chunk, so it comes after the
  // last read.
  XDeleteProperty(D, W, Prop);
  return true;
}

}  // namespace

bool X11ClipboardSetPng(const std::string& Png) { return ClipOwner().Set(Png); }

bool X11ClipboardGetPng(std::string& Png, uint32_t TimeoutMs) {
  if (ClipOwner().Own(Png)) return true;
  Display* D = XOpenDisplay(nullptr);
  if (!D) return false;
  const TX11ClipAtoms A = ClipAtoms(D);
  const Window W = NewClipWindow(D);
  const auto Deadline = TClipClock::now() + std::chrono::milliseconds(TimeoutMs);
  bool Ok = false;
  if (XGetSelectionOwner(D, A.Clipboard) != None) {
    XConvertSelection(D, A.Clipboard, A.Png, A.Property, W, CurrentTime);
    XFlush(D);
    XEvent E;
    if (WaitClipEvent(D, W, SelectionNotify, E, Deadline) && E.xselection.property != None) {
      Atom Type = None;
      std::string Bytes;
      if (ReadClipProperty(D, W, A.Property, Type, Bytes)) {
        if (Type == A.Incr) {
          // Chunks follow, each announced by a new value of the property;
          // an empty chunk ends the transfer.
          Png.clear();
          XFlush(D);
          // Skip the notices up to our deletion of the INCR property: the
          // owner's first chunk comes after it.
          bool Deleted = false;
          for (XEvent P; !Deleted && WaitClipEvent(D, W, PropertyNotify, P, Deadline);)
            Deleted = P.xproperty.atom == A.Property && P.xproperty.state == PropertyDelete;
          // Only the empty chunk sets Ok, so a transfer cut off by the deadline counts as failed
          // even though Png holds the chunks received so far.
          for (; Deleted;) {
            XEvent P;
            bool Got = false;
            while (!Got) {
              if (!WaitClipEvent(D, W, PropertyNotify, P, Deadline)) break;
              Got = P.xproperty.atom == A.Property && P.xproperty.state == PropertyNewValue;
            }
            if (!Got) break;
            std::string Chunk;
            if (!ReadClipProperty(D, W, A.Property, Type, Chunk)) break;
            XFlush(D);
            if (Chunk.empty()) {
              Ok = true;
              break;
            }
            Png += Chunk;
          }
        } else if (Type == A.Png) {
          Png = std::move(Bytes);
          Ok = true;
        }
      }
    }
  }
  XDestroyWindow(D, W);
  XCloseDisplay(D);
  return Ok && !Png.empty();
}

uint32_t X11ClipboardLosses() { return ClipOwner().Losses(); }

void X11ClipboardShutdown() { ClipOwner().Stop(); }
