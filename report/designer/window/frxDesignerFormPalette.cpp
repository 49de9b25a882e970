// The designer window's object palette: the tool buttons and one button per registered object
// or category, filtered for the page shown; arming the workspace, creating the object the user
// drew, and adding bands from the band menu.
#include "report/designer/window/frxDesignerForm.h"

#include "report/designer/base/frxDesgnUnits.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesgnWorkspace1.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDMPClass.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"

#include "core/ClassBuilder.h"
#include "core/SysUtils.h"
#include "gui/ImgList.h"
#include "gui/Menus.h"
#include "gui/ToolBar.h"
#include "report/model/frxReport.h"

#include <cmath>
#include <memory>

// Builds the palette's buttons from the object registry and turns clicks on them into components
// on the current page. An object button or menu item carries its registry index in Tag, and the
// click handler looks the entry up from it, so entries must keep their places while the buttons
// exist. Clicking a visual class arms the workspace through StartInsertion; InsertPendingObject
// reads that insertion back, creates the object and usually returns to the select tool. Bands and
// non-visual components skip the arming and are created at once. BuildPalette has to run before
// the filter has buttons to work on.
void TfrxDesignerForm::PublishPalette(TClassBuilder<TfrxDesignerForm>& b) {
  b.Method("ObjectsButtonClick", &TfrxDesignerForm::ObjectsButtonClick);
  b.Method("PaletteToolClick", &TfrxDesignerForm::PaletteToolClick);
  b.Method("InsertBandBClick", &TfrxDesignerForm::InsertBandBClick);
  b.Method("BandsPopupPopup", &TfrxDesignerForm::BandsPopupPopup);
  b.Method("BandItemClick", &TfrxDesignerForm::BandItemClick);
  b.Method("WizardButtonClick", &TfrxDesignerForm::WizardButtonClick);
}

namespace {
constexpr int kToolTag = 1000;

// The first class entry of a category; nullptr when none carries its name.
TClass FirstClassOf(const String& Category) {
  TfrxObjectCollection& r = ObjectRegistry();
  for (int i = 0; i < r.Count(); ++i)
    if (r.ItemAt(i).ObjectClass && r.ItemAt(i).Category == Category) return r.ItemAt(i).ObjectClass;
  return nullptr;
}

// A null class gives false, so callers may pass the result of FirstClassOf or a category's empty
// ObjectClass unchecked.
bool Descends(TClass C, TClass Base) { return C && C->InheritsFrom(Base); }

// Compares exact class names, so a descendant of a listed class does not match; Descends is the
// test that follows inheritance.
bool NamedIn(TClass C, std::initializer_list<const char*> Names) {
  if (!C) return false;
  for (const char* n : Names)
    if (C->Name() == n) return true;
  return false;
}

String EntryHint(const TfrxObjectItem& Item) {
  if (!Item.HintKey.empty()) return ReportResources()->TextOf(Item.HintKey);
  if (!Item.ObjectClass) return Item.Category;
  // The display name is read from a live instance, so a parentless sample is made just for the
  // hint and freed on return. If creation yields null, the class name is used instead.
  std::unique_ptr<TfrxComponent> sample(TfrxComponent::CreateForDesign(Item.ObjectClass, nullptr));
  return sample ? sample->DisplayTypeName() : Item.ObjectClass->Name();
}
}  // namespace

// ---------------------------------------------------------------- building and filtering

