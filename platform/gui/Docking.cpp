#include "gui/Docking.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Screen.h"
#include "gui/Window.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <sstream>

KELM_PUBLISH(TDockSitePanel) { Published(b); }
KELM_PUBLISH(TDockGrabber) {}
KELM_PUBLISH(TFloatingDockHost) {}

namespace {

// Every dock site that exists, for the search under the pointer.
std::vector<TDockSitePanel*>& Sites() {
  static auto* sites = new std::vector<TDockSitePanel*>;  // never freed: reached from destructors after main
  return *sites;
}

// A drag starts once the pointer left the press point by this much, so a click on the
// grabber never tears a form off.
constexpr int kDragThreshold = 4;
constexpr int kMinZone = 10;
const char* const kTreeHeader = "kelm-dock-tree 1";

// The one drag in progress: which client, where the pointer holds the grabber, and the site
// that accepted it last.
struct TDockDrag {
  TControl* Client = nullptr;
  TPoint Press;       // screen
  TPoint GrabOffset;  // of the pointer in the grabber
  bool Moving = false;
  TDockSitePanel* Target = nullptr;
  // A message window holds the capture while the drag lasts, so it sees the pointer and the
  // keys (Escape) wherever they go.
  HWND Window = 0;
  // Where the client was when the drag began, for Escape: its site, the client below it
  // there and the zone sizes, or the bounds of its floating window.
  TDockSitePanel* Home = nullptr;
  TControl* HomeNext = nullptr;
  std::vector<int> HomeSizes;
  TRect HostBounds;
};
TDockDrag gDrag;

// The border of a floating window that resizes it, in pixels.
constexpr int kFloatEdge = 4;

// The pointer shape over a set of edges (bit 1 left, 2 right, 4 top, 8 bottom).
TCursor EdgeCursor(int Edges) {
  switch (Edges) {
    case 1:
    case 2: return crSizeWE;
    case 4:
    case 8: return crSizeNS;
    case 1 | 4:
    case 2 | 8: return crSizeNWSE;
    case 2 | 4:
    case 1 | 8: return crSizeNESW;
    default: return crDefault;
  }
}


TFloatingDockHost* FloatingHostOf(TControl* Client) {
  return Client ? dynamic_cast<TFloatingDockHost*>(Client->Parent()) : nullptr;
}

TDockSitePanel* SiteOf(TControl* Client) {
  auto* site = Client ? dynamic_cast<TDockSitePanel*>(Client->Parent()) : nullptr;
  if (!site) return nullptr;
  for (int i = 0; i < site->DockClientCount(); ++i)
    if (site->DockClients(i) == Client) return site;
  return nullptr;
}

TRect ScreenRectOf(TControl* C) {
  TPoint p = C->ClientToScreen({0, 0});
  return {p.X, p.Y, p.X + C->Width(), p.Y + C->Height()};
}

bool Showing(TControl* C) {
  for (TControl* c = C; c; c = c->Parent())
    if (!c->Visible()) return false;
  return true;
}

void HideClient(TControl* Client) {
  if (auto* form = dynamic_cast<TCustomForm*>(Client)) form->Close();
  else Client->Hide();
}

// The bar between two zones; dragging it moves the border between them.
class TDockZoneSplitter : public TCustomControl {
public:
  TDockZoneSplitter(TDockSitePanel* Site, TDockTree* Tree) : TCustomControl(Site), FTree(Tree) {
    SetParent(Site);
    SetCursor(crVSplit);
    SetColor(clBtnFace);
  }
  int Above = 0;  // the zone index above the bar

protected:
  void MouseDown(TMouseButton Button, TShiftState, int, int Y) override {
    if (Button != mbLeft) return;
    FPressY = Y;
    FPressed = true;
    SetMouseCapture(true);
  }
  void MouseMove(TShiftState, int, int Y) override {
    if (!FPressed) return;
    int dy = Y - FPressY;
    int a = FTree->ZoneSize(Above), b = FTree->ZoneSize(Above + 1);
    dy = std::clamp(dy, kMinZone - a, b - kMinZone);
    if (dy == 0) return;
    FTree->SetZoneSize(Above, a + dy);
    FTree->SetZoneSize(Above + 1, b - dy);
    FTree->ResetBounds();
  }
  void MouseUp(TMouseButton, TShiftState, int, int) override {
    FPressed = false;
    SetMouseCapture(false);
  }

private:
  TDockTree* FTree;
  int FPressY = 0;
  bool FPressed = false;
};

// ---- the drag of a grabber

void DockDragTo(TPoint Screen);
void EndDockDrag(TPoint Screen);
void CancelDockDrag();

// Ends the drag's hold on the pointer; the drag's data is the caller's to clear.
void DropDragWindow() {
  HWND w = gDrag.Window;
  gDrag.Window = 0;
  if (!w) return;
  if (GetCapture() == w) ReleaseCapture();
  DeallocateHWnd(w);
}

void BeginDockDrag(TDockGrabber* Grabber, TPoint Screen, TPoint InGrabber) {
  DropDragWindow();
  gDrag = {};
  TControl* client = Grabber->Client();
  gDrag.Client = client;
  gDrag.Press = Screen;
  gDrag.GrabOffset = InGrabber;
  if (TDockSitePanel* home = SiteOf(client)) {
    gDrag.Home = home;
    if (TDockTree* tree = home->DockManager()) {
      for (int i = 0; i < tree->ZoneCount(); ++i) {
        gDrag.HomeSizes.push_back(tree->ZoneSize(i));
        if (tree->ZoneClient(i) == client && i + 1 < tree->ZoneCount()) gDrag.HomeNext = tree->ZoneClient(i + 1);
      }
    }
  } else if (TFloatingDockHost* host = FloatingHostOf(client)) {
    gDrag.HostBounds = {host->Left(), host->Top(), host->Left() + host->Width(), host->Top() + host->Height()};
  }
  // Screen coordinates reach a message window as they are.
  gDrag.Window = AllocateHWnd([](TMessage& M) {
    switch (M.Msg) {
      case WM_MOUSEMOVE:
        if (M.WParam & MK_LBUTTON) DockDragTo(PointFromLParam(M.LParam));
        return;
      case WM_LBUTTONUP:
        EndDockDrag(PointFromLParam(M.LParam));
        return;
      case WM_KEYDOWN:
        if (M.WParam == VK_ESCAPE) CancelDockDrag();
        return;
      case WM_CANCELMODE:
        CancelDockDrag();
        return;
      default:
        return;
    }
  });
  SetCapture(gDrag.Window);
}

// The floating window placed so its grabber sits under the pointer where it was taken.
void MoveFloatingHost(TFloatingDockHost* Host, TPoint Screen) {
  TDockGrabber* g = Host->Grabber();
  Host->SetBounds(Screen.X - gDrag.GrabOffset.X - g->Left(), Screen.Y - gDrag.GrabOffset.Y - g->Top(), Host->Width(),
                  Host->Height());
}

void DockDragTo(TPoint Screen) {
  TControl* client = gDrag.Client;
  if (!client) return;
  if (!gDrag.Moving) {
    if (std::abs(Screen.X - gDrag.Press.X) < kDragThreshold && std::abs(Screen.Y - gDrag.Press.Y) < kDragThreshold)
      return;
    gDrag.Moving = true;
  }
  TDockSitePanel* site = FindDockSiteAt(client, Screen);
  if (TDockSitePanel* home = SiteOf(client)) {
    // Within its own site the client stays where it is.
    if (site == home) return;
    TRect r{Screen.X - gDrag.GrabOffset.X, Screen.Y - gDrag.GrabOffset.Y + TDockTree::GrabberSize, 0, 0};
    r.Right = r.Left + client->Width();
    r.Bottom = r.Top + client->Height();
    TFloatingDockHost* host = ManualFloat(client, r);
    if (!host) return;  // the site keeps it
    // A window shown may take the pointer: the drag keeps it.
    if (gDrag.Window && GetCapture() != gDrag.Window) SetCapture(gDrag.Window);
  }
  TFloatingDockHost* host = FloatingHostOf(client);
  if (!host) return;
  MoveFloatingHost(host, Screen);
  gDrag.Target = nullptr;
  if (site) {
    TPoint p = site->ScreenToClient(Screen);
    bool accept = true;
    site->DockOver(client, p.X, p.Y, accept);
    if (accept) gDrag.Target = site;
  }
}

void EndDockDrag(TPoint Screen) {
  TControl* client = gDrag.Client;
  TDockSitePanel* target = gDrag.Moving ? gDrag.Target : nullptr;
  DropDragWindow();
  gDrag = {};
  if (!client || !target || !FloatingHostOf(client)) return;
  TPoint p = target->ScreenToClient(Screen);
  ManualDock(client, target, p.Y);
}

// Escape: the client goes back where the drag found it, docked in its place with the zones as
// they were, or its floating window at its former bounds.
void CancelDockDrag() {
  TDockDrag d = gDrag;
  DropDragWindow();
  gDrag = {};
  if (!d.Client || !d.Moving) return;
  if (!d.Home) {
    if (TFloatingDockHost* host = FloatingHostOf(d.Client))
      host->SetBounds(d.HostBounds.Left, d.HostBounds.Top, d.HostBounds.Width(), d.HostBounds.Height());
    return;
  }
  if (SiteOf(d.Client) == d.Home) return;
  if (std::find(Sites().begin(), Sites().end(), d.Home) == Sites().end()) return;  // the site is gone
  TDockTree* tree = d.Home->DockManager();
  int dropY = -1;
  if (tree && d.HomeNext && SiteOf(d.HomeNext) == d.Home)
    if (TDockGrabber* g = tree->GrabberOf(d.HomeNext)) dropY = g->Top();
  if (!ManualDock(d.Client, d.Home, dropY) || !tree) return;
  if (tree->ZoneCount() != static_cast<int>(d.HomeSizes.size())) return;
  for (int i = 0; i < tree->ZoneCount(); ++i) tree->SetZoneSize(i, d.HomeSizes[static_cast<std::size_t>(i)]);
  tree->ResetBounds();
}

}  // namespace

