/*
 * Answers a workbook import's late-bound calls by name, with a parsed workbook behind them. A
 * caller first turns a member name into a number, then invokes that number on the same object; the
 * handler found there either returns a value or wraps the next object down, from application to
 * workbook, sheet and cell. Objects share one immutable sheet through counted pointers, so a cell
 * or range obtained earlier stays readable after its workbook is closed. Errors raised in handlers
 * leave as result codes with a description.
 */
#include "core/SpreadsheetServer.h"

#include "core/ComObj.h"
#include "core/Spreadsheet.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A stand-in object: its members are a table of names and handlers that take the arguments
// in their written order.
class TStandIn : public TAutomationObject {
public:
  using TMember = std::function<void(Word Flags, const std::vector<Variant>& Args, Variant* Result)>;

  // The number handed out is the member's position in this object's table, so it means nothing to
  // an object of another class. Names match without regard to case.
  HRESULT GetIDsOfNames(const String& Name, int& DispId) override {
    for (std::size_t i = 0; i < FMembers.size(); ++i)
      if (SameText(Name, FMembers[i].first)) {
        DispId = static_cast<int>(i);
        return 0;
      }
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT Invoke(int DispId, Word Flags, const TDispParams& Params, Variant* Result, TExcepInfo& Info) override {
    if (DispId < 0 || std::size_t(DispId) >= FMembers.size()) return DISP_E_MEMBERNOTFOUND;
    // Dispatch parameters arrive last argument first; reversing them lets Item(2, 5) reach its
    // handler as A[0] = 2, A[1] = 5.
    std::vector<Variant> args(Params.Args.rbegin(), Params.Args.rend());
    try {
      FMembers[std::size_t(DispId)].second(Flags, args, Result);
      return 0;
    } catch (const Exception& e) {
      // Callers see only this record and the code below, so the message must be copied here; a
      // failed Open passes on the reader's text this way.
      Info.Source = "Excel";
      Info.Description = e.Message();
      return DISP_E_EXCEPTION;
    }
  }

protected:
  void Member(const char* Name, TMember Handler) { FMembers.emplace_back(Name, std::move(Handler)); }
  // Result is null when the caller discards the value.
  static void Give(Variant* Result, const Variant& Value) {
    if (Result) *Result = Value;
  }
  template <class T, class... A> static Variant Object(A&&... Args) {
    return Variant::FromDispatch(std::make_shared<T>(std::forward<A>(Args)...));
  }
  // Must run before a handler indexes Args, which has no bounds check of its own.
  static void NeedArgs(const std::vector<Variant>& Args, std::size_t Count) {
    if (Args.size() != Count) throw EOleError(OleSysErrorMessage(DISP_E_BADPARAMCOUNT));
  }

private:
  std::vector<std::pair<String, TMember>> FMembers;
};

using TSheetPtr = std::shared_ptr<const TSpreadsheet>;

// What the application and its workbooks share: the workbook last opened.
struct TExcelState {
  TSheetPtr Active;
  bool Visible = false;
};

class TCount : public TStandIn {
public:
  explicit TCount(int N) {
    Member("Count", [N](Word, const std::vector<Variant>&, Variant* R) { Give(R, Variant(N)); });
  }
};

class TRange : public TStandIn {
public:
  explicit TRange(TSheetPtr S) {
    Member("Columns", [S](Word, const std::vector<Variant>&, Variant* R) { Give(R, Object<TCount>(S->ColCount())); });
    Member("Rows", [S](Word, const std::vector<Variant>&, Variant* R) { Give(R, Object<TCount>(S->RowCount())); });
  }
};

class TCell : public TStandIn {
public:
  TCell(TSheetPtr S, int Row, int Col) {
    Member("Value", [S, Row, Col](Word, const std::vector<Variant>&, Variant* R) { Give(R, S->Value(Row, Col)); });
    Member("Text", [S, Row, Col](Word, const std::vector<Variant>&, Variant* R) { Give(R, Variant(S->Text(Row, Col))); });
  }
};

class TCells : public TStandIn {
public:
  explicit TCells(TSheetPtr S) {
    Member("Item", [S](Word, const std::vector<Variant>& A, Variant* R) {
      NeedArgs(A, 2);
      Give(R, Object<TCell>(S, A[0].AsInteger(), A[1].AsInteger()));
    });
  }
};

class TSheet : public TStandIn {
public:
  explicit TSheet(TSheetPtr S) {
    Member("UsedRange", [S](Word, const std::vector<Variant>&, Variant* R) { Give(R, Object<TRange>(S)); });
    Member("Cells", [S](Word, const std::vector<Variant>&, Variant* R) { Give(R, Object<TCells>(S)); });
  }
};

// An empty pointer means nothing was opened, or it was closed or quit; the caller gets an error,
// not an empty sheet.
Variant ActiveSheetOf(const TSheetPtr& S) {
  if (!S) throw EOleError(SSheetNoWorkbook);
  return Variant::FromDispatch(std::make_shared<TSheet>(S));
}

class TWorkbook : public TStandIn {
public:
  TWorkbook(std::shared_ptr<TExcelState> State, TSheetPtr Sheet) : FSheet(std::move(Sheet)) {
    // Captures the object instead of the pointer, so that a call after Close finds FSheet empty
    // and fails.
    Member("ActiveSheet", [this](Word, const std::vector<Variant>&, Variant* R) { Give(R, ActiveSheetOf(FSheet)); });
    Member("Close", [this, State](Word, const std::vector<Variant>&, Variant*) {
      // Clears the shared workbook only if it is still this one: after opening A then B, closing A
      // leaves B active. State is null for a workbook created as "Excel.Sheet".
      if (State && FSheet && State->Active == FSheet) State->Active.reset();
      FSheet.reset();
    });
  }

private:
  TSheetPtr FSheet;
};

class TWorkbooks : public TStandIn {
public:
  explicit TWorkbooks(std::shared_ptr<TExcelState> State) {
    Member("Add", [State](Word, const std::vector<Variant>&, Variant* R) { Give(R, Object<TWorkbook>(State, nullptr)); });
    Member("Open", [State](Word, const std::vector<Variant>& A, Variant* R) {
      if (A.empty()) throw EOleError(OleSysErrorMessage(DISP_E_BADPARAMCOUNT));
      // The reader throws on a bad file before Active is assigned, so a failed Open leaves the
      // previous workbook active.
      auto sheet = std::make_shared<const TSpreadsheet>(A[0].AsString());
      State->Active = sheet;
      Give(R, Object<TWorkbook>(State, sheet));
    });
  }
};

class TApplication : public TStandIn {
public:
  TApplication() : FState(std::make_shared<TExcelState>()) {
    // Handlers hold the state itself, so a Workbooks object outlives the application that gave it.
    auto state = FState;
    Member("Workbooks", [state](Word, const std::vector<Variant>&, Variant* R) { Give(R, Object<TWorkbooks>(state)); });
    Member("Visible", [state](Word Flags, const std::vector<Variant>& A, Variant* R) {
      if (Flags & DISPATCH_PROPERTYPUT) {
        NeedArgs(A, 1);
        state->Visible = A[0].AsBoolean();
      } else {
        Give(R, Variant(state->Visible));
      }
    });
    Member("ActiveSheet", [state](Word, const std::vector<Variant>&, Variant* R) { Give(R, ActiveSheetOf(state->Active)); });
    Member("Quit", [state](Word, const std::vector<Variant>&, Variant*) { state->Active.reset(); });
  }

private:
  std::shared_ptr<TExcelState> FState;
};

// Exists for its initializer, which registers the classes during static initialization.
const bool kRegistered = [] {
  RegisterSpreadsheetAutomation();
  return true;
}();

}  // namespace

void RegisterSpreadsheetAutomation() {
  RegisterAutomationClass("Excel.Application", [] { return std::make_shared<TApplication>(); });
  RegisterAutomationClass("Excel.Sheet", [] { return std::make_shared<TWorkbook>(nullptr, nullptr); });
}