void TfrxDesignerForm::BuildPalette() {
  auto addButton = [&](int Image, int Tag, const String& Hint, TNotifyEvent Click) {
    auto* b = new TToolButton(this);
    b->SetParent(ObjectsTB1);
    b->SetStyle(tbsCheck);
    // Grouped check buttons release one another when one is pressed, which keeps a single tool or
    // object button down after a click.
    b->SetGrouped(true);
    b->SetWrap(true);  // one button a row: the palette is a single column
    b->SetImageIndex(Image);
    b->SetTag(Tag);
    b->SetHint(Hint);
    b->OnClick = Click;
    return b;
  };
  TNotifyEvent tool = MakeEvent(this, &TfrxDesignerForm::PaletteToolClick);
  // The tools are named so the text table gives them their hints.
  SelectToolB = addButton(0, 0, "SelectToolB", tool);
  HandToolB = addButton(27, kToolTag, "HandToolB", tool);
  ZoomToolB = addButton(28, kToolTag, "ZoomToolB", tool);
  TextToolB = addButton(29, kToolTag, "TextToolB", tool);
  FormatToolB = addButton(30, kToolTag, "FormatToolB", tool);
  InsertBandB = addButton(1, kToolTag, "InsertBandB", MakeEvent(this, &TfrxDesignerForm::InsertBandBClick));
  // This button only opens the band menu, so it must not stay pressed like the check-style tools.
  InsertBandB->SetStyle(tbsButton);
  SelectToolB->SetDown(true);
  // A button's caption follows its name; the palette shows pictures and hints, not names.
  for (TToolButton* b : {SelectToolB, HandToolB, ZoomToolB, TextToolB, FormatToolB, InsertBandB}) {
    // The hint passed to addButton is really the component name. LocalizeControls finds the tools
    // by these names and overwrites the hints, so it has to run after this loop for the real texts
    // to appear.
    static_cast<TComponent*>(b)->SetName(b->Hint());
    b->SetCaption(String());
  }

  TfrxObjectCollection& registry = ObjectRegistry();
  // A registered picture joins the object icons once per process; later windows reuse its index.
  for (int i = 0; i < registry.Count(); ++i) {
    TfrxObjectItem& item = registry.ItemAt(i);
    if (!item.Bitmap || item.ImageIndex >= 0) continue;
    ReportResources()->LoadPaletteImages(item.Bitmap, false);
    // The picture just loaded is taken to be the last in the list: if it is the 41st image, the
    // index is 40. The entry is held by reference, so the index stays in the registry, and the
    // test for an index of 0 or more skips it next time.
    item.ImageIndex = ReportResources()->PaletteImages()->Count() - 1;
  }
  TNotifyEvent click = MakeEvent(this, &TfrxDesignerForm::ObjectsButtonClick);
  // The first pass adds the classes without a category, the second the categories, so category
  // buttons come below the single objects whatever the registration order.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < registry.Count(); ++i) {
      const TfrxObjectItem& item = registry.ItemAt(i);
      bool category = item.ObjectClass == nullptr;
      if (pass == 0 && (category || !item.Category.empty())) continue;
      // A category without a class would open an empty menu, so it gets no button. A class inside
      // a category gets none either; it is reached through the category's menu in
      // ObjectsButtonClick.
      if (pass == 1 && (!category || !FirstClassOf(item.Category))) continue;
      TToolButton* b = addButton(item.ImageIndex, i, EntryHint(item), click);
      // Dragging out of the palette needs one definite class, so category buttons get no mouse-up
      // handler.
      if (!category) b->OnMouseUp = MakeEvent(this, &TfrxDesignerForm::ObjectsButtonMouseUp);
      FPaletteButtons.push_back(b);
    }
}

void TfrxDesignerForm::BuildWizardButtons() {
  TfrxWizardCollection& wizards = WizardRegistry();
  for (int i = 0; i < wizards.Count(); ++i) {
    TfrxWizardItem& item = wizards.ItemAt(i);
    if (!item.OnToolBar || !item.WizardClass) continue;
    // The picture joins the tool images once per process; later windows reuse its index.
    if (item.Bitmap && item.ImageIndex < 0) {
      ReportResources()->LoadToolImages(item.Bitmap, false);
      item.ImageIndex = ReportResources()->ToolImages()->Count() - 1;
    }
    // The description is an instance method, so a wizard is created without an owner, asked for
    // its text and freed at the end of this iteration. A class that is not a TfrxCustomWizard
    // leaves the hint empty.
    std::unique_ptr<TObject> sample(item.WizardClass->Create(nullptr));
    auto* wizard = dynamic_cast<TfrxCustomWizard*>(sample.get());
    auto* b = new TToolButton(this);
    b->SetParent(ExtraToolsTB1);
    b->SetTag(i);
    b->SetImageIndex(item.ImageIndex);
    b->SetHint(wizard ? wizard->Description() : String());
    b->OnClick = MakeEvent(this, &TfrxDesignerForm::WizardButtonClick);
  }
  // The bar starts as one button's square; fitting the tool bars sizes it to its buttons.
  ExtraToolsTB->SetBounds(ExtraToolsTB->Left(), ExtraToolsTB->Top(), 27, 27);
}

