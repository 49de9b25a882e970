/*
 * Keeps a report page's paper, margins, columns and background consistent, runs a dialog page's
 * window, and links a sub-report object to the page it shows. Paper is held in millimetres, and
 * the paper setters end in UpdateDimensions, which derives the pixel size the component carries. A
 * dialog page owns its form: geometry and font go to the page first and then to the form, while
 * window events travel back through the two Bridge methods to the report's script. ShowModal calls
 * SetupForm first, so handlers are in place before the window appears. A sub-report and its page
 * point at each other, and both ends are released with care because several sub-reports may show
 * one page.
 */
#include "report/model/frxPages.h"
#include "report/model/frxModelText_p.h"

#include "core/ClassBuilder.h"
#include "core/FloatFormat.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/Canvas.h"
#include "gui/Messages.h"
#include "gui/Pictures.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"

#include <cmath>
#include <mutex>

namespace {



// The separator is fixed to a point, so the column positions written as text do not depend on the
// regional settings. The settings are built once, on the first call.
String PointFloat(Extended v) {
  static const TFormatSettings fs = [] {
    TFormatSettings f;
    f.DecimalSeparator = '.';
    return f;
  }();
  return FloatToStr(v, fs);
}

}  // namespace

// ================================================================ TfrxReportPage

KELM_PUBLISH(TfrxPage) { Published(b); }

KELM_PUBLISH(TfrxReportPage) { Published(b); }

TfrxReportPage::TfrxReportPage(TComponent* AOwner)
    : TfrxPage(AOwner),
      FColumnPositions(std::make_unique<TStringList>()),
      FBackPicture(std::make_unique<TfrxPictureView>(nullptr)),
      FHGuides(std::make_unique<TStringList>()),
      FVGuides(std::make_unique<TStringList>()) {
  // With stretching on and the aspect ratio ignored, the picture fills whatever bounds
  // PaintBackPicture gives it.
  FBackPicture->SetColor(clNone);
  FBackPicture->SetKeepAspectRatio(false);
  FBackPicture->SetStretched(true);
  SetPaperSize(9);
}

// The page's objects go while it is still a page: a sub-report on it that shows this very page
// lets go of it before the page stops being one.
TfrxReportPage::~TfrxReportPage() { Clear(); }

// For example, 210 mm * 3.77953 gives 793.70 before rounding. The millimetres stay the source; the
// pixels are recomputed from them and not read back.
void TfrxReportPage::UpdateDimensions() {
  SetWidth(RoundPx(FPaperWidth * fr01cm));
  SetHeight(RoundPx(FPaperHeight * fr01cm));
}

void TfrxReportPage::SetPaperSize(int Value) {
  FPaperSize = Value;
  // The number is stored in any case. From 256 up, or when the table does not know the number, the
  // measures and pixels stay as they were.
  if (Value >= 256) return;
  Extended w, h;
  if (!LookupPaperSize(Value, w, h)) return;
  // The table's sizes are taken as upright: 210 x 297 becomes 297 wide and 210 high in landscape.
  FPaperWidth = FOrientation == poLandscape ? h : w;
  FPaperHeight = FOrientation == poLandscape ? w : h;
  UpdateDimensions();
}

void TfrxReportPage::SetPaperWidth(Extended Value) {
  FPaperWidth = Value;
  // This drops a table number set earlier, so a caller who wants both sets PaperSize last; that in
  // turn replaces the measures with the table's.
  FPaperSize = 256;
  UpdateDimensions();
}

void TfrxReportPage::SetPaperHeight(Extended Value) {
  FPaperHeight = Value;
  FPaperSize = 256;
  UpdateDimensions();
}

// Neither the table nor the orientation is consulted, so the caller passes measures already
// turned.
void TfrxReportPage::AssignPaper(int Size, Extended Width, Extended Height) {
  FPaperSize = Size;
  FPaperWidth = Width;
  FPaperHeight = Height;
  UpdateDimensions();
}