// ================================================================ TDockSitePanel

TDockSitePanel::TDockSitePanel(TComponent* AOwner) : TPanel(AOwner), FTree(std::make_unique<TDockTree>(this)) {
  Sites().push_back(this);
}

TDockSitePanel::~TDockSitePanel() {
  auto& sites = Sites();
  sites.erase(std::remove(sites.begin(), sites.end(), this), sites.end());
  if (gDrag.Target == this) gDrag.Target = nullptr;
  if (gDrag.Home == this) gDrag.Home = nullptr, gDrag.HomeNext = nullptr;
}

void TDockSitePanel::SetDockSite(bool Value) { FDockSite = Value; }

TControl* TDockSitePanel::DockClients(int Index) const {
  assert(Index >= 0 && Index < DockClientCount());
  return FDockClients[Index];
}

void TDockSitePanel::DockOver(TControl* Source, int X, int Y, bool& Accept) {
  if (OnDockOver) OnDockOver(this, Source, X, Y, Accept);
}

void TDockSitePanel::DockDrop(TControl* Source, int X, int Y) {
  if (OnDockDrop) OnDockDrop(this, Source, X, Y);
}

bool TDockSitePanel::DoUnDock(TWinControl* NewTarget, TControl* Client) {
  bool allow = true;
  if (OnUnDock) OnUnDock(this, Client, NewTarget, allow);
  return allow;
}