void TfrxDesignerForm::WizardButtonClick(TObject* Sender) {
  auto* component = dynamic_cast<TComponent*>(Sender);
  TfrxWizardCollection& wizards = WizardRegistry();
  // A Sender that is not a component becomes -1 and is turned away by the range check below.
  int index = component ? static_cast<int>(component->Tag()) : -1;
  if (index < 0 || index >= wizards.Count()) return;
  std::unique_ptr<TObject> object(wizards.ItemAt(index).WizardClass->Create(this));
  auto* wizard = dynamic_cast<TfrxCustomWizard*>(object.get());
  // The report counts as modified only when Execute returns true; the wizard object itself is
  // freed when the handler returns.
  if (wizard && wizard->Execute()) FlagModified(true);
}

void TfrxDesignerForm::FilterPalette() {
  if (!SelectToolB) return;
  // Disarms the pending class first, since the button it came from may be hidden below.
  PressSelectTool();
  TfrxPage* p = Page();
  bool dialogPage = p && p->Is<TfrxDialogPage>();
  bool dmpPage = p && p->Is<TfrxDMPPage>();
  TfrxObjectCollection& registry = ObjectRegistry();
  for (TToolButton* b : FPaletteButtons) {
    const TfrxObjectItem& item = registry.ItemAt(static_cast<int>(b->Tag()));
    // A category is judged by its first registered class alone, so its classes should all be of
    // one kind: if the first is a dialog control, the whole category is treated as dialog
    // controls.
    TClass cls = item.ObjectClass ? item.ObjectClass : FirstClassOf(item.Category);
    bool dialogControl = Descends(cls, TfrxDialogControl::StaticClass());
    bool visible;
    if (dialogPage) visible = dialogControl || Descends(FirstClassOf(item.Category), TfrxDialogComponent::StaticClass()) ||
                              Descends(item.ObjectClass, TfrxDialogComponent::StaticClass());
    else visible = !dialogControl;
    // Dot-matrix pages have their own text, line and command objects, so the ordinary counterparts
    // are hidden here and the dot-matrix ones are hidden on other pages below. Both tests can only
    // take visibility away, never restore it.
    if (dmpPage && (NamedIn(item.ObjectClass, {"TfrxMemoView", "TfrxSysMemoView", "TfrxLineView", "TfrxPictureView"}) ||
                    item.Category == "Draw"))
      visible = false;
    if (!dmpPage && NamedIn(item.ObjectClass, {"TfrxDMPMemoView", "TfrxDMPLineView", "TfrxDMPCommand"})) visible = false;
    b->SetVisible(visible);
  }
}

// Reads the tool from the buttons' Down states, not from a Sender, so callers must set those
// states first. With none of the four special tools down the result is wtSelect; this is also what
// an armed object button relies on.
void TfrxDesignerForm::ApplyPaletteTool() {
  TfrxWorkspaceTool tool = wtSelect;
  if (HandToolB->Down()) tool = wtHand;
  else if (ZoomToolB->Down()) tool = wtZoom;
  else if (TextToolB->Down()) tool = wtText;
  else if (FormatToolB->Down()) tool = wtFormat;
  if (TDesignerWorkspace* w = DesignerWorkspace()) w->SetTool(tool);
}

void TfrxDesignerForm::PaletteToolClick(TObject*) {
  // Any tool ends a pending insertion.
  for (TToolButton* b : FPaletteButtons) b->SetDown(false);
  // A null class clears the insertion; InsertPendingObject and ObjectsButtonMouseUp both take a
  // null ComponentClass to mean that nothing is armed.
  FWorkspace->StartInsertion(nullptr, 0, 0, 0);
  ApplyPaletteTool();
}

