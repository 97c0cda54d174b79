// A second X client on the CLIPBOARD selection for the clipboard tests:
//   clipboard_peer read OUT         writes the owner's "image/png" to OUT
//   clipboard_peer serve IN READY   owns the selection with IN's bytes as
//                                   "image/png" (sent INCR in 64 KiB chunks),
//                                   creates READY once it owns it, and serves
//                                   until another owner takes it (20 s at most)
// Exit status 0 on success.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Only a guard against a hang (the test's own waits use the same ceiling): a
// loaded machine under the sanitizers may take long to answer.
constexpr std::chrono::seconds PeerHangGuard{300};

using TPeerClock = std::chrono::steady_clock;

bool NextEvent(Display* D, XEvent& E, TPeerClock::time_point Deadline) {
  while (XPending(D) == 0) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TPeerClock::now()).count();
    if (Left <= 0) return false;
    pollfd P{ConnectionNumber(D), POLLIN, 0};
    poll(&P, 1, int(Left));
  }
  XNextEvent(D, &E);
  return true;
}

int Read(Display* D, Window W, const char* Out) {
  const Atom Clip = XInternAtom(D, "CLIPBOARD", False), Png = XInternAtom(D, "image/png", False);
  const Atom Prop = XInternAtom(D, "PEER_PICTURE", False);
  XConvertSelection(D, Clip, Png, Prop, W, CurrentTime);
  XFlush(D);
  const auto Deadline = TPeerClock::now() + PeerHangGuard;
  XEvent E;
  while (NextEvent(D, E, Deadline)) {
    if (E.type != SelectionNotify) continue;
    if (E.xselection.property == None) return 2;
    Atom Type;
    int Format;
    unsigned long Count, After;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(D, W, Prop, 0, 1 << 24, True, AnyPropertyType, &Type, &Format, &Count, &After, &Data) !=
            Success ||
        Type != Png)
      return 3;
    std::ofstream(Out, std::ios::binary).write(reinterpret_cast<char*>(Data), std::streamsize(Count));
    XFree(Data);
    return 0;
  }
  return 4;
}

int Serve(Display* D, Window W, const char* In, const char* Ready) {
  std::ifstream F(In, std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(F)), {});
  const Atom Clip = XInternAtom(D, "CLIPBOARD", False), Png = XInternAtom(D, "image/png", False);
  const Atom Targets = XInternAtom(D, "TARGETS", False), Incr = XInternAtom(D, "INCR", False);
  XSetSelectionOwner(D, Clip, W, CurrentTime);
  if (XGetSelectionOwner(D, Clip) != W) return 5;
  XFlush(D);
  std::ofstream(Ready) << "owned";
  const auto Deadline = TPeerClock::now() + PeerHangGuard;
  constexpr size_t ChunkSize = 65536;
  // The INCR transfer in progress: requestor, property, next offset.
  Window ToWin = None;
  Atom ToProp = None;
  size_t Sent = 0;
  XEvent E;
  while (NextEvent(D, E, Deadline)) {
    if (E.type == SelectionClear) return 0;
    if (E.type == PropertyNotify && E.xproperty.window == ToWin && E.xproperty.atom == ToProp &&
        E.xproperty.state == PropertyDelete) {
      const size_t N = std::min(ChunkSize, Bytes.size() - Sent);
      XChangeProperty(D, ToWin, ToProp, Png, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(Bytes.data() + Sent), int(N));
      Sent += N;
      if (N == 0) {
        XSelectInput(D, ToWin, NoEventMask);
        ToWin = None;
      }
      XFlush(D);
      continue;
    }
    if (E.type != SelectionRequest) continue;
    const XSelectionRequestEvent& R = E.xselectionrequest;
    XSelectionEvent N{};
    N.type = SelectionNotify;
    N.requestor = R.requestor;
    N.selection = R.selection;
    N.target = R.target;
    N.time = R.time;
    N.property = R.property;
    if (R.target == Targets) {
      const Atom List[2] = {Targets, Png};
      XChangeProperty(D, R.requestor, R.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(List), 2);
    } else if (R.target == Png) {
      ToWin = R.requestor;
      ToProp = R.property;
      Sent = 0;
      XSelectInput(D, ToWin, PropertyChangeMask);
      const long Size = long(Bytes.size());
      XChangeProperty(D, R.requestor, R.property, Incr, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&Size), 1);
    } else {
      N.property = None;
    }
    XSendEvent(D, R.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&N));
    XFlush(D);
  }
  return 6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  Display* D = XOpenDisplay(nullptr);
  if (!D) return 65;
  const Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(D, W, PropertyChangeMask);
  const std::string Mode = argv[1];
  int Rc = 64;
  if (Mode == "read")
    Rc = Read(D, W, argv[2]);
  else if (Mode == "serve" && argc >= 4)
    Rc = Serve(D, W, argv[2], argv[3]);
  XCloseDisplay(D);
  return Rc;
}