void TDockSitePanel::GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
  if (OnGetSiteInfo) OnGetSiteInfo(this, Client, InfluenceRect, MousePos, CanDock);
}

TControl* TDockSitePanel::FindDockClient(const String& Name) {
  if (!Screen) return nullptr;
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (AnsiSameText(Screen->CustomForms(i)->Name(), Name)) return Screen->CustomForms(i);
  return nullptr;
}

bool TDockSitePanel::HasVisibleClient() const {
  return std::any_of(FDockClients.begin(), FDockClients.end(), [](TControl* c) { return c->Visible(); });
}

void TDockSitePanel::AlignControls(TControl* AControl, TRect& Rect) {
  TPanel::AlignControls(AControl, Rect);
  if (FUseDockManager) FTree->ResetBounds(Rect);
  else
    for (TControl* c : FDockClients) c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  // A client shown or hidden changes what an auto-sized site needs.
  if (AutoSize()) AdjustSize();
}

bool TDockSitePanel::CanAutoSize(int& NewWidth, int&) {
  if (!FDockSite) return true;
  if (!HasVisibleClient()) NewWidth = EmptyWidth();
  else if (NewWidth <= EmptyWidth() && FContentWidth > 0) NewWidth = FContentWidth;
  return true;
}

void TDockSitePanel::Resize() {
  if (HasVisibleClient() && Width() > EmptyWidth()) FContentWidth = Width();
  TPanel::Resize();
}

