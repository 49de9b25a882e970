// The designer window's formatting commands (fonts, text alignment, frames, colours, rotation,
// dot-matrix styles, fit to grid) and the alignment palette.
#include "report/designer/window/frxDesignerForm.h"

#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/window/frxDesignerCommands.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/dialogs/frxEditHighlight.h"
#include "report/designer/base/frxSampleFormat.h"
#include "report/model/frxBands.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/common/frxUtils.h"
#include "report/model/frxView.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/SysUtils.h"
#include "gui/Dialogs.h"
#include "gui/Menus.h"
#include "gui/ToolBar.h"

#include <algorithm>
#include <cmath>
#include <functional>

// Turns clicks on the tool buttons, combo boxes and menu items into changes of the selected
// objects. ToolButtonClick finds the command behind the sender and ApplyFormat carries it out on
// each object in turn. Colours and line styles take a detour: the click stores the command in
// FPickerCommand and opens a picker, whose choice is stored in a field before it re-enters
// ToolButtonClick. The palette works apart from this, mostly measuring against the first selected
// object, so the order of selection matters. The handlers are registered here under their names.
void TfrxDesignerForm::PublishFormatting(TClassBuilder<TfrxDesignerForm>& b) {
  b.Method("ToolButtonClick", &TfrxDesignerForm::ToolButtonClick);
  b.Method("AlignButtonClick", &TfrxDesignerForm::AlignButtonClick);
  b.Method("HighlightBClick", &TfrxDesignerForm::HighlightBClick);
  b.Method("ColorButtonClick", &TfrxDesignerForm::ColorButtonClick);
  b.Method("FrameStyleBClick", &TfrxDesignerForm::FrameStyleBClick);
  b.Method("SampleFormatBClick", &TfrxDesignerForm::SampleFormatBClick);
}

namespace {
// Null means the object has no frame, and callers must test for it. Otherwise the frame is edited
// in place through the pointer.
TfrxFrame* FrameOfObject(TfrxComponent* C) {
  if (auto* v = dynamic_cast<TfrxView*>(C)) return v->Frame();
  if (auto* p = dynamic_cast<TfrxReportPage*>(C)) return p->Frame();
  return nullptr;
}

// The result points at the caller's Scratch, which holds a copy: a change reaches the object only
// when it is handed to SetDMPStyles. Null means the object has no such styles.
TfrxDMPFontStyles* DMPStylesOf(TfrxComponent* C, TfrxDMPFontStyles& Scratch) {
  if (auto* m = dynamic_cast<TfrxDMPMemoView*>(C)) Scratch = m->FontStyle();
  else if (auto* l = dynamic_cast<TfrxDMPLineView*>(C)) Scratch = l->FontStyle();
  else if (auto* p = dynamic_cast<TfrxDMPPage*>(C)) Scratch = p->FontStyle();
  else return nullptr;
  return &Scratch;
}

// Must know the same three classes as DMPStylesOf. A class added only there would have its change
// dropped here without a word.
void SetDMPStyles(TfrxComponent* C, TfrxDMPFontStyles Styles) {
  if (auto* m = dynamic_cast<TfrxDMPMemoView*>(C)) m->SetFontStyle(Styles);
  else if (auto* l = dynamic_cast<TfrxDMPLineView*>(C)) l->SetFontStyle(Styles);
  else if (auto* p = dynamic_cast<TfrxDMPPage*>(C)) p->SetFontStyle(Styles);
}

// Rounds to the nearest multiple: with step 8, 13 gives 16 and 3 gives 0. A step of zero or less
// returns the value as it is, which also avoids dividing by zero.
Extended Snap(Extended Value, Extended Step) { return Step > 0 ? std::round(Value / Step) * Step : Value; }
}  // namespace

void TfrxDesignerForm::ToolButtonClick(TObject* Sender) {
  // The flag is set while the designer fills its own controls. Without this test their change
  // events would be applied to the selection as if the user had made them.
  if (FUpdatingControls) return;
  const TfrxDesignerCommand* command = CommandOf(Sender);
  // A picker reports for the button that opened it.
  if (!command && dynamic_cast<TfrxCustomSelector*>(Sender)) command = FPickerCommand;
  if (!command || command->Format == TfrxFormatCommand::None) return;
  ApplyFormat(*command, Sender);
}