// The common way back to a neutral state after an insertion, a refusal or a page filter. Unlike
// PaletteToolClick it also presses the select button itself, because no user click has done so.
void TfrxDesignerForm::PressSelectTool() {
  for (TToolButton* b : FPaletteButtons) b->SetDown(false);
  if (!SelectToolB) return;
  SelectToolB->SetDown(true);
  FWorkspace->StartInsertion(nullptr, 0, 0, 0);
  ApplyPaletteTool();
}

// ---------------------------------------------------------------- inserting objects

void TfrxDesignerForm::ObjectsButtonClick(TObject* Sender) {
  auto* component = dynamic_cast<TComponent*>(Sender);
  TfrxPage* p = Page();
  if (!component || !p) return;
  TfrxObjectCollection& registry = ObjectRegistry();
  int index = static_cast<int>(component->Tag());
  if (index < 0 || index >= registry.Count()) return;
  const TfrxObjectItem& item = registry.ItemAt(index);
  // The menu items built here call this same handler with the index of a class entry, so the
  // second call passes this branch and arms or creates the chosen class.
  if (!item.ObjectClass) {
    // A category: its classes in a menu at the button's right edge.
    ObjectsPopup->Items()->Clear();
    bool dmp = p->Is<TfrxDMPPage>();
    for (int i = 0; i < registry.Count(); ++i) {
      const TfrxObjectItem& entry = registry.ItemAt(i);
      if (!entry.ObjectClass || entry.Category != item.Category) continue;
      // On a dot-matrix page a category menu offers only the two cross-tab classes named here and
      // the non-visual dialog components.
      if (dmp && !NamedIn(entry.ObjectClass, {"TfrxCrossView", "TfrxDBCrossView"}) &&
          !Descends(entry.ObjectClass, TfrxDialogComponent::StaticClass()))
        continue;
      auto* mi = new TMenuItem(ObjectsPopup);
      mi->SetCaption(EntryHint(entry));
      mi->SetImageIndex(entry.ImageIndex);
      mi->SetTag(i);
      mi->OnClick = MakeEvent(this, &TfrxDesignerForm::ObjectsButtonClick);
      ObjectsPopup->Items()->Add(mi);
    }
    if (auto* b = dynamic_cast<TToolButton*>(Sender)) {
      TPoint at = b->ClientToScreen({b->Width(), 0});
      ObjectsPopup->Popup(at.X, at.Y);
    }
    return;
  }
  if (Descends(item.ObjectClass, TfrxDialogComponent::StaticClass())) {
    // A non-visual component needs no rectangle: it is made at once.
    TfrxComponent* c = TfrxComponent::CreateForDesign(item.ObjectClass, p, item.VariantFlags);
    c->AssignNumberedName();
    Objects().push_back(c);
    SelectedObjects().assign(1, c);
    FlagModified(true);
    PressSelectTool();
    FWorkspace->BringToFront();
    return;
  }
  Extended w = 0, h = 0;
  {
    // The sample exists only to learn the class's own default size, with the same variant flags
    // the real object will get. The inner block frees it before the workspace is armed.
    std::unique_ptr<TfrxComponent> sample(TfrxComponent::CreateForDesign(item.ObjectClass, p, item.VariantFlags));
    w = sample->Width();
    h = sample->Height();
  }
  // The unit-dependent default applies only if both sides are zero; a class that reports 100 by 0
  // keeps that size.
  if (w == 0 && h == 0) {
    TfrxObjectSize size = DefaultObjectSize(FUnits);
    w = size.Width;
    h = size.Height;
  }
  // The pressed object button stands for the armed class; the tools are released.
  for (TToolButton* t : {SelectToolB, HandToolB, ZoomToolB, TextToolB, FormatToolB}) t->SetDown(false);
  ApplyPaletteTool();
  // For a class chosen from a category menu the Sender is a menu item, so the cast gives null and
  // no button is pressed here.
  if (auto* b = dynamic_cast<TToolButton*>(Sender)) b->SetDown(true);
  FWorkspace->StartInsertion(item.ObjectClass, item.VariantFlags, w, h);
}