void TDockSitePanel::Dispatch(TMessage& Message) {
  // A client taken away by another parent or by its own end leaves the tree; nothing of it but
  // its address is used here, since it may be half destroyed.
  if (Message.Msg == CM_CONTROLCHANGE && Message.LParam == 0) {
    auto* gone = reinterpret_cast<TControl*>(Message.WParam);
    auto it = std::find(FDockClients.begin(), FDockClients.end(), gone);
    if (it != FDockClients.end()) {
      FDockClients.erase(it);
      FTree->RemoveControl(gone);
      if (gDrag.Client == gone) gDrag = {};
    }
  }
  TPanel::Dispatch(Message);
}

// ================================================================ TDockTree

TDockTree::TDockTree(TDockSitePanel* Site) : FSite(Site) {}

// The grabbers and splitters are the site's components and go with it.
TDockTree::~TDockTree() = default;

int TDockTree::IndexOf(TControl* Client) const {
  for (size_t i = 0; i < FZones.size(); ++i)
    if (FZones[i].Client == Client) return static_cast<int>(i);
  return -1;
}

TDockGrabber* TDockTree::TakeGrabber() {
  if (!FSpareGrabbers.empty()) {
    TDockGrabber* g = FSpareGrabbers.back();
    FSpareGrabbers.pop_back();
    return g;
  }
  auto* g = new TDockGrabber(FSite);
  g->SetParent(FSite);
  return g;
}

TDockGrabber* TDockTree::GrabberOf(TControl* Client) const {
  int i = IndexOf(Client);
  return i < 0 ? nullptr : FZones[i].Grabber;
}

void TDockTree::InsertControl(TControl* Client, int DropY) {
  if (IndexOf(Client) >= 0) return;
  size_t at = FZones.size();
  if (DropY >= 0)
    for (size_t i = 0; i < FZones.size(); ++i) {
      TDockGrabber* g = FZones[i].Grabber;
      if (!g->Visible()) continue;
      int zoneTop = g->Top(), zoneBottom = FZones[i].Client->Top() + FZones[i].Client->Height();
      // The upper half of a zone puts the newcomer above it, the lower half below.
      if (DropY >= zoneTop && DropY < zoneBottom) {
        at = DropY < (zoneTop + zoneBottom) / 2 ? i : i + 1;
        break;
      }
    }
  // A newcomer takes an even share of the height.
  int share = FZones.empty() ? std::max(Client->Height(), kMinZone) : 0;
  for (const TZone& z : FZones) share += z.Size;
  if (!FZones.empty()) share /= static_cast<int>(FZones.size());
  TDockGrabber* g = TakeGrabber();
  g->SetClient(Client);
  FZones.insert(FZones.begin() + static_cast<std::ptrdiff_t>(at), TZone{Client, std::max(share, kMinZone), g});
}

void TDockTree::RemoveControl(TControl* Client) {
  int i = IndexOf(Client);
  if (i < 0) return;
  TDockGrabber* g = FZones[i].Grabber;
  FZones.erase(FZones.begin() + i);
  // The grabber may be the one under the pointer right now: it is kept, hidden, for reuse.
  g->SetClient(nullptr);
  FSpareGrabbers.push_back(g);
  g->Hide();
}

void TDockTree::SetZoneSize(int Index, int Size) {
  assert(Index >= 0 && Index < ZoneCount());
  FZones[Index].Size = std::max(Size, kMinZone);
}

void TDockTree::ResetBounds() { FSite->Realign(); }