// All input is read before the loop, so a cancelled dialog or a bad number leaves every object
// untouched. The loop then applies one command to each object that may be modified.
void TfrxDesignerForm::ApplyFormat(const TfrxDesignerCommand& Command, TObject* Sender) {
  using F = TfrxFormatCommand;
  const F format = Command.Format;
  auto* button = dynamic_cast<TToolButton*>(Sender);
  // A sender that is not a tool button counts as not pressed.
  bool down = button && button->Down();

  // The font dialog works on the first object's font; every selected object takes the result.
  std::unique_ptr<TFont> chosen;
  if (format == F::FontDialog) {
    if (SelectedObjects().empty() || !SelectedObjects().front()->Font()) return;
    TFontDialog dialog(nullptr);
    dialog.Font()->Assign(SelectedObjects().front()->Font());
    if (!dialog.Execute()) return;
    // The dialog is gone at the end of this block, so its font is copied out for the loop.
    chosen = std::make_unique<TFont>();
    chosen->Assign(dialog.Font());
  }
  int fontSize = 0;
  if (format == F::FontSize) fontSize = StrToInt(FontSizeCB->Text());  // not a number: the conversion error, nothing changed
  // The box is read only for this command, so unusable text in it cannot disturb the others.
  Extended frameWidth = format == F::FrameWidth ? StrToFloatAnySep(FrameWidthCB->Text()) : 0;
  int angle = 0;
  // The menu items carry their angle in HelpContext; any other sender gives 0.
  if (auto* item = dynamic_cast<TMenuItem*>(Sender); item && format == F::Rotation) angle = item->HelpContext();
  bool checked = false;
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) checked = item->Checked();

  bool changed = false, styleCleared = false;
  for (TfrxComponent* c : SelectedObjects()) {
    // If every selected object is skipped here, changed stays false and the report is not marked
    // as modified.
    if (c->Restrictions().Contains(rfDontModify)) continue;
    changed = true;
    TFont* font = c->Font();
    auto* memo = dynamic_cast<TfrxCustomMemoView*>(c);
    TfrxFrame* frame = FrameOfObject(c);
    switch (format) {
      case F::FontName: if (font) font->SetName(FontNameCB->Text()); break;
      case F::FontSize: if (font) font->SetSize(fontSize); break;
      case F::FontStyle:
        if (font) {
          TFontStyles st = font->Style();
          // Arg is a plain number whose meaning depends on the command's format: a font style
          // here, a frame side or a dot-matrix style further down.
          const auto s = static_cast<TFontStyle>(Command.Arg);
          if (down) st += s;
          else st -= s;
          font->SetStyle(st);
        }
        break;
      case F::FontColor: if (font) font->SetColor(FPickedColor); break;
      case F::HAlign:
        if (memo) {
          // The buttons' state decides, not the command's argument. With none of them down the
          // object keeps its alignment.
          if (TextAlignLeftB->Down()) memo->SetHAlign(haLeft);
          else if (TextAlignCenterB->Down()) memo->SetHAlign(haCenter);
          else if (TextAlignRightB->Down()) memo->SetHAlign(haRight);
          else if (TextAlignBlockB->Down()) memo->SetHAlign(haBlock);
        }
        break;
      case F::VAlign:
        if (memo) {
          if (TextAlignTopB->Down()) memo->SetVAlign(vaTop);
          else if (TextAlignMiddleB->Down()) memo->SetVAlign(vaCenter);
          else if (TextAlignBottomB->Down()) memo->SetVAlign(vaBottom);
        }
        break;
      case F::FrameLine:
        if (frame) {
          // The set is read, changed by one side and written back, so the other sides of each
          // object stay as they were.
          TfrxFrameTypes typ = frame->Typ();
          const auto t = static_cast<TfrxFrameType>(Command.Arg);
          if (down) typ += t;
          else typ -= t;
          frame->SetTyp(typ);
        }
        break;
      case F::FrameAll: if (frame) frame->SetTyp({ftLeft, ftRight, ftTop, ftBottom}); break;
      case F::FrameNone: if (frame) frame->SetTyp({}); break;
      case F::FillColor:
        if (auto* v = dynamic_cast<TfrxView*>(c)) v->SetColor(FPickedColor);
        else if (auto* rp = dynamic_cast<TfrxReportPage*>(c)) rp->SetColor(FPickedColor);
        else if (auto* dp = dynamic_cast<TfrxDialogPage*>(c)) {
          dp->SetColor(FPickedColor);
          // The workspace keeps its own copy of the page colour, otherwise set only when the page
          // is shown, so it has to be told as well.
          FWorkspace->SetPageColor(FPickedColor);
        } else if (auto* dc = dynamic_cast<TfrxDialogControl*>(c)) dc->SetColor(FPickedColor);
        break;
      case F::FrameColor: if (frame) frame->SetColor(FPickedColor); break;
      case F::FrameStyle: if (frame) frame->SetStyle(FPickedFrameStyle); break;
      case F::FrameWidth: if (frame) frame->SetWidth(frameWidth); break;
      case F::Rotation: if (memo) memo->SetRotation(angle); break;
      case F::FitToGrid: {
        Extended gx = FWorkspace->GridX(), gy = FWorkspace->GridY();
        // Position and size are rounded separately, not the right and bottom edges. With a grid of
        // 8, left 13 and width 13 become 16 and 16, so the right edge lands on 32 although 26
        // alone would round to 24.
        Extended w = Snap(c->Width(), gx), h = Snap(c->Height(), gy);
        // An object never shrinks to nothing: a zero size becomes one grid step.
        c->SetBounds(Snap(c->Left(), gx), Snap(c->Top(), gy), w == 0 ? gx : w, h == 0 ? gy : h);
        break;
      }
      case F::Shadow: if (frame) frame->SetDropShadow(down); break;
      case F::Style:
        // The first entry of the box stands for "no style" and is stored as an empty name.
        if (memo) memo->SetStyle(StyleCB->ItemIndex() == 0 ? String() : StyleCB->Text());
        break;
      case F::DMPStyle: {
        TfrxDMPFontStyles scratch;
        if (TfrxDMPFontStyles* st = DMPStylesOf(c, scratch)) {
          const auto s = static_cast<TfrxDMPFontStyle>(Command.Arg);
          // A checked item means the style is on, so the click takes it off. The one check mark
          // decides for the whole selection, which therefore ends up uniform.
          if (checked) *st -= s;
          else *st += s;
          SetDMPStyles(c, *st);
        }
        break;
      }
      case F::FontDialog: if (font && chosen) font->Assign(chosen.get()); break;
      case F::None: break;
    }
    // A text object whose look was changed by hand no longer follows its style.
    if (memo && FormatClearsStyle(format)) {
      // FormatClearsStyle must be false for the Style command, or the name set in the switch would
      // be wiped at once.
      memo->SetStyle("");
      styleCleared = true;
    }
  }
  // The style box then shows "no style", once for the whole selection.
  if (styleCleared && StyleCB->Items()->Count() > 0) StyleCB->SetItemIndex(0);
  if (changed) {
    FModifiedBy = this;
    FlagModified(true);
    if (FormatRefreshesControls(format)) UpdateControls();
  }
  // Focus goes back to the page even if nothing changed, so that the next keys do not land in a
  // combo box.
  if (ScrollBox->CanFocus() && Visible()) ScrollBox->SetFocus();
}

