/*
 * Lets the user replace a picture while working on a copy held by the form's image control.
 * EditPicture copies the caller's picture in before showing and copies it back after OK, so a
 * cancelled dialog leaves the original untouched. Loading, pasting and clearing change the copy
 * and then call UpdateImage, which brings the status bar and the scaling in line with it.
 */
#include "report/designer/dialogs/frxEditPicture.h"

#include "core/ClassBuilder.h"
#include "report/designer/base/frxDialogFrame.h"
#include "core/Format.h"
#include "gui/Clipbrd.h"
#include "gui/ComCtrls.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/Pictures.h"
#include "gui/ToolBar.h"
#include "report/common/frxRes.h"

KELM_PUBLISH(TfrxPictureEditorForm) {
  b.Method("FormCreate", &TfrxPictureEditorForm::FormCreate);
  b.Method("FormKeyDown", &TfrxPictureEditorForm::FormKeyDown);
  b.Method("FormShow", &TfrxPictureEditorForm::FormShow);
  b.Method("LoadBClick", &TfrxPictureEditorForm::LoadBClick);
  b.Method("CopyBClick", &TfrxPictureEditorForm::CopyBClick);
  b.Method("PasteBClick", &TfrxPictureEditorForm::PasteBClick);
  b.Method("ClearBClick", &TfrxPictureEditorForm::ClearBClick);
  b.Method("OkBClick", &TfrxPictureEditorForm::OkBClick);
  b.Method("CancelBClick", &TfrxPictureEditorForm::CancelBClick);
}

void TfrxPictureEditorForm::FormCreate(TObject*) {
  SetCaption(ResourceText(4000));
  const std::pair<TToolButton*, int> hints[] = {{LoadB, 4001}, {CopyB, 4002}, {PasteB, 4003},
                                                {ClearB, 4004}, {CancelB, 2},  {OkB, 1}};
  for (auto [button, key] : hints) {
    button->SetHint(ResourceText(key));
    button->SetShowHint(true);
  }
  // Beside the size, the reason a picture shows only in part.
  if (StatusBar->Panels()->Count() < 2) StatusBar->Panels()->Add()->SetWidth(ClientWidth());
  // A graphic may learn its drawing result after UpdateImage has run, so progress events refresh
  // the status bar again.
  Image->OnProgress = MakeEvent(this, &TfrxPictureEditorForm::ImageProgress);
}

void TfrxPictureEditorForm::FormShow(TObject*) {
  ToolBar->SetImages(ReportResources()->ToolImages());
  UpdateImage();
}

// A missing graphic and an empty one are treated alike. One side being too large is enough to
// shrink: in a 300 x 300 image an 800 x 200 picture is stretched, a 100 x 100 one is not.
void TfrxPictureEditorForm::UpdateImage() {
  TPicture* p = Image->Picture();
  const bool empty = !p->Graphic() || p->Graphic()->Empty();
  StatusBar->Panels()->Items(0)->SetText(empty ? ReportResources()->TextOf("piEmpty")
                                               : Format("%d x %d", {p->Width(), p->Height()}));
  if (StatusBar->Panels()->Count() > 1) StatusBar->Panels()->Items(1)->SetText(empty ? String() : p->Graphic()->DrawError());
  // Larger pictures are shrunk into the image, smaller ones drawn at their size, centred.
  Image->SetStretch(!empty && (p->Width() > Image->Width() || p->Height() > Image->Height()));
}

void TfrxPictureEditorForm::ImageProgress(TObject*) { UpdateImage(); }

// When loading raises an error UpdateImage is not reached, so the status bar keeps its earlier
// text.
void TfrxPictureEditorForm::LoadFile(const String& FileName) {
  Image->Picture()->LoadFromFile(FileName);
  UpdateImage();
}

void TfrxPictureEditorForm::LoadBClick(TObject*) {
  TOpenDialog dialog(nullptr);
  dialog.SetOptions({});
  // The filter alternates shown text and mask, separated by bars: first the picture kinds, then
  // all files. A new extension has to go into both the text and the mask.
  dialog.SetFilter(ReportResources()->TextOf("ftPictures") + " (*.bmp " + "*.jpg " + "*.ico *.wmf *.emf)|*.bmp;" +
                   "*.jpg;" + "*.ico;*.wmf;*.emf|" + ReportResources()->TextOf("ftAllFiles") + "|*.*");
  if (dialog.Execute()) LoadFile(dialog.FileName());
}

void TfrxPictureEditorForm::CopyBClick(TObject*) {
  if (Image->Picture()->Graphic()) Clipboard()->Assign(Image->Picture());
}

void TfrxPictureEditorForm::PasteBClick(TObject*) {
  // Clipboard content without a bitmap, such as plain text, is ignored and the current picture
  // stays.
  if (!Clipboard()->HasFormat(CF_BITMAP)) return;
  Image->Picture()->Assign(Clipboard());
  UpdateImage();
}

void TfrxPictureEditorForm::ClearBClick(TObject*) {
  // Leaves the picture with no graphic at all, which UpdateImage reports as empty. If OK follows,
  // the caller's picture is emptied too.
  Image->Picture()->SetGraphic(nullptr);
  UpdateImage();
}

void TfrxPictureEditorForm::OkBClick(TObject*) { SetModalResult(mrOk); }
void TfrxPictureEditorForm::CancelBClick(TObject*) { SetModalResult(mrCancel); }

bool EditPicture(TComponent* Owner, TPicture* Picture) {
  TfrxPictureEditorForm form(Owner);
  form.InitForm();
  // Must come before ShowModal, because FormShow measures the picture through UpdateImage.
  form.Image->Picture()->Assign(Picture);
  if (form.ShowModal() != mrOk) return false;
  Picture->Assign(form.Image->Picture());
  return true;
}

void TfrxPictureEditorForm::FormKeyDown(TObject*, Word& Key, TShiftState) { DialogHelpKey(this, Key); }