void TDockTree::ResetBounds(const TRect& Rect) {
  std::vector<TZone*> shown;
  for (TZone& z : FZones) {
    if (z.Client->Visible()) shown.push_back(&z);
    else z.Grabber->Hide();
  }
  const int n = static_cast<int>(shown.size());
  while (static_cast<int>(FSplitters.size()) < n - 1) FSplitters.push_back(new TDockZoneSplitter(FSite, this));
  for (size_t i = 0; i < FSplitters.size(); ++i)
    if (static_cast<int>(i) >= n - 1) FSplitters[i]->Hide();
  if (n == 0) return;
  int room = std::max(0, Rect.Height() - n * GrabberSize - (n - 1) * SplitterSize);
  long long total = 0;
  for (TZone* z : shown) total += z->Size;
  int y = Rect.Top, used = 0;
  for (int i = 0; i < n; ++i) {
    TZone* z = shown[i];
    int h = i == n - 1 ? room - used : static_cast<int>(room * static_cast<long long>(z->Size) / std::max(total, 1LL));
    used += h;
    z->Grabber->SetBounds(Rect.Left, y, Rect.Width(), GrabberSize);
    z->Grabber->Show();
    y += GrabberSize;
    z->Client->SetBounds(Rect.Left, y, Rect.Width(), h);
    y += h;
    if (i < n - 1) {
      auto* s = static_cast<TDockZoneSplitter*>(FSplitters[i]);
      s->Above = static_cast<int>(z - FZones.data());
      s->SetBounds(Rect.Left, y, Rect.Width(), SplitterSize);
      s->Show();
      y += SplitterSize;
    }
  }
  // Sizes are kept as laid out, so a splitter moves the border by the pixels it was dragged.
  if (room > 0)
    for (TZone* z : shown) z->Size = std::max(z->Client->Height(), kMinZone);
}

void TDockTree::SaveToStream(TStream* Stream) const {
  std::ostringstream out;
  out << kTreeHeader << "\n";
  out << "width " << FSite->Width() << "\n";
  for (const TZone& z : FZones)
    out << "zone " << z.Size << " " << (z.Client->Visible() ? 1 : 0) << " " << z.Client->Name() << "\n";
  std::string text = out.str();
  Stream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
}

void TDockTree::LoadFromStream(TStream* Stream) {
  std::string text(static_cast<size_t>(Stream->Size() - Stream->Position()), '\0');
  if (!text.empty()) Stream->ReadBuffer(text.data(), static_cast<Int64>(text.size()));
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kTreeHeader) throw EConvertError(SNotDockTree);
  struct TRow {
    int Size;
    bool Visible;
    String Name;
  };
  std::vector<TRow> rows;
  int width = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "width") {
      words >> width;
    } else if (kind == "zone") {
      TRow r{0, true, ""};
      int visible = 1;
      words >> r.Size >> visible;
      words >> std::ws;
      std::getline(words, r.Name);
      if (words.fail() && r.Name.empty()) throw EConvertError(SNotDockTree);
      r.Visible = visible != 0;
      rows.push_back(r);
    } else if (!kind.empty()) {
      throw EConvertError(SNotDockTree);
    }
  }
  // The listed clients dock first; then they move to the front in the listed order, with
  // their sizes (docking lays the zones out anew), and the others keep theirs after them.
  std::vector<std::pair<TControl*, const TRow*>> found;
  for (const TRow& r : rows)
    if (TControl* client = FSite->FindDockClient(r.Name)) {
      if (IndexOf(client) < 0) ManualDock(client, FSite);
      if (IndexOf(client) >= 0) found.emplace_back(client, &r);
    }
  size_t next = 0;
  for (auto& [client, r] : found) {
    int i = IndexOf(client);
    TZone z = FZones[i];
    FZones.erase(FZones.begin() + i);
    z.Size = std::max(r->Size, kMinZone);
    FZones.insert(FZones.begin() + static_cast<std::ptrdiff_t>(next++), z);
  }
  for (auto& [client, r] : found) client->SetVisible(r->Visible);
  if (width > 0 && FSite->DockClientCount() > 0) FSite->SetWidth(width);
  ResetBounds();
}

// ================================================================ TDockGrabber

TDockGrabber::TDockGrabber(TComponent* AOwner) : TCustomControl(AOwner) {
  SetHeight(TDockTree::GrabberSize);
  SetColor(clBtnFace);
}

void TDockGrabber::SetClient(TControl* Value) {
  FClient = Value;
  Invalidate();
}

TRect TDockGrabber::CloseButtonRect() const {
  int top = (Height() - 11) / 2;
  return {Width() - 14, top, Width() - 3, top + 11};
}

void TDockGrabber::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect({0, 0, Width(), Height()});
  c->Pen()->SetColor(clBtnShadow);
  c->MoveTo(0, Height() - 1);
  c->LineTo(Width(), Height() - 1);
  if (FClient) {
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    TRect text{4, 0, Width() - 18, Height() - 1};
    c->TextRect(text, 4, (Height() - c->TextHeight("Wg")) / 2, FClient->Caption());
    c->Brush()->SetStyle(bsSolid);
  }
  TRect b = CloseButtonRect();
  c->Pen()->SetColor(clBtnText);
  c->MoveTo(b.Left + 2, b.Top + 2);
  c->LineTo(b.Right - 2, b.Bottom - 2);
  c->MoveTo(b.Right - 3, b.Top + 2);
  c->LineTo(b.Left + 1, b.Bottom - 2);
}