void TfrxReportPage::SetOrientation(TPrinterOrientation Value) {
  if (FOrientation != Value) {
    std::swap(FPaperWidth, FPaperHeight);
    // Copies are needed because the margins move in a cycle. Left 10, right 20, top 30, bottom 40
    // become left 30, right 40, top 20, bottom 10 in landscape; going back restores the first set.
    Extended l = FLeftMargin, r = FRightMargin, t = FTopMargin, b = FBottomMargin;
    if (Value == poLandscape) {
      FLeftMargin = t;
      FRightMargin = b;
      FTopMargin = r;
      FBottomMargin = l;
    } else {
      FLeftMargin = b;
      FRightMargin = t;
      FTopMargin = l;
      FBottomMargin = r;
    }
    FOrientation = Value;
    UpdateDimensions();
  }
  FOrientation = Value;
}

void TfrxReportPage::TakePrinterDefaults() {
  FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = 10;
  if (TfrxCustomPrinter* p = ReportPrinters()->CurrentPrinter()) {
    // The fields are written directly: SetOrientation would swap the paper and margins once more,
    // and SetPaperWidth would turn the number into 256. Without a current printer only the margins
    // change.
    FPaperSize = p->DefaultPaperSize;
    FPaperWidth = p->DefaultPaperWidth;
    FPaperHeight = p->DefaultPaperHeight;
    FOrientation = p->DefaultOrientation;
    // A device measures its sheet in whole pixels (A4 at 300 dpi: 209.97 mm). A paper of the
    // table takes the table's size, as loading the page gives it, so a saved page comes back
    // the same and the designer's first undo does not change it.
    Extended w, h;
    if (FPaperSize < 256 && LookupPaperSize(FPaperSize, w, h)) {
      FPaperWidth = FOrientation == poLandscape ? h : w;
      FPaperHeight = FOrientation == poLandscape ? w : h;
    }
  }
  UpdateDimensions();
}

void TfrxReportPage::SetColumns(int Value) {
  // A column list as long as an absurd count is not built: the value is refused.
  if (Value < 0 || Value > 256) throw EPropertyError(ReportResources()->TextOf("prInvProp"));
  FColumns = Value;
  // Old positions go even for zero columns, while FColumnWidth then keeps its last value.
  FColumnPositions->Clear();
  if (Value <= 0) return;
  // Paper 210 with margins of 10 and two columns gives a width of 95 mm and the positions 0 and
  // 95. A ColumnWidth or ColumnPositions of one's own must therefore be set after Columns.
  FColumnWidth = (FPaperWidth - FLeftMargin - FRightMargin) / Value;
  for (int i = 0; i < Value; ++i) FColumnPositions->Add(PointFloat(i * FColumnWidth));
}

void TfrxReportPage::SetColumnPositions(TStrings* Value) { FColumnPositions->Assign(Value); }

// Picture, colour and frame of the page live in the one background view; the page keeps no copies
// of its own.
TPicture* TfrxReportPage::BackPicture() const { return FBackPicture->Picture(); }
void TfrxReportPage::SetBackPicture(TPicture* Value) { FBackPicture->SetPicture(Value); }
TColor TfrxReportPage::Color() const { return FBackPicture->Color(); }
void TfrxReportPage::SetColor(TColor Value) { FBackPicture->SetColor(Value); }
TfrxFrame* TfrxReportPage::Frame() const { return FBackPicture->Frame(); }
void TfrxReportPage::SetFrame(TfrxFrame* Value) { FBackPicture->SetFrame(Value); }

void TfrxReportPage::PaintBackPicture(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                      Extended OffsetY) {
  // The bounds are unscaled and start at zero; the margins enter through the offset. A left margin
  // of 10 mm at scale 2 shifts the picture by 75.59 pixels plus OffsetX.
  FBackPicture->SetBounds(0, 0, PrintableWidth(), PrintableHeight());
  FBackPicture->DrawOnCanvas(Canvas, ScaleX, ScaleY, FLeftMargin * fr01cm * ScaleX + OffsetX,
                             FTopMargin * fr01cm * ScaleY + OffsetY);
}

