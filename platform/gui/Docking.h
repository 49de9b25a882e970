#pragma once
// Form docking: a dock site (a panel with DockSite set) hosts whole forms, stacked from top to
// bottom by its dock tree, with a splitter between two neighbours. Each docked form sits under
// a grabber strip (its caption and a close button). Dragging the grabber out of the site floats
// the form in a small tool window that carries the same grabber; dragging that over a dock
// site and letting go docks the form there again.
//
// The tree is saved and loaded in this layer's own text format; loading asks the site for each
// client by name (FindDockClient), so forms made after the layout was written dock again.
//
// The operations that the toolkit's controls carry as methods (ManualDock, ManualFloat,
// HostDockSite) are free functions here over any control, so the control base stays as it is.
// Declares TDockSitePanel, TDockTree, TDockGrabber and TFloatingDockHost.
#include "gui/ExtCtrls.h"

#include <memory>
#include <vector>

class TStream;
class TDockTree;
class TDockSitePanel;
class TDockGrabber;

KELM_EVENT(TDockOverEvent, void(TObject* Sender, TControl* Source, int X, int Y, bool& Accept));
KELM_EVENT(TDockDropEvent, void(TObject* Sender, TControl* Source, int X, int Y));
KELM_EVENT(TUnDockEvent, void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow));
KELM_EVENT(TGetSiteInfoEvent,
           void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect, TPoint MousePos, bool& CanDock));

// A panel that forms dock into. With UseDockManager its tree places the clients; without, a
// docked client fills the panel.
class TDockSitePanel : public TPanel {
  KELM_CLASS(TDockSitePanel, TPanel)
  template <class B> static void Published(B& b) {
    b.Prop("DockSite", &TDockSitePanel::DockSite, &TDockSitePanel::SetDockSite).Default(false);
    b.Prop("UseDockManager", &TDockSitePanel::UseDockManager, &TDockSitePanel::SetUseDockManager).Default(true);
    b.Prop("OnDockDrop", &TDockSitePanel::OnDockDrop, &TDockSitePanel::OnDockDrop);
    b.Prop("OnDockOver", &TDockSitePanel::OnDockOver, &TDockSitePanel::OnDockOver);
    b.Prop("OnGetSiteInfo", &TDockSitePanel::OnGetSiteInfo, &TDockSitePanel::OnGetSiteInfo);
    b.Prop("OnUnDock", &TDockSitePanel::OnUnDock, &TDockSitePanel::OnUnDock);
  }
public:
  explicit TDockSitePanel(TComponent* AOwner);
  ~TDockSitePanel() override;

  bool DockSite() const { return FDockSite; }
  void SetDockSite(bool Value);
  bool UseDockManager() const { return FUseDockManager; }
  void SetUseDockManager(bool Value) { FUseDockManager = Value; }

  int DockClientCount() const { return static_cast<int>(FDockClients.size()); }
  TControl* DockClients(int Index) const;
  // The tree of a site with UseDockManager (nullptr otherwise).
  TDockTree* DockManager() const { return FUseDockManager ? FTree.get() : nullptr; }

  // The docking steps, each raising its event; derived sites add their own behaviour.
  virtual void DockOver(TControl* Source, int X, int Y, bool& Accept);
  virtual void DockDrop(TControl* Source, int X, int Y);
  // False when the client may not leave for NewTarget (nullptr: floating).
  virtual bool DoUnDock(TWinControl* NewTarget, TControl* Client);
  virtual void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock);
  // The control a loaded tree names: by default the application's form of that name.
  virtual TControl* FindDockClient(const String& Name);

  TDockOverEvent OnDockOver;
  TDockDropEvent OnDockDrop;
  TUnDockEvent OnUnDock;
  TGetSiteInfoEvent OnGetSiteInfo;

protected:
  friend class TDockTree;
  friend bool ManualDock(TControl* Client, TWinControl* Site, int DropY);
  friend void DetachDockClient(TControl* Client);
  void AlignControls(TControl* AControl, TRect& Rect) override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void Dispatch(TMessage& Message) override;
  void Resize() override;
  // After a client came or went.
  virtual void DockClientsChanged() {}
  // The width an auto-sized site takes with no visible client.
  virtual int EmptyWidth() const { return 0; }
  bool HasVisibleClient() const;