void TDockGrabber::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !FClient) return;
  if (PtInRect(CloseButtonRect(), {X, Y})) {
    TControl* client = FClient;
    if (auto* host = dynamic_cast<TFloatingDockHost*>(Parent())) host->Hide();
    HideClient(client);
    return;
  }
  BeginDockDrag(this, ClientToScreen({X, Y}), {X, Y});
}

void TDockGrabber::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (gDrag.Client && Shift.Contains(ssLeft)) DockDragTo(ClientToScreen({X, Y}));
}

void TDockGrabber::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && gDrag.Client) EndDockDrag(ClientToScreen({X, Y}));
}

// ================================================================ TFloatingDockHost

TFloatingDockHost::TFloatingDockHost(TComponent* AOwner) : TCustomForm(AOwner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetColor(clBtnFace);
  FGrabber = new TDockGrabber(this);
  FGrabber->SetParent(this);
}

void TFloatingDockHost::SetClient(TControl* Value) {
  FClient = Value;
  FGrabber->SetClient(Value);
  if (Value) SetCaption(Value->Caption());
  Resize();
}

void TFloatingDockHost::Dispatch(TMessage& Message) {
  // The pointer over the border takes the shape of the edge under it before the window's own
  // cursor is shown (the cursor is set ahead of each mouse move).
  if (Message.Msg == WM_SETCURSOR && static_cast<HWND>(Message.WParam) == Handle() && !FSizeEdges) {
    TPoint at;
    GetCursorPos(&at);
    at = ScreenToClient(at);
    SetCursor(EdgeCursor(EdgesAt(at.X, at.Y)));
  }
  // A client that goes (freed, or parented elsewhere by its program) takes the window along.
  if (Message.Msg == CM_CONTROLCHANGE && Message.LParam == 0 && FClient &&
      reinterpret_cast<TControl*>(Message.WParam) == FClient) {
    if (gDrag.Client == FClient) {
      DropDragWindow();
      gDrag = {};
    }
    FClient = nullptr;
    FGrabber->SetClient(nullptr);
    Hide();
    Release();
  }
  TCustomForm::Dispatch(Message);
}

void TFloatingDockHost::Resize() {
  TCustomForm::Resize();
  if (!FGrabber) return;
  const int e = kFloatEdge, w = std::max(0, ClientWidth() - 2 * e);
  FGrabber->SetBounds(e, e, w, TDockTree::GrabberSize);
  if (FClient && FClient->Parent() == this)
    FClient->SetBounds(e, e + TDockTree::GrabberSize, w, std::max(0, ClientHeight() - 2 * e - TDockTree::GrabberSize));
}

int TFloatingDockHost::EdgeSize() { return kFloatEdge; }

// Which edges a point of the window is on: bit 1 left, 2 right, 4 top, 8 bottom.
int TFloatingDockHost::EdgesAt(int X, int Y) const {
  int edges = 0;
  if (X < kFloatEdge) edges |= 1;
  else if (X >= Width() - kFloatEdge) edges |= 2;
  if (Y < kFloatEdge) edges |= 4;
  else if (Y >= Height() - kFloatEdge) edges |= 8;
  return edges;
}


void TFloatingDockHost::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomForm::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FSizeEdges = EdgesAt(X, Y);
  if (!FSizeEdges) return;
  FSizePress = ClientToScreen({X, Y});
  FSizeStart = {Left(), Top(), Left() + Width(), Top() + Height()};
  SetMouseCapture(true);
}