void TfrxReportPage::SetDataSet(TfrxDataSet* Value) { BindDataSet(this, FDataSet, FDataSetName, Value); }

String TfrxReportPage::DataSetName() const { return BoundDataSetName(FDataSet, FDataSetName); }

void TfrxReportPage::SetDataSetName(const String& Value) { BindDataSetName(this, FDataSet, FDataSetName, Value); }

void TfrxReportPage::SetHGuides(TStrings* Value) { FHGuides->Assign(Value); }
void TfrxReportPage::SetVGuides(TStrings* Value) { FVGuides->Assign(Value); }

void TfrxReportPage::RemoveGuides() {
  FHGuides->Clear();
  FVGuides->Clear();
}

// Looks at direct children only, in their stored order; objects inside a band are not searched.
TfrxComponent* TfrxReportPage::FindBandOfClass(TClass Class) const {
  for (int i = 0; i < ObjectCount(); ++i)
    if (Objects(i)->InheritsFrom(Class)) return Objects(i);
  return nullptr;
}

String TfrxReportPage::DisplayTypeName() const { return TypeName("obRepPage", "Report page"); }

void TfrxReportPage::ArrangeAlignedChildren() {
  // The page takes the size of its printable area for the time of the layout, so that children
  // align within the margins and not to the paper's edge.
  SetWidth(PrintableWidth());
  SetHeight(PrintableHeight());
  TfrxPage::ArrangeAlignedChildren();
  for (int i = 0; i < ObjectCount(); ++i) {
    auto* band = dynamic_cast<TfrxBand*>(Objects(i));
    if (!band) continue;
    // A band reaches from its own position to the far edge of the printable area. It is sized
    // before its children are arranged, since they align to it.
    if (band->Vertical()) band->SetHeight(PrintableHeight() - band->Top());
    else band->SetWidth(Width() - band->Left());
    band->ArrangeAlignedChildren();
  }
  // Puts the full paper size back; without it the page would stay shrunk by its margins.
  UpdateDimensions();
}

void TfrxReportPage::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxPage::Notification(AComponent, Operation);
  // Avoids a dangling pointer when the data set is destroyed. FDataSetName is not touched here.
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}


// ================================================================ dialog pages

KELM_PUBLISH(TfrxDialogForm) { b.Method("FormCloseQuery", &TfrxDialogForm::FormCloseQuery); }

// The owner is only asked for its Tag; the dialog page holds the form through a unique_ptr, so no
// second owner may delete it.
TfrxDialogForm::TfrxDialogForm(TComponent* AOwner) : TForm(nullptr), FThreadSafe(AOwner && AOwner->Tag() == 318) {}

void TfrxDialogForm::FormCloseQuery(TObject*, bool& CanClose) { CanClose = false; }

void TfrxDialogForm::WndProc(TMessage& Message) {
  // The form handles the message first, so the handlers below run after it has been processed.
  TForm::WndProc(Message);
  if (Message.Msg == WM_EXITSIZEMOVE && OnModify) OnModify(this);
  if ((Message.Msg == WM_MOVE || Message.Msg == WM_SIZE) && OnPlaced) OnPlaced(this);
}

KELM_PUBLISH(TfrxDialogPage) { Published(b); }

TfrxDialogPage::TfrxDialogPage(TComponent* AOwner) : TfrxPage(AOwner) {
  FForm = std::make_unique<TfrxDialogForm>(this);
  // A thread-safe form starts from the defaults; any other reads its layout.
  if (!FForm->ThreadSafe()) FForm->InitForm();
  FForm->SetKeyPreview(true);
  FForm->Font()->SetName("Tahoma");
  FForm->Font()->SetSize(8);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
}