void TfrxDesignerForm::ObjectsButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
  auto* b = dynamic_cast<TToolButton*>(Sender);
  // A release inside the button is an ordinary click and is left to OnClick; only a drag that ends
  // outside continues.
  if (!b || Button != mbLeft || !Page() || PtInRect(b->ClientRect(), {X, Y})) return;
  // Only a release over the page: the workspace or, on a dialog page, a control of the form
  // (whose mouse input goes to the workspace all the same).
  TPoint screen = b->ClientToScreen({X, Y});
  TControl* target = FWorkspace->Showing() ? FindDragTarget(screen, true) : nullptr;
  TWinControl* holder = FDesignedDialogForm ? static_cast<TWinControl*>(FDesignedDialogForm) : FWorkspace;
  if (!target || !(target == holder || holder->ContainsControl(target))) return;
  ObjectsButtonClick(Sender);
  if (!FWorkspace->Insertion().ComponentClass) return;  // made at once (a non-visual component)
  // The point is converted to the workspace's coordinates even when the target is a control on the
  // dialog form, because the messages below go to the workspace.
  const LPARAM at = PointToLParam(FWorkspace->ScreenToClient(screen));
  // Replays a move, a press and a release at the drop point, so a dragged object goes through the
  // same mouse handling as one placed by clicking. The class was armed by the ObjectsButtonClick
  // call above, which must come first.
  FWorkspace->Perform(WM_MOUSEMOVE, 0, at);
  FWorkspace->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
  FWorkspace->Perform(WM_LBUTTONUP, 0, at);
}

void TfrxDesignerForm::InsertPendingObject(TObject*) {
  // A copy is needed: PressSelectTool and StartInsertion below replace the workspace's insertion
  // while its values are still in use.
  TfrxInsertion in = FWorkspace->Insertion();
  TfrxPage* p = Page();
  auto backToSelect = [&] { PressSelectTool(); };
  // A negative Top cancels the insertion, as does a report that forbids inserting objects; both
  // also disarm the class.
  if (!CheckOp(drDontInsertObject) || in.Top < 0) {
    backToSelect();
    return;
  }
  // Here the armed class and the tool stay as they are, so the user can try again. Only a
  // rectangle with both sides zero is refused: a horizontal line of 50 by 0 goes through.
  if (!in.ComponentClass || (in.Width == 0 && in.Height == 0) || !p) return;
  // A subreport brings a page of its own, which cannot be made while pages may not be added.
  if (in.ComponentClass->InheritsFrom(TfrxSubreport::StaticClass()) && !CheckOp(drDontCreatePage)) {
    backToSelect();
    return;
  }
  TfrxComponent* c = TfrxComponent::CreateForDesign(in.ComponentClass, p, in.Flags);
  c->AssignNumberedName();
  c->SetBounds(in.Left, in.Top, in.Width, in.Height);
  // Lines are re-armed with a zero size so that several can be drawn in a row. Other objects
  // return to the select tool, unless the text tool is down, which then stays active.
  if (c->Is<TfrxCustomLineView>()) FWorkspace->StartInsertion(in.ComponentClass, in.Flags, 0, 0);
  else if (!(TextToolB && TextToolB->Down())) backToSelect();
  if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(c); memo && ApplySampleFormat) ApplySampleFormat(memo);
  Objects().push_back(c);
  SelectedObjects().assign(1, c);
  if (TfrxDesigner* d = TfrxDesigner::Current(); d && d->OnInsertObject()) d->OnInsertObject()(c);
  if (auto* sub = dynamic_cast<TfrxSubreport*>(c)) {
    NewPageCmdExecute(nullptr);
    // Relies on the page command having appended its page at the end: with two pages before, the
    // count is now 3 and the subreport is linked to index 2.
    auto* page = dynamic_cast<TfrxReportPage*>(Report()->PageAt(Report()->CountPages() - 1));
    sub->SetPage(page);
    RebuildPageTabs(Report()->CountPages() - 1);
  } else {
    FlagModified(true);
    // Dialog controls and non-visual components are left out, so the edit-after-insert option does
    // not open an editor for them.
    if (FEditAfterInsert && !c->Is<TfrxDialogControl>() && !c->Is<TfrxDialogComponent>()) EditSelectedObject();
  }
  FWorkspace->BringToFront();
}