// ---------------------------------------------------------------- pickers

namespace {
// The colour a picker starts from: the first selected view's font, fill or frame colour.
TColor PresetColor(const std::vector<TfrxComponent*>& Selection, TfrxFormatCommand Format) {
  // Only the front object is asked; an empty selection or a page at the front gives black.
  auto* view = Selection.empty() ? nullptr : dynamic_cast<TfrxView*>(Selection.front());
  if (!view) return clBlack;
  switch (Format) {
    case TfrxFormatCommand::FontColor: return view->Font()->Color();
    case TfrxFormatCommand::FillColor: return view->Color();
    case TfrxFormatCommand::FrameColor: return view->Frame()->Color();
    default: return clBlack;
  }
}
}  // namespace

void TfrxDesignerForm::ColorButtonClick(TObject* Sender) {
  auto* invoker = dynamic_cast<TControl*>(Sender);
  if (!invoker) return;
  // Stored now because the choice arrives later, with the picker as sender instead of this button.
  FPickerCommand = CommandOf(invoker);
  auto* picker = new TfrxColorSelector(invoker);
  picker->SetSelectedColor(PresetColor(SelectedObjects(), FPickerCommand ? FPickerCommand->Format : TfrxFormatCommand::None));
  picker->OnSelect = MakeEvent(this, &TfrxDesignerForm::ColorPicked);
}

