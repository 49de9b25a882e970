// The tests' desktop: Xvfb and openbox as child processes, and X properties read with xcb.
#include "XDesktop.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xdesktop {

namespace {

pid_t gServer = 0;
pid_t gManager = 0;
xcb_connection_t* gConn = nullptr;

xcb_connection_t* Conn() {
  if (!gConn) gConn = xcb_connect(nullptr, nullptr);
  return gConn;
}

// Atoms are the server's own: a server started again names them anew.
std::map<std::string, xcb_atom_t> gAtoms;

xcb_atom_t Atom(const char* Name) {
  std::map<std::string, xcb_atom_t>& atoms = gAtoms;
  auto it = atoms.find(Name);
  if (it != atoms.end()) return it->second;
  auto cookie = xcb_intern_atom(Conn(), 0, static_cast<uint16_t>(std::strlen(Name)), Name);
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(Conn(), cookie, nullptr);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  atoms[Name] = a;
  return a;
}

std::string AtomName(xcb_atom_t A) {
  auto cookie = xcb_get_atom_name(Conn(), A);
  xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(Conn(), cookie, nullptr);
  if (!r) return {};
  std::string s(xcb_get_atom_name_name(r), static_cast<std::size_t>(xcb_get_atom_name_name_length(r)));
  std::free(r);
  return s;
}

// The child's output goes to Log (a file kept to say why a start failed), or nowhere.
pid_t Spawn(const std::vector<std::string>& Args, int Log = -1) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int out = Log >= 0 ? Log : open("/dev/null", O_RDWR);
  dup2(out, 1);
  dup2(out, 2);
  std::vector<char*> argv;
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// A temporary file for a child's output, already unlinked: it goes with its last descriptor.
int TemporaryLog() {
  char name[] = "/tmp/kelm-desktop-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) unlink(name);
  return fd;
}

// What a child wrote to its log, for the message of a start that failed.
std::string LogText(int Log) {
  if (Log < 0) return {};
  std::string text;
  char buf[4096];
  ssize_t n;
  for (off_t at = 0; (n = pread(Log, buf, sizeof buf, at)) > 0; at += n) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

void End(pid_t& Pid) {
  if (Pid <= 0) return;
  kill(Pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(Pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (waitpid(Pid, &status, WNOHANG) == 0) {
    kill(Pid, SIGKILL);
    waitpid(Pid, &status, 0);
  }
  Pid = 0;
}

void SendToRoot(xcb_window_t Window, const char* Type, std::uint32_t D0, std::uint32_t D1 = 0, std::uint32_t D2 = 0) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = Window;
  ev.type = Atom(Type);
  ev.data.data32[0] = D0;
  ev.data.data32[1] = D1;
  ev.data.data32[2] = D2;
  xcb_send_event(Conn(), 0, Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(Conn());
}

// Maps a window of ours until the manager frames it; false if it never does within 30 s.
bool ManagerTakesWindows() {
  xcb_connection_t* c = Conn();
  xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, Root(), 0, 0, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  bool framed = false;
  for (int attempt = 0; attempt < 60 && !framed; ++attempt) {
    xcb_unmap_window(c, probe);
    xcb_map_window(c, probe);
    xcb_flush(c);
    for (int i = 0; i < 50 && !framed; ++i) {
      framed = !Property32(probe, "WM_STATE").empty();
      if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  xcb_destroy_window(c, probe);
  xcb_flush(c);
  return framed;
}

// One attempt: the server on a display it finds free, the manager on it, both answering.
bool StartOnce(int Log) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  // The server picks a free display and writes its number to the pipe.
  gServer = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, Log);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    std::cerr << "The X server (Xvfb) did not start\n";
    return false;
  }
  std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (xcb_connection_has_error(Conn())) {
    std::cerr << "No connection to the X server " << display << "\n";
    return false;
  }
  gManager = Spawn({"openbox", "--sm-disable"}, Log);
  // The manager names its check window on the root early in its start, before it takes in the
  // windows mapped meanwhile: a window the tests map then would stay unmapped for good. It is up
  // once a window of ours, mapped after that, comes back framed (mapped again while it does not).
  bool named = false;
  for (int i = 0; i < 1000 && !named; ++i) {
    named = !Property32(Root(), "_NET_SUPPORTING_WM_CHECK").empty();
    if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (named && ManagerTakesWindows()) return true;
  std::cerr << "The window manager (openbox) did not start on " << display << "\n";
  return false;
}

}  // namespace

// A start can fail for a reason of the moment (a display taken between the server's look and
// its lock, a machine too busy for the manager): each failure says why and is tried again on
// a new server before the program gives up.
bool Start() {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    int log = TemporaryLog();
    bool up = StartOnce(log);
    if (!up) {
      std::cerr << "Desktop start " << attempt << " of 3 failed; the server and the manager said:\n" << LogText(log);
      Stop();
    }
    if (log >= 0) close(log);
    if (up) return true;
  }
  return false;
}

namespace {

// How long a party that does answer may take on a machine under load before Sync gives up on it.
constexpr int kAnswerMs = 30000;

// An unmapped window of the test's own, whose frame extents the manager is asked for: it answers
// by setting them, in the order it reads what it was sent.
xcb_window_t gProbe = 0;

bool ManagerAnswered() {
  xcb_connection_t* c = Conn();
  if (!gProbe) {
    gProbe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, gProbe, Root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  xcb_delete_property(c, gProbe, Atom("_NET_FRAME_EXTENTS"));
  SendToRoot(gProbe, "_NET_REQUEST_FRAME_EXTENTS", 0);
  QElapsedTimer t;
  t.start();
  while (Property32(gProbe, "_NET_FRAME_EXTENTS").empty()) {
    if (t.elapsed() > kAnswerMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Notes the marks the test sends the program's own connection, as the program reads them.
class TMarkFilter : public QAbstractNativeEventFilter {
public:
  xcb_atom_t Type = XCB_ATOM_NONE;
  std::uint32_t Seen = 0;
  bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override {
    if (EventType != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(Message);
    if ((ev->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    auto* cm = reinterpret_cast<xcb_client_message_event_t*>(ev);
    if (cm->type != Type) return false;
    Seen = cm->data.data32[0];
    return true;
  }
};

TMarkFilter* gFilter = nullptr;
QWidget* gMarkWindow = nullptr;
std::uint32_t gMarks = 0;

bool ProgramAnswered() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
  if (!gFilter) {
    gFilter = new TMarkFilter;
    QCoreApplication::instance()->installNativeEventFilter(gFilter);
    gMarkWindow = new QWidget;  // never shown: a window of the program's own connection
    gMarkWindow->setAttribute(Qt::WA_DontShowOnScreen);
  }
  gFilter->Type = Atom("_KELM_TEST_MARK");
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = static_cast<xcb_window_t>(gMarkWindow->winId());
  ev.type = gFilter->Type;
  ev.data.data32[0] = ++gMarks;
  xcb_send_event(Conn(), 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
  xcb_flush(Conn());
  QElapsedTimer t;
  t.start();
  while (gFilter->Seen != gMarks) {
    if (t.elapsed() > kAnswerMs) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  // What dispatching those events posted.
  QApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

}  // namespace

bool Sync() {
  std::free(xcb_get_input_focus_reply(Conn(), xcb_get_input_focus(Conn()), nullptr));
  return ManagerAnswered() && ProgramAnswered();
}

void LeaveProgram() {
  if (!gFilter) return;
  if (QCoreApplication::instance()) {
    QCoreApplication::instance()->removeNativeEventFilter(gFilter);
    delete gMarkWindow;
  }
  delete gFilter;
  gFilter = nullptr;
  gMarkWindow = nullptr;
}

void Stop() {
  LeaveProgram();
  gProbe = 0;
  if (gConn) {
    xcb_disconnect(gConn);
    gConn = nullptr;
  }
  gAtoms.clear();
  End(gManager);
  End(gServer);
}

XWindow Root() { return xcb_setup_roots_iterator(xcb_get_setup(Conn())).data->root; }

XWindow WindowOf(QWidget* TopLevel) { return static_cast<XWindow>(TopLevel->window()->winId()); }

std::vector<std::uint32_t> Property32(XWindow Window, const char* Name) {
  auto cookie = xcb_get_property(Conn(), 0, Window, Atom(Name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20);
  xcb_get_property_reply_t* r = xcb_get_property_reply(Conn(), cookie, nullptr);
  std::vector<std::uint32_t> out;
  if (r && r->format == 32) {
    auto* v = static_cast<std::uint32_t*>(xcb_get_property_value(r));
    out.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return out;
}

std::vector<std::string> AtomNames(XWindow Window, const char* Name) {
  std::vector<std::string> names;
  for (std::uint32_t a : Property32(Window, Name)) names.push_back(AtomName(a));
  return names;
}

XWindow FrameOf(XWindow Client) {
  XWindow w = Client;
  for (;;) {
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(Conn(), xcb_query_tree(Conn(), w), nullptr);
    if (!r) return w;
    XWindow parent = r->parent, root = r->root;
    std::free(r);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

std::vector<XWindow> Stacking() {
  auto v = Property32(Root(), "_NET_CLIENT_LIST_STACKING");
  return {v.begin(), v.end()};
}

XWindow ActiveWindow() {
  auto v = Property32(Root(), "_NET_ACTIVE_WINDOW");
  return v.empty() ? 0 : v[0];
}

TSizeHints SizeHints(XWindow Window) {
  // WM_SIZE_HINTS: flags, x, y, width, height, min width, min height, max width, max height ...
  auto v = Property32(Window, "WM_NORMAL_HINTS");
  TSizeHints h;
  if (v.size() < 9) return h;
  constexpr std::uint32_t PMinSize = 16, PMaxSize = 32;
  if (v[0] & PMinSize) {
    h.MinWidth = static_cast<int>(v[5]);
    h.MinHeight = static_cast<int>(v[6]);
  }
  if (v[0] & PMaxSize) {
    h.MaxWidth = static_cast<int>(v[7]);
    h.MaxHeight = static_cast<int>(v[8]);
  }
  return h;
}

std::vector<QImage> Icons(XWindow Window) {
  auto v = Property32(Window, "_NET_WM_ICON");
  std::vector<QImage> icons;
  std::size_t i = 0;
  while (i + 2 <= v.size()) {
    int w = static_cast<int>(v[i]), h = static_cast<int>(v[i + 1]);
    std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (w <= 0 || h <= 0 || i + 2 + n > v.size()) break;
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.setPixel(x, y, v[i + 2 + static_cast<std::size_t>(y * w + x)]);
    icons.push_back(img);
    i += 2 + n;
  }
  return icons;
}

void RequestActivate(XWindow Window) { SendToRoot(Window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME); }

void RequestMaximize(XWindow Window) {
  SendToRoot(Window, "_NET_WM_STATE", 1, Atom("_NET_WM_STATE_MAXIMIZED_VERT"), Atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

void RequestClose(XWindow Window) { SendToRoot(Window, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2); }

namespace {
void FakeInput(std::uint8_t Type, std::uint8_t Detail, int X = 0, int Y = 0) {
  xcb_test_fake_input(Conn(), Type, Detail, XCB_CURRENT_TIME, Type == XCB_MOTION_NOTIFY ? Root() : XCB_NONE,
                      static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), 0);
  // Answered only once the server has taken the input: what follows sees its effect.
  std::free(xcb_get_input_focus_reply(Conn(), xcb_get_input_focus(Conn()), nullptr));
}
}  // namespace

void MovePointer(int X, int Y) { FakeInput(XCB_MOTION_NOTIFY, 0, X, Y); }
void PressButton(int Button) { FakeInput(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(Button)); }
void ReleaseButton(int Button) { FakeInput(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(Button)); }

void TurnWheel(int Notches) {
  const std::uint8_t button = Notches > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(Notches); ++i) {
    FakeInput(XCB_BUTTON_PRESS, button);
    FakeInput(XCB_BUTTON_RELEASE, button);
  }
}

namespace {
// The first key code whose unshifted symbol is KeySym (0 when the keyboard has none).
std::uint8_t KeyCodeOf(std::uint32_t KeySym) {
  const xcb_setup_t* setup = xcb_get_setup(Conn());
  const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
  auto cookie = xcb_get_keyboard_mapping(Conn(), setup->min_keycode, static_cast<std::uint8_t>(count));
  xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(Conn(), cookie, nullptr);
  if (!r) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
  const int per = r->keysyms_per_keycode;
  std::uint8_t code = 0;
  for (int i = 0; i < count && code == 0; ++i)
    if (syms[i * per] == KeySym) code = static_cast<std::uint8_t>(first + i);
  std::free(r);
  return code;
}
}  // namespace

void PressKey(std::uint32_t KeySym) { FakeInput(XCB_KEY_PRESS, KeyCodeOf(KeySym)); }
void ReleaseKey(std::uint32_t KeySym) { FakeInput(XCB_KEY_RELEASE, KeyCodeOf(KeySym)); }

void TypeKey(std::uint32_t KeySym, const std::vector<std::uint32_t>& Held) {
  for (std::uint32_t h : Held) PressKey(h);
  PressKey(KeySym);
  ReleaseKey(KeySym);
  for (auto it = Held.rbegin(); it != Held.rend(); ++it) ReleaseKey(*it);
}

TScreenRect Geometry(XWindow Window) {
  TScreenRect r;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(Conn(), xcb_get_geometry(Conn(), Window), nullptr);
  if (!g) return r;
  r.Width = g->width;
  r.Height = g->height;
  std::free(g);
  auto cookie = xcb_translate_coordinates(Conn(), Window, Root(), 0, 0);
  xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(Conn(), cookie, nullptr);
  if (t) {
    r.Left = t->dst_x;
    r.Top = t->dst_y;
  }
  std::free(t);
  return r;
}

void PointerAt(int& X, int& Y) {
  xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(Conn(), xcb_query_pointer(Conn(), Root()), nullptr);
  X = r ? r->root_x : 0;
  Y = r ? r->root_y : 0;
  std::free(r);
}

QImage Screenshot() {
  const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(Conn())).data;
  auto cookie = xcb_get_image(Conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0, s->width_in_pixels,
                              s->height_in_pixels, ~0u);
  xcb_get_image_reply_t* r = xcb_get_image_reply(Conn(), cookie, nullptr);
  if (!r) return {};
  QImage img(xcb_get_image_data(r), s->width_in_pixels, s->height_in_pixels, QImage::Format_RGB32);
  QImage copy = img.copy();
  std::free(r);
  return copy;
}

void SaveScreenshot(const std::string& Name) {
  const char* dir = std::getenv("KELM_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  Screenshot().save(QString::fromStdString(std::string(dir) + "/" + Name + ".png"));
}

}  // namespace xdesktop