void TFloatingDockHost::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomForm::MouseMove(Shift, X, Y);
  if (!FSizeEdges) return;
  TPoint at = ClientToScreen({X, Y});
  int dx = at.X - FSizePress.X, dy = at.Y - FSizePress.Y;
  TRect r = FSizeStart;
  // The window keeps room for a little of the client under the grabber.
  const int minW = 4 * kFloatEdge + 20, minH = 2 * kFloatEdge + TDockTree::GrabberSize + 10;
  if (FSizeEdges & 1) r.Left = std::min(r.Left + dx, r.Right - minW);
  if (FSizeEdges & 2) r.Right = std::max(r.Right + dx, r.Left + minW);
  if (FSizeEdges & 4) r.Top = std::min(r.Top + dy, r.Bottom - minH);
  if (FSizeEdges & 8) r.Bottom = std::max(r.Bottom + dy, r.Top + minH);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TFloatingDockHost::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomForm::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FSizeEdges) return;
  FSizeEdges = 0;
  SetMouseCapture(false);
}

// ================================================================ operations

void DetachDockClient(TControl* Client) {
  if (TDockSitePanel* site = SiteOf(Client)) {
    auto& list = site->FDockClients;
    list.erase(std::remove(list.begin(), list.end(), Client), list.end());
    site->FTree->RemoveControl(Client);
    site->DockClientsChanged();
    site->Realign();
  }
  if (TFloatingDockHost* host = FloatingHostOf(Client)) {
    host->SetClient(nullptr);
    host->Hide();
    // The host may be inside its grabber's mouse handler: it goes once that has returned.
    host->Release();
  }
}

bool ManualDock(TControl* Client, TWinControl* Site, int DropY) {
  assert(Client && Site);
  auto* site = dynamic_cast<TDockSitePanel*>(Site);
  if (site && SiteOf(Client) == site) return true;
  if (TDockSitePanel* home = SiteOf(Client); home && !home->DoUnDock(Site, Client)) return false;
  // Docking lays the client out at the site's width: its own counts from before.
  const int clientWidth = Client->Width();
  DetachDockClient(Client);
  if (!site) {
    Client->SetParent(Site);
    Client->SetAlign(alClient);
    Client->Show();
    return true;
  }
  Client->SetAlign(alNone);
  Client->SetParent(site);
  site->FDockClients.push_back(Client);
  site->FTree->InsertControl(Client, DropY);
  Client->Show();
  if (site->AutoSize()) {
    int width = site->DockClientCount() == 1 || site->Width() <= site->EmptyWidth() ? clientWidth
                                                                                    : std::max(site->Width(), clientWidth);
    site->FContentWidth = width;
    site->SetAutoSize(false);
    site->SetWidth(width);
    site->SetAutoSize(true);
  }
  site->DockClientsChanged();
  site->Realign();
  site->DockDrop(Client, Client->Left(), std::max(DropY, 0));
  return true;
}

TFloatingDockHost* ManualFloat(TControl* Client, const TRect& ScreenRect) {
  const int e = kFloatEdge;
  if (TFloatingDockHost* host = FloatingHostOf(Client)) {
    host->SetBounds(ScreenRect.Left - e, ScreenRect.Top - TDockTree::GrabberSize - e, host->Width(), host->Height());
    return host;
  }
  if (TDockSitePanel* home = SiteOf(Client); home && !home->DoUnDock(nullptr, Client)) return nullptr;
  DetachDockClient(Client);
  TComponent* owner = Client->Owner() ? Client->Owner() : static_cast<TComponent*>(Application);
  auto* host = new TFloatingDockHost(owner);
  Client->SetAlign(alNone);
  Client->SetParent(host);
  host->SetBounds(ScreenRect.Left - e, ScreenRect.Top - TDockTree::GrabberSize - e, ScreenRect.Width() + 2 * e,
                  ScreenRect.Height() + TDockTree::GrabberSize + 2 * e);
  host->SetClient(Client);
  Client->Show();
  host->Show();
  return host;
}

TWinControl* HostDockSite(TControl* Client) {
  if (TDockSitePanel* site = SiteOf(Client)) return site;
  return FloatingHostOf(Client);
}

TDockSitePanel* FindDockSiteAt(TControl* Client, TPoint Screen) {
  for (TDockSitePanel* site : Sites()) {
    if (!site->DockSite() || !Showing(site) || site->ComponentState().Contains(csDestroying)) continue;
    // A narrow site still takes a drop a little beside it.
    TRect influence = ScreenRectOf(site);
    InflateRect(influence, 10, 0);
    TPoint p = site->ScreenToClient(Screen);
    bool can = true;
    site->GetSiteInfo(Client, influence, p, can);
    if (can && PtInRect(influence, Screen)) return site;
  }
  return nullptr;
}