void TfrxDesignerForm::FrameStyleBClick(TObject* Sender) {
  auto* invoker = dynamic_cast<TControl*>(Sender);
  if (!invoker) return;
  FPickerCommand = CommandOf(invoker);
  auto* picker = new TfrxLineSelector(invoker);
  picker->OnSelect = MakeEvent(this, &TfrxDesignerForm::FrameStylePicked);
}

void TfrxDesignerForm::ColorPicked(TObject* Sender) {
  auto* picker = dynamic_cast<TfrxColorSelector*>(Sender);
  if (!picker) return;
  // Must be stored before ToolButtonClick runs, since ApplyFormat takes the colour from this
  // field.
  FPickedColor = picker->SelectedColor();
  ToolButtonClick(picker);
}

void TfrxDesignerForm::FrameStylePicked(TObject* Sender) {
  auto* picker = dynamic_cast<TfrxLineSelector*>(Sender);
  if (!picker) return;
  FPickedFrameStyle = static_cast<TfrxFrameStyle>(picker->SelectedStyle());
  ToolButtonClick(picker);
}

// ---------------------------------------------------------------- sample format

void TfrxDesignerForm::SampleFormatBClick(TObject*) {
  if (SelectedObjects().empty()) return;
  TfrxComponent* first = SelectedObjects().front();
  // Only the first selected object counts. If it is neither a page nor a text object, the sample
  // stays as it was.
  if (dynamic_cast<TfrxPage*>(first)) FSampleFormat->Take(nullptr);
  else if (dynamic_cast<TfrxCustomMemoView*>(first)) FSampleFormat->Take(first);
}

// ---------------------------------------------------------------- highlight

void TfrxDesignerForm::HighlightBClick(TObject*) {
  if (SelectedObjects().empty()) return;
  auto* first = dynamic_cast<TfrxCustomMemoView*>(SelectedObjects().front());
  // The dialog edits the first object; if it is not confirmed, the others are left alone and
  // nothing is marked as modified.
  if (!first || !EditHighlight(this, first)) return;
  // The other selected text objects take the same highlight.
  for (TfrxComponent* c : SelectedObjects())
    if (auto* memo = dynamic_cast<TfrxMemoView*>(c); memo && memo != first) memo->SetHighlight(first->Highlight());
  FlagModified(true);
}

// ---------------------------------------------------------------- alignment palette

void TfrxDesignerForm::SpreadSelection(bool Vertical) {
  // Sorting a copy keeps the selection's own order, whose first object is the reference for the
  // other palette commands.
  std::vector<TfrxComponent*> objects(SelectedObjects());
  if (objects.size() < 3) return;
  auto edge = [&](TfrxComponent* c) { return Vertical ? c->Top() : c->Left(); };
  // Sorted by the edges' values: a text key would put 10000 before 9999.
  std::stable_sort(objects.begin(), objects.end(),
                   [&](TfrxComponent* a, TfrxComponent* b) { return std::round(edge(a)) < std::round(edge(b)); });
  // The outermost objects stay and the edges between them are spaced evenly, whatever the sizes:
  // edges 0, 5, 40 and 90 give a step of 30 and become 0, 30, 60 and 90.
  Extended step = (edge(objects.back()) - edge(objects.front())) / static_cast<Extended>(objects.size() - 1);
  for (std::size_t i = 1; i + 1 < objects.size(); ++i) {
    // The previous object has already been moved, so the steps add up from the first edge.
    Extended e = edge(objects[i - 1]) + step;
    if (Vertical) objects[i]->SetTop(e);
    else objects[i]->SetLeft(e);
  }
}

