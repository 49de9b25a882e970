/*
 * Keeps a text format on a private memo without an owner, filled by Reset or Take and copied out
 * by ApplyTo.
 */
#include "report/designer/base/frxSampleFormat.h"

#include "report/designer/base/frxDesgn.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxMemoView.h"

TSampleFormat::TSampleFormat() { Reset(); }

TSampleFormat::~TSampleFormat() = default;

void TSampleFormat::Reset() {
  // Replaces the memo, so a pointer taken earlier from Memo() is no longer valid.
  FMemo = std::make_unique<TfrxMemoView>(nullptr);
  if (TfrxDesigner* d = TfrxDesigner::Current()) {
    FMemo->SetFont(d->DefaultFont());
    FMemo->SetRTLReading(d->RTLLanguage());
  }
}

void TSampleFormat::Take(TfrxComponent* Source) {
  if (Source) FMemo->Assign(Source);
  else Reset();
  // Assign can bring the source's link along; a remembered format must not refer to another memo.
  FMemo->SetFlowTo(nullptr);
}

void TSampleFormat::ApplyTo(TfrxCustomMemoView* Target) const {
  if (!Target) return;
  Target->SetColor(FMemo->Color());
  if (!Target->Is<TfrxDMPMemoView>()) Target->SetFont(FMemo->Font());
  Target->SetFrame(FMemo->Frame());
  Target->SetBrushStyle(FMemo->BrushStyle());
  Target->SetHAlign(FMemo->HAlign());
  Target->SetVAlign(FMemo->VAlign());
  Target->SetLineSpacing(FMemo->LineSpacing());
  Target->SetParentFont(FMemo->ParentFont());
  Target->SetRTLReading(FMemo->RTLReading());
}