TfrxDialogPage::~TfrxDialogPage() {
  // The mutex is recursive, so a thread that already holds the report lock can destroy a page
  // without blocking itself.
  std::lock_guard<std::recursive_mutex> hold(ReportLock());
  // Must come before the form is released, while the window the controls sit on still exists.
  TfrxComponent::Clear();  // the controls on the form go with their objects
  FForm.reset();
}

TWinControl* TfrxDialogPage::DialogForm() const { return FForm.get(); }

String TfrxDialogPage::Caption() const { return FForm->Caption(); }
void TfrxDialogPage::SetCaption(const String& Value) { FForm->SetCaption(Value); }
TColor TfrxDialogPage::Color() const { return FForm->Color(); }
void TfrxDialogPage::SetColor(TColor Value) { FForm->SetColor(Value); }

void TfrxDialogPage::SetLeft(Extended Value) {
  TfrxPage::SetLeft(Value);
  // The page keeps the fractional value and the form gets whole pixels. FForm is null while the
  // form is still being constructed and once it is released, hence the test here and in the
  // setters below.
  if (FForm) FForm->SetLeft(RoundPx(Left()));
}
void TfrxDialogPage::SetTop(Extended Value) {
  TfrxPage::SetTop(Value);
  if (FForm) FForm->SetTop(RoundPx(Top()));
}
void TfrxDialogPage::SetWidth(Extended Value) {
  TfrxPage::SetWidth(Value);
  if (FForm) FForm->SetWidth(RoundPx(Width()));
}
void TfrxDialogPage::SetHeight(Extended Value) {
  TfrxPage::SetHeight(Value);
  if (FForm) FForm->SetHeight(RoundPx(Height()));
}

void TfrxDialogPage::PropagateFont() {
  TfrxPage::PropagateFont();
  if (FForm) FForm->Font()->Assign(Font());
}

String TfrxDialogPage::DisplayTypeName() const { return TypeName("obDlgPage", "Dialog form"); }

void TfrxDialogPage::BridgeNotify(const String& Procedure) {
  // A dialog shows only while its report runs or its script shows it: the events always fire.
  if (TfrxReport* report = FindParentReport(); report && !Procedure.empty()) report->RunScriptEvent(this, Procedure, true);
}

// True means that a report and a procedure name were there, so the caller may read Params back; it
// does not tell what the script did.
bool TfrxDialogPage::BridgeParams(const String& Procedure, Variant& Params) {
  TfrxReport* report = FindParentReport();
  if (!report || Procedure.empty()) return false;
  report->RunScriptEventWithParams(Procedure, Params, true);
  return true;
}