void TfrxDesignerForm::AlignButtonClick(TObject* Sender) {
  std::vector<TfrxComponent*>& s = SelectedObjects();
  if (s.empty()) return;
  TfrxComponent* f = s.front();
  // Runs Do on all but the first object, which is the reference and never changes. SizeCommand
  // chooses which restriction exempts an object.
  auto others = [&](bool SizeCommand, const std::function<void(TfrxComponent*)>& Do) {
    if (s.size() < 2) return;
    for (std::size_t i = 1; i < s.size(); ++i) {
      TfrxComponent* o = s[i];
      if (o->Restrictions().Contains(SizeCommand ? rfDontSize : rfDontMove)) continue;
      Do(o);
    }
  };
  // Top counts from the parent and AbsTop from the page, so objects in different bands can be
  // lined up. With the reference at 150, an object with Top 20 and AbsTop 120 gets 150 - 120 + 20
  // = 50.
  auto absAlign = [&](bool Bottoms) {
    others(false, [&](TfrxComponent* o) {
      Extended fAbs = f->AbsTop() + (Bottoms ? f->Height() - o->Height() : 0);
      if (std::fabs(o->Top() - o->AbsTop()) < 0.0001) o->SetTop(fAbs);
      else o->SetTop(fAbs - o->AbsTop() + o->Top());
    });
  };
  // Unlike the other commands this one moves the first object too, each within its own room, and
  // needs no second object.
  auto centre = [&](bool Vertical) {
    for (TfrxComponent* c : s) {
      if (!c->Is<TfrxView>() || c->Restrictions().Contains(rfDontMove)) continue;
      Extended room;
      // A band's size is used as it is, while the workspace is measured at the current zoom and
      // must be divided by it: 1500 at scale 1.5 is 1000, which puts an object 200 wide at 400.
      if (auto* band = dynamic_cast<TfrxBand*>(c->Parent())) room = Vertical ? band->Height() : band->Width();
      else room = (Vertical ? FWorkspace->Height() : FWorkspace->Width()) / FScale;
      if (Vertical) c->SetTop((room - c->Height()) * 0.5);
      else c->SetLeft((room - c->Width()) * 0.5);
    }
  };
  // The button is recognised by identity, and an unknown sender leaves before the report is marked
  // as modified.
  if (Sender == AlignLeftsB) others(false, [&](TfrxComponent* o) { o->SetLeft(f->Left()); });
  else if (Sender == AlignRightsB) others(false, [&](TfrxComponent* o) { o->SetLeft(f->Left() + f->Width() - o->Width()); });
  else if (Sender == AlignHorzCentersB)
    others(false, [&](TfrxComponent* o) { o->SetLeft(f->Left() + f->Width() / 2 - o->Width() / 2); });
  else if (Sender == AlignTopsB) absAlign(false);
  else if (Sender == AlignBottomsB) absAlign(true);
  else if (Sender == AlignVertCentersB)
    others(false, [&](TfrxComponent* o) { o->SetTop(f->Top() + f->Height() / 2 - o->Height() / 2); });
  else if (Sender == SpaceHorzB) SpreadSelection(false);
  else if (Sender == SpaceVertB) SpreadSelection(true);
  else if (Sender == CenterHorzB) centre(false);
  else if (Sender == CenterVertB) centre(true);
  else if (Sender == SameWidthB) others(true, [&](TfrxComponent* o) { o->SetWidth(f->Width()); });
  else if (Sender == SameHeightB) others(true, [&](TfrxComponent* o) { o->SetHeight(f->Height()); });
  else return;
  FlagModified(true);
}
