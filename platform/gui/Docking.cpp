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
  static std::vector<TDockSitePanel*> sites;
  return sites;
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
};
TDockDrag gDrag;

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

void BeginDockDrag(TDockGrabber* Grabber, TPoint Screen, TPoint InGrabber) {
  gDrag = {};
  gDrag.Client = Grabber->Client();
  gDrag.Press = Screen;
  gDrag.GrabOffset = InGrabber;
  Grabber->SetMouseCapture(true);
}

void MoveFloatingHost(TFloatingDockHost* Host, TPoint Screen) {
  Host->SetBounds(Screen.X - gDrag.GrabOffset.X, Screen.Y - gDrag.GrabOffset.Y, Host->Width(), Host->Height());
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
    // The grabber that was pressed went back to its tree: the window's own takes the pointer.
    host->Grabber()->SetMouseCapture(true);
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
  gDrag = {};
  ReleaseCapture();
  if (!client || !target || !FloatingHostOf(client)) return;
  TPoint p = target->ScreenToClient(Screen);
  ManualDock(client, target, p.Y);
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
  if (!std::getline(in, line) || line != kTreeHeader) throw EConvertError("Not a saved dock tree");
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
      if (words.fail() && r.Name.empty()) throw EConvertError("Not a saved dock tree");
      r.Visible = visible != 0;
      rows.push_back(r);
    } else if (!kind.empty()) {
      throw EConvertError("Not a saved dock tree");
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
  // A client that goes (freed, or parented elsewhere by its program) takes the window along.
  if (Message.Msg == CM_CONTROLCHANGE && Message.LParam == 0 && FClient &&
      reinterpret_cast<TControl*>(Message.WParam) == FClient) {
    if (gDrag.Client == FClient) gDrag = {};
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
  FGrabber->SetBounds(0, 0, ClientWidth(), TDockTree::GrabberSize);
  if (FClient && FClient->Parent() == this)
    FClient->SetBounds(0, TDockTree::GrabberSize, ClientWidth(), std::max(0, ClientHeight() - TDockTree::GrabberSize));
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
  if (TFloatingDockHost* host = FloatingHostOf(Client)) {
    host->SetBounds(ScreenRect.Left, ScreenRect.Top - TDockTree::GrabberSize, host->Width(), host->Height());
    return host;
  }
  if (TDockSitePanel* home = SiteOf(Client); home && !home->DoUnDock(nullptr, Client)) return nullptr;
  DetachDockClient(Client);
  TComponent* owner = Client->Owner() ? Client->Owner() : static_cast<TComponent*>(Application);
  auto* host = new TFloatingDockHost(owner);
  Client->SetAlign(alNone);
  Client->SetParent(host);
  host->SetBounds(ScreenRect.Left, ScreenRect.Top - TDockTree::GrabberSize, ScreenRect.Width(),
                  ScreenRect.Height() + TDockTree::GrabberSize);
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