// ---------------------------------------------------------------- bands

void TfrxDesignerForm::InsertBandBClick(TObject*) {
  if (!Page()) return;
  TPoint at = InsertBandB->ClientToScreen({InsertBandB->Width(), 0});
  BandsPopup->Popup(at.X, at.Y);
}

void TfrxDesignerForm::BandsPopupPopup(TObject*) {
  // The bands a page holds once are offered only while it has none.
  TMenuItem* singles[] = {ReportTitleMI, ReportSummaryMI, PageHeaderMI, PageFooterMI, ColumnHeaderMI, ColumnFooterMI};
  for (TMenuItem* item : singles) {
    TClass cls = BandKindClass(static_cast<int>(item->Tag()));
    bool present = false;
    // Class types are compared for equality, so a band of a derived class does not disable the
    // item. Without a page nothing is found and the items stay enabled.
    if (Page())
      for (int i = 0; i < Page()->ObjectCount(); ++i)
        if (Page()->Objects(i)->ClassType() == cls) present = true;
    item->SetEnabled(!present);
  }
}

void TfrxDesignerForm::BandItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TfrxPage* p = Page();
  if (!item || !p) return;
  int tag = static_cast<int>(item->Tag());
  // The tag packs two values: the band kind in the last two digits and 100 added for a vertical
  // band. A tag of 104 gives kind 4, vertical; a tag of 4 gives the same kind, horizontal.
  TClass cls = BandKindClass(tag % 100);
  if (!cls) return;
  auto* band = dynamic_cast<TfrxBand*>(TfrxComponent::CreateForDesign(cls, p));
  if (!band) return;
  band->AssignNumberedName();
  bool vertical = tag >= 100;
  band->SetVertical(vertical);
  Extended size = FUnits == ruCM ? 22.68 : FUnits == ruInches ? 28.8 : FUnits == ruPixels ? 20 : 17;
  if (vertical) {
    band->SetLeft(size);
    band->SetWidth(size);
  } else {
    if (FWorkspace->FreeBands()) {
      // Stays 0 when the page has no other band. The new band is excluded from the search because
      // it was created with this page as its parent.
      Extended bottom = 0;
      for (int i = 0; i < p->ObjectCount(); ++i)
        if (auto* b = dynamic_cast<TfrxBand*>(p->Objects(i)); b && b != band)
          bottom = std::max(bottom, b->Top() + b->Height());
      Extended gy = FWorkspace->GridY();
      // Leaves room for the band's caption plus 4, then rounds to the nearest grid line: bottom
      // 100, caption 20 and step 10 give 124 / 10, rounded to 12, so 120. A step of zero would
      // divide by zero, hence the fallback to bottom.
      Extended top = gy > 0 ? std::round((bottom + FWorkspace->CaptionHeight() + 4) / gy) * gy : bottom;
      // Rounding to eight decimals removes the floating-point residue of multiplying by the grid
      // step.
      band->SetTop(std::round(top * 1e8) / 1e8);
    } else {
      // With bands not placed freely, a large Top simply sorts the new band after those above it.
      band->SetTop(10000);
    }
    band->SetHeight(size);
  }
  Objects().push_back(band);
  SelectedObjects().assign(1, band);
  FlagModified(true);
  // Called after the selection has been replaced, so that listeners see the new band, and before
  // the editor may open on it.
  NotifySelectionChanged(nullptr);
  PressSelectTool();
  if (FEditAfterInsert) EditSelectedObject();
}