void TfrxDialogPage::SetupForm() {
  if (FForm->Visible()) FForm->Hide();
  FForm->SetPosition(FPosition);
  FForm->SetWindowState(FWindowState);
  // The window's events run the page's script procedures; this replaces the form's own
  // refusal to close.
  auto notify = [this](const String* Procedure) { return TNotifyEvent::Lambda([this, Procedure](TObject*) { BridgeNotify(*Procedure); }); };
  // Each handler holds the address of the page's name field and reads it when the event fires, so
  // a procedure assigned later takes effect without another SetupForm.
  FForm->OnActivate = notify(&FOnActivate);
  FForm->OnClick = notify(&FOnClick);
  FForm->OnDeactivate = notify(&FOnDeactivate);
  FForm->OnHide = notify(&FOnHide);
  // Buttons learn which control has the focus before the script sees the window.
  FForm->OnShow = TNotifyEvent::Lambda([this](TObject*) {
    FForm->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(FForm->ActiveControl()));
    BridgeNotify(FOnShow);
  });
  FForm->OnResize = notify(&FOnResize);
  FForm->OnCloseQuery = TCloseQueryEvent::Lambda([this](TObject*, bool& CanClose) {
    // Element 0 is the page, element 1 the answer the script may change. With no procedure to run,
    // CanClose keeps the value it came with.
    Variant params = VarArrayOf({Variant(HandleOf(this)), Variant(CanClose)});
    if (BridgeParams(FOnCloseQuery, params)) CanClose = params.GetElement({1}).AsBoolean();
  });
  auto key = [this](const String* Procedure) {
    return TKeyEvent::Lambda([this, Procedure](TObject*, Word& Key, TShiftState Shift) {
      Variant params = VarArrayOf({Variant(HandleOf(this)), Variant(static_cast<int>(Key)),
                                   Variant(static_cast<int>(Shift.Bits()))});
      // Only the key is read back; changes the script makes to the shift state are dropped.
      if (BridgeParams(*Procedure, params)) Key = static_cast<Word>(params.GetElement({1}).AsInteger());
    });
  };
  FForm->OnKeyDown = key(&FOnKeyDown);
  FForm->OnKeyUp = key(&FOnKeyUp);
  FForm->OnKeyPress = TKeyPressEvent::Lambda([this](TObject*, Char& Key) {
    String typed;
    AppendUtf8(typed, Key);
    // The script sees the character as a UTF-8 string. On return the first character counts: "ab"
    // gives 'a', and an empty string gives 0.
    Variant params = VarArrayOf({Variant(HandleOf(this)), Variant(typed)});
    if (BridgeParams(FOnKeyPress, params)) {
      String text = VarToStr(params.GetElement({1}));
      std::size_t pos = 0;
      Key = text.empty() ? Char(0) : DecodeUtf8(text, pos);
    }
  });
}

int TfrxDialogPage::ShowModal() {
  SetupForm();
  FForm->SetBorderStyle(FBorderStyle);
  FForm->SetFormStyle(fsNormal);
  // Runs on every way out, also when ShowModal throws, so the stay-on-top style is restored in
  // either case.
  TScopeExit onTop([this] { FForm->SetFormStyle(fsStayOnTop); });
  return FForm->ShowModal();
}

TModalResult TfrxDialogPage::ModalResult() const { return FForm->ModalResult(); }
void TfrxDialogPage::SetModalResult(TModalResult Value) { FForm->SetModalResult(Value); }

// ================================================================ sub-reports

KELM_PUBLISH(TfrxSubreport) { Published(b); }

TfrxSubreport::TfrxSubreport(TComponent* AOwner) : TfrxView(AOwner) {
  Frame()->SetTyp(TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetColor(clSilver);
}

TfrxSubreport::~TfrxSubreport() {
  // Another sub-report that shows the same page keeps it.
  if (FPage && FPage->SubreportOwner() == this) FPage->SetSubreportOwner(nullptr);
}

void TfrxSubreport::SetPage(TfrxReportPage* Value) {
  // The old page is let go while FPage still points to it. The owner test matters when two
  // sub-reports show one page: the last one set is the owner, and the other must not clear that
  // link.
  if (FPage && FPage->SubreportOwner() == this) FPage->SetSubreportOwner(nullptr);
  AssignReference<TfrxReportPage>(this, FPage, Value);
  // A null Value simply leaves the object without a page.
  if (FPage) FPage->SetSubreportOwner(this);
}

void TfrxSubreport::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxView::Notification(AComponent, Operation);
  // The page is going away, so its owner link is left alone and only the pointer is dropped.
  if (Operation == opRemove && AComponent == FPage) FPage = nullptr;
}

String TfrxSubreport::DisplayTypeName() const { return TypeName("obSubRep", "Subreport object"); }

void TfrxSubreport::DrawOnCanvas(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                 Extended OffsetY) {
  TfrxView::DrawOnCanvas(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  if (!Canvas) return;
  Canvas->Font()->Assign(Font());
  // A clear brush keeps the text from painting a box over the background just drawn.
  Canvas->Brush()->SetStyle(bsClear);
  // The inset of 2 pixels is the same at any scale.
  Canvas->TextOut(PixelLeft() + 2, PixelTop() + 2, Name());
}
