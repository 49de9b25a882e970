// A report built in code and the designer window opened on it, freed after each test.
#pragma once

#include "gui/Application.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/model/frxClass.h"
#include "report/model/frxPages.h"

#include <gtest/gtest.h>

#include <memory>

class DesignerWindowFixture : public ::testing::Test {
protected:
  void SetUp() override { Report = std::make_unique<TfrxReport>(nullptr); }
  void TearDown() override {
    // The window goes before the report it was opened on. A test that opened none leaves W null,
    // and deleting null does nothing.
    delete W;
    W = nullptr;
    Report.reset();
    Application->ProcessMessages();
  }

  TfrxReportPage* AddPage(const String& Name) {
    auto* p = new TfrxReportPage(Report.get());
    p->SetParent(Report.get());
    p->SetName(Name);
    p->TakePrinterDefaults();
    return p;
  }
  template <class T> T* Add(TfrxComponent* Parent, const String& Name, double L, double T_, double Wd, double H) {
    auto* c = new T(Parent);
    c->SetParent(Parent);
    c->SetName(Name);
    c->SetBounds(L, T_, Wd, H);
    return c;
  }

  std::unique_ptr<TfrxReport> Report;
  // A test stores the window it opens here and TearDown deletes it, so a test that frees the
  // window itself must set this back to null.
  TfrxDesignerForm* W = nullptr;
};