private:
  bool FDockSite = false;
  bool FUseDockManager = true;
  std::vector<TControl*> FDockClients;
  std::unique_ptr<TDockTree> FTree;
  int FContentWidth = 0;  // the width while clients show, kept while it is empty
};

// The zones of one dock site, top to bottom; each zone's size is its share of the height.
class TDockTree {
public:
  explicit TDockTree(TDockSitePanel* Site);
  ~TDockTree();
  static constexpr int GrabberSize = 16;
  static constexpr int SplitterSize = 4;

  // Before the zone under DropY (site client coordinates), at the end for -1.
  void InsertControl(TControl* Client, int DropY);
  void RemoveControl(TControl* Client);
  int ZoneCount() const { return static_cast<int>(FZones.size()); }
  TControl* ZoneClient(int Index) const { return FZones[Index].Client; }
  int ZoneSize(int Index) const { return FZones[Index].Size; }
  void SetZoneSize(int Index, int Size);
  TDockGrabber* GrabberOf(TControl* Client) const;
  // Places grabbers, clients and splitters in Rect.
  void ResetBounds(const TRect& Rect);
  void ResetBounds();

  void SaveToStream(TStream* Stream) const;
  // Docks and orders the named clients the site finds; unknown names are passed over. Raises
  // EConvertError for data that is not a saved tree.
  void LoadFromStream(TStream* Stream);

private:
  struct TZone {
    TControl* Client;
    int Size;
    TDockGrabber* Grabber;
  };
  int IndexOf(TControl* Client) const;
  TDockGrabber* TakeGrabber();
  TDockSitePanel* FSite;
  std::vector<TZone> FZones;
  std::vector<TDockGrabber*> FSpareGrabbers;  // hidden, ready for the next client
  std::vector<TControl*> FSplitters;
};

// The strip above a docked or floating form: its caption and a close button. Dragging it moves
// the form between sites and floating.
class TDockGrabber : public TCustomControl {
  KELM_CLASS(TDockGrabber, TCustomControl)
public:
  explicit TDockGrabber(TComponent* AOwner);
  TControl* Client() const { return FClient; }
  void SetClient(TControl* Value);
  TRect CloseButtonRect() const;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  TControl* FClient = nullptr;
};

// The tool window a floating client lives in: a grabber on top, the client below, inside a
// thin border that resizes it. Escape during a grabber drag puts the client back where the
// drag found it.
class TFloatingDockHost : public TCustomForm {
  KELM_CLASS(TFloatingDockHost, TCustomForm)
public:
  explicit TFloatingDockHost(TComponent* AOwner);
  TControl* Client() const { return FClient; }
  TDockGrabber* Grabber() const { return FGrabber; }
  void SetClient(TControl* Value);
  void Dispatch(TMessage& Message) override;
  // The border around grabber and client that resizes the window when dragged (the pointer
  // takes the sizing shape of the edge or corner over it).
  static int EdgeSize();

protected:
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  int EdgesAt(int X, int Y) const;
  TControl* FClient = nullptr;
  TDockGrabber* FGrabber = nullptr;
  int FSizeEdges = 0;  // the edges a resize in progress moves
  TPoint FSizePress;   // screen
  TRect FSizeStart;    // the window's bounds when it began
};

// Docks Client into Site (a TDockSitePanel's tree places it before the zone under DropY, in the
// site's client coordinates; -1 appends), then runs the site's DockDrop. A floating window the
// client leaves goes away. False when the site it is in refuses to let it go (DoUnDock).
bool ManualDock(TControl* Client, TWinControl* Site, int DropY = -1);
// Floats Client in a tool window whose client area is ScreenRect; returns the window, or
// nullptr when the site it is in refuses to let it go.
TFloatingDockHost* ManualFloat(TControl* Client, const TRect& ScreenRect);
// The dock site or floating window that holds Client, nullptr for neither.
TWinControl* HostDockSite(TControl* Client);
// The dock site that would take Client at a screen point, nullptr for none.
TDockSitePanel* FindDockSiteAt(TControl* Client, TPoint Screen);
// Takes Client out of its site's list and tree without parenting it anywhere.
void DetachDockClient(TControl* Client);
